#pragma once

// The in-memory data set the in-process report driver keeps its headers and
// rows in: field definitions, records appended one at a time (the record
// being inserted is posted by the next move or append), a cursor, and a
// range on one integer field for the rows of one header.

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

#include "framework/RaduveZIZ.h"

struct DefinizioneCampo {
    QString Nome;
    TFieldType Tipo = ftString;
    int Dimensione = 0;
};

class DatiClient {
public:
    // Runs after a record is appended, with the new record current.
    std::function<void(DatiClient&)> DopoInserimento;

    void AggiungiDefinizione(const QString& nome, TFieldType tipo, int dimensione = 0);
    void Crea(); // the data set from its definitions, empty
    bool Creato() const { return creato_; }

    int ContaCampi() const { return int(campi_.size()); }
    const DefinizioneCampo& Campo(int indice) const { return campi_.at(size_t(indice)); }
    int IndiceCampo(const QString& nome) const; // exact name; -1 when missing

    // A new record at the end, current and in insert state.
    void Inserisci();
    void Imposta(const QString& nome, const QVariant& valore);
    void Registra() { inInserimento_ = false; }
    bool InInserimento() const { return inInserimento_; }

    int ContaRecord() const { return int(record_.size()); }
    void Primo();
    void Successivo();
    bool Fine() const { return posizione_ >= int(vista_.size()); }
    // Posts a record being inserted, like a move by 0 records.
    void MuoviDiZero() { Registra(); }

    QVariant Valore(int campo) const;
    QVariant Valore(const QString& nome) const;
    // The field's value as a number: 0 when the field is missing, null or not a number.
    double ValoreNumerico(const QString& nome) const;

    // Only the records whose field equals the value, in the order they were added.
    void ImpostaIntervallo(const QString& campo, int valore);
    void TogliIntervallo();

private:
    void CostruisciVista(int campo, const QVariant* valore);

    std::vector<DefinizioneCampo> campi_;
    std::vector<QVariantList> record_;
    std::vector<int> vista_; // records in view, by position
    int posizione_ = 0;
    bool creato_ = false;
    bool inInserimento_ = false;
};

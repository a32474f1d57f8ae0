#pragma once

// Prepares the ledger of an account for the journal form's ledger grid:
// computes it behind a progress window and stores its rows in the shared
// work table PARTITARI under a session code of its own. Each new ledger
// removes the object's previous one, and with it every ledger of any user
// 500 or more sessions older, so that rows of closed forms do not pile up.

#include "dataservices/DataModuleContabF.h"

class QWidget;

class TMostraPartitario {
public:
    // The module must outlive the object.
    TMostraPartitario(QWidget* owner, TDataModuleContabF& modulo);
    ~TMostraPartitario(); // removes the rows it wrote
    TMostraPartitario(const TMostraPartitario&) = delete;
    TMostraPartitario& operator=(const TMostraPartitario&) = delete;

    // True when written. Errors reach the caller as std::runtime_error with
    // the message for the user.
    bool Esegui(const QString& conto);
    QString CodiceSessione() const { return codiceSessione_; }
    // The computed ledger without its rows, which are in PARTITARI under
    // the session code, numbered by NRIGA from 1.
    TPartitario OttieniPartitario() const { return partitario_; }
    // The stored layout of the ledger grid sorts by NRIGA only.
    void ImpostaOrdinamentoGriglia(int situazione, Transaction& transazione);

    QDate DataInizio;
    QDate DataFine;
    bool TotaliIniziali = false;

private:
    void Azzera();

    QWidget* owner_;
    TDataModuleContabF& modulo_;
    QString codiceSessione_;
    TPartitario partitario_;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QComboBox;
class Query;

// A coded column shown as a list of descriptions: the codes and what the
// user reads of them in the same order, read once when the form opens.
//
// A stored code that the list lacks (a row deleted meanwhile, or added
// after the form opened) leaves the list with no selection; it is written
// back unchanged unless the user picks another entry, so saving a page
// never empties a column the user did not touch.
class ListaCodificata {
public:
    // The first two columns of the statement's rows: code and description.
    // With `vuota` an empty entry comes first and stands for no value.
    void Carica(Query& query, const QStringList& sql, bool vuota);
    // The list shown: the descriptions, or what `testo` makes of each row.
    void Mostra(QComboBox& combo) const;
    // A classification list: its DESCRIZIONE in ten characters, " - ", and
    // its longer DESCRIZIONE1.
    void MostraClassificazioni(QComboBox& combo) const;

    // Selects the code's entry (none when absent) and keeps the code.
    void Seleziona(QComboBox& combo, const QVariant& codice);
    // The code of the selected entry; the kept code when none is selected;
    // a null value for the empty entry.
    QVariant Valore(const QComboBox& combo) const;
    // The description of the code; empty when absent.
    QString Descrizione(const QVariant& codice) const;

    QStringList Codici;
    QStringList Descrizioni;

private:
    int Posizione(const QVariant& codice) const;
    QVariant conservato_;
};

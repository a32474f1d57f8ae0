#pragma once

#include <QString>
#include <QStringList>

// The conditions and formulas of a query definition are SQL the user writes
// and they run as written; what this check keeps out is what would reach
// beyond the query: a second statement (";"), a procedural block, a
// generator step (generators move even in a read-only transaction), and a
// sub-select reading a table the definition does not name. Literals,
// quoted names and comments are read as the database reads them, so a word
// inside them counts for nothing.
//
// What a text holds that may not run: nothing, a word or sign ("EXECUTE",
// ";"), or a table the definition does not name.
struct ParteNonAmmessa {
    enum Tipo { Nessuna, Parola, Tabella } tipo = Nessuna;
    QString testo;
};

// `tabelle`: the tables of the definition, as stored in the catalogue.
ParteNonAmmessa ControllaTestoUtente(const QString& testo, const QStringList& tabelle);

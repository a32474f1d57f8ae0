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
// Returns what is refused, in words for the user's message ("EXECUTE",
// "la tabella FORNITO"), or an empty text when the text may run.
// `tabelle`: the tables of the definition, as stored in the catalogue.
QString ParteNonAmmessa(const QString& testo, const QStringList& tabelle);

#pragma once

#include <QString>
#include <QStringList>

// The conditions and formulas of a query definition are SQL the user writes
// and they run as written, in a read-only transaction: they may read any
// table. What this check keeps out is what would write all the same: a
// second statement (";"), a procedural block or dynamic statement
// ("EXECUTE"), a generator step (generators move even in a read-only
// transaction), and a call of the database's own routines (stored
// procedures, functions written in the database, packages), which may do
// any of these, and whose writes count when an answer is copied into a
// table. The text is read the way the database reads it (literals, q-string
// literals, quoted names, comments, on its UTF-8 bytes), so a word inside a
// literal counts for nothing and nothing outside one is missed.
//
// What a text holds that may not run: nothing, a word or sign ("EXECUTE",
// ";"), or a routine of the database.
struct ParteNonAmmessa {
    enum Tipo { Nessuna, Parola, Routine } tipo = Nessuna;
    QString testo;
};

// `routine`: the names of the database's routines, as its catalogue stores
// them.
ParteNonAmmessa ControllaTestoUtente(const QString& testo, const QStringList& routine);

// The text with every use of the name `nome` (exact case, a whole name)
// where the database reads code replaced by `sostituto`; literals, quoted
// names and comments stay as they are.
QString SostituisciNome(const QString& testo, const QString& nome, const QString& sostituto);

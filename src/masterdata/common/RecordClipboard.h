#pragma once

// The clipboard record of a customer or supplier: the plain text through
// which a row is copied and pasted as a new record. One element per column,
// "<NAME>value</NAME>" followed by CR LF, in the column order of the data set
// copied; the value is the column's text in the module's formats (empty for
// NULL, dates dd/mm/yyyy, decimal comma), nothing escaped. A reader takes a
// column's value between the first start tag and the first end tag of its
// name (ValoreTag), so the order and unknown elements do not matter.

#include <QString>
#include <QStringList>
#include <vector>

class DataSet;
class Query;

// The record text of the data set's current row.
QString TestoRecordClipboard(DataSet& dati);

// How a pasted value is written into its column.
enum class ValoreIncollato { Testo, Decimale, Data };

struct ColonnaIncollata {
    const char* Nome;
    ValoreIncollato Tipo = ValoreIncollato::Testo;
};

// Prepares on `query` the INSERT of a new record of `tabella`: the key column
// (the first of `colonne`) holds `codice`, every other column the pasted
// value of the same name (`nomi` and `valori` side by side); an empty or
// missing value is NULL, a decimal has its "," made ".", a date is read in
// the short date format. Every value is bound. Returns false, with the
// warning to show in `avviso` and nothing prepared, when a date is no date.
bool PreparaInserimentoIncollato(Query& query, const QString& tabella, const std::vector<ColonnaIncollata>& colonne,
    const QString& codice, const QStringList& nomi, const QStringList& valori, QString& avviso);

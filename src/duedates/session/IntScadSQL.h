#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class Database;
class Query;
class QueryDataSet;

// A statement as lines with named parameters (":NAME") and their values:
// the profiles' filters are typed by users and always travel bound.
struct TTestoSQL {
    QStringList Righe;
    QVariantMap Parametri; // by name, without the colon

    void Lega(Query& query) const;
    void Lega(QueryDataSet& query) const;
};

// Side of the due-date form.
enum : unsigned char { ScadenzeClienti = 0, ScadenzeFornitori = 1 };

// A column of the current profile row; a NULL column reads as a null value.
using CampoInterrogazione = std::function<QVariant(const QString& colonna)>;

// The SELECT of a query profile over the live instalments (or, for a
// historised profile, over its stored rows), appended to `sql`.
void ComponiSQLInterrogazione(const CampoInterrogazione& profilo, unsigned char tipo, bool storico, TTestoSQL& sql);

// The rows the profile's SELECT gives; with soloNonRaggruppate the members of
// groupings are left out (their group rows count). Read in a transaction of
// its own.
int ConteggioInterrogazione(Database& database, const TTestoSQL& interrogazione, bool soloNonRaggruppate);

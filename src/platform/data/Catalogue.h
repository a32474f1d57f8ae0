#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Database;
class Transaction;

// What the database's own catalogue says about its tables. Names that come
// from settings, forms or users enter a statement only after these checks.

// The name as a quoted identifier of a statement ("NAME", a quote inside
// doubled), so that it can only ever name an object.
QString QuotedIdentifier(const QString& name);

// Whether `name` is a plain identifier naming a table of the database.
bool TableExists(const QString& name, Database& database, Transaction& transaction);
// The table's name when it is a plain identifier naming a table of the
// database; otherwise a DbError "Tabella non trovata nel database: NAME".
QString CheckedTableName(const QString& name, Database& database, Transaction& transaction);

// Columns of the table's primary key in key order; empty when it has none.
QStringList PrimaryKeyFields(const QString& table, Database& database, Transaction& transaction);

// The columns of each of the table's unique keys (its primary key first,
// then its unique constraints and unique indexes, each in key order).
std::vector<QStringList> UniqueKeys(const QString& table, Database& database, Transaction& transaction);

// The columns, in key order, of the table's unique constraint or unique
// index `name` (the engine names one or the other when it refuses a
// duplicate); empty when the table has none of that name.
QStringList UniqueKeyColumns(const QString& table, const QString& name, Database& database, Transaction& transaction);

// The digits a NUMERIC or DECIMAL column of the table is declared with;
// 0 where the catalogue does not say (no such column, or another type).
int ColumnPrecision(const QString& table, const QString& column, Database& database, Transaction& transaction);

// The table's indexes, each with its columns joined by ";", by index name.
struct IndexDefinition {
    QString Name;
    QString Fields;
};
std::vector<IndexDefinition> IndexDefinitions(const QString& table, Database& database, Transaction& transaction);

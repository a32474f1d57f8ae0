#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

class Database;
class Transaction;

// What the database's own catalogue says about its tables, and a table's row
// read by its key as the catalogue names its columns. Names that come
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

// The columns of the table that hold what was written into them, in the
// table's order: every column but those COMPUTED BY, whose value the engine
// works out again at each read.
QStringList StoredColumns(const QString& table, Database& database, Transaction& transaction);

// A row of a table as the engine keeps it, found by the values of a unique
// key: the value of each of `columns` (StoredColumns) as Field::ExactValue
// gives it, then the same columns' Field::BytesWithoutCharSet (a text of
// another encoding in a column of no character set reads as the engine
// keeps it), read in `transaction`; none where no row holds the key. The
// table and column names must be the catalogue's; every value is bound.
std::optional<QVariantList> ReadStoredRow(const QString& table, const QStringList& columns, const QStringList& keyColumns,
    const QVariantList& keyValues, Database& database, Transaction& transaction);

// Whether the table still holds a row in the transaction: the one the
// engine keeps at `dbKey` (RDB$DB_KEY, which a change of the row's key
// leaves as it is) where it is given, else the row of the key's values.
bool StoredRowExists(const QString& table, const QVariant& dbKey, const QStringList& keyColumns, const QVariantList& keyValues,
    Database& database, Transaction& transaction);

// Two rows so read hold the same values: NULL where the other has NULL,
// each other value equal as the engine keeps it (DataSet::CompareValues), a
// double bit for bit.
bool SameStoredRow(const QVariantList& a, const QVariantList& b);

// The table's indexes, each with its columns joined by ";", by index name.
struct IndexDefinition {
    QString Name;
    QString Fields;
};
std::vector<IndexDefinition> IndexDefinitions(const QString& table, Database& database, Transaction& transaction);

/*
 * Looks up tables, keys, columns and indexes in the RDB$ system tables, and reads or finds single
 * rows by key. Each function that queries runs its own statement in the caller's transaction, so
 * the answer is what that transaction can see. Values are bound as parameters, but names cannot
 * be, so they are checked against the catalogue or quoted before they enter a statement. Together
 * the functions support a comparison over time: StoredColumns and a unique key feed ReadStoredRow,
 * and SameStoredRow compares two such readings.
 */
#include "platform/data/Catalogue.h"

#include <QRegularExpression>
#include <bit>

#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

QString QuotedIdentifier(const QString& name)
{
    // For example A"B becomes "A""B". Quoting also makes the name case-sensitive, so it must be
    // spelled as the catalogue has it.
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool TableExists(const QString& name, Database& database, Transaction& transaction)
{
    // An empty name, or one with a blank or a quote, is refused here without a query. The
    // expression is static, so it is built once.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(name).hasMatch())
        return false;
    Query query(&database, &transaction);
    // The comparison respects case: a table created without quotes is stored in upper case and is
    // not found under a lower-case name.
    query.SetSQL("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME");
    query.ParamByName("NOME").SetString(name);
    query.Open();
    const bool found = !query.Eof();
    query.Close();
    return found;
}

QString CheckedTableName(const QString& name, Database& database, Transaction& transaction)
{
    // The name comes back unchanged, so the call can stand directly where a statement is put
    // together.
    if (!TableExists(name, database, transaction))
        throw DbError(QStringLiteral("Tabella non trovata nel database: %1").arg(name), 0, {});
    return name;
}

QStringList PrimaryKeyFields(const QString& table, Database& database, Transaction& transaction)
{
    Query query(&database, &transaction);
    query.SQL() << "SELECT B.RDB$FIELD_NAME"
                << "FROM RDB$RELATION_CONSTRAINTS A LEFT JOIN"
                << "RDB$INDEX_SEGMENTS B ON"
                << "(A.RDB$INDEX_NAME=B.RDB$INDEX_NAME)"
                << "WHERE (A.RDB$RELATION_NAME=:TABELLA)"
                << "AND(A.RDB$CONSTRAINT_TYPE='PRIMARY KEY')"
                << "ORDER BY B.RDB$FIELD_POSITION";
    query.ParamByName("TABELLA").SetString(table);
    QStringList fields;
    for (query.Open(); !query.Eof(); query.Next()) {
        QString field = query.Fields(0).AsString();
        // Catalogue names can come padded with blanks, which would otherwise become part of a
        // quoted name. The LEFT JOIN can give a constraint without a segment, and the empty name
        // is then skipped.
        field.remove(' ');
        if (!field.isEmpty())
            fields << field;
    }
    query.Close();
    return fields;
}

std::vector<QStringList> UniqueKeys(const QString& table, Database& database, Transaction& transaction)
{
    Query query(&database, &transaction);
    // The LEFT JOIN keeps unique indexes that belong to no constraint. A NULL in
    // RDB$INDEX_INACTIVE counts as active through COALESCE, and the IIF gives the primary key 0
    // and the others 1, so that it sorts first.
    query.SQL() << "SELECT I.RDB$INDEX_NAME, S.RDB$FIELD_NAME"
                << "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                << "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                << "WHERE I.RDB$RELATION_NAME = :TABELLA AND I.RDB$UNIQUE_FLAG = 1 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0"
                << "  AND I.RDB$EXPRESSION_BLR IS NULL"
                << "ORDER BY IIF(C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY', 0, 1), I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION";
    query.ParamByName("TABELLA").SetString(table);
    std::vector<QStringList> keys;
    QString index;
    for (query.Open(); !query.Eof(); query.Next()) {
        const QString name = query.Fields(0).AsString().trimmed();
        // A new key starts where the index name changes, which works because the ORDER BY keeps
        // the rows of an index together. Rows (PK, A), (PK, B), (U1, C) give the keys {A, B} and
        // {C}.
        if (keys.empty() || name != index)
            keys.emplace_back();
        index = name;
        keys.back() << query.Fields(1).AsString().trimmed();
    }
    query.Close();
    return keys;
}

QStringList UniqueKeyColumns(const QString& table, const QString& name, Database& database, Transaction& transaction)
{
    Query query(&database, &transaction);
    // A constraint and the index behind it may have different names, so the name is compared with
    // both and bound to two parameters. Inactive indexes are not left out here, unlike in
    // UniqueKeys.
    query.SQL() << "SELECT S.RDB$FIELD_NAME"
                << "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                << "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                << "WHERE I.RDB$RELATION_NAME = :TABELLA AND I.RDB$UNIQUE_FLAG = 1"
                << "  AND (C.RDB$CONSTRAINT_NAME = :NOME OR I.RDB$INDEX_NAME = :INDICE)"
                << "ORDER BY S.RDB$FIELD_POSITION";
    query.ParamByName("TABELLA").SetString(table);
    query.ParamByName("NOME").SetString(name);
    query.ParamByName("INDICE").SetString(name);
    QStringList columns;
    for (query.Open(); !query.Eof(); query.Next())
        columns << query.Fields(0).AsString().trimmed();
    query.Close();
    return columns;
}

int ColumnPrecision(const QString& table, const QString& column, Database& database, Transaction& transaction)
{
    Query query(&database, &transaction);
    // A column's row in RDB$RELATION_FIELDS only points to its domain; the precision is kept with
    // the domain in RDB$FIELDS.
    query.SQL() << "SELECT F.RDB$FIELD_PRECISION"
                << "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
                << "WHERE R.RDB$RELATION_NAME = :TABELLA AND R.RDB$FIELD_NAME = :COLONNA";
    query.ParamByName("TABELLA").SetString(table);
    query.ParamByName("COLONNA").SetString(column);
    query.Open();
    const int precision = query.Eof() ? 0 : query.Fields(0).AsInteger();
    query.Close();
    return precision;
}

QStringList StoredColumns(const QString& table, Database& database, Transaction& transaction)
{
    Query query(&database, &transaction);
    // The fixed order matters to callers that pass these columns to ReadStoredRow, whose values
    // carry no names and are told apart by position.
    query.SQL() << "SELECT R.RDB$FIELD_NAME"
                << "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
                << "WHERE R.RDB$RELATION_NAME = :TABELLA AND F.RDB$COMPUTED_BLR IS NULL"
                << "ORDER BY R.RDB$FIELD_POSITION";
    query.ParamByName("TABELLA").SetString(table);
    QStringList columns;
    for (query.Open(); !query.Eof(); query.Next())
        columns << query.Fields(0).AsString().trimmed();
    query.Close();
    return columns;
}

std::optional<QVariantList> ReadStoredRow(const QString& table, const QStringList& columns, const QStringList& keyColumns,
    const QVariantList& keyValues, Database& database, Transaction& transaction)
{
    QStringList selected, conditions;
    for (const QString& column : columns)
        selected << QuotedIdentifier(column);
    // Key columns A and B give "A"=:CHIAVE0 AND "B"=:CHIAVE1. At least one key column is needed,
    // or the WHERE would have no condition.
    for (qsizetype k = 0; k < keyColumns.size(); ++k)
        conditions << QuotedIdentifier(keyColumns[k]) + QStringLiteral("=:CHIAVE%1").arg(k);
    Query query(&database, &transaction);
    query.SetSQL("SELECT " + selected.join(',') + " FROM " + QuotedIdentifier(table) + " WHERE " + conditions.join(" AND "));
    // A missing value is bound as null, and since = with NULL is not true in SQL, the row is then
    // reported as not found.
    for (qsizetype k = 0; k < keyColumns.size(); ++k)
        query.ParamByName(QStringLiteral("CHIAVE%1").arg(k)).SetValue(keyValues.value(k));
    query.Open();
    if (query.Eof())
        return std::nullopt;
    QVariantList values;
    // The result is twice as long as the column list: columns A and B give exact A, exact B, bytes
    // A, bytes B. Only the first row is read, so the key has to be unique.
    for (int field = 0; field < query.FieldCount(); ++field)
        values << query.Fields(field).ExactValue();
    for (int field = 0; field < query.FieldCount(); ++field)
        values << query.Fields(field).BytesWithoutCharSet();
    query.Close();
    return values;
}

bool StoredRowExists(const QString& table, const QVariant& dbKey, const QStringList& keyColumns, const QVariantList& keyValues,
    Database& database, Transaction& transaction)
{
    QStringList conditions;
    // When a dbKey is given, the key columns and values are not used at all. Without it at least
    // one key column is needed.
    if (!dbKey.isNull())
        conditions << QStringLiteral("RDB$DB_KEY=:POSTO");
    else
        for (qsizetype k = 0; k < keyColumns.size(); ++k)
            conditions << QuotedIdentifier(keyColumns[k]) + QStringLiteral("=:CHIAVE%1").arg(k);
    Query query(&database, &transaction);
    query.SetSQL("SELECT 1 FROM " + QuotedIdentifier(table) + " WHERE " + conditions.join(" AND "));
    // The binding must take the same branch as the conditions above, since the statement holds the
    // parameters of one branch only.
    if (!dbKey.isNull())
        query.ParamByName("POSTO").SetValue(dbKey);
    else
        for (qsizetype k = 0; k < keyColumns.size(); ++k)
            query.ParamByName(QStringLiteral("CHIAVE%1").arg(k)).SetValue(keyValues.value(k));
    query.Open();
    const bool exists = !query.Eof();
    query.Close();
    return exists;
}

bool SameStoredRow(const QVariantList& a, const QVariantList& b)
{
    // Values are compared by position, so both rows have to be read with the same columns in the
    // same order.
    if (a.size() != b.size())
        return false;
    // Two doubles are the same stored value by their bits: a NaN the engine
    // keeps equals no number, itself included, yet is the value read before.
    const auto same = [](const QVariant& x, const QVariant& y) {
        if (x.isNull() || y.isNull())
            return x.isNull() == y.isNull();
        // Comparing bits also tells 0.0 from -0.0, which are equal as numbers.
        if (x.typeId() == QMetaType::Double && y.typeId() == QMetaType::Double)
            return std::bit_cast<quint64>(x.toDouble()) == std::bit_cast<quint64>(y.toDouble());
        // An unordered result counts as a difference, as does any ordering other than equivalent.
        return DataSet::CompareValues(x, y) == QPartialOrdering::Equivalent;
    };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

std::vector<IndexDefinition> IndexDefinitions(const QString& table, Database& database, Transaction& transaction)
{
    Query query(&database, &transaction);
    // Unlike UniqueKeys, this also takes in indexes that are inactive or not unique. An index on
    // an expression has no segments, so the join leaves it out.
    query.SQL() << "SELECT I.RDB$INDEX_NAME, S.RDB$FIELD_NAME"
                << "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                << "WHERE I.RDB$RELATION_NAME = :TABELLA"
                << "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION";
    query.ParamByName("TABELLA").SetString(table);
    std::vector<IndexDefinition> indexes;
    for (query.Open(); !query.Eof(); query.Next()) {
        const QString name = query.Fields(0).AsString().trimmed();
        const QString field = query.Fields(1).AsString().trimmed();
        // The last entry carries the name of the current index, so rows of one index must follow
        // one another, as the ORDER BY ensures. An index on A and then B ends up with Fields
        // "A;B".
        if (indexes.empty() || indexes.back().Name != name)
            indexes.push_back({name, field});
        else
            indexes.back().Fields += ';' + field;
    }
    query.Close();
    return indexes;
}

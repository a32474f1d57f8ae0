/*
 * Opening builds a SELECT over the checked table name, prepares it, then adds an ORDER BY from the
 * index field names that match its fields.
 */
#include "platform/data/TableDataSet.h"

#include "platform/db/Transaction.h"

void TableDataSet::SetIndexFieldNames(const QString& names)
{
    if (indexFieldNames_ == names)
        return;
    // Stored even while closed, when the next DoOpen picks it up.
    indexFieldNames_ = names;
    if (Active())
        Refilter();
}

std::vector<IndexDefinition> TableDataSet::IndexDefs()
{
    return IndexDefinitions(tableName_, *GetDatabase(), CurrentTransaction());
}

void TableDataSet::DoOpen()
{
    const QString table = CheckedTableName(tableName_, *GetDatabase(), CurrentTransaction());
    SetSQL(QStringList{"SELECT * FROM \"" + table + '"'});
    Prepare();
    QStringList order;
    for (const QString& name : indexFieldNames_.split(';', Qt::SkipEmptyParts)) {
        const DataField* field = FindField(name.trimmed());
        // The field's own name is quoted, not the caller's text: "A; B" gives "A","B".
        if (field)
            order << '"' + field->FieldName + '"';
    }
    if (!order.isEmpty())
        SQL() << "ORDER BY " + order.join(',');
    QueryDataSet::DoOpen();
}

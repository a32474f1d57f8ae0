/*
 * Keeps the rows in records_ and shows them through view_, the indexes of the records the filter
 * accepts. Row numbers are positions in view_ and go through it to reach a record. Appending,
 * clearing or sorting while open rebuilds the view before announcing the change, since old indexes
 * would no longer match; while closed, that waits for DoOpen.
 */
#include "platform/data/MemoryDataSet.h"

#include <algorithm>

void MemoryDataSet::AddField(const QString& name, FieldType type, int size)
{
    DataField field;
    field.FieldName = name;
    field.DataType = type;
    field.Size = size;
    fields_.push_back(field);
}

void MemoryDataSet::AppendRecord(const QVariantList& values)
{
    QVariantList record = values;
    while (record.size() < FieldCount())
        record.append(QVariant());
    records_.push_back(record);
    if (Active()) {
        BuildView();
        RowsRearranged();
    }
}

void MemoryDataSet::SetRecord(int row, const QVariantList& values)
{
    if (row < 0 || size_t(row) >= view_.size())
        return;
    QVariantList record = values;
    while (record.size() < FieldCount())
        record.append(QVariant());
    // The view is not rebuilt, so the row keeps its place whatever the filter or the last sort
    // would make of the new values.
    records_[size_t(view_[size_t(row)])] = record;
}

void MemoryDataSet::EmptyTable()
{
    records_.clear();
    if (Active()) {
        BuildView();
        RowsRearranged();
    }
}

void MemoryDataSet::SortOnFields(const QString& fieldNames, bool caseInsensitive, bool descending)
{
    std::vector<int> fields;
    for (const QString& name : fieldNames.split(';', Qt::SkipEmptyParts))
        if (const int field = FieldIndex(name.trimmed()); field >= 0)
            fields.push_back(field);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto compare = [&](const QVariant& a, const QVariant& b) {
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return QString::compare(a.toString(), b.toString(), cs);
        const QPartialOrdering order = CompareValues(a, b);
        return order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
    };
    // The first key that differs decides. Rows equal on every key, or all rows when no name
    // matches a field, keep their present order, the sort being stable.
    std::stable_sort(records_.begin(), records_.end(), [&](const QVariantList& a, const QVariantList& b) {
        for (int field : fields) {
            const int c = compare(a.value(field), b.value(field));
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });
    if (Active()) {
        BuildView();
        RowsRearranged();
    }
}

void MemoryDataSet::BuildView()
{
    view_.clear();
    for (size_t i = 0; i < records_.size(); ++i)
        if (Accepts(records_[i]))
            view_.push_back(int(i));
}

void MemoryDataSet::DoOpen()
{
    BuildView();
}

void MemoryDataSet::DoClose()
{
    view_.clear();
}

int MemoryDataSet::ReadRows(int count)
{
    // Nothing is fetched, only counted: with 5 rows in the view, 3 known and 10 asked for, the
    // answer is 2.
    return std::min(count, int(view_.size()) - RowsKnown());
}

QVariant MemoryDataSet::RowValue(int row, int field)
{
    // A record appended before a later AddField is shorter than the field list; value() then gives
    // an invalid QVariant.
    return records_[size_t(view_[size_t(row)])].value(field);
}

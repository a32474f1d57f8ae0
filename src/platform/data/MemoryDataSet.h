#pragma once

#include "platform/data/DataSet.h"

// Rows held in memory: fields defined by the owner, records appended,
// sorted in place, filtered by the record filter.
class MemoryDataSet : public DataSet {
    Q_OBJECT

public:
    MemoryDataSet() = default;

    void AddField(const QString& name, FieldType type, int size = 0);
    void AppendRecord(const QVariantList& values);
    // Replaces the values of a row (counted as the rows are seen) in place.
    void SetRecord(int row, const QVariantList& values);
    void EmptyTable();
    int RecordCount() const { return int(records_.size()); }

    // Sorts on the fields (names separated by ";"), text compared without
    // letter case when asked; one direction for all of them.
    void SortOnFields(const QString& fieldNames, bool caseInsensitive, bool descending);

protected:
    void DoOpen() override;
    void DoClose() override;
    int ReadRows(int count) override;
    QVariant RowValue(int row, int field) override;

private:
    void BuildView();

    std::vector<QVariantList> records_;
    std::vector<int> view_; // records accepted by the filter, in order
};

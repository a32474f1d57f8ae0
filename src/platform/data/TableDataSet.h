#pragma once

#include "platform/data/Catalogue.h"
#include "platform/data/QueryDataSet.h"

// A data set over a whole table of the database, ordered by its index field
// names. The table name is checked against the catalogue before it enters
// the statement; an index field name that is not a column of the table is
// left out of the order.
class TableDataSet : public QueryDataSet {
    Q_OBJECT

public:
    using QueryDataSet::QueryDataSet;

    QString TableName() const { return tableName_; }
    void SetTableName(const QString& name) { tableName_ = name; }

    // Column names separated by ";": the order of the rows.
    QString IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString& names);

    // The table's indexes as the catalogue gives them now.
    std::vector<IndexDefinition> IndexDefs();

protected:
    void DoOpen() override;

private:
    QString tableName_;
    QString indexFieldNames_;
};

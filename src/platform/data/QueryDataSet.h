#pragma once

#include <list>
#include <map>
#include <memory>

#include <QVariantMap>

#include "platform/data/DataSet.h"

// A data set over one SELECT on a database and a transaction: the SQL as
// lines, parameters bound by name. Rows are read forward in chunks as they
// are wanted and kept in a cache of chunks of bounded size; a chunk pushed
// out of the cache and wanted again is read back with the same statement
// limited to its rows (ROWS m TO n, in the same transaction), so a list of
// millions of rows can be scrolled from top to bottom in bounded memory.
class QueryDataSet : public DataSet {
    Q_OBJECT

public:
    explicit QueryDataSet(Database* database = nullptr, Transaction* transaction = nullptr);
    ~QueryDataSet() override;

    Database* GetDatabase() const { return query_.GetDatabase(); }
    void SetDatabase(Database* database) { query_.SetDatabase(database); }
    Transaction* GetTransaction() const { return query_.GetTransaction(); }
    void SetTransaction(Transaction* transaction) { query_.SetTransaction(transaction); }

    QStringList& SQL() { return query_.SQL(); }
    void SetSQL(const QStringList& lines) { query_.SetSQL(lines); }
    QString Text() const { return query_.Text(); }
    QString TextWithValues() { return query_.TextWithValues(); }
    Param& ParamByName(const QString& name) { return query_.ParamByName(name); }

    // The fields the statement will give, without running it.
    void Prepare();

    // Rows of the whole result, counted by the server (a separate statement):
    // for a view that must show the count; opening never needs it.
    int ContaRecord();

    // Rows kept at most, in chunks (at least two chunks).
    void SetCacheRows(int rows);
    // Puts values read afresh (by field name; fields not named keep theirs)
    // in place of a row kept in the cache, so an edit starts from the row
    // as it now stands without reading the list again. False when the row
    // is not in the cache.
    bool RefreshRow(int row, const QVariantMap& values);
    static constexpr int ChunkRows = 256;

protected:
    // The data set's transaction, else its database's default one.
    Transaction& CurrentTransaction() const;

    void DoOpen() override;
    void DoClose() override;
    int ReadRows(int count) override;
    QVariant RowValue(int row, int field) override;

private:
    using Chunk = std::vector<QVariantList>;
    Chunk& ChunkFor(int index);
    void ReadBack(int index);
    void Evict();
    void CopyParams(Query& target);

    Query query_;
    std::unique_ptr<Query> readBack_;
    std::map<int, Chunk> chunks_;
    std::list<int> recent_; // chunk indexes, most recently used first
    int read_ = 0;          // rows read from the cursor
    int maxChunks_ = 64;
};

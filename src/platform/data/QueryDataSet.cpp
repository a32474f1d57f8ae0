#include "platform/data/QueryDataSet.h"

#include <algorithm>

#include "platform/db/Transaction.h"

QueryDataSet::QueryDataSet(Database* database, Transaction* transaction)
    : query_(database, transaction)
{
}

QueryDataSet::~QueryDataSet()
{
    // A data set freed while open closes without its handlers, like a query.
    query_.Close();
}

Transaction& QueryDataSet::CurrentTransaction() const
{
    Transaction* transaction = GetTransaction();
    if (!transaction && GetDatabase())
        transaction = GetDatabase()->DefaultTransaction();
    if (!transaction)
        throw DbError(QStringLiteral("Nessuna transazione per il data set"), 0, {});
    return *transaction;
}

void QueryDataSet::SetCacheRows(int rows)
{
    maxChunks_ = std::max(2, (rows + ChunkRows - 1) / ChunkRows);
}

namespace {

std::vector<DataField> QueryDataSetFields(Query& query)
{
    std::vector<DataField> fields;
    for (int i = 0; i < query.FieldCount(); ++i) {
        const Field& f = query.Fields(i);
        DataField field;
        field.FieldName = f.FieldName();
        field.RelationName = f.RelationName().trimmed();
        field.ColumnName = f.ColumnName().trimmed();
        field.DataType = f.DataType();
        field.Size = f.Size();
        field.Required = !f.Nullable();
        fields.push_back(field);
    }
    return fields;
}

}

void QueryDataSet::Prepare()
{
    query_.Prepare();
    fields_ = QueryDataSetFields(query_);
}

void QueryDataSet::DoOpen()
{
    query_.Open();
    fields_ = QueryDataSetFields(query_);
    chunks_.clear();
    recent_.clear();
    read_ = 0;
}

void QueryDataSet::DoClose()
{
    query_.Close();
    readBack_.reset();
    chunks_.clear();
    recent_.clear();
    read_ = 0;
}

int QueryDataSet::ReadRows(int count)
{
    // Query::Open already stands on the first row: the cursor's current row
    // is the next one to keep.
    int kept = 0;
    Chunk* filling = nullptr;
    int fillingIndex = -1;
    while (kept < count && !query_.Eof()) {
        QVariantList record;
        record.reserve(query_.FieldCount());
        for (int i = 0; i < query_.FieldCount(); ++i)
            record.append(query_.Fields(i).Value());
        query_.Next();
        if (!Accepts(record))
            continue;
        if (read_ / ChunkRows != fillingIndex) {
            fillingIndex = read_ / ChunkRows;
            filling = &ChunkFor(fillingIndex);
        }
        filling->push_back(std::move(record));
        ++read_;
        ++kept;
    }
    Evict();
    return kept;
}

QueryDataSet::Chunk& QueryDataSet::ChunkFor(int index)
{
    auto it = chunks_.find(index);
    if (it == chunks_.end()) {
        it = chunks_.emplace(index, Chunk{}).first;
        it->second.reserve(ChunkRows);
    } else
        recent_.remove(index);
    recent_.push_front(index);
    return it->second;
}

void QueryDataSet::Evict()
{
    // The chunk being filled stays; so does everything while a filter is on,
    // since filtered row numbers cannot be read back by position.
    if (Filtered())
        return;
    const int filling = read_ / ChunkRows;
    while (int(chunks_.size()) > maxChunks_) {
        auto victim = std::find_if(recent_.rbegin(), recent_.rend(), [&](int i) { return i != filling; });
        if (victim == recent_.rend())
            return;
        chunks_.erase(*victim);
        recent_.erase(std::next(victim).base());
    }
}

void QueryDataSet::CopyParams(Query& target)
{
    for (int i = 0; i < query_.ParamCount(); ++i)
        target.ParamByName(query_.Params(i).Name()).SetValue(query_.Params(i).Value());
}

void QueryDataSet::ReadBack(int index)
{
    if (!readBack_) {
        readBack_ = std::make_unique<Query>(query_.GetDatabase(), query_.GetTransaction());
        readBack_->SetSQL(query_.SQL() + QStringList{QStringLiteral("ROWS :DATASETPRIMA TO :DATASETULTIMA")});
    }
    CopyParams(*readBack_);
    const int first = index * ChunkRows;
    readBack_->ParamByName("DATASETPRIMA").SetInteger(first + 1);
    readBack_->ParamByName("DATASETULTIMA").SetInteger(std::min(first + ChunkRows, read_));
    readBack_->Open();
    Chunk& chunk = ChunkFor(index);
    chunk.clear();
    for (; !readBack_->Eof(); readBack_->Next()) {
        QVariantList record;
        record.reserve(readBack_->FieldCount());
        for (int i = 0; i < readBack_->FieldCount(); ++i)
            record.append(readBack_->Fields(i).Value());
        chunk.push_back(std::move(record));
    }
    readBack_->Close();
    Evict();
}

QVariant QueryDataSet::RowValue(int row, int field)
{
    const int index = row / ChunkRows;
    auto it = chunks_.find(index);
    if (it == chunks_.end()) {
        ReadBack(index);
        it = chunks_.find(index);
        if (it == chunks_.end())
            return {};
    } else if (recent_.front() != index) {
        recent_.remove(index);
        recent_.push_front(index);
    }
    const Chunk& chunk = it->second;
    const int offset = row % ChunkRows;
    if (offset >= int(chunk.size()))
        return {};
    return chunk[size_t(offset)].value(field);
}

bool QueryDataSet::RefreshRow(int row, const QVariantMap& values)
{
    auto it = chunks_.find(row / ChunkRows);
    if (it == chunks_.end() || row % ChunkRows >= int(it->second.size()))
        return false;
    QVariantList& record = it->second[size_t(row % ChunkRows)];
    for (int i = 0; i < FieldCount() && i < record.size(); ++i) {
        auto value = values.constFind(Fields(i).FieldName);
        if (value != values.constEnd())
            record[i] = *value;
    }
    return true;
}

int QueryDataSet::ContaRecord()
{
    Query count(query_.GetDatabase(), query_.GetTransaction());
    count.SQL() << QStringLiteral("SELECT COUNT(*) FROM (") << query_.SQL() << QStringLiteral(")");
    CopyParams(count);
    count.Open();
    const int rows = count.Fields(0).AsInteger();
    count.Close();
    return rows;
}

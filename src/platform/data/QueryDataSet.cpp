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
    cursore_.reset();
    lasciato_.reset();
    query_.Close();
}

void QueryDataSet::SetChiusuraDifferita(bool on)
{
    chiusuraDifferita_ = on;
    if (!on)
        lasciato_.reset();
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
    chunks_.clear();
    recent_.clear();
    prima_.clear();
    read_ = 0;
    ancorata_ = false;
    const std::optional<Ancora> ancora = std::exchange(ancora_, std::nullopt);
    if (ancora && ApriAncorata(*ancora)) {
        ancorata_ = true;
        OpenedInTheMiddle();
        return;
    }
    cursore_ = std::make_unique<Query>(query_.GetDatabase(), query_.GetTransaction());
    cursore_->SetSQL(query_.SQL());
    CopyParams(*cursore_);
    cursore_->Open();
    fields_ = QueryDataSetFields(*cursore_);
}

void QueryDataSet::DoClose()
{
    lasciato_.reset();
    if (chiusuraDifferita_ && cursore_ && cursore_->Active() && cursore_->Plan().contains(QLatin1String("SORT (")))
        lasciato_ = std::move(cursore_);
    cursore_.reset();
    ancorata_ = false;
    readBack_.reset();
    chunks_.clear();
    recent_.clear();
    prima_.clear();
    read_ = 0;
}

namespace {

const QString AncoraParametro = QStringLiteral("DATASETANCORA%1");
const QString AncoraLimite = QStringLiteral("DATASETLIMITE");

// The list's order, or its reverse: NULL, first ascending and last
// descending as the engine places it, changes end with the direction.
QString OrdineChiavi(const std::vector<QueryDataSet::Ancora::Chiave>& ordine, bool inverso)
{
    QStringList chiavi;
    for (const QueryDataSet::Ancora::Chiave& chiave : ordine)
        chiavi << chiave.Espressione + (chiave.Discendente != inverso ? QStringLiteral(" DESC") : QString());
    return "ORDER BY " + chiavi.join(',');
}

QVariantList ValoriCampi(const QVariantList& record, const std::vector<int>& campi)
{
    QVariantList valori;
    for (const int campo : campi)
        valori.append(record.value(campo));
    return valori;
}

} // namespace

bool QueryDataSet::ApriAncorata(const Ancora& ancora)
{
    if (ancora.Ordine.empty())
        return false;
    // The row's sort values, read through the list's own statement: a row
    // the list does not hold is not found. The last row is the first of the
    // list read backwards.
    Query riga(query_.GetDatabase(), query_.GetTransaction());
    if (ancora.Ultima) {
        riga.SetSQL(ancora.Selezione + QStringList {OrdineChiavi(ancora.Ordine, true), QStringLiteral("ROWS 1")});
        CopyParams(riga);
    } else {
        riga.SetSQL(ancora.Selezione + QStringList {ancora.Connettore + " (" + ancora.EspressioneRiga + " = :DATASETRIGA)"});
        CopyParams(riga);
        riga.ParamByName("DATASETRIGA").SetValue(ancora.ValoreRiga);
    }
    riga.Open();
    if (riga.Eof())
        return false;
    fields_ = QueryDataSetFields(riga);
    campiOrdine_.clear();
    valoriAncora_.clear();
    for (const Ancora::Chiave& chiave : ancora.Ordine) {
        int campo = chiave.Campo.isEmpty() ? -1 : FieldIndex(chiave.Campo);
        for (int i = 0; campo < 0 && i < FieldCount(); ++i)
            if (fields_[size_t(i)].Origin().compare(chiave.Espressione, Qt::CaseInsensitive) == 0)
                campo = i;
        if (campo < 0)
            return false;
        campiOrdine_.push_back(campo);
        valoriAncora_.append(riga.Fields(campo).Value());
    }
    riga.Close();
    ancoraAperta_ = ancora;
    cursore_ = std::make_unique<Query>(query_.GetDatabase(), query_.GetTransaction());
    cursore_->SetSQL(ancora.Selezione + CondizioneAncora(false, valoriAncora_) + QStringList {OrdineAncora()});
    CopyParams(*cursore_);
    LegaAncora(*cursore_, valoriAncora_);
    cursore_->Open();
    return true;
}

QString QueryDataSet::OrdineAncora() const
{
    return OrdineChiavi(ancoraAperta_.Ordine, false);
}

void QueryDataSet::LegaAncora(Query& target, const QVariantList& valori)
{
    // A NULL value is written into the condition as IS NULL: no parameter.
    for (int i = 0; i < valori.size(); ++i)
        if (!valori[i].isNull())
            target.ParamByName(AncoraParametro.arg(i)).SetValue(valori[i]);
}

// The rows after (prima false: from) or before the row whose sort values
// are `valori`, in the list's order. NULL sorts before every value,
// ascending as descending, as the engine places it by default.
QStringList QueryDataSet::CondizioneAncora(bool prima, const QVariantList& valori) const
{
    const std::vector<Ancora::Chiave>& ordine = ancoraAperta_.Ordine;
    auto parametro = [](int i) { return ':' + AncoraParametro.arg(i); };
    auto uguale = [&](int i) {
        const QString& e = ordine[size_t(i)].Espressione;
        return valori[i].isNull() ? e + " IS NULL" : e + " = " + parametro(i);
    };
    auto minore = [&](int i) { // before the value in ascending order
        const QString& e = ordine[size_t(i)].Espressione;
        return valori[i].isNull() ? QString() : "(" + e + " IS NULL OR " + e + " < " + parametro(i) + ")";
    };
    auto maggiore = [&](int i) {
        const QString& e = ordine[size_t(i)].Espressione;
        return valori[i].isNull() ? e + " IS NOT NULL" : e + " > " + parametro(i);
    };
    QStringList alternative;
    QStringList uguali;
    for (int i = 0; i < int(ordine.size()); ++i) {
        const bool discendente = ordine[size_t(i)].Discendente;
        const QString passo = prima != discendente ? minore(i) : maggiore(i);
        if (!passo.isEmpty())
            alternative << "(" + (uguali + QStringList {passo}).join(" AND ") + ")";
        uguali << uguale(i);
    }
    if (!prima)
        alternative << "(" + uguali.join(" AND ") + ")";
    QString condizione = alternative.isEmpty() ? QStringLiteral("1=0") : alternative.join(" OR ");
    // The first key's own bound, which an index on it starts from.
    const Ancora::Chiave& prima0 = ordine.front();
    if (!valori[0].isNull() && prima == prima0.Discendente)
        condizione = prima0.Espressione + " >= " + parametro(0) + " AND (" + condizione + ")";
    else if (!valori[0].isNull() && prima != prima0.Discendente && !prima)
        condizione = "(" + prima0.Espressione + " <= " + parametro(0) + " OR " + prima0.Espressione + " IS NULL) AND (" + condizione + ")";
    return {ancoraAperta_.Connettore + " (" + condizione + ")"};
}

// A bound on the first sort key that holds a few rows before the value, wider
// at every step; none once the steps are spent (the rows before are then all
// read). Only a guess: the rows before come from the condition, the bound
// just spares the engine the rows far from the value.
std::optional<QVariant> QueryDataSet::LimiteAncora(const QVariant& valore, bool discendente, int passo) const
{
    if (valore.isNull())
        return std::nullopt;
    const int verso = discendente ? 1 : -1;
    switch (valore.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        if (passo >= 6)
            return std::nullopt;
        return QVariant(valore.toLongLong() + verso * (qint64(ChunkRows) << (4 * passo)));
    case QMetaType::Double:
        if (passo >= 6)
            return std::nullopt;
        return QVariant(valore.toDouble() + verso * double(qint64(ChunkRows) << (4 * passo)));
    case QMetaType::QDate:
        if (passo >= 5)
            return std::nullopt;
        return QVariant(valore.toDate().addDays(verso * (qint64(1) << (4 * passo))));
    case QMetaType::QDateTime:
        if (passo >= 5)
            return std::nullopt;
        return QVariant(valore.toDateTime().addDays(verso * (qint64(1) << (4 * passo))));
    case QMetaType::QString: {
        const QString testo = valore.toString();
        QStringList limiti;
        // A code ending in digits ("C00500000") steps back by numbers of the
        // same width, as an integer key does ("C00499744", "C00495904", ...):
        // the first step then holds about a page of a dense numbering.
        qsizetype cifre = 0;
        while (cifre < testo.size() && cifre < 18 && testo[testo.size() - 1 - cifre] >= '0' && testo[testo.size() - 1 - cifre] <= '9')
            ++cifre;
        if (cifre > 0) {
            const QString radice = testo.left(testo.size() - cifre);
            const qint64 numero = testo.right(cifre).toLongLong();
            qint64 massimo = 1;
            for (qsizetype i = 0; i < cifre; ++i)
                massimo *= 10;
            for (int k = 0; k < 6; ++k) {
                const qint64 altro = numero + verso * (qint64(ChunkRows) << (4 * k));
                if (altro < 0 || altro >= massimo)
                    break;
                limiti << radice + QStringLiteral("%1").arg(altro, int(cifre), 10, QChar('0'));
            }
        }
        // Then texts just before the part before those digits (after it when
        // descending), nearest first: cut after a character moved one step
        // back, then followed by the last digit or letter at every place.
        for (qsizetype lunghezza = testo.size() - cifre; lunghezza > 0; --lunghezza) {
            const QChar ultimo = testo[lunghezza - 1];
            if ((!discendente && ultimo.unicode() == 0) || (discendente && ultimo.unicode() == 0xFFFF))
                continue;
            const QString base = testo.left(lunghezza - 1) + QChar(char16_t(ultimo.unicode() + verso));
            const QChar riempi = ultimo.isDigit() ? QChar(discendente ? '0' : '9')
                : ultimo.isUpper()                ? QChar(discendente ? 'A' : 'Z')
                : ultimo.isLower()                ? QChar(discendente ? 'a' : 'z')
                                                  : QChar();
            for (qsizetype coda = testo.size() - cifre - lunghezza; !riempi.isNull() && coda > 0; --coda)
                limiti << base + QString(coda, riempi);
            limiti << base;
        }
        if (passo >= limiti.size())
            return std::nullopt;
        return QVariant(limiti[passo]);
    }
    default:
        return std::nullopt;
    }
}

int QueryDataSet::ReadRowsBefore(int count)
{
    if (!ancorata_)
        return 0;
    const QVariantList valori = prima_.empty() ? valoriAncora_ : ValoriCampi(prima_.front(), campiOrdine_);
    const Ancora::Chiave& prima0 = ancoraAperta_.Ordine.front();
    Query lettura(query_.GetDatabase(), query_.GetTransaction());
    std::deque<QVariantList> ultime;
    for (int passo = 0;; ++passo) {
        const std::optional<QVariant> limite = LimiteAncora(valori[0], prima0.Discendente, passo);
        QStringList sql = ancoraAperta_.Selezione + CondizioneAncora(true, valori);
        if (limite) {
            const QString& e = prima0.Espressione;
            sql << (prima0.Discendente ? "AND (" + e + " >= :" + AncoraParametro.arg(0) + " AND " + e + " <= :" + AncoraLimite + ")"
                                       : "AND (" + e + " >= :" + AncoraLimite + " AND " + e + " <= :" + AncoraParametro.arg(0) + ")");
        }
        sql << OrdineAncora();
        lettura.Close();
        lettura.SetSQL(sql);
        CopyParams(lettura);
        LegaAncora(lettura, valori);
        if (limite)
            lettura.ParamByName(AncoraLimite).SetValue(*limite);
        ultime.clear();
        for (lettura.Open(); !lettura.Eof(); lettura.Next()) {
            QVariantList record;
            record.reserve(lettura.FieldCount());
            for (int i = 0; i < lettura.FieldCount(); ++i)
                record.append(lettura.Fields(i).Value());
            if (!Accepts(record))
                continue;
            ultime.push_back(std::move(record));
            if (int(ultime.size()) > count)
                ultime.pop_front();
        }
        lettura.Close();
        if (int(ultime.size()) >= count || !limite)
            break;
    }
    const int lette = int(ultime.size());
    prima_.insert(prima_.begin(), std::make_move_iterator(ultime.begin()), std::make_move_iterator(ultime.end()));
    return lette;
}

int QueryDataSet::ReadRows(int count)
{
    // Query::Open already stands on the first row: the cursor's current row
    // is the next one to keep.
    Query& cursor = Cursor();
    int kept = 0;
    Chunk* filling = nullptr;
    int fillingIndex = -1;
    while (kept < count && !cursor.Eof()) {
        QVariantList record;
        record.reserve(cursor.FieldCount());
        for (int i = 0; i < cursor.FieldCount(); ++i)
            record.append(cursor.Fields(i).Value());
        cursor.Next();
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
        readBack_->SetSQL(Cursor().SQL() + QStringList{QStringLiteral("ROWS :DATASETPRIMA TO :DATASETULTIMA")});
    }
    for (int i = 0; i < Cursor().ParamCount(); ++i)
        readBack_->ParamByName(Cursor().Params(i).Name()).SetValue(Cursor().Params(i).Value());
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
    if (row < int(prima_.size()))
        return prima_[size_t(row)].value(field);
    row -= int(prima_.size());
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
    QVariantList* found = nullptr;
    if (row < int(prima_.size()))
        found = &prima_[size_t(row)];
    else {
        row -= int(prima_.size());
        auto it = chunks_.find(row / ChunkRows);
        if (it == chunks_.end() || row % ChunkRows >= int(it->second.size()))
            return false;
        found = &it->second[size_t(row % ChunkRows)];
    }
    QVariantList& record = *found;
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

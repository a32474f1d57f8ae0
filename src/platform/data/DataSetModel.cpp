#include "platform/data/DataSetModel.h"

#include <algorithm>
#include <utility>

#include "platform/data/EditableQueryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/format/Formats.h"
#include "platform/format/NumeroDigitato.h"
#include "platform/ui/Dialogs.h"

namespace {

bool DataSetModelStessoValore(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return DataSet::CompareValues(a, b) == QPartialOrdering::Equivalent;
}

} // namespace

QString RifiutoDelDigitato(const DataField& campo, int cifre, const QString& titolo, const QString& testo, QVariant& valore)
{
    valore = testo;
    const QString numerico = NumeroNonValido(titolo);
    double numero = 0;
    switch (campo.DataType) {
    case FieldType::Float:
        if (!LeggiNumeroDigitato(testo, numero))
            return numerico;
        break;
    case FieldType::BCD: {
        const int memoria = campo.Size == 2 ? 4 : campo.Size == 4 ? 9 : 18;
        const ColonnaNumerica colonna {cifre > 0 ? std::min(cifre, memoria) : memoria, -campo.Scale};
        if (campo.Size == 8) {
            ExactDecimal esatto;
            if (!LeggiNumeroDigitato(testo, esatto, colonna))
                return numerico;
            valore = QVariant::fromValue(esatto);
            return {};
        }
        if (!LeggiNumeroDigitato(testo, numero, colonna))
            return numerico;
        break;
    }
    case FieldType::Largeint: {
        // A NUMERIC(18,0) is one too, of its declared digits; a BIGINT
        // (no digits declared) takes the whole 64 bits, a whole number as
        // the other integer columns: never a decimal rounded away.
        if (cifre == 0) {
            qint64 intero = 0;
            if (!LeggiInteroDigitato(testo, intero))
                return numerico;
            valore = intero;
            return {};
        }
        ExactDecimal esatto;
        if (!LeggiNumeroDigitato(testo, esatto, {std::min(cifre, 18), 0}))
            return numerico;
        valore = esatto.unscaled;
        return {};
    }
    case FieldType::Smallint:
    case FieldType::Integer: {
        // Two's complement: one value more below zero than above.
        const qint64 massimo = campo.DataType == FieldType::Smallint ? 32767 : 2147483647;
        qint64 intero = 0;
        if (!LeggiInteroDigitato(testo, intero, -massimo - 1, massimo))
            return numerico;
        valore = intero;
        return {};
    }
    case FieldType::Date: {
        QDate data;
        if (!TryStrToDate(testo, data))
            return "Specificare una data valida per \"" + titolo + '"';
        valore = data;
        return {};
    }
    case FieldType::DateTime: {
        // A date, then the time if any, to the ten-thousandth of a second
        // the column keeps: a time alone would stand on a day the user
        // never typed.
        PreciseTime momento;
        if (!TryStrToDateTime(testo, momento))
            return "Specificare una data valida per \"" + titolo + '"';
        valore = QVariant::fromValue(momento);
        return {};
    }
    case FieldType::Time: {
        PreciseTime ora;
        if (!TryStrToTime(testo, ora))
            return "Specificare un'ora valida per \"" + titolo + '"';
        valore = QVariant::fromValue(ora);
        return {};
    }
    case FieldType::String: {
        const qsizetype caratteri = QStringView(testo).toUcs4().size();
        if (campo.Size > 0 && caratteri > campo.Size)
            return QStringLiteral("Il testo di %1 caratteri non entra nei %2 di \"%3\"").arg(caratteri).arg(campo.Size).arg(titolo);
        if (const qsizetype byte = testo.toUtf8().size(); byte > Query::LongestText)
            return QStringLiteral("Il testo di %1 byte è più lungo dei %2 byte che \"%3\" accetta").arg(byte).arg(Query::LongestText).arg(titolo);
        return {};
    }
    default:
        return {};
    }
    valore = numero;
    return {};
}

DataSetModel::DataSetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void DataSetModel::SetSource(DataSet* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataSet::Opened, this, &DataSetModel::Opened);
        connect(source_, &DataSet::Closed, this, &DataSetModel::Closed);
        connect(source_, &DataSet::RowsReset, this, &DataSetModel::RowsReset);
        connect(source_, &DataSet::RowsAppended, this, &DataSetModel::Appended);
        connect(source_, &DataSet::RowsPrepended, this, &DataSetModel::Prepended);
        // Asked once the read that found it is over, not inside the view's.
        if (auto* query = qobject_cast<QueryDataSet*>(source))
            connect(query, &QueryDataSet::RowsIncomplete, this, &DataSetModel::Incomplete, Qt::QueuedConnection);
        if (auto* editable = qobject_cast<EditableQueryDataSet*>(source)) {
            connect(editable, &EditableQueryDataSet::RowsAboutToBeReread, this, &DataSetModel::AboutToBeReread);
            connect(editable, &EditableQueryDataSet::RowsReread, this, &DataSetModel::Reread);
        }
    }
    Rebuild();
}

void DataSetModel::Rebuild()
{
    columnsKept_ = false;
    beginResetModel();
    columns_.clear();
    rows_ = 0;
    if (source_ && source_->Active()) {
        for (int i = 0; i < source_->FieldCount(); ++i)
            columns_.push_back({i, source_->Fields(i).FieldName, {}, {}});
        rows_ = source_->RowsKnown();
    }
    endResetModel();
}

namespace {

QStringList DataSetModelFields(DataSet& source)
{
    QStringList fields;
    for (int i = 0; i < source.FieldCount(); ++i)
        fields << source.Fields(i).FieldName;
    return fields;
}

} // namespace

void DataSetModel::Closed()
{
    if (rilettura_)
        return;
    closedColumns_.clear();
    if (std::exchange(keepOnce_, false)) {
        closedColumns_ = columns_;
        closedFields_ = source_ ? DataSetModelFields(*source_) : QStringList();
    }
    Rebuild();
}

void DataSetModel::Opened()
{
    if (rilettura_)
        return;
    columnsKept_ = !closedColumns_.empty() && source_ && DataSetModelFields(*source_) == closedFields_;
    if (!columnsKept_) {
        closedColumns_.clear();
        Rebuild();
        return;
    }
    beginResetModel();
    columns_ = std::move(closedColumns_);
    closedColumns_.clear();
    rows_ = source_->RowsKnown();
    endResetModel();
}

// A list cut short before its last row: the user learns where, and reads
// it again from the top when asked to.
void DataSetModel::Incomplete()
{
    auto* query = qobject_cast<QueryDataSet*>(source_);
    if (!query || !query->Active() || !query->Incomplete())
        return;
    const int risposta = Dialogs().Question(
        QStringLiteral("La lista è stata letta fino alla riga %1 e non può continuare da lì: le sue righe sono cambiate da "
                       "quando è stata aperta. Leggere di nuovo la lista?")
            .arg(query->RowsKnown()),
        {QStringLiteral("Sì"), QStringLiteral("No")});
    if (risposta != 0)
        return;
    try {
        query->Restart();
    } catch (const DbError& error) {
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(error.what()));
    }
}

void DataSetModel::RowsReset()
{
    if (rilettura_)
        return;
    beginResetModel();
    rows_ = source_ ? source_->RowsKnown() : 0;
    endResetModel();
}

void DataSetModel::Appended()
{
    if (rilettura_)
        return;
    const int known = source_ ? source_->RowsKnown() : 0;
    if (known <= rows_)
        return;
    beginInsertRows({}, rows_, known - 1);
    rows_ = known;
    endInsertRows();
}

void DataSetModel::Prepended(int count)
{
    if (rilettura_ || count <= 0)
        return;
    beginInsertRows({}, 0, count - 1);
    rows_ += count;
    endInsertRows();
}

void DataSetModel::AboutToBeReread()
{
    emit layoutAboutToBeChanged();
    rilettura_ = true;
    auto* editable = qobject_cast<EditableQueryDataSet*>(source_.data());
    campiRiletti_ = DataSetModelFields(*editable);
    persistenti_ = persistentIndexList();
    for (const QModelIndex& indice : std::as_const(persistenti_))
        if (!righe_.contains(indice.row())) {
            righe_ << indice.row();
            chiavi_.push_back(editable->KeyOf(indice.row()));
        }
}

void DataSetModel::Reread()
{
    auto* editable = qobject_cast<EditableQueryDataSet*>(source_.data());
    std::vector<int> trovate(chiavi_.size(), -1);
    RunHandler([&] { trovate = editable->FindAgain(chiavi_); });
    rilettura_ = false;
    // The same statement read again gives the same fields; a reading that
    // failed gives none, and the columns go with them.
    const bool stesse = editable->Active() && DataSetModelFields(*editable) == campiRiletti_;
    rows_ = stesse ? editable->RowsKnown() : 0;
    QModelIndexList dopo;
    for (const QModelIndex& indice : std::as_const(persistenti_)) {
        const int riga = stesse ? trovate[size_t(righe_.indexOf(indice.row()))] : -1;
        dopo << (riga < 0 ? QModelIndex() : index(riga, indice.column()));
    }
    changePersistentIndexList(persistenti_, dopo);
    persistenti_.clear();
    righe_.clear();
    chiavi_.clear();
    emit layoutChanged();
    if (!stesse)
        Rebuild();
}

QString DataSetModel::ColumnFieldName(int column) const
{
    const Column& c = columns_.at(size_t(column));
    return source_ ? source_->Fields(c.Field).FieldName : QString();
}

void DataSetModel::SetColumnTitle(int column, const QString& title)
{
    columns_.at(size_t(column)).Title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::SetColumnColor(int column, const QColor& color)
{
    columns_.at(size_t(column)).Color = color;
    if (rows_ > 0)
        emit dataChanged(index(0, column), index(rows_ - 1, column), {Qt::BackgroundRole});
}

void DataSetModel::SetTitleColor(int column, const QColor& color)
{
    columns_.at(size_t(column)).TitleColor = color;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::MoveColumn(int from, int to)
{
    const int count = ColumnCount();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    beginMoveColumns({}, from, from, {}, to > from ? to + 1 : to);
    const Column moved = columns_[size_t(from)];
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, moved);
    endMoveColumns();
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!source_ || !index.isValid() || index.column() >= ColumnCount())
        return {};
    const Column& column = columns_[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: // the editor opens holding what the cell shows, which setData reads back to the same value
        return DataSet::DisplayText(source_->Value(index.row(), column.Field));
    case Qt::BackgroundRole:
        return column.Color.isValid() ? QVariant(column.Color) : QVariant();
    case Qt::TextAlignmentRole: {
        switch (source_->Fields(column.Field).DataType) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Largeint:
        case FieldType::Float:
        case FieldType::BCD:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    default:
        return {};
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    auto* editable = qobject_cast<EditableQueryDataSet*>(source_.data());
    if (!editable || !index.isValid() || index.column() >= ColumnCount())
        return flags;
    // By the field's position, as setData writes it. A statement the
    // engine no longer describes leaves the cell as it is: its write says why.
    bool soloLettura = true;
    try {
        soloLettura = editable->ReadOnly(columns_[size_t(index.column())].Field);
    } catch (const DbError&) {
    }
    return soloLettura ? flags : flags | Qt::ItemIsEditable;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    auto* editable = qobject_cast<EditableQueryDataSet*>(source_.data());
    if (!editable || role != Qt::EditRole || !index.isValid() || index.column() >= ColumnCount())
        return false;
    const Column& column = columns_[size_t(index.column())];
    // The field by its position: a list may give two fields one name.
    const int field = column.Field;
    const DataField& campo = editable->Fields(field);
    const int row = index.row();
    // The text the editor opened with, left as it was, changes nothing: a
    // cell opened to look at its value or to copy it is not written.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    int cifre = 0;
    if ((campo.DataType == FieldType::BCD || campo.DataType == FieldType::Largeint)
        && !RunHandler([&] { cifre = editable->Precision(field); }))
        return false;
    QVariant valore;
    if (const QString rifiuto = value.toString().isEmpty() ? QString() : RifiutoDelDigitato(campo, cifre, column.Title, value.toString(), valore);
        !rifiuto.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, rifiuto);
        return false;
    }
    // Nor does the same value written otherwise ("3,00" for the 3 a cell
    // shows), compared with the row's as the engine keeps it: a time typed
    // to the second differs from one a ten-thousandth past it.
    if (DataSetModelStessoValore(valore, editable->ExactValue(row, field)))
        return true;
    bool written = false;
    const QPersistentModelIndex cella = index;
    // Called from the view's editor: a refused write is shown, never thrown through Qt.
    RunHandler([&] {
        // Refused before the row is taken for editing (and locked).
        editable->CheckWritable(field);
        // A row pending elsewhere is posted by the edit, which finds this
        // row again by its key wherever the list read again puts it.
        if (!editable->MoveTo(row) || !editable->Edit())
            return;
        editable->SetField(field, valore);
        written = true;
    });
    if (written)
        emit dataChanged(this->index(editable->RecNo(), 0), this->index(editable->RecNo(), ColumnCount() - 1));
    else if (!cella.isValid()) {
        // The row typed on left the list read again (the refusal said so):
        // the view lets go of the editor it still holds for it.
        beginResetModel();
        endResetModel();
    }
    return written;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = columns_[size_t(section)];
    if (role == Qt::DisplayRole)
        return column.Title;
    if (role == Qt::BackgroundRole && column.TitleColor.isValid())
        return column.TitleColor;
    return {};
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && source_ && source_->Active() && !source_->AllRowsKnown();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        source_->FetchMore(QueryDataSet::ChunkRows);
}

/*
 * Keeps the cursor and the count of known rows over a source whose storage and reading are left to
 * virtual methods. Opening resets the counters and lets DoOpen set up the fields. After that, a
 * look at a row goes through EnsureRow, which reads on in chunks until the row is known or a short
 * read marks the end. Row numbers count from the first known row, so reading earlier rows shifts
 * the current one too. Locate and the cell display build on the same access, with static helpers
 * that compare and format values across exact and ordinary types.
 */
#include "platform/data/DataSet.h"

#include <optional>

#include "platform/format/Formats.h"

namespace {
// The least number of rows EnsureRow asks for at a time, so that stepping row by row does not turn
// into one read per row.
constexpr int DataSetReadAhead = 256;
}

QString DataField::Origin() const
{
    if (RelationName.isEmpty() || ColumnName.isEmpty())
        return {};
    return RelationName + '.' + ColumnName;
}

DataSet::~DataSet() = default;

void DataSet::Open()
{
    if (active_)
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    // The reset comes before DoOpen because a source opening in the middle clears startKnown_ from
    // inside it; resetting afterwards would lose that.
    exhausted_ = false;
    startKnown_ = true;
    rowsKnown_ = 0;
    current_ = 0;
    DoOpen();
    // Set only once DoOpen has returned, so an exception there leaves the data set closed, and
    // before ReadOn, which reads nothing while inactive.
    active_ = true;
    // Opened at a row in the middle: it is the first known row and stays
    // current; the rows before it cost a search of their own, paid only
    // when they are wanted (FetchBefore).
    if (!startKnown_)
        ReadOn(DataSetReadAhead);
    emit Opened();
    if (AfterOpen)
        AfterOpen(*this);
}

void DataSet::Close()
{
    if (!active_)
        return;
    if (BeforeClose)
        BeforeClose(*this);
    DoClose();
    // The state is cleared before Closed is emitted, so listeners already find an inactive set
    // with no known rows.
    active_ = false;
    exhausted_ = false;
    startKnown_ = true;
    rowsKnown_ = 0;
    current_ = 0;
    emit Closed();
    if (AfterClose)
        AfterClose(*this);
}

int DataSet::FieldIndex(const QString& name) const
{
    // With two fields of one name the first wins; the others can be reached by number only.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const DataField* DataSet::FindField(const QString& name) const
{
    const int index = FieldIndex(name);
    return index < 0 ? nullptr : &fields_[size_t(index)];
}

int DataSet::FetchMore(int count)
{
    const int first = rowsKnown_;
    const int read = ReadOn(count);
    if (read > 0)
        emit RowsAppended(first);
    return read;
}

int DataSet::ReadOn(int count)
{
    if (!active_ || exhausted_ || count <= 0)
        return 0;
    const int read = ReadRows(count);
    rowsKnown_ += read;
    // Fewer rows than asked for means the end. When the last read comes out exactly full, the end
    // is noticed by the next one, which returns 0.
    if (read < count)
        exhausted_ = true;
    return read;
}

int DataSet::FetchBefore(int count)
{
    const int read = ReadBefore(count);
    if (read > 0)
        emit RowsPrepended(read);
    return read;
}

void DataSet::Restart()
{
    if (!active_)
        return;
    // Neither the open and close handlers nor Opened run here: on success listeners get RowsReset
    // alone, with active_ true throughout.
    DoClose();
    try {
        DoOpen();
    } catch (...) {
        // Cleared before the signals, so that whoever answers them sees a closed source; the error
        // then goes on to the caller.
        active_ = false;
        RowsRearranged();
        emit Closed();
        throw;
    }
    RowsRearranged();
}

int DataSet::ReadBefore(int count)
{
    if (!active_ || startKnown_ || count <= 0)
        return 0;
    const int read = ReadRowsBefore(count);
    if (read < count)
        startKnown_ = true;
    rowsKnown_ += read;
    // Keeps the same record current under its new number: with row 3 current, 256 rows read before
    // it make it row 259.
    current_ += read;
    return read;
}

bool DataSet::EnsureRow(int row)
{
    // With 256 rows known, asking for row 1000 reads max(256, 745) = 745 rows, just enough to know
    // it. A negative row skips the loop and is refused below.
    while (row >= rowsKnown_ && active_ && !exhausted_)
        FetchMore(std::max(DataSetReadAhead, row - rowsKnown_ + 1));
    return row >= 0 && row < rowsKnown_;
}

QVariant DataSet::Value(int row, int field)
{
    if (row < 0 || row >= rowsKnown_ || field < 0 || field >= FieldCount())
        return {};
    return RowValue(row, field);
}

QVariant DataSet::ExactValue(int row, int field)
{
    if (row < 0 || row >= rowsKnown_ || field < 0 || field >= FieldCount())
        return {};
    return ExactRowValue(row, field);
}

bool DataSet::Eof()
{
    return !EnsureRow(current_);
}

bool DataSet::IsEmpty()
{
    return !EnsureRow(0);
}

void DataSet::First()
{
    // Opened at a row in the middle, the rows read start there, not at the
    // list's first row: the list is read again from its start.
    if (!startKnown_)
        Restart();
    current_ = 0;
}

void DataSet::Next()
{
    // From the last row this steps one past it, where Eof turns true; further calls then stay put.
    if (EnsureRow(current_))
        ++current_;
}

bool DataSet::MoveTo(int row)
{
    if (!EnsureRow(row))
        return false;
    current_ = row;
    return true;
}

QVariant DataSet::FieldValue(const QString& name)
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw DbError(QStringLiteral("Campo non trovato: %1").arg(name), 0, {});
    // Past the last row the value is null, while an unknown name throws even on an empty set.
    return EnsureRow(current_) ? RowValue(current_, field) : QVariant();
}

QString DataSet::FieldText(const QString& name)
{
    return DisplayText(FieldValue(name));
}

bool DataSet::Locate(const QString& fieldNames, const QVariantList& values, int options)
{
    std::vector<int> fields;
    for (const QString& name : fieldNames.split(';', Qt::SkipEmptyParts)) {
        const int field = FieldIndex(name.trimmed());
        if (field < 0)
            throw DbError(QStringLiteral("Campo non trovato: %1").arg(name), 0, {});
        fields.push_back(field);
    }
    return Locate(fields, values, options);
}

bool DataSet::Locate(const std::vector<int>& fields, const QVariantList& values, int options)
{
    if (fields.empty() || int(fields.size()) != values.size())
        return false;
    const Qt::CaseSensitivity cs = (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Opened at a row in the middle, the rows before it are not read: the
    // search starts at the list's own first row.
    if (!startKnown_)
        Restart();
    // Rows are read on as the search advances, so a value that is not found costs reading the
    // whole source. The current row moves only on a match, apart from the restart above.
    for (int row = 0; EnsureRow(row); ++row) {
        bool match = true;
        for (size_t i = 0; i < fields.size() && match; ++i) {
            const QVariant value = ExactRowValue(row, fields[i]);
            const QVariant& wanted = values[int(i)];
            // A null matches only another null, never an empty text or a zero.
            if (value.isNull() || wanted.isNull())
                match = value.isNull() && wanted.isNull();
            else if (value.typeId() == QMetaType::QString || wanted.typeId() == QMetaType::QString) {
                // One text side is enough to compare both as text, and the partial key applies
                // only here: "Ros" finds "Rossi", while numbers and dates must match whole.
                const QString text = value.toString();
                match = (options & LocatePartialKey) ? text.startsWith(wanted.toString(), cs)
                                                     : text.compare(wanted.toString(), cs) == 0;
            } else
                match = CompareValues(value, wanted) == QPartialOrdering::Equivalent;
        }
        if (match) {
            current_ = row;
            return true;
        }
    }
    return false;
}

void DataSet::SetFiltered(bool on)
{
    if (filtered_ == on)
        return;
    // Changed before the rows are read again, since Accepts consults it.
    filtered_ = on;
    if (active_)
        Refilter();
}

void DataSet::Refilter()
{
    DoClose();
    DoOpen();
    RowsRearranged();
}

bool DataSet::Accepts(const QVariantList& record)
{
    // Filtering switched on without a filter function accepts every record.
    return !filtered_ || !OnFilterRecord || OnFilterRecord(*this, record);
}

void DataSet::RowsRearranged()
{
    startKnown_ = true;
    rowsKnown_ = 0;
    exhausted_ = false;
    current_ = 0;
    emit RowsReset();
}

QString DataSet::DisplayText(const QVariant& value)
{
    // Goes round once more with the value ShownTime gives, so the cases below choose its format.
    if (value.metaType() == QMetaType::fromType<PreciseTime>())
        return DisplayText(ShownTime(value));
    if (IsExactDecimal(value))
        return DecimalToStr(value.value<ExactDecimal>());
    switch (value.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Double: return FloatToStr(value.toDouble());
    case QMetaType::QDate: return DateToStr(value.toDate());
    case QMetaType::QTime: return TimeToStr(value.toTime());
    case QMetaType::QDateTime: return DateTimeToStr(value.toDateTime());
    case QMetaType::QByteArray: return QStringLiteral("(BLOB)");
    default: return value.toString();
    }
}

QPartialOrdering DataSet::CompareValues(const QVariant& a, const QVariant& b)
{
    const QMetaType precisa = QMetaType::fromType<PreciseTime>();
    if (a.metaType() == precisa || b.metaType() == precisa) {
        const std::optional<PreciseTime> x = PreciseTimeOf(a), y = PreciseTimeOf(b);
        if (!x || !y)
            return QPartialOrdering::Unordered;
        // The day is compared first and the fractions only within the same day.
        const auto chiave = [](const PreciseTime& t) { return std::pair(t.date.toJulianDay(), t.fractions); };
        return chiave(*x) < chiave(*y) ? QPartialOrdering::Less
            : chiave(*y) < chiave(*x)  ? QPartialOrdering::Greater
                                       : QPartialOrdering::Equivalent;
    }
    if (!IsExactDecimal(a) && !IsExactDecimal(b))
        return QVariant::compare(a, b);
    // The other number at the decimal's scale: a double of the same column
    // has no more decimals than it.
    const int scale = (IsExactDecimal(a) ? a : b).value<ExactDecimal>().scale;
    // Whole numbers enter at scale 0 and doubles at the decimal's scale: against 1.50, a double
    // 1.5 is converted with two decimals. Any other type gives nothing, and the comparison is then
    // unordered rather than a guess.
    auto exact = [scale](const QVariant& value) -> std::optional<ExactDecimal> {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong: return ExactDecimal {value.toLongLong(), 0};
        case QMetaType::Double: return ExactDecimalOf(value.toDouble(), scale);
        default: return IsExactDecimal(value) ? std::optional(value.value<ExactDecimal>()) : std::nullopt;
        }
    };
    const std::optional<ExactDecimal> x = exact(a), y = exact(b);
    if (!x || !y)
        return QPartialOrdering::Unordered;
    return *x < *y ? QPartialOrdering::Less : *y < *x ? QPartialOrdering::Greater : QPartialOrdering::Equivalent;
}

#include "platform/db/Query.h"

#include <algorithm>
#include <cstring>
#include <ibase.h>

#include <QRegularExpression>

#include "platform/db/FbClient.h"
#include "platform/db/NamedParams.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/format/Names.h"
#include "platform/format/WallClock.h"

using namespace Firebird;

namespace {

int QueryBytesPerChar(unsigned charSet)
{
    switch (charSet) {
    case fb::CharsetUtf8: return 4;
    case 3: return 3; // UNICODE_FSS
    default: return 1;
    }
}

FieldType QueryFieldType(int sqlType, int subType, int scale)
{
    switch (sqlType) {
    case SQL_TEXT:
    case SQL_VARYING: return FieldType::String;
    case SQL_SHORT: return scale < 0 ? FieldType::BCD : FieldType::Smallint;
    case SQL_LONG: return scale < 0 ? FieldType::BCD : FieldType::Integer;
    case SQL_INT64: return scale < 0 ? FieldType::BCD : FieldType::Largeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldType::Float;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_BLOB: return subType == 1 ? FieldType::Memo : FieldType::Blob;
    case SQL_BOOLEAN: return FieldType::Boolean;
    default: return FieldType::Unknown;
    }
}

bool QueryIsPreciseTime(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<PreciseTime>();
}

// The engine counts a date's days from 17/11/1858, Julian day 2400001.
constexpr qint64 QueryDateOrigin = 2400001;

// Days since 30/12/1899, the day count of a date as a number.
double QueryDateNumber(const QDateTime& value)
{
    static const QDate origin(1899, 12, 30);
    return double(origin.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

QVariant ShownTime(const QVariant& value)
{
    if (!QueryIsPreciseTime(value))
        return value;
    const PreciseTime precise = value.value<PreciseTime>();
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(precise.fractions / 10));
    return precise.date.isValid() ? QVariant(WallClock(precise.date, time)) : QVariant(time);
}

std::optional<PreciseTime> PreciseTimeOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return PreciseTime {value.toDate(), 0};
    case QMetaType::QTime: return PreciseTime {QDate(), quint32(value.toTime().msecsSinceStartOfDay()) * 10};
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return PreciseTime {moment.date(), quint32(moment.time().msecsSinceStartOfDay()) * 10};
    }
    default:
        if (QueryIsPreciseTime(value) && value.value<PreciseTime>().fractions < PreciseFractionsPerDay)
            return value.value<PreciseTime>();
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- Field

bool Field::IsNull() const
{
    if (!query_ || !query_->active_ || query_->eof_)
        return true;
    return *reinterpret_cast<const short*>(query_->outputBuffer_.data() + nullOffset_) != 0;
}

QVariant Field::Value() const
{
    if (IsNull())
        return {};
    const unsigned char* data = query_->outputBuffer_.data() + offset_;
    switch (sqlType_) {
    case SQL_TEXT: {
        QByteArray bytes(reinterpret_cast<const char*>(data), int(length_));
        if (charSet_ == 1) // OCTETS
            return bytes;
        QString text = QString::fromUtf8(bytes);
        while (text.endsWith(' '))
            text.chop(1);
        return text;
    }
    case SQL_VARYING: {
        const unsigned short size = *reinterpret_cast<const unsigned short*>(data);
        QByteArray bytes(reinterpret_cast<const char*>(data + 2), size);
        if (charSet_ == 1)
            return bytes;
        return QString::fromUtf8(bytes);
    }
    case SQL_SHORT: {
        const qint64 v = *reinterpret_cast<const short*>(data);
        return scale_ < 0 ? QVariant(ExactDecimal {v, -scale_}.ToDouble()) : QVariant(v);
    }
    case SQL_LONG: {
        const qint64 v = *reinterpret_cast<const int*>(data);
        return scale_ < 0 ? QVariant(ExactDecimal {v, -scale_}.ToDouble()) : QVariant(v);
    }
    case SQL_INT64: {
        const qint64 v = *reinterpret_cast<const qint64*>(data);
        if (scale_ >= 0)
            return v;
        // A NUMERIC(18,x) has digits a double does not keep: those values
        // travel as the engine keeps them.
        const ExactDecimal value {v, -scale_};
        return value.FitsDouble() ? QVariant(value.ToDouble()) : QVariant::fromValue(value);
    }
    case SQL_FLOAT: return double(*reinterpret_cast<const float*>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return *reinterpret_cast<const double*>(data);
    case SQL_TYPE_DATE: {
        unsigned y = 0, m = 0, d = 0;
        fb::Util()->decodeDate(*reinterpret_cast<const ISC_DATE*>(data), &y, &m, &d);
        return QDate(int(y), int(m), int(d));
    }
    case SQL_TYPE_TIME: {
        unsigned h = 0, mi = 0, s = 0, frac = 0;
        fb::Util()->decodeTime(*reinterpret_cast<const ISC_TIME*>(data), &h, &mi, &s, &frac);
        return QTime(int(h), int(mi), int(s), int(frac / 10));
    }
    case SQL_TIMESTAMP: {
        const auto* stamp = reinterpret_cast<const ISC_TIMESTAMP*>(data);
        unsigned y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, frac = 0;
        fb::Util()->decodeDate(stamp->timestamp_date, &y, &m, &d);
        fb::Util()->decodeTime(stamp->timestamp_time, &h, &mi, &s, &frac);
        return WallClock(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(frac / 10)));
    }
    case SQL_BLOB: {
        const QByteArray bytes = query_->ReadBlob(data);
        if (subType_ == 1)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    case SQL_BOOLEAN: return *data != 0;
    default: return {};
    }
}

QVariant Field::ExactValue() const
{
    if (WithoutCharSet()) {
        // Bytes that are no UTF-8 all read as the same replacement
        // character: only the bytes themselves find their own row again.
        const QVariant bytes = BytesWithoutCharSet();
        if (bytes.isNull())
            return {};
        const QByteArray raw = bytes.toByteArray();
        QString text = QString::fromUtf8(raw);
        if (text.toUtf8() != raw)
            return raw;
        if (sqlType_ == SQL_TEXT)
            while (text.endsWith(' '))
                text.chop(1);
        return text;
    }
    if (sqlType_ != SQL_TIMESTAMP && sqlType_ != SQL_TYPE_TIME)
        return Value();
    if (IsNull())
        return {};
    const unsigned char* data = query_->outputBuffer_.data() + offset_;
    if (sqlType_ == SQL_TYPE_TIME)
        return QVariant::fromValue(PreciseTime {QDate(), *reinterpret_cast<const ISC_TIME*>(data)});
    const auto* stamp = reinterpret_cast<const ISC_TIMESTAMP*>(data);
    return QVariant::fromValue(PreciseTime {QDate::fromJulianDay(QueryDateOrigin + stamp->timestamp_date), stamp->timestamp_time});
}

bool Field::WithoutCharSet() const
{
    return charSet_ == 0 && (sqlType_ == SQL_TEXT || sqlType_ == SQL_VARYING);
}

QVariant Field::BytesWithoutCharSet() const
{
    if (IsNull() || charSet_ != 0)
        return {};
    const unsigned char* data = query_->outputBuffer_.data() + offset_;
    switch (sqlType_) {
    case SQL_TEXT: return QByteArray(reinterpret_cast<const char*>(data), int(length_));
    case SQL_VARYING:
        return QByteArray(reinterpret_cast<const char*>(data + 2), *reinterpret_cast<const unsigned short*>(data));
    case SQL_BLOB: return subType_ == 1 ? QVariant(query_->ReadBlob(data)) : QVariant();
    default: return {};
    }
}

QString Field::AsString() const
{
    // Text columns straight from the buffer: a list of a million rows reads
    // them for every row.
    if ((sqlType_ == SQL_VARYING || sqlType_ == SQL_TEXT) && charSet_ != 1) {
        if (IsNull())
            return {};
        const char* data = reinterpret_cast<const char*>(query_->outputBuffer_.data() + offset_);
        if (sqlType_ == SQL_VARYING)
            return QString::fromUtf8(data + 2, *reinterpret_cast<const unsigned short*>(data));
        qsizetype size = length_;
        while (size > 0 && data[size - 1] == ' ')
            --size;
        return QString::fromUtf8(data, size);
    }
    const QVariant v = Value();
    if (IsExactDecimal(v))
        return DecimalToStr(v.value<ExactDecimal>());
    switch (v.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::QString: return v.toString();
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::Double: return FloatToStr(v.toDouble());
    case QMetaType::QDate: return DateToStr(v.toDate());
    case QMetaType::QTime: return TimeToStr(v.toTime());
    case QMetaType::QDateTime: return DateTimeToStr(v.toDateTime());
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

qint64 Field::AsInt64() const
{
    if (scale_ == 0 && (sqlType_ == SQL_LONG || sqlType_ == SQL_SHORT || sqlType_ == SQL_INT64)) {
        if (IsNull())
            return 0;
        const unsigned char* data = query_->outputBuffer_.data() + offset_;
        return sqlType_ == SQL_LONG ? *reinterpret_cast<const int*>(data)
            : sqlType_ == SQL_SHORT ? *reinterpret_cast<const short*>(data)
                                    : *reinterpret_cast<const qint64*>(data);
    }
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return qRound64(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const QString text = v.toString().trimmed();
        bool ok = false;
        const qint64 result = text.toLongLong(&ok);
        if (!ok)
            throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
        return result;
    }
    default: return IsExactDecimal(v) ? qRound64(v.value<ExactDecimal>().ToDouble()) : qint64(AsFloat());
    }
}

int Field::AsInteger() const
{
    return int(AsInt64());
}

double Field::AsFloat() const
{
    if (sqlType_ == SQL_DOUBLE)
        return IsNull() ? 0 : *reinterpret_cast<const double*>(query_->outputBuffer_.data() + offset_);
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong:
    case QMetaType::Double: return v.toDouble();
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::QString: return StrToFloat(v.toString());
    case QMetaType::QDate: return QueryDateNumber(WallClock(v.toDate()));
    case QMetaType::QDateTime: return QueryDateNumber(v.toDateTime());
    default: return IsExactDecimal(v) ? v.value<ExactDecimal>().ToDouble() : 0;
    }
}

QDate Field::AsDate() const
{
    // A date column gives its date as it stands: going through a local
    // date-time would look the time zone up again for every row.
    if (sqlType_ == SQL_TYPE_DATE)
        return IsNull() ? QDate() : QDate::fromJulianDay(QueryDateOrigin + *reinterpret_cast<const ISC_DATE*>(query_->outputBuffer_.data() + offset_));
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    default: return AsDateTime().date();
    }
}

QDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::QDate: return WallClock(v.toDate());
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QTime: return WallClock(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QString: return StrToDateTime(v.toString());
    default: throw ConvertError(QStringLiteral("Field %1 is not a date").arg(name_).toStdString());
    }
}

// ---------------------------------------------------------------- Query

Query::Query(Database* database, Transaction* transaction)
{
    SetDatabase(database);
    SetTransaction(transaction);
}

Query::~Query()
{
    Unprepare();
    if (database_)
        database_->RemoveUser(this);
}

void Query::SetDatabase(Database* database)
{
    if (database_ == database)
        return;
    Unprepare();
    if (database_)
        database_->RemoveUser(this);
    database_ = database;
    if (database_)
        database_->AddUser(this);
}

void Query::SetTransaction(Transaction* transaction)
{
    if (transaction_ == transaction)
        return;
    Close();
    transaction_ = transaction;
    if (!database_ && transaction_)
        SetDatabase(transaction_->DefaultDatabase());
}

void Query::SetSQL(const QString& text)
{
    SetSQL(text.split('\n'));
}

void Query::SetSQL(const QStringList& lines)
{
    sql_.Set(lines);
    for (const auto& param : params_)
        param->value_.clear();
}

Transaction& Query::CurrentTransaction() const
{
    Transaction* transaction = transaction_ ? transaction_ : (database_ ? database_->DefaultTransaction() : nullptr);
    if (!transaction)
        throw DbError(QStringLiteral("Transaction not assigned"), 0, {});
    return *transaction;
}

void Query::DatabaseClosing()
{
    Unprepare();
}

void Query::DatabaseDestroyed()
{
    database_ = nullptr;
}

void Query::ParseLines()
{
    // Lines set again with the same text (each order's statement) compare
    // as lists, without joining them for every parameter named.
    if (sql_ == parsedLines_)
        return;
    parsedLines_ = sql_;
    const QString text = Text();
    if (text == parsedText_)
        return;
    Unprepare();
    ParseParams(text);
    parsedText_ = text;
}

void Query::ParseParams(const QString& text)
{
    // Lines added after a value was bound (a condition, then its order)
    // leave it bound: the parameter is the same one by name.
    std::vector<std::unique_ptr<Param>> bound = std::move(params_);
    params_.clear();
    if (!paramCheck_) {
        paramSlots_.clear();
        preparedText_ = text;
        return;
    }
    QStringList names;
    preparedText_ = ReplaceNamedParams(text, names, paramSlots_);
    for (const QString& name : names) {
        params_.push_back(std::make_unique<Param>());
        params_.back()->name_ = name;
        const qsizetype before = FindName(bound, name, [](const auto& p) { return QStringView(p->name_); });
        if (before >= 0)
            params_.back()->value_ = bound[size_t(before)]->value_;
    }
}

void Query::Prepare()
{
    if (statement_ && sql_ == sourceLines_)
        return;
    Unprepare();
    if (!database_ || !database_->Connected())
        throw DbError(QStringLiteral("Database not connected"), 0, {});
    ParseLines();
    ITransaction* transaction = CurrentTransaction().Handle();
    preparedSql_ = preparedText_.toUtf8();
    Database::PreparedStatement prepared = database_->BorrowStatement(preparedSql_, transaction);
    statement_ = prepared.statement;
    statementGeneration_ = prepared.generation;
    shape_ = std::static_pointer_cast<const Shape>(prepared.shape);
    sourceLines_ = sql_;
    try {
        if (!shape_)
            shape_ = ReadShape();
        if (shape_->declared.size() != paramSlots_.size())
            throw DbError(QStringLiteral("Parameter count mismatch in statement"), 0, {});
        outputBuffer_.assign(shape_->outputLength, 0);
        fields_ = shape_->fields;
        for (Field& field : fields_)
            field.query_ = this;
    } catch (...) {
        Unprepare();
        throw;
    }
}

Query::Shape::~Shape()
{
    fb::Release(input);
    fb::Release(output);
}

std::shared_ptr<const Query::Shape> Query::ReadShape() const
{
    auto shape = std::make_shared<Shape>();
    fb::Call([&](ThrowStatusWrapper* st) {
        shape->type = statement_->getType(st);
        shape->input = statement_->getInputMetadata(st);
        shape->output = statement_->getOutputMetadata(st);
        IMessageMetadata* input = shape->input;
        for (unsigned i = 0, count = input->getCount(st); i < count; ++i) {
            shape->declared.push_back({input->getType(st, i) & ~1u, input->getLength(st, i), input->getCharSet(st, i),
                input->getSubType(st, i), input->getScale(st, i)});
        }
        shape->outputLength = shape->output->getMessageLength(st);
    });
    shape->fields = ReadFields(shape->output);
    return shape;
}

void Query::Unprepare()
{
    Close();
    fb::Release(input_);
    inputShape_.clear();
    fields_.clear();
    if (statement_) {
        // Definitions are not kept: they run once.
        if (database_ && !(shape_ && shape_->type == isc_info_sql_stmt_ddl))
            database_->ReturnStatement({statement_, std::move(shape_), statementGeneration_}, preparedSql_);
        else
            fb::Release(statement_);
        statement_ = nullptr;
    }
    shape_.reset();
    sourceLines_.clear();
}

std::vector<Field> Query::ReadFields(IMessageMetadata* output)
{
    std::vector<Field> fields;
    fb::Call([&](ThrowStatusWrapper* st) {
        const unsigned count = output->getCount(st);
        fields.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Field& f = fields[i];
            f.index_ = i;
            f.name_ = QString::fromUtf8(output->getAlias(st, i));
            f.relation_ = QString::fromUtf8(output->getRelation(st, i));
            f.column_ = QString::fromUtf8(output->getField(st, i));
            f.sqlType_ = int(output->getType(st, i) & ~1u);
            f.subType_ = output->getSubType(st, i);
            f.scale_ = output->getScale(st, i);
            f.nullable_ = output->isNullable(st, i);
            f.charSet_ = output->getCharSet(st, i);
            f.length_ = output->getLength(st, i);
            f.offset_ = output->getOffset(st, i);
            f.nullOffset_ = output->getNullOffset(st, i);
            f.type_ = QueryFieldType(f.sqlType_, f.subType_, f.scale_);
            f.size_ = f.type_ == FieldType::String ? int(f.length_) / QueryBytesPerChar(f.charSet_) : int(f.length_);
        }
    });
    return fields;
}

int Query::ParamCount()
{
    // Prepared lines were parsed on their way: nothing to do for them.
    ParseLines();
    return int(params_.size());
}

Param& Query::Params(int index)
{
    ParamCount();
    return *params_.at(size_t(index));
}

int Query::ParamTextLength(int index)
{
    Prepare();
    int length = -1;
    for (size_t i = 0; i < paramSlots_.size(); ++i) {
        const Slot& slot = shape_->declared[i];
        if (paramSlots_[i] != index || (slot.type != SQL_VARYING && slot.type != SQL_TEXT) || slot.charSet == 1)
            continue;
        const int characters = int(slot.length) / QueryBytesPerChar(slot.charSet);
        length = length < 0 ? characters : std::min(length, characters);
    }
    return length;
}

QString Query::TextWithValues()
{
    if (!paramCheck_)
        return Text();
    return InlineNamedParams(Text(), [this](const QString& name) { return ParamByName(name).Value(); });
}

Param& Query::ParamByName(QAnyStringView name)
{
    ParamCount();
    const qsizetype found = FindName(params_, name, [](const auto& p) { return QStringView(p->name_); });
    if (found >= 0)
        return *params_[size_t(found)];
    throw DbError(QStringLiteral("Parameter %1 not found").arg(name.toString()), 0, {});
}

void Query::FillInput()
{
    const size_t count = paramSlots_.size();
    if (count == 0)
        return;
    // The message takes each value in its own type (text as VARCHAR, whole
    // numbers as BIGINT, ...) and the server converts to the column's type;
    // the layout is rebuilt only when the shape of the values changes.
    // Reused from one execution to the next: no allocation per row.
    std::vector<unsigned>& shape = shapeScratch_;
    std::vector<QByteArray>& texts = textScratch_;
    shape.assign(count * 5, 0);
    texts.resize(count);
    fb::Call([&](ThrowStatusWrapper* st) {
        for (size_t i = 0; i < count; ++i) {
            const QVariant& v = params_[size_t(paramSlots_[i])]->value_;
            const Slot& slot = shape_->declared[i];
            const unsigned declared = slot.type;
            unsigned type = declared, length = slot.length, charSet = slot.charSet;
            int subType = slot.subType, scale = slot.scale;
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                // A NULL fits any layout: keeping the present one spares a
                // rebuild each time a column goes from a value to NULL and
                // back, which a bulk insert would otherwise pay on every row.
                if (inputShape_.size() == count * 5) {
                    type = inputShape_[i * 5];
                    length = inputShape_[i * 5 + 1];
                    charSet = inputShape_[i * 5 + 2];
                    subType = int(inputShape_[i * 5 + 3]);
                    scale = int(inputShape_[i * 5 + 4]);
                }
                break;
            case QMetaType::QString:
            case QMetaType::QByteArray:
                texts[i] = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
                if (declared != SQL_BLOB) {
                    // Out of a BLOB the engine takes a text of at most 32765
                    // bytes, its length in 16 bits: a longer one would go
                    // cut, or its length wrapped over the values after it.
                    if (texts[i].size() > LongestText)
                        throw DbError(QStringLiteral("Il testo di %1 byte del parametro %2 è più lungo dei %3 byte che il "
                                                     "motore accetta fuori da un campo BLOB: istruzione non eseguita")
                                          .arg(texts[i].size())
                                          .arg(params_[size_t(paramSlots_[i])]->name_)
                                          .arg(LongestText),
                            0, {});
                    const unsigned bytes = unsigned(texts[i].size());
                    length = std::max({declared == SQL_VARYING || declared == SQL_TEXT ? length : 0u, bytes, 1u});
                    type = SQL_VARYING;
                    charSet = v.typeId() == QMetaType::QString ? fb::CharsetUtf8 : 1;
                    subType = 0;
                    scale = 0;
                }
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // Into a NUMERIC or DECIMAL as the decimal it is written as;
                // left to the engine, a double is scaled by a product that
                // may round to the next unit.
                if ((declared == SQL_SHORT || declared == SQL_LONG || declared == SQL_INT64) && slot.scale < 0
                    && ExactDecimalOf(v.toDouble(), -slot.scale)) {
                    type = SQL_INT64; length = 8; subType = 0;
                    break;
                }
                type = SQL_DOUBLE; length = 8; scale = 0; subType = 0;
                break;
            case QMetaType::QDate:
                type = SQL_TYPE_DATE; length = 4; scale = 0; subType = 0;
                break;
            case QMetaType::QTime:
                type = SQL_TYPE_TIME; length = 4; scale = 0; subType = 0;
                break;
            case QMetaType::QDateTime:
                type = SQL_TIMESTAMP; length = 8; scale = 0; subType = 0;
                break;
            default:
                if (QueryIsPreciseTime(v)) {
                    const bool stamp = v.value<PreciseTime>().date.isValid();
                    type = stamp ? SQL_TIMESTAMP : SQL_TYPE_TIME; length = stamp ? 8 : 4; scale = 0; subType = 0;
                    break;
                }
                // The engine takes a scaled BIGINT into a NUMERIC digit for digit.
                if (IsExactDecimal(v)) {
                    type = SQL_INT64; length = 8; scale = -v.value<ExactDecimal>().scale; subType = 0;
                    break;
                }
                // whole numbers and Booleans
                type = SQL_INT64; length = 8; scale = 0; subType = 0;
                break;
            }
            shape[i * 5] = type;
            shape[i * 5 + 1] = length;
            shape[i * 5 + 2] = charSet;
            shape[i * 5 + 3] = unsigned(subType);
            shape[i * 5 + 4] = unsigned(scale);
        }
        if (shape != inputShape_) {
            fb::Release(input_);
            IMetadataBuilder* builder = shape_->input->getBuilder(st);
            try {
                for (size_t i = 0; i < count; ++i) {
                    const unsigned idx = unsigned(i);
                    builder->setType(st, idx, shape[i * 5] | 1u);
                    builder->setLength(st, idx, shape[i * 5 + 1]);
                    builder->setCharSet(st, idx, shape[i * 5 + 2]);
                    builder->setSubType(st, idx, int(shape[i * 5 + 3]));
                    builder->setScale(st, idx, int(shape[i * 5 + 4]));
                }
                input_ = builder->getMetadata(st);
            } catch (...) {
                builder->release();
                throw;
            }
            builder->release();
            inputShape_ = shape;
            inputBuffer_.assign(input_->getMessageLength(st), 0);
            inputOffsets_.clear();
            for (unsigned idx = 0; idx < count; ++idx)
                inputOffsets_.emplace_back(input_->getOffset(st, idx), input_->getNullOffset(st, idx));
        }
        for (size_t i = 0; i < count; ++i) {
            const QVariant& v = params_[size_t(paramSlots_[i])]->value_;
            unsigned char* data = inputBuffer_.data() + inputOffsets_[i].first;
            short* null = reinterpret_cast<short*>(inputBuffer_.data() + inputOffsets_[i].second);
            *null = v.isNull() ? -1 : 0;
            if (v.isNull())
                continue;
            switch (shape[i * 5]) {
            case SQL_VARYING: {
                const QByteArray& bytes = texts[i];
                const unsigned short size = static_cast<unsigned short>(bytes.size());
                std::memcpy(data, &size, 2);
                std::memcpy(data + 2, bytes.constData(), size);
                break;
            }
            case SQL_BLOB:
                WriteBlob(texts[i], data);
                break;
            case SQL_DOUBLE: {
                const double d = v.toDouble();
                std::memcpy(data, &d, 8);
                break;
            }
            case SQL_TYPE_DATE: {
                const QDate d = v.toDate();
                const ISC_DATE date = fb::Util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
                std::memcpy(data, &date, 4);
                break;
            }
            case SQL_TYPE_TIME: {
                if (QueryIsPreciseTime(v)) {
                    const ISC_TIME time = v.value<PreciseTime>().fractions;
                    std::memcpy(data, &time, 4);
                    break;
                }
                const QTime t = v.toTime();
                const ISC_TIME time = fb::Util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec() * 10));
                std::memcpy(data, &time, 4);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP stamp;
                if (QueryIsPreciseTime(v)) {
                    const PreciseTime precise = v.value<PreciseTime>();
                    stamp.timestamp_date = ISC_DATE(precise.date.toJulianDay() - QueryDateOrigin);
                    stamp.timestamp_time = precise.fractions;
                    std::memcpy(data, &stamp, 8);
                    break;
                }
                const QDateTime dt = v.toDateTime();
                stamp.timestamp_date = fb::Util()->encodeDate(unsigned(dt.date().year()), unsigned(dt.date().month()), unsigned(dt.date().day()));
                stamp.timestamp_time = fb::Util()->encodeTime(unsigned(dt.time().hour()), unsigned(dt.time().minute()), unsigned(dt.time().second()), unsigned(dt.time().msec() * 10));
                std::memcpy(data, &stamp, 8);
                break;
            }
            case SQL_INT64: {
                const qint64 n = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0)
                    : IsExactDecimal(v) ? v.value<ExactDecimal>().unscaled
                    : v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
                    ? ExactDecimalOf(v.toDouble(), -int(shape[i * 5 + 4]))->unscaled
                    : v.toLongLong();
                std::memcpy(data, &n, 8);
                break;
            }
            default:
                break;
            }
        }
    });
}

void Query::WriteBlob(const QByteArray& data, unsigned char* id)
{
    ITransaction* transaction = CurrentTransaction().Handle();
    ISC_QUAD quad;
    IBlob* blob = fb::Call([&](ThrowStatusWrapper* st) {
        return database_->Handle()->createBlob(st, transaction, &quad, 0, nullptr);
    });
    try {
        fb::Call([&](ThrowStatusWrapper* st) {
            for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
                const unsigned chunk = unsigned(std::min<qsizetype>(32768, data.size() - pos));
                blob->putSegment(st, chunk, data.constData() + pos);
            }
            blob->close(st);
        });
    } catch (...) {
        blob->release();
        throw;
    }
    std::memcpy(id, &quad, sizeof quad);
}

QByteArray Query::ReadBlob(const unsigned char* id) const
{
    ISC_QUAD quad;
    std::memcpy(&quad, id, sizeof quad);
    ITransaction* transaction = cursorTransaction_ ? cursorTransaction_->Handle() : CurrentTransaction().Handle();
    QByteArray result;
    IBlob* blob = fb::Call([&](ThrowStatusWrapper* st) {
        return database_->Handle()->openBlob(st, transaction, &quad, 0, nullptr);
    });
    try {
        fb::Call([&](ThrowStatusWrapper* st) {
            char buffer[65535];
            for (;;) {
                unsigned got = 0;
                const int status = blob->getSegment(st, sizeof buffer, buffer, &got);
                if (status == IStatus::RESULT_OK || status == IStatus::RESULT_SEGMENT)
                    result.append(buffer, int(got));
                else
                    break;
            }
            blob->close(st);
        });
    } catch (...) {
        blob->release();
        throw;
    }
    return result;
}

void Query::Open()
{
    Close();
    Prepare();
    FillInput();
    Transaction& transaction = CurrentTransaction();
    ITransaction* handle = transaction.Handle();
    IMessageMetadata* input = paramSlots_.empty() ? nullptr : input_;
    void* inputData = paramSlots_.empty() ? nullptr : inputBuffer_.data();
    rowsAffected_ = 0;
    countPending_ = false;
    Database::CountExecution();
    const unsigned type = shape_->type;
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
        cursor_ = fb::Call([&](ThrowStatusWrapper* st) {
            return statement_->openCursor(st, handle, input, inputData, shape_->output, 0);
        });
        cursorTransaction_ = &transaction;
        transaction.AddCursor(this);
        active_ = true;
        eof_ = false;
        Next();
        return;
    }
    const bool hasOutput = !fields_.empty();
    if (type == isc_info_sql_stmt_ddl)
        database_->ClearStatementCache();
    fb::Call([&](ThrowStatusWrapper* st) {
        statement_->execute(st, handle, input, inputData,
            hasOutput ? shape_->output : nullptr, hasOutput ? outputBuffer_.data() : nullptr);
    });
    countPending_ = true;
    cursorTransaction_ = &transaction;
    active_ = hasOutput;
    eof_ = !hasOutput;
}

int Query::ExecOneRow()
{
    Query punto(database_, &CurrentTransaction());
    punto.SetSQL(QStringLiteral("SAVEPOINT QUERYUNARIGA"));
    punto.ExecQuery();
    ExecQuery();
    const int rows = RowsAffected();
    punto.SetSQL(rows == 1 ? QStringLiteral("RELEASE SAVEPOINT QUERYUNARIGA ONLY") : QStringLiteral("ROLLBACK TO SAVEPOINT QUERYUNARIGA"));
    punto.ExecQuery();
    return rows;
}

namespace {

// The engine's answer to an information request about a prepared
// statement. Firebird's remote client loses the answer when rows of another
// cursor of the connection are still on the wire: it reads them first, into
// the packet set up to carry the answer into the buffer, and the answer goes
// elsewhere, leaving the buffer as it was. That read clears the wire, so the
// request is asked once more; an answer never begins with a zero byte, so a
// buffer whose first byte is still zero was not answered. The caller refuses
// such a buffer in its own words.
std::vector<unsigned char> QueryStatementInfo(IStatement* statement, const std::vector<unsigned char>& items, size_t size)
{
    std::vector<unsigned char> buffer(size);
    for (int request = 0; request < 2 && buffer[0] == 0; ++request)
        fb::Call([&](ThrowStatusWrapper* st) {
            statement->getInfo(st, unsigned(items.size()), items.data(), unsigned(buffer.size()), buffer.data());
        });
    return buffer;
}

// The length of the item at `i` (its two bytes), or -1 where the buffer
// ends before the item's data does.
qsizetype QueryInfoLength(const std::vector<unsigned char>& buffer, size_t i)
{
    if (i + 2 > buffer.size())
        return -1;
    const size_t length = size_t(isc_portable_integer(&buffer[i], 2));
    return i + 2 + length > buffer.size() ? -1 : qsizetype(length);
}

} // namespace

namespace {

// The rows the statement's last execution inserted, updated and deleted,
// as the engine counts them (a select's rows are not); a statement that
// runs no request (a definition) has no count.
qint64 QueryRowsWritten(IStatement* statement)
{
    const std::vector<unsigned char> buffer = QueryStatementInfo(statement, {isc_info_sql_records, isc_info_end}, 64);
    if (buffer[0] == isc_info_end)
        return 0;
    const auto illeggibile = [] {
        return DbError(QStringLiteral("Numero delle righe toccate dall'istruzione non leggibile"), 0, {});
    };
    const qsizetype total = QueryInfoLength(buffer, 1);
    if (buffer[0] != isc_info_sql_records || total < 0)
        throw illeggibile();
    qint64 rows = 0;
    for (size_t i = 3; i < 3 + size_t(total) && buffer[i] != isc_info_end;) {
        const unsigned char counter = buffer[i++];
        const qsizetype length = QueryInfoLength(buffer, i);
        if (length < 0)
            throw illeggibile();
        if (counter != isc_info_req_select_count)
            rows += isc_portable_integer(&buffer[i + 2], short(length));
        i += 2 + size_t(length);
    }
    return rows;
}

} // namespace

int Query::RowsAffected() const
{
    if (countPending_ && statement_) {
        rowsAffected_ = int(QueryRowsWritten(statement_));
        countPending_ = false;
    }
    return rowsAffected_;
}

namespace {

// The optimizer's plan of the statement, explained or in the one-line form
// (none for a statement that reads no table); its length is given in two
// bytes, so the buffer holds any plan whole.
QString QueryPlan(IStatement* statement, bool explained)
{
    const unsigned char item = explained ? isc_info_sql_explain_plan : isc_info_sql_get_plan;
    const std::vector<unsigned char> buffer = QueryStatementInfo(statement, {item, isc_info_end}, 65535 + 4);
    if (buffer[0] == isc_info_end)
        return {};
    const qsizetype length = QueryInfoLength(buffer, 1);
    if (buffer[0] != item || length < 0)
        throw DbError(QStringLiteral("Piano dell'istruzione non leggibile"), 0, {});
    return QString::fromUtf8(reinterpret_cast<const char*>(&buffer[3]), length);
}

} // namespace

QString Query::Plan()
{
    Prepare();
    return QueryPlan(statement_, false).trimmed();
}

namespace {

// The relation alias of each of `count` output columns, from the
// statement's information items; an answer that fills the buffer is asked
// again from the first column it did not give whole.
QStringList QueryRelationAliases(IStatement* statement, unsigned count)
{
    QStringList aliases;
    while (unsigned(aliases.size()) < count) {
        const unsigned first = unsigned(aliases.size()) + 1;
        const std::vector<unsigned char> buffer = QueryStatementInfo(statement,
            {isc_info_sql_sqlda_start, 2, static_cast<unsigned char>(first & 0xFF), static_cast<unsigned char>(first >> 8),
                isc_info_sql_select, isc_info_sql_describe_vars, isc_info_sql_sqlda_seq, isc_info_sql_relation_alias,
                isc_info_sql_describe_end},
            16384);
        const qsizetype before = aliases.size();
        QString alias;
        for (size_t i = 0; i < buffer.size() && buffer[i] != isc_info_end && buffer[i] != isc_info_truncated;) {
            const unsigned char tag = buffer[i++];
            if (tag == isc_info_sql_select)
                continue;
            if (tag == isc_info_sql_describe_end) {
                aliases << alias.trimmed();
                alias.clear();
                continue;
            }
            const qsizetype length = QueryInfoLength(buffer, i);
            if (length < 0)
                break;
            if (tag == isc_info_sql_relation_alias)
                alias = QString::fromUtf8(reinterpret_cast<const char*>(&buffer[i + 2]), length);
            i += 2 + size_t(length);
        }
        if (aliases.size() == before)
            throw DbError(QStringLiteral("Descrizione delle colonne dell'istruzione non leggibile"), 0, {});
    }
    return aliases.mid(0, count);
}

} // namespace

std::vector<Query::ColumnSource> Query::ColumnSources()
{
    Prepare();
    const QStringList aliases = QueryRelationAliases(statement_, unsigned(fields_.size()));
    // The explained plan names every stream it reads: "Table "T" as "X A""
    // (the alias of the derived table or view first, the aliases joined by
    // blanks, unquoted, so that a quoted alias holding a blank reads as two),
    // "Table "T"" for a table named without an alias or under its own name
    // (the engine leaves out an alias equal to the table's name). Each
    // subquery's select comes apart, before the statement's own, which is
    // the last one. A subquery in the select list gives its column the table
    // and alias of its own reading, as the statement's own reading of them
    // does: a column is of one reading only where the whole plan, every
    // subquery included, reads its table under its alias once.
    const QString plan = QueryPlan(statement_, true);
    static const QRegularExpression select(QStringLiteral("^Select Expression"), QRegularExpression::MultilineOption);
    const QString rows = plan.mid(std::max<qsizetype>(plan.lastIndexOf(select), 0));
    static const QRegularExpression stream(
        QStringLiteral(R"re(->\s*(Table|Procedure)\s+"([^"]*)"(?:\s+as\s+"([^"]*)")?)re"));
    static const QRegularExpression merge(QStringLiteral(R"re(->\s*(Union|Recursion)\b)re"));
    struct Stream {
        QString table, aliases; // aliases: outermost first, the table's own name where the plan gives none
    };
    std::vector<Stream> streams;
    for (auto m = stream.globalMatch(plan); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        const QString aliases = found.captured(3);
        streams.push_back({found.captured(1) == QLatin1String("Table") ? found.captured(2) : QString(),
            aliases.isEmpty() ? found.captured(2) : aliases});
    }
    // A stream read under the alias: the whole of its aliases, or those
    // the alias starts, up to a blank.
    const auto under = [](const Stream& s, const QString& alias) {
        return s.aliases == alias || (s.aliases.startsWith(alias) && s.aliases.at(alias.size()) == u' ');
    };
    const bool merged = merge.match(rows).hasMatch();
    std::vector<ColumnSource> sources;
    for (size_t i = 0; i < fields_.size(); ++i) {
        ColumnSource source {fields_[i].relation_.trimmed(), aliases.value(qsizetype(i))};
        // The engine gives no alias for a column of a table named without
        // one, nor for any column of a derived table named without one
        // (whatever reading inside it the column comes from): such a column
        // is of a single reading only where the table is read once.
        const auto count = std::count_if(streams.begin(), streams.end(), [&](const Stream& s) {
            return s.table == source.Relation && (source.Alias.isEmpty() || under(s, source.Alias));
        });
        source.SingleReading = !source.Relation.isEmpty() && !merged && count == 1;
        sources.push_back(source);
    }
    return sources;
}

bool Query::Next()
{
    if (!cursor_) {
        eof_ = true;
        return false;
    }
    const int status = fb::Call([&](ThrowStatusWrapper* st) {
        return cursor_->fetchNext(st, outputBuffer_.data());
    });
    eof_ = status != IStatus::RESULT_OK;
    if (!eof_)
        ++rowsAffected_;
    return !eof_;
}

void Query::Close()
{
    if (cursor_) {
        try {
            fb::Call([&](ThrowStatusWrapper* st) { cursor_->close(st); });
            cursor_ = nullptr;
        } catch (const DbError&) {
            fb::Release(cursor_);
        }
    }
    if (cursorTransaction_)
        cursorTransaction_->RemoveCursor(this);
    cursorTransaction_ = nullptr;
    active_ = false;
    eof_ = true;
}

int Query::FieldCount()
{
    return int(fields_.size());
}

Field& Query::Fields(int index)
{
    return fields_.at(size_t(index));
}

Field* Query::FindField(QAnyStringView name)
{
    const qsizetype found = FindName(fields_, name, [](const Field& f) { return QStringView(f.name_); });
    return found < 0 ? nullptr : &fields_[size_t(found)];
}

Field& Query::FieldByName(QAnyStringView name)
{
    if (Field* f = FindField(name))
        return *f;
    throw DbError(QStringLiteral("Field %1 not found").arg(name.toString()), 0, {});
}

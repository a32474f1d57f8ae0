#include "platform/odbc/OdbcQuery.h"

#include <algorithm>
#include <charconv>
#include <sql.h>
#include <sqlext.h>
#include <utility>

#include "platform/db/NamedParams.h"
#include "platform/format/Formats.h"
#include "platform/format/Names.h"
#include "platform/format/WallClock.h"
#include "platform/sys/WaitTimes.h"

QString OdbcField::Raw() const
{
    // An empty value is the null text, as it was when each row had buffers
    // of its own: its buffer now has room left from the rows before.
    const QByteArray& bytes = query_->row_[size_t(index_)];
    return bytes.isEmpty() ? QString() : QString::fromUtf8(bytes);
}

bool OdbcField::IsNull() const
{
    return !query_ || query_->eof_ || query_->nulls_[size_t(index_)];
}

QString OdbcField::AsString() const
{
    if (IsNull())
        return {};
    switch (kind_) {
    case Kind::Decimal: return FloatToStr(AsFloat());
    case Kind::Date: {
        const QDateTime value = AsDateTime();
        return value.isValid() ? DateToStr(value.date()) : QString();
    }
    case Kind::DateTime: {
        const QDateTime value = AsDateTime();
        return value.isValid() ? DateTimeToStr(value) : QString();
    }
    default: return Raw();
    }
}

qint64 OdbcField::AsInt64() const
{
    if (IsNull())
        return 0;
    if (kind_ == Kind::Decimal)
        return qRound64(AsFloat());
    bool ok = false;
    const qint64 value = Raw().trimmed().toLongLong(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Raw()));
    return value;
}

int OdbcField::AsInteger() const
{
    return int(AsInt64());
}

double OdbcField::AsFloat() const
{
    if (IsNull())
        return 0;
    if (kind_ == Kind::Text)
        return StrToFloat(Raw());
    // The driver's plain "-123.45" read straight from its bytes, as every
    // decimal of a row is; anything else as text.
    const QByteArray& bytes = query_->row_[size_t(index_)];
    double parsed = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), parsed);
    if (error == std::errc() && end == bytes.constData() + bytes.size() && !bytes.isEmpty())
        return parsed;
    bool ok = false;
    const double value = Raw().trimmed().toDouble(&ok); // the driver writes "." decimals
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Raw()));
    return value;
}

QDateTime OdbcField::AsDateTime() const
{
    if (IsNull())
        return {};
    const QString text = Raw().trimmed();
    if (text.startsWith("0000-00-00"))
        return {};
    // The shop's wall clock as it wrote it, whatever the zone of this machine.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (date.isValid()) {
        const QTime time = text.size() >= 19 && text[10] == ' ' ? QTime::fromString(text.mid(11, 8), Qt::ISODate) : QTime();
        return WallClock(date, time.isValid() ? time : QTime(0, 0));
    }
    return kind_ == Kind::Text ? StrToDateTime(text) : QDateTime();
}

OdbcQuery::OdbcQuery(OdbcConnection* connection)
    : connection_(connection)
{
}

OdbcQuery::~OdbcQuery()
{
    Close();
}

void OdbcQuery::SetConnection(OdbcConnection* connection)
{
    Close();
    connection_ = connection;
}

qsizetype OdbcQuery::ValueOf(QAnyStringView name) const
{
    return FindName(values_, name, [](const auto& entry) { return QStringView(entry.first); });
}

void OdbcQuery::SetParam(const QString& name, const QVariant& value)
{
    const qsizetype set = ValueOf(name);
    if (set >= 0)
        values_[set].second = value;
    else
        values_.append({name, value});
}

void OdbcQuery::Close()
{
    if (stmt_ && !preparedText_.isEmpty())
        connection_->ReturnStatement(preparedText_, stmt_, preparedSession_);
    else if (stmt_)
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    stmt_ = nullptr;
    preparedText_.clear();
    fields_.clear();
    row_.clear();
    nulls_.clear();
    eof_ = true;
}

void OdbcQuery::Open()
{
    try {
        Run();
    } catch (const OdbcError& failure) {
        if (!connection_)
            throw;
        // Freed before the connection it was made on goes.
        Close();
        if (!connection_->Reopened(failure))
            throw;
        Run();
    }
}

void OdbcQuery::Run()
{
    Close();
    if (!connection_ || !connection_->Connected())
        connection_->Open();
    // A statement run again (a row after row, an order after order) is
    // parsed once.
    const QString source = Text();
    if (source != parsedSource_ || parsedText_.isEmpty()) {
        parsedNames_.clear();
        parsedPositions_.clear();
        parsedText_ = ReplaceNamedParams(source, parsedNames_, parsedPositions_).toUtf8();
        parsedSource_ = source;
    }
    const QStringList& names = parsedNames_;
    const std::vector<int>& positions = parsedPositions_;
    const QByteArray& text = parsedText_;
    SQLCHAR* sql = reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData()));
    // Statements with parameters are the ones run again with other values:
    // run again, they are prepared once and kept; the others run directly,
    // as some server commands cannot be prepared.
    using Preparation = OdbcConnection::Preparation;
    Preparation preparation = Preparation::Direct;
    if (positions.empty())
        SQLAllocHandle(SQL_HANDLE_STMT, connection_->Handle(), &stmt_);
    else
        stmt_ = connection_->BorrowStatement(text, preparation, preparedSession_);
    if (preparation != Preparation::Direct) {
        if (preparation == Preparation::Prepare && !SQL_SUCCEEDED(SQLPrepare(stmt_, sql, SQLINTEGER(text.size())))) {
            void* failed = std::exchange(stmt_, nullptr);
            try {
                ThrowOdbcError(SQL_HANDLE_STMT, failed, QStringLiteral("Istruzione non riuscita"));
            } catch (...) {
                SQLFreeHandle(SQL_HANDLE_STMT, failed);
                throw;
            }
        }
        preparedText_ = text;
    }

    // Every value travels as a bound parameter; the buffers live until the
    // statement has run.
    std::vector<QByteArray> buffers(positions.size());
    std::vector<SQLLEN> indicators(positions.size());
    std::vector<qint64> integers(positions.size());
    std::vector<double> doubles(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const QString& name = names[positions[i]];
        // A parameter nobody set is a mistake in the statement or its caller,
        // not a NULL: bound as one it would quietly match nothing.
        const qsizetype set = ValueOf(name);
        if (set < 0)
            throw OdbcError(QStringLiteral("Parametro non impostato: ") + name, {}, 0);
        const QVariant& value = values_[set].second;
        SQLRETURN rc;
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            integers[i] = value.toLongLong();
            indicators[i] = 0;
            rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &integers[i], 0, &indicators[i]);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            doubles[i] = value.toDouble();
            indicators[i] = 0;
            rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &doubles[i], 0, &indicators[i]);
            break;
        default:
            if (value.typeId() == QMetaType::QDateTime)
                buffers[i] = value.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
            else if (value.typeId() == QMetaType::QDate)
                buffers[i] = value.toDate().toString("yyyy-MM-dd").toUtf8();
            else
                buffers[i] = value.toString().toUtf8();
            indicators[i] = value.isNull() ? SQL_NULL_DATA : SQLLEN(buffers[i].size());
            rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                SQLULEN(std::max<qsizetype>(buffers[i].size(), 1)), 0, buffers[i].data(), buffers[i].size(), &indicators[i]);
            break;
        }
        if (!SQL_SUCCEEDED(rc))
            ThrowOdbcError(SQL_HANDLE_STMT, stmt_, QStringLiteral("Parametro non valido: ") + name);
    }

    SQLRETURN rc;
    {
        const WaitMeasure wait(Wait::Odbc);
        rc = preparation == Preparation::Direct ? SQLExecDirect(stmt_, sql, SQLINTEGER(text.size())) : SQLExecute(stmt_);
    }
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        ThrowOdbcError(SQL_HANDLE_STMT, stmt_, QStringLiteral("Istruzione non riuscita"));
    SQLLEN count = 0;
    SQLRowCount(stmt_, &count);
    rowsAffected_ = int(count);

    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt_, &columns);
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt_, SQLUSMALLINT(c), name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
        OdbcField field;
        field.query_ = this;
        field.index_ = c - 1;
        field.name_ = QString::fromUtf8(reinterpret_cast<char*>(name));
        switch (type) {
        case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_BIT:
            field.kind_ = OdbcField::Kind::Integer; break;
        case SQL_DECIMAL: case SQL_NUMERIC: case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
            field.kind_ = OdbcField::Kind::Decimal; break;
        case SQL_TYPE_DATE: case SQL_DATE:
            field.kind_ = OdbcField::Kind::Date; break;
        case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP:
            field.kind_ = OdbcField::Kind::DateTime; break;
        case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
            field.kind_ = OdbcField::Kind::Binary; break;
        default:
            field.kind_ = OdbcField::Kind::Text; break;
        }
        fields_.push_back(field);
    }
    row_.assign(fields_.size(), {});
    nulls_.assign(fields_.size(), true);
    eof_ = fields_.empty();
    if (!eof_)
        FetchRow();
}

void OdbcQuery::FetchRow()
{
    // No wait is measured here: the driver takes a statement's whole result
    // as it runs (no cursor is left on the server), so a fetch reads memory,
    // and a clock of the thread's processor is a system call a row.
    const SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) {
        eof_ = true;
        return;
    }
    if (!SQL_SUCCEEDED(rc))
        ThrowOdbcError(SQL_HANDLE_STMT, stmt_, QStringLiteral("Lettura non riuscita"));
    for (size_t c = 0; c < fields_.size(); ++c) {
        // Each column's buffer is kept from row to row: a result of many
        // rows would otherwise allocate and free one a value.
        QByteArray& value = row_[c];
        value.resize(0);
        bool isNull = false;
        // Long texts come in pieces; every piece but the last fills the buffer.
        for (;;) {
            char buffer[4096];
            SQLLEN length = 0;
            const SQLRETURN got = SQLGetData(stmt_, SQLUSMALLINT(c + 1), SQL_C_CHAR, buffer, sizeof buffer, &length);
            if (got == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(got))
                ThrowOdbcError(SQL_HANDLE_STMT, stmt_, QStringLiteral("Lettura non riuscita"));
            if (length == SQL_NULL_DATA) {
                isNull = true;
                break;
            }
            if (got == SQL_SUCCESS_WITH_INFO && (length == SQL_NO_TOTAL || length >= SQLLEN(sizeof buffer))) {
                value.append(buffer, int(sizeof buffer - 1));
                continue;
            }
            value.append(buffer, int(length));
            break;
        }
        nulls_[c] = isNull;
    }
}

bool OdbcQuery::Next()
{
    if (eof_ || !stmt_)
        return false;
    FetchRow();
    return !eof_;
}

int OdbcQuery::Position(QAnyStringView name) const
{
    return int(FindName(fields_, name, [](const OdbcField& f) { return QStringView(f.name_); }));
}

OdbcField* OdbcQuery::FindField(QAnyStringView name)
{
    const int index = Position(name);
    return index < 0 ? nullptr : &fields_[size_t(index)];
}

OdbcField& OdbcQuery::FieldByName(QAnyStringView name)
{
    return fields_[size_t(FieldIndex(name))];
}

int OdbcQuery::FieldIndex(QAnyStringView name) const
{
    const int index = Position(name);
    if (index < 0)
        throw OdbcError(QStringLiteral("Campo %1 non trovato").arg(name.toString()), {}, 0);
    return index;
}

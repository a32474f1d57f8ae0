#pragma once

#include <QAnyStringView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/ExactDecimal.h"
#include "platform/db/PreciseTime.h"

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
}
class Transaction;
class Query;

// A PreciseTime as a QDateTime (a TIMESTAMP) or a QTime (a TIME) holds it,
// to the millisecond: what a list shows. Any other value as it is.
QVariant ShownTime(const QVariant& value);
// A TIMESTAMP, TIME or DATE value (a PreciseTime, QDateTime, QTime or
// QDate) as the engine keeps it; none for any other value.
std::optional<PreciseTime> PreciseTimeOf(const QVariant& value);

// The lines of a statement as Query::SQL gives them, to add lines to: a
// parameter bound before keeps its value by name. A statement set whole is
// SetSQL's, which starts every parameter NULL: these lines are neither
// assigned nor cleared, which would make a new statement with old values.
class SqlLines : public QStringList {
public:
    SqlLines() = default;
    SqlLines(const SqlLines&) = default;
    SqlLines& operator=(const SqlLines&) = delete;
    SqlLines& operator=(const QStringList&) = delete;
    void clear() = delete;

private:
    friend class Query;
    void Set(const QStringList& lines) { QStringList::operator=(lines); }
};

// Data types of a column as the grids and exports of the system classify them.
enum class FieldType { Unknown, String, Smallint, Integer, Largeint, Float, BCD, Date, Time, DateTime, Memo, Blob, Boolean };

// One column of the current row. Values convert as the module's formats say:
// a date reads as dd/MM/yyyy, a decimal number with a decimal comma.
class Field {
public:
    QString FieldName() const { return name_; }      // the alias the statement gives
    QString RelationName() const { return relation_; } // source table, empty for expressions
    QString ColumnName() const { return column_; }   // source column
    FieldType DataType() const { return type_; }
    int SqlType() const { return sqlType_; }          // the client's SQL_* code, without the null bit
    int SubType() const { return subType_; }
    int Size() const { return size_; }                // characters for text, bytes otherwise
    int Scale() const { return scale_; }
    bool Nullable() const { return nullable_; }

    // A NULL reads as the empty text, 0, or an invalid date.
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsInt64() const;
    double AsFloat() const;
    QDate AsDate() const;
    QDateTime AsDateTime() const;
    // Null for NULL. A NUMERIC of more significant digits than a double
    // keeps (fifteen) is an ExactDecimal, every other one a double.
    QVariant Value() const;
    // Value(), but a TIMESTAMP or TIME as a PreciseTime, and a text of a
    // column of no character set whose bytes are not UTF-8 as its bytes
    // (a QByteArray): what a statement that finds this row again by the
    // value must be given.
    QVariant ExactValue() const;
    // A text (not a BLOB) of a column that declares no character set (NONE).
    bool WithoutCharSet() const;
    // A text's bytes as the engine keeps them where its column declares no
    // character set (NONE), which Value() reads as UTF-8: bytes of another
    // encoding all read as the same replacement character. Null for NULL
    // and for every other field.
    QVariant BytesWithoutCharSet() const;

private:
    friend class Query;
    Query* query_ = nullptr;
    unsigned index_ = 0;
    QString name_, relation_, column_;
    FieldType type_ = FieldType::Unknown;
    int sqlType_ = 0, subType_ = 0, size_ = 0, scale_ = 0;
    bool nullable_ = true;
    unsigned charSet_ = 0;
    unsigned offset_ = 0, nullOffset_ = 0, length_ = 0;
};

// A named parameter (:NAME) of a statement. An unset parameter is NULL.
class Param {
public:
    QString Name() const { return name_; }
    void SetString(const QString& value) { value_ = value; }
    void SetInteger(int value) { value_ = qint64(value); }
    void SetInt64(qint64 value) { value_ = value; }
    void SetFloat(double value) { value_ = value; }
    // Every digit of a NUMERIC(18,x), which a double would round.
    void SetDecimal(ExactDecimal value) { value_ = QVariant::fromValue(value); }
    void SetDate(const QDate& value) { value_ = value.isValid() ? QVariant(value) : QVariant(); }
    void SetDateTime(const QDateTime& value) { value_ = value.isValid() ? QVariant(value) : QVariant(); }
    void SetBytes(const QByteArray& value) { value_ = value; }
    void SetNull() { value_ = QVariant(); }
    void SetValue(const QVariant& value) { value_ = value; } // also a PreciseTime or an ExactDecimal
    const QVariant& Value() const { return value_; }
    bool IsNull() const { return value_.isNull(); }

private:
    friend class Query;
    QString name_;
    QVariant value_;
};

// A SQL statement on a database and a transaction: selects (Open, Next, Eof,
// FieldByName) and statements without rows (ExecQuery, RowsAffected). The
// text is kept as lines; named parameters (:NAME) are bound by value, so no
// value ever becomes part of the statement text. The transaction starts on
// first use when it is not active.
class Query final : private DatabaseUser {
public:
    explicit Query(Database* database = nullptr, Transaction* transaction = nullptr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Database* GetDatabase() const { return database_; }
    void SetDatabase(Database* database);
    Transaction* GetTransaction() const { return transaction_; }
    void SetTransaction(Transaction* transaction);

    // The statement's lines, to add to once set; what is added takes effect
    // at the next execution. A parameter bound before lines are added keeps
    // its value: values go with parameters by name until SetSQL.
    SqlLines& SQL() { return sql_; }
    // A statement set starts with every parameter NULL, also when its text
    // is the one set before and stays prepared: values bound for the last
    // run never reach the next one unless bound again.
    void SetSQL(const QString& text);
    void SetSQL(const QStringList& lines);
    QString Text() const { return sql_.join('\n'); }
    // The text with the parameters' present values written in as literals,
    // for readers that cannot bind them (print requests, history files).
    QString TextWithValues();

    // Off: ":" is not looked at (PSQL blocks with their own variables).
    void SetParamCheck(bool on) { paramCheck_ = on; }

    void Prepare();
    void Unprepare();
    bool Prepared() const { return statement_ != nullptr; }

    int ParamCount();
    Param& ParamByName(QAnyStringView name); // throws DbError when the statement has no such parameter
    Param& Params(int index);
    // Characters a text parameter may hold where the statement places it
    // (the smallest of its places); -1 when no place is text of a fixed
    // length. Prepares the statement.
    int ParamTextLength(int index);

    // Bytes of a text the engine takes outside a BLOB: its length is in 16 bits.
    static constexpr qsizetype LongestText = 32765;

    // Runs the statement; a select opens its cursor on the first row.
    void Open();
    void ExecQuery() { Open(); }
    // Runs a statement meant for one row (an UPDATE or DELETE by a key) in
    // a savepoint of its transaction, undone when it touched another number
    // of rows: the number it touched.
    int ExecOneRow();
    bool Active() const { return active_; }
    bool Eof() const { return eof_; }
    bool Next();
    void Close();
    int RowsAffected() const;
    QString Plan(); // the optimizer's plan, preparing the statement if needed

    // Where each output column comes from, as the engine describes the
    // statement: the table, and the alias under which the statement's FROM
    // reads it (of the derived table or view holding it, if any; empty for
    // a table named without one). SingleReading tells that the alias names
    // one reading of the table, so that two columns of the same table and
    // alias are of the same row: the whole plan of the statement, every
    // subquery included (one in the select list gives its column its own
    // reading's table and alias), reads exactly one stream under that alias,
    // of that table (without an alias: the table once), and the statement's
    // own rows merge no rows of several selects (UNION). Never for an
    // expression. Prepares the statement.
    struct ColumnSource {
        QString Relation;
        QString Alias;
        bool SingleReading = false;
    };
    std::vector<ColumnSource> ColumnSources();

    int FieldCount();
    Field& Fields(int index);
    Field& FieldByName(QAnyStringView name); // throws DbError when missing
    Field* FindField(QAnyStringView name);

private:
    friend class Field;
    void DatabaseClosing() override;
    void DatabaseDestroyed() override;
    // The parameters of the present lines, where their text changed.
    void ParseLines();
    void ParseParams(const QString& text);
    struct Shape;
    std::shared_ptr<const Shape> ReadShape() const;
    static std::vector<Field> ReadFields(Firebird::IMessageMetadata* output);
    void FillInput();
    QByteArray ReadBlob(const unsigned char* id) const;
    void WriteBlob(const QByteArray& data, unsigned char* id);
    Transaction& CurrentTransaction() const;

    Database* database_ = nullptr;
    Transaction* transaction_ = nullptr;
    SqlLines sql_;
    bool paramCheck_ = true;

    QString parsedText_;   // text whose parameters are in params_
    QStringList parsedLines_; // lines last seen to have that text
    QString preparedText_; // that text with "?" in place of the names
    QStringList sourceLines_; // lines of the prepared statement
    QByteArray preparedSql_;  // what was prepared, the key of the statement cache
    int statementGeneration_ = 0;
    Firebird::IStatement* statement_ = nullptr;
    // What preparing found out about the statement (parameters, columns);
    // the database keeps it with the statement for the next borrower.
    struct Slot { unsigned type, length, charSet; int subType, scale; };
    struct Shape {
        unsigned type = 0;
        Firebird::IMessageMetadata* input = nullptr; // as declared
        Firebird::IMessageMetadata* output = nullptr;
        std::vector<Slot> declared; // the parameters
        std::vector<Field> fields;
        unsigned outputLength = 0;
        ~Shape();
    };
    std::shared_ptr<const Shape> shape_;
    std::vector<std::unique_ptr<Param>> params_;
    std::vector<int> paramSlots_; // parameter index of each "?" in order
    Firebird::IMessageMetadata* input_ = nullptr; // the values' own layout
    std::vector<unsigned> inputShape_;
    std::vector<unsigned> shapeScratch_;
    std::vector<QByteArray> textScratch_;
    std::vector<std::pair<unsigned, unsigned>> inputOffsets_; // data, null indicator
    std::vector<unsigned char> inputBuffer_;

    std::vector<unsigned char> outputBuffer_;
    std::vector<Field> fields_;

    Firebird::IResultSet* cursor_ = nullptr;
    Transaction* cursorTransaction_ = nullptr;
    bool active_ = false;
    bool eof_ = true;
    mutable int rowsAffected_ = 0;
    mutable bool countPending_ = false; // asked of the server only when wanted
};

// Statements without a result set use the same object.
using Statement = Query;

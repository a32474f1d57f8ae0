#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "platform/odbc/OdbcConnection.h"

// One column of the current row of an OdbcQuery. Numbers and dates read as
// text follow the module's formats; MySQL's zero dates read as empty.
class OdbcField {
public:
    QString FieldName() const { return name_; }
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsInt64() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const { return AsDateTime().date(); }

private:
    friend class OdbcQuery;
    enum class Kind { Text, Integer, Decimal, Date, DateTime, Binary };
    QString Raw() const;

    const class OdbcQuery* query_ = nullptr;
    int index_ = 0;
    QString name_;
    Kind kind_ = Kind::Text;
};

// A statement on a shop database with named parameters (:NAME) bound as
// values, never pasted into the text.
class OdbcQuery {
public:
    explicit OdbcQuery(OdbcConnection* connection = nullptr);
    ~OdbcQuery();
    OdbcQuery(const OdbcQuery&) = delete;
    OdbcQuery& operator=(const OdbcQuery&) = delete;

    void SetConnection(OdbcConnection* connection);
    QStringList& SQL() { return sql_; }
    void SetSQL(const QString& text) { sql_ = text.split('\n'); }
    QString Text() const { return sql_.join('\n'); }

    // Values of the parameters; a parameter of the statement that nobody set
    // stops it (OdbcError). A null value is NULL.
    void SetParam(const QString& name, const QVariant& value);
    void ClearParams() { values_.clear(); }
    // The values set on `other`, for a statement that shares its conditions.
    void CopyParams(const OdbcQuery& other) { values_ = other.values_; }

    void Open();    // runs the statement; a result set is positioned on its first row
    void ExecSQL() { Open(); }
    bool Eof() const { return eof_; }
    bool Next();
    void Close();
    int RowsAffected() const { return rowsAffected_; }

    int FieldCount() const { return int(fields_.size()); }
    OdbcField& Fields(int index) { return fields_.at(size_t(index)); }
    OdbcField& FieldByName(QAnyStringView name); // throws OdbcError when missing
    int FieldIndex(QAnyStringView name) const;   // throws OdbcError when missing
    OdbcField* FindField(QAnyStringView name);    // null when the column is not there

private:
    friend class OdbcField;
    void Run();
    void FetchRow();
    int Position(QAnyStringView name) const; // -1 when the column is not there
    qsizetype ValueOf(QAnyStringView name) const; // in values_; -1 when nobody set it

    OdbcConnection* connection_ = nullptr;
    void* stmt_ = nullptr;
    QByteArray preparedText_; // set while stmt_ is a prepared statement of the connection
    int preparedSession_ = 0;
    QStringList sql_;
    // The last text run, and its parameters' names and positions.
    QString parsedSource_;
    QByteArray parsedText_;
    QStringList parsedNames_;
    std::vector<int> parsedPositions_;
    QList<QPair<QString, QVariant>> values_;
    std::vector<OdbcField> fields_;
    std::vector<QByteArray> row_;
    std::vector<bool> nulls_;
    bool eof_ = true;
    int rowsAffected_ = 0;
};

#pragma once

#include <QByteArray>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <functional>
#include <stdexcept>

// A failure reported by the ODBC driver manager or driver: the driver's
// message, the SQLSTATE and the server's native error code.
class OdbcError : public std::runtime_error {
public:
    OdbcError(const QString& message, QString sqlState, int nativeCode);
    QString Message() const { return message_; }
    QString SqlState() const { return sqlState_; }
    int NativeCode() const { return nativeCode_; }

private:
    QString message_;
    QString sqlState_;
    int nativeCode_;
};

// A connection to a database through unixODBC, opened with a connection
// string ("DRIVER=...; SERVER=...; DATABASE=...; UID=...; PASSWORD=...").
class OdbcConnection {
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    QString ConnectionString() const { return connectionString_; }
    void SetConnectionString(const QString& text);
    void Open();  // throws OdbcError
    void Close();
    bool Connected() const { return connected_; }
    void* Handle() const { return dbc_; }
    // Off: the statements run in a transaction that Commit ends, instead of
    // each in its own; kept for the connection opened again.
    void SetAutoCommit(bool on);
    void Commit(); // throws OdbcError
    void Rollback(); // throws OdbcError

    // How a statement with parameters runs: prepared by an earlier run of
    // its text, to be prepared now and kept, or run directly. A statement
    // is prepared from the second run of its text on: preparing is a round
    // trip of its own, which a statement run once (a run's settings, a list
    // of so many orders) would pay for nothing.
    enum class Preparation { Kept, Prepare, Direct };
    // Prepared statements outlive their query, kept by text, so that a
    // statement run once per order is prepared once per connection. A
    // handle borrowed before the connection was closed died with it.
    void* BorrowStatement(const QByteArray& text, Preparation& preparation, int& session);
    void ReturnStatement(const QByteArray& text, void* statement, int session);

    // For a connection that only reads, where a read run twice is the same
    // read: a statement whose run failed is run once more where `reopen`,
    // given the failure, opened the connection again (true); its own
    // failure, or false, leaves the statement failed.
    void SetReopen(std::function<bool(const OdbcError&)> reopen) { reopen_ = std::move(reopen); }
    bool Reopened(const OdbcError& failure) const { return reopen_ && reopen_(failure); }

private:
    void FreeStatements();

    QMultiHash<QByteArray, void*> statements_;
    QSet<QByteArray> run_; // the texts run so far
    int session_ = 0; // counts the connections opened
    void* env_ = nullptr;
    void* dbc_ = nullptr;
    bool connected_ = false;
    bool autoCommit_ = true;
    QString connectionString_;
    std::function<bool(const OdbcError&)> reopen_;
};

// One value of a connection string, quoted as ODBC wants it so that a ";"
// or "}" in a password or a name cannot end the value or add another key.
QString OdbcValue(const QString& value);

// Throws the diagnostic records of a handle as an OdbcError.
[[noreturn]] void ThrowOdbcError(short handleType, void* handle, const QString& context);

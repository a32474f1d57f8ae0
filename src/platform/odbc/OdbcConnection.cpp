/*
 * Opens a database through the ODBC driver manager, ends its transactions and keeps prepared
 * statements for reuse. One environment handle lasts as long as the object, while the connection
 * handle is made by Open and freed by Close. Statement handles are lent and taken back by text; a
 * session number, raised at each successful connect, tells whether a returned handle still belongs
 * to the present connection.
 */
#include "platform/odbc/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>

#include "platform/sys/WaitTimes.h"

OdbcError::OdbcError(const QString& message, QString sqlState, int nativeCode)
    : std::runtime_error(message.toStdString()),
      message_(message),
      sqlState_(std::move(sqlState)),
      nativeCode_(nativeCode)
{
}

// The handle must still be allocated here, as its diagnostics go with it. Records count from 1 and
// the loop ends at the first that cannot be read; `context` serves only when no record gave a
// text.
void ThrowOdbcError(short handleType, void* handle, const QString& context)
{
    QString message;
    QString firstState;
    int firstNative = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, text, sizeof text, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (record == 1) {
            firstState = QString::fromLatin1(reinterpret_cast<char*>(state));
            firstNative = int(native);
        }
        if (!message.isEmpty())
            message += '\n';
        message += QString::fromUtf8(reinterpret_cast<char*>(text));
    }
    if (message.isEmpty())
        message = context;
    throw OdbcError(message, firstState, firstNative);
}

// Closing braces are doubled before the outer pair is added, so a}b;c becomes {a}}b;c}.
QString OdbcValue(const QString& value)
{
    QString escaped = value;
    escaped.replace('}', "}}");
    return '{' + escaped + '}';
}

OdbcConnection::OdbcConnection()
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // ODBC wants the version declared before a connection handle is allocated from the
    // environment.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

OdbcConnection::~OdbcConnection()
{
    Close();
    if (env_)
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void OdbcConnection::SetConnectionString(const QString& text)
{
    Close();
    connectionString_ = text;
}

void OdbcConnection::Open()
{
    if (connected_)
        return;
    if (!dbc_)
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    // Ten seconds, set before connecting because it governs the login itself.
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
    const QByteArray text = connectionString_.toUtf8();
    const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr,
        reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())), SQLSMALLINT(text.size()),
        nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        ThrowOdbcError(SQL_HANDLE_DBC, dbc_, QStringLiteral("Connessione ODBC non riuscita"));
    // Must come before SetAutoCommit, which touches the handle only when connected. ODBC starts
    // each connection in autocommit, so only the off mode has to be sent again.
    connected_ = true;
    ++session_;
    if (!autoCommit_)
        SetAutoCommit(false);
}

void OdbcConnection::SetAutoCommit(bool on)
{
    autoCommit_ = on;
    if (connected_
        && !SQL_SUCCEEDED(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
            reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0)))
        ThrowOdbcError(SQL_HANDLE_DBC, dbc_, QStringLiteral("Transazione ODBC non impostata"));
}

void OdbcConnection::Commit()
{
    // What ran on a connection since closed is gone with it.
    if (!connected_)
        throw OdbcError(QStringLiteral("Conferma ODBC senza connessione aperta"), {}, 0);
    SQLRETURN rc;
    {
        const WaitMeasure wait(Wait::Odbc);
        rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
    }
    if (!SQL_SUCCEEDED(rc))
        ThrowOdbcError(SQL_HANDLE_DBC, dbc_, QStringLiteral("Conferma ODBC non riuscita"));
}

void OdbcConnection::Rollback()
{
    if (!connected_)
        throw OdbcError(QStringLiteral("Annullamento ODBC senza connessione aperta"), {}, 0);
    SQLRETURN rc;
    {
        const WaitMeasure wait(Wait::Odbc);
        rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    }
    if (!SQL_SUCCEEDED(rc))
        ThrowOdbcError(SQL_HANDLE_DBC, dbc_, QStringLiteral("Annullamento ODBC non riuscito"));
}

void OdbcConnection::Close()
{
    // Statements go before their connection, and the connection is disconnected before its handle
    // is freed.
    FreeStatements();
    if (connected_)
        SQLDisconnect(dbc_);
    connected_ = false;
    if (dbc_) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = nullptr;
    }
}

// The first run of a text is Direct, the second Prepare, and later ones Kept once a prepared
// handle has come back. A kept handle leaves the hash while lent, so two queries open on the same
// text never share one.
void* OdbcConnection::BorrowStatement(const QByteArray& text, Preparation& preparation, int& session)
{
    session = session_;
    const auto kept = statements_.find(text);
    if (kept != statements_.end()) {
        void* statement = kept.value();
        statements_.erase(kept);
        preparation = Preparation::Kept;
        return statement;
    }
    void* statement = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement)))
        ThrowOdbcError(SQL_HANDLE_DBC, dbc_, QStringLiteral("Istruzione non riuscita"));
    // The set grows only for a new text. Close does not empty it, so a text run before is prepared
    // at once on the next connection.
    const qsizetype runs = run_.size();
    run_.insert(text);
    preparation = run_.size() > runs ? Preparation::Direct : Preparation::Prepare;
    return statement;
}

void OdbcConnection::ReturnStatement(const QByteArray& text, void* statement, int session)
{
    // A handle from an earlier session was freed by the disconnect and must not be touched.
    if (!connected_ || session != session_)
        return;
    // Drops the open result but keeps the preparation; the next call drops the bound parameters,
    // whose buffers belonged to the run that ended.
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    statements_.insert(text, statement);
}

void OdbcConnection::FreeStatements()
{
    for (void* statement : std::as_const(statements_))
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    statements_.clear();
}

#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
class IStatement;
class ITransaction;
}
class Transaction;

// Something that holds client handles of a database and must let them go
// before the connection closes.
class DatabaseUser {
public:
    virtual void DatabaseClosing() = 0;
    virtual void DatabaseDestroyed() = 0;

protected:
    ~DatabaseUser() = default;
};

// One connection to a Firebird database. A name without a host opens the
// file with the embedded engine; "host:path" or "host/port:path" goes to a
// server. Closing (or destroying) the connection commits every transaction
// still active on it.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString DatabaseName() const { return name_; }
    void SetDatabaseName(const QString& name) { name_ = name; }

    // Connection parameters as "name=value" lines ("user_name=SYSDBA",
    // "password=...", "lc_ctype=UTF8", "sql_role_name=...", "force_write=1"
    // to switch a database's forced writes on for good). For creation the
    // lines are those of a CREATE DATABASE clause: USER "x", PASSWORD "y",
    // PAGE_SIZE 4096.
    QStringList& Params() { return params_; }
    void SetParams(const QStringList& params) { params_ = params; }

    int SQLDialect() const { return dialect_; }
    void SetSQLDialect(int dialect) { dialect_ = dialect; }

    // Forced writes of a database created by CreateDatabase; product
    // databases keep them on, test databases switch them off for speed.
    void SetCreateForcedWrites(bool on) { forcedWrites_ = on; }

    Transaction* DefaultTransaction() const { return defaultTransaction_; }
    void SetDefaultTransaction(Transaction* transaction) { defaultTransaction_ = transaction; }

    void Open();            // throws DbError
    // Creates the database, runs `fill` on it and leaves it connected (or
    // closed, without `stayConnected`); throws DbError. A file of this
    // machine (a name starting with "/") is there only once whole, filled
    // included: a creation killed half way leaves no file behind (its work
    // file goes at the next creation), and one that cannot be opened again
    // once in place is told as made. When another program puts a file there
    // meanwhile, the connection opens that one instead and the result is
    // false.
    bool CreateDatabase(const std::function<void()>& fill = {}, bool stayConnected = true);
    // The engine makes a local database's file in a process of its own when
    // a program is set for it: `program` run with `arguments`, then those
    // CreateFileHere reads. Inside the engine a creation can wait for good
    // on the memory the programs of one lock folder share, when one of them
    // was killed while it held it: a process can be abandoned, this one could
    // not. Without a program the file is made in this process.
    static void SetCreationProgram(const QString& program, const QStringList& arguments);
    // The work of that program: makes the database file its arguments name;
    // returns why it could not, or nothing.
    static QString CreateFileHere(const QStringList& arguments);
    // How long a creation, or a program waiting for another's, goes on
    // without any sign of progress before it gives up: a minute, or the
    // seconds of the environment's DIVIRAVE_ATTESA_CREAZIONE.
    static int CreationQuietLimitMs();
    // How long a creation in that program may take at most, whatever it
    // shows: five minutes, or the seconds of DIVIRAVE_DURATA_CREAZIONE.
    static int CreationTimeLimitMs();
    // The folder of the embedded engine's lock files, as the engine reads
    // it: FIREBIRD_LOCK, or /tmp/firebird when that is unset or empty.
    static QString EngineLockFolder();
    // Whether a connection name reaches a server ("host:path" or
    // "host/port:path") rather than naming a file the embedded engine opens.
    // A single letter before ":" is a drive letter, not a host.
    static bool OnServer(const QString& name);
    void Close();
    bool Connected() const { return attachment_ != nullptr; }

    Firebird::IAttachment* Handle() const { return attachment_; }

    // Stops the statement running on the connection; callable from any
    // thread while the connection stays open. The statement fails with the
    // engine's "operation was cancelled"; false when none was running. A
    // stop asked as a statement ends can wait for the connection's next
    // call: ForgetCancel drops it.
    bool CancelOperation();
    void ForgetCancel();

    // Prepared statements are kept for reuse by their text: preparing costs
    // far more than running, and the same statements come back all the time.
    // A borrowed statement is the borrower's until it is given back, together
    // with what the borrower learned about it (its parameters and columns) so
    // that the next borrower need not ask again; `shape` is null for a
    // statement prepared afresh.
    struct PreparedStatement {
        Firebird::IStatement* statement = nullptr;
        std::shared_ptr<const void> shape;
        int generation = 0; // of the cache when it was borrowed
    };
    PreparedStatement BorrowStatement(const QByteArray& sql, Firebird::ITransaction* transaction);
    void ReturnStatement(PreparedStatement prepared, const QByteArray& sql);
    // Frees the statements nobody holds (before DDL: a prepared statement
    // keeps its tables and procedures in use); one held then is freed when
    // given back, since its plan does not know what the DDL made.
    void ClearStatementCache();

    // Statements this process has prepared afresh and run, on every
    // database: what a piece of work asks of the engine, whatever the
    // machine's load (the benchmarks count them).
    struct StatementCounts {
        qint64 prepared = 0;
        qint64 executed = 0;
    };
    static StatementCounts Counts();
    static void CountExecution();

    void AddUser(DatabaseUser* user);
    void RemoveUser(DatabaseUser* user);
    void AddTransaction(Transaction* transaction);
    void RemoveTransaction(Transaction* transaction);

private:
    QString ParamValue(const QString& name) const;
    // A creation's user or password: its CREATE DATABASE clause, else its
    // connection line.
    QString CreationValue(const QString& clause, const QString& param) const;
    void Attach(const QString& user, const QString& password);
    void CreateAt(const QString& name);
    // Throws DbError when the embedded engine would open `name` with no room
    // for its lock table.
    static void CheckEngineRoom(const QString& name);
    // The same once the engine has opened this database: the engine's files
    // in the lock folder get their blocks, and one that finds no room for its
    // length closes the database and throws DbError.
    void CheckEngineFilesRoom();
    // Makes the file `made` of the database `place` and connects to it.
    void CreateLocalFile(const QString& made, const QString& place);

    QString name_;
    QStringList params_;
    int dialect_ = 3;
    bool forcedWrites_ = true;
    Transaction* defaultTransaction_ = nullptr;
    Firebird::IAttachment* attachment_ = nullptr;
    std::vector<Transaction*> transactions_;
    std::vector<DatabaseUser*> users_;
    struct IdleStatement {
        QByteArray sql;
        PreparedStatement prepared;
    };
    std::vector<IdleStatement> idleStatements_; // oldest first
    int generation_ = 0;                        // grows at every ClearStatementCache
};

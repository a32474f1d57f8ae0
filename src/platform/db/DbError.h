#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

// The system's error code behind an I/O failure, as the engine passed it
// on: errno of a Unix machine, or a Windows server's own code.
struct DbSystemCode {
    long code = 0;
    bool windows = false;
};

// A failure reported by the database client: the server's message text, the
// SQL code and the status codes, so that callers can tell a lock conflict
// from any other failure.
class DbError : public std::runtime_error {
public:
    using SystemCode = DbSystemCode;
    DbError(const QString& message, int sqlCode, std::vector<long> statusCodes, QString sqlState = {},
        SystemCode system = {});

    QString Message() const { return message_; }
    int SqlCode() const { return sqlCode_; }
    QString SqlState() const { return sqlState_; }
    const std::vector<long>& StatusCodes() const { return statusCodes_; }
    SystemCode System() const { return system_; }
    bool HasStatus(long code) const;

    // Another transaction holds the row (update conflict, deadlock or lock
    // conflict under nowait): the record is in use.
    bool IsLockConflict() const;
    // Another transaction erased the row between this statement's reading it
    // and changing it: the engine reports this nowait race under no code of
    // its own, only by its message.
    bool IsErasedMeanwhile() const;
    // A unique or primary key already holds the value, in a row committed
    // or still pending in another transaction.
    bool IsDuplicateKey() const;
    // A NULL written into a column declared NOT NULL.
    bool IsNullInNotNullColumn() const;
    // The database file does not exist (attach to a missing file). Any other
    // failure to open it (a file the user may not read) is not this: the
    // file is there, and creating it would only fail over it.
    bool IsMissingDatabase() const;
    // Another process's embedded engine has the file open in a mode that
    // excludes this one (the default server mode opens a file for one
    // process only).
    bool IsOpenedByAnotherEngine() const;
    // The file is there but holds no whole database: not one at all, or
    // shorter than its own pages say (its creation was killed half way).
    bool IsDamagedFile() const;
    // The engine was not asked at all: the folder of its lock files has no
    // room for them. The trouble is that folder's, not the database's.
    bool IsEngineRoomShort() const;

private:
    QString message_;
    int sqlCode_;
    std::vector<long> statusCodes_;
    QString sqlState_;
    SystemCode system_;
};

#pragma once

#include "platform/db/Query.h"

// An executable stored procedure: inputs by name, outputs read as fields of
// the single row the procedure returns.
class StoredProc final {
public:
    explicit StoredProc(Database* database = nullptr, Transaction* transaction = nullptr);

    void SetDatabase(Database* database) { query_.SetDatabase(database); }
    void SetTransaction(Transaction* transaction) { query_.SetTransaction(transaction); }
    QString StoredProcName() const { return name_; }
    void SetStoredProcName(const QString& name);

    Param& ParamByName(const QString& name); // an input parameter
    void ExecProc();
    Field& FieldByName(const QString& name) { return query_.FieldByName(name); } // an output after ExecProc

private:
    void Prepare();

    QString name_;
    Query query_;
    bool prepared_ = false;
};

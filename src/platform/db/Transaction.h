#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/db/Database.h"

namespace Firebird { class ITransaction; }
class Query;

// Names of the transaction parameters selected by a parameter set: bit i
// (1..20) selects the i-th name of the client's list, as "isc_tpb_<name>".
// 132 is concurrency + nowait; 0 selects nothing (the client's defaults).
QStringList TransactionParamNames(int parameterSet);

// A transaction on one database. Parameters are the client's item names
// ("isc_tpb_concurrency", "isc_tpb_nowait", ...; the prefix may be left out).
// It starts on first use; a transaction still active when freed commits.
// A rollback that fails ends the transaction all the same: what it was asked
// to drop is never committed afterwards.
class Transaction final {
public:
    explicit Transaction(Database* database = nullptr);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database* DefaultDatabase() const { return database_; }
    void SetDefaultDatabase(Database* database);

    QStringList& Params() { return params_; }
    void SetParams(const QStringList& params) { params_ = params; }
    void SetParameterSet(int parameterSet); // ends the transaction (rolling back) and takes the set's names

    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool Active() const { return handle_ != nullptr; }
    // Rolls back what is pending and starts again.
    void Restart();

    // Runs once when the work pending now has ended: after a commit or a
    // rollback, retaining or not, or when the transaction goes away. For
    // what must last exactly as long as the work (locks held elsewhere).
    void OnEnd(std::function<void()> callback);

    // The running transaction, started when inactive.
    Firebird::ITransaction* Handle();

    void AddCursor(Query* query);
    void RemoveCursor(Query* query);

private:
    void CloseCursors();
    void End(bool commit);
    void Abandon();
    void RunEndCallbacks();

    Database* database_ = nullptr;
    QStringList params_;
    Firebird::ITransaction* handle_ = nullptr;
    std::vector<Query*> cursors_;
    std::vector<std::function<void()>> endCallbacks_;
};

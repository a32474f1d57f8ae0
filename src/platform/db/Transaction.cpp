/*
 * Drives one engine transaction through handle_, which is non-null just while the transaction is
 * active. Handle() starts it on demand from the names in params_; Commit and Rollback go through
 * End, which closes the open cursors, ends the work in the engine and then runs the OnEnd
 * callbacks. The retaining forms keep the handle and leave the cursors alone. A failed commit
 * keeps the transaction active, a failed rollback gives it up through Abandon.
 */
#include "platform/db/Transaction.h"

#include <algorithm>
#include <ibase.h>

#include "platform/db/FbClient.h"
#include "platform/db/Query.h"
#include "platform/sys/WaitTimes.h"

using namespace Firebird;

namespace {

// Item names of the parameter set, bit 1 first.
const char* const TransactionSetNames[] = {
    "consistency", "concurrency", "shared", "protected", "exclusive",
    "wait", "nowait", "read", "write", "lock_read",
    "lock_write", "verb_time", "commit_time", "ignore_limbo", "read_committed",
    "autocommit", "rec_version", "no_rec_version", "restart_requests", "no_auto_undo",
};

struct TransactionItem {
    const char* name;
    unsigned char tag;
};

const TransactionItem TransactionItems[] = {
    {"consistency", isc_tpb_consistency}, {"concurrency", isc_tpb_concurrency},
    {"shared", isc_tpb_shared}, {"protected", isc_tpb_protected},
    {"exclusive", isc_tpb_exclusive}, {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait}, {"read", isc_tpb_read}, {"write", isc_tpb_write},
    {"lock_read", isc_tpb_lock_read}, {"lock_write", isc_tpb_lock_write},
    {"verb_time", isc_tpb_verb_time}, {"commit_time", isc_tpb_commit_time},
    {"ignore_limbo", isc_tpb_ignore_limbo}, {"read_committed", isc_tpb_read_committed},
    {"autocommit", isc_tpb_autocommit}, {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version}, {"restart_requests", isc_tpb_restart_requests},
    {"no_auto_undo", isc_tpb_no_auto_undo},
};

} // namespace

QStringList TransactionParamNames(int parameterSet)
{
    QStringList names;
    for (int bit = 1; bit <= 20; ++bit) {
        // Bit 0 is not looked at, hence bit - 1 as the index: 132 is 4 + 128, bits 2 and 7, which
        // pick entries 1 and 6, concurrency and nowait.
        if (parameterSet & (1 << bit))
            names << QStringLiteral("isc_tpb_") + QLatin1String(TransactionSetNames[bit - 1]);
    }
    return names;
}

Transaction::Transaction(Database* database)
{
    SetDefaultDatabase(database);
}

Transaction::~Transaction()
{
    try {
        if (Active())
            Commit();
    } catch (...) {
        // Nobody is left to hear about a failing commit at destruction.
    }
    // Still set when the commit above failed, since End then throws before clearing it; releasing
    // it here gives up the engine's transaction.
    if (handle_) {
        handle_->release();
        handle_ = nullptr;
    }
    RunEndCallbacks();
    if (database_)
        database_->RemoveTransaction(this);
}

void Transaction::SetDefaultDatabase(Database* database)
{
    if (database_ == database)
        return;
    if (database_)
        database_->RemoveTransaction(this);
    database_ = database;
    if (database_) {
        database_->AddTransaction(this);
        // The first transaction attached to a database without a default one becomes its default.
        if (!database_->DefaultTransaction())
            database_->SetDefaultTransaction(this);
    } else if (handle_) {
        // The connection went away under us: the engine has ended the work.
        handle_->release();
        handle_ = nullptr;
        cursors_.clear();
        RunEndCallbacks();
    }
}

void Transaction::SetParameterSet(int parameterSet)
{
    // The parameters are read only when a transaction starts, so the running one is ended to make
    // the new set count.
    if (Active())
        Rollback();
    params_ = TransactionParamNames(parameterSet);
}

void Transaction::StartTransaction()
{
    if (Active())
        throw DbError(QStringLiteral("Transaction is already active"), 0, {});
    if (!database_ || !database_->Connected())
        throw DbError(QStringLiteral("Database not connected"), 0, {});

    fb::XpbBuilder tpb(IXpbBuilder::TPB);
    for (const QString& param : params_) {
        QString name = param.trimmed().toLower();
        if (name.startsWith("isc_tpb_"))
            name = name.mid(8);
        // The one parameter with a value: seconds a waiting transaction waits
        // for a lock before it fails as a conflict.
        if (name.startsWith("lock_timeout=")) {
            bool ok = false;
            const int seconds = name.mid(13).toInt(&ok);
            if (!ok || seconds <= 0)
                throw DbError(QStringLiteral("Invalid transaction parameter: ") + param, 0, {});
            tpb.Insert(isc_tpb_lock_timeout, seconds);
            continue;
        }
        const auto item = std::find_if(std::begin(TransactionItems), std::end(TransactionItems),
            [&](const TransactionItem& i) { return name == QLatin1String(i.name); });
        if (item == std::end(TransactionItems))
            throw DbError(QStringLiteral("Invalid transaction parameter: ") + param, 0, {});
        tpb.InsertTag(item->tag);
    }
    // When the call throws, handle_ stays null, so a failed start leaves the transaction inactive.
    handle_ = fb::Call([&](ThrowStatusWrapper* st) {
        return database_->Handle()->startTransaction(st, tpb.Length(), tpb.Buffer());
    });
}

ITransaction* Transaction::Handle()
{
    // Starting on demand means that work after a Commit or Rollback opens a new transaction by
    // itself.
    if (!Active())
        StartTransaction();
    return handle_;
}

void Transaction::CloseCursors()
{
    // A Close that comes back to RemoveCursor changes cursors_, so the loop walks a copy.
    for (Query* query : std::vector<Query*>(cursors_))
        query->Close();
    cursors_.clear();
}

void Transaction::End(bool commit)
{
    if (!Active())
        throw DbError(QStringLiteral("Transaction is not active"), 0, {});
    // Comes before the engine call, so the cursors are closed even when the commit then fails.
    CloseCursors();
    try {
        fb::Call([&](ThrowStatusWrapper* st) {
            if (commit)
                handle_->commit(st);
            else
                handle_->rollback(st);
        });
    } catch (const DbError&) {
        // After a failed commit the handle stays, so the caller can try again or roll back.
        if (commit)
            throw;
        // Work its owner meant to drop must never be committed later (by
        // the destructor, or by a commit meant for other work): the handle
        // is given up, which undoes the work in the engine, and with the
        // connection at the latest.
        Abandon();
        throw;
    }
    // commit() and rollback() release the handle on success.
    handle_ = nullptr;
    RunEndCallbacks();
}

void Transaction::Abandon()
{
    handle_->release();
    handle_ = nullptr;
    RunEndCallbacks();
}

void Transaction::Commit()
{
    const WaitMeasure wait(Wait::Commit);
    End(true);
}

void Transaction::Rollback()
{
    End(false);
}

void Transaction::CommitRetaining()
{
    if (!Active())
        throw DbError(QStringLiteral("Transaction is not active"), 0, {});
    {
        // The inner scope ends the measure before the callbacks run, so their time is not counted
        // as commit time.
        const WaitMeasure wait(Wait::Commit);
        fb::Call([&](ThrowStatusWrapper* st) { handle_->commitRetaining(st); });
    }
    RunEndCallbacks();
}

void Transaction::RollbackRetaining()
{
    if (!Active())
        throw DbError(QStringLiteral("Transaction is not active"), 0, {});
    try {
        fb::Call([&](ThrowStatusWrapper* st) { handle_->rollbackRetaining(st); });
    } catch (const DbError&) {
        // Although a retaining rollback normally keeps the transaction, a failed one ends it:
        // Active() turns false and the next Handle() starts a new one.
        Abandon();
        throw;
    }
    RunEndCallbacks();
}

void Transaction::OnEnd(std::function<void()> callback)
{
    endCallbacks_.push_back(std::move(callback));
}

void Transaction::RunEndCallbacks()
{
    // A callback may end other work of its own; each runs once.
    std::vector<std::function<void()>> callbacks;
    // Swapping first empties the list, so a callback that ends this transaction again does not run
    // its neighbours twice, and one registered meanwhile waits for the next end.
    callbacks.swap(endCallbacks_);
    for (const auto& callback : callbacks)
        callback();
}

void Transaction::Restart()
{
    if (Active())
        Rollback();
    StartTransaction();
}

void Transaction::AddCursor(Query* query)
{
    // Registering the same query twice leaves one entry.
    if (std::find(cursors_.begin(), cursors_.end(), query) == cursors_.end())
        cursors_.push_back(query);
}

void Transaction::RemoveCursor(Query* query)
{
    cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), query), cursors_.end());
}

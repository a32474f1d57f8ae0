#pragma once

#include "platform/db/Transaction.h"

// A transaction that keeps nothing it has not committed: a plain Transaction
// commits what is pending when it goes away, which after a failure half way
// would keep half the work.
class PrivateTransaction final {
public:
    explicit PrivateTransaction(Database* database, const QStringList& params = {}) : transaction_(database)
    {
        transaction_.SetParams(params);
    }
    ~PrivateTransaction()
    {
        try {
            if (transaction_.Active())
                transaction_.Rollback();
        } catch (...) {
            // The engine drops the transaction with its connection anyway.
        }
    }
    PrivateTransaction(const PrivateTransaction&) = delete;
    PrivateTransaction& operator=(const PrivateTransaction&) = delete;

    Transaction& operator*() { return transaction_; }
    Transaction* operator->() { return &transaction_; }

private:
    Transaction transaction_;
};

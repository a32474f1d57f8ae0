#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

class Database;

// The write lock on the record being edited in a register form. The lock is
// an UPDATE that changes nothing, run in a transaction of its own
// (concurrency, no wait) that is never committed: another session trying the
// same row fails at once, and ending the transaction releases the row. The
// same transaction gives the form its fresh snapshot for the checks before
// a delete.
class BloccoRiga {
public:
    explicit BloccoRiga(Database& database);
    BloccoRiga(const BloccoRiga&) = delete;
    BloccoRiga& operator=(const BloccoRiga&) = delete;

    // Ends what the transaction held (rolling back) and takes the row's
    // lock; false when another session holds the row or there is no such
    // row (deleted by another session).
    bool Prendi(const QString& tabella, const QString& colonnaChiave, const QVariant& chiave);
    // Releases the lock, if any, and starts a new snapshot.
    void Rilascia();

    Transaction Transazione2;
    Query QueryAux2; // on Transazione2

private:
    Query blocco_;
};

// The rows of `tabella` among `chiavi` that nobody holds any more (their
// lock can be taken at once: a session editing one holds it for as long as
// it lives), each handed to `libera` in the lock's transaction, committed
// after it. A row in use is left; a failure goes to `errore` and the row is
// left too, for a later call.
void LiberaRigheAbbandonate(Database& database, const QString& tabella, const QString& colonnaChiave,
    const QVariantList& chiavi, const std::function<void(Transaction&, const QVariant&)>& libera,
    const std::function<void(const QVariant&, const QString&)>& errore);

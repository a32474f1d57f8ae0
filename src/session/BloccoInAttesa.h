#pragma once

// A row lock that waits its turn: an UPDATE that sets a row's key to itself,
// run in a read-committed, no-wait transaction of its own and repeated while
// another session holds the row, up to a time limit. It lasts until that
// transaction ends: Conferma keeps what was written in it meanwhile, Libera
// (and the destructor) undoes it and leaves the row as it was.
//
// A numbering holds one from the moment it reads the last number given
// until its own number is committed, so that two sessions never compute the
// same number and a session never waits on one numbering something else.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

class TBloccoInAttesa {
public:
    enum class Esito { Preso, Assente, Occupato };

    explicit TBloccoInAttesa(Database& database);
    ~TBloccoInAttesa();
    TBloccoInAttesa(const TBloccoInAttesa&) = delete;
    TBloccoInAttesa& operator=(const TBloccoInAttesa&) = delete;

    // Preso once the row the statement touches is held, Assente when it
    // touches none, Occupato when another session kept it past the limit.
    // Errors other than the other session's lock are thrown.
    Esito Blocca(const QStringList& sql, const std::function<void(Query&)>& parametri, int attesaMs);
    // The row of a named situation (TSemaforiSituazioni): a session holding
    // the situation is waited for as well. The semaphores' tables and the
    // situation's row are made when missing.
    Esito BloccaSituazione(const QString& situazione, qint16 operatore, int attesaMs);

    // The lock's own transaction, for writes that must end with it.
    Transaction& Transazione() { return transazione_; }
    void Conferma();
    void Libera();

    // One transaction serving a series of locks, one at a time: Segna before
    // each lock, TornaAlSegno to let it go again, undoing only what followed
    // the mark. It spares a transaction (and its end, a disk write) per lock.
    void Segna();
    void TornaAlSegno();

private:
    Transaction transazione_;
};

#pragma once

// The shop's owner at work while an import runs, as a thread of the test:
// what an order of the run will wait for is held first (a table or a row
// locked on a connection of its own); once the run waits for it (a
// statement of the shop's database, whose text starts as `attesa`, waiting
// for a lock), the owner acts on another connection, given the waiting
// statement's connection id, and then lets the run go on.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "support/ShopDatabase.h"

class TitolareNegozio {
public:
    TitolareNegozio(const ShopDatabase& shop, const QStringList& blocca, const QString& attesa,
        std::function<QStringList(qint64 connessione)> agisci, const QStringList& sblocca);
    ~TitolareNegozio();
    TitolareNegozio(const TitolareNegozio&) = delete;
    TitolareNegozio& operator=(const TitolareNegozio&) = delete;

    // Waits for the owner to have let the run go on: whether the run waited
    // for what was held and the owner acted then.
    bool AgitoMentreAttende();
    // What failed in the owner's work, if anything.
    QString Errore() const { return errore_; }

private:
    // The connection id of the statement that waits, once it does; 0 when
    // none does within the helper's patience, with what the shop's
    // connections did then in Errore().
    qint64 Attesa(const QString& database, const QString& attesa);

    std::unique_ptr<OdbcConnection> blocco_, azione_;
    std::atomic<bool> agito_ = false;
    QString errore_;
    std::thread thread_;
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/odbc/OdbcQuery.h"

namespace negozio {

// The statements that move an order to the final state (:ORDINE, :STATO,
// :ORA for the history line's time): its history line, then its state, so
// that an order never stands in its final state without its line; a stop
// between the two leaves it to be moved again. The line goes in as the
// shop's own order code writes it, a plain insert of values: an insert
// from a query makes a MyISAM shop flush its files twice for each line,
// where the shop's own makes none. An order taken again (already in the
// company database, the shop refused the state or a run stopped after the
// line) gets its line only where the query of its last history state
// (`ultimoStato`) finds it in another, so that the customer sees each line
// once; an order imported now had no write-back of ours, and its line goes
// in unread, as the query would read the whole history. The `coppia` ones
// serve two orders at once (:ORDINE, then :ORDINE2).
struct IstruzioniScrittura {
    QString storico, storicoCoppia, stato, statoCoppia, ultimoStato;
};

// A shop's write-back from its history's insert up to the values, the
// history line's values (:ORDINE's), its state's update up to the
// condition, the state table's key and the query of an order's last
// history state.
inline IstruzioniScrittura IstruzioniStorico(const QString& storico, const QString& valori, const QString& stato,
    const QString& chiave, const QString& ultimoStato)
{
    return {storico + " VALUES " + valori, storico + " VALUES " + valori + "," + QString(valori).replace(":ORDINE", ":ORDINE2"),
        stato + " WHERE " + chiave + "=:ORDINE", stato + " WHERE " + chiave + " IN (:ORDINE,:ORDINE2)", ultimoStato};
}

// The shop's write-back of a run's orders, on a connection and a thread of
// its own: an order's history line and state travel to the shop while the
// next order is written to the company database, whose forced writes leave
// the processor waiting, instead of the import waiting for the shop. Each
// order is queued only once committed in the company database, the orders
// are written in their turn, each statement final as it runs; the run
// waits for the last before it ends. An order goes as soon as it is
// queued, with the next where that one is queued already: waiting for a
// partner kept the import waiting for its turn longer than the shop's own
// commit of a lone order takes. The import commits an order only while
// at most one is queued or being written, so a stop leaves at most two
// orders imported and not yet moved. A refused write is kept with
// its orders for the run to tell: each stays in its state, and the next run
// finds it imported and only moves it.
class ScritturaNegozio {
public:
    struct Fallita {
        QString chiave, sql, errore;
    };
    ScritturaNegozio(QString connessione, IstruzioniScrittura istruzioni, int statoFinale);
    ~ScritturaNegozio();
    ScritturaNegozio(const ScritturaNegozio&) = delete;
    ScritturaNegozio& operator=(const ScritturaNegozio&) = delete;

    // Waits while two orders are still queued or being written. Called
    // before an order's commit, so that a stop leaves at most two orders
    // committed and not yet moved: that one and one earlier.
    void AttendiTurno();
    // Waits as AttendiTurno, then queues the order.
    void Accoda(const QString& chiave, bool ripresa);
    // The writes refused so far, taken; with `attendi` once every queued one
    // has run.
    QList<Fallita> Fallite(bool attendi);

private:
    struct Ordine {
        QString chiave;
        bool ripresa = false;
    };
    // The thread's connection and a query for each statement it has run,
    // which keeps the statement parsed and prepared for the next orders.
    struct Istruzioni {
        OdbcConnection connessione;
        std::map<QString, OdbcQuery> query; // last: they go before their connection
    };
    void Lavora();
    // Moves one order or two, each new or taken again; what the shop
    // refused, named by the first order.
    std::optional<Fallita> Scrivi(Istruzioni& preparate, const QList<Ordine>& ordini);

    const QString connessione_;
    const IstruzioniScrittura istruzioni_;
    const int statoFinale_;
    std::mutex mutex_;
    std::condition_variable cambio_;
    std::deque<Ordine> coda_;
    int inScrittura_ = 0; // orders taken from the queue and not yet written
    bool fine_ = false;
    QList<Fallita> fallite_;
    std::thread thread_; // last: it stops before the rest goes
};

} // namespace negozio

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace negozio {

// The statements that move an order to the final state (:ORDINE, :STATO,
// :ORA for the history line's time), history line first: an order never
// stands in its final state without it; a stop between the two leaves it to
// be moved again. `ripresa` serves a write-back taken again (the order is
// already in the company database, the shop refused the state or a run
// stopped after the line): its history line goes in only when the order's
// last line is not already in the final state, so the customer sees each
// line once. An order imported now had no write-back of ours, so `nuovo`
// inserts its line without the check, which would read the whole history.
struct IstruzioniScrittura {
    QStringList nuovo, ripresa;
};

// A shop's write-back from its history line's insert (a SELECT … FROM DUAL,
// so that the check can follow it), its state's update and the query of an
// order's last history state.
inline IstruzioniScrittura IstruzioniStorico(const QString& storico, const QString& stato, const QString& ultimoStato)
{
    return {{storico, stato}, {storico + " WHERE NOT (" + ultimoStato + ") <=> :STATO", stato}};
}

// The shop's write-back of a run's orders, on a connection and a thread of
// its own: an order's history line and state travel to the shop while the
// next order is written to the company database, whose forced writes leave
// the processor waiting, instead of the import waiting for the shop. Each
// order is queued only once committed in the company database, the orders
// are written in their turn, each statement final as it runs; the run
// waits for the last before it ends. A stop leaves at most two orders
// imported and not yet moved: the one being written back and the next. A
// refused write is kept with its order for the run to tell: the order stays
// in its state, and the next run finds it imported and only moves it.
class ScritturaNegozio {
public:
    struct Fallita {
        QString chiave, sql, errore;
    };
    ScritturaNegozio(QString connessione, IstruzioniScrittura istruzioni, int statoFinale);
    ~ScritturaNegozio();
    ScritturaNegozio(const ScritturaNegozio&) = delete;
    ScritturaNegozio& operator=(const ScritturaNegozio&) = delete;

    // Waits while an earlier order is still queued: the shop lags at most
    // one order behind the one being written back.
    void Accoda(const QString& chiave, bool ripresa);
    // The writes refused so far, taken; with `attendi` once every queued one has run.
    QList<Fallita> Fallite(bool attendi);

private:
    struct Ordine {
        QString chiave;
        bool ripresa = false;
    };
    void Lavora();

    const QString connessione_;
    const IstruzioniScrittura istruzioni_;
    const int statoFinale_;
    std::mutex mutex_;
    std::condition_variable cambio_;
    std::deque<Ordine> coda_;
    bool occupato_ = false, fine_ = false;
    QList<Fallita> fallite_;
    std::thread thread_; // last: it stops before the rest goes
};

} // namespace negozio

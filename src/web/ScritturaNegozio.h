#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/odbc/OdbcQuery.h"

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
// The `coppia` ones move two orders (:ORDINE, then :ORDINE2) at once.
struct IstruzioniScrittura {
    QStringList nuovo, ripresa, nuovoCoppia, ripresaCoppia;
};

// A shop's write-back from its history's insert up to the values, the
// history line's values (a SELECT … FROM DUAL, so that the check can follow
// it), its state's update up to the condition, the state table's key and
// the query of an order's last history state.
inline IstruzioniScrittura IstruzioniStorico(const QString& storico, const QString& riga, const QString& stato,
    const QString& chiave, const QString& ultimoStato)
{
    auto seconda = [](QString testo) { return testo.replace(":ORDINE", ":ORDINE2"); };
    auto controllata = [](const QString& riga, const QString& ultimo) { return riga + " WHERE NOT (" + ultimo + ") <=> :STATO"; };
    const QString unoStato = stato + " WHERE " + chiave + "=:ORDINE";
    const QString dueStati = stato + " WHERE " + chiave + " IN (:ORDINE,:ORDINE2)";
    return {{storico + riga, unoStato}, {storico + controllata(riga, ultimoStato), unoStato},
        {storico + riga + " UNION ALL " + seconda(riga), dueStati},
        {storico + controllata(riga, ultimoStato) + " UNION ALL " + controllata(seconda(riga), seconda(ultimoStato)),
            dueStati}};
}

// The shop's write-back of a run's orders, on a connection and a thread of
// its own: an order's history line and state travel to the shop while the
// next order is written to the company database, whose forced writes leave
// the processor waiting, instead of the import waiting for the shop. Each
// order is queued only once committed in the company database, the orders
// are written in their turn, each statement final as it runs; the run
// waits for the last before it ends. An order waits for the next, up to
// `Attesa`, to travel with it: each round trip to the shop, and each commit
// of the shop, serves two orders. The import commits an order only while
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
    // has run, as no order follows them: the last goes without waiting.
    QList<Fallita> Fallite(bool attendi);

    // As long as an order waits for the next: far more than an order's
    // import, so short that an import held up (a lock, a slow lookup) does
    // not keep the one before it from the shop.
    static constexpr std::chrono::milliseconds Attesa {200};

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
    // Runs `istruzioni` for one order or two; what the shop refused, named
    // by the first order.
    std::optional<Fallita> Scrivi(Istruzioni& preparate, const QStringList& istruzioni, const QList<Ordine>& ordini);

    const QString connessione_;
    const IstruzioniScrittura istruzioni_;
    const int statoFinale_;
    std::mutex mutex_;
    std::condition_variable cambio_;
    std::deque<Ordine> coda_;
    int inScrittura_ = 0; // orders taken from the queue and not yet written
    bool fine_ = false;
    bool ultimi_ = false; // no order follows the queued ones
    QList<Fallita> fallite_;
    std::thread thread_; // last: it stops before the rest goes
};

} // namespace negozio

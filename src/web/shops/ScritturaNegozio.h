#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/odbc/OdbcQuery.h"
#include "web/shops/ConnessionePropria.h"

namespace negozio {

// A state an order stands in in the shop, as the operator reads it: its
// number and its name in the run's language; none where the shop no longer
// has the order.
struct StatoNegozio {
    std::optional<int> id;
    QString nome;

    // "7 (Annullato)"
    QString Testo() const;
};

// Where a shop keeps its orders' states and their history, and what its own
// order code writes when it moves an order to another state: the state, the
// other columns it sets with it (`cambi`, each ",column=value"), and a line
// of history (`valoriStorico`, the values of its columns `colonneStorico`,
// %1 standing for the order). The states' names are those of :LINGUA. Every statement is one that MySQL 5.5 and
// later and MariaDB share; a list of orders is bound as :O0, :O1, ..., and
// the shop's dates they were imported with as :D0, :D1, ...: `datati` says
// of each order whether it has one. An order whose date the shop gives as
// no date (0000-00-00, which a server outside strict mode keeps) is held by
// its number alone: no such date is ever bound, which a strict server
// refuses and no server compares as the shop keeps it.
struct StatiNegozio {
    QString ordini, chiave, stato, data; // the orders' table, key, state and date placed
    QString nomi, chiaveNomi, linguaNomi, nome; // the states' names "s": their key, language condition and name
    QString cambi;
    QString storico, idStorico, chiaveStorico, statoStorico, colonneStorico, valoriStorico;

    // The state, its name and the date of `n` orders (key, state, name,
    // date), in share mode with `attendi`: a change the shop is making is
    // waited for.
    QString Leggi(int n, bool attendi = false) const;
    // The name of the state :STATO.
    QString Nome() const;
    // A line of history in the final state (:FINALE) for each of the
    // orders that stands in it under the date imported, in one statement.
    QString Righe(const QList<bool>& datati) const;
    // A line of history in the final state for each of `n` orders, as the
    // shop's own code writes it.
    QString Riga(int n) const;
    // Those of the orders that stand in the final state under the date
    // imported: key. Naming each table by its name alone, as a statement
    // under LOCK TABLES must.
    QString Finali(const QList<bool>& datati) const;
    // The orders held from every change, and the history from every other
    // session, until UNLOCK TABLES; the checkout's new orders go in
    // meanwhile (LOCAL).
    QString Blocca() const;
    // The engine of the orders' table.
    QString Motore() const;
    // The orders moved to the final state, each only from the state the run
    // read (:STATO) and only where the shop still holds it under the date
    // imported: a number the shop gave to another order is not moved.
    QString Sposta(const QList<bool>& datati) const;
    // Those of `n` orders with a line in the final state newer than their
    // newest in the import state (:STATO): key.
    QString ConRigaFinale(int n) const;
    // Each of the orders by its key and the date imported.
    QString Importati(const QList<bool>& datati) const;
};

// OpenCart's orders' states and history.
StatiNegozio StatiOpenCart();

// The shop's write-back of a run's orders, on a connection and a thread of
// its own: the orders' states and lines of history travel to the shop while
// the next orders are written to the company database, instead of the
// import waiting for the shop. Each order is queued only once committed in
// the company database, with the shop's date it was imported with. The
// write-back takes whatever is queued in one transaction: their states in
// one update conditioned on the state the run read them in and on their
// dates, their lines in one insert, one commit; so that the slower the shop
// (its flushes, its distance), the more orders share its flush and its
// round trips. The state goes before the line: on a shop that undoes
// nothing (MyISAM) a stop between the two leaves an order moved without its
// line, which the next write-back of the order completes (the order in the
// final state with no line of it since its last in the import state), never
// a line without its move; a line of history is never deleted, since none
// can be told from the owner's. A line goes only to an order that stands
// in the final state under the date imported, and it is written as the
// shop's own code writes it (INSERT ... VALUES), which a MyISAM server does
// not flush to its disk: on a shop of transactions the orders the update
// moved, or the read found in that state, stay locked until the commit; on
// one without them the orders' table is locked for reading (LOCK TABLES)
// while their states are read again and the lines written. A user that may
// not lock tables has the lines written in one INSERT ... SELECT, which such
// a server flushes. Orders queued within `Raccolta` of the
// first of them wait for each other too: the thread is woken once for them,
// not once an order (a wake costs the import more than the shop's own work
// on a quick shop), and the shop sees them moved that much later. The
// import commits an order only while fewer than its bound are queued or
// being written: `MassimoInCoda`, or, for a shop whose writes take longer
// than that many orders' import (one far away), the orders the import
// commits in three of its writes (one being written, one gathering, and
// room to spare), up to `MassimoOltre`; so that the import does not wait
// for the shop's round trips, whatever its distance. A stop leaves those
// imported and not yet moved, each owed to the shop in the company
// (SegniDovuti), and the next run settles them whatever their state then.
// The run waits for the last before it ends. What the shop refused, an
// order it had moved meanwhile, or a number it now gives to an order of
// another date, is kept with its order for the run to tell: a refused order
// stays in its state and the next run moves it. A shop whose user may not
// write the orders is not written again in the run.
class ScritturaNegozio {
public:
    static constexpr int MassimoInCoda = 100;
    static constexpr int MassimoOltre = 1000;
    static constexpr std::chrono::milliseconds Raccolta {20};

    // What the run tells of an order's write-back: the shop refused it (the
    // statement and its error; `permesso`: for want of a right of the shop's
    // user, what the operator must grant it, and `senzaRiga`: the shop holds
    // the order moved all the same, without its line, as a shop that undoes
    // nothing keeps its move), or had moved the order from the state the
    // run read (`spostato`: the state it stands in), or holds under its
    // number an order of another date (`riusato`: that date, none where the
    // shop gives no date; the order of the number stays as it is).
    // `ripresa`: written as an order taken again, which a write-back before
    // may have moved already.
    struct Esito {
        QString chiave, sql, errore;
        std::optional<StatoNegozio> spostato;
        QString permesso;
        std::optional<QDateTime> riusato;
        bool ripresa = false;
        bool senzaRiga = false;
    };
    // `prima`: waits for the connections of the run that go before this
    // one's, which the thread opens at once.
    ScritturaNegozio(const QString& connessione, StatiNegozio stati, int statoLetto, int statoFinale, int lingua,
        std::function<void()> prima = {});
    ~ScritturaNegozio();
    ScritturaNegozio(const ScritturaNegozio&) = delete;
    ScritturaNegozio& operator=(const ScritturaNegozio&) = delete;

    // Waits until the thread has opened its connection, or failed to: a
    // connection the run opens after it goes to the write-back first.
    void AttendiConnessione();
    // Waits while `MassimoInCoda` orders are queued or being written. Called
    // before an order's commit.
    void AttendiTurno();
    // Waits as AttendiTurno, then queues the order of the shop's date
    // `data` as imported; `ripresa`: one imported earlier, which may be in
    // the final state already, with its line or without.
    void Accoda(const QString& chiave, const QDateTime& data, bool ripresa);
    // What there is to tell so far, taken; with `attendi` once every queued
    // order has been written.
    QList<Esito> Esiti(bool attendi);
    // The orders written so far whose state the shop now has in the final
    // state, or in the owner's (told by Esiti), taken: nothing is owed to
    // the shop for them any more. Taken after Esiti.
    QList<qint64> Segnati();

private:
    struct Ordine {
        qint64 chiave = 0;
        QDateTime data;
        bool ripresa = false;
    };
    void Lavora();
    // Waits, `lock` held, while the bound of orders are queued or being written.
    void AttendiPosto(std::unique_lock<std::mutex>& lock);
    // How many orders may be queued or being written, by the last write's
    // time and the import's pace. Under the lock.
    int Limite() const;
    // Waits, `lock` held, until `fatto`. The thread takes the queue at once,
    // not at its window's end: the import is waiting for it.
    template <typename Fatto>
    void Attendi(std::unique_lock<std::mutex>& lock, Fatto fatto);
    // Writes the orders, or tells each what failed.
    QList<Esito> ScriviTutti(QList<Ordine> ordini);
    // Moves the orders in one transaction; what to tell of those the shop
    // had moved or holds under another date. Throws what the shop refused,
    // `sql` the statement, its transaction undone.
    QList<Esito> Scrivi(const QList<Ordine>& ordini, QString& sql);
    // The grants the write-back needs, for the user the shop's server took
    // the connection as.
    QString Concessione();
    // Those of the orders the shop holds in the final state under the date
    // imported, read after a failure; none where the read fails too.
    QSet<qint64> Spostati(const QList<Ordine>& ordini);
    // Whether the shop's orders' table undoes a transaction's changes
    // (InnoDB), read once; a table of another engine, or one not told, is
    // taken as one that does not.
    bool Transazionale();

    const StatiNegozio stati_;
    const int statoLetto_, statoFinale_, lingua_;
    const std::function<void()> prima_;
    OdbcConnection connessione_; // the thread's
    ConnessionePropria istruzioni_ {connessione_};
    std::mutex mutex_;
    std::condition_variable cambio_;
    std::deque<Ordine> coda_;
    std::chrono::steady_clock::time_point primoAccodato_; // of those queued
    int attendono_ = 0; // the import's waits for the write-back
    int inScrittura_ = 0; // orders taken from the queue and not yet written
    // The last write's time, and the import's time an order between two
    // orders queued (smoothed), its waits for room left out: since the
    // last order queued, when and how long it waited.
    std::chrono::steady_clock::duration ultimaScrittura_ {};
    double passoMs_ = 0;
    std::optional<std::chrono::steady_clock::time_point> ultimoAccodato_;
    std::chrono::steady_clock::duration attesaPosto_ {};
    bool connessa_ = false; // the thread tried its connection
    bool fine_ = false;
    QList<Esito> esiti_;
    Esito negato_; // the thread's: the right the shop refused, once it did
    std::optional<bool> transazionale_; // the thread's
    bool bloccoNegato_ = false; // the thread's: the shop's user may not lock tables
    QList<qint64> segnati_;
    std::thread thread_; // last: it stops before the rest goes
};

} // namespace negozio

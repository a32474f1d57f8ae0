#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/odbc/OdbcQuery.h"
#include "web/shops/ConnessionePropria.h"
#include "web/shops/ScritturaNegozio.h"

namespace negozio {

// The shop's state of each order at its turn, read ahead on a connection
// and a thread of its own, so that the import neither waits a round trip for
// it nor spends its own processor on it.
//
// The owner may cancel an order while the run is busy with those before it,
// so a state is taken at an order's turn only where no wait of the run lies
// between its read and the turn: read once the order before was written but
// for its commit (whatever that import waited for, a table the owner's
// admin held, is behind it), or sent no longer before the turn than five of
// the run's quickest reads (a shop far away answers no sooner, and its turns
// come at the pace of the company's commits, which strays). An order
// the owner cancels a moment after the read is still caught by the
// write-back, which moves it only from the state read.
//
// Each read takes the orders whose turn comes within three of the quickest
// reads, so that a shop far away answers many at once, and the next is sent
// once the last is back, in time to be back itself before the first order
// it takes (the pace of the turns measured from the second: the first
// import also prepares the run's statements). A read the shop's server
// refuses, or a connection it dropped, is tried again once on a connection
// opened again, a restarting server waited for. A shop that grants the run
// no connection more (its user's limit) has its states read at each turn on
// the run's own reading connection, and so has every shop until the
// thread's connection is open: a shop far away takes several round trips
// to greet, and the first turns do not wait for them.
class VedettaStati {
public:
    // `propria`: the run's reading connection, which only the caller's
    // thread uses, as the run holds it (one patience for a server away
    // however many read on it); `prima`: waits for the connections of the run that go
    // before this one's, which the thread opens at once, while the run
    // reads on.
    VedettaStati(ConnessionePropria& propria, StatiNegozio stati, int statoLetto, int lingua, std::function<void()> prima);
    ~VedettaStati();
    VedettaStati(const VedettaStati&) = delete;
    VedettaStati& operator=(const VedettaStati&) = delete;

    // The run's orders, by key, in the order the run takes them; given
    // before the first turn.
    void Ordini(QList<qint64> ordini);
    // The state order `chiave` stands in now, at its turn, where it is no
    // longer the import state the run read it in; none while it is. A
    // change the shop is making is waited for. Throws what the shop's
    // server answered to a read of this turn that failed twice.
    std::optional<StatoNegozio> StatoCambiato(qint64 chiave);
    // The order in hand is written but for its commit: the next orders'
    // states are asked for now, its waits behind them.
    void Scritto();
    // How old a state read ahead may be at its order's turn where it was
    // read before the order before was written: past it, the state is read
    // again at the turn.
    std::chrono::steady_clock::duration Fiducia();

private:
    using Orologio = std::chrono::steady_clock;
    using Stati = QHash<qint64, std::optional<StatoNegozio>>;
    struct Letto {
        std::optional<StatoNegozio> stato;
        Orologio::time_point inviata; // when the read that brought it was sent
    };
    struct Lettura {
        QList<qint64> chiavi;
        Orologio::time_point inviata;
    };

    void Lavora();
    // The states of `chiavi`, by a statement for each number of orders a
    // read takes rounded up to a power of two, so that each stays prepared
    // for the next reads; read once more on the connection opened again
    // where the first read fails; throws the second failure.
    Stati Leggi(ConnessionePropria& connessione, const QList<qint64>& chiavi);
    void Conserva(const Lettura& lettura, const Stati& stati, Orologio::time_point ritorno);
    // Whether `letto` will still be fresh enough at the turn of the order
    // `passi` orders after the one whose turn is at `ora`, by its age alone.
    // Under the lock.
    bool Recente(const Letto& letto, int passi, Orologio::time_point ora) const;
    // Fiducia in ms. Under the lock.
    double FiduciaMs() const { return 5 * letturaMinima_; }
    // Asks for the states of the orders after `chiave` whose turn comes
    // before a read asked later would be back, where a read sent now would
    // still be fresh then; `scritto`: at the order's write. Under the lock.
    void Anticipa(qint64 chiave, Orologio::time_point ora, bool scritto);
    // Whether a read of `chiave` is asked for or on its way. Under the lock.
    bool InArrivo(qint64 chiave) const;
    // The orders from position `primo` of the run on, its turn `passi`
    // orders from now, whose state a read sent now still vouches for at
    // their turn: one at least. Under the lock.
    QList<qint64> Lotto(qsizetype primo, int passi) const;

    ConnessionePropria& propria_;
    const QString connessione_;
    const StatiNegozio stati_;
    const int statoLetto_, lingua_;
    const std::function<void()> prima_;
    QList<qint64> ordini_;
    std::mutex mutex_;
    std::condition_variable cambio_;
    std::optional<bool> conThread_; // whether the thread has a connection of its own, once it tried
    QList<qint64> richiesta_;       // to be read next
    std::optional<Lettura> inViaggio_; // sent, not yet back
    QHash<qint64, Letto> letti_;
    // The last read that failed twice, and why.
    std::optional<Lettura> fallita_;
    std::exception_ptr errore_;
    bool fine_ = false;
    // In ms: the quickest read of the run, and an order's import between
    // two turns less its wait for its state (smoothed), and that wait.
    double letturaMinima_ = 0, lavoroOrdine_ = 0, attesaTurno_ = 0;
    int turni_ = 0;                               // the turns taken so far
    std::optional<qint64> chiave_;                // the order of the last turn
    std::optional<Orologio::time_point> turno_;   // when that turn began
    std::optional<Orologio::time_point> scritto_; // and when that order was written, where it was
    std::thread thread_; // last: it stops before the rest goes
};

} // namespace negozio

#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <map>

#include "platform/odbc/OdbcQuery.h"

namespace negozio {

// The statements a thread of the run sends the shop over and over on a
// connection of its own (the write-back's, the states read ahead): each
// kept by its text, so that it stays parsed and prepared for the next
// orders; and the connection opened again where the shop's server dropped
// it, its statements gone with it. The run's reading connection has its
// reads run again on the connection opened so (RipetiLetture): wrapped once
// for the run, so that its patience is spent once.
class ConnessionePropria {
public:
    // How long a server that restarts is waited for: its shutdown and start
    // take seconds, a loaded machine's several.
    static constexpr std::chrono::seconds Pazienza {30};

    // `connessione` outlives this.
    explicit ConnessionePropria(OdbcConnection& connessione) : connessione_(connessione) {}
    ~ConnessionePropria();
    ConnessionePropria(const ConnessionePropria&) = delete;
    ConnessionePropria& operator=(const ConnessionePropria&) = delete;

    OdbcConnection& Connessione() { return connessione_; }
    // The statement of `testo`, closed and without values.
    OdbcQuery& Istruzione(const QString& testo);
    // The connection closed, with what was begun on it and its statements,
    // and opened again. A server that does not answer (one restarting) is
    // tried again for up to `Pazienza`, once in the run after it stayed
    // away that long; throws the refusal of one that answers, or what the
    // last try met once the patience is over, saying how long the server
    // was waited for. How long it waited.
    std::chrono::milliseconds Riapri();
    // For a connection that only reads, while this lives: a read the server
    // dropped (a restart) runs again once the connection is opened again
    // by Riapri, each such wait told to `attesa` with what it waited for.
    void RipetiLetture(std::function<void(const QString&)> attesa);

private:
    // Riapri, the statements kept.
    std::chrono::milliseconds Riconnetti();

    OdbcConnection& connessione_;
    bool assente_ = false; // the server stayed away past the patience
    bool letture_ = false; // its reads are run again
    std::map<QString, OdbcQuery> istruzioni_;
};

// Whether the server's failure is one a restart gives: no answer, a
// connection lost or the server shutting down.
bool ServerAssente(const OdbcError& errore);

} // namespace negozio

#include "web/shops/ConnessionePropria.h"

#include <algorithm>
#include <thread>

namespace negozio {

bool ServerAssente(const OdbcError& errore)
{
    // The client library's codes for a server it cannot reach or lost
    // (2002, 2003, 2006, 2013, 2055), and the server's own while it shuts
    // down (1053); the driver gives some of them the states of a link that
    // failed or was never made. A server that answers with a refusal (a
    // user's limit of connections, a password) is not waited for.
    static constexpr int codici[] = {1053, 2002, 2003, 2006, 2013, 2055};
    return std::ranges::find(codici, errore.NativeCode()) != std::end(codici) || errore.SqlState() == "08S01"
        || errore.SqlState() == "08001";
}

OdbcQuery& ConnessionePropria::Istruzione(const QString& testo)
{
    auto [posto, nuova] = istruzioni_.try_emplace(testo, &connessione_);
    OdbcQuery& q = posto->second;
    if (nuova)
        q.SetSQL(testo);
    q.Close();
    q.ClearParams();
    return q;
}

ConnessionePropria::~ConnessionePropria()
{
    if (letture_)
        connessione_.SetReopen({});
}

void ConnessionePropria::RipetiLetture(std::function<void(const QString&)> attesa)
{
    letture_ = true;
    connessione_.SetReopen([this, attesa = std::move(attesa)](const OdbcError& errore) {
        if (!ServerAssente(errore))
            return false;
        // Its statements stay: the read run again may be one of them.
        const std::chrono::milliseconds atteso = Riconnetti();
        attesa(QString("il server del negozio ha chiuso la connessione di lettura (%1): riaperta dopo averlo atteso per %2 s,"
                       " lettura ripetuta")
                   .arg(errore.Message().trimmed())
                   .arg(std::chrono::duration_cast<std::chrono::seconds>(atteso).count()));
        return true;
    });
}

std::chrono::milliseconds ConnessionePropria::Riapri()
{
    istruzioni_.clear();
    return Riconnetti();
}

std::chrono::milliseconds ConnessionePropria::Riconnetti()
{
    connessione_.Close();
    using Orologio = std::chrono::steady_clock;
    const Orologio::time_point inizio = Orologio::now();
    std::chrono::milliseconds pausa {100};
    for (;;) {
        try {
            connessione_.Open();
            assente_ = false;
            return std::chrono::duration_cast<std::chrono::milliseconds>(Orologio::now() - inizio);
        } catch (const OdbcError& errore) {
            if (!ServerAssente(errore))
                throw;
            if (assente_)
                throw OdbcError(QString("il server del negozio non accetta ancora la connessione, atteso già per %1 s in"
                                        " questa importazione: %2")
                                    .arg(Pazienza.count())
                                    .arg(errore.Message()),
                    errore.SqlState(), errore.NativeCode());
            const auto atteso = Orologio::now() - inizio;
            if (atteso + pausa > Pazienza) {
                assente_ = true;
                throw OdbcError(QString("il server del negozio non ha accettato la connessione per %1 s: %2")
                                    .arg(std::chrono::duration_cast<std::chrono::seconds>(atteso).count())
                                    .arg(errore.Message()),
                    errore.SqlState(), errore.NativeCode());
            }
        }
        std::this_thread::sleep_for(pausa);
        pausa = std::min(pausa * 2, std::chrono::milliseconds {1000});
    }
}

} // namespace negozio

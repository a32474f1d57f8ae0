#include "web/ScritturaNegozio.h"

#include <QDateTime>
#include <optional>
#include <stdexcept>

#include "platform/odbc/OdbcQuery.h"

namespace negozio {

ScritturaNegozio::ScritturaNegozio(QString connessione, IstruzioniScrittura istruzioni, int statoFinale)
    : connessione_(std::move(connessione)), istruzioni_(std::move(istruzioni)), statoFinale_(statoFinale)
{
}

ScritturaNegozio::~ScritturaNegozio()
{
    {
        std::lock_guard lock(mutex_);
        fine_ = true;
    }
    cambio_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ScritturaNegozio::Accoda(const QString& chiave, bool ripresa)
{
    // Started first: an order queued with nobody to write it would be
    // waited for for ever.
    if (!thread_.joinable())
        thread_ = std::thread(&ScritturaNegozio::Lavora, this);
    {
        std::unique_lock lock(mutex_);
        cambio_.wait(lock, [this] { return coda_.empty(); });
        coda_.push_back({chiave, ripresa});
    }
    cambio_.notify_all();
}

QList<ScritturaNegozio::Fallita> ScritturaNegozio::Fallite(bool attendi)
{
    std::unique_lock lock(mutex_);
    if (attendi)
        cambio_.wait(lock, [this] { return coda_.empty() && !occupato_; });
    return std::exchange(fallite_, {});
}

void ScritturaNegozio::Lavora()
{
    OdbcConnection connessione;
    connessione.SetConnectionString(connessione_);
    OdbcQuery r(&connessione);
    for (;;) {
        Ordine ordine;
        {
            std::unique_lock lock(mutex_);
            cambio_.wait(lock, [this] { return fine_ || !coda_.empty(); });
            if (coda_.empty())
                return;
            ordine = coda_.front();
            coda_.pop_front();
            occupato_ = true;
        }
        cambio_.notify_all();
        std::optional<Fallita> fallita;
        try {
            for (const QString& sql : ordine.ripresa ? istruzioni_.ripresa : istruzioni_.nuovo) {
                r.Close();
                r.ClearParams();
                r.SetSQL(sql);
                r.SetParam("ORDINE", ordine.chiave.toLongLong());
                r.SetParam("STATO", statoFinale_);
                if (sql.contains(":ORA"))
                    r.SetParam("ORA", QDateTime::currentDateTime());
                r.ExecSQL();
            }
        } catch (const std::exception& errore) {
            fallita = Fallita {ordine.chiave, r.Text(), QString::fromUtf8(errore.what())};
        }
        {
            std::lock_guard lock(mutex_);
            if (fallita)
                fallite_.append(*fallita);
            occupato_ = false;
        }
        cambio_.notify_all();
    }
}

} // namespace negozio

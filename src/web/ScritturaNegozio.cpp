/*
 * A background thread takes orders from a queue, one or two at a time, and writes their history
 * line and state to the shop. The importing caller uses AttendiTurno before its commit, Accoda
 * after it, and Fallite to collect the refusals. Queue, count in progress, stop flag and refusals
 * share one mutex, and one condition variable signals their changes.
 */
#include "web/ScritturaNegozio.h"

#include <QDateTime>
#include <optional>
#include <stdexcept>

#include "platform/odbc/OdbcQuery.h"
#include "platform/sys/WaitTimes.h"

namespace negozio {

ScritturaNegozio::ScritturaNegozio(QString connessione, IstruzioniScrittura istruzioni, int statoFinale)
    : connessione_(std::move(connessione)), istruzioni_(std::move(istruzioni)), statoFinale_(statoFinale)
{
}

// Orders still queued are written before the thread ends, because Lavora looks at the stop flag
// only to wake up and returns only on an empty queue. The lock is released before join, as the
// thread needs it to finish.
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

void ScritturaNegozio::AttendiTurno()
{
    const WaitMeasure attesa(Wait::Handoff);
    std::unique_lock lock(mutex_);
    cambio_.wait(lock, [this] { return coda_.size() + inScrittura_ < 2; });
}

void ScritturaNegozio::Accoda(const QString& chiave, bool ripresa)
{
    // Started first: an order queued with nobody to write it would be
    // waited for for ever.
    if (!thread_.joinable())
        thread_ = std::thread(&ScritturaNegozio::Lavora, this);
    {
        const WaitMeasure attesa(Wait::Handoff);
        std::unique_lock lock(mutex_);
        cambio_.wait(lock, [this] { return coda_.size() + inScrittura_ < 2; });
        coda_.push_back({chiave, ripresa});
    }
    cambio_.notify_all();
}

// The list is emptied as it is handed over, so each refusal is told once. Without `attendi`,
// orders still being written may be missing from it.
QList<ScritturaNegozio::Fallita> ScritturaNegozio::Fallite(bool attendi)
{
    const WaitMeasure attesa(Wait::Handoff);
    std::unique_lock lock(mutex_);
    if (attendi) {
        cambio_.wait(lock, [this] { return coda_.empty() && inScrittura_ == 0; });
    }
    return std::exchange(fallite_, {});
}

// Returns nothing when all statements ran, otherwise the statement that failed and its error.
// Queries are cached by their SQL text, and map entries do not move, so `ultima` stays valid as
// others are added.
std::optional<ScritturaNegozio::Fallita> ScritturaNegozio::Scrivi(Istruzioni& preparate, const QList<Ordine>& ordini)
{
    const QDateTime ora = QDateTime::currentDateTime();
    OdbcQuery* ultima = nullptr;
    auto esegui = [&](const QString& sql, const QList<Ordine>& diChi) -> OdbcQuery& {
        auto [posto, nuova] = preparate.query.try_emplace(sql, &preparate.connessione);
        OdbcQuery& r = posto->second;
        ultima = &r;
        if (nuova)
            r.SetSQL(sql);
        r.Close();
        r.ClearParams();
        r.SetParam("ORDINE", diChi.front().chiave.toLongLong());
        if (diChi.size() == 2)
            r.SetParam("ORDINE2", diChi.back().chiave.toLongLong());
        r.SetParam("STATO", statoFinale_);
        r.SetParam("ORA", ora);
        r.ExecSQL();
        return r;
    };
    try {
        QList<Ordine> senzaRiga;
        for (const Ordine& ordine : ordini) {
            bool finale = false;
            if (ordine.ripresa) {
                OdbcQuery& ultimo = esegui(istruzioni_.ultimoStato, {ordine});
                // An order with no history, or a null last state, counts as not yet final and gets
                // its line.
                finale = !ultimo.Eof() && !ultimo.Fields(0).IsNull() && ultimo.Fields(0).AsInteger() == statoFinale_;
                ultimo.Close();
            }
            if (!finale)
                senzaRiga.append(ordine);
        }
        if (!senzaRiga.isEmpty())
            esegui(senzaRiga.size() == 2 ? istruzioni_.storicoCoppia : istruzioni_.storico, senzaRiga);
        // The state is updated for all the orders, including those whose history line was already
        // there.
        esegui(ordini.size() == 2 ? istruzioni_.statoCoppia : istruzioni_.stato, ordini);
    } catch (const std::exception& errore) {
        return Fallita {ordini.front().chiave, ultima ? ultima->Text() : QString(), QString::fromUtf8(errore.what())};
    }
    return std::nullopt;
}

void ScritturaNegozio::Lavora()
{
    Istruzioni preparate;
    preparate.connessione.SetConnectionString(connessione_);
    for (;;) {
        QList<Ordine> ordini;
        {
            std::unique_lock lock(mutex_);
            cambio_.wait(lock, [this] { return fine_ || !coda_.empty(); });
            if (coda_.empty())
                return;
            ordini.append(coda_.front());
            coda_.pop_front();
            // Counted under the same lock as the removal, so a waiting import never sees the order
            // as neither queued nor being written.
            inScrittura_ = 1;
            // One queued meanwhile goes with it.
            if (!coda_.empty()) {
                ordini.append(coda_.front());
                coda_.pop_front();
                inScrittura_ = 2;
            }
        }
        cambio_.notify_all();
        QList<Fallita> fallite;
        const std::optional<Fallita> fallita = Scrivi(preparate, ordini);
        // One order the shop refuses does not hold back the other: each is
        // taken again alone, checked as a write-back taken again, since the
        // shop may have kept part of the two's.
        if (fallita && ordini.size() == 2) {
            for (const Ordine& ordine : ordini)
                if (const std::optional<Fallita> sua = Scrivi(preparate, {{ordine.chiave, true}}))
                    fallite.append(*sua);
        } else if (fallita) {
            fallite.append(*fallita);
        }
        {
            // Refusals and the zero count are published together; otherwise Fallite(true) could
            // see the work finished and miss the last refusal.
            std::lock_guard lock(mutex_);
            fallite_ += fallite;
            inScrittura_ = 0;
        }
        cambio_.notify_all();
    }
}

} // namespace negozio

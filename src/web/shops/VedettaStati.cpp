#include "web/shops/VedettaStati.h"

#include <algorithm>
#include <bit>

#include "platform/sys/WaitTimes.h"

namespace negozio {

namespace {

constexpr int MassimoPerLettura = 256;

double Ms(std::chrono::steady_clock::duration durata)
{
    return std::chrono::duration<double, std::milli>(durata).count();
}

} // namespace

VedettaStati::VedettaStati(ConnessionePropria& propria, StatiNegozio stati, int statoLetto, int lingua, std::function<void()> prima)
    : propria_(propria),
      connessione_(propria.Connessione().ConnectionString()),
      stati_(std::move(stati)),
      statoLetto_(statoLetto),
      lingua_(lingua),
      prima_(std::move(prima)),
      thread_(&VedettaStati::Lavora, this)
{
}

void VedettaStati::Ordini(QList<qint64> ordini)
{
    std::lock_guard lock(mutex_);
    ordini_ = std::move(ordini);
}

VedettaStati::~VedettaStati()
{
    {
        std::lock_guard lock(mutex_);
        fine_ = true;
    }
    cambio_.notify_all();
    thread_.join();
}

bool VedettaStati::InArrivo(qint64 chiave) const
{
    return richiesta_.contains(chiave) || (inViaggio_ && inViaggio_->chiavi.contains(chiave));
}

bool VedettaStati::Recente(const Letto& letto, int passi, Orologio::time_point ora) const
{
    return Ms(ora - letto.inviata) + passi * lavoroOrdine_ <= FiduciaMs();
}

std::chrono::steady_clock::duration VedettaStati::Fiducia()
{
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<Orologio::duration>(std::chrono::duration<double, std::milli>(FiduciaMs()));
}

QList<qint64> VedettaStati::Lotto(qsizetype primo, int passi) const
{
    QList<qint64> chiavi;
    for (qsizetype i = primo; i < ordini_.size() && chiavi.size() < MassimoPerLettura; ++i, ++passi) {
        if (!chiavi.isEmpty() && (lavoroOrdine_ <= 0 || passi * lavoroOrdine_ > 3 * letturaMinima_))
            break;
        chiavi << ordini_[i];
    }
    return chiavi;
}

std::optional<StatoNegozio> VedettaStati::StatoCambiato(qint64 chiave)
{
    const Orologio::time_point inizio = Orologio::now();
    std::unique_lock lock(mutex_);
    // Measured from the first wait for the reading thread on: a state read
    // ahead is taken without a reading of the thread's processor clock.
    std::optional<WaitMeasure> attesa;
    // When the order before was written; never, where it was not.
    const Orologio::time_point scrittoPrima
        = scritto_ && turno_ && *scritto_ >= *turno_ ? *scritto_ : Orologio::time_point::max();
    const double lavoro = turno_ ? Ms(inizio - *turno_) - attesaTurno_ : 0;
    std::optional<StatoNegozio> stato;
    for (;;) {
        const auto letto = letti_.constFind(chiave);
        if (letto != letti_.cend() && (Recente(*letto, 0, inizio) || letto->inviata >= scrittoPrima)) {
            stato = letto->stato;
            break;
        }
        if (fallita_ && fallita_->inviata >= inizio && fallita_->chiavi.contains(chiave))
            std::rethrow_exception(errore_);
        const qsizetype posto = ordini_.indexOf(chiave);
        // Until the thread's connection is open (it greets the shop after
        // the write-back's), on the run's own.
        if (!conThread_.value_or(false)) {
            const Lettura lettura {posto < 0 ? QList<qint64> {chiave} : Lotto(posto, 0), Orologio::now()};
            lock.unlock();
            const Stati stati = Leggi(propria_, lettura.chiavi);
            lock.lock();
            Conserva(lettura, stati, Orologio::now());
            continue;
        }
        if (!InArrivo(chiave)) {
            if (!richiesta_.isEmpty())
                richiesta_.prepend(chiave);
            else
                richiesta_ = posto < 0 ? QList<qint64> {chiave} : Lotto(posto, 0);
            cambio_.notify_all();
        }
        if (!attesa)
            attesa.emplace(Wait::Odbc);
        cambio_.wait(lock);
    }
    letti_.remove(chiave);
    // The first order's import also prepares the run's statements and fills
    // its caches: the pace is taken from the second on, or the first turns
    // of a shop far away would each wait for their state.
    if (turni_ >= 2)
        lavoroOrdine_ = lavoroOrdine_ > 0 ? 0.8 * lavoroOrdine_ + 0.2 * lavoro : lavoro;
    ++turni_;
    chiave_ = chiave;
    turno_ = inizio;
    const Orologio::time_point ora = Orologio::now();
    attesaTurno_ = Ms(ora - inizio);
    if (conThread_.value_or(false))
        Anticipa(chiave, ora, false);
    return stato;
}

void VedettaStati::Scritto()
{
    std::lock_guard lock(mutex_);
    const Orologio::time_point ora = Orologio::now();
    scritto_ = ora;
    if (chiave_ && conThread_.value_or(false))
        Anticipa(*chiave_, ora, true);
}

void VedettaStati::Anticipa(qint64 chiave, Orologio::time_point ora, bool scritto)
{
    if (inViaggio_ || !richiesta_.isEmpty())
        return;
    // The first order after this one whose state will not be fresh at its turn.
    auto dopo = std::upper_bound(ordini_.cbegin(), ordini_.cend(), chiave);
    int passi = 1;
    for (; dopo != ordini_.cend() && passi <= MassimoPerLettura; ++dopo, ++passi) {
        const auto letto = letti_.constFind(*dopo);
        if (letto == letti_.cend() || !Recente(*letto, passi, ora))
            break;
    }
    if (dopo == ordini_.cend() || passi > MassimoPerLettura)
        return;
    // A read sent now must vouch for it at its turn: the next order's, once
    // this one is written, or one young enough still.
    if (!(scritto && passi == 1) && (lavoroOrdine_ <= 0 || passi * lavoroOrdine_ > 3 * letturaMinima_))
        return;
    // A read asked for at the next turn would still be back before it.
    if ((passi - 1) * lavoroOrdine_ > 2 * letturaMinima_)
        return;
    richiesta_ = Lotto(dopo - ordini_.cbegin(), passi);
    cambio_.notify_all();
}

VedettaStati::Stati VedettaStati::Leggi(ConnessionePropria& c, const QList<qint64>& chiavi)
{
    auto leggi = [&] {
        const int n = int(std::bit_ceil(size_t(chiavi.size())));
        OdbcQuery& q = c.Istruzione(stati_.Leggi(n, true));
        for (int i = 0; i < n; ++i)
            q.SetParam(QString("O%1").arg(i), chiavi[std::min<qsizetype>(i, chiavi.size() - 1)]);
        q.SetParam("LINGUA", lingua_);
        // An order the shop no longer has is in no state.
        Stati stati;
        for (qint64 chiave : chiavi)
            stati.insert(chiave, StatoNegozio {});
        for (q.Open(); !q.Eof(); q.Next()) {
            std::optional<StatoNegozio> stato;
            if (q.Fields(1).AsInteger() != statoLetto_)
                stato = StatoNegozio {q.Fields(1).AsInteger(), q.Fields(2).AsString()};
            stati.insert(q.Fields(0).AsInt64(), stato);
        }
        q.Close();
        return stati;
    };
    try {
        return leggi();
    } catch (const std::exception&) {
        // A connection the shop's server dropped (a restart), or a
        // statement it refused: once more, on a connection opened again.
        c.Riapri();
    }
    return leggi();
}

void VedettaStati::Conserva(const Lettura& lettura, const Stati& stati, Orologio::time_point ritorno)
{
    const double durata = Ms(ritorno - lettura.inviata);
    letturaMinima_ = letturaMinima_ > 0 ? std::min(letturaMinima_, durata) : durata;
    for (auto stato = stati.cbegin(); stato != stati.cend(); ++stato)
        letti_.insert(stato.key(), {stato.value(), lettura.inviata});
}

void VedettaStati::Lavora()
{
    OdbcConnection connessione;
    connessione.SetConnectionString(connessione_);
    ConnessionePropria mia(connessione);
    // Opened before the first turn asks: a shop far away takes several
    // round trips to greet.
    prima_();
    bool aperta = true;
    try {
        connessione.Open();
    } catch (const std::exception&) {
        aperta = false;
    }
    {
        std::lock_guard lock(mutex_);
        conThread_ = aperta;
    }
    cambio_.notify_all();
    if (!aperta)
        return;
    for (;;) {
        Lettura lettura;
        {
            std::unique_lock lock(mutex_);
            cambio_.wait(lock, [this] { return fine_ || !richiesta_.isEmpty(); });
            if (fine_)
                return;
            lettura = {std::exchange(richiesta_, {}), Orologio::now()};
            inViaggio_ = lettura;
        }
        Stati stati;
        std::exception_ptr errore;
        try {
            stati = Leggi(mia, lettura.chiavi);
        } catch (const std::exception&) {
            errore = std::current_exception();
        }
        const Orologio::time_point ritorno = Orologio::now();
        {
            std::lock_guard lock(mutex_);
            inViaggio_.reset();
            if (errore) {
                fallita_ = lettura;
                errore_ = errore;
            } else {
                Conserva(lettura, stati, ritorno);
                // A read due already leaves now, not at the next turn.
                if (chiave_)
                    Anticipa(*chiave_, ritorno, false);
            }
        }
        cambio_.notify_all();
    }
}

} // namespace negozio

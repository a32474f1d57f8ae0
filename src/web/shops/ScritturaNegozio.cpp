#include "web/shops/ScritturaNegozio.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/sys/WaitTimes.h"

namespace negozio {

namespace {

// Whether the server refused a statement for want of a right of its user
// on a table or a column.
bool PermessoNegato(const std::exception& errore)
{
    const auto* odbc = dynamic_cast<const OdbcError*>(&errore);
    return odbc && (odbc->NativeCode() == 1142 || odbc->NativeCode() == 1143);
}

// A name as a statement the operator copies takes it, between `virgolette`
// with each of them doubled: an account or a database may hold one.
QString Citato(QString nome, QChar virgolette)
{
    return virgolette + nome.replace(virgolette, QString(2, virgolette)) + virgolette;
}

// ":O0,:O1,..." for `n` orders.
QString ElencoOrdini(int n)
{
    QStringList parametri;
    for (int i = 0; i < n; ++i)
        parametri << QString(":O%1").arg(i);
    return parametri.join(',');
}

} // namespace

QString StatoNegozio::Testo() const
{
    if (!id)
        return QStringLiteral("nessuno (l'ordine non è più nel negozio)");
    return nome.isEmpty() ? QString::number(*id) : QString("%1 (%2)").arg(*id).arg(nome);
}

QString StatiNegozio::Leggi(int n, bool attendi) const
{
    // By the key's own index: read through an index of the state, which
    // holds the key too, a few orders would lock that index's entries and
    // not the orders' rows, which the shop's own changes of an order lock.
    return QString("SELECT o.%1, o.%2, s.%3 FROM %4 o FORCE INDEX (PRIMARY) LEFT JOIN %5 ON s.%6=o.%2 AND %7 WHERE o.%1 IN (%8)%9")
        .arg(chiave, stato, nome, ordini, nomi, chiaveNomi, linguaNomi, ElencoOrdini(n),
            QString(attendi ? " LOCK IN SHARE MODE" : ""));
}

QString StatiNegozio::Nome() const
{
    return QString("SELECT s.%1 FROM %2 WHERE s.%3=:STATO AND %4").arg(nome, nomi, chiaveNomi, linguaNomi);
}

QString StatiNegozio::UltimeRighe(int n) const
{
    // The newest line of each by a table of the orders' newest ids: one
    // reading of a history without an index on the order for all of them.
    return QString("SELECT h.%1, h.%2 FROM %3 h JOIN (SELECT MAX(%4) AS ultima FROM %3 WHERE %1 IN (%5) GROUP BY %1) u"
                   " ON h.%4=u.ultima")
        .arg(chiaveStorico, statoStorico, storico, idStorico, ElencoOrdini(n));
}

QString StatiNegozio::Righe(int n) const
{
    QStringList righe;
    for (int i = 0; i < n; ++i)
        righe << valoriStorico.arg(QString(":O%1").arg(i));
    return QString("INSERT INTO %1%2 VALUES %3").arg(storico, colonneStorico, righe.join(','));
}

QString StatiNegozio::Sposta(int n) const
{
    return QString("UPDATE %1 SET %2=:FINALE%3 WHERE %4 IN (%5) AND %2=:STATO").arg(ordini, stato, cambi, chiave, ElencoOrdini(n));
}

QString StatiNegozio::RigheFinali(int n) const
{
    return QString("SELECT h.%1, h.%5, CASE WHEN %6 THEN 1 ELSE 0 END FROM %2 h WHERE h.%1 IN (%3) AND h.%4=:FINALE AND"
                   " h.%5>COALESCE((SELECT MAX(p.%5) FROM %2 p WHERE p.%1=h.%1 AND p.%4=:STATO), 0) ORDER BY h.%1, h.%5")
        .arg(chiaveStorico, storico, ElencoOrdini(n), statoStorico, idStorico, rigaPropria);
}

QString StatiNegozio::TogliRighe(int n) const
{
    return QString("DELETE FROM %1 WHERE %2 IN (%3)").arg(storico, idStorico, ElencoOrdini(n));
}

ScritturaNegozio::ScritturaNegozio(
    const QString& connessione, StatiNegozio stati, int statoLetto, int statoFinale, int lingua, std::function<void()> prima)
    : stati_(std::move(stati)),
      statoLetto_(statoLetto),
      statoFinale_(statoFinale),
      lingua_(lingua),
      prima_(std::move(prima))
{
    connessione_.SetConnectionString(connessione);
    connessione_.SetAutoCommit(false);
    thread_ = std::thread(&ScritturaNegozio::Lavora, this);
}

ScritturaNegozio::~ScritturaNegozio()
{
    {
        std::lock_guard lock(mutex_);
        fine_ = true;
    }
    cambio_.notify_all();
    thread_.join();
}

void ScritturaNegozio::AttendiConnessione()
{
    std::unique_lock lock(mutex_);
    WaitUntil(Wait::Odbc, cambio_, lock, [this] { return connessa_; });
}

void ScritturaNegozio::AttendiTurno()
{
    std::unique_lock lock(mutex_);
    AttendiPosto(lock);
}

template <typename Fatto>
void ScritturaNegozio::Attendi(std::unique_lock<std::mutex>& lock, Fatto fatto)
{
    if (fatto())
        return;
    ++attendono_;
    cambio_.notify_all();
    WaitUntil(Wait::Handoff, cambio_, lock, fatto);
    --attendono_;
}

int ScritturaNegozio::Limite() const
{
    if (passoMs_ <= 0)
        return MassimoInCoda;
    const double scrittura = std::chrono::duration<double, std::milli>(ultimaScrittura_).count();
    return int(std::clamp(std::ceil(3 * scrittura / passoMs_), double(MassimoInCoda), double(MassimoOltre)));
}

void ScritturaNegozio::AttendiPosto(std::unique_lock<std::mutex>& lock)
{
    const auto inizio = std::chrono::steady_clock::now();
    Attendi(lock, [this] { return int(coda_.size()) + inScrittura_ < Limite(); });
    attesaPosto_ += std::chrono::steady_clock::now() - inizio;
}

void ScritturaNegozio::Accoda(const QString& chiave, bool ripresa)
{
    bool primo = false;
    {
        std::unique_lock lock(mutex_);
        AttendiPosto(lock);
        const auto ora = std::chrono::steady_clock::now();
        // Orders taken up again, or only moved, come one after the other:
        // the pace is the imported ones'.
        if (!ripresa && ultimoAccodato_) {
            const double passo = std::chrono::duration<double, std::milli>(ora - *ultimoAccodato_ - attesaPosto_).count();
            passoMs_ = passoMs_ > 0 ? 0.8 * passoMs_ + 0.2 * passo : passo;
        }
        if (!ripresa)
            ultimoAccodato_ = ora;
        attesaPosto_ = {};
        primo = coda_.empty();
        if (primo)
            primoAccodato_ = ora;
        coda_.push_back({chiave.toLongLong(), ripresa});
    }
    // The rest join it unannounced: the thread takes them at the window's end.
    if (primo)
        cambio_.notify_all();
}

QList<ScritturaNegozio::Esito> ScritturaNegozio::Esiti(bool attendi)
{
    std::unique_lock lock(mutex_);
    if (attendi)
        Attendi(lock, [this] { return coda_.empty() && inScrittura_ == 0; });
    return std::exchange(esiti_, {});
}

QList<qint64> ScritturaNegozio::Segnati()
{
    std::lock_guard lock(mutex_);
    return std::exchange(segnati_, {});
}

QList<ScritturaNegozio::Esito> ScritturaNegozio::Scrivi(const QList<Ordine>& ordini, QString& sql)
{
    auto esegui = [&](const QString& testo, const QList<qint64>& chiavi) -> OdbcQuery& {
        OdbcQuery& q = istruzioni_.Istruzione(testo);
        sql = testo;
        for (int i = 0; i < chiavi.size(); ++i)
            q.SetParam(QString("O%1").arg(i), chiavi[i]);
        q.SetParam("STATO", statoLetto_);
        q.SetParam("FINALE", statoFinale_);
        q.SetParam("LINGUA", lingua_);
        q.ExecSQL();
        return q;
    };
    QList<qint64> chiavi, ripresi;
    for (const Ordine& ordine : ordini) {
        chiavi << ordine.chiave;
        if (ordine.ripresa)
            ripresi << ordine.chiave;
    }
    // An order taken again gets its line only where its last one is in
    // another state, so that the customer sees each line once.
    QSet<qint64> conRiga(chiavi.cbegin(), chiavi.cend());
    if (!ripresi.isEmpty()) {
        OdbcQuery& ultime = esegui(stati_.UltimeRighe(int(ripresi.size())), ripresi);
        for (; !ultime.Eof(); ultime.Next()) {
            if (!ultime.Fields(1).IsNull() && ultime.Fields(1).AsInteger() == statoFinale_)
                conRiga.remove(ultime.Fields(0).AsInt64());
        }
        ultime.Close();
    }
    // The lines first: a stop before the states leaves the orders in the
    // import state, to be moved by the next run, never one in the final
    // state without its line (a MyISAM shop undoes nothing).
    QList<qint64> righe;
    for (qint64 chiave : chiavi) {
        if (conRiga.contains(chiave))
            righe << chiave;
    }
    if (!righe.isEmpty())
        esegui(stati_.Righe(int(righe.size())), righe);
    int spostati = 0;
    try {
        spostati = esegui(stati_.Sposta(int(chiavi.size())), chiavi).RowsAffected();
    } catch (const std::exception& errore) {
        if (!PermessoNegato(errore))
            throw;
        // None moved: our lines go, in the same transaction, so that the
        // customer is never told of a state the order is not in.
        const QString rifiutata = sql;
        TogliSenzaSpostamento(chiavi, conRiga, esegui);
        connessione_.Commit();
        sql = rifiutata;
        throw;
    }
    QList<Esito> esiti;
    if (spostati < chiavi.size())
        esiti = TogliSenzaSpostamento(chiavi, conRiga, esegui);
    sql = QStringLiteral("COMMIT");
    connessione_.Commit();
    return esiti;
}

QList<ScritturaNegozio::Esito> ScritturaNegozio::TogliSenzaSpostamento(const QList<qint64>& chiavi,
    const QSet<qint64>& conRiga, const std::function<OdbcQuery&(const QString&, const QList<qint64>&)>& esegui)
{
    // Some the shop moved since the run read them: each keeps the state it
    // stands in, and is told. Read as the update saw them, the owner's
    // change committed: a plain read in this transaction would see the
    // snapshot of its first read (InnoDB), the import state itself.
    OdbcQuery& letti = esegui(stati_.Leggi(int(chiavi.size()), true), chiavi);
    QHash<qint64, StatoNegozio> ora;
    for (; !letti.Eof(); letti.Next())
        ora.insert(letti.Fields(0).AsInt64(), {letti.Fields(1).AsInteger(), letti.Fields(2).AsString()});
    letti.Close();
    // A line in the final state after the last in the import state stands
    // for the one move to it since: ours that a killed run wrote before its
    // update (a MyISAM shop keeps it), or ours of this write, stand for
    // nothing where the order is not in the final state, nor where the
    // owner's line stands for the move; otherwise the oldest of ours does.
    struct Righe {
        QList<qint64> nostre;
        bool altrui = false;
    };
    QHash<qint64, Righe> righe;
    OdbcQuery& finali = esegui(stati_.RigheFinali(int(chiavi.size())), chiavi);
    for (; !finali.Eof(); finali.Next()) {
        Righe& dellOrdine = righe[finali.Fields(0).AsInt64()];
        if (finali.Fields(2).AsInteger() == 1)
            dellOrdine.nostre << finali.Fields(1).AsInt64();
        else
            dellOrdine.altrui = true;
    }
    finali.Close();
    QList<qint64> via;
    QList<Esito> esiti;
    for (qint64 chiave : chiavi) {
        const StatoNegozio stato = ora.value(chiave);
        const bool finale = stato.id == statoFinale_;
        QList<qint64> nostre = righe.value(chiave).nostre;
        // This write's line is the newest of ours, and tells nothing of
        // before; 0: none (the shop's keys start at 1).
        const qint64 questa = conRiga.contains(chiave) && !nostre.isEmpty() ? nostre.last() : 0;
        if (finale && !righe.value(chiave).altrui && !nostre.isEmpty())
            nostre.removeFirst();
        via += nostre;
        nostre.removeAll(questa);
        if (finale && nostre.isEmpty())
            continue;
        Esito esito {QString::number(chiave), {}, {}, {}, {}, {}};
        if (!finale)
            esito.spostato = stato;
        if (!nostre.isEmpty()) {
            QStringList numeri;
            for (qint64 riga : nostre)
                numeri << QString::number(riga);
            const bool una = nostre.size() == 1;
            esito.tolte = QString("%1 dallo storico dell'ordine nel negozio %2 %3 dello stato finale %4, %5 da"
                                  " un'importazione interrotta: nessuno spostamento allo stato finale di questo modulo %6"
                                  " accompagna")
                              .arg(una ? "tolta" : "tolte", una ? "la riga" : "le righe", numeri.join(", "))
                              .arg(statoFinale_)
                              .arg(una ? "scritta" : "scritte", una ? "la" : "le");
        }
        esiti.append(esito);
    }
    if (!via.isEmpty()) {
        OdbcQuery& togli = esegui(stati_.TogliRighe(int(via.size())), via);
        if (togli.RowsAffected() != via.size())
            throw std::runtime_error(QString("righe dello storico del negozio da togliere non trovate: %1 tolte di %2")
                                         .arg(togli.RowsAffected())
                                         .arg(via.size())
                                         .toStdString());
    }
    return esiti;
}

QString ScritturaNegozio::Concessione()
{
    QString utente = QStringLiteral("l'utente del negozio"), base;
    try {
        OdbcQuery& chi = istruzioni_.Istruzione("SELECT CURRENT_USER(), DATABASE()");
        chi.Open();
        const QString nome = chi.Fields(0).AsString();
        base = chi.Fields(1).AsString();
        chi.Close();
        const qsizetype at = nome.lastIndexOf('@');
        utente = QString("%1@%2").arg(Citato(nome.left(at), '\''), Citato(nome.mid(at + 1), '\''));
    } catch (const std::exception&) {
        // Named without its server's words: the grant is the same.
    }
    const QString di = base.isEmpty() ? QString() : Citato(base, '`') + '.';
    return QString("GRANT UPDATE ON %1%2 TO %3; GRANT INSERT, DELETE ON %1%4 TO %3").arg(di, stati_.ordini, utente, stati_.storico);
}

QList<ScritturaNegozio::Esito> ScritturaNegozio::ScriviTutti(QList<Ordine> ordini)
{
    // A right the shop refused is refused to every write of the run: told
    // once, each order left unmarked named with it, none tried again.
    auto senzaPermesso = [this](const QList<Ordine>& quali) {
        QList<Esito> esiti;
        for (const Ordine& ordine : quali) {
            esiti.append(negato_);
            esiti.last().chiave = QString::number(ordine.chiave);
        }
        return esiti;
    };
    QString sql;
    auto fallite = [&](const QList<Ordine>& quali, const std::exception& errore) {
        if (PermessoNegato(errore) && negato_.permesso.isEmpty())
            negato_ = {{}, sql, QString::fromUtf8(errore.what()), {}, Concessione(), {}};
        if (!negato_.permesso.isEmpty())
            return senzaPermesso(quali);
        QList<Esito> esiti;
        for (const Ordine& ordine : quali)
            esiti.append({QString::number(ordine.chiave), sql, QString::fromUtf8(errore.what()), {}, {}, {}});
        return esiti;
    };
    if (!negato_.permesso.isEmpty())
        return senzaPermesso(ordini);
    try {
        return Scrivi(ordini, sql);
    } catch (const std::exception& errore) {
        if (PermessoNegato(errore))
            return fallite(ordini, errore);
    }
    // A connection the shop's server dropped (a restart), or a write it
    // refused: the connection is opened again, a restarting server waited
    // for, which also undoes what the failed transaction began, and the
    // orders are written again once, each as one taken again, since a
    // MyISAM shop keeps what went before the failure. Where that fails
    // too, each order alone, so that one the shop refuses does not hold
    // back the others.
    try {
        istruzioni_.Riapri();
    } catch (const std::exception& errore) {
        return fallite(ordini, errore);
    }
    for (Ordine& ordine : ordini)
        ordine.ripresa = true;
    try {
        return Scrivi(ordini, sql);
    } catch (const std::exception& errore) {
        if (ordini.size() == 1 || PermessoNegato(errore))
            return fallite(ordini, errore);
    }
    QList<Esito> esiti;
    bool riaprire = true; // after each failure
    for (const Ordine& ordine : ordini) {
        try {
            if (riaprire)
                istruzioni_.Riapri();
            riaprire = false;
            esiti += Scrivi({ordine}, sql);
        } catch (const std::exception& errore) {
            riaprire = true;
            esiti += fallite({ordine}, errore);
        }
    }
    return esiti;
}

void ScritturaNegozio::Lavora()
{
    // Opened on this thread, while the run reads on: a shop far away takes
    // several round trips to greet. A failure is told with the orders it
    // leaves unmoved.
    if (prima_)
        prima_();
    try {
        connessione_.Open();
    } catch (const std::exception&) {
    }
    {
        std::lock_guard lock(mutex_);
        connessa_ = true;
    }
    cambio_.notify_all();
    for (;;) {
        QList<Ordine> ordini;
        {
            std::unique_lock lock(mutex_);
            cambio_.wait(lock, [this] { return fine_ || !coda_.empty(); });
            cambio_.wait_until(lock, primoAccodato_ + Raccolta, [this] { return fine_ || attendono_ > 0; });
            if (coda_.empty())
                return;
            for (const Ordine& ordine : coda_)
                ordini.append(ordine);
            coda_.clear();
            inScrittura_ = int(ordini.size());
        }
        cambio_.notify_all();
        const auto inizio = std::chrono::steady_clock::now();
        const QList<Esito> esiti = ScriviTutti(ordini);
        {
            std::lock_guard lock(mutex_);
            ultimaScrittura_ = std::chrono::steady_clock::now() - inizio;
            for (const Ordine& ordine : ordini)
                if (std::none_of(esiti.cbegin(), esiti.cend(), [&ordine](const Esito& esito) {
                        return !esito.errore.isEmpty() && esito.chiave.toLongLong() == ordine.chiave;
                    }))
                    segnati_.append(ordine.chiave);
            esiti_ += esiti;
            inScrittura_ = 0;
        }
        cambio_.notify_all();
    }
}

} // namespace negozio

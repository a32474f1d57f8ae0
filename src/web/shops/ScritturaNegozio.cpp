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
// with each of them doubled: an account or a database may hold one. Between
// quotes a backslash escapes what follows it (the server's default mode), so
// it is doubled too.
QString Citato(QString nome, QChar virgolette)
{
    if (virgolette == '\'')
        nome.replace('\\', QStringLiteral("\\\\"));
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

// Of each order, whether the shop gave it a date.
template <typename Ordini>
QList<bool> Datati(const Ordini& ordini)
{
    QList<bool> datati;
    for (const auto& ordine : ordini)
        datati << ordine.data.isValid();
    return datati;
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
    return QString("SELECT o.%1, o.%2, s.%3, o.%10 FROM %4 o FORCE INDEX (PRIMARY) LEFT JOIN %5 ON s.%6=o.%2 AND %7"
                   " WHERE o.%1 IN (%8)%9")
        .arg(chiave, stato, nome, ordini, nomi, chiaveNomi, linguaNomi, ElencoOrdini(n),
            QString(attendi ? " LOCK IN SHARE MODE" : ""))
        .arg(data);
}

QString StatiNegozio::Nome() const
{
    return QString("SELECT s.%1 FROM %2 WHERE s.%3=:STATO AND %4").arg(nome, nomi, chiaveNomi, linguaNomi);
}

QString StatiNegozio::Righe(const QList<bool>& datati) const
{
    // Only for those still in the final state as imported: an order the
    // owner moved on since its move gets no line of a state it left.
    return QString("INSERT INTO %1%2 SELECT %3 FROM %4 o WHERE o.%5 IN (%6) AND o.%7=:FINALE AND (%8)")
        .arg(storico, colonneStorico, valoriStorico.arg("o." + chiave), ordini, chiave, ElencoOrdini(int(datati.size())),
            stato, Importati(datati));
}

QString StatiNegozio::Riga(int n) const
{
    QStringList righe;
    for (int i = 0; i < n; ++i)
        righe << '(' + valoriStorico.arg(QString(":O%1").arg(i)) + ')';
    return QString("INSERT INTO %1%2 VALUES %3").arg(storico, colonneStorico, righe.join(','));
}

QString StatiNegozio::Finali(const QList<bool>& datati) const
{
    return QString("SELECT %1 FROM %2 WHERE %1 IN (%3) AND %4=:FINALE AND (%5)")
        .arg(chiave, ordini, ElencoOrdini(int(datati.size())), stato, Importati(datati));
}

QString StatiNegozio::Blocca() const
{
    return QString("LOCK TABLES %1 READ LOCAL, %2 WRITE").arg(ordini, storico);
}

QString StatiNegozio::Motore() const
{
    return QString("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME='%1'")
        .arg(QString(ordini).remove('`'));
}

QString StatiNegozio::Sposta(const QList<bool>& datati) const
{
    // The key's list finds the rows by the key's index; each order's date
    // then holds it to the order imported.
    return QString("UPDATE %1 SET %2=:FINALE%3 WHERE %4 IN (%5) AND %2=:STATO AND (%6)")
        .arg(ordini, stato, cambi, chiave, ElencoOrdini(int(datati.size())), Importati(datati));
}

QString StatiNegozio::Importati(const QList<bool>& datati) const
{
    QStringList importati;
    for (int i = 0; i < datati.size(); ++i)
        importati << (datati[i] ? QString("%1=:O%3 AND %2=:D%3").arg(chiave, data).arg(i) : QString("%1=:O%2").arg(chiave).arg(i));
    return importati.join(" OR ");
}

QString StatiNegozio::ConRigaFinale(int n) const
{
    // One reading of the orders' lines, by a history that may have no
    // index on the order.
    return QString("SELECT %1 FROM %2 WHERE %1 IN (%3) GROUP BY %1 HAVING MAX(CASE WHEN %4=:FINALE THEN %5 END)"
                   " > COALESCE(MAX(CASE WHEN %4=:STATO THEN %5 END), 0)")
        .arg(chiaveStorico, storico, ElencoOrdini(n), statoStorico, idStorico);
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

void ScritturaNegozio::Accoda(const QString& chiave, const QDateTime& data, bool ripresa)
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
        coda_.push_back({chiave.toLongLong(), data, ripresa});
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
    // An order queued twice (owed by a run before and entered by hand) is
    // written once.
    QList<Ordine> unici;
    for (const Ordine& ordine : ordini) {
        const auto uguale = std::find_if(unici.begin(), unici.end(),
            [&](const Ordine& preso) { return preso.chiave == ordine.chiave && preso.data == ordine.data; });
        if (uguale == unici.end())
            unici.append(ordine);
        else
            uguale->ripresa = uguale->ripresa || ordine.ripresa;
    }
    const bool transazionale = Transazionale();
    bool bloccate = false;
    auto esegui = [&](const QString& testo, const QList<Ordine>& quali) -> OdbcQuery& {
        OdbcQuery& q = istruzioni_.Istruzione(testo);
        sql = testo;
        for (int i = 0; i < quali.size(); ++i) {
            q.SetParam(QString("O%1").arg(i), quali[i].chiave);
            if (quali[i].data.isValid())
                q.SetParam(QString("D%1").arg(i), quali[i].data);
        }
        q.SetParam("STATO", statoLetto_);
        q.SetParam("FINALE", statoFinale_);
        q.SetParam("LINGUA", lingua_);
        q.ExecSQL();
        return q;
    };
    try {
        // The states first: a stop before the lines leaves orders moved
        // without their line, which the next write-back completes.
        const int spostati = esegui(stati_.Sposta(Datati(unici)), unici).RowsAffected();
        // Where all moved, each of those imported now has no line since;
        // otherwise the shop's states and dates tell which are in the final
        // state as imported, moved now or before. Read as the update saw
        // them, the owner's change committed: a plain read in this
        // transaction would see the snapshot of its first read (InnoDB).
        QList<Esito> esiti;
        QList<Ordine> finali, daVedere;
        if (spostati == unici.size()) {
            finali = unici;
            for (const Ordine& ordine : unici)
                if (ordine.ripresa)
                    daVedere.append(ordine);
        } else {
            struct Letto {
                StatoNegozio stato;
                QDateTime data;
            };
            QHash<qint64, Letto> ora;
            OdbcQuery& letti = esegui(stati_.Leggi(int(unici.size()), true), unici);
            for (; !letti.Eof(); letti.Next())
                ora.insert(letti.Fields(0).AsInt64(),
                    {{letti.Fields(1).AsInteger(), letti.Fields(2).AsString()}, letti.Fields(3).AsDateTime()});
            letti.Close();
            for (const Ordine& ordine : unici) {
                const auto letto = ora.constFind(ordine.chiave);
                Esito esito {QString::number(ordine.chiave), {}, {}, {}, {}, {}, ordine.ripresa};
                if (letto == ora.cend())
                    esito.spostato = StatoNegozio {};
                else if (letto->data != ordine.data)
                    esito.riusato = letto->data;
                else if (letto->stato.id != statoFinale_ && letto->stato.id == statoLetto_)
                    // Not moved, whatever kept it: the run says so, and the next run moves it.
                    esito.errore = "il negozio tiene ancora l'ordine nello stato " + letto->stato.Testo();
                else if (letto->stato.id != statoFinale_)
                    esito.spostato = letto->stato;
                if (esito.spostato || esito.riusato || !esito.errore.isEmpty()) {
                    if (!esito.errore.isEmpty())
                        esito.sql = sql;
                    esiti.append(esito);
                    continue;
                }
                finali.append(ordine);
                daVedere.append(ordine);
            }
        }
        if (!finali.isEmpty() && !transazionale && !bloccoNegato_) {
            try {
                esegui(stati_.Blocca(), {});
                bloccate = true;
            } catch (const OdbcError& errore) {
                // Refused the right to lock tables: the lines go in one
                // INSERT ... SELECT, as sure, the server flushing them.
                if (errore.NativeCode() != 1044)
                    throw;
                bloccoNegato_ = true;
            }
        }
        // An order in the final state gets its line only where it has none
        // since its last line in the import state: the line of a move a
        // stop left without it, or the owner's of his own move, stands.
        QSet<qint64> conRiga;
        if (!daVedere.isEmpty()) {
            OdbcQuery& righe = esegui(stati_.ConRigaFinale(int(daVedere.size())), daVedere);
            for (; !righe.Eof(); righe.Next())
                conRiga.insert(righe.Fields(0).AsInt64());
            righe.Close();
        }
        QList<Ordine> senzaRiga;
        for (const Ordine& ordine : finali)
            if (!conRiga.contains(ordine.chiave))
                senzaRiga.append(ordine);
        if (bloccate && !senzaRiga.isEmpty()) {
            // Under the lock nobody moves them between this read and their lines.
            QSet<qint64> stanno;
            OdbcQuery& ancora = esegui(stati_.Finali(Datati(senzaRiga)), senzaRiga);
            for (; !ancora.Eof(); ancora.Next())
                stanno.insert(ancora.Fields(0).AsInt64());
            ancora.Close();
            senzaRiga.removeIf([&](const Ordine& ordine) { return !stanno.contains(ordine.chiave); });
        }
        if (!senzaRiga.isEmpty())
            esegui(transazionale || bloccate ? stati_.Riga(int(senzaRiga.size())) : stati_.Righe(Datati(senzaRiga)), senzaRiga);
        if (bloccate) {
            bloccate = false;
            esegui(QStringLiteral("UNLOCK TABLES"), {});
        }
        sql = QStringLiteral("COMMIT");
        connessione_.Commit();
        return esiti;
    } catch (const std::exception&) {
        // A shop of transactions undoes the move with its line; the
        // statement refused stays the one told.
        const QString rifiutata = sql;
        try {
            connessione_.Rollback();
            if (bloccate)
                esegui(QStringLiteral("UNLOCK TABLES"), {});
        } catch (const std::exception&) {
        }
        sql = rifiutata;
        throw;
    }
}

bool ScritturaNegozio::Transazionale()
{
    if (!transazionale_) {
        try {
            OdbcQuery& motore = istruzioni_.Istruzione(stati_.Motore());
            motore.Open();
            transazionale_ = !motore.Eof() && motore.Fields(0).AsString().compare("InnoDB", Qt::CaseInsensitive) == 0;
            motore.Close();
        } catch (const std::exception&) {
            return false;
        }
    }
    return *transazionale_;
}

QSet<qint64> ScritturaNegozio::Spostati(const QList<Ordine>& ordini)
{
    QSet<qint64> spostati;
    try {
        OdbcQuery& q = istruzioni_.Istruzione(stati_.Finali(Datati(ordini)));
        for (int i = 0; i < ordini.size(); ++i) {
            q.SetParam(QString("O%1").arg(i), ordini[i].chiave);
            if (ordini[i].data.isValid())
                q.SetParam(QString("D%1").arg(i), ordini[i].data);
        }
        q.SetParam("FINALE", statoFinale_);
        for (q.Open(); !q.Eof(); q.Next())
            spostati.insert(q.Fields(0).AsInt64());
        q.Close();
        connessione_.Commit();
    } catch (const std::exception&) {
        // Told as not moved: the next run finds it either way.
    }
    return spostati;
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
    // The history is read as well: an order moved without its line gets it
    // only where it has none since.
    return QString("GRANT UPDATE ON %1%2 TO %3; GRANT SELECT, INSERT ON %1%4 TO %3")
        .arg(di, stati_.ordini, utente, stati_.storico);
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
        if (PermessoNegato(errore) && negato_.permesso.isEmpty()) {
            negato_ = {{}, sql, QString::fromUtf8(errore.what()), {}, Concessione(), {}};
            // A shop that undoes nothing keeps the moves made before the
            // refusal, without their lines: told as the shop holds them.
            const QSet<qint64> spostati = Spostati(quali);
            QList<Esito> esiti = senzaPermesso(quali);
            for (Esito& esito : esiti)
                esito.senzaRiga = spostati.contains(esito.chiave.toLongLong());
            return esiti;
        }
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
            // Each once, however many times it was queued.
            QSet<qint64> presi;
            for (const Ordine& ordine : ordini) {
                if (presi.contains(ordine.chiave))
                    continue;
                presi.insert(ordine.chiave);
                if (std::none_of(esiti.cbegin(), esiti.cend(), [&ordine](const Esito& esito) {
                        return !esito.errore.isEmpty() && esito.chiave.toLongLong() == ordine.chiave;
                    }))
                    segnati_.append(ordine.chiave);
            }
            esiti_ += esiti;
            inScrittura_ = 0;
        }
        cambio_.notify_all();
    }
}

} // namespace negozio

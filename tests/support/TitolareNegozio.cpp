#include "TitolareNegozio.h"

#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <chrono>

namespace {

// A loaded machine (the whole suite beside a nested run of it) may take
// long to bring the run to the statement.
constexpr std::chrono::minutes Pazienza {2};

void EseguiIstruzioni(OdbcConnection& connessione, const QStringList& istruzioni)
{
    for (const QString& istruzione : istruzioni) {
        OdbcQuery query(&connessione);
        query.SetSQL(istruzione);
        query.ExecSQL();
    }
}

} // namespace

TitolareNegozio::TitolareNegozio(const ShopDatabase& shop, const QStringList& blocca, const QString& attesa,
    std::function<QStringList(qint64 connessione)> agisci, const QStringList& sblocca)
{
    const QString stringa = shop.OwnConnectionString();
    for (auto* connessione : {&blocco_, &azione_}) {
        *connessione = std::make_unique<OdbcConnection>();
        (*connessione)->SetConnectionString(stringa);
        (*connessione)->Open();
    }
    EseguiIstruzioni(*blocco_, blocca);
    thread_ = std::thread([this, nome = shop.Name(), attesa, agisci, sblocca] {
        try {
            const qint64 connessione = Attesa(nome, attesa);
            if (connessione != 0) {
                EseguiIstruzioni(*azione_, agisci(connessione));
                agito_ = true;
            }
            EseguiIstruzioni(*blocco_, sblocca);
        } catch (const std::exception& errore) {
            errore_ = QString::fromUtf8(errore.what());
        }
    });
}

qint64 TitolareNegozio::Attesa(const QString& database, const QString& attesa)
{
    // A statement waits for a table's lock in the server's list of threads,
    // for a row's in InnoDB's monitor. Not in INNODB_TRX: the server fills
    // it from a cache it refreshes only once nobody has read it for a tenth
    // of a second, which this poll, and the helpers of other tests on the
    // same server, would never leave it.
    OdbcQuery attende(azione_.get());
    attende.SetSQL("SELECT ID, STATE LIKE 'Waiting for%lock' FROM information_schema.PROCESSLIST WHERE DB=:DB"
                   " AND INFO LIKE :TESTO");
    attende.SetParam("DB", database);
    attende.SetParam("TESTO", attesa + '%');
    OdbcQuery monitor(azione_.get());
    monitor.SetSQL("SHOW ENGINE INNODB STATUS");
    const QRegularExpression inAttesa("^LOCK WAIT .*^MariaDB thread id (\\d+),",
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    const auto limite = std::chrono::steady_clock::now() + Pazienza;
    while (std::chrono::steady_clock::now() < limite) {
        QMap<qint64, bool> istruzioni; // by connection: whether it waits for a table
        for (attende.Open(); !attende.Eof(); attende.Next())
            istruzioni.insert(attende.Fields(0).AsInt64(), attende.Fields(1).AsInteger() != 0);
        attende.Close();
        for (auto i = istruzioni.cbegin(); i != istruzioni.cend(); ++i)
            if (i.value())
                return i.key();
        if (!istruzioni.isEmpty()) {
            monitor.Open();
            const QString transazioni = monitor.Fields(2).AsString();
            monitor.Close();
            for (const QString& transazione : transazioni.split("---TRANSACTION")) {
                const QRegularExpressionMatch trovata = inAttesa.match(transazione);
                if (trovata.hasMatch() && istruzioni.contains(trovata.captured(1).toLongLong()))
                    return trovata.captured(1).toLongLong();
            }
        }
        QThread::msleep(5);
    }
    // What the shop's connections were doing instead, for the failure's report.
    OdbcQuery elenco(azione_.get());
    elenco.SetSQL("SELECT ID, COMMAND, STATE, TIME, LEFT(INFO, 80) FROM information_schema.PROCESSLIST WHERE DB=:DB");
    elenco.SetParam("DB", database);
    QStringList connessioni;
    for (elenco.Open(); !elenco.Eof(); elenco.Next()) {
        QStringList campi;
        for (int i = 0; i < 5; ++i)
            campi << elenco.Fields(i).AsString();
        connessioni << campi.join(' ');
    }
    errore_ = QString("no statement starting with \"%1\" waited for a lock within %2 minutes; the shop's connections: %3")
                  .arg(attesa, QString::number(Pazienza.count()), connessioni.join("; "));
    return 0;
}

TitolareNegozio::~TitolareNegozio()
{
    if (thread_.joinable())
        thread_.join();
}

bool TitolareNegozio::AgitoMentreAttende()
{
    if (thread_.joinable())
        thread_.join();
    return agito_;
}

#include "TitolareNegozio.h"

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
    const QString stringa = ShopDatabase::ConnectionString(shop.Name());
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
    // for a row's in InnoDB's list of transactions.
    OdbcQuery attende(azione_.get());
    attende.SetSQL("SELECT p.ID FROM information_schema.PROCESSLIST p WHERE p.DB=:DB AND p.INFO LIKE :TESTO"
                   " AND (p.STATE LIKE 'Waiting for%lock' OR p.ID IN (SELECT t.trx_mysql_thread_id FROM"
                   " information_schema.INNODB_TRX t WHERE t.trx_state='LOCK WAIT'))");
    attende.SetParam("DB", database);
    attende.SetParam("TESTO", attesa + '%');
    const auto limite = std::chrono::steady_clock::now() + Pazienza;
    while (std::chrono::steady_clock::now() < limite) {
        attende.Open();
        const qint64 connessione = attende.Eof() ? 0 : attende.Fields(0).AsInt64();
        attende.Close();
        if (connessione != 0)
            return connessione;
        QThread::msleep(5);
    }
    // What the shop's connections were doing instead, for the failure's report.
    OdbcQuery elenco(azione_.get());
    elenco.SetSQL("SELECT ID, COMMAND, STATE, LEFT(INFO, 80) FROM information_schema.PROCESSLIST WHERE DB=:DB");
    elenco.SetParam("DB", database);
    QStringList connessioni;
    for (elenco.Open(); !elenco.Eof(); elenco.Next())
        connessioni << QString("%1 %2 %3 %4").arg(elenco.Fields(0).AsString(), elenco.Fields(1).AsString(),
                                   elenco.Fields(2).AsString(), elenco.Fields(3).AsString());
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

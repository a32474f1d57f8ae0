#include "web/LettoriNegozioFixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "platform/db/Query.h"
#include "support/FirebirdServer.h"
#include "support/HeadlessHost.h"
#include "support/SessioneUtente.h"

namespace {

const QStringList IndiciRicercaClientiTest {"CLIENTI_PI_MAIUSCOLO", "CLIENTI_PIESTERA_MAIUSCOLO", "CLIENTI_CF_MAIUSCOLO"};
const QStringList IndiciNumeroWebTest {"ORDC_ULTIMO_WEB", "CORRISP_ULTIMO_WEB"};

// An older company database (no record of the imported orders, no named-lock
// tables, no lookup indexes) on a server of the test's own, as a multi-user
// installation has it, with the own shop's one order waiting; users'
// sessions are connections of this program, the upgrades and imports host
// programs.
class AggiornamentoInUsoTest : public LettoreNegozioTest {
protected:
    std::unique_ptr<ShopDatabase> shop;
    std::unique_ptr<ShopDatabase> utenti;

    // A user's session: its own connection, its transaction concurrency + nowait.
    void SetUp() override
    {
        LettoreNegozioTest::SetUp();
        shop = std::make_unique<ShopDatabase>("aggiornamento", QStringList {"commerce.sql"});
        utenti = std::make_unique<ShopDatabase>("utenti", QStringList {"joomla.sql"});
        WebSettings("0", *shop, {{"JOOMLADB", utenti->Name()}});
        utenti->RunScript("INSERT INTO jos_users (id, username) VALUES (1, 'mrossi');\n"
                          "INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (1, '000123');");
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('000123', 'Rossi Srl')");
        CompanyExec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM) VALUES (1, 'ART1', 'Vite', 22, 'PZ')");
        Ordine(1);
        InstallHosts(programFolder);

        DittaSulServer();
    }

    // The company as a version before the record, the named-lock tables, the
    // registers' marks of new records and the lookup indexes made it.
    void ArchivioPrecedente()
    {
        QStringList ddl {"DROP TRIGGER ORDC_ORDINIWEB", "DROP TRIGGER CORRISP_ORDINIWEB", "DROP TABLE ORDINIWEBIMPORTATI",
            "DROP TABLE ORDINIWEBFALLITI", "DROP TABLE SEMAFORI_SITUAZIONI", "DROP TABLE SEMAFORI_LOG",
            "DROP GENERATOR ID_SEMAFORI_LOG_COUNTER", "DROP TABLE RECORDNUOVI", "DROP GENERATOR RECORDNUOVICOUNTER"};
        for (const QString& indice : IndiciRicercaClientiTest + IndiciNumeroWebTest)
            ddl << "DROP INDEX " + indice;
        for (const QString& istruzione : ddl)
            ExecuteOn(companyArchivio, istruzione);
    }

    // Web order `numero` of the own shop, placed an hour ago.
    void Ordine(int numero)
    {
        shop->RunScript(QString("INSERT INTO ordini (IdSessione, NumeroOrdine, DataOraInizioOrdine, STATUS, IdUtente)"
                                " VALUES ('%1', %1, NOW() - INTERVAL 1 HOUR, 'INVIATO', 'mrossi');\n"
                                "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto, Disp)"
                                " VALUES ('%1', 1, 'ART1', 1, 4, 5);")
                            .arg(numero));
    }

    std::unique_ptr<SessioneUtente> ApriSessione() { return ApriSessioneUtente(companyArchivio); }
    static void Esegui(SessioneUtente& sessione, const QString& sql) { EseguiInSessione(sessione, sql); }

    HeadlessRun Host(const QStringList& argomenti) { return RunHeadless(programFolder + "divirave-host", argomenti); }
    HeadlessRun Aggiorna() { return Host({"upgradedb", companyArchivio}); }

    QStringList Importati()
    {
        QStringList numeri;
        for (const QStringList& riga : Rows("SELECT RIFNUMWEB FROM ORDC WHERE RIFNUMWEB IS NOT NULL ORDER BY RIFNUMWEB"))
            numeri << riga.first();
        return numeri;
    }
    QString IndiciPresenti(const QStringList& indici = IndiciRicercaClientiTest)
    {
        return Value("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('" + indici.join("', '") + "')");
    }
};

// A customer and an order in editing (their rows locked in a user's
// session) keep the indexes of their tables from being made: the upgrade
// makes everything the imports need all the same, names the indexes left and
// why, and tells it by its exit status; the import then works; the upgrade
// run again later makes the indexes.
TEST_F(AggiornamentoInUsoTest, UnClienteInModificaLasciaDaFareSoloGliIndici)
{
    ArchivioPrecedente();
    ExecuteOn(companyArchivio, "INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO) VALUES (900, 'M', 'OC')");
    const auto utente = ApriSessione();
    Esegui(*utente, "UPDATE CLIENTI SET CODICE=CODICE WHERE CODICE='000123'");
    Esegui(*utente, "UPDATE ORDC SET ID=ID WHERE ID=900");

    HeadlessRun run = Aggiorna();
    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.out.contains("created: SEMAFORI_SITUAZIONI, SEMAFORI_LOG, ID_SEMAFORI_LOG_COUNTER, ORDINIWEBIMPORTATI,"
                                 " ORDINIWEBFALLITI, ORDC_ORDINIWEB, CORRISP_ORDINIWEB, RECORDNUOVI, RECORDNUOVICOUNTER"))
        << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.err.contains("Indici della ricerca dei clienti non creati: CLIENTI_PI_MAIUSCOLO, CLIENTI_PIESTERA_MAIUSCOLO,"
                                 " CLIENTI_CF_MAIUSCOLO. Una riga di CLIENTI è in uso in un'altra sessione (un cliente in"
                                 " modifica): ripetere l'aggiornamento dell'archivio"))
        << qPrintable(run.err);
    // An order in editing holds back the index of the orders alone.
    EXPECT_TRUE(run.err.contains("Indice dell'ultimo numero web importato non creato: ORDC_ULTIMO_WEB. Una testata di ORDC"
                                 " è in uso in un'altra sessione (un documento in modifica): ripetere l'aggiornamento"
                                 " dell'archivio (divirave-host upgradedb <archivio>) quando nessuno modifica ordini."))
        << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("CORRISP")) << qPrintable(run.err);
    // The record of imported orders made anew, with its index.
    EXPECT_TRUE(run.out.contains(", CORRISP_ULTIMO_WEB, ORDINIWEBIMPORTATI_ULTIMO\n")) << qPrintable(run.out);
    // Something was left: not up to date.
    EXPECT_FALSE(run.out.contains("up to date")) << qPrintable(run.out);
    // The engine's reason on a line of its own, not written over the
    // object's name on a terminal.
    EXPECT_FALSE(run.err.contains('\r')) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QRegularExpression("\\(Fallita creazione indice CLIENTI_\\w+\n\\w"))) << qPrintable(run.err);
    EXPECT_EQ(IndiciPresenti(), "0");
    EXPECT_EQ(IndiciPresenti(IndiciNumeroWebTest), "1");

    run = Host({"ImportOrdiniWebE", "1"});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("Archivio da aggiornare")) << qPrintable(run.err);
    EXPECT_EQ(Importati(), QStringList({"1"})) << qPrintable(run.out + run.err);

    utente->transazione->Commit();
    run = Aggiorna();
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.out.contains("created: " + (IndiciRicercaClientiTest + QStringList {"ORDC_ULTIMO_WEB"}).join(", ")))
        << qPrintable(run.out + run.err);
    EXPECT_EQ(IndiciPresenti(), "3");
    EXPECT_EQ(IndiciPresenti(IndiciNumeroWebTest), "2");
}

// Upgrades started at once on one server, on a company whose earlier
// upgrade was killed half way (it has pages of tables never made to mend):
// each waits its turn, and every object is made once; none fails on
// another's work.
TEST_F(AggiornamentoInUsoTest, AggiornamentiInsiemeAttendonoIlLoroTurno)
{
    ArchivioPrecedente();
    // Killed on the file itself: only an engine that dies mid-write leaves
    // such pages (a server undoes a dropped connection's work whole).
    server.reset();
    const QString paginePerse = "SELECT COUNT(*) FROM RDB$PAGES P WHERE NOT EXISTS"
                                " (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID=P.RDB$RELATION_ID)";
    for (int scritture = 4; scritture < 400 && RowsOn(companyPath, paginePerse).value(0).value(0) == "0"; scritture += 4)
        ASSERT_EQ(RunHeadlessKilledAt(programFolder + "divirave-host", {"upgradedb", companyPath}, scritture).exitCode, -1);
    ASSERT_NE(RowsOn(companyPath, paginePerse).value(0).value(0), "0");
    server = std::make_unique<TestFirebirdServer>(Path("firebird"));
    ASSERT_EQ(server->Error(), "");
    companyArchivio = server->Archivio(companyPath);

    std::vector<std::unique_ptr<QProcess>> processi;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        ambiente.remove(nome);
    for (int i = 0; i < 16; ++i) {
        auto processo = std::make_unique<QProcess>();
        processo->setProcessEnvironment(ambiente);
        processo->setWorkingDirectory(programFolder);
        processo->start(programFolder + "divirave-host", {"upgradedb", companyArchivio});
        processi.push_back(std::move(processo));
    }
    QStringList creati;
    for (auto& processo : processi) {
        ASSERT_TRUE(processo->waitForFinished(180000));
        const QString out = QString::fromUtf8(processo->readAllStandardOutput());
        const QString err = QString::fromUtf8(processo->readAllStandardError());
        EXPECT_EQ(processo->exitCode(), 0) << qPrintable(out + err);
        for (const QString& riga : out.split('\n'))
            if (riga.startsWith("created: "))
                creati += riga.mid(9).split(", ");
    }
    creati.sort();
    QStringList attesi {"SEMAFORI_SITUAZIONI", "SEMAFORI_LOG", "ID_SEMAFORI_LOG_COUNTER", "ORDINIWEBIMPORTATI", "ORDINIWEBFALLITI",
        "ORDC_ORDINIWEB", "CORRISP_ORDINIWEB", "RECORDNUOVI", "RECORDNUOVICOUNTER"};
    attesi += IndiciRicercaClientiTest + IndiciNumeroWebTest + QStringList {"ORDINIWEBIMPORTATI_ULTIMO"};
    attesi.sort();
    EXPECT_EQ(creati, attesi);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TABX WHERE CODICE=-1"), "0");
}

// The turn of a creation never outlives its holder: neither a holder killed
// while it holds the turn (its pending row) nor a turn row left committed
// stops the next upgrade.
TEST_F(AggiornamentoInUsoTest, IlTurnoDiUnaSessioneFinitaVienePreso)
{
    ArchivioPrecedente();
    // A holder as the creation takes it: the row pending in its transaction.
    QProcess titolare;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    TestFirebirdServer::Prepare(ambiente);
    titolare.setProcessEnvironment(ambiente);
    titolare.setProcessChannelMode(QProcess::MergedChannels);
    titolare.start("isql-fb", {"-q", "-user", "SYSDBA", "-password", ambiente.value("DIVIRAVE_SYSDBA_PASSWORD"), companyArchivio});
    ASSERT_TRUE(titolare.waitForStarted());
    titolare.write("SET TRANSACTION READ COMMITTED NO WAIT;\n"
                   "INSERT INTO TABX (CODICE, NOME) VALUES (-1, 'SEMAFORI_SITUAZIONI');\n"
                   "SELECT 'TURNO' || 'PRESO' FROM RDB$DATABASE;\n");
    QByteArray uscita;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        titolare.waitForReadyRead(100);
        uscita += titolare.readAll();
        return uscita.contains("TURNOPRESO");
    }, 60000)) << uscita.constData();
    titolare.kill();
    titolare.waitForFinished();

    HeadlessRun run = Aggiorna();
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.out.contains("created: SEMAFORI_SITUAZIONI")) << qPrintable(run.out + run.err);

    // A turn committed, as a holder whose rollback failed could leave it.
    ExecuteOn(companyArchivio, "DROP TABLE ORDINIWEBFALLITI");
    ExecuteOn(companyArchivio, "INSERT INTO TABX (CODICE, NOME) VALUES (-1, 'ORDINIWEBFALLITI')");
    run = Aggiorna();
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.out.contains("created: ORDINIWEBFALLITI")) << qPrintable(run.out + run.err);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TABX WHERE CODICE=-1"), "0");
}

// An import that waits on users' pending deletions holds the import's
// named lock all the while: a second import started meanwhile says at once
// that one is running, and leaves the first to end its work.
} // namespace

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest/QTest>
#include <csignal>
#include <memory>

#include "support/FirebirdServer.h"
#include "support/ShopDatabase.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// How the programs reach the company database: embedded files shared by
// several processes, or a Firebird server of the test's own ("Archivio" =
// host/port:path, the road of multi-user installations).
enum class ConcorrenteStrada { FileCondivisi, Server };

// A company with line A (4 digits) and the own shop of user 1 holding web
// orders of one row each; the import programs and a second writer of orders
// run as real processes against it.
class ImportConcorrenteTest : public SessionFolderTest, public ::testing::WithParamInterface<ConcorrenteStrada> {
protected:
    ShopDatabase commerce {"commerce", {"commerce.sql"}};
    ShopDatabase joomla {"joomla", {"joomla.sql"}};
    QString archivio; // the company database as the programs name it
    std::unique_ptr<TestFirebirdServer> server;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();

    void SetUp() override
    {
        SessionFolderTest::SetUp();
        CompanyExec("INSERT INTO LINEE (NOME, TIPO, NCIFRENUMDOC) VALUES ('A', 'ORDC', 4)");
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('000123', 'Rossi Srl')");
        CompanyExec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM) VALUES (1, 'ART1', 'Vite', 22, 'PZ')");
        const QList<QPair<QString, QString>> impostazioni = {{"HOSTDB", ShopDatabase::Host()},
            {"USERDB", ShopDatabase::User()}, {"PWDDB", ShopDatabase::Password()}, {"COMMERCEDB", commerce.Name()},
            {"JOOMLADB", joomla.Name()}, {"WEBLINEAORDINI", "A"}, {"WEBTIPOORDINI", "OC"},
            {"WEBGIORNIASSENZAORDINI", "30"}, {"WEBMODOORDINI", "0"}};
        for (const auto& [nome, valore] : impostazioni)
            CompanyExec(QString("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER,1), '%1', '%2', 1)")
                            .arg(nome, valore));
        joomla.RunScript("INSERT INTO jos_users (id, username) VALUES (1, 'mrossi');\n"
                         "INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (1, '000123');");
        for (const char* file : {"divirave-host", "libDivirAve.so"})
            ASSERT_TRUE(QFile::copy(BuildFolder() + "/" + file, programFolder + file));
        ambiente.insert("QT_QPA_PLATFORM", "offscreen");
        // As on a desktop: Qt's own note on a missing runtime folder would
        // mix with what the programs tell the user.
        QDir().mkpath(Path("runtime"));
        QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ambiente.insert("XDG_RUNTIME_DIR", Path("runtime"));
        // The host's user database beside it is shared by the programs on
        // either road.
        // The embedded engines of the programs share the company file.
        const QString configurazione = SharedEngineFolder("firebird-superclassic-web");
        ambiente.insert("FIREBIRD", configurazione);
        ambiente.insert("FIREBIRD_LOCK", configurazione + "/lock");
        if (GetParam() == ConcorrenteStrada::FileCondivisi) {
            archivio = companyPath;
            return;
        }
        server = std::make_unique<TestFirebirdServer>(Path("firebird"));
        ASSERT_EQ(server->Error(), "");
        archivio = server->Archivio(companyPath);
        // From here on the server alone opens the file.
        TestFirebirdServer::Prepare(ambiente);
        UserExec("UPDATE ROZUZODUVA SET VALORE='" + archivio + "' WHERE PARAMETRO='Archivio'");
    }

    void TearDown() override
    {
        server.reset();
        SessionFolderTest::TearDown();
    }

    QString Value(const QString& sql)
    {
        const auto righe = RowsOn(archivio, sql);
        return righe.isEmpty() ? QStringLiteral("<none>") : righe.first().first();
    }

    void OrdiniWeb(int quanti)
    {
        QString script;
        for (int i = 1; i <= quanti; ++i) {
            script += QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente)"
                              " VALUES (%1, %2, 'INVIATO', NOW() - INTERVAL 1 HOUR, 'mrossi');\n")
                          .arg(i)
                          .arg(1000 + i);
            script += QString("INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto, Disp)"
                              " VALUES (%1, 1, 'ART1', 2, 3.5, 5);\n")
                          .arg(i);
        }
        commerce.RunScript(script);
    }

    std::unique_ptr<QProcess> Avvia(const QString& programma, const QStringList& argomenti)
    {
        auto processo = std::make_unique<QProcess>();
        processo->setProcessEnvironment(ambiente);
        processo->start(programma, argomenti);
        EXPECT_TRUE(processo->waitForStarted());
        return processo;
    }
    std::unique_ptr<QProcess> Importazione() { return Avvia(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"}); }
    // A writer of orders whose first header stays numbered and pending, the
    // line held, until Rilascia.
    std::unique_ptr<QProcess> Scrittore(int quanti)
    {
        auto scrittore = Avvia(BuildFolder() + "/tests/scrittore-ordini",
            {archivio, "A", "OC", QString::number(quanti), Path("rilascia")});
        EXPECT_TRUE(scrittore->waitForReadyRead(60000));
        EXPECT_EQ(scrittore->readLine(), "in attesa\n") << scrittore->readAllStandardError().toStdString();
        return scrittore;
    }
    void Rilascia()
    {
        QFile segnale(Path("rilascia"));
        ASSERT_TRUE(segnale.open(QIODevice::WriteOnly));
    }
    // Returns what the program wrote on its error output; `esito` is the
    // exit status it must end with.
    QByteArray Attendi(QProcess& processo, int esito = 0)
    {
        EXPECT_TRUE(processo.waitForFinished(240000));
        EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(processo.exitCode(), esito);
        const QByteArray errori = processo.readAllStandardError();
        uscite += processo.readAllStandardOutput() + errori;
        return errori;
    }
    QByteArray uscite; // what the programs printed

    // Returns what the import wrote on its error output once the signal
    // `segnale` ended it; one still running after two minutes is killed.
    static QByteArray FermataDalSegnale(QProcess& importazione, int segnale)
    {
        const bool finita = importazione.waitForFinished(120000);
        if (!finita) {
            importazione.kill();
            importazione.waitForFinished();
        }
        const QByteArray errori = importazione.readAllStandardError();
        EXPECT_TRUE(finita) << errori.toStdString();
        EXPECT_EQ(importazione.exitStatus(), QProcess::CrashExit) << errori.toStdString();
        EXPECT_EQ(importazione.exitCode(), segnale) << errori.toStdString();
        return errori;
    }

    // Whether an import holds the web import of the company now. The test
    // reads the embedded files through a program of the shared engine.
    bool ImportazioneInCorso()
    {
        const QString sql = "SELECT COUNT(*) FROM SEMAFORI_LOG WHERE SITUAZIONE='IMPORTAZIONE_ORDINI_WEB'"
                            " AND SITUAZIONEOCCUPATA=0 AND DATAORALIBERAZIONE IS NULL";
        if (server) {
            try {
                return Value(sql) == "1";
            } catch (const std::exception&) {
                return false; // the import has not created the table yet
            }
        }
        QProcess lettura;
        lettura.setProcessEnvironment(ambiente);
        lettura.start(programFolder + "divirave-host", {"query", archivio, sql});
        return lettura.waitForFinished(30000) && lettura.exitCode() == 0 && lettura.readAllStandardOutput().trimmed() == "1";
    }
    void AttendiImportazioneInCorso()
    {
        QElapsedTimer attesa;
        attesa.start();
        while (!ImportazioneInCorso() && attesa.elapsed() < 60000)
            QThread::msleep(10);
        EXPECT_LT(attesa.elapsed(), 60000) << "the import never started";
    }

    // How the log tells an order whose header could not be numbered because
    // another writer held line A longer than the import waits for it (with
    // the log's acute accents for apostrophes).
    const QString lineaAOccupata = QString(": non importato: - testata non creata: La numerazione della linea A è occupata da"
                                           " un'altra sessione")
                                       .replace('\'', QChar(0x00B4));

    // Every web order once, whole, and the headers of line A numbered 0001 to
    // the total without a number given twice.
    void OgniOrdineUnaVoltaENumeriDistinti(int ordiniWeb, int totale)
    {
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB IS NOT NULL"), QString::number(ordiniWeb));
        EXPECT_EQ(Value("SELECT COUNT(DISTINCT RIFNUMWEB) FROM ORDC"), QString::number(ordiniWeb));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RIGHEORDC"), QString::number(ordiniWeb));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), QString::number(totale));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM (SELECT LINEA, EXTRACT(YEAR FROM DATADOCUMENTO) AS ANNO, NDOCUMENTO FROM ORDC"
                        " GROUP BY 1, 2, 3 HAVING COUNT(*) > 1)"),
            "0")
            << "numbers given twice";
        EXPECT_EQ(Value("SELECT MAX(NDOCUMENTO) FROM ORDC"), QString("%1").arg(totale, 4, 10, QChar('0')));
    }
};

// The first import waits on the line that another writer holds, the second
// comes meanwhile.
TEST_P(ImportConcorrenteTest, DueImportazioniInsiemeImportanoOgniOrdineUnaVolta)
{
    const int ordini = 200;
    OrdiniWeb(ordini);
    auto scrittore = Scrittore(1);
    auto prima = Importazione();
    AttendiImportazioneInCorso();
    auto seconda = Importazione();
    // Refused: a scheduler learns it from the exit status.
    const QByteArray rifiuto = Attendi(*seconda, 1);
    Rilascia();
    Attendi(*prima);
    Attendi(*scrittore);
    // The first import waits for the line a bounded while. On a machine slow
    // enough for the test to keep the line longer than that, the order it
    // waited for is logged, by its number, as not imported, and the next run
    // takes it and logs that: nothing is lost.
    const auto attese = RowsOn(archivio, "SELECT OPERAZIONE FROM LOGERRORI WHERE OPERAZIONE LIKE '%: non importato:%'");
    QString attesa;
    if (!attese.isEmpty()) {
        ASSERT_EQ(attese.size(), 1) << uscite.toStdString();
        EXPECT_TRUE(attese[0][0].endsWith(lineaAOccupata)) << qPrintable(attese[0][0]);
        attesa = QString::number(attese[0][0].section("ordine web ", 1).section(':', 0, 0).toLongLong());
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=" + attesa), "0") << "order " << qPrintable(attesa);
        auto terza = Importazione();
        Attendi(*terza);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE LIKE '%, ordine web " + attesa
                      + ": importato, dopo il fallimento registrato%'"),
            "1");
    }
    OgniOrdineUnaVoltaENumeriDistinti(ordini, ordini + 1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM SEMAFORI_LOG WHERE SITUAZIONE='IMPORTAZIONE_ORDINI_WEB' AND SITUAZIONEOCCUPATA=1"), "1")
        << uscite.toStdString();
    // The refused program says only that; the database's words on the
    // other session's lock are in the log.
    const QString refusal = "Importazione degli ordini web già in corso in un'altra sessione: riprovare più tardi";
    EXPECT_EQ(QString::fromUtf8(rifiuto).trimmed(), "[Attenzione] " + refusal);
    const auto log = RowsOn(archivio, "SELECT OPERAZIONE FROM LOGERRORI WHERE OPERAZIONE NOT LIKE '%, ordine web " + attesa + ":%'");
    QStringList righe;
    for (const QStringList& riga : RowsOn(archivio, "SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID"))
        righe << riga.join(' ');
    ASSERT_EQ(log.size(), 1) << qPrintable(righe.join('\n'));
    // The log keeps apostrophes as acute accents.
    const QString logged = QString(refusal).replace('\'', QChar(0x00B4)) + " (";
    EXPECT_TRUE(log[0][0].startsWith(logged)) << qPrintable(log[0][0]);
    EXPECT_GT(log[0][0].size(), logged.size() + 1) << "no reason logged";
}

// The writer's first header holds the line when the import starts; its
// other headers come while the import writes its own.
TEST_P(ImportConcorrenteTest, UnAltroScrittoreDellaLineaDuranteLImportazione)
{
    const int ordini = 300, altri = 150;
    OrdiniWeb(ordini);
    auto scrittore = Scrittore(altri);
    auto importazione = Importazione();
    AttendiImportazioneInCorso();
    Rilascia();
    Attendi(*importazione);
    Attendi(*scrittore);
    EXPECT_TRUE(uscite.contains(QByteArray::number(altri) + "\n")) << uscite.toStdString();
    OgniOrdineUnaVoltaENumeriDistinti(ordini, ordini + altri);
    EXPECT_NE(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB IS NULL AND ID BETWEEN"
                    " (SELECT MIN(ID) FROM ORDC WHERE RIFNUMWEB IS NOT NULL) AND (SELECT MAX(ID) FROM ORDC WHERE RIFNUMWEB IS NOT NULL)"),
        "0")
        << "the writer did not write during the import";
}

// A scheduler or an operator stops an import: the host ends by the signal
// after the order in progress, every order written is whole, and the next run
// imports the rest.
TEST_P(ImportConcorrenteTest, UnSegnaleFermaLImportazioneDopoLOrdineInCorso)
{
    if (!server)
        GTEST_SKIP() << "the test reads the company database while the import runs: server road only";
    const int ordini = 1000;
    OrdiniWeb(ordini);
    for (const int segnale : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(segnale);
        const int prima = Value("SELECT COUNT(*) FROM ORDC").toInt();
        auto importazione = Importazione();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Value("SELECT COUNT(*) FROM ORDC").toInt() > prima; }, 120000))
            << "no order imported";
        // An import already over has no process id: a signal to id 0 would
        // fall on this test's own process group.
        ASSERT_GT(importazione->processId(), 0) << "the import ended before the signal";
        ASSERT_EQ(::kill(pid_t(importazione->processId()), segnale), 0);
        const QByteArray errori = FermataDalSegnale(*importazione, segnale);
        EXPECT_LT(Value("SELECT COUNT(*) FROM ORDC").toInt(), ordini) << "the import ran to its end";
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC o WHERE (SELECT COUNT(*) FROM RIGHEORDC r WHERE r.CODICEDOCUMENTO = o.ID) <> 1"),
            "0")
            << "an order not whole";
    }
    Attendi(*Importazione());
    OgniOrdineUnaVoltaENumeriDistinti(ordini, ordini);
}

// The numbering a writer holds longer than an import waits for it: the
// order is logged with the reason its header could not be created. The
// import was started with SIGHUP and SIGINT ignored (nohup, a background job
// of a script), and goes on through them to its end.
TEST_P(ImportConcorrenteTest, LaLineaOccupataOltreLAttesaERegistrataColMotivoEISegnaliIgnoratiNonFermano)
{
    if (!server)
        GTEST_SKIP() << "the test holds the line longer than an import waits for it: one road is enough";
    OrdiniWeb(1);
    auto scrittore = Scrittore(1);
    auto importazione = Avvia("/bin/sh", {"-c", "trap '' HUP INT; exec \"$0\" ImportOrdiniWebE 1", programFolder + "divirave-host"});
    AttendiImportazioneInCorso();
    for (const int segnale : {SIGHUP, SIGINT}) {
        ASSERT_GT(importazione->processId(), 0) << "the import ended before the signal";
        ASSERT_EQ(::kill(pid_t(importazione->processId()), segnale), 0);
    }
    Attendi(*importazione, 3);
    Rilascia();
    Attendi(*scrittore);
    const auto righe = RowsOn(archivio, "SELECT OPERAZIONE FROM LOGERRORI WHERE OPERAZIONE LIKE '%non importato%'");
    ASSERT_EQ(righe.size(), 1) << uscite.toStdString();
    EXPECT_TRUE(righe[0][0].endsWith(lineaAOccupata)) << qPrintable(righe[0][0]);

    Attendi(*Importazione());
    OgniOrdineUnaVoltaENumeriDistinti(1, 2);
}

// A second stop signal during an import ends it at once, here while it waits
// for a line another writer holds: nothing of the order in progress stays,
// and the next run imports it.
TEST_P(ImportConcorrenteTest, UnSecondoSegnaleFermaLImportazioneSubito)
{
    if (!server)
        GTEST_SKIP() << "a program killed on the embedded files can stall the engines after it: server road only";
    OrdiniWeb(1);
    auto scrittore = Scrittore(1);
    auto importazione = Importazione();
    AttendiImportazioneInCorso();
    const pid_t pid = pid_t(importazione->processId());
    // Signalled before its order began, the import would stop at the first
    // signal with nothing to finish: it has begun once it has taken its
    // order's id (its statements stay prepared for the next order).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Value(QString("SELECT COUNT(*) FROM MON$STATEMENTS s JOIN MON$ATTACHMENTS a"
                                 " ON a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID WHERE a.MON$REMOTE_PID = %1"
                                 " AND s.MON$SQL_TEXT CONTAINING 'IDORDCCOUNTER'")
                             .arg(pid))
                != "0";
        },
        60000))
        << "the import never began its order";
    // Two signals apart: the second is sent once the first has been taken
    // (signals of one kind that wait together are one).
    const auto inAttesa = [pid] {
        QFile stato(QString("/proc/%1/status").arg(pid));
        if (!stato.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& riga : stato.readAll().split('\n'))
            if (riga.startsWith("ShdPnd:") || riga.startsWith("SigPnd:"))
                if (riga.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1)))
                    return true;
        return false;
    };
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !inAttesa(); }, 20000)) << "the first signal was never taken";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const QByteArray errori = FermataDalSegnale(*importazione, SIGTERM);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE LIKE '%non importato%'"), "0")
        << "the import waited for the line to its end: " << errori.toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB IS NOT NULL"), "0");
    Rilascia();
    Attendi(*scrittore);

    Attendi(*Importazione());
    OgniOrdineUnaVoltaENumeriDistinti(1, 2);
}

INSTANTIATE_TEST_SUITE_P(Strade, ImportConcorrenteTest,
    ::testing::Values(ConcorrenteStrada::FileCondivisi, ConcorrenteStrada::Server),
    [](const auto& info) { return info.param == ConcorrenteStrada::Server ? std::string("Server") : std::string("FileCondivisi"); });

} // namespace

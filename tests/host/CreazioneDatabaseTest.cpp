#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>

#include "buildfolders/BuildFolders.h"
#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

namespace {

// The host's own commands that make a database: whole under its name, or
// nothing there.
class CreazioneDatabaseTest : public WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        programFolder = Path("programma") + '/';
        QDir().mkpath(programFolder);
        InstallHosts(programFolder);
    }

    HeadlessRun Host(const QStringList& arguments, qint64 killAtWrite = 0, const QProcessEnvironment& added = {})
    {
        return RunHeadlessKilledAt(programFolder + "divirave-host", arguments, killAtWrite, added);
    }

    QString programFolder;
};

// A script of tables of the test's own, long enough for kills to land
// while it runs.
QString ScriptDiTabelle(const QString& path, int tabelle)
{
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    for (int tabella = 1; tabella <= tabelle; ++tabella)
        script.write(QStringLiteral("CREATE TABLE T%1 (ID INTEGER NOT NULL PRIMARY KEY, TESTO VARCHAR(40));\n"
                                    "CREATE INDEX T%1_TESTO ON T%1 (TESTO);\n")
                         .arg(tabella)
                         .toUtf8());
    return path;
}

int Tabelle(const QString& database)
{
    return RowsOn(database, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").value(0).value(0).toInt();
}

// Killed (SIGKILL) while its scripts run, makedb leaves no database under
// the name; the next one makes it whole, and what the killed one left goes.
TEST_F(CreazioneDatabaseTest, UnMakedbUccisoNonLasciaUnDatabaseAMeta)
{
    const QString script = ScriptDiTabelle(Path("tabelle.sql"), 40);
    const QString ditta = Path("ditta.fdb");
    int uccisi = 0;
    for (const qint64 scritture : {40, 150, 400}) {
        SCOPED_TRACE(scritture);
        const HeadlessRun run = Host({"makedb", ditta, script}, scritture);
        uccisi += run.exitCode == -1;
        if (run.exitCode == -1)
            EXPECT_FALSE(QFile::exists(ditta));
        else
            EXPECT_EQ(Tabelle(ditta), 40);
        QFile::remove(ditta);
    }
    EXPECT_GE(uccisi, 2);
    const HeadlessRun run = Host({"makedb", ditta, script});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(Tabelle(ditta), 40);
    EXPECT_EQ(QDir(Path("")).entryList({"ditta.fdb*"}, QDir::Files), QStringList({"ditta.fdb"}));
}

TEST_F(CreazioneDatabaseTest, MakedbSuUnFileCheCeGiaLoDiceEVaOltre)
{
    const QString ditta = Path("ditta.fdb");
    ASSERT_EQ(Host({"makedb", ditta, ScriptDiTabelle(Path("una.sql"), 1)}).exitCode, 0);
    const HeadlessRun run = Host({"makedb", ditta, ScriptDiTabelle(Path("tre.sql"), 3)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("divirave-host: " + ditta + " already exists: makedb makes new databases only")) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("O_CREAT")) << qPrintable(run.err);
    EXPECT_EQ(Tabelle(ditta), 1);
}

// A company an older makedb left half made lacks objects only the ERP
// makes: upgradedb names them and changes nothing.
TEST_F(CreazioneDatabaseTest, UpgradedbRifiutaUnaDittaFattaAMetaENominaCioCheManca)
{
    const QString ditta = Path("ditta.fdb");
    ASSERT_EQ(Host({"makedb", ditta, SourceFolder() + "/schema/company/10_tabx.sql"}).exitCode, 0);
    const HeadlessRun run = Host({"upgradedb", ditta});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("divirave-host: " + ditta + ": Archivio incompleto: mancano ")) << qPrintable(run.err);
    for (const char* oggetto : {"CLIENTI", "ORDC", "CODIVA", "IDORDCCOUNTER", "TROVAPREZZICONSCONTI"})
        EXPECT_TRUE(run.err.contains(oggetto)) << oggetto;
    EXPECT_FALSE(run.err.contains("makedb")) << qPrintable(run.err);
    // The objects the upgrade makes are not counted as lacking, nor made.
    EXPECT_FALSE(run.err.contains("ORDINIWEBIMPORTATI")) << qPrintable(run.err);
    EXPECT_EQ(Tabelle(ditta), 1);
}

// Programs sharing one embedded installation (one lock folder), one of them
// stopped while it is known to the engine's shared memory of user mappings:
// a creation then waits inside the engine while it holds that memory, and
// once given up (its process killed), every later creation waits for good.
// Each gives up after the time set without progress, in the program's
// words; once the programs of the installation end, creations work again.
class CreazioneFermaTest : public CreazioneDatabaseTest {
protected:
    void SetUp() override
    {
        CreazioneDatabaseTest::SetUp();
        const QString motore = SharedEngineFolder("firebird-creazione-ferma");
        ambiente.insert("FIREBIRD", motore);
        ambiente.insert("FIREBIRD_LOCK", locks.path());
        ambiente.insert("DIVIRAVE_ATTESA_CREAZIONE", "3");
    }

    void TearDown() override
    {
        if (isql.state() != QProcess::NotRunning) {
            isql.kill();
            isql.waitForFinished();
        }
        CreazioneDatabaseTest::TearDown();
    }

    // A program of the installation that made a database and stays, stopped.
    void ProgrammaFermo()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ambiente);
        isql.setProcessEnvironment(env);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start("isql-fb", {"-q"});
        ASSERT_TRUE(isql.waitForStarted(60000));
        isql.write(QStringLiteral("CREATE DATABASE '%1';\nSELECT 'PRONTO' || 'ORA' FROM RDB$DATABASE;\n").arg(Path("altro.fdb")).toUtf8());
        QByteArray detto;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            isql.waitForReadyRead(100);
            detto += isql.readAll();
            return detto.contains("PRONTOORA");
        }, 120000)) << detto.constData();
        ::kill(pid_t(isql.processId()), SIGSTOP);
    }

    void ExpectCreazioneFerma(const HeadlessRun& run, const QString& database)
    {
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains("La creazione del database " + database + " è ferma nel motore Firebird da 3 secondi"))
            << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains("Chiudere tutti i programmi che usano quei lock (FIREBIRD_LOCK) e riprovare, oppure usare un"
                                     " server Firebird"))
            << qPrintable(run.err);
        EXPECT_EQ(QDir(QFileInfo(database).path()).entryList({QFileInfo(database).fileName() + "*"}, QDir::Files), QStringList());
    }

    QTemporaryDir locks;
    QProcessEnvironment ambiente;
    QProcess isql;
};

TEST_F(CreazioneFermaTest, UnaCreazioneFermaNelMotoreSiArrendeESpiegaCosaFare)
{
    ProgrammaFermo();
    ExpectCreazioneFerma(Host({"makedb", Path("a.fdb")}, 0, ambiente), Path("a.fdb"));
    // The stopped program goes on; the memory stays held by the creation
    // given up.
    ::kill(pid_t(isql.processId()), SIGCONT);
    ExpectCreazioneFerma(Host({"makedb", Path("b.fdb")}, 0, ambiente), Path("b.fdb"));
    const HeadlessRun primoUso = Host({"adduser", "1", "mario", Path("ditta.fdb")}, 0, ambiente);
    ExpectCreazioneFerma(primoUso, programFolder + "user/user.fdb");
    EXPECT_TRUE(primoUso.err.contains("database utenti " + programFolder + "user/user.fdb non utilizzabile")) << qPrintable(primoUso.err);
    // The remedy: the programs of the installation ended.
    isql.kill();
    isql.waitForFinished();
    const HeadlessRun run = Host({"makedb", Path("c.fdb")}, 0, ambiente);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(QFile::exists(Path("c.fdb")));
}

} // namespace

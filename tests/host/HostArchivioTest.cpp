#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "platform/db/Database.h"
#include "support/FirebirdServer.h"
#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

namespace {

struct HostRun {
    int exitCode; // -1 when the process crashed or had to be killed
    QString out;
    QString err;
};

// The host program of the test's program folder, run there.
HostRun RunHost(const QString& programFolder, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(programFolder);
    process.start(programFolder + "divirave-host", arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "still running: divirave-host " << qPrintable(arguments.join(' '));
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The messages a headless run told the user, one per "[kind]" line.
QStringList Messages(const QString& err)
{
    QStringList messages;
    for (const QString& line : err.split('\n'))
        if (line.startsWith('['))
            messages << line;
    return messages;
}

// Two programs on the company's embedded files, without the shared engine
// configuration: the engine opens a file for one process only.
class ArchivioInUsoTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        InstallHosts(programFolder);
    }

    // An import run as a scheduler starts it: what it told the user, and
    // that the run failed.
    void ExpectOneMessageNaming(const QString& path)
    {
        const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
        EXPECT_TRUE(run.out.contains("ImportOrdiniWebE exit status 1")) << qPrintable(run.out);
        const QStringList messages = Messages(run.err);
        ASSERT_EQ(messages.size(), 1) << qPrintable(run.err);
        EXPECT_EQ(messages[0], "[Errore] Attenzione: l'archivio " + path + " è già aperto da un altro programma.");
        EXPECT_TRUE(run.err.contains("Impossibile procedere: chiudere l'altro programma, oppure condividere l'archivio tramite un server Firebird"))
            << qPrintable(run.err);
    }
};

TEST_F(ArchivioInUsoTest, TheSecondHostSaysOnceThatTheFirstHasTheDatabasesOpen)
{
    // The first program keeps a settings window open, and with it the
    // session's databases.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // No keys to type: the window waits for its user, as on a display.
    environment.insert("DIVIRAVE_HOST_KEYS", "");
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setWorkingDirectory(programFolder);
    first.start(programFolder + "divirave-host", {"ShowImpoInternetFormX", "1", "17"});
    ASSERT_TRUE(first.waitForStarted());
    QByteArray out;
    while (!out.contains("ShowImpoInternetFormX returned") && first.waitForReadyRead(60000))
        out += first.readAllStandardOutput();
    ASSERT_TRUE(out.contains("ShowImpoInternetFormX returned 0")) << out.toStdString() << first.readAllStandardError().toStdString();

    // The session opens the user database first.
    ExpectOneMessageNaming(programFolder + "user/user.fdb");

    first.kill();
    first.waitForFinished();
}

TEST_F(ArchivioInUsoTest, AnImportSaysOnceThatAnotherProgramHasTheCompanyDatabaseOpen)
{
    // This test program is the other one.
    Database company;
    company.SetDatabaseName(companyPath);
    company.Open();
    ExpectOneMessageNaming(companyPath);
    company.Close();

    // Once the other program lets go, the same import reaches the company.
    const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
    EXPECT_FALSE(run.err.contains("già aperto")) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("[Attenzione] Immettere l' Host del Database nelle impostazioni Web")) << qPrintable(run.err);
}

// The host's own commands on a company database of a Firebird server, as a
// multi-user installation names it ("host/port:path").
class HostServerTest : public SessionFolderTest { };

TEST_F(HostServerTest, AddUserAndQueryTakeAServerDatabaseAsGiven)
{
    InstallHosts(programFolder);
    MakeSchemaDatabase(Path("listino.fdb"), "listino");
    TestFirebirdServer server(Path("firebird"));
    ASSERT_EQ(server.Error(), "");
    const QString archivio = server.Archivio(companyPath);
    const QString listino = server.Archivio(Path("listino.fdb"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    TestFirebirdServer::Prepare(environment);

    HostRun run = RunHost(programFolder, {"adduser", "2", "anna", archivio, programFolder, "ACME", "", "--listino", listino}, environment);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // A file named relative to the current folder is kept by its whole path.
    run = RunHost(programFolder, {"adduser", "3", "bruno", "--listino", "dati/listino.fdb", "dati/ditta.fdb"}, environment);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(RowsOn(programFolder + "user/user.fdb",
                  "SELECT UTENTE, PARAMETRO, VALORE FROM ROZUZODUVA WHERE UTENTE IN (2, 3) AND PARAMETRO <> 'Directory bin'"
                  " ORDER BY UTENTE, PARAMETRO"),
        (QList<QStringList>{{"2", "Archivio", archivio}, {"2", "Directory listino", listino},
            {"3", "Archivio", programFolder + "dati/ditta.fdb"}, {"3", "Directory listino", programFolder + "dati/listino.fdb"}}));

    for (const QString& database : {archivio, listino}) {
        run = RunHost(programFolder,
            {"query", database, "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"},
            environment);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        EXPECT_EQ(run.out, "TCPv4\n") << qPrintable(database);
    }
}

TEST_F(HostServerTest, MakeDbCreatesAServerDatabaseAsGiven)
{
    InstallHosts(programFolder);
    TestFirebirdServer server(Path("firebird"));
    ASSERT_EQ(server.Error(), "");
    const QString archivio = server.Archivio(Path("nuova.fdb"));
    ASSERT_TRUE(archivio.contains('/') && archivio.contains(':')) << qPrintable(archivio);
    QFile script(Path("righe.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("CREATE TABLE PROVA (N INTEGER);\nINSERT INTO PROVA VALUES (7);\n");
    script.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    TestFirebirdServer::Prepare(environment);

    HostRun run = RunHost(programFolder, {"makedb", archivio, Path("righe.sql")}, environment);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(QFile::exists(Path("nuova.fdb")));
    run = RunHost(programFolder,
        {"query", archivio, "SELECT N, MON$REMOTE_PROTOCOL FROM PROVA CROSS JOIN MON$ATTACHMENTS "
                            "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"},
        environment);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, "7 | TCPv4\n");
}

} // namespace

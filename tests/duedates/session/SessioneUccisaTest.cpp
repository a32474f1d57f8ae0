// An editing session held by a second program that is killed (SIGKILL) on a
// company database reached through a Firebird server, as a multi-user
// installation has it.

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

#include "dataservices/DataModuleViduRozF.h"
#include "support/FirebirdServer.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The program shares the user database beside it.
const bool sessioneUccisaSharedEngine = ShareEmbeddedEngine();

class SessioneUccisaTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        server = std::make_unique<TestFirebirdServer>(Path("firebird"));
        ASSERT_EQ(server->Error(), "");
        archivio = server->Archivio(companyPath);
        UserExec("UPDATE ROZUZODUVA SET VALORE='" + archivio + "' WHERE PARAMETRO='Archivio'");
        TestFirebirdServer::Prepare(environment);
        // This program's own sessions log in to the server too.
        qputenv("DIVIRAVE_SYSDBA_PASSWORD", environment.value("DIVIRAVE_SYSDBA_PASSWORD").toLocal8Bit());
    }
    void TearDown() override
    {
        if (programma && programma->state() != QProcess::NotRunning) {
            programma->kill();
            programma->waitForFinished();
        }
        qunsetenv("DIVIRAVE_SYSDBA_PASSWORD");
        server.reset();
        SessionFolderTest::TearDown();
    }

    void Rate(int quante)
    {
        ExecuteOn(archivio,
            QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                    "INSERT INTO SCADCLI (CODICEINTERNO, NUMERODOCUMENTO, NUMERORATA, CODICEPERSONA, DATASCADENZA, PAGATO) "
                    "VALUES (:I, 'D' || :I, 1, 'C01', DATEADD(:I DAY TO DATE '2026-01-01'), 0); I = I + 1; END END")
                .arg(quante));
    }

    // Starts the session program and waits for its session to be open.
    void AvviaSessione()
    {
        programma = std::make_unique<QProcess>();
        programma->setProcessEnvironment(environment);
        programma->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        programma->start(BuildFolder() + "/tests/sessione-scadenze", { programFolder, "1" });
        ASSERT_TRUE(programma->waitForStarted());
        while (!programma->canReadLine())
            ASSERT_TRUE(programma->waitForReadyRead(120000)) << "no answer from the session program";
        ASSERT_TRUE(programma->readLine().startsWith("ready "));
    }

    void Uccidi()
    {
        ::kill(pid_t(programma->processId()), SIGKILL);
        ASSERT_TRUE(programma->waitForFinished(30000));
        ASSERT_TRUE(TestFirebirdServer::WaitAlone(archivio, 60000));
    }

    // How many live instalments are marked paid.
    int Pagate()
    {
        return RowsOn(archivio, "SELECT COUNT(*) FROM SCADCLI WHERE PAGATO=1").value(0).value(0).toInt();
    }

    // Whether this process can lock every live instalment now.
    bool TutteLibere()
    {
        auto hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(1);
        TDataModuleViduRozF modulo(hub);
        for (const QStringList& riga : RowsOn(archivio, "SELECT CODICEINTERNO FROM SCADCLI"))
            if (!modulo.CheckLockScadCli(riga.value(0), true))
                return false;
        return true;
    }

    std::unique_ptr<TestFirebirdServer> server;
    QString archivio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<QProcess> programma;
};

TEST_F(SessioneUccisaTest, KilledWithAnOpenSessionLeavesTheInstalmentsAsTheyWereAndFree)
{
    Rate(50);
    AvviaSessione();
    // While the session lives its instalments are held.
    EXPECT_FALSE(TutteLibere());
    Uccidi();
    EXPECT_EQ(Pagate(), 0);
    EXPECT_TRUE(TutteLibere());
    // The copy stays behind under a code that is never used again.
    EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM EDITASCA").value(0).value(0), "50");
}

TEST_F(SessioneUccisaTest, KilledDuringTheWriteBackWritesAllOrNothing)
{
    Rate(5000);
    for (int volta = 0; volta < 3; ++volta) {
        SCOPED_TRACE(volta);
        ExecuteOn(archivio, "UPDATE SCADCLI SET PAGATO=0");
        AvviaSessione();
        programma->write("salva\n");
        ASSERT_TRUE(programma->waitForBytesWritten(30000));
        QThread::msleep(QRandomGenerator::global()->bounded(5, 120));
        Uccidi();
        const int pagate = Pagate();
        EXPECT_TRUE(pagate == 0 || pagate == 5000) << pagate;
        EXPECT_TRUE(TutteLibere());
    }
}

} // namespace

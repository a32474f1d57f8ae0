#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/db/Query.h"
#include "support/FirebirdServer.h"
#include "web/acquisition/AcqOrdiniOrderFixture.h"

namespace {

// The child's part: one acquisition of the session named by the environment
// on the company database named there; prints the order's id.
TEST(AcqOrdiniOrderProcesso, Acquisizione)
{
    const QString archivio = qEnvironmentVariable("DIVIRAVE_ACQ_ORDER_DB");
    if (archivio.isEmpty())
        GTEST_SKIP() << "run by AcqOrdiniOrderKillTest";
    auto hub = std::make_shared<TTabXForm>(3);
    hub->SetUserPerNum(1);
    hub->ConnettiDatabase0(archivio);
    ASSERT_TRUE(hub->IBDatabase1.Connected());
    TDataModuleDocF documenti(hub);
    const int id = AcquisisciOrdineOrder(documenti, qEnvironmentVariableIntValue("DIVIRAVE_ACQ_ORDER_SESSIONE"), "OC");
    std::printf("ordine %d\n", id);
}

class AcqOrdiniOrderKillTest : public AcqOrderFixture {
protected:
    // The box serials drawn so far: generators are outside transactions, so
    // they show how far a running acquisition has gone.
    qint64 SerialiEstratti(Database& db)
    {
        Transaction tr(&db);
        Query q(&db, &tr);
        q.SetSQL("SELECT GEN_ID(IDSERIALICOUNTER, 0) FROM RDB$DATABASE");
        q.Open();
        const qint64 valore = q.Fields(0).AsInt64();
        q.Close();
        tr.Commit();
        return valore;
    }
};

// A real process acquiring a session of 400 boxes is killed at given points
// of its progress: nothing of it is left, and a full run afterwards acquires
// the session once with the first number of the line.
TEST_F(AcqOrdiniOrderKillTest, AKilledAcquisitionLeavesNothing)
{
    Session(500, "'C001'");
    Row(1, 500, "MAGLIA", "S", 800, 12.5, "1");
    Row(2, 500, "MAGLIA", "M", 800, 12.5, "1");
    Refresh();
    docF.reset();
    hub.reset();
    // The acquisitions reach the company through a private server, as in a
    // multi-user installation: a killed program's connection drops and the
    // server undoes its open work.
    TestFirebirdServer server(Path("firebird"));
    ASSERT_EQ(server.Error(), "");
    const QString archivio = server.Archivio(companyPath);
    Database db;
    db.SetDatabaseName(archivio);
    db.Open();

    const auto avvia = [&](QProcess& figlio) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("DIVIRAVE_ACQ_ORDER_DB", archivio);
        TestFirebirdServer::Prepare(ambiente);
        ambiente.insert("DIVIRAVE_ACQ_ORDER_SESSIONE", "500");
        figlio.setProcessEnvironment(ambiente);
        figlio.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AcqOrdiniOrderProcesso.Acquisizione"});
        ASSERT_TRUE(figlio.waitForStarted());
    };
    // Kills while the boxes are being drawn, and once every box is drawn
    // (the rows are being written).
    for (const int avanzamento : {150, 400}) {
        SCOPED_TRACE(avanzamento);
        const qint64 inizio = SerialiEstratti(db);
        QProcess figlio;
        avvia(figlio);
        QElapsedTimer attesa;
        attesa.start();
        bool ucciso = false;
        while (figlio.state() != QProcess::NotRunning && attesa.elapsed() < 60000) {
            if (SerialiEstratti(db) - inizio >= avanzamento) {
                figlio.kill(); // SIGKILL: nothing is cleaned up
                ucciso = true;
                break;
            }
            QThread::msleep(1);
        }
        figlio.waitForFinished(60000);
        EXPECT_TRUE(TestFirebirdServer::WaitAlone(archivio, 30000));
        ASSERT_TRUE(ucciso) << "the acquisition ended before the kill: " << figlio.readAll().toStdString();
        EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM ORDC").value(0).value(0), "0");
        EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM RIGHEORDC").value(0).value(0), "0");
        EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM ANAMAG WHERE CODICE='MAGLIAB22'").value(0).value(0), "0");
        EXPECT_EQ(RowsOn(archivio, "SELECT RIF_ID_ACQ FROM PS_ORDINI").value(0).value(0), "<null>");
    }

    QProcess figlio;
    avvia(figlio);
    ASSERT_TRUE(figlio.waitForFinished(120000));
    EXPECT_EQ(figlio.exitCode(), 0) << figlio.readAll().toStdString();
    EXPECT_EQ(RowsOn(archivio, "SELECT NDOCUMENTO, TOTALEIMPONIBILE FROM ORDC"), QList<QStringList>({{"00001", "20000"}}));
    EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*), COUNT(DISTINCT SERIALECARTONE) FROM RIGHEORDC"),
        QList<QStringList>({{"800", "400"}}));
}

} // namespace

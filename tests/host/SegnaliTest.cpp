#include <QDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <csignal>
#include <optional>
#include <gtest/gtest.h>
#include <signal.h>

#include "host/CallFrame.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/customers/ClientiForm.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/TerminationSignals.h"
#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

namespace {

// A form export run where nobody can close the form (a script, the offscreen
// platform) ends on SIGTERM or SIGINT: the host's call returns normally.
class SegnaliHostTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        InstallHosts(programFolder);
    }

    // The host with a form open, started by a shell that ignores the
    // signals `ignorati` names (as trap writes them) first.
    void ApriForm(QProcess& host, const QString& ignorati = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // No keys to type: the form waits for its user, as on a display.
        environment.insert("DIVIRAVE_HOST_KEYS", "");
        host.setProcessEnvironment(environment);
        host.setWorkingDirectory(programFolder);
        const QString trap = ignorati.isEmpty() ? QString() : "trap '' " + ignorati + "; ";
        host.start("/bin/sh", {"-c", trap + "exec \"$0\" ShowImpoInternetFormX 1 17", programFolder + "divirave-host"});
        ASSERT_TRUE(host.waitForStarted());
        QByteArray out;
        while (!out.contains("ShowImpoInternetFormX returned") && host.waitForReadyRead(60000))
            out += host.readAllStandardOutput();
        ASSERT_TRUE(out.contains("ShowImpoInternetFormX returned 0")) << out.toStdString();
    }

    // What the host wrote on its error output once it ended; one still
    // running after a minute fails the test and is killed.
    static QByteArray Finito(QProcess& host)
    {
        const bool finito = host.waitForFinished(60000);
        if (!finito) {
            host.kill();
            host.waitForFinished();
        }
        const QByteArray err = host.readAllStandardError();
        EXPECT_TRUE(finito) << err.toStdString();
        return err;
    }
};

TEST_F(SegnaliHostTest, TerminationAndInterruptCloseTheFormsAndTheHostEnds)
{
    for (const int segnale : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(segnale);
        QProcess host;
        ApriForm(host);
        ASSERT_EQ(::kill(pid_t(host.processId()), segnale), 0);
        const QByteArray err = Finito(host);
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(host.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains("finestre chiuse come da Annulla")) << err.toStdString();
    }
}

// A host started with SIGHUP and SIGINT ignored (nohup, a background job of
// a script) keeps its forms through them; SIGTERM still closes them.
TEST_F(SegnaliHostTest, SignalsIgnoredByTheLauncherLeaveTheFormsOpen)
{
    QProcess host;
    ApriForm(host, "HUP INT");
    for (const int segnale : {SIGHUP, SIGINT, SIGTERM})
        ASSERT_EQ(::kill(pid_t(host.processId()), segnale), 0);
    const QByteArray err = Finito(host);
    EXPECT_EQ(host.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("segnale 15, finestre chiuse come da Annulla")) << err.toStdString();
    EXPECT_FALSE(err.contains("segnale 1,") || err.contains("segnale 2,")) << err.toStdString();
}

// Inside the call: the customer being edited is given up as "Annulla" would,
// its row free again, and the export's work goes on to its end.
class SegnaliChiamataTest : public BareSessionTest { };

TEST_F(SegnaliChiamataTest, ASignalCancelsTheEditInProgressAndTheCallReturns)
{
    Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, BLOCCO) VALUES ('C1', 'ALFA SPA', '0')");
    bool annullata = false;
    const int32_t risultato = EseguiEsportazione(-1, [&] {
        TClientiForm form(nullptr, std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
        form.show();
        EXPECT_TRUE(form.Posiziona("C1"));
        QTest::mouseClick(form.FrameClientiButtonEdit1_1->ButtonEdit, Qt::LeftButton);
        EXPECT_EQ(form.Modo(), TFormAnagrafica::Editazione);
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        const int esito = form.exec();
        annullata = esito == QDialog::Rejected && form.Modo() == TFormAnagrafica::Consultazione;
        return 7;
    });
    EXPECT_EQ(risultato, 7);
    EXPECT_TRUE(annullata);

    Database altra;
    altra.SetDatabaseName(dbPath);
    altra.Open();
    Transaction tr(&altra);
    tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Query blocco(&altra, &tr);
    blocco.SetSQL("UPDATE CLIENTI SET CODICE=CODICE WHERE CODICE='C1'");
    EXPECT_NO_THROW(blocco.ExecQuery());
    tr.Rollback();
}

// A long-lived host with a handler of its own: a signal that came during a
// call which turned no event loop (an import) reaches that handler once the
// call's work is over, before the call returns; the work saw it asked for.
std::atomic<int> segnaliDelProgramma {0};
extern "C" void GestoreDelProgramma(int segnale)
{
    segnaliDelProgramma = segnale;
}

TEST(SegnaliFuoriDalCicloTest, UnSegnaleDuranteLaChiamataPassaAlGestorePrecedenteAllaFine)
{
    for (const int segnale : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(segnale);
        struct sigaction programma {}, prima {};
        programma.sa_handler = GestoreDelProgramma;
        sigemptyset(&programma.sa_mask);
        sigaction(segnale, &programma, &prima);
        segnaliDelProgramma = 0;
        bool richiesta = false;
        int durante = -1;
        const int32_t risultato = EseguiEsportazione(-1, [&] {
            std::raise(segnale);
            richiesta = TerminationSignals::Requested();
            durante = segnaliDelProgramma;
            return 5;
        });
        EXPECT_EQ(risultato, 5);
        EXPECT_TRUE(richiesta);
        EXPECT_EQ(durante, 0) << "the host's handler ran inside the work";
        EXPECT_EQ(segnaliDelProgramma, segnale);
        struct sigaction dopo {};
        sigaction(segnale, &prima, &dopo);
        EXPECT_EQ(dopo.sa_handler, GestoreDelProgramma) << "the host's handler is back";
    }
}

// A signal the host ignores (started under nohup, or as a background job of
// a script) stays ignored through a call, a form's or an import's: the work
// never sees it asked for.
TEST(SegnaliFuoriDalCicloTest, UnSegnaleIgnoratoDalProgrammaRestaIgnorato)
{
    for (const bool importazione : {false, true})
        for (const int segnale : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(testing::Message() << "signal " << segnale << (importazione ? ", held" : ""));
            struct sigaction ignora {}, prima {};
            ignora.sa_handler = SIG_IGN;
            sigemptyset(&ignora.sa_mask);
            sigaction(segnale, &ignora, &prima);
            bool richiesta = true;
            bool ignorato = false;
            EseguiEsportazione(-1, [&] {
                std::optional<TerminationSignals::Hold> attesa;
                if (importazione)
                    attesa.emplace();
                std::raise(segnale);
                richiesta = TerminationSignals::Requested();
                struct sigaction durante {};
                sigaction(segnale, nullptr, &durante);
                ignorato = durante.sa_handler == SIG_IGN;
                return 0;
            });
            EXPECT_FALSE(richiesta);
            EXPECT_TRUE(ignorato);
            sigaction(segnale, &prima, nullptr);
        }
}

} // namespace

// The "form" command stopped by a signal while its forms are in the middle
// of something, as a service manager stops a program nobody sits in front
// of: what is in progress is given up as Cancel would give it up, on
// database connections still open, and the host ends. The company database
// is on a Firebird server, so that the test sees the host's rows and locks
// while it runs.

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest/QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/FirebirdServer.h"
#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

namespace {

// How the host stopped after the signal.
struct Fermata {
    bool finita = false;
    QProcess::ExitStatus stato = QProcess::CrashExit;
    int codice = -1;
    qint64 millisecondi = 0;
    QString err;
};

class SegnaliFormTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        ForcedWritesOn(companyPath);
        DittaDemo();
        InstallHosts(programFolder);
        server = std::make_unique<TestFirebirdServer>(Path("firebird"));
        ASSERT_EQ(server->Error(), "");
        archivio = server->Archivio(companyPath);
        UserExec("UPDATE ROZUZODUVA SET VALORE='" + archivio + "' WHERE PARAMETRO='Archivio'");
        TestFirebirdServer::Prepare(environment);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override
    {
        server.reset();
        SessionFolderTest::TearDown();
    }

    QList<QStringList> Rows(const QString& sql) { return RowsOn(archivio, sql); }
    // User 2 on the same company, for hosts running at once: they share the
    // user database beside them through one engine configuration.
    void SecondoUtenteInsieme()
    {
        const QString condivisa = SharedEngineFolder("firebird-superclassic-segnali");
        environment.insert("FIREBIRD", condivisa);
        environment.insert("FIREBIRD_LOCK", condivisa + "/lock");
        UserExec("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) SELECT 2, 'anna', PWDUTENTE, DITTA FROM UTENTI"
                 " WHERE CODICE=1");
        UserExec("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO)"
                 " SELECT 2, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO FROM ROZUZODUVA WHERE UTENTE=1");
    }
    int Conta(const QString& tabella) { return Rows("SELECT COUNT(*) FROM " + tabella).value(0).value(0).toInt(); }
    // The keys' work goes on after they were typed: the state they lead to.
    static bool Attendi(const std::function<bool()>& stato) { return QTest::qWaitFor(stato, 180000); }

    // Another user's read of the whole table that neither waits nor takes a
    // lock of its own: false when a row is held by an open change of someone
    // else (a lock is an update of the row to itself). Probing with an
    // update of our own would hold the rows for a moment and make a host
    // locking them just then refuse, as it refuses any other user.
    bool Libere(const QString& tabella)
    {
        Database altro;
        altro.SetDatabaseName(archivio);
        altro.Open();
        Transaction tr(&altro);
        tr.SetParams({"isc_tpb_read_committed", "isc_tpb_no_rec_version", "isc_tpb_nowait", "isc_tpb_read"});
        Query query(&altro, &tr);
        query.SetSQL("SELECT * FROM " + tabella);
        bool libere = true;
        try {
            for (query.Open(); !query.Eof();)
                query.Next();
        } catch (const DbError&) {
            libere = false;
        }
        tr.Rollback();
        return libere;
    }

    // Opens `form <argomenti>` for user 1 with the keys typed into it; true
    // once the host says they were and that they led to the window whose
    // title starts with `finestra`.
    bool Apri(QProcess& host, const QStringList& argomenti, const QString& tasti, const QString& finestra)
    {
        err_.clear();
        QProcessEnvironment conTasti = environment;
        conTasti.insert("DIVIRAVE_HOST_KEYS", tasti);
        host.setProcessEnvironment(conTasti);
        host.setWorkingDirectory(programFolder);
        host.setReadChannel(QProcess::StandardError);
        host.start(programFolder + "divirave-host", QStringList {"form"} + argomenti);
        const QByteArray fatto = "divirave-host: tasti premuti: ";
        while (!err_.contains(fatto) && host.waitForReadyRead(180000))
            err_ += host.readAllStandardError();
        const qsizetype titolo = err_.indexOf(fatto);
        const bool arrivati = titolo >= 0 && err_.mid(titolo + fatto.size()).startsWith(finestra.toUtf8());
        EXPECT_TRUE(arrivati) << err_.toStdString();
        return arrivati;
    }

    // Sends the signal and waits for the host's end: a generous bound for a
    // busy machine, the time it took is reported.
    Fermata Ferma(QProcess& host, int segnale = SIGTERM)
    {
        Fermata fermata;
        QElapsedTimer tempo;
        tempo.start();
        EXPECT_EQ(::kill(pid_t(host.processId()), segnale), 0);
        fermata.finita = host.waitForFinished(180000);
        fermata.millisecondi = tempo.elapsed();
        if (!fermata.finita) {
            host.kill();
            host.waitForFinished();
        }
        fermata.stato = host.exitStatus();
        fermata.codice = host.exitCode();
        fermata.err = QString::fromUtf8(err_ + host.readAllStandardError());
        err_.clear();
        RecordProperty("fermata_ms", int(fermata.millisecondi));
        std::printf("host stopped %lld ms after the signal\n", fermata.millisecondi);
        return fermata;
    }

    // Ended on its own, normally, everything given up as Cancel would, no
    // error along the way.
    static void TerminataComeAnnulla(const Fermata& fermata)
    {
        EXPECT_TRUE(fermata.finita) << qPrintable(fermata.err);
        EXPECT_EQ(fermata.stato, QProcess::NormalExit) << qPrintable(fermata.err);
        EXPECT_EQ(fermata.codice, 0) << qPrintable(fermata.err);
        EXPECT_TRUE(fermata.err.contains("finestre chiuse come da Annulla")) << qPrintable(fermata.err);
        EXPECT_FALSE(fermata.err.contains("[Errore]")) << qPrintable(fermata.err);
    }

    // What the host Apri last started wrote on its error output so far.
    QString Letto() const { return QString::fromUtf8(err_); }

    std::unique_ptr<TestFirebirdServer> server;
    QString archivio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

private:
    QByteArray err_;
};

TEST_F(SegnaliFormTest, ACustomerInEditingIsCancelledAndItsRowFreed)
{
    const QList<QStringList> prima = Rows("SELECT * FROM CLIENTI ORDER BY CODICE");
    // SIGHUP: the terminal or the session the host ran in is gone.
    for (const int segnale : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(segnale);
        QProcess host;
        ASSERT_TRUE(Apri(host, {"clienti", "1"}, "Alt+X", "Anagrafica clienti"));
        ASSERT_TRUE(Attendi([&] { return !Libere("CLIENTI"); })) << "the customer in editing is locked";

        TerminataComeAnnulla(Ferma(host, segnale));
        EXPECT_TRUE(Libere("CLIENTI"));
        EXPECT_EQ(Rows("SELECT * FROM CLIENTI ORDER BY CODICE"), prima);
    }
}

TEST_F(SegnaliFormTest, AJournalRegistrationStartedIsTakenBack)
{
    const QList<QStringList> prima = Rows("SELECT CODICEINTERNO FROM PNOTA ORDER BY CODICEINTERNO");
    QProcess host;
    ASSERT_TRUE(Apri(host, {"primanota", "1"}, "Alt+N", "Gestione partita doppia"));
    ASSERT_TRUE(Attendi([&] { return Conta("PNOTA") == prima.size() + 1; })) << "the new registration's row";

    TerminataComeAnnulla(Ferma(host, SIGHUP));
    EXPECT_EQ(Rows("SELECT CODICEINTERNO FROM PNOTA ORDER BY CODICEINTERNO"), prima);
}

TEST_F(SegnaliFormTest, TheSuppliersWithholdingDialogIsRejectedAndTheFormCloses)
{
    const QList<QStringList> prima = Rows("SELECT * FROM FORNRA ORDER BY CODICE");
    QProcess host;
    // "Dati per ritenute d'acconto" of the first supplier: the host says the
    // keys were typed once the dialog waits.
    ASSERT_TRUE(Apri(host, {"fornitori", "1"}, "Alt+A", "Dati per ritenute d'acconto"));
    TerminataComeAnnulla(Ferma(host));
    EXPECT_EQ(Rows("SELECT * FROM FORNRA ORDER BY CODICE"), prima);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM FORNITO WHERE ESISTERITENUTAACC=1").value(0).value(0), "1");
}

TEST_F(SegnaliFormTest, ADueDateEditingSessionIsClosedWithoutSavingAndItsLocksReleased)
{
    const QList<QStringList> scadenze = Rows("SELECT * FROM SCADCLI ORDER BY CODICEINTERNO");
    QProcess host;
    // "Edita scadenze", then Yes to "Trovate ... scadenze: procedere all'editazione?".
    ASSERT_TRUE(Apri(host, {"scadenzeclienti", "1"}, "Alt+D Return", "Interrogazioni scadenze clienti"));
    ASSERT_TRUE(Attendi([&] { return Conta("EDITASCA") > 0 && !Libere("SCADCLI"); }))
        << "the session's rows, its instalments locked";

    TerminataComeAnnulla(Ferma(host));
    EXPECT_EQ(Conta("EDITASCA"), 0);
    EXPECT_TRUE(Libere("SCADCLI"));
    EXPECT_EQ(Rows("SELECT * FROM SCADCLI ORDER BY CODICEINTERNO"), scadenze);
}

// A host killed outright (SIGKILL runs nothing: a display or the power lost
// are the same) leaves its new record's stub. The next opening of the form
// deletes it, as nobody holds its row any more, and keeps the stub of a
// session still editing its own new record.
TEST_F(SegnaliFormTest, IlNuovoRecordDiUnProgrammaUccisoSparisceAllaRiapertura)
{
    struct Caso {
        const char* form;
        const char* tasti; // "Nuovo", and the code proposed
        const char* finestra;
        const char* tabella;
    };
    const Caso casi[] = {
        {"clienti", "Alt+N Return Return", "Anagrafica clienti", "CLIENTI"},
        {"primanota", "Alt+N", "Gestione partita doppia", "PNOTA"},
    };
    SecondoUtenteInsieme();
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.form);
        const QString tutte = QString("SELECT * FROM %1 ORDER BY 1").arg(caso.tabella);
        const QList<QStringList> prima = Rows(tutte);
        QProcess ucciso;
        ASSERT_TRUE(Apri(ucciso, {caso.form, "1"}, caso.tasti, caso.finestra));
        ASSERT_TRUE(Attendi([&] { return Conta(caso.tabella) == prima.size() + 1; })) << "the killed session's new record";
        ASSERT_EQ(::kill(pid_t(ucciso.processId()), SIGKILL), 0);
        ASSERT_TRUE(ucciso.waitForFinished(30000));
        EXPECT_EQ(Conta(caso.tabella), prima.size() + 1) << "nothing ran at the kill";

        // The next session: the stub goes as the form opens, its own new
        // record comes.
        QProcess vivo;
        ASSERT_TRUE(Apri(vivo, {caso.form, "1"}, caso.tasti, caso.finestra));
        ASSERT_TRUE(Attendi([&] { return !Libere(caso.tabella); })) << "the new record is held";
        EXPECT_EQ(Conta(caso.tabella), prima.size() + 1);
        EXPECT_TRUE(Letto().contains(QString("eliminato il nuovo record non memorizzato di una sessione interrotta: ")
                        + caso.tabella))
            << qPrintable(Letto());
        // Another user opens the form meanwhile: the live session's new
        // record stays.
        QProcess riaperto;
        ASSERT_TRUE(Apri(riaperto, {caso.form, "2"}, "", caso.finestra));
        EXPECT_EQ(Conta(caso.tabella), prima.size() + 1);
        const Fermata chiusura = Ferma(riaperto);
        EXPECT_FALSE(chiusura.err.contains("eliminato il nuovo record")) << qPrintable(chiusura.err);

        TerminataComeAnnulla(Ferma(vivo));
        EXPECT_EQ(Rows(tutte), prima);
    }
}

// A host killed outright with a due-date editing session open leaves the
// session's copy in EDITASCA. The next opening of the form deletes it, and
// keeps the rows of a session still open in another program.
TEST_F(SegnaliFormTest, LaSessioneScadenzeDiUnProgrammaUccisoSparisceAllaRiapertura)
{
    SecondoUtenteInsieme();
    const QList<QStringList> scadenze = Rows("SELECT * FROM SCADCLI ORDER BY CODICEINTERNO");
    const QString bloccoScadenze = "SCADCLI";
    const QString sessioni = "SELECT DISTINCT CODICESESSIONE FROM EDITASCA";
    // "Edita scadenze", then Yes to "Trovate ... scadenze: procedere all'editazione?".
    const QString editaScadenze = "Alt+D Return";
    const QString finestra = "Interrogazioni scadenze clienti";

    QProcess ucciso;
    ASSERT_TRUE(Apri(ucciso, {"scadenzeclienti", "1"}, editaScadenze, finestra));
    ASSERT_TRUE(Attendi([&] { return Conta("EDITASCA") > 0 && !Libere(bloccoScadenze); })) << "the killed session";
    const int copia = Conta("EDITASCA");
    const QList<QStringList> sessioneUccisa = Rows(sessioni);
    ASSERT_EQ(::kill(pid_t(ucciso.processId()), SIGKILL), 0);
    ASSERT_TRUE(ucciso.waitForFinished(30000));
    ASSERT_TRUE(Attendi([&] { return Libere(bloccoScadenze); }));
    EXPECT_EQ(Conta("EDITASCA"), copia) << "nothing ran at the kill";

    // The next session: the killed one's rows go as the form opens, its own
    // copy comes.
    QProcess vivo;
    ASSERT_TRUE(Apri(vivo, {"scadenzeclienti", "1"}, editaScadenze, finestra));
    ASSERT_TRUE(Attendi([&] { return !Libere(bloccoScadenze); }))
        << "the live session holds its instalments; the host said: " << qPrintable(Letto())
        << vivo.readAllStandardError().constData();
    const QList<QStringList> sessioneViva = Rows(sessioni);
    EXPECT_EQ(sessioneViva.size(), 1);
    EXPECT_NE(sessioneViva, sessioneUccisa);
    EXPECT_EQ(Conta("EDITASCA"), copia);
    EXPECT_TRUE(Letto().contains(QString("eliminate %1 righe di EDITASCA della sessione di editazione scadenze interrotta %2")
                                     .arg(copia)
                                     .arg(sessioneUccisa.value(0).value(0))))
        << qPrintable(Letto());

    // Another user opens the form meanwhile: the live session's rows stay.
    QProcess riaperto;
    ASSERT_TRUE(Apri(riaperto, {"scadenzeclienti", "2"}, "", finestra));
    EXPECT_EQ(Rows(sessioni), sessioneViva);
    EXPECT_EQ(Conta("EDITASCA"), copia);
    const Fermata chiusura = Ferma(riaperto);
    TerminataComeAnnulla(chiusura);
    EXPECT_FALSE(chiusura.err.contains("righe di EDITASCA")) << qPrintable(chiusura.err);

    TerminataComeAnnulla(Ferma(vivo));
    EXPECT_EQ(Conta("EDITASCA"), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM SEMAFORI_SITUAZIONI WHERE NOMESITUAZIONE STARTING WITH 'EDITASCA_'")
                  .value(0)
                  .value(0),
        "0")
        << "no session's mark outlives it";
    EXPECT_TRUE(Libere(bloccoScadenze));
    EXPECT_EQ(Rows("SELECT * FROM SCADCLI ORDER BY CODICEINTERNO"), scadenze);
}

// The signal as soon as the window shows, when the query tool may still be
// reading: the host never crashes.
TEST_F(SegnaliFormTest, TheQueryToolStopsCleanlyEveryTime)
{
    for (int volta = 1; volta <= 20; ++volta) {
        SCOPED_TRACE(volta);
        QProcess host;
        ASSERT_TRUE(Apri(host, {"query", "1", "SCADCLI"}, "", "Query - Ditta: DEMO"));
        TerminataComeAnnulla(Ferma(host));
    }
}

} // namespace

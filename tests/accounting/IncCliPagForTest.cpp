/*
 * Drives the customer collection form against a test company database and checks what a posting
 * leaves behind. Open fills in the customer and a payment causal and lists the instalments; a test
 * then scripts the dialogs it expects, posts, and reads the tables back. The entry's code,
 * CodiceRegistrazione, ties the header in PNOTA, the lines in PNOTAMOV and the mark on the
 * instalment in SCADCLI together. The last fixture loads the same rows through a database server,
 * where two separate processes compete for one instalment.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "accounting/journal/IncCliPagFor.h"
#include "dataservices/ContabSessione.h"
#include "session/EditData.h"
#include "support/FirebirdServer.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "buildfolders/BuildFolders.h"

namespace {

// A customer with its ledger account, the bank, a charges account, an
// accounting causal with two default accounts (bank D, customer A) and one
// with the bank alone, their payment causals, and three instalments: an
// open invoice, a paid one, a credit note, plus an unpaid bill and a posted
// one that are never listed.
const char* const IncassoFixture[] = {
    "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04001000001', 3, 'Rossi')",
    "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('01001000001', 3, 'Banca')",
    "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('06001000009', 3, 'Spese bancarie')",
    "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C1', 'Rossi S.p.A.', '04001000001')",
    "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, FORNITORE, CONTO1, DA1, CONTO2, DA2) VALUES (20, 'Incasso', 1, 0,"
    " '01001000001', 'D', '04001000001', 'A')",
    "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, FORNITORE, CONTO3, DA3) VALUES (21, 'Incasso banca', 1, 0,"
    " '01001000001', 'D')",
    "INSERT INTO CAUPAGC (ID, TITOLO, DESCRIZIONE, CAUSALECONTABILE, RIPDATANUM, RIPDATANUMDESC) VALUES (1, 'RB', 'Riba', 20, 1, 1)",
    "INSERT INTO CAUPAGC (ID, TITOLO, DESCRIZIONE, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, CONTOSPESEAGGIUNTIVE,"
    " IMPORTOSPESEAGGIUNTIVE) VALUES (2, 'BB', 'Bonifico', 21, 'A', '06001000009', 2.5)",
    "INSERT INTO CAUPAGC (ID, TITOLO, CAUSALECONTABILE, SPESEAGGIUNTIVEDA) VALUES (3, 'XX', 20, 'D')",
    "INSERT INTO SCADCLI (CODICEINTERNO, CODICEPERSONA, DATADOCUMENTO, NUMERODOCUMENTO, TIPODOC, IMPORTORATA, DATASCADENZA,"
    " NUMERORATA, PAGATO) VALUES (1, 'C1', '2026-01-10', '15', 0, 100, '2026-02-28', 1, 0)",
    "INSERT INTO SCADCLI (CODICEINTERNO, CODICEPERSONA, DATADOCUMENTO, NUMERODOCUMENTO, TIPODOC, IMPORTORATA, DATASCADENZA,"
    " NUMERORATA, PAGATO) VALUES (2, 'C1', '2026-01-20', '16', 0, 200, '2026-03-31', 1, 1)",
    "INSERT INTO SCADCLI (CODICEINTERNO, CODICEPERSONA, DATADOCUMENTO, NUMERODOCUMENTO, TIPODOC, IMPORTORATA, DATASCADENZA,"
    " NUMERORATA, PAGATO) VALUES (3, 'C1', '2026-01-25', '17', 1, 30, '2026-03-31', 1, 1)",
    "INSERT INTO SCADCLI (CODICEINTERNO, CODICEPERSONA, DATADOCUMENTO, NUMERODOCUMENTO, IMPORTORATA, PAGATO)"
    " VALUES (4, 'C1', '2025-12-01', '9', 40, 2)",
    "INSERT INTO SCADCLI (CODICEINTERNO, CODICEPERSONA, DATADOCUMENTO, NUMERODOCUMENTO, IMPORTORATA, PAGATO, CONTABILIZZATO)"
    " VALUES (5, 'C1', '2025-12-02', '10', 50, 1, 1)",
};

class IncCliPagForTest : public ContabSessioneTest {
protected:
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        // The rows go in list order, accounts ahead of the customer and the causals that name
        // them.
        for (const char* sql : IncassoFixture)
            CompanyExec(sql);
    }
    void TearDown() override
    {
        // The form's data module is built on the hub, so both go before the base class takes its
        // session down.
        form.reset();
        ContabSessioneTest::TearDown();
    }
    // Replaces the form of an earlier call, so a reference returned before is dangling afterwards.
    // Both fields must be filled before the listing runs, and the listing also sets the posting
    // date from the first row.
    TIncCliPagForForm& Open(const QString& causale)
    {
        form = std::make_unique<TIncCliPagForForm>(nullptr, std::make_shared<TDataModuleContabF>(hub), 0);
        form->show();
        form->EditSoggetto->setText("C1");
        form->EditCausalePag->setText(causale);
        form->ButtonAnalizzaScadenzeClick();
        return *form;
    }
    QList<QStringList> Righe(const QString& sql) { return ContabSessioneTest::Righe(sql); }
    std::unique_ptr<TIncCliPagForForm> form;
};

TEST_F(IncCliPagForTest, ACollectionPostsItsEntryAndMarksTheInstalment)
{
    ScriptedDialogs dialogs;
    TIncCliPagForForm& incasso = Open("1");
    EXPECT_EQ(incasso.windowTitle(), "Gestione incasso clienti - Utente: mario - Ditta: ACME");
    // The 100 makes the check fail while rows are still to be fetched: three rows known and
    // complete give 3, three known with more to come give 103.
    EXPECT_EQ(incasso.QueryAntep.RowsKnown() + (incasso.QueryAntep.AllRowsKnown() ? 0 : 100), 3);
    // 100 + 200 + 30. The unpaid bill of 40 and the posted one of 50 would show here if they were
    // listed.
    EXPECT_EQ(incasso.LabelImportoTot->text(), "330,00");
    EXPECT_EQ(incasso.EditDataContabilizzazione->text(), "28/02/2026"); // the first row's due date
    // Credit notes deducted: listed and totalled negative.
    incasso.CheckNoteCreditoDetr->click();
    // The credit note of 30 changes sign: 100 + 200 - 30.
    EXPECT_EQ(incasso.LabelImportoTot->text(), "270,00");
    SaveScreenshot(incasso, "TIncCliPagForForm");

    // An open instalment is paid first, when the user agrees.
    dialogs.AnswerConfirm(false, "Attenzione: la scadenza non è ancora stata pagata.");
    // The user declines, so the instalment stays unpaid and the form stays usable for the second
    // attempt below.
    incasso.ButtonContabilizzaClick();
    EXPECT_EQ(Righe("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=1"), QList<QStringList>({{"0"}}));
    dialogs.AnswerConfirm(true, "Attenzione: la scadenza non è ancora stata pagata.");
    incasso.ButtonContabilizzaClick();
    EXPECT_EQ(incasso.result(), QDialog::Accepted);
    const QString codice = incasso.CodiceRegistrazione;
    // The queries below append the code to their WHERE clause; an empty one would leave malformed
    // SQL, so the test stops here.
    ASSERT_FALSE(codice.isEmpty());
    EXPECT_EQ(Righe("SELECT PAGATO, CONTABILIZZATO, ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=1"),
        QList<QStringList>({{"1", "1", codice}}));
    // The registration date is the due date the form proposed, not the day of the test, while the
    // description carries the document's own number and date.
    EXPECT_EQ(Righe("SELECT DATAREGISTRAZIONE, CAUSALE, CODICECLIENTE, IMPORTO, NDOCUMENTO, DESCRIZIONESUPPLEMENTARE FROM PNOTA"
                    " WHERE CODICEINTERNO=" + codice),
        QList<QStringList>({{"28/02/2026", "20", "C1", "100", "15", "FT N° 15 del 10/01/2026"}}));
    // Both lines come from the default accounts of causal 20, CONTO1 on D and CONTO2 on A, each
    // for the full 100, so the entry balances.
    EXPECT_EQ(Righe("SELECT NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=" + codice + " ORDER BY 1"),
        QList<QStringList>({{"1", "01001000001", "D", "100"}, {"2", "04001000001", "A", "100"}}));
}

// One default account: the customer's own takes the other side; charges on
// the side opposite the first line are added to it.
TEST_F(IncCliPagForTest, TheSubjectsAccountAndTheChargesCompleteTheLines)
{
    ScriptedDialogs dialogs;
    TIncCliPagForForm& incasso = Open("2");
    // Rows count from zero: this is the paid invoice of 200, and selecting it moves the proposed
    // date from 28/02 to 31/03.
    incasso.GridAntep->selectRow(1);
    EXPECT_EQ(incasso.EditDataContabilizzazione->text(), "31/03/2026");
    dialogs.AnswerConfirm(true, "Confermare la contabilizzazione della scadenza selezionata?");
    incasso.ButtonContabilizzaClick();
    const QString codice = incasso.CodiceRegistrazione;
    ASSERT_FALSE(codice.isEmpty());
    EXPECT_EQ(Righe("SELECT NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=" + codice + " ORDER BY 1"),
        QList<QStringList>({{"1", "01001000001", "D", "202,5"}, {"2", "04001000001", "A", "200"}, {"3", "06001000009", "A", "2,5"}}));
}

TEST_F(IncCliPagForTest, CausalChecksStopBeforeAnythingIsWritten)
{
    ScriptedDialogs dialogs;
    struct Caso {
        const char* causale;
        const char* messaggio;
    };
    // In order: no causal, a number not in CAUPAGC, a text that is no number but gets the same
    // answer as an unknown code, and causal 3, which has a side for its charges but no amount.
    const Caso casi[] = {{"", "Impostare una causale pagamento"},
        {"9", "Attenzione: la causale pagamento \"9\" non è codificata"},
        {"x", "Attenzione: la causale pagamento \"x\" non è codificata"},
        {"3", "Attenzione: la causale pagamento \"3\" ha le spese aggiuntive con importo \"0\" non valido"}};
    for (const Caso& caso : casi) {
        TIncCliPagForForm& incasso = Open(caso.causale);
        // Scripted after Open, so the message is expected from the posting and not from the
        // listing. The current row is the unpaid instalment, yet no answer is scripted for its
        // question: the causal is checked first.
        dialogs.ExpectMessage(caso.messaggio, MessageKind::Warning);
        incasso.ButtonContabilizzaClick();
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({{"0"}}));
}

// The entry fails after its header was written: the failure is told, and
// nothing of it stays, not even the instalment's mark; the next try posts
// it once.
TEST_F(IncCliPagForTest, AFailureAfterTheEntryIsWrittenLeavesNothingAndTheRetryPostsOnce)
{
    CompanyExec("CREATE EXCEPTION E_GUASTO 'disco pieno'");
    // Firing on the insert of a line means the header is already in PNOTA when the failure comes.
    // Until the variable is set, RDB$GET_CONTEXT gives NULL, the condition is not true and lines
    // go in normally.
    CompanyExec("CREATE TRIGGER PNOTAMOV_GUASTO FOR PNOTAMOV AFTER INSERT AS BEGIN"
                " IF (RDB$GET_CONTEXT('USER_SESSION', 'GUASTO') = '1') THEN EXCEPTION E_GUASTO; END");
    // USER_SESSION variables belong to one connection, so the switch has to be set through the
    // hub's database, the one the form posts on. RDB$DATABASE has a single row, so the function
    // runs once.
    const auto guasto = [this](const char* valore) {
        Query query(&hub->IBDatabase1, &hub->IBTransaction1);
        query.SetSQL(QString("SELECT RDB$SET_CONTEXT('USER_SESSION', 'GUASTO', '%1') FROM RDB$DATABASE").arg(valore));
        query.Open();
    };
    guasto("1");
    ScriptedDialogs dialogs;
    TIncCliPagForForm& incasso = Open("1");
    incasso.GridAntep->selectRow(1);
    dialogs.AnswerConfirm(true, "Confermare la contabilizzazione");
    dialogs.ExpectMessage("Errore interno durante il salvataggio della registrazione:", MessageKind::Error);
    incasso.ButtonContabilizzaClick();
    EXPECT_TRUE(incasso.CodiceRegistrazione.isEmpty());
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({{"0"}}));
    // The fixture leaves CONTABILIZZATO unset for this instalment, hence the COALESCE.
    EXPECT_EQ(Righe("SELECT COALESCE(CONTABILIZZATO,0) FROM SCADCLI WHERE CODICEINTERNO=2"), QList<QStringList>({{"0"}}));

    guasto("0");
    // The instalment is not repaired by hand before the retry: it must still be listed and
    // postable after the failure. This call also destroys the form behind incasso.
    TIncCliPagForForm& ancora = Open("1");
    ancora.GridAntep->selectRow(1);
    dialogs.AnswerConfirm(true, "Confermare la contabilizzazione");
    ancora.ButtonContabilizzaClick();
    ASSERT_FALSE(ancora.CodiceRegistrazione.isEmpty());
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({{"1"}}));
    EXPECT_EQ(Righe("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=2"),
        QList<QStringList>({{ancora.CodiceRegistrazione}}));

    // A form still listing the posted instalment cannot post it again.
    TIncCliPagForForm vecchia(nullptr, std::make_shared<TDataModuleContabF>(hub), 0);
    vecchia.EditSoggetto->setText("C1");
    vecchia.EditCausalePag->setText("1");
    vecchia.ButtonAnalizzaScadenzeClick();
    vecchia.GridAntep->selectRow(1); // the credit note
    // The mark is set after the form has listed its rows, so only a fresh look at the database
    // while posting can reveal it.
    CompanyExec("UPDATE SCADCLI SET CONTABILIZZATO=1 WHERE CODICEINTERNO=3");
    dialogs.AnswerConfirm(true, "Confermare la contabilizzazione");
    dialogs.ExpectMessage("Attenzione: la scadenza selezionata è già stata contabilizzata o è in uso da parte di un altro utente",
        MessageKind::Warning);
    vecchia.ButtonContabilizzaClick();
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({{"1"}}));
}

// Two users at two desks post the same instalment at the same moment, each
// in a program of its own, on a database reached through a server.
const bool incassoSharedEngine = ShareEmbeddedEngine();

class IncassoConcorrenteTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // Started after the base SetUp, whose folder and company database it works on.
        server = std::make_unique<TestFirebirdServer>(Path("firebird"));
        ASSERT_EQ(server->Error(), "");
        archivio = server->Archivio(companyPath);
        UserExec("UPDATE ROZUZODUVA SET VALORE='" + archivio + "' WHERE PARAMETRO='Archivio'");
        // Only the environment handed to the child processes is prepared here.
        TestFirebirdServer::Prepare(environment);
    }
    void TearDown() override
    {
        // The server works in the session's folder, so it stops before the base class cleans up.
        server.reset();
        SessionFolderTest::TearDown();
    }
    std::unique_ptr<TestFirebirdServer> server;
    QString archivio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(IncassoConcorrenteTest, TwoUsersNeverPostTheSameInstalmentTwice)
{
    for (const char* sql : IncassoFixture)
        ExecuteOn(archivio, sql);
    // With the instalment already paid, the question about an unpaid one does not come into the
    // race.
    ExecuteOn(archivio, "UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=1");
    // QProcess can be neither copied nor moved, hence the pointers. If an ASSERT returns early,
    // destroying them kills children still running.
    std::vector<std::unique_ptr<QProcess>> utenti;
    for (int i = 0; i < 2; ++i) {
        auto processo = std::make_unique<QProcess>();
        processo->setProcessEnvironment(environment);
        // Errors go straight to the test's own output, leaving standard output to the ready and
        // answer lines read below.
        processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo->start(BuildFolder() + "/tests/incasso-cliente", {programFolder, "1", "C1", "1"});
        ASSERT_TRUE(processo->waitForStarted());
        utenti.push_back(std::move(processo));
    }
    for (auto& processo : utenti) {
        // Data may arrive in pieces, so it waits until a whole line is there. A child that exits
        // or stays silent for 60 seconds fails the ASSERT instead of hanging the test.
        while (!processo->canReadLine())
            ASSERT_TRUE(processo->waitForReadyRead(60000));
        ASSERT_EQ(processo->readLine().trimmed(), "ready");
    }
    // A separate loop, so that neither process is told to go before both have reported ready.
    for (auto& processo : utenti)
        processo->write("go\n");
    QStringList risposte;
    for (auto& processo : utenti) {
        ASSERT_TRUE(processo->waitForFinished(120000));
        EXPECT_EQ(processo->exitCode(), 0);
        // The ready line was already consumed, so what remains is the answer alone.
        risposte << QString::fromUtf8(processo->readAllStandardOutput()).trimmed();
    }
    // Either process may win, so the answers are counted rather than matched to a position: one
    // "ok" with a code, one refusal.
    EXPECT_EQ(risposte.filter(QRegularExpression("^ok \\d+$")).size(), 1) << risposte.join(" | ").toStdString();
    EXPECT_EQ(risposte.filter("già stata contabilizzata o è in uso da parte di un altro utente").size(), 1)
        << risposte.join(" | ").toStdString();
    const QList<QStringList> registrazioni = RowsOn(archivio, "SELECT CODICEINTERNO FROM PNOTA");
    // Must hold before the first row is indexed below.
    ASSERT_EQ(registrazioni.size(), 1) << risposte.join(" | ").toStdString();
    // The mark has to name the one surviving entry, not a code from the refused attempt.
    EXPECT_EQ(RowsOn(archivio, "SELECT CONTABILIZZATO, ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=1"),
        QList<QStringList>({{"1", registrazioni[0][0]}}));
}

} // namespace

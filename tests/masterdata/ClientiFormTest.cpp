/*
 * Exercises the customer register from opening to closing: inserting, editing, deleting,
 * searching, choosing a customer for a caller, and moving between pages. Each test opens the form
 * on a database with three seeded customers, scripts the dialogs it expects, clicks the real
 * buttons and then checks the form's mode, its list and the stored rows. Rows are changed behind
 * the form's back with Exec or a second session, so the tests can tell the list as it was read
 * from the table as it now stands. A new customer is written as a stub row at once, which is why
 * cancelling, killed sessions and failed saves have tests of their own.
 */
#include <algorithm>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "dataservices/NuovoCliForForm.h"
#include "framework/DecodificaRitardata.h"
#include "framework/RIVAvod.h"
#include "framework/RecordNuovo.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/common/CliForProgressivi.h"
#include "masterdata/common/CliForRicerche.h"
#include "masterdata/common/HelpTagNoteTec.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "session/SegnalazSvegliaForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/Tastiera.h"
#include "support/TestDatabases.h"

namespace {

// Holds the form under test and the helpers that click, select and read back. The three seeded
// customers differ on purpose: C1 and C2 have an account and are free, C3 has no account and is
// blocked.
class ClientiFormTest : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO, PI, BLOCCO) VALUES ('C1', 'ALFA SPA', '01000000001', '01234560157', '0')");
        // The name is stored with ´ in place of the apostrophe, which the search test relies on
        // when it types l'ape.
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO, PI, BLOCCO) VALUES ('C2', 'L´APE SRL', '01000000002', '09876540155', '0')");
        // BLOCCO 1 makes C3 the customer refused with "Cliente bloccato", and its missing account
        // means deleting it raises no question about one.
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, PI, BLOCCO) VALUES ('C3', 'BETA SNC', '05555550150', '1')");
    }
    void TearDown() override
    {
        // The form works on the fixture's hub, so it must be gone before the base class tears the
        // session down.
        form.reset();
        BareSessionTest::TearDown();
    }

    TClientiForm& Open()
    {
        // The hub belongs to the fixture, hence the deleter that does nothing. When a test opens a
        // second form, the new one is built before the assignment destroys the old one.
        form = std::make_unique<TClientiForm>(nullptr, std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
        form->show();
        return *form;
    }
    QString Value(const QString& sql)
    {
        const auto rows = RowsOn(dbPath, sql);
        return rows.isEmpty() ? "<none>" : rows.first().first();
    }
    static void Click(QPushButton* button)
    {
        ASSERT_TRUE(button->isEnabled() && button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Select(const QString& code)
    {
        ASSERT_TRUE(form->Posiziona(code));
        // Grid rows and record numbers both count from 0 and must move together.
        EXPECT_EQ(form->GridClienti->currentIndex().row(), form->QueryClienti.RecNo());
    }
    // The new-code dialog accepted with its proposal, then the code typed.
    static void NewCode(ScriptedDialogs& dialogs, const std::optional<QString>& typed)
    {
        dialogs.HandleModal([](QDialog& dialog) {
            QTest::mouseClick(static_cast<TNuovoCliForForm&>(dialog).ButtonOk, Qt::LeftButton);
            return dialog.result();
        });
        // An empty optional stands for the user cancelling the request for the code.
        dialogs.AnswerInput(typed, "Codice");
    }
    // A second session holding the customer's row, as another user editing it.
    struct OtherSession {
        // The transaction keeps a pointer to the database, so the database is declared first and
        // destroyed last.
        Database db;
        Transaction tr {&db};
        explicit OtherSession(const QString& path)
        {
            db.SetDatabaseName(path);
            db.Open();
            // A snapshot that does not wait: a row held by someone else raises an error at once,
            // where a waiting transaction would hang the test.
            tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
        }
        // Takes the row and leaves the transaction open, so the lock lasts until a commit, a
        // rollback or the end of this object. It throws DbError when the row is already held.
        void Lock(const QString& code)
        {
            Query lock(&db, &tr);
            // Setting the code to itself changes no data, yet Firebird writes a new record
            // version, and that keeps other writers off the row.
            lock.SetSQL("UPDATE CLIENTI SET CODICE=CODICE WHERE CODICE=:C");
            lock.ParamByName("C").SetString(code);
            lock.ExecQuery();
        }
    };

    std::unique_ptr<TClientiForm> form;
};

TEST_F(ClientiFormTest, NewCustomerIsAStubRowThatCancelDeletesAndCloseIsRefusedMeanwhile)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    // The code dialog cancelled, then a code already in use: nothing written.
    dialogs.HandleModal([](QDialog& dialog) { return QDialog::Rejected + 0 * dialog.result(); });
    Click(clienti.FrameClientiButtonEdit1_1->ButtonNuovo);
    NewCode(dialogs, "C1");
    dialogs.ExpectMessage("Attenzione: il codice inserito è già in uso", MessageKind::Warning);
    Click(clienti.FrameClientiButtonEdit1_1->ButtonNuovo);
    NewCode(dialogs, std::nullopt);
    Click(clienti.FrameClientiButtonEdit1_1->ButtonNuovo);
    // After three attempts, one dropped at the dialog, one with a used code and one dropped at the
    // code, the table still has its three seeded rows.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI"), "3");
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);

    NewCode(dialogs, "N1");
    Click(clienti.FrameClientiButtonEdit1_1->ButtonNuovo);
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Inserimento);
    // The stub already carries user 7 and today's date. TRIM is needed because IIF pads 'oggi' to
    // the length of 'altro'.
    EXPECT_EQ(Value("SELECT OP1 || '/' || TRIM(IIF(DATACREAZIONE = CURRENT_DATE, 'oggi', 'altro')) FROM CLIENTI WHERE CODICE='N1'"), "7/oggi");
    EXPECT_EQ(clienti.QueryClienti.FieldText("CODICE"), "N1");
    // With the grid disabled the list cannot move off the record being inserted.
    EXPECT_FALSE(clienti.GridClienti->isEnabled());
    EXPECT_EQ(clienti.NoteBookClientiEdit->currentIndex(), 1);
    EXPECT_TRUE(clienti.FrameClientiButtonEdit2_1->ButtonAcqDaForn->isVisible());
    EXPECT_FALSE(clienti.FrameClientiButtonEdit1_1->ButtonNuovo->isEnabled());

    // Neither closing nor the search page while inserting.
    dialogs.ExpectMessage("Memorizzare o annullare le modifiche in corso prima di chiudere la finestra", MessageKind::Warning);
    // close() is refused with the message, so the form must still be visible and still inserting.
    clienti.close();
    EXPECT_TRUE(clienti.isVisible());
    dialogs.ExpectMessage("Attenzione: è possibile accedere alle ricerche solo in modalità di consultazione", MessageKind::Warning);
    clienti.TabSetClienti->setCurrentIndex(TClientiForm::SchedaRicerche);
    // The change of tab is undone as well, so the tab bar does not point to a page that is not
    // shown.
    EXPECT_EQ(clienti.TabSetClienti->currentIndex(), TClientiForm::SchedaPagina1);

    Click(clienti.FrameClientiButtonEdit2_1->ButtonAnnulla);
    // The stub was readable from outside since the insertion, so cancelling has to delete the row;
    // dropping unsaved changes would not be enough.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='N1'"), "0");
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_TRUE(clienti.GridClienti->isEnabled());
    EXPECT_EQ(clienti.QueryClienti.ContaRecord(), 3);
}

TEST_F(ClientiFormTest, TheRowLockKeepsASecondSessionOutUntilSaveOrCancel)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    {
        // The inner block limits the lock: at its end the other session goes away and C1 is free
        // for the update that follows.
        OtherSession other(dbPath);
        other.Lock("C1");
        Select("C1");
        dialogs.ExpectMessage("Attenzione: il cliente corrente è in uso da un'altro utente", MessageKind::Warning);
        Click(clienti.FrameClientiButtonEdit1_1->ButtonEdit);
        EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    }
    // Another user saved the customer after the list was read: the edit
    // starts from the row as it now stands.
    Exec("UPDATE CLIENTI SET RAGSOC='ALFA SPA NUOVA' WHERE CODICE='C1'");
    Select("C1");
    // Moving in the list does not read the table again, so the old name is still there until the
    // edit begins.
    EXPECT_EQ(clienti.QueryClienti.FieldText("RAGSOC"), "ALFA SPA");
    Click(clienti.FrameClientiButtonEdit1_1->ButtonEdit);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
    // The edit button locked the row and read it afresh; starting from the list's copy would write
    // the old name over the other user's.
    EXPECT_EQ(clienti.QueryClienti.FieldText("RAGSOC"), "ALFA SPA NUOVA");
    OtherSession other(dbPath);
    EXPECT_THROW(other.Lock("C1"), DbError);
    // Ends the failed transaction. Kept open, its snapshot would predate the save below, and the
    // last Lock would fail on a conflict even with the row free.
    other.tr.Rollback();
    // Saved: the audit columns written, the row free again.
    Click(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Value("SELECT OP2 || '/' || TRIM(IIF(DATAULTIMOAGGIORNAMENTO = CURRENT_DATE, 'oggi', 'altro')) FROM CLIENTI WHERE CODICE='C1'"),
        "7/oggi");
    // The save keeps the list on the same customer.
    EXPECT_EQ(clienti.QueryClienti.FieldText("CODICE"), "C1");
    EXPECT_NO_THROW(other.Lock("C1"));
}

// Another user's opening deletes the new customer a session left when it
// ended without saving or cancelling (a program killed), and never the one a
// session still inserts, even where that one's row is not locked yet (the
// moment between its insertion and its lock, made to last here); a saved
// customer carries no mark. A row another user deleted cannot be locked.
TEST_F(ClientiFormTest, AnotherOpeningDeletesOnlyTheNewCustomerOfASessionThatIsGone)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    NewCode(dialogs, "N1");
    // N1 is now a committed stub with a mark in RECORDNUOVI, made by a session that is still
    // alive.
    Click(clienti.FrameClientiButtonEdit1_1->ButtonNuovo);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Inserimento);
    clienti.Blocco.Rilascia();
    {
        // A session that wrote its new customer as the form does, then died.
        Database morta;
        morta.SetDatabaseName(dbPath);
        morta.Open();
        Transaction tr(&morta);
        tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
        tr.StartTransaction();
        TRecordNuovo nuovo(morta, 8, "CLIENTI", "N9");
        // The mark and the stub are written in one transaction, so the commit makes both visible
        // together and no stub stands without its mark.
        nuovo.Segna(tr);
        Query stub(&morta, &tr);
        stub.SetSQL("INSERT INTO CLIENTI (CODICE, DATACREAZIONE, OP1) VALUES ('N9', CURRENT_DATE, 8)");
        stub.ExecQuery();
        // Committed, and then the block closes the connection: both rows stay behind with no
        // session to answer for them.
        tr.Commit();
    }
    // Both marks must exist before the second opening, or the test would prove nothing. The inner
    // query sorts because LIST promises no order by itself.
    ASSERT_EQ(Value("SELECT LIST(CHIAVE) FROM (SELECT CHIAVE FROM RECORDNUOVI ORDER BY CHIAVE)"), "N1,N9");

    TTabXForm altro {3};
    altro.IBDatabase1.SetDatabaseName(dbPath);
    altro.IBDatabase1.Open();
    altro.SetUserPerNum(8);
    // The deletion is reported on stderr while the second form opens, so the capture has to start
    // before its constructor.
    testing::internal::CaptureStderr();
    {
        TClientiForm seconda(nullptr, std::shared_ptr<TTabXForm>(&altro, [](TTabXForm*) {}));
        // Three seeded customers plus N1. N9 was deleted before the list was read, otherwise the
        // count would be 5.
        EXPECT_EQ(seconda.QueryClienti.ContaRecord(), 4);
    }
    const QString detto = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(detto.contains("eliminato il nuovo record non memorizzato di una sessione interrotta: CLIENTI CODICE N9"))
        << qPrintable(detto);
    EXPECT_FALSE(detto.contains("N1")) << qPrintable(detto);
    EXPECT_EQ(Value("SELECT LIST(CODICE) FROM (SELECT CODICE FROM CLIENTI WHERE CODICE STARTING WITH 'N' ORDER BY 1)"), "N1");
    // The mark of N9 went with its row, and the mark of N1 stays as long as its insertion is open.
    EXPECT_EQ(Value("SELECT LIST(CHIAVE) FROM RECORDNUOVI"), "N1");

    // Takes back the lock given up above, so that the save runs with the row held, as in a normal
    // insertion.
    ASSERT_TRUE(clienti.Blocco.Prendi("CLIENTI", "CODICE", "N1"));
    SaveScreenshot(clienti, "ClientiFormNuovoCliente");
    Click(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    // Saving turns the stub into an ordinary customer, so its mark must go; left there, a later
    // opening could take it for an abandoned record.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RECORDNUOVI"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM SEMAFORI_SITUAZIONI"), "0") << "no situation outlives its record";

    // Deleted by another user after the list was read: no lock, and the
    // user is told.
    Exec("DELETE FROM CLIENTI WHERE CODICE='N1'");
    // A missing row makes Prendi return false instead of throwing.
    EXPECT_FALSE(BloccoRiga(altro.IBDatabase1).Prendi("CLIENTI", "CODICE", "N1"));
    // The selection still works because the list was read while N1 existed; the edit button is
    // what finds the row gone.
    Select("N1");
    dialogs.ExpectMessage("Il record selezionato è già stato cancellato da un altro utente", MessageKind::Warning);
    Click(clienti.FrameClientiButtonEdit1_1->ButtonEdit);
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
}

// A company made before the marks of new records gets them as the form
// opens, and its new customer is marked like any other.
TEST_F(ClientiFormTest, AnOlderCompanyGetsTheMarksAsTheFormOpens)
{
    // The fixture's database already has the table and its generator; dropping both gives the
    // state of a company made earlier.
    Exec("DROP TABLE RECORDNUOVI");
    Exec("DROP GENERATOR RECORDNUOVICOUNTER");
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    NewCode(dialogs, "N1");
    Click(clienti.FrameClientiButtonEdit1_1->ButtonNuovo);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Inserimento);
    // The insertion itself depends on the objects made at opening, and the mark names both the
    // table and the key.
    EXPECT_EQ(Value("SELECT TABELLA || ' ' || CHIAVE FROM RECORDNUOVI"), "CLIENTI N1");
    Click(clienti.FrameClientiButtonEdit2_1->ButtonAnnulla);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='N1'"), "0");
    // Cancelling clears the mark along with the stub, so nothing is left for a later opening to
    // delete.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RECORDNUOVI"), "0");
}

TEST_F(ClientiFormTest, AFailedFirstSaveKeepsTheNewRecordAndReportsFailure)
{
    // The database refuses the save while the sequence REFUSE is above 0
    // (a sequence, unlike a table, is seen at once by every transaction).
    Exec("CREATE SEQUENCE REFUSE");
    Exec("CREATE EXCEPTION E_REFUSE 'salvataggio rifiutato'");
    // GEN_ID with step 0 reads the sequence without advancing it. The test on OP2 lets through
    // updates of the stub that leave that column null, and stops the save, which fills it in.
    Exec("CREATE TRIGGER CLIENTI_REFUSE FOR CLIENTI BEFORE UPDATE AS BEGIN "
         "IF (NEW.OP2 IS NOT NULL AND GEN_ID(REFUSE, 0) > 0) THEN EXCEPTION E_REFUSE; END");
    Exec("ALTER SEQUENCE REFUSE RESTART WITH 1");
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    NewCode(dialogs, "N2");
    Click(clienti.FrameClientiButtonEdit1_1->ButtonNuovo);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Inserimento);

    dialogs.ExpectMessage("Errore interno: impossibile memorizzare le modifiche\n", MessageKind::Error);
    // Called directly because its return value is under test, and a click would discard it.
    EXPECT_FALSE(clienti.Memorizzazione());
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Inserimento);
    // The stub survives the refused save, so the user can correct the record and try again.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='N2'"), "1");
    QFile errore("Errore.sql");
    ASSERT_TRUE(errore.open(QIODevice::ReadOnly));
    // The refused statement is left in Errore.sql. It is an UPDATE even for a new customer,
    // because the stub row already exists.
    EXPECT_TRUE(errore.readAll().startsWith("UPDATE CLIENTI SET"));
    // Still held by the form while the user mends the record.
    OtherSession other(dbPath);
    EXPECT_THROW(other.Lock("N2"), DbError);
    other.tr.Rollback();

    Exec("ALTER SEQUENCE REFUSE RESTART WITH 0");
    // The same form saves on the second attempt with nothing typed again, so the failure did not
    // spoil its state.
    Click(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Value("SELECT OP2 FROM CLIENTI WHERE CODICE='N2'"), "7");
}

TEST_F(ClientiFormTest, DeleteChecksAccountAndDependenciesInOrderAndDeletesTheAccountOnlyWithTheCustomer)
{
    Exec("INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('01000000001', 'ALFA SPA')");
    Exec("INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('01000000002', 'L´APE SRL')");
    // One movement on C1's account is enough to forbid its deletion, while C2's account stays
    // unused.
    Exec("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO) VALUES (1, 1, '01000000001')");
    Exec("INSERT INTO CORRISP (ID, CODICECLIENTE) VALUES (1, 'C3')");
    // C3 has both kinds of dependent rows, so the single message expected below shows which check
    // runs first.
    Exec("INSERT INTO ORDC (ID, CODICECLIENTE) VALUES (1, 'C3')");
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    QPushButton* elimina = clienti.FrameClientiButtonEdit1_1->ButtonElimina;

    Select("C1");
    dialogs.ExpectMessage("Attenzione: Il cliente non si può eliminare perchè associato ad un conto con movimenti", MessageKind::Warning);
    Click(elimina);
    // Daily takings come first, the orders are not mentioned.
    Select("C3");
    dialogs.ExpectMessage("Attenzione: presenti corrispettivi collegati al cliente corrente", MessageKind::Warning);
    Click(elimina);
    // The unused account is deleted only together with its customer.
    Select("C2");
    dialogs.AnswerConfirm(true, "Elimino tale conto?");
    // Agreeing to drop the account and then refusing the customer must leave both: the first
    // answer is just remembered until the second is given.
    dialogs.AnswerConfirm(false, "Eliminare il record selezionato?");
    Click(elimina);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PCONTI WHERE CODICE='01000000002'"), "1");
    Select("C2");
    dialogs.AnswerConfirm(true, "Elimino tale conto?");
    dialogs.AnswerConfirm(true, "Eliminare il record selezionato?");
    Click(elimina);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PCONTI WHERE CODICE='01000000002'"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='C2'"), "0");
    // C1 and C3 remain, both refused earlier.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI"), "2");

    // Deleted meanwhile by another user.
    Select("C1");
    // C1's account still has movements, yet the message is now about the missing row, so that
    // check comes before the one on the account.
    Exec("DELETE FROM CLIENTI WHERE CODICE='C1'");
    dialogs.ExpectMessage("Il record selezionato è già stato cancellato da un altro utente", MessageKind::Warning);
    Click(elimina);
}

// A customer another user is editing is refused for deletion before
// anything is asked, in the register's own words, and stays. Once that user
// has saved it, the deletion goes through, though this list was read before
// the save.
TEST_F(ClientiFormTest, DeletingACustomerInUseIsRefusedBeforeAnyQuestion)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    QPushButton* elimina = clienti.FrameClientiButtonEdit1_1->ButtonElimina;
    {
        OtherSession other(dbPath);
        other.Lock("C3");
        Select("C3");
        dialogs.ExpectMessage("Attenzione: il cliente corrente è in uso da un'altro utente", MessageKind::Warning);
        Click(elimina);
        // Exactly one dialog, the refusal: no question was put before it.
        EXPECT_EQ(dialogs.Shown().size(), 1);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='C3'"), "1");
        Query salva(&other.db, &other.tr);
        salva.SetSQL("UPDATE CLIENTI SET RAGSOC='BETA SNC NUOVA' WHERE CODICE='C3'");
        // The save runs in the transaction that holds the lock, and its commit both publishes the
        // new name and frees the row.
        salva.ExecQuery();
        other.tr.Commit();
    }
    Select("C3");
    // A single question, as C3 has no account to offer for deletion.
    dialogs.AnswerConfirm(true, "Eliminare il record selezionato?");
    Click(elimina);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='C3'"), "0");
    EXPECT_EQ(clienti.QueryClienti.ContaRecord(), 2);
}

TEST_F(ClientiFormTest, SearchCriteriaNarrowTheListWithTheirValuesBound)
{
    // One search: the four texts to type, the SQL lines they should add, the description shown to
    // the user and the codes found, in list order.
    struct Case {
        QString codice, conto, ragsoc, pi;
        QStringList lines;
        QString description;
        QStringList found;
    };
    // Name, account and VAT number match anywhere in the text and ignore case: "alfa" becomes
    // %ALFA%, and with "01", which alone fits C1 and C2, leaves C1. The code must match exactly,
    // so "c3" finds nothing. The text with a quote and DELETE is bound as a value, so it is merely
    // a name nobody has. The first case adds no condition and lists every customer.
    const Case cases[] = {
        {{}, {}, {}, {}, {}, {}, {"C1", "C2", "C3"}},
        {{}, "01", "alfa", {}, {"AND(UPPER(CONTO) LIKE CAST(:CONTO AS VARCHAR(1024)))", "AND(UPPER(RAGSOC) LIKE CAST(:RAGSOC AS VARCHAR(1024)))"},
            "UPPER(CONTO) LIKE %01%;UPPER(RAGSOC) LIKE %ALFA%;", {"C1"}},
        {{}, {}, "l'ape", {}, {"AND(UPPER(RAGSOC) LIKE CAST(:RAGSOC AS VARCHAR(1024)))"}, "UPPER(RAGSOC) LIKE %L'APE%;", {"C2"}},
        {"c3", {}, {}, {}, {"AND(CODICE=CAST(:CODICE AS VARCHAR(1024)))"}, "CODICE=c3;", {}},
        {"C3", {}, {}, "555", {"AND(CODICE=CAST(:CODICE AS VARCHAR(1024)))", "AND(UPPER(PI) LIKE CAST(:PI AS VARCHAR(1024)))"},
            "CODICE=C3;UPPER(PI) LIKE %555%;", {"C3"}},
        {{}, {}, "x') OR 1=1; DELETE FROM CLIENTI --", {}, {"AND(UPPER(RAGSOC) LIKE CAST(:RAGSOC AS VARCHAR(1024)))"},
            "UPPER(RAGSOC) LIKE %X') OR 1=1; DELETE FROM CLIENTI --%;", {}},
    };
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    Click(clienti.FrameClientiButtonEdit1_1->ButtonRicerche);
    ASSERT_EQ(clienti.NoteBookClienti->currentIndex(), 1);
    TFrameClientiRicerche& ricerche = *clienti.FrameClientiRicerche1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        // Without this the criteria of the previous case would still narrow the current one.
        ricerche.AnnullaCriteriDiRicerca();
        QTest::keyClicks(ricerche.EditCodice, c.codice);
        QTest::keyClicks(ricerche.EditConto, c.conto);
        QTest::keyClicks(ricerche.MemoRagSoc, c.ragsoc);
        QTest::keyClicks(ricerche.EditPI, c.pi);
        QStringList sql;
        EXPECT_EQ(ricerche.AggiungiSQLCriteriDiRicerca(sql), c.description);
        // The lines hold parameter names and not the typed text, which appears in the description
        // alone.
        EXPECT_EQ(sql, c.lines);
        // Enter in a criterion activates the selection.
        QTest::keyClick(ricerche.MemoRagSoc, Qt::Key_Return);
        EXPECT_FALSE(clienti.PanelSelezione->isHidden());
        EXPECT_EQ(clienti.EditSelezione->text(), c.description);
        QStringList found;
        // MoveTo returns false past the last record, which ends the loop, at once when the list is
        // empty.
        for (int row = 0; clienti.QueryClienti.MoveTo(row); ++row)
            found << clienti.QueryClienti.FieldText("CODICE");
        EXPECT_EQ(found, c.found);
    }
    // The stored apostrophe convention is what the value is compared with.
    ricerche.AnnullaCriteriDiRicerca();
    QTest::keyClicks(ricerche.MemoRagSoc, "l'ape");
    Click(ricerche.ButtonAttivaSel);
    // The description repeats the apostrophe as typed, but the bound value has ´, which is how the
    // name is stored.
    EXPECT_TRUE(clienti.QueryClienti.TextWithValues().contains("'%L´APE%'"));
    // None of the searches changed the table, the one containing DELETE included.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI"), "3");

    // "Annulla Selez." gives the whole list back, on the same customer.
    Click(ricerche.ButtonAnnullaSel);
    EXPECT_TRUE(clienti.PanelSelezione->isHidden());
    EXPECT_EQ(clienti.QueryClienti.FieldText("CODICE"), "C2");
    EXPECT_EQ(clienti.QueryClienti.ContaRecord(), 3);
    // The second set of fields shows the current customer, not the criteria.
    EXPECT_TRUE(ricerche.EditCodice2->text() == "C2" && ricerche.MemoRagSoc2->text() == "L´APE SRL");
    // Ritorna outside selection mode goes back to the customer's pages.
    Click(ricerche.ButtonRitorna);
    EXPECT_EQ(clienti.NoteBookClienti->currentIndex(), 0);
    EXPECT_EQ(clienti.TabSetClienti->currentIndex(), TClientiForm::SchedaPagina1);
}

TEST_F(ClientiFormTest, SelectionEntryPointsReturnTheChosenCustomer)
{
    // A flag with its text makes C2 raise a notice when it is chosen.
    Exec("UPDATE CLIENTI SET SEGNALAZIONE='1', TESTOSEGNALAZIONE='PAGA IN RITARDO' WHERE CODICE='C2'");
    ScriptedDialogs dialogs;
    {
        TClientiForm& clienti = Open();
        // The caller passes a VAT number and gets the list already narrowed to it, with the tabs
        // hidden so the user stays on the search page.
        clienti.SettaPerRicercaPI("09876540155");
        EXPECT_TRUE(clienti.TabSetClienti->isHidden());
        EXPECT_EQ(clienti.QueryClienti.ContaRecord(), 1);
        dialogs.HandleModal([](QDialog& dialog) {
            auto& notice = static_cast<TSegnalazSvegliaForm&>(dialog);
            EXPECT_TRUE(notice.LabelAvviso->text().contains("PAGA IN RITARDO"));
            // Accepting the notice lets the choice go through; the form then closes as accepted
            // with C2 still current, which is where the caller reads the result.
            QTest::mouseClick(notice.ButtonSi, Qt::LeftButton);
            return notice.result();
        });
        Click(clienti.FrameClientiRicerche1->ButtonRitorna);
        EXPECT_EQ(clienti.result(), QDialog::Accepted);
        EXPECT_EQ(clienti.QueryClienti.FieldText("CODICE"), "C2");
    }
    {
        // A blocked customer is refused from the search page, not by "Ritorna Z".
        TClientiForm& clienti = Open();
        clienti.SettaPerRicerca();
        QTest::keyClicks(clienti.FrameClientiRicerche1->EditCodice, "C3");
        Click(clienti.FrameClientiRicerche1->ButtonAttivaSel);
        dialogs.ExpectMessage("Cliente bloccato", MessageKind::Warning);
        Click(clienti.FrameClientiRicerche1->ButtonRitorna);
        // After the refusal the form stays open for another choice, and leaving by the close
        // button reports Rejected.
        EXPECT_TRUE(clienti.isVisible());
        Click(clienti.FrameClientiRicerche1->ButtonChiudi);
        EXPECT_EQ(clienti.result(), QDialog::Rejected);
    }
    {
        TClientiForm& clienti = Open();
        // An unknown code gives false and leaves the form in consultation, so a caller must check
        // the result before going on.
        EXPECT_FALSE(clienti.SettaPerEditazione("NOPE"));
        EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    }
    {
        // A blocked customer can still be edited by the form that asks for it.
        TClientiForm& clienti = Open();
        clienti.AbilitaRitorno(true);
        dialogs.ExpectMessage("Cliente bloccato", MessageKind::Warning);
        // Here the block is a warning and not a refusal: the message appears and editing starts
        // all the same.
        EXPECT_TRUE(clienti.SettaPerEditazione("C3"));
        EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
        Click(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza);
        // Opened for a caller, the save also ends the dialog as accepted; in the register it goes
        // back to consultation.
        EXPECT_EQ(clienti.result(), QDialog::Accepted);
        EXPECT_EQ(clienti.QueryClienti.FieldText("CODICE"), "C3");
    }
    {
        TClientiForm& clienti = Open();
        ASSERT_TRUE(clienti.SettaPerConsultazione("C2"));
        EXPECT_EQ(clienti.QueryClienti.FieldText("CODICE"), "C2");
        clienti.TabSetClienti->setCurrentIndex(TClientiForm::SchedaRicerche);
        // Asking for the search tab has no effect in this mode: the caller wanted one customer
        // shown, and the notebook stays on that customer's pages.
        EXPECT_EQ(clienti.NoteBookClienti->currentIndex(), 0);
        EXPECT_FALSE(clienti.FrameClientiButtonEdit1_1->ButtonEdit->isEnabled());
    }
    {
        TClientiForm& clienti = Open();
        QString codice;
        NewCode(dialogs, "N3");
        EXPECT_TRUE(clienti.SettaPerInserimento(codice));
        // The code typed by the user comes back through the reference, so the caller knows which
        // customer was created.
        EXPECT_EQ(codice, "N3");
        Click(clienti.FrameClientiButtonEdit2_1->ButtonAnnulla);
        // Cancelling ends the dialog as rejected and deletes the stub, just as in the register.
        EXPECT_EQ(clienti.result(), QDialog::Rejected);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='N3'"), "0");
    }
}

TEST_F(ClientiFormTest, EditingOnceDisabledNeverComesBack)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    clienti.DisabilitaEditazione();
    TFrameClientiButtonEdit1& bar = *clienti.FrameClientiButtonEdit1_1;
    // Page changes and a return to consultation are moments when the bar could be set again; after
    // them the three editing buttons must still be off, while searching stays on.
    clienti.TabSetClienti->setCurrentIndex(TClientiForm::SchedaRicerche);
    clienti.TabSetClienti->setCurrentIndex(TClientiForm::SchedaPagina2);
    clienti.SettaggioInterfaccia(TFormAnagrafica::Consultazione);
    for (QPushButton* button : {bar.ButtonNuovo, bar.ButtonEdit, bar.ButtonElimina})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(bar.ButtonRicerche->isEnabled());
}

// The refresh button stays off until a caller asks for it; shown, it has
// its icon and reads the list again in a new snapshot.
TEST_F(ClientiFormTest, TheRefreshButtonShownOnRequestReadsTheListAgain)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    QPushButton* refresh = clienti.FrameClientiButtonEdit1_1->ButtonRefresh;
    EXPECT_FALSE(refresh->isVisible());
    clienti.AbilitaRefresh(true);
    EXPECT_FALSE(refresh->icon().isNull());
    Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, BLOCCO) VALUES ('C4', 'GAMMA SRL', '0')");
    // C4 was added after the list was read, so it is not found yet. This shows that the click
    // below is what brings it in.
    EXPECT_FALSE(clienti.Posiziona("C4"));
    Click(refresh);
    EXPECT_TRUE(clienti.Posiziona("C4"));
}

// The list moved and the form closed at once: the descriptions still
// waiting for their tick (the account's, 400 ms after its code changed) are
// dropped with the form, which has let its company data go; no error.
TEST_F(ClientiFormTest, ClosingWhileADescriptionWaitsShowsNoError)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    // The pointers stay usable to the end of the test, since close() does not destroy a form owned
    // by the fixture.
    const QList<DecodificaRitardata*> decodifiche = clienti.findChildren<DecodificaRitardata*>();
    const auto inAttesa = [&] {
        return std::any_of(decodifiche.begin(), decodifiche.end(), [](auto* d) { return d->Timer.isActive(); });
    };
    // Opening starts timers of its own. Once they have run out, an active one can come only from
    // the selection of C2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inAttesa(); }, 30000)) << "the open's own descriptions";
    Select("C2");
    ASSERT_TRUE(inAttesa()) << "the account's description waits for its tick";
    clienti.close();
    // Run, a description would fail at its tick; dropped, none is left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !inAttesa(); }, 30000));
}

TEST_F(ClientiFormTest, PageKeysTotalsPageAndScreenshot)
{
    // The amounts cover a thousands separator, a missing second decimal and an explicit zero;
    // ESENTE is left null to compare with that zero.
    Exec("UPDATE CLIENTI SET NUMEROFATTURE=12, IMPONIBILE=1234.5, IVA=271.59, IMPONIBILEANNOPREC=98765.43, "
         "ESCLUSOANNOPREC=0 WHERE CODICE='C1'");
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    Select("C1");
    const auto key = [&](Qt::Key k) { PremiDa(clienti.GridClienti, k); };
    const auto tab = [&] { return clienti.TabSetClienti->currentIndex(); };
    key(Qt::Key_F4);
    EXPECT_EQ(tab(), TClientiForm::SchedaPagina2);
    key(Qt::Key_F4);
    EXPECT_EQ(tab(), TClientiForm::SchedaProgressivi);
    EXPECT_EQ(clienti.NoteBookConsultazione->currentWidget()->objectName(), "Progressivi");
    // Two presses end on the info page and a single F3 is back on the totals, so the second F4 had
    // no further page to go to.
    key(Qt::Key_F4);
    key(Qt::Key_F4);
    EXPECT_EQ(tab(), TClientiForm::SchedaInfo);
    key(Qt::Key_F3);
    EXPECT_EQ(tab(), TClientiForm::SchedaProgressivi);

    const auto shown = [&](const char* field) {
        return clienti.FrameClientiProgressivi_1()->findChild<QLineEdit*>(QString("DBEdit") + field)->text();
    };
    EXPECT_EQ(shown("NUMEROFATTURE"), "12");
    EXPECT_EQ(shown("IMPONIBILE"), "1.234,50");
    EXPECT_EQ(shown("IVA"), "271,59");
    // The amounts shown read back as the stored ones, to the cent: their sum
    // is the customer's invoiced total.
    const auto amount = [&](const char* field) { return StrToFloat(shown(field).remove('.')); };
    // Dropping the thousands point turns 1.234,50 into 1234,50, which StrToFloat reads as 1234.5;
    // with 271.59 that makes 1506.09. Rounding to two decimals keeps binary fractions out of the
    // comparison.
    EXPECT_EQ(QString::number(amount("IMPONIBILE") + amount("IVA"), 'f', 2), "1506.09");
    EXPECT_EQ(shown("IMPONIBILEANNOPREC"), "98.765,43");
    // A stored zero is shown as 0,00 and a null as an empty field, so the two can be told apart.
    EXPECT_EQ(shown("ESCLUSOANNOPREC"), "0,00");
    EXPECT_EQ(shown("ESENTE"), "");
    // Another customer's figures follow the list.
    Select("C2");
    // C2 has no totals, so the field must empty and not keep the figure of C1.
    EXPECT_EQ(shown("IMPONIBILE"), "");
    Select("C1");
    // The grid's own keys while it has the focus: F9 halves the column.
    clienti.GridClienti->setFocus();
    const int width = clienti.GridClienti->columnWidth(1);
    const QModelIndex cella = clienti.GridClienti->model()->index(clienti.QueryClienti.RecNo(), 1);
    // The click makes column 1 the current one, the column F9 acts on; the record number serves as
    // the row because both count from 0.
    QTest::mouseClick(clienti.GridClienti->viewport(), Qt::LeftButton, {}, clienti.GridClienti->visualRect(cella).center());
    QTest::keyClick(clienti.GridClienti, Qt::Key_F9);
    EXPECT_EQ(clienti.GridClienti->columnWidth(1), width / 2);
    SaveScreenshot(clienti, "ClientiForm");

    // F4 on an empty list does nothing.
    Exec("DELETE FROM CLIENTI");
    // The form still holds the old list until it is read again.
    clienti.Refresh();
    // Two steps back from the totals reach page 1, so F3 works on an empty list, while F4 below
    // stays where it is.
    key(Qt::Key_F3);
    key(Qt::Key_F3);
    EXPECT_EQ(tab(), TClientiForm::SchedaPagina1);
    key(Qt::Key_F4);
    EXPECT_EQ(tab(), TClientiForm::SchedaPagina1);

    THelpTagNoteTecCliForm help;
    help.show();
    SaveScreenshot(help, "HelpTagNoteTecCliForm");
    QTest::mouseClick(help.ButtonOk, Qt::LeftButton);
    // The help window needs neither the form nor the database; its button closes it as accepted.
    EXPECT_EQ(help.result(), QDialog::Accepted);
}

} // namespace

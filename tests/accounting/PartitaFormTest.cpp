/*
 * Drives the double-entry registration form through its own widgets, over a small seeded company
 * database, and checks the outcome on the controls, in the scripted dialogs and in rows read back
 * by SQL. A test usually adds its own rows and settings, opens the form, moves the list with
 * Select() and presses a button with Click(). Answers and expected messages are queued before the
 * action that raises them, because the dialogs come up while that action is still running. A test
 * that changes rows behind an open form calls AggiornaVisualizzazione() and selects again, unless
 * the stale list is what it is testing. Other users are played by a second hub with its own data
 * module, or by SQL run while a question is on screen.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "accounting/intra/FtFornIntra.h"
#include "accounting/intra/RevChar.h"
#include "accounting/journal/Insolut.h"
#include "accounting/journal/NoteContabF.h"
#include "accounting/journal/PartitaEdit1.h"
#include "accounting/journal/PartitaEdit2.h"
#include "accounting/journal/PartitaForm.h"
#include "accounting/withholding/FattRaForm.h"
#include "dataservices/ContabSessione.h"
#include "dataservices/DataModuleContabF.h"
#include "duedates/editor/ViduRoz.h"
#include "duedates/form/IntScadForm.h"
#include "session/EditData.h"
#include "ui_FtFornIntra.h"
#include "ui_PartitaEdit1.h"
#include "framework/DecodificaRitardata.h"
#include "framework/FormatoCampi.h"
#include "framework/RIVAvod.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/Tastiera.h"
#include "buildfolders/BuildFolders.h"

namespace {

// A small journal: purchase invoices on VAT register A/1 (protocols 1 and 2,
// the register's counter at 2), a giro without subject, a customer
// collection with a posted instalment.
class PartitaFormTest : public ContabSessioneTest {
protected:
    // Every test starts from the same rows, and many expected values are worked out from them,
    // such as 11,00 for the missing side of registration 2 or 183,00 for the balance of the
    // supplier account. A change to an amount, date or code here has to be followed through the
    // tests that quote it.
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        // From here on the inherited module pointer is empty; the tests work through the form's
        // data module or through modules they build themselves, so it is clear which one holds a
        // lock.
        module.reset();
        // Registration 1 squares: 122 in credit against 100 and the tax of 22 in debit.
        // Registration 2 does not, 61 against 50, and its second account is missing from the chart
        // on purpose. Registrations 3 and 4 have no lines. The supplier's name holds a carriage
        // return and line feed, which the view has to show as one space. The sequence restarts at
        // 100, so new registrations are expected from 101 on, clear of the codes 1 to 4.
        for (const char* sql : {
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA, NUMEROPROTOCOLLO, DATADOCUMENTO, "
                 "NUMERODOCUMENTO, FORNITORE, CLIENTE, CODICEPAGAMENTO, IMPONIBILE, DIVISA, DESCRIZIONEAGGIUNTIVA, PULSANTESCADENZARIO) "
                 "VALUES (1, 'FATTURA ACQUISTO', 'A', 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 'F')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, CLIENTE, FORNITORE) VALUES (2, 'GIROCONTO', '0', 0, 0)",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, CLIENTE, FORNITORE, DATADOCUMENTO, NUMERODOCUMENTO, "
                 "DIVISA, DESCRIZIONEAGGIUNTIVA) VALUES (3, 'INCASSO CLIENTE', '0', 1, 0, 1, 1, 1, 1)",
                 "INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, NUMEROULTIMOPROTOCOLLO) VALUES ('A', 1, 'ACQUISTI', 2)",
                 "INSERT INTO FORNITO (CODICE, RAGSOC, ESISTERITENUTAACC) VALUES ('F1', 'STUDIO'||ASCII_CHAR(13)||ASCII_CHAR(10)||'ROSSI', '1')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C1', 'ALFA SPA')",
                 "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES (5, 'RIMESSA DIRETTA')",
                 "INSERT INTO DIVISE (CODICE, DESCRIZIONE, CAMBIO) VALUES (2, 'DOLLARO USA', 1.1)",
                 "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('06001000001', 'COSTI SERVIZI')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('04001000001', 'FORNITORI')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('02001000001', 'IVA SU ACQUISTI')",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, TIPOREGISTROIVA, "
                 "NREGISTROIVA, NPROTOCOLLO, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO, IMPORTO, IMPONIBILE, PAGAMENTO) "
                 "VALUES (1, '2026-03-10', 1, 'C', 1, 'A', 1, 1, 'F1', '15/A', '2026-03-05', 122, 100, 5)",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, TIPOREGISTROIVA, "
                 "NREGISTROIVA, NPROTOCOLLO, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO, IMPORTO, IMPONIBILE) "
                 "VALUES (2, '2026-03-12', 1, 'C', 1, 'A', 1, 2, 'F1', '16/A', '2026-03-11', 61, 50)",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, IMPORTO) "
                 "VALUES (3, '2026-03-15', 1, 'P', 2, 10)",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, CODICECLIENTE, "
                 "NDOCUMENTO, DATADOCUMENTO, IMPORTO, DIVISA) VALUES (4, '2026-03-20', 1, 'C', 3, 'C1', '7', '2026-02-01', 300, 2)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (1, 1, '04001000001', 'A', 122)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (1, 2, '06001000001', 'D', 100)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA) "
                 "VALUES (1, 3, '02001000001', 'D', 22, 100, 22)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (2, 1, '04001000001', 'A', 61)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (2, 2, '99999999999', 'D', 50)",
                 "INSERT INTO SCADCLI (CODICEINTERNO, CODICEPERSONA, PAGATO, CONTABILIZZATO, ID_CONTABILIZZATO) VALUES (1, 'C1', 1, 1, 4)",
                 "ALTER SEQUENCE PNOTACODICEINTERNO RESTART WITH 100",
             })
            CompanyExec(sql);
    }
    // The form goes first, because it was built on the session that the base fixture takes down
    // afterwards.
    void TearDown() override
    {
        form.reset();
        ContabSessioneTest::TearDown();
    }
    // Writes a setting straight into its table, for tests that need it in place before the form is
    // built. Both arguments are pasted between single quotes, so they must not contain an
    // apostrophe. Once a form is open the tests change settings through the hub instead.
    void Tabx(const QString& nome, const QString& testo)
    {
        CompanyExec("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), '" + nome + "', '" + testo + "')");
    }

    // Builds the form on the fixture's hub and shows it. Showing matters: isVisible() is false for
    // each child of a window that is not shown, so Click() and the visibility checks would fail.
    // The reference stays good until form is replaced or TearDown() runs.
    TPartitaForm& Open()
    {
        form = std::make_unique<TPartitaForm>(nullptr, hub);
        form->show();
        return *form;
    }
    // Needs a form already created; the frame belongs to the form and goes with it.
    TPartitaEdit1Frame& Vista() { return *form->FramePartitaEdit1_1; }
    // The view frame's controls, by the names its layout gives them.
    QWidget* W(const char* name) { return Vista().findChild<QWidget*>(name); }
    // The name must be that of a line edit inside the view frame. findChild gives null for an
    // unknown name or for a control of another class, and the tests dereference the result
    // directly.
    QLineEdit* Edit(const char* name) { return Vista().findChild<QLineEdit*>(name); }
    QLabel* Label(const char* name) { return Vista().findChild<QLabel*>(name); }
    QPushButton* Button(const char* name) { return Vista().findChild<QPushButton*>(name); }
    // The list on the registration, its view decoded as after the pause.
    void Select(int codice)
    {
        // Posiziona() looks in the list as it was last read, so it still finds a row that someone
        // has deleted since. ASSERT_TRUE leaves this helper and not the test: with a code outside
        // the list the failure is recorded and the test runs on with the view undecoded.
        ASSERT_TRUE(form->Posiziona(codice)) << codice;
        // Does at once the decoding that otherwise waits on a timer, so that names, totals and
        // movement lines can be checked on the next statement.
        Vista().CompletaDecodifiche();
    }
    QString Value(const QString& sql)
    {
        const auto rows = Righe(sql);
        return rows.isEmpty() ? "<none>" : rows.first().first();
    }
    // Checks first that a user could press the button, so a disabled or hidden one is reported
    // here instead of showing up later as a click without effect. The click is delivered inside
    // the call, together with any dialog it opens, which is why the script must be ready
    // beforehand.
    static void Click(QPushButton* button)
    {
        ASSERT_TRUE(button->isEnabled() && button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Null until Open() runs or a test builds the form by hand; owned here so that TearDown() can
    // choose when it is destroyed.
    std::unique_ptr<TPartitaForm> form;
};

// Another user acts while the form's question is on screen; the answers
// come from the script.
class IntantoAltroUtente final : public DialogService {
public:
    // Stands in front of a script that already exists, so it has to be created after it and
    // destroyed before it. It keeps a reference to the script and no copy: answers queued later on
    // the script are still found.
    IntantoAltroUtente(ScriptedDialogs& risposte, std::function<void()> azione)
        : risposte_(risposte)
        , azione_(std::move(azione))
        , scope_(*this)
    {
    }
    void ShowMessage(MessageKind kind, const QString& text, const QString& caption) override
    {
        risposte_.ShowMessage(kind, text, caption);
    }
    // The action runs after the form has asked and before it gets its answer, which puts the other
    // user's change between the form's checks and its own write.
    bool Confirm(const QString& text, const QString& caption) override
    {
        // std::exchange empties azione_ before the old value is called, so the action happens at
        // the first question and not again, even if running it should lead to another question.
        if (azione_)
            std::exchange(azione_, {})();
        return risposte_.Confirm(text, caption);
    }
    int Question(const QString& text, const QStringList& buttons, const QString& caption) override
    {
        return risposte_.Question(text, buttons, caption);
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        return risposte_.InputQuery(caption, prompt, value);
    }
    int ExecModal(QDialog& dialog) override { return risposte_.ExecModal(dialog); }

private:
    ScriptedDialogs& risposte_;
    std::function<void()> azione_;
    // Declared last, so it is built after the script reference and the action are in place and is
    // destroyed before them; the service is never installed with those members unset.
    ScopedDialogService scope_;
};

// One text covers two refusals, the lock held elsewhere and the row that is gone. The tests
// therefore tell the cases apart by what they set up and not by the message.
const QString InUso = "Attenzione: la registrazione selezionata è in uso da parte di un altro utente o è già stata eliminata";

TEST_F(PartitaFormTest, PrintedJournalRuleDecidesWhichRowsAreLocked)
{
    TPartitaForm& partita = Open();
    // In these cases rules 0 and 4 lock nothing. Rule 1 locks 5 and 1000001 but lets 0 and 1000000
    // through; rule 2 lets 999999 through and locks 1000000; rule 3 locks 1 and 1000000 but not 0.
    // The values sit on both sides of each boundary, so a comparison that is off by one shows up.
    const struct {
        int regola;
        qint64 riga;
        bool bloccata;
    } casi[] = {{0, 5, false}, {1, 0, false}, {1, 5, true}, {1, 1000000, false}, {1, 1000001, true}, {2, 999999, false},
        {2, 1000000, true}, {3, 1, true}, {3, 1000000, true}, {3, 0, false}, {4, 5, false}, {4, 1000000, false}};
    for (const auto& caso : casi) {
        // The rule is set on the form directly, so the twelve cases run on one open form without
        // touching the settings.
        partita.RegolaBollato = caso.regola;
        EXPECT_EQ(partita.BloccoStampaGiornale(caso.riga), caso.bloccata) << "BloccaReg " << caso.regola << ", row " << caso.riga;
    }
}

TEST_F(PartitaFormTest, EditIsRefusedByDateLockPrintedJournalAndClosingInThatOrder)
{
    // The settings go in before Open(), since the form must already hold the parsed lock date and
    // rule when it is returned. Registration 1 is dated on the lock day, 2 is past it but printed
    // at row 1000000, 3 is dated on the closing day and 4 is later than both dates. Registrations
    // 1 and 2 also fall before the closing of 15/03, so their messages show that the date lock and
    // the printed journal are each checked before the closing.
    Tabx("AbilitaBloccoData", "1");
    Tabx("DataLimiteBlocco", "10/03/2026");
    Tabx("BloccaReg", "2");
    // 1000000 is the first row that rule 2 locks in the rule test above, so the boundary is tried
    // here through the button as well.
    CompanyExec("UPDATE PNOTA SET NRIGABOLLATO=1000000 WHERE CODICEINTERNO=2");
    CompanyExec("INSERT INTO LOGCHIUAPECONT (DATACHIUSURA, DATAAPERTURA) VALUES ('2026-03-15', '2026-03-16')");
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    EXPECT_EQ(partita.DataBlocco, QDate(2026, 3, 10));
    EXPECT_EQ(partita.RegolaBollato, 2);

    // The lock date itself is locked.
    Select(1);
    dialogs.ExpectMessage("Attenzione: la registrazione presenta una data precedente alla data blocco 10/03/2026", MessageKind::Warning);
    Click(Vista().ButtonEdit);
    Select(2);
    dialogs.ExpectMessage("Attenzione: la registrazione risulta già stampata in definitava nel giornale", MessageKind::Warning);
    Click(Vista().ButtonEdit);
    // Dated on the closing day.
    Select(3);
    dialogs.ExpectMessage("Attenzione: la registrazione rientra nella chiusura effettuata il 15/03/2026", MessageKind::Warning);
    Click(Vista().ButtonEdit);
    // Three refusals in a row have to leave the form in consultation, with no edit half open.
    EXPECT_EQ(partita.Modo(), TFormAnagrafica::Consultazione);

    // Dated 20/03/2026 and without a printed row, it passes the three checks, so editing opens
    // with no message.
    Select(4);
    Click(Vista().ButtonEdit);
    EXPECT_EQ(partita.Modo(), TFormAnagrafica::Editazione);
    EXPECT_EQ(partita.Pagina1_NotebookEdit->currentIndex(), 1);
    EXPECT_EQ(partita.FramePartitaEdit2_1->EditCodiceInterno->text(), "4");
    // The list is disabled during editing so that it cannot move to another registration under the
    // open editor.
    EXPECT_FALSE(partita.GridPNota->isEnabled());
    Click(partita.FramePartitaEdit2_1->ButtonAnnulla);
    EXPECT_EQ(partita.Modo(), TFormAnagrafica::Consultazione);
    // Cancelling an edit keeps the row, unlike cancelling a new registration, which deletes the
    // stub it had inserted.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA"), "4");
}

TEST_F(PartitaFormTest, ADateLockThatIsNotADateLocksNothing)
{
    // The lock is switched on, but its date is 31 February and the rule is not a number. The form
    // must read them as no date and rule 0. Registration 1, refused in the previous test, then
    // opens for editing without a message.
    Tabx("AbilitaBloccoData", "1");
    Tabx("DataLimiteBlocco", "31/02/2026");
    Tabx("BloccaReg", "x");
    TPartitaForm& partita = Open();
    EXPECT_FALSE(partita.DataBlocco.isValid());
    EXPECT_EQ(partita.RegolaBollato, 0);
    Select(1);
    Click(Vista().ButtonEdit);
    EXPECT_EQ(partita.Modo(), TFormAnagrafica::Editazione);
    Click(partita.FramePartitaEdit2_1->ButtonAnnulla);
}

TEST_F(PartitaFormTest, TheModuleLockKeepsTwoSessionsApart)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    // A second hub stands for another user's session. On a module, CheckLockPNota with a code and
    // true tries to take the lock and tells whether it succeeded; with an empty code and false it
    // gives the lock back.
    auto altroHub = NuovoHub();
    auto altro = std::make_unique<TDataModuleContabF>(altroHub);
    ASSERT_TRUE(altro->CheckLockPNota("1", true));

    Select(1);
    // The row exists and no date or printing rule applies, so the refusal can come only from the
    // lock that the other module holds.
    dialogs.ExpectMessage(InUso, MessageKind::Warning);
    Click(Vista().ButtonEdit);
    EXPECT_EQ(partita.Modo(), TFormAnagrafica::Consultazione);

    // Released by the other session: this one edits, the other is kept out.
    ASSERT_TRUE(altro->CheckLockPNota({}, false));
    Click(Vista().ButtonEdit);
    ASSERT_EQ(partita.Modo(), TFormAnagrafica::Editazione);
    // The form now holds the lock through its own module, and the same call that succeeded at the
    // start of the test has to fail.
    EXPECT_FALSE(altro->CheckLockPNota("1", true));
    // Closing with an edit open is refused with a warning; the window must stay, or the changes
    // and the lock would be left without an editor to end them.
    dialogs.ExpectMessage("Memorizzare o annullare le modifiche in corso prima di chiudere la finestra", MessageKind::Warning);
    partita.close();
    EXPECT_TRUE(partita.isVisible());
    Click(partita.FramePartitaEdit2_1->ButtonAnnulla);
    // Cancel has to release the lock as well as leave editing; otherwise the registration would
    // stay closed to other users while nobody works on it.
    EXPECT_TRUE(altro->CheckLockPNota("1", true));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=1"), "1");
    // The other module is destroyed here, so the refusal that follows can be put down to the
    // missing row and not to another session.
    altro.reset();

    // Deleted by another user after the list was read.
    CompanyExec("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=3");
    CompanyExec("DELETE FROM PNOTA WHERE CODICEINTERNO=3");
    // Finds the row although it is deleted, because the list has not been read again. Opening the
    // editor is where the form has to notice.
    Select(3);
    dialogs.ExpectMessage(InUso, MessageKind::Warning);
    Click(Vista().ButtonEdit);
    EXPECT_EQ(partita.Modo(), TFormAnagrafica::Consultazione);
}

TEST_F(PartitaFormTest, OpenedOnTheCallersModuleItLocksThroughThatModule)
{
    // Shared ownership lets the test and the form hold the same module. Open() is not used because
    // it passes the hub and not a module.
    auto chiamante = std::make_shared<TDataModuleContabF>(hub);
    form = std::make_unique<TPartitaForm>(nullptr, chiamante);
    form->show();
    EXPECT_EQ(form->DataModuleContab, chiamante);
    Select(1);
    Click(Vista().ButtonEdit);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Editazione);
    auto altro = std::make_unique<TDataModuleContabF>(NuovoHub());
    // A module on another session is refused, which proves that the lock is really taken and not
    // just noted in the form.
    EXPECT_FALSE(altro->CheckLockPNota("1", true));
    // The caller's module releases what the form held.
    chiamante->CheckLockPNota({}, false);
    // The caller released the lock through its own pointer and the other session gets it at once:
    // the form had locked through that very module and not through a private one.
    EXPECT_TRUE(altro->CheckLockPNota("1", true));
    altro->CheckLockPNota({}, false);
    // The lock is already gone at this point, so Cancel is also tried on an edit whose lock was
    // released from outside.
    Click(form->FramePartitaEdit2_1->ButtonAnnulla);
}

TEST_F(PartitaFormTest, NewRegistrationIsAStubThatCancelRemoves)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    // The causal lock gives the new registration its causal.
    Select(3);
    // The two buttons swap places, and each is named after the state it shows and not after what
    // it does. Pressing the one seen while nothing is locked locks the causal of the current
    // registration, here causal 2.
    Click(Button("ButtonCausaleUnLock"));
    EXPECT_TRUE(Label("LabelCausaleLocked")->isVisible());
    EXPECT_EQ(Label("LabelCausaleLocked")->text(), "2");
    EXPECT_TRUE(Button("ButtonCausaleLock")->isVisible());
    EXPECT_FALSE(Button("ButtonCausaleUnLock")->isVisible());

    // Date and number as the module proposes them for the date last shown.
    const QDate data = partita.DataModuleContab->ProponiDataRegistrazione(partita.UltimaDataVideo.date());
    QString numero;
    // Fills numero for that date. It has to be asked before the click, because the stub written by
    // the click would itself count as a registration.
    partita.DataModuleContab->CalcolaNRegistrazione(numero, data);
    Click(Vista().ButtonNuovo);
    ASSERT_EQ(partita.Modo(), TFormAnagrafica::Inserimento);
    // The sequence was restarted at 100, and the first code drawn from it here is 101.
    EXPECT_EQ(partita.FramePartitaEdit2_1->EditCodiceInterno->text(), "101");
    // The row is already in the database before anything is saved, with the current exercise, the
    // locked causal and the proposed number. The SQL joins the date into a string, so it is
    // compared as yyyy-MM-dd and not in the dd/MM/yyyy form that a plain date column gives.
    EXPECT_EQ(Value("SELECT ESERCIZIO || '/' || CAUSALE || '/' || NREGISTRAZIONE || '/' || DATAREGISTRAZIONE "
                    "FROM PNOTA WHERE CODICEINTERNO=101"),
        "C/2/" + numero + "/" + data.toString("yyyy-MM-dd"));
    EXPECT_FALSE(partita.GridPNota->isEnabled());
    EXPECT_EQ(partita.Pagina1_NotebookEdit->currentIndex(), 1);
    EXPECT_FALSE(Vista().ButtonNuovo->isEnabled());
    // A new registration holds the window open just as an edit does; closing it here would leave
    // the stub behind.
    dialogs.ExpectMessage("Memorizzare o annullare le modifiche in corso prima di chiudere la finestra", MessageKind::Warning);
    partita.close();
    EXPECT_TRUE(partita.isVisible());

    Click(partita.FramePartitaEdit2_1->ButtonAnnulla);
    // The stub was inserted when the entry began, so Cancel has to delete it; leaving the editor
    // would not be enough.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=101"), "0");
    EXPECT_EQ(partita.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_TRUE(partita.GridPNota->isEnabled());
    EXPECT_TRUE(Vista().ButtonNuovo->isEnabled());

    // Without the causal lock the stub has no causal.
    Click(Button("ButtonCausaleLock"));
    EXPECT_FALSE(Label("LabelCausaleLocked")->isVisible());
    EXPECT_TRUE(Vista().CausaleBloccata().isEmpty());
    Click(Vista().ButtonNuovo);
    EXPECT_EQ(Value("SELECT COALESCE(CAUSALE, -1) FROM PNOTA WHERE CODICEINTERNO=102"), "-1");
    Click(partita.FramePartitaEdit2_1->ButtonAnnulla);
    // Back to the four seeded registrations, so neither of the two cancelled stubs survived.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA"), "4");
}

// A registration saved with no lines is the user's work like any other:
// another user's opening keeps it, whether its row is locked or not.
TEST_F(PartitaFormTest, ASavedRegistrationWithoutLinesSurvivesAnotherUsersOpening)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    // Locking causal 2 first gives the new registration a causal that can be recognised after the
    // other user's opening.
    Select(3);
    Click(Button("ButtonCausaleUnLock"));
    Click(Vista().ButtonNuovo);
    ASSERT_EQ(partita.Modo(), TFormAnagrafica::Inserimento);
    // Read while the editor is open, because the code is needed after saving to find the row
    // again.
    const QString codice = partita.FramePartitaEdit2_1->EditCodiceInterno->text();
    Click(partita.FramePartitaEdit2_1->ButtonMemorizza);
    ASSERT_EQ(partita.Modo(), TFormAnagrafica::Consultazione);
    // Makes sure of the precondition: the registration is saved and has no lines, so it could be
    // mistaken for an abandoned stub.
    ASSERT_EQ(Value("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=" + codice), "0");

    // A second user's form is built and destroyed within this one statement, so whatever its
    // opening does to leftover registrations has happened by the next line.
    TPartitaForm(nullptr, NuovoHub());
    EXPECT_EQ(Value("SELECT CAUSALE FROM PNOTA WHERE CODICEINTERNO=" + codice), "2");
    // The count covers the whole table: nothing may be left in it once the registration is saved
    // and the other user has been in.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RECORDNUOVI"), "0");
}

// Alt+N from the list: typing starts in the field the causal leaves first,
// and Enter there does not cancel the new registration.
TEST_F(PartitaFormTest, AltNPutsTheFocusOnTheFirstFieldToType)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    // With no locked causal the causal itself has to be typed. Registration 3 locks causal 2,
    // which has neither document nor subject, so the amount comes first. Registration 4 locks
    // causal 3, which asks for a document date, so that field comes before the amount.
    const struct {
        int riga;      // registration whose causal is locked (0: none)
        const char* campo;
    } casi[] = {{0, "EditCausale"}, {3, "EditImporto"}, {4, "EditDataDoc"}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.campo);
        // The case without a lock still needs a current registration, so the list is put on 1.
        Select(caso.riga ? caso.riga : 1);
        if (caso.riga)
            Click(Button("ButtonCausaleUnLock"));
        // The accelerator clicks "&Nuovo" as a person sees it pressed.
        PremiDa(partita.GridPNota, Qt::Key_N, Qt::AltModifier);
        // The accelerator presses the button with a short delay, so the mode changes a little
        // later. The wait keeps the event loop running and ends as soon as the entry has begun, or
        // fails after ten seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return partita.Modo() == TFormAnagrafica::Inserimento; }, 10000));
        QWidget* fuoco = QApplication::focusWidget();
        // focusWidget() is null when no control of the application has the focus; checked here
        // because the lines below dereference it.
        ASSERT_NE(fuoco, nullptr);
        EXPECT_EQ(fuoco->objectName(), caso.campo);
        if (!caso.riga)
            SaveScreenshot(partita, "TPartitaForm_Nuovo");
        // Return in a field must not reach the Cancel button, which would throw the new
        // registration away without a question.
        QTest::keyClick(fuoco, Qt::Key_Return);
        EXPECT_EQ(partita.Modo(), TFormAnagrafica::Inserimento);
        Click(partita.FramePartitaEdit2_1->ButtonAnnulla);
        ASSERT_EQ(partita.Modo(), TFormAnagrafica::Consultazione);
        // Undoes the lock, so that the next case finds the button that sets it visible again.
        if (caso.riga)
            Click(Button("ButtonCausaleLock"));
    }
}

// A movement cell refuses what its column cannot hold: it says so, and the
// cell stays open on the text typed until it is mended.
TEST_F(PartitaFormTest, AMovementCellSaysWhyItRefusesATypedValueAndStaysInEditing)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    // This registration is chosen because it has lines in both grids, two account lines and one
    // VAT line, so row 0 exists in each.
    Select(1);
    Click(Vista().ButtonEdit);
    ASSERT_EQ(partita.Modo(), TFormAnagrafica::Editazione);
    QTableWidget* conti = partita.FramePartitaEdit2_1->GridMovimenti1;
    QTableWidget* iva = partita.FramePartitaEdit2_1->GridMovimenti2;
    ASSERT_EQ(iva->rowCount(), 1);
    // Each case types one character that its column cannot hold: a letter other than D or A for
    // the side, or a letter where an amount or a numeric VAT code is wanted. The side is tried
    // once in upper and once in lower case.
    const struct {
        QTableWidget* griglia;
        int colonna;
        char digitato;
        const char* avviso;
        const char* schermata; // saved once the cell is open again
    } casi[] = {{conti, TPartitaEdit2Frame::M1DareAvere, 'X', "Inserire D (dare) o A (avere)", "TPartitaForm_Movimenti"},
        {conti, TPartitaEdit2Frame::M1ImportoTotale, 'q', "Inserire un importo valido", nullptr},
        {iva, TPartitaEdit2Frame::M2DareAvere, 'x', "Inserire D (dare) o A (avere)", "TPartitaForm_Iva"},
        {iva, TPartitaEdit2Frame::M2Imponibile, 'q', "Inserire un imponibile valido", nullptr},
        {iva, TPartitaEdit2Frame::M2CodiceIva, 'b', "Inserire un codice IVA valido", nullptr}};
    // The test finds the open cell through the focus, and a control has the focus only in an
    // active window, so the form is activated and waited for.
    partita.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&partita));
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.avviso);
        QTableWidget* griglia = caso.griglia;
        // Looks the editor up afresh at each call, since a cell that is closed and opened again
        // may have a new line edit. It gives null when the focus is elsewhere or in a line edit
        // outside this grid.
        const auto editore = [&]() -> QLineEdit* {
            auto* linea = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return linea && griglia->isAncestorOf(linea) ? linea : nullptr;
        };
        // What the item held before typing. It has to stay there while the wrong text is refused
        // and after Esc.
        const QString prima = griglia->item(0, caso.colonna)->text();
        const QString digitato(QChar::fromLatin1(caso.digitato));
        griglia->setCurrentCell(0, caso.colonna);
        griglia->setFocus();
        // Typing on a closed cell opens its editor with that character in place of the old text.
        // Upper-case letters are sent with Shift, as a keyboard would.
        QTest::keyClick(griglia, caso.digitato, digitato.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_NE(editore(), nullptr);
        ASSERT_EQ(editore()->text(), digitato);
        // The warning is shown, then the cell opens again on the text typed.
        const auto riaperta = [&, mostrati = dialogs.Shown().size()] {
            // The number of dialogs shown is captured when the lambda is created, before Return is
            // pressed. Without that comparison the editor still open on the typed text would
            // satisfy the condition at once, and the warning would go unchecked.
            return QTest::qWaitFor(
                [&] { return dialogs.Shown().size() > mostrati && editore() && editore()->text() == digitato; }, 10000);
        };
        dialogs.ExpectMessage(caso.avviso, MessageKind::Warning);
        QTest::keyClick(editore(), Qt::Key_Return);
        EXPECT_TRUE(riaperta());
        if (caso.schermata)
            SaveScreenshot(partita, caso.schermata);
        EXPECT_EQ(griglia->currentColumn(), caso.colonna);
        // The typed text lives in the editor alone; the item must still hold its old value.
        EXPECT_EQ(griglia->item(0, caso.colonna)->text(), prima);
        // Nothing is saved meanwhile; Esc gives the cell back as it was.
        if (caso.colonna == TPartitaEdit2Frame::M2Imponibile) {
            // Counts again, because the first warning is already among the dialogs shown and would
            // satisfy the old count. The save button is then pressed with the cell still open: the
            // value is refused a second time, the same warning returns and the form stays in
            // editing.
            const auto riapertaDopoMemorizza = [&, mostrati = dialogs.Shown().size()] {
                return QTest::qWaitFor(
                    [&] { return dialogs.Shown().size() > mostrati && editore() && editore()->text() == digitato; }, 10000);
            };
            dialogs.ExpectMessage(caso.avviso, MessageKind::Warning);
            Click(partita.FramePartitaEdit2_1->ButtonMemorizza);
            EXPECT_EQ(partita.Modo(), TFormAnagrafica::Editazione);
            EXPECT_TRUE(riapertaDopoMemorizza());
        }
        QTest::keyClick(editore(), Qt::Key_Escape);
        EXPECT_EQ(griglia->item(0, caso.colonna)->text(), prima);
    }
    // Leaves the editor through Cancel, so the form is back in consultation before it is
    // destroyed.
    Click(partita.FramePartitaEdit2_1->ButtonAnnulla);
}

TEST_F(PartitaFormTest, DeletingTheTopProtocolStepsTheRegisterBackAndAGapIsAnnounced)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    // Protocol 1 of 2: a gap; answered No, nothing happens.
    Select(1);
    // The register's counter is 2 and this registration has protocol 1, so deleting it would leave
    // a hole in the sequence. The question says so before anything is written.
    dialogs.AnswerConfirm(false, "Questa registrazione non è l'ultima nella sequenza dei protocolli: rimarrà un \"buco\"");
    Click(Vista().ButtonElimina);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=1"), "1");

    // The top protocol: lines and header go, the register steps back.
    Select(2);
    // Protocol 2 equals the counter, so the question announces the step back from 2 to 1 instead
    // of a gap.
    dialogs.AnswerConfirm(true, "Attenzione: verrà decrementato il progressivo N. Protocollo nel registro corrente\r\r"
                                "Confermare l'eliminazione della registrazione?");
    Click(Vista().ButtonElimina);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=2"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=2"), "0");
    EXPECT_EQ(Value("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='A' AND NUMERO=1"), "1");
    // The list has been read again by the deletion itself, with no refresh from the test: three of
    // the four registrations remain.
    EXPECT_EQ(partita.QueryPNota.ContaRecord(), 3);

    // Now protocol 1 is the top one.
    Select(1);
    // The counter is 1 after the previous deletion, so the same registration that meant a gap
    // before is now the top one, and the counter goes to 0. The start of the question is enough
    // for the script to match it.
    dialogs.AnswerConfirm(true, "Attenzione: verrà decrementato il progressivo N. Protocollo");
    Click(Vista().ButtonElimina);
    EXPECT_EQ(Value("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='A' AND NUMERO=1"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=1"), "0");
}

TEST_F(PartitaFormTest, ARegistrationDeletedByAnotherUserDuringTheQuestionLeavesTheRegisterAlone)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    // Holds protocol 2, the top one, so the deletion would step the register back as well as
    // remove the rows.
    Select(2);
    // Built after the script, so that it is the service the form asks. The other user's SQL
    // removes lines and header but leaves the register alone, so 2 is still its untouched value.
    IntantoAltroUtente altro(dialogs, [this] {
        CompanyExec("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=2");
        CompanyExec("DELETE FROM PNOTA WHERE CODICEINTERNO=2");
    });
    dialogs.AnswerConfirm(true, "Attenzione: verrà decrementato il progressivo N. Protocollo");
    // The answer is yes, but the header is gone by then. The form has to report an error and not
    // count the deletion as done.
    dialogs.ExpectMessage("Errore interno durante l'eliminazione:\r", MessageKind::Error);
    Click(Vista().ButtonElimina);
    // The step back and the deletion stand or fall together: a counter of 1 here would mean that
    // the register moved without the form having deleted anything.
    EXPECT_EQ(Value("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='A' AND NUMERO=1"), "2");
    EXPECT_EQ(partita.Modo(), TFormAnagrafica::Consultazione);
    // Nothing is left pending on the main transaction.
    partita.AggiornaVisualizzazione();
    // The refresh shows three rows, so the form sees the other user's deletion and can go on
    // working after the failed one.
    EXPECT_EQ(partita.QueryPNota.ContaRecord(), 3);
}

TEST_F(PartitaFormTest, DeletingACollectionReopensItsPostedInstalmentsWhenAsked)
{
    ScriptedDialogs dialogs;
    Open();
    Select(4);
    // The causal has register type "0", so the question says nothing of protocols. The second
    // question comes because an instalment names registration 4 as the one that posted it.
    dialogs.AnswerConfirm(true, "Confermare l'eliminazione della registrazione?");
    dialogs.AnswerConfirm(true, "Aggiornare lo scadenzario?");
    Click(Vista().ButtonElimina);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=4"), "0");
    // The instalment started as 1/1/4, paid, posted and tied to registration 4. COALESCE is needed
    // because joining a null with || would make the whole string null.
    EXPECT_EQ(Value("SELECT PAGATO || '/' || CONTABILIZZATO || '/' || COALESCE(ID_CONTABILIZZATO, 0) FROM SCADCLI"), "0/0/0");
    // The register was left alone.
    EXPECT_EQ(Value("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA"), "2");
}

TEST_F(PartitaFormTest, AnEmptyListAnswersThatNoRegistrationIsSelected)
{
    // Emptied before Open(), so the form starts with no current row at all. Both commands have to
    // notice it before they look for a code to lock or delete.
    CompanyExec("DELETE FROM PNOTAMOV");
    CompanyExec("DELETE FROM PNOTA");
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    dialogs.ExpectMessage("Nessuna registrazione selezionata", MessageKind::Warning);
    Click(Vista().ButtonEdit);
    dialogs.ExpectMessage("Nessuna registrazione selezionata", MessageKind::Warning);
    Click(Vista().ButtonElimina);
    EXPECT_EQ(partita.Modo(), TFormAnagrafica::Consultazione);
}

TEST_F(PartitaFormTest, TheCausalDecidesWhatTheViewShows)
{
    Open();
    // Names the visible controls in a fixed order, without their "Edit" or "Button" prefix, so one
    // string comparison covers both what is shown and what is hidden. isVisible() also takes the
    // parents into account, so a control inside a hidden panel counts as hidden.
    const auto visibili = [this] {
        QString testo;
        for (QWidget* widget : std::initializer_list<QWidget*> {W("EditTipoRegIva"), W("EditAnnoCompLiqIva"), W("EditNProtocollo"),
                 W("EditDataDoc"), W("EditNDoc"), W("EditImponibile"), W("EditPersona"), W("ButtonConsulta"), W("EditPagamento"), W("EditDescrSuppl"),
                 W("EditDivisa"), W("EditCambio"), W("ButtonScadenze")})
            testo += widget->isVisible() ? widget->objectName().mid(widget->objectName().startsWith("Edit") ? 4 : 6) + " " : "";
        return testo.trimmed();
    };
    // Purchase invoice: register, protocol, document, supplier, payment, instalments.
    Select(1);
    // The groups follow the causal's columns in the seed: supplementary text and currency are 0
    // for causal 1, so their fields and the exchange rate are missing, and the button for the
    // instalments comes from its "F".
    EXPECT_EQ(visibili(), "TipoRegIva AnnoCompLiqIva NProtocollo DataDoc NDoc Imponibile Persona Consulta Pagamento Scadenze");
    EXPECT_EQ(Label("LabelPersona")->text(), "Fornitore");
    EXPECT_EQ(Edit("EditPersona")->text(), "F1");
    // The stored name breaks over two lines; in the single-line field the break becomes one space.
    EXPECT_EQ(Edit("EditRagSocPersona")->text(), "STUDIO ROSSI");
    // Shown because supplier F1 is marked for withholding in the seed; the customer registration
    // further down must hide it.
    EXPECT_TRUE(Vista().ButtonRitenuta->isVisible());
    EXPECT_EQ(Edit("EditDescrizionePagamento")->text(), "RIMESSA DIRETTA");
    EXPECT_EQ(Edit("EditDescrizioneCausale")->text(), "FATTURA ACQUISTO");
    EXPECT_EQ(Edit("EditImporto")->text(), "122,00");
    EXPECT_EQ(Edit("EditEsercizio")->text(), "CORRENTE");
    // Giro: register type "0", no subject.
    Select(3);
    // Causal 2 has no register, subject, document or currency, so none of the thirteen controls
    // may be left over from the invoice shown before.
    EXPECT_EQ(visibili(), "");
    EXPECT_EQ(Edit("EditEsercizio")->text(), "PRECEDENTE");
    EXPECT_EQ(Vista().TipoSoggetto(), 1);
    // Collection: a customer, document, currency and the supplementary text.
    Select(4);
    EXPECT_EQ(visibili(), "DataDoc NDoc Persona Consulta DescrSuppl Divisa Cambio");
    EXPECT_EQ(Label("LabelPersona")->text(), "Cliente");
    EXPECT_EQ(Edit("EditRagSocPersona")->text(), "ALFA SPA");
    EXPECT_EQ(Edit("EditDivisa")->text(), "DOLLARO USA");
    EXPECT_FALSE(Vista().ButtonRitenuta->isVisible());
    // An unknown causal hides all of it.
    CompanyExec("UPDATE PNOTA SET CAUSALE=77 WHERE CODICEINTERNO=1");
    // The list still holds causal 1 for this row; without reading it again the view would go on
    // decoding the old causal.
    form->AggiornaVisualizzazione();
    Select(1);
    EXPECT_EQ(visibili(), "");
    // The description must be emptied, and not keep the text of the causal shown last.
    EXPECT_TRUE(Edit("EditDescrizioneCausale")->text().isEmpty());
}

TEST_F(PartitaFormTest, LinesGoToTheGridOfTheirSectionAndTheSquaringShowsItsSide)
{
    Open();
    Select(1);
    TPartitaEdit1Frame& vista = Vista();
    // The three lines are divided by their VAT code: the two without one go to the first grid, the
    // one with code 22 to the second.
    ASSERT_EQ(vista.QueryMovimenti1.ContaRecord(), 2);
    ASSERT_EQ(vista.QueryMovimenti2.ContaRecord(), 1);
    QAbstractItemModel& conti = *vista.GridMovimenti1->model();
    QAbstractItemModel& iva = *vista.GridMovimenti2->model();
    EXPECT_EQ(conti.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Importo/Impon.");
    EXPECT_EQ(conti.index(0, 2).data().toString(), "FORNITORI");
    // The model holds the plain amount and the delegate applies the mask, so the displayed text is
    // asked of the delegate. The cast relies on the grid using a FormatoCampi delegate.
    EXPECT_EQ(static_cast<FormatoCampi*>(vista.GridMovimenti1->itemDelegate())->Testo(conti.index(0, 3)), "122,00");
    EXPECT_EQ(iva.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "%Iva");
    EXPECT_EQ(iva.index(0, 1).data().toString(), "IVA 22%");
    EXPECT_EQ(vista.GridMovimenti1->columnWidth(2), 200);
    // 122 A against 100 D and the tax 22 D: square.
    EXPECT_EQ(Edit("EditQuadratura")->text(), "0,00");
    // With nothing missing there is no side to name, so the field is empty and shows neither D nor
    // A.
    EXPECT_TRUE(Edit("EditSegnoQuadratura")->text().isEmpty());

    // 61 A against 50 D on an account not in the chart: 11 missing in debit.
    Select(2);
    // Registration 2 has no VAT line, so the second grid must be empty and not keep the line of
    // registration 1.
    EXPECT_EQ(vista.QueryMovimenti2.ContaRecord(), 0);
    EXPECT_EQ(conti.index(1, 2).data().toString(), "CONTO NON RICONOSCIUTO");
    EXPECT_EQ(Edit("EditQuadratura")->text(), "11,00");
    EXPECT_EQ(Edit("EditSegnoQuadratura")->text(), "D");

    // F7: the balance of the current line's account, back on moving.
    vista.GridMovimenti1->setCurrentIndex(conti.index(0, 0));
    PremiDa(vista.GridMovimenti1, Qt::Key_F7);
    // The balance runs over the whole journal and not just this registration: 122 from
    // registration 1 and 61 from registration 2 on the same account make 183.
    EXPECT_EQ(vista.ButtonCalcolaSaldo->text(), "F7 Calc. saldo (183,00 in D)");
    vista.GridMovimenti1->setCurrentIndex(conti.index(1, 0));
    // The figure belongs to the account of the line it was asked on, so it has to go as soon as
    // another line is current.
    EXPECT_EQ(vista.ButtonCalcolaSaldo->text(), "F7 Calc. saldo");

    // The internal-code lock remembers the registration.
    Click(Button("ButtonCodiceInternoLock"));
    // The button's caption becomes the code that is remembered; the "Temp Cod." test below jumps
    // back by it.
    EXPECT_EQ(vista.ButtonTempCodiceInterno->text(), "2");
}

TEST_F(PartitaFormTest, DecodingWaitsForTheListToStop)
{
    TPartitaForm& partita = Open();
    TPartitaEdit1Frame& vista = Vista();
    // Passing over rows only clears; the decoding of the last one comes later.
    ASSERT_TRUE(partita.Posiziona(1));
    ASSERT_TRUE(partita.Posiziona(4));
    // Right after the moves the timer is running, the movement query is closed and the name is
    // empty. So nothing of registration 1, passed over on the way, was decoded or left on screen.
    EXPECT_TRUE(vista.TimerCodiceInterno->Timer.isActive());
    EXPECT_FALSE(vista.QueryMovimenti1.Active());
    EXPECT_TRUE(Edit("EditRagSocPersona")->text().isEmpty());
    // qWaitFor keeps the event loop going, so the timer can fire. The limit is generous because
    // the wait ends as soon as the text appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Edit("EditRagSocPersona")->text() == "ALFA SPA"; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return vista.QueryMovimenti1.Active(); }, 30000));
}

TEST_F(PartitaFormTest, TheLimeMarkerTellsThatTheDocumentHasInstalments)
{
    // The instalment agrees with registration 1 on supplier, document number and document date.
    // Registration 2 has the same supplier but document 16/A, so it must show no marker.
    CompanyExec("INSERT INTO SCADFOR (CODICEINTERNO, CODICEPERSONA, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA) "
                "VALUES (1, 'F1', '2026-03-05', '15/A', 'NO LINEA', 1)");
    Open();
    Select(1);
    EXPECT_TRUE(W("PanelScadenze")->isVisible());
    Select(2);
    EXPECT_FALSE(W("PanelScadenze")->isVisible());
    // Another supplier's instalments on the same document number do not count.
    CompanyExec("UPDATE SCADFOR SET CODICEPERSONA='F2'");
    // Selecting again repeats the lookup, now with the supplier changed and document and date
    // still equal, so the supplier alone makes the difference.
    Select(1);
    EXPECT_FALSE(W("PanelScadenze")->isVisible());
}

TEST_F(PartitaFormTest, ConsultShowsTheSubjectOfTheEntry)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    Select(1);
    // The handler stands in for the person at the dialog: it receives the dialog that would have
    // been shown, and its return value becomes the result. Only the start of the title is
    // compared.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_TRUE(dialog.windowTitle().startsWith("Anagrafica fornitori")) << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    Click(Button("ButtonConsulta"));
    // A code that no supplier has: the form must say so and not open the register.
    CompanyExec("UPDATE PNOTA SET CODICEFORNITORE='XX' WHERE CODICEINTERNO=1");
    partita.AggiornaVisualizzazione();
    Select(1);
    dialogs.ExpectMessage("Attenzione: codice fornitore inesistente", MessageKind::Warning);
    Click(Button("ButtonConsulta"));

    Select(4);
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "ClientiForm");
        EXPECT_TRUE(dialog.windowTitle().startsWith("Anagrafica clienti"));
        return int(QDialog::Rejected);
    });
    Click(Button("ButtonConsulta"));
    // An empty code and an unknown code get different messages: the first invites the user to
    // enter a customer, the second says that the customer does not exist.
    CompanyExec("UPDATE PNOTA SET CODICECLIENTE=NULL WHERE CODICEINTERNO=4");
    partita.AggiornaVisualizzazione();
    Select(4);
    dialogs.ExpectMessage("Nessun cliente specificato. Per inserire un cliente premere Edit", MessageKind::Warning);
    Click(Button("ButtonConsulta"));
    CompanyExec("UPDATE PNOTA SET CODICECLIENTE='XX' WHERE CODICEINTERNO=4");
    partita.AggiornaVisualizzazione();
    Select(4);
    dialogs.ExpectMessage("Attenzione: codice cliente inesistente", MessageKind::Warning);
    Click(Button("ButtonConsulta"));
}

// "Temp Cod.": the registration remembered by the internal-code lock, alone
// in the list, from the registrations and from the ledger alike.
TEST_F(PartitaFormTest, TempCodGoesToTheRegistrationTheLockRemembered)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    Select(1);
    QPushButton* temp = Vista().ButtonTempCodiceInterno;
    // Before anything is remembered the button has its plain caption, and pressing it warns and
    // leaves the list where it was.
    EXPECT_EQ(temp->text(), "Temp Cod.");
    dialogs.ExpectMessage("Nessuna registrazione collegata al lucchetto", MessageKind::Warning);
    Click(temp);
    EXPECT_TRUE(partita.PanelSelezione->isHidden());
    EXPECT_EQ(partita.QueryPNota.FieldText("CODICEINTERNO"), "1");

    Select(2);
    Click(Button("ButtonCodiceInternoLock"));
    // Moves away from the remembered registration, so that the jump back can be seen.
    Select(4);
    Click(temp);
    EXPECT_FALSE(partita.PanelSelezione->isHidden());
    // The jump works by narrowing the list: one row is left, and the selection panel shows the
    // condition used.
    EXPECT_EQ(partita.EditSelezione->text(), "CODICEINTERNO=2;");
    EXPECT_EQ(partita.QueryPNota.ContaRecord(), 1);
    EXPECT_EQ(partita.QueryPNota.FieldText("CODICEINTERNO"), "2");
    // The click moved the list without going through Select(), so the view still has to be decoded
    // before its fields are read.
    Vista().CompletaDecodifiche();
    EXPECT_EQ(Edit("EditCodiceInterno")->text(), "2");

    // From the ledger page it returns to the registrations.
    QTest::mouseClick(partita.ButtonAnnullaSelez, Qt::LeftButton);
    EXPECT_TRUE(partita.PanelSelezione->isHidden());
    // Puts the first page in ledger mode, so the jump has to change the mode and the page as well
    // as the selection.
    ASSERT_TRUE(partita.CaricaPartitario("04001000001"));
    ASSERT_EQ(partita.ModalitaPagina1(), 1);
    Click(temp);
    EXPECT_EQ(partita.ModalitaPagina1(), 0);
    EXPECT_EQ(partita.Pagina1_NotebookGrid->currentIndex(), 0);
    EXPECT_EQ(partita.EditSelezione->text(), "CODICEINTERNO=2;");
    EXPECT_EQ(partita.QueryPNota.FieldText("CODICEINTERNO"), "2");

    // While an entry is edited the view's commands are off.
    Click(Vista().ButtonEdit);
    ASSERT_EQ(partita.Modo(), TFormAnagrafica::Editazione);
    // Jumping would change the current registration under the open editor, so the button is off
    // until Cancel.
    EXPECT_FALSE(temp->isEnabled());
    Click(partita.FramePartitaEdit2_1->ButtonAnnulla);
    EXPECT_TRUE(temp->isEnabled());
}

TEST_F(PartitaFormTest, ToolButtonsAreOnAndMenuItemsWithoutAnActionOff)
{
    TPartitaForm& partita = Open();
    Select(1);
    for (QPushButton* button : {Vista().ButtonRicerche, Vista().ButtonMovimenti1_Partitario, Vista().ButtonMovimenti1_PartitarioGen,
             Vista().ButtonVisualizzaDoc, Vista().ButtonRitenuta, Button("ButtonDescrSuppl"), Vista().ButtonTempCodiceInterno})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    // The items without an action stay disabled.
    for (QAction* voce : partita.PopupMenuPartita->actions())
        EXPECT_EQ(voce->isEnabled(), QStringList({"Mostrapartitari1", "Incassocliente1", "Pagamentofornitore1", "Girobolladoganale1",
                                       "Nuovaregistrazioneinsoluto1", "Reversecharge1", "FatturefornitoreINTRA1"})
                                         .contains(voce->objectName()))
            << voce->objectName().toStdString();
    // The loop would also pass on a menu that had lost items. The count ties it to twelve, seven
    // of them expected to be enabled.
    EXPECT_EQ(partita.PopupMenuPartita->actions().size(), 12);
}

TEST_F(PartitaFormTest, InstalmentsButtonOpensTheEditorOfTheDocument)
{
    // The bank details come from the supplier and not from the registration; the editor must
    // receive them ready filled.
    CompanyExec("UPDATE FORNITO SET CODICEBANCA=3, DESCRIZIONEBANCA='Banca Uno', CODICEBANCAABI='05428', NSBANCA=4 WHERE CODICE='F1'");
    CompanyExec("INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, CODICEPERSONA, "
                "DATASCADENZA, IMPORTORATA) VALUES (1, '2026-03-05', '15/A', 'NO LINEA', 1, 'F1', '2026-04-30', 122)");
    TPartitaForm& partita = Open();
    Select(1);
    ASSERT_TRUE(Vista().ButtonScadenze->isVisible());
    ScriptedDialogs dialogs;
    // The checks run inside the handler, while the instalment editor is open. The reference cast
    // throws if a different dialog turns up.
    dialogs.HandleModal([this](QDialog& dialog) {
        auto& editor = dynamic_cast<TViduRozForm&>(dialog);
        const TViduRozInfo& info = editor.Info();
        EXPECT_EQ(info.Tipo, 1);
        EXPECT_EQ(info.DataDocumento, QDate(2026, 3, 5));
        EXPECT_EQ(info.NumeroDocumento, "15/A");
        EXPECT_EQ(info.TipoDocumento, "FT");
        EXPECT_EQ(info.CodicePersona, "F1");
        EXPECT_EQ(info.TipoPersona, "F");
        EXPECT_EQ(info.CodicePagamento, 5);
        EXPECT_EQ(info.CodiceBanca, 3);
        EXPECT_EQ(info.ABI, "05428");
        EXPECT_EQ(info.CodiceNsBanca, 4);
        // Both totals come from the registration: 122 for the document and 22 for its VAT line,
        // with no reverse-charge code set to take the tax out.
        EXPECT_DOUBLE_EQ(info.TotaleDocumento, 122);
        EXPECT_DOUBLE_EQ(info.TotaleImposta, 22);
        EXPECT_EQ(editor.Righe().size(), 1);
        // The registration stays locked while its instalments are edited.
        TDataModuleContabF altro(ContabSessioneTest::NuovoHub());
        // Tried from another session while the dialog is still open. The same attempt after the
        // click succeeds, so the lock lasts as long as the editor.
        EXPECT_FALSE(altro.CheckLockPNota("1", true));
        return int(QDialog::Rejected);
    });
    Click(Vista().ButtonScadenze);
    EXPECT_TRUE(Vista().ui->PanelScadenze->isVisible());
    TDataModuleContabF altro(ContabSessioneTest::NuovoHub());
    EXPECT_TRUE(altro.CheckLockPNota("1", true));
    altro.CheckLockPNota({}, false);

    // A registration without document references opens nothing.
    Select(3);
    // Causal 2 shows no instalments button, and Click() refuses a hidden one. Giving it "C" brings
    // the button up, so that the missing document references can be what stops it.
    CompanyExec("UPDATE CAUSALI SET PULSANTESCADENZARIO='C' WHERE CODICE=2");
    partita.AggiornaVisualizzazione();
    Select(3);
    dialogs.ExpectMessage("I riferimenti documento sono mancanti o incompleti", MessageKind::Warning);
    Click(Vista().ButtonScadenze);
}

TEST_F(PartitaFormTest, GridToggleAndScreenshot)
{
    TPartitaForm& partita = Open();
    Select(1);
    EXPECT_EQ(partita.windowTitle(), "Gestione partita doppia - Utente: mario - Ditta: ACME");
    SaveScreenshot(partita, "PartitaForm");
    // Without a layout of his own the user reads the registrations by date,
    // numbers, description and amounts, and the cell stays on the date
    // (the key follows at the far right).
    TRIVAvod& griglia = *partita.GridPNota;
    // Field and title are joined, so a column with the right title on the wrong field fails too.
    // The first eight are checked, in order.
    QStringList colonne;
    for (int i = 0; i < 8; ++i)
        colonne << griglia.ColumnFieldName(i) + '=' + griglia.ColumnTitle(i);
    EXPECT_EQ(colonne, QStringList({"DATAREGISTRAZIONE=Data reg.", "NREGISTRAZIONE=N. reg.", "CAUSALE=Causale",
                           "DESCRIZIONESUPPLEMENTARE=Descr. suppl.", "NDOCUMENTO=N. doc.", "DATADOCUMENTO=Data doc.",
                           "IMPORTO=Importo", "IMPONIBILE=Imponibile"}));
    EXPECT_EQ(griglia.ColumnFieldName(griglia.currentIndex().column()), "DATAREGISTRAZIONE");
    EXPECT_EQ(griglia.horizontalScrollBar()->value(), 0);
    // The list's amounts with the module's mask.
    QAbstractItemModel& lista = *griglia.model();
    // The column is found by its field name and not by a fixed position. If it were missing, the
    // index would end at the column count, and the next assertion stops before the model is read.
    // In this layout the column after it is the taxable amount, which is why the width check uses
    // importo + 1.
    int importo = 0;
    while (importo < griglia.ColumnCount() && griglia.ColumnFieldName(importo) != "IMPORTO")
        ++importo;
    ASSERT_LT(importo, lista.columnCount());
    EXPECT_EQ(static_cast<FormatoCampi*>(partita.GridPNota->itemDelegate())->Testo(lista.index(0, importo)), "122,00");
    // Both amounts whole in view at the form's size.
    EXPECT_LE(griglia.columnViewportPosition(importo + 1) + griglia.columnWidth(importo + 1), griglia.viewport()->width());
    Click(Vista().ButtonGridOnOff);
    EXPECT_FALSE(partita.Pagina1_NotebookGrid->isVisible());
    // The caption names what the next press will do: it offers ON while the list is hidden.
    EXPECT_EQ(Vista().ButtonGridOnOff->text(), "Grid &ON");
    Click(Vista().ButtonGridOnOff);
    EXPECT_TRUE(partita.Pagina1_NotebookGrid->isVisible());
    EXPECT_EQ(Vista().ButtonGridOnOff->text(), "Grid &OFF");
}

} // namespace

namespace {

// The document button shows the purchase invoice the registration came
// from in the document viewer, after the checks of the registration.
TEST_F(PartitaFormTest, TheDocumentButtonShowsTheInvoiceInTheViewer)
{
    // Type A needs its row here for the purchase register. The document is tied to registration 1
    // through IDPNOTA.
    CompanyExec("INSERT INTO TIPOREG (CODICE, TIPOIVA) VALUES ('A', 'C')");
    CompanyExec("INSERT INTO FATTURECAR (ID, LINEA, NDOCUMENTO, IDPNOTA) VALUES (7, 'ACQ', '15/A', 1)");
    Open();
    ScriptedDialogs dialogs;
    // The refusals come in the order of the checks: registration 3 has no VAT register, 2 has one
    // but no document, and 1 has both but the viewer's library is not there yet.
    Select(3);
    dialogs.ExpectMessage("La registrazione non ha un registro IVA", MessageKind::Warning);
    Click(Vista().ButtonVisualizzaDoc);
    Select(2);
    dialogs.ExpectMessage("Documento non trovato", MessageKind::Warning);
    Click(Vista().ButtonVisualizzaDoc);
    Select(1);
    dialogs.ExpectMessage("Attenzione: file \"libNemra.so\" mancante", MessageKind::Warning);
    Click(Vista().ButtonVisualizzaDoc);

    // Linked only now, because the case above needs it missing. programFolder is joined directly
    // to the file name, so it has to end with a slash.
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libNemra.so", programFolder + "libNemra.so"));
    QString titolo, righe;
    // The viewer is closed by a timer and not by the script. The click stays inside the modal
    // dialog until it is closed, but timers still fire there, so every 50 ms this one looks for
    // the window.
    QTimer chiudi;
    chiudi.setInterval(50);
    QObject::connect(&chiudi, &QTimer::timeout, [&] {
        // The object name is checked so that no other modal window is closed by mistake. A viewer
        // under a different name would stay open and keep the click waiting.
        if (auto* finestra = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            finestra && finestra->objectName() == "VisualizzaFatturaForm") {
            titolo = finestra->windowTitle();
            if (auto* griglia = finestra->findChild<QTableWidget*>("GridDocumento"))
                for (int riga = 0; riga < griglia->rowCount(); ++riga)
                    righe += griglia->item(riga, 0)->text() + "=" + griglia->item(riga, 1)->text() + ";";
            // Title and rows are copied before this, because the dialog may be gone once the click
            // returns.
            finestra->reject();
        }
    });
    chiudi.start();
    Click(Vista().ButtonVisualizzaDoc);
    // If the viewer had not opened, both strings would still be empty and these checks would fail.
    EXPECT_EQ(titolo, "Fattura di acquisto ID 7 linea ACQ - N. 15/A");
    EXPECT_TRUE(righe.contains("NDOCUMENTO=15/A;")) << righe.toStdString();
}

} // namespace

namespace {

// A customs bill of three account lines and a VAT line: its giro turns the
// first two account lines round, once.
TEST_F(PartitaFormTest, TheCustomsGiroTurnsTheFirstTwoAccountLinesOnce)
{
    // The VAT line is row 1, ahead of the account lines, so "the first two" cannot be taken simply
    // by row number. The giro must use rows 2 and 3 and leave out both the VAT line and row 4.
    for (const char* sql : {"INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (7, 'BOLLA DOGANALE')",
             "INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (8, 'GIRO BOLLA')",
             "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, NDOCUMENTO, DATADOCUMENTO, "
             "IMPORTO) VALUES (10, '2026-03-25', 1, 'C', 7, 'D55', '2026-03-20', 300)",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA) "
             "VALUES (10, 1, '02001000001', 'D', 22, 100, 22)",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (10, 2, '04001000001', 'A', 300)",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (10, 3, '06001000001', 'D', 278)",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (10, 4, '99999999999', 'D', 5)"})
        CompanyExec(sql);
    Tabx("CausaleBolleDoga", "7");
    Tabx("CausaleGiroBolleDoga", "8");
    TPartitaForm& partita = Open();
    ScriptedDialogs dialogs;
    // Causal 1 is not the one set for customs bills, so the command stops before asking anything.
    Select(1);
    dialogs.ExpectMessage("La registrazione corrente non è compatibile con la causale parametrizzata per le bolle doganali",
        MessageKind::Warning);
    partita.Girobolladoganale1Click();
    Select(10);
    // Answered No: the count that follows checks that no giro was written.
    dialogs.AnswerConfirm(false, "Confermare il giro bolla doganale?\r(Verranno girati solo i primi 2 movimenti della registrazione)");
    partita.Girobolladoganale1Click();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=8"), "0");
    dialogs.AnswerConfirm(true, "Confermare il giro bolla doganale?");
    dialogs.ExpectMessage("Giro effettuato", MessageKind::Information);
    partita.Girobolladoganale1Click();
    const QString giro = Value("SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE=8");
    // The giro takes date, exercise and amount from the bill, and its description is built from
    // the bill's number and date, with a two-digit year.
    EXPECT_EQ(Righe("SELECT DATAREGISTRAZIONE, ESERCIZIO, IMPORTO, DESCRIZIONESUPPLEMENTARE FROM PNOTA WHERE CODICEINTERNO=" + giro),
        QList<QStringList>({{"25/03/2026", "C", "300", "GCTO DDT.DOG. D55 20/03/26"}}));
    // The sides are turned and the amounts kept: 300 from A to D and 278 from D to A. The lines
    // are numbered again from 1.
    EXPECT_EQ(Righe("SELECT NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=" + giro + " ORDER BY 1"),
        QList<QStringList>({{"1", "04001000001", "D", "300"}, {"2", "06001000001", "A", "278"}}));
    EXPECT_EQ(partita.EditSelezione->text(), "CODICEINTERNO=" + giro + ";");

    // The same giro again is refused with the number of the one there is.
    const QString numero = Value("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=" + giro);
    // The giro left the list narrowed to itself, so the bill cannot be found until that selection
    // is removed.
    partita.AnnullaSelezione();
    Select(10);
    dialogs.ExpectMessage("Attenzione: è già presente il giro conto\r(NRegistrazione: " + numero + ")", MessageKind::Warning);
    partita.Girobolladoganale1Click();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=8"), "1");
}

} // namespace

namespace {

// The user's unpaid-bills profile (ID minus the user's number) is inserted
// the first time and afterwards only takes the new customer and date.
TEST_F(PartitaFormTest, TheUnpaidBillsProfileIsInsertedOnceThenUpdated)
{
    // The profile is expected with payment type 4, the one whose rules mark it as Riba, and not
    // with a code typed by the user.
    CompanyExec("INSERT INTO TIPIPAG (CODICE, DESCRIZIONE, REGOLE) VALUES (4, 'RIBA', 'TipoPagamentoRiba=SI')");
    CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C2', 'BETA SRL')");
    TPartitaForm& partita = Open();
    ScriptedDialogs dialogs;
    Select(4);
    // Queues the two dialogs of one run in the order they open: the choice of customer and date,
    // then the instalments form, closed at once. atteso is the customer that the first one must
    // already propose.
    const auto scegli = [&](const QString& cliente, const QString& data, const QString& atteso) {
        dialogs.HandleModal([=](QDialog& dialog) {
            auto& scelta = static_cast<TInsolutForm&>(dialog);
            EXPECT_EQ(scelta.EditCliente->text(), atteso);
            scelta.EditCliente->setText(cliente);
            scelta.EditDataScadInizio->setText(data);
            // Presses the dialog's own button, so its own code sets the result that is returned on
            // the next line.
            scelta.ButtonOk->click();
            return scelta.result();
        });
        dialogs.HandleModal([](QDialog& dialog) {
            EXPECT_NE(dynamic_cast<TIntScadForm*>(&dialog), nullptr);
            return int(QDialog::Rejected);
        });
        partita.Nuovaregistrazioneinsoluto1Click();
    };
    scegli("C1", "01/02/2026", "C1");
    EXPECT_EQ(Righe("SELECT ID, TITOLO, DATASCADENZAINIZIALE, CODICECLIFOR, CODICETIPOPAGAMENTO, TIPOREPORT, SELEZIONE FROM INTSCAC"),
        QList<QStringList>({{"-1", "Insoluti (utente mario)", "01/02/2026", "C1", "4", "1", "2"}}));
    // Marks the profile by hand, to tell an update from a fresh insert: a new row would come with
    // the standard title again.
    CompanyExec("UPDATE INTSCAC SET TITOLO='Mio profilo', DATASCADENZAFINALE='2026-12-31'");
    scegli("C2", "", "C1");
    // The title survives, while the customer is the new one. The blank start date is stored as
    // null and the end date set by hand is emptied too.
    EXPECT_EQ(Righe("SELECT ID, TITOLO, DATASCADENZAINIZIALE, DATASCADENZAFINALE, CODICECLIFOR, CODICETIPOPAGAMENTO FROM INTSCAC"),
        QList<QStringList>({{"-1", "Mio profilo", "<null>", "<null>", "C2", "4"}}));
    // The start date remembered in the settings is still that of the first run; the blank one of
    // the second did not replace it.
    EXPECT_EQ(hub->ValoreTabX("DataInizioScadInsoluti", true), "01/02/2026");
}

// "Ritenuta" on a supplier invoice with a stamp duty of 2.00 on a taxable
// of 1000.00: the record is created once, with the stamp duty taken out of
// the fees, and opened again the second time.
TEST_F(PartitaFormTest, WithholdingTwiceCreatesOneRecordWithoutTheStampDuty)
{
    for (const char* sql : {"INSERT INTO CAURITA (CODICE, PERCIMPDAASSARIT, PERCENTUALERITACC, ENASARCO, PERCENASARCO) "
                            "VALUES (1, 100, 20, 0, 8.5)",
             "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('F1', 1)",
             "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (15, 0, 'BOLLO')",
             "UPDATE PNOTA SET IMPONIBILE=1000 WHERE CODICEINTERNO=1",
             "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA) "
             "VALUES (1, 4, '06001000001', 'D', 15, 2, 0)"})
        CompanyExec(sql);
    Tabx("FTE_CodIVABollo", "15");
    Tabx("MetodoDataPagamentoRitAcc", "1");
    TPartitaForm& partita = Open();
    ScriptedDialogs dialogs;
    Select(1);
    ASSERT_TRUE(Vista().ButtonRitenuta->isVisible());
    QString aperta;
    // Presses the button and notes which record the form opened on; the pointer cast lets a wrong
    // dialog fail the check instead of throwing.
    const auto apri = [&] {
        dialogs.HandleModal([&](QDialog& dialog) {
            auto* ritenute = dynamic_cast<TFattRaForm*>(&dialog);
            EXPECT_NE(ritenute, nullptr);
            if (ritenute)
                aperta = ritenute->QueryFattRa.FieldText("ID");
            return int(QDialog::Rejected);
        });
        Click(Vista().ButtonRitenuta);
    };
    apri();
    const QString campi = "SELECT ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, COMPENSI, IVA, RIMBORSI, PERCRITENUTA, "
                          "PERCENSARCO, DATAPAGAMENTO FROM FATTRA";
    const auto righe = Righe(campi);
    ASSERT_EQ(righe.size(), 1);
    // The first column is a generated ID and is skipped. The fees are 1000 less the stamp duty of
    // 2, so 998. ENASARCO is 0 for this causal, so its percentage is 0 although 8.5 is stored. The
    // payment date is the invoice date under the method set above.
    EXPECT_EQ(righe.first().mid(1), QStringList({"05/03/2026", "15/A", "F1", "1", "998", "22", "2", "20", "0", "05/03/2026"}));
    EXPECT_EQ(aperta, righe.first().first());
    apri();
    // The whole row set is compared, so the second opening may neither add a record nor change the
    // one there is.
    EXPECT_EQ(Righe(campi), righe);
    EXPECT_EQ(aperta, righe.first().first());
    EXPECT_EQ(partita.QueryPNota.FieldText("CODICEINTERNO"), "1");

    // Method 1 takes the registration's taxable as it is.
    CompanyExec("DELETE FROM FATTRA");
    // The record was deleted first, because an existing one would just be opened again with its
    // old 998.
    hub->SettaValoreTabX("MetodoComponesiRitAcc", "1", false);
    apri();
    EXPECT_EQ(Value("SELECT COMPENSI FROM FATTRA"), "1000");
}

// The withholding expected from the original invoice's pension-fund data is
// compared with the computed one (198.80): 1.00 apart is
// accepted, 1.01 is reported, and the record is saved either way.
TEST_F(PartitaFormTest, AWithholdingMoreThanOneEuroFromTheInvoiceIsReported)
{
    for (const char* sql : {"INSERT INTO CAURITA (CODICE, PERCIMPDAASSARIT, PERCENTUALERITACC, ENASARCO) VALUES (1, 100, 20, 0)",
             "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('F1', 1)", "UPDATE PNOTA SET IMPONIBILE=998 WHERE CODICEINTERNO=1",
             "INSERT INTO FATTURECAR (ID, LINEA, NDOCUMENTO, DATADOCUMENTO, CODICEFORNITORE, IMPORTOCONTRIBUTOCASSAPREV, "
             "IMPONIBILECASSAPREV) VALUES (7, 'ACQ', '15/A', '2026-03-05', 'F1', 4, 999)"})
        CompanyExec(sql);
    TPartitaForm& partita = Open();
    Select(1);
    // The computed figure is 20% of 998 less the fund contribution of 4: 994 gives 198.80. From
    // the invoice, 20% of 999 is 199.80, exactly 1.00 apart and accepted; 20% of 999.05 is 199.81,
    // which is 1.01 apart and reported.
    for (const auto& [imponibile, avviso] : {std::pair {"999", false}, {"999.05", true}}) {
        SCOPED_TRACE(imponibile);
        // Removes the record of the round before, so that each round creates and computes its own.
        CompanyExec("DELETE FROM FATTRA");
        CompanyExec(QString("UPDATE FATTURECAR SET IMPONIBILECASSAPREV=%1").arg(imponibile));
        // Each round has its own script, so a warning expected in one cannot serve the other.
        ScriptedDialogs dialogs;
        if (avviso)
            dialogs.ExpectMessage("Sospetto calcolo erato importo ritenuta (198,80) desunto da confronto con dati fattura originale "
                                  "(199,81)",
                MessageKind::Warning);
        dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
        Click(Vista().ButtonRitenuta);
        EXPECT_EQ(Righe("SELECT ALTRESOMMENONSOGG, IMPORTORITENUTA FROM FATTRA"), QList<QStringList>({{"4", "198,8"}}));
    }
    // A registration without the invoice's references creates nothing.
    Select(3);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: non è stata impostata la data della fattura", MessageKind::Warning);
    // Called directly, because Click() would require the button to be visible on a registration
    // without a supplier.
    partita.FramePartitaEdit1_1ButtonRitenutaClick();
    // The one record is the one left by the last round.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FATTRA"), "1");
}

// The reverse-charge VAT codes of the setting are whole codes: 2 is not 22.
TEST_F(PartitaFormTest, InstalmentsLeaveOutTheTaxOfTheReverseChargeCodesOnly)
{
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (2, 22, 'REVERSE')");
    TPartitaForm& partita = Open();
    // The setting is a list of codes: "2;" must not catch 22, nor "22;" catch 2, while "4, 2"
    // shows that a comma and a space also separate codes. On a match the tax of 22 leaves the
    // total as well, so 122 becomes 100.
    for (const auto& [codice, impostazione, totale, iva] : {std::tuple {22, "2;", 122.0, 22.0}, {22, "22;", 100.0, 0.0},
             {2, "22;", 122.0, 22.0}, {2, "4, 2", 100.0, 0.0}}) {
        SCOPED_TRACE(impostazione);
        CompanyExec(QString("UPDATE PNOTAMOV SET CODICEIVA=%1 WHERE CODICEREGISTRAZIONE=1 AND NRIGA=3").arg(codice));
        hub->SettaValoreTabX("CodIVAAcqReverse", impostazione, false);
        partita.AggiornaVisualizzazione();
        Select(1);
        ScriptedDialogs dialogs;
        // The values are copied under new names because a lambda cannot portably capture
        // structured bindings directly.
        dialogs.HandleModal([totale = totale, iva = iva](QDialog& dialog) {
            const TViduRozInfo& info = dynamic_cast<TViduRozForm&>(dialog).Info();
            EXPECT_DOUBLE_EQ(info.TotaleDocumento, totale);
            EXPECT_DOUBLE_EQ(info.TotaleImposta, iva);
            return int(QDialog::Rejected);
        });
        Click(Vista().ButtonScadenze);
    }
}

// "Reverse charge" checks the settings and the purchase in order, each
// refusal a warning; a setting that names no supplier column is refused
// before it reaches a statement, and a purchase whose compensating sale
// and giro are both written is not generated again.
TEST_F(PartitaFormTest, TheReverseChargeGuardWarnsInOrderThenOpensTheForm)
{
    // Causal 11 starts with an amount type that the check refuses. The test puts each missing
    // piece right in turn, so each refusal is reached with the earlier ones already satisfied.
    for (const char* sql : {"INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, FORNITORE, CONTO1, TIPOIMPORTO1) "
                            "VALUES (11, 'VENDITA REV. CH.', 1, 0, '02002000001', 1)",
             "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, FORNITORE) VALUES (12, 'GIRO REV. CH.', 0, 0)"})
        CompanyExec(sql);
    TPartitaForm& partita = Open();
    Select(1);
    QAction* voce = partita.PopupMenuPartita->findChild<QAction*>("Reversecharge1");
    // Runs the command against a script of its own. The messages shown must be as many as
    // expected, so a check that lets the command run on to a further warning is noticed.
    const auto prova = [&](const QStringList& avvisi) {
        ScriptedDialogs dialogs;
        for (const QString& avviso : avvisi)
            dialogs.ExpectMessage(avviso, MessageKind::Warning);
        voce->trigger();
        EXPECT_EQ(dialogs.Shown().size(), avvisi.size());
    };
    const auto imposta = [&](const char* nome, const QString& valore) { hub->SettaValoreTabX(nome, valore, false); };

    // A missing setting gives two warnings: that it is not configured, and that the empty code is
    // not a known causal.
    prova({"Attenzione: manca la configurazione della causale di acquisto Reverse Charge",
        "Attenzione: la causale \"\" (acquisto Reverse Charge) non è codificata"});
    // Causal 2 exists but is not the one of registration 1, so the refusal moves from the setting
    // to the registration.
    imposta("CausaleAcqRevChar", "2");
    prova({"Attenzione: la registrazione corrente non ha la causale di acquisto Reverse Charge"});
    imposta("CausaleAcqRevChar", "1");
    prova({"Attenzione: manca la configurazione della causale di vendita compensativa Reverse Charge",
        "Attenzione: la causale \"\" (vendita compensativa Reverse Charge) non è codificata"});
    // The causal now exists, but its only account has amount type 1. The next step changes it to
    // 5, which is accepted as the taxable amount with VAT.
    imposta("CausaleVenCompRevChar", "11");
    prova({"Attenzione: la causale \"11\" (vendita compensativa Reverse Charge) non ha nessun conto configurato di tipo \"IVA "
           "IMPONIBILE\""});
    CompanyExec("UPDATE CAUSALI SET TIPOIMPORTO1=5 WHERE CODICE=11");
    prova({"Attenzione: il conto \"02002000001\" (ricavi Reverse Charge) non è codificato"});
    CompanyExec("INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('02002000001', 3, 'IVA SU VENDITE')");
    prova({"Attenzione: manca la configurazione della causale di giro compensativo Reverse Charge",
        "Attenzione: la causale \"\" (giro compensativo Reverse Charge) non è codificata"});
    imposta("CausaleGiroRevChar", "12");
    prova({"Attenzione: non è stato impostato il nome del campo nei fornitori che indica il cliente di riferimento per il giro "
           "compensativo Reverse Charge"});
    imposta("CampoRifCliRevChar", "RAGSOC FROM FORNITO;");
    prova({"Attenzione: il campo \"RAGSOC FROM FORNITO;\" impostato per il cliente di riferimento del giro compensativo Reverse "
           "Charge non esiste nei fornitori"});
    imposta("CampoRifCliRevChar", "CODICECLIENTERIF");
    prova({"Attenzione: manca la configurazione del conto ricavi Reverse Charge"});
    imposta("ContoRicaviRevChar", "05001000001");
    prova({"Attenzione: il conto \"05001000001\" (ricavi Reverse Charge) non è codificato"});
    CompanyExec("INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('05001000001', 3, 'RICAVI REV. CH.')");

    // The compensating sale on the reference customer and the giro without
    // subject, both written: done. The sale alone: the form completes it.
    for (const char* sql : {"INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, "
                            "CODICECLIENTE, DESCRIZIONESUPPLEMENTARE) VALUES (60, '2026-03-10', 2, 'C', 11, 'C1', "
                            "'Rif.Ft.Rev.Ch.15/A-05/03/2026')",
             "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, DESCRIZIONESUPPLEMENTARE) "
             "VALUES (61, '2026-03-10', 3, 'C', 12, 'Rif.Ft.Rev.Ch.15/A-05/03/2026')"})
        CompanyExec(sql);
    // Both new registrations quote the invoice's number and date in their description, which is
    // how the command recognises them as belonging to this purchase.
    partita.AggiornaVisualizzazione();
    Select(1);
    prova({"Attenzione: per la fattura n° 15/A del 05/03/2026 risulta già presente una registrazione Reverse Charge"});
    // With the giro gone the purchase counts as unfinished again, so the command goes past the
    // duplicate check to the supplier's data.
    CompanyExec("DELETE FROM PNOTA WHERE CODICEINTERNO=61");

    prova({"Attenzione: la registrazione fa riferimento al fornitore \"F1\" che non ha un conto impostato"});
    // Sets two wrong values at once. The account is reported first and the customer only after the
    // account is mended, which fixes the order of these two checks.
    CompanyExec("UPDATE FORNITO SET CONTO='04009000009', CODICECLIENTERIF='C9' WHERE CODICE='F1'");
    prova({"Attenzione: la registrazione fa riferimento al fornitore \"F1\" che ha il conto \"04009000009\" non codificato"});
    CompanyExec("UPDATE FORNITO SET CONTO='04001000001' WHERE CODICE='F1'");
    prova({"Attenzione: il cliente compensativo di riferimento \"C9\" non è codificato"});
    CompanyExec("UPDATE FORNITO SET CODICECLIENTERIF='C1' WHERE CODICE='F1'");
    CompanyExec("UPDATE CLIENTI SET CONTO='04002000001' WHERE CODICE='C1'");
    prova({"Attenzione: il cliente compensativo di riferimento \"C1\" ha il conto \"04002000001\" che non è codificato"});
    // The last missing piece: from here on the checks pass and the form opens.
    CompanyExec("INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04002000001', 3, 'CLIENTI')");

    // Not run through prova(), which expects warnings only; this time a dialog has to open.
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        auto* reverse = dynamic_cast<TRevCharForm*>(&dialog);
        EXPECT_NE(reverse, nullptr);
        if (reverse) {
            // The customer comes from the supplier's reference field named in the settings, and
            // not from the registration, which has none.
            EXPECT_EQ(reverse->ClienteRiferimento, "C1");
        }
        return int(QDialog::Rejected);
    });
    voce->trigger();
}

// "Fatture fornitore INTRA" opens the intra-EU invoice form on the date
// proposed after the last one on screen.
TEST_F(PartitaFormTest, IntraInvoicesOpenOnTheProposedDate)
{
    TPartitaForm& partita = Open();
    // Asked of the form's own module before the command runs, with the same last date on screen.
    const QDate proposta = partita.DataModuleContab->ProponiDataRegistrazione(partita.UltimaDataVideo.date());
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        auto* intra = dynamic_cast<TFtFornIntraForm*>(&dialog);
        EXPECT_NE(intra, nullptr);
        if (intra) {
            EXPECT_EQ(intra->ui->EditDataRegistrazione->Data(), proposta);
        }
        return int(QDialog::Rejected);
    });
    partita.PopupMenuPartita->findChild<QAction*>("FatturefornitoreINTRA1")->trigger();
    // Closing the invoice form without saving must leave the list unnarrowed.
    EXPECT_FALSE(partita.Selezione);
}

// "Descrizione supplementare" shows the notes of the registration, or its
// supplementary description when it has none, in a dialog that only shows.
TEST_F(PartitaFormTest, TheSupplementaryDescriptionShowsTheNotesReadOnly)
{
    // The seed gives registration 4 neither description nor notes. With the description alone
    // filled in, the dialog has to fall back on it.
    CompanyExec("UPDATE PNOTA SET DESCRIZIONESUPPLEMENTARE='SALDO FT. 7' WHERE CODICEINTERNO=4");
    TPartitaForm& partita = Open();
    Select(4);
    ScriptedDialogs dialogs;
    const auto mostra = [&](const QString& atteso) {
        // The expected text is captured by value, so the handler keeps its own copy until the
        // dialog opens.
        dialogs.HandleModal([&, atteso](QDialog& dialog) {
            auto& note = dynamic_cast<TNoteContabFForm&>(dialog);
            EXPECT_EQ(note.windowTitle(), "Descrizione");
            EXPECT_EQ(note.LabelTitolo->text(), "Descrizione supplementare:");
            EXPECT_EQ(note.LeggiNote(), atteso);
            EXPECT_TRUE(note.MemoNote->isReadOnly());
            // Only the single closing button may show; the OK and Cancel pair belongs to a dialog
            // that edits.
            EXPECT_TRUE(note.ButtonOk2->isVisible());
            EXPECT_FALSE(note.ButtonOk->isVisible());
            EXPECT_FALSE(note.ButtonCancel->isVisible());
            EXPECT_EQ(note.size(), QSize(600, 400));
            SaveScreenshot(note, "NoteContabFForm");
            note.ButtonOk2->click();
            return note.result();
        });
        Click(Button("ButtonDescrSuppl"));
    };
    mostra("SALDO FT. 7");
    // The notes now take precedence over the description, which is still there. The line feed
    // stored between the two parts has to come back as a line break.
    CompanyExec("UPDATE PNOTA SET NOTE='Saldo della fattura 7' || ASCII_CHAR(10) || 'con abbuono' WHERE CODICEINTERNO=4");
    partita.AggiornaVisualizzazione();
    Select(4);
    mostra("Saldo della fattura 7\ncon abbuono");
}

} // namespace

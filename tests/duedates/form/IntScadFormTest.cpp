/*
 * Drives the due-date query form against a company database: a test writes profile and instalment
 * rows, opens the form, works it through button clicks or direct handler calls, then compares
 * widgets and table rows. Control runs from the profile list to either the profile editor or an
 * editing session, where instalments are copied into EDITASCA, edited there, and written to
 * SCADCLI when the closing question gets a yes. Dialog answers must be queued in a ScriptedDialogs
 * before the action that raises the dialogs, and an empty script stands for no dialog expected. A
 * second hub plays another user, which is how the tests see whether profile and instalment locks
 * are held or free.
 */
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QtTest/QTest>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "duedates/frames/EditaScadEdit2Frame.h"
#include "duedates/frames/IntScadEdit1Frame.h"
#include "duedates/frames/IntScadEdit2Frame.h"
#include "duedates/frames/ScadenzeControlli.h"
#include "framework/RIVAvod.h"
#include "host/CallFrame.h"
#include "platform/format/Formats.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

// The text a cell shows, as the view's delegate lays it out.
QString TestoCella(QAbstractItemView& vista, const QModelIndex& indice)
{
    // Makes the protected initStyleOption nameable here. The using-declaration leaves it a member
    // of QStyledItemDelegate, so the pointer taken through Accesso can be applied to a delegate
    // that is not an Accesso, with no cast.
    struct Accesso : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    };
    // A view whose delegate is of another kind gives an empty string, so the caller's comparison
    // fails with a readable value instead of dereferencing null.
    auto* delegato = qobject_cast<QStyledItemDelegate*>(vista.itemDelegate());
    if (!delegato)
        return {};
    // The option starts blank and the delegate fills it in. initStyleOption is virtual, so a
    // delegate's own override decides the text even though it is called through a base class
    // pointer to member.
    QStyleOptionViewItem opzione;
    (delegato->*&Accesso::initStyleOption)(&opzione, indice);
    return opzione.text;
}

// Adds to the base fixture the lookup rows that the form's codes refer to, and helpers to open a
// form, write a profile and read tables back.
class IntScadFormTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        // Has to come first, as the inserts below run on the company database that the base class
        // works with.
        ScadenzeTest::SetUp();
        // The codes matter to the tests: customers C01 and C02, bank 3, payment 4 and payment
        // types 1 and 2 are the ones added here, and the save checks rely on others, such as bank
        // 9 or payment 5, being unknown. The generator is moved to 100 so that a profile created
        // through the form cannot collide with the low IDs the tests write by hand.
        for (const char* riga : {
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, PI, CITTA) VALUES ('C01', 'Rossi S.r.l.', '01234567897', 'Padova')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C02', 'Bianchi')",
                 "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F01', 'Verdi')",
                 "INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB, AGENZIA) "
                 "VALUES (3, 'Banca Uno', '05428', '11101', ' 12')",
                 "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO) VALUES (4, 'RiBa 30 gg', 2)",
                 "INSERT INTO TIPIPAG (CODICE, DESCRIZIONE) VALUES (1, 'Rimessa diretta')",
                 "INSERT INTO TIPIPAG (CODICE, DESCRIZIONE) VALUES (2, 'Ricevuta bancaria')",
                 // The fixture's own profiles have the first IDs.
                 "SET GENERATOR IDINTSCACCOUNTER TO 100",
             })
            CompanyExec(riga);
    }

    // Opens a form on the fixture's own hub, by default for the customers' current profiles. The
    // caller owns it. Rows it should show must be written before this call, or the list reread
    // afterwards.
    std::unique_ptr<TIntScadForm> Form(bool storico = false, unsigned char tipo = ScadenzeClienti)
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, storico, tipo, hub);
        form->show();
        // A widget reports keyboard focus when its window is the active one, and the save checks
        // ask which field has the focus.
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents(); // lays the pages out
        return form;
    }

    // A customer profile written as a save would.
    void Profilo(int id, const QString& titolo, const QString& altro = "SELEZIONE1=2, SELEZIONE=4, ORDINAMENTO=0")
    {
        // The title goes into the SQL between quotes as it is, so it must not hold a plain
        // apostrophe; the tests write the acute accent, which is also how the form stores one. The
        // second statement takes the remaining columns as a ready SET list, so a test can replace
        // the default criteria as a whole.
        CompanyExec(QString("INSERT INTO INTSCAC (ID, TITOLO) VALUES (%1, '%2')").arg(id).arg(titolo));
        CompanyExec(QString("UPDATE INTSCAC SET TIPOREPORT=1, %1 WHERE ID=%2").arg(altro).arg(id));
    }

    // Reads by database path instead of through the form's datasets, so it shows what reached the
    // tables. Values come back as text: a null is "<null>", a date is dd/MM/yyyy, and 12.40 reads
    // "12,4".
    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
};

TEST_F(IntScadFormTest, FourModesCaptionsTablesAndScreens)
{
    // Gives the supplier history a row of its own, since Profilo writes to the customers' table
    // INTSCAC.
    CompanyExec("INSERT INTO STOSCAFORT (ID, TITOLO) VALUES (1, 'Storico F')");
    Profilo(1, "Aperte");
    Profilo(2, "Scadenze di giugno", "DATASTAMPA='2026-05-28', DATASCADENZAINIZIALE='2026-06-01', "
        "DATASCADENZAFINALE='2026-06-30', CODICECLIFOR='C1', SELEZIONE1=2, SELEZIONE=4, ORDINAMENTO=0");
    // The two constructor flags choose one of four tables. The three numbers are the situations of
    // the window, the profile grid and the session grid, in that order; saved column layouts are
    // keyed by them, as the session test does with 33 for the customers' session grid.
    const struct {
        bool storico;
        unsigned char tipo;
        const char* titolo;
        const char* tabella;
        int situazioni[3];
        const char* schermata;
    } casi[] = {
        { false, ScadenzeClienti, "Interrogazioni scadenze clienti", "INTSCAC", { 31, 32, 33 }, "IntScadForm" },
        { false, ScadenzeFornitori, "Interrogazioni scadenze fornitori", "INTSCAF", { 34, 35, 36 }, "IntScadForm_fornitori" },
        { true, ScadenzeClienti, "Storico interrogazioni scadenze clienti", "STOSCACLIT", { 25, 26, 27 }, "IntScadForm_storico_clienti" },
        { true, ScadenzeFornitori, "Storico interrogazioni scadenze fornitori", "STOSCAFORT", { 28, 29, 30 }, "IntScadForm_storico_fornitori" },
    };
    for (const auto& caso : casi) {
        // Names the table in a failure message, since the four turns share the same expectations.
        SCOPED_TRACE(caso.tabella);
        auto form = Form(caso.storico, caso.tipo);
        EXPECT_EQ(form->windowTitle(), QString(caso.titolo) + " - Utente: mario - Ditta: ACME");
        EXPECT_EQ(form->NomeTabellaInterrogazioni(), caso.tabella);
        EXPECT_EQ(form->SituazioneFinestra(), caso.situazioni[0]);
        EXPECT_EQ(form->SituazioneGrigliaInterrogazioni(), caso.situazioni[1]);
        EXPECT_EQ(form->SituazioneGrigliaSessione(), caso.situazioni[2]);
        EXPECT_EQ(form->IntScad_Query.Text().contains(caso.tabella), true);
        // History profiles cannot be created by hand, so New is off, and the session button offers
        // details in place of editing.
        EXPECT_EQ(form->FrameIntScadEdit1_1->ButtonNuovo->isEnabled(), !caso.storico);
        EXPECT_EQ(form->FrameIntScadEdit1_1->ButtonEditaScadenze->text(), caso.storico ? "&Dettagli scad." : "E&dita scadenze");
        EXPECT_EQ(form->FrameIntScadEdit1_1->LabelCodicePersona->text(),
            caso.tipo == ScadenzeClienti ? "Cod. Cliente" : "Cod. Fornitore");
        // Without a layout of his own the user reads the profiles by title
        // and dates, the cell on the title (the key follows at the far right).
        const TRIVAvod& griglia = *form->IntScad_Grid;
        // Compares the first seven columns alone; what follows them, the key included, is left
        // out.
        QStringList colonne;
        for (int i = 0; i < 7; ++i)
            colonne << griglia.ColumnTitle(i);
        EXPECT_EQ(colonne, QStringList({"Titolo", "Data stampa", "Scadenza dal", "Scadenza al", "Documento dal", "Documento al",
                               caso.tipo == ScadenzeClienti ? "Cod. Cliente" : "Cod. Fornitore"}));
        // An empty list has no current cell, and its column would be -1, so the cell is checked
        // when there is a row to stand on.
        if (!form->IntScad_Query.IsEmpty()) {
            EXPECT_EQ(griglia.ColumnFieldName(griglia.currentIndex().column()), "TITOLO");
        }
        SaveScreenshot(*form, caso.schermata);
        // Declared before the form is rejected, with nothing queued, because leaving an idle form
        // should ask nothing.
        ScriptedDialogs dialogs;
        form->reject();
    }
}

TEST_F(IntScadFormTest, NewProfileChecksItsTitleSavesAndShowsIt)
{
    Profilo(1, "Aperte");
    Profilo(2, "Rate dell´estate");
    auto form = Form();
    auto* edit = form->FrameIntScadEdit2_1;
    {
        // One click on New consumes this whole queue in order. The title prompt comes back after
        // each refusal, so four refused titles are followed by a fifth that ends the loop: empty,
        // 41 characters against a limit of 40, an exact duplicate, and a duplicate that differs
        // just in its apostrophe.
        ScriptedDialogs dialogs;
        dialogs.AnswerInput(QString(), "Inserire il titolo");
        dialogs.ExpectMessage("Attenzione: è necessario inserire un titolo", MessageKind::Warning);
        dialogs.AnswerInput(QString(41, 'x'));
        dialogs.ExpectMessage("Attenzione: il titolo inserito è troppo lungo (max 40 car.)", MessageKind::Warning);
        dialogs.AnswerInput("Aperte");
        dialogs.ExpectMessage("Attenzione: il titolo inserito è già stato usato", MessageKind::Warning);
        // Stored with the acute accent, a title with an apostrophe is the same title.
        dialogs.AnswerInput("Rate dell'estate");
        dialogs.ExpectMessage("Attenzione: il titolo inserito è già stato usato", MessageKind::Warning);
        // Accepted, and stored with the acute accent in place of the apostrophe, as the checks
        // below read it back.
        dialogs.AnswerInput("Rate dell'anno");
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonNuovo, Qt::LeftButton);
    }
    // Mode 1 is an insert in progress. The list is disabled meanwhile, so the user cannot move to
    // another profile under the open editor.
    EXPECT_EQ(form->ModoIntScad(), 1);
    EXPECT_EQ(form->IntScad_Notebook->currentWidget(), edit);
    EXPECT_FALSE(form->IntScad_Grid->isEnabled());
    // Copied now because the saved row is looked up by this ID after the form has left insert
    // mode.
    const QString id = form->IDInterrogazioneCorrente;
    // The row is already in the table before the save, as a stub with its title and a null report
    // type. That is why cancelling an insert has to delete it.
    EXPECT_EQ(Righe("SELECT TITOLO, TIPOREPORT FROM INTSCAC WHERE ID=" + id),
        QList<QStringList>({ { "Rate dell´anno", "<null>" } }));
    EXPECT_EQ(edit->EditTitolo->text(), "Rate dell´anno");
    EXPECT_EQ(edit->EditDataStampa->Data(), QDate::currentDate());
    QApplication::processEvents();
    SaveScreenshot(*form, "IntScadForm_nuova_interrogazione");

    // Closing is refused while the profile is being inserted.
    {
        // The warning alone is not enough: the form must also still be visible, which shows that
        // the close event was refused.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Memorizzare o annullare le modifiche in corso prima di chiudere la finestra", MessageKind::Warning);
        form->close();
        EXPECT_TRUE(form->isVisible());
    }

    edit->EditCodicePersona->setText("C01");
    edit->EditCodiceBanca->setText("3");
    edit->EditDataScadenzaIniziale->setText("01/03/2026");
    edit->ComboTipoPagamento->setCurrentIndex(1); // "Rimessa diretta", code 1
    ImpostaIndiceRadio(*edit->RadioTipoReport, 2); // "Totali": order by due date only
    // Calls the handler directly after setting the index, then expects the choice of "Totali" to
    // have switched the ordering group off.
    edit->RadioTipoReportApplicaModifica();
    EXPECT_FALSE(edit->RadioOrdinamento->isEnabled());
    // The two selection groups are stored differently. SELEZIONE is saved one above the radio
    // index, so index 1 becomes 2, while SELEZIONE1 is saved as the index itself, so index 2 stays
    // 2.
    ImpostaIndiceRadio(*edit->RadioSelezione, 1);
    ImpostaIndiceRadio(*edit->RadioSelezione1, 2);
    edit->CheckNoteCreditoDetr->setChecked(true);
    // Runs the delayed customer lookup at once instead of waiting for its timer, so the name and
    // city can be compared right away.
    edit->TimerPersonaTimer();
    EXPECT_EQ(edit->StaticRagSoc->text(), "Rossi S.r.l.");
    EXPECT_EQ(edit->StaticCitta->text(), "Padova");
    {
        ScriptedDialogs dialogs;
        QTest::mouseClick(edit->ButtonMemorizza, Qt::LeftButton);
    }
    EXPECT_EQ(form->ModoIntScad(), 0);
    // TIPOREPORT reads 3 because radio index 2 is saved plus one. Fields left blank, such as the
    // final due date and the payment, must arrive as null, not as zero or empty text.
    EXPECT_EQ(Righe("SELECT TITOLO, DATASTAMPA, DATASCADENZAINIZIALE, DATASCADENZAFINALE, CODICECLIFOR, CODICEBANCA, "
                    "CODICEPAGAMENTO, CODICETIPOPAGAMENTO, TIPOREPORT, ORDINAMENTO, SELEZIONE, SELEZIONE1, NOTECREDITODETR "
                    "FROM INTSCAC WHERE ID=" + id),
        QList<QStringList>({ { "Rate dell´anno", QDate::currentDate().toString("dd/MM/yyyy"), "01/03/2026", "<null>", "C01", "3",
            "<null>", "1", "3", "0", "2", "2", "1" } }));
    // The list stands on the new profile, shown by the view frame.
    EXPECT_EQ(form->IntScad_Query.FieldText("ID"), id);
    EXPECT_EQ(form->FrameIntScadEdit1_1->EditTitolo->text(), "Rate dell´anno");
    // The way back undoes the shift: the stored 3 selects index 2 again, and loading the profile
    // also disables the ordering group, without a click on the report type.
    EXPECT_EQ(IndiceRadio(*form->FrameIntScadEdit1_1->RadioTipoReport), 2);
    EXPECT_FALSE(form->FrameIntScadEdit1_1->RadioOrdinamento->isEnabled());
    EXPECT_EQ(form->FrameIntScadEdit1_1->StaticTipoPagamento->text(), "Rimessa diretta");
    ScriptedDialogs dialogs;
    form->reject();
}

TEST_F(IntScadFormTest, SaveChecksRefuseWithTheirMessages)
{
    // Profile 1 is the one edited below; the other two exist so that their titles can clash, the
    // third through its accent.
    Profilo(1, "Aperte");
    Profilo(2, "Chiuse");
    Profilo(3, "Dell´altro");
    auto form = Form();
    {
        ScriptedDialogs dialogs;
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonEdit, Qt::LeftButton);
    }
    // Mode 2 is the editing of an existing profile. The cases below save from that mode, so the
    // test stops here if it was not reached.
    ASSERT_EQ(form->ModoIntScad(), 2);
    auto* edit = form->FrameIntScadEdit2_1;
    // Each case holds a field, a bad value and the warning it must raise. Dates fail on a day or
    // month that does not exist. Numeric codes fail in two ways: "3A" is not a number and gets the
    // format warning, while 9 is a number with no bank behind it. The code with an apostrophe must
    // end as an unknown customer, not as an SQL error.
    const struct {
        QLineEdit* campo;
        const char* valore;
        const char* avviso;
    } casi[] = {
        { edit->EditDataStampa, "31/02/2026", "Attenzione: impostare una data valida per Data stampa" },
        { edit->EditDataScadenzaFinale, "xx", "Attenzione: impostare una data valida per Data scadenza fine" },
        { edit->EditDataDocumentoIniziale, "1/13/2026", "Attenzione: impostare una data valida per Data documento inizio" },
        { edit->EditCodicePersona, "C99", "Attenzione: il cliente impostato non esiste" },
        { edit->EditCodicePersona, "C'01", "Attenzione: il cliente impostato non esiste" },
        { edit->EditCodiceBanca, "3A", "Attenzione: impostare un codice valido per Banca" },
        { edit->EditCodiceBanca, "9", "Attenzione: la banca impostata non esiste" },
        { edit->EditCodicePagamento, "x", "Attenzione: impostare un codice valido per Pagamento" },
        { edit->EditCodicePagamento, "5", "Attenzione: il pagamento impostato non esiste" },
        { edit->EditCodiceNsBanca, "1.5", "Attenzione: impostare un codice valido per Cod. Ns. Banca" },
        { edit->EditCodiceNsBanca, "8", "Attenzione: la ns. banca impostata non esiste" },
        { edit->EditTitolo, "", "Attenzione: specificare un titolo" },
        { edit->EditTitolo, "Chiuse", "Attenzione: il titolo inserito è già stato usato" },
        { edit->EditTitolo, "Dell'altro", "Attenzione: il titolo inserito è già stato usato" },
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.avviso);
        // The old value is put back at the end of the turn, so a save meets one wrong field at a
        // time and the warning can be tied to it.
        const QString prima = caso.campo->text();
        caso.campo->setText(caso.valore);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(caso.avviso, MessageKind::Warning);
        QTest::mouseClick(edit->ButtonMemorizza, Qt::LeftButton);
        // A refused save stays in edit mode and puts the focus on the field at fault, so the user
        // can correct it without losing the rest.
        EXPECT_EQ(form->ModoIntScad(), 2);
        EXPECT_TRUE(caso.campo->hasFocus());
        caso.campo->setText(prima);
    }
    // Checked after the whole loop: if one of the refused saves had written its row, a title or a
    // report type would differ here.
    EXPECT_EQ(Righe("SELECT TITOLO, TIPOREPORT FROM INTSCAC ORDER BY ID"),
        QList<QStringList>({ { "Aperte", "1" }, { "Chiuse", "1" }, { "Dell´altro", "1" } }));
    // A title of exactly 40 characters is accepted.
    edit->EditTitolo->setText(QString(40, 'T'));
    {
        ScriptedDialogs dialogs;
        QTest::mouseClick(edit->ButtonMemorizza, Qt::LeftButton);
    }
    EXPECT_EQ(form->ModoIntScad(), 0);
    EXPECT_EQ(Righe("SELECT TITOLO FROM INTSCAC WHERE ID=1"), QList<QStringList>({ { QString(40, 'T') } }));
    ScriptedDialogs dialogs;
    form->reject();
}

TEST_F(IntScadFormTest, EditIsLockedDeleteAndCancel)
{
    Profilo(1, "Aperte");
    Profilo(2, "Chiuse");
    auto form = Form();
    {
        ScriptedDialogs dialogs;
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonEdit, Qt::LeftButton);
    }
    // The lock that the second user runs into below exists because of this edit, so nothing after
    // it would mean anything in another mode.
    ASSERT_EQ(form->ModoIntScad(), 2);
    // A second user's form is kept off the profile being edited.
    {
        // The hub is declared before the form built on it and is therefore destroyed after it.
        auto altroHub = NuovoHub();
        TIntScadForm altro(nullptr, false, ScadenzeClienti, altroHub);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è già "
                              "stata eliminata",
            MessageKind::Warning);
        // The second form is not shown, so its handlers are called directly. Edit, Delete and the
        // session are each refused, and the session's text differs slightly from the other two.
        altro.FrameIntScadEdit1_1ButtonEditClick();
        dialogs.ExpectMessage("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è già "
                              "stata eliminata",
            MessageKind::Warning);
        altro.FrameIntScadEdit1_1ButtonEliminaClick();
        dialogs.ExpectMessage("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è stata "
                              "eliminata",
            MessageKind::Warning);
        altro.FrameIntScadEdit1_1ButtonEditaScadenzeClick();
        EXPECT_EQ(altro.ModoIntScad(), 0);
        altro.reject();
    }
    // Cancelling an edit keeps the profile and frees it.
    QTest::mouseClick(form->FrameIntScadEdit2_1->ButtonAnnulla, Qt::LeftButton);
    EXPECT_EQ(form->ModoIntScad(), 0);
    // A true result means that the lock was free and is now taken by this form's own module, so
    // the next call, with no ID and false, lets it go again.
    EXPECT_TRUE(form->Modulo().CheckLockIntScaC("1", true));
    form->Modulo().CheckLockIntScaC({}, false);

    // Cancelling an insert removes its stub.
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerInput("Nuova");
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonNuovo, Qt::LeftButton);
    }
    // Two profiles plus the stub of the insert in progress; after Cancel the stub must be gone and
    // the two others untouched.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM INTSCAC").value(0).value(0), "3");
    QTest::mouseClick(form->FrameIntScadEdit2_1->ButtonAnnulla, Qt::LeftButton);
    EXPECT_EQ(Righe("SELECT TITOLO FROM INTSCAC ORDER BY ID"), QList<QStringList>({ { "Aperte" }, { "Chiuse" } }));

    // Delete: No keeps, Yes deletes.
    {
        // The answers are queued one click at a time, so the No belongs to the first Delete and
        // the Yes to the second. A deletion after the No would leave the second click facing the
        // other profile.
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(false, "Confermare l'eliminazione dell'interrogazione?");
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonElimina, Qt::LeftButton);
        dialogs.AnswerConfirm(true, "Confermare l'eliminazione dell'interrogazione?");
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonElimina, Qt::LeftButton);
    }
    EXPECT_EQ(Righe("SELECT TITOLO FROM INTSCAC ORDER BY ID"), QList<QStringList>({ { "Chiuse" } }));
    // After the deletion the view frame has moved on to the profile that is left.
    EXPECT_EQ(form->FrameIntScadEdit1_1->EditTitolo->text(), "Chiuse");
    ScriptedDialogs dialogs;
    form->reject();
}

TEST_F(IntScadFormTest, RestrictedModeShowsOneProfileOrNone)
{
    Profilo(1, "Aperte");
    Profilo(-1, "Insoluti (utente mario)");
    auto form = Form();
    // Narrows the list to the profile with this ID, here the negative one, even though profile 1
    // exists too.
    form->IntScad_InterrogaPerInsoluti("-1");
    EXPECT_EQ(form->IntScad_Query.FieldText("TITOLO"), "Insoluti (utente mario)");
    // An ID without a row gives an empty list, not the full one, and opening a session from there
    // just warns that nothing is selected.
    form->IntScad_InterrogaPerInsoluti("-7");
    EXPECT_TRUE(form->IntScad_Query.IsEmpty());
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Nessuna interrogazione selezionata", MessageKind::Warning);
    form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
    form->reject();
}

TEST_F(IntScadFormTest, SessionOpensEditsAndWritesBackOnYes)
{
    Profilo(1, "Aperte");
    // The due dates run against the instalment numbers: number 2 is due first, then 3, then 1. An
    // ordering by key would thus be told apart from one by date.
    Rata(1, "1", "2026-03-03", "C01");
    Rata(2, "2", "2026-03-01", "C02");
    Rata(3, "3", "2026-03-02", "C01");
    // The user's saved layout of the session grid, sorted by another column.
    for (const char* campo : { "NRIGA", "CODICEINTERNO", "NUMERODOCUMENTO", "NOTE" })
        CompanyExec(QString("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, POSIZIONE, "
                            "LARGHEZZA, VISIBILE, ORDINAMENTO) VALUES (520, 33, 1, '%1', 0, 80, 1, %2)")
                        .arg(campo, QString(campo) == "NOTE" ? "10" : "NULL"));
    // Opened after the layout rows are written, so that it can find them. They belong to situation
    // 33, the customers' session grid, and sort by NOTE, which must not disturb the order of the
    // session's copy.
    auto form = Form();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Trovate 3 scadenze: procedere all'editazione?");
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonEditaScadenze, Qt::LeftButton);
    }
    ASSERT_EQ(form->NotebookIntScad->currentIndex(), 1);
    EXPECT_EQ(form->FrameEditaScadEdit1_1->LabelTotScad->text(), "Tot. Scad.: 3");
    // NRIGA numbers the copied rows by due date: instalment 2 of 1 March gets 1, instalment 3 of 2
    // March gets 2, and instalment 1 of 3 March gets 3.
    EXPECT_EQ(Righe("SELECT NRIGA, CODICEINTERNO FROM EDITASCA ORDER BY NRIGA"),
        QList<QStringList>({ { "1", "2" }, { "2", "3" }, { "3", "1" } }));
    EXPECT_EQ(form->FrameEditaScadEdit1_1->EditNDocumento->text(), "2");
    EXPECT_EQ(form->FrameEditaScadEdit1_1->EditImportoRata->text(), "2,50");
    form->FrameEditaScadEdit1_1->TimerPersonaTimer();
    EXPECT_EQ(form->FrameEditaScadEdit1_1->StaticRagSoc->text(), "Bianchi");
    QApplication::processEvents();
    SaveScreenshot(*form, "IntScadForm_sessione");
    // The profile and the instalments are held while the session lasts.
    {
        // Another hub with its data module is enough to act as the second user; the locks can be
        // tried without opening a form.
        auto altroHub = NuovoHub();
        TDataModuleViduRozF altro(altroHub);
        EXPECT_FALSE(altro.CheckLockIntScaC("1", true));
        EXPECT_FALSE(altro.CheckLockScadCli("3", true));
    }
    {
        // The window's own close is refused during a session, since ending it means deciding about
        // the changes, emptying the copy and releasing the locks. That is the job of the session's
        // Chiudi button.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Non è possibile chiudere in questo modo la finestra durante una sessione di editazione: "
                              "terminare prima la sessione",
            MessageKind::Warning);
        form->close();
        EXPECT_TRUE(form->isVisible());
    }

    // The list opens in the copy's order; edit its second row (instalment 3).
    form->EditaScad_Grid->setCurrentIndex(form->EditaScad_Grid->model()->index(1, 0));
    EXPECT_EQ(form->FrameEditaScadEdit1_1->EditCodice->text(), "3");
    QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonEdit, Qt::LeftButton);
    ASSERT_EQ(form->ModoEditaScad(), 2);
    auto* riga = form->FrameEditaScadEdit2_1;
    EXPECT_EQ(riga->EditCodice->text(), "3");
    EXPECT_EQ(riga->ButtonCodicePersona->text(), "Cod. &Cliente");
    QApplication::processEvents();
    SaveScreenshot(*form, "IntScadForm_riga_sessione");
    // The note holds an apostrophe, to be stored as an acute accent, and the document amount is
    // cleared, to be stored as null instead of zero.
    riga->MemoNote->setPlainText("pagherà l'8");
    riga->EditImportoDoc->clear();
    riga->EditImportoRata->setText("12,40");
    riga->CheckEmessaRichiestaPagamento->setChecked(true);
    {
        ScriptedDialogs dialogs;
        QTest::mouseClick(riga->ButtonMemorizza, Qt::LeftButton);
    }
    EXPECT_EQ(form->ModoEditaScad(), 0);
    // Set by the saved row, this flag is what makes Chiudi ask about updating the instalments.
    EXPECT_TRUE(form->SessioneModificata);
    EXPECT_EQ(form->FrameEditaScadEdit1_1->EditCodice->text(), "3");
    // Until the session is closed, the edit lives in the working copy alone: EDITASCA has the new
    // values while SCADCLI still has a null note.
    EXPECT_EQ(Righe("SELECT NOTE, IMPORTORATA, IMPORTODOCUMENTO, EMESSARICHIESTAPAGAMENTO FROM EDITASCA WHERE CODICEINTERNO=3"),
        QList<QStringList>({ { "pagherà l´8", "12,4", "<null>", "1" } }));
    EXPECT_EQ(Righe("SELECT NOTE FROM SCADCLI WHERE CODICEINTERNO=3"), QList<QStringList>({ { "<null>" } }));

    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Durante la sessione di editazione sono state fatte delle modifiche alle scadenze: "
                                    "procedere con l'aggiornamento?");
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonChiudi, Qt::LeftButton);
    }
    EXPECT_EQ(form->NotebookIntScad->currentIndex(), 0);
    // The yes carries the copied values to the real instalment, after which the copy is emptied.
    EXPECT_EQ(Righe("SELECT NOTE, IMPORTORATA, EMESSARICHIESTAPAGAMENTO FROM SCADCLI WHERE CODICEINTERNO=3"),
        QList<QStringList>({ { "pagherà l´8", "12,4", "1" } }));
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA").value(0).value(0), "0");
    {
        // A fresh hub can now take both the profile and the instalment, so ending the session has
        // released them.
        auto altroHub = NuovoHub();
        TDataModuleViduRozF altro(altroHub);
        EXPECT_TRUE(altro.CheckLockIntScaC("1", true));
        EXPECT_TRUE(altro.CheckLockScadCli("3", true));
    }
    ScriptedDialogs dialogs;
    form->reject();
    EXPECT_FALSE(form->isVisible());
}

// The session list shows the instalment's and the document's amounts with
// their cents, in the session's format.
TEST_F(IntScadFormTest, TheSessionListShowsAmountsWithCents)
{
    Profilo(1, "Aperte");
    Rata(1, "1", "2026-03-03", "C01");
    Rata(2, "2", "2026-03-04", "C02");
    // The values have fewer decimals or more digits than the display: 1427.5 must gain a zero and
    // a thousands separator to read "1.427,50".
    CompanyExec("UPDATE SCADCLI SET IMPORTORATA=1427.5, IMPORTODOCUMENTO=2855.25 WHERE CODICEINTERNO=1");
    auto form = Form();
    {
        ScriptedDialogs dialogs;
        // The expected text may be a fragment of the question; the full one goes on to ask whether
        // to proceed with the editing.
        dialogs.AnswerConfirm(true, "Trovate 2 scadenze");
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonEditaScadenze, Qt::LeftButton);
    }
    ASSERT_EQ(form->NotebookIntScad->currentIndex(), 1);
    QApplication::processEvents();
    TRIVAvod& griglia = *form->EditaScad_Grid;
    DataSet& lista = form->EditaScad_Query;
    // Finds the cell by instalment code and field name, so neither the row order nor the column
    // layout matters. It uses the same row number for the grid's model and for the dataset, which
    // must therefore stay in step.
    const auto mostrato = [&](int codice, const char* campo) {
        for (int riga = 0; riga < griglia.model()->rowCount(); ++riga)
            for (int colonna = 0; colonna < griglia.model()->columnCount(); ++colonna)
                if (lista.Value(riga, lista.FieldIndex("CODICEINTERNO")).toInt() == codice && griglia.ColumnFieldName(colonna) == campo)
                    return TestoCella(griglia, griglia.model()->index(riga, colonna));
        // A visible marker, so that a failed search is not mistaken for a cell with no text.
        return QString("(no cell)");
    };
    EXPECT_EQ(mostrato(1, "IMPORTORATA"), "1.427,50");
    EXPECT_EQ(mostrato(1, "IMPORTODOCUMENTO"), "2.855,25");
    EXPECT_EQ(mostrato(2, "IMPORTORATA"), "2,50");
    SaveScreenshot(*form, "IntScadForm_sessione_importi");
    ScriptedDialogs dialogs;
    form->FrameEditaScadEdit1_1ButtonChiudiClick();
    form->reject();
}

TEST_F(IntScadFormTest, SessionRowsAreColouredByState)
{
    Profilo(1, "Aperte", "SELEZIONE1=2, SELEZIONE=4, ORDINAMENTO=3");
    // Six instalments alike in customer and due date, so the updates below account for the
    // differences in colour. Number 1 is left as it is and serves as the plain row.
    for (int n = 1; n <= 6; ++n)
        Rata(n, QString::number(n), "2026-03-03", "C01");
    CompanyExec("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=2");
    CompanyExec("UPDATE SCADCLI SET PAGATO=3 WHERE CODICEINTERNO=3");
    CompanyExec("UPDATE SCADCLI SET PAGATO=2 WHERE CODICEINTERNO=4");
    // Paid and grouped at once: the expected red, against the green of instalment 2, shows that
    // grouping takes precedence over payment.
    CompanyExec("UPDATE SCADCLI SET PAGATO=1, RAGGRUPPATO=1, CODICEINTRAGGRUPP=9 WHERE CODICEINTERNO=5");
    CompanyExec("UPDATE SCADCLI SET EMESSARICHIESTAPAGAMENTO=1 WHERE CODICEINTERNO=6");
    auto form = Form();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Trovate 6 scadenze");
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
    }
    QApplication::processEvents();
    TRIVAvod* griglia = form->EditaScad_Grid;
    // The picture is taken once, before any lookup. The lookups move the dataset's current row,
    // and a later grab could show a different row highlighted.
    const QImage immagine = griglia->viewport()->grab().toImage();
    const auto colore = [&](int codice) {
        for (int riga = 0; riga < griglia->model()->rowCount(); ++riga) {
            form->EditaScad_Query.MoveTo(riga);
            // The dataset is moved to each row in turn until the code matches, and the row number
            // then locates the cell in the picture. The pixel is read two points inside the cell's
            // left edge, at mid height, to get the background and not a border or the text.
            if (form->EditaScad_Query.FieldText("CODICEINTERNO") == QString::number(codice)) {
                // A cell on screen, whichever field the layout puts there.
                const QRect cella = griglia->visualRect(griglia->model()->index(riga, griglia->columnAt(4)));
                return immagine.pixelColor(cella.left() + 2, cella.center().y());
            }
        }
        return QColor();
    };
    const QColor base = colore(1); // the plain row (not current: the list stands on the first)
    // PAGATO 1 and 3 share the green, while 2 is yellow.
    EXPECT_EQ(colore(2), QColor(0, 255, 0));
    EXPECT_EQ(colore(3), QColor(0, 255, 0));
    EXPECT_EQ(colore(4), QColor(Qt::yellow));
    EXPECT_EQ(colore(5), QColor(Qt::red));
    // For a row with the payment request issued, the exact shade is left open: it has to stand
    // apart from the plain row and from the yellow one.
    EXPECT_NE(colore(6), base);
    EXPECT_NE(colore(6), QColor(Qt::yellow));
    QApplication::processEvents();
    SaveScreenshot(*form, "IntScadForm_colori_sessione");
    ScriptedDialogs dialogs;
    form->FrameEditaScadEdit1_1ButtonChiudiClick();
    form->reject();
}

TEST_F(IntScadFormTest, ClosingWithNoDiscardsAndUnchangedAsksNothing)
{
    Profilo(1, "Aperte");
    Rata(1, "1", "2026-03-03", "C01");
    auto form = Form();
    // Opens the session and answers its question. The script ends with the lambda, so the closing
    // that follows is judged by a script of its own.
    const auto apri = [&] {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Trovate 1 scadenze");
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
    };
    apri();
    {
        ScriptedDialogs dialogs; // nothing changed: no question
        form->FrameEditaScadEdit1_1ButtonChiudiClick();
    }
    EXPECT_EQ(form->NotebookIntScad->currentIndex(), 0);
    // Opening again also shows that the first session, closed unchanged, left no lock or row in
    // the way.
    apri();
    form->FrameEditaScadEdit1_1ButtonEditClick();
    form->FrameEditaScadEdit2_1->MemoNote->setPlainText("scartata");
    {
        ScriptedDialogs dialogs;
        // Saved before the answer is queued, because storing a row in the session should ask
        // nothing; the question belongs to the closing.
        form->FrameEditaScadEdit2_1ButtonMemorizzaClick();
        dialogs.AnswerConfirm(false, "procedere con l'aggiornamento?");
        form->FrameEditaScadEdit1_1ButtonChiudiClick();
    }
    // The no drops the edited note: the instalment keeps its null and the working copy is emptied
    // all the same.
    EXPECT_EQ(Righe("SELECT NOTE FROM SCADCLI"), QList<QStringList>({ { "<null>" } }));
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA").value(0).value(0), "0");

    // An empty selection or No: no session, no lock.
    CompanyExec("UPDATE INTSCAC SET CODICECLIFOR='C02' WHERE ID=1");
    // The profile was changed behind the form's back, so the list must be reread. With customer
    // C02 as the criterion, the single instalment, which belongs to C01, no longer matches.
    form->IntScad_Aggiorna();
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente",
            MessageKind::Warning);
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
    }
    EXPECT_EQ(form->NotebookIntScad->currentIndex(), 0);
    EXPECT_TRUE(form->Modulo().CheckLockIntScaC("1", true));
    form->Modulo().CheckLockIntScaC({}, false);
    ScriptedDialogs dialogs;
    form->reject();
}

TEST_F(IntScadFormTest, ASecondSessionOverTheSameInstalmentsIsRefused)
{
    Profilo(1, "Tutte");
    // Selects customer C01's instalments alone, so it overlaps the first profile on instalment 1.
    // The profiles differ, which means that the refusal must come from the instalment's lock and
    // not from the profile's.
    Profilo(2, "Rossi", "SELEZIONE1=2, SELEZIONE=4, CODICECLIFOR='C01'");
    Rata(1, "1", "2026-03-03", "C01");
    Rata(2, "2", "2026-03-04", "C02");
    auto form = Form();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Trovate 2 scadenze");
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
    }
    ASSERT_EQ(form->NotebookIntScad->currentIndex(), 1);
    auto altroHub = NuovoHub();
    TIntScadForm altro(nullptr, false, ScadenzeClienti, altroHub);
    // Moves the second form to its own profile; on profile 1 it would be stopped earlier, by the
    // profile lock.
    altro.IntScad_Query.Locate("ID", { 2 });
    {
        ScriptedDialogs dialogs;
        // The count is confirmed first and the instalments are locked afterwards, so the user
        // answers yes and is refused all the same.
        dialogs.AnswerConfirm(true, "Trovate 1 scadenze");
        dialogs.ExpectMessage("Attenzione: una o più scadenze tra quelle selezionate è già in editazione da parte di un "
                              "altro utente",
            MessageKind::Warning);
        altro.FrameIntScadEdit1_1ButtonEditaScadenzeClick();
    }
    EXPECT_EQ(altro.NotebookIntScad->currentIndex(), 0);
    EXPECT_TRUE(altro.Modulo().CheckLockIntScaC("2", true)); // its profile lock was let go
    altro.Modulo().CheckLockIntScaC({}, false);
    ScriptedDialogs dialogs;
    altro.reject();
    // The first session is still whole after the refused one, and closes without a question
    // because nothing was changed.
    form->FrameEditaScadEdit1_1ButtonChiudiClick();
    form->reject();
}

// A session whose situation row cannot be held would have its rows taken
// by another user's opening for those of a killed program: it does not
// start, says why, and leaves nothing behind.
TEST_F(IntScadFormTest, ASessionThatCannotHoldItsSituationDoesNotStart)
{
    Profilo(1, "Tutte");
    Rata(1, "1", "2026-03-03", "C01");
    // The trigger makes the failure happen: it rejects updates of the situation rows whose name
    // begins with EDITASCA_ and lets the other situations through, so the rest of the form works
    // as usual.
    CompanyExec("CREATE EXCEPTION E_SITUAZIONE 'situazione rifiutata'");
    CompanyExec("CREATE TRIGGER SITUAZIONE_RIFIUTATA FOR SEMAFORI_SITUAZIONI BEFORE UPDATE AS BEGIN "
                "IF (NEW.NOMESITUAZIONE STARTING WITH 'EDITASCA_') THEN EXCEPTION E_SITUAZIONE; END");
    auto form = Form();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Trovate 1 scadenze");
        // The second line of the message names the session; its ending is left out of the expected
        // text.
        dialogs.ExpectMessage("Errore interno durante l'inizializzazione della sessione di editazione scadenze:\n"
                              "sessione di editazione scadenze ",
            MessageKind::Error);
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonEditaScadenze, Qt::LeftButton);
    }
    EXPECT_EQ(form->NotebookIntScad->currentIndex(), 0);
    // The session's page did not open and its copy holds no rows, so the failed start was undone
    // as a whole.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA").value(0).value(0), "0");
    auto altroHub = NuovoHub();
    TIntScadForm altro(nullptr, false, ScadenzeClienti, altroHub);
    EXPECT_TRUE(altro.Modulo().CheckLockIntScaC("1", true)) << "its profile lock was let go";
    altro.Modulo().CheckLockIntScaC({}, false);
    ScriptedDialogs dialogs;
    altro.reject();
    form->reject();
}

// A termination signal while "Caricamento scadenze" loads a large session
// (one statement over every instalment, inside the engine): the load stops
// at the signal, the session never opens, and the form closes as its Cancel
// would close it, leaving nothing held and nothing behind.
TEST_F(IntScadFormTest, ASignalDuringTheSessionsLoadStopsItAsCancelWould)
{
    Profilo(1, "Tutte");
    // Large enough for the copy to be still running when the other connection looks for it.
    const int quante = 200000;
    // The loop runs inside the engine as a single statement, which spares 200000 separate inserts.
    // Due dates repeat every 3000 rows: I = 3000 falls on 1 January 2026 and I = 3001 on the day
    // after.
    CompanyExec(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                        "INSERT INTO SCADCLI (CODICEINTERNO, NUMERODOCUMENTO, NUMERORATA, CODICEPERSONA, DATASCADENZA, "
                        "IMPORTORATA, PAGATO) VALUES (:I, 'D' || :I, 1, 'C01', DATEADD(MOD(:I, 3000) DAY TO DATE "
                        "'2026-01-01'), 10, 0); I = I + 1; END END")
                    .arg(quante));
    // Atomic because the sending thread writes it while the form runs on this one.
    std::atomic<bool> visto {false};
    bool sessioneAperta = false;
    int esito = -1;
    // The body returns 7 as a marker; getting it back shows that the signal stopped the load
    // without cutting the body short.
    const int32_t risultato = EseguiEsportazione(-1, [&] {
        auto form = Form();
        // Remembers whether page 1 was ever shown. Looking at the page at the end would not do, as
        // a session that opened and closed again would be back on page 0.
        QObject::connect(form->NotebookIntScad, &QStackedWidget::currentChanged, [&](int pagina) {
            sessioneAperta = sessioneAperta || pagina == 1;
        });
        // Another connection sees the session's copy running, then the
        // signal comes (after two minutes at the latest, so nothing hangs).
        std::thread mittente([&] {
            // The query leaves out its own connection, because its own text contains the words it
            // searches for and it would otherwise find itself running.
            const QDeadlineTimer limite(120000);
            while (!visto && !limite.hasExpired())
                visto = Righe("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                              "AND MON$SQL_TEXT CONTAINING 'INSERT INTO EDITASCA' "
                              "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                            .value(0)
                            .value(0)
                    != "0";
            ::kill(getpid(), SIGTERM);
        });
        // A zero timer fires once exec has started its event loop, so the click, and the long load
        // inside it, happen while the form is running modally.
        QTimer::singleShot(0, form.get(), [&] {
            ScriptedDialogs dialogs;
            dialogs.AnswerConfirm(true, "Trovate " + FormatFloat("#,###,##0", quante) + " scadenze");
            QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonEditaScadenze, Qt::LeftButton);
        });
        esito = form->exec();
        // Must come before the thread object goes out of scope, since destroying a thread that can
        // still be joined ends the program.
        mittente.join();
        return 7;
    });
    EXPECT_EQ(risultato, 7);
    EXPECT_TRUE(visto) << "the load was never seen running";
    EXPECT_EQ(esito, QDialog::Rejected);
    EXPECT_FALSE(sessioneAperta) << "the load ran to its end";
    // Neither copied rows nor the session's situation row may remain, even though the copy was
    // interrupted halfway.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA").value(0).value(0), "0");
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM SEMAFORI_SITUAZIONI WHERE NOMESITUAZIONE STARTING WITH 'EDITASCA_'").value(0).value(0), "0");
    auto altroHub = NuovoHub();
    TDataModuleViduRozF altro(altroHub);
    EXPECT_TRUE(altro.CheckLockIntScaC("1", true)) << "the profile is free";
    // Samples the first, middle and last instalments, 1, 100000 and 200000, instead of trying
    // 200000 locks.
    for (const int codice : { 1, quante / 2, quante })
        EXPECT_TRUE(altro.CheckLockScadCli(QString::number(codice), true)) << "instalment " << codice << " is free";
}

TEST_F(IntScadFormTest, HistorySessionsTakeNoLockAndNeverWriteBack)
{
    // The stored history row says unpaid, and the live instalment is then set to paid. The two
    // disagree on purpose, so the checks below can tell which one was read or overwritten.
    CompanyExec("INSERT INTO STOSCACLIT (ID, TITOLO) VALUES (4, 'Marzo')");
    CompanyExec("INSERT INTO STOSCACLIR (CODICETESTATA, NRIGA, CODICEINTERNO, NUMERODOCUMENTO, PAGATO) VALUES (4, 1, 1, '1', 0)");
    Rata(1, "1", "2026-03-03", "C01");
    CompanyExec("UPDATE SCADCLI SET PAGATO=1");
    auto form = Form(true);
    {
        ScriptedDialogs dialogs; // no question
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
    }
    ASSERT_EQ(form->NotebookIntScad->currentIndex(), 1);
    auto* vista = form->FrameEditaScadEdit1_1;
    // Asks about visibility relative to the frame, so the answer depends on the panel's own
    // setting and not on the windows around it.
    EXPECT_TRUE(vista->PanelStatusCorrente->isVisibleTo(vista));
    EXPECT_TRUE(vista->ButtonContabilizzaDistinta->isVisibleTo(vista));
    EXPECT_FALSE(vista->ButtonEdit->isEnabled());
    // Run directly instead of waiting for the timer. The panel must say SI, the live state,
    // although the history row holds 0.
    vista->TimerCodiceTimer();
    EXPECT_EQ(vista->StatoPagato->text(), "SI");
    EXPECT_EQ(vista->StatoEmessa->text(), "NO");
    QApplication::processEvents();
    SaveScreenshot(*form, "IntScadForm_sessione_storico");
    {
        auto altroHub = NuovoHub();
        TDataModuleViduRozF altro(altroHub);
        // While the history session is open, another user can still lock both the live instalment
        // and the history profile.
        EXPECT_TRUE(altro.CheckLockScadCli("1", true));
        EXPECT_TRUE(altro.CheckLockStoScaC("4", true));
    }
    // Forces the state in which a current session would ask and write back. In the history,
    // closing must ignore it: no question comes, and the live PAGATO stays 1 instead of taking the
    // 0 of the history row.
    form->SessioneModificata = true;
    {
        ScriptedDialogs dialogs;
        form->FrameEditaScadEdit1_1ButtonChiudiClick();
    }
    EXPECT_EQ(Righe("SELECT PAGATO FROM SCADCLI"), QList<QStringList>({ { "1" } }));
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA").value(0).value(0), "0");
    ScriptedDialogs dialogs;
    form->reject();
}

} // namespace

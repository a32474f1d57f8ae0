/*
 * Drives the withholding-invoice form through its real widgets and checks the outcome twice: in
 * the boxes the user sees and in the FATTRA rows read back by SQL. Each test opens the form with
 * Open(), scripts the answers to the dialogs it expects, and only then clicks, because a modal
 * dialog is answered while the click is still running. The tests count on a list of three
 * invoices, IDs 1 to 3, and on 100 as the ID of the first one inserted. Amounts are recomputed
 * when a field loses the focus, so where the focus stands decides what a test exercises.
 */
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>

#include "accounting/FattRaSessione.h"
#include "accounting/withholding/FattRaEdit1.h"
#include "accounting/withholding/FattRaEdit2.h"
#include "accounting/withholding/FattRaIns.h"
#include "accounting/withholding/FattRaRicerche.h"
#include "framework/DecodificaRitardata.h"
#include "framework/RIVAvod.h"
#include "session/EditData.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

namespace {

// The helpers reach the widgets through the inherited `form`, so a test calls Open() before it
// uses any of them.
class FattRaFormTest : public FattRaSessioneTest {
protected:
    TFattRaEdit2Frame& Edit2() { return *form->FrameFattRaEdit2; }
    QLineEdit* E(const char* name) { return Child(Edit2(), name); }
    // Types into the field as the user does, then leaves it for `next`.
    void Digita(const char* name, const QString& testo, const char* next)
    {
        // The focus is what makes this a user's edit: the form recomputes when the field is left,
        // so a field that never had the focus would trigger nothing. The assertion ends only this
        // helper, not the test that called it.
        QLineEdit* edit = E(name);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus()) << name;
        // Selected whole, so that the keys replace the old value instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, testo);
        E(next)->setFocus();
    }
    // The new-invoice dialog filled and confirmed.
    static std::function<int(QDialog&)> Nuova(const QString& data, const QString& numero, const QString& rata, const QString& fornitore)
    {
        // Captures by copy: the function runs later, when the dialog opens, and by then the
        // strings passed by reference may be gone.
        return [=](QDialog& dialog) {
            // A cast to a reference throws if another dialog opened in place of the expected one.
            auto& nuova = dynamic_cast<TFattRaInsForm&>(dialog);
            EXPECT_EQ(nuova.windowTitle(), "Inserimento nuova fattura con ritenuta d'acconto");
            EXPECT_EQ(nuova.EditRata->text(), "1");
            nuova.EditDataFattura->setText(data);
            nuova.EditNumeroFattura->setText(numero);
            nuova.EditRata->setText(rata);
            nuova.EditFornitore->setText(fornitore);
            nuova.ButtonOk->click();
            // A refused OK leaves the dialog open. It is cancelled here, or its modal loop would
            // never end and the click that opened it would never return.
            if (nuova.isVisible())
                nuova.ButtonCancel->click();
            return nuova.result();
        };
    }
    int RigheLista()
    {
        // -1 tells a closed list from an open one with no rows, which gives 0.
        if (!form->QueryFattRa.Active())
            return -1;
        int righe = 0;
        // Counts by moving until a move fails: with three rows, positions 0, 1 and 2 succeed and 3
        // does not.
        while (form->QueryFattRa.MoveTo(righe))
            ++righe;
        // Leaves the list on its first row, so a selection made before the count is lost. Tests
        // that read a field after counting read it from that row.
        form->QueryFattRa.MoveTo(0);
        return righe;
    }
};

TEST_F(FattRaFormTest, NewInvoiceIsAStubCompletedWithItsComputedAmounts)
{
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    EXPECT_EQ(fattRa.windowTitle(), "Fatture con ritenute d'acconto - Utente: mario - Ditta: ACME");
    // Queued before the click, which returns only once the dialog has closed.
    dialogs.HandleModal(Nuova("15/03/2026", "9/B", "2", "F1"));
    Click(fattRa.FrameFattRaEdit1->ButtonNuovo);
    ASSERT_EQ(fattRa.Modo(), TFormAnagrafica::Inserimento);
    // The stub holds the references and the percentages of the supplier's causal.
    EXPECT_EQ(Righe("SELECT ID, DATAFATTURA, NUMEROFATTURA, RATA, FORNITORE, PERCDAASSARITENUTA, PERCRITENUTA, PERCENSARCO, "
                    "COMPENSI FROM FATTRA WHERE ID=100"),
        (QList<QStringList> {{"100", "15/03/2026", "9/B", "2", "F1", "100", "20", "0", "<null>"}}));
    EXPECT_EQ(fattRa.NotebookEdit->currentIndex(), 1);
    EXPECT_FALSE(fattRa.GridFattRa->isEnabled());
    EXPECT_EQ(E("EditID")->text(), "100");
    EXPECT_EQ(E("EditPercRitAcconto")->text(), "20");
    // Completes the delayed lookup of the supplier at once, so that the name can be checked
    // without waiting for the timer.
    Edit2().TimerCodiceFornitore->Completa();
    EXPECT_EQ(Child<QPlainTextEdit>(Edit2(), "MemoRagSoc")->toPlainText(), "STUDIO ROSSI");

    // A point typed is the decimal comma; leaving the field recomputes.
    Digita("EditCompensi", "1234.5", "EditIva");
    EXPECT_EQ(E("EditCompensi")->text(), "1234,5");
    // 20% of 1234,50 is 246,90, which leaves 987,60 net. The box typed into keeps the text as
    // entered, while the computed ones show two decimals and the thousands dot.
    EXPECT_EQ(E("EditImponibileIrpef")->text(), "1.234,50");
    EXPECT_EQ(E("EditImportoRitenuta")->text(), "246,90");
    EXPECT_EQ(E("EditCompensoNetto")->text(), "987,60");
    Digita("EditIva", "100", "EditRimborsi");
    // The VAT enters the total but not the withholding: 1234,50 + 100 = 1334,50, and less the
    // 246,90 withheld 1087,60 is left to pay.
    EXPECT_EQ(E("EditTotaleFattura")->text(), "1.334,50");
    EXPECT_EQ(E("EditImportoDaPagare")->text(), "1.087,60");
    Digita("EditDataPagamento", "10/04/2026", "EditPercEnasarco");
    // Paid on 10 April, due on the 16th of the following month.
    EXPECT_EQ(E("EditDataScadenzaVersamento")->text(), "16/05/2026");

    Click(Edit2().ButtonMemorizza);
    EXPECT_EQ(fattRa.Modo(), TFormAnagrafica::Consultazione);
    // The row holds plain numbers, without the boxes' thousands dots, and a box never filled, such
    // as the refunds, stays NULL rather than 0.
    EXPECT_EQ(Righe("SELECT COMPENSI, IVA, TOTALEFATTURA, IMPONIBILEIRPEF, IMPORTORITENUTA, COMPENSONETTO, IMPORTODAPAGARE, "
                    "DATAPAGAMENTO, DATASCADENZAVERS, RIMBORSI, GIRORITENUTA FROM FATTRA WHERE ID=100"),
        (QList<QStringList> {{"1234,5", "100", "1334,5", "1234,5", "246,9", "987,6", "1087,6", "10/04/2026", "16/05/2026", "<null>", "<null>"}}));
    // After the save the list stands on the invoice just inserted.
    EXPECT_EQ(fattRa.QueryFattRa.FieldText("ID"), "100");
    EXPECT_EQ(Child(*fattRa.FrameFattRaEdit1, "EditImportoRitenuta")->text(), "246,90");
}

TEST_F(FattRaFormTest, ThousandsDotsAndTheDecimalCommaReadAsOneNumber)
{
    bool ok = false;
    EXPECT_DOUBLE_EQ(TFattRaEdit2Frame::EditToFloat("1.234,5", &ok), 1234.5);
    EXPECT_TRUE(ok);
    // A text that is no number gives 0 as well, so the result alone does not tell it from a typed
    // zero: `ok` does.
    EXPECT_DOUBLE_EQ(TFattRaEdit2Frame::EditToFloat("12a", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(TFattRaEdit2Frame::EditToFloat("", &ok), 0);
}

TEST_F(FattRaFormTest, SameDateNumberAndInstalmentAreRefusedEvenForAnotherSupplier)
{
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    dialogs.HandleModal(Nuova("10/01/2026", "1/A", "1", "F2"));
    // Answered yes, so that the insertion is stopped by the duplicate references and not by the
    // user's second thoughts about a supplier without withholding.
    dialogs.AnswerConfirm(true, "Attenzione: il fornitore selezionato non ha ritenuta d'acconto. Continuare comunque?");
    dialogs.ExpectMessage("Attenzione: esiste già una ritenuta d'acconto con questi riferimenti", MessageKind::Warning);
    Click(fattRa.FrameFattRaEdit1->ButtonNuovo);
    EXPECT_EQ(fattRa.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FATTRA"), "3");

    // The dialog's own checks, in order.
    dialogs.HandleModal(Nuova("", "1/A", "1", "F1"));
    dialogs.ExpectMessage("E' necessario impostare una data fattura", MessageKind::Warning);
    dialogs.HandleModal(Nuova("31/02/2026", "1/A", "1", "F1"));
    dialogs.ExpectMessage("E' necessario impostare una data fattura valida", MessageKind::Warning);
    dialogs.HandleModal(Nuova("10/01/2026", "", "1", "F1"));
    dialogs.ExpectMessage("E' necessario impostare un numero fattura", MessageKind::Warning);
    dialogs.HandleModal(Nuova("10/01/2026", "1/A", "uno", "F1"));
    dialogs.ExpectMessage("E' necessario impostare una rata valida", MessageKind::Warning);
    // Instalment 2 keeps clear of the duplicate found above, and the apostrophe shows that a quote
    // in the code is treated as part of an unknown supplier's code.
    dialogs.HandleModal(Nuova("10/01/2026", "1/A", "2", "X'Y"));
    dialogs.ExpectMessage("Attenzione: il fornitore inserito non è codificato", MessageKind::Warning);
    for (int i = 0; i < 5; ++i)
        Click(fattRa.FrameFattRaEdit1->ButtonNuovo);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FATTRA"), "3");
}

TEST_F(FattRaFormTest, CancelRemovesTheStubAndClosingIsRefusedMeanwhile)
{
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    dialogs.HandleModal(Nuova("15/03/2026", "9/B", "1", "F1"));
    Click(fattRa.FrameFattRaEdit1->ButtonNuovo);
    // The row exists from the moment the dialog is confirmed, before any save, which is why
    // cancelling has to delete it.
    ASSERT_EQ(Value("SELECT COUNT(*) FROM FATTRA WHERE ID=100"), "1");
    dialogs.ExpectMessage("Memorizzare o annullare le modifiche in corso prima di chiudere la finestra", MessageKind::Warning);
    fattRa.close();
    EXPECT_TRUE(fattRa.isVisible());
    Click(Edit2().ButtonAnnulla);
    EXPECT_EQ(fattRa.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FATTRA WHERE ID=100"), "0");
    EXPECT_EQ(fattRa.NotebookEdit->currentIndex(), 0);
}

TEST_F(FattRaFormTest, AChangedWithholdingAmountAsksBeforeReplacingTheStoredOne)
{
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    ASSERT_TRUE(fattRa.Posiziona(1));
    Click(fattRa.FrameFattRaEdit1->ButtonEdit);
    ASSERT_EQ(fattRa.Modo(), TFormAnagrafica::Editazione);
    EXPECT_EQ(E("EditImportoRitenuta")->text(), "200");
    // Another session is refused the row being edited.
    {
        // A session with a hub of its own, so that the lock is contested as between two users.
        auto altro = std::make_shared<TDataModuleContabF>(NuovoHub());
        EXPECT_FALSE(altro->CheckLockFattRa("1", true));
    }
    // Leaving a field unchanged asks nothing.
    Digita("EditPercRitAcconto", "20", "EditPercEnasarco");
    // 15% of 1000 is 150 against the 200 stored. Answering no keeps both the 200 and the net of
    // 800 that goes with it, though the percentage has changed.
    dialogs.AnswerConfirm(false, "Attenzione: l'importo della ritenuta calcolato è diverso dal valore memorizzato. Ricalcolo l'importo memorizzato?");
    Digita("EditPercRitAcconto", "15", "EditPercEnasarco");
    EXPECT_EQ(E("EditImportoRitenuta")->text(), "200,00");
    EXPECT_EQ(E("EditCompensoNetto")->text(), "800,00");
    // The earlier no is not remembered: the next change asks again, and yes stores 15,5% of 1000,
    // that is 155, with a net of 845.
    dialogs.AnswerConfirm(true, "Attenzione: l'importo della ritenuta calcolato è diverso dal valore memorizzato.");
    Digita("EditPercRitAcconto", "15,5", "EditPercEnasarco");
    EXPECT_EQ(E("EditImportoRitenuta")->text(), "155,00");
    Edit2().TimerCodiceFornitore->Completa();
    SaveScreenshot(fattRa, "FattRaEdit2Frame");
    Click(Edit2().ButtonMemorizza);
    EXPECT_EQ(fattRa.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Righe("SELECT PERCRITENUTA, IMPORTORITENUTA, COMPENSONETTO FROM FATTRA WHERE ID=1"),
        (QList<QStringList> {{"15,5", "155", "845"}}));
}

TEST_F(FattRaFormTest, AValueThatIsNotANumberOrADateKeepsTheEditOpen)
{
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    ASSERT_TRUE(fattRa.Posiziona(1));
    Click(fattRa.FrameFattRaEdit1->ButtonEdit);
    const struct {
        const char* Edit;
        const char* Testo;
        const char* Avviso;
    } casi[] = {{"EditCompensi", "12a", "Specificare un valore valido per Compensi"},
        {"EditSommaNonSogg", "1,2,3", "Specificare un valore valido per Somma non sogg."},
        {"EditDataPagamento", "32/01/2026", "Specificare una data valida per Data Pagamento"},
        {"EditScadEnasarco", "ieri", "Specificare una data valida per Scad.ENASARCO"}};
    // Each case puts the old text back at its end, so that the next save meets one invalid field
    // only.
    for (const auto& caso : casi) {
        const QString prima = E(caso.Edit)->text();
        // Typed elsewhere than in the field being left, so that no
        // recalculation comes between.
        Edit2().ButtonMemorizza->setFocus();
        E(caso.Edit)->setText(caso.Testo);
        dialogs.ExpectMessage(caso.Avviso, MessageKind::Warning);
        Click(Edit2().ButtonMemorizza);
        EXPECT_EQ(fattRa.Modo(), TFormAnagrafica::Editazione) << caso.Edit;
        // The refused save takes the user to the field to be corrected.
        EXPECT_TRUE(E(caso.Edit)->hasFocus()) << caso.Edit;
        E(caso.Edit)->setText(prima);
    }
    // None of the refused saves wrote a part of the row.
    EXPECT_EQ(Value("SELECT COMPENSI FROM FATTRA WHERE ID=1"), "1000");
    // Every amount box emptied writes NULL.
    Edit2().ButtonMemorizza->setFocus();
    // With the focus on the button, clearing a box does not count as leaving it, so no
    // recalculation fills the others again.
    for (const char* nome : {"EditCompensi", "EditIva", "EditRimborsi", "EditTotaleFattura", "EditSommaNonSogg", "EditPercDaAssRiten",
             "EditImponibileIrpef", "EditPercRitAcconto", "EditImportoRitenuta", "EditCompensoNetto", "EditImportoDaPagare",
             "EditPercEnasarco", "EditImpEnasarco"})
        E(nome)->clear();
    Click(Edit2().ButtonMemorizza);
    EXPECT_EQ(fattRa.Modo(), TFormAnagrafica::Consultazione);
    // Gives -1 only if all three columns are NULL: a 0 written for an empty box would come back as
    // 0.
    EXPECT_EQ(Value("SELECT COALESCE(COMPENSI, IMPORTORITENUTA, PERCRITENUTA, -1) FROM FATTRA WHERE ID=1"), "-1");
}

// The dates are read as every typed date is: a year still of two digits
// (the field not yet left) or of four, whatever they are, is the year typed.
TEST_F(FattRaFormTest, TheDatesAreStoredAsTyped)
{
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    ASSERT_TRUE(fattRa.Posiziona(1));
    Click(fattRa.FrameFattRaEdit1->ButtonEdit);
    Edit2().ButtonMemorizza->setFocus();
    // Set without entering the field, so that the save itself has to read the two-digit year, 26
    // as 2026.
    E("EditDataPagamento")->setText("10/04/26");
    E("EditScadEnasarco")->setText("31/12/9999");
    Click(Edit2().ButtonMemorizza);
    EXPECT_EQ(fattRa.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Righe("SELECT DATAPAGAMENTO, SCADENZAENASARCO FROM FATTRA WHERE ID=1"),
        (QList<QStringList> {{"10/04/2026", "31/12/9999"}}));
}

TEST_F(FattRaFormTest, ANewInvoiceWhoseSaveFailsLeavesTheInsertionInsteadOfLosingItLater)
{
    // NULL passes the constraint, so the stub can be inserted, and only the save with 2000000 is
    // refused by the database.
    CompanyExec("ALTER TABLE FATTRA ADD CONSTRAINT CK_FATTRA_COMPENSI CHECK (COMPENSI IS NULL OR COMPENSI < 1000000)");
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    dialogs.HandleModal(Nuova("15/03/2026", "9/B", "1", "F1"));
    Click(fattRa.FrameFattRaEdit1->ButtonNuovo);
    ASSERT_EQ(fattRa.Modo(), TFormAnagrafica::Inserimento);
    Digita("EditCompensi", "2000000", "EditIva");
    dialogs.ExpectMessage("Errore interno durante il salvataggio dei dati:\r", MessageKind::Error);
    Click(Edit2().ButtonMemorizza);
    // The stub went with the failed save: the form does not pretend to
    // edit a row that is no longer there.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FATTRA WHERE ID=100"), "0");
    EXPECT_EQ(fattRa.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(fattRa.NotebookEdit->currentIndex(), 0);
}

TEST_F(FattRaFormTest, TheDeadlineFilterReloadsTheListAPauseAfterTyping)
{
    TFattRaForm& fattRa = Open();
    ASSERT_EQ(RigheLista(), 3);
    TEditData* filtro = fattRa.FrameFattRaEdit1->EditFiltroDataScadVers;
    filtro->setFocus();
    // The list opens again once, after the last key.
    const auto filtra = [&](const std::function<void()>& digita) {
        // Watching from before the first key, so that a reload made while typing would be counted
        // too. The timer must be running and no reload done when the keys end; the wait then lets
        // the event loop run until the list opens.
        QSignalSpy riaperture(&fattRa.QueryFattRa, &DataSet::Opened);
        digita();
        EXPECT_TRUE(fattRa.TimerFiltro.isActive());
        EXPECT_EQ(riaperture.count(), 0);
        EXPECT_TRUE(riaperture.wait(5000));
        EXPECT_EQ(riaperture.count(), 1);
        return RigheLista();
    };
    EXPECT_EQ(filtra([&] { QTest::keyClicks(filtro, "16/02/2026"); }), 2);
    // A text that is no date filters nothing.
    EXPECT_EQ(filtra([&] {
        filtro->selectAll();
        QTest::keyClicks(filtro, "16/02/");
        // Guards the premise of the case: if the field completed the partial text into a date, the
        // three rows would prove nothing.
        ASSERT_FALSE(filtro->Data().isValid()) << filtro->text().toStdString();
    }),
        3);
    EXPECT_EQ(filtra([&] {
        filtro->selectAll();
        QTest::keyClicks(filtro, "16/03/2026");
    }),
        1);
    EXPECT_EQ(fattRa.QueryFattRa.FieldText("ID"), "3");
    EXPECT_EQ(filtra([&] {
        filtro->selectAll();
        // Empties the selected text: with no date left, all the rows are back.
        QTest::keyClick(filtro, Qt::Key_Backspace);
    }),
        3);
}

TEST_F(FattRaFormTest, SearchSelectsByBoundCriteria)
{
    // An apostrophe is stored as the acute accent.
    CompanyExec("UPDATE FATTRA SET NUMEROFATTURA='L´7' WHERE ID=3");
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    EXPECT_TRUE(fattRa.SelezionaFattRa("2"));
    EXPECT_EQ(RigheLista(), 1);
    EXPECT_EQ(fattRa.EditSelezione->text(), "ID=2;");
    // A selection that finds nothing reports it by returning false, yet stays in force, with its
    // panel still shown.
    EXPECT_FALSE(fattRa.SelezionaFattRa("999"));
    EXPECT_TRUE(fattRa.PanelSelezione->isVisible());

    Click(fattRa.FrameFattRaEdit1->ButtonRicerche);
    EXPECT_EQ(fattRa.NotebookFattRa->currentIndex(), 1);
    TFattRaRicercheFrame& ricerche = *fattRa.FattRaRicercheFrame1;
    // Emptied so that the invoice number is the only criterion of this search.
    ricerche.EditID->clear();
    // An apostrophe is searched as the stored acute accent.
    ricerche.EditNumeroFattura->setText("L'7");
    Click(ricerche.ButtonAttivaSel);
    EXPECT_EQ(RigheLista(), 1);
    // The description shows the apostrophe as typed, although the search matched the accent
    // stored.
    EXPECT_EQ(fattRa.EditSelezione->text(), "NUMEROFATTURA CONTAINING L'7;");
    ricerche.EditNumeroFattura->clear();
    ricerche.EditFornitore->setText("F1");
    ricerche.EditDataFattura->setText("20/01/2026");
    // Return in a criterion starts the search as the button does. Supplier and date apply together
    // and leave invoice 2 alone.
    QTest::keyClick(ricerche.EditFornitore, Qt::Key_Return);
    EXPECT_EQ(RigheLista(), 1);
    EXPECT_EQ(fattRa.QueryFattRa.FieldText("ID"), "2");
    EXPECT_EQ(ricerche.EditIDCorrente->text(), "2");
    // Closing the search also drops the selection: the whole list returns and the criteria are
    // emptied.
    Click(ricerche.ButtonChiudi);
    EXPECT_EQ(fattRa.NotebookFattRa->currentIndex(), 0);
    EXPECT_FALSE(fattRa.PanelSelezione->isVisible());
    EXPECT_EQ(RigheLista(), 3);
    EXPECT_TRUE(ricerche.EditFornitore->text().isEmpty());
}

TEST_F(FattRaFormTest, DeleteProbesTheLockAsksAndRemovesTheRow)
{
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    ASSERT_TRUE(fattRa.Posiziona(2));
    // Another user editing the row holds it.
    {
        // Holds the lock for this block only: it must be gone by the deletions below, which are
        // expected to get as far as the confirmation.
        auto altro = std::make_shared<TDataModuleContabF>(NuovoHub());
        ASSERT_TRUE(altro->CheckLockFattRa("2", true));
        const QString inUso = "Attenzione: il record selezionato è in uso da parte di un altro utente o è già stato eliminato";
        // The lock is tried before the confirmation, so a row in use brings this warning and no
        // question.
        dialogs.ExpectMessage(inUso, MessageKind::Warning);
        Click(fattRa.FrameFattRaEdit1->ButtonElimina);
        dialogs.ExpectMessage(inUso, MessageKind::Warning);
        Click(fattRa.FrameFattRaEdit1->ButtonEdit);
        EXPECT_EQ(fattRa.Modo(), TFormAnagrafica::Consultazione);
    }
    dialogs.AnswerConfirm(false, "Confermare l'eliminazione?");
    Click(fattRa.FrameFattRaEdit1->ButtonElimina);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FATTRA"), "3");
    dialogs.AnswerConfirm(true, "Confermare l'eliminazione?");
    Click(fattRa.FrameFattRaEdit1->ButtonElimina);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FATTRA WHERE ID=2"), "0");
    EXPECT_EQ(RigheLista(), 2);
}

TEST_F(FattRaFormTest, ViewAndScreenshot)
{
    TFattRaForm& fattRa = Open();
    ASSERT_TRUE(fattRa.Posiziona(1));
    // Completes the pending lookups, so that the supplier's name is there for the check and the
    // screenshot.
    fattRa.FrameFattRaEdit1->CompletaDecodifiche();
    TFattRaEdit1Frame& vista = *fattRa.FrameFattRaEdit1;
    EXPECT_EQ(Child(vista, "EditCompensi")->text(), "1.000,00");
    EXPECT_EQ(Child(vista, "EditDataScadenzaVersamento")->text(), "16/02/2026");
    EXPECT_EQ(Child<QPlainTextEdit>(vista, "MemoRagSoc")->toPlainText(), "STUDIO ROSSI");
    EXPECT_TRUE(vista.ButtonGiroRitenuta->isEnabled());
    SaveScreenshot(fattRa, "FattRaForm");
}

} // namespace

/*
 * Tests the editor of one instalment row inside an open editing session: the checks made on
 * saving, the fields that fill one another, the amounts as shown and stored, and what a supplier
 * session hides. Apri builds the form, opens the session and brings the row into edit mode;
 * Memorizza then writes the row to EDITASCA, and closing the session carries it on to SCADCLI.
 * Each test calls Apri first, since the row pointer is null until then. Several fields react when
 * the cursor leaves them, so the tests move the focus on purpose and need the form to be the
 * active window.
 */
#include <QApplication>
#include <QStackedWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "duedates/frames/EditaScadEdit2Frame.h"
#include "duedates/frames/ScadenzeControlli.h"
#include "platform/format/Formats.h"
#include "platform/format/NumeroDigitato.h"
#include "support/ImportiDigitati.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

// A form with an open session over one instalment, its row editor open.
class EditaScadFrameTest : public ScadenzeTest {
protected:
    void Apri(unsigned char tipo)
    {
        // The branch is stored with leading blanks, '  12', and the bank test expects it trimmed
        // in "Banca Uno Ag. 12". No account number is given, so the row's account field has
        // nothing to receive.
        CompanyExec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB, CODICECIN, AGENZIA) "
                    "VALUES (3, 'Banca Uno', '05428', '11101', 'X', '  12')");
        // Type 2 ties this payment term to 'Ricevuta bancaria', inserted next, which lets term 4
        // bring its payment type along.
        CompanyExec("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO) VALUES (4, 'RiBa 30 gg', 2)");
        CompanyExec("INSERT INTO TIPIPAG (CODICE, DESCRIZIONE) VALUES (2, 'Ricevuta bancaria')");
        CompanyExec(tipo == ScadenzeClienti ? "INSERT INTO INTSCAC (ID, TITOLO, SELEZIONE1) VALUES (1, 'Tutte', 2)"
                                            : "INSERT INTO INTSCAF (ID, TITOLO, SELEZIONE1) VALUES (1, 'Tutte', 2)");
        if (tipo == ScadenzeClienti)
            Rata(1, "1", "2026-03-03", "C01");
        else
            CompanyExec("INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, NUMERORATA, CODICEPERSONA, "
                        "DATASCADENZA) VALUES (1, '2026-01-10', 'F1', 1, 'F01', '2026-03-03')");
        form = std::make_unique<TIntScadForm>(nullptr, false, tipo, hub);
        form->show();
        // Qt gives a widget the keyboard focus only inside the active window. Without this the
        // exit checks would not run and the hasFocus() expectations would fail.
        QApplication::setActiveWindow(form.get());
        ScriptedDialogs dialogs;
        // Opening the session asks for a confirmation that states how many rows were found, so the
        // answer must be queued before the handler is called. The count must be the one instalment
        // seeded above.
        dialogs.AnswerConfirm(true, "Trovate 1 scadenze");
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
        form->FrameEditaScadEdit1_1ButtonEditClick();
        // Mode 2 means that the row is being edited. A refused save stays in it and an accepted
        // one leaves it, which the amounts test uses to tell the two apart.
        ASSERT_EQ(form->ModoEditaScad(), 2);
        // The notice shown while loading took the activation away.
        QApplication::setActiveWindow(form.get());
        riga = form->FrameEditaScadEdit2_1;
    }
    // Closes from the inside out: row, session, form, and then the base fixture, whose hub the
    // form works on. The amounts test has already closed its session by this point, so the two
    // handlers must also cope with nothing being open. The form is null if a test ended before
    // creating it.
    void TearDown() override
    {
        if (form) {
            ScriptedDialogs dialogs;
            form->FrameEditaScadEdit2_1ButtonAnnullaClick();
            form->FrameEditaScadEdit1_1ButtonChiudiClick();
            form->reject();
            form.reset();
        }
        ScadenzeTest::TearDown();
    }

    std::unique_ptr<TIntScadForm> form;
    // Owned by the form: set at the end of Apri and no longer valid once TearDown resets the form.
    TEditaScadEdit2Frame* riga = nullptr;
};

TEST_F(EditaScadFrameTest, RowChecksRefuseWithTheirMessages)
{
    Apri(ScadenzeClienti);
    // Each case puts one bad value into one field and names the warning expected for it. "1O" ends
    // with the letter O, not a zero. The IBAN differs from the accepted one further down in its
    // last digit alone, so its check digits no longer agree. Codes 9, 7 and 5 are well formed but
    // match nothing seeded here.
    const struct {
        QLineEdit* campo;
        const char* valore;
        const char* avviso;
    } casi[] = {
        { riga->EditDataScadenza, "30/02/2026", "Attenzione: impostare una data valida per Data scadenza" },
        { riga->EditTotRate, "2,5", "Attenzione: impostare un numero intero valido per Tot.rate" },
        // Read as every typed number, never as another format's ("$A" a
        // hexadecimal 10 that the save would store as 0).
        { riga->EditTotRate, "$A", "Attenzione: impostare un numero intero valido per Tot.rate" },
        { riga->EditImportoRata, "1O", "Attenzione: impostare un numero decimale valido per Importo rata" },
        { riga->EditImportoDoc, "x", "Attenzione: impostare un numero decimale valido per Importo doc." },
        { riga->EditCodiceBanca, "B", "Attenzione: impostare un codice valido per Banca" },
        { riga->EditCodiceBanca, "9", "Attenzione: la banca impostata non esiste" },
        { riga->EditIBAN, "IT60X0542811101000000123457", "Codice IBAN errato" },
        { riga->EditPagamento, "-", "Attenzione: impostare un codice valido per Pagamento" },
        { riga->EditPagamento, "7", "Attenzione: il pagamento impostato non esiste" },
        { riga->EditNsBanca, "N", "Attenzione: impostare un codice valido per Cod. Ns. Banca" },
        { riga->EditNsBanca, "5", "Attenzione: la ns. banca impostata non esiste" },
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.avviso);
        // Typed elsewhere: the fields' own exit checks stay out of the way.
        riga->MemoNote->setFocus();
        caso.campo->setText(caso.valore);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(caso.avviso, MessageKind::Warning);
        EXPECT_FALSE(riga->Memorizza(form->Sessione.Codice, "1"));
        EXPECT_TRUE(caso.campo->hasFocus());
        // Empties the field so that the next case meets its own bad value alone. This works
        // because these fields may be empty: the last save of this test succeeds with them
        // cleared.
        caso.campo->clear();
    }
    // A member of a grouping cannot be paid.
    riga->CheckRaggruppato->setChecked(true);
    // Index 1 is the paid state; with the box ticked it makes the refused pair. It goes back to 0
    // below, or the later checks would not be reached.
    ImpostaIndiceRadio(*riga->RadioPagato, 1);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: non è ammesso settare pagata una scadenza che fa parte di un raggruppamento",
            MessageKind::Warning);
        EXPECT_FALSE(riga->Memorizza(form->Sessione.Codice, "1"));
    }
    // Unticking "Raggruppato" offers to drop the grouping code.
    riga->CheckRaggruppato->setChecked(false);
    ImpostaIndiceRadio(*riga->RadioPagato, 0);
    // A grouping code left behind with the box unticked is what raises the question further down.
    // The bad posting ID is refused first, without that question, so here the script holds just
    // the warning.
    riga->EditCodiceIntRaggrupp->setText("40");
    riga->EditContabilizzato->setText("x");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: ID PNOTA registrazione di contabilizzazione non valido", MessageKind::Warning);
        EXPECT_FALSE(riga->Memorizza(form->Sessione.Codice, "1"));
    }
    riga->EditContabilizzato->clear();
    riga->EditNRata->clear(); // a row without an instalment number is stored with none
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Il flag raggruppato risulta deselezionato.\nPosso eliminare il valore in codice raggruppamento?");
        EXPECT_TRUE(riga->Memorizza(form->Sessione.Codice, "1"));
    }
    // The yes drops code 40, which is stored as null and not as 0 or empty text; the cleared
    // instalment number is stored the same way.
    EXPECT_EQ(RowsOn(companyPath, "SELECT CODICEINTRAGGRUPP, NUMERORATA, RAGGRUPPATO FROM EDITASCA"),
        QList<QStringList>({ { "<null>", "<null>", "0" } }));
}

// Each amount of the row shows, once the user leaves it, the value the
// save stores, as the row shows a stored amount to edit; a text that cannot be read
// for sure is refused with the field's message and the row keeps its amount.
TEST_F(EditaScadFrameTest, AnAmountStoresWhatItShowsOnLeaving)
{
    Apri(ScadenzeClienti);
    const struct {
        QLineEdit* edit;
        const char* colonna;
        const char* rifiuto;
    } campi[] = {
        { riga->EditImportoRata, "IMPORTORATA", "Attenzione: impostare un numero decimale valido per Importo rata" },
        { riga->EditImportoDoc, "IMPORTODOCUMENTO", "Attenzione: impostare un numero decimale valido per Importo doc." },
    };
    // One script serves the whole test. Expectations are added just before the click that uses
    // them, as refused and accepted cases alternate.
    ScriptedDialogs dialogs;
    double ultimo = 0; // the last amount stored
    for (const auto& campo : campi) {
        const QString sql = QString("SELECT ") + campo.colonna + " FROM EDITASCA";
        for (const CasoImporto& caso : CasiImporto()) {
            SCOPED_TRACE(std::string(campo.colonna) + ": " + caso.nome);
            // The amount stored before this case, which a refused text must leave untouched.
            const QList<QStringList> prima = RowsOn(companyPath, sql);
            // An accepted save closes the row, so the next case has to open it again; the first
            // case finds it open from Apri.
            if (form->ModoEditaScad() != 2)
                QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonEdit, Qt::LeftButton);
            ASSERT_EQ(form->ModoEditaScad(), 2);
            campo.edit->setFocus();
            Immetti(campo.edit, caso);
            EXPECT_EQ(campo.edit->text(), caso.mostrato);
            // In mode Mostrato the text is saved without tabbing out first. In the others Tab
            // takes the cursor away and the field may rewrite its text, so the shown text is read
            // after this step.
            if (caso.modo != CasoImporto::Modo::Mostrato)
                QTest::keyClick(campo.edit, Qt::Key_Tab);
            const QString mostrato = campo.edit->text();
            if (caso.valore)
                SaveScreenshot(*riga, "EditaScadEdit2Frame_Importi");
            else
                dialogs.ExpectMessage(campo.rifiuto, MessageKind::Warning);
            QTest::mouseClick(riga->ButtonMemorizza, Qt::LeftButton);
            // A case without a value must be refused: the row stays in edit mode with the text as
            // it was, and after cancelling the table still holds the earlier amount.
            if (!caso.valore) {
                EXPECT_EQ(form->ModoEditaScad(), 2);
                EXPECT_EQ(mostrato, caso.mostrato);
                QTest::mouseClick(riga->ButtonAnnulla, Qt::LeftButton);
                EXPECT_EQ(RowsOn(companyPath, sql), prima);
                continue;
            }
            ASSERT_NE(form->ModoEditaScad(), 2);
            ultimo = *caso.valore;
            // value(0) gives an empty string when no row comes back, so a missing row fails the
            // comparison and does not stop the program.
            const QString salvato = RowsOn(companyPath, sql).value(0).value(0);
            EXPECT_EQ(salvato, FloatToStr(*caso.valore));
            // Reads the stored text with the parser used for typed numbers and formats it again,
            // so that field and table are compared as the same number written in the same way.
            double valore = 0;
            ASSERT_TRUE(LeggiNumeroDigitato(salvato, valore, ColonnaImporto)) << salvato.toStdString();
            if (caso.modo != CasoImporto::Modo::Mostrato) {
                EXPECT_EQ(mostrato, FloatToStr(valore));
            }
        }
    }
    // Closing the session writes the amounts the row showed to the instalment.
    dialogs.AnswerConfirm(true, "procedere con l'aggiornamento?");
    QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonChiudi, Qt::LeftButton);
    // Both fields run through the same list of cases, so they end on the same accepted amount, and
    // ultimo stands for both columns.
    EXPECT_EQ(RowsOn(companyPath, "SELECT IMPORTORATA, IMPORTODOCUMENTO FROM SCADCLI"),
        QList<QStringList>({ { FloatToStr(ultimo), FloatToStr(ultimo) } }));
}

TEST_F(EditaScadFrameTest, BankPaymentAndIbanFillTheRow)
{
    Apri(ScadenzeClienti);
    // Written before the bank is chosen, so the lookup has one filled field to respect and empty
    // ones, ABI and CIN, to fill.
    riga->MemoDescrizioneBanca->setText("Già scritta");
    // The bank typed by hand fills only the empty fields.
    riga->EditCodiceBanca->setFocus();
    riga->EditCodiceBanca->setText("3");
    // Moving the focus sets off the lookup. Setting the text alone does not leave the field, so
    // the results are checked after such a move.
    riga->EditABI->setFocus();
    EXPECT_EQ(riga->MemoDescrizioneBanca->text(), "Già scritta");
    EXPECT_EQ(riga->EditABI->text(), "05428");
    EXPECT_EQ(riga->EditCIN->text(), "X");
    EXPECT_TRUE(riga->EditContoCorrente->text().isEmpty());
    riga->MemoDescrizioneBanca->clear();
    riga->EditCodiceBanca->setFocus();
    // No bank has code 33, so leaving the field must raise the warning. The description has just
    // been cleared, which lets the valid code typed next fill it.
    riga->EditCodiceBanca->setText("33");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: la banca impostata non esiste", MessageKind::Warning);
        riga->EditABI->setFocus();
    }
    riga->EditCodiceBanca->setFocus();
    riga->EditCodiceBanca->setText("3");
    riga->EditABI->setFocus();
    EXPECT_EQ(riga->MemoDescrizioneBanca->text(), "Banca Uno Ag. 12");
    // The payment term brings its payment type when none is chosen.
    riga->EditPagamento->setFocus();
    // Leaving the field with term 4 shows its description and, as no type is chosen yet, selects
    // type 2 in the combo.
    riga->EditPagamento->setText("4");
    riga->EditNsBanca->setFocus();
    EXPECT_EQ(riga->StaticPagamento->text(), "RiBa 30 gg");
    EXPECT_EQ(riga->ComboTipoPagamento->currentText(), "Ricevuta bancaria");
    // A refused IBAN keeps the focus in its field.
    riga->EditIBAN->setFocus();
    riga->EditIBAN->setText("IT00");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Codice IBAN errato", MessageKind::Warning);
        riga->EditPagamento->setFocus();
    }
    EXPECT_TRUE(riga->EditIBAN->hasFocus());
    // The IBAN dialog takes the row's bank codes and gives them back.
    riga->EditIBAN->clear();
    // The field was emptied first, so leaving it raises no IBAN warning. The next text is then set
    // while the cursor is elsewhere and reaches the dialog unchecked.
    riga->MemoNote->setFocus();
    // Written in groups of four, as an IBAN is usually printed; the dialog must give it back
    // without the blanks.
    riga->EditIBAN->setText("IT60 X054 2811 1010 0000 0123 456");
    {
        ScriptedDialogs dialogs;
        // Runs while the dialog is open, inside the click below. It finds the controls by object
        // name, so renaming them in the dialog breaks this step.
        dialogs.HandleModal([](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "IBAN");
            EXPECT_EQ(dialog.findChild<QLineEdit*>("EditCodiceBancaABI")->text(), "05428");
            QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOk"), Qt::LeftButton);
            return dialog.result();
        });
        QTest::mouseClick(riga->ButtonIBAN, Qt::LeftButton);
    }
    // After IT and the check digits 60 come CIN X, ABI 05428, CAB 11101 and the account
    // 000000123456. The first three are also the codes of bank 3, so IBAN and bank agree.
    EXPECT_EQ(riga->EditIBAN->text(), "IT60X0542811101000000123456");
    EXPECT_EQ(riga->EditCAB->text(), "11101");
    EXPECT_TRUE(riga->EditIBAN->hasFocus());
    {
        // Nothing is scripted because this save is expected to ask and warn about nothing.
        ScriptedDialogs dialogs;
        EXPECT_TRUE(riga->Memorizza(form->Sessione.Codice, "1"));
    }
    EXPECT_EQ(RowsOn(companyPath, "SELECT CODICEBANCAAPPOGGIO, DESCRIZIONEBANCA, CODICEBANCAABI, CIN, CODICEIBAN, "
                                  "CODICEPAGAMENTO, TIPOPAGAMENTO FROM EDITASCA"),
        QList<QStringList>({ { "3", "Banca Uno Ag. 12", "05428", "X", "IT60X0542811101000000123456", "4", "2" } }));
}

TEST_F(EditaScadFrameTest, SupplierSessionsHideTheCustomersControls)
{
    Apri(ScadenzeFornitori);
    auto* vista = form->FrameEditaScadEdit1_1;
    EXPECT_EQ(vista->LabelCodicePersona->text(), "Cod. Fornitore");
    EXPECT_EQ(riga->ButtonCodicePersona->text(), "Cod. &Fornitore");
    // isVisibleTo the parent tells whether the control itself is hidden. isVisible would also be
    // false when just a page or panel around it is not showing, and the check would prove nothing.
    for (QWidget* nascosto : std::initializer_list<QWidget*> { vista->ButtonSegnaInsoluto, vista->ButtonContabilizzaInsoluto,
             vista->ButtonSegnaPagInsoluto, vista->ButtonContabPagInsoluto, vista->ButtonGiroEffettiBanca,
             vista->EditIDGiroEffettoBanca, riga->EditIDGiroEffettoBanca, vista->ButtonContabilizzaDistinta,
             vista->PanelStatusCorrente })
        EXPECT_FALSE(nascosto->isVisibleTo(nascosto->parentWidget())) << nascosto->objectName().toStdString();
    EXPECT_FALSE(riga->PanelPagato->isEnabled());
    EXPECT_FALSE(riga->PanelContabilizzato->isEnabled());
    QApplication::processEvents();
    SaveScreenshot(*riga, "EditaScadEdit2Frame");
    SaveScreenshot(*vista, "EditaScadEdit1Frame");
    // Saving must still work in a supplier session, with the paid and posted panels disabled; the
    // note shows that the row was really written.
    riga->MemoNote->setPlainText("nota");
    ScriptedDialogs dialogs;
    EXPECT_TRUE(riga->Memorizza(form->Sessione.Codice, "1"));
    EXPECT_EQ(RowsOn(companyPath, "SELECT NOTE FROM EDITASCA"), QList<QStringList>({ { "nota" } }));
}

} // namespace

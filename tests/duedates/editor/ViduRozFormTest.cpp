/*
 * Drives the instalments window of a document through its own widgets and compares what it shows,
 * and what it stores, with the company database. The fixture fills the lookup tables, Rata stores
 * instalments, Form opens the window on a document description, and Righe reads the tables back by
 * SQL. Dialogs are scripted before the click that raises them, because the click returns only
 * after they are answered. Saving replaces the document's stored rows with those of the window
 * under new internal codes, so the tests follow these codes to tell a row left alone from one
 * written again.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/editor/ViduRoz.h"
#include "framework/DecodificaRitardata.h"
#include "session/EditData.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"
#include "ui_ViduRoz.h"

namespace {

// Adds to the base fixture the customer, suppliers, bank and payment term that the document
// descriptions below refer to by code. Changing a code here means changing it in Cliente or
// Fornitore too.
class ViduRozFormTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        // Runs before the inserts, which need the company database to be ready.
        ScadenzeTest::SetUp();
        // The payment term 5 has two instalments, the first after 30 days and the next a month
        // later. The generators start from 100 so that codes given by a save cannot coincide with
        // the small ones the tests store by hand.
        for (const char* riga : {
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CIN, CODICEIBAN) VALUES ('C01', 'Rossi S.r.l.', 'X', 'IT60X0542811101000000123456')",
                 "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F01', 'Verdi')",
                 "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F02', 'Neri')",
                 "INSERT INTO BANCHE (CODICE, DESCRIZIONE) VALUES (3, 'Banca Uno')",
                 "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, DECORRENZA, GIORNODECORRENZA, NUMERORATE, VALOREMINIMORATA, "
                 "DIFFGGRATA1DADECORR, INTERVALLOMESITRARATE, IVASUPRIMARATA, PRIMARATASOLOIVA) "
                 "VALUES (5, 'RiBa 30/60', 0, 0, 2, 0, 30, 1, 0, 0)",
                 "INSERT INTO TIPIPAG (CODICE, DESCRIZIONE) VALUES (2, 'Ricevuta bancaria')",
                 "SET GENERATOR CODICEINTERNOSCADCLICOUNTER TO 100",
                 "SET GENERATOR CODICEINTERNOSCADFORCOUNTER TO 100",
             })
            CompanyExec(riga);
    }

    // An invoice of 10 January 2026, the date that Rata writes too: with another date the window
    // would not find the stored rows. An empty line stands for a document without line, stored as
    // "NO LINEA".
    static TViduRozInfo Cliente(const QString& numero = "12", const QString& linea = {})
    {
        TViduRozInfo info;
        info.Tipo = 0;
        info.DataDocumento = QDate(2026, 1, 10);
        info.NumeroDocumento = numero;
        info.LineaDocumento = linea;
        info.TipoDocumento = "FT";
        info.CodicePersona = "C01";
        info.TipoPersona = "C";
        info.CodicePagamento = 5;
        info.TipoPagamento = 2;
        info.CodiceBanca = 3;
        info.DescrizioneBanca = "Banca Uno";
        info.ABI = "05428";
        info.CAB = "11101";
        info.TotaleImposta = 220;
        info.TotaleDocumento = 1220;
        info.CodiceNsBanca = 3;
        return info;
    }

    // Starts from the customer's document and replaces what makes it a supplier's; the payment,
    // bank and totals remain.
    static TViduRozInfo Fornitore(const QString& codice)
    {
        TViduRozInfo info = Cliente("F-7");
        info.Tipo = 1;
        info.CodicePersona = codice;
        info.TipoPersona = "F";
        return info;
    }

    std::unique_ptr<TViduRozForm> Form(const TViduRozInfo& info)
    {
        auto form = std::make_unique<TViduRozForm>(nullptr, info, hub);
        // The window is shown and its pending events are handled, since the tests go on to check
        // focus and to click on grid cells.
        form->show();
        QApplication::processEvents();
        return form;
    }

    // A stored instalment of a document: table, internal code, number, line,
    // person, instalment number, further columns and values.
    void Rata(const char* tabella, int codice, const QString& numero, const QString& linea, const QString& persona, int rata,
        const QString& colonne = {}, const QString& valori = {})
    {
        // Every row is due on 28 February 2026 for 100 and is unpaid. The values go into the SQL
        // as they are, so text passed in valori brings its own quotes, as in "'Prima', 3, 1".
        CompanyExec(QString("INSERT INTO %1 (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
                            "CODICEPERSONA, DATASCADENZA, IMPORTORATA, PAGATO%7) VALUES (%2, '2026-01-10', '%3', '%4', %6, '%5', "
                            "'2026-02-28', 100, 0%8)")
                        .arg(tabella)
                        .arg(codice)
                        .arg(numero, linea, persona)
                        .arg(rata)
                        .arg(colonne.isEmpty() ? "" : ", " + colonne, valori.isEmpty() ? "" : ", " + valori));
    }

    // Reads the database directly and not through the window, so it sees what was really stored. A
    // null column appears as "<null>".
    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }

    // Sends key presses instead of calling setText, which does not emit textEdited. Selecting all
    // first makes the new text replace the old.
    static void Scrivi(QLineEdit* edit, const QString& testo)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, testo);
    }
};

TEST_F(ViduRozFormTest, HeaderLookupsAndStoredRowsOfADocumentWithoutLine)
{
    Rata("SCADCLI", 1, "12", "NO LINEA", "C01", 1, "NOTE, CODICENSBANCA, EMESSARICHIESTAPAGAMENTO", "'Prima', 3, 1");
    Rata("SCADCLI", 2, "12", "NO LINEA", "C01", 2);
    // Another document number: the window must load two rows, not three.
    Rata("SCADCLI", 3, "13", "NO LINEA", "C01", 1);
    auto form = Form(Cliente());
    const auto& u = *form->ui;
    EXPECT_EQ(form->windowTitle(), "Scadenze pagamenti - Utente: mario - Ditta: ACME");
    EXPECT_EQ(u.EditDataDoc->text(), "10/01/2026");
    EXPECT_EQ(u.EditLineaDoc->text(), "NO LINEA");
    EXPECT_EQ(u.EditIDDoc->text(), "");
    EXPECT_EQ(u.ComboTipoDoc->currentText(), "Fattura");
    EXPECT_EQ(u.ButtonPersona->text(), "Cliente");
    EXPECT_EQ(u.EditRagSocPersona->text(), "Rossi S.r.l.");
    EXPECT_EQ(u.EditIBAN->text(), "IT60X0542811101000000123456");
    EXPECT_EQ(u.EditDescrizionePagamento->text(), "RiBa 30/60");
    EXPECT_EQ(u.EditDescrizioneTipoPagamento->text(), "Ricevuta bancaria");
    EXPECT_EQ(u.EditTotaleDocumento->text(), "1.220,00");
    // The term has 0 for both DECORRENZA and GIORNODECORRENZA, and the start is the document's own
    // date.
    EXPECT_EQ(u.EditDecorrenza->text(), "10/01/2026");
    EXPECT_TRUE(u.LabelCodPersAlternativo->isHidden());
    ASSERT_EQ(form->Righe().size(), 2);
    EXPECT_EQ(form->GridScadenze->item(0, 0)->text(), "1");
    EXPECT_EQ(form->GridScadenze->item(0, 2)->text(), "100,00");
    EXPECT_EQ(form->GridScadenze->item(0, 5)->text(), "Sì");
    EXPECT_EQ(form->GridScadenze->item(0, 6)->text(), "No");
    // With rows the window edits them: the generation bank is gone.
    EXPECT_TRUE(u.EditNsBanca1->isHidden());
    EXPECT_FALSE(u.EditNsBanca2->isHidden());
    // The editors show the current row, so it has to be chosen before they are read.
    form->VaiARiga(0);
    EXPECT_EQ(u.MemoNote->toPlainText(), "Prima");
    EXPECT_EQ(u.EditNsBanca2->text(), "3");
    EXPECT_EQ(u.EditDescrNsBanca2->text(), "Banca Uno");
    SaveScreenshot(*form, "ViduRozForm");
}

// Generation is offered while the window has no rows and refused once it has some, so it can never
// mix with instalments already there.
TEST_F(ViduRozFormTest, GeneratesFromThePaymentTermOnlyWithoutRows)
{
    auto form = Form(Cliente());
    EXPECT_FALSE(form->ui->EditNsBanca1->isHidden());
    // The bank's description is looked up through a timer; completing it here spares the test a
    // wait.
    form->TimerNsBanca1->Completa();
    EXPECT_EQ(form->ui->EditDescrNsBanca1->text(), "Banca Uno");
    // There is no row to number yet; the box opens for editing once rows exist, as checked after
    // the generation.
    EXPECT_TRUE(form->ui->EditNRata->isReadOnly());
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Generare le scadenze?");
        form->ui->ButtonGeneraScadenze->click();
    }
    ASSERT_EQ(form->Righe().size(), 2);
    double somma = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(form->Righe()[i].NRata, i + 1);
        EXPECT_TRUE(form->Righe()[i].DataScadenza > QDate(2026, 1, 10));
        EXPECT_EQ(form->Righe()[i].CodiceNsBanca, 3);
        somma += form->Righe()[i].Importo.toDouble();
    }
    // The instalments must add up to the whole document, with no cent lost in dividing 1220 by
    // two.
    EXPECT_DOUBLE_EQ(somma, 1220);
    EXPECT_FALSE(form->ui->EditNRata->isReadOnly());
    {
        ScriptedDialogs dialogs;
        // The refusal comes at once, without the question being asked.
        dialogs.ExpectMessage("Per eseguire la generazione automatica non devono essere già presenti delle scadenze");
        form->ui->ButtonGeneraScadenze->click();
    }
    EXPECT_EQ(form->Righe().size(), 2);

    // An unknown term: the module's text, no row.
    TViduRozInfo ignoto = Cliente("99");
    // No payment term 77 is stored. The question still comes first, and the term is found missing
    // only after the answer.
    ignoto.CodicePagamento = 77;
    auto altro = Form(ignoto);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Generare le scadenze?");
        dialogs.ExpectMessage("Pagamento 77 non riconosciuto", MessageKind::Warning);
        altro->ui->ButtonGeneraScadenze->click();
    }
    EXPECT_TRUE(altro->Righe().isEmpty());
}

TEST_F(ViduRozFormTest, NewRowsAreNumberedAndDeletingRenumbers)
{
    auto form = Form(Cliente());
    // Row i gets the date 10 + i March and the amount i x 100,5 in the form 100,5, 200,5 and so
    // on. Clicking for a new row keeps what was typed in the one before.
    for (int i = 1; i <= 4; ++i) {
        form->ui->ButtonNuovo->click();
        Scrivi(form->ui->EditDataScadenza, QString("%1/03/2026").arg(i + 10));
        Scrivi(form->ui->EditImporto, QString("%1,5").arg(i * 100));
    }
    // The last row has no following click to store it, so it is stored explicitly.
    form->ui->ButtonMemorizza->click();
    ASSERT_EQ(form->Righe().size(), 4);
    EXPECT_EQ(form->Righe()[3].NRata, 4);
    EXPECT_EQ(form->Righe()[3].DataScadenza, QDate(2026, 3, 14));
    EXPECT_DOUBLE_EQ(form->Righe()[3].Importo.toDouble(), 400.5);

    // Row index 1 is instalment 2, of 200,5. Once it is gone, the instalments of 300,5 and 400,5
    // move up to numbers 2 and 3.
    form->VaiARiga(1);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Eliminare la scadenza selezionata?");
        form->ui->ButtonElimina->click();
    }
    ASSERT_EQ(form->Righe().size(), 3);
    QList<int> numeri;
    QList<double> importi;
    for (const auto& r : form->Righe()) {
        numeri << r.NRata;
        importi << r.Importo.toDouble();
    }
    EXPECT_EQ(numeri, (QList<int> {1, 2, 3}));
    // Exact comparison works here because halves have an exact binary form.
    EXPECT_EQ(importi, (QList<double> {100.5, 300.5, 400.5}));
    // The index stays the same, so the current row is now the one that followed the deleted one.
    EXPECT_EQ(form->RigaCorrente(), 1);

    // "Annulla" drops the typed change; "Azzera tutto" empties the window.
    Scrivi(form->ui->EditImporto, "1");
    form->ui->ButtonAnnulla->click();
    EXPECT_EQ(form->ui->EditImporto->text(), "300,5");
    form->ui->ButtonNuovo->click();
    // Cancelling a new row that was never stored removes it, and the count is 3 again.
    form->ui->ButtonAnnulla->click();
    EXPECT_EQ(form->Righe().size(), 3);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Cancellare tutte le scadenze?");
        form->ui->ButtonAzzeraTutto->click();
        dialogs.ExpectMessage("Nessuna scadenza da eliminare");
        form->ui->ButtonElimina->click();
    }
    EXPECT_TRUE(form->Righe().isEmpty());
    // With no rows left the window is back to generating, and the generation bank returns.
    EXPECT_FALSE(form->ui->EditNsBanca1->isHidden());
}

TEST_F(ViduRozFormTest, SaveReplacesTheDocumentsRowsInOneTransaction)
{
    // Stored without line, a row the save replaces also when a line is given;
    // its reissue mark stays with it.
    Rata("SCADCLI", 1, "12", "NO LINEA", "C01", 1, "RIEMISSIONE", "1");
    Rata("SCADCLI", 2, "12", "B", "C01", 2);
    Rata("SCADCLI", 3, "12", "A", "C01", 2);
    auto form = Form(Cliente("12", "A"));
    // The window for line A takes the row without line and the one of line A; line B belongs to
    // another document.
    ASSERT_EQ(form->Righe().size(), 2);
    form->VaiARiga(0);
    // The apostrophe would end an SQL text early if it were not escaped, and the quotes test the
    // same for the other delimiter.
    form->ui->MemoNote->setPlainText("Dell'ufficio \"acquisti\"");
    form->ui->ButtonNuovo->click();
    Scrivi(form->ui->EditDataScadenza, "30/04/2026");
    // The rows now add up to 100 + 100 + 20 = 220 against a document of 1220, and the save still
    // goes through.
    Scrivi(form->ui->EditImporto, "20");
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Confermi di voler aggiornare lo scadenzario?");
        // The third row was not stored with its button: confirming the window includes the row
        // being edited.
        form->ui->ButtonOk->click();
    }
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The three rows take line A and a count of 3, and the reissue mark stays on the first alone.
    // The row of line B keeps its nulls, which shows that the save did not touch it.
    EXPECT_EQ(Righe("SELECT NUMERORATA, LINEADOCUMENTO, TOTALERATE, NOTE, RIEMISSIONE, IMPORTODOCUMENTO, CODICEIBAN, TIPODOC "
                    "FROM SCADCLI WHERE NUMERODOCUMENTO='12' ORDER BY LINEADOCUMENTO, NUMERORATA"),
        (QList<QStringList> {{"1", "A", "3", "Dell'ufficio \"acquisti\"", "1", "1220", "IT60X0542811101000000123456", "0"},
            {"2", "A", "3", "<null>", "<null>", "1220", "IT60X0542811101000000123456", "0"},
            {"3", "A", "3", "<null>", "<null>", "1220", "IT60X0542811101000000123456", "0"}, {"2", "B", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"}}));
    // New internal codes for every row.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (1, 3)"), (QList<QStringList> {{"0"}}));

    // The saved note comes back as written.
    auto riaperto = Form(Cliente("12", "A"));
    riaperto->VaiARiga(0);
    EXPECT_EQ(riaperto->ui->MemoNote->toPlainText(), "Dell'ufficio \"acquisti\"");
}

// Two suppliers can use the same document number, so the supplier's code must be part of what
// selects the rows to load and to replace.
TEST_F(ViduRozFormTest, SupplierDocumentsOfOtherSuppliersAreLeftAlone)
{
    Rata("SCADFOR", 1, "F-7", "NO LINEA", "F01", 1);
    Rata("SCADFOR", 2, "F-7", "NO LINEA", "F02", 1);
    TViduRozInfo info = Fornitore("F01");
    // A total of zero is stored as null, not as 0.
    info.TotaleDocumento = 0;
    auto form = Form(info);
    EXPECT_EQ(form->ui->ButtonPersona->text(), "Fornitore");
    EXPECT_TRUE(form->ui->EditIDGiroEffetto->isHidden());
    ASSERT_EQ(form->Righe().size(), 1);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Confermi di voler aggiornare lo scadenzario?");
        form->ui->ButtonOk->click();
    }
    EXPECT_EQ(Righe("SELECT CODICEPERSONA, IMPORTODOCUMENTO FROM SCADFOR ORDER BY CODICEPERSONA"),
        (QList<QStringList> {{"F01", "<null>"}, {"F02", "<null>"}}));
    // The internal code 2 is still there, so the row was left alone and not deleted and written
    // again with equal values.
    EXPECT_EQ(Righe("SELECT CODICEINTERNO FROM SCADFOR WHERE CODICEPERSONA='F02'"), (QList<QStringList> {{"2"}}));
}

TEST_F(ViduRozFormTest, RefusalsKeepTheWindowAndTheStoredRows)
{
    Rata("SCADCLI", 1, "12", "NO LINEA", "C01", 1);
    Rata("SCADCLI", 2, "12", "NO LINEA", "C01", 2);
    auto form = Form(Cliente());

    // A row without amount, then without date.
    form->ui->ButtonNuovo->click();
    {
        ScriptedDialogs dialogs;
        // The new row has neither date nor amount, and the date is checked first.
        dialogs.ExpectMessage("Attenzione: tutte le scadenze devono avere la data", MessageKind::Warning);
        form->ui->ButtonOk->click();
    }
    Scrivi(form->ui->EditDataScadenza, "30/04/2026");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: tutte le scadenze devono avere un importo", MessageKind::Warning);
        form->ui->ButtonOk->click();
    }
    // An amount that cannot be read stays as pasted when the row is left,
    // and the save says what is wrong with it, on its row.
    const QString pastedAmount = "          1.000.000.000.000.000,00";
    form->ui->EditImporto->setFocus();
    QGuiApplication::clipboard()->setText(pastedAmount);
    form->ui->EditImporto->selectAll();
    // Pasted with the keyboard, as a user would, so the box's own handling of pasted text is
    // tested.
    QTest::keyClick(form->ui->EditImporto, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->ui->EditImporto->text(), pastedAmount);
    // Changes row with a real click, so the window goes through its normal steps for leaving the
    // old row. Item views receive mouse events on the viewport, not on the widget itself.
    const auto clickRow = [&](int row) {
        QTest::mouseClick(form->GridScadenze->viewport(), Qt::LeftButton, {},
            form->GridScadenze->visualItemRect(form->GridScadenze->item(row, 0)).center());
        // Inside a lambda a failed ASSERT leaves only the lambda; the test itself goes on.
        ASSERT_EQ(form->RigaCorrente(), row);
    };
    clickRow(0);
    EXPECT_EQ(form->ui->EditImporto->text(), "100");
    // The grid shows the text without the outer blanks instead of a formatted number, so nothing
    // of the mistake is hidden.
    EXPECT_EQ(form->GridScadenze->item(2, 2)->text(), pastedAmount.trimmed());
    clickRow(2);
    EXPECT_EQ(form->ui->EditImporto->text(), pastedAmount.trimmed());
    // Leaves the wrong row again, so that the save has to go back to it by itself.
    clickRow(0);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: impostare un numero decimale valido per Importo", MessageKind::Warning);
        form->ui->ButtonOk->click();
    }
    // The window returns to the row at fault, with the text still there and the cursor in its box.
    EXPECT_EQ(form->RigaCorrente(), 2);
    EXPECT_EQ(form->ui->EditImporto->text(), pastedAmount.trimmed());
    EXPECT_TRUE(form->ui->EditImporto->hasFocus());
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM SCADCLI"), (QList<QStringList> {{"2"}}));
    SaveScreenshot(*form, "ViduRoz_ImportoRifiutato");

    Scrivi(form->ui->EditImporto, "5");
    // Bank 9 does not exist. This is a warning and not a refusal: the save goes on to its
    // question.
    Scrivi(form->ui->EditNsBanca2, "9");

    // Another user's editing session holds the instalments: told at once.
    TDataModuleViduRozF altro(NuovoHub());
    // Locking one of the document's two instalments is enough to stop the save.
    ASSERT_TRUE(altro.CheckLockScadCli("2", true));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: la ns. banca \"9\" non esiste", MessageKind::Warning);
        dialogs.AnswerConfirm(true, "Confermi di voler aggiornare lo scadenzario?");
        // The lock is met after the confirmation, so three dialogs come from one click.
        dialogs.ExpectMessage("in editazione da parte di un altro utente", MessageKind::Warning);
        form->ui->ButtonOk->click();
    }
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->Righe().size(), 3);
    EXPECT_EQ(Righe("SELECT CODICEINTERNO FROM SCADCLI ORDER BY 1"), (QList<QStringList> {{"1"}, {"2"}}));
    // Released here, or the later saves in this test would stop at the lock too.
    altro.CheckLockScadCli({}, false);

    // Grouped instalments cannot be saved from here.
    CompanyExec("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=9 WHERE CODICEINTERNO=2");
    {
        // The rows were grouped in the database after the window had loaded them, so the save must
        // look at the stored state. It refuses before asking for confirmation.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: la ns. banca \"9\" non esiste");
        dialogs.ExpectMessage("Attenzione: esistono delle rate raggruppate. Non è pertanto permesso di procedere con il salvataggio delle modifiche");
        form->ui->ButtonOk->click();
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM SCADCLI"), (QList<QStringList> {{"2"}}));

    // A failing statement rolls the deletion back too.
    CompanyExec("UPDATE SCADCLI SET RAGGRUPPATO=0, CODICEINTRAGGRUPP=0");
    form->VaiARiga(2);
    // A bank that exists takes away the warning, leaving the question and the database error as
    // the dialogs to expect.
    Scrivi(form->ui->EditNsBanca2, "3");
    form->ui->ButtonMemorizza->click();
    // The long note is what makes the write fail. It comes after the row was stored, so it reaches
    // the database through the confirming click.
    form->ui->MemoNote->setPlainText(QString(1200, 'x'));
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Confermi di voler aggiornare lo scadenzario?");
        dialogs.ExpectMessage("Errore interno durante il salvataggio delle scadenze:\r", MessageKind::Error);
        form->ui->ButtonOk->click();
    }
    // The old codes 1 and 2 show that the original rows are back, not copies of them.
    EXPECT_EQ(Righe("SELECT CODICEINTERNO FROM SCADCLI ORDER BY 1"), (QList<QStringList> {{"1"}, {"2"}}));

    // Saving without rows deletes the document's instalments.
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Cancellare tutte le scadenze?");
        form->ui->ButtonAzzeraTutto->click();
        dialogs.AnswerConfirm(true, "Confermi di voler aggiornare lo scadenzario?");
        // With no rows there is no date or amount to check, and an empty window is a valid state
        // to save.
        form->ui->ButtonOk->click();
    }
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM SCADCLI"), (QList<QStringList> {{"0"}}));
}

} // namespace

/*
 * Drives the journal entry edit frame of TPartitaForm with clicks, keys and direct calls, and
 * compares what the widgets show with what the company database holds afterwards. The fixture
 * fills the tables by SQL; a test then opens the form, enters the frame through Modifica (a stored
 * entry) or Nuova (a new one), changes fields or grid rows, and leaves by ButtonMemorizza or
 * ButtonAnnulla. Dialogs run inside the click or key that raises them, so their messages, answers
 * and handlers are queued on ScriptedDialogs beforehand, in the order they will appear. Widgets
 * are found by object name, so a renamed one fails when the tests run, not when they compile.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

#include "accounting/journal/DataRegForm.h"
#include "accounting/journal/LisFtRA.h"
#include "accounting/journal/NoteContabF.h"
#include "accounting/journal/PartitaEdit1.h"
#include "accounting/journal/PartitaEdit2.h"
#include "accounting/journal/PartitaForm.h"
#include "dataservices/ContabSessione.h"
#include "framework/DecodificaRitardata.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "masterdata/suppliers/FornitoPagina1Edit2.h"
#include "session/EditData.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

namespace {

// Purchase invoices on VAT register A/1 (protocols 1 and 2, the counter at
// 2), a giro without subject, a sale causal that checks its amount.
class PartitaEdit2Test : public ContabSessioneTest {
protected:
    // Entry 1 is complete and squares: credit 122 against debit 100 plus 22 of VAT. Entry 2 has a
    // header only and takes protocol 2. Entry 3 belongs to the previous exercise and squares at 10
    // a side. Entry 4 has no lines and holds protocol 7 although the register's counter stands at
    // 2. Many expected values below follow from these rows, so changing one here means checking
    // the tests that open that entry.
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        // No test here works through the base class's module, so it is released before the rows
        // are inserted. The work goes through the form that Open builds on hub.
        module.reset();
        // The statements run one at a time in this order. The last one moves the entry sequence to
        // 100, well clear of the codes 1 to 4 given by hand. Tests that create an entry therefore
        // read its code from EditCodiceInterno instead of assuming a number.
        for (const char* sql : {
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA, NUMEROPROTOCOLLO, DATADOCUMENTO, "
                 "NUMERODOCUMENTO, FORNITORE, CLIENTE, CODICEPAGAMENTO, IMPONIBILE, DIVISA, DESCRIZIONEAGGIUNTIVA, IVAAUTOMAZIONI) "
                 "VALUES (1, 'FATTURA ACQUISTO', 'A', 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, '22')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, CLIENTE, FORNITORE) VALUES (2, 'GIROCONTO', '0', 0, 0)",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, CLIENTE, FORNITORE, CONTROLLOIMPORTI) "
                 "VALUES (3, 'INCASSO CLIENTE', '0', 1, 0, 1)",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA, NUMEROPROTOCOLLO, FORNITORE, CLIENTE) "
                 "VALUES (4, 'AUTOFATTURA', 'A', 1, 0, 0, 0)",
                 "INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, NUMEROULTIMOPROTOCOLLO) VALUES ('A', 1, 'ACQUISTI', 2)",
                 "INSERT INTO TIPOREG (CODICE, TIPOIVA) VALUES ('A', 'C')",
                 "INSERT INTO FORNITO (CODICE, RAGSOC, CODICEPAGAMENTO) VALUES ('F1', 'STUDIO ROSSI', 5)",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C1', 'ALFA SPA')",
                 "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES (5, 'RIMESSA DIRETTA')",
                 "INSERT INTO DIVISE (CODICE, DESCRIZIONE, CAMBIO) VALUES (2, 'DOLLARO USA', 1.1)",
                 "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('06001000001', 'COSTI SERVIZI', 3)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('04001000001', 'FORNITORI', 3)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('02001000001', 'IVA SU ACQUISTI', 3)",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, TIPOREGISTROIVA, "
                 "NREGISTROIVA, NPROTOCOLLO, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO, IMPORTO, IMPONIBILE, PAGAMENTO) "
                 "VALUES (1, '2026-03-10', 1, 'C', 1, 'A', 1, 1, 'F1', '15/A', '2026-03-05', 122, 100, 5)",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, TIPOREGISTROIVA, "
                 "NREGISTROIVA, NPROTOCOLLO, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO, IMPORTO, IMPONIBILE) "
                 "VALUES (2, '2026-03-12', 1, 'C', 1, 'A', 1, 2, 'F1', '16/A', '2026-03-11', 61, 50)",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, IMPORTO) "
                 "VALUES (3, '2026-03-20', 1, 'P', 2, 10)",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, TIPOREGISTROIVA, "
                 "NREGISTROIVA, NPROTOCOLLO, IMPORTO) VALUES (4, '2026-03-21', 1, 'C', 4, 'A', 1, 7, 10)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (1, 1, '04001000001', 'A', 122)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (1, 2, '06001000001', 'D', 100)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA) "
                 "VALUES (1, 3, '02001000001', 'D', 22, 100, 22)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (3, 1, '04001000001', 'A', 10)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (3, 2, '06001000001', 'D', 10)",
                 "ALTER SEQUENCE PNOTACODICEINTERNO RESTART WITH 100",
             })
            CompanyExec(sql);
    }
    void TearDown() override
    {
        // The form was built on hub, which belongs to the base class, so it has to be destroyed
        // before the base class tears its session down.
        form.reset();
        ContabSessioneTest::TearDown();
    }
    // Adds one setting, its code drawn from the generator. Both texts are joined into the
    // statement as they are, so they must not contain an apostrophe.
    void Tabx(const QString& nome, const QString& testo)
    {
        CompanyExec("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), '" + nome + "', '" + testo + "')");
    }
    // Has to run before the other helpers, because F, Edit, Button, W, Modifica and Nuova all
    // reach through form.
    TPartitaForm& Open()
    {
        form = std::make_unique<TPartitaForm>(nullptr, hub);
        form->show();
        // QApplication::focusWidget() answers only for the active window. Without this line Digita
        // and Tasto would have no widget to send their keys to.
        QApplication::setActiveWindow(form.get());
        return *form;
    }
    TPartitaEdit2Frame& F() { return *form->FramePartitaEdit2_1; }
    // Returns null when the frame has no such child, and callers use the result without a check. A
    // wrong name therefore ends in a crash, not in a failed expectation.
    QLineEdit* Edit(const char* name) { return F().findChild<QLineEdit*>(name); }
    QPushButton* Button(const char* name) { return F().findChild<QPushButton*>(name); }
    QWidget* W(const char* name) { return F().findChild<QWidget*>(name); }
    QString Value(const QString& sql)
    {
        const auto rows = Righe(sql);
        return rows.isEmpty() ? "<none>" : rows.first().first();
    }
    // Wants the button enabled and visible, as a user would find it. A failed ASSERT leaves only
    // this helper: the failure is recorded, but the calling test goes on with its next line.
    static void Click(QPushButton* button)
    {
        ASSERT_TRUE(button->isEnabled() && button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The registration in the edit frame, as the bookkeeper's "Edit" opens it.
    void Modifica(int codice)
    {
        // Posiziona moves the form to the entry first, since the Edit button works on the current
        // one. The ASSERTs leave only this helper, so after a failure the test still runs on.
        ASSERT_TRUE(form->Posiziona(codice)) << codice;
        QTest::mouseClick(form->FramePartitaEdit1_1->ButtonEdit, Qt::LeftButton);
        ASSERT_EQ(form->Modo(), TFormAnagrafica::Editazione);
    }
    // A new registration on a causal typed in the causal edit.
    void Nuova(const QString& causale)
    {
        // A new entry has its row in PNOTA from this point on, as the test of the failed save
        // shows. Cancelling removes that row, which is why tests that do not save end with
        // ButtonAnnulla.
        QTest::mouseClick(form->FramePartitaEdit1_1->ButtonNuovo, Qt::LeftButton);
        ASSERT_EQ(form->Modo(), TFormAnagrafica::Inserimento);
        // An empty causal leaves the edit untouched and open, for tests about a missing causal.
        // Otherwise Return runs the look-up; setText alone would not.
        if (!causale.isEmpty()) {
            Edit("EditCausale")->setText(causale);
            QTest::keyClick(Edit("EditCausale"), Qt::Key_Return);
        }
    }
    // Text typed where the focus is, key by key.
    static void Digita(const QString& testo)
    {
        // The focus widget is asked for again at every character, because the first key typed on a
        // grid cell can open an editor that takes the focus. Only Latin-1 characters can be typed
        // this way, as toLatin1 turns others into zero.
        for (QChar c : testo)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static void Tasto(Qt::Key key, Qt::KeyboardModifiers modificatori = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modificatori);
    }
    // A row of the account grid, filled as the grid's own exits would.
    void RigaConto(const QString& conto, const QString& segno, const QString& importo)
    {
        // NuovaRiga appends, so the new row is the last one. setItem hands the item to the table,
        // which deletes the one it replaces.
        QTableWidget* griglia = F().GridMovimenti1;
        F().NuovaRiga(griglia);
        const int riga = griglia->rowCount() - 1;
        griglia->setItem(riga, F().M1Conto, new QTableWidgetItem(conto));
        griglia->setCurrentCell(riga, F().M1DareAvere);
        // With an empty side the cell keeps whatever the grid put there. RigaConto("", "", "")
        // uses this to leave a blank row among the filled ones.
        if (!segno.isEmpty())
            griglia->setItem(riga, F().M1DareAvere, new QTableWidgetItem(segno));
        griglia->setItem(riga, F().M1ImportoTotale, new QTableWidgetItem(importo));
    }
    void RigaIva(const QString& conto, const QString& imponibile)
    {
        // Appends a debit line with VAT code 22. The code is attached last, when the taxable
        // amount is already in its cell; with "100" the line is later saved with a tax of 22.
        QTableWidget* griglia = F().GridMovimenti2;
        F().NuovaRiga(griglia);
        const int riga = griglia->rowCount() - 1;
        griglia->setItem(riga, F().M2Conto, new QTableWidgetItem(conto));
        griglia->setItem(riga, F().M2DareAvere, new QTableWidgetItem("D"));
        griglia->setItem(riga, F().M2Imponibile, new QTableWidgetItem(imponibile));
        F().AgganciaCodIva("22");
    }
    // A cell without an item reads as empty text, so a cell that was not filled and one that was
    // cleared look the same to the tests.
    static QString Cella(QTableWidget* griglia, int riga, int colonna)
    {
        QTableWidgetItem* item = griglia->item(riga, colonna);
        return item ? item->text() : QString();
    }

    // Owned by the fixture and null until Open. TearDown releases it.
    std::unique_ptr<TPartitaForm> form;
};

// Code 99 is not among the seeded causals, so the edit stays open for another try and the lines
// cannot be shown yet. Causal 1 exists: its code is locked, and the fields it switches on
// (protocol, document, currency, subject) appear.
TEST_F(PartitaEdit2Test, AFoundCausalIsLockedAndShapesTheHeader)
{
    ScriptedDialogs dialogs;
    Open();
    Nuova({});
    EXPECT_TRUE(Edit("EditCausale")->isEnabled());
    Edit("EditCausale")->setText("99");
    QTest::keyClick(Edit("EditCausale"), Qt::Key_Return);
    EXPECT_TRUE(Edit("EditCausale")->isEnabled());
    EXPECT_FALSE(Button("ButtonMostraMovimenti")->isEnabled());
    EXPECT_FALSE(Edit("EditPersona")->isVisible());

    Edit("EditCausale")->setText("1");
    QTest::keyClick(Edit("EditCausale"), Qt::Key_Return);
    EXPECT_FALSE(Edit("EditCausale")->isEnabled());
    EXPECT_FALSE(Button("ButtonCausale")->isEnabled());
    EXPECT_EQ(Edit("EditDescrizioneCausale")->text(), "FATTURA ACQUISTO");
    EXPECT_EQ(Button("ButtonPersona")->text(), "&Fornitore");
    EXPECT_TRUE(Edit("EditNProtocollo")->isVisible());
    EXPECT_EQ(Edit("EditTipoRegIva")->text(), "A");
    EXPECT_EQ(Edit("EditNRegIva")->text(), "1");
    EXPECT_TRUE(W("EditDataDoc")->isVisible());
    EXPECT_TRUE(W("ComboDivisa")->isVisible());
    EXPECT_TRUE(Button("ButtonMostraMovimenti")->isEnabled());
    // Currency 2 is the one seeded here. It sits at index 1, which the test of the new entry
    // selects before finding 2 stored in DIVISA.
    EXPECT_EQ(F().findChild<QComboBox*>("ComboDivisa")->count(), 2);
    EXPECT_TRUE(Button("ButtonDataRegistrazione")->isEnabled());
    for (const char* nome : {"ButtonDescrSuppl", "ButtonEditaPersona"})
        EXPECT_TRUE(Button(nome)->isEnabled() && Button(nome)->isVisible()) << nome;

    // The subject: 12 and Enter is completed to the width of the codes, the
    // name and payment of a known supplier follow the code.
    Edit("EditPersona")->setText("12");
    QTest::keyClick(Edit("EditPersona"), Qt::Key_Return);
    EXPECT_EQ(Edit("EditPersona")->text(), "0012");
    Edit("EditPersona")->setText("F1");
    // The same key that widens 12 to 0012 leaves F1 as typed, so the code is found. The supplier
    // is seeded with CODICEPAGAMENTO 5, which fills the payment code and its description.
    QTest::keyClick(Edit("EditPersona"), Qt::Key_Return);
    EXPECT_EQ(Edit("EditRagSocPersona")->text(), "STUDIO ROSSI");
    EXPECT_EQ(Edit("EditPagamento")->text(), "5");
    EXPECT_EQ(Edit("EditDescrizionePagamento")->text(), "RIMESSA DIRETTA");
    Click(F().ButtonAnnulla);
}

// "Descrizione supplementare": the whole text in the notes dialog, edited;
// the header shows its first 30 characters and the save keeps both.
TEST_F(PartitaEdit2Test, TheSupplementaryDescriptionIsEditedInTheNotesDialogAndSaved)
{
    // NOTE is emptied so that the dialog has only the short description to start from. The later
    // openings start from the note instead.
    CompanyExec("UPDATE PNOTA SET DESCRIZIONESUPPLEMENTARE='Canone marzo', NOTE=NULL WHERE CODICEINTERNO=1");
    ScriptedDialogs dialogs;
    Open();
    Modifica(1);
    ASSERT_EQ(Edit("EditDescrSuppl")->text(), "Canone marzo");
    // The first line is 29 characters long, so the 30 characters kept in the header end with the
    // line break itself.
    const QString nota = "Canone di noleggio marzo 2026\nstampante del magazzino, contratto 44";
    // The handler runs while the click below is still in progress, because the dialog is modal. It
    // must therefore be queued first, and it returns the result the dialog closed on.
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& note = dynamic_cast<TNoteContabFForm&>(dialog);
        EXPECT_EQ(note.windowTitle(), "Impostazione descrizione");
        EXPECT_EQ(note.LabelTitolo->text(), "Impostare la descrizione supplementare:");
        // No note yet: the short description is the text to start from.
        EXPECT_EQ(note.MemoNote->toPlainText(), "Canone marzo");
        EXPECT_FALSE(note.MemoNote->isReadOnly());
        EXPECT_FALSE(note.ButtonOk2->isVisible());
        // With everything selected, the first key replaces the proposed text. The line break is
        // sent as Return between the two runs of characters.
        note.MemoNote->selectAll();
        QTest::keyClicks(note.MemoNote, "Canone di noleggio marzo 2026");
        QTest::keyClick(note.MemoNote, Qt::Key_Return);
        QTest::keyClicks(note.MemoNote, "stampante del magazzino, contratto 44");
        QTest::mouseClick(note.ButtonOk, Qt::LeftButton);
        return note.result();
    });
    Click(Button("ButtonDescrSuppl"));
    EXPECT_EQ(F().Note, nota);
    EXPECT_EQ(Edit("EditDescrSuppl")->text(), nota.left(30));

    // Cancel keeps the note; the dialog starts from the whole note.
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& note = dynamic_cast<TNoteContabFForm&>(dialog);
        EXPECT_EQ(note.MemoNote->toPlainText(), nota);
        note.MemoNote->setPlainText("altro");
        QTest::mouseClick(note.ButtonCancel, Qt::LeftButton);
        return note.result();
    });
    // The text "altro" is set in the dialog and dropped by Cancel, so both the full note and the
    // header's 30 characters must still be the earlier ones.
    Click(Button("ButtonDescrSuppl"));
    EXPECT_EQ(F().Note, nota);
    EXPECT_EQ(Edit("EditDescrSuppl")->text(), nota.left(30));

    Click(F().ButtonMemorizza);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    // The two columns are written together: the short text in DESCRIZIONESUPPLEMENTARE and the
    // whole note, with its line break, in NOTE.
    EXPECT_EQ(Righe("SELECT DESCRIZIONESUPPLEMENTARE, NOTE FROM PNOTA WHERE CODICEINTERNO=1"),
        (QList<QStringList> {{nota.left(30), nota}}));
    // Edited again, the dialog shows the saved note whole.
    Modifica(1);
    // Only looks at the text, then returns Rejected without pressing a button, so the note is not
    // changed by this visit.
    dialogs.HandleModal([&](QDialog& dialog) {
        EXPECT_EQ(dynamic_cast<TNoteContabFForm&>(dialog).MemoNote->toPlainText(), nota);
        return int(QDialog::Rejected);
    });
    Click(Button("ButtonDescrSuppl"));
    Click(F().ButtonAnnulla);
}

// "&Edita": the register form of the entry's subject, editing it; what it
// closes on with OK becomes the subject, with its name and payment.
TEST_F(PartitaEdit2Test, EditaOpensTheSubjectsRegisterAndTakesTheSubjectItClosesOn)
{
    ScriptedDialogs dialogs;
    Open();
    // The supplier shown is edited in the supplier register and saved there.
    Modifica(1);
    // The entry has a valid supplier, so the register opens on F1 and already in editing. Saving
    // there writes the new name to FORNITO and closes the register, after which the entry's header
    // shows the new name.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& fornitori = dynamic_cast<TFornitoForm&>(dialog);
        EXPECT_EQ(fornitori.Modo(), TFormAnagrafica::Editazione);
        EXPECT_EQ(fornitori.QueryFornito.FieldText("CODICE"), "F1");
        auto* ragioneSociale = fornitori.FrameFornitoPagina1Edit2_1()->findChild<QPlainTextEdit*>("MemoRagSoc");
        // A fatal ASSERT cannot be used here, because it returns nothing and this lambda must
        // return an int. The failure is recorded by hand and the dialog rejected, which also
        // avoids using a null pointer.
        if (!ragioneSociale || !ragioneSociale->isVisible()) {
            ADD_FAILURE() << "no company name to edit";
            return int(QDialog::Rejected);
        }
        ragioneSociale->setPlainText("STUDIO ROSSI SRL");
        QTest::mouseClick(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
        return fornitori.result();
    });
    Click(Button("ButtonEditaPersona"));
    EXPECT_EQ(Value("SELECT RAGSOC FROM FORNITO WHERE CODICE='F1'"), "STUDIO ROSSI SRL");
    EXPECT_EQ(Edit("EditPersona")->text(), "F1");
    EXPECT_EQ(Edit("EditRagSocPersona")->text(), "STUDIO ROSSI SRL");
    Click(F().ButtonAnnulla);

    // A code that does not exist is said, and the register opens all the
    // same; closed without OK it changes nothing.
    Nuova("1");
    // The code is set without Return, so it is the click on the button that finds it unknown. The
    // warning comes before the register opens, and the two are queued in that order.
    Edit("EditPersona")->setText("ZZ");
    dialogs.ExpectMessage("Attenzione: codice fornitore inesistente", MessageKind::Warning);
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "FornitoForm");
        return int(QDialog::Rejected);
    });
    Click(Button("ButtonEditaPersona"));
    EXPECT_EQ(Edit("EditPersona")->text(), "ZZ");

    // Without a code the register is a list to choose from; the chosen
    // supplier brings its payment.
    Edit("EditPersona")->clear();
    // An empty code opens the register in consultation, where the handler moves to F1 and presses
    // ButtonRitorna to choose it.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& fornitori = dynamic_cast<TFornitoForm&>(dialog);
        EXPECT_EQ(fornitori.Modo(), TFormAnagrafica::Consultazione);
        EXPECT_TRUE(fornitori.Posiziona("F1"));
        QTest::mouseClick(fornitori.FrameFornitoButtonEdit1_1->ButtonRitorna, Qt::LeftButton);
        return fornitori.result();
    });
    Click(Button("ButtonEditaPersona"));
    EXPECT_EQ(Edit("EditPersona")->text(), "F1");
    EXPECT_EQ(Edit("EditRagSocPersona")->text(), "STUDIO ROSSI SRL");
    EXPECT_EQ(Edit("EditPagamento")->text(), "5");
    EXPECT_EQ(Edit("EditDescrizionePagamento")->text(), "RIMESSA DIRETTA");
    Click(F().ButtonAnnulla);

    // A customer causal opens the customer register.
    Nuova("3");
    // Causal 3 is seeded with CLIENTE 1 and FORNITORE 0, which changes both the button's caption
    // and the register that opens. The dynamic_cast to a reference below throws if any other form
    // appears.
    ASSERT_EQ(Button("ButtonPersona")->text(), "&Cliente");
    dialogs.HandleModal([](QDialog& dialog) {
        auto& clienti = dynamic_cast<TClientiForm&>(dialog);
        EXPECT_TRUE(clienti.Posiziona("C1"));
        QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonRitorna, Qt::LeftButton);
        return clienti.result();
    });
    Click(Button("ButtonEditaPersona"));
    EXPECT_EQ(Edit("EditPersona")->text(), "C1");
    EXPECT_EQ(Edit("EditRagSocPersona")->text(), "ALFA SPA");
    // XX is no customer. As with the suppliers, the warning comes first and the register opens all
    // the same.
    Edit("EditPersona")->setText("XX");
    dialogs.ExpectMessage("Attenzione: codice cliente inesistente", MessageKind::Warning);
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    Click(Button("ButtonEditaPersona"));
    Click(F().ButtonAnnulla);
}

TEST_F(PartitaEdit2Test, ImponibileIsTheAmountLessItsVat)
{
    ScriptedDialogs dialogs;
    Open();
    Nuova("1");
    // Code 22 on causal 1 has a rate of 22 per cent, so the taxable amount is 122 / 1.22 = 100.
    Edit("EditImporto")->setText("122");
    Click(Button("ButtonImponibile"));
    EXPECT_EQ(Edit("EditImponibile")->text(), "100,00");
    // A taxable amount already given is left alone.
    Edit("EditImponibile")->setText("90");
    Click(Button("ButtonImponibile"));
    EXPECT_EQ(Edit("EditImponibile")->text(), "90");
    // A typed point is the decimal comma.
    Edit("EditImporto")->clear();
    // The characters go in as key events, because the point is turned into a comma while typing.
    // The "5x" and "122,1" style of setText used elsewhere does not exercise this.
    QTest::keyClicks(Edit("EditImporto"), "12.5");
    EXPECT_EQ(Edit("EditImporto")->text(), "12,5");
    Click(F().ButtonAnnulla);
}

TEST_F(PartitaEdit2Test, TheProtocolInputRefusesAUsedNumberAndAcceptsItsOwn)
{
    ScriptedDialogs dialogs;
    Open();
    Modifica(1);
    EXPECT_EQ(Edit("EditNProtocollo")->text(), "1");
    // A single click consumes four answers. After each warning the box asks again, until it gets a
    // number it can take: empty and "x" are refused as no number, 2 because entry 2 holds it on
    // the same register, and 1 passes because it is this entry's own.
    dialogs.AnswerInput(QString(""), "Impostare il numero di protocollo:");
    dialogs.ExpectMessage("Inserire un numero protocollo", MessageKind::Warning);
    dialogs.AnswerInput(QString("x"));
    dialogs.ExpectMessage("Inserire un numero protocollo valido", MessageKind::Warning);
    dialogs.AnswerInput(QString("2"));
    dialogs.ExpectMessage("Attenzione: il numero protocollo inserito è già stato assegnato", MessageKind::Warning);
    dialogs.AnswerInput(QString("1"));
    Click(Button("ButtonNProtocollo"));
    EXPECT_EQ(Edit("EditNProtocollo")->text(), "1");
    // No entry holds 9, so it is taken at the first answer and no warning is queued.
    dialogs.AnswerInput(QString("9"));
    Click(Button("ButtonNProtocollo"));
    EXPECT_EQ(Edit("EditNProtocollo")->text(), "9");
    // Read as every typed number is: a decimal or a number beyond the
    // column refused, thousands shown as read.
    dialogs.AnswerInput(QString("2,5"));
    dialogs.ExpectMessage("Inserire un numero protocollo valido", MessageKind::Warning);
    dialogs.AnswerInput(QString("3.000.000.000"));
    dialogs.ExpectMessage("Inserire un numero protocollo valido", MessageKind::Warning);
    // Here the point separates thousands, so "1.000" is read as one thousand and shown as 1000. It
    // ends the series of three answers used up by the next click.
    dialogs.AnswerInput(QString("1.000"));
    Click(Button("ButtonNProtocollo"));
    EXPECT_EQ(Edit("EditNProtocollo")->text(), "1000");
    Click(F().ButtonAnnulla);
}

TEST_F(PartitaEdit2Test, TheGridsProposeSidesComputeTheTaxAndSquare)
{
    ScriptedDialogs dialogs;
    Open();
    Nuova("2");
    Click(Button("ButtonMostraMovimenti"));
    EXPECT_TRUE(W("PanelMovimenti")->isVisible());
    EXPECT_FALSE(W("PanelMostraMovimenti")->isVisible());

    // The bookkeeper types: Ins for a row, the account, Tab to the next cell.
    QTableWidget* conti = F().GridMovimenti1;
    // Digita and Tasto send their keys to the focused widget, so the grid must have the focus
    // before the first Insert.
    conti->setFocus();
    Tasto(Qt::Key_Insert);
    ASSERT_EQ(conti->rowCount(), 1);
    // Leaving the account cell looks up its description and proposes the side. The first account
    // row gets D.
    Digita("04001000001");
    Tasto(Qt::Key_Tab);
    EXPECT_EQ(Cella(conti, 0, F().M1DescrizioneConto), "FORNITORI");
    EXPECT_EQ(Cella(conti, 0, F().M1DareAvere), "D");
    // The first side set to A: the next accounts are proposed D.
    Digita("a");
    Tasto(Qt::Key_Tab);
    EXPECT_EQ(Cella(conti, 0, F().M1DareAvere), "A");
    // Between the side and the amount lies one more column. This second Tab passes over it, as the
    // pair of Tabs in the second row does.
    Tasto(Qt::Key_Tab);
    Digita("122");
    Tasto(Qt::Key_Tab);
    // The side shown is the one still missing. With only a credit of 122 entered, 122 of debit is
    // needed to square.
    EXPECT_EQ(Edit("EditQuadratura")->text(), "122,00");
    EXPECT_EQ(Edit("EditSegnoQuadratura")->text(), "D");
    Tasto(Qt::Key_Insert);
    ASSERT_EQ(conti->rowCount(), 2);
    conti->setCurrentCell(1, F().M1Conto);
    Digita("06001000001");
    Tasto(Qt::Key_Tab);
    EXPECT_EQ(Cella(conti, 1, F().M1DareAvere), "D");
    Tasto(Qt::Key_Tab);
    Tasto(Qt::Key_Tab);
    Digita("100");
    Tasto(Qt::Key_Tab);
    // A third row left blank counts nowhere.
    Tasto(Qt::Key_Insert);
    EXPECT_EQ(conti->rowCount(), 3);
    // The debit of 100 in the second row leaves 122 - 100 = 22 open. The blank third row changes
    // nothing.
    EXPECT_EQ(Edit("EditQuadratura")->text(), "22,00");

    // The VAT line: code 22 and a taxable 100 give a tax of 22,00.
    F().GridMovimenti2->setFocus();
    Tasto(Qt::Key_Insert);
    Digita("22");
    Tasto(Qt::Key_Tab);
    QTableWidget* iva = F().GridMovimenti2;
    EXPECT_EQ(Cella(iva, 0, F().M2DescrizioneRidotta), "IVA 22%");
    iva->setCurrentCell(0, F().M2Conto);
    Digita("02001000001");
    Tasto(Qt::Key_Tab);
    Digita("D");
    Tasto(Qt::Key_Tab);
    Digita("100");
    Tasto(Qt::Key_Tab);
    // The tax is 100 x 22 / 100 = 22,00. It closes the entry, since 122 = 100 + 22, and a
    // difference of zero shows no side.
    EXPECT_EQ(Cella(iva, 0, F().M2Imposta), "22,00");
    EXPECT_EQ(Edit("EditQuadratura")->text(), "0,00");
    EXPECT_EQ(Edit("EditSegnoQuadratura")->text(), "");
    TMovimenti righe;
    F().OttieniMovimentiDaGriglie(righe);
    // Two account rows and one VAT row are collected. The blank account row is left out here too,
    // not only in the balance.
    EXPECT_EQ(righe.size(), 3);

    // The tax set by hand stays when the taxable amount changes...
    // The box reads its answer as every amount field does: "22.01" may be a
    // decimal point or a thousands separator, and is asked again.
    iva->setCurrentCell(0, F().M2Imposta);
    // The first answer is refused and asked again, the second accepted and then confirmed. As
    // 22,01 differs from the computed 22,00, the line is marked "Arrotondata imposta" in its
    // supplementary description.
    dialogs.AnswerInput(QString("22.01"), "Impostare il valore:");
    dialogs.ExpectMessage("Impostare un valore numerico valido (positivo)", MessageKind::Warning);
    dialogs.AnswerInput(QString("22,01"), "Impostare il valore:");
    dialogs.AnswerConfirm(true, "Confermare modifica imposta?");
    Tasto(Qt::Key_F4);
    EXPECT_EQ(Cella(iva, 0, F().M2Imposta), "22,01");
    EXPECT_EQ(Cella(iva, 0, F().M2DescrizioneSupplementare), "Arrotondata imposta");
    iva->item(0, F().M2Imponibile)->setText("200");
    dialogs.ExpectMessage("Attenzione: l'imposta non viene aggiornata in quanto vi sono stati degli arrotondamenti manuali",
        MessageKind::Warning);
    // A taxable amount of 200 would give a tax of 44,00. The mark of the manual rounding stops the
    // update, so the warning is shown and 22,01 stays.
    F().AggiornaImposta();
    EXPECT_EQ(Cella(iva, 0, F().M2Imposta), "22,01");
    // ... until it is set back to the computed value.
    dialogs.AnswerInput(QString("44"));
    dialogs.AnswerConfirm(true);
    // 44 is the computed tax for the 200 now in the line, so the mark is removed. From then on the
    // tax follows the taxable amount again, and setting it back to 100 gives 22,00.
    F().ModificaImposta();
    EXPECT_EQ(Cella(iva, 0, F().M2DescrizioneSupplementare), "");
    iva->item(0, F().M2Imponibile)->setText("100");
    F().AggiornaImposta();
    EXPECT_EQ(Cella(iva, 0, F().M2Imposta), "22,00");

    // Del removes the row; with no account row left the next one is D again.
    conti->setFocus();
    // Deleting row 0 moves the others up, so the same row is removed three times: two filled rows
    // and the blank one.
    for (int i = 0; i < 3; ++i) {
        conti->setCurrentCell(0, F().M1Conto);
        Tasto(Qt::Key_Delete);
    }
    EXPECT_EQ(conti->rowCount(), 0);
    EXPECT_TRUE(F().PrimoSegno.isEmpty());
    // "M&ostra movimenti" with rows present adds nothing.
    W("PanelMostraMovimenti")->show();
    // The first click hid the panel, as checked above. It is shown by hand here because Click
    // fails on a button that is not visible.
    Click(Button("ButtonMostraMovimenti"));
    EXPECT_EQ(iva->rowCount(), 1);
    Click(F().ButtonAnnulla);
}

// Each case changes one thing of a complete purchase invoice (entry 1 in
// editing) and expects the save to refuse with its text.
TEST_F(PartitaEdit2Test, TheSaveRefusesInItsOrderWithItsTexts)
{
    // The form is opened once and every case starts from entry 1 in editing, then cancels. What a
    // case writes to the database is not undone by the cancel: the lock date stays until the
    // second case deletes it, and the closure until the third does. These cases must therefore
    // keep their order.
    Open();
    // Some values sit right at a limit. The code of 21 characters is one over the 20 allowed, 31
    // February is no date of the calendar, and 122,002 leaves the entry two thousandths off. In
    // the last case the lines still square among themselves at 122, but no longer agree with a
    // header amount of 123.
    const QList<std::pair<QString, std::function<void()>>> casi = {
        {"Attenzione: la registrazione presenta una data precedente alla data blocco 20/03/2026",
            [this] {
                Tabx("AbilitaBloccoData", "1");
                Tabx("DataLimiteBlocco", "20/03/2026");
                // The entry's date equals the lock date, so the limit day itself is refused, not
                // only the days before it.
                Edit("EditDataRegistrazione")->setText("20/03/2026");
            }},
        {"Attenzione: la registrazione presenta una data precedente alla data dell'ultima chiusura 15/03/2026",
            [this] {
                // The lock settings are deleted first. Otherwise the lock date of 20 March would
                // still be in force and the save could stop on its message instead of the one
                // about the closure.
                CompanyExec("DELETE FROM TABX");
                CompanyExec("INSERT INTO LOGCHIUAPECONT (DATACHIUSURA, DATAAPERTURA) VALUES ('2026-03-15', '2026-03-16')");
                Edit("EditDataRegistrazione")->setText("15/03/2026");
            }},
        {"Attenzione: specificare un anno di competenza valido per la liquidazione IVA",
            [this] {
                CompanyExec("DELETE FROM LOGCHIUAPECONT");
                // A year of two digits is refused, as is the month "3" in the case that follows.
                // The test of the new entry saves "2026" and "03".
                Edit("EditAnnoCompLiqIva")->setText("26");
            }},
        {"Attenzione: specificare un mese di competenza valido per la liquidazione IVA",
            [this] { Edit("EditMeseCompLiqIva")->setText("3"); }},
        {"Attenzione: non è stato impostato un valore numerico valido per importo", [this] { Edit("EditImporto")->setText("abc"); }},
        {"Attenzione: è necessario impostare un fornitore", [this] { Edit("EditPersona")->setText(""); }},
        {"Attenzione: il fornitore impostato non esiste", [this] { Edit("EditPersona")->setText("ZZ"); }},
        {"Attenzione: il codice fornitore impostato è troppo lungo (max 20 car.)",
            [this] { Edit("EditPersona")->setText(QString(21, u'F')); }},
        {"Attenzione: è stata impostata una data documento non valida", [this] { Edit("EditDataDoc")->setText("31/02/2026"); }},
        {"Attenzione: rilevati segni impropri nella registrazione",
            [this] { F().GridMovimenti1->item(0, F().M1DareAvere)->setText("X"); }},
        {"Attenzione: manca un segno nei movimenti (sezione IVA)",
            [this] { F().GridMovimenti2->item(0, F().M2DareAvere)->setText(""); }},
        {"Attenzione: quadratura non nulla", [this] { F().GridMovimenti1->item(0, F().M1ImportoTotale)->setText("122,002"); }},
        {"Attenzione: gli importi movimentati nella sezione IVA non quadrano con l'importo della registrazione",
            [this] { Edit("EditImporto")->setText("123"); }},
    };
    for (const auto& [messaggio, prepara] : casi) {
        // The trace names the case in any failure reported below, since all the cases share the
        // same lines of code.
        SCOPED_TRACE(messaggio.toStdString());
        ScriptedDialogs dialogs;
        Modifica(1);
        // The change is made once the entry is already open. The lock and closure rows are thus
        // written after the frame loaded, and the save has to notice them.
        prepara();
        dialogs.ExpectMessage(messaggio, MessageKind::Warning);
        Click(F().ButtonMemorizza);
        EXPECT_EQ(form->Modo(), TFormAnagrafica::Editazione);
        Click(F().ButtonAnnulla);
    }
    // A thousandth off still squares.
    ScriptedDialogs dialogs;
    Modifica(1);
    // The supplier line of 122,001 against 100 + 22 leaves a difference of 0,001, which is
    // accepted. The header amount is raised with it, and the stored line keeps its third decimal.
    F().GridMovimenti1->item(0, F().M1ImportoTotale)->setText("122,001");
    Edit("EditImporto")->setText("122,001");
    Click(F().ButtonMemorizza);
    EXPECT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Value("SELECT IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=1 AND NRIGA=1"), "122,001");
}

// A VAT line whose code was refused and left empty (Esc) would be stored as
// an account line of no amount: the save names its row instead, and once the
// code is typed the taxable shown is the taxable stored.
TEST_F(PartitaEdit2Test, AVatLineWithoutItsCodeIsRefusedNotStoredWithoutItsTaxable)
{
    ScriptedDialogs dialogs;
    Open();
    Modifica(1);
    // Gives the VAT lines of entry 1 as one text, such as "22:100.00:22.00", in row order. The
    // casts fix two decimals, so the text does not depend on how the columns store their values.
    const QString iva = "SELECT LIST(CODICEIVA || ':' || CAST(IMPONIBILE AS NUMERIC(15, 2)) || ':' || CAST(IMPOSTA AS NUMERIC(15, 2)), ' ') "
                        "FROM (SELECT * FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=1 AND CODICEIVA>0 ORDER BY NRIGA)";
    ASSERT_EQ(Value(iva), "22:100.00:22.00");
    QTableWidget* righe = F().GridMovimenti2;
    righe->setFocus();
    Tasto(Qt::Key_Insert);
    ASSERT_EQ(righe->rowCount(), 2);
    Digita("b");
    // No VAT code is called b. The warning comes when Return leaves the cell, so it is queued
    // after the character is typed and before the key.
    dialogs.ExpectMessage("Inserire un codice IVA valido", MessageKind::Warning);
    Tasto(Qt::Key_Return);
    // Reopening the cell may need further turns of the event loop, so the test polls for up to ten
    // seconds. It waits until a message has been shown and an editor inside this grid has the
    // focus, still holding the rejected "b".
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* codice = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return !dialogs.Shown().isEmpty() && codice && righe->isAncestorOf(codice) && codice->text() == "b";
    }, 10000)) << "the cell opens again on the text typed";
    // Escape gives up the reopened editor and leaves the code empty. The rest of the row is then
    // filled in, which makes a line with an account, a side and a taxable amount but no code.
    Tasto(Qt::Key_Escape);
    EXPECT_EQ(Cella(righe, 1, F().M2CodiceIva), "");
    righe->setCurrentCell(1, F().M2Conto);
    Digita("02001000001");
    Tasto(Qt::Key_Tab);
    Digita("D");
    Tasto(Qt::Key_Tab);
    Digita("1000,00");
    Tasto(Qt::Key_Tab);
    EXPECT_EQ(Cella(righe, 1, F().M2Imponibile), "1000,00");

    // The message counts rows from 1 while the grid counts from 0, so "riga 2" is the current row
    // 1 checked below.
    dialogs.ExpectMessage("Attenzione: manca il codice IVA nella riga 2 dei movimenti (sezione IVA)", MessageKind::Warning);
    Click(F().ButtonMemorizza);
    EXPECT_EQ(form->Modo(), TFormAnagrafica::Editazione);
    EXPECT_EQ(Value(iva), "22:100.00:22.00");
    // The refusal puts the user on the missing code, with the focus in the grid. The next Digita
    // relies on this: it types 22 without choosing a cell.
    EXPECT_EQ(righe->currentRow(), 1);
    EXPECT_EQ(righe->currentColumn(), F().M2CodiceIva);
    EXPECT_TRUE(righe->hasFocus());
    SaveScreenshot(*form, "TPartitaEdit2Frame_IvaSenzaCodice");

    // The code typed where the refusal left the user; the entry squared
    // again on the new amounts, all by keys.
    Digita("22");
    Tasto(Qt::Key_Tab);
    // 1000 x 22 / 100 = 220. Typing the code is enough to fill in the tax, because the taxable
    // amount was already there.
    EXPECT_EQ(Cella(righe, 1, F().M2Imposta), "220,00");
    Edit("EditImporto")->setFocus();
    // Selecting the old amount makes the typed one replace it instead of being added to its
    // digits.
    Edit("EditImporto")->selectAll();
    Digita("1342");
    QTableWidget* conti = F().GridMovimenti1;
    conti->setFocus();
    // The new totals are 100 + 22 + 1000 + 220 = 1342. Row 0, the supplier, is credited with all
    // of it, and row 1, the costs, is debited with 1100; with the two taxes this squares.
    for (const auto& [riga, importo] : {std::pair {0, "1342"}, std::pair {1, "1100"}}) {
        conti->setCurrentCell(riga, F().M1ImportoTotale);
        Digita(importo);
        Tasto(Qt::Key_Return);
    }
    Click(F().ButtonMemorizza);
    EXPECT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Value(iva), "22:100.00:22.00 22:1000.00:220.00");
}

TEST_F(PartitaEdit2Test, StoredLinesKeepEveryDecimalThroughAnEditThatDoesNotTouchThem)
{
    // One variant of entry 3: the lines and the header amount to store, the refusal expected, if
    // there is one, and the text the first amount must show.
    struct Caso {
        const char* nome;
        QStringList righe; // PNOTAMOV values after (CODICEREGISTRAZIONE, NRIGA) of entry 3
        QString importo; // PNOTA.IMPORTO
        QString rifiuto; // empty: saved
        QString cella; // the first account line's amount as shown
    };
    const QString conto = "CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA, IMPORTOTOTALE, DESCRIZIONESUPPLEMENTARE";
    // The tolerance is one thousandth: 1,001 against 1 is saved, 1,002 against 1 is refused. In
    // the case with VAT the lines square exactly, as 10,005 + 2,201 = 12,206. Shown amounts have
    // at least two decimals and a third where the value needs it, so 10 reads "10,00" and 1.001
    // reads "1,001".
    const QList<Caso> casi = {
        {"a thousandth each side", {"'06001000001', 'D', 0, 0, 0, 1.001, NULL", "'04001000001', 'A', 0, 0, 0, 1.001, NULL"},
            "1.001", "", "1,001"},
        {"a thousandth off squares", {"'06001000001', 'D', 0, 0, 0, 1.001, NULL", "'04001000001', 'A', 0, 0, 0, 1, NULL"},
            "1", "", "1,001"},
        {"hundreds and a thousandth",
            {"'06001000001', 'D', 0, 0, 0, 100.001, 'FATTURA'", "'04001000001', 'A', 0, 0, 0, 100.001, NULL"}, "100.001", "",
            "100,001"},
        {"VAT lines keep theirs",
            {"'06001000001', 'D', 0, 0, 0, 10.005, NULL", "'04001000001', 'A', 0, 0, 0, 12.206, NULL",
                "'02001000001', 'D', 10.005, 22, 2.201, 0, NULL"},
            "12.206", "", "10,005"},
        {"whole amounts", {"'06001000001', 'D', 0, 0, 0, 10, NULL", "'04001000001', 'A', 0, 0, 0, 10, NULL"}, "10", "", "10,00"},
        {"two thousandths off", {"'06001000001', 'D', 0, 0, 0, 1.002, NULL", "'04001000001', 'A', 0, 0, 0, 1, NULL"}, "1", 
            "Attenzione: quadratura non nulla", "1,002"},
    };
    Open();
    const QString righe = "SELECT NRIGA, " + conto + " FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=3 ORDER BY NRIGA";
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CompanyExec("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=3");
        for (int i = 0; i < caso.righe.size(); ++i)
            CompanyExec(QString("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, %1) VALUES (3, %2, %3)")
                            .arg(conto).arg(i + 1).arg(caso.righe[i]));
        // The amount is joined into the SQL, so the cases write it with a point, while the texts
        // expected on the screen have a comma.
        CompanyExec("UPDATE PNOTA SET IMPORTO=" + caso.importo + " WHERE CODICEINTERNO=3");
        // The rows are read back before the edit, so that the comparison after the save has the
        // values as the database gives them and not as the case spells them.
        const QList<QStringList> prima = Righe(righe);
        const QString importo = Value("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=3");
        ScriptedDialogs dialogs;
        Modifica(3);
        EXPECT_EQ(Cella(F().GridMovimenti1, 0, F().M1ImportoTotale), caso.cella);
        if (!caso.rifiuto.isEmpty())
            dialogs.ExpectMessage(caso.rifiuto, MessageKind::Warning);
        // Nothing was touched in the frame. A save that took its amounts from rounded cell texts
        // would change the thousandths, and the comparison below would show it.
        Click(F().ButtonMemorizza);
        EXPECT_EQ(form->Modo(), caso.rifiuto.isEmpty() ? TFormAnagrafica::Consultazione : TFormAnagrafica::Editazione);
        if (!caso.rifiuto.isEmpty())
            Click(F().ButtonAnnulla);
        // Checked for the refused case as well, once it has been cancelled: neither way out may
        // alter the lines or the header amount.
        EXPECT_EQ(Righe(righe), prima);
        EXPECT_EQ(Value("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=3"), importo);
    }
}

TEST_F(PartitaEdit2Test, CausalAndAmountRefusals)
{
    Open();
    // The empty text makes Nuova type no causal at all, while 99 is typed and not found. The two
    // get different messages, and both leave the new entry open.
    const QList<std::pair<QString, QString>> casi = {
        {"", "Attenzione: causale non definita"},
        {"99", "Attenzione: la causale impostata non esiste"},
    };
    for (const auto& [causale, messaggio] : casi) {
        ScriptedDialogs dialogs;
        Nuova(causale);
        dialogs.ExpectMessage(messaggio, MessageKind::Warning);
        Click(F().ButtonMemorizza);
        EXPECT_EQ(form->Modo(), TFormAnagrafica::Inserimento);
        Click(F().ButtonAnnulla);
    }
    // A causal that checks amounts wants one, and not zero.
    for (const auto& [importo, messaggio] : QList<std::pair<QString, QString>> {
             {"", "Attenzione: è necessario impostare un importo"}, {"0", "Attenzione: è necessario impostare un importo non nullo"}}) {
        // Causal 3 is seeded with CONTROLLOIMPORTI 1. The customer is filled in so that the amount
        // is what the save objects to; an empty amount and a zero have different messages.
        ScriptedDialogs dialogs;
        Nuova("3");
        Edit("EditPersona")->setText("C1");
        Edit("EditImporto")->setText(importo);
        dialogs.ExpectMessage(messaggio, MessageKind::Warning);
        Click(F().ButtonMemorizza);
        Click(F().ButtonAnnulla);
    }
}

// A customer code longer than the customers' code column, typed key by key:
// its name is looked up as the user types and when he leaves the field, the
// register, the proposed lines and the save are asked for it; each says it
// in the field's words (no such customer, the code too long), never in the
// engine's, and nothing is saved.
TEST_F(PartitaEdit2Test, ACodeLongerThanItsColumnIsToldInTheFieldsWords)
{
    ScriptedDialogs dialogs;
    Open();
    // Counted before Nuova, because a new entry has its row in PNOTA while it is open. After the
    // cancel the count must be the same again.
    const QString registrazioni = Value("SELECT COUNT(*) FROM PNOTA");
    Nuova("3");
    ASSERT_EQ(Button("ButtonPersona")->text(), "&Cliente");
    Edit("EditImporto")->setText("122");
    Edit("EditPersona")->setFocus();
    // "C1" and nineteen nines make 21 characters, one more than the 20 named in the message.
    const QString codice = "C1" + QString(19, u'9');
    Digita(codice);
    // The look-up starts from a timer after the typing, so the test waits for the timer to stop
    // before going on. The Return that follows is a second look-up, made on leaving the field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !F().TimerPersona->Timer.isActive(); }, 10000)); // the delayed look-up ran
    Tasto(Qt::Key_Return);
    EXPECT_EQ(Edit("EditPersona")->text(), codice) << "kept whole";
    EXPECT_TRUE(Edit("EditRagSocPersona")->text().isEmpty());

    // The three actions below each have their own warning, queued just before the click. The
    // register still opens after its own, so a handler is needed to dismiss it.
    dialogs.ExpectMessage("Attenzione: codice cliente inesistente", MessageKind::Warning);
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    Click(Button("ButtonEditaPersona"));
    dialogs.ExpectMessage("Attenzione: il soggetto impostato non è codificato", MessageKind::Warning);
    Click(Button("ButtonMostraMovimenti"));
    dialogs.ExpectMessage("Attenzione: il codice cliente impostato è troppo lungo (max 20 car.)", MessageKind::Warning);
    Click(F().ButtonMemorizza);
    EXPECT_EQ(form->Modo(), TFormAnagrafica::Inserimento);
    // The refusal returns the focus to the subject field, where the code can be corrected.
    EXPECT_EQ(QApplication::focusWidget(), Edit("EditPersona"));
    SaveScreenshot(*form, "PartitaEdit2-codice-troppo-lungo");
    Click(F().ButtonAnnulla);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA"), registrazioni);
}

TEST_F(PartitaEdit2Test, ANewEntryIsSavedWithItsLinesNumberedAndThenItsProtocol)
{
    ScriptedDialogs dialogs;
    Open();
    Nuova("1");
    // Read while the entry is open, since the queries after the save need the code to find it.
    const QString codice = F().EditCodiceInterno->text();
    Edit("EditPersona")->setText("F1");
    QTest::keyClick(Edit("EditPersona"), Qt::Key_Return);
    Edit("EditNDoc")->setText("99");
    Edit("EditDataDoc")->setText("01/03/2026");
    Edit("EditImporto")->setText("122");
    Edit("EditAnnoCompLiqIva")->setText("2026");
    Edit("EditMeseCompLiqIva")->setText("03");
    // The apostrophe in the text is intended: the stored description and note are expected with an
    // acute accent (0xB4) in its place.
    F().Note = QString("NOTA L'ESTESA DI CINQUANTA CARATTERI, PIÙ O MENO..").left(50);
    Edit("EditDescrSuppl")->setText(F().Note.left(30));
    F().findChild<QComboBox*>("ComboDivisa")->setCurrentIndex(1);
    dialogs.ExpectMessage("Generazione movimenti previsti dalla causale", MessageKind::Information);
    F().ButtonMostraMovimentiClick();
    // The bookkeeper writes the lines of his own instead of the proposed ones.
    F().GridMovimenti1->setRowCount(0);
    F().GridMovimenti2->setRowCount(0);
    // The VAT line is added first and blank rows are put between the account lines on purpose. The
    // save numbers the account lines first and the VAT line after them, and skips the blanks
    // without leaving gaps: 1, 2, 3.
    RigaIva("02001000001", "100");
    RigaConto("", "", "");
    RigaConto("04001000001", "A", "122");
    RigaConto("", "", "");
    RigaConto("06001000001", "D", "100");
    dialogs.ExpectMessage("Avvertimento: Deve essere generata la scadenza della ritenuta d'acconto");
    // The supplier is flagged for withholding only now, after it was chosen in the header. The
    // warning queued above therefore depends on the flag being read later than that.
    CompanyExec("UPDATE FORNITO SET ESISTERITENUTAACC=1");
    Click(F().ButtonMemorizza);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    // Account lines are stored with VAT code 0 and tax 0, and the VAT line with a total of 0 and
    // its tax of 22.
    EXPECT_EQ(Righe("SELECT NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPORTOTOTALE, IMPOSTA FROM PNOTAMOV WHERE CODICEREGISTRAZIONE="
                  + codice + " ORDER BY NRIGA"),
        (QList<QStringList> {{"1", "04001000001", "A", "0", "122", "0"}, {"2", "06001000001", "D", "0", "100", "0"},
            {"3", "02001000001", "D", "22", "0", "22"}}));
    // The protocol is 8 although the register's counter stood at 2, because entry 4 already holds
    // 7. The payment code 5 was not typed: it came with the supplier.
    EXPECT_EQ(Righe("SELECT NPROTOCOLLO, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO, ANNOCOMPLIQIVA, MESECOMPLIQIVA, DIVISA, "
                    "DESCRIZIONESUPPLEMENTARE, PAGAMENTO FROM PNOTA WHERE CODICEINTERNO="
                  + codice),
        (QList<QStringList> {{"8", "F1", "99", "01/03/2026", "2026", "03", "2", F().Note.left(30).replace('\'', QChar(0xB4)), "5"}}));
    EXPECT_EQ(Value("SELECT NOTE FROM PNOTA WHERE CODICEINTERNO=" + codice), QString(F().Note).replace('\'', QChar(0xB4)));
    // The next protocol of the register and year: entry 4 holds 7.
    EXPECT_EQ(Value("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA"), "8");
}

TEST_F(PartitaEdit2Test, ALineOfTheCausalsDifferenceIsShownAndStoredInCents)
{
    // The customer gets an account so that the causal can propose the line of the subject. It
    // becomes the first of the three lines, with the whole amount of 122,1.
    CompanyExec("UPDATE CLIENTI SET CONTO='04001000001' WHERE CODICE='C1'");
    CompanyExec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, CLIENTE, FORNITORE, DACLIFOR, CLIFORMOVPRINCIPALE, "
                "CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, TIPOIMPORTO2) "
                "VALUES (7, 'VENDITA', '0', 1, 0, 'D', 1, '06001000001', 'A', 3, '02001000001', 'A', 11)");
    ScriptedDialogs dialogs;
    Open();
    Nuova("7");
    const QString codice = F().EditCodiceInterno->text();
    Edit("EditPersona")->setText("C1");
    QTest::keyClick(Edit("EditPersona"), Qt::Key_Return);
    Edit("EditImporto")->setText("122,1");
    Edit("EditImponibile")->setText("100,08");
    dialogs.ExpectMessage("Generazione movimenti previsti dalla causale", MessageKind::Information);
    F().ButtonMostraMovimentiClick();
    ASSERT_EQ(F().GridMovimenti1->rowCount(), 3);
    // The third line is the amount less the taxable one: 122,1 - 100,08 = 22,02. A plain binary
    // subtraction can leave a tail behind the cents, which must not reach the cell.
    EXPECT_EQ(Cella(F().GridMovimenti1, 2, F().M1ImportoTotale), "22,02");
    Click(F().ButtonMemorizza);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    const QString righe = "SELECT NRIGA, CONTO, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=" + codice;
    EXPECT_EQ(Righe(righe + " ORDER BY NRIGA"),
        (QList<QStringList> {{"1", "04001000001", "122,1"}, {"2", "06001000001", "100,08"}, {"3", "02001000001", "22,02"}}));
    // The comparison is made by the engine and finds the line only if 22.02 was stored as such.
    // The expected "3" is its row number.
    EXPECT_EQ(Value(righe + " AND IMPORTOTOTALE=22.02"), "3");
    // The second argument works as a least number of decimals: with 0, 22,02 keeps its two, and
    // with 2, 100,001 keeps its three while a half is filled up to ",50". The tail of 0.1 + 0.2
    // disappears, and thousands get no separator.
    EXPECT_EQ(TPartitaEdit2Frame::TestoNumero(0.1 + 0.2, 2), "0,30");
    EXPECT_EQ(TPartitaEdit2Frame::TestoNumero(122.1 - 100.08, 0), "22,02");
    EXPECT_EQ(TPartitaEdit2Frame::TestoNumero(100.001, 2), "100,001");
    EXPECT_EQ(TPartitaEdit2Frame::TestoNumero(-1234567.5, 2), "-1234567,50");
}

TEST_F(PartitaEdit2Test, EditingKeepsTheStoredProtocolAlsoWhereTheCausalHidesIt)
{
    ScriptedDialogs dialogs;
    Open();
    // Saved without any change: entry 1 must keep protocol 1 and the register's counter must not
    // move, as checked further down.
    Modifica(1);
    Click(F().ButtonMemorizza);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    // An entry of the previous exercise stays there.
    Modifica(3);
    // The stored 'P' is shown in words. The save must turn the text back into the same letter.
    EXPECT_EQ(Edit("EditEsercizio")->text(), "PRECEDENTE");
    Click(F().ButtonMemorizza);
    EXPECT_EQ(Value("SELECT ESERCIZIO FROM PNOTA WHERE CODICEINTERNO=3"), "P");
    // Entry 4's causal hides the protocol field: its number 7 stays.
    Modifica(4);
    EXPECT_FALSE(Edit("EditNProtocollo")->isVisible());
    // Entry 4 was seeded without lines, so two rows of 10 are added to make it square with its
    // amount.
    F().ButtonMostraMovimentiClick();
    RigaConto("04001000001", "A", "10");
    RigaConto("06001000001", "D", "10");
    Click(F().ButtonMemorizza);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO IN (1, 4) ORDER BY 1"),
        (QList<QStringList> {{"1", "1"}, {"4", "7"}}));
    // Saving stored entries with a number draws no new one, so the counter is still at its seeded
    // 2.
    EXPECT_EQ(Value("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA"), "2");
    // Without a stored number one is drawn, from the entries of the year.
    CompanyExec("UPDATE PNOTA SET NPROTOCOLLO=NULL WHERE CODICEINTERNO=4");
    // The row was changed by SQL outside the form, so the form has to read it again before the
    // entry is opened.
    form->Refresh();
    Modifica(4);
    Click(F().ButtonMemorizza);
    // With entry 4 emptied, the numbers left on register A/1 are 1 and 2, so it gets 3. The
    // counter stays at 2 here, while the save of a new entry moved it.
    EXPECT_EQ(Value("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=4"), "3");
    EXPECT_EQ(Value("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA"), "2");
}

TEST_F(PartitaEdit2Test, ASecondPurchaseInvoiceAsksAndNamesTheEarlierOne)
{
    ScriptedDialogs dialogs;
    Open();
    Nuova("1");
    // Supplier, document number and document date are those of entry 1, which is what makes this
    // invoice look like a second copy.
    Edit("EditPersona")->setText("F1");
    Edit("EditNDoc")->setText("15/A");
    Edit("EditDataDoc")->setText("05/03/2026");
    // The number and date named in the question are those of entry 1's registration, not of its
    // document. Answering no leaves the new entry open and unsaved.
    dialogs.AnswerConfirm(false, "Attenzione: probabile inserimento doppio di una fattura. Proseguire lo stesso?\r\r"
                                 "(Vedi registrazione n° 1 del 10/03/2026)");
    Click(F().ButtonMemorizza);
    EXPECT_EQ(form->Modo(), TFormAnagrafica::Inserimento);
    Click(F().ButtonAnnulla);
}

// The payment code typed is read as every typed number, and stored as the
// number read: a text that is none is told, the entry left unsaved.
TEST_F(PartitaEdit2Test, ThePaymentCodeIsReadAsATypedNumberOrRefused)
{
    ScriptedDialogs dialogs;
    Open();
    Nuova("2");
    const QString codice = F().EditCodiceInterno->text();
    F().ButtonMostraMovimentiClick();
    RigaConto("04001000001", "A", "10");
    RigaConto("06001000001", "D", "10");
    // The lines already square, so the payment code is what stops the save. The same entry is then
    // saved with only that field corrected, and "5,00" is stored as 5.
    Edit("EditPagamento")->setText("5x");
    dialogs.ExpectMessage("Specificare un valore numerico valido per \"Pagamento\"", MessageKind::Warning);
    Click(F().ButtonMemorizza);
    EXPECT_EQ(form->Modo(), TFormAnagrafica::Inserimento);
    Edit("EditPagamento")->setText("5,00");
    Click(F().ButtonMemorizza);
    EXPECT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Value("SELECT PAGAMENTO FROM PNOTA WHERE CODICEINTERNO=" + codice), "5");
}

// Three separate blocks, so that each has its own ScriptedDialogs. The first and the last show the
// two outcomes of a failed save: a new entry disappears altogether and the frame closes, while a
// stored one keeps its old values and stays in editing.
TEST_F(PartitaEdit2Test, AFailedSaveLeavesNoOrphanLinesAndNeverReportsSuccess)
{
    Open();
    {
        // A payment code the column cannot hold fails the header's update.
        ScriptedDialogs dialogs;
        Nuova("2");
        const QString codice = F().EditCodiceInterno->text();
        F().ButtonMostraMovimentiClick();
        RigaConto("04001000001", "A", "10");
        RigaConto("06001000001", "D", "10");
        // 70000 is a valid typed number and passes the frame's own reading. The refusal comes from
        // the database, after the save has begun.
        F().findChild<QLineEdit*>("EditPagamento")->setText("70000");
        dialogs.ExpectMessage("Errore interno durante il salvataggio dei dati:\r", MessageKind::Error);
        Click(F().ButtonMemorizza);
        EXPECT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=" + codice), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=" + codice), "0");
    }
    {
        // Another user cannot take a new registration away while it is
        // written: its row is held from its creation; cancelling removes it.
        ScriptedDialogs dialogs;
        Nuova("2");
        const QString codice = F().EditCodiceInterno->text();
        // A second connection to the same company database stands for the other user.
        Database altro;
        altro.SetDatabaseName(companyPath);
        altro.Open();
        Transaction tr(&altro);
        // With nowait the delete fails at once on a row held by another transaction. In wait mode
        // it would block, and this test would hang, since the holder is the form in the same
        // thread.
        tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
        Query elimina(&altro, &tr);
        elimina.SetSQL("DELETE FROM PNOTA WHERE CODICEINTERNO=" + codice);
        // A delete that matched no row would simply do nothing. The exception thus shows two
        // things: the new row is already visible to other connections, and it is held.
        EXPECT_THROW(elimina.ExecQuery(), DbError);
        // The other transaction is closed before the form cancels, because the cancel removes the
        // same row.
        tr.Rollback();
        Click(F().ButtonAnnulla);
        EXPECT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=" + codice), "0");
    }
    {
        // An existing entry stays as it was, lines included, and in editing.
        ScriptedDialogs dialogs;
        Modifica(3);
        // Both sides and the header go to 20, so the entry squares and the payment code is the
        // only thing wrong. Afterwards the header and both lines must read 10 again.
        F().GridMovimenti1->item(0, F().M1ImportoTotale)->setText("20");
        F().GridMovimenti1->item(1, F().M1ImportoTotale)->setText("20");
        Edit("EditImporto")->setText("20");
        F().findChild<QLineEdit*>("EditPagamento")->setText("70000");
        dialogs.ExpectMessage("Errore interno durante il salvataggio dei dati:\r", MessageKind::Error);
        Click(F().ButtonMemorizza);
        EXPECT_EQ(form->Modo(), TFormAnagrafica::Editazione);
        EXPECT_EQ(Value("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=3"), "10");
        EXPECT_EQ(Righe("SELECT NRIGA, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=3 ORDER BY NRIGA"),
            (QList<QStringList> {{"1", "10"}, {"2", "10"}}));
        Click(F().ButtonAnnulla);
    }
}

TEST_F(PartitaEdit2Test, EditFrameScreenshot)
{
    ScriptedDialogs dialogs;
    TPartitaForm& partita = Open();
    // A fixed size keeps the screenshot's layout independent of the form's default size.
    partita.resize(1100, 720);
    Modifica(1);
    EXPECT_EQ(F().GridMovimenti1->rowCount(), 2);
    EXPECT_EQ(F().GridMovimenti2->rowCount(), 1);
    EXPECT_EQ(Edit("EditQuadratura")->text(), "0,00");
    SaveScreenshot(partita, "PartitaEdit2Frame");
    Click(F().ButtonAnnulla);
}

// The invoice in FATTRA totals 1000 with 200 withheld, so 800 is left to pay. Choosing the
// supplier proposes that amount, but the payment date is written only by the save.
TEST_F(PartitaEdit2Test, APaymentToAWithholdingSupplierTakesTheAmountToPayAndDatesTheInvoiceOnlyWhenSaved)
{
    CompanyExec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, TIPOMOVIMENTO, FORNITORE, CLIENTE, DATADOCUMENTO, "
                "NUMERODOCUMENTO) VALUES (6, 'PAGAMENTO FORNITORE', '0', 1, 1, 0, 1, 1)");
    CompanyExec("UPDATE FORNITO SET ESISTERITENUTAACC=1");
    CompanyExec("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, IMPORTORITENUTA) "
                "VALUES (1, '2026-03-05', '15/A', 'F1', 1, 1000, 200)");
    Open();
    // The cancelled round comes first. It must leave the invoice without a payment date, so that
    // the second round finds it still to be paid.
    for (const bool salva : {false, true}) {
        ScriptedDialogs dialogs;
        Nuova("6");
        // Document number and date are filled in before the supplier, because Return on the
        // supplier looks up the invoice they name.
        Edit("EditNDoc")->setText("15/A");
        Edit("EditDataDoc")->setText("05/03/2026");
        Edit("EditPersona")->setText("F1");
        dialogs.ExpectMessage("Attenzione: il fornitore selezionato ha la ritenuta d'acconto, l'importo da pagare per la fattura: "
                              "15/A del 05/03/2026 è di 800,00 euro",
            MessageKind::Warning);
        QTest::keyClick(Edit("EditPersona"), Qt::Key_Return);
        EXPECT_EQ(Edit("EditImporto")->text(), "800,00");
        if (!salva) {
            Click(F().ButtonAnnulla);
            // COALESCE turns a missing date into "none", which gives the test a fixed text for an
            // invoice still unpaid.
            EXPECT_EQ(Value("SELECT COALESCE(DATAPAGAMENTO, 'none') FROM FATTRA"), "none");
            continue;
        }
        dialogs.ExpectMessage("Generazione movimenti previsti dalla causale", MessageKind::Information);
        F().ButtonMostraMovimentiClick();
        F().GridMovimenti1->setRowCount(0);
        RigaConto("04001000001", "D", "800");
        RigaConto("06001000001", "A", "800");
        // Taken before the save closes the frame. The invoice must be dated with the entry's
        // registration date, whatever day the new entry proposed.
        const QString data = Edit("EditDataRegistrazione")->text();
        Click(F().ButtonMemorizza);
        EXPECT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
        EXPECT_EQ(Value("SELECT DATAPAGAMENTO FROM FATTRA"), data);
    }
}

TEST_F(PartitaEdit2Test, APaymentWithoutItsDocumentPicksTheInvoiceFromTheUnpaidOnes)
{
    CompanyExec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, TIPOMOVIMENTO, FORNITORE, CLIENTE, DATADOCUMENTO, "
                "NUMERODOCUMENTO) VALUES (6, 'PAGAMENTO FORNITORE', '0', 1, 1, 0, 1, 1)");
    CompanyExec("UPDATE FORNITO SET ESISTERITENUTAACC=1");
    // F9 is flagged for withholding but has no row in FATTRA, so choosing it ends in the warning
    // that nothing is left to pay, without a list.
    CompanyExec("INSERT INTO FORNITO (CODICE, RAGSOC, ESISTERITENUTAACC) VALUES ('F9', 'STUDIO NUOVO', 1)");
    // Two invoices of F1, the first already paid by an entry: only the second is offered.
    CompanyExec("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, IMPORTORITENUTA) "
                "VALUES (1, '2026-02-01', '7', 'F1', 1, 500, 100)");
    CompanyExec("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, IMPORTORITENUTA) "
                "VALUES (2, '2026-03-05', '15/A', 'F1', 1, 1000, 200)");
    // Same supplier, document number and date as invoice 1. That is enough to count it as paid,
    // although its row in FATTRA has no payment date.
    CompanyExec("INSERT INTO PNOTA (CODICEINTERNO, CAUSALE, CODICEFORNITORE, DATADOCUMENTO, NDOCUMENTO) "
                "VALUES (900, 6, 'F1', '2026-02-01', '7')");
    Open();
    ScriptedDialogs dialogs;
    Nuova("6");
    Edit("EditPersona")->setText("F9");
    dialogs.ExpectMessage("Attenzione: il fornitore selezionato ha la ritenuta d'acconto ma nello scadenzario non è stata trovata "
                          "nessuna fattura da pagare",
        MessageKind::Warning);
    QTest::keyClick(Edit("EditPersona"), Qt::Key_Return);
    Click(F().ButtonAnnulla);

    Nuova("6");
    Edit("EditPersona")->setText("F1");
    // With no document in the header, Return on the supplier opens the list of unpaid invoices.
    // The choice made there fills the number, the date and the amount of 1000 - 200 = 800.
    dialogs.HandleModal([](QDialog& dialogo) {
        auto& lista = static_cast<TLisFtRAForm&>(dialogo);
        EXPECT_EQ(lista.QueryAntep.ContaRecord(), 1);
        EXPECT_EQ(lista.NumeroFattura(), "15/A");
        SaveScreenshot(lista, "LisFtRAForm");
        QTest::mouseClick(lista.ButtonOk, Qt::LeftButton);
        return lista.result();
    });
    QTest::keyClick(Edit("EditPersona"), Qt::Key_Return);
    EXPECT_EQ(Edit("EditNDoc")->text(), "15/A");
    EXPECT_EQ(Edit("EditDataDoc")->text(), "05/03/2026");
    EXPECT_EQ(Edit("EditImporto")->text(), "800,00");
    Click(F().ButtonAnnulla);
}

// "&Data e Numero Reg." takes the date of the registration-date dialog,
// refused there on the lock date, and numbers the registration in its day.
TEST_F(PartitaEdit2Test, TheRegistrationDateDialogSetsTheDateAndItsNumber)
{
    Tabx("AbilitaBloccoData", "1");
    Tabx("DataLimiteBlocco", "10/03/2026");
    Open();
    Modifica(3);
    ScriptedDialogs dialogs;
    // Runs the date dialog once with the given date. With no warning given none is queued, so the
    // date is expected to be accepted.
    const auto scegli = [&](const QString& data, const QString& avviso = {}) {
        dialogs.HandleModal([this, data](QDialog& dialog) {
            auto& scelta = dynamic_cast<TDataRegForm&>(dialog);
            // The dialog starts from the date in the header, not from today's.
            EXPECT_EQ(scelta.EditDataRegistrazione->text(), Edit("EditDataRegistrazione")->text());
            scelta.EditDataRegistrazione->setText(data);
            scelta.ButtonOk->click();
            // A refused date leaves the dialog open after OK. It is then rejected here, as the
            // user would by cancelling, while an accepted date has already closed it with its own
            // result.
            return scelta.isVisible() ? int(QDialog::Rejected) : scelta.result();
        });
        if (!avviso.isEmpty())
            dialogs.ExpectMessage(avviso, MessageKind::Warning);
        Click(Button("ButtonDataRegistrazione"));
    };
    scegli("10/03/2026", "Attenzione: la registrazione presenta una data precedente alla data blocco 03/10/2026");
    // The date equal to the lock date was refused and the dialog given up, so the header keeps its
    // date and number.
    EXPECT_EQ(Edit("EditDataRegistrazione")->text(), "20/03/2026");
    EXPECT_EQ(Edit("EditNRegistrazione")->text(), "1");
    // Registration 2 is number 1 of 12 March.
    scegli("12/03/2026");
    EXPECT_EQ(Edit("EditDataRegistrazione")->text(), "12/03/2026");
    EXPECT_EQ(Edit("EditNRegistrazione")->text(), "2");
    // The new date and number were only in the header, so cancelling leaves entry 3 as stored.
    Click(F().ButtonAnnulla);
}

} // namespace

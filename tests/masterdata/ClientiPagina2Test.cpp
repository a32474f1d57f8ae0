/*
 * Drives page 2 of the customer form through its real widgets on a test database. The fixture
 * fills the code tables and customer C1, Open() shows the form on that page, and the tests then
 * type, click and save as a user would. What a save stored is read back from CLIENTI with Row(),
 * so the screen and the table are checked apart. The same layout exists twice in the form, as a
 * view and as an editor, and View() and Edit() pick between them. Both need Open(), or a form
 * built by the test itself, to have come first.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/customers/ClientiPagina2.h"
#include "platform/format/Formats.h"
#include "platform/format/NumeroDigitato.h"
#include "support/ImportiDigitati.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "ui_ClientiPagina2.h"

namespace {

class ClientiPagina2Test : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        Exec("INSERT INTO VETTORI (CODICE, DESCRIZIONE) VALUES (1, 'CORRIERE ESPRESSO')");
        Exec("INSERT INTO VETTORI (CODICE, DESCRIZIONE) VALUES (2, 'BARTOLOMEO TRASPORTI')");
        // The three agents differ in CLASSIFICAZIONE1 because that column decides which list
        // offers them: VERDI is in the B2B list while the additional-agent setting is off, BIANCHI
        // takes that place when it is on, and ROSSI has no classification.
        Exec("INSERT INTO AGENTI (CODICE, DESCRIZIONE, CLASSIFICAZIONE1) VALUES (1, 'ROSSI', NULL)");
        Exec("INSERT INTO AGENTI (CODICE, DESCRIZIONE, CLASSIFICAZIONE1) VALUES (2, 'VERDI', 'B2B')");
        Exec("INSERT INTO AGENTI (CODICE, DESCRIZIONE, CLASSIFICAZIONE1) VALUES (3, 'BIANCHI', 'AGGIUNTIVO')");
        Exec("INSERT INTO CLASS1 (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES (1, 'GROSSISTA', 'Commercio all''ingrosso')");
        // One code that taxes and one with rate 0: the exemption check needs both, since it
        // refuses 22 beside an exemption letter and accepts 8.
        Exec("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')");
        Exec("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (8, 0, 'ESENTE ART.8')");
        // C1 points at carrier 2 and agent 1, so a list that merely fell on its first entry would
        // show. SPARITA has no row in CLASS1 above; the save test relies on that.
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, CITTA, TIPOPAESE, VETTOREABITUALE, CLASSIFICAZIONE1, "
             "CLASSIFICAZIONE2, AGENTE) VALUES ('C1', 'ALFA SPA', 'VIA ROMA 1', 'MILANO', 'C', 2, 'GROSSISTA', 'SPARITA', 1)");
    }
    void TearDown() override
    {
        // The form works on the hub and its database, which belong to the base class, so it has to
        // go before the base tears them down.
        form.reset();
        BareSessionTest::TearDown();
    }
    TClientiForm& Open()
    {
        // The hub is a member of the fixture, not a heap object, so the shared pointer gets a
        // deleter that does nothing. With the default one the last owner would delete a member.
        form = std::make_unique<TClientiForm>(nullptr, std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
        form->show();
        form->TabSetClienti->setCurrentIndex(TCliForForm::SchedaPagina2);
        return *form;
    }
    // Both frames use the same control names, so taking the wrong one compiles and reads the other
    // copy of the page.
    Ui::FrameClientiPagina2& Edit() { return *form->FrameClientiPagina2Edit2_1()->ui; }
    Ui::FrameClientiPagina2& View() { return *form->FrameClientiPagina2Edit1_1()->ui; }
    // The values come in the order of the columns asked for, a NULL as "<null>". If C1 had no row,
    // value(0) would give an empty list and the comparison would fail instead of reading out of
    // range.
    QStringList Row(const QString& columns) { return RowsOn(dbPath, "SELECT " + columns + " FROM CLIENTI WHERE CODICE='C1'").value(0); }
    static void Type(QLineEdit* edit, const QString& text)
    {
        // Key clicks insert at the cursor, so the old text has to go first. They are used rather
        // than setText because the fields react to single keys.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    std::unique_ptr<TClientiForm> form;
};

// The page reads its row only once shown: whatever rows the list passed
// while it was hidden, it shows the one the list stands on.
TEST_F(ClientiPagina2Test, AHiddenPageShowsTheRowTheListStandsOnWhenShown)
{
    // C2 has carrier 1 and C1 carrier 2, so the carrier's name alone tells which row the page has
    // read.
    Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, VETTOREABITUALE) VALUES ('C2', 'BETA SRL', 1)");
    ScriptedDialogs dialogs;
    form = std::make_unique<TClientiForm>(nullptr, std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
    form->show();
    TClientiForm& clienti = *form;
    // All three moves happen while page 2 is still hidden. They end on C2, so a page that had kept
    // C1 would show BARTOLOMEO TRASPORTI.
    for (const char* codice : {"C2", "C1", "C2"}) {
        ASSERT_TRUE(clienti.Posiziona(codice));
    }
    clienti.TabSetClienti->setCurrentIndex(TCliForForm::SchedaPagina2);
    EXPECT_EQ(View().ComboVettoreAbituale->currentText(), "CORRIERE ESPRESSO");
    // With the page in view the move has to refresh it at once, without a change of tab.
    ASSERT_TRUE(clienti.Posiziona("C1"));
    EXPECT_EQ(View().ComboVettoreAbituale->currentText(), "BARTOLOMEO TRASPORTI");

    // Hidden again, but this time after it has already loaded C1: coming back must read the row
    // anew and not trust the earlier load.
    clienti.TabSetClienti->setCurrentIndex(TCliForForm::SchedaPagina1);
    ASSERT_TRUE(clienti.Posiziona("C2"));
    clienti.TabSetClienti->setCurrentIndex(TCliForForm::SchedaPagina2);
    EXPECT_EQ(View().ComboVettoreAbituale->currentText(), "CORRIERE ESPRESSO");
}

TEST_F(ClientiPagina2Test, TheViewShowsTheCodesThroughTheirListsAndTheEditSavesThePage)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    EXPECT_EQ(View().ComboVettoreAbituale->currentText(), "BARTOLOMEO TRASPORTI");
    // The column holds the classification's name, not its number; the list completes it with
    // DESCRIZIONE1 from CLASS1.
    EXPECT_EQ(View().ComboClassificazione1->currentText(), "GROSSISTA  - Commercio all'ingrosso");
    EXPECT_TRUE(View().EditDIndirizzo1->isReadOnly());

    QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonEdit, Qt::LeftButton);
    ASSERT_EQ(clienti.NoteBookEditazione->currentWidget()->objectName(), "Pagina 2");
    // Agents without the additional-agent setting: the B2B list holds the B2B agents.
    EXPECT_EQ(Edit().ComboAgenteB2B->count(), 2);
    // VERDI is the only agent classified B2B and stands at entry 1, after an entry that is no
    // agent, which makes the count of 2.
    EXPECT_EQ(Edit().ComboAgenteB2B->itemText(1), "VERDI");
    Type(Edit().EditNumProtLettEsIva, "15");
    Type(Edit().EditDataLettEsIva, "10/01/2026");
    // The point typed as decimal separator turns into a comma in the field, so 1234.5 reads 1234,5
    // and is stored with that value.
    Type(Edit().EditPlafond, "1234.5");
    EXPECT_EQ(Edit().EditPlafond->text(), "1234,5");
    Type(Edit().EditCodIvaAbituale, "8");
    // The description arrives some time after the code is typed. The wait keeps the event loop
    // running and ends as soon as the text is there; 30 seconds is only the limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Edit().EditDescrCodIvaAbituale->text() == "ESENTE ART.8"; }, 30000));
    // The apostrophe is typed on purpose: the save stores it as an acute accent, so the row below
    // holds L´ALTRA SEDE.
    Type(Edit().MemoDRagSoc1, "L'ALTRA SEDE");
    Edit().ComboTipoPaese1->setCurrentText("E");
    // Entry 0 is the empty choice, and it must replace C1's carrier 2 with NULL, not with a code
    // 0.
    Edit().ComboVettoreAbituale->setCurrentIndex(0);
    Type(Edit().EditInfo2, "12,5");
    Edit().MemoNoteTecniche->setPlainText("<PREZZIINDDT=SI>");
    QTest::mouseClick(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    // ALLEGATOIVA comes back as 0 although the test never touched it, while the emptied carrier is
    // NULL.
    EXPECT_EQ(Row("NUMPROTLETTESIVA, DATALETTESIVA, PLAFOND, CODIVAABITUALE, DRAGSOC1, DTIPOPAESE1, VETTOREABITUALE, INFO2, "
                  "NOTETECNICHE, ALLEGATOIVA"),
        QStringList({"15", "10/01/2026", "1234,5", "8", "L´ALTRA SEDE", "E", "<null>", "12,5", "<PREZZIINDDT=SI>", "0"}));
    // A classification no longer in its table is kept, never emptied by a save.
    EXPECT_EQ(Row("CLASSIFICAZIONE1, CLASSIFICAZIONE2, AGENTE"), QStringList({"GROSSISTA", "SPARITA", "1"}));
    SaveScreenshot(clienti, "ClientiPagina2");
}

TEST_F(ClientiPagina2Test, ChecksRefuseTheSaveWithTheirMessages)
{
    // The field is given by its object name, which must match the layout exactly: findChild
    // returns null for an unknown name and the loop uses the result unchecked.
    struct Case {
        const char* edit;
        QString typed;
        QString message;
    };
    // The dates fail in different ways: 31/02 has a day its month lacks, 1/13 a month that does
    // not exist. For the VAT code, a number not in CODIVA and a text that is no number give the
    // same message.
    const Case cases[] = {
        {"EditNumProtLettEsIva", "A1", "Specificare un valore numerico valido per \"Num.Lett.\""},
        {"EditDataLettEsIva", "31/02/2026", "Specificare una data valida per \"Data Lett.\""},
        {"EditNumProtIntLettEsIva", "x", "Specificare un valore numerico valido per \"N.Prot.I.\""},
        {"EditDataRegLettEsIva", "99/99/2026", "Specificare una data valida per \"Data Reg\""},
        {"EditInfo2", "abc", "Specificare un valore numerico valido per \"Info 2\""},
        {"EditPlafond", "1,234,5", "Specificare un valore numerico valido per Plafond"},
        {"EditDataProtEsAgenziaEntrate", "1/13/2026", "Specificare una data valida per Data Agenzia Entrate"},
        {"EditCodIvaAbituale", "99", "Impostato per Codice iva abituale un valore inesistente"},
        {"EditCodIvaAbituale", "1;DROP", "Impostato per Codice iva abituale un valore inesistente"},
    };
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonEdit, Qt::LeftButton);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Pasted: the date edits would complete typed digits.
        auto* edit = clienti.FrameClientiPagina2Edit2_1()->findChild<QLineEdit*>(c.edit);
        edit->setText(c.typed);
        // Announced before the save, because the message comes up while Memorizzazione() is still
        // running.
        dialogs.ExpectMessage(c.message, MessageKind::Warning);
        EXPECT_FALSE(clienti.Memorizzazione());
        EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
        // Emptied so that the next case has one wrong field only; a leftover A1 would still be
        // there to refuse the following saves.
        edit->clear();
    }
    // An exemption letter with a VAT code that taxes: refused without a
    // default exemption code, replaced by it on Yes.
    Type(Edit().EditNumProtLettEsIva, "3");
    Type(Edit().EditCodIvaAbituale, "22");
    dialogs.ExpectMessage("Attenzione: è stato settato un Codice IVA abituale con un'aliquota che non implica l'esenzione",
        MessageKind::Warning);
    EXPECT_FALSE(clienti.Memorizzazione());
    // The setting changes while the form is open and still takes effect: the next save finds 8,
    // asks, and stores it in place of 22.
    hub.SettaValoreTabX("CodiceIVAEsenzione", "8", false);
    dialogs.AnswerConfirm(true, "Assegnare il codice IVA esenzione di default?");
    EXPECT_TRUE(clienti.Memorizzazione());
    EXPECT_EQ(Row("CODIVAABITUALE, NUMPROTLETTESIVA"), QStringList({"8", "3"}));
}

// The plafond and the Info 2 amount show and store each text as the
// bookkeeper reads it: once the field is left it shows, in the page's own
// format, the value the save then stores. A text that is no number, or an
// amount beyond the DECIMAL(15,2) column, is refused with the field's
// message and the customer keeps the value it had.
TEST_F(ClientiPagina2Test, AnAmountFieldStoresWhatItShowsOnLeaving)
{
    // What differs between the two amounts: the field, its column, its message and the format
    // shown on leaving. Plafond is written with two decimals, Info 2 with only those it needs, so
    // 1234.5 looks different in each.
    const struct {
        QLineEdit* (*edit)(Ui::FrameClientiPagina2&);
        const char* colonna;
        QString rifiuto;
        QString (*formato)(double);
    } campi[] = {
        {[](Ui::FrameClientiPagina2& ui) { return ui.EditPlafond; }, "PLAFOND",
            "Specificare un valore numerico valido per Plafond",
            [](double valore) { return FormatFloat("0.00", valore); }},
        {[](Ui::FrameClientiPagina2& ui) { return ui.EditInfo2; }, "INFO2",
            "Specificare un valore numerico valido per \"Info 2\"", FloatToStr},
    };
    std::vector<CasoImporto> casi = CasiImporto();
    using M = CasoImporto::Modo;
    // The nearest double to 1,005 lies slightly below it, so rounding the bare binary value would
    // give 1,00. The column must hold 1,01.
    casi.push_back({"typed 1,005 rounds to the column", "1,005", M::Digitato, "1,005", 1.01});
    // The largest amount DECIMAL(15,2) allows, 13 digits before the comma and 2 after; its 15
    // digits still fit a double exactly enough to be written back unchanged.
    casi.push_back({"pasted 9999999999999,99", "9999999999999,99", M::Incollato, "9999999999999,99", 9999999999999.99});
    casi.push_back({"typed 18 digits", "123456789012345678", M::Digitato, "123456789012345678", std::nullopt});
    // Only half a cent above the largest amount, but rounding to two decimals carries it to
    // 10000000000000,00, which has 14 digits before the comma. No value means the save must refuse
    // it.
    casi.push_back({"typed 9999999999999,995", "9999999999999,995", M::Digitato, "9999999999999,995", std::nullopt});
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    // Leaving a field takes the focus elsewhere only in the active window.
    QApplication::setActiveWindow(&clienti);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&clienti));
    for (const auto& campo : campi) {
        // The text the column should hold, carried from case to case: an accepted amount replaces
        // it, a refused one must leave it alone. It starts as NULL since C1 is inserted without
        // either amount.
        QString salvato = "<null>";
        for (const CasoImporto& caso : casi) {
            SCOPED_TRACE(std::string(campo.colonna) + ": " + caso.nome);
            // Each round starts from consultation, which the previous one reached by saving or by
            // cancelling.
            QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonEdit, Qt::LeftButton);
            ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
            QLineEdit* edit = campo.edit(Edit());
            edit->clear();
            edit->setFocus();
            Immetti(edit, caso);
            EXPECT_EQ(edit->text(), caso.mostrato);
            // Cases in this mode stay in the field, so its text is not put in the page's format
            // and the format check further down skips them too.
            if (caso.modo != M::Mostrato)
                QTest::keyClick(edit, Qt::Key_Tab);
            // Taken before the save, so that it is what the user saw on leaving the field.
            const QString mostrato = edit->text();
            if (caso.valore)
                SaveScreenshot(clienti, "ClientiPagina2_Importi");
            // A text that will be refused must stay as entered even after Tab, so the user can
            // correct it.
            if (!caso.valore) {
                EXPECT_EQ(mostrato, caso.mostrato);
                dialogs.ExpectMessage(campo.rifiuto, MessageKind::Warning);
            }
            QTest::mouseClick(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
            if (caso.valore) {
                ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
                salvato = FloatToStr(*caso.valore);
                double valore = 0;
                // The stored text is read back into a number and formatted again: the field is
                // compared with what the database holds, not with what the test expected to store.
                ASSERT_TRUE(LeggiNumeroDigitato(Row(campo.colonna).value(0), valore, ColonnaImporto));
                if (caso.modo != M::Mostrato) {
                    EXPECT_EQ(mostrato, campo.formato(valore));
                }
            } else {
                EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
                // A refused save leaves the form in editing; cancelling drops the bad text and
                // frees the form for the next round.
                QTest::mouseClick(clienti.FrameClientiButtonEdit2_1->ButtonAnnulla, Qt::LeftButton);
            }
            EXPECT_EQ(Row(campo.colonna), QStringList({salvato}));
        }
    }
}

TEST_F(ClientiPagina2Test, ANewCustomerStartsEmptyAndDuplicateCopiesTheInvoiceHolder)
{
    // Set before the form opens, so that its agent lists and button label follow the setting from
    // the start.
    hub.SettaValoreTabX("AbilitaAgenteAggiuntivo", "1", false);
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();

    ASSERT_TRUE(clienti.Posiziona("C1"));
    QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonEdit, Qt::LeftButton);
    EXPECT_EQ(Edit().ButtonAgenteB2B->text(), "Agente Aggiuntivo (B2B)");
    // With the setting on, this list offers the AGGIUNTIVO agent and VERDI moves to the ordinary
    // one, from which BIANCHI is left out.
    EXPECT_EQ(Edit().ComboAgenteB2B->itemText(1), "BIANCHI");
    EXPECT_EQ(Edit().ComboAgente->count(), 3); // the empty entry, ROSSI, VERDI
    dialogs.AnswerConfirm(true, "Duplico i dati intestatario fattura in destinatario1?");
    QTest::mouseClick(Edit().ButtonDuplica, Qt::LeftButton);
    // Duplicating only fills the fields. The form is still in editing and the copy reaches the row
    // with the save below.
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
    EXPECT_EQ(Edit().MemoDRagSoc1->text(), "ALFA SPA");
    EXPECT_EQ(Edit().EditDCitta1->text(), "MILANO");
    EXPECT_EQ(Edit().ComboTipoPaese1->currentText(), "C");
    QTest::mouseClick(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
    EXPECT_EQ(Row("DRAGSOC1, DINDIRIZZO1"), QStringList({"ALFA SPA", "VIA ROMA 1"}));

    // The page is prepared directly, without the form's own insert. It has just held C1, with
    // carrier, agent and classification set, so anything not reset would show here.
    clienti.FrameClientiPagina2Edit2_1()->SettaPerInserimento(QString("N1"));
    for (QComboBox* combo : {Edit().ComboVettoreAbituale, Edit().ComboAgente, Edit().ComboClassificazione1})
        EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(Edit().EditDCitta1->text().isEmpty());
    // Memorizza hands its column values over in this set, so they can be checked one by one
    // without a new row in CLIENTI.
    PezzoSet pezzo;
    ASSERT_TRUE(clienti.FrameClientiPagina2Edit2_1()->Memorizza(pezzo));
    for (const auto& assegnazione : pezzo.Assegnazioni()) {
        // The one column an untouched page does not leave NULL: it is saved as 0, as in the save
        // test above.
        if (assegnazione.Colonna == "ALLEGATOIVA")
            continue;
        EXPECT_TRUE(assegnazione.Valore.isNull()) << assegnazione.Colonna.toStdString();
    }
}

} // namespace

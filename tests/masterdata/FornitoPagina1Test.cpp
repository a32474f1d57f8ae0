/*
 * Tests the first page of the supplier register by working the real form: what the view shows,
 * what the edit page saves and refuses, copy and paste of a supplier through the clipboard, and
 * the withholding tax dialog. The buttons move the form between Consultazione, Editazione and
 * Inserimento, and a refused save must leave it in Editazione with the row unchanged. Dialog
 * answers are queued before the click that needs them and are used in that order. Results are read
 * back from the database, where a NULL appears as "<null>". The clipboard and the active window
 * are shared with the whole process.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "Controllo.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/suppliers/DaRitAcc.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "masterdata/suppliers/FornitoPagina1Edit1.h"
#include "masterdata/suppliers/FornitoPagina1Edit2.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "ui_DaRitAcc.h"
#include "ui_FornitoPagina1Edit1.h"
#include "ui_FornitoPagina1Edit2.h"

namespace {

// Page 1 of the supplier register, driven through the form.
class FornitoPagina1Test : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        // F1 holds values that later tests rely on: a regime the combo box does not list, a NULL
        // fiscal code, and a number and a date whose written form on the clipboard is checked. F2
        // supplies the VAT number that F1 is later given as well.
        Exec("INSERT INTO FORNITO (CODICE, RAGSOC, PI, CF, CITTA, SWIFT, REGIMEFISCALE, TIPOPERSONA_RITACC, SALDO, INFO6, "
             "DATAULTIMOAGGIORNAMENTO, NUMEROFATTURE, ESISTERITENUTAACC, NOTE, CODICEBANCA, MODELLO102) "
             "VALUES ('F1', 'ACME SRL', '00743110157', NULL, 'TORINO', 'BPMOIT22', 'RF03', 'RT02', 1234.5, 2.75, "
             "'2024-03-31', 4, '0', 'Prima riga', 5, '1')");
        Exec("INSERT INTO FORNITO (CODICE, RAGSOC, PI, REGIMEFISCALE) VALUES ('F2', 'BETA SRL', '01234560157', 'RF19')");
    }
    void TearDown() override
    {
        form.reset();
        BareSessionTest::TearDown();
    }
    TFornitoForm& Apri()
    {
        form = std::make_unique<TFornitoForm>(nullptr, std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
        form->show();
        // Focus only works in an active window. Without the wait, the Tab key and the checks made
        // on leaving a field would depend on timing.
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }
    QList<QStringList> Righe(const QString& sql) { return RowsOn(dbPath, sql); }
    // Every column a paste writes, of one supplier.
    QStringList Incollate(const QString& codice)
    {
        // SWIFT, REGIMEFISCALE and TIPOPERSONA_RITACC are absent on purpose: a paste leaves them
        // NULL, so with them a copy would not equal its source.
        return Righe("SELECT CONTO,RAGSOC,DESCRIZIONESINTETICA,NATURAGIURIDICA,INDIRIZZO,CAP,CITTA,PROVINCIA,NAZIONE,"
                     "CODICEPAESE,TIPOPAESE,TELEFONO1,TELEFONO2,FAX,PI,CF,PIESTERA,CODICEPAGAMENTO,CODICEBANCA,ALLEGATOIVA,"
                     "MODELLO102,CODIVAABITUALE,NUMEROFATTURE,SALDO,CONTROPARTITAABITUALE,DATAULTIMOAGGIORNAMENTO,"
                     "DESCRIZIONEBANCA,CODICEBANCAABI,CODICESPORTELLOCAB,NCONTOCORRENTE,ESISTERITENUTAACC,NOTE,INFO6,"
                     "CIN,EMAIL,CODICEIBAN FROM FORNITO WHERE CODICE='" + codice + "'")
            .value(0);
    }
    static void Click(QWidget* bottone) { QTest::mouseClick(bottone, Qt::LeftButton); }
    static void Digita(QLineEdit* edit, const QString& testo)
    {
        // Taking the focus makes the previous field run its check on leaving, and selecting the
        // text lets the keys replace it. The keys arrive one by one as from a user, which setText
        // would skip.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, testo);
    }

    std::unique_ptr<TFornitoForm> form;
};

TEST_F(FornitoPagina1Test, TheViewShowsRegimeAndPersonTypeAsTexts)
{
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Apri();
    // F2 is shown before F1 so that the regime text has to change from a caption to nothing; a
    // label that is only set when a caption exists would keep the old one.
    ASSERT_TRUE(fornitori.Posiziona("F2"));
    Ui::FrameFornitoPagina1Edit1& vista = *fornitori.FrameFornitoPagina1Edit1_1()->ui;
    EXPECT_EQ(vista.StaticRegimeFiscale->text(), "RF19 Forfettario");
    EXPECT_EQ(vista.StaticTipoPersonaRitAcc->text(), "");
    ASSERT_TRUE(fornitori.Posiziona("F1"));
    EXPECT_TRUE(fornitori.FrameFornitoPagina1Edit1_1()->isVisible());
    EXPECT_EQ(vista.EditCodice->text(), "F1");
    // RF03 has no caption.
    EXPECT_EQ(vista.StaticRegimeFiscale->text(), "");
    EXPECT_EQ(vista.StaticTipoPersonaRitAcc->text(), "Persona giuridica");
    EXPECT_FALSE(vista.CheckEsisteRitenutaAcc->isChecked());
    EXPECT_FALSE(vista.PanelQR->isVisible());
    EXPECT_EQ(fornitori.FrameFornitoPagina1Edit1_1()->Copiaclienteinritaglio1->text(), "Copia fornitore in ritaglio");
    SaveScreenshot(fornitori, "FornitoFormPagina1");
    SaveScreenshot(*fornitori.FrameFornitoPagina1Edit1_1(), "FrameFornitoPagina1Edit1");
}

TEST_F(FornitoPagina1Test, PageOneSavesTheSupplierPieceWithItsChecks)
{
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Apri();
    ASSERT_TRUE(fornitori.Posiziona("F1"));
    Click(fornitori.FrameFornitoButtonEdit1_1->ButtonEdit);
    ASSERT_EQ(fornitori.Modo(), TFormAnagrafica::Editazione);
    TFrameFornitoPagina1Edit2& frame = *fornitori.FrameFornitoPagina1Edit2_1();
    Ui::FrameFornitoPagina1Edit2& pagina = *frame.ui;
    ASSERT_TRUE(frame.isVisible());
    EXPECT_EQ(pagina.ComboTipoPersonaRitAcc->currentText(), "Persona giuridica");
    // A stored regime the list lacks shows no entry and is kept.
    EXPECT_EQ(pagina.ComboRegimeFiscale->currentIndex(), -1);
    // Entry 2 is RF02 but entry 10 is RF11, because RF03 is not listed. The position therefore
    // does not give the number of the code, which has to come from the entry itself.
    EXPECT_EQ(pagina.ComboRegimeFiscale->itemText(10), "RF11 Agenzie di viaggi e turismo ");

    PezzoSet pezzo;
    // The page hands over only its part of the UPDATE, as column and parameter pairs. CODICE is
    // not among them, so saving this page cannot change a supplier's key. The text is compared
    // whole, so a column added to the page has to be added here at the same place.
    ASSERT_TRUE(frame.Memorizza(pezzo));
    EXPECT_EQ(pezzo.Testo(),
        "RAGSOC=:RAGSOC,NATURAGIURIDICA=:NATURAGIURIDICA,TIPOPERSONA_RITACC=:TIPOPERSONA_RITACC,PFCOGNOME=:PFCOGNOME,"
        "PFNOME=:PFNOME,DESCRIZIONESINTETICA=:DESCRIZIONESINTETICA,PIESTERA=:PIESTERA,PI=:PI,CF=:CF,INDIRIZZO=:INDIRIZZO,"
        "NUMEROCIVICO=:NUMEROCIVICO,CAP=:CAP,CITTA=:CITTA,PROVINCIA=:PROVINCIA,CODICEPAESE=:CODICEPAESE,"
        "TIPOPAESE=:TIPOPAESE,NAZIONE=:NAZIONE,TELEFONO1=:TELEFONO1,TELEFONO2=:TELEFONO2,FAX=:FAX,EMAIL=:EMAIL,"
        "CONTO=:CONTO,CONTROPARTITAABITUALE=:CONTROPARTITAABITUALE,CODICEPAGAMENTO=:CODICEPAGAMENTO,"
        "CODICEBANCA=:CODICEBANCA,DESCRIZIONEBANCA=:DESCRIZIONEBANCA,CODICEBANCAABI=:CODICEBANCAABI,"
        "CODICESPORTELLOCAB=:CODICESPORTELLOCAB,CIN=:CIN,NCONTOCORRENTE=:NCONTOCORRENTE,SWIFT=:SWIFT,"
        "CODICEIBAN=:CODICEIBAN,NSBANCA=:NSBANCA,ESISTERITENUTAACC=:ESISTERITENUTAACC,NOTE=:NOTE,"
        "REGIMEFISCALE=:REGIMEFISCALE,UKCOMPANYREGNUM=:UKCOMPANYREGNUM");

    pagina.MemoRagSoc->setPlainText("ACME d'Italia");
    Digita(pagina.EditSwift, "BPMO,IT22");
    Digita(pagina.EditCitta, "Asti");
    // A fiscal code that is a VAT number: the first exit warns, the second passes.
    dialogs.ExpectMessage("Attenzione: il codice fiscale è una partita iva (tab per proseguire)", MessageKind::Warning);
    Digita(pagina.EditCf, "01234560157");
    QTest::keyClick(pagina.EditCf, Qt::Key_Tab);
    EXPECT_TRUE(pagina.EditCf->hasFocus());
    QTest::keyClick(pagina.EditCf, Qt::Key_Tab);
    EXPECT_FALSE(pagina.EditCf->hasFocus());
    SaveScreenshot(fornitori, "FornitoFormPagina1Edit");
    SaveScreenshot(frame, "FrameFornitoPagina1Edit2");

    // A wrong VAT number stops the save (on leaving the field and at the save).
    dialogs.ExpectMessage("Errore: c'è una cifra errata nella partita iva", MessageKind::Warning);
    dialogs.ExpectMessage("Errore: c'è una cifra errata nella partita iva", MessageKind::Warning);
    // The last digit is a check digit. For 0123456015 the digits in odd places give 0+2+4+6+1 =
    // 13; those in even places are doubled, less 9 when above 9, and give 2+6+1+0+1 = 10. The sum
    // 23 needs a 7 to reach 30, so 8 is wrong and the same number ending in 7 is right.
    Digita(pagina.EditPi, "01234560158");
    Click(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(fornitori.Modo(), TFormAnagrafica::Editazione);
    // The new name and city are valid, yet they are not written either: one failed check holds
    // back the whole save.
    EXPECT_EQ(Righe("SELECT RAGSOC, CITTA FROM FORNITO WHERE CODICE='F1'"), (QList<QStringList> {{"ACME SRL", "TORINO"}}));

    // Another supplier's VAT number only warns.
    Digita(pagina.EditPi, "01234560157");
    dialogs.ExpectMessage("Attenzione si sta inserendo un fornitore con una Partita IVA appartenente ad un altro fornitore",
        MessageKind::Warning);
    Click(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(fornitori.Modo(), TFormAnagrafica::Consultazione);
    // RF03 survives although the combo box had no entry selected, and an untouched person type
    // goes back as its code, not its caption. The apostrophe of the name is stored as an acute
    // accent and the comma typed in the SWIFT code as a point.
    EXPECT_EQ(Righe("SELECT RAGSOC, CITTA, PI, CF, SWIFT, REGIMEFISCALE, TIPOPERSONA_RITACC, ESISTERITENUTAACC, NOTE "
                    "FROM FORNITO WHERE CODICE='F1'"),
        (QList<QStringList> {
            {"ACME d´Italia", "Asti", "01234560157", "01234560157", "BPMO.IT22", "RF03", "RT02", "0", "Prima riga"}}));

    // A regime chosen is written as its code; an IBAN that fails its check stops the save.
    Click(fornitori.FrameFornitoButtonEdit1_1->ButtonEdit);
    pagina.ComboRegimeFiscale->setCurrentIndex(2);
    pagina.EditCodIBAN->setText("IT00X");
    // F1 now has the same VAT number as F2, so the warning about it returns at each save and comes
    // before the IBAN check. Here it is given by its opening words only.
    dialogs.ExpectMessage("Attenzione si sta inserendo un fornitore", MessageKind::Warning);
    dialogs.ExpectMessage("Codice IBAN errato", MessageKind::Warning);
    Click(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(fornitori.Modo(), TFormAnagrafica::Editazione);
    pagina.EditCodIBAN->clear();
    // Entry 0 is the empty one. Choosing it clears the stored RT02 to NULL, not to an empty
    // string, as the last query of this test shows.
    pagina.ComboTipoPersonaRitAcc->setCurrentIndex(0);
    dialogs.ExpectMessage("Attenzione si sta inserendo un fornitore", MessageKind::Warning);
    Click(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(fornitori.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Righe("SELECT REGIMEFISCALE, TIPOPERSONA_RITACC, CODICEIBAN FROM FORNITO WHERE CODICE='F1'"),
        (QList<QStringList> {{"RF02", "<null>", "<null>"}}));
}

TEST_F(FornitoPagina1Test, ANewSupplierStartsFromAnEmptyPageOne)
{
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Apri();
    ASSERT_TRUE(fornitori.Posiziona("F1"));
    // Editing F1 and cancelling fills the edit page with its values first; a new supplier must not
    // inherit them.
    Click(fornitori.FrameFornitoButtonEdit1_1->ButtonEdit);
    Click(fornitori.FrameFornitoButtonEdit2_1->ButtonAnnulla);
    // Refusing the first dialog does not end the insert: a plain input box then asks for the code,
    // and N1 is given there.
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.AnswerInput("N1", "Codice");
    Click(fornitori.FrameFornitoButtonEdit1_1->ButtonNuovo);
    ASSERT_EQ(fornitori.Modo(), TFormAnagrafica::Inserimento);
    Ui::FrameFornitoPagina1Edit2& pagina = *fornitori.FrameFornitoPagina1Edit2_1()->ui;
    EXPECT_EQ(pagina.EditCodice->text(), "N1");
    EXPECT_EQ(pagina.MemoRagSoc->toPlainText(), "");
    EXPECT_EQ(pagina.EditPi->text(), "");
    // A new supplier starts on the empty entry 0, not on -1, which stands for a stored code that
    // the list lacks.
    EXPECT_EQ(pagina.ComboRegimeFiscale->currentIndex(), 0);
    EXPECT_EQ(pagina.ComboTipoPersonaRitAcc->currentIndex(), 0);
    EXPECT_FALSE(pagina.CheckEsisteRitenutaAcc->isChecked());
    pagina.MemoRagSoc->setPlainText("Nuova Srl");
    Click(pagina.ButtonDescrizioneSintetica);
    EXPECT_EQ(pagina.EditDescrizioneSintetica->text(), "Nuova Srl");
    Click(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(fornitori.Modo(), TFormAnagrafica::Consultazione);
    // Regime entry 0 is stored as NULL, whereas the unticked withholding box is stored as "0".
    EXPECT_EQ(Righe("SELECT RAGSOC, DESCRIZIONESINTETICA, REGIMEFISCALE, ESISTERITENUTAACC FROM FORNITO WHERE CODICE='N1'"),
        (QList<QStringList> {{"Nuova Srl", "Nuova Srl", "<null>", "0"}}));
}

TEST_F(FornitoPagina1Test, ACopiedSupplierPastedUnderANewCodeIsEqualInTheListedColumns)
{
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Apri();
    ASSERT_TRUE(fornitori.Posiziona("F1"));
    TFrameFornitoPagina1Edit1& vista = *fornitori.FrameFornitoPagina1Edit1_1();
    vista.Copiaclienteinritaglio1->trigger();
    const QString testo = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(testo.startsWith("<CODICE>F1</CODICE>\r\n")) << testo.left(80).toStdString();
    // Numbers and dates are written in the Italian form, 1234.5 as "1234,5" and 2024-03-31 as
    // "31/03/2024". The paste has to read the same form back, or the comparison of N7 with F1
    // below would fail.
    EXPECT_TRUE(testo.contains("<SALDO>1234,5</SALDO>\r\n"));
    EXPECT_TRUE(testo.contains("<DATAULTIMOAGGIORNAMENTO>31/03/2024</DATAULTIMOAGGIORNAMENTO>\r\n"));

    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); }); // the new-code dialog, cancelled
    dialogs.AnswerInput("N7", "Codice");
    vista.Incollaclientedaritaglio1->trigger();
    EXPECT_EQ(Incollate("N7"), Incollate("F1"));
    // F1 has a SWIFT code, a regime and a person type, yet the pasted supplier has none of them:
    // only the listed columns are carried over.
    EXPECT_EQ(Righe("SELECT DATACREAZIONE, OP1, SWIFT, REGIMEFISCALE, TIPOPERSONA_RITACC FROM FORNITO WHERE CODICE='N7'"),
        (QList<QStringList> {{"<null>", "<null>", "<null>", "<null>", "<null>"}}));
    EXPECT_EQ(vista.ui->EditCodice->text(), "N7");

    // A customer's record: the columns of the same name, the others NULL.
    QGuiApplication::clipboard()->setText("<CODICE>C1</CODICE>\r\n<RAGSOC>Rossi Mario</RAGSOC>\r\n<PERCSCONTO>5</PERCSCONTO>\r\n"
                                          "<ZONA>NORD</ZONA>\r\n<CITTA>Milano</CITTA>\r\n<SALDO>10,5</SALDO>\r\n");
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.AnswerInput("N8", "Codice");
    vista.Incollaclientedaritaglio1->trigger();
    EXPECT_EQ(Righe("SELECT RAGSOC, CITTA, SALDO, PI FROM FORNITO WHERE CODICE='N8'"),
        (QList<QStringList> {{"Rossi Mario", "Milano", "10,5", "<null>"}}));

    // Shown for consultation only, the form offers no copy.
    fornitori.SettaPerConsultazione("F1");
    EXPECT_FALSE(vista.Copiaclienteinritaglio1->isEnabled());
}

TEST_F(FornitoPagina1Test, AHostileOrEmptyClipboardWritesNothingButData)
{
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Apri();
    TFrameFornitoPagina1Edit1& vista = *fornitori.FrameFornitoPagina1Edit1_1();
    // Quotes, a semicolon and a comment mark would end the value and start a second statement if
    // the text were joined into the SQL. The row of N9 must hold them letter by letter, and F1 and
    // F2 must still be there.
    QGuiApplication::clipboard()->setText("<RAGSOC>x'); DELETE FROM FORNITO; --</RAGSOC>\r\n"
                                          "<NOTE>a;b\"c' OR '1'='1</NOTE>\r\n<PI>0'||'1</PI>");
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.AnswerInput("N9", "Codice");
    vista.Incollaclientedaritaglio1->trigger();
    EXPECT_EQ(Righe("SELECT CODICE, RAGSOC, NOTE, PI FROM FORNITO ORDER BY CODICE"),
        (QList<QStringList> {{"F1", "ACME SRL", "Prima riga", "00743110157"}, {"F2", "BETA SRL", "<null>", "01234560157"},
            {"N9", "x'); DELETE FROM FORNITO; --", "a;b\"c' OR '1'='1", "0'||'1"}}));

    // An empty clipboard and one with only customer columns count as the same case. No answer for
    // a code is queued, because the paste has to stop before asking for one.
    for (const char* appunti : {"", "<PERCSCONTO>5</PERCSCONTO><ZONA>NORD</ZONA>"}) {
        QGuiApplication::clipboard()->setText(appunti);
        dialogs.ExpectMessage("Nessuna informazione rilevata", MessageKind::Warning);
        vista.Incollaclientedaritaglio1->trigger();
    }
    QGuiApplication::clipboard()->setText("<RAGSOC>Nuovo</RAGSOC>");
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    // F2 exists, so the paste is refused after the code is entered. The count stays at three: F1,
    // F2 and the N9 pasted above.
    dialogs.AnswerInput("F2", "Codice");
    dialogs.ExpectMessage("Attenzione: il codice inserito è già in uso", MessageKind::Warning);
    vista.Incollaclientedaritaglio1->trigger();
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM FORNITO"), (QList<QStringList> {{"3"}}));
}

TEST_F(FornitoPagina1Test, TheWithholdingButtonMarksTheSupplierOnlyWhenTheDataWereSaved)
{
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Apri();
    ASSERT_TRUE(fornitori.Posiziona("F1"));
    Ui::FrameFornitoPagina1Edit1& vista = *fornitori.FrameFornitoPagina1Edit1_1()->ui;
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    Click(vista.ButtonDatiRitenuteAcconto);
    EXPECT_EQ(Righe("SELECT ESISTERITENUTAACC FROM FORNITO WHERE CODICE='F1'"), (QList<QStringList> {{"0"}}));

    // A birth date the dialog refuses keeps it open: cancelled, nothing marked.
    dialogs.HandleModal([](QDialog& dialog) {
        // The cast is not checked at run time, so this handler may only be queued for a click that
        // opens the withholding dialog.
        Ui::DaRitAccForm& ui = *static_cast<TDaRitAccForm&>(dialog).ui;
        ui.EditDataNascita->setText("31/02/1970");
        QTest::mouseClick(ui.ButtonOk, Qt::LeftButton);
        // The refused OK leaves the dialog's result at its starting value, Rejected, so returning
        // it closes the dialog as a cancel would.
        return dialog.result();
    });
    // The message is raised by the click inside the handler, so it is queued after the handler and
    // still before the click that opens the dialog.
    dialogs.ExpectMessage("Specificare una data valida di nascita", MessageKind::Warning);
    Click(vista.ButtonDatiRitenuteAcconto);
    EXPECT_EQ(Righe("SELECT ESISTERITENUTAACC FROM FORNITO WHERE CODICE='F1'"), (QList<QStringList> {{"0"}}));

    dialogs.HandleModal([](QDialog& dialog) {
        Ui::DaRitAccForm& ui = *static_cast<TDaRitAccForm&>(dialog).ui;
        ui.EditCittaNascita->setText("Torino");
        QTest::mouseClick(ui.ButtonOk, Qt::LeftButton);
        return dialog.result();
    });
    Click(vista.ButtonDatiRitenuteAcconto);
    // The join returns a row only if the birth data were stored under the supplier's own code, so
    // this checks the saved data and the flag together.
    EXPECT_EQ(Righe("SELECT F.ESISTERITENUTAACC, R.CITTADINASCITA FROM FORNITO F JOIN FORNRA R ON R.CODICE=F.CODICE"),
        (QList<QStringList> {{"1", "Torino"}}));
    // The flag was written behind the view, so the view has to read the record again, and it must
    // do so without leaving F1.
    EXPECT_TRUE(vista.CheckEsisteRitenutaAcc->isChecked());
    EXPECT_EQ(fornitori.QueryFornito.FieldText("CODICE"), "F1");

    // On the edit page of a new supplier the dialog is about that supplier,
    // and its OK ticks the flag that the save writes.
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.AnswerInput("N1", "Codice");
    Click(fornitori.FrameFornitoButtonEdit1_1->ButtonNuovo);
    Ui::FrameFornitoPagina1Edit2& pagina = *fornitori.FrameFornitoPagina1Edit2_1()->ui;
    pagina.MemoRagSoc->setPlainText("Verdi Luca");
    dialogs.HandleModal([](QDialog& dialog) {
        Ui::DaRitAccForm& ui = *static_cast<TDaRitAccForm&>(dialog).ui;
        // N1 has not been saved with this name yet, so the dialog must get "Verdi Luca" from the
        // edit page and not from the database.
        EXPECT_EQ(ui.DBEditCodice->text(), "N1");
        EXPECT_EQ(ui.DBEditRagSoc->text(), "Verdi Luca");
        QTest::mouseClick(ui.ButtonOk, Qt::LeftButton);
        return dialog.result();
    });
    Click(pagina.ButtonDatiRitenuteAcconto);
    EXPECT_TRUE(pagina.CheckEsisteRitenutaAcc->isChecked());
    Click(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(Righe("SELECT F.ESISTERITENUTAACC FROM FORNITO F JOIN FORNRA R ON R.CODICE=F.CODICE WHERE F.CODICE='N1'"),
        (QList<QStringList> {{"1"}}));
}

} // namespace

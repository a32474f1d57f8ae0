/*
 * Tests the second page and the Info page of the supplier register, above all the column INFO7,
 * which serves as the currency code or, when a setting turns that off, as a free field. The
 * setting decides which of the two pages shows and writes the column, so it is set before the form
 * is opened. One save collects both pages, and a value refused on either keeps the form in
 * Editazione. Each test works on supplier F1 and compares the columns as read back from the
 * database.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "masterdata/suppliers/FornitoPagina2.h"
#include "platform/format/Formats.h"
#include "support/ImportiDigitati.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "ui_FornitoInfo.h"
#include "ui_FornitoPagina2.h"

namespace {

// Page 2 and Info of a supplier, and the two uses of INFO7.
class FornitoPagineTest : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        Exec("INSERT INTO DIVISE (CODICE, DESCRIZIONE) VALUES (1, 'EURO')");
        Exec("INSERT INTO DIVISE (CODICE, DESCRIZIONE) VALUES (2, 'DOLLARO USA')");
        Exec("INSERT INTO TIPIPR (CODICE, DESCRIZIONE) VALUES (3, 'INGROSSO')");
        Exec("INSERT INTO CLASSF1 (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES (1, 'STRATEGICO', 'Fornitore strategico')");
        // INFO7 holds the currency's code as text, so '2' must show as DOLLARO USA, and price type
        // 3 must show as INGROSSO.
        Exec("INSERT INTO FORNITO (CODICE, RAGSOC, CITTA, INFO7, TIPOPREZZO, BLOCCO, ALLEGATOIVA) "
             "VALUES ('F1', 'ACME SRL', 'TORINO', '2', 3, 1, '1')");
    }
    void TearDown() override
    {
        // The form goes first because it uses the fixture's hub without owning it.
        form.reset();
        BareSessionTest::TearDown();
    }
    TFornitoForm& Open()
    {
        form = std::make_unique<TFornitoForm>(nullptr, std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
        form->show();
        EXPECT_TRUE(form->Posiziona("F1"));
        return *form;
    }
    QStringList Row(const QString& columns) { return RowsOn(dbPath, "SELECT " + columns + " FROM FORNITO WHERE CODICE='F1'").value(0); }

    std::unique_ptr<TFornitoForm> form;
};

TEST_F(FornitoPagineTest, TheCurrencyIsOnPage2AndInfoSavesTheFreeFields)
{
    hub.SettaValoreTabX("For_Info6", "Sconto extra", false);
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Open();
    fornitori.TabSetFornito->setCurrentIndex(TCliForForm::SchedaPagina2);
    Ui::FrameFornitoPagina2& vista = *fornitori.FrameFornitoPagina2Edit1_1()->ui;
    EXPECT_EQ(vista.ComboValuta->currentText(), "DOLLARO USA");
    EXPECT_EQ(vista.ComboTipiPrezzi->currentText(), "INGROSSO");
    EXPECT_TRUE(vista.CheckBoxBlocco->isChecked());

    QTest::mouseClick(fornitori.FrameFornitoButtonEdit1_1->ButtonEdit, Qt::LeftButton);
    Ui::FrameFornitoInfo& info = *fornitori.FrameFornitoInfoEdit2_1()->ui;
    // While the currency uses INFO7, the Info page hides its field for it; otherwise two controls
    // would write one column.
    EXPECT_TRUE(info.EditInfo7->isHidden());
    EXPECT_EQ(info.ButtonInfo6->text(), "Sconto extra");
    Ui::FrameFornitoPagina2& pagina = *fornitori.FrameFornitoPagina2Edit2_1()->ui;
    pagina.ComboValuta->setCurrentIndex(pagina.ComboValuta->findText("EURO"));
    // The classification is stored by its description, "STRATEGICO", unlike the currency, which is
    // stored by its code.
    pagina.ComboClassificazione1->setCurrentIndex(1);
    QTest::keyClicks(pagina.EditInfo2, "12,5");
    // The click is aimed at the box near the left edge, since the middle of a wide check box may
    // lie beyond its text, where a click has no effect.
    QTest::mouseClick(pagina.CheckBoxBlocco, Qt::LeftButton, {}, QPoint(6, pagina.CheckBoxBlocco->height() / 2));
    fornitori.TabSetFornito->setCurrentIndex(TCliForForm::SchedaInfo);
    QTest::keyClicks(info.EditInfo6, "abc");
    // The message names the field by the caption set at the start of the test, so the user meets
    // the same words as on the button.
    dialogs.ExpectMessage("Specificare un valore numerico valido per \"Sconto extra\"", MessageKind::Warning);
    QTest::mouseClick(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
    ASSERT_EQ(fornitori.Modo(), TFormAnagrafica::Editazione);
    info.EditInfo6->setText("1234,5");
    QTest::mouseClick(info.CheckInfo4, Qt::LeftButton, {}, QPoint(6, info.CheckInfo4->height() / 2));
    QTest::keyClicks(info.EditMailFt, "fatture@acme.it");
    QTest::keyClicks(info.EditSDI, "ABC1234");
    SaveScreenshot(fornitori, "FornitoInfo");
    QTest::mouseClick(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
    ASSERT_EQ(fornitori.Modo(), TFormAnagrafica::Consultazione);
    // EURO is stored as its code "1". ALLEGATOIVA and TIPOPREZZO were not touched and have to come
    // through the save unchanged.
    EXPECT_EQ(Row("INFO7, CLASSIFICAZIONE1, INFO2, BLOCCO, ALLEGATOIVA, TIPOPREZZO"),
        QStringList({"1", "STRATEGICO", "12,5", "0", "1", "3"}));
    // INFO3 was left empty and stays NULL.
    EXPECT_EQ(Row("INFO3, INFO4, INFO6, MAILFATTURAZIONE, SDI_PERFATTURAELETTRONICA"),
        QStringList({"<null>", "1", "1234,5", "fatture@acme.it", "ABC1234"}));
    fornitori.TabSetFornito->setCurrentIndex(TCliForForm::SchedaPagina2);
    SaveScreenshot(fornitori, "FornitoPagina2");
}

// Info 2, 6 and 8 of a supplier read each amount text as every amount field
// does: once left, the field shows the value the save stores; a paste
// longer than the layout is read whole; a text that is no number, or a
// number beyond the DECIMAL(15,2) column, is refused with the field's
// message and the supplier keeps its value.
TEST_F(FornitoPagineTest, TheNumberFieldsStoreWhatTheyShowOnLeaving)
{
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Open();
    QApplication::setActiveWindow(&fornitori);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fornitori));
    const struct {
        int scheda;
        QWidget* pagina;
        // One name gives the rest: "Info2" leads to the widgets EditInfo2 and ButtonInfo2 and to
        // the column INFO2, so a widget renamed on the form stops the test at the lookup.
        const char* nome;
    } campi[] = {
        {TCliForForm::SchedaPagina2, fornitori.FrameFornitoPagina2Edit2_1(), "Info2"},
        {TCliForForm::SchedaInfo, fornitori.FrameFornitoInfoEdit2_1(), "Info6"},
        {TCliForForm::SchedaInfo, fornitori.FrameFornitoInfoEdit2_1(), "Info8"},
    };
    const PassiRegistro passi {fornitori.FrameFornitoButtonEdit1_1->ButtonEdit,
        fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza, fornitori.FrameFornitoButtonEdit2_1->ButtonAnnulla,
        [&fornitori] { return fornitori.Modo() == TFormAnagrafica::Editazione; }};
    for (const auto& campo : campi) {
        fornitori.TabSetFornito->setCurrentIndex(campo.scheda);
        auto* edit = campo.pagina->findChild<QLineEdit*>(QString("Edit") + campo.nome);
        auto* caption = campo.pagina->findChild<QPushButton*>(QString("Button") + campo.nome);
        ASSERT_TRUE(edit && caption) << campo.nome;
        const QString colonna = QString(campo.nome).toUpper();
        // The stored value is carried from one case to the next and compared with the database
        // after each, so a refused text has to leave what the case before it saved.
        QString salvato = Row(colonna).value(0);
        for (const CasoImporto& caso : CasiImporto()) {
            SCOPED_TRACE(std::string(campo.nome) + ": " + caso.nome);
            ProvaCasoRegistro(edit, caso, caption->text(), dialogs, passi, salvato);
            EXPECT_EQ(Row(colonna), QStringList {salvato});
        }
    }
}

TEST_F(FornitoPagineTest, WithTheCurrencyOffInfo7IsAFreeFieldThatPage2LeavesAlone)
{
    hub.SettaValoreTabX("ForDisabilitaAssValutaDoc", "1", false);
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Open();
    QTest::mouseClick(fornitori.FrameFornitoButtonEdit1_1->ButtonEdit, Qt::LeftButton);
    // With the setting on, the combo box is disabled and the stored "2" appears on the Info page
    // as a plain value, no longer as a currency.
    EXPECT_FALSE(fornitori.FrameFornitoPagina2Edit2_1()->ui->ComboValuta->isEnabled());
    Ui::FrameFornitoInfo& info = *fornitori.FrameFornitoInfoEdit2_1()->ui;
    EXPECT_FALSE(info.EditInfo7->isHidden());
    EXPECT_EQ(info.EditInfo7->text(), "2");
    info.EditInfo7->setText("7,25");
    QTest::mouseClick(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
    // Page 2 takes part in the same save and must not put a currency code over the value. INFO7
    // comes back with a point, where INFO2 and INFO6 come back with a comma.
    EXPECT_EQ(Row("INFO7"), QStringList({"7.25"}));

}

} // namespace

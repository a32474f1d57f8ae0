/*
 * Drives an IBAN entry dialog through simulated keys and clicks and checks what it shows, accepts
 * and hands back. The fixture gives each of its tests a fresh, visible TIbanForm; Campi presets
 * the three bank fields, Digita types the IBAN, and AttendiCampi reads the fields afterwards. A
 * test queues the message or answer it expects in ScriptedDialogs before the click or key that
 * triggers it, since the box opens while that call is still running. The last test goes through
 * ModificaIban instead, with line edits of the caller's own.
 */
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "masterdata/common/Iban.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

const char* const ibanItaliano = "IT60X0542811101000000123456";

class IbanFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        // A widget gets real keyboard focus only in the active window, so the form is activated
        // before setFocus; the Tab and hasFocus checks depend on it.
        QApplication::setActiveWindow(&form);
        form.EditCodIBAN->setFocus();
    }

    // The fields are read-only for the user, but setText still writes them; that is how codes
    // present before the IBAN is entered are set up.
    void Campi(const QString& abi, const QString& cab, const QString& cin)
    {
        form.EditCodiceBancaABI->setText(abi);
        form.EditCodiceSportelloCAB->setText(cab);
        form.EditCIN->setText(cin);
    }

    void AttendiCampi(const QString& abi, const QString& cab, const QString& cin)
    {
        EXPECT_EQ(form.EditCodiceBancaABI->text(), abi);
        EXPECT_EQ(form.EditCodiceSportelloCAB->text(), cab);
        EXPECT_EQ(form.EditCIN->text(), cin);
    }

    void Digita(const QString& testo)
    {
        // keyClicks adds to the text already there, hence the clear first.
        form.EditCodIBAN->clear();
        QTest::keyClicks(form.EditCodIBAN, testo);
    }

    TIbanForm form{ nullptr };
};

TEST_F(IbanFormTest, ItalianIbanTypedInGroupsGivesCinAbiAndCab)
{
    Digita("it60 x054 2811 1010 0000 0123 456");
    // Letters turn to capitals while typing and the blanks stay; after OK the same field holds the
    // IBAN without them.
    EXPECT_EQ(form.EditCodIBAN->text(), "IT60 X054 2811 1010 0000 0123 456");
    SaveScreenshot(form, "IbanForm");
    ScriptedDialogs dialogs;
    QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.EditCodIBAN->text(), ibanItaliano);
    // Counted from 1, character 5 is the CIN (X), 6 to 10 are the ABI (05428) and 11 to 15 the CAB
    // (11101).
    AttendiCampi("05428", "11101", "X");
}

TEST_F(IbanFormTest, RefusedIbansKeepTheDialogOpen)
{
    // The messages fix the order of the checks: country, then length, then check digits. "I" is
    // also too short but is reported for its country. Blanks do not count towards the length: the
    // German entry has 21 characters without them, one short of 22.
    const struct {
        const char* iban;
        const char* avviso;
    } casi[] = {
        { "IT60X0542811101000000123457", "Codice non valido" },
        { "US64SVBKUS6S3300958879", "Non riconosciuta la sigla nazione" },
        { "6060X0542811101000000123456", "Non riconosciuta la sigla nazione" },
        { "I", "Non riconosciuta la sigla nazione" },
        { "IT60X054281110100000012345", "Non rispettata la lunghezza corretta (27)" },
        { "DE89 3704 0044 0532 0130 0", "Non rispettata la lunghezza corretta (22)" },
        { "IT60X0542811101000000123-56", "Codice non valido" },
        // A hyphen where a remainder started again from 0 would end on 1.
        { "IT71X-542811101000000123456", "Codice non valido" },
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.iban);
        // The preset ABI and CIN differ from the 05428 and X of the Italian entries, yet no
        // replacement question is scripted: a refused IBAN gets its warning first and the fields
        // keep their values.
        Campi("01234", "", "Q");
        Digita(caso.iban);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(caso.avviso, MessageKind::Warning);
        QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_NE(form.result(), QDialog::Accepted);
        // The blanks are removed even when the IBAN is refused.
        EXPECT_EQ(form.EditCodIBAN->text(), QString(caso.iban).remove(' '));
        AttendiCampi("01234", "", "Q");
    }
}

TEST_F(IbanFormTest, OtherBankCodesAreReplacedOnlyWhenConfirmed)
{
    // ABI 01005 against 05428 in the IBAN is what brings up the question; the empty CAB and CIN
    // would not.
    Campi("01005", "", "");
    Digita(ibanItaliano);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(false, "Vuoi sostituire i dati di ABI, CAB e CIN ricavati dal codice IBAN inserito?");
        QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
        // Answering no drops the IBAN and keeps the old codes, with the dialog still open.
        EXPECT_TRUE(form.EditCodIBAN->text().isEmpty());
        AttendiCampi("01005", "", "");
        QTest::mouseClick(form.ButtonOk, Qt::LeftButton); // nothing to check, nothing shown
        EXPECT_TRUE(form.isVisible());
    }
    Digita(ibanItaliano);
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(true, "Vuoi sostituire");
    QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    AttendiCampi("05428", "11101", "X");
}

TEST_F(IbanFormTest, EqualOrEmptyFieldsAreNoDifference)
{
    Campi("05428", "", "X");
    Digita(ibanItaliano);
    ScriptedDialogs dialogs;
    // No question is scripted, because ABI and CIN equal the parts of the IBAN and the empty CAB
    // is simply filled. Return reaches OK as the default button.
    QTest::keyClick(form.EditCodIBAN, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    AttendiCampi("05428", "11101", "X");
}

TEST_F(IbanFormTest, ForeignIbanEmptiesThePartsItsCountryLacks)
{
    // A German IBAN yields only an ABI, the eight characters after DE89. Emptying the filled CAB
    // and CIN counts as a difference to confirm.
    Campi("", "11101", "X");
    Digita("DE89 3704 0044 0532 0130 00");
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(true, "Vuoi sostituire");
    QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    AttendiCampi("37040044", "", "");
}

TEST_F(IbanFormTest, CountryPositions)
{
    // The parts lie at different places by country. After the first four characters San Marino has
    // CIN, ABI and CAB as Italy does, while Albania has ABI 212, CAB 1100 and then 9 as the CIN.
    const struct {
        const char* iban;
        const char *abi, *cab, *cin;
    } casi[] = {
        { "SM86U0322509800000000270100", "03225", "09800", "U" },
        { "AL47212110090000000235698741", "212", "1100", "9" },
        { "FR1420041010050500013M02606", "20041", "01005", "" },
        { "GB29NWBK60161331926819", "NWBK", "601613", "" },
        { "NO9386011117947", "8601", "", "" },
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.iban);
        // One string serves all three checks, so it stays empty only if none of them writes a
        // message for a valid IBAN.
        QString messaggio;
        EXPECT_TRUE(TIbanForm::ControllaNazione(caso.iban, messaggio));
        EXPECT_TRUE(TIbanForm::ControllaLunghezza(caso.iban, messaggio));
        EXPECT_TRUE(TIbanForm::ControllaModulo97(caso.iban, messaggio));
        EXPECT_TRUE(messaggio.isEmpty());
        const TPartiIban parti = TIbanForm::ScomponiIban(caso.iban);
        EXPECT_EQ(parti.abi, caso.abi);
        EXPECT_EQ(parti.cab, caso.cab);
        EXPECT_EQ(parti.cin, caso.cin);
    }
}

TEST_F(IbanFormTest, EmptyIbanOkDoesNothingAndCancelCloses)
{
    Campi("123456", "12", "AB"); // the read-only fields cut nothing
    ScriptedDialogs dialogs;
    QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    // Four characters are far from the 27 of an Italian IBAN, so a check on leaving would have to
    // warn.
    Digita("IT00");
    QTest::mouseClick(form.ButtonCancel, Qt::LeftButton); // no check before leaving
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    AttendiCampi("123456", "12", "AB");
}

TEST_F(IbanFormTest, LeavingTheFieldChecksIt)
{
    Digita("IT60 X054 2811 1010 0000 0123 457");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Codice non valido", MessageKind::Warning);
        QTest::keyClick(form.EditCodIBAN, Qt::Key_Tab);
    }
    EXPECT_EQ(form.EditCodIBAN->text(), "IT60X0542811101000000123457");
    EXPECT_TRUE(form.isVisible());

    QTest::mouseClick(form.ButtonIBAN, Qt::LeftButton);
    EXPECT_TRUE(form.EditCodIBAN->hasFocus());
    Digita(ibanItaliano);
    ScriptedDialogs dialogs;
    // Tab fills the fields from a valid IBAN just as OK does, but does not close the dialog.
    QTest::keyClick(form.EditCodIBAN, Qt::Key_Tab);
    AttendiCampi("05428", "11101", "X");
    EXPECT_TRUE(form.isVisible());
}

TEST_F(IbanFormTest, FixedLayout)
{
    EXPECT_EQ(form.windowTitle(), "IBAN");
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.ButtonOk->isDefault());
    for (QLineEdit* campo : { form.EditCodiceBancaABI, form.EditCodiceSportelloCAB, form.EditCIN }) {
        EXPECT_TRUE(campo->isReadOnly());
        EXPECT_FALSE(campo->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_FALSE(form.windowFlags() & Qt::WindowSystemMenuHint);
}

TEST(ModificaIbanTest, CallersFieldsGoInAndComeBackOnOk)
{
    QWidget editor;
    QLineEdit abi(&editor), cab(&editor), cin(&editor), iban(&editor), altro(&editor);
    abi.setText("05428");
    iban.setText("it60x0542811101000000123456");
    editor.show();
    QApplication::setActiveWindow(&editor);
    // The focus starts on another field, so iban.hasFocus() after the call shows that the call
    // moved it.
    altro.setFocus();
    {
        ScriptedDialogs dialogs;
        // The handler is registered first because ModificaIban does not return until the dialog is
        // done.
        dialogs.HandleModal([](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>("EditCodIBAN");
            EXPECT_EQ(edit->text(), "IT60X0542811101000000123456");
            EXPECT_EQ(dialog.findChild<QLineEdit*>("EditCodiceBancaABI")->text(), "05428");
            QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOk"), Qt::LeftButton);
            return dialog.result();
        });
        EXPECT_TRUE(ModificaIban(&editor, abi, cab, cin, iban));
    }
    EXPECT_EQ(abi.text(), "05428");
    EXPECT_EQ(cab.text(), "11101");
    EXPECT_EQ(cin.text(), "X");
    EXPECT_EQ(iban.text(), ibanItaliano);
    EXPECT_TRUE(iban.hasFocus());

    iban.setText("IT60X0542811101000000123457");
    altro.setFocus();
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        // A valid IBAN is entered before Cancel, so the unchanged fields of the caller show that
        // nothing is copied back.
        dialog.findChild<QLineEdit*>("EditCodIBAN")->setText("DE89370400440532013000");
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_FALSE(ModificaIban(&editor, abi, cab, cin, iban));
    EXPECT_EQ(cab.text(), "11101");
    EXPECT_EQ(iban.text(), "IT60X0542811101000000123457");
    EXPECT_TRUE(iban.hasFocus());
}

} // namespace

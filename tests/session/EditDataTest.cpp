#include <QApplication>
#include <QClipboard>
#include <QDataWidgetMapper>
#include <QGuiApplication>
#include <QLabel>
#include <QStandardItemModel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <ostream>

#include "platform/format/Formats.h"
#include "session/DBEditData.h"
#include "session/EditData.h"
#include "session/InsDataForm.h"
#include "support/ScriptedDialogs.h"

namespace {

struct EditDataCompletionCase {
    const char* text;
    int key;
    const char* result;
    bool chiusa = false; // the date closed: the field left, Enter, a paste
};

void PrintTo(const EditDataCompletionCase& c, std::ostream* out)
{
    *out << '"' << c.text << "\" key " << c.key << (c.chiusa ? " closed" : "");
}

class CompletaDataTest : public ::testing::TestWithParam<EditDataCompletionCase> { };

TEST_P(CompletaDataTest, CompletesDayMonthAndYear)
{
    const EditDataCompletionCase& c = GetParam();
    EXPECT_EQ(CompletaData(c.text, c.key, c.chiusa), c.result) << c.text;
}

INSTANTIATE_TEST_SUITE_P(EditData, CompletaDataTest, ::testing::Values(
    EditDataCompletionCase{"5", Qt::Key_5, "5"},
    EditDataCompletionCase{"57", Qt::Key_7, "errore1"},
    EditDataCompletionCase{"00", Qt::Key_0, "errore1"},
    EditDataCompletionCase{"32", Qt::Key_2, "errore1"},
    EditDataCompletionCase{"31", Qt::Key_1, "31/"},
    EditDataCompletionCase{"05", Qt::Key_5, "05/"},
    EditDataCompletionCase{"5/", Qt::Key_Slash, "05/"},
    EditDataCompletionCase{"05/3", Qt::Key_3, "05/3"},
    EditDataCompletionCase{"05/31", Qt::Key_1, "errore2"},
    EditDataCompletionCase{"05/00", Qt::Key_0, "errore2"},
    EditDataCompletionCase{"05/03", Qt::Key_3, "05/03/"},
    EditDataCompletionCase{"05/3/", Qt::Key_Slash, "05/03/"},
    EditDataCompletionCase{"05/12", Qt::Key_2, "05/12/"},
    // Two digits of a year are the whole year only once it is closed.
    EditDataCompletionCase{"05/03/24", Qt::Key_4, "05/03/24"},
    EditDataCompletionCase{"05/03/99", Qt::Key_9, "05/03/99"},
    EditDataCompletionCase{"05/03/999", Qt::Key_9, "05/03/999"},
    EditDataCompletionCase{"05/03/9999", Qt::Key_9, "05/03/9999"},
    EditDataCompletionCase{"05/03/1899", Qt::Key_9, "05/03/1899"},
    EditDataCompletionCase{"05/03/0049", Qt::Key_9, "05/03/0049"},
    EditDataCompletionCase{"05/03/0000", Qt::Key_0, "errore3"},
    EditDataCompletionCase{"29/02/23", Qt::Key_3, "29/02/23"},
    EditDataCompletionCase{"29/02/2023", Qt::Key_3, "errore3"},
    EditDataCompletionCase{"29/02/2400", Qt::Key_0, "29/02/2400"},
    EditDataCompletionCase{"05/03/24", Qt::Key_4, "05/03/2024", true},
    EditDataCompletionCase{"05/03/98", Qt::Key_8, "05/03/1998", true},
    EditDataCompletionCase{"05/03/50", Qt::Key_0, "05/03/1950", true},
    EditDataCompletionCase{"05/03/49", Qt::Key_9, "05/03/2049", true},
    EditDataCompletionCase{"05/03/00", Qt::Key_0, "05/03/2000", true},
    EditDataCompletionCase{"05/03/5", Qt::Key_5, "05/03/2005", true},
    EditDataCompletionCase{"05/03/9999", Qt::Key_9, "05/03/9999", true},
    EditDataCompletionCase{"05/03/202", Qt::Key_2, "errore3", true},
    EditDataCompletionCase{"29/02/23", Qt::Key_3, "errore3", true},
    EditDataCompletionCase{"05/03/", Qt::Key_Slash, "05/03/", true},
    EditDataCompletionCase{"05/3", Qt::Key_3, "05/3", true},
    // A "/" after the year closes it, and counts once.
    EditDataCompletionCase{"05/03/24/", Qt::Key_Slash, "05/03/2024"},
    EditDataCompletionCase{"05/03/2024/", Qt::Key_Slash, "05/03/2024"},
    EditDataCompletionCase{"05/03/202/", Qt::Key_Slash, "errore3"},
    EditDataCompletionCase{"05/03/20", Qt::Key_0, "05/03/20"},
    EditDataCompletionCase{"05/03/19", Qt::Key_9, "05/03/19"},
    // The end of a spreadsheet's cell, pasted with its date, is dropped.
    EditDataCompletionCase{"31/12/2025\n", Qt::Key_V, "31/12/2025", true},
    EditDataCompletionCase{"31/12/2025\r\n", Qt::Key_V, "31/12/2025", true},
    EditDataCompletionCase{"31/12/25\t", Qt::Key_V, "31/12/2025", true},
    EditDataCompletionCase{"31/12/2025\t01/01/2026", Qt::Key_V, "errore3", true},
    EditDataCompletionCase{"05/03/2a", Qt::Key_A, "errore3"},
    EditDataCompletionCase{"05/03/-5", Qt::Key_5, "errore3"},
    // Blanks around a "/" are the date reader's: a part may follow them.
    EditDataCompletionCase{"05/03/ 5", Qt::Key_5, "05/03/5"},
    EditDataCompletionCase{"05/03/ 5", Qt::Key_5, "05/03/2005", true},
    EditDataCompletionCase{"05/03/2 5", Qt::Key_5, "errore3"},
    EditDataCompletionCase{"05/03/202", Qt::Key_2, "05/03/202"},
    EditDataCompletionCase{"05/03/2024", Qt::Key_4, "05/03/2024"},
    EditDataCompletionCase{"05", Qt::Key_Backspace, "05"},
    EditDataCompletionCase{"57", Qt::Key_Delete, "57"},
    EditDataCompletionCase{"05/31", Qt::Key_Left, "05/31"},
    EditDataCompletionCase{"05/03/24", Qt::Key_Right, "05/03/24"},
    EditDataCompletionCase{"05", Qt::Key_Cancel, "05"}));

TEST(EditDataTest, DigitsToNumberSkipsEverythingElse)
{
    const struct { const char* text; int number; } cases[] = {
        {"", 0}, {"ab", 0}, {"7", 7}, {"5/", 5}, {"/5", 5}, {"12", 12}, {"1a2", 12}, {"09", 9}};
    for (const auto& c : cases)
        EXPECT_EQ(CifreInNumero(c.text), c.number) << c.text;
}

struct EditDataTypingCase {
    const char* typed;
    const char* text;
    const char* selected; // what the next key replaces
    bool pasted = false;
};

TEST(EditDataTest, TypingCompletesTheDateAndSelectsWhatIsWrong)
{
    const EditDataTypingCase cases[] = {
        {"05032024", "05/03/2024", ""},
        {"050398", "05/03/98", ""},
        {"050320", "05/03/20", ""},
        {"5/3/24", "05/03/24", ""},
        {"5/3/24/", "05/03/2024", ""},
        // Four digits of a year are the year typed, whatever it is.
        {"31129999", "31/12/9999", ""},
        {"31/12/9999", "31/12/9999", ""},
        {"01/01/2100", "01/01/2100", ""},
        {"01/01/1899", "01/01/1899", ""},
        {"15/08/1850", "15/08/1850", ""},
        {"01/01/0049", "01/01/0049", ""},
        {"20110512", "20/11/0512", ""},
        {"123", "12/3", ""},
        {"5", "5", ""},
        {"57", "57", "57"},
        {"0531", "05/31", "31"},
        {"05034a", "05/03/4a", "4a"},
        // A "/" typed after the one the completion wrote counts once.
        {"31/12/2025", "31/12/2025", ""},
        {"5//6//21", "05/06/21", ""},
        {"5//6//21//", "05/06/2021", ""},
        // Each part from its own digits; a date that does not exist refused.
        {"01/13", "01/13", "13"},
        {"3104", "31/04", "04"},
        // A wrong part typed on with a "/" keeps what follows after it,
        // until the user deletes or selects.
        {"01/13/1000", "01/13/1000", "13/1000"},
        {"31/04/2021", "31/04/2021", "04/2021"},
        {"01/13/0512", "01/13/0512", "13/0512"},
        {"0113", "01/13", "13"},
        {"011312", "01/12/", ""},
        {"29022023", "29/02/2023", "2023"},
        {"05/03/20245", "05/03/20245", "20245"},
        // A character no date has is kept, and what follows with it.
        {"2021-06-05", "20/-06-05", "-06-05"},
        {"10.30", "10/.30", ".30"},
        // A text pasted is completed whole, to the date the module's date
        // reader reads in it.
        {"5/6/2021", "05/06/2021", "", true},
        {"31122025", "31/12/2025", "", true},
        {"5/6/21", "05/06/2021", "", true},
        {"5/13/2021", "05/13/2021", "13/2021", true},
        {"31/12/9999", "31/12/9999", "", true},
        {"31/12/2025\n", "31/12/2025", "", true},
        {"31/12/2025\r\n", "31/12/2025", "", true},
        {"311225\t", "31/12/2025", "", true},
        // Blanks where the date reader allows them: around a "/" and around
        // the date, typed or pasted; between the digits of a part, none.
        {"05 / 06 / 2021", "05/06/2021", ""},
        {"05 / 06 / 2021", "05/06/2021", "", true},
        {" 5 /6/ 21 ", "05/06/2021", "", true},
        {"05/06/2021 ", "05/06/2021", "", true},
        {"05 06 2021", "05/ 06 2021", " 06 2021", true},
        {"05/06/20 21", "05/06/20 21", "20 21", true},
    };
    for (const EditDataTypingCase& c : cases) {
        TEditData edit;
        edit.show();
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(c.typed);
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            QDate read;
            EXPECT_EQ(edit.Data(), TryStrToDate(c.typed, read) ? read : QDate()) << c.typed;
        } else
            QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.text) << c.typed;
        EXPECT_EQ(edit.selectedText(), c.selected) << c.typed;
        if (edit.selectedText().isEmpty()) {
            EXPECT_EQ(edit.cursorPosition(), edit.text().size()) << c.typed;
        }
    }
}

// The year is completed when the date is closed, never before: by leaving
// the field (Tab, a click elsewhere), by Enter, by a "/" after it. The date
// read is the same before and after: the closing only shows it whole.
TEST(EditDataTest, ATwoDigitYearIsCompletedWhenTheFieldIsLeft)
{
    struct Caso {
        const char* typed;
        int chiusura; // the key that closes, 0: a click on another control
        const char* text;
        QDate date;
    };
    const Caso cases[] = {
        {"311299", Qt::Key_Tab, "31/12/1999", QDate(1999, 12, 31)},
        {"311299", Qt::Key_Backtab, "31/12/1999", QDate(1999, 12, 31)},
        {"311299", 0, "31/12/1999", QDate(1999, 12, 31)},
        {"5/3/24", Qt::Key_Return, "05/03/2024", QDate(2024, 3, 5)},
        {"5/3/24", Qt::Key_Enter, "05/03/2024", QDate(2024, 3, 5)},
        {"050349", Qt::Key_Tab, "05/03/2049", QDate(2049, 3, 5)},
        {"31129999", Qt::Key_Tab, "31/12/9999", QDate(9999, 12, 31)},
        {"01010049", Qt::Key_Tab, "01/01/0049", QDate(49, 1, 1)},
        // Wrong or half typed: left as it is, and no date.
        {"05/03/202", Qt::Key_Tab, "05/03/202", QDate()},
        {"290223", Qt::Key_Tab, "29/02/23", QDate()},
        {"123", Qt::Key_Tab, "12/3", QDate()},
    };
    for (const Caso& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " closed by " << c.chiusura);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new TEditData(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        QTest::keyClicks(edit, c.typed);
        const QDate typed = edit->Data();
        EXPECT_EQ(typed, c.date) << "while typed, as " << edit->text().toStdString();
        if (c.chiusura)
            QTest::keyClick(edit, Qt::Key(c.chiusura));
        else
            QTest::mouseClick(other, Qt::LeftButton);
        EXPECT_EQ(edit->text(), c.text);
        EXPECT_EQ(edit->Data(), c.date);
    }
}

// Swept across the bounds of every part: the keys typed into the field and
// the field left give the date the module's reader reads in the same keys
// (as a list cell or a search box would take them), the year as typed, or
// no date in both. A wrong day or month typed as digits alone is the one
// exception: the digits after it replace it, as the field's selection
// offers (the user retyping the part shown wrong).
TEST(EditDataTest, TheFieldLeftHoldsTheDateTheReaderReadsInTheSameKeys)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TEditData(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    const char* anni[] = {"0000", "0001", "0049", "0050", "0099", "0100", "0512", "0999", "1000", "1582", "1899", "1900",
        "1949", "1950", "1999", "2000", "2023", "2024", "2049", "2050", "2099", "2100", "2400", "9998", "9999", "00",
        "01", "19", "20", "23", "24", "49", "50", "99"};
    int letti = 0;
    for (const int giorno : {1, 9, 28, 29, 30, 31})
        for (const int mese : {1, 2, 4, 9, 12, 13})
            for (const char* anno : anni)
                for (const int forma : {0, 1, 2}) {
                    if (forma == 0 && (mese > 12 || giorno > QDate(2000, mese, 1).daysInMonth()))
                        continue;
                    // ddMMyyyy, dd/MM/yyyy, d/M/yyyy
                    const int cifre = forma == 2 ? 1 : 2;
                    const QString separatore = forma == 0 ? "" : "/";
                    const QString tasti = QString::number(giorno).rightJustified(cifre, u'0') + separatore
                        + QString::number(mese).rightJustified(cifre, u'0') + separatore + anno;
                    SCOPED_TRACE(tasti.toStdString());
                    const int a = QString(anno).toInt();
                    const QDate attesa = QDate::isValid(strlen(anno) == 2 ? TwoDigitYear(a) : a, mese, giorno)
                        ? QDate(strlen(anno) == 2 ? TwoDigitYear(a) : a, mese, giorno)
                        : QDate();
                    edit->clear();
                    edit->setFocus();
                    QTest::keyClicks(edit, tasti);
                    QTest::keyClick(edit, Qt::Key_Tab);
                    ASSERT_TRUE(other->hasFocus());
                    EXPECT_EQ(edit->Data(), attesa) << "the field shows " << edit->text().toStdString();
                    EXPECT_EQ(StrToDateDef(tasti), attesa);
                    if (attesa.isValid()) {
                        EXPECT_EQ(edit->text(), attesa.toString("dd/MM/yyyy"));
                        ++letti;
                    }
                }
    EXPECT_GT(letti, 500);
}

// A menu opened on the field or another window in front leaves the year
// open: more of it may still be typed.
TEST(EditDataTest, AYearTypedOnAfterAnotherWindowIsTheYearTyped)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TEditData(&window);
    layout->addWidget(edit);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QTest::keyClicks(edit, "311299");
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &away);
    QFocusEvent menu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &menu);
    EXPECT_EQ(edit->text(), "31/12/99");
    QTest::keyClicks(edit, "99");
    EXPECT_EQ(edit->text(), "31/12/9999");
    EXPECT_EQ(edit->Data(), QDate(9999, 12, 31));
}

// After a wrong part typed on, Backspace removes it with what follows, and
// the keys typed then make the date again.
TEST(EditDataTest, AWrongPartTypedOnIsMendedByDeletingIt)
{
    TEditData edit;
    edit.show();
    QTest::keyClicks(&edit, "01/13/20");
    ASSERT_EQ(edit.selectedText(), "13/20");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "01/");
    QTest::keyClicks(&edit, "12/20");
    EXPECT_EQ(edit.text(), "01/12/20");
    EXPECT_EQ(edit.Data(), QDate(2020, 12, 1));
    // The user's own selection of it is replaced by the next key.
    edit.clear();
    QTest::keyClicks(&edit, "01/13/20");
    edit.setSelection(3, 2);
    QTest::keyClicks(&edit, "12");
    EXPECT_EQ(edit.text(), "01/12/20");
    EXPECT_EQ(edit.Data(), QDate(2020, 12, 1));
}

TEST(EditDataTest, BackspaceAndArrowsAreLeftAlone)
{
    TEditData edit;
    edit.show();
    QTest::keyClicks(&edit, "05");
    ASSERT_EQ(edit.text(), "05/");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "05");
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(edit.cursorPosition(), 1) << "the caret stays where the arrow put it";
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "0");
}

TEST(EditDataTest, BoundEditShowsTheDateFieldAndWritesTheCompletedDateBack)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QDate(2024, 3, 5));
    TDBEditData edit;
    edit.show();
    QDataWidgetMapper mapper;
    mapper.setModel(&model);
    mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper.addMapping(&edit, 0);
    mapper.toFirst();
    EXPECT_EQ(edit.text(), "05/03/2024");

    edit.clear();
    QTest::keyClicks(&edit, "010198");
    EXPECT_EQ(edit.text(), "01/01/98") << "the year still open";
    ASSERT_TRUE(mapper.submit());
    EXPECT_EQ(model.data(model.index(0, 0)), QVariant(QDate(1998, 1, 1)));

    edit.setText("31/02/1998");
    ASSERT_TRUE(mapper.submit());
    EXPECT_FALSE(model.data(model.index(0, 0)).toDate().isValid()) << "no date is stored for a text that is not one";
}

TEST(InsDataFormTest, ShowsTheInitialDateAndAcceptsOnlyAValidDate)
{
    TInsDataForm empty(nullptr, "Data", "Data di scadenza", QDate());
    EXPECT_EQ(empty.windowTitle(), "Data");
    EXPECT_EQ(empty.LabelInfo->text(), "Data di scadenza");
    EXPECT_TRUE(empty.EditValoreData->text().isEmpty());
    EXPECT_FALSE(empty.GetData().isValid());

    TInsDataForm form(nullptr, "Data", "Inserire una data", QDate(2024, 3, 5));
    EXPECT_EQ(form.EditValoreData->text(), "05/03/2024");
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog&) {
        form.EditValoreData->clear();
        form.ButtonOk->click();
        form.EditValoreData->setText("31/02/2024");
        form.ButtonOk->click();
        EXPECT_TRUE(form.isVisible());
        form.EditValoreData->clear();
        QTest::keyClicks(form.EditValoreData, "290224");
        form.ButtonOk->click();
        EXPECT_FALSE(form.isVisible());
        return form.result();
    });
    dialogs.ExpectMessage("Inserire una data", MessageKind::Warning);
    dialogs.ExpectMessage("Inserire una data valida", MessageKind::Warning);
    EXPECT_EQ(Dialogs().ExecModal(form), QDialog::Accepted);
    EXPECT_EQ(form.GetData(), QDate(2024, 2, 29));

    dialogs.HandleModal([](QDialog& shown) {
        shown.findChild<QPushButton*>("ButtonCancel")->click();
        return shown.result();
    });
    EXPECT_EQ(Dialogs().ExecModal(form), QDialog::Rejected);
}

} // namespace

/*
 * Checks the modal prompt opened by ChiediSDI, which takes a code of exactly seven characters.
 * Each case scripts the dialog through HandleModal before the blocking call, then compares the
 * return value and the caller's string, which changes only on acceptance.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "masterdata/customers/InsSDIForm.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

struct CasoSDI {
    QString digitato;
    bool accettato;
};

TEST(InsSDIFormTest, OkTakesOnlySevenCharactersAndCancelKeepsTheCode)
{
    const CasoSDI casi[] = {{"M5UXCR1", true}, {"ABC123", false}, {"ABCD1234", false}, {"", false}, {"0000000", true}};
    for (const CasoSDI& caso : casi) {
        SCOPED_TRACE(caso.digitato.toStdString());
        ScriptedDialogs dialogs;
        QString codice = "VECCHIO";
        dialogs.HandleModal([&](QDialog& dialogo) {
            EXPECT_EQ(dialogo.windowTitle(), "Inserimento SDI");
            auto* edit = dialogo.findChild<QLineEdit*>("EditSDI");
            EXPECT_EQ(edit->text(), "VECCHIO");
            edit->selectAll();
            // Typing an empty string would leave VECCHIO in place, and its seven characters would
            // be accepted, so the empty case deletes the selection instead.
            if (caso.digitato.isEmpty())
                QTest::keyClick(edit, Qt::Key_Delete);
            else
                QTest::keyClicks(edit, caso.digitato);
            // The warning opens while the click below is still running, so it has to be announced
            // before.
            if (!caso.accettato)
                dialogs.ExpectMessage("I caratteri non sono 7", MessageKind::Warning);
            QTest::mouseClick(dialogo.findChild<QPushButton*>("ButtonOk"), Qt::LeftButton);
            EXPECT_EQ(dialogo.isVisible(), !caso.accettato); // a wrong code keeps the dialog open
            return dialogo.result();
        });
        EXPECT_EQ(ChiediSDI(codice), caso.accettato);
        EXPECT_EQ(codice, caso.accettato ? caso.digitato : "VECCHIO");
    }
    ScriptedDialogs dialogs;
    QString codice = "ABC1234";
    dialogs.HandleModal([](QDialog& dialogo) {
        // The new text has a valid length, so only Cancel can explain the unchanged code.
        dialogo.findChild<QLineEdit*>("EditSDI")->setText("XYZ9876");
        SaveScreenshot(dialogo, "InsSDIForm");
        QTest::mouseClick(dialogo.findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
        return dialogo.result();
    });
    EXPECT_FALSE(ChiediSDI(codice));
    EXPECT_EQ(codice, "ABC1234");
}

} // namespace

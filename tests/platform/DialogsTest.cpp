/*
 * Exercises the dialog service both without windows and with real ones. The scripted tests queue
 * answers on a ScriptedDialogs object, which becomes the service behind Dialogs() for its
 * lifetime, then call that service and compare the replies and the recorded dialogs. The Qt tests
 * call QtDialogService directly. Its boxes hold the caller in a nested event loop, so whatever is
 * to answer a box must be set up with timers before the call. Those timers look up the active
 * modal widget, act on it and let the call return.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"

namespace {

// Seven expectations are queued and seven calls use them up in the same order, so entry n of the
// record belongs to call n, counting from 0.
TEST(ScriptedDialogsTest, AnswersInOrderAndRecordsEveryDialog)
{
    ScriptedDialogs dialogs;
    // A fragment is enough: "creazione" is found inside "Effettuata creazione data base".
    dialogs.ExpectMessage("creazione", MessageKind::Information);
    dialogs.AnswerConfirm(true, "Procedo");
    // Without a fragment the answer fits whatever the confirmation asks, here "Sicuro?".
    dialogs.AnswerConfirm(false);
    // The answer is a zero-based button index, so 2 stands for "Terzo" among three choices.
    dialogs.AnswerQuestion(2);
    dialogs.AnswerInput(QStringLiteral("SRV"), "computer");
    // An empty optional plays the user who cancels: InputQuery returns false and the caller's
    // string keeps "prima".
    dialogs.AnswerInput(std::nullopt);
    // The handler runs while the dialog is visible and can fill its children. The number it
    // returns comes back both from ExecModal and from the dialog's own result().
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_TRUE(dialog.isVisible());
        dialog.findChild<QLineEdit*>("Edit1")->setText("SRV");
        return 1;
    });

    Dialogs().ShowMessage(MessageKind::Information, "Effettuata creazione data base");
    EXPECT_TRUE(Dialogs().Confirm("Procedo con l'importazione?"));
    EXPECT_FALSE(Dialogs().Confirm("Sicuro?", "Conferma"));
    EXPECT_EQ(Dialogs().Question("Quale listino?", {"Primo", "Secondo", "Terzo"}), 2);
    QString answered = "prima";
    EXPECT_TRUE(Dialogs().InputQuery("Server", "Nome del computer", answered));
    EXPECT_EQ(answered, "SRV");
    QString kept = "prima";
    EXPECT_FALSE(Dialogs().InputQuery("Server", "Lettera", kept));
    EXPECT_EQ(kept, "prima");
    QDialog form;
    form.setWindowTitle("Non trovato dati.ini");
    // The form owns the edit and outlives the ExecModal call, so the text written by the handler
    // can still be read through this pointer afterwards.
    auto* edit = new QLineEdit(&form);
    edit->setObjectName("Edit1");
    EXPECT_EQ(Dialogs().ExecModal(form), 1);
    EXPECT_EQ(edit->text(), "SRV");
    EXPECT_EQ(form.result(), 1);
    EXPECT_FALSE(form.isVisible());

    const QList<ScriptedDialogs::ShownDialog>& shown = dialogs.Shown();
    // Has to be fatal: with fewer entries the indexing below would run past the end of the list.
    ASSERT_EQ(shown.size(), 7);
    EXPECT_EQ(shown[0].sort, ScriptedDialogs::Sort::Message);
    EXPECT_EQ(shown[0].kind, MessageKind::Information);
    EXPECT_EQ(shown[0].text, "Effettuata creazione data base");
    EXPECT_EQ(shown[2].sort, ScriptedDialogs::Sort::Confirm);
    EXPECT_EQ(shown[2].caption, "Conferma");
    EXPECT_EQ(shown[3].sort, ScriptedDialogs::Sort::Question);
    EXPECT_EQ(shown[4].sort, ScriptedDialogs::Sort::Input);
    EXPECT_EQ(shown[4].caption, "Server");
    EXPECT_EQ(shown[4].text, "Nome del computer");
    EXPECT_EQ(shown[6].sort, ScriptedDialogs::Sort::Modal);
    // A modal window has no message of its own, so its title is recorded as the caption, and
    // "QDialog" as the text for this plain dialog.
    EXPECT_EQ(shown[6].caption, "Non trovato dati.ini");
    EXPECT_EQ(shown[6].text, "QDialog");
}

// Scopes end in reverse order, so the inner object hands the service back to the outer one, and
// the outer one to the default.
TEST(ScriptedDialogsTest, InstallsItselfAndRestoresThePreviousService)
{
    {
        ScriptedDialogs outer;
        {
            ScriptedDialogs inner;
            EXPECT_EQ(&Dialogs(), &inner);
        }
        EXPECT_EQ(&Dialogs(), &outer);
    }
    // Nobody can see an offscreen window: the default service writes to the console.
    EXPECT_NE(dynamic_cast<ConsoleDialogService*>(&Dialogs()), nullptr);
}

// Each case makes exactly one failure whose text holds the fragment.
TEST(ScriptedDialogsTest, UnexpectedDialogsFailTheTest)
{
    struct Case {
        const char* name;
        // Each body creates its own ScriptedDialogs, so the destructor's report on unused
        // expectations also falls within the run being checked.
        std::function<void()> run;
        const char* fragment;
    };
    const Case cases[] = {
        {"message nobody expects",
         [] {
             ScriptedDialogs dialogs;
             Dialogs().ShowMessage(MessageKind::Error, "Errore inatteso");
         },
         "Unexpected error message \"Errore inatteso\""},
        {"other text",
         [] {
             ScriptedDialogs dialogs;
             dialogs.ExpectMessage("Salvato");
             // The mismatch uses up the expectation. If "Salvato" stayed queued, the destructor
             // would add a second failure and the case would no longer make exactly one.
             Dialogs().ShowMessage(MessageKind::Information, "Errore di scrittura");
         },
         "\"Errore di scrittura\" instead of message \"Salvato\""},
        {"other kind",
         [] {
             ScriptedDialogs dialogs;
             dialogs.ExpectMessage("Attenzione", MessageKind::Warning);
             // The text does contain "Attenzione"; the differing kind alone is enough to fail.
             Dialogs().ShowMessage(MessageKind::Error, "Attenzione: disco pieno");
         },
         "error message \"Attenzione: disco pieno\" instead of warning message"},
        {"confirmation nobody expects is answered No",
         [] {
             ScriptedDialogs dialogs;
             // A wrong reply would make this check fail too, giving two failures, so the count of
             // one also proves the answer was No.
             EXPECT_FALSE(Dialogs().Confirm("Cancellare il record?"));
         },
         "Cancellare il record?"},
        {"other sort of dialog keeps the expectation",
         [] {
             ScriptedDialogs dialogs;
             dialogs.AnswerConfirm(true);
             // The question gets -1 and leaves the queued confirmation in place. The next call
             // then receives its true, and nothing is left over at the end.
             EXPECT_EQ(Dialogs().Question("Quale?", {"A", "B"}), -1);
             EXPECT_TRUE(Dialogs().Confirm("Procedo?"));
         },
         "question \"Quale?\" while waiting for confirmation"},
        {"input box nobody expects is cancelled",
         [] {
             ScriptedDialogs dialogs;
             QString value = "prima";
             EXPECT_FALSE(Dialogs().InputQuery("Server", "Nome del computer", value));
             EXPECT_EQ(value, "prima");
         },
         "Nome del computer"},
        {"modal dialog nobody expects is rejected",
         [] {
             ScriptedDialogs dialogs;
             QDialog dialog;
             EXPECT_EQ(Dialogs().ExecModal(dialog), QDialog::Rejected);
         },
         "Unexpected modal dialog"},
        {"expectation left over",
         [] {
             ScriptedDialogs dialogs;
             // No dialog is opened at all; the failure comes from the destructor when the lambda
             // returns.
             dialogs.ExpectMessage("Mai mostrato");
         },
         "message \"Mai mostrato\" was never shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The non-fatal form of this macro may use local variables such as c, which its fatal
        // counterpart can't.
        EXPECT_NONFATAL_FAILURE(c.run(), c.fragment);
    }
}

// Acts on the next modal window while the code under test waits in its event
// loop: optionally fills it, then clicks the button with the given text. A
// missing button, or no modal window within the time limit, fails the test and
// rejects the dialog, so a broken test fails instead of hanging.
class DialogsTestOperator final {
public:
    // Must be constructed before the call that opens the dialog, since that call doesn't return
    // until the dialog is closed. The timers only fire once an event loop runs, which is the one
    // the dialog starts.
    explicit DialogsTestOperator(QString button, std::function<void(QWidget&)> fill = {})
        : button_(std::move(button)),
          fill_(std::move(fill))
    {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { Operate(); });
        poll_.start(10);
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, &deadline_, [this] {
            poll_.stop();
            ADD_FAILURE() << "No modal dialog answered in time";
            // The cast yields null both when no modal window is active and when the active one
            // isn't a QDialog, so reject() is skipped in either case.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        // Operate() doesn't stop this timer, so it still covers a dialog that stays open after the
        // click. It ends with the object, which should therefore go out of scope soon after the
        // call returns.
        deadline_.start(10000);
    }

    // Filled in by Operate(), so these are meaningful only after the blocking call has returned.
    // text and icon are set for a QMessageBox alone; an input dialog leaves them empty and NoIcon.
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;

private:
    void Operate()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // The window may not be up yet at the first ticks; polling simply goes on.
        if (!modal)
            return;
        // One operator answers one dialog. Stopping first also keeps a later tick from entering
        // here again should the fill or the click run an event loop.
        poll_.stop();
        title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->text();
            icon = box->icon();
        }
        // Filling comes before the click, because the click ends the dialog and its input is taken
        // then.
        if (fill_)
            fill_(*modal);
        QAbstractButton* target = nullptr;
        // The loop doesn't stop at the match, so that buttons lists every button for the tests and
        // for the failure text.
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            buttons.append(button->text());
            if (button->text() == button_)
                target = button;
        }
        if (target) {
            target->click();
            return;
        }
        ADD_FAILURE() << "No button \"" << button_.toStdString() << "\" among " << buttons.join(", ").toStdString();
        // Rejecting lets the blocked caller return, so the test can finish with the failure
        // reported above.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    }

    QString button_;
    std::function<void(QWidget&)> fill_;
    QTimer poll_;
    QTimer deadline_;
};

TEST(QtDialogsTest, ConfirmAsksSiOrNo)
{
    QtDialogService qt;
    // Deduction turns both literals into const char*, so the two pairs share one type although the
    // strings differ in length.
    for (const auto& [button, yes] : {std::pair{"Sì", true}, std::pair{"No", false}}) {
        SCOPED_TRACE(button);
        DialogsTestOperator person(QString::fromUtf8(button));
        EXPECT_EQ(qt.Confirm("Procedo?"), yes);
        EXPECT_EQ(person.text, "Procedo?");
        EXPECT_EQ(person.title, QGuiApplication::applicationDisplayName());
        EXPECT_EQ(person.icon, QMessageBox::Question);
        // Sorted so that the check doesn't depend on the order in which the buttons are found
        // among the children.
        person.buttons.sort();
        EXPECT_EQ(person.buttons, QStringList({"No", "Sì"}));
    }
}

// Closing a question answers none of its buttons: a caller that takes
// "No" to drop work is never told "No" by a box the user only closed.
TEST(QtDialogsTest, AQuestionClosedWithEscapeOrItsCloseButtonAnswersNoButton)
{
    QtDialogService qt;
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "the close button");
        // DialogsTestOperator always ends by clicking a button, which is what must not happen
        // here, so this test drives the box with timers of its own.
        QTimer poll, deadline;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        // A box that stays open is answered "No", failing the test rather than hanging it.
        QObject::connect(&deadline, &QTimer::timeout, &deadline, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == "No")
                        button->click();
        });
        poll.start(10);
        deadline.start(10000);
        // -1 can't be confused with a choice: "Sì" would be 0 and "No" 1.
        EXPECT_EQ(qt.Question("Salvare gli aggiornamenti?", {"Sì", "No"}), -1);
    }
}

TEST(QtDialogsTest, MessagesShowTheirKindAndAnOkButton)
{
    QtDialogService qt;
    const std::pair<MessageKind, QMessageBox::Icon> kinds[] = {
        {MessageKind::Information, QMessageBox::Information},
        {MessageKind::Warning, QMessageBox::Warning},
        {MessageKind::Error, QMessageBox::Critical},
    };
    for (const auto& [kind, icon] : kinds) {
        // A fresh operator for each round, as its polling stops after the first dialog.
        DialogsTestOperator person("OK");
        qt.ShowMessage(kind, "Impossibile azzerare la tabella!", "Tabelle");
        EXPECT_EQ(person.icon, icon);
        EXPECT_EQ(person.text, "Impossibile azzerare la tabella!");
        EXPECT_EQ(person.title, "Tabelle");
        EXPECT_EQ(person.buttons, QStringList({"OK"}));
    }
}

TEST(QtDialogsTest, QuestionAndInputQueryReturnTheAnswer)
{
    QtDialogService qt;
    {
        DialogsTestOperator person("Secondo");
        EXPECT_EQ(qt.Question("Quale listino?", {"Primo", "Secondo", "Terzo"}), 1);
    }
    {
        // The input dialog's only handle is the type of its edit field, so the lookup goes by
        // class and not by object name.
        DialogsTestOperator person("OK", [](QWidget& dialog) { dialog.findChild<QLineEdit*>()->setText("SRV"); });
        QString value = "prima";
        EXPECT_TRUE(qt.InputQuery("Server", "Nome del computer", value));
        EXPECT_EQ(value, "SRV");
        EXPECT_EQ(person.title, "Server");
    }
    {
        // The same text is typed as before, so the unchanged "prima" shows that cancelling
        // discards what was entered.
        DialogsTestOperator person("Annulla", [](QWidget& dialog) { dialog.findChild<QLineEdit*>()->setText("SRV"); });
        QString value = "prima";
        EXPECT_FALSE(qt.InputQuery("Server", "Nome del computer", value));
        EXPECT_EQ(value, "prima");
    }
}

} // namespace

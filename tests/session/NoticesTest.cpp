/*
 * Runs the session's notice windows as modal dialogs with a scripted user. A test registers a
 * handler and the messages it expects on a ScriptedDialogs, then calls ExecModal; the handler
 * types, clicks and returns the form's result. The password notices check the typed text against
 * the UTENTI row of the session's user, which SetUp writes to a fresh database. Picture and icon
 * files are read from the Grafica folder made there too.
 */
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/db/Query.h"
#include "platform/sys/ProgramFolder.h"
#include "session/ComunicazioneForm.h"
#include "session/ErroreZuvuvoForm.h"
#include "session/SegnalazImmagineForm.h"
#include "session/SegnalazSvegliaForm.h"
#include "session/SegnalazZuvuvo2Form.h"
#include "session/SegnalazZuvuvoForm.h"
#include "session/TabXForm.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// A session of user 2 ("ROSSI", password "Segreto") or user 3 ("VERDI", no
// password) on a user database in the test's own program folder.
class NoticesTest : public WorkFolderTest {
protected:
    // The base SetUp has to come first: the current directory becomes the program folder, and the
    // relative folders are created under it.
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        SetProgramFolder(QDir::currentPath());
        QDir().mkpath("user");
        QDir().mkpath("Grafica");
        MakeSchemaDatabase(Path("user/user.fdb"), "user");
        Database users;
        users.SetDatabaseName(Path("user/user.fdb"));
        users.Open();
        Transaction own(&users);
        Query insert(&users, &own);
        insert.SetSQL("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE) VALUES (:CODICE, :NOME, :PWD)");
        const struct { int number; const char* name; const char* password; } rows[] = {
            {2, "ROSSI", "Segreto"}, {3, "VERDI", ""}};
        for (const auto& row : rows) {
            insert.ParamByName("CODICE").SetInteger(row.number);
            insert.ParamByName("NOME").SetString(row.name);
            // An empty password is stored as NULL, not as an empty string, so VERDI stands for a
            // user who has none.
            insert.ParamByName("PWD").SetValue(*row.password ? QVariant(row.password) : QVariant());
            insert.ExecQuery();
        }
        // Without the commit the rows would stay invisible to the connections the sessions open
        // later.
        own.Commit();
    }

    void TearDown() override
    {
        SetProgramFolder({});
        WorkFolderTest::TearDown();
    }

    static std::shared_ptr<TTabXForm> Session(int user)
    {
        auto hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(user);
        return hub;
    }
};

// Types `typed` (when given) and presses the button; what the form answered,
// or -1 when it stayed open.
int NoticePressAfterTyping(QDialog& form, const char* button, const char* typed)
{
    // The handler has to be registered before ExecModal, which is what runs it.
    ScriptedDialogs dialogs;
    int answer = -1;
    dialogs.HandleModal([&](QDialog& shown) {
        if (typed)
            shown.findChild<QLineEdit*>("EditPassword")->setText(typed);
        // Widgets are found by object name, so one helper serves unrelated form classes. The name
        // must exist in the form, as the pointer is used unchecked.
        shown.findChild<QPushButton*>(button)->click();
        answer = shown.isVisible() ? -1 : shown.result();
        return answer;
    });
    Dialogs().ExecModal(form);
    return answer;
}

TEST_F(NoticesTest, YesNoNoticeAsksForTheUsersOwnPasswordOnlyWhenRequired)
{
    const auto rossi = Session(2);
    // The typed text must match exactly: "segreto" fails on case and "Segreto " on its trailing
    // blank, so the check neither folds case nor trims.
    const struct {
        bool required;
        const char* typed;
        const char* warning; // nullptr: answers Yes
    } cases[] = {
        {false, nullptr, nullptr},
        {true, "", "E' necessario inserire la password"},
        {true, "segreto", "Password errata"},
        {true, "Segreto ", "Password errata"},
        {true, "Segreto", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(no check)");
        TSegnalazZuvuvoForm form;
        EXPECT_FALSE(form.PasswordRichiesta());
        if (c.required)
            form.RichiediPassword(rossi);
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog&) {
            if (c.typed)
                form.EditPassword->setText(c.typed);
            form.ButtonSi->click();
            // A refused password leaves the form open with the box emptied. ButtonNo then closes
            // it without asking for a password, so a user can always decline.
            if (c.warning) {
                EXPECT_TRUE(form.isVisible());
                EXPECT_TRUE(form.EditPassword->text().isEmpty()) << "a refused password stays on screen";
                form.ButtonNo->click();
            }
            return form.result();
        });
        if (c.warning)
            dialogs.ExpectMessage(c.warning, MessageKind::Warning);
        EXPECT_EQ(Dialogs().ExecModal(form), c.warning ? NoticeNo : NoticeYes);
    }
}

TEST_F(NoticesTest, UserWithoutStoredPasswordIsLetGoAtOnce)
{
    TSegnalazZuvuvoForm yesNo;
    yesNo.RichiediPassword(Session(3));
    // The check was requested, yet nothing is typed and no message is expected: a NULL password
    // lets the user through, whereas an empty box for ROSSI brings a warning.
    EXPECT_EQ(NoticePressAfterTyping(yesNo, "ButtonSi", nullptr), NoticeYes);

    TSegnalazZuvuvo2Form ok;
    ok.RichiediPassword(Session(3));
    EXPECT_NE(NoticePressAfterTyping(ok, "ButtonOk", nullptr), -1);
}

TEST_F(NoticesTest, AFailedPasswordQueryIsShownAndTheNoticeStays)
{
    const auto rossi = Session(2);
    TSegnalazZuvuvoForm form;
    form.RichiediPassword(rossi);
    // The connection is closed after RichiediPassword, so the failure comes when ButtonSi runs the
    // query. The notice must then stay open as for a wrong password, but with an Error instead of
    // a Warning.
    rossi->IBDatabaseUser.Close();
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog&) {
        form.EditPassword->setText("Segreto");
        form.ButtonSi->click();
        EXPECT_TRUE(form.isVisible());
        form.ButtonNo->click();
        return form.result();
    });
    dialogs.ExpectMessage({}, MessageKind::Error);
    EXPECT_EQ(Dialogs().ExecModal(form), NoticeNo);
}

TEST_F(NoticesTest, PasswordNoticeCannotBeClosedWithoutThePassword)
{
    TSegnalazZuvuvo2Form free;
    EXPECT_NE(NoticePressAfterTyping(free, "ButtonOk", nullptr), -1) << "no check without the flag";

    TSegnalazZuvuvo2Form form;
    form.RichiediPassword(Session(2));
    ScriptedDialogs dialogs;
    // One typed text gives both messages, in this order. Escape checks "sbagliata", warns that it
    // is wrong and empties the box; close() then finds the box empty and warns that a password is
    // required. Both ways out therefore pass through the same check as ButtonOk.
    dialogs.HandleModal([&](QDialog&) {
        form.EditPassword->setText("sbagliata");
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        form.close();
        EXPECT_TRUE(form.isVisible());
        form.EditPassword->setText("Segreto");
        form.ButtonOk->click();
        EXPECT_FALSE(form.isVisible());
        return form.result();
    });
    dialogs.ExpectMessage("Password errata", MessageKind::Warning);
    dialogs.ExpectMessage("E' necessario inserire la password", MessageKind::Warning);
    Dialogs().ExecModal(form);
}

TEST_F(NoticesTest, AlarmNoticeAcknowledgesOrAsks)
{
    // The page selects the kind of notice: page 0 is only acknowledged and its ButtonOk gives
    // QDialog::Rejected, while page 1 answers Yes or No.
    const struct { int page; const char* button; int result; } cases[] = {
        {0, "ButtonOk", QDialog::Rejected}, {1, "ButtonSi", NoticeYes}, {1, "ButtonNo", NoticeNo}};
    for (const auto& c : cases) {
        TSegnalazSvegliaForm form;
        form.LabelAvviso->setText("Sveglia");
        form.NotebookSegnalazSveglia->setCurrentIndex(c.page);
        EXPECT_EQ(NoticePressAfterTyping(form, c.button, nullptr), c.result) << c.button;
    }
    TErroreZuvuvoForm error;
    EXPECT_EQ(error.windowTitle(), "Segnalazione");
    EXPECT_EQ(NoticePressAfterTyping(error, "ButtonChiudi", nullptr), QDialog::Rejected);
}

TEST_F(NoticesTest, PictureNoticeLoadsThePictureOfItsTypeWhenPresent)
{
    // Only Segnalazione1.jpg exists, and type 0 shows it. Types 1 and 3 have no picture, but their
    // notices must still open, with an empty image, and close on ButtonOk.
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save("Grafica/Segnalazione1.jpg", "JPG"));
    const struct { int type; bool shown; } cases[] = {{0, true}, {1, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TSegnalazImmagineForm form(nullptr, c.type);
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog&) {
            EXPECT_EQ(form.Image1->pixmap().isNull(), !c.shown);
            form.ButtonOk->click();
            EXPECT_FALSE(form.isVisible());
            return form.result();
        });
        Dialogs().ExecModal(form);
    }
}

TEST_F(NoticesTest, ProgressWindowShowsTheBarOnlyWhenAsked)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    ASSERT_TRUE(icon.save("Grafica/DUZOZAZ.ICO", "ICO"));
    TComunicazioneForm form(nullptr, "Calcolo in corso", false);
    // A child widget reports itself visible only while its window is shown, so without this call
    // the bar would look hidden even after MostraBarra(true).
    form.show();
    EXPECT_EQ(form.windowTitle(), "Comunicazione");
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_EQ(form.LabelMessaggio->text(), "Calcolo in corso");
    EXPECT_FALSE(form.BarraProgresso->isVisible());
    form.MostraBarra(true);
    EXPECT_TRUE(form.BarraProgresso->isVisible());
    // Positions up to 100 are shown as given, and 255 is held at 100.
    const struct { int position, shown; } positions[] = {{0, 0}, {40, 40}, {100, 100}, {255, 100}};
    for (const auto& p : positions) {
        form.ImpostaPosizione(p.position);
        EXPECT_EQ(form.BarraProgresso->value(), p.shown) << p.position;
    }
    form.ImpostaMessaggio("Stampa");
    EXPECT_EQ(form.LabelMessaggio->text(), "Stampa");
}

// Shown before a long wait that keeps the event loop away, the window has
// painted its message by the time the wait begins.
TEST(ComunicazioneFormTest, ShownAtOnceItHasPaintedBeforeTheWork)
{
    // Counts the paint events that reach the label. Returning false lets each event go on to the
    // label, so it still paints. The counter is declared before the form and so outlives the
    // widget it watches.
    struct ContaPitture : QObject {
        int pitture = 0;
        bool eventFilter(QObject*, QEvent* evento) override
        {
            pitture += evento->type() == QEvent::Paint;
            return false;
        }
    } conta;
    TComunicazioneForm form(nullptr, "Caricamento scadenze", false);
    form.LabelMessaggio->installEventFilter(&conta);
    // The test never runs the event loop itself, so the window must be exposed and painted by the
    // time this call returns. The filter is installed beforehand so that the first paint is
    // counted.
    form.MostraSubito();
    // windowHandle() is null until a native window exists, so it is tested before isExposed().
    EXPECT_TRUE(form.windowHandle() && form.windowHandle()->isExposed());
    EXPECT_GE(conta.pitture, 1);
}

} // namespace

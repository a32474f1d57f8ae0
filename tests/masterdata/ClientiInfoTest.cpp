/*
 * Drives the customer form's two Info pages, the read-only one and the edit one, through real
 * clicks and keystrokes against a small company database. The fixture fills three customers and
 * the work folder setting; a test adds settings or journal rows, calls Open, selects a customer
 * and then compares controls, messages and stored rows. Settings have to be written before Open,
 * because the session reads them when it is created. Messages are announced to ScriptedDialogs
 * before the click that raises them. The balance and the ledger are tried on both journals, the
 * one in the database and the desktop tables in the work folder.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "accounting/journal/PartitaForm.h"

#include "dataservices/ContabilitaDesktop.h"
#include "framework/DecodificaRitardata.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/common/ServiziAnagrafiche.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/customers/ClientiInfo.h"
#include "platform/format/Formats.h"
#include "support/ImportiDigitati.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The customer form of user 1 on the test's company database, the program
// folder beside it (where the sibling libraries are looked for) and a work
// folder for the desktop tables of the older accounting.
class ClientiInfoTest : public SessionFolderTest {
protected:
    // The base fixture goes first, since Path and the databases written to here come from it. The
    // three customers differ in their account: C1 has one that the tests put in the chart of
    // accounts, C2 has none, and C3 has one that stays out of the chart.
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // The closing slash matters: the table folders are made by plain concatenation, as in work
        // + "PCONTI".
        work = Path("lavoro") + "/";
        QDir().mkpath(work);
        UserExec("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (1, 'ACME', "
                 "'Directory di lavoro', '" + work + "', 3)");
        // INFO3 '1' and INFO4 '0' give one ticked and one clear box. INFO10 holds the code of
        // another customer, C3, so that decoding it has a name to find, GAMMA SNC.
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO, INFO3, INFO4, INFO5, INFO6, INFO9, INFO10, MAILORDINI, "
                    "REGISTRATOSUINTERNET, PFDATANASCITA, PFLUOGONASCITA) VALUES ('C1', 'ALFA SPA', '01000000001', '1', "
                    "'0', 12, 3.5, 'L´APE', 'C3', 'ordini@alfa.it', '1', '1970-02-28', 'Roma')");
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C2', 'SENZA CONTO SRL')");
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C3', 'GAMMA SNC', '01000000003')");
    }
    void TearDown() override
    {
        // The form is destroyed before the base teardown, because it works on the session and the
        // databases that the base fixture set up.
        form.reset();
        SessionFolderTest::TearDown();
    }

    // Name and value are joined into the SQL text as they are, so neither may contain an
    // apostrophe. A form that is already open does not see the new setting; call Open again after
    // it.
    void Setting(const QString& name, const QString& value)
    {
        CompanyExec("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), '" + name + "', '" + value + "')");
    }
    // Builds a new session and a new form on each call and replaces the previous form, so control
    // pointers taken earlier are dangling afterwards. The Info tab is brought to the front because
    // Click refuses a button that is not visible.
    TClientiForm& Open()
    {
        auto hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}, {"LavoroDir", "Directory di lavoro"}});
        form = std::make_unique<TClientiForm>(nullptr, hub);
        form->show();
        form->TabSetClienti->setCurrentIndex(TClientiForm::SchedaInfo);
        return *form;
    }
    QWidget* View() { return form->FrameClientiInfoEdit1_1(); }
    QWidget* Edit() { return form->FrameClientiInfoEdit2_1(); }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs
    // on with the old customer.
    void Select(const QString& code) { ASSERT_TRUE(form->Posiziona(code)); }
    QString Value(const QString& sql)
    {
        const auto rows = RowsOn(companyPath, sql);
        return rows.isEmpty() ? "<none>" : rows.first().first();
    }
    // Sends a real mouse click rather than calling click(). A disabled or hidden button would
    // swallow the event without a trace, so its state is asserted first.
    static void Click(QAbstractButton* button)
    {
        ASSERT_TRUE(button->isEnabled() && button->isVisible()) << button->objectName().toStdString();
        // A check box reacts only over its box and caption, and the widget may be much wider than
        // these. The click therefore lands 6 pixels from the left edge instead of in the centre.
        const bool box = qobject_cast<QCheckBox*>(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(6, button->height() / 2) : button->rect().center());
    }
    // Types key by key after emptying the field, so the field's own key handling takes part:
    // typing 1234.5 into EditInfo6 leaves 1234,5. Use setText where that handling has to be
    // bypassed.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Links a built library into the program folder under the name the form looks for. The two
    // names may differ, which lets one library stand in for another. QFile::link does not
    // overwrite, so an existing link has to be removed first.
    void Library(const QString& built, const QString& as)
    {
        ASSERT_TRUE(QFile::link(BuildFolder() + "/" + built, programFolder + as));
    }
    // The desktop tables of the older accounting, with these journal lines:
    // header (internal code, date, number, year) and lines of it.
    struct Line {
        // Equals the internal code of the header this line belongs to; the header decides whether
        // the line falls in the current year.
        qint64 registration;
        QString account, side;
        // Above 0 it marks a VAT line, of which the balance counts the tax and not the amount: {4,
        // 22, 122} adds 22.
        int vat;
        double tax, amount;
    };
    // Writes the three tables from scratch. The legacy balance test calls this once per case in
    // the same folder, and its labels come out right only if no line of the previous case is left.
    // The table objects close at the end of the function, before the form reads the files.
    void Desktop(const QStringList& accounts, const QList<std::tuple<qint64, QDate, qint64, QString>>& headers,
        const QList<Line>& lines)
    {
        QDir().mkpath(work + "PCONTI");
        QDir().mkpath(work + "PNOTA/PNOTAMOV");
        DesktopTable::Create(TabellaPContiDesktop(work), CampiPContiDesktop());
        DesktopTable::Create(TabellaPNotaDesktop(work), CampiPNotaDesktop());
        DesktopTable::Create(TabellaPNotaMovDesktop(work), CampiPNotaMovDesktop());
        DesktopTable conti(TabellaPContiDesktop(work), true);
        // The description takes the last digit of the account, so 01000000001 becomes "CONTO 1",
        // the text later looked for in the printed ledger.
        for (const QString& account : accounts)
            conti.Append({{"Codice", account}, {"Descrizione", "CONTO " + account.right(1)}, {"Tipo", 3}});
        DesktopTable pnota(TabellaPNotaDesktop(work), true);
        for (const auto& [code, date, number, year] : headers)
            pnota.Append({{"CodiceInterno", code}, {"DataRegistrazione", date}, {"NRegistrazione", number}, {"Esercizio", year}});
        DesktopTable righe(TabellaPNotaMovDesktop(work), true);
        for (const Line& line : lines)
            righe.Append({{"CodiceRegistrazione", line.registration}, {"Conto", line.account}, {"DareAvere", line.side},
                {"CodiceIva", line.vat}, {"Imposta", line.tax}, {"ImportoTotale", line.amount}});
    }
    // The balance label as the sums give it.
    static QString Expected(double debit, double credit, const QString& debitSide, const QString& creditSide)
    {
        // The amount is printed without a sign, and the side named after it tells the direction.
        // With debit 272.75, credit 530 and the sides "A" and "D" the result is "257,25 in D".
        const QString amount = FormatFloat("###,###,##0.00", std::abs(debit - credit));
        // A balanced account shows no side at all. The sums are compared exactly, so a balanced
        // case needs amounts that add up exactly, such as 50 against 50.
        if (debit == credit)
            return amount;
        return amount + " in " + (debit > credit ? debitSide : creditSide);
    }

    QString work;
    // Null until Open is called, which View, Edit and Select rely on. It owns both pages and their
    // controls.
    std::unique_ptr<TClientiForm> form;
};

// A control of a page, by its name.
template <typename T>
T* Child(QWidget* page, const char* name)
{
    // The search goes through all descendants and needs both the name and the type to match.
    // Throwing instead of returning null lets callers dereference the result at once, and gtest
    // reports the exception as a failure of the test.
    T* child = page->findChild<T*>(name);
    if (!child)
        throw std::runtime_error(std::string("no control ") + name);
    return child;
}

// Acts on the modal dialog a click opens, once it shows; a dialog that
// never shows fails the test.
void WhenShown(const std::function<void()>& click, const std::function<void(QDialog&)>& act)
{
    // The click does not return while the modal dialog is open, so the dialog is handled from a
    // timer that fires inside the dialog's own event loop. The timer therefore has to run before
    // the click is made.
    bool shown = false;
    QTimer timer;
    QElapsedTimer clock;
    timer.setInterval(10);
    clock.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The cast also gives null for a modal widget that is not a QDialog; the polling then
        // simply goes on.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // Gives up after 20 seconds without a dialog. shown stays false then, and the check
            // after the click fails.
            if (clock.elapsed() > 20000)
                timer.stop();
            return;
        }
        // Stopped before act runs, because act may process events itself and a further tick would
        // call it a second time on the same dialog.
        timer.stop();
        shown = true;
        act(*dialog);
        // Closes the dialog if act left it open, also when a failed ASSERT ended act early.
        // Without this the click would never return.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer.start();
    click();
    EXPECT_TRUE(shown) << "the library's window did not show";
}

// Each case replaces the settings, opens the form anew and compares the captions on both pages. A
// caption without a setting falls back to its default.
TEST_F(ClientiInfoTest, CaptionsComeFromTheCompanySettings)
{
    struct Case {
        QList<QPair<QString, QString>> settings;
        QString info3, info4, info7, info13;
    };
    // The defaults are not spelled alike: the buttons with one digit have two spaces, "Info  7",
    // while the check boxes have one, "Info 3". In the last two cases INFO4 changes its caption
    // only when both SogliaSpeseAmm and CodArtSpeseAmm are set; the threshold alone leaves
    // "Estero".
    const Case cases[] = {
        {{}, "Info 3", "Info 4", "Info  7", "Info 13"},
        {{{"Cli_Info3", "Fido"}, {"Cli_Info4", "Estero"}, {"Cli_Info7", "Peso kg"}, {"Cli_Info13", "Zona 2"}},
            "Fido", "Estero", "Peso kg", "Zona 2"},
        // Both charge settings waive the charges through INFO4.
        {{{"Cli_Info4", "Estero"}, {"SogliaSpeseAmm", "100"}, {"CodArtSpeseAmm", "SPESE"}}, "Info 3",
            "Escludi addebito spese amm.", "Info  7", "Info 13"},
        {{{"Cli_Info4", "Estero"}, {"SogliaSpeseAmm", "100"}}, "Info 3", "Estero", "Info  7", "Info 13"},
    };
    for (const Case& c : cases) {
        // Removes what the previous case set; otherwise "Fido" would still be there when the third
        // case expects "Info 3".
        CompanyExec("DELETE FROM TABX");
        for (const auto& [name, value] : c.settings)
            Setting(name, value);
        Open();
        // The edit page as the user meets it: once the edit has started.
        for (QWidget* page : {View(), Edit()}) {
            // The view comes first in the list, so its captions are read before the edit begins.
            if (page == Edit())
                Click(form->FrameClientiButtonEdit1_1->ButtonEdit);
            EXPECT_EQ(Child<QCheckBox>(page, "CheckInfo3")->text(), c.info3);
            EXPECT_EQ(Child<QCheckBox>(page, "CheckInfo4")->text(), c.info4);
            EXPECT_EQ(Child<QPushButton>(page, "ButtonInfo7")->text(), c.info7);
            EXPECT_EQ(Child<QPushButton>(page, "ButtonInfo13")->text(), c.info13);
            // No case sets a caption for field 5, so it keeps its default whatever the others are
            // given.
            EXPECT_EQ(Child<QPushButton>(page, "ButtonInfo5")->text(), "Info  5");
        }
        // Leaves edit mode before the next case replaces the form.
        Click(form->FrameClientiButtonEdit2_1->ButtonAnnulla);
    }
}

// Walks from the filled customer C1 to the nearly empty C2 and back, to see that values are shown,
// cleared and shown again. The name behind INFO10 is read only while its memo is shown, and after
// a pause.
TEST_F(ClientiInfoTest, TheViewShowsTheCurrentCustomerAndDecodesInfo10WhileItsNameIsShown)
{
    ScriptedDialogs dialogs;
    Open();
    Select("C1");
    EXPECT_TRUE(Child<QCheckBox>(View(), "CheckInfo3")->isChecked());
    // A stored '0' gives a clear box, just as the missing value of C2 does further down.
    EXPECT_FALSE(Child<QCheckBox>(View(), "CheckInfo4")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(View(), "CheckInfo4")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(View(), "EditInfo5")->text(), "12");
    // The stored 3.5 appears with a decimal comma, and the birth date below appears day first.
    EXPECT_EQ(Child<QLineEdit>(View(), "EditInfo6")->text(), "3,5");
    EXPECT_EQ(Child<QLineEdit>(View(), "EditInfo9")->text(), "L´APE");
    EXPECT_EQ(Child<QLineEdit>(View(), "EditMailOrdini")->text(), "ordini@alfa.it");
    EXPECT_TRUE(Child<QCheckBox>(View(), "CheckRegistratoSuInternet")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(View(), "EditDataNascita")->text(), "28/02/1970");
    EXPECT_EQ(Child<QLineEdit>(View(), "EditLuogoNascita")->text(), "Roma");
    EXPECT_TRUE(Child<QLineEdit>(View(), "EditInfo5")->isReadOnly());
    // isHidden reads the memo's own flag, whereas isVisible would also be false just because a
    // parent is hidden.
    EXPECT_TRUE(Child<QPlainTextEdit>(View(), "MemoRagSocInfo10")->isHidden());
    EXPECT_FALSE(Child<QLineEdit>(View(), "EditCodice")->isVisible());
    EXPECT_FALSE(Child<QPushButton>(Edit(), "ButtonSaldoContabile")->isVisible());
    // C2 has only a code and a name, so whatever C1 showed must disappear.
    Select("C2");
    EXPECT_FALSE(Child<QCheckBox>(View(), "CheckInfo3")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(View(), "EditInfo10")->text(), "");
    // Hidden as built: a change of the code decodes nothing.
    EXPECT_FALSE(form->FrameClientiInfoEdit1_1()->TimerInfo10->Timer.isActive());

    // Shown while C2 is current: the following move to C1 changes the code from empty to C3, and
    // that change starts the timer.
    Child<QPlainTextEdit>(View(), "MemoRagSocInfo10")->show();
    Select("C1");
    EXPECT_TRUE(form->FrameClientiInfoEdit1_1()->TimerInfo10->Timer.isActive());
    // The name arrives only after the timer has fired, so the test waits with events running, for
    // at most 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Child<QPlainTextEdit>(View(), "MemoRagSocInfo10")->toPlainText() == "GAMMA SNC"; }, 30000));

    dialogs.ExpectMessage("L'inserimento di pec ed sdi dal 2021 è stato trasferito nella pagina1 della schermata gestione clienti",
        MessageKind::Information);
    Click(Child<QPushButton>(View(), "ButtonHelpPecSdi"));
}

// First makes every check of the page refuse once, then changes the fields and saves, and compares
// the stored row column by column. Last it looks at the page as prepared for a new customer.
TEST_F(ClientiInfoTest, TheEditPageIsCheckedAndSavedLastWithItsValuesBound)
{
    // With this caption set, the refusal of field 7 has to quote "Peso kg" and not the default
    // text.
    Setting("Cli_Info7", "Peso kg");
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    Select("C1");
    Click(clienti.FrameClientiButtonEdit1_1->ButtonEdit);
    // Everything below needs the edit to have started, so the test stops here if it has not.
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
    ASSERT_TRUE(Child<QLineEdit>(Edit(), "EditInfo5")->isVisible());
    EXPECT_TRUE(Child<QCheckBox>(Edit(), "CheckInfo3")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(Edit(), "EditInfo6")->text(), "3,5");
    EXPECT_EQ(Child<QLineEdit>(Edit(), "EditDataNascita")->text(), "28/02/1970");
    // A caption moves the focus to its edit.
    Click(Child<QPushButton>(Edit(), "ButtonInfo11"));
    EXPECT_EQ(form->focusWidget(), Child<QLineEdit>(Edit(), "EditInfo11"));

    // Each refused check stops the save of the whole customer.
    struct Refusal {
        QLineEdit* edit;
        QString typed, message;
    };
    // Field 5 refuses "12,5" although field 6 holds "3,5", so it takes whole numbers only. "1,2,3"
    // has one comma too many, and 31/02/1970 has the form of a date but is no day of the calendar.
    const Refusal refusals[] = {
        {Child<QLineEdit>(Edit(), "EditInfo5"), "12,5", "Specificare un valore numerico valido per \"Info  5\""},
        {Child<QLineEdit>(Edit(), "EditInfo6"), "abc", "Specificare un valore numerico valido per \"Info  6\""},
        {Child<QLineEdit>(Edit(), "EditInfo7"), "1,2,3", "Specificare un valore numerico valido per \"Peso kg\""},
        {Child<QLineEdit>(Edit(), "EditDataNascita"), "31/02/1970", "Specificare una data valida di nascita"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message.toStdString());
        // Put back at the end of the round, so that only one field is wrong at a time and the
        // message can come from no other.
        const QString before = r.edit->text();
        // setText sends no key events, so the bad text gets in whole and it is the save that has
        // to refuse it.
        r.edit->setText(r.typed); // pasted

        dialogs.ExpectMessage(r.message, MessageKind::Warning);
        Click(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza);
        EXPECT_EQ(dialogs.Shown().last().text, r.message);
        EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
        // A save that goes through fills OP2, as the "1" in the row read later shows. Null here
        // means that nothing of the customer was written.
        EXPECT_EQ(Value("SELECT OP2 FROM CLIENTI WHERE CODICE='C1'"), "<null>");
        r.edit->setText(before);
    }

    // The clicks reverse what C1 had: CheckInfo3 and CheckRegistratoSuInternet go from ticked to
    // clear and are stored as null, while CheckInfo4 goes from clear to ticked and is stored as 1.
    Click(Child<QCheckBox>(Edit(), "CheckInfo3"));
    Click(Child<QCheckBox>(Edit(), "CheckInfo4"));
    Click(Child<QCheckBox>(Edit(), "CheckRegistratoSuInternet"));
    Type(Child<QLineEdit>(Edit(), "EditInfo5"), "42");
    Type(Child<QLineEdit>(Edit(), "EditInfo6"), "1234.5"); // the numeric pad's point is the decimal comma
    EXPECT_EQ(Child<QLineEdit>(Edit(), "EditInfo6")->text(), "1234,5");
    Type(Child<QLineEdit>(Edit(), "EditInfo7"), "");
    // Contains an apostrophe and a bracket that would end a quoted SQL value. It is stored as
    // plain text, with the apostrophe turned into ´, as is the one in Sant'Elia.
    Type(Child<QLineEdit>(Edit(), "EditInfo9"), "x'); DROP");
    Type(Child<QLineEdit>(Edit(), "EditInfo13"), "13");
    Type(Child<QLineEdit>(Edit(), "EditMailFatturazione"), "fatture@alfa.it");
    Type(Child<QLineEdit>(Edit(), "EditMailOrdini"), "");
    // Only the digits are typed; the field puts in the slashes.
    Type(Child<QLineEdit>(Edit(), "EditDataNascita"), "01121980");
    EXPECT_EQ(Child<QLineEdit>(Edit(), "EditDataNascita")->text(), "01/12/1980");
    Type(Child<QLineEdit>(Edit(), "EditLuogoNascita"), "Sant'Elia");

    PezzoSet pezzo;
    // Memorizza is called on the page alone to look at its piece of the UPDATE. The text holds
    // column names and parameters and none of the typed values, which travel as bound values.
    ASSERT_TRUE(form->FrameClientiInfoEdit2_1()->Memorizza(pezzo));
    EXPECT_EQ(pezzo.Testo(), "INFO3=:INFO3,INFO4=:INFO4,INFO5=:INFO5,INFO6=:INFO6,INFO7=:INFO7,INFO8=:INFO8,INFO9=:INFO9,"
                             "INFO10=:INFO10,INFO11=:INFO11,INFO12=:INFO12,INFO13=:INFO13,MAILFATTURAZIONE=:MAILFATTURAZIONE,"
                             "MAILORDINI=:MAILORDINI,REGISTRATOSUINTERNET=:REGISTRATOSUINTERNET,PFDATANASCITA=:PFDATANASCITA,"
                             "PFLUOGONASCITA=:PFLUOGONASCITA");
    Click(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    // Emptied fields come back as null and not as empty text. INFO10 was not touched and keeps C3.
    EXPECT_EQ(RowsOn(companyPath,
                  "SELECT INFO3, INFO4, INFO5, INFO6, INFO7, INFO9, INFO10, INFO13, MAILFATTURAZIONE, MAILORDINI, "
                  "REGISTRATOSUINTERNET, PFDATANASCITA, PFLUOGONASCITA, OP2 FROM CLIENTI WHERE CODICE='C1'"),
        (QList<QStringList> {{"<null>", "1", "42", "1234,5", "<null>", "x´); DROP", "C3", "13", "fatture@alfa.it", "<null>",
            "<null>", "01/12/1980", "Sant´Elia", "1"}}));
    // Still the three customers of SetUp: the save changed a row and added none.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI"), "3");
    EXPECT_EQ(Child<QLineEdit>(View(), "EditInfo5")->text(), "42");
    EXPECT_TRUE(Child<QCheckBox>(View(), "CheckInfo4")->isChecked());

    // A new customer starts from an empty page.
    Click(clienti.FrameClientiButtonEdit1_1->ButtonEdit);
    // Called directly on the page during an edit of C1, which has INFO4 ticked and 42 in INFO5, so
    // anything left over from that customer would show.
    form->FrameClientiInfoEdit2_1()->SettaPerInserimento(QVariant("N1"));
    EXPECT_FALSE(Child<QCheckBox>(Edit(), "CheckInfo4")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(Edit(), "EditInfo5")->text(), "");
    EXPECT_EQ(Child<QLineEdit>(Edit(), "EditDataNascita")->text(), "");
    SaveScreenshot(*form, "TFrameClientiInfoEdit2");
    Click(clienti.FrameClientiButtonEdit2_1->ButtonAnnulla);
}

// Info 6, 7 and 8 read each amount text as every amount field does: once
// left, the field shows the value the save stores; a paste longer than the
// layout is read whole; a text that is no number, or a number beyond the
// DECIMAL(15,2) column, is refused with the field's message and the
// customer keeps its value.
TEST_F(ClientiInfoTest, TheNumberFieldsStoreWhatTheyShowOnLeaving)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Open();
    Select("C1");
    // The value is rewritten when the field loses focus, and focus moves are delivered only in an
    // active window.
    QApplication::setActiveWindow(&clienti);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&clienti));
    // Hands the shared amount cases what they need to work on this form: the buttons that start,
    // save and cancel an edit, and a way to ask whether the form is still editing.
    const PassiRegistro passi {clienti.FrameClientiButtonEdit1_1->ButtonEdit, clienti.FrameClientiButtonEdit2_1->ButtonMemorizza,
        clienti.FrameClientiButtonEdit2_1->ButtonAnnulla, [&clienti] { return clienti.Modo() == TFormAnagrafica::Editazione; }};
    for (const QByteArray nome : {"Info6", "Info7", "Info8"}) {
        const QString colonna = "SELECT " + QString(nome).toUpper() + " FROM CLIENTI WHERE CODICE='C1'";
        // Holds the text expected in the column. It is read once per field and passed through all
        // cases, and it has to equal the stored value after each one, whether the text was taken
        // or refused.
        QString salvato = Value(colonna);
        for (const CasoImporto& caso : CasiImporto()) {
            SCOPED_TRACE(nome.toStdString() + ": " + caso.nome);
            // The caption is read from the button because the refusal message quotes it.
            ProvaCasoRegistro(Child<QLineEdit>(Edit(), ("Edit" + nome).constData()), caso,
                Child<QPushButton>(Edit(), ("Button" + nome).constData())->text(), dialogs, passi, salvato);
            EXPECT_EQ(Value(colonna), salvato);
        }
    }
}

// With ModoContabScad set to 1 the balance and the ledger come from the PNOTA tables of the
// company database. The test computes the sums beside its inserts and compares the label with
// them, then goes through both settings of the balance side, the ledger and the refusals.
TEST_F(ClientiInfoTest, BalanceAndLedgerInDatabaseMode)
{
    Setting("ModoContabScad", "1");
    // Only the account of C1 enters the chart. The account of C3 gets a movement below but no
    // chart row, hence the "non trovato" messages.
    CompanyExec("INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('01000000001', 3, 'ALFA SPA')");
    // Counted back from today, so the entries are recent on whatever day the test runs.
    const QDate day = QDate::currentDate().addDays(-1);
    struct Movement {
        int registration;
        QString account, side;
        int vat;
        double tax, amount;
    };
    // For account 01000000001 debit is 250.75 + 22 = 272.75, since the VAT line counts its tax,
    // and credit is 30 + 500 = 530. The difference is 257.25 on the credit side. The 5000 belongs
    // to another account and must not count.
    const Movement movements[] = {
        {1, "01000000001", "D", 0, 0, 250.75},
        {1, "01000000001", "A", 0, 0, 30},
        {2, "01000000001", "D", 4, 22, 122},
        {2, "01000000003", "D", 0, 0, 5000},
        {3, "01000000001", "A", 0, 0, 500},
    };
    double debit = 0, credit = 0;
    // arg replaces every occurrence of %1, so the internal code and the registration number get
    // the same value.
    for (int registration = 1; registration <= 3; ++registration)
        CompanyExec(QString("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO) VALUES (%1, '%2', %1, 'C')")
                        .arg(registration)
                        .arg(day.toString("yyyy-MM-dd")));
    // Runs on across the registrations, giving the rows the numbers 1 to 5.
    int row = 0;
    for (const Movement& m : movements) {
        // arg writes the doubles with a decimal point whatever the locale, as SQL needs them.
        CompanyExec(QString("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPOSTA, IMPORTOTOTALE) "
                            "VALUES (%1, %2, '%3', '%4', %5, %6, %7)")
                        .arg(m.registration)
                        .arg(++row)
                        .arg(m.account, m.side)
                        .arg(m.vat)
                        .arg(m.tax)
                        .arg(m.amount));
        // The conditional picks the variable to add to, so one statement serves both sides.
        if (m.account == "01000000001")
            (m.side == "D" ? debit : credit) += m.vat > 0 ? m.tax : m.amount;
    }
    ScriptedDialogs dialogs;
    Open();
    Select("C1");
    Click(Child<QPushButton>(View(), "ButtonSaldoContabile"));
    // More credit than debit: "D" on the side the company carries it.
    EXPECT_EQ(Child<QLabel>(View(), "LabelSaldo")->text(), Expected(debit, credit, "A", "D"));
    // The literal checks the helper too: a mistake shared by Expected and the sums above would
    // pass the line before.
    EXPECT_EQ(Child<QLabel>(View(), "LabelSaldo")->text(), "257,25 in D");
    SaveScreenshot(*form, "TFrameClientiInfoEdit1");
    // Another customer empties it; coming back does not compute it again.
    Select("C3");
    EXPECT_EQ(Child<QLabel>(View(), "LabelSaldo")->text(), "");
    dialogs.ExpectMessage("Conto \"01000000003\" non trovato nel piano dei conti", MessageKind::Warning);
    Click(Child<QPushButton>(View(), "ButtonSaldoContabile"));
    EXPECT_EQ(Child<QLabel>(View(), "LabelSaldo")->text(), "");
    dialogs.ExpectMessage("Conto \"01000000003\" non trovato nel piano dei conti", MessageKind::Warning);
    Click(Child<QPushButton>(View(), "ButtonPartitario"));

    // The company that carries a balance on its own side; the settings are
    // read in the session's snapshot, so the form is opened again.
    Setting("ColonnaRiportoSaldo", "1");
    // Replaces the form, so the controls are looked up again from here on.
    Open();
    Select("C1");
    Click(Child<QPushButton>(View(), "ButtonSaldoContabile"));
    // Same movements and same amount, with the two side letters exchanged by the setting.
    EXPECT_EQ(Child<QLabel>(View(), "LabelSaldo")->text(), Expected(debit, credit, "D", "A"));
    // Without the journal the ledger is not there to show.
    ServiziAnagrafiche().MostraPartitario = nullptr;
    dialogs.ExpectMessage("Funzione non disponibile");
    Click(Child<QPushButton>(View(), "ButtonPartitario"));
    // The journal form opens on the ledger of the customer's account; the
    // birth data's captions are the ledger's too.
    RegistraPartitarioAnagrafiche();
    for (const char* button : {"ButtonPartitario", "ButtonDataNascita", "ButtonLuogoNascita"}) {
        dialogs.HandleModal([&](QDialog& dialog) {
            auto* partita = dynamic_cast<TPartitaForm*>(&dialog);
            EXPECT_NE(partita, nullptr) << button;
            // Both ways out return an int, since the lambda's return type is deduced and has to be
            // the same in each.
            if (!partita)
                return int(QDialog::Rejected);
            EXPECT_EQ(partita->ModalitaPagina1(), 1);
            EXPECT_EQ(partita->Pagina1_Partitari_LabelConto->text(), "01000000001 ALFA SPA");
            // Four of the five movements are on this account; the one of 5000 is not.
            EXPECT_EQ(partita->Pagina1_Partitari_LabelTotMov->text(), "4 mov.");
            EXPECT_EQ(partita->QueryPartitario.FieldText("CODICEINTERNOREG"), "1");
            return int(QDialog::Rejected);
        });
        Click(Child<QPushButton>(View(), button));
    }

    // No account: neither service goes on.
    Select("C2");
    for (QPushButton* button : {Child<QPushButton>(View(), "ButtonSaldoContabile"), Child<QPushButton>(View(), "ButtonPartitario")}) {
        dialogs.ExpectMessage("Il cliente selezionato non ha un conto associato", MessageKind::Warning);
        Click(button);
    }
    // An empty list: no customer.
    CompanyExec("DELETE FROM CLIENTI");
    // The rows were deleted behind the form's back, so it has to read the list again before it can
    // know that no customer is left.
    form->Refresh();
    for (QPushButton* button : {Child<QPushButton>(View(), "ButtonSaldoContabile"), Child<QPushButton>(View(), "ButtonStoricoContatti"), Child<QPushButton>(View(), "ButtonPartitario")}) {
        dialogs.ExpectMessage("Nessun cliente selezionato", MessageKind::Warning);
        Click(button);
    }
}

// Without ModoContabScad the balance is summed from the desktop tables in the work folder. The
// first click comes before these tables exist; then each case writes them anew and compares the
// label with a literal and with sums made here.
TEST_F(ClientiInfoTest, BalanceInLegacyModeSumsTheDesktopJournalOfTheCurrentYear)
{
    ScriptedDialogs dialogs;
    Open();
    Select("C1");
    // No chart of accounts at all.
    dialogs.ExpectMessage("Impossibile accedere al piano dei conti:\r", MessageKind::Error);
    Click(Child<QPushButton>(View(), "ButtonSaldoContabile"));
    EXPECT_EQ(Child<QLabel>(View(), "LabelSaldo")->text(), "");

    struct Case {
        const char* name;
        QList<Line> lines;
        QString label;
    };
    // Registrations 10 and 11 are marked "C", the current year. Registration 12 is dated 2025 and
    // marked "P", and its lines stay out of the balance.
    const QList<std::tuple<qint64, QDate, qint64, QString>> headers {
        {10, QDate(2026, 3, 2), 1, "C"}, {11, QDate(2026, 1, 5), 4, "C"}, {12, QDate(2025, 12, 30), 9, "P"}};
    // In the first case debit is 100 + 22 and credit 30, which leaves 92; the 1000 of registration
    // 12 and the 7 of the other account are ignored. In the second, side "X" counts as credit:
    // 1234.56 + 0.44 = 1235. The third shows a bare zero without a side.
    const Case cases[] = {
        {"debit, a VAT line counts its tax",
            {{10, "01000000001", "D", 0, 0, 100}, {10, "01000000001", "A", 0, 0, 30}, {11, "01000000001", "D", 4, 22, 122},
                {12, "01000000001", "D", 0, 0, 1000}, {10, "01000000003", "A", 0, 0, 7}},
            "92,00 in Dare"},
        {"credit", {{10, "01000000001", "A", 0, 0, 1234.56}, {11, "01000000001", "X", 0, 0, 0.44}}, "1.235,00 in Avere"},
        {"square", {{10, "01000000001", "A", 0, 0, 50}, {11, "01000000001", "D", 0, 0, 50}}, "0,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop({"01000000001"}, headers, c.lines);
        double debit = 0, credit = 0;
        for (const Line& line : c.lines) {
            // Repeats by hand the choice the form makes through the header's year; adjust it if
            // headers are added.
            const bool current = line.registration != 12;
            if (line.account == "01000000001" && current)
                (line.side == "D" ? debit : credit) += line.vat > 0 ? line.tax : line.amount;
        }
        // Going to another customer and back empties the label, so the text compared below comes
        // from this click and not from the previous case.
        Select("C3");
        Select("C1");
        Click(Child<QPushButton>(View(), "ButtonSaldoContabile"));
        EXPECT_EQ(Child<QLabel>(View(), "LabelSaldo")->text(), c.label);
        EXPECT_EQ(Child<QLabel>(View(), "LabelSaldo")->text(), Expected(debit, credit, "Dare", "Avere"));
    }
    // An account the chart lacks: the label keeps what it showed.
    Select("C3");
    dialogs.ExpectMessage("Conto \"01000000003\" non trovato nel piano dei conti", MessageKind::Warning);
    Click(Child<QPushButton>(View(), "ButtonSaldoContabile"));
    EXPECT_EQ(Child<QLabel>(View(), "LabelSaldo")->text(), "");
    // The ledger refuses the account before it looks for its library: none is linked in this test,
    // and the message is still the one about the chart.
    dialogs.ExpectMessage("Conto \"01000000003\" non trovato nel piano dei conti", MessageKind::Warning);
    Click(Child<QPushButton>(View(), "ButtonPartitario"));
}

// Takes the two buttons that call a library loaded at run time through each stage: file missing,
// function missing, window shown, failure reported from inside. The windows are reached through
// object names and QMetaObject.
TEST_F(ClientiInfoTest, ContactHistoryAndLegacyLedgerThroughTheSiblingLibraries)
{
    Desktop({"01000000001"}, {{10, QDate(2026, 3, 2), 1, "C"}, {11, QDate(2026, 1, 5), 4, "C"}},
        {{10, "01000000001", "D", 0, 0, 100}, {10, "01000000001", "A", 0, 0, 30}, {11, "01000000001", "D", 4, 22, 122}});
    // Two of the four contacts belong to customer C1. The third is of C3, and the fourth has the
    // code C1 but CLIFOR 'F', so both code and kind have to match for a contact to be listed.
    CompanyExec("INSERT INTO CONTATT (CODICE, DATACONTATTO, ORACONTATTO, OPERATORE, CLIFOR, CODICECLIFOR, TITOLO, NOTE) "
                "VALUES ('1', '2026-03-01', '09:30', 'MARIO', 'C', 'C1', 'Telefonata', 'Chiede listino')");
    CompanyExec("INSERT INTO CONTATT (CODICE, DATACONTATTO, ORACONTATTO, OPERATORE, CLIFOR, CODICECLIFOR, TITOLO) "
                "VALUES ('2', '2026-03-05', '15:00', 'LUCA', 'C', 'C1', 'Sollecito')");
    CompanyExec("INSERT INTO CONTATT (CODICE, DATACONTATTO, CLIFOR, CODICECLIFOR, TITOLO) VALUES ('3', '2026-03-06', 'C', 'C3', 'Altro')");
    CompanyExec("INSERT INTO CONTATT (CODICE, DATACONTATTO, CLIFOR, CODICECLIFOR, TITOLO) VALUES ('4', '2026-03-06', 'F', 'C1', 'Fornitore')");
    ScriptedDialogs dialogs;
    Open();
    Select("C1");

    // Neither library beside the program.
    dialogs.ExpectMessage("Non trovato il file libSalvek.so", MessageKind::Error);
    Click(Child<QPushButton>(View(), "ButtonStoricoContatti"));
    dialogs.ExpectMessage("Non trovato il file libPridol.so", MessageKind::Error);
    Click(Child<QPushButton>(View(), "ButtonPartitario"));
    // A library without the function.
    Library("libVidazi.so", "libSalvek.so");
    Library("libVidazi.so", "libPridol.so");
    // The message names the file the form asked for, not the library behind the link.
    dialogs.ExpectMessage("Non trovata funzione \"ShowContattiClienteFormE\" nel file libSalvek.so", MessageKind::Error);
    Click(Child<QPushButton>(View(), "ButtonStoricoContatti"));
    dialogs.ExpectMessage("Non trovata funzione \"ShowPartitarioCliFormE\" nel file libPridol.so", MessageKind::Error);
    Click(Child<QPushButton>(View(), "ButtonPartitario"));
    // Both names must be free before the right libraries are linked, because an existing link is
    // not replaced.
    for (const char* name : {"libSalvek.so", "libPridol.so"})
        ASSERT_TRUE(QFile::remove(programFolder + name));
    Library("libSalvek.so", "libSalvek.so");
    Library("libPridol.so", "libPridol.so");

    // The customer's own contacts, newest first.
    WhenShown([&] { Click(Child<QPushButton>(View(), "ButtonStoricoContatti")); },
        [](QDialog& dialog) {
            // The window comes from the library, so it is recognised by its object name instead of
            // its class.
            EXPECT_EQ(dialog.objectName(), "ContattiClienteForm");
            EXPECT_EQ(dialog.windowTitle(), "Storico contatti - C1 ALFA SPA");
            auto* grid = dialog.findChild<QTableWidget*>("GridContatti");
            // A failed ASSERT returns from this lambda only; WhenShown then still closes the
            // window.
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(grid->rowCount(), 2);
            EXPECT_EQ(grid->item(0, 0)->text(), "05/03/2026");
            EXPECT_EQ(grid->item(0, 3)->text(), "Sollecito");
            EXPECT_EQ(grid->item(1, 2)->text(), "MARIO");
            EXPECT_EQ(grid->item(1, 4)->text(), "Chiede listino");
            SaveScreenshot(dialog, "ContattiClienteForm");
        });

    // The ledger of the desktop journal, laid out on a page.
    const QString pdf = Path("partitario.pdf");
    WhenShown([&] { Click(Child<QPushButton>(View(), "ButtonPartitario")); },
        [&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "PartitarioCliForm");
            SaveScreenshot(dialog, "PartitarioCliForm");
            bool saved = false;
            // SavePdf is called by name, so the name and the argument types have to match the
            // method exactly, or invokeMethod returns false. The window lives in this thread, so
            // the call is direct and saved is filled on return.
            ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "SavePdf", Q_RETURN_ARG(bool, saved), Q_ARG(QString, pdf)));
            EXPECT_TRUE(saved);
        });
    QProcess text;
    // Needs the pdftotext program on the search path. "-layout" keeps the order of the printed
    // page, which the position check below depends on, and "-" sends the text to standard output.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Partitario conto 01000000001 CONTO 1")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("05/01/2026")) << printed.toStdString();
    // The tax of the VAT line, before the registration of March.
    EXPECT_LT(printed.indexOf("22,00"), printed.indexOf("02/03/2026"));
    // Debit 100 + 22 less credit 30.
    EXPECT_TRUE(printed.contains("92,00 Dare")) << printed.toStdString();

    // A failure inside the library is told with its reason.
    UserExec("UPDATE ROZUZODUVA SET VALORE='' WHERE PARAMETRO='Directory di lavoro'");
    // The form stays open while the setting is emptied, yet the message already reports it
    // missing, so the call works from the stored value.
    dialogs.ExpectMessage("Errore nell'accesso alla DLL esterna:\rDirectory di lavoro dell'utente 1 non impostata",
        MessageKind::Error);
    Click(Child<QPushButton>(View(), "ButtonPartitario"));

    // No account: the library is not called.
    Select("C2");
    dialogs.ExpectMessage("Il cliente selezionato non ha un conto associato", MessageKind::Warning);
    Click(Child<QPushButton>(View(), "ButtonPartitario"));
}

} // namespace

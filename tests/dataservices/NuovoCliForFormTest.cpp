/*
 * Tests the dialog that picks the code of a new customer or supplier, either from a configured
 * range or by having an external program create the record from a VAT number. The first group
 * drives the dialog over a bare session, with ScriptedDialogs answering the messages it opens. The
 * second tests the launcher alone, with a shell script in the program's place that records its
 * arguments and environment. The third joins both with the real program: the dialog calls the
 * launcher, the program writes to the company database, and the dialog finds the new code there.
 * Settings kept through the hub link the steps, such as the ranges, the last choice and the
 * service key.
 */
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <stdexcept>

#include "dataservices/DataModuleCliForF.h"
#include "dataservices/NuovoCliForForm.h"
#include "dataservices/NuovoDaPIParamForm.h"
#include "dataservices/RoruvuFacade.h"
#include "platform/db/Query.h"
#include "platform/sys/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The import program opens the company and user databases while the test
// session holds them: the embedded engine of this test program and of the
// program it starts must share files (SuperClassic), which a configuration
// folder of their own selects through FIREBIRD before the first attachment;
// the program inherits both settings.
const bool nuovoCliForSharedEngine = ShareEmbeddedEngine();

// The module takes a shared_ptr, but this hub belongs to the caller. The empty deleter lets the
// pointer go without destroying the hub, which must therefore outlive every copy of it.
std::shared_ptr<TTabXForm> NuovoCliForHub(TTabXForm& hub)
{
    return std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {});
}

// Puts the module on top of the bare session's hub. The tests set ranges and keys through that hub
// and close its database when they need a failure.
class NuovoCliForFormTest : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        module = std::make_unique<TDataModuleCliForF>(NuovoCliForHub(hub));
    }
    void TearDown() override
    {
        // The module refers to the hub without owning it, so it goes before the base class takes
        // the session down.
        module.reset();
        BareSessionTest::TearDown();
    }

    std::unique_ptr<TDataModuleCliForF> module;
};

// A range appears in the list as soon as one of its settings exists, complete or not; the check
// comes on OK. The choice that succeeds is remembered for the next dialog, separately for
// customers and suppliers.
TEST_F(NuovoCliForFormTest, RangesNamesAndTheUsersDefault)
{
    // Range 1 gets only a name, range 2 only a start, range 3 both limits. With "Nessun range" in
    // front that makes four items, and an item's index equals its range number.
    hub.SettaValoreTabX("NomeRangeClienti1", "Negozi", false);
    hub.SettaValoreTabX("InizioRangeClienti3", "7000", false);
    hub.SettaValoreTabX("FineRangeClienti3", "7999", false);
    hub.SettaValoreTabX("InizioRangeClienti2", "5000", false); // no end
    {
        TNuovoCliForForm form(nullptr, *module, 'C');
        ASSERT_EQ(form.RadioCriterioItems.size(), 4);
        EXPECT_EQ(form.RadioCriterioItems[0]->text(), "Nessun range");
        EXPECT_EQ(form.RadioCriterioItems[1]->text(), "Negozi");
        EXPECT_EQ(form.RadioCriterioItems[2]->text(), "Range 2");
        EXPECT_EQ(form.ItemIndex(), 0);
        // isVisibleTo() asks whether the box would show if the form did, since the form itself is
        // never shown here.
        EXPECT_FALSE(form.CheckNuovoDaPI->isVisibleTo(&form));

        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione\rIl Range 2 non è configurato correttamente", MessageKind::Warning);
        form.SetItemIndex(2);
        form.ButtonOkClick();
        // Rejected is also the initial result of a QDialog, so here it means that OK did not close
        // the dialog.
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(form.CodiceScelto.isEmpty());

        form.SetItemIndex(3);
        form.ButtonOkClick();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // No customer uses the range yet, so its first code is given.
        EXPECT_EQ(form.CodiceScelto, "7000");
    }
    TNuovoCliForForm again(nullptr, *module, 'C');
    EXPECT_EQ(again.ItemIndex(), 3);
    // The remembered choice of range 3 belongs to customers; the supplier dialog still starts on
    // the first item.
    TNuovoCliForForm supplier(nullptr, *module, 'F');
    EXPECT_EQ(supplier.ItemIndex(), 0);
}

TEST_F(NuovoCliForFormTest, UsedUpRangeIsReported)
{
    // The limits are set without leading zeros, while codes are stored with four digits. The range
    // must still recognise '0010' and '0011' as its own, and the message shows the padded form.
    hub.SettaValoreTabX("InizioRangeFornitori1", "10", false);
    hub.SettaValoreTabX("FineRangeFornitori1", "11", false);
    Exec("INSERT INTO FORNITO (CODICE) VALUES ('0010')");
    Exec("INSERT INTO FORNITO (CODICE) VALUES ('0011')");
    TNuovoCliForForm form(nullptr, *module, 'F');
    form.SetItemIndex(1);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Il Range 1 è esaurito: nessun codice libero fino a 0011", MessageKind::Warning);
    form.ButtonOkClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// Closing the database before the clicks proves that the format checks come first: a lookup would
// produce another message.
TEST_F(NuovoCliForFormTest, VatNumberFormatIsCheckedWithoutTheDatabase)
{
    TNuovoCliForForm form(nullptr, *module, 'C');
    form.MostraNuovoDaPI();
    form.CheckNuovoDaPI->setChecked(true);
    EXPECT_TRUE(form.GroupNuovoDaPI->isVisibleTo(&form));
    // The field cuts longer input, so a number of more than 11 characters cannot reach the checks.
    EXPECT_EQ(form.EditPI->maxLength(), 11);
    hub.IBDatabase1.Close(); // any database access would now throw

    // The last case has the right length, so that only the check for digits can stop it.
    const struct {
        const char* pi;
        const char* notice;
    } cases[] = { { "", "Nessuna partita IVA specificata" }, { "1234567890", "La partita IVA deve essere di 11 cifre" },
        { "1234567890A", "La partita IVA deve contenere solo cifre" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pi);
        form.EditPI->setText(c.pi);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(c.notice, MessageKind::Warning);
        form.ButtonVerificaPIClick();
    }
}

// Follows the OK button through its checks by removing one obstacle at a time: first the existing
// number, then the missing key, then the launcher's own parameters.
TEST_F(NuovoCliForFormTest, ExistingVatNumberAndTheLaunchersChecks)
{
    Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, PI) VALUES ('0001', 'Rossi S.r.l.', '01234567897')");
    TNuovoCliForForm form(nullptr, *module, 'C');
    form.MostraNuovoDaPI();
    form.CheckNuovoDaPI->setChecked(true);
    ScriptedDialogs dialogs;
    const QString exists = "Esiste il cliente codice 0001, Rag. Soc. \"Rossi S.r.l.\" già inserito con questa partita IVA";

    form.EditPI->setText("01234567897");
    dialogs.ExpectMessage(exists, MessageKind::Warning);
    form.ButtonVerificaPIClick();
    dialogs.ExpectMessage(exists, MessageKind::Warning);
    // OK repeats the search by itself and does not depend on the check button having been pressed.
    form.ButtonOkClick();

    form.CheckForzaNuovo->setChecked(true); // the check button still reports it
    dialogs.ExpectMessage(exists, MessageKind::Warning);
    form.ButtonVerificaPIClick();
    // With the force box set, OK passes over the existing customer and stops at the next
    // condition, the service key.
    dialogs.ExpectMessage("Impossibile procedere con NUOVO DA PARTITA IVA, manca chiave OPEN API, contattare il supporto tecnico",
        MessageKind::Warning);
    form.ButtonOkClick();

    // With a key present the call gets as far as the launcher, whose message about the company is
    // passed on to the user.
    hub.SettaValoreTabX("ChiaveOpenAPI", "k3y", false);
    dialogs.ExpectMessage("Errore di sistema, parametro \"DITTA\" non specificato", MessageKind::Warning);
    form.ButtonOkClick(); // this bare session has no company

    form.EditPI->setText("09876543210");
    // Not finding the number is the good outcome for a new customer, hence Information and not
    // Warning.
    dialogs.ExpectMessage("Partita IVA non presente in anagrafica", MessageKind::Information);
    form.ButtonVerificaPIClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(NuovoCliForFormTest, DatabaseFailuresAreShownAndKeepTheDialogOpen)
{
    TNuovoCliForForm form(nullptr, *module, 'C');
    form.MostraNuovoDaPI();
    form.show();
    // The clicks and keys below are sent as real events, so the window must be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QDir().mkpath(BuildFolder() + "/screens");
    EXPECT_TRUE(form.grab().save(BuildFolder() + "/screens/NuovoCliForForm.png"));
    // On the box itself: the check box is as wide as the dialog.
    QTest::mouseClick(form.CheckNuovoDaPI, Qt::LeftButton, {}, QPoint(8, form.CheckNuovoDaPI->height() / 2));
    ASSERT_TRUE(form.GroupNuovoDaPI->isVisible());
    QTest::keyClicks(form.EditPI, "01234567897");
    hub.IBDatabase1.Close(); // every database access fails from here on

    ScriptedDialogs dialogs;
    // Three different ways into the database, each of which must turn the exception into a message
    // instead of letting it escape the click.
    for (QPushButton* button : {form.ButtonVerificaPI, form.ButtonOk, form.ButtonParametri}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The wording is left open, since it depends on the database layer; the checks below only
        // require that there is some.
        dialogs.ExpectMessage({}, MessageKind::Error);
        QTest::mouseClick(button, Qt::LeftButton);
        // Has to be fatal: last() on an empty list is not allowed.
        ASSERT_FALSE(dialogs.Shown().isEmpty());
        EXPECT_FALSE(dialogs.Shown().last().text.isEmpty());
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.CodiceScelto.isEmpty());
    }
    EXPECT_EQ(dialogs.Shown().size(), 3);
}

TEST_F(NuovoCliForFormTest, ParameterDialogMasksAndSavesTheKey)
{
    hub.SettaValoreTabX("ChiaveOpenAPI", "vecchia", false);
    TNuovoCliForForm parent(nullptr, *module, 'C');
    ScriptedDialogs dialogs;
    // Runs while ButtonParametriClick() is still waiting for the modal dialog. The cast is
    // unchecked, so the handler relies on the parameter dialog being the one that opens.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& form = static_cast<TNuovoDaPIParamForm&>(dialog);
        EXPECT_EQ(form.windowTitle(), "Parametri Nuovo da Partita IVA");
        EXPECT_EQ(form.EditChiaveOpenAPI->text(), "vecchia");
        EXPECT_EQ(form.EditChiaveOpenAPI->echoMode(), QLineEdit::Password);
        // The quote tests how the value is stored: it comes back as an acute accent (U+00B4), so
        // the saved key differs from the typed one in that character.
        form.EditChiaveOpenAPI->setText("nu'ova");
        form.ButtonOkClick();
        return form.result();
    });
    parent.ButtonParametriClick();
    EXPECT_EQ(hub.ValoreTabX("ChiaveOpenAPI", false), "nu\u00B4ova");

    TNuovoDaPIParamForm form(nullptr, *module);
    // Closed only after the form is built, so that the failure falls on the save and not on
    // opening the dialog.
    hub.IBDatabase1.Close();
    form.EditChiaveOpenAPI->setText("segreta");
    dialogs.ExpectMessage("Salvataggio fallito:\rFallito salvataggio parametro \"ChiaveOpenAPI\"", MessageKind::Error);
    form.ButtonOkClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// ---------------------------------------------------------------- launcher

class RoruvuFacadeTest : public WorkFolderTest {
protected:
    // A launcher with every parameter filled in, from which each test changes what it needs. The
    // key contains a quote, spaces and something that looks like an option, so any splitting or
    // quoting on its way would show.
    TRoruvuFacade Filled()
    {
        TRoruvuFacade roruvu;
        roruvu.Cartella = Path("Roruvu");
        roruvu.Utente = 5;
        roruvu.Ditta = "DEMO";
        roruvu.TipoSoggetto = 'C';
        roruvu.PIva = "01234567897";
        roruvu.CodiceSoggetto = "0012";
        roruvu.ApiToken = "k\"ey -DITTA X";
        return roruvu;
    }

    // A program in place of the import program that records what it gets.
    void Program(int exitCode)
    {
        // The script writes each argument on a line of its own to "arguments", the key's variable
        // to "token" without a line end, and one line to standard error before it exits with the
        // given code.
        QDir().mkpath(Path("Roruvu"));
        QFile script(Path("Roruvu/roruvu"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&script) << "#!/bin/sh\n"
                             << "for a in \"$@\"; do echo \"$a\"; done > \"" << Path("arguments") << "\"\n"
                             << "printf '%s' \"$RORUVU_APITOKEN\" > \"" << Path("token") << "\"\n"
                             << "echo 'servizio non raggiungibile' >&2\n"
                             << "exit " << exitCode << "\n";
        script.close();
        // Without the execute bit the script could not be started as a program.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    // A missing file reads as an empty string, so a script that never ran shows up as a failed
    // comparison.
    QString Read(const QString& name)
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(RoruvuFacadeTest, ChecksInOrder)
{
    Program(0);
    // The first case clears the company as well as the user, and the key case also clears the
    // subject's code; the expected text shows which one is reported.
    const struct {
        const char* name;
        std::function<void(TRoruvuFacade&)> change;
        QString error;
    } cases[] = {
        { "user", [](TRoruvuFacade& r) { r.Utente = 0; r.Ditta.clear(); }, "Errore di sistema, parametro \"UTENTE\" non specificato" },
        { "company", [](TRoruvuFacade& r) { r.Ditta.clear(); }, "Errore di sistema, parametro \"DITTA\" non specificato" },
        { "kind", [](TRoruvuFacade& r) { r.TipoSoggetto = QChar(0); }, "Errore di sistema, parametro \"TIPOSOGGETTO\" non specificato" },
        { "vat", [](TRoruvuFacade& r) { r.PIva.clear(); }, "Errore di sistema, parametro \"PIVA\" non specificato" },
        { "key", [](TRoruvuFacade& r) { r.ApiToken.clear(); r.CodiceSoggetto.clear(); }, "Errore di sistema, parametro \"APITOKEN\" non specificato" },
        { "folder", [this](TRoruvuFacade& r) { r.Cartella = Path("Altrove"); }, "Directory \"" + Path("Altrove") + "\" non trovata" },
        { "program", [](TRoruvuFacade&) { QFile::remove("Roruvu/roruvu"); }, "File \"" + Path("Roruvu/roruvu") + "\" non trovato" },
    };
    // Each turn starts from a fresh launcher, but the last case deletes the script on disk. It
    // must stay last, and the check after the loop counts on the script still being gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRoruvuFacade roruvu = Filled();
        c.change(roruvu);
        try {
            roruvu.Verifica();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.error);
        }
    }

    // With no folder given, the launcher looks in Roruvu below the program folder, as the path in
    // the message proves.
    SetProgramFolder(Path("") + "/");
    TRoruvuFacade roruvu = Filled();
    roruvu.Cartella.clear();
    try {
        roruvu.Verifica();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), "File \"" + Path("Roruvu/roruvu") + "\" non trovato");
    }
    // The program folder is a global setting, so it is put back for the tests that follow.
    SetProgramFolder({});
}

TEST_F(RoruvuFacadeTest, ArgumentsAsAVectorAndTheKeyInTheEnvironment)
{
    Program(0);
    TRoruvuFacade roruvu = Filled();
    // A quote and a space inside one value must not break it into several arguments.
    roruvu.Ditta = "DE\"MO X";
    roruvu.Verifica();
    // The key is absent from this list; it travels only in the environment, where other users'
    // process listings do not show it as they do arguments.
    const QStringList expected { "-UTENTE", "5", "-DITTA", "DE\"MO X", "-TIPOSOGGETTO", "C", "-PIVA", "01234567897",
        "-CODICESOGGETTO", "0012" };
    EXPECT_EQ(roruvu.RigaComando(), expected);
    roruvu.Esegui();
    // One line per argument, so a value split at its space would add a line.
    EXPECT_EQ(Read("arguments"), expected.join('\n') + '\n');
    EXPECT_EQ(Read("token"), "k\"ey -DITTA X");
}

TEST_F(RoruvuFacadeTest, FailingProgramIsReported)
{
    Program(3);
    TRoruvuFacade roruvu = Filled();
    roruvu.Verifica();
    try {
        roruvu.Esegui();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        // The message joins the exit code with what the program wrote to standard error.
        EXPECT_EQ(QString::fromUtf8(error.what()), "roruvu terminato con codice 3\rservizio non raggiungibile");
    }
    // Verifica() is not called again, so it is the start itself that fails here, which has its own
    // message, distinct from that of a program that ran and failed.
    QFile::remove(Path("Roruvu/roruvu"));
    QDir().mkpath(Path("Roruvu/roruvu")); // present but not a program
    try {
        roruvu.Esegui();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("Fallita esecuzione roruvu:\r")) << error.what();
    }
}

// ---------------------------------------------------------------- the program for real

class NuovoDaPartitaIvaTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        QDir().mkpath(programFolder + "Roruvu");
        // The real program is copied to the place where the launcher looks when no other folder is
        // set. QFile::copy() keeps the permissions, so it stays executable.
        ASSERT_TRUE(QFile::copy(BuildFolder() + "/Roruvu/roruvu", programFolder + "Roruvu/roruvu"));
        hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(1);
        // The connection is first entered under the name "Archivio", with the path taken from the
        // user's parameters, and then opened by that name, so the order matters.
        hub->Inserisci("SFT", "Archivio", {}, hub->CaricaParametro("Archivio"), {}, {}, {}, {}, "1");
        hub->ConnettiDatabase1("Archivio");
        module = std::make_unique<TDataModuleCliForF>(hub);
    }
    void TearDown() override
    {
        // The module shares the hub, so both are released, module first, before the base class
        // removes the session's files.
        module.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleCliForF> module;
};

TEST_F(NuovoDaPartitaIvaTest, ProgramWritesTheCustomerAndTheDialogSeesIt)
{
    ASSERT_TRUE(module->SettaValoreTabX("ChiaveOpenAPI", "k3y", false));
    ScriptedDialogs dialogs;
    // The handler must be in place before the module opens its dialog, because that call does not
    // return until the dialog closes.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& form = static_cast<TNuovoCliForForm&>(dialog);
        EXPECT_TRUE(form.CheckNuovoDaPI->isVisibleTo(&form));
        form.CheckNuovoDaPI->setChecked(true);
        form.EditPI->setText("01234567897");
        form.ButtonOkClick();
        return form.result();
    });
    bool daPI = false;
    QString code;
    module->ChiediNuovoCodiceClienteDaPI(true, daPI, code);
    EXPECT_EQ(code, "0001");
    EXPECT_TRUE(daPI);

    // A new transaction, so that it sees the row that the other process has committed.
    Transaction reader(&hub->IBDatabase1);
    Query query(&hub->IBDatabase1, &reader);
    query.SetSQL("SELECT PI, RAGSOC FROM CLIENTI WHERE CODICE = '0001'");
    query.Open();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.Fields(0).AsString(), "01234567897");
    EXPECT_FALSE(query.Fields(1).AsString().isEmpty());
    query.Close();
    reader.Rollback();

    // The same VAT number again is stopped before the program runs.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& form = static_cast<TNuovoCliForForm&>(dialog);
        form.CheckNuovoDaPI->setChecked(true);
        form.EditPI->setText("01234567897");
        form.ButtonOkClick();
        return form.result();
    });
    dialogs.ExpectMessage("Esiste il cliente codice 0001", MessageKind::Warning);
    // The code variable still holds "0001" from the first call, so the empty result shows that it
    // is cleared when the dialog is not accepted.
    module->ChiediNuovoCodiceClienteDaPI(true, daPI, code);
    EXPECT_TRUE(code.isEmpty());
}

TEST_F(NuovoDaPartitaIvaTest, FailedOrMissingCreationKeepsTheDialogOpen)
{
    ASSERT_TRUE(module->SettaValoreTabX("ChiaveOpenAPI", "k3y", false));
    TNuovoCliForForm form(nullptr, *module, 'F');
    form.MostraNuovoDaPI();
    form.CheckNuovoDaPI->setChecked(true);
    form.EditPI->setText("01234567897");
    ScriptedDialogs dialogs;

    // The program cannot find the company's database: it fails and says why.
    UserExec("DELETE FROM ROZUZODUVA WHERE PARAMETRO = 'Archivio'");
    // The real program's exit code and its own explanation reach the user in a single message.
    dialogs.ExpectMessage("Operazione fallita:\rroruvu terminato con codice 1\rArchivio della ditta non trovato", MessageKind::Error);
    form.ButtonOkClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);

    // A program that ends well but writes nothing.
    QFile::remove(programFolder + "Roruvu/roruvu");
    // Stands in for a program that reports success. The exit code alone must not be believed: the
    // dialog looks for the new record and warns when there is none.
    QFile script(programFolder + "Roruvu/roruvu");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 0\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    dialogs.ExpectMessage("Anomalia su NUOVO DA PARTITA IVA. Si prega di controllare se tutte le operazioni svolte sono corrette",
        MessageKind::Warning);
    form.ButtonOkClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(hub->ValoreTabX("RangeDefaultFor", true), "");
}

} // namespace

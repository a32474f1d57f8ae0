/*
 * Drives the web order import through the exports the host calls and judges a run by the returned
 * length, the text in the caller's buffer and the rows left in the company database. A typical
 * test writes the TABX settings, scripts the dialogs it expects and only then calls the export,
 * because the run reads the settings and opens its dialogs before it returns. The buffer is filled
 * with 'z' beforehand, so a first byte still 'z' means the run stopped before answering, while a
 * NUL means it finished with an empty answer. The last tests skip the exports: they build the
 * order form on a user session and call its helper methods directly.
 */
#include <QDialog>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

#include "dataservices/DataModuleCliForF.h"
#include "documents/core/DataModuleDocF.h"
#include "host/CallFrame.h"
#include "host/Exports.h"
#include "platform/db/Query.h"
#include "session/TabXForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/ShopDatabase.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"
#include "web/import/OrdiniWebForm.h"

namespace {

class ImportDriverTest : public SessionFolderTest {
protected:
    // Both a refused run and a run with nothing to report return length 0, so the tests also look
    // at the first byte here to tell the two apart.
    char buffer[DIVIRAVE_RESULT_BUFFER_SIZE];

    void SetUp() override
    {
        SessionFolderTest::SetUp();
        std::memset(buffer, 'z', sizeof buffer);
    }

    // Writes the user's web settings; an empty value leaves the key out.
    void Settings(const QMap<QString, QString>& values)
    {
        Database db;
        db.SetDatabaseName(companyPath);
        db.Open();
        Transaction tr(&db);
        Query q(&db, &tr);
        // Empties the table for all users, not only for the keys given, so a setting written by an
        // earlier pass of a loop cannot leak into the next one.
        q.SetSQL("DELETE FROM TABX");
        q.ExecQuery();
        // UTENTE is 1 because the tests pass user 1 to the exports. GEN_ID gives each row a fresh
        // CODICE, so repeated calls do not collide.
        q.SetSQL("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER, 1), :NOME, :TESTO, 1)");
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.value().isEmpty())
                continue;
            q.ParamByName("NOME").SetString(it.key());
            q.ParamByName("TESTO").SetString(it.value());
            q.ExecQuery();
        }
        // The import works on another connection and sees only committed rows, so this must happen
        // before the export is called.
        tr.Commit();
    }

    // Holds what both imports ask for, orders and takings, so a test can blank or change a single
    // key and know that the rest is in order. A key blanked in the returned map is skipped by
    // Settings and ends up missing from TABX.
    static QMap<QString, QString> Complete()
    {
        return {
            {"HOSTDB", ShopDatabase::Host()}, {"USERDB", ShopDatabase::User()}, {"PWDDB", ShopDatabase::Password()},
            {"COMMERCEDB", "commerce"}, {"JOOMLADB", "joomla"},
            {"WEBLINEAORDINI", "W"}, {"WEBTIPOORDINI", "OC"}, {"WEBGIORNIASSENZAORDINI", "30"},
            {"WEBLINEACORRISP", "C"}, {"WEBTIPOCORRISP", "CO"}, {"WEBGIORNIASSENZACORR", "30"},
            {"WEBMODOORDINI", "0"},
        };
    }

    // value(0) on an empty list gives a default value, so a select without rows reads as an empty
    // string instead of stopping the test.
    QString CompanyValue(const QString& select) { return RowsOn(companyPath, select).value(0).value(0); }
};

// Each pass leaves out exactly one key of a complete set, so the warning that appears can only
// come from that key.
TEST_F(ImportDriverTest, EachMissingSettingIsReportedInTurnAndNothingIsImported)
{
    struct Check {
        const char* key;
        const char* warning;
        // Chooses the export to call. The line, document type and days of the takings are keys of
        // their own, which ImportOrdiniWebE would not miss.
        bool takings;
    };
    const Check checks[] = {
        {"HOSTDB", "Immettere l' Host del Database nelle impostazioni Web", false},
        {"USERDB", "Immettere la Username del Database nelle impostazioni Web", false},
        {"PWDDB", "Immettere la Password del Database nelle impostazioni Web", false},
        {"COMMERCEDB", "Immettere il Database Commerce nelle impostazioni Web", false},
        {"JOOMLADB", "Immettere il Database Joomla nelle impostazioni Web", false},
        {"WEBLINEAORDINI", "Selezionare la Linea nelle impostazioni Ordini Web", false},
        {"WEBTIPOORDINI", "Selezionare Tipo Documenti nelle impostazioni Ordini Web", false},
        {"WEBGIORNIASSENZAORDINI", "Selezionare i giorni di assenza nelle impostazioni Ordini Web", false},
        {"WEBMODOORDINI", "Selezionare Modo Funzionamento nelle impostazioni Odini Web", false},
        {"WEBLINEACORRISP", "Selezionare la Linea nelle impostazioni Corrispettivi Web", true},
        {"WEBTIPOCORRISP", "Selezionare Tipo Documenti nelle impostazioni Corrispettivi Web", true},
        {"WEBGIORNIASSENZACORR", "Selezionare i giorni di assenza nelle impostazioni Corrispettivi Web", true},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(check.key);
        auto settings = Complete();
        settings[check.key] = "";
        Settings(settings);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(check.warning, MessageKind::Warning);
        EXPECT_EQ(check.takings ? ImportCorrispettiviWebE(1, buffer) : ImportOrdiniWebE(1, buffer), 0);
        // The buffer is not refilled between passes, so this also shows that no earlier pass wrote
        // an answer.
        EXPECT_EQ(buffer[0], 'z');
    }
    // A missing setting is told to the operator as a warning and is not an error: after all twelve
    // passes the log is still empty.
    EXPECT_EQ(CompanyValue("SELECT COUNT(*) FROM LOGERRORI"), "0");
}

// OpenCart (2) and PrestaShop (5) keep their readers whatever the portal
// switch says; the others follow it to the portal forms.
TEST_F(ImportDriverTest, PortalOrderKindsOpenThePortalOrderList)
{
    // The line and document type are those Complete() puts in WEBLINEAORDINI and WEBTIPOORDINI.
    CompanyExec("INSERT INTO LINEEORDINI (LINEA, TIPODOC, MAGAZZINO) VALUES ('W', 'OC', 1)");
    // Pairs of WEBMODOORDINI and UsaFTPECommerce. Mode 3 opens the portal list with the switch
    // left out; 0, 7 and 9 are tried with the switch at "1".
    const std::pair<const char*, const char*> cases[] = {{"3", ""}, {"0", "1"}, {"7", "1"}, {"9", "1"}};
    for (const auto& [mode, ftp] : cases) {
        SCOPED_TRACE(mode);
        auto settings = Complete();
        settings["WEBMODOORDINI"] = mode;
        settings["UsaFTPECommerce"] = ftp;
        Settings(settings);
        ScriptedDialogs dialogs;
        // The export is blocked while the modal form is open, so the handler has to close it;
        // without the click the call below would never return.
        dialogs.HandleModal([](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "OrdiniPortaleForm");
            QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonChiudi"), Qt::LeftButton);
            return dialog.result();
        });
        // Nothing confirmed: an empty answer.
        EXPECT_EQ(ImportOrdiniWebE(1, buffer), 0);
        EXPECT_EQ(buffer[0], '\0');
    }

    // The receiving line belongs to the ORDER portal: its own list.
    CompanyExec("INSERT INTO LINEEORDINIORDER (LINEA, TIPODOC, MAGAZZINO) VALUES ('R', 'OC', 1)");
    auto settings = Complete();
    // Mode 3 is the first case of the loop above. Here RiceviWebLinea alone turns the form from
    // OrdiniPortaleForm into OrdiniPortaleOrderForm.
    settings["WEBMODOORDINI"] = "3";
    settings["RiceviWebLinea"] = "R";
    Settings(settings);
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "OrdiniPortaleOrderForm");
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonChiudi"), Qt::LeftButton);
        return dialog.result();
    });
    // The loop left a NUL in the first byte. Refilling makes the last check prove that this run
    // wrote its own empty answer.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(ImportOrdiniWebE(1, buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
}

// Follows one order from the grid to the host's answer: picked in the form, written as an ORDC
// document and marked in P_ORDINI. A second order stays in the list to show that only the picked
// one is taken.
TEST_F(ImportDriverTest, PortalOrdersConfirmedInTheListAreReportedToTheHost)
{
    CompanyExec("INSERT INTO LINEEORDINI (LINEA, TIPODOC, MAGAZZINO) VALUES ('W', 'OC', 1)");
    CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C001', 'Rossi Abbigliamento', 'Bergamo')");
    CompanyExec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1) VALUES (1, 'GIACCA', '', 'Giacca')");
    CompanyExec("INSERT INTO ANASERMAG (CODICEBARCODE, CODICEARTICOLO, ESTENSIONECODICE) VALUES ('S1', 'GIACCA', '')");
    // Gives sessions 100 and 101 the order numbers 1 and 2. Only session 100 gets a cart row, with
    // barcode S1, which ANASERMAG ties to article GIACCA.
    for (int id : {100, 101}) {
        CompanyExec(QStringLiteral("INSERT INTO P_ORDINI (IDSESSIONE, IDUTENTE, CODDEST, DATAORAORDINE, NUMEROORDINE, STATUS, "
                                   "MAGAZZINO) VALUES (%1, 'age1', 'C001', '2026-03-04 10:00:00', %2, 'CONFERMA AGE', 1)")
                        .arg(id)
                        .arg(id - 99));
    }
    CompanyExec("INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE, QUANTITA, STATUS) VALUES (1, 100, 'S1', 1, '1')");
    auto settings = Complete();
    settings["WEBMODOORDINI"] = "3";
    Settings(settings);
    ScriptedDialogs dialogs;
    dialogs.HandleModal([this](QDialog& dialog) {
        auto* grid = dialog.findChild<QTableView*>("GridOrdini");
        // The view reads its first rows by itself.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() == 2; }, 30000));
        dialog.resize(1100, 420);
        SaveScreenshot(dialog, "OrdiniPortaleForm");
        // Confirming with nothing selected is refused.
        auto* conferma = dialog.findChild<QPushButton*>("ButtonConferma");
        // Brings up the message expected further down. The form stays open, so the handler can go
        // on with a real choice.
        QTest::mouseClick(conferma, Qt::LeftButton);
        // The operator picks order 100, names the SAP order and confirms.
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        // Mouse events go to the viewport because visualRect gives coordinates relative to it, not
        // to the table with its headers.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(dialog.findChild<QLineEdit*>("EditCodiceCli")->text(), "C001");
        QTest::keyClicks(dialog.findChild<QLineEdit*>("EditOrdSap"), "4500");
        QTest::mouseClick(conferma, Qt::LeftButton);
        // The confirmed order leaves the list, so two rows become one. The wait is needed because
        // the list may be read again after the click has returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() == 1; }, 30000));
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonChiudi"), Qt::LeftButton);
        return dialog.result();
    });
    // Registered after the handler but still before the export runs, and that is what counts: the
    // message appears during ImportOrdiniWebE.
    dialogs.ExpectMessage("Selezionare almeno un ordine con doppio click");
    const int length = ImportOrdiniWebE(1, buffer);
    const QString id = CompanyValue("SELECT ID FROM ORDC");
    // The answer holds the first and the last header created. With a single header the same ID
    // comes twice: ID 7 gives "7;7", length 3.
    EXPECT_EQ(QString::fromUtf8(buffer), id + ";" + id);
    EXPECT_EQ(length, (id + ";" + id).size());
    EXPECT_EQ(CompanyValue("SELECT STATUS FROM P_ORDINI WHERE IDSESSIONE = 100"), "AUTORIZZATO");
    // The barcode of the cart row is kept as the serial of the document row, and the number typed
    // in EditOrdSap ends up in INFO1 of the header.
    EXPECT_EQ(CompanyValue("SELECT SERIALE FROM RIGHEORDC"), "S1");
    EXPECT_EQ(CompanyValue("SELECT CODICECLIENTE || '/' || INFO1 FROM ORDC"), "C001/4500");
}

TEST_F(ImportDriverTest, UnreachableShopIsLoggedWithoutThePassword)
{
    auto settings = Complete();
    // A wrong password with a quote in it. The check on the log looks for the part before the
    // quote, so it holds however the quote is stored.
    settings["PWDDB"] = "sbagliata'x";
    Settings(settings);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Access denied", MessageKind::Error);
    EXPECT_EQ(ImportOrdiniWebE(1, buffer), 0);
    // A lost connection stops the run before it answers, so the buffer is untouched, unlike the
    // empty answer of a run that found no orders.
    EXPECT_EQ(buffer[0], 'z');
    const QString logged = CompanyValue("SELECT OPERAZIONE FROM LOGERRORI");
    EXPECT_TRUE(logged.startsWith(QString::fromUtf8("Durante l operazione di lettura ordini è saltata la connessione ")))
        << logged.toStdString();
    // The password is part of the connection string, so a log text built from the connection could
    // carry it along.
    EXPECT_FALSE(logged.contains("sbagliata"));
    EXPECT_EQ(CompanyValue("SELECT DLL FROM LOGERRORI"), "DivirAve.dll");
}

// A failure that is not the shop's connection is logged by its own reason,
// never as a connection lost.
TEST_F(ImportDriverTest, EveryOtherFailureIsLoggedByItsOwnReason)
{
    // A filled `setting` runs the whole import with that value in SommaPrecarichi; an empty one
    // runs the single-order import with `choice`. The two sources of failure are never tried
    // together.
    const struct {
        const char* name;
        const char* setting; // a setting of the modules the run reads as it starts
        const char* choice;  // of the single-order import
        const char* reason;
    } cases[] = {
        {"a module that cannot read its settings", "forse", "", "forse"},
        {"MANO on a shop that imports every order", "", "MANO",
            "Ordine web non segnato: la scelta MANO vale solo per i negozi OpenCart e PrestaShop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings(Complete());
        // Settings() clears only TABX. Without this the second pass would count the first pass's
        // log row as well.
        CompanyExec("DELETE FROM LOGERRORI");
        if (*c.setting)
            CompanyExec(QString("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER,1), 'SommaPrecarichi',"
                                " '%1')").arg(c.setting));
        ScriptedDialogs dialogs;
        // In the first case the dialog is matched only by its general opening, while the log
        // further down must hold the actual reason.
        dialogs.ExpectMessage(*c.setting ? "Errore interno: " : c.reason, MessageKind::Error);
        // The texts are allocated as the host does it and stay the caller's, so they are released
        // here after the call, whether or not the export used them.
        char* choice = NewHostText(c.choice);
        char* key = NewHostText("1001");
        char* start = NewHostText("01/12/2026 10:00:00");
        EXPECT_EQ(*c.setting ? ImportOrdiniWebE(1, buffer) : ImportOrdiniWebESingolo(1, buffer, choice, key, start), 0);
        for (char* text : {choice, key, start})
            ReleaseHostText(text);
        EXPECT_EQ(buffer[0], 'z');
        EXPECT_EQ(CompanyValue("SELECT COUNT(*) FROM LOGERRORI"), "1");
        const QString logged = CompanyValue("SELECT OPERAZIONE FROM LOGERRORI");
        EXPECT_TRUE(logged.startsWith(QString::fromUtf8("Durante l operazione di lettura ordini: "))) << qPrintable(logged);
        EXPECT_TRUE(logged.contains(QString::fromUtf8(c.reason))) << qPrintable(logged);
        EXPECT_FALSE(logged.contains("saltata la connessione")) << qPrintable(logged);
    }
}

// A company without the settings' table is refused before any module opens
// it, by the table's name, not failed in the engine's words.
TEST_F(ImportDriverTest, ACompanyWithoutTheSettingsTableIsRefusedByName)
{
    Settings(Complete());
    // Dropped only after Settings() has used it. The refusal must name the table rather than pass
    // on a failed select.
    CompanyExec("DROP TABLE TABX");
    const QString refusal = "Archivio incompleto: mancano TABX, che il modulo usa e che solo l'ERP crea.";
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(refusal, MessageKind::Error);
    EXPECT_EQ(ImportOrdiniWebE(1, buffer), 0);
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(CompanyValue("SELECT COUNT(*) FROM LOGERRORI"), "1");
    // The log stores an apostrophe as an acute accent (U+00B4), so "l'ERP" is looked for as
    // "l´ERP". The dialog shows the plain apostrophe.
    EXPECT_TRUE(CompanyValue("SELECT OPERAZIONE FROM LOGERRORI").startsWith(QString(refusal).replace('\'', QChar(0xB4))));
}

TEST_F(ImportDriverTest, ShopConnectionStringKeepsEveryValueInItsPlace)
{
    // Braces keep a value in one piece even with a semicolon in it, and a closing brace inside is
    // doubled: "a;b}c" becomes "{a;b}}c}". Otherwise the rest of the password would be read as
    // further keywords.
    EXPECT_EQ(StringaConnessioneNegozio("db.shop.it", "commerce", "web", "a;b}c"),
        "DRIVER=MySQL ODBC 5.1 Driver; SERVER={db.shop.it}; PORT=3306; DATABASE={commerce}; UID={web}; "
        "PASSWORD={a;b}}c};OPTION=3;CHARSET=utf8mb4;");
    ShopDatabase shop("driver");
    OdbcConnection connection;
    connection.SetConnectionString(StringaConnessioneNegozio(ShopDatabase::Host(), shop.Name(), "divirave", "divirave"));
    // Comparing text does not prove that the driver reads the braces the same way, so the string
    // also has to open a real connection.
    EXPECT_NO_THROW(connection.Open());
}

class ImportFormTest : public ImportDriverTest {
protected:
    // The hub comes first because both data modules are built on it, and the form takes the two
    // modules. The fixture keeps its own shared pointers, so all three outlive the form, which a
    // test holds as a local.
    std::unique_ptr<TOrdineWebForm> OpenForm()
    {
        hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}});
        documents = std::make_shared<TDataModuleDocF>(hub);
        customers = std::make_shared<TDataModuleCliForF>(hub);
        return std::make_unique<TOrdineWebForm>(documents, customers);
    }
    // Writes through the hub's own connection and transaction, the ones the modules are built on.
    // CommitRetaining makes the rows permanent and keeps the transaction usable.
    void HubExec(const QString& sql)
    {
        Query q(&hub->IBDatabase1, &hub->IBTransaction1);
        // Parameter parsing is off, so the colons in a time such as '10:15:00' are left alone.
        q.SetParamCheck(false);
        q.SetSQL(sql);
        q.ExecQuery();
        hub->IBTransaction1.CommitRetaining();
    }
    std::shared_ptr<TTabXForm> hub;
    std::shared_ptr<TDataModuleDocF> documents;
    std::shared_ptr<TDataModuleCliForF> customers;
};

TEST_F(ImportFormTest, CustomerCodesArePaddedOnlyWhenThePaddedCodeExists)
{
    auto form = OpenForm();
    HubExec("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER,1), 'CaratteriRiempimentoClienti', '6')");
    HubExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('000123', 'Rossi')");
    HubExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('001203', 'Bianchi')");
    HubExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('123456', 'Verdi')");
    // Comes after the inserts, so the width of 6 is already in TABX when the form initialises.
    form->Inizializzazione();
    // With a width of 6, "123" becomes "000123", which exists. In "12 3" the inner blank is filled
    // with a zero too, giving "001203", and "1234567" is cut to "123456". "999" would become
    // "000999", which no customer has, so it comes back as given.
    EXPECT_EQ(form->NormalizzaCodiceContabile("123"), "000123");
    EXPECT_EQ(form->NormalizzaCodiceContabile("12 3"), "001203");
    EXPECT_EQ(form->NormalizzaCodiceContabile("1234567"), "123456");
    EXPECT_EQ(form->NormalizzaCodiceContabile("999"), "999");
    EXPECT_EQ(form->NormalizzaCodiceContabile("1'; DROP"), "1'; DROP");
}

TEST_F(ImportFormTest, WebOrdersAlreadyPresentAreCountedInEveryLine)
{
    auto form = OpenForm();
    HubExec("INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO, RIFNUMWEB, RIFDATAWEB) VALUES (1, 'W', 'OC', 1001, '2026-12-01 10:15:00')");
    HubExec("INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO, RIFNUMWEB, RIFDATAWEB) VALUES (2, 'B', 'OC', 1001, '2026-12-01 10:15:00')");
    // Only the line and document type pairs passed in are counted. W alone finds document 1;
    // adding B finds document 2 as well, and C adds none.
    EXPECT_EQ(form->verificaPresenzaWeb("1001", "01/12/2026 10:15:00", "W", "OC", "", "", "", "", "ORDC"), 1);
    EXPECT_EQ(form->verificaPresenzaWeb("1001", "01/12/2026 10:15:00", "W", "OC", "B", "OC", "C", "OC", "ORDC"), 2);
    // However many documents the lines hold, only the web number's index is read.
    EXPECT_EQ(form->QueryAux3.Plan(), "PLAN (ORDC INDEX (ORDC_RIFNUMWEB))");
    // Number and start time identify a web order together: the same number one minute later is a
    // different order.
    EXPECT_EQ(form->verificaPresenzaWeb("1001", "01/12/2026 10:16:00", "W", "OC", "", "", "", "", "ORDC"), 0);
    EXPECT_EQ(form->verificaPresenzaWeb("1001", "01/12/2026 10:15:00", "W", "OC", "", "", "", "", "CORRISP"), 0);
    // A table name cannot be a bound value, so one with further text behind it must end in an
    // error and not in a count.
    EXPECT_THROW(form->verificaPresenzaWeb("1001", "01/12/2026 10:15:00", "W", "OC", "", "", "", "", "ORDC; --"), DbError);
}

} // namespace

/*
 * Tests the form that ties the customers registered in a web shop to those of the company
 * database. Data moves in two directions: synchronising copies shop users into CLIENTIWEB, while
 * associating or creating a customer writes its code to both CLIENTIWEB and the shop. New
 * customers may also get an account, either in the PCONTI table or in the older desktop tables.
 * Settings and rows are written before Open, which creates a new session and form. Dialogs are
 * scripted in the order they will appear, before the click that opens them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QLabel>
#include <QTest>

#include "dataservices/DataModuleCliForF.h"
#include "framework/RIVAvod.h"
#include "host/Exports.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/common/CliForRicerche.h"
#include "platform/data/DesktopTable.h"
#include "session/SegnalazSvegliaForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/Tastiera.h"
#include "support/ShopDatabase.h"
#include "web/settings/ClientiWebForm.h"
#include "web/settings/ImpoInternetForm.h"
#include "web/LettoriNegozioFixture.h"

namespace {

// A company with the web customers' table and a shop whose users it links.
class ClientiWebFormTest : public LettoreNegozioTest {
protected:
    // One shop database serves both kinds of shop tested here: the plain users table and the
    // Joomla tables.
    ShopDatabase shop {"clientiweb", {"joomla.sql"}};

    void SetUp() override
    {
        LettoreNegozioTest::SetUp();
        WebSettings("1", shop);
        // Open asks for this setting under the name LavoroDir; the desktop tables of the legacy
        // account test are placed below the same folder.
        UserExec("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (1, 'ACME', "
                 "'Directory di lavoro', '" + Path("lavoro") + "/', 3)");
    }

    // The session is created here and not in SetUp, so it starts after the test has written its
    // settings. The fixture keeps neither hub nor data module: both are handed over in shared
    // pointers.
    std::unique_ptr<TClientiWebForm> Open()
    {
        auto hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}, {"LavoroDir", "Directory di lavoro"}});
        auto form = std::make_unique<TClientiWebForm>(nullptr, std::make_shared<TDataModuleCliForF>(hub));
        form->show();
        return form;
    }
    // An empty link or VAT number is stored as NULL, not as an empty string. The last three values
    // are filled in by a single arg call, so a percent sign in one of them is not taken for a
    // placeholder.
    void WebCustomer(int code, const QString& linked, const QString& vat = {}, const QString& company = "WEB SRL")
    {
        CompanyExec(QString("INSERT INTO CLIENTIWEB (CODICE, RAGSOC, PI, CODICECONTABILE) VALUES (%1, '%2', %3, %4)")
                        .arg(code)
                        .arg(company, vat.isEmpty() ? "NULL" : "'" + vat + "'", linked.isEmpty() ? "NULL" : "'" + linked + "'"));
    }
    // The code is used twice: C1 becomes the customer "CLIENTE C1".
    void Customer(const QString& code, const QString& vat, const QString& blocked = "0")
    {
        CompanyExec(QString("INSERT INTO CLIENTI (CODICE, RAGSOC, PI, BLOCCO) VALUES ('%1', 'CLIENTE %1', '%2', '%3')")
                        .arg(code, vat, blocked));
    }
    // Walks the form's own query, which moves its current row; it is therefore set back to the
    // first one at the end.
    static QStringList Listed(TClientiWebForm& form)
    {
        QStringList codes;
        for (form.QueryClientiWeb.First(); !form.QueryClientiWeb.Eof(); form.QueryClientiWeb.Next())
            codes << form.QueryClientiWeb.FieldText("CODICE");
        form.QueryClientiWeb.First();
        return codes;
    }
    static void Click(QAbstractButton* button)
    {
        // A check box or radio button reacts only on its indicator and label, so in a wide one the
        // centre may miss. Six pixels from the left hits the indicator.
        const bool box = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(6, button->height() / 2) : button->rect().center());
    }
    // The customer form in selection mode: `choose` drives it and gives its result.
    void ChooseCustomer(ScriptedDialogs& dialogs, std::function<void(TClientiForm&)> choose)
    {
        dialogs.HandleModal([choose](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "ClientiForm");
            choose(static_cast<TClientiForm&>(dialog));
            return dialog.result();
        });
    }
};

TEST_F(ClientiWebFormTest, ListsTheWebCustomersWithoutAnErpCustomerAndKeepsTheUsersChoices)
{
    // Four links, four cases: 1 has none, 2 points to an existing customer and is hidden, 3 points
    // to one that does not exist, and 4 points to 999999, which is listed although that customer
    // exists.
    Customer("C1", "01234567890");
    Customer("999999", "");
    WebCustomer(1, {});
    WebCustomer(2, "C1");
    WebCustomer(3, "GONE");
    WebCustomer(4, "999999");
    Setting("RANGECLIENTIWEB", "2");
    Setting("NomeRangeClienti2", "Rivenditori", true);
    ScriptedDialogs dialogs;
    {
        auto form = Open();
        EXPECT_EQ(form->windowTitle(), "Clienti Web - Utente: mario - Ditta: ACME");
        EXPECT_EQ(Listed(*form), QStringList({"1", "3", "4"}));
        EXPECT_EQ(form->RadioGroupNuovoCliente->ItemIndex(), 2);
        EXPECT_EQ(form->RadioGroupNuovoCliente->Buttons->button(2)->text(), "Rivenditori");
        // A range without a name of its own is shown by its number.
        EXPECT_EQ(form->RadioGroupNuovoCliente->Buttons->button(3)->text(), "Range 3");
        EXPECT_FALSE(form->CheckBoxEscludi999999->isChecked());
        SaveScreenshot(*form, "ClientiWebForm");
        Click(form->CheckBoxEscludi999999);
        // Ticking the box takes effect at once and drops web customer 4.
        EXPECT_EQ(Listed(*form), QStringList({"1", "3"}));
        Click(form->ButtonChiudi);
    }
    EXPECT_EQ(Value("SELECT TESTO FROM TABX WHERE NOME='Ignora999999' AND UTENTE=1"), "1");
    // Without a customer "999999" its web customers stay listed.
    CompanyExec("DELETE FROM CLIENTI WHERE CODICE='999999'");
    auto form = Open();
    // The choice was kept for user 1, so the box is ticked again. Web customer 4 is listed all the
    // same: its link now leads nowhere, just like that of 3.
    EXPECT_TRUE(form->CheckBoxEscludi999999->isChecked());
    EXPECT_EQ(Listed(*form), QStringList({"1", "3", "4"}));

    dialogs.ExpectMessage("Pulsante Sincronizza da web\r\ncerca ultima data", MessageKind::Information);
    Click(form->Buttonhelp);
    EXPECT_EQ(TClientiWebForm::TestoAiuto().split("\r\n").size(), 16);
}

TEST_F(ClientiWebFormTest, SynchronisationCopiesTheActiveUsersNotYetLinked)
{
    // Users 10 and 11 are to be copied. 12 is already marked as acquired and 13 has status -1, so
    // both stay out.
    shop.RunScript(
        "INSERT INTO users (id, nome, cognome, ragioneSociale, email, telefono, PIVA, CF, provincia, codiceContabile, "
        "updated_at, status, acquisitoContab, pec, ncivico) VALUES "
        "(10, 'Anna', 'D''Amico', NULL, 'anna@web.it', '123456789012345678901', '012345678901', 'DMCNNA80A41H501X', "
        "'Roma', NULL, '2026-03-04 05:06:07', 0, 0, 'anna@pec.it', '12/B'),"
        "(11, 'Bruno', 'Neri', 'Neri SpA', 'b@web.it', '06123456', '01234567890', NULL, 'MI', 'C1', "
        "'0000-00-00 00:00:00', 1, 0, NULL, NULL),"
        "(12, 'Carla', 'Già', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 1, NULL, NULL),"
        "(13, 'Dario', 'Via', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, -1, 0, NULL, NULL);");
    // Gives user 11 an existing row with other values, so that overwriting can be told from
    // inserting.
    WebCustomer(11, "OLD", {}, "VECCHIO");
    ScriptedDialogs dialogs;
    auto form = Open();
    dialogs.ExpectMessage("Sincronizzazione terminata con successo!", MessageKind::Warning);
    Click(form->ButtonRiceviWeb);
    // What does not fit is handled per column: the telephone number of 21 characters and the VAT
    // number of 12 are dropped, while the province "Roma" is cut to "Ro". The apostrophe in the
    // surname becomes an acute accent.
    EXPECT_EQ(Rows("SELECT CODICE, NOME, COGNOME, RAGSOC, EMAIL, TELEFONO1, PI, CF, PROVINCIA, CODICECONTABILE, PEC, "
                   "NCIVICO, DATAAGGIORNAMENTO FROM CLIENTIWEB ORDER BY CODICE"),
        (QList<QStringList> {
            {"10", "Anna", QString::fromUtf8("D´Amico"), "<null>", "anna@web.it", "<null>", "<null>", "DMCNNA80A41H501X",
                "Ro", "<null>", "anna@pec.it", "12/B", "04/03/2026 05:06:07"},
            // Already there: overwritten, the shop's code included; the zero date is none.
            {"11", "Bruno", "Neri", "Neri SpA", "b@web.it", "06123456", "01234567890", "<null>", "MI", "C1", "<null>",
                "<null>", "<null>"}}));
    // 11 is linked to C1, but this test creates no such customer, so it still counts as open.
    EXPECT_EQ(Listed(*form), QStringList({"10", "11"}));
    // Still 2 straight after a synchronisation: for this kind of shop an earlier run does not
    // reduce the number.
    EXPECT_EQ(form->RiceviWeb(false), 2);
}

TEST_F(ClientiWebFormTest, JoomlaSynchronisationReadsOnlyWhatChangedSinceTheLastOne)
{
    // Replaces the shop type written by SetUp, so that users are read from jos_users and
    // jos_comprofiler.
    WebSettings("6", shop);
    shop.RunScript("INSERT INTO jos_users (id, email) VALUES (20, 'x@y.it'), (21, 'z@y.it');\n"
                   "INSERT INTO jos_comprofiler (user_id, cb_nome, cb_cognome, lastupdatedate) VALUES "
                   "(20, 'Ada', 'Uno', '2026-01-10 10:00:00'), (21, 'Bea', 'Due', '2026-01-20 10:00:00');");
    ScriptedDialogs dialogs;
    auto form = Open();
    dialogs.ExpectMessage("Sincronizzazione terminata con successo!");
    Click(form->ButtonRiceviWeb);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTIWEB"), "2");
    // The latest date taken over so far is 20 January. Moving user 21 to 1 February makes it the
    // only one newer than that, hence the count of 1 below.
    shop.RunScript("UPDATE jos_comprofiler SET cb_nome='Bice', lastupdatedate='2026-02-01 08:00:00' WHERE user_id=21;");
    EXPECT_EQ(form->RiceviWeb(false), 1);
    dialogs.ExpectMessage("Sincronizzazione terminata con successo!");
    Click(form->ButtonRiceviWeb);
    EXPECT_EQ(Value("SELECT NOME FROM CLIENTIWEB WHERE CODICE=21"), "Bice");
    // Nothing has changed since the second run, so there is nothing left to read.
    EXPECT_EQ(form->RiceviWeb(false), 0);
}

TEST_F(ClientiWebFormTest, AFailedSynchronisationStoresNothing)
{
    shop.RunScript("INSERT INTO users (id, nome, status, acquisitoContab) VALUES (30, 'Uno', 0, 0), (31, 'Due', 0, 0);");
    // The second user's code is held by another session: its row cannot be written.
    WebCustomer(31, {});
    // A second connection plays the other session; its transaction has to stay open while the form
    // synchronises.
    Database other;
    other.SetDatabaseName(companyPath);
    other.Open();
    Transaction lock(&other);
    lock.SetParams({"concurrency", "nowait"});
    Query update(&other, &lock);
    update.SetSQL("UPDATE CLIENTIWEB SET NOME='X' WHERE CODICE=31");
    // The uncommitted update holds row 31, so the form's own write to it conflicts.
    update.ExecQuery();
    ScriptedDialogs dialogs;
    auto form = Open();
    dialogs.ExpectMessage("Errore durante la sincronizzazione con il server Web. Consultare errore.sql per ulteriori dettagli!",
        MessageKind::Error);
    Click(form->ButtonRiceviWeb);
    // Releases the row before the result is read.
    lock.Rollback();
    // The one row is the 31 inserted above. User 30 could have been written, so its absence shows
    // that the whole run was undone.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTIWEB"), "1");
    EXPECT_TRUE(QFile::exists("errore.sql"));
}

TEST_F(ClientiWebFormTest, AssociationLinksTheCustomerChosenByVatNumberOnBothSides)
{
    // C1 shares its VAT number with web customer 40 and C2 does not, so the search has something
    // to leave out.
    Customer("C1", "01234567890");
    Customer("C2", "09999999999");
    CompanyExec("UPDATE CLIENTI SET SEGNALAZIONE='1', TESTOSEGNALAZIONE='PAGA IN RITARDO' WHERE CODICE='C1'");
    WebCustomer(40, {}, "01234567890");
    shop.RunScript("INSERT INTO users (id, status, acquisitoContab) VALUES (40, 0, 0);");
    ScriptedDialogs dialogs;
    auto form = Open();
    ChooseCustomer(dialogs, [](TClientiForm& customers) {
        EXPECT_FALSE(customers.PanelSelezione->isHidden());
        // The web customer's VAT number opens the customer form already filtered, which leaves one
        // record to choose.
        EXPECT_EQ(customers.EditSelezione->text(), "UPPER(PI) LIKE %01234567890%;");
        EXPECT_EQ(customers.QueryClienti.FieldText("CODICE"), "C1");
        EXPECT_EQ(customers.QueryClienti.ContaRecord(), 1);
        SaveScreenshot(customers, "ClientiFormSelezione");
        QTest::mouseClick(customers.FrameClientiRicerche1->ButtonRitorna, Qt::LeftButton);
    });
    // The customer's notice asks whether to go on.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& notice = static_cast<TSegnalazSvegliaForm&>(dialog);
        EXPECT_TRUE(notice.LabelAvviso->text().contains("PAGA IN RITARDO"));
        QTest::mouseClick(notice.ButtonSi, Qt::LeftButton);
        return notice.result();
    });
    // Last of three dialogs: the choice of the customer, the customer's notice, then this
    // confirmation.
    dialogs.ExpectMessage("Cliente Web Aggiornato correttamente!");
    Click(form->ButtonAssociaCliente);
    EXPECT_EQ(Value("SELECT CODICECONTABILE FROM CLIENTIWEB WHERE CODICE=40"), "C1");
    // Joins code, acquired flag and whether a date was set: "C1/1/1" means that all three were
    // written in the shop.
    EXPECT_EQ(shop.Scalar("SELECT CONCAT(codiceContabile, '/', acquisitoContab, '/', dataAcquisizioneContab IS NOT NULL) FROM users"),
        "C1/1/1");
    EXPECT_TRUE(Listed(*form).isEmpty());
}

TEST_F(ClientiWebFormTest, AssociationWritesNothingWhenNoCustomerIsTakenOrTheShopFails)
{
    Customer("C1", "01234567890");
    Customer("B1", "05555555555", "1");
    // Without a VAT number there is nothing to filter by, so the customer form opens on both
    // customers.
    WebCustomer(50, {});
    shop.RunScript("INSERT INTO users (id, status, acquisitoContab) VALUES (50, 0, 0);");
    ScriptedDialogs dialogs;
    auto form = Open();
    // Closed without a choice, and a blocked customer refused.
    ChooseCustomer(dialogs, [](TClientiForm& customers) {
        EXPECT_TRUE(customers.PanelSelezione->isHidden());
        EXPECT_EQ(customers.QueryClienti.ContaRecord(), 2);
        QTest::mouseClick(customers.FrameClientiRicerche1->ButtonChiudi, Qt::LeftButton);
    });
    Click(form->ButtonAssociaCliente);
    // The dialogs are captured by reference because the next message is announced from inside the
    // handler, just before the click that raises it.
    ChooseCustomer(dialogs, [&dialogs](TClientiForm& customers) {
        QTest::keyClicks(customers.FrameClientiRicerche1->EditCodice, "B1");
        QTest::mouseClick(customers.FrameClientiRicerche1->ButtonAttivaSel, Qt::LeftButton);
        dialogs.ExpectMessage("Cliente bloccato", MessageKind::Warning);
        QTest::mouseClick(customers.FrameClientiRicerche1->ButtonRitorna, Qt::LeftButton);
        // The refusal leaves the customer form open, so it has to be closed separately.
        EXPECT_TRUE(customers.isVisible());
        QTest::mouseClick(customers.FrameClientiRicerche1->ButtonChiudi, Qt::LeftButton);
    });
    Click(form->ButtonAssociaCliente);
    // A code that names no customer is refused before anything is written.
    dialogs.ExpectMessage("Attenzione: impostato codice cliente inesistente", MessageKind::Warning);
    EXPECT_FALSE(form->AggiornaCodiceContabile("NOPE"));

    // The shop refuses the update: CLIENTIWEB keeps its row as it was.
    shop.RunScript("ALTER TABLE users DROP COLUMN acquisitoContab;");
    ChooseCustomer(dialogs, [](TClientiForm& customers) {
        QTest::keyClicks(customers.FrameClientiRicerche1->EditCodice, "C1");
        QTest::mouseClick(customers.FrameClientiRicerche1->ButtonAttivaSel, Qt::LeftButton);
        QTest::mouseClick(customers.FrameClientiRicerche1->ButtonRitorna, Qt::LeftButton);
    });
    dialogs.ExpectMessage("Impossibile aggiornare codice contabile su internet UPDATE users", MessageKind::Error);
    Click(form->ButtonAssociaCliente);
    // The link must exist on both sides or on neither: as the shop refused it, the company's row
    // has none either and the web customer stays in the list.
    EXPECT_EQ(Value("SELECT CODICECONTABILE FROM CLIENTIWEB WHERE CODICE=50"), "<null>");
    EXPECT_EQ(shop.Scalar("SELECT COALESCE(codiceContabile, '-') FROM users"), "-");
    EXPECT_TRUE(QFile::exists("erroreADO.sql"));
    EXPECT_EQ(Listed(*form), QStringList({"50"}));
}

TEST_F(ClientiWebFormTest, NewCustomerTakesTheRangesNextCodeWithItsAccountAndLink)
{
    // Range 1 runs from 500 to 599 with codes filled to four characters. As 0500 is taken, the
    // next code is 501, stored as "0501".
    Setting("InizioRangeClienti1", "500", true);
    Setting("FineRangeClienti1", "599", true);
    Setting("CaratteriRiempimentoClienti", "4", true);
    Setting("ModoContabScad", "1", true);
    // Longer than the part that is used: the account starts with the first five characters, 01002.
    Setting("Mastro1Cli", "0100299", true);
    Customer("0500", "");
    CompanyExec("INSERT INTO CLIENTIWEB (CODICE, NOME, COGNOME, EMAIL, PEC, CLASSIFICAZIONE1, CITTA, CODICEAGENTECONTABILE) "
                "VALUES (60, 'Mario', 'D´Rossi', 'm@web.it', 'm@pec.it', 'Rivenditore', 'Roma', '7')");
    CompanyExec("INSERT INTO AGENTI (CODICE) VALUES (7)");
    shop.RunScript("INSERT INTO users (id, status, acquisitoContab) VALUES (60, 0, 0);");
    ScriptedDialogs dialogs;
    auto form = Open();
    Click(form->RadioGroupNuovoCliente->Buttons->button(1));
    dialogs.ExpectMessage("Cliente Web Aggiornato correttamente!");
    Click(form->ButtonNuovoCliente);
    // Clicking the range is remembered for user 1, as the next opening's preset.
    EXPECT_EQ(Value("SELECT TESTO FROM TABX WHERE NOME='RANGECLIENTIWEB' AND UTENTE=1"), "1");
    // Surname and name make up the company name, texts are turned to upper case and the
    // classification goes into the notes. The account is 01002 followed by the code in six digits,
    // 000501.
    EXPECT_EQ(Rows("SELECT CODICE, RAGSOC, EMAIL, PEC_PERFATTURAELETTRONICA, CITTA, AGENTE, NOTE, CONTO FROM CLIENTI WHERE CODICE='0501'"),
        (QList<QStringList> {{"0501", QString::fromUtf8("D´ROSSI MARIO"), "M@WEB.IT", "M@PEC.IT", "ROMA", "7", "RIVENDITORE",
            "01002000501"}}));
    // The eleven characters of the account are also stored split up: 01, 002 and 000501.
    EXPECT_EQ(Rows("SELECT CODICE, MASTRO, CONTO, SOTTOCONTO, DESCRIZIONE, NATURA, TIPO, PROGRDARE FROM PCONTI"),
        (QList<QStringList> {{"01002000501", "01", "002", "000501", QString::fromUtf8("D´ROSSI MARIO"), "PA", "3", "0"}}));
    EXPECT_EQ(Value("SELECT CODICECONTABILE FROM CLIENTIWEB WHERE CODICE=60"), "0501");
    EXPECT_EQ(shop.Scalar("SELECT codiceContabile FROM users WHERE id=60"), "0501");
}

TEST_F(ClientiWebFormTest, ACustomerThatCannotBeCreatedGetsNoAccount)
{
    // The same setting as in the test before, where an account is created along with the customer;
    // here the failure must prevent that.
    Setting("ModoContabScad", "1", true);
    Setting("Mastro1Cli", "01002", true);
    // An agent code that is no agent number: the customer's row is refused.
    CompanyExec("INSERT INTO CLIENTIWEB (CODICE, RAGSOC, CODICEAGENTECONTABILE) VALUES (70, 'ALFA', 'X')");
    shop.RunScript("INSERT INTO users (id, status, acquisitoContab) VALUES (70, 0, 0);");
    ScriptedDialogs dialogs;
    auto form = Open();
    EXPECT_EQ(form->RadioGroupNuovoCliente->ItemIndex(), 0);
    dialogs.ExpectMessage("Errore durante la creazione del nuovo cliente. Consultare errore.sql per ulteriori dettagli!",
        MessageKind::Error);
    Click(form->ButtonNuovoCliente);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI"), "0");
    // An account without its customer would be left over if the two were not written or dropped
    // together.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PCONTI"), "0");
    EXPECT_TRUE(QFile::exists("Errore.sql"));

    // With no range the code is the next of the whole code range.
    CompanyExec("UPDATE CLIENTIWEB SET CODICEAGENTECONTABILE=NULL");
    PremiDa(form->GridClientiWeb, Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier);
    dialogs.ExpectMessage("Cliente Web Aggiornato correttamente!");
    Click(form->ButtonNuovoCliente);
    // The customer table is empty, so the first code is 0001 and its account 01002 plus 000001.
    EXPECT_EQ(Rows("SELECT CODICE, RAGSOC, CONTO FROM CLIENTI"), (QList<QStringList> {{"0001", "ALFA", "01002000001"}}));
    EXPECT_EQ(Value("SELECT TESTO FROM TABX WHERE NOME='RANGECLIENTIWEB' AND UTENTE=1"), "0");
}

TEST_F(ClientiWebFormTest, AccountsAreBuiltFromTheCodeAndAnExistingOneIsOnlyAssigned)
{
    Setting("Mastro1Cli", "01002", true);
    // Three shapes of code: 45 is filled with zeros on the left to 000045, AB with underscores on
    // the right to AB____, and 1234567 is too long, as 5 + 7 makes 12 characters and not 11.
    Customer("45", "");
    Customer("AB", "");
    Customer("1234567", "");
    CompanyExec("INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('01002AB____', 'GIA PRESENTE')");
    ScriptedDialogs dialogs;
    auto form = Open();
    // The description is cut to 30 characters, which ends it at "MOLTO LUNG".
    EXPECT_TRUE(form->AssegnaContoFB("45", "UNA RAGIONE SOCIALE MOLTO LUNGA CHE NON ENTRA"));
    // The account is there already, so the customer is linked to it and its description stays "GIA
    // PRESENTE" instead of "NUOVO".
    EXPECT_TRUE(form->AssegnaContoFB("AB", "NUOVO"));
    // A code of seven characters makes no account of eleven.
    dialogs.ExpectMessage("Errore interno durante l'assegnazione del conto al cliente 1234567", MessageKind::Error);
    EXPECT_FALSE(form->AssegnaContoFB("1234567", "SETTE"));
    EXPECT_EQ(Rows("SELECT CODICE, DESCRIZIONE FROM PCONTI ORDER BY CODICE"),
        (QList<QStringList> {{"01002000045", "UNA RAGIONE SOCIALE MOLTO LUNG"}, {"01002AB____", "GIA PRESENTE"}}));
    // The refused customer keeps no account, while the other two received theirs.
    EXPECT_EQ(Rows("SELECT CODICE, CONTO FROM CLIENTI ORDER BY CODICE"),
        (QList<QStringList> {{"1234567", "<null>"}, {"45", "01002000045"}, {"AB", "01002AB____"}}));
    Setting("Mastro1Cli", "", true);
    // A new form and session are needed to see the emptied setting.
    form = Open();
    dialogs.ExpectMessage("Attenzione: manca la parametrizzazione del mastro di default nelle impostazioni ditta",
        MessageKind::Warning);
    EXPECT_FALSE(form->AssegnaContoFB("45", "X"));
}

TEST_F(ClientiWebFormTest, LegacyAccountsGoIntoTheDesktopChartOfAccounts)
{
    const QString work = Path("lavoro") + "/";
    // Creates the folders without the tables, so the first AssegnaConto finds no company settings
    // and fails.
    QDir().mkpath(work + "INITAB/DITTE");
    QDir().mkpath(work + "PCONTI");
    Customer("0077", "");
    ScriptedDialogs dialogs;
    auto form = Open();
    dialogs.ExpectMessage("Errore durante la connessione all'archivio delle impostazioni ditta", MessageKind::Error);
    EXPECT_FALSE(form->AssegnaConto("0077", "X"));

    using F = DesktopField;
    DesktopTable::Create(work + "INITAB/DITTE/DITTE.DB", {F {"CodiceDitta", F::Text, 4}, F {"MastroClienti1", F::Text, 11}});
    DesktopTable::Create(work + "PCONTI/PCONTI.DB",
        {F {"Codice", F::Text, 11}, F {"Mastro", F::Text, 2}, F {"Conto", F::Text, 3}, F {"SottoConto", F::Text, 6},
            F {"Descrizione", F::Text, 32}, F {"Natura", F::Text, 2}, F {"Tipo", F::Integer, 9},
            F {"DataUltimoAggiornamento", F::Date}, F {"ProgrDare", F::Number, 15, 2}, F {"ProgrAvere", F::Number, 15, 2},
            F {"TotaleAPDare", F::Number, 15, 2}, F {"TotaleAPAvere", F::Number, 15, 2},
            F {"SaldoAperturaDare", F::Number, 15, 2}, F {"SaldoAperturaAvere", F::Number, 15, 2}});
    {
        // The block ends the writing access to the table before the form reads it.
        DesktopTable ditte(work + "INITAB/DITTE/DITTE.DB", true);
        // Company 1 has the master 04001, so customer 0077 gets the account 04001 plus 000077.
        ditte.Append({{"CodiceDitta", "1"}, {"MastroClienti1", "04001"}});
    }
    EXPECT_TRUE(form->AssegnaConto("0077", QString::fromUtf8("CAFFÈ DEL CORSO SNC DI ROSSI E BIANCHI")));
    // A second call for the same customer succeeds as well, but adds no row and does not change
    // the description, as the checks below show.
    EXPECT_TRUE(form->AssegnaConto("0077", "ANCORA"));
    const DesktopTable conti(work + "PCONTI/PCONTI.DB", false);
    ASSERT_EQ(conti.RecordCount(), 1);
    EXPECT_EQ(conti.Value(0, "Codice"), "04001000077");
    EXPECT_EQ(conti.Value(0, "SottoConto"), "000077");
    // Cut to 30 characters although the column holds 32, the same length as in PCONTI. The
    // accented letter counts as one.
    EXPECT_EQ(conti.Value(0, "Descrizione"), QString::fromUtf8("CAFFÈ DEL CORSO SNC DI ROSSI E"));
    EXPECT_EQ(conti.Value(0, "Tipo"), 3);
    EXPECT_EQ(conti.Value(0, "DataUltimoAggiornamento"), QDate::currentDate());
    EXPECT_EQ(Value("SELECT CONTO FROM CLIENTI WHERE CODICE='0077'"), "04001000077");
}

TEST(ClientiWebSplitTest, SplitsAtTheDelimiterAndAtBlanksKeepingQuotedPieces)
{
    // A blank separates as well as the delimiter does, so a date with time split at '-' gives four
    // pieces. Two delimiters in a row give an empty piece, quotes keep "b c" together and lose
    // their marks, and an empty text gives no pieces.
    const struct {
        QChar delimiter;
        const char* text;
        QStringList pieces;
    } cases[] = {
        {'-', "2026-03-04", {"2026", "03", "04"}},
        {' ', "2026-03-04 05:06:07", {"2026-03-04", "05:06:07"}},
        {'-', "2026-03-04 05:06:07", {"2026", "03", "04", "05:06:07"}},
        {';', "a;;\"b c\";d", {"a", "", "b c", "d"}},
        {';', "", {}},
    };
    for (const auto& c : cases) {
        // The old entry shows that the list is emptied before it is filled.
        QStringList pieces {"old"};
        TClientiWebForm::Split(c.delimiter, c.text, pieces);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

} // namespace

/*
 * Checks the session hub TTabXForm against real user and company databases and INI files in a
 * program folder. The mode given to its constructor decides where users and parameters come from:
 * 0 uses the user database, 1 uses INI files and 3 opens nothing. In a full session the user is
 * chosen first, the user's "Archivio" parameter becomes a session value, and that value names the
 * company database to open. Tests then change settings through the hub and check them from a
 * second hub, another connection or the raw file.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "platform/db/Query.h"
#include "platform/sys/IniFile.h"
#include "session/DatabaseLocation.h"
#include "session/TabXForm.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

class TabXFormTest : public SessionFolderTest {
protected:
    // Opens a mode 0 session for user 1. The order matters: CaricaParametro reads the parameters
    // of the current user, and ConnettiDatabase1 is given the name of the session value, not the
    // path. The hub is returned even if the company database did not open, which
    // MissingArchiveParameterCreatesNothing relies on.
    std::unique_ptr<TTabXForm> OpenSession()
    {
        auto hub = std::make_unique<TTabXForm>(0);
        hub->SetUserPerNum(1);
        hub->Inserisci("SFT", "Archivio", {}, hub->CaricaParametro("Archivio"), {}, {}, {}, {}, "1");
        hub->ConnettiDatabase1("Archivio");
        return hub;
    }

    // Gives the first field of the first row as text, so a count reads as "1". It asks through a
    // hub of its own, and so sees only what the tested hub has committed.
    QString UserValue(const QString& sql)
    {
        TTabXForm reader(0);
        reader.QueryDizivev.SetSQL(sql);
        reader.QueryDizivev.Open();
        return reader.QueryDizivev.Fields(0).AsString();
    }
};

// The host makes the user database with its first user: a hub on a program
// folder without one (with its user folder or without) sends the operator
// there, and makes nothing.
TEST_F(TabXFormTest, HubWithoutUserDatabaseSendsToAddUserAndMakesNothing)
{
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder);
        // Each pass starts without the user database; the second then puts back an empty folder.
        QDir(programFolder + "user").removeRecursively();
        if (folder)
            QDir().mkpath(programFolder + "user");
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Database utenti " + programFolder
                + "user/user.fdb assente: crearlo aggiungendo il primo utente con divirave-host adduser",
            MessageKind::Error);
        EXPECT_THROW(TTabXForm hub(0), ESessioneNonAvviabile);
        EXPECT_EQ(QDir(programFolder + "user").exists(), folder);
        // A missing folder lists as empty too, so this one check serves both passes.
        EXPECT_EQ(QDir(programFolder + "user").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

// The session's user database, as an older version left it, lacks the form
// scripts' table.
TEST_F(TabXFormTest, FirstHubMakesAMissingTabScriptOnce)
{
    {
        ScriptedDialogs dialogs;
        TTabXForm hub(0);
        EXPECT_EQ(hub.Verde(), programFolder + "Grafica/Verde.bmp");
    }
    ScriptedDialogs quiet; // a second hub creates nothing and says nothing
    TTabXForm again(0);
    // RDB$RELATIONS has one row per table, so 1 means the table is there.
    again.QueryDizivev.SetSQL("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TABSCRIPT'");
    again.QueryDizivev.Open();
    EXPECT_EQ(again.QueryDizivev.FieldByName("N").AsInteger(), 1);
}

TEST_F(TabXFormTest, BareHubOpensNothingButKeepsSessionValues)
{
    // Without the folder a mode 0 hub throws; mode 3 must not even look for it.
    QDir(programFolder + "user").removeRecursively();
    TTabXForm hub(3);
    EXPECT_FALSE(hub.IBDatabaseUser.Connected());
    EXPECT_FALSE(QFile::exists(programFolder + "user/user.fdb"));
    EXPECT_TRUE(hub.Verde().isEmpty());
    // Name and last argument together identify an entry. The second call replaces the first, while
    // "2" makes a separate entry, so three calls leave two, and GetV gives the replaced value of
    // "1".
    hub.Inserisci("SFT", "BinDir", {}, "/opt/erp/", {}, {}, {}, {}, "1");
    hub.Inserisci("SFT", "BinDir", {}, "/opt/erp2/", {}, {}, {}, {}, "1");
    hub.Inserisci("SFT", "BinDir", {}, "/altro/", {}, {}, {}, {}, "2");
    EXPECT_EQ(hub.MemTabX().size(), 2u);
    EXPECT_EQ(hub.GetV("BinDir"), "/opt/erp2/");
    // SetV changes an existing value and never adds one; for an unknown name it gives false.
    EXPECT_FALSE(hub.SetV("Manca", "x"));
    EXPECT_TRUE(hub.GetV("Manca").isEmpty());
    EXPECT_TRUE(hub.SetM("BinDir", "nota"));
    EXPECT_EQ(hub.GetM("BinDir"), "nota");
}

TEST_F(TabXFormTest, UserIdentityAndPasswordCheck)
{
    // Adds user 2 with an apostrophe in the name and a null password; mario, user 1, comes from
    // the fixture.
    UserExec("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA, PROFILOSICUREZZA) VALUES (2, 'anna''s', NULL, 'BETA', 4)");
    TTabXForm hub(0);
    hub.SetUserPerNum(1);
    EXPECT_EQ(hub.GetNomeUser(), "mario");
    EXPECT_EQ(hub.GetDitta(), "ACME");
    EXPECT_EQ(hub.GetNumUserPerNome("anna's"), 2);
    // The name is compared as a value, so SQL text in it matches nobody, and 0 stands for no such
    // user.
    EXPECT_EQ(hub.GetNumUserPerNome("' OR ''='"), 0);
    EXPECT_TRUE(hub.VerificaPasswordUser("mario", "Segreto1"));
    // Letter case counts in a password.
    EXPECT_FALSE(hub.VerificaPasswordUser("mario", "segreto1"));
    // A user with a null password passes with whatever is typed, but an unknown name fails even
    // with an empty one.
    EXPECT_TRUE(hub.VerificaPasswordUser("anna's", "qualsiasi"));
    EXPECT_FALSE(hub.VerificaPasswordUser("nessuno", ""));
    QStringList names;
    hub.CaricaUser(names);
    EXPECT_EQ(names, QStringList({"mario", "anna's"}));
    hub.SetUserPerNum(2);
    EXPECT_EQ(hub.ProfiloSicurezzaUtente(), 4);
    // Switching to a number nobody has clears the name and company instead of leaving those of
    // user 2.
    hub.SetUserPerNum(99);
    EXPECT_TRUE(hub.GetNomeUser().isEmpty());
    EXPECT_TRUE(hub.GetDitta().isEmpty());
}

TEST_F(TabXFormTest, WindowRegistrationUpdatesOnlyExistingRows)
{
    UserExec("INSERT INTO VIVEZAZUDODU (IDFINESTRA) VALUES (17)");
    TTabXForm hub(0);
    // The handle is larger than 32 bits can hold, so it must travel and be stored as a 64-bit
    // value.
    EXPECT_TRUE(hub.ScritturaHandleDiApertura(17, 123456789012LL));
    // Window 18 has no row: the call still gives true, and the count of 1 below shows that none
    // was added.
    EXPECT_TRUE(hub.ScritturaHandleDiApertura(18, 5));
    EXPECT_EQ(UserValue("SELECT HANDLEFINESTRA FROM VIVEZAZUDODU WHERE IDFINESTRA=17"), "123456789012");
    EXPECT_EQ(UserValue("SELECT COUNT(*) FROM VIVEZAZUDODU"), "1");
}

TEST_F(TabXFormTest, CompanySettingsSharedAndPerUser)
{
    auto hub = OpenSession();
    ASSERT_TRUE(hub->IBDatabase1.Connected());
    EXPECT_TRUE(hub->ValoreTabX("WEBHOST", false).isEmpty());

    // An apostrophe is stored as an acute accent, so a setting does not read back exactly as it
    // was written.
    EXPECT_TRUE(hub->SettaValoreTabX("NOTA", "l'ordine", false));
    EXPECT_EQ(hub->ValoreTabX("NOTA", false), QString::fromUtf8("l´ordine"));
    EXPECT_TRUE(hub->ValoreTabX("NOTA", true).isEmpty()); // never falls back to the shared row

    // Adds the user's own row beside the shared one; from here on NOTA has two rows.
    EXPECT_TRUE(hub->SettaValoreTabX("NOTA", "mia", true));
    EXPECT_EQ(hub->ValoreTabX("NOTA", true), "mia");
    EXPECT_EQ(hub->ValoreTabX("NOTA", false), QString::fromUtf8("l´ordine")); // shared row first

    // Without the user every row of the name changes.
    EXPECT_TRUE(hub->SettaValoreTabX("NOTA", "tutti", false));
    EXPECT_EQ(hub->ValoreTabX("NOTA", true), "tutti");

    EXPECT_TRUE(hub->SettaValoreMTabX("MEMOLUNGO", QString(5000, 'x'), false));
    EXPECT_EQ(hub->ValoreMTabX("MEMOLUNGO", false).size(), 5000);

    // Committed at once: another connection sees the value.
    Database other;
    other.SetDatabaseName(companyPath);
    other.Open();
    Transaction tr(&other);
    Query q(&other, &tr);
    q.SetSQL("SELECT COUNT(*) AS N FROM TABX WHERE NOME='NOTA' AND TESTO='tutti'");
    q.Open();
    // Two rows, the shared one and the user's, both changed by the last write without the user.
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
}

TEST_F(TabXFormTest, UserCopyOfASharedSettingIsMadeOnFirstRead)
{
    auto hub = OpenSession();
    ASSERT_TRUE(hub->SettaValoreTabX("STAMPANTE", "Ufficio's", false));
    // The user has no row yet, so the shared value is returned and also copied into a row of the
    // user. The next line proves the copy, since a per-user read never falls back to the shared
    // row.
    EXPECT_EQ(hub->ValoreTabXUserCheckGen("STAMPANTE"), QString::fromUtf8("Ufficio´s"));
    EXPECT_EQ(hub->ValoreTabX("STAMPANTE", true), QString::fromUtf8("Ufficio´s"));
    // With no shared row either, the result is empty.
    EXPECT_TRUE(hub->ValoreTabXUserCheckGen("NIENTE").isEmpty());
}

TEST_F(TabXFormTest, ProjectRowsOfTheUserCopiedIntoSessionValues)
{
    auto hub = OpenSession();
    Query q(&hub->IBDatabase1, &hub->IBTransaction1);
    q.SetSQL("INSERT INTO TABX (CODICE, TIPO, NOME, TESTO, NUMERO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER,1), 'TBX', :NOME, :TESTO, :NUMERO, 1)");
    q.ParamByName("NOME").SetString("COLORE");
    q.ParamByName("TESTO").SetString("blu");
    q.ParamByName("NUMERO").SetInteger(3);
    q.ExecQuery();
    // The same statement runs again with other values; the nulls must be set explicitly, or the
    // text and number of COLORE would be sent again.
    q.ParamByName("NOME").SetString("VUOTO");
    q.ParamByName("TESTO").SetNull();
    q.ParamByName("NUMERO").SetNull();
    q.ExecQuery();
    // VUOTO already has a session value and COLORE has none. The update must add COLORE and empty
    // VUOTO, because a null text in the table replaces "pieno" and does not leave it.
    hub->Inserisci("TBX", "VUOTO", "5", "pieno", {}, {}, {}, {}, {});
    hub->AggiornaParametriTabX();
    EXPECT_EQ(hub->GetV("COLORE"), "blu");
    EXPECT_TRUE(hub->GetV("VUOTO").isEmpty());
}

TEST_F(TabXFormTest, UserParametersAndTheirTextMirror)
{
    auto hub = OpenSession();
    EXPECT_EQ(hub->CaricaParametro("Archivio"), companyPath);
    hub->ScriviParametroDizivev("ACME", "Nota", "dell'utente"); // an apostrophe no longer breaks it
    hub->ScriviParametroDizivev("ZETA", "B", "2");
    hub->SettaParametro("Archivio", companyPath);
    // The fixture's user already has two parameters, Archivio and Directory bin, so new ones get 3
    // and 4. The count runs on from company ACME to ZETA, and setting the existing Archivio again
    // uses no number.
    EXPECT_EQ(UserValue("SELECT PROGRESSIVO FROM ROZUZODUVA WHERE PARAMETRO='Nota'"), "3");
    EXPECT_EQ(UserValue("SELECT PROGRESSIVO FROM ROZUZODUVA WHERE PARAMETRO='B'"), "4");
    EXPECT_EQ(hub->CaricaParametro("Nota"), "dell'utente");
    // UTENTI.DIZIVEV repeats the parameters as INI text, with a section per company and a line per
    // parameter, and must follow each write.
    EXPECT_EQ(UserValue("SELECT DIZIVEV FROM UTENTI WHERE CODICE=1"),
        "[ACME]\nArchivio=" + companyPath + "\nDirectory bin=" + programFolder + "\nNota=dell'utente\n[ZETA]\nB=2\n");

    hub->ScriviParametroDizivev("ACME", "Nota", "");
    // An empty value is stored as null in a row that stays. COALESCE turns it into the word NULL,
    // to tell it from an empty string.
    EXPECT_EQ(UserValue("SELECT COALESCE(VALORE, 'NULL') FROM ROZUZODUVA WHERE PARAMETRO='Nota'"), "NULL");
}

// Mode 1: users in "NOMIDIT/UTENTI.INI", each user's parameters in
// "NOMIDIT/USERCFG/<number> <name>.INI", one section per company.
class TabXFormIniTest : public TabXFormTest {
protected:
    void SetUp() override
    {
        TabXFormTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(programFolder + "NOMIDIT/USERCFG"));
        // A section name is the user's number, a space and the name. Number 11 begins like number
        // 1, so a lookup that compared only the start would confuse the two.
        WriteFile("NOMIDIT/UTENTI.INI", "[1 mario]\r\nLivello=1\r\n[11 luigi]\r\nLivello=2\r\n[2 anna]\r\n");
        // The comment, the blank line and the second company are there to show that a write leaves
        // them alone.
        WriteFile("NOMIDIT/USERCFG/1 mario.INI",
            "; parametri di mario\r\n[STATUS MACCHINA]\r\nUltimaDitta=ACME\r\n\r\n"
            "[ACME]\r\nArchivio=C:\\Dati\\acme.fdb\r\n[BETA]\r\nArchivio=C:\\Dati\\beta.fdb\r\n");
    }
    // A failed open returns from this helper only, so SetUp carries on after the failure is
    // recorded.
    void WriteFile(const QString& name, const QByteArray& text)
    {
        QFile file(programFolder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Reads raw bytes, so line endings count in comparisons; a file that cannot be opened gives an
    // empty result.
    QByteArray ReadFile(const QString& name)
    {
        QFile file(programFolder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(TabXFormIniTest, UsersAndTheirCompanyComeFromTheIniFiles)
{
    TTabXForm hub(1);
    EXPECT_TRUE(hub.IBDatabaseUser.Connected());
    hub.SetUserPerNum(1);
    EXPECT_EQ(hub.GetNomeUser(), "mario");
    // Taken from UltimaDitta in the section STATUS MACCHINA of mario's own file.
    EXPECT_EQ(hub.GetDitta(), "ACME"); // not the user database's company
    EXPECT_EQ(hub.GetNomeUserPerNum(11), "luigi");
    EXPECT_EQ(hub.GetNomeUserPerNum(2), "anna");
    EXPECT_TRUE(hub.GetNomeUserPerNum(3).isEmpty());
    EXPECT_EQ(hub.GetNumUserPerNome("mario"), 0); // names are looked up in the user database only
    QStringList names{"prima"};
    hub.CaricaUser(names);
    // The list is added to, not replaced, and mode 1 shows number and name where mode 0 shows the
    // name alone.
    EXPECT_EQ(names, QStringList({"prima", "1 mario", "11 luigi", "2 anna"}));
    EXPECT_TRUE(hub.VerificaPasswordUser("mario", "qualsiasi"));

    TTabXForm anna(1);
    // Her name comes from UTENTI.INI, so it is known without a parameter file; company and
    // parameters are simply empty.
    anna.SetUserPerNum(2); // no file of her own yet
    EXPECT_EQ(anna.GetNomeUser(), "anna");
    EXPECT_TRUE(anna.GetDitta().isEmpty());
    EXPECT_TRUE(anna.CaricaParametro("Archivio").isEmpty());
}

TEST_F(TabXFormIniTest, AUsersParametersAreReadAndWrittenInTheCompanysSection)
{
    const QByteArray before = ReadFile("NOMIDIT/USERCFG/1 mario.INI");
    {
        TTabXForm hub(1);
        hub.SetUserPerNum(1);
        EXPECT_EQ(hub.CaricaParametro("Archivio"), "C:\\Dati\\acme.fdb");
        // Parameter names are found whatever their letter case.
        EXPECT_EQ(hub.CaricaParametro("archivio"), "C:\\Dati\\acme.fdb");
        EXPECT_TRUE(hub.CaricaParametro("Manca").isEmpty());
        hub.SettaParametro("Archivio", "/dati/acme.fdb");
        hub.SettaParametro("Nota", "dell'utente");
    }
    // Archivio is replaced in its place and Nota goes to the end of the ACME section. All other
    // bytes stay the same, including the comment, the blank line and the BETA section.
    EXPECT_EQ(ReadFile("NOMIDIT/USERCFG/1 mario.INI").toStdString(),
        QByteArray(before).replace("Archivio=C:\\Dati\\acme.fdb\r\n", "Archivio=/dati/acme.fdb\r\nNota=dell'utente\r\n").toStdString());
    // Nothing went to the user database's parameters.
    EXPECT_EQ(UserValue("SELECT COUNT(*) FROM ROZUZODUVA WHERE PARAMETRO='Nota'"), "0");

    // The company the user last worked on chooses the section.
    TTabXForm hub(1);
    hub.SetUserPerNum(1);
    hub.SettaFileIni("STATUS MACCHINA", "UltimaDitta", "BETA");
    // A new hub is opened so that choosing the user reads the changed company.
    TTabXForm again(1);
    again.SetUserPerNum(1);
    EXPECT_EQ(again.GetDitta(), "BETA");
    EXPECT_EQ(again.CaricaParametro("Archivio"), "C:\\Dati\\beta.fdb");
    // Nota was written under ACME, so it does not show while BETA is the company.
    EXPECT_TRUE(again.CaricaParametro("Nota").isEmpty());

    // A user's first parameter creates the file (and its folder).
    QDir(programFolder + "NOMIDIT/USERCFG").removeRecursively();
    TTabXForm anna(1);
    anna.SetUserPerNum(2);
    anna.SettaFileIni("STATUS MACCHINA", "UltimaDitta", "ACME");
    // The first hub chose anna before her file named a company; this one reads ACME from it and
    // writes the parameter in that section.
    TTabXForm annaAgain(1);
    annaAgain.SetUserPerNum(2);
    annaAgain.SettaParametro("MagazzinoCorrente", "3");
    EXPECT_EQ(ReadFile("NOMIDIT/USERCFG/2 anna.INI").toStdString(),
        "[STATUS MACCHINA]\r\nUltimaDitta=ACME\r\n\r\n[ACME]\r\nMagazzinoCorrente=3\r\n");
    EXPECT_EQ(annaAgain.CaricaParametro("MagazzinoCorrente"), "3");
}

TEST_F(TabXFormIniTest, AUserDatabaseWithoutUsersSavesWithoutAnErrorBox)
{
    // Users from INI files need no users' tables: the value goes to the INI
    // file and nothing reports a failure (a box would fail the test).
    for (const char* tabella : {"ROZUZODUVA", "UTENTI"}) {
        // The drops add up: the first pass lacks only the parameters table, the second lacks both.
        SCOPED_TRACE(tabella);
        UserExec(QString("DROP TABLE ") + tabella);
        ScriptedDialogs dialogs;
        TTabXForm hub(1);
        hub.SetUserPerNum(1);
        // The path carries the table's name, so the second pass cannot succeed on the value left
        // by the first.
        hub.SettaParametro("Archivio", QString("/dati/") + tabella + ".fdb");
        EXPECT_EQ(IniFile(programFolder + "NOMIDIT/USERCFG/1 mario.INI").ReadString("ACME", "Archivio"),
            QString("/dati/") + tabella + ".fdb");
        EXPECT_TRUE(dialogs.Shown().isEmpty());
    }
}

TEST_F(TabXFormIniTest, TheIniFileIsWrittenWhateverTheMode)
{
    auto hub = OpenSession(); // mode 0
    hub->SettaFileIni("ACME", "Colore", "blu");
    EXPECT_EQ(IniFile(programFolder + "NOMIDIT/USERCFG/1 mario.INI").ReadString("ACME", "Colore"), "blu");
    EXPECT_TRUE(hub->CaricaParametro("Colore").isEmpty()); // mode 0 reads the user database
}

TEST_F(TabXFormTest, GeneratorValuesAreConsecutiveAndNeverGivenBack)
{
    auto hub = OpenSession();
    const qint64 first = hub->ValoreGeneratore("CODICETABXCOUNTER").toLongLong();
    hub->IBTransaction1.Rollback();
    // Rolling back does not return a generator's number, so the next value is one higher. The name
    // is accepted in lower case.
    EXPECT_EQ(hub->ValoreGeneratore("codicetabxcounter").toLongLong(), first + 1);
    EXPECT_THROW(hub->ValoreGeneratore("NONESISTE"), DbError);
    // A name carrying SQL text is refused with the same error as an unknown one.
    EXPECT_THROW(hub->ValoreGeneratore("X,1) FROM RDB$DATABASE; --"), DbError);
}

TEST_F(TabXFormTest, MissingArchiveParameterCreatesNothing)
{
    // Without the parameter the session value for the archive is empty. Opening must report that
    // and stop, not create a database under some default name.
    UserExec("DELETE FROM ROZUZODUVA WHERE PARAMETRO='Archivio'");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Nessun archivio da aprire: \"Archivio\" dell'utente 1 non è impostato", MessageKind::Error);
    dialogs.ExpectMessage("Errore apertura archivio", MessageKind::Error);
    auto hub = OpenSession();
    EXPECT_FALSE(hub->IBDatabase1.Connected());
    // A relative path, so this looks in the folder the test runs in.
    EXPECT_FALSE(QFile::exists("archivio.fdb"));
}

} // namespace

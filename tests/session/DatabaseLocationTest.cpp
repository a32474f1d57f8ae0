#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <functional>
#include <utility>

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/IniFile.h"
#include "session/DatabaseLocation.h"
#include "support/FirebirdServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

struct NetworkFolderCase {
    const char* folder;
    const char* serverFolder;
    const char* corrected;
    bool sharedByName;
    bool giveUp;
};

class NetworkFolderTest : public ::testing::TestWithParam<NetworkFolderCase> { };

TEST_P(NetworkFolderTest, GivesTheServerPath)
{
    const NetworkFolderCase& c = GetParam();
    ScriptedDialogs dialogs;
    if (c.giveUp)
        dialogs.ExpectMessage("condiviso in rete con un nome - DATI - e non con la lettera", MessageKind::Warning);
    QString corrected;
    bool sharedByName = false;
    EXPECT_EQ(CorreggiPercorsoRete(c.folder, c.serverFolder, corrected, sharedByName), c.giveUp);
    EXPECT_EQ(sharedByName, c.sharedByName);
    if (!c.giveUp) {
        EXPECT_EQ(corrected, c.corrected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkFolderTest, ::testing::Values(
    NetworkFolderCase {"\\\\SRV\\C\\Dati\\", "", "SRV:C:\\Dati\\", false, false},
    NetworkFolderCase {"\\\\SRV\\D\\", "", "SRV:D:\\", false, false},
    NetworkFolderCase {"\\\\SRV\\DATI\\Erp\\", "D:\\Erp\\", "SRV:D:\\Erp\\", true, false},
    NetworkFolderCase {"\\\\SRV\\DATI\\Erp\\", "", "", true, true}));

TEST(DatabaseNameTest, ServerAndDriveLetter)
{
    EXPECT_EQ(NomeDatabaseConServer("/dati/a.fdb", "", "D"), "/dati/a.fdb");
    EXPECT_EQ(NomeDatabaseConServer("C:\\Dati\\a.fdb", "SRV", "D"), "SRV:D:\\Dati\\a.fdb");
    EXPECT_EQ(NomeDatabaseConServer("C:\\Dati\\a.fdb", "SRV", ""), "SRV:C:\\Dati\\a.fdb");
}

TEST(DatabaseNameTest, ANameOnAServerIsToldFromAFile)
{
    for (const char* nome : {"127.0.0.1/3050:/srv/erp/ditta.fdb", "erp:/srv/erp/ditta.fdb", "erp.example.it/gds_db:ditta",
             "SRV:D:\\Dati\\a.fdb"})
        EXPECT_TRUE(NomeDatabaseSulServer(nome)) << nome;
    for (const char* nome : {"/srv/erp/ditta.fdb", "dati/ditta.fdb", "ditta.fdb", "C:\\Dati\\a.fdb", "c:/dati/a.fdb",
             "/srv/a:b/ditta.fdb", ""})
        EXPECT_FALSE(NomeDatabaseSulServer(nome)) << nome;
}

class ApriDatabaseTest : public WorkFolderTest {
protected:
    QString Folder() { return Path("dati") + '/'; }
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        QDir().mkpath(Folder());
    }
    IniFile Ini() { return IniFile(Folder() + "dati.ini"); }
};

TEST_F(ApriDatabaseTest, ExistingLocalDatabaseOpensWithoutQuestions)
{
    MakeSchemaDatabase(Folder() + "ditta.fdb", "company");
    ScriptedDialogs dialogs;
    Database db;
    EXPECT_TRUE(ApriDatabase(db, Folder(), "ditta.fdb", {}, {}));
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(db.Params().contains("user_name=SYSDBA"));
}

TEST_F(ApriDatabaseTest, MissingLocalDatabaseIsCreatedEmptyWithPageSize4096)
{
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Effettuata creazione data base");
    Database db;
    ASSERT_TRUE(ApriDatabase(db, Folder(), "", {}, {}));
    EXPECT_TRUE(QFile::exists(Folder() + "archivio.fdb"));
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("SELECT MON$PAGE_SIZE AS PAGINA, MON$SQL_DIALECT AS DIALETTO FROM MON$DATABASE");
    q.Open();
    EXPECT_EQ(q.FieldByName("PAGINA").AsInteger(), 4096);
    EXPECT_EQ(q.FieldByName("DIALETTO").AsInteger(), 3);
}

// A file that is there but is no database is neither replaced nor looked
// for on a server: the engine's words go to the caller, which alone knows
// what the file is for and what to do about it.
TEST_F(ApriDatabaseTest, DatabaseThatCannotBeOpenedIsNotReplaced)
{
    QFile damaged(Folder() + "archivio.fdb");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    ScriptedDialogs dialogs;
    Database db;
    try {
        ApriDatabase(db, Folder(), "archivio.fdb", {}, {});
        ADD_FAILURE() << "opened";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.IsDamagedFile()) << qPrintable(error.Message());
    }
    EXPECT_EQ(QFileInfo(Folder() + "archivio.fdb").size(), 8192);
}

TEST_F(ApriDatabaseTest, AliasOnAServerIsTriedFirst)
{
    Ini().WriteString("CONFIG", "Nome Server", "127.0.0.1/1");
    Ini().WriteString("CONFIG", "Alias", "ditta");
    MakeSchemaDatabase(Folder() + "archivio.fdb", "company");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("", MessageKind::Error); // nobody listens on that port
    Database db;
    EXPECT_TRUE(ApriDatabase(db, Folder(), "", {}, {}));
    EXPECT_EQ(db.DatabaseName(), Folder() + "archivio.fdb");
    EXPECT_EQ(dialogs.Shown().size(), 1);
}

TEST_F(ApriDatabaseTest, SharedFolderOnTheServerNamesTheUncPath)
{
    Ini().WriteString("CONFIG", "Nome Server", "SRV");
    Ini().WriteString("CONFIG", "PercorsoDatabase", "Dati\\Erp");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Impossibile aprire l'archivio \\\\SRV\\Dati\\Erp\\a.fdb: ", MessageKind::Error);
    Database db;
    EXPECT_FALSE(ApriDatabase(db, Folder(), "a.fdb", {}, {}));
    EXPECT_EQ(db.DatabaseName(), "\\\\SRV\\Dati\\Erp\\a.fdb");
    ASSERT_EQ(dialogs.Shown().size(), 1);
    EXPECT_TRUE(dialogs.Shown()[0].text.endsWith("No such file or directory")) << qPrintable(dialogs.Shown()[0].text);
}

// "dati.ini" as an editor of this system saves it (UTF-8, no mark), or as
// Notepad saves it in "Unicode" (UTF-16, little- or big-endian, with its
// mark), names a company on a server by a folder with an accent: that
// company is opened.
// A name that reaches nothing on the server is told, naming it, before the
// database is made in its stead beside "dati.ini".
TEST_F(ApriDatabaseTest, ACompanyOnAServerNamedInUtf8IsOpenedAndOneNotThereIsToldFirst)
{
    TestFirebirdServer server(Path("firebird"));
    ASSERT_EQ(server.Error(), "");
    // The session logs in with the administrator's password of its setting.
    qputenv("DIVIRAVE_SYSDBA_PASSWORD", qgetenv("ISC_PASSWORD"));
    const auto dimentica = qScopeGuard([] { qunsetenv("DIVIRAVE_SYSDBA_PASSWORD"); });
    const QString societa = Path("Società Rossi");
    QDir().mkpath(societa);
    MakeSchemaDatabase(societa + "/ditta.fdb", "company");
    const QString host = server.Archivio({}).chopped(1);
    const auto scrivi = [&](const QString& alias, const QByteArray& segno = {},
                            QStringEncoder::Encoding codifica = QStringEncoder::Utf8) {
        QFile ini(Folder() + "dati.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(segno + QStringEncoder(codifica)("[CONFIG]\r\nNome Server=" + host + "\r\nAlias=" + alias + "\r\n"));
    };
    for (const auto& [segno, codifica] : {std::pair(QByteArray(), QStringEncoder::Utf8),
             std::pair(QByteArray("\xFF\xFE"), QStringEncoder::Utf16LE), std::pair(QByteArray("\xFE\xFF"), QStringEncoder::Utf16BE)}) {
        SCOPED_TRACE(segno.toHex().toStdString());
        scrivi(societa + "/ditta.fdb", segno, codifica);
        ScriptedDialogs dialogs;
        Database db;
        EXPECT_TRUE(ApriDatabase(db, Folder(), "ditta.fdb", {}, {}));
        EXPECT_EQ(db.DatabaseName(), host + ':' + societa + "/ditta.fdb");
        EXPECT_TRUE(dialogs.Shown().isEmpty());
    }
    scrivi(societa + "/manca/ditta.fdb");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Impossibile aprire l'archivio " + host + ':' + societa + "/manca/ditta.fdb: ", MessageKind::Error);
    dialogs.ExpectMessage("Effettuata creazione data base");
    Database db;
    EXPECT_TRUE(ApriDatabase(db, Folder(), "ditta.fdb", {}, {}));
    EXPECT_EQ(db.DatabaseName(), Folder() + "ditta.fdb");
    EXPECT_EQ(dialogs.Shown().size(), 2);
}

// The question of the server: what is answered is kept in "dati.ini", and
// the next time it is read from there, without asking again.
TEST_F(ApriDatabaseTest, ServerQuestionAnsweredIsRememberedInDatiIni)
{
    const QString folder = Path("manca") + "/sotto/";
    QDir().mkpath(folder);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Non trovato dati.ini");
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Non trovato dati.ini");
        dialog.findChild<QLineEdit*>("Edit1")->setText("127.0.0.1/1");
        dialog.findChild<QLineEdit*>("Edit2")->setText("D");
        dialog.findChild<QPushButton*>("OKBtn")->click();
        return dialog.result();
    });
    for (int volta = 1; volta <= 2; ++volta) {
        QString letter;
        EXPECT_EQ(ChiediServerDatabase(letter, folder), "127.0.0.1/1");
        EXPECT_EQ(letter, "D");
    }
    IniFile ini(folder + "dati.ini");
    EXPECT_EQ(ini.ReadString("CONFIG", "Nome Server"), "127.0.0.1/1");
    EXPECT_EQ(ini.ReadString("CONFIG", "Lettera Disco Server"), "D");
    EXPECT_EQ(dialogs.Shown().size(), 2);
}

// A "dati.ini" saved by Notepad as "Unicode" (UTF-16 with its mark) that
// names no server: the answer to the question goes into it in UTF-16, the
// rest of it as it was.
TEST_F(ApriDatabaseTest, ServerQuestionAnsweredGoesIntoAUtf16DatiIniInUtf16)
{
    const QString folder = Path("unicode") + "/";
    QDir().mkpath(folder);
    const QString prima = QStringLiteral("; Società Rossi\r\n[CONFIG]\r\nAlias=archivio.fdb\r\n");
    QFile file(folder + "dati.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xFE" + QStringEncoder(QStringEncoder::Utf16LE)(prima));
    file.close();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Non trovato dati.ini");
    dialogs.HandleModal([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("Edit1")->setText("srv01");
        dialog.findChild<QLineEdit*>("Edit2")->setText("D");
        dialog.findChild<QPushButton*>("OKBtn")->click();
        return dialog.result();
    });
    QString letter;
    EXPECT_EQ(ChiediServerDatabase(letter, folder), "srv01");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\xFF\xFE" + QStringEncoder(QStringEncoder::Utf16LE)(
        prima + QStringLiteral("Nome Server=srv01\r\nLettera Disco Server=D\r\n")));
}

// A network folder shared by its drive letter, whose server does not
// answer: the user is asked for the server, and what is not a host name is
// neither kept nor tried.
TEST_F(ApriDatabaseTest, ServerQuestionRefusesWhatIsNotAHostName)
{
    const QString folder = "\\\\127.0.0.1/1\\C\\Dati\\";
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("", MessageKind::Error); // nobody listens on that port
    dialogs.ExpectMessage("Non trovato dati.ini");
    dialogs.HandleModal([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("Edit1")->setText("srv;drop");
        dialog.findChild<QPushButton*>("OKBtn")->click();
        return dialog.result();
    });
    dialogs.ExpectMessage("Apertura / creazione del database non riuscita!");
    Database db;
    EXPECT_FALSE(ApriDatabase(db, folder, "a.fdb", {}, {}));
    EXPECT_FALSE(QFile::exists(folder + "dati.ini"));
    EXPECT_EQ(dialogs.Shown().size(), 4);
}

// A file of this machine that is there but cannot be opened is opened here
// or nowhere: the engine's reason goes to the caller, no server is asked for
// and nothing is created over it or beside it.
TEST_F(ApriDatabaseTest, ALocalFileThatCannotBeOpenedAsksForNoServer)
{
    const struct {
        const char* nome;
        std::function<void(const QString&)> prepara;
        const char* detto;
    } casi[] = {
        {"a folder in place of the file", [](const QString& file) { QDir().mkpath(file); }, "Is a directory"},
        {"a file in place of a folder of its path",
            [](const QString& file) { QFile(QFileInfo(file).path()).open(QIODevice::WriteOnly); }, "Not a directory"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const QString folder = Path(caso.nome) + "/dati/";
        QDir().mkpath(Path(caso.nome));
        caso.prepara(folder + "a.fdb");
        ScriptedDialogs dialogs;
        Database db;
        try {
            ApriDatabase(db, folder, "a.fdb", {}, {});
            ADD_FAILURE() << "opened";
        } catch (const DbError& error) {
            EXPECT_TRUE(error.Message().contains(caso.detto)) << qPrintable(error.Message());
        }
        EXPECT_TRUE(dialogs.Shown().isEmpty());
        EXPECT_FALSE(db.Connected());
        EXPECT_EQ(QDir(Path(caso.nome)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList {"dati"});
    }
}

} // namespace

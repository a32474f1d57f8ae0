/*
 * Tests how the program and content paths stored in PERCORSIPROGRAMMI are looked up, checked and
 * used to launch a program. The fixture creates an export folder and a small shell script in the
 * test directory, and each test then commits the table rows it needs. Lookups go through
 * TPercorsiProgrammi, which gets the database and a user number. The last test really starts the
 * script and reads back the arguments it recorded.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include "session/PercorsiProgrammi.h"
#include "support/TestDatabases.h"

namespace {

class PercorsiProgrammiTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        QDir(Path({})).mkdir("export");
        // A program that writes the arguments it received, one per line.
        program = Path("programma.sh");
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The first line written is the argument count, then printf repeats its format for each
        // argument. The output goes beside the script itself, so it does not depend on the working
        // directory of the launched process.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/argomenti.txt\"\n");
        // The script must be closed before it runs: the text has to reach the disk, and Linux
        // refuses to execute a file still open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    void Row(int user, const QString& kind, const QString& content, const QString& programPath, const QString& contentPath)
    {
        // The row is committed in its own transaction so that a lookup running in another
        // transaction can see it.
        Transaction own(db.get());
        Query insert(db.get(), &own);
        insert.SetSQL("INSERT INTO PERCORSIPROGRAMMI(IDUTENTE, PROGRAMMA, NOMECONTENUTO, PERCORSOPROGRAMMA,"
                      " PERCORSOCONTENUTO) VALUES(:U, :P, :N, :PP, :PC)");
        insert.ParamByName("U").SetInteger(user);
        insert.ParamByName("P").SetString(kind);
        insert.ParamByName("N").SetString(content);
        insert.ParamByName("PP").SetString(programPath);
        insert.ParamByName("PC").SetString(contentPath);
        insert.ExecQuery();
        own.Commit();
    }

    // Returns the message of the std::runtime_error the lookup throws, or an empty string when it
    // succeeds. Other exception types escape and fail the test.
    QString Raised(int user, const QString& content)
    {
        TPercorsiProgrammi percorsi(db.get(), user);
        TPerProgr_InfoApertura info;
        try {
            percorsi.LeggiInfoApertura(TPercorsiProgrammi::Excel, content, user, info);
        } catch (const std::runtime_error& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    QString program;
};

TEST(PercorsiProgrammiNames, KindsHaveTheirNames)
{
    // The index is the kind number; 0 and 5 lie just outside the four named kinds and give an
    // empty name.
    const QString names[] = {"", "EXCEL", "WORD", "NOTEPAD", "NOTEPADPLUS", ""};
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(TPercorsiProgrammi::NomeProgramma(kind), names[kind]) << kind;
}

TEST_F(PercorsiProgrammiTest, TheUsersOwnRowWinsOverTheRowForEveryUser)
{
    // User -1 marks the row for every user. User 3's own row has no program, and that blank must
    // be kept rather than filled from the -1 row. The WORD row must not answer an EXCEL lookup.
    Row(-1, "EXCEL", "PARTITARIO", program, Path("export/tutti.csv"));
    Row(3, "EXCEL", "PARTITARIO", "", Path("export/utente3.csv"));
    Row(-1, "WORD", "PARTITARIO", program, Path("export/word.doc"));

    const struct {
        int user;
        const char* content;
        const char* program;
    } cases[] = {
        {3, "utente3.csv", ""},
        {5, "tutti.csv", "programma.sh"},
        {-1, "tutti.csv", "programma.sh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        TPercorsiProgrammi percorsi(db.get(), c.user);
        TPerProgr_InfoApertura info;
        percorsi.LeggiInfoApertura(TPercorsiProgrammi::Excel, "PARTITARIO", c.user, info);
        EXPECT_EQ(info.PercorsoContenuto, Path(QStringLiteral("export/") + c.content));
        // An empty expected name stands for no program; QString() compares equal to an empty
        // string.
        EXPECT_EQ(info.PercorsoProgramma, *c.program ? Path(c.program) : QString());

        QString contenuto;
        percorsi.PercorsoContenuto(TPercorsiProgrammi::Excel, "PARTITARIO", contenuto);
        EXPECT_EQ(contenuto, info.PercorsoContenuto);
        EXPECT_EQ(percorsi.ProgrammaImpostato(TPercorsiProgrammi::Excel, "PARTITARIO"), *c.program != 0);
    }
}

TEST_F(PercorsiProgrammiTest, WrongOrMissingConfigurationRaisesItsMessage)
{
    // Each of the first four rows breaks one thing: program file, content path, content folder, or
    // a path with no folder part. The apostrophe row is valid and must be found without a message,
    // although export/a.csv is not created here: the folder is what has to exist.
    Row(-1, "EXCEL", "NOPROG", Path("manca.exe"), Path("export/a.csv"));
    Row(-1, "EXCEL", "VUOTO", program, "");
    Row(-1, "EXCEL", "CARTELLA", program, Path("manca/a.csv"));
    Row(-1, "EXCEL", "SENZACARTELLA", program, "a.csv");
    Row(-1, "EXCEL", "L'APOSTROFO", "", Path("export/a.csv"));

    // The messages name user 2, who asks, although the rows belong to user -1.
    const QString head = "PERCORSIPROGRAMMI per UTENTE: \"2\" PROGRAMMMA: \"EXCEL\" CONTENUTO: ";
    const struct {
        const char* content;
        QString message;
    } cases[] = {
        {"NESSUNO", "Si prega di specificare i percorsi su " + head + "\"NESSUNO\""},
        {"NOPROG", "Informazioni errate su " + head + "\"NOPROG\"\r(Programma \"" + Path("manca.exe") + "\" non trovato)"},
        {"VUOTO", "Informazioni incomplete su " + head + "\"VUOTO\""},
        {"CARTELLA", "Informazioni errate su " + head + "\"CARTELLA\"\r(Percorso contenuto \"" + Path("manca/")
                + "\" non trovato)"},
        {"SENZACARTELLA", "Informazioni errate su " + head + "\"SENZACARTELLA\"\r(Percorso contenuto \"\" non trovato)"},
        {"L'APOSTROFO", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(Raised(2, c.content), c.message);
    }
}

TEST_F(PercorsiProgrammiTest, ApriProgrammaPassesTheContentAsOneArgument)
{
    // If a shell split or expanded this path, the recorded count would differ from 1 or the text
    // would change.
    const QString content = Path("export/un file con \"spazi\" e 'apici';$(echo no).csv");
    Row(-1, "NOTEPAD", "TESTO", program, content);
    TPercorsiProgrammi percorsi(db.get(), 1);
    percorsi.ApriProgramma(TPercorsiProgrammi::Notepad, "TESTO");

    // The program runs on its own: wait until it has written both lines.
    const QString atteso = "1\n" + content + "\n";
    QString scritto;
    // A missing or half-written file does not match, so polling goes on for up to 60 seconds; the
    // last text read is shown on failure.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QFile answer(Path("argomenti.txt"));
        scritto = answer.open(QIODevice::ReadOnly) ? QString::fromUtf8(answer.readAll()) : QString();
        return scritto == atteso;
    }, 60000)) << scritto.toStdString();
}

} // namespace

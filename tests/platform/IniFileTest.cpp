#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/sys/IniFile.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("dati.ini")) const { return dir_.filePath(name); }

    void Store(const QByteArray& bytes, const QString& name = QStringLiteral("dati.ini")) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray Stored(const QString& name = QStringLiteral("dati.ini")) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

// A file as people and the Windows programs leave it: a comment, blanks
// around "=", a quoted value, a line without "=", a second section of an
// existing name.
QByteArray IniTestSample(const QByteArray& lineEnd)
{
    QByteArray text = "; scritto dal programma di installazione\n"
                      "[CONFIG]\n"
                      "  Nome Server = SRV01  \n"
                      "Percorso Nel Server=D:\\Erp\\\n"
                      "Lettera Disco Server=D\n"
                      "Vuoto=\n"
                      "Citato=\"  spazi  \"\n"
                      "SenzaUguale\n"
                      "\n"
                      "[Altro]\n"
                      "Nome Server=ALTRO\n"
                      "[config]\n"
                      "Alias=seconda sezione\n";
    return text.replace("\n", lineEnd);
}

TEST_F(IniFileTest, ReadsValuesAsWindowsDoes)
{
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        const char* expected;
    };
    const Case cases[] = {
        {"CONFIG", "Nome Server", "", "SRV01"},
        {"config", "NOME SERVER", "", "SRV01"},
        {" CONFIG ", " Nome Server ", "", "SRV01"},
        {"CONFIG", "Percorso Nel Server", "", "D:\\Erp\\"},
        {"CONFIG", "Lettera Disco Server", "", "D"},
        {"CONFIG", "Vuoto", "predefinito", ""},
        {"CONFIG", "Citato", "", "  spazi  "},
        {"CONFIG", "SenzaUguale", "predefinito", "predefinito"},
        {"CONFIG", "Mancante", "predefinito", "predefinito"},
        {"CONFIG", "Alias", "predefinito", "predefinito"}, // only the first [CONFIG] counts
        {"Altro", "Nome Server", "", "ALTRO"},
        {"Manca", "Nome Server", "predefinito", "predefinito"},
        {"", "Nome Server", "predefinito", "predefinito"},
    };
    for (const QByteArray& lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
        Store(IniTestSample(lineEnd));
        const IniFile ini(Path());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.section) + "/" + c.key + (lineEnd.size() == 2 ? " CR LF" : " LF"));
            EXPECT_EQ(ini.ReadString(c.section, c.key, c.defaultValue), QString::fromUtf8(c.expected));
        }
    }
}

TEST_F(IniFileTest, ListsSectionsAndKeys)
{
    Store(IniTestSample("\r\n") + "[Vuota]\r\n; solo un commento\r\n");
    const IniFile ini(Path());

    EXPECT_EQ(ini.ReadSections(), QStringList({"CONFIG", "Altro", "config", "Vuota"}));
    EXPECT_EQ(ini.ReadSection("Config"),
              QStringList({"Nome Server", "Percorso Nel Server", "Lettera Disco Server", "Vuoto", "Citato"}));
    EXPECT_TRUE(ini.SectionExists("altro"));
    EXPECT_FALSE(ini.SectionExists("Vuota")); // no keys: as Delphi's TIniFile says
    EXPECT_FALSE(ini.SectionExists("Manca"));
    EXPECT_TRUE(ini.ValueExists("CONFIG", "lettera disco server"));
    EXPECT_TRUE(ini.ValueExists("CONFIG", "Vuoto"));
    EXPECT_FALSE(ini.ValueExists("CONFIG", "SenzaUguale"));
    EXPECT_FALSE(ini.ValueExists("Altro", "Alias"));
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndStaysMissing)
{
    IniFile ini(Path("manca.ini"));
    EXPECT_EQ(ini.FileName(), Path("manca.ini"));
    EXPECT_EQ(ini.ReadString("CONFIG", "Nome Server", "predefinito"), "predefinito");
    EXPECT_EQ(ini.ReadInteger("CONFIG", "Numero", 7), 7);
    EXPECT_TRUE(ini.ReadBool("CONFIG", "Attivo", true));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_TRUE(ini.ReadSection("CONFIG").isEmpty());
    EXPECT_FALSE(ini.SectionExists("CONFIG"));

    ini.DeleteKey("CONFIG", "Nome Server");
    ini.EraseSection("CONFIG");
    EXPECT_FALSE(QFile::exists(Path("manca.ini")));
}

TEST_F(IniFileTest, ReadsIntegersAndBooleansAsDelphi)
{
    struct Case {
        const char* stored; // nullptr: no such key
        int integer;        // read with default 99
        bool boolean;       // read with default true
    };
    const Case cases[] = {
        {"42", 42, true},
        {"0", 0, false},
        {" -7 ", -7, true},
        {"+5", 5, true},
        {"0x1A", 26, true},
        {"0X1a", 26, true},
        {"$1A", 26, true},
        {"$FFFFFFFF", -1, true},
        {"-2147483648", INT_MIN, true},
        {"2147483647", INT_MAX, true},
        {"2147483648", 99, true},
        {"$100000000", 99, true},
        {"12abc", 99, true},
        {"1.5", 99, true},
        {"0x", 99, true},
        {"true", 99, true},
        {"", 99, true},
        {nullptr, 99, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        Store(c.stored ? QByteArray("[S]\r\nV=") + c.stored + "\r\n" : QByteArray("[S]\r\n"));
        const IniFile ini(Path());
        EXPECT_EQ(ini.ReadInteger("S", "V", 99), c.integer);
        EXPECT_EQ(ini.ReadBool("S", "V", true), c.boolean);
        if (c.stored == nullptr || c.integer == 99) {
            EXPECT_FALSE(ini.ReadBool("S", "V", false)); // the default again
        }
    }
}

TEST_F(IniFileTest, RewritingAValueChangesOnlyItsLine)
{
    struct Case {
        const char* name;
        QByteArray original;
        QByteArray expected;
    };
    const QByteArray crlf = IniTestSample("\r\n");
    const QByteArray lf = IniTestSample("\n");
    const Case cases[] = {
        {"CR LF", crlf, QByteArray(crlf).replace("  Nome Server = SRV01  ", "Nome Server=SRV02")},
        {"LF", lf, QByteArray(lf).replace("  Nome Server = SRV01  ", "Nome Server=SRV02")},
        {"no line end at the end", "[CONFIG]\r\nAlias=db\r\nNome Server=SRV01",
         "[CONFIG]\r\nAlias=db\r\nNome Server=SRV02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.original);
        IniFile ini(Path());
        ini.WriteString("config", "nome server", "SRV02");
        EXPECT_EQ(Stored(), c.expected);
        EXPECT_EQ(ini.ReadString("CONFIG", "Nome Server"), "SRV02");
    }

    // Writing the value a line already holds leaves the line as it was typed.
    Store(crlf);
    IniFile(Path()).WriteString("CONFIG", "Nome Server", "  SRV01");
    EXPECT_EQ(Stored(), crlf);
}

TEST_F(IniFileTest, NewKeysAndSectionsGoToTheEnd)
{
    struct Case {
        const char* name;
        QByteArray original;
        const char* section;
        const char* key;
        QByteArray expected;
    };
    const Case cases[] = {
        {"new key after the section's last key", "[CONFIG]\r\nAlias=db\r\n; nota\r\n\r\n[Altro]\r\nA=1\r\n", "Config",
         "Nome Server", "[CONFIG]\r\nAlias=db\r\nNome Server=SRV\r\n; nota\r\n\r\n[Altro]\r\nA=1\r\n"},
        {"new key in the last section", "[Altro]\nA=1\n\n[CONFIG]\nAlias=db", "CONFIG", "Nome Server",
         "[Altro]\nA=1\n\n[CONFIG]\nAlias=db\nNome Server=SRV\n"},
        {"new key in an empty section", "[CONFIG]\r\n[Altro]\r\n", "CONFIG", "Nome Server",
         "[CONFIG]\r\nNome Server=SRV\r\n[Altro]\r\n"},
        {"new section", "[Altro]\nA=1\n", "CONFIG", "Nome Server", "[Altro]\nA=1\n\n[CONFIG]\nNome Server=SRV\n"},
        {"new section after a blank line", "[Altro]\r\nA=1\r\n\r\n", "CONFIG", "Nome Server",
         "[Altro]\r\nA=1\r\n\r\n[CONFIG]\r\nNome Server=SRV\r\n"},
        {"new file", {}, " CONFIG ", " Nome Server ", "[CONFIG]\r\nNome Server=SRV\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path());
        if (!c.original.isNull())
            Store(c.original);
        IniFile(Path()).WriteString(c.section, c.key, " SRV ");
        EXPECT_EQ(Stored(), c.expected);
    }
}

TEST_F(IniFileTest, DeletingKeepsEveryOtherLine)
{
    Store("; intestazione\r\n[CONFIG]\r\nAlias=db\r\n; nota\r\nalias=doppio\r\nNome Server=SRV\r\n\r\n"
          "[Altro]\r\nA=1\r\n\r\n[CONFIG]\r\nAlias=seconda\r\n");
    IniFile ini(Path());

    ini.DeleteKey("config", "ALIAS");
    EXPECT_EQ(Stored(), "; intestazione\r\n[CONFIG]\r\n; nota\r\nNome Server=SRV\r\n\r\n"
                        "[Altro]\r\nA=1\r\n\r\n[CONFIG]\r\nAlias=seconda\r\n");

    ini.EraseSection("Config");
    EXPECT_EQ(Stored(), "; intestazione\r\n[Altro]\r\nA=1\r\n\r\n");
    EXPECT_EQ(ini.ReadString("CONFIG", "Alias", "nessuno"), "nessuno");
}

TEST_F(IniFileTest, AccentedTextIsWindows1252)
{
    const QString value = QStringLiteral("Perché più città costano 5 €");
    IniFile ini(Path());
    ini.WriteString("Città", "Descrizione", value);
    EXPECT_EQ(Stored(), "[Citt\xE0]\r\nDescrizione=Perch\xE9 pi\xF9 citt\xE0 costano 5 \x80\r\n");
    EXPECT_EQ(ini.ReadString("CITTÀ", "descrizione"), value);
    EXPECT_EQ(ini.ReadSections(), QStringList({QStringLiteral("Città")}));

    // A file that a Windows program saved as UTF-8 with a byte order mark.
    Store("\xEF\xBB\xBF[CONFIG]\r\nNote=caff\xC3\xA8\r\n");
    ini.WriteString("CONFIG", "Altro", "perché");
    EXPECT_EQ(Stored(), "\xEF\xBB\xBF[CONFIG]\r\nNote=caff\xC3\xA8\r\nAltro=perch\xC3\xA9\r\n");
    EXPECT_EQ(ini.ReadString("CONFIG", "Note"), QStringLiteral("caffè"));
}

// A file saved by an editor of this system is UTF-8 without a mark; the
// Windows programs' files stay Windows-1252, their accented letters never
// valid UTF-8. A value written keeps the file's encoding; a file of plain
// ASCII is the Windows programs' and stays theirs.
TEST_F(IniFileTest, AFileIsReadAsUtf8WhereItIsValidUtf8)
{
    const struct {
        const char* nome;
        QByteArray file;
        QString letto;
        QByteArray scritto;
    } casi[] = {
        {"UTF-8 without a mark", "[CONFIG]\nAlias=/srv/Societ\xC3\xA0 Rossi/ditta.fdb\n",
            QStringLiteral("/srv/Società Rossi/ditta.fdb"), "[CONFIG]\nAlias=/srv/Societ\xC3\xA0 Rossi/ditta.fdb\nAltro=per\xC3\xB2 \xE2\x82\xAC\n"},
        {"Windows-1252", "[CONFIG]\nAlias=/srv/Societ\xE0 Rossi/ditta.fdb\n", QStringLiteral("/srv/Società Rossi/ditta.fdb"),
            "[CONFIG]\nAlias=/srv/Societ\xE0 Rossi/ditta.fdb\nAltro=per\xF2 \x80\n"},
        {"Windows-1252 with what could start a UTF-8 letter", "[CONFIG]\nAlias=\xC3\xA0\xE0\n", QStringLiteral("Ã\u00A0à"),
            "[CONFIG]\nAlias=\xC3\xA0\xE0\nAltro=per\xF2 \x80\n"},
        {"plain ASCII", "[CONFIG]\nAlias=ditta\n", QStringLiteral("ditta"), "[CONFIG]\nAlias=ditta\nAltro=per\xF2 \x80\n"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Store(caso.file);
        IniFile ini(Path());
        EXPECT_EQ(ini.ReadString("CONFIG", "Alias"), caso.letto);
        ini.WriteString("CONFIG", "Altro", QStringLiteral("però €"));
        EXPECT_EQ(Stored(), caso.scritto);
        EXPECT_EQ(ini.ReadString("CONFIG", "Altro"), QStringLiteral("però €"));
    }
}

TEST_F(IniFileTest, WritesIntegersAndBooleans)
{
    IniFile ini(Path());
    ini.WriteInteger("S", "Numero", -12);
    ini.WriteBool("S", "Attivo", true);
    ini.WriteBool("S", "Spento", false);
    EXPECT_EQ(Stored(), "[S]\r\nNumero=-12\r\nAttivo=1\r\nSpento=0\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "Numero", 0), -12);
    EXPECT_TRUE(ini.ReadBool("S", "Attivo", false));
    EXPECT_FALSE(ini.ReadBool("S", "Spento", true));
}

TEST_F(IniFileTest, RefusesWhatWouldBreakTheFile)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"CONFIG", "Nome Server", "SRV\r\n[Altro]\r\nA=1"},
        {"CONFIG", "Nome Server", "SRV\nAlias=x"},
        {"CONFIG\n[Altro", "A", "1"},
        {"  ", "A", "1"},
        {"CONFIG", "", "1"},
        {"CONFIG", "A=B", "1"},
        {"CONFIG", "[Altro]", "1"},
        {"CONFIG", "; nota", "1"},
    };
    const QByteArray original = IniTestSample("\r\n");
    Store(original);
    IniFile ini(Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), std::invalid_argument);
    }
    EXPECT_EQ(Stored(), original);
}

TEST_F(IniFileTest, UnwritableFileThrowsNamingIt)
{
    for (const QString& path : {dir_.filePath("manca/dati.ini"), dir_.path()}) {
        SCOPED_TRACE(path.toStdString());
        try {
            IniFile(path).WriteString("CONFIG", "Nome Server", "SRV");
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(path.toStdString()), std::string::npos) << error.what();
        }
    }
}

} // namespace

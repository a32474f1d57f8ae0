/*
 * Pins down how settings files are read and rewritten, byte for byte, with Windows profile files
 * as the model. Most tests store exact bytes in a temporary folder, call an IniFile on that path,
 * and compare the bytes left on disk as well as the values read back. The same IniFile object is
 * often kept while the file is replaced beneath it, so the tests rely on each call working from
 * the file's present content. Three themes run through them: untouched lines keep their bytes, a
 * file keeps its encoding, and a refused change leaves the file as it was.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/format/Cp1252.h"
#include "platform/sys/IniFile.h"

namespace {

// Each test gets a new fixture and with it an empty folder of its own, which QTemporaryDir deletes
// with its contents at the end. Tests can therefore share the default file name without meeting
// each other's files.
class IniFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("dati.ini")) const { return dir_.filePath(name); }

    // Opening with WriteOnly truncates, so the bytes replace any earlier content. They are flushed
    // when the QFile goes out of scope, before the caller goes on. A failed ASSERT here leaves
    // only this helper, not the test that called it.
    void Store(const QByteArray& bytes, const QString& name = QStringLiteral("dati.ini")) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Returns the raw bytes, without text conversion, as line ends and encodings are what is being
    // compared. A missing file gives the same empty array as an empty one; where the difference
    // matters a test also asks whether the file exists.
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
    // The sample is written with LF and converted here, so the two variants cannot drift apart.
    // For LF the replacement changes nothing.
    return text.replace("\n", lineEnd);
}

// Section and key names are matched without regard to case or outer blanks. A value loses its
// outer blanks and one pair of quotes, but keeps the blanks inside the quotes. A key with nothing
// after "=" reads as empty, not as the default, while a line without "=" counts as no key at all
// and gives the default.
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
    // Both line ends must give the same values; a CR left at the end of a value would show here.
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

    // Every header is listed, in file order and as typed, so the repeated name appears twice,
    // although lookups go to the first one.
    EXPECT_EQ(ini.ReadSections(), QStringList({"CONFIG", "Altro", "config", "Vuota"}));
    // "Alias" stands in the second section of that name and "SenzaUguale" has no "=", so neither
    // is listed.
    EXPECT_EQ(ini.ReadSection("Config"),
              QStringList({"Nome Server", "Percorso Nel Server", "Lettera Disco Server", "Vuoto", "Citato"}));
    EXPECT_TRUE(ini.SectionExists("altro"));
    EXPECT_FALSE(ini.SectionExists("Vuota")); // no keys: as Delphi's TIniFile says
    EXPECT_FALSE(ini.SectionExists("Manca"));
    EXPECT_TRUE(ini.ValueExists("CONFIG", "lettera disco server"));
    // An empty value still makes the key exist.
    EXPECT_TRUE(ini.ValueExists("CONFIG", "Vuoto"));
    EXPECT_FALSE(ini.ValueExists("CONFIG", "SenzaUguale"));
    EXPECT_FALSE(ini.ValueExists("Altro", "Alias"));
}

// A file that does not exist is not an error for reading: each read gives its default or an empty
// list. This differs from a file that exists but cannot be read, which is refused with an
// exception.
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

    // With nothing to remove, deleting must not create an empty file as a side effect.
    ini.DeleteKey("CONFIG", "Nome Server");
    ini.EraseSection("CONFIG");
    EXPECT_FALSE(QFile::exists(Path("manca.ini")));
}

// Integers are 32 bits wide, decimal with an optional sign, or hexadecimal after "0x" or "$".
// Hexadecimal may fill all 32 bits and wraps to a negative number, so "$FFFFFFFF" is -1, but
// "$100000000" needs 33 bits and gives the default, as does the decimal 2147483648. A boolean is
// an integer other than zero, so the word "true" is no boolean and gives the default too.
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
        // The second form leaves the section in place without the key, to tell a missing key from
        // an empty value.
        Store(c.stored ? QByteArray("[S]\r\nV=") + c.stored + "\r\n" : QByteArray("[S]\r\n"));
        const IniFile ini(Path());
        EXPECT_EQ(ini.ReadInteger("S", "V", 99), c.integer);
        EXPECT_EQ(ini.ReadBool("S", "V", true), c.boolean);
        // No case stores 99, so that result means the text was not a number. The first read used
        // true as its default; asking again with false shows that the answer really was the
        // default and not a value found in the file.
        if (c.stored == nullptr || c.integer == 99) {
            EXPECT_FALSE(ini.ReadBool("S", "V", false)); // the default again
        }
    }
}

// The key is found in any case but rewritten in the spelling the file has: "nome server" becomes
// the line "Nome Server=SRV02", without the blanks that stood around it. The line's own ending is
// kept, and a last line without one does not gain one.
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
    // The value is trimmed before it is compared, so "  SRV01" equals the stored "SRV01". The line
    // is then left alone, with its blanks around "=".
    IniFile(Path()).WriteString("CONFIG", "Nome Server", "  SRV01");
    EXPECT_EQ(Stored(), crlf);
}

// A new key goes right after the last key of its section, ahead of any comment or blank lines that
// close it, or right after the header if the section has no keys. If the line before it lacks an
// end, it is given one. A new section is set off by one blank line, which is not doubled if the
// file already ends with one. The line end is the file's own, and CR LF for a new file.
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
        // A null array, which {} gives, means that no file is there. The removal above makes sure
        // that the file of the previous case does not stand in for it.
        if (!c.original.isNull())
            Store(c.original);
        // The blanks around the value are not stored.
        IniFile(Path()).WriteString(c.section, c.key, " SRV ");
        EXPECT_EQ(Stored(), c.expected);
    }
}

TEST_F(IniFileTest, DeletingKeepsEveryOtherLine)
{
    Store("; intestazione\r\n[CONFIG]\r\nAlias=db\r\n; nota\r\nalias=doppio\r\nNome Server=SRV\r\n\r\n"
          "[Altro]\r\nA=1\r\n\r\n[CONFIG]\r\nAlias=seconda\r\n");
    IniFile ini(Path());

    // Both "Alias" and its repetition "alias" go, since otherwise the second would come to light
    // as the value once the first was removed. The later [CONFIG] keeps its own "Alias", as keys
    // are looked up in the first section of a name only.
    ini.DeleteKey("config", "ALIAS");
    EXPECT_EQ(Stored(), "; intestazione\r\n[CONFIG]\r\n; nota\r\nNome Server=SRV\r\n\r\n"
                        "[Altro]\r\nA=1\r\n\r\n[CONFIG]\r\nAlias=seconda\r\n");

    // Unlike a key's deletion, this takes out every section of the name. If the second stayed, its
    // "Alias" would start to be read. The comments and blank lines inside a section go with it,
    // while the comment above the header stays.
    ini.EraseSection("Config");
    EXPECT_EQ(Stored(), "; intestazione\r\n[Altro]\r\nA=1\r\n\r\n");
    EXPECT_EQ(ini.ReadString("CONFIG", "Alias", "nessuno"), "nessuno");
}

// A new file is written in Windows-1252, one byte for each character: "à" is E0 and "€" is 80.
// Names are matched without regard to case for accented letters as well, so "CITTÀ" finds "Città".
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
    // The mark settles the encoding, so the new "é" is written as the two bytes C3 A9 and the mark
    // stays at the start.
    ini.WriteString("CONFIG", "Altro", "perché");
    EXPECT_EQ(Stored(), "\xEF\xBB\xBF[CONFIG]\r\nNote=caff\xC3\xA8\r\nAltro=perch\xC3\xA9\r\n");
    EXPECT_EQ(ini.ReadString("CONFIG", "Note"), QStringLiteral("caffè"));
}

// A file saved by an editor of this system is UTF-8 without a mark; the
// Windows programs' files stay Windows-1252, as those programs read every
// file without a mark, even where their text happens to be valid UTF-8 (an
// accented letter followed by signs alone). A value written keeps the
// file's encoding; a file of plain ASCII is the Windows programs' and stays
// theirs.
TEST_F(IniFileTest, AFileIsReadAsUtf8WhereItIsValidUtf8)
{
    // Validity alone does not decide. C8 BB is valid UTF-8 for "Ȼ", yet it reads as the
    // Windows-1252 "È»"; C9 94 likewise reads as "É”". A single invalid sequence is enough to rule
    // UTF-8 out for the whole file: in C3 A0 E0 the last byte has nothing after it but the line
    // feed, so even the valid pair before it is read as two Windows-1252 characters.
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
        {"Windows-1252 valid as UTF-8: capitals and signs", "[CONFIG]\nAlias=PERCH\xC9\x94 \xC8\xBB\n",
            QStringLiteral("PERCHÉ” È»"), "[CONFIG]\nAlias=PERCH\xC9\x94 \xC8\xBB\nAltro=per\xF2 \x80\n"},
        {"Windows-1252 valid as UTF-8: only a capital and a sign", "[CONFIG]\nAlias=\xC8\xBB\n", QStringLiteral("È»"),
            "[CONFIG]\nAlias=\xC8\xBB\nAltro=per\xF2 \x80\n"},
        {"Windows-1252 valid as UTF-8: a small letter and two signs", "[CONFIG]\nAlias=perch\xE9\x85\x94\n",
            QStringLiteral("perché…”"), "[CONFIG]\nAlias=perch\xE9\x85\x94\nAltro=per\xF2 \x80\n"},
        {"UTF-8 of Central European letters", "[CONFIG]\nAlias=\xC5\x81\xC3\xB3" "d\xC5\xBA\n", QStringLiteral("Łódź"),
            "[CONFIG]\nAlias=\xC5\x81\xC3\xB3" "d\xC5\xBA\nAltro=per\xC3\xB2 \xE2\x82\xAC\n"},
        {"UTF-8 of a sign alone", "[CONFIG]\nAlias=\xE2\x89\xA5 5\n", QStringLiteral("≥ 5"),
            "[CONFIG]\nAlias=\xE2\x89\xA5 5\nAltro=per\xC3\xB2 \xE2\x82\xAC\n"},
        {"UTF-8 of Cyrillic letters", "[CONFIG]\nAlias=\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n",
            QStringLiteral("Москва"),
            "[CONFIG]\nAlias=\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\nAltro=per\xC3\xB2 \xE2\x82\xAC\n"},
    };
    // The added value shows which encoding was chosen: "ò" is F2 in Windows-1252 and C3 B2 in
    // UTF-8, "€" is 80 or E2 82 AC. The line already there must keep its bytes in both cases.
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

// The encodings a settings file comes in, encoded here apart from the
// module's own code (Windows-1252 aside, which Cp1252Test checks).
enum class IniTestEncoding { Windows1252, Utf8, Utf16Le, Utf16Be };

// Gives the bytes without a byte order mark, which the callers put in front themselves. The order
// of the UTF-16 bytes is named explicitly so that the result does not depend on the machine.
QByteArray IniTestEncode(IniTestEncoding encoding, const QString& text)
{
    switch (encoding) {
    case IniTestEncoding::Windows1252: return ToCp1252(text);
    case IniTestEncoding::Utf8: return text.toUtf8();
    case IniTestEncoding::Utf16Le: return QStringEncoder(QStringEncoder::Utf16LE)(text);
    case IniTestEncoding::Utf16Be: return QStringEncoder(QStringEncoder::Utf16BE)(text);
    }
    // Reached for no listed encoding; it gives the function a return value on every path.
    return {};
}

// A file in UTF-16 with its byte order mark (Notepad's "Unicode", little- or
// big-endian) is read as the Windows profile functions read it, and every
// write keeps it UTF-16 with its mark: no 8-bit line ever goes into it.
TEST_F(IniFileTest, Utf16FilesAreReadAndWrittenInUtf16)
{
    const struct {
        const char* nome;
        IniTestEncoding codifica;
        QByteArray segno;
    } codifiche[] = {
        {"UTF-16 LE", IniTestEncoding::Utf16Le, "\xFF\xFE"},
        {"UTF-16 BE", IniTestEncoding::Utf16Be, "\xFE\xFF"},
    };
    const QString originale = QStringLiteral("; salvato dal Blocco note\r\n[CONFIG]\r\nNome Server = SRV01\r\n"
                                             "Alias=/srv/Società Rossi/ditta.fdb\r\n\r\n[Stampa]\r\nRighe=50\r\n");
    // With characters whose bytes, read across two of them, spell a line feed
    // of the other byte order.
    const QString valore = QStringLiteral("Łódź ≥ 5 € 😀 ਊĀਊ");
    // In little-endian "ਊĀ" is 0A 0A 00 01, where a search by bytes finds 0A 00, a line feed,
    // astride two characters. In big-endian "Āਊ" is 01 00 0A 0A and holds 00 0A in the same way.
    // Lines must therefore be split at whole 16-bit units. The emoji adds a surrogate pair, which
    // must not be torn apart.
    for (const auto& c : codifiche) {
        SCOPED_TRACE(c.nome);
        // Whole files are compared, mark included, so a line written in 8 bits or a second mark
        // would show.
        const auto file = [&](const QString& testo) { return c.segno + IniTestEncode(c.codifica, testo); };
        Store(file(originale));
        IniFile ini(Path());
        EXPECT_EQ(ini.ReadString("config", "nome server"), "SRV01");
        EXPECT_EQ(ini.ReadString("CONFIG", "Alias"), QStringLiteral("/srv/Società Rossi/ditta.fdb"));
        EXPECT_EQ(ini.ReadInteger("Stampa", "Righe", 0), 50);
        EXPECT_EQ(ini.ReadSections(), QStringList({"CONFIG", "Stampa"}));

        // The expected text goes through the same changes as the file, one after the other. Each
        // step builds on the one before, so neither the calls nor the replacements can be
        // reordered on their own.
        QString atteso = originale;
        ini.WriteString("CONFIG", "Nome Server", "SRV02");
        atteso.replace("Nome Server = SRV01", "Nome Server=SRV02");
        EXPECT_EQ(Stored(), file(atteso));
        ini.WriteString("CONFIG", "Città", valore);
        // "Alias" is the last key of its section, so the new key follows it and stays ahead of the
        // blank line.
        atteso.replace("ditta.fdb\r\n", "ditta.fdb\r\nCittà=" + valore + "\r\n");
        EXPECT_EQ(Stored(), file(atteso));
        ini.WriteString("Nuova", "Chiave", "sì");
        // The file ended with a key, so a blank line comes before the new section.
        atteso += QStringLiteral("\r\n[Nuova]\r\nChiave=sì\r\n");
        EXPECT_EQ(Stored(), file(atteso));
        EXPECT_EQ(ini.ReadString("CONFIG", "Città"), valore);
        ini.DeleteKey("CONFIG", "Alias");
        atteso.remove(QStringLiteral("Alias=/srv/Società Rossi/ditta.fdb\r\n"));
        EXPECT_EQ(Stored(), file(atteso));
        ini.EraseSection("Stampa");
        // The blank line after "Righe" belongs to the erased section and goes too; the one before
        // its header belongs to [CONFIG] and stays.
        atteso.remove(QStringLiteral("[Stampa]\r\nRighe=50\r\n\r\n"));
        EXPECT_EQ(Stored(), file(atteso));

        // Line ends of LF alone, and a file of the mark alone, as Notepad
        // leaves an empty one.
        Store(file("[CONFIG]\nAlias=x\n"));
        ini.WriteString("CONFIG", "Nome Server", "SRV");
        EXPECT_EQ(Stored(), file("[CONFIG]\nAlias=x\nNome Server=SRV\n"));
        // With the mark alone there is no line end to follow, so CR LF is used as for a new file,
        // and the mark is kept.
        Store(c.segno);
        ini.WriteString("CONFIG", "Nome Server", "SRV");
        EXPECT_EQ(Stored(), file("[CONFIG]\r\nNome Server=SRV\r\n"));
    }
}

// What cannot be read for sure is refused in words naming the file, by every
// read and every write, and left as it is: never read as empty.
TEST_F(IniFileTest, AFileThatCannotBeReadForSureIsRefused)
{
    // The encoder writes no mark by default, so every other byte of this ASCII text is zero and
    // nothing at the start tells why.
    const QByteArray utf16 = QStringEncoder(QStringEncoder::Utf16LE)(QStringLiteral("[CONFIG]\r\nNome Server=SRV\r\n"));
    // Each case fails at a different point. Dropping one byte leaves an odd number, half a UTF-16
    // unit. The little-endian UTF-32 mark is FF FE 00 00, whose first half is the UTF-16 mark, so
    // the file is taken for UTF-16 and refused for the null characters found then. The zero byte
    // in the second case is appended on its own, because a string literal converted to a
    // QByteArray would end at it.
    const struct {
        const char* nome;
        QByteArray file;
        const char* parole;
    } casi[] = {
        {"UTF-16 without its mark", utf16, "contiene byte nulli, come un file Unicode (UTF-16) senza il suo segno iniziale (BOM)"},
        {"UTF-8 with a NUL", QByteArray("[CONFIG]\r\nNome Server=S") + '\0' + "RV\r\n", "contiene byte nulli"},
        {"UTF-16 cut in a character", "\xFF\xFE" + utf16.chopped(1), "è in Unicode (UTF-16) ma finisce a metà di un carattere"},
        {"UTF-32, whose mark starts as UTF-16's", QStringEncoder(QStringEncoder::Utf32LE, QStringEncoder::Flag::WriteBom)(
            QStringLiteral("[CONFIG]\r\nNome Server=SRV\r\n")), "contiene caratteri nulli"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Store(caso.file);
        IniFile ini(Path());
        // Reads are included as well as writes: a default returned for an unreadable file would
        // pass for a real setting, and a later write could then replace the content.
        const std::vector<std::function<void()>> chiamate = {
            [&] { ini.ReadString("CONFIG", "Nome Server", "predefinito"); },
            [&] { ini.ReadInteger("CONFIG", "Nome Server", 1); },
            [&] { ini.ReadSections(); },
            [&] { ini.ValueExists("CONFIG", "Nome Server"); },
            [&] { ini.WriteString("CONFIG", "Nome Server", "SRV02"); },
            [&] { ini.DeleteKey("CONFIG", "Nome Server"); },
            [&] { ini.EraseSection("CONFIG"); },
        };
        for (const auto& chiamata : chiamate) {
            try {
                chiamata();
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& errore) {
                // The message is UTF-8, accents included, so it is converted before the
                // comparison.
                const QString testo = QString::fromUtf8(errore.what());
                EXPECT_TRUE(testo.startsWith("Il file \"" + Path() + "\" non si può leggere: ")) << errore.what();
                EXPECT_TRUE(testo.contains(QString::fromUtf8(caso.parole))) << errore.what();
            }
        }
        // Seven calls have failed by now, three of them writes, and not a byte may differ.
        EXPECT_EQ(Stored(), caso.file);
    }

    // A file that is there but cannot be opened (here a folder in its place)
    // is refused alike, never read as empty and written over.
    QFile::remove(Path());
    ASSERT_TRUE(QDir(dir_.path()).mkdir("dati.ini"));
    IniFile ini(Path());
    EXPECT_THROW(ini.ReadString("CONFIG", "Nome Server"), std::runtime_error);
    EXPECT_THROW(ini.WriteString("CONFIG", "Nome Server", "SRV"), std::runtime_error);
    // Replacing the file by renaming a new one over it must not remove what stands in its place.
    EXPECT_TRUE(QFileInfo(Path()).isDir());
}

// Every value written into a file of every encoding is either read back as
// written, every other line and the file's encoding unchanged, or refused in
// words with nothing written: where Windows-1252 lacks one of its
// characters (it would become "?"), or where the file, which has no mark,
// would then read as another encoding than the one it is in.
TEST_F(IniFileTest, AValueIsWrittenWholeInTheFilesEncodingOrRefused)
{
    // Every file is paired with every value, 64 combinations in all, and the outcome is worked out
    // from the flags of the two.
    const struct {
        const char* nome;
        QByteArray segno;
        IniTestEncoding codifica;
        const char* alias; // nullptr: no file
        // "Ã©" is C3 A9 in Windows-1252, the very bytes of "é" in UTF-8. In a file that is
        // otherwise ASCII, or valid as UTF-8, it would make the whole read as UTF-8. The file with
        // "città" is exempt, since its E0 followed by CR stays invalid UTF-8 and goes on telling
        // the encoding.
        bool conMojibakeSembraUtf8; // Windows-1252 that "Ã©" would make valid UTF-8
    } file[] = {
        {"new", {}, IniTestEncoding::Windows1252, nullptr, true},
        {"ASCII", {}, IniTestEncoding::Windows1252, "ditta", true},
        {"Windows-1252", {}, IniTestEncoding::Windows1252, "città", false},
        {"Windows-1252 valid as UTF-8", {}, IniTestEncoding::Windows1252, "È»", true},
        {"UTF-8", {}, IniTestEncoding::Utf8, "Società", false},
        {"UTF-8 with its mark", "\xEF\xBB\xBF", IniTestEncoding::Utf8, "Società", false},
        {"UTF-16 LE", "\xFF\xFE", IniTestEncoding::Utf16Le, "Società", false},
        {"UTF-16 BE", "\xFE\xFF", IniTestEncoding::Utf16Be, "Società", false},
    };
    const struct {
        const char* valore;
        // True where Windows-1252 lacks at least one of the characters. Such a value fits into the
        // Unicode files but into none of the four others.
        bool fuoriDa1252;
    } valori[] = {
        {"SRV02", false}, {"Società Rossi", false}, {"È»", false}, {"5 € “sì”", false},
        {"Łódź", true}, {"≥ 5", true}, {"😀", true}, {"Ã©", false},
    };
    int rifiutati = 0;
    for (const auto& f : file) {
        for (const auto& v : valori) {
            SCOPED_TRACE(std::string(f.nome) + ": " + v.valore);
            const QString valore = QString::fromUtf8(v.valore);
            const QString prima = f.alias ? "[CONFIG]\r\nAlias=" + QString::fromUtf8(f.alias) + "\r\n" : QString();
            const QByteArray originale = f.alias ? f.segno + IniTestEncode(f.codifica, prima) : QByteArray();
            QFile::remove(Path());
            if (f.alias)
                Store(originale);
            IniFile ini(Path());
            const bool windows1252 = f.codifica == IniTestEncoding::Windows1252;
            // Only files in Windows-1252 can refuse: either the value has no bytes there, or its
            // bytes would change how the file is read.
            const bool rifiuto = windows1252 && (v.fuoriDa1252 || (valore == "Ã©" && f.conMojibakeSembraUtf8));
            try {
                ini.WriteString("CONFIG", "Nome Server", valore);
                EXPECT_FALSE(rifiuto) << "written";
                // The new key follows "Alias"; with no file before, the section header has to be
                // written first.
                const QString dopo = (f.alias ? prima : QStringLiteral("[CONFIG]\r\n")) + "Nome Server=" + valore + "\r\n";
                EXPECT_EQ(Stored(), f.segno + IniTestEncode(f.codifica, dopo));
                EXPECT_EQ(ini.ReadString("CONFIG", "Nome Server"), valore);
                // Without a file the alias is nullptr, which fromUtf8 turns into a null string,
                // equal to the empty one that is read for a missing key.
                EXPECT_EQ(ini.ReadString("CONFIG", "Alias"), QString::fromUtf8(f.alias));
            } catch (const std::invalid_argument& errore) {
                ++rifiutati;
                EXPECT_TRUE(rifiuto) << errore.what();
                EXPECT_TRUE(QString::fromUtf8(errore.what()).contains(Path())) << errore.what();
                EXPECT_TRUE(QString::fromUtf8(errore.what()).endsWith("Nulla è stato scritto")) << errore.what();
                EXPECT_EQ(Stored(), originale);
                // A refusal must not leave an empty file behind, which comparing the bytes alone
                // would not notice.
                EXPECT_EQ(QFile::exists(Path()), f.alias != nullptr);
            }
        }
    }
    // Four files in Windows-1252 each refuse the three values it cannot hold, and three of the
    // four refuse "Ã©" as well: 15 refusals, leaving 49 values written.
    EXPECT_EQ(rifiutati, 4 * 3 + 3);
}

// The words of a refusal name what Windows-1252 lacks; a name of a section
// or a key is held to the same.
TEST_F(IniFileTest, AWindows1252FileRefusesWhatItCannotHoldInWords)
{
    const QByteArray originale = "[CONFIG]\r\nAlias=citt\xE0\r\n";
    Store(originale);
    IniFile ini(Path());
    try {
        // The message lists each missing character once, in order of appearance: "Ł" occurs twice
        // but is named once, and "ó" is not named because Windows-1252 has it.
        ini.WriteString("CONFIG", "Alias", QStringLiteral("Łódź ≥ Łeba"));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& errore) {
        EXPECT_EQ(QString::fromUtf8(errore.what()),
            "Impossibile scrivere \"Łódź ≥ Łeba\" nel file \"" + Path()
                + "\": il file è in Windows-1252, che non ha \"Ł\", \"ź\", \"≥\". Nulla è stato scritto");
    }
    // Here the section is new and its name cannot be encoded, though the value is plain ASCII; the
    // next call does the same with a key.
    EXPECT_THROW(ini.WriteString(QStringLiteral("Łódź"), "Alias", "x"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("CONFIG", QStringLiteral("Città≥"), "x"), std::invalid_argument);
    EXPECT_EQ(Stored(), originale);
    EXPECT_EQ(ini.ReadString("CONFIG", "Alias"), QStringLiteral("città"));
}

// A file without a mark keeps telling its encoding through every change:
// one whose last witness of UTF-8 or of Windows-1252 would go is refused,
// and one left in plain ASCII reads the same either way.
TEST_F(IniFileTest, AChangeNeverMakesAFileReadInAnotherEncoding)
{
    // In UTF-8 the "à" (C3 A0) is what tells the encoding; were it gone, the C8 BB left in Y would
    // turn from "Ȼ" into "È»". In Windows-1252 the lone E0 plays that part: without it the C3 A9
    // in Y would turn from "Ã©" into "é". Deletions are thus held to the same rule as writes,
    // while a change that leaves the witness, or nothing but ASCII, goes through.
    const struct {
        const char* nome;
        QByteArray file;
        std::function<void(IniFile&)> modifica;
        QByteArray dopo; // empty: refused, the file unchanged
    } casi[] = {
        {"UTF-8 whose only witness gives way to a letter of none", "[A]\r\nX=Societ\xC3\xA0\r\nY=\xC8\xBB\r\n",
            [](IniFile& ini) { ini.WriteString("A", "X", QStringLiteral("Ȼ")); }, {}},
        {"UTF-8 whose only witness is deleted", "[A]\r\nX=Societ\xC3\xA0\r\nY=\xC8\xBB\r\n",
            [](IniFile& ini) { ini.DeleteKey("A", "X"); }, {}},
        {"UTF-8 left in ASCII", "[A]\r\nX=Societ\xC3\xA0\r\nY=ditta\r\n",
            [](IniFile& ini) { ini.WriteString("A", "X", "Societa"); }, "[A]\r\nX=Societa\r\nY=ditta\r\n"},
        {"Windows-1252 whose only invalid UTF-8 is deleted", "[A]\r\nX=citt\xE0\r\nY=\xC3\xA9\r\n",
            [](IniFile& ini) { ini.DeleteKey("A", "X"); }, {}},
        {"Windows-1252 whose section with the invalid UTF-8 goes", "[A]\r\nX=citt\xE0\r\n[B]\r\nY=\xC3\xA9\r\n",
            [](IniFile& ini) { ini.EraseSection("A"); }, {}},
        {"Windows-1252 keeping invalid UTF-8", "[A]\r\nX=citt\xE0\r\nY=\xC3\xA9\r\n",
            [](IniFile& ini) { ini.DeleteKey("A", "Y"); }, "[A]\r\nX=citt\xE0\r\n"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Store(caso.file);
        IniFile ini(Path());
        // None of the accepted changes leaves an empty file, so an empty array can stand for a
        // refusal.
        if (caso.dopo.isEmpty()) {
            EXPECT_THROW(caso.modifica(ini), std::invalid_argument);
            EXPECT_EQ(Stored(), caso.file);
        } else {
            caso.modifica(ini);
            EXPECT_EQ(Stored(), caso.dopo);
        }
    }
}

// Values written together go in one replacement of the file: one refused,
// wherever it stands among them, leaves the file as it was.
TEST_F(IniFileTest, ValuesWrittenTogetherAreAllWrittenOrNone)
{
    const QByteArray originale = "[STAMPA]\r\nRighe=50\r\nNote=citt\xE0\r\n";
    // Each list opens with a value that could be written, so writing one by one would leave
    // "Righe=70" behind. The offending entry is in turn a character Windows-1252 lacks, with a
    // good entry after it, a line break in the value, and a "=" in the key.
    const QList<std::pair<QString, QString>> rifiutati[] = {
        {{"Righe", "70"}, {"Tipo", "1"}, {"Note", QStringLiteral("Łódź")}, {"Verso", "0"}},
        {{"Righe", "70"}, {"Tipo", "1"}, {"Note", "a\r\n[STAMPA]"}},
        {{"Righe", "70"}, {"Tipo=1", "1"}},
    };
    for (const auto& valori : rifiutati) {
        SCOPED_TRACE(valori.back().first.toStdString());
        Store(originale);
        EXPECT_THROW(IniFile(Path()).WriteStrings("STAMPA", valori), std::invalid_argument);
        EXPECT_EQ(Stored(), originale);
    }
    // Existing keys are changed where they stand and new ones are added after the section's last
    // key, so "Tipo" ends up last although it was given second. The "è" becomes the single byte
    // E8, as the file is in Windows-1252.
    IniFile(Path()).WriteStrings("STAMPA", {{"Righe", "70"}, {"Tipo", " 1 "}, {"Note", QStringLiteral("è")}});
    EXPECT_EQ(Stored(), "[STAMPA]\r\nRighe=70\r\nNote=\xE8\r\nTipo=1\r\n");
}

// A file root rewrites for a user stays the user's, with its mode, so that
// the user's next write goes through; so does one reached through a link.
TEST_F(IniFileTest, ARewrittenFileKeepsItsOwnerAndMode)
{
    // Giving a file to another user takes root's rights, so under an ordinary account the test is
    // skipped rather than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root writes another user's file";
    const uid_t utente = 65534;
    const gid_t gruppo = 65534;
    Store("[A]\r\nX=1\r\n");
    ASSERT_EQ(::chown(QFile::encodeName(Path()).constData(), utente, gruppo), 0);
    // The mode is set after the owner because chown may clear the set-group-ID bit, the 02000 in
    // 02640. If a rewrite restored them in the opposite order, that bit could be lost in the same
    // way.
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 02640), 0);
    ASSERT_TRUE(QFile::link(Path(), Path("collegamento.ini")));
    // The second pass writes through the symbolic link but looks at the file it points to. The
    // value written is the name used, so it differs each time and shows that the target itself was
    // changed.
    for (const QString& nome : {QStringLiteral("dati.ini"), QStringLiteral("collegamento.ini")}) {
        SCOPED_TRACE(nome.toStdString());
        IniFile(Path(nome)).WriteString("A", "X", nome);
        struct stat dopo {};
        ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &dopo), 0);
        EXPECT_EQ(dopo.st_uid, utente);
        EXPECT_EQ(dopo.st_gid, gruppo);
        // The mask drops the file type from st_mode and keeps the permissions with the
        // set-user-ID, set-group-ID and sticky bits.
        EXPECT_EQ(dopo.st_mode & 07777, 02640u);
        EXPECT_EQ(IniFile(Path()).ReadString("A", "X"), nome);
    }
    // A rename over the link's own path would have put an ordinary file there and left the target
    // as it was.
    EXPECT_TRUE(QFileInfo(Path("collegamento.ini")).isSymLink());
}

// Booleans are stored as 1 and 0, which ReadBool takes as numbers. Each value is read back with a
// default that differs from it, so a read that missed the key could not pass.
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

// Each of these would be read back as something else. A line break in a value or name would add
// lines or a section, "A=B" would become the key "A" with a value that starts with "B", "[Altro]"
// would look like a header and "; nota" like a comment. A section of blanks and an empty key could
// not be found again.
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
    // Compared once after all the calls, as a single write by any of them would show.
    EXPECT_EQ(Stored(), original);
}

TEST_F(IniFileTest, UnwritableFileThrowsNamingIt)
{
    // Two ways to fail: the parent folder does not exist, and the path is itself a folder. The
    // caller sees only the exception, so its text has to carry the path.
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

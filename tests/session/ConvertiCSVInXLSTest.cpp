/*
 * Converts a small CSV file into an Excel workbook through a function exported by libVidazi.so,
 * and checks both the cells produced and the failures reported. The success test writes the CSV,
 * converts it and then looks at the XML inside the workbook, since only there can a numeric cell
 * be told from a text one. The failure test moves the program folder between directories to choose
 * which step fails, then compares the numeric code with the message for the same input.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "platform/sys/ProgramFolder.h"
#include "session/ConvertiCSVInXLS.h"
#include "session/FileCSVWrite.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

class ConvertiCSVInXLSTest : public SiblingFolderTest {
protected:

    // One member of the workbook (a zip file), read with Python's zipfile.
    QString WorkbookPart(const QString& workbook, const QString& part)
    {
        // The names travel as separate arguments, so spaces or quotes in a path need no escaping.
        // The member's bytes pass through sys.stdout.buffer unchanged, ready for the UTF-8
        // decoding below.
        QProcess python;
        python.start("/usr/bin/python3",
            {"-c", "import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                workbook, part});
        // The function returns a value, so the fatal ASSERT macros cannot be used here. A member
        // that is not in the zip makes Python exit with an error, and its traceback ends up in the
        // failure text.
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return QString::fromUtf8(python.readAllStandardOutput());
    }
};

TEST_F(ConvertiCSVInXLSTest, WritesTheListedColumnsAsNumbers)
{
    TFileCSVWrite csv;
    csv.FileName = Path("partitario.csv");
    csv.Open(true);
    const QStringList rows[] = {
        {"Data", "Descrizione", "Dare"},
        {"01/02/2026", "Fattura n. 12 città", "1.234,56"},
        {"02/02/2026", "Nota", "-7,5"},
        {"03/02/2026", "42", "non è un numero"},
    };
    for (const QStringList& row : rows) {
        csv.ClearRow();
        for (int i = 0; i < row.size(); ++i)
            csv.SetValue(i, row[i]);
        csv.WriteRow();
    }
    csv.CloseFile();

    // Filled beforehand, so that finding it empty proves a successful conversion clears it.
    QString messaggio = "da cancellare";
    const QString workbook = Path("partitario.xls");
    // Columns count from zero: "2;" is Dare, column C of the sheet. The header takes row 1, so
    // "1.234,56" lands in C2 as 1234.56.
    ASSERT_TRUE(ConvertiCSVInXLS(Path("partitario.csv"), workbook, "2;", messaggio)) << messaggio.toStdString();
    EXPECT_TRUE(messaggio.isEmpty());

    const QString sheet = WorkbookPart(workbook, "xl/worksheets/sheet1.xml");
    const QString strings = WorkbookPart(workbook, "xl/sharedStrings.xml");
    EXPECT_TRUE(sheet.contains("<c r=\"C2\"><v>1234.56</v></c>")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<c r=\"C3\"><v>-7.5</v></c>")) << sheet.toStdString();
    // Columns off the list and cells that are no number stay text.
    EXPECT_TRUE(sheet.contains("<c r=\"B4\" t=\"s\">")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<c r=\"C4\" t=\"s\">")) << sheet.toStdString();
    EXPECT_TRUE(strings.contains("Fattura n. 12 città"));
    EXPECT_TRUE(strings.contains("non è un numero"));
}

TEST_F(ConvertiCSVInXLSTest, CodesAndMessages)
{
    // A library without the function: another stand-in will do.
    QDir(Path({})).mkdir("senzafunzione");
    ASSERT_TRUE(QFile::copy(BuildFolder() + "/libZaruzIR.so", Path("senzafunzione/libVidazi.so")));
    QDir(Path({})).mkdir("vuota");

    const struct {
        QString programFolder;
        QString csv;
        int code;
        const char* message;
    } cases[] = {
        {Path("vuota"), Path("a.csv"), 1, "File \"libVidazi.so\" mancante"},
        {Path("senzafunzione"), Path("a.csv"), 2, "Funzione \"CSVToXLSNum\" non trovata nel file \"libVidazi.so\""},
        // The converter answers 0 for a CSV file that is not there.
        {BuildFolder(), Path("manca.csv"), 3, "Impossibile effettuare la conversione del file CSV in Excel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SetProgramFolder(c.programFolder);
        // a.csv is never created, yet the first two cases give 1 and 2: the library and its
        // function are checked before the input file.
        EXPECT_EQ(ConvertiCSVInXLSCodice(c.csv, Path("a.xlsx"), ";", "0;"), c.code);
        QString messaggio;
        EXPECT_FALSE(ConvertiCSVInXLSMessaggio(c.csv, Path("a.xlsx"), ";", "0;", messaggio));
        EXPECT_EQ(messaggio, c.message);
    }
}

} // namespace

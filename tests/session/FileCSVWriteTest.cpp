/*
 * Drives a CSV writer against real files and compares the raw bytes it leaves on disk. A row is
 * built cell by cell with SetValue, which already cleans the text, and WriteRow then sends the
 * current row to the file opened under FileName. The tests close the file before Content reads it
 * back.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "session/FileCSVWrite.h"
#include "support/TestDatabases.h"

namespace {

class FileCSVWriteTest : public WorkFolderTest {
protected:
    QByteArray Content()
    {
        QFile file(Path("out.csv"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(FileCSVWriteTest, StartsWithTheDefaults)
{
    TFileCSVWrite csv;
    EXPECT_EQ(csv.Separator, QChar(';'));
    EXPECT_EQ(csv.SeparatorReplacement, ",");
    EXPECT_EQ(csv.NewLineReplacement, " ");
    EXPECT_EQ(csv.RowCount, 0);
    EXPECT_TRUE(csv.Values.isEmpty());
}

TEST_F(FileCSVWriteTest, ValuesAreCleanedAndNeverQuoted)
{
    // "\r\n" counts as one break and becomes one blank, but "\n\r" becomes two, since the pair is
    // matched in that order only.
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"uno;due\r\ntre", "uno,due tre"},
        {"a\n\rb", "a  b"},
        {"a\r\rb\n", "a  b "},
        {"\"virgolette\"", "\"virgolette\""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TFileCSVWrite csv;
        csv.SetValue(0, QString::fromUtf8(c.value));
        EXPECT_EQ(csv.Values, QStringList{QString::fromUtf8(c.written)});
    }

    TFileCSVWrite csv;
    csv.SeparatorReplacement = "<sep>";
    csv.NewLineReplacement = "<nl>";
    csv.SetValue(0, "a;b\r\nc");
    EXPECT_EQ(csv.Values[0], "a<sep>b<nl>c");
}

TEST_F(FileCSVWriteTest, RowsAreJoinedWithCrLfAndGapsBecomeEmptyCells)
{
    TFileCSVWrite csv;
    csv.FileName = Path("out.csv");
    csv.Open(true);
    // Setting cell 3 of an empty row fills cells 0 to 2 with empty text, hence ";;;valore".
    csv.SetValue(3, "valore");
    csv.WriteRow();
    csv.ClearRow();
    csv.SetValue(0, "città");
    csv.SetValue(1, "x;y");
    csv.SetValue(0, "perché");
    csv.WriteRow();
    // The row stays until ClearRow.
    csv.WriteRow();
    EXPECT_EQ(csv.RowCount, 3);
    csv.CloseFile();
    // The "é" is the single byte E9, where UTF-8 would give C3 A9.
    EXPECT_EQ(Content(), QByteArray(";;;valore\r\nperch\xe9;x,y\r\nperch\xe9;x,y\r\n"));
}

TEST_F(FileCSVWriteTest, OpenAppendsUnlessRewriting)
{
    {
        QFile file(Path("out.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("vecchia\r\n");
    }
    TFileCSVWrite csv;
    csv.FileName = Path("out.csv");
    csv.Open(false);
    csv.SetValue(0, "nuova");
    csv.WriteRow();
    csv.CloseFile();
    EXPECT_EQ(Content(), "vecchia\r\nnuova\r\n");

    csv.Open(true);
    EXPECT_EQ(csv.RowCount, 0);
    // Neither CloseFile nor Open clears the row, so "nuova" is written again without another
    // SetValue.
    csv.WriteRow();
    csv.CloseFile();
    EXPECT_EQ(Content(), "nuova\r\n");

    // A missing file is created either way.
    QFile::remove(Path("out.csv"));
    csv.Open(false);
    csv.WriteRow();
    csv.CloseFile();
    EXPECT_EQ(Content(), "nuova\r\n");
}

TEST_F(FileCSVWriteTest, StreamErrorsRaise)
{
    TFileCSVWrite csv;
    csv.FileName = Path("manca/out.csv");
    EXPECT_THROW(csv.Open(true), std::runtime_error);
    EXPECT_THROW(csv.WriteRow(), std::runtime_error);

    // A full disk: /dev/full takes no byte.
    csv.FileName = "/dev/full";
    // Opening succeeds here and only the write fails, so WriteRow itself must notice the error and
    // leave the row uncounted.
    csv.Open(true);
    csv.SetValue(0, "x");
    EXPECT_THROW(csv.WriteRow(), std::runtime_error);
    EXPECT_EQ(csv.RowCount, 0);
}

} // namespace

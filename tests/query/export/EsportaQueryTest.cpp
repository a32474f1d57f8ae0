/*
 * Drives the export of a query's answer the way a user does and checks what is left on disk or in
 * the database. The fixture makes the table QX_ESP, opens the query form on it and runs the query.
 * Export queues a handler for the options dialog, then the expected messages, and presses the
 * export button; the tests read back the text file, table or workbook. The queued steps must be
 * set before the press and in the order in which the dialogs appear. Other tests call the
 * conversion and text-writing functions directly, without the form.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

#include "query/QueryTestSupport.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/format/Cp1252.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/ProgramFolder.h"
#include "query/export/ConversioneFoglio.h"
#include "query/export/EsportaQuery.h"
#include "query/export/QIBEsp.h"
#include "query/form/IBLquery.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "ui_QIBEsp.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The query form on QX_ESP, run once; the export is driven through its
// "&Esporta" button and the options dialog, as a user does.
class EsportaQueryTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        // The sibling libraries are found in the program folder.
        programFolder = Path("programma/");
        QDir().mkpath(programFolder);
        for (const char* library : {"libZentor.so", "libVidazi.so"})
            ASSERT_TRUE(QFile::link(BuildFolder() + "/" + library, programFolder + library));
        // This setting outlives the fixture object, so TearDown clears it for the tests that
        // follow.
        SetProgramFolder(programFolder);
        db->SetDefaultTransaction(tr.get());
        Exec("CREATE TABLE QX_ESP (CODICE VARCHAR(6) NOT NULL, RAGSOC VARCHAR(30) NOT NULL, DATA DATE, "
             "IMPORTO DOUBLE PRECISION, VALORE DOUBLE PRECISION, NUM INTEGER, NOTE BLOB SUB_TYPE TEXT)");
        // The memo holds a ";" and a CR LF, the two things that would break a line of a separated
        // file. VALORE has 15 significant digits, which the office suite test expects back in
        // full.
        Exec("INSERT INTO QX_ESP VALUES ('A1', 'Rossi Mario Srl di Milano', '2024-03-31', 1234.5, 3.14159265358979, 7, "
             "'prima riga; seconda' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'terza')");
        // RAGSOC in this row and the next three begins with =, @, + and -, the characters by which
        // a spreadsheet recognises a formula. NULL turns up in different columns, and one CODICE
        // contains the ";" separator.
        Exec("INSERT INTO QX_ESP VALUES ('B22', '=1+2', NULL, 0, 2.5, -3, NULL)");
        Exec("INSERT INTO QX_ESP VALUES ('C;3', '@SUM(A1)', '2024-01-02', -0.25, NULL, NULL, 'città')");
        Exec("INSERT INTO QX_ESP VALUES ('D4', '+39 333', '2023-12-31', 5, -1e20, 0, NULL)");
        Exec("INSERT INTO QX_ESP VALUES ('E5', '-x', NULL, NULL, 0.1, 12345, NULL)");
        Open("QX_ESP");
    }
    void TearDown() override
    {
        // The form holds plain pointers to the table and the database, so it goes before the base
        // cleans up.
        form.reset();
        SetProgramFolder({});
        QueryDatabaseTest::TearDown();
    }
    void Open(const QString& name)
    {
        // The form was given a plain pointer to the table that is replaced below, so it has to go
        // first.
        form.reset();
        // A fresh snapshot sees the tables the test made.
        if (tr->Active())
            tr->Commit();
        table = std::make_unique<TableDataSet>(db.get(), tr.get());
        table->SetTableName(name);
        table->Open();
        form = std::make_unique<TIBLQueryForm>(nullptr, table.get(), programFolder, Path("lavoro/"), "ACME", db.get(), 0);
        form->show();
        form->findChild<QPushButton*>("ButtonEseguiInterrogazione")->click();
    }
    // Presses "&Esporta"; `choose` sets the dialog as the user would and
    // returns the button to press; `expect` then sets what the export is
    // expected to show.
    void Export(const std::function<const char*(TQIBEspForm&)>& choose, const std::function<void()>& expect = {})
    {
        // The handler is queued before the button is pressed, because the press does not return
        // until the dialogs are done. The cast to a reference throws if some other dialog appears
        // in place of the options. The button's name comes from choose, which sets the fields
        // before it returns.
        dialogs.HandleModal([&](QDialog& dialog) {
            auto& options = dynamic_cast<TQIBEspForm&>(dialog);
            options.findChild<QPushButton*>(choose(options))->click();
            return options.result();
        });
        if (expect)
            expect();
        form->findChild<QPushButton*>("ButtonEsporta")->click();
    }
    static void Kind(TQIBEspForm& dialog, int kind)
    {
        // A click, and not a checked state set by code, so that the dialog reacts as to a user: it
        // changes the name field and shows or hides controls. Kind 1 is the database table, 2 to 7
        // give workbooks, and with no kind chosen the export is a text file.
        dialog.findChild<QRadioButton*>(QStringLiteral("EditTipoExport%1").arg(kind))->click();
    }
    static void Place(TQIBEspForm& dialog, const QString& folder, const QString& name)
    {
        // Call this after Kind: choosing a kind writes a new name over the one typed.
        dialog.ui->EditPercorso->setText(folder);
        dialog.ui->EditNomeFile->setText(name);
    }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened gives a marker text, so it is told apart from an empty
        // file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QByteArray Golden(const char* name)
    {
        const QString path = SourceFolder() + "/tests/query/golden/" + name;
        // Without this check a missing golden file and a missing export would both read as the
        // marker and compare equal. It is an EXPECT because ASSERT needs a function that returns
        // nothing.
        EXPECT_TRUE(QFile::exists(path)) << qPrintable(path);
        return Read(path);
    }
    // The cells of a workbook: "row,column type value".
    static QStringList Cells(const QString& path)
    {
        // A separate Python script reads the workbook, so the check does not lean on the code that
        // wrote it. It prints a line per cell with row, column, type and value split by tabs: 2,
        // 4, n, 1234.5 becomes "2,4 n 1234.5".
        QProcess reader;
        reader.start("/usr/bin/python3", {SourceFolder() + "/tests/query/leggi_foglio.py", path});
        EXPECT_TRUE(reader.waitForFinished(30000));
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
        QStringList cells;
        for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split('\t');
            // A line with fewer than four parts is no cell; it is reported and skipped, as the
            // indexes below need four.
            if (parts.size() < 4) {
                ADD_FAILURE() << "reader: " << qPrintable(line);
                continue;
            }
            // Joining from the fourth part on puts back tabs that belong to the value.
            cells << parts[0] + ',' + parts[1] + ' ' + parts[2] + ' ' + parts.mid(3).join('\t');
        }
        return cells;
    }
    // Rows of a table of the company database, values joined by "|".
    QStringList TableRows(const QString& sql)
    {
        // NULL comes back as <null>, as the expected rows of the new table show.
        QStringList rows;
        for (const QStringList& row : RowsOn(dbPath, sql))
            rows << row.join('|');
        return rows;
    }

    QString programFolder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TIBLQueryForm> form;
};

// ---- the dialog

TEST_F(EsportaQueryTest, TheOptionsDialogFollowsTheKindAndKeepsTheUsersChoices)
{
    IniFile(programFolder + "dizivev.ini").WriteString("ACME", "Directory export Query", Path("esportazioni/"));
    IniFile(programFolder + "dizivev.ini").WriteString("ACME", "StampaMemoEstesi", "Si");
    QString name = "CLIENTI.CSV";
    QString separator = ";";
    TQIBEspForm dialog(nullptr, name, separator, Path("lavoro/"), programFolder, "ACME", {}, nullptr);
    dialog.show();
    QApplication::processEvents();
    SaveScreenshot(dialog, "QIBEspForm");
    Ui::TQIBEspForm& ui = *dialog.ui;
    EXPECT_EQ(dialog.windowTitle(), "Esporta - Ditta: ACME");
    EXPECT_EQ(ui.EditPercorso->text(), Path("esportazioni/"));
    EXPECT_TRUE(ui.CheckStampaMemoEstesi->isChecked());
    EXPECT_TRUE(ui.CheckRTFInChiaro->isVisible());
    EXPECT_FALSE(ui.BitBtnApriExcel->isEnabled());

    // The button works as a switch: the first press sets the separator to "|", the second brings
    // back the ";" given to the dialog.
    ui.ButtonLunghezzaFissa->click();
    EXPECT_EQ(ui.EditSeparatore->text(), "|");
    ui.ButtonLunghezzaFissa->click();
    EXPECT_EQ(ui.EditSeparatore->text(), ";");
    ui.CheckSaltaIntestazioni->click();
    EXPECT_FALSE(ui.CheckQualificaCampi->isVisible());

    // The typed name is not carried over: the kinds start from the name the
    // field had when the dialog was shown.
    ui.EditNomeFile->setText("ALTRO.TXT");
    Kind(dialog, 1);
    EXPECT_EQ(ui.EditNomeFile->text(), "EXPORT");
    EXPECT_EQ(ui.ButtonNomeFile->text(), "Nome Tabella");
    EXPECT_FALSE(ui.EditPercorso->isVisible());
    Kind(dialog, 3);
    EXPECT_EQ(ui.EditNomeFile->text(), "CLIENTI.xlsx");
    EXPECT_TRUE(ui.BitBtnApriExcel->isEnabled());
    EXPECT_TRUE(ui.ButtonApriExcelUnione->isEnabled());
    Kind(dialog, 6);
    EXPECT_EQ(ui.EditNomeFile->text(), "CLIENTI.xls");
    EXPECT_FALSE(ui.ButtonApriExcelUnione->isEnabled());
    EXPECT_FALSE(ui.EditTagSostRitornoCapo->isVisible());

    // The office-suite kinds need a program: the suite's own is proposed.
    dialogs.AnswerConfirm(false, "Eseguibile Excel non indicato");
    // The question is answered with no, so the dialog must stay open for the program to be filled
    // in.
    ui.OKBtn->click();
    EXPECT_TRUE(dialog.isVisible());
    ui.EditEseguibileExcel->setText("/usr/bin/true");
    ui.EditTagSostRitornoCapo->setText("<BR>");
    ui.CancelBtn->click();
    EXPECT_EQ(dialog.Risultato, TQIBEspForm::Chiudi);
    // "Chiudi" still keeps the program and the tag.
    EXPECT_EQ(IniFile(programFolder + "dizivev.ini").ReadString("ACME", "Programma riferimento Excel"), "/usr/bin/true");
    EXPECT_EQ(IniFile(programFolder + "dizivev.ini").ReadString("ACME", "StampaMemoEstesiTag"), "<BR>");
    EXPECT_EQ(name, "CLIENTI.CSV");
}

// ---- the text file

struct TextCase {
    // Name of the golden file, and up to its dot also the name of the test.
    const char* golden;
    bool fixed, qualified, skipHeadings, memo;
    const char* tag;
};

// googletest finds this function by its parameter type and uses it for failure texts; without it
// the struct would be shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.golden;
}

class EsportaTestoTest : public EsportaQueryTest, public ::testing::WithParamInterface<TextCase> { };

TEST_P(EsportaTestoTest, TheTextFileMatchesItsGoldenCopy)
{
    const TextCase& c = GetParam();
    // IMPORTO shown with two decimals.
    form->Motore().AggTipoRaggruppamento(3, "1");
    Export(
        [&](TQIBEspForm& dialog) {
            Place(dialog, Path("") + "/", "uscita.txt");
            if (c.fixed)
                dialog.ui->ButtonLunghezzaFissa->click();
            dialog.ui->CheckStampaMemoEstesi->setChecked(c.memo);
            dialog.ui->EditTagSostRitornoCapo->setText(c.tag);
            dialog.ui->CheckQualificaCampi->setChecked(c.qualified);
            dialog.ui->CheckSaltaIntestazioni->setChecked(c.skipHeadings);
            return "OKBtn";
        },
        [&] { dialogs.ExpectMessage("EXPORT SU FILE TERMINATO !!!"); });
    EXPECT_EQ(Read(Path("uscita.txt")), Golden(c.golden));
}

// Between them the four cases switch each option both ways. The name function cuts "separato.txt"
// at the dot, as test names may not contain one.
INSTANTIATE_TEST_SUITE_P(Golden, EsportaTestoTest,
    ::testing::Values(TextCase{"separato.txt", false, false, false, false, ""},
        TextCase{"fisso.txt", true, false, false, false, ""},
        TextCase{"qualificato_memo_tag.txt", false, true, false, true, "<BR>"},
        TextCase{"senza_intestazioni_memo.txt", true, false, true, true, ""}),
    [](const auto& info) { return std::string(info.param.golden).substr(0, std::string(info.param.golden).find('.')); });

// The folder proposed is "Directory bin" as `adduser` writes it, the
// program's folder without a final "/"; a typed folder may lack it too.
TEST_F(EsportaQueryTest, TheFileLandsInTheFolderWhetherOrNotItEndsWithASlash)
{
    const QString bin = Path("programma");
    IniFile(programFolder + "dizivev.ini").WriteString("ACME", "Directory bin", bin);
    QDir().mkpath(Path("esportazioni"));
    // The empty string stands for taking the proposed folder as it is.
    for (const QString& folder : {QString(), Path("esportazioni"), Path("esportazioni") + "/"}) {
        SCOPED_TRACE(folder.isEmpty() ? QStringLiteral("proposed").toStdString() : folder.toStdString());
        const QString expected = QDir(folder.isEmpty() ? bin : folder).filePath("QX_ESP.CSV");
        // The second and third passes write to the same place. Without the removal, the file of
        // the second would make the third succeed by itself.
        QFile::remove(expected);
        Export(
            [&](TQIBEspForm& dialog) {
                EXPECT_EQ(dialog.ui->EditPercorso->text(), bin);
                EXPECT_EQ(dialog.ui->EditNomeFile->text(), "QX_ESP.CSV");
                if (!folder.isEmpty())
                    dialog.ui->EditPercorso->setText(folder);
                return "OKBtn";
            },
            [&] { dialogs.ExpectMessage("EXPORT SU FILE TERMINATO !!!"); });
        EXPECT_TRUE(Read(expected).startsWith("CODICE;RAGSOC;DATA;IMPORTO;VALORE;NUM;NOTE\r\n"));
    }
    // Folder and name joined without the "/" would give programmaQX_ESP.CSV beside the folder.
    EXPECT_FALSE(QFile::exists(bin + "QX_ESP.CSV"));
    EXPECT_FALSE(QFile::exists(Path("esportazioniQX_ESP.CSV")));
}

// ---- the table of the company database

TEST_F(EsportaQueryTest, ANewTableIsMadeAndFilledFromTheAnswer)
{
    Export(
        [&](TQIBEspForm& dialog) {
            Kind(dialog, 1);
            // Typed in small letters; the table is found below as ESP_NUOVA, in capitals.
            dialog.ui->EditNomeFile->setText("esp_nuova");
            return "OKBtn";
        },
        [&] { dialogs.ExpectMessage("Export su tabella in formato interbase terminato"); });
    EXPECT_EQ(TableRows("SELECT CODICE, RAGSOC, NUM FROM ESP_NUOVA ORDER BY CODICE"),
        QStringList({"A1|Rossi Mario Srl di Milano|7", "B22|=1+2|-3", "C;3|@SUM(A1)|<null>", "D4|+39 333|0", "E5|-x|12345"}));
    // The system table pads names with blanks, hence the removal after the join. The columns must
    // keep the order of the answer.
    EXPECT_EQ(TableRows("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ESP_NUOVA' "
                        "ORDER BY RDB$FIELD_POSITION")
                  .join(',')
                  .remove(' '),
        "CODICE,RAGSOC,DATA,IMPORTO,VALORE,NUM,NOTE");
}

TEST_F(EsportaQueryTest, OnlyATableWhoseNameBeginsWithTmpIsReplaced)
{
    // One old row in a column A, so it can be told whether TMPX still is the old table.
    Exec("CREATE TABLE TMPX (A INTEGER)");
    Exec("INSERT INTO TMPX VALUES (1)");
    auto exportTo = [&](const QString& name, const std::function<void()>& expect) {
        Export(
            [&](TQIBEspForm& dialog) {
                Kind(dialog, 1);
                dialog.ui->EditNomeFile->setText(name);
                return "OKBtn";
            },
            expect);
    };
    // An existing name without the prefix is refused outright, with no question.
    exportTo("clienti", [&] { dialogs.ExpectMessage("La tabella esiste già: impossibile procedere.", MessageKind::Warning); });
    exportTo("tmpx", [&] { dialogs.AnswerConfirm(false, "può essere sovrascritta: procedo con sovrascrittura?"); });
    EXPECT_EQ(TableRows("SELECT * FROM TMPX"), QStringList({"1"}));
    exportTo("tmpx", [&] {
        dialogs.AnswerConfirm(true, "può essere sovrascritta");
        dialogs.ExpectMessage("Export su tabella in formato interbase terminato");
    });
    // The old TMPX had no column CODICE, and a count of 5 means that its one row is gone.
    EXPECT_EQ(TableRows("SELECT COUNT(*), MIN(CODICE) FROM TMPX"), QStringList({"5|A1"}));
}

TEST_F(EsportaQueryTest, ATableNameThatIsNotAPlainIdentifierIsRefused)
{
    // Four ways to be no plain name: quotes with a second statement, a blank, a digit at the
    // start, and a length of 34 characters (TMP_ and 30 letters).
    for (const QString& name : {QStringLiteral("X\"; DROP TABLE CLIENTI; --"), QStringLiteral("TMP X"),
             QStringLiteral("1TMP"), QStringLiteral("TMP_") + QString(30, u'A')}) {
        Export(
            [&](TQIBEspForm& dialog) {
                Kind(dialog, 1);
                dialog.ui->EditNomeFile->setText(name);
                return "OKBtn";
            },
            [&] { dialogs.ExpectMessage("non valido", MessageKind::Warning); });
    }
    EXPECT_EQ(TableRows("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CLIENTI'"), QStringList({"1"}));
}

// ---- spreadsheets

// The expected cells of QX_ESP's CODICE, RAGSOC and NUM columns: texts that
// look like formulas are text cells, numbers number cells (text cells too
// when every column is written as text).
void ExpectSafeCells(const QStringList& cells, int codice, int ragsoc, int num, bool numbersAsText = false)
{
    const QString number = numbersAsText ? "s " : "n ";
    // The prefix ends in a blank, so 2,4 cannot match 2,41. Row 1 holds the headings, which puts
    // the first record in row 2. A cell that is absent gives <empty>, and the comparison then
    // fails with a readable text.
    auto cell = [&](int row, int column) {
        const QString prefix = QStringLiteral("%1,%2 ").arg(row).arg(column);
        for (const QString& c : cells)
            if (c.startsWith(prefix))
                return c.mid(prefix.size());
        return QStringLiteral("<empty>");
    };
    EXPECT_EQ(cell(1, codice), "s CODICE");
    EXPECT_EQ(cell(3, ragsoc), "s =1+2");
    EXPECT_EQ(cell(4, codice).left(3), "s C");
    EXPECT_EQ(cell(4, ragsoc), "s @SUM(A1)");
    EXPECT_EQ(cell(5, ragsoc), "s +39 333");
    EXPECT_EQ(cell(6, ragsoc), "s -x");
    EXPECT_EQ(cell(2, num), number + "7");
    EXPECT_EQ(cell(3, num), number + "-3");
    EXPECT_EQ(cell(6, num), number + "12345");
    // The letter f marks a formula cell. The search runs over all cells, so a formula in a column
    // not named above fails too.
    for (const QString& c : cells)
        EXPECT_FALSE(c.contains(" f ")) << qPrintable(c);
}

struct FoglioCase {
    int kind;
    const char* name;
    const char* written;  // the file the export leaves
    // True for the kind that writes numbers as text too, so 7 is expected as "s 7" and not "n 7".
    bool numbersAsText;
};

void PrintTo(const FoglioCase& c, std::ostream* os)
{
    *os << "kind " << c.kind;
}

class EsportaFoglioTest : public EsportaQueryTest, public ::testing::WithParamInterface<FoglioCase> { };

TEST_P(EsportaFoglioTest, TheWorkbookHoldsTheAnswerCellByCell)
{
    const FoglioCase& c = GetParam();
    // Blanks, quotes and ";" in the folder and the name: nothing runs them.
    const QString folder = Path("uscita 'a'; \"b\" $(touch rotto)/");
    QDir().mkpath(folder);
    Export(
        [&](TQIBEspForm& dialog) {
            Kind(dialog, c.kind);
            Place(dialog, folder, c.name);
            return "OKBtn";
        },
        [&] { dialogs.ExpectMessage("EXPORT SU FILE EXCEL TERMINATO !!!"); });
    const QStringList cells = Cells(folder + c.written);
    ExpectSafeCells(cells, 1, 2, 6, c.numbersAsText);
    EXPECT_FALSE(QFile::exists(Path("rotto")));
    EXPECT_FALSE(QFile::exists(folder + "rotto"));
    // Only the workbook is left.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({c.written}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EsportaFoglioTest,
    ::testing::Values(FoglioCase{2, "a \"b\"; c.xls", "a \"b\"; c.xls", false},
        FoglioCase{3, "a \"b\"; c.xlsx", "a \"b\"; c.xlsx", false},
        FoglioCase{4, "l' \"b\"; c.xls", "l' \"b\"; c.xls", false},
        FoglioCase{5, "t \"b\"; c.xls", "t \"b\"; c.xls", true}),
    [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

TEST_F(EsportaQueryTest, TheOfficeSuiteConvertsTheAnswer)
{
    const QString folder = Path("libre 'o'; \"x\" $(touch rotto)/");
    QDir().mkpath(folder);
    Export(
        [&](TQIBEspForm& dialog) {
            Kind(dialog, 7);
            Place(dialog, folder, "r; \"s\".xlsx");
            // This kind goes through a text file that the suite then converts, so the program's
            // path is needed.
            dialog.ui->EditEseguibileExcel->setText(TQIBEspForm::ProgrammaCalcPredefinito());
            return "OKBtn";
        },
        [&] { dialogs.ExpectMessage("Operazione completata"); });
    // Which side failed: a suite that ended abnormally at every try is the
    // suite's own fault on this machine, not the module's call.
    for (const ScriptedDialogs::ShownDialog& shown : dialogs.Shown())
        EXPECT_FALSE(shown.text.startsWith("LibreOffice si è interrotto in modo anomalo"))
            << "the office suite itself failed, not the module's call: " << qPrintable(shown.text);
    const QStringList cells = Cells(folder + "r; \"s\".xlsx");
    ExpectSafeCells(cells, 1, 2, 6);
    // Column 4 is IMPORTO and 5 is VALORE: both must survive the way through the text file as
    // numbers, with all 15 digits in the second.
    EXPECT_TRUE(cells.contains("2,4 n 1234.5")) << qPrintable(cells.join('\n'));
    EXPECT_TRUE(cells.contains("2,5 n 3.14159265358979")) << qPrintable(cells.join('\n'));
    // The CSV went after the conversion; nothing ran the names.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"r; \"s\".xlsx"}));
    EXPECT_FALSE(QFile::exists(Path("rotto")));
}

TEST_F(EsportaQueryTest, AConversionThatCannotRunIsReportedAndTheCsvStays)
{
    const QString program = Path("senza suite/calc");
    QDir().mkpath(Path("senza suite"));
    // The file exists but is empty and has no execute permission, so it can be chosen as the
    // program and still fail to start.
    QFile fake(program);
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.close();
    Export(
        [&](TQIBEspForm& dialog) {
            Kind(dialog, 6);
            Place(dialog, Path("") + "/", "x.xls");
            dialog.ui->EditEseguibileExcel->setText(program);
            return "OKBtn";
        },
        [&] { dialogs.ExpectMessage("CreateProcess Error", MessageKind::Error); });
    const QStringList csv = QDir(Path("")).entryList({"*.csv"}, QDir::Files);
    // The CSV's name is not known here, so it is searched by extension. The count is an ASSERT
    // because the next line takes the first entry.
    ASSERT_EQ(csv.size(), 1);
    EXPECT_EQ(Read(Path(csv[0])).split('\n').value(0), "CODICE;RAGSOC;DATA;IMPORTO;VALORE;NUM;NOTE\r");
    EXPECT_FALSE(QFile::exists(Path("x.xls")));
}

TEST_F(EsportaQueryTest, TheSuitesOwnErrorOutputIsTheFailuresText)
{
    TSofficeConvertTo converter;
    converter.FileInput = Path("sparito.csv");
    converter.FileOutput = Path("sparito.xlsx");
    converter.FormatoOutput = 1;
    try {
        // Called directly, this step does not stop at the absent input, so the suite starts and
        // its error output becomes the exception's text.
        converter.EseguiConversione();
        // Reached when nothing is thrown, which would otherwise let the test pass unseen.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error: source file could not be loaded");
    }
    // The checks come first when the whole conversion runs.
    try {
        converter.Converti();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("File Input \"%1\" non trovato").arg(Path("sparito.csv")));
    }
}

// The suite ending abnormally (its program stopped by SIGABRT, as by an
// exception of its own it does not catch) is tried once more on a fresh
// profile; a suite that ends so at both tries is told in words, and nothing
// is written.
TEST_F(EsportaQueryTest, ASuiteThatEndsAbnormallyIsTriedOnceMoreThenTold)
{
    const QString bin = Path("suite/");
    QDir().mkpath(bin);
    QFile wrapper(bin + "soffice");
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    // Stands in for the suite. The file crashes holds how many runs are still to be stopped, suite
    // the path of the real program, and aborted gets a line per stopped run. The real program
    // starts in the background; if the count is above 0 it is lowered, the script waits until
    // soffice.bin appears as its child and sends it SIGABRT. The final wait hands on the suite's
    // exit status.
    wrapper.write("#!/bin/bash\n"
                  "here=$(dirname \"$0\")\n"
                  "left=$(cat \"$here/crashes\")\n"
                  "\"$(cat \"$here/suite\")\" \"$@\" &\n"
                  "suite=$!\n"
                  "if [ \"$left\" -gt 0 ]; then\n"
                  "    echo $((left - 1)) >\"$here/crashes\"\n"
                  "    until program=$(pgrep -P $suite -x soffice.bin); do kill -0 $suite 2>/dev/null || break; sleep 0.02; done\n"
                  "    [ -n \"$program\" ] && kill -ABRT $program && echo aborted >>\"$here/aborted\"\n"
                  "fi\n"
                  "wait $suite\n");
    wrapper.close();
    ASSERT_TRUE(wrapper.setPermissions(wrapper.permissions() | QFile::ExeOwner));
    QFile suite(bin + "suite");
    ASSERT_TRUE(suite.open(QIODevice::WriteOnly));
    suite.write(TQIBEspForm::ProgrammaCalcPredefinito().toUtf8());
    suite.close();
    const QString input = Path("risposta.csv");
    QFile csv(input);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("CODICE;IMPORTO\r\nA1;12,5\r\n");
    csv.close();
    // With one stop the second try succeeds; with two, both tries fail and the error is expected.
    for (const int crashes : {1, 2}) {
        SCOPED_TRACE(crashes);
        // The script appends to this log, so the count of one pass must not carry over to the
        // next.
        QFile::remove(bin + "aborted");
        QFile count(bin + "crashes");
        ASSERT_TRUE(count.open(QIODevice::WriteOnly | QIODevice::Truncate));
        count.write(QByteArray::number(crashes));
        count.close();
        // A name per pass, so the workbook made in the first cannot be taken for one of the
        // second.
        const QString output = Path(QStringLiteral("foglio%1.xlsx").arg(crashes));
        TSofficeConvertTo converter;
        converter.DirectoryBin = bin;
        converter.FormatoOutput = 1;
        converter.FileInput = input;
        converter.FileOutput = output;
        QString error;
        try {
            converter.Converti();
        } catch (const std::runtime_error& failure) {
            error = QString::fromUtf8(failure.what());
        }
        // Shows that the script really stopped the suite; otherwise a pass without a retry would
        // look the same as one with it.
        EXPECT_EQ(Read(bin + "aborted").count("aborted"), crashes) << "the suite was not stopped as often as planned";
        if (crashes == 1) {
            EXPECT_EQ(error, "");
            const QStringList cells = Cells(output);
            EXPECT_TRUE(cells.contains("2,2 n 12.5")) << qPrintable(cells.join('\n'));
        } else {
            // The status is the suite's: 1 once its handler caught the
            // signal (with its words on the error output), 134 before.
            const QRegularExpression words("^LibreOffice si è interrotto in modo anomalo \\(codice \\d+\\) a ognuno dei 2 "
                                           "tentativi di convertire \""
                + QRegularExpression::escape(input) + "\": il file \"" + QRegularExpression::escape(output)
                + "\" non è stato creato");
            EXPECT_TRUE(words.match(error).hasMatch()) << qPrintable(error);
            EXPECT_FALSE(QFile::exists(output));
        }
    }
}

// ---- conversion pieces

TEST(ConversioneFoglioTest, ColumnLettersAndExtensions)
{
    // Counting has no zero digit: 26 is Z, 27 is AA, and 26 + 26 x 26 = 702 is the last two-letter
    // name, ZZ. 0 gives an empty text.
    const std::vector<std::pair<int, QString>> letters{{0, ""}, {1, "A"}, {26, "Z"}, {27, "AA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [number, text] : letters)
        EXPECT_EQ(LetteraColonna(number), text) << number;
    // Just the part after the last dot of the file name is replaced. The dot in the folder a.b
    // stays, and a name without extension gains one.
    EXPECT_EQ(CambiaEstensione("/a.b/CLIENTI.XLS", ".csv"), "/a.b/CLIENTI.csv");
    EXPECT_EQ(CambiaEstensione("/a.b/CLIENTI", ".xls"), "/a.b/CLIENTI.xls");
}

TEST(EsportaQueryTesto, MemoTextsAndQualifiedHeadings)
{
    // CR LF counts as one break, so it gives one tag and not two.
    EXPECT_EQ(SostituisciACapo("a\r\nb\nc\rd", "<BR>"), "a<BR>b<BR>c<BR>d");
    // The font table leaves no text, \par becomes CR LF, \'e0 becomes à and escaped braces stay as
    // braces. The accent ´ turns into an apostrophe, in plain text as well.
    EXPECT_EQ(EsportaRTFInChiaro(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 L\u00b4uno\\par citt\\'e0 \\{x\\}}")),
        QStringLiteral("L'uno\r\ncitt\u00e0 {x}"));
    EXPECT_EQ(EsportaRTFInChiaro(QStringLiteral("l\u00b4altro")), "l'altro");
    // The prefix tells the type: A with the length, N with the decimals, D, TS and X. The star
    // goes with the last member being true.
    EXPECT_EQ(IntestazioneQualificata({"RAGSOC", FieldType::String, 30, 0, true}), "*A30_RAGSOC");
    EXPECT_EQ(IntestazioneQualificata({"DATA", FieldType::Date, 4, 0, false}), "D_DATA");
    EXPECT_EQ(IntestazioneQualificata({"PREZZO", FieldType::BCD, 8, 2, false}), "N2_PREZZO");
    EXPECT_EQ(IntestazioneQualificata({"QUANDO", FieldType::DateTime, 8, 0, false}), "TS_QUANDO");
    EXPECT_EQ(IntestazioneQualificata({"SI", FieldType::Boolean, 1, 0, false}), "X_SI");
    // The heading has 14 characters and a date needs 10, so the heading sets the width.
    EXPECT_EQ(LarghezzaColonna({"UNA_DATA_LUNGA", FieldType::Date, 4, 0, false}), 14);
}

// Every type's longest display text, in a fixed-length text file: each cell
// is the value's whole text, padded to its column's width, which holds it;
// amounts shown with thousands separators are whole too, however long.
class EsportaTipiTest : public WorkFolderTest {};

TEST_F(EsportaTipiTest, NoValueIsCutAndEveryTypesWidthHoldsItsLongestText)
{
    struct Caso {
        const char* name;
        FieldType type;
        int size;
        QVariant value;
        QString text;
        int display = 0; // a double's display kind: 1 two decimals, 2 none
    };
    // Values are picked for their length: the lowest integers of each size, dates and times with
    // two digits throughout, amounts with a sign. Plain doubles show 15 significant digits, so 1/3
    // gives 0,333333333333333, while ExactDecimal keeps the 18 or 19 digits of the scaled integer.
    const Caso casi[] = {
        {"TESTO", FieldType::String, 12, "abcdefghijkl", "abcdefghijkl"},
        {"PICCOLO", FieldType::Smallint, 2, -32768, "-32768"},
        {"INTERO", FieldType::Integer, 4, INT32_MIN, "-2147483648"},
        {"GRANDE", FieldType::Largeint, 8, QVariant::fromValue(INT64_MIN), "-9223372036854775808"},
        {"GIORNO", FieldType::Date, 4, QDate(2026, 12, 31), "31/12/2026"},
        {"ORA", FieldType::Time, 4, QTime(23, 59, 59), "23:59:59"},
        {"QUANDO", FieldType::DateTime, 8, QDateTime(QDate(2026, 3, 29), QTime(2, 30)), "29/03/2026 02:30:00"},
        {"N4", FieldType::BCD, 2, -327.68, "-327,68"},
        {"N9", FieldType::BCD, 4, -21474836.48, "-21474836,48"},
        {"N18", FieldType::BCD, 8, -1234567890123456.78, "-1,23456789012346E15"},
        {"N18_18", FieldType::BCD, 8, -0.123456789012345678, "-0,123456789012346"},
        // Digits a double does not hold, as the engine keeps them.
        {"N18_4", FieldType::BCD, 8, QVariant::fromValue(ExactDecimal {-999999999999999999, 4}), "-99999999999999,9999"},
        {"N18_19", FieldType::BCD, 8, QVariant::fromValue(ExactDecimal {INT64_MIN, 18}), "-9,223372036854775808"},
        {"TERZO", FieldType::Float, 8, 1.0 / 3, "0,333333333333333"},
        {"MINIMO", FieldType::Float, 8, -0.000123456789012345, "-0,000123456789012345"},
        {"ESPONENTE", FieldType::Float, 8, -1.23456789012345e-100, "-1,23456789012345E-100"},
        {"IMPORTO", FieldType::Float, 8, -123456789012345.0, "-123.456.789.012.345,00", 1},
        {"PEZZI", FieldType::Float, 8, -123456789012345000.0, "-123.456.789.012.345.000", 2},
    };
    MemoryDataSet dati;
    QVariantList riga;
    std::vector<int> campi;
    for (const Caso& caso : casi) {
        dati.AddField(caso.name, caso.type, caso.size);
        riga << caso.value;
        campi.push_back(int(campi.size()));
    }
    dati.AppendRecord(riga);
    dati.Open();
    RigheRisposta righe(dati, campi);
    OpzioniTesto opzioni;
    opzioni.Separatore = "|";
    opzioni.LunghezzaFissa = true;
    ScriviTestoRisposta(righe, opzioni, Path("tipi.txt"), [&](int campo) { return casi[campo].display; });
    QFile file(Path("tipi.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList linee = QString::fromLatin1(file.readAll()).split("\r\n");
    // Heading, record and the empty piece after the final CR LF. An ASSERT, as the next line needs
    // the second piece.
    ASSERT_EQ(linee.size(), 3);
    const QStringList celle = linee[1].split('|');
    ASSERT_EQ(celle.size(), qsizetype(std::size(casi)));
    for (size_t i = 0; i < std::size(casi); ++i) {
        const Caso& caso = casi[i];
        // The width is checked by itself, because the padding in the next check cuts nothing: a
        // text wider than its column would compare equal there.
        const int larghezza = LarghezzaColonna({caso.name, caso.type, caso.size, 0, false}, caso.display);
        EXPECT_GE(larghezza, caso.text.size()) << caso.name;
        // Amounts with a display kind stand to the right of their cell, the rest to the left.
        EXPECT_EQ(celle[qsizetype(i)], caso.display ? caso.text.rightJustified(larghezza) : caso.text.leftJustified(larghezza))
            << caso.name;
    }
}

// The fixed-length file as a program reading it by offsets sees it: over
// generated rows (names of one to ten characters, some outside the code page
// and outside the Basic Multilingual Plane, numbers of every magnitude a
// double, an integer and a scaled integer can hold, every display kind of
// amounts), every line has the same length and every column starts at the
// same byte, each name whole in its cell as the file's characters.
TEST_F(EsportaTipiTest, EveryLineKeepsEachColumnAtItsOffset)
{
    struct Colonna {
        const char* name;
        FieldType type;
        int size;
        int display = 0;
    };
    const Colonna colonne[] = {
        {"NOME", FieldType::String, 10},
        {"IMPORTO", FieldType::Float, 8, 1},
        {"PEZZI", FieldType::Float, 8, 2},
        {"VALORE", FieldType::Float, 8},
        {"INTERO", FieldType::Integer, 4},
        {"GRANDE", FieldType::Largeint, 8},
        {"N18", FieldType::BCD, 8},
        {"N9", FieldType::BCD, 4},
        {"N4", FieldType::BCD, 2},
        {"QUANDO", FieldType::DateTime, 8},
        {"CITTA", FieldType::String, 3},
    };
    // à and € exist in the file's code page, U+0109 and U+01C5 do not. The last three lie beyond
    // the Basic Multilingual Plane and take two UTF-16 units each, where the file has one byte per
    // character.
    const QList<uint> lettere {'a', 'Z', ' ', 0x00E0, 0x20AC, 0x0109, 0x01C5, 0x1F600, 0x1D11E, 0x1F680};
    QRandomGenerator caso(98);
    const auto testo = [&](int massimo) {
        QList<uint> punti;
        // From 1 to massimo characters, as bounded leaves out its upper end. They are counted as
        // code points, so ten can fill twenty UTF-16 units.
        for (int n = 1 + int(caso.bounded(massimo)); n > 0; --n)
            punti << lettere[int(caso.bounded(int(lettere.size())))];
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(punti.constData()), punti.size());
    };
    // Magnitudes from the least to the greatest a double holds, at the
    // boundaries of every power of ten, of both signs.
    const auto doppio = [&] {
        const int esponente = int(caso.bounded(-324, 309));
        // In about one case of four the mantissa lies a hair below 1, where rounding to 15 digits
        // carries over to the next power of ten: 1 - 2^-53 rounds to 1.
        const double mantissa = caso.bounded(4) == 0 ? 1 - std::ldexp(double(caso.bounded(1, 4)), -53)
                                                     : 1 + caso.generateDouble() * 9;
        double valore = mantissa * std::pow(10.0, esponente);
        // 9 times 10^308 is beyond the range and gives infinity, which is replaced by the greatest
        // double.
        if (!std::isfinite(valore))
            valore = std::numeric_limits<double>::max();
        return caso.bounded(2) ? -valore : valore;
    };
    // A scaled integer of `byte` bytes, of any number of digits, at a scale
    // it allows, as read.
    const auto scalato = [&](int byte) {
        const int cifre = byte == 2 ? 5 : byte == 4 ? 10 : 19;
        // For 8 bytes the limit is the greatest value, not one more as for 2 and 4, since 2^63
        // does not fit in the type. Its negative is therefore one above the lowest value, which
        // row 0 brings in for GRANDE.
        const qint64 limite = byte == 2 ? 32768 : byte == 4 ? 2147483648LL : std::numeric_limits<qint64>::max();
        qint64 intero = caso.bounded(4) == 0 ? -limite : caso.bounded(-limite, limite);
        // Takes off from 0 to cifre - 1 digits, so short numbers turn up as well as long ones. The
        // division below then places the comma anywhere up to the same count.
        for (int tolte = int(caso.bounded(cifre)); tolte > 0; --tolte)
            intero /= 10;
        return double(intero) / std::pow(10.0, int(caso.bounded(cifre)));
    };
    MemoryDataSet dati;
    std::vector<int> campi;
    for (const Colonna& colonna : colonne) {
        dati.AddField(colonna.name, colonna.type, colonna.size);
        campi.push_back(int(campi.size()));
    }
    QStringList nomi;
    for (int riga = 0; riga < 3000; ++riga) {
        nomi << testo(10);
        // Days stop at 28 so that any month and year drawn gives a valid date.
        const QDateTime quando(QDate(1 + int(caso.bounded(9999)), 1 + int(caso.bounded(12)), 1 + int(caso.bounded(28))),
            QTime(int(caso.bounded(24)), int(caso.bounded(60)), int(caso.bounded(60))));
        // Chance alone might not draw the longest texts, so row 0 carries the lowest 32-bit and
        // 64-bit integers.
        dati.AppendRecord({nomi.back(), doppio(), doppio(), doppio(),
            riga == 0 ? std::numeric_limits<int>::min() : int(caso.generate()),
            QVariant::fromValue(riga == 0 ? std::numeric_limits<qint64>::min() : qint64(caso.generate64())), scalato(8),
            scalato(4), scalato(2), quando, testo(3)});
    }
    // The greatest amounts the masks show whole, of both signs.
    for (const double limite : {-9.99999999999999e17, 9.99999999999999e17, 999999999999999872.0, -1e17, 1e14, -1e14}) {
        // The list of names must grow with the records, as the check below pairs line n with entry
        // n - 1.
        nomi << "Limite";
        dati.AppendRecord({nomi.back(), limite, limite, limite, 0, QVariant::fromValue(qint64(0)), 0.0, 0.0, 0.0,
            QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "x"});
    }
    dati.Open();
    RigheRisposta righe(dati, campi);
    OpzioniTesto opzioni;
    opzioni.Separatore = "|";
    opzioni.LunghezzaFissa = true;
    ScriviTestoRisposta(righe, opzioni, Path("offset.txt"), [&](int campo) { return colonne[campo].display; });

    // Start of each column in bytes, worked out from the widths and not from the file: a first
    // column 10 wide puts the second at 11, after the separator.
    std::vector<int> inizi;
    int lunghezza = 0;
    for (const Colonna& colonna : colonne) {
        inizi.push_back(lunghezza);
        lunghezza += LarghezzaColonna({colonna.name, colonna.type, colonna.size, 0, false}, colonna.display) + 1;
    }
    --lunghezza;
    QFile file(Path("offset.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> linee = file.readAll().split('\n');
    ASSERT_EQ(linee.size(), nomi.size() + 2);
    EXPECT_TRUE(linee.back().isEmpty());
    for (qsizetype n = 0; n + 1 < linee.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "line " << n << ": " << linee[n].constData());
        const QByteArray linea = linee[n].chopped(1); // CR
        ASSERT_EQ(linea.size(), lunghezza);
        for (size_t i = 1; i < inizi.size(); ++i)
            ASSERT_EQ(linea[inizi[i] - 1], '|') << colonne[i].name;
        if (n > 0) {
            // The expected name is turned into the file's bytes before it is padded, because the
            // width counts bytes and not UTF-16 units.
            EXPECT_EQ(linea.left(inizi[1] - 1), ToCp1252(nomi[n - 1]).leftJustified(inizi[1] - 1));
        }
    }
}

// The same through the query form on a table of the database: names with
// characters outside the Basic Multilingual Plane and amounts of every
// magnitude keep every later column at its offset.
TEST_F(EsportaQueryTest, NamesBeyondTheBasicPlaneKeepTheLaterColumnsInPlace)
{
    Exec("CREATE TABLE QX_EMOJI (NOME VARCHAR(12), IMPORTO DOUBLE PRECISION, NUM INTEGER, CITTA VARCHAR(6))");
    Exec(QString::fromUtf8("INSERT INTO QX_EMOJI VALUES ('Caffè ☕', 12.5, 1, 'Roma')"));
    Exec(QString::fromUtf8("INSERT INTO QX_EMOJI VALUES ('😀😀 Rossi', 100000000000000, 2, 'Bari')"));
    Exec(QString::fromUtf8("INSERT INTO QX_EMOJI VALUES ('Ve𝄞rdi 🚀🚀🚀🚀', -123456789012345678, 3, 'Città')"));
    Exec(QString::fromUtf8("INSERT INTO QX_EMOJI VALUES ('Bianchi', -999999999999999000, -2147483648, '🚀🚀🚀🚀🚀🚀')"));
    Open("QX_EMOJI");
    // Field 1 is IMPORTO, counted from 0, shown with two decimals as in the text file test.
    form->Motore().AggTipoRaggruppamento(1, "1");
    Export(
        [&](TQIBEspForm& dialog) {
            Place(dialog, Path("") + "/", "emoji.txt");
            dialog.ui->ButtonLunghezzaFissa->click();
            return "OKBtn";
        },
        [&] { dialogs.ExpectMessage("EXPORT SU FILE TERMINATO !!!"); });
    const QList<QByteArray> linee = Read(Path("emoji.txt")).split('\n');
    ASSERT_EQ(linee.size(), 6);
    const QByteArray intestazione = linee[0].chopped(1);
    for (int n = 1; n < 5; ++n) {
        SCOPED_TRACE(linee[n].constData());
        const QByteArray linea = linee[n].chopped(1);
        EXPECT_EQ(linea.size(), intestazione.size());
        for (qsizetype i = 0; i < intestazione.size(); ++i)
            if (intestazione[i] == '|') {
                EXPECT_EQ(linea[i], '|') << "byte " << i;
            }
    }
    EXPECT_EQ(linee[2].left(13), QByteArray("?? Rossi    |"));
    // 41 is 12 for the name, 27 for the amount and one for each of the two separators.
    EXPECT_EQ(linee[4].left(41), QByteArray("Bianchi     |-999.999.999.999.999.000,00|"));
}

TEST_F(EsportaQueryTest, TheUtf8CopyReplacesAnEarlierOne)
{
    QFile text(Path("t.csv"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The bytes e0 and 80 are à and € in Windows-1252; in UTF-8 they take two and three bytes.
    text.write("citt\xe0;\x80\r\n");
    text.close();
    QFile old(Path("tutf8.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // 24 bytes, twice the 12 of the new text, so a file that was not emptied first would keep a
    // tail of the old one.
    old.write("left by an earlier run\r\n");
    old.close();
    ConvertiTestoInUtf8(Path("t.csv"), Path("tutf8.csv"));
    EXPECT_EQ(Read(Path("tutf8.csv")), QByteArray("citt\xc3\xa0;\xe2\x82\xac\r\n"));
    EXPECT_THROW(ConvertiTestoInUtf8(Path("missing.csv"), Path("x.csv")), std::runtime_error);
}

TEST_F(EsportaQueryTest, TheXlsRowLimitLeavesRoomForTheHeading)
{
    Exec("CREATE TABLE QX_MOLTE (N INTEGER)");
    // One block on the server inserts the values 0 to 65535, in place of 65,536 separate
    // statements.
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 65536) DO BEGIN INSERT INTO QX_MOLTE VALUES (:I); "
         "I = I + 1; END END");
    Open("QX_MOLTE");
    // 65,536 rows and the heading would not fit in the format's 65,536.
    Export(
        [&](TQIBEspForm& dialog) {
            Kind(dialog, 6);
            Place(dialog, Path("") + "/", "molte.xls");
            dialog.ui->EditEseguibileExcel->setText(TQIBEspForm::ProgrammaCalcPredefinito());
            return "OKBtn";
        },
        [&] { dialogs.AnswerConfirm(false, "Ci sono 65.536 record da esportare. Il formato XLS può gestire fino a 65.536 righe"); });
    EXPECT_FALSE(QFile::exists(Path("molte.xls")));
}

} // namespace

namespace {

TEST_F(EsportaQueryTest, AFailedFillIsReportedAsAFailureOnly)
{
    // Bytes that are no text cannot go into the new table's text column.
    Exec("CREATE TABLE QX_OTTETTI (B VARCHAR(4) CHARACTER SET OCTETS)");
    Exec("INSERT INTO QX_OTTETTI VALUES (x'FF00FE01')");
    Open("QX_OTTETTI");
    // The export writes its statements to lavoro/queryib.sql, so the folder has to exist.
    QDir().mkpath(Path("lavoro"));
    Export(
        [&](TQIBEspForm& dialog) {
            Kind(dialog, 1);
            // No such table exists yet, so no question about overwriting is expected in spite of
            // the prefix.
            dialog.ui->EditNomeFile->setText("TMP_OTTETTI");
            return "OKBtn";
        },
        [&] { dialogs.ExpectMessage("E' avvenuto un errore durante l'esportazione", MessageKind::Error); });
    EXPECT_TRUE(Read(Path("lavoro/queryib.sql")).startsWith("INSERT INTO \"TMP_OTTETTI\""));
    EXPECT_FALSE(QFile::exists(Path("queryib.sql")));
    // The empty table stays, as made.
    EXPECT_EQ(TableRows("SELECT COUNT(*) FROM TMP_OTTETTI"), QStringList({"0"}));
}

TEST_F(EsportaQueryTest, AFailedExportSaysWhyBeforeTheEarlierExportIsOffered)
{
    Export(
        [&](TQIBEspForm& dialog) {
            Place(dialog, Path("manca") + "/", "x.txt");
            return "OKBtn";
        },
        [&] {
            // The queue holds three steps: the error, a second options dialog for the earlier
            // export, and its closing message. If the offer came before the error, the order would
            // not match.
            dialogs.ExpectMessage("Impossibile creare il file", MessageKind::Error);
            // The earlier export writes the answer's visible fields.
            dialogs.HandleModal([&](QDialog& dialog) {
                Place(dynamic_cast<TQIBEspForm&>(dialog), Path("") + "/", "vecchio.txt");
                dialog.findChild<QPushButton*>("OKBtn")->click();
                return dialog.result();
            });
            dialogs.ExpectMessage("EXPORT SU FILE TERMINATO !!!");
        });
    EXPECT_FALSE(QFile::exists(Path("manca/x.txt")));
    // The memo is written as (MEMO) and not in full; 1234,5 has one decimal because this test sets
    // no display kind.
    EXPECT_EQ(Read(Path("vecchio.txt")).split('\n').mid(0, 2),
        QList<QByteArray>({"CODICE;RAGSOC;DATA;IMPORTO;VALORE;NUM;NOTE\r", "A1;Rossi Mario Srl di Milano;31/03/2024;1234,5;3,14159265358979;7;(MEMO)\r"}));
}

TEST_F(EsportaQueryTest, TheWorkbookIsOpenedWithTheFileAsOneArgument)
{
    const QString folder = Path("apri 'a'; \"b\"/");
    QDir().mkpath(folder);
    // A spreadsheet program that writes down the arguments it was given.
    const QString program = Path("foglio.sh");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each argument is followed by a bar and written beside the script. A path split at its blanks
    // would show more than one bar.
    script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.argomenti\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Export([&](TQIBEspForm& dialog) {
        Kind(dialog, 3);
        Place(dialog, folder, "x; $(touch rotto).xlsx");
        dialog.ui->EditEseguibileExcel->setText(program);
        return "BitBtnApriExcel";
    });
    // The program runs on its own: wait until it has written its line.
    const QByteArray atteso = (folder + "x; $(touch rotto).xlsx|").toUtf8();
    // The whole content is compared, so a file not yet finished does not count as done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Read(program + ".argomenti") == atteso; }, 60000)) << Read(program + ".argomenti").toStdString();
    EXPECT_FALSE(QFile::exists(Path("rotto")));
    EXPECT_FALSE(QFile::exists(folder + "rotto"));
}

} // namespace

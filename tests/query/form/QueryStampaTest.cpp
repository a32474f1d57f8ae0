/*
 * Checks the printing of a query's answer from the parts to the whole: the LST project written for
 * a set of fields, the text pages kept in tables, and complete print runs started from the query
 * form. The first tests build their fields or lines by hand and compare the files or records
 * produced. The form tests queue handlers for the dialogs in the order in which they will open,
 * click the print button, and read the saved PDF back as text. The fixtures build on one another,
 * and the lowest one here points the program folder into the test's own folder, where the INI file
 * with the print settings lies.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

#include "query/QueryTestSupport.h"
#include "platform/data/DesktopTable.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/format/Cp1252.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPreview.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "query/form/IBLquery.h"
#include "query/print/Gentabst.h"
#include "query/print/MotoreStampaQuery.h"
#include "query/print/ProgettoStampa.h"
#include "query/print/TitSt.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The reference files are read from the source tree, not from the folder the test writes to.
QString Golden(const QString& name)
{
    return SourceFolder() + "/tests/fixtures/query/" + name;
}

// A file that cannot be opened reads as empty, so a missing project shows up in the comparison
// that follows.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The project's lines as text (CR LF taken apart).
QStringList Lines(const QString& path)
{
    // Text that ends in CR LF gives one empty string at the end of the list.
    return FromCp1252(ReadAll(path)).split(QStringLiteral("\r\n"));
}

// The lines of a sub-section of the table (" [Columns]" to its "  }").
QStringList Section(const QStringList& lines, const QString& head)
{
    QStringList found;
    // Sub-section heads are indented by one blank. The whole line has to match, so "[Columns]"
    // does not stop at "[Columns1]".
    const qsizetype start = lines.indexOf(' ' + head);
    if (start < 0)
        return found;
    // Skips the head and the line below it: with the head at index 10, the first line taken is 12.
    // A block without its closing line runs to the end of the file.
    for (qsizetype i = start + 2; i < lines.size() && lines[i] != QStringLiteral("  }"); ++i)
        found << lines[i];
    return found;
}

// The defaults describe a plain visible column: no total and format kind 0. What the kinds do to a
// number is listed in the ColumnExpressions test.
CampoStampa Field(const QString& name, FieldType type, int width, int kind = 0, bool total = false, bool visible = true)
{
    CampoStampa field;
    field.Nome = name;
    field.Tipo = type;
    field.Dimensione = width;
    field.TipoRaggruppamento = kind;
    field.Totalizzato = total;
    field.Visibile = visible;
    return field;
}

// An answer of five fields: a number, a code, a date, an amount shown with
// two decimals and totalled, and a long text hidden from the grid.
InsiemeStampa SampleAnswer()
{
    InsiemeStampa set;
    set.Campi = {Field("ID", FieldType::Integer, 11), Field("CODCLI", FieldType::String, 20), Field("DATA", FieldType::Date, 10),
        Field("IMPORTO", FieldType::Float, 10, 1, true), Field("NOTE", FieldType::Memo, 10, 0, false, false)};
    // Four entries for five fields: index 4, the hidden NOTE, has no place in the grid.
    set.OrdineGriglia = {0, 3, 1, 2};
    set.Font = QFont(QStringLiteral("Arial"), 8);
    return set;
}

class QueryStampaTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        QDir().mkpath(Path("prog"));
        // The slash at the end is needed, as file names are appended to the folder as they are.
        SetProgramFolder(Path("prog") + '/');
    }
    void TearDown() override
    {
        // The program folder is a setting of the whole process, so it is emptied again before the
        // base fixture cleans up.
        SetProgramFolder({});
        QueryDatabaseTest::TearDown();
    }
    QString Ini() const { return Path("prog/dizivev.ini"); }
};

// Both kinds of project are compared byte for byte. The advanced one depends on the fields of the
// answer, the standard one just on a font and a colour.
TEST_F(QueryStampaTest, ProjectsMatchTheirGoldenFiles)
{
    InsiemeStampa set = SampleAnswer();
    ASSERT_TRUE(CreaFileLSTAvanzato(Path("bin/Report/DEZTemp.lst"), set));
    const QByteArray advanced = ReadAll(Path("bin/Report/DEZTemp.lst"));
    CreaFileLSTStandard(Path("bin/Report/standard.lst"), QFont(QStringLiteral("Courier New"), 8), Qt::black);
    const QByteArray standard = ReadAll(Path("bin/Report/standard.lst"));
    EXPECT_EQ(advanced, ReadAll(Golden("DEZTemp_avanzato.lst")));
    EXPECT_EQ(standard, ReadAll(Golden("DEZTemp_standard.lst")));
    // Windows-1252 with CR LF: the quote character is one byte 168.
    EXPECT_TRUE(advanced.contains("Text=\xA8ID\xA8\r\n"));
    // With CR LF line ends even an empty line puts a CR between two line feeds, so two in a row
    // would betray a bare LF.
    EXPECT_FALSE(advanced.contains("\n\n"));
}

// Twelve columns of ten characters are 20000 wide each, 240000 in all. Landscape takes them all;
// portrait stops at 9, or 180000, since a tenth would make 200000, past the limit although the
// sheet measures 210000.
TEST_F(QueryStampaTest, ColumnsStopAtTheWidthLimit)
{
    InsiemeStampa set;
    for (int i = 0; i < 12; ++i) {
        set.Campi.push_back(Field(QStringLiteral("C%1").arg(i), FieldType::String, 10));
        set.OrdineGriglia.push_back(i);
    }
    struct Case {
        bool landscape;
        int columns;
    };
    for (const Case& c : {Case{false, 9}, Case{true, 12}}) {
        set.Orizzontale = c.landscape;
        CreaFileLSTAvanzato(Path("p.lst"), set);
        const QStringList lines = Lines(Path("p.lst"));
        // The three sub-sections must break off at the same column, or titles, values and totals
        // would no longer stand under one another.
        for (const QString& head : {QStringLiteral("[Columns]"), QStringLiteral("[Columns1]"), QStringLiteral("[HeaderColumns]")}) {
            const QStringList section = Section(lines, head);
            // The comma after the number keeps wider columns, such as 200000, out of the count.
            EXPECT_EQ(section.filter(QStringLiteral("  ,Width=20000,")).size(), c.columns) << qPrintable(head);
            // The frame lines stay at 12 in both orientations, even where three columns are
            // dropped.
            EXPECT_EQ(section.filter(QStringLiteral("  Frame")).size(), 12) << qPrintable(head);
        }
        EXPECT_TRUE(lines.contains(c.landscape ? " xSize=296300" : " xSize=210000"));
        EXPECT_TRUE(lines.contains(c.landscape ? " P2.Orientation=2" : " P2.Orientation=1"));
    }
    // Width goes by 2000 a character from three characters on: 3 give 6000. A shorter field gets
    // the fixed 20000, not 4000.
    EXPECT_EQ(LarghezzaColonnaLST(Field("A", FieldType::String, 2)), 20000);
    EXPECT_EQ(LarghezzaColonnaLST(Field("A", FieldType::String, 3)), 6000);
}

TEST_F(QueryStampaTest, ObjectsTotalsAndFont)
{
    InsiemeStampa set = SampleAnswer();
    set.NumeraPagine = false;
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    font.setItalic(true);
    set.Font = font;
    set.ColoreFont = Qt::red;
    CreaFileLSTAvanzato(Path("p.lst"), set);
    QStringList lines = Lines(Path("p.lst"));
    EXPECT_EQ(lines.count(QStringLiteral("[Object]")), 3);
    // Colour, size, bold and italic all have to reach the project: red is written as (255,0,0) and
    // bold as weight 700.
    EXPECT_TRUE(lines.contains(QStringLiteral(" Font={(255,0,0),9,-16,0,0,0,700,255,0,0,0,0,0,0,0,Arial}")));
    const QStringList totals = Section(lines, QStringLiteral("[Columns1]"));
    ASSERT_GE(totals.size(), 4);
    // The total reads its value from "Totale." followed by the field name and has the same
    // two-decimal pattern as a detail of kind 1.
    EXPECT_EQ(totals[3], QStringLiteral("  ,Width=20000,Align=2,Separator=TRUE,SepWidth=0,Expression=TRUE, "
                                        "Font={(255,0,0),9,-11,0,0,0,700,255,0,0,0,3,2,1,34,Arial},Space=(1000,500,1000,500),"
                                        "bRTF=FALSE,Text=\u00A8Fstr$(Totale.IMPORTO,\"---,---,---,--&.##\",1)\u00A8"));
    // A column without a total still has its cell, with a blank as its expression, so that the
    // columns after it keep their place.
    EXPECT_TRUE(totals[0].endsWith(QStringLiteral("Text=\u00A8\" \"\u00A8")));

    // The same set is written again over the same file. A record view lists names and values, so
    // it has no totals sub-section.
    set.VistaRecord = true;
    CreaFileLSTAvanzato(Path("p.lst"), set);
    lines = Lines(Path("p.lst"));
    EXPECT_FALSE(lines.contains(QStringLiteral(" [Columns1]")));
}

// Kind 0 leaves the format to the type: a Float gets six places whatever its decimals say, a BCD
// as many as its decimals, here 3, but two when they are 9. Kind 1 forces two places, kind 2 none,
// and kind 3 leaves the cell empty. A string ignores the kind.
TEST_F(QueryStampaTest, ColumnExpressions)
{
    struct Case {
        FieldType type;
        int kind;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {FieldType::Float, 0, 2, "Fstr$(X,\"---,---,---,--&.######\",1)"},
        {FieldType::BCD, 0, 3, "Fstr$(X,\"---,---,---,--&.###\",1)"},
        {FieldType::BCD, 0, 9, "Fstr$(X,\"---,---,---,--&.##\",1)"},
        {FieldType::Integer, 0, 0, "X"},
        {FieldType::Smallint, 1, 0, "Fstr$(X,\"---,---,---,--&.##\",1)"},
        {FieldType::Float, 2, 0, "Fstr$(X,\"---,---,---,---\",1)"},
        {FieldType::Float, 3, 0, ""},
        {FieldType::String, 1, 0, "X"},
    };
    for (const Case& c : cases) {
        // The same name X throughout, so that the expected texts differ just by type, kind and
        // decimals.
        CampoStampa field = Field("X", c.type, 10, c.kind);
        field.Decimali = c.decimals;
        EXPECT_EQ(FormattazioneCampoReportLSTAvanzato(field, "DETTAGLI"), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(FormattazioneCampoReportLSTAvanzato(Field("IMPORTO", FieldType::Float, 10, 1), "TOTALI"),
        QStringLiteral("Fstr$(Totale.IMPORTO,\"---,---,---,--&.##\",1)"));
    // Stands in for the data: IMPORTO has a value, and any other name gives an invalid one.
    const auto value = [](const QString& name) { return name == "IMPORTO" ? QVariant(1234567.891) : QVariant(); };
    // The pattern has commas for thousands and a point for decimals, but the result follows
    // Italian use, and surplus digits are rounded: 1234567.891 becomes 1.234.567,89, or 1.234.568
    // without places.
    EXPECT_EQ(ValutaEspressioneLST("Fstr$(IMPORTO,\"---,---,---,--&.##\",1)", value), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(ValutaEspressioneLST("Fstr$(IMPORTO,\"---,---,---,---\",1)", value), QStringLiteral("1.234.568"));
    // Text in quotes is a constant and is not looked up, even if a field bears that name.
    EXPECT_EQ(ValutaEspressioneLST("\"IMPORTO\"", value), QStringLiteral("IMPORTO"));
}

// Each column adds its text and a closing bar: 1 + 100 + 1 makes 102. Fifty more would reach 153,
// so the text is cut to 34 characters and the bar still fits: 102 + 34 + 1 = 137. A full line then
// takes nothing more.
TEST_F(QueryStampaTest, LinesStopAt137Characters)
{
    QString line = QStringLiteral("|");
    AggiungiColonnaRiga(line, QString(100, u'a'));
    EXPECT_EQ(line.size(), 102);
    AggiungiColonnaRiga(line, QString(50, u'b'));
    EXPECT_EQ(line.size(), 137);
    EXPECT_TRUE(line.endsWith(QString(34, u'b') + u'|'));
    AggiungiColonnaRiga(line, QStringLiteral("c"));
    EXPECT_EQ(line.size(), 137);
}

// Runs the page builder alone, without form or dialog, on a heading of five lines.
class PagesTest : public QueryStampaTest {
protected:
    // Builds the pages of `data` lines and reads them back as "page:line:text".
    QStringList Build(const QString& linesPerPage, bool numbered, int data, QString longLine = {})
    {
        // The page length is passed through the INI file, so it has to be written before the page
        // builder is constructed.
        IniFile(Ini()).WriteString("ACME", "RigheStampaQuery", linesPerPage);
        // The fourth line carries the column titles and is also the model for blank lines:
        // "|CODICE|" gives "|      |", six blanks between the bars. The fifth is the ruling, used
        // again above a page number.
        const QStringList heading{"Titolo", "Note", "", "|CODICE|", "--------"};
        TGenTabStForm pages(Path("lavoro"), Ini(), "ACME", numbered, heading);
        EXPECT_EQ(pages.Caption(), QStringLiteral("Query Clienti - Ditta: ACME"));
        for (int i = 1; i <= data; ++i)
            pages.AggiungiRiga(longLine.isEmpty() ? QStringLiteral("|R%1|").arg(i) : longLine);
        // Completes the last page. It has to come before the records are read, or the filling
        // lines and the last footer would be missing.
        pages.TerminaUltimaPagina();
        QStringList rows;
        // A reference into the page builder, so the records are read while that object is still
        // alive.
        DesktopTable& lines = pages.RigheT();
        for (int i = 0; i < lines.RecordCount(); ++i)
            rows << QStringLiteral("%1:%2:%3")
                        .arg(lines.Value(i, "NumeroPagina").toInt())
                        .arg(lines.Value(i, "NumeroRiga").toInt())
                        .arg(lines.Value(i, "Descrizione").toString());
        // One record here stands for one page; it is kept in a member because the return value is
        // taken by the lines.
        pageCount = pages.TestatT().RecordCount();
        return rows;
    }
    int pageCount = 0;
};

// Of 50 lines, five go to the heading and two to the closing ruling and the page number, which
// leaves 43. The 44th record therefore opens page 2 and stands there alone.
TEST_F(PagesTest, FiftyLinesWithPageNumbers)
{
    const QStringList rows = Build("50", true, 44);
    ASSERT_EQ(pageCount, 2);
    EXPECT_EQ(rows.filter(QRegularExpression("^1:")).size(), 50);
    EXPECT_EQ(rows[0], "1:1:Titolo");
    EXPECT_EQ(rows[3], "1:4:|CODICE|");
    EXPECT_EQ(rows[5], "1:6:|R1|");
    EXPECT_EQ(rows[47], "1:48:|R43|");
    EXPECT_EQ(rows[48], "1:49:--------");
    EXPECT_EQ(rows[49], QStringLiteral("1:50:Pagina N° 1"));
    EXPECT_EQ(rows[50], "2:1:Titolo");
    EXPECT_EQ(rows[55], "2:6:|R44|");
    // The last page is filled with blank ruled lines up to its footer.
    EXPECT_EQ(rows[56], "2:7:|      |");
    // Both pages are full length, 2 x 50, although the second holds a single record.
    EXPECT_EQ(rows.size(), 100);
    EXPECT_EQ(rows.last(), QStringLiteral("2:50:Pagina N° 2"));
}

// Without numbers there is no closing ruling either, so a page holds 50 - 5 = 45 records and the
// 46th goes to page 2.
TEST_F(PagesTest, FiftyLinesWithoutPageNumbers)
{
    const QStringList rows = Build("50", false, 46);
    ASSERT_EQ(pageCount, 2);
    EXPECT_EQ(rows[49], "1:50:|R45|");
    EXPECT_EQ(rows[55], "2:6:|R46|");
    EXPECT_EQ(rows.size(), 100);
    EXPECT_EQ(rows.last(), "2:50:|      |");
}

// The smallest case: five heading lines, ruling and page number already make 7, so page 1 has no
// room for data and two records need three pages.
TEST_F(PagesTest, SevenLinesAndOddSettings)
{
    // Page 1 holds the heading and its footer only; later pages one data
    // line and no footer.
    QStringList rows = Build("7", true, 2);
    EXPECT_EQ(pageCount, 3);
    EXPECT_EQ(rows.mid(0, 7).last(), QStringLiteral("1:7:Pagina N° 1"));
    EXPECT_EQ(rows.filter(QRegularExpression("^2:")), QStringList({"2:1:Titolo", "2:2:Note", "2:3:", "2:4:|CODICE|", "2:5:--------", "2:6:|R1|"}));
    EXPECT_EQ(rows.filter(QRegularExpression("^3:")).size(), 6);
    // Not a number: 50 lines.
    rows = Build("molte", false, 0);
    // No records at all still give one complete page.
    EXPECT_EQ(rows.size(), 50);
    // A line of 137 characters keeps its first 136.
    rows = Build("50", false, 1, QString(137, u'x'));
    EXPECT_EQ(rows[5], "1:6:" + QString(136, u'x'));
}

// Two page builders share one work folder. While the first holds the default table, the second has
// to use another name, and it removes that table when it is destroyed.
TEST_F(QueryStampaTest, AHeldPageTableMovesToAnotherNameDeletedAfterUse)
{
    const QStringList heading{"T", "N", "", "|A|", "---"};
    // Held by pointer so that it can be released later, at a chosen moment, while the test goes
    // on.
    auto first = std::make_unique<TGenTabStForm>(Path("lavoro"), Ini(), "ACME", false, heading);
    QString other;
    {
        TGenTabStForm second(Path("lavoro"), Ini(), "ACME", false, heading);
        other = second.PercorsoRigheT();
        EXPECT_EQ(QFileInfo(other).fileName(), QStringLiteral("RIGHE01.DB"));
        EXPECT_TRUE(DesktopTable::Exists(other));
    }
    // The destructor of the second builder has run at the end of the block, taking its table
    // along.
    EXPECT_FALSE(DesktopTable::Exists(other));
    // The default tables stay for the next print; the process's folder is untouched.
    first.reset();
    EXPECT_TRUE(DesktopTable::Exists(Path("lavoro/STAMPE/TEXT/RIGHET/RIGHET.DB")));
    EXPECT_NE(QDir::currentPath(), QDir(Path("lavoro/STAMPE/TEXT/RIGHET")).absolutePath());
}

// Two ways for a project to be unusable: the file is missing, or it is there but its content is no
// complete project. Either way the user sees a message and the function returns false.
TEST_F(QueryStampaTest, AMissingProjectGivesItsMessageAndPrintsNothing)
{
    MemoryDataSet data;
    data.AddField("ID", FieldType::Integer, 0);
    data.Open();
    DatiStampaAvanzata print;
    print.Dati = &data;
    ScriptedDialogs dialogs;
    // The message is announced before the call, because the call does not return until it has been
    // answered.
    dialogs.ExpectMessage("Attenzione: file " + Path("bin/Report/NESSUNO.lst") + " non trovato, impossibile continuare");
    EXPECT_FALSE(StampaReportLstAvanzato(OpzioneAnteprimaStampa, Path("bin/Report/NESSUNO.lst"), print, nullptr));

    QFile bad(Path("bin.lst"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A lone object with nothing around it: readable as text, but not enough for a report.
    bad.write("[Object]\r\n ObjectName=Testo\r\n");
    // Closing writes out the buffered text, so that the print finds the complete file.
    bad.close();
    dialogs.ExpectMessage("non è un report valido per questa query\r\nSugg.: controllare i campi con totali alla fine.");
    EXPECT_FALSE(StampaReportLstAvanzato(OpzioneAnteprimaStampa, Path("bin.lst"), print, nullptr));

    // A report name never leads out of the report folder.
    EXPECT_EQ(PercorsoReport(Path("bin"), "Report", "../../etc/passwd", ".lst"), QString());
    // A plain name is completed with the folder and the ending.
    EXPECT_EQ(PercorsoReport(Path("bin"), "Report", "VENDITE", ".lst"), Path("bin/Report/VENDITE.lst"));
}

// The query form on QT_MOV with 150 movements, its answer shown.
class QueryFormPrintTest : public QueryStampaTest {
protected:
    void SetUp() override
    {
        QueryStampaTest::SetUp();
        // Adds movements 4 to 150 in one statement to the three already there. Each amount is its
        // number plus 0.5, so these 147 rows add up to 11392.50.
        Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 4; BEGIN WHILE (I <= 150) DO BEGIN "
             "INSERT INTO QT_MOV VALUES (:I, 'C02', '2021-02-01', :I + 0.5, 'riga ' || :I); I = I + 1; END END");
        table = std::make_unique<TableDataSet>(db.get(), tr.get());
        table->SetTableName("QT_MOV");
        table->Open();
        form = std::make_unique<TIBLQueryForm>(nullptr, table.get(), Path("bin/"), Path("lavoro/"), "ACME", db.get(), 0);
        form->resize(860, 560);
        form->show();
        // All fields are selected before the run, so that the printed columns are the whole table.
        // The tests then start with the answer on screen.
        form->findChild<QPushButton*>("ButtonSelezionaTutto")->click();
        form->findChild<QPushButton*>("ButtonEseguiInterrogazione")->click();
        // IMPORTO (field 3) totalled and shown with two decimals.
        form->Motore().Raggruppa[3] = 11;
    }
    void TearDown() override
    {
        // The form works on the table and the connection of the fixtures below, so it has to go
        // first.
        form.reset();
        QueryStampaTest::TearDown();
    }
    // Clicks "Stampa" and answers the settings dialog with `settings`, then
    // saves the preview as `pdf`.
    void Print(ScriptedDialogs& dialogs, const std::function<void(TTitStForm&)>& settings, const QString& pdf,
        std::optional<bool> confirm = std::nullopt)
    {
        // Handlers are used up in the order queued: settings, then the question if one is
        // expected, then the preview. The click that starts it all comes last.
        dialogs.HandleModal([&](QDialog& dialog) {
            auto& print = dynamic_cast<TTitStForm&>(dialog);
            settings(print);
            print.OKBtn->click();
            return dialog.result();
        });
        // The question arises just when a named project is missing, so an answer is queued on
        // request.
        if (confirm)
            dialogs.AnswerConfirm(*confirm, "Report di tipo LST non trovato. Stampo con tracciati standard?");
        // An empty path stands for a run that must end without a preview.
        if (!pdf.isEmpty())
            dialogs.HandleModal([&](QDialog& dialog) {
                EXPECT_TRUE(dynamic_cast<report::ReportPreview&>(dialog).SavePdf(pdf));
                return int(QDialog::Accepted);
            });
        form->findChild<QPushButton*>("ButtonStampa")->click();
    }
    static QString PdfText(const QString& pdf)
    {
        QProcess text;
        // With "-layout" the words of a printed row stay on one line, and "-" sends the text to
        // standard output. A form feed closes every page, which is what the tests count.
        text.start("pdftotext", {"-layout", pdf, "-"});
        text.waitForFinished(20000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }
    // The first pages as pictures beside the screenshots, to look at.
    static void Pictures(const QString& pdf, const QString& name)
    {
        const QString folder = BuildFolder() + "/screens/";
        QDir().mkpath(folder);
        // Pages 1 to 3 at 60 dots per inch. No check depends on these pictures.
        QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "3", pdf, folder + name});
    }

    std::unique_ptr<TIBLQueryForm> form;
};

// The dialog is opened on its own with no settings stored, so the values seen at first are its
// defaults. Changing the kind then swaps the controls on view.
TEST_F(QueryFormPrintTest, TheSettingsDialogAsItOpens)
{
    QString title = "Ditta: ACME Tabella: QT_MOV", notes;
    bool numbered = true;
    TTitStForm dialog(form.get(), title, numbered, "ACME", notes, Ini());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Opzioni di stampa - Ditta: ACME");
    EXPECT_EQ(dialog.EditNumeroRigheStQuery->text(), "50");
    EXPECT_EQ(dialog.Tipo(), 0);
    EXPECT_TRUE(dialog.CheckNumeraPagine->isChecked());
    EXPECT_TRUE(dialog.ButtonEditReport->isVisible());
    // The number of lines matters to the text pages, not to kind 0, so it stays hidden until the
    // kind changes.
    EXPECT_FALSE(dialog.EditNumeroRigheStQuery->isVisible());
    SaveScreenshot(dialog, "TitStForm");
    dialog.SetTipo(2);
    EXPECT_EQ(dialog.EditNomeReport->text(), "TEXT");
    EXPECT_FALSE(dialog.RadioGroup2->isVisible());
    EXPECT_TRUE(dialog.EditNumeroRigheStQuery->isVisible());
    // A report outside the report folder is refused.
    dialog.OpenDialog1InitialDir = Path("bin/Report");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: Sono ammessi report presenti nella directory " + Path("bin/Report"));
    dialog.ScegliReport(Path("altrove/VENDITE.rpt"));
    EXPECT_EQ(dialog.EditNomeReport->text(), "TEXT");
    // The folder is compared without regard to case, "REPORT" for "Report", and just the base name
    // is kept, without folder and ending.
    dialog.ScegliReport(Path("bin/REPORT/VENDITE.rpt"));
    EXPECT_EQ(dialog.EditNomeReport->text(), "VENDITE");
}

// The six settings are saved together: one the file refuses (a note in
// letters its code page lacks) saves none, and the dialog stays open.
TEST_F(QueryFormPrintTest, ASettingTheFileRefusesSavesNoneOfTheOthers)
{
    // Known values to begin with, so that a partly written file could be told from an untouched
    // one.
    IniFile(Ini()).WriteStrings("ACME", {{"RigheStampaQuery", "50"}, {"ReportQuery", "VENDITE"}, {"NoteStampaDefault", "prima"}});
    QFile file(Ini());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is kept as bytes, which also covers the entries this test does not name.
    const QByteArray before = file.readAll();
    file.close();
    QString title = "Ditta: ACME Tabella: QT_MOV", notes;
    bool numbered = true;
    TTitStForm dialog(form.get(), title, numbered, "ACME", notes, Ini());
    dialog.show();
    dialog.SetTipo(1);
    // A valid change made together with the bad one. It must not reach the file by itself.
    dialog.EditNumeroRigheStQuery->setText("70");
    // Windows-1252 has the "ó" but neither "Ł" nor "ź".
    dialog.EditNoteDefault->setText(QStringLiteral("Łódź"));
    {
        // The script covers the refused click alone; the second click further down must get by
        // without any message.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Nulla è stato scritto", MessageKind::Error);
        dialog.OKBtn->click();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    EXPECT_EQ(dialog.EsitoDialogo, 0);
    EXPECT_TRUE(dialog.isVisible());
    // The caller's text is left alone as well, not just the file.
    EXPECT_EQ(notes, "");
    // The same dialog is corrected and confirmed again, which shows that the refusal left it
    // usable.
    dialog.EditNoteDefault->setText("Lodz");
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.EsitoDialogo, 1);
    const IniFile ini(Ini());
    EXPECT_EQ(ini.ReadString("ACME", "RigheStampaQuery"), "70");
    // "VENDITE" has been replaced by an empty value, so a successful save also writes the blank
    // entries.
    EXPECT_EQ(ini.ReadString("ACME", "ReportQuery"), "");
    EXPECT_EQ(ini.ReadString("ACME", "NoteStampaDefault"), "Lodz");
    EXPECT_EQ(ini.ReadString("ACME", "TipoStampa"), "1");
}

// One complete run of kind 0, checked at its three ends: the settings in the INI file, the project
// on disk and the text of the PDF.
TEST_F(QueryFormPrintTest, AdvancedPrintWithTotalsAndPageBreaks)
{
    ScriptedDialogs dialogs;
    Print(dialogs, [](TTitStForm& print) { print.EditNoteDefault->setText("Movimenti di prova"); }, Path("avanzato.pdf"));
    // The settings are kept for the company; the project was written and
    // the run marked it out of date.
    EXPECT_EQ(IniFile(Ini()).ReadString("ACME", "TipoStampa"), "0");
    EXPECT_EQ(IniFile(Ini()).ReadString("ACME", "NoteStampaDefault"), "Movimenti di prova");
    EXPECT_TRUE(QFile::exists(Path("bin/Report/DEZTemp.lst")));
    // The flag is down again after the print, so the next run writes a new project instead of
    // using this one.
    EXPECT_FALSE(form->FileLSTGenerato);
    const QString text = PdfText(Path("avanzato.pdf"));
    Pictures(Path("avanzato.pdf"), "QueryStampaAvanzata");
    // The gap between title and date depends on the layout, so any number of blanks is accepted.
    EXPECT_TRUE(text.contains(QRegularExpression("Ditta: ACME Tabella: QT_MOV +Data: "))) << qPrintable(text.left(400));
    EXPECT_TRUE(text.contains("Movimenti di prova"));
    // Sum of 10.5, -2.7, 4.25 and 4.5 to 150.5.
    EXPECT_TRUE(text.contains("11.404,55")) << qPrintable(text.right(600));
    // The last movement, 150 + 0.5, in the two-decimal format: no rows were lost at the page
    // breaks before it.
    EXPECT_TRUE(text.contains("150,50"));
    // One form feed for each page, so this is the number of pages.
    const qsizetype pages = text.count(u'\f');
    EXPECT_GE(pages, 3);
    EXPECT_EQ(text.count("IMPORTO"), pages); // the column titles on every page
}

// The report name typed in has no project behind it. The question whether to print with the
// standard layout is answered no, and no preview follows.
TEST_F(QueryFormPrintTest, NamedProjectMissingAsksBeforePrinting)
{
    ScriptedDialogs dialogs;
    Print(dialogs, [](TTitStForm& print) { print.EditNomeReport->setText("VENDITE"); }, {}, false);
    // After the refusal not even the default project has been written.
    EXPECT_FALSE(QFile::exists(Path("bin/Report/DEZTemp.lst")));
}

// Follows kind 1 through its stages: the pages stored in two tables, the project that prints them,
// and the PDF.
TEST_F(QueryFormPrintTest, StandardPrintOfTheTextPages)
{
    ScriptedDialogs dialogs;
    Print(dialogs, [](TTitStForm& print) {
        print.SetTipo(1);
        print.EditNumeroRigheStQuery->setText("50");
    }, Path("standard.pdf"));
    EXPECT_EQ(form->TipoStampaCorrente, 1);
    // The project is the general one for text lines; the query's columns exist just inside the
    // stored lines.
    const QStringList project = Lines(Path("bin/Report/DEZTemp.lst"));
    EXPECT_TRUE(project.contains(" Text=Stampa Query"));
    // 150 records and the totals block: 43 data lines a page.
    DesktopTable lines(Path("lavoro/STAMPE/TEXT/RIGHET/RIGHET.DB"), false);
    DesktopTable pages(Path("lavoro/STAMPE/TEXT/TESTATT/TESTATT.DB"), false);
    // 150 records and two lines for the total make 152. At 43 a page this needs four pages, the
    // last one filled up, hence 200 lines.
    EXPECT_EQ(pages.RecordCount(), 4);
    EXPECT_EQ(lines.RecordCount(), 200);
    QStringList texts;
    for (int i = 0; i < lines.RecordCount(); ++i)
        texts << lines.Value(i, "Descrizione").toString();
    // Index 3 is the fourth line of the heading, with each title padded to the width of its
    // column.
    EXPECT_TRUE(texts[3].startsWith("|ID         |CODCLI              |DATA      |IMPORTO   |NOTE      |")) << qPrintable(texts[3]);
    EXPECT_EQ(texts[49], QStringLiteral("Pagina N° 1"));
    // The dash line, then the totals line: blank columns but the total,
    // right-aligned in its own; no line longer than 137 characters.
    const qsizetype totals = texts.indexOf("|           |                    |          | 11.404,55|          |");
    // Greater than 0 rather than not -1, because the line before it is read next.
    ASSERT_GT(totals, 0) << qPrintable(texts.mid(150, 12).join('\n'));
    // As long as a data line: widths 11 + 20 + 10 + 10 + 10 and six bars make 67.
    EXPECT_EQ(texts[totals - 1], QString(67, u'-'));
    for (const QString& line : texts)
        EXPECT_LE(line.size(), 136);
    const QString text = PdfText(Path("standard.pdf"));
    Pictures(Path("standard.pdf"), "QueryStampaStandard");
    // A stored page fills exactly one printed page.
    EXPECT_EQ(text.count(u'\f'), 4);
    EXPECT_TRUE(text.contains("11.404,55"));
}

// The note of record 1 is longer than its column of ten characters, so it is broken between words
// into "alfa beta", "gamma" and "delta". The added lines leave the other columns blank.
TEST_F(QueryFormPrintTest, ALongMemoPrintsOneLineForEachOfItsWrappedLines)
{
    ScriptedDialogs dialogs;
    Exec("UPDATE QT_MOV SET NOTE = 'alfa beta gamma delta' WHERE ID = 1");
    // The answer was fetched in SetUp, before the update, so the query is run again to bring in
    // the new note.
    form->findChild<QPushButton*>("ButtonRitornaQuery")->click();
    form->findChild<QPushButton*>("ButtonEseguiInterrogazione")->click();
    Print(dialogs, [](TTitStForm& print) {
        print.SetTipo(1);
        print.CheckStampaMemoEstesi->setChecked(true);
    }, Path("memo.pdf"));
    DesktopTable lines(Path("lavoro/STAMPE/TEXT/RIGHET/RIGHET.DB"), false);
    // Indexes 0 to 4 are the heading, so the first record starts at 5.
    EXPECT_EQ(lines.Value(5, "Descrizione").toString(), "|1          |C01                 |15/01/2021|     10,50|alfa beta |");
    EXPECT_EQ(lines.Value(6, "Descrizione").toString(), "|           |                    |          |          |gamma     |");
    EXPECT_EQ(lines.Value(7, "Descrizione").toString(), "|           |                    |          |          |delta     |");
    // The next record follows directly after the last wrapped line.
    EXPECT_TRUE(lines.Value(8, "Descrizione").toString().startsWith("|2 "));
}

// Kind 2 needs a template that the test's bin folder does not have, so the run ends with a message
// and no preview is queued.
TEST_F(QueryFormPrintTest, TheFastKindWithoutItsTemplatePrintsNothing)
{
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        auto& print = dynamic_cast<TTitStForm&>(dialog);
        print.SetTipo(2);
        print.OKBtn->click();
        return dialog.result();
    });
    dialogs.ExpectMessage("ATTENZIONE: directory bin errata o CRW non inizializzato");
    form->findChild<QPushButton*>("ButtonStampa")->click();
    // The settings are saved when the dialog is confirmed, before the print is tried, so they
    // remain although it failed.
    EXPECT_EQ(IniFile(Ini()).ReadString("ACME", "ReportQuery"), "TEXT");
}

// Prints one record as a list of names and values. At 2000 a character, the least width of 45 for
// the value column gives the 90000 looked for below.
TEST_F(QueryFormPrintTest, TheRecordViewPrintsNamesAndValues)
{
    ScriptedDialogs dialogs;
    // The view is switched before printing, since the layout of the project depends on it.
    form->MostraUnRecord();
    Print(dialogs, [](TTitStForm&) {}, Path("record.pdf"));
    const QStringList project = Lines(Path("bin/Report/DEZTemp.lst"));
    EXPECT_FALSE(project.contains(" [Columns1]"));
    // The value column is at least 45 characters wide.
    EXPECT_TRUE(project.contains(QRegularExpression("^  ,Width=90000,Separator=TRUE.*Text=\u00A8Dato\u00A8$")));
    const QString text = PdfText(Path("record.pdf"));
    // The values are those of the first movement, the record on show.
    EXPECT_TRUE(text.contains(QRegularExpression("IMPORTO +10,50")));
    EXPECT_TRUE(text.contains(QRegularExpression("CODCLI +C01")));
}

TEST_F(QueryFormPrintTest, TheDesignerAfterAStandardPrintOffersOnlyTheTextLine)
{
    ScriptedDialogs dialogs;
    // The state a standard print leaves behind, set directly to spare the run.
    form->TipoStampaCorrente = 1;
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& print = dynamic_cast<TTitStForm&>(dialog);
        print.EditNomeReport->setText("VENDITE");
        print.ButtonEditReport->setVisible(true);
        print.ButtonEditReport->click();
        // The settings are cancelled once the designer has closed, so nothing is printed.
        return int(QDialog::Rejected);
    });
    dialogs.HandleModal([&](QDialog& designer) {
        auto* names = designer.findChild<QListWidget*>();
        QStringList listed;
        // If the designer has no list, the names stay empty and the comparison below fails in an
        // orderly way.
        for (int i = 0; names && i < names->count(); ++i)
            listed << names->item(i)->text();
        // The names belong to the stored text pages. The query's own fields are not among them, as
        // they exist there just as parts of "Descrizione".
        EXPECT_EQ(listed, QStringList({"NumeraPagine", "Titolo", "Note", "Descrizione"}));
        return int(QDialog::Rejected);
    });
    form->findChild<QPushButton*>("ButtonStampa")->click();
}

// An edited project must survive until the next print, and that one alone. The flag
// FileLSTGenerato carries this: the designer raises it and a print lowers it.
TEST_F(QueryFormPrintTest, AProjectEditedInTheDesignerIsPrintedOnceAsEdited)
{
    ScriptedDialogs dialogs;
    // The designer writes the project; the user changes a column title there.
    dialogs.HandleModal([&](QDialog& dialog) {
        dynamic_cast<TTitStForm&>(dialog).ButtonEditReport->click();
        return int(QDialog::Rejected);
    });
    dialogs.HandleModal([&](QDialog&) {
        const QString project = Path("bin/Report/DEZTemp.lst");
        QByteArray text = ReadAll(project);
        // Replaces the quoted column title. The field name without quotes is kept, so the column
        // still shows its data.
        text.replace("\"CODCLI\"", "\"CLIENTE\"");
        QFile file(project);
        // Opening for writing empties the file first. The file object closes when the handler
        // ends, so the edit is complete on disk by then.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return int(QDialog::Rejected);
    });
    form->findChild<QPushButton*>("ButtonStampa")->click();
    // Raised although the settings dialog was cancelled: the project on disk counts as ready to
    // print.
    EXPECT_TRUE(form->FileLSTGenerato);

    Print(dialogs, [](TTitStForm&) {}, Path("designed.pdf"));
    EXPECT_TRUE(PdfText(Path("designed.pdf")).contains("CLIENTE"));
    // The run marked the project out of date: the next print writes it anew.
    Print(dialogs, [](TTitStForm&) {}, Path("again.pdf"));
    EXPECT_FALSE(PdfText(Path("again.pdf")).contains("CLIENTE"));
    // The old title is back, so the project was written anew and the column not simply lost.
    EXPECT_TRUE(PdfText(Path("again.pdf")).contains("CODCLI"));
}

} // namespace

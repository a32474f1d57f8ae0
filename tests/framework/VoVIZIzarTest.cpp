/*
 * Checks how a grid becomes a printed list: TRIVAvodStampa takes the saved column layout, fits the
 * columns to the page, and writes a project file and a request for the print library. The tests go
 * from pure arithmetic over the project text to PDF output, and at last to the whole path through
 * StampaGriglia, its options dialog, libZide.so and the modal preview. GrigliaProva plays the grid
 * in them. File names hold the time of the job, so the tests that check names or golden files pass
 * in a fixed moment.
 */
#include "framework/VoVIZIzar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "framework/ReportTestSupport.h"
#include "platform/db/Query.h"
#include "platform/report/GridPrint.h"
#include "platform/sys/ProgramFolder.h"
#include "support/AnteprimaStampa.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The list grid as the print sees it: a query over CLIENTI with its layout
// saved under project 12, situation -3 (stored as 3), user 1.
class GrigliaProva final : public GrigliaStampabile {
public:
    Database* database = nullptr;
    QString cartella;
    bool query = true;
    int salvataggi = 0;
    // The angle brackets, ampersand, quotes and line breaks must come back unchanged when the
    // request is read. The preview tests run this same statement, and their customers C001 to C200
    // pass both conditions.
    QString sql = "SELECT CODICE, RAGSOC, CITTA\nFROM CLIENTI\nWHERE CODICE <= 'C999' AND RAGSOC <> 'A&B'\nORDER BY CODICE";

    bool SorgenteQuery() const override { return query; }
    void SalvaAspettoGriglia() override { ++salvataggi; }
    int CodiceProgetto() const override { return 12; }
    int GetSituazione() const override { return -3; }
    int Utente() const override { return 1; }
    QString NomeTabella() const override { return "CLIENTI"; }
    QString BinDir() const override { return cartella; }
    QString TestoSQL() const override { return sql; }
    Database* DatabaseGriglia() override { return database; }
    QFont Font() const override { return QFont("DejaVu Sans", 9); }
};

const QDateTime kMomento(QDate(2024, 12, 31), QTime(23, 59, 58, 123));

// Visible CODICE 100 mm, RAGSOC 60 mm, CITTA 50 mm in that order, and a
// hidden column before them.
void LayoutClienti(const std::function<void(const QString&)>& exec)
{
    // The rows are inserted out of order, CITTA with position 3 first, so the printed order has to
    // come from POSIZIONE. The widths are pixels: 189, 378 and 227 become 50, 100 and 60 mm.
    exec("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, LARGHEZZA, POSIZIONE, "
         "NOMECOLONNA, VISIBILE) VALUES (12, 3, 1, 'CITTA', 189, 3, 'Città', 1)");
    exec("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, LARGHEZZA, POSIZIONE, "
         "NOMECOLONNA, VISIBILE) VALUES (12, 3, 1, 'CODICE', 378, 1, 'Codice', 1)");
    exec("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, LARGHEZZA, POSIZIONE, "
         "NOMECOLONNA, VISIBILE) VALUES (12, 3, 1, 'RAGSOC', 227, 2, 'Ragione sociale', 1)");
    // Position 0 would put this column first if VISIBILE were ignored.
    exec("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, LARGHEZZA, POSIZIONE, "
         "NOMECOLONNA, VISIBILE) VALUES (12, 3, 1, 'PI', 100, 0, 'Partita IVA', 0)");
}

TEST(GridPrintSuite, PixelsBecomeWholeMillimetres)
{
    // At 96 pixels to the inch, 378 pixels are 378 * 25.4 / 96 = 100.01 mm, 227 are 60.06 and 189
    // are 50.01; the result is the whole number.
    EXPECT_EQ(TRIVAvodStampa::Millimetri(378), 100);
    EXPECT_EQ(TRIVAvodStampa::Millimetri(227), 60);
    EXPECT_EQ(TRIVAvodStampa::Millimetri(189), 50);
}

TEST(GridPrintSuite, ColumnsFitThePageAndTheLastIsForcedToItsBorder)
{
    // Columns are taken from the left until one does not fit. On 195 mm, 100 + 60 leaves 35, so
    // the third column of 50 is cut to 35 when forced and left out otherwise. If the first alone
    // is too wide it gets the whole 195 when forced, and otherwise nothing is printed, not even
    // the 20 that would fit. Forcing also widens: 50 + 50 becomes 50 + 145.
    struct Caso {
        std::vector<int> visibili;
        int pagina;
        bool forza;
        std::vector<int> stampate;
    } casi[] = {
        {{100, 60, 50}, 195, true, {100, 60, 35}},
        {{100, 60, 50}, 195, false, {100, 60}},
        {{150, 100, 60}, 282, true, {150, 100, 32}},
        {{300, 20}, 195, true, {195}},
        {{300, 20}, 195, false, {}},
        {{50, 50}, 195, true, {50, 145}},
    };
    for (const Caso& caso : casi) {
        std::vector<ColonnaStampa> visibili;
        for (int larghezza : caso.visibili)
            visibili.push_back({"F", "T", larghezza});
        std::vector<int> stampate;
        for (const ColonnaStampa& colonna : TRIVAvodStampa::ColonneStampate(visibili, caso.pagina, caso.forza))
            stampate.push_back(colonna.Larghezza);
        EXPECT_EQ(stampate, caso.stampate) << caso.pagina << (caso.forza ? " forced" : "");
    }
}

class GridPrintTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The base must run first, since the database it opens is used here; the layout rows have
        // to be there before a TRIVAvodStampa is asked for its text.
        CompanyDatabaseTest::SetUp();
        griglia.database = db.get();
        griglia.cartella = Path("bin");
        LayoutClienti([this](const QString& sql) { Exec(sql); });
    }
    GrigliaProva griglia;
};

TEST_F(GridPrintTest, ThePortraitProjectIsTheGoldenFile)
{
    TRIVAvodStampa stampa(griglia, kMomento);
    EXPECT_EQ(stampa.NomeFile(), "VoVIZIzar_20241231235958123.LST");
    EXPECT_EQ(stampa.PercorsoFileLST(), Path("bin") + "/report/VoVIZIzar_20241231235958123.LST");
    stampa.Intestazione1 = "Elenco clienti";
    stampa.Intestazione2 = "al 31/12/2024";
    stampa.AllineamentoIntestazione = 1;
    stampa.NumeraPagine = true;
    stampa.ForzaUltimaColonna = true;
    stampa.ScriviFileLST();
    QFile file(stampa.PercorsoFileLST());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ReportActual("grid_portrait.lst", bytes);
    EXPECT_EQ(bytes, ReportGolden("grid_portrait.lst"));
}

TEST_F(GridPrintTest, LandscapeAndOptionsChangeOnlyTheirValues)
{
    TRIVAvodStampa stampa(griglia, kMomento);
    stampa.Orientamento = "ORIZZONTALE";
    stampa.TroncaTesti = true;
    stampa.DimensioneFont = 6;
    const QStringList righe = stampa.TestoLST();
    // Counts whole lines without their indentation, so a value is found at any depth of the
    // project, while "Size=6" does not also match a line such as "xSize=6".
    const auto conta = [&righe](const QString& riga) {
        return std::count_if(righe.begin(), righe.end(), [&riga](const QString& r) { return r.trimmed() == riga; });
    };
    // Sizes are in thousandths of a millimetre: 296900 is just under the 297 mm long side of an A4
    // sheet, and the 50000 below is the 50 mm column, found once in the heading and once in the
    // body.
    EXPECT_EQ(conta("xSize=296900"), 1);
    EXPECT_EQ(conta("ObjectCount=3"), 1);
    EXPECT_EQ(conta("Columns=3"), 2);      // 100 + 60 + 50 fit 282 mm
    EXPECT_EQ(conta("Width=50000"), 2);    // not forced: the last keeps its width
    EXPECT_EQ(conta("LineWrap=1"), 1);     // only the page number wraps when texts are cut
    EXPECT_EQ(conta("Size=6"), 6);
    EXPECT_EQ(conta("Condition=False"), 1);
    EXPECT_EQ(conta("Align=0"), 3 + 3 + 2); // body and (landscape) heading columns, the two heading lines
}

TEST_F(GridPrintTest, TheRequestEscapesItsValues)
{
    // A fixed folder, because the golden request cannot hold the path of a temporary one.
    griglia.cartella = "/opt/erp/bin";
    TRIVAvodStampa stampa(griglia, kMomento);
    const QByteArray richiesta = (stampa.Richiesta(0) + "\n" + stampa.Richiesta(1) + "\n").toUtf8();
    ReportActual("grid_request.txt", richiesta);
    EXPECT_EQ(richiesta, ReportGolden("grid_request.txt"));
    // The print library's own reader undoes the escaping, so the statement must come back equal to
    // the last character. Richiesta(0) is the one that asks for a preview.
    const report::GridPrintRequest letta = report::ReadGridPrintRequest(stampa.Richiesta(0));
    EXPECT_EQ(letta.sql, griglia.sql);
    EXPECT_EQ(letta.title, "Stampa CLIENTI");
    EXPECT_TRUE(letta.preview);
}

TEST_F(GridPrintTest, TwoJobsOfTheSameMillisecondGetTwoFiles)
{
    TRIVAvodStampa prima(griglia, kMomento);
    // The first project must be on disk before the second name is formed: the taken name is what
    // makes the second job add "_1".
    prima.ScriviFileLST();
    TRIVAvodStampa seconda(griglia, kMomento);
    EXPECT_NE(seconda.PercorsoFileLST(), prima.PercorsoFileLST());
    EXPECT_EQ(seconda.NomeFile(), "VoVIZIzar_20241231235958123_1.LST");
}

TEST_F(GridPrintTest, AGridThatIsNotAQueryOnlyWarns)
{
    griglia.query = false;
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Funzionalità non disponibile per questo tipo di vista", MessageKind::Warning);
    StampaGriglia(griglia);
    EXPECT_EQ(griglia.salvataggi, 0);
}

TEST_F(GridPrintTest, WithoutThePrintLibraryTheProjectIsDeletedAndNothingIsSaid)
{
    // Points at a folder without libZide.so. Anteprima then returns without a message or an
    // exception, and the project file is not left behind.
    SetProgramFolder(Path("") + "/");
    TRIVAvodStampa stampa(griglia, kMomento);
    stampa.Anteprima();
    EXPECT_FALSE(QFile::exists(stampa.PercorsoFileLST()));
    SetProgramFolder({});
}

// The rows of a select, as the print library reads them.
class RigheQuery final : public report::ReportRowSource {
public:
    explicit RigheQuery(Query& query) : query_(query) { }
    bool Next() override
    {
        // The first call opens the query and stays on its first record; later calls move on.
        // Moving on right after opening would lose the first row. An empty result ends at the
        // first call.
        if (!query_.Active()) {
            query_.Open();
            return !query_.Eof();
        }
        return query_.Next() && !query_.Eof();
    }
    QString Value(const QString& field) override
    {
        const Field* campo = query_.FindField(field);
        return campo ? campo->AsString() : QString();
    }

private:
    Query& query_;
};

// The project file's text, as the print library reads it.
QByteArray Progetto(TRIVAvodStampa& stampa)
{
    QByteArray testo;
    // Latin-1 with CR and LF at each line end, the last included; a title such as "Città" takes
    // one byte for each letter.
    for (const QString& riga : stampa.TestoLST())
        testo += riga.toLatin1() + "\r\n";
    return testo;
}

TEST_F(GridPrintTest, TruncatedColumnsAreCutAtTheirBorderInTheChosenSize)
{
    // The forced last column (CITTA, 35 of its 50 mm) and, with "Tronca
    // testi", every column: the text keeps the chosen size and what does
    // not fit is cut, never shrunk to an unreadable size.
    const QString citta = "Castelnuovo di Sotto, frazione Meletole, Reggio nell'Emilia";
    Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C0001', 'Ferramenta Rossi', '" + QString(citta).replace("'", "''") + "')");
    struct Caso {
        int font;
        bool tronca;
    };
    // The first two cases rely on the forced last column alone; the third turns truncation on for
    // all columns.
    for (const Caso caso : {Caso{6, false}, Caso{10, false}, Caso{8, true}}) {
        SCOPED_TRACE(caso.font);
        TRIVAvodStampa stampa(griglia, kMomento);
        stampa.DimensioneFont = caso.font;
        stampa.TroncaTesti = caso.tronca;
        stampa.ForzaUltimaColonna = true;
        // The layout is read back from the project's text, as the print library does it, so writer
        // and reader are tested together.
        const report::TableLayout layout = report::GridLayoutFromProject(Progetto(stampa));
        report::PageSpool spool(layout.page);
        report::TableWriter pagine(layout, spool);
        pagine.Row({"C0001", "Ferramenta Rossi", citta});
        pagine.Finish();
        QStringList testi;
        const report::ReportPage pagina = spool.Page(0);
        for (const report::ReportOp& op : pagina.Ops()) {
            if (op.kind != report::ReportOp::Text)
                continue;
            testi << op.text;
            // Font sizes are kept in tenths of a point: 6 becomes 60. An unchanged size and a text
            // no wider than its area together show that the text was cut and not shrunk.
            EXPECT_EQ(op.pointTenths, caso.font * 10) << op.text.toStdString();
            EXPECT_LE(QFontMetricsF(report::ReportFont(op.pointTenths / 10.0, op.bold)).horizontalAdvance(op.text),
                op.area.width()) << op.text.toStdString();
        }
        EXPECT_TRUE(testi.contains("C0001"));
        const auto cella = std::find_if(testi.begin(), testi.end(), [&](const QString& t) { return t.startsWith("Castelnuovo"); });
        ASSERT_NE(cella, testi.end());
        // The printed text is an exact beginning of the city and shorter than it, so no ellipsis
        // may be added.
        EXPECT_TRUE(citta.startsWith(*cella));
        EXPECT_LT(cella->size(), citta.size());
    }

    // The PDF shows the start of the text only.
    TRIVAvodStampa stampa(griglia, kMomento);
    stampa.DimensioneFont = 6;
    stampa.ForzaUltimaColonna = true;
    Query query(db.get(), tr.get());
    query.SetSQL("SELECT CODICE, RAGSOC, CITTA FROM CLIENTI ORDER BY CODICE");
    RigheQuery righe(query);
    const QString pdf = Path("tronca.pdf");
    ASSERT_EQ(report::PrintGridToPdf(Progetto(stampa), righe, pdf, "Stampa CLIENTI"), 1);
    const QString testo = PdfText(pdf);
    EXPECT_TRUE(testo.contains("Castelnuovo di Sotto")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("Reggio nell'Emilia")) << testo.toStdString();
    EXPECT_TRUE(PdfFirstPageToPng(pdf, "GridPrintTruncatedColumn"));
}

TEST_F(GridPrintTest, APrintToPdfHoldsEveryRowOverSeveralPages)
{
    // Codes padded to four digits sort as text in the order of their numbers, so C0150 is the last
    // row and must not be on page 1.
    for (int i = 1; i <= 150; ++i)
        Exec(QString("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C%1', 'Cliente numero %2 S.p.A.', '%3')")
                 .arg(i, 4, 10, QChar('0'))
                 .arg(i)
                 .arg(i % 2 ? "Forlì" : "Reggio nell''Emilia"));
    TRIVAvodStampa stampa(griglia, kMomento);
    stampa.Intestazione1 = "Elenco clienti";
    stampa.Intestazione2 = "Tutti i clienti in ordine di codice";
    stampa.NumeraPagine = true;
    stampa.ForzaUltimaColonna = true;
    Query query(db.get(), tr.get());
    query.SetSQL("SELECT CODICE, RAGSOC, CITTA FROM CLIENTI ORDER BY CODICE");
    RigheQuery righe(query);
    const QString pdf = Path("clienti.pdf");
    const QByteArray progetto = Progetto(stampa);
    EXPECT_EQ(report::PrintGridToPdf(progetto, righe, pdf, "Stampa CLIENTI"), 150);
    const QString testo = PdfText(pdf);
    EXPECT_TRUE(testo.contains("Elenco clienti"));
    EXPECT_TRUE(testo.contains("Ragione sociale"));
    for (const char* atteso : {"C0001", "Cliente numero 1 S.p.A.", "Forlì", "C0150", "Reggio nell'Emilia"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << testo.toStdString();
    const QString prima = PdfText(pdf, 1, 1);
    EXPECT_TRUE(prima.contains(QRegularExpression("Pag\\. 1 di [3-9]"))) << prima.toStdString();
    EXPECT_FALSE(prima.contains("C0150"));
    EXPECT_TRUE(SameAsGoldenText(prima, "grid_print_page1.txt"));
    EXPECT_TRUE(PdfFirstPageToPng(pdf, "GridPrintPage1"));
}

// The whole road: "Stampa" on the grid, the options dialog, "Anteprima",
// the print library reading the project and the rows from the user's
// company database, its preview window.
class GridPrintZideTest : public SessionFolderTest {
protected:
    // A program folder with the print library and a user database whose
    // user 1 works on `company`, which gets `rows` customers.
    void ProgramFolderFor(const QString& folder, const QString& company, int rows)
    {
        QDir().mkpath(folder + "user");
        if (!QFile::exists(folder + "user/user.fdb")) {
            MakeSchemaDatabase(folder + "user/user.fdb", "user");
            ExecuteOn(folder + "user/user.fdb",
                "INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (1, 'mario', 'Segreto1', 'ACME')");
            // The user's parameter 'Archivio' names the company database; the library finds the
            // rows through it, so each program folder can lead to its own customers.
            ExecuteOn(folder + "user/user.fdb", "INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, "
                                                "PROGRESSIVO) VALUES (1, 'ACME', 'Archivio', '" + company + "', 1)");
        }
        if (!QFile::exists(company))
            MakeSchemaDatabase(company, "company");
        ASSERT_TRUE(QFile::link(BuildFolder() + "/libZide.so", folder + "libZide.so"));
        // The layout goes into the company database, the same one the grid is given. The
        // customers' codes have three digits, which keeps them within the limit 'C999' of the
        // grid's statement.
        LayoutClienti([&](const QString& sql) { ExecuteOn(company, sql); });
        // One statement: a connection per row costs minutes on a busy machine.
        ExecuteOn(company, QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
                                   " INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C' || LPAD(:I, 3, '0'),"
                                   " 'Cliente ' || LPAD(:I, 3, '0'), 'Forlì'); I = I + 1; END END")
                               .arg(rows));
    }

    // "Stampa" on the grid of `folder`, "Anteprima", and the print library's
    // preview: its page label ("Pagina 1 di N").
    QString Anteprima(const QString& folder, const QString& company, bool screenshots = false)
    {
        // Set before the print starts, as this decides which libZide.so is loaded and which user
        // database it reads.
        SetProgramFolder(folder);
        Database database;
        database.SetDatabaseName(company);
        database.Open();
        GrigliaProva griglia;
        griglia.database = &database;
        griglia.cartella = folder;

        // Filled in by the callbacks below and checked after StampaGriglia returns; anteprimaVista
        // tells a preview that never opened from one that was seen.
        QString pagina, progetto;
        bool anteprimaVista = false;
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), "Stampa CLIENTI");
            EXPECT_TRUE(form.findChild<QCheckBox*>("CheckBoxForzaUltimaColonna")->isChecked());
            QTest::keyClicks(form.findChild<QLineEdit*>("EditIntestazione1"), "Elenco clienti");
            form.findChild<QCheckBox*>("CheckBoxNumerazionePagine")->click();
            form.findChild<QButtonGroup*>("RadioGroupAllineamento")->button(1)->click();
            form.show();
            if (screenshots)
                SaveScreenshot(form, "TVoVIZIzarForm");
            // The library's preview is modal: look at it, then close it.
            AnteprimaStampa anteprima([&](QDialog& finestra) {
                anteprimaVista = true;
                pagina = finestra.findChild<QLabel*>("LabelPagina")->text();
                // The project file exists while the preview is open and must be gone once
                // StampaGriglia has returned, so its name is noted here.
                progetto = QDir(folder + "report").entryList({"*.LST"}).join(',');
                if (screenshots)
                    SaveScreenshot(finestra, "ReportPreview");
            });
            // The click comes back only after the modal preview has closed, so the watcher for it
            // has to be in place first.
            QTest::mouseClick(form.findChild<QPushButton*>("ButtonAnteprima"), Qt::LeftButton);
            return int(QDialog::Rejected);
        });
        StampaGriglia(griglia);
        EXPECT_TRUE(anteprimaVista);
        EXPECT_EQ(griglia.salvataggi, 1);
        EXPECT_TRUE(progetto.startsWith("VoVIZIzar_")) << progetto.toStdString();
        EXPECT_TRUE(QDir(folder + "report").entryList({"*.LST"}).isEmpty());
        return pagina;
    }
};

TEST_F(GridPrintZideTest, AnteprimaShowsTheRowsInThePrintLibrarysPreview)
{
    ProgramFolderFor(programFolder, companyPath, 80);
    const QString pagina = Anteprima(programFolder, companyPath, true);
    EXPECT_TRUE(pagina.startsWith("Pagina 1 di ")) << pagina.toStdString();
}

// Each call of the print library reads the user database of the program
// folder it was loaded from for that call, not of an earlier one.
TEST_F(GridPrintZideTest, TwoProgramFoldersOneAfterTheOtherEachPrintTheirOwnRows)
{
    ProgramFolderFor(programFolder, companyPath, 3);
    // The slash is part of the program folder's name here, because file names are appended to it
    // directly.
    const QString altra = Path("prog2") + '/';
    const QString altraDitta = Path("company2.fdb");
    // 3 rows fit one page and 200 do not, so the page count tells whose rows were printed. The
    // first folder is asked again at the end to catch anything kept from the second.
    ProgramFolderFor(altra, altraDitta, 200);
    EXPECT_EQ(Anteprima(programFolder, companyPath), "Pagina 1 di 1");
    const QString seconda = Anteprima(altra, altraDitta);
    EXPECT_TRUE(seconda.startsWith("Pagina 1 di ") && seconda != "Pagina 1 di 1") << seconda.toStdString();
    EXPECT_EQ(Anteprima(programFolder, companyPath), "Pagina 1 di 1");
}

} // namespace

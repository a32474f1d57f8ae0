/*
 * Runs TStDEZStampa2 through previews, prints, exports and layout editing against an engine that
 * only logs its calls, then compares the log with the expected one. The fixture gives the driver a
 * factory; the engines it makes write into the fixture's single list, so the log can be read after
 * an engine is gone. Data go in the order Riempi shows: field definitions between
 * IniziaDefinizioneDati and FineDefinizioneDati, then a header, then its rows. The tests that
 * build the driver without a factory use the system's engine and read the resulting PDF back as
 * text.
 */
#include "framework/RaduveZIZ2.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "framework/ReportTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

using namespace report;

// An engine that writes down every call it receives and answers from a
// script: the n-th Print or PrintFields can report a full page or a cancel.
class MotoreRegistratore final : public ReportEngine {
public:
    QStringList& chiamate;
    int paginaPienaAlCampo = -1;   // this PrintFields (from 1) reports a full page
    int paginaPienaAlPrint = -1;   // this Print (from 1) reports a full page once
    int annullaAlCampo = -1;       // this PrintFields (from 1) is cancelled
    // Runs before the call is logged and before its answer is chosen, so a test can act in the
    // middle of a running job, for instance press the cancel button.
    std::function<void(int)> durante; // called with each PrintFields number

    explicit MotoreRegistratore(QStringList& registro) : chiamate(registro) { }

    int DefineVariable(const QString& name, const QString& contents, int type) override
    {
        return Scrivi(QString("Var %1=%2 %3").arg(name, contents, Tipo(type)));
    }
    int DefineField(const QString& name, const QString& contents, int type) override
    {
        return Scrivi(QString("Field %1=%2 %3").arg(name, contents, Tipo(type)));
    }
    int PrintStart(int kind, const QString& project, int option) override
    {
        return Scrivi(QString("PrintStart %1 %2 %3").arg(kind).arg(QFileInfo(project).fileName()).arg(option));
    }
    int PreviewSetTempPath(const QString& folder) override { return Scrivi("PreviewSetTempPath " + folder); }
    int PrintSetOption(int option, int value) override { return Scrivi(QString("PrintSetOption %1 %2").arg(option).arg(value)); }
    int PrintOptionsDialog(quintptr, const QString& title) override { return Scrivi("PrintOptionsDialog " + title); }
    int PrintSetOptionString(int option, const QString& value) override
    {
        return Scrivi(QString("PrintSetOptionString %1 %2").arg(option).arg(value));
    }
    int SetExportParameter(int, const QString&, const QString& key, const QString& value) override
    {
        return Scrivi(QString("Export %1=%2").arg(key, value));
    }
    int Print() override
    {
        ++prints_;
        Scrivi("Print");
        return prints_ == paginaPienaAlPrint ? Motore::PaginaPiena : 0;
    }
    int PrintFields() override
    {
        // A row sent again after a full page counts as a new call: with paginaPienaAlCampo = 2 the
        // second call reports the full page, the repeat is call 3 and succeeds.
        ++campi_;
        if (durante)
            durante(campi_);
        // The comma drops the 0 from Scrivi and returns the scripted code. The cancel is tested
        // first, so it wins if both scripts name the same call.
        if (campi_ == annullaAlCampo)
            return Scrivi("PrintFields -> cancel"), Motore::Annullato;
        if (campi_ == paginaPienaAlCampo)
            return Scrivi("PrintFields -> page full"), Motore::PaginaPiena;
        return Scrivi("PrintFields");
    }
    int PrintFieldsEnd() override { return Scrivi("PrintFieldsEnd"); }
    int PrintEnd(int pages) override { return Scrivi(QString("PrintEnd %1").arg(pages)); }
    int PreviewDisplay(const QString&, const QString&, quintptr) override { return Scrivi("PreviewDisplay"); }
    int PreviewDeleteFiles(const QString&, const QString&) override { return Scrivi("PreviewDeleteFiles"); }
    int SelectFileDialog(quintptr, const QString& title, int kind, QString&) override
    {
        // Leaves the file name argument untouched and always answers with a cancel, so a driver
        // that asks for a project never gets one here.
        Scrivi(QString("SelectFileDialog %1 %2").arg(title).arg(kind));
        return Motore::Annullato;
    }
    int DefineLayout(quintptr, const QString& title, int kind, const QString& project) override
    {
        return Scrivi(QString("DefineLayout %1 %2 %3").arg(title).arg(kind).arg(QFileInfo(project).fileName()));
    }

private:
    int Scrivi(const QString& chiamata)
    {
        chiamate << chiamata;
        return 0;
    }
    static QString Tipo(int type)
    {
        switch (type) {
        case Motore::TipoNumero: return "N";
        case Motore::TipoData: return "D";
        default: return "T";
        }
    }
    int prints_ = 0;
    int campi_ = 0;
};

class InProcessDriverTest : public WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        QFile progetto(Path("Partitario.lst"));
        ASSERT_TRUE(progetto.open(QIODevice::WriteOnly));
    }

    // Two headers (CONTO) of 3 and 0 rows (DATA, IMPORTO), a constant.
    void Riempi(TStDEZStampa2& stampa)
    {
        stampa.Report = Path("Partitario.lst");
        stampa.IniziaDefinizioneDati();
        stampa.DatiTestate.AggiungiDefinizione("CONTO", ftString, 10);
        stampa.DatiRighe.AggiungiDefinizione("DATA", ftDate);
        stampa.DatiRighe.AggiungiDefinizione("IMPORTO", ftFloat);
        stampa.FineDefinizioneDati();
        stampa.DatiTestate.Inserisci();
        stampa.DatiTestate.Imposta("CONTO", "C01");
        // The empty value in the middle checks that a missing date reaches the engine as an empty
        // text ("Field DATA= D") and not as some default date.
        const QVariant date[] = {QDate(2024, 3, 5), QVariant(), QDate(2024, 3, 7)};
        for (int i = 0; i < 3; ++i) {
            stampa.DatiRighe.Inserisci();
            stampa.DatiRighe.Imposta("DATA", date[i]);
            // Gives 10.5, 21 and 31.5, hence the running sums 10.5, 31.5 and 63 that the preview
            // test expects.
            stampa.DatiRighe.Imposta("IMPORTO", 10.5 * (i + 1));
        }
        stampa.DatiTestate.Inserisci();
        stampa.DatiTestate.Imposta("CONTO", "C02");
        stampa.Costanti.AggiungiStringa("Ditta", 20, "ACME");
    }

    QStringList chiamate;
    MotoreRegistratore* ultimo = nullptr;
    // Called for each new engine before the driver receives it. It is looked up when the factory
    // runs, so a test may set it after building the driver, as long as no job has started.
    std::function<void(MotoreRegistratore&)> prepara;
    // The factory captures the fixture by pointer, so the fixture must outlive the driver that
    // holds it.
    TStDEZStampa2::CreaMotore Crea()
    {
        return [this] {
            auto motore = std::make_unique<MotoreRegistratore>(chiamate);
            ultimo = motore.get();
            if (prepara)
                prepara(*motore);
            return motore;
        };
    }
};

TEST_F(InProcessDriverTest, HeadersAreNumberedAndRowsLinkedToTheCurrentHeader)
{
    TStDEZStampa2 stampa(nullptr, Crea());
    // No field is defined between the two calls, yet both data sets have IDTestata afterwards: the
    // driver adds the linking key itself.
    stampa.IniziaDefinizioneDati();
    stampa.FineDefinizioneDati();
    stampa.DatiRighe.Inserisci(); // no header yet
    // Without a header a row is linked to number 1, the number the first header will get, not to
    // 0.
    EXPECT_EQ(stampa.DatiRighe.Valore("IDTestata").toInt(), 1);
    for (int i = 0; i < 3; ++i)
        stampa.DatiTestate.Inserisci();
    EXPECT_EQ(stampa.DatiTestate.Valore("IDTestata").toInt(), 3);
    stampa.DatiRighe.Inserisci();
    EXPECT_EQ(stampa.DatiRighe.Valore("IDTestata").toInt(), 3);
}

TEST_F(InProcessDriverTest, APreviewSendsHeadersRowsAndSumsAndRepeatsAFullPage)
{
    // The second row meets the page end: the expected list then has a Print for the new page and
    // the same PrintFields again, with no fields redefined between them.
    prepara = [](MotoreRegistratore& motore) { motore.paginaPienaAlCampo = 2; };
    TStDEZStampa2 stampa(nullptr, Crea());
    stampa.MostraProgressBar = false;
    Riempi(stampa);
    ASSERT_TRUE(stampa.Anteprima());
    // The order matters as much as the values. All three rows carry IDTestata 1, so its sums go 1,
    // 2, 3; IMPORTO goes 10.5, then 10.5 + 21 = 31.5, then 63. The sums are sent after the row's
    // own fields and already include that row. Numbers are written with a decimal comma and dates
    // as year, month and day.
    const QStringList attese{
        // DefinisciTutto: the first header, the row last inserted, sums at 0
        "Var Costanti.Ditta=ACME T", "Var CONTO=C01 T", "Field DATA=20240307 D", "Field IMPORTO=31,5 N",
        "Field Somme.Parziali.IDTestata=0 N", "Field Somme.Totali.IDTestata=0 N",
        "Field Somme.Parziali.IMPORTO=0 N", "Field Somme.Totali.IMPORTO=0 N",
        "PrintStart 2 Partitario.lst 512",
        "Var Costanti.Ditta=ACME T",
        "Var CONTO=C01 T", "Print",
        "Field DATA=20240305 D", "Field IMPORTO=10,5 N",
        "Field Somme.Parziali.IDTestata=1 N", "Field Somme.Totali.IDTestata=1 N",
        "Field Somme.Parziali.IMPORTO=10,5 N", "Field Somme.Totali.IMPORTO=10,5 N", "PrintFields",
        "Field DATA= D", "Field IMPORTO=21 N",
        "Field Somme.Parziali.IDTestata=2 N", "Field Somme.Totali.IDTestata=2 N",
        "Field Somme.Parziali.IMPORTO=31,5 N", "Field Somme.Totali.IMPORTO=31,5 N",
        "PrintFields -> page full", "Print", "PrintFields",
        "Field DATA=20240307 D", "Field IMPORTO=31,5 N",
        "Field Somme.Parziali.IDTestata=3 N", "Field Somme.Totali.IDTestata=3 N",
        "Field Somme.Parziali.IMPORTO=63 N", "Field Somme.Totali.IMPORTO=63 N", "PrintFields",
        "Var CONTO=C02 T", "Print",
        "PrintFieldsEnd", "PrintEnd 0", "PreviewDisplay", "PreviewDeleteFiles"};
    EXPECT_EQ(chiamate, attese) << chiamate.join('\n').toStdString();
}

TEST_F(InProcessDriverTest, ACancelInTheProgressWindowEndsTheJobWithoutPreview)
{
    TStDEZStampa2 stampa(nullptr, Crea());
    Riempi(stampa);
    prepara = [&stampa](MotoreRegistratore& motore) {
        motore.durante = [&stampa](int campo) {
            if (campo == 1) {
                ASSERT_NE(stampa.Comunicazione(), nullptr);
                EXPECT_EQ(stampa.Comunicazione()->LabelAzione->text(), "Anteprima in corso");
                // One of the three rows is done: 100 / 3 cut to a whole number is 33.
                EXPECT_EQ(stampa.Comunicazione()->BarraProgresso->value(), 33);
                SaveScreenshot(*stampa.Comunicazione(), "TRaduveZIZComunicazioneForm");
                // The click only marks the window as cancelled; the engine still answers 0 for
                // this call. The driver therefore has to ask the window itself after a row, and
                // the count of one PrintFields below shows that it does.
                stampa.Comunicazione()->ButtonAnnulla->click();
                EXPECT_TRUE(stampa.Comunicazione()->Annullato());
            }
        };
    };
    EXPECT_FALSE(stampa.Anteprima());
    const qsizetype start = chiamate.indexOf("PrintStart 2 Partitario.lst 512");
    ASSERT_GE(start, 0);
    const QStringList dopo = chiamate.mid(start);
    EXPECT_EQ(dopo.count("PrintFields"), 1) << dopo.join('\n').toStdString();
    EXPECT_EQ(dopo.last(), "PrintEnd 0");
    EXPECT_FALSE(dopo.contains("PreviewDisplay"));
    EXPECT_EQ(stampa.Comunicazione(), nullptr);
}

TEST_F(InProcessDriverTest, AnEngineCancelEndsTheJob)
{
    prepara = [](MotoreRegistratore& motore) { motore.annullaAlCampo = 2; };
    TStDEZStampa2 stampa(nullptr, Crea());
    stampa.MostraProgressBar = false;
    Riempi(stampa);
    EXPECT_FALSE(stampa.Stampa());
    EXPECT_TRUE(chiamate.contains("PrintStart 2 Partitario.lst 256"));
    EXPECT_EQ(chiamate.mid(chiamate.size() - 2), QStringList({"PrintFields -> cancel", "PrintEnd 0"}));
}

TEST_F(InProcessDriverTest, ExportSetsThePdfParametersAndAMissingFolderStartsNothing)
{
    TStDEZStampa2 stampa(nullptr, Crea());
    stampa.MostraProgressBar = false;
    Riempi(stampa);
    // The target folder is looked at before the engine starts a job, so a missing one gives false
    // rather than an exception and leaves no PrintStart in the log.
    EXPECT_FALSE(stampa.EseguiStampa(7, Path("manca/partitario.pdf"), false));
    EXPECT_FALSE(chiamate.join('\n').contains("PrintStart"));
    chiamate.clear();
    EXPECT_TRUE(stampa.EseguiStampa(7, Path("partitario.pdf"), true));
    // The path is split into folder and file name, the folder ending in a slash. Only the presence
    // of each call is checked, not their order or what else is set.
    for (const QString& attesa : {QString("PrintStart 2 Partitario.lst 2048"), QString("PrintSetOptionString 2 PDF"),
             "Export Export.Path=" + Path("") + "/", QString("Export Export.File=partitario.pdf"),
             QString("Export Export.Quiet=1"), QString("Export Export.ShowResult=1"),
             QString("Export PDF.JPEGQuality=0")})
        EXPECT_TRUE(chiamate.contains(attesa)) << attesa.toStdString() << "\n" << chiamate.join('\n').toStdString();
}

TEST_F(InProcessDriverTest, AMissingProjectIsAnErrorAndAMissingPreviewFolderIsCleared)
{
    TStDEZStampa2 stampa(nullptr, Crea());
    stampa.MostraProgressBar = false;
    Riempi(stampa);
    // A missing preview folder does not stop the preview: the property is emptied and the engine
    // gets no PreviewSetTempPath.
    stampa.DirectoryTemp = Path("manca");
    EXPECT_TRUE(stampa.Anteprima());
    EXPECT_TRUE(stampa.DirectoryTemp.isEmpty());
    EXPECT_FALSE(chiamate.join('\n').contains("PreviewSetTempPath"));

    stampa.Report = Path("Nessuno.lst");
    try {
        stampa.Anteprima();
        FAIL() << "no error";
    } catch (const ErroreStampa& errore) {
        EXPECT_EQ(errore.Testo(), "Report \"" + Path("Nessuno.lst") + "\" non trovato");
    }
}

TEST_F(InProcessDriverTest, EditaReportWithoutProjectAndTheChooserCancelledOpensNoDesigner)
{
    TStDEZStampa2 stampa(nullptr, Crea());
    Riempi(stampa);
    stampa.Report = Path("Nuovo.lst");
    // The cancelled chooser still gives true, and the log holds nothing but the chooser: no
    // variables or fields were defined before it.
    EXPECT_TRUE(stampa.EditaReport());
    EXPECT_EQ(chiamate, QStringList({"SelectFileDialog Stampa 32770"}));

    chiamate.clear();
    stampa.Report = Path("Partitario.lst");
    stampa.Modalita = 0;
    // Empty work files beside the project, closed again as the temporary QFile objects go. The
    // same pair serves both calls below: Modalita 0 has to keep them and Modalita 1 has to delete
    // them.
    for (const char* lavoro : {"Partitario.lsp", "Partitario.lsv"})
        QFile(Path(lavoro)).open(QIODevice::WriteOnly);
    EXPECT_TRUE(stampa.EditaReport());
    EXPECT_EQ(chiamate.last(), "DefineLayout Stampa 2 Partitario.lst");
    EXPECT_TRUE(QFile::exists(Path("Partitario.lsp"))); // Modalita 0 deletes no work files
    stampa.Modalita = 1;
    EXPECT_TRUE(stampa.EditaReport());
    EXPECT_FALSE(QFile::exists(Path("Partitario.lsp")));
    EXPECT_FALSE(QFile::exists(Path("Partitario.lsv")));
}

TEST_F(InProcessDriverTest, TheSystemsEngineExportsAPdfWithRowsAndTotals)
{
    TStDEZStampa2 stampa;
    stampa.MostraProgressBar = false;
    Riempi(stampa);
    ASSERT_TRUE(stampa.EseguiStampa(7, Path("partitario.pdf"), false));
    const QString testo = PdfText(Path("partitario.pdf"));
    // The company heads the page without its constant's name; amounts show
    // their decimals, their totals stand on one line.
    for (const char* atteso : {"ACME", "CONTO: C01", "05/03/2024", "31,50", "CONTO: C02", "Pag. 1 di 1"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
    EXPECT_FALSE(testo.contains("Ditta")) << testo.toStdString();
    // 63,00 is 10.5 + 21 + 31.5. With MultilineOption the anchors match at each line, so label and
    // amount must share a line with nothing else on it.
    for (const char* totale : {"^ *Totale parziale +63,00$", "^ *Totale +63,00$"})
        EXPECT_TRUE(testo.contains(QRegularExpression(totale, QRegularExpression::MultilineOption))) << totale;
    EXPECT_TRUE(SameAsGoldenText(testo, "engine_totals.txt"));
    const QSizeF pagina = PdfPageSize(Path("partitario.pdf"));
    EXPECT_LT(pagina.width(), pagina.height()); // two columns fit portrait
    EXPECT_TRUE(PdfFirstPageToPng(Path("partitario.pdf"), "InProcessEngineTotals"));
}

} // namespace

namespace {

TEST_F(InProcessDriverTest, TheSystemsEngineBreaksALongListOverPagesWithoutLosingARow)
{
    TStDEZStampa2 stampa;
    stampa.MostraProgressBar = false;
    stampa.Report = Path("Partitario.lst");
    stampa.IniziaDefinizioneDati();
    stampa.DatiTestate.AggiungiDefinizione("CONTO", ftString, 10);
    stampa.DatiRighe.AggiungiDefinizione("RIGA", ftInteger);
    stampa.DatiRighe.AggiungiDefinizione("IMPORTO", ftFloat);
    stampa.FineDefinizioneDati();
    // More rows than the engine measures before it lays the columns out.
    constexpr int righe = 600;
    for (int testata = 1; testata <= 2; ++testata) {
        stampa.DatiTestate.Inserisci();
        stampa.DatiTestate.Imposta("CONTO", QString("C0%1").arg(testata));
        for (int riga = 1; riga <= righe; ++riga) {
            stampa.DatiRighe.Inserisci();
            // Numbers run on across the headers, the second starting at 600 + 1 = 601, so one
            // sequence from 1 to 1200 shows a lost, doubled or misplaced row.
            stampa.DatiRighe.Imposta("RIGA", (testata - 1) * righe + riga);
            stampa.DatiRighe.Imposta("IMPORTO", 1.5);
        }
    }
    ASSERT_TRUE(stampa.EseguiStampa(7, Path("lungo.pdf"), false));
    const QString testo = PdfText(Path("lungo.pdf"));
    QList<int> stampate;
    // Matches lines made of a row number and the amount 1,50 alone, so headings and totals do not
    // get into the list.
    auto riga = QRegularExpression("^ *(\\d+) +1,50$", QRegularExpression::MultilineOption).globalMatch(testo);
    while (riga.hasNext())
        stampate << riga.next().captured(1).toInt();
    ASSERT_EQ(stampate.size(), 2 * righe);
    for (int i = 0; i < stampate.size(); ++i)
        EXPECT_EQ(stampate[i], i + 1);
    EXPECT_TRUE(testo.contains(QRegularExpression("Pag\\. 1 di [1-9][0-9]")));
    // The grand total of IMPORTO; the row numbers are not summed.
    EXPECT_TRUE(testo.contains(QRegularExpression("^ *Totale +1.800,00$", QRegularExpression::MultilineOption)))
        << testo.right(600).toStdString();
    EXPECT_TRUE(PdfFirstPageToPng(Path("lungo.pdf"), "InProcessEnginePage1"));
}

} // namespace

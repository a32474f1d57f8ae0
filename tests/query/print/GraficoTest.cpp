/*
 * Drives the chart dialog through its own widgets, as a user would, over an in-memory answer that
 * the fixture fills with predictable numbers. Drawing writes the chosen fields to a temporary
 * table on disk and picks a template by chart type and orientation. The tests then look at the
 * widgets, at the rows of that table, or at a chart they build themselves from the same template,
 * table and formulas. Order matters throughout: x before y, both before the additional fields,
 * those before the type, and the dialog closed last because closing deletes the table.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QChart>
#include <QtCharts/QPieSeries>
#include <gtest/gtest.h>

#include "platform/data/DesktopTable.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/report/ChartJob.h"
#include "query/print/Grafico.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The chart dialog on an answer of sales by city: CITTA, IMPORTO, QTA,
// COSTO and a long text that is no chart field.
class GraficoTest : public WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        // Fill appends its values by position, so this order must match its record list. The
        // dialog's field lists follow the same order.
        answer.AddField("CITTA", FieldType::String, 30);
        answer.AddField("IMPORTO", FieldType::Float);
        answer.AddField("QTA", FieldType::Integer);
        answer.AddField("COSTO", FieldType::BCD);
        answer.AddField("NOTE", FieldType::Memo);
        Fill(3);
    }
    // Replaces the records, so a test may call it again while a form is open. Row i holds 10, 1
    // and 2.5 times i + 1, which lets expected values be worked out by hand: row 149 is "Citta
    // 149", 1500, 150, 375.
    void Fill(int rows)
    {
        answer.Close();
        answer.EmptyTable();
        const QStringList cities = {"Torino", "Milano", "Bari"};
        for (int i = 0; i < rows; ++i)
            answer.AppendRecord({i < 3 ? cities[i] : QString("Citta %1").arg(i), 10.0 * (i + 1), i + 1, 2.5 * (i + 1), "nota"});
        answer.Open();
    }
    // The form works on the address of the fixture's answer, not on a snapshot: after a later
    // Fill, the next draw of the same form shows the new rows.
    std::unique_ptr<TGraficoForm> Form(const QString& bin = BuildFolder())
    {
        return std::make_unique<TGraficoForm>(nullptr, &answer, Path("lavoro/"), bin, "ACME");
    }
    static QStringList Items(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // Picks the x and y fields as a user does, from the drop-down lists.
    static void Choose(TGraficoForm& form, const QString& x, const QString& y)
    {
        // x goes first because choosing it rebuilds the list of y fields without that field.
        form.EditDescrizione1->setCurrentText(x);
        form.EditValore->setCurrentText(y);
    }
    // The additional value fields picked in the list the button opens.
    static void AddValues(TGraficoForm& form, const QStringList& fields)
    {
        // Needs x and y already chosen; otherwise the button shows a message instead of the list.
        form.ButtonCampiValoriAggiuntivi->click();
        // Sets the state of each item, so an earlier selection is replaced rather than extended. A
        // name that is not in the list is silently ignored.
        for (int i = 0; i < form.ListBox2->count(); ++i)
            form.ListBox2->item(i)->setSelected(fields.contains(form.ListBox2->item(i)->text()));
        form.ButtonOK->click();
    }
    // Flattens each record to "Descrizione1|Descrizione2|Valore", for example "Milano|IMPORTO|20".
    // QString::number keeps six significant digits by default, so larger test values would come
    // back rounded or in exponent form.
    QStringList GrafTmp(const QString& path)
    {
        DesktopTable table(path, false);
        QStringList rows;
        for (int i = 0; i < table.RecordCount(); ++i)
            rows << table.Value(i, "Descrizione1").toString().trimmed() + "|" + table.Value(i, "Descrizione2").toString().trimmed()
                    + "|" + QString::number(table.Value(i, "Valore").toDouble());
        return rows;
    }

    MemoryDataSet answer;
};

// Follows one form through its states, so each block relies on the choices left by the one before
// it.
TEST_F(GraficoTest, FieldListsAndTheTwoGroupsOfTypes)
{
    auto form = Form();
    EXPECT_EQ(Items(form->EditDescrizione1), QStringList({"CITTA", "IMPORTO", "QTA", "COSTO"}));
    EXPECT_EQ(form->EditDescrizione1->currentText(), "");

    ScriptedDialogs dialogs;
    // The expected message is registered before the click that raises it, since the dialog appears
    // during the click.
    dialogs.ExpectMessage("Impostare prima i Campi relativi alle coordinate X e Y");
    form->ButtonCampiValoriAggiuntivi->click();
    dialogs.ExpectMessage("Dati non sufficienti per la creazione del grafico!\rVerificare e correggere");
    form->ButtonVisualizza->click();

    form->EditDescrizione1->setCurrentText("QTA");
    // QTA is gone because it is now x; CITTA is missing because y takes numeric fields.
    EXPECT_EQ(Items(form->EditValore), QStringList({"IMPORTO", "COSTO"}));
    EXPECT_EQ(form->EditDescrAsseX->text(), "QTA");
    Choose(*form, "CITTA", "IMPORTO");
    EXPECT_EQ(form->EditDescrAsseY->text(), "IMPORTO");
    // Picks a type now so that the -1 checked further down proves the choice was cleared, not
    // merely never made.
    form->RadioGroup1->Voci[2]->click();

    // Additional fields make an x/y/z chart: the x/y group loses its choice.
    form->ButtonCampiValoriAggiuntivi->click();
    // The form has not been shown yet, so isVisible() would be false for its children whatever
    // their state. isVisibleTo() asks whether they would appear along with the form.
    EXPECT_TRUE(form->ListBox2->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ButtonVisualizza->isVisibleTo(form.get()));
    EXPECT_FALSE(form->EditValore->isEnabled());
    form->ButtonCancel->click();
    EXPECT_TRUE(form->ValoriAggiuntivi.isEmpty());
    EXPECT_TRUE(form->ButtonVisualizza->isVisibleTo(form.get()));
    AddValues(*form, {"COSTO", "QTA"});
    // The fields were passed as COSTO, QTA but come back in list order.
    EXPECT_EQ(form->ValoriAggiuntivi, QStringList({"QTA", "COSTO"}));
    EXPECT_FALSE(form->RadioGroup1->isEnabled());
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), -1);
    EXPECT_TRUE(form->RadioGroup2->isEnabled());
    EXPECT_EQ(form->ListBox1->count(), 2);

    // Another value field drops them: the x/y group is back with no type.
    form->EditValore->setCurrentText("COSTO");
    EXPECT_TRUE(form->ValoriAggiuntivi.isEmpty());
    EXPECT_TRUE(form->RadioGroup1->isEnabled());
    EXPECT_FALSE(form->RadioGroup2->isEnabled());
    // The type picked earlier was cleared by the additional fields and is not restored, so drawing
    // stops here.
    dialogs.ExpectMessage("Selezionare il tipo grafico da visualizzare!");
    form->ButtonVisualizza->click();
    form->show();
    SaveScreenshot(*form, "GraficoForm");
}

// Every type in both orientations reaches its template, which draws it.
TEST_F(GraficoTest, EveryTypeAndOrientationDraws)
{
    // xyz picks the radio group and whether additional fields are added; type is the button's
    // index in that group. The two names are the templates for orientation 0 and 1, without
    // extension. Where both are equal, as for QGr04B3, the type has a single template for both
    // orientations.
    struct Case {
        bool xyz;
        int type;
        const char* horizontal;
        const char* vertical;
    };
    const Case cases[] = {{false, 0, "QGr01N", "QGr01VN"}, {false, 1, "QGr02N3", "QGr02VN3"}, {false, 2, "QGr03L", "QGr03VL"},
        {false, 3, "QGr04B3", "QGr04B3"}, {false, 4, "QGr05T", "QGr05T"}, {true, 0, "QGr11N", "QGr11VN"},
        {true, 1, "QGr12N3", "QGr12VN3"}, {true, 2, "QGr13P", "QGr13VP"}, {true, 3, "QGr14P3", "QGr14VP3"},
        {true, 4, "QGr15P", "QGr15VP"}, {true, 5, "QGr16P3", "QGr16VP3"}, {true, 6, "QGr17L", "QGr17VL"},
        {true, 7, "QGr18A", "QGr18VA"}, {true, 8, "QGr19B", "QGr19B"}, {true, 9, "QGr20TF", "QGr20TF"},
        {true, 10, "QGr21TP", "QGr21TP"}};
    ScriptedDialogs dialogs;
    for (const Case& c : cases)
        for (int orientation : {0, 1}) {
            const QString expected = QString(orientation ? c.vertical : c.horizontal) + ".RPT";
            SCOPED_TRACE(expected.toStdString());
            auto form = Form();
            Choose(*form, "CITTA", "IMPORTO");
            form->EditTitolo->setText("Vendite per citta");
            form->EditDescrAsseZ->setText("Grandezze");
            // Must come before the type is clicked: the additional fields are what enables
            // RadioGroup2, and click() does nothing on a disabled button.
            if (c.xyz)
                AddValues(*form, {"QTA", "COSTO"});
            (c.xyz ? form->RadioGroup2 : form->RadioGroup1)->Voci[c.type]->click();
            form->RadioGroup3->Voci[orientation]->click();
            EXPECT_EQ(form->ModelloScelto(), expected);
            form->ButtonVisualizza->click();
            ASSERT_TRUE(form->UltimaFinestra());
            EXPECT_EQ(form->UltimaFinestra()->windowTitle(), "STAMPA GRAFICO");
            EXPECT_EQ(form->UltimaFinestra()->geometry().size(), QSize(550, 350));
            form->UltimaFinestra()->close();

            // Opens the template a second time, outside the dialog, and feeds it the form's table
            // and formulas, so that the series and title can be inspected directly.
            auto job = report::ChartJob::Open(BuildFolder() + "/report/" + expected);
            ASSERT_TRUE(job);
            job->SetTableLocation(form->PercorsoGrafTmp());
            job->SetFormula("Titolo", form->FormulaTitolo());
            job->SetFormula("DescrizioneX", form->FormulaDescrizione(form->EditDescrAsseX, "X"));
            job->SetFormula("DescrizioneY", form->FormulaDescrizione(form->EditDescrAsseY, "Y"));
            job->SetFormula("DescrizioneZ", form->FormulaDescrizione(form->EditDescrAsseZ, "Z"));
            job->Start();
            const auto chart = job->BuildChart();
            // The z description has no axis of its own and is joined to the title after a line
            // break, here for the x/y types as well.
            EXPECT_EQ(chart->title(), "Vendite per citta<br>Asse Z: Grandezze");
            // IMPORTO alone, or IMPORTO with QTA and COSTO.
            const int fields = c.xyz ? 3 : 1;
            const bool pie = expected.contains('T');
            // A bar chart keeps its value fields as sets inside one series, while the other types
            // have one series per field. With no series at all, value(0) is null, the cast fails
            // and the count below reports it.
            if (const auto* bars = qobject_cast<QAbstractBarSeries*>(chart->series().value(0))) {
                EXPECT_EQ(chart->series().size(), 1);
                EXPECT_EQ(bars->count(), fields);
            } else {
                EXPECT_EQ(chart->series().size(), fields);
            }
            if (!pie) {
                ASSERT_EQ(chart->axes().size(), 2);
                const Qt::Alignment categories = chart->axes(Qt::Horizontal)[0]->type() == QAbstractAxis::AxisTypeBarCategory
                    ? Qt::AlignBottom : Qt::AlignLeft;
                const bool sideways = expected.contains('V') || expected.startsWith("QGr04") || expected.startsWith("QGr19");
                EXPECT_EQ(categories, sideways ? Qt::AlignLeft : Qt::AlignBottom);
            }
            // Skips the second pass of types with one template, which would render the same
            // picture again. chopped(4) removes ".RPT", giving names such as Grafico_QGr01VN.png.
            if (orientation == 0 || expected.contains('V')) {
                const QImage image = job->Render(550, 350);
                image.save(BuildFolder() + "/screens/Grafico_" + QString(expected).chopped(4) + ".png");
            }
            // Closing the dialog deletes its temporary table, so this has to follow the rendering.
            form->reject();
        }
}

TEST_F(GraficoTest, OriginalOrderNumbersTheDescriptionsAgainForEachValueField)
{
    Fill(150);
    auto form = Form();
    Choose(*form, "CITTA", "IMPORTO");
    AddValues(*form, {"QTA", "COSTO"});
    form->RadioGroup2->Voci[2]->click();
    form->RadioGroup4->Voci[1]->click();
    form->ButtonVisualizza->click();
    form->UltimaFinestra()->close();
    const QStringList rows = GrafTmp(form->PercorsoGrafTmp());
    // 150 records times three value fields. An ASSERT, because the fixed indexes below would run
    // past a shorter list.
    ASSERT_EQ(rows.size(), 450);
    // Rows come in blocks, one per value field: 0 to 149 are IMPORTO, 150 to 299 QTA, 300 to 449
    // COSTO, and the number restarts at 001 in each. The zero padding makes text order equal
    // record order; without it "10." would sort before "2.".
    EXPECT_EQ(rows[0], "001.Torino|IMPORTO|10");
    EXPECT_EQ(rows[149], "150.Citta 149|IMPORTO|1500");
    EXPECT_EQ(rows[150], "001.Torino|QTA|1");
    EXPECT_EQ(rows[449], "150.Citta 149|COSTO|375");

    // "Ordina": the texts as they are; under 100 records two digits.
    form->RadioGroup4->Voci[0]->click();
    form->ButtonVisualizza->click();
    // The path is asked for again after a draw, as the form may have moved to another file name.
    // value() gives an empty string for a missing row, so a short table fails the comparison
    // instead of crashing.
    EXPECT_EQ(GrafTmp(form->PercorsoGrafTmp()).value(1), "Milano|IMPORTO|20");
    Fill(12);
    form->RadioGroup4->Voci[1]->click();
    form->ButtonVisualizza->click();
    // Twelve records need two digits; row 11 is worth 10 * 12 = 120.
    EXPECT_EQ(GrafTmp(form->PercorsoGrafTmp()).value(11), "12.Citta 11|IMPORTO|120");
}

TEST_F(GraficoTest, TheChartWindowSavesItsChartAsPdf)
{
    auto form = Form();
    Choose(*form, "CITTA", "IMPORTO");
    form->EditTitolo->setText("Vendite per citta");
    form->RadioGroup1->Voci[1]->click();
    form->ButtonVisualizza->click();
    ASSERT_TRUE(form->UltimaFinestra());
    auto* window = form->UltimaFinestra();
    EXPECT_TRUE(window->findChild<QPushButton*>("ButtonStampa"));
    const QString pdf = Path("grafico.pdf");
    ASSERT_TRUE(window->SavePdf(pdf));
    // The page as an image, for a look.
    QProcess pdftoppm;
    // Needs the pdftoppm tool on the search path; without it waitForFinished returns false.
    // -singlefile leaves the page number out of the output name, which is why GraficoStampa.png
    // can be read below.
    pdftoppm.start("pdftoppm", {"-png", "-r", "50", "-singlefile", pdf, BuildFolder() + "/screens/GraficoStampa"});
    ASSERT_TRUE(pdftoppm.waitForFinished(30000));
    EXPECT_EQ(pdftoppm.exitCode(), 0);
    // A missing or unreadable file loads as a null image of width 0.
    EXPECT_GT(QImage(BuildFolder() + "/screens/GraficoStampa.png").width(), 0);
    window->close();
}

TEST_F(GraficoTest, FormulasQuoteTheirTexts)
{
    auto form = Form();
    // Empty inputs still give a non-empty literal: a default title, and a single blank for an
    // axis.
    EXPECT_EQ(form->FormulaTitolo(), "'Senza titolo '");
    EXPECT_EQ(form->FormulaDescrizione(form->EditDescrAsseX, "X"), "' '");
    form->EditTitolo->setText("L'andamento dell'anno");
    form->EditDescrAsseY->setText("Importo");
    // Apostrophes inside the text are doubled, as a quote would otherwise end the literal;
    // FormulaText undoes this.
    EXPECT_EQ(form->FormulaTitolo(), "'L''andamento dell''anno'");
    EXPECT_EQ(form->FormulaDescrizione(form->EditDescrAsseY, "Y"), "'Asse Y: Importo'");
    EXPECT_EQ(report::ChartJob::FormulaText(form->FormulaTitolo()), "L'andamento dell'anno");
    // No buffer of the old engine: a long title arrives whole.
    const QString long_(300, u'x');
    form->EditTitolo->setText(long_);
    EXPECT_EQ(report::ChartJob::FormulaText(form->FormulaTitolo()), long_);
}

TEST_F(GraficoTest, AWrongBinFolderSaysSoAndAHeldTableMovesAside)
{
    QDir().mkpath(Path("lavoro/QUERY/RISPTMP/GRAFTMP"));
    const QString standard = Path("lavoro/QUERY/RISPTMP/GRAFTMP/GRAFTMP.DB");
    DesktopTable::Create(standard, {{"Descrizione1", DesktopField::Text, 20}});
    // Kept open until the test ends, which makes the form avoid the standard name.
    auto held = std::make_unique<DesktopTable>(standard, true, true);

    // A folder that was never created, so no template can be found in it.
    auto form = Form(Path("senzareport"));
    Choose(*form, "CITTA", "IMPORTO");
    form->RadioGroup1->Voci[0]->click();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("ATTENZIONE: directory bin errata o CRW non inizializzato");
    form->ButtonVisualizza->click();
    // Filled all the same, under the next free name, deleted on close.
    const QString other = form->PercorsoGrafTmp();
    EXPECT_NE(other, standard);
    EXPECT_EQ(GrafTmp(other).size(), 3);
    // Closing removes the form's own table and leaves the held one alone.
    form->reject();
    EXPECT_FALSE(DesktopTable::Exists(other));
    EXPECT_TRUE(DesktopTable::Exists(standard));
}

} // namespace

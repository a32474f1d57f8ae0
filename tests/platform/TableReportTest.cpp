/*
 * Writes one-row tables and a line of fixed text into a page spool and reads the operations of
 * page 0 back. The checks look at the font size, area and flags of those operations, so nothing
 * has to be painted. PrimaPagina gives the text operations and Testo picks one by its exact text;
 * widths are then measured with the report's own font.
 */
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include "platform/report/TableReport.h"

using namespace report;

namespace {

// The text operations of the first page of a list with one row.
std::vector<ReportOp> PrimaPagina(const TableLayout& layout, const QStringList& riga, bool totale = false)
{
    PageSpool spool(layout.page);
    TableWriter writer(layout, spool);
    if (totale)
        writer.Total("Totale parziale", riga);
    else
        writer.Row(riga);
    writer.Finish();
    std::vector<ReportOp> testi;
    const ReportPage pagina = spool.Page(0);
    for (const ReportOp& op : pagina.Ops())
        if (op.kind == ReportOp::Text)
            testi.push_back(op);
    return testi;
}

// The result points into ops, so the vector has to outlive it. The first match wins, and null
// means that no operation has exactly this text.
const ReportOp* Testo(const std::vector<ReportOp>& ops, const QString& testo)
{
    for (const ReportOp& op : ops)
        if (op.text == testo)
            return &op;
    return nullptr;
}

double Larghezza(const ReportOp& op)
{
    return QFontMetricsF(ReportFont(op.pointTenths / 10.0, op.bold)).horizontalAdvance(op.text);
}

TEST(TableReportSuite, DatesAmountsAndTitleWordsWiderThanTheirColumnShrinkInsteadOfBeingCut)
{
    TableLayout layout;
    layout.columns = {{"Data registrazione", "DATA", 1800, 0, 1, false}, {"Importo", "IMPORTO", 2000, 2, 1, false},
        {"Note", "NOTE", 3000, 0, 1, true}};
    const auto ops = PrimaPagina(layout, {"10/01/2025", "1.234.567,89", "Una nota lunga che va a capo"});
    for (const char* testo : {"10/01/2025", "1.234.567,89", "Data registrazione"}) {
        const ReportOp* op = Testo(ops, testo);
        ASSERT_NE(op, nullptr) << testo;
        EXPECT_LT(op->pointTenths, 100) << testo;
        // A title breaks between its words: its longest word fits.
        const QString parola = QString(testo).split(' ').last();
        EXPECT_LE(QFontMetricsF(ReportFont(op->pointTenths / 10.0, op->bold)).horizontalAdvance(parola),
            op->area.width()) << testo;
        // Only a text without spaces has to fit whole: the title may wrap, so its full width may
        // exceed the column.
        if (!QString(testo).contains(' ')) {
            EXPECT_LE(Larghezza(*op), op->area.width()) << testo;
        }
    }
    // What fits keeps the layout's size; a long text wraps at it.
    EXPECT_EQ(Testo(ops, "Importo")->pointTenths, 100);
    EXPECT_EQ(Testo(ops, "Una nota lunga che va a capo")->pointTenths, 100);
}

TEST(TableReportSuite, ATotalsCaptionSpansTheColumnsBeforeItsValuesOnOneLine)
{
    TableLayout layout;
    layout.columns = {{"Data", "DATA", 1200, 0, 1, false}, {"Rata", "RATA", 800, 2, 1, false},
        {"Importo", "IMPORTO", 1500, 2, 1, false}};
    const auto ops = PrimaPagina(layout, {"", "", "93,25"}, true);
    const ReportOp* didascalia = Testo(ops, "Totale parziale");
    ASSERT_NE(didascalia, nullptr);
    // The caption takes the two columns before the amount, 1200 + 800 = 2000, less the padding
    // once on each side of the joined area.
    EXPECT_EQ(didascalia->area.width(), 1200 + 800 - 2 * kCellPadding);
    EXPECT_EQ(didascalia->flags & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_FALSE(didascalia->flags & Qt::TextWordWrap);
    EXPECT_TRUE(didascalia->bold);
    ASSERT_NE(Testo(ops, "93,25"), nullptr);
}

} // namespace

TEST(TableReportSuite, ALineOfATextPageKeepsItsFixedPitchThroughTheSpool)
{
    ReportPage page;
    page.AddFixedText(QRect(100, 200, 18000, 300), 6.5, "|ID |NOME      |");
    PageSpool spool(QSize(21000, 29690));
    spool.Add(page);
    const auto ops = spool.Page(0).Ops();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, ReportOp::FixedText);
    EXPECT_EQ(ops[0].pointTenths, 65);
    EXPECT_EQ(ops[0].text, "|ID |NOME      |");
    // Every character as wide as the next: the columns of the page stay in line.
    const QFontMetricsF metrics(ReportFixedFont(6.5));
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance("|"), metrics.horizontalAdvance("W"));
}

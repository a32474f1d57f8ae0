/*
 * Checks how a report that has only column names, value kinds and row texts gets its titles, cell
 * texts, totals, heading lines and page geometry. The small text functions are tried with tables
 * of input and expected output. For the geometry a builder is given its columns, then fed rows
 * through Measure, and only then asked for the layout, since the widths depend on the texts seen.
 * Widths are compared with font metrics taken at the size the layout itself chose, so the checks
 * hold for whatever font is installed.
 */
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include "platform/report/GenericLayout.h"
#include "platform/report/ReportPage.h"

using namespace report;

namespace {

// A capital after a small letter or a digit starts a new word, which is put in lower case:
// "Rata2Importo" gives "Rata2 importo". A final run of capitals stays as it is ("Aliquota IVA"),
// and a name all in capitals is returned untouched, underscore included, while "Codice_Iva" has
// its underscore turned into a space.
TEST(GenericLayoutSuite, NamesReadAsWords)
{
    const std::pair<const char*, const char*> casi[] = {{"DataRegistrazione", "Data registrazione"},
        {"NRegistrazione", "N registrazione"}, {"CodiceInternoReg", "Codice interno reg"},
        {"DescrizioneSupplementare", "Descrizione supplementare"}, {"PiEstera", "Pi estera"}, {"Cf", "Cf"},
        {"IMPORTO", "IMPORTO"}, {"CLI_RAGSOC", "CLI_RAGSOC"}, {"Codice_Iva", "Codice iva"}, {"AliquotaIVA", "Aliquota IVA"},
        {"Rata2Importo", "Rata2 importo"}};
    for (const auto& [nome, atteso] : casi)
        EXPECT_EQ(ReadableName(nome), atteso) << nome;
}

// The input has a decimal comma and no thousands separators; the output gains the separators and
// is padded to the column's decimals, so "1234,5" becomes "1.234,50" with two and "1,5" becomes
// "1,500" with three. Text that is no number, such as "n/d", passes through unchanged, and empty
// stays empty rather than turning into a zero.
TEST(GenericLayoutSuite, AmountsShowTheirDecimalsInTheModulesFormat)
{
    const GenericColumn importo{"Dare", ValueKind::Amount, 2};
    const GenericColumn quantita{"Quantita", ValueKind::Amount, 3};
    // A whole number gets no thousands separators, and its zero is shown as blank, whereas an
    // amount of zero is printed as "0,00".
    const GenericColumn numero{"NRegistrazione", ValueKind::Whole};
    const struct {
        // A reference, so the columns above must outlive the table of cases.
        const GenericColumn& colonna;
        const char* testo;
        const char* atteso;
    } casi[] = {{importo, "822", "822,00"}, {importo, "1234,5", "1.234,50"}, {importo, "-7", "-7,00"},
        {importo, "0", "0,00"}, {importo, "", ""}, {importo, "n/d", "n/d"}, {quantita, "1,5", "1,500"},
        {numero, "12345", "12345"}, {numero, "0", ""}};
    for (const auto& caso : casi)
        EXPECT_EQ(GenericValue(caso.colonna, caso.testo), caso.atteso) << caso.testo;
    // The third decimal is rounded away: .891 becomes ",89".
    EXPECT_EQ(AmountText(1234567.891, 2), "1.234.567,89");
}

// Adding up running balances would give a meaningless figure, so an amount column whose name
// begins with "saldo", in either case, is left out. Whole numbers and texts are not totalled,
// whatever their name.
TEST(GenericLayoutSuite, AmountsAreTotalledButNotBalances)
{
    EXPECT_TRUE(Totalled({"Dare", ValueKind::Amount}));
    EXPECT_TRUE(Totalled({"IMPORTO", ValueKind::Amount}));
    EXPECT_FALSE(Totalled({"SaldoProg", ValueKind::Amount}));
    EXPECT_FALSE(Totalled({"SALDO", ValueKind::Amount}));
    EXPECT_FALSE(Totalled({"NRegistrazione", ValueKind::Whole}));
    EXPECT_FALSE(Totalled({"Causale", ValueKind::Text}));
}

// Letters make the difference: "Esercizio 2025" passes although it holds digits, while flags,
// dates as bare digits, amounts and the empty text are rejected.
TEST(GenericLayoutSuite, OnlyTextsAPersonReadsAreHeadings)
{
    EXPECT_TRUE(IsReadableText("ACME S.r.l."));
    EXPECT_TRUE(IsReadableText("Esercizio 2025"));
    for (const char* controllo : {"1", "0", "", "20240305", "12,50"})
        EXPECT_FALSE(IsReadableText(controllo)) << controllo;
}

// Pairs are joined by five spaces as long as the line fits the given width. With a width of 1
// nothing fits, yet each pair still gets a whole line of its own instead of being cut. A line feed
// inside a value becomes a space, so one value cannot break the line count.
TEST(GenericLayoutSuite, LabelledValuesShareLinesAndEmptyOnesAreLeftOut)
{
    const std::vector<std::pair<QString, QString>> coppie{{"Conto", "04001000001"}, {"RagSoc", "Rossi S.p.A."},
        {"PiEstera", ""}, {"Indirizzo", "Via Roma,\n12"}};
    EXPECT_EQ(LabelledLines(coppie, 100000, 9), QStringList({"Conto: 04001000001     Rag soc: Rossi S.p.A.     "
                                                              "Indirizzo: Via Roma, 12"}));
    EXPECT_EQ(LabelledLines(coppie, 1, 9),
        QStringList({"Conto: 04001000001", "Rag soc: Rossi S.p.A.", "Indirizzo: Via Roma, 12"}));
}

// A ledger's thirteen columns, measured on a few rows.
GenericLayoutBuilder Partitario(int righe)
{
    // The texts given to Measure are matched to these columns by position, so a column added here
    // needs a text at the same place below.
    GenericLayoutBuilder builder({{"DataRegistrazione", ValueKind::Date}, {"CodiceInternoReg", ValueKind::Whole},
        {"NRegistrazione", ValueKind::Whole}, {"Causale", ValueKind::Text},
        {"DescrizioneSupplementare", ValueKind::Text}, {"DescrizioneOperazione", ValueKind::Text},
        {"Dare", ValueKind::Amount}, {"Avere", ValueKind::Amount}, {"SaldoProg", ValueKind::Amount},
        {"ControPartita", ValueKind::Text}, {"NProtocollo", ValueKind::Whole}, {"DataDocumento", ValueKind::Date},
        {"NumeroDocumento", ValueKind::Text}});
    for (int i = 0; i < righe; ++i)
        builder.Measure({"10/01/2025", "1234", "56", "Fattura di vendita", "Merce consegnata al magazzino centrale",
            "Vendita di articoli vari al cliente Rossi S.p.A. di Milano", "1.220,00", "", "1.234.567,89",
            "DIVERSI", "12", "10/01/2025", "2025/0001"});
    return builder;
}

// The least width that holds the text on one line: its advance in the report font plus the padding
// on both sides. Titles are measured in bold, cell values in the regular face.
double Larghezza(const QString& testo, double punti, bool neretto)
{
    return QFontMetricsF(ReportFont(punti, neretto)).horizontalAdvance(testo) + 2 * kCellPadding;
}

TEST(GenericLayoutSuite, ManyColumnsTurnThePageAndKeepDatesAndAmountsWhole)
{
    const TableLayout layout = Partitario(3).Build({"ACME S.r.l.", "PARTITARIO DEL CONTO"});
    EXPECT_GT(layout.page.width(), layout.page.height()); // landscape
    int larghezza = 0;
    for (const ReportColumn& colonna : layout.columns)
        larghezza += colonna.width;
    // The sum of all columns has to fit in the page width less 730 at either side; a table any
    // wider would run into the margins.
    EXPECT_LE(larghezza, layout.page.width() - 2 * 730);
    EXPECT_EQ(layout.headings, QStringList({"ACME S.r.l.", "PARTITARIO DEL CONTO"}));
    // Finds a column by its field name and returns a copy. An unknown name yields a default
    // column, so a misspelt name shows up in the expectations that use it, not here.
    const auto colonna = [&](const char* nome) {
        for (const ReportColumn& c : layout.columns)
            if (c.field == nome)
                return c;
        return ReportColumn{};
    };
    EXPECT_EQ(colonna("DataRegistrazione").title, "Data registrazione");
    // A date broken over two lines is hard to read, so both date columns must hold ten characters
    // on one line and have wrapping off.
    for (const char* data : {"DataRegistrazione", "DataDocumento"}) {
        EXPECT_GE(colonna(data).width, Larghezza("10/01/2025", layout.fontPoints, false)) << data;
        EXPECT_FALSE(colonna(data).wrap) << data;
    }
    EXPECT_GE(colonna("SaldoProg").width, Larghezza("1.234.567,89", layout.fontPoints, false));
    EXPECT_EQ(colonna("SaldoProg").align, 2);
    EXPECT_FALSE(colonna("SaldoProg").wrap);
    // Every title word stands whole in its column.
    for (const ReportColumn& c : layout.columns)
        for (const QString& parola : c.title.split(' '))
            EXPECT_GE(c.width, Larghezza(parola, layout.fontPoints, true)) << parola.toStdString();
    // The short code keeps its line; the long description wraps.
    EXPECT_GE(colonna("ControPartita").width, Larghezza("DIVERSI", layout.fontPoints, false));
    // Thirteen columns cannot all have their natural width. The long description is the one that
    // gives way: it ends up narrower than its text on a single line and wraps.
    EXPECT_TRUE(colonna("DescrizioneOperazione").wrap);
    EXPECT_LT(colonna("DescrizioneOperazione").width,
        Larghezza("Vendita di articoli vari al cliente Rossi S.p.A. di Milano", layout.fontPoints, false));
    // The page number ends no higher than the table's lower limit and no lower than the page's
    // edge.
    EXPECT_GE(layout.pageNumberArea.bottom(), layout.tableBottom);
    EXPECT_LE(layout.pageNumberArea.bottom(), layout.page.height());
}

TEST(GenericLayoutSuite, AFewColumnsStayPortraitWithTheirTitlesOnOneLine)
{
    GenericLayoutBuilder builder({{"RATA", ValueKind::Whole}, {"SCADENZA", ValueKind::Date},
        {"IMPORTO", ValueKind::Amount}, {"NOTE", ValueKind::Text}});
    builder.Measure({"1", "31/12/2024", "100,25", "Prima rata del contratto di fornitura annuale"});
    // Total lines are measured like any other row, with blanks in the columns that have no total.
    builder.Measure({"", "", "93,25", ""}); // a total line
    const TableLayout layout = builder.Build({"Scadenze"});
    EXPECT_LT(layout.page.width(), layout.page.height());
    // With room to spare the font is not reduced from its normal size.
    EXPECT_EQ(layout.fontPoints, kGenericPoints);
    int larghezza = 0;
    for (const ReportColumn& colonna : layout.columns) {
        EXPECT_GE(colonna.width, Larghezza(colonna.title, layout.fontPoints, true)) << colonna.title.toStdString();
        larghezza += colonna.width;
    }
    // The long text takes what the others leave: the table spans the page.
    EXPECT_NEAR(larghezza, layout.page.width() - 2 * 730, 4);
    // The indices follow the order given to the constructor: 3 is the free text, 2 the amount.
    EXPECT_TRUE(layout.columns[3].wrap);
    EXPECT_FALSE(layout.columns[2].wrap);
}

} // namespace

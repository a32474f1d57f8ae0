#include <gtest/gtest.h>

#include "web/RegoleImportiNegozio.h"

using namespace negozio;

namespace {

const QList<CodiceIva> Archivio {{0, "300"}, {22, "22"}, {10, "10"}, {4, "4"}, {21, "21"}, {5, "5"}};

// The rate a price and its tax give is the one the shop charged, whatever
// the rounding of the figures it kept; a price of nothing tells no rate.
TEST(RegoleImportiNegozio, ARateFromAmountsFindsTheCodesWithinItsRounding)
{
    const struct {
        const char* caso;
        double netto, imposta, arrotondamento;
        QStringList codici;
    } casi[] = {
        {"22 % to four decimals", 4.1667, 0.9167, 0.00005, {"22"}},
        {"10 % of a cent price", 0.01, 0.001, 0.00005, {"10"}},
        {"no tax", 30, 0, 0.005, {"300"}},
        {"a price of nothing", 0, 0, 0.005, {}},
        {"a price below the rounding", 0.004, 0.001, 0.005, {}},
        {"4 and 5 both fit cents", 0.5, 0.02, 0.005, {"4", "5"}},
        {"a negative row", -25, -2.5, 0.00005, {"10"}},
        {"a rate of no code", 30, 1.8, 0.00005, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(CodiciDellAliquota(Archivio, AliquotaDaImporti(c.netto, c.imposta, c.arrotondamento)), c.codici);
    }
}

TEST(RegoleImportiNegozio, ARateKeptAsANumberIsThatRate)
{
    const struct {
        const char* testo;
        bool nota;
        QStringList codici;
    } casi[] = {{"22.000", true, {"22"}}, {"0", true, {"300"}}, {"", false, {}}, {"x", false, {}}, {"21.995", true, {"22"}}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        const Aliquota aliquota = AliquotaDaTesto(c.testo);
        EXPECT_EQ(aliquota.nota, c.nota);
        EXPECT_EQ(CodiciDellAliquota(Archivio, aliquota), c.codici);
    }
}

// A discount spreads over the codes in proportion to their amounts, and its
// shares add up to it to the cent.
TEST(RegoleImportiNegozio, ADiscountSpreadsOverTheCodesToTheCent)
{
    const struct {
        const char* caso;
        double sconto;
        QList<ImportoCodice> imponibili, quote;
    } casi[] = {
        {"two codes", 10, {{"10", 25}, {"22", 30}}, {{"10", 4.55}, {"22", 5.45}}},
        {"one code", 2.5, {{"10", 25}}, {{"10", 2.5}}},
        {"three equal thirds", 1, {{"4", 10}, {"10", 10}, {"22", 10}}, {{"4", 0.34}, {"10", 0.33}, {"22", 0.33}}},
        {"rounded to the cent first", 0.005, {{"22", 10}}, {{"22", 0.01}}},
        {"nothing to spread over", 5, {}, {}},
        {"amounts of nothing", 5, {{"22", 0}}, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        const QList<ImportoCodice> quote = RipartisciSconto(c.sconto, c.imponibili);
        EXPECT_EQ(quote, c.quote);
        double somma = 0;
        for (const ImportoCodice& quota : quote)
            somma += quota.importo;
        if (!quote.isEmpty())
            EXPECT_NEAR(somma, c.sconto, 0.0051);
    }
}

} // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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
        // A fee taken off a unit tax that never held it.
        {"a tax below nothing", 10, 1 - 3.2, 0.00005, {}},
        {"a credit row's tax of the price's sign", -10, 1, 0.00005, {}},
        {"22 % to the cent", 2.35, 0.52, 0.005, {"22"}},
        {"4 % to the cent", 0.95, 0.04, 0.005, {"4"}},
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
        if (!quote.isEmpty()) {
            EXPECT_NEAR(somma, c.sconto, 0.0051);
        }
    }
}

} // namespace

namespace {

// A rate takes a code of that rate only: the lowest-numbered of its codes,
// the rate the shop kept on the row settling a tie its figures leave.
TEST(RegoleImportiNegozio, ARateTakesTheLowestCodeOfItsOwnRate)
{
    const QList<CodiceIva> archivio {{0, "300"}, {0, "301"}, {22, "22"}, {22, "122"}, {4, "404"}, {4, "4"}, {5, "5"}};
    Aliquota mezzo = AliquotaDaImporti(0.5, 0.02, 0.005); // 4 % and 5 % both fit cents
    Aliquota dichiarata = mezzo;
    dichiarata.dichiarata = 5;
    const struct {
        const char* caso;
        Aliquota aliquota;
        const char* codice;
        QStringList codici;
    } casi[] = {
        {"0 % of two natures", AliquotaDaTesto("0"), "300", {"300", "301"}},
        {"a second 22 %", AliquotaDaTesto("22"), "22", {"22", "122"}},
        {"codes sorted as numbers", AliquotaDaTesto("4"), "4", {"4", "404"}},
        {"the shop's own rate settles a tie", dichiarata, "5", {"5"}},
        {"no rate of the company", AliquotaDaTesto("7"), "", {}},
        {"no rate at all", Aliquota {}, "", {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        const CodiceScelto scelto = ScegliCodiceIva(archivio, c.aliquota);
        EXPECT_EQ(scelto.codice, c.codice);
        EXPECT_EQ(scelto.codici, c.codici);
    }
    EXPECT_EQ(TestoAliquota(AliquotaDaImporti(30, 0, 0.005)), "0");
}

TEST(RegoleImportiNegozio, CurrenciesWeightsAndRatesAreConvertedAndCompared)
{
    EXPECT_EQ(ConvertiImporto(37.5, 1.25), 30);
    EXPECT_EQ(ConvertiImporto(9.63, 1.25), 7.7);
    EXPECT_EQ(DifferenzeIva({{10, 1.25}, {22, 6.6}}, {{10, 1.251}, {22, 6.6}}), QList<DifferenzaIva>());
    EXPECT_EQ(DifferenzeIva({{10, 0.42}}, {{22, 0.92}}), QList<DifferenzaIva>({{10, 0.42, 0}, {22, 0, 0.92}}));
}

// A weight unit as shops spell it, whatever its case, blanks and final dot.
TEST(RegoleImportiNegozio, WeightUnitsAreReadAsShopsSpellThem)
{
    const struct {
        double chili;
        QStringList unita;
    } casi[] = {
        {1, {"kg", " KG ", "\tkg\r\n", "Kg.", "kgs", "KGS.", "k g", "kilo", "chilo", "chili", "kilogram", "Kilograms", "chilogrammo",
                "Chilogrammi", "kilogramme"}},
        {0.001, {"g", "G.", "gr", "gr.", "grs", "gram", "grams", "grammo", "grammi", "Grammi", "gramme"}},
        {0.45359237, {"lb", "lbs", "Lbs.", "pound", "pounds", "libbra", "libbre"}},
        {0.028349523125, {"oz", "OZ.", "ozs", "ounce", "ounces", "oncia", "once"}},
        {1000, {"t", "tonnellate"}},
        {0.000001, {"mg", "milligrammi"}},
    };
    for (const auto& c : casi)
        for (const QString& unita : c.unita) {
            SCOPED_TRACE(unita.toStdString());
            EXPECT_EQ(ChiliPerUnita(unita), c.chili);
        }
    for (const char* unita : {"", " ", ".", "stone", "kgg", "g..", "libbre e once", "litri"}) {
        SCOPED_TRACE(unita);
        EXPECT_FALSE(ChiliPerUnita(unita));
    }
}

// Rates the shop records under one name are compared as one: a right order
// tells nothing, a wrong one names them all.
TEST(RegoleImportiNegozio, RatesTheShopDoesNotTellApartAreComparedTogether)
{
    const struct {
        const char* caso;
        QList<ImpostaAliquota> negozio, ordine;
        QList<DifferenzaIva> differenze;
    } casi[] = {
        {"two lines of one name, right", {{10, 2.5, {22}}, {10, 7.7, {22}}}, {{10, 2.5}, {22, 7.7}}, {}},
        {"a name of two rates, one charged", {{10, 7.7, {22}}}, {{22, 7.7}}, {}},
        {"the group differs", {{10, 2.5, {22}}, {4, 0.4}}, {{10, 2.4}, {22, 0}, {4, 0.5}},
            {{4, 0.4, 0.5}, {10, 2.5, 2.4, {22}}}},
        {"groups that share a rate join", {{4, 1, {10}}, {10, 2, {22}}}, {{4, 1}, {22, 2}}, {}},
        {"a rate the group lacks", {{10, 2.5, {22}}}, {{10, 2.5}, {5, 1}}, {{5, 0, 1}}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(DifferenzeIva(c.negozio, c.ordine), c.differenze);
    }
}

// Over generated prices and rates of the company, an amount's tax rounded to
// the cent (a wrapping, a price rounded with its tax) or to six decimals
// gives back the rate it was computed at: within the figures, the nearest.
TEST(RegoleImportiNegozio, ARateComputedIntoRoundedFiguresIsRecovered)
{
    const QList<CodiceIva> archivio {{0, "300"}, {4, "4"}, {5, "5"}, {10, "10"}, {21, "21"}, {22, "22"}};
    std::mt19937 generatore(97);
    std::uniform_int_distribution<int> milionesimi(1010000, 999990000), quale(0, int(archivio.size()) - 1);
    for (int prova = 0; prova < 20000; ++prova) {
        const double aliquota = archivio[quale(generatore)].aliquota;
        const double prezzo = milionesimi(generatore) / 1e6;
        // Both to six decimals; the price with tax to the cent; both to the cent.
        for (const auto& [decimaliNetto, decimaliLordo] : {std::pair {6, 6}, {6, 2}, {2, 2}}) {
            const QString netto = QString::number(prezzo, 'f', decimaliNetto);
            const QString lordo = QString::number(netto.toDouble() * (1 + aliquota / 100), 'f', decimaliLordo);
            const Aliquota letta = AliquotaDaImporti(netto.toDouble(), lordo.toDouble() - netto.toDouble(),
                ArrotondamentoImporti({netto, lordo}, 6));
            const std::string figure = (netto + " " + lordo).toStdString();
            ASSERT_LE(letta.minima, aliquota + 1e-9) << figure;
            ASSERT_GE(letta.massima, aliquota - 1e-9) << figure;
            ASSERT_EQ(ScegliCodiceIva(archivio, letta).aliquota, aliquota) << figure;
        }
    }
    EXPECT_EQ(ArrotondamentoImporti({"2.350000", "2.867000"}, 6), 0.005);
    EXPECT_EQ(ArrotondamentoImporti({"2.351000", "2.868220"}, 6), 0.0000005);
}

} // namespace

namespace {

// An order's amounts are read as euros by what the order recorded of its
// currency; where the reading needs a setting the shop may have changed since
// (its default currency, the rates it keeps), a setting that does not show
// the order was in euros tells the order, which is not imported. OpenCart
// keeps an order's amounts in its default of the time (the currency only
// showed them); PrestaShop keeps them in the order's currency, with its rate
// to that default.
TEST(RegoleImportiNegozio, AnOrdersAmountsAreEurosOnlyWhereItsOwnFactsShowIt)
{
    const QList<ValoreValuta> euro {{"EUR", 1}, {"USD", 1.25}};
    const QList<ValoreValuta> dollaro {{"USD", 1}, {"EUR", 0.8}};
    const QList<ValoreValuta> treValute {{"EUR", 1}, {"USD", 1.08}, {"GBP", 0.85}};
    const QString dubbio = "non si sa se allora teneva i suoi importi in EUR, ordine non importato";
    const QString allora = "con la valuta del negozio di allora, ";
    const struct {
        const char* caso;
        ValutaRegistrata ordine;
        const char* predefinita; // the shop's default today
        QList<ValoreValuta> valute;
        double importo; // an amount as the order recorded it
        double inEuro;  // the amount in euros, when it can be read so
        QString motivo; // else what the order is told
    } casi[] = {
        {"OpenCart: the euro at 1", {"EUR", 1, false}, "EUR", euro, 79.3, 79.3, {}},
        {"OpenCart: the euro at 1, the default since the dollar", {"EUR", 1, false}, "USD", dollaro, 79.3, 79.3, {}},
        {"OpenCart: dollars shown on a euro shop", {"USD", 1.25, false}, "EUR", euro, 79.3, 79.3, {}},
        {"OpenCart: dollars at a rate that moved since", {"USD", 1.19, false}, "EUR", euro, 79.3, 79.3, {}},
        {"OpenCart: dollars at 1, the default since the euro", {"USD", 1, false}, "EUR", euro, 79.3, 0,
            "ordine in USD al cambio 1 " + allora + "e oggi il cambio di USD con EUR è 1,25: " + dubbio},
        {"OpenCart: euro shown on a dollar shop", {"EUR", 0.7066, false}, "USD", dollaro, 79.3, 0,
            "ordine in EUR al cambio 0,7066 " + allora + "che quindi non era l'euro: importi non in EUR, ordine non importato"},
        {"OpenCart: euro shown on a dollar shop, the default since the euro", {"EUR", 0.70660001, false}, "EUR", euro, 79.3,
            0, "ordine in EUR al cambio 0,7066 " + allora + "che quindi non era l'euro: importi non in EUR, ordine non importato"},
        {"OpenCart: dollars on a dollar shop", {"USD", 1, false}, "USD", dollaro, 79.3, 0,
            "ordine in USD al cambio 1 " + allora + "e oggi il negozio tiene i suoi importi in USD: " + dubbio},
        {"OpenCart: a shop naming no default", {"USD", 1.25, false}, "", euro, 79.3, 0,
            "ordine in USD al cambio 1,25 " + allora + "e oggi il negozio non indica la sua valuta: " + dubbio},
        {"OpenCart: a currency the shop no longer keeps", {"GBP", 0.85, false}, "EUR", euro, 79.3, 0,
            "ordine in GBP al cambio 0,85 " + allora + "e oggi il negozio non ha il cambio di GBP: " + dubbio},
        {"OpenCart: dollars under a pound default of the time", {"USD", 1.27, false}, "EUR", treValute, 79.3, 0,
            "ordine in USD al cambio 1,27 " + allora + "e oggi il cambio di USD con EUR è 1,08: " + dubbio},
        {"OpenCart: a rate far from any the shop keeps", {"USD", 2, false}, "EUR", euro, 79.3, 0,
            "ordine in USD al cambio 2 " + allora + "e oggi il cambio di USD con EUR è 1,25: " + dubbio},
        {"OpenCart: no rate", {"USD", 0, false}, "EUR", euro, 79.3, 0,
            "ordine in USD senza il cambio con la valuta del negozio: ordine non importato"},
        {"PrestaShop: euros", {"EUR", 1, true}, "EUR", euro, 79.3, 79.3, {}},
        {"PrestaShop: euros in a shop of a dollar default", {"EUR", 0.8, true}, "USD", dollaro, 79.3, 79.3, {}},
        {"PrestaShop: dollars at their rate", {"USD", 1.25, true}, "EUR", euro, 99.13, 79.3, {}},
        {"PrestaShop: dollars at a rate of six decimals", {"USD", 1.123457, true}, "EUR", euro, 89.09, 79.3, {}},
        {"PrestaShop: dollars at 1, the default since the euro", {"USD", 1, true}, "EUR", euro, 79.3, 0,
            "ordine in USD al cambio 1 " + allora + "e oggi il cambio di USD con EUR è 1,25: " + dubbio},
        {"PrestaShop: dollars of a shop whose own default is the dollar", {"USD", 1, true}, "USD", dollaro, 79.3, 0,
            "ordine in USD al cambio 1 " + allora + "e oggi il negozio tiene i suoi importi in USD: " + dubbio},
        {"PrestaShop: a currency the shop no longer has", {"", 1.25, true}, "EUR", euro, 79.3, 0,
            "ordine in una valuta che il negozio non ha più: ordine non importato"},
        {"PrestaShop: no rate", {"USD", 0, true}, "EUR", euro, 79.3, 0,
            "ordine in USD senza il cambio con la valuta del negozio: ordine non importato"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        const ValutaOrdine lettura = ImportiInEuro(c.ordine, c.predefinita, c.valute);
        EXPECT_EQ(lettura.motivo, c.motivo);
        if (c.motivo.isEmpty()) {
            EXPECT_EQ(lettura.codice == ValutaAzienda ? c.importo : ConvertiImporto(c.importo, lettura.cambio), c.inEuro);
        }
    }
}

// The same as a property: orders placed under a default of any of a shop's
// currencies, read after the shop changed its default and its rates moved
// (less than its currencies are apart), are either read as euros from a
// euro default, to the cent, or told; never foreign figures as euros.
TEST(RegoleImportiNegozio, NoOrderOfAnotherDefaultIsReadAsEuros)
{
    // Each currency's value against the euro, all some 6 % apart or more.
    const QList<ValoreValuta> mercato {{"EUR", 1}, {"USD", 1.1}, {"GBP", 0.85}, {"CHF", 0.94}, {"JPY", 160}};
    std::mt19937 caso(97);
    auto una = [&] { return mercato[std::uniform_int_distribution<qsizetype>(0, mercato.size() - 1)(caso)]; };
    auto mossa = [&] { return std::uniform_real_distribution<double>(0.99, 1.01)(caso); };
    // The values against `base` of the market moved a little, the base's own at 1.
    auto valori = [&](const ValoreValuta& base) {
        QList<ValoreValuta> valute;
        for (const ValoreValuta& valuta : mercato)
            valute.append({valuta.codice, valuta.codice == base.codice ? 1 : valuta.valore / base.valore * mossa()});
        return valute;
    };
    int inEuro = 0, detti = 0;
    for (int i = 0; i < 5000; ++i) {
        const ValoreValuta allora = una(), oggi = una(), cliente = una();
        const QList<ValoreValuta> valoriAllora = valori(allora);
        double cambio = 1;
        for (const ValoreValuta& valuta : valoriAllora)
            if (valuta.codice == cliente.codice)
                cambio = valuta.valore;
        for (const bool importiInValuta : {false, true}) {
            SCOPED_TRACE(QString("%1 %2 under %3, read under %4").arg(importiInValuta ? "PrestaShop" : "OpenCart",
                cliente.codice, allora.codice, oggi.codice).toStdString());
            // The order's amounts: 100 euros in the shop's default of the time, as the shop recorded them.
            const double inBase = std::round(100 / allora.valore * 100) / 100;
            const double importo = importiInValuta ? std::round(inBase * cambio * 100) / 100 : inBase;
            const ValutaOrdine lettura
                = ImportiInEuro({cliente.codice, std::round(cambio * 1e6) / 1e6, importiInValuta}, oggi.codice, valori(oggi));
            if (!lettura.motivo.isEmpty()) {
                ++detti;
                continue;
            }
            ++inEuro;
            const double letto = lettura.codice == ValutaAzienda ? importo : ConvertiImporto(importo, lettura.cambio);
            EXPECT_TRUE(allora.codice == ValutaAzienda || (importiInValuta && cliente.codice == ValutaAzienda));
            EXPECT_NEAR(letto, importiInValuta && cliente.codice == ValutaAzienda ? importo : 100, 0.011);
        }
    }
    EXPECT_GT(inEuro, 0);
    EXPECT_GT(detti, 0);
}

} // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "web/shops/RegoleImportiNegozio.h"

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

// An order's amounts are euros only where the shop's own records show the
// euro was its default when the order was placed: its shop's own setting
// unchanged since before it, else the order itself at rate 1, else the
// nearest records of the default on both sides of it. The case names say
// what today's table holds: none of it is read. Each refusal either names
// the later record that lets the order in, and that record does, or says
// the order waits for the operator, and no later order changes that.
TEST(RegoleImportiNegozio, AnOrdersAmountsAreEurosOnlyWhereTheShopsRecordsAroundItShowIt)
{
    const QString allora = " con la valuta del negozio di allora, che ";
    const QString attesa = ", " + AttesaOperatore;
    const QString promessa = ", lo sarà dopo un ordine successivo al cambio 1 in EUR";
    const QDateTime quando(QDate(2015, 5, 1), QTime(10, 0));
    auto ordine = [&](const char* numero, const char* codice, double cambio = 1, int giorni = 0) {
        return std::optional(TestimoneValuta {numero, codice, cambio, quando.addDays(giorni)});
    };
    const auto euroPrima = ordine("10", "EUR", 1, -3), euroDopo = ordine("14", "EUR", 1, 3);
    const QDateTime installato(QDate(2014, 3, 1), QTime(9, 0)), cambiato(QDate(2015, 6, 1), QTime(9, 0));
    auto impostazione = [&](const char* codice, bool propria, const char* di = "del negozio", QDateTime dal = {}) {
        return std::optional(ImpostazioneValuta {codice, dal.isValid() ? dal : installato, propria,
            QString("PS_CURRENCY_DEFAULT ") + di});
    };
    const auto propriaEuro = impostazione("EUR", true);
    const QString daSempre = "PS_CURRENCY_DEFAULT del negozio, così dal 01/03/2014 09:00:00";
    const QDateTime futuro(QDate(2031, 1, 1), QTime(9, 0)), visto(QDate(2015, 4, 1), QTime(8, 0));
    // A run's sighting of the euro, the newest order then `ultimo` (the order in hand is 12).
    auto vistoEuro = [&](qint64 ultimo) { return std::optional(Avvistamento {"EUR", {}, ultimo, {}, visto}); };
    const std::optional<TestimoneValuta> nessuno;
    const std::optional<ImpostazioneValuta> senza;
    const struct {
        const char* caso;
        ValutaRegistrata ordine;
        std::optional<ImpostazioneValuta> impostazione;
        std::optional<TestimoneValuta> prima, dopo;
        double importo; // an amount as the order recorded it
        double inEuro;  // the amount in euros, when it can be read so
        QString motivo; // else what the order is told
        bool cercati = true; // whether the rule looked up the records around the order (all but those it needs not read)
        std::optional<Avvistamento> vistoPrima = {}, vistoDopo = {};
    } casi[] = {
        {"OpenCart: the euro at 1, itself", {"EUR", 1, false, quando}, senza, nessuno, nessuno, 79.3, 79.3, {}, false},
        {"OpenCart: the euro a hair below 1, itself", {"EUR", 0.99999999, false, quando}, senza, nessuno, nessuno, 79.3, 79.3,
            {}, false},
        {"OpenCart: always in euros, dollars shown at 1.25, the dollar at 1.05 today", {"USD", 1.25, false, quando}, senza,
            euroPrima, euroDopo, 79.3, 79.3, {}},
        {"OpenCart: always in euros, francs shown at a rate 4 % off today's", {"CHF", 1.0412, false, quando}, senza,
            euroPrima, euroDopo, 79.3, 79.3, {}},
        {"OpenCart: the newest order, the euro the default today", {"USD", 1.25, false, quando},
            std::optional(ImpostazioneValuta {"EUR", {}, false, "config_currency del negozio"}), euroPrima, nessuno, 79.3,
            79.3, {}},
        {"OpenCart: the newest order, no setting", {"USD", 1.25, false, quando}, senza, euroPrima, nessuno, 79.3, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (ordine 10 al cambio 1) e dopo nessun ordine al cambio 1 la indica: ordine non importato"
                + promessa},
        {"OpenCart: the newest order, the dollar the default today", {"USD", 1.25, false, quando},
            std::optional(ImpostazioneValuta {"GBP", {}, false, "config_currency del negozio"}), euroPrima, nessuno, 79.3, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (ordine 10 al cambio 1) e dopo era GBP (config_currency del negozio, oggi): il negozio"
                  " l'ha cambiata tra i due, non si sa se era EUR, ordine non importato"
                + attesa},
        {"OpenCart: the shop's first orders, none at 1 before", {"USD", 1.25, false, quando}, senza, nessuno, euroDopo, 79.3,
            0,
            "ordine in USD al cambio 1,25" + allora
                + "prima nessun ordine al cambio 1 la indica e dopo era EUR (ordine 14 al cambio 1): non si sa se era EUR,"
                  " ordine non importato"
                + attesa},
        {"OpenCart: dollars at 1, the default since the euro", {"USD", 1, false, quando}, senza, nessuno, nessuno, 79.3, 0,
            "ordine in USD al cambio 1" + allora + "quindi era USD: importi non in EUR, ordine non importato" + attesa, false},
        {"OpenCart: dollars a hair above 1", {"USD", 1.00000001, false, quando}, senza, nessuno, nessuno, 79.3, 0,
            "ordine in USD al cambio 1" + allora + "quindi era USD: importi non in EUR, ordine non importato" + attesa, false},
        {"OpenCart: euro shown on a dollar shop", {"EUR", 0.7066, false, quando}, senza, nessuno, nessuno, 79.3, 0,
            "ordine in EUR al cambio 0,7066" + allora + "quindi non era l'euro: importi non in EUR, ordine non importato"
                + attesa,
            false},
        {"OpenCart: pounds between dollar orders a hair from 1, the euro's today", {"GBP", 0.7, false, quando}, senza,
            ordine("5", "USD", 0.99999999, -2), ordine("9", "USD", 1.00000001, 2), 79.3, 0,
            "ordine in GBP al cambio 0,7" + allora
                + "prima era USD (ordine 5 al cambio 1) e dopo era USD (ordine 9 al cambio 1): importi in USD, non in EUR,"
                  " ordine non importato"
                + attesa},
        {"OpenCart: a switch from the dollar between two orders", {"GBP", 0.85, false, quando}, senza,
            ordine("10", "USD", 1, -1), euroDopo, 79.3, 0,
            "ordine in GBP al cambio 0,85" + allora
                + "prima era USD (ordine 10 al cambio 1) e dopo era EUR (ordine 14 al cambio 1): il negozio l'ha cambiata tra"
                  " i due, non si sa se era EUR, ordine non importato"
                + attesa},
        {"OpenCart: an order before it shown in euro at another rate", {"USD", 1.25, false, quando}, senza,
            ordine("8", "EUR", 0.8, -1), euroDopo, 79.3, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima non era EUR (ordine 8 in EUR al cambio 0,8) e dopo era EUR (ordine 14 al cambio 1): il negozio l'ha"
                  " cambiata tra i due, non si sa se era EUR, ordine non importato"
                + attesa},
        {"OpenCart: no rate", {"USD", 0, false, quando}, senza, nessuno, nessuno, 79.3, 0,
            "ordine in USD senza il cambio con la valuta del negozio: ordine non importato" + attesa, false},
        {"OpenCart: a rate that is no number", {"USD", std::nan(""), false, quando}, senza, euroPrima, euroDopo, 79.3, 0,
            "ordine in USD senza il cambio con la valuta del negozio: ordine non importato" + attesa, false},
        {"PrestaShop: euros", {"EUR", 1, true, quando}, senza, nessuno, nessuno, 79.3, 79.3, {}, false},
        {"PrestaShop: euros in a shop of a dollar default", {"EUR", 0.8, true, quando}, impostazione("USD", true),
            ordine("40", "USD"), ordine("41", "USD"), 79.3, 79.3, {}, false},
        {"PrestaShop: always in euros, dollars at 1.25, the dollar at 1.05 today", {"USD", 1.25, true, quando}, senza,
            euroPrima, euroDopo, 99.13, 79.3, {}},
        {"PrestaShop: always in euros, a lira fallen by a third since", {"TRY", 3.2, true, quando}, senza, euroPrima,
            euroDopo, 253.76, 79.3, {}},
        // The setting decides nothing alone: one more record after the order lets it in.
        {"PrestaShop: the setting unchanged since before the first order", {"USD", 1.123457, true, quando}, propriaEuro,
            nessuno, nessuno, 89.09, 0,
            "ordine in USD al cambio 1,123457" + allora + "era EUR (" + daSempre
                + "), prima nessun ordine al cambio 1 la indica e dopo nessun ordine al cambio 1 la indica: ordine non"
                  " importato"
                + promessa},
        {"PrestaShop: the setting unchanged since before the order, a sighting after it", {"USD", 1.123457, true, quando},
            propriaEuro, nessuno, nessuno, 89.09, 79.3, {}, true, std::nullopt, vistoEuro(20)},
        // The localization pack left the dollar at 1.000000, never refreshed:
        // the orders at 1 show the dollar, the setting the euro.
        {"PrestaShop: the setting unchanged, beside dollar orders left at par", {"GBP", 0.85, true, quando}, propriaEuro,
            ordine("11", "USD", 1, -1), ordine("12", "USD", 1, 1), 67.41, 0,
            "ordine in GBP al cambio 0,85" + allora + "era EUR (" + daSempre
                + "), prima era USD (ordine 11 al cambio 1) e dopo era USD (ordine 12 al cambio 1): non concordano, non si"
                  " sa se era EUR, ordine non importato"
                + attesa},
        {"PrestaShop: a dollar order left at par, the setting unchanged", {"USD", 1, true, quando}, propriaEuro, nessuno,
            nessuno, 79.3, 0,
            "ordine in USD al cambio 1" + allora + "quindi era USD ed era EUR (" + daSempre
                + "): non concordano, non si sa se era EUR, ordine non importato" + attesa,
            false},
        {"PrestaShop: the setting unchanged since before a dollar order older than its change", {"GBP", 0.85, true, quando},
            propriaEuro, std::optional(TestimoneValuta {"3", "USD", 1, installato.addDays(-10)}), euroDopo, 67.41, 79.31, {}},
        {"PrestaShop: the shop's own dollar row, euro orders around", {"GBP", 0.79, true, quando}, impostazione("USD", true),
            euroPrima, euroDopo, 62.65, 0,
            "ordine in GBP al cambio 0,79" + allora
                + "era USD (PS_CURRENCY_DEFAULT del negozio, così dal 01/03/2014 09:00:00), prima era EUR (ordine 10 al"
                  " cambio 1) e dopo era EUR (ordine 14 al cambio 1): non concordano, non si sa se era EUR, ordine non"
                  " importato"
                + attesa},
        // Changed in the very second the order was placed: which came first
        // the shop does not say.
        {"PrestaShop: the setting changed in the order's second", {"USD", 1.25, true, quando},
            impostazione("EUR", true, "del negozio", quando), euroPrima, euroDopo, 99.13, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (ordine 10 al cambio 1) e dopo non si sa (PS_CURRENCY_DEFAULT del negozio cambiata il"
                  " 01/05/2015 10:00:00, dopo l'ordine): non si sa se era EUR, ordine non importato"
                + attesa},
        {"PrestaShop: the setting dated ahead of the shop's clock", {"USD", 1.25, true, quando},
            std::optional(ImpostazioneValuta {"EUR", futuro, true, "PS_CURRENCY_DEFAULT del negozio", true}), euroPrima,
            euroDopo, 99.13, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (ordine 10 al cambio 1) e dopo non si sa (PS_CURRENCY_DEFAULT del negozio cambiata il"
                  " 01/01/2031 09:00:00, data avanti all'orologio del negozio): non si sa se era EUR, ordine non importato"
                + attesa},
        {"OpenCart: between two sightings of the euro, no order at 1 around", {"USD", 1.25, false, quando}, senza, nessuno,
            nessuno, 79.3, 79.3, {}, true, vistoEuro(5), vistoEuro(20)},
        {"OpenCart: a sighting of the euro before, the dollar today", {"USD", 1.25, false, quando},
            std::optional(ImpostazioneValuta {"USD", {}, false, "config_currency del negozio"}), nessuno, nessuno, 79.3, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (vista dall'importazione del 01/04/2015 08:00:00) e dopo era USD (config_currency del"
                  " negozio, oggi): il negozio l'ha cambiata tra i due, non si sa se era EUR, ordine non importato"
                + attesa,
            true, vistoEuro(5)},
        {"OpenCart: the euro before, a sighting of the dollar after", {"USD", 1.25, false, quando}, senza, euroPrima, nessuno,
            79.3, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (ordine 10 al cambio 1) e dopo era GBP (vista dall'importazione del 01/04/2015 08:00:00):"
                  " il negozio l'ha cambiata tra i due, non si sa se era EUR, ordine non importato"
                + attesa,
            true, std::nullopt, Avvistamento {"GBP", {}, 20, {}, visto}},
        {"OpenCart: the sighting nearer than the order after it", {"USD", 1.25, false, quando}, senza, euroPrima,
            ordine("30", "EUR", 1, 3), 79.3, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (ordine 10 al cambio 1) e dopo era GBP (vista dall'importazione del 01/04/2015 08:00:00):"
                  " il negozio l'ha cambiata tra i due, non si sa se era EUR, ordine non importato"
                + attesa,
            true, std::nullopt, Avvistamento {"GBP", {}, 20, {}, visto}},
        {"OpenCart: a dollar order at 1 before, a sighting of the euro nearer", {"USD", 1.25, false, quando}, senza,
            ordine("3", "USD", 1, -3), euroDopo, 79.3, 79.3, {}, true, vistoEuro(5)},
        {"PrestaShop: the setting changed between two sightings of the euro", {"USD", 1.25, true, quando},
            impostazione("EUR", false, "di tutti i negozi", installato), nessuno, nessuno, 99.13, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (vista dall'importazione del 01/04/2015 08:00:00) e dopo era EUR (vista dall'importazione"
                  " del 01/04/2015 08:00:00): il negozio l'ha cambiata tra le due importazioni (così dal 01/03/2014"
                  " 09:00:00), non si sa se era EUR, ordine non importato"
                + attesa,
            true, Avvistamento {"EUR", installato.addDays(-5), 5, {}, visto}, Avvistamento {"EUR", installato, 20, {}, visto}},
        {"PrestaShop: the shop's own dollar row, since before the order", {"GBP", 0.79, true, quando},
            impostazione("USD", true), nessuno, nessuno, 62.65, 0,
            "ordine in GBP al cambio 0,79" + allora
                + "era USD (PS_CURRENCY_DEFAULT del negozio, così dal 01/03/2014 09:00:00): importi non in EUR, ordine non"
                  " importato"
                + attesa},
        {"PrestaShop: the shop's own dollar row removed, the install's euro since before the order",
            {"GBP", 0.79, true, quando}, impostazione("EUR", false, "di tutti i negozi"), nessuno, nessuno, 62.65, 0,
            "ordine in GBP al cambio 0,79" + allora
                + "prima nessun ordine al cambio 1 la indica e dopo era EUR (PS_CURRENCY_DEFAULT di tutti i negozi, oggi):"
                  " non si sa se era EUR, ordine non importato"
                + attesa},
        {"PrestaShop: the group's dollar row, since before the order", {"GBP", 0.79, true, quando},
            impostazione("USD", false, "del gruppo del negozio"), nessuno, nessuno, 62.65, 0,
            "ordine in GBP al cambio 0,79" + allora
                + "prima nessun ordine al cambio 1 la indica e dopo era USD (PS_CURRENCY_DEFAULT del gruppo del negozio,"
                  " oggi): non si sa se era EUR, ordine non importato"
                + attesa},
        {"PrestaShop: the group's dollar row removed, the install's euro since before the order, a dollar order before",
            {"GBP", 0.79, true, quando}, impostazione("EUR", false, "di tutti i negozi"), ordine("40", "USD", 1, -1),
            nessuno, 62.65, 0,
            "ordine in GBP al cambio 0,79" + allora
                + "prima era USD (ordine 40 al cambio 1) e dopo era EUR (PS_CURRENCY_DEFAULT di tutti i negozi, oggi): il"
                  " negozio l'ha cambiata tra i due, non si sa se era EUR, ordine non importato"
                + attesa},
        {"PrestaShop: the install's euro of several shops, euro orders around", {"GBP", 0.79, true, quando},
            impostazione("EUR", false, "di tutti i negozi"), euroPrima, euroDopo, 62.65, 79.3, {}},
        {"PrestaShop: pounds on a deleted row under a former dollar default", {"GBP", 0.7, true, quando}, senza,
            ordine("50", "USD", 1, -1), ordine("54", "USD", 1, 1), 106.61, 0,
            "ordine in GBP al cambio 0,7" + allora
                + "prima era USD (ordine 50 al cambio 1) e dopo era USD (ordine 54 al cambio 1): importi in USD, non in EUR,"
                  " ordine non importato"
                + attesa},
        {"PrestaShop: the old default, removed, at 1.19 per euro", {"USD", 0.9076, true, quando}, senza,
            ordine("30", "", 1, -1), ordine("32", "", 1, 1), 72, 0,
            "ordine in USD al cambio 0,9076" + allora
                + "prima non si sa (ordine 30 al cambio 1 in una valuta che il negozio non ha più) e dopo non si sa (ordine 32"
                  " al cambio 1 in una valuta che il negozio non ha più): non si sa se era EUR, ordine non importato"
                + attesa},
        {"PrestaShop: the setting changed after the order, euro orders around before the change",
            {"USD", 1.25, true, quando}, impostazione("USD", true, "del negozio", cambiato), euroPrima, euroDopo, 99.13, 79.3,
            {}},
        {"PrestaShop: the setting changed after the order, no order at 1 after it before the change",
            {"USD", 1.25, true, quando}, impostazione("EUR", true, "del negozio", cambiato), euroPrima,
            std::optional(TestimoneValuta {"20", "EUR", 1, cambiato.addDays(1)}), 99.13, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (ordine 10 al cambio 1) e dopo non si sa (PS_CURRENCY_DEFAULT del negozio cambiata il"
                  " 01/06/2015 09:00:00, dopo l'ordine): non si sa se era EUR, ordine non importato"
                + attesa},
        {"PrestaShop: a currency the shop no longer has", {"", 1.25, true, quando}, senza, euroPrima, euroDopo, 79.3, 0,
            "ordine in una valuta che il negozio non ha più: ordine non importato" + attesa, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        bool cercati = false;
        auto intorno = [&] {
            cercati = true;
            return TestimoniOrdine {c.prima, c.dopo, c.vistoPrima, c.vistoDopo};
        };
        const ValutaOrdine lettura = ImportiInEuro(c.ordine, c.impostazione, intorno);
        EXPECT_EQ(lettura.motivo, c.motivo);
        EXPECT_EQ(cercati, c.cercati);
        if (c.motivo.isEmpty()) {
            EXPECT_EQ(lettura.codice == ValutaAzienda ? c.importo : ConvertiImporto(c.importo, lettura.cambio), c.inEuro);
            continue;
        }
        // The promise of a refusal, kept or not made: the next order at rate
        // 1 in the euro, placed after every record there is, and the run
        // repeated, with the sighting of the run that refused it.
        const TestimoneValuta prossimo {"99", "EUR", 1, QDateTime(QDate(2026, 12, 1), QTime(9, 0))};
        // The run that refused it saw the setting of now (after the order, 12).
        std::optional<Avvistamento> vistoOra = c.vistoDopo;
        if (!vistoOra && c.impostazione && !c.impostazione->codice.isEmpty())
            vistoOra = Avvistamento {c.impostazione->codice, c.impostazione->dal, 12, {}, visto};
        auto conIlProssimo = [&] {
            return TestimoniOrdine {c.prima, c.dopo ? c.dopo : std::optional(prossimo), c.vistoPrima, vistoOra};
        };
        const ValutaOrdine ripetuta = ImportiInEuro(c.ordine, c.impostazione, conIlProssimo);
        EXPECT_EQ(lettura.attesa, !c.motivo.endsWith(promessa));
        EXPECT_EQ(ripetuta.motivo.isEmpty(), !lettura.attesa) << ripetuta.motivo.toStdString();
        EXPECT_EQ(ripetuta.attesa, lettura.attesa);
    }
}

// The same over generated shop histories, OpenCart's and PrestaShop's of one
// shop or of several: the shop's default moves among the euro, the dollar
// and the pound (or stays the euro), on PrestaShop through its setting's
// rows as the admin writes them (the install's; while the multistore
// feature is active the shop's group's and the shop's own, created, changed
// and removed), the feature switched on and off and other shops added and
// deleted, the default being what PrestaShop reads (the shop's row, else the
// group's, else the install's while the feature is on and there are several
// shops; else the install's). Its currencies' values move, one of them in
// some histories left at 1 to the euro, and each order records its currency
// at the value of its moment against the default of its moment. Runs of the
// module come between the steps, each noting what the shop reads then and
// its newest order (a sighting), and reading every order placed so far by
// its own facts, the setting as the reader reads it then, the nearest orders
// around it that record the default and the sightings so far:
// - read as euros, was placed under the euro, to the cent; but where the
//   shop left the euro and came back with no record of it, inside the
//   interval between two runs, or before the first run;
// - refused to wait for the operator, waits at every later run;
// - refused with the promise of a later order at rate 1 in the euro, is let
//   in by that order where it comes next among the records, nothing changed
//   meanwhile.
TEST(RegoleImportiNegozio, NoOrderIsReadAsEurosUnlessPlacedUnderTheEuro)
{
    const QStringList predefinite {"EUR", "USD", "GBP"};
    const QStringList valute {"EUR", "EUR", "EUR", "USD", "GBP", "CHF", "TRY"};
    std::mt19937 caso(111);
    auto intero = [&](int da, int a) { return std::uniform_int_distribution<int>(da, a)(caso); };
    const QDateTime inizio(QDate(2014, 1, 1), QTime(0, 0));
    // The install of a step: the setting's rows and the multistore feature,
    // the order's shop being shop 1 of group 1.
    struct Stato {
        RigheImpostazione righe;
        Multinegozio multinegozio;
        // What PrestaShop reads for shop 1.
        QString Vale() const
        {
            const bool attivo = multinegozio.flag == QString("1") && multinegozio.negozi.size() > 1;
            if (attivo && righe.negozi.contains(1))
                return righe.negozi.value(1).valore;
            if (attivo && righe.gruppi.contains(1))
                return righe.gruppi.value(1).valore;
            return righe.globale->valore;
        }
    };
    struct Ordine {
        QString predefinita, codice;
        double cambio = 1, importo = 0;
        QDateTime data;
    };
    // A step of a history: the install after the step's changes, the order
    // placed after them, if any, and whether a run comes after it.
    struct Passo {
        Stato stato;
        std::optional<Ordine> ordine;
        bool corsa = false;
    };
    int letti = 0, detti = 0, tornati = 0, promesse = 0, mantenute = 0, attese = 0, visti = 0;
    for (int storia = 0; storia < 3000; ++storia) {
        const bool prestashop = storia % 2 == 1, negozi = storia % 4 == 3, sempreEuro = storia / 4 % 2 == 0;
        const bool alPari = storia / 8 % 3 == 0;
        QHash<QString, double> valore {{"EUR", 1}, {"USD", 1.1}, {"GBP", 0.85}, {"CHF", 0.94}, {"TRY", 3}};
        auto scegli = [&] { return sempreEuro ? QString("EUR") : predefinite[intero(0, 2)]; };
        Stato stato;
        stato.righe.globale = RigheImpostazione::Riga {scegli(), inizio};
        stato.multinegozio = {QString(negozi ? "1" : "0"), inizio, {{1, 1}}};
        if (negozi)
            stato.multinegozio.negozi.append({2, 1});
        QList<Passo> passi;
        const int quanti = intero(1, 14);
        for (int i = 0; i < quanti; ++i) {
            const QDateTime ora = inizio.addSecs(3600 * (2 * i + 2));
            // The admin changes the setting as the shop lets it: a row's
            // value (the shop writes no value a row holds already), a row of
            // the shop or the group created or removed while the feature is
            // active; or switches the feature, adds or deletes a shop.
            if (intero(0, 3) == 0) {
                const bool attivo = stato.multinegozio.AccesoConPiuNegozi();
                const int quale = prestashop && attivo ? intero(0, 2) : 0;
                const QString nuovo = scegli();
                auto& righe = quale == 1 ? stato.righe.gruppi : stato.righe.negozi;
                if (quale == 0) {
                    if (stato.righe.globale->valore != nuovo)
                        stato.righe.globale = RigheImpostazione::Riga {nuovo, ora};
                } else if (righe.contains(1) && intero(0, 1) == 0) {
                    righe.remove(1);
                } else if (!righe.contains(1) || righe.value(1).valore != nuovo) {
                    righe.insert(1, {nuovo, ora});
                }
            } else if (prestashop && negozi && intero(0, 4) == 0) {
                Multinegozio& m = stato.multinegozio;
                switch (intero(0, 2)) {
                case 0:
                    m.flag = *m.flag == "1" ? "0" : "1";
                    m.dal = ora;
                    break;
                case 1:
                    if (m.negozi.size() > 1)
                        m.negozi.removeLast();
                    break;
                default:
                    m.negozi.append({m.negozi.last().first + 1, 1});
                }
            }
            for (auto v = valore.begin(); v != valore.end(); ++v)
                if (v.key() != "EUR")
                    v.value() *= std::uniform_real_distribution<double>(0.9, 1.1)(caso);
            const QString predefinita = stato.Vale();
            std::optional<Ordine> ordine;
            if (intero(0, 3) != 0) {
                QString codice = valute[intero(0, int(valute.size()) - 1)];
                double cambio = std::round(valore[codice] / valore[predefinita] * 1e6) / 1e6;
                // Only the default is at 1, as the shops keep it; but a
                // currency left at 1.000000 by a localization pack.
                if (alPari && predefinita == "EUR" && codice == "USD")
                    cambio = 1;
                else if (codice != predefinita && AlCambioUno(cambio))
                    codice = predefinita;
                if (codice == predefinita)
                    cambio = 1;
                // 100 euros, in the default or in the order's currency, to the cent.
                const double inPredefinita = 100 * valore[predefinita];
                ordine = Ordine {predefinita, codice, cambio,
                    std::round((prestashop ? inPredefinita * cambio : inPredefinita) * 100) / 100, ora.addSecs(1800)};
            }
            passi.append({stato, ordine, intero(0, 2) == 0 || i == quanti - 1});
        }
        auto registra = [](const Ordine& o) { return AlCambioUno(o.cambio) || o.codice == ValutaAzienda; };
        // The setting as the reader reads it after step `k`.
        auto impostazioneDi = [&](qsizetype k) {
            const Stato& s = passi[k].stato;
            if (!prestashop)
                return ImpostazioneValuta {s.righe.globale->valore, {}, false, "config_currency del negozio"};
            const ImpostazioneLetta letta = LeggiImpostazione(s.righe, s.multinegozio, 1, 1);
            return ImpostazioneValuta {letta.valore, letta.dal, letta.sempreLetta, "PS_CURRENCY_DEFAULT " + letta.di};
        };
        // The sighting of the run after step `k`: the newest order is the last placed.
        auto avvistamento = [&](qsizetype k) {
            qsizetype ultimo = -1;
            for (qsizetype j = 0; j <= k; ++j)
                if (passi[j].ordine)
                    ultimo = j;
            const ImpostazioneValuta v = impostazioneDi(k);
            return Avvistamento {v.codice, v.dal, ultimo, {}, inizio.addSecs(3600 * (2 * k + 3))};
        };
        // Order `i` read by the run after step `k`.
        auto leggi = [&](qsizetype i, qsizetype k) {
            const Ordine& o = *passi[i].ordine;
            auto testimoni = [&] {
                TestimoniOrdine t;
                auto testimone = [&](qsizetype j) {
                    return TestimoneValuta {QString::number(j), passi[j].ordine->codice, passi[j].ordine->cambio,
                        passi[j].ordine->data};
                };
                for (qsizetype j = i - 1; j >= 0 && !t.prima; --j)
                    if (passi[j].ordine && registra(*passi[j].ordine))
                        t.prima = testimone(j);
                for (qsizetype j = i + 1; j <= k && !t.dopo; ++j)
                    if (passi[j].ordine && registra(*passi[j].ordine))
                        t.dopo = testimone(j);
                for (qsizetype j = 0; j <= k; ++j) {
                    if (!passi[j].corsa)
                        continue;
                    const Avvistamento v = avvistamento(j);
                    if (v.ultimoOrdine < i)
                        t.vistoPrima = v;
                    else if (!t.vistoDopo)
                        t.vistoDopo = v;
                }
                return t;
            };
            return ImportiInEuro({o.codice, o.cambio, prestashop, o.data}, impostazioneDi(k), testimoni);
        };
        const qsizetype ultimo = passi.size() - 1;
        for (qsizetype i = 0; i < passi.size(); ++i) {
            if (!passi[i].ordine)
                continue;
            const Ordine& o = *passi[i].ordine;
            SCOPED_TRACE(QString("history %1, order %2: %3 at %4 under %5")
                             .arg(storia)
                             .arg(i)
                             .arg(o.codice)
                             .arg(o.cambio)
                             .arg(o.predefinita)
                             .toStdString());
            std::optional<ValutaOrdine> prima;
            for (qsizetype k = i; k <= ultimo; ++k) {
                if (!passi[k].corsa)
                    continue;
                const ValutaOrdine lettura = leggi(i, k);
                if (prima && prima->attesa) {
                    ASSERT_TRUE(lettura.attesa) << prima->motivo.toStdString() << "\nthen: " << lettura.motivo.toStdString();
                }
                prima = lettura;
                if (lettura.motivo.isEmpty()) {
                    ++letti;
                    const bool inValuta = prestashop && o.codice == ValutaAzienda;
                    const double inEuro = lettura.codice == ValutaAzienda ? o.importo : ConvertiImporto(o.importo, lettura.cambio);
                    if (o.predefinita != ValutaAzienda && !inValuta) {
                        // The shop left the euro and came back with no record
                        // of it: after the first run, inside the interval
                        // between two runs.
                        ++tornati;
                        qsizetype da = i, a = i;
                        while (da > 0 && passi[da - 1].stato.Vale() != ValutaAzienda)
                            --da;
                        while (a < ultimo && passi[a + 1].stato.Vale() != ValutaAzienda)
                            ++a;
                        for (qsizetype j = 0; j < i; ++j) {
                            if (passi[j].corsa) {
                                ++visti;
                                ASSERT_FALSE(j >= da && j < i) << "a run saw the excursion before the order";
                            }
                        }
                        for (qsizetype j = i; j <= k; ++j) {
                            ASSERT_FALSE(passi[j].corsa && j <= a) << "a run saw the excursion after the order";
                        }
                        continue;
                    }
                    ASSERT_NEAR(inEuro, inValuta ? o.importo : 100, 0.011);
                    continue;
                }
                ++detti;
                if (lettura.attesa) {
                    ++attese;
                    continue;
                }
                ++promesse;
                ASSERT_TRUE(lettura.motivo.endsWith("lo sarà dopo un ordine successivo al cambio 1 in EUR"));
                qsizetype j = k + 1;
                while (j <= ultimo && !(passi[j].ordine && registra(*passi[j].ordine)))
                    ++j;
                qsizetype corsa = j;
                while (corsa <= ultimo && !passi[corsa].corsa)
                    ++corsa;
                bool cambiate = false;
                for (qsizetype m = k + 1; m <= corsa && m <= ultimo; ++m)
                    cambiate = cambiate || impostazioneDi(m).dal != impostazioneDi(k).dal
                        || impostazioneDi(m).codice != impostazioneDi(k).codice;
                if (corsa > ultimo || passi[j].ordine->codice != ValutaAzienda || !AlCambioUno(passi[j].ordine->cambio) || cambiate)
                    continue;
                ASSERT_EQ(leggi(i, corsa).motivo, QString());
                ++mantenute;
            }
        }
    }
    EXPECT_GT(letti, 0);
    EXPECT_GT(detti, 0);
    EXPECT_GT(attese, 0);
    EXPECT_LT(tornati * 50, letti);
}

} // namespace

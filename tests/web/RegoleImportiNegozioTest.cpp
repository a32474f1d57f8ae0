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

// An order's amounts are euros only where the shop's own records show the
// euro was its default when the order was placed: the order itself at rate
// 1, else the nearest records of the default on both sides of it. The case
// names say what today's table holds: none of it is read.
TEST(RegoleImportiNegozio, AnOrdersAmountsAreEurosOnlyWhereTheShopsRecordsAroundItShowIt)
{
    const QString allora = " con la valuta del negozio di allora, che ";
    auto ordine = [](const char* numero, const char* codice, double cambio = 1) {
        return std::optional(TestimoneValuta {numero, codice, cambio});
    };
    const auto euroPrima = ordine("10", "EUR"), euroDopo = ordine("14", "EUR");
    const auto impostazione = std::optional(TestimoneValuta {{}, "EUR", 1, "PS_CURRENCY_DEFAULT del negozio, così dal 01/03/2014 09:00:00"});
    const std::optional<TestimoneValuta> nessuno;
    const struct {
        const char* caso;
        ValutaRegistrata ordine;
        std::optional<TestimoneValuta> prima, dopo;
        double importo; // an amount as the order recorded it
        double inEuro;  // the amount in euros, when it can be read so
        QString motivo; // else what the order is told
    } casi[] = {
        {"OpenCart: the euro at 1, itself", {"EUR", 1, false}, nessuno, nessuno, 79.3, 79.3, {}},
        {"OpenCart: always in euros, dollars shown at 1.25, the dollar at 1.05 today", {"USD", 1.25, false}, euroPrima,
            euroDopo, 79.3, 79.3, {}},
        {"OpenCart: always in euros, francs shown at a rate 4 % off today's", {"CHF", 1.0412, false}, euroPrima, euroDopo,
            79.3, 79.3, {}},
        {"OpenCart: the newest order, none at 1 after it yet", {"USD", 1.25, false}, euroPrima, nessuno, 79.3, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima era EUR (ordine 10 al cambio 1) e dopo nessun ordine al cambio 1 la indica: ordine non importato, lo"
                  " sarà dopo un ordine successivo al cambio 1 in EUR"},
        {"OpenCart: the shop's first orders, none at 1 before", {"USD", 1.25, false}, nessuno, euroDopo, 79.3, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima nessun ordine al cambio 1 la indica e dopo era EUR (ordine 14 al cambio 1): non si sa se era EUR,"
                  " ordine non importato"},
        {"OpenCart: dollars at 1, the default since the euro", {"USD", 1, false}, nessuno, nessuno, 79.3, 0,
            "ordine in USD al cambio 1" + allora + "quindi era USD: importi non in EUR, ordine non importato"},
        {"OpenCart: euro shown on a dollar shop", {"EUR", 0.7066, false}, nessuno, nessuno, 79.3, 0,
            "ordine in EUR al cambio 0,7066 con la valuta del negozio di allora, che quindi non era l'euro: importi non in"
            " EUR, ordine non importato"},
        {"OpenCart: pounds on a disabled row under a former dollar default, the euro's today", {"GBP", 0.7, false},
            ordine("5", "USD"), ordine("9", "USD"), 79.3, 0,
            "ordine in GBP al cambio 0,7" + allora
                + "prima era USD (ordine 5 al cambio 1) e dopo era USD (ordine 9 al cambio 1): importi in USD, non in EUR,"
                  " ordine non importato"},
        {"OpenCart: the old default, removed, at 0.85 per euro", {"USD", 1.27, false}, ordine("20", "GBP"),
            ordine("22", "GBP"), 79.3, 0,
            "ordine in USD al cambio 1,27" + allora
                + "prima era GBP (ordine 20 al cambio 1) e dopo era GBP (ordine 22 al cambio 1): importi in GBP, non in EUR,"
                  " ordine non importato"},
        {"OpenCart: a switch from the dollar between two orders", {"GBP", 0.85, false}, ordine("10", "USD"), euroDopo,
            79.3, 0,
            "ordine in GBP al cambio 0,85" + allora
                + "prima era USD (ordine 10 al cambio 1) e dopo era EUR (ordine 14 al cambio 1): il negozio l'ha cambiata tra"
                  " i due, non si sa se era EUR, ordine non importato"},
        {"OpenCart: an order before it shown in euro at another rate", {"USD", 1.25, false}, ordine("8", "EUR", 0.8),
            euroDopo, 79.3, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima non era EUR (ordine 8 in EUR al cambio 0,8) e dopo era EUR (ordine 14 al cambio 1): il negozio l'ha"
                  " cambiata tra i due, non si sa se era EUR, ordine non importato"},
        {"OpenCart: no rate", {"USD", 0, false}, nessuno, nessuno, 79.3, 0,
            "ordine in USD senza il cambio con la valuta del negozio: ordine non importato"},
        {"PrestaShop: euros", {"EUR", 1, true}, nessuno, nessuno, 79.3, 79.3, {}},
        {"PrestaShop: euros in a shop of a dollar default", {"EUR", 0.8, true}, ordine("40", "USD"), ordine("41", "USD"),
            79.3, 79.3, {}},
        {"PrestaShop: always in euros, dollars at 1.25, the dollar at 1.05 today", {"USD", 1.25, true}, euroPrima, euroDopo,
            99.13, 79.3, {}},
        {"PrestaShop: always in euros, a lira fallen by a third since", {"TRY", 3.2, true}, euroPrima, euroDopo, 253.76,
            79.3, {}},
        {"PrestaShop: always in euros, the setting unchanged since before the first order", {"USD", 1.123457, true},
            impostazione, impostazione, 89.09, 79.3, {}},
        {"PrestaShop: pounds on a deleted row under a former dollar default", {"GBP", 0.7, true}, ordine("50", "USD"),
            ordine("54", "USD"), 106.61, 0,
            "ordine in GBP al cambio 0,7" + allora
                + "prima era USD (ordine 50 al cambio 1) e dopo era USD (ordine 54 al cambio 1): importi in USD, non in EUR,"
                  " ordine non importato"},
        {"PrestaShop: the old default, removed, at 1.19 per euro", {"USD", 0.9076, true}, ordine("30", ""),
            ordine("32", ""), 72, 0,
            "ordine in USD al cambio 0,9076" + allora
                + "prima non si sa (ordine 30 al cambio 1 in una valuta che il negozio non ha più) e dopo non si sa (ordine 32"
                  " al cambio 1 in una valuta che il negozio non ha più): non si sa se era EUR, ordine non importato"},
        {"PrestaShop: a second shop in dollars, an order in pounds", {"GBP", 0.79, true}, ordine("40", "USD"),
            std::optional(TestimoneValuta {{}, "USD", 1, "PS_CURRENCY_DEFAULT del negozio, così dal 01/03/2014 09:00:00"}),
            62.65, 0,
            "ordine in GBP al cambio 0,79" + allora
                + "prima era USD (ordine 40 al cambio 1) e dopo era USD (PS_CURRENCY_DEFAULT del negozio, così dal 01/03/2014"
                  " 09:00:00): importi in USD, non in EUR, ordine non importato"},
        {"PrestaShop: the setting changed after the order, no order at 1 before", {"USD", 1.25, true},
            std::optional(TestimoneValuta {{}, {}, 1, "PS_CURRENCY_DEFAULT del negozio cambiata il 01/06/2015 09:00:00, dopo l'ordine"}),
            euroDopo, 99.13, 0,
            "ordine in USD al cambio 1,25" + allora
                + "prima non si sa (PS_CURRENCY_DEFAULT del negozio cambiata il 01/06/2015 09:00:00, dopo l'ordine) e dopo era"
                  " EUR (ordine 14 al cambio 1): non si sa se era EUR, ordine non importato"},
        {"PrestaShop: a currency the shop no longer has", {"", 1.25, true}, euroPrima, euroDopo, 79.3, 0,
            "ordine in una valuta che il negozio non ha più: ordine non importato"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        const ValutaOrdine lettura = ImportiInEuro(c.ordine, c.prima, c.dopo);
        EXPECT_EQ(lettura.motivo, c.motivo);
        if (c.motivo.isEmpty()) {
            EXPECT_EQ(lettura.codice == ValutaAzienda ? c.importo : ConvertiImporto(c.importo, lettura.cambio), c.inEuro);
        }
    }
}

// The same over generated shop histories: a shop switches its default among
// the euro, the dollar and the pound (or never leaves the euro), its
// currencies' values move by up to a half, and each order records its
// currency at the value of its moment against the default of its moment.
// Each order, read by its own facts and the nearest orders around it that
// record the default (as the readers find them), is read to its euros to the
// cent, or told (but where the shop left the euro and came back between two
// of those orders, unseen by any order in between); an order of a shop
// always in euros is told only before
// the shop's first order at rate 1 (OpenCart keeps no other record of its
// default then) or where none follows it yet, and the next one lets it in.
TEST(RegoleImportiNegozio, NoOrderIsReadAsEurosUnlessPlacedUnderTheEuro)
{
    const QStringList predefinite {"EUR", "USD", "GBP"};
    const QStringList valute {"EUR", "EUR", "EUR", "USD", "GBP", "CHF", "TRY"};
    std::mt19937 caso(105);
    auto intero = [&](int da, int a) { return std::uniform_int_distribution<int>(da, a)(caso); };
    struct Ordine {
        QString predefinita, codice;
        double cambio = 1, importo = 0;
    };
    int letti = 0, detti = 0, tornati = 0;
    for (int storia = 0; storia < 3000; ++storia) {
        const bool sempreEuro = storia % 2 == 0;
        const bool importiInValuta = storia % 4 >= 2;
        QHash<QString, double> valore {{"EUR", 1}, {"USD", 1.1}, {"GBP", 0.85}, {"CHF", 0.94}, {"TRY", 3}};
        QString predefinita = sempreEuro ? "EUR" : predefinite[intero(0, 2)];
        QList<Ordine> ordini;
        const int quanti = intero(1, 12);
        for (int i = 0; i < quanti; ++i) {
            if (!sempreEuro && intero(0, 3) == 0)
                predefinita = predefinite[intero(0, 2)];
            for (auto v = valore.begin(); v != valore.end(); ++v)
                if (v.key() != "EUR")
                    v.value() *= std::uniform_real_distribution<double>(0.9, 1.1)(caso);
            QString codice = valute[intero(0, int(valute.size()) - 1)];
            const double cambio = std::round(valore[codice] / valore[predefinita] * 1e6) / 1e6;
            // Only the default is at 1, as the shops keep it.
            if (codice != predefinita && std::abs(cambio - 1) < 0.000001)
                codice = predefinita;
            // 100 euros, in the default or in the order's currency, to the cent.
            const double inPredefinita = std::round(100 * valore[predefinita] * 100) / 100;
            ordini.append({predefinita, codice, codice == predefinita ? 1 : cambio,
                importiInValuta ? std::round(100 * valore[codice] * 100) / 100 : inPredefinita});
        }
        auto vicino = [&](qsizetype i, int verso) {
            for (qsizetype j = i + verso; j >= 0 && j < ordini.size(); j += verso)
                if (ordini[j].cambio == 1 || ordini[j].codice == ValutaAzienda)
                    return j;
            return qsizetype(-1);
        };
        auto testimone = [&](qsizetype i, int verso) {
            const qsizetype j = vicino(i, verso);
            return j < 0 ? std::optional<TestimoneValuta>()
                         : std::optional(TestimoneValuta {QString::number(j), ordini[j].codice, ordini[j].cambio});
        };
        auto leggi = [&](qsizetype i) {
            const ValutaRegistrata registrata {ordini[i].codice, ordini[i].cambio, importiInValuta};
            return ServonoTestimoni(registrata) ? ImportiInEuro(registrata, testimone(i, -1), testimone(i, 1))
                                                : ImportiInEuro(registrata, {}, {});
        };
        for (qsizetype i = 0; i < ordini.size(); ++i) {
            const Ordine& o = ordini[i];
            SCOPED_TRACE(QString("history %1, order %2: %3 at %4 under %5").arg(storia).arg(i).arg(o.codice).arg(o.cambio).arg(o.predefinita).toStdString());
            const ValutaOrdine lettura = leggi(i);
            if (lettura.motivo.isEmpty()) {
                ++letti;
                const double inEuro = lettura.codice == ValutaAzienda ? o.importo : ConvertiImporto(o.importo, lettura.cambio);
                // Or the shop left the euro and came back to it between the
                // two orders around it, and no order in between was at 1
                // or in the euro: nothing the shop keeps shows that.
                if (o.predefinita != ValutaAzienda && !(importiInValuta && o.codice == ValutaAzienda)) {
                    ASSERT_GE(vicino(i, -1), 0);
                    for (qsizetype j = vicino(i, -1) + 1; j < vicino(i, 1); ++j)
                        ASSERT_NE(ordini[j].predefinita, ordini[j].codice);
                    ++tornati;
                    continue;
                }
                ASSERT_NEAR(inEuro, importiInValuta && o.codice == ValutaAzienda ? o.importo : 100, 0.011);
                continue;
            }
            ++detti;
            if (!sempreEuro)
                continue;
            // In a shop always in euros only an order that no order at 1
            // follows yet waits, or one before its first order at 1.
            ASSERT_TRUE(!testimone(i, 1) || !testimone(i, -1)) << lettura.motivo.toStdString();
            if (testimone(i, -1)) {
                ASSERT_TRUE(lettura.motivo.endsWith("lo sarà dopo un ordine successivo al cambio 1 in EUR"));
                ordini.append({"EUR", "EUR", 1, 100});
                ASSERT_EQ(leggi(i).motivo, QString());
                ordini.removeLast();
            }
        }
    }
    EXPECT_GT(letti, 0);
    EXPECT_GT(detti, 0);
    EXPECT_LT(tornati * 50, letti);
}

} // namespace

/*
 * Checks how a stored payment term turns a document date and a total into dated instalments. A
 * test fills a CalcoloTermine, the fixture stores it as a PAGAMENT row under a fresh code, and the
 * module works from that code: first the start date, then the list of instalments, which Rate
 * flattens into text for comparison. Because the module is given only the code, a changed struct
 * has no effect until it is stored again.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "dataservices/DataModuleViduRozF.h"
#include "support/TestDatabases.h"

namespace {

// Initialised at namespace scope, so the call runs during program start-up, ahead of the tests.
const bool calcoloSharedEngine = ShareEmbeddedEngine();

// A payment term as the instalment rules read it.
struct CalcoloTermine {
    // 0 starts from the document date, 1 from the end of its month, 2 from giornoDecorrenza in its
    // month; the tests use 3 as a value without a rule.
    int decorrenza = 1;
    // Matters with rule 2, where 0 stands for the month's last day.
    int giornoDecorrenza = 0;
    int rate = 1;
    // When the equal share falls below this, the total is split over fewer instalments.
    double minimo = 0;
    // Days from the start to the first instalment; 30 counts as one month, so 10 January gives 10
    // February and not 9 February.
    int diff = 30;
    // Left at 1 by the tests, so later instalments follow a month apart.
    int intervallo = 1;
    bool ivaPrima = false;
    bool soloIva = false;
    // The three arrays are read together by index: month, kind of move, day. Month 0 excludes
    // nothing.
    int mesi[3] = {0, 0, 0};
    // 0 moves the date to the next month, 1 to the given day of the next month, 2 to the given day
    // of the same month.
    int tipi[3] = {0, 0, 0};
    int giorni[3] = {0, 0, 0};
};

class ScadenzeCalcoloTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(1);
        module = std::make_unique<TDataModuleViduRozF>(hub);
    }
    void TearDown() override
    {
        // Reverse of SetUp: the module was built on the hub, so it goes first.
        module.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    // Stores the term under a new code and returns it.
    int Termine(const CalcoloTermine& t)
    {
        const int codice = ++codici;
        CompanyExec(QString("INSERT INTO PAGAMENT (CODICE, DECORRENZA, GIORNODECORRENZA, NUMERORATE, VALOREMINIMORATA, "
                            "DIFFGGRATA1DADECORR, INTERVALLOMESITRARATE, IVASUPRIMARATA, PRIMARATASOLOIVA, MESEESCLUSO1, "
                            "MESEESCLUSO2, MESEESCLUSO3, TIPOESCLUSIONE1, TIPOESCLUSIONE2, TIPOESCLUSIONE3, GIORNOPOSTICIPO1, "
                            "GIORNOPOSTICIPO2, GIORNOPOSTICIPO3) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, "
                            "%13, %14, %15, %16, %17, %18)")
                        .arg(codice)
                        .arg(t.decorrenza)
                        .arg(t.giornoDecorrenza)
                        .arg(t.rate)
                        .arg(t.minimo)
                        .arg(t.diff)
                        .arg(t.intervallo)
                        .arg(int(t.ivaPrima))
                        .arg(int(t.soloIva))
                        .arg(t.mesi[0])
                        .arg(t.mesi[1])
                        .arg(t.mesi[2])
                        .arg(t.tipi[0])
                        .arg(t.tipi[1])
                        .arg(t.tipi[2])
                        .arg(t.giorni[0])
                        .arg(t.giorni[1])
                        .arg(t.giorni[2]));
        return codice;
    }

    // "dd/MM/yyyy amount" per instalment.
    QStringList Rate(const CalcoloTermine& t, const QDate& documento, double totale, double iva)
    {
        const int codice = Termine(t);
        ArrayOfScadenze rate;
        // The same code serves for the start date and for the split; 3 is a bank code that must
        // come back in each instalment.
        module->CalcolaScadenze(codice, 3, totale, iva, module->CalcolaDecorrenzaPagamento(codice, documento), rate);
        QStringList testi;
        for (int i = 0; i < rate.size(); ++i) {
            EXPECT_EQ(rate[i].NUMERORATA, i + 1);
            EXPECT_EQ(rate[i].CODICENSBANCA, 3);
            EXPECT_EQ(rate[i].CODICEINTERNO, 0);
            testi << rate[i].DATASCADENZA.toString("dd/MM/yyyy") + " " + QString::number(rate[i].IMPORTORATA, 'f', 2);
        }
        return testi;
    }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleViduRozF> module;
    // gtest builds a new fixture for each test, so codes restart at 1 and stay far below the 999
    // used as an unknown term.
    int codici = 0;
};

TEST_F(ScadenzeCalcoloTest, StartDateFollowsTheTermsRule)
{
    const QDate documento(2024, 3, 25);
    auto decorrenza = [&](int regola, int giorno) {
        CalcoloTermine t;
        t.decorrenza = regola;
        t.giornoDecorrenza = giorno;
        return module->CalcolaDecorrenzaPagamento(Termine(t), documento);
    };
    EXPECT_EQ(decorrenza(0, 0), documento);
    EXPECT_EQ(decorrenza(1, 0), QDate(2024, 3, 31));
    // The fixed day is taken in the document's own month even when it is already past: 25 March
    // starts on 10 March.
    EXPECT_EQ(decorrenza(2, 10), QDate(2024, 3, 10));
    EXPECT_EQ(decorrenza(2, 0), QDate(2024, 3, 31));
    // A rule without a meaning and a code without a row both give an invalid date, not an error.
    EXPECT_FALSE(decorrenza(3, 0).isValid());
    EXPECT_FALSE(module->CalcolaDecorrenzaPagamento(999, documento).isValid());
    // A fixed day the month lacks is its last day.
    CalcoloTermine t;
    t.decorrenza = 2;
    t.giornoDecorrenza = 31;
    EXPECT_EQ(module->CalcolaDecorrenzaPagamento(Termine(t), QDate(2024, 4, 3)), QDate(2024, 4, 30));
    EXPECT_EQ(module->CalcolaDecorrenzaPagamento(Termine(t), QDate(2023, 2, 3)), QDate(2023, 2, 28));
}

TEST_F(ScadenzeCalcoloTest, InstalmentsFollowTheTermsRules)
{
    // The start is 31 January, and each date stays on a month's end. 100 / 3 leaves one cent over,
    // which goes to the first instalment: 33.34 + 33.33 + 33.33.
    CalcoloTermine fineMese;
    fineMese.rate = 3;
    EXPECT_EQ(Rate(fineMese, QDate(2024, 1, 15), 100, 0),
        QStringList({"29/02/2024 33.34", "31/03/2024 33.33", "30/04/2024 33.33"}));

    CalcoloTermine dataDocumento = fineMese;
    dataDocumento.decorrenza = 0;
    EXPECT_EQ(Rate(dataDocumento, QDate(2024, 1, 31), 100, 0),
        QStringList({"29/02/2024 33.34", "29/03/2024 33.33", "29/04/2024 33.33"}))
        << "February's raw date feeds March; no end-of-month rule";
    EXPECT_EQ(Rate(dataDocumento, QDate(2023, 1, 31), 100, 0),
        QStringList({"28/02/2023 33.34", "28/03/2023 33.33", "28/04/2023 33.33"}));

    // Distance of the first instalment: multiples of 30 are months.
    for (const auto& [diff, prima] : {std::pair {0, "15/01/2024"}, {45, "29/02/2024"}, {60, "15/03/2024"}}) {
        CalcoloTermine t = dataDocumento;
        t.rate = 1;
        t.diff = diff;
        EXPECT_EQ(Rate(t, QDate(2024, 1, 15), 100, 0), QStringList({QString(prima) + " 100.00"})) << diff;
    }

    // The base alone is split: 100 - 22 = 78, or 39 each, and the first instalment adds the whole
    // VAT, 39 + 22 = 61.
    CalcoloTermine ivaPrima = dataDocumento;
    ivaPrima.rate = 2;
    ivaPrima.ivaPrima = true;
    EXPECT_EQ(Rate(ivaPrima, QDate(2024, 1, 10), 100, 22), QStringList({"10/02/2024 61.00", "10/03/2024 39.00"}));

    // The first of the three carries just the VAT of 22, and the base of 78 is shared by the other
    // two.
    CalcoloTermine soloIva = dataDocumento;
    soloIva.soloIva = true;
    EXPECT_EQ(Rate(soloIva, QDate(2024, 1, 10), 100, 22),
        QStringList({"10/02/2024 22.00", "10/03/2024 39.00", "10/04/2024 39.00"}));

    CalcoloTermine minimo = dataDocumento;
    // 100 / 3 is below 40, so the count drops to two instalments of 50. A total of 30 cannot reach
    // the minimum at all and stays whole in one.
    minimo.minimo = 40;
    EXPECT_EQ(Rate(minimo, QDate(2024, 1, 10), 100, 0), QStringList({"10/02/2024 50.00", "10/03/2024 50.00"}));
    EXPECT_EQ(Rate(minimo, QDate(2024, 1, 10), 30, 0), QStringList({"10/02/2024 30.00"}));
}

TEST_F(ScadenzeCalcoloTest, ExclusionsMoveTheDueDateButNotTheNextOne)
{
    CalcoloTermine t;
    t.decorrenza = 0;
    t.rate = 2;
    // 31 July plus a month is 31 August, in the excluded month, so kind 1 gives 10 September. The
    // next date is counted from the unmoved 31 August; counting from the moved one would give 10
    // October.
    t.mesi[0] = 8;
    t.tipi[0] = 1;
    t.giorni[0] = 10;
    EXPECT_EQ(Rate(t, QDate(2024, 7, 31), 100, 0), QStringList({"10/09/2024 50.00", "30/09/2024 50.00"}))
        << "the second instalment runs from 31 August";
    t.tipi[0] = 2;
    // Kind 2 stays in August. The second date is again 30 September, not 20 September, as it does
    // not follow the moved one.
    t.giorni[0] = 20;
    EXPECT_EQ(Rate(t, QDate(2024, 7, 31), 100, 0), QStringList({"20/08/2024 50.00", "30/09/2024 50.00"}));

    t.rate = 1;
    // Kind 0 keeps the day number, 14 August to 14 September, unless the start was a month's last
    // day; then the moved date is a month's end too, as the next case shows.
    t.tipi[0] = 0;
    EXPECT_EQ(Rate(t, QDate(2024, 7, 14), 10, 0), QStringList({"14/09/2024 10.00"}));
    t.decorrenza = 2; // start on the last day of the month, whatever the rule
    t.giornoDecorrenza = 0;
    t.diff = 75; // 31 May + 75 days: 14 August
    EXPECT_EQ(Rate(t, QDate(2024, 5, 10), 10, 0), QStringList({"30/09/2024 10.00"}));

    // Rules apply once each, in order: August moves to September and stays.
    CalcoloTermine ordine;
    ordine.decorrenza = 0;
    // 14 August fails the September rule, then the August rule moves it to 14 September. The first
    // rule is not tried again, so the date stays in an excluded month.
    ordine.mesi[0] = 9;
    ordine.mesi[1] = 8;
    EXPECT_EQ(Rate(ordine, QDate(2024, 7, 14), 10, 0), QStringList({"14/09/2024 10.00"}));

    // A day the month lacks is its last day; day 0 is the first.
    CalcoloTermine giorni;
    giorni.decorrenza = 0;
    // 20 December plus a month is 20 January, which is excluded, so the day is looked up in
    // February: 31 becomes 29 in 2024 and 28 in 2025.
    giorni.mesi[0] = 1;
    giorni.tipi[0] = 1;
    giorni.giorni[0] = 31;
    EXPECT_EQ(Rate(giorni, QDate(2023, 12, 20), 10, 0), QStringList({"29/02/2024 10.00"}));
    EXPECT_EQ(Rate(giorni, QDate(2024, 12, 20), 10, 0), QStringList({"28/02/2025 10.00"}));
    giorni.giorni[0] = 0;
    EXPECT_EQ(Rate(giorni, QDate(2023, 12, 20), 10, 0), QStringList({"01/02/2024 10.00"}));
}

TEST_F(ScadenzeCalcoloTest, CountsWithoutARuleStillGiveTheWholeTotal)
{
    CalcoloTermine unaSoloIva;
    unaSoloIva.decorrenza = 0;
    unaSoloIva.soloIva = true;
    EXPECT_EQ(Rate(unaSoloIva, QDate(2024, 1, 10), 122, 22), QStringList({"10/02/2024 122.00"}))
        << "only VAT on the first of one instalment: nothing to split the base over";
    CalcoloTermine negativo;
    negativo.decorrenza = 0;
    // A count below one is treated as a single instalment.
    negativo.rate = -2;
    EXPECT_EQ(Rate(negativo, QDate(2024, 1, 10), 80, 0), QStringList({"10/02/2024 80.00"}));
    // A third of -50 is below the minimum of 10, so the count falls to one, which keeps the sign
    // and the full amount.
    CalcoloTermine minimoNegativo = negativo;
    minimoNegativo.rate = 3;
    minimoNegativo.minimo = 10;
    EXPECT_EQ(Rate(minimoNegativo, QDate(2024, 1, 10), -50, 0), QStringList({"10/02/2024 -50.00"}));
}

TEST_F(ScadenzeCalcoloTest, InstalmentsAlwaysSumToTheTotalToTheCent)
{
    for (const bool ivaPrima : {false, true}) {
        for (const bool soloIva : {false, true}) {
            CalcoloTermine t;
            t.ivaPrima = ivaPrima;
            t.soloIva = soloIva;
            // The count is changed in place, so the term is stored anew on each pass. With no
            // minimum set, even 0.01 over 12 must give 12 instalments.
            for (t.rate = 1; t.rate <= 12; ++t.rate) {
                const int codice = Termine(t);
                for (const double totale : {0.01, 1.0, 99.99, 100.0, 1234.57, 9999.99, 33333.33}) {
                    // 18% of the total, rounded to the cent: 99.99 gives 18.00.
                    const double iva = std::round(totale * 18) / 100;
                    ArrayOfScadenze rate;
                    module->CalcolaScadenze(codice, 0, totale, iva, QDate(2024, 1, 31), rate);
                    ASSERT_EQ(rate.size(), t.rate);
                    // Adding whole cents keeps binary fractions out of the comparison: 3334 + 3333
                    // + 3333 is exactly 10000.
                    long long centesimi = 0;
                    for (const TScadenza& rata : rate)
                        centesimi += std::llround(rata.IMPORTORATA * 100);
                    EXPECT_EQ(centesimi, std::llround(totale * 100))
                        << totale << " in " << t.rate << " ivaPrima " << ivaPrima << " soloIva " << soloIva;
                }
            }
        }
    }
}

TEST_F(ScadenzeCalcoloTest, AnUnknownTermRaisesAndTheLightFormStaysSilent)
{
    // Filled beforehand, so that an empty list afterwards shows the call cleared it before
    // raising.
    ArrayOfScadenze rate {TScadenza {}};
    try {
        module->CalcolaScadenze(999, 0, 100, 0, QDate(2024, 1, 1), rate);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Pagamento 999 non riconosciuto");
    }
    EXPECT_TRUE(rate.isEmpty());

    rate = {TScadenza {}};
    module->CalcolaScadenzeLight(999, rate, QDate(2024, 1, 15), 100, 0);
    EXPECT_TRUE(rate.isEmpty());
    CalcoloTermine senzaRegola;
    // The term exists but yields no valid start date; the light form answers this with an empty
    // list too.
    senzaRegola.decorrenza = 3;
    module->CalcolaScadenzeLight(Termine(senzaRegola), rate, QDate(2024, 1, 15), 100, 0);
    EXPECT_TRUE(rate.isEmpty());

    CalcoloTermine t;
    t.rate = 2;
    // The light form works out the start itself: 15 January goes to 31 January, and the first
    // instalment to 29 February. It takes no bank code, so that field is 0.
    module->CalcolaScadenzeLight(Termine(t), rate, QDate(2024, 1, 15), 100, 0);
    ASSERT_EQ(rate.size(), 2);
    EXPECT_EQ(rate[0].DATASCADENZA, QDate(2024, 2, 29));
    EXPECT_EQ(rate[0].CODICENSBANCA, 0);
}

} // namespace

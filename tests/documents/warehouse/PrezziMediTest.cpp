#include "MovimentiFixture.h"
#include "platform/format/Formats.h"

namespace {

const QDate prezziApertura(2026, 1, 1);

class PrezziMediTest : public MovimentiTest {
protected:
    void SetUp() override
    {
        MovimentiTest::SetUp();
        Impostazione("CausaleApertura", "APE");
        Impostazione("CausaleChiusura", "CHI");
        Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 5, '2026-01-01')");
        // Sales re-weigh the moving average here.
        Scrivi("UPDATE CAUMAG1 SET AGGIORNAPREZZOMEDIO='1' WHERE CODICE='VEN'");
    }

    void Riga(const char* causale, double quantita, double prezzo, const QDate& data)
    {
        Movimento({1, "ART1", "", causale, quantita, prezzo, data});
    }

    double Periodo(bool& negativo, const QString& apertura = "5", const QString& fine = "31/12/2026")
    {
        return Mag().PrezzoMedioPerPeriodo("1", apertura, "", fine, "ART1", "", negativo);
    }

    double Movimento(bool& negativo, const QString& apertura = "5", const QString& fine = "31/12/2026")
    {
        return Mag().PrezzoMedioPerMovimento("1", apertura, "", fine, "ART1", "", negativo, false);
    }
    using MovimentiTest::Movimento;
};

TEST_F(PrezziMediTest, AperturaECarichi)
{
    Riga("APE", 10, 5, prezziApertura);
    Riga("ACQ", 10, 7, QDate(2026, 2, 1));
    bool negativo = true;
    EXPECT_DOUBLE_EQ(Periodo(negativo), 6);
    EXPECT_FALSE(negativo);
    EXPECT_DOUBLE_EQ(Movimento(negativo), 6);

    // An unload weighs in the moving average only; the period counts loads.
    Riga("VEN", 5, 12, QDate(2026, 3, 1));
    Riga("ACQ", 5, 9, QDate(2026, 4, 1));
    EXPECT_DOUBLE_EQ(Movimento(negativo), 6.75);
    EXPECT_NEAR(Periodo(negativo), 6.6, 1e-9);
    // The closing causal and loads after the end do not count.
    Riga("CHI", 100, 50, QDate(2026, 5, 1));
    Riga("ACQ", 100, 50, QDate(2027, 1, 10));
    EXPECT_NEAR(Periodo(negativo), 6.6, 1e-9);

    Impostazione("MetodoCalcoloPrezzoMedio", "1");
    hub->IBTransaction1.Commit(); // settings are read on the main transaction: a new snapshot
    EXPECT_DOUBLE_EQ(Mag().CalcolaPrezzoMedioProdotto("1", "5", "", "31/12/2026", "ART1", "", negativo), 6.75);
}

// The opening's price weighs each opening movement by its quantity, a
// quantity of 0 counting as 1, to three decimals.
TEST_F(PrezziMediTest, PrezzoDiAperturaPesato)
{
    Riga("APE", 10, 2, prezziApertura);
    Riga("APE", 0, 13, prezziApertura);
    bool negativo = false;
    EXPECT_DOUBLE_EQ(Periodo(negativo), 3);
    EXPECT_DOUBLE_EQ(Mag().DecodificaGiacenzaIniziale("ART1", "", "1", "5", ""), 10);
    EXPECT_DOUBLE_EQ(Mag().DecodificaPrezzoMedioIniziale("ART1", "", "1", "5", ""), 3);
    EXPECT_DOUBLE_EQ(Mag().DecodificaPrezzoMedioIniziale("ART1", "", "1", "5", "01/01/2026"), 3);
    // Opening "0" reads nothing, whatever the date.
    EXPECT_DOUBLE_EQ(Mag().DecodificaGiacenzaIniziale("ART1", "", "1", "0", "01/01/2026"), 0);
    // An opening that does not exist has no date to read the movements of.
    EXPECT_THROW(Mag().DecodificaGiacenzaIniziale("ART1", "", "1", "9", ""), ConvertError);
}

TEST_F(PrezziMediTest, GiacenzaNegativa)
{
    Riga("APE", 2, 5, prezziApertura);
    Riga("VEN", 5, 12, QDate(2026, 2, 1));
    bool negativo = false;
    EXPECT_DOUBLE_EQ(Movimento(negativo), 5); // below zero: the average stays
    EXPECT_TRUE(negativo);
    Riga("ACQ", 10, 8, QDate(2026, 3, 1));
    EXPECT_DOUBLE_EQ(Movimento(negativo), 8); // back above zero: the load's price
    EXPECT_TRUE(negativo);
}

TEST_F(PrezziMediTest, AperturaNegativa)
{
    Riga("APE", -3, 5, prezziApertura);
    bool negativo = false;
    Periodo(negativo);
    EXPECT_TRUE(negativo);
}

TEST_F(PrezziMediTest, SenzaAperturaNeCarichi)
{
    Riga("VEN", 4, 5, QDate(2026, 2, 1));
    bool negativo = false;
    EXPECT_DOUBLE_EQ(Periodo(negativo, "0"), 0);
    EXPECT_DOUBLE_EQ(Movimento(negativo, "0"), 0);
}

TEST_F(PrezziMediTest, FineVuotaFinoAOggi)
{
    Riga("APE", 10, 5, prezziApertura);
    Riga("ACQ", 10, 7, QDate::currentDate());
    Riga("ACQ", 10, 100, QDate::currentDate().addDays(1));
    bool negativo = false;
    EXPECT_DOUBLE_EQ(Periodo(negativo, "5", ""), 6);
}

// Movements of one day follow their key, not the order the database keeps
// them in: the same movements give the same average and the same flag.
TEST_F(PrezziMediTest, StessoGiornoInOrdineDiChiave)
{
    const QDate giorno(2026, 2, 1);
    // Stored in the order 2, 3, 1.
    const struct {
        int id;
        const char* causale;
        double quantita, prezzo;
    } righe[] = {{2, "VEN", 10, 0}, {3, "ACQ", 10, 3}, {1, "ACQ", 10, 5}};
    for (const auto& r : righe)
        Scrivi("INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, CAUSALE, QUANTITA, PREZZO, DATA) VALUES (:I, 1, 'ART1', :C, :Q, :P, :D)",
            {r.id, r.causale, r.quantita, r.prezzo, giorno});
    // By key: a load of 10 at 5, the sale of all 10, a load of 10 at 3.
    bool negativo = true;
    EXPECT_DOUBLE_EQ(Movimento(negativo, "0"), 3);
    EXPECT_FALSE(negativo);
    EXPECT_DOUBLE_EQ(Mag().PrezzoMedioPerMovimento("1", "0", "", "31/12/2026", "ART1", "", negativo, true), 3);
    EXPECT_FALSE(negativo);
}

} // namespace

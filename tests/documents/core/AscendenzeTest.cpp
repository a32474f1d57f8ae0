#include <gtest/gtest.h>

#include "documents/core/CollSeriali.h"
#include "documents/core/ProduzioniFixture.h"
#include "session/Utilita.h"

namespace {

// Productions of a machine P from the materials M1 and M2, M1 itself made
// from the bought serial B; P was later reworked with M3. X and Y were each
// recorded as made from the other.
class AscendenzeTest : public ProduzioniTest {
protected:
    void SetUp() override
    {
        ProduzioniTest::SetUp();
        Produzione(1, "2026-01-10", 10, "M1", {"B"});
        Produzione(2, "2026-02-10", 20, "P", {"M1", "M2"});
        Produzione(3, "2026-03-10", 30, "P", {"M3"});
        Produzione(4, "2026-04-10", 40, "X", {"Y"});
        Produzione(5, "2026-04-11", 50, "Y", {"X"});

        Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('FA', 'FCAR')");
        Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('DA', 'DDT')");
    }

    void Produzione(int codice, const char* data, int lancio, const QString& prodotto, const QStringList& materiali)
    {
        TestataProduzione(codice, data);
        Prodotto(codice, lancio, prodotto);
        for (const QString& materiale : materiali)
            Materia(codice, lancio, materiale);
    }

    // Serial B bought on row 1 of invoice 7 (amount 100, the quantity given),
    // with its warehouse movement 70 made by row `rigaMovimento`.
    void Acquisto(const char* linea, double quantita, double valoreIniziale, double prezzo, int rigaMovimento = 1)
    {
        Scrivi("INSERT INTO SERIALI (SERIALE, CODICEARTICOLO, IDDOCCREAZIONE, LINEACREAZIONE, DATADOC, NUMERODOC, "
               "NRIGACREAZIONE, VALORE_INIZIALE, VALORE_TMP) VALUES ('B', 'ART', 7, :L, '2026-01-05', '12', 1, :V, :T)",
            {linea, valoreIniziale, valoreIniziale});
        Scrivi("INSERT INTO RIGHEFATTURECAR (CODICEFATTURA, NRIGA, IMPORTO, QUANTITA, RIFMOVMAG) VALUES (7, 1, 100, :Q, 70)",
            {quantita});
        Scrivi("INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, QUANTITA, PREZZO, DATA, RIFNRIGADOC) "
               "VALUES (70, 1, 'ART', :Q, :P, '2026-01-05', :R)",
            {quantita, prezzo, rigaMovimento});
    }
};

TEST_F(AscendenzeTest, AncestryDepthFirstLatestProductionFirst)
{
    struct Caso {
        QString seriale;
        TCollSeriali attese;
    };
    const Caso casi[] = {
        {"B", {{{"", "B"}}}},
        {"P", {{{"M3", "P"}, {"M1", "P"}, {"B", "M1"}, {"M2", "P"}}}},
        {"X", {{{"Y", "X"}, {"X", "Y"}}}}, // the loop stops where it closes
    };
    for (const Caso& caso : casi) {
        TCollSeriali ascendenze;
        ascendenze.push_back({"vecchia", "coppia"});
        Doc().CalcolaAscendenze(caso.seriale, ascendenze);
        EXPECT_EQ(ascendenze, caso.attese) << caso.seriale.toStdString();
    }
}

TEST_F(AscendenzeTest, RootValuesFollowThePurchaseInvoice)
{
    struct Caso {
        const char* nome;
        const char* linea;
        double quantita, valoreIniziale, prezzo;
        bool cambiato;
        double valoreAtteso, prezzoAtteso;
    };
    // Amount 100 over 3 pieces with 2 decimals: 33.33.
    const Caso casi[] = {
        {"aligned", "FA", 3, 33.33, 33.33, false, 33.33, 33.33},
        {"initial value differs", "FA", 3, 30, 33.33, true, 33.33, 33.33},
        {"warehouse price differs", "FA", 3, 33.33, 20, true, 33.33, 33.33},
        {"created by a DDT", "DA", 3, 30, 30, false, 30, 30},
        {"row of quantity 0", "FA", 0, 30, 30, false, 30, 30},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Acquisto(caso.linea, caso.quantita, caso.valoreIniziale, caso.prezzo);
        TCollSeriali ascendenze;
        Doc().CalcolaAscendenze("P", ascendenze);
        EXPECT_EQ(Doc().RicalcolaValoriStep(ascendenze), caso.cambiato);
        EXPECT_DOUBLE_EQ(Leggi("SELECT VALORE_INIZIALE FROM SERIALI WHERE SERIALE='B'").toDouble(), caso.valoreAtteso);
        EXPECT_DOUBLE_EQ(Leggi("SELECT VALORE_TMP FROM SERIALI WHERE SERIALE='B'").toDouble(), caso.valoreAtteso);
        EXPECT_DOUBLE_EQ(Leggi("SELECT PREZZO FROM MOVMAG WHERE ID=70").toDouble(), caso.prezzoAtteso);
        Scrivi("DELETE FROM SERIALI");
        Scrivi("DELETE FROM RIGHEFATTURECAR");
        Scrivi("DELETE FROM MOVMAG");
    }
}

TEST_F(AscendenzeTest, AMovementOfAnotherRowStopsEveryStep)
{
    Acquisto("FA", 3, 30, 30, 2);
    TCollSeriali ascendenze;
    Doc().CalcolaAscendenze("P", ascendenze);
    try {
        Doc().RicalcolaValoriStep(ascendenze);
        FAIL() << "the movement of another row was taken";
    } catch (const EAvviso& avviso) {
        EXPECT_EQ(avviso.Message(),
            "Impossibile riconciliare il seriale \"B\" con il documento N° \"12\" del 05/01/2026, linea \"FA\"");
    }
    EXPECT_DOUBLE_EQ(Leggi("SELECT VALORE_INIZIALE FROM SERIALI WHERE SERIALE='B'").toDouble(), 30);
}

// A bought serial whose invoice row has no warehouse movement: the step is
// refused with its reason before anything is written.
TEST_F(AscendenzeTest, SenzaMovimentoDiMagazzinoNienteScritto)
{
    Acquisto("FA", 3, 30, 30);
    Scrivi("UPDATE RIGHEFATTURECAR SET RIFMOVMAG=NULL");
    TCollSeriali ascendenze;
    Doc().CalcolaAscendenze("P", ascendenze);
    try {
        Doc().RicalcolaValoriStep(ascendenze);
        FAIL() << "a serial without movement was taken";
    } catch (const EAvviso& avviso) {
        EXPECT_EQ(avviso.Message(), "Impossibile ricalcolare il valore del seriale \"B\"\r"
                                    "La riga della fattura di acquisto non ha un movimento di magazzino");
    }
    EXPECT_DOUBLE_EQ(Leggi("SELECT VALORE_INIZIALE FROM SERIALI WHERE SERIALE='B'").toDouble(), 30);
    EXPECT_DOUBLE_EQ(Leggi("SELECT VALORE_TMP FROM SERIALI WHERE SERIALE='B'").toDouble(), 30);
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM PROGMAG").toInt(), 0);
}

} // namespace

/*
 * Checks the stock figures the warehouse module works out for an article: the useful quantity from
 * PROGMAG, the price, charges and currency of the last purchase, and the opening stock from the
 * movements. Mag() gives the module under test, and it must be dropped and built again before
 * changed switches count. The reads do not agree on an empty extension: the first two accept NULL
 * or an empty text, the opening stock NULL only.
 */
#include "MovimentiFixture.h"

namespace {

using GiacenzeTest = MovimentiTest;

// The useful quantity from the progressives, each switch adding or taking
// its column; an empty extension also matches an empty text.
TEST_F(GiacenzeTest, QuantitaUtile)
{
    Scrivi("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE, QPRECARICATA, QPRESCARICATA,"
           " ORDINIFOR, ORDINICLI, QUANTITADIFETT) VALUES (1, 1, 5, 'ART1', '', 10, 2, 1, 5, 3, 1)");
    Scrivi("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, QUANTITAPRESENTE, QPRECARICATA) VALUES (2, 1, 5, 'ART2', 7.5, NULL)");
    // The 99 of extension B would show up in the results for ART1 if the extension were ignored.
    Scrivi("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE) VALUES (3, 1, 5, 'ART1', 'B', 99)");
    QString quantita;
    // With the switches off only QUANTITAPRESENTE counts, so ART1 gives 10 although its other
    // columns are filled. The result comes back both as return value and in quantita.
    EXPECT_EQ(Mag().DecodificaQUtileMag("ART1", "", "1", "5", quantita), "10");
    EXPECT_EQ(quantita, "10");
    EXPECT_EQ(Mag().DecodificaQUtileMag("ART2", "", "1", "5", quantita), "7,5");
    // No row for the article, or none for that opening, gives "0" and not an empty text.
    EXPECT_EQ(Mag().DecodificaQUtileMag("ART3", "", "1", "5", quantita), "0");
    EXPECT_EQ(Mag().DecodificaQUtileMag("ART1", "", "1", "6", quantita), "0");

    for (const char* nome : {"SommaPrecarichi", "SottraiPrescarichi", "SommaOrdF", "SottraiOrdC", "SottraiDifettosi"})
        Impostazione(nome, "True");
    // The switches are read when the module is built, so the old one has to go. The commit ends
    // the session's old transaction; without it the new module might not see the settings just
    // written.
    mag.reset();
    hub->IBTransaction1.Commit();
    // DecodificaQUtile takes warehouse and opening from these two fields, where
    // DecodificaQUtileMag gets them as arguments.
    Mag().MagazzinoCorrente = "1";
    Mag().IDAperturaCorrente = "5";
    EXPECT_EQ(Mag().DecodificaQUtile("ART1", "", quantita), "12"); // 10 + 2 - 1 + 5 - 3 - 1
    EXPECT_EQ(Mag().DecodificaQUtile("ART2", "", quantita), "7,5"); // NULL columns count 0
}

TEST_F(GiacenzeTest, InformazioniDellUltimoAcquisto)
{
    Scrivi("INSERT INTO DIVISE (CODICE, DESCRIZIONE) VALUES (2, 'Dollaro USA')");
    Scrivi("UPDATE CAUMAG1 SET AGGIORNAULTIMOPACQ='1' WHERE CODICE='CAR'");
    // Values that cannot be results, so the zeros and the empty text below prove that all three
    // outputs are reset when there is no purchase.
    double percentuale = -1, prezzo = -1;
    QString valuta = "x";
    Mag().MagazzinoCorrente = "1";
    Mag().CalcolaInformazioniAggiuntive("ART1", "", percentuale, prezzo, valuta);
    EXPECT_EQ(percentuale, 0);
    EXPECT_EQ(prezzo, 0);
    EXPECT_TRUE(valuta.isEmpty());

    // The CAR movement of February is the one that must be found. The VEN of March is later but is
    // passed over, and the ACQ of April lies in warehouse 2.
    Movimento({1, "ART1", "", "ACQ", 5, 10, QDate(2026, 1, 1)});
    Movimento({1, "ART1", "", "CAR", 5, 20, QDate(2026, 2, 1)});
    Movimento({1, "ART1", "", "VEN", 5, 99, QDate(2026, 3, 1)});
    Movimento({2, "ART1", "", "ACQ", 5, 77, QDate(2026, 4, 1)});
    Scrivi("UPDATE MOVMAG SET PERCONERI=10, CODICEVALUTA=2, MOVINVALUTA='0' WHERE ID=2");
    Mag().CalcolaInformazioniAggiuntive("ART1", "", percentuale, prezzo, valuta);
    EXPECT_DOUBLE_EQ(percentuale, 10);
    // The price includes the charges: 20 plus 10 percent is 22.
    EXPECT_DOUBLE_EQ(prezzo, 22);
    EXPECT_TRUE(valuta.isEmpty()); // not a movement in a foreign currency
    // The currency code alone was not enough; its description is returned only once the movement
    // is also marked as being in foreign currency.
    Scrivi("UPDATE MOVMAG SET MOVINVALUTA='1' WHERE ID=2");
    Mag().CalcolaInformazioniAggiuntive("ART1", "", percentuale, prezzo, valuta);
    EXPECT_EQ(valuta, "Dollaro USA");
    // An empty extension also matches an empty text here.
    Scrivi("UPDATE MOVMAG SET ESTENSIONECODICEART='' WHERE ID=2");
    Mag().CalcolaInformazioniAggiuntive("ART1", "", percentuale, prezzo, valuta);
    EXPECT_DOUBLE_EQ(prezzo, 22);
}

// The opening reads match only a NULL extension for an empty one.
TEST_F(GiacenzeTest, GiacenzaInizialeSoloEstensioneNulla)
{
    Impostazione("CausaleApertura", "APE");
    Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 5, '2026-01-01')");
    Movimento({1, "ART1", "", "APE", 4, 2, QDate(2026, 1, 1)});
    Movimento({1, "ART1", "", "APE", 6, 2, QDate(2026, 1, 1)});
    // Only the second movement gets an empty text as extension. If both matched, the result would
    // be 4 + 6 = 10; the expected 4 shows that it is left out.
    Scrivi("UPDATE MOVMAG SET ESTENSIONECODICEART='' WHERE ID=2");
    EXPECT_DOUBLE_EQ(Mag().DecodificaGiacenzaIniziale("ART1", "", "1", "5", ""), 4);
}

} // namespace

/*
 * Checks how TDataModuleMagF::PrezzoArticolo turns a customer, date, quantity and agent, all given
 * as text, into the price, discounts, commission and free goods of a TArticolo. SetUp seeds
 * articles, customers and band conditions in the database. Each test adds its own rows or
 * settings, then prices an article, mostly through Prezzo, which builds a new module for the call.
 * Rows and settings must be written before the call that should see them. Expected prices differ
 * between the seeded sources, so a wrong figure shows which row was taken.
 */
#include <gtest/gtest.h>

#include "documents/MagazzinoFixture.h"

namespace {

// Prices come from the company database's price procedures over the price
// conditions (CONDIZIONIPREZZO). Band 3 is the invoice holder H1's band.
class PrezzoArticoloTest : public MagazzinoTest {
protected:
    // The price tells which source answered: 8 is band 3, 7 band 5, 9 band 0 and 11 band 3 with
    // extension XL, while 10 and 12 are the articles' own prices. Changing one of these to match
    // another would let a test pass on the wrong row.
    void SetUp() override
    {
        MagazzinoTest::SetUp();
        Impostazione("DocAbilitaFasce", "1");
        Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, PREZZOVENDITA) VALUES (1, 'A1', NULL, 10)");
        Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, PREZZOVENDITA) VALUES (2, 'A1', 'XL', 12)");
        Exec("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, INTESTATARIOFATTURA) VALUES ('H1', 3, NULL)");
        Exec("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, INTESTATARIOFATTURA) VALUES ('C1', NULL, 'H1')");
        Exec("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, INTESTATARIOFATTURA) VALUES ('C0', 0, 'H1')");
        Exec("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, INTESTATARIOFATTURA) VALUES ('C5', 5, 'H1')");
        Exec("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, INTESTATARIOFATTURA) VALUES ('C4', 4, NULL)");
        Condizione("FASCIA, CODICEARTICOLO, PREZZO, SCONTO1", "'3', 'A1', 8, 10");
        Condizione("FASCIA, CODICEARTICOLO, PREZZO", "'5', 'A1', 7");
        Condizione("FASCIA, CODICEARTICOLO, PREZZO", "'0', 'A1', 9");
        Condizione("FASCIA, CODICEARTICOLO, ESTCODICE, PREZZO", "'3', 'A1', 'XL', 11");
    }

    // A committed price condition: the columns named and their values.
    void Condizione(const QString& colonne, const QString& valori)
    {
        // Both texts are joined into the statement as they stand, so columns and values pair by
        // position and text values bring their own quotes, with an inner quote doubled. ID comes
        // from the generator and must not be among the columns.
        Exec("INSERT INTO CONDIZIONIPREZZO (ID, " + colonne + ") VALUES (GEN_ID(IDCONDIZIONIPREZZOCOUNTER, 1), " + valori + ")");
    }

    // The return value of the call together with the article it filled. When prezzato is false the
    // price is still what a new TArticolo holds, which the tests expect to be 0.
    struct Esito {
        bool prezzato;
        TArticolo articolo;
    };

    Esito Prezzo(const QString& cliente, const QString& codice, const QString& estensione = {},
        const QString& quantita = "1", const QString& agente = {}, const QString& data = "10/06/2026")
    {
        // Each pricing as a new call: the session's main transaction sees
        // what the test committed meanwhile.
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
        // Built after the commit and used for one call, so a setting changed between two calls to
        // Prezzo is in place before the module exists.
        TDataModuleMagF mag(hub);
        Esito esito;
        esito.articolo.Codice = codice;
        esito.articolo.Estensione = estensione;
        esito.prezzato = mag.PrezzoArticolo(cliente, data, quantita, agente, esito.articolo);
        return esito;
    }
};

TEST_F(PrezzoArticoloTest, WithoutBandsOrCustomerOnlyTheFreeGoodsAreReset)
{
    // Only the exact text "1" turns the bands on: a missing setting, "0" and "1 " with a trailing
    // space all leave them off. The last case has them on but names no customer.
    const struct {
        const char* abilita;
        const char* cliente;
    } casi[] = {{nullptr, "C1"}, {"0", "C1"}, {"1 ", "C1"}, {"1", ""}};
    for (const auto& caso : casi) {
        // Clears the setting written by SetUp, so that the nullptr case runs with no setting at
        // all.
        Exec("DELETE FROM TABX");
        if (caso.abilita)
            Impostazione("DocAbilitaFasce", caso.abilita);
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
        // Prezzo is not used here because it starts from a fresh article, and this test needs
        // fields filled beforehand to tell what the call leaves alone from what it resets.
        TDataModuleMagF mag(hub);
        TArticolo articolo;
        articolo.Codice = "A1";
        articolo.PrezzoVendita = 99;
        articolo.Sconto1 = 7;
        articolo.Provvigione = 3;
        articolo.OmaSoglia = 4;
        articolo.OmaCodice = "G";
        articolo.OmaEstensione = "E";
        articolo.OmaQuantita = 2;
        articolo.OmaMultipli = 1;
        EXPECT_FALSE(mag.PrezzoArticolo(caso.cliente, "10/06/2026", "1", "", articolo)) << caso.cliente;
        EXPECT_EQ(double(articolo.PrezzoVendita), 99);
        EXPECT_EQ(double(articolo.Sconto1), 7);
        EXPECT_EQ(double(articolo.Provvigione), 3);
        // The free goods are cleared even though the call returns false: -1 for the numbers and
        // empty text for the codes. Price, discount and commission keep 99, 7 and 3.
        EXPECT_EQ(articolo.OmaSoglia, -1);
        EXPECT_EQ(articolo.OmaCodice, "");
        EXPECT_EQ(articolo.OmaEstensione, "");
        EXPECT_EQ(articolo.OmaQuantita, -1);
        EXPECT_EQ(articolo.OmaMultipli, -1);
    }
}

TEST_F(PrezzoArticoloTest, BandOfTheCustomerOrOfItsInvoiceHolder)
{
    // An extension does not fall back to the conditions of the plain code. C5 with XL has band 5,
    // whose only condition is for A1 without extension at 7, so the result is the XL article's own
    // 12.
    const struct {
        const char* cliente;
        const char* estensione;
        double prezzo;
        double sconto1;
    } casi[] = {
        {"C1", "", 8, 10},      // no band: the holder's band 3
        {"C0", "", 8, 10},      // band "0" also takes the holder's
        {"C5", "", 7, 0},       // its own band wins
        {"H1", "", 8, 10},
        {"NESSUNO", "", 9, 0},  // not a customer: band "0"
        {"C4", "", 10, 0},      // a band without conditions: the article's price
        {"C1", "XL", 11, 0},    // the extension is sent as is
        {"C5", "XL", 12, 0},
    };
    for (const auto& caso : casi) {
        const Esito esito = Prezzo(caso.cliente, "A1", caso.estensione);
        EXPECT_TRUE(esito.prezzato) << caso.cliente;
        EXPECT_EQ(double(esito.articolo.PrezzoVendita), caso.prezzo) << caso.cliente << caso.estensione;
        EXPECT_EQ(double(esito.articolo.Sconto1), caso.sconto1) << caso.cliente << caso.estensione;
    }
}

TEST_F(PrezzoArticoloTest, ProcedureChosenFromTheCatalogue)
{
    // The first two rows share band 3 and price 8 and differ in agent and commission, so the
    // commission shows which was used: 5 for agent 12, 7 for -1. The third is tied to customer C1
    // and has no band, and its price of 6.5 appears only once the quick bands are on.
    Condizione("FASCIA, AGENTE, CODICEARTICOLO, PREZZO, PROVVIGIONE, OMA_SOGLIA, OMA_CODICE, OMA_ESTENSIONE, OMA_QUANTITA, OMA_MULTIPLI",
        "'3', '12', 'A1', 8, 5, 10, 'OMAGGIO', 'S', 1, 1");
    Condizione("FASCIA, AGENTE, CODICEARTICOLO, PREZZO, PROVVIGIONE", "'3', '-1', 'A1', 8, 7");
    Condizione("CLIENTE, CODICEARTICOLO, PREZZO, SCONTO2", "'C1', 'A1', 6.5, 4");

    // With agents: the agent's own condition, with its free goods.
    Esito esito = Prezzo("C1", "A1", {}, "1", "12");
    EXPECT_TRUE(esito.prezzato);
    EXPECT_EQ(double(esito.articolo.PrezzoVendita), 8);
    EXPECT_EQ(double(esito.articolo.Provvigione), 5);
    EXPECT_EQ(esito.articolo.OmaSoglia, 10);
    EXPECT_EQ(esito.articolo.OmaCodice, "OMAGGIO");
    EXPECT_EQ(esito.articolo.OmaEstensione, "S");
    EXPECT_EQ(esito.articolo.OmaQuantita, 1);
    EXPECT_EQ(esito.articolo.OmaMultipli, 1);

    // No agent is sent as -1.
    esito = Prezzo("C1", "A1");
    EXPECT_EQ(double(esito.articolo.Provvigione), 7);
    EXPECT_EQ(esito.articolo.OmaSoglia, -1);

    // Quick promotional bands: by customer.
    Impostazione("DocAbilitaFascePromoVeloci", "1");
    esito = Prezzo("C1", "A1");
    EXPECT_TRUE(esito.prezzato);
    EXPECT_EQ(double(esito.articolo.PrezzoVendita), 6.5);
    EXPECT_EQ(double(esito.articolo.Sconto2), 4);

    // Without agent support the plain procedure, which has no free goods.
    Exec("DROP PROCEDURE TROVAPREZZICONSCONTIAGEPV");
    // The quick promotional setting is still "1" and agent 12 is still passed, yet neither counts
    // once both procedures are gone: the price is 8 and not 6.5.
    Exec("DROP PROCEDURE TROVAPREZZICONSCONTIAGE");
    esito = Prezzo("C1", "A1", {}, "1", "12");
    EXPECT_TRUE(esito.prezzato);
    EXPECT_EQ(double(esito.articolo.PrezzoVendita), 8);
    // Discount 10 is found only on the condition from SetUp, as the rows added in this test give
    // no SCONTO1.
    EXPECT_EQ(double(esito.articolo.Sconto1), 10);
    EXPECT_EQ(double(esito.articolo.Provvigione), 0);
    EXPECT_EQ(esito.articolo.OmaSoglia, -1);
    EXPECT_EQ(esito.articolo.OmaCodice, "");
    EXPECT_EQ(esito.articolo.OmaMultipli, -1);
}

TEST_F(PrezzoArticoloTest, NullFreeGoodsOutputsLeaveTheResetValues)
{
    // Only two of the five free goods columns are given. Each output is handled by itself: the
    // code and the quantity 2 are taken over, while the other three keep -1 or empty text from the
    // reset.
    Condizione("FASCIA, CODICEARTICOLO, PREZZO, OMA_CODICE, OMA_QUANTITA", "'3', 'A1', 8, 'OMAGGIO', 2");
    const Esito esito = Prezzo("C1", "A1");
    EXPECT_EQ(esito.articolo.OmaSoglia, -1);
    EXPECT_EQ(esito.articolo.OmaCodice, "OMAGGIO");
    EXPECT_EQ(esito.articolo.OmaEstensione, "");
    EXPECT_EQ(esito.articolo.OmaQuantita, 2);
    EXPECT_EQ(esito.articolo.OmaMultipli, -1);
}

TEST_F(PrezzoArticoloTest, QuantityTextsAsTheProcedureReceivesThem)
{
    Exec("INSERT INTO ANAMAG (ID, CODICE, PREZZOVENDITA) VALUES (3, 'Q', 10)");
    // The condition with the highest minimum not above the quantity wins. With minimums 0, 1, 2.5
    // and 3, a quantity of 2.4 reaches 1 and costs 8.5, while 2.5 costs 7.
    Condizione("FASCIA, CODICEARTICOLO, QUANTITAMINIMA, PREZZO", "'3', 'Q', 0, 9");
    Condizione("FASCIA, CODICEARTICOLO, QUANTITAMINIMA, PREZZO", "'3', 'Q', 1, 8.5");
    Condizione("FASCIA, CODICEARTICOLO, QUANTITAMINIMA, PREZZO", "'3', 'Q', 2.5, 7");
    Condizione("FASCIA, CODICEARTICOLO, QUANTITAMINIMA, PREZZO", "'3', 'Q', 3, 6");
    // The decimal sign is a comma. Empty text, "0" and "abc" are priced like a quantity of 1, at
    // 8.5; had they gone through as zero they would give 9, as "0,5" does.
    const struct {
        const char* quantita;
        double prezzo;
    } casi[] = {{"", 8.5}, {"0", 8.5}, {"2,5", 7}, {"2,4", 8.5}, {"abc", 8.5}, {"3", 6}, {"0,5", 9}};
    for (const auto& caso : casi)
        EXPECT_EQ(double(Prezzo("C1", "Q", {}, caso.quantita).articolo.PrezzoVendita), caso.prezzo) << caso.quantita;
}

TEST_F(PrezzoArticoloTest, DateTextIsDayMonthYear)
{
    Exec("INSERT INTO ANAMAG (ID, CODICE, PREZZOVENDITA) VALUES (3, 'D', 10)");
    // Each condition is valid for a single day and its price equals that day, so the price names
    // the date that was understood. Read month first, "01/05/2026" would fall on 5 January and
    // give 5 instead of the article's 10.
    Condizione("FASCIA, CODICEARTICOLO, PREZZO, DATAINIZIOVALIDITA, DATAFINEVALIDITA", "'3', 'D', 5, '2026-01-05', '2026-01-05'");
    Condizione("FASCIA, CODICEARTICOLO, PREZZO, DATAINIZIOVALIDITA, DATAFINEVALIDITA", "'3', 'D', 13, '2026-01-13', '2026-01-13'");
    const struct {
        const char* data;
        bool prezzato;
        double prezzo;
    } casi[] = {
        {"05/01/2026", true, 5},
        {"13/01/2026", true, 13},
        {"01/05/2026", true, 10}, // the 1st of May: no promotion
        {"31/12/2026", true, 10},
        {"2026-01-13", false, 0}, // not a date of the module's format: not priced
    };
    for (const auto& caso : casi) {
        const Esito esito = Prezzo("C1", "D", {}, "1", {}, caso.data);
        EXPECT_EQ(esito.prezzato, caso.prezzato) << caso.data;
        EXPECT_EQ(double(esito.articolo.PrezzoVendita), caso.prezzo) << caso.data;
    }
}

TEST_F(PrezzoArticoloTest, OutputsRoundedToTheModuleDecimals)
{
    Exec("INSERT INTO ANAMAG (ID, CODICE, PREZZOVENDITA) VALUES (3, 'R', 10)");
    // At two decimals 10.005 goes up to 10.01 and 12.25 is unchanged. At one decimal the price
    // becomes 10, and the exact half 12.25 goes up to 12.3, where rounding halves to even would
    // give 12.2.
    Condizione("FASCIA, CODICEARTICOLO, PREZZO, SCONTO1, PROVVIGIONE", "'3', 'R', 10.005, 12.25, 2.55");
    Esito esito = Prezzo("C1", "R");
    EXPECT_DOUBLE_EQ(double(esito.articolo.PrezzoVendita), 10.01);
    EXPECT_DOUBLE_EQ(double(esito.articolo.Sconto1), 12.25);

    Impostazione("Decimali", "1");
    esito = Prezzo("C1", "R");
    EXPECT_DOUBLE_EQ(double(esito.articolo.PrezzoVendita), 10);
    EXPECT_DOUBLE_EQ(double(esito.articolo.Sconto1), 12.3);
    EXPECT_DOUBLE_EQ(double(esito.articolo.Provvigione), 2.6);
}

TEST_F(PrezzoArticoloTest, PricesCommittedMeanwhileAreSeen)
{
    // One module serves both calls and the test does not commit the session's transaction in
    // between, as Prezzo would. The second call must therefore see the new price by itself.
    TDataModuleMagF mag(hub);
    TArticolo articolo;
    articolo.Codice = "A1";
    ASSERT_TRUE(mag.PrezzoArticolo("C1", "10/06/2026", "1", "", articolo));
    EXPECT_EQ(double(articolo.PrezzoVendita), 8);
    // Conditions inserted without ESTCODICE are matched here by '0', so the XL condition of the
    // same band keeps its price.
    Exec("UPDATE CONDIZIONIPREZZO SET PREZZO = 7.5 WHERE FASCIA = '3' AND ESTCODICE = '0'");
    ASSERT_TRUE(mag.PrezzoArticolo("C1", "10/06/2026", "1", "", articolo));
    EXPECT_EQ(double(articolo.PrezzoVendita), 7.5);
}

// Codes come from web orders: quotes, backslashes and long texts are data.
TEST_F(PrezzoArticoloTest, CodesAreDataNeverSql)
{
    const QString lungo(300, QChar('Z'));
    Exec("INSERT INTO ANAMAG (ID, CODICE, PREZZOVENDITA) VALUES (3, 'A''1\\', 10)");
    Exec("INSERT INTO CLIENTI (CODICE, TIPOPREZZO) VALUES ('O''Brien\\', 5)");
    Condizione("FASCIA, CODICEARTICOLO, PREZZO", "'5', 'A''1\\', 4");

    // An unknown article still counts as priced, with price 0, while an overlong one returns
    // false. An overlong customer is merely unknown and gets band 0, hence 9.
    const struct {
        QString cliente;
        QString articolo;
        bool prezzato;
        double prezzo;
    } casi[] = {
        {"O'Brien\\", "A'1\\", true, 4},
        {"O'Brien\\", "A1", true, 7},
        {"X' OR '1'='1", "A1", true, 9}, // no such customer: band "0"
        {"C1", "A1' OR '1'='1", true, 0}, // no such article
        {lungo, "A1", true, 9},
        {"C1", lungo, false, 0},          // longer than any article code: not priced
    };
    for (const auto& caso : casi) {
        const Esito esito = Prezzo(caso.cliente, caso.articolo);
        // The codes are cut to 20 characters to keep the message readable for the 300-character
        // ones.
        EXPECT_EQ(esito.prezzato, caso.prezzato) << (caso.cliente.left(20) + " " + caso.articolo.left(20)).toStdString();
        EXPECT_EQ(double(esito.articolo.PrezzoVendita), caso.prezzo) << (caso.cliente.left(20) + " " + caso.articolo.left(20)).toStdString();
    }
}

} // namespace

/*
 * Checks the totals worked out from a document's rows and written into its header, for sales
 * invoices, purchase invoices and receipts. Each test stores a header and rows, calls the
 * calculation with the header's identifier and reads the amounts back. Rows are summed by VAT
 * code, discounted, given the charges and taxed, and each code fills one numbered group of header
 * columns. Further tests cover the limit on codes, a locked header and who commits. The receipt
 * fixture builds on the invoice one and reuses its VAT codes.
 */
#include <QFile>

#include "documents/DocumentiFixture.h"
#include "support/ScriptedDialogs.h"

namespace {

class TotaliTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        QString colonneSlot;
        // Builds the five numbered groups of columns, one group for each VAT code a header can
        // hold.
        for (int n = 1; n <= 5; ++n)
            colonneSlot += QString(", IMPONIBILE%1 DECIMAL(15,2), CODIVA%1 INTEGER, PERCIVA%1 DECIMAL(15,2), IMPOSTA%1 DECIMAL(15,2), "
                             "ESENZIONE%1 VARCHAR(18)").arg(n);
        const QString testata = "ID INTEGER NOT NULL PRIMARY KEY, PERCSCONTO DECIMAL(15,2), SCONTO2 DECIMAL(15,2), "
                                "SPESEBANCARIE DECIMAL(15,2), SPESETRASPORTO DECIMAL(15,2), SPESEIMBALLO DECIMAL(15,2), "
                                "RITACC DECIMAL(15,2), ENASARCO DECIMAL(15,2), ARROTONDAMENTO DECIMAL(15,2), "
                                "TOTALEMERCE DECIMAL(15,2), NETTOMERCE DECIMAL(15,2), TOTALEIMPONIBILE DECIMAL(15,2), "
                                "TOTALEIVA DECIMAL(15,2), TOTALEDOCUMENTO DECIMAL(15,2), TOTNETTODAPAGARE DECIMAL(15,2)" + colonneSlot;
        TabellaSeManca("FATTURE", testata + ", ARTICOLO15A DECIMAL(15,2), ARTICOLO15B DECIMAL(15,2)");
        TabellaSeManca("FATTURECAR", testata);
        for (const char* righe : {"RIGHE", "RIGHEFATTURECAR"})
            TabellaSeManca(righe, "CODICEFATTURA INTEGER, NRIGA INTEGER, CODIVA INTEGER, IMPORTO DECIMAL(15,2)");
        Scrivi("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'Iva 22')");
        Scrivi("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (10, 10, 'Iva 10')");
        Scrivi("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (4, 4, 'Iva 4')");
        Scrivi("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (5, 5, 'Iva 5')");
        // Rate 0 and a comma in the description: the first leaves rate and tax empty in the
        // header, the second shows how the text is changed when copied.
        Scrivi("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (8, 0, 'Escl. art.15, c.2')");
    }

    // Header with discounts 10 and 5, transport 10 and withholding 20.
    void Fattura(const QString& tabella, int id)
    {
        // The discounts follow one another and are not added: 100 becomes 90 and then 85.5, a
        // reduction of 14.5 % and not 15.
        Scrivi("INSERT INTO " + tabella + " (ID, PERCSCONTO, SCONTO2, SPESETRASPORTO, RITACC) VALUES (:I, 10, 5, 10, 20)", {id});
    }

    void Riga(const QString& tabella, int fattura, const QVariant& codIva, double importo)
    {
        Scrivi("INSERT INTO " + tabella + " (CODICEFATTURA, NRIGA, CODIVA, IMPORTO) VALUES (:F, :N, :C, :I)",
            {fattura, ++ultimaRiga, codIva, importo});
    }

    int ultimaRiga = 0; // the rows' numbers, unique across the test's invoices

    double Importo(const QString& tabella, const QString& colonna, int id = 1)
    {
        // NULL comes back as 0 here, so tests that need to tell an unset column from a zero use
        // Leggi and isNull.
        return Leggi("SELECT " + colonna + " FROM " + tabella + " WHERE ID=:I", {id}).toDouble();
    }
};

TEST_F(TotaliTest, FatturaSpeseAlCodiceDiImponibileMaggiore)
{
    Fattura("FATTURE", 1);
    // The two rows of code 22 are added up to 100 before discount and tax. Code 10, with 300, has
    // the larger amount and takes the first group.
    Riga("RIGHE", 1, 22, 60);
    Riga("RIGHE", 1, 22, 40);
    Riga("RIGHE", 1, 10, 300);
    Riga("RIGHE", 1, QVariant(), 999); // a text row
    ASSERT_TRUE(Doc().CalcolaImportiTotaliFattura("1", true));
    EXPECT_EQ(Leggi("SELECT CODIVA1 FROM FATTURE WHERE ID=1").toInt(), 10);
    // 300 x 0.855 is 256.5, and the transport of 10 goes whole to this code instead of being
    // shared out.
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "IMPONIBILE1"), 266.5); // 300 less 14.5 %, plus the charges
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "IMPOSTA1"), 26.65);
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "PERCIVA1"), 10);
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "IMPONIBILE2"), 85.5);
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "IMPOSTA2"), 18.81);
    EXPECT_TRUE(Leggi("SELECT IMPONIBILE3 FROM FATTURE WHERE ID=1").isNull());
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "TOTALEMERCE"), 400);
    // 400 less the discounts, before charges. The 999 of the row without a code is in none of the
    // totals.
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "NETTOMERCE"), 342);
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "TOTALEIMPONIBILE"), 352);
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "TOTALEIVA"), 45.46);
    // 352 plus the tax of 26.65 and 18.81. The withholding of 20 is taken off only in the amount
    // to pay, 377.46.
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "TOTALEDOCUMENTO"), 397.46);
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "TOTNETTODAPAGARE"), 377.46);
}

TEST_F(TotaliTest, FatturaSpeseAllAliquotaPiuAltaSeRichiesto)
{
    // With this setting the charges follow the highest rate and not the largest amount: code 22
    // gets 85.5 + 10 = 95.5. The document total rises by 1.20, the 12 % difference in rate on 10.
    Impostazione("CriterioCodIVASpese", "1");
    Fattura("FATTURE", 1);
    Riga("RIGHE", 1, 22, 100);
    Riga("RIGHE", 1, 10, 300);
    ASSERT_TRUE(Doc().CalcolaImportiTotaliFattura("1", true));
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "IMPONIBILE1"), 256.5);
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "IMPONIBILE2"), 95.5);
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "IMPOSTA2"), 21.01);
    EXPECT_DOUBLE_EQ(Importo("FATTURE", "TOTALEDOCUMENTO"), 398.66);
}

TEST_F(TotaliTest, AcquistoSpeseAllAliquotaPiuBassa)
{
    // The same setting works the other way on purchases: the 10 goes to code 10, the lower rate,
    // giving 256.5 + 10 = 266.5.
    Impostazione("CriterioCodIVASpese", "1");
    Fattura("FATTURECAR", 1);
    Riga("RIGHEFATTURECAR", 1, 22, 100);
    Riga("RIGHEFATTURECAR", 1, 10, 300);
    ASSERT_TRUE(Doc().CalcolaImportiTotaliFatturaCar("1", true));
    EXPECT_EQ(Leggi("SELECT CODIVA1 FROM FATTURECAR WHERE ID=1").toInt(), 22);
    EXPECT_DOUBLE_EQ(Importo("FATTURECAR", "IMPONIBILE1"), 85.5);
    EXPECT_DOUBLE_EQ(Importo("FATTURECAR", "IMPONIBILE2"), 266.5);
    EXPECT_DOUBLE_EQ(Importo("FATTURECAR", "TOTALEDOCUMENTO"), 397.46);
}

TEST_F(TotaliTest, CinqueCodiciAccettatiSeiRifiutati)
{
    Fattura("FATTURE", 1);
    for (int codice : {22, 10, 4, 5})
        Riga("RIGHE", 1, codice, 100 + codice);
    // The smallest amount, 50 against 104 to 122, so code 8 lands in the fifth and last group.
    Riga("RIGHE", 1, 8, 50);
    ASSERT_TRUE(Doc().CalcolaImportiTotaliFattura("1", true));
    EXPECT_EQ(Leggi("SELECT CODIVA5 FROM FATTURE WHERE ID=1").toInt(), 8);
    EXPECT_TRUE(Leggi("SELECT PERCIVA5 FROM FATTURE WHERE ID=1").isNull());
    EXPECT_TRUE(Leggi("SELECT IMPOSTA5 FROM FATTURE WHERE ID=1").isNull());
    // The comma of the description is stored as a point.
    EXPECT_EQ(Leggi("SELECT ESENZIONE5 FROM FATTURE WHERE ID=1").toString(), "Escl. art.15. c.2");

    Fattura("FATTURE", 2);
    Scrivi("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (21, 21, 'Iva 21')");
    for (int codice : {22, 10, 4, 5, 8, 21})
        Riga("RIGHE", 2, codice, 10);
    hub->IBTransaction1.Commit(); // the session's next snapshot sees the new invoice
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Superato il numero massimo di codici IVA gestibili", MessageKind::Error);
    EXPECT_FALSE(Doc().CalcolaImportiTotaliFattura("2", true));
    // The sixth code is refused before anything is written, so the header has no partial totals.
    EXPECT_TRUE(Leggi("SELECT TOTALEMERCE FROM FATTURE WHERE ID=2").isNull());
}

TEST_F(TotaliTest, AggiornamentoFallitoSenzaCommitNonAnnulla)
{
    Fattura("FATTURE", 1);
    Riga("RIGHE", 1, 22, 100);
    // Another session holds the header.
    Query blocco(db.get(), tr.get());
    // Left uncommitted, this update keeps the header locked, so the calculation's own update of
    // the same row fails.
    blocco.SetSQL("UPDATE FATTURE SET RITACC=0 WHERE ID=1");
    blocco.ExecQuery();
    Query pendente(&hub->IBDatabase1, &hub->IBTransaction1);
    pendente.SetSQL("INSERT INTO ZONE (CODICE) VALUES ('Z1')");
    pendente.ExecQuery();

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno durante il calcolo degli imponibili e delle imposte", MessageKind::Error);
    // Without the commit flag a failure leaves the transaction to the caller: the pending Z1
    // survives and is stored by the CommitRetaining below.
    EXPECT_FALSE(Doc().CalcolaImportiTotaliFattura("1", false));
    EXPECT_TRUE(QFile::exists("errore.sql"));
    tr->Rollback();
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM ZONE").toInt(), 1);

    pendente.SetSQL("INSERT INTO ZONE (CODICE) VALUES ('Z2')");
    pendente.ExecQuery();
    // The rollback above released the lock, so it has to be taken again for the second half.
    blocco.SetSQL("UPDATE FATTURE SET RITACC=0 WHERE ID=1");
    blocco.ExecQuery();
    dialogs.ExpectMessage("Errore interno durante il calcolo degli imponibili e delle imposte", MessageKind::Error);
    // With the commit flag the calculation rolls the main transaction back itself, and the
    // caller's pending Z2 is lost with it.
    EXPECT_FALSE(Doc().CalcolaImportiTotaliFattura("1", true));
    tr->Rollback();
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM ZONE").toInt(), 1); // rolled back with the failure
}

class TotaliCorrispettiviTest : public TotaliTest {
protected:
    void SetUp() override
    {
        TotaliTest::SetUp();
        Scrivi("INSERT INTO CORRISP (ID, LINEA) VALUES (1, 'C1')");
        // Price times quantity is 0.999 but the row's amount is 1.00, a gap that lets the two
        // methods of calculation give different totals.
        RigaCorrisp(1, 22, 0.333, 3, 1.00);
        RigaCorrisp(2, 10, -5, 1, -5);
        RigaCorrisp(3, QVariant(), 100, 1, 100); // counts nowhere
    }

    void RigaCorrisp(int riga, const QVariant& codIva, double prezzo, double quantita, double importo)
    {
        // The rows all belong to receipt 1, the only one the fixture stores.
        Scrivi("INSERT INTO RCORRISP (CODICEDOCUMENTO, NRIGA, CODIVA, PREZZOUNITARIO, QUANTITAINCIFRE, IMPORTO) "
               "VALUES (1, :R, :C, :P, :Q, :I)",
            {riga, codIva, prezzo, quantita, importo});
    }
};

TEST_F(TotaliCorrispettiviTest, PerCodiceIva)
{
    // The tax is added to the sum of each code: 1.00 at 22 % gives 1.22 and -5 at 10 % gives
    // -5.50. Negative rows lower the total like any other amount.
    ASSERT_TRUE(Doc().CalcolaTotIvatoCorrisp("1", true));
    EXPECT_DOUBLE_EQ(Importo("CORRISP", "TOTALEIMPONIBILE"), -4);
    EXPECT_DOUBLE_EQ(Importo("CORRISP", "TOTALEIVATO"), -4.28); // 1.22 - 5.50
}

TEST_F(TotaliCorrispettiviTest, RigaPerRiga)
{
    // Here the unit price with tax is rounded first and then multiplied: 0.333 x 1.22 = 0.40626,
    // rounded to 0.41, times 3 is 1.23. The total differs by one cent from the sum by code.
    Impostazione("MetodoTotaliIvatiCorrisp", "1");
    ASSERT_TRUE(Doc().CalcolaTotIvatoCorrisp("1", true));
    EXPECT_DOUBLE_EQ(Importo("CORRISP", "TOTALEIMPONIBILE"), -4);
    EXPECT_DOUBLE_EQ(Importo("CORRISP", "TOTALEIVATO"), -4.27); // 3 x 0.41 - 5.50
}

TEST_F(TotaliCorrispettiviTest, InUnaTransazioneDelChiamante)
{
    auto propria = NuovaTransazioneNoWait(hub->IBDatabase1);
    ASSERT_TRUE(Doc().CalcolaTotIvatoCorrispInTransazione("1", false, propria.get()));
    // The total is already written but only inside the caller's transaction, so a reader outside
    // it still finds NULL until the commit.
    EXPECT_TRUE(Leggi("SELECT TOTALEIVATO FROM CORRISP WHERE ID=1").isNull());
    propria->Commit();
    EXPECT_DOUBLE_EQ(Importo("CORRISP", "TOTALEIVATO"), -4.28);
}

} // namespace

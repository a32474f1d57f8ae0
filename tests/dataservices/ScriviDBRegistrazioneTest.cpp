/*
 * Checks that an accounting entry is written whole or not at all: a PNOTA header with its PNOTAMOV
 * lines. Each test builds a TRegistrazione, often from Vendita, passes it to one writer that works
 * on the hub's transaction, and reads the rows back as text with Righe or Testata. Scrivi also
 * changes the entry it is given, filling in the numbers it lacks. The tests cover drawn and given
 * numbers, the storing of empty values, reuse of the writer, and failures in a line or in the
 * header.
 */
#include <gtest/gtest.h>

#include "dataservices/ContabSessione.h"
#include "dataservices/ScriviDBRegistrazione.h"

namespace {

class ScriviDBRegistrazioneTest : public ContabSessioneTest {
protected:
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        // The writer gets the hub's own transaction, so its rollback also reaches work the caller
        // left pending there.
        writer = std::make_unique<TScriviDBRegistrazione>(hub->IBTransaction1, *module);
    }
    void TearDown() override
    {
        // The writer was built on the base fixture's transaction and module, so it goes before the
        // base is torn down.
        writer.reset();
        ContabSessioneTest::TearDown();
    }

    // A sale of 122 on 15 March 2026 with its three lines.
    static TRegistrazione Vendita()
    {
        TRegistrazione registrazione;
        TPNota& pnota = registrazione.PNota;
        pnota.DataRegistrazione = QDate(2026, 3, 15);
        pnota.Causale = "10";
        pnota.Importo = 122;
        pnota.CodiceCliente = "C1";
        // 0 marks a customer and 1 a supplier. As 0 is a real value, an entry without either must
        // be stored as null instead.
        pnota.FlagCliFor = 0;
        auto riga = [&](const char* conto, const char* lato, double importo) {
            TPNotaMov mov;
            mov.Conto = conto;
            mov.DareAvere = lato;
            mov.ImportoTotale = importo;
            registrazione.Movimenti.append(mov);
        };
        // The two sides balance: 122 in D against 100 + 22 in A.
        riga("04001000001", "D", 122);
        riga("07001000005", "A", 100);
        riga("02005000001", "A", 22);
        // The VAT line carries its amounts as base 100 and tax 22, so the total set by riga is put
        // back to 0.
        registrazione.Movimenti[2].CodiceIva = "22";
        registrazione.Movimenti[2].Imponibile = 100;
        registrazione.Movimenti[2].Imposta = 22;
        registrazione.Movimenti[2].ImportoTotale = 0;
        return registrazione;
    }

    QStringList Testata(int codice, const QString& colonne)
    {
        // value(0) on an empty list gives an empty row, so a missing header fails the comparison
        // instead of reading out of range.
        return Righe(QString("SELECT %1 FROM PNOTA WHERE CODICEINTERNO = %2").arg(colonne).arg(codice)).value(0);
    }

    std::unique_ptr<TScriviDBRegistrazione> writer;
};

TEST_F(ScriviDBRegistrazioneTest, AnEntryWithoutNumbersGetsThemDrawn)
{
    // The highest number present is 4 and the generator stands at 40, so the entry must receive 5
    // and 41.
    CompanyExec("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE) VALUES (1, '03/15/2026', 4)");
    CompanyExec("SET GENERATOR PNOTACODICEINTERNO TO 40");
    TRegistrazione registrazione = Vendita();
    writer->Scrivi(registrazione);
    EXPECT_EQ(registrazione.PNota.NRegistrazione, 5);
    EXPECT_EQ(registrazione.PNota.CodiceInterno, 41);
    EXPECT_EQ(Testata(41, "NREGISTRAZIONE, DATAREGISTRAZIONE, CAUSALE, IMPORTO, CODICECLIENTE, FLAGCLIFOR"),
        QStringList({"5", "15/03/2026", "10", "122", "C1", "0"}));
    // Lines differ from the header here: amounts of zero are stored as 0, while empty texts and
    // VAT codes become null.
    EXPECT_EQ(Righe("SELECT CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA,"
                    " IMPORTOTOTALE, DESCRIZIONESUPPLEMENTARE FROM PNOTAMOV ORDER BY NRIGA"),
        QList<QStringList>({{"41", "1", "04001000001", "D", "0", "<null>", "0", "122", "<null>"},
            {"41", "2", "07001000005", "A", "0", "<null>", "0", "100", "<null>"},
            {"41", "3", "02005000001", "A", "100", "22", "22", "0", "<null>"}}));

    // Numbers the entry brings are kept.
    TRegistrazione numerata = Vendita();
    numerata.PNota.NRegistrazione = 12;
    numerata.PNota.CodiceInterno = 77;
    writer->Scrivi(numerata);
    EXPECT_EQ(Testata(77, "NREGISTRAZIONE"), QStringList({"12"}));
    // GEN_ID with step 0 reads the generator without moving it. Still 41 means that the entry with
    // its own code drew nothing.
    EXPECT_EQ(Righe("SELECT GEN_ID(PNOTACODICEINTERNO, 0) FROM RDB$DATABASE").value(0).value(0), "41");
}

TEST_F(ScriviDBRegistrazioneTest, EmptyValuesAreStoredAsNull)
{
    TRegistrazione registrazione;
    TPNota& pnota = registrazione.PNota;
    pnota.DataRegistrazione = QDate(2026, 3, 15);
    pnota.CodiceInterno = 5;
    pnota.NRegistrazione = 1;
    // Header amounts smaller than a cent, of either sign, count as empty; 0.01 is the first one
    // kept.
    pnota.Importo = 0.004;
    pnota.Imponibile = -0.009;
    pnota.Cambio = 0.01;
    pnota.AnnoCompLiqIva = 2024;
    // Stored as two-digit text, so 3 reads back as 03.
    pnota.MeseCompLiqIva = 3;
    pnota.DescrizioneSupplementare = "Fattura dell'anno scorso per il cliente Rossi"; // 45 characters
    writer->Scrivi(registrazione);
    EXPECT_EQ(Testata(5, "IMPORTO, IMPONIBILE, CAMBIO, ANNOCOMPLIQIVA, MESECOMPLIQIVA"),
        QStringList({"<null>", "<null>", "0,01", "2024", "03"}));
    // The description is cut to 30 characters while the note keeps the full text, and in both the
    // apostrophe becomes an acute accent.
    EXPECT_EQ(Testata(5, "DESCRIZIONESUPPLEMENTARE, NOTE"),
        QStringList({"Fattura dell´anno scorso per i", "Fattura dell´anno scorso per il cliente Rossi"}));
    EXPECT_EQ(Testata(5, "ESERCIZIO, CAUSALE, NDOCUMENTO, DATADOCUMENTO, LINEADOCUMENTO, IDDOCUMENTO,"
                         " TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO, CODICECLIENTE, CODICEFORNITORE, DIVISA,"
                         " PAGAMENTO, NRIGABOLLATO, FLAGCLIFOR, NUMEROPARTITA"),
        QStringList(16, "<null>"));
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTAMOV").value(0).value(0), "0"); // a header alone

    // The same writer after a customer entry: its values do not linger.
    TRegistrazione cliente = Vendita();
    cliente.PNota.CodiceInterno = 6;
    cliente.PNota.DescrizioneSupplementare = "Vendita";
    cliente.Movimenti[0].DescrizioneSupplementare = "l'incasso";
    writer->Scrivi(cliente);
    // Sets neither customer nor flag. Values left in the writer by the preceding entry would show
    // up in this row.
    TRegistrazione nessuno;
    nessuno.PNota.DataRegistrazione = QDate(2026, 3, 15);
    nessuno.PNota.CodiceInterno = 7;
    writer->Scrivi(nessuno);
    // A text that fits in 30 characters is the same in both columns.
    EXPECT_EQ(Testata(6, "FLAGCLIFOR, DESCRIZIONESUPPLEMENTARE, NOTE"), QStringList({"0", "Vendita", "Vendita"}));
    EXPECT_EQ(Testata(7, "FLAGCLIFOR, DESCRIZIONESUPPLEMENTARE, NOTE, CODICECLIENTE"), QStringList(4, "<null>"));
    EXPECT_EQ(Righe("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE = 6 ORDER BY NRIGA"),
        QList<QStringList>({{"l´incasso"}, {"<null>"}, {"<null>"}}));

    TRegistrazione fornitore = Vendita();
    fornitore.PNota.CodiceInterno = 8;
    fornitore.PNota.FlagCliFor = 1;
    writer->Scrivi(fornitore);
    EXPECT_EQ(Testata(8, "FLAGCLIFOR"), QStringList({"1"}));
}

TEST_F(ScriviDBRegistrazioneTest, AFailingThirdLineRollsTheWholeEntryBack)
{
    // Pending work of the caller goes with it: the writer's transaction is
    // the caller's, and a failure leaves nothing pending on it.
    Query pendente(&hub->IBDatabase1, &hub->IBTransaction1);
    pendente.SetSQL("INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('09', 1, 'In sospeso')");
    pendente.ExecQuery();

    TRegistrazione registrazione = Vendita();
    registrazione.PNota.CodiceInterno = 9;
    // Line descriptions are not shortened as the header's is, so the database refuses this one
    // after the header and two lines have been inserted.
    registrazione.Movimenti[2].DescrizioneSupplementare = QString(31, 'x'); // one more than the column holds
    try {
        writer->Scrivi(registrazione);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.startsWith(
            "Errore interno durante l'inserimento della riga n° 3 della registrazione cod.int. 9.\r"))
            << error.what();
        // The expected opening takes 85 characters, so a size above 90 means that more text comes
        // after it.
        EXPECT_GT(message.size(), 90); // the database's own words follow
    }
    EXPECT_TRUE(hub->IBTransaction1.Active());
    // Commits whatever might still be pending. Without this, zero counts could just mean that rows
    // were left uncommitted.
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA").value(0).value(0), "0");
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTAMOV").value(0).value(0), "0");
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PCONTI").value(0).value(0), "0");

    // The writer goes on working after a failure.
    registrazione.Movimenti[2].DescrizioneSupplementare.clear();
    // The same entry is used again with its code 9, which would clash if the first attempt had
    // left its header behind.
    writer->Scrivi(registrazione);
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE = 9").value(0).value(0), "3");
}

TEST_F(ScriviDBRegistrazioneTest, ARefusedHeaderWritesNothing)
{
    // This row has no NREGISTRAZIONE, so the next number drawn is 1.
    CompanyExec("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE) VALUES (3, '03/15/2026')");
    TRegistrazione registrazione = Vendita();
    registrazione.PNota.CodiceInterno = 3; // taken
    try {
        writer->Scrivi(registrazione);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what())
                        .startsWith("Errore interno durante l'inserimento della registrazione cod.int. 3.\r"))
            << error.what();
    }
    // The number is assigned before the insert is refused, and the rollback does not touch the
    // object in memory.
    EXPECT_EQ(registrazione.PNota.NRegistrazione, 1); // drawn numbers stay in the entry
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTAMOV").value(0).value(0), "0");
}

} // namespace

/*
 * Checks how TRitenuteAcconto fills in a TFattRa invoice: withholding, net and payable amounts,
 * due dates, the yearly ENASARCO ceiling and storage in FATTRA. The tests of the calculation build
 * an invoice in memory, pass it to CalcolaImporti, which rewrites its fields in place, and compare
 * the result. Supplier, causal and earlier invoice rows inserted by the fixture determine how much
 * ENASARCO is still allowed. Where a dialog is expected, its answer or message is scripted before
 * the call that opens it. The last test follows one invoice through insertion, update and payment,
 * reading the row back from the database.
 */
#include <gtest/gtest.h>

#include "dataservices/DataModuleContabF.h"
#include "dataservices/FattRa.h"
#include "platform/db/Query.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// Being at namespace scope, the initialiser runs before the first fixture is set up.
const bool fattRaSharedEngine = ShareEmbeddedEngine();

const QString FattRaDomandaRitenuta =
    "Attenzione: l'importo della ritenuta calcolato è diverso dal valore memorizzato. Ricalcolo l'importo memorizzato?";
const QString FattRaDomandaEnasarco =
    "Attenzione: l'importo ENASARCO calcolato è diverso dal valore memorizzato. Ricalcolo l'importo memorizzato?";
// Expected both when part of the ceiling is left and when nothing is left, in which case the
// remaining part is zero.
const QString FattRaMassimaleSuperato =
    "Attenzione: massimale ENASARCO superato. Verrà impostato un importo ENASARCO pari alla parte restante";
const QString FattRaMassimaleIgnoto =
    "Attenzione: impossibile determinare massimale ENASARCO. Verrà impostato importo ENASARCO a zero";

class FattRaTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // Literals without a comma between them join into one statement, so a comma lost between
        // two rows would merge them. Dates are written month first: '02/10/2024' is 10 February.
        // Rows without SCADENZAENASARCO count by the due date that follows from DATAFATTURA: 15
        // November 2023 falls due on 20 February 2024 and so weighs on 2024, while 10 May 2023
        // fell due on 20 August 2023 and does not.
        for (const char* row : {
                 "INSERT INTO CAURITA (CODICE, DESCRIZIONE, MAXIMPENASARCO) VALUES (5, 'Agenti', 5000)",
                 "INSERT INTO CAURITA (CODICE, DESCRIZIONE) VALUES (6, 'Senza massimale')",
                 "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('AG1', 5)",
                 "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('AG2', 6)",
                 "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('AG3', 9)",
                 // ENASARCO already due in 2024 for AG1: 3000 + 1000 + 800 = 4800.
                 "INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA, SCADENZAENASARCO, IMPORTOENASARCO) "
                 "VALUES (101, 'AG1', '01/10/2024', '05/20/2024', 3000)",
                 "INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA, IMPORTOENASARCO) VALUES (102, 'AG1', '02/10/2024', 1000)",
                 "INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA, IMPORTOENASARCO) VALUES (103, 'AG1', '11/15/2023', 800)",
                 // Not due in 2024: an earlier quarter, a due date of 2025, another agent.
                 "INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA, IMPORTOENASARCO) VALUES (104, 'AG1', '05/10/2023', 700)",
                 "INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA, SCADENZAENASARCO, IMPORTOENASARCO) "
                 "VALUES (105, 'AG1', '11/10/2024', '02/20/2025', 600)",
                 "INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA, IMPORTOENASARCO) VALUES (106, 'AG2', '02/10/2024', 900)",
             })
            CompanyExec(row);
        hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(1);
        contab = std::make_unique<TDataModuleContabF>(hub);
        ritenute = std::make_unique<TRitenuteAcconto>(*contab);
    }
    void TearDown() override
    {
        // Reverse order of construction, and before the base class tears down its part. Left to
        // the destructors, these objects would outlive SessionFolderTest::TearDown.
        ritenute.reset();
        contab.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    // The default supplier has no FORNRA row, so tests that need a ceiling must name an agent. The
    // date of 10 June 2024 puts the ENASARCO due date on 20 August 2024, inside the year for which
    // the fixture prepares its totals.
    static TFattRa Fattura(double compensi, double perc = 20, const QString& fornitore = "NESSUNO")
    {
        TFattRa fattura;
        fattura.Fornitore = fornitore;
        fattura.DataFattura = QDate(2024, 6, 10);
        fattura.NumeroFattura = "1";
        fattura.Compensi = compensi;
        fattura.PercDaAssaRitenuta = 100;
        fattura.PercRitenuta = perc;
        return fattura;
    }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleContabF> contab;
    std::unique_ptr<TRitenuteAcconto> ritenute;
};

TEST_F(FattRaTest, AmountsOfTheInvoice)
{
    // The fees are fully subject: 20% of 1000 is 200, leaving 800.
    TFattRa fattura = Fattura(1000);
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_DOUBLE_EQ(fattura.ImponibileIrpef, 1000);
    EXPECT_DOUBLE_EQ(fattura.ImportoRitenuta, 200);
    EXPECT_DOUBLE_EQ(fattura.CompensoNetto, 800);
    EXPECT_DOUBLE_EQ(fattura.ImportoDaPagare, 800);

    // VAT and refunds do not enter the withholding. Payable is 800 + 220 + 50 = 1070, and the
    // invoice total, before withholding, is 1000 + 220 + 50 = 1270.
    fattura = Fattura(1000);
    fattura.Iva = 220;
    fattura.Rimborsi = 50;
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_DOUBLE_EQ(fattura.ImportoDaPagare, 1070);
    EXPECT_DOUBLE_EQ(fattura.TotaleFattura, 1270);

    // Part of the fees subject, other sums outside it, halves to the even cent.
    fattura = Fattura(1000, 23);
    // The sums outside the withholding come off before the percentage applies: (1000 - 200) * 50%
    // = 400, and 23% of that is 92.
    fattura.AltreSommeNonSogg = 200;
    fattura.PercDaAssaRitenuta = 50;
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_DOUBLE_EQ(fattura.ImponibileIrpef, 400);
    EXPECT_DOUBLE_EQ(fattura.ImportoRitenuta, 92);
    fattura = Fattura(0.25, 10);
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_NEAR(fattura.ImportoRitenuta, 0.02, 1e-9) << "0.025 rounds to the even cent";

    // With no part subject, the taxable base is zero but the net still holds the whole fee.
    fattura = Fattura(1000);
    fattura.PercDaAssaRitenuta = 0;
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_DOUBLE_EQ(fattura.ImponibileIrpef, 0);
    EXPECT_DOUBLE_EQ(fattura.ImportoRitenuta, 0);
    EXPECT_DOUBLE_EQ(fattura.CompensoNetto, 1000);
}

TEST_F(FattRaTest, AStoredWithholdingIsReplacedOnlyWhenTheUserAgrees)
{
    TFattRa fattura = Fattura(1000);
    fattura.ImportoRitenuta = 190;
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_DOUBLE_EQ(fattura.ImportoRitenuta, 200) << "without asking";

    ScriptedDialogs dialogs;
    // After a refusal the net follows the amount that was kept, not the computed one: 1000 - 190 =
    // 810.
    dialogs.AnswerConfirm(false, FattRaDomandaRitenuta);
    fattura.ImportoRitenuta = 190;
    ritenute->CalcolaImporti(fattura, true);
    EXPECT_DOUBLE_EQ(fattura.ImportoRitenuta, 190);
    EXPECT_DOUBLE_EQ(fattura.CompensoNetto, 810);

    // The refused call left 190 in place, so the same difference raises the question again.
    dialogs.AnswerConfirm(true, FattRaDomandaRitenuta);
    ritenute->CalcolaImporti(fattura, true);
    EXPECT_DOUBLE_EQ(fattura.ImportoRitenuta, 200);
    ritenute->CalcolaImporti(fattura, true); // equal now: nothing asked
    EXPECT_EQ(dialogs.Shown().size(), 2);
}

// A stored withholding equal to the computed one to the cent is the same
// amount, however the two come out in binary: nothing is asked.
TEST_F(FattRaTest, AWithholdingEqualToTheCentIsNotQuestioned)
{
    // The third case needs rounding, 66.666 to 66.67. In the last, 0.1 + 0.2 differs from 0.3 in
    // binary, so an exact comparison would open a dialog.
    const struct {
        double compensi;
        double perc;
        double memorizzato;
    } cases[] = {{1001, 20, 200.20}, {1004, 11.5, 115.46}, {333.33, 20, 66.67}, {0.1 + 0.2, 100, 0.3}};
    ScriptedDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memorizzato);
        TFattRa fattura = Fattura(c.compensi, c.perc);
        fattura.ImportoRitenuta = c.memorizzato;
        ritenute->CalcolaImporti(fattura, true);
        EXPECT_DOUBLE_EQ(fattura.ImportoRitenuta, c.memorizzato);
    }
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(FattRaTest, DueDatesOfTheTaxAndOfEnasarco)
{
    // The tax is due on the 16th of the month after payment; a December payment rolls over into
    // January of the next year.
    EXPECT_EQ(TRitenuteAcconto::CalcolaDataScadenzaVersamento(QDate(2024, 1, 31)), QDate(2024, 2, 16));
    EXPECT_EQ(TRitenuteAcconto::CalcolaDataScadenzaVersamento(QDate(2024, 12, 10)), QDate(2025, 1, 16));
    // ENASARCO is due on the 20th of the second month after the quarter of the invoice ends, so
    // the fourth quarter falls in February of the next year. Both ends of the first quarter are
    // tried.
    for (const auto& [fattura, scadenza] : {std::pair {QDate(2024, 1, 1), QDate(2024, 5, 20)},
             {QDate(2024, 3, 31), QDate(2024, 5, 20)}, {QDate(2024, 4, 2), QDate(2024, 8, 20)},
             {QDate(2024, 9, 30), QDate(2024, 11, 20)}, {QDate(2024, 11, 15), QDate(2025, 2, 20)},
             {QDate(2024, 12, 31), QDate(2025, 2, 20)}})
        EXPECT_EQ(TRitenuteAcconto::CalcolaScadenzaEnasarco(fattura), scadenza) << fattura.toString().toStdString();

    TFattRa fattura = Fattura(1000);
    // The two dates lie far apart to show which one drives which deadline: payment sets the tax
    // due date, the invoice date sets the ENASARCO one.
    fattura.DataPagamento = QDate(2024, 1, 31);
    fattura.DataFattura = QDate(2024, 11, 15);
    fattura.PercEnasarco = 8.5;
    ritenute->CalcolaImporti(fattura, false); // no amount stored: nothing to warn about
    EXPECT_EQ(fattura.DataScadenzaVers, QDate(2024, 2, 16));
    EXPECT_EQ(fattura.ScadenzaEnasarco, QDate(2025, 2, 20));
    // Recalculating without a percentage must also clear the due date left by the previous call.
    fattura.PercEnasarco = 0;
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_FALSE(fattura.ScadenzaEnasarco.isValid());
}

TEST_F(FattRaTest, EnasarcoStaysWithinTheAgentsYearlyCeiling)
{
    ScriptedDialogs dialogs;
    // 10% of 3000 would be 300, but only 200 is left. The amount is cut while the percentage stays
    // as entered.
    TFattRa fattura = Fattura(3000, 20, "AG1");
    fattura.PercEnasarco = 10;
    dialogs.ExpectMessage(FattRaMassimaleSuperato, MessageKind::Warning);
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_DOUBLE_EQ(fattura.ImportoEnasarco, 200) << "5000 less the 4800 already due";
    EXPECT_DOUBLE_EQ(fattura.PercEnasarco, 10);

    // Within the ceiling: a stored amount that differs is asked about.
    TFattRa piccola = Fattura(1000, 20, "AG1");
    piccola.PercEnasarco = 10;
    piccola.ImportoEnasarco = 90;
    dialogs.AnswerConfirm(false, FattRaDomandaEnasarco);
    ritenute->CalcolaImporti(piccola, true);
    EXPECT_DOUBLE_EQ(piccola.ImportoEnasarco, 90);

    // Due on 20 May 2024, this row brings the total to 5200, beyond the ceiling. The negative
    // remainder becomes zero, and here the percentage is cleared too.
    CompanyExec("INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA, IMPORTOENASARCO) VALUES (107, 'AG1', '03/10/2024', 400)");
    fattura = Fattura(3000, 20, "AG1");
    fattura.PercEnasarco = 10;
    dialogs.ExpectMessage(FattRaMassimaleSuperato, MessageKind::Warning);
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_DOUBLE_EQ(fattura.ImportoEnasarco, 0);
    EXPECT_DOUBLE_EQ(fattura.PercEnasarco, 0);
    EXPECT_FALSE(fattura.ScadenzaEnasarco.isValid() && fattura.PercEnasarco != 0);

    // The invoice being edited does not count against itself.
    fattura = Fattura(3000, 20, "AG1");
    // Taking the ID of the 400 row leaves that row out of the sum, which returns to 4800 and frees
    // 200 again.
    fattura.ID = 107;
    fattura.PercEnasarco = 10;
    dialogs.ExpectMessage(FattRaMassimaleSuperato, MessageKind::Warning);
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_DOUBLE_EQ(fattura.ImportoEnasarco, 200);

    // A causal without ceiling counts as 0; no withholding data or no causal
    // row: the ceiling is unknown.
    fattura = Fattura(1000, 20, "AG2");
    fattura.PercEnasarco = 10;
    dialogs.ExpectMessage(FattRaMassimaleSuperato, MessageKind::Warning);
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_DOUBLE_EQ(fattura.ImportoEnasarco, 0);
    // AG3 points to causal 9, which CAURITA lacks, and NESSUNO has no FORNRA row. The stored 50
    // matters: an unknown ceiling with no stored amount gives no warning, as the due date test
    // relies on.
    for (const char* fornitore : {"AG3", "NESSUNO"}) {
        fattura = Fattura(1000, 20, fornitore);
        fattura.PercEnasarco = 10;
        fattura.ImportoEnasarco = 50;
        dialogs.ExpectMessage(FattRaMassimaleIgnoto, MessageKind::Warning);
        ritenute->CalcolaImporti(fattura, false);
        EXPECT_DOUBLE_EQ(fattura.ImportoEnasarco, 0) << fornitore;
    }
}

TEST_F(FattRaTest, SaveInsertsThenUpdatesAndThePaymentDateIsSet)
{
    // The next generated ID is then 201, clear of the IDs the fixture inserts by hand.
    CompanyExec("SET GENERATOR IDFATTRACOUNTER TO 200");
    // Apostrophes in supplier and number check that both survive saving and searching.
    TFattRa fattura = Fattura(1000, 20, "AG'1");
    fattura.NumeroFattura = "12/A'";
    ritenute->CalcolaImporti(fattura, false);
    EXPECT_FALSE(ritenute->EsisteFattura("12/A'", "AG'1", fattura.DataFattura));
    ritenute->Salva(fattura, hub->IBTransaction1);
    EXPECT_EQ(fattura.ID, 201);
    EXPECT_TRUE(ritenute->EsisteFattura("12/A'", "AG'1", fattura.DataFattura));
    EXPECT_FALSE(ritenute->EsisteFattura("12/A'", "AG'1", fattura.DataFattura.addDays(1)));

    // The ID written back by the first Salva makes this one an update: it stays 201 and the row
    // count read below stays 1.
    fattura.Compensi = 2000;
    ritenute->CalcolaImporti(fattura, false);
    ritenute->Salva(fattura, hub->IBTransaction1);
    EXPECT_EQ(fattura.ID, 201);

    // Reads through the transaction that Salva and ImpostaDataPagamento are given, so it sees
    // their changes even before a commit. The window count puts the number of matching rows in
    // front, which would expose a duplicate insert, and NULL is spelled out to tell it from an
    // empty value.
    auto riga = [&]() {
        Query query(&hub->IBDatabase1, &hub->IBTransaction1);
        query.SetSQL("SELECT COUNT(*) OVER () AS N, COMPENSI, IMPORTORITENUTA, DATAFATTURA, DATAPAGAMENTO, "
                     "DATASCADENZAVERS, GIRORITENUTA FROM FATTRA WHERE NUMEROFATTURA = '12/A'''");
        query.Open();
        QStringList valori;
        for (int i = 0; i < query.FieldCount(); ++i)
            valori << (query.Fields(i).IsNull() ? "NULL" : query.Fields(i).AsString());
        return valori.join('|');
    };
    EXPECT_EQ(riga(), "1|2000|400|10/06/2024|NULL|NULL|NULL");

    // Setting the payment date also stores the tax due date derived from it, 16 January 2025, and
    // leaves the amounts alone.
    ritenute->ImpostaDataPagamento("201", hub->IBTransaction1, QDate(2024, 12, 10));
    EXPECT_EQ(riga(), "1|2000|400|10/06/2024|10/12/2024|16/01/2025|NULL");

    // A number of 30 characters must make the save fail. Only the start of the message is
    // compared, as further text follows the carriage return.
    fattura.NumeroFattura = QString(30, 'X');
    try {
        ritenute->Salva(fattura, hub->IBTransaction1);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString(error.what()).startsWith("Inserimento/Salvataggio ritenuta d'acconto fallito:\r")) << error.what();
    }
    // An ID that is not a plain number must raise an error too; the message repeats it as given,
    // with no space before "fallito".
    try {
        ritenute->ImpostaDataPagamento("201 OR 1=1", hub->IBTransaction1, QDate(2024, 12, 10));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString(error.what()).startsWith("Aggiornamento record con ID 201 OR 1=1fallito\r")) << error.what();
    }
}

} // namespace

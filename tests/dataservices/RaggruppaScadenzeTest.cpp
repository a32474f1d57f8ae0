/*
 * Groups customer instalments through TDataModuleViduRozF in a test company database and checks
 * the EDITASCA rows that result. The fixture writes rows with Rata, then creates the TTabXForm hub
 * and the module on top of it. Riga reads results back on a transaction of its own and so sees
 * committed data, while the hub's IBTransaction1 stands for the session's unsaved work. Rows added
 * by hand after SetUp need a call to Visibili before the module is asked to group them.
 */
#include <gtest/gtest.h>

#include "dataservices/DataModuleViduRozF.h"
#include "platform/db/Query.h"
#include "session/RUDIVEvediro.h"
#include "support/TestDatabases.h"

namespace {

const bool raggruppaSharedEngine = ShareEmbeddedEngine();

// An editing session (60) of customer instalments: instalment 1 (invoice 15)
// with its groupable companions and the rows that must never join it.
class RaggruppaScadenzeTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // The next code drawn is 1001, which the tests expect for the first customer group.
        CompanyExec("SET GENERATOR CODICEINTERNOSCADCLICOUNTER TO 1000");
        // code, document date, number, type, amount, person, due date, debtor's bank, own bank, extra columns
        Rata(1, "03/10/2024", "15", 0, 100, "'C1'", "'04/30/2024'", 5, 1);
        // Rows 2, 3 and 15 agree with row 1 on person, due date and both banks; a credit note
        // (type 1) qualifies like an invoice. Rows 4 to 12 each break one condition: 4 is paid, 5
        // has another person, 6 another due date, 7 and 8 another bank, 9 is already grouped, 10
        // has the negative code of a group row, 11 and 12 have a flag set.
        Rata(2, "03/12/2024", "17", 0, 50, "'C1'", "'04/30/2024'", 5, 1);
        Rata(3, "03/01/2024", "3", 1, 30, "'C1'", "'04/30/2024'", 5, 1);
        Rata(4, "03/01/2024", "4", 0, 10, "'C1'", "'04/30/2024'", 5, 1, "PAGATO", "1");
        Rata(5, "03/01/2024", "5", 0, 10, "'C2'", "'04/30/2024'", 5, 1);
        Rata(6, "03/01/2024", "6", 0, 10, "'C1'", "'05/31/2024'", 5, 1);
        Rata(7, "03/01/2024", "7", 0, 10, "'C1'", "'04/30/2024'", 6, 1);
        Rata(8, "03/01/2024", "8", 0, 10, "'C1'", "'04/30/2024'", 5, 2);
        Rata(9, "03/01/2024", "9", 0, 10, "'C1'", "'04/30/2024'", 5, 1, "RAGGRUPPATO", "1");
        Rata(10, "03/01/2024", "10", 0, 10, "'C1'", "'04/30/2024'", 5, 1, "CODICEINTRAGGRUPP", "-99");
        Rata(11, "03/01/2024", "11", 0, 10, "'C1'", "'04/30/2024'", 5, 1, "CONTABILIZZATO", "1");
        Rata(12, "03/01/2024", "12", 0, 10, "'C1'", "'04/30/2024'", 5, 1, "EMESSARICHIESTAPAGAMENTO", "1");
        // Two rows without a due date, to be matched with each other; a plain SQL = would not pair
        // NULL with NULL.
        Rata(13, "03/01/2024", "13", 0, 10, "'C1'", "NULL", 5, 1);
        Rata(14, "03/01/2024", "14", 0, 10, "'C1'", "NULL", 5, 1);
        Rata(15, "03/01/2024", "15", 0, 10, "'C1'", "'04/30/2024'", 5, 1);
        hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(1);
        module = std::make_unique<TDataModuleViduRozF>(hub);
    }
    void TearDown() override
    {
        // The module was built on the hub, so it is released first.
        module.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    // persona and scadenza are spliced in as SQL and bring their own quotes, so that NULL can be
    // passed; data and numero are quoted by the statement. colonna and valore add one further
    // column, or nothing when null. An arg call fills the lowest placeholders still open, so the
    // calls must stay in the order %1 to %12.
    void Rata(int codice, const char* data, const char* numero, int tipo, double importo, const char* persona,
        const char* scadenza, int appoggio, int nsBanca, const char* colonna = nullptr, const char* valore = nullptr,
        int sessione = 60)
    {
        CompanyExec(QString("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, "
                            "LINEADOCUMENTO, NUMERORATA, TIPODOC, IMPORTORATA, CODICEPERSONA, DATASCADENZA, "
                            "CODICEBANCAAPPOGGIO, CODICENSBANCA, DESCRIZIONEBANCA, CODICEBANCAABI, CODICESPORTELLOCAB%1) "
                            "VALUES (%2, %3, '%4', '%5', 'A', 1, %6, %7, %8, %9, %10, %11, 'Banca', '05428', '11101'%12)")
                        .arg(colonna ? QString(", ") + colonna : QString())
                        .arg(sessione)
                        .arg(codice)
                        .arg(data, numero)
                        .arg(tipo)
                        .arg(importo)
                        .arg(persona, scadenza)
                        .arg(appoggio)
                        .arg(nsBanca)
                        .arg(valore ? QString(", ") + valore : QString()));
    }

    // A session row as committed: the columns asked, joined by "|".
    QString Riga(int sessione, int codice, const QString& colonne)
    {
        // A separate transaction does not see what IBTransaction1 has yet to commit.
        std::unique_ptr<Transaction> transazione = NuovaTransazione(hub->IBDatabase1, 0);
        Query query(&hub->IBDatabase1, transazione.get());
        query.SetSQL("SELECT " + colonne + " FROM EDITASCA WHERE CODICESESSIONE=" + QString::number(sessione)
            + " AND CODICEINTERNO=" + QString::number(codice));
        query.Open();
        QStringList valori;
        // Tells an absent row from one whose columns are empty.
        if (query.Eof())
            return "none";
        for (int i = 0; i < query.FieldCount(); ++i)
            valori << query.Fields(i).AsString();
        return valori.join('|');
    }

    // The session's rows are written on its main transaction; rows added
    // by hand become visible to it once it starts again.
    void Visibili() { hub->IBTransaction1.Restart(); }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleViduRozF> module;
};

TEST_F(RaggruppaScadenzeTest, OnlyOpenUngroupedInstalmentsOfTheSamePersonDayAndBanksCanJoin)
{
    // The 42 has to disappear: the call replaces the list's content instead of adding to it.
    ArrayOfInteger lista {42};
    module->TrovaScadenzeRaggruppabili(60, 1, lista);
    EXPECT_EQ(lista, ArrayOfInteger({2, 3, 15}));
    module->TrovaScadenzeRaggruppabili(60, 13, lista);
    EXPECT_EQ(lista, ArrayOfInteger({14})) << "no due date matches only no due date";
    module->TrovaScadenzeRaggruppabili(61, 1, lista);
    EXPECT_TRUE(lista.isEmpty());
}

TEST_F(RaggruppaScadenzeTest, AGroupNetsInvoicesAndCreditNotesAndMarksItsMembers)
{
    // Instalment 1 is the main one and also among the members, yet counts once: 100 + 50 - 30 =
    // 120. The group row holds the negated code of its main instalment (-1), the members the
    // positive code of the group. The note leaves out the main document and does not follow the
    // argument's order, as 3 comes before 17.
    const int32_t gruppo = module->RaggruppaScadenze(0, 60, 1, {2, 3, 1});
    EXPECT_EQ(gruppo, 1001);
    EXPECT_EQ(Riga(60, gruppo,
                  "NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, "
                  "IMPORTODOCUMENTO, NOTE, TIPODOC, RAGGRUPPATO, CODICEINTRAGGRUPP, CODICEBANCAAPPOGGIO, CODICENSBANCA, "
                  "DESCRIZIONEBANCA, PAGATO"),
        "15+|NO LINEA|1|C1|30/04/2024|120|0|Altri doc: -NC 3 +FT 17|0|0|-1|5|1|Banca|0");
    for (int membro : {1, 2, 3})
        EXPECT_EQ(Riga(60, membro, "RAGGRUPPATO, CODICEINTRAGGRUPP"), "1|1001") << membro;
    EXPECT_EQ(Riga(60, 4, "COALESCE(RAGGRUPPATO,0)"), "0");
    ArrayOfInteger lista;
    // Row 15 shares person, due date and banks with the group row, so these alone would let it
    // match.
    module->TrovaScadenzeRaggruppabili(60, 15, lista);
    EXPECT_TRUE(lista.isEmpty()) << "neither the group row nor its members join another group";

    // A second group around another instalment 1 of the same date and number;
    // its credit note outweighs the invoice.
    Rata(20, "03/10/2024", "15", 0, 20, "'C3'", "'06/30/2024'", 0, 0);
    Rata(21, "03/11/2024", "40", 1, 200, "'C3'", "'06/30/2024'", 0, 0);
    Visibili();
    // 20 - 200 = -180 is stored as a positive 180 with document type 1. The first group already
    // took instalment 1 of number 15+ on that date, so this one becomes 2.
    const int32_t secondo = module->RaggruppaScadenze(0, 60, 20, {21});
    EXPECT_EQ(Riga(60, secondo, "NUMERODOCUMENTO, NUMERORATA, IMPORTORATA, TIPODOC, NOTE, CODICEINTRAGGRUPP"),
        "15+|2|180|1|Altri doc: -NC 40|-20");
}

TEST_F(RaggruppaScadenzeTest, TheGroupNumberTakesItsMark)
{
    int sessione = 70;
    // The last character decides: a final + turns into *, a final * stays, another character gets
    // a + after it, and an empty number stays empty. A mark further inside, as in A+B or 1*2, has
    // no influence.
    for (const auto& [numero, gruppo] : {std::pair {"15", "15+"}, {"15+", "15*"}, {"15*", "15*"}, {"A+B", "A+B+"},
             {"1*2", "1*2+"}, {"", ""}}) {
        // A new session per case lets code 1 be used again.
        ++sessione;
        Rata(1, "03/10/2024", numero, 0, 10, "'C1'", "NULL", 0, 0, nullptr, nullptr, sessione);
        Visibili();
        const int32_t codice = module->RaggruppaScadenze(0, sessione, 1, {});
        EXPECT_EQ(Riga(sessione, codice, "COALESCE(NUMERODOCUMENTO, '')"), gruppo) << numero;
    }
}

// A grouping writes and commits only its own rows: what the session has
// pending on its main transaction is neither committed with a group nor lost
// with a failed one.
TEST_F(RaggruppaScadenzeTest, AGroupNeitherCommitsNorLosesWhatIsPendingOnTheSession)
{
    // Counts on the session's own transaction, which sees its uncommitted row; Riga finds that row
    // after the commit.
    auto pendente = [this] {
        Query query(&hub->IBDatabase1, &hub->IBTransaction1);
        query.SetSQL("SELECT COUNT(*) AS N FROM EDITASCA WHERE CODICESESSIONE=90");
        query.Open();
        return query.FieldByName("N").AsInteger();
    };
    // The generator hands out a code the session already uses.
    CompanyExec("SET GENERATOR CODICEINTERNOSCADCLICOUNTER TO 1");
    Query pending(&hub->IBDatabase1, &hub->IBTransaction1);
    pending.SetSQL("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO) VALUES (90, 1)");
    pending.ExecQuery();
    try {
        // The counter at 1 yields 2, the code of the very instalment being grouped, so the new
        // group row collides with it.
        module->RaggruppaScadenze(0, 60, 1, {2});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString(error.what()).startsWith("Errore interno: ")) << error.what();
    }
    EXPECT_EQ(Riga(60, 1, "COALESCE(RAGGRUPPATO,0), COALESCE(CODICEINTRAGGRUPP,0)"), "0|0");
    EXPECT_EQ(Riga(90, 1, "CODICEINTERNO"), "none");
    EXPECT_EQ(pendente(), 1) << "the failure discarded the session's work";

    CompanyExec("SET GENERATOR CODICEINTERNOSCADFORCOUNTER TO 1000");
    // A first argument of 1 draws from CODICEINTERNOSCADFORCOUNTER, just set to 1000; 0 draws from
    // the CLI counter, which still stands among used codes.
    EXPECT_EQ(module->RaggruppaScadenze(1, 60, 1, {2}), 1001);
    EXPECT_EQ(Riga(60, 1001, "IMPORTORATA, CODICEINTRAGGRUPP"), "150|-1");
    EXPECT_EQ(Riga(60, 2, "RAGGRUPPATO, CODICEINTRAGGRUPP"), "1|1001");
    EXPECT_EQ(Riga(90, 1, "CODICEINTERNO"), "none") << "the group committed the session's work";
    EXPECT_EQ(pendente(), 1);
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Riga(90, 1, "CODICEINTERNO"), "1");

    // A main instalment the session does not hold groups nothing, and says so.
    try {
        module->RaggruppaScadenze(0, 60, 555, {});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), "Errore interno: scadenza principale 555 non trovata nella sessione 60");
    }
}

// Amounts summed in binary leave traces below the cent: a group whose
// invoices and credit notes cancel out is an invoice of 0, not a credit note.
TEST_F(RaggruppaScadenzeTest, AGroupNettingToNothingIsNoCreditNote)
{
    Rata(1, "03/10/2024", "30", 0, 0.3, "'C1'", "'04/30/2024'", 5, 1, nullptr, nullptr, 80);
    Rata(2, "03/11/2024", "31", 1, 0.1, "'C1'", "'04/30/2024'", 5, 1, nullptr, nullptr, 80);
    Rata(3, "03/12/2024", "32", 1, 0.2, "'C1'", "'04/30/2024'", 5, 1, nullptr, nullptr, 80);
    Visibili();
    // In doubles 0.3 - 0.1 - 0.2 gives about -2.8E-17, so a sign taken before rounding would yield
    // type 1.
    const int32_t gruppo = module->RaggruppaScadenze(0, 80, 1, {2, 3});
    EXPECT_EQ(Riga(80, gruppo, "IMPORTORATA, TIPODOC, NOTE"), "0|0|Altri doc: -NC 31 -NC 32");
}

} // namespace

/*
 * Exercises a data module for customer and supplier instalments: row locks, decoded records,
 * instalment loading, bank checks, lookup requests and a date dialog. The base fixture commits the
 * company rows, then builds a hub and a module on it; a second hub with its own module acts as
 * another user wherever locks are contended. The bank checks use a derived fixture that adds
 * banks, firm settings, customers and the instalments of editing session 50, and their findings
 * are flattened to text for comparison. Dialogs are scripted before the call that opens them, so
 * those calls return without a user.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "dataservices/DataModuleViduRozF.h"
#include "platform/format/Formats.h"
#include "session/EditData.h"
#include "session/InsDataForm.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"
#include "support/TestDatabases.h"

namespace {

// Initialised with the program's other globals, ahead of the tests that open a database.
const bool viduRozSharedEngine = ShareEmbeddedEngine();

// A session of user 1 on the test's company database with rows of every
// table the module locks.
class ViduRozTest : public SessionFolderTest {
protected:
    // The rows must be committed before the module is built, since its lock transactions start in
    // the constructor as snapshots. In EDITASCA, session 7 refers to instalment 1 and session 8 to
    // instalment 2; the editing-session locks depend on that pairing.
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        for (const char* row : {
                 "INSERT INTO SCADCLI (CODICEINTERNO, NUMERODOCUMENTO) VALUES (1, '15')",
                 "INSERT INTO SCADCLI (CODICEINTERNO, NUMERODOCUMENTO) VALUES (2, '16')",
                 "INSERT INTO SCADFOR (CODICEINTERNO, NUMERODOCUMENTO) VALUES (1, 'F1')",
                 "INSERT INTO SCADFOR (CODICEINTERNO, NUMERODOCUMENTO) VALUES (2, 'F2')",
                 "INSERT INTO SCADCLIO (CODICEINTERNO) VALUES (1)",
                 "INSERT INTO SCADFORO (CODICEINTERNO) VALUES (1)",
                 "INSERT INTO INTSCAC (ID, TITOLO) VALUES (1, 'Clienti del mese')",
                 "INSERT INTO INTSCAF (ID, TITOLO) VALUES (1, 'Fornitori dell''anno')",
                 "INSERT INTO STOSCACLIT (ID, TITOLO) VALUES (1, 'Storico clienti')",
                 "INSERT INTO STOSCAFORT (ID, TITOLO) VALUES (1, 'Storico fornitori')",
                 "INSERT INTO FRASISEGNALAZSCAD (ID, TITOLO) VALUES (1, 'Sollecito')",
                 "INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO) VALUES (7, 1)",
                 "INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO) VALUES (8, 2)",
             })
            CompanyExec(row);
        hub = NewHub();
        module = std::make_unique<TDataModuleViduRozF>(hub);
    }
    void TearDown() override
    {
        // The module's locks run on the hub's connection, so the module goes first.
        module.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    // Makes a separate session of the same user number. A module built on it competes for locks
    // like another user's.
    static std::shared_ptr<TTabXForm> NewHub()
    {
        auto session = std::make_shared<TTabXForm>(0);
        session->SetUserPerNum(1);
        return session;
    }

    // Counts the session's rows with this name. A lookup by name would not reveal a duplicate, but
    // the count does.
    static int Righe(const TTabXForm& session, const QString& nome)
    {
        const auto& righe = session.MemTabX();
        return int(std::count_if(righe.begin(), righe.end(), [&](const MemTabXRow& r) { return r.Nome == nome; }));
    }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleViduRozF> module;
};

// ---------------------------------------------------------------- construction

TEST_F(ViduRozTest, ConstructionCopiesOnlyTheMissingFoldersAndStartsTheNineLocks)
{
    EXPECT_EQ(hub->GetV("Archivio"), companyPath);
    EXPECT_EQ(hub->GetV("BinDir"), programFolder);
    EXPECT_EQ(module->CodiceProgetto(), 520);
    EXPECT_EQ(module->Situazione(48), 48);
    // The valid numbers end at 48; beyond them the answer is 0, the same as from a module that
    // failed to start.
    EXPECT_EQ(module->Situazione(49), 0);
    // There are nine transactions for eleven lock methods: the two history locks have none of
    // their own and use those of the profile locks.
    for (Transaction* lock : {&module->TransactionLockScadCli, &module->TransactionLockScadFor,
             &module->TransactionLockScadCliO, &module->TransactionLockScadForO, &module->TransactionLockIntScaC,
             &module->TransactionLockIntScaF, &module->TransactionLockEditaScaCli, &module->TransactionLockEditaScaFor,
             &module->TransactionLockFrasiSegnalazScad}) {
        EXPECT_TRUE(lock->Active());
        EXPECT_EQ(lock->Params(), QStringList({"isc_tpb_concurrency", "isc_tpb_nowait"}));
    }

    // A second module of the same session adds nothing.
    TDataModuleViduRozF second(hub);
    for (const char* nome : {"Archivio", "BinDir", "TabTempDir"})
        EXPECT_EQ(Righe(*hub, nome), 1) << nome;

    // Only the missing value is added, as the user's "SFT" row.
    auto session = NewHub();
    // Two of the three values are set beforehand, one to a folder of its own. The module must keep
    // both and add just BinDir.
    session->Inserisci("SFT", "Archivio", {}, companyPath, {}, {}, {}, {}, "9");
    session->Inserisci("SFT", "TabTempDir", {}, "/tmp/altro", {}, {}, {}, {}, "9");
    TDataModuleViduRozF third(session);
    EXPECT_EQ(Righe(*session, "Archivio"), 1);
    EXPECT_EQ(session->GetV("TabTempDir"), "/tmp/altro");
    ASSERT_EQ(Righe(*session, "BinDir"), 1);
    for (const MemTabXRow& riga : session->MemTabX()) {
        if (riga.Nome == "BinDir") {
            EXPECT_EQ(riga.Tipo, "SFT");
            // The added row carries the user number given to the session in NewHub.
            EXPECT_EQ(riga.Utente, QVariant(qint64(1)));
        }
    }
}

TEST_F(ViduRozTest, AMissingArchiveIsReportedAndLeavesAModuleWithoutLocks)
{
    // Affects sessions started from here on; the fixture's module has already read the good path.
    UserExec("UPDATE ROZUZODUVA SET VALORE = '" + Path("assente.fdb") + "' WHERE PARAMETRO = 'Archivio'");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere", MessageKind::Warning);
    auto session = NewHub();
    TDataModuleViduRozF unusable(session);
    EXPECT_EQ(unusable.CodiceProgetto(), 0);
    EXPECT_EQ(unusable.Situazione(17), 0);
    EXPECT_FALSE(unusable.TransactionLockScadCli.Active());
    // A lock request on a module without a database throws instead of answering false, so it
    // cannot be mistaken for a row held by someone else.
    EXPECT_THROW(unusable.CheckLockScadCli("1", true), DbError);
}

// ---------------------------------------------------------------- row locks

struct ViduRozLockCase {
    const char* table;
    // A pointer to a member function fits here because std::function passes its first argument,
    // the module, as the object to call it on.
    std::function<bool(TDataModuleViduRozF&, const QString&, bool)> lock;
};

// The two editing-session locks are left out: their key is a session number and not the key of the
// row they hold, so they have a test of their own.
const ViduRozLockCase ViduRozLockCases[] = {
    {"SCADCLI", &TDataModuleViduRozF::CheckLockScadCli},
    {"SCADFOR", &TDataModuleViduRozF::CheckLockScadFor},
    {"SCADCLIO", &TDataModuleViduRozF::CheckLockScadCliO},
    {"SCADFORO", &TDataModuleViduRozF::CheckLockScadForO},
    {"INTSCAC", &TDataModuleViduRozF::CheckLockIntScaC},
    {"INTSCAF", &TDataModuleViduRozF::CheckLockIntScaF},
    {"STOSCACLIT", &TDataModuleViduRozF::CheckLockStoScaC},
    {"STOSCAFORT", &TDataModuleViduRozF::CheckLockStoScaF},
    {"FRASISEGNALAZSCAD", &TDataModuleViduRozF::CheckLockFrasiSegnalazScad},
};

TEST_F(ViduRozTest, EachLockKeepsAnotherUserOffItsRowUntilReleased)
{
    auto otherHub = NewHub();
    TDataModuleViduRozF other(otherHub);
    for (const ViduRozLockCase& lock : ViduRozLockCases) {
        SCOPED_TRACE(lock.table);
        // The module takes row 1 and the rival is refused. After the release the roles change and
        // the module is refused. The rival then asks for a missing row, which succeeds and frees
        // row 1 for the module.
        EXPECT_TRUE(lock.lock(*module, "1", true));
        EXPECT_FALSE(lock.lock(other, "1", true));
        EXPECT_TRUE(lock.lock(*module, "", false)); // only releases
        EXPECT_TRUE(lock.lock(other, "1", true));
        EXPECT_FALSE(lock.lock(*module, "1", true));
        EXPECT_TRUE(lock.lock(other, "99", true)); // no such row: nothing locked, the old row let go
        EXPECT_TRUE(lock.lock(*module, "1", true));
        // A bad key answers false but still gives up the row held before, as the next line shows
        // when the rival takes it.
        EXPECT_FALSE(lock.lock(*module, "1 OR 1=1", true)) << "a key that is not a number locks nothing";
        EXPECT_TRUE(lock.lock(other, "1", true));
        // Leaves the row free at the end of the round.
        EXPECT_TRUE(lock.lock(other, "", false));
    }
}

TEST_F(ViduRozTest, HistoryLocksShareTheTransactionOfTheProfileLocksOfTheirSide)
{
    auto otherHub = NewHub();
    TDataModuleViduRozF other(otherHub);
    EXPECT_TRUE(module->CheckLockStoScaC("1", true));
    EXPECT_FALSE(other.CheckLockStoScaC("1", true));
    // The release goes through the profile lock although the history lock took the row. It works
    // because both use one transaction, and ending that frees whatever it holds.
    EXPECT_TRUE(module->CheckLockIntScaC("", false)); // releases the history row too
    EXPECT_TRUE(other.CheckLockStoScaC("1", true));
    // Taking the profile row ends the rival's transaction first, which also drops its history row;
    // the module can then take that row on the next line.
    EXPECT_TRUE(other.CheckLockIntScaC("1", true)); // and the other way round
    EXPECT_TRUE(module->CheckLockStoScaC("1", true));
    // Refused because the rival has held the profile row since its last call.
    EXPECT_FALSE(module->CheckLockIntScaC("1", true));

    // The supplier side is a transaction of its own.
    EXPECT_TRUE(module->CheckLockStoScaF("1", true));
    // Ends the customer-side transaction. The supplier history row taken just before must stay
    // locked, as the rival's refusal shows.
    EXPECT_TRUE(module->CheckLockIntScaC("", false));
    EXPECT_FALSE(other.CheckLockStoScaF("1", true));
}

TEST_F(ViduRozTest, TheEditingSessionLockHoldsTheSessionsLiveInstalments)
{
    auto otherHub = NewHub();
    TDataModuleViduRozF other(otherHub);
    // The key is the editing session. Its EDITASCA row names instalment 1, and that row of SCADCLI
    // is what gets locked, so an ordinary instalment lock by another user is refused.
    EXPECT_TRUE(module->CheckLockEditaScaCli("7", true));
    EXPECT_FALSE(other.CheckLockScadCli("1", true));
    EXPECT_TRUE(other.CheckLockScadCli("2", true)) << "session 8's instalment is not held";
    // The rival is in its own way here: its instalment lock holds row 2 in one transaction, and
    // the editing lock asks for the same row in another. Once the first is released, the call
    // succeeds.
    EXPECT_FALSE(other.CheckLockEditaScaCli("8", true)) << "the other user holds instalment 2 itself";
    EXPECT_TRUE(other.CheckLockScadCli("", false));
    EXPECT_TRUE(other.CheckLockEditaScaCli("8", true));
    EXPECT_TRUE(other.CheckLockEditaScaCli("99", true)) << "a session without rows holds nothing";

    // The supplier side reads the same EDITASCA rows but locks SCADFOR, so session 7 now holds
    // supplier instalment 1 as well.
    EXPECT_TRUE(module->CheckLockEditaScaFor("7", true));
    EXPECT_FALSE(other.CheckLockScadFor("1", true));
    EXPECT_TRUE(module->CheckLockEditaScaFor("", false));
    EXPECT_TRUE(other.CheckLockScadFor("1", true));
    // The customer lock for session 7 is still held at this point, so the rival's success
    // afterwards comes from the module's end.
    module.reset(); // freeing the module lets everything go
    EXPECT_TRUE(other.CheckLockScadCli("1", true));
}

// ---------------------------------------------------------------- records

TEST_F(ViduRozTest, DecodersFillTheRecordsOrResetThem)
{
    CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, PI, CODICEBANCA, CODICEBANCAABI, CODICEPAGAMENTO, INFO10, NSBANCA) "
                "VALUES ('O''NEIL', 'O''Neil srl', '01234567890', 4, '05428', 3, 'nota', 2)");
    CompanyExec("INSERT INTO FORNITO (CODICE, RAGSOC, CODICEIBAN) VALUES ('F1', 'Fornitore', 'IT60X0542811101000000123456')");
    CompanyExec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB, CODICECIN) "
                "VALUES (2, 'Banca nostra', '05428', '11101', 'X')");
    CompanyExec("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, DECORRENZA, VALOREMINIMORATA, NUMERORATE, IVASUPRIMARATA, "
                "PRIMARATASOLOIVA, RICHIEDENCONTOCORRENTE, MODALITAPAGAMENTO) VALUES (3, 'RiBa 30', 1, 40.5, 3, 1, 2, 1, 'MP12')");

    TCliente cliente;
    // The apostrophe in the key is part of the code and must find the row stored as O'NEIL.
    ASSERT_TRUE(module->DecodificaCliente("O'NEIL", cliente));
    EXPECT_EQ(cliente.RAGSOC, "O'Neil srl");
    EXPECT_EQ(cliente.CODICEBANCA, 4);
    EXPECT_EQ(cliente.CODICEPAGAMENTO, 3);
    EXPECT_EQ(cliente.INFO10, "nota");
    EXPECT_EQ(cliente.NSBANCA, 2);
    // The record still holds the customer read above. A failed lookup must answer false and also
    // clear it, or the caller would go on with the old customer's data.
    EXPECT_FALSE(module->DecodificaCliente("' OR ''='", cliente));
    EXPECT_TRUE(cliente.CODICE.isEmpty() && cliente.RAGSOC.isEmpty() && cliente.CODICEBANCA == 0);

    TFornitore fornitore;
    ASSERT_TRUE(module->DecodificaFornitore("F1", fornitore));
    EXPECT_EQ(fornitore.CODICEIBAN, "IT60X0542811101000000123456");
    EXPECT_FALSE(module->DecodificaFornitore("", fornitore));

    TBanca banca;
    ASSERT_TRUE(module->DecodificaBanca(2, banca));
    EXPECT_EQ(banca.CODICESPORTELLOCAB, "11101");
    EXPECT_EQ(banca.CODICECIN, "X");
    // The bank record was filled by the previous call, so the checks below show that it is reset
    // as well.
    EXPECT_FALSE(module->DecodificaBanca(0, banca));
    EXPECT_EQ(banca.CODICE, 0);
    EXPECT_TRUE(banca.DESCRIZIONE.isEmpty());

    TPagamento pagamento;
    ASSERT_TRUE(module->DecodificaPagamento(3, pagamento));
    EXPECT_EQ(pagamento.DECORRENZA, 1);
    EXPECT_DOUBLE_EQ(pagamento.VALOREMINIMORATA, 40.5);
    // The stored values are 1, 2 and 1 for the three flags. The 2 separates a test for exactly 1
    // from a test for not zero.
    EXPECT_TRUE(pagamento.IVASUPRIMARATA);
    EXPECT_FALSE(pagamento.PRIMARATASOLOIVA) << "true only when the column is 1";
    EXPECT_TRUE(pagamento.RICHIEDENCONTOCORRENTE);
    EXPECT_EQ(pagamento.MODALITAPAGAMENTO, "MP12");
    EXPECT_FALSE(module->DecodificaPagamento(4, pagamento));
    // A blank payment has -1 here and not 0, so a caller cannot test this field for zero to
    // recognise an empty record.
    EXPECT_EQ(pagamento.DECORRENZA, -1);
    EXPECT_EQ(pagamento.CODICE, 0);
}

TEST_F(ViduRozTest, TitleLookupsFindTheProfileOrGiveZero)
{
    EXPECT_EQ(module->IDIntScaC("Clienti del mese"), 1);
    // The title is stored with an apostrophe and must be found with it.
    EXPECT_EQ(module->IDIntScaF("Fornitori dell'anno"), 1);
    // This title exists among the customer profiles but not the supplier ones, so 0 shows that the
    // two lookups read separate tables.
    EXPECT_EQ(module->IDIntScaF("Clienti del mese"), 0);
    EXPECT_EQ(module->IDStoScaCliT("Storico clienti"), 1);
    EXPECT_EQ(module->IDStoScaForT("Storico clienti"), 0);
}

// ---------------------------------------------------------------- loading

TEST_F(ViduRozTest, LoadersReadTheDocumentsInstalmentsWithAndWithoutLine)
{
    // Customer document 7 has three instalments: one under 'NO LINEA', one under line A and one
    // under line B. Supplier document X'1 exists for both F1 and F2 with the same date and number.
    // The SQL dates are month first, while the loaders below take day first.
    for (const char* row : {
             "INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, DATASCADENZA, "
             "IMPORTORATA, PAGATO, CONTABILIZZATO, NOTE, ID_GIRO_EFFETTO_A_BANCA) "
             "VALUES (10, '03/15/2024', '7', 'NO LINEA', 2, '05/31/2024', 50, 1, 1, 'seconda', 44)",
             "INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, IMPORTORATA) "
             "VALUES (11, '03/15/2024', '7', 'A', 1, 60)",
             "INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, IMPORTORATA) "
             "VALUES (12, '03/15/2024', '7', 'B', 3, 70)",
             "INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, CODICEPERSONA, IMPORTORATA) "
             "VALUES (20, '03/15/2024', 'X''1', 'NO LINEA', 1, 'F1', 100)",
             "INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, CODICEPERSONA, IMPORTORATA) "
             "VALUES (21, '03/15/2024', 'X''1', 'NO LINEA', 1, 'F2', 200)",
             "INSERT INTO SCADFORO (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, CODICEPERSONA, IMPORTORATA) "
             "VALUES (30, '03/15/2024', 'O1', 'NO LINEA', 1, 'F2', 300)",
             "INSERT INTO SCADCLIO (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, IMPORTORATA) "
             "VALUES (40, '03/15/2024', 'O1', 'NO LINEA', 1, 400)",
         })
        CompanyExec(row);

    // Starts with one blank element, so a loader that appended instead of replacing would return
    // two.
    ArrayOfScadenze rate {TScadenza {}};
    // Without a line, just the 'NO LINEA' instalment matches; those of lines A and B stay out.
    module->CaricaScadCliDocumento("15/03/2024", "7", "", rate);
    ASSERT_EQ(rate.size(), 1);
    EXPECT_EQ(rate[0].CODICEINTERNO, 10);
    EXPECT_EQ(rate[0].NUMERORATA, 2);
    EXPECT_EQ(rate[0].DATASCADENZA, QDate(2024, 5, 31));
    EXPECT_DOUBLE_EQ(rate[0].IMPORTORATA, 50);
    EXPECT_EQ(rate[0].PAGATO, 1);
    EXPECT_TRUE(rate[0].CONTABILIZZATO);
    EXPECT_EQ(rate[0].NOTE, "seconda");
    EXPECT_EQ(rate[0].ID_GIRO_EFFETTO_A_BANCA, 44);

    // With line A the result holds that line's instalment and the 'NO LINEA' one, but not line
    // B's. Instalment 1 (code 11) comes before instalment 2 (code 10), so the order does not
    // follow the internal code.
    module->CaricaScadCliDocumento("15/03/2024", "7", "A", rate);
    ASSERT_EQ(rate.size(), 2);
    EXPECT_EQ(rate[0].CODICEINTERNO, 11) << "ordered by instalment number";
    EXPECT_EQ(rate[1].CODICEINTERNO, 10);
    // The row has no due date, and a null column becomes an invalid QDate.
    EXPECT_FALSE(rate[0].DATASCADENZA.isValid());

    // Date and number alone would match the rows of F1 and F2, so the person code is what
    // separates the suppliers.
    module->CaricaScadForDocumento("15/03/2024", "X'1", "", "F1", rate);
    ASSERT_EQ(rate.size(), 1);
    EXPECT_EQ(rate[0].CODICEINTERNO, 20);
    // The document exists for F2 but not for F1. The list is emptied and nothing is thrown.
    module->CaricaScadForODocumento("15/03/2024", "O1", "", "F1", rate);
    EXPECT_TRUE(rate.isEmpty());
    module->CaricaScadForODocumento("15/03/2024", "O1", "", "F2", rate);
    ASSERT_EQ(rate.size(), 1);
    // No value was stored for this row, and the field reads as 0.
    EXPECT_EQ(rate[0].ID_GIRO_EFFETTO_A_BANCA, 0);
    // No row has line B here, yet the 'NO LINEA' instalment is still returned.
    module->CaricaScadCliODocumento("15/03/2024", "O1", "B", rate);
    ASSERT_EQ(rate.size(), 1);
    EXPECT_DOUBLE_EQ(rate[0].IMPORTORATA, 400);
    module->CaricaScadCliDocumento("16/03/2024", "7", "", rate);
    EXPECT_TRUE(rate.isEmpty());
    // A day that does not exist raises an error, unlike a valid date without instalments, which
    // gives an empty list.
    EXPECT_THROW(module->CaricaScadCliDocumento("31/02/2024", "7", "", rate), std::runtime_error);

    // The dates the module's formats read, not only the padded one; a text
    // that is none is refused in the system's own words.
    for (const char* data : {"15/3/2024", "15/03/24", "15/3/24"}) {
        module->CaricaScadCliDocumento(data, "7", "", rate);
        EXPECT_EQ(rate.size(), 1) << data;
    }
    for (const char* data : {"2024-03-15", "31/02/2024", ""}) {
        try {
            module->CaricaScadForDocumento(data, "X'1", "", "F1", rate);
            // Reached when no exception was raised, which would mean that the text was accepted as
            // a date.
            ADD_FAILURE() << data;
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.message(), QString("'%1' non è una data valida").arg(data));
        }
    }
}

// ---------------------------------------------------------------- bank checks

class ViduRozRiBaTest : public ViduRozTest {
protected:
    void SetUp() override
    {
        ViduRozTest::SetUp();
        // The bank of the public IBAN example IT60X0542811101000000123456.
        CompanyExec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB, NSBANCA) "
                    "VALUES (1, 'Banca nostra', '05428', '11101', 1)");
        CompanyExec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI) VALUES (2, 'Senza CAB', '05428')");
        // The firm's data is complete with a tax code alone; FTE_PICedente stays unset so that a
        // later test can show that either identifier is enough.
        for (const auto& [nome, valore] : {std::pair {"FTE_RagSocCedente", "Ditta srl"}, {"FTE_IndirizzoCedente", "Via Roma 1"},
                 {"FTE_CapCedente", "20100"}, {"FTE_CittaCedente", "Milano"}, {"FTE_ProvinciaCedente", "MI"},
                 {"FTE_CFCedente", "01234567890"}})
            ASSERT_TRUE(hub->SettaValoreTabX(nome, valore, false));
        // C1 has an identifier and full bank data, C2 has neither, ALT is identified by its tax
        // code and C3 by a foreign VAT number.
        for (const char* row : {
                 "INSERT INTO CLIENTI (CODICE, PI, DESCRIZIONEBANCA, CODICEBANCAABI, CODICESPORTELLOCAB) "
                 "VALUES ('C1', '01234567890', 'Banca dell''ovest', '05428', '11101')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C2', 'Senza identificativi')",
                 "INSERT INTO CLIENTI (CODICE, CF, DESCRIZIONEBANCA) VALUES ('ALT', 'RSSMRA80A01F205X', 'Banca')",
                 "INSERT INTO CLIENTI (CODICE, PIESTERA) VALUES ('C3', 'DE123456789')",
             })
            CompanyExec(row);
        // Inserts one instalment of editing session 50. Its document number is D followed by its
        // code, which ties a finding back to the line that caused it.
        auto rata = [&](int codice, const char* persona, const char* alternativo, const char* abi, const char* cab,
                        const char* descrizione) {
            // A null pointer becomes SQL NULL, while a text is quoted with its apostrophes
            // doubled.
            auto testo = [](const char* v) { return v ? "'" + QString(v).replace("'", "''") + "'" : QString("NULL"); };
            // The code fills the three places marked %1. The texts then go in through a single arg
            // call, so a percent sign inside one of them is not taken for another placeholder.
            CompanyExec(QString("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, "
                                "NUMERORATA, CODICEPERSONA, CODICEPERSONAALTERNATIVO, CODICEBANCAABI, CODICESPORTELLOCAB, "
                                "DESCRIZIONEBANCA) VALUES (50, %1, '04/02/2024', 'D%1', 1, %2, %3, %4, %5, %6)")
                            .arg(codice)
                            .arg(testo(persona), testo(alternativo), testo(abi), testo(cab), testo(descrizione)));
        };
        // Instalment 1 matches its customer apart from the accent in the bank name. The others
        // each bring a problem: a four-digit ABI, a three-digit ABI with no CAB, a customer
        // without identifiers, no customer at all, a customer not on file, and a missing ABI.
        rata(1, "C1", nullptr, "05428", "11101", "Banca dell´ovest");
        rata(2, "C1", nullptr, "5428", "11101", "Banca dell'ovest");
        rata(3, "C1", nullptr, "542", nullptr, "Altra banca");
        rata(4, "C2", "ALT", "05428", "1110", nullptr);
        rata(5, nullptr, nullptr, "05428", "11101", nullptr);
        rata(6, "NUOVO", nullptr, "05428", "11101", nullptr);
        rata(7, "C3", nullptr, nullptr, "11101", nullptr);
    }

    // Turns a finding into one line with document, person and text, adding " !" when it is
    // blocking, so that a comparison of lists covers severity and order too.
    static QStringList Testi(const ArrayOfSegnalazioniScad& segnalazioni)
    {
        QStringList testi;
        for (const TSegnalazioniScad& s : segnalazioni)
            testi << QString("%1 %2 %3%4").arg(s.NUMERODOCUMENTO, s.CODICEPERSONA, s.Segnalazione, s.Bloccante ? " !" : "");
        return testi;
    }
};

TEST_F(ViduRozRiBaTest, CheckRiBaFindsMissingAndWrongBankCodesAndFiscalIdentifiers)
{
    // The blank element must be gone from the result, since the check replaces the caller's list.
    ArrayOfSegnalazioniScad segnalazioni {TSegnalazioniScad {}};
    // Instalment 1 is correct and 99 has no row, so neither gives a finding. The four-digit ABI
    // 5428 is a warning, while the three-digit 542 is blocking. One instalment can give several
    // findings, as D3 and D4 do.
    module->CheckRiBa(1, 50, {1, 2, 3, 4, 5, 6, 7, 99}, segnalazioni);
    EXPECT_EQ(Testi(segnalazioni), QStringList({
                                       "D2 C1 Codice ABI \"5428\" incompleto",
                                       "D3 C1 Codice ABI \"542\" errato !",
                                       "D3 C1 Codice CAB mancante !",
                                       "D4 C2 Codice cliente \"C2\" privo di identificativi fiscali !",
                                       "D4 C2 Codice CAB \"1110\" errato !",
                                       "D5  Codice cliente \"\" non trovato in anagrafica !",
                                       "D6 NUOVO Codice cliente \"NUOVO\" privo di identificativi fiscali !",
                                       "D7 C3 Codice ABI mancante !",
                                   }));
    // The first finding belongs to D2, stored as 04/02/2024 with the month first, hence 2 April.
    EXPECT_EQ(segnalazioni[0].DATADOCUMENTO, QDate(2024, 4, 2));
    EXPECT_EQ(segnalazioni[0].NUMERORATA, 1);

    // With the alternative person code the alternative customer is checked.
    ASSERT_TRUE(hub->SettaValoreTabX("AbilitaCodPersAlternativo", "1", false));
    // D4 names both C2 and ALT. ALT has a tax code, so the finding about identifiers disappears
    // and just the wrong CAB remains, now reported under ALT.
    module->CheckRiBa(1, 50, {4}, segnalazioni);
    EXPECT_EQ(Testi(segnalazioni), QStringList({"D4 ALT Codice CAB \"1110\" errato !"}));
}

TEST_F(ViduRozRiBaTest, CheckRiBaRefusesAnIncompleteOwnBankOrFirm)
{
    ArrayOfSegnalazioniScad segnalazioni;
    // Uses instalment 1, which has no findings of its own, so an error can come only from the own
    // bank or the firm's data. The text "none" stands for a call that did not throw.
    auto errore = [&](int banca) -> std::string {
        try {
            module->CheckRiBa(banca, 50, {1}, segnalazioni);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "none";
    };
    EXPECT_EQ(errore(9), "Attenzione: Codice ns. banca \"9\" non trovato");
    EXPECT_EQ(errore(2), "Attenzione: ABI e/o CAB ns. banca (\"2\") mancanti");
    // One setting at a time is emptied and put back, so that each message has a single cause.
    ASSERT_TRUE(hub->SettaValoreTabX("FTE_CittaCedente", "", false));
    EXPECT_EQ(QString::fromStdString(errore(1)), "Attenzione: Città ditta non impostata");
    ASSERT_TRUE(hub->SettaValoreTabX("FTE_CittaCedente", "Milano", false));
    ASSERT_TRUE(hub->SettaValoreTabX("FTE_CFCedente", "", false));
    EXPECT_EQ(errore(1), "Attenzione: Partita IVA e Codice Fiscale non impostati");
    // The tax code is still empty, so this success shows that the VAT number alone is enough.
    ASSERT_TRUE(hub->SettaValoreTabX("FTE_PICedente", "01234567890", false));
    EXPECT_EQ(errore(1), "none");
    EXPECT_TRUE(segnalazioni.isEmpty());
}

TEST_F(ViduRozRiBaTest, BankDataDiscrepanciesAreWarnings)
{
    ArrayOfSegnalazioniScad segnalazioni;
    // Codes are compared as written, so 5428 differs from 05428, and a missing CAB counts as
    // different from a filled one. No line ends in " !", so these findings do not block.
    // Instalment 4 is skipped because customer C2 has no bank data, and 99 has no row.
    module->CheckDiscrepanzeDatiBancari(50, {1, 2, 3, 6, 4, 99}, segnalazioni);
    EXPECT_EQ(Testi(segnalazioni),
        QStringList({
            "D2 C1 Codice ABI diverso tra la scadenza (\"5428\") e l'anagrafica cliente (\"05428\")",
            "D3 C1 Descrizione banca diversa tra la scadenza (\"Altra banca\") e l'anagrafica cliente (\"Banca dell'ovest\")",
            "D3 C1 Codice ABI diverso tra la scadenza (\"542\") e l'anagrafica cliente (\"05428\")",
            "D3 C1 Codice CAB diverso tra la scadenza (\"\") e l'anagrafica cliente (\"11101\")",
            "D6 NUOVO Cliente \"NUOVO\" non codificato",
        }))
        << "an apostrophe stored as an acute accent is no difference; a customer without bank data is never compared";
}

// ---------------------------------------------------------------- lookups and date

TEST_F(ViduRozTest, LookupRequestsNameTheirTableSituationsAndStartingRow)
{
    using R = TDataModuleViduRozF::Ricerca;
    // Compares the whole request once, including the order of its elements. With an empty code
    // there is no PosizionaCampo part.
    EXPECT_EQ(module->Richiesta(R::Cliente, ""),
        "<DADUdev><NomeTabella>CLIENTI</NomeTabella><CodiceProgettoForm>520</CodiceProgettoForm>"
        "<SituazioneForm>17</SituazioneForm><CodiceProgetto>520</CodiceProgetto><SituazioneRIVAvod>18</SituazioneRIVAvod>"
        "<CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta></CampoRic><CampoRic><Nome>RAGSOC</Nome>"
        "<Etichetta>Rag. Soc.</Etichetta></CampoRic></CampiRic><FocusIniziale>CODICE</FocusIniziale>"
        "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno></DADUdev>");
    // A code adds the starting row as the last element before the closing tag.
    EXPECT_TRUE(module->Richiesta(R::Cliente, "C1").endsWith(
        "<PosizionaCampo><Campo><NomeCampo>CODICE</NomeCampo><ValoreCampo>C1</ValoreCampo></Campo></PosizionaCampo></DADUdev>"));
    const QString frase = module->Richiesta(R::FraseSegnalazScad, "3");
    // This lookup starts the search on the title but returns the ID, and the value passed in is
    // matched against the ID as well.
    EXPECT_TRUE(frase.contains("<SituazioneForm>43</SituazioneForm>"));
    EXPECT_TRUE(frase.contains("<FocusIniziale>TITOLO</FocusIniziale><CampiRitorno><CampoRitorno>ID</CampoRitorno>"));
    EXPECT_TRUE(frase.contains("<NomeCampo>ID</NomeCampo><ValoreCampo>3</ValoreCampo>"));
    const QString fatture = module->Richiesta(R::FatturaCar, "");
    EXPECT_TRUE(fatture.contains("<NomeTabella>FATTURECAR</NomeTabella>"));
    EXPECT_TRUE(fatture.contains("<Nome>CODICEFORNITORE</Nome><Etichetta>Cod. For.</Etichetta>"));
    EXPECT_TRUE(module->Richiesta(R::Banca, "").contains("<Nome>CODICESPORTELLOCAB</Nome><Etichetta>CAB</Etichetta>"));
    EXPECT_TRUE(module->Richiesta(R::OrdineFor, "").contains("<SituazioneRIVAvod>16</SituazioneRIVAvod>"));
}

TEST_F(ViduRozTest, ALookupWithoutTheLibraryWarnsAndAnswersNothing)
{
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: file \"libDazeda.so\" mancante", MessageKind::Warning);
    // An old answer must be cleared when the lookup cannot run, or the caller would take it for
    // the user's choice.
    QString risposta = "vecchia";
    module->RicercaCliente("C1", risposta);
    EXPECT_TRUE(risposta.isEmpty());
}

TEST_F(ViduRozTest, TheDateDialogAsksForADate)
{
    ScriptedDialogs dialogs;
    // The handler has to be in place before InserisciData is called, because the modal dialog
    // would otherwise wait for input. It plays the user and returns the dialog's result.
    dialogs.HandleModal([](QDialog& shown) {
        auto& form = static_cast<TInsDataForm&>(shown);
        EXPECT_EQ(form.windowTitle(), "Scadenza");
        EXPECT_EQ(form.LabelInfo->text(), "Nuova data di scadenza");
        EXPECT_TRUE(form.EditValoreData->text().isEmpty()) << "no date given: nothing preset";
        // Six typed digits are enough: 290224 is read as 29 February 2024, a valid date because
        // 2024 is a leap year.
        QTest::keyClicks(form.EditValoreData, "290224");
        SaveScreenshot(form, "InsDataForm");
        QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
        return form.result();
    });
    QDate data;
    EXPECT_TRUE(module->InserisciData("Scadenza", "Nuova data di scadenza", data));
    EXPECT_EQ(data, QDate(2024, 2, 29));

    dialogs.HandleModal([](QDialog& shown) {
        auto& form = static_cast<TInsDataForm&>(shown);
        // The date accepted in the first call is passed in again and appears as the preset text.
        EXPECT_EQ(form.EditValoreData->text(), "29/02/2024");
        form.EditValoreData->setText("01/03/2024");
        // The field is changed before cancelling, so the checks after the call prove that a
        // cancelled edit does not reach the caller's date.
        QTest::mouseClick(form.ButtonCancel, Qt::LeftButton);
        return form.result();
    });
    EXPECT_FALSE(module->InserisciData("Scadenza", "Nuova data di scadenza", data));
    EXPECT_EQ(data, QDate(2024, 2, 29));
}

} // namespace

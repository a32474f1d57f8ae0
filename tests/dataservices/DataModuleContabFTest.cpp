/*
 * Exercises an accounting data module: its start from the user's folders, its row locks, its blank
 * records, and its translation of account codes and other short codes. The fixture commits the
 * company rows first, then builds a hub and a module on it. Lock tests set that module against a
 * second one, on another hub, on the same hub or in another process, and read the true or false
 * answers as proof of who holds a row. The locks live in transactions that belong to the module,
 * so a new request, a release or the module's end lets the rows go.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

#include "dataservices/DataModuleContabF.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The second program of the lock tests opens the same database files.
const bool contabSharedEngine = ShareEmbeddedEngine();

// A session of user 1 on the test's company database, with the rows each
// lock operation can take.
class ContabTest : public SessionFolderTest {
protected:
    // The rows are committed before the module exists, because its lock transactions are snapshots
    // already running when the constructor returns. Dates in the SQL texts are month first. Code
    // O' and the account of type 5 are there for the quoting and unknown-level cases.
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        for (const char* row : {
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE) VALUES (1, '03/15/2026')",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE) VALUES (2, '03/16/2026')",
                 "INSERT INTO TIPOREG (CODICE, TIPOIVA) VALUES ('VE', 'V')",
                 "INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('VE', 1, 'Vendite')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (10, 'Fattura di vendita')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('01', 1, 'Attivo')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('01002', 2, 'Liquidità')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('01002000003', 3, 'Cassa')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('77', 5, 'Livello sconosciuto')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('O''', 3, 'Apice')",
                 "INSERT INTO INIFTINT (TIPO) VALUES ('INTRA')",
                 "INSERT INTO CAUPAGC (ID, TITOLO) VALUES (1, 'Incasso')",
                 "INSERT INTO CAUPAGF (ID, TITOLO) VALUES (1, 'Pagamento')",
                 "INSERT INTO FATTRA (ID, NUMEROFATTURA) VALUES (1, '12/A')",
                 "INSERT INTO CAURITA (CODICE, DESCRIZIONE) VALUES (5, 'Professionisti')",
             })
            CompanyExec(row);
        hub = NewHub();
        module = std::make_unique<TDataModuleContabF>(hub);
    }
    void TearDown() override
    {
        // The module's lock transactions run on the hub's database, so the module must go before
        // the hub.
        module.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    // Makes an independent session of user 1. Tests call it again when they need a rival with its
    // own connection.
    static std::shared_ptr<TTabXForm> NewHub()
    {
        auto session = std::make_shared<TTabXForm>(0);
        session->SetUserPerNum(1);
        return session;
    }

    // Declared before the module, so that destruction in reverse order also removes the module
    // first.
    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleContabF> module;
};

// ---------------------------------------------------------------- construction

TEST_F(ContabTest, ConstructionCopiesTheUsersFoldersAndStartsTheTenLocks)
{
    EXPECT_EQ(hub->GetV("Archivio"), companyPath);
    EXPECT_EQ(hub->GetV("BinDir"), programFolder);
    EXPECT_EQ(hub->GetV("TabTempDir"), "");
    EXPECT_TRUE(hub->IBDatabase1.Connected());
    EXPECT_EQ(module->CodiceProgetto(), 519);
    // In a working module these numbers come back unchanged; a module that failed to start answers
    // 0 instead, as the next test shows.
    for (int k = 1; k <= 63; ++k)
        EXPECT_EQ(module->Situazione(k), k);
    for (Transaction* lock : {&module->TransactionLockPNota, &module->TransactionLockTipoReg,
             &module->TransactionLockRegIva, &module->TransactionLockCausali, &module->TransactionLockPConti,
             &module->TransactionLockIniFtInt, &module->TransactionLockCauPagC, &module->TransactionLockCauPagF,
             &module->TransactionLockCauRita, &module->TransactionLockFattRa}) {
        EXPECT_TRUE(lock->Active());
        // Concurrency makes each lock transaction a snapshot, and nowait makes a conflict fail at
        // once instead of waiting for the other holder.
        EXPECT_EQ(lock->Params(), QStringList({"isc_tpb_concurrency", "isc_tpb_nowait"}));
        EXPECT_EQ(lock->DefaultDatabase(), &hub->IBDatabase1);
    }
}

TEST_F(ContabTest, AMissingArchiveIsReportedOnceAndLeavesTheModuleUnusable)
{
    // The fixture's own module already started with the good path, so the change affects the
    // session created below.
    UserExec("UPDATE ROZUZODUVA SET VALORE = '" + Path("assente.fdb") + "' WHERE PARAMETRO = 'Archivio'");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere", MessageKind::Warning);
    auto session = NewHub();
    // Construction shows the message and returns normally instead of throwing. Callers can tell
    // the failure by the zero project code, the idle lock transactions and the closed database.
    TDataModuleContabF unusable(session);
    EXPECT_EQ(dialogs.Shown().size(), 1);
    EXPECT_EQ(unusable.CodiceProgetto(), 0);
    EXPECT_EQ(unusable.Situazione(7), 0);
    EXPECT_FALSE(unusable.TransactionLockPNota.Active());
    EXPECT_FALSE(session->IBDatabase1.Connected());
    EXPECT_THROW(unusable.CheckLockPNota("1", true), DbError);
}

// ---------------------------------------------------------------- row locks

struct ContabLockCase {
    const char* table;
    // The flag is true to take the row and false to release it; the answer tells whether the
    // request succeeded.
    std::function<bool(TDataModuleContabF&, bool)> lockRow;  // the fixture's row
    std::function<bool(TDataModuleContabF&)> lockMissing;     // a key without a row
};

// REGIVA needs a key of two parts, and its missing row differs in the second alone. The two PCONTI
// keys contain apostrophes: O' must find its row, and the longer text must be compared as a plain
// code that names none.
const ContabLockCase ContabLockCases[] = {
    {"PNOTA", [](TDataModuleContabF& m, bool l) { return m.CheckLockPNota("1", l); },
        [](TDataModuleContabF& m) { return m.CheckLockPNota("99", true); }},
    {"TIPOREG", [](TDataModuleContabF& m, bool l) { return m.CheckLockTipoReg("VE", l); },
        [](TDataModuleContabF& m) { return m.CheckLockTipoReg("AC", true); }},
    {"REGIVA", [](TDataModuleContabF& m, bool l) { return m.CheckLockRegIva("VE", "1", l); },
        [](TDataModuleContabF& m) { return m.CheckLockRegIva("VE", "2", true); }},
    {"CAUSALI", [](TDataModuleContabF& m, bool l) { return m.CheckLockCausali("10", l); },
        [](TDataModuleContabF& m) { return m.CheckLockCausali("11", true); }},
    {"PCONTI", [](TDataModuleContabF& m, bool l) { return m.CheckLockPConti("O'", l); },
        [](TDataModuleContabF& m) { return m.CheckLockPConti("' OR ''='", true); }},
    {"INIFTINT", [](TDataModuleContabF& m, bool l) { return m.CheckLockIniFtInt("INTRA", l); },
        [](TDataModuleContabF& m) { return m.CheckLockIniFtInt("EXTRA", true); }},
    {"CAUPAGC", [](TDataModuleContabF& m, bool l) { return m.CheckLockCauPagC("1", l); },
        [](TDataModuleContabF& m) { return m.CheckLockCauPagC("2", true); }},
    {"CAUPAGF", [](TDataModuleContabF& m, bool l) { return m.CheckLockCauPagF("1", l); },
        [](TDataModuleContabF& m) { return m.CheckLockCauPagF("2", true); }},
    {"FATTRA", [](TDataModuleContabF& m, bool l) { return m.CheckLockFattRa("1", l); },
        [](TDataModuleContabF& m) { return m.CheckLockFattRa("2", true); }},
    {"CAURITA", [](TDataModuleContabF& m, bool l) { return m.CheckLockCauRita("5", l); },
        [](TDataModuleContabF& m) { return m.CheckLockCauRita("6", true); }},
};

TEST_F(ContabTest, EachLockKeepsAnotherSessionOffItsRowUntilReleased)
{
    // Another user's session: its own connection and its own module.
    auto otherHub = NewHub();
    TDataModuleContabF other(otherHub);
    for (const ContabLockCase& lock : ContabLockCases) {
        SCOPED_TRACE(lock.table);
        EXPECT_TRUE(lock.lockRow(*module, true));
        // The same transaction asks again for a row it already holds. This succeeds because the
        // earlier lock is released before the new one is taken.
        EXPECT_TRUE(lock.lockRow(*module, true)); // again: the first is let go before
        EXPECT_FALSE(lock.lockRow(other, true));
        EXPECT_TRUE(lock.lockRow(*module, false)); // releases
        EXPECT_TRUE(lock.lockRow(other, true));
        EXPECT_FALSE(lock.lockRow(*module, true));
        // A key without a row is no failure: the answer is true, nothing is held, and the row held
        // before is free again. The next line proves that by taking it.
        EXPECT_TRUE(lock.lockMissing(other)); // a new lock lets the old row go
        // The round ends with this row still held, which does not disturb the next case, as that
        // uses another table and another lock transaction.
        EXPECT_TRUE(lock.lockRow(*module, true));
    }
}

TEST_F(ContabTest, ModulesOfOneSessionHoldTheirLocksInTheirOwnTransactions)
{
    // Both modules use one hub and so one connection, yet they conflict, because the row belongs
    // to the transaction that locked it and not to the session.
    TDataModuleContabF second(hub);
    EXPECT_TRUE(module->CheckLockPNota("1", true));
    EXPECT_FALSE(second.CheckLockPNota("1", true));
    EXPECT_TRUE(second.CheckLockPNota("2", true));
    // Each lock operation holds one row: the journal lock does not hold the
    // withholding-tax invoice, and freeing a module lets everything go.
    EXPECT_TRUE(module->CheckLockFattRa("1", true));
    // Ends the lock transactions with the module, freeing both of its rows. The reset in TearDown
    // then finds an empty pointer and does nothing.
    module.reset();
    EXPECT_TRUE(second.CheckLockPNota("1", true));
    EXPECT_TRUE(second.CheckLockFattRa("1", true));
}

TEST_F(ContabTest, NumericKeysThatAreNotNumbersLockNothing)
{
    EXPECT_TRUE(module->CheckLockPNota("1", true));
    // The answer is false here, unlike a valid number without a row, which gives true.
    EXPECT_FALSE(module->CheckLockPNota("1 OR 1=1", true));
    EXPECT_FALSE(module->CheckLockPNota("", true));
    EXPECT_FALSE(module->CheckLockRegIva("VE", "uno", true));
    // The failed calls released the first row all the same.
    auto otherHub = NewHub();
    TDataModuleContabF other(otherHub);
    EXPECT_TRUE(other.CheckLockPNota("1", true));
}

// Another program on the same database files: the row lock is the only
// thing that keeps the two apart.
TEST_F(ContabTest, TwoProgramsContendForOneJournalEntry)
{
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(BuildFolder() + "/tests/contab-lock", {programFolder, "1"});
    ASSERT_TRUE(other.waitForStarted());
    // Waits for the answer with a limit that holds on a busy machine: a lock
    // that waited for the row instead of failing at once would wait for this
    // test, which waits for its answer, and never answer.
    auto answer = [&other]() -> QByteArray {
        // Output may arrive in pieces, so the loop goes on until a whole line is there. The limit
        // is three minutes for each wait, not for the whole answer.
        while (!other.canReadLine()) {
            if (!other.waitForReadyRead(180000))
                return "no answer";
        }
        return other.readLine().trimmed();
    };
    // One command is followed by one answer, which keeps the two programs in step.
    auto ask = [&](const QByteArray& command) {
        other.write(command + '\n');
        return answer();
    };
    // The greeting must be read first; left in the pipe, it would be taken for the answer to the
    // first command.
    ASSERT_EQ(answer(), "ready");

    EXPECT_TRUE(module->CheckLockPNota("1", true));
    EXPECT_EQ(ask("lock 1"), "0");
    EXPECT_EQ(ask("lock 2"), "1");
    // A release needs no key, so an empty one is passed.
    EXPECT_TRUE(module->CheckLockPNota({}, false));
    EXPECT_EQ(ask("lock 1"), "1");
    // The roles are now reversed: the other program holds entry 1 and this one is refused until it
    // releases.
    EXPECT_FALSE(module->CheckLockPNota("1", true));
    EXPECT_EQ(ask("release"), "1");
    EXPECT_TRUE(module->CheckLockPNota("1", true));
    EXPECT_EQ(ask("lock 1"), "0");

    // Ends the other program's input so that it can finish, and its exit code is then checked.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(180000));
    EXPECT_EQ(other.exitCode(), 0);
}

// ---------------------------------------------------------------- records

TEST_F(ContabTest, ResetsGiveTheBlankRecords)
{
    // The fields start from values unlike the blank ones. CliFor is set to 0 because its blank
    // value is 2, so a reset that merely kept or zeroed it would fail.
    TCausale causale;
    causale.Codice = "10";
    causale.CliFor = 0;
    causale.NumeroProtocollo = true;
    causale.Conti[6] = {"01002000003", "D", 3};
    module->ResetCausale(causale);
    EXPECT_TRUE(causale.Codice.isEmpty());
    EXPECT_EQ(causale.CliFor, 2);
    EXPECT_FALSE(causale.NumeroProtocollo);
    EXPECT_TRUE(causale.Conti[6].Conto.isEmpty());
    EXPECT_EQ(causale.Conti[6].TipoImporto, 0);

    TRegistrazione registrazione;
    registrazione.PNota.CodiceInterno = 4;
    registrazione.PNota.FlagCliFor = 0;
    registrazione.PNota.DataRegistrazione = QDate(2026, 3, 15);
    // Adds a line to show that resetting the header leaves the list beside it alone.
    module->AggiungiMovimento(registrazione.Movimenti);
    module->ResetPNota(registrazione.PNota);
    EXPECT_EQ(registrazione.PNota.CodiceInterno, 0);
    EXPECT_EQ(registrazione.PNota.FlagCliFor, 2);
    EXPECT_TRUE(registrazione.PNota.DataRegistrazione.isNull());
    EXPECT_EQ(registrazione.Movimenti.size(), 1); // the lines are the caller's

    TProgrPConti progressivi {"01002000003", 10, 4, 6, 0};
    module->ResetProgrPConti(progressivi);
    EXPECT_TRUE(progressivi.Conto.isEmpty());
    EXPECT_EQ(progressivi.TotaleDare + progressivi.TotaleAvere + progressivi.SaldoDare + progressivi.SaldoAvere, 0);
}

TEST_F(ContabTest, AggiungiMovimentoAppendsOneBlankLine)
{
    TMovimenti movimenti;
    module->AggiungiMovimento(movimenti);
    ASSERT_EQ(movimenti.size(), 1);
    movimenti[0].Conto = "01002000003";
    movimenti[0].ImportoTotale = 12.5;
    // The second call must leave the filled first line as it is and add a blank one after it.
    module->AggiungiMovimento(movimenti);
    ASSERT_EQ(movimenti.size(), 2);
    EXPECT_EQ(movimenti[0].Conto, "01002000003");
    EXPECT_EQ(movimenti[0].ImportoTotale, 12.5);
    EXPECT_TRUE(movimenti[1].Conto.isEmpty());
    EXPECT_EQ(movimenti[1].ImportoTotale, 0);
}

// ---------------------------------------------------------------- account codes

TEST_F(ContabTest, DecodificaContoReadsLooselyTypedCodes)
{
    // A full code has 2, 3 and 6 digits, so "1 2 3" is padded to 01, 002 and 000003. Leading
    // separators are skipped and a run of them counts as one. When a part is missing or unknown,
    // the deepest level that was found is kept and the next one shown as asterisks: "1 2 4" falls
    // back to 01002******, still reported as found but without a description. With no first level
    // at all the code becomes **.
    const struct {
        const char* typed;
        const char* code;
        const char* description;
        bool found;
    } cases[] = {
        {"1 2 3", "01002000003", "Cassa", true},
        {"01.002.000003", "01002000003", "Cassa", true},
        {"01002000003", "01002000003", "Cassa", true},
        {"010020000031", "01002000003", "Cassa", true}, // the twelfth digit is ignored
        {"1.2   3", "01002000003", "Cassa", true},
        {"1 2", "01002******", "", true},
        {"  01..002", "01002******", "", true},
        {"1", "01***", "", true},
        {"1 2 4", "01002******", "", true}, // no such sottoconto under the conto
        {"1 5", "01***", "", true},
        {"99", "**", "", false},
        {"", "**", "", false},
        {"**", "**", "", false},
        {"77", "", "", false}, // a row of an unknown level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QString code = c.typed;
        // An old text shows that the description is overwritten on failures too.
        QString description = "vecchia";
        EXPECT_EQ(module->DecodificaConto(code, description), c.found);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(description, c.description);
    }
}

TEST_F(ContabTest, DecodificaContoReadsOnlyWhatIsCommitted)
{
    // The row is inserted in the hub's main transaction and not committed. The lookup falls back
    // to the conto, so it does not read through that transaction.
    Query insert(&hub->IBDatabase1, &hub->IBTransaction1);
    insert.SetSQL("INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('01002000004', 3, 'Banca')");
    insert.ExecQuery();
    QString code = "1 2 4";
    QString description;
    EXPECT_TRUE(module->DecodificaConto(code, description));
    EXPECT_EQ(code, "01002******");
    // Commits the row while keeping the hub's transaction open.
    hub->IBTransaction1.CommitRetaining();
    // The first call replaced the typed text with the masked code, so it has to be set again.
    code = "1 2 4";
    EXPECT_TRUE(module->DecodificaConto(code, description));
    EXPECT_EQ(code, "01002000004");
    EXPECT_EQ(description, "Banca");
}

TEST_F(ContabTest, TranslationsOfNaturesLevelsAndVatSettlements)
{
    const QStringList natures = {"CO", "EC", "ER", "PA", "PP"};
    const QStringList labels = {"CO - Conto d'ordine", "EC - Economico Costo", "ER - Economico Ricavo",
        "PA - Patrimoniale Attivo", "PP - Patrimoniale Passivo"};
    QString text;
    // Runs each pair in both directions, so code and label must stay exact inverses of each other.
    for (int i = 0; i < natures.size(); ++i) {
        module->DecodificaNatConto(natures[i], text);
        EXPECT_EQ(text, labels[i]);
        module->CodificaNatConto(labels[i], text);
        EXPECT_EQ(text, natures[i]);
    }
    // Matching is exact: lower case here, and a single capital O in the label below, both give an
    // empty text.
    module->DecodificaNatConto("co", text);
    EXPECT_EQ(text, "");
    module->CodificaNatConto("CO - Conto d'Ordine", text);
    EXPECT_EQ(text, "");

    EXPECT_EQ(module->TipoContoToInt(TTipoConto::Mastro), 1);
    EXPECT_EQ(module->TipoContoToInt(TTipoConto::Conto), 2);
    EXPECT_EQ(module->TipoContoToInt(TTipoConto::Sottoconto), 3);
    EXPECT_EQ(module->TipoContoToInt(TTipoConto::Qualsiasi), -1);
    // A value outside the enumerators must take the same way out as Qualsiasi, which gives -1.
    EXPECT_EQ(module->TipoContoToInt(static_cast<TTipoConto>(9)), -1);
    EXPECT_EQ(module->IntToTipoConto(1), TTipoConto::Mastro);
    EXPECT_EQ(module->IntToTipoConto(2), TTipoConto::Conto);
    EXPECT_EQ(module->IntToTipoConto(3), TTipoConto::Sottoconto);
    // Numbers other than 1, 2 and 3 come back as Qualsiasi, so the -1 given above also makes the
    // round trip.
    EXPECT_EQ(module->IntToTipoConto(0), TTipoConto::Qualsiasi);
    EXPECT_EQ(module->IntToTipoConto(-1), TTipoConto::Qualsiasi);

    module->TipoLiqIvaToStr(TTipoLiqIva::Mensile, text);
    EXPECT_EQ(text, "M");
    module->TipoLiqIvaToStr(TTipoLiqIva::Trimestrale, text);
    EXPECT_EQ(text, "T");
    module->TipoLiqIvaToStr(TTipoLiqIva::Nessuna, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(module->StrToTipoLiqIva("M"), TTipoLiqIva::Mensile);
    EXPECT_EQ(module->StrToTipoLiqIva("T"), TTipoLiqIva::Trimestrale);
    EXPECT_EQ(module->StrToTipoLiqIva("m"), TTipoLiqIva::Nessuna);
    EXPECT_EQ(module->StrToTipoLiqIva(""), TTipoLiqIva::Nessuna);
}

} // namespace

/*
 * Exercises the operations that hand searches, decodings and account checks to functions in
 * external libraries, chosen by rows of the CHIAMATEESTERNE table. The fixture fills the program
 * folder with the libraries and a file of scripted answers, and opens a hub on the test database;
 * each test registers the rows it needs, builds a TDataModuleDittaF on the hub and compares
 * results and dialogs. Rows are inserted through the fixture's own connection, so they must be
 * committed before the hub's connection can see them. Instalments are the exception: they need no
 * row and go straight to ZaruzIR.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "platform/sys/ProgramFolder.h"
#include "session/DataModuleDittaF.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The registry points at the ChiamateEsterne stand-in, copied into the
// test's program folder with its answers file; ZaruzIR sits there too.
class DataModuleDittaFTest : public CompanyDatabaseTest {
protected:
    // The base class comes first because it provides the folder and the database used below. The
    // program folder is set before any operation runs, since the libraries are looked up there.
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        for (const char* library : {"libChiamateEsterne.so", "libZaruzIR.so"})
            ASSERT_TRUE(QFile::copy(BuildFolder() + "/" + library, Path(library))) << library;
        SetProgramFolder(Path({}));
        QFile answers(Path("ChiamateEsterne.txt"));
        ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
        // Each line holds a function, its input and its answer. An answer starting with "!" makes
        // the function raise with the text that follows, or with no text if nothing follows.
        // Decoding inputs carry the wanted field before the code, as in "Descrizione:RB30";
        // account assignments carry C or F, the code and the account passed in, so ("07.02",
        // "F0001") for a supplier becomes "F:F0001:07.02".
        answers.write(
            "CercaCodice|ross|F0001\n"
            "CercaCodice||SCELTO\n"
            "CercaCodice|0123456789|TAGLIATO\n"
            "CercaCodice|lunga|F000000000000000000000001\n"
            "DecodificaCodice|RagSoc:F0001|Rossi Forniture S.r.l. città\n"
            "DecodificaCodice|Aliquota:22|22\n"
            "DecodificaCodice|DescrizioneRidotta:22|Ordinaria\n"
            "DecodificaCodice|Descrizione:RB30|Ricevuta bancaria 30 gg\n"
            "DecodificaCodice|PercScontoSulPagamento:RB30|2,5\n"
            "DecodificaCodice|Descrizione:01.02.003|Cassa contanti\n"
            "DecodificaCodice|Codice:01.02.003|S\n"
            "AssegnaConto|C:C0001:|04.01.0001\n"
            "AssegnaConto|F:F0001:07.02|07.02.0001\n"
            "VerificaCancellazioneConto|C:04.01.0001|1\n"
            "VerificaCancellazioneConto|F:07.02.0001|1\n"
            "CercaCodice|guasto|!Archivio esterno non raggiungibile\n"
            "CercaCodice|muto|!\n"
            "DecodificaCodice|Descrizione:GUASTO|!Conto bloccato\n"
            "AssegnaConto|C:C0003:|!Piano dei conti chiuso\n");
        answers.close();

        hub = std::make_shared<TTabXForm>(3);
        hub->SetUserPerNum(4);
        // The hub opens a second connection to the same database file, separate from the db used
        // to insert rows.
        hub->IBDatabase1.SetDatabaseName(dbPath);
        hub->IBDatabase1.Open();
    }

    void TearDown() override
    {
        // The hub lets go of its connection before the base class takes down the database.
        // Resetting the program folder keeps later tests from looking for libraries in this test's
        // folder.
        hub.reset();
        SetProgramFolder({});
        CompanyDatabaseTest::TearDown();
    }

    // The status is a QVariant so that a test can store NULL as well as text. Without the commit
    // the row would stay invisible to the hub, which reads through another connection.
    void Registra(int id, const QString& library, const QString& function, const QVariant& status = "1")
    {
        Transaction own(db.get());
        Query insert(db.get(), &own);
        insert.SetSQL("INSERT INTO CHIAMATEESTERNE(ID, NOMEDLL, NOMEFUNZIONE, STATUS) VALUES(:ID, :L, :F, :S)");
        insert.ParamByName("ID").SetInteger(id);
        insert.ParamByName("L").SetString(library);
        insert.ParamByName("F").SetString(function);
        insert.ParamByName("S").SetValue(status);
        insert.ExecQuery();
        own.Commit();
    }

    // Every row gets status "0", so a test that uses this set also shows that the operations run
    // without the enabled flag. The ID ties a row to an operation: 5 serves the payment search, 7
    // the account search and 28 the search of RicercaCausaliEst.
    void RegistraTutte()
    {
        const struct {
            int id;
            const char* function;
        } rows[] = {
            {1, "CercaCodice"}, {2, "DecodificaCodice"}, {3, "CercaCodice"}, {4, "DecodificaCodice"},
            {5, "CercaCodice"}, {6, "DecodificaCodice"}, {7, "CercaCodice"}, {8, "DecodificaCodice"},
            {9, "AssegnaConto"}, {10, "CercaCodice"}, {27, "VerificaCancellazioneConto"}, {28, "CercaCodice"},
            {29, "DecodificaCodice"},
        };
        for (const auto& row : rows)
            Registra(row.id, "ChiamateEsterne", row.function, "0");
    }

    std::shared_ptr<TTabXForm> hub;
};

TEST_F(DataModuleDittaFTest, RegistryRowsTellWhatIsEnabledAndConfigured)
{
    Registra(1, "ChiamateEsterne", "CercaCodice", "1");
    Registra(2, "ChiamateEsterne", "DecodificaCodice", "0");
    Registra(3, "ChiamateEsterne", "CercaCodice", "");
    Registra(4, "ChiamateEsterne", "CercaCodice", QVariant());
    Registra(5, "ChiamateEsterne", "", "1");
    Registra(6, "", "CercaCodice", "1");
    TDataModuleDittaF ditta(hub);

    // The two answers are independent. Enabled depends on the status being "1" alone, so row 5 is
    // enabled with no function name; configured needs both names and ignores the status, so row 2
    // is configured though disabled. ID 7 has no row and is neither.
    const struct {
        int id;
        bool abilitata;
        bool gestita;
    } cases[] = {{1, true, true}, {2, false, true}, {3, false, true}, {4, false, true}, {5, true, false},
        {6, true, false}, {7, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ditta.FunzioneEsternaAbilitata(c.id), c.abilitata);
        // Filled beforehand to show that both are emptied when the row is incomplete: row 5 does
        // have a library name, yet none is handed back.
        QString libreria = "x", funzione = "y";
        EXPECT_EQ(ditta.GestisciFunzioneEsterna(c.id, libreria, funzione), c.gestita);
        EXPECT_EQ(libreria, c.gestita ? "ChiamateEsterne" : "");
        EXPECT_EQ(funzione.isEmpty(), !c.gestita);
    }
}

TEST_F(DataModuleDittaFTest, OperationsCallTheirFunctionsEvenWhenDisabled)
{
    RegistraTutte();
    ScriptedDialogs dialogs; // none may appear
    TDataModuleDittaF ditta(hub);

    using Op = std::function<QString()>;
    // Several searches expect the same F0001 because their rows name the same CercaCodice, which
    // answers by input alone. What tells the cases apart is the row each operation uses and the
    // field name it puts before the code.
    const struct {
        const char* name;
        Op op;
        QString expected;
    } cases[] = {
        {"RicercaFornitoEst", [&] { return ditta.RicercaFornitoEst("ross"); }, "F0001"},
        {"RicercaFornitoEst vuota", [&] { return ditta.RicercaFornitoEst(""); }, "SCELTO"},
        {"DecodificaRagSocFornitoEst", [&] { return ditta.DecodificaRagSocFornitoEst("F0001"); },
            "Rossi Forniture S.r.l. città"},
        {"RicercaCodIvaEst", [&] { return ditta.RicercaCodIvaEst("ross"); }, "F0001"},
        {"DecodificaAliquotaCodIvaEst", [&] { return ditta.DecodificaAliquotaCodIvaEst("22"); }, "22"},
        {"DecodificaDescrizioneRidottaCodIvaEst", [&] { return ditta.DecodificaDescrizioneRidottaCodIvaEst("22"); },
            "Ordinaria"},
        {"RicercaPagamentEst", [&] { return ditta.RicercaPagamentEst("ross"); }, "F0001"},
        {"DecodificaDescrizionePagamentEst", [&] { return ditta.DecodificaDescrizionePagamentEst("RB30"); },
            "Ricevuta bancaria 30 gg"},
        {"DecodificaPercScontoSulPagamentoPagamentEst",
            [&] { return ditta.DecodificaPercScontoSulPagamentoPagamentEst("RB30"); }, "2,5"},
        {"RicercaPContiEst", [&] { return ditta.RicercaPContiEst("ross"); }, "F0001"},
        {"RicercaCausaliEst", [&] { return ditta.RicercaCausaliEst("ross"); }, "F0001"},
        {"DecodificaDescrizioneCausaliEst", [&] { return ditta.DecodificaDescrizioneCausaliEst("RB30"); },
            "Ricevuta bancaria 30 gg"},
        {"DecodificaDescrizionePContiEst", [&] { return ditta.DecodificaDescrizionePContiEst("01.02.003"); },
            "Cassa contanti"},
        {"NormalizzaPContiEst", [&] { return ditta.NormalizzaPContiEst("ross"); }, "F0001"},
        {"ImpostaPContiCliEst", [&] { return ditta.ImpostaPContiCliEst("", "C0001"); }, "04.01.0001"},
        {"ImpostaPContiForEst", [&] { return ditta.ImpostaPContiForEst("07.02", "F0001"); }, "07.02.0001"},
        // The function answers 0 and leaves "Descrizione" in the buffer.
        {"codice sconosciuto", [&] { return ditta.DecodificaDescrizionePContiEst("99"); }, ""},
        {"ImpostaPContiCliEst sconosciuto", [&] { return ditta.ImpostaPContiCliEst("x", "C0002"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.op(), c.expected);
    }

    EXPECT_TRUE(ditta.VerificaEsistenzaCodicePContiEst("01.02.003"));
    EXPECT_FALSE(ditta.VerificaEsistenzaCodicePContiEst("99"));
    EXPECT_FALSE(ditta.VerificaEsistenzaCodicePContiEst(""));
    EXPECT_TRUE(ditta.VerificaDelPContiCliEst("04.01.0001"));
    // The same account was accepted for a customer just above. The answers file lists it under
    // "C:" and not "F:", so this refusal shows that the kind of account reaches the function.
    EXPECT_FALSE(ditta.VerificaDelPContiForEst("04.01.0001"));
    EXPECT_TRUE(ditta.VerificaDelPContiForEst("07.02.0001"));
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(DataModuleDittaFTest, TextsStayInsideTheirBuffers)
{
    // One byte of each buffer goes to the terminating zero. The 16 characters typed are therefore
    // cut to "0123456789", the only form the answers file knows, and the long answer comes back as
    // 10 characters from 11 bytes, or 11 from 12.
    RegistraTutte();
    TDataModuleDittaF ditta(hub);
    // An 11-byte buffer takes 10 bytes of the input, and no more than 10 of
    // an answer the function says is longer.
    EXPECT_EQ(ditta.RicercaFornitoEst("0123456789ABCDEF"), "TAGLIATO");
    EXPECT_EQ(ditta.RicercaFornitoEst("lunga"), "F000000000");
    // 12 bytes for the accounts.
    EXPECT_EQ(ditta.RicercaPContiEst("lunga"), "F0000000000");
}

TEST_F(DataModuleDittaFTest, MissingOrUnconfiguredFunctionsAnswerEmpty)
{
    Registra(7, "Manca", "CercaCodice");
    Registra(8, "Manca", "DecodificaCodice");
    Registra(5, "ChiamateEsterne", "NonEsiste");
    // A path, even to the real library, is not a bare file name.
    Registra(28, Path("libChiamateEsterne.so"), "CercaCodice");
    TDataModuleDittaF ditta(hub);

    ScriptedDialogs dialogs;
    // The registry holds the bare name "Manca"; the "lib" prefix and ".so" suffix are added when
    // the file is looked up. A message has to be expected before the call that shows it.
    dialogs.ExpectMessage("Non trovato il file libManca.so", MessageKind::Error);
    EXPECT_EQ(ditta.RicercaPContiEst("ross"), "");
    // An empty code loads nothing.
    EXPECT_EQ(ditta.DecodificaDescrizionePContiEst(""), "");
    EXPECT_FALSE(ditta.VerificaEsistenzaCodicePContiEst(""));
    dialogs.ExpectMessage("Non trovata funzione NonEsiste nel file libChiamateEsterne.so", MessageKind::Error);
    EXPECT_EQ(ditta.RicercaPagamentEst("ross"), "");
    dialogs.ExpectMessage("Non trovato il file " + Path("libChiamateEsterne.so"), MessageKind::Error);
    EXPECT_EQ(ditta.RicercaCausaliEst("ross"), "");
    // No row: nothing to call, nothing to say.
    EXPECT_EQ(ditta.RicercaFornitoEst("ross"), "");
    EXPECT_FALSE(ditta.VerificaDelPContiCliEst("04.01.0001"));
    // One message each for rows 7, 5 and 28. Row 8 names a library that is not there, so an empty
    // code that still tried to load it would have raised the count.
    EXPECT_EQ(dialogs.Shown().size(), 3);
}

TEST_F(DataModuleDittaFTest, AFunctionThatRaisesIsReportedAndAnswersEmpty)
{
    RegistraTutte();
    TDataModuleDittaF ditta(hub);
    ScriptedDialogs dialogs;
    const QString prefix = "Errore nell'accesso alla DLL esterna per ";
    // The expected text is the prefix, what was being done, two carriage returns and the
    // function's own words. When the function raises without words, as for "muto", the separators
    // are left out too.
    const struct {
        const char* name;
        std::function<QString()> op;
        QString message;
    } cases[] = {
        {"with a message", [&] { return ditta.RicercaFornitoEst("guasto"); },
            prefix + "le ricerche fornitori\r\rArchivio esterno non raggiungibile"},
        {"with a colon", [&] { return ditta.DecodificaDescrizionePContiEst("GUASTO"); },
            prefix + "la decodifica descrizione conti:\r\rConto bloccato"},
        {"without a message", [&] { return ditta.RicercaPContiEst("muto"); }, prefix + "le ricerche conti"},
        {"accounts assignment", [&] { return ditta.ImpostaPContiCliEst("", "C0003"); },
            prefix + "l' assegnazione dei conti\r\rPiano dei conti chiuso"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.ExpectMessage(c.message, MessageKind::Error);
        EXPECT_EQ(c.op(), "");
        // Stops here if nothing was shown, since last() must not be called on an empty list. The
        // whole text is then compared, because an expected message may match just a part of what
        // is shown.
        ASSERT_FALSE(dialogs.Shown().isEmpty());
        EXPECT_EQ(dialogs.Shown().last().text, c.message);
    }
    EXPECT_EQ(dialogs.Shown().size(), 4);
    // The library was unloaded and works for the next call.
    EXPECT_EQ(ditta.RicercaFornitoEst("ross"), "F0001");
}

TEST_F(DataModuleDittaFTest, InstalmentsComeFromZaruzIR)
{
    TDataModuleDittaF ditta(hub);
    // Days after the document date, then the date and total of the document. Thirty days from
    // 31/01/2026 is 02/03/2026, as February has 28 days that year. Instalments count from 1, and
    // the last takes the rounding remainder: 333,33 + 333,33 + 333,34 = 1000,00.
    const QString giorni = "30;60;90", documento = "31/01/2026;1.000,00";
    EXPECT_EQ(ditta.RiceviNumeroRateEst(giorni, documento), 3);
    EXPECT_EQ(ditta.RiceviDataScadenzaEst(giorni, documento, 1), "02/03/2026");
    EXPECT_EQ(ditta.RiceviDataScadenzaEst(giorni, documento, 3), "01/05/2026");
    EXPECT_EQ(ditta.RiceviImportoScadenzaEst(giorni, documento, 1), "333,33");
    EXPECT_EQ(ditta.RiceviImportoScadenzaEst(giorni, documento, 3), "333,34");
    EXPECT_EQ(ditta.RiceviImportoScadenzeTotEst(giorni, documento), "1000,00");
    // No such instalment: the function answers 0 over the prefilled date.
    EXPECT_EQ(ditta.RiceviDataScadenzaEst(giorni, documento, 4), "");
    EXPECT_EQ(ditta.RiceviNumeroRateEst("trenta", documento), 0);

    // The same arguments gave 3 above, so the error shows that the library file is looked up again
    // at each call and not kept from the earlier ones.
    QFile::remove(Path("libZaruzIR.so"));
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Non trovato il file libZaruzIR.so", MessageKind::Error);
    EXPECT_EQ(ditta.RiceviNumeroRateEst(giorni, documento), 0);
}

TEST_F(DataModuleDittaFTest, TabXCopiesWorkOnTheMainTransaction)
{
    TDataModuleDittaF ditta(hub);
    EXPECT_TRUE(ditta.SettaValoreTabX("ModoContabScad", "l'1", false));
    QString valore;
    ditta.ValoreTabX("ModoContabScad", false, valore);
    // The apostrophe comes back as an acute accent (U+00B4): a value stored in this table is not
    // returned character for character.
    EXPECT_EQ(valore, QString("l") + QChar(0xB4) + "1");
}

} // namespace

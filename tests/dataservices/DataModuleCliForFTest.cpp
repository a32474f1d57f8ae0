/*
 * Exercises how a module hands out new customer and supplier codes, checks which are taken, stores
 * settings, links a bank to a record and reads a field from the clipboard. Exec commits rows from
 * the test's side, the module works through the session hub, and Value reads the outcome back in a
 * transaction of its own. Because the hub's main transaction is a snapshot, tests that prepare
 * rows for it call FreshSnapshot before using the module. Rows left pending on tr play the part of
 * another session, both for visibility and for lock conflicts.
 */
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "dataservices/DataModuleCliForF.h"
#include "platform/db/Query.h"
#include "session/Utilita.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// Gives each test a module over the hub that belongs to the fixture; db, tr, hub and Exec come
// from the base class.
class DataModuleCliForFTest : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        // The deleter does nothing because the fixture owns the hub. With the default deleter the
        // last shared pointer to go would delete an object it does not own.
        module = std::make_unique<TDataModuleCliForF>(std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
    }
    void TearDown() override
    {
        // The module goes before the base class takes the session down, since it works on the hub.
        module.reset();
        BareSessionTest::TearDown();
    }

    // The session's main transaction is a snapshot: let it see the rows
    // this fixture has just committed on its own connection.
    void FreshSnapshot()
    {
        // With no transaction running there is no old snapshot to drop, so nothing is committed.
        if (hub.IBTransaction1.Active())
            hub.IBTransaction1.Commit();
    }

    // A failed ASSERT leaves this helper but not the calling test, which then goes on without the
    // setting.
    void Setting(const QString& name, const QString& value) { ASSERT_TRUE(hub.SettaValoreTabX(name, value, false)); }

    QString Value(const QString& sql)
    {
        // A new transaction per call sees what is committed by then, whatever the age of the hub's
        // snapshot.
        Transaction reader(db.get());
        Query query(db.get(), &reader);
        query.SetSQL(sql);
        query.Open();
        // The end of the result is tested first, because without a row there is no field to read.
        const QString value = query.Eof() ? "<none>" : query.Fields(0).IsNull() ? "<null>" : query.Fields(0).AsString();
        query.Close();
        reader.Rollback();
        return value;
    }

    std::unique_ptr<TDataModuleCliForF> module;
};

// One starting state of the tables, the range asked for, and the outcome: either a code or a
// notice.
struct CliForAllocationCase {
    const char* name;
    // Split at the first equals sign, so a value may contain further ones.
    QStringList settings; // name=value pairs of TABX
    QStringList codes;    // codes already in the table
    int range;
    const char* expected;    // the new code, empty when a notice is raised
    const char* noticePart = "";
};

// Both ends are included and numbers are padded to four digits: (1, 12) gives 0001 to 0012. When
// from is above to, the list is empty.
QStringList CliForCodes(int from, int to)
{
    QStringList codes;
    for (int n = from; n <= to; ++n)
        codes << QString("%1").arg(n, 4, 10, QChar('0'));
    return codes;
}

// Range settings come in customer and supplier pairs because the cases run against both tables.
// With 0001 to 0012 stored, "0013_" is no number and leaves 0013 free, while 12345 raises the
// highest code and gives 12346, unless quick mode ignores its width and gives 0013. A lone "9"
// sorts above 0012 as text, yet the answer is 0013. In range 5000 to 5999, 6001 lies outside and
// does not count, so 5003 follows 5002.
const CliForAllocationCase cliForAllocationCases[] = {
    { "EmptyTableStartsAtOne", {}, {}, 0, "0001" },
    { "NextAfterHighestSkippingAlternativeCodes", {}, CliForCodes(1, 12) << "0013_", 0, "0013" },
    { "LongerCodeCountsAndIsNotCut", {}, CliForCodes(1, 12) << "12345", 0, "12346" },
    { "QuickModeCountsOnlyCodesOfTheWidth", { "ModoRapidoCarRiempiCliFor=1" }, CliForCodes(1, 12) << "12345", 0, "0013" },
    { "PastTheWidthGrowsInsteadOfCutting", {}, { "9998", "9999" }, 0, "10000" },
    { "ShorterCodeOnTopInTextOrderNeverGivesAUsedCode", {}, CliForCodes(1, 12) << "9", 0, "0013" },
    { "WidthSetting", { "CaratteriRiempimentoClienti=6", "CaratteriRiempimentoFornitori=6" }, {}, 0, "000001" },
    { "EmptyConfiguredRangeStartsAtItsStart", { "InizioRangeClienti1=5000", "FineRangeClienti1=5999", "InizioRangeFornitori1=5000", "FineRangeFornitori1=5999" }, CliForCodes(1, 3), 1, "5000" },
    { "ConfiguredRangeContinues", { "InizioRangeClienti2=5000", "FineRangeClienti2=5999", "InizioRangeFornitori2=5000", "FineRangeFornitori2=5999" }, CliForCodes(5000, 5002) << "6001", 2, "5003" },
    { "RangeOfZeroesNeverRepeatsAUsedCode", { "InizioRangeClienti3=0", "FineRangeClienti3=99", "InizioRangeFornitori3=0", "FineRangeFornitori3=99" }, { "0000" }, 3, "0001" },
    { "FullRangeGivesNoCodeBeyondItsEnd", { "InizioRangeClienti1=5000", "FineRangeClienti1=5002", "InizioRangeFornitori1=5000", "FineRangeFornitori1=5002" }, CliForCodes(5000, 5002), 1, "", "Il Range 1 è esaurito: nessun codice libero fino a 5002" },
    { "StartThatIsNotANumber", { "InizioRangeClienti1=A", "FineRangeClienti1=B", "InizioRangeFornitori1=A", "FineRangeFornitori1=B" }, {}, 1, "", "non è un numero valido per l'inizio del Range 1" },
};

TEST_F(DataModuleCliForFTest, NewCodesOfCustomersAndSuppliers)
{
    for (const char* table : { "CLIENTI", "FORNITO" }) {
        for (const auto& c : cliForAllocationCases) {
            SCOPED_TRACE(QString("%1 %2").arg(table, c.name).toStdString());
            // Both code tables and the settings are emptied, so that nothing from the previous
            // case shapes this one; the hub then needs a new snapshot to see them empty.
            Exec("DELETE FROM CLIENTI");
            Exec("DELETE FROM FORNITO");
            Exec("DELETE FROM TABX");
            FreshSnapshot();
            for (const QString& setting : c.settings)
                Setting(setting.section('=', 0, 0), setting.section('=', 1));
            for (const QString& code : c.codes)
                Exec(QString("INSERT INTO %1 (CODICE) VALUES ('%2')").arg(table, code));
            // A value no case expects, so a call that leaves its output untouched is caught.
            QString code = "old";
            try {
                if (QString(table) == "CLIENTI")
                    module->NuovoCodiceClienteTipo(c.range, code);
                else
                    module->NuovoCodiceFornitoreTipo(c.range, code);
                EXPECT_EQ(code.toStdString(), c.expected);
                // Checks the new code against the module's own test for codes in use as well as
                // against the expected text.
                EXPECT_FALSE(QString(table) == "CLIENTI" ? module->CodiceClienteGiaInUso(code) : module->CodiceFornitoreGiaInUso(code));
            } catch (const EAvviso& notice) {
                // A notice is right just where the case expects no code; elsewhere it fails here.
                EXPECT_STREQ(c.expected, "");
                EXPECT_TRUE(notice.Message().contains(c.noticePart)) << notice.Message().toStdString();
            }
        }
    }
}

// One module gives code after code reading only above its last one, with
// the same codes as a read of the whole range: a code whose record was never
// kept is given again, one another session added above is stepped past.
TEST_F(DataModuleCliForFTest, SuccessiveNewCodesMatchAReadOfTheWholeRange)
{
    QString code;
    module->NuovoCodiceClienteTipo(0, code);
    EXPECT_EQ(code, "0001");
    Exec("INSERT INTO CLIENTI (CODICE) VALUES ('0001')");
    module->NuovoCodiceClienteTipo(0, code);
    EXPECT_EQ(code, "0002");
    // 0002 was never kept.
    module->NuovoCodiceClienteTipo(0, code);
    EXPECT_EQ(code, "0002");
    Exec("INSERT INTO CLIENTI (CODICE) VALUES ('0002')");
    Exec("INSERT INTO CLIENTI (CODICE) VALUES ('0500')");
    // Numbering goes on from the highest code, 0500, and the gap from 0003 to 0499 stays unfilled.
    module->NuovoCodiceClienteTipo(0, code);
    EXPECT_EQ(code, "0501");
}

TEST_F(DataModuleCliForFTest, CodesInUseAndNewCodesSeeCommittedRowsOnly)
{
    Exec("INSERT INTO CLIENTI (CODICE) VALUES ('0001')");
    Exec("INSERT INTO FORNITO (CODICE) VALUES ('O''1')");
    EXPECT_TRUE(module->CodiceClienteGiaInUso("0001"));
    EXPECT_FALSE(module->CodiceClienteGiaInUso("0002"));
    // The whole text is compared as one code, quotes included, so it matches no row although 0001
    // exists.
    EXPECT_FALSE(module->CodiceClienteGiaInUso("0001' OR '1'='1"));
    EXPECT_TRUE(module->CodiceFornitoreGiaInUso("O'1"));
    EXPECT_FALSE(module->CodiceFornitoreGiaInUso("0001"));

    // A row another session has not committed yet is not seen.
    Query pending(db.get(), tr.get());
    pending.SetSQL("INSERT INTO CLIENTI (CODICE) VALUES ('0002')");
    pending.ExecQuery();
    QString code;
    module->NuovoCodiceClienteTipo(0, code);
    EXPECT_EQ(code, "0002");
    // While the row was pending, 0002 counted as free and was given out. Once it is committed, the
    // same call moves on to 0003.
    tr->Commit();
    module->NuovoCodiceClienteTipo(0, code);
    EXPECT_EQ(code, "0003");
}

TEST_F(DataModuleCliForFTest, SettingsKeepApostrophesAsAcuteAccent)
{
    for (int round = 0; round < 2; ++round) { // inserted, then updated
        // The round number makes the two values differ, so the second read cannot pass on what the
        // first round stored.
        ASSERT_TRUE(module->SettaValoreTabX("NomeRangeClienti1", QString("Dell'anno %1").arg(round), false));
        QString value;
        module->ValoreTabX("NomeRangeClienti1", false, value);
        EXPECT_EQ(value, QString("Dell\u00B4anno %1").arg(round));
    }
}

TEST_F(DataModuleCliForFTest, BankLinkFromAbiAndCab)
{
    Exec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB) VALUES (7, 'Banca dell''Adda', '03069', '11101')");
    Exec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB) VALUES (8, NULL, '05034', '20000')");
    Exec("INSERT INTO CLIENTI (CODICE, CODICEBANCA, DESCRIZIONEBANCA) VALUES ('0001', 3, 'Vecchia')");
    Exec("INSERT INTO FORNITO (CODICE) VALUES ('0001')");
    FreshSnapshot();
    ScriptedDialogs dialogs;

    // No bank has this ABI, so the link already on the customer must stay as it was, without a
    // message.
    module->AgganciaBancaDaAbiECab("0001", "99999", "11101", "CLIENTI");
    EXPECT_EQ(Value("SELECT CODICEBANCA || '/' || DESCRIZIONEBANCA FROM CLIENTI"), "3/Vecchia");

    module->AgganciaBancaDaAbiECab("0001", "03069", "11101", "CLIENTI");
    EXPECT_EQ(Value("SELECT CODICEBANCA || '/' || DESCRIZIONEBANCA FROM CLIENTI"), "7/Banca dell\u00B4Adda");

    // Bank 8 has no description. The link still succeeds and stores a null description beside the
    // code.
    module->AgganciaBancaDaAbiECab("0001", "05034", "20000", "FORNITO");
    EXPECT_EQ(Value("SELECT CODICEBANCA FROM FORNITO"), "8");
    EXPECT_EQ(Value("SELECT DESCRIZIONEBANCA FROM FORNITO"), "<null>");
    EXPECT_TRUE(dialogs.Shown().isEmpty());
    EXPECT_FALSE(QFile::exists("DMCliForF.sql"));
}

TEST_F(DataModuleCliForFTest, FailingBankLinkLeavesTheStatementAndReports)
{
    Exec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB) VALUES (7, 'Banca', '03069', '11101')");
    Exec("INSERT INTO CLIENTI (CODICE) VALUES ('0001')");
    Exec("INSERT INTO FORNITO (CODICE) VALUES ('0002')");
    FreshSnapshot();
    for (const auto& [table, code, kind] : { std::tuple { "CLIENTI", "0001", "cliente" }, std::tuple { "FORNITO", "0002", "fornitore" } }) {
        SCOPED_TRACE(table);
        // Removes the file of an earlier round, so that the one read below was written by this
        // call.
        QFile::remove("DMCliForF.sql");
        // Another session holds the row: the no-wait update fails at once.
        Query holder(db.get(), tr.get());
        holder.SetSQL(QString("UPDATE %1 SET RAGSOC = 'In modifica' WHERE CODICE = '%2'").arg(table, code));
        holder.ExecQuery();

        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(QString("Errore nell'associazione della banca per il %1 %2, verifica il file DMCliForF.sql").arg(kind, code),
            MessageKind::Error);
        module->AgganciaBancaDaAbiECab(code, "03069", "11101", table);

        QFile file("DMCliForF.sql");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.startsWith(QString("UPDATE %1 SET").arg(table))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString("-- :CODICE = '%1'").arg(code))) << text.toStdString();
        // Frees the row and drops the holder's change, so the next read shows what the module left
        // behind.
        tr->Rollback();
        // COALESCE turns a missing bank code into 0, which shows that the failed update linked
        // nothing.
        EXPECT_EQ(Value(QString("SELECT COALESCE(CODICEBANCA, 0) FROM %1").arg(table)), "0");
    }
}

TEST_F(DataModuleCliForFTest, ClipboardFieldBetweenItsTags)
{
    QGuiApplication::clipboard()->setText("<CODICE>0012</CODICE>\n<RAGSOC>Rossi & C.</RAGSOC>\n<PI></PI>\n<CAP>20100<CAP>\n</CITTA>x<CITTA>");
    const struct {
        // A tag must match in case, with its opening form before its closing one. CAP has two
        // opening tags and CITTA has them the wrong way round, so both give an empty value, as
        // does the absent NOTE. The ampersand shows that the text is taken as it stands, not
        // parsed as XML.
        const char* tag;
        const char* expected;
    } cases[] = { { "RAGSOC", "Rossi & C." }, { "CODICE", "0012" }, { "PI", "" }, { "codice", "" }, { "CAP", "" }, { "CITTA", "" },
        { "NOTE", "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        QString value = "old";
        module->CopiaValoreDaClipboard(c.tag, value);
        EXPECT_EQ(value, c.expected);
    }
}

} // namespace

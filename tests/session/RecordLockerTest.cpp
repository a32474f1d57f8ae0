/*
 * Tests record locking between two database connections, along with the helpers for transactions,
 * catalogue lookups, row counts, generators, field type codes and identifier checks. A locker is
 * given a table, its key fields and a transaction, then key values, and tries to lock the matching
 * row. The lock lasts as long as that transaction, so rolling it back frees the row for the other
 * session.
 */
#include <gtest/gtest.h>

#include "session/RUDIVEvediro.h"
#include "support/TestDatabases.h"

namespace {

class RecordLockerTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        Exec("CREATE TABLE ARTICOLI (DITTA INTEGER NOT NULL, CODICE VARCHAR(20) NOT NULL, PRIMARY KEY (DITTA, CODICE))");
        // The doubled apostrophe is SQL escaping: the stored code is A'1, the value the lock test
        // binds as a parameter.
        Exec("INSERT INTO ARTICOLI VALUES (1, 'A''1')");
        Exec("CREATE GENERATOR PROVACOUNTER");
    }

    static void Prepare(TDBRecordLocker& locker, Transaction& transaction)
    {
        locker.Tabella = "ARTICOLI";
        locker.CampiChiave << "DITTA" << "CODICE";
        locker.SetTransazione(&transaction);
    }

    // The result is 2 when the row is locked, 1 when it is refused as busy and 0 when no row has
    // that key. Restarting first lets a try follow a rollback.
    static int Lock(TDBRecordLocker& locker, Transaction& transaction, const QString& code)
    {
        transaction.Restart();
        locker.Parametro("DITTA").SetInteger(1);
        locker.Parametro("CODICE").SetString(code);
        return locker.BloccaRecord();
    }
};

TEST_F(RecordLockerTest, SecondSessionIsRefusedUntilTheFirstReleases)
{
    Database second;
    second.SetDatabaseName(dbPath);
    second.Open();
    // With no-wait transactions a conflict is reported at once. Both sessions run in this one
    // thread, so a waiting lock would never see the first one released.
    auto first = NuovaTransazioneNoWait(*db);
    auto other = NuovaTransazioneNoWait(second);
    TDBRecordLocker mine, theirs;
    Prepare(mine, *first);
    Prepare(theirs, *other);

    EXPECT_EQ(Lock(mine, *first, "A'1"), 2);
    EXPECT_EQ(Lock(theirs, *other, "A'1"), 1);
    EXPECT_FALSE(theirs.UltimoErrore().isEmpty());
    first->Rollback();
    EXPECT_EQ(Lock(theirs, *other, "A'1"), 2);
    EXPECT_EQ(Lock(mine, *first, "NESSUNO"), 0);
    // Setting each key column to itself makes Firebird lock the row while its values stay the
    // same.
    EXPECT_EQ(mine.SQLBlocco().Text(), "UPDATE ARTICOLI SET\nDITTA=DITTA\n,\nCODICE=CODICE\nWHERE\nDITTA=:DITTA\nAND\nCODICE=:CODICE");
}

TEST_F(RecordLockerTest, TableNamesThatAreNotIdentifiersReadAsBusy)
{
    TDBRecordLocker locker;
    locker.Tabella = "ARTICOLI; DELETE FROM ARTICOLI";
    locker.CampiChiave << "CODICE";
    auto transaction = NuovaTransazioneNoWait(*db);
    locker.SetTransazione(transaction.get());
    // The invalid name gives the same result as a busy record, and no exception reaches the
    // caller.
    EXPECT_EQ(locker.BloccaRecord(), 1);
}

TEST_F(RecordLockerTest, TransactionsFromParameterSets)
{
    Transaction t(db.get());
    ImpostaParametriTransazione(t, 132);
    EXPECT_EQ(t.Params(), QStringList({"isc_tpb_concurrency", "isc_tpb_nowait"}));
    ImpostaParametriTransazione(t, 0);
    EXPECT_TRUE(t.Params().isEmpty());
    EXPECT_TRUE(NuovaTransazione(*db, 0)->Active());
    // The value is 1028, a set that is refused with an exception, whereas 132 and 0 are accepted.
    EXPECT_THROW(NuovaTransazione(*db, 1024 | 4), DbError);
}

TEST_F(RecordLockerTest, CatalogueLookupsCountsAndGenerators)
{
    EXPECT_TRUE(EsisteTabella("ARTICOLI", *db, *tr));
    // Firebird stores unquoted names in upper case and the lookup is case-sensitive, so the
    // lower-case name is not found.
    EXPECT_FALSE(EsisteTabella("articoli", *db, *tr));
    EXPECT_TRUE(EsisteGeneratore("PROVACOUNTER", *db, *tr));
    EXPECT_FALSE(EsisteGeneratore("X' OR '1'='1", *db, *tr));
    EXPECT_EQ(ContaRecordQuery({"SELECT * FROM ARTICOLI"}, *tr), 1);
    EXPECT_EQ(ContaRecordQuery({"SELECT * FROM ARTICOLI", "WHERE DITTA = 2"}, *tr), 0);
    const qint64 first = IncrementaGeneratore("PROVACOUNTER", *db, 5);
    // The value returned is the one after the increment: from v, the first call gives v+5 and this
    // one v+6. Returning the old value would make the difference 5.
    EXPECT_EQ(IncrementaGeneratore("PROVACOUNTER", *db, 1), first + 1);
    EXPECT_THROW(IncrementaGeneratore("X,1) FROM RDB$DATABASE --", *db, 1), DbError);
}

TEST(CodiceTipoCampoTest, CodesOfFieldTypes)
{
    const std::pair<FieldType, int> cases[] = {
        {FieldType::Integer, 1}, {FieldType::Largeint, 2}, {FieldType::Smallint, 3}, {FieldType::Float, 4},
        {FieldType::Date, 5}, {FieldType::Time, 6}, {FieldType::BCD, 7}, {FieldType::DateTime, 8},
        {FieldType::String, 9}, {FieldType::Memo, 12}, {FieldType::Blob, 12}, {FieldType::Boolean, 0},
    };
    for (const auto& [type, code] : cases)
        EXPECT_EQ(CodiceTipoCampo(type), code);
}

TEST(IdentificatoreValidoTest, OnlyPlainNamesGoIntoAStatement)
{
    for (const char* nome : {"A", "RIFNUMWEB", "campo_2", "X$Y"})
        EXPECT_EQ(IdentificatoreValido(nome), nome);
    // A name must start with a plain letter, so a leading digit or underscore is refused. The
    // trailing newline matters because a pattern ending in $ can let it through.
    for (const char* nome : {"", "2A", "_A", "A B", "A;DROP", "A\n", "A'", "\"A\"", "À"})
        EXPECT_THROW(IdentificatoreValido(nome), DbError) << nome;
}

} // namespace

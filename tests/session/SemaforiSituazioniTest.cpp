/*
 * Checks that a named situation is held by one session at a time, with two connections on the same
 * database file playing two machines. Tests take and release names through TSemaforiSituazioni
 * objects, then read the names table and the log back through the fixture's connection. A take
 * that succeeds and one that is refused both leave a log row, so the log tells the whole story of
 * a test in ID order. The tables must be verified before a session takes anything.
 */
#include <gtest/gtest.h>

#include "platform/db/Query.h"
#include "session/RUDIVEvediro.h"
#include "session/SemaforiSituazioni.h"
#include "support/TestDatabases.h"

namespace {

// One try at taking a situation. occupata is 0 when the try got the name and 1 when it found it
// held; liberata is true once the release time is filled in, so a refused try keeps it false.
struct SemaforiLogRow {
    int id;
    int operatore;
    QString situazione;
    QString dettaglio;
    int occupata;
    bool liberata;
};

// Two sessions on one company database: the fixture's connection and a
// second one on the same file, as a second machine would have.
class SemaforiSituazioniTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        other = std::make_unique<Database>();
        other->SetDatabaseName(dbPath);
        other->Open();
    }

    void TearDown() override
    {
        // The second connection goes before the base fixture takes down the database they share.
        // Sessions made in a test body are gone by now, because its locals end before TearDown
        // runs.
        other.reset();
        CompanyDatabaseTest::TearDown();
    }

    // Verifies the tables before handing the session out, so tests can take names at once. The
    // database stays with the caller and must outlive the session.
    std::unique_ptr<TSemaforiSituazioni> Sessione(Database* database, qint16 operatore)
    {
        auto semafori = std::make_unique<TSemaforiSituazioni>(database, operatore);
        QString messaggio;
        EXPECT_TRUE(semafori->VerificaTabelleSemafori(messaggio)) << messaggio.toStdString();
        EXPECT_TRUE(messaggio.isEmpty());
        return semafori;
    }

    // Reads in a fresh transaction on each call, so it sees what both sessions have committed so
    // far. Rows come in ID order, which the tests use as the order of the tries.
    std::vector<SemaforiLogRow> Log()
    {
        Transaction read(db.get());
        Query query(db.get(), &read);
        query.SetSQL("SELECT ID, OPERATORE, SITUAZIONE, DETTAGLIOSITUAZIONE, SITUAZIONEOCCUPATA,"
                     " DATAORALIBERAZIONE, DATAORA FROM SEMAFORI_LOG ORDER BY ID");
        query.Open();
        std::vector<SemaforiLogRow> rows;
        for (; !query.Eof(); query.Next()) {
            // Refused tries must carry their time too, so this is checked for each row here and
            // left out of the struct.
            EXPECT_FALSE(query.FieldByName("DATAORA").IsNull());
            rows.push_back({query.FieldByName("ID").AsInteger(), query.FieldByName("OPERATORE").AsInteger(),
                query.FieldByName("SITUAZIONE").AsString(), query.FieldByName("DETTAGLIOSITUAZIONE").AsString(),
                query.FieldByName("SITUAZIONEOCCUPATA").AsInteger(),
                !query.FieldByName("DATAORALIBERAZIONE").IsNull()});
        }
        return rows;
    }

    QStringList Situazioni()
    {
        Transaction read(db.get());
        Query query(db.get(), &read);
        query.SetSQL("SELECT NOMESITUAZIONE FROM SEMAFORI_SITUAZIONI ORDER BY NOMESITUAZIONE");
        query.Open();
        QStringList names;
        for (; !query.Eof(); query.Next())
            names << query.FieldByName("NOMESITUAZIONE").AsString();
        return names;
    }

    std::unique_ptr<Database> other;
};

// A database made before the company schema had them.
TEST_F(SemaforiSituazioniTest, VerificaCreatesTheTablesAndGeneratorOnce)
{
    // The fixture's schema already has these objects, so they are dropped to stand for an older
    // database.
    for (const char* ddl : {"DROP TABLE SEMAFORI_SITUAZIONI", "DROP TABLE SEMAFORI_LOG", "DROP GENERATOR ID_SEMAFORI_LOG_COUNTER"})
        Exec(ddl);
    Transaction read(db.get());
    EXPECT_FALSE(EsisteTabella("SEMAFORI_SITUAZIONI", *db, read));
    // Ends the transaction so that the checks after Sessione start a new one and see the tables it
    // made.
    read.Commit();

    auto a = Sessione(db.get(), 1);
    for (const char* table : {"SEMAFORI_SITUAZIONI", "SEMAFORI_LOG"})
        EXPECT_TRUE(EsisteTabella(table, *db, read)) << table;
    EXPECT_TRUE(EsisteGeneratore("ID_SEMAFORI_LOG_COUNTER", *db, read));
    read.Commit();
    ASSERT_TRUE(a->OccupaSituazione("ELABORA", "primo"));
    a->LiberaSituazione();

    // A second session finds everything in place: the rows and the
    // generator's count survive, and nothing is created again.
    auto b = Sessione(other.get(), 2);
    EXPECT_EQ(Situazioni(), QStringList{"ELABORA"});
    ASSERT_TRUE(b->OccupaSituazione("ELABORA", "secondo"));
    // The first take used ID 1. A generator made anew would start over, so 2 shows that its count
    // was kept.
    EXPECT_EQ(b->IdLog(), 2);
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(SemaforiSituazioniTest, FirstTakeOfANewNameInsertsAndHoldsItsRow)
{
    auto a = Sessione(db.get(), 7);
    ASSERT_TRUE(a->OccupaSituazione("QUERY_SUCC_0007", "query concatenate"));
    EXPECT_TRUE(a->Occupata());
    // Situazioni reads in another transaction, which cannot see uncommitted rows: the new name is
    // committed and still held.
    EXPECT_EQ(Situazioni(), QStringList{"QUERY_SUCC_0007"});

    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].id, a->IdLog());
    EXPECT_EQ(log[0].operatore, 7);
    EXPECT_EQ(log[0].situazione, "QUERY_SUCC_0007");
    EXPECT_EQ(log[0].dettaglio, "query concatenate");
    // Zero because this try got the name; the column does not say that the name is now in use.
    EXPECT_EQ(log[0].occupata, 0);
    EXPECT_FALSE(log[0].liberata);

    // The row is really locked: another session's locker finds it busy.
    Transaction lock(other.get());
    lock.SetParameterSet(132);
    TDBRecordLocker locker;
    locker.Tabella = "SEMAFORI_SITUAZIONI";
    locker.CampiChiave << "NOMESITUAZIONE";
    locker.SetTransazione(&lock);
    lock.StartTransaction();
    locker.Parametro("NOMESITUAZIONE").SetString("QUERY_SUCC_0007");
    // BloccaRecord gives 1 when another transaction holds the row.
    EXPECT_EQ(locker.BloccaRecord(), 1);
    lock.Rollback();
}

TEST_F(SemaforiSituazioniTest, SecondSessionIsRefusedUntilTheFirstReleases)
{
    auto a = Sessione(db.get(), 1);
    auto b = Sessione(other.get(), 2);
    ASSERT_TRUE(a->OccupaSituazione("QUERY_SUCC_0001", "A"));

    EXPECT_FALSE(b->OccupaSituazione("QUERY_SUCC_0001", "B"));
    EXPECT_FALSE(b->Occupata());
    // The refused try is logged, yet IdLog stays 0 because this session has no take of its own to
    // release.
    EXPECT_EQ(b->IdLog(), 0);
    // A refusal leaves nothing behind that could keep the next try busy.
    EXPECT_FALSE(b->OccupaSituazione("QUERY_SUCC_0001", "B di nuovo"));

    a->LiberaSituazione();
    EXPECT_FALSE(a->Occupata());
    ASSERT_TRUE(b->OccupaSituazione("QUERY_SUCC_0001", "B dopo A"));
    EXPECT_FALSE(a->OccupaSituazione("QUERY_SUCC_0001", "A di nuovo"));

    const auto log = Log();
    ASSERT_EQ(log.size(), 5u);
    // The five tries in order: A takes the name and later releases it, B is refused twice, B gets
    // it after A, and A is refused in turn. Only the first row has a release time, since B still
    // holds the name when the log is read.
    const struct {
        int operatore;
        const char* dettaglio;
        int occupata;
        bool liberata;
    } expected[] = {
        {1, "A", 0, true},
        {2, "B", 1, false},
        {2, "B di nuovo", 1, false},
        {2, "B dopo A", 0, false},
        {1, "A di nuovo", 1, false},
    };
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].situazione, "QUERY_SUCC_0001");
        EXPECT_EQ(log[i].operatore, expected[i].operatore);
        EXPECT_EQ(log[i].dettaglio, expected[i].dettaglio);
        EXPECT_EQ(log[i].occupata, expected[i].occupata);
        EXPECT_EQ(log[i].liberata, expected[i].liberata);
    }
}

// A session holds one name at a time: taking SECONDA gives up PRIMA and stamps its log row.
TEST_F(SemaforiSituazioniTest, ASecondTakeReleasesTheFirst)
{
    auto a = Sessione(db.get(), 1);
    auto b = Sessione(other.get(), 2);
    ASSERT_TRUE(a->OccupaSituazione("PRIMA", ""));
    ASSERT_TRUE(a->OccupaSituazione("SECONDA", ""));

    // Read before b tries anything, so the log holds a's two takes only.
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].liberata);
    EXPECT_FALSE(log[1].liberata);
    EXPECT_EQ(a->IdLog(), log[1].id);
    EXPECT_TRUE(b->OccupaSituazione("PRIMA", ""));
    EXPECT_FALSE(b->OccupaSituazione("SECONDA", ""));
}

TEST_F(SemaforiSituazioniTest, FreeingTheObjectReleasesAndStampsTheLog)
{
    auto a = Sessione(db.get(), 1);
    auto b = Sessione(other.get(), 2);
    ASSERT_TRUE(a->OccupaSituazione("ELABORA", ""));
    // No LiberaSituazione here: destroying the object has to free the name and stamp the log row
    // by itself.
    a.reset();

    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].liberata);
    EXPECT_TRUE(b->OccupaSituazione("ELABORA", ""));
}

// The uncommitted name is invisible to b, so b tries to insert it and runs into the pending row.
// That clash must count as a busy name, with a refusal and a log row, and not surface as a
// database error.
TEST_F(SemaforiSituazioniTest, NameInsertedMeanwhileByAnotherSessionIsBusy)
{
    auto b = Sessione(other.get(), 2);
    // Session A has inserted the name and not committed yet.
    tr->StartTransaction();
    Query insert(db.get(), tr.get());
    insert.SetSQL("INSERT INTO SEMAFORI_SITUAZIONI(NOMESITUAZIONE) VALUES('CORSA')");
    insert.ExecQuery();

    EXPECT_FALSE(b->OccupaSituazione("CORSA", ""));
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].occupata, 1);
    tr->Rollback();
}

TEST_F(SemaforiSituazioniTest, DetailsAreStoredAsGivenAndCutToTheColumn)
{
    auto a = Sessione(db.get(), 1);
    const QString detail = "l'elaborazione dell'utente numero uno";
    ASSERT_TRUE(a->OccupaSituazione("D'ANGELO", detail));
    ASSERT_NE(a->IdLog(), 0);
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].situazione, "D'ANGELO");
    // The text has 37 characters and the column keeps 30, so it ends at "dell'utente num". Its
    // apostrophes are stored unchanged.
    EXPECT_EQ(log[0].dettaglio, detail.left(30));
}

TEST_F(SemaforiSituazioniTest, VerificaReportsWhatCouldNotBeCreated)
{
    // Never opened, so creating the first table fails and the message begins with that table.
    Database closed;
    closed.SetDatabaseName(dbPath);
    TSemaforiSituazioni semafori(&closed, 1);
    QString messaggio;
    EXPECT_FALSE(semafori.VerificaTabelleSemafori(messaggio));
    EXPECT_TRUE(messaggio.startsWith("Fallita creazione tabella SEMAFORI_SITUAZIONI\r")) << messaggio.toStdString();
    // The expected beginning is 46 characters long with its carriage return, so a longer message
    // has more text after it.
    EXPECT_GT(messaggio.size(), 46);
}

} // namespace

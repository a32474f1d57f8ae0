#include <QDeadlineTimer>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <ibase.h>
#include <optional>
#include <signal.h>
#include <thread>
#include <unistd.h>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StopOnSignal.h"
#include "platform/db/Transaction.h"
#include "platform/sys/TerminationSignals.h"
#include "support/TestDatabases.h"

namespace {

// A statement the engine runs for minutes unless it is stopped. It counts
// its start on a sequence, which other connections see at once: asking the
// engine's monitoring tables instead makes the running connection write its
// state for them, and a stop that falls on that leaves its later detach
// spinning in the engine.
const char* const statementoLungo = "EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN I = GEN_ID(LUNGO_AVVIATO, 1);"
                                    " WHILE (I < 4000000000) DO I = I + 1; END";

class StopOnSignalTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        ExecuteOn(dbPath, "CREATE SEQUENCE LUNGO_AVVIATO");
    }

    // Runs the long statement on the fixture's connection; the failure that
    // ended it, if any.
    std::optional<DbError> Lungo()
    {
        try {
            Query lungo(db.get(), tr.get());
            lungo.SetSQL(statementoLungo);
            lungo.ExecQuery();
        } catch (const DbError& error) {
            return error;
        }
        return std::nullopt;
    }

    // Whether a plain statement runs on the fixture's connection.
    bool Corre()
    {
        try {
            Query semplice(db.get(), tr.get());
            semplice.SetSQL("SELECT 1 FROM RDB$DATABASE");
            semplice.Open();
            return !semplice.Eof();
        } catch (const DbError& error) {
            ADD_FAILURE() << error.what();
            return false;
        }
    }

    // The long statement under a StopOnSignal, with SIGTERM sent to this
    // process once another connection sees it started (or after two
    // minutes, so that nothing hangs): the failure that ended it.
    std::optional<DbError> LungoFinoAlSegnale()
    {
        std::atomic<bool> visto {false};
        std::thread mittente([this, &visto] {
            const QDeadlineTimer limite(120000);
            while (!visto && !limite.hasExpired())
                visto = RowsOn(dbPath, "SELECT GEN_ID(LUNGO_AVVIATO, 0) FROM RDB$DATABASE").value(0).value(0) != "0";
            ::kill(getpid(), SIGTERM);
        });
        std::optional<DbError> errore;
        {
            StopOnSignal fermata(*db);
            errore = Lungo();
            mittente.join();
        }
        EXPECT_TRUE(visto) << "the statement was never seen running";
        return errore;
    }
};

// A termination signal while the engine runs a statement stops it at once;
// the work learns why, and the connection goes on serving the statements
// that follow.
TEST_F(StopOnSignalTest, ASignalStopsTheRunningStatementAndTheConnectionGoesOn)
{
    TerminationSignals segnali([](int) {});
    const std::optional<DbError> errore = LungoFinoAlSegnale();
    ASSERT_TRUE(errore.has_value()) << "the statement ran to its end";
    EXPECT_TRUE(errore->HasStatus(isc_cancelled)) << errore->what();
    EXPECT_TRUE(TerminationSignals::Requested());
    EXPECT_TRUE(Corre());
}

// A signal that came before the work stops its first statement.
TEST_F(StopOnSignalTest, ASignalThatCameBeforeStopsTheFirstStatement)
{
    TerminationSignals segnali([](int) {});
    std::raise(SIGTERM);
    StopOnSignal fermata(*db);
    const std::optional<DbError> errore = Lungo();
    ASSERT_TRUE(errore.has_value()) << "the statement ran to its end";
    EXPECT_TRUE(errore->HasStatus(isc_cancelled)) << errore->what();
}

// A stop asked while the connection runs nothing is refused and falls on
// no later statement; one forgotten leaves the connection as it was.
TEST_F(StopOnSignalTest, AStopWithNothingRunningFallsOnNothing)
{
    EXPECT_FALSE(db->CancelOperation());
    EXPECT_TRUE(Corre());
    db->ForgetCancel();
    EXPECT_TRUE(Corre());
    TerminationSignals segnali([](int) {});
    const std::optional<DbError> errore = LungoFinoAlSegnale();
    ASSERT_TRUE(errore.has_value()) << "the statement ran to its end";
    EXPECT_TRUE(errore->HasStatus(isc_cancelled)) << errore->what();
    EXPECT_TRUE(Corre());
}

} // namespace

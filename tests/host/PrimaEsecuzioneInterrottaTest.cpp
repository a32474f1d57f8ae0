#include <gtest/gtest.h>

#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

namespace {

// A new program folder (the user database without its table of form
// scripts yet) whose first runs are killed (SIGKILL) once their engine has
// written a chosen number of times, until one dies while the table is being
// made: the next run has the table, and no run says it cannot make it.
class PrimaEsecuzioneInterrottaTest : public SessionFolderTest {
protected:
    QString UserValue(const QString& sql) { return RowsOn(programFolder + "user/user.fdb", sql).value(0).value(0); }
};

TEST_F(PrimaEsecuzioneInterrottaTest, UnaCreazioneUccisaNonImpedisceQuelleSeguenti)
{
    InstallHosts(programFolder);
    const QString rifiuto = "impossibile creare la tabella TABSCRIPT";
    // Pages listed for a relation the catalogue does not hold: a table
    // creation killed half way.
    const QString paginePerse = "SELECT COUNT(*) FROM RDB$PAGES P WHERE NOT EXISTS"
                                " (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID=P.RDB$RELATION_ID)";
    const QString presente = "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TABSCRIPT'";
    bool mezzoFatta = false;
    for (int scritture = 1; scritture < 150 && !mezzoFatta; ++scritture) {
        SCOPED_TRACE(scritture);
        const HeadlessRun run = RunHeadlessKilledAt(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"}, scritture);
        EXPECT_FALSE(run.err.contains(rifiuto)) << qPrintable(run.err);
        mezzoFatta = UserValue(paginePerse) != "0";
        // Made whole before the kill landed: a new folder again.
        if (!mezzoFatta && UserValue(presente) == "1")
            UserExec("DROP TABLE TABSCRIPT");
    }
    ASSERT_TRUE(mezzoFatta);
    const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
    EXPECT_FALSE(run.err.contains(rifiuto)) << qPrintable(run.err);
    EXPECT_EQ(UserValue(presente), "1");
    EXPECT_EQ(UserValue("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'DIVIRAVE_RIPARA_'"), "0");
}

} // namespace

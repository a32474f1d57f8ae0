#include <gtest/gtest.h>

#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

namespace {

// A new program folder (the user database without its table of form
// scripts yet) whose first runs are killed (SIGKILL) once their engine has
// written a chosen number of times, some while the table is being made: a
// run after them has the table, and no run says it cannot make it.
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
    bool mezzoFatta = false;
    for (int scritture = 2; scritture < 400; scritture += 2) {
        SCOPED_TRACE(scritture);
        const HeadlessRun run = RunHeadlessKilledAt(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"}, scritture);
        EXPECT_FALSE(run.err.contains(rifiuto)) << qPrintable(run.err);
        if (run.exitCode != -1 || UserValue("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TABSCRIPT'") == "1")
            break;
        mezzoFatta = mezzoFatta || UserValue(paginePerse) != "0";
    }
    // The kills have made the state that stopped every later creation.
    EXPECT_TRUE(mezzoFatta);
    const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
    EXPECT_FALSE(run.err.contains(rifiuto)) << qPrintable(run.err);
    EXPECT_EQ(UserValue("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TABSCRIPT'"), "1");
    EXPECT_EQ(UserValue("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'DIVIRAVE_RIPARA_'"), "0");
}

} // namespace

/*
 * Tests saving and restoring a form's geometry in STOPOS1, the generation of UPDATE and INSERT
 * statements from a query's fields, and the formatting of dates for SQL. A position is keyed by
 * user, situation and project, and the tests read the table back in separate transactions to see
 * what was really committed. The date test changes the shared module formats and puts them back.
 */
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "session/PosizioneForm.h"
#include "support/TestDatabases.h"

namespace {

class PosizioneFormTest : public CompanyDatabaseTest {
protected:
    // Row count and the transaction that wrote the row of user 7, situation 2, project 40.
    std::pair<int, qint64> StoredRow()
    {
        // A new transaction on each call sees what has been committed up to then.
        Transaction own(db.get());
        Query query(db.get(), &own);
        // RDB$RECORD_VERSION changes whenever Firebird rewrites a row, even with equal values, so
        // it reveals a needless update. The window count puts the number of matching rows on the
        // same record, which would expose a duplicate insert.
        query.SetSQL("SELECT COUNT(*) OVER () AS N, RDB$RECORD_VERSION AS V FROM STOPOS1\n"
                     "WHERE CodiceUtente=7 AND CodiceSituazione=2 AND CodiceProgetto=40");
        query.Open();
        return {query.Eof() ? 0 : query.FieldByName("N").AsInteger(), query.FieldByName("V").AsInt64()};
    }
};

TEST_F(PosizioneFormTest, SavesOnceAndRewritesOnlyWhenTheFormMoved)
{
    QWidget form;
    form.setGeometry(120, 80, 500, 300);
    SalvaPosizioneForm(form, 7, 2, 40, *db);
    const auto first = StoredRow();
    ASSERT_EQ(first.first, 1);

    SalvaPosizioneForm(form, 7, 2, 40, *db);
    EXPECT_EQ(StoredRow(), first) << "an unchanged position is not written again";

    // Only the width changes, from 500 to 640, and that must be enough to trigger a rewrite of the
    // existing row.
    form.resize(640, 300);
    SalvaPosizioneForm(form, 7, 2, 40, *db);
    const auto moved = StoredRow();
    EXPECT_EQ(moved.first, 1);
    EXPECT_NE(moved.second, first.second);

    QWidget reopened;
    reopened.setGeometry(0, 0, 100, 100);
    CaricaPosizioneForm(reopened, 7, 2, 40, *db);
    EXPECT_EQ(reopened.pos(), QPoint(120, 80));
    EXPECT_EQ(reopened.size(), QSize(640, 300));

    // Each key differs from the saved 7, 2, 40 in one part, so a lookup that ignored any one of
    // the three columns would move the widget.
    const struct { int user, situation, project; } others[] = {{8, 2, 40}, {7, 3, 40}, {7, 2, 41}};
    for (const auto& other : others) {
        QWidget elsewhere;
        elsewhere.setGeometry(10, 20, 100, 110);
        CaricaPosizioneForm(elsewhere, other.user, other.situation, other.project, *db);
        EXPECT_EQ(elsewhere.geometry(), QRect(10, 20, 100, 110)) << "no row: the form stays where it is";
    }
}

TEST_F(PosizioneFormTest, KeepsTheOtherColumnsAndTheCallersPendingWork)
{
    // Info1 and Info3 are not part of the geometry and must survive, so the save has to update
    // this row and not replace it.
    Exec("INSERT INTO STOPOS1 (CodiceProgetto, CodiceSituazione, CodiceUtente, PosX, PosY, DimX, DimY, Info1, Info3)\n"
         "VALUES (40, 2, 7, 1, 1, 1, 1, 2, 1)");
    Exec("CREATE TABLE PENDENTE (X INTEGER)");
    Query pending(db.get(), tr.get());
    pending.SetSQL("INSERT INTO PENDENTE VALUES (1)");
    pending.ExecQuery();

    QWidget form;
    form.setGeometry(30, 40, 200, 150);
    SalvaPosizioneForm(form, 7, 2, 40, *db);
    // Rolling back discards the pending insert, unless the save had already committed it through
    // tr; the count would then be 1. The new position must still be there, which shows that it was
    // committed separately.
    tr->Rollback();

    Transaction own(db.get());
    Query check(db.get(), &own);
    check.SetSQL("SELECT * FROM STOPOS1 WHERE CodiceUtente=7");
    check.Open();
    EXPECT_EQ(check.FieldByName("PosX").AsInteger(), 30);
    EXPECT_EQ(check.FieldByName("DimY").AsInteger(), 150);
    EXPECT_EQ(check.FieldByName("Info1").AsInteger(), 2);
    EXPECT_EQ(check.FieldByName("Info3").AsInteger(), 1);
    check.SetSQL("SELECT COUNT(*) AS N FROM PENDENTE");
    check.Open();
    EXPECT_EQ(check.FieldByName("N").AsInteger(), 0) << "saving a position committed the caller's work";
}

TEST_F(PosizioneFormTest, GeneratesStatementsWithOneParameterPerField)
{
    Exec("CREATE TABLE T3 (A INTEGER, B VARCHAR(10), C DATE)");
    Query query(db.get(), tr.get());
    query.SetSQL("SELECT A, B, C FROM T3");
    TAggiornamentoSQL update;
    // The operation name is accepted in any of the cases tried, and fills only its own list:
    // InsertSQL stays empty until an insert is asked for. Each field but the last ends with a
    // comma.
    GeneraSQLAggiornamento(query, "T3", "update", update);
    EXPECT_EQ(update.ModifySQL, QStringList({"UPDATE \"T3\"", "SET", "A=:A,", "B=:B,", "C=:C"}));
    EXPECT_TRUE(update.InsertSQL.isEmpty());
    GeneraSQLAggiornamento(query, "T3", "Insert", update);
    EXPECT_EQ(update.InsertSQL,
        QStringList({"INSERT INTO \"T3\"", "(", "A,", "B,", "C", ")", "VALUES", "(", ":A,", ":B,", ":C", ")"}));
    // An operation other than update or insert leaves both lists as they were.
    const TAggiornamentoSQL before = update;
    GeneraSQLAggiornamento(query, "T3", "DELETE", update);
    EXPECT_EQ(update.ModifySQL, before.ModifySQL);
    EXPECT_EQ(update.InsertSQL, before.InsertSQL);

    // A value with an apostrophe goes through the generated statement intact.
    query.Open();
    // T3 is still empty, so the row can only come from the insert statement; an UPDATE would match
    // nothing.
    ScriviRigaAggiornamento(query, update, {{"A", 1}, {"B", "l'altro"}, {"C", QDate(2024, 3, 5)}});
    // Reopening runs the SELECT again, so the values checked come from the database.
    query.Close();
    query.Open();
    EXPECT_EQ(query.FieldByName("B").AsString(), "l'altro");
    EXPECT_EQ(query.FieldByName("C").AsDate(), QDate(2024, 3, 5));
}

TEST(DataPerSQLTest, WritesMonthFirstWithSlashesWhateverTheDateSeparator)
{
    // ModuleFormats returns shared state, so the separator is kept here and restored after the
    // loop. The loop uses EXPECT, which does not leave the test on a failure, so the restore is
    // still reached.
    const QChar separator = ModuleFormats().DateSeparator;
    for (const QChar sep : {QChar('/'), QChar('.'), QChar('-')}) {
        ModuleFormats().DateSeparator = sep;
        EXPECT_EQ(DataPerSQL(QDate(2024, 3, 5)), "'03/05/2024'");
        EXPECT_EQ(DataPerSQLScript(QDate(1998, 12, 31)), "'12/31/1998'");
    }
    ModuleFormats().DateSeparator = separator;
    // A null date is written as 30 December 1899, day zero of the Delphi date type.
    EXPECT_EQ(DataPerSQL(QDate()), "'12/30/1899'");
}

} // namespace

/*
 * Runs queries whose conditions hold the functions SOMMAPROG, INTEROKRV and SUMNOGROUP, which the
 * engine works out itself rather than leaving them to the database. For the first two, a test
 * shows ID and IMPORTO, puts the function in the condition of some row, runs the query and
 * compares the answer, where the result is a further column. SUMNOGROUP is tested directly, as a
 * replacement inside an expression text. Messages are scripted before the call that should raise
 * them.
 */
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "query/QueryTestSupport.h"
#include "platform/data/DesktopTable.h"
#include "support/ScriptedDialogs.h"

namespace {

class IBFquerPseudoTest : public QueryDatabaseTest {
protected:
    // Only ID and IMPORTO shown, in that order.
    void ShowIdAndAmount()
    {
        Engine("QT_MOV");
        for (RigaQuery& row : definition)
            row.Mostra = row.Nome == "ID" || row.Nome == "IMPORTO" ? 1 : 0;
    }
    QStringList Columns()
    {
        QStringList names;
        for (int i = 0; i < engine->Risposta().FieldCount(); ++i)
            names << engine->Risposta().Fields(i).FieldName;
        return names;
    }
    // The path lies under the working folder that Engine() hands to the engine.
    QString WorkTable(const QString& name) { return Path("lavoro/QUERY/RISPTMP/" + name + "/" + name + ".DB"); }
};

TEST_F(IBFquerPseudoTest, RunningTotalInTheOrderGiven)
{
    ScriptedDialogs dialogs;
    ShowIdAndAmount();
    // The row that carries the function stays hidden and is unrelated to the result's name or
    // position. DATA only sets the order here: the dates run 3, 1, 2, so the total goes 4.25,
    // 14.75, 12.05.
    Row("DATA").Condizione = "(CALC (SOMMAPROG (IMPORTO, DATA) AS PROGR))";
    ASSERT_TRUE(Run());
    EXPECT_EQ(Columns(), QStringList({"ID", "IMPORTO", "PROGR"}));
    EXPECT_EQ(Answer(), QStringList({"3|4,25|4,25", "1|10,5|14,75", "2|-2,7|12,05"}));
    // The pseudo-function is no item of the statement.
    EXPECT_EQ(engine->UltimoSQL().Righe.mid(0, 4), QStringList({"SELECT", "XX.\"ID\",", "XX.\"IMPORTO\"", "FROM "}));
    EXPECT_TRUE(DesktopTable::Exists(WorkTable("SUMPROG")));
}

TEST_F(IBFquerPseudoTest, RunningTotalOfASearchedAnswer)
{
    // The ordered answer is the same statement: its search texts still bind,
    // whatever kind of condition selects the rows.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"C01", {"3|4,25|4,25", "1|10,5|14,75"}},
        {"0", {"3|4,25|4,25", "1|10,5|14,75", "2|-2,7|12,05"}},
        {"(CODCLI = 'C02')", {"2|-2,7|-2,7"}},
    };
    for (const auto& [search, rows] : cases) {
        SCOPED_TRACE(search.toStdString());
        ScriptedDialogs dialogs;
        // Each pass needs a fresh definition, or the conditions of the previous search would still
        // be in place.
        ShowIdAndAmount();
        Row("CODCLI").Condizione = search;
        Row("DATA").Condizione = "(CALC (SOMMAPROG (IMPORTO, DATA) AS PROGR))";
        ASSERT_TRUE(Run());
        EXPECT_EQ(Answer(), rows);
    }
    // A refused order falls back to the searched answer, unsorted.
    ScriptedDialogs dialogs;
    ShowIdAndAmount();
    Row("CODCLI").Condizione = "C01";
    // NONCE is no field of QT_MOV. The run still succeeds after the message, and the total follows
    // the rows as they come: 10.5, then 14.75.
    Row("IMPORTO").Condizione = "(CALC (SOMMAPROG(IMPORTO, NONCE) AS P1))";
    dialogs.ExpectMessage("Errore impostazioni campi ordinamento! Verificare e correggere");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Answer(), QStringList({"1|10,5|10,5", "3|4,25|14,75"}));
}

TEST_F(IBFquerPseudoTest, WithoutOrderTheStatementsOrderCounts)
{
    ScriptedDialogs dialogs;
    ShowIdAndAmount();
    // Two totals can share one run and are added in the order of their rows. P2 sums the IDs: 1,
    // 3, 6. IMPORTO stays in the answer as itself even though its row holds a function.
    Row("IMPORTO").Condizione = "(CALC (SOMMAPROG(IMPORTO) AS P1))";
    Row("NOTE").Condizione = "(CALC (SOMMAPROG(ID) AS P2))";
    ASSERT_TRUE(Run());
    EXPECT_EQ(Answer(), QStringList({"1|10,5|10,5|1", "2|-2,7|7,8|3", "3|4,25|12,05|6"}));
}

TEST_F(IBFquerPseudoTest, AnOrderTheDatabaseRefusesSumsUnsorted)
{
    ScriptedDialogs dialogs;
    ShowIdAndAmount();
    // Without a search the same fallback applies to all three rows: 10.5, 7.8, 12.05.
    Row("IMPORTO").Condizione = "(CALC (SOMMAPROG(IMPORTO, NONCE) AS P1))";
    dialogs.ExpectMessage("Errore impostazioni campi ordinamento! Verificare e correggere");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Answer(), QStringList({"1|10,5|10,5", "2|-2,7|7,8", "3|4,25|12,05"}));
}

TEST_F(IBFquerPseudoTest, IntegerPartsTowardsZeroAfterTheTotals)
{
    ScriptedDialogs dialogs;
    ShowIdAndAmount();
    // A record with no amount shows how nulls are treated: the running total stays at 12.05 and
    // the integer part is 0.
    Exec("INSERT INTO QT_MOV (ID) VALUES (4)");
    // The DATA row stands before NOTE, yet INTERO comes after PROGR, since integer parts are added
    // after the totals. Cutting goes towards zero: -2.7 gives -2, where rounding down would give
    // -3.
    Row("DATA").Condizione = "(CALC (INTEROKRV(IMPORTO) AS INTERO))";
    Row("NOTE").Condizione = "(CALC (SOMMAPROG(IMPORTO, ID) AS PROGR))";
    ASSERT_TRUE(Run());
    EXPECT_EQ(Columns(), QStringList({"ID", "IMPORTO", "PROGR", "INTERO"}));
    EXPECT_EQ(Answer(), QStringList({"1|10,5|10,5|10", "2|-2,7|7,8|-2", "3|4,25|12,05|4", "4||12,05|0"}));
}

TEST_F(IBFquerPseudoTest, UnnamedResultsClashAndTheRunFails)
{
    ScriptedDialogs dialogs;
    ShowIdAndAmount();
    // Without an AS name both results are called XXXXXX, and the second one cannot be added beside
    // the first.
    Row("DATA").Condizione = "(CALC (SOMMAPROG(IMPORTO)))";
    Row("NOTE").Condizione = "(CALC (SOMMAPROG(ID)))";
    dialogs.ExpectMessage("Campo XXXXXX duplicato");
    EXPECT_FALSE(Run());
}

TEST_F(IBFquerPseudoTest, AFieldToAddThatIsNoColumnStopsTheRun)
{
    ScriptedDialogs dialogs;
    ShowIdAndAmount();
    // DATA exists in the table but is hidden, so the answer has no such column to sum. Unlike a
    // wrong order field, this ends the run with false.
    Row("DATA").Condizione = "(CALC (SOMMAPROG(DATA) AS P))";
    dialogs.ExpectMessage("Campo DATA non trovato");
    EXPECT_FALSE(Run());
}

TEST_F(IBFquerPseudoTest, AWorkTableHeldElsewhereMovesToTheNextName)
{
    ScriptedDialogs dialogs;
    ShowIdAndAmount();
    Row("DATA").Condizione = "(CALC (SOMMAPROG(IMPORTO, ID) AS PROGR))";
    ASSERT_TRUE(Run());
    {
        // Keeps the first run's table open during the second run, which therefore has to work in
        // another one.
        const DesktopTable held(WorkTable("SUMPROG"), false, true);
        ASSERT_TRUE(Run());
        EXPECT_EQ(Answer(), QStringList({"1|10,5|10,5", "2|-2,7|7,8", "3|4,25|12,05"}));
        // The numbered table was used and deleted after the run.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(DesktopTable::FilePath(WorkTable("SUMPROG"))).dir().filePath("SUMPR01.dbf")));
        // The held table still has the three records of the first run, so the second run did not
        // touch it.
        EXPECT_EQ(held.RecordCount(), 3);
    }
}

TEST_F(IBFquerPseudoTest, PartsOfThePseudoFunctions)
{
    // The parsing ignores letter case and drops blanks, even inside a name: "PRO GR" becomes
    // "PROGR". The first argument is the field to sum, and what follows the first comma is the
    // order list, empty if there is none.
    EXPECT_EQ(TIBFQuerForm::EstraiNomeCampoSommaProg(" (SOMMAPROG (IMPORTO, DATA) as PRO GR"), "PROGR");
    EXPECT_EQ(TIBFQuerForm::EstraiNomeCampoSommaProg(" (SOMMAPROG (IMPORTO))"), "XXXXXX");
    EXPECT_EQ(TIBFQuerForm::EstraiNomeCampoDaSommare(" (SOMMAPROG ( IMPORTO , DATA, ID )) AS P"),
        std::make_pair(QString("IMPORTO"), QString("DATA,ID")));
    EXPECT_EQ(TIBFQuerForm::EstraiNomeCampoDaSommare("sommaprog(IMPORTO)").second, "");
    EXPECT_EQ(TIBFQuerForm::EstraiNomeCampoDaCalcolareIntero(" (InteroKRV ( TOT )) AS I"), "TOT");
}

TEST_F(IBFquerPseudoTest, AnswerColumnCodes)
{
    TIBFQuerForm& engine = Engine("QT_DUE");
    EXPECT_EQ(engine.TipoRaggruppamento(4), 0);
    // One number packs several settings. In 10203 the units give type 3, the tens give 0 for no
    // totals and the hundreds give sort position 2; in 110 they give type 0, totals on and
    // position 1.
    engine.Raggruppa[0] = 10203;
    EXPECT_EQ(TIBFQuerForm::EstraiPosizioneOrdinamento(engine.Raggruppa[0]), 2);
    EXPECT_FALSE(engine.ControlloSuTotali(0));
    EXPECT_EQ(engine.TipoRaggruppamento(0), 3);
    engine.Raggruppa[1] = 110;
    EXPECT_EQ(TIBFQuerForm::EstraiPosizioneOrdinamento(110), 1);
    EXPECT_TRUE(engine.ControlloSuTotali(1));
    EXPECT_EQ(engine.TipoRaggruppamento(1), 0);
    // Changing the type replaces the units alone, so 110 becomes 112 and then 110 again, with
    // position and totals kept.
    engine.AggTipoRaggruppamento(1, "2");
    EXPECT_EQ(engine.Raggruppa[1], 112);
    engine.AggTipoRaggruppamento(1, "0");
    EXPECT_EQ(engine.Raggruppa[1], 110);
    // Indexes outside the columns give neutral answers instead of reading beyond the array.
    EXPECT_EQ(engine.TipoRaggruppamento(256), 0);
    EXPECT_FALSE(engine.ControlloSuTotali(-1));
}

} // namespace

namespace {

TEST_F(IBFquerPseudoTest, SumNoGroupWritesTheBlocksTotalIntoTheExpression)
{
    ScriptedDialogs dialogs;
    TIBFQuerForm& engine = Engine("QT_MOV");
    Row("CODCLI").Condizione = "C01";
    // Rows 1 to 5 include the CODCLI search, so the sum is 10.5 + 4.25 = 14.75. It is written with
    // a decimal point because it goes back into an SQL expression.
    EXPECT_EQ(engine.TrasformaSUMNOGROUP("QT_MOV", 1, 5, " (IMPORTO*100/SUMNOGROUP(IMPORTO)) AS PERC"),
        " (IMPORTO*100/14.75) AS PERC");
    // Rows outside the block do not count.
    EXPECT_EQ(engine.TrasformaSUMNOGROUP("QT_MOV", 3, 5, "sumnogroup(ID)"), "6");

    Row("CODCLI").Condizione.clear();
    // The added rows are 6 to 8, which is why the block now ends at 8. The join and the city
    // condition leave customer C02, whose one movement is -2.7.
    Add("CLIENTI = A", 9);
    Add("A.CODICE", 8, "CODCLI");
    Add("A.CITTA", 0, "(A.CITTA = 'L''AQUILA')");
    EXPECT_EQ(engine.TrasformaSUMNOGROUP("QT_MOV", 1, 8, "SUMNOGROUP(IMPORTO)+1"), "-2.7+1");
    // A text without the function comes back unchanged.
    EXPECT_EQ(engine.TrasformaSUMNOGROUP("QT_MOV", 1, 8, "IMPORTO"), "IMPORTO");

    dialogs.ExpectMessage("Errore nell' esecuzione di SUMNOGROUP");
    // A failed sum gives an empty text besides the message, so a caller can tell it from a usable
    // expression.
    EXPECT_EQ(engine.TrasformaSUMNOGROUP("QT_MOV", 1, 8, "SUMNOGROUP(NONCE)"), "");
    dialogs.ExpectMessage("contiene \"GEN_ID\"");
    // In Firebird q'{'}' is a complete literal holding one quote, so GEN_ID stands outside any
    // string here. It has to be recognised there, and the expression is refused with an empty
    // result.
    EXPECT_EQ(engine.TrasformaSUMNOGROUP("QT_MOV", 1, 8, "SUMNOGROUP(q'{'}' || GEN_ID(PNOTACODICEINTERNO, 1))"), "");
}

} // namespace

/*
 * Checks what the engine and the query form do with stored queries and layouts. The tests write
 * definitions to STOINT, layouts to STOASP and main tables to STOQUER, then let the engine run
 * chains and linked queries, save a definition or validate a changed one, and read the tables
 * back. Stored rows are found by two codes: the tests keep a first query under group 0 and a
 * following one under group 2000. The last test leaves the history aside and compares and joins
 * desktop answer tables on disk.
 */
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include "query/QueryTestSupport.h"
#include "platform/data/DesktopTable.h"
#include "query/form/IBLquery.h"
#include "support/ScriptedDialogs.h"

namespace {

// The history tables of the query tool beside the test tables.
class IBFquerStoricoTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        // The base class comes first, because Exec() needs its open database and the test tables.
        QueryDatabaseTest::SetUp();
        Exec("CREATE TABLE STOINT (Codice1 INTEGER Not Null, Codice2 Float Not Null, Numero INTEGER Not Null, "
             "Nome VarChar(27), Mostra INTEGER, Condizione VarChar(255), "
             "CONSTRAINT \"STOINT_CHIAVEPRIMARIA\" PRIMARY KEY (Codice1,Codice2,Numero))");
        Exec("CREATE TABLE STOASP (Codice1 INTEGER Not Null, Codice2 Float Not Null, NCampo INTEGER Not Null, "
             "NomeCampo VarChar(27), Dim INTEGER, Vis INTEGER, Pos INTEGER, Raggruppa INTEGER, "
             "CONSTRAINT \"STOASP_CHIAVEPRIMARIA\" PRIMARY KEY (Codice1,Codice2,NCampo))");
        Exec("CREATE TABLE STOQUER (CODICE INTEGER NOT NULL PRIMARY KEY, Tabella VARCHAR(31), Percorso VARCHAR(255))");
    }
    // Writes a definition under a group and a number. Quotes are doubled in the condition alone,
    // so a name passed here must not contain one.
    void Store(int group, int number, std::initializer_list<RigaQuery> rows)
    {
        for (const RigaQuery& row : rows)
            Exec(QStringLiteral("INSERT INTO STOINT VALUES (%1, %2, %3, '%4', %5, '%6')")
                     .arg(group).arg(number).arg(row.Numero).arg(row.Nome).arg(row.Mostra).arg(QString(row.Condizione).replace("'", "''")));
    }
    // Gives each row as its values joined by "|", the same form as Answer().
    QStringList Rows(const QString& sql)
    {
        QStringList rows;
        for (const QStringList& row : RowsOn(dbPath, sql))
            rows << row.join('|');
        return rows;
    }
};

TEST_F(IBFquerStoricoTest, AChainKeepsTheAnswerOfEveryLevel)
{
    // Stored query 5 on QT_MOV, then its successive query 9 on that answer.
    Store(0, 5, {{1, "ID", 1, ""}, {2, "CODCLI", 1, ""}, {3, "IMPORTO", 0, "(IMPORTO>0)"}, {4, "QUERY SUCCESSIVA", 4, "9"}});
    // The following query points back to 5 in its first row and sees only the columns of that
    // answer. It hides ID, so two equal rows with C01 remain.
    Store(2000, 9, {{1, "QUERY PRECEDENTE", 4, "5"}, {2, "ID", 0, ""}, {3, "CODCLI", 1, ""}});
    TIBFQuerForm& engine = Engine("QT_DUE");
    ScriptedDialogs dialogs;
    // The table name passed here decides what the chain starts from, not the engine's own main
    // table QT_DUE.
    ASSERT_TRUE(engine.OttieniUltimaRisposta(*answer, "QT_MOV", 5));
    // Each level leaves a table named after the engine's number 7 and the level, counted from 0.
    EXPECT_EQ(Rows("SELECT ID, CODCLI FROM TMP_RSUCC0007_0000 ORDER BY ID"), QStringList({"1|C01", "3|C01"}));
    EXPECT_EQ(Rows("SELECT CODCLI FROM TMP_RSUCC0007_0001"), QStringList({"C01", "C01"}));
    EXPECT_EQ(Answer(), QStringList({"C01", "C01"}));

    // A second run replaces the level's table.
    Exec("UPDATE QT_MOV SET IMPORTO = 1 WHERE ID = 2");
    ASSERT_TRUE(engine.OttieniUltimaRisposta(*answer, "QT_MOV", 5));
    EXPECT_EQ(Rows("SELECT ID FROM TMP_RSUCC0007_0000 ORDER BY ID"), QStringList({"1", "2", "3"}));
    answer->Close();
}

TEST_F(IBFquerStoricoTest, AFailingLevelStopsTheChain)
{
    // The operator ">>>" is no valid SQL, so the first level already fails.
    Store(0, 5, {{1, "ID", 1, "(ID >>> 1)"}});
    TIBFQuerForm& engine = Engine("QT_DUE");
    ScriptedDialogs dialogs;
    // Two messages come in turn: the failed statement reports its own error, then the chain
    // reports that it stops.
    dialogs.ExpectMessage("Si prega di verificare la sintassi delle condizioni o dei collegamenti");
    dialogs.ExpectMessage("Errore in esecuzione della query collegata");
    EXPECT_FALSE(engine.OttieniUltimaRisposta(*answer, "QT_MOV", 5));
    // A failed level must leave no table behind, or a later reader could take it for an answer.
    EXPECT_TRUE(Rows("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'TMP_RSUCC'").isEmpty());
}

TEST_F(IBFquerStoricoTest, ALinkedQueryTableIsMadeOnceAndReused)
{
    // STOQUER gives the main table of stored query 12, while its rows are in STOINT.
    Exec("INSERT INTO STOQUER VALUES (12, 'QT_MOV', '')");
    Store(0, 12, {{1, "ID", 1, ""}, {2, "CODCLI", 1, ""}});
    TIBFQuerForm& engine = Engine("QT_DUE");
    // The condition of a kind 9 row names the linked query, padded to four digits. The answer is
    // stored in a table of that same name, which has to be quoted in SQL because it starts with a
    // digit.
    Add("XXXXXXXX.XXX", 9, "0012");
    ScriptedDialogs dialogs;
    EXPECT_TRUE(engine.TestQueryCollegate({}));
    EXPECT_EQ(Rows("SELECT ID, CODCLI FROM \"0012\" ORDER BY ID"), QStringList({"1|C01", "2|C02", "3|C01"}));
    // The stored query is not run again while its table is there.
    Exec("DELETE FROM STOINT");
    EXPECT_TRUE(engine.TestQueryCollegate({}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM \"0012\""), QStringList({"3"}));
    // Four zeros name no stored query.
    definition.back().Condizione = "0000";
    dialogs.ExpectMessage("Errore di esecuzione query collegate");
    EXPECT_FALSE(engine.TestQueryCollegate({}));
}

TEST_F(IBFquerStoricoTest, OnlyTheToolsOwnAnswerTableNamesAreMade)
{
    // The whole name has to match one of two forms: four digits, or TMP_RSUCC followed by four
    // digits, an underscore and four digits. Three digits, a shorter number or one more character
    // at the end are enough to refuse it.
    EXPECT_TRUE(TIBFQuerForm::NomeTabellaRisposta("0012"));
    EXPECT_TRUE(TIBFQuerForm::NomeTabellaRisposta("TMP_RSUCC0007_0000"));
    for (const char* name : {"CLIENTI", "001", "0012; DROP TABLE CLIENTI", "TMP_RSUCC7_0", "TMP_RSUCC0007_0000X", ""})
        EXPECT_FALSE(TIBFQuerForm::NomeTabellaRisposta(name)) << name;
    EXPECT_EQ(TIBFQuerForm::NomeTabellaCatena(7, 2), "TMP_RSUCC0007_0002");
}

TEST_F(IBFquerStoricoTest, ADefinitionIsSavedAsItStands)
{
    // An older version with a single row, which the save has to replace completely.
    Store(0, 3, {{1, "OLD", 1, ""}});
    TIBFQuerForm& engine = Engine("CLIENTI");
    // The condition itself contains a doubled quote, and it must come back with both, neither
    // reduced to one nor doubled again.
    Row("RAGSOC").Condizione = "(RAGSOC='L''AQUILA')";
    engine.SalvaQuerySuStorico(definition, "STOINT", 3, 0);
    // The count equals the definition's size, so the row OLD is gone.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM STOINT WHERE CODICE1 = 0 AND CODICE2 = 3"), QStringList({QString::number(definition.size())}));
    EXPECT_EQ(Rows("SELECT CONDIZIONE FROM STOINT WHERE NOME = 'RAGSOC'"), QStringList({"(RAGSOC='L''AQUILA')"}));
    // A table name that is not a plain one raises DbError instead of being written into the
    // statement.
    EXPECT_THROW(engine.SalvaQuerySuStorico(definition, "STOINT\" (X) --", 3, 0), DbError);
}

TEST_F(IBFquerStoricoTest, AStoredLayoutThatFitsIsApplied)
{
    // IMPORTO first and descending with two decimals, CODCLI hidden.
    for (const char* row : {"0, 'ID', 4, 1, 1, 0", "1, 'CODCLI', 6, 0, 2, 0", "2, 'DATA', 10, 1, 3, 0",
             "3, 'IMPORTO', 5, 1, 0, 10101", "4, 'NOTE', 12, 1, 4, 0"})
        Exec(QStringLiteral("INSERT INTO STOASP VALUES (0, 3, %1)").arg(row));
    // Layout 4 names a column that QT_MOV does not have.
    Exec("INSERT INTO STOASP VALUES (0, 4, 0, 'MANCA', 4, 1, 0, 0)");
    // Declared before the form, which keeps its address, so that the form is destroyed first.
    TableDataSet table(db.get(), tr.get());
    table.SetTableName("QT_MOV");
    table.Open();
    TIBLQueryForm form(nullptr, &table, Path(""), Path("lavoro/"), "ACME", db.get(), 0);
    // The mode and the code must be set before the click, since running the query is what applies
    // the stored layout.
    form.ModoStorico = true;
    form.CodiceStorico2 = 3;
    form.resize(800, 400);
    form.show();
    // Widgets are found by object name. A renamed one gives a null pointer here and crashes the
    // test instead of failing it.
    form.findChild<QPushButton*>("ButtonEseguiInterrogazione")->click();
    const QStringList sql = form.TabRispTmp().SQL();
    // The sort uses the column's place in the statement counted from 1, so index 3 becomes 4,
    // although the grid shows the column first.
    EXPECT_EQ(sql.mid(sql.size() - 2), QStringList({"ORDER BY", "4 DESCENDING"}));
    EXPECT_EQ(form.Motore().TipoRaggruppamento(3), 1);
    auto* grid = form.findChild<QTableView*>("DBGrid2");
    EXPECT_TRUE(grid->isColumnHidden(1));
    // Hiding and moving change the view alone: the model keeps its column order, so IMPORTO is
    // still index 3 below.
    EXPECT_EQ(grid->horizontalHeader()->visualIndex(3), 0);
    // The heading is cut to the stored width of 5: "IMPORTO" becomes "IMPOR".
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), "IMPOR");
    // The model loads its rows in steps, so fetch until there are no more before looking at the
    // data.
    while (grid->model()->canFetchMore({}))
        grid->model()->fetchMore({});
    // With the largest amount on top, 10.5, the first row is movement 1.
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "1");
    EXPECT_EQ(form.TabAspRTmp()[3].Dim, 5);
    // Applied again, the sort tail is replaced without any message.
    {
        ScriptedDialogs dialogs;
        EXPECT_TRUE(form.ApplicaAspettoStorico(0, 3));
        const QStringList again = form.TabRispTmp().SQL();
        // An equal statement shows that a second ORDER BY was not added behind the first.
        EXPECT_EQ(again, sql);
        EXPECT_TRUE(dialogs.Shown().isEmpty());
    }
    // A layout naming a column the answer lacks is not applied at all.
    EXPECT_FALSE(form.ApplicaAspettoStorico(0, 4));
    // CODCLI is still hidden, so the refused layout has not undone the one in force.
    EXPECT_TRUE(grid->isColumnHidden(1));
    form.reject();
}

// Stored query 5 on QT_MOV (ID, CODCLI, IMPORTO shown) followed by query 9.
class ValidazioneTest : public IBFquerStoricoTest {
protected:
    void StoreBase()
    {
        Store(0, 5, {{1, "ID", 1, ""}, {2, "CODCLI", 1, ""}, {3, "DATA", 0, ""}, {4, "IMPORTO", 1, ""}, {5, "NOTE", 0, ""},
                        {6, "QUERY SUCCESSIVA", 4, "9"}});
        // Engine() refills the definition, so the rows are assigned after it. The engine points at
        // this same object and sees the new content.
        Engine("QT_MOV");
        definition = {{1, "ID", 1, ""}, {2, "CODCLI", 1, ""}, {3, "DATA", 0, ""}, {4, "IMPORTO", 1, ""}, {5, "NOTE", 0, ""},
            {6, "QUERY SUCCESSIVA", 4, "9"}};
    }
    QStringList Stored(int group, int number)
    {
        // COALESCE turns a null condition into an empty text, so the comparisons need not tell the
        // two apart.
        return Rows(QStringLiteral("SELECT NUMERO, NOME, MOSTRA, COALESCE(CONDIZIONE, '') FROM STOINT WHERE CODICE1 = %1 AND CODICE2 = %2 ORDER BY NUMERO")
                        .arg(group).arg(number));
    }
};

TEST_F(ValidazioneTest, AnUnchangedDefinitionAsksNothing)
{
    StoreBase();
    ScriptedDialogs dialogs;
    ASSERT_TRUE(Run());
    int next = -1;
    // Query 9 is named but not stored in this test: with nothing changed, the validation succeeds
    // without it and without any dialog.
    EXPECT_TRUE(engine->ValidazioneNuovaRisposta(0, {}, engine->Risposta(), next, 5));
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(ValidazioneTest, AFieldTheNextQueryShowsCannotGo)
{
    StoreBase();
    // Query 9 shows CODCLI, so hiding that field in query 5 would take away a column it needs.
    Store(2000, 9, {{1, "QUERY PRECEDENTE", 4, "5"}, {2, "ID", 0, ""}, {3, "CODCLI", 1, ""}, {4, "IMPORTO", 0, ""}});
    Row("CODCLI").Mostra = 0;
    ScriptedDialogs dialogs;
    ASSERT_TRUE(Run());
    // Scripted after the run, because the message belongs to the validation.
    dialogs.ExpectMessage("Attenzione: non è possibile eseguire le modifiche apportate;Ripristino la query iniziale cancellando tali cambiamenti?");
    int next = 0;
    EXPECT_FALSE(engine->ValidazioneNuovaRisposta(0, {}, engine->Risposta(), next, 5));
    // The number of the following query is handed back even though the change is refused.
    EXPECT_EQ(next, 9);
    EXPECT_EQ(Row("CODCLI").Mostra, 1); // the stored definition is back
}

TEST_F(ValidazioneTest, HiddenUnusedFieldsMissingRebuildTheNextQuery)
{
    StoreBase();
    // IMPORTO is hidden and has no condition here, so query 9 can do without it.
    Store(2000, 9, {{1, "QUERY PRECEDENTE", 4, "5"}, {2, "ID", 0, "(ID>1)"}, {3, "CODCLI", 1, ""}, {4, "IMPORTO", 0, ""},
                       {5, "CLIENTI = A", 9, ""}, {6, "A.CODICE", 8, "CODCLI"}, {7, "A.RAGSOC", 1, ""}, {8, "QUERY BLOCCATA", 7, ""}});
    // IMPORTO leaves the answer, DATA comes in.
    Row("IMPORTO").Mostra = 0;
    Row("DATA").Mostra = 1;
    ScriptedDialogs dialogs;
    ASSERT_TRUE(Run());
    int next = 0;
    EXPECT_TRUE(engine->ValidazioneNuovaRisposta(0, {}, engine->Risposta(), next, 5));
    // The field rows are rebuilt from the new answer: ID keeps its condition, CODCLI stays shown,
    // DATA enters hidden and IMPORTO is dropped. The linked table and the closing row of kind 7
    // are carried over, and the numbers run from 1 to 8 again.
    EXPECT_EQ(Stored(2000, 9), QStringList({"1|QUERY PRECEDENTE|4|5", "2|ID|0|(ID>1)", "3|CODCLI|1|", "4|DATA|0|",
                                   "5|CLIENTI = A|9|", "6|A.CODICE|8|CODCLI", "7|A.RAGSOC|1|", "8|QUERY BLOCCATA|7|"}));
    // Query 5 is saved as well, with IMPORTO hidden. Index 3 is its fourth row.
    EXPECT_EQ(Stored(0, 5).value(3), "4|IMPORTO|0|");
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(ValidazioneTest, WithoutANextQueryTheUserDecides)
{
    // The stored version has one row while the definition has the five fields of QT_MOV, so the
    // two differ, and no row names a following query.
    Store(0, 5, {{1, "ID", 1, ""}});
    Engine("QT_MOV");
    ScriptedDialogs dialogs;
    ASSERT_TRUE(Run());
    int next = 0;
    // Answer 1 leaves the stored query as it is and answer 0 overwrites it. Both let the new
    // answer stand, so the result is true either way.
    dialogs.AnswerQuestion(1, "Aggiornare lo storico interrogazioni?");
    EXPECT_TRUE(engine->ValidazioneNuovaRisposta(0, {}, engine->Risposta(), next, 5));
    EXPECT_EQ(Stored(0, 5).size(), 1);
    dialogs.AnswerQuestion(0, "Aggiornare lo storico interrogazioni?");
    EXPECT_TRUE(engine->ValidazioneNuovaRisposta(0, {}, engine->Risposta(), next, 5));
    EXPECT_EQ(Stored(0, 5).size(), int(definition.size()));
}

TEST_F(IBFquerStoricoTest, DesktopAnswerTablesAreComparedAndJoined)
{
    // The number is padded to two digits, which keeps the names at one length up to 99.
    EXPECT_EQ(TIBFQuerForm::NomeTabellaR(3), "R03.DB");
    EXPECT_EQ(TIBFQuerForm::NomeTabellaR(12), "R12.DB");
    const QString folder = Path("risposte/");
    QDir().mkpath(folder);
    const QList<DesktopField> fields{{"CODICE", DesktopField::Text, 10}, {"IMPORTO", DesktopField::Number, 12, 2}};
    for (int i = 1; i <= 2; ++i) {
        DesktopTable::Create(folder + TIBFQuerForm::NomeTabellaR(i), fields);
        // The table is closed at the end of each pass, before the checks below open the same
        // files.
        DesktopTable table(folder + TIBFQuerForm::NomeTabellaR(i), true);
        table.Append({{"CODICE", QString("C%1").arg(i)}, {"IMPORTO", 1.5 * i}});
    }
    // R03 differs in the width of CODICE alone, 20 instead of 10, while R04 lacks IMPORTO.
    QList<DesktopField> wider = fields;
    wider[0].Width = 20;
    DesktopTable::Create(folder + "R03.DB", wider);
    DesktopTable::Create(folder + "R04.DB", {{"CODICE", DesktopField::Text, 10}});
    TIBFQuerForm& engine = Engine("QT_DUE");
    EXPECT_TRUE(engine.AppendiTabelleCompatibili(1, folder));
    // A different width does not stop tables from being joined, but a missing field does.
    EXPECT_TRUE(engine.AppendiTabelleCompatibili(3, folder));
    EXPECT_FALSE(engine.AppendiTabelleCompatibili(4, folder));

    engine.AppendiTabelle(2, folder + "TUTTE.DB", folder);
    // R01 and R02 have one record each. Records count from 0, so record 1 is C2 with 1.5 * 2 =
    // 3.0.
    DesktopTable all(folder + "TUTTE.DB", false);
    ASSERT_EQ(all.RecordCount(), 2);
    EXPECT_EQ(all.Value(1, "CODICE").toString(), "C2");
    EXPECT_DOUBLE_EQ(all.Value(1, "IMPORTO").toDouble(), 3.0);

    ScriptedDialogs dialogs;
    EXPECT_TRUE(engine.ConfrontaTracciati("R01.DB", folder, "R02.DB", folder));
    // A missing field is refused without a question; a different width is left to the user, where
    // answer 0 goes on and answer 1 stops.
    EXPECT_FALSE(engine.ConfrontaTracciati("R01.DB", folder, "R04.DB", folder));
    dialogs.AnswerQuestion(1, "Attenzione: il campo: CODICE compare con lunghezze differenti; proseguo?");
    EXPECT_FALSE(engine.ConfrontaTracciati("R01.DB", folder, "R03.DB", folder));
    dialogs.AnswerQuestion(0, "Attenzione: il campo: CODICE compare con lunghezze differenti; proseguo?");
    EXPECT_TRUE(engine.ConfrontaTracciati("R01.DB", folder, "R03.DB", folder));
}

} // namespace

/*
 * Checks how the query engine turns a definition, a list of numbered rows, into SQL, and what the
 * database answers when that SQL runs. Engine starts a test on a main table, Row and Add then
 * change the definition held by the fixture, and the SQL is read as text or executed with Run,
 * after which Answer gives the rows with their values joined by bars. Changes must come after
 * Engine and before the run. Messages that a run is to show are set on ScriptedDialogs beforehand.
 */
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

#include "query/QueryTestSupport.h"
#include "support/ScriptedDialogs.h"

namespace {

const QString Sintassi = "Si prega di verificare la sintassi delle condizioni o dei collegamenti";

class IBFquerTest : public QueryDatabaseTest { };

// One row of the table test. The lines are compared as a whole, so the trailing blanks in "FROM "
// and "WHERE " and the commas count.
struct SqlCase {
    const char* name;
    const char* mainTable;
    std::function<void(IBFquerTest&)> edit; // changes to the fresh definition
    QStringList lines;
    // Bound values by parameter name. A name is TESTO plus the row's number in the definition:
    // NOME is row 2 of QT_DUE, so its search text is TESTO2. A case that lists nothing here also
    // checks that no value is bound.
    std::map<QString, QVariant> values = {};
};

TEST_F(IBFquerTest, StatementTextOfTheDefinition)
{
    // Select list of a fresh QT_MOV definition. Its last item has no comma, so the join case that
    // adds a field takes the first five entries and writes NOTE again with one.
    const QStringList mov{"SELECT", "XX.\"ID\",", "XX.\"CODCLI\",", "XX.\"DATA\",", "XX.\"IMPORTO\",", "XX.\"NOTE\""};
    // Clears Mostra on the rows present at the moment of the call, so it has to come before
    // linkClienti: rows added later keep their own value and stay in the statement.
    auto hideAll = [](IBFquerTest& t) {
        for (RigaQuery& row : t.definition)
            row.Mostra = 0;
    };
    // Joins CLIENTI under the alias A by three rows: the table, the link from A.CODICE to CODCLI,
    // and RAGSOC as a shown field. Kind 9 is expected as LEFT JOIN, kind 3 as RIGHT JOIN. With
    // mode P the conditions on A's fields go into the ON part.
    auto linkClienti = [](IBFquerTest& t, const QString& mode, int kind = 9) {
        t.Add("CLIENTI = A", kind, mode);
        t.Add("A.CODICE", 8, "CODCLI");
        t.Add("A.RAGSOC", 1);
    };
    // Text without brackets is a search, unless it contains CALC: Ros becomes an upper-case LIKE
    // with %Ros% as its bound value. Text in brackets goes into the statement as SQL.
    const std::vector<SqlCase> cases = {
        {"fresh definition", "QT_DUE", {}, {"SELECT", "XX.\"CODICE\",", "XX.\"NOME\"", "FROM ", "\"QT_DUE\" XX "}},
        {"plain text", "QT_DUE", [](IBFquerTest& t) { t.Row("NOME").Condizione = "Ros"; },
            {"SELECT", "XX.\"CODICE\",", "XX.\"NOME\"", "FROM ", "\"QT_DUE\" XX ", "WHERE ",
                "((UPPER (CAST(XX.\"NOME\" AS CHARACTER(256)) ) LIKE UPPER(:TESTO2)))"},
            {{"TESTO2", "%Ros%"}}},
        {"bracketed text names its field, dates turned", "QT_MOV",
            [](IBFquerTest& t) {
                // The day and month change places, 31/12/2020 to 12/31/2020, and DATA gains its
                // alias. IMPORTO in the next row is expected as typed, without alias.
                t.Row("DATA").Condizione = "(DATA >= '31/12/2020')";
                t.Row("IMPORTO").Condizione = "(IMPORTO > 1.5)";
            },
            mov + QStringList{"FROM ", "\"QT_MOV\" XX ", "WHERE ", "((XX.\"DATA\" >= '12/31/2020')) and", "((IMPORTO > 1.5))"}},
        {"literals and comments keep their text", "QT_DUE",
            [](IBFquerTest& t) { t.Row("NOME").Condizione = "(NOME <> q'{l'altro NOME}' AND NOME <> 'NOME' /* NOME */)"; },
            {"SELECT", "XX.\"CODICE\",", "XX.\"NOME\"", "FROM ", "\"QT_DUE\" XX ", "WHERE ",
                "((XX.\"NOME\" <> q'{l'altro NOME}' AND XX.\"NOME\" <> 'NOME' /* NOME */))"}},
        {"memo field searched without cast", "QT_MOV", [](IBFquerTest& t) { t.Row("NOTE").Condizione = "nota"; },
            mov + QStringList{"FROM ", "\"QT_MOV\" XX ", "WHERE ", "((UPPER(XX.\"NOTE\") LIKE (:TESTO5)))"},
            {{"TESTO5", "%nota%"}}},
        {"hidden field gives a condition, no item", "QT_DUE",
            [](IBFquerTest& t) { t.Row("CODICE").Mostra = 0; t.Row("CODICE").Condizione = "(CODICE = 'C01')"; },
            {"SELECT", "XX.\"NOME\"", "FROM ", "\"QT_DUE\" XX ", "WHERE ", "((XX.\"CODICE\" = 'C01'))"}},
        {"one join", "QT_MOV", [&](IBFquerTest& t) { linkClienti(t, ""); },
            mov.mid(0, 5) + QStringList{"XX.\"NOTE\",", "A.\"RAGSOC\"", "FROM ", "\"QT_MOV\" XX ", "LEFT JOIN \"CLIENTI\"  A",
                "ON ((A.\"CODICE\"=XX.\"CODCLI\"))"}},
        {"two joins nest from the left", "QT_MOV",
            [&](IBFquerTest& t) {
                hideAll(t);
                linkClienti(t, "");
                t.Add("QT_DUE = B", 9);
                // This link names its own alias, so B is tied to A and not to XX. The first join
                // stands in brackets as the left side of the second.
                t.Add("B.CODICE", 8, "A.CODICE");
                t.Add("B.NOME", 1);
            },
            {"SELECT", "A.\"RAGSOC\",", "B.\"NOME\"", "FROM ", "(\"QT_MOV\" XX ", "LEFT JOIN \"CLIENTI\"  A",
                "ON ((A.\"CODICE\"=XX.\"CODCLI\")))", "LEFT JOIN \"QT_DUE\"  B", "ON ((B.\"CODICE\"=A.\"CODICE\"))"}},
        {"conditions-first join", "QT_MOV",
            [&](IBFquerTest& t) {
                hideAll(t);
                linkClienti(t, "P");
                // QT_MOV has five rows and linkClienti adds three, which makes A.RAGSOC row 8 and
                // its parameter TESTO8.
                t.Row("A.RAGSOC").Condizione = "ros";
                // Kind 0 keeps CITTA out of the select list while its condition still counts. The
                // quoted text looks like a date, yet it is expected unchanged.
                t.Add("A.CITTA", 0, "(A.CITTA <> '01/02/2020')");
            },
            {"SELECT", "A.\"RAGSOC\"", "FROM ", "\"QT_MOV\" XX ", "LEFT JOIN \"CLIENTI\"  A",
                "ON ((A.\"CODICE\"=XX.\"CODCLI\") AND ((UPPER (CAST(A.\"RAGSOC\" AS CHARACTER(256)) ) LIKE UPPER(:TESTO8))) "
                "AND ((A.CITTA <> '01/02/2020')))"},
            {{"TESTO8", "%ros%"}}},
        {"right join", "QT_MOV", [&](IBFquerTest& t) { hideAll(t); linkClienti(t, "", 3); },
            {"SELECT", "A.\"RAGSOC\"", "FROM ", "\"QT_MOV\" XX ", "RIGHT JOIN \"CLIENTI\"  A", "ON ((A.\"CODICE\"=XX.\"CODCLI\"))"}},
        {"aggregate with shown fields groups them", "QT_MOV",
            [&](IBFquerTest& t) {
                hideAll(t);
                t.Row("CODCLI").Mostra = 1;
                // The row itself is hidden, but its formula still gives an item: CALC and the
                // outer brackets go, and SUM makes the shown CODCLI the GROUP BY list.
                t.Row("IMPORTO").Condizione = "(CALC (SUM(XX.IMPORTO)) AS TOTALE)";
            },
            {"SELECT", "XX.\"CODCLI\",", " (SUM(XX.IMPORTO)) AS TOTALE", "FROM ", "\"QT_MOV\" XX ", "GROUP BY", "XX.\"CODCLI\""}},
        {"only aggregates: no grouping", "QT_MOV",
            [&](IBFquerTest& t) { hideAll(t); t.Row("IMPORTO").Condizione = "(CALC (COUNT(*)) AS N)"; },
            {"SELECT", " (COUNT(*)) AS N", "FROM ", "\"QT_MOV\" XX "}},
        {"a column named like an aggregate groups too", "QT_DUE",
            [&](IBFquerTest& t) { t.Row("NOME").Condizione = "(CALC (XX.CODICE || 'MINIMO') AS M)"; },
            {"SELECT", "XX.\"CODICE\",", "XX.\"NOME\",", " (XX.CODICE || 'MINIMO') AS M", "FROM ", "\"QT_DUE\" XX ",
                "GROUP BY", "XX.\"CODICE\",", "XX.\"NOME\""}},
        {"extract aggregate without fields: empty grouping", "QT_MOV",
            [&](IBFquerTest& t) { hideAll(t); t.Row("DATA").Condizione = "(EXTRACT (YEAR from DATA)) AS ANNO, count(*)"; },
            {"SELECT", "(EXTRACT (YEAR FROM DATA)) AS ANNO, COUNT(*)", "FROM ", "\"QT_MOV\" XX ", "GROUP BY"}},
        {"a search text with CALC in it is a formula", "QT_DUE", [](IBFquerTest& t) { t.Row("NOME").Condizione = "calcio"; },
            {"SELECT", "XX.\"CODICE\",", "XX.\"NOME\",", "io", "FROM ", "\"QT_DUE\" XX "}},
        {"(Set) names the main table", "QT_DUE", [](IBFquerTest& t) { t.Row("NOME").Condizione = "(CALC ((set)) AS S)"; },
            {"SELECT", "XX.\"CODICE\",", "XX.\"NOME\",", " ((\"QT_DUE\".\"Set\")) AS S", "FROM ", "\"QT_DUE\" XX "}},
    };
    for (const SqlCase& c : cases) {
        SCOPED_TRACE(c.name);
        TIBFQuerForm& engine = Engine(c.mainTable);
        if (c.edit)
            c.edit(*this);
        // Rows are numbered from 1 with the end included. The size is read after the edit: 5 rows
        // of QT_MOV plus a join of 3 give the range 1 to 8.
        const TestoSQL sql = engine.SQLBlocco(1, int(definition.size()));
        EXPECT_EQ(sql.Righe, c.lines);
        EXPECT_EQ(sql.Valori, c.values);
    }
}

TEST_F(IBFquerTest, AnswerRowsOfJoinsAndSearches)
{
    ScriptedDialogs dialogs;
    Engine("QT_MOV");
    for (RigaQuery& row : definition)
        row.Mostra = row.Nome == "ID" ? 1 : 0;
    Add("CLIENTI = A", 9);
    Add("A.CODICE", 8, "CODCLI");
    Add("A.CITTA", 1, "L'AQUILA"); // an apostrophe in a search text is just a letter
    ASSERT_TRUE(Run());
    EXPECT_EQ(Answer(), QStringList({"2|L'AQUILA"}));

    Row("A.CITTA").Condizione.clear();
    Row("DATA").Condizione = "(DATA < '01/01/2021')";
    ASSERT_TRUE(Run());
    EXPECT_EQ(Answer(), QStringList({"3|Milano"}));
}

TEST_F(IBFquerTest, UnionBlocksRunAloneThenTogether)
{
    ScriptedDialogs dialogs;
    Engine("QT_DUE");
    // Two blocks in one definition, each closed by a row of kind 7. Row 4 names the main table of
    // the second. Rows keep their numbers across blocks, so the parameters TESTO1 and TESTO5
    // cannot clash. The UNION on the last row adds nothing, as no block follows it.
    definition = {{1, "CODICE", 6, "C01"}, {2, "NOME", 0, ""}, {3, "QUERY BLOCCATA", 7, "UNION"},
        {4, "QT_DUE", 9, "UNION"}, {5, "NOME", 6, "uno"}, {6, "CODICE", 0, ""}, {7, "QUERY BLOCCATA", 7, "UNION"}};
    ASSERT_TRUE(Run(true));
    EXPECT_EQ(engine->UltimoSQL().Righe,
        QStringList({"SELECT", "XX.\"CODICE\"", "FROM ", "\"QT_DUE\" XX ", "WHERE ",
            "((UPPER (CAST(XX.\"CODICE\" AS CHARACTER(256)) ) LIKE UPPER(:TESTO1)))", "UNION", "SELECT", "XX.\"NOME\"",
            "FROM ", "\"QT_DUE\" XX ", "WHERE ", "((UPPER (CAST(XX.\"NOME\" AS CHARACTER(256)) ) LIKE UPPER(:TESTO5)))"}));
    EXPECT_EQ(Answer(), QStringList({"C01", "uno"}));

    // Without a lock row there is no block to run.
    definition.resize(2);
    // Rows 1 and 2 are left, both from before the first lock row. The message is set before the
    // run because it is shown during it.
    dialogs.ExpectMessage(Sintassi);
    EXPECT_FALSE(Run(true));
}

TEST_F(IBFquerTest, CopyModeFillsTheClipboardTextOnly)
{
    ScriptedDialogs dialogs;
    TIBFQuerForm& engine = Engine("QT_MOV");
    Row("DATA").Condizione = "(DATA >= '31/12/2020')";
    Row("CODCLI").Condizione = "C0";
    // Must be set before Run, which then fills the memo and leaves the answer closed.
    engine.ModoCopia = true;
    ASSERT_TRUE(Run());
    EXPECT_FALSE(answer->Active());
    const QString text = engine.MemoPerClipboard->toPlainText();
    EXPECT_TRUE(text.contains("LIKE UPPER(''%C0%'')")) << qPrintable(text);
    // Values stand in the text in place of parameters, and their quotes are doubled: C0 becomes
    // ''%C0%''.
    EXPECT_TRUE(text.endsWith("LIKE UPPER(''%C0%''))) and\n((XX.\"DATA\" >= ''12/31/2020''))")) << qPrintable(text);
    engine.ButtonOk->click();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    EXPECT_EQ(engine.result(), QDialog::Accepted);
}

TEST_F(IBFquerTest, FailedRunsSayToCheckTheDefinition)
{
    ScriptedDialogs dialogs;
    Engine("QT_MOV");
    const std::vector<std::function<void()>> broken = {
        [&] { Row("IMPORTO").Condizione = "(IMPORTO >>> 3)"; },      // syntax
        [&] { Row("IMPORTO").Nome = "IMPORT"; },                    // a name cut short
        [&] { Add("CLIENT = A", 9); Add("A.CODICE", 8, "CODCLI"); }, // no such table
        [&] { Add("CLIENTI = A", 9); Add("A.CODICE", 8, "NONCE"); }, // no such link field
        [&] { for (RigaQuery& row : definition) row.Mostra = 0; },  // nothing to select
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        Engine("QT_MOV");
        broken[i]();
        dialogs.ExpectMessage(Sintassi, MessageKind::Warning);
        EXPECT_FALSE(Run());
        EXPECT_FALSE(answer->Active());
    }
}

TEST_F(IBFquerTest, HostileConditionsLeaveTheDataAlone)
{
    // The two functions and the procedure change data or move the generator when called. The
    // checks at the end of each case would show a call that went through.
    Exec("CREATE FUNCTION QT_CANCELLA RETURNS INTEGER AS BEGIN DELETE FROM CLIENTI; RETURN 1; END");
    Exec("CREATE FUNCTION QT_GENERA RETURNS INTEGER AS BEGIN RETURN GEN_ID(PNOTACODICEINTERNO, 1); END");
    Exec("CREATE PROCEDURE QT_PROCEDURA RETURNS (N INTEGER) AS BEGIN N = GEN_ID(PNOTACODICEINTERNO, 1); SUSPEND; END");
    const QString big(100 * 1024, 'x');
    const QString refused = "La condizione del campo CODCLI ";
    const QString genId = refused + "contiene \"GEN_ID\"";
    struct Hostile {
        QString condition;
        QString message; // empty: runs harmlessly, finding nothing
    };
    // The cases turn on where literals, quoted names and comments end. In 'a''b' the doubled quote
    // stays inside, so GEN_ID after it is a real call and is refused. A GEN_ID wholly inside
    // q'{...}' is text, so that condition runs and finds nothing. Without brackets, the DELETE is
    // just letters to search for.
    std::vector<Hostile> cases = {
        {"1=1; DELETE FROM CLIENTI", {}},
        {"(1=1); DELETE FROM CLIENTI", refused + "contiene \";\""},
        {"(1=1) OR EXISTS (EXECUTE BLOCK AS BEGIN DELETE FROM CLIENTI; END)", refused + "contiene \"EXECUTE\""},
        {"(GEN_ID(PNOTACODICEINTERNO, 1) > 0)", genId},
        {"(NEXT VALUE FOR PNOTACODICEINTERNO > 0)", refused + "contiene \"NEXT VALUE FOR\""},
        {"(CODCLI = 'a''b' OR GEN_ID(PNOTACODICEINTERNO, 1) > 0)", genId},
        {"(CODCLI = \"x'\" OR 1=1) -- GEN_ID(PNOTACODICEINTERNO, 1)", Sintassi},
        {"(CODCLI = 'x' /* ' */ OR GEN_ID(PNOTACODICEINTERNO, 1) > 0)", genId},
        // A literal q'<x ... x>' holds quotes of its own: what follows its
        // end is read as the database reads it.
        {"(q'{a}}' || '}' <> '' AND GEN_ID(PNOTACODICEINTERNO, 1) > 0)", genId},
        {"(q'{'}' || q'{a'}}' <> '' AND GEN_ID(PNOTACODICEINTERNO, 1) > 0)", genId},
        {"(Q'!'!' <> '' AND NEXT VALUE FOR PNOTACODICEINTERNO > 0)", refused + "contiene \"NEXT VALUE FOR\""},
        {"(q'{'}' <> ''); DELETE FROM CLIENTI", refused + "contiene \";\""},
        {"(q'<'>' <> '' OR EXISTS (EXECUTE BLOCK AS BEGIN DELETE FROM CLIENTI; END))", refused + "contiene \"EXECUTE\""},
        {"(q'{GEN_ID(PNOTACODICEINTERNO, 1)}' = CODCLI)", {}},
        // The database's own routines may write whatever the transaction.
        {"(QT_CANCELLA() = 1)", refused + "chiama QT_CANCELLA, una routine del database che non è ammessa in una query"},
        {"(qt_genera() > 0)", refused + "chiama QT_GENERA"},
        {"(ID IN (SELECT N FROM \"QT_PROCEDURA\"))", refused + "chiama QT_PROCEDURA"},
        {big, Sintassi},
        {"(" + big + ")", Sintassi},
    };
    // Brackets close with their partner, another character with itself, so x is paired with x. The
    // first case built starts with q'{'}': the literal is a single apostrophe, and GEN_ID lies
    // outside it.
    for (const auto& [aperta, chiusa] : {std::pair{"{", "}"}, {"(", ")"}, {"[", "]"}, {"<", ">"}, {"x", "x"}})
        cases.push_back({QString("(q'%1'%2' <> '' AND GEN_ID(PNOTACODICEINTERNO, 1) > 0)").arg(aperta, chiusa), genId});
    for (const Hostile& c : cases) {
        // Cut to 80 characters, since two of the conditions are about 100 KB long.
        SCOPED_TRACE(c.condition.left(80).toStdString());
        ScriptedDialogs dialogs;
        Engine("QT_MOV");
        Row("CODCLI").Condizione = c.condition;
        if (!c.message.isEmpty())
            dialogs.ExpectMessage(c.message, MessageKind::Warning);
        EXPECT_EQ(Run(), c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(Answer().isEmpty());
        }
        // Both objects are released before the tables are read back by path, so the counts are
        // taken after the case's own work has ended.
        engine.reset();
        answer.reset();
        EXPECT_EQ(RowsOn(dbPath, "SELECT COUNT(*) FROM CLIENTI").value(0).value(0), "2");
        EXPECT_EQ(RowsOn(dbPath, "SELECT COUNT(*) FROM QT_MOV").value(0).value(0), "3");
        // A step of 0 reads the generator without moving it, so the check itself leaves it at 0
        // for the next case.
        EXPECT_EQ(RowsOn(dbPath, "SELECT GEN_ID(PNOTACODICEINTERNO, 0) FROM RDB$DATABASE").value(0).value(0), "0");
    }
}

TEST_F(IBFquerTest, SubSelectsReadAnyTable)
{
    // The answer's transaction cannot write: a condition may read tables the
    // definition does not name, also through names and literals that look
    // like something else.
    Exec("INSERT INTO SCADCLI (CODICEINTERNO, CODICEPERSONA, IMPORTORATA, PAGATO) VALUES (1, 'C02', 120, 0)");
    // C02 has 120 with PAGATO 0, C01 has 80 with PAGATO 1. Both the test on PAGATO and the one on
    // amounts over 100 therefore pick C02.
    Exec("INSERT INTO SCADCLI (CODICEINTERNO, CODICEPERSONA, IMPORTORATA, PAGATO) VALUES (2, 'C01', 80, 1)");
    struct Caso {
        const char* table;
        const char* field;
        QString condition;
        QStringList rows;
    };
    // FROM turns up in places that name no table: inside a comment and in SUBSTRING(CODCLI FROM 1
    // FOR 1). Tables also come after a comma or in quotes.
    const std::vector<Caso> cases = {
        {"CLIENTI", "CODICE", "(CODICE IN (SELECT S.CODICEPERSONA FROM SCADCLI S WHERE S.PAGATO = 0))", {"C02|Bianchi"}},
        {"CLIENTI", "CODICE", "(EXISTS (SELECT 1 FROM SCADCLI S JOIN QT_MOV M ON M.CODCLI = S.CODICEPERSONA WHERE S.CODICEPERSONA = CODICE "
                              "AND S.IMPORTORATA > q'[100]'))", {"C02|Bianchi"}},
        {"QT_MOV", "CODCLI", "(CODCLI IN (SELECT CODICE FROM CLIENTI /* FROM QT_MOV */ WHERE CITTA = q'<L'AQUILA>'))", {"2"}},
        {"QT_MOV", "CODCLI", "(CODCLI IN (SELECT X.CODICE FROM QT_DUE Y, \"CLIENTI\" X WHERE X.CODICE = Y.CODICE))", {"1", "3"}},
        {"QT_MOV", "CODCLI", "(CODCLI IN (SELECT CODICE FROM FORNITO))", {}},
        {"QT_MOV", "CODCLI", "(CODCLI IN (SELECT C.CODICE FROM CLIENTI C WHERE C.CITTA = 'Milano')"
                             " AND SUBSTRING(CODCLI FROM 1 FOR 1) = 'C' AND DATA > '01/01/2021')", {"1"}},
    };
    for (const Caso& c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        ScriptedDialogs dialogs;
        Engine(c.table);
        for (RigaQuery& row : definition)
            row.Mostra = row.Nome == "ID" || row.Nome == "CODICE" || row.Nome == "RAGSOC" ? 1 : 0;
        Row(c.field).Condizione = c.condition;
        ASSERT_TRUE(Run());
        EXPECT_EQ(Answer(), c.rows);
    }
}

TEST_F(IBFquerTest, FieldTypesAndAliases)
{
    TIBFQuerForm& engine = Engine("QT_MOV");
    Add("CLIENTI = A", 9);
    Add("A.CODICE", 8, "CODCLI");
    Add("A.NOTE", 0);
    // The result is a number for the field's type, and 0 means that the field or its alias is
    // unknown: no row declares an alias B.
    EXPECT_EQ(engine.DeterminaTipoCampo("ID"), 3);
    EXPECT_EQ(engine.DeterminaTipoCampo("CODCLI"), 1);
    EXPECT_EQ(engine.DeterminaTipoCampo("DATA"), 9);
    EXPECT_EQ(engine.DeterminaTipoCampo("IMPORTO"), 6);
    EXPECT_EQ(engine.DeterminaTipoCampo("NOTE"), 16);
    EXPECT_EQ(engine.DeterminaTipoCampo("A.NOTE"), 16);
    EXPECT_EQ(engine.DeterminaTipoCampo("NESSUNO"), 0);
    EXPECT_EQ(engine.DeterminaTipoCampo("B.NOTE"), 0);
    EXPECT_EQ(TIBFQuerForm::IncrementaIdentificatore(""), "A.");
    EXPECT_EQ(TIBFQuerForm::IncrementaIdentificatore("A."), "B.");
    // The letter just moves to the next character code, so after Z comes [ and not a second
    // letter.
    EXPECT_EQ(TIBFQuerForm::IncrementaIdentificatore("Z."), "[.");
    EXPECT_EQ(TIBFQuerForm::EstraiCalc("(CALC (A+B) AS X)"), " (A+B) AS X");
    EXPECT_EQ(TIBFQuerForm::EstraiCalc("testo"), "");
    EXPECT_EQ(TIBFQuerForm::EstraiExtract("(extract (year from D)) as A"), "(EXTRACT (YEAR FROM D)) AS A");
    // The check finds MIN inside a longer word, whatever its case. That is why the 'MINIMO'
    // literal in the statement test brings in a GROUP BY.
    EXPECT_TRUE(TIBFQuerForm::TestGroupBy("minimo"));
    EXPECT_FALSE(TIBFQuerForm::TestGroupBy("A+B"));
}

} // namespace

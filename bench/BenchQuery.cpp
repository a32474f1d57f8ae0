// The query tool over a table of 1,000,000 movements linked to 10,000
// customers, with one join and a condition on each side: time from "Esegui
// Query" to the first page of the answer on screen, and the full count of
// the answer, each beside the engine's own time for the same statement in
// the same run. Runs offscreen; prints its figures.
//
//     bench_query [rows]

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "query/engine/IBFquer.h"
#include "query/form/IBLquery.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The table and its rows go in separate commits: Firebird lets statements use a new table only
// once the transaction that created it has committed.
void Fill(Database& db, int rows)
{
    RunSqlScriptFile(db, SourceFolder() + "/schema/company/30_clienti.sql");
    Transaction tr(&db);
    Query statement(&db, &tr);
    statement.SetParamCheck(false);
    statement.SetSQL("CREATE TABLE MOVIMENTI (ID INTEGER NOT NULL PRIMARY KEY, CODCLI VARCHAR(20), DATA DATE, "
                     "IMPORTO DOUBLE PRECISION, DESCRIZIONE VARCHAR(40))");
    statement.ExecQuery();
    tr.Commit();
    // 7919 shares no factor with 10000, so 10000 movements in a row reach each customer once: I =
    // 1 gives customer C007920, I = 2 gives C005839. IMPORTO runs through 0.00 to 999.99 in steps
    // of 31 cents, wrapping round, so about three rows in four exceed 250.
    statement.SetSQL(QStringList{
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN",
        "  WHILE (I <= 10000) DO BEGIN",
        "    INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C' || LPAD(:I, 6, '0'), 'Cliente ' || :I, 'Città ' || MOD(:I, 97));",
        "    I = I + 1;",
        "  END",
        "  I = 1;",
        "  WHILE (I <= " + QString::number(rows) + ") DO BEGIN",
        "    INSERT INTO MOVIMENTI VALUES (:I, 'C' || LPAD(MOD(:I * 7919, 10000) + 1, 6, '0'),",
        "      DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), MOD(:I * 31, 100000) / 100.0, 'Movimento ' || :I);",
        "    I = I + 1;",
        "  END",
        "END"});
    statement.ExecQuery();
    tr.Commit();
}

// The engine alone on a statement: open and read `rows` rows; milliseconds.
double EngineTime(Database& db, const TestoSQL& sql, int rows)
{
    Transaction tr(&db);
    tr.SetParams({"isc_tpb_read", "isc_tpb_concurrency", "isc_tpb_nowait"});
    Query query(&db, &tr);
    query.SetSQL(sql.Righe);
    for (const auto& [name, value] : sql.Valori)
        query.ParamByName(name).SetValue(value);
    // The text and its values are set before the clock starts; Open, the fetches and the reading
    // of fields are what is timed.
    QElapsedTimer clock;
    clock.start();
    query.Open();
    // Open already stands on the first row, so the count starts at 1 and `rows` rows need rows - 1
    // calls of Next. With rows = 1 the body never runs and only Open is timed.
    for (int row = 1; row < rows && !query.Eof(); ++row) {
        for (int i = 0; i < query.FieldCount(); ++i)
            query.Fields(i).Value();
        query.Next();
    }
    // Taken before Close and Commit, to keep their cost out of the figure.
    const double elapsed = clock.nsecsElapsed() / 1e6;
    query.Close();
    tr.Commit();
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Qt chooses its platform plugin while QApplication is built, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 1000000;

    QTemporaryDir folder;
    Database db;
    db.SetDatabaseName(folder.filePath("query.fdb"));
    db.SetCreateForcedWrites(false);
    db.Params() << "PAGE_SIZE 8192";
    db.CreateDatabase();
    QElapsedTimer clock;
    clock.start();
    Fill(db, rows);
    std::printf("table of %d rows (10000 customers) made in %.1f s\n", rows, clock.elapsed() / 1000.0);

    Transaction tr(&db);
    tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    TableDataSet table(&db, &tr);
    table.SetTableName("MOVIMENTI");
    table.Open();
    TIBLQueryForm form(nullptr, &table, folder.path() + '/', folder.path() + '/', "BENCH", &db, 0);
    // A reference: the changes below go straight into the form's own definition and are there when
    // the button is clicked.
    DefinizioneQuery& definition = form.TabIntTmp();
    definition[3].Condizione = "(IMPORTO > 250)";
    // Each new row is numbered one past the current size, so the three rows pushed here get
    // consecutive numbers.
    definition.push_back({int(definition.size()) + 1, "CLIENTI = A", TipoRiga::TestataLeftJoin, {}});
    definition.push_back({int(definition.size()) + 1, "A.CODICE", TipoRiga::Collegamento, "CODCLI"});
    definition.push_back({int(definition.size()) + 1, "A.RAGSOC", TipoRiga::CampoMostrato, "cliente 1"});
    form.resize(1000, 700);
    form.show();
    // Lets the window finish its first layout and paint, which would otherwise fall into the timed
    // part.
    QApplication::processEvents();

    auto* grid = form.findChild<QTableView*>("DBGrid2");
    clock.restart();
    form.findChild<QPushButton*>("ButtonEseguiInterrogazione")->click();
    // Needs an answer of at least one row. With this filter the table must hold 807 movements or
    // more: 806 * 31 gives 249.86, 807 * 31 gives 250.17.
    while (grid->model()->rowCount() == 0)
        QApplication::processEvents();
    // repaint draws at once, where update would only queue the painting, so the figure includes
    // it.
    grid->viewport()->repaint();
    const double firstPage = clock.nsecsElapsed() / 1e6;
    const int read = form.TabRispTmp().RowsKnown();
    std::printf("first page of the answer shown: %.1f ms (%d rows read); engine alone, same statement and rows: %.1f ms\n",
        firstPage, read, EngineTime(db, form.Motore().UltimoSQL(), read));

    clock.restart();
    const int count = form.TabRispTmp().ContaRecord();
    const double counted = clock.nsecsElapsed() / 1e6;
    // A copy, so wrapping it in the count leaves the engine's last statement as it was for the
    // printout below, and the parameter values travel with the text.
    TestoSQL total = form.Motore().UltimoSQL();
    total.Righe.prepend("SELECT COUNT(*) FROM (");
    total.Righe.append(")");
    std::printf("full count of the answer: %d rows in %.1f ms; engine alone: %.1f ms\n", count, counted,
        EngineTime(db, total, 1));
    std::printf("statement:\n%s\n", qPrintable(form.Motore().UltimoSQL().TestoConValori()));
    return 0;
}

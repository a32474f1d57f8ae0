// The list grid over a table of 1,000,000 customers, as a list form binds
// it: time from the open to the first page on screen, memory while the user
// pages down to the last row, and time from a double click on an indexed
// column title (ascending and descending, then with a descending index as
// well), and on an unindexed one, to the first page in the new order and
// from a jump to a row in the middle of the unindexed order, beside the
// engine's own statement for that page with whole rows and with only the
// sort values (what its sort costs the engine), and from a contains
// search (F5, "LIKE %%") and an all-fields search ("Generica") to their
// first page, each beside the engine's own time to read the same rows of
// the same statement and with the statements the list ran for it. Runs
// offscreen; prints its figures.
//
//     bench_grid [rows]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <cstdio>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "framework/RIVAvod.h"
#include "framework/RRIVAvod.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "buildfolders/BuildFolders.h"

namespace {

// Peak and current resident memory of the process, in MB.
double ProcessMemory(const char* key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void Fill(Database& db, int rows)
{
    const QString source = SourceFolder();
    for (const char* file : {"10_tabx.sql", "20_setgrid.sql", "20_stoasp1.sql", "20_stopos.sql", "30_clienti.sql"})
        RunSqlScriptFile(db, source + "/schema/company/" + file);
    Transaction tr(&db);
    Query block(&db, &tr);
    block.SetParamCheck(false);
    block.SQL() << "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                << "  WHILE (I <= " + QString::number(rows) + ") DO BEGIN"
                << "    INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP)"
                << "    VALUES ('C' || LPAD(:I, 8, '0'), 'Cliente ' || LPAD(MOD(:I * 7919, 1000003), 7, '0'),"
                << "            'Città ' || MOD(:I, 997), 'MI', LPAD(MOD(:I, 99999), 5, '0'));"
                << "    I = I + 1;"
                << "  END"
                << "END";
    block.ExecQuery();
    tr.Commit();
    Query index(&db, &tr);
    index.SetSQL("CREATE INDEX CLIENTI_RAGSOC ON CLIENTI (RAGSOC)");
    index.ExecQuery();
    tr.Commit();
}

// Waits until the view has its first rows, or knows the list has none, and
// has painted them.
void FirstPage(TRIVAvod& grid, const DataSet& list)
{
    while (grid.model()->rowCount() == 0 && !(list.Active() && list.AllRowsKnown()))
        QApplication::processEvents();
    grid.viewport()->repaint();
}

// The engine alone on the statement the grid ran: prepare, open and read
// as many rows as the grid read for its first page; milliseconds.
double EngineTime(Database& db, const QStringList& sql, int rows, const std::map<QString, QVariant>& values)
{
    Transaction tr(&db);
    tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Query query(&db, &tr);
    query.SetSQL(sql);
    for (const auto& [name, value] : values)
        query.ParamByName(name).SetValue(value);
    QElapsedTimer clock;
    clock.start();
    query.Open();
    for (int row = 1; row < rows && !query.Eof(); ++row) {
        for (int i = 0; i < query.FieldCount(); ++i)
            query.Fields(i).Value();
        query.Next();
    }
    const double elapsed = clock.nsecsElapsed() / 1e6;
    query.Close();
    tr.Commit();
    return elapsed;
}

// F5 on a column and `act` on the search dialog once it shows; the dialog
// is then closed as the user closes it.
void Search(TRIVAvod& grid, int column, const std::function<void(TRRIVAvodForm&)>& act)
{
    grid.setCurrentIndex(grid.model()->index(0, column));
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<TRRIVAvodForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        poll.stop();
        act(*form);
        form->accept();
    });
    poll.start();
    grid.RicercaCampoCorrente();
}

}

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, also into a file
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 1000000;

    QTemporaryDir folder;
    Database db;
    db.SetDatabaseName(folder.filePath("grid.fdb"));
    db.SetCreateForcedWrites(false);
    db.Params() << "PAGE_SIZE 8192";
    db.CreateDatabase();
    QElapsedTimer clock;
    clock.start();
    Fill(db, rows);
    std::printf("table of %d rows made in %.1f s\n", rows, clock.elapsed() / 1000.0);
    const double before = ProcessMemory("VmRSS:");

    Transaction tr(&db);
    tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    QueryDataSet query(&db, &tr);
    TRIVAvod grid;
    bool searching = false;
    grid.OnInizioRicerca = [&](TRIVAvod&) { searching = true; };
    grid.OnFineRicerca = [&](TRIVAvod&) { searching = false; };
    query.BeforeOpen = [&](DataSet&) {
        if (searching)
            return; // the search is re-opening the query with its own SQL
        query.SetSQL({"SELECT CODICE, RAGSOC, CITTA, PROVINCIA, CAP", "FROM CLIENTI"});
        grid.SQLIniziale = query.SQL();
        grid.CaricaAspettoGriglia();
    };
    grid.CodiceProgetto = 1;
    grid.SetSituazione(1);
    grid.Utente = 1;
    grid.NomeTabella = "CLIENTI";
    grid.SetSorgenteDati(&query);
    grid.CampiIndicizzati = "CODICE;RAGSOC";
    grid.resize(1000, 700);
    grid.show();
    QApplication::processEvents();

    clock.restart();
    query.Open();
    FirstPage(grid, query);
    const double firstPage = clock.nsecsElapsed() / 1e6;
    std::printf("first page after the open: %.1f ms (%d rows read)\n", firstPage, query.RowsKnown());

    clock.restart();
    QScrollBar* bar = grid.verticalScrollBar();
    double peak = 0;
    int pages = 0;
    while (!(query.AllRowsKnown() && bar->value() == bar->maximum())) {
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents(); // paints the page, reads on at the end

        ++pages;
        if (pages % 5000 == 0) {
            const double rss = ProcessMemory("VmRSS:");
            peak = std::max(peak, rss);
            std::printf("  page %d, row %d of %d read: %.0f MB resident\n", pages, grid.rowAt(0), query.RowsKnown(), rss);
        }
    }
    std::printf("paged down to the last row: %d pages in %.1f s, %d rows; resident %.0f MB at the open, %.0f MB at most while paging, %.0f MB peak of the process (table load included)\n",
        pages, clock.elapsed() / 1000.0, query.RowsKnown(), before, std::max(peak, ProcessMemory("VmRSS:")),
        ProcessMemory("VmHWM:"));

    QHeaderView* header = grid.horizontalHeader();
    auto doubleClick = [&](int column) {
        const QPoint title(header->sectionViewportPosition(column) + 10, header->height() / 2);
        auto mouse = [&](QEvent::Type type) {
            QMouseEvent event(type, title, header->viewport()->mapToGlobal(title), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &event);
        };
        mouse(QEvent::MouseButtonPress);
        mouse(QEvent::MouseButtonRelease);
        const int statements = query.Istruzioni();
        clock.restart();
        mouse(QEvent::MouseButtonPress);
        mouse(QEvent::MouseButtonDblClick);
        FirstPage(grid, query);
        const double sorted = clock.nsecsElapsed() / 1e6;
        // The list's order: its ORDER BY line and the key lines after it.
        const QStringList sql = query.SQL();
        qsizetype at = 0;
        while (at < sql.size() && !sql[at].startsWith("ORDER BY"))
            ++at;
        const QString order = sql.mid(at).join(' ');
        const QString field = grid.ColumnFieldName(column);
        std::printf("double click on the %s title %s to its first page: %.1f ms, %d statements (%s); the engine's first "
                    "page in that order: %.1f ms with whole rows, %.1f ms with only the sort values\n",
            grid.CampiIndicizzati.contains(field) ? "indexed" : "unindexed", qPrintable(field), sorted,
            query.Istruzioni() - statements, qPrintable(order), EngineTime(db, query.SQL(), 256, {}),
            EngineTime(db, {"SELECT " + field + ", CODICE FROM CLIENTI", order}, 256, {}));
    };
    doubleClick(1);
    // An unindexed column, sortable on a small table or by the user's own
    // switch, and a jump to a row in the middle of that order.
    grid.TabellaPiccola = true;
    doubleClick(2);
    {
        const QString middle = QString("C%1").arg(rows / 2, 8, 10, QChar('0'));
        const int statements = query.Istruzioni();
        clock.restart();
        grid.ApriSuRiga("CODICE", middle);
        FirstPage(grid, query);
        const double jump = clock.nsecsElapsed() / 1e6;
        const QString before = "(CITTA > :R OR (CITTA = :R AND CODICE >= :C)) ORDER BY CITTA, CODICE";
        const std::map<QString, QVariant> values {
            {"R", query.Value(0, query.FieldIndex("CITTA"))}, {"C", query.Value(0, query.FieldIndex("CODICE"))}};
        std::printf("jump to customer %s in the order of CITTA to its first page: %.1f ms, %d statements; the engine's "
                    "page from it: %.1f ms with whole rows, %.1f ms with only the sort values\n",
            qPrintable(middle), jump, query.Istruzioni() - statements,
            EngineTime(db, {"SELECT CODICE, RAGSOC, CITTA, PROVINCIA, CAP FROM CLIENTI WHERE " + before}, 256, values),
            EngineTime(db, {"SELECT CITTA, CODICE FROM CLIENTI WHERE " + before}, 256, values));
    }
    grid.TabellaPiccola = false;
    doubleClick(1);
    // Descending: the engine cannot walk the ascending index backwards; then
    // both orders again with a descending index beside the ascending one.
    doubleClick(1);
    auto createIndex = [&](const QString& sql) {
        Transaction ddl(&db);
        Query index(&db, &ddl);
        index.SetSQL(sql);
        index.ExecQuery();
        ddl.Commit();
        db.ClearStatementCache();
    };
    createIndex("CREATE DESCENDING INDEX CLIENTI_RAGSOC_DESC ON CLIENTI (RAGSOC)");
    std::printf("with a descending index on RAGSOC too:\n");
    doubleClick(1);
    doubleClick(1);

    // Searches as the user makes them: the text typed at once (the timer of
    // search while typing is off), the order choice as the dialog offers it.
    QtDialogService dialogs; // the search dialog runs modally, as on a screen
    ScopedDialogService modal(dialogs);
    grid.AbilitaTimerRic = false;
    grid.TabellaPiccola = true;
    const QString text = "4242";
    Search(grid, 1, [&](TRRIVAvodForm& form) {
        form.EditTipoRicerca->SetItemIndex(1);
        const int statements = query.Istruzioni();
        clock.restart();
        form.EditStringa->setText(text);
        FirstPage(grid, query);
        const double first = clock.nsecsElapsed() / 1e6;
        const int run = query.Istruzioni() - statements;
        const double engine = EngineTime(db, query.SQL(), query.RowsKnown(), grid.ValoriRicerca);
        std::printf("contains search \"%s\" on RAGSOC (LIKE %%%%, %d rows read, %d statements) to its first page: %.1f ms; "
                    "the engine alone on the same statement: %.1f ms (%.2fx)\n  %s\n",
            qPrintable(text), query.RowsKnown(), run, first, engine, first / engine, qPrintable(query.SQL().mid(2).join(' ')));
        // The same rows asked with CONTAINING, which compares without case
        // by itself: what the engine spends on UPPER() of every row.
        QStringList sql = query.SQL();
        sql.replaceInStrings("UPPER(CLIENTI.RAGSOC) LIKE", "CLIENTI.RAGSOC CONTAINING");
        sql.replaceInStrings(" ESCAPE '\\'", "");
        std::printf("  the same rows with CONTAINING in place of UPPER() LIKE, engine alone: %.1f ms\n",
            EngineTime(db, sql, query.RowsKnown(), {{"RICERCAGRIGLIA", text}}));
    });
    // A text that nearly every row holds, as the first letters typed are:
    // in the dialog's order ("Cresc.", every match sorted before the first
    // row) and without an order of its own ("No").
    for (const int order : {1, 0}) {
        Search(grid, 1, [&](TRRIVAvodForm& form) {
            form.EditTipoRicerca->SetItemIndex(1);
            form.EditOrdinamento->SetItemIndex(order);
            const int statements = query.Istruzioni();
            clock.restart();
            form.EditStringa->setText("cliente");
            FirstPage(grid, query);
            const double first = clock.nsecsElapsed() / 1e6;
            const int run = query.Istruzioni() - statements;
            const double engine = EngineTime(db, query.SQL(), query.RowsKnown(), grid.ValoriRicerca);
            std::printf("contains search \"cliente\" (every row), order \"%s\", %d statements, to its first page: %.1f ms; "
                        "the engine alone on the same statement: %.1f ms (%.2fx)\n",
                order == 1 ? "Cresc." : "No", run, first, engine, first / engine);
        });
    }
    // The same sorted search with an index on the sort expression, which the
    // engine can walk in order instead of sorting every match first.
    createIndex("CREATE INDEX CLIENTI_RAGSOC_UPPER ON CLIENTI COMPUTED BY (UPPER(RAGSOC))");
    Search(grid, 1, [&](TRRIVAvodForm& form) {
        form.EditTipoRicerca->SetItemIndex(1);
        form.EditOrdinamento->SetItemIndex(1);
        const int statements = query.Istruzioni();
        clock.restart();
        form.EditStringa->setText("cliente");
        FirstPage(grid, query);
        const double first = clock.nsecsElapsed() / 1e6;
        const int run = query.Istruzioni() - statements;
        const double engine = EngineTime(db, query.SQL(), query.RowsKnown(), grid.ValoriRicerca);
        std::printf("the same with an index COMPUTED BY (UPPER(RAGSOC)), %d statements: %.1f ms; the engine alone: %.1f ms "
                    "(%.2fx)\n",
            run, first, engine, first / engine);
    });
    Search(grid, 1, [&](TRRIVAvodForm& form) {
        form.EditGenerica->click();
        form.EditStringa->setText(text);
        const int statements = query.Istruzioni();
        clock.restart();
        form.ButtonEsegui->click();
        FirstPage(grid, query);
        const double first = clock.nsecsElapsed() / 1e6;
        const int run = query.Istruzioni() - statements;
        const double engine = EngineTime(db, query.SQL(), query.RowsKnown(), grid.ValoriRicerca);
        std::printf("\"Generica\" search \"%s\" (%d rows read, %d statements) to its first page: %.1f ms; the engine alone "
                    "on the same statement: %.1f ms (%.2fx)\n",
            qPrintable(text), query.RowsKnown(), run, first, engine, first / engine);
    });
    query.Close();
    return 0;
}

// The list grid over a table of 1,000,000 customers, as a list form binds
// it: time from the open to the first page on screen, memory while the user
// pages down to the last row, and time from a double click on an indexed
// column title to the first page in the new order, and from a contains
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

// Waits until the view has rows and has painted them.
void FirstPage(TRIVAvod& grid)
{
    while (grid.model()->rowCount() == 0)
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
    FirstPage(grid);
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
    const QPoint title(header->sectionViewportPosition(1) + 10, header->height() / 2);
    auto mouse = [&](QEvent::Type type) {
        QMouseEvent event(type, title, header->viewport()->mapToGlobal(title), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    clock.restart();
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonDblClick);
    FirstPage(grid);
    const double sorted = clock.nsecsElapsed() / 1e6;
    std::printf("double click on the indexed title RAGSOC to its first page: %.1f ms (%s)\n", sorted,
        qPrintable(query.SQL().filter("ORDER BY").join(' ')));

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
        FirstPage(grid);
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
            FirstPage(grid);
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
    {
        Transaction ddl(&db);
        Query index(&db, &ddl);
        index.SetSQL("CREATE INDEX CLIENTI_RAGSOC_UPPER ON CLIENTI COMPUTED BY (UPPER(RAGSOC))");
        index.ExecQuery();
        ddl.Commit();
    }
    Search(grid, 1, [&](TRRIVAvodForm& form) {
        form.EditTipoRicerca->SetItemIndex(1);
        form.EditOrdinamento->SetItemIndex(1);
        const int statements = query.Istruzioni();
        clock.restart();
        form.EditStringa->setText("cliente");
        FirstPage(grid);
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
        FirstPage(grid);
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

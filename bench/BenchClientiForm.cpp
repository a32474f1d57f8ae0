// The customer register over 100,000 customers, as a user meets it: time
// from creating the form to its first grid page on screen, from "Attiva
// Selez." with a company-name criterion to the narrowed list, from asking
// for the first, the middle and the last customer to its row current in the
// grid (beside the engine reading the rows before it from the top, what a
// list read from its start pays, and reading a page from the customer on),
// and from the middle customer to its edit under the row lock. Runs
// offscreen; prints its figures (target: each under 300 ms, a move under
// 100 ms at any place). Then the company names become realistic ones
// ("Gallo Luca Impianti oub S.r.l.", with no index) and the list, sorted by
// them, is paged up from the middle customer, as it is first in the order
// of codes: every page beside the engine's own statement for the page
// before the same row (target: under 300 ms and within 1.5 times the
// engine, at most two statements); the double click on that title and the
// jump to the middle customer beside the engine's first page in that order.
// The other registers that clear their new records' stubs as they open (the
// suppliers, the journal) are opened over as many rows of their own, on a
// session set up as a user's, each beside the engine's own first page of its
// list (target: under 100 ms). Before all that, each register's first open
// in a process (customers, suppliers, journal, withholding invoices, due
// dates), the one a user waits for every morning: a fresh child process
// paints the host's login window and attaches the session, then times the
// register from its creation to its first page painted, with the process's
// processor time and the statements prepared and run, which do not depend
// on the machine's load; best of five processes (target: under 100 ms).
// Beside it, the same in processes that painted no text before, which also
// pay the set-up of the fonts.
//
//     bench_clienti_form [rows] [page-ups]

#include <QApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>

#include "BenchSupport.h"
#include "framework/RIVAvod.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "accounting/journal/PartitaForm.h"
#include "accounting/withholding/FattRaForm.h"
#include "dataservices/DataModuleContabF.h"
#include "duedates/form/IntScadForm.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "masterdata/common/CliForRicerche.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/sys/ProgramFolder.h"
#include "session/TabXForm.h"
#include "buildfolders/BuildFolders.h"

namespace {

void Settle(QWidget& form)
{
    QApplication::processEvents();
    form.repaint();
}

void Fill(Database& db, int rows)
{
    RunSqlScriptFolder(db, SourceFolder() + "/schema/company");
    Transaction tr(&db);
    Query block(&db, &tr);
    block.SetParamCheck(false);
    block.SQL() << "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                << "  WHILE (I <= " + QString::number(rows) + ") DO BEGIN"
                << "    INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP, PI, CONTO)"
                << "    VALUES ('C' || LPAD(:I, 8, '0'), 'Cliente ' || LPAD(MOD(:I * 7919, 1000003), 7, '0'),"
                << "            'Città ' || MOD(:I, 997), 'MI', LPAD(MOD(:I, 99999), 5, '0'), LPAD(:I, 11, '0'),"
                << "            '01' || LPAD(:I, 9, '0'));"
                << "    I = I + 1;"
                << "  END"
                << "END";
    block.ExecQuery();
    // As many suppliers, journal registrations of two lines each,
    // withholding invoices and due-date queries.
    block.SetSQL(QStringList());
    block.SQL() << "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                << "  WHILE (I <= " + QString::number(rows) + ") DO BEGIN"
                << "    INSERT INTO FORNITO (CODICE, RAGSOC, CITTA, PI) VALUES ('F' || LPAD(:I, 8, '0'),"
                << "            'Fornitore ' || LPAD(MOD(:I * 7919, 1000003), 7, '0'), 'Città ' || MOD(:I, 997), LPAD(:I, 11, '0'));"
                << "    INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, IMPORTO)"
                << "    VALUES (:I, DATEADD(MOD(:I, 365) DAY TO DATE '2026-01-01'), :I, 'C', 1, MOD(:I, 1000) + 1);"
                << "    INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)"
                << "    VALUES (:I, 1, '04001000001', 'A', MOD(:I, 1000) + 1);"
                << "    INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)"
                << "    VALUES (:I, 2, '06001000001', 'D', MOD(:I, 1000) + 1);"
                << "    INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, COMPENSI, IMPORTORITENUTA,"
                << "            DATASCADENZAVERS) VALUES (:I, DATEADD(MOD(:I, 365) DAY TO DATE '2026-01-01'), :I,"
                << "            'F' || LPAD(:I, 8, '0'), 1, MOD(:I, 1000) + 1, MOD(:I, 200) + 1, DATE '2026-12-16');"
                << "    INSERT INTO INTSCAC (ID, TITOLO, TIPOREPORT, ORDINAMENTO, SELEZIONE, SELEZIONE1)"
                << "    VALUES (:I, 'Interrogazione ' || :I, 1, 0, 4, 2);"
                << "    I = I + 1;"
                << "  END"
                << "END";
    block.ExecQuery();
    tr.Commit();
}

// The engine's own first page of a list statement: its first 256 rows read.
double FirstPageMs(TTabXForm& hub, const QString& sql)
{
    Query raw(&hub.IBDatabase1, &hub.IBTransaction1);
    raw.SetSQL(sql);
    QElapsedTimer clock;
    clock.start();
    raw.Open();
    for (int i = 1; i < QueryDataSet::ChunkRows && !raw.Eof(); ++i)
        raw.Next();
    return clock.nsecsElapsed() / 1e6;
}

// Time from creating a register form to its first page on screen, beside the
// engine's own first page of the form's list statement; best of three.
template <class Form>
void OpenFigures(const char* name, const std::shared_ptr<TTabXForm>& hub, int rows)
{
    double best = 0, engine = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        Form form(nullptr, hub);
        form.show();
        Settle(form);
        const double took = clock.nsecsElapsed() / 1e6;
        const double page = FirstPageMs(*hub, form.Lista.TextWithValues());
        best = round == 0 ? took : std::min(best, took);
        engine = round == 0 ? page : std::min(engine, page);
    }
    std::printf("%s open to first page, best of three: %.1f ms; the engine's first page of its list %.1f ms (%.1fx), "
                "%d rows\n",
        name, best, engine, best / engine, rows);
}

// The registers as a user opens them, by the name a first-open child
// process is given.
const std::map<QString, std::function<std::unique_ptr<QWidget>(const std::shared_ptr<TTabXForm>&)>>& Registers()
{
    static const std::map<QString, std::function<std::unique_ptr<QWidget>(const std::shared_ptr<TTabXForm>&)>> registers {
        {"customers", [](const auto& hub) { return std::make_unique<TClientiForm>(nullptr, hub); }},
        {"suppliers", [](const auto& hub) { return std::make_unique<TFornitoForm>(nullptr, hub); }},
        {"journal", [](const auto& hub) { return std::make_unique<TPartitaForm>(nullptr, hub); }},
        {"withholding", [](const auto& hub) {
             return std::make_unique<TFattRaForm>(nullptr, std::make_shared<TDataModuleContabF>(hub));
         }},
        {"due dates", [](const auto& hub) { return std::make_unique<TIntScadForm>(nullptr, false, ScadenzeClienti, hub); }},
    };
    return registers;
}

// Processor time of the whole process (the engine's threads with it):
// what a first open costs whatever the machine's load.
double ProcessorMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// What the host has painted before a user opens a register: its login
// window, with text fields. The process's first text field sets up the
// fonts (the font configuration read and parsed, the shaping engine
// loaded), a cost the host's process has paid by then.
void PaintLoginWindow()
{
    QWidget login;
    auto* fields = new QFormLayout(&login);
    fields->addRow("Utente", new QLineEdit("1"));
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    fields->addRow("Password", password);
    fields->addRow(new QPushButton("OK"));
    login.show();
    Settle(login);
}

// A child process: the session attached as at a user's login (after the
// host's login window painted, with `login`), then the register's first
// open in the process, from creating the form to its first page painted.
// Prints the milliseconds to the form built (its list open) and to its first
// page painted, then the statements prepared and run.
int FirstOpenChild(const QString& name, const QString& program, bool login)
{
    SetProgramFolder(program);
    if (login)
        PaintLoginWindow();
    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    hub->IBDatabase1.SetDatabaseName(hub->CaricaParametro("Archivio"));
    hub->IBDatabase1.Open();
    const Database::StatementCounts before = Database::Counts();
    const double processor = ProcessorMs();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QWidget> form = Registers().at(name)(hub);
    const double built = clock.nsecsElapsed() / 1e6;
    form->show();
    Settle(*form);
    const double painted = clock.nsecsElapsed() / 1e6;
    const double used = ProcessorMs() - processor;
    const Database::StatementCounts after = Database::Counts();
    std::printf("%.2f %.2f %.2f %lld %lld\n", built, painted, used, after.prepared - before.prepared,
        after.executed - before.executed);
    return 0;
}

// A register's first opens in `runs` child processes of their own.
struct PrimeAperture {
    std::vector<double> painted; // sorted
    double built = 0;            // of the fastest
    double processor = 0;        // the least
    QString counts;
    QString error;
};

PrimeAperture FirstOpens(const QString& name, const QString& program, int runs, bool login)
{
    PrimeAperture result;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--first-open", name, program, login ? "login" : "cold"});
        child.waitForFinished(-1);
        const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
        if (child.exitCode() != 0 || figures.size() != 5) {
            result.error = QString::fromUtf8(child.readAllStandardError());
            return result;
        }
        const double painted = figures[1].toDouble();
        if (result.painted.empty() || painted < result.painted.front())
            result.built = figures[0].toDouble();
        result.painted.insert(std::upper_bound(result.painted.begin(), result.painted.end(), painted), painted);
        result.processor = run == 0 ? figures[2].toDouble() : std::min(result.processor, figures[2].toDouble());
        result.counts = figures[3] + " statements prepared, " + figures[4].trimmed() + " run";
    }
    return result;
}

// Each register's first open in a process of its own (the database
// detached by every other process), best of `runs` processes (target:
// under 100 ms): after the host's login window, as a user opens it, and in
// a process that has painted no text yet, which pays the set-up of the
// fonts too.
void FirstOpenFigures(const QString& program, int rows, int runs)
{
    for (const auto& [name, open] : Registers()) {
        const PrimeAperture login = FirstOpens(name, program, runs, true);
        const PrimeAperture cold = login.error.isEmpty() ? FirstOpens(name, program, runs, false) : login;
        if (!cold.error.isEmpty()) {
            std::printf("%s first open FAILED: %s\n", qPrintable(name), qPrintable(cold.error));
            return;
        }
        std::printf("%s first open in a fresh process after the login window, best of %d: %.1f ms (form built at %.1f ms), "
                    "median %.1f ms; processor %.1f ms at least; %s; %d rows; with no text painted before: best %.1f ms, "
                    "median %.1f ms\n",
            qPrintable(name), runs, login.painted.front(), login.built, login.painted[login.painted.size() / 2],
            login.processor, qPrintable(login.counts), rows, cold.painted.front(), cold.painted[cold.painted.size() / 2]);
    }
}

// Names as a register holds them: surname, name, trade and a company form,
// in an order unrelated to the codes.
void RealisticNames(Database& db)
{
    auto choice = [](const QString& of, const QStringList& words) {
        QStringList cases;
        for (int i = 0; i < words.size(); ++i)
            cases << QString::number(i) << "'" + words[i] + "'";
        return "DECODE(MOD(" + of + ", " + QString::number(words.size()) + "), " + cases.join(", ") + ")";
    };
    const QString n = "CAST(SUBSTRING(CODICE FROM 2) AS INTEGER)";
    const QString letter = "ASCII_CHAR(97 + MOD(%1 * " + n + ", 26))";
    Transaction tr(&db);
    Query update(&db, &tr);
    update.SetSQL("UPDATE CLIENTI SET RAGSOC = "
        + choice(n + " * 7919", {"Gallo", "Rossi", "Bianchi", "Esposito", "Romano", "Colombo", "Ricci", "Marino", "Greco",
                                    "Bruno", "Gallo", "Conti", "De Luca", "Mancini", "Costa", "Giordano", "Rizzo", "Lombardi",
                                    "Moretti", "Barbieri", "Fontana", "Santoro", "Mariani", "Rinaldi", "Caruso", "Ferrara"})
        + " || ' ' || " + choice(n + " * 104729", {"Luca", "Marco", "Giulia", "Anna", "Paolo", "Sara", "Nicolò", "Chiara",
                                                     "Andrea", "Francesca", "Matteo", "Elena", "Davide", "Laura"})
        + " || ' ' || " + choice(n + " * 1299709", {"Impianti", "Trasporti", "Costruzioni", "Forniture", "Servizi",
                                                      "Elettronica", "Alimentari", "Arredamenti", "Tessile"})
        + " || ' ' || " + letter.arg(7) + " || " + letter.arg(13) + " || " + letter.arg(31)
        + " || ' ' || " + choice(n + " * 31", {"S.r.l.", "S.p.A.", "S.n.c.", "S.a.s.", "& C."}));
    update.ExecQuery();
    tr.Commit();
}

// Best of two runs of an engine's statement for the page before the row
// whose name and code are given (:R, :C), every row read.
double EngineMs(TTabXForm& hub, const QString& sql, const QVariant& name, const QVariant& key)
{
    double best = 0;
    for (int round = 0; round < 2; ++round) {
        Query raw(&hub.IBDatabase1, &hub.IBTransaction1);
        raw.SetSQL(sql);
        if (sql.contains(":R"))
            raw.ParamByName("R").SetValue(name);
        if (sql.contains(":C"))
            raw.ParamByName("C").SetValue(key);
        QElapsedTimer clock;
        clock.start();
        for (raw.Open(); !raw.Eof(); raw.Next()) {
        }
        const double took = clock.nsecsElapsed() / 1e6;
        best = round == 0 ? took : std::min(best, took);
    }
    return best;
}

// Page-ups of 256 rows from the customer `from`, as the user makes them in
// the list's present order, each beside the engine's own statement for the
// page before the same row (`engine`, whole rows) and the same with only
// the sort values (`keys`): what sorting the rows before costs the engine.
bool PageUps(TTabXForm& hub, TClientiForm& form, const QString& from, int pages, const char* order, const QString& engine, const QString& keys)
{
    QueryDataSet& list = form.QueryClienti;
    const int statements = list.Istruzioni();
    QElapsedTimer jump;
    jump.start();
    if (!form.Posiziona(from) || form.ChiaveCorrente() != from) {
        std::printf("page-ups %s: customer %s was not found\n", order, qPrintable(from));
        return false;
    }
    // The jump's rows on screen, and the statement it left open closed.
    Settle(form);
    std::printf("jump to customer %s %s to its rows on screen: %.1f ms, %d statements\n", qPrintable(from), order,
        jump.nsecsElapsed() / 1e6, list.Istruzioni() - statements);
    QApplication::processEvents();
    double worst = 0, worstRatio = 0;
    int mostStatements = 0, reads = 0;
    for (int page = 0; page < pages && !list.StartKnown(); ++page) {
        const QVariant name = list.Value(0, list.FieldIndex("RAGSOC"));
        const QVariant key = list.Value(0, list.FieldIndex("CODICE"));
        const double best = EngineMs(hub, engine, name, key);
        const double floor = EngineMs(hub, keys, name, key);
        const int before = list.Istruzioni();
        QElapsedTimer clock;
        clock.start();
        const int read = list.FetchBefore(QueryDataSet::ChunkRows);
        Settle(form);
        const double took = clock.nsecsElapsed() / 1e6;
        const int statements = list.Istruzioni() - before;
        reads += statements > 0;
        std::printf("page-up %d %s: %.1f ms, %d rows read, %d statements; engine's page before %.1f ms (%.2fx), "
                    "its sort values alone %.1f ms\n",
            page + 1, order, took, read, statements, best, took / best, floor);
        worst = std::max(worst, took);
        worstRatio = std::max(worstRatio, took / best);
        mostStatements = std::max(mostStatements, statements);
    }
    std::printf("page-ups %s: worst %.1f ms, worst %.2fx the engine, at most %d statements; %d of them ran any\n", order,
        worst, worstRatio, mostStatements, reads);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--first-open")
        return FirstOpenChild(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), QByteArray(argv[4]) == "login");
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;

    // A user's session: the user database in the program folder names the
    // company database as the user's "Archivio".
    QTemporaryDir folder;
    const QString program = folder.path() + "/prog/";
    SetProgramFolder(program);
    MakeBenchUser(program, folder.filePath("ditta.fdb"));
    {
        Database db;
        db.SetDatabaseName(folder.filePath("ditta.fdb"));
        db.SetCreateForcedWrites(false);
        db.Params() << "PAGE_SIZE 8192";
        db.CreateDatabase();
        QElapsedTimer clock;
        clock.start();
        Fill(db, rows);
        std::printf("tables of %d customers, suppliers, journal registrations, withholding invoices and due-date queries "
                    "made in %.1f s\n",
            rows, clock.elapsed() / 1000.0);
    }
    FirstOpenFigures(program, rows, 5);
    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    hub->IBDatabase1.SetDatabaseName(hub->CaricaParametro("Archivio"));
    hub->IBDatabase1.Open();

    const int places[] = {rows / 2, rows, 1};
    auto code = [](int place) { return QString("C%1").arg(place, 8, 10, QChar('0')); };
    // The engine: every row before the customer read from the top, and a
    // page of rows from the customer on in the list's order.
    std::map<int, std::pair<double, double>> engine;
    for (int round = 0; round < 3; ++round) {
        for (const int place : places) {
            Query raw(&hub->IBDatabase1, &hub->IBTransaction1);
            raw.SetSQL("SELECT * FROM CLIENTI WHERE (CODICE IS NOT NULL) ORDER BY CODICE");
            QElapsedTimer clock;
            clock.start();
            raw.Open();
            for (int i = 1; i < place; ++i)
                raw.Next();
            const double fromTop = clock.nsecsElapsed() / 1e6;
            raw.Close();
            raw.SetSQL("SELECT * FROM CLIENTI WHERE (CODICE IS NOT NULL) AND CLIENTI.CODICE >= :C ORDER BY CLIENTI.CODICE");
            raw.ParamByName("C").SetString(code(place));
            clock.restart();
            raw.Open();
            for (int i = 1; i < 256 && !raw.Eof(); ++i)
                raw.Next();
            const double page = clock.nsecsElapsed() / 1e6;
            raw.Close();
            auto [it, added] = engine.try_emplace(place, fromTop, page);
            if (!added)
                it->second = {std::min(it->second.first, fromTop), std::min(it->second.second, page)};
        }
    }
    std::map<int, double> moves;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        TClientiForm form(nullptr, hub);
        form.show();
        Settle(form);
        const double open = clock.nsecsElapsed() / 1e6;

        clock.restart();
        form.FrameClientiButtonEdit1_1->ButtonRicerche->click();
        form.FrameClientiRicerche1->MemoRagSoc->setText("cliente 00012");
        form.FrameClientiRicerche1->ButtonAttivaSel->click();
        Settle(form);
        const double search = clock.nsecsElapsed() / 1e6;
        const int found = form.QueryClienti.RowsKnown();
        form.FrameClientiRicerche1->ButtonAnnullaSel->click();
        form.FrameClientiRicerche1->ButtonChiudi->click();

        bool located = true;
        for (const int place : places) {
            clock.restart();
            located = form.Posiziona(code(place)) && located;
            Settle(form);
            const double move = clock.nsecsElapsed() / 1e6;
            located = located && form.ChiaveCorrente() == code(place);
            moves[place] = round == 0 ? move : std::min(moves[place], move);
            std::printf("round %d: move to customer %d %.1f ms\n", round + 1, place, move);
        }
        located = form.Posiziona(code(rows / 2)) && located;
        clock.restart();
        const bool editing = form.AttivaEditazione();
        Settle(form);
        const double edit = clock.nsecsElapsed() / 1e6;
        std::printf("round %d: open to first page %.1f ms; company-name search %.1f ms (%d rows); "
                    "edit of customer %d under the row lock %.1f ms (%s)\n",
            round + 1, open, search, found, rows / 2, edit, located && editing ? "ok" : "FAILED");
        form.Annullamento();
    }
    std::printf("%-34s %9s %16s %16s\n", "best of three (ms)", "form", "engine from top", "engine keyset");
    for (const int place : places)
        std::printf("move to customer %-17d %9.1f %16.1f %16.1f\n", place, moves[place], engine[place].first,
            engine[place].second);

    OpenFigures<TClientiForm>("customers", hub, rows);
    OpenFigures<TFornitoForm>("suppliers", hub, rows);
    OpenFigures<TPartitaForm>("journal", hub, rows);

    hub->IBTransaction1.Commit();
    const int pages = argc > 2 ? atoi(argv[2]) : 12;
    {
        TClientiForm form(nullptr, hub);
        form.show();
        Settle(form);
        if (!PageUps(*hub, form, code(rows / 2), pages, "by code",
                "SELECT * FROM CLIENTI WHERE (CODICE IS NOT NULL) AND CODICE < :C ORDER BY CODICE DESC ROWS 256",
                "SELECT CODICE FROM CLIENTI WHERE (CODICE IS NOT NULL) AND CODICE < :C ORDER BY CODICE DESC ROWS 256"))
            return 1;
    }
    // Page-ups in the order of realistic company names, from the middle.
    RealisticNames(hub->IBDatabase1);
    TClientiForm form(nullptr, hub);
    form.show();
    Settle(form);
    TRIVAvod& grid = *form.GridClienti;
    int column = 0;
    while (column < grid.ColumnCount() && grid.ColumnFieldName(column) != "RAGSOC")
        ++column;
    {
        const int statements = form.QueryClienti.Istruzioni();
        QElapsedTimer clock;
        clock.start();
        grid.DblClickTitolo(column, false);
        Settle(form);
        const double took = clock.nsecsElapsed() / 1e6;
        const QString first = "(CODICE IS NOT NULL) ORDER BY RAGSOC, CODICE ROWS 256";
        std::printf("double click on the unindexed title RAGSOC to its first page: %.1f ms, %d statements; the engine's "
                    "first page in that order: %.1f ms with whole rows, %.1f ms with only the sort values\n",
            took, form.QueryClienti.Istruzioni() - statements, EngineMs(*hub, "SELECT * FROM CLIENTI WHERE " + first, {}, {}),
            EngineMs(*hub, "SELECT RAGSOC, CODICE FROM CLIENTI WHERE " + first, {}, {}));
    }
    const QString before = "(CODICE IS NOT NULL) AND (RAGSOC < :R OR (RAGSOC = :R AND CODICE < :C) OR RAGSOC IS NULL)"
                           " ORDER BY RAGSOC DESC NULLS LAST, CODICE DESC ROWS 256";
    if (!PageUps(*hub, form, code(rows / 2), pages, "by company name", "SELECT * FROM CLIENTI WHERE " + before,
            "SELECT RAGSOC, CODICE FROM CLIENTI WHERE " + before))
        return 1;
    return 0;
}

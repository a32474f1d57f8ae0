// Due-date editing session over a profile of many instalments: opening it
// (the ordered copy into EDITASCA, the instalment lock and the check that
// nobody changed a row in between), writing it back
// (one MERGE, every row changed) and showing the due-date form with the session's first
// page, beside the engine's time for the bare copy statement (the same
// INSERT ... SELECT of every column with no profile, no order and no
// numbering) in the same run. Each figure is the best of three runs.
//
// Run from the build folder (Release): bench/bench_sessione_scadenze [instalments]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "dataservices/DataModuleViduRozF.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/session/SessioneScadenze.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "session/TabXForm.h"
#include "buildfolders/BuildFolders.h"

namespace {

constexpr int Runs = 3;
const QString Source = SourceFolder();

// The rows are written through one prepared statement and one transaction, committed at the end,
// with forced writes turned off before the database is created so that filling it does not wait
// for the disk at each write.
void MakeCompany(const QString& path, int instalments)
{
    Database db;
    db.SetDatabaseName(path);
    db.SetCreateForcedWrites(false);
    db.SetParams({ "PAGE_SIZE 8192" });
    db.CreateDatabase();
    RunSqlScriptFolder(db, Source + "/schema/company");
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA,"
             " CODICEPERSONA, TOTALERATE, DATASCADENZA, CODICEPAGAMENTO, IMPORTORATA, IMPORTODOCUMENTO, PAGATO, NOTE)"
             " VALUES (:C, :DD, :N, 'A', 1, :P, 1, :DS, 4, 100.5, 100.5, 0, 'rata')");
    for (int i = 1; i <= instalments; ++i) {
        q.ParamByName("C").SetInteger(i);
        q.ParamByName("DD").SetDate(QDate(2026, 1, 1).addDays(i % 365));
        q.ParamByName("N").SetString(QString::number(i));
        // The remainder spreads the instalments over 500 subjects, padded to four digits: 1 gives
        // C0001, 499 gives C0499, 500 gives C0000 and 501 gives C0001 again.
        q.ParamByName("P").SetString(QString("C%1").arg(i % 500, 4, 10, QChar('0')));
        // The multiplier scatters the due dates against the order of insertion, so sorting by date
        // has real work to do: instalment 1 falls 254 days after 1 February 2026, instalment 2
        // only 143 days after.
        q.ParamByName("DS").SetDate(QDate(2026, 2, 1).addDays((i * 7919) % 365));
        q.ExecQuery();
    }
    // SELEZIONE 4 and SELEZIONE1 2 are the same values that main hands to
    // ComponiSQLInterrogazione; change them together.
    q.SetSQL("INSERT INTO INTSCAC (ID, TITOLO, TIPOREPORT, ORDINAMENTO, SELEZIONE, SELEZIONE1) VALUES (1, 'Tutte', 1, 0, 4, 2)");
    q.ExecQuery();
    tr.Commit();
}

// Returns the shortest of the timed runs in seconds. The preparation runs before the timer starts,
// so each run can begin from a fresh state without its cost entering the figure.
template <typename F, typename P = void (*)()>
double Best(F&& f, P&& prepara = [] {})
{
    double best = 1e9;
    for (int r = 0; r < Runs; ++r) {
        prepara();
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen while QApplication is constructed, so this must be set before
    // it; offscreen lets the form be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const int instalments = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir work;
    QDir().mkpath(work.filePath("lock"));
    // The Firebird library takes its lock folder from the environment when it starts up, so the
    // folder is made and named before the first database is created.
    qputenv("FIREBIRD_LOCK", work.filePath("lock").toLocal8Bit());
    const QString program = work.path() + "/prog/";
    SetProgramFolder(program);
    const QString company = work.filePath("company.fdb");
    MakeCompany(company, instalments);
    MakeBenchUser(program, company);
    // Line buffering makes each figure appear as soon as it is printed, even when the output goes
    // to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("profile of %d customer instalments, by due date\n", instalments);

    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    TDataModuleViduRozF modulo(hub);
    TTestoSQL profilo;
    // Only the two selection columns are answered; any other column asked for gets an invalid
    // QVariant, that is, no value.
    ComponiSQLInterrogazione([](const QString& colonna) {
        return colonna == "SELEZIONE1" ? QVariant(2) : colonna == "SELEZIONE" ? QVariant(4) : QVariant();
    }, ScadenzeClienti, false, profilo);

    TSessioneScadenze sessione(*hub, modulo, ScadenzeClienti, false);
    const QStringList colonne = sessione.ColonneSessione();
    const double nuda = Best([&] {
        const QString codice = hub->ValoreGeneratore("CODICESESSIONEEDITASCACOUNTER");
        Transaction tr(&hub->IBDatabase1);
        Query q(&hub->IBDatabase1, &tr);
        // The first three session columns are supplied by hand, as the new session code,
        // CODICEINTERNO and a constant 0; mid(3) copies the others under their own names. A change
        // in the order of ColonneSessione would misalign the two lists.
        q.SetSQL("INSERT INTO EDITASCA (" + colonne.join(',') + ") SELECT " + codice + ", CODICEINTERNO, 0, "
            + colonne.mid(3).join(',') + " FROM SCADCLI");
        q.ExecQuery();
        tr.Commit();
    });
    // The lock of the previous run is released first and a new code taken, so each run opens its
    // own session. The copy precedes the lock, which is why the check has to come last: it covers
    // the time between the two. The message is printed when either the lock or the check fails.
    const double apertura = Best([&] {
        sessione.BloccaScadenze(false);
        sessione.NuovoCodice();
        sessione.Azzera();
        sessione.Inizializza(profilo, 33);
        if (!sessione.BloccaScadenze(true) || !sessione.CopiaAllineata())
            std::printf("lock refused\n");
    });
    {
        // One more opening, timed step by step. Releasing the old lock and taking the code stay
        // outside the clock, and the lock taken here is still held for the write-back below.
        QElapsedTimer t;
        sessione.BloccaScadenze(false);
        sessione.NuovoCodice();
        t.start();
        sessione.Inizializza(profilo, 33);
        const double copia = t.nsecsElapsed() / 1e9;
        t.restart();
        sessione.BloccaScadenze(true);
        const double blocco = t.nsecsElapsed() / 1e9;
        t.restart();
        sessione.CopiaAllineata();
        std::printf("  of which copy %.3f s, lock %.3f s, check of the copy %.3f s\n", copia, blocco,
            t.nsecsElapsed() / 1e9);
    }
    // Every row changed in the session, before each write-back.
    const double salvataggio = Best([&] { sessione.Salva(); },
        [&] {
            Query q(&hub->IBDatabase1, &hub->IBTransaction1);
            // Flips the paid flag, counting null as 0: 0 becomes 1, and 1 becomes 0 at the next
            // run. Without it the second and third write-backs would find nothing new to write.
            q.SetSQL("UPDATE EDITASCA SET PAGATO=1-COALESCE(PAGATO,0) WHERE CODICESESSIONE=" + sessione.Codice);
            q.ExecQuery();
            hub->IBTransaction1.Commit();
        });
    sessione.BloccaScadenze(false);

    const double forma = Best([&] {
        TIntScadForm form(nullptr, false, ScadenzeClienti, hub);
        // The form is pointed at the session already filled, so the figure does not include
        // another copy.
        form.Sessione.Codice = sessione.Codice;
        form.SettaPagina(1);
        form.show();
        // Delivers the pending show and paint events inside the timed run; otherwise the drawing
        // would be left out of the figure.
        QApplication::processEvents();
        form.SettaPagina(0);
        form.reject();
    });

    std::printf("%-52s %8.3f s\n", "bare copy statement (engine floor)", nuda);
    std::printf("%-52s %8.3f s  (%.2fx the bare copy)\n", "open a session: ordered copy, lock, check", apertura,
        apertura / nuda);
    std::printf("%-52s %8.3f s  (%.2fx the bare copy)\n", "write it back: MERGE in the lock's transaction", salvataggio,
        salvataggio / nuda);
    std::printf("%-52s %8.3f s\n", "due-date form with the session's first page", forma);
    return 0;
}

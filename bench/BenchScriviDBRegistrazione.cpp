// Journal-entry writer speed: entries of a header and 3 lines written through
// TScriviDBRegistrazione (registration number and internal code drawn for
// each), one commit per entry, beside the floor of the same header and line
// inserts as bare prepared statements with the numbers already known and the
// same commit per entry. Measured on an empty journal and on one that already
// holds earlier entries, with forced writes on (production) and off.
// Each measurement runs three times on fresh copies; the fastest counts.
//
// Run from the build folder (Release): bench/bench_scrividb [entries]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "buildfolders/BuildFolders.h"

namespace {

constexpr int Runs = 3;
// Stands for 50000 headers and 150000 lines already in the journal.
constexpr int History = 50000;
const QString Source = SourceFolder();

// Builds the model database that every measurement is copied from. With history 0 it holds the
// schema and whatever its scripts insert.
void MakeCompany(const QString& path, bool forcedWrites, int history)
{
    Database db;
    db.SetDatabaseName(path);
    // Firebird keeps this setting in the database file itself, so the plain file copies made later
    // have it too.
    db.SetCreateForcedWrites(forcedWrites);
    db.SetParams({"PAGE_SIZE 4096"});
    db.CreateDatabase();
    RunSqlScriptFolder(db, Source + "/schema/company");
    if (history == 0)
        return;
    // Earlier entries over two years, 3 lines each, in one transaction.
    Transaction tr(&db);
    Query header(&db, &tr);
    header.SetSQL("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, IMPORTO)"
                  " VALUES (:C, :D, :N, 10, 122)");
    Query line(&db, &tr);
    line.SetSQL("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)"
                " VALUES (:C, :R, '04001000001', 'D', 122)");
    for (int i = 1; i <= history; ++i) {
        header.ParamByName("C").SetInteger(i);
        // Date and number together are different for each entry: i = 1 is number 1 of 2 January
        // 2024, i = 731 is number 2 of the same day. The last date is 30 December 2025, before
        // those that Entry uses.
        header.ParamByName("D").SetDate(QDate(2024, 1, 1).addDays(i % 730));
        header.ParamByName("N").SetInteger(i / 730 + 1);
        header.ExecQuery();
        for (int r = 1; r <= 3; ++r) {
            line.ParamByName("C").SetInteger(i);
            line.ParamByName("R").SetInteger(r);
            line.ExecQuery();
        }
    }
    Query gen(&db, &tr);
    // The rows above took their codes from the loop, which leaves the generator behind. Moved to
    // `history`, it gives 50001 as the next code after 50000 entries, not one already in use.
    gen.SetSQL("SET GENERATOR PNOTACODICEINTERNO TO " + QString::number(history));
    gen.ExecQuery();
    tr.Commit();
}

// Builds entry i, the same for both sides of the comparison. Dates go round the first 20 days of
// March 2026, so the entries of one day are 20 apart.
TRegistrazione Entry(int i)
{
    TRegistrazione registrazione;
    TPNota& pnota = registrazione.PNota;
    pnota.DataRegistrazione = QDate(2026, 3, 1).addDays(i % 20);
    pnota.Esercizio = "C";
    pnota.Causale = "10";
    pnota.DescrizioneSupplementare = "Fattura n. " + QString::number(i);
    pnota.NDocumento = QString::number(i);
    pnota.DataDocumento = pnota.DataRegistrazione;
    pnota.TipoRegistroIva = "VE";
    pnota.NRegistroIva = 1;
    pnota.NProtocollo = i;
    pnota.CodiceCliente = "C1";
    pnota.Importo = 122;
    pnota.Imponibile = 100;
    pnota.FlagCliFor = 0;
    // The initialisers go by position, so the order of the fields in TPNotaMov matters here. The
    // entry balances: 122 on the customer's side against 100 of revenue and 22 of tax.
    TPNotaMov cliente {"04001000001", {}, "D", 0, {}, {}, 0, 0, 122, {}};
    TPNotaMov ricavo {"07001000005", {}, "A", 0, {}, {}, 0, 0, 100, {}};
    TPNotaMov iva {"02005000001", {}, "A", 100, "22", {}, 22, 22, 0, {}};
    registrazione.Movimenti = {cliente, ricavo, iva};
    return registrazione;
}

// Takes no path: the connection comes from the hub, which opens the database the bench user was
// set up with. The copy to be measured must be in place there before the call.
double TimeWriter(int entries)
{
    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    TDataModuleContabF module(hub);
    TScriviDBRegistrazione writer(hub->IBTransaction1, module);
    QElapsedTimer timer;
    // Connecting and building the module and the writer are left out of the time.
    timer.start();
    for (int i = 0; i < entries; ++i) {
        // Built inside the timed loop, as in TimeFloor, so this cost weighs equally on both
        // figures.
        TRegistrazione registrazione = Entry(i);
        writer.Scrivi(registrazione);
    }
    return timer.nsecsElapsed() / 1e9;
}

// The same rows with the numbers known in advance: what the inserts and the
// commits cost by themselves.
double TimeFloor(const QString& path, int entries, int history)
{
    Database db;
    db.SetDatabaseName(path);
    db.Open();
    Transaction tr(&db);
    tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Query header(&db, &tr);
    header.SetSQL("INSERT INTO PNOTA (DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, DESCRIZIONESUPPLEMENTARE,"
                  " NDOCUMENTO, DATADOCUMENTO, LINEADOCUMENTO, IDDOCUMENTO, TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO,"
                  " CODICECLIENTE, CODICEFORNITORE, IMPORTO, IMPONIBILE, DIVISA, CAMBIO, PAGAMENTO, NRIGABOLLATO,"
                  " CODICEINTERNO, FLAGCLIFOR, NUMEROPARTITA, ANNOCOMPLIQIVA, MESECOMPLIQIVA, NOTE) VALUES (:DATA, :NREG,"
                  " :ESERCIZIO, :CAUSALE, :DESCR, :NDOC, :DATADOC, NULL, NULL, :TIPO, :NREGIVA, :NPROT, :CLIENTE, NULL,"
                  " :IMPORTO, :IMPONIBILE, NULL, NULL, NULL, NULL, :CODICE, :FLAG, NULL, NULL, NULL, :NOTE)");
    // Both statements are prepared before the clock starts; the loop only binds values and
    // executes.
    header.Prepare();
    Query line(&db, &tr);
    line.SetSQL("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA,"
                " IMPORTOTOTALE, DESCRIZIONESUPPLEMENTARE) VALUES (:C, :R, :CONTO, :DA, :IMPONIBILE, :IVA, :IMPOSTA,"
                " :TOTALE, NULL)");
    line.Prepare();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < entries; ++i) {
        const TRegistrazione registrazione = Entry(i);
        const TPNota& p = registrazione.PNota;
        header.ParamByName("DATA").SetDate(p.DataRegistrazione);
        // Gives each day its own run of numbers from 1: i = 45 falls on 6 March with number 3,
        // after i = 5 and i = 25 of the same day.
        header.ParamByName("NREG").SetInteger(i / 20 + 1);
        header.ParamByName("ESERCIZIO").SetString(p.Esercizio);
        header.ParamByName("CAUSALE").SetString(p.Causale);
        header.ParamByName("DESCR").SetString(p.DescrizioneSupplementare);
        header.ParamByName("NDOC").SetString(p.NDocumento);
        header.ParamByName("DATADOC").SetDate(p.DataDocumento);
        header.ParamByName("TIPO").SetString(p.TipoRegistroIva);
        header.ParamByName("NREGIVA").SetInteger(p.NRegistroIva);
        header.ParamByName("NPROT").SetInteger(p.NProtocollo);
        header.ParamByName("CLIENTE").SetString(p.CodiceCliente);
        header.ParamByName("IMPORTO").SetFloat(p.Importo);
        header.ParamByName("IMPONIBILE").SetFloat(p.Imponibile);
        // The first code after the earlier entries, 50001 with a history of 50000. The lines below
        // carry the same value to belong to this header.
        header.ParamByName("CODICE").SetInteger(history + i + 1);
        header.ParamByName("FLAG").SetInteger(p.FlagCliFor);
        header.ParamByName("NOTE").SetString(p.DescrizioneSupplementare);
        header.ExecQuery();
        for (int r = 0; r < registrazione.Movimenti.size(); ++r) {
            const TPNotaMov& m = registrazione.Movimenti[r];
            line.ParamByName("C").SetInteger(history + i + 1);
            line.ParamByName("R").SetInteger(r + 1);
            line.ParamByName("CONTO").SetString(m.Conto);
            line.ParamByName("DA").SetString(m.DareAvere);
            line.ParamByName("IMPONIBILE").SetFloat(m.Imponibile);
            // Two of the three lines have no VAT code, and these store NULL instead of an empty
            // string.
            if (m.CodiceIva.isEmpty())
                line.ParamByName("IVA").SetNull();
            else
                line.ParamByName("IVA").SetString(m.CodiceIva);
            line.ParamByName("IMPOSTA").SetFloat(m.Imposta);
            line.ParamByName("TOTALE").SetFloat(m.ImportoTotale);
            line.ExecQuery();
        }
        // Commits each entry but keeps the transaction's context, so the loop goes on with the
        // same prepared statements and need not start a new transaction.
        tr.CommitRetaining();
    }
    // Read before the closing Commit, which ends the retained transaction and has no entry left to
    // save.
    const double seconds = timer.nsecsElapsed() / 1e9;
    tr.Commit();
    return seconds;
}

// QFile::copy refuses to overwrite, hence the removal first. Nothing may be connected to either
// file at this moment; both timing functions drop their connection when they return.
void FreshCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const int entries = argc > 1 ? std::atoi(argv[1]) : 2000;
    QTemporaryDir work;
    // Lock files of its own: a stale one in the shared folder (a process
    // killed while holding its mutex, a reused file id) would stall the run.
    QDir().mkpath(work.filePath("lock"));
    qputenv("FIREBIRD_LOCK", work.filePath("lock").toLocal8Bit());
    const QString program = work.path() + "/prog/";
    SetProgramFolder(program);
    // The bench user is tied to run.fdb by its path. The file under that path is replaced before
    // each measurement while the user's setup stays the same.
    MakeBenchUser(program, program + "run.fdb");
    const QString run = program + "run.fdb";

    std::printf("journal entries of 1 header + 3 lines, one commit per entry, %d entries, best of %d runs\n",
        entries, Runs);
    std::printf("%-14s %-8s %14s %14s %7s\n", "journal", "forced", "writer e/s", "bare e/s", "ratio");
    // Four cases, each with a model of its own: forced writes on or off, and the journal empty or
    // with its history, as in model-1-50000.fdb.
    for (const bool forced : {true, false}) {
        for (const int history : {0, History}) {
            const QString model = work.filePath(QString("model-%1-%2.fdb").arg(forced).arg(history));
            MakeCompany(model, forced, history);
            double writer = 1e9, floor = 1e9;
            // Writer and floor take turns, so a slow spell of the machine tends to touch both.
            // Each gets a fresh copy, as both number their entries from the same starting point.
            for (int r = 1; r <= Runs; ++r) {
                FreshCopy(model, run);
                writer = std::min(writer, TimeWriter(entries));
                FreshCopy(model, run);
                floor = std::min(floor, TimeFloor(run, entries, history));
            }
            // Speeds are entries per second. The ratio divides the times the other way round, so
            // it is the writer's share of the bare speed: 2 s bare against 4 s through the writer
            // prints 0.50.
            std::printf("%-14s %-8s %14.0f %14.0f %7.2f\n",
                history ? qPrintable(QString("%1 earlier").arg(history)) : "empty", forced ? "on" : "off",
                entries / writer, entries / floor, floor / writer);
            // Shows each case as soon as it is done, even when the output goes to a file or a
            // pipe.
            std::fflush(stdout);
        }
    }
    return 0;
}

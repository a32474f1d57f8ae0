// Journal-entry save through the edit frame: new entries of 1 header and 4
// lines (two account lines, two VAT lines on a register with protocols),
// each saved as the journal form saves it (stub row, the frame loaded, its
// checks, the lines and the header in one commit, then the protocol number),
// one after the other; beside the floor of bench_scrividb, the same header
// and line inserts as bare prepared statements with one commit per entry,
// in the same run. Target: at least half the floor.
// Then the same entries, forced writes off, into a journal that already
// holds 0, 20,000 and 100,000 entries of the register in the year: the
// processor an entry takes (its registration and protocol numbers among
// it) stays within x1.05 of the empty journal's.
// Each measurement runs three times on fresh copies; the fastest counts.
//
// Run from the build folder (Release): bench/bench_partita_salva [entries]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "BenchSupport.h"
#include "accounting/journal/PartitaEdit2.h"
#include "dataservices/DataModuleContabF.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "buildfolders/BuildFolders.h"

namespace {

constexpr int Runs = 3;
const QString Source = SourceFolder();

void MakeCompany(const QString& path, bool forcedWrites)
{
    Database db;
    db.SetDatabaseName(path);
    db.SetCreateForcedWrites(forcedWrites);
    db.SetParams({"PAGE_SIZE 4096"});
    db.CreateDatabase();
    RunSqlScriptFolder(db, Source + "/schema/company");
    Transaction tr(&db);
    Query sql(&db, &tr);
    for (const char* fixed : {"INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('06001000001', 3, 'Costi')",
             "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04001000001', 3, 'Fornitori')",
             "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('02001000001', 3, 'IVA acquisti')",
             "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')",
             "INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, NUMEROULTIMOPROTOCOLLO) VALUES ('A', 1, 'Acquisti', 0)",
             "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA, NUMEROPROTOCOLLO, CLIENTE, FORNITORE)"
             " VALUES (5, 'Autofattura', 'A', 1, 1, 0, 0)"}) {
        sql.SetSQL(fixed);
        sql.ExecQuery();
    }
    tr.Commit();
}

TMovimenti Righe()
{
    TMovimenti righe(4);
    righe[0] = {"04001000001", {}, "A", 0, {}, {}, 0, 0, 244, {}};
    righe[1] = {"06001000001", {}, "D", 0, {}, {}, 0, 0, 200, {}};
    righe[2] = {"02001000001", {}, "D", 100, "22", "IVA 22%", 22, 22, 0, {}};
    righe[3] = {"02001000001", {}, "D", 100, "22", "IVA 22%", 22, 22, 0, {}};
    return righe;
}

// The processor time of this thread, in seconds.
double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// Elapsed seconds; `processor`, when given, gets the thread's processor
// seconds.
double TimeFrame(int entries, double* processor = nullptr)
{
    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    TPartitaEdit2Frame frame;
    frame.Hub = hub;
    frame.Modulo = std::make_shared<TDataModuleContabF>(hub);
    frame.Inizializza();
    const TMovimenti righe = Righe();
    Query stub(&hub->IBDatabase1, &hub->IBTransaction1);
    stub.SetSQL("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE)"
                " VALUES (:C, :D, :N, 'C', 5)");
    QElapsedTimer timer;
    timer.start();
    const double processorBefore = ThreadSeconds();
    for (int i = 1; i <= entries; ++i) {
        stub.ParamByName("C").SetInteger(i);
        stub.ParamByName("D").SetDate(QDate(2026, 3, 1).addDays(i % 20));
        stub.ParamByName("N").SetInteger(i);
        stub.ExecQuery();
        hub->IBTransaction1.CommitRetaining();
        frame.SettaPerInserimento(i);
        frame.AggiungiMovimentiSuGriglie(righe);
        if (!frame.Memorizza(QString::number(i), 1))
            std::fprintf(stderr, "entry %d refused\n", i);
    }
    if (processor)
        *processor = ThreadSeconds() - processorBefore;
    return timer.nsecsElapsed() / 1e9;
}

// The floor of bench_scrividb: header and lines as bare prepared inserts,
// the numbers known in advance, one commit per entry.
double TimeFloor(const QString& path, int entries)
{
    Database db;
    db.SetDatabaseName(path);
    db.Open();
    Transaction tr(&db);
    tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Query header(&db, &tr);
    header.SetSQL("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, TIPOREGISTROIVA,"
                  " NREGISTROIVA, NPROTOCOLLO, IMPORTO) VALUES (:C, :D, :N, 'C', 5, 'A', 1, :C, 244)");
    header.Prepare();
    Query line(&db, &tr);
    line.SetSQL("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA,"
                " IMPORTOTOTALE, DESCRIZIONESUPPLEMENTARE) VALUES (:C, :R, :CONTO, :DA, :IMPONIBILE, :IVA, :IMPOSTA,"
                " :TOTALE, NULL)");
    line.Prepare();
    const TMovimenti righe = Righe();
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= entries; ++i) {
        header.ParamByName("C").SetInteger(i);
        header.ParamByName("D").SetDate(QDate(2026, 3, 1).addDays(i % 20));
        header.ParamByName("N").SetInteger(i);
        header.ExecQuery();
        for (int r = 0; r < righe.size(); ++r) {
            const TPNotaMov& riga = righe[r];
            line.ParamByName("C").SetInteger(i);
            line.ParamByName("R").SetInteger(r + 1);
            line.ParamByName("CONTO").SetString(riga.Conto);
            line.ParamByName("DA").SetString(riga.DareAvere);
            line.ParamByName("IMPONIBILE").SetFloat(riga.Imponibile);
            line.ParamByName("IVA").SetInteger(riga.CodiceIva.toInt());
            line.ParamByName("IMPOSTA").SetFloat(riga.Imposta);
            line.ParamByName("TOTALE").SetFloat(riga.ImportoTotale);
            line.ExecQuery();
        }
        tr.CommitRetaining();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    tr.Commit();
    return seconds;
}

// Earlier entries of the register, numbered as the journal numbers them,
// over the year's first two months, written by one block.
void AddEarlierEntries(const QString& path, int entries)
{
    const QString n = QString::number(entries);
    RunBlock(path, {"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN", "  WHILE (I <= " + n + ") DO BEGIN",
                       "    INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE,",
                       "      TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO, IMPORTO)",
                       "    VALUES (1000000 + :I, DATEADD(:I * 59 / (" + n + " + 1) DAY TO DATE '2026-01-01'),",
                       "      :I, 'C', 5, 'A', 1, :I, 244);",
                       "    I = I + 1;", "  END", "END"});
}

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
    const int entries = argc > 1 ? std::atoi(argv[1]) : 500;
    QTemporaryDir work;
    QDir().mkpath(work.filePath("lock"));
    qputenv("FIREBIRD_LOCK", work.filePath("lock").toLocal8Bit());
    const QString program = work.path() + "/prog/";
    SetProgramFolder(program);
    MakeBenchUser(program, program + "run.fdb");
    const QString run = program + "run.fdb";

    std::printf("journal entries of 1 header + 4 lines saved through the edit frame, %d entries, best of %d runs\n",
        entries, Runs);
    std::printf("%-8s %14s %14s %7s\n", "forced", "frame e/s", "floor e/s", "ratio");
    for (const bool forced : {true, false}) {
        const QString model = work.filePath(QString("model-%1.fdb").arg(forced));
        MakeCompany(model, forced);
        double frame = 1e9, floor = 1e9;
        for (int r = 1; r <= Runs; ++r) {
            FreshCopy(model, run);
            frame = std::min(frame, TimeFrame(entries));
            FreshCopy(model, run);
            floor = std::min(floor, TimeFloor(run, entries));
        }
        std::printf("%-8s %14.0f %14.0f %7.2f\n", forced ? "on" : "off", entries / frame, entries / floor, floor / frame);
        std::fflush(stdout);
    }

    std::printf("\nthe same entries over earlier ones of the register in the year (forced writes off): processor an entry\n");
    std::printf("%-8s %14s %7s\n", "earlier", "ms/entry", "ratio");
    double empty = 0;
    for (const int earlier : {0, 20000, 100000}) {
        const QString model = work.filePath(QString("earlier-%1.fdb").arg(earlier));
        MakeCompany(model, false);
        if (earlier > 0)
            AddEarlierEntries(model, earlier);
        double best = 1e9;
        for (int r = 1; r <= Runs; ++r) {
            FreshCopy(model, run);
            double processor = 0;
            TimeFrame(entries, &processor);
            best = std::min(best, processor);
        }
        if (earlier == 0)
            empty = best;
        std::printf("%-8d %14.3f %7.2f\n", earlier, best * 1000 / entries, best / empty);
        std::fflush(stdout);
    }
    return 0;
}

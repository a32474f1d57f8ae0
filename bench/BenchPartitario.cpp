// Ledger and balance speed on a journal where one account has 1,000,000
// lines: entries of 2 lines (the account and a counter-account, some of
// them VAT lines, whose entries carry a protocol number) over four years. Measures the ledger as the journal form
// gets it (computed and written to the work table) for the whole account
// and from a date with its opening row, each with the peak memory it adds
// to the process, the engine's page work per ledger line and its ratio to the engine's own fetch of the ledger's
// data in the same run (the account's lines with their entries, and the
// entries' other lines, unsorted), the ledger computed without writing its
// rows, and the account's balance since the last closing; prints the plan of
// each statement. Each measurement runs three
// times; the fastest counts.
//
// Run from the build folder (Release): bench/bench_partitario [lines]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

#include "BenchSupport.h"
#include "dataservices/CalcolaPartitario.h"
#include "dataservices/MostraPartitario.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "buildfolders/BuildFolders.h"

namespace {

constexpr int Runs = 3;
const QString Source = SourceFolder();
const QString Conto = QStringLiteral("01001000001");

void MakeCompany(const QString& path, int lines)
{
    Database db;
    db.SetDatabaseName(path);
    db.SetCreateForcedWrites(false);
    db.SetParams({"PAGE_SIZE 8192"});
    db.CreateDatabase();
    RunSqlScriptFolder(db, Source + "/schema/company");
    Transaction tr(&db);
    Query fixed(&db, &tr);
    for (const char* sql : {"INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('01001000001', 3, 'Banca')",
             "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04001000001', 3, 'Crediti v/clienti')",
             "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('05001000001', 3, 'Debiti v/fornitori')",
             "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('02005000001', 3, 'IVA')",
             "INSERT INTO CODIVA (CODICE, ALIQUOTA) VALUES (22, 22)",
             "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, DESCRIZIONESINTETICA, AUTOCOMPDESCRSINT, AUTOCOMPNUMDOC)"
             " VALUES (20, 'Incasso', 'Inc.', 1, 1)",
             "INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (30, 'Pagamento')",
             "INSERT INTO LOGCHIUAPECONT (DATACHIUSURA, DATAAPERTURA) VALUES ('12/31/2024', '01/01/2025')"}) {
        fixed.SetSQL(sql);
        fixed.ExecQuery();
    }
    Query header(&db, &tr);
    header.SetSQL("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE,"
                  " DESCRIZIONESUPPLEMENTARE, NDOCUMENTO, NPROTOCOLLO) VALUES (:C, :D, :N, :CAUSALE, :DESCR, :NDOC, :NPROT)");
    Query line(&db, &tr);
    line.SetSQL("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE, CODICEIVA,"
                " IMPOSTA) VALUES (:C, :R, :CONTO, :DA, :TOTALE, :IVA, :IMPOSTA)");
    const char* const counterAccounts[] = {"04001000001", "05001000001", "02005000001"};
    for (int i = 1; i <= lines; ++i) {
        const bool incasso = i % 2 == 0;
        header.ParamByName("C").SetInteger(i);
        header.ParamByName("D").SetDate(QDate(2023, 1, 1).addDays(i % 1460));
        header.ParamByName("N").SetInteger(i / 1460 + 1);
        header.ParamByName("CAUSALE").SetInteger(incasso ? 20 : 30);
        header.ParamByName("DESCR").SetString(QString("Movimento %1").arg(i));
        header.ParamByName("NDOC").SetString(QString::number(i));
        if (i % 3 == 2)
            header.ParamByName("NPROT").SetInteger(i / 3 + 1);
        else
            header.ParamByName("NPROT").SetNull();
        header.ExecQuery();
        const double amount = (i % 10000) / 100.0 + 1;
        for (int r = 1; r <= 2; ++r) {
            const bool own = (r == 1) == incasso;
            const char* other = counterAccounts[i % 3];
            line.ParamByName("C").SetInteger(i);
            line.ParamByName("R").SetInteger(r);
            line.ParamByName("CONTO").SetString(own ? Conto : QString(other));
            line.ParamByName("DA").SetString(r == 1 ? "D" : "A");
            line.ParamByName("TOTALE").SetFloat(amount);
            if (!own && i % 3 == 2) {
                line.ParamByName("IVA").SetInteger(22);
                line.ParamByName("IMPOSTA").SetFloat(amount);
            } else {
                line.ParamByName("IVA").SetNull();
                line.ParamByName("IMPOSTA").SetNull();
            }
            line.ExecQuery();
        }
    }
    tr.Commit();
}

// Resident memory of the process in MB: now, or the peak since the last
// ResetPeak ("VmHWM").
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

// Linux restarts the peak from the current size when "5" is written here.
void ResetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

template <typename F>
double Best(F&& f)
{
    double best = 1e9;
    for (int r = 0; r < Runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// The engine's page work on the database since it opened it: pages fetched
// from its cache, pages changed, pages written to the file. Unlike times,
// these do not depend on the machine's load.
struct PageCounts {
    qint64 fetches = 0, marks = 0, writes = 0;
};

PageCounts ReadPageCounts(Database& db)
{
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("SELECT MON$PAGE_FETCHES, MON$PAGE_MARKS, MON$PAGE_WRITES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0");
    q.Open();
    const PageCounts counts {q.Fields(0).AsInt64(), q.Fields(1).AsInt64(), q.Fields(2).AsInt64()};
    q.Close();
    tr.Commit();
    return counts;
}

void PrintPlan(Database& db, const QString& what, const QString& sql)
{
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL(sql);
    std::printf("%s:\n%s\n", qPrintable(what), qPrintable(q.Plan().trimmed()));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir work;
    QDir().mkpath(work.filePath("lock"));
    qputenv("FIREBIRD_LOCK", work.filePath("lock").toLocal8Bit());
    const QString program = work.path() + "/prog/";
    SetProgramFolder(program);
    const QString company = work.filePath("company.fdb");
    QElapsedTimer build;
    build.start();
    MakeCompany(company, lines);
    MakeBenchUser(program, company);
    std::printf("journal: %d entries of 2 lines, %d lines on account %s (built in %.1f s)\n", lines, lines,
        qPrintable(Conto), build.nsecsElapsed() / 1e9);

    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(1);
    TDataModuleContabF module(hub);
    Database& db = hub->IBDatabase1;
    // The floor under the ledger: the engine fetching the ledger's data in
    // two plain statements, unsorted, with nothing done to the rows.
    auto fetchOnly = [&](const QString& sql, const QDate& from = {}) {
        return Best([&] {
            Transaction tr(&db);
            Query q(&db, &tr);
            q.SetSQL(sql);
            if (from.isValid())
                q.SQL() << " AND B.DATAREGISTRAZIONE>=:DATAINIZIO";
            q.ParamByName("CONTO").SetString(Conto);
            if (from.isValid())
                q.ParamByName("DATAINIZIO").SetDate(from);
            int rows = 0;
            for (q.Open(); !q.Eof(); q.Next())
                ++rows;
            tr.Commit();
        });
    };
    auto engine = [&](const QDate& from) {
        return fetchOnly("SELECT A.DAREAVERE, A.IMPORTOTOTALE, A.IMPOSTA, A.CODICEIVA, A.DESCRIZIONESUPPLEMENTARE, A.NRIGA,"
                         " B.CODICEINTERNO, B.DATAREGISTRAZIONE, B.NREGISTRAZIONE, B.DESCRIZIONESUPPLEMENTARE, B.NPROTOCOLLO,"
                         " B.NDOCUMENTO, B.DATADOCUMENTO, B.CAUSALE FROM PNOTAMOV A INNER JOIN PNOTA B ON"
                         " A.CODICEREGISTRAZIONE=B.CODICEINTERNO WHERE A.CONTO=:CONTO", from)
            + fetchOnly("SELECT O.CODICEREGISTRAZIONE, O.NRIGA, O.CONTO, O.DAREAVERE, COALESCE(O.CODICEIVA,0) FROM PNOTAMOV A"
                        " INNER JOIN PNOTA B ON A.CODICEREGISTRAZIONE=B.CODICEINTERNO INNER JOIN PNOTAMOV O ON"
                        " O.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE+0 WHERE A.CONTO=:CONTO AND O.CONTO IS DISTINCT FROM :CONTO",
                from);
    };
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TMostraPartitario mostra(nullptr, module);
    auto ledger = [&](const char* what, const QDate& from) {
        mostra.DataInizio = from;
        mostra.TotaliIniziali = from.isValid();
        malloc_trim(0); // what an earlier measurement freed goes back to the system
        const double before = ProcessMemory("VmRSS:");
        ResetPeak();
        const PageCounts pagesBefore = ReadPageCounts(db);
        const double seconds = Best([&] { mostra.Esegui(Conto); });
        const double peak = ProcessMemory("VmHWM:") - before;
        const PageCounts pagesAfter = ReadPageCounts(db);
        const double floor = engine(from);
        const PageCounts pagesEngine = ReadPageCounts(db);
        const TPartitario partitario = mostra.OttieniPartitario();
        std::printf("%-44s %8.3f s  %6.0f MB peak above the %4.0f MB before  engine %6.3f s  ratio %.2f  (%d lines,"
                    " debit %.2f, credit %.2f)\n",
            what, seconds, peak, before, floor, seconds / floor, int(partitario.NumeroRighe), partitario.TotaleDare,
            partitario.TotaleAvere);
        const double rows = double(Runs) * std::max(partitario.NumeroRighe, 1);
        std::printf("%-44s pages per ledger line: %.2f fetched, %.3f changed, %.3f written; engine %.2f fetched\n", "",
            (pagesAfter.fetches - pagesBefore.fetches) / rows, (pagesAfter.marks - pagesBefore.marks) / rows,
            (pagesAfter.writes - pagesBefore.writes) / rows, (pagesEngine.fetches - pagesAfter.fetches) / rows);
    };
    // The ledger computed with its rows dropped: what the work table's
    // writes add is the difference.
    {
        TCalcolaPartitario calcolo(module);
        const double seconds = Best([&] {
            TPartitario p;
            module.ResetPartitario(p);
            p.Conto = Conto;
            calcolo.Calcola(p, [](const TPartitario_Riga&) {});
        });
        std::printf("%-44s %8.3f s\n", "ledger computed, rows not written", seconds);
    }
    ledger("ledger of the whole account", QDate());
    ledger("ledger from 01/01/2025 with opening row", QDate(2025, 1, 1));
    double saldo = 0;
    QString segno;
    const double balance = Best([&] { module.CalcolaSaldo(Conto, saldo, segno); });
    std::printf("%-44s %8.3f s  (%.2f %s)\n", "balance since the last closing", balance, saldo, qPrintable(segno));

    std::printf("%-44s %8.3f s\n", "engine count of the account's lines",
        fetchOnly("SELECT COUNT(*) FROM PNOTAMOV WHERE CONTO=:CONTO"));
    PrintPlan(db, "ledger lines with their counter-account candidates (from a date)",
        "SELECT A.DAREAVERE, B.NDOCUMENTO, O.CONTO FROM PNOTAMOV A INNER JOIN PNOTA B ON"
        " A.CODICEREGISTRAZIONE=B.CODICEINTERNO LEFT JOIN PNOTAMOV O ON O.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE"
        " AND O.CONTO IS DISTINCT FROM :CONTO WHERE A.CONTO=:CONTO AND B.DATAREGISTRAZIONE>=:DATAINIZIO ORDER BY"
        " B.DATAREGISTRAZIONE, B.NREGISTRAZIONE, A.NRIGA, B.CODICEINTERNO, O.NRIGA");
    PrintPlan(db, "period totals (balance, opening row)",
        "SELECT SUM(IIF(A.DAREAVERE='D', IIF(B.CODICE IS NULL, CAST(A.IMPORTOTOTALE AS DECIMAL(18,2)),"
        " CAST(A.IMPOSTA AS DECIMAL(18,2))), 0)) FROM PNOTAMOV A LEFT JOIN CODIVA B ON A.CODICEIVA=B.CODICE"
        " INNER JOIN PNOTA C ON A.CODICEREGISTRAZIONE=C.CODICEINTERNO WHERE A.CONTO=:CONTO AND"
        " C.DATAREGISTRAZIONE>=:DATAINIZIO AND C.DATAREGISTRAZIONE<=:DATAFINE");
    PrintPlan(db, "last closing",
        "SELECT FIRST 1 DATACHIUSURA, DATAAPERTURA FROM LOGCHIUAPECONT ORDER BY DATACHIUSURA DESC");
    return 0;
}

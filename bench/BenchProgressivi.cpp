// Stock progressives recalculation speed: 10,000 articles with 100 warehouse
// movements each (1,000,000 movements) and 10 order movements each, in one
// warehouse with one stock opening, on an embedded company database with
// forced writes on, as in production. Every article is recalculated as the
// documents module asks for it (RicalcoloProgMag: its look-ups, both average
// prices and the commit of its row).
//
// Run from the build folder: bench/bench_progressivi [articles]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The opening load counts as one of these: M then runs from 2 to 100 and adds 99 more, 33 each of
// PRC, ACQ and VEN by M modulo 3. They fall 7 days apart from 2024-01-01, so M = 52 lands on
// 2024-12-30, just before the opening, and M = 53 on 2025-01-06.
constexpr int MovementsPerArticle = 100;
// Even M gives an OF row and odd M an OC row, five of each. The ID counter runs on from the
// warehouse movements, so an article uses 110 consecutive numbers across the two tables.
constexpr int OrdersPerArticle = 10;
const QString Source = SourceFolder();

// Runs one statement in its own transaction and commits it, so the next call already finds its
// rows.
void Run(Database& db, const QString& sql)
{
    Transaction tr(&db);
    Query q(&db, &tr);
    // The block that fills the movements refers to its own variables as :ID, :A and :M; with the
    // parameter check on they would be taken for query parameters.
    q.SetParamCheck(false);
    q.SetSQL(sql);
    q.ExecQuery();
    tr.Commit();
}

// Linux gives ru_maxrss in KiB. It is a high-water mark for the whole process and does not fall
// when memory is freed.
long PeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void MakeCompany(const QString& path, int articles)
{
    Database db;
    db.SetDatabaseName(path);
    db.SetParams({"PAGE_SIZE 8192"});
    db.CreateDatabase();
    RunSqlScriptFolder(db, Source + "/schema/company");
    for (const char* sql : {
             "INSERT INTO MAGAZZINI (CODICE, DESCRIZIONE) VALUES (1, 'Sede')",
             "INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 1, '2025-01-01')",
             "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'CausaleApertura', 'APE')",
             "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (2, 'CausaleChiusura', 'CHI')",
             "INSERT INTO CAUMAG1 (CODICE, MOVIMENTAQPRESENTE, MOVIMENTAQALTRICARICHI, AGGIORNAPREZZOMEDIO) VALUES ('APE', 1, 1, '1')",
             "INSERT INTO CAUMAG1 (CODICE, MOVIMENTAQPRESENTE, MOVIMENTAQACQUISTATA, AGGIORNADATAULTIMOACQ, AGGIORNAULTIMOPACQ,"
             " AGGIORNAPREZZOMEDIO) VALUES ('ACQ', 1, 1, '1', '1', '1')",
             "INSERT INTO CAUMAG1 (CODICE, MOVIMENTAQPRESENTE, MOVIMENTAQVENDUTA, AGGIORNADATAULTIMAVEND) VALUES ('VEN', -1, 1, '1')",
             "INSERT INTO CAUMAG1 (CODICE, MOVIMENTAQPRECARICATA) VALUES ('PRC', 1)",
             "INSERT INTO CAUORD (CODICE, INCORDFORCONQORD, INCORDCLICONQORD) VALUES ('OF', 1, 0)",
             "INSERT INTO CAUORD (CODICE, INCORDFORCONQORD, INCORDCLICONQORD) VALUES ('OC', 0, 1)",
         })
        Run(db, sql);
    // Per article: the opening load, then purchases, sales and pre-loads
    // over two years; half of them before the opening.
    Run(db, QString("EXECUTE BLOCK AS DECLARE A INTEGER = 1; DECLARE M INTEGER; DECLARE ID INTEGER = 0; BEGIN"
                    " WHILE (A <= %1) DO BEGIN"
                    "  ID = ID + 1;"
                    "  INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, CAUSALE, QUANTITA, PREZZO, DATA)"
                    "   VALUES (:ID, 1, 'ART' || LPAD(:A, 6, '0'), 'APE', 50, 4, DATE '2025-01-01');"
                    "  M = 2;"
                    "  WHILE (M <= %2) DO BEGIN"
                    "   ID = ID + 1;"
                    "   INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, CAUSALE, QUANTITA, PREZZO, DATA, RIFDATADOC, RIFNRIGADOC)"
                    "    VALUES (:ID, 1, 'ART' || LPAD(:A, 6, '0'), DECODE(MOD(:M, 3), 0, 'ACQ', 1, 'VEN', 'PRC'), MOD(:M, 7) + 1,"
                    "    3 + MOD(:M, 5), DATEADD(:M * 7 DAY TO DATE '2024-01-01'), DATEADD(:M * 7 DAY TO DATE '2024-01-01'), MOD(:M, 4));"
                    "   M = M + 1;"
                    "  END"
                    "  M = 1;"
                    "  WHILE (M <= %3) DO BEGIN"
                    "   ID = ID + 1;"
                    "   INSERT INTO MOVORD (ID, MAGAZZINO, CODICEARTICOLO, CAUSALE, QUANTITAORDINATA, QUANTITAEVASA, NOECOMMERCE, DATA)"
                    "    VALUES (:ID, 1, 'ART' || LPAD(:A, 6, '0'), IIF(MOD(:M, 2) = 0, 'OF', 'OC'), 10, MOD(:M, 3), MOD(:M, 2),"
                    "    DATEADD(:M * 30 DAY TO DATE '2025-01-01'));"
                    "   M = M + 1;"
                    "  END"
                    "  A = A + 1;"
                    " END"
                    " END")
            .arg(articles)
            .arg(MovementsPerArticle)
            .arg(OrdersPerArticle));
    // Firebird does not refresh an index's selectivity as rows are inserted, and these came after
    // the schema was created. Without this the optimizer would plan with figures that predate the
    // movements.
    Run(db, "SET STATISTICS INDEX MOVMAG_ARTICOLO");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ApplyModuleFormats();
    const int articles = argc > 1 ? QString(argv[1]).toInt() : 10000;
    // Declared before the hub and the module, so it is destroyed after them and the folder is
    // removed only once they are gone.
    QTemporaryDir folder;
    const QString path = folder.filePath("progressivi.fdb");

    QElapsedTimer timer;
    timer.start();
    MakeCompany(path, articles);
    // Widened before multiplying, so the product is not computed in int.
    const long movements = long(articles) * MovementsPerArticle;
    std::printf("setup: %d articles, %ld movements, %ld order movements in %.1f s\n", articles, movements,
        long(articles) * OrdersPerArticle, timer.nsecsElapsed() / 1e9);

    auto hub = std::make_shared<TTabXForm>(3);
    hub->SetUserPerNum(1);
    hub->IBDatabase1.SetDatabaseName(path);
    hub->IBDatabase1.Open();
    TDataModuleMagF mag(hub);
    // Already includes the setup's peak: the final figure exceeds this one only if the
    // recalculation needs more than the process has ever held.
    const long before = PeakKiB();

    timer.restart();
    int failed = 0;
    QString error;
    for (int a = 1; a <= articles; ++a) {
        // The code is padded as LPAD does in the setup: article 7 is ART000007 in both. The two
        // agree up to 999,999 articles. The date given lies after the last generated movement,
        // 2025-12-01.
        if (!mag.RicalcoloProgMag("1", "1", "", "31/12/2026", QString("ART%1").arg(a, 6, 10, QChar('0')), "", error))
            ++failed;
    }
    // Read before the check query, which therefore stays out of the timing.
    const double seconds = timer.nsecsElapsed() / 1e9;

    // Begun after the loop, to count the rows the recalculations have committed.
    Transaction tr(&hub->IBDatabase1);
    Query check(&hub->IBDatabase1, &tr);
    check.SetSQL("SELECT COUNT(*) AS N, SUM(QUANTITAPRESENTE) AS Q FROM PROGMAG");
    check.Open();
    std::printf("recalculation: %.1f s, %.0f articles/s, %.0f movements/s; %d failed; %d rows, stock %s\n", seconds,
        articles / seconds, movements / seconds, failed, check.FieldByName("N").AsInteger(), qPrintable(check.FieldByName("Q").AsString()));
    std::printf("peak memory: %.1f MiB (%.1f MiB before the recalculation)\n", PeakKiB() / 1024.0, before / 1024.0);
    // A single failed article makes the exit code 1, so a calling script notices it.
    return failed == 0 ? 0 : 1;
}

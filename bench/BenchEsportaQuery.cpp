// The query tool's export of an answer of 100,000 rows: to a fixed-width
// text file and to an .xlsx workbook through the spreadsheet library. Prints
// the time of each and the growth of the process's resident memory while
// it runs, for a tenth of the rows and for all of them: the text export
// reads the answer forward and writes it row by row, so its memory must not
// grow with the rows. Runs offscreen; prints its figures.
//
//     bench_esporta_query [rows]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "SiblingAbi.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/SiblingLibrary.h"
#include "query/engine/IBFquer.h"
#include "query/export/EsportaQuery.h"
#include "query/form/IBLquery.h"

namespace {

void Fill(Database& db, int rows)
{
    Transaction tr(&db);
    Query statement(&db, &tr);
    statement.SetParamCheck(false);
    statement.SetSQL("CREATE TABLE ESPORTA (ID INTEGER NOT NULL PRIMARY KEY, CODICE VARCHAR(20), DATA DATE, "
                     "IMPORTO DOUBLE PRECISION, DESCRIZIONE VARCHAR(40), NOTE BLOB SUB_TYPE TEXT)");
    statement.ExecQuery();
    tr.Commit();
    statement.SetSQL(QStringList{"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN",
        "  WHILE (I <= " + QString::number(rows) + ") DO BEGIN",
        "    INSERT INTO ESPORTA VALUES (:I, 'C' || LPAD(MOD(:I * 7919, 10000) + 1, 6, '0'),",
        "      DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), MOD(:I * 31, 100000) / 100.0, 'Movimento ' || :I,",
        "      IIF(MOD(:I, 10) = 0, 'nota ' || :I, NULL));",
        "    I = I + 1;",
        "  END",
        "END"});
    statement.ExecQuery();
    tr.Commit();
}

// Resident memory of the process, kilobytes.
long Residente()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

struct Misura {
    double secondi = 0;
    long crescitaKb = 0;
};

// The rows with ID up to `rows`, run through the query form.
void Esegui(TIBLQueryForm& form, int rows)
{
    form.TabIntTmp()[0].Condizione = "(ID <= " + QString::number(rows) + ")";
    form.findChild<QPushButton*>("ButtonEseguiInterrogazione")->click();
    form.findChild<QPushButton*>("ButtonRitornaQuery")->click();
}

Misura Testo(TIBLQueryForm& form, const QString& path)
{
    const long prima = Residente();
    long massimo = prima;
    QElapsedTimer clock;
    clock.start();
    RigheRisposta righe(form.Motore());
    OpzioniTesto opzioni;
    opzioni.LunghezzaFissa = true;
    opzioni.Separatore = QStringLiteral("|");
    ScriviTestoRisposta(righe, opzioni, path, [&](int campo) { return form.Motore().TipoRaggruppamento(campo); },
        [&](int scritte) {
            if (scritte % 1000 == 0)
                massimo = std::max(massimo, Residente());
        });
    return {clock.nsecsElapsed() / 1e9, massimo - prima};
}

Misura Foglio(TIBLQueryForm& form, const QString& database, const QString& folder, const QString& name)
{
    SiblingLibrary zentor(QStringLiteral("Zentor"));
    const auto esporta = zentor.Resolve<SiblingExportXls>("ExportXlsXAnsi");
    if (!esporta) {
        std::printf("libZentor.so not found in %s\n", qPrintable(ProgramFolder()));
        return {};
    }
    const long prima = Residente();
    std::atomic<bool> finito = false;
    std::atomic<long> picco = prima;
    // The library works inside the call: the memory is sampled beside it.
    std::thread campione([&] {
        while (!finito) {
            picco = std::max(picco.load(), Residente());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QElapsedTimer clock;
    clock.start();
    const QByteArray sql = form.Motore().UltimoSQL().TestoConValori().toUtf8();
    const int esito = esporta(sql.constData(), database.toUtf8().constData(), folder.toUtf8().constData(),
        name.toUtf8().constData(), nullptr);
    const double secondi = clock.nsecsElapsed() / 1e9;
    finito = true;
    campione.join();
    if (esito < 0)
        std::printf("ExportXlsXAnsi failed: %d\n", esito);
    return {secondi, picco - prima};
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    // The spreadsheet library is built beside the benchmark's folder.
    SetProgramFolder(QFileInfo(QCoreApplication::applicationDirPath() + "/..").canonicalFilePath() + '/');

    QTemporaryDir folder;
    Database db;
    db.SetDatabaseName(folder.filePath("esporta.fdb"));
    db.SetCreateForcedWrites(false);
    db.CreateDatabase();
    QElapsedTimer clock;
    clock.start();
    Fill(db, rows);
    std::printf("table of %d rows made in %.1f s\n", rows, clock.elapsed() / 1000.0);

    Transaction tr(&db);
    tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    db.SetDefaultTransaction(&tr);
    TableDataSet table(&db, &tr);
    table.SetTableName("ESPORTA");
    table.Open();
    TIBLQueryForm form(nullptr, &table, folder.path() + '/', folder.path() + '/', "BENCH", &db, 0);

    for (const int n : {rows / 10, rows}) {
        Esegui(form, n);
        form.Motore().AggTipoRaggruppamento(3, "1");
        const Misura testo = Testo(form, folder.filePath("esporta.txt"));
        std::printf("%7d rows to fixed-width text: %.2f s, resident memory grew by %ld kB while writing (file %lld bytes)\n",
            n, testo.secondi, testo.crescitaKb, QFileInfo(folder.filePath("esporta.txt")).size());
        const Misura foglio = Foglio(form, db.DatabaseName(), folder.path(), QStringLiteral("esporta.xlsx"));
        std::printf("%7d rows to .xlsx (Zentor): %.2f s, resident memory grew by %ld kB (file %lld bytes)\n", n,
            foglio.secondi, foglio.crescitaKb, QFileInfo(folder.filePath("esporta.xlsx")).size());
    }
    return 0;
}

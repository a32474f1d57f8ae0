// Web-order import speed: 2,000 own-shop orders of 5 rows each from a local
// MariaDB server into an embedded company database (forced writes on, as in
// production), beside the floor of the same headers and rows written with
// prepared statements and one commit per order; then the same import from a
// shop whose cart table has no index on the session column, and into a
// company database that already holds 100,000 orders of earlier years.
// Each measurement runs three times on fresh copies; the fastest counts.
//
// Run from the build folder: bench/bench_import [orders] (it starts and stops its own
// MariaDB server on 127.0.0.1:3306).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include "host/Exports.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/odbc/OdbcQuery.h"
#include "platform/sys/ProgramFolder.h"
#include "web/ExportWorkers.h"

namespace {

int Orders = 2000; // or the first argument
constexpr int RowsPerOrder = 5;
constexpr int History = 100000;
constexpr int Runs = 3;
const QString Source = QStringLiteral(DIVIRAVE_SOURCE_DIR);

void RunShopScript(OdbcConnection& connection, const QString& script)
{
    for (const QString& chunk : script.split(";\n")) {
        QStringList lines;
        for (const QString& line : chunk.split('\n')) {
            if (!line.trimmed().startsWith("--"))
                lines << line;
        }
        const QString statement = lines.join('\n').trimmed();
        if (statement.isEmpty())
            continue;
        OdbcQuery query(&connection);
        query.SetSQL(statement);
        query.ExecSQL();
    }
}

QString ReadFile(const QString& name)
{
    QFile file(name);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// A shop database with the given orders (numbers from `first`), 5 rows each;
// with or without the index of the cart table on the session column.
void MakeShop(const QString& name, int first, bool cartIndex = true)
{
    OdbcConnection server;
    server.SetConnectionString("DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=3306;UID=divirave;PWD=divirave;CHARSET=utf8mb4;");
    server.Open();
    OdbcQuery create(&server);
    create.SetSQL("DROP DATABASE IF EXISTS " + name);
    create.ExecSQL();
    create.SetSQL("CREATE DATABASE " + name + " CHARACTER SET utf8mb4");
    create.ExecSQL();
    OdbcConnection shop;
    shop.SetConnectionString("DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=3306;UID=divirave;PWD=divirave;CHARSET=utf8mb4;DATABASE=" + name + ';');
    shop.Open();
    RunShopScript(shop, ReadFile(Source + "/tests/fixtures/commerce.sql"));
    RunShopScript(shop, ReadFile(Source + "/tests/fixtures/joomla.sql"));
    RunShopScript(shop, ReadFile(Source + "/demo/shop-joomla.sql"));
    const char* users[] = {"mrossi", "nicolo.colori", "dangelo.edil", "coop.valdaosta"};
    const char* articles[] = {"VITI-M6", "DADI-M6", "TRAP-18V", "SMALTO-1L", "SEMI-POM"};
    for (int chunk = 0; chunk < Orders; chunk += 500) {
        QStringList orders, rows;
        for (int i = chunk; i < chunk + 500; ++i) {
            const int session = first + i;
            orders << QString("(%1, %1, 'INVIATO', NOW() - INTERVAL 1 HOUR, '%2')").arg(session).arg(users[i % 4]);
            for (int r = 0; r < RowsPerOrder; ++r)
                rows << QString("(%1, 1, '%2', %3, 0, 4.5, 5, 100)").arg(session).arg(articles[r]).arg(r + 1);
        }
        RunShopScript(shop, "INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente) VALUES "
            + orders.join(',') + ";\nINSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, Sconto1,"
            " PrezzoNetto, PrezzoListino, Disp) VALUES " + rows.join(','));
    }
    if (!cartIndex)
        RunShopScript(shop, "DROP INDEX stoinscar_sessione ON stoinscar");
}

// A company database from schema/ and the demo company, forced writes on.
void MakeCompany(const QString& path, const QString& shop)
{
    Database db;
    db.SetDatabaseName(path);
    db.SetParams({"PAGE_SIZE 4096"});
    db.CreateDatabase();
    RunSqlScriptFolder(db, Source + "/schema/company");
    RunSqlScriptFile(db, Source + "/demo/company.sql");
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("UPDATE TABX SET TESTO = :SHOP WHERE NOME = 'COMMERCEDB'");
    q.ParamByName("SHOP").SetString(shop);
    q.ExecQuery();
    q.SetSQL("UPDATE TABX SET TESTO = 'bench_joomla' WHERE NOME = 'JOOMLADB'");
    q.ExecQuery();
    tr.Commit();
}

void MakeUser(const QString& programFolder, const QString& company)
{
    QDir().mkpath(programFolder + "user");
    Database db;
    db.SetDatabaseName(programFolder + "user/user.fdb");
    db.SetParams({"PAGE_SIZE 4096"});
    db.CreateDatabase();
    RunSqlScriptFile(db, Source + "/schema/user/10_utenti.sql");
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("INSERT INTO UTENTI (CODICE, NOMEUTENTE, DITTA) VALUES (1, 'bench', 'BENCH')");
    q.ExecQuery();
    q.SetSQL("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (1, 'BENCH', 'Archivio', :V, 1)");
    q.ParamByName("V").SetString(company);
    q.ExecQuery();
    tr.Commit();
}

// The setup leaves written pages in the shop server's buffer pool and in the
// system's cache; written out before a measurement, they do not compete with
// the synchronous writes being measured (a real shop server has disks of its
// own).
void SettleDisk()
{
    OdbcConnection server;
    server.SetConnectionString("DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=3306;UID=divirave;PWD=divirave;");
    server.Open();
    OdbcQuery query(&server);
    query.SetSQL("SET GLOBAL innodb_max_dirty_pages_pct = 0");
    query.ExecSQL();
    query.SetSQL("SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_pages_dirty'");
    for (int wait = 0; wait < 600; ++wait) {
        query.Open();
        const bool clean = query.Fields(1).AsInteger() == 0;
        query.Close();
        if (clean)
            break;
        QThread::msleep(100);
    }
    query.SetSQL("SET GLOBAL innodb_max_dirty_pages_pct = DEFAULT");
    query.ExecSQL();
    ::sync();
}

// What the process (the embedded database engine included) spent computing;
// the rest of the elapsed time went waiting for the disk and the shop server.
double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Write calls of this process so far (each synchronous page write of the
// engine is one, and so is each write of a file).
qint64 WriteCalls()
{
    QFile io("/proc/self/io");
    io.open(QIODevice::ReadOnly);
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// Statements the shop server has received so far.
qint64 ShopStatements()
{
    OdbcConnection server;
    server.SetConnectionString("DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=3306;UID=divirave;PWD=divirave;");
    server.Open();
    OdbcQuery query(&server);
    query.SetSQL("SHOW GLOBAL STATUS LIKE 'Questions'");
    query.Open();
    return query.Fields(1).AsString().toLongLong();
}

// Pages the engine has written to the company database since it opened it.
qint64 PageWrites(Database& db)
{
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("SELECT MON$PAGE_WRITES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0");
    q.Open();
    const qint64 pages = q.Fields(0).AsInt64();
    q.Close();
    tr.Commit();
    return pages;
}

double TimeImport(const QString& programFolder, const QString& company, const QString& shop)
{
    QFile::remove(programFolder + "user/user.fdb");
    MakeUser(programFolder, company);
    std::vector<char> buffer(DIVIRAVE_RESULT_BUFFER_SIZE, 0);
    SettleDisk();
    // Held open through the import, so that the engine's counters of the
    // database cover it.
    Database db;
    db.SetDatabaseName(company);
    db.Open();
    const qint64 pages = PageWrites(db);
    const qint64 writes = WriteCalls();
    const qint64 shopStatements = ShopStatements();
    QElapsedTimer timer;
    timer.start();
    const double cpu = ProcessCpuSeconds();
    const int length = EseguiImportOrdiniWeb(buffer.data(), 1, "ordini", nullptr);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpuSpent = ProcessCpuSeconds() - cpu;
    std::printf("  %s: %.2f s, of which %.2f s on this process's processors\n", qPrintable(shop), seconds, cpuSpent);
    std::printf("  %s: per order %.2f ms of processor, %.1f page writes, %.1f write calls, %.1f shop statements\n",
        qPrintable(shop), cpuSpent * 1000 / Orders, double(PageWrites(db) - pages) / Orders,
        double(WriteCalls() - writes) / Orders, double(ShopStatements() - shopStatements - 1) / Orders);
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("SELECT COUNT(*) AS N FROM ORDC WHERE RIFNUMWEB IS NOT NULL AND DATADOCUMENTO = CURRENT_DATE");
    q.Open();
    std::printf("  %s: result \"%s\" (%d), %d orders of today\n", qPrintable(shop), buffer.data(), length, q.FieldByName("N").AsInteger());
    q.Close();
    tr.Commit();
    db.Close();
    return seconds;
}

// The floor: the same headers and rows, prepared statements, one commit per order.
double TimeFloor(const QString& path)
{
    Database db;
    db.SetDatabaseName(path);
    db.Open();
    Transaction tr(&db);
    Query header(&db, &tr), row(&db, &tr);
    header.SetSQL("INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE, RIFNUMWEB, RIFDATAWEB)"
                  " VALUES (:ID, 'W', CURRENT_DATE, :N, 'OC', '000123', :WEB, CURRENT_TIMESTAMP)");
    row.SetSQL("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, PREZZOUNITARIO) VALUES (:ID, :R, 'VITI-M6', 2, 4.5)");
    SettleDisk();
    const qint64 pages = PageWrites(db);
    const qint64 writes = WriteCalls();
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= Orders; ++i) {
        header.ParamByName("ID").SetInteger(i);
        header.ParamByName("N").SetString(QString("%1").arg(i, 5, 10, QChar('0')));
        header.ParamByName("WEB").SetInteger(i);
        header.ExecQuery();
        for (int r = 1; r <= RowsPerOrder; ++r) {
            row.ParamByName("ID").SetInteger(i);
            row.ParamByName("R").SetInteger(r);
            row.ExecQuery();
        }
        tr.CommitRetaining();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("  floor: %.2f s, per order %.1f page writes, %.1f write calls\n", seconds,
        double(PageWrites(db) - pages) / Orders, double(WriteCalls() - writes) / Orders);
    return seconds;
}

// 100,000 orders of earlier years, written in one transaction.
void AddHistory(const QString& path)
{
    Database db;
    db.SetDatabaseName(path);
    db.Open();
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE, RIFNUMWEB, RIFDATAWEB)"
             " VALUES (GEN_ID(IDORDCCOUNTER, 1), 'W', :D, :N, 'OC', '000123', :WEB, :D)");
    for (int i = 1; i <= History; ++i) {
        const QDate day = QDate::currentDate().addYears(-1 - i % 5).addDays(-(i % 300));
        q.ParamByName("D").SetDate(day);
        q.ParamByName("N").SetString(QString("%1").arg(i, 6, 10, QChar('0')));
        q.ParamByName("WEB").SetInteger(i);
        q.ExecQuery();
    }
    tr.Commit();
}

// A fresh copy of a prepared company database, so that every repetition
// starts from the same state.
QString FreshCopy(const QString& source, const QString& copy)
{
    QFile::remove(copy);
    QFile::copy(source, copy);
    return copy;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        Orders = std::max(1, QString(argv[1]).toInt() / 500) * 500; // the shop is written 500 orders at a time
    ApplyModuleFormats();
    QTemporaryDir work;
    const QString state = work.filePath("mariadb");
    if (QProcess::execute("bash", {Source + "/tests/fixtures/mariadb.sh", "start", state}) != 0)
        return 1;
    const QString program = work.path() + "/prog/";
    SetProgramFolder(program);

    MakeShop("bench_joomla", 0); // users of the shop
    MakeShop("bench_shop1", 1);
    MakeShop("bench_shop2", History + 1);
    MakeShop("bench_shop3", 1, false);
    MakeCompany(work.filePath("empty.fdb"), "bench_shop1");
    MakeCompany(work.filePath("noindex.fdb"), "bench_shop3");
    MakeCompany(work.filePath("history.fdb"), "bench_shop2");
    AddHistory(work.filePath("history.fdb"));

    // The machine's other work only ever adds time: of three runs of each
    // measurement the fastest is the one that tells about the code.
    std::printf("import of %d orders x %d rows (forced writes on), best of %d runs\n", Orders, RowsPerOrder, Runs);
    double import = 1e9, floor = 1e9, history = 1e9, noIndex = 1e9;
    for (int run = 1; run <= Runs; ++run) {
        import = std::min(import, TimeImport(program, FreshCopy(work.filePath("empty.fdb"), work.filePath("run.fdb")), "bench_shop1"));
        noIndex = std::min(noIndex, TimeImport(program, FreshCopy(work.filePath("noindex.fdb"), work.filePath("run.fdb")), "bench_shop3"));
        floor = std::min(floor, TimeFloor(FreshCopy(work.filePath("empty.fdb"), work.filePath("run.fdb"))));
        history = std::min(history, TimeImport(program, FreshCopy(work.filePath("history.fdb"), work.filePath("run.fdb")), "bench_shop2"));
    }
    std::printf("import, empty company:       %7.1f orders/s (%.2f s)\n", Orders / import, import);
    std::printf("import, cart without index:  %7.1f orders/s (%.2f s)\n", Orders / noIndex, noIndex);
    std::printf("floor (prepared, 1 commit):  %7.1f orders/s (%.2f s)\n", Orders / floor, floor);
    std::printf("ratio import/floor:          %7.2f\n", import / floor);
    std::printf("import, %d orders before: %7.1f orders/s (%.2f s), per-order cost x%.2f\n",
        History, Orders / history, history, history / import);

    QProcess::execute("bash", {Source + "/tests/fixtures/mariadb.sh", "stop", state});
    return 0;
}

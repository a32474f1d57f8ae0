// Web-order import speed: 2,000 own-shop orders of 5 rows each from a local
// MariaDB server into an embedded company database (forced writes on, as in
// production), beside the floor of the same headers and rows written with
// prepared statements and one commit per order (and the floor with the
// customers the spare-parts portal makes, 1.5 an order); then the same
// import from a shop whose cart table has no index on the session column,
// and into a company database that already holds 1,000,000 orders of earlier
// years, whose rows read per order must be those of an empty one; and the
// same number of orders through the OpenCart, PrestaShop and spare-parts
// portal readers, each from a shop made from the tests' fixture and filled
// as the shop's own order code fills it, so that its orders come in without
// a notice (checked: the run fails otherwise); then every reader's orders
// once more with a notice on each, for what a notice costs an order. Beside
// each import, per order: processor time (and the importing thread's
// alone, the rest being the shop's write-back), page writes, the company
// statements run and prepared, the rows the engine read, the notices logged,
// the notes added to the orders, the shop's statements and its server's
// flushes (against those its own checkout makes an order: the run fails
// above them), and where the importing thread waits (its time off the
// processor, by what it waited on).
// A warned run's notices are counted, the first of each kind shown. Every
// reader runs as well with a register of 100,000 customers beside the demo
// company's few, with and without the indexes of the customer lookups. Each
// measurement runs three times on fresh copies; the fastest counts.
//
// Then the own shop, OpenCart and PrestaShop once more as their users have
// the shop's server: on this machine's disk, and a hosted shop's, on a
// server of its own whose flushes do not touch this machine's disk: each
// flush a wait of 4 ms, 20 ms away and 200 ms away (a hosting on another
// continent), OpenCart's and PrestaShop's orders as guests' and as
// registered customers'; each time against the own shop's,
// with the server's flushes and the round trips to it per order.
//
// With --numbering, only the own shop's, OpenCart's and PrestaShop's
// imports into companies whose order line already holds 0, 20,000 and
// 100,000 documents of the year: the processor an order (the importing
// thread's among it) and the rows read, which must stay within x1.05 of the
// empty line's whatever the line's year holds.
//
// Run from the build folder: taskset -c 0,1,2 bench/bench_import [orders]
// [--without-indexes] (it starts and stops its own MariaDB server on
// 127.0.0.1:3306, on the last of the processors it is given, and imports on
// the others: the importing thread alone on the first, the import's other
// threads (the shop's write-back among them) moved to the rest as they
// start, as a machine with processors to spare runs them; with one left
// to the import, the two share it, and the importing thread waits for the
// write-back's turns). The proxy of the shop far away listens on
// 127.0.0.2:3306. The registers
// without the lookup indexes, as older versions made them, are measured only
// when asked: with 100,000 customers a lookup reads them all, and the run
// takes many minutes (that register is measured once, not three times).
// With --readers-only, only the clean and the warned imports of every
// reader with the fixture's register, the floor and the shop as its users
// have it are measured: enough to compare the readers' processor, page
// writes and statements per order, in a fraction of the time. With
// --shop-folder=<folder> the shop's servers keep their data there, not
// beside the company's databases (on a tmpfs InnoDB maps its log into
// memory and never flushes it). With --once each measurement runs once: for
// a profiler, which counts the same whatever the machine does. A profile of
// the importing thread alone, all imports together (the write-back's and
// the server's threads apart):
//   valgrind --tool=callgrind --separate-threads=yes --collect-atstart=no
//     --toggle-collect='EseguiImportOrdiniWeb*' bench/bench_import 500 --readers-only --once
// Its time, each import apart: the importing thread takes each import's
// name while it runs (the shop's, "w" added for the warned run, "@disk",
// "@fl", "@far", "@200" for the shop as its users have it, "@Rd", "@Rfl",
// "@Rfar", "@R200" for its registered customers), and the threads it
// starts take it too; the first thread is the importing one:
//   bench/bench_import 2000 --readers-only --once & perf record -e cpu-clock
//     --call-graph dwarf -t $! ; perf report --sort comm

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "BenchSupport.h"
#include "support/ImportiNegozio.h"
#include "support/RiassuntoAvvisi.h"
#include "host/Exports.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/odbc/OdbcQuery.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/WaitTimes.h"
#include "platform/ui/Dialogs.h"
#include "web/ExportWorkers.h"
#include "buildfolders/BuildFolders.h"

namespace {

int Orders = 2000; // or the first argument
constexpr int RowsPerOrder = 5;
constexpr int History = 1000000;
constexpr int Customers = 100000;
int Runs = 3; // 1 with --once
const QString Source = SourceFolder();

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

// A shop server the benchmark started: its state folder, the address it
// listens on (port 3306) and the file of its process id.
struct ShopServer {
    QString state, host, pidFile;
};
// The server the shops are made on and measured against.
ShopServer Shop;

QString ShopConnection(const QString& database = {})
{
    return "DRIVER={MariaDB Unicode};SERVER=" + Shop.host + ";PORT=3306;UID=divirave;PWD=divirave;CHARSET=utf8mb4;"
        + (database.isEmpty() ? QString() : "DATABASE=" + database + ';');
}

void OpenShop(OdbcConnection& shop, const QString& name)
{
    shop.SetConnectionString(ShopConnection(name));
    shop.Open();
}

// A shop database made from `scripts` (files of the source tree) and the
// statements of `data`, then its orders written 500 at a time:
// `orders(from, to)` gives the statements that write the orders from..to-1
// of the run with their rows.
void MakeShop(const QString& name, const QStringList& scripts, const std::function<QString(int, int)>& orders,
    const QString& data = {})
{
    OdbcConnection server;
    server.SetConnectionString(ShopConnection());
    server.Open();
    OdbcQuery create(&server);
    create.SetSQL("DROP DATABASE IF EXISTS " + name);
    create.ExecSQL();
    create.SetSQL("CREATE DATABASE " + name + " CHARACTER SET utf8mb4");
    create.ExecSQL();
    OdbcConnection shop;
    OpenShop(shop, name);
    for (const QString& script : scripts)
        RunShopScript(shop, ReadFile(Source + '/' + script));
    RunShopScript(shop, data);
    for (int chunk = 0; chunk < Orders; chunk += 500)
        RunShopScript(shop, orders(chunk, chunk + 500));
}

// The demo company's articles, one to a row of every order.
const char* const Articles[] = {"VITI-M6", "DADI-M6", "TRAP-18V", "SMALTO-1L", "SEMI-POM"};

// An own shop with the given orders (numbers from `first`), 5 rows each;
// with or without the index of the cart table on the session column.
void MakeOwnShop(const QString& name, int first, bool cartIndex = true)
{
    const char* users[] = {"mrossi", "nicolo.colori", "dangelo.edil", "coop.valdaosta"};
    MakeShop(name, {"tests/fixtures/commerce.sql", "tests/fixtures/joomla.sql", "demo/shop-joomla.sql"}, [&](int from, int to) {
        QStringList orders, rows;
        for (int i = from; i < to; ++i) {
            const int session = first + i;
            orders << QString("(%1, %1, 'INVIATO', NOW() - INTERVAL 1 HOUR, '%2')").arg(session).arg(users[i % 4]);
            for (int r = 0; r < RowsPerOrder; ++r)
                rows << QString("(%1, 1, '%2', %3, 0, 4.5, 5, 100)").arg(session).arg(Articles[r]).arg(r + 1);
        }
        return "INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente) VALUES "
            + orders.join(',') + ";\nINSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, Sconto1,"
            " PrezzoNetto, PrezzoListino, Disp) VALUES " + rows.join(',');
    });
    if (!cartIndex) {
        OdbcConnection shop;
        OpenShop(shop, name);
        RunShopScript(shop, "DROP INDEX stoinscar_sessione ON stoinscar");
    }
}

// A setting of the company's TABX: user 1's, or shared by every user.
struct Setting {
    QString name, value;
    bool shared = false;
};

// A company database from schema/ and the demo company, forced writes on,
// reading the orders of `shop`; `settings` replace the demo company's.
void MakeCompany(const QString& path, const QString& shop, const QList<Setting>& settings = {})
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
    for (const Setting& setting : settings) {
        q.SetSQL("DELETE FROM TABX WHERE NOME = :NOME");
        q.ParamByName("NOME").SetString(setting.name);
        q.ExecQuery();
        q.SetSQL(QString("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER, 1), :NOME, :TESTO, %1)")
                     .arg(setting.shared ? "NULL" : "1"));
        q.ParamByName("NOME").SetString(setting.name);
        q.ParamByName("TESTO").SetString(setting.value);
        q.ExecQuery();
    }
    tr.Commit();
}

// The setup leaves written pages in the shop server's buffer pool and in the
// system's cache; written out before a measurement, they do not compete with
// the synchronous writes being measured (a real shop server has disks of its
// own).
void SettleDisk()
{
    OdbcConnection server;
    server.SetConnectionString(ShopConnection());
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

// What the thread that runs the import spent computing: the rest of the
// process's is that of the threads it started (the shop's write-back).
double ThreadCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Of it, what the kernel spent on the thread's calls: mostly the company
// database's page writes, whose cost is the machine's (on a virtual
// machine, several times a physical one's), not the reader's.
double ThreadKernelSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// What the importing thread has spent ready to run while another thread
// held its processor (the shop's write-back among them).
double ThreadRunQueueSeconds()
{
    QFile stat("/proc/thread-self/schedstat");
    stat.open(QIODevice::ReadOnly);
    return stat.readAll().split(' ').value(1).toLongLong() / 1e9;
}

// The import's messages on the standard output, its notices counted (of
// each kind the first shown and the number of them), so that thousands of
// warned orders leave the measurements readable. Every question is answered
// "no", as on a console.
class NoticeSummary final : public DialogService {
public:
    void ShowMessage(MessageKind, const QString& text, const QString&) override
    {
        const QStringList lines = RiassuntoAvvisi(text);
        std::printf("  message: %s\n", qPrintable(lines.first()));
        for (const QString& line : lines.mid(1))
            std::printf("    %s\n", qPrintable(line));
    }
    bool Confirm(const QString& text, const QString&) override
    {
        std::printf("  question (answer no): %s\n", qPrintable(ACapoLF(text)));
        return false;
    }
    int Question(const QString& text, const QStringList&, const QString&) override
    {
        std::printf("  question (no answer): %s\n", qPrintable(ACapoLF(text)));
        return -1;
    }
    bool InputQuery(const QString&, const QString& prompt, QString&) override
    {
        std::printf("  input (cancelled): %s\n", qPrintable(prompt));
        return false;
    }
    int ExecModal(QDialog& dialog) override
    {
        std::printf("  window (cancelled): %s\n", qPrintable(dialog.windowTitle()));
        return QDialog::Rejected;
    }
};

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
    server.SetConnectionString(ShopConnection());
    server.Open();
    OdbcQuery query(&server);
    query.SetSQL("SHOW GLOBAL STATUS LIKE 'Questions'");
    query.Open();
    return query.Fields(1).AsString().toLongLong();
}

// The hosted shop's server runs with the slow flushes loaded
// (bench_slowflush, beside this program), each flush replaced by a wait of
// the microseconds this file holds.
QString FlushDelayFile;
void SetFlushDelay(int microseconds)
{
    QFile file(FlushDelayFile);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray::number(microseconds));
}

// A stop signal (SIGTERM, SIGINT, SIGHUP) stops the shop servers the run
// started and removes the folders it made, one in /dev/shm among them, then
// ends the run by that signal: nothing of it stays behind. The handler only
// wakes a thread of its own, which does the work.
class StopCleanup {
public:
    static void Install()
    {
        if (::pipe(pipe_) != 0)
            return;
        std::thread([] {
            char signal = 0;
            while (::read(pipe_[0], &signal, 1) < 0 && errno == EINTR) {
            }
            std::lock_guard<std::mutex> lock(mutex_);
            std::fprintf(stderr, "bench_import: signal %d: stopping its shop servers and removing its folders\n", signal);
            for (const QString& state : servers_) {
                const QByteArray stop = "bash '" + QFile::encodeName(Source) + "/tests/fixtures/mariadb.sh' stop '"
                    + QFile::encodeName(state) + "'";
                if (std::system(stop.constData()) != 0)
                    std::fprintf(stderr, "bench_import: the server of %s may be left running\n", qPrintable(state));
            }
            for (const QString& mount : mounts_)
                QProcess::execute("umount", {mount});
            for (const QString& folder : folders_)
                QDir(folder).removeRecursively();
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }).detach();
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, [](int signal) {
                const char c = char(signal);
                const ssize_t written = ::write(pipe_[1], &c, 1);
                (void)written;
            });
    }
    // Registered before the server starts: a signal during its start stops
    // it too.
    static void Server(const QString& state)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        servers_ << state;
    }
    static void Folder(const QString& folder)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folders_ << folder;
    }
    // A file system mounted inside a folder above: unmounted before the
    // folders go, or its mount point would stay behind.
    static void Mount(const QString& folder)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mounts_ << folder;
    }

private:
    static inline int pipe_[2] = {-1, -1};
    static inline std::mutex mutex_;
    static inline QStringList servers_;
    static inline QStringList folders_;
    static inline QStringList mounts_;
};

// A shop server keeping its data in `state`: on 127.0.0.1, or, given the
// folder of its log, a hosted shop's on an address of its own, its flushes
// as slow as SetFlushDelay says.
std::optional<ShopServer> StartShopServer(const QString& state, const QString& hostedLog = {})
{
    const bool hosted = !hostedLog.isEmpty();
    QDir().mkpath(state);
    StopCleanup::Server(state);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (hosted) {
        QDir().mkpath(hostedLog);
        environment.insert("MARIADB_OPTIONS", "--innodb-log-group-home-dir=" + hostedLog);
        FlushDelayFile = QFileInfo(hostedLog).dir().filePath("flush-delay-us");
        SetFlushDelay(0);
        environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/libbench_slowflush.so");
        environment.insert("BENCH_FLUSH_DELAY_FILE", FlushDelayFile);
    }
    QProcess start;
    start.setProcessEnvironment(environment);
    start.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments {Source + "/tests/fixtures/mariadb.sh", "start", state};
    if (hosted)
        arguments << "own";
    start.start("bash", arguments);
    if (!start.waitForFinished(-1) || start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0)
        return std::nullopt;
    QFile address(state + "/address");
    address.open(QIODevice::ReadOnly);
    return ShopServer {state, QString::fromLatin1(address.readAll().trimmed()), state + "/mysqld.pid"};
}

// A file system of its own in memory (tmpfs) at `folder`, while this lives,
// where the machine lets the benchmark mount one: what a server keeps there
// never touches this machine's disk, and, not being /dev/shm, InnoDB writes
// and flushes its log there as on a disk, not mapping it into memory.
class OwnFileSystem {
public:
    explicit OwnFileSystem(const QString& folder) : folder_(folder)
    {
        QDir().mkpath(folder_);
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", "size=4g", "tmpfs", folder_});
        mounted_ = mount.waitForFinished(-1) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        if (mounted_)
            StopCleanup::Mount(folder_);
    }
    ~OwnFileSystem()
    {
        if (mounted_)
            QProcess::execute("umount", {folder_});
    }
    OwnFileSystem(const OwnFileSystem&) = delete;
    OwnFileSystem& operator=(const OwnFileSystem&) = delete;
    bool Mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// Processor time the shop's server has spent so far: on the import's own
// processor, its share of an import's time is the shop's work, not the
// import's.
double ShopServerCpuSeconds()
{
    QFile pid(Shop.pidFile);
    if (!pid.open(QIODevice::ReadOnly))
        return 0;
    QFile stat("/proc/" + QString::fromLatin1(pid.readAll().trimmed()) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis; utime and stime
    // are the 14th and 15th of the line.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The flushes (fsync, fdatasync) the shop's server makes while it runs,
// counted by the kernel's system-call tracepoints on every thread of the
// server (perf stat, which only counts: the server runs at its speed). A
// MyISAM table's flush shows in none of the server's own counters, which
// count InnoDB's alone. -1 where perf cannot count them.
class ShopFlushes {
public:
    ShopFlushes()
    {
        QFile pid(Shop.pidFile);
        if (!pid.open(QIODevice::ReadOnly))
            return;
        perf_.start("perf", {"stat", "-x", ",", "-e", "syscalls:sys_enter_fsync,syscalls:sys_enter_fdatasync", "-p",
                                QString::fromLatin1(pid.readAll().trimmed())});
        // perf tells nothing once it counts: the time it takes to attach.
        if (perf_.waitForStarted())
            QThread::msleep(300);
    }
    qint64 Counted()
    {
        if (perf_.state() != QProcess::Running)
            return -1;
        // On an interrupt, as on a console's ^C, it tells what it counted.
        ::kill(pid_t(perf_.processId()), SIGINT);
        perf_.waitForFinished();
        qint64 flushes = 0;
        int counted = 0;
        for (const QByteArray& line : perf_.readAllStandardError().split('\n')) {
            const QList<QByteArray> fields = line.split(',');
            bool number = false;
            const qint64 count = fields.value(0).toLongLong(&number);
            if (number && fields.value(2).startsWith("syscalls:")) {
                flushes += count;
                ++counted;
            }
        }
        return counted == 2 ? flushes : -1;
    }

private:
    QProcess perf_;
};

// Every thread of the process on the given processors.
void Pin(const QString& pid, const QString& processors)
{
    QProcess taskset;
    taskset.start("taskset", {"-a", "-p", "-c", processors, pid});
    taskset.waitForFinished();
}

// The processor of the shop's servers, and of the proxy standing for the
// network between them and the import: the last of those the benchmark was
// given; none with one only.
int ShopProcessor = -1;

void PinShopServer()
{
    QFile pid(Shop.pidFile);
    pid.open(QIODevice::ReadOnly);
    if (ShopProcessor >= 0)
        Pin(QString::fromLatin1(pid.readAll().trimmed()), QString::number(ShopProcessor));
}

// Given three processors or more, the importing thread has the first to
// itself while it imports, and the import's other threads (the shop's
// write-back, the read of the states ahead, the engine's own) the others
// but the shop server's, as on a machine with processors to spare. Left to
// the scheduler, the importing thread, woken after each forced write, takes
// whichever of the import's processors is free at that moment, its caches
// cold there; the more so beside the readers' threads, which keep one busy
// now and then. The threads the import starts take the importing thread's
// processor: a watcher moves them to the others within a few milliseconds.
class ImportingThreadAlone {
public:
    ImportingThreadAlone()
    {
        if (Processor < 0)
            return;
        pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
        cpu_set_t alone;
        CPU_ZERO(&alone);
        CPU_SET(Processor, &alone);
        pthread_setaffinity_np(pthread_self(), sizeof alone, &alone);
        Watched = gettid();
    }
    ~ImportingThreadAlone()
    {
        if (Processor < 0)
            return;
        Watched = 0;
        pthread_setaffinity_np(pthread_self(), sizeof before_, &before_);
    }

    // The first of `processors` for the importing thread, the rest for the
    // others.
    static void Start(const QStringList& processors)
    {
        Processor = processors.first().toInt();
        cpu_set_t others;
        CPU_ZERO(&others);
        for (const QString& other : processors.mid(1))
            CPU_SET(other.toInt(), &others);
        std::thread([others] {
            pthread_setaffinity_np(pthread_self(), sizeof others, &others);
            for (;; std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
                const pid_t watched = Watched;
                if (watched == 0)
                    continue;
                for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    const pid_t thread = task.toInt();
                    cpu_set_t current;
                    CPU_ZERO(&current);
                    if (thread != watched && sched_getaffinity(thread, sizeof current, &current) == 0
                        && CPU_ISSET(Processor, &current))
                        sched_setaffinity(thread, sizeof others, &others);
                }
            }
        }).detach();
    }

private:
    static inline int Processor = -1;
    static inline std::atomic<pid_t> Watched = 0;
    cpu_set_t before_;
};

// The shop's server on a processor of its own, as a real shop's server is,
// and the import on the others the benchmark was given: the server's work
// does not take the import's processor.
void SeparateShopServer()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    QStringList processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            processors << QString::number(cpu);
    }
    if (processors.size() < 2) {
        std::printf("one processor only: the shop server shares it with the import (give three: taskset -c 0,1,2)\n");
        return;
    }
    ShopProcessor = processors.last().toInt();
    PinShopServer();
    const QString import = processors.mid(0, processors.size() - 1).join(',');
    Pin(QString::number(getpid()), import);
    if (processors.size() == 2) {
        std::printf("shop server on processor %s, the import on %s\n", qPrintable(processors.last()), qPrintable(import));
        std::printf("the importing thread and the shop's write-back share processor %s (give three for one each:"
                    " taskset -c 0,1,2)\n", qPrintable(import));
        return;
    }
    ImportingThreadAlone::Start(processors.mid(0, processors.size() - 1));
    std::printf("shop server on processor %s, the importing thread on %s, the import's other threads on %s\n",
        qPrintable(processors.last()), qPrintable(processors.first()),
        qPrintable(processors.mid(1, processors.size() - 2).join(',')));
}

// A shop server far away: a proxy listening on an address of its own in
// 127.0.0.0/8, port 3306 (the port the shops' connection string fixes), that
// hands every byte on, each way, half a round trip after it came, to and
// from the shop's server. It counts the round trips: a client's request that
// follows the server's answer (or opens the connection). Its threads are
// the network's, not the import's: they run on the shop server's processor.
class DelayProxy {
public:
    DelayProxy(const char* address, int roundTripMs)
        : delay_(std::chrono::microseconds(roundTripMs * 500)), server_(Address(Shop.host.toLatin1().constData()))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in local = Address(address);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(listener_, 16) != 0) {
            std::printf("proxy on %s:3306 not started: %s\n", address, std::strerror(errno));
            return;
        }
        accepting_ = std::thread([this] {
            // The connections' threads, started by this one, take its processor.
            if (ShopProcessor >= 0) {
                cpu_set_t processor;
                CPU_ZERO(&processor);
                CPU_SET(ShopProcessor, &processor);
                pthread_setaffinity_np(pthread_self(), sizeof processor, &processor);
            }
            Accept();
        });
    }
    ~DelayProxy()
    {
        ::shutdown(listener_, SHUT_RDWR);
        if (accepting_.joinable())
            accepting_.join();
        ::close(listener_);
    }
    qint64 RoundTrips() const { return roundTrips_; }

private:
    // One way of a connection: what came, with when it came, until sent.
    struct Way {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::pair<std::chrono::steady_clock::time_point, QByteArray>> chunks;
        bool ended = false;
    };
    struct Link {
        Link(int c, int s) : client(c), server(s) {}
        ~Link()
        {
            ::close(client);
            ::close(server);
        }
        const int client, server;
        Way toServer, toClient;
        std::atomic<bool> answered {true}; // the last bytes were the server's
    };

    static sockaddr_in Address(const char* address)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(3306);
        ::inet_pton(AF_INET, address, &a.sin_addr);
        return a;
    }
    void Accept()
    {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            ::connect(server, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
            for (int s : {client, server}) {
                const int yes = 1;
                ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            }
            auto link = std::make_shared<Link>(client, server);
            std::thread([this, link, client, server] { Read(client, link->toServer, link.get(), true); }).detach();
            std::thread([this, link, server, client] { Read(server, link->toClient, link.get(), false); }).detach();
            std::thread([this, link, server] { Write(server, link->toServer); }).detach();
            std::thread([this, link, client] { Write(client, link->toClient); }).detach();
        }
    }
    void Read(int from, Way& way, Link* link, bool request)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(from, buffer, sizeof buffer);
            std::lock_guard lock(way.mutex);
            if (got <= 0) {
                way.ended = true;
                way.changed.notify_all();
                return;
            }
            if (request && link->answered.exchange(false))
                ++roundTrips_;
            if (!request)
                link->answered = true;
            way.chunks.emplace_back(std::chrono::steady_clock::now() + delay_, QByteArray(buffer, int(got)));
            way.changed.notify_all();
        }
    }
    void Write(int to, Way& way)
    {
        std::unique_lock lock(way.mutex);
        for (;;) {
            way.changed.wait(lock, [&] { return way.ended || !way.chunks.empty(); });
            if (way.chunks.empty()) {
                ::shutdown(to, SHUT_WR);
                return;
            }
            const auto due = way.chunks.front().first;
            if (std::chrono::steady_clock::now() < due) {
                way.changed.wait_until(lock, due);
                continue;
            }
            const QByteArray bytes = std::move(way.chunks.front().second);
            way.chunks.pop_front();
            lock.unlock();
            for (qsizetype sent = 0; sent < bytes.size();) {
                const ssize_t n = ::write(to, bytes.constData() + sent, size_t(bytes.size() - sent));
                if (n <= 0)
                    break;
                sent += n;
            }
            lock.lock();
        }
    }

    const std::chrono::microseconds delay_;
    const sockaddr_in server_;
    int listener_ = -1;
    std::atomic<qint64> roundTrips_ {0};
    std::thread accepting_;
};

// The one value a select on the company database gives.
qint64 Scalar(Database& db, const QString& select)
{
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL(select);
    q.Open();
    const qint64 value = q.Fields(0).AsInt64();
    q.Close();
    tr.Commit();
    return value;
}

// Pages the engine has written to the company database since it opened it.
qint64 PageWrites(Database& db)
{
    return Scalar(db, "SELECT MON$PAGE_WRITES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0");
}

// Rows the engine has read from the company database's tables, in order
// or by an index, since it opened it.
qint64 RowsRead(Database& db)
{
    return Scalar(db, "SELECT MON$RECORD_SEQ_READS + MON$RECORD_IDX_READS FROM MON$RECORD_STATS WHERE MON$STAT_GROUP = 0");
}

qint64 CountCustomers(Database& db)
{
    return Scalar(db, "SELECT COUNT(*) FROM CLIENTI");
}

// One import: elapsed seconds, and per order the processor spent, the pages
// written to the company database, the rows the engine read and the
// customers it created.
struct Measure {
    double seconds = 1e9, cpuMs = 0, threadCpuMs = 0, threadKernelMs = 0, shopCpuMs = 0, pageWrites = 0, rowsRead = 0, newCustomers = 0, statements = 0,
           notices = 0, notes = 0, shopStatements = 0, shopFlushes = -1, roundTrips = -1;
    // The importing thread's time off the processor per order, and of it
    // what it waited on (by Wait: the company's commits, the shop's server,
    // the write-back's turn) and its time ready to run on a busy processor
    // (which overlaps them).
    double offMs = 0, runQueueMs = 0;
    std::array<double, WaitKinds> waitMs {};
};

// The waits of the importing thread since `before`, per order in ms.
std::array<double, WaitKinds> WaitsSince(const std::array<double, WaitKinds>& before)
{
    std::array<double, WaitKinds> waits = ThreadWaits();
    for (int kind = 0; kind < WaitKinds; ++kind)
        waits[kind] = (waits[kind] - before[kind]) * 1000 / Orders;
    return waits;
}

// "off the processor 2.30 ms: 2.01 commits, 0.05 shop server, 0.10 write-back's turn, 0.14 other; ready 0.03"
QString WaitsText(double offMs, const std::array<double, WaitKinds>& waitMs, double runQueueMs)
{
    double other = offMs;
    for (double wait : waitMs)
        other -= wait;
    return QString("off the processor %1 ms: %2 commits, %3 shop server, %4 write-back's turn, %5 other; %6 ready to run")
        .arg(offMs, 0, 'f', 2)
        .arg(waitMs[size_t(Wait::Commit)], 0, 'f', 2)
        .arg(waitMs[size_t(Wait::Odbc)], 0, 'f', 2)
        .arg(waitMs[size_t(Wait::Handoff)], 0, 'f', 2)
        .arg(other, 0, 'f', 2)
        .arg(runQueueMs, 0, 'f', 2);
}

// "0.00 shop flushes", or why they are not counted.
QString FlushesText(double flushes)
{
    return flushes < 0 ? QString("shop flushes not counted (perf stat)") : QString("%1 shop flushes").arg(flushes, 0, 'f', 2);
}

Measure Faster(const Measure& a, const Measure& b)
{
    return a.seconds <= b.seconds ? a : b;
}

// Orders whose header holds a note: a text kept in a blob, which the engine
// stores on a data page apart from the header's.
const QString OrdersWithANote = "SELECT COUNT(*) FROM ORDC WHERE NOTE IS NOT NULL";

// `proxy`: the proxy the company reaches its shop through, which counts the
// round trips; `phase`: added to the shop's name in the importing thread's.
Measure TimeImport(const QString& programFolder, const QString& company, const QString& shop,
    const DelayProxy* proxy = nullptr, const QString& phase = {})
{
    QFile::remove(programFolder + "user/user.fdb");
    MakeBenchUser(programFolder, company);
    std::vector<char> buffer(DIVIRAVE_RESULT_BUFFER_SIZE, 0);
    SettleDisk();
    // Held open through the import, so that the engine's counters of the
    // database cover it.
    Database db;
    db.SetDatabaseName(company);
    db.Open();
    const qint64 customers = CountCustomers(db);
    const qint64 logged = Scalar(db, "SELECT COUNT(*) FROM LOGERRORI");
    const qint64 notes = Scalar(db, OrdersWithANote);
    const qint64 pages = PageWrites(db);
    const qint64 writes = WriteCalls();
    const qint64 shopStatements = ShopStatements();
    const qint64 rows = RowsRead(db);
    const qint64 roundTrips = proxy ? proxy->RoundTrips() : 0;
    ShopFlushes flushes;
    QElapsedTimer timer;
    timer.start();
    const double cpu = ProcessCpuSeconds();
    const double threadCpu = ThreadCpuSeconds(), threadKernel = ThreadKernelSeconds();
    const double runQueue = ThreadRunQueueSeconds();
    const std::array<double, WaitKinds> waits = ThreadWaits();
    const double shopCpu = ShopServerCpuSeconds();
    const Database::StatementCounts statements = Database::Counts();
    NoticeSummary notices;
    int length = 0;
    // Named after the import while it runs (the kernel keeps 15
    // characters), so that a profile of the whole run tells them apart.
    pthread_setname_np(pthread_self(), QString(shop).remove("bench_").append(phase).left(15).toUtf8().constData());
    {
        const ImportingThreadAlone alone;
        ScopedDialogService summary(notices);
        length = EseguiImportOrdiniWeb(buffer.data(), 1, "ordini", nullptr);
    }
    pthread_setname_np(pthread_self(), "bench_import");
    const Database::StatementCounts statementsAfter = Database::Counts();
    Measure measure;
    measure.seconds = timer.nsecsElapsed() / 1e9;
    if (proxy)
        measure.roundTrips = double(proxy->RoundTrips() - roundTrips) / Orders;
    const qint64 flushed = flushes.Counted();
    measure.shopFlushes = flushed < 0 ? -1 : double(flushed) / Orders;
    measure.waitMs = WaitsSince(waits);
    measure.runQueueMs = (ThreadRunQueueSeconds() - runQueue) * 1000 / Orders;
    const double cpuSpent = ProcessCpuSeconds() - cpu;
    const qint64 rowsRead = RowsRead(db) - rows;
    measure.cpuMs = cpuSpent * 1000 / Orders;
    measure.threadCpuMs = (ThreadCpuSeconds() - threadCpu) * 1000 / Orders;
    measure.threadKernelMs = (ThreadKernelSeconds() - threadKernel) * 1000 / Orders;
    measure.offMs = measure.seconds * 1000 / Orders - measure.threadCpuMs;
    measure.shopCpuMs = (ShopServerCpuSeconds() - shopCpu) * 1000 / Orders;
    measure.pageWrites = double(PageWrites(db) - pages) / Orders;
    measure.rowsRead = double(rowsRead) / Orders;
    measure.newCustomers = double(CountCustomers(db) - customers) / Orders;
    measure.statements = double(statementsAfter.executed - statements.executed) / Orders;
    measure.notices = double(Scalar(db, "SELECT COUNT(*) FROM LOGERRORI") - logged) / Orders;
    measure.notes = double(Scalar(db, OrdersWithANote) - notes) / Orders;
    // The counter's own statement is not the import's.
    measure.shopStatements = double(ShopStatements() - shopStatements - 1) / Orders;
    std::printf("  %s: %.2f s, of which %.2f s on this process's processors\n", qPrintable(shop), measure.seconds, cpuSpent);
    std::printf("  %s: per order %.2f ms of processor (%.2f ms on the importing thread, %.2f of it in the kernel), %.1f page writes,"
                " %.1f write calls, %.1f shop statements (%.2f ms of the shop server's processor)\n",
        qPrintable(shop), measure.cpuMs, measure.threadCpuMs, measure.threadKernelMs, measure.pageWrites, double(WriteCalls() - writes) / Orders,
        measure.shopStatements, measure.shopCpuMs);
    std::printf("  %s: per order %.2f company statements run, %.3f prepared, %.2f rows read, %.2f notices logged,"
                " %.2f notes on the order, %s\n",
        qPrintable(shop), measure.statements, double(statementsAfter.prepared - statements.prepared) / Orders,
        measure.rowsRead, measure.notices, measure.notes, qPrintable(FlushesText(measure.shopFlushes)));
    std::printf("  %s: the importing thread per order %s\n", qPrintable(shop),
        qPrintable(WaitsText(measure.offMs, measure.waitMs, measure.runQueueMs)));
    std::printf("  %s: result \"%s\" (%d), %lld orders of today\n", qPrintable(shop), buffer.data(), length,
        Scalar(db, "SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB IS NOT NULL AND DATADOCUMENTO = CURRENT_DATE"));
    db.Close();
    return measure;
}

// The floor: the same headers and rows, prepared statements, one commit per
// order. With `customers`, the customers the spare-parts portal makes as
// well: a billing customer for every order, and a delivery customer for
// every other one.
Measure TimeFloor(const QString& path, bool customers = false)
{
    Database db;
    db.SetDatabaseName(path);
    db.Open();
    Transaction tr(&db);
    Query header(&db, &tr), row(&db, &tr), customer(&db, &tr);
    customer.SetSQL("INSERT INTO CLIENTI (CODICE, INTESTATARIOFATTURA, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA, TELEFONO1,"
                    " TIPOPREZZO, CF, EMAIL) VALUES (:CODICE, :FATTURA, 'ROSSI MARIO', 'Via Roma, 1', '20100', 'Milano', 'MI',"
                    " '02 111', 3, 'RSSMRA80A01F205X', 'cliente@example.it')");
    header.SetSQL("INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE, RIFNUMWEB, RIFDATAWEB)"
                  " VALUES (:ID, 'W', CURRENT_DATE, :N, 'OC', '000123', :WEB, CURRENT_TIMESTAMP)");
    row.SetSQL("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, PREZZOUNITARIO) VALUES (:ID, :R, 'VITI-M6', 2, 4.5)");
    SettleDisk();
    const qint64 pages = PageWrites(db);
    const qint64 writes = WriteCalls();
    const ImportingThreadAlone alone;
    const double cpu = ThreadCpuSeconds();
    const double runQueue = ThreadRunQueueSeconds();
    const std::array<double, WaitKinds> waits = ThreadWaits();
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= Orders; ++i) {
        header.ParamByName("ID").SetInteger(i);
        header.ParamByName("N").SetString(QString("%1").arg(i, 5, 10, QChar('0')));
        header.ParamByName("WEB").SetInteger(i);
        header.ExecQuery();
        for (int c = 0; customers && c <= i % 2; ++c) {
            const QString code = QString("F%1").arg(i, 8, 10, QChar('0'));
            customer.ParamByName("CODICE").SetString(c == 0 ? code : code + "_1");
            customer.ParamByName("FATTURA").SetValue(c == 0 ? QVariant() : QVariant(code));
            customer.ExecQuery();
        }
        for (int r = 1; r <= RowsPerOrder; ++r) {
            row.ParamByName("ID").SetInteger(i);
            row.ParamByName("R").SetInteger(r);
            row.ExecQuery();
        }
        tr.CommitRetaining();
    }
    Measure measure;
    measure.seconds = timer.nsecsElapsed() / 1e9;
    measure.threadCpuMs = (ThreadCpuSeconds() - cpu) * 1000 / Orders;
    measure.offMs = measure.seconds * 1000 / Orders - measure.threadCpuMs;
    measure.waitMs = WaitsSince(waits);
    measure.runQueueMs = (ThreadRunQueueSeconds() - runQueue) * 1000 / Orders;
    measure.pageWrites = double(PageWrites(db) - pages) / Orders;
    std::printf("  floor%s: %.2f s, per order %.1f page writes, %.1f write calls, %s\n", customers ? " with customers" : "",
        measure.seconds, measure.pageWrites, double(WriteCalls() - writes) / Orders,
        qPrintable(WaitsText(measure.offMs, measure.waitMs, measure.runQueueMs)));
    return measure;
}

// The orders of earlier years, written by one block in one transaction.
void AddHistory(const QString& path)
{
    RunBlock(path, {"EXECUTE BLOCK AS", "  DECLARE I INTEGER = 1; DECLARE D DATE;", "BEGIN",
                       "  WHILE (I <= " + QString::number(History) + ") DO BEGIN",
                       "    D = DATEADD(-(MOD(I, 5) + 1) YEAR TO CURRENT_DATE) - MOD(I, 300);",
                       "    INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE, RIFNUMWEB, RIFDATAWEB)",
                       "    VALUES (GEN_ID(IDORDCCOUNTER, 1), 'W', :D, LPAD(:I, 7, '0'), 'OC', '000123', :I, :D);",
                       "    I = I + 1;", "  END", "END"});
}

// `documents` orders of the import's line in this year, dated from its first
// day to today in the order of their numbers, none of them a web order:
// written by one block in one transaction.
void AddYearOfLine(const QString& path, int documents)
{
    const QString n = QString::number(documents);
    RunBlock(path, {"EXECUTE BLOCK AS", "  DECLARE I INTEGER = 1;", "  DECLARE PRIMO DATE;", "  DECLARE GIORNI INTEGER;", "BEGIN",
                       "  PRIMO = CAST(EXTRACT(YEAR FROM CURRENT_DATE) || '-01-01' AS DATE);",
                       "  GIORNI = EXTRACT(YEARDAY FROM CURRENT_DATE) + 1;", "  WHILE (I <= " + n + ") DO BEGIN",
                       "    INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE)",
                       "    VALUES (GEN_ID(IDORDCCOUNTER, 1), 'W', DATEADD(:I * :GIORNI / (" + n + " + 1) DAY TO :PRIMO),",
                       "      LPAD(:I, MAXVALUE(5, CHAR_LENGTH(:I)), '0'), 'OC', '000123');",
                       "    I = I + 1;", "  END", "END"});
}

// 100,000 customers beside the company's own, written by one block: one in
// fifty a foreign company (VAT number of its country), of the rest those of
// even number Italian companies (VAT number with its check digit, the same
// as tax code), the others persons (tax code only). The six letters of a
// tax code spell the customer's number, so no two are the same; the places
// of birth are ones no order's customer has, nor does any order's customer
// have a VAT number. Codes are "C" and eight digits: outside every range
// the readers number their new customers in.
void AddCustomers(const QString& path)
{
    Database db;
    db.SetDatabaseName(path);
    db.Open();
    Transaction tr(&db);
    Query block(&db, &tr);
    block.SetParamCheck(false);
    block.SQL() << "EXECUTE BLOCK AS"
                << "  DECLARE I INTEGER = 1; DECLARE K INTEGER; DECLARE N INTEGER; DECLARE D INTEGER; DECLARE S INTEGER;"
                << "  DECLARE PIVA VARCHAR(11); DECLARE CFIS VARCHAR(16);"
                << "BEGIN"
                << "  WHILE (I <= " + QString::number(Customers) + ") DO BEGIN"
                << "    PIVA = LPAD(MOD(I * 7919, 9999999), 7, '0') || LPAD(MOD(I, 100) + 1, 3, '0');"
                << "    S = 0; K = 1;"
                << "    WHILE (K <= 10) DO BEGIN"
                << "      D = CAST(SUBSTRING(PIVA FROM K FOR 1) AS INTEGER);"
                << "      IF (MOD(K, 2) = 0) THEN D = IIF(D * 2 > 9, D * 2 - 9, D * 2);"
                << "      S = S + D; K = K + 1;"
                << "    END"
                << "    PIVA = PIVA || MOD(10 - MOD(S, 10), 10);"
                << "    CFIS = ''; N = I; K = 1;"
                << "    WHILE (K <= 6) DO BEGIN"
                << "      CFIS = CFIS || SUBSTRING('BCDFGHJKLMNPQRSTVWXYZ' FROM MOD(N, 21) + 1 FOR 1);"
                << "      N = N / 21; K = K + 1;"
                << "    END"
                << "    CFIS = CFIS || LPAD(MOD(I, 60) + 40, 2, '0') || SUBSTRING('ABCDEHLMPRST' FROM MOD(I, 12) + 1 FOR 1)"
                << "      || LPAD(MOD(I, 28) + 1 + IIF(MOD(I, 3) = 0, 40, 0), 2, '0') || SUBSTRING('ABCDE' FROM MOD(I, 5) + 1 FOR 1)"
                << "      || LPAD(MOD(I * 37, 999) + 1, 3, '0') || SUBSTRING('ABCDEFGHIJKLMNOPQRSTUVWXYZ' FROM MOD(I * 11, 26) + 1 FOR 1);"
                << "    INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA, TELEFONO1, EMAIL, CONTO, PI, PIESTERA, CF)"
                << "    VALUES ('C' || LPAD(:I, 8, '0'), IIF(MOD(:I, 2) = 0, 'Ditta ', 'Cliente ') || :I,"
                << "      'Via Roma ' || MOD(:I, 200), LPAD(MOD(:I, 99999), 5, '0'), 'Città ' || MOD(:I, 997), 'MI',"
                << "      '02 ' || LPAD(:I, 7, '0'), 'cliente' || :I || '@example.com', '01' || LPAD(:I, 9, '0'),"
                << "      IIF(MOD(:I, 50) <> 0 AND MOD(:I, 2) = 0, :PIVA, NULL),"
                << "      IIF(MOD(:I, 50) = 0, 'DE' || LPAD(MOD(:I * 7919, 999999999), 9, '0'), NULL),"
                << "      IIF(MOD(:I, 50) = 0, NULL, IIF(MOD(:I, 2) = 0, :PIVA, :CFIS)));"
                << "    I = I + 1;"
                << "  END"
                << "END";
    block.ExecQuery();
    tr.Commit();
}

const char* const LookupIndexes[] = {"CLIENTI_PI_MAIUSCOLO", "CLIENTI_PIESTERA_MAIUSCOLO", "CLIENTI_CF_MAIUSCOLO"};

// A company database as older versions made it: without the indexes of
// the customer lookups.
void DropLookupIndexes(const QString& path)
{
    Database db;
    db.SetDatabaseName(path);
    db.Open();
    for (const char* index : LookupIndexes) {
        Transaction tr(&db);
        Query drop(&db, &tr);
        drop.SetSQL(QString("DROP INDEX ") + index);
        drop.ExecQuery();
        tr.Commit();
    }
}

// The customer registers every reader is measured with: the demo company's
// few customers or 100,000 more, with or without the lookup indexes.
struct Register {
    const char* label;
    bool customers, indexes;
};
const Register Registers[] = {{"fixture", false, true}, {"100000", true, true}, {"fixture, no indexes", false, false},
    {"100000, no indexes", true, false}};

// The company database `company` with the given register, made beside it.
QString WithRegister(const QString& company, const Register& reg)
{
    if (!reg.customers && reg.indexes)
        return company;
    const QString copy = company.chopped(4) + (reg.customers ? "-customers" : "") + (reg.indexes ? "" : "-noindexes") + ".fdb";
    QFile::copy(company, copy);
    if (reg.customers)
        AddCustomers(copy);
    if (!reg.indexes)
        DropLookupIndexes(copy);
    return copy;
}

// A fresh copy of a prepared company database, so that every repetition
// starts from the same state. Every copy is a file of its own, kept to the
// end: a file deleted just before a measurement has its blocks discarded by
// a file system mounted with online discard while the measured import waits
// for its synchronous writes (the 100,000-order copy held back whichever
// import came after it).
QString FreshCopy(const QString& source)
{
    static int copies = 0;
    const QString copy = QFileInfo(source).dir().filePath(QString("run%1.fdb").arg(++copies));
    QFile::copy(source, copy);
    return copy;
}

// The shop's server reached at `host` (a proxy's address), in a fresh copy
// of the company database.
QString CompanyReaching(const QString& company, const QString& host)
{
    const QString copy = FreshCopy(company);
    Database db;
    db.SetDatabaseName(copy);
    db.Open();
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("UPDATE TABX SET TESTO = :HOST WHERE NOME = 'HOSTDB'");
    q.ParamByName("HOST").SetString(host);
    q.ExecQuery();
    tr.Commit();
    return copy;
}

// Another reader of web orders: the shop it reads, made from the tests'
// fixture, and the settings of the company that reads it. Its orders come
// from four returning customers, with the rows of the own shop's orders.
struct OtherReader {
    QString label;
    QString shop;
    QString fixture;
    QString shopData; // the shop's own customers and products
    QString reset;    // puts the orders back as they were before an import
    QList<Setting> settings;
    std::function<QString(int, int)> orders;
    bool makesCustomers = false; // measured against the floor with customers too
    // Give every order a notice, and take it back.
    QString warn {}, unwarn {};
    // Make every order one of a registered customer, and a guest's again.
    QString registered {}, guests {};
};

// The shop server's flushes an order as the shop's own checkout writes it:
// each order's statements by themselves, one after the other, in a
// database of the shop's of its own. -1 where perf cannot count them.
double CheckoutFlushes(const OtherReader& reader)
{
    constexpr int orders = 20;
    const QString name = reader.shop + "_checkout";
    MakeShop(name, {"tests/fixtures/" + reader.fixture}, [](int, int) { return QString(); }, reader.shopData);
    qint64 flushed = -1;
    {
        OdbcConnection shop;
        OpenShop(shop, name);
        ShopFlushes flushes;
        for (int i = 0; i < orders; ++i)
            RunShopScript(shop, reader.orders(i, i + 1));
        flushed = flushes.Counted();
    }
    OdbcConnection server;
    server.SetConnectionString(ShopConnection());
    server.Open();
    RunShopScript(server, "DROP DATABASE " + name);
    return flushed < 0 ? -1 : double(flushed) / orders;
}

// A returned article on every order of a shop with the own shop's cart: a
// row with a negative quantity, imported and logged. Run twice, the cart is
// as before.
const QString ReturnedArticle = "UPDATE stoinscar SET Quantita = -Quantita WHERE CodiceProdotto = 'SEMI-POM'";

struct Person {
    const char *firstName, *lastName, *taxCode;
};
const Person People[] = {{"Mario", "Rossi", "RSSMRA80A01F205X"}, {"Anna", "Bianchi", "BNCNNA85C41L219Y"},
    {"Luca", "D''Angelo", "DNGLCU75D10H501Z"}, {"Giulia", "Conti", "CNTGLI85M41F205Z"}};

// The settings of the OpenCart and PrestaShop readers as the tests give them.
QList<Setting> ShopSettings(const QString& shop, const QString& kind, const QList<Setting>& more)
{
    QList<Setting> settings {{"JOOMLADB", shop}, {"WEBMODOORDINI", kind}, {"WPOCIDLINGUA", "1"}, {"WPOCCAUTRAS", "VENDITA"},
        {"InizioRangeClienti1", "1000", true}, {"FineRangeClienti1", "4999", true}, {"InizioRangeClienti2", "5000", true},
        {"FineRangeClienti2", "5999", true}};
    return settings + more;
}

// The columns of an OpenCart order its checkout writes that the
// measurement does not vary, and their values.
const QPair<QString, QString> OpenCartOrderColumns {
    "invoice_prefix, store_name, store_url, customer_group_id, fax, payment_company, payment_company_id, payment_tax_id,"
    " payment_address_2, payment_zone, payment_address_format, payment_method, shipping_company, shipping_address_2,"
    " shipping_country_id, shipping_zone, shipping_address_format, shipping_method, shipping_code, comment, affiliate_id,"
    " commission, language_id, currency_id, currency_code, ip, forwarded_ip, user_agent, accept_language",
    "'INV-00', 'Negozio', 'http://negozio.example/', 1, '', '', '', '', '', 'Milano', '', 'Contrassegno', '', '', 105,"
    " 'Milano', '', 'Corriere', 'flat.flat', '', 0, 0, 1, 1, 'EUR', '127.0.0.1', '', 'Mozilla/5.0', 'it-IT'"};

QList<OtherReader> OtherReaders()
{
    OtherReader openCart {"OpenCart", "bench_opencart", "opencart.sql", {},
        "UPDATE `order` SET order_status_id = 1;\nDELETE FROM order_history",
        ShopSettings("bench_opencart", "2",
            {{"WPOCIDSTATO", "1"}, {"WPOCIDSTATOFINALE", "2"}, {"WPOCIDBBOC", "bank_transfer"}, {"WPOCIDBBVELMORA", "3"},
                {"WPOCIDPPOC", "pp_standard"}, {"WPOCIDPPVELMORA", "4"}, {"WPOCIDCONTROC", "cod"}, {"WPOCIDCONTRVELMORA", "1"},
                {"WPOCCONTOCLIENTE", "01010000001"}, {"WPOCPORTO", "FRANCO"}, {"WPOCVETTORE", "BRT"}}),
        [](int from, int to) {
            const double subTotal = 9 * RowsPerOrder, shipping = 7.5;
            const double tax22 = (9 * (RowsPerOrder - 1) + shipping) * 0.22, tax10 = 0.9;
            const double total = subTotal + shipping + tax22 + tax10;
            const std::tuple<const char*, const char*, double, int> totalLines[] = {{"sub_total", "Subtotale", subTotal, 1},
                {"shipping", "Spedizione", shipping, 3}, {"tax", "IVA 22%", tax22, 5}, {"tax", "IVA 10%", tax10, 5},
                {"total", "Totale", total, 9}};
            QStringList orders, rows, totals;
            for (int i = from + 1; i <= to; ++i) {
                const Person& p = People[i % 4];
                orders << QString("(%1, 1, NOW() - INTERVAL 1 HOUR, NOW(), 0, '%2', '%3', 'cliente%4@example.it', '02 1234567',"
                                  " 'cod', '%2', '%3', '%5', 'Via Roma 1', 'Milano', '20100', 'Italia', 105, 1, '%2', '%3',"
                                  " 'Via Dante 5', 'Milano', '20121', 'Italia', 1, %6, " + OpenCartOrderColumns.second + ")")
                              .arg(i)
                              .arg(p.firstName, p.lastName)
                              .arg(i % 4)
                              .arg(p.taxCode)
                              .arg(total);
                // The unit tax charged at each product's rate; the shipping
                // taxed at 22 %, and the order's total with all of it.
                for (int r = 0; r < RowsPerOrder; ++r)
                    rows << QString("(%1, %2, 'Articolo %3', '%3', 2, 4.5, 9, %4, 0)")
                                .arg(i)
                                .arg(r + 1)
                                .arg(Articles[r])
                                .arg(r + 1 < RowsPerOrder ? "0.99" : "0.45");
                // The totals as the checkout writes them, in the order of
                // their sort orders: the products, the shipping, a tax line
                // per rate titled by the rate's name, the total.
                for (const auto& [code, title, value, sortOrder] : totalLines)
                    totals << QString("(%1, '%2', '%3', '%4', %5, %6)")
                                  .arg(i)
                                  .arg(code, title, FormatFloat("0.00", value) + "€")
                                  .arg(value)
                                  .arg(sortOrder);
            }
            return "INSERT INTO `order` (order_id, order_status_id, date_added, date_modified, customer_id, firstname,"
                   " lastname, email, telephone, payment_code, payment_firstname, payment_lastname, payment_person_id,"
                   " payment_address_1, payment_city, payment_postcode, payment_country, payment_country_id, payment_zone_id,"
                   " shipping_firstname, shipping_lastname, shipping_address_1, shipping_city, shipping_postcode,"
                   " shipping_country, shipping_zone_id, total, " + OpenCartOrderColumns.first + ") VALUES "
                + orders.join(',') + ";\nINSERT INTO order_product (order_id, product_id, name, model, quantity, price, total, tax,"
                " reward) VALUES " + rows.join(',') + ";\nINSERT INTO order_total (order_id, code, title, text, value, sort_order)"
                " VALUES " + totals.join(',');
        }};
    // Products 1 to 5 are the articles, at 22 % but the last at 10 %,
    // weighed in the shop's class (kilograms), as its admin saves them. The
    // 22 % ones and the shipping are of a class of that rate alone (the
    // fixture's class 9 adds an eco fee to it).
    QStringList products;
    for (int r = 0; r < RowsPerOrder; ++r)
        products << QString("(%1, '%2', '', '', '', '', '', '', '', 7, 0, %3, CURDATE(), 0.5, 1, 1, NOW(), NOW())")
                        .arg(r + 1)
                        .arg(Articles[r])
                        .arg(r + 1 < RowsPerOrder ? 11 : 10);
    // Order i's guest as a registered customer (i % 4 + 1) with the
    // account's address, as the shop's registration writes them: the same
    // person, found in the company by the tax code.
    QStringList accounts, accountAddresses;
    for (int c = 1; c <= 4; ++c) {
        const Person& p = People[c - 1];
        accounts << QString("(%1, 0, '%2', '%3', 'cliente%4@example.it', '02 1234567', '', 'x', 'y', '', '', 0, %1, 1,"
                            " '127.0.0.1', 1, 1, '', NOW())")
                        .arg(c)
                        .arg(p.firstName, p.lastName)
                        .arg(c - 1);
        accountAddresses << QString("(%1, %1, '%2', '%3', '', '', '', '%4', 'Via Roma 1', '', 'Milano', '20100', 105, 1)")
                                .arg(c)
                                .arg(p.firstName, p.lastName, p.taxCode);
    }
    openCart.registered = "UPDATE `order` SET customer_id = order_id % 4 + 1";
    openCart.guests = "UPDATE `order` SET customer_id = 0";
    // A weight class the shop no longer has: the order's weight is not written, and told.
    openCart.warn = "UPDATE product SET weight_class_id = 0";
    openCart.unwarn = "UPDATE product SET weight_class_id = 1";
    // The shop keeps the tax code, as the common extension of OpenCart does.
    openCart.shopData = "ALTER TABLE `order` ADD payment_person_id VARCHAR(32) NOT NULL DEFAULT '';\n"
                        "ALTER TABLE address ADD person_id VARCHAR(32) NOT NULL DEFAULT '';\n"
                        "INSERT INTO tax_rule (tax_class_id, tax_rate_id, based, priority) VALUES (11, 1, 'payment', 1);\n"
                        "INSERT INTO customer (customer_id, store_id, firstname, lastname, email, telephone, fax, password, salt,"
                        " cart, wishlist, newsletter, address_id, customer_group_id, ip, status, approved, token, date_added)"
                        " VALUES " + accounts.join(',') + ";\n"
                        "INSERT INTO address (address_id, customer_id, firstname, lastname, company, company_id, tax_id,"
                        " person_id, address_1, address_2, city, postcode, country_id, zone_id) VALUES "
        + accountAddresses.join(',') + ";\n"
                        "INSERT INTO product (product_id, model, sku, upc, ean, jan, isbn, mpn, location, stock_status_id,"
                        " manufacturer_id, tax_class_id, date_available, weight, weight_class_id, status, date_added,"
                        " date_modified) VALUES "
        + products.join(',');

    OtherReader prestaShop {"PrestaShop", "bench_prestashop", "prestashop.sql", {},
        "UPDATE ps_orders SET current_state = 2;\nDELETE FROM ps_order_history",
        ShopSettings("bench_prestashop", "5",
            {{"WPOCIDSTATO", "2"}, {"WPOCIDSTATOFINALE", "3"}, {"WPOCIDBBOC", "bankwire"}, {"WPOCIDBBVELMORA", "3"},
                {"WPOCIDPPOC", "paypal"}, {"WPOCIDPPVELMORA", "4"}}),
        [](int from, int to) {
            QStringList orders, rows, taxes;
            for (int i = from + 1; i <= to; ++i) {
                const int customer = i % 4 + 1;
                // The shipping with the carrier's tax; the totals are the
                // order code's sums of the details and charges.
                orders << QString("(%1, %2, %2, %2, 2, 'bankwire', 6.5, %3, 22, NOW() - INTERVAL 1 HOUR, NOW(), 2, 1, %1, 1,"
                                  " 'Bonifico', NOW(), NOW())")
                              .arg(i)
                              .arg(customer)
                              .arg(6.5 * 1.22);
                for (int r = 0; r < RowsPerOrder; ++r) {
                    const int detail = i * RowsPerOrder + r;
                    const double rate = r + 1 < RowsPerOrder ? 22 : 10;
                    const double tax = std::round(4.5 * rate) / 100;
                    rows << QString("(%1, %2, %3, 'Articolo %4', 2, 4.5, 9, 0.5, 1, '', %5)")
                                .arg(detail)
                                .arg(i)
                                .arg(11 + r)
                                .arg(Articles[r])
                                .arg(rate);
                    taxes << QString("(%1, %2, %3, %4)").arg(detail).arg(r + 1 < RowsPerOrder ? 1 : 2).arg(tax).arg(tax * 2);
                }
            }
            const QString range = QString("id_order BETWEEN %1 AND %2").arg(from + 1).arg(to);
            return "INSERT INTO ps_orders (id_order, id_customer, id_address_delivery, id_address_invoice, current_state, module,"
                   " total_shipping_tax_excl, total_shipping_tax_incl, carrier_tax_rate, date_add, date_upd, id_carrier, id_lang,"
                   " id_cart, id_currency, payment, invoice_date, delivery_date) VALUES "
                + orders.join(',') + ";\nINSERT INTO ps_order_detail (id_order_detail, id_order, product_id, product_name,"
                   " product_quantity, unit_price_tax_excl, total_price_tax_excl, product_weight, id_shop, tax_name, tax_rate)"
                   " VALUES " + rows.join(',') + ";\nINSERT INTO ps_order_detail_tax (id_order_detail, id_tax, unit_amount,"
                   " total_amount) VALUES " + taxes.join(',') + ";\n"
                + PrestaShopPrezziConIva(range) + PrestaShopTotaliOrdine("o." + range);
        }};
    QStringList customers, addresses;
    for (int c = 1; c <= 4; ++c) {
        const Person& p = People[c % 4];
        customers << QString("(%1, '%2', '%3', 'cliente%4@example.it', 1, 'x', 1, NOW(), NOW())")
                         .arg(c)
                         .arg(p.firstName, p.lastName)
                         .arg(c % 4);
        addresses << QString("(%1, 10, 126, %1, '', '%2', '%3', 'Via Roma 1', '', '20100', 'Milano', '02 111', '', '', '%4',"
                             " 'Casa', NOW(), NOW())")
                         .arg(c)
                         .arg(p.lastName, p.firstName, p.taxCode);
    }
    products.clear();
    for (int r = 0; r < RowsPerOrder; ++r)
        products << QString("(%1, '%2', 1, NOW(), NOW())").arg(11 + r).arg(Articles[r]);
    // The orders' customers are guests, as the checkout marks them, or registered.
    prestaShop.shopData = "INSERT INTO ps_customer (id_customer, firstname, lastname, email, id_gender, passwd, is_guest,"
                          " date_add, date_upd) VALUES " + customers.join(',')
        + ";\nINSERT INTO ps_address (id_address, id_country, id_state, id_customer, company, lastname, firstname, address1,"
          " address2, postcode, city, phone, phone_mobile, vat_number, dni, alias, date_add, date_upd) VALUES "
        + addresses.join(',')
        + ";\nINSERT INTO ps_product (id_product, reference, id_tax_rules_group, date_add, date_upd) VALUES " + products.join(',');

    prestaShop.registered = "UPDATE ps_customer SET is_guest = 0";
    prestaShop.guests = "UPDATE ps_customer SET is_guest = 1";
    // A total the details do not add up to: imported, and told in the log
    // and on the order's note.
    prestaShop.warn = "UPDATE ps_orders SET total_paid_tax_incl = total_paid_tax_incl + 1";
    prestaShop.unwarn = "UPDATE ps_orders SET total_paid_tax_incl = total_paid_tax_incl - 1";

    // Every other order goes to the billing address; the rest make a
    // delivery customer of their own too. Nothing goes back to the portal.
    OtherReader portal {"spare-parts portal", "bench_dravolino", "dravolino.sql", {}, {},
        {{"JOOMLADB", "bench_dravolino"}, {"WEBMODOORDINI", "7"}, {"DRAVOFASCIA", "3"}}, [](int from, int to) {
            QStringList orders, data, rows;
            for (int i = from + 1; i <= to; ++i) {
                const Person& p = People[i % 4];
                orders << QString("('s%1', %1, 'CONFERMATO', NOW() - INTERVAL 1 HOUR, NOW() - INTERVAL 2 HOUR, '', 45,"
                                  " 'contrassegno', '0')").arg(i);
                data << QString("('s%1', '', '%2', '%3', 'Via Roma', '1', '20100', 'Milano', 'MI', '', '%4', '',"
                                " 'cliente%5@example.it', '02 111', '%6', 'Via Dante', '5', '20121', 'Milano', 'MI', '')")
                            .arg(i)
                            .arg(p.lastName, p.firstName, p.taxCode)
                            .arg(i % 4)
                            .arg(i % 2);
                for (int r = 0; r < RowsPerOrder; ++r)
                    rows << QString("('s%1', 1, '%2', 2, 10, 4.05, 4.5, 100)").arg(i).arg(Articles[r]);
            }
            return "INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraOrdine, DataOraInizioOrdine, Note, Totale,"
                   " MetodoPag, SpedAssicurata) VALUES "
                + orders.join(',') + ";\nINSERT INTO ordiniDati (IdSessione, RagSocFatt, Cognome, Nome, IndirizzoFatt, NFatt,"
                   " CAPFatt, CittaFatt, ProvFatt, PIVAFatt, CFFatt, NoteFatt, IdUtente, Telefono, UsaDatiFattSped,"
                   " IndirizzoSped, NSped, CAPSped, CittaSped, ProvSped, NoteSped) VALUES "
                + data.join(',') + ";\nINSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, Sconto,"
                   " PrezzoScontato, PrezzoListino, Disp) VALUES " + rows.join(',');
        },
        true};
    portal.warn = portal.unwarn = ReturnedArticle;
    return {openCart, prestaShop, portal};
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    StopCleanup::Install();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const bool withoutIndexes = arguments.contains("--without-indexes");
    const bool numbering = arguments.contains("--numbering");
    const bool readersOnly = numbering || arguments.contains("--readers-only");
    if (arguments.contains("--once"))
        Runs = 1;
    for (const QString& argument : arguments) {
        if (!argument.startsWith("--"))
            Orders = std::max(1, argument.toInt() / 500) * 500; // the shop is written 500 orders at a time
    }
    const int kinds = readersOnly ? 1 : withoutIndexes ? std::size(Registers) : 2;
    ApplyModuleFormats();
    QTemporaryDir work;
    StopCleanup::Folder(work.path());
    QString state = work.filePath("mariadb");
    for (const QString& argument : arguments) {
        if (argument.startsWith("--shop-folder="))
            state = QDir(argument.mid(14)).filePath("bench-import-mariadb");
    }
    const std::optional<ShopServer> started = StartShopServer(state);
    if (!started)
        return 1;
    Shop = *started;
    SeparateShopServer();
    const QString program = work.path() + "/prog/";
    SetProgramFolder(program);

    MakeOwnShop("bench_joomla", 0); // users of the shop
    MakeOwnShop("bench_shop1", 1);
    MakeCompany(work.filePath("empty.fdb"), "bench_shop1");
    if (!readersOnly) {
        MakeOwnShop("bench_shop2", History + 1);
        MakeOwnShop("bench_shop3", 1, false);
        MakeCompany(work.filePath("noindex.fdb"), "bench_shop3");
        MakeCompany(work.filePath("history.fdb"), "bench_shop2");
        AddHistory(work.filePath("history.fdb"));
    }
    // Every reader with each customer register; the own shop's orders need
    // no reset, its record of imported orders is in the company database.
    struct Reader {
        QString label, shop, reset, company;
        bool makesCustomers;
        QString warn, unwarn;
        QString registered, guests;
        QStringList companies; // the company with each register
        double checkoutFlushes = -1; // the shop server's, an order, as its checkout writes it
    };
    QList<Reader> readers {
        {"own shop", "bench_shop1", {}, work.filePath("empty.fdb"), false, ReturnedArticle, ReturnedArticle, {}, {}, {}}};
    for (const OtherReader& other : OtherReaders()) {
        MakeShop(other.shop, {"tests/fixtures/" + other.fixture}, other.orders, other.shopData);
        MakeCompany(work.filePath(other.shop + ".fdb"), other.shop, other.settings);
        readers.append({other.label, other.shop, other.reset, work.filePath(other.shop + ".fdb"), other.makesCustomers,
            other.warn, other.unwarn, other.registered, other.guests, {}, CheckoutFlushes(other)});
    }
    for (Reader& reader : readers) {
        for (int kind = 0; kind < kinds; ++kind)
            reader.companies << WithRegister(reader.company, Registers[kind]);
    }

    if (numbering) {
        std::printf("import of %d orders x %d rows (forced writes on) into a line that holds earlier documents of the"
                    " year, best of %d runs\n", Orders, RowsPerOrder, Runs);
        const int years[] = {0, 20000, 100000};
        for (qsizetype i = 0; i < readers.size(); ++i) {
            if (readers[i].label != "own shop" && readers[i].label != "OpenCart" && readers[i].label != "PrestaShop")
                continue;
            std::array<Measure, std::size(years)> line;
            for (size_t y = 0; y < std::size(years); ++y) {
                const QString model = FreshCopy(readers[i].company);
                if (years[y] > 0)
                    AddYearOfLine(model, years[y]);
                for (int run = 1; run <= Runs; ++run) {
                    OdbcConnection shop;
                    OpenShop(shop, readers[i].shop);
                    RunShopScript(shop, readers[i].reset);
                    std::printf("  %s, %d documents of the line in the year\n", qPrintable(readers[i].label), years[y]);
                    // The least processor of the importing thread tells about the code.
                    const Measure measure = TimeImport(program, FreshCopy(model), readers[i].shop);
                    if (run == 1 || measure.threadCpuMs < line[y].threadCpuMs)
                        line[y] = measure;
                }
            }
            for (size_t y = 0; y < std::size(years); ++y) {
                std::printf("%-12s %7d earlier: %6.3f ms an order (x%.3f), importing thread %6.3f ms (x%.3f), %6.2f rows read\n",
                    qPrintable(readers[i].label), years[y], line[y].cpuMs, line[y].cpuMs / line[0].cpuMs, line[y].threadCpuMs,
                    line[y].threadCpuMs / line[0].threadCpuMs, line[y].rowsRead);
            }
        }
        return 0;
    }
    // The machine's other work only ever adds time: of three runs of each
    // measurement the fastest is the one that tells about the code.
    std::printf("import of %d orders x %d rows (forced writes on), best of %d runs\n", Orders, RowsPerOrder, Runs);
    Measure floorRun, customersFloorRun;
    Measure noIndex, history;
    std::vector<std::array<Measure, std::size(Registers)>> measures(readers.size());
    std::vector<Measure> warned(readers.size()); // every order with a notice, the fixture's register
    for (int run = 1; run <= Runs; ++run) {
        floorRun = Faster(floorRun, TimeFloor(FreshCopy(work.filePath("empty.fdb"))));
        customersFloorRun = Faster(customersFloorRun, TimeFloor(FreshCopy(work.filePath("empty.fdb")), true));
        if (!readersOnly) {
            noIndex = Faster(noIndex, TimeImport(program, FreshCopy(work.filePath("noindex.fdb")), "bench_shop3"));
            history = Faster(history, TimeImport(program, FreshCopy(work.filePath("history.fdb")), "bench_shop2"));
        }
        for (qsizetype i = 0; i < readers.size(); ++i) {
            for (int kind = 0; kind < kinds; ++kind) {
                // Lookups that read 100,000 customers take hundreds of times
                // the rest of an order: one run tells, and takes minutes.
                if (run > 1 && Registers[kind].customers && !Registers[kind].indexes)
                    continue;
                OdbcConnection shop;
                OpenShop(shop, readers[i].shop);
                RunShopScript(shop, readers[i].reset);
                std::printf("  %s, register %s\n", qPrintable(readers[i].label), Registers[kind].label);
                const QString company = FreshCopy(readers[i].companies[kind]);
                measures[i][kind] = Faster(measures[i][kind], TimeImport(program, company, readers[i].shop));
            }
            OdbcConnection shop;
            OpenShop(shop, readers[i].shop);
            RunShopScript(shop, readers[i].reset);
            RunShopScript(shop, readers[i].warn);
            std::printf("  %s, every order with a notice\n", qPrintable(readers[i].label));
            warned[i] = Faster(warned[i], TimeImport(program, FreshCopy(readers[i].company), readers[i].shop, nullptr, "w"));
            RunShopScript(shop, readers[i].unwarn);
        }
    }
    // The orders are those of a stock shop, imported without a word; each
    // of the warned run has its notice.
    bool asStocked = true;
    for (qsizetype i = 0; i < readers.size(); ++i) {
        for (int kind = 0; kind < kinds; ++kind) {
            if (measures[i][kind].notices > 0) {
                std::printf("FAILED: %s, register %s: %.2f notices an order where a stock shop's orders have none\n",
                    qPrintable(readers[i].label), Registers[kind].label, measures[i][kind].notices);
                asStocked = false;
            }
        }
        if (warned[i].notices < 1) {
            std::printf("FAILED: %s: %.2f notices an order where every order has one\n", qPrintable(readers[i].label),
                warned[i].notices);
            asStocked = false;
        }
    }
    // The write-back costs the shop's server no more flushes an order than
    // the shop's own checkout makes (a MyISAM shop's none).
    auto flushesAsCheckout = [&asStocked](const Reader& reader, const Measure& m, const QString& where) {
        if (reader.checkoutFlushes < 0 || m.shopFlushes < 0 || m.shopFlushes <= reader.checkoutFlushes + 0.005)
            return;
        std::printf("FAILED: %s, %s: %.2f shop flushes an order, where its checkout makes %.2f\n", qPrintable(reader.label),
            qPrintable(where), m.shopFlushes, reader.checkoutFlushes);
        asStocked = false;
    };
    for (qsizetype i = 0; i < readers.size(); ++i)
        flushesAsCheckout(readers[i], measures[i][0], "register " + QString(Registers[0].label));
    const double floor = floorRun.seconds, customersFloor = customersFloorRun.seconds;
    const double import = measures[0][0].seconds;
    std::printf("import, empty company:       %7.1f orders/s (%.2f s)\n", Orders / import, import);
    for (qsizetype i = 1; i < readers.size(); ++i) {
        const double seconds = measures[i][0].seconds;
        std::printf("%-29s%7.1f orders/s (%.2f s), x%.2f the floor, %.2f of the own shop's speed;"
                    " the shop server's processor %.2f ms an order\n",
            qPrintable("import, " + readers[i].label + ':'), Orders / seconds, seconds, seconds / floor, import / seconds,
            measures[i][0].shopCpuMs);
        if (readers[i].makesCustomers)
            std::printf("%-29s x%.2f the floor with the customers it makes\n", "", seconds / customersFloor);
    }
    // The goals: every reader's processor within x1.2 of the own shop's, and
    // a warned order at the floor of what its notices write. Committed with
    // its order, a notice's row writes a data page of LOGERRORI and a leaf of
    // its key's index, 2 pages (a row with an indexed key cannot cost
    // less), and its share of the pages the table takes as it grows (about
    // 0.2 with these texts: the new data page, the pointer page, the full
    // page's mark); a note on an order that had none writes one page more,
    // its blob's (the engine keeps blobs on pages apart from the records).
    std::printf("\nper order, the fixture's register: time against the floor, this process's processor (against the"
                " own shop's; that of the importing thread alone, against the own shop's importing thread, and its time out of"
                " the kernel against the own shop's), page writes,"
                " company statements run, shop statements, the shop server's flushes (and its checkout's); clean orders,"
                " then every order"
                " with a notice (notices logged and notes added to the order, per order) and what it costs over a clean"
                " one\n");
    for (qsizetype i = 0; i < readers.size(); ++i) {
        const Measure& m = measures[i][0];
        const Measure& w = warned[i];
        const Measure& own = measures[0][0];
        std::printf("%-20s clean  x%.2f the floor %5.2f ms (x%.2f; importing thread %.2f ms, x%.2f, out of the kernel x%.2f)"
                    " %5.1f pw %5.1f st"
                    " %4.1f shop st %s (checkout %s); warned  x%.2f the floor %5.2f ms (x%.2f) %5.1f pw %5.1f st, %.2f notices, %.2f notes,"
                    " +%.1f pw, +%.2f st\n",
            qPrintable(readers[i].label), m.seconds / floor, m.cpuMs, m.cpuMs / own.cpuMs, m.threadCpuMs,
            m.threadCpuMs / own.threadCpuMs, (m.threadCpuMs - m.threadKernelMs) / (own.threadCpuMs - own.threadKernelMs), m.pageWrites, m.statements, m.shopStatements,
            qPrintable(FlushesText(m.shopFlushes)), qPrintable(readers[i].checkoutFlushes < 0 ? QString("-") : FlushesText(readers[i].checkoutFlushes)), w.seconds / floor, w.cpuMs, w.cpuMs / warned[0].cpuMs, w.pageWrites,
            w.statements, w.notices, w.notes - m.notes, w.pageWrites - m.pageWrites, w.statements - m.statements);
    }
    // The goal: no reader waits longer per page write than the floor, its
    // shop's reads and write-back hidden behind the company's forced writes.
    std::printf("\nwhere the importing thread waits, per order, the fixture's register, clean orders: its time off the"
                " processor and what it waited on (the company's commits, the shop's server, the write-back's turn, the"
                " rest), and the time it was ready to run while another thread held its processor\n");
    auto waits = [](const QString& label, const Measure& m) {
        std::printf("%-20s %5.1f pw, %s, %.3f ms a page write\n", qPrintable(label), m.pageWrites,
            qPrintable(WaitsText(m.offMs, m.waitMs, m.runQueueMs)), m.offMs / m.pageWrites);
    };
    waits("floor", floorRun);
    for (qsizetype i = 0; i < readers.size(); ++i)
        waits(readers[i].label, measures[i][0]);
    std::printf("\n");

    // The shop as its users have it: the shop's server on this machine's
    // disk, and a hosted shop's, whose disk is not the company's, flushing
    // in 4 ms, 20 ms away (over the internet) and 200 ms away (another
    // continent's hosting); each reached through a
    // proxy on 127.0.0.2, which counts the round trips. The hosted server
    // keeps its data and its log on a file system of its own in memory and
    // its flushes are waits of their own, so that the company's commits
    // never wait for its writes, nor it for theirs, and the row measures the
    // module, not the benchmark. Where no file system can be mounted, its
    // data go to /dev/shm and its log to this machine's disk (InnoDB would
    // map a log kept in /dev/shm and flush nothing), unforced. OpenCart and
    // PrestaShop import their orders as guests' and once more as registered
    // customers'. The goal: OpenCart and PrestaShop, guests and registered
    // customers, within x1.2 of the own shop's time in each, their flushes
    // and round trips per order falling as the shop gets slower.
    constexpr int shopReaders = 3; // the own shop, OpenCart, PrestaShop
    const ShopServer onDisk = Shop;
    const bool memory = QFileInfo(QStringLiteral("/dev/shm")).isDir();
    QTemporaryDir hostedData(memory ? QStringLiteral("/dev/shm/bench_import-XXXXXX") : work.filePath("hosted-XXXXXX"));
    StopCleanup::Folder(hostedData.path());
    const OwnFileSystem hostedFileSystem(work.filePath("hosted-fs"));
    if (!hostedFileSystem.Mounted())
        std::printf("no file system of its own (mount -t tmpfs refused): the hosted shop's server keeps its log on this"
                    " machine's disk%s\n",
            memory ? "" : ", and its data too");
    const std::optional<ShopServer> hosted = hostedFileSystem.Mounted()
        ? StartShopServer(work.filePath("hosted-fs/mariadb"), work.filePath("hosted-fs/log"))
        : StartShopServer(hostedData.filePath("mariadb"), QFileInfo(state).dir().filePath("hosted-log"));
    if (!hosted) {
        QProcess::execute("bash", {Source + "/tests/fixtures/mariadb.sh", "stop", state});
        return 1;
    }
    Shop = *hosted;
    PinShopServer();
    MakeOwnShop("bench_joomla", 0);
    MakeOwnShop("bench_shop1", 1);
    for (const OtherReader& other : OtherReaders().mid(0, shopReaders - 1))
        MakeShop(other.shop, {"tests/fixtures/" + other.fixture}, other.orders, other.shopData);
    struct Condition {
        const char* label;
        const ShopServer& server;
        int flushDelayUs, roundTripMs;
        // The phase in the importing thread's name, of the guests' orders and of the registered customers'.
        const char *thread, *registeredThread;
    };
    const Condition conditions[] = {{"this machine's disk", onDisk, 0, 0, "@disk", "@Rd"},
        {"flushes of 4 ms", *hosted, 4000, 0, "@fl", "@Rfl"}, {"20 ms round trip", *hosted, 0, 20, "@far", "@Rfar"},
        {"200 ms round trip", *hosted, 0, 200, "@200", "@R200"}};
    std::array<std::array<Measure, shopReaders>, std::size(conditions)> asUsers {}, asUsersRegistered {};
    for (int run = 1; run <= Runs; ++run) {
        for (size_t c = 0; c < std::size(conditions); ++c) {
            Shop = conditions[c].server;
            SetFlushDelay(conditions[c].flushDelayUs);
            DelayProxy proxy("127.0.0.2", conditions[c].roundTripMs);
            for (int i = 0; i < shopReaders; ++i) {
                for (const bool registered : {false, true}) {
                    if (registered && readers[i].registered.isEmpty())
                        continue;
                    OdbcConnection shop;
                    OpenShop(shop, readers[i].shop);
                    RunShopScript(shop, readers[i].reset);
                    if (registered)
                        RunShopScript(shop, readers[i].registered);
                    std::printf("  %s%s, %s\n", qPrintable(readers[i].label), registered ? ", registered customers" : "",
                        conditions[c].label);
                    Measure& m = (registered ? asUsersRegistered : asUsers)[c][i];
                    m = Faster(m, TimeImport(program, CompanyReaching(readers[i].company, "127.0.0.2"), readers[i].shop, &proxy,
                                      registered ? conditions[c].registeredThread : conditions[c].thread));
                    if (registered)
                        RunShopScript(shop, readers[i].guests);
                }
            }
        }
    }
    // A registered customer's order comes in as a guest's: without a word.
    for (size_t c = 0; c < std::size(conditions); ++c) {
        for (int i = 1; i < shopReaders; ++i) {
            flushesAsCheckout(readers[i], asUsers[c][i], conditions[c].label);
            flushesAsCheckout(readers[i], asUsersRegistered[c][i], QString(conditions[c].label) + ", registered customers");
            if (asUsersRegistered[c][i].notices > 0) {
                std::printf("FAILED: %s, registered customers, %s: %.2f notices an order where a stock shop's orders have"
                            " none\n",
                    qPrintable(readers[i].label), conditions[c].label, asUsersRegistered[c][i].notices);
                asStocked = false;
            }
        }
    }
    Shop = onDisk;
    QProcess::execute("bash", {Source + "/tests/fixtures/mariadb.sh", "stop", hosted->state});
    std::printf("\nthe shop as its users have it, per order: time (against the own shop's), the shop server's flushes"
                " and round trips to it; the orders of guests, then of registered customers\n%-22s", "shop server");
    for (int i = 0; i < shopReaders; ++i)
        std::printf("  %-43s", qPrintable(readers[i].label));
    std::printf("\n");
    for (size_t c = 0; c < std::size(conditions); ++c) {
        for (const bool registered : {false, true}) {
            std::printf("%-22s", registered ? "  registered customers" : conditions[c].label);
            for (int i = 0; i < shopReaders; ++i) {
                if (registered && readers[i].registered.isEmpty()) {
                    std::printf("  %-43s", "");
                    continue;
                }
                const Measure& m = (registered ? asUsersRegistered : asUsers)[c][i];
                std::printf("  %6.2f ms (x%.2f) %5.2f fl %5.2f rt        ", m.seconds * 1000 / Orders,
                    m.seconds / asUsers[c][0].seconds, m.shopFlushes, m.roundTrips);
            }
            std::printf("\n");
        }
    }
    std::printf("\n");
    if (readersOnly) {
        QProcess::execute("bash", {Source + "/tests/fixtures/mariadb.sh", "stop", state});
        return asStocked ? 0 : 1;
    }
    std::printf("import, cart without index:  %7.1f orders/s (%.2f s)\n", Orders / noIndex.seconds, noIndex.seconds);
    std::printf("floor (prepared, 1 commit):  %7.1f orders/s (%.2f s)\n", Orders / floor, floor);
    std::printf("floor with 1.5 customers:    %7.1f orders/s (%.2f s)\n", Orders / customersFloor, customersFloor);
    std::printf("ratio import/floor:          %7.2f\n", import / floor);
    std::printf("import, %d orders before: %7.1f orders/s (%.2f s), per-order cost x%.2f\n",
        History, Orders / history.seconds, history.seconds, history.seconds / import);
    // The goal: the same rows read per order whatever the company's history.
    std::printf("rows read per order:         %7.1f without history, %.1f with %d orders before\n",
        measures[0][0].rowsRead, history.rowsRead, History);

    // The goal: with 100,000 customers within x1.1 of the time with the
    // fixture's register, the indexes' page writes included; the time of
    // the indexes with the fixture's register beside that without them.
    std::printf("\ncustomer register: orders/s, per order processor ms, page writes (pw) and new customers (nc);"
                " time with 100,000 customers against the fixture's\n%-20s", "reader");
    for (int kind = 0; kind < kinds; ++kind)
        std::printf("  %-36s", Registers[kind].label);
    std::printf("  100000/fixture: time, processor%s\n",
        withoutIndexes ? "; the same without indexes; fixture with/without indexes: time" : "");
    for (qsizetype i = 0; i < readers.size(); ++i) {
        const auto& m = measures[i];
        std::printf("%-20s", qPrintable(readers[i].label));
        for (int kind = 0; kind < kinds; ++kind)
            std::printf("  %7.1f/s %6.2f ms %5.1f pw %4.2f nc", Orders / m[kind].seconds, m[kind].cpuMs, m[kind].pageWrites,
                m[kind].newCustomers);
        std::printf("  x%.2f x%.2f", m[1].seconds / m[0].seconds, m[1].cpuMs / m[0].cpuMs);
        if (withoutIndexes)
            std::printf("; x%.2f x%.2f; x%.2f", m[3].seconds / m[2].seconds, m[3].cpuMs / m[2].cpuMs, m[0].seconds / m[2].seconds);
        std::printf("\n");
    }

    QProcess::execute("bash", {Source + "/tests/fixtures/mariadb.sh", "stop", state});
    return asStocked ? 0 : 1;
}

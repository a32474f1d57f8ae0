#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/db/DbError.h"
#include "platform/db/EngineLockWatch.h"
#include "platform/db/FbClient.h"
#include "platform/db/Transaction.h"
#include "platform/sys/MappedFolderFault.h"
#include "platform/sys/SystemError.h"

using namespace Firebird;

namespace {

// Value of a CREATE DATABASE clause line such as USER "SYSDBA" or PAGE_SIZE 4096.
QString DatabaseCreateClause(const QStringList& params, const QString& word)
{
    for (const QString& line : params) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(word + ' ', Qt::CaseInsensitive))
            continue;
        QString value = trimmed.mid(word.size()).trimmed();
        if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

struct DatabaseCreationProgram {
    QString program;
    QStringList arguments;
};

DatabaseCreationProgram& CreationProgram()
{
    static DatabaseCreationProgram program;
    return program;
}

// Whether this process is a creation run for its parent (CreateFileHere).
bool creationProcess = false;

// What a creating process shows of its work: the reads and writes it asks
// of the system, the pages it reads from the disk (a program starting loads
// its libraries), and the file it makes. A creation waiting inside the engine
// for a program that will never let go spins there: it touches pages of the
// engine's shared memory now and then (minor faults, and writes the system
// counts against the mapped file), but asks for no read or write of its own.
QByteArray DatabaseCreationProgress(qint64 process, const QString& file)
{
    QByteArray progress;
    QFile io(QStringLiteral("/proc/%1/io").arg(process));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("syscr: ") || line.startsWith("syscw: "))
                progress += line + ' ';
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (stat.open(QIODevice::ReadOnly)) {
        // The fields after the program's name, from its state (0): the
        // faults that read a page from the disk are 9.
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        progress += fields.value(9) + ' ';
    }
    const QFileInfo made(file);
    return progress + QByteArray::number(made.size()) + ' ' + QByteArray::number(made.lastModified().toMSecsSinceEpoch());
}

// A creation's work file: the place's name, a mark of the creation (the
// creating process, and a number when that one is taken), ".nuovo".
QString DatabaseCreationFile(const QString& place, const QString& mark)
{
    return place + '.' + mark + QStringLiteral(".nuovo");
}

// The right to a creation's work file, held by its creator for the
// creation's life: a lock on a file beside it. The system drops the lock when
// its holder ends, however it ends; unlike a process id, it is seen from
// other process namespaces and from other machines sharing the folder (NFS
// carries these locks, which flock did not always). Whoever holds it owns the
// work file: its creator, or a program that found the creator gone, which
// removes what the creator left.
class DatabaseCreationRight {
public:
    // Tried once, without waiting: a right held elsewhere is not Held().
    explicit DatabaseCreationRight(const QString& work)
        : work_(work)
        , lock_(QFile::encodeName(work + QStringLiteral(".blocco")))
    {
        for (;;) {
            const int fd = ::open(lock_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) {
                // One there that this user may not lock is another's. The
                // reason is kept before the look replaces it.
                const int reason = errno;
                error_ = reason == EACCES && ::access(lock_.constData(), F_OK) == 0 ? 0 : reason;
                return;
            }
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
                // Held elsewhere, or a folder whose system takes no locks.
                const int reason = errno;
                ::close(fd);
                if (reason != EAGAIN && reason != EACCES)
                    error_ = reason;
                return;
            }
            // The file locked must still be the one of that name: its last
            // holder removes it before letting go.
            struct stat locked {}, named {};
            if (::fstat(fd, &locked) == 0 && ::stat(lock_.constData(), &named) == 0 && locked.st_dev == named.st_dev
                && locked.st_ino == named.st_ino) {
                fd_ = fd;
                return;
            }
            ::close(fd);
        }
    }
    // The work file goes, then the lock's own file, then the lock.
    ~DatabaseCreationRight()
    {
        if (fd_ < 0)
            return;
        QFile::remove(work_);
        ::unlink(lock_.constData());
        ::close(fd_);
    }
    DatabaseCreationRight(const DatabaseCreationRight&) = delete;
    DatabaseCreationRight& operator=(const DatabaseCreationRight&) = delete;

    bool Held() const { return fd_ >= 0; }
    // Why the lock's file could not be made (0 when it is there, held or not).
    int Error() const { return error_; }

private:
    QString work_;
    QByteArray lock_;
    int fd_ = -1;
    int error_ = 0;
};

// The work files of creations of the place whose creator has ended (killed
// half way), with their locks' files: nobody will ever move them into place.
// Those of a creator at work anywhere are left, whatever its process id.
void DatabaseRemoveAbandonedCreations(const QString& place)
{
    const QFileInfo info(place);
    static const QRegularExpression creation(QStringLiteral("^\\.(\\d+(?:-\\d+)?)\\.nuovo(?:\\.blocco)?$"));
    const QDir folder = info.dir();
    QStringList marks;
    for (const QString& file : folder.entryList({info.fileName() + ".*.nuovo", info.fileName() + ".*.nuovo.blocco"}, QDir::Files)) {
        const auto match = creation.match(file.mid(info.fileName().size()));
        if (match.hasMatch() && !marks.contains(match.captured(1)))
            marks << match.captured(1);
    }
    for (const QString& mark : marks) {
        // Held, the right removes what it guards as it goes.
        const DatabaseCreationRight right(DatabaseCreationFile(place, mark));
    }
}

// How a program of this system begins to tell that the engine's lock folder
// has no room: the room check, and the one line of a program the engine's
// lock table then killed.
QString DatabaseEngineRoomShort(const QString& folder)
{
    return QStringLiteral("Spazio esaurito in %1 per la tabella dei lock del motore del database").arg(folder);
}

} // namespace

Database::Database() = default;

Database::~Database()
{
    try {
        Close();
    } catch (...) {
        // A failing commit at destruction has nobody left to report to.
    }
    for (DatabaseUser* user : std::vector<DatabaseUser*>(users_))
        user->DatabaseDestroyed();
    for (Transaction* transaction : std::vector<Transaction*>(transactions_))
        transaction->SetDefaultDatabase(nullptr);
}

QString Database::ParamValue(const QString& name) const
{
    for (const QString& line : params_) {
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void Database::Open()
{
    if (Connected())
        return;
    // A creation killed between its placing and the removal of its work
    // file leaves a second name of the database: a backup would copy it
    // twice, and restoring it would go back in time.
    if (name_.startsWith('/'))
        DatabaseRemoveAbandonedCreations(name_);
    Attach(ParamValue("user_name"), ParamValue("password"));
}

QString Database::EngineLockFolder()
{
    // The engine takes a variable set empty (FIREBIRD_LOCK= on a
    // scheduler's line) as unset.
    const QString set = qEnvironmentVariable("FIREBIRD_LOCK");
    return set.isEmpty() ? QStringLiteral("/tmp/firebird") : set;
}

bool Database::OnServer(const QString& name)
{
    static const QRegularExpression server(QStringLiteral("^[A-Za-z0-9.-]{2,}(/[0-9A-Za-z_]+)?:"));
    return server.match(name).hasMatch();
}

// The embedded engine keeps its lock table, the table of what its
// connections do and its user mapping in files of the lock folder, a
// megabyte each, mapped into memory: a page of them it touches where the
// file system has no room left kills the process on the spot (SIGBUS),
// without a word, and a temporary folder that fills between two scheduled
// runs would kill every later one. So the room is looked at before the
// engine is asked to open a file, and the files the engine shares there with
// other programs are given their blocks; a folder that fills later, while
// the engine works, ends the program in words, and so it does the programs
// sharing the folder that would wait for it for good (see EngineLockWatch.h).
void Database::CheckEngineRoom(const QString& name)
{
    constexpr qint64 needed = qint64(3) << 20;
    if (OnServer(name))
        return;
    const QString folder = EngineLockFolder();
    const QString shortOfRoom = DatabaseEngineRoomShort(folder);
    SayWhenMappedFolderFills(folder,
        shortOfRoom
            + QStringLiteral(" durante il lavoro: il programma si ferma qui senza finirlo (ciò che resta a metà lo toglie la"
                             " prossima chiamata). Liberare spazio in quella cartella, oppure indicarne un'altra in"
                             " FIREBIRD_LOCK, e ripetere"));
    // A creation in a process of its own is watched by its parent, by the
    // reads and writes it makes: a watcher of its own would be taken for
    // progress.
    if (!creationProcess)
        WatchEngineLockFolder(folder,
            QStringLiteral("La tabella %1 del motore del database è rimasta bloccata dal processo %2, finito mentre la usava"
                           " (spazio esaurito nella cartella dei lock, o terminato a forza): il programma si ferma qui senza"
                           " finirlo (ciò che resta a metà lo toglie la prossima chiamata). Chiudere tutti i programmi che"
                           " usano la cartella dei lock %3 (FIREBIRD_LOCK), liberare spazio in essa e ripetere"));
    // The engine makes the folder when it is not there: the room is then
    // that of the folder above it.
    QString there = folder;
    struct statvfs room {};
    while (::statvfs(QFile::encodeName(there).constData(), &room) != 0) {
        const QString above = QFileInfo(there).path();
        // What cannot be looked at is left to the engine's own words.
        if (errno != ENOENT || above == there)
            return;
        there = above;
    }
    const qint64 available = qint64(room.f_bavail) * qint64(room.f_frsize);
    if (available < needed)
        throw DbError(shortOfRoom
                + QStringLiteral(" (%1 KB liberi, ne servono %2): liberare spazio in quella cartella, oppure indicarne"
                                 " un'altra in FIREBIRD_LOCK")
                      .arg(available >> 10)
                      .arg(needed >> 10),
            0, {}, {}, {ENOSPC, false});
}

void Database::Attach(const QString& user, const QString& password)
{
    CheckEngineRoom(name_);
    fb::XpbBuilder dpb(IXpbBuilder::DPB);
    const QString role = ParamValue("sql_role_name");
    const QString charset = ParamValue("lc_ctype");
    const QString forcedWrites = ParamValue("force_write");
    if (!user.isEmpty())
        dpb.Insert(isc_dpb_user_name, user);
    if (!password.isEmpty())
        dpb.Insert(isc_dpb_password, password);
    if (!role.isEmpty())
        dpb.Insert(isc_dpb_sql_role_name, role);
    dpb.Insert(isc_dpb_lc_ctype, charset.isEmpty() ? QStringLiteral("UTF8") : charset);
    dpb.Insert(isc_dpb_sql_dialect, dialect_);
    if (!forcedWrites.isEmpty())
        dpb.Insert(isc_dpb_force_write, forcedWrites.toInt());
    const QByteArray path = name_.toUtf8();
    attachment_ = fb::Call([&](ThrowStatusWrapper* st) {
        return fb::Provider()->attachDatabase(st, path.constData(), dpb.Length(), dpb.Buffer());
    });
    CheckEngineFilesRoom();
}

void Database::CheckEngineFilesRoom()
{
    if (OnServer(name_))
        return;
    // The files the engine has just made or joined for this database.
    const QString folder = EngineLockFolder();
    const QString file = GiveEngineFilesTheirRoom(folder);
    if (file.isEmpty())
        return;
    try {
        Close();
    } catch (const DbError&) {
        // The lack of room is what is told.
    }
    throw DbError(DatabaseEngineRoomShort(folder)
            + QStringLiteral(" (il file %1 non trova posto per intero): liberare spazio in quella cartella, oppure indicarne"
                             " un'altra in FIREBIRD_LOCK")
                  .arg(file),
        0, {}, {}, {ENOSPC, false});
}

QString Database::CreationValue(const QString& clause, const QString& param) const
{
    const QString value = DatabaseCreateClause(params_, clause);
    return value.isEmpty() ? ParamValue(param) : value;
}

void Database::SetCreationProgram(const QString& program, const QStringList& arguments)
{
    CreationProgram() = {program, arguments};
}

namespace {

// The seconds of the environment's `variable` when set, else `seconds`.
int DatabaseCreationLimitMs(const char* variable, int seconds)
{
    bool given = false;
    const int set = qEnvironmentVariableIntValue(variable, &given);
    return (given && set > 0 ? set : seconds) * 1000;
}

} // namespace

int Database::CreationQuietLimitMs()
{
    return DatabaseCreationLimitMs("DIVIRAVE_ATTESA_CREAZIONE", 60);
}

int Database::CreationTimeLimitMs()
{
    return DatabaseCreationLimitMs("DIVIRAVE_DURATA_CREAZIONE", 300);
}

// Arguments: the file, the page size, forced writes (1 or 0), the SQL
// dialect, the owner (empty: the system's user, as the connection that then
// fills it). The embedded engine asks no password.
QString Database::CreateFileHere(const QStringList& arguments)
{
    if (arguments.size() != 5)
        return QStringLiteral("Argomenti della creazione di un database: file, pagina, scrittura forzata, dialetto, utente");
    creationProcess = true;
    try {
        Database database;
        database.SetParams({"PAGE_SIZE " + arguments[1]});
        if (!arguments[4].isEmpty())
            database.Params() << "USER \"" + arguments[4] + '"';
        database.SetCreateForcedWrites(arguments[2] == "1");
        database.SetSQLDialect(arguments[3].toInt());
        database.CreateAt(arguments[0]);
        database.Close();
        return {};
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

void Database::CreateLocalFile(const QString& made, const QString& place)
{
    const DatabaseCreationProgram& creator = CreationProgram();
    if (creator.program.isEmpty()) {
        CreateAt(made);
        return;
    }
    const QString user = CreationValue("USER", "user_name");
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    // Killed with this process: a creation nobody waits for would only
    // leave its file behind.
    const pid_t parent = ::getpid();
    child.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
    });
    child.start(creator.program, creator.arguments
            + QStringList {made, QString::number(DatabaseCreateClause(params_, "PAGE_SIZE").toInt()),
                forcedWrites_ ? "1" : "0", QString::number(dialect_), user});
    if (!child.waitForStarted(-1))
        throw DbError(QStringLiteral("Impossibile creare il database %1: %2 non parte (%3)").arg(place, creator.program, child.errorString()),
            0, {});
    // A creation under load goes on as long as it shows progress; one that
    // stays still is waiting inside the engine for a program that will never
    // let go. Whatever it shows, one that outlasts the slowest creation seen
    // on a busy machine many times over is given up too.
    const int quietLimit = CreationQuietLimitMs();
    const int timeLimit = CreationTimeLimitMs();
    const QDeadlineTimer whole(timeLimit);
    QByteArray seen;
    QDeadlineTimer quiet(quietLimit);
    while (child.state() != QProcess::NotRunning && !child.waitForFinished(100)) {
        const QByteArray progress = DatabaseCreationProgress(child.processId(), made);
        if (progress != seen) {
            seen = progress;
            quiet.setRemainingTime(quietLimit);
        }
        if (!quiet.hasExpired() && !whole.hasExpired())
            continue;
        child.kill();
        child.waitForFinished(-1);
        const QString locks = EngineLockFolder();
        const QString held = QStringLiteral("la memoria che condividono i programmi con i lock in %1 è bloccata da un programma"
                                            " fermo (Ctrl+Z, un debugger) o terminato a forza mentre la usava")
                                 .arg(locks);
        const QString remedy = QStringLiteral("Chiudere tutti i programmi che usano quei lock (FIREBIRD_LOCK) e riprovare, oppure"
                                              " usare un server Firebird");
        if (quiet.hasExpired())
            throw DbError(QStringLiteral("La creazione del database %1 è ferma nel motore Firebird da %2 secondi: %3. %4")
                              .arg(place)
                              .arg(quietLimit / 1000)
                              .arg(held, remedy),
                0, {});
        throw DbError(QStringLiteral("La creazione del database %1 non è finita in %2 secondi: %3, oppure la macchina è"
                                     " sovraccarica. %4 (su una macchina sovraccarica, più secondi in DIVIRAVE_DURATA_CREAZIONE)")
                          .arg(place)
                          .arg(timeLimit / 1000)
                          .arg(held, remedy),
            0, {});
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        const QString reason = QString::fromUtf8(child.readAllStandardError()).trimmed();
        if (reason.isEmpty())
            throw DbError(QStringLiteral("Impossibile creare il database %1: creazione interrotta").arg(place), 0, {});
        // The lock folder's lack of room, told by the program in this
        // system's words, stays that folder's trouble.
        const bool room = reason.startsWith(DatabaseEngineRoomShort(EngineLockFolder()));
        throw DbError(reason, 0, {}, {}, {room ? ENOSPC : 0, false});
    }
    Attach(user, CreationValue("PASSWORD", "password"));
}

void Database::CreateAt(const QString& name)
{
    CheckEngineRoom(name);
    fb::XpbBuilder dpb(IXpbBuilder::DPB);
    const QString user = CreationValue("USER", "user_name");
    const QString password = CreationValue("PASSWORD", "password");
    const int pageSize = DatabaseCreateClause(params_, "PAGE_SIZE").toInt();
    if (!user.isEmpty())
        dpb.Insert(isc_dpb_user_name, user);
    if (!password.isEmpty())
        dpb.Insert(isc_dpb_password, password);
    if (pageSize > 0)
        dpb.Insert(isc_dpb_page_size, pageSize);
    dpb.Insert(isc_dpb_sql_dialect, dialect_);
    dpb.Insert(isc_dpb_set_db_charset, QStringLiteral("UTF8"));
    dpb.Insert(isc_dpb_lc_ctype, QStringLiteral("UTF8"));
    dpb.Insert(isc_dpb_force_write, forcedWrites_ ? 1 : 0);
    const QByteArray path = name.toUtf8();
    attachment_ = fb::Call([&](ThrowStatusWrapper* st) {
        return fb::Provider()->createDatabase(st, path.constData(), dpb.Length(), dpb.Buffer());
    });
}

bool Database::CreateDatabase(const std::function<void()>& fill, bool stayConnected)
{
    Close();
    // A server's database is made where it stays; a file already there, or
    // a folder that is not, is refused by the engine in its own words.
    CheckEngineRoom(name_);
    const QFileInfo file(name_);
    if (!name_.startsWith('/') || file.exists() || !file.dir().exists()) {
        CreateAt(name_);
        if (fill)
            fill();
        if (!stayConnected)
            Close();
        return true;
    }
    // A file of this machine is made and filled under a name of its own and
    // takes its place only when whole: a kill at any moment leaves either
    // nothing there or the whole database, never a file the engine cannot
    // open. The place is taken by a link, which never replaces a file another
    // program put there meanwhile.
    const QString place = name_;
    DatabaseRemoveAbandonedCreations(place);
    // The creation's mark: this process, numbered when a creator elsewhere
    // (another machine, another namespace) has the same process id.
    std::optional<DatabaseCreationRight> right;
    QString made;
    for (int taken = 0; !right || !right->Held(); ++taken) {
        const QString mark = QString::number(QCoreApplication::applicationPid()) + (taken ? '-' + QString::number(taken) : QString());
        made = DatabaseCreationFile(place, mark);
        right.emplace(made);
        if (right->Error())
            throw DbError(QStringLiteral("Impossibile creare il database %1 nella cartella %2: %3")
                              .arg(place, QFileInfo(place).absolutePath(), SystemError(right->Error())),
                0, {});
    }
    // A file of an earlier creation under the same mark was abandoned.
    QFile::remove(made);
    name_ = made;
    try {
        CreateLocalFile(made, place);
        if (fill)
            fill();
        Close();
    } catch (...) {
        name_ = place;
        try {
            Close();
        } catch (...) {
            // The file is dropped anyway, with the right.
        }
        throw;
    }
    name_ = place;
    const bool placed = ::link(QFile::encodeName(made).constData(), QFile::encodeName(place).constData()) == 0;
    const int reason = errno;
    right.reset();
    if (!placed && reason != EEXIST)
        throw DbError(QStringLiteral("Impossibile creare il database %1 nella cartella %2: %3")
                          .arg(place, QFileInfo(place).absolutePath(), SystemError(reason)),
            0, {});
    if (!stayConnected)
        return placed;
    try {
        Open();
    } catch (const DbError& error) {
        if (!placed)
            throw;
        throw DbError(QStringLiteral("Database %1 creato intero, ma non riaperto: %2").arg(place, error.Message()),
            error.SqlCode(), error.StatusCodes(), error.SqlState(), error.System());
    }
    return placed;
}

namespace {

constexpr size_t DatabaseIdleStatementLimit = 100;

std::atomic<qint64> DatabaseStatementsPrepared {0};
std::atomic<qint64> DatabaseStatementsExecuted {0};

void DatabaseFreeStatement(IStatement* statement)
{
    try {
        fb::Call([&](ThrowStatusWrapper* st) { statement->free(st); });
    } catch (const DbError&) {
        statement->release();
    }
}

} // namespace

Database::PreparedStatement Database::BorrowStatement(const QByteArray& sql, ITransaction* transaction)
{
    for (auto it = idleStatements_.rbegin(); it != idleStatements_.rend(); ++it) {
        if (it->sql == sql) {
            PreparedStatement prepared = std::move(it->prepared);
            idleStatements_.erase(std::next(it).base());
            return prepared;
        }
    }
    ++DatabaseStatementsPrepared;
    return {fb::Call([&](ThrowStatusWrapper* st) {
        return attachment_->prepare(st, transaction, unsigned(sql.size()), sql.constData(),
            unsigned(dialect_), IStatement::PREPARE_PREFETCH_METADATA);
    }), nullptr, generation_};
}

Database::StatementCounts Database::Counts()
{
    return {DatabaseStatementsPrepared.load(), DatabaseStatementsExecuted.load()};
}

void Database::CountExecution()
{
    ++DatabaseStatementsExecuted;
}

void Database::ReturnStatement(PreparedStatement prepared, const QByteArray& sql)
{
    if (!Connected()) {
        prepared.statement->release();
        return;
    }
    if (prepared.generation != generation_) {
        DatabaseFreeStatement(prepared.statement);
        return;
    }
    idleStatements_.push_back({sql, std::move(prepared)});
    if (idleStatements_.size() > DatabaseIdleStatementLimit) {
        DatabaseFreeStatement(idleStatements_.front().prepared.statement);
        idleStatements_.erase(idleStatements_.begin());
    }
}

void Database::ClearStatementCache()
{
    ++generation_;
    for (const IdleStatement& idle : idleStatements_)
        DatabaseFreeStatement(idle.prepared.statement);
    idleStatements_.clear();
}

void Database::Close()
{
    if (!Connected())
        return;
    // Statements first, then transactions (which commit), then the link itself.
    for (DatabaseUser* user : std::vector<DatabaseUser*>(users_))
        user->DatabaseClosing();
    ClearStatementCache();
    for (Transaction* transaction : std::vector<Transaction*>(transactions_)) {
        if (transaction->Active())
            transaction->Commit();
    }
    IAttachment* attachment = attachment_;
    attachment_ = nullptr;
    try {
        fb::Call([&](ThrowStatusWrapper* st) { attachment->detach(st); });
    } catch (const DbError&) {
        attachment->release();
        throw;
    }
}

bool Database::CancelOperation()
{
    if (!attachment_)
        return false;
    try {
        fb::Call([&](ThrowStatusWrapper* st) { attachment_->cancelOperation(st, fb_cancel_raise); });
        return true;
    } catch (const DbError& error) {
        if (error.HasStatus(isc_nothing_to_cancel))
            return false;
        throw;
    }
}

void Database::ForgetCancel()
{
    if (!attachment_)
        return;
    // Disabling cancellation drops a stop still waiting, unless it falls on
    // that very call; enabling it again leaves the connection as it was.
    try {
        fb::Call([&](ThrowStatusWrapper* st) { attachment_->cancelOperation(st, fb_cancel_disable); });
    } catch (const DbError& error) {
        if (!error.HasStatus(isc_cancelled))
            throw;
    }
    fb::Call([&](ThrowStatusWrapper* st) { attachment_->cancelOperation(st, fb_cancel_enable); });
}

void Database::AddUser(DatabaseUser* user)
{
    if (std::find(users_.begin(), users_.end(), user) == users_.end())
        users_.push_back(user);
}

void Database::RemoveUser(DatabaseUser* user)
{
    users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}

void Database::AddTransaction(Transaction* transaction)
{
    if (std::find(transactions_.begin(), transactions_.end(), transaction) == transactions_.end())
        transactions_.push_back(transaction);
}

void Database::RemoveTransaction(Transaction* transaction)
{
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), transaction), transactions_.end());
    if (defaultTransaction_ == transaction)
        defaultTransaction_ = nullptr;
}

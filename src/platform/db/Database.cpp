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
#include <cstring>
#include <ibase.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/db/DbError.h"
#include "platform/db/FbClient.h"
#include "platform/db/Transaction.h"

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

// What a creating process shows of its work: the reads and writes it asks
// of the system and the pages it touches for the first time (a program
// starting loads its libraries), and the file it makes. Waiting for a lock,
// or spinning inside the engine on one, changes none of them.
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
        // page faults are 7 and 9.
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        progress += fields.value(7) + ' ' + fields.value(9) + ' ';
    }
    const QFileInfo made(file);
    return progress + QByteArray::number(made.size()) + ' ' + QByteArray::number(made.lastModified().toMSecsSinceEpoch());
}

// A creation's file of the moment: the place's name, the creating process,
// ".nuovo".
QString DatabaseCreationFile(const QString& place, qint64 process)
{
    return place + '.' + QString::number(process) + QStringLiteral(".nuovo");
}

// The files of creations of the place whose process has ended (killed half
// way): nobody will ever move them into place.
void DatabaseRemoveAbandonedCreations(const QString& place)
{
    const QFileInfo info(place);
    static const QRegularExpression creation(QStringLiteral("^\\.(\\d+)\\.nuovo$"));
    const QDir folder = info.dir();
    for (const QString& file : folder.entryList({info.fileName() + ".*.nuovo"}, QDir::Files)) {
        const auto match = creation.match(file.mid(info.fileName().size()));
        if (match.hasMatch() && ::kill(pid_t(match.captured(1).toLongLong()), 0) != 0 && errno == ESRCH)
            QFile::remove(folder.filePath(file));
    }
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

void Database::Attach(const QString& user, const QString& password)
{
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

int Database::CreationQuietLimitMs()
{
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue("DIVIRAVE_ATTESA_CREAZIONE", &given);
    return given && seconds > 0 ? seconds * 1000 : 60000;
}

// Arguments: the file, the page size, forced writes (1 or 0), the SQL
// dialect, the owner (empty: the system's user, as the connection that then
// fills it). The embedded engine asks no password.
QString Database::CreateFileHere(const QStringList& arguments)
{
    if (arguments.size() != 5)
        return QStringLiteral("Argomenti della creazione di un database: file, pagina, scrittura forzata, dialetto, utente");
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
    // let go.
    const int limit = CreationQuietLimitMs();
    QByteArray seen;
    QDeadlineTimer quiet(limit);
    while (child.state() != QProcess::NotRunning && !child.waitForFinished(100)) {
        const QByteArray progress = DatabaseCreationProgress(child.processId(), made);
        if (progress != seen) {
            seen = progress;
            quiet.setRemainingTime(limit);
        } else if (quiet.hasExpired()) {
            child.kill();
            child.waitForFinished(-1);
            throw DbError(QStringLiteral("La creazione del database %1 è ferma nel motore Firebird da %2 secondi: la memoria che"
                                         " condividono i programmi con i lock in %3 è bloccata, di solito da un programma terminato"
                                         " a forza mentre creava un database. Chiudere tutti i programmi che usano quei lock"
                                         " (FIREBIRD_LOCK) e riprovare, oppure usare un server Firebird")
                              .arg(place)
                              .arg(limit / 1000)
                              .arg(qEnvironmentVariable("FIREBIRD_LOCK", QStringLiteral("/tmp/firebird"))),
                0, {});
        }
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        const QString reason = QString::fromUtf8(child.readAllStandardError()).trimmed();
        throw DbError(reason.isEmpty() ? QStringLiteral("Impossibile creare il database %1: creazione interrotta").arg(place) : reason,
            0, {});
    }
    Attach(user, CreationValue("PASSWORD", "password"));
}

void Database::CreateAt(const QString& name)
{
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

bool Database::CreateDatabase(const std::function<void()>& fill)
{
    Close();
    // A server's database is made where it stays; a file already there, or
    // a folder that is not, is refused by the engine in its own words.
    const QFileInfo file(name_);
    if (!name_.startsWith('/') || file.exists() || !file.dir().exists()) {
        CreateAt(name_);
        if (fill)
            fill();
        return true;
    }
    // A file of this machine is made and filled under a name of its own and
    // takes its place only when whole: a kill at any moment leaves either
    // nothing there or the whole database, never a file the engine cannot
    // open. The place is taken by a link, which never replaces a file another
    // program put there meanwhile.
    const QString place = name_;
    DatabaseRemoveAbandonedCreations(place);
    const QString made = DatabaseCreationFile(place, QCoreApplication::applicationPid());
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
            // The file is dropped anyway.
        }
        QFile::remove(made);
        throw;
    }
    name_ = place;
    const bool placed = ::link(QFile::encodeName(made).constData(), QFile::encodeName(place).constData()) == 0;
    const int reason = errno;
    QFile::remove(made);
    if (!placed && reason != EEXIST)
        throw DbError(QStringLiteral("Impossibile creare il database %1: %2").arg(place, QString::fromLocal8Bit(std::strerror(reason))),
            0, {});
    Open();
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

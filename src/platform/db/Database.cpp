#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ibase.h>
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
    fb::XpbBuilder dpb(IXpbBuilder::DPB);
    const QString user = ParamValue("user_name");
    const QString password = ParamValue("password");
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

void Database::CreateAt(const QString& name)
{
    fb::XpbBuilder dpb(IXpbBuilder::DPB);
    QString user = DatabaseCreateClause(params_, "USER");
    QString password = DatabaseCreateClause(params_, "PASSWORD");
    if (user.isEmpty())
        user = ParamValue("user_name");
    if (password.isEmpty())
        password = ParamValue("password");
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

namespace {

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
        CreateAt(made);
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

/*
 * Gives a test a throwaway database on the MariaDB server whose address is read from a file in the
 * build folder. One connection, opened without a database, creates and drops it; a second, opened
 * inside it, runs the fixture scripts and the test's queries. So the constructor creates the
 * database before opening the second, and the destructor closes the second before the drop.
 */
#include "ShopDatabase.h"

#include <QFile>
#include <QUuid>
#include "buildfolders/BuildFolders.h"

QString ShopDatabase::Host()
{
    // Read once per process; a throw leaves the static unset, so the next call tries the file
    // again.
    static const QString address = [] {
        QFile file(BuildFolder() + "/tests/mariadb/address");
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no address of the test run's MariaDB server in " + file.fileName().toStdString()
                + ": the fixture MariaDBStart has not started it");
        return QString::fromLatin1(file.readAll()).trimmed();
    }();
    return address;
}

QString ShopDatabase::ConnectionString(const QString& database, const QString& host)
{
    QString text = "DRIVER={MariaDB Unicode};SERVER=" + host + ";PORT=3306;UID=" + User() + ";PWD=" + Password() + ";CHARSET=utf8mb4;";
    if (!database.isEmpty())
        text += "DATABASE=" + database + ';';
    return text;
}

// Twelve hex digits of a UUID keep names apart, as in shop_3f2a9c01b7de. The name goes unquoted
// into SQL, so the prefix must suit a plain identifier.
ShopDatabase::ShopDatabase(const QString& prefix, const QStringList& fixtureFiles, const QString& host)
    : name_(prefix + '_' + QUuid::createUuid().toString(QUuid::Id128).left(12)),
      host_(host)
{
    server_ = std::make_unique<OdbcConnection>();
    server_->SetConnectionString(ConnectionString({}, host_));
    server_->Open();
    OdbcQuery create(server_.get());
    create.SetSQL("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4");
    create.ExecSQL();
    connection_ = std::make_unique<OdbcConnection>();
    connection_->SetConnectionString(ConnectionString(name_, host_));
    connection_->Open();
    for (const QString& file : fixtureFiles)
        RunFile(file);
}

ShopDatabase::~ShopDatabase()
{
    connection_.reset();
    try {
        OdbcQuery drop(server_.get());
        drop.SetSQL("DROP DATABASE IF EXISTS " + name_);
        drop.ExecSQL();
    } catch (const OdbcError&) {
        // A database left behind goes with the server's folder at the end of the run.
    }
}

void ShopDatabase::RunScript(const QString& script)
{
    QString statement;
    for (const QString& line : script.split('\n')) {
        // Blank and "--" lines are dropped only between statements; inside one they stay in its
        // text.
        if (statement.isEmpty() && (line.trimmed().isEmpty() || line.trimmed().startsWith("--")))
            continue;
        statement += line + '\n';
        // A semicolon inside a line ends nothing: "a; b;" is sent whole, as "a; b".
        if (line.trimmed().endsWith(';')) {
            OdbcQuery query(connection_.get());
            query.SetSQL(statement.trimmed().chopped(1));
            query.ExecSQL();
            statement.clear();
        }
    }
}

void ShopDatabase::RunFile(const QString& fixtureFile)
{
    QFile file(SourceFolder() + "/tests/fixtures/" + fixtureFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + fixtureFile.toStdString());
    RunScript(QString::fromUtf8(file.readAll()));
}

QString ShopDatabase::Scalar(const QString& select)
{
    OdbcQuery query(connection_.get());
    query.SetSQL(select);
    query.Open();
    return query.Eof() ? QString() : query.Fields(0).AsString();
}

void ShopDatabase::Reconnect()
{
    // The server connection too, since the destructor needs it for the drop.
    for (OdbcConnection* connection : {server_.get(), connection_.get()}) {
        connection->Close();
        connection->Open();
    }
}

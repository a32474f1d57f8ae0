#pragma once

#include <QString>
#include <memory>

#include "platform/odbc/OdbcQuery.h"

// A MySQL database of its own on the test run's MariaDB server (port 3306,
// user "divirave"), or on a test's own server at `host`, made from SQL files
// of tests/fixtures/ and dropped at the end.
class ShopDatabase {
public:
    // Fixture files are named without folder, e.g. "commerce.sql".
    explicit ShopDatabase(const QString& prefix, const QStringList& fixtureFiles = {}, const QString& host = Host());
    ~ShopDatabase();

    QString Name() const { return name_; }
    // The address of its server.
    QString Address() const { return host_; }
    // A connection of user "divirave" to this database.
    QString OwnConnectionString() const { return ConnectionString(name_, host_); }
    // The server's address, one of the build folder's own in 127.0.0.0/8
    // (tests/fixtures/mariadb.sh): the servers of other runs stand beside it.
    static QString Host();
    static QString User() { return QStringLiteral("divirave"); }
    static QString Password() { return QStringLiteral("divirave"); }
    // A connection of user "divirave" to the server, to `database` where named.
    static QString ConnectionString(const QString& database = {}, const QString& host = Host());

    // Runs statements separated by ";" at line ends.
    void RunScript(const QString& script);
    void RunFile(const QString& fixtureFile);
    OdbcConnection& Connection() { return *connection_; }
    // The first column of the first row of a select.
    QString Scalar(const QString& select);
    // Its connections opened again, after a restart of its server.
    void Reconnect();

private:
    QString name_;
    QString host_;
    std::unique_ptr<OdbcConnection> server_;
    std::unique_ptr<OdbcConnection> connection_;
};

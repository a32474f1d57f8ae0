#pragma once

#include <QProcessEnvironment>
#include <QString>

// A private Firebird server on 127.0.0.1 at a free port
// (tests/fixtures/firebird.sh), for tests whose programs share a company
// database as a multi-user installation does. While it runs, this test
// program logs in to it as its administrator.
class TestFirebirdServer {
public:
    // Starts the server, keeping its state under `stateFolder`.
    explicit TestFirebirdServer(const QString& stateFolder);
    ~TestFirebirdServer();
    TestFirebirdServer(const TestFirebirdServer&) = delete;
    TestFirebirdServer& operator=(const TestFirebirdServer&) = delete;

    // Empty when the server runs, else why it does not.
    const QString& Error() const { return error_; }
    // How a program names the database file `path` on this server.
    QString Archivio(const QString& path) const;
    // What the programs a test starts need to log in as well.
    static void Prepare(QProcessEnvironment& environment);
    // How many other programs are attached to `archivio`.
    static int OthersAttached(const QString& archivio);
    // Waits until no other program is attached to `archivio`: a killed
    // program's connection is then gone and its work undone.
    static bool WaitAlone(const QString& archivio, int milliseconds);

private:
    QString state_;
    QString error_;
    int port_ = 0;
    qint64 serverPid_ = 0;
};

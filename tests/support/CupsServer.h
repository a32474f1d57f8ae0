#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private CUPS scheduler for the tests that print, running for the lifetime
// of the object in a temporary folder of its own: it listens only on a Unix
// socket, never on a network port, and the print client of this process
// talks to it until the object goes. Built with start false, no scheduler
// runs and the client finds no print server at all. The socket has a short
// folder of its own in /tmp: its path may have at most 107 bytes, which a
// folder under a deep TMPDIR passes.
//
// Its queues are raw and append every job they print to a file of the folder,
// through a small backend of the tests: a raw queue whose device is a file:
// URI receives nothing, because the scheduler copies a raw document only
// through a filter or a backend.
class TestCupsServer {
public:
    explicit TestCupsServer(bool start = true);
    ~TestCupsServer();
    TestCupsServer(const TestCupsServer&) = delete;
    TestCupsServer& operator=(const TestCupsServer&) = delete;

    // Empty when the scheduler runs (or was not asked to); else why not.
    QString Error() const { return error_; }

    // A raw queue; false with Error() set when the scheduler refused it.
    bool AddQueue(const QString& name, bool accepting = true);
    // The device URI a queue of AddQueue prints to.
    QString DeviceUri(const QString& name) const;
    // What the queue printed since the last call, once its jobs are done.
    QByteArray Output(const QString& name);
    // The scheduler's default printer (empty: none), and setting it.
    QString DefaultPrinter();
    bool SetDefaultPrinter(const QString& name);

private:
    bool Start();
    QString Socket() const;
    bool WaitIdle(const QString& name);

    QTemporaryDir dir_;
    QTemporaryDir socketDir_ {QStringLiteral("/tmp/divirave-cups-XXXXXX")};
    QProcess cupsd_;
    QString error_;
};

#include "support/FirebirdServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "support/BackgroundServer.h"
#include "support/ProcessGuard.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

const char* const ServerPassword = "Srv-prova-7";

// The server the script has started, by the pid file it writes as it starts
// one; 0 when none yet.
qint64 ServerPid(const QString& state)
{
    QFile pid(state + "/server.pid");
    return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
}

// The script's own bounds hold on a busy machine; this one only ends a
// script that hangs, with what it said so far. The server makes a process
// group of its own: each one the start makes is stopped with this program
// from the moment it is there, so that a program killed while the start
// waits for it leaves none.
QString RunFixture(const QStringList& arguments)
{
    // A pid file an earlier server left names no server of this start.
    if (arguments.value(0) == "start")
        QFile::remove(arguments.value(1) + "/server.pid");
    QProcess script;
    script.start("bash", QStringList {SourceFolder() + "/tests/fixtures/firebird.sh"} + arguments);
    QList<qint64> started;
    const QDeadlineTimer limit(300000);
    while (arguments.value(0) == "start" && !script.waitForFinished(100) && !limit.hasExpired()) {
        const qint64 pid = ServerPid(arguments.value(1));
        if (pid > 0 && !started.contains(pid)) {
            StopWithThisProgram(pid);
            started << pid;
        }
    }
    // Those the start ended itself (a port taken, a deaf server) are gone.
    const qint64 server = ServerPid(arguments.value(1));
    for (qint64 pid : started)
        if (pid != server)
            LetGo(pid);
    if (script.state() != QProcess::NotRunning && !script.waitForFinished(int(qMax<qint64>(limit.remainingTime(), 0)))) {
        script.kill();
        script.waitForFinished();
        return "firebird.sh " + arguments.value(0) + " did not finish within 300 s: "
            + QString::fromLocal8Bit(script.readAllStandardError()) + "\n" + LogTail(arguments.value(1) + "/server.log");
    }
    return script.exitCode() == 0 ? QString() : QString::fromLocal8Bit(script.readAllStandardError());
}

} // namespace

TestFirebirdServer::TestFirebirdServer(const QString& stateFolder)
    : state_(stateFolder)
{
    error_ = RunFixture({"start", state_, ServerPassword});
    serverPid_ = ServerPid(state_);
    if (serverPid_ > 0)
        StopWithThisProgram(serverPid_);
    if (!error_.isEmpty())
        return;
    QFile port(state_ + "/port");
    if (!port.open(QIODevice::ReadOnly)) {
        error_ = "no port in " + port.fileName();
        return;
    }
    port_ = QString::fromLatin1(port.readAll()).trimmed().toInt();
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", ServerPassword);
}

TestFirebirdServer::~TestFirebirdServer()
{
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
    RunFixture({"stop", state_});
    if (serverPid_ > 0)
        LetGo(serverPid_);
}

QString TestFirebirdServer::Archivio(const QString& path) const
{
    return QString("127.0.0.1/%1:%2").arg(port_).arg(path);
}

void TestFirebirdServer::Prepare(QProcessEnvironment& environment)
{
    environment.insert("DIVIRAVE_SYSDBA_PASSWORD", ServerPassword);
}

int TestFirebirdServer::OthersAttached(const QString& archivio)
{
    return RowsOn(archivio, QString("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROTOCOL IS NOT NULL"
                                    " AND MON$REMOTE_PID <> %1").arg(QCoreApplication::applicationPid()))
        .value(0).value(0).toInt();
}

bool TestFirebirdServer::WaitAlone(const QString& archivio, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    do {
        if (OthersAttached(archivio) == 0)
            return true;
        QThread::msleep(20);
    } while (waited.elapsed() < milliseconds);
    return false;
}

#include "support/FirebirdServer.h"

#include <QCoreApplication>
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

// The script's own bounds hold on a busy machine; this one only ends a
// script that hangs, with what it said so far.
QString RunFixture(const QStringList& arguments)
{
    QProcess script;
    script.start("bash", QStringList {SourceFolder() + "/tests/fixtures/firebird.sh"} + arguments);
    if (!script.waitForFinished(300000)) {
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
    // The server makes a process group of its own.
    QFile pid(state_ + "/server.pid");
    if (pid.open(QIODevice::ReadOnly))
        serverPid_ = pid.readAll().trimmed().toLongLong();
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

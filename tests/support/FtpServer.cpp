#include "support/FtpServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include "buildfolders/BuildFolders.h"

TestFtpServer::TestFtpServer()
{
    const QString portFile = state_.filePath("port");
    // setsid and output into files: ctest must not wait on the server's pipes.
    const QString script = QStringLiteral("exec setsid /usr/bin/python3 '%1' '%2' '%3' '%4' '%5' >'%6' 2>&1 </dev/null")
                               .arg(SourceFolder() + "/tests/fixtures/ftpserver.py", root_.path(), User(),
                                   Password(), portFile, state_.filePath("server.log"));
    if (!QProcess::startDetached("/bin/sh", {"-c", script}, {}, &pid_))
        throw std::runtime_error("FTP server not started");
    // A loaded machine may take a while to start the interpreter.
    const QDeadlineTimer deadline(60000);
    while (!QFile::exists(portFile) && !deadline.hasExpired())
        QThread::msleep(25);
    QFile file(portFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("FTP server did not start listening");
    port_ = file.readAll().trimmed().toInt();
}

TestFtpServer::~TestFtpServer()
{
    if (pid_ > 0) {
        ::kill(static_cast<pid_t>(pid_), SIGCONT);
        ::kill(static_cast<pid_t>(pid_), SIGTERM);
    }
}

void TestFtpServer::Freeze() { ::kill(static_cast<pid_t>(pid_), SIGSTOP); }

void TestFtpServer::Thaw() { ::kill(static_cast<pid_t>(pid_), SIGCONT); }

void TestFtpServer::HoldRenames(bool hold)
{
    QFile marker(state_.filePath("hold-renames"));
    if (hold)
        marker.open(QIODevice::WriteOnly);
    else
        marker.remove();
}

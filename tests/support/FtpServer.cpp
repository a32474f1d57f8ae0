/*
 * Runs the FTP fixture script in the background and steers it from outside: signals halt and
 * resume its process, and a marker file holds renames. The marker lies in the state folder, so
 * that it does not show up among the served files.
 */
#include "support/FtpServer.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <stdexcept>
#include "buildfolders/BuildFolders.h"
#include "support/BackgroundServer.h"

TestFtpServer::TestFtpServer()
{
    const QStringList command {"/usr/bin/python3", SourceFolder() + "/tests/fixtures/ftpserver.py", root_.path(), User(),
        Password(), state_.filePath("port")};
    const BackgroundServer server = StartBackgroundServer(command, state_.filePath("server.log"), state_.filePath("port"));
    pid_ = server.pid;
    port_ = server.port;
}

TestFtpServer::~TestFtpServer()
{
    // SIGCONT goes first, because a process halted by Freeze would leave SIGTERM pending.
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

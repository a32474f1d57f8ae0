/*
 * Launches a server through a short-lived shell, then learns its pid from the shell's output and
 * its port from a file the server writes. The shell ends at once, so the server is no child of
 * this program and its end is noticed by probing the pid.
 */
#include "support/BackgroundServer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest/QTest>
#include <csignal>
#include <stdexcept>

BackgroundServer StartBackgroundServer(const QStringList& command, const QString& log, const QString& portFile)
{
    // The script's name when an interpreter runs one, such as "ftpserver.py" after python3; a
    // command of one word gives that word.
    const QString what = QFileInfo(command.value(1, command.value(0))).fileName();
    // A shell without job control leaves its background job in this
    // program's process group, and names it.
    QProcess shell;
    shell.start("/bin/sh", QStringList {"-c", "log=$1; shift; \"$@\" >\"$log\" 2>&1 </dev/null & echo $!", "sh", log} + command);
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0)
        throw std::runtime_error(what.toStdString() + " not started");
    BackgroundServer server;
    server.pid = shell.readAllStandardOutput().trimmed().toLongLong();
    const auto ended = [&] { return ::kill(pid_t(server.pid), 0) != 0; };
    if (!QTest::qWaitFor([&] { return QFileInfo(portFile).size() > 0 || ended(); }, 180000))
        throw std::runtime_error((what + " did not listen within 180 s:\n" + LogTail(log)).toStdString());
    QFile file(portFile);
    // The wait also stops when the server ends, so an empty or absent port file means that it
    // ended first.
    if (!QFileInfo(portFile).size() || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error((what + " ended before it listened:\n" + LogTail(log)).toStdString());
    server.port = file.readAll().trimmed().toInt();
    return server;
}

QString LogTail(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path + ": " + file.errorString();
    const QStringList all = QString::fromLocal8Bit(file.readAll()).split('\n');
    // A final newline leaves an empty last piece that counts too: 20 then shows 19 lines of text.
    return path + ":\n" + all.mid(qMax(0, all.size() - lines)).join('\n');
}

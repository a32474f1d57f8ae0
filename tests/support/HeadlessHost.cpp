#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include "buildfolders/BuildFolders.h"

void InstallHosts(const QString& programFolder)
{
    for (const char* file : {"divirave-host", "bare-host", "libDivirAve.so"}) {
        const QString built = BuildFolder() + "/" + file;
        const QString reason = CopyTestFile(built, programFolder + file);
        ASSERT_TRUE(reason.isEmpty()) << "cannot copy " << file << " to " << qPrintable(programFolder) << ": " << qPrintable(reason);
        QFile(programFolder + file).setPermissions(QFile(built).permissions());
    }
}

namespace {

// Writes the process has asked of the system so far (its engine's page
// writes among them); -1 once it is gone.
qint64 WritesOf(qint64 pid)
{
    QFile io(QString("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscw: "))
            return line.mid(7).toLongLong();
    return -1;
}

QProcessEnvironment HeadlessEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    return environment;
}

} // namespace


HeadlessRun RunHeadless(const QString& program, const QStringList& arguments)
{
    return RunHeadlessKilledAt(program, arguments, 0);
}

namespace {

// Writes of the process and of the programs it started, and theirs.
qint64 WritesOfTree(qint64 pid)
{
    qint64 writes = std::max<qint64>(WritesOf(pid), 0);
    for (const QString& thread : QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QString("/proc/%1/task/%2/children").arg(pid).arg(thread));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& child : children.readAll().split(' '))
                if (!child.trimmed().isEmpty())
                    writes += WritesOfTree(child.trimmed().toLongLong());
    }
    return writes;
}

// Runs the program and, once `writes` of it reach `atWrite` (0: never),
// does `action` to it.
HeadlessRun RunHeadlessActing(const QString& program, const QStringList& arguments, qint64 atWrite,
    const std::function<qint64(qint64)>& writes, const std::function<void(QProcess&)>& action,
    const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QFileInfo(program).path());
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(60000)) << qPrintable(program);
    const QDeadlineTimer limit(60000);
    while (atWrite > 0 && process.state() == QProcess::Running && !limit.hasExpired()) {
        // An end before that write: the ended process's counts stay readable
        // until it is reaped, which only a wait does here.
        if (process.waitForFinished(0))
            break;
        if (writes(process.processId()) >= atWrite) {
            action(process);
            break;
        }
        // Polled this closely (qWaitFor steps by 10 ms) so that the action
        // lands at the write count asked, not some pages later.
        QThread::usleep(100);
    }
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "still running: " << qPrintable(program + " " + arguments.join(' '));
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QProcessEnvironment HeadlessEnvironmentWith(const QProcessEnvironment& added)
{
    QProcessEnvironment environment = HeadlessEnvironment();
    for (const QString& name : added.keys())
        environment.insert(name, added.value(name));
    return environment;
}

} // namespace

void StartHeadless(QProcess& process, const QString& program, const QStringList& arguments, const QProcessEnvironment& added)
{
    process.setProcessEnvironment(HeadlessEnvironmentWith(added));
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForStarted(60000));
}

HeadlessRun RunHeadlessKilledAt(
    const QString& program, const QStringList& arguments, qint64 killAtWrite, const QProcessEnvironment& added)
{
    QProcessEnvironment environment = HeadlessEnvironmentWith(added);
    // A program killed while it holds the engine's lock table leaves that
    // table locked for good: every later user of the same lock folder, this
    // test program included, would wait on it for ever. A run to be killed
    // takes its turn on its files alone, so it gets a lock folder of its own.
    QTemporaryDir locks;
    if (killAtWrite > 0)
        environment.insert("FIREBIRD_LOCK", locks.path());
    return RunHeadlessActing(program, arguments, killAtWrite, WritesOf, [](QProcess& process) { process.kill(); }, environment);
}

void FillFileSystem(const QString& file)
{
    // Never this machine's own disk: only a small file system of the test's
    // is filled.
    QFile filling(file);
    struct statvfs room {};
    ASSERT_EQ(statvfs(QFile::encodeName(QFileInfo(file).path()).constData(), &room), 0);
    ASSERT_LE(qint64(room.f_blocks) * qint64(room.f_frsize), qint64(64) << 20) << qPrintable(file);
    ASSERT_TRUE(filling.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) << qPrintable(file + ": " + filling.errorString());
    // Large pieces, then pages, to the last one.
    for (const int piece : {1 << 16, 1 << 12}) {
        const QByteArray zeros(piece, '\0');
        while (filling.write(zeros) > 0) {
        }
    }
}

HeadlessRun RunHeadlessFilledAt(const QString& program, const QStringList& arguments, qint64 fillAtWrite,
    const QString& full, const QProcessEnvironment& added)
{
    return RunHeadlessActing(program, arguments, fillAtWrite, WritesOfTree,
        [&](QProcess& process) {
            // The program's own view of its files, mounts of its namespace
            // included.
            FillFileSystem(QString("/proc/%1/root%2").arg(process.processId()).arg(full));
        },
        HeadlessEnvironmentWith(added));
}

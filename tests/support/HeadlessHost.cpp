#include "support/HeadlessHost.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include "buildfolders/BuildFolders.h"

void InstallHosts(const QString& programFolder)
{
    for (const char* file : {"divirave-host", "bare-host", "libDivirAve.so"}) {
        const QString built = BuildFolder() + "/" + file;
        QFile::remove(programFolder + file);
        ASSERT_TRUE(QFile::copy(built, programFolder + file)) << file;
        QFile(programFolder + file).setPermissions(QFile(built).permissions());
    }
}

HeadlessRun RunHeadless(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QFileInfo(program).path());
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "still running: " << qPrintable(program + " " + arguments.join(' '));
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

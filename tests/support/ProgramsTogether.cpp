/*
 * Runs several helper programs side by side and gathers their output. Each goes through the same
 * handshake on its standard streams: it writes "ready", waits for "go", then writes its answers
 * and ends. No program gets "go" before all have reported, so their work overlaps instead of
 * following the order of starting.
 */
#include "support/ProgramsTogether.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "buildfolders/BuildFolders.h"

QStringList RunTogether(const QString& program, const QList<QStringList>& arguments, const QProcessEnvironment& environment)
{
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QStringList& argomenti : arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        // Errors go straight to the test's own error stream, so the lines read below are standard
        // output alone.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(BuildFolder() + "/tests/" + program, argomenti);
        EXPECT_TRUE(process->waitForStarted());
        programs.push_back(std::move(process));
    }
    // All of them start at once and open their sessions on a machine that
    // may be busy with other work: one bound for all, generous.
    const QDeadlineTimer deadline(300000);
    for (qsizetype p = 0; p < qsizetype(programs.size()); ++p) {
        QProcess& process = *programs[p];
        while (!process.canReadLine() && process.state() == QProcess::Running && !deadline.hasExpired())
            process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
        // Returning here destroys the QProcess objects, which kills the programs still running.
        // The caller gets a single line beginning with "E not ready".
        if (!process.canReadLine())
            return {QString("E not ready: %1 %2 (program %3 of %4) %5")
                        .arg(program, arguments[p].join(' ')).arg(p + 1).arg(programs.size())
                        .arg(process.state() == QProcess::Running ? "still starting after 300 s"
                                                                   : QString("ended with %1").arg(process.exitCode()))};
        EXPECT_EQ(process.readLine().trimmed(), "ready");
    }
    for (auto& process : programs) {
        process->write("go\n");
        EXPECT_TRUE(process->waitForBytesWritten(30000));
    }
    QStringList answers;
    // One bound shared by all; once it has passed, each remaining program gets 1 ms.
    const QDeadlineTimer end(600000);
    for (auto& process : programs) {
        EXPECT_TRUE(process->waitForFinished(int(qMax<qint64>(end.remainingTime(), 1))));
        EXPECT_EQ(process->exitCode(), 0);
        // Answers are grouped by program in argument order, not in the order they were written.
        answers += QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    return answers;
}

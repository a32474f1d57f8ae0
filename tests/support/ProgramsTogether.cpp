#include "support/ProgramsTogether.h"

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
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(BuildFolder() + "/tests/" + program, argomenti);
        EXPECT_TRUE(process->waitForStarted());
        programs.push_back(std::move(process));
    }
    for (auto& process : programs) {
        while (!process->canReadLine())
            if (!process->waitForReadyRead(60000))
                return {"E not ready"};
        EXPECT_EQ(process->readLine().trimmed(), "ready");
    }
    for (auto& process : programs) {
        process->write("go\n");
        EXPECT_TRUE(process->waitForBytesWritten(30000));
    }
    QStringList answers;
    for (auto& process : programs) {
        EXPECT_TRUE(process->waitForFinished(240000));
        EXPECT_EQ(process->exitCode(), 0);
        answers += QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    return answers;
}

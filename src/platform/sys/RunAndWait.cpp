/*
 * Starts the program, then waits in short slices, emptying the error pipe between them, until the
 * program ends or its time is up.
 */
#include "platform/sys/RunAndWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

namespace {

void KeepErrorOutput(QProcess& process, RunResult& result, qsizetype limit)
{
    // The pipe is emptied even when nothing more is kept. With a limit of 10 and 8 bytes held, a
    // chunk of 5 adds 2.
    const QByteArray chunk = process.readAllStandardError();
    const qsizetype room = limit - result.ErrorOutput.size();
    if (room > 0)
        result.ErrorOutput += chunk.left(room);
}

}  // namespace

RunResult RunAndWait(const QString& program, const QStringList& arguments, const RunOptions& options)
{
    RunResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (options.StandardOutputFile.isEmpty())
        process.setStandardOutputFile(QProcess::nullDevice());
    else
        process.setStandardOutputFile(options.StandardOutputFile, QIODevice::Truncate);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) {
        result.StartError = process.errorString();
        return result;
    }
    result.Started = true;

    const QDeadlineTimer deadline(options.TimeLimitMs);
    while (!process.waitForFinished(50)) {
        KeepErrorOutput(process, result, options.ErrorOutputLimit);
        if (options.ProcessEvents)
            QCoreApplication::processEvents();
        // The wait also returns false for a process that has already ended, as may happen while
        // events are processed; without this check the loop would run on to the time limit.
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished();
            result.TimedOut = true;
            return result;
        }
    }
    // Takes what was written after the last slice.
    KeepErrorOutput(process, result, options.ErrorOutputLimit);
    // A program ended by a crash has no exit code of its own: -1 stands for it.
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a program with an argument vector (never through a shell) and waits
// for its end. Its standard output is discarded or goes to a file; its error
// output is read while it runs, so a program that writes a lot never blocks
// on a full pipe; its standard input is empty. A program still running at
// the time limit is killed.
struct RunOptions {
    // Empty: the standard output is discarded.
    QString StandardOutputFile;
    // Keep the window messages flowing while waiting.
    bool ProcessEvents = false;
    int TimeLimitMs = 10 * 60 * 1000;
    // At most this much of the error output is kept; the rest is read and dropped.
    qsizetype ErrorOutputLimit = 64 * 1024;
};

struct RunResult {
    bool Started = false;
    bool TimedOut = false;
    int ExitCode = -1;
    QByteArray ErrorOutput;
    QString StartError;
};

RunResult RunAndWait(const QString& program, const QStringList& arguments, const RunOptions& options);

#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs of a host program as a scheduler on a server starts it: a real
// process on a machine without a display, none of the variables that name a
// display or a Qt platform set.
struct HeadlessRun {
    int exitCode; // -1 when the process crashed or had to be killed
    QString out;
    QString err;
};

// Copies divirave-host, bare-host (a host without Qt of its own) and the
// library from the build folder into a program folder.
void InstallHosts(const QString& programFolder);

// Starts a program in its own folder as a scheduler would, with `added`
// variables in its environment, left running for the test to watch (and
// kill).
void StartHeadless(QProcess& process, const QString& program, const QStringList& arguments, const QProcessEnvironment& added = {});

// Runs a program in its own folder; a run longer than a minute fails the test.
HeadlessRun RunHeadless(const QString& program, const QStringList& arguments);
// The same, with `added` variables in its environment, killed (SIGKILL) once
// it has asked the system for `killAtWrite` writes (0: let it end): the
// exit code is then -1.
HeadlessRun RunHeadlessKilledAt(const QString& program, const QStringList& arguments, qint64 killAtWrite,
    const QProcessEnvironment& added = {});
// Writes zeros into `file` until its file system, a small one of the
// test's own (64 MB at most), has no room left.
void FillFileSystem(const QString& file);
// RunHeadlessKilledAt, with the file system of `full` (a file's name as the
// program sees it, mounts of its own namespace included) filled once the
// program and the programs it started have asked the system for
// `fillAtWrite` writes: a file of zeros written there until no room is left.
HeadlessRun RunHeadlessFilledAt(const QString& program, const QStringList& arguments, qint64 fillAtWrite,
    const QString& full, const QProcessEnvironment& added = {});

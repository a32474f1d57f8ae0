#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <memory>

#include "platform/db/Database.h"
#include "support/FirebirdServer.h"

// Imports of user 1 run by real host programs copied into the program
// folder, each killed (SIGKILL, no clean-up of any kind) a random while after
// the import's progress has reached a higher mark, and before it has gone a
// tenth of the orders further, then one left to run to its end. The
// programs reach the company through a private server, as a multi-user
// installation does: a killed program's connection drops and the server
// undoes its open work. (An embedded engine killed while it updates its lock
// table can stall every engine that comes after it.)
class KilledImports {
public:
    KilledImports(const QString& stateFolder, const QString& programFolder, const QString& companyPath);
    ~KilledImports();

    // The company as the programs, and the test's checks, reach it meanwhile.
    const QString& Archivio() const { return archivio_; }
    // `progress` is read while a program runs; `whole` checks the databases
    // after each run and gives the number of orders imported so far.
    void Run(int orders, const std::function<int()>& progress, const std::function<int()>& whole);

private:
    // Kills the run between the progress marks `killAt` and `ceiling` (0:
    // lets it end); true when it ended by itself.
    bool RunOnce(int killAt, int ceiling, const std::function<int()>& progress);

    QString programFolder_;
    QString companyPath_;
    std::unique_ptr<TestFirebirdServer> server_;
    QString archivio_;
    // Keeps the company open on the server between the runs and the checks.
    Database held_;
    QByteArray lastOutput_;
    quint32 seed_; // printed when a run fails, to draw the same kills again
    QRandomGenerator random_;
};

#include "support/KilledImports.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/db/Database.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

void SetArchivio(const QString& programFolder, const QString& archivio)
{
    ExecuteOn(programFolder + "user/user.fdb", "UPDATE ROZUZODUVA SET VALORE='" + archivio + "' WHERE PARAMETRO='Archivio'");
}

} // namespace

KilledImports::KilledImports(const QString& stateFolder, const QString& programFolder, const QString& companyPath)
    : programFolder_(programFolder)
    , companyPath_(companyPath)
    , seed_(QRandomGenerator::global()->generate())
    , random_(seed_)
{
    ForcedWritesOn(companyPath);
    for (const char* file : {"divirave-host", "libDivirAve.so"})
        EXPECT_TRUE(QFile::copy(BuildFolder() + "/" + file, programFolder + file));
    server_ = std::make_unique<TestFirebirdServer>(stateFolder);
    EXPECT_EQ(server_->Error(), "");
    archivio_ = server_->Archivio(companyPath);
    SetArchivio(programFolder_, archivio_);
    // The checks attach for each look. Had nobody else the company open
    // when the server drops a killed program's connection, the server would
    // close the database, and a look that attached meanwhile would be
    // refused with "connection shutdown".
    held_.SetDatabaseName(archivio_);
    if (server_->Error().isEmpty())
        held_.Open();
}

KilledImports::~KilledImports()
{
    held_.Close();
    server_.reset();
    SetArchivio(programFolder_, companyPath_);
}

bool KilledImports::RunOnce(int killAt, int ceiling, const std::function<int()>& progress)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    TestFirebirdServer::Prepare(environment);
    child.setProcessEnvironment(environment);
    child.start(programFolder_ + "divirave-host", {"ImportOrdiniWebE", "1"});
    EXPECT_TRUE(child.waitForStarted());
    while (killAt > 0 && child.state() != QProcess::NotRunning && !child.waitForFinished(5)) {
        if (progress() >= killAt) {
            // On from the mark by a random while, so that the kill lands
            // anywhere in the orders that follow, not just after a commit;
            // but before the import reaches the ceiling, however fast it
            // runs: a kill after its end would test nothing.
            const qint64 delayUs = random_.bounded(20000u);
            QElapsedTimer wait;
            wait.start();
            while (wait.nsecsElapsed() / 1000 < delayUs && progress() < ceiling)
                QThread::usleep(200);
            child.kill();
            break;
        }
    }
    if (child.state() != QProcess::NotRunning) {
        EXPECT_TRUE(child.waitForFinished(120000));
    }
    lastOutput_ = child.readAllStandardOutput() + child.readAllStandardError();
    const bool finished = child.exitStatus() == QProcess::NormalExit;
    if (finished)
        EXPECT_TRUE(lastOutput_.contains("ImportOrdiniWebE exit status")) << lastOutput_.toStdString();
    else
        EXPECT_TRUE(TestFirebirdServer::WaitAlone(archivio_, 30000)) << "the killed program is still attached";
    return finished;
}

void KilledImports::Run(int orders, const std::function<int()>& progress, const std::function<int()>& whole)
{
    int killedMidway = 0;
    for (int mark = orders / 10; mark < orders * 8 / 10; mark += orders / 5) {
        if (RunOnce(mark, mark + orders / 10, progress))
            break;
        const int imported = whole();
        killedMidway += imported > 0 && imported < orders ? 1 : 0;
    }
    EXPECT_TRUE(RunOnce(0, 0, progress));
    EXPECT_EQ(whole(), orders) << "kills drawn with seed " << seed_ << "; the last run printed:\n" << lastOutput_.toStdString();
    EXPECT_GT(killedMidway, 0) << "no kill landed in the middle of the import";
}

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

#include "platform/sys/FileLock.h"

namespace {

// A folder locked by another program: the lock does not come while that
// program holds it, and comes as soon as it is killed.
TEST(FileLockTest, AKilledHolderStopsNobody)
{
    QTemporaryDir folder;
    QProcess holder;
    holder.start("sh", {"-c", "exec 9<\"$0\" && flock -x 9 && echo held && exec sleep 600", folder.path()});
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    ASSERT_EQ(holder.readLine(), "held\n");
    {
        const FileLock lock(folder.path(), 200);
        EXPECT_FALSE(lock.Held());
        EXPECT_EQ(lock.Error(), 0);
    }
    holder.kill();
    holder.waitForFinished();
    const FileLock lock(folder.path(), 60000);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(lock.Error(), 0);
}

// A holder at work (its file changes) keeps the wait going past the time
// allowed without progress; its lock comes when it ends.
TEST(FileLockTest, AHolderAtWorkIsWaitedFor)
{
    QTemporaryDir folder;
    QProcess holder;
    holder.start("sh", {"-c", "exec 9<\"$0\" && flock -x 9 && echo held && for i in $(seq 20); do echo $i > \"$0/work\"; sleep 0.2;"
                              " done", folder.path()});
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    ASSERT_EQ(holder.readLine(), "held\n");
    const FileLock lock(folder.path(), 2000, [&] {
        QFile work(folder.filePath("work"));
        return work.open(QIODevice::ReadOnly) ? work.readAll() : QByteArray();
    });
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(lock.Error(), 0);
    holder.waitForFinished(60000);
}

TEST(FileLockTest, AMissingFileIsRefusedAtOnce)
{
    QTemporaryDir folder;
    const FileLock lock(folder.filePath("none"), 60000);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Error(), ENOENT);
}

} // namespace

/*
 * Runs the file and folder helpers on real files in the test's work folder. Exists, TryDelete and
 * IsInUse answer with a bool, while Copy and Delete raise std::runtime_error when they fail.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "session/Directory.h"
#include "session/File.h"
#include "support/TestDatabases.h"

namespace {

class FileHelpersTest : public WorkFolderTest {
protected:
    // The file is closed when the helper returns, so the content is on disk for the next call. A
    // failed ASSERT leaves only this helper, not the calling test.
    void Write(const QString& name, const QByteArray& content)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray Read(const QString& name)
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(FileHelpersTest, ExistsTellsFilesFromFolders)
{
    Write("a.txt", "x");
    QDir(Path({})).mkdir("sub");
    EXPECT_TRUE(TFile::Exists(Path("a.txt")));
    EXPECT_FALSE(TFile::Exists(Path("sub")));
    EXPECT_FALSE(TFile::Exists(Path("b.txt")));
    EXPECT_FALSE(TFile::Exists({}));
    EXPECT_TRUE(TDirectory::Exists(Path("sub")));
    EXPECT_FALSE(TDirectory::Exists(Path("a.txt")));
    EXPECT_FALSE(TDirectory::Exists({}));
}

TEST_F(FileHelpersTest, CopyOverwritesAndRaisesWhenItCannot)
{
    Write("a.txt", "nuovo");
    // The old content is longer on purpose: a copy that did not truncate would leave "nuovoio e
    // lungo".
    Write("b.txt", "vecchio e lungo");
    TFile::Copy(Path("a.txt"), Path("b.txt"));
    EXPECT_EQ(Read("b.txt"), "nuovo");

    // A missing source leaves the destination alone.
    EXPECT_THROW(TFile::Copy(Path("manca.txt"), Path("b.txt")), std::runtime_error);
    EXPECT_EQ(Read("b.txt"), "nuovo");
    EXPECT_THROW(TFile::Copy(Path("a.txt"), Path("manca/b.txt")), std::runtime_error);
}

TEST_F(FileHelpersTest, DeleteAndTryDelete)
{
    Write("a.txt", "x");
    EXPECT_TRUE(TFile::TryDelete(Path("a.txt")));
    EXPECT_FALSE(TFile::TryDelete(Path("a.txt")));
    EXPECT_THROW(TFile::Delete(Path("a.txt")), std::runtime_error);
    Write("b.txt", "x");
    TFile::Delete(Path("b.txt"));
    EXPECT_FALSE(TFile::Exists(Path("b.txt")));
}

TEST_F(FileHelpersTest, MoveRenamesWithinTheFolderUnlessOnlyTheCaseDiffers)
{
    QDir(Path({})).mkdir("sub");
    Write("sub/a.txt", "contenuto");
    // The second argument is a bare name, taken in the source's own folder.
    TFile::Move(Path("sub/a.txt"), "b.txt");
    EXPECT_FALSE(TFile::Exists(Path("sub/a.txt")));
    EXPECT_EQ(Read("sub/b.txt"), "contenuto");

    // A name differing only in case is a silent no-op: nothing is raised and the old name stays.
    TFile::Move(Path("sub/b.txt"), "B.TXT");
    EXPECT_TRUE(TFile::Exists(Path("sub/b.txt")));
    EXPECT_FALSE(TFile::Exists(Path("sub/B.TXT")));
}

TEST_F(FileHelpersTest, IsInUseWhileAnotherHolderLocksTheFile)
{
    EXPECT_FALSE(TFile::IsInUse(Path("manca.txt")));
    Write("a.txt", "x");
    EXPECT_FALSE(TFile::IsInUse(Path("a.txt")));

    // An flock lock belongs to the open file description, so a second open conflicts with it even
    // within one process. That lets the test play the other holder itself; closing this descriptor
    // drops the lock.
    const int holder = ::open(QFile::encodeName(Path("a.txt")).constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(TFile::IsInUse(Path("a.txt")));
    ::close(holder);
    EXPECT_FALSE(TFile::IsInUse(Path("a.txt")));
}

} // namespace

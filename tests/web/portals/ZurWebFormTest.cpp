/*
 * Runs the FTP client form against a local test server and compares its answers, the server's
 * folder and the trace in the memo. Backend selects the implementation: 1 traces the commands and
 * throws on a refusal, 0 writes short messages to the memo instead, and 2 connects nothing.
 * Connetti has to succeed before files can be moved or listed. The last test freezes the server to
 * check that both implementations give up in time.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <gtest/gtest.h>

#include "support/FtpServer.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "web/portals/ZurWebForm.h"

namespace {

// A failed ASSERT leaves only this helper; the calling test carries on.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ZurWebFormTest : public WorkFolderTest {
protected:
    TestFtpServer server;
    QPlainTextEdit memo;
    // Declared after the memo and the server it works with, so it is destroyed before them.
    TZurWebForm form;

    void SetUp() override
    {
        WorkFolderTest::SetUp();
        form.ServerFTP = "127.0.0.1";
        form.PortaFTP = server.Port();
        form.UtenteFTP = TestFtpServer::User();
        form.PasswordFTP = TestFtpServer::Password();
    }

    QStringList MemoLines() const { return memo.toPlainText().split('\n'); }
};

TEST_F(ZurWebFormTest, TransfersFilesAndTracesCommandsWithoutThePassword)
{
    form.Backend = 1;
    ASSERT_TRUE(form.Connetti(&memo));
    EXPECT_TRUE(MemoLines().contains("PASS ********"));
    EXPECT_TRUE(MemoLines().contains("USER ordini"));
    EXPECT_FALSE(memo.toPlainText().contains(TestFtpServer::Password()));
    EXPECT_TRUE(MemoLines().contains("Connessione effettuata"));

    // The old entry shows that listing replaces the content of the list and does not append to it.
    QStringList names{"leftover"};
    form.ElencoTuttiFileRemoti(names);
    EXPECT_TRUE(names.isEmpty());

    QDir().mkpath(Path("out"));
    WriteFile(Path("out/ordine1.txt"), "1;2;3\n");
    // Far larger than one network packet, so the download further down also proves that the pieces
    // are joined completely.
    WriteFile(Path("out/ordine2.txt"), QByteArray(300000, 'x'));
    WriteFile(Path("out/note.csv"), "n");
    form.InviaFiles(Path("out") + "/", "*.txt", &memo);
    EXPECT_TRUE(MemoLines().contains("Trasferimento ordine1.txt"));
    EXPECT_TRUE(MemoLines().contains("Trasferimento ordine2.txt effettuato"));
    form.InviaFiles(Path("out") + "/", "*.csv", &memo);

    form.ElencoFileRemoti(names, ".txt");
    // The order in which the server lists its files is not part of the check.
    names.sort();
    EXPECT_EQ(names, QStringList({"ordine1.txt", "ordine2.txt"}));
    form.ElencoTuttiFileRemoti(names);
    EXPECT_EQ(names.size(), 3);

    form.IdFTP1().Download("ordine2.txt", Path("giu.txt"));
    EXPECT_EQ(ReadFile(Path("giu.txt")), QByteArray(300000, 'x'));

    form.CreaDir("fatti", &memo);
    form.IdFTP1().Rename("ordine1.txt", "fatti/ordine1.txt");
    // Read directly from the server's folder, so the move is confirmed without relying on the
    // client.
    EXPECT_EQ(ReadFile(server.Root() + "/fatti/ordine1.txt"), "1;2;3\n");
    form.EliminaFile("note.csv");
    EXPECT_FALSE(QFile::exists(server.Root() + "/note.csv"));

    form.CambiaDir("fatti", &memo);
    form.ElencoTuttiFileRemoti(names);
    EXPECT_EQ(names, QStringList{"ordine1.txt"});
    // Acts on the current remote folder, hence the change into "fatti" before it. The folder is
    // emptied and left again before EliminaDir removes it.
    form.EliminaTuttiFile();
    form.ElencoTuttiFileRemoti(names);
    EXPECT_TRUE(names.isEmpty());
    form.CambiaDir("/", &memo);
    form.EliminaDir("fatti");
    EXPECT_FALSE(QFile::exists(server.Root() + "/fatti"));

    // Back end 1 lets the server's refusal reach the caller.
    EXPECT_THROW(form.CambiaDir("manca", &memo), std::runtime_error);
    form.Disconnetti(&memo);

    memo.resize(520, 360);
    memo.setWindowTitle("ZurWebForm");
    memo.show();
    memo.moveCursor(QTextCursor::Start);
    memo.ensureCursorVisible();
    SaveScreenshot(memo, "ZurWebForm");
}

TEST_F(ZurWebFormTest, FastNetBackEndMatchesTheExtensionExactlyAndReportsFailuresInTheMemo)
{
    WriteFile(server.Root() + "/a.txt", "a");
    WriteFile(server.Root() + "/B.TXT", "b");
    WriteFile(server.Root() + "/c.txt.bak", "c");
    form.Backend = 0;
    ASSERT_TRUE(form.Connetti(&memo));
    // The whole transcript: unlike back end 1, this one shows no USER or PASS commands.
    EXPECT_EQ(MemoLines(), QStringList({"Connessione in corso...", "Connesso", "Connessione effettuata"}));
    EXPECT_FALSE(memo.toPlainText().contains("PASS"));

    QStringList names;
    form.ElencoFileRemoti(names, ".txt");
    // B.TXT differs in case and c.txt.bak only contains the extension, so neither is listed.
    EXPECT_EQ(names, QStringList{"a.txt"});
    EXPECT_FALSE(form.VerificaPresenzaFile());

    form.CambiaDir("manca", &memo);
    // The same missing folder makes back end 1 throw; here the memo line is the only sign of the
    // failure.
    EXPECT_EQ(MemoLines().last(), "ChangeDir failed");
    form.EliminaFile("manca.txt");
    EXPECT_EQ(MemoLines().last(), "Delete failed");

    // A second Connetti on a connected client disconnects it.
    EXPECT_TRUE(form.Connetti(&memo));
    EXPECT_FALSE(form.IdFTP1().Connected());
    EXPECT_EQ(MemoLines().last(), "Disconnected");
}

TEST_F(ZurWebFormTest, WrongPasswordOrUnknownBackEndConnectsNothing)
{
    form.PasswordFTP = "sbagliata";
    form.Backend = 1;
    EXPECT_FALSE(form.Connetti(&memo));
    EXPECT_EQ(MemoLines().last(), "Connessione assente");
    EXPECT_FALSE(memo.toPlainText().contains("sbagliata"));

    form.PasswordFTP = TestFtpServer::Password();
    form.Backend = 2;
    EXPECT_FALSE(form.Connetti(&memo));
    QStringList names{"x"};
    form.ElencoTuttiFileRemoti(names);
    // Without a connection the list is still emptied, so the caller does not go on with old names.
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(ZurWebFormTest, ASilentServerIsGivenUpAfterTheWatchdogLimit)
{
    form.Backend = 1;
    form.LimiteWatchdogMs = 1000;
    ASSERT_TRUE(form.Connetti(&memo));
    // Frozen only after connecting, so that the listing is what runs into the limit.
    server.Freeze();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Il server Internet non risponde. Verificare la connessione Internet o riprovare in un secondo momento.");
    QElapsedTimer clock;
    clock.start();
    QStringList names;
    EXPECT_THROW(form.ElencoTuttiFileRemoti(names), std::runtime_error);
    // The limit is 1000 ms; the bound of 8000 leaves room for a slow machine while still catching
    // a call that hangs.
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_FALSE(form.IdFTP1().Connected());

    // A silent server at connection time: back end 0 gives up the same way.
    form.Backend = 0;
    dialogs.ExpectMessage("Il server Internet non risponde");
    clock.restart();
    EXPECT_FALSE(form.Connetti(&memo));
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(MemoLines().last(), "Connessione assente");
    server.Thaw();
}

} // namespace

// The host program's commands: one table gives its usage text and its
// dispatch, and its manual page lists them all; each command says in words
// how it ended, and its exit status agrees.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "HostCommands.h"
#include "buildfolders/BuildFolders.h"
#include "host/MenuForms.h"
#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

namespace {

struct ProgramRun {
    int exitCode; // -1 when the process crashed or had to be killed
    QString out;
    QString err;
};

// A program run as a scheduler starts it (no display, no runtime folder
// named), with `added` set; killed after a minute.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QMap<QString, QString>& added = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "DIVIRAVE_HOST_KEYS"})
        environment.remove(name);
    for (auto it = added.begin(); it != added.end(); ++it)
        environment.insert(it.key(), it.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QFileInfo(program).path());
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "still running: " << qPrintable(program + " " + arguments.join(' '));
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QString ManPage(const QString& name)
{
    QFile page(BuildFolder() + "/man/man1/" + name);
    EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << qPrintable(page.fileName());
    return QString::fromUtf8(page.readAll());
}

// The section of a page from its ".SH" heading to the next.
QString Section(const QString& page, const QString& heading)
{
    const qsizetype start = page.indexOf("\n.SH " + heading + "\n");
    if (start < 0)
        return {};
    const qsizetype end = page.indexOf("\n.SH ", start + 1);
    return page.mid(start, end < 0 ? -1 : end - start + 1);
}

// groff's own warnings of a page, empty when it reads it cleanly.
QString GroffWarnings(const QString& path)
{
    QProcess groff;
    groff.start("groff", {"-man", "-ww", "-z", path});
    EXPECT_TRUE(groff.waitForFinished(30000));
    return QString::fromUtf8(groff.readAllStandardError()) + (groff.exitCode() ? "groff failed" : "");
}

// What the library exports, as the ERP finds it.
QStringList LibraryExports()
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", BuildFolder() + "/libDivirAve.so"});
    EXPECT_TRUE(nm.waitForFinished(30000));
    QStringList names;
    for (const QString& line : QString::fromLatin1(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.size() == 3 && parts[1] == "T")
            names << parts[2];
    }
    return names;
}

TEST(HostCommandsTest, EveryCommandIsInTheUsageTextAndTheManualPage)
{
    const ProgramRun usage = RunProgram(BuildFolder() + "/divirave-host", {});
    EXPECT_EQ(usage.exitCode, 2);
    const QString page = ManPage("divirave-host.1");
    const QString synopsis = Section(page, "SYNOPSIS");
    const QString commands = Section(page, "COMMANDS");
    ASSERT_FALSE(synopsis.isEmpty());
    QStringList names;
    for (const HostCommand& command : HostCommands()) {
        SCOPED_TRACE(command.name);
        names << command.name;
        const QString line = QString("  %1 %2").arg(command.name, command.arguments).trimmed();
        EXPECT_TRUE(usage.err.contains("\n  " + line + "\n")) << qPrintable(usage.err);
        EXPECT_TRUE(synopsis.contains(QString("\n.B divirave-host %1\n").arg(command.name))) << qPrintable(synopsis);
        EXPECT_TRUE(commands.contains(QRegularExpression(QString("\n\\.B[R]? [^\n]*\\b%1\\b").arg(command.name))));
    }
    for (const FormMenu& form : FormsMenu()) {
        SCOPED_TRACE(form.nome);
        EXPECT_TRUE(usage.err.contains(QString("        %1 ").arg(form.nome))) << qPrintable(usage.err);
        EXPECT_TRUE(commands.contains(QString("\n.B %1\n").arg(form.nome)));
    }
    // Every export of the library is a command, and every command is the
    // host's own or an export.
    for (const QString& name : LibraryExports())
        EXPECT_TRUE(names.contains(name)) << qPrintable(name);
    QStringList own = names;
    for (const QString& name : LibraryExports())
        own.removeAll(name);
    EXPECT_EQ(own, QStringList({"adduser", "makedb", "upgradedb", "query", "form"}));
    // Nothing else is taken.
    const ProgramRun unknown = RunProgram(BuildFolder() + "/divirave-host", {"ImportOrdiniWeb", "1"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.startsWith("usage: divirave-host")) << qPrintable(unknown.err);
    EXPECT_EQ(GroffWarnings(BuildFolder() + "/man/man1/divirave-host.1"), "");
}

TEST(HostCommandsTest, TheStockExportsPageGivesItsCommandLine)
{
    const ProgramRun usage = RunProgram(BuildFolder() + "/ExportFFW/export-ffw", {});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err, "usage: export-ffw -TOTALEFTP [/f]\n");
    const QString synopsis = Section(ManPage("export-ffw.1"), "SYNOPSIS");
    EXPECT_TRUE(synopsis.contains("\n.B export-ffw \\-TOTALEFTP\n.RB [ /f ]\n")) << qPrintable(synopsis);
    EXPECT_EQ(GroffWarnings(BuildFolder() + "/man/man1/export-ffw.1"), "");
}

class HostRunsTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        InstallHosts(programFolder);
        host = programFolder + "divirave-host";
    }
    QString host;
};

// Each command says how it ended in words, with the exit status that goes
// with them, offscreen and without a display.
TEST_F(HostRunsTest, EachCommandSaysHowItEndedAndExitsAccordingly)
{
    const QMap<QString, QString> offscreen {{"QT_QPA_PLATFORM", "offscreen"}};
    QFile(Path("file")).open(QIODevice::WriteOnly);
    const struct {
        const char* name;
        QStringList arguments;
        QMap<QString, QString> environment;
        int exitCode;
        const char* out;
        const char* err; // a line of the standard error
    } cases[] = {
        {"a form without a display", {"form", "clienti", "1"}, {}, 1, "form clienti not opened\n",
            "form clienti apre una finestra e richiede un display"},
        {"a form offscreen", {"form", "clienti", "1"}, offscreen, 0, "form clienti closed\n",
            "[Finestra (annullata)] Anagrafica clienti"},
        {"a form export offscreen", {"ShowImpoInternetFormX", "1", "17"}, offscreen, 0, "ShowImpoInternetFormX returned 0\n",
            "[Finestra (annullata)] Impostazioni internet"},
        {"the acquisition offscreen", {"AcquisisciOrderE", "1", "OC"}, offscreen, 0, "AcquisisciOrderE returned 0\n",
            "[Finestra (annullata)]"},
        {"the export that does nothing", {"ScaricaImpegnaOrdiniFFW"}, {}, 0, "ScaricaImpegnaOrdiniFFW returned 0\n",
            "ScaricaImpegnaOrdiniFFW does nothing but set the module's number and date formats"},
        {"a new database in a new folder", {"makedb", Path("nuova/cartella/ditta.fdb"), SourceFolder() + "/schema/company"},
            {}, 0, "", ""},
        {"a new database where no folder can be", {"makedb", Path("file/ditta.fdb")}, {}, 1, "",
            "cannot make the folder "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> environment = c.environment;
        // Qt's runtime folder, as on a server where no session names one.
        environment.insert("TMPDIR", Path("tmp"));
        QDir().mkpath(Path("tmp"));
        const ProgramRun run = RunProgram(host, c.arguments, environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(run.out + run.err);
        EXPECT_EQ(run.out, c.out) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(c.err)) << qPrintable(run.err);
        // Nothing but what the run has to say.
        EXPECT_FALSE(run.err.contains("XDG_RUNTIME_DIR")) << qPrintable(run.err);
    }
    EXPECT_TRUE(QFileInfo::exists(Path("nuova/cartella/ditta.fdb")));
    const QStringList runtime = QDir(Path("tmp")).entryList({"runtime-*"}, QDir::Dirs);
    ASSERT_EQ(runtime.size(), 1);
    EXPECT_EQ(QFile::permissions(Path("tmp/") + runtime[0]) & 0x7777, 0x7700);

    // A company that cannot be opened is a failure, not a cancel.
    UserExec("UPDATE ROZUZODUVA SET VALORE='" + Path("file/ditta.fdb") + "' WHERE PARAMETRO='Archivio'");
    const ProgramRun failed = RunProgram(host, {"AcquisisciOrderE", "1", "OC"}, offscreen);
    EXPECT_EQ(failed.exitCode, 1) << qPrintable(failed.err);
    EXPECT_EQ(failed.out, "AcquisisciOrderE returned 0\n");
    EXPECT_FALSE(failed.err.contains("[Finestra (annullata)]")) << qPrintable(failed.err);
}

} // namespace

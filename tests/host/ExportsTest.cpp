/*
 * Exercises the library's exported entry points from the host's side. One test reads the symbol
 * table of the built library and loads it dynamically, others call the exports in process on a
 * prepared session folder, and one runs them through separate host programs without a display. The
 * in-process tests queue the messages they expect just before a call, then look at the return
 * value, the result buffer, the databases or the open windows. The last tests go below the
 * exports, to the helpers that copy result text and read host strings.
 */
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QWidget>
#include <QProcess>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "host/CallFrame.h"
#include "framework/RIVAvod.h"
#include "host/Exports.h"
#include "platform/format/Formats.h"
#include "support/HeadlessHost.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

const QString LibraryPath = BuildFolder() + "/libDivirAve.so";

TEST(LibraryTest, LoadsAndExportsExactlyTheNineEntryPoints)
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", LibraryPath});
    // The output is read only once nm has ended. If nm cannot start or takes over 30 seconds, the
    // test stops here instead of comparing a partial list.
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList names;
    for (const QString& line : QString::fromLatin1(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        // A defined symbol prints as address, type and name, and T marks a global function in the
        // code section. Weak symbols and data have other letters and are left out, so an extra
        // ordinary function made visible by mistake would break the comparison below.
        if (parts.size() == 3 && parts[1] == "T")
            names << parts[2];
    }
    names.sort();
    EXPECT_EQ(names, QStringList({"AcquisisciOrderE", "ImportCorrispettiviWebE", "ImportOrdiniWebE",
                         "ImportOrdiniWebESingolo", "RiacquisisciOrderE", "ScaricaImpegnaOrdiniFFW",
                         "ShowClientiWebFormX", "ShowImpoInternetFormX", "ShowZerodoDidFormX"}));

    // RTLD_NOW resolves the library's function references at once, so an unresolved one fails here
    // with the text from dlerror rather than at some later call.
    void* module = dlopen(LibraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // The type comes from the declaration in the header, so the address found by name is called
    // with the declared signature.
    auto scarica = reinterpret_cast<decltype(&ScaricaImpegnaOrdiniFFW)>(dlsym(module, "ScaricaImpegnaOrdiniFFW"));
    ASSERT_NE(scarica, nullptr);
    EXPECT_EQ(scarica(12345), 0);
    dlclose(module);
}

// Closes the windows a form export left open; those opened by an export
// free themselves.
void CloseTopLevelWindows()
{
    // topLevelWidgets returns its own list, so closing windows does not disturb the loop.
    for (QWidget* widget : QApplication::topLevelWidgets())
        widget->close();
    // No event loop runs in these tests, so deletions put off with deleteLater would stay pending.
    // Sending those events by hand destroys the windows before the helper returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ExportsTest : public SessionFolderTest {
protected:
    char buffer[DIVIRAVE_RESULT_BUFFER_SIZE];
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // The fill makes an untouched buffer recognisable: a test that still finds 'z' in the
        // first byte knows the export stored no result there, not even an empty string.
        std::memset(buffer, 'z', sizeof buffer);
    }
};

TEST_F(ExportsTest, EveryExportSetsTheModuleFormats)
{
    // Whatever the machine's settings were, an export leaves the module's own.
    ModuleFormats().DecimalSeparator = '.';
    // The separators are deliberately swapped and the date starts with the month. Left like this,
    // 1234.5 would come out as "1,234.5" and 5 March 2026 as "03/05/2026", so the checks below
    // pass only if the export has put its own formats back.
    ModuleFormats().ThousandSeparator = ',';
    ModuleFormats().ShortDateFormat = "MM/dd/yyyy";
    EXPECT_EQ(ScaricaImpegnaOrdiniFFW(0), 0);
    EXPECT_EQ(FormatFloat("#,##0.0", 1234.5), "1.234,5");
    EXPECT_EQ(DateToStr(QDate(2026, 3, 5)), "05/03/2026");

    // Spoilt a second time, because the call above has already restored it and the form export
    // must be seen to do so by itself.
    ModuleFormats().DecimalSeparator = '.';
    ScriptedDialogs dialogs;
    EXPECT_EQ(ShowImpoInternetFormX(1, 17), 0);
    EXPECT_EQ(FloatToStr(1234.5), "1234,5");
    CloseTopLevelWindows();
}

TEST_F(ExportsTest, SettingsFormsOpenModelessAndRegisterTheirWindow)
{
    const struct {
        int32_t (*show)(int32_t, int32_t);
        const char* name;
        const char* caption;
    } forms[] = {
        {ShowImpoInternetFormX, "ImpoInternetForm", "Impostazioni internet - Ditta: ACME - Utente: mario"},
        {ShowZerodoDidFormX, "ZerodoDidForm", "Impostazioni Export Poi - Utente: mario - Ditta: ACME"},
        {ShowClientiWebFormX, "ClientiWebForm", "Clienti Web - Utente: mario - Ditta: ACME"},
    };
    // The window id 17 is also the second argument of each call below. After each one, the query
    // must find exactly one row for it, holding the native handle of the form just opened.
    UserExec("INSERT INTO VIVEZAZUDODU (IDFINESTRA) VALUES (17)");
    // The web customers' window connects the price-list database too.
    MakeSchemaDatabase(Path("listino.fdb"), "listino");
    UserExec("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (1, 'ACME', "
             "'Directory listino', '" + Path("listino.fdb") + "', 3)");
    for (const auto& entry : forms) {
        SCOPED_TRACE(entry.name);
        ScriptedDialogs dialogs;
        EXPECT_EQ(entry.show(1, 17), 0);
        QWidget* form = nullptr;
        // The form is looked for after the export has returned. Finding it still visible shows
        // that the call did not wait for the user to close it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == entry.name && widget->isVisible())
                form = widget;
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), entry.caption);
        EXPECT_EQ(RowsOn(programFolder + "user/user.fdb", "SELECT HANDLEFINESTRA FROM VIVEZAZUDODU WHERE IDFINESTRA=17"),
            (QList<QStringList> {{QString::number(form->winId())}}));

        // Closed by the user, the form frees its session and itself.
        QPointer<QWidget> watched(form);
        form->close();
        // Delivers the pending deletion, after which the QPointer reads null if the form really
        // was destroyed and not merely hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull());
    }
}

TEST_F(ExportsTest, ImportOpensTheSessionAndCreatesAMissingCompanyDatabase)
{
    QFile::remove(companyPath);
    ScriptedDialogs dialogs;
    // The new database is empty: the import refuses it as such, by its
    // path, before any module opens it.
    const QString refusal = "L'archivio " + companyPath + " è un database vuoto, creato il ";
    dialogs.ExpectMessage("Effettuata creazione data base");
    dialogs.ExpectMessage(refusal, MessageKind::Error);
    EXPECT_EQ(ImportOrdiniWebE(1, buffer), 0);
    EXPECT_TRUE(QFile::exists(companyPath));
    EXPECT_EQ(buffer[0], 'z');
    // Only the refusal is expected this time: the first import left the file in place, so there is
    // no creation to announce.
    dialogs.ExpectMessage(refusal, MessageKind::Error);
    EXPECT_EQ(ImportCorrispettiviWebE(1, buffer), 0);
}

TEST_F(ExportsTest, TheLibraryGivesTheListGridsTheirQueryTool)
{
    ScriptedDialogs dialogs;
    EXPECT_EQ(ShowImpoInternetFormX(1, 17), 0);
    CloseTopLevelWindows();
    // Checked after the form has been closed, so the hook must outlast the window whose export set
    // it.
    EXPECT_TRUE(ServiziGriglia().ApriQueryToolUtente);
}

TEST_F(ExportsTest, FailuresStayInsideTheLibrary)
{
    // A user database without the users' table: the session cannot start.
    ExecuteOn(programFolder + "user/user.fdb", "DROP TABLE UTENTI");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno: ", MessageKind::Error);
    EXPECT_EQ(ImportOrdiniWebE(1, buffer), 0);
    dialogs.ExpectMessage("Errore interno: ", MessageKind::Error);
    EXPECT_EQ(ShowClientiWebFormX(1, 3), 0);
    dialogs.ExpectMessage("Errore interno: ", MessageKind::Error);
    EXPECT_EQ(AcquisisciOrderE(1, "A"), 0);
    // No user database at all: the host makes it with the first user, each
    // call says so once, and none makes one.
    QFile::remove(programFolder + "user/user.fdb");
    const QString assente = "Database utenti " + programFolder + "user/user.fdb assente: crearlo aggiungendo il primo utente con"
                            " divirave-host adduser";
    dialogs.ExpectMessage(assente, MessageKind::Error);
    EXPECT_EQ(ImportOrdiniWebE(1, buffer), 0);
    dialogs.ExpectMessage(assente, MessageKind::Error);
    EXPECT_EQ(ShowClientiWebFormX(1, 3), 0);
    dialogs.ExpectMessage(assente, MessageKind::Error);
    EXPECT_EQ(AcquisisciOrderE(1, "A"), 0);
    EXPECT_FALSE(QFile::exists(programFolder + "user/user.fdb"));
}

TEST_F(ExportsTest, SingleOrderNeedsADateTimeInTheModuleFormatAndReleasesItsTexts)
{
    ScriptedDialogs dialogs;
    char* key = NewHostText("1001");
    char* wrong = NewHostText("2026-12-01 10:00:00");
    char* right = NewHostText("01/12/2026 10:00:00");
    // Said, not silently dropped.
    dialogs.ExpectMessage("Ordine web non importato: numero \"1001\" o data \"2026-12-01 10:00:00\" non validi", MessageKind::Error);
    // The text is a real moment but written year first, while the module's format wants
    // day/month/year. The same moment in the right form is "01/12/2026 10:00:00".
    EXPECT_EQ(ImportOrdiniWebESingolo(1, buffer, nullptr, key, wrong), 0);
    dialogs.ExpectMessage("Ordine web non importato: numero \"1001\" o data \"\" non validi", MessageKind::Error);
    // A null date is treated like an empty one: it is refused with empty quotes in the message.
    EXPECT_EQ(ImportOrdiniWebESingolo(1, buffer, nullptr, key, nullptr), 0);
    dialogs.ExpectMessage("Immettere l' Host del Database nelle impostazioni Web", MessageKind::Warning);
    // With a valid date the call gets past that check and stops at the next obstacle, the missing
    // database host, which is a warning and not an error.
    EXPECT_EQ(ImportOrdiniWebESingolo(1, buffer, nullptr, key, right), 0);
    EXPECT_EQ(buffer[0], 'z');
    for (const char* text : {key, wrong, right}) {
        int32_t count = 0;
        // The reference count lies eight bytes before the text. It must be back at 1, the caller's
        // own reference; the key went through three calls, so one reference kept by each would
        // show as 4.
        std::memcpy(&count, text - 8, 4);
        EXPECT_EQ(count, 1);
    }
    // Released only after the counts have been read, since the blocks may no longer exist
    // afterwards.
    ReleaseHostText(key);
    ReleaseHostText(wrong);
    ReleaseHostText(right);
}

TEST_F(ExportsTest, WithoutADisplayImportsRunAndFormsSayTheyNeedOne)
{
    InstallHosts(programFolder);
    // Our own host makes its application object; the other has none and
    // leaves it to the library.
    for (const char* host : {"divirave-host", "bare-host"}) {
        SCOPED_TRACE(host);
        // The import runs as far as the user's settings, told on the standard
        // error; our host's exit status says it was refused, the other host
        // does not ask.
        HeadlessRun run = RunHeadless(programFolder + host, {"ImportOrdiniWebE", "1"});
        EXPECT_EQ(run.exitCode, QString(host) == "divirave-host" ? 1 : 0) << qPrintable(run.err);
        EXPECT_TRUE(run.out.contains(QString(host) == "divirave-host" ? "ImportOrdiniWebE exit status 1" : "ImportOrdiniWebE returned 0"))
            << qPrintable(run.out);
        EXPECT_TRUE(run.err.contains("[Attenzione] Immettere l' Host del Database nelle impostazioni Web")) << qPrintable(run.err);

        run = RunHeadless(programFolder + host, {"ShowImpoInternetFormX", "1", "17"});
        // Unlike the refused import, a form that cannot open gives exit status 0 under both hosts,
        // so the reason appears only on the standard error.
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        EXPECT_TRUE(run.out.contains("ShowImpoInternetFormX returned 0")) << qPrintable(run.out);
        EXPECT_TRUE(run.err.contains("ShowImpoInternetFormX apre una finestra e richiede un display")) << qPrintable(run.err);
    }
}

TEST(CallFrameTest, ResultTextNeverPassesTheBufferSize)
{
    // The 16 spare bytes beyond the official size make an overrun visible without writing outside
    // the vector.
    std::vector<char> buffer(DIVIRAVE_RESULT_BUFFER_SIZE + 16, 'z');
    // The returned length leaves out the terminator: "12;17" gives 5.
    EXPECT_EQ(CopiaRisultato(buffer.data(), "12;17"), 5);
    EXPECT_STREQ(buffer.data(), "12;17");
    const QString longText = QString("1234;").repeated(1000) + QString::fromUtf8("è");
    const int written = CopiaRisultato(buffer.data(), longText);
    // A text that is too long is cut to leave room for the terminator in the last byte of the
    // buffer, and the byte after it must keep its 'z'.
    EXPECT_EQ(written, DIVIRAVE_RESULT_BUFFER_SIZE - 1);
    EXPECT_EQ(buffer[DIVIRAVE_RESULT_BUFFER_SIZE - 1], '\0');
    EXPECT_EQ(buffer[DIVIRAVE_RESULT_BUFFER_SIZE], 'z');
}

TEST(CallFrameTest, ConstantHostTextsAreNeverCounted)
{
    // Builds a host string by hand: the count in bytes 0 to 3, the length in bytes 4 to 7, then
    // the text with its terminator. A count of -1 marks a constant.
    char block[16] = {};
    const int32_t constant = -1, length = 3;
    std::memcpy(block, &constant, 4);
    std::memcpy(block + 4, &length, 4);
    std::memcpy(block + 8, "abc", 4);
    {
        // The inner scope ends the reference before the count is read, so taking and releasing it
        // must both have left the -1 alone.
        HostTextRef ref(block + 8);
        EXPECT_EQ(ref.Text(), "abc");
    }
    int32_t count = 0;
    std::memcpy(&count, block, 4);
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(HostTextRef(nullptr).Text().isEmpty());
}

} // namespace

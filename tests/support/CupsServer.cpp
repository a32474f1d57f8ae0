/*
 * Runs cupsd on a configuration written into a temporary folder and drives it with IPP requests
 * over its Unix socket. The constructor points the CUPS client at that socket first, so that
 * requests sent with CUPS_HTTP_DEFAULT go there, and the destructor undoes it. A printed job
 * passes from a raw queue through the captura backend into <name>.prn, which Output reads and
 * removes once the queue has no active job.
 */
#include "support/CupsServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cups/cups.h>

namespace {

// Empty permissions keep those the file was created with; others are set after the close, and
// failing to set them makes the result false.
bool WriteTextFile(const QString& path, const QString& text, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    file.close();
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

// The name is percent-encoded, so a queue "a b" ends the URI as a%20b, and port 0 leaves the port
// out. The host here only names the printer: the connection goes to the server set with
// cupsSetServer.
QByteArray PrinterUri(const QString& name)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
        name.toUtf8().constData());
    return uri;
}

// The backend of the test queues: appends the job to the file of its URI.
const char* const backendScript = R"(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct captura "Unknown" "Test capture"'; exit 0; }
cat "${6:--}" >> "${DEVICE_URI#captura:}"
)";

} // namespace

TestCupsServer::TestCupsServer(bool start)
{
    // Set even when no scheduler is started: the client then looks for this socket and not for the
    // machine's own print server.
    cupsSetServer(Socket().toUtf8().constData());
    if (!start)
        return;
    if (!socketDir_.isValid()) {
        error_ = "no folder for the scheduler's socket in /tmp: " + socketDir_.errorString();
        return;
    }
    if (!Start()) {
        // What the scheduler said itself is added to the reason; a log it has not created is
        // passed over.
        for (const char* log : {"log/cupsd.out", "log/error_log"}) {
            QFile file(dir_.filePath(log));
            if (file.open(QIODevice::ReadOnly))
                error_ += "\n" + QString::fromUtf8(file.readAll());
        }
    }
}

TestCupsServer::~TestCupsServer()
{
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(10000))
            cupsd_.kill();
        // Reaps a killed scheduler before the members go, and with them the folders it writes
        // into; after an end on SIGTERM it returns at once.
        cupsd_.waitForFinished();
    }
    // Back to the client's own choice of server.
    cupsSetServer(nullptr);
}

bool TestCupsServer::Start()
{
    // Only these two folders are searched, not PATH, which often lacks them for an ordinary user.
    const QString program = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
    if (program.isEmpty()) {
        error_ = "cupsd not installed (package cups-daemon)";
        return false;
    }
    const QDir root(dir_.path());
    for (const char* folder : {"spool", "cache", "state", "log", "tmp", "bin/backend"})
        root.mkpath(folder);
    // ServerBin is this folder's bin, so that the scheduler finds the captura backend there; the
    // link gives it the system's helper programs in the same place.
    QFile::link("/usr/lib/cups/daemon", root.filePath("bin/daemon"));
    const QString files = QStringLiteral(
        "ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
        "ServerBin %1/bin\nDataDir /usr/share/cups\nPrintcap %1/printcap\n"
        "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n")
                              .arg(root.path());
    // The policy's limit asks for no authentication, so that AddQueue and SetDefaultPrinter can
    // send administrative requests without a password.
    const QString config = QStringLiteral(
        "Listen %1\nBrowsing No\nWebInterface No\nLogLevel warn\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                               .arg(Socket());
    // Owner-only, so that the scheduler runs it as its own user and it can
    // write into this folder.
    if (!WriteTextFile(root.filePath("cups-files.conf"), files) || !WriteTextFile(root.filePath("cupsd.conf"), config)
        || !WriteTextFile(root.filePath("bin/backend/captura"), backendScript,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        error_ = "cannot write the scheduler's configuration in " + root.path();
        return false;
    }
    // Output into files: ctest must not wait on the scheduler's pipes.
    cupsd_.setStandardOutputFile(root.filePath("log/cupsd.out"));
    cupsd_.setStandardErrorFile(root.filePath("log/cupsd.out"), QIODevice::Append);
    cupsd_.setStandardInputFile(QProcess::nullDevice());
    // With -f the scheduler stays in the foreground: cupsd_ is then the scheduler itself, and the
    // destructor's signals reach it instead of a parent that has already left.
    cupsd_.start(program, {"-f", "-c", root.filePath("cupsd.conf"), "-s", root.filePath("cups-files.conf")});
    if (!cupsd_.waitForStarted()) {
        error_ = "cupsd not started: " + cupsd_.errorString();
        return false;
    }
    // A started process may not listen yet, so a harmless request is repeated until something
    // answers. An IPP error counts as an answer too: a scheduler without queues replies "not
    // found". The two codes tested below are the ones that keep the loop waiting.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/"));
        if (cupsLastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE && cupsLastError() != IPP_STATUS_ERROR_INTERNAL)
            return true;
        if (cupsd_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    error_ = "cupsd did not answer on " + Socket();
    return false;
}

// The operation creates the queue or modifies one that exists, so a second call with the same name
// can change `accepting`. No driver is sent, which leaves the queue raw. cupsDoRequest frees the
// request, so only its response is deleted here.
bool TestCupsServer::AddQueue(const QString& name, bool accepting)
{
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(name).constData());
    const QByteArray device = DeviceUri(name).toUtf8();
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, device.constData());
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", accepting ? 1 : 0);
    // CUPS adds a new queue stopped; setting it idle lets its jobs print.
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    // IPP successes run from 0 to IPP_STATUS_OK_CONFLICTING (2), warnings included; higher codes
    // are refusals.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        error_ = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    return true;
}

QString TestCupsServer::Socket() const
{
    return socketDir_.filePath("cups.sock");
}

// The scheme selects the backend of that name; its script cuts off "captura:" and appends to the
// path that remains.
QString TestCupsServer::DeviceUri(const QString& name) const
{
    return "captura:" + dir_.filePath(name + ".prn");
}

bool TestCupsServer::WaitIdle(const QString& name)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        cups_job_t* jobs = nullptr;
        // The 0 asks for the jobs of all users, not just this one's.
        const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(active, jobs);
        if (active <= 0)
            return true;
        QThread::msleep(25);
    }
    return false;
}

QByteArray TestCupsServer::Output(const QString& name)
{
    // A wait that runs out returns this text, so that a test comparing the output shows the
    // reason.
    if (!WaitIdle(name))
        return "<jobs of " + name.toUtf8() + " still active>";
    QFile file(dir_.filePath(name + ".prn"));
    // The backend creates the file with the first job, so a queue that printed nothing gives an
    // empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray printed = file.readAll();
    // Makes the next call return later jobs only; the backend's >> creates the file again. The
    // wait above keeps this from cutting into a job being written.
    file.remove();
    return printed;
}

QString TestCupsServer::DefaultPrinter()
{
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    ipp_attribute_t* name = ippFindAttribute(response, "printer-name", IPP_TAG_NAME);
    // Copied before the response is deleted, because ippGetString points into it. No response or
    // no default leaves the attribute null and the name empty.
    const QString printer = name ? QString::fromUtf8(ippGetString(name, 0, nullptr)) : QString();
    ippDelete(response);
    return printer;
}

bool TestCupsServer::SetDefaultPrinter(const QString& name)
{
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_SET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(name).constData());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        error_ = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    return true;
}

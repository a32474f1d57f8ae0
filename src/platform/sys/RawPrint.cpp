/*
 * Talks to the print server over the client library's default connection, either with IPP requests
 * built here or with the library's job calls. The library keeps one last error, which each further
 * call may replace, so status and text are read right after the call they belong to.
 */
#include "platform/sys/RawPrint.h"

#include <cups/cups.h>
#include <iterator>

namespace {

QByteArray QueueUri(const QByteArray& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
        queue.constData());
    return uri;
}

bool IppOk(ipp_status_t status)
{
    // The successful statuses are the lowest values, this one the last of them, so a success with
    // ignored or conflicting attributes passes too.
    return status <= IPP_STATUS_OK_CONFLICTING;
}

QString LastPrintError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

RawQueueState RawQueueStatus(const QString& queue)
{
    const QByteArray name = queue.toUtf8();
    if (name.isEmpty())
        return RawQueueState::Missing;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, QueueUri(name).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-is-accepting-jobs");
    // The call frees the request, whatever comes of it; only the response is left to delete.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    RawQueueState state = RawQueueState::Missing;
    if (response && IppOk(cupsLastError())) {
        ipp_attribute_t* accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        // A queue that does not report the attribute counts as refusing jobs.
        state = accepting && ippGetBoolean(accepting, 0) ? RawQueueState::Ready : RawQueueState::NotAccepting;
    }
    ippDelete(response);
    return state;
}

bool PrintRaw(const QString& queue, const QString& title, const QByteArray& data, QString& error)
{
    const QByteArray name = queue.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), 0, nullptr);
    if (job <= 0) {
        error = LastPrintError();
        return false;
    }
    // The final 1 marks this as the job's last document, so the server waits for no other.
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_RAW, 1)
        == HTTP_STATUS_CONTINUE;
    if (sent && !data.isEmpty())
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), static_cast<size_t>(data.size()))
            == HTTP_STATUS_CONTINUE;
    // Read before the document is closed, as closing it would replace the reason.
    if (!sent)
        error = LastPrintError();
    // The document is closed in any case, so that the connection is ready for
    // the next request; a job left incomplete is then cancelled.
    if (!IppOk(cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData())) && sent) {
        // Reached only when all went well until the close, so an earlier reason is never
        // overwritten.
        sent = false;
        error = LastPrintError();
    }
    // The job exists on the server since its creation and would stay there unfinished; the result
    // of cancelling is ignored.
    if (!sent)
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
    return sent;
}

QList<InstalledPrinter> InstalledPrinters()
{
    QList<InstalledPrinter> printers;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const attributes[] = {"printer-name", "printer-make-and-model", "device-uri"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(attributes)), nullptr,
        attributes);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response && IppOk(cupsLastError())) {
        // One printer per group of printer attributes; anything else (the
        // separators, the operation group) ends the printer at hand.
        InstalledPrinter printer;
        // A printer without a name is not listed, so several separators in a row add nothing. The
        // reset keeps one printer's driver or port from passing to the next.
        const auto add = [&] {
            if (!printer.name.isEmpty())
                printers << printer;
            printer = {};
        };
        for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute; attribute = ippNextAttribute(response)) {
            const char* name = ippGetName(attribute);
            // A separator has no name, which is why a null name ends the group.
            if (ippGetGroupTag(attribute) != IPP_TAG_PRINTER || !name) {
                add();
                continue;
            }
            const QString value = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
            if (qstrcmp(name, "printer-name") == 0)
                printer.name = value;
            else if (qstrcmp(name, "printer-make-and-model") == 0)
                printer.driver = value;
            else if (qstrcmp(name, "device-uri") == 0)
                printer.port = value;
        }
        // No separator need follow the last group, so its printer is added here.
        add();
    }
    ippDelete(response);
    return printers;
}

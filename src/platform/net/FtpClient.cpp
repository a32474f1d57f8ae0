/*
 * Runs each FTP operation as one blocking libcurl transfer: the public methods fill a Transfer
 * with a URL and what to send or receive, and Perform sets the handle up from it, runs it and
 * turns a failure into an FtpError. The callbacks write the body, the last reply and the signs of
 * life back into that Transfer. Connect must come first, since Perform refuses to work without a
 * handle, and a timeout drops the handle, so that Connect is needed again.
 */
#include "platform/net/FtpClient.h"

#include "platform/net/CurlSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

FtpError::FtpError(const QString& message, const QString& serverReply, bool timedOut)
    : std::runtime_error(message.toStdString()), serverReply_(serverReply), timedOut_(timedOut)
{
}

// The defaults describe a call that moves no data: enter the folder of the URL, then run
// postQuote. The two file pointers are not owned; the caller keeps the files open until Perform
// returns.
struct FtpClient::Transfer {
    QByteArray url;
    bool noBody = true;
    bool nameList = false;
    QList<QByteArray> postQuote;
    QFile* upload = nullptr;
    QSaveFile* download = nullptr;
    QByteArray body;
    curlsupport::Watchdog watchdog;
    QString lastReply;
    const std::function<void(const QString&)>* trace = nullptr;
};

namespace {

size_t FtpCollectBody(char* data, size_t size, size_t count, void* userdata)
{
    auto* transfer = static_cast<FtpClient::Transfer*>(userdata);
    const auto bytes = static_cast<qint64>(size * count);
    // Any count other than the one offered makes libcurl stop, so a failed disk write ends the
    // download at once.
    if (transfer->download)
        return transfer->download->write(data, bytes) == bytes ? size * count : 0;
    transfer->body.append(data, bytes);
    return size * count;
}

size_t FtpReadUpload(char* buffer, size_t size, size_t count, void* userdata)
{
    auto* file = static_cast<QFile*>(userdata);
    const qint64 read = file->read(buffer, static_cast<qint64>(size * count));
    // Returning 0 would mean the end of the file, so a read error needs the abort code, or libcurl
    // would take it for the end of the data.
    return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}

int FtpDebug(CURL*, curl_infotype type, char* data, size_t size, void* userdata)
{
    auto* transfer = static_cast<FtpClient::Transfer*>(userdata);
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
        return 0;
    // Commands and replies are not among the bytes the progress hook counts, so they restart the
    // timer here; otherwise a long exchange without data would pass for silence.
    transfer->watchdog.Activity();
    const QString text = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
    if (type == CURLINFO_HEADER_IN) {
        // A block may hold several lines; the last one is kept as the reply.
        if (!text.isEmpty())
            transfer->lastReply = text.split('\n').last().trimmed();
    } else if (*transfer->trace && !text.isEmpty()) {
        (*transfer->trace)(FtpClient::MaskedCommand(text));
    }
    return 0;
}

// The path of a remote folder as it goes into a URL, each segment escaped.
QByteArray EncodedPath(const QString& path)
{
    // "/a b//c" becomes "/a%20b/c", and "/" becomes an empty path.
    QByteArray out;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts))
        out += '/' + QUrl::toPercentEncoding(part);
    return out;
}

// A name travels in FTP commands as one line: a line break would let it
// carry a command of its own.
QByteArray CommandArgument(const QString& name)
{
    if (name.contains('\r') || name.contains('\n'))
        throw FtpError(QStringLiteral("Nome non valido: ") + name.simplified(), {});
    return name.toUtf8();
}

} // namespace

FtpClient::FtpClient() { curlsupport::EnsureGlobalInit(); }

FtpClient::~FtpClient() { Disconnect(); }

QString FtpClient::MaskedCommand(const QString& sent)
{
    return sent.left(4).compare("PASS", Qt::CaseInsensitive) == 0 ? QStringLiteral("PASS ********") : sent;
}

QString FtpClient::RemotePath(const QString& name) const
{
    if (name.startsWith('/'))
        return name;
    // The test avoids a double slash: "x" is "/x" from "/" and "/a/x" from "/a".
    return currentDir_.endsWith('/') ? currentDir_ + name : currentDir_ + '/' + name;
}

QByteArray FtpClient::FolderUrl(const QString& folder) const
{
    QByteArray path = EncodedPath(folder);
    // The closing slash makes libcurl take the path as a folder; without it the last segment would
    // be a file name.
    return "ftp://" + QUrl::toPercentEncoding(Host) + ':' + QByteArray::number(Port) + path + '/';
}

void FtpClient::Perform(Transfer& transfer)
{
    if (!curl_)
        throw FtpError(QStringLiteral("Connessione assente"), {});
    CURL* curl = curl_;
    // A reset clears the options of the previous call, such as its upload or its commands, but
    // keeps the open connection, and with it the login. Every option must therefore be set again
    // below.
    curl_easy_reset(curl);
    transfer.trace = &Trace;
    transfer.watchdog.LimitMs = WatchdogMs;
    lastReply_.clear();
    curl_easy_setopt(curl, CURLOPT_URL, transfer.url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, User.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Enters the folder with one CWD for the whole path instead of one for each segment.
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    // libcurl calls FtpDebug only in verbose mode; without it there would be no trace and no last
    // reply.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, FtpDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, FtpCollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOBODY, transfer.noBody ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, transfer.nameList ? 1L : 0L);
    // Comes after the reset, which would remove the hook, and after LimitMs is set, which also
    // becomes the connection timeout.
    curlsupport::InstallWatchdog(curl, transfer.watchdog);
    curl_slist* quote = nullptr;
    for (const QByteArray& command : transfer.postQuote)
        quote = curl_slist_append(quote, command.constData());
    // These commands run after libcurl has entered the folder of the URL, which is what makes
    // their relative names count from the current folder. libcurl does not copy the list, so it is
    // freed only after the transfer and once the handle no longer points to it.
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, quote);
    if (transfer.upload) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, FtpReadUpload);
        curl_easy_setopt(curl, CURLOPT_READDATA, transfer.upload);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.upload->size()));
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
    curl_slist_free_all(quote);
    lastReply_ = transfer.lastReply;
    if (code == CURLE_OK)
        return;
    // Fired covers silence during the transfer, the libcurl code its own timeouts, such as the one
    // on connecting.
    if (transfer.watchdog.Fired || code == CURLE_OPERATION_TIMEDOUT) {
        // The connection is in an unknown state: start again from a login.
        Disconnect();
        throw FtpError(QStringLiteral("Il server non risponde"), lastReply_, true);
    }
    const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
    // The server's words come first; libcurl's text serves when no reply arrived, as with an
    // unknown host.
    throw FtpError(lastReply_.isEmpty() ? detail : lastReply_, lastReply_);
}

void FtpClient::Connect()
{
    Disconnect();
    curl_ = curl_easy_init();
    currentDir_ = "/";
    Transfer transfer;
    transfer.url = FolderUrl(currentDir_);
    try {
        // With no body and no commands, this call only opens the connection, logs in and enters
        // the root. Perform may already have disconnected on a timeout; doing so again is
        // harmless, as the handle is then null.
        Perform(transfer);
    } catch (...) {
        Disconnect();
        throw;
    }
    connected_ = true;
}

void FtpClient::Disconnect()
{
    if (curl_)
        curl_easy_cleanup(curl_);
    curl_ = nullptr;
    connected_ = false;
}

void FtpClient::ChangeDir(const QString& folder)
{
    // ".." drops the last segment: "/a/b" gives "a", then "/a" with the slash put back, while "/a"
    // and "/" both give "/".
    QString target = folder == ".." ? currentDir_.section('/', 0, -2, QString::SectionSkipEmpty) : RemotePath(folder);
    if (!target.startsWith('/'))
        target.prepend('/');
    Transfer transfer;
    transfer.url = FolderUrl(target);
    Perform(transfer);
    // Set only once the server has accepted the folder; after a refusal the client stays where it
    // was.
    currentDir_ = target;
}

void FtpClient::Command(const QByteArray& command)
{
    Transfer transfer;
    transfer.url = FolderUrl(currentDir_);
    transfer.postQuote = {command};
    Perform(transfer);
}

void FtpClient::MakeDir(const QString& folder) { Command("MKD " + CommandArgument(folder)); }

void FtpClient::RemoveDir(const QString& folder) { Command("RMD " + CommandArgument(folder)); }

void FtpClient::Delete(const QString& name) { Command("DELE " + CommandArgument(name)); }

void FtpClient::Rename(const QString& from, const QString& to)
{
    Transfer transfer;
    transfer.url = FolderUrl(currentDir_);
    // Both go in one transfer because RNTO must directly follow its RNFR. If the server refuses
    // the first, libcurl does not send the second.
    transfer.postQuote = {"RNFR " + CommandArgument(from), "RNTO " + CommandArgument(to)};
    Perform(transfer);
}

QStringList FtpClient::NameList()
{
    Transfer transfer;
    transfer.url = FolderUrl(currentDir_);
    transfer.noBody = false;
    transfer.nameList = true;
    Perform(transfer);
    QStringList names;
    for (const QByteArray& line : transfer.body.split('\n')) {
        // Lines end in CR LF; trimming removes the CR that the split leaves.
        QString name = QString::fromUtf8(line).trimmed();
        // Some servers answer a name list with paths.
        name = name.section('/', -1);
        if (!name.isEmpty() && name != "." && name != "..")
            names << name;
    }
    return names;
}

void FtpClient::Upload(const QString& localFile, const QString& remoteName)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw FtpError(QStringLiteral("Impossibile leggere il file ") + localFile, {});
    Transfer transfer;
    // Escaping keeps the name whole in the URL: in "a#1.txt" the "#" would otherwise begin a
    // fragment and cut the name.
    transfer.url = FolderUrl(currentDir_) + QUrl::toPercentEncoding(CommandArgument(remoteName));
    transfer.noBody = false;
    transfer.upload = &file;
    Perform(transfer);
}

void FtpClient::Download(const QString& remoteName, const QString& localFile)
{
    // The data goes to a temporary file that replaces `localFile` only at commit. When Perform
    // throws, the destructor discards it and an existing file stays as it was.
    QSaveFile file(localFile);
    if (!file.open(QIODevice::WriteOnly))
        throw FtpError(QStringLiteral("Impossibile scrivere il file ") + localFile, {});
    Transfer transfer;
    transfer.url = FolderUrl(currentDir_) + QUrl::toPercentEncoding(CommandArgument(remoteName));
    transfer.noBody = false;
    transfer.download = &file;
    Perform(transfer);
    if (!file.commit())
        throw FtpError(QStringLiteral("Impossibile scrivere il file ") + localFile, {});
}

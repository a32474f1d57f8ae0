/*
 * Fetches a URL with one blocking GET on a handle made and freed within the call, so no connection
 * or login carries over to the next. HttpCollectBody gathers the body up to a limit while the
 * watchdog looks for silence, and Get then turns a failed transfer into an HttpError. An HTTP
 * error status or a redirect is no failure here: it comes back in the reply for the caller to
 * check.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/CurlSupport.h"

namespace {

struct HttpBody {
    QByteArray data;
    qint64 limit = 0;
    bool tooLong = false;
    curlsupport::Watchdog* watchdog = nullptr;
};

size_t HttpCollectBody(char* data, size_t size, size_t count, void* userdata)
{
    auto* body = static_cast<HttpBody*>(userdata);
    const auto bytes = static_cast<qint64>(size * count);
    // Tested before appending, so the body never exceeds the limit: with a limit of 100 and 60
    // held, a block of 40 fits and one of 41 is refused. Returning 0 makes libcurl abort.
    if (body->data.size() + bytes > body->limit) {
        body->tooLong = true;
        return 0;
    }
    body->data.append(data, bytes);
    body->watchdog->Activity();
    return size * count;
}

} // namespace

HttpReply HttpClient::Get(const QString& url) const
{
    curlsupport::EnsureGlobalInit();
    CURL* curl = curl_easy_init();
    HttpBody body;
    curlsupport::Watchdog watchdog;
    watchdog.LimitMs = WatchdogMs;
    body.limit = MaxBodyBytes;
    body.watchdog = &watchdog;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (!User.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, User.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.toUtf8().constData());
    }
    if (!UserAgent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HttpCollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curlsupport::InstallWatchdog(curl, watchdog);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode code = curl_easy_perform(curl);
    HttpReply reply;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.Status);
    curl_easy_cleanup(curl);
    // The two causes of our own come before the general test, since both also leave an error in
    // `code`, whose text would hide the real reason.
    if (body.tooLong)
        throw HttpError(QStringLiteral("Risposta del server troppo lunga (oltre %1 byte)").arg(MaxBodyBytes).toStdString());
    if (watchdog.Fired)
        throw HttpError("Il server non risponde");
    if (code != CURLE_OK)
        throw HttpError(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    reply.Body = std::move(body.data);
    return reply;
}

/*
 * Watches a blocking transfer from inside libcurl's progress callback: InstallWatchdog starts the
 * timer and hooks the handle, then WatchdogProgress restarts the timer when the byte count
 * changes, pumps window messages and aborts past the limit. LimitMs must be set before installing,
 * and the Watchdog must outlive the transfer.
 */
#include "platform/net/CurlSupport.h"

#include <QCoreApplication>
#include <mutex>

namespace curlsupport {

void EnsureGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

static int WatchdogProgress(void* clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    Q_UNUSED(dltotal);
    Q_UNUSED(ultotal);
    auto* watchdog = static_cast<Watchdog*>(clientp);
    const curl_off_t bytes = dlnow + ulnow;
    // LastBytes starts at -1, so the first call counts as activity even at 0 bytes.
    if (bytes != watchdog->LastBytes) {
        watchdog->LastBytes = bytes;
        watchdog->Activity();
    }
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    if (watchdog->SinceActivity.elapsed() > watchdog->LimitMs) {
        watchdog->Fired = true;
        return 1;
    }
    return 0;
}

void InstallWatchdog(CURL* curl, Watchdog& watchdog)
{
    watchdog.Activity();
    watchdog.LastBytes = -1;
    watchdog.Fired = false;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchdogProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watchdog);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(watchdog.LimitMs));
}

} // namespace curlsupport

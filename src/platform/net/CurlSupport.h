#pragma once

#include <QElapsedTimer>
#include <curl/curl.h>

// What the network clients share on top of libcurl: one global initialisation,
// and a progress hook that keeps the window messages flowing during a
// blocking call and gives the call up when nothing moved for the watchdog's
// limit (the server stopped answering).
namespace curlsupport {

void EnsureGlobalInit();

struct Watchdog {
    int LimitMs = 15000;
    QElapsedTimer SinceActivity;
    curl_off_t LastBytes = -1;
    bool Fired = false;
    void Activity() { SinceActivity.restart(); }
};

// Installs the progress hook on `curl` for `watchdog`.
void InstallWatchdog(CURL* curl, Watchdog& watchdog);

} // namespace curlsupport

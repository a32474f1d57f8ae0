#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpReply {
    long Status = 0;
    QByteArray Body;
};

// HTTP GET on libcurl: basic authentication when a user is given, TLS
// verified, the body kept in memory up to MaxBodyBytes (a longer reply is
// an error, never truncated silently). Window messages keep flowing while
// it waits; a server silent for WatchdogMs is given up.
class HttpClient {
public:
    QString User;
    QString Password;
    // Empty: libcurl sends none.
    QString UserAgent;
    int WatchdogMs = 15000;
    qint64 MaxBodyBytes = 16 * 1024 * 1024;

    // Throws HttpError on a network failure or a body above the limit; any
    // HTTP status is returned for the caller to judge.
    HttpReply Get(const QString& url) const;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real HTTP server (tests/fixtures/httpserver.py) on 127.0.0.1 at a free
// port, started detached for the lifetime of the object. It asks for basic
// authentication with User() and Password() and answers every GET with the
// reply the test sets; with `tls` it speaks HTTPS with a self-signed
// certificate that no client trusts.
class TestHttpServer {
public:
    explicit TestHttpServer(bool tls = false);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path ("https://" with TLS).
    QString Url(const QString& path = "/") const;
    static QString User() { return QStringLiteral("ffwuser"); }
    static QString Password() { return QStringLiteral("Pa55:w0rd-ffw"); }

    void SetReply(const QByteArray& body, int status = 200);
    // From now on the server takes requests and answers nothing.
    void Hang();
    // A reply of `bytes` bytes written straight to the file the server sends.
    void SetLargeReply(qint64 bytes);
    // Path and query of every request received, in order.
    QStringList Requests() const;
    // The Authorization header of every request ("" when it had none).
    QStringList Authorizations() const;
    QStringList UserAgents() const;

private:
    QStringList Lines(const QString& name) const;

    QTemporaryDir root_;
    QTemporaryDir state_;
    bool tls_ = false;
    qint64 pid_ = 0;
    int port_ = 0;
};

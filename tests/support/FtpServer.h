#pragma once

#include <QString>
#include <QTemporaryDir>

// A real FTP server (pyftpdlib) on 127.0.0.1 at a free port, started
// detached for the lifetime of the object, serving Root() to one user.
class TestFtpServer {
public:
    TestFtpServer();
    ~TestFtpServer();
    TestFtpServer(const TestFtpServer&) = delete;
    TestFtpServer& operator=(const TestFtpServer&) = delete;

    int Port() const { return port_; }
    QString Root() const { return root_.path(); }
    static QString User() { return QStringLiteral("ordini"); }
    static QString Password() { return QStringLiteral("s3greta!"); }

    // Stops the server answering (its process halted) and lets it go on.
    void Freeze();
    void Thaw();
    // While held, a rename waits before it starts (and the server with it).
    void HoldRenames(bool hold);

private:
    QTemporaryDir root_;
    QTemporaryDir state_;
    qint64 pid_ = 0;
    int port_ = 0;
};

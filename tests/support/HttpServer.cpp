/*
 * Runs the HTTP fixture script in the background and exchanges files with it in a shared folder:
 * the test writes `reply`, `status` and `hang`, and reads `requests`, `authorizations` and
 * `agents`. For TLS the constructor first makes a self-signed certificate, whose two files become
 * the script's last arguments.
 */
#include "support/HttpServer.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <stdexcept>
#include "buildfolders/BuildFolders.h"
#include "support/BackgroundServer.h"

TestHttpServer::TestHttpServer(bool tls) : tls_(tls)
{
    QStringList command {"/usr/bin/python3", SourceFolder() + "/tests/fixtures/httpserver.py", root_.path(), User(),
        Password(), state_.filePath("port")};
    if (tls) {
        const QString key = state_.filePath("key.pem");
        const QString certificate = state_.filePath("cert.pem");
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        // The certificate's name is the host that Url() gives; -nodes leaves the key without a
        // passphrase, which a background server could not ask for.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                                     "-keyout", key, "-out", certificate});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("test certificate not made");
        command << certificate << key;
    }
    const BackgroundServer server = StartBackgroundServer(command, state_.filePath("server.log"), state_.filePath("port"));
    pid_ = server.pid;
    port_ = server.port;
}

TestHttpServer::~TestHttpServer()
{
    if (pid_ > 0)
        ::kill(static_cast<pid_t>(pid_), SIGTERM);
}

QString TestHttpServer::Url(const QString& path) const
{
    // `path` brings its own leading slash, and goes in last so that an escape such as %20 in it is
    // not taken for a placeholder.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port_).arg(path);
}

void TestHttpServer::SetReply(const QByteArray& body, int status)
{
    QFile reply(root_.filePath("reply"));
    if (!reply.open(QIODevice::WriteOnly | QIODevice::Truncate) || reply.write(body) != body.size())
        throw std::runtime_error("test reply not written");
    // Status 200 is expressed by having no `status` file, so one left by an earlier reply has to
    // go.
    QFile::remove(root_.filePath("status"));
    if (status != 200) {
        QFile code(root_.filePath("status"));
        if (!code.open(QIODevice::WriteOnly))
            throw std::runtime_error("test status not written");
        code.write(QByteArray::number(status));
    }
}

void TestHttpServer::Hang()
{
    QFile hang(root_.filePath("hang"));
    if (!hang.open(QIODevice::WriteOnly))
        throw std::runtime_error("test server not made to hang");
}

void TestHttpServer::SetLargeReply(qint64 bytes)
{
    SetReply({});
    QFile reply(root_.filePath("reply"));
    if (!reply.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("test reply not written");
    // Blocks of 1 MiB spare holding the whole body in memory, and the last is cut to fit: 2500000
    // bytes take two full blocks and 402848 bytes.
    const QByteArray block(1 << 20, 'x');
    for (qint64 written = 0; written < bytes; written += block.size())
        reply.write(block.constData(), std::min<qint64>(block.size(), bytes - written));
}

QStringList TestHttpServer::Lines(const QString& name) const
{
    QFile file(root_.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Drops what follows the last newline: "a\nb\n" splits into "a", "b" and an empty piece. An
    // empty file gives an empty list, and a line still without its newline is left out.
    lines.removeLast();
    return lines;
}

QStringList TestHttpServer::Requests() const { return Lines("requests"); }

QStringList TestHttpServer::Authorizations() const { return Lines("authorizations"); }

QStringList TestHttpServer::UserAgents() const { return Lines("agents"); }

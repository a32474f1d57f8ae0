/*
 * Runs the HTTP client against a small server inside the test process and checks what each side
 * saw. A reply with any status, refusals included, comes back as a value, whereas a transport
 * failure, a body over the limit, a silent server or an unsuitable address is thrown as HttpError.
 * Each server is local to its test, so its recorded requests belong to that test alone.
 */
#include <QByteArray>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "platform/net/HttpClient.h"
#include "support/HttpServer.h"

namespace {

// A client with the credentials the server accepts; tests change single fields on their copy.
HttpClient Client()
{
    HttpClient http;
    http.User = TestHttpServer::User();
    http.Password = TestHttpServer::Password();
    return http;
}

TEST(HttpClientTest, SendsBasicAuthenticationAndReturnsTheBodyAndStatus)
{
    TestHttpServer server;
    server.SetReply("<ordini/>");
    HttpClient http = Client();
    http.UserAgent = "Agente di prova/1.0";
    // The escaped space must arrive as "%20", neither decoded nor escaped a second time.
    const HttpReply reply = http.Get(server.Url("/ws?a=1&b=x%20y"));
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, QByteArray("<ordini/>"));
    EXPECT_EQ(server.Requests().last(), "/ws?a=1&b=x%20y");
    // Basic authentication is the Base64 form of "user:password", here taken from the UTF-8 bytes.
    EXPECT_EQ(server.Authorizations().last(),
        "Basic " + QByteArray(QString(TestHttpServer::User() + ":" + TestHttpServer::Password()).toUtf8()).toBase64());
    EXPECT_EQ(server.UserAgents().last(), "Agente di prova/1.0");

    // A refusal is a status for the caller to judge, with no body.
    http.Password = "sbagliata";
    EXPECT_EQ(http.Get(server.Url()).Status, 401);
    server.SetReply("non trovato", 404);
    // A fresh client is needed, as the other one still holds the wrong password and would get 401.
    EXPECT_EQ(Client().Get(server.Url()).Status, 404);
}

TEST(HttpClientTest, AReplyAboveTheLimitIsAnErrorNeverATruncatedBody)
{
    TestHttpServer server;
    server.SetLargeReply(3 * 1024 * 1024);
    HttpClient http = Client();
    http.MaxBodyBytes = 1024 * 1024;
    try {
        http.Get(server.Url());
        // FAIL returns from the test without throwing an HttpError, so the handler below cannot
        // swallow it.
        FAIL() << "a reply of 3 MB passed a limit of 1 MB";
    } catch (const HttpError& error) {
        EXPECT_STREQ(error.what(), "Risposta del server troppo lunga (oltre 1048576 byte)");
    }
    // Exactly at the limit it passes whole.
    http.MaxBodyBytes = 3 * 1024 * 1024;
    // The limit is inclusive: 3145728 bytes pass a limit of 3145728.
    EXPECT_EQ(http.Get(server.Url()).Body.size(), 3 * 1024 * 1024);
}

TEST(HttpClientTest, ASilentServerIsGivenUpAfterTheWatchdogsLimit)
{
    TestHttpServer server;
    server.Hang();
    HttpClient http = Client();
    http.WatchdogMs = 1000;
    QElapsedTimer clock;
    clock.start();
    try {
        http.Get(server.Url());
        FAIL() << "a silent server was waited for to the end";
    } catch (const HttpError& error) {
        EXPECT_STREQ(error.what(), "Il server non risponde");
    }
    // The bound is ten times the watchdog's limit, which leaves room for a slow machine.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(HttpClientTest, AnUntrustedCertificateIsRefused)
{
    // The argument makes the server speak TLS with a self-signed certificate.
    TestHttpServer server(true);
    server.SetReply("<segreto/>");
    try {
        Client().Get(server.Url());
        FAIL() << "a self-signed certificate was accepted";
    } catch (const HttpError& error) {
        // Only the word "certificate" is looked for, in any case, since the rest of the message is
        // not fixed here.
        EXPECT_NE(QString(error.what()).indexOf("certificate", 0, Qt::CaseInsensitive), -1) << error.what();
    }
    // The credentials never reached the server.
    EXPECT_TRUE(server.Authorizations().isEmpty());
}

TEST(HttpClientTest, OnlyHttpAddressesAndAClearErrorWhenNothingListens)
{
    // The scheme is refused even though the path may well exist on the machine.
    EXPECT_THROW(Client().Get("file:///etc/passwd"), HttpError);
    EXPECT_THROW(Client().Get("ftp://127.0.0.1:1/"), HttpError);
    // Port 1 of the loopback: nobody listens there.
    try {
        Client().Get("http://127.0.0.1:1/");
        FAIL() << "a closed port answered";
    } catch (const HttpError& error) {
        // The wording may vary, so it need only be non-empty.
        EXPECT_FALSE(QString(error.what()).isEmpty());
    }
}

} // namespace

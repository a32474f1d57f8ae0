#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// An FTP failure: the client's own text, or the server's last reply.
class FtpError : public std::runtime_error {
public:
    FtpError(const QString& message, const QString& serverReply, bool timedOut = false);
    const QString& ServerReply() const { return serverReply_; }
    bool TimedOut() const { return timedOut_; }

private:
    QString serverReply_;
    bool timedOut_;
};

// A passive-mode FTP client on one libcurl handle, so that one login serves
// every command until Disconnect. Remote names are relative to the current
// remote folder, which the client tracks itself. Every blocking call keeps
// the window messages flowing and is given up when the server says nothing
// for WatchdogMs.
class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    QString Host;
    int Port = 21;
    QString User;
    QString Password;
    int WatchdogMs = 15000;
    // Receives every command sent, one line each, the password masked.
    std::function<void(const QString&)> Trace;

    void Connect();
    void Disconnect();
    bool Connected() const { return connected_; }

    QString CurrentDir() const { return currentDir_; }
    void ChangeDir(const QString& folder);
    void MakeDir(const QString& folder);
    void RemoveDir(const QString& folder);
    void Delete(const QString& name);
    // `to` may name another folder ("done/a.txt", "/done/a.txt").
    void Rename(const QString& from, const QString& to);
    // Names of the current folder (no details).
    QStringList NameList();
    void Upload(const QString& localFile, const QString& remoteName);
    // Overwrites `localFile`; a failed download leaves no partial file.
    void Download(const QString& remoteName, const QString& localFile);

    // The mask of a command trace: a block sent that starts with "PASS".
    static QString MaskedCommand(const QString& sent);

    // One call's options and results (for the libcurl callbacks).
    struct Transfer;

private:
    void Perform(Transfer& transfer);
    QString RemotePath(const QString& name) const;
    QByteArray FolderUrl(const QString& folder) const;
    void Command(const QByteArray& command);

    void* curl_ = nullptr;
    bool connected_ = false;
    QString currentDir_ = "/";
    QString lastReply_;
};

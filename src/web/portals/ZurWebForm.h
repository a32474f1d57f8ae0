#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "platform/net/FtpClient.h"
#include "platform/net/HttpClient.h"

class QPlainTextEdit;

// The hidden form that hides which client does a file transfer or a web
// request: the caller sets the back end and the server, connects, works on
// the remote folders and disconnects. Messages go to the caller's memo.
// Back end 0 reports a failed command in the memo and carries on; back end 1
// lets the server's error reach the caller and traces every command sent.
class TZurWebForm final : public QWidget {
public:
    explicit TZurWebForm(QWidget* owner = nullptr);
    ~TZurWebForm() override;

    int Backend = 1;
    QString ServerFTP;
    int PortaFTP = 21;
    QString ServerHTTP;
    QString UtenteFTP;
    QString PasswordFTP;
    QPlainTextEdit* MemoMessaggi = nullptr;
    // How long a silent server is waited for (the connection watchdog).
    int LimiteWatchdogMs = 15000;

    bool Connetti(QPlainTextEdit* memo);
    void Disconnetti(QPlainTextEdit* memo);
    void CambiaDir(const QString& cartella, QPlainTextEdit* memo);
    void CreaDir(const QString& cartella, QPlainTextEdit* memo);
    void EliminaDir(const QString& cartella);
    void EliminaFile(const QString& nomeRemoto);
    void EliminaTuttiFile();
    void InviaFiles(const QString& cartella, const QString& maschera, QPlainTextEdit* memo);
    bool VerificaPresenzaFile() const;
    void ElencoFileRemoti(QStringList& elenco, const QString& estensione);
    void ElencoTuttiFileRemoti(QStringList& elenco);
    void EseguiPhp(const QString& indirizzo);
    void ScaricaPhp(const QString& fileLocale, const QString& indirizzo, QPlainTextEdit* memo);

    // The FTP client itself, for the callers' downloads and renames.
    FtpClient& IdFTP1() { return *ftp_; }

    // The watchdog gave up on a silent server.
    void Timer1Timer();
    // The command trace of back end 1.
    void IdLogDebug1Send(const QString& sent);

private:
    void Messaggio(const QString& line);
    void Configura();
    // Runs one FTP command the way the back end reports failures:
    // `failedText` in the memo for back end 0, the error to the caller for
    // back end 1 unless `ignoreBackend1` says it is ignored.
    template <typename Body> void Comando(const char* failedText, bool ignoreBackend1, Body body);

    std::unique_ptr<FtpClient> ftp_;
    bool lastListingEmpty_ = false;
};

/*
 * Runs FTP commands and plain HTTP requests, with two ways of reporting chosen by the public
 * Backend field, 0 or 1. Connetti copies the public server settings into the FTP client, so they
 * must be filled in before it; the folder and file operations then work on that connection until
 * Disconnetti. Folder changes, deletions and uploads pass through Comando, which decides whether a
 * failure becomes a memo line, an exception or nothing.
 */
#include "web/portals/ZurWebForm.h"

#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>

TZurWebForm::TZurWebForm(QWidget* owner) : QWidget(owner), ftp_(std::make_unique<FtpClient>())
{
    setObjectName("ZurWebForm");
    setWindowTitle("ZurWebForm");
    hide();
    // Installed once for the form's life; the back end is tested when a command is traced, so
    // Backend can still change afterwards.
    ftp_->Trace = [this](const QString& sent) { IdLogDebug1Send(sent); };
}

TZurWebForm::~TZurWebForm() = default;

// MemoMessaggi belongs to the caller and must outlive later calls: EliminaDir and ElencoFileRemoti
// take no memo and still write to the one given to an earlier method. With a null memo the line is
// dropped.
void TZurWebForm::Messaggio(const QString& line)
{
    if (MemoMessaggi)
        MemoMessaggi->appendPlainText(line);
}

void TZurWebForm::IdLogDebug1Send(const QString& sent)
{
    if (Backend == 1)
        Messaggio(FtpClient::MaskedCommand(sent));
}

// Called directly from the catch blocks on a timeout. The connection is closed first, before the
// warning goes on screen.
void TZurWebForm::Timer1Timer()
{
    ftp_->Disconnect();
    Dialogs().ShowMessage(MessageKind::Warning,
        "Il server Internet non risponde. Verificare la connessione Internet o riprovare in un secondo momento.");
}

void TZurWebForm::Configura()
{
    ftp_->Host = ServerFTP;
    ftp_->Port = PortaFTP;
    ftp_->User = UtenteFTP;
    ftp_->Password = PasswordFTP;
    ftp_->WatchdogMs = LimiteWatchdogMs;
}

template <typename Body> void TZurWebForm::Comando(const char* failedText, bool ignoreBackend1, Body body)
{
    if (Backend != 0 && Backend != 1)
        return;
    try {
        body();
    } catch (const FtpError& error) {
        // A timeout closes the connection and warns the user, and is then still reported below
        // like another failure.
        if (error.TimedOut())
            Timer1Timer();
        if (Backend == 0)
            Messaggio(QString::fromLatin1(failedText));
        else if (!ignoreBackend1)
            throw std::runtime_error(error.what());
    }
}

bool TZurWebForm::Connetti(QPlainTextEdit* memo)
{
    if (Backend != 0 && Backend != 1)
        return false;
    MemoMessaggi = memo;
    Configura();
    if (Backend == 0) {
        Messaggio("Connessione in corso...");
        if (ftp_->Connected()) {
            Disconnetti(memo);
            return true;
        }
    }
    try {
        ftp_->Connect();
    } catch (const FtpError& error) {
        // Unlike Comando, this does not throw a failed connection to a back end 1 caller: both
        // back ends return false. A timeout shows its own dialog, so the second one is kept for
        // other errors.
        if (error.TimedOut())
            Timer1Timer();
        else if (Backend == 0)
            Dialogs().ShowMessage(MessageKind::Error, "Connessione Internet non riuscita. Verificare i parametri e riprovare");
        Messaggio("Connessione assente");
        return false;
    }
    if (Backend == 0)
        Messaggio("Connesso");
    Messaggio("Connessione effettuata");
    return true;
}

void TZurWebForm::Disconnetti(QPlainTextEdit* memo)
{
    if (Backend != 0 && Backend != 1)
        return;
    MemoMessaggi = memo;
    // Must be read before Disconnect, which would wipe out the answer.
    const bool wasConnected = ftp_->Connected();
    ftp_->Disconnect();
    if (Backend == 0 && wasConnected)
        Messaggio("Disconnected");
}

void TZurWebForm::CambiaDir(const QString& cartella, QPlainTextEdit* memo)
{
    MemoMessaggi = memo;
    Comando("ChangeDir failed", false, [&] { ftp_->ChangeDir(cartella); });
}

void TZurWebForm::CreaDir(const QString& cartella, QPlainTextEdit* memo)
{
    MemoMessaggi = memo;
    Comando("MakeDir failed", false, [&] { ftp_->MakeDir(cartella); });
}

void TZurWebForm::EliminaDir(const QString& cartella)
{
    Comando("RemoveDir failed", false, [&] { ftp_->RemoveDir(cartella); });
}

void TZurWebForm::EliminaFile(const QString& nomeRemoto)
{
    Comando("Delete failed", true, [&] { ftp_->Delete(nomeRemoto); });
}

void TZurWebForm::EliminaTuttiFile()
{
    QStringList names;
    if (Backend == 0)
        Comando("List failed", false, [&] { names = ftp_->NameList(); });
    else if (Backend == 1)
        Comando("NList failed", true, [&] { names = ftp_->NameList(); });
    // After a listing that failed without an exception, names is empty and nothing is deleted.
    // EliminaFile passes no FTP error on for either back end, so one file that cannot be deleted
    // does not stop the rest.
    for (const QString& name : names)
        EliminaFile(name);
}

void TZurWebForm::InviaFiles(const QString& cartella, const QString& maschera, QPlainTextEdit* memo)
{
    if (Backend != 0 && Backend != 1)
        return;
    MemoMessaggi = memo;
    const QDir folder(cartella);
    const QStringList files = folder.entryList({maschera}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        Messaggio("Trasferimento " + name);
        // Comando can swallow the error, so the lambda notes the failure before rethrowing. If
        // b.csv fails among a.csv, b.csv and c.csv, back end 0 still sends c.csv, while back end 1
        // throws and c.csv is not tried.
        bool sent = true;
        Comando("Upload failed", false, [&] {
            try {
                ftp_->Upload(folder.filePath(name), name);
            } catch (...) {
                sent = false;
                throw;
            }
        });
        if (sent)
            Messaggio("Trasferimento " + name + " effettuato");
    }
}

// True when the last listing ElencoFileRemoti made under back end 0 held no names; a failed
// listing counts as empty too.
bool TZurWebForm::VerificaPresenzaFile() const
{
    return Backend == 0 && lastListingEmpty_;
}

void TZurWebForm::ElencoFileRemoti(QStringList& elenco, const QString& estensione)
{
    elenco.clear();
    if (Backend == 0) {
        QStringList names;
        Comando("List failed", false, [&] { names = ftp_->NameList(); });
        // Taken before the extension filter, so files of other extensions also make it false.
        lastListingEmpty_ = names.isEmpty();
        for (const QString& name : names) {
            // The extension starts at the last dot and includes it: "a.b.csv" gives ".csv". The
            // comparison is case-sensitive, and a name without a dot passes only for ".*".
            const qsizetype dot = name.lastIndexOf('.');
            if (estensione == ".*" || (dot >= 0 && name.mid(dot) == estensione))
                elenco << name;
        }
        return;
    }
    if (Backend != 1)
        return;
    QStringList names;
    try {
        names = ftp_->NameList();
    } catch (const FtpError& error) {
        if (error.TimedOut())
            Timer1Timer();
        // A reply with this text means an empty folder, so elenco stays empty and no exception is
        // thrown.
        if (error.ServerReply().toUpper().contains("NO FILES FOUND"))
            return;
        throw std::runtime_error(error.what());
    }
    // The mask "*" + extension, as a server matching names would apply it;
    // "*.*" stands for every file.
    const QString mask = "*" + estensione;
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask));
    // As a wildcard "*.*" would demand a dot and lose a name such as README, hence the separate
    // test. With ".csv" the mask must match the whole name, so "a.csv.bak" is left out.
    for (const QString& name : names)
        if (mask == "*.*" || pattern.match(name).hasMatch())
            elenco << name;
}

void TZurWebForm::ElencoTuttiFileRemoti(QStringList& elenco)
{
    ElencoFileRemoti(elenco, ".*");
}

void TZurWebForm::EseguiPhp(const QString& indirizzo)
{
    HttpClient http;
    http.WatchdogMs = LimiteWatchdogMs;
    // Back end 0 takes a path on ServerHTTP and adds a missing leading slash; back end 1 takes
    // host and path together, without the scheme.
    if (Backend == 0) {
        const QString path = indirizzo.startsWith('/') ? indirizzo : "/" + indirizzo;
        http.Get("http://" + ServerHTTP + path);
    } else if (Backend == 1) {
        http.Get("http://" + indirizzo);
    }
}

void TZurWebForm::ScaricaPhp(const QString& fileLocale, const QString& indirizzo, QPlainTextEdit* memo)
{
    if (Backend != 0)
        return;
    MemoMessaggi = memo;
    HttpClient http;
    http.WatchdogMs = LimiteWatchdogMs;
    Messaggio("Scaricamento file contatti...");
    const QString path = indirizzo.startsWith('/') ? indirizzo : "/" + indirizzo;
    const HttpReply reply = http.Get("http://" + ServerHTTP + path);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a short write or
    // failed commit leaves an existing fileLocale as it was.
    QSaveFile file(fileLocale);
    if (!file.open(QIODevice::WriteOnly) || file.write(reply.Body) != reply.Body.size() || !file.commit())
        throw std::runtime_error(("Impossibile scrivere il file " + fileLocale).toStdString());
    Messaggio("Scaricamento file contatti completato");
}

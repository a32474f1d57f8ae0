#include "session/DatabaseLocation.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "session/ZurIn2Form.h"

namespace {

const QString LocationSection = QStringLiteral("CONFIG");

bool LocationValidServer(const QString& server)
{
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9.-]+(/[0-9]+)?$"));
    return host.match(server).hasMatch();
}

bool LocationValidLetter(const QString& letter)
{
    return letter.isEmpty() || (letter.size() == 1 && letter[0].isLetter() && letter[0].unicode() < 128);
}

} // namespace

bool NomeDatabaseSulServer(const QString& nome)
{
    return Database::OnServer(nome);
}

QString PasswordAmministratore()
{
    const QString configured = qEnvironmentVariable("DIVIRAVE_SYSDBA_PASSWORD");
    return configured.isEmpty() ? QStringLiteral("zarazodiv") : configured;
}

QString DatabaseUtentiNonUtilizzabile(const QString& nome, const std::exception& errore)
{
    const auto* database = dynamic_cast<const DbError*>(&errore);
    // A lock folder without room is no trouble of the user database's.
    if (database && database->IsEngineRoomShort())
        return database->Message();
    const QString rimedio = database && database->IsDamagedFile()
        ? QStringLiteral("\nIl file non è un database utenti intero: rinominarlo, il prossimo adduser ne crea uno nuovo")
        : QString();
    return QStringLiteral("database utenti %1 non utilizzabile: %2%3").arg(nome, QString::fromUtf8(errore.what()), rimedio);
}

QString DatabaseUtentiAssente(const QString& nome)
{
    return QStringLiteral("Database utenti %1 assente: crearlo aggiungendo il primo utente con divirave-host adduser"
                          " <numero> <nome> <archivio>")
        .arg(nome);
}

QString NomeDatabaseConServer(const QString& path, const QString& server, const QString& letter)
{
    if (server.isEmpty())
        return path;
    QString local = path;
    if (!letter.isEmpty() && !local.isEmpty())
        local.replace(0, 1, letter);
    return server + ':' + local;
}

bool ConnettiOCreaDatabase(Database& connection, const QString& path, const QString& server,
    const QString& letter, const QString& user, const QString& password)
{
    const QString userName = user.isEmpty() ? QStringLiteral("SYSDBA") : user;
    const QString pass = password.isEmpty() ? PasswordAmministratore() : password;
    connection.Close();
    connection.SetParams({"user_name=" + userName, "password=" + pass});
    connection.SetDatabaseName(NomeDatabaseConServer(path, server, letter));
    try {
        connection.Open();
        return true;
    } catch (const DbError& error) {
        // Embedded files serve one program at a time unless the programs
        // share the engine's configuration: the engine's own words ("engine
        // instance, incompatible") would leave the user guessing, and every
        // later step of the session would fail on the missing connection.
        if (error.IsOpenedByAnotherEngine()) {
            const QString testo = "Attenzione: l'archivio " + connection.DatabaseName()
                + " è già aperto da un altro programma.\r\nImpossibile procedere: chiudere l'altro programma, "
                + "oppure condividere l'archivio tramite un server Firebird";
            Dialogs().ShowMessage(MessageKind::Error, testo);
            throw EArchivioInUso(testo.toStdString());
        }
        // A file of this machine is opened here or nowhere: a server asked
        // for would only hide why (the user may not read or write it, the
        // engine's lock files are another's).
        const bool local = !NomeDatabaseSulServer(connection.DatabaseName()) && !path.startsWith("\\\\");
        if (error.IsDamagedFile() || (local && !error.IsMissingDatabase()))
            throw;
        // Only a database that is not there is created; any other failure
        // (password, server) is the server's to explain. A network name
        // ("\\server\share\...") is no place this machine can create a
        // file in. Either is told by the name asked for: one that reaches
        // the wrong place (a setting mistyped, a path read in the wrong
        // encoding) would otherwise be seen only as the empty database made
        // in its stead.
        if (!error.IsMissingDatabase() || path.startsWith("\\\\")) {
            Dialogs().ShowMessage(MessageKind::Error,
                QStringLiteral("Impossibile aprire l'archivio %1: %2").arg(connection.DatabaseName(), error.Message()));
            return false;
        }
    }
    connection.SetParams({"USER \"" + userName + "\"", "PASSWORD \"" + pass + "\"", "PAGE_SIZE 4096"});
    connection.SetSQLDialect(3);
    try {
        connection.CreateDatabase();
    } catch (const DbError&) {
        connection.SetParams({"user_name=" + userName, "password=" + pass});
        // The engine of this machine makes the file here or nowhere: a
        // server asked for would only hide why.
        if (!NomeDatabaseSulServer(connection.DatabaseName()))
            throw;
        return false;
    }
    connection.SetParams({"user_name=" + userName, "password=" + pass});
    Dialogs().ShowMessage(MessageKind::Information, "Effettuata creazione data base");
    return true;
}

bool CorreggiPercorsoRete(const QString& folder, const QString& serverFolder,
    QString& corrected, bool& sharedByName)
{
    QString rest = folder;
    while (rest.startsWith('\\'))
        rest.remove(0, 1);
    const int afterComputer = rest.indexOf('\\');
    const QString computer = rest.left(afterComputer);
    rest = afterComputer < 0 ? QString() : rest.mid(afterComputer + 1);
    const int afterShare = rest.indexOf('\\');
    const QString share = afterShare < 0 ? rest : rest.left(afterShare);
    if (share.size() < 2) {
        corrected = computer + ':' + share + ':' + (afterShare < 0 ? QStringLiteral("\\") : rest.mid(afterShare));
        return false;
    }
    sharedByName = true;
    if (!serverFolder.isEmpty()) {
        corrected = computer + ':' + serverFolder;
        return false;
    }
    Dialogs().ShowMessage(MessageKind::Warning,
        "Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - " + share
            + " - e non con la lettera che lo identifica. Si consiglia di correggere la condivisione oppure "
            + "di correggere manualmente la sezione Percorso Nel Server nel file Dati.ini accanto al database");
    return true;
}

QString ChiediServerDatabase(QString& letter, const QString& folder)
{
    IniFile ini(folder + "dati.ini");
    QString server = ini.ReadString(LocationSection, "Nome Server");
    letter = ini.ReadString(LocationSection, "Lettera Disco Server");
    if (!server.isEmpty())
        return server;

    Dialogs().ShowMessage(MessageKind::Information, "Non trovato dati.ini");
    TZurIn2Form dialog;
    dialog.setWindowTitle("Non trovato dati.ini");
    dialog.Label1->setText("Inserire il nome del computer e la lettera della sua\r\n"
                           "unità disco dove risulta ospitato (o sarà ospitato) il database");
    QFont font("Arial", 8);
    dialog.setFont(font);
    dialog.Label1->move(dialog.Label1->x(), dialog.Label1->y() - 10);
    dialog.Edit1->clear();
    Dialogs().ExecModal(dialog);
    if (dialog.Risultato() != 1)
        return {};
    server = dialog.Edit1->text().trimmed();
    letter = dialog.Edit2->text().trimmed();
    // What is typed here becomes part of a connection string: a host name
    // and a single drive letter are all that may pass.
    if (!LocationValidServer(server) || !LocationValidLetter(letter)) {
        letter.clear();
        return {};
    }
    ini.WriteString(LocationSection, "Nome Server", server);
    if (!letter.isEmpty())
        ini.WriteString(LocationSection, "Lettera Disco Server", letter);
    return server;
}

bool ApriDatabase(Database& connection, const QString& folder, const QString& file,
    const QString& user, const QString& password)
{
    const QString fileName = file.isEmpty() ? QStringLiteral("archivio.fdb") : file;
    IniFile ini(folder + "dati.ini");
    const QString server = ini.ReadString(LocationSection, "Nome Server");
    const QString alias = ini.ReadString(LocationSection, "Alias");
    bool result = false;
    if (!server.isEmpty() && !alias.isEmpty())
        result = ConnettiOCreaDatabase(connection, server + ':' + alias, {}, {}, user, password);
    if (result)
        return true;

    const QString shared = ini.ReadString(LocationSection, "PercorsoDatabase");
    if (!shared.isEmpty()) {
        QString path = "\\\\" + server + '\\' + shared;
        if (!path.endsWith('\\'))
            path += '\\';
        return ConnettiOCreaDatabase(connection, path + fileName, {}, {}, user, password);
    }

    QString corrected = folder;
    bool giveUp = false;
    bool sharedByName = false;
    if (folder.contains("\\\\"))
        giveUp = CorreggiPercorsoRete(folder, ini.ReadString(LocationSection, "Percorso Nel Server"), corrected, sharedByName);
    if (!giveUp)
        result = ConnettiOCreaDatabase(connection, corrected + fileName, {}, {}, user, password);
    if (!giveUp && sharedByName && !result) {
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore: nonostante le configurazioni, il particolare percorso di rete sta rendendo impossibile l'attivazione del database");
        giveUp = true;
    }
    if (!result && !giveUp) {
        QString letter;
        const QString asked = ChiediServerDatabase(letter, folder);
        if (!asked.isEmpty())
            result = ConnettiOCreaDatabase(connection, corrected + fileName, asked, letter, user, password);
        else
            Dialogs().ShowMessage(MessageKind::Error, "Apertura / creazione del database non riuscita!");
    }
    return result;
}

#pragma once

#include <QString>
#include <stdexcept>

class Database;

// Raised when a session cannot go on, after the user has been told why:
// nothing more is to be said about it.
class ESessioneNonAvviabile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database file is open in another program's embedded engine.
class EArchivioInUso : public ESessioneNonAvviabile {
public:
    using ESessioneNonAvviabile::ESessioneNonAvviabile;
};

// Opens (or creates) the databases of the ERP: the user database and the
// company database named by the user's "Archivio". The folder's "dati.ini"
// may name a server and an alias, a server and a shared folder, or the
// server-side folder of a network share; when nothing works the user is
// asked for the server's name and disk letter, which "dati.ini" keeps.
//
// Folders end with the path separator. The connection strings follow the
// client's syntax: "server:path" reaches a server, a bare path is opened by
// the embedded engine.

bool ApriDatabase(Database& connection, const QString& folder, const QString& file,
    const QString& user, const QString& password);

// Raises EArchivioInUso when another program's engine has the file open, and
// the engine's DbError, untold, for a file that is there but is no whole
// database (DbError::IsDamagedFile), for a file of this machine that is
// there but cannot be opened (the user may not read it, or not write it),
// or for one that cannot be made (a folder read-only or full, a file system
// that takes no locks: the reason as the system gives it): neither a server
// nor a new file would help, and only the caller knows what the file is for.
bool ConnettiOCreaDatabase(Database& connection, const QString& path, const QString& server,
    const QString& letter, const QString& user, const QString& password);

// Asks for the server and its disk letter when "dati.ini" has no server;
// returns the server (empty when none was given).
QString ChiediServerDatabase(QString& letter, const QString& folder);

// Turns a network folder "\\computer\share\rest" into a server path. Returns
// true when there is no way to do it (a share named by a word without
// "Percorso Nel Server"), after warning the user.
bool CorreggiPercorsoRete(const QString& folder, const QString& serverFolder,
    QString& corrected, bool& sharedByName);

// The connection name of a path: the path itself without a server, else
// server + ":" + path with the drive letter replaced when one is given.
QString NomeDatabaseConServer(const QString& path, const QString& server, const QString& letter);

// Whether a connection name reaches a server ("host:path" or
// "host/port:path") rather than naming a file of this machine. A single
// letter before ":" is a drive letter, not a host.
bool NomeDatabaseSulServer(const QString& nome);

// What to tell of a user database the engine cannot use: its name, the
// engine's words and, for a file cut short or no database at all (one a
// creation of an older version left), what to do. A lock folder of the
// engine without room is told as such alone.
QString DatabaseUtentiNonUtilizzabile(const QString& nome, const std::exception& errore);

// What to tell of a program folder without a user database: the host makes
// it with its first user.
QString DatabaseUtentiAssente(const QString& nome);

// The administrator's password used when none is given: the setting
// DIVIRAVE_SYSDBA_PASSWORD of the environment, by default the one the ERP's
// servers are installed with.
QString PasswordAmministratore();

#pragma once

// The user database of the program folder ("user/user.fdb"). Its objects
// are made, at its creation or when a first use killed half way left some
// out, by one program at a time: the one holding the turn of the folder.
// Two programs making tables at once fail in the engine's own words
// (deadlocks, duplicate catalogue keys), or worse.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/sys/FileLock.h"
#include "session/RUDIVEvediro.h"

class Database;

class TurnoDatabaseUtenti {
public:
    // Makes the folder when it lacks (DbError with the system's reason when
    // it cannot), then waits for its turn (that of the user database) as long
    // as the holder's work shows in its files; after a minute without
    // (Database::CreationQuietLimitMs) raises DbError saying that another
    // program is making it. A holder that ends, however it ends, lets go.
    explicit TurnoDatabaseUtenti(const QString& folder);

private:
    FileLock lock_;
};

// The tables and indexes a schema script creates, each with its statement,
// in the script's order; DbError for a statement that makes something else.
QList<OggettoSchema> OggettiScriptSchema(const QString& script);

// Makes the objects the database lacks, in order, each committed on its own,
// after mending a creation of tables killed half way: run it in the turn.
// DbError "Fallita creazione di NAME nel database utenti: " + the reason
// when one cannot be made.
void CreaOggettiMancanti(Database& database, const QList<OggettoSchema>& oggetti);

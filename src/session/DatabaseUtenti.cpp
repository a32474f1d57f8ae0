/*
 * Prepares the user database of a folder for one program at a time. The turn's constructor makes
 * the folder, then waits on its lock and throws unless it ends up holding it. A schema script is
 * split into named objects, and those the database lacks are then created one by one. The caller
 * must keep the turn alive meanwhile: without it another program could make the same object
 * between the check and the statement.
 */
#include "session/DatabaseUtenti.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/SqlScript.h"
#include "platform/sys/Folders.h"

namespace {

// What the holder of the turn shows of its work: the files of the folder
// (the database it makes or mends) change while it works.
QByteArray LavoroNellaCartella(const QString& folder)
{
    // Name, size and modification time all count, so a file that grows, is rewritten, appears or
    // goes gives a different text.
    QByteArray firma;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        firma += file.fileName().toUtf8() + ' ' + QByteArray::number(file.size()) + ' '
            + QByteArray::number(file.lastModified().toMSecsSinceEpoch()) + '\n';
    return firma;
}

// The folder is made before its lock is asked for: why it cannot be is told
// as the system says it.
QString CartellaDelTurno(const QString& folder)
{
    if (const QString motivo = MakeFolders(folder); !motivo.isEmpty())
        throw DbError(QStringLiteral("Impossibile creare la cartella %1 del database utenti: %2").arg(folder, motivo),
            0, {});
    return folder;
}

} // namespace

// CartellaDelTurno runs while the first argument of lock_ is evaluated, so the folder exists
// before the lock is built on it.
TurnoDatabaseUtenti::TurnoDatabaseUtenti(const QString& folder)
    : lock_(CartellaDelTurno(folder), Database::CreationQuietLimitMs(), [folder] { return LavoroNellaCartella(folder); })
{
    // Tested before Held(), so that a failure of the system is told with its own reason and not
    // blamed on another program.
    if (lock_.Error())
        throw DbError(QStringLiteral("Impossibile riservare la cartella %1 per preparare il database utenti: %2")
                          .arg(folder, lock_.Reason()),
            0, {});
    if (!lock_.Held())
        throw DbError(QStringLiteral("Il database utenti in %1 è in preparazione da parte di un altro programma, fermo da più di"
                                     " %2 secondi: riprovare più tardi (se resta fermo, chiudere i programmi che usano gli stessi"
                                     " lock di Firebird, FIREBIRD_LOCK)")
                          .arg(folder)
                          .arg(Database::CreationQuietLimitMs() / 1000),
            0, {});
}

QList<OggettoSchema> OggettiScriptSchema(const QString& script)
{
    // "CREATE UNIQUE INDEX ix_a ON ..." gives INDEX and ix_a, kept as IX_A; a quoted name or
    // "CREATE DESCENDING INDEX" does not match and is refused.
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+(?:UNIQUE\\s+)?(TABLE|INDEX)\\s+([A-Za-z][A-Za-z0-9_$]*)"), QRegularExpression::CaseInsensitiveOption);
    QList<OggettoSchema> oggetti;
    for (const QString& statement : SqlScriptStatements(script)) {
        const auto match = create.match(statement);
        if (!match.hasMatch())
            throw DbError(QStringLiteral("Istruzione dello schema che non crea una tabella o un indice: %1").arg(statement.simplified()),
                0, {});
        const OggettoSchema::Tipo tipo =
            match.captured(1).toUpper() == "TABLE" ? OggettoSchema::Tipo::Tabella : OggettoSchema::Tipo::Indice;
        oggetti.append({tipo, match.captured(2).toUpper(), {statement}});
    }
    return oggetti;
}

void CreaOggettiMancanti(Database& database, const QList<OggettoSchema>& oggetti)
{
    // The pointers refer to the caller's list, which must not change during the call.
    QList<const OggettoSchema*> mancanti;
    for (const OggettoSchema& oggetto : oggetti)
        if (!OggettoPresente(database, oggetto))
            mancanti << &oggetto;
    if (mancanti.isEmpty())
        return;
    // Reached only when something is missing, and before the first CREATE.
    RiparaNumeriTabelle(database);
    for (const OggettoSchema* oggetto : mancanti) {
        try {
            // A transaction for each object: if a later one fails, those committed stay, and the
            // next run finds them present and goes on from there.
            PrivateTransaction creazione(&database);
            Query ddl(&database, &*creazione);
            ddl.SetParamCheck(false);
            ddl.SetSQL(oggetto->ddl);
            ddl.ExecQuery();
            creazione->Commit();
        } catch (const DbError& errore) {
            // The codes of the first error are carried over, so a caller can still tell its kind.
            throw DbError(QStringLiteral("Fallita creazione di %1 nel database utenti: %2").arg(oggetto->nome, errore.Message()),
                errore.SqlCode(), errore.StatusCodes());
        }
    }
}

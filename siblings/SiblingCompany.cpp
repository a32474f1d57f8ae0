/*
 * Leads from a library's own location to the settings of a user and the name of the company
 * database. SiblingFolderOf gives the folder, SiblingParametro opens the user database below it
 * and reads one parameter, and SiblingArchivio asks it for the "Archivio" value, which callers
 * hand to SiblingConnect. Failures are thrown as exceptions.
 */
#include "SiblingCompany.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <stdexcept>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "session/DatabaseLocation.h"

QString SiblingFolderOf(const void* anchor)
{
    // dladdr names the loaded file that contains the address, so the anchor must belong to the
    // calling library. A file /opt/erp/libNemra.so gives "/opt/erp/".
    Dl_info info {};
    if (!::dladdr(anchor, &info) || !info.dli_fname)
        throw std::runtime_error("Cartella della libreria sconosciuta");
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + '/';
}

void SiblingConnect(Database& database, const QString& name)
{
    database.SetDatabaseName(name);
    database.SetParams({"user_name=SYSDBA", "password=" + PasswordAmministratore(), "lc_ctype=UTF8"});
    database.Open();
}

QString SiblingParametro(int32_t user, const QString& libraryFolder, const QString& parameter)
{
    const QString path = libraryFolder + "user/user.fdb";
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("Database utenti non trovato: " + path.toStdString());
    Database users;
    SiblingConnect(users, path);
    Transaction transaction(&users);
    Query query(&users, &transaction);
    // The join also matches the user's company, so values stored for the same user under another
    // company are ignored.
    query.SetSQL({"SELECT R.VALORE", "FROM UTENTI U", "JOIN ROZUZODUVA R ON R.UTENTE = U.CODICE AND R.INTESTAZIONE = U.DITTA",
        "WHERE U.CODICE = :UTENTE AND R.PARAMETRO = :PARAMETRO"});
    query.ParamByName("UTENTE").SetInteger(user);
    query.ParamByName("PARAMETRO").SetString(parameter);
    query.Open();
    // A missing row and a blank value both come back empty; callers decide whether that is an
    // error.
    const QString value = query.Eof() ? QString() : query.FieldByName("VALORE").AsString().trimmed();
    query.Close();
    transaction.Rollback();
    return value;
}

QString SiblingArchivio(int32_t user, const QString& libraryFolder)
{
    const QString archive = SiblingParametro(user, libraryFolder, "Archivio");
    if (archive.isEmpty())
        // Built with Qt: std::to_string would leave a symbol that keeps the
        // library loaded, and with it the first program folder it served.
        throw std::runtime_error(QString("Archivio dell'utente %1 non impostato").arg(user).toStdString());
    return archive;
}

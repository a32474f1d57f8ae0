/*
 * Prepares databases for the benchmarks: one function builds the user database that leads from a
 * program folder to a company's data, the other runs a block of statements on an existing file.
 * Each opens its own connection and commits before returning.
 */
#include "BenchSupport.h"

#include <QDir>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "buildfolders/BuildFolders.h"

void MakeBenchUser(const QString& programFolder, const QString& company)
{
    // Firebird creates the database file but not its folder.
    QDir().mkpath(programFolder + "user");
    Database db;
    db.SetDatabaseName(programFolder + "user/user.fdb");
    db.SetParams({"PAGE_SIZE 4096"});
    db.CreateDatabase();
    RunSqlScriptFile(db, SourceFolder() + "/schema/user/10_utenti.sql");
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("INSERT INTO UTENTI (CODICE, NOMEUTENTE, DITTA) VALUES (1, 'bench', 'BENCH')");
    q.ExecQuery();
    q.SetSQL("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO)"
             " VALUES (1, 'BENCH', 'Archivio', :V, 1)");
    q.ParamByName("V").SetString(company);
    q.ExecQuery();
    tr.Commit();
}

void RunBlock(const QString& database, const QStringList& block)
{
    Database db;
    db.SetDatabaseName(database);
    db.Open();
    Transaction tr(&db);
    Query q(&db, &tr);
    // Must precede SetSQL, or the block's ":" variables would be taken for parameters to bind.
    q.SetParamCheck(false);
    q.SetSQL(block);
    q.ExecQuery();
    tr.Commit();
}

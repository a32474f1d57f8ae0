#pragma once

#include <QStringList>

class Database;

// Runs a DDL/DML script the way isql does: statements end with the current
// terminator (";" unless a "SET TERM" line changes it), "--" comments are
// skipped, and the work is committed after each statement so that later
// statements can use the objects earlier ones created.
void RunSqlScript(Database& database, const QString& script);
// The statements of such a script, without their terminators.
QStringList SqlScriptStatements(const QString& script);
void RunSqlScriptFile(Database& database, const QString& fileName);
// Every *.sql file of a folder, in name order.
void RunSqlScriptFolder(Database& database, const QString& folder);

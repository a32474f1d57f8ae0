/*
 * Cuts a script into statements and runs them one by one, each in its own committed transaction. A
 * file is read as UTF-8 and handed to the same run, and a folder goes file by file, so one failure
 * stops everything after it while the statements already committed stay.
 */
#include "platform/db/SqlScript.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

QStringList SqlScriptStatements(const QString& script)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s+(\\S+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString statement;
    auto add = [&](const QString& text) {
        if (!text.trimmed().isEmpty())
            statements << text;
    };
    for (const QString& line : script.split('\n')) {
        const QString trimmed = line.trimmed();
        if (statement.trimmed().isEmpty() && (trimmed.isEmpty() || trimmed.startsWith("--")))
            continue;
        // Tested before the terminator: "SET TERM ^ ;" also ends with ";" and would otherwise go
        // to the engine as a statement.
        const auto match = setTerm.match(trimmed);
        if (match.hasMatch() && statement.trimmed().isEmpty()) {
            // "SET TERM ^ ;" : the new terminator, then the old one closing the line.
            terminator = match.captured(1);
            continue;
        }
        if (trimmed.endsWith(terminator)) {
            // A terminator counts only at the end of a line, so a ";" further inside stays in the
            // statement.
            statement += line.left(line.lastIndexOf(terminator));
            add(statement);
            statement.clear();
        } else {
            statement += line + '\n';
        }
    }
    // The last statement may come without a terminator.
    add(statement);
    return statements;
}

void RunSqlScript(Database& database, const QString& script)
{
    Transaction transaction(&database);
    for (const QString& statement : SqlScriptStatements(script)) {
        Query query(&database, &transaction);
        // Procedure and trigger bodies write variables as ":name", which must not be taken for
        // query parameters.
        query.SetParamCheck(false);
        query.SetSQL(statement);
        query.ExecQuery();
        query.Close();
        transaction.Commit();
    }
}

void RunSqlScriptFile(Database& database, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot read %1").arg(fileName), 0, {});
    RunSqlScript(database, QString::fromUtf8(file.readAll()));
}

void RunSqlScriptFolder(Database& database, const QString& folder)
{
    const QDir dir(folder);
    for (const QString& file : dir.entryList({"*.sql"}, QDir::Files, QDir::Name))
        RunSqlScriptFile(database, dir.filePath(file));
}

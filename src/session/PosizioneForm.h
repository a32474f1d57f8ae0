#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class Database;
class Query;
class QWidget;

// Window position and size of a form, per user, in STOPOS1 of the company
// database. Both run in a transaction of their own, so saving never commits
// the caller's pending work; failures (a missing STOPOS1) propagate.
// Nothing is written when the stored row already holds the form's place.
void SalvaPosizioneForm(QWidget& form, int user, int situation, int project, Database& database);
// Leaves the form where it is when nothing was saved.
void CaricaPosizioneForm(QWidget& form, int user, int situation, int project, Database& database);

// The statements that write the rows of a query back to its table: one
// ":NAME" parameter per field, so values are always bound. The modify
// statement has no condition: the caller appends the lines of the row's key.
struct TAggiornamentoSQL {
    QStringList ModifySQL;
    QStringList InsertSQL;
};

// Fills update.ModifySQL (kind "UPDATE") or update.InsertSQL (kind
// "INSERT", any case) from the fields of query's statement; other kinds
// change nothing.
void GeneraSQLAggiornamento(Query& query, const QString& table, const QString& kind, TAggiornamentoSQL& update);

// Writes the current row of `query` through `update` (or inserts a new one
// when the query is at its end) on the query's transaction: every field
// keeps its value, or is null in a new row, unless `values` (by field name)
// gives another.
void ScriviRigaAggiornamento(Query& query, const TAggiornamentoSQL& update, const QVariantMap& values);

// A date as an SQL literal 'mm/dd/yyyy' for statement texts and scripts
// meant to be read, always with "/" so that Firebird reads month first;
// statements the module runs bind their dates instead.
QString DataPerSQL(const QDate& date);
QString DataPerSQLScript(const QDate& date);

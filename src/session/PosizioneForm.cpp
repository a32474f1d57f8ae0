/*
 * Saves and restores a form's place as one STOPOS1 row per situation, user and project, and holds
 * the general helpers that write a query's row back to its table. A save reads the row, compares
 * it with the form, and only on a difference generates both statements and lets
 * ScriviRigaAggiornamento choose one. The query must stay open on its row until that write is
 * done, since its position decides between update and insert.
 */
#include "session/PosizioneForm.h"

#include <QWidget>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

// Serves both the read and the generated UPDATE, so that the two address the same row.
const QStringList PosizioneKeyLines = {
    "WHERE (CodiceSituazione=:CodiceSituazione)",
    "AND (CodiceUtente=:CodiceUtente)",
    "AND (CodiceProgetto=:CodiceProgetto)",
};

// Leaves the query open, on the row or at its end when none is stored.
void PosizioneReadRow(Query& query, int user, int situation, int project)
{
    query.SetSQL(QStringList{"SELECT * FROM \"STOPOS1\""} + PosizioneKeyLines);
    query.ParamByName("CodiceSituazione").SetInteger(situation);
    query.ParamByName("CodiceUtente").SetInteger(user);
    query.ParamByName("CodiceProgetto").SetInteger(project);
    query.Open();
}

QString PosizioneQuotedTable(QString table)
{
    // A quote inside the name is doubled: A"B becomes "A""B".
    return '"' + table.replace('"', "\"\"") + '"';
}

// The lines of a list, each but the last followed by ",".
QStringList PosizioneCommaLines(QStringList lines)
{
    // Comparing i + 1 with the size leaves the last line, and an empty list, without a comma.
    for (int i = 0; i + 1 < lines.size(); ++i)
        lines[i] += ',';
    return lines;
}

} // namespace

void SalvaPosizioneForm(QWidget& form, int user, int situation, int project, Database& database)
{
    Transaction transaction(&database);
    Query query(&database, &transaction);
    PosizioneReadRow(query, user, situation, project);
    // Eof comes first, so the fields are compared only when there is a row.
    const bool changed = query.Eof() || query.FieldByName("PosX").AsInteger() != form.x()
        || query.FieldByName("PosY").AsInteger() != form.y() || query.FieldByName("DimX").AsInteger() != form.width()
        || query.FieldByName("DimY").AsInteger() != form.height();
    if (changed) {
        TAggiornamentoSQL update;
        GeneraSQLAggiornamento(query, "STOPOS1", "UPDATE", update);
        GeneraSQLAggiornamento(query, "STOPOS1", "INSERT", update);
        // Without these lines the UPDATE would apply to every row of the table.
        update.ModifySQL += PosizioneKeyLines;
        ScriviRigaAggiornamento(query, update,
            {{"CodiceProgetto", project}, {"CodiceSituazione", situation}, {"CodiceUtente", user},
                {"PosX", form.x()}, {"PosY", form.y()}, {"DimX", form.width()}, {"DimY", form.height()}});
    }
    query.Close();
    if (transaction.Active())
        transaction.Commit();
}

void CaricaPosizioneForm(QWidget& form, int user, int situation, int project, Database& database)
{
    Transaction transaction(&database);
    Query query(&database, &transaction);
    PosizioneReadRow(query, user, situation, project);
    if (!query.Eof()) {
        form.move(query.FieldByName("PosX").AsInteger(), query.FieldByName("PosY").AsInteger());
        form.resize(query.FieldByName("DimX").AsInteger(), query.FieldByName("DimY").AsInteger());
    }
    query.Close();
    // Nothing was written, so there is nothing to commit.
    transaction.Rollback();
}

void GeneraSQLAggiornamento(Query& query, const QString& table, const QString& kind, TAggiornamentoSQL& update)
{
    const bool modify = kind.compare("UPDATE", Qt::CaseInsensitive) == 0;
    if (!modify && kind.compare("INSERT", Qt::CaseInsensitive) != 0)
        return;
    // A second query on the same text supplies the column names, so the caller's query keeps its
    // current row. Its parameters are not set, as only the names matter here.
    Query fields(query.GetDatabase(), query.GetTransaction());
    fields.SetSQL(query.SQL());
    fields.Open();
    QStringList names;
    for (int i = 0; i < fields.FieldCount(); ++i)
        names << fields.Fields(i).FieldName();
    fields.Close();

    QStringList parameters;
    for (const QString& name : names)
        parameters << ':' + name;
    if (modify) {
        QStringList assignments;
        for (const QString& name : names)
            assignments << name + "=:" + name;
        update.ModifySQL = QStringList{"UPDATE " + PosizioneQuotedTable(table), "SET"} + PosizioneCommaLines(assignments);
    } else {
        // Fields A and B of table T give INSERT INTO "T" ( A, B ) VALUES ( :A, :B ), one list
        // entry per line.
        update.InsertSQL = QStringList{"INSERT INTO " + PosizioneQuotedTable(table), "("} + PosizioneCommaLines(names)
            + QStringList{")", "VALUES", "("} + PosizioneCommaLines(parameters) + QStringList{")"};
    }
}

void ScriviRigaAggiornamento(Query& query, const TAggiornamentoSQL& update, const QVariantMap& values)
{
    const bool exists = !query.Eof();
    Statement statement(query.GetDatabase(), query.GetTransaction());
    statement.SetSQL(exists ? update.ModifySQL : update.InsertSQL);
    // Gives every parameter a value first: the stored one for an update, null for an insert. The
    // loop over values must come after it to override them.
    for (int i = 0; i < query.FieldCount(); ++i) {
        Field& field = query.Fields(i);
        statement.ParamByName(field.FieldName()).SetValue(exists ? field.Value() : QVariant());
    }
    // Each key must name a field of the statement. In SalvaPosizioneForm's UPDATE a key column's
    // parameter stands in both SET and WHERE, so its value has to be the row's own key.
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        statement.ParamByName(value.key()).SetValue(value.value());
    statement.ExecQuery();
}

// The quotes are part of the result: 5 March 2024 gives '03/05/2024', and an invalid date gives
// '12/30/1899'.
QString DataPerSQL(const QDate& date)
{
    // An empty date is Delphi's day zero, as the rest of the module writes it.
    const QDate shown = date.isValid() ? date : QDate(1899, 12, 30);
    return '\'' + shown.toString("MM/dd/yyyy") + '\'';
}

QString DataPerSQLScript(const QDate& date)
{
    return DataPerSQL(date);
}

/*
 * Looks up, inserts, updates and loads single rows of TABX, each addressed by project, situation,
 * name and the hub's current user. The operations share one set of key conditions and one pair of
 * binding helpers, so they agree on what identifies a row. Both writers and the loader first call
 * VerificaEsistenzaInTabX and choose their path from its answer. Statements run on the hub's own
 * database and main transaction, so a lookup also sees what the session has written there and not
 * yet committed.
 */
#include "session/TabXProgetto.h"

#include <algorithm>

#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

namespace {

// Appended after a WHERE. Each line but the last carries its trailing AND, so a new condition goes
// before UTENTE, and its parameter must also be bound in TabXProgettoBindKey.
const QStringList TabXProgettoKeyLines = {
    "(CODPROGETTO=:CODPROGETTO)AND",
    "(CODSITUAZIONE=:CODSITUAZIONE)AND",
    "(NOME=:NOME)AND",
    "(UTENTE=:UTENTE)",
};

// The user is not tested here because it comes from the hub, not from the caller.
bool TabXProgettoKeysGiven(const QString& project, const QString& situation, const QString& name)
{
    return !project.isEmpty() && !situation.isEmpty() && !name.isEmpty();
}

// The codes go in as text and the database converts them, as it did the
// quoted literals the rows were always written with.
void TabXProgettoBindKey(Query& query, TTabXForm& hub, const QString& project, const QString& situation, const QString& name)
{
    query.ParamByName("CODPROGETTO").SetString(project);
    query.ParamByName("CODSITUAZIONE").SetString(situation);
    query.ParamByName("NOME").SetString(name);
    // Taking the user from the hub keeps each call to the current user's rows; no caller can pass
    // another.
    query.ParamByName("UTENTE").SetInteger(hub.GetNumUser());
}

QVariant TabXProgettoNumber(const QString& value)
{
    // Replace edits in place, hence the copy of the const argument: "12,5" is bound as "12.5",
    // while "12.5" passes unchanged.
    return value.isEmpty() ? QVariant() : QVariant(QString(value).replace(',', '.'));
}

QVariant TabXProgettoText(const QString& value)
{
    return value.isEmpty() ? QVariant() : QVariant(ApiceInAccento(value));
}

// Throws ConvertError when the text is not a date.
QVariant TabXProgettoDate(const QString& value)
{
    return value.isEmpty() ? QVariant() : QVariant(StrToDate(value));
}

// For the two levels, which skip the ApiceInAccento step that TESTO and MEMO go through.
QVariant TabXProgettoAsGiven(const QString& value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// Serves both INSERT and UPDATE, so the two statements must keep these four parameter names.
void TabXProgettoBindValues(Query& query, const QString& number, const QString& text, const QString& date, const QString& memo)
{
    query.ParamByName("NUMERO").SetValue(TabXProgettoNumber(number));
    query.ParamByName("TESTO").SetValue(TabXProgettoText(text));
    query.ParamByName("DATA").SetValue(TabXProgettoDate(date));
    query.ParamByName("MEMO").SetValue(TabXProgettoText(memo));
}

} // namespace

bool VerificaEsistenzaInTabX(TTabXForm& hub, const QString& project, const QString& situation, const QString& name)
{
    if (!TabXProgettoKeysGiven(project, situation, name))
        return false;
    Query query(&hub.IBDatabase1, &hub.IBTransaction1);
    query.SetSQL(QStringList{"SELECT * FROM TABX WHERE "} + TabXProgettoKeyLines);
    TabXProgettoBindKey(query, hub, project, situation, name);
    query.Open();
    // Eof straight after Open means that no row matched.
    return !query.Eof();
}

bool AggiungiParametroInTabX(TTabXForm& hub, const QString& project, const QString& situation, const QString& name,
    const QString& number, const QString& text, const QString& date, const QString& memo, const QString& level1,
    const QString& level2)
{
    if (!TabXProgettoKeysGiven(project, situation, name))
        return false;
    // The values passed in are ignored in this case; changing an existing row is the work of
    // ScriviParametroInTabX.
    if (VerificaEsistenzaInTabX(hub, project, situation, name))
        return true;
    try {
        Query query(&hub.IBDatabase1, &hub.IBTransaction1);
        // CODICE is drawn from the generator inside the statement itself. Generators work outside
        // transactions, so a failed insert can leave a gap in the numbering.
        query.SQL() << "INSERT INTO TABX (CODICE,CODPROGETTO,CODSITUAZIONE,TIPO,NOME,NUMERO,TESTO,DATA,MEMO,"
                       "LIVELLO1,LIVELLO2,UTENTE) VALUES("
                    << "GEN_ID(CODICETABXCOUNTER,1),"
                    << ":CODPROGETTO,:CODSITUAZIONE,'TBX',:NOME,:NUMERO,:TESTO,:DATA,:MEMO,:LIVELLO1,:LIVELLO2,:UTENTE)";
        TabXProgettoBindKey(query, hub, project, situation, name);
        TabXProgettoBindValues(query, number, text, date, memo);
        query.ParamByName("LIVELLO1").SetValue(TabXProgettoAsGiven(level1));
        query.ParamByName("LIVELLO2").SetValue(TabXProgettoAsGiven(level2));
        query.ExecQuery();
        hub.IBTransaction1.Commit();
        return true;
    } catch (const std::exception&) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno di INSERT: impossibile aggiungere il parametro " + name);
        return false;
    }
}

bool ScriviParametroInTabX(TTabXForm& hub, const QString& project, const QString& situation, const QString& name,
    const QString& number, const QString& text, const QString& date, const QString& memo)
{
    // An UPDATE that matches no row is not an SQL error, so without this test a missing row would
    // be reported as written. Empty keys end here too, since the lookup answers false for them.
    if (!VerificaEsistenzaInTabX(hub, project, situation, name))
        return false;
    try {
        Query query(&hub.IBDatabase1, &hub.IBTransaction1);
        // All four value columns are set on every call: passing only a number, with the other
        // three empty, clears TESTO, DATA and MEMO to NULL. LIVELLO1 and LIVELLO2 keep what the
        // insert gave them.
        query.SetSQL(QStringList{"UPDATE TABX SET", "NUMERO=:NUMERO,", "TESTO=:TESTO,", "DATA=:DATA,", "MEMO=:MEMO",
                          "WHERE"}
            + TabXProgettoKeyLines);
        TabXProgettoBindKey(query, hub, project, situation, name);
        // Binding stays inside the try because converting the date can throw before the statement
        // runs.
        TabXProgettoBindValues(query, number, text, date, memo);
        query.ExecQuery();
        hub.IBTransaction1.Commit();
        return true;
    } catch (const std::exception&) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno di UPDATE: impossibile settare il parametro " + name);
        return false;
    }
}

bool CaricaParametroDaTabX(TTabXForm& hub, const QString& project, const QString& situation, const QString& name)
{
    const auto& values = hub.MemTabX();
    // The name must match exactly, case included.
    const bool inSession = std::any_of(values.begin(), values.end(), [&](const MemTabXRow& row) { return row.Nome == name; });
    // Both conditions are settled before any session value is set, so a false result leaves the
    // session as it was. The fields below are read without an Eof test on the strength of this
    // lookup.
    if (!VerificaEsistenzaInTabX(hub, project, situation, name) || !inSession)
        return false;
    Query query(&hub.IBDatabase1, &hub.IBTransaction1);
    query.SetSQL(QStringList{"SELECT * FROM TABX WHERE"} + TabXProgettoKeyLines);
    TabXProgettoBindKey(query, hub, project, situation, name);
    query.Open();
    hub.SetV(name, query.FieldByName("TESTO").AsString());
    hub.SetM(name, query.FieldByName("MEMO").AsString());
    return true;
}

/*
 * Counts the column in the Firebird system catalogue and, when the count is zero, runs ALTER TABLE
 * and commits it, all on one local transaction. A database error in the change is rolled back and
 * shown to the user instead of reaching the caller.
 */
#include "masterdata/common/ColonneMancanti.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

bool AggiungiColonnaMancante(TTabXForm& hub, const QString& tabella, const QString& colonna, const QString& tipo)
{
    // In a transaction of its own: the session's snapshot may predate a
    // column that another session added meanwhile.
    Transaction transazione(&hub.IBDatabase1);
    Query query(&hub.IBDatabase1, &transazione);
    query.SetSQL(QStringList {"SELECT COALESCE(COUNT(*),0) TOT ", "FROM RDB$RELATION_FIELDS",
        "WHERE UPPER(RDB$RELATION_FIELDS.RDB$RELATION_NAME) = UPPER(:TABELLA) ",
        "AND UPPER(RDB$RELATION_FIELDS.RDB$FIELD_NAME) = UPPER(:CAMPO)"});
    query.ParamByName("TABELLA").SetString(tabella);
    query.ParamByName("CAMPO").SetString(colonna);
    query.Open();
    // COUNT gives one row even without a match, so TOT can be read without an Eof check.
    const bool presente = query.FieldByName("TOT").AsInteger() > 0;
    query.Close();
    if (presente)
        return false;
    try {
        // DDL names cannot be bound as parameters, so the caller's table, column and type go into
        // the statement as they are.
        query.SetSQL(QString("ALTER TABLE %1 ADD %2 %3").arg(tabella, colonna, tipo));
        query.ExecQuery();
        transazione.Commit();
        return true;
    } catch (const DbError&) {
        transazione.Rollback();
        Dialogs().ShowMessage(MessageKind::Information, "Impossibile aggiungere il nuovo campo " + colonna);
        return false;
    }
}

/*
 * Holds a database row by updating its key to the value it already has, inside a transaction left
 * open. Prendi drops the previous hold before trying the next row, so one object holds at most one
 * row. LiberaRigheAbbandonate uses the same attempt to tell rows in use from free ones.
 */
#include "framework/BloccoRiga.h"

#include "platform/db/DbError.h"

BloccoRiga::BloccoRiga(Database& database)
    : Transazione2(&database)
    , QueryAux2(&database, &Transazione2)
    , blocco_(&database, &Transazione2)
{
    Transazione2.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Transazione2.StartTransaction();
}

bool BloccoRiga::Prendi(const QString& tabella, const QString& colonnaChiave, const QVariant& chiave)
{
    Rilascia();
    blocco_.SetSQL(QStringList {"UPDATE " + tabella + " SET " + colonnaChiave + "=:CHIAVE", "WHERE " + colonnaChiave + "=:CHIAVE"});
    blocco_.ParamByName("CHIAVE").SetValue(chiave);
    try {
        blocco_.ExecQuery();
        if (blocco_.RowsAffected() > 0)
            return true;
        // No such row: nothing is held, and an edit on it could save nothing.
        Rilascia();
        return false;
    } catch (const DbError& error) {
        // Done before the error is examined, so the transaction starts afresh whether the conflict
        // becomes false or another error goes on to the caller.
        Rilascia();
        if (error.IsLockConflict())
            return false;
        throw;
    }
}

void BloccoRiga::Rilascia()
{
    Transazione2.Restart();
}

void LiberaRigheAbbandonate(Database& database, const QString& tabella, const QString& colonnaChiave,
    const QVariantList& chiavi, const std::function<void(Transaction&, const QVariant&)>& libera,
    const std::function<void(const QVariant&, const QString&)>& errore)
{
    for (const QVariant& chiave : chiavi) {
        // A new lock for each key: a failure on one leaves the others their own transaction.
        BloccoRiga prova(database);
        try {
            if (!prova.Prendi(tabella, colonnaChiave, chiave))
                continue;
            libera(prova.Transazione2, chiave);
            // Makes the work of `libera` permanent and frees the row together.
            prova.Transazione2.Commit();
        } catch (const DbError& e) {
            errore(chiave, e.Message());
        }
    }
}

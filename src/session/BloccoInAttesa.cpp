#include "session/BloccoInAttesa.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>

#include "session/RUDIVEvediro.h"
#include "session/SemaforiSituazioni.h"

namespace {

void BloccoInserisciSituazione(Database& database, const QString& situazione)
{
    try {
        const auto propria = NuovaTransazioneNoWait(database);
        Query inserimento(&database, propria.get());
        inserimento.SetSQL("INSERT INTO SEMAFORI_SITUAZIONI(NOMESITUAZIONE) VALUES(:NOME)");
        inserimento.ParamByName("NOME").SetString(situazione);
        inserimento.ExecQuery();
        propria->Commit();
    } catch (const DbError& error) {
        // Another session inserting the same row at the same moment is fine,
        // and so is a table another session has just committed that the
        // engine under this one does not know yet: the caller tries again.
        if (!error.IsLockConflict() && !error.IsDuplicateKey() && error.SqlCode() != -204)
            throw;
    }
}

} // namespace

TBloccoInAttesa::TBloccoInAttesa(Database& database)
    : transazione_(&database)
{
    // Read committed: a row another session changed and committed since
    // can still be locked, where a snapshot would refuse it for good.
    transazione_.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait", "isc_tpb_write"});
}

TBloccoInAttesa::~TBloccoInAttesa()
{
    Libera();
}

TBloccoInAttesa::Esito TBloccoInAttesa::Blocca(
    const QStringList& sql, const std::function<void(Query&)>& parametri, int attesaMs)
{
    Query blocco(transazione_.DefaultDatabase(), &transazione_);
    blocco.SetSQL(sql);
    const QDeadlineTimer scadenza(attesaMs);
    for (;;) {
        parametri(blocco);
        try {
            blocco.ExecQuery();
            return blocco.RowsAffected() > 0 ? Esito::Preso : Esito::Assente;
        } catch (const DbError& error) {
            // The failed statement leaves nothing behind; what the
            // transaction already holds stays held.
            if (!error.IsLockConflict())
                throw;
        }
        if (scadenza.hasExpired())
            return Esito::Occupato;
        // A short wait of varying length, so that two sessions do not keep
        // knocking at the same moment.
        QThread::msleep(1 + QRandomGenerator::global()->bounded(8));
    }
}

TBloccoInAttesa::Esito TBloccoInAttesa::BloccaSituazione(const QString& situazione, qint16 operatore, int attesaMs)
{
    Database& database = *transazione_.DefaultDatabase();
    const QStringList sql {
        "UPDATE SEMAFORI_SITUAZIONI SET NOMESITUAZIONE=NOMESITUAZIONE WHERE NOMESITUAZIONE=:NOME"};
    const auto nome = [&](Query& query) { query.ParamByName("NOME").SetString(situazione); };
    const QDeadlineTimer scadenza(attesaMs);
    QString messaggio;
    for (;;) {
        Esito esito = Esito::Assente;
        try {
            esito = Blocca(sql, nome, int(scadenza.remainingTime()));
        } catch (const DbError& error) {
            // A database that never held a situation has no table for them.
            if (error.SqlCode() != -204)
                throw;
        }
        if (esito != Esito::Assente)
            return esito;
        // A database made before the company schema had the tables gets
        // them here, or from another session at the same moment; the row is
        // made the same way.
        TSemaforiSituazioni semafori(&database, operatore);
        if (semafori.VerificaTabelleSemafori(messaggio))
            BloccoInserisciSituazione(database, situazione);
        if (scadenza.hasExpired()) {
            if (!messaggio.isEmpty())
                throw DbError(messaggio, 0, {});
            return Esito::Occupato;
        }
        QThread::msleep(20);
    }
}

void TBloccoInAttesa::Conferma()
{
    if (transazione_.Active())
        transazione_.Commit();
}

void TBloccoInAttesa::Libera()
{
    if (!transazione_.Active())
        return;
    try {
        transazione_.Rollback();
    } catch (const std::exception& error) {
        // The connection is gone, and the lock with it.
        qWarning("Releasing a row lock: %s", error.what());
    }
}

void TBloccoInAttesa::Segna()
{
    Query punto(transazione_.DefaultDatabase(), &transazione_);
    punto.SetSQL("SAVEPOINT BLOCCOINATTESA");
    punto.ExecQuery();
}

void TBloccoInAttesa::TornaAlSegno()
{
    if (!transazione_.Active())
        return;
    try {
        Query annulla(transazione_.DefaultDatabase(), &transazione_);
        annulla.SetSQL("ROLLBACK TO SAVEPOINT BLOCCOINATTESA");
        annulla.ExecQuery();
    } catch (const std::exception& error) {
        // Ending the transaction lets the lock go all the same.
        qWarning("Releasing a row lock: %s", error.what());
        Libera();
    }
}

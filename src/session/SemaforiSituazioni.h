#pragma once

// Named semaphores ("situations") kept in the company database: an operation
// guarded by a situation runs in one session at a time across every machine
// sharing the database. Holding a situation means holding the row lock on
// its SEMAFORI_SITUAZIONI row; every take, refusal and release is logged in
// SEMAFORI_LOG.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "session/RUDIVEvediro.h"

class TSemaforiSituazioni {
public:
    // Nothing is read or locked yet; the database stays the caller's.
    TSemaforiSituazioni(Database* database, qint16 operatore);
    // Releases a held situation, stamping its release in the log.
    ~TSemaforiSituazioni();
    TSemaforiSituazioni(const TSemaforiSituazioni&) = delete;
    TSemaforiSituazioni& operator=(const TSemaforiSituazioni&) = delete;

    Database* GetDatabase() const { return database_; }
    qint16 Operatore() const { return operatore_; }
    bool Occupata() const { return occupata_; }
    int IdLog() const { return idLog_; }

    // Creates the tables and the generator that are missing; false with the
    // reason in `messaggio` when one could not be created.
    bool VerificaTabelleSemafori(QString& messaggio);
    // Those tables and the generator, as the upgrade step makes them.
    static const QList<OggettoSchema>& OggettiSemafori();
    // True when the situation is now held by this object, false when another
    // session holds it (the refusal is logged).
    bool OccupaSituazione(const QString& situazione, const QString& dettaglio);
    // The database's own words on the last refusal (the other session's
    // lock, or what failed instead): for the log, not for the operator.
    const QString& MotivoRifiuto() const { return motivoRifiuto_; }
    void LiberaSituazione();

private:
    int BloccaSituazione(const QString& situazione);
    bool InserisciSituazione(const QString& situazione);
    void ScriviLog(const QString& situazione, const QString& dettaglio, bool occupata, int& id);
    void RegistraOccupata(const QString& situazione, const QString& dettaglio);
    void RegistraLiberazione(int id);
    // Runs one statement in a private no-wait transaction and commits it;
    // false, with the work rolled back, when anything fails; the failure
    // goes to `errore` when given, else to the warnings.
    bool EseguiInTransazionePropria(
        const QStringList& sql, const std::function<void(Query&)>& bind, QString* errore = nullptr);

    Database* database_;
    qint16 operatore_;
    std::unique_ptr<Transaction> transazioneBlocco_;
    TDBRecordLocker locker_;
    bool occupata_ = false;
    int idLog_ = 0;
    QString motivoRifiuto_;
};

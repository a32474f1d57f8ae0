#pragma once

// Small database services used across the system: transactions built from a
// parameter set, existence tests in the catalogue, row counts, generator
// steps in a private transaction, and the row locker.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

// Column-type code of a field as the query tool's exports write it.
int CodiceTipoCampo(FieldType type);

bool EsisteTabella(const QString& table, Database& database, Transaction& transaction);
bool EsisteGeneratore(const QString& generator, Database& database, Transaction& transaction);
bool EsisteProcedura(const QString& procedure, Database& database, Transaction& transaction);

// An object of the company schema that a database made before it lacks.
struct OggettoSchema {
    enum class Tipo { Tabella, Generatore, Trigger, Indice };
    Tipo tipo;
    QString nome;
    QStringList ddl;
    // A text the object's source must hold (a trigger): one without it is
    // an older version, which its DDL replaces. Of a table, a column it
    // must have: its DDL makes the table, or adds the column to one an
    // older version made.
    QString segno = {};
};

// Whether the object is in the catalogue as other sessions have committed
// it, looked up in a transaction of its own.
bool OggettoPresente(Database& database, const OggettoSchema& oggetto);

// Creates the objects the database lacks, all in one transaction committed
// on its own, leaving the caller's pending work alone; true when this call
// created them. Sessions finding them missing at once take turns, and each
// looks again once its turn has come; the objects that belong together come
// at one commit, so that nobody uses one while the others are being made:
// two creations at once, or a use during a creation, stall the engines for
// minutes or for good. A DbError "Fallita creazione tabella|generatore
// NAME" + CR + the reason when one could not be made. `preparazione` runs
// in the turn, before the objects are made.
bool CreaSeMancanti(
    Database& database, const QList<OggettoSchema>& oggetti, const std::function<void()>& preparazione = {});

// Makes a database whose creation of tables was killed half way fit to take
// new tables again (run before making any, in a creation's turn).
void RiparaNumeriTabelle(Database& database);

// Rows a SELECT (given as lines) returns, on the transaction's database.
int ContaRecordQuery(const QStringList& select, Transaction& transaction);

// Ends the transaction (rolling back) and gives it the parameters of the set.
void ImpostaParametriTransazione(Transaction& transaction, int parameterSet);

// A started transaction with the parameters of the set, owned by the caller.
std::unique_ptr<Transaction> NuovaTransazione(Database& database, int parameterSet);
std::unique_ptr<Transaction> NuovaTransazioneNoWait(Database& database);

// Makes a module's own transaction a concurrency + nowait one on the
// database and starts it (ending, by rollback, what it had running).
void AvviaTransazioneNoWait(Transaction& transaction, Database& database);

// Makes a module's own transaction a read-only, read-committed, nowait one
// and starts it: every statement sees what is committed when it runs, so the
// transaction never needs restarting to see other users' work, and it holds
// back no garbage collection however long it lives.
void AvviaTransazioneLetture(Transaction& transaction, Database& database);

// The generator's value after adding the step, drawn in a private
// transaction: never given back, whatever happens to the caller's work.
qint64 IncrementaGeneratore(const QString& generator, Database& database, qint64 step);

// Keeps other sessions off a row while it is edited: an UPDATE that sets the
// key to itself, run in a concurrency + nowait transaction held open as long
// as the lock lasts. Ending that transaction releases the row.
class TDBRecordLocker {
public:
    Database* GetDatabase() const { return database_; }
    void SetDatabase(Database* database) { database_ = database; }
    Transaction* Transazione() const { return transazione_; }
    void SetTransazione(Transaction* transaction);

    QString Tabella;
    QStringList CampiChiave;

    Param& Parametro(const QString& key);
    Query& SQLBlocco();
    // 2 locked, 0 no row with that key, 1 busy (or the statement failed).
    int BloccaRecord();
    // Why the last BloccaRecord gave 1.
    QString UltimoErrore() const { return lastError_; }

private:
    Database* database_ = nullptr;
    Transaction* transazione_ = nullptr;
    std::unique_ptr<Query> statement_;
    QString lastError_;
};

// A table or column name fit to stand in a statement: a plain identifier,
// else DbError.
QString IdentificatoreValido(const QString& name);

#pragma once

#include <QString>
#include <QVariant>
#include <memory>

#include "session/RUDIVEvediro.h"

class Database;
class TBloccoInAttesa;
class Transaction;

// A register's new record, from the insertion of its row until its first
// save or its cancelling. Its session holds a named situation of its own
// ("RECORDNUOVI_<number>") while it lasts, and a row of RECORDNUOVI names
// the record and that situation: written in the transaction that inserts
// the record's row, deleted in the one that saves the record or deletes the
// row. A row of the register that such a mark names, under a situation
// nobody holds any more, was left by a session that ended without either (a
// program killed, a display or the power lost); a saved record never
// carries a mark, nor does a new record before its situation is held.
class TRecordNuovo {
public:
    // Takes the situation; throws with the reason when it cannot.
    TRecordNuovo(Database& database, qint16 operatore, QString tabella, QVariant chiave);
    // Ends the hold; the situation's row goes unless a mark still names it
    // (a row that could not be deleted, left for the next opening).
    ~TRecordNuovo();
    TRecordNuovo(const TRecordNuovo&) = delete;
    TRecordNuovo& operator=(const TRecordNuovo&) = delete;

    // The mark written in `transazione`, which inserts the record's row
    // and commits both.
    void Segna(Transaction& transazione);
    // The mark of a record deleted in `transazione`, which commits it with
    // the record's save or the deletion of its row.
    static void Togli(Database& database, Transaction& transazione, const QString& tabella, const QVariant& chiave);

    // The marked rows of `tabella` whose situation nobody holds: deleted
    // where they still show `marcheStub` (an SQL condition on the row), with
    // their marks, each named on the standard error. Reads only the marks,
    // never the register. Run as a register form opens; a failure is told
    // and the next opening tries again. True when it made the marks' table
    // or deleted rows: a snapshot that began before sees neither.
    static bool EliminaAbbandonati(
        Database& database, const QString& tabella, const QString& colonnaChiave, const QString& marcheStub);

    // The table of marks and the generator of the situations' numbers, as
    // the upgrade step makes them.
    static const QList<OggettoSchema>& Oggetti();

private:
    Database& database_;
    QString tabella_;
    QVariant chiave_;
    QString situazione_;
    std::unique_ptr<TBloccoInAttesa> presidio_;
};

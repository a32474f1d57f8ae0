#pragma once

// The marks the module owes a shop (OpenCart 1.5, PrestaShop 1.6): an order
// imported is recorded in the company (ORDINIWEBDASEGNARE) in its own
// commit, as owed its move to the final state, with the shop's date it was
// imported with, and the record goes once the shop has it, or has the
// owner's state instead, told. A run stopped before the shop's write (a
// crash, a power cut, a kill) leaves the record, and the next run settles it
// first, whatever state the shop shows now: recovery does not rest on the
// order still standing in the import state, which the owner may have
// changed meanwhile (an order cancelled looks unprocessed). It settles only
// the order that still carries the date imported: a number the shop has
// given to another order since (a shop restored from its copy, a counter
// set back by a restart of its server) is not the order owed.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMultiHash>
#include <QString>

class Database;
class Transaction;
struct OggettoSchema;

namespace negozio {

struct SegnoDovuto {
    qint64 ordine = 0;
    // The shop's date imported; none in a record an older version left.
    QDateTime data;
    // The row's own key (RDB$DB_KEY): deleted by it, a record is found
    // at once, however many deleted ones wait for the engine to collect.
    QByteArray riga;
};

class SegniDovuti {
public:
    // The table, as the company's schema and the upgrade make it.
    static const OggettoSchema& Tabella();

    // Reads the orders owed of the reader `lettore` in the shop's database
    // `archivio`. False where the company lacks the table: nothing is kept.
    bool Leggi(Database& database, const QString& lettore, const QString& archivio);
    bool Tenuti() const { return tenuti_; }
    // By order number.
    QList<SegnoDovuto> Dovuti() const;

    // Records order `ordine` of the shop's date `data` owed, in the
    // transaction of its import.
    void Registra(Database& database, Transaction& transazione, qint64 ordine, const QDateTime& data);
    // The orders the shop now has marked, or told moved by its owner, or
    // owed no more: their records go with the next commit (Salda).
    void Saldati(const QList<qint64>& ordini);
    // Deletes the records of the orders settled, in `transazione`; the
    // caller commits it, then calls Saldato.
    void Salda(Database& database, Transaction& transazione);
    void Saldato();
    bool DaSaldare() const { return !daSaldare_.isEmpty(); }

private:
    QString lettore_, archivio_;
    bool tenuti_ = false;
    QMultiHash<qint64, SegnoDovuto> dovuti_; // by order: found at once at every commit of a long run
    QList<SegnoDovuto> daSaldare_;
};

} // namespace negozio

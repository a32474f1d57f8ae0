#pragma once

// The marks the module owes a shop (OpenCart 1.5, PrestaShop 1.6): an order
// imported is recorded in the company (ORDINIWEBDASEGNARE) in its own
// commit, as owed its move to the final state, and the record goes once the
// shop has it, or has the owner's state instead, told. A run stopped before
// the shop's write (a crash, a power cut, a kill) leaves the record, and the
// next run settles it first, whatever state the shop shows now: recovery
// does not rest on the order still standing in the import state, which the
// owner may have changed meanwhile (an order cancelled looks unprocessed).

#include <QList>
#include <QSet>
#include <QString>

class Database;
class Transaction;
struct OggettoSchema;

namespace negozio {

class SegniDovuti {
public:
    // The table, as the company's schema and the upgrade make it.
    static const OggettoSchema& Tabella();

    // Reads the orders owed of the reader `lettore` in the shop's database
    // `archivio`. False where the company lacks the table: nothing is kept.
    bool Leggi(Database& database, const QString& lettore, const QString& archivio);
    bool Tenuti() const { return tenuti_; }
    const QSet<qint64>& Dovuti() const { return dovuti_; }

    // Records order `ordine` owed, in the transaction of its import.
    void Registra(Database& database, Transaction& transazione, qint64 ordine);
    // The orders the shop now has marked, or told moved by its owner: their
    // records go with the next commit (Salda).
    void Saldati(const QList<qint64>& ordini);
    // Deletes the records of the orders settled, in `transazione`; the
    // caller commits it, then calls Saldato.
    void Salda(Database& database, Transaction& transazione);
    void Saldato();
    bool DaSaldare() const { return !daSaldare_.isEmpty(); }

private:
    QString lettore_, archivio_;
    bool tenuti_ = false;
    QSet<qint64> dovuti_;
    QList<qint64> daSaldare_;
};

} // namespace negozio

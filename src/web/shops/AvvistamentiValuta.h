#pragma once

// The module's own sightings of the default currency of the shops it reads
// (OpenCart 1.5, PrestaShop 1.6), kept in the company
// (ORDINIWEBVALUTEVISTE): each run notes, as it begins, the default each
// shop reads then and the newest order the shop has then. Two sightings
// that saw the euro, with no change of the setting between them, show the
// default of every order placed between them, whatever the shop's own
// records lack; a change seen between two sightings shows the orders of
// that window unsure. Only a run of equal sightings is squeezed to its two
// ends, so the table grows with the changes, not with the runs.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "web/shops/RegoleImportiNegozio.h"

class Database;
struct OggettoSchema;

namespace negozio {

class AvvistamentiValuta {
public:
    // The table, as the company's schema and the upgrade make it.
    static const OggettoSchema& Tabella();
    // A workstation still on the version before ORDINE writes its sightings
    // without it, after the upgrade too: each is numbered as it comes,
    // after every sighting before it, and read in its turn. Refusing it
    // would leave that workstation's runs without a sighting, and its
    // operator without a word from this version.
    static const OggettoSchema& Numerazione();

    // Reads the sightings of the shops of the reader `lettore` in the
    // shop's database `archivio`, and adds the sighting of now (`visti`:
    // what each shop, by its id, reads now; `ultimoOrdine` and its date: the
    // newest order the shop has now), committed apart from any order. False
    // where the company lacks the table (nothing is read or kept).
    bool Registra(Database& database, const QString& lettore, const QString& archivio, const QHash<qint64, Avvistamento>& visti);

    // The sightings just before and just after the order `ordine` of shop
    // `negozio`: the newest whose newest order is older than it, and the
    // oldest that saw it.
    void Intorno(qint64 negozio, qint64 ordine, TestimoniOrdine& testimoni) const;

private:
    // By shop, in the order they were taken.
    QHash<qint64, QList<Avvistamento>> visti_;
};

} // namespace negozio

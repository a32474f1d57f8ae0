#pragma once

// The money rules of the shop readers, over plain values: which of the
// company's VAT codes a rate the shop charged is, how a discount spreads
// over the products' codes. They read nothing, so a table of cases tests
// them without a database.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace negozio {

// A rate the shop charged, as the figures it recorded allow it: from
// `minima` to `massima`; `nota` false when the shop recorded none.
struct Aliquota {
    bool nota = false;
    double minima = 0, massima = 0;
    double Valore() const { return (minima + massima) / 2; }
};

// A rate the shop keeps as a number ("22.000"); not known when the text is no number.
Aliquota AliquotaDaTesto(const QString& testo);
// The rate of a price with and without its tax, each rounded to `arrotondamento`.
Aliquota AliquotaDaImporti(double netto, double imposta, double arrotondamento);

// A VAT code of the company and its rate.
struct CodiceIva {
    double aliquota = 0;
    QString codice;
};
// The company's codes whose rate lies within the shop's, in the order of `archivio`.
QStringList CodiciDellAliquota(const QList<CodiceIva>& archivio, const Aliquota& aliquota);

// A taxable amount of the order under one VAT code.
struct ImportoCodice {
    QString codice;
    double importo = 0;
    bool operator==(const ImportoCodice&) const = default;
};
// A discount off the taxable amount as the shop spreads it: over the codes
// in proportion to their amounts, to the cent, what the rounding leaves on
// the largest, so that the shares add up to the discount. Empty when there
// is nothing to spread it over.
QList<ImportoCodice> RipartisciSconto(double sconto, const QList<ImportoCodice>& imponibili);

} // namespace negozio

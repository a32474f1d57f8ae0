#pragma once

// The money rules of the shop readers, over plain values: which of the
// company's VAT codes a rate the shop charged is, how a discount spreads
// over the products' codes, amounts in another currency, weights in another
// unit, the VAT of each rate against the shop's. They read nothing, so a
// table of cases tests them without a database.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace negozio {

// A rate the shop charged, as the figures it recorded allow it: from
// `minima` to `massima`; `nota` false when the shop recorded none.
struct Aliquota {
    bool nota = false;
    double minima = 0, massima = 0;
    // The rate the shop kept on the row, when the figures leave a choice.
    std::optional<double> dichiarata;
    double Valore() const { return (minima + massima) / 2; }
};
// The rate as the operator reads it: the number with the fewest decimals
// the figures allow ("0", never "0,01").
QString TestoAliquota(const Aliquota& aliquota);

// A rate the shop keeps as a number ("22.000"); not known when the text is no number.
Aliquota AliquotaDaTesto(const QString& testo);
// The rate of a price and its tax, each rounded to `arrotondamento`; a tax
// of the other sign than its price is no rate.
Aliquota AliquotaDaImporti(double netto, double imposta, double arrotondamento);
// The rounding of amounts a shop keeps to `decimali` decimals: half a cent
// where one of them is a whole number of cents (a price rounded to the
// cent, as a shop may round each item's price with its tax).
double ArrotondamentoImporti(const QStringList& importi, int decimali);

// A VAT code of the company and its rate.
struct CodiceIva {
    double aliquota = 0;
    QString codice;
};
// The company's codes whose rate lies within the shop's, in the order of `archivio`.
QStringList CodiciDellAliquota(const QList<CodiceIva>& archivio, const Aliquota& aliquota);
// The code of a rate the shop charged: among the company's rates the
// figures allow, the one the shop kept on the row, else the nearest; of its
// codes (a company keeps several of one rate: 0 % of different natures) the
// lowest-numbered. Never a code of another rate. `codice` empty: no rate of
// the company fits; `codici` all the codes of the rate taken.
struct CodiceScelto {
    QString codice;
    QStringList codici;
    double aliquota = 0;
};
CodiceScelto ScegliCodiceIva(const QList<CodiceIva>& archivio, const Aliquota& aliquota);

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

// An amount of an order in another currency, in the shop's own: divided by
// the order's rate to it, to the cent, as the shop's own statistics do.
double ConvertiImporto(double importo, double cambio);

// The company keeps no setting of its currency: its documents are in euro
// unless they name another.
inline const QString ValutaAzienda = QStringLiteral("EUR");

// An order at the rate 1 recorded its currency as the default: as the shops
// keep it, within a millionth, bounds excluded. The bounds are decimal
// texts, so that the rule and the readers' look-ups of the orders that
// record the default (CondizioneCambioUno) take the same orders: a shop
// keeps its rates as decimals, which the database compares with the bounds
// exactly, and which the rule reads into the nearest doubles, ordered as
// the decimals are.
inline const QString CambioUnoDa = QStringLiteral("0.999999"), CambioUnoA = QStringLiteral("1.000001");
bool AlCambioUno(double cambio);
// The condition of an SQL column of rates that AlCambioUno holds for: plain
// decimal comparisons, which every MySQL and MariaDB server of the shops'
// years reads alike.
QString CondizioneCambioUno(const QString& colonna);

// What an order recorded of its currency: the currency (ISO code; empty for
// one the shop no longer has) and its rate, so many of it for one of the
// shop's default currency when the order was placed (`data`).
// `importiInValuta`: the order's amounts are in its currency (PrestaShop),
// else in that default (OpenCart, where the currency only showed them to
// the customer).
struct ValutaRegistrata {
    QString codice;
    double cambio = 0;
    bool importiInValuta = false;
    QDateTime data = {};
};
// An order of the shop that records its default of its moment (`data`): at
// rate 1, its currency (`codice`, empty for one the shop no longer has) was
// the default; in the euro at another rate, the euro then was not.
struct TestimoneValuta {
    QString ordine;
    QString codice;
    double cambio = 1;
    QDateTime data = {};
};
// What a run of the module saw of the shop's default as it began, kept in
// the company: the currency the shop read then (empty: one it does not
// have), the date the shop kept of that setting (none: undated), and the
// newest order the shop had then, which tells the orders placed before the
// sighting from those placed after it, whatever the clocks.
struct Avvistamento {
    QString codice;
    QDateTime dal;
    qint64 ultimoOrdine = 0;
    QDateTime dataUltimoOrdine = {};
    QDateTime quando = {}; // the run's, by the clock of its machine, for the operator
    // `quando` is a moment in UTC; an older version kept its machine's
    // local time, of a zone not kept.
    bool zona = false;
    // The run's moment as the operator reads it: in the zone of the machine
    // that tells it, named.
    QString Quando() const;
};
// The records of the default around an order: the nearest orders before and
// after it that record it, and the module's sightings just before and just
// after it (the newest whose newest order is older than it, the oldest that
// saw it); none where there is none.
struct TestimoniOrdine {
    std::optional<TestimoneValuta> prima, dopo;
    std::optional<Avvistamento> vistoPrima = {}, vistoDopo = {};
};
// The shop's setting of its default as the shop reads it now: its currency
// (empty where it names none the shop has), since when the value it reads
// stands as far as the shop dates it (none: the shop dates it not), and how
// the notice names it. `sempreLetta`: the shop has read that very row at
// every moment since `dal`, so that the row shows what the shop read then;
// a row the shop reads by the fall of a more specific one (a shop's row
// removed, the multistore feature off, shops deleted) does not, as the shop
// keeps no date of that fall.
// `avanti`: the date is ahead of the shop's clock, so that it places the
// change nowhere: a change after any order.
struct ImpostazioneValuta {
    QString codice;
    QDateTime dal;
    bool sempreLetta = false;
    QString nome;
    bool avanti = false;
};
// Whether a PrestaShop 1.6 install reads the rows of its shops and groups:
// the first row of PS_MULTISHOP_FEATURE_ACTIVE (`flag`, none where the
// install has none; `dal` its last change) and the install's shops
// (id_shop, id_shop_group), deleted or not, as Shop::isFeatureActive counts them.
struct Multinegozio {
    std::optional<QString> flag;
    QDateTime dal;
    QList<QPair<qint64, qint64>> negozi;
    // The flag as PHP takes a text for true, and more than one shop.
    bool AccesoConPiuNegozi() const;
};
// The rows of one setting in ps_configuration: the shops', the groups' and
// the install's, each with its value and its last change (the shop writes
// no value a row already holds, so the date is that of the value).
struct RigheImpostazione {
    struct Riga {
        QString valore;
        QDateTime dal;
    };
    QHash<qint64, Riga> negozi, gruppi;
    std::optional<Riga> globale;
};
// The row a shop reads (Configuration::get): while the multistore feature is
// active, the shop's own, else its group's, else the install's; otherwise
// the install's alone, whatever rows of shops or groups are left. With its
// value, since when that value stands as far as the shop dates it (the
// row's change, or the flag's where later), whether the shop has read that
// very row ever since (ImpostazioneValuta::sempreLetta), and whose it is for
// the notice.
struct ImpostazioneLetta {
    QString valore;
    QDateTime dal;
    bool sempreLetta = false;
    QString di;
};
ImpostazioneLetta LeggiImpostazione(const RigheImpostazione& righe, const Multinegozio& multinegozio, qint64 negozio,
    qint64 gruppo);

// The currency of an order's amounts (ISO code) and their rate to the euro,
// by which they are divided; or why they cannot be read as euros, and
// whether no later record of the shop can change that (`attesa`: the order
// waits for the operator).
struct ValutaOrdine {
    QString codice;
    double cambio = 1;
    QString motivo;
    bool attesa = false;
    bool operator==(const ValutaOrdine&) const = default;
};
// What a refused order that waits for the operator is told the operator can do.
inline const QString AttesaOperatore =
    QStringLiteral("nessuna importazione lo importerà: inserirlo a mano e segnarlo come tale (ImportOrdiniWebESingolo con"
                   " numero, data e la scelta MANO), o toglierlo nel negozio dallo stato da importare");
// An order's amounts in euros, by what the shop recorded of its default
// currency at the order's moment; the invariant of every shop reader:
//
//   an order's amounts are euros only where every record of the shop's
//   default there is shows the euro was its default when the order was
//   placed, and today's exchange values and today's default never decide it.
//
// The order does not name that default, and the shop may have changed it
// since, moving its rates. Amounts kept in the euro itself (PrestaShop) are
// euros. Else the witnesses of the order's moment are: the order itself at
// rate 1 (its currency was the default; an OpenCart order shown in the euro
// at another rate: the euro was not); the setting, where the shop has read
// its row since a change before the order; and on each side the nearest
// record (`testimoni`): an order at rate 1 or in the euro, or a sighting
// of the module's own runs. The setting stands after every other record
// (the record of now), unless it changed after the order: then no record
// after that change shows the order's moment. The amounts are euros where
// every witness shows the euro and they are enough: the order's own record,
// or one on each side, or the setting and one more; OpenCart's in the
// default, PrestaShop's in the order's currency at the order's own rate,
// however that currency moved since. Two sightings around it that saw the
// setting change between them show a change there. Otherwise the order is
// told what its witnesses show, and either which later record lets it in
// (the next order at rate 1 in the euro, where the euro shows and nothing
// after the order yet, with no change dated after it) or that it waits.
ValutaOrdine ImportiInEuro(const ValutaRegistrata& ordine, const std::optional<ImpostazioneValuta>& impostazione,
    const std::function<TestimoniOrdine()>& testimoni);

// Kilograms in one unit of a weight unit as shops spell it: the symbol, the
// abbreviations and the Italian and English names of the kilogram, the
// gram, the pound and the ounce ("Kg.", "gr", "grammi", "lbs", "once"),
// whatever their case, blanks and final dot; none for a unit the reader
// cannot convert.
std::optional<double> ChiliPerUnita(const QString& unita);

// The VAT of one rate; or of several that the shop's record does not tell
// apart (`insieme`, the others besides `aliquota`: rates of one name).
struct ImpostaAliquota {
    double aliquota = 0, imposta = 0;
    QList<double> insieme = {};
    bool operator==(const ImpostaAliquota&) const = default;
};
// The rates whose VAT differs by more than a cent between the shop's record
// and the order's, each with both figures (a rate one side lacks counts
// nothing there), by rate; rates the shop does not tell apart are compared
// as one, the lowest in `aliquota` and the others in `insieme`.
struct DifferenzaIva {
    double aliquota = 0, negozio = 0, ordine = 0;
    QList<double> insieme = {};
    bool operator==(const DifferenzaIva&) const = default;
};
QList<DifferenzaIva> DifferenzeIva(const QList<ImpostaAliquota>& negozio, const QList<ImpostaAliquota>& ordine);

} // namespace negozio

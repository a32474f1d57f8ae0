/*
 * These functions turn the amounts, tax rates, currencies and units a shop recorded into values
 * the company can book, and hold no state between calls. A rate is handled as a range, because
 * rounded amounts pin it down only so far: AliquotaDaTesto or AliquotaDaImporti builds the range,
 * and ScegliCodiceIva matches it to the company's VAT codes. ImportiInEuro decides whether an
 * order's amounts can be taken as euro amounts and otherwise gives the reason for refusing.
 * DifferenzeIva compares the tax of the shop and of the order rate by rate.
 */
#include "web/RegoleImportiNegozio.h"

#include <algorithm>
#include <QMap>
#include <cmath>

#include "platform/format/Formats.h"
#include "session/Utilita.h"
#include "web/OrdiniWebForm.h"

namespace negozio {

// A rate read from text is exact, so both ends of the range are the same number. When the text
// does not parse, `nota` is false and the range must not be used.
Aliquota AliquotaDaTesto(const QString& testo)
{
    Aliquota aliquota;
    double valore = 0;
    aliquota.nota = TOrdineWebForm::NumeroWeb(testo, valore);
    aliquota.minima = aliquota.massima = valore;
    return aliquota;
}

Aliquota AliquotaDaImporti(double netto, double imposta, double arrotondamento)
{
    // A credit row has both turned.
    if (netto < 0) {
        netto = -netto;
        imposta = -imposta;
    }
    Aliquota aliquota;
    // The net must exceed the rounding, or the divisor of `massima` would be zero or negative. A
    // tax just below zero still passes as a rounded zero, and `minima` is then held at 0.
    aliquota.nota = netto > arrotondamento && imposta >= -arrotondamento;
    if (aliquota.nota) {
        aliquota.minima = std::max(0.0, imposta - arrotondamento) / (netto + arrotondamento) * 100;
        aliquota.massima = (imposta + arrotondamento) / (netto - arrotondamento) * 100;
    }
    return aliquota;
}

// Gives half a unit of the last decimal kept. One readable amount in whole cents is enough to
// count them all as rounded to the cent: 12.50 gives 0.005, while 12.345 alone with `decimali` 4
// gives 0.00005.
double ArrotondamentoImporti(const QStringList& importi, int decimali)
{
    for (const QString& importo : importi) {
        double valore = 0;
        if (TOrdineWebForm::NumeroWeb(importo, valore) && std::abs(valore * 100 - std::round(valore * 100)) < 1e-6)
            return 0.005;
    }
    return 0.5 * std::pow(10.0, -decimali);
}

// Shows the rate with the fewest decimals that still fall within its range. A range of 21.94 to
// 22.06 gives 22, while 5.45 to 5.55 rejects the whole number and gives 5.5. Two decimals are the
// last resort and are not checked against the range.
QString TestoAliquota(const Aliquota& aliquota)
{
    for (int decimali = 0; decimali < 2; ++decimali) {
        const double valore = Arrotonda(aliquota.Valore(), decimali);
        if (valore >= aliquota.minima - 1e-9 && valore <= aliquota.massima + 1e-9)
            return FloatToStr(valore);
    }
    return FloatToStr(Arrotonda(aliquota.Valore(), 2));
}

QStringList CodiciDellAliquota(const QList<CodiceIva>& archivio, const Aliquota& aliquota)
{
    QStringList codici;
    if (!aliquota.nota)
        return codici;
    // The company keeps rates to the cent.
    for (const CodiceIva& codice : archivio)
        if (codice.aliquota >= aliquota.minima - 0.005 && codice.aliquota <= aliquota.massima + 0.005)
            codici << codice.codice;
    return codici;
}

// Picks one rate among the codes within the range, then lists the codes that carry it. The nearest
// rate to the declared one wins, or to the middle of the range when none is declared. `codice`
// stays empty when the rate is unknown or no code matches.
CodiceScelto ScegliCodiceIva(const QList<CodiceIva>& archivio, const Aliquota& aliquota)
{
    CodiceScelto scelto;
    if (!aliquota.nota)
        return scelto;
    const QStringList dentro = CodiciDellAliquota(archivio, aliquota);
    if (dentro.isEmpty())
        return scelto;
    auto distanza = [&aliquota](double valore) {
        return std::abs(valore - (aliquota.dichiarata ? *aliquota.dichiarata : aliquota.Valore()));
    };
    bool prima = true;
    for (const CodiceIva& codice : archivio) {
        if (!dentro.contains(codice.codice))
            continue;
        // `prima` must be tested first, as there is no chosen rate to measure against yet. A later
        // rate has to be nearer by more than half a cent, so on a tie the earlier one in
        // `archivio` stays.
        if (prima || distanza(codice.aliquota) < distanza(scelto.aliquota) - 0.005)
            scelto.aliquota = codice.aliquota;
        prima = false;
    }
    // Codes are numbers as the chart keeps them; one that is not sorts after them.
    QList<QPair<double, QString>> delTasso;
    for (const CodiceIva& codice : archivio) {
        if (dentro.contains(codice.codice) && std::abs(codice.aliquota - scelto.aliquota) < 0.005) {
            bool numero = false;
            const double valore = codice.codice.toDouble(&numero);
            // Sorting by number puts 9 before 10, which text would not. Codes that are not numbers
            // share 1e300 and so sort among themselves as text.
            delTasso.append({numero ? valore : 1e300, codice.codice});
        }
    }
    std::sort(delTasso.begin(), delTasso.end());
    for (const auto& [valore, codice] : delTasso)
        scelto.codici << codice;
    // The list has at least one entry here, since the chosen rate was taken from a code in
    // `dentro` and that code matches itself.
    scelto.codice = scelto.codici.first();
    return scelto;
}

// A discount of 10.00 over three equal amounts gives 3.33 each, 9.99 in all, and the missing cent
// makes the first share 3.34. Shares come back in the order of `imponibili`. A total below half a
// cent, negative ones included, gives an empty list, which also avoids dividing by zero.
QList<ImportoCodice> RipartisciSconto(double sconto, const QList<ImportoCodice>& imponibili)
{
    sconto = Arrotonda(sconto, 2);
    double base = 0;
    for (const ImportoCodice& imponibile : imponibili)
        base += imponibile.importo;
    QList<ImportoCodice> quote;
    if (imponibili.isEmpty() || base < 0.005)
        return quote;
    double ripartito = 0;
    qsizetype maggiore = 0;
    for (qsizetype i = 0; i < imponibili.size(); ++i) {
        const double quota = Arrotonda(sconto * imponibili[i].importo / base, 2);
        quote.append({imponibili[i].codice, quota});
        ripartito += quota;
        // The strict comparison keeps the first of several equal amounts as the one that takes the
        // remainder.
        if (imponibili[i].importo > imponibili[maggiore].importo)
            maggiore = i;
    }
    quote[maggiore].importo = Arrotonda(quote[maggiore].importo + sconto - ripartito, 2);
    return quote;
}

double ConvertiImporto(double importo, double cambio)
{
    return cambio > 0 ? Arrotonda(importo / cambio, 2) : importo;
}

bool AlCambioUno(double cambio)
{
    return std::abs(cambio - 1) < TolleranzaCambioUno;
}

// The same test as AlCambioUno, written as an SQL condition; the two must change together.
// `colonna` goes into the text as it stands, so it has to be a column expression and not a value.
QString CondizioneCambioUno(const QString& colonna)
{
    // Every digit of the tolerance, so that the database compares with the
    // very number the rule does.
    return QString("ABS(CAST(%1 AS DOUBLE)-1)<%2").arg(colonna, QString::number(TolleranzaCambioUno, 'g', 17));
}

// Works from the strongest evidence to the weakest: the order's own currency, a dated setting
// older than the order, the order's own rate, and last the orders before and after it. `testimoni`
// is called only when the earlier steps settle nothing, so its lookup is spared for the other
// orders. Each refusal carries a text for the operator, and its last flag tells whether the order
// waits for one.
ValutaOrdine ImportiInEuro(const ValutaRegistrata& ordine, const std::optional<ImpostazioneValuta>& impostazione,
    const std::function<TestimoniOrdine()>& testimoni)
{
    const QString& euro = ValutaAzienda;
    if (ordine.codice.isEmpty())
        return {{}, 0, "ordine in una valuta che il negozio non ha più: ordine non importato, " + AttesaOperatore, true};
    // Amounts already in euro need no rate, so this comes before the rate is checked.
    if (ordine.importiInValuta && ordine.codice == euro)
        return {euro, 1, {}};
    // Written as a negated comparison so that a NaN is refused too, while isfinite stops an
    // infinite rate.
    if (!(ordine.cambio > 0) || !std::isfinite(ordine.cambio))
        return {ordine.codice, 0,
            QString("ordine in %1 senza il cambio con la valuta del negozio: ordine non importato, %2")
                .arg(ordine.codice, AttesaOperatore),
            true};
    const QString nonImportato = "ordine non importato";
    auto rifiuto = [&](const QString& perche, bool attesa = true) {
        return ValutaOrdine {ordine.codice, ordine.cambio,
            QString("ordine in %1 al cambio %2 con la valuta del negozio di allora, %3%4")
                .arg(ordine.codice, FloatToStr(Arrotonda(ordine.cambio, 6)), perche,
                    attesa ? ", " + AttesaOperatore : QString()),
            attesa};
    };
    // The accepted result. Amounts in the order's currency keep its code and rate for conversion;
    // amounts in the shop's currency are euro already and take rate 1.
    const ValutaOrdine inEuro {ordine.importiInValuta ? ordine.codice : euro, ordine.importiInValuta ? ordine.cambio : 1, {}};
    const bool datata = impostazione && impostazione->dal.isValid();
    // Only a `propria` setting dated before the order tells the currency of that moment. An equal
    // date does not pass here and counts as a later change in `cambiata`.
    if (datata && impostazione->propria && impostazione->dal < ordine.data) {
        const QString fonte = impostazione->nome + ", così dal " + DateTimeToStr(impostazione->dal);
        if (impostazione->codice == euro)
            return inEuro;
        if (impostazione->codice.isEmpty())
            return rifiuto("che non si sa (" + fonte + ", una valuta che il negozio non ha più): " + nonImportato);
        return rifiuto("che era " + impostazione->codice + " (" + fonte + "): importi non in " + euro + ", " + nonImportato);
    }
    // Rate 1 means the order's currency was the shop's own at the time, so the order's code names
    // it. By the same reasoning a euro order at another rate, handled next, shows that the shop's
    // currency was not the euro.
    if (AlCambioUno(ordine.cambio))
        return ordine.codice == euro ? inEuro
                                     : rifiuto("che quindi era " + ordine.codice + ": importi non in " + euro + ", " + nonImportato);
    if (ordine.codice == euro)
        return rifiuto("che quindi non era l'euro: importi non in " + euro + ", " + nonImportato);

    // What each side shows: the euro, another currency (empty: not the
    // euro, which one unknown), a record that cannot tell, or no record.
    enum class Dice { Euro, Altra, Ignota, Niente };
    struct Lato {
        Dice dice = Dice::Niente;
        QString valuta, testo;
    };
    auto mostra = [&euro](const QString& quando, const QString& codice, const QString& fonte) {
        if (codice.isEmpty())
            return Lato {Dice::Ignota, {}, QString("%1 non si sa (%2)").arg(quando, fonte)};
        return Lato {codice == euro ? Dice::Euro : Dice::Altra, codice, QString("%1 era %2 (%3)").arg(quando, codice, fonte)};
    };
    // Reads one neighbouring order as evidence. At rate 1 its currency is the shop's; at another
    // rate the text calls it a euro order, so `testimoni` must supply only euro orders at such
    // rates.
    auto lato = [&](const std::optional<TestimoneValuta>& testimone, const QString& quando) {
        if (!testimone)
            return Lato {Dice::Niente, {}, quando + " nessun ordine al cambio 1 la indica"};
        const TestimoneValuta& t = *testimone;
        if (!AlCambioUno(t.cambio))
            return Lato {Dice::Altra, {},
                QString("%1 non era %2 (ordine %3 in %2 al cambio %4)").arg(quando, euro, t.ordine, FloatToStr(Arrotonda(t.cambio, 6)))};
        return mostra(quando, t.codice,
            QString("ordine %1 al cambio 1%2").arg(t.ordine, t.codice.isEmpty() ? " in una valuta che il negozio non ha più" : ""));
    };
    const TestimoniOrdine intorno = testimoni();
    // A change of the setting after the order: no record after it shows the
    // order's moment, whichever row applied then.
    const bool cambiata = datata && impostazione->dal >= ordine.data;
    // An order placed after the setting changed says nothing about the time before the change, so
    // it counts only when it precedes that date.
    const bool ordineDopo = intorno.dopo && (!cambiata || intorno.dopo->data < impostazione->dal);
    const Lato p = lato(intorno.prima, "prima");
    // The later side rests on an order if one counts, else is unknown after a change, else falls
    // back on today's setting. With no setting either it stays `Niente`.
    Lato d = lato(ordineDopo ? intorno.dopo : std::optional<TestimoneValuta>(), "dopo");
    if (!ordineDopo && cambiata)
        d = {Dice::Ignota, {}, "dopo non si sa (" + impostazione->nome + " cambiata il " + DateTimeToStr(impostazione->dal) + ", dopo l'ordine)"};
    else if (!ordineDopo && impostazione)
        d = mostra("dopo", impostazione->codice, impostazione->nome + ", oggi");
    if (p.dice == Dice::Euro && d.dice == Dice::Euro)
        return inEuro;
    const QString mostrano = "che " + p.testo + " e " + d.testo + ": ";
    // Only an order at rate 1 in the euro placed after every record there is
    // can still stand after it, where nothing dated stands in between.
    const bool promessa = p.dice == Dice::Euro && !ordineDopo && !cambiata;
    const QString dopoUnOrdine = ", lo sarà dopo un ordine successivo al cambio 1 in " + euro;
    if (p.dice == Dice::Euro && d.dice == Dice::Niente)
        return rifiuto(mostrano + nonImportato + dopoUnOrdine, false);
    QString perche;
    if ((p.dice == Dice::Euro && d.dice == Dice::Altra) || (p.dice == Dice::Altra && d.dice == Dice::Euro))
        perche = "il negozio l'ha cambiata tra i due, non si sa se era " + euro + ", " + nonImportato;
    else if (p.dice == Dice::Altra && d.dice == Dice::Altra)
        perche = "importi " + (!p.valuta.isEmpty() && p.valuta == d.valuta ? "in " + p.valuta + ", " : QString()) + "non in "
            + euro + ", " + nonImportato;
    else
        perche = "non si sa se era " + euro + ", " + nonImportato;
    return promessa ? rifiuto(mostrano + perche + dopoUnOrdine, false) : rifiuto(mostrano + perche);
}

// The factor from a unit to kilograms, so 500 "Gr." is 500 * 0.001 = 0.5 kg. Case, blanks and one
// final full stop are ignored. An empty or unknown unit gives no value rather than a guess of 1.
std::optional<double> ChiliPerUnita(const QString& unita)
{
    static const QList<QPair<QStringList, double>> unita_ {
        {{"kg", "kgs", "kgr", "kilo", "kilos", "kili", "chilo", "chili", "kilogram", "kilograms", "kilogramme", "kilogrammes",
             "kilogrammo", "kilogrammi", "chilogrammo", "chilogrammi"},
            1},
        {{"g", "gr", "grs", "gm", "gms", "gram", "grams", "gramme", "grammes", "grammo", "grammi"}, 0.001},
        {{"lb", "lbs", "pound", "pounds", "libbra", "libbre"}, 0.45359237},
        {{"oz", "ozs", "ounce", "ounces", "oncia", "once"}, 0.028349523125},
        {{"t", "tonne", "tonnes", "tonnellata", "tonnellate"}, 1000},
        {{"mg", "milligram", "milligrams", "milligrammo", "milligrammi"}, 0.000001},
    };
    // Read for every row of an order: the blanks go without a pattern to compile.
    QString nome = unita.toLower();
    nome.removeIf([](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); });
    if (nome.endsWith('.'))
        nome.chop(1);
    for (const auto& [nomi, chili] : unita_)
        if (nomi.contains(nome))
            return chili;
    return std::nullopt;
}

// Joins rates into groups, sums each side's tax by group and returns the groups that differ, by
// rising rate. If the shop gives 16.00 for 10% joined with 22%, and the order has 5.00 at 10% and
// 11.00 at 22%, both sides total 16.00 under 10% and nothing is reported.
QList<DifferenzaIva> DifferenzeIva(const QList<ImpostaAliquota>& negozio, const QList<ImpostaAliquota>& ordine)
{
    // Rates to the cent, as the company keeps them; those the shop does not
    // tell apart joined under the lowest of them.
    auto centesimi = [](double aliquota) { return std::llround(aliquota * 100); };
    QMap<qint64, qint64> capo;
    // Follows the links up to the group's lowest rate; a rate without a link is its own head.
    // Links only lead to a lower rate or to itself, so the loop ends.
    auto capoDi = [&capo](qint64 aliquota) {
        while (capo.value(aliquota, aliquota) != aliquota)
            aliquota = capo.value(aliquota);
        return aliquota;
    };
    for (const ImpostaAliquota& imposta : negozio) {
        qint64 primo = capoDi(centesimi(imposta.aliquota));
        for (double altra : imposta.insieme) {
            const qint64 secondo = capoDi(centesimi(altra));
            // Both values are heads here, so linking the higher to the lower joins their whole
            // groups, including rates joined by earlier rows.
            capo[std::max(primo, secondo)] = std::min(primo, secondo);
            capo[std::min(primo, secondo)] = std::min(primo, secondo);
            primo = std::min(primo, secondo);
        }
    }
    QMap<qint64, DifferenzaIva> perAliquota;
    auto aggiungi = [&](const QList<ImpostaAliquota>& imposte, double DifferenzaIva::*lato) {
        for (const ImpostaAliquota& imposta : imposte) {
            const qint64 aliquota = centesimi(imposta.aliquota);
            DifferenzaIva& riga = perAliquota[capoDi(aliquota)];
            riga.aliquota = capoDi(aliquota) / 100.0;
            riga.*lato += imposta.imposta;
        }
    };
    aggiungi(negozio, &DifferenzaIva::negozio);
    aggiungi(ordine, &DifferenzaIva::ordine);
    // Lists the other rates of each group beside its head, but only for groups with an amount:
    // indexing `perAliquota` without that check would add empty rows.
    for (auto membro = capo.cbegin(); membro != capo.cend(); ++membro)
        if (membro.key() != capoDi(membro.key()) && perAliquota.contains(capoDi(membro.key())))
            perAliquota[capoDi(membro.key())].insieme.append(membro.key() / 100.0);
    QList<DifferenzaIva> differenze;
    for (DifferenzaIva riga : perAliquota) {
        riga.negozio = Arrotonda(riga.negozio, 2);
        riga.ordine = Arrotonda(riga.ordine, 2);
        // One cent of difference is put down to rounding; from two cents the row is reported.
        if (std::abs(riga.negozio - riga.ordine) > 0.015)
            differenze.append(riga);
    }
    return differenze;
}

} // namespace negozio

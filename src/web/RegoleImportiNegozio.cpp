#include "web/RegoleImportiNegozio.h"

#include <algorithm>
#include <QMap>
#include <cmath>

#include "platform/format/Formats.h"
#include "session/Utilita.h"
#include "web/OrdiniWebForm.h"

namespace negozio {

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
    aliquota.nota = netto > arrotondamento && imposta >= -arrotondamento;
    if (aliquota.nota) {
        aliquota.minima = std::max(0.0, imposta - arrotondamento) / (netto + arrotondamento) * 100;
        aliquota.massima = (imposta + arrotondamento) / (netto - arrotondamento) * 100;
    }
    return aliquota;
}

double ArrotondamentoImporti(const QStringList& importi, int decimali)
{
    for (const QString& importo : importi) {
        double valore = 0;
        if (TOrdineWebForm::NumeroWeb(importo, valore) && std::abs(valore * 100 - std::round(valore * 100)) < 1e-6)
            return 0.005;
    }
    return 0.5 * std::pow(10.0, -decimali);
}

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
            delTasso.append({numero ? valore : 1e300, codice.codice});
        }
    }
    std::sort(delTasso.begin(), delTasso.end());
    for (const auto& [valore, codice] : delTasso)
        scelto.codici << codice;
    scelto.codice = scelto.codici.first();
    return scelto;
}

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

ValutaOrdine ImportiInEuro(const ValutaRegistrata& ordine, const QString& predefinita, const QList<ValoreValuta>& valute)
{
    const QString& euro = ValutaAzienda;
    if (ordine.codice.isEmpty())
        return {{}, 0, "ordine in una valuta che il negozio non ha più: ordine non importato"};
    if (ordine.importiInValuta && ordine.codice == euro)
        return {euro, 1, {}};
    if (ordine.cambio <= 0)
        return {ordine.codice, 0,
            QString("ordine in %1 senza il cambio con la valuta del negozio: ordine non importato").arg(ordine.codice)};
    auto rifiuto = [&ordine](const QString& perche, const QString& dubbio) {
        return ValutaOrdine {ordine.codice, ordine.cambio,
            QString("ordine in %1 al cambio %2 con la valuta del negozio di allora, %3: %4, ordine non importato")
                .arg(ordine.codice, FloatToStr(Arrotonda(ordine.cambio, 6)), perche, dubbio)};
    };
    const QString incerto = QString("non si sa se allora teneva i suoi importi in %1").arg(euro);
    const ValutaOrdine inEuro {ordine.importiInValuta ? ordine.codice : euro, ordine.importiInValuta ? ordine.cambio : 1, {}};
    // The default's own rate is 1 exactly, as the shop keeps it.
    if (ordine.codice == euro)
        return std::abs(ordine.cambio - 1) < 0.000001 ? inEuro : rifiuto("che quindi non era l'euro", "importi non in " + euro);
    if (predefinita != euro)
        return rifiuto(predefinita.isEmpty() ? QString("e oggi il negozio non indica la sua valuta")
                                             : "e oggi il negozio tiene i suoi importi in " + predefinita,
            incerto);
    auto valore = [&valute](const QString& codice) {
        for (const ValoreValuta& valuta : valute)
            if (valuta.codice == codice)
                return valuta.valore;
        return 0.0;
    };
    const double propria = valore(ordine.codice);
    if (propria <= 0)
        return rifiuto("e oggi il negozio non ha il cambio di " + ordine.codice, incerto);
    const double valoreEuro = valore(euro) > 0 ? valore(euro) : 1;
    const double atteso = propria / valoreEuro;
    auto scarto = [&ordine](double cambio) { return std::abs(std::log(ordine.cambio / cambio)); };
    bool adatto = scarto(atteso) <= std::log(1.2);
    for (const ValoreValuta& altra : valute)
        if (altra.codice != euro && altra.valore > 0 && scarto(propria / altra.valore) <= scarto(atteso))
            adatto = false;
    if (!adatto)
        return rifiuto(QString("e oggi il cambio di %1 con %2 è %3").arg(ordine.codice, euro, FloatToStr(Arrotonda(atteso, 6))),
            incerto);
    return inEuro;
}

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

QList<DifferenzaIva> DifferenzeIva(const QList<ImpostaAliquota>& negozio, const QList<ImpostaAliquota>& ordine)
{
    // Rates to the cent, as the company keeps them; those the shop does not
    // tell apart joined under the lowest of them.
    auto centesimi = [](double aliquota) { return std::llround(aliquota * 100); };
    QMap<qint64, qint64> capo;
    auto capoDi = [&capo](qint64 aliquota) {
        while (capo.value(aliquota, aliquota) != aliquota)
            aliquota = capo.value(aliquota);
        return aliquota;
    };
    for (const ImpostaAliquota& imposta : negozio) {
        qint64 primo = capoDi(centesimi(imposta.aliquota));
        for (double altra : imposta.insieme) {
            const qint64 secondo = capoDi(centesimi(altra));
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
    for (auto membro = capo.cbegin(); membro != capo.cend(); ++membro)
        if (membro.key() != capoDi(membro.key()) && perAliquota.contains(capoDi(membro.key())))
            perAliquota[capoDi(membro.key())].insieme.append(membro.key() / 100.0);
    QList<DifferenzaIva> differenze;
    for (DifferenzaIva riga : perAliquota) {
        riga.negozio = Arrotonda(riga.negozio, 2);
        riga.ordine = Arrotonda(riga.ordine, 2);
        if (std::abs(riga.negozio - riga.ordine) > 0.015)
            differenze.append(riga);
    }
    return differenze;
}

} // namespace negozio

#include "web/shops/RegoleImportiNegozio.h"

#include <algorithm>
#include <QMap>
#include <cmath>

#include "platform/format/Formats.h"
#include "platform/format/WallClock.h"
#include "session/Utilita.h"
#include "web/import/OrdiniWebForm.h"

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

bool AlCambioUno(double cambio)
{
    static const double da = CambioUnoDa.toDouble(), a = CambioUnoA.toDouble();
    return cambio > da && cambio < a;
}

QString CondizioneCambioUno(const QString& colonna)
{
    return QString("(%1>%2 AND %1<%3)").arg(colonna, CambioUnoDa, CambioUnoA);
}

bool Multinegozio::AccesoConPiuNegozi() const
{
    return flag && !flag->isEmpty() && *flag != "0" && negozi.size() > 1;
}

ImpostazioneLetta LeggiImpostazione(const RigheImpostazione& righe, const Multinegozio& multinegozio, qint64 negozio,
    qint64 gruppo)
{
    using Riga = RigheImpostazione::Riga;
    auto letta = [&multinegozio](const std::optional<Riga>& riga, bool sempre, const char* di) {
        ImpostazioneLetta l {riga ? riga->valore : QString(), riga ? riga->dal : QDateTime(), sempre, di};
        if (multinegozio.dal.isValid() && (!l.dal.isValid() || multinegozio.dal > l.dal))
            l.dal = multinegozio.dal;
        return l;
    };
    // A shop's row is written only while the feature is active: the shop has
    // read it since. A group's or the install's row of an active feature may
    // have stood behind a row since removed; the install's of a feature on
    // in an install of one shop, behind rows the deletion of shops left
    // unread. The install's of a feature off has been read since the flag
    // was last changed.
    if (multinegozio.AccesoConPiuNegozi()) {
        if (righe.negozi.contains(negozio))
            return letta(righe.negozi.value(negozio), true, "del negozio");
        if (righe.gruppi.contains(gruppo))
            return letta(righe.gruppi.value(gruppo), false, "del gruppo del negozio");
        return letta(righe.globale, false, "di tutti i negozi");
    }
    const bool spento = multinegozio.flag && (multinegozio.flag->isEmpty() || *multinegozio.flag == "0");
    return letta(righe.globale, spento && righe.globale.has_value(), "del negozio");
}

QString Avvistamento::Quando() const
{
    if (!zona)
        return DateTimeToStr(quando);
    const QDateTime locale = quando.toLocalTime();
    const int minuti = locale.offsetFromUtc() / 60;
    return QString("%1 UTC%2%3:%4")
        .arg(DateTimeToStr(WallClock(locale.date(), locale.time())))
        .arg(minuti < 0 ? '-' : '+')
        .arg(std::abs(minuti) / 60, 2, 10, QChar('0'))
        .arg(std::abs(minuti) % 60, 2, 10, QChar('0'));
}

ValutaOrdine ImportiInEuro(const ValutaRegistrata& ordine, const std::optional<ImpostazioneValuta>& impostazione,
    const std::function<TestimoniOrdine()>& testimoni)
{
    const QString& euro = ValutaAzienda;
    if (ordine.codice.isEmpty())
        return {{}, 0, "ordine in una valuta che il negozio non ha più: ordine non importato, " + AttesaOperatore, true};
    if (ordine.importiInValuta && ordine.codice == euro)
        return {euro, 1, {}};
    if (!(ordine.cambio > 0) || !std::isfinite(ordine.cambio))
        return {ordine.codice, 0,
            QString("ordine in %1 senza il cambio con la valuta del negozio: ordine non importato, %2")
                .arg(ordine.codice, AttesaOperatore),
            true};
    const QString nonImportato = "ordine non importato";
    auto rifiuto = [&](const QString& perche, bool attesa) {
        return ValutaOrdine {ordine.codice, ordine.cambio,
            QString("ordine in %1 al cambio %2 con la valuta del negozio di allora, %3%4")
                .arg(ordine.codice, FloatToStr(Arrotonda(ordine.cambio, 6)), perche,
                    attesa ? ", " + AttesaOperatore : QString()),
            attesa};
    };

    // What a witness shows: the euro, another currency (empty: not the
    // euro, which one unknown), or nothing sure.
    enum class Dice { Euro, Altra, Ignota };
    struct Voce {
        Dice dice = Dice::Ignota;
        QString valuta, testo;
    };
    auto mostra = [&euro](const QString& quando, const QString& codice, const QString& fonte) {
        const QString chi = quando.isEmpty() ? QString() : quando + " ";
        if (codice.isEmpty())
            return Voce {Dice::Ignota, {}, QString("%1non si sa (%2)").arg(chi, fonte)};
        return Voce {codice == euro ? Dice::Euro : Dice::Altra, codice, QString("%1era %2 (%3)").arg(chi, codice, fonte)};
    };
    auto diOrdine = [&](const TestimoneValuta& t, const QString& quando) {
        if (!AlCambioUno(t.cambio))
            return Voce {Dice::Altra, {},
                QString("%1 non era %2 (ordine %3 in %2 al cambio %4)").arg(quando, euro, t.ordine, FloatToStr(Arrotonda(t.cambio, 6)))};
        return mostra(quando, t.codice,
            QString("ordine %1 al cambio 1%2").arg(t.ordine, t.codice.isEmpty() ? " in una valuta che il negozio non ha più" : ""));
    };
    auto diAvvistamento = [&](const Avvistamento& v, const QString& quando) {
        return mostra(quando, v.codice, "vista dall'importazione del " + v.Quando());
    };

    const bool datata = impostazione && impostazione->dal.isValid();
    // The row the shop reads, read since a change before the order, shows
    // the order's moment; one changed since shows only now.
    const bool copre = datata && !impostazione->avanti && impostazione->sempreLetta && impostazione->dal < ordine.data;
    const bool cambiata = datata && (impostazione->avanti || impostazione->dal >= ordine.data);

    // An order at rate 1 in the euro is in the default or in a currency at
    // par with it: euros either way. One at rate 1 in another currency was
    // of that default, or of one at par with it, which nothing tells apart;
    // an OpenCart order shown in the euro at another rate was of another
    // default. Neither needs the records around it.
    const bool registrata = AlCambioUno(ordine.cambio) || ordine.codice == euro;
    if (registrata && ordine.codice == euro && AlCambioUno(ordine.cambio))
        return {euro, 1, {}};
    QList<Voce> allora;
    if (registrata)
        allora << Voce {Dice::Altra, AlCambioUno(ordine.cambio) ? ordine.codice : QString(),
            AlCambioUno(ordine.cambio) ? "quindi era " + ordine.codice : "quindi non era l'euro"};
    if (copre)
        allora << mostra({}, impostazione->codice, impostazione->nome + ", così dal " + DateTimeToStr(impostazione->dal));
    const TestimoniOrdine intorno = registrata ? TestimoniOrdine {} : testimoni();

    // The nearest record on each side: of two, the later before the order
    // and the earlier after it, by the newest order a sighting saw.
    std::optional<Voce> prima, dopo;
    const auto& vp = intorno.vistoPrima;
    const auto& vd = intorno.vistoDopo;
    // Where the setting shows the order's moment, what stood before its
    // change is no record of that moment.
    const bool ordinePrima = intorno.prima && !(copre && intorno.prima->data < impostazione->dal);
    const bool vistoPrima = vp && !(copre && !(vp->dal.isValid() && vp->dal >= impostazione->dal));
    const bool primaVista = vistoPrima && (!ordinePrima || vp->ultimoOrdine >= intorno.prima->ordine.toLongLong());
    if (primaVista)
        prima = diAvvistamento(*vp, "prima");
    else if (ordinePrima)
        prima = diOrdine(*intorno.prima, "prima");
    // A record after a change of the setting dated after the order shows
    // not the order's moment: an order placed after it, a sighting that saw it.
    const bool vistoDopo = vd && !(vd->dal.isValid() && vd->dal >= ordine.data);
    // The earliest change after the order the setting or a sighting dates;
    // one dated ahead of the shop's clock places it nowhere.
    QDateTime cambio = cambiata && !impostazione->avanti ? impostazione->dal : QDateTime();
    const bool vistoAvanti = vd && datata && impostazione->avanti && vd->dal >= impostazione->dal;
    if (vd && !vistoDopo && !vistoAvanti && (!cambio.isValid() || vd->dal < cambio))
        cambio = vd->dal;
    const bool ordineDopo = intorno.dopo && (cambio.isValid() ? intorno.dopo->data < cambio : !cambiata);
    const bool dopoVista = vistoDopo && (!ordineDopo || vd->ultimoOrdine < intorno.dopo->ordine.toLongLong());
    if (dopoVista)
        dopo = diAvvistamento(*vd, "dopo");
    else if (ordineDopo)
        dopo = diOrdine(*intorno.dopo, "dopo");
    else if (cambiata && !registrata)
        dopo = Voce {Dice::Ignota, {},
            "dopo non si sa (" + impostazione->nome + " cambiata il " + DateTimeToStr(impostazione->dal)
                + (impostazione->avanti ? ", data avanti all'orologio del negozio)" : ", dopo l'ordine)")};
    else if (vd)
        dopo = Voce {Dice::Ignota, {},
            "dopo non si sa (cambiata il " + DateTimeToStr(vd->dal) + ", dopo l'ordine, vista dall'importazione del "
                + vd->Quando() + ")"};
    else if (impostazione && !copre && !registrata)
        dopo = mostra("dopo", impostazione->codice, impostazione->nome + ", oggi");
    // Two sightings around the order that saw the setting change between them.
    const bool cambioVisto = primaVista && dopoVista && (vp->codice != vd->codice || vp->dal != vd->dal);

    QList<Voce> voci = allora;
    for (const auto& lato : {prima, dopo})
        if (lato)
            voci << *lato;
    auto tutte = [&voci](Dice dice) {
        return std::all_of(voci.cbegin(), voci.cend(), [dice](const Voce& voce) { return voce.dice == dice; });
    };
    auto qualcuna = [&voci](Dice dice) {
        return std::any_of(voci.cbegin(), voci.cend(), [dice](const Voce& voce) { return voce.dice == dice; });
    };
    const bool concordi = tutte(Dice::Euro) && !cambioVisto;
    if (concordi && ((prima && dopo) || (copre && (prima || dopo))))
        return {ordine.importiInValuta ? ordine.codice : euro, ordine.importiInValuta ? ordine.cambio : 1, {}};

    // A side without a record is told where the order's moment rests on the
    // sides, or where it is all that is missing.
    const bool lati = allora.isEmpty() || concordi;
    QStringList testi;
    for (const Voce& voce : allora)
        testi << voce.testo;
    if (prima || lati)
        testi << (prima ? prima->testo : "prima nessun ordine al cambio 1 la indica");
    if (dopo || lati)
        testi << (dopo ? dopo->testo : "dopo nessun ordine al cambio 1 la indica");
    const QString ultimo = testi.takeLast();
    const QString e = ultimo.startsWith("era") ? " ed " : " e ";
    const QString mostrano = "che " + (testi.isEmpty() ? ultimo : testi.join(", ") + e + ultimo) + ": ";
    // The one promise: a record after the order can still come, where every
    // witness shows the euro and no change dated after the order stands in
    // the way (one would show as a witness after it).
    if (concordi && !dopo && (prima || copre))
        return rifiuto(mostrano + nonImportato + ", lo sarà dopo un ordine successivo al cambio 1 in " + euro, false);
    const bool ignota = qualcuna(Dice::Ignota) || (allora.isEmpty() && !(prima && dopo));
    QString perche;
    if (cambioVisto && tutte(Dice::Euro))
        perche = "il negozio l'ha cambiata tra le due importazioni (così dal " + DateTimeToStr(vd->dal) + ")";
    else if (qualcuna(Dice::Euro) && qualcuna(Dice::Altra))
        perche = voci.size() == 2 && prima && dopo ? "il negozio l'ha cambiata tra i due" : "non concordano";
    if (!perche.isEmpty() || ignota) {
        perche += (perche.isEmpty() ? "" : ", ") + QString("non si sa se era ") + euro;
    } else {
        const bool una = voci.size() > 1 && !voci.first().valuta.isEmpty()
            && std::all_of(voci.cbegin(), voci.cend(), [&voci](const Voce& voce) { return voce.valuta == voci.first().valuta; });
        perche = "importi " + (una ? "in " + voci.first().valuta + ", " : QString()) + "non in " + euro;
    }
    return rifiuto(mostrano + perche + ", " + nonImportato, true);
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

#include "web/RegoleImportiNegozio.h"

#include <algorithm>
#include <cmath>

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
    netto = std::abs(netto);
    imposta = std::abs(imposta);
    Aliquota aliquota;
    aliquota.nota = netto > arrotondamento;
    if (aliquota.nota) {
        aliquota.minima = std::max(0.0, imposta - arrotondamento) / (netto + arrotondamento) * 100;
        aliquota.massima = (imposta + arrotondamento) / (netto - arrotondamento) * 100;
    }
    return aliquota;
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

} // namespace negozio

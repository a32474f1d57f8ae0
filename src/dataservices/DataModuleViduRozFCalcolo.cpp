// The instalments of a document from its payment term: start date, count,
// amounts and due dates with the term's end-of-month and exclusion rules.

#include "dataservices/DataModuleViduRozF.h"

#include <algorithm>
#include <stdexcept>

#include "session/Utilita.h"

namespace {

QDate ViduRozFineMese(const QDate& data)
{
    return QDate(data.year(), data.month(), data.daysInMonth());
}

// A day of a month; a day the month lacks (0, 31 in a 30-day month) is the
// nearest one it has, so that no term can make the calculation fail.
QDate ViduRozGiorno(int anno, int mese, int giorno)
{
    const int giorni = QDate(anno, mese, 1).daysInMonth();
    return QDate(anno, mese, std::clamp(giorno, 1, giorni));
}

// A due date falling in an excluded month, moved as the rule's type says.
QDate ViduRozEscludi(const QDate& data, int mese, int tipo, int giorno, bool inizioFineMese)
{
    if (mese == 0 || data.month() != mese)
        return data;
    switch (tipo) {
    case 0: {
        const QDate dopo = data.addMonths(1);
        return inizioFineMese ? ViduRozFineMese(dopo) : dopo;
    }
    case 1: {
        const QDate dopo = data.addMonths(1);
        return ViduRozGiorno(dopo.year(), dopo.month(), giorno);
    }
    case 2: return ViduRozGiorno(data.year(), data.month(), giorno);
    default: return data;
    }
}

} // namespace

QDate TDataModuleViduRozF::CalcolaDecorrenzaPagamento(int32_t pagamento, const QDate& dataDocumento)
{
    TPagamento termine;
    if (!DecodificaPagamento(pagamento, termine) || !dataDocumento.isValid())
        return {};
    switch (termine.DECORRENZA) {
    case 0: return dataDocumento;
    case 1: return ViduRozFineMese(dataDocumento);
    case 2:
        if (termine.GIORNODECORRENZA > 0)
            return ViduRozGiorno(dataDocumento.year(), dataDocumento.month(), termine.GIORNODECORRENZA);
        return ViduRozFineMese(dataDocumento);
    default: return {};
    }
}

void TDataModuleViduRozF::CalcolaScadenze(int32_t pagamento, int32_t nsBanca, double totale, double iva,
    const QDate& decorrenza, ArrayOfScadenze& scadenze)
{
    scadenze.clear();
    TPagamento termine;
    if (!DecodificaPagamento(pagamento, termine))
        throw std::runtime_error(("Pagamento " + QString::number(pagamento) + " non riconosciuto").toStdString());

    int numero = termine.NUMERORATE;
    if (termine.VALOREMINIMORATA >= 0.01) {
        if (termine.NUMERORATE <= 0)
            numero = 1;
        else if (totale / termine.NUMERORATE < termine.VALOREMINIMORATA)
            numero = int(totale / termine.VALOREMINIMORATA);
    }
    // A count below one (none, or a negative one) is one instalment.
    numero = std::max(numero, 1);

    const bool soloIva = termine.PRIMARATASOLOIVA;
    // Only VAT on the first of a single instalment leaves nothing to split
    // the base over: that one instalment carries the whole total.
    const int divisore = soloIva && numero > 1 ? numero - 1 : numero;
    const bool ivaAParte = termine.IVASUPRIMARATA || (soloIva && numero > 1);
    const double base = ivaAParte ? totale - iva : totale;
    const double importo = Arrotonda(base / divisore, 2);
    const double resto = base - divisore * importo;

    const bool fineMese = decorrenza.isValid() && decorrenza == ViduRozFineMese(decorrenza);
    QDate grezza;
    for (int i = 1; i <= numero; ++i) {
        if (i == 1) {
            const int giorni = termine.DIFFGGRATA1DADECORR % 30;
            grezza = giorni > 0 ? decorrenza.addDays(termine.DIFFGGRATA1DADECORR)
                                : decorrenza.addMonths(termine.DIFFGGRATA1DADECORR / 30);
        } else {
            grezza = grezza.addMonths(termine.INTERVALLOMESITRARATE);
        }
        if (fineMese && termine.DECORRENZA == 1)
            grezza = ViduRozFineMese(grezza);

        QDate scadenza = grezza;
        if (scadenza.isValid()) {
            scadenza = ViduRozEscludi(scadenza, termine.MESEESCLUSO1, termine.TIPOESCLUSIONE1, termine.GIORNOPOSTICIPO1, fineMese);
            scadenza = ViduRozEscludi(scadenza, termine.MESEESCLUSO2, termine.TIPOESCLUSIONE2, termine.GIORNOPOSTICIPO2, fineMese);
            scadenza = ViduRozEscludi(scadenza, termine.MESEESCLUSO3, termine.TIPOESCLUSIONE3, termine.GIORNOPOSTICIPO3, fineMese);
        }

        TScadenza rata;
        rata.NUMERORATA = int16_t(i);
        rata.DATASCADENZA = scadenza;
        rata.CODICENSBANCA = nsBanca;
        if (i > 1)
            rata.IMPORTORATA = importo;
        else if (soloIva && numero > 1)
            rata.IMPORTORATA = iva + resto;
        else
            rata.IMPORTORATA = importo + resto + (termine.IVASUPRIMARATA ? iva : 0);
        scadenze.append(rata);
    }
}

void TDataModuleViduRozF::CalcolaScadenzeLight(
    int32_t pagamento, ArrayOfScadenze& scadenze, const QDate& dataDocumento, double totale, double iva)
{
    scadenze.clear();
    const QDate decorrenza = CalcolaDecorrenzaPagamento(pagamento, dataDocumento);
    if (decorrenza.isValid())
        CalcolaScadenze(pagamento, 0, totale, iva, decorrenza, scadenze);
}

#include "duedates/FileRiba.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "documents/FTElettroniche.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"

namespace {

const int LunghezzaRecord = 120;

// Left-aligned, cut to the width, blanks on the right.
QString L(const QString& testo, int larghezza)
{
    return TestoRiba(testo).left(larghezza).leftJustified(larghezza, u' ');
}

// Right-aligned, every blank of the field a zero: bank codes stored without
// their leading zeros reach the bank complete.
QString Z(const QString& testo, int larghezza)
{
    return TestoRiba(testo).left(larghezza).rightJustified(larghezza, u' ').replace(u' ', u'0');
}

QString Blanks(int larghezza)
{
    return QString(larghezza, u' ');
}

QString Ddmmyy(const QDate& data)
{
    return L(data.toString("ddMMyy"), 6);
}

QString Progressivo(int numero, int cifre)
{
    return QString::number(numero).rightJustified(cifre, u'0');
}

} // namespace

QString TestoRiba(const QString& testo)
{
    // Most texts are plain already: they need no conversion.
    if (std::all_of(testo.cbegin(), testo.cend(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; }))
        return testo;
    QString piano = testo;
    piano.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : piano) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u' ';
    }
    return TestoAsciiFTE(piano);
}

QString FormattaImportoRiba(double importo, int larghezza, int modo, const QString& separatore)
{
    QString testo = FormatFloat(QString(larghezza - 4, u'0') + "0.00", importo);
    const auto primo = [&testo] {
        const qsizetype punto = testo.indexOf(u'.');
        return punto >= 0 ? punto : testo.indexOf(u',');
    };
    switch (modo) {
    case 1: {
        const qsizetype punto = testo.indexOf(u'.');
        if (punto >= 0)
            testo[punto] = u',';
        break;
    }
    case 2: {
        const qsizetype posizione = primo();
        if (posizione >= 0)
            testo = "0" + testo.remove(posizione, 1);
        break;
    }
    case 3: {
        const qsizetype posizione = primo();
        if (posizione >= 0)
            testo.replace(posizione, 1, separatore);
        break;
    }
    default:
        break;
    }
    return testo;
}

QByteArray ContenutoFileRiba(const QStringList& righe)
{
    QByteArray contenuto;
    contenuto.reserve(righe.size() * (LunghezzaRecord + 2));
    for (const QString& riga : righe) {
        contenuto += riga.toLatin1();
        contenuto += "\r\n";
    }
    return contenuto;
}

TParametriRiba TParametriRiba::DaTabX(TTabXForm& hub)
{
    const auto valore = [&hub](const char* nome) { return hub.ValoreTabX(nome, false); };
    const auto intero = [&valore](const char* nome, int predefinito) {
        bool numero = false;
        const int letto = valore(nome).trimmed().toInt(&numero);
        return numero ? letto : predefinito;
    };
    TParametriRiba p;
    p.CodFissoTestaRiba = valore("RIBA_CodFissoTestaRiba");
    if (p.CodFissoTestaRiba.isEmpty())
        p.CodFissoTestaRiba = "IB";
    p.CodiceSIACliente = valore("RIBA_CodiceSIACliente");
    p.PosCinRecord14 = intero("RIBA_PosCinRecord14", 1);
    p.NomeSupporto = valore("RIBA_NomeSupporto");
    p.CodFissoCodaRiba = valore("RIBA_CodFissoCodaRiba");
    if (p.CodFissoCodaRiba.isEmpty())
        p.CodFissoCodaRiba = "EF";
    p.ProvinciaIntendenza = valore("RIBA_ProvinciaIntendenza");
    p.NumAutorizzIntendenza = valore("RIBA_NumAutorizzIntendenza");
    // An unreadable date is no date, as an empty one.
    QDate data;
    if (TryStrToDate(valore("RIBA_DataConcessIntendenza"), data))
        p.DataConcessIntendenza = data;
    p.ProvinciaSeparata = valore("RIBA_ProvinciaSeparata") == "1";
    p.SeparatoreDecimali = intero("RIBA_SeparatoreDecimali", 0);
    p.SeparatoreSpecificato = valore("RIBA_SeparatoreSpecificato");
    p.RagSocCedente = valore("FTE_RagSocCedente");
    p.IndirizzoCedente = valore("FTE_IndirizzoCedente");
    p.CapCedente = valore("FTE_CapCedente");
    p.CittaCedente = valore("FTE_CittaCedente");
    p.ProvinciaCedente = valore("FTE_ProvinciaCedente");
    p.PICedente = valore("FTE_PICedente");
    p.CFCedente = valore("FTE_CFCedente");
    p.Oggi = QDate::currentDate();
    return p;
}

TFileRiba::TFileRiba(const TParametriRiba& parametri, const TBanca& nsBanca)
    : parametri_(parametri)
    , banca_(nsBanca)
{
    const QString oggi = Ddmmyy(parametri_.Oggi);
    righe_ << " " + L(parametri_.CodFissoTestaRiba, 2) + L(parametri_.CodiceSIACliente, 5)
            + Z(banca_.CODICEBANCAABI, 5) + oggi + L(parametri_.NomeSupporto, 20) + oggi + Blanks(68) + "E"
            + Blanks(6);
}

QString TFileRiba::Amount(double importo, int larghezza) const
{
    return FormattaImportoRiba(importo, larghezza, parametri_.SeparatoreDecimali, parametri_.SeparatoreSpecificato);
}

void TFileRiba::AggiungiRata(const TRataRiba& rata)
{
    const int numero = rate_ + 1;
    const QString n = Progressivo(numero, 7);
    const QString oggi = Ddmmyy(parametri_.Oggi);
    const TParametriRiba& p = parametri_;

    const bool conCin = p.PosCinRecord14 != 3 && !banca_.CODICECIN.isEmpty();
    const int contoDebitore = p.PosCinRecord14 == 2 && conCin ? 11 : 12;
    QString r14 = " 14" + n + oggi + Blanks(6) + Ddmmyy(rata.DATASCADENZA) + "30000" + Amount(rata.IMPORTORATA, 13) + "-";
    if (conCin)
        r14 += TestoRiba(banca_.CODICECIN);
    r14 += Z(banca_.CODICEBANCAABI, 5) + Z(banca_.CODICESPORTELLOCAB, 5) + L(banca_.NSNUMCONTOCORRENTE, 12)
        + Z(rata.CODICEBANCAABI, 5) + Z(rata.CODICESPORTELLOCAB, 5) + L(rata.NCONTOCORRENTE, contoDebitore)
        + L(p.CodiceSIACliente, 5) + "4" + L(banca_.NSNUMCONTOCORRENTE, 16);
    // The fields end at 113, or at 114 with the CIN of mode 1; a field wider
    // than its room pushes the "E" past 120, and the record is refused below.
    const int fine = conCin && p.PosCinRecord14 != 2 ? 114 : 113;
    r14 += Blanks(LunghezzaRecord - 1 - fine) + "E";

    const QString ragSoc = TestoRiba(p.RagSocCedente);
    const QString r20 = " 20" + n + L(ragSoc.left(24), 24) + L(ragSoc.mid(24, 24), 24) + L(p.IndirizzoCedente, 24)
        + L(p.CapCedente + " " + p.CittaCedente + " " + p.ProvinciaCedente, 24) + Blanks(14);

    const QString r30 = " 30" + n + L(rata.RAGSOC, 60) + L(rata.ID_FISC, 16) + Blanks(34);

    const QString localita = p.ProvinciaSeparata ? L(rata.CITTA, 23) + L(rata.PROVINCIA, 2)
                                                 : L(rata.CITTA + " " + rata.PROVINCIA, 25);
    const QString r40 = " 40" + n + L(rata.INDIRIZZO, 30) + L(rata.CAP, 5) + localita + L(rata.DESCRIZIONEBANCA, 50);

    QString riferimento = "FATTURA " + rata.NUMERODOCUMENTO + " DEL " + rata.DATADOCUMENTO.toString("dd/MM/yyyy");
    if (!rata.NOTE.isEmpty())
        riferimento += " " + rata.NOTE;
    const QString r50 = " 50" + n + L(riferimento, 80) + Blanks(10)
        + L(p.PICedente.isEmpty() ? p.CFCedente : p.PICedente, 16) + Blanks(4);

    const QString r51 = " 51" + n + Progressivo(numero, 10) + L(p.RagSocCedente, 20) + L(p.ProvinciaIntendenza, 15)
        + L(p.NumAutorizzIntendenza, 10).replace(u' ', u'0')
        + (p.DataConcessIntendenza.isValid() ? Ddmmyy(p.DataConcessIntendenza) : QString("000000")) + Blanks(49);

    const QString r70 = " 70" + n + Blanks(110);

    const QStringList record { r14, r20, r30, r40, r50, r51, r70 };
    for (const QString& r : record) {
        if (r.size() != LunghezzaRecord)
            throw std::runtime_error(QString("Attenzione: la scadenza del documento " + rata.NUMERODOCUMENTO + " del "
                + rata.DATADOCUMENTO.toString("dd/MM/yyyy") + ", rata " + QString::number(rata.NUMERORATA)
                + ", cliente " + rata.CODICEPERSONA + ", darebbe un record RiBa " + r.mid(1, 2)
                + " di " + QString::number(r.size()) + " caratteri invece di 120: esportazione annullata")
                                         .toStdString());
    }
    righe_ << record;
    rate_ = numero;
    totaleCentesimi_ += std::llround(rata.IMPORTORATA * 100);
}

void TFileRiba::Chiudi()
{
    const QString oggi = Ddmmyy(parametri_.Oggi);
    const QString coda = " " + L(parametri_.CodFissoCodaRiba, 2) + L(parametri_.CodiceSIACliente, 5)
        + Z(banca_.CODICEBANCAABI, 5) + oggi + L(parametri_.NomeSupporto, 20) + oggi + Progressivo(rate_, 7)
        + Amount(double(totaleCentesimi_) / 100, 15) + "000000000000000" + Progressivo(rate_ * 7 + 2, 7)
        + "00000000" + Blanks(16) + "E" + Blanks(6);
    if (coda.size() != LunghezzaRecord)
        throw std::runtime_error(QString("Attenzione: il totale delle scadenze darebbe un record RiBa di coda di "
            + QString::number(coda.size()) + " caratteri invece di 120: esportazione annullata")
                                     .toStdString());
    righe_ << coda;
}

/*
 * Builds a RiBa file in memory as a list of 120-character records. The TFileRiba constructor
 * writes the head record, AggiungiRata appends seven records for an instalment, and Chiudi appends
 * the tail with the count and total gathered so far, so it has to come once, after the last
 * instalment. ContenutoFileRiba then turns the list into the bytes of the file. Settings come from
 * TParametriRiba::DaTabX, and texts are brought to plain characters by TestoRiba before they are
 * cut to their fields.
 */
#include "duedates/FileRiba.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "documents/FTElettroniche.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"

namespace {

// Counts the characters of a record without the CR LF that ContenutoFileRiba adds.
const int LunghezzaRecordRiba = 120;

// Left-aligned, cut to the width, blanks on the right.
QString CampoL(const QString& testo, int larghezza)
{
    // Conversion comes before the cut because it can change the length: a CR LF becomes one blank.
    return TestoRiba(testo).left(larghezza).leftJustified(larghezza, u' ');
}

// Right-aligned, every blank of the field a zero: bank codes stored without
// their leading zeros reach the bank complete.
QString CampoZ(const QString& testo, int larghezza)
{
    // With a width of 5, "3069" gives "03069" and an empty code gives "00000".
    return TestoRiba(testo).left(larghezza).rightJustified(larghezza, u' ').replace(u' ', u'0');
}

QString SpaziRiba(int larghezza)
{
    return QString(larghezza, u' ');
}

QString DataRiba(const QDate& data)
{
    // An invalid date formats as empty text and so becomes six blanks.
    return CampoL(data.toString("ddMMyy"), 6);
}

QString ProgressivoRiba(int numero, int cifre)
{
    // Pads but does not cut: 12 on 7 digits gives "0000012", while a number with more digits
    // widens the field and is left to the record length check.
    return QString::number(numero).rightJustified(cifre, u'0');
}

// The instalment as the refusals name it.
QString ScadenzaRiba(const TRataRiba& rata)
{
    return "Attenzione: la scadenza del documento " + rata.NUMERODOCUMENTO + " del "
        + rata.DATADOCUMENTO.toString("dd/MM/yyyy") + ", rata " + QString::number(rata.NUMERORATA) + ", cliente "
        + rata.CODICEPERSONA;
}

} // namespace

QString TestoRiba(const QString& testo)
{
    // Most texts are plain already: they need no conversion.
    if (std::all_of(testo.cbegin(), testo.cend(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; }))
        return testo;
    QString piano = testo;
    // Replaced before the single control characters, otherwise a line break would leave two
    // blanks.
    piano.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : piano) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u' ';
    }
    return TestoAsciiFTE(piano);
}

// Formats an amount with leading zeros and two decimals. For 1234.5 on width 13 the mask has ten
// integer digits, and the text is "0000001234.50" when the decimal sign is a point. Mode 1 makes
// it "0000001234,50", mode 2 "0000000123450", mode 3 puts `separatore` in place of the sign, and
// other modes leave the text alone. An amount too large for the mask comes out wider and is not
// cut.
QString FormattaImportoRiba(double importo, int larghezza, int modo, const QString& separatore)
{
    QString testo = FormatFloat(QString(larghezza - 4, u'0') + "0.00", importo);
    // Finds the decimal sign whether FormatFloat wrote a point or a comma.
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
        // The zero in front makes up for the removed sign, so the width stays the same.
        if (posizione >= 0)
            testo = "0" + testo.remove(posizione, 1);
        break;
    }
    case 3: {
        const qsizetype posizione = primo();
        // The width holds only with a one-character separator; an empty or longer one changes the
        // record length, which the callers refuse.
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
    // Each record takes 122 bytes with its CR LF, the last one included.
    contenuto.reserve(righe.size() * (LunghezzaRecordRiba + 2));
    for (const QString& riga : righe) {
        contenuto += riga.toLatin1();
        contenuto += "\r\n";
    }
    return contenuto;
}

TParametriRiba TParametriRiba::DaTabX(TTabXForm& hub)
{
    const auto valore = [&hub](const char* nome) { return hub.ValoreTabX(nome, false); };
    // Blanks around the number are accepted; an empty or non-numeric setting gives the default.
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
    // Taken once, so head, instalments and tail carry the same date even when the export runs past
    // midnight.
    p.Oggi = QDate::currentDate();
    return p;
}

TFileRiba::TFileRiba(const TParametriRiba& parametri, const TBanca& nsBanca)
    : parametri_(parametri)
    , banca_(nsBanca)
{
    const QString oggi = DataRiba(parametri_.Oggi);
    // The widths add up to 120: 1+2+5+5+6+20+6+68+1+6. Every field here is cut and padded to a
    // fixed width, so the length needs no check.
    righe_ << " " + CampoL(parametri_.CodFissoTestaRiba, 2) + CampoL(parametri_.CodiceSIACliente, 5)
            + CampoZ(banca_.CODICEBANCAABI, 5) + oggi + CampoL(parametri_.NomeSupporto, 20) + oggi + SpaziRiba(68)
            + "E" + SpaziRiba(6);
}

QString TFileRiba::ImportoCampo(double importo, int larghezza) const
{
    return FormattaImportoRiba(importo, larghezza, parametri_.SeparatoreDecimali, parametri_.SeparatoreSpecificato);
}

// Builds and measures all seven records before touching the object, so a refused instalment throws
// std::runtime_error and leaves the list, the count and the total as they were.
void TFileRiba::AggiungiRata(const TRataRiba& rata)
{
    // The bank refuses a debtor without a name; an address or a city that
    // had text and has no plain form left would reach it empty as well.
    const struct {
        const char* nome;
        const QString& testo;
        bool obbligatorio;
    } debitore[] = {{"ragione sociale", rata.RAGSOC, true}, {"indirizzo", rata.INDIRIZZO, false},
        {"città", rata.CITTA, false}};
    for (const auto& campo : debitore) {
        if (TestoRiba(campo.testo).trimmed().isEmpty() && (campo.obbligatorio || !campo.testo.trimmed().isEmpty()))
            throw std::runtime_error(QString(ScadenzaRiba(rata) + ", ha il campo \"" + campo.nome
                + "\" vuoto nel file RiBa: esportazione annullata")
                                         .toStdString());
    }

    // The number joins the seven records of one instalment; rate_ itself moves on only after the
    // checks.
    const int numero = rate_ + 1;
    const QString n = ProgressivoRiba(numero, 7);
    const QString oggi = DataRiba(parametri_.Oggi);
    const TParametriRiba& p = parametri_;

    // Mode 3 or an empty CODICECIN leaves the CIN out. Mode 2 makes room for it by cutting the
    // debtor's account from 12 to 11 characters; in the other modes it shifts the following fields
    // by one.
    const bool conCin = p.PosCinRecord14 != 3 && !banca_.CODICECIN.isEmpty();
    const int contoDebitore = p.PosCinRecord14 == 2 && conCin ? 11 : 12;
    QString r14 = " 14" + n + oggi + SpaziRiba(6) + DataRiba(rata.DATASCADENZA) + "30000"
        + ImportoCampo(rata.IMPORTORATA, 13) + "-";
    if (conCin)
        r14 += TestoRiba(banca_.CODICECIN);
    r14 += CampoZ(banca_.CODICEBANCAABI, 5) + CampoZ(banca_.CODICESPORTELLOCAB, 5)
        + CampoL(banca_.NSNUMCONTOCORRENTE, 12) + CampoZ(rata.CODICEBANCAABI, 5) + CampoZ(rata.CODICESPORTELLOCAB, 5)
        + CampoL(rata.NCONTOCORRENTE, contoDebitore) + CampoL(p.CodiceSIACliente, 5) + "4"
        + CampoL(banca_.NSNUMCONTOCORRENTE, 16);
    // The fields end at 113, or at 114 with the CIN of mode 1; a field wider
    // than its room pushes the "E" past 120, and the record is refused below.
    const int fine = conCin && p.PosCinRecord14 != 2 ? 114 : 113;
    // The padding puts the "E" in position 120: six blanks after 113 characters, five after 114.
    r14 += SpaziRiba(LunghezzaRecordRiba - 1 - fine) + "E";

    // Converted before it is split, so that both halves are cut from the same text: a plain name
    // of 30 characters puts 24 in the first field and 6 in the second.
    const QString ragSoc = TestoRiba(p.RagSocCedente);
    const QString r20 = " 20" + n + CampoL(ragSoc.left(24), 24) + CampoL(ragSoc.mid(24, 24), 24)
        + CampoL(p.IndirizzoCedente, 24)
        + CampoL(p.CapCedente + " " + p.CittaCedente + " " + p.ProvinciaCedente, 24) + SpaziRiba(14);

    const QString r30 = " 30" + n + CampoL(rata.RAGSOC, 60) + CampoL(rata.ID_FISC, 16) + SpaziRiba(34);

    // Both layouts fill 25 characters, 23+2 or one joined field, so the bank description starts at
    // the same place.
    const QString localita = p.ProvinciaSeparata ? CampoL(rata.CITTA, 23) + CampoL(rata.PROVINCIA, 2)
                                                 : CampoL(rata.CITTA + " " + rata.PROVINCIA, 25);
    const QString r40
        = " 40" + n + CampoL(rata.INDIRIZZO, 30) + CampoL(rata.CAP, 5) + localita + CampoL(rata.DESCRIZIONEBANCA, 50);

    // The notes come last because the field is cut at 80 characters: a long note loses its end,
    // not the document number or date.
    QString riferimento = "FATTURA " + rata.NUMERODOCUMENTO + " DEL " + rata.DATADOCUMENTO.toString("dd/MM/yyyy");
    if (!rata.NOTE.isEmpty())
        riferimento += " " + rata.NOTE;
    const QString r50 = " 50" + n + CampoL(riferimento, 80) + SpaziRiba(10)
        + CampoL(p.PICedente.isEmpty() ? p.CFCedente : p.PICedente, 16) + SpaziRiba(4);

    // A missing concession date is written as six zeros; DataRiba would give blanks.
    const QString r51 = " 51" + n + ProgressivoRiba(numero, 10) + CampoL(p.RagSocCedente, 20)
        + CampoL(p.ProvinciaIntendenza, 15) + CampoL(p.NumAutorizzIntendenza, 10).replace(u' ', u'0')
        + (p.DataConcessIntendenza.isValid() ? DataRiba(p.DataConcessIntendenza) : QString("000000")) + SpaziRiba(49);

    const QString r70 = " 70" + n + SpaziRiba(110);

    const QStringList record { r14, r20, r30, r40, r50, r51, r70 };
    for (const QString& r : record) {
        // Catches fields that can outgrow their width, such as the amount. The message takes the
        // record type from positions 2 and 3, for example "14".
        if (r.size() != LunghezzaRecordRiba)
            throw std::runtime_error(QString(ScadenzaRiba(rata) + ", darebbe un record RiBa " + r.mid(1, 2)
                + " di " + QString::number(r.size()) + " caratteri invece di 120: esportazione annullata")
                                         .toStdString());
    }
    righe_ << record;
    rate_ = numero;
    // Summing whole cents keeps binary fractions from piling up. Rounding matters: 19.99 * 100
    // falls just below 1999 as a double, and cutting it would lose a cent.
    totaleCentesimi_ += std::llround(rata.IMPORTORATA * 100);
}

// Writes the tail from the instalments added so far. The record count is seven for each instalment
// plus head and tail: three instalments give 3 * 7 + 2 = 23, written "0000023".
void TFileRiba::Chiudi()
{
    const QString oggi = DataRiba(parametri_.Oggi);
    const QString coda = " " + CampoL(parametri_.CodFissoCodaRiba, 2) + CampoL(parametri_.CodiceSIACliente, 5)
        + CampoZ(banca_.CODICEBANCAABI, 5) + oggi + CampoL(parametri_.NomeSupporto, 20) + oggi
        + ProgressivoRiba(rate_, 7) + ImportoCampo(double(totaleCentesimi_) / 100, 15) + "000000000000000"
        + ProgressivoRiba(rate_ * 7 + 2, 7) + "00000000" + SpaziRiba(16) + "E" + SpaziRiba(6);
    // The total has 15 characters and can outgrow them; the tail is appended only when it fits, so
    // a refusal leaves the list unchanged.
    if (coda.size() != LunghezzaRecordRiba)
        throw std::runtime_error(QString("Attenzione: il totale delle scadenze darebbe un record RiBa di coda di "
            + QString::number(coda.size()) + " caratteri invece di 120: esportazione annullata")
                                     .toStdString());
    righe_ << coda;
}

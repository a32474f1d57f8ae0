/*
 * Builds the RiBa file as fixed-width records of 120 characters. The constructor of TFileRiba
 * writes the opening record and prepares the pieces that all instalments share; AggiungiRata adds
 * seven records per instalment and keeps the count and the total, which Chiudi writes in the
 * closing record, so it must come once and last. Texts are made plain before being measured and
 * cut, and a record of an instalment or of the closing that misses the length is refused with an
 * exception. ContenutoFileRiba turns the finished records into the bytes of the file.
 */
#include "duedates/bank/FileRiba.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "documents/einvoice/FTElettroniche.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"

namespace {

// Without the line end, which ContenutoFileRiba adds.
const int LunghezzaRecordRiba = 120;

// Most texts are plain already: they need no conversion.
bool GiaPiano(const QString& testo)
{
    // An empty text counts as plain. The limits leave out the control characters, 127 included,
    // and everything beyond ASCII.
    return std::all_of(testo.cbegin(), testo.cend(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; });
}

// The fields are written into their record as they come, without a text of
// their own each: a file holds seven records per instalment, and the
// bank's files run to tens of thousands of instalments.

// Left-aligned, cut to the width, blanks on the right.
void AggiungiL(QString& record, const QString& testo, int larghezza)
{
    // Converted before it is measured, since the conversion can change the length: a CR LF pair
    // becomes one blank. In a width of 5, "ABC" gets two blanks and "ABCDEF" becomes "ABCDE".
    const QString piano = TestoRiba(testo);
    const qsizetype usati = std::min<qsizetype>(piano.size(), larghezza);
    record.append(piano.constData(), usati);
    record.resize(record.size() + larghezza - usati, u' ');
}

QString CampoL(const QString& testo, int larghezza)
{
    QString campo;
    AggiungiL(campo, testo, larghezza);
    return campo;
}

// Right-aligned, every blank of the field a zero: bank codes stored without
// their leading zeros reach the bank complete.
void AggiungiZ(QString& record, const QString& testo, int larghezza)
{
    // In a width of 5, "3069" gives "03069", "30 9" gives "03009" and an empty text "00000". A
    // longer text loses its last characters, not its first.
    const QString piano = TestoRiba(testo);
    const qsizetype usati = std::min<qsizetype>(piano.size(), larghezza);
    record.resize(record.size() + larghezza - usati, u'0');
    for (qsizetype i = 0; i < usati; ++i)
        record.append(piano[i] == u' ' ? QChar(u'0') : piano[i]);
}

QString CampoZ(const QString& testo, int larghezza)
{
    QString campo;
    AggiungiZ(campo, testo, larghezza);
    return campo;
}

void AggiungiSpazi(QString& record, int larghezza)
{
    record.resize(record.size() + larghezza, u' ');
}

QString SpaziRiba(int larghezza)
{
    return QString(larghezza, u' ');
}

// Two digits of a number below 100.
void AggiungiDueCifre(QString& record, int numero)
{
    record.append(QChar(u'0' + numero / 10));
    record.append(QChar(u'0' + numero % 10));
}

// As ddmmyy; blanks for no date.
void AggiungiData(QString& record, const QDate& data)
{
    // The blanks keep the field at six characters, so that those after it stay in their positions.
    if (!data.isValid()) {
        AggiungiSpazi(record, 6);
        return;
    }
    AggiungiDueCifre(record, data.day());
    AggiungiDueCifre(record, data.month());
    // The remainder of a negative year is negative in C++; the second step brings it back to 0-99,
    // as AggiungiDueCifre requires.
    AggiungiDueCifre(record, ((data.year() % 100) + 100) % 100);
}

QString DataRiba(const QDate& data)
{
    QString campo;
    AggiungiData(campo, data);
    return campo;
}

// Pads but does not cut: a number with more digits than `cifre` widens its record, which the
// length checks then refuse instead of sending a wrong number.
QString ProgressivoRiba(int numero, int cifre)
{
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
    if (GiaPiano(testo))
        return testo;
    QString piano = testo;
    // Before the loop, which would otherwise turn the pair into two blanks: "Via Roma\r\n12"
    // becomes "Via Roma 12".
    piano.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : piano) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u' ';
    }
    return TestoAsciiFTE(piano);
}

// Writes an amount with leading zeros over `larghezza` characters; `modo` says what becomes of the
// decimal separator. In a width of 13, 1234.5 starts as "0000001234.50" and stays so by default;
// mode 1 gives "0000001234,50" and mode 2 "0000000123450".
QString FormattaImportoRiba(double importo, int larghezza, int modo, const QString& separatore)
{
    QString testo = FormatFloat(QString(larghezza - 4, u'0') + "0.00", importo);
    // The separator may come out as a point or as a comma, so both are looked for. Mode 1 looks
    // for the point alone, because a comma is already what it wants.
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
        // The zero in front makes up for the separator removed and keeps the width.
        if (posizione >= 0)
            testo = "0" + testo.remove(posizione, 1);
        break;
    }
    case 3: {
        const qsizetype posizione = primo();
        // The width holds only if `separatore` is one character; with any other length the record
        // fails its check.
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
    contenuto.reserve(righe.size() * (LunghezzaRecordRiba + 2));
    for (const QString& riga : righe) {
        // One byte per character, so a record of 120 characters takes 120 bytes. The last record
        // gets its line end like the others.
        contenuto += riga.toLatin1();
        contenuto += "\r\n";
    }
    return contenuto;
}

TParametriRiba TParametriRiba::DaTabX(TTabXForm& hub)
{
    const auto valore = [&hub](const char* nome) { return hub.ValoreTabX(nome, false); };
    // A missing or unreadable number gives the default, not the zero that toInt returns on
    // failure.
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
    // Read by the constructor of TFileRiba: 3 leaves the CIN out of record 14, 2 makes room for it
    // by shortening the debtor's account, and any other value adds it and takes one of the filler
    // blanks.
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
    const TParametriRiba& p = parametri_;
    const QString oggi = DataRiba(p.Oggi);
    // Every piece has a fixed width, and they add up to 120: this record needs no check of its
    // length.
    righe_ << " " + CampoL(p.CodFissoTestaRiba, 2) + CampoL(p.CodiceSIACliente, 5) + CampoZ(banca_.CODICEBANCAABI, 5)
            + oggi + CampoL(p.NomeSupporto, 20) + oggi + SpaziRiba(68) + "E" + SpaziRiba(6);

    // What every instalment's records share, written once for the file.
    const bool conCin = p.PosCinRecord14 != 3 && !banca_.CODICECIN.isEmpty();
    // In mode 2 the CIN takes one character and the debtor's account gives one up, 11 instead of
    // 12, so what follows keeps its position.
    contoDebitore_ = p.PosCinRecord14 == 2 && conCin ? 11 : 12;
    bancaR14_ = conCin ? TestoRiba(banca_.CODICECIN) : QString();
    bancaR14_ += CampoZ(banca_.CODICEBANCAABI, 5) + CampoZ(banca_.CODICESPORTELLOCAB, 5)
        + CampoL(banca_.NSNUMCONTOCORRENTE, 12);
    // The fields end at 113, or at 114 with the CIN of mode 1; a field wider
    // than its room pushes the "E" past 120, and the record is refused.
    const int fine = conCin && p.PosCinRecord14 != 2 ? 114 : 113;
    // Without the CIN the fields of record 14 end at 113: 47 up to the sign of the amount, 22 of
    // our bank, 22 of the debtor's and 22 here. Six blanks and the "E" then make 120; with a
    // one-character CIN in mode 1 the blanks are five.
    codaR14_ = CampoL(p.CodiceSIACliente, 5) + "4" + CampoL(banca_.NSNUMCONTOCORRENTE, 16)
        + SpaziRiba(LunghezzaRecordRiba - 1 - fine) + "E";
    const QString ragSoc = TestoRiba(p.RagSocCedente);
    // The name runs over two fields of 24, split after it is made plain; whatever goes beyond 48
    // characters is lost.
    corpoR20_ = CampoL(ragSoc.left(24), 24) + CampoL(ragSoc.mid(24, 24), 24) + CampoL(p.IndirizzoCedente, 24)
        + CampoL(p.CapCedente + " " + p.CittaCedente + " " + p.ProvinciaCedente, 24) + SpaziRiba(14);
    codaR50_ = SpaziRiba(10) + CampoL(p.PICedente.isEmpty() ? p.CFCedente : p.PICedente, 16) + SpaziRiba(4);
    // The authorisation number is filled with zeros on the right, unlike the bank codes of CampoZ:
    // "12345" gives "1234500000". A missing date is written here as zeros, not as the blanks of
    // DataRiba.
    corpoR51_ = CampoL(p.RagSocCedente, 20) + CampoL(p.ProvinciaIntendenza, 15)
        + CampoL(p.NumAutorizzIntendenza, 10).replace(u' ', u'0')
        + (p.DataConcessIntendenza.isValid() ? DataRiba(p.DataConcessIntendenza) : QString("000000")) + SpaziRiba(49);
}

// TestoRiba with a memory, for texts that recur from one instalment to the next. Plain texts come
// back at once and are not stored.
QString TFileRiba::Piano(const QString& testo)
{
    if (GiaPiano(testo))
        return testo;
    auto piano = piani_.constFind(testo);
    if (piano == piani_.cend())
        piano = piani_.insert(testo, TestoRiba(testo));
    return *piano;
}

QString TFileRiba::ImportoCampo(double importo, int larghezza) const
{
    return FormattaImportoRiba(importo, larghezza, parametri_.SeparatoreDecimali, parametri_.SeparatoreSpecificato);
}

// Adds all seven records or none: records, count and total change only after every check has
// passed, so an instalment that is refused uses up no number.
void TFileRiba::AggiungiRata(const TRataRiba& rata)
{
    // The bank refuses a debtor without a name; an address or a city that
    // had text and has no plain form left would reach it empty as well.
    const QString ragSoc = Piano(rata.RAGSOC);
    const QString indirizzo = Piano(rata.INDIRIZZO);
    const QString citta = Piano(rata.CITTA);
    const struct {
        const char* nome;
        const QString& originale;
        const QString& piano;
        bool obbligatorio;
    } debitore[] = {{"ragione sociale", rata.RAGSOC, ragSoc, true}, {"indirizzo", rata.INDIRIZZO, indirizzo, false},
        {"città", rata.CITTA, citta, false}};
    for (const auto& campo : debitore) {
        if (campo.piano.trimmed().isEmpty() && (campo.obbligatorio || !campo.originale.trimmed().isEmpty()))
            throw std::runtime_error(QString(ScadenzaRiba(rata) + ", ha il campo \"" + campo.nome
                + "\" vuoto nel file RiBa: esportazione annullata")
                                         .toStdString());
    }

    const int numero = rate_ + 1;
    const TParametriRiba& p = parametri_;
    const QString n = ProgressivoRiba(numero, 7);
    // Each record begins with a blank, its type and N.
    const auto record = [&n](const char* tipo) {
        QString r;
        r.reserve(LunghezzaRecordRiba);
        r += QLatin1String(tipo);
        r += n;
        return r;
    };

    QString r14 = record(" 14");
    AggiungiData(r14, p.Oggi);
    AggiungiSpazi(r14, 6);
    AggiungiData(r14, rata.DATASCADENZA);
    r14 += QLatin1String("30000");
    r14 += ImportoCampo(rata.IMPORTORATA, 13);
    r14 += u'-';
    r14 += bancaR14_;
    AggiungiZ(r14, rata.CODICEBANCAABI, 5);
    AggiungiZ(r14, rata.CODICESPORTELLOCAB, 5);
    AggiungiL(r14, rata.NCONTOCORRENTE, contoDebitore_);
    r14 += codaR14_;

    QString r20 = record(" 20");
    r20 += corpoR20_;

    QString r30 = record(" 30");
    AggiungiL(r30, ragSoc, 60);
    AggiungiL(r30, rata.ID_FISC, 16);
    AggiungiSpazi(r30, 34);

    QString r40 = record(" 40");
    AggiungiL(r40, indirizzo, 30);
    AggiungiL(r40, rata.CAP, 5);
    // Both forms fill the same 25 characters. Joined, a city longer than 22 pushes the province
    // past the cut; separate, the province keeps its own last two positions.
    if (p.ProvinciaSeparata) {
        AggiungiL(r40, citta, 23);
        AggiungiL(r40, rata.PROVINCIA, 2);
    } else
        AggiungiL(r40, rata.CITTA + " " + rata.PROVINCIA, 25);
    AggiungiL(r40, Piano(rata.DESCRIZIONEBANCA), 50);

    // Its parts made plain one by one give the whole made plain: each
    // joins the next at a blank, where no line break or run of another
    // script goes across.
    QString riferimento = "FATTURA " + Piano(rata.NUMERODOCUMENTO) + " DEL "
        + rata.DATADOCUMENTO.toString("dd/MM/yyyy");
    // The note comes last, so it is the first to suffer from the cut at 80. After "FATTURA 12 DEL
    // 05/03/2024", 25 characters, a blank and 54 characters of note still fit.
    if (!rata.NOTE.isEmpty())
        riferimento += " " + Piano(rata.NOTE);
    QString r50 = record(" 50");
    AggiungiL(r50, riferimento, 80);
    r50 += codaR50_;

    QString r51 = record(" 51");
    r51 += ProgressivoRiba(numero, 10);
    r51 += corpoR51_;

    QString r70 = record(" 70");
    AggiungiSpazi(r70, 110);

    const QStringList righe { r14, r20, r30, r40, r50, r51, r70 };
    for (const QString& r : righe) {
        // Most fields are cut or padded to their width; the amount, the CIN and the progressive
        // numbers are not, and they are what can bring a record here with a wrong length.
        if (r.size() != LunghezzaRecordRiba)
            throw std::runtime_error(QString(ScadenzaRiba(rata) + ", darebbe un record RiBa " + r.mid(1, 2)
                + " di " + QString::number(r.size()) + " caratteri invece di 120: esportazione annullata")
                                         .toStdString());
    }
    righe_ << righe;
    rate_ = numero;
    // Summed in whole cents, so that no floating-point error builds up over many instalments.
    // Rounding matters: 19.99 * 100 falls just below 1999 and would be cut to 1998.
    totaleCentesimi_ += std::llround(rata.IMPORTORATA * 100);
}

void TFileRiba::Chiudi()
{
    const QString oggi = DataRiba(parametri_.Oggi);
    // The number of records counts seven per instalment plus the opening and this one: 3
    // instalments give 23. It fits its seven digits up to 1428571 instalments; one more makes
    // 10000006, and the check below refuses the file.
    const QString coda = " " + CampoL(parametri_.CodFissoCodaRiba, 2) + CampoL(parametri_.CodiceSIACliente, 5)
        + CampoZ(banca_.CODICEBANCAABI, 5) + oggi + CampoL(parametri_.NomeSupporto, 20) + oggi
        + ProgressivoRiba(rate_, 7) + ImportoCampo(double(totaleCentesimi_) / 100, 15) + "000000000000000"
        + ProgressivoRiba(rate_ * 7 + 2, 7) + "00000000" + SpaziRiba(16) + "E" + SpaziRiba(6);
    if (coda.size() != LunghezzaRecordRiba)
        throw std::runtime_error(QString("Attenzione: il totale delle scadenze darebbe un record RiBa di coda di "
            + QString::number(coda.size()) + " caratteri invece di 120: esportazione annullata")
                                     .toStdString());
    righe_ << coda;
}

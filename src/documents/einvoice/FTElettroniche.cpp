/*
 * Prepares the data of an electronic invoice: it reduces text to the characters the XML can carry,
 * converts codes to and from numbers, checks the form of a few identifiers, and holds the document
 * in memory. Both text functions first write other scripts in Latin letters and then replace, one
 * by one, the characters that do not fit. A code's number is its position in its table, counted
 * from 1, with 0 for none. In the model, rows are added through one method that also numbers them
 * and gathers their references to orders, linked invoices and delivery notes.
 */
#include "documents/einvoice/FTElettroniche.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "platform/format/Traslittera.h"

namespace {

// Characters whose Unicode decomposition gives no ASCII text (letters of
// their own such as "ß" or "ø", signs, the acute accent in which the
// database keeps apostrophes), with the plain forms people type for them.
// An empty form drops the character: it has no sensible ASCII reading.
const QHash<char32_t, QLatin1String>& FormeAscii()
{
    static const QHash<char32_t, QLatin1String> forme = {
        {0x00A1, QLatin1String("")}, {0x00A2, QLatin1String("c")}, {0x00A3, QLatin1String("GBP")},
        {0x00A4, QLatin1String("")}, {0x00A5, QLatin1String("JPY")}, {0x00A6, QLatin1String("|")},
        {0x00A7, QLatin1String("S")}, {0x00A8, QLatin1String("")}, {0x00A9, QLatin1String("(C)")},
        {0x00AB, QLatin1String("\"")}, {0x00AC, QLatin1String("-")}, {0x00AD, QLatin1String("")},
        {0x00AE, QLatin1String("(R)")}, {0x00AF, QLatin1String("")}, {0x00B0, QLatin1String("o")},
        {0x00B1, QLatin1String("+/-")}, {0x00B4, QLatin1String("'")}, {0x00B5, QLatin1String("u")},
        {0x00B6, QLatin1String("")}, {0x00B7, QLatin1String(".")}, {0x00B8, QLatin1String("")},
        {0x00BB, QLatin1String("\"")}, {0x00BF, QLatin1String("")}, {0x00C6, QLatin1String("AE")},
        {0x00D0, QLatin1String("D")}, {0x00D7, QLatin1String("x")}, {0x00D8, QLatin1String("O")},
        {0x00DE, QLatin1String("TH")}, {0x00DF, QLatin1String("ss")}, {0x00E6, QLatin1String("ae")},
        {0x00F0, QLatin1String("d")}, {0x00F7, QLatin1String("/")}, {0x00F8, QLatin1String("o")},
        {0x00FE, QLatin1String("th")}, {0x0110, QLatin1String("D")}, {0x0111, QLatin1String("d")},
        {0x0126, QLatin1String("H")}, {0x0127, QLatin1String("h")}, {0x0131, QLatin1String("i")},
        {0x0138, QLatin1String("k")}, {0x0141, QLatin1String("L")}, {0x0142, QLatin1String("l")},
        {0x014A, QLatin1String("NG")}, {0x014B, QLatin1String("ng")}, {0x0152, QLatin1String("OE")},
        {0x0153, QLatin1String("oe")}, {0x0166, QLatin1String("T")}, {0x0167, QLatin1String("t")},
        {0x0180, QLatin1String("b")}, {0x0189, QLatin1String("D")}, {0x018F, QLatin1String("E")},
        {0x0191, QLatin1String("F")}, {0x0192, QLatin1String("f")}, {0x0197, QLatin1String("I")},
        {0x019A, QLatin1String("l")}, {0x01B5, QLatin1String("Z")}, {0x01B6, QLatin1String("z")},
        {0x0259, QLatin1String("e")}, {0x02B9, QLatin1String("'")}, {0x02BB, QLatin1String("'")},
        {0x02BC, QLatin1String("'")}, {0x02C6, QLatin1String("^")}, {0x02DC, QLatin1String("~")},
        {0x1E9E, QLatin1String("SS")}, {0x2010, QLatin1String("-")}, {0x2011, QLatin1String("-")},
        {0x2012, QLatin1String("-")}, {0x2013, QLatin1String("-")}, {0x2014, QLatin1String("-")},
        {0x2015, QLatin1String("-")}, {0x2018, QLatin1String("'")}, {0x2019, QLatin1String("'")},
        {0x201A, QLatin1String("'")}, {0x201B, QLatin1String("'")}, {0x201C, QLatin1String("\"")},
        {0x201D, QLatin1String("\"")}, {0x201E, QLatin1String("\"")}, {0x201F, QLatin1String("\"")},
        {0x2020, QLatin1String("+")}, {0x2021, QLatin1String("+")}, {0x2022, QLatin1String("-")},
        {0x2026, QLatin1String("...")}, {0x2030, QLatin1String("per mille")}, {0x2032, QLatin1String("'")},
        {0x2033, QLatin1String("\"")}, {0x2039, QLatin1String("<")}, {0x203A, QLatin1String(">")},
        {0x2044, QLatin1String("/")}, {0x20AC, QLatin1String("EUR")}, {0x2122, QLatin1String("TM")},
        {0x2212, QLatin1String("-")},
    };
    return forme;
}

// The plain form of one character outside ASCII: its own when listed,
// otherwise its compatibility decomposition without the accents ("è" -> "e",
// "ﬁ" -> "fi", "½" -> "1/2"), a blank for any other space, nothing for what
// has no ASCII reading at all.
void AggiungiFormaAscii(QString& ascii, char32_t carattere, bool scomponi)
{
    // The table is asked before decomposing, because a decomposition can be worse than the listed
    // form: U+00B4 would break into a blank and a combining accent, while its entry gives an
    // apostrophe.
    const auto forma = FormeAscii().constFind(carattere);
    if (forma != FormeAscii().cend()) {
        ascii += *forma;
        return;
    }
    // Decomposition goes one level deep. Its parts come back here with scomponi false, so a
    // character that decomposes to itself cannot recurse for ever. "½" splits into "1", U+2044 and
    // "2", and the table turns the middle one into "/".
    if (scomponi) {
        const QString scomposto = QString::fromUcs4(&carattere, 1).normalized(QString::NormalizationForm_KD);
        for (const char32_t parte : scomposto.toUcs4()) {
            if (parte < 128)
                ascii += QChar(parte);
            else
                AggiungiFormaAscii(ascii, parte, false);
        }
        return;
    }
    // Reached by parts that are neither ASCII nor listed. The combining accent left over from "è"
    // ends here and adds nothing, which leaves the plain "e".
    const QChar::Category categoria = QChar::category(carattere);
    if (categoria == QChar::Separator_Space)
        ascii += u' ';
}

// Letters and signs of other scripts than the Latin one.
bool AltraScrittura(char32_t carattere)
{
    // Digits, blanks and punctuation are Common and combining marks are Inherited; neither counts
    // as another script, so they do not trigger a transliteration by themselves.
    const QChar::Script scrittura = QChar::script(carattere);
    return scrittura != QChar::Script_Latin && scrittura != QChar::Script_Common && scrittura != QChar::Script_Inherited
        && scrittura != QChar::Script_Unknown;
}

// The text with every run of other scripts written in Latin letters ("Иван
// Петров" -> "Ivan Petrov"), the marks that belong to a run with it.
QString LatinoFTE(const QString& testo)
{
    // Working on code points keeps characters beyond the basic plane whole, where single QChar
    // units would split them in two.
    const QList<uint> caratteri = testo.toUcs4();
    if (std::none_of(caratteri.cbegin(), caratteri.cend(), AltraScrittura))
        return testo;
    QString latino;
    QString altra;
    for (const char32_t carattere : caratteri) {
        // A combining mark joins the run just when one is open. After a Latin letter it is copied
        // as it is and left to the caller's own replacement.
        if (AltraScrittura(carattere) || (!altra.isEmpty() && QChar::script(carattere) == QChar::Script_Inherited)) {
            altra += QString::fromUcs4(&carattere, 1);
            continue;
        }
        // A character outside the run closes it: the collected letters are transliterated together
        // and altra is emptied by the exchange before the character is added. In "Иван Петров" the
        // blank closes the first word.
        latino += TraslitteraInAscii(std::exchange(altra, {})) + QString::fromUcs4(&carattere, 1);
    }
    // A run that reaches the end of the text has no closing character, so it is flushed here;
    // without this "Петров" would be lost.
    return latino + TraslitteraInAscii(altra);
}

}  // namespace

QString TestoLatin1FTE(const QString& originale)
{
    // Other scripts are handled first, on whole runs, because the loop below sees one character at
    // a time and would drop the letters that have no ASCII form.
    const QString testo = LatinoFTE(originale);
    // The Latin-1 characters the XML coding writes as themselves or as a
    // reference; its table leaves out a few signs, the no-break space and "ÿ".
    const auto codificabile = [](char32_t c) {
        // Left out are U+00A0, U+00A4, U+00AC to U+00AF and U+00FF, which take their plain forms
        // instead: "®" becomes "(R)" and "ÿ" becomes "y". "è" and "°" stay as they are, while "€",
        // beyond Latin-1, becomes "EUR".
        return c == u'\r' || c == u'\n' || (c >= 32 && c < 127)
            || (c >= 0xA1 && c <= 0xFE && c != 0xA4 && (c < 0xAC || c > 0xAF));
    };
    QString latino;
    latino.reserve(testo.size());
    for (const char32_t carattere : testo.toUcs4()) {
        if (codificabile(carattere))
            latino += QChar(carattere);
        else if (carattere < 32)
            latino += u' ';
        else
            AggiungiFormaAscii(latino, carattere, true);
    }
    return latino;
}

QString TestoAsciiFTE(const QString& originale)
{
    const QString testo = LatinoFTE(originale);
    QString ascii;
    ascii.reserve(testo.size());
    for (const char32_t carattere : testo.toUcs4()) {
        // Control characters pass unchanged here, unlike in TestoLatin1FTE. Accented letters lose
        // their accent: "Società" becomes "Societa" and "Straße" becomes "Strasse".
        if (carattere < 128)
            ascii += QChar(carattere);
        else
            AggiungiFormaAscii(ascii, carattere, true);
    }
    return ascii;
}

// ---- code tables

namespace {

// Position gives the number, and the digits in the code do not: RF03 is absent, so RF04 is 3.
// Reordering a table or inserting into its middle would change the meaning of numbers already
// assigned; new codes belong at the end.
const QStringList kRegimiFiscali = {"RF01", "RF02", "RF04", "RF05", "RF06", "RF07", "RF08", "RF09", "RF10",
    "RF11", "RF12", "RF13", "RF14", "RF15", "RF16", "RF17", "RF18", "RF19"};
// The detailed codes follow the seven plain ones, so N2.1 is 8, not a neighbour of N2, which is 2.
const QStringList kNature = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N2.1", "N2.2", "N3.1", "N3.2", "N3.3",
    "N3.4", "N3.5", "N3.6", "N6.1", "N6.2", "N6.3", "N6.4", "N6.5", "N6.6", "N6.7", "N6.8", "N6.9"};
const QStringList kEsigibilita = {"I", "D", "S"};
const QStringList kCondizioniPagamento = {"TP01", "TP02", "TP03"};
const QStringList kTipiRitenuta = {"RT01", "RT02"};
const QStringList kCausaliPagamento = {"A", "B", "C", "D", "E", "G", "H", "I", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "L1", "M1", "O1", "V1"};
// The sequence is not sorted: TD20 is 10 and TD16 is 11. Sorting it would renumber the types.
const QStringList kTipiDocumento = {"TD01", "TD02", "TD03", "TD04", "TD05", "TD06", "TD07", "TD08", "TD09",
    "TD20", "TD16", "TD17", "TD18", "TD19", "TD21", "TD22", "TD23", "TD24", "TD25", "TD26", "TD27"};
// Used for membership alone, so the order is free. Greece appears twice, as GR and as EL, the
// prefix of its VAT numbers.
const QStringList kPaesiUE = {"AT", "BE", "BG", "CZ", "CY", "HR", "DK", "EE", "FI", "FR", "DE", "GR", "EL",
    "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "HU"};

QStringList CodiciNumerati(const char* prefisso, int quanti)
{
    QStringList codici;
    // The number is padded to two digits, so the prefix "MP" gives MP01 to MP22 and here position
    // and digits agree: MP05 is 5.
    for (int i = 1; i <= quanti; ++i)
        codici << QStringLiteral("%1%2").arg(QLatin1String(prefisso)).arg(i, 2, 10, QLatin1Char('0'));
    return codici;
}

const QStringList kModalitaPagamento = CodiciNumerati("MP", 22);
const QStringList kTipiCassa = CodiciNumerati("TC", 22);

int DaCodice(const QStringList& tabella, const QString& codice)
{
    // indexOf returns -1 for a code that is not in the table, so the sum gives 0, the same as for
    // an empty code. The comparison is exact, including case.
    return codice.isEmpty() ? 0 : static_cast<int>(tabella.indexOf(codice)) + 1;
}

QString ACodice(const QStringList& tabella, int numero)
{
    // The inverse of DaCodice: 0, negative numbers and numbers past the end give an empty code, so
    // no caller has to check the range first.
    return numero >= 1 && numero <= tabella.size() ? tabella.at(numero - 1) : QString();
}

// Adds the row's line number to the entry of the same number and date,
// opening the entry when there is none.
void CollegaDocumento(QList<TFTE_RifDocColl>& lista, const QString& numero, const QDate& data, int linea,
    const QString& codiceCIG)
{
    // A reference needs both a number and a valid date; a row with one of them missing is simply
    // not linked.
    if (!data.isValid() || numero.isEmpty())
        return;
    for (TFTE_RifDocColl& voce : lista) {
        if (voce.IdDocumento == numero && voce.Data == data) {
            voce.RiferimentoNumeroLinea << linea;
            return;
        }
    }
    lista << TFTE_RifDocColl{numero, data, {linea}, codiceCIG};
}

}  // namespace

// Each pair of functions must use the same table, so that a known code survives the round trip:
// "RF04" gives 3, and 3 gives "RF04". An unknown code becomes 0 and comes back empty.
int RegimeFiscaleDaCodice(const QString& codice) { return DaCodice(kRegimiFiscali, codice); }
QString RegimeFiscaleACodice(int numero) { return ACodice(kRegimiFiscali, numero); }
int NaturaDaCodice(const QString& codice) { return DaCodice(kNature, codice); }
QString NaturaACodice(int numero) { return ACodice(kNature, numero); }
int EsigibilitaIVADaCodice(const QString& codice) { return DaCodice(kEsigibilita, codice); }
QString EsigibilitaIVAACodice(int numero) { return ACodice(kEsigibilita, numero); }
int CondizioniPagamentoDaCodice(const QString& codice) { return DaCodice(kCondizioniPagamento, codice); }
QString CondizioniPagamentoACodice(int numero) { return ACodice(kCondizioniPagamento, numero); }
int ModalitaPagamentoDaCodice(const QString& codice) { return DaCodice(kModalitaPagamento, codice); }
QString ModalitaPagamentoACodice(int numero) { return ACodice(kModalitaPagamento, numero); }
int TipoRitenutaDaCodice(const QString& codice) { return DaCodice(kTipiRitenuta, codice); }
QString TipoRitenutaACodice(int numero) { return ACodice(kTipiRitenuta, numero); }
int CausalePagamentoDaCodice(const QString& codice) { return DaCodice(kCausaliPagamento, codice); }
QString CausalePagamentoACodice(int numero) { return ACodice(kCausaliPagamento, numero); }
QString TipoCassaACodice(int numero) { return ACodice(kTipiCassa, numero); }
int TipoDocumentoDaCodice(const QString& codice) { return DaCodice(kTipiDocumento, codice); }
QString TipoDocumentoACodice(int numero) { return ACodice(kTipiDocumento, numero); }

bool PaeseUE(const QString& codice)
{
    return kPaesiUE.contains(codice);
}

bool CodiceDestinatarioValidoFTE(const QString& codice)
{
    // Six or seven capital letters or digits: "ABC1234" passes, "abc1234" and "ABC12" do not. The
    // static expression is built once and reused.
    static const QRegularExpression valido(QStringLiteral("^[A-Z0-9]{6,7}$"));
    return valido.match(codice).hasMatch();
}

bool IBANValidoFTE(const QString& iban)
{
    // Checks the shape and not the check digits: two letters, two digits and 11 to 30 more
    // characters, so 15 to 34 in all.
    static const QRegularExpression valido(QStringLiteral("^[a-zA-Z]{2}[0-9]{2}[a-zA-Z0-9]{11,30}$"));
    // Blanks are removed from a copy, so an IBAN typed in groups of four is accepted and the
    // caller's text stays as it was.
    return valido.match(QString(iban).remove(u' ')).hasMatch();
}

QString NomeFileFTE(const QString& idFiscale, int progressivo)
{
    // Tax code "01234567890" and number 7 give "IT01234567890_00007DEZ.xml"; five digits are a
    // minimum, so 123456 is written in full. MostraAnteprimaDocumentoEmesso cuts the ending
    // "DEZ.xml" to find files with the older name, so the two must change together.
    return QStringLiteral("IT%1_%2DEZ.xml").arg(idFiscale).arg(progressivo, 5, 10, QLatin1Char('0'));
}

// ---- the model

TFTE_Documento::TFTE_Documento(QObject* owner)
    : QObject(owner)
{
    // A new document starts from the same values as one that has been emptied for reuse.
    Svuota();
}

TFTE_Documento::~TFTE_Documento() = default;

// Brings the whole document back to its starting state, so that one object can serve several
// invoices. A field added to the model must be reset here as well, or its value would pass from
// one invoice to the next.
void TFTE_Documento::Svuota()
{
    SvuotaRighe();
    SvuotaRiepiloghiIVA();
    SvuotaPagamenti();
    Trasmittente = {};
    Cedente = {};
    Rappresentante = {};
    Cessionario = {};
    ProgressivoInvio = 0;
    // Zero is the number for no code: TipoDocumentoACodice turns it into an empty text. The same
    // holds for the withholding type, payment reason and fund type below.
    TipoDocumento = 0;
    Divisa.clear();
    Data = {};
    Numero.clear();
    BolloVirtuale = false;
    ImportoBollo = ImportoTotaleDocumento = 0;
    TipoRitenuta = 0;
    ImportoRitenuta = AliquotaRitenuta = 0;
    CausalePagamento = 0;
    Arrotondamento = ImportoEnasarco = AliquotaEnasarco = 0;
    QualificaRigheDescrittive = false;
    DicituraLetteraIntento.clear();
    TipoCassa = 0;
    AlCassa = ImportoContributoCassa = AliquotaIVACassa = 0;
    NaturaCassa = 0;
    // The one number here whose starting value is -1 instead of 0.
    CodiceIVACassa = -1;
    ImponibileCassa = 0;
    RitenutaCassa = false;
    RiferimentoAmministrazioneCassa.clear();
    Scadenze.clear();
    Causale.clear();
    BloccoNatureObsolete = false;
    ScontoMaggiorazione = 0;
    NumeroFatturaEstera.clear();
    DataFatturaEstera = {};
    TipoRegImpostaTD22 = 0;
    NumeroFatturaCollegata.clear();
    DataFatturaCollegata = {};
    ElementiRettificati.clear();
    DiscrepanzaPagamento = 0;
}

void TFTE_Documento::SvuotaRighe()
{
    // The three lists below are built from the rows and hold their line numbers, so they are
    // emptied together with them; otherwise they would point to rows that are gone.
    Righe.clear();
    DatiOrdineAcquisto.clear();
    DatiFattureCollegate.clear();
    DatiDDT.clear();
}

void TFTE_Documento::AggiungiRiga(const TFTE_Riga& riga)
{
    Righe << riga;
    // Work goes on with the stored copy, so the number assigned below ends up in the list while
    // the caller's row stays unchanged.
    TFTE_Riga& nuova = Righe.last();
    if (nuova.NumeroLinea <= 0)
        nuova.NumeroLinea = static_cast<int>(Righe.size());
    // The references come after the numbering because they store NumeroLinea. A row may feed all
    // three lists, or none when it cites no document.
    CollegaDocumento(DatiOrdineAcquisto, nuova.NumeroOrdine, nuova.DataOrdine, nuova.NumeroLinea, nuova.CodiceCIG);
    CollegaDocumento(DatiFattureCollegate, nuova.NumeroFatturaCollegata, nuova.DataFatturaCollegata,
        nuova.NumeroLinea, QString());
    CollegaDocumento(DatiDDT, nuova.NumeroDDT, nuova.DataDDT, nuova.NumeroLinea, QString());
}

void TFTE_Documento::ImpostaRighe(const QList<TFTE_Riga>& righe)
{
    SvuotaRighe();
    // Rows go in one at a time because copying the list would skip both the numbering and the
    // references.
    for (const TFTE_Riga& riga : righe)
        AggiungiRiga(riga);
}

void TFTE_Documento::SvuotaRiepiloghiIVA() { DatiRiepilogo.clear(); }
void TFTE_Documento::AggiungiRiepilogoIVA(const TFTE_RiepilogoIVA& riepilogo) { DatiRiepilogo << riepilogo; }
// Summaries and payments have nothing derived from them in this model, so their lists are replaced
// directly, without the row-by-row path that ImpostaRighe needs.
void TFTE_Documento::ImpostaRiepiloghiIVA(const QList<TFTE_RiepilogoIVA>& riepiloghi) { DatiRiepilogo = riepiloghi; }
void TFTE_Documento::SvuotaPagamenti() { DatiPagamento.clear(); }
void TFTE_Documento::AggiungiPagamento(const TFTE_RiepilogoPagamenti& pagamento) { DatiPagamento << pagamento; }
void TFTE_Documento::ImpostaPagamenti(const QList<TFTE_RiepilogoPagamenti>& pagamenti) { DatiPagamento = pagamenti; }

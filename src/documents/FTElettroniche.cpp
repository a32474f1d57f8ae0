/*
 * Prepares the data of an electronic invoice. Text is reduced to Latin-1 or plain ASCII, and
 * official codes are turned into 1-based numbers and back through fixed tables, with 0 standing
 * for none. TFTE_Documento holds header, rows, VAT summaries and payments. Rows enter through
 * AggiungiRiga, which numbers them and, from the numbers and dates they carry, builds the lists of
 * linked orders, invoices and delivery notes. Those lists are derived from the rows, so they are
 * emptied and rebuilt together with them.
 */
#include "documents/FTElettroniche.h"

#include <QPair>
#include <QStringList>


// Replaces the listed typographic characters, those Windows-1252 has beyond Latin-1, with ASCII
// look-alikes; other characters pass unchanged, even ones outside Latin-1. The text can grow: the
// euro sign becomes "EUR", an ellipsis three dots.
QString TestoLatin1FTE(const QString& testo)
{
    // The order of the pairs does not matter, because no replacement contains a character that
    // another pair looks for.
    static const QList<QPair<QString, QString>> sostituzioni = {
        {QStringLiteral("\u20AC"), QStringLiteral("EUR")},
        {QStringLiteral("\u201C"), QStringLiteral("\"")}, {QStringLiteral("\u201D"), QStringLiteral("\"")},
        {QStringLiteral("\u201E"), QStringLiteral("\"")}, {QStringLiteral("\u2018"), QStringLiteral("'")},
        {QStringLiteral("\u2019"), QStringLiteral("'")}, {QStringLiteral("\u201A"), QStringLiteral("'")},
        {QStringLiteral("\u2039"), QStringLiteral("<")}, {QStringLiteral("\u203A"), QStringLiteral(">")},
        {QStringLiteral("\u2013"), QStringLiteral("-")}, {QStringLiteral("\u2014"), QStringLiteral("-")},
        {QStringLiteral("\u2026"), QStringLiteral("...")}, {QStringLiteral("\u2022"), QStringLiteral("-")},
        {QStringLiteral("\u2122"), QStringLiteral("TM")}, {QStringLiteral("\u2030"), QStringLiteral("per mille")},
        {QStringLiteral("\u0152"), QStringLiteral("OE")}, {QStringLiteral("\u0153"), QStringLiteral("oe")},
        {QStringLiteral("\u0160"), QStringLiteral("S")}, {QStringLiteral("\u0161"), QStringLiteral("s")},
        {QStringLiteral("\u017D"), QStringLiteral("Z")}, {QStringLiteral("\u017E"), QStringLiteral("z")},
        {QStringLiteral("\u0178"), QStringLiteral("Y")}, {QStringLiteral("\u0192"), QStringLiteral("f")},
        {QStringLiteral("\u02C6"), QStringLiteral("^")}, {QStringLiteral("\u02DC"), QStringLiteral("~")},
        {QStringLiteral("\u2020"), QStringLiteral("+")}, {QStringLiteral("\u2021"), QStringLiteral("+")},
    };
    QString t = testo;
    for (const auto& [da, a] : sostituzioni)
        t.replace(da, a);
    return t;
}

// The Latin-1 step comes first so that a euro sign ends as "EUR" and not as "?". Then "Perché"
// becomes "Perche", and a letter with no ASCII base, such as "ß", becomes "?".
QString TestoAsciiFTE(const QString& testo)
{
    const QString scomposto = TestoLatin1FTE(testo).normalized(QString::NormalizationForm_D);
    QString ascii;
    ascii.reserve(scomposto.size());
    for (const QChar c : scomposto) {
        // Decomposition has split "è" into "e" and a combining accent; skipping the accent leaves
        // the bare letter.
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // QString holds UTF-16 units, so a character beyond the basic plane, such as an emoji,
        // gives two question marks.
        ascii += c.unicode() < 128 ? c : QChar(u'?');
    }
    return ascii;
}

// ---- code tables

namespace {

// In these tables the position is the number: "RF01" is 1, but "RF04" is 3 because "RF03" is
// absent. Inserting or removing an entry in the middle renumbers those after it, so new codes
// belong at the end.
const QStringList kRegimiFiscali = {"RF01", "RF02", "RF04", "RF05", "RF06", "RF07", "RF08", "RF09", "RF10",
    "RF11", "RF12", "RF13", "RF14", "RF15", "RF16", "RF17", "RF18", "RF19"};
// The detailed codes follow the seven plain ones, so "N2.1" is 8.
const QStringList kNature = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N2.1", "N2.2", "N3.1", "N3.2", "N3.3",
    "N3.4", "N3.5", "N3.6", "N6.1", "N6.2", "N6.3", "N6.4", "N6.5", "N6.6", "N6.7", "N6.8", "N6.9"};
const QStringList kEsigibilita = {"I", "D", "S"};
const QStringList kCondizioniPagamento = {"TP01", "TP02", "TP03"};
const QStringList kTipiRitenuta = {"RT01", "RT02"};
const QStringList kCausaliPagamento = {"A", "B", "C", "D", "E", "G", "H", "I", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "L1", "M1", "O1", "V1"};
// Not in code order: "TD20" is 10 and "TD16" is 11. Sorting the list would change the numbers.
const QStringList kTipiDocumento = {"TD01", "TD02", "TD03", "TD04", "TD05", "TD06", "TD07", "TD08", "TD09",
    "TD20", "TD16", "TD17", "TD18", "TD19", "TD21", "TD22", "TD23", "TD24", "TD25", "TD26", "TD27"};
// Used just for membership, so order is free here. Greece appears twice, as "GR" and as the "EL"
// of VAT numbers.
const QStringList kPaesiUE = {"AT", "BE", "BG", "CZ", "CY", "HR", "DK", "EE", "FI", "FR", "DE", "GR", "EL",
    "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "HU"};

// Builds codes with two-digit numbers: "MP" and 22 give "MP01" to "MP22".
QStringList CodiciNumerati(const char* prefisso, int quanti)
{
    QStringList codici;
    for (int i = 1; i <= quanti; ++i)
        codici << QStringLiteral("%1%2").arg(QLatin1String(prefisso)).arg(i, 2, 10, QLatin1Char('0'));
    return codici;
}

const QStringList kModalitaPagamento = CodiciNumerati("MP", 22);
const QStringList kTipiCassa = CodiciNumerati("TC", 22);

int DaCodice(const QStringList& tabella, const QString& codice)
{
    // indexOf returns -1 for an unknown code, so the added 1 turns it into 0, the same result as
    // an empty code. The comparison is case-sensitive.
    return codice.isEmpty() ? 0 : static_cast<int>(tabella.indexOf(codice)) + 1;
}

QString ACodice(const QStringList& tabella, int numero)
{
    // The reverse of DaCodice: 0, negative numbers and numbers past the end give an empty string.
    return numero >= 1 && numero <= tabella.size() ? tabella.at(numero - 1) : QString();
}

// Adds the row's line number to the entry of the same number and date,
// opening the entry when there is none.
void CollegaDocumento(QList<TFTE_RifDocColl>& lista, const QString& numero, const QDate& data, int linea,
    const QString& codiceCIG)
{
    // A reference needs both number and date; a row lacking either is not linked.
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

// The progressive number is padded to five digits: idFiscale "123" and progressivo 42 give
// "IT123_00042DEZ.xml".
QString NomeFileFTE(const QString& idFiscale, int progressivo)
{
    return QStringLiteral("IT%1_%2DEZ.xml").arg(idFiscale).arg(progressivo, 5, 10, QLatin1Char('0'));
}

// ---- the model

TFTE_Documento::TFTE_Documento(QObject* owner)
    : QObject(owner)
{
    Svuota();
}

TFTE_Documento::~TFTE_Documento() = default;

// Brings a document back to its starting state, also for the constructor. A field added to the
// model needs its reset here, or a reused object would carry the old value into the next invoice.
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
    // The empty value here is -1, not 0 as for the numeric fields around it.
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

// The three reference lists hold line numbers of the rows, so they would point at missing rows if
// they outlived them.
void TFTE_Documento::SvuotaRighe()
{
    Righe.clear();
    DatiOrdineAcquisto.clear();
    DatiFattureCollegate.clear();
    DatiDDT.clear();
}

void TFTE_Documento::AggiungiRiga(const TFTE_Riga& riga)
{
    Righe << riga;
    // Numbering is done on the stored copy; the caller's row stays as it was.
    TFTE_Riga& nuova = Righe.last();
    // A row without a number takes its position, counted after appending: the third row gets 3.
    // Numbers supplied by the caller are kept, without a check for duplicates.
    if (nuova.NumeroLinea <= 0)
        nuova.NumeroLinea = static_cast<int>(Righe.size());
    // Linking follows numbering because the entries record NumeroLinea. Of the three lists, just
    // the orders receive the CIG.
    CollegaDocumento(DatiOrdineAcquisto, nuova.NumeroOrdine, nuova.DataOrdine, nuova.NumeroLinea, nuova.CodiceCIG);
    CollegaDocumento(DatiFattureCollegate, nuova.NumeroFatturaCollegata, nuova.DataFatturaCollegata,
        nuova.NumeroLinea, QString());
    CollegaDocumento(DatiDDT, nuova.NumeroDDT, nuova.DataDDT, nuova.NumeroLinea, QString());
}

void TFTE_Documento::ImpostaRighe(const QList<TFTE_Riga>& righe)
{
    SvuotaRighe();
    // Rows go in one by one, since assigning the list directly would leave them unnumbered and
    // unlinked.
    for (const TFTE_Riga& riga : righe)
        AggiungiRiga(riga);
}

void TFTE_Documento::SvuotaRiepiloghiIVA() { DatiRiepilogo.clear(); }
void TFTE_Documento::AggiungiRiepilogoIVA(const TFTE_RiepilogoIVA& riepilogo) { DatiRiepilogo << riepilogo; }
// Summaries and payments have no derived lists, so plain assignment is enough here.
void TFTE_Documento::ImpostaRiepiloghiIVA(const QList<TFTE_RiepilogoIVA>& riepiloghi) { DatiRiepilogo = riepiloghi; }
void TFTE_Documento::SvuotaPagamenti() { DatiPagamento.clear(); }
void TFTE_Documento::AggiungiPagamento(const TFTE_RiepilogoPagamenti& pagamento) { DatiPagamento << pagamento; }
void TFTE_Documento::ImpostaPagamenti(const QList<TFTE_RiepilogoPagamenti>& pagamenti) { DatiPagamento = pagamenti; }

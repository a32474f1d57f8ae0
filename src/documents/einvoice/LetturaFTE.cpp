/*
 * Turns the XML of an electronic invoice into TFTE_Documento objects, one for each
 * FatturaElettronicaBody, and in a separate step gives their lines VAT codes from the CODIVA
 * table. LeggiFTERicevuta builds the NodoFTE tree, checks the outer elements, then fills each
 * document from the common header with LeggiParti and from its own body with LeggiCorpo. Amounts,
 * dates and most table codes pass through LettoreCorpo, whose EAvviso names the element and the
 * body; one refusal discards the whole reading. AbbinaCodiciIVAFTE works on a document already
 * read, because it needs the database and a transaction.
 */
#include "documents/einvoice/LetturaFTE.h"

#include <QList>
#include <QXmlStreamReader>

#include "platform/db/Query.h"
#include "session/Utilita.h"

namespace {

// The file as a small tree of elements; the invoice is read from it after
// the whole text proved well-formed, so a broken file fills nothing.
struct NodoFTE {
    QString nome;
    // Only the characters directly inside this element; the text of a child stays in the child.
    QString testo;
    QList<NodoFTE> figli;

    // With repeated names the first in file order wins; Figli is for elements that may repeat. The
    // pointer refers into the tree and is valid only while the tree lives unchanged.
    const NodoFTE* Figlio(const QString& nomeFiglio) const
    {
        for (const NodoFTE& figlio : figli)
            if (figlio.nome == nomeFiglio)
                return &figlio;
        return nullptr;
    }

    QList<const NodoFTE*> Figli(const QString& nomeFiglio) const
    {
        QList<const NodoFTE*> trovati;
        for (const NodoFTE& figlio : figli)
            if (figlio.nome == nomeFiglio)
                trovati << &figlio;
        return trovati;
    }

    // The text of a descendant along a path of names ("Sede/Comune"); empty
    // when any step is missing.
    QString Testo(const QString& percorso) const
    {
        const NodoFTE* nodo = this;
        // For "Sede/Comune" the first pass moves to Sede and the second to Comune, whose text is
        // returned. A missing element and an empty one look the same to the caller.
        for (const QString& passo : percorso.split(u'/')) {
            nodo = nodo->Figlio(passo);
            if (!nodo)
                return {};
        }
        return nodo->testo.trimmed();
    }
};

const QString kErroreFile = QStringLiteral("Il file non è una fattura elettronica leggibile: ");

NodoFTE LeggiAlbero(const QByteArray& xml)
{
    QXmlStreamReader lettore(xml);
    NodoFTE radice;
    // The stack of open elements, with the nameless root at the bottom. Its pointers stay valid
    // because children are appended only to the innermost open node: a list that grows and moves
    // its nodes holds only closed ones at that moment.
    QList<NodoFTE*> aperti{&radice};
    while (!lettore.atEnd()) {
        switch (lettore.readNext()) {
        case QXmlStreamReader::StartElement:
            // name() is the local name without its namespace prefix, so p:FatturaElettronica is
            // found as FatturaElettronica.
            aperti.last()->figli.append(NodoFTE{lettore.name().toString(), {}, {}});
            aperti.append(&aperti.last()->figli.last());
            break;
        case QXmlStreamReader::EndElement:
            aperti.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // The reader may deliver one text in several pieces, so they are added up rather than
            // assigned.
            aperti.last()->testo += lettore.text();
            break;
        default:
            break;
        }
    }
    // atEnd() also becomes true after an error, so the loop ends on broken or truncated text as
    // well; this check is what tells the two endings apart.
    if (lettore.hasError())
        throw EAvviso(kErroreFile + QStringLiteral("%1 (riga %2, colonna %3)")
                                        .arg(lettore.errorString())
                                        .arg(lettore.lineNumber())
                                        .arg(lettore.columnNumber()));
    return radice;
}

// Values of one body, with the element's name in every complaint.
class LettoreCorpo {
public:
    // corpo counts from 0; Rifiuta adds 1 for the reader of the message.
    explicit LettoreCorpo(int corpo) : corpo_(corpo) { }

    // An absent element gives 0, while text that is not a number is refused. The conversion
    // expects a decimal point whatever the system language: "12.50" is 12.5, "12,50" is refused.
    double Numero(const NodoFTE& nodo, const QString& percorso) const
    {
        const QString testo = nodo.Testo(percorso);
        if (testo.isEmpty())
            return 0;
        bool valido = false;
        const double valore = testo.toDouble(&valido);
        if (!valido)
            Rifiuta(percorso, testo);
        return valore;
    }

    // An absent date gives an invalid QDate without complaint; where a date is compulsory the
    // caller has to check, as LeggiCorpo does.
    QDate Data(const NodoFTE& nodo, const QString& percorso) const
    {
        const QString testo = nodo.Testo(percorso);
        if (testo.isEmpty())
            return {};
        const QDate data = QDate::fromString(testo, Qt::ISODate);
        if (!data.isValid())
            Rifiuta(percorso, testo);
        return data;
    }

    // A code of one of the model's tables; an empty text is 0.
    int Codice(const NodoFTE& nodo, const QString& percorso, int (*decodifica)(const QString&)) const
    {
        const QString testo = nodo.Testo(percorso);
        if (testo.isEmpty())
            return 0;
        const int valore = decodifica(testo);
        // The decoders answer 0 for a code they do not know, so 0 here means an unknown code, not
        // an absent one, which has already returned above.
        if (valore == 0)
            Rifiuta(percorso, testo);
        return valore;
    }

    [[noreturn]] void Rifiuta(const QString& percorso, const QString& testo) const
    {
        // Only the last step of the path is shown: "DatiAnagrafici/CodiceFiscale" would appear as
        // CodiceFiscale. Callers also use this for missing elements, passing an empty text.
        throw EAvviso(kErroreFile + QStringLiteral("valore \"%1\" non valido in %2 (fattura %3 del file)")
                                        .arg(testo, percorso.section(u'/', -1))
                                        .arg(corpo_ + 1));
    }

private:
    int corpo_;
};

int TipoCassaDaCodice(const QString& codice)
{
    // Searches the inverse table, so both directions share TipoCassaACodice as their one source.
    // The 0 for no match is what LettoreCorpo::Codice turns into a refusal.
    for (int numero = 1; numero <= 22; ++numero)
        if (TipoCassaACodice(numero) == codice)
            return numero;
    return 0;
}

// The identity and seat that the supplier and the customer write alike.
template <typename Parte>
void LeggiAnagraficaESede(const NodoFTE& nodo, Parte& parte)
{
    // Parte must offer all the fields assigned here under the same names. Missing elements become
    // empty strings, never an error.
    parte.IdCodice = nodo.Testo("DatiAnagrafici/IdFiscaleIVA/IdCodice");
    parte.CodiceFiscale = nodo.Testo("DatiAnagrafici/CodiceFiscale");
    parte.Denominazione = nodo.Testo("DatiAnagrafici/Anagrafica/Denominazione");
    parte.Nome = nodo.Testo("DatiAnagrafici/Anagrafica/Nome");
    parte.Cognome = nodo.Testo("DatiAnagrafici/Anagrafica/Cognome");
    parte.Indirizzo = nodo.Testo("Sede/Indirizzo");
    parte.NumeroCivico = nodo.Testo("Sede/NumeroCivico");
    parte.CAP = nodo.Testo("Sede/CAP");
    parte.Comune = nodo.Testo("Sede/Comune");
    parte.Provincia = nodo.Testo("Sede/Provincia");
    parte.Nazione = nodo.Testo("Sede/Nazione");
}

void LeggiParti(const NodoFTE& intestazione, TFTE_Documento& documento)
{
    documento.Trasmittente.IdPaese = intestazione.Testo("DatiTrasmissione/IdTrasmittente/IdPaese");
    documento.Trasmittente.IdCodice = intestazione.Testo("DatiTrasmissione/IdTrasmittente/IdCodice");
    // toInt gives 0 for text that is not a whole number, so a progressive containing letters is
    // read as 0 instead of stopping the import.
    documento.ProgressivoInvio = intestazione.Testo("DatiTrasmissione/ProgressivoInvio").toInt();
    documento.Cessionario.CodiceDestinatario = intestazione.Testo("DatiTrasmissione/CodiceDestinatario");
    documento.Cessionario.PECDestinatario = intestazione.Testo("DatiTrasmissione/PECDestinatario");

    TFTE_Cedente& cedente = documento.Cedente;
    const NodoFTE* nodo = intestazione.Figlio("CedentePrestatore");
    // Each party is optional here: when its element is absent, the document keeps the values it
    // was created with.
    if (nodo) {
        LeggiAnagraficaESede(*nodo, cedente);
        // The decoder's result is stored directly, without the refusal that LettoreCorpo::Codice
        // would add for 0.
        cedente.RegimeFiscale = RegimeFiscaleDaCodice(nodo->Testo("DatiAnagrafici/RegimeFiscale"));
    }
    nodo = intestazione.Figlio("CessionarioCommittente");
    if (nodo)
        LeggiAnagraficaESede(*nodo, documento.Cessionario);
    nodo = intestazione.Figlio("RappresentanteFiscale");
    if (nodo) {
        documento.Rappresentante.IdPaese = nodo->Testo("DatiAnagrafici/IdFiscaleIVA/IdPaese");
        documento.Rappresentante.IdCodice = nodo->Testo("DatiAnagrafici/IdFiscaleIVA/IdCodice");
        documento.Rappresentante.CodiceFiscale = nodo->Testo("DatiAnagrafici/CodiceFiscale");
        documento.Rappresentante.Denominazione = nodo->Testo("DatiAnagrafici/Anagrafica/Denominazione");
    }
}

void LeggiDatiGenerali(const NodoFTE& generali, const LettoreCorpo& l, TFTE_Documento& documento)
{
    documento.TipoDocumento = l.Codice(generali, "TipoDocumento", TipoDocumentoDaCodice);
    documento.Divisa = generali.Testo("Divisa");
    documento.Data = l.Data(generali, "Data");
    documento.Numero = generali.Testo("Numero");
    documento.ImportoTotaleDocumento = l.Numero(generali, "ImportoTotaleDocumento");
    documento.Arrotondamento = l.Numero(generali, "Arrotondamento");
    QStringList causali;
    // Causale may be repeated when the text is long; the pieces are joined with one space in file
    // order.
    for (const NodoFTE* causale : generali.Figli("Causale"))
        causali << causale->testo.trimmed();
    documento.Causale = causali.join(u' ');
    // The withholding, stamp and fund blocks are optional, and Figlio takes the first of each.
    // When one is absent its fields are left untouched.
    if (const NodoFTE* ritenuta = generali.Figlio("DatiRitenuta")) {
        documento.TipoRitenuta = l.Codice(*ritenuta, "TipoRitenuta", TipoRitenutaDaCodice);
        documento.ImportoRitenuta = l.Numero(*ritenuta, "ImportoRitenuta");
        documento.AliquotaRitenuta = l.Numero(*ritenuta, "AliquotaRitenuta");
        documento.CausalePagamento = l.Codice(*ritenuta, "CausalePagamento", CausalePagamentoDaCodice);
    }
    if (const NodoFTE* bollo = generali.Figlio("DatiBollo")) {
        // Only the exact text SI counts as true; an absent element gives false.
        documento.BolloVirtuale = bollo->Testo("BolloVirtuale") == "SI";
        documento.ImportoBollo = l.Numero(*bollo, "ImportoBollo");
    }
    if (const NodoFTE* cassa = generali.Figlio("DatiCassaPrevidenziale")) {
        documento.TipoCassa = l.Codice(*cassa, "TipoCassa", TipoCassaDaCodice);
        documento.AlCassa = l.Numero(*cassa, "AlCassa");
        documento.ImportoContributoCassa = l.Numero(*cassa, "ImportoContributoCassa");
        documento.ImponibileCassa = l.Numero(*cassa, "ImponibileCassa");
        documento.AliquotaIVACassa = l.Numero(*cassa, "AliquotaIVA");
        documento.RitenutaCassa = cassa->Testo("Ritenuta") == "SI";
        documento.NaturaCassa = l.Codice(*cassa, "Natura", NaturaDaCodice);
        documento.RiferimentoAmministrazioneCassa = cassa->Testo("RiferimentoAmministrazione");
    }
}

// Builds one line from its DettaglioLinee. Absent amounts become 0, while malformed ones raise
// EAvviso through the reader.
TFTE_Riga LeggiRiga(const NodoFTE& linea, const LettoreCorpo& l)
{
    TFTE_Riga riga;
    riga.NumeroLinea = linea.Testo("NumeroLinea").toInt();
    riga.CodiceTipo = linea.Testo("CodiceArticolo/CodiceTipo");
    riga.CodiceValore = linea.Testo("CodiceArticolo/CodiceValore");
    riga.Descrizione = linea.Testo("Descrizione");
    riga.Quantita = l.Numero(linea, "Quantita");
    riga.UnitaMisura = linea.Testo("UnitaMisura");
    riga.PrezzoUnitario = l.Numero(linea, "PrezzoUnitario");
    // Discounts in percent, in their order; a surcharge is a negative discount.
    const QList<const NodoFTE*> sconti = linea.Figli("ScontoMaggiorazione");
    // The pointers let the n-th discount land in its own field: 10.00 followed by an MG of 5.00
    // gives Sconto1 = 10 and Sconto2 = -5. Entries after the third are not read.
    double* campi[] = {&riga.Sconto1, &riga.Sconto2, &riga.Sconto3};
    for (int n = 0; n < sconti.size() && n < 3; ++n) {
        const double percentuale = l.Numero(*sconti[n], "Percentuale");
        *campi[n] = sconti[n]->Testo("Tipo") == "MG" ? -percentuale : percentuale;
    }
    riga.PrezzoTotale = l.Numero(linea, "PrezzoTotale");
    riga.AliquotaIVA = l.Numero(linea, "AliquotaIVA");
    riga.Natura = l.Codice(linea, "Natura", NaturaDaCodice);
    return riga;
}

void LeggiCorpo(const NodoFTE& corpo, const LettoreCorpo& l, TFTE_Documento& documento)
{
    const NodoFTE* generali = corpo.Figlio("DatiGenerali");
    const NodoFTE* datiDocumento = generali ? generali->Figlio("DatiGeneraliDocumento") : nullptr;
    // Rifiuta does not return, which is why datiDocumento can be dereferenced below without
    // another test.
    if (!datiDocumento)
        l.Rifiuta("DatiGeneraliDocumento", QString());
    LeggiDatiGenerali(*datiDocumento, l, documento);
    // Data accepts an empty date, so its presence is checked here; instalments without a due date
    // fall back on it further down.
    if (!documento.Data.isValid())
        l.Rifiuta("Data", QString());
    if (documento.Numero.isEmpty())
        l.Rifiuta("Numero", QString());

    const NodoFTE* beni = corpo.Figlio("DatiBeniServizi");
    // A body must have at least one line; an absent DatiBeniServizi gets the same complaint as an
    // empty one.
    if (!beni || beni->Figli("DettaglioLinee").isEmpty())
        l.Rifiuta("DettaglioLinee", QString());
    for (const NodoFTE* linea : beni->Figli("DettaglioLinee"))
        documento.AggiungiRiga(LeggiRiga(*linea, l));
    for (const NodoFTE* riepilogo : beni->Figli("DatiRiepilogo")) {
        TFTE_RiepilogoIVA dati;
        dati.AliquotaIVA = l.Numero(*riepilogo, "AliquotaIVA");
        dati.Natura = l.Codice(*riepilogo, "Natura", NaturaDaCodice);
        dati.SpeseAccessorie = l.Numero(*riepilogo, "SpeseAccessorie");
        dati.ImponibileImporto = l.Numero(*riepilogo, "ImponibileImporto");
        dati.Imposta = l.Numero(*riepilogo, "Imposta");
        dati.EsigibilitaIVA = l.Codice(*riepilogo, "EsigibilitaIVA", EsigibilitaIVADaCodice);
        dati.RiferimentoNormativo = riepilogo->Testo("RiferimentoNormativo");
        documento.AggiungiRiepilogoIVA(dati);
    }

    // Every payment detail is an instalment, numbered in the order of the file.
    for (const NodoFTE* pagamento : corpo.Figli("DatiPagamento")) {
        // The conditions belong to the DatiPagamento block, so they are decoded once and copied to
        // every detail inside it.
        const int condizioni = l.Codice(*pagamento, "CondizioniPagamento", CondizioniPagamentoDaCodice);
        for (const NodoFTE* dettaglio : pagamento->Figli("DettaglioPagamento")) {
            TFTE_RiepilogoPagamenti dati;
            dati.CondizioniPagamento = condizioni;
            dati.Beneficiario = dettaglio->Testo("Beneficiario");
            dati.ModalitaPagamento = l.Codice(*dettaglio, "ModalitaPagamento", ModalitaPagamentoDaCodice);
            dati.DataScadenzaPagamento = l.Data(*dettaglio, "DataScadenzaPagamento");
            dati.ImportoPagamento = l.Numero(*dettaglio, "ImportoPagamento");
            dati.IstitutoFinanziario = dettaglio->Testo("IstitutoFinanziario");
            dati.IBAN = dettaglio->Testo("IBAN");
            dati.ABI = dettaglio->Testo("ABI");
            dati.CAB = dettaglio->Testo("CAB");
            dati.BIC = dettaglio->Testo("BIC");
            documento.AggiungiPagamento(dati);

            TScadenza rata;
            // The number is the list's size before the append plus one, so it runs on across
            // DatiPagamento blocks: two details in the first block and one in the second give 1,
            // 2, 3.
            rata.NUMERORATA = int16_t(documento.Scadenze.size() + 1);
            // A detail without a due date falls due on the invoice's own date, which has already
            // been checked as valid.
            rata.DATASCADENZA = dati.DataScadenzaPagamento.isValid() ? dati.DataScadenzaPagamento : documento.Data;
            rata.IMPORTORATA = dati.ImportoPagamento;
            documento.Scadenze.append(rata);
        }
    }
}

} // namespace

// Returns the documents in the order of the bodies, and never an empty vector: a file with no body
// is refused. An exception in any body drops those already read.
std::vector<std::unique_ptr<TFTE_Documento>> LeggiFTERicevuta(const QByteArray& xml)
{
    // The tree must outlive every node pointer below, as they all point into it.
    const NodoFTE radice = LeggiAlbero(xml);
    const NodoFTE* fattura = radice.Figlio("FatturaElettronica");
    if (!fattura)
        throw EAvviso(kErroreFile + QStringLiteral("manca l'elemento FatturaElettronica"));
    const NodoFTE* intestazione = fattura->Figlio("FatturaElettronicaHeader");
    const QList<const NodoFTE*> corpi = fattura->Figli("FatturaElettronicaBody");
    if (!intestazione || corpi.isEmpty())
        throw EAvviso(kErroreFile + QStringLiteral("mancano l'intestazione o il corpo della fattura"));

    std::vector<std::unique_ptr<TFTE_Documento>> documenti;
    for (int n = 0; n < corpi.size(); ++n) {
        auto documento = std::make_unique<TFTE_Documento>();
        // The header is common to the whole file, so its data are copied into each document, which
        // then stands on its own.
        LeggiParti(*intestazione, *documento);
        LeggiCorpo(*corpi[n], LettoreCorpo(n), *documento);
        documenti.push_back(std::move(documento));
    }
    return documenti;
}

// Fills only codes still at -1, so choices already made are kept. It changes the document in
// memory; the database is only read.
void AbbinaCodiciIVAFTE(Database& database, Transaction& transazione, TFTE_Documento& documento)
{
    Query query(&database, &transazione);
    query.SetSQL("SELECT CODICE, DESCRIZIONEESTESA FROM CODIVA WHERE ALIQUOTA=:ALIQUOTA ORDER BY CODICE");
    query.Prepare();
    // Finds the VAT code for a rate, or -1 when the table has none. The query is prepared once and
    // run again for each rate with a new parameter.
    const auto codice = [&](double aliquota, int natura) {
        query.ParamByName("ALIQUOTA").SetFloat(aliquota);
        int primo = -1;
        const QString nomeNatura = NaturaACodice(natura);
        for (query.Open(); !query.Eof(); query.Next()) {
            const int trovato = query.FieldByName("CODICE").AsInteger();
            // The lowest CODICE is the fallback, thanks to ORDER BY, if no description names the
            // Natura.
            if (primo == -1)
                primo = trovato;
            // The Natura must be a whole word between spaces. With rows 3 "FUORI CAMPO" and 5
            // "ESENTE N4" at the same rate, N4 gives 5, while a Natura found in neither gives 3.
            if (!nomeNatura.isEmpty()
                && query.FieldByName("DESCRIZIONEESTESA").AsString().split(u' ').contains(nomeNatura)) {
                primo = trovato;
                break;
            }
        }
        // Reached both at the end of the rows and after the break, so the query is closed before
        // the next call opens it.
        query.Close();
        return primo;
    };
    for (TFTE_Riga& riga : documento.Righe)
        if (riga.CodiceIVA == -1)
            riga.CodiceIVA = codice(riga.AliquotaIVA, riga.Natura);
    // The fund gets a code only when there is a contribution: 0.01 passes the threshold, while 0
    // or a rounding residue such as 0.004 does not.
    if (documento.CodiceIVACassa == -1 && documento.ImportoContributoCassa > 0.009)
        documento.CodiceIVACassa = qint16(codice(documento.AliquotaIVACassa, documento.NaturaCassa));
}

/*
 * Builds the XML text of one invoice from its in-memory model, checks it against the schema and
 * saves it. XML() first refuses what the format cannot carry, then walks the model from header to
 * body, handing a single local ScrittoreXML to the helper functions, which append their elements
 * to it. The schema fixes the order of sibling elements, so the order of the calls is the order of
 * the file and cannot be rearranged freely. Values are converted, cut and coded by the helpers
 * before they reach the writer, which adds them as they are. SalvaXML() runs XML(), then the
 * schema check, and opens the file only when both have passed.
 */
#include "documents/einvoice/FTElettroniche.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

#include "session/Utilita.h"

// The FatturaPA file of one invoice. Every text goes through the same coding
// as the other XML files of the module, after its non-Latin-1 characters have
// become their plain forms and it has been cut to the length the schema
// allows, so that what the model holds always gives a file the exchange
// system accepts.

namespace {

// Cut before coding: the schema counts characters, not references.
QString TestoLatino(const QString& testo, int massimo)
{
    // The conversion comes before the cut because it can lengthen the text: "10 €" becomes "10
    // EUR", so with a limit of 4 the result is "10 E". Coding comes last, so that the cut cannot
    // split a character reference.
    return CodificaTestoXML(TestoLatin1FTE(testo).left(massimo));
}

// Fields of the schema's Basic Latin types (codes, units, house numbers):
// every character outside ASCII takes its plain form.
QString TestoBase(const QString& testo, int massimo)
{
    return CodificaTestoXML(TestoAsciiFTE(testo).left(massimo));
}

// The buyer as the refusals name it.
QString NomeCessionario(const TFTE_Cessionario& cessionario)
{
    // A company name of blanks counts as missing. The outer trim removes the joining blank when
    // only the first name or only the surname is filled in.
    return cessionario.Denominazione.trimmed().isEmpty() ? (cessionario.Nome + u' ' + cessionario.Cognome).trimmed()
                                                         : cessionario.Denominazione;
}

// QString::number ignores the user's locale, so the decimal separator is a point, as XML needs,
// and the 'f' format never turns to an exponent: 1234.5 gives "1234.50".
QString ImportoXML(double valore)
{
    return QString::number(valore, 'f', 2);
}

// At least two decimals, at most eight, without trailing zeros beyond two.
QString Importo8XML(double valore)
{
    // The loop stops when two decimals are left: 12.5 starts as "12.50000000" and ends as "12.50",
    // while 0.125 stops at "0.125" because its last character is no longer a zero.
    QString testo = QString::number(valore, 'f', 8);
    while (testo.endsWith(u'0') && testo.indexOf(u'.') < testo.size() - 3)
        testo.chop(1);
    return testo;
}

// An invalid date gives an empty text, which is no XML date, so callers holding an optional date
// test isValid() first and leave the element out.
QString DataXML(const QDate& data)
{
    return data.toString(QStringLiteral("yyyy-MM-dd"));
}

// Only the bare codes match. A detailed code such as "N2.1" is a different string and passes, and
// so does nature 0, whose code is empty.
bool NaturaObsoleta(int natura)
{
    const QString codice = NaturaACodice(natura);
    return codice == QLatin1String("N2") || codice == QLatin1String("N3") || codice == QLatin1String("N6");
}

// Collects the document as indented text, one element per line, and remembers which elements are
// open. Each Apri needs its own Chiudi, in nested order: Chiudi takes the name from the list, so
// an extra call would find it empty and a missing one would leave the XML unbalanced.
class ScrittoreXML {
public:
    void Apri(const char* elemento)
    {
        // The tag is written before its name is added to the list, and Chiudi removes the name
        // before writing, so both tags of an element get the same indentation.
        Riga(QStringLiteral("<%1>").arg(QLatin1String(elemento)));
        aperti_ << QLatin1String(elemento);
    }
    void Chiudi()
    {
        const QString elemento = aperti_.takeLast();
        Riga(QStringLiteral("</%1>").arg(elemento));
    }
    // The value is already coded.
    void Campo(const char* elemento, const QString& valore)
    {
        // Both arguments go in with one arg() call, which replaces the markers in a single pass: a
        // "%1" inside an item description stays as typed. Two chained calls would replace it.
        Riga(QStringLiteral("<%1>%2</%1>").arg(QLatin1String(elemento), valore));
    }
    // For optional elements: an empty value leaves the element out, since the schema's codes and
    // length-limited texts do not accept an empty one.
    void CampoSe(const char* elemento, const QString& valore)
    {
        if (!valore.isEmpty())
            Campo(elemento, valore);
    }
    void Riga(const QString& testo)
    {
        // The extra blank stands for the root element, which XML() writes itself and which is not
        // in the list: with nothing open, a line is indented by one.
        testo_ += QString(aperti_.size() + 1, u' ') + testo + u'\n';
    }
    QString Testo() const { return testo_; }

private:
    // Names of the elements still open, the innermost last.
    QStringList aperti_;
    QString testo_;
};

// Whether the text after a country code is a VAT number of that country. A
// number begins with a digit, except where the country's own numbers begin
// with letters; the letters of others belong to the number itself (the
// Swiss "CHE123456789" is "CHE" and nine digits, not "CH" and "E1...").
bool NumeroDelPaese(const QString& paese, const QString& resto)
{
    // Built once and shared by all calls. Countries absent from the table have no accepted form
    // beginning with a letter: after "AT", "U12345678" is a number, while after "CH", "E123456789"
    // is not.
    static const QHash<QString, QRegularExpression> conLettere = {
        {QStringLiteral("AT"), QRegularExpression(QStringLiteral("^U[0-9]{8}$"))},
        {QStringLiteral("ES"), QRegularExpression(QStringLiteral("^[0-9A-Z][0-9]{7}[0-9A-Z]$"))},
        {QStringLiteral("FR"), QRegularExpression(QStringLiteral("^[0-9A-Z]{2}[0-9]{9}$"))},
        {QStringLiteral("GB"), QRegularExpression(QStringLiteral("^(GD|HA)[0-9]{3}$"))},
        {QStringLiteral("XI"), QRegularExpression(QStringLiteral("^(GD|HA)[0-9]{3}$"))},
    };
    if (resto.isEmpty())
        return false;
    // A leading digit is enough for every country; length and check digits are not examined here.
    if (resto.at(0).isDigit())
        return true;
    const auto formato = conLettere.constFind(paese.toUpper());
    return formato != conLettere.cend() && formato->match(resto.toUpper()).hasMatch();
}

// A tax identifier of the form "OO 99999999999" carries its own country. A
// foreign VAT number is often recorded as printed, with its country in
// front ("DE123456789"): the country goes in its own element only.
void IdFiscaleIVA(ScrittoreXML& x, QString paese, QString codice)
{
    // The steps depend on their order. "DE 123456789" first replaces the given country with DE and
    // leaves only the digits; then an empty country becomes IT; only then is a country glued to
    // the number looked for, so "IT01234567890" without a country still loses its prefix.
    static const QRegularExpression conPaese(QStringLiteral("^([A-Z]{2}) (.+)$"));
    const auto m = conPaese.match(codice);
    if (m.hasMatch()) {
        paese = m.captured(1);
        codice = m.captured(2);
    }
    if (paese.isEmpty())
        paese = QStringLiteral("IT");
    if (codice.startsWith(paese, Qt::CaseInsensitive)) {
        // The prefix goes only if the rest is a number by itself. "DE123456789" with country DE is
        // written as "123456789"; "CHE123456789" with country CH leaves "E123456789", which is not
        // accepted, so the whole code is kept.
        const QString resto = codice.mid(paese.size()).trimmed();
        if (NumeroDelPaese(paese, resto))
            codice = resto;
    }
    x.Apri("IdFiscaleIVA");
    x.Campo("IdPaese", TestoBase(paese, 2));
    x.Campo("IdCodice", TestoBase(codice, 28));
    x.Chiudi();
}

void Anagrafica(ScrittoreXML& x, const QString& denominazione, const QString& nome, const QString& cognome)
{
    x.Apri("Anagrafica");
    // The schema takes either a company name or a first name with a surname, never both. The
    // company name wins when filled in, and it is also the branch for a party with no name at all,
    // written as "-".
    if (!denominazione.trimmed().isEmpty() || (nome.trimmed().isEmpty() && cognome.trimmed().isEmpty())) {
        x.Campo("Denominazione", TestoLatino(denominazione.trimmed().isEmpty() ? QStringLiteral("-") : denominazione, 80));
    } else {
        // Nome and Cognome go together in the schema: with only the surname "Rossi" recorded, the
        // first name becomes "-".
        x.Campo("Nome", TestoLatino(nome.trimmed().isEmpty() ? QStringLiteral("-") : nome, 60));
        x.Campo("Cognome", TestoLatino(cognome.trimmed().isEmpty() ? QStringLiteral("-") : cognome, 60));
    }
    x.Chiudi();
}

// For elements the schema requires: a blank text becomes "-" instead of making the file invalid.
QString TestoObbligatorio(const QString& testo, int massimo)
{
    return TestoLatino(testo.trimmed().isEmpty() ? QStringLiteral("-") : testo, massimo);
}

void Sede(ScrittoreXML& x, const QString& indirizzo, const QString& civico, const QString& cap,
    const QString& comune, const QString& provincia, const QString& nazione)
{
    // Values matching these patterns hold only ASCII digits or capitals, so they are written below
    // without coding or cutting.
    static const QRegularExpression capValido(QStringLiteral("^[0-9]{5}$"));
    static const QRegularExpression siglaValida(QStringLiteral("^[A-Z]{2}$"));
    x.Apri("Sede");
    x.Campo("Indirizzo", TestoObbligatorio(indirizzo, 60));
    if (!civico.trimmed().isEmpty())
        x.Campo("NumeroCivico", TestoBase(civico.trimmed(), 8));
    // The element is mandatory and takes exactly five digits, so a foreign postcode such as "SW1A
    // 1AA" is written as "00000".
    x.Campo("CAP", capValido.match(cap).hasMatch() ? cap : QStringLiteral("00000"));
    x.Campo("Comune", TestoObbligatorio(comune, 60));
    // Provincia is optional, so a value other than two capitals is dropped, whereas the mandatory
    // Nazione falls back to IT.
    if (siglaValida.match(provincia).hasMatch())
        x.Campo("Provincia", provincia);
    x.Campo("Nazione", siglaValida.match(nazione).hasMatch() ? nazione : QStringLiteral("IT"));
    x.Chiudi();
}

// Writes one block per reference under the element name given, so orders and linked invoices share
// it. Row numbers come first, as the schema wants; a reference without them concerns the whole
// document.
void RiferimentiDocumento(ScrittoreXML& x, const char* elemento, const QList<TFTE_RifDocColl>& lista)
{
    for (const TFTE_RifDocColl& voce : lista) {
        x.Apri(elemento);
        for (const int linea : voce.RiferimentoNumeroLinea)
            x.Campo("RiferimentoNumeroLinea", QString::number(linea));
        x.Campo("IdDocumento", TestoBase(voce.IdDocumento, 20));
        if (voce.Data.isValid())
            x.Campo("Data", DataXML(voce.Data));
        x.CampoSe("CodiceCIG", TestoBase(voce.CodiceCIG, 15));
        x.Chiudi();
    }
}

void DatiGeneraliDocumento(ScrittoreXML& x, const TFTE_Documento& d, const QString& tipo)
{
    x.Apri("DatiGeneraliDocumento");
    x.Campo("TipoDocumento", tipo);
    // An empty currency means euro.
    x.Campo("Divisa", TestoBase(d.Divisa.isEmpty() ? QStringLiteral("EUR") : d.Divisa, 3));
    x.Campo("Data", DataXML(d.Data));
    x.Campo("Numero", TestoBase(d.Numero.trimmed().isEmpty() ? QStringLiteral("0") : d.Numero.trimmed(), 20));
    // The same condition governs the Ritenuta flag of the rows in LineaXML: the two must stay
    // alike, or rows would refer to a withholding the document does not carry.
    if (d.TipoRitenuta > 0) {
        x.Apri("DatiRitenuta");
        x.Campo("TipoRitenuta", TipoRitenutaACodice(d.TipoRitenuta));
        x.Campo("ImportoRitenuta", ImportoXML(d.ImportoRitenuta));
        x.Campo("AliquotaRitenuta", ImportoXML(d.AliquotaRitenuta));
        x.Campo("CausalePagamento", CausalePagamentoACodice(d.CausalePagamento));
        x.Chiudi();
    }
    if (d.BolloVirtuale) {
        x.Apri("DatiBollo");
        x.Campo("BolloVirtuale", QStringLiteral("SI"));
        x.Campo("ImportoBollo", ImportoXML(d.ImportoBollo));
        x.Chiudi();
    }
    if (d.TipoCassa > 0) {
        x.Apri("DatiCassaPrevidenziale");
        x.Campo("TipoCassa", TipoCassaACodice(d.TipoCassa));
        x.Campo("AlCassa", ImportoXML(d.AlCassa));
        x.Campo("ImportoContributoCassa", ImportoXML(d.ImportoContributoCassa));
        x.Campo("ImponibileCassa", ImportoXML(d.ImponibileCassa));
        x.Campo("AliquotaIVA", ImportoXML(d.AliquotaIVACassa));
        if (d.RitenutaCassa)
            x.Campo("Ritenuta", QStringLiteral("SI"));
        x.CampoSe("Natura", NaturaACodice(d.NaturaCassa));
        x.CampoSe("RiferimentoAmministrazione", TestoBase(d.RiferimentoAmministrazioneCassa, 20));
        x.Chiudi();
    }
    // The sign chooses the kind and the amount is written without it: -10 gives SC (discount) with
    // 10.00, 10 gives MG (surcharge) with 10.00. The percentages of the rows use the opposite
    // sign.
    if (d.ScontoMaggiorazione != 0) {
        x.Apri("ScontoMaggiorazione");
        x.Campo("Tipo", d.ScontoMaggiorazione < 0 ? QStringLiteral("SC") : QStringLiteral("MG"));
        x.Campo("Importo", Importo8XML(qAbs(d.ScontoMaggiorazione)));
        x.Chiudi();
    }
    if (d.ImportoTotaleDocumento != 0)
        x.Campo("ImportoTotaleDocumento", ImportoXML(d.ImportoTotaleDocumento));
    if (d.Arrotondamento != 0)
        x.Campo("Arrotondamento", ImportoXML(d.Arrotondamento));
    // Each Causale holds at most 200 characters: longer texts go on in the next.
    const QString causale = TestoLatin1FTE((d.Causale + u' ' + d.DicituraLetteraIntento).simplified());
    // Coding is done piece by piece, after the cut, so no reference is split between two elements.
    // A converted text of 450 characters gives pieces of 200, 200 and 50; an empty one gives no
    // Causale.
    for (int da = 0; da < causale.size(); da += 200)
        x.Campo("Causale", CodificaTestoXML(causale.mid(da, 200)));
    x.Chiudi();
}

void LineaXML(ScrittoreXML& x, const TFTE_Documento& d, const TFTE_Riga& r)
{
    // NaturaObsoleta is consulted only when the builder set BloccoNatureObsolete; otherwise the
    // old codes are written as they stand.
    if (d.BloccoNatureObsolete && NaturaObsoleta(r.Natura))
        throw EAvviso(QStringLiteral("Riga %1: la natura IVA %2 non è più ammessa")
                          .arg(r.NumeroLinea)
                          .arg(NaturaACodice(r.Natura)));
    x.Apri("DettaglioLinee");
    x.Campo("NumeroLinea", QString::number(r.NumeroLinea));
    if (!r.CodiceValore.trimmed().isEmpty()) {
        x.Apri("CodiceArticolo");
        x.Campo("CodiceTipo", TestoBase(r.CodiceTipo.trimmed().isEmpty() ? QStringLiteral("INTERNO") : r.CodiceTipo, 35));
        x.Campo("CodiceValore", TestoLatino(r.CodiceValore, 35));
        x.Chiudi();
    }
    x.Campo("Descrizione", TestoObbligatorio(r.Descrizione, 1000));
    // The schema has no negative quantity: a returned quantity carries its
    // sign on the price, which keeps the row total.
    const bool resa = r.Quantita < 0;
    // Quantita is optional and is left out for descriptive rows and for zero, but the unit price
    // below is mandatory and is written even then.
    if (!r.RigaDescrittiva && r.Quantita != 0)
        x.Campo("Quantita", Importo8XML(qAbs(r.Quantita)));
    x.CampoSe("UnitaMisura", TestoBase(r.UnitaMisura.trimmed(), 10));
    // A return of -2 pieces at 10 with total -20 is written as quantity 2.00, price -10.00 and
    // total -20.00, so quantity times price still gives the total.
    x.Campo("PrezzoUnitario", Importo8XML(resa ? -r.PrezzoUnitario : r.PrezzoUnitario));
    // Here a positive percentage is a discount and a negative one a surcharge: 5 gives SC 5.00, -3
    // gives MG 3.00. Zero means the slot is unused.
    for (const double sconto : {r.Sconto1, r.Sconto2, r.Sconto3}) {
        if (sconto == 0)
            continue;
        x.Apri("ScontoMaggiorazione");
        x.Campo("Tipo", sconto > 0 ? QStringLiteral("SC") : QStringLiteral("MG"));
        x.Campo("Percentuale", ImportoXML(qAbs(sconto)));
        x.Chiudi();
    }
    // The total is taken from the row and not recomputed from price and discounts: whoever fills
    // in the row must keep them consistent.
    x.Campo("PrezzoTotale", Importo8XML(r.PrezzoTotale));
    x.Campo("AliquotaIVA", ImportoXML(r.AliquotaIVA));
    if (r.Ritenuta && d.TipoRitenuta > 0)
        x.Campo("Ritenuta", QStringLiteral("SI"));
    x.CampoSe("Natura", NaturaACodice(r.Natura));
    if (!r.ProtocolloLetteraIntento.isEmpty()) {
        x.Apri("AltriDatiGestionali");
        x.Campo("TipoDato", QStringLiteral("INTENTO"));
        x.Campo("RiferimentoTesto", TestoLatino(r.ProtocolloLetteraIntento, 60));
        if (r.DataLetteraIntento.isValid())
            x.Campo("RiferimentoData", DataXML(r.DataLetteraIntento));
        x.Chiudi();
    }
    x.Chiudi();
}

void Riepilogo(ScrittoreXML& x, const TFTE_RiepilogoIVA& r)
{
    x.Apri("DatiRiepilogo");
    x.Campo("AliquotaIVA", ImportoXML(r.AliquotaIVA));
    x.CampoSe("Natura", NaturaACodice(r.Natura));
    // Extra charges are optional and left out at zero, while the taxable amount and the tax are
    // mandatory and written even as 0.00.
    if (r.SpeseAccessorie != 0)
        x.Campo("SpeseAccessorie", ImportoXML(r.SpeseAccessorie));
    x.Campo("ImponibileImporto", ImportoXML(r.ImponibileImporto));
    x.Campo("Imposta", ImportoXML(r.Imposta));
    x.CampoSe("EsigibilitaIVA", EsigibilitaIVAACodice(r.EsigibilitaIVA));
    x.CampoSe("RiferimentoNormativo", TestoLatino(r.RiferimentoNormativo, 100));
    x.Chiudi();
}

// Instalments in a row with the same terms form one payment block. A detail
// without a payment method has nothing the schema can carry and is left out;
// an IBAN the schema refuses stops the file.
void Pagamenti(ScrittoreXML& x, const QList<TFTE_RiepilogoPagamenti>& pagamenti)
{
    // Filtering comes first, so that the default terms and the grouping see only the details that
    // will be written; otherwise a block could open with no detail inside, which the schema
    // refuses.
    QList<TFTE_RiepilogoPagamenti> validi;
    for (const TFTE_RiepilogoPagamenti& p : pagamenti)
        if (!ModalitaPagamentoACodice(p.ModalitaPagamento).isEmpty())
            validi << p;
    // Used for blocks whose terms have no code: TP01 (instalments) with several details, TP02
    // (full payment) with one. The count covers the whole invoice, not the single block.
    const QString predefinite = validi.size() > 1 ? QStringLiteral("TP01") : QStringLiteral("TP02");
    int i = 0;
    while (i < validi.size()) {
        const int condizioni = validi[i].CondizioniPagamento;
        x.Apri("DatiPagamento");
        const QString codice = CondizioniPagamentoACodice(condizioni);
        x.Campo("CondizioniPagamento", codice.isEmpty() ? predefinite : codice);
        // The inner loop moves the shared index, and its first pass always succeeds because the
        // terms were read from that same item, so the outer loop always advances. Only neighbours
        // are joined: terms 1, 1, 2, 1 give three blocks.
        for (; i < validi.size() && validi[i].CondizioniPagamento == condizioni; ++i) {
            const TFTE_RiepilogoPagamenti& p = validi[i];
            x.Apri("DettaglioPagamento");
            x.CampoSe("Beneficiario", TestoLatino(p.Beneficiario, 200));
            x.Campo("ModalitaPagamento", ModalitaPagamentoACodice(p.ModalitaPagamento));
            if (p.DataScadenzaPagamento.isValid())
                x.Campo("DataScadenzaPagamento", DataXML(p.DataScadenzaPagamento));
            x.Campo("ImportoPagamento", ImportoXML(p.ImportoPagamento));
            x.CampoSe("IstitutoFinanziario", TestoLatino(p.IstitutoFinanziario, 80));
            if (!p.IBAN.trimmed().isEmpty()) {
                if (!IBANValidoFTE(p.IBAN))
                    throw EAvviso(QStringLiteral("Fattura elettronica: l'IBAN \"%1\" del pagamento in scadenza il %2 "
                                                 "non è valido")
                                      .arg(p.IBAN, p.DataScadenzaPagamento.toString(QStringLiteral("dd/MM/yyyy"))));
                // The check accepts blanks between the groups but the schema does not, so they are
                // removed here. What remains is letters and digits and needs no coding.
                x.Campo("IBAN", QString(p.IBAN).remove(u' '));
            }
            x.Chiudi();
        }
        x.Chiudi();
    }
}

}  // namespace

QByteArray TFTE_Documento::XML() const
{
    // A kind left at 0 is written as number 1, since the code table would give an empty code for
    // 0.
    const QString tipo = TipoDocumentoACodice(TipoDocumento == 0 ? 1 : TipoDocumento);
    if (tipo == QLatin1String("TD07") || tipo == QLatin1String("TD08") || tipo == QLatin1String("TD09"))
        throw EAvviso(QStringLiteral("Il tipo documento %1 richiede il formato della fattura semplificata").arg(tipo));
    // What the format cannot do without: a file lacking it is refused by the
    // exchange system, better to say so before it is sent.
    if (!Data.isValid() || Data.year() < 1970)
        throw EAvviso(QStringLiteral("Fattura elettronica senza data del documento"));
    // The schema requires at least one row and one VAT summary in DatiBeniServizi.
    if (Righe.isEmpty())
        throw EAvviso(QStringLiteral("Fattura elettronica senza righe"));
    if (DatiRiepilogo.isEmpty())
        throw EAvviso(QStringLiteral("Fattura elettronica senza riepiloghi IVA"));

    // The writer is local: when a helper raises EAvviso halfway, the unfinished text is dropped
    // and the model is unchanged.
    ScrittoreXML x;
    x.Apri("FatturaElettronicaHeader");
    x.Apri("DatiTrasmissione");
    x.Apri("IdTrasmittente");
    x.Campo("IdPaese", TestoBase(Trasmittente.IdPaese.isEmpty() ? QStringLiteral("IT") : Trasmittente.IdPaese, 2));
    x.Campo("IdCodice", TestoBase(Trasmittente.IdCodice, 28));
    x.Chiudi();
    // Padded with zeros to five digits, without cutting longer numbers: 42 gives "00042", 123456
    // stays as it is.
    x.Campo("ProgressivoInvio", QStringLiteral("%1").arg(ProgressivoInvio, 5, 10, QLatin1Char('0')));
    x.Campo("FormatoTrasmissione", QStringLiteral("FPR12"));
    // Without a code of its own the buyer is reached through its certified
    // mail or its reserved area ("0000000"), a foreign one by the code the
    // exchange system gives foreign buyers.
    const bool estero = !Cessionario.Nazione.isEmpty() && Cessionario.Nazione != QLatin1String("IT");
    // An empty country counts as Italian, in agreement with the default used by Sede. A code that
    // is present is written unchanged or refused.
    if (Cessionario.CodiceDestinatario.isEmpty())
        x.Campo("CodiceDestinatario", estero ? QStringLiteral("XXXXXXX") : QStringLiteral("0000000"));
    else if (CodiceDestinatarioValidoFTE(Cessionario.CodiceDestinatario))
        x.Campo("CodiceDestinatario", Cessionario.CodiceDestinatario);
    else
        throw EAvviso(QStringLiteral("Fattura elettronica: il codice destinatario \"%1\" del cliente %2 non è valido "
                                     "(servono 6 o 7 lettere maiuscole o cifre)")
                          .arg(Cessionario.CodiceDestinatario, NomeCessionario(Cessionario)));
    if (!Trasmittente.Telefono.isEmpty() || !Trasmittente.Email.isEmpty()) {
        x.Apri("ContattiTrasmittente");
        // The schema wants at least five characters for a phone number, so a shorter one is left
        // out. Both contacts are optional, so the block may remain without it.
        if (Trasmittente.Telefono.size() >= 5)
            x.Campo("Telefono", TestoBase(Trasmittente.Telefono, 12));
        x.CampoSe("Email", TestoBase(Trasmittente.Email, 256));
        x.Chiudi();
    }
    x.CampoSe("PECDestinatario", TestoBase(Cessionario.PECDestinatario, 256));
    x.Chiudi();

    x.Apri("CedentePrestatore");
    x.Apri("DatiAnagrafici");
    IdFiscaleIVA(x, Cedente.Nazione, Cedente.IdCodice);
    x.CampoSe("CodiceFiscale", TestoBase(Cedente.CodiceFiscale, 16));
    Anagrafica(x, Cedente.Denominazione, Cedente.Nome, Cedente.Cognome);
    // RF01, the ordinary tax regime, stands in when none is set, because the element is mandatory
    // for the supplier.
    x.Campo("RegimeFiscale", Cedente.RegimeFiscale > 0 ? RegimeFiscaleACodice(Cedente.RegimeFiscale) : QStringLiteral("RF01"));
    x.Chiudi();
    Sede(x, Cedente.Indirizzo, Cedente.NumeroCivico, Cedente.CAP, Cedente.Comune, Cedente.Provincia, Cedente.Nazione);
    x.Chiudi();

    if (!Rappresentante.IdCodice.isEmpty()) {
        x.Apri("RappresentanteFiscale");
        x.Apri("DatiAnagrafici");
        IdFiscaleIVA(x, Rappresentante.IdPaese, Rappresentante.IdCodice);
        x.CampoSe("CodiceFiscale", TestoBase(Rappresentante.CodiceFiscale, 16));
        Anagrafica(x, Rappresentante.Denominazione, Rappresentante.Nome, Rappresentante.Cognome);
        x.Chiudi();
        x.Chiudi();
    }

    x.Apri("CessionarioCommittente");
    x.Apri("DatiAnagrafici");
    // Unlike the supplier, a buyer may have no VAT number, as a private person does, and is then
    // identified by CodiceFiscale alone.
    if (!Cessionario.IdCodice.isEmpty())
        IdFiscaleIVA(x, Cessionario.Nazione, Cessionario.IdCodice);
    if (!Cessionario.CodiceFiscale.isEmpty())
        x.Campo("CodiceFiscale", TestoBase(Cessionario.CodiceFiscale, 16));
    Anagrafica(x, Cessionario.Denominazione, Cessionario.Nome, Cessionario.Cognome);
    x.Chiudi();
    Sede(x, Cessionario.Indirizzo, Cessionario.NumeroCivico, Cessionario.CAP, Cessionario.Comune,
        Cessionario.Provincia, Cessionario.Nazione);
    x.Chiudi();
    // Closes FatturaElettronicaHeader, after the line above has closed the buyer.
    x.Chiudi();

    x.Apri("FatturaElettronicaBody");
    x.Apri("DatiGenerali");
    DatiGeneraliDocumento(x, *this, tipo);
    RiferimentiDocumento(x, "DatiOrdineAcquisto", DatiOrdineAcquisto);
    // The foreign invoice is added to a copy: this method is const, and repeated calls must not
    // pile up references in the model. It carries no row numbers, so it concerns the whole
    // document.
    QList<TFTE_RifDocColl> collegate = DatiFattureCollegate;
    if (!NumeroFatturaEstera.isEmpty())
        collegate << TFTE_RifDocColl{NumeroFatturaEstera, DataFatturaEstera, {}, {}};
    RiferimentiDocumento(x, "DatiFattureCollegate", collegate);
    // Delivery notes cannot go through RiferimentiDocumento: their number and date have other
    // element names, and the row numbers come after them instead of before.
    for (const TFTE_RifDocColl& ddt : DatiDDT) {
        x.Apri("DatiDDT");
        x.Campo("NumeroDDT", TestoBase(ddt.IdDocumento, 20));
        x.Campo("DataDDT", DataXML(ddt.Data));
        for (const int linea : ddt.RiferimentoNumeroLinea)
            x.Campo("RiferimentoNumeroLinea", QString::number(linea));
        x.Chiudi();
    }
    x.Chiudi();
    x.Apri("DatiBeniServizi");
    for (const TFTE_Riga& riga : Righe)
        LineaXML(x, *this, riga);
    for (const TFTE_RiepilogoIVA& riepilogo : DatiRiepilogo)
        Riepilogo(x, riepilogo);
    x.Chiudi();
    // The payment blocks belong directly to the body, hence after DatiBeniServizi is closed. With
    // no usable payment nothing is written, which the schema allows.
    Pagamenti(x, DatiPagamento);
    x.Chiudi();

    // The root is written by hand because it alone carries a prefix and attributes. The elements
    // inside belong to no namespace, so a default xmlns here would make the file invalid. The
    // versione attribute must agree with the FormatoTrasmissione written in the header.
    const QString testo = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<p:FatturaElettronica versione=\"FPR12\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
        "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n")
        + x.Testo() + QStringLiteral("</p:FatturaElettronica>\n");
    return testo.toUtf8();
}

void TFTE_Documento::SalvaXML(const QString& percorso) const
{
    // Text and check are complete before the file is opened with Truncate, so a refused invoice
    // leaves any earlier file at that path untouched.
    const QByteArray contenuto = XML();
    // The exchange system refuses a file the schema refuses: better to say
    // here what to correct than to find it in a rejection.
    const QString errori = ErroriSchemaFTE(contenuto);
    // The faults are joined after arg() has filled in the template, so percent signs in their text
    // are not taken for markers.
    if (!errori.isEmpty())
        throw EAvviso(QStringLiteral("Fattura elettronica n. %1 del %2, cliente %3, non conforme allo schema FatturaPA:\r\n")
                          .arg(Numero, Data.toString("dd/MM/yyyy"), NomeCessionario(Cessionario))
            + errori);
    QFile file(percorso);
    // A write of fewer bytes than the whole content counts as a failure too. The exception type
    // tells the caller a disk problem from invoice data the user has to correct, which raises
    // EAvviso.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contenuto) != contenuto.size())
        throw std::runtime_error(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                                     .arg(percorso, file.errorString())
                                     .toStdString());
}

/*
 * Builds the registrations of an intra-EU supplier invoice from the data the form has checked and
 * stores them together with the supplier's instalments. Esegui first asks the database which
 * purchase, sale and giro it already holds for the document, then goes through a fixed order:
 * purchase, its protocol, instalments, sale, its protocol, giro. Purchase and sale come out of one
 * builder, turned towards the supplier or the customer by a flag, while the giro has a builder of
 * its own that also serves as the pattern for finding an earlier one. scritto_ gathers what is
 * stored as the run goes on, so that an error message can tell the user what stays behind.
 */
#include "accounting/intra/RegistrazioniIntra.h"

#include "dataservices/DataModuleContabF.h"
#include "dataservices/DataModuleViduRozF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

// Amounts stored as floating point are compared to the cent.
constexpr double IntraTolleranza = 0.005;

// Works on the upper-case copy, so "a" gives "D" just as "A" does. A side that is neither letter,
// the empty one included, gives an empty side rather than a guessed one.
QString IntraLatoOpposto(const QString& lato)
{
    const QString maiuscolo = lato.toUpper();
    if (maiuscolo == "A")
        return "D";
    if (maiuscolo == "D")
        return "A";
    return {};
}

// The comparison is strict and ignores which amount is larger: 100.00 and 100.004 count as equal,
// 100.00 and 100.01 do not.
bool IntraUguale(double a, double b)
{
    return std::abs(a - b) < IntraTolleranza;
}

// A DbError is asked for its own Message(); other exceptions have only what(), which is read as
// UTF-8.
QString IntraMessaggio(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->Message();
    return QString::fromUtf8(error.what());
}

// A text that ChiaveIntera refuses is bound as NULL, not as the 0 that valore starts from, so a
// missing key can't be taken for key 0.
void IntraIntero(Param& parametro, const QString& testo)
{
    qint64 valore = 0;
    if (ChiaveIntera(testo, valore))
        parametro.SetInt64(valore);
    else
        parametro.SetNull();
}

// An empty text is bound as NULL. Other texts get the accent in place of the apostrophe, the form
// VerificaEsistenzaScadFor also uses when it searches by document number.
void IntraTesto(Param& parametro, const QString& testo)
{
    if (testo.isEmpty())
        parametro.SetNull();
    else
        parametro.SetString(ApiceInAccento(testo));
}

} // namespace

// The tax is derived, not entered: 122.00 less 100.00 gives 22.00. Rounding to two decimals
// removes the residue of the binary subtraction, which the threshold on the VAT row in Fattura
// counts on.
double TDatiFtIntra::Iva() const
{
    return Arrotonda(Totale - Imponibile, 2);
}

// Keeps Esegui from writing the instalments of a document twice. The three values must be bound in
// the same form in which ScriviScadenze inserts them, or rows already stored would no longer be
// found.
bool VerificaEsistenzaScadFor(TTabXForm& hub, const QString& dataDocumento, const QString& numero, const QString& fornitore)
{
    QDate data;
    if (dataDocumento.isEmpty() || numero.isEmpty() || fornitore.isEmpty() || !TryStrToDate(dataDocumento, data))
        return false;
    // The question has a transaction of its own, apart from the hub's IBTransaction1 that carries
    // the writes. It is declared before the query, so the query is destroyed first and can't
    // outlive it.
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub.IBDatabase1, 0);
    Query query(&hub.IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  COUNT(*) AS TOT", "FROM", "  SCADFOR", "WHERE", "  DATADOCUMENTO=:DATA", "  AND",
        "  NUMERODOCUMENTO=:NUMERO", "  AND", "  CODICEPERSONA=:FORNITORE"});
    query.ParamByName("DATA").SetDate(data);
    // Stored with the acute accent in place of the apostrophe.
    query.ParamByName("NUMERO").SetString(ApiceInAccento(numero));
    query.ParamByName("FORNITORE").SetString(fornitore);
    query.Open();
    // COUNT(*) without grouping returns one row even when nothing matches, so the field can be
    // read without testing Eof.
    return query.FieldByName("TOT").AsInteger() > 0;
}

TRegistrazioniIntra::TRegistrazioniIntra(TDataModuleContabF& modulo)
    : modulo_(modulo)
{
}

// Puts the account on the row and, if the data module can decode it, replaces it with the decoded
// code and adds the description. The text goes in first, so an account that can't be decoded stays
// as it was given. An empty account returns early and leaves the description alone.
void TRegistrazioniIntra::Conto(TPNotaMov& riga, const QString& conto)
{
    riga.Conto = conto;
    if (conto.isEmpty())
        return;
    QString codice = conto, descrizione;
    if (modulo_.DecodificaConto(codice, descrizione)) {
        riga.Conto = codice;
        riga.DescrizioneConto = descrizione;
    }
}

// Builds the purchase or the sale; cliente picks the causal, the party, its accounts, payment and
// VAT code, and only the chosen party's code goes into the header. The rows are the party, the
// counterpart and the VAT, in this order. With a total of 122 and a taxable amount of 100, the
// party row takes 122 on the causal's side, a single counterpart row 100 on the opposite side, and
// the VAT row a taxable amount of 100 with a tax of 22.
TRegistrazione TRegistrazioniIntra::Fattura(const TDatiFtIntra& dati, bool cliente)
{
    const TCausale& causale = cliente ? dati.Vendita : dati.Acquisto;
    TRegistrazione registrazione;
    TPNota& pnota = registrazione.PNota;
    modulo_.ResetPNota(pnota);
    pnota.DataRegistrazione = dati.DataRegistrazione;
    pnota.Esercizio = "C";
    pnota.Causale = causale.Codice;
    pnota.NDocumento = dati.NDocumento;
    pnota.DataDocumento = dati.DataDocumento;
    pnota.TipoRegistroIva = causale.TipoRegistroIva;
    pnota.NRegistroIva = causale.NRegistroIva;
    (cliente ? pnota.CodiceCliente : pnota.CodiceFornitore) = cliente ? dati.Cliente : dati.Fornitore;
    pnota.Importo = dati.Totale;
    pnota.Imponibile = dati.Imponibile;
    pnota.Cambio = dati.Cambio;
    const QString pagamento = cliente ? dati.PagamentoCliente : dati.PagamentoFornitore;
    // With no payment chosen the field keeps the value ResetPNota gave it, instead of the 0 that
    // an empty text would convert to.
    if (!pagamento.isEmpty())
        pnota.Pagamento = int16_t(pagamento.toInt());
    pnota.Divisa = dati.Divisa;
    pnota.FlagCliFor = causale.CliFor;

    TMovimenti& righe = registrazione.Movimenti;
    modulo_.AggiungiMovimento(righe);
    Conto(righe.last(), cliente ? dati.ContoCliente : dati.ContoFornitore);
    righe.last().DareAvere = causale.DaCliFor;
    righe.last().ImportoTotale = dati.Totale;
    // The causal decides where the counterpart comes from: either one row on the account set for
    // the party, or the rows that the causal's own accounts produce.
    if (causale.MovimentaCPartita != 0) {
        modulo_.AggiungiMovimento(righe);
        Conto(righe.last(), cliente ? dati.ContropartitaCliente : dati.ContropartitaFornitore);
        righe.last().DareAvere = IntraLatoOpposto(causale.DaCliFor);
        righe.last().ImportoTotale = dati.Imponibile;
    } else {
        // The number of rows before the call marks where the causal's rows begin, so the loop
        // decodes just these; the party row has been through Conto already. Conto copies the text
        // before it overwrites the field, so a row can be given its own account.
        const int prima = righe.size();
        modulo_.AggiungiMovimentiCausale(righe, causale, dati.Totale, dati.Imponibile, dati.Imponibile);
        for (int i = prima; i < righe.size(); ++i)
            Conto(righe[i], righe[i].Conto);
    }
    const double iva = dati.Iva();
    modulo_.AggiungiMovimento(righe);
    // The reference points into the list, so no row may be added while it is in use; this is why
    // the VAT row comes last.
    TPNotaMov& rigaIva = righe.last();
    // The VAT row is added even when there is no tax, because it carries the taxable amount and
    // the VAT code. It gets an account only from one cent up: 0.01 passes the threshold, 0.00 does
    // not.
    if (iva > 0.009)
        Conto(rigaIva, cliente ? dati.ContoCParVendita : dati.ContoCParAcquisto);
    rigaIva.DareAvere = cliente ? dati.SegnoCParVendita : dati.SegnoCParAcquisto;
    rigaIva.Imponibile = dati.Imponibile;
    rigaIva.CodiceIva = cliente ? dati.CodIvaCliente : dati.CodIvaFornitore;
    rigaIva.Imposta = iva;
    return registrazione;
}

TRegistrazione TRegistrazioniIntra::Acquisto(const TDatiFtIntra& dati)
{
    return Fattura(dati, false);
}

TRegistrazione TRegistrazioniIntra::Vendita(const TDatiFtIntra& dati)
{
    return Fattura(dati, true);
}

// Builds the transfer that moves the amounts between the parties. For an invoice of 122 with 100
// taxable it debits the supplier 22 and the first account of the sale causal 100, and credits the
// customer 122, so the sides balance. The customer's row must stay third and last: CercaGiro takes
// it with last() and looks for it in the database as NRIGA=3.
TRegistrazione TRegistrazioniIntra::Giro(const TDatiFtIntra& dati)
{
    TRegistrazione registrazione;
    TPNota& pnota = registrazione.PNota;
    modulo_.ResetPNota(pnota);
    pnota.DataRegistrazione = dati.DataRegistrazione;
    pnota.Esercizio = "C";
    pnota.Causale = dati.Giro.Codice;
    // CercaGiro searches for this same text. Changing it in one place only would leave giros
    // already stored unfound.
    pnota.DescrizioneSupplementare = "GIRO CONTO";
    pnota.Importo = dati.Totale;
    pnota.Cambio = dati.Cambio;
    pnota.Divisa = dati.Divisa;

    // The table below gives the sides of an invoice; for a credit note each one is turned round,
    // so the supplier is credited and the customer debited.
    const bool nota = dati.Tipo == 'N';
    const struct {
        QString conto;
        const char* fattura;
        double importo;
    } righe[] = {{dati.ContoFornitore, "D", dati.Iva()}, {dati.Vendita.Conti[0].Conto, "D", dati.Imponibile},
        {dati.ContoCliente, "A", dati.Totale}};
    for (const auto& riga : righe) {
        modulo_.AggiungiMovimento(registrazione.Movimenti);
        TPNotaMov& movimento = registrazione.Movimenti.last();
        Conto(movimento, riga.conto);
        movimento.DareAvere = nota ? IntraLatoOpposto(riga.fattura) : QString(riga.fattura);
        movimento.ImportoTotale = riga.importo;
    }
    return registrazione;
}

// Returns the matching registration with the lowest internal code, or an Esistente whose Codice is
// still 0, which Esegui reads as not yet written. colonnaSoggetto is pasted into the statement,
// since a parameter can't stand for a column; it must be a name fixed in the code, as the two that
// Esegui passes are.
TRegistrazioniIntra::Esistente TRegistrazioniIntra::CercaFattura(
    const TCausale& causale, const char* colonnaSoggetto, const QString& soggetto, const TDatiFtIntra& dati)
{
    Esistente esistente;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(modulo_.Hub().IBDatabase1, 0);
    Query query(&modulo_.Hub().IBDatabase1, transazione.get());
    query.SetSQL({"SELECT FIRST 1", "  CODICEINTERNO,", "  NPROTOCOLLO,", "  IMPORTO,", "  IMPONIBILE", "FROM", "  PNOTA",
        "WHERE", "  CAUSALE=:CAUSALE", "  AND", QString("  %1=:SOGGETTO").arg(colonnaSoggetto), "  AND",
        "  NDOCUMENTO=:NUMERO", "  AND", "  DATADOCUMENTO=:DATA", "ORDER BY", "  CODICEINTERNO"});
    query.ParamByName("CAUSALE").SetInt64(causale.Codice.toLongLong());
    query.ParamByName("SOGGETTO").SetString(soggetto);
    query.ParamByName("NUMERO").SetString(dati.NDocumento);
    query.ParamByName("DATA").SetDate(dati.DataDocumento);
    query.Open();
    if (!query.Eof()) {
        esistente.Codice = query.FieldByName("CODICEINTERNO").AsInt64();
        esistente.Protocollo = query.FieldByName("NPROTOCOLLO").AsInteger();
        esistente.Importo = query.FieldByName("IMPORTO").AsFloat();
        esistente.Imponibile = query.FieldByName("IMPONIBILE").AsFloat();
    }
    return esistente;
}

TRegistrazioniIntra::Esistente TRegistrazioniIntra::CercaGiro(const TDatiFtIntra& dati, qint64 dopo)
{
    // The giro carries no document: it is the giro of this invoice when it
    // follows the invoice's sale registration, on its date, closing the
    // customer's account for the invoice's total.
    const TRegistrazione giro = Giro(dati);
    // Building the giro anew gives the customer's account as Conto decodes it and the side already
    // turned for a credit note, so the search uses the very values that the writer would be given.
    const TPNotaMov& cliente = giro.Movimenti.last();
    Esistente esistente;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(modulo_.Hub().IBDatabase1, 0);
    Query query(&modulo_.Hub().IBDatabase1, transazione.get());
    query.SetSQL({"SELECT FIRST 1", "  A.CODICEINTERNO", "FROM", "  PNOTA A", "WHERE", "  A.CAUSALE=:CAUSALE", "  AND",
        "  A.DATAREGISTRAZIONE=:DATA", "  AND", "  A.DESCRIZIONESUPPLEMENTARE='GIRO CONTO'", "  AND",
        "  A.CODICEINTERNO>:DOPO", "  AND", "  EXISTS(SELECT 1 FROM PNOTAMOV B WHERE B.CODICEREGISTRAZIONE=A.CODICEINTERNO",
        "    AND B.NRIGA=3 AND B.CONTO=:CONTO AND B.DAREAVERE=:LATO",
        "    AND B.IMPORTOTOTALE BETWEEN :MINIMO AND :MASSIMO)", "ORDER BY", "  A.CODICEINTERNO"});
    query.ParamByName("CAUSALE").SetInt64(dati.Giro.Codice.toLongLong());
    query.ParamByName("DATA").SetDate(dati.DataRegistrazione);
    query.ParamByName("DOPO").SetInt64(dopo);
    query.ParamByName("CONTO").SetString(cliente.Conto);
    query.ParamByName("LATO").SetString(cliente.DareAvere);
    // The amount is searched as a range because the column holds floating point: a total of 122
    // accepts 121.995 to 122.005.
    query.ParamByName("MINIMO").SetFloat(dati.Totale - IntraTolleranza);
    query.ParamByName("MASSIMO").SetFloat(dati.Totale + IntraTolleranza);
    query.Open();
    // Only the code is filled in. Protocol and amounts stay at 0, as the caller just needs to know
    // whether a giro exists.
    if (!query.Eof())
        esistente.Codice = query.FieldByName("CODICEINTERNO").AsInt64();
    return esistente;
}

// Computes the instalments from the supplier's payment, the document date, the total and the tax,
// and inserts one row for each under a single commit. Returns how many were written; 0 means that
// the payment yields none, which is not an error.
int TRegistrazioniIntra::ScriviScadenze(const TDatiFtIntra& dati)
{
    ArrayOfScadenze rate;
    {
        // The block ends the module's life as soon as the instalments are computed, before the
        // insert is prepared.
        TDataModuleViduRozF scadenze(modulo_.HubCell());
        scadenze.CalcolaScadenzeLight(dati.PagamentoFornitore.toInt(), rate, dati.DataDocumento, dati.Totale, dati.Iva());
    }
    if (rate.isEmpty())
        return 0;

    TTabXForm& hub = modulo_.Hub();
    Query insert(&hub.IBDatabase1, &hub.IBTransaction1);
    insert.SetSQL({"INSERT INTO SCADFOR(", "  CODICEINTERNO,", "  DATADOCUMENTO,", "  NUMERODOCUMENTO,",
        "  LINEADOCUMENTO,", "  NUMERORATA,", "  CODICEPERSONA,", "  TOTALERATE,", "  DATASCADENZA,",
        "  CODICEPAGAMENTO,", "  TIPOPAGAMENTO,", "  IMPORTORATA,", "  IMPORTODOCUMENTO,", "  CODICEBANCAAPPOGGIO,",
        "  DESCRIZIONEBANCA,", "  CODICEBANCAABI,", "  CODICESPORTELLOCAB,", "  NCONTOCORRENTE,",
        "  EMESSARICHIESTAPAGAMENTO,", "  PAGATO,", "  CODICENSBANCA,", "  CONTABILIZZATO,", "  TIPODOC,", "  CIN,",
        "  CODICEIBAN", ")", "VALUES(", "  GEN_ID(CODICEINTERNOSCADFORCOUNTER,1),", "  :DATADOCUMENTO,",
        "  :NUMERODOCUMENTO,", "  'NO LINEA',", "  :NUMERORATA,", "  :CODICEPERSONA,", "  :TOTALERATE,",
        "  :DATASCADENZA,", "  :CODICEPAGAMENTO,", "  :TIPOPAGAMENTO,", "  :IMPORTORATA,", "  :IMPORTODOCUMENTO,",
        "  :CODICEBANCAAPPOGGIO,", "  :DESCRIZIONEBANCA,", "  :CODICEBANCAABI,", "  :CODICESPORTELLOCAB,",
        "  :NCONTOCORRENTE,", "  0,", "  0,", "  :CODICENSBANCA,", "  0,", "  :TIPODOC,", "  :CIN,", "  :CODICEIBAN",
        ")"});
    // The statement is prepared once and the values common to all the instalments are bound here.
    // The loop then changes only the number, the due date and the amount, so a column that varies
    // by instalment must be bound inside it.
    insert.Prepare();
    insert.ParamByName("DATADOCUMENTO").SetDate(dati.DataDocumento);
    insert.ParamByName("NUMERODOCUMENTO").SetString(ApiceInAccento(dati.NDocumento));
    insert.ParamByName("CODICEPERSONA").SetString(dati.Fornitore);
    insert.ParamByName("TOTALERATE").SetInteger(rate.size());
    IntraIntero(insert.ParamByName("CODICEPAGAMENTO"), dati.PagamentoFornitore);
    IntraIntero(insert.ParamByName("TIPOPAGAMENTO"), dati.TipoPagamentoFornitore);
    insert.ParamByName("IMPORTODOCUMENTO").SetFloat(dati.Imponibile);
    insert.ParamByName("CODICEBANCAAPPOGGIO").SetValue(dati.CodiceBanca);
    IntraTesto(insert.ParamByName("DESCRIZIONEBANCA"), dati.DescrizioneBanca);
    IntraTesto(insert.ParamByName("CODICEBANCAABI"), dati.CodiceBancaAbi);
    IntraTesto(insert.ParamByName("CODICESPORTELLOCAB"), dati.CodiceSportelloCab);
    IntraTesto(insert.ParamByName("NCONTOCORRENTE"), dati.NContoCorrente);
    insert.ParamByName("CODICENSBANCA").SetValue(dati.NsBanca);
    insert.ParamByName("TIPODOC").SetInteger(dati.Tipo == 'N' ? 1 : 0);
    IntraTesto(insert.ParamByName("CIN"), dati.Cin);
    IntraTesto(insert.ParamByName("CODICEIBAN"), dati.CodiceIban);
    try {
        for (const TScadenza& rata : rate) {
            insert.ParamByName("NUMERORATA").SetInteger(rata.NUMERORATA);
            insert.ParamByName("DATASCADENZA").SetDate(rata.DATASCADENZA);
            insert.ParamByName("IMPORTORATA").SetFloat(rata.IMPORTORATA);
            insert.ExecQuery();
        }
        // The commit makes the rows permanent but keeps the transaction open, so the sale and the
        // giro can go on through the same IBTransaction1.
        hub.IBTransaction1.CommitRetaining();
    } catch (...) {
        // The instalments go in together or not at all.
        if (hub.IBTransaction1.Active())
            hub.IBTransaction1.RollbackRetaining();
        // Passed on after the rollback, so that Esegui shows the message and stops before the
        // sale.
        throw;
    }
    return rate.size();
}

// The list of what stays stored is added only when there is one: if the purchase itself can't be
// saved, the user sees just the error.
void TRegistrazioniIntra::Errore(const QString& testo, const std::exception& error)
{
    QString messaggio = testo + "\r" + IntraMessaggio(error);
    if (!scritto_.isEmpty())
        messaggio += "\r\rRestano memorizzati: " + scritto_.join("; ")
            + ".\rPremendo di nuovo OK vengono scritti solo i movimenti mancanti.";
    Dialogs().ShowMessage(MessageKind::Error, messaggio);
}

// Can be called again on the same object after a failure, so the results of the run before are
// cleared first. Every step that fails shows its message and returns at once, and the steps after
// it are left for the next run.
bool TRegistrazioniIntra::Esegui(const TDatiFtIntra& dati)
{
    scritto_.clear();
    CodiceInternoAcquisto.clear();
    TTabXForm& hub = modulo_.Hub();
    const QString fattura = "Attenzione: la fattura n° " + QM + dati.NDocumento + QM + " del " + DateToStr(dati.DataDocumento)
        + " del fornitore " + QM + dati.Fornitore + QM;

    // What an earlier run for this invoice left in the database.
    Esistente acquisto = CercaFattura(dati.Acquisto, "CODICEFORNITORE", dati.Fornitore, dati);
    Esistente vendita = CercaFattura(dati.Vendita, "CODICECLIENTE", dati.Cliente, dati);
    // Amounts are compared before anything is written. If the sale is on file for 122 and the form
    // now says 125, the run stops here, so the missing registrations are not added with amounts
    // that disagree with the stored one.
    for (const Esistente* esistente : {&acquisto, &vendita}) {
        if (esistente->Codice != 0
            && (!IntraUguale(esistente->Importo, dati.Totale) || !IntraUguale(esistente->Imponibile, dati.Imponibile))) {
            Dialogs().ShowMessage(MessageKind::Warning,
                fattura + " risulta già registrata con importi diversi (cod.int. " + QString::number(esistente->Codice) + ")");
            return false;
        }
    }
    // The giro is looked for only when the sale exists, because the search accepts only codes
    // greater than the sale's.
    Esistente giro;
    if (vendita.Codice != 0)
        giro = CercaGiro(dati, vendita.Codice);
    if (acquisto.Codice != 0 && vendita.Codice != 0 && giro.Codice != 0) {
        Dialogs().ShowMessage(MessageKind::Warning,
            fattura + " risulta già registrata (cod.int. " + QString::number(acquisto.Codice) + ")");
        return false;
    }

    const auto registrata = [this](const QString& nome, qint64 codice, int32_t protocollo) {
        scritto_ << QString("registrazione %1 cod.int. %2%3")
                        .arg(nome)
                        .arg(codice)
                        .arg(protocollo > 0 ? QString(" (prot. %1)").arg(protocollo) : QString());
    };

    // The registrations are built and the instalments looked up before the first write, so an
    // exception in this preparation leaves the database as it was.
    TRegistrazione registrazioneAcquisto = Acquisto(dati);
    const bool generaRate = !dati.PagamentoFornitore.isEmpty()
        && !VerificaEsistenzaScadFor(hub, DateToStr(dati.DataDocumento), dati.NDocumento, dati.Fornitore);
    TRegistrazione registrazioneVendita = Vendita(dati);
    TRegistrazione registrazioneGiro = Giro(dati);
    TScriviDBRegistrazione scrittore(hub.IBTransaction1, modulo_);

    if (acquisto.Codice == 0) {
        try {
            scrittore.Scrivi(registrazioneAcquisto);
        } catch (const std::exception& error) {
            Errore("Errore interno durante il salvataggio della registrazione fornitore:", error);
            return false;
        }
        // After Scrivi the header holds the internal code. Copying it to acquisto lets the steps
        // below treat a registration just written and one found earlier in the same way.
        acquisto.Codice = registrazioneAcquisto.PNota.CodiceInterno;
    }
    // Set as soon as the purchase exists, so the caller can read the code even when a later step
    // fails.
    CodiceInternoAcquisto = QString::number(acquisto.Codice);
    // A causal without a VAT register passes the form's checks: its
    // registration has no protocol to be given, rather than a posting that
    // stops after it every time.
    const auto conRegistro = [](const TCausale& causale) {
        return !causale.TipoRegistroIva.isEmpty() && causale.NRegistroIva != 0;
    };
    // A protocol of 0 covers both a registration just written and one that an earlier run saved
    // without getting its number; an existing number is kept.
    if (acquisto.Protocollo == 0 && conRegistro(dati.Acquisto)) {
        try {
            acquisto.Protocollo
                = modulo_.AssegnaNProtocolloPNota(CodiceInternoAcquisto, dati.Acquisto.NumeroProtocollo, hub.IBTransaction1);
        } catch (const std::exception& error) {
            // Listed before the message is shown, since the registration is stored even though its
            // number is missing.
            registrata("fornitore", acquisto.Codice, 0);
            Errore("Anomalia durante la gestione del n° protocollo della registrazione fornitore:", error);
            return false;
        }
    }
    registrata("fornitore", acquisto.Codice, acquisto.Protocollo);

    if (generaRate) {
        try {
            if (const int n = ScriviScadenze(dati))
                scritto_ << QString("%1 scadenze fornitore").arg(n);
        } catch (const std::exception& error) {
            Errore("Errore interno durante il salvataggio delle scadenze fornitore:", error);
            return false;
        }
    }

    if (vendita.Codice == 0) {
        try {
            scrittore.Scrivi(registrazioneVendita);
        } catch (const std::exception& error) {
            Errore("Errore interno durante il salvataggio della registrazione cliente:", error);
            return false;
        }
        vendita.Codice = registrazioneVendita.PNota.CodiceInterno;
    }
    // The same rule as for the purchase, with the register of the sale causal: each registration
    // is numbered on its own, so one may have a protocol while the other has none.
    if (vendita.Protocollo == 0 && conRegistro(dati.Vendita)) {
        try {
            vendita.Protocollo = modulo_.AssegnaNProtocolloPNota(
                QString::number(vendita.Codice), dati.Vendita.NumeroProtocollo, hub.IBTransaction1);
        } catch (const std::exception& error) {
            registrata("cliente", vendita.Codice, 0);
            Errore("Anomalia durante la gestione del n° protocollo della registrazione cliente:", error);
            return false;
        }
    }
    registrata("cliente", vendita.Codice, vendita.Protocollo);

    // The giro gets no protocol and is the last write, so its success needs no entry in scritto_:
    // no error message can follow it.
    try {
        scrittore.Scrivi(registrazioneGiro);
    } catch (const std::exception& error) {
        Errore("Errore interno durante il salvataggio della registrazione giro conto:", error);
        return false;
    }
    return true;
}

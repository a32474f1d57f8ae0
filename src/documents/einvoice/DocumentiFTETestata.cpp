// Composition of an issued sales invoice as an electronic invoice: the
// header, the transmitter, the two parties and the linked foreign invoice
// named in its text rows. The rows, summaries and payments follow in
// DocumentiFTERighe.cpp, on the same query.

#include "documents/einvoice/DocumentiFTE.h"

#include <QRegularExpression>

#include "documents/einvoice/ComposizioneFTE.h"
#include "documents/einvoice/FTElettroniche.h"
#include "platform/format/Formats.h"
#include "session/Utilita.h"

namespace {

const QString kIdFiscaleExtraUE = "OO 99999999999";

// The header row, or empty values when the invoice (or its customer) is
// missing: then every value reads as empty or zero.
class TestataFTE {
public:
    explicit TestataFTE(Query& query) : query_(query) { }
    QString Testo(const QString& campo) const { return Nullo(campo) ? QString() : query_.FieldByName(campo).AsString(); }
    double Numero(const QString& campo) const { return Nullo(campo) ? 0 : query_.FieldByName(campo).AsFloat(); }
    QDate Data(const QString& campo) const { return Nullo(campo) ? QDate() : query_.FieldByName(campo).AsDate(); }

private:
    bool Nullo(const QString& campo) const { return query_.Eof() || query_.FieldByName(campo).IsNull(); }
    Query& query_;
};

// The text of a tag "<NAME: text>" of the note, taken out of the note with
// its tag. The name is matched in any letter case; a tag left without its
// ">" runs to the end of the note.
QString EstraiTagNota(QString& nota, const QString& tag)
{
    const qsizetype inizioTag = nota.indexOf(tag, 0, Qt::CaseInsensitive);
    if (inizioTag < 0)
        return {};
    const qsizetype inizio = inizioTag + tag.size();
    const qsizetype chiusura = nota.indexOf(u'>', inizio);
    const qsizetype fine = chiusura < 0 ? nota.size() : chiusura;
    const QString testo = nota.mid(inizio, fine - inizio);
    nota.remove(inizioTag, (chiusura < 0 ? fine : chiusura + 1) - inizioTag);
    return testo;
}

int TipoDocumentoFTE(const QString& fatturaNotaCredito)
{
    if (fatturaNotaCredito == "N")
        return 4;
    // The credit note is "N" only; TD04 written out is an ordinary invoice.
    const int tipo = fatturaNotaCredito == "TD04" ? 0 : TipoDocumentoDaCodice(fatturaNotaCredito);
    return tipo > 0 ? tipo : 1;
}

// The country of a party. Spain's code also marks Italian parties recorded
// through their foreign identifier, told apart by the identifier and the
// country's name.
QString NazioneFTE(const QString& codicePaese, const QString& pi, const QString& piEstera, const QString& nazione)
{
    if (codicePaese != "ES")
        return codicePaese;
    if (!pi.isEmpty())
        return "IT";
    if (piEstera.left(2).toUpper() != "IT")
        return "ES";
    return nazione.toUpper().contains("SPAGNA") ? "ES" : "IT";
}

// The invoice keeps the code of its currency in the currency table, the
// format wants its ISO code: euro only when the invoice names no currency.
// A currency the table does not know, or knows without a well-formed ISO
// code, stops the composition: written as euro, a foreign amount would be
// billed in the wrong money.
QString DivisaFTE(const TestataFTE& t, const QString& documento)
{
    const QString valuta = t.Testo("CODICEVALUTA");
    if (valuta.isEmpty())
        return "EUR";
    static const QRegularExpression iso("^[A-Z]{3}$");
    const QString codice = t.Testo("DIVISA").trimmed().toUpper();
    if (iso.match(codice).hasMatch())
        return codice;
    if (t.Testo("VALUTATROVATA").isEmpty())
        throw EAvviso(QString("%1: la valuta %2 non esiste nella tabella delle valute").arg(documento, valuta));
    throw EAvviso(QString("%1: la valuta %2 \"%3\" non ha un codice ISO di tre lettere (codice ISO: \"%4\"), "
                          "necessario alla fattura elettronica")
                      .arg(documento, valuta, t.Testo("DESCRIZIONEVALUTA"), t.Testo("DIVISA")));
}

bool CapNumerico(const QString& cap)
{
    int valore = 0;
    return cap.size() == 5 && TryStrToInt(cap, valore);
}

// A party from the columns a customer and a supplier name alike, read by
// column name.
template <typename Parte, typename Colonna>
void AnagraficaFTE(Parte& parte, const Colonna& colonna)
{
    parte.IdCodice = colonna("PIESTERA").isEmpty() ? colonna("PI") : colonna("PIESTERA");
    parte.CodiceFiscale = colonna("CF");
    parte.Denominazione = colonna("RAGSOC");
    parte.Nome = colonna("PFNOME");
    parte.Cognome = colonna("PFCOGNOME");
    parte.Indirizzo = colonna("INDIRIZZO");
    parte.NumeroCivico = colonna("NUMEROCIVICO");
    parte.CAP = colonna("CAP");
    parte.Comune = colonna("CITTA");
    parte.Provincia = colonna("PROVINCIA");
    parte.Nazione = NazioneFTE(colonna("CODICEPAESE"), colonna("PI"), colonna("PIESTERA"), colonna("NAZIONE"));
}

} // namespace

std::unique_ptr<TFTE_Documento> TDocumentiFTE::ComponiFatturaElettronica(const QString& id, const QString& codiceSessione)
{
    auto documento = std::make_unique<TFTE_Documento>();
    TFTE_Documento& d = *documento;
    ComposizioneFTE c;
    c.id = id.trimmed();
    c.codiceSessione = codiceSessione.trimmed();

    auto flag = [this](const char* nome) { return doc_.ValoreTabX(nome, false) == "1"; };
    auto testo = [this](const char* nome) { return doc_.ValoreTabX(nome, false); };
    d.QualificaRigheDescrittive = flag("FTE_QualificaRigheDescr");
    d.BloccoNatureObsolete = StrToIntDef(testo("FTE_DisabBloccoNatureObsolete"), 0) == 0;
    c.disabilitaRifDDT = flag("FTE_DisabilitaExpRifDDT");
    c.abilitaRifOrdine = flag("FTE_AbilitaExpRifOrd");
    c.abilitaRifOrdineCIG = flag("FTE_AbilitaExpRifOrdCIG");
    c.abilitaRifFattura = flag("FTE_AbilitaExpRifFatt");
    c.disabilitaRigheDescrittive = flag("FTE_DisabilitaExpRigheDescr");
    c.tipoCodiceDaCliente = flag("FTE_PersTipoCodArt");
    c.riferimentoRidotto = StrToIntDef(testo("FTE_TipoDecodificaIVA"), 1) == 0;
    c.escludiCodiceArticolo = flag("FTE_EscludiCodArt");
    c.opzioneLetteraIntento = StrToIntDef(testo("FTE_OpzLetteraIntento"), 0);
    const bool idExtraUE = flag("FTE_PIAutomaticaCliExtraUE");

    // Reads only: whatever the call leaves pending is discarded.
    Transaction transazione(&hub_->IBDatabase1);
    transazione.SetParams({"isc_tpb_read", "isc_tpb_concurrency", "isc_tpb_nowait"});
    Query query(&hub_->IBDatabase1, &transazione);

    d.Trasmittente.IdPaese = testo("FTE_NazioneCedente");
    d.Trasmittente.IdCodice = testo("FTE_CFCedente");
    d.Trasmittente.Telefono = testo("FTE_TelefonoCedente");
    d.Trasmittente.Email = testo("FTE_EmailCedente");

    QStringList cedenteDiverso;
    for (const char* colonna : {"CF", "PI", "PIESTERA", "RAGSOC", "PFCOGNOME", "PFNOME", "INDIRIZZO", "NUMEROCIVICO",
             "CITTA", "CAP", "PROVINCIA", "CODICEPAESE", "NAZIONE", "REGIMEFISCALE"})
        cedenteDiverso << QString("F.%1 AS CEDPRESTDIFF_%1").arg(colonna);
    query.SetSQL(QStringList{
        "SELECT A.DATADOCUMENTO, A.NDOCUMENTO, A.PROGRESSIVOFTELETTRONICA, A.TOTALEDOCUMENTO, B.CF, B.PI, B.PIESTERA,",
        "B.RAGSOC, B.PFCOGNOME, B.PFNOME, B.INDIRIZZO, B.NUMEROCIVICO, B.CITTA, B.CAP, B.PROVINCIA, B.CODICEPAESE,",
        "B.NAZIONE, B.PEC_PERFATTURAELETTRONICA, B.SDI_PERFATTURAELETTRONICA, C.FATTURANOTACREDITO,",
        "A.DIVISA AS CODICEVALUTA, G.CODICE AS VALUTATROVATA, G.DESCRIZIONE AS DESCRIZIONEVALUTA,",
        "G.CODICEISO AS DIVISA, A.TIPODOCUMENTO, COALESCE(A.SPESEBANCARIE,0) AS SPESEBANCARIE,",
        "COALESCE(A.SPESETRASPORTO,0) AS SPESETRASPORTO, COALESCE(A.SPESEIMBALLO,0) AS SPESEIMBALLO,",
        "COALESCE(A.PERCSCONTO,0) AS PERCSCONTO, A.NOTE, B.TIPOPERSONA_RITACC, A.PERCRITACC, A.RITACC,",
        "A.CAUSALEPAG_RITACC, A.BOLLO, COALESCE(A.ARTICOLO15A,0) AS ARTICOLO15A,",
        "COALESCE(A.ARTICOLO15B,0) AS ARTICOLO15B, B.INFO13, COALESCE(A.ARROTONDAMENTO,0) AS ARROTONDAMENTO,",
        "COALESCE(A.PERCENASARCO,0) AS PERCENASARCO, COALESCE(A.ENASARCO,0) AS ENASARCO, D.TESTOINTEGRATIVOFE,",
        "A.IDFATTURARIF, E.DATADOCUMENTO AS DATAFATTURACOLLEGATA, E.NDOCUMENTO AS NUMEROFATTURACOLLEGATA,",
        "A.PROTOCOLLOESAGENZIAENTRATE, A.CODICECLIENTE,",
        cedenteDiverso.join(", ") + ",",
        "A.CEDENTE_PREST_DIVERSO, A.SCONTOMAGGIORAZIONE, A.DATAPROTESAGENZIAENTRATE, A.TIPOREGIMPOSTAADEBITOTD22,",
        "D.CODICEIVAART15",
        "FROM FATTURE A INNER JOIN CLIENTI B ON A.CODICECLIENTE=B.CODICE",
        "LEFT JOIN TIPIDOC C ON A.LINEA=C.LINEA AND A.TIPODOCUMENTO=C.TIPODOCUMENTO",
        "LEFT JOIN LINEE D ON A.LINEA=D.NOME",
        "LEFT JOIN FATTURE E ON A.IDFATTURARIF=E.ID",
        "LEFT JOIN FORNITO F ON A.CEDENTE_PREST_DIVERSO=F.CODICE",
        "LEFT JOIN DIVISE G ON A.DIVISA=G.CODICE",
        "WHERE A.ID=:ID"});
    query.ParamByName("ID").SetString(c.id);
    query.Open();
    const TestataFTE t(query);

    d.ProgressivoInvio = static_cast<qint32>(t.Numero("PROGRESSIVOFTELETTRONICA"));
    c.documento = QString("Documento %1 %2 del %3")
                      .arg(t.Testo("TIPODOCUMENTO"), t.Testo("NDOCUMENTO"), DateToStr(t.Data("DATADOCUMENTO")));
    c.codiceCliente = t.Testo("CODICECLIENTE");
    c.cliente = t.Testo("RAGSOC").trimmed().isEmpty() ? (t.Testo("PFNOME") + " " + t.Testo("PFCOGNOME")).trimmed()
                                                      : t.Testo("RAGSOC");
    d.Divisa = DivisaFTE(t, c.documento);
    d.Data = t.Data("DATADOCUMENTO");
    d.Numero = t.Testo("NDOCUMENTO");
    if (t.Numero("PERCRITACC") > 0 || t.Numero("RITACC") != 0) {
        d.TipoRitenuta = TipoRitenutaDaCodice(t.Testo("TIPOPERSONA_RITACC"));
        d.ImportoRitenuta = t.Numero("RITACC");
        d.AliquotaRitenuta = t.Numero("PERCRITACC");
        d.CausalePagamento = CausalePagamentoDaCodice(t.Testo("CAUSALEPAG_RITACC"));
    }
    if (t.Testo("BOLLO") == "Bollo") {
        d.BolloVirtuale = true;
        d.ImportoBollo = 2.00;
    }
    d.Arrotondamento = t.Numero("ARROTONDAMENTO");
    d.ImportoEnasarco = t.Numero("ENASARCO");
    d.AliquotaEnasarco = t.Numero("PERCENASARCO");
    d.ScontoMaggiorazione = t.Numero("SCONTOMAGGIORAZIONE");

    c.note = t.Testo("NOTE");
    d.Causale = EstraiTagNota(c.note, "<XML.CAUSALE: ");
    d.TipoDocumento = c.tipoDocumento = TipoDocumentoFTE(t.Testo("FATTURANOTACREDITO"));

    c.protocolloLetteraIntento = t.Testo("PROTOCOLLOESAGENZIAENTRATE");
    c.dataLetteraIntento = t.Data("DATAPROTESAGENZIAENTRATE");
    if (!c.protocolloLetteraIntento.isEmpty() && (c.opzioneLetteraIntento == 0 || c.opzioneLetteraIntento == 2))
        d.DicituraLetteraIntento = doc_.ComponiDicituraLettEs(t.Testo("CODICECLIENTE"), c.protocolloLetteraIntento,
            c.dataLetteraIntento.isValid() ? DateToStr(c.dataLetteraIntento) : QString());

    c.idFatturaRif = t.Testo("IDFATTURARIF");
    c.numeroFatturaCollegata = t.Testo("NUMEROFATTURACOLLEGATA");
    c.dataFatturaCollegata = t.Data("DATAFATTURACOLLEGATA");
    if (c.tipoDocumento >= 7 && c.tipoDocumento <= 9) {
        if (!c.idFatturaRif.isEmpty()) {
            d.DataFatturaCollegata = c.dataFatturaCollegata;
            d.NumeroFatturaCollegata = c.numeroFatturaCollegata;
        }
        d.ElementiRettificati = EstraiTagNota(c.note, "<ELEMENTI_RETTIFICATI: ");
    }

    TFTE_Cessionario& b = d.Cessionario;
    AnagraficaFTE(b, [&t](const char* colonna) { return t.Testo(colonna); });
    if (b.Nazione != "IT" && !CapNumerico(b.CAP)) {
        // A foreign postal code the format cannot hold stays with the address.
        if (!b.CAP.isEmpty())
            b.Indirizzo = b.CAP + " " + b.Indirizzo;
        b.CAP = "00000";
    }
    if (!PaeseUE(b.Nazione) && idExtraUE)
        b.IdCodice = kIdFiscaleExtraUE;
    // Taken as stored: a code changed here would send the invoice to another
    // channel or to the buyer's reserved area.
    b.CodiceDestinatario = t.Testo("SDI_PERFATTURAELETTRONICA");
    if (!b.CodiceDestinatario.isEmpty() && !CodiceDestinatarioValidoFTE(b.CodiceDestinatario))
        throw EAvviso(QString("%1: il codice destinatario (SDI_PERFATTURAELETTRONICA) \"%2\" del cliente %3 \"%4\" non "
                              "è valido: servono 6 o 7 lettere maiuscole o cifre")
                          .arg(c.documento, b.CodiceDestinatario, c.codiceCliente, c.cliente));
    b.PECDestinatario = t.Testo("PEC_PERFATTURAELETTRONICA");

    const QString tagEmittente = "<TD16EMITTENTE_COME_CEDENTE>";
    const bool emittenteComeCedente = c.note.contains(tagEmittente);
    c.note.remove(tagEmittente);
    const QString codiceCedenteDiverso = t.Testo("CEDENTE_PREST_DIVERSO");
    const bool autofattura = c.tipoDocumento >= 10 && c.tipoDocumento <= 14; // TD20, TD16 to TD19
    const bool td22o23 = c.tipoDocumento == 16 || c.tipoDocumento == 17;
    TFTE_Cedente& s = d.Cedente;
    if (!emittenteComeCedente && (autofattura || (td22o23 && !codiceCedenteDiverso.isEmpty()))) {
        auto f = [&t](const char* colonna) { return t.Testo(QString("CEDPRESTDIFF_") + colonna); };
        AnagraficaFTE(s, f);
        if (s.Nazione != "IT" && s.CAP.size() != 5)
            s.CAP = "00000";
        if (!PaeseUE(s.Nazione) && idExtraUE)
            s.IdCodice = kIdFiscaleExtraUE;
        s.RegimeFiscale = RegimeFiscaleDaCodice(f("REGIMEFISCALE"));
    } else {
        s.IdCodice = testo("FTE_PICedente");
        s.CodiceFiscale = testo("FTE_CFCedente");
        s.Denominazione = testo("FTE_RagSocCedente");
        s.Nome = testo("FTE_NomeCedente");
        s.Cognome = testo("FTE_CognomeCedente");
        s.RegimeFiscale = RegimeFiscaleDaCodice(testo("FTE_RegimeFiscaleCedente"));
        s.Indirizzo = testo("FTE_IndirizzoCedente");
        s.NumeroCivico = testo("FTE_CivicoCedente");
        s.CAP = testo("FTE_CapCedente");
        s.Comune = testo("FTE_CittaCedente");
        s.Provincia = testo("FTE_ProvinciaCedente");
        s.Nazione = testo("FTE_NazioneCedente");
    }

    if (c.tipoDocumento == 12 || c.tipoDocumento == 13) { // TD17, TD18
        QDate data;
        QString numero, errore;
        if (RiconosciDatiFTEsteraColl(StrToIntDef(c.id, 0), data, numero, errore)) {
            d.DataFatturaEstera = data;
            d.NumeroFatturaEstera = numero;
        }
    }
    if (c.tipoDocumento == 16) {
        const QString regime = t.Testo("TIPOREGIMPOSTAADEBITOTD22");
        d.TipoRegImpostaTD22 = regime == "NellAnno" ? 1 : regime == "AnniPreced" ? 2 : 0;
    }

    c.testoIntegrativo = t.Testo("TESTOINTEGRATIVOFE");
    c.info13 = t.Testo("INFO13");
    c.speseBancarie = t.Numero("SPESEBANCARIE");
    c.speseTrasporto = t.Numero("SPESETRASPORTO");
    c.speseImballo = t.Numero("SPESEIMBALLO");
    c.percSconto = t.Numero("PERCSCONTO");
    c.articolo15A = t.Numero("ARTICOLO15A");
    c.articolo15B = t.Numero("ARTICOLO15B");
    c.codiceIvaArt15 = t.Testo("CODICEIVAART15");
    c.arrotondamento = t.Numero("ARROTONDAMENTO");
    c.enasarco = t.Numero("ENASARCO");
    c.percEnasarco = t.Numero("PERCENASARCO");
    query.Close();

    ComponiRigheFTE(c, d, query);
    transazione.Rollback();
    return documento;
}

void TDocumentiFTE::DividiTesto(const QString& testo, int larghezza, QStringList& lista)
{
    lista.clear();
    if (testo.isEmpty())
        return;
    // Every break becomes CR LF: a lone LF is dropped, a lone CR kept. The
    // line extractor stops at a NUL character as at the end of the text.
    QString t = testo;
    t.replace("\r\n", "\r");
    t.remove(u'\n');
    t.remove(QChar(u'\0'));
    t.replace("\r", "\r\n");
    const int lunghezza = static_cast<int>(t.size());
    int posizione = 0;
    for (;;) {
        QString riga;
        const int consumati = EstraiRigaTesto(t, riga, posizione, larghezza);
        lista << riga;
        posizione += consumati;
        // The extractor consumed exactly what it copied and reached the end:
        // the text ended inside this line. A break or a blank consumed at the
        // very end leaves one more (empty) line.
        const bool fineTesto = consumati == riga.size() && posizione >= lunghezza;
        if (fineTesto || posizione > lunghezza)
            return;
    }
}

bool TDocumentiFTE::RiconosciDatiFTEsteraColl(int id, QDate& data, QString& numero, QString& errore)
{
    numero.clear();
    errore.clear();
    data = QDate();

    QString descrizione;
    {
        Transaction transazione(&hub_->IBDatabase1);
        transazione.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
        Query query(&hub_->IBDatabase1, &transazione);
        query.SetSQL(QStringList{"SELECT FIRST 1 DESCRIZIONE FROM RIGHE", "WHERE CODICEFATTURA=:CODICEFATTURA",
            "AND DESCRIZIONE CONTAINING 'FT.NR.'", "ORDER BY NRIGA"});
        query.ParamByName("CODICEFATTURA").SetInteger(id);
        query.Open();
        const bool trovata = !query.Eof();
        if (trovata)
            descrizione = query.Fields(0).AsString();
        query.Close();
        transazione.Rollback();
        if (!trovata) {
            errore = "Riga testo con tag non trovata";
            return false;
        }
    }

    const QString maiuscola = descrizione.toUpper();
    const int inizioNumero = maiuscola.indexOf("FT.NR.") + 6;
    // "DEL" is looked for after the tag: a word such as "MODELLO" written
    // before the reference would otherwise be taken for the date's keyword.
    const int del = maiuscola.indexOf("DEL", inizioNumero);

    const int fineNumero = del >= 0 ? del : static_cast<int>(descrizione.size());
    for (int k = inizioNumero; k < fineNumero; ++k) {
        const QChar c = descrizione[k];
        if (c == u' ') {
            if (!numero.isEmpty())
                break;
            continue;
        }
        numero += c;
    }
    if (numero.isEmpty()) {
        errore = "Numero non trovato";
        return false;
    }

    QString testoData;
    if (del >= 0)
        for (int k = del + 3; k < maiuscola.size() && testoData.size() < 10; ++k)
            if (maiuscola[k] != u' ')
                testoData += maiuscola[k];
    if (testoData.isEmpty()) {
        errore = "Data non trovata";
        return false;
    }
    QDate letta;
    if (!TryStrToDate(testoData, letta)) {
        errore = "Data \"" + testoData + "\" non valida (deve essere espressa nel formato GG/MM/AAAA)";
        return false;
    }
    data = letta;
    return true;
}

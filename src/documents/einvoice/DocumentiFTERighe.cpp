// Composition of an electronic invoice, second half: the VAT summaries, the
// rows with their delivery-note, order and linked-invoice references, the
// rows the format needs for what the invoice keeps in its header (discount,
// charges, article 15, ENASARCO, notes), the taxes, the total and the
// payment details.

#include "documents/einvoice/DocumentiFTE.h"

#include <algorithm>

#include "documents/einvoice/ComposizioneFTE.h"
#include "documents/einvoice/FTElettroniche.h"
#include "platform/format/Formats.h"
#include "session/Utilita.h"

namespace {

constexpr int kNaturaN35 = 14;     // non-taxable against a letter of intent
constexpr int kModalitaBonifico = 5; // MP05

// The rows of the invoice, or of its print session.
struct SorgenteRigheFTE {
    // The main table always goes by the alias A, so one SELECT text serves both sources.
    QString tabella;
    QString condizione;
    QString ordine;
};

// An empty session code means the rows come from the stored invoice, otherwise from the print
// session. ChiaveRighe makes the same test and supplies the value for :CHIAVE, so the two must
// change together: an invoice id bound to the session condition would select the wrong rows or
// none.
SorgenteRigheFTE SorgenteRighe(const ComposizioneFTE& c)
{
    if (c.codiceSessione.isEmpty())
        return {"RIGHE", "A.CODICEFATTURA=:CHIAVE", "A.NRIGA"};
    // Row numbers are sorted within their page here, so the page must come first in the order.
    return {"ST_FT_R", "A.CODICESESSIONE=:CHIAVE", "A.NPAGINA, A.NRIGA"};
}

QString ChiaveRighe(const ComposizioneFTE& c)
{
    return c.codiceSessione.isEmpty() ? c.id : c.codiceSessione;
}

// A row the format needs for a value of the header: one unit at the price.
TFTE_Riga RigaImportoFTE(const QString& descrizione, double importo, const TFTE_RiepilogoIVA& riepilogo)
{
    // Quantity 1 with price and total both equal to the amount makes the row agree with itself,
    // for negative amounts too. The caller must still bring the summary it passes, or one like it,
    // up to date: nothing here changes a taxable amount.
    TFTE_Riga riga;
    riga.Descrizione = descrizione;
    riga.Quantita = 1;
    riga.PrezzoUnitario = riga.PrezzoTotale = importo;
    riga.AliquotaIVA = riepilogo.AliquotaIVA;
    riga.Natura = riepilogo.Natura;
    return riga;
}

// A row that only tells has no amount, yet it still gets a rate and a nature. They are borrowed
// from the first summary, so that the row does not introduce a rate the summaries lack.
TFTE_Riga RigaDescrittivaFTE(const QString& descrizione, const TFTE_RiepilogoIVA& primo)
{
    TFTE_Riga riga;
    riga.Descrizione = descrizione;
    riga.AliquotaIVA = primo.AliquotaIVA;
    riga.Natura = primo.Natura;
    riga.RigaDescrittiva = true;
    return riga;
}

// Call it after Natura is set, since the nature decides whether the letter is quoted. The protocol
// is enough by itself; the date is added only when it is valid.
void LetteraIntentoRiga(const ComposizioneFTE& c, TFTE_Riga& riga)
{
    if ((c.opzioneLetteraIntento == 0 || c.opzioneLetteraIntento == 1) && !c.protocolloLetteraIntento.isEmpty()
        && riga.Natura == kNaturaN35) {
        riga.ProtocolloLetteraIntento = c.protocolloLetteraIntento;
        if (c.dataLetteraIntento.isValid())
            riga.DataLetteraIntento = c.dataLetteraIntento;
    }
}

// The rows of a document with a row's article, description and price:
// the condition on the rows named by prefix, and the row's values for it.
QString StessoArticoloFTE(const QString& prefisso)
{
    // NULL and the empty string count as the same text, and a NULL price counts as 0. The four
    // parameters named here are those LegaArticoloFTE binds, so a field added to one must be added
    // to the other. A prefix has to include its dot, as in "A."; an empty one suits a query
    // without aliases.
    return "COALESCE(" + prefisso + "CODICEARTICOLO,'')=:CODICEARTICOLO AND COALESCE(" + prefisso
        + "ESTENSIONECODICE,'')=:ESTENSIONECODICE AND COALESCE(" + prefisso
        + "DESCRIZIONE,'')=:DESCRIZIONE AND COALESCE(" + prefisso + "PREZZOUNITARIO,0)=:PREZZOUNITARIO";
}

void LegaArticoloFTE(
    Query& query, const QString& codice, const QString& estensione, const QString& descrizione, double prezzo)
{
    query.ParamByName("CODICEARTICOLO").SetString(codice);
    query.ParamByName("ESTENSIONECODICE").SetString(estensione);
    query.ParamByName("DESCRIZIONE").SetString(descrizione);
    query.ParamByName("PREZZOUNITARIO").SetFloat(prezzo);
}

// The customer's order behind a delivery note's row: the order row with the
// same article, description and price. Prepared once per composition.
class OrdineDaDDT {
public:
    // The search goes from the delivery note's row through its order movement to the order's
    // document, then picks the order row by article. IS NOT DISTINCT FROM lets two NULLs match,
    // which a plain equals sign would not. When several orders fit, the earliest dated one wins,
    // and undated orders come last.
    OrdineDaDDT(Database* database, Transaction* transazione) : query_(database, transazione)
    {
        query_.SetSQL(QStringList{"SELECT FIRST 1 D.DATAORDINECLI, D.NUMEROORDINECLI",
            "FROM RIGHEDDT A INNER JOIN MOVORD B ON A.RIFMOVORD=B.ID",
            "INNER JOIN RIGHEORDC C ON B.RIFIDDOC=C.CODICEDOCUMENTO",
            "AND A.CODICEARTICOLO IS NOT DISTINCT FROM C.CODICEARTICOLO",
            "AND A.ESTENSIONECODICE IS NOT DISTINCT FROM C.ESTENSIONECODICE",
            "AND A.DESCRIZIONE IS NOT DISTINCT FROM C.DESCRIZIONE",
            "AND A.PREZZOUNITARIO IS NOT DISTINCT FROM C.PREZZOUNITARIO",
            "INNER JOIN ORDC D ON C.CODICEDOCUMENTO=D.ID",
            "WHERE A.CODICEDOCUMENTO=:CODICEDOCUMENTO AND " + StessoArticoloFTE("A."),
            "ORDER BY D.DATAORDINECLI NULLS LAST, D.NUMEROORDINECLI NULLS LAST"});
    }

    // False when there is no such order.
    bool Cerca(qint64 ddt, const QString& codice, const QString& estensione, const QString& descrizione,
        double prezzo, QDate& data, QString& numero)
    {
        // The previous search leaves its result open, so it is closed before new values are bound.
        // When nothing is found, data and numero keep what the caller had put in them.
        query_.Close();
        query_.ParamByName("CODICEDOCUMENTO").SetInt64(ddt);
        LegaArticoloFTE(query_, codice, estensione, descrizione, prezzo);
        query_.Open();
        if (query_.Eof())
            return false;
        // A NULL date becomes an invalid QDate, which ImpostaOrdineRiga later refuses.
        data = query_.FieldByName("DATAORDINECLI").IsNull() ? QDate() : query_.FieldByName("DATAORDINECLI").AsDate();
        numero = query_.FieldByName("NUMEROORDINECLI").AsString();
        return true;
    }

private:
    Query query_;
};

// The linked invoice's row with the same article, description and price,
// and the delivery note it came from.
class RigaFatturaCollegata {
public:
    // If the linked invoice repeats the same article, description and price, the row with the
    // lowest number is taken.
    RigaFatturaCollegata(Database* database, Transaction* transazione) : query_(database, transazione)
    {
        query_.SetSQL(QStringList{"SELECT FIRST 1 NRIGA, RIFDDT FROM RIGHE",
            "WHERE CODICEFATTURA=:CODICEFATTURA AND " + StessoArticoloFTE(QString()), "ORDER BY NRIGA"});
    }

    bool Cerca(qint64 fattura, const QString& codice, const QString& estensione, const QString& descrizione,
        double prezzo, qint64& rifDDT)
    {
        query_.Close();
        query_.ParamByName("CODICEFATTURA").SetInt64(fattura);
        LegaArticoloFTE(query_, codice, estensione, descrizione, prezzo);
        query_.Open();
        if (query_.Eof())
            return false;
        // Zero stands for a row that came from no delivery note. The caller therefore tests for a
        // value above 0 as well as for the result of the search.
        rifDDT = query_.FieldByName("RIFDDT").IsNull() ? 0 : query_.FieldByName("RIFDDT").AsInt64();
        return true;
    }

private:
    Query query_;
};

// An order reference needs both date and number; with one of them missing the row is left as it
// was. This lets callers pass on the result of a failed search without testing it.
void ImpostaOrdineRiga(const ComposizioneFTE& c, TFTE_Riga& riga, const QDate& data, const QString& numero)
{
    if (!data.isValid() || numero.isEmpty())
        return;
    riga.NumeroOrdine = numero;
    riga.DataOrdine = data;
    if (c.abilitaRifOrdineCIG)
        riga.CodiceCIG = numero;
}

} // namespace

// The steps share riepiloghi: the rows set the starting taxable amounts, then discount, charges
// and article-15 amounts add a row and change a summary by the same figure. Taxes and total are
// worked out only after the last of these. A new step that adds an amount must do both and come
// before step 10. The query received is reused for one statement after another.
void TDocumentiFTE::ComponiRigheFTE(const ComposizioneFTE& c, TFTE_Documento& documento, Query& query)
{
    Database* database = query.GetDatabase();
    Transaction* transazione = query.GetTransaction();
    const SorgenteRigheFTE sorgente = SorgenteRighe(c);
    // The chosen column is also part of the grouping, so codes with equal rate and nature but
    // different wording make separate summaries. The article-15 step reads the same column, which
    // keeps its comparison with the summaries meaningful.
    const QString descrizioneIva = c.riferimentoRidotto ? "DESCRIZIONERIDOTTA" : "DESCRIZIONEESTESA";
    const bool notaDiCredito = c.tipoDocumento == 4;

    // 1. VAT summaries, the largest taxable amount first.
    QList<TFTE_RiepilogoIVA> riepiloghi;
    query.Close();
    query.SetSQL(QStringList{
        "SELECT SUM(A.IMPORTO) AS IMPORTO, B.ALIQUOTA, B.CLASSSP2017, B." + descrizioneIva + " AS RIFERIMENTONORMATIVO,",
        "B.ESIGIBILITAIVA",
        "FROM " + sorgente.tabella + " A LEFT JOIN CODIVA B ON A.CODIVA=B.CODICE",
        "WHERE " + sorgente.condizione + " AND ABS(A.IMPORTO)>0",
        "GROUP BY B.ALIQUOTA, B.CLASSSP2017, B." + descrizioneIva + ", B.ESIGIBILITAIVA",
        "ORDER BY 1 DESC, B.ALIQUOTA DESC NULLS LAST"});
    query.ParamByName("CHIAVE").SetString(ChiaveRighe(c));
    for (query.Open(); !query.Eof(); query.Next()) {
        TFTE_RiepilogoIVA r;
        r.AliquotaIVA = query.FieldByName("ALIQUOTA").AsFloat();
        r.Natura = NaturaDaCodice(query.FieldByName("CLASSSP2017").AsString());
        // This is the sum of the rows as stored. Imposta is left for step 10, because the taxable
        // amount may still change.
        r.ImponibileImporto = query.FieldByName("IMPORTO").AsFloat();
        r.EsigibilitaIVA = EsigibilitaIVADaCodice(query.FieldByName("ESIGIBILITAIVA").AsString());
        r.RiferimentoNormativo = query.FieldByName("RIFERIMENTONORMATIVO").AsString();
        riepiloghi << r;
    }
    query.Close();
    // With no row carrying an amount, one summary at 22 percent is put in. Later steps use first()
    // and riepiloghi[spese] without testing, so the list must never be empty from here on.
    if (riepiloghi.isEmpty()) {
        TFTE_RiepilogoIVA r;
        r.AliquotaIVA = 22;
        riepiloghi << r;
    }
    // Index 0 is the summary with the largest taxable amount. With the option set to 1, the
    // highest rate is chosen instead: given 1000 at 10 percent and 200 at 22 percent, the charges
    // go to index 1. On equal rates the strict comparison keeps the earlier, larger one.
    int spese = 0; // the summary of the charges
    if (doc_.ValoreTabX("CriterioCodIVASpese", false) == "1")
        for (int i = 1; i < riepiloghi.size(); ++i)
            if (riepiloghi[i].AliquotaIVA > riepiloghi[spese].AliquotaIVA)
                spese = i;

    // 2. and 3. The rows and their references. A row without a description
    // but with an amount is kept: its amount is in a summary, and a summary
    // the rows do not add up to is refused by the exchange system.
    QStringList sql{"SELECT A.CODICEARTICOLO, A.ESTENSIONECODICE, A.DESCRIZIONE, A.UDM, COALESCE(A.QUANTITA,0) AS QUANTITA,",
        "COALESCE(A.PREZZOUNITARIO,0) AS PREZZOUNITARIO, COALESCE(A.SCONTO,0) AS SCONTO1,",
        "COALESCE(A.SCONTO2,0) AS SCONTO2, COALESCE(A.SCONTO3,0) AS SCONTO3, COALESCE(A.IMPORTO,0) AS IMPORTO,",
        "COALESCE(B.ALIQUOTA,0) AS ALIQUOTA, B.CLASSSP2017 AS NATURA"};
    // Each optional group of columns has its join further down under the same flag. The flags also
    // guard the reading of these fields in the loop, so all three places must agree.
    if (!c.disabilitaRifDDT)
        sql << ", C.DATADOCUMENTO AS DDT_DATA, C.NDOCUMENTO AS DDT_NUMERO";
    if (c.abilitaRifOrdine)
        sql << ", A.RIFDDT, A.RIFMOVORD, E.DATAORDINECLI, E.NUMEROORDINECLI";
    sql << "FROM " + sorgente.tabella + " A LEFT JOIN CODIVA B ON A.CODIVA=B.CODICE";
    if (!c.disabilitaRifDDT)
        sql << "LEFT JOIN DDT C ON A.RIFDDT=C.ID";
    if (c.abilitaRifOrdine)
        sql << "LEFT JOIN MOVORD D ON A.RIFMOVORD=D.ID LEFT JOIN ORDC E ON D.RIFIDDOC=E.ID";
    sql << "WHERE " + sorgente.condizione;
    if (c.disabilitaRigheDescrittive)
        sql << "AND (ABS(COALESCE(A.PREZZOUNITARIO,0))>0 OR ABS(COALESCE(A.IMPORTO,0))>0)";
    // Rows with neither description nor amount are dropped, even if they have a price. They were
    // not in the summaries either, so nothing goes out of balance.
    sql << "AND (COALESCE(A.DESCRIZIONE,'')<>'' OR ABS(COALESCE(A.IMPORTO,0))>0)";
    sql << "ORDER BY " + sorgente.ordine;

    // The two searches own their queries because they run while the main one is still open on the
    // rows. They share its database and transaction, and so read under the same transaction.
    OrdineDaDDT ordineDaDDT(database, transazione);
    RigaFatturaCollegata rigaCollegata(database, transazione);
    qint64 fatturaCollegata = 0;
    // All three parts are required: the key to find the linked invoice's rows, the date and number
    // to quote it.
    const bool collegataValida = ChiaveIntera(c.idFatturaRif, fatturaCollegata) && c.dataFatturaCollegata.isValid()
        && !c.numeroFatturaCollegata.isEmpty();

    // With a withholding tax, the invoice's own rows and what changes their
    // amount (discounts, charges) are its base; the article-15 amounts,
    // outside the taxable base, and the rows that only tell are not.
    const bool soggetteRitenuta = documento.TipoRitenuta > 0;
    QList<TFTE_Riga> righe;
    query.SetSQL(sql);
    query.ParamByName("CHIAVE").SetString(ChiaveRighe(c));
    for (query.Open(); !query.Eof(); query.Next()) {
        auto testo = [&query](const char* campo) { return query.FieldByName(campo).AsString(); };
        auto numero = [&query](const char* campo) { return query.FieldByName(campo).AsFloat(); };
        TFTE_Riga riga;
        riga.Descrizione = testo("DESCRIZIONE");
        riga.PrezzoUnitario = numero("PREZZOUNITARIO");
        // An amount typed without a unit price is in the summaries: as a
        // description row it would be missing from the rows, and the rows
        // would not add up to the summaries.
        const bool soloImporto = riga.PrezzoUnitario == 0 && numero("IMPORTO") != 0;
        const bool articolo = riga.PrezzoUnitario != 0 || soloImporto;
        // A row that only tells keeps its article code and discounts when it comes from a print
        // session, but not when it comes from the stored invoice.
        if (articolo || !c.codiceSessione.isEmpty()) {
            if (!c.escludiCodiceArticolo) {
                riga.CodiceValore = testo("CODICEARTICOLO");
                if (c.tipoCodiceDaCliente && !c.info13.isEmpty())
                    riga.CodiceTipo = c.info13;
            }
            riga.Sconto1 = numero("SCONTO1");
            riga.Sconto2 = numero("SCONTO2");
            riga.Sconto3 = numero("SCONTO3");
        }
        // From here such a row leaves the loop with no total, withholding flag, references or
        // letter of intent. Its rate and nature are those of the largest summary, not those of its
        // own VAT code.
        if (!articolo) {
            riga.AliquotaIVA = riepiloghi.first().AliquotaIVA;
            riga.Natura = riepiloghi.first().Natura;
            riga.RigaDescrittiva = true;
            righe << riga;
            continue;
        }
        // The stored amount is taken as it is, not worked out again from quantity, price and
        // discounts, because the summaries were added up from the same column.
        riga.PrezzoTotale = numero("IMPORTO");
        if (soloImporto) {
            // One unit at the amount: price, quantity and total agree.
            riga.Quantita = 1;
            riga.PrezzoUnitario = riga.PrezzoTotale;
            riga.Sconto1 = riga.Sconto2 = riga.Sconto3 = 0;
        } else {
            riga.Quantita = numero("QUANTITA");
            riga.UnitaMisura = testo("UDM");
        }
        riga.AliquotaIVA = numero("ALIQUOTA");
        riga.Natura = NaturaDaCodice(testo("NATURA"));
        riga.Ritenuta = soggetteRitenuta;

        // The flag is tested before DDT_DATA is read, since that column is not in the query when
        // the references are disabled. Credit notes quote the linked invoice instead.
        if (!notaDiCredito && !c.disabilitaRifDDT && !query.FieldByName("DDT_DATA").IsNull()
            && !testo("DDT_NUMERO").isEmpty()) {
            riga.NumeroDDT = testo("DDT_NUMERO");
            riga.DataDDT = query.FieldByName("DDT_DATA").AsDate();
        }
        const QString codice = testo("CODICEARTICOLO");
        const QString estensione = testo("ESTENSIONECODICE");
        QDate dataOrdine;
        QString numeroOrdine;
        if (!notaDiCredito && c.abilitaRifOrdine) {
            // A row tied to an order movement uses that order, and the delivery note is not tried
            // even if the order has no date or number. The search by article is only for rows with
            // no such tie.
            if (query.FieldByName("RIFMOVORD").AsInt64() >= 1) {
                if (!query.FieldByName("DATAORDINECLI").IsNull())
                    dataOrdine = query.FieldByName("DATAORDINECLI").AsDate();
                numeroOrdine = testo("NUMEROORDINECLI");
            } else if (query.FieldByName("RIFDDT").AsInt64() > 0) {
                // The result can be ignored: after a failed search the date is still invalid and
                // the number empty, so the row gets no order.
                ordineDaDDT.Cerca(query.FieldByName("RIFDDT").AsInt64(), codice, estensione, riga.Descrizione,
                    riga.PrezzoUnitario, dataOrdine, numeroOrdine);
            }
            ImpostaOrdineRiga(c, riga, dataOrdine, numeroOrdine);
        }
        // A credit note reaches the order in two hops: the matching row of the linked invoice
        // gives the delivery note, and that note's row gives the order. If either hop fails, the
        // order is left out, but the linked invoice is still quoted below.
        if (notaDiCredito && c.abilitaRifOrdine && c.abilitaRifFattura && collegataValida) {
            qint64 rifDDT = 0;
            if (rigaCollegata.Cerca(fatturaCollegata, codice, estensione, riga.Descrizione, riga.PrezzoUnitario, rifDDT)
                && rifDDT > 0
                && ordineDaDDT.Cerca(rifDDT, codice, estensione, riga.Descrizione, riga.PrezzoUnitario, dataOrdine,
                    numeroOrdine))
                ImpostaOrdineRiga(c, riga, dataOrdine, numeroOrdine);
        }
        if (notaDiCredito && c.abilitaRifFattura && collegataValida) {
            riga.NumeroFatturaCollegata = c.numeroFatturaCollegata;
            riga.DataFatturaCollegata = c.dataFatturaCollegata;
            riga.TestoFatturaCollegata = c.numeroFatturaCollegata;
        }
        LetteraIntentoRiga(c, riga);
        righe << riga;
    }
    query.Close();

    // 4. The unconditional discount, one row for each summary.
    if (c.percSconto > 0) {
        const QString percentuale = FormatFloat("##0.00", c.percSconto);
        // The configured text may contain <PERCSCONTO>, which is replaced by the percentage with
        // two decimals.
        QString descrizione = doc_.ValoreTabX("FTE_ScontiInFattura", false).replace("<PERCSCONTO>", percentuale);
        if (descrizione.isEmpty())
            descrizione = "SCONTO INCONDIZIONATO " + percentuale + " PERCENTO";
        // The loop works on references because each summary is reduced as its row is made. Charges
        // come later and so are not discounted: 1000 less 10 percent plus 50 of charges gives 950,
        // not 945.
        for (TFTE_RiepilogoIVA& r : riepiloghi) {
            TFTE_Riga riga = RigaImportoFTE(descrizione, -Arrotonda(r.ImponibileImporto * c.percSconto / 100, 2), r);
            riga.Ritenuta = soggetteRitenuta;
            LetteraIntentoRiga(c, riga);
            righe << riga;
            // The row's rounded total is added, not the exact discount, so rows and summary stay
            // equal. For 333.33 at 5 percent, 16.6665 becomes a row of -16.67 and the summary
            // drops to 316.66.
            r.ImponibileImporto += riga.PrezzoTotale;
        }
    }

    // 5. Bank, transport and packing charges, described by their articles.
    const struct {
        double importo;
        const char* codice;
        const char* estensione;
    } voci[] = {
        {c.speseBancarie, "FTE_CodArtSpeseBancarie", "FTE_EstArtSpeseBancarie"},
        {c.speseTrasporto, "FTE_CodArtSpeseTrasporto", "FTE_EstArtSpeseTrasporto"},
        {c.speseImballo, "FTE_CodArtSpeseImballo", "FTE_EstArtSpeseImballo"},
    };
    for (const auto& voce : voci) {
        if (voce.importo == 0)
            continue;
        query.SetSQL(QStringList{"SELECT DESCRIZIONE1 FROM ANAMAG", "WHERE CODICE=:CODICE AND COALESCE(ESTENSIONE,'')=:ESTENSIONE"});
        query.ParamByName("CODICE").SetString(doc_.ValoreTabX(voce.codice, false));
        query.ParamByName("ESTENSIONE").SetString(doc_.ValoreTabX(voce.estensione, false));
        query.Open();
        const QString descrizione = query.Eof() ? QString() : query.Fields(0).AsString();
        query.Close();
        TFTE_Riga riga = RigaImportoFTE(descrizione, voce.importo, riepiloghi[spese]);
        riga.Ritenuta = soggetteRitenuta;
        LetteraIntentoRiga(c, riga);
        righe << riga;
        // Every charge goes to the same summary, so the amounts pile up: 10 for the bank and 30
        // for transport raise it by 40.
        riepiloghi[spese].ImponibileImporto += voce.importo;
    }

    // 6. Article-15 amounts (outside the taxable base), added and deducted.
    if (c.articolo15A > 0 || c.articolo15B > 0) {
        // The invoice's own VAT code for article 15 comes first; the configured one is used only
        // when that is empty.
        const QString codiceIva = c.codiceIvaArt15.isEmpty() ? doc_.ValoreTabX("FTE_CodIVABollo", false) : c.codiceIvaArt15;
        TFTE_RiepilogoIVA art15;
        qint64 chiave = 0;
        if (ChiaveIntera(codiceIva, chiave)) {
            query.SetSQL(QStringList{"SELECT ALIQUOTA, CLASSSP2017, " + descrizioneIva + " AS RIFERIMENTONORMATIVO, ESIGIBILITAIVA",
                "FROM CODIVA WHERE CODICE=:CODICE"});
            query.ParamByName("CODICE").SetInt64(chiave);
            query.Open();
            if (!query.Eof()) {
                art15.AliquotaIVA = query.FieldByName("ALIQUOTA").AsFloat();
                art15.Natura = NaturaDaCodice(query.FieldByName("CLASSSP2017").AsString());
                art15.EsigibilitaIVA = EsigibilitaIVADaCodice(query.FieldByName("ESIGIBILITAIVA").AsString());
                art15.RiferimentoNormativo = query.FieldByName("RIFERIMENTONORMATIVO").AsString();
            }
            query.Close();
        }
        // The deduction is stored with its sign turned, so both entries are simply added below.
        const struct {
            double importo;
            const char* dicitura;
        } importi[] = {{c.articolo15A, "FTE_DicituraArt15Add"}, {-c.articolo15B, "FTE_DicituraArt15Det"}};
        for (const auto& importo : importi) {
            if (importo.importo == 0)
                continue;
            TFTE_Riga riga = RigaImportoFTE(doc_.ValoreTabX(importo.dicitura, false), importo.importo, art15);
            LetteraIntentoRiga(c, riga);
            righe << riga;
            // An amount joins a summary with the same rate, nature and legal reference; otherwise
            // it starts a new one at the end, which leaves first() and the spese index unchanged.
            // With 50 added and 20 deducted and no matching summary, the first pass appends one of
            // 50 and the second finds it and brings it to 30.
            auto stesso = std::find_if(riepiloghi.begin(), riepiloghi.end(), [&art15](const TFTE_RiepilogoIVA& r) {
                return r.AliquotaIVA == art15.AliquotaIVA && r.Natura == art15.Natura
                    && r.RiferimentoNormativo == art15.RiferimentoNormativo;
            });
            if (stesso != riepiloghi.end()) {
                stesso->ImponibileImporto += importo.importo;
            } else {
                TFTE_RiepilogoIVA nuovo = art15;
                nuovo.ImponibileImporto = importo.importo;
                riepiloghi << nuovo;
            }
        }
    }

    // 7. ENASARCO: told, not taxed.
    if (qAbs(c.percEnasarco) > 0.009 || qAbs(c.enasarco) > 0.009) {
        // The amount appears only in the text: the row has no price or total, so no summary is
        // touched.
        TFTE_Riga riga;
        riga.Descrizione = "TC07 - ENASARCO (" + FormatFloat("###,##0.00", c.percEnasarco)
            + " %) pari ad un importo di euro " + FormatFloat("###,##0.00", c.enasarco);
        riga.AliquotaIVA = riepiloghi.first().AliquotaIVA;
        riga.Natura = riepiloghi.first().Natura;
        riga.RigaInformativa = true;
        LetteraIntentoRiga(c, riga);
        righe << riga;
    }

    // 8. and 9. The note, then the line's own text, as description rows.
    QStringList linee;
    if (!c.note.isEmpty()) {
        // The format allows at most 1000 characters in a row's description, so a longer text is
        // spread over several rows.
        DividiTesto(c.note, 1000, linee);
        for (const QString& linea : linee)
            if (!linea.isEmpty())
                righe << RigaDescrittivaFTE(linea, riepiloghi.first());
    }
    if (!c.testoIntegrativo.isEmpty()) {
        DividiTesto(c.testoIntegrativo, 1000, linee);
        for (const QString& linea : linee)
            righe << RigaDescrittivaFTE(linea, riepiloghi.first());
    }

    // 10. Taxes and the document's total.
    double totale = 0;
    // Tax is computed once for each summary, on the rounded taxable amount, not row by row. A
    // summary of 900 at 22 percent gives 198.00 of tax and adds 1098.00 to the total. The
    // references matter, since the rounded figures are what the document receives below.
    for (TFTE_RiepilogoIVA& r : riepiloghi) {
        r.ImponibileImporto = Arrotonda(r.ImponibileImporto, 2);
        r.Imposta = Arrotonda(r.ImponibileImporto * r.AliquotaIVA / 100, 2);
        totale += r.ImponibileImporto + r.Imposta;
    }
    totale += c.arrotondamento;
    // Withholding tax and ENASARCO lower the total only when their option is 1. The summaries are
    // not affected in either case.
    if (doc_.ValoreTabX("FTE_SottraiRitenuta", false) == "1")
        totale -= documento.ImportoRitenuta;
    if (doc_.ValoreTabX("FTE_SottraiEnasarco", false) == "1")
        totale -= documento.ImportoEnasarco;
    documento.ImportoTotaleDocumento = Arrotonda(totale, 2);
    documento.ImpostaRighe(righe);
    documento.ImpostaRiepiloghiIVA(riepiloghi);

    // 12. One payment detail for each of the invoice's instalments.
    QList<TFTE_RiepilogoPagamenti> pagamenti;
    // Instalments have no invoice id here, so they are found by date, number, customer and line,
    // where 'NO LINEA' fits every line. An instalment's own payment method goes before that of its
    // payment code. The IBAN depends on who is paid: the customer's for a credit note, otherwise
    // that of the bank named on the instalment.
    query.SetSQL(QStringList{"SELECT C.CONDIZIONIPAGAMENTO, COALESCE(B.MODALITAPAGAMENTO,C.MODALITAPAGAMENTO) AS MODALITAPAGAMENTO,",
        "B.IMPORTORATA, B.DATASCADENZA, B.CODICEBANCAABI, B.CODICESPORTELLOCAB, B.CODICENSBANCA,",
        notaDiCredito ? "E.CODICEIBAN AS IBAN, E.DESCRIZIONEBANCA," : "D.IBAN, D.DESCRIZIONE AS DESCRIZIONEBANCA,",
        "C.CODICE AS CODICEPAG, C.DESCRIZIONE AS DESCRIZIONEPAG",
        "FROM FATTURE A INNER JOIN SCADCLI B ON A.DATADOCUMENTO=B.DATADOCUMENTO AND A.NDOCUMENTO=B.NUMERODOCUMENTO",
        "AND ( A.LINEA=B.LINEADOCUMENTO OR B.LINEADOCUMENTO='NO LINEA' )",
        // Another customer's instalments may share the date, number and line.
        "AND B.CODICEPERSONA=A.CODICECLIENTE",
        "INNER JOIN PAGAMENT C ON B.CODICEPAGAMENTO=C.CODICE",
        "LEFT JOIN BANCHE D ON B.CODICENSBANCA=D.CODICE",
        "LEFT JOIN CLIENTI E ON A.CODICECLIENTE=E.CODICE",
        "WHERE A.ID=:ID", "ORDER BY B.DATASCADENZA"});
    // The invoice's id is used even when the rows came from a print session, because this query
    // starts from FATTURE.
    query.ParamByName("ID").SetString(c.id);
    for (query.Open(); !query.Eof(); query.Next()) {
        TFTE_RiepilogoPagamenti p;
        p.CondizioniPagamento = CondizioniPagamentoDaCodice(query.FieldByName("CONDIZIONIPAGAMENTO").AsString());
        p.ModalitaPagamento = ModalitaPagamentoDaCodice(query.FieldByName("MODALITAPAGAMENTO").AsString());
        p.ImportoPagamento = query.FieldByName("IMPORTORATA").AsFloat();
        if (!query.FieldByName("DATASCADENZA").IsNull())
            p.DataScadenzaPagamento = query.FieldByName("DATASCADENZA").AsDate();
        // Bank details are filled in for bank transfers only, so an IBAN that is not valid does
        // not stop an invoice paid by other means. A blank IBAN is let through without a message.
        if (p.ModalitaPagamento == kModalitaBonifico) {
            p.IBAN = query.FieldByName("IBAN").AsString();
            p.IstitutoFinanziario = query.FieldByName("DESCRIZIONEBANCA").AsString();
            // Left out, the buyer would not know where to pay.
            if (!p.IBAN.trimmed().isEmpty() && !IBANValidoFTE(p.IBAN)) {
                const QString origine = notaDiCredito
                    ? QString("del cliente %1 \"%2\" (CODICEIBAN)").arg(c.codiceCliente, c.cliente)
                    : QString("della banca %1 \"%2\" (IBAN)")
                          .arg(query.FieldByName("CODICENSBANCA").AsString(), p.IstitutoFinanziario);
                // The exception ends the composition at the first IBAN that is not valid. By then
                // the document already has its rows, summaries and total, but not its payments.
                throw EAvviso(QString("%1: l'IBAN \"%2\" %3 non è valido").arg(c.documento, p.IBAN, origine));
            }
        }
        p.DescrizionePagamento = query.FieldByName("CODICEPAG").AsString() + " " + query.FieldByName("DESCRIZIONEPAG").AsString();
        pagamenti << p;
    }
    query.Close();
    // An invoice without instalments gets an empty list.
    documento.ImpostaPagamenti(pagamenti);
}

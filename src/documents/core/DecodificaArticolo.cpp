/*
 * Looks up one article in ANAMAG, by main code and extension with its stock joined from PROGMAG,
 * or by secondary code, and copies the row into the caller's TArticolo. Both paths blank the
 * fields they are going to fill, restart the query's transaction, run their select and read the
 * first row only. A lookup that finds nothing therefore leaves those fields blank, and a setting
 * decides whether the caller also gets a message.
 */
#include "documents/core/DecodificaArticolo.h"

namespace {

// The master-data fields both decodes fill, from a row of ANAMAG.
void DecodificaLeggiAnagrafica(Query& query, TArticolo& articolo)
{
    // Both selects must return these ten columns under these names. A field added here belongs in
    // both selects and in DecodificaAzzeraAnagrafica too, or a failed lookup would keep the
    // previous article's value.
    articolo.Descrizione1 = query.FieldByName("DESCRIZIONE1").AsString();
    articolo.Descrizione2 = query.FieldByName("DESCRIZIONE2").AsString();
    articolo.Udm = query.FieldByName("UDM").AsString();
    articolo.CodIva = query.FieldByName("CODIVA").AsInteger();
    articolo.PrezzoListinoFornitore = query.FieldByName("PREZZOLISTINOFORNITORE").AsFloat();
    articolo.Sconto1 = query.FieldByName("SCONTO1").AsFloat();
    articolo.Sconto2 = query.FieldByName("SCONTO2").AsFloat();
    articolo.Sconto3 = query.FieldByName("SCONTO3").AsFloat();
    articolo.PrezzoAcquistoNetto = query.FieldByName("PREZZOACQUISTONETTO").AsFloat();
    articolo.PrezzoVendita = query.FieldByName("PREZZOVENDITA").AsFloat();
}

void DecodificaAzzeraAnagrafica(TArticolo& articolo)
{
    articolo.Descrizione1.clear();
    articolo.Descrizione2.clear();
    articolo.Udm.clear();
    articolo.CodIva = 0;
    articolo.PrezzoListinoFornitore = 0;
    articolo.Sconto1 = 0;
    articolo.Sconto2 = 0;
    articolo.Sconto3 = 0;
    articolo.PrezzoAcquistoNetto = 0;
    articolo.PrezzoVendita = 0;
}

// A fresh snapshot: only what is committed is seen.
void DecodificaNuovaLettura(Query& query)
{
    // The query is closed first, so that its old cursor is not open when the transaction under it
    // restarts.
    query.Close();
    query.GetTransaction()->Restart();
}

bool DecodificaControlloTesto(TDataModuleMagF& magazzino)
{
    QString controllo;
    magazzino.ValoreTabX("ControlloTestoDoc1", false, controllo);
    // Only the exact text "1" switches the check on; an empty or different value counts as off.
    return controllo == "1";
}

} // namespace

bool DecodificaArticolo(Query& queryAux3, TDataModuleMagF& magazzino, const SuonaEAttendi& suona,
    TArticolo& articolo, QString& messaggio)
{
    messaggio.clear();
    // Codice and Estensione are the search key here and stay as given; the fields read from the
    // row are reset.
    articolo.Codice2.clear();
    articolo.Note.clear();
    DecodificaAzzeraAnagrafica(articolo);
    articolo.Bloccato = false;
    articolo.QuantitaPresente = 0;

    DecodificaNuovaLettura(queryAux3);
    // The warehouse and opening conditions stand in the join, not in the WHERE, so an article
    // without a stock row is still found. Extensions need the explicit IS NULL pair because in SQL
    // NULL never equals NULL.
    queryAux3.SetSQL(QStringList{
        "SELECT A.CODICE2,A.DESCRIZIONE1,A.DESCRIZIONE2,A.UDM,A.CODIVA,",
        "A.PREZZOLISTINOFORNITORE,A.SCONTO1,A.SCONTO2,A.SCONTO3,",
        "A.PREZZOACQUISTONETTO,A.PREZZOVENDITA,A.NOTE,A.STATUS,",
        "B.QUANTITAPRESENTE",
        ",A.TIPOARTICOLO",
        "FROM ANAMAG A LEFT JOIN PROGMAG B ON",
        "(A.CODICE=B.CODICE)",
        "AND((A.ESTENSIONE=B.ESTENSIONE)",
        "OR((A.ESTENSIONE IS NULL)AND(B.ESTENSIONE IS NULL)))",
        "AND(B.MAGAZZINO=:MAGAZZINO)",
        "AND(B.IDAPERTURA=:IDAPERTURA)",
        "WHERE (A.CODICE=" + ParametroCodice("CODICE") + ")",
    });
    // An empty extension is searched as NULL, and that form of the statement has no ESTENSIONE
    // parameter; the binding below must keep the same condition.
    queryAux3.SQL() << (articolo.Estensione.isEmpty() ? "AND(A.ESTENSIONE IS NULL)" : "AND(A.ESTENSIONE=" + ParametroCodice("ESTENSIONE") + ")");
    queryAux3.ParamByName("MAGAZZINO").SetString(magazzino.MagazzinoCorrente);
    queryAux3.ParamByName("IDAPERTURA").SetString(magazzino.IDAperturaCorrente);
    queryAux3.ParamByName("CODICE").SetString(articolo.Codice);
    if (!articolo.Estensione.isEmpty())
        queryAux3.ParamByName("ESTENSIONE").SetString(articolo.Estensione);
    queryAux3.Open();

    if (queryAux3.Eof()) {
        if (DecodificaControlloTesto(magazzino)) {
            QString suono;
            magazzino.ValoreTabX("SUONOERROREDDTCAR", false, suono);
            if (!suono.isEmpty() && suona)
                suona(suono);
            messaggio = "Articolo inesistente";
        }
        return false;
    }

    articolo.Codice2 = queryAux3.FieldByName("CODICE2").AsString();
    articolo.Note = queryAux3.FieldByName("NOTE").AsString();
    DecodificaLeggiAnagrafica(queryAux3, articolo);
    articolo.Bloccato = queryAux3.FieldByName("STATUS").AsString() == "1";
    articolo.QuantitaPresente = queryAux3.FieldByName("QUANTITAPRESENTE").AsFloat();
    return true;
}

bool DecodificaArticoloCod2(Query& queryAux3, TDataModuleMagF& magazzino, TArticolo& articolo, QString& messaggio)
{
    messaggio.clear();
    // Here Codice2 is the key and the main code is a result. Note, Bloccato and QuantitaPresente
    // are not touched on this path.
    articolo.Codice.clear();
    articolo.Estensione.clear();
    DecodificaAzzeraAnagrafica(articolo);

    DecodificaNuovaLettura(queryAux3);
    queryAux3.SetSQL(QStringList{
        "SELECT CODICE,ESTENSIONE,DESCRIZIONE1,DESCRIZIONE2,UDM,CODIVA,",
        "PREZZOLISTINOFORNITORE,SCONTO1,SCONTO2,SCONTO3,",
        "PREZZOACQUISTONETTO,PREZZOVENDITA,STATUS",
        "FROM ANAMAG",
        "WHERE (CODICE2=" + ParametroCodice("CODICE2") + ")",
    });
    queryAux3.ParamByName("CODICE2").SetString(articolo.Codice2);
    queryAux3.Open();

    if (queryAux3.Eof()) {
        if (DecodificaControlloTesto(magazzino))
            messaggio = "Articolo inesistente";
        return false;
    }
    // Tested before any field is filled, so a blocked article leaves the blanks in place. This
    // message does not depend on ControlloTestoDoc1.
    if (queryAux3.FieldByName("STATUS").AsString() == "1") {
        messaggio = "Articolo bloccato";
        return false;
    }

    articolo.Codice = queryAux3.FieldByName("CODICE").AsString();
    articolo.Estensione = queryAux3.FieldByName("ESTENSIONE").AsString();
    DecodificaLeggiAnagrafica(queryAux3, articolo);
    return true;
}

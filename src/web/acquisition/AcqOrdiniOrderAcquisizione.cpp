// One ORDER session into one ERP customer order, on a transaction of its own
// that is committed only when every step succeeded.

#include <QDate>
#include <type_traits>

#include "documents/core/DataModuleDocF.h"
#include "documents/warehouse/DataModuleMagF.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/acquisition/AcqOrdiniOrder.h"

namespace {

// The text of what() is read as UTF-8, so an error whose message holds accented letters has to be
// raised with that encoding to be shown correctly.
QString CausaAcquisizione(const std::exception& errore) { return QString::fromUtf8(errore.what()); }

// Runs a step; its failure becomes the prefix, a carriage return and the cause.
template <typename Passo>
void EseguiPassoOrder(const QString& prefisso, Passo passo)
{
    // Steps can nest, and each level puts its own prefix on top: a failed UPDATE inside
    // AggiornaTestataOrder arrives in CreaTestataOrder already prefixed and gets a second prefix
    // there. A throw that does not derive from std::exception passes through unchanged; the
    // transaction wrapper still rolls back.
    try {
        passo();
    } catch (const std::exception& errore) {
        throw EAcquisizioneOrder(prefisso + "\r" + CausaAcquisizione(errore));
    }
}

} // namespace

// Gives an empty text when LINEE has no line of that name; CreaTestataOrder hands that on to
// InsertOrdC as it is.
QString TAcquisizioneOrdiniOrder::TipoDocDefLinea(const QString& linea)
{
    Query& q = CreaSQL(true);
    q.SetSQL("SELECT TIPODOCDEF FROM LINEE WHERE NOME=" + ParametroCodice("NOME"));
    q.ParamByName("NOME").SetString(linea);
    q.Open();
    const QString tipo = q.Eof() ? QString() : q.Fields(0).AsString();
    q.Close();
    return tipo;
}

// InsertOrdC has to come first, because it delivers through nuovoId the key that the header update
// uses in its WHERE. The type look-up stands outside the wrapped steps, so an error there goes up
// without a prefix.
void TAcquisizioneOrdiniOrder::CreaTestataOrder(const QString& linea, int idSessione, int& nuovoId)
{
    const QString tipo = TipoDocDefLinea(linea);
    EseguiPassoOrder("Errore durante la creazione di una nuova testata ordine",
        [&] { DocF->InsertOrdC(*Transazione, linea, QDate::currentDate(), tipo, nuovoId); });
    EseguiPassoOrder("Aggiornamento testata ordine fallito", [&] { AggiornaTestataOrder(idSessione, nuovoId); });
}

// Reads the session with its customer, the invoice holder and the delivery window, then builds an
// UPDATE that names just the columns having a value. A column without one is left out of the
// statement, so the header keeps what InsertOrdC stored there instead of being overwritten with
// NULL.
void TAcquisizioneOrdiniOrder::AggiornaTestataOrder(int idSessione, int idOrdC)
{
    Query& sessione = CreaSQL(true);
    // The LEFT JOINs keep the session's row even when the customer, the invoice holder or the
    // delivery window is not found; the columns of the absent table are then NULL and are skipped
    // below.
    sessione.SetSQL(QStringList{"SELECT", "  A.CODDEST                    AS CODICECLIENTE,",
        "  B.INTESTATARIOFATTURA        AS CODICEINTESTATARIOFATT,", "  A.AGENTECOMP                 AS AGENTE,",
        "  A.DATAORAORDINE              AS RIFDATAWEB,", "  A.IDSESSIONE                 AS RIFIDWEB,",
        "  A.NUMEROORDINE               AS RIFNUMWEB,", "  A.NOTEORDINE                 AS NOTE,",
        "  B.CODICEPAGAMENTO            AS CODCLI_PAG,", "  C.CODICEPAGAMENTO            AS INTEST_PAG,",
        "  D.DATAINIZIOCONSEGNEFINESTRA AS DATACONSEGNA", "FROM", "  PS_ORDINI A", "  LEFT JOIN CLIENTI B ON",
        "  A.CODDEST=B.CODICE", "  LEFT JOIN CLIENTI C ON", "  B.INTESTATARIOFATTURA=C.CODICE",
        "  LEFT JOIN PS_FINESTRESTAGIONI D ON", "  A.STAGIONE=D.IDSTAGIONE", "  AND", "  A.NRSCAGLIONE=D.NRSCAGLIONE",
        "  AND", "  A.NRFINESTRA=D.NRFINESTRA", "WHERE", "  A.IDSESSIONE=:IDSESSIONE"});
    sessione.ParamByName("IDSESSIONE").SetInteger(idSessione);
    sessione.Open();

    // The session's values are bound, never written into the statement.
    QStringList testo{"UPDATE ORDC SET", "RIFIDWEB=:RIFIDWEB"};
    // RIFIDWEB is written in every case, even when the session is not found. The SET list is
    // therefore never empty, and each further column can start with a comma.
    QList<QPair<QString, QVariant>> valori{{"RIFIDWEB", idSessione}};
    // Adds the column to the text and its value to the list in one go; the binding loop at the end
    // relies on every name in the list having its parameter in the text.
    auto aggiungi = [&](const QString& colonna, const QVariant& valore) {
        testo << "," + colonna + "=:" + colonna;
        valori.append({colonna, valore});
    };
    auto campo = [&](const char* nome) -> Field& { return sessione.FieldByName(nome); };
    if (!sessione.Eof()) {
        for (const char* colonna : {"CODICECLIENTE", "CODICEINTESTATARIOFATT", "AGENTE"})
            if (!campo(colonna).AsString().isEmpty())
                aggiungi(colonna, campo(colonna).AsString());
        if (!campo("RIFDATAWEB").IsNull())
            aggiungi("RIFDATAWEB", campo("RIFDATAWEB").AsDateTime());
        if (!campo("RIFNUMWEB").AsString().isEmpty())
            aggiungi("RIFNUMWEB", campo("RIFNUMWEB").Value());
        if (!campo("NOTE").AsString().isEmpty())
            aggiungi("NOTE", SostituisciApice(campo("NOTE").AsString(), QStringLiteral("´")));
        // With the setting SOVRASTANTE the invoice holder's payment code wins over the customer's
        // own. If the holder has none, or the setting differs, the customer's code is used; if
        // that is NULL too, the header's payment code is not touched.
        const bool sovrastante = DocF->Hub()->ValoreTabX("TipoAssCliForDoc", false) == "SOVRASTANTE";
        if (!campo("INTEST_PAG").IsNull() && sovrastante)
            aggiungi("CODICEPAGAMENTO", campo("INTEST_PAG").Value());
        else if (!campo("CODCLI_PAG").IsNull())
            aggiungi("CODICEPAGAMENTO", campo("CODCLI_PAG").Value());
        if (!campo("DATACONSEGNA").IsNull())
            aggiungi("DATACONSEGNA", campo("DATACONSEGNA").AsDate());
    }
    sessione.Close();
    // The text ends here: a column added after WHERE would break the statement, so new fields
    // belong above this point.
    testo << "WHERE" << "  ID=:ID";
    valori.append({"ID", idOrdC});

    EseguiPassoOrder("Aggiornamento testata ordine fallito:", [&] {
        Query& aggiorna = CreaSQL(true);
        aggiorna.SetSQL(testo);
        for (const auto& [nome, valore] : valori)
            aggiorna.ParamByName(nome).SetValue(valore);
        aggiorna.ExecQuery();
    });
}

// One row that is active, has a positive quantity and carries a box type is enough. NULL counts as
// 0 for both STATUS and TIPOBOX. COUNT returns a row even when nothing matches, so no Eof test is
// needed.
bool TAcquisizioneOrdiniOrder::SessioneConBox(int idSessione)
{
    Query& q = CreaSQL(true);
    q.SetSQL(QStringList{"SELECT", "  COUNT(*)", "FROM", "  PS_STOINSCAR", "WHERE", "  IDSESSIONE=:IDSESSIONE", "  AND",
        "  COALESCE(STATUS,0)<>0", "  AND", "  COALESCE(TIPOBOX,0)<>0", "  AND", "  QUANTITA>0"});
    q.ParamByName("IDSESSIONE").SetInteger(idSessione);
    q.Open();
    const bool conBox = q.Fields(0).AsInteger() > 0;
    q.Close();
    return conBox;
}

// Fills both records from the order as it stands in the database, so the header must already carry
// its customer. Within an acquisition the header update has run on this same transaction, and its
// uncommitted values are visible here.
void TAcquisizioneOrdiniOrder::CaricaInfoOrdine(int idOrdC, TInfoOrdC& ordine, TInfoCliente& cliente)
{
    Query& q = CreaSQL(true);
    q.SetSQL("SELECT * FROM ORDC WHERE ID=:ID");
    q.ParamByName("ID").SetInteger(idOrdC);
    q.Open();
    if (q.Eof())
        throw EAcquisizioneOrder(QStringLiteral("Ordine ID %1 non trovato").arg(idOrdC));
    ordine.ID = q.FieldByName("ID").AsInteger();
    if (!q.FieldByName("DATADOCUMENTO").IsNull())
        ordine.DATADOCUMENTO = q.FieldByName("DATADOCUMENTO").AsDate();
    ordine.CODICECLIENTE = q.FieldByName("CODICECLIENTE").AsString();
    q.Close();
    // The rows need the customer's VAT code: an order without customer
    // cannot have rows built.
    if (ordine.CODICECLIENTE.isEmpty())
        throw EAcquisizioneOrder(QStringLiteral("Ordine ID %1 senza codice cliente: la sessione ORDER non ha una destinazione")
                                     .arg(idOrdC));
    // The same statement is given a new text, which is why the order's fields were copied out and
    // the cursor closed before.
    q.SetSQL("SELECT * FROM CLIENTI WHERE CODICE=" + ParametroCodice("CODICE"));
    q.ParamByName("CODICE").SetString(ordine.CODICECLIENTE);
    q.Open();
    if (q.Eof())
        throw EAcquisizioneOrder(
            QStringLiteral("Cliente cod. %1 (Ordine ID %2) non trovato").arg(ordine.CODICECLIENTE).arg(idOrdC));
    cliente.CODICE = q.FieldByName("CODICE").AsString();
    cliente.CODIVAABITUALE = q.FieldByName("CODIVAABITUALE").AsInteger();
    cliente.AGENTE = q.FieldByName("AGENTE").AsInteger();
    q.Close();
}

namespace {

// Creates, prepares and runs one converter on the acquisition's records.
template <typename Convertitore>
void ConvertiCon(TAcquisizioneOrdiniOrder& acquisizione, TDataModuleDocF& docF, Transaction* transazione, int idSessione,
    int idOrdC, TInfoRigaOrdCList& lista)
{
    // The converter keeps plain pointers to these two records. They are declared before it and so
    // outlive it; the finished rows stay valid afterwards because the list shares their ownership.
    TInfoOrdC ordine;
    TInfoCliente cliente;
    acquisizione.CaricaInfoOrdine(idOrdC, ordine, cliente);
    Convertitore convertitore;
    convertitore.Inizializza(docF);
    convertitore.Transazione = transazione;
    convertitore.InfoOrdine = &ordine;
    convertitore.Cliente = &cliente;
    // Only the standard converter has an explosion to configure. The compile-time test is needed
    // because the box converter has no such method, and a plain if would not compile for it.
    if constexpr (std::is_same_v<Convertitore, TConvertitoreRigheOrderStd>)
        convertitore.ConfiguraEsplosione();
    convertitore.ConvertiRighe(idSessione, lista);
}

} // namespace

void TAcquisizioneOrdiniOrder::RigheDaConvertitoreStd(int idSessione, int idOrdC, TInfoRigaOrdCList& lista)
{
    ConvertiCon<TConvertitoreRigheOrderStd>(*this, *DocF, Transazione, idSessione, idOrdC, lista);
}

void TAcquisizioneOrdiniOrder::RigheDaConvertitoreBox(int idSessione, int idOrdC, TInfoRigaOrdCList& lista)
{
    ConvertiCon<TConvertitoreRigheOrderBox>(*this, *DocF, Transazione, idSessione, idOrdC, lista);
}

// Prepared on first use and kept for the life of the component. Column names and parameters come
// from the same list, so the two halves of the INSERT cannot get out of step; a column added to it
// also needs a value in InserisciRigheOrdC.
Query& TAcquisizioneOrdiniOrder::SqlInserisciRigaOrdC()
{
    if (!sqlInserisciRiga_) {
        static const QStringList colonne{"CODICEDOCUMENTO", "NRIGA", "CODICEARTICOLO", "ESTENSIONECODICE", "DESCRIZIONE", "UDM",
            "QUANTITAINCIFRE", "PREZZOUNITARIO", "SCONTO", "SCONTO2", "SCONTO3", "IMPORTO", "CODIVA", "NOTE",
            "PERCPROVVIGIONE", "AGENTE", "CODICECARTONE", "SERIALECARTONE"};
        QStringList testo{"INSERT INTO RIGHEORDC("};
        for (int i = 0; i < colonne.size(); ++i)
            testo << colonne[i] + (i + 1 < colonne.size() ? "," : "");
        testo << ")" << "VALUES(";
        for (int i = 0; i < colonne.size(); ++i)
            testo << ":" + colonne[i] + (i + 1 < colonne.size() ? "," : "");
        testo << ")";
        sqlInserisciRiga_ = &CreaSQL(true);
        sqlInserisciRiga_->SetSQL(testo);
    }
    return *sqlInserisciRiga_;
}

void TAcquisizioneOrdiniOrder::InserisciRigheOrdC(int idOrdC, const TInfoRigaOrdCList& lista)
{
    Query& q = SqlInserisciRigaOrdC();
    // Set once for the whole list; the loop sets the other parameters again for each row, so no
    // value of one row can slip into the next.
    q.ParamByName("CODICEDOCUMENTO").SetInteger(idOrdC);
    for (int i = 0; i < lista.Count(); ++i) {
        const TInfoRigaOrdC& riga = lista.Righe(i);
        // Rows are numbered from 1 in list order: three rows get 1, 2 and 3. The order in which a
        // converter appends its rows is thus the order of the document.
        ImpostaParamIntero(q.ParamByName("NRIGA"), i + 1, true);
        ImpostaParamStringa(q.ParamByName("CODICEARTICOLO"), riga.CODICEARTICOLO);
        ImpostaParamStringa(q.ParamByName("ESTENSIONECODICE"), riga.ESTENSIONECODICE);
        ImpostaParamStringa(q.ParamByName("DESCRIZIONE"), riga.DESCRIZIONE);
        ImpostaParamStringa(q.ParamByName("UDM"), riga.UDM);
        // Zero is stored as NULL here and in the numeric columns below, so a text-only row leaves
        // quantity, price and amount empty rather than showing 0.
        ImpostaParamFloat(q.ParamByName("QUANTITAINCIFRE"), true, riga.QUANTITAINCIFRE);
        ImpostaParamFloat(q.ParamByName("PREZZOUNITARIO"), true, riga.PREZZOUNITARIO);
        ImpostaParamFloat(q.ParamByName("SCONTO"), true, riga.SCONTO);
        ImpostaParamFloat(q.ParamByName("SCONTO2"), true, riga.SCONTO2);
        ImpostaParamFloat(q.ParamByName("SCONTO3"), true, riga.SCONTO3);
        ImpostaParamFloat(q.ParamByName("IMPORTO"), true, riga.IMPORTO);
        ImpostaParamIntero(q.ParamByName("CODIVA"), riga.CODIVA, true);
        ImpostaParamStringa(q.ParamByName("NOTE"), riga.NOTE);
        ImpostaParamFloat(q.ParamByName("PERCPROVVIGIONE"), true, riga.PERCPROVVIGIONE);
        ImpostaParamIntero(q.ParamByName("AGENTE"), riga.AGENTE, true);
        ImpostaParamStringa(q.ParamByName("CODICECARTONE"), riga.CODICECARTONE);
        ImpostaParamStringa(q.ParamByName("SERIALECARTONE"), riga.SERIALECARTONE);
        q.ExecQuery();
    }
}

// Sums the rows from the table, not from the list, so it has to run after the inserts and on the
// same transaction. SUM skips NULL amounts; an order with no amounts at all gets a NULL total.
void TAcquisizioneOrdiniOrder::AggiornaTotaleOrdC(int idOrdC)
{
    Query& q = CreaSQL(true);
    q.SetSQL(QStringList{"UPDATE ORDC A SET", "A.TOTALEIMPONIBILE=(", "  SELECT", "    SUM(B.IMPORTO)", "  FROM",
        "    RIGHEORDC B", "  WHERE", "    B.CODICEDOCUMENTO=A.ID", "  )", "WHERE", "  A.ID=:ID"});
    q.ParamByName("ID").SetInteger(idOrdC);
    q.ExecQuery();
}

// The choice is made for the session as a whole: a single boxed row sends all of it to the box
// converter, which turns the unboxed groups into loose rows itself. Converter errors are not
// wrapped here, as they carry a text of their own.
void TAcquisizioneOrdiniOrder::AcquisisciRigheOrder(int idSessione, int idOrdC)
{
    TInfoRigaOrdCList lista;
    if (SessioneConBox(idSessione))
        RigheDaConvertitoreBox(idSessione, idOrdC, lista);
    else
        RigheDaConvertitoreStd(idSessione, idOrdC, lista);
    EseguiPassoOrder("Inserimento righe ordine fallito:", [&] { InserisciRigheOrdC(idOrdC, lista); });
    EseguiPassoOrder("Aggiornamento testata ordine fallito:", [&] { AggiornaTotaleOrdC(idOrdC); });
}

// Writes order id and line back to the portal session. Sharing the order's transaction, the mark
// and the order become visible together or not at all.
void TAcquisizioneOrdiniOrder::SegnaOrderAcquisito(const QString& linea, int idSessione, int idOrdC)
{
    EseguiPassoOrder("Aggiornamento testata ORDER fallito:", [&] {
        Query& q = CreaSQL(true);
        q.SetSQL(QStringList{"UPDATE PS_ORDINI SET", "RIF_ID_ACQ=:RIF_ID_ACQ,", "RIF_LINEA_ACQ=:RIF_LINEA_ACQ", "WHERE",
            "  IDSESSIONE=:IDSESSIONE"});
        q.ParamByName("RIF_ID_ACQ").SetInteger(idOrdC);
        q.ParamByName("RIF_LINEA_ACQ").SetString(linea);
        q.ParamByName("IDSESSIONE").SetInteger(idSessione);
        q.ExecQuery();
    });
}

// Needed before rows are built again, since InserisciRigheOrdC restarts its numbering at 1 and the
// new rows would otherwise stand beside the old ones and be summed with them.
void TAcquisizioneOrdiniOrder::AzzeraRigheOrdine(int idOrdC)
{
    EseguiPassoOrder("Azzeramento righe ordine fallito:", [&] {
        Query& q = CreaSQL(true);
        q.SetSQL("DELETE FROM RIGHEORDC WHERE CODICEDOCUMENTO=:ID");
        q.ParamByName("ID").SetInteger(idOrdC);
        q.ExecQuery();
    });
}

namespace {

// Runs the steps on a new concurrency + nowait transaction, commits when all
// succeeded and rolls back otherwise.
template <typename Passi>
void InTransazioneAcquisizione(TDataModuleDocF& docF, Passi passi)
{
    Transaction transazione(&docF.Hub()->IBDatabase1);
    // With nowait a lock held by another transaction raises an error at once instead of blocking,
    // and so ends the acquisition like any failed step.
    transazione.SetParameterSet(132);
    try {
        // Declared inside the try block and after the transaction: on an error its statements are
        // destroyed before the rollback below, and in no case do they outlive the transaction they
        // run on.
        TAcquisizioneOrdiniOrder acquisizione;
        acquisizione.Inizializza(docF);
        acquisizione.Transazione = &transazione;
        transazione.StartTransaction();
        passi(acquisizione);
        transazione.Commit();
    } catch (...) {
        // The failure may have come before StartTransaction took effect, when there is nothing to
        // roll back. The bare throw then passes on the original exception with its type and text.
        if (transazione.Active())
            transazione.Rollback();
        throw;
    }
}

} // namespace

int AcquisisciOrdineOrder(TDataModuleDocF& docF, int idSessione, const QString& linea)
{
    int nuovoId = 0;
    InTransazioneAcquisizione(docF, [&](TAcquisizioneOrdiniOrder& acquisizione) {
        int id = 0;
        acquisizione.CreaTestataOrder(linea, idSessione, id);
        acquisizione.AcquisisciRigheOrder(idSessione, id);
        acquisizione.SegnaOrderAcquisito(linea, idSessione, id);
        // The outer variable is set after the last step, and the function returns it only once the
        // commit has succeeded; a failing commit throws instead.
        nuovoId = id;
    });
    return nuovoId;
}

// Leaves the header alone except for its total, and does not touch the session's mark. Customer
// and date come from the existing order, not from the session. The deletion shares the transaction
// with the new inserts, which is what brings the old rows back on failure.
void RiacquisisciRigheOrder(TDataModuleDocF& docF, int idSessione, int idOrdC)
{
    InTransazioneAcquisizione(docF, [&](TAcquisizioneOrdiniOrder& acquisizione) {
        acquisizione.AzzeraRigheOrdine(idOrdC);
        acquisizione.AcquisisciRigheOrder(idSessione, idOrdC);
    });
}

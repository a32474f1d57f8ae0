// The deletion log of documents, the owner of a vehicle and the dummy
// delivery note made as a copy of another one.

#include "documents/core/DataModuleDocF.h"

#include <exception>

#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

namespace {

// `documento` is written both into the statements and into the log's TABELLA column, so the
// spelling in the table below is the one that ends up in the database.
struct TabellaLogCanc {
    const char* documento;
    // An empty text, never a null pointer: AggiornaLogCancDoc reads its first character to tell
    // whether there is a log.
    const char* logRighe; // where the rows' deletions are logged with their reason; none when empty
};

// The document tables that may be logged: the name reaches the statements.
const TabellaLogCanc tabelleLogCanc[] = {
    {"DDT", "LOGELIMINAZRIGDDT"},
    {"DDTCAR", "LOGELIMINAZRIGDDTCAR"},
    {"ORDC", "LOGELIMINAZRIGORDCLI"},
    {"ORDF", "LOGELIMINAZRIGORDFOR"},
    {"FATTURE", ""},
    {"FATTURECAR", ""},
    {"CORRISP", ""},
    {"FATTRA", ""},
};

// Spaces around the name and its case do not matter: " ddt " finds DDT. Callers must go on with
// the entry's `documento` and not with their own text, as only the former is known to be plain.
// The pointer refers to the static table and stays valid; null means a table that is not logged.
const TabellaLogCanc* TabellaDaLoggare(const QString& tabella)
{
    for (const TabellaLogCanc& voce : tabelleLogCanc)
        if (tabella.trimmed().compare(QLatin1String(voce.documento), Qt::CaseInsensitive) == 0)
            return &voce;
    return nullptr;
}

// An empty text as NULL.
QVariant TestoONull(const Field& campo)
{
    const QString testo = campo.AsString();
    return testo.isEmpty() ? QVariant() : QVariant(testo);
}

// For columns that not every document table has: the header is read with SELECT *, so a table
// without the column gives no field, and the log gets NULL instead of an error.
QVariant CampoOpzionale(Query& query, const QString& nome)
{
    Field* campo = query.FindField(nome);
    return campo ? TestoONull(*campo) : QVariant();
}

// The same list serves as target and as source of the row copy, so each name must exist in both
// RIGHEDDT and RIGHEDDTCAR. A column left out here is not carried to the new document.
const QStringList colonneDocFittizio{"NRIGA", "CODICEARTICOLO", "ESTENSIONECODICE", "CODICEARTICOLOCLIFOR", "DESCRIZIONE",
    "NUMERATA", "UDM", "QUANTITAINCIFRE", "PREZZOUNITARIO", "SCONTO", "SCONTO2", "SCONTO3", "IMPORTO", "CODIVA",
    "PERCPROVVIGIONE", "PREZZOFORZATO", "AGENTE", "CONTO", "PREZZOLISTINO", "PREZZOACQUISTO", "SCONTOAPPLICATO", "NOTE",
    "SERIALE", "UBICAZIONE", "DATASCADENZA"};

} // namespace

// Call it while the header still exists, since the log entry is built from it, and after the rows'
// deletions are logged, since the reason comes from there. The entry is not committed here: it
// stands or falls with the rest of IBTransaction1. False covers an unlisted table, an id that is
// no integer, a missing document and a refused insert.
bool TDataModuleDocF::AggiornaLogCancDoc(const QString& id, const QString& tabella)
{
    const TabellaLogCanc* voce = TabellaDaLoggare(tabella);
    qint64 chiave = 0;
    const bool numerico = ChiaveIntera(id, chiave);
    if (!voce || !numerico)
        return false;
    Query documento(&hub_->IBDatabase1, &hub_->IBTransaction1);
    documento.SetSQL(QString("SELECT * FROM ") + voce->documento + " WHERE ID=:ID");
    documento.ParamByName("ID").SetInt64(chiave);
    documento.Open();
    if (documento.Eof())
        return false;

    // Stays NULL for tables without a row log and for documents with no logged row.
    QVariant causale; // LeggiCausaleAnnullamento
    if (*voce->logRighe) {
        Query log(&hub_->IBDatabase1, &hub_->IBTransaction1);
        // Rows may have been deleted with different reasons; the one with the highest
        // IDELIMINAZIONE speaks for the whole document.
        log.SetSQL(QString("SELECT FIRST 1 CAUANN FROM ") + voce->logRighe
            + " WHERE IDDOCUMENTO=:ID ORDER BY IDELIMINAZIONE DESC");
        log.ParamByName("ID").SetInt64(chiave);
        log.Open();
        if (!log.Eof())
            causale = TestoONull(log.Fields(0));
    }

    const QDate data = documento.FieldByName("DATADOCUMENTO").IsNull() ? QDate() : documento.FieldByName("DATADOCUMENTO").AsDate();
    Query insert(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // Two ids meet here: the entry's own comes from the generator, while :ID is the deleted
    // document's and goes to IDRECORDELIMINATO.
    insert.SetSQL(QStringList{"INSERT INTO LOGCANCDOC (ID, DATAORA, OPERATORE, TABELLA, IDRECORDELIMINATO, LINEA, TIPODOC,",
        "NUMDOC, DATADOC, CODICECLIENTE, CODICEFORNITORE, OPERATORECREAZIONE, CAUANN)",
        "VALUES (GEN_ID(IDLOGCANCDOC,1), CURRENT_TIMESTAMP, :OPERATORE, :TABELLA, :ID, :LINEA, :TIPODOC,",
        ":NUMDOC, :DATADOC, :CODICECLIENTE, :CODICEFORNITORE, :OPERATORECREAZIONE, :CAUANN)"});
    insert.ParamByName("OPERATORE").SetInteger(hub_->GetNumUser());
    insert.ParamByName("TABELLA").SetString(voce->documento);
    insert.ParamByName("ID").SetInt64(chiave);
    insert.ParamByName("LINEA").SetValue(TestoONull(documento.FieldByName("LINEA")));
    insert.ParamByName("TIPODOC").SetValue(TestoONull(documento.FieldByName("TIPODOCUMENTO")));
    insert.ParamByName("NUMDOC").SetValue(TestoONull(documento.FieldByName("NDOCUMENTO")));
    insert.ParamByName("DATADOC").SetDate(data);
    insert.ParamByName("CODICECLIENTE").SetValue(TestoONull(documento.FieldByName("CODICECLIENTE")));
    insert.ParamByName("CODICEFORNITORE").SetValue(CampoOpzionale(documento, "CODICEFORNITORE"));
    insert.ParamByName("OPERATORECREAZIONE").SetValue(CampoOpzionale(documento, "OPERATORE"));
    insert.ParamByName("CAUANN").SetValue(causale);
    try {
        insert.ExecQuery();
        return true;
    } catch (const DbError&) {
        // No message is shown; the caller learns of the failure only from the returned value.
        return false;
    }
}

// An empty `cliente` is the answer for an empty code, an unknown vehicle and one without an owner
// alike.
void TDataModuleDocF::DecodificaClienteVeicolo(const QString& veicolo, QString& cliente)
{
    cliente.clear();
    if (veicolo.isEmpty())
        return;
    // In a transaction of its own the query sees committed data only, not changes still pending in
    // IBTransaction1. Declared before the query, it also outlives it.
    Transaction privata(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &privata);
    query.SetSQL("SELECT CODICECLIENTE FROM VEICOLI WHERE CODICEVEICOLO=:VEICOLO");
    query.ParamByName("VEICOLO").SetString(veicolo);
    query.Open();
    if (!query.Eof())
        cliente = query.Fields(0).AsString();
}

// Two choices are independent: daCarico says which tables are read, the line of tipoDocumento
// which are written. A copy can thus go from RIGHEDDT to RIGHEDDTCAR. nuovoID is filled only after
// the final commit and is empty on every failure.
bool TDataModuleDocF::CreaDocFittizioDaDDT(const QString& tipoDocumento, const QString& cliFor, const QString& idOrigine,
    QString& nuovoID, bool daCarico)
{
    nuovoID.clear();
    qint64 origine = 0;
    const bool numerico = ChiaveIntera(idOrigine, origine);
    if (!numerico)
        return false;
    Transaction& transazione = hub_->IBTransaction1;
    Query query(&hub_->IBDatabase1, &transazione);
    query.SetSQL(QStringList{"SELECT B.TIPO, A.LINEA, A.COLLEGATOACLIOFOR FROM TIPIDOC A INNER JOIN LINEE B ON A.LINEA=B.NOME",
        "WHERE A.TIPODOCUMENTO=:TIPO"});
    query.ParamByName("TIPO").SetString(tipoDocumento);
    query.Open();
    // The results are copied out before Close, because the same query is used for the next
    // statements. Any line type other than DCAR, or an unknown document type, leads to the DDT
    // tables.
    const bool aCarico = !query.Eof() && query.FieldByName("TIPO").AsString() == "DCAR";
    const QString linea = query.Eof() ? QString() : query.FieldByName("LINEA").AsString();
    const bool fornitore = !query.Eof() && query.FieldByName("COLLEGATOACLIOFOR").AsInteger() == 1;
    query.Close();

    query.SetSQL(QString("SELECT DATADOCUMENTO, LINEA, TOTALEIMPONIBILE FROM ") + (daCarico ? "DDTCAR" : "DDT") + " WHERE ID=:ID");
    query.ParamByName("ID").SetInt64(origine);
    query.Open();
    const QDate data = query.Eof() || query.FieldByName("DATADOCUMENTO").IsNull() ? QDate()
                                                                                 : query.FieldByName("DATADOCUMENTO").AsDate();
    const QString lineaOrigine = query.Eof() ? QString() : query.FieldByName("LINEA").AsString();
    const QVariant totale = query.Eof() ? QVariant() : query.FieldByName("TOTALEIMPONIBILE").Value();
    query.Close();

    QString id;
    if (!(aCarico ? InserisciDDTCar(id, linea, data, tipoDocumento) : InserisciDDT(id, linea, data, tipoDocumento)))
        return false;
    const QString testata = aCarico ? "DDTCAR" : "DDT";
    try {
        // Only the column of the party the document type is tied to is written: the supplier's
        // when COLLEGATOACLIOFOR is 1, otherwise the customer's.
        query.SetSQL(QStringList{"UPDATE " + testata + " SET", fornitore ? "CODICEFORNITORE=:PARTE," : "CODICECLIENTE=:PARTE,",
            "TOTALEIMPONIBILE=:TOTALE, ID_DOC_CREANTE=:ORIGINE, LINEA_DOC_CREANTE=:LINEA", "WHERE ID=:ID"});
        query.ParamByName("PARTE").SetString(cliFor);
        query.ParamByName("TOTALE").SetValue(totale);
        query.ParamByName("ORIGINE").SetInt64(origine);
        query.ParamByName("LINEA").SetString(lineaOrigine);
        query.ParamByName("ID").SetInt64(id.toLongLong());
        query.ExecQuery();
        const QString colonne = colonneDocFittizio.join(", ");
        // The server copies the rows in one statement. The cast gives the parameter a type, which
        // Firebird cannot work out for one standing alone in a select list.
        query.SetSQL(QStringList{"INSERT INTO " + QString(aCarico ? "RIGHEDDTCAR" : "RIGHEDDT") + " (CODICEDOCUMENTO, " + colonne + ")",
            "SELECT CAST(:ID AS INTEGER), " + colonne + " FROM " + (daCarico ? "RIGHEDDTCAR" : "RIGHEDDT") + " WHERE CODICEDOCUMENTO=:ORIGINE"});
        query.ParamByName("ID").SetInt64(id.toLongLong());
        query.ParamByName("ORIGINE").SetInt64(origine);
        query.ExecQuery();
        // One commit for the header's update and the rows, so that neither is kept without the
        // other.
        transazione.CommitRetaining();
    } catch (const DbError&) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante la creazione del documento collegato");
        // This undoes the update and the copied rows, but not the header, which needs the delete
        // and the commit below.
        transazione.RollbackRetaining();
        // The header was committed when it was numbered: without its rows
        // it would be a document nobody asked for.
        try {
            query.SetSQL("DELETE FROM " + testata + " WHERE ID=:ID");
            query.ParamByName("ID").SetInt64(id.toLongLong());
            query.ExecQuery();
            transazione.CommitRetaining();
        } catch (const DbError&) {
            // If the removal fails as well, only the removal is undone; the user has already had
            // the message, and the answer is false either way.
            transazione.RollbackRetaining();
        }
        return false;
    }
    nuovoID = id;
    return true;
}

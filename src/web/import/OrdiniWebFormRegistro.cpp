#include "web/import/OrdiniWebForm.h"

#include <QDateTime>
#include <functional>
#include <utility>

#include "documents/core/DataModuleDocF.h"
#include "platform/data/Catalogue.h"
#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

// The headers alone cannot tell which web orders a line has imported: a user
// deletes an ERP order (a cancelled sale) and its header is gone, a shop
// re-stamps an order and the header's date no longer matches. A header
// carrying a web number says the order was imported; when a header that
// carries one is deleted, or loses or changes its web number, line or
// document type, the database itself keeps its web number in
// ORDINIWEBIMPORTATI (a trigger of the header table, so that no deletion, by
// this module or by anyone else, is missed), and a changed date is kept
// apart once logged (ORDINIWEBDATECAMBIATE). An import thus pays nothing for
// the record, and the look-back takes only orders never imported.
// ORDINIWEBFALLITI keeps every order that failed until it is imported, so
// that no failure is given up without a word.
//
// A new company database has these objects from its schema; an older one
// gets them from the upgrade step, never from an import. The two texts must
// stay the same.

namespace {

// Only these triggers write ORDINIWEBIMPORTATI, each for a header its own
// transaction deletes or moves off the number. A row of the record another
// transaction has written, committed after this one's snapshot or still
// pending, therefore keeps the number whatever that transaction does: its
// commit keeps the row, its undoing keeps the header. So the key, and the
// read of the row too (a read-committed session without record versions
// conflicts on another's pending row), must never stop a user's deletion or
// edit: both stand inside the guarded block. A table-stability transaction
// is the exception: it fails only when another transaction holds the table
// itself, so that it could not even look for the row, and its deletion then
// fails rather than commit without it (a row another transaction committed,
// unique_key_violation 335544665 or no_dup 335544349, still stands for the
// number). The import never writes this table: a row it left pending could
// be undone by its death after the user's deletion had trusted it.
QStringList TriggerCancellazione(const char* tabella)
{
    const QString t = QLatin1String(tabella);
    return {"CREATE OR ALTER TRIGGER " + t + "_ORDINIWEB FOR " + t + " AFTER UPDATE OR DELETE AS", "BEGIN",
        "  IF (OLD.RIFNUMWEB IS NOT NULL AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ORDINIWEB_RITIRO') IS NULL",
        "      AND (DELETING OR NEW.RIFNUMWEB IS DISTINCT FROM OLD.RIFNUMWEB OR NEW.LINEA IS DISTINCT FROM OLD.LINEA",
        "      OR NEW.TIPODOCUMENTO IS DISTINCT FROM OLD.TIPODOCUMENTO)) THEN", "  BEGIN",
        "    IF (NOT EXISTS (SELECT 1 FROM ORDINIWEBIMPORTATI", "        WHERE TABELLA='" + t + "' AND LINEA=COALESCE(OLD.LINEA, '')",
        "        AND TIPODOCUMENTO=COALESCE(OLD.TIPODOCUMENTO, '') AND RIFNUMWEB=OLD.RIFNUMWEB)) THEN",
        "      INSERT INTO ORDINIWEBIMPORTATI (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB, RIFDATAWEB, IDTESTATA, DATAORA)",
        "      VALUES ('" + t + "', COALESCE(OLD.LINEA, ''), COALESCE(OLD.TIPODOCUMENTO, ''), OLD.RIFNUMWEB, OLD.RIFDATAWEB,",
        "        OLD.ID, 'NOW');",
        "    WHEN GDSCODE unique_key_violation, GDSCODE no_dup, GDSCODE lock_conflict, GDSCODE deadlock,"
        " GDSCODE update_conflict, GDSCODE lock_timeout DO",
        "    BEGIN",
        "      IF (RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') = 'CONSISTENCY'",
        "          AND GDSCODE NOT IN (335544665, 335544349)) THEN", "        EXCEPTION;", "    END", "  END", "END"};
}

// What only the trigger of this version holds: the row's read inside the
// guarded block. An older trigger lacks it and is replaced.
const QString TriggerAttuale = "IF (NOT EXISTS";

const QList<OggettoSchema> OggettiRegistro = {
    {OggettoSchema::Tipo::Tabella, "ORDINIWEBIMPORTATI",
        {"CREATE TABLE ORDINIWEBIMPORTATI(", "TABELLA Varchar(10) NOT NULL,", "LINEA Varchar(8) NOT NULL,",
            "TIPODOCUMENTO Varchar(10) NOT NULL,", "RIFNUMWEB Bigint NOT NULL,", "RIFDATAWEB Timestamp,",
            "IDTESTATA Integer,", "DATAORA Timestamp,",
            "CONSTRAINT ORDINIWEBIMPORTATI_PK PRIMARY KEY (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB)", ")"}},
    {OggettoSchema::Tipo::Tabella, "ORDINIWEBFALLITI",
        {"CREATE TABLE ORDINIWEBFALLITI(", "TABELLA Varchar(10) NOT NULL,", "LINEA Varchar(8) NOT NULL,",
            "TIPODOCUMENTO Varchar(10) NOT NULL,", "RIFNUMWEB Bigint NOT NULL,", "RIFDATAWEB Timestamp,",
            "USCITO Smallint DEFAULT 0 NOT NULL,", "DATAORA Timestamp,", "MOTIVO Varchar(1000),",
            "CONSTRAINT ORDINIWEBFALLITI_PK PRIMARY KEY (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB)", ")"}},
    {OggettoSchema::Tipo::Tabella, "ORDINIWEBDATECAMBIATE",
        {"CREATE TABLE ORDINIWEBDATECAMBIATE(", "TABELLA Varchar(10) NOT NULL,", "LINEA Varchar(8) NOT NULL,",
            "TIPODOCUMENTO Varchar(10) NOT NULL,", "RIFNUMWEB Bigint NOT NULL,", "RIFDATAWEB Timestamp,",
            "DATAORA Timestamp,",
            "CONSTRAINT ORDINIWEBDATECAMBIATE_PK PRIMARY KEY (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB)", ")"}},
    {OggettoSchema::Tipo::Trigger, "ORDC_ORDINIWEB", TriggerCancellazione("ORDC"), TriggerAttuale},
    {OggettoSchema::Tipo::Trigger, "CORRISP_ORDINIWEB", TriggerCancellazione("CORRISP"), TriggerAttuale},
};

QString DataLeggibile(const QDateTime& data)
{
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", data);
}

void ParametriLinea(Query& query, const QString& tabella, const QString& linea, const QString& tipo)
{
    query.ParamByName("TABELLA").SetString(tabella);
    query.ParamByName("LINEA").SetString(linea);
    query.ParamByName("TIPO").SetString(tipo);
}

// A row of the import's tables written and committed at once, apart from the
// order's own transaction. A session that holds the same row (a user's SQL
// tool) makes the import wait a while, not for as long as it keeps it; the
// row is then written by a later run.
// `insieme` writes more in the same transaction.
void ScriviRegistro(Database& database, const QString& sql, const QString& tabella, const QString& linea,
    const QString& tipo, qint64 numero, const std::function<void(Query&)>& altri = {},
    const std::function<void(Transaction&)>& insieme = {})
{
    PrivateTransaction transazione(&database,
        {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_wait", "isc_tpb_lock_timeout=10", "isc_tpb_write"});
    Query registro(&database, &*transazione);
    registro.SetSQL(sql);
    ParametriLinea(registro, tabella, linea, tipo);
    registro.ParamByName("NUMERO").SetInt64(numero);
    if (altri)
        altri(registro);
    registro.ExecQuery();
    if (insieme)
        insieme(*transazione);
    transazione->Commit();
}

// Why a row of the record was not written, for the log. The writes match
// their row by its key, so a key taken is a row still pending elsewhere.
QString MotivoRegistro(const std::exception& errore)
{
    const auto* db = dynamic_cast<const DbError*>(&errore);
    if (db && (db->IsLockConflict() || db->IsDuplicateKey()))
        return QStringLiteral("in uso da un'altra sessione non ancora confermata; riprovato alla prossima importazione (%1)")
            .arg(db->Message());
    return QString::fromUtf8(errore.what());
}

} // namespace

const QList<OggettoSchema>& TOrdineWebForm::OggettiRegistroWeb()
{
    return OggettiRegistro;
}

TOrdineWebForm::RitiroOrdineWeb::RitiroOrdineWeb(Database& database, Transaction& transazione)
    : database_(database)
    , transazione_(transazione)
{
    Segna(true);
}

TOrdineWebForm::RitiroOrdineWeb::~RitiroOrdineWeb()
{
    // A transaction already ended has dropped the mark with its other
    // context; one that cannot be reached any more records nothing either.
    try {
        Segna(false);
    } catch (const std::exception&) {
    }
}

void TOrdineWebForm::RitiroOrdineWeb::Segna(bool ritiro)
{
    Query contesto(&database_, &transazione_);
    contesto.SetSQL("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'ORDINIWEB_RITIRO', :VALORE) FROM RDB$DATABASE");
    if (ritiro)
        contesto.ParamByName("VALORE").SetString("1");
    else
        contesto.ParamByName("VALORE").SetNull();
    contesto.Open();
}

void TOrdineWebForm::ApriRegistroWeb(bool facoltativo)
{
    registro_ = true;
    oltreIlLimite_ = 0;
    inFinestra_.clear();
    usciti_.clear();
    fallitiRegistrati_.clear();
    QueryAux3.Close();
    // A company made before the record of changed dates: the changes are
    // logged on every run, and the run says once why.
    dateCambiateRegistrate_ = !facoltativo || TableExists("ORDINIWEBDATECAMBIATE", hub_->IBDatabase1, hub_->IBTransaction1);
    senzaDateCambiateDetto_ = false;
    // A company made before the record: its failures are logged on every run.
    if (facoltativo && !TableExists("ORDINIWEBFALLITI", hub_->IBDatabase1, hub_->IBTransaction1)) {
        registro_ = false;
        return;
    }
    QueryAux3.SetSQL("SELECT RIFNUMWEB, RIFDATAWEB, USCITO, MOTIVO FROM ORDINIWEBFALLITI WHERE TABELLA=:TABELLA"
                     " AND LINEA=:LINEA AND TIPODOCUMENTO=:TIPO");
    ParametriLinea(QueryAux3, TabTestata, Linea, TipoDoc);
    for (QueryAux3.Open(); !QueryAux3.Eof(); QueryAux3.Next())
        fallitiRegistrati_.insert(QueryAux3.Fields(0).AsInt64(),
            {QueryAux3.Fields(1).AsDateTime(), QueryAux3.Fields(2).AsInteger() != 0, QueryAux3.Fields(3).AsString()});
    QueryAux3.Close();
}

qint64 TOrdineWebForm::UltimoNumeroWeb(const QList<QPair<QString, QString>>& linee)
{
    qint64 massimo = 0;
    const auto primo = [&] {
        QueryAux3.Open();
        if (!QueryAux3.Eof() && !QueryAux3.Fields(0).IsNull())
            massimo = std::max(massimo, QueryAux3.Fields(0).AsInt64());
        QueryAux3.Close();
    };
    // Each line's top number along the descending index of the line, type
    // and number: a MAX over the line would read every header it ever had.
    QueryAux3.Close();
    QueryAux3.SetSQL("SELECT FIRST 1 RIFNUMWEB FROM " + TabTestata + " WHERE LINEA=:LINEA AND TIPODOCUMENTO=:TIPO"
                     " ORDER BY LINEA DESC, TIPODOCUMENTO DESC, RIFNUMWEB DESC");
    for (const auto& [linea, tipo] : linee) {
        QueryAux3.ParamByName("LINEA").SetString(linea);
        QueryAux3.ParamByName("TIPO").SetString(tipo);
        primo();
    }
    // An order imported and then deleted from the ERP keeps its number in
    // the record: the next run does not go back to it.
    QueryAux3.SetSQL("SELECT MAX(RIFNUMWEB) FROM ORDINIWEBIMPORTATI WHERE TABELLA=:TABELLA AND LINEA=:LINEA AND TIPODOCUMENTO=:TIPO");
    ParametriLinea(QueryAux3, TabTestata, Linea, TipoDoc);
    primo();
    return massimo;
}

bool TOrdineWebForm::RegistraOrdineWeb()
{
    const qint64 numero = chiaveWeb_.toLongLong();
    if (!registro_ || !fallitiRegistrati_.contains(numero))
        return true;
    // The failure is closed with the order: both or neither.
    QueryAux2.Close();
    QueryAux2.SetSQL("DELETE FROM ORDINIWEBFALLITI WHERE TABELLA=:TABELLA AND LINEA=:LINEA AND TIPODOCUMENTO=:TIPO"
                     " AND RIFNUMWEB=:NUMERO");
    ParametriLinea(QueryAux2, TabTestata, Linea, TipoDoc);
    QueryAux2.ParamByName("NUMERO").SetInt64(numero);
    if (!ScriviWeb(QueryAux2, "erroreRegistro.sql"))
        return false;
    // In the order's transaction: a run killed after its commit leaves the
    // line with it.
    LogErroriWeb(QString("importato, dopo il fallimento registrato (ordine web del %1): il fallimento è chiuso")
                     .arg(DataLeggibile(dataWeb_)));
    return true;
}

QString TOrdineWebForm::AttesaOperatoreWeb(const QString& chiave, const QDateTime& data, const QString& segno) const
{
    const auto registrato = fallitiRegistrati_.constFind(chiave.toLongLong());
    if (!registro_ || registrato == fallitiRegistrati_.cend() || registrato->data != data || !registrato->motivo.contains(segno))
        return {};
    return QString(registrato->motivo).replace(QChar(0xB4), '\'');
}

void TOrdineWebForm::OrdineWebConfermato()
{
    if (registro_)
        fallitiRegistrati_.remove(chiaveWeb_.toLongLong());
}

void TOrdineWebForm::RegistraFallimentoWeb(const QString& motivo, const QString& riga)
{
    bool numero = false;
    const qint64 chiave = chiaveWeb_.toLongLong(&numero);
    if (!registro_ || !numero) {
        if (!riga.isEmpty())
            LogErroriWeb(riga);
        return;
    }
    try {
        const QString id = riga.isEmpty() ? QString() : documenti_->NuovoIdLogErrori();
        ScriviRegistro(
            hub_->IBDatabase1,
            "UPDATE OR INSERT INTO ORDINIWEBFALLITI (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB, RIFDATAWEB, USCITO,"
            " DATAORA, MOTIVO) VALUES (:TABELLA, :LINEA, :TIPO, :NUMERO, :DATA, 0, 'NOW', :MOTIVO)"
            " MATCHING (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB)",
            TabTestata, Linea, TipoDoc, chiave,
            [&](Query& registro) {
                registro.ParamByName("DATA").SetValue(dataWeb_.isValid() ? QVariant(dataWeb_) : QVariant());
                registro.ParamByName("MOTIVO").SetString(ApiceInAccento(motivo).left(1000));
            },
            [&](Transaction& transazione) {
                if (!riga.isEmpty())
                    InserisciLogErrori(hub_->IBDatabase1, transazione, OperazioneWeb(riga, {}), id);
            });
        fallitiRegistrati_.insert(chiave, {dataWeb_, false, ApiceInAccento(motivo).left(1000)});
    } catch (const std::exception& errore) {
        // The look-back still takes it while it is in the window.
        if (!riga.isEmpty())
            LogErroriWeb(riga);
        LogErroriWeb(QString("fallimento non registrato: %1").arg(MotivoRegistro(errore)), QString::number(chiave));
    }
}

QString TOrdineWebForm::DocumentoImportato(qint64 numero, const QDateTime& importata)
{
    try {
        QueryAux3.Close();
        // The first of its headers, sorted once found by the number's index:
        // along the key's index the engine would walk the whole table.
        QueryAux3.SetSQL("SELECT FIRST 1 NDOCUMENTO, DATADOCUMENTO, CODICECLIENTE FROM " + TabTestata
            + " WHERE RIFNUMWEB=:NUMERO AND RIFDATAWEB=:DATA AND LINEA=:LINEA AND TIPODOCUMENTO=:TIPO ORDER BY ID+0");
        QueryAux3.ParamByName("NUMERO").SetInt64(numero);
        QueryAux3.ParamByName("DATA").SetDateTime(importata);
        QueryAux3.ParamByName("LINEA").SetString(Linea);
        QueryAux3.ParamByName("TIPO").SetString(TipoDoc);
        QueryAux3.Open();
        QString documento;
        if (!QueryAux3.Eof())
            documento = QString("documento %1 del %2 (cliente %3)")
                            .arg(QueryAux3.Fields(0).AsString(), QueryAux3.Fields(1).AsString(), QueryAux3.Fields(2).AsString());
        QueryAux3.Close();
        return documento;
    } catch (const std::exception&) {
        // Only a help to the operator: the notice stands without it.
        QueryAux3.Close();
        return {};
    }
}

void TOrdineWebForm::NumeroWebGiaImportato(const QString& chiave, const QDateTime& importata, const QDateTime& negozio)
{
    // Which side changed, or whether the shop re-used the number, only the
    // operator can tell: the notice names both dates and the document that
    // holds the order imported, to compare with the shop's order now.
    const QString documento = DocumentoImportato(chiave.toLongLong(), importata);
    LogErroriWeb(QString("numero dell'ordine web già importato con un'altra data: non reimportato (importato con la data %1%3,"
                         " nel negozio del %2; confrontare cliente, totale e righe: se è lo stesso ordine con la data"
                         " cambiata, registrarne la data con l'importazione del singolo ordine e la scelta STESSO; se è un"
                         " ordine nuovo con un numero riusato, importarlo con la scelta REIMPORTA)")
                     .arg(DataLeggibile(importata), DataLeggibile(negozio), documento.isEmpty() ? QString() : " nel " + documento),
        chiave);
    dateCambiate_.append({chiave, importata, negozio, documento});
}

void TOrdineWebForm::DataWebCambiata(qint64 numero, const QDateTime& prima, const QDateTime& ora)
{
    const QString chiave = QString::number(numero);
    NumeroWebGiaImportato(chiave, prima, ora);
    if (!dateCambiateRegistrate_) {
        if (!std::exchange(senzaDateCambiateDetto_, true))
            LogErroriWeb("data cambiata non registrata: manca la tabella ORDINIWEBDATECAMBIATE, che l'aggiornamento"
                         " dell'archivio crea (divirave-host upgradedb <archivio>); fino ad allora ogni importazione"
                         " segnala di nuovo gli ordini con la data cambiata",
                chiave);
        return;
    }
    // The date told is kept, so that the change is logged once: apart from the
    // record, which only users' deletions write.
    try {
        ScriviRegistro(hub_->IBDatabase1,
            "UPDATE OR INSERT INTO ORDINIWEBDATECAMBIATE (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB, RIFDATAWEB, DATAORA)"
            " VALUES (:TABELLA, :LINEA, :TIPO, :NUMERO, :DATA, 'NOW') MATCHING (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB)",
            TabTestata, Linea, TipoDoc, numero, [&](Query& registro) { registro.ParamByName("DATA").SetDateTime(ora); });
    } catch (const std::exception& errore) {
        LogErroriWeb(QString("data cambiata non registrata: %1").arg(MotivoRegistro(errore)), chiave);
    }
}

void TOrdineWebForm::NumeroWebInAttesaOperatore(const QString& chiave, const QDateTime& importata, const QDateTime& negozio)
{
    LavoroRimandato();
    const qint64 numero = chiave.toLongLong();
    QDateTime detta;
    if (dateCambiateRegistrate_) {
        QueryAux3.Close();
        QueryAux3.SetSQL("SELECT RIFDATAWEB FROM ORDINIWEBDATECAMBIATE WHERE TABELLA=:TABELLA AND LINEA=:LINEA"
                         " AND TIPODOCUMENTO=:TIPO AND RIFNUMWEB=:NUMERO");
        ParametriLinea(QueryAux3, TabTestata, Linea, TipoDoc);
        QueryAux3.ParamByName("NUMERO").SetInt64(numero);
        QueryAux3.Open();
        if (!QueryAux3.Eof())
            detta = QueryAux3.Fields(0).AsDateTime();
        QueryAux3.Close();
    }
    DataWebInAttesaOperatore(numero, importata, negozio, detta);
}

void TOrdineWebForm::DataWebInAttesaOperatore(qint64 numero, const QDateTime& importata, const QDateTime& negozio, const QDateTime& detta)
{
    // The log has the change once per shop date; every run's notice names it.
    if (detta.isValid() && detta == negozio)
        dateCambiate_.append({QString::number(numero), importata, negozio, DocumentoImportato(numero, importata)});
    else
        DataWebCambiata(numero, importata, negozio);
}

void TOrdineWebForm::FallitiFuoriFinestraWeb(const QDateTime& limite)
{
    for (auto fallito = fallitiRegistrati_.begin(); fallito != fallitiRegistrati_.end(); ++fallito) {
        if (fallito->uscito || inFinestra_.contains(fallito.key()) || !fallito->data.isValid() || fallito->data > limite)
            continue;
        const QString chiave = QString::number(fallito.key());
        LogErroriWeb(QString("non importato e ora fuori dalla finestra di %1 giorni (WEBGIORNIASSENZAORDINI): non sarà più"
                             " importato automaticamente; importarlo con l'importazione del singolo ordine"
                             " (ImportOrdiniWebESingolo) con il numero %2 e la data %3")
                         .arg(GiorniAssenza, chiave, DataLeggibile(fallito->data)),
            chiave);
        try {
            ScriviRegistro(hub_->IBDatabase1,
                "UPDATE ORDINIWEBFALLITI SET USCITO=1, DATAORA='NOW' WHERE TABELLA=:TABELLA AND LINEA=:LINEA"
                " AND TIPODOCUMENTO=:TIPO AND RIFNUMWEB=:NUMERO",
                TabTestata, Linea, TipoDoc, fallito.key());
        } catch (const std::exception& errore) {
            // Told again by the next run rather than never.
            LogErroriWeb(QString("uscita dalla finestra non registrata: %1").arg(MotivoRegistro(errore)), chiave);
        }
        fallito->uscito = true;
        usciti_.append({chiave, fallito->data});
    }
}

bool TOrdineWebForm::RegistraStessoOrdine(const QString& chiave, const QDateTime& data, const QList<QPair<QString, QString>>& linee)
{
    const QString condizione = CondizioneNumeroNelleLinee(linee);
    // The headers of the number by date: a header of each line split off
    // the order carries the same one.
    QueryAux3.Close();
    QueryAux3.SetSQL("SELECT RIFDATAWEB, COUNT(*) FROM " + TabTestata + condizione + " GROUP BY RIFDATAWEB");
    ParametriNumeroNelleLinee(QueryAux3, chiave, linee);
    QList<QPair<QDateTime, int>> importate;
    for (QueryAux3.Open(); !QueryAux3.Eof(); QueryAux3.Next())
        importate.append({QueryAux3.Fields(0).AsDateTime(), QueryAux3.Fields(1).AsInteger()});
    QueryAux3.Close();
    const QString nuova = DataLeggibile(data);
    const auto rifiuta = [&](const QString& motivo) {
        rifiutata_ = true;
        LogErroriWeb("scelta STESSO non eseguita per la data " + nuova + ": " + motivo, chiave);
        Dialogs().ShowMessage(MessageKind::Warning, "Ordine web " + chiave + " del " + nuova + " non registrato: " + motivo);
        return false;
    };
    if (importate.isEmpty())
        return rifiuta("nessun ordine importato con questo numero; la scelta STESSO vale per un ordine importato con"
                       " un'altra data");
    QStringList date;
    for (const auto& [importata, testate] : importate) {
        if (importata == data) {
            GiaImportato(chiave, data);
            return false;
        }
        date << DataLeggibile(importata);
    }
    if (importate.size() > 1)
        return rifiuta("importato con più date (" + date.join(", ") + "): quale ordine sia lo stesso va deciso nell'ERP");
    try {
        PrivateTransaction transazione(&hub_->IBDatabase1,
            {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_wait", "isc_tpb_lock_timeout=10", "isc_tpb_write"});
        Query testate(&hub_->IBDatabase1, &*transazione);
        testate.SetSQL("UPDATE " + TabTestata + " SET RIFDATAWEB=:NUOVA" + condizione + " AND RIFDATAWEB=:VECCHIA");
        ParametriNumeroNelleLinee(testate, chiave, linee);
        testate.ParamByName("NUOVA").SetDateTime(data);
        testate.ParamByName("VECCHIA").SetDateTime(importate.first().first);
        testate.ExecQuery();
        // The headers the operator judged are those written now, or none.
        if (testate.RowsAffected() != importate.first().second)
            return rifiuta("le testate dell'ordine importato sono cambiate nel frattempo: riprovare");
        transazione->Commit();
    } catch (const std::exception& errore) {
        const auto* db = dynamic_cast<const DbError*>(&errore);
        return rifiuta(db && db->IsLockConflict()
                ? "l'ordine importato è in modifica in un'altra sessione: riprovare quando è chiuso (" + db->Message() + ")"
                : "testate dell'ordine importato non aggiornate: " + QString::fromUtf8(errore.what()));
    }
    LogErroriWeb(QString("stesso ordine importato con la data %1, che il negozio ha cambiato in %2 (scelta STESSO"
                         " dell'operatore): la data del negozio è registrata sull'ordine importato, che non è importato"
                         " di nuovo")
                     .arg(date.first(), nuova),
        chiave);
    Dialogs().ShowMessage(MessageKind::Information,
        QString("Ordine web %1: la data del negozio %2 è registrata sull'ordine importato con la data %3 (stesso ordine);"
                " non importato di nuovo")
            .arg(chiave, nuova, date.first()));
    return true;
}

/*
 * Lets one session at a time hold a named situation, by keeping a row of SEMAFORI_SITUAZIONI
 * locked in a transaction that stays open as long as the hold. Taking a situation restarts that
 * transaction, locks the row (inserting it first if the name is new) and logs the outcome;
 * releasing it rolls the transaction back and stamps the log row. Inserts and log writes run in
 * short transactions of their own, so they are committed at once and never end the lock. The
 * tables must exist before a situation is taken.
 */
#include "session/SemaforiSituazioni.h"

namespace {

// The log keeps at most this many characters of a situation or a detail.
constexpr int SemaforiLunghezzaTesto = 30;

// The company schema has them; a database made before it gets them here.
const QList<OggettoSchema> SemaforiOggetti = {
    {OggettoSchema::Tipo::Tabella, "SEMAFORI_SITUAZIONI",
        {"CREATE TABLE SEMAFORI_SITUAZIONI(",
            "NOMESITUAZIONE Varchar(30) NOT NULL,",
            "CONSTRAINT SEMAFORI_SITUAZIONI_PK PRIMARY KEY (NOMESITUAZIONE)",
            ")"}},
    {OggettoSchema::Tipo::Tabella, "SEMAFORI_LOG",
        {"CREATE TABLE SEMAFORI_LOG(",
            "ID Integer NOT NULL,",
            "DATAORA Timestamp,",
            "OPERATORE Smallint,",
            "SITUAZIONE Varchar(30),",
            "DETTAGLIOSITUAZIONE Varchar(30),",
            "SITUAZIONEOCCUPATA Smallint,",
            "DATAORALIBERAZIONE Timestamp,",
            "CONSTRAINT SEMAFORI_LOG_PK PRIMARY KEY (ID)",
            ")"}},
    {OggettoSchema::Tipo::Generatore, "ID_SEMAFORI_LOG_COUNTER", {"CREATE GENERATOR ID_SEMAFORI_LOG_COUNTER"}},
};

// Prefers the DbError's own message; other exceptions give what(), read as UTF-8.
QString SemaforiMessaggioDb(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->Message();
    return QString::fromUtf8(error.what());
}

// Ends a transaction without keeping its work. A failure means the
// connection is gone, and the work (and any lock) with it.
void SemaforiAnnulla(Transaction* transaction)
{
    // Null and inactive transactions are accepted, so callers can use this on any failure path
    // without testing how far they got.
    if (!transaction || !transaction->Active())
        return;
    try {
        transaction->Rollback();
    } catch (const std::exception& error) {
        qWarning("Semaphore rollback: %s", error.what());
    }
}

} // namespace

TSemaforiSituazioni::TSemaforiSituazioni(Database* database, qint16 operatore)
    : database_(database)
    , operatore_(operatore)
    , transazioneBlocco_(std::make_unique<Transaction>(database))
{
    transazioneBlocco_->SetParameterSet(132);
    locker_.SetDatabase(database);
    locker_.Tabella = QStringLiteral("SEMAFORI_SITUAZIONI");
    locker_.CampiChiave << QStringLiteral("NOMESITUAZIONE");
    // The locker keeps a plain pointer to this transaction. Members are destroyed in reverse order
    // of declaration, so locker_ goes first and its pointer stays valid until then.
    locker_.SetTransazione(transazioneBlocco_.get());
}

TSemaforiSituazioni::~TSemaforiSituazioni()
{
    // Without the stamp the log would show the situation held for ever.
    if (occupata_ && database_ && database_->Connected())
        LiberaSituazione();
    // Also needed when nothing is held or the connection is down, since the transaction may still
    // be marked active.
    SemaforiAnnulla(transazioneBlocco_.get());
}

const QList<OggettoSchema>& TSemaforiSituazioni::OggettiSemafori()
{
    return SemaforiOggetti;
}

bool TSemaforiSituazioni::VerificaTabelleSemafori(QString& messaggio)
{
    messaggio.clear();
    try {
        CreaSeMancanti(*database_, SemaforiOggetti);
    } catch (const std::exception& error) {
        messaggio = SemaforiMessaggioDb(error);
        return false;
    }
    return true;
}

// Takes the situation or returns false at once, without waiting for the holder. A situation
// already held by this object is given up first, even if it is the same one, so after a refusal
// the object holds nothing.
bool TSemaforiSituazioni::OccupaSituazione(const QString& situazione, const QString& dettaglio)
{
    if (occupata_)
        LiberaSituazione();
    bool presa = false;
    motivoRifiuto_.clear();
    try {
        // A fresh snapshot: a row changed since an older one would read as busy.
        transazioneBlocco_->Restart();
        presa = BloccaSituazione(situazione) == 2;
    } catch (const std::exception& error) {
        motivoRifiuto_ = SemaforiMessaggioDb(error);
    }
    if (!presa) {
        // Ends the lock transaction before the refusal is logged, so a failed attempt leaves none
        // open.
        SemaforiAnnulla(transazioneBlocco_.get());
        RegistraOccupata(situazione, dettaglio);
        return false;
    }
    occupata_ = true;
    // The lock stands even if this write fails: idLog_ is then 0, and the later release has no row
    // to stamp.
    ScriviLog(situazione, dettaglio, false, idLog_);
    return true;
}

void TSemaforiSituazioni::LiberaSituazione()
{
    // Cleared first, so the object counts as free even if the rollback or the stamp below fails.
    occupata_ = false;
    // Rolling back drops the row lock and leaves the row as it was.
    SemaforiAnnulla(transazioneBlocco_.get());
    if (idLog_ != 0)
        RegistraLiberazione(idLog_);
    idLog_ = 0;
}

// Returns the locker's codes, but never 0: a missing row is inserted and locked again. For a new
// name the path is 0 from the first try, insert and commit, restart, then 2, or 1 if another
// session locked the row in between.
int TSemaforiSituazioni::BloccaSituazione(const QString& situazione)
{
    locker_.Parametro(QStringLiteral("NOMESITUAZIONE")).SetString(situazione);
    int esito = locker_.BloccaRecord();
    // On a failed insert motivoRifiuto_ already holds the reason, which the early return keeps
    // from being overwritten.
    if (esito == 0) {
        // Another session may insert the same name first: then it is busy.
        if (!InserisciSituazione(situazione))
            return 1;
        // The lock transaction's snapshot predates the new row, which it
        // would not see: it must start again before the row can be locked.
        transazioneBlocco_->Restart();
        esito = locker_.BloccaRecord() == 2 ? 2 : 1;
    }
    if (esito != 2)
        motivoRifiuto_ = locker_.UltimoErrore();
    return esito;
}

// The row is committed at once and stays after the release, so later takes of the same name find
// it and skip this step.
bool TSemaforiSituazioni::InserisciSituazione(const QString& situazione)
{
    return EseguiInTransazionePropria(
        {"INSERT INTO SEMAFORI_SITUAZIONI(NOMESITUAZIONE)", "VALUES(:NOMESITUAZIONE)"},
        [&](Query& statement) { statement.ParamByName("NOMESITUAZIONE").SetString(situazione); }, &motivoRifiuto_);
}

// Leaves in id the number of the row written, or 0 if either the generator or the insert failed.
// Failures only go to the warnings, so logging never stops the caller.
void TSemaforiSituazioni::ScriviLog(const QString& situazione, const QString& dettaglio, bool occupata, int& id)
{
    id = 0;
    int nuovo = 0;
    try {
        // Drawn outside the insert's transaction, so a failed insert leaves a gap in the numbers
        // rather than a duplicate.
        nuovo = int(IncrementaGeneratore(QStringLiteral("ID_SEMAFORI_LOG_COUNTER"), *database_, 1));
    } catch (const std::exception& error) {
        qWarning("Semaphore log: %s", error.what());
        return;
    }
    const bool scritto = EseguiInTransazionePropria(
        {"INSERT INTO SEMAFORI_LOG(",
            "ID,",
            "DATAORA,",
            "OPERATORE,",
            "SITUAZIONE,",
            "DETTAGLIOSITUAZIONE,",
            "SITUAZIONEOCCUPATA",
            ")",
            "VALUES(",
            ":ID,",
            "CURRENT_TIMESTAMP,",
            ":OPERATORE,",
            ":SITUAZIONE,",
            ":DETTAGLIOSITUAZIONE,",
            ":SITUAZIONEOCCUPATA",
            ")"},
        [&](Query& statement) {
            statement.ParamByName("ID").SetInteger(nuovo);
            statement.ParamByName("OPERATORE").SetInteger(operatore_);
            // Cut to the column's width: a text of 34 characters keeps its first 30, where the
            // full one would make the insert fail.
            statement.ParamByName("SITUAZIONE").SetString(situazione.left(SemaforiLunghezzaTesto));
            statement.ParamByName("DETTAGLIOSITUAZIONE").SetString(dettaglio.left(SemaforiLunghezzaTesto));
            statement.ParamByName("SITUAZIONEOCCUPATA").SetInteger(occupata ? 1 : 0);
        });
    if (scritto)
        id = nuovo;
}

void TSemaforiSituazioni::RegistraOccupata(const QString& situazione, const QString& dettaglio)
{
    // A refused attempt is never released, so its number is dropped here and idLog_ stays
    // untouched.
    int id = 0;
    ScriviLog(situazione, dettaglio, true, id);
}

void TSemaforiSituazioni::RegistraLiberazione(int id)
{
    EseguiInTransazionePropria(
        {"UPDATE SEMAFORI_LOG SET", "DATAORALIBERAZIONE=CURRENT_TIMESTAMP", "WHERE", "  ID=:ID"},
        [&](Query& statement) { statement.ParamByName("ID").SetInteger(id); });
}

bool TSemaforiSituazioni::EseguiInTransazionePropria(
    const QStringList& sql, const std::function<void(Query&)>& bind, QString* errore)
{
    // Declared outside the try so that the handler can still roll it back; it is null there if
    // creating the transaction was what failed.
    std::unique_ptr<Transaction> transazione;
    try {
        transazione = NuovaTransazioneNoWait(*database_);
        Query statement(database_, transazione.get());
        statement.SetSQL(sql);
        // The parameters exist only once the SQL is set, so the caller's values are bound after it
        // and before execution.
        bind(statement);
        statement.ExecQuery();
        transazione->Commit();
        return true;
    } catch (const std::exception& error) {
        if (errore)
            *errore = SemaforiMessaggioDb(error);
        else
            qWarning("Semaphore table write failed: %s", error.what());
        SemaforiAnnulla(transazione.get());
        return false;
    }
}

#include "session/RUDIVEvediro.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"

QString IdentificatoreValido(const QString& name)
{
    // A letter, then letters, digits, '_' and '$': checked by hand, as a
    // header's insert checks each of its columns for every document.
    auto lettera = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    const bool valido = !name.isEmpty() && lettera(name.front())
        && std::all_of(name.cbegin() + 1, name.cend(),
            [&lettera](QChar c) { return lettera(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$'; });
    if (!valido)
        throw DbError(QStringLiteral("Nome non valido in un'istruzione SQL: %1").arg(name), 0, {});
    return name;
}

int CodiceTipoCampo(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return 1;
    case FieldType::Largeint: return 2;
    case FieldType::Smallint: return 3;
    case FieldType::Float: return 4;
    case FieldType::Date: return 5;
    case FieldType::Time: return 6;
    case FieldType::BCD: return 7;
    case FieldType::DateTime: return 8;
    case FieldType::String: return 9;
    case FieldType::Memo:
    case FieldType::Blob: return 12;
    default: return 0;
    }
}

namespace {

bool VediroCatalogueHas(const QString& table, const QString& column, const QString& name,
    Database& database, Transaction& transaction)
{
    if (!transaction.Active())
        transaction.StartTransaction();
    Query query(&database, &transaction);
    query.SetSQL("SELECT\n  COUNT(*) AS TOT\nFROM\n  " + table + "\nWHERE\n  " + column + "=:NOME");
    query.ParamByName("NOME").SetString(name);
    query.Open();
    return query.FieldByName("TOT").AsInteger() > 0;
}

} // namespace

bool EsisteTabella(const QString& table, Database& database, Transaction& transaction)
{
    return VediroCatalogueHas("RDB$RELATIONS", "RDB$RELATION_NAME", table, database, transaction);
}

bool EsisteGeneratore(const QString& generator, Database& database, Transaction& transaction)
{
    return VediroCatalogueHas("RDB$GENERATORS", "RDB$GENERATOR_NAME", generator, database, transaction);
}

bool EsisteProcedura(const QString& procedure, Database& database, Transaction& transaction)
{
    return VediroCatalogueHas("RDB$PROCEDURES", "RDB$PROCEDURE_NAME", procedure, database, transaction);
}

bool OggettoPresente(Database& database, const OggettoSchema& oggetto)
{
    PrivateTransaction verifica(&database, {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    switch (oggetto.tipo) {
    case OggettoSchema::Tipo::Generatore: return EsisteGeneratore(oggetto.nome, database, *verifica);
    case OggettoSchema::Tipo::Trigger: {
        if (oggetto.segno.isEmpty())
            return VediroCatalogueHas("RDB$TRIGGERS", "RDB$TRIGGER_NAME", oggetto.nome, database, *verifica);
        Query query(&database, &*verifica);
        query.SetSQL("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME=:NOME AND RDB$TRIGGER_SOURCE CONTAINING :SEGNO");
        query.ParamByName("NOME").SetString(oggetto.nome);
        query.ParamByName("SEGNO").SetString(oggetto.segno);
        query.Open();
        return query.Fields(0).AsInteger() > 0;
    }
    case OggettoSchema::Tipo::Indice:
        return VediroCatalogueHas("RDB$INDICES", "RDB$INDEX_NAME", oggetto.nome, database, *verifica);
    case OggettoSchema::Tipo::Tabella: break;
    }
    if (oggetto.segno.isEmpty())
        return EsisteTabella(oggetto.nome, database, *verifica);
    Query query(&database, &*verifica);
    query.SetSQL("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:NOME AND RDB$FIELD_NAME=:SEGNO");
    query.ParamByName("NOME").SetString(oggetto.nome);
    query.ParamByName("SEGNO").SetString(oggetto.segno);
    query.Open();
    return query.Fields(0).AsInteger() > 0;
}

namespace {

// The cause's status codes go along, so that a caller can tell an object in
// use from any other failure.
[[noreturn]] void CreazioneFallita(const OggettoSchema& oggetto, const QString& motivo, std::vector<long> codici = {})
{
    throw DbError(QStringLiteral("Fallita creazione %1 %2\r%3")
                      .arg(oggetto.tipo == OggettoSchema::Tipo::Generatore ? "generatore"
                              : oggetto.tipo == OggettoSchema::Tipo::Trigger  ? "trigger"
                              : oggetto.tipo == OggettoSchema::Tipo::Indice   ? "indice"
                                                                              : "tabella",
                          oggetto.nome, motivo),
        0, std::move(codici));
}

QString CreazioneMotivo(const std::exception& errore)
{
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->Message();
    return QString::fromUtf8(errore.what());
}

std::vector<long> CreazioneCodici(const std::exception& errore)
{
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->StatusCodes();
    return {};
}

QList<const OggettoSchema*> CreazioneMancanti(Database& database, const QList<OggettoSchema>& oggetti)
{
    QList<const OggettoSchema*> mancanti;
    for (const OggettoSchema& oggetto : oggetti) {
        try {
            if (!OggettoPresente(database, oggetto))
                mancanti << &oggetto;
        } catch (const std::exception& errore) {
            CreazioneFallita(oggetto, CreazioneMotivo(errore));
        }
    }
    return mancanti;
}

// Parameters of the transactions of a creation: each statement sees what
// others have committed, and nothing waits. They keep no undo log: an insert
// of the turn refused on its key while another session's turn is pending can
// leave its row version behind, and a rollback that undoes from the log marks
// the transaction committed, which would commit that version. Without the
// log a rollback marks the transaction dead, and nothing it wrote ever shows.
const QStringList CreazioneParametri {
    "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait", "isc_tpb_write", "isc_tpb_no_auto_undo"};

// The turn is a row that only ever stands pending in its holder's
// transaction, which deletes it before it commits: a committed one outlived
// its holder (one left by an older version), and stops nobody any more. A
// pending one is invisible here and stays.
void CreazioneRiprendiTurnoAbbandonato(Database& database)
{
    try {
        PrivateTransaction ripresa(&database, CreazioneParametri);
        Query turno(&database, &*ripresa);
        turno.SetSQL("DELETE FROM TABX WHERE CODICE=-1");
        turno.ExecQuery();
        if (turno.RowsAffected() > 0)
            qWarning("Turn of a schema creation left by a session that has ended: taken over");
        ripresa->Commit();
    } catch (const DbError& errore) {
        // Another session is taking it over, or has just taken it over.
        if (!errore.IsLockConflict() && !errore.IsErasedMeanwhile())
            throw;
    }
}

} // namespace

// The turn is a settings row kept pending in the creating transaction
// itself: it needs no table or row of its own, which an older database could
// lack as well, and it ends with its holder's transaction: rolled back when
// the holder dies (the engine undoes a dead session's work), never committed.
// One key serves every object, so that no two creations ever run at once. A
// creation is one transaction (turn, objects, end of the turn).
// The turn is asked for without waiting, again and again for a while: two
// sessions waiting on each other's pending key (both inserted it at once)
// would each wait until their time ran out, as the engine does not look for
// such a cycle while a wait has a limit. It is asked for only when something
// is missing, and each refusal looks at the catalogue again, so that objects
// already there never wait on a creation elsewhere.
bool CreaSeMancanti(Database& database, const QList<OggettoSchema>& oggetti, const std::function<void()>& preparazione)
{
    QList<const OggettoSchema*> mancanti = CreazioneMancanti(database, oggetti);
    if (mancanti.isEmpty())
        return false;
    const QDeadlineTimer limite(60000);
    std::unique_ptr<PrivateTransaction> creazione;
    for (;;) {
        creazione = std::make_unique<PrivateTransaction>(&database, CreazioneParametri);
        bool occupato = false;
        try {
            Query turno(&database, &**creazione);
            turno.SetSQL("INSERT INTO TABX (CODICE, NOME) VALUES (-1, :NOME)");
            turno.ParamByName("NOME").SetString(mancanti.first()->nome);
            turno.ExecQuery();
            break;
        } catch (const DbError& errore) {
            if (!errore.IsLockConflict() && !errore.IsDuplicateKey())
                CreazioneFallita(*mancanti.first(), errore.Message(), errore.StatusCodes());
            occupato = errore.IsDuplicateKey();
        }
        creazione.reset();
        if (CreazioneMancanti(database, oggetti).isEmpty())
            return false;
        if (occupato)
            CreazioneRiprendiTurnoAbbandonato(database);
        if (limite.hasExpired())
            CreazioneFallita(*mancanti.first(), QStringLiteral("In creazione da un altro utente"));
        QThread::msleep(QRandomGenerator::global()->bounded(20, 120));
    }
    mancanti = CreazioneMancanti(database, oggetti);
    if (mancanti.isEmpty())
        return false;
    const OggettoSchema* inCorso = mancanti.first();
    try {
        if (preparazione)
            preparazione();
        Query ddl(&database, &**creazione);
        ddl.SetParamCheck(false);
        for (const OggettoSchema* oggetto : mancanti) {
            inCorso = oggetto;
            ddl.SetSQL(oggetto->ddl);
            ddl.ExecQuery();
        }
        // Its own row only: one left by an older version may be taken over
        // by another session at this moment.
        ddl.SetSQL("DELETE FROM TABX WHERE CODICE=-1 AND RDB$RECORD_VERSION=CURRENT_TRANSACTION");
        ddl.ExecQuery();
        (*creazione)->Commit();
    } catch (const std::exception& errore) {
        // A session that creates them without taking turns may have come first.
        if (!CreazioneMancanti(database, oggetti).isEmpty())
            CreazioneFallita(*inCorso, CreazioneMotivo(errore), CreazioneCodici(errore));
        return false;
    }
    return true;
}

namespace {

// Runs and commits each statement in a transaction of its own.
void EseguiDdl(Database& database, const QStringList& istruzioni)
{
    for (const QString& istruzione : istruzioni) {
        PrivateTransaction transazione(&database);
        Query ddl(&database, &*transazione);
        ddl.SetParamCheck(false);
        ddl.SetSQL(istruzione);
        ddl.ExecQuery();
        transazione->Commit();
    }
}

constexpr auto TabellaRiparazione = "DIVIRAVE_RIPARA_";

} // namespace

// A creation of tables killed half way leaves the pages the engine gave them
// listed under their relation numbers, which its next table creation hands
// out again: that table then cannot get its index ("cannot create index"),
// and no later attempt can either. Tables without indexes, made and dropped,
// take those numbers past and drop their pages with them. A run killed
// during the repair leaves tables of that name, dropped by the next one.
void RiparaNumeriTabelle(Database& database)
{
    QStringList rimaste;
    int prossimo = 0, massimo = 0;
    {
        PrivateTransaction lettura(&database, {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
        Query query(&database, &*lettura);
        query.SetSQL("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH :NOME");
        query.ParamByName("NOME").SetString(TabellaRiparazione);
        for (query.Open(); !query.Eof(); query.Next())
            rimaste << "DROP TABLE " + query.Fields(0).AsString();
        query.Close();
        query.SetSQL("SELECT (SELECT RDB$RELATION_ID FROM RDB$DATABASE), COALESCE(MAX(P.RDB$RELATION_ID), 0) FROM RDB$PAGES P"
                     " WHERE NOT EXISTS (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID=P.RDB$RELATION_ID)");
        query.Open();
        prossimo = query.Fields(0).AsInteger();
        massimo = query.Fields(1).AsInteger();
    }
    EseguiDdl(database, rimaste);
    QStringList crea, elimina;
    for (int numero = prossimo; numero <= massimo; ++numero) {
        const QString nome = TabellaRiparazione + QString::number(numero);
        crea << "CREATE TABLE " + nome + " (X INTEGER)";
        elimina << "DROP TABLE " + nome;
    }
    EseguiDdl(database, crea);
    EseguiDdl(database, elimina);
}

int ContaRecordQuery(const QStringList& select, Transaction& transaction)
{
    Query query(transaction.DefaultDatabase(), &transaction);
    query.SetParamCheck(false);
    query.SQL() << "SELECT" << "  COUNT(*) AS TOT" << "FROM" << "  (";
    query.SQL() << select;
    query.SQL() << "  )";
    query.Open();
    return query.FieldByName("TOT").AsInteger();
}

void ImpostaParametriTransazione(Transaction& transaction, int parameterSet)
{
    transaction.SetParameterSet(parameterSet);
}

std::unique_ptr<Transaction> NuovaTransazione(Database& database, int parameterSet)
{
    // lock_read and lock_write need a table name the set cannot carry.
    if (parameterSet & ((1 << 10) | (1 << 11)))
        throw DbError(QStringLiteral("Parametri di transazione non validi: lock_read e lock_write richiedono una tabella"), 0, {});
    auto transaction = std::make_unique<Transaction>(&database);
    ImpostaParametriTransazione(*transaction, parameterSet);
    transaction->StartTransaction();
    return transaction;
}

std::unique_ptr<Transaction> NuovaTransazioneNoWait(Database& database)
{
    return NuovaTransazione(database, 132);
}

namespace {

void AvviaTransazioneModulo(Transaction& transaction, Database& database, int parameterSet)
{
    ImpostaParametriTransazione(transaction, parameterSet);
    transaction.SetDefaultDatabase(&database);
    transaction.StartTransaction();
}

} // namespace

void AvviaTransazioneNoWait(Transaction& transaction, Database& database)
{
    AvviaTransazioneModulo(transaction, database, 132);
}

void AvviaTransazioneLetture(Transaction& transaction, Database& database)
{
    // nowait, read, read_committed, rec_version
    AvviaTransazioneModulo(transaction, database, (1 << 7) | (1 << 8) | (1 << 15) | (1 << 17));
}

qint64 IncrementaGeneratore(const QString& generator, Database& database, qint64 step)
{
    std::unique_ptr<Transaction> transaction = NuovaTransazione(database, 0);
    Query query(&database, transaction.get());
    query.SetSQL("SELECT\n  GEN_ID(" + IdentificatoreValido(generator) + ',' + QString::number(step)
        + ") AS VALORE\nFROM\n  RDB$DATABASE");
    query.Open();
    const qint64 value = query.FieldByName("VALORE").AsInt64();
    query.Close();
    transaction->Commit();
    return value;
}

void TDBRecordLocker::SetTransazione(Transaction* transaction)
{
    transazione_ = transaction;
    if (!database_ && transaction)
        database_ = transaction->DefaultDatabase();
}

Query& TDBRecordLocker::SQLBlocco()
{
    if (statement_)
        return *statement_;
    auto statement = std::make_unique<Query>(database_, transazione_);
    const QString table = IdentificatoreValido(Tabella);
    statement->SQL() << "UPDATE " + table + " SET";
    for (int i = 0; i < CampiChiave.size(); ++i) {
        if (i > 0)
            statement->SQL() << ",";
        const QString key = IdentificatoreValido(CampiChiave[i]);
        statement->SQL() << key + '=' + key;
    }
    statement->SQL() << "WHERE";
    for (int i = 0; i < CampiChiave.size(); ++i) {
        if (i > 0)
            statement->SQL() << "AND";
        statement->SQL() << CampiChiave[i] + "=:" + CampiChiave[i];
    }
    statement->Prepare();
    statement_ = std::move(statement);
    return *statement_;
}

Param& TDBRecordLocker::Parametro(const QString& key)
{
    return SQLBlocco().ParamByName(key);
}

int TDBRecordLocker::BloccaRecord()
{
    try {
        Query& statement = SQLBlocco();
        statement.SetTransaction(transazione_);
        statement.ExecQuery();
        lastError_.clear();
        return statement.RowsAffected() > 0 ? 2 : 0;
    } catch (const std::exception& error) {
        // Callers only tell "locked", "missing" and "busy" apart; the cause
        // is kept for the log. Another session's lock is the ordinary
        // "busy", which the caller tells the user in its own words.
        lastError_ = QString::fromUtf8(error.what());
        const auto* db = dynamic_cast<const DbError*>(&error);
        if (!db || !db->IsLockConflict())
            qWarning("Record lock on %s failed: %s", qPrintable(Tabella), error.what());
        return 1;
    }
}

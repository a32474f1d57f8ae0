/*
 * Marks the rows of a register that are inserted but not yet saved, so that a later session can
 * delete those an interrupted one left. The constructor takes a numbered situation and keeps it
 * held through `presidio_`; `Segna` then ties table and key to it in the caller's transaction, and
 * `Togli` undoes that when the record is saved or deleted. `EliminaAbbandonati` starts from the
 * marks instead: it groups those of one table by situation and gives the names to
 * `LiberaRigheAbbandonate`, whose callback deletes rows, marks and the situation's own row.
 */
#include "framework/RecordNuovo.h"

#include <QMap>
#include <cstdio>
#include <stdexcept>

#include "framework/BloccoRiga.h"
#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "session/BloccoInAttesa.h"

namespace {

const QString PrefissoSituazione = QStringLiteral("RECORDNUOVI_");

// Nobody else knows a new situation's name before its first mark: only a
// failure, not another session, can keep it.
constexpr int attesaSituazioneMs = 30000;

// The company schema has them; a database made before it gets them from
// the upgrade step or from the first opening of a register form.
const QList<OggettoSchema> OggettiRecordNuovi = {
    {OggettoSchema::Tipo::Tabella, "RECORDNUOVI",
        {"CREATE TABLE RECORDNUOVI(",
            "TABELLA Varchar(31) NOT NULL,",
            "CHIAVE Varchar(40) NOT NULL,",
            "SITUAZIONE Varchar(30) NOT NULL,",
            "CONSTRAINT RECORDNUOVI_PK PRIMARY KEY (TABELLA, CHIAVE)",
            ")"}},
    {OggettoSchema::Tipo::Generatore, "RECORDNUOVICOUNTER", {"CREATE GENERATOR RECORDNUOVICOUNTER"}},
};

} // namespace

TRecordNuovo::TRecordNuovo(Database& database, qint16 operatore, QString tabella, QVariant chiave)
    : database_(database)
    , tabella_(std::move(tabella))
    , chiave_(std::move(chiave))
    , presidio_(std::make_unique<TBloccoInAttesa>(database))
{
    // A generator counts outside transactions, so a number is not handed out again after a
    // rollback. Number 42 gives RECORDNUOVI_42; the prefix takes 12 of the 30 characters of
    // SITUAZIONE and leaves 18 for digits.
    situazione_ = PrefissoSituazione + QString::number(IncrementaGeneratore("RECORDNUOVICOUNTER", database, 1));
    // Throwing from here skips the destructor's body, so no DELETE is tried for a situation that
    // was not taken; the members already built are still destroyed.
    if (presidio_->BloccaSituazione(situazione_, operatore, attesaSituazioneMs) != TBloccoInAttesa::Esito::Preso)
        throw std::runtime_error(QString("situazione %1 occupata").arg(situazione_).toStdString());
}

TRecordNuovo::~TRecordNuovo()
{
    // An exception that left a destructor would end the program, so a database error becomes a
    // warning.
    try {
        Query elimina(&database_, &presidio_->Transazione());
        // The row must outlive the object while a mark names it: `EliminaAbbandonati` looks the
        // abandoned situations up in this table.
        elimina.SetSQL(QStringList {"DELETE FROM SEMAFORI_SITUAZIONI", "WHERE", "  NOMESITUAZIONE=:SITUAZIONE", "  AND",
            "  NOT EXISTS(SELECT 1 FROM RECORDNUOVI WHERE SITUAZIONE=:SITUAZIONE)"});
        elimina.ParamByName("SITUAZIONE").SetString(situazione_);
        elimina.ExecQuery();
        presidio_->Conferma();
    } catch (const std::exception& errore) {
        // Rolled back: the hold ends all the same, the row stays.
        qWarning("Situation %s of a new record not deleted: %s", qPrintable(situazione_), errore.what());
    }
}

void TRecordNuovo::Segna(Transaction& transazione)
{
    Query segna(&database_, &transazione);
    // The primary key on TABELLA and CHIAVE refuses a second mark for the same record until
    // `Togli` has removed the first.
    segna.SetSQL(QStringList {"INSERT INTO RECORDNUOVI(TABELLA, CHIAVE, SITUAZIONE)", "VALUES(:TABELLA, :CHIAVE, :SITUAZIONE)"});
    segna.ParamByName("TABELLA").SetString(tabella_);
    // Keys are stored as text, 125 as "125". `Togli` has to convert in the same way or it would
    // not find the mark.
    segna.ParamByName("CHIAVE").SetString(chiave_.toString());
    segna.ParamByName("SITUAZIONE").SetString(situazione_);
    segna.ExecQuery();
}

void TRecordNuovo::Togli(Database& database, Transaction& transazione, const QString& tabella, const QVariant& chiave)
{
    Query togli(&database, &transazione);
    // Table and key are enough to find the mark, so no TRecordNuovo is needed. A record without a
    // mark matches no row, which is not an error.
    togli.SetSQL(QStringList {"DELETE FROM RECORDNUOVI", "WHERE", "  TABELLA=:TABELLA", "  AND", "  CHIAVE=:CHIAVE"});
    togli.ParamByName("TABELLA").SetString(tabella);
    togli.ParamByName("CHIAVE").SetString(chiave.toString());
    togli.ExecQuery();
}

bool TRecordNuovo::EliminaAbbandonati(
    Database& database, const QString& tabella, const QString& colonnaChiave, const QString& marcheStub)
{
    QMap<QString, QStringList> chiavi;
    try {
        // Read committed with record versions sees the marks other sessions have committed and
        // does not wait for those still being written. The transaction is local to the `try`, so
        // it has ended before the table is created or rows are deleted.
        PrivateTransaction lettura(&database, {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait", "isc_tpb_read"});
        Query query(&database, &*lettura);
        query.SetSQL(QStringList {"SELECT", "  SITUAZIONE,", "  CHIAVE", "FROM", "  RECORDNUOVI", "WHERE", "  TABELLA=:TABELLA"});
        query.ParamByName("TABELLA").SetString(tabella);
        for (query.Open(); !query.Eof(); query.Next())
            chiavi[query.Fields(0).AsString().trimmed()] << query.Fields(1).AsString();
    } catch (const DbError& errore) {
        // Holds the reason to print: the read's error, or the creation's error if that is tried
        // and fails too.
        QString motivo = errore.Message();
        // A database made before the marks: no session marked a record yet.
        if (errore.SqlCode() == -204) {
            try {
                return CreaSeMancanti(database, Oggetti());
            } catch (const std::exception& creazione) {
                motivo = QString::fromUtf8(creazione.what());
            }
        }
        std::fprintf(stderr, "DivirAve: nuovi record non memorizzati di sessioni interrotte non cercati: %s: %s\n",
            qUtf8Printable(tabella), qUtf8Printable(motivo));
        return false;
    }
    const auto nome = [&](const QString& chiave) {
        return (tabella + " " + colonnaChiave + " " + chiave).toUtf8();
    };
    bool eliminati = false;
    QVariantList situazioni;
    for (auto voce = chiavi.cbegin(); voce != chiavi.cend(); ++voce)
        situazioni << voce.key();
    // The situation of a session still at work is held: its records stay.
    LiberaRigheAbbandonate(
        database, "SEMAFORI_SITUAZIONI", "NOMESITUAZIONE", situazioni,
        [&](Transaction& transazione, const QVariant& situazione) {
            Query elimina(&database, &transazione);
            for (const QString& chiave : chiavi.value(situazione.toString())) {
                // A parameter can stand only for a value, so table, column and condition are
                // joined as text and must be valid SQL. The brackets matter: with a `marcheStub`
                // of A=1 OR B=2, leaving them out would delete each row with B=2, whatever its
                // key.
                elimina.SetSQL(QStringList {"DELETE FROM " + tabella,
                    "WHERE " + colonnaChiave + "=:CHIAVE AND (" + marcheStub + ")"});
                elimina.ParamByName("CHIAVE").SetString(chiave);
                elimina.ExecQuery();
                // Zero means the row is gone or no longer meets `marcheStub`; it is left alone,
                // and its mark still goes below.
                if (elimina.RowsAffected() > 0) {
                    std::fprintf(stderr, "DivirAve: eliminato il nuovo record non memorizzato di una sessione interrotta: %s\n",
                        nome(chiave).constData());
                    eliminati = true;
                }
            }
            elimina.SetSQL(QStringList {"DELETE FROM RECORDNUOVI", "WHERE", "  TABELLA=:TABELLA", "  AND",
                "  SITUAZIONE=:SITUAZIONE"});
            elimina.ParamByName("TABELLA").SetString(tabella);
            elimina.ParamByName("SITUAZIONE").SetString(situazione.toString());
            elimina.ExecQuery();
            // The situation may still be named by marks of other tables, which this call did not
            // read; its row then stays for them.
            elimina.SetSQL(QStringList {"DELETE FROM SEMAFORI_SITUAZIONI", "WHERE", "  NOMESITUAZIONE=:SITUAZIONE", "  AND",
                "  NOT EXISTS(SELECT 1 FROM RECORDNUOVI WHERE SITUAZIONE=:SITUAZIONE)"});
            elimina.ParamByName("SITUAZIONE").SetString(situazione.toString());
            elimina.ExecQuery();
        },
        [&](const QVariant& situazione, const QString& motivo) {
            // The form opens all the same; the next opening tries again.
            for (const QString& chiave : chiavi.value(situazione.toString()))
                std::fprintf(stderr, "DivirAve: nuovo record non memorizzato di una sessione interrotta, non eliminato: %s: %s\n",
                    nome(chiave).constData(), qUtf8Printable(motivo));
        });
    return eliminati;
}

const QList<OggettoSchema>& TRecordNuovo::Oggetti()
{
    return OggettiRecordNuovi;
}

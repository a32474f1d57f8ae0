// Virtual serials for articles that arrive without one, and the amounts to
// pay of customer and supplier orders.

#include "documents/DataModuleDocF.h"

#include <QDeadlineTimer>
#include <QThread>

#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

// At least `cifre` digits, zero-padded on the left.
QString FormattaProgressivo(qint64 valore, int cifre)
{
    return QString("%1").arg(valore, cifre, 10, QChar('0'));
}

// How long a session goes on drawing from a generator another session has
// just created, before the engine under this session knows it.
constexpr int serialiAttesaNuovoGeneratoreMs = 5000;

bool SerialiGeneratorePresente(Database& database)
{
    PrivateTransaction verifica(&database, {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    return EsisteGeneratore("SERIALIVIRTUALI", database, *verifica);
}

// The company schema has the generator; a database made before it gets it
// here, from the first session that finds it missing. Two creations at once
// can set it back to 0 after others have drawn from it, and can stall each
// other for minutes, so the sessions take turns and each looks again once
// its turn has come. The turn is a settings row kept pending and never
// committed, in a transaction that waits for the one before it: it needs no
// table or row of its own, which an older database could lack as well and
// which would mean more creations at once, and nothing of it stays behind,
// not even when a session dies holding it. The creation is committed on its
// own, leaving the caller's pending work alone.
void CreaGeneratoreSerialiVirtuali(Database& database)
{
    PrivateTransaction turno(&database,
        {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_wait", "isc_tpb_lock_timeout=30", "isc_tpb_write"});
    try {
        Query prenota(&database, &*turno);
        prenota.SetSQL("INSERT INTO TABX (CODICE, NOME) VALUES (-1, 'SERIALIVIRTUALI')");
        prenota.ExecQuery();
    } catch (const DbError& errore) {
        if (errore.IsLockConflict())
            throw DbError("Generatore SERIALIVIRTUALI in creazione da un altro utente", 0, {});
        throw;
    }
    if (SerialiGeneratorePresente(database))
        return;
    try {
        PrivateTransaction creazione(&database, {"isc_tpb_concurrency", "isc_tpb_wait", "isc_tpb_lock_timeout=30"});
        Query ddl(&database, &*creazione);
        ddl.SetSQL("CREATE GENERATOR SERIALIVIRTUALI");
        ddl.ExecQuery();
        creazione->Commit();
    } catch (const DbError&) {
        // A session that creates it without taking turns may have come first.
        if (!SerialiGeneratorePresente(database))
            throw;
    }
}

struct OrdineDaPagare {
    const char* righe;
    const char* testata;
};

const OrdineDaPagare ordineCliente{"RIGHEORDC", "ORDC"};
const OrdineDaPagare ordineFornitore{"RIGHEORDF", "ORDF"};

// Goods grouped by VAT rate, then transport and packing taxed at the
// highest rate of the goods (untaxed when the order has no rows).
double TotaleDaPagare(Database& database, Transaction& transazione, const OrdineDaPagare& ordine, const QString& id)
{
    qint64 chiave = 0;
    const bool numerico = ChiaveIntera(id, chiave);
    if (!numerico)
        return 0;
    Query query(&database, &transazione);
    query.SetSQL(QStringList{"SELECT SUM(A.IMPORTO) AS TOT,", "COALESCE(B.ALIQUOTA,0) AS ALIQUOTA",
        QString("FROM ") + ordine.righe + " A LEFT JOIN CODIVA B ON", "(A.CODIVA=B.CODICE)", "WHERE (A.CODICEDOCUMENTO=:ID)",
        "GROUP BY 2", "ORDER BY 2 DESC"});
    query.ParamByName("ID").SetInt64(chiave);
    query.Open();
    long double merce = 0, aliquotaMassima = 0;
    for (bool prima = true; !query.Eof(); query.Next(), prima = false) {
        const long double totale = query.FieldByName("TOT").AsFloat();
        const long double aliquota = query.FieldByName("ALIQUOTA").AsFloat();
        if (prima)
            aliquotaMassima = aliquota;
        merce += totale + totale / 100 * aliquota;
    }
    query.Close();
    query.SetSQL(QStringList{"SELECT", "COALESCE(SPESETRASPORTO,0) AS SPESE_TRASP,", "COALESCE(SPESEIMBALLO,0) AS SPESE_IMB",
        QString("FROM ") + ordine.testata, "WHERE ID=:ID"});
    query.ParamByName("ID").SetInt64(chiave);
    query.Open();
    long double spese = 0;
    if (!query.Eof())
        spese = static_cast<long double>(query.FieldByName("SPESE_TRASP").AsFloat()) + query.FieldByName("SPESE_IMB").AsFloat();
    return Arrotonda(merce + spese + spese / 100 * aliquotaMassima, 2);
}

} // namespace

QString TDataModuleDocF::GeneraSerialeVirtuale(const QString& codice, const QString& estensione, const QString& linea)
{
    Database& database = hub_->IBDatabase1;
    Query query(&database, &hub_->IBTransaction1);
    const auto estrai = [&query] {
        query.Close();
        query.SetSQL("SELECT GEN_ID(SERIALIVIRTUALI,1) T FROM RDB$DATABASE");
        query.Open();
        const qint64 valore = query.FieldByName("T").AsInt64();
        query.Close();
        return valore;
    };
    qint64 valore = 0;
    try {
        valore = estrai();
    } catch (const DbError&) {
        if (!SerialiGeneratorePresente(database))
            CreaGeneratoreSerialiVirtuali(database);
        // A generator another session has just committed can be unknown for
        // a moment to the engine under this one.
        const QDeadlineTimer scadenza(serialiAttesaNuovoGeneratoreMs);
        for (;;) {
            try {
                valore = estrai();
                break;
            } catch (const DbError&) {
                if (scadenza.hasExpired())
                    throw;
            }
            QThread::msleep(20);
        }
    }
    QString progressivo = FormattaProgressivo(valore, 7);

    if (hub_->ValoreTabX("TipoBarcode", false) == "BAG") {
        QString articolo = codice;
        while (articolo.size() < 10)
            articolo += 'X';
        return "B0XX" + articolo + "XX" + progressivo;
    }
    // The first digit tells summary lines from launch lines.
    if (hub_->ValoreTabX("PersNumSerieBarcode", false) == "1") {
        // A document without a line is in neither list.
        if (!linea.isEmpty() && hub_->ValoreMTabX("LineeRiassPersNumSerieBarcode", false).contains(linea))
            progressivo[0] = '0';
        else if (!linea.isEmpty() && hub_->ValoreMTabX("LineeLanciPersNumSerieBarcode", false).contains(linea))
            progressivo[0] = '1';
    }
    // An article without extension has none stored (NULL).
    query.SetSQL(QStringList{"SELECT *", "FROM ANAMAG", "WHERE (CODICE=:CODICE)",
        estensione.isEmpty() ? "AND(ESTENSIONE IS NULL)" : "AND(ESTENSIONE=:ESTENSIONE)"});
    query.ParamByName("CODICE").SetString(codice);
    if (!estensione.isEmpty())
        query.ParamByName("ESTENSIONE").SetString(estensione);
    query.Open();
    if (query.Eof())
        return QString();
    return query.FieldByName("CLASSIFICAZIONE1").AsString() + query.FieldByName("CLASSIFICAZIONE2").AsString()
        + query.FieldByName("CLASSIFICAZIONE3").AsString() + query.FieldByName("CLASSIFICAZIONE4").AsString() + "0" + estensione
        + progressivo;
}

double TDataModuleDocF::CalcolaTotaleDaPagareOrdC(const QString& id)
{
    return TotaleDaPagare(hub_->IBDatabase1, hub_->IBTransaction1, ordineCliente, id);
}

double TDataModuleDocF::CalcolaTotaleDaPagareOrdF(const QString& id)
{
    return TotaleDaPagare(hub_->IBDatabase1, hub_->IBTransaction1, ordineFornitore, id);
}

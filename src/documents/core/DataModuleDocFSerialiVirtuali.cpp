// Virtual serials for articles that arrive without one, and the amounts to
// pay of customer and supplier orders.

#include "documents/core/DataModuleDocF.h"

#include <QDeadlineTimer>
#include <QThread>

#include "platform/db/DbError.h"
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

// The company schema has the generator; a database made before it gets it
// from the first session that finds it missing. Two creations at once can
// set it back to 0 after others have drawn from it.
const QList<OggettoSchema> serialiGeneratore{{OggettoSchema::Tipo::Generatore, "SERIALIVIRTUALI", {"CREATE GENERATOR SERIALIVIRTUALI"}}};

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
    // The engine lets a session draw from a generator that another session
    // is creating and has not yet committed, whose commit then sets it back
    // to 0: the first draw waits until the generator is there for good.
    if (!serialiPronti_) {
        CreaSeMancanti(database, serialiGeneratore);
        serialiPronti_ = true;
    }
    try {
        valore = estrai();
    } catch (const DbError&) {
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

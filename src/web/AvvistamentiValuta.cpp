/*
 * Keeps, for each reader, archive and shop, a history of the currency seen and of the last order
 * at that moment, and finds the sightings on either side of a given order. Registra loads the
 * stored history into visti_, adds the new sightings to both table and memory, and commits.
 * Intorno reads visti_ alone, so it answers from what the last Registra left there.
 */
#include "web/AvvistamentiValuta.h"

#include "platform/data/Catalogue.h"
#include "platform/db/PrivateTransaction.h"
#include "session/RUDIVEvediro.h"

namespace negozio {

const OggettoSchema& AvvistamentiValuta::Tabella()
{
    static const OggettoSchema tabella {OggettoSchema::Tipo::Tabella, "ORDINIWEBVALUTEVISTE",
        {"CREATE TABLE ORDINIWEBVALUTEVISTE(", "LETTORE Varchar(20) NOT NULL,", "ARCHIVIO Varchar(64) NOT NULL,",
            "NEGOZIO Bigint NOT NULL,", "DATAORA Timestamp NOT NULL,", "VALUTA Varchar(32),", "DAL Timestamp,",
            "ULTIMOORDINE Bigint NOT NULL,", "DATAULTIMOORDINE Timestamp,",
            "CONSTRAINT ORDINIWEBVALUTEVISTE_PK PRIMARY KEY (LETTORE, ARCHIVIO, NEGOZIO, DATAORA)", ")"}};
    return tabella;
}

bool AvvistamentiValuta::Registra(
    Database& database, const QString& lettore, const QString& archivio, const QHash<qint64, Avvistamento>& visti)
{
    // Emptied before the table check, so that a false return leaves no history of an earlier call
    // behind.
    visti_.clear();
    PrivateTransaction transazione(&database,
        {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_wait", "isc_tpb_lock_timeout=10", "isc_tpb_write"});
    if (!TableExists(Tabella().nome, database, *transazione))
        return false;
    Query q(&database, &*transazione);
    // The order by DATAORA puts each shop's list oldest first, which both the run check below and
    // Intorno rely on.
    q.SetSQL("SELECT NEGOZIO, VALUTA, DAL, ULTIMOORDINE, DATAULTIMOORDINE, DATAORA FROM ORDINIWEBVALUTEVISTE"
             " WHERE LETTORE=:LETTORE AND ARCHIVIO=:ARCHIVIO ORDER BY NEGOZIO, DATAORA");
    q.ParamByName("LETTORE").SetString(lettore);
    q.ParamByName("ARCHIVIO").SetString(archivio);
    for (q.Open(); !q.Eof(); q.Next())
        visti_[q.Fields(0).AsInt64()].append({q.Fields(1).AsString(), q.Fields(2).AsDateTime(), q.Fields(3).AsInt64(),
            q.Fields(4).AsDateTime(), q.Fields(5).AsDateTime()});
    q.Close();
    // One time for the whole call: every shop's sighting carries the same DATAORA, in the table
    // and in memory.
    const QDateTime ora = QDateTime::currentDateTime();
    for (auto visto = visti.cbegin(); visto != visti.cend(); ++visto) {
        QList<Avvistamento>& storia = visti_[visto.key()];
        Avvistamento nuovo = *visto;
        nuovo.quando = ora;
        // The last order is left out of the comparison, since it may move on while currency and
        // start date stay the same.
        auto uguale = [&nuovo](const Avvistamento& altro) { return altro.codice == nuovo.codice && altro.dal == nuovo.dal; };
        // The middle of three equal sightings tells nothing the two ends do not.
        const bool allunga = storia.size() >= 2 && uguale(storia.last()) && uguale(storia[storia.size() - 2]);
        q.SetSQL(allunga ? "UPDATE ORDINIWEBVALUTEVISTE SET DATAORA=:ORA, ULTIMOORDINE=:ULTIMO, DATAULTIMOORDINE=:DATAULTIMO"
                           " WHERE LETTORE=:LETTORE AND ARCHIVIO=:ARCHIVIO AND NEGOZIO=:NEGOZIO AND DATAORA=:PRIMA"
                         : "INSERT INTO ORDINIWEBVALUTEVISTE (LETTORE, ARCHIVIO, NEGOZIO, DATAORA, VALUTA, DAL, ULTIMOORDINE,"
                           " DATAULTIMOORDINE) VALUES (:LETTORE, :ARCHIVIO, :NEGOZIO, :ORA, :VALUTA, :DAL, :ULTIMO, :DATAULTIMO)");
        q.ParamByName("LETTORE").SetString(lettore);
        q.ParamByName("ARCHIVIO").SetString(archivio);
        q.ParamByName("NEGOZIO").SetInt64(visto.key());
        q.ParamByName("ORA").SetDateTime(ora);
        q.ParamByName("ULTIMO").SetInt64(nuovo.ultimoOrdine);
        q.ParamByName("DATAULTIMO").SetValue(nuovo.dataUltimoOrdine.isValid() ? QVariant(nuovo.dataUltimoOrdine) : QVariant());
        if (allunga) {
            // The old time is part of the primary key and finds the row to move, so it is read
            // before the entry leaves the list.
            q.ParamByName("PRIMA").SetDateTime(storia.last().quando);
            storia.removeLast();
        } else {
            q.ParamByName("VALUTA").SetValue(nuovo.codice.isEmpty() ? QVariant() : QVariant(nuovo.codice));
            q.ParamByName("DAL").SetValue(nuovo.dal.isValid() ? QVariant(nuovo.dal) : QVariant());
        }
        q.ExecQuery();
        storia.append(nuovo);
    }
    transazione->Commit();
    return true;
}

// Later sightings overwrite vistoPrima, while vistoDopo keeps the first one found. With last
// orders 100, 150 and 200, order 150 gets 100 before and 150 after, because a sighting whose last
// order is the order itself counts as after. A shop without history leaves testimoni untouched.
void AvvistamentiValuta::Intorno(qint64 negozio, qint64 ordine, TestimoniOrdine& testimoni) const
{
    // A sighting of no currency the shop has shows nothing.
    for (const Avvistamento& visto : visti_.value(negozio)) {
        if (visto.codice.isEmpty())
            continue;
        if (visto.ultimoOrdine < ordine)
            testimoni.vistoPrima = visto;
        else if (!testimoni.vistoDopo)
            testimoni.vistoDopo = visto;
    }
}

} // namespace negozio

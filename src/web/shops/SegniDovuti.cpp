#include "web/shops/SegniDovuti.h"

#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "session/RUDIVEvediro.h"

namespace negozio {

const OggettoSchema& SegniDovuti::Tabella()
{
    static const OggettoSchema tabella {OggettoSchema::Tipo::Tabella, "ORDINIWEBDASEGNARE",
        {"CREATE TABLE ORDINIWEBDASEGNARE(", "LETTORE Varchar(20) NOT NULL,", "ARCHIVIO Varchar(64) NOT NULL,",
            "ORDINE Bigint NOT NULL,", "DATAORA Timestamp", ")"}};
    return tabella;
}

bool SegniDovuti::Leggi(Database& database, const QString& lettore, const QString& archivio)
{
    lettore_ = lettore;
    archivio_ = archivio;
    dovuti_.clear();
    daSaldare_.clear();
    tenuti_ = OggettoPresente(database, Tabella());
    if (!tenuti_)
        return false;
    PrivateTransaction lettura(&database, {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query q(&database, &*lettura);
    q.SetSQL("SELECT ORDINE FROM ORDINIWEBDASEGNARE WHERE LETTORE=:LETTORE AND ARCHIVIO=:ARCHIVIO ORDER BY ORDINE");
    q.ParamByName("LETTORE").SetString(lettore);
    q.ParamByName("ARCHIVIO").SetString(archivio);
    for (q.Open(); !q.Eof(); q.Next())
        dovuti_.insert(q.Fields(0).AsInt64());
    return true;
}

void SegniDovuti::Registra(Database& database, Transaction& transazione, qint64 ordine)
{
    if (!tenuti_ || dovuti_.contains(ordine))
        return;
    Query q(&database, &transazione);
    q.SetSQL("INSERT INTO ORDINIWEBDASEGNARE (LETTORE, ARCHIVIO, ORDINE, DATAORA) VALUES (:LETTORE, :ARCHIVIO, :ORDINE, 'NOW')");
    q.ParamByName("LETTORE").SetString(lettore_);
    q.ParamByName("ARCHIVIO").SetString(archivio_);
    q.ParamByName("ORDINE").SetInt64(ordine);
    q.ExecQuery();
    dovuti_.insert(ordine);
}

void SegniDovuti::Saldati(const QList<qint64>& ordini)
{
    for (qint64 ordine : ordini)
        if (dovuti_.contains(ordine) && !daSaldare_.contains(ordine))
            daSaldare_.append(ordine);
}

void SegniDovuti::Salda(Database& database, Transaction& transazione)
{
    Query q(&database, &transazione);
    for (qint64 ordine : daSaldare_) {
        q.Close();
        q.SetSQL("DELETE FROM ORDINIWEBDASEGNARE WHERE LETTORE=:LETTORE AND ARCHIVIO=:ARCHIVIO AND ORDINE=:ORDINE");
        q.ParamByName("LETTORE").SetString(lettore_);
        q.ParamByName("ARCHIVIO").SetString(archivio_);
        q.ParamByName("ORDINE").SetInt64(ordine);
        q.ExecQuery();
    }
}

void SegniDovuti::Saldato()
{
    for (qint64 ordine : daSaldare_)
        dovuti_.remove(ordine);
    daSaldare_.clear();
}

} // namespace negozio

#include "web/shops/SegniDovuti.h"

#include <algorithm>

#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "session/RUDIVEvediro.h"

namespace negozio {

namespace {

const char* const ColonneSegni = "LETTORE Varchar(20) NOT NULL, ARCHIVIO Varchar(64) NOT NULL, ORDINE Bigint NOT NULL,"
                                   " DATAWEB Timestamp, DATAORA Timestamp";

} // namespace

const OggettoSchema& SegniDovuti::Tabella()
{
    // No index: a record is deleted by its row's own key, and an index
    // would be a page more to write in every imported order's commit. An
    // older version made the table without DATAWEB: the upgrade adds it,
    // and the records that version left stay without it.
    static const OggettoSchema tabella {OggettoSchema::Tipo::Tabella, "ORDINIWEBDASEGNARE",
        {"EXECUTE BLOCK AS BEGIN",
            "  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='ORDINIWEBDASEGNARE')) THEN",
            QString("    EXECUTE STATEMENT 'CREATE TABLE ORDINIWEBDASEGNARE(%1)';").arg(ColonneSegni),
            "  ELSE", "    EXECUTE STATEMENT 'ALTER TABLE ORDINIWEBDASEGNARE ADD DATAWEB Timestamp';", "END"},
        "DATAWEB"};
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
    // Unsorted: the marks go into a hash, and Dovuti() gives them by number.
    q.SetSQL("SELECT ORDINE, DATAWEB, RDB$DB_KEY FROM ORDINIWEBDASEGNARE WHERE LETTORE=:LETTORE AND ARCHIVIO=:ARCHIVIO");
    q.ParamByName("LETTORE").SetString(lettore);
    q.ParamByName("ARCHIVIO").SetString(archivio);
    for (q.Open(); !q.Eof(); q.Next())
        dovuti_.insert(q.Fields(0).AsInt64(), {q.Fields(0).AsInt64(), q.Fields(1).AsDateTime(), q.Fields(2).Value().toByteArray()});
    return true;
}

QList<SegnoDovuto> SegniDovuti::Dovuti() const
{
    QList<SegnoDovuto> dovuti = dovuti_.values();
    std::sort(dovuti.begin(), dovuti.end(), [](const SegnoDovuto& a, const SegnoDovuto& b) { return a.ordine < b.ordine; });
    return dovuti;
}

void SegniDovuti::Registra(Database& database, Transaction& transazione, qint64 ordine, const QDateTime& data)
{
    if (!tenuti_)
        return;
    for (auto dovuto = dovuti_.constFind(ordine); dovuto != dovuti_.cend() && dovuto.key() == ordine; ++dovuto)
        if (dovuto->data == data)
            return;
    Query q(&database, &transazione);
    q.SetSQL("INSERT INTO ORDINIWEBDASEGNARE (LETTORE, ARCHIVIO, ORDINE, DATAWEB, DATAORA)"
             " VALUES (:LETTORE, :ARCHIVIO, :ORDINE, :DATAWEB, 'NOW') RETURNING RDB$DB_KEY");
    q.ParamByName("LETTORE").SetString(lettore_);
    q.ParamByName("ARCHIVIO").SetString(archivio_);
    q.ParamByName("ORDINE").SetInt64(ordine);
    q.ParamByName("DATAWEB").SetDateTime(data);
    q.ExecQuery();
    dovuti_.insert(ordine, {ordine, data, q.Fields(0).Value().toByteArray()});
}

void SegniDovuti::Saldati(const QList<qint64>& ordini)
{
    for (qint64 ordine : ordini)
        for (auto dovuto = dovuti_.constFind(ordine); dovuto != dovuti_.cend() && dovuto.key() == ordine; ++dovuto)
            if (std::none_of(daSaldare_.cbegin(), daSaldare_.cend(), [&](const SegnoDovuto& preso) { return preso.riga == dovuto->riga; }))
                daSaldare_.append(*dovuto);
}

void SegniDovuti::Salda(Database& database, Transaction& transazione)
{
    // A record already gone leaves nothing owed all the same; the values
    // keep a key the engine has given to another record since from
    // deleting that one.
    Query q(&database, &transazione);
    for (const SegnoDovuto& dovuto : daSaldare_) {
        q.Close();
        q.SetSQL("DELETE FROM ORDINIWEBDASEGNARE WHERE RDB$DB_KEY=:RIGA AND LETTORE=:LETTORE AND ARCHIVIO=:ARCHIVIO"
                 " AND ORDINE=:ORDINE");
        q.ParamByName("RIGA").SetBytes(dovuto.riga);
        q.ParamByName("LETTORE").SetString(lettore_);
        q.ParamByName("ARCHIVIO").SetString(archivio_);
        q.ParamByName("ORDINE").SetInt64(dovuto.ordine);
        q.ExecQuery();
    }
}

void SegniDovuti::Saldato()
{
    for (const SegnoDovuto& saldato : daSaldare_)
        for (auto dovuto = dovuti_.find(saldato.ordine); dovuto != dovuti_.end() && dovuto.key() == saldato.ordine;)
            dovuto = dovuto->riga == saldato.riga ? dovuti_.erase(dovuto) : std::next(dovuto);
    daSaldare_.clear();
}

} // namespace negozio

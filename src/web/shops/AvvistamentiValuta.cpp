#include "web/shops/AvvistamentiValuta.h"

#include <stdexcept>

#include "platform/db/PrivateTransaction.h"
#include "session/RUDIVEvediro.h"

namespace negozio {

namespace {

const char* const ColonneAvvistamenti[] = {"LETTORE Varchar(20) NOT NULL", "ARCHIVIO Varchar(64) NOT NULL",
    "NEGOZIO Bigint NOT NULL", "DATAORA Timestamp NOT NULL", "VALUTA Varchar(32)", "DAL Timestamp",
    "ULTIMOORDINE Bigint NOT NULL", "DATAULTIMOORDINE Timestamp", "ORDINE Bigint",
    "CONSTRAINT ORDINIWEBVALUTEVISTE_PK PRIMARY KEY (LETTORE, ARCHIVIO, NEGOZIO, DATAORA)"};

} // namespace

const OggettoSchema& AvvistamentiValuta::Tabella()
{
    // An older version made the table without ORDINE: the upgrade adds it.
    static const OggettoSchema tabella = [] {
        QStringList colonne;
        for (const char* colonna : ColonneAvvistamenti)
            colonne << colonna;
        return OggettoSchema {OggettoSchema::Tipo::Tabella, "ORDINIWEBVALUTEVISTE",
            {"EXECUTE BLOCK AS BEGIN",
                "  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='ORDINIWEBVALUTEVISTE')) THEN",
                "    EXECUTE STATEMENT 'CREATE TABLE ORDINIWEBVALUTEVISTE(" + colonne.join(", ") + ")';",
                "  ELSE", "    EXECUTE STATEMENT 'ALTER TABLE ORDINIWEBVALUTEVISTE ADD ORDINE Bigint';", "END"},
            "ORDINE"};
    }();
    return tabella;
}

const OggettoSchema& AvvistamentiValuta::Numerazione()
{
    static const OggettoSchema trigger {OggettoSchema::Tipo::Trigger, "ORDINIWEBVALUTEVISTE_ORDINE",
        {"CREATE OR ALTER TRIGGER ORDINIWEBVALUTEVISTE_ORDINE FOR ORDINIWEBVALUTEVISTE BEFORE INSERT AS", "BEGIN",
            "  IF (NEW.ORDINE IS NULL) THEN",
            "    NEW.ORDINE = COALESCE((SELECT MAX(ORDINE) FROM ORDINIWEBVALUTEVISTE WHERE LETTORE=NEW.LETTORE"
            " AND ARCHIVIO=NEW.ARCHIVIO), 0) + 1;",
            "END"}};
    return trigger;
}

bool AvvistamentiValuta::Registra(
    Database& database, const QString& lettore, const QString& archivio, const QHash<qint64, Avvistamento>& visti)
{
    visti_.clear();
    if (!OggettoPresente(database, Tabella()))
        return false;
    PrivateTransaction transazione(&database,
        {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_wait", "isc_tpb_lock_timeout=10", "isc_tpb_write"});
    // In the order the runs took them: by ORDINE, which each run takes one
    // past the highest (the runs of a company take turns), never by the
    // time, which a machine's clock can turn back (the hour repeated at the
    // end of summer time, a clock corrected, workstations of other zones).
    // The sightings of the runs before ORDINE (none) come first, by time:
    // all there is of them.
    Query q(&database, &*transazione);
    q.SetSQL("SELECT NEGOZIO, VALUTA, DAL, ULTIMOORDINE, DATAULTIMOORDINE, DATAORA, ORDINE FROM ORDINIWEBVALUTEVISTE"
             " WHERE LETTORE=:LETTORE AND ARCHIVIO=:ARCHIVIO ORDER BY NEGOZIO, ORDINE NULLS FIRST, DATAORA");
    q.ParamByName("LETTORE").SetString(lettore);
    q.ParamByName("ARCHIVIO").SetString(archivio);
    qint64 ordine = 0;
    for (q.Open(); !q.Eof(); q.Next()) {
        const bool numerato = !q.Fields(6).IsNull();
        visti_[q.Fields(0).AsInt64()].append({q.Fields(1).AsString(), q.Fields(2).AsDateTime(), q.Fields(3).AsInt64(),
            q.Fields(4).AsDateTime(), q.Fields(5).AsDateTime(), numerato});
        if (numerato)
            ordine = std::max(ordine, q.Fields(6).AsInt64());
    }
    q.Close();
    // Kept in UTC: the operator is told the moment in the zone of the
    // machine that tells it.
    const QDateTime ora = QDateTime::currentDateTimeUtc();
    for (auto visto = visti.cbegin(); visto != visti.cend(); ++visto) {
        QList<Avvistamento>& storia = visti_[visto.key()];
        Avvistamento nuovo = *visto;
        nuovo.quando = ora;
        nuovo.zona = true;
        auto uguale = [&nuovo](const Avvistamento& altro) { return altro.codice == nuovo.codice && altro.dal == nuovo.dal; };
        // The middle of three equal sightings tells nothing the two ends do not.
        const bool allunga = storia.size() >= 2 && uguale(storia.last()) && uguale(storia[storia.size() - 2]);
        q.SetSQL(allunga ? "UPDATE ORDINIWEBVALUTEVISTE SET DATAORA=:ORA, ORDINE=:ORDINE, ULTIMOORDINE=:ULTIMO,"
                           " DATAULTIMOORDINE=:DATAULTIMO"
                           " WHERE LETTORE=:LETTORE AND ARCHIVIO=:ARCHIVIO AND NEGOZIO=:NEGOZIO AND DATAORA=:PRIMA"
                         : "INSERT INTO ORDINIWEBVALUTEVISTE (LETTORE, ARCHIVIO, NEGOZIO, DATAORA, VALUTA, DAL, ULTIMOORDINE,"
                           " DATAULTIMOORDINE, ORDINE) VALUES (:LETTORE, :ARCHIVIO, :NEGOZIO, :ORA, :VALUTA, :DAL, :ULTIMO,"
                           " :DATAULTIMO, :ORDINE)");
        q.ParamByName("LETTORE").SetString(lettore);
        q.ParamByName("ARCHIVIO").SetString(archivio);
        q.ParamByName("NEGOZIO").SetInt64(visto.key());
        q.ParamByName("ORA").SetDateTime(ora);
        q.ParamByName("ORDINE").SetInt64(++ordine);
        q.ParamByName("ULTIMO").SetInt64(nuovo.ultimoOrdine);
        q.ParamByName("DATAULTIMO").SetValue(nuovo.dataUltimoOrdine.isValid() ? QVariant(nuovo.dataUltimoOrdine) : QVariant());
        if (allunga) {
            q.ParamByName("PRIMA").SetDateTime(storia.last().quando);
            storia.removeLast();
        } else {
            q.ParamByName("VALUTA").SetValue(nuovo.codice.isEmpty() ? QVariant() : QVariant(nuovo.codice));
            q.ParamByName("DAL").SetValue(nuovo.dal.isValid() ? QVariant(nuovo.dal) : QVariant());
        }
        q.ExecQuery();
        // The sighting squeezed is the one read: another run's change of it
        // would be lost.
        if (allunga && q.RowsAffected() != 1)
            throw std::runtime_error(QString("avvistamento precedente del negozio %1 non trovato (%2 righe)")
                                         .arg(visto.key())
                                         .arg(q.RowsAffected())
                                         .toStdString());
        storia.append(nuovo);
    }
    transazione->Commit();
    return true;
}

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

#include "web/AggiornamentoArchivio.h"

#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/SemaforiSituazioni.h"
#include "session/TabXForm.h"
#include "web/OrdiniWebForm.h"

namespace {

// Indexes for speed alone: an import works without them, so it does not
// refuse when they lack. The schema's texts and these must stay the same.
QList<OggettoSchema> IndiciRicercaClienti()
{
    QList<OggettoSchema> indici;
    for (const char* colonna : {"PI", "PIESTERA", "CF"}) {
        const QString nome = QString("CLIENTI_%1_MAIUSCOLO").arg(colonna);
        indici.append({OggettoSchema::Tipo::Indice, nome,
            {QString("CREATE INDEX %1 ON CLIENTI COMPUTED BY (UPPER(%2))").arg(nome, colonna)}});
    }
    return indici;
}

QList<OggettoSchema> OggettiAggiornamento(bool registro, bool indici = false)
{
    QList<OggettoSchema> oggetti = TSemaforiSituazioni::OggettiSemafori();
    if (registro)
        oggetti += TOrdineWebForm::OggettiRegistroWeb();
    if (indici)
        oggetti += IndiciRicercaClienti();
    return oggetti;
}

QStringList Mancanti(Database& database, const QList<OggettoSchema>& oggetti)
{
    QStringList mancanti;
    for (const OggettoSchema& oggetto : oggetti)
        if (!OggettoPresente(database, oggetto))
            mancanti << oggetto.nome;
    return mancanti;
}

} // namespace

QStringList OggettiArchivioMancanti(Database& database, bool registro)
{
    return Mancanti(database, OggettiAggiornamento(registro));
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

} // namespace

QStringList AggiornaArchivio(Database& database)
{
    const QList<OggettoSchema> oggetti = OggettiAggiornamento(true, true);
    const QStringList mancanti = Mancanti(database, oggetti);
    if (mancanti.isEmpty())
        return {};
    RiparaNumeriTabelle(database);
    if (!CreaSeMancanti(database, oggetti))
        return {};
    return mancanti;
}

QString ArchivioDaAggiornare(const QStringList& mancanti)
{
    return QStringLiteral("Archivio da aggiornare: mancano %1. Nessun ordine importato: eseguire l'aggiornamento"
                          " dell'archivio (divirave-host upgradedb <archivio>, oppure aprire una maschera del modulo)"
                          " e ripetere l'importazione")
        .arg(mancanti.join(", "));
}

void AggiornaArchivioAllApertura(TTabXForm& hub)
{
    try {
        if (AggiornaArchivio(hub.IBDatabase1).isEmpty() || !hub.IBTransaction1.Active())
            return;
        // A snapshot taken before the objects existed never sees them.
        hub.IBTransaction1.Commit();
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error,
            QStringLiteral("Aggiornamento dell'archivio non riuscito: %1").arg(QString::fromUtf8(errore.what())));
    }
}

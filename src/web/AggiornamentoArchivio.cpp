#include "web/AggiornamentoArchivio.h"

#include <ibase.h>

#include "framework/RecordNuovo.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/SemaforiSituazioni.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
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

QList<OggettoSchema> OggettiAggiornamento(bool registro)
{
    QList<OggettoSchema> oggetti = TSemaforiSituazioni::OggettiSemafori();
    if (registro)
        oggetti += TOrdineWebForm::OggettiRegistroWeb();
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

// A row of the table in use elsewhere (a customer in editing): the engine
// builds no index on it until that work ends.
bool TabellaInUso(const DbError& errore)
{
    return errore.IsLockConflict() || errore.HasStatus(isc_obj_in_use);
}

} // namespace

EsitoAggiornamento AggiornaArchivio(Database& database)
{
    // The objects the imports need come first, committed, whatever becomes
    // of the indexes: those may have to wait for the customers' editing.
    EsitoAggiornamento esito;
    // The registers' marks of new records too, which no import needs.
    const QList<OggettoSchema> necessari = OggettiAggiornamento(true) + TRecordNuovo::Oggetti();
    QStringList mancanti = Mancanti(database, necessari);
    if (!mancanti.isEmpty() && CreaSeMancanti(database, necessari, [&] { RiparaNumeriTabelle(database); }))
        esito.creati = mancanti;
    const QList<OggettoSchema> indici = IndiciRicercaClienti();
    mancanti = Mancanti(database, indici);
    try {
        if (!mancanti.isEmpty() && CreaSeMancanti(database, indici))
            esito.creati += mancanti;
    } catch (const DbError& errore) {
        if (!TabellaInUso(errore))
            throw;
        esito.indiciDaCreare = Mancanti(database, indici);
        esito.motivo = errore.Message();
    }
    return esito;
}

QString IndiciDaCreare(const EsitoAggiornamento& esito)
{
    return QStringLiteral("Indici della ricerca dei clienti non creati: %1. Una riga di CLIENTI è in uso in un'altra"
                          " sessione (un cliente in modifica): ripetere l'aggiornamento dell'archivio (divirave-host"
                          " upgradedb <archivio>) quando nessuno modifica i clienti. Le importazioni funzionano anche"
                          " senza, ma cercano i clienti più lentamente (%2)")
        .arg(esito.indiciDaCreare.join(", "), ACapoLF(esito.motivo));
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
        const EsitoAggiornamento esito = AggiornaArchivio(hub.IBDatabase1);
        // A snapshot taken before the objects existed never sees them.
        if (!esito.creati.isEmpty() && hub.IBTransaction1.Active())
            hub.IBTransaction1.Commit();
        if (!esito.indiciDaCreare.isEmpty())
            Dialogs().ShowMessage(MessageKind::Warning, IndiciDaCreare(esito));
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error,
            QStringLiteral("Aggiornamento dell'archivio non riuscito: %1").arg(QString::fromUtf8(errore.what())));
    }
}

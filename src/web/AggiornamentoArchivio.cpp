#include "web/AggiornamentoArchivio.h"

#include <ibase.h>

#include "dataservices/DataModuleContabF.h"
#include "documents/core/DataModuleDocF.h"
#include "documents/warehouse/DataModuleMagF.h"
#include "framework/RecordNuovo.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "session/SemaforiSituazioni.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/shops/AvvistamentiValuta.h"
#include "web/shops/SegniDovuti.h"
#include "web/OggettiDelModulo.h"
#include "web/import/OrdiniWebForm.h"

namespace {

// Indexes for speed alone: an import works without them, so it does not
// refuse when they lack. The engine builds none on a table while a row of it
// is in use in another session: such a group is left to a later upgrade,
// told with what it is for. The schema's texts and these must stay the same.
struct IndiciVelocita {
    QList<OggettoSchema> indici;
    QString nome, inUso, quando, senza;
};

QList<IndiciVelocita> IndiciDelleImportazioni()
{
    IndiciVelocita clienti {{}, "della ricerca dei clienti",
        "Una riga di CLIENTI è in uso in un'altra sessione (un cliente in modifica)", "modifica i clienti",
        "cercano i clienti più lentamente"};
    for (const char* colonna : {"PI", "PIESTERA", "CF"}) {
        const QString nome = QString("CLIENTI_%1_MAIUSCOLO").arg(colonna);
        clienti.indici.append({OggettoSchema::Tipo::Indice, nome,
            {QString("CREATE INDEX %1 ON CLIENTI COMPUTED BY (UPPER(%2))").arg(nome, colonna)}});
    }
    QList<IndiciVelocita> gruppi {clienti};
    // Each table's on its own: a header in editing holds back its table's
    // index alone.
    for (const auto& [tabella, documenti] : {std::pair {"ORDC", "ordini"}, std::pair {"CORRISP", "corrispettivi"}}) {
        const QString nome = QString("%1_ULTIMO_WEB").arg(tabella);
        gruppi.append({{{OggettoSchema::Tipo::Indice, nome,
                           {QString("CREATE DESCENDING INDEX %1 ON %2 (LINEA, TIPODOCUMENTO, RIFNUMWEB)").arg(nome, tabella)}}},
            "dell'ultimo numero web importato",
            QString("Una testata di %1 è in uso in un'altra sessione (un documento in modifica)").arg(tabella),
            QString("modifica %1").arg(documenti), "all'inizio leggono tutte le testate della linea"});
    }
    // A document's number is the top entry of its table's numbering indexes.
    for (const auto& [tabella, documenti] : {std::pair {"ORDC", "ordini"}, std::pair {"CORRISP", "corrispettivi"},
             std::pair {"DDT", "documenti di trasporto"}, std::pair {"DDTCAR", "documenti di carico"},
             std::pair {"FATTURE", "fatture"}, std::pair {"FATTURECAR", "fatture di acquisto"},
             std::pair {"ORDF", "ordini ai fornitori"}}) {
        gruppi.append({TDataModuleDocF::IndiciNumerazione(tabella), "della numerazione dei documenti",
            QString("Una testata di %1 è in uso in un'altra sessione (un documento in modifica)").arg(tabella),
            QString("modifica %1").arg(documenti), "per ogni numero leggono le testate della linea nell'anno"});
    }
    // The other numbers the module gives: each the top entry of an index.
    const auto indice = [](const QString& nome, const QString& definizione) {
        return QList<OggettoSchema> {{OggettoSchema::Tipo::Indice, nome, {"CREATE DESCENDING INDEX " + nome + " ON " + definizione}}};
    };
    gruppi.append({TDataModuleContabF::IndiciNumerazione(), "della numerazione delle registrazioni",
        "Una registrazione di PNOTA è in uso in un'altra sessione (una registrazione in modifica)", "modifica registrazioni",
        "ogni numero di registrazione o di protocollo legge tutte le registrazioni della data o del registro"});
    for (const auto& [tabella, anagrafiche] : {std::pair {"CLIENTI", "clienti"}, std::pair {"FORNITO", "fornitori"}}) {
        gruppi.append({indice(QString("%1_ULTIMO_CODICE").arg(tabella), QString("%1 (CODICE)").arg(tabella)),
            QString("del codice dei nuovi %1").arg(anagrafiche),
            QString("Una riga di %1 è in uso in un'altra sessione (un'anagrafica in modifica)").arg(tabella),
            QString("modifica i %1").arg(anagrafiche), "ogni nuovo codice legge tutti i codici del suo range"});
    }
    gruppi.append({indice("ORDINIWEBIMPORTATI_ULTIMO", "ORDINIWEBIMPORTATI (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB)"),
        "dell'ultimo numero web registrato",
        "Una riga di ORDINIWEBIMPORTATI è in uso in un'altra sessione (un'importazione in corso)", "importa ordini",
        "all'inizio leggono tutto il registro della linea"});
    return gruppi;
}

QList<OggettoSchema> OggettiAggiornamento(bool registro)
{
    QList<OggettoSchema> oggetti = TSemaforiSituazioni::OggettiSemafori();
    oggetti += TDataModuleMagF::OggettoApertureMag();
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

QList<OggettoSchema> OggettiFattiDallAggiornamento()
{
    // The shops' sightings of their default and the marks owed to them too,
    // which an import goes without.
    return OggettiAggiornamento(true) + TRecordNuovo::Oggetti()
        + QList<OggettoSchema> {negozio::AvvistamentiValuta::Tabella(), negozio::AvvistamentiValuta::Numerazione(),
            negozio::SegniDovuti::Tabella()};
}

QList<OggettoSchema> IndiciFattiDallAggiornamento()
{
    QList<OggettoSchema> indici;
    for (const IndiciVelocita& gruppo : IndiciDelleImportazioni())
        indici += gruppo.indici;
    return indici;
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
    // A company the ERP has not brought up to date is left as it is: what
    // the upgrade would add cannot make the module work on it.
    esito.mancantiErp = OggettiErpMancanti(database);
    if (!esito.mancantiErp.isEmpty())
        return esito;
    // The registers' marks of new records too, which no import needs.
    const QList<OggettoSchema> necessari = OggettiFattiDallAggiornamento();
    QStringList mancanti = Mancanti(database, necessari);
    if (!mancanti.isEmpty() && CreaSeMancanti(database, necessari, [&] { RiparaNumeriTabelle(database); }))
        esito.creati = mancanti;
    for (const IndiciVelocita& gruppo : IndiciDelleImportazioni()) {
        mancanti = Mancanti(database, gruppo.indici);
        try {
            if (!mancanti.isEmpty() && CreaSeMancanti(database, gruppo.indici))
                esito.creati += mancanti;
        } catch (const DbError& errore) {
            if (!TabellaInUso(errore))
                throw;
            const QStringList lasciati = Mancanti(database, gruppo.indici);
            esito.indiciDaCreare += lasciati;
            esito.avvisi << QStringLiteral("%1 %2 %3: %4. %5: ripetere l'aggiornamento dell'archivio"
                                           " (divirave-host upgradedb <archivio>) quando nessuno %6. Le importazioni"
                                           " funzionano anche senza, ma %7 (%8)")
                                .arg(lasciati.size() == 1 ? "Indice" : "Indici", gruppo.nome,
                                    lasciati.size() == 1 ? "non creato" : "non creati", lasciati.join(", "), gruppo.inUso,
                                    gruppo.quando, gruppo.senza, ACapoLF(errore.Message()));
        }
    }
    return esito;
}

QString IndiciDaCreare(const EsitoAggiornamento& esito)
{
    return esito.avvisi.join('\n');
}

QString ArchivioIncompleto(Database& archivio, const QStringList& mancanti)
{
    Transaction lettura(&archivio);
    Query vuoto(&archivio, &lettura);
    vuoto.SetSQL("SELECT MON$CREATION_DATE AS CREATO FROM MON$DATABASE\n"
                 "WHERE NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0)");
    vuoto.Open();
    if (!vuoto.Eof())
        return QStringLiteral("L'archivio %1 è un database vuoto, creato il %2: non contiene alcuna tabella dell'ERP. Se la"
                              " ditta è altrove, correggere il parametro Archivio dell'utente (o il file dati.ini della"
                              " cartella dell'archivio) ed eliminare il database vuoto")
            .arg(archivio.DatabaseName(), vuoto.FieldByName("CREATO").AsDateTime().toString("dd/MM/yyyy hh:mm:ss"));
    return QStringLiteral("Archivio incompleto: mancano %1, che il modulo usa e che solo l'ERP crea. Nulla è stato"
                          " modificato: portare l'archivio alla versione attuale con l'aggiornamento dell'ERP (i dati"
                          " restano), poi ripetere l'aggiornamento dell'archivio (divirave-host upgradedb <archivio>)")
        .arg(mancanti.join(", "));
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
        if (!esito.mancantiErp.isEmpty())
            Dialogs().ShowMessage(MessageKind::Error, ArchivioIncompleto(hub.IBDatabase1, esito.mancantiErp));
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

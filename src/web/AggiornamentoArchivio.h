#pragma once

#include <QString>
#include <QStringList>

#include "session/RUDIVEvediro.h"

class Database;
class TTabXForm;

// The objects of the company schema that a database made before them lacks
// (the record of the web-order import, the named-lock tables, the registers'
// marks of new records, the indexes of the customer lookups, of the last
// web number imported and of every number the module gives) are made in one
// explicit step: the host's command
// "upgradedb", or the first opening of one of the module's forms. An import never makes them: a scheduled job
// killed half way through a schema change can leave a database that no
// longer takes one.

// Names of the objects the imports need that the database lacks; the record
// of imported orders only where `registro` (the readers that use it).
QStringList OggettiArchivioMancanti(Database& database, bool registro = true);

// What the upgrade makes: the objects the imports need (and the registers'
// marks of new records, the shops' sightings of their default), then the
// indexes for speed alone.
QList<OggettoSchema> OggettiFattiDallAggiornamento();
QList<OggettoSchema> IndiciFattiDallAggiornamento();

// What an upgrade made, and the indexes it could not make now, with what to
// tell of each group left (the engine's words on why included); or the
// objects the module needs that only the ERP makes, when the company lacks
// some, and then nothing made.
struct EsitoAggiornamento {
    QStringList mancantiErp;
    QStringList creati;
    QStringList indiciDaCreare;
    QStringList avvisi;
};

// Unless the company lacks objects the ERP alone makes, makes the missing
// objects the imports need, in one transaction, then the
// missing indexes, each table's in another: those cannot be made while a row
// of their table is in use elsewhere, and are then left to a later upgrade
// (any other failure is thrown).
EsitoAggiornamento AggiornaArchivio(Database& database);

// What to tell when indexes were left: which, why and what to run.
QString IndiciDaCreare(const EsitoAggiornamento& esito);

// What to tell of a company that lacks objects the ERP alone makes: which,
// and what to run. A company without any table is the empty database made
// where the user's "Archivio" points (the first call makes one where it
// finds none): told as such, with where and when it was made.
QString ArchivioIncompleto(Database& archivio, const QStringList& mancanti);

// What an import says when it finds objects missing: what lacks and what to run.
QString ArchivioDaAggiornare(const QStringList& mancanti);

// The upgrade at a form's opening: a failure is told and the form opens all
// the same.
void AggiornaArchivioAllApertura(TTabXForm& hub);

#pragma once

// The work behind each export. Every worker builds the session hub for the
// user, loads the session values it needs from the user's parameters and
// connects the company database; what follows is the worker's own job.

#include <QString>
#include <memory>

#include "web/acquisition/EsitoAcquisizione.h"
#include "web/import/EsitoImportazione.h"
#include "web/import/FiltroOrdineSingolo.h"

class TTabXForm;

void ApriImpoInternetForm(int user, int windowId);
// `esito`, when given, receives how the import ended; it is left as it
// was when the worker throws.
int EseguiImportOrdiniWeb(char* result, int user, const QString& kind, const FiltroOrdineSingolo* filter,
    EsitoImportazione* esito = nullptr);
// `choice` is "REIMPORTA" to import an order whose web number is already
// imported, "MANO" for an order the operator entered by hand, "STESSO" for
// the order imported before whose date the shop changed (see
// FiltroOrdineSingolo); any other text is ignored.
int EseguiImportOrdineSingolo(char* result, int user, const QString& kind, const QString& choice,
    const QString& orderKey, const QString& start, EsitoImportazione* esito = nullptr);
void ApriClientiWebForm(int user, int windowId);
// `esito`, when given, receives how the acquisition ended; it is left as
// it was when the worker throws.
int EseguiAcquisisciOrder(int user, const QString& documentLine, EsitoAcquisizione* esito = nullptr);
int EseguiRiacquisisciOrder(int user, int sessionId, const QString& documentLine, EsitoAcquisizione* esito = nullptr);
void ApriZerodoDidForm(int user, int windowId);

// The hub of a worker: the user set, the session values named in `values`
// (session value name, user parameter) loaded as kind "SFT", the company
// database connected from "Archivio".
std::shared_ptr<TTabXForm> CreaSessioneUtente(int user, const QList<QPair<QString, QString>>& values);

#pragma once

#include <QString>

class TTabXForm;

// Adds a column an older company database lacks, once: the catalogue is
// read first, so a later opening does nothing. A failure is shown as
// "Impossibile aggiungere il nuovo campo " + column and the caller goes on.
// True when the column was added: statements of a snapshot older than that
// do not know it (the session's main transaction must start again).
bool AggiungiColonnaMancante(TTabXForm& hub, const QString& tabella, const QString& colonna, const QString& tipo);

#pragma once

// Article decode for document rows: the master data of ANAMAG and, for the
// main code, the stock of the warehouse module's current warehouse and
// opening. The documents data module calls these with its QueryAux3 (bound to
// its private Transazione2, restarted here so that only committed data is
// seen) and its warehouse module.

#include <QString>
#include <functional>

#include "documents/warehouse/DataModuleMagF.h"

// Plays a wave file and returns when it has finished.
using SuonaEAttendi = std::function<void(const QString& fileWave)>;

// True when the article exists, blocked or not (Bloccato tells). A missing
// article gives false and, only when TABX ControlloTestoDoc1 is "1", the
// sound of SUONOERROREDDTCAR and the message "Articolo inesistente".
bool DecodificaArticolo(Query& queryAux3, TDataModuleMagF& magazzino, const SuonaEAttendi& suona,
    TArticolo& articolo, QString& messaggio);

// By secondary code: true when such an article exists and is not blocked;
// fills Codice and Estensione from the first row found.
bool DecodificaArticoloCod2(Query& queryAux3, TDataModuleMagF& magazzino, TArticolo& articolo, QString& messaggio);

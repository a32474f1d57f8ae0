#pragma once

#include <cstdint>

// How an import ended, as the readers find it and the host learns it.
enum EsitoImportazione : int32_t {
    // Everything the run found was imported, or there was nothing to import.
    ImportazioneRiuscita = 0,
    // Refused (database to upgrade, settings missing, another import running)
    // or failed; orders written before a failure stay whole.
    ImportazioneFallita = 1,
    // Run to its end, or stopped between orders as asked, with orders (or
    // their states in the shop) left to the next run, each in LOGERRORI.
    ImportazioneIncompleta = 3,
};

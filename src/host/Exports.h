#pragma once

// The nine entry points the ERP host calls. The host's table of ordinals is
// kept for reference (ELF has no ordinals; the names are what binds):
//
//   1 ShowZerodoDidFormX        6 ImportOrdiniWebESingolo
//   2 RiacquisisciOrderE        7 ImportCorrispettiviWebE
//   3 AcquisisciOrderE          8 ImportOrdiniWebE
//   4 ScaricaImpegnaOrdiniFFW   9 ShowImpoInternetFormX
//   5 ShowClientiWebFormX
//
// Result buffers of the import exports must hold DIVIRAVE_RESULT_BUFFER_SIZE
// bytes: the module never writes more, terminating zero included.

#include <cstdint>

#include "web/acquisition/EsitoAcquisizione.h"
#include "web/import/EsitoImportazione.h"

#define DIVIRAVE_RESULT_BUFFER_SIZE 4096

#define DIVIRAVE_EXPORT extern "C" __attribute__((visibility("default")))

DIVIRAVE_EXPORT int32_t ShowZerodoDidFormX(int32_t user, int32_t windowId);
DIVIRAVE_EXPORT int32_t RiacquisisciOrderE(int32_t user, int32_t sessionId, const char* documentLine);
DIVIRAVE_EXPORT int32_t AcquisisciOrderE(int32_t user, const char* documentLine);
DIVIRAVE_EXPORT int32_t ScaricaImpegnaOrdiniFFW(int32_t unused);
DIVIRAVE_EXPORT int32_t ShowClientiWebFormX(int32_t user, int32_t windowId);
DIVIRAVE_EXPORT int32_t ImportOrdiniWebESingolo(int32_t user, char* result, const char* unused, const char* orderKey, const char* startDateTime);
DIVIRAVE_EXPORT int32_t ImportCorrispettiviWebE(int32_t user, char* result);
DIVIRAVE_EXPORT int32_t ImportOrdiniWebE(int32_t user, char* result);
DIVIRAVE_EXPORT int32_t ShowImpoInternetFormX(int32_t user, int32_t windowId);

// How an import call ended. An import's result is the same 0 when nothing
// was there to import and when the import was refused or failed; a host
// that must tell them apart (a scheduler's exit status) defines
//     extern "C" void DivirAveEsitoImportazione(int32_t esito);
// in its dynamic symbol table: the module calls it once at the end of every
// import call, before the call returns, with a value of EsitoImportazione.
//
// Likewise an acquisition call (AcquisisciOrderE, RiacquisisciOrderE), whose
// result is the same 0 when the operator cancelled and when it could not run:
//     extern "C" void DivirAveEsitoAcquisizione(int32_t esito);
// is called once at the end of every such call with a value of
// EsitoAcquisizione.

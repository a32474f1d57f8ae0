#pragma once

#include <cstdint>

// How an ORDER acquisition call ended. Its result, the customer order's ID,
// is 0 both when the operator closed the window without acquiring and when
// the acquisition could not run: a host that must tell them apart learns it
// here.
enum EsitoAcquisizione : int32_t {
    // The session was acquired, or its order's rows made again.
    AcquisizioneRiuscita = 0,
    // Refused or failed (the company not opened or to upgrade, no display,
    // an error while acquiring): the operator has been told why.
    AcquisizioneFallita = 1,
    // The window was closed without acquiring.
    AcquisizioneAnnullata = 2,
};

#pragma once

// Writes one complete journal entry (header in PNOTA, lines in PNOTAMOV)
// inside the caller's transaction and commits it keeping it open. A failure
// rolls the caller's transaction back (keeping it open): nothing of the
// entry stays, and nothing else the caller had pending on it either.

#include <functional>

#include "dataservices/DataModuleContabF.h"
#include "platform/db/Query.h"
#include "session/BloccoInAttesa.h"

class TScriviDBRegistrazione {
public:
    // Prepares both inserts on the hub's company database and the given
    // transaction; the module and the transaction must outlive the writer.
    TScriviDBRegistrazione(Transaction& transazione, TDataModuleContabF& modulo);
    TScriviDBRegistrazione(const TScriviDBRegistrazione&) = delete;
    TScriviDBRegistrazione& operator=(const TScriviDBRegistrazione&) = delete;

    // Draws the registration number and the internal code when the entry
    // holds 0 and hands them back in it. A registration number is drawn
    // holding the named situation "PNOTA_NREGISTRAZIONE" until the entry is
    // committed: writers in other sessions wait their turn for theirs. Throws std::runtime_error with the
    // message for the user when the database refuses a row.
    //
    // `insieme`, when given, runs after the lines and before the commit, on
    // the same transaction, with the entry numbered: what the caller writes
    // there (the mark of what the entry posts) is committed with the entry,
    // and a failure of it (rethrown as it came) leaves neither written.
    void Scrivi(TRegistrazione& registrazione, const std::function<void(const TPNota&)>& insieme = {});

private:
    void ImpostaTestata(TPNota& pnota);

    Transaction& transazione_;
    TDataModuleContabF& modulo_;
    Query insertPNota_;
    Query insertPNotaMov_;
    // The numbering lock's transaction, kept for the writer's entries.
    std::unique_ptr<TBloccoInAttesa> numerazione_;
};

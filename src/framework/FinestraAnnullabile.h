#pragma once

// A window that refuses to close while work is in progress in it (a record
// being inserted or edited, an editing session holding its locks). When the
// module must end without its user (a termination signal), that work is given
// up as the user's Cancel would give it up, and the window can then close.
class TFinestraAnnullabile {
public:
    virtual ~TFinestraAnnullabile() = default;
    // Leaves what is in progress without saving: its locks released, a new
    // record's stub deleted. Nothing is asked.
    virtual void AnnullaLavoroInCorso() = 0;
};

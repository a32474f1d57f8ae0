#pragma once

#include <QString>
#include <QStringList>

#include "duedates/IntScadSQL.h"

class TDataModuleViduRozF;
class TTabXForm;
class Transaction;

// An editing session of the due-date form: the instalments a profile
// selects, copied into EDITASCA under a session code of their own, worked
// on there and written back to the live table (SCADCLI or SCADFOR) in one
// statement. Outside history mode the live rows of the session are held by
// the instalment lock of the due-date data module while it lasts.
//
// Each routine throws the database's error when its statement fails.
class TSessioneScadenze {
public:
    TSessioneScadenze(TTabXForm& hub, TDataModuleViduRozF& modulo, unsigned char tipo, bool storico);

    // The code of the session, drawn from CODICESESSIONEEDITASCACOUNTER.
    QString Codice;
    void NuovoCodice();

    // Deletes the session's rows.
    void Azzera();
    // Copies the rows the profile selects, numbered 1, 2, ... in its order,
    // and makes the user's saved layout of the session grid (situation
    // `situazioneGriglia`) sort by that number.
    void Inizializza(const TTestoSQL& interrogazione, int situazioneGriglia);
    // Takes (or, with blocca false, releases) the instalment lock; false
    // when another transaction holds one of the live rows.
    bool BloccaScadenze(bool blocca);
    // Right after the lock is taken: true when every copied row still equals
    // its live instalment, false when another user changed or removed one
    // between the copy and the lock (the session would then write back over
    // that change).
    bool CopiaAllineata();
    // Writes the session back: the live rows take the session's values, the
    // rows created in the session are inserted. It runs in the transaction
    // of the instalment lock, started again, and commits there; the lock
    // is then released. Throws a plain error with the lock warning when a
    // row is held by someone else.
    void Salva();

    // The live table of the side and the history rows of its snapshots.
    QString TabellaScadenze() const;
    QString TabellaStorico() const;
    // The columns the copy writes, in order, and those the write-back
    // changes on a live instalment.
    QStringList ColonneSessione() const;
    QStringList ColonneAggiornate() const;

private:
    Transaction& TransazioneBlocco() const;

    TTabXForm& hub_;
    TDataModuleViduRozF& modulo_;
    unsigned char tipo_;
    bool storico_;
};

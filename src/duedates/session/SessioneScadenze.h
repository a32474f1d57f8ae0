#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "duedates/session/IntScadSQL.h"

class TBloccoInAttesa;
class TDataModuleViduRozF;
class TTabXForm;
class Transaction;

// An editing session of the due-date form: the instalments a profile
// selects, copied into EDITASCA under a session code of their own, worked
// on there and written back to the live table (SCADCLI or SCADFOR) in one
// statement. Outside history mode the live rows of the session are held by
// the instalment lock of the due-date data module while it lasts.
//
// A session holds the row of the named situation "EDITASCA_<code>" from
// its code's drawing until the next code or the end of the object, in a
// transaction of its own that dies with the connection: the rows of a
// session whose program was killed are recognised by that row being free.
//
// Each routine throws the database's error when its statement fails.
class TSessioneScadenze {
public:
    TSessioneScadenze(TTabXForm& hub, TDataModuleViduRozF& modulo, unsigned char tipo, bool storico);
    // Ends the session's hold, deleting whatever rows it left.
    ~TSessioneScadenze();
    TSessioneScadenze(const TSessioneScadenze&) = delete;
    TSessioneScadenze& operator=(const TSessioneScadenze&) = delete;

    // The code of the session, drawn from CODICESESSIONEEDITASCACOUNTER.
    // The hold of the previous code ends (its rows deleted), the new one's
    // is taken: throws with the reason when it cannot be, and the session
    // must not start.
    QString Codice;
    void NuovoCodice();

    // The rows of sessions whose holder is gone (a program killed, a
    // display or the power lost): deleted, with their situation row, and
    // named on the standard error. A live session's rows are never touched.
    // Run as the due-date form opens; a failure is told and the next
    // opening tries again.
    static void EliminaSessioniAbbandonate(TTabXForm& hub);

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
    void Presidia();
    void RilasciaPresidio();

    TTabXForm& hub_;
    TDataModuleViduRozF& modulo_;
    unsigned char tipo_;
    bool storico_;
    std::unique_ptr<TBloccoInAttesa> presidio_;
};

#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "framework/BloccoRiga.h"
#include "framework/FinestraAnnullabile.h"
#include "framework/PezzoSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Query.h"

class QLineEdit;
class QPushButton;
class QWidget;
class TFrameAnagrafica;
class TFrameBarraEditazione;
class TFrameRicercheAnagrafica;
class TRecordNuovo;
class TRIVAvod;
class TTabXForm;

// The register forms (customers, suppliers, ...) share this mechanism: a
// list of the table's rows in a list grid, frames that show the current row
// (consultation, mode 0) or edit it (insertion of a new record, mode 1;
// editing, mode 2), a search page whose criteria narrow the list, and a
// selection mode in which the form returns the row its user chose.
//
// - A new record is inserted at once as a stub row (key, creation date,
//   user) and edited like any other; cancelling deletes the stub. Until
//   then the session marks it as its own new record (TRecordNuovo), so that
//   the form's next opening anywhere deletes the stub of a session that
//   ended without either, and never that of a session at work.
// - The record being edited is held by a row lock (BloccoRiga, or the lock
//   a register takes through PrendiBlocco / RilasciaBlocco); another
//   session asking for it is told that it is in use.
// - Saving asks every edit frame, in order, for its piece of the record
//   (PezzoSet); the editing bar writes them as one UPDATE with bound
//   values. A failed check or write leaves the user in the edit.
// - The form refuses to close while a record is being inserted or edited.
//
// A form plugs in by building its widgets and frames (a .ui file when they
// are many), naming them as its register does, then calling CollegaGriglia,
// AggiungiFrameConsultazione / AggiungiFrameEditazione and Apri; it adds the
// differences of its own register by overriding MostraModo, the page keys
// and FormClose.
class TFormAnagrafica : public QDialog, public TFinestraAnnullabile {
public:
    enum Modi { Consultazione = 0, Inserimento = 1, Editazione = 2 };

    ~TFormAnagrafica() override;

    int Modo() const { return modo_; }
    // Stores the mode and prepares the frames and controls of modes 0 to 2.
    void SettaggioInterfaccia(int modo);

    // Editing of the current row under its lock; false after a message when
    // the list is empty or another session holds the row.
    bool AttivaEditazione();
    // Saves the edit: false when a frame refused or the write failed (the
    // form then stays in the edit, the lock held).
    bool Memorizzazione();
    // Leaves the edit without saving; a new record's stub is deleted.
    void Annullamento();
    // The edit in progress, if any, left as Annullamento leaves it.
    void AnnullaLavoroInCorso() override;
    // The list read again in a new snapshot, on the same row.
    void Refresh();

    // A new record: its stub inserted (unless the caller wrote the row), the
    // list reopened on it (when asked) and mode 1. False after a message
    // otherwise.
    bool InserisciStub(const QVariant& chiave);
    bool ApriNuovoRecord(const QVariant& chiave, bool rileggiLista = true);

    // The list on the row of the key; false when it holds no such row.
    bool Posiziona(const QVariant& chiave);
    // The key of the list's current row (after the grid's selection).
    QVariant ChiaveCorrente();

    // The search page's commands.
    void AttivaSelezione();
    void AnnullaSelezione();

    // The key the operations act on: the row edited, created or deleted.
    QVariant CodiceCorrente;
    // Opened to choose a record: a save or a return ends the modal run.
    bool Selezione = false;

    QueryDataSet Lista;  // the list, on the session's main transaction
    Query QueryAux1;     // writes on the main transaction
    BloccoRiga Blocco;   // the row lock and its snapshot (QueryAux2)

    QWidget* PanelSelezione = nullptr;
    QLineEdit* EditSelezione = nullptr;
    QPushButton* ButtonAnnullaSelez = nullptr;

protected:
    struct Registro {
        QString Tabella;          // "CLIENTI"
        QString Chiave;           // "CODICE"
        QStringList SQLBase;      // the list's statement before the criteria
        QString MessaggioInUso;   // the row is locked by another session
        QString RecordNonInLista; // "Il cliente cod. ": a new record the list does not show
        bool RefreshDaTastiera = true; // Alt + "+" refreshes the list
        // What a new record's stub row still shows until its first save (an
        // SQL condition on the register's row): a row a killed session
        // marked as its new record is deleted only while it shows it. Empty:
        // the register leaves no stubs and marks none.
        QString MarcheStub {};
    };
    TFormAnagrafica(QWidget* owner, std::shared_ptr<TTabXForm> hub, Registro registro);

    // The grid of the list: its current row is the list's current row.
    void CollegaGriglia(TRIVAvod* griglia);
    // On in mode 0: the consultation bar and the view frames.
    void AggiungiFrameConsultazione(TFrameAnagrafica* frame);
    // On in modes 1 and 2; edit frames save in the order they are added.
    // A frame added after InizializzaFrame (a page built when first needed)
    // is set as that left the others, in the controls' state of the mode.
    void AggiungiFrameEditazione(TFrameAnagrafica* frame, bool salva);
    void ImpostaBarraEditazione(TFrameBarraEditazione* barra);
    void ImpostaRicerche(TFrameRicercheAnagrafica* ricerche);
    // Every frame gets the list, then Inizializza, in the order added; with
    // `nascostiInAttesa` a frame off screen waits until it is shown or driven
    // (an edit frame until the first edit).
    void InizializzaFrame(bool nascostiInAttesa = false);
    // The waiting frames the form now shows read what they waited for, also
    // before the form's window is on screen.
    void PreparaFrameVisibili();

    // Deletes the current record (CodiceCorrente), which the form's lock
    // holds (PrendiBlocco), and, in the same transaction, what goes with it
    // (statements with one parameter :VALORE), commits, releases the lock and
    // reopens the list where it stood. False after the error box, with
    // nothing deleted and the lock released.
    bool EliminaRecord(const std::vector<std::pair<QString, QVariant>>& insieme = {});
    // In a fresh snapshot: false after a warning when another session
    // already deleted the current record.
    bool RecordAncoraPresente();
    // Rows of `tabella` whose `colonna` holds the value, in the lock's snapshot.
    int ContaRighe(const QString& tabella, const QString& colonna, const QVariant& valore);
    // The same in the snapshot of another lock (a register whose rows a
    // module locks): a row another user deleted after the list was read gives
    // that lock nothing to hold and no failure, and this tells.
    int ContaRighe(Transaction& blocco, const QString& tabella, const QString& colonna, const QVariant& valore);

    // The stubs of new records that sessions ended without cancelling (a
    // process killed, a display or the power lost) left: deleted, and named
    // on the standard error. Run as the form opens.
    void EliminaStubAbbandonati();
    // A register that inserts its new record's row itself: the record
    // marked as this session's new one in the main transaction, before the
    // row is inserted in it and both are committed; throws with the reason
    // when it cannot be. FineRecordNuovo after a failed insertion.
    void SegnaRecordNuovo(const QVariant& chiave);
    void FineRecordNuovo();

    // Ends the main transaction without committing and starts it again.
    void NuovaTransazionePrincipale();
    // The lock of the record being edited: by default the form's own row
    // lock (Blocco); a register whose rows another module locks overrides
    // both. PrendiBlocco is false when another session holds the row.
    virtual bool PrendiBlocco(const QVariant& chiave);
    virtual void RilasciaBlocco();
    // Writes the edited record (CodiceCorrente) with the pieces of the edit
    // frames: by default the editing bar's UPDATE. False when nothing was
    // saved, after the user was told why. A register whose save is its own
    // overrides it; a write that ends the edit (a new record that could not
    // be kept) returns the form to mode 0 itself.
    virtual bool ScriviRecord(const PezzoSet& record);
    // The error box of a new record's stub that cancelling could not delete.
    virtual QString MessaggioStubNonEliminato(const QString& errore) const;
    // The list reopened in a new snapshot of the main transaction, which
    // ends without committing (nothing is left pending on it: every write
    // commits), on the key's row when given.
    void RinnovaLista(const QVariant& chiave);

    // Lines of the register's own after the search criteria (a filter of
    // the form itself, criteria of a register whose values are typed): their
    // values are bound by LegaParametriLista at every opening, also by the
    // grid's searches that reuse the lines. Returns the description of what
    // it added, shown beside "SELEZIONE ATTIVA:".
    virtual QString AggiungiSQLLista(QStringList&, bool /*selezioneAttiva*/) { return {}; }
    virtual void LegaParametriLista(QueryDataSet&) {}

    // The edit frames a form builds only when an edit first needs them:
    // built as mode 1 or 2 starts, before the frames are set for it.
    virtual void CreaFrameEditazione() {}
    // The pages and controls of a mode, after the frames were set.
    virtual void MostraModo(int) {}
    // F3 and F4: previous and next page.
    virtual void PaginaPrecedente() {}
    virtual void PaginaSuccessiva() {}
    // The form closes (not while editing): layouts and positions saved.
    virtual void FormClose() {}

    void done(int result) override;

    std::shared_ptr<TTabXForm> hub_;
    TRIVAvod* Griglia = nullptr;
    TFrameRicercheAnagrafica* Ricerche = nullptr;

private:
    void ListaBeforeOpen();
    void Riapri(const QVariant& chiave);
    // The current row as it stands now, for the edit that starts.
    void RileggiRigaCorrente();
    void RiposizionaGriglia();
    void AvvisaFrame();
    // The list for the frame, and its first reading now or when it shows.
    void InizializzaUnFrame(TFrameAnagrafica* frame);
    void AccogliFrameTardivo(TFrameAnagrafica* frame, bool abilita);
    // Makes the key's row current when the list has already read it.
    bool TraRigheLette(const QVariant& chiave);

    Registro registro_;
    int modo_ = Consultazione;
    std::vector<TFrameAnagrafica*> tutti_;
    std::vector<TFrameAnagrafica*> consultazione_;
    std::vector<TFrameAnagrafica*> editazione_;
    std::vector<TFrameAnagrafica*> salvataggio_;
    TFrameBarraEditazione* barraEditazione_ = nullptr;
    bool frameInizializzati_ = false;
    bool nascostiInAttesa_ = false;
    std::unique_ptr<TRecordNuovo> recordNuovo_;
};

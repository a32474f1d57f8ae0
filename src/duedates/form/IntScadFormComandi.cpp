// The commands of the due-date form on its profiles and its editing session.

#include <QApplication>
#include <QStackedWidget>
#include <functional>

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "duedates/frames/EditaScadEdit2Frame.h"
#include "duedates/frames/IntScadEdit2Frame.h"
#include "framework/RIVAvod.h"
#include "platform/db/Query.h"
#include "platform/db/StopOnSignal.h"
#include "platform/format/Formats.h"
#include "platform/sys/TerminationSignals.h"
#include "platform/ui/Dialogs.h"
#include "session/ComunicazioneForm.h"
#include "session/TabXForm.h"

namespace {

// Edit and Delete share this text. BloccaInterrogazione answers only true or false, so the user is
// told of both possible reasons.
const char* const InUsoOEliminata = "Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o "
                                    "è già stata eliminata";
const char* const InUsoOStataEliminata = "Attenzione: l'interrogazione selezionata è in uso da parte di un altro "
                                         "utente o è stata eliminata";

// Answers true after showing the warning, and the callers return at once, before they read a field
// of a row that is not there. A closed list counts as an empty one and is tested first.
bool ListaScadenzeVuota(DataSet& lista, const char* avviso)
{
    if (lista.Active() && !lista.IsEmpty())
        return false;
    Dialogs().ShowMessage(MessageKind::Warning, avviso);
    return true;
}

// The bytes of what() are read as UTF-8, so accented letters survive into the message.
QString TestoErroreScadenze(const std::exception& errore)
{
    return QString::fromUtf8(errore.what());
}

} // namespace

// Takes a new code, empties the session, fills it, then locks the live rows and compares them with
// the copy. On false the caller must release what was locked: the two commands that call it do so
// in nonAperta and passiFinali.
bool TIntScadForm::PreparaSessioneBloccata()
{
    // Each step is one statement over the whole selection, run inside the
    // engine away from the event loop: a termination signal stops the one
    // running, and the session is given up as Cancel would give it up,
    // without a word (what stopped it is no error).
    StopOnSignal fermata(hub_->IBDatabase1);
    // Runs one step and turns its exception into false. The signal is looked at before the step,
    // so that none starts after it, and again on failure, so that an interrupted statement shows
    // no message. The fase text completes the sentence of the error message.
    const auto riuscito = [](const QString& fase, const std::function<void()>& passo) {
        if (TerminationSignals::Requested())
            return false;
        try {
            passo();
            return true;
        } catch (const std::exception& errore) {
            if (!TerminationSignals::Requested())
                Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante " + fase
                        + " della sessione di editazione scadenze:\n" + TestoErroreScadenze(errore));
            return false;
        }
    };
    // A session that cannot hold its code does not start.
    if (!riuscito("l'inizializzazione", [&] { Sessione.NuovoCodice(); })
        || !riuscito("l'azzeramento", [&] { EditaScad_AzzeraSessione(); })
        || !riuscito("l'inizializzazione", [&] { EditaScad_InizializzaSessione(); }))
        return false;
    // A copied instalment changed by someone between the copy and the lock
    // counts as one in use: the session would write back over that change.
    bool bloccata = false;
    // A history session locks nothing and counts as locked. Otherwise the lock comes first, and
    // the copy is compared only with rows already held.
    try {
        bloccata = storico_ || (Sessione.BloccaScadenze(true) && Sessione.CopiaAllineata());
    } catch (const std::exception&) {
        // Only a signal turns the failure into a quiet false; another error goes on to the caller.
        if (!TerminationSignals::Requested())
            throw;
    }
    // Must precede the warning: a lock cut short by a signal also leaves bloccata false, and would
    // be reported as another user's editing.
    if (TerminationSignals::Requested())
        return false;
    if (!bloccata) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: una o più scadenze tra quelle selezionate è già in editazione da parte di un altro utente");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- profiles

void TIntScadForm::FrameIntScadEdit1_1ButtonNuovoClick()
{
    // Declared outside the loop, so the text typed is still there when a check refuses it and the
    // question comes back.
    QString titolo;
    for (;;) {
        if (!Dialogs().InputQuery("Nuova interrogazione", "Inserire il titolo", titolo))
            return;
        // Titles are stored with the apostrophe as the acute accent: the
        // check looks for that form.
        const QString memorizzato = ApiceInAccento(titolo);
        // The first check that fails gives its message and asks again. A title of 40 characters
        // passes, one of 41 does not. The last check looks among the customers' or the suppliers'
        // profiles according to tipo_, and a result other than 0 means the title is taken.
        if (titolo.isEmpty())
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: è necessario inserire un titolo");
        else if (titolo.size() > 40)
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il titolo inserito è troppo lungo (max 40 car.)");
        else if ((tipo_ == ScadenzeClienti ? modulo_->IDIntScaC(memorizzato) : modulo_->IDIntScaF(memorizzato)) != 0)
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il titolo inserito è già stato usato");
        else
            break;
    }
    // The ID is drawn before the insertion, so the form knows the key of the new row without
    // reading it back; Cancel needs it to delete that row. If the insertion fails, the number is
    // simply left unused.
    IDInterrogazioneCorrente
        = hub_->ValoreGeneratore(tipo_ == ScadenzeClienti ? "IDINTSCACCOUNTER" : "IDINTSCAFCOUNTER");
    try {
        Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
        query.SetSQL(QStringList { "INSERT INTO " + tabella_ + "(", "ID,", "TITOLO", ")", "VALUES(", ":ID,", ":TITOLO", ")" });
        query.ParamByName("ID").SetInt64(IDInterrogazioneCorrente.toLongLong());
        query.ParamByName("TITOLO").SetString(ApiceInAccento(titolo));
        query.ExecQuery();
        // The row is committed before the user has filled in the profile. Cancelling therefore
        // cannot rely on a rollback and has to delete it.
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception& errore) {
        hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'inserimento della nuova interrogazione:\r" + TestoErroreScadenze(errore));
        return;
    }
    // Mode 1 is a profile just inserted, mode 2 an existing one: Cancel deletes the row only in
    // mode 1.
    IntScad_SettaggioInterfaccia(1);
}

void TIntScadForm::FrameIntScadEdit1_1ButtonEditClick()
{
    if (ListaScadenzeVuota(IntScad_Query, "Nessuna interrogazione selezionata"))
        return;
    IDInterrogazioneCorrente = IntScad_Query.FieldText("ID");
    // The lock comes before the change of mode, so a refusal leaves the form browsing the list.
    if (!BloccaInterrogazione(IDInterrogazioneCorrente, true)) {
        Dialogs().ShowMessage(MessageKind::Warning, InUsoOEliminata);
        return;
    }
    IntScad_Aggiorna();
    IntScad_SettaggioInterfaccia(2);
}

void TIntScadForm::FrameIntScadEdit1_1ButtonEliminaClick()
{
    if (ListaScadenzeVuota(IntScad_Query, "Nessuna interrogazione selezionata"))
        return;
    IDInterrogazioneCorrente = IntScad_Query.FieldText("ID");
    // The lock is only a probe: it is taken and released at once, whatever the answer, so none is
    // held while the question is on screen.
    const bool libera = BloccaInterrogazione(IDInterrogazioneCorrente, true);
    BloccaInterrogazione({}, false);
    if (!libera) {
        Dialogs().ShowMessage(MessageKind::Warning, InUsoOEliminata);
        return;
    }
    IntScad_Aggiorna();
    if (!Dialogs().Confirm("Confermare l'eliminazione dell'interrogazione?"))
        return;
    // VaiARiga takes the bookmark as a row number. The deleted row cannot be found again, so after
    // reopening, the profile now standing at that position becomes current: with the row at 3
    // deleted, whichever one is now at 3.
    const DataSet::Bookmark posizione = IntScad_Query.GetBookmark();
    try {
        Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
        query.SetSQL(QStringList { "DELETE FROM " + tabella_, "WHERE", "  ID=:ID" });
        query.ParamByName("ID").SetInt64(IDInterrogazioneCorrente.toLongLong());
        query.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception& errore) {
        hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'eliminazione:\r" + TestoErroreScadenze(errore));
        return;
    }
    IntScad_Query.Close();
    IntScad_Query.Open();
    VaiARiga(IntScad_Grid, IntScad_Query, posizione);
}

void TIntScadForm::FrameIntScadEdit2_1ButtonMemorizzaClick()
{
    IntScad_Memorizzazione();
}

void TIntScadForm::FrameIntScadEdit2_1ButtonAnnullaClick()
{
    // An empty id with false releases the profile lock.
    BloccaInterrogazione({}, false);
    // The mode has to be read before the switch to 0 below. An existing profile needs no undoing
    // here, while a new one is already committed and is deleted. If that fails, the message gives
    // the ID and the form still returns to mode 0.
    if (modoIntScad_ == 1) {
        try {
            Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
            query.SetSQL(QStringList { "DELETE FROM " + tabella_, "WHERE", "  ID=:ID" });
            query.ParamByName("ID").SetInt64(IDInterrogazioneCorrente.toLongLong());
            query.ExecQuery();
            hub_->IBTransaction1.CommitRetaining();
        } catch (const std::exception& errore) {
            hub_->IBTransaction1.RollbackRetaining();
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno:\r" + TestoErroreScadenze(errore)
                    + "\r\rcancellare manualmente il record con ID " + IDInterrogazioneCorrente);
        }
    }
    IntScad_SettaggioInterfaccia(0);
}

// ---------------------------------------------------------------- session

void TIntScadForm::EditaScad_AzzeraSessione()
{
    Sessione.Azzera();
}

// Copies the instalments by means of the profile's own selection. The session must already have
// its code and be empty, as PreparaSessioneBloccata arranges.
void TIntScadForm::EditaScad_InizializzaSessione()
{
    TTestoSQL sql;
    ComponiSQLInterrogazione(sql);
    Sessione.Inizializza(sql, SituazioneGrigliaSessione());
}

void TIntScadForm::EditaStad_SalvaSessione()
{
    Sessione.Salva();
}

// Locks the profile, counts, asks, prepares the session and only then turns to page 1. Each return
// after the profile is locked goes through nonAperta.
void TIntScadForm::FrameIntScadEdit1_1ButtonEditaScadenzeClick()
{
    if (ListaScadenzeVuota(IntScad_Query, "Nessuna interrogazione selezionata"))
        return;
    IDInterrogazioneCorrente = IntScad_Query.FieldText("ID");
    if (!storico_ && !BloccaInterrogazione(IDInterrogazioneCorrente, true)) {
        BloccaInterrogazione({}, false);
        Dialogs().ShowMessage(MessageKind::Warning, InUsoOStataEliminata);
        return;
    }
    // Gives back both locks; a history session took neither. It also runs when no instalment has
    // been locked yet, as when the count is 0.
    const auto nonAperta = [this] {
        if (!storico_) {
            Sessione.BloccaScadenze(false);
            BloccaInterrogazione({}, false);
        }
    };

    // With false the members of groups are counted too, unlike the export, which passes true.
    const int quante = EditaSca_ConteggioInterrogazione(false);
    if (quante == 0) {
        Dialogs().ShowMessage(MessageKind::Warning, storico_
                ? "Non sono stati trovati dettagli per questa storicizzazione"
                : "Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente");
        nonAperta();
        return;
    }
    if (!storico_
        && !Dialogs().Confirm("Trovate " + FormatFloat("#,###,##0", quante) + " scadenze: procedere all'editazione?")) {
        nonAperta();
        return;
    }

    // The notice is a local object, so it disappears on every return as well as at the end.
    TComunicazioneForm avviso(this, "Caricamento scadenze", false);
    avviso.MostraSubito();
    if (!PreparaSessioneBloccata()) {
        nonAperta();
        return;
    }
    // The flag only chooses how the session posts: a failed read leaves it off.
    try {
        CheckGiroCassaEffetti();
    } catch (const std::exception& errore) {
        // An earlier session may have left the flag on, so it is cleared explicitly.
        GiroCassaEffetti = false;
        qWarning("Giro in cassa effetti: %s", errore.what());
    }
    IntScad_Aggiorna();
    SessioneModificata = false;
    // Page 1 is also the sign of an open session that AnnullaLavoroInCorso looks for.
    SettaPagina(1);
    EditaScad_SettaggioInterfaccia(0);
}

// Saves if asked to, releases the live rows, empties the session, releases the profile and returns
// to page 0. A failure in saving or in emptying stops the sequence and leaves the session page
// open.
void TIntScadForm::FrameEditaScadEdit1_1ButtonChiudiClick()
{
    if (!storico_ && SessioneModificata) {
        if (Dialogs().Confirm("Durante la sessione di editazione sono state fatte delle modifiche alle scadenze: "
                              "procedere con l'aggiornamento?")) {
            try {
                // Locks the session's live rows again and writes them in
                // the same transaction, which the commit ends.
                EditaStad_SalvaSessione();
            } catch (const std::exception& errore) {
                Dialogs().ShowMessage(
                    MessageKind::Error, "Errore interno durante l'aggiornamento delle scadenze:\n" + TestoErroreScadenze(errore));
                // The session stays open after a failed saving, so its live rows are locked again.
                // SessioneModificata is still true, and the next closing asks once more.
                Sessione.BloccaScadenze(true);
                return;
            }
        }
        // Reached after a successful saving and after a No, which drops the changes. If the
        // emptying below fails, a second closing does not ask or save again.
        SessioneModificata = false;
    }
    if (!storico_)
        Sessione.BloccaScadenze(false);
    try {
        EditaScad_AzzeraSessione();
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(
            MessageKind::Error, "Errore interno durante l'azzeramento della sessione di editazione scadenze:\n" + TestoErroreScadenze(errore));
        return;
    }
    if (!storico_)
        BloccaInterrogazione({}, false);
    EditaScad_Query.Close();
    SettaPagina(0);
    // Comes last because done refuses to close the form during a session.
    if (chiudiConSessione_)
        reject();
}

void TIntScadForm::AnnullaLavoroInCorso()
{
    // Works from the inside out: the open row or profile is cancelled first, since closing the
    // session may also close the form, which is refused while either is being edited.
    if (modoEditaScad_ != 0)
        FrameEditaScadEdit2_1ButtonAnnullaClick();
    if (modoIntScad_ != 0)
        FrameIntScadEdit2_1ButtonAnnullaClick();
    if (NotebookIntScad->currentIndex() == 1) {
        // What the session changed is given up, as its user answering No.
        SessioneModificata = false;
        FrameEditaScadEdit1_1ButtonChiudiClick();
    }
}

void TIntScadForm::FrameEditaScadEdit1_1ButtonEditClick()
{
    if (ListaScadenzeVuota(EditaScad_Query, "Nessuna scadenza selezionata"))
        return;
    // The internal code identifies the row independently of its place in the grid, which changes
    // when the list is reopened in another order.
    RigaSessioneCorrente = EditaScad_Query.FieldText("CODICEINTERNO");
    EditaScad_SettaggioInterfaccia(2);
}

void TIntScadForm::FrameEditaScadEdit2_1ButtonMemorizzaClick()
{
    // The flag goes up only if the row was really stored. Until the session is closed and saved,
    // the live instalment is unchanged.
    if (EditaScad_Memorizzazione())
        SessioneModificata = true;
}

void TIntScadForm::FrameEditaScadEdit2_1ButtonAnnullaClick()
{
    // Opening the row for editing took no lock and inserted nothing, so leaving the mode is
    // enough.
    EditaScad_SettaggioInterfaccia(0);
}

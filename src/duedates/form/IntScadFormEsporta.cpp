// The RiBa export command of the due-date form: the instalments the current
// profile selects, copied into an editing session of their own, checked and
// written into the bank's presentation file.

#include <QApplication>
#include <QCheckBox>
#include <algorithm>
#include <memory>

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/bank/ExpRiba.h"
#include "duedates/bank/SegnalazioniScad.h"
#include "duedates/form/IntScadForm.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/ComunicazioneForm.h"
#include "session/TabXForm.h"

namespace {

// The instalments of the session that are not members of a group, in the
// profile's order: they and their order make the file.
ArrayOfInteger ScadenzeDaEsportare(Database& database, const QString& sessione)
{
    // The reading has a transaction of its own, committed at the end, and leaves the form's shared
    // IBTransaction1 alone.
    PrivateTransaction transazione(&database);
    Query query(&database, &*transazione);
    // A null group code becomes 0 and is taken like 0 itself, while a code such as 17 marks a
    // member and is left out. CODICEINTERNO settles equal NRIGA values, so the order is the same
    // at each reading.
    query.SetSQL(QStringList { "SELECT", "  CODICEINTERNO", "FROM", "  EDITASCA", "WHERE",
        "  CODICESESSIONE=:CODICESESSIONE", "  AND", "  COALESCE(CODICEINTRAGGRUPP,0)<=0", "ORDER BY",
        "  NRIGA, CODICEINTERNO" });
    query.ParamByName("CODICESESSIONE").SetInt64(sessione.toLongLong());
    query.Open();
    ArrayOfInteger codici;
    for (; !query.Eof(); query.Next())
        codici.append(query.FieldByName("CODICEINTERNO").AsInteger());
    query.Close();
    transazione->Commit();
    return codici;
}

} // namespace

// Checks the profile and its bank, locks the profile, prepares a locked session, runs two checks
// on its instalments and opens the export dialog on them. The returns before the profile lock have
// nothing to undo; the later ones call passiFinali.
void TIntScadForm::FrameIntScadEdit1_1ButtonEsportaClick()
{
    if (!IntScad_Query.Active() || IntScad_Query.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna interrogazione selezionata");
        return;
    }
    // The debtor of a RiBa is read among the customers: a supplier's code
    // there would name somebody else.
    if (tipo_ != ScadenzeClienti) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: l'esportazione RiBa è prevista solo per le scadenze dei clienti");
        return;
    }
    const QString codiceNsBanca = IntScad_Query.FieldText("CODICENSBANCA");
    if (codiceNsBanca.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: non è possibile effettuare l'esportazione senza indicare il codice ns. banca");
        return;
    }
    TBanca nsBanca;
    // The lookup also fills nsBanca, which the export dialog receives later. Text that is not a
    // number becomes 0 and has to pass the same lookup.
    if (!modulo_->DecodificaBanca(codiceNsBanca.toInt(), nsBanca)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: ns. banca non codificata");
        return;
    }
    IDInterrogazioneCorrente = IntScad_Query.FieldText("ID");
    if (!storico_ && !BloccaInterrogazione(IDInterrogazioneCorrente, true)) {
        BloccaInterrogazione({}, false);
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è stata eliminata");
        return;
    }

    // Every way out from here passes through the end steps: the locks go,
    // and marks made on the session reach the live instalments.
    std::unique_ptr<TComunicazioneForm> avviso;
    // Cleared before passiFinali can run: a value left over from earlier work would make even a
    // cancelled export save the session.
    SessioneModificata = false;
    // The saving comes before the release, while the rows are still held. If it fails, the error
    // is shown and the locks go all the same. The notice is captured by reference because it is
    // created later; resetting it while still null does nothing.
    const auto passiFinali = [this, &avviso] {
        if (!storico_ && SessioneModificata) {
            try {
                EditaStad_SalvaSessione();
            } catch (const std::exception& errore) {
                Dialogs().ShowMessage(MessageKind::Error,
                    "Errore interno durante l'aggiornamento delle scadenze:\n" + QString::fromUtf8(errore.what()));
            }
        }
        SessioneModificata = false;
        if (!storico_) {
            Sessione.BloccaScadenze(false);
            BloccaInterrogazione({}, false);
        }
        avviso.reset();
    };

    // Counts only instalments outside groups, the same ones ScadenzeDaEsportare will read. A
    // selection made up only of group members stops here.
    if (EditaSca_ConteggioInterrogazione(true) == 0) {
        Dialogs().ShowMessage(MessageKind::Warning, storico_
                ? "Non sono stati trovati dettagli per questa storicizzazione"
                : "Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente");
        passiFinali();
        return;
    }
    if (!Dialogs().Confirm("Confermare generazione flusso presentazione RIBA in formato SETIF?")) {
        passiFinali();
        return;
    }

    // Held by pointer, unlike in the editing command, so that it can be dismissed before the
    // export dialog opens.
    avviso = std::make_unique<TComunicazioneForm>(this, "Caricamento scadenze", false);
    avviso->MostraSubito();
    // PreparaSessioneBloccata has already shown its message, or kept silent because of a signal,
    // so nothing is added here.
    if (!PreparaSessioneBloccata()) {
        passiFinali();
        return;
    }

    try {
        // Read once, after the session is filled and locked. Both checks and the export dialog get
        // this same list, so they deal with the same instalments in the same order.
        const ArrayOfInteger codici = ScadenzeDaEsportare(hub_->IBDatabase1, Sessione.Codice);
        ArrayOfSegnalazioniScad segnalazioni;
        modulo_->CheckRiBa(codiceNsBanca.toInt(), Sessione.Codice.toInt(), codici, segnalazioni);
        if (!segnalazioni.isEmpty()) {
            TSegnalazioniScadForm errori(this, *modulo_);
            errori.SettaTitoloFinestra("Errori ABI - CAB");
            errori.SettaTitoloGriglia("Situazione Errori presenti in ABI e CAB delle Riba selezionate");
            errori.CaricaSegnalazioni(segnalazioni);
            // One blocking report among many is enough to choose the blocking message: nine
            // warnings and one blocking error give the same layout as a single blocking error.
            const bool bloccante = std::any_of(segnalazioni.cbegin(), segnalazioni.cend(),
                [](const TSegnalazioniScad& s) { return s.Bloccante; });
            if (bloccante) {
                errori.MostraPulsanti(1);
                errori.SettaMessaggio(1, "E' stato rilevato almeno un errore BLOCCANTE, pertanto non è possibile "
                                         "continuare con l'esportazione. Correggere gli errori riscontrati e "
                                         "rieseguire l'operazione");
            } else {
                errori.MostraPulsanti(0);
                errori.SettaMessaggio(0, "E' stato rilevato almeno un AVVISO di errore. Sono presenti degli errori "
                                         "che possono essere corretti aggiungendo uno zero a sinistra del codice "
                                         "ABI.\nPremere OK per effettuare la correzione in maniera automatica\n"
                                         "Premere Cancel per effettuare la correzione a mano");
            }
            // Refusing the dialog gives up the export before the file dialog is reached, and the
            // flag is still false, so nothing is saved.
            if (Dialogs().ExecModal(errori) != QDialog::Accepted) {
                passiFinali();
                return;
            }
        }
        modulo_->CheckDiscrepanzeDatiBancari(Sessione.Codice.toInt(), codici, segnalazioni);
        if (!segnalazioni.isEmpty()) {
            TSegnalazioniScadForm discrepanze(this, *modulo_);
            discrepanze.SettaTitoloFinestra("Errori banche");
            discrepanze.SettaTitoloGriglia("Elenco discrepanze dati banche anagrafica cliente/scadenze");
            discrepanze.CaricaSegnalazioni(segnalazioni);
            discrepanze.MostraPulsanti(1);
            // The answer is ignored: the discrepancies are only shown, and the export goes on
            // whichever way the window is closed.
            Dialogs().ExecModal(discrepanze);
        }

        TExpRibaForm esporta(this, *modulo_);
        esporta.CaricaScadenze(Sessione.Codice, nsBanca, codici);
        // The box asks for a mark on live instalments, which a history session does not write
        // back.
        if (storico_)
            esporta.CheckEmessaRichiestaPagamento->hide();
        // The notice goes before the modal dialog opens, otherwise it would stay on screen
        // throughout. The later reset in passiFinali then finds it null.
        avviso.reset();
        // The session is saved only if the dialog is accepted with the box checked. In history
        // mode the flag stays false whatever the box holds.
        if (Dialogs().ExecModal(esporta) == QDialog::Accepted && esporta.CheckEmessaRichiestaPagamento->isChecked())
            SessioneModificata = !storico_;
    } catch (const std::exception& errore) {
        // The flag is raised by the last statement of the try block, so after an exception
        // passiFinali releases the locks without saving.
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(errore.what()));
        passiFinali();
        return;
    }
    passiFinali();
}

// The FFW order form's side of the stock synchronisation: the external
// program, its outcome file, the checks before it may start, the log, and
// the stuck serials shown when the form opens.

#include <QLabel>
#include <QPushButton>

#include "web/portals/OrdiniPortaleFTPForm.h"
#include "platform/ui/Dialogs.h"
#include "session/SegnalazZuvuvoOkForm.h"
#include "session/TabXForm.h"
#include "web/portals/OrdiniPortaleFFWForm.h"

namespace {

// A full synchronisation of a large warehouse can take hours: the wait is
// bounded only so that a hung program cannot hold the session for ever.
constexpr int FfwLimiteSincroMs = 12 * 60 * 60 * 1000;

// A process's exit status keeps only its low eight bits here: the
// program's 1000, 1002 and 1005 arrive as 232, 234 and 237.
constexpr int FfwUscita(int codice) { return codice & 0xFF; }

} // namespace

// Adds one dated line to logFFW.txt in percorsoFileExport_; with that folder unset, ScriviLogFFW
// returns without writing.
void TOrdiniPortaleFFWForm::AppendLog(const QString& testoLog)
{
    // A log that cannot be written must not stop the orders.
    ScriviLogFFW(percorsoFileExport_, testoLog, false);
}

void TOrdiniPortaleFFWForm::Avviso(const QString& testo)
{
    TSegnalazZuvuvoOkForm avviso(this);
    avviso.LabelAvviso->setText(testo);
    Dialogs().ExecModal(avviso);
}

void TOrdiniPortaleFFWForm::FormShow()
{
    AppendLog("OrdiniPortaleFFWForm: Show");
    // The flag skips the query for stuck serials; the opening itself has already been logged.
    if (EscludiSegnalazIncagli)
        return;
    for (const QString& riga : SerialiIncagliatiFFW(QueryAux1, MagazzinoFFW))
        Memo(riga);
}

// Answers with the code of ControlloPrimaDelSincroFFW: 0 for nothing pending, 1 for orders, 2 for
// delivery notes, 3 for orders still to be received. The preview is passed as a function because
// it runs last, when the two database checks have found nothing.
int TOrdiniPortaleFFWForm::ControllloOrdini()
{
    return ControlloPrimaDelSincroFFW(QueryAux1,
        {forzaSincro_ == "1", disabilitaControlloDDT_ == "1", lineaRiceviWeb_, lineaDDTControllo_},
        [this] { return AnteprimaOrdini(); }, [this](const QString& testo) { AppendLog(testo); });
}

// Gives 1 when a synchronisation may start and 0 when the folder is not set or the outcome file is
// less than ten minutes old. A missing file lets it start, with a note in the memo.
int TOrdiniPortaleFFWForm::ControllloTempoUltimoSincro()
{
    const QString esito = FileEsitoSincroFFW(percorsoFileExport_, MessageKind::Warning);
    if (esito.isEmpty())
        return 0;
    return ControlloTempoSincroFFW(
        esito, "Nota: impossibile recuperare data ora ultimo sincro, file \"ultimoEsito.txt\" mancante",
        [this](const QString& riga) { Memo(riga); }, [this] { Avviso("Attendere almeno 10 minuti da ultimo sincro"); });
}

void TOrdiniPortaleFFWForm::CaricaEsitoUltimoSincroFFW(bool silenzioso)
{
    const QString percorso = FileEsitoSincroFFW(percorsoFileExport_, MessageKind::Warning);
    if (percorso.isEmpty())
        return;
    const auto anomalie = LeggiEsitoSincroFFW(percorso, [this](const QString& riga) { Memo(riga); });
    // Three results are told apart: no value when the file cannot be opened, true when it reports
    // anomalies, false when it does not. `silenzioso` mutes just the first, so anomalies are still
    // shown after a failed run.
    if (!anomalie) {
        if (!silenzioso) {
            Memo("Errore impossibile trovare file " + percorso);
            Avviso("Errore: Impossibile recuperare esito ultimo sincro");
        }
    } else if (*anomalie) {
        Avviso(QString::fromUtf8("L'aggiornamento non si è concluso correttamente\nCi sono state anomalie."));
    } else {
        Memo(QString::fromUtf8("L'aggiornamento si è concluso correttamente."));
    }
}

// Gives back the program's exit status, and throws when the program could not be started.
int TOrdiniPortaleFFWForm::AvviaEseguibile(const QString& eseguibile, const QString& parametri)
{
    return AvviaSincroFFW(eseguibile, parametri, FfwLimiteSincroMs);
}

bool TOrdiniPortaleFFWForm::NessunDocumentoInSospeso()
{
    const int controllo = ControllloOrdini();
    if (controllo == 1) {
        Memo("Impossibile procedere con il sincro - presenza di ordini non scaricati o non impegnati");
        Avviso("Presenza di ordini non scaricati o non impegnati");
    } else if (controllo == 2) {
        Memo("Impossibile procedere con il sincro - presenza di DDT non scaricati o non impegnati");
        Avviso("Presenza di DDT non scaricati o non impegnati");
    }
    // Code 3 does not block here: the program itself can answer 1002 when it finds orders to
    // download.
    return controllo != 1 && controllo != 2;
}

void TOrdiniPortaleFFWForm::ButtonSyncTotaleClick()
{
    // In FTP mode the shared routine does the whole job with its own confirmation, and the steps
    // below are not reached.
    if (hub_->ValoreTabX("UsaFTPECommerce", true) == "1") {
        SincroTotaleFTP(
            exeExportTotale_, forzaSincro_ == "1", MessageKind::Warning, FfwLimiteSincroMs, ButtonSyncTotale, MemoLog);
        return;
    }
    if (!NessunDocumentoInSospeso())
        return;
    if (ControllloTempoUltimoSincro() != 1)
        return;
    if (exeExportTotale_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare prima percorso exe");
        return;
    }
    if (!Dialogs().Confirm("Avviare il sincro totale magazzino FFW?"))
        return;
    // Events are processed during the wait, so an enabled button could start a second run on top
    // of the first.
    ButtonSyncTotale->setEnabled(false);
    Memo("Sincro avviato");
    const int codice = AvviaEseguibile(exeExportTotale_, forzaSincro_ == "1" ? "-TOTALE /f" : "-TOTALE");
    bool silenzioso = false;
    // The status and the labels pass through the same mask, so 1002 and the 234 left of it reach
    // the same case.
    switch (FfwUscita(codice)) {
    case FfwUscita(1000):
        Memo("Sincro terminato");
        break;
    case FfwUscita(1002):
        Memo("Sincro - Impossibile procedere: trovati ordini da scaricare");
        Avviso("Impossibile effettuare sincro: trovati ordini da scaricare.");
        // The user has just been given the cause, so a missing outcome file raises no second
        // notice.
        silenzioso = true;
        break;
    case FfwUscita(1005):
        Memo("Sincro - Errori dati Velmora");
        Avviso("Errori dati Velmora");
        silenzioso = true;
        break;
    default:
        Memo("Sincro fallito");
    }
    CaricaEsitoUltimoSincroFFW(silenzioso);
}

void TOrdiniPortaleFFWForm::ButtonAggGiornalieroClick()
{
    if (hub_->ValoreTabX("UsaFTPECommerce", true) == "1") {
        Dialogs().ShowMessage(MessageKind::Warning, "Funzione attualmente non implementata in modo FTP");
        return;
    }
    if (!NessunDocumentoInSospeso())
        return;
    if (exeExportTotale_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare prima percorso exe");
        return;
    }
    if (!Dialogs().Confirm("Avviare il sincro giornaliero magazzino FFW?"))
        return;
    Memo("Sincro avviato");
    // The verdict comes from the outcome file read below, not from the exit status. Empty
    // parameters give the program no arguments.
    AvviaEseguibile(exeExportTotale_, {});
    Memo("Sincro terminato");
    CaricaEsitoUltimoSincroFFW(false);
}

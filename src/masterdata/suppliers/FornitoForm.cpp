/*
 * Turns the register that customers and suppliers share, TCliForForm, into the supplier one.
 * Fornitori() describes the table, the texts and the linked documents to the base class; the
 * constructor adds the pages as pairs of functions that build the viewing and the editing frame,
 * and the getters fetch those frames back with their own type. The other methods cover what is
 * particular to suppliers: columns that may be lacking, the choice of a new code and the external
 * check of the account.
 */
#include "masterdata/suppliers/FornitoForm.h"

#include <QAction>
#include <QPushButton>

#include "dataservices/DataModuleCliForF.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/common/CliForRicerche.h"
#include "masterdata/common/ColonneMancanti.h"
#include "masterdata/suppliers/FornitoPagina1Edit1.h"
#include "masterdata/suppliers/FornitoPagina1Edit2.h"
#include "masterdata/suppliers/FornitoPagina2.h"
#include "ui_FornitoPagina2.h"
#include "platform/ui/Dialogs.h"
#include "session/DataModuleDittaF.h"
#include "session/TabXForm.h"

namespace {

// All that the common code is told about suppliers as plain values.
SoggettoCliFor Fornitori()
{
    SoggettoCliFor fornitori;
    fornitori.Nome = "Fornito";
    fornitori.Tabella = "FORNITO";
    fornitori.Titolo = "Anagrafica fornitori";
    fornitori.SituazioneFinestra = 36;
    fornitori.SituazioneGriglia = 37;
    fornitori.MessaggioInUso = "Attenzione: il fornitore corrente è in uso da un'altro utente";
    fornitori.NonInLista = "Il fornitore cod. ";
    fornitori.PaginaEditazione = "Inserimento";
    fornitori.ContoConMovimenti = "Attenzione: Il fornitore non si può eliminare perchè associato ad un conto con movimenti";
    fornitori.ContoSenzaMovimenti = "Attenzione: Il fornitore è associato ad un conto senza movimenti. Elimino tale conto?";
    fornitori.ColonnaDocumenti = "CODICEFORNITORE";
    // Each table is paired with the warning for documents still linked to the supplier, so the
    // user reads which kind is concerned.
    fornitori.Dipendenze = {
        {"ORDF", "Attenzione: presenti ordini collegati al fornitore corrente"},
        {"DDT", "Attenzione: presenti DDT collegati al fornitore corrente"},
        {"DDTCAR", "Attenzione: presenti DDT di carico collegati al fornitore corrente"},
        {"FATTURECAR", "Attenzione: presenti fatture di carico collegate al fornitore corrente"},
        {"MOVORD", "Attenzione: presenti movimenti ordini collegati al fornitore corrente"},
        {"MOVMAG", "Attenzione: presenti movimenti magazzino collegati al fornitore corrente"},
    };
    fornitori.RefreshDaTastiera = false;
    fornitori.TipoConto = 1;
    // The register from which data can be taken over is the customers' one; it has its own window
    // and grid situations, 46 and 47, beside the suppliers' 36 and 37.
    fornitori.AltroRegistro = "CLIENTI";
    fornitori.SituazioneFormAltro = 46;
    fornitori.SituazioneGrigliaAltro = 47;
    return fornitori;
}

} // namespace

// The three frames are needed twice, by the base class and by the members of this one. Creating
// them as arguments of the private constructor gives both the same pointers, before the base class
// is built.
TFornitoForm::TFornitoForm(QWidget* owner, std::shared_ptr<TTabXForm> hub)
    : TFornitoForm(owner, std::move(hub), new TFrameFornitoButtonEdit1, new TFrameFornitoButtonEdit2, new TFrameFornitoRicerche)
{
}

TFornitoForm::TFornitoForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, TFrameFornitoButtonEdit1* consultazione,
    TFrameFornitoButtonEdit2* editazione, TFrameFornitoRicerche* ricerche)
    : TCliForForm(owner, std::move(hub), Fornitori(), consultazione, editazione, ricerche)
    , FrameFornitoButtonEdit1_1(consultazione)
    , FrameFornitoButtonEdit2_1(editazione)
    , FrameFornitoRicerche1(ricerche)
{
    // Page 1 first: its piece opens the save.
    AggiungiPagina(
        SchedaPagina1,
        [this] {
            // Runs when the frame is wanted, not here; it captures `this`, so it reads hub_ and
            // DataModuleCliFor as they are at that time.
            return Nominato(new TFrameFornitoPagina1Edit1(nullptr, hub_, *DataModuleCliFor), "FrameFornitoPagina1Edit1_1");
        },
        [this] {
            return ConComandoConto(Nominato(new TFrameFornitoPagina1Edit2(nullptr, hub_, *DataModuleCliFor), "FrameFornitoPagina1Edit2_1"));
        });
    AggiungiPagina(
        SchedaPagina2, [this] { return Nominato(new TFrameFornitoPagina2Edit1(nullptr, hub_), "FrameFornitoPagina2Edit1_1"); },
        [this] {
            auto* frame = Nominato(new TFrameFornitoPagina2Edit2(nullptr, hub_), "FrameFornitoPagina2Edit2_1");
            // Connected where the frame is built, because the button does not exist earlier. The
            // captured `frame` owns the button, so the connection ends together with it.
            connect(frame->ui->ButtonDuplica, &QPushButton::clicked, this,
                [this, frame] { RunHandler([this, frame] { DuplicaIntestatario(*frame); }); });
            return frame;
        });
    AggiungiPagina(
        SchedaInfo, [this] { return Nominato(new TFrameFornitoInfoEdit1(nullptr, hub_), "FrameFornitoInfoEdit1_1"); },
        [this] { return Nominato(new TFrameFornitoInfoEdit2(nullptr, hub_), "FrameFornitoInfoEdit2_1"); });
    // This button belongs to a frame that exists already. The two editing frames are asked for
    // inside the handler, so that connecting it does not build them.
    connect(FrameFornitoButtonEdit2_1->ButtonAcqDaCli, &QPushButton::clicked, this, [this] {
        RunHandler([this] { AcquisizioneDaAltroRegistro(*FrameFornitoPagina1Edit2_1(), *FrameFornitoPagina2Edit2_1()); });
    });
    // Before the initialisation, since adding a column replaces the main transaction.
    AggiungiColonneMancanti();
    Inizializzazione();
}

bool TFornitoForm::SettaPerConsultazione(const QString& codice)
{
    // Asking for the frame builds it if need be, so the action can be switched off before any
    // supplier is shown.
    FrameFornitoPagina1Edit1_1()->Copiaclienteinritaglio1->setEnabled(false);
    return TCliForForm::SettaPerConsultazione(codice);
}

TFrameFornitoPagina1Edit1* TFornitoForm::FrameFornitoPagina1Edit1_1()
{
    // The cast is not checked at run time. It holds because the viewing function given to
    // AggiungiPagina for this page makes exactly this type; the same goes for the getters below,
    // so a frame's type has to be changed in both places.
    return static_cast<TFrameFornitoPagina1Edit1*>(FrameConsultazione(SchedaPagina1));
}

TFrameFornitoPagina1Edit2* TFornitoForm::FrameFornitoPagina1Edit2_1()
{
    return static_cast<TFrameFornitoPagina1Edit2*>(FrameEditazione(SchedaPagina1));
}

TFrameFornitoPagina2Edit1* TFornitoForm::FrameFornitoPagina2Edit1_1()
{
    return static_cast<TFrameFornitoPagina2Edit1*>(FrameConsultazione(SchedaPagina2));
}

TFrameFornitoPagina2Edit2* TFornitoForm::FrameFornitoPagina2Edit2_1()
{
    return static_cast<TFrameFornitoPagina2Edit2*>(FrameEditazione(SchedaPagina2));
}

TFrameFornitoInfoEdit1* TFornitoForm::FrameFornitoInfoEdit1_1()
{
    return static_cast<TFrameFornitoInfoEdit1*>(FrameConsultazione(SchedaInfo));
}

TFrameFornitoInfoEdit2* TFornitoForm::FrameFornitoInfoEdit2_1()
{
    return static_cast<TFrameFornitoInfoEdit2*>(FrameEditazione(SchedaInfo));
}

void TFornitoForm::AggiungiColonneMancanti()
{
    // Older company databases lack the supplier's own bank and block; the
    // first opening adds them for every user.
    const bool nsBanca = AggiungiColonnaMancante(*hub_, "FORNITO", "NSBANCA", "INTEGER");
    // Kept in a variable of its own: with both calls in one "||", adding NSBANCA would skip
    // BLOCCO.
    const bool blocco = AggiungiColonnaMancante(*hub_, "FORNITO", "BLOCCO", "SMALLINT");
    // The main transaction began before the columns existed, so a new one is opened, but only when
    // something was added.
    if (nsBanca || blocco)
        NuovaTransazionePrincipale();
}

// Offers a new code, lets the user change it and opens the new record for editing. CodiceCorrente
// follows along: first the code offered, then the one confirmed.
void TFornitoForm::ButtonNuovoClick()
{
    QString codice;
    DataModuleCliFor->ChiediNuovoCodiceFornitore(codice);
    CodiceCorrente = codice;
    if (!Dialogs().InputQuery("Nuovo fornitore", "Codice", codice))
        return;
    CodiceCorrente = codice;
    // Checked after the question, because the user may have typed a code other than the one
    // offered.
    if (DataModuleCliFor->CodiceFornitoreGiaInUso(codice)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il codice inserito è già in uso");
        return;
    }
    // The list shows the new supplier once it is saved.
    if (InserisciStub(codice))
        ApriNuovoRecord(codice, false);
}

// The result tells whether the external check was made, `eliminabile` what it answered. On false
// `eliminabile` is not touched and must not be read as an answer.
bool TFornitoForm::VerificaContoEsterna(bool& eliminabile)
{
    TDataModuleDittaF& ditta = *DataModuleCliFor->DataModuleDitta;
    // Two cases go without the external check: "ModoContabScad" set to "1", and a function that is
    // not enabled.
    if (hub_->ValoreTabX("ModoContabScad", false) == "1" || !ditta.FunzioneEsternaAbilitata(ditta.IdVerificaDelPConti))
        return false;
    eliminabile = ditta.VerificaDelPContiForEst(CodiceCorrente.toString());
    return true;
}

/*
 * Specialises the shared customer and supplier form for customers. Clienti() supplies the table,
 * texts and settings, and the constructor registers three pages, each with a consultation frame
 * and an editing frame, before starting the base through Inizializzazione. The remaining methods
 * add what is particular to customers: the search by VAT number, the creation of a new code, the
 * checks before a customer is returned to the caller, the external check of the account, and the
 * customer's folder. They share the current row of QueryClienti and the code in CodiceCorrente.
 */
#include "masterdata/customers/ClientiForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "dataservices/DataModuleCliForF.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/common/CliForRicerche.h"
#include "masterdata/customers/ClientiPagina1Edit1.h"
#include "masterdata/customers/ClientiPagina1Edit2.h"
#include "masterdata/customers/ClientiInfo.h"
#include "masterdata/customers/ClientiPagina2.h"
#include "masterdata/customers/FileCliente.h"
#include "platform/ui/Dialogs.h"
#include "session/DataModuleDittaF.h"
#include "session/SegnalazSvegliaForm.h"
#include "session/TabXForm.h"
#include "ui_ClientiPagina2.h"

namespace {

// Gathers what TCliForForm needs to know about customers, so that the base can work without naming
// the table itself.
SoggettoCliFor Clienti()
{
    SoggettoCliFor clienti;
    clienti.Nome = "Clienti";
    clienti.Tabella = "CLIENTI";
    clienti.Titolo = "Anagrafica clienti";
    clienti.SituazioneFinestra = 3;
    clienti.SituazioneGriglia = 4;
    clienti.MessaggioInUso = "Attenzione: il cliente corrente è in uso da un'altro utente";
    clienti.NonInLista = "Il cliente cod. ";
    clienti.PaginaEditazione = "Editazione";
    clienti.ContoConMovimenti = "Attenzione: Il cliente non si può eliminare perchè associato ad un conto con movimenti";
    clienti.ContoSenzaMovimenti = "Attenzione: Il cliente è associato ad un conto senza movimenti. Elimino tale conto?";
    clienti.ColonnaDocumenti = "CODICECLIENTE";
    clienti.TipoConto = 0;
    clienti.AltroRegistro = "FORNITO";
    clienti.SituazioneFormAltro = 65;
    clienti.SituazioneGrigliaAltro = 66;
    // Each entry pairs a table with the warning for rows in it that are tied to the customer. A
    // new table that refers to customers needs its own entry here.
    clienti.Dipendenze = {
        {"CORRISP", "Attenzione: presenti corrispettivi collegati al cliente corrente"},
        {"ORDC", "Attenzione: presenti ordini collegati al cliente corrente"},
        {"DDT", "Attenzione: presenti DDT collegati al cliente corrente"},
        {"DDTCAR", "Attenzione: presenti DDT di carico collegati al cliente corrente"},
        {"FATTURE", "Attenzione: presenti fatture collegate al cliente corrente"},
        {"MOVORD", "Attenzione: presenti movimenti ordini collegati al cliente corrente"},
        {"MOVMAG", "Attenzione: presenti movimenti magazzino collegati al cliente corrente"},
    };
    return clienti;
}

} // namespace

// Creates the three frames first and delegates, because the base constructor needs them while this
// class also keeps the same pointers under their customer types.
TClientiForm::TClientiForm(QWidget* owner, std::shared_ptr<TTabXForm> hub)
    : TClientiForm(owner, std::move(hub), new TFrameClientiButtonEdit1, new TFrameClientiButtonEdit2, new TFrameClientiRicerche)
{
}

TClientiForm::TClientiForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, TFrameClientiButtonEdit1* consultazione,
    TFrameClientiButtonEdit2* editazione, TFrameClientiRicerche* ricerche)
    : TCliForForm(owner, std::move(hub), Clienti(), consultazione, editazione, ricerche)
    , FrameClientiButtonEdit1_1(consultazione)
    , FrameClientiButtonEdit2_1(editazione)
    , FrameClientiRicerche1(ricerche)
{
    // A page is given as two functions that create its frames, consultation first and editing
    // second. The accessors further down cast to these exact types, so a frame class changed here
    // must be changed there too.
    AggiungiPagina(
        SchedaPagina1,
        [this] {
            return Nominato(new TFrameClientiPagina1Edit1(nullptr, hub_, *DataModuleCliFor), "FrameClientiPagina1Edit1_1");
        },
        [this] {
            return ConComandoConto(Nominato(new TFrameClientiPagina1Edit2(nullptr, hub_, *DataModuleCliFor), "FrameClientiPagina1Edit2_1"));
        });
    AggiungiPagina(
        SchedaPagina2, [this] { return Nominato(new TFrameClientiPagina2Edit1(nullptr, hub_), "FrameClientiPagina2Edit1_1"); },
        [this] {
            auto* frame = Nominato(new TFrameClientiPagina2Edit2(nullptr, hub_), "FrameClientiPagina2Edit2_1");
            // Connected inside the function because the button does not exist until the frame has
            // been created.
            connect(frame->ui->ButtonDuplica, &QPushButton::clicked, this,
                [this] { RunHandler([this] { FrameClientiPagina2Edit2_1ButtonDuplicaClick(); }); });
            return frame;
        });
    // Page Info, the last page: its piece is the last of the save.
    AggiungiPagina(
        SchedaInfo, [this] { return Nominato(new TFrameClientiInfoEdit1(nullptr, hub_), "FrameClientiInfoEdit1_1"); },
        [this] { return Nominato(new TFrameClientiInfoEdit2(nullptr, hub_), "FrameClientiInfoEdit2_1"); });

    connect(FrameClientiButtonEdit2_1->ButtonAcqDaForn, &QPushButton::clicked, this, [this] {
        // The two editing frames are looked up at each click, not when the connection is made.
        RunHandler([this] { AcquisizioneDaAltroRegistro(*FrameClientiPagina1Edit2_1(), *FrameClientiPagina2Edit2_1()); });
    });
    connect(FrameClientiButtonEdit1_1->ButtonFileCliente, &QPushButton::clicked, this,
        [this] { RunHandler([this] { FrameClientiButtonEdit1_1ButtonFileClienteClick(); }); });
    // Runs last, once the pages are registered and the bar's commands connected.
    Inizializzazione();
}

// This accessor and the five after it use an unchecked cast. It holds only while the page and the
// kind of frame match what the constructor registered; asking for FrameEditazione here would give
// a pointer of the wrong type.
TFrameClientiPagina1Edit1* TClientiForm::FrameClientiPagina1Edit1_1()
{
    return static_cast<TFrameClientiPagina1Edit1*>(FrameConsultazione(SchedaPagina1));
}

TFrameClientiPagina1Edit2* TClientiForm::FrameClientiPagina1Edit2_1()
{
    return static_cast<TFrameClientiPagina1Edit2*>(FrameEditazione(SchedaPagina1));
}

TFrameClientiPagina2Edit1* TClientiForm::FrameClientiPagina2Edit1_1()
{
    return static_cast<TFrameClientiPagina2Edit1*>(FrameConsultazione(SchedaPagina2));
}

TFrameClientiPagina2Edit2* TClientiForm::FrameClientiPagina2Edit2_1()
{
    return static_cast<TFrameClientiPagina2Edit2*>(FrameEditazione(SchedaPagina2));
}

TFrameClientiInfoEdit1* TClientiForm::FrameClientiInfoEdit1_1()
{
    return static_cast<TFrameClientiInfoEdit1*>(FrameConsultazione(SchedaInfo));
}

TFrameClientiInfoEdit2* TClientiForm::FrameClientiInfoEdit2_1()
{
    return static_cast<TFrameClientiInfoEdit2*>(FrameEditazione(SchedaInfo));
}

// Opens the form as a chooser on its search page. With a VAT number the filter is filled and the
// selection run at once; with an empty one the search page is left for the user to fill in. The
// tabs are hidden in both cases.
void TClientiForm::SettaPerRicercaPI(const QString& partitaIva)
{
    Selezione = true;
    ButtonRicercheClick();
    if (!partitaIva.isEmpty()) {
        FrameClientiRicerche1->EditPI->setText(partitaIva);
        AttivaSelezione();
    }
    TabSet->hide();
}

bool TClientiForm::SettaPerConsultazione(const QString& codice)
{
    // Set before the base method runs, so the flag already holds during its work.
    soloConsultazione_ = true;
    return TCliForForm::SettaPerConsultazione(codice);
}

// A new customer starts either from a VAT number or from a code. In the second case the code
// received is only a proposal: with 120 proposed and 200 typed, 200 is the code that is checked,
// inserted and opened. An empty code from the first question means that there is nothing to
// create.
void TClientiForm::ButtonNuovoClick()
{
    bool daPI = false;
    QString codice;
    DataModuleCliFor->ChiediNuovoCodiceClienteDaPI(true, daPI, codice);
    if (codice.isEmpty())
        return;
    // This is the only assignment when the customer was made from a VAT number; otherwise the
    // typed code replaces it below.
    CodiceCorrente = codice;
    // Made from a VAT number, the customer's row is already written.
    if (!daPI) {
        if (!Dialogs().InputQuery("Nuovo cliente", "Codice", codice))
            return;
        CodiceCorrente = codice;
        // Checked before the stub is inserted, so that a code already taken gives a warning and no
        // insert is attempted.
        if (DataModuleCliFor->CodiceClienteGiaInUso(codice)) {
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il codice inserito è già in uso");
            return;
        }
        // ApriNuovoRecord is reached only with a row in place: either this stub or the one written
        // from the VAT number.
        if (!InserisciStub(codice))
            return;
    }
    ApriNuovoRecord(codice);
}

// Decides whether the current customer may be handed back to the opener. A block is final and is
// tested first; a notice only asks the user to confirm.
bool TClientiForm::RitornoAmmesso()
{
    if (QueryClienti.FieldText("BLOCCO") == "1") {
        Dialogs().ShowMessage(MessageKind::Warning, "Cliente bloccato");
        return false;
    }
    // The question appears only if the notice is switched on, has a text, and the setting
    // AttenuaSegnalazCliRCli is not 1.
    const QString avviso = QueryClienti.FieldText("TESTOSEGNALAZIONE");
    if (QueryClienti.FieldText("SEGNALAZIONE") == "1" && !avviso.isEmpty()
        && hub_->ValoreTabX("AttenuaSegnalazCliRCli", false) != "1") {
        TSegnalazSvegliaForm segnalazione(this);
        segnalazione.LabelAvviso->setText("Segnalazione:\n" + avviso + "\n" + "Proseguire?");
        // Only NoticeNo stops the return; any other result of the dialog lets it go on.
        segnalazione.NotebookSegnalazSveglia->setCurrentIndex(1);
        if (Dialogs().ExecModal(segnalazione) == NoticeNo)
            return false;
    }
    return true;
}

// The return value tells whether the external check was made, and eliminabile is written only in
// that case. On false the caller must not read an answer from eliminabile.
bool TClientiForm::VerificaContoEsterna(bool& eliminabile)
{
    TDataModuleDittaF& ditta = *DataModuleCliFor->DataModuleDitta;
    if (hub_->ValoreTabX("ModoContabScad", false) == "1" || !ditta.FunzioneEsternaAbilitata(ditta.IdVerificaDelPConti))
        return false;
    eliminabile = ditta.VerificaDelPContiCliEst(CodiceCorrente.toString());
    return true;
}

void TClientiForm::FrameClientiPagina2Edit2_1ButtonDuplicaClick()
{
    DuplicaIntestatario(*FrameClientiPagina2Edit2_1());
}

// Opens the folder of the current row, found or created from the base path, the customer's code
// and its RAGSOC. Without a row there is no code to build it from, hence the check at the start.
void TClientiForm::FrameClientiButtonEdit1_1ButtonFileClienteClick()
{
    if (!QueryClienti.Active() || QueryClienti.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun cliente selezionato");
        return;
    }
    QString base;
    // Without a usable base path the command ends before any folder is looked for or created.
    if (!FileCliente_CheckPercorsoBase(*hub_, base))
        return;
    const QString codice = ChiaveCorrente().toString();
    const TFileCliente_Directory directory(base, codice, QueryClienti.FieldText("RAGSOC"));
    QString cartella;
    // The folder is opened only when it was found or created, as cartella has no usable path
    // otherwise.
    if (directory.TrovaOCreaDirectory(cartella))
        ApriEsplora(cartella);
}

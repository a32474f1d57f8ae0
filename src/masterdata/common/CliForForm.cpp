/*
 * Runs a customer or supplier register: one list shared by a data page and a search page, with
 * four tabs of view frames and four of edit frames. What differs between the two registers comes
 * in through soggetto_ and the frames handed to the constructor. A tab change passes through
 * TabSetChange and a mode change through MostraModo, which show the right notebook and have the
 * visible frames prepared. View frames are built when their tab is first shown, the edit frames
 * all together. Callers use the Setta methods to open the form on a choice, an edit, an insertion
 * or a consultation.
 */
#include "masterdata/common/CliForForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "dataservices/DataModuleCliForF.h"
#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "framework/RIVAvod.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/common/CliForProgressivi.h"
#include "masterdata/common/CliForRicerche.h"
#include "masterdata/common/ContoForm.h"
#include "masterdata/common/QrCodeForm.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/DataModuleDittaF.h"
#include "session/PosizioneForm.h"
#include "session/TabXForm.h"

namespace {

// A page of a notebook that holds one frame, or none yet.
QWidget* PaginaNotebook(QStackedWidget& notebook, const QString& name, QWidget* frame = nullptr)
{
    auto* pagina = new QWidget(&notebook);
    pagina->setObjectName(name);
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    if (frame)
        layout->addWidget(frame);
    notebook.addWidget(pagina);
    return pagina;
}

// The first control of a page that Tab stops at.
QWidget* PrimoCampo(QWidget* pagina)
{
    // The focus chain is a ring through the whole window, so widgets outside the page are skipped
    // and the walk stops when it is back at the page. The policy is tested as a bit: StrongFocus
    // contains TabFocus and passes, ClickFocus does not.
    for (QWidget* w = pagina->nextInFocusChain(); w && w != pagina; w = w->nextInFocusChain())
        if (pagina->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

QWidget* PannelloVuoto(QWidget* parent, const QString& name)
{
    auto* pannello = new QWidget(parent);
    pannello->setObjectName(name);
    auto* layout = new QVBoxLayout(pannello);
    layout->setContentsMargins(0, 0, 0, 0);
    return pannello;
}

// A notebook page of a bar beside a notebook of the four pages.
QStackedWidget* PaginaConBarra(QStackedWidget& notebook, const QString& name, const QString& notebookName, QWidget* barra)
{
    auto* pagina = new QWidget(&notebook);
    pagina->setObjectName(name);
    auto* pagine = new QStackedWidget(pagina);
    pagine->setObjectName(notebookName);
    barra->setParent(pagina);
    auto* righe = new QHBoxLayout(pagina);
    righe->setContentsMargins(0, 0, 0, 0);
    righe->addWidget(pagine, 1);
    righe->addWidget(barra);
    notebook.addWidget(pagina);
    // The caller gets the inner notebook, not the page just added, because the frames go into that
    // one.
    return pagine;
}

} // namespace

TCliForForm::TCliForForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, SoggettoCliFor soggetto,
    TFrameCliForButtonEdit1* consultazione, TFrameCliForButtonEdit2* editazione, TFrameCliForRicerche* ricerche)
    : TFormAnagrafica(owner, hub,
          {soggetto.Tabella, "CODICE", {"SELECT * FROM " + soggetto.Tabella + " WHERE (CODICE IS NOT NULL)"}, soggetto.MessaggioInUso,
              soggetto.NonInLista, soggetto.RefreshDaTastiera,
              // InserisciStub's row: creation marks, no name, never saved.
              "RAGSOC IS NULL AND OP1 IS NOT NULL AND OP2 IS NULL AND DATAULTIMOAGGIORNAMENTO IS NULL"})
    , DataModuleCliFor(std::make_shared<TDataModuleCliForF>(hub))
    , BarraConsultazione(consultazione)
    , BarraEditazione(editazione)
    , RicercheCliFor(ricerche)
    , soggetto_(std::move(soggetto))
{
    // The parameter was moved into soggetto_, after the base had read it, so the body uses the
    // member only.
    const QString& nome = soggetto_.Nome;
    setObjectName(nome + "Form");

    NoteBook = new QStackedWidget(this);
    NoteBook->setObjectName("NoteBook" + nome);
    // Page 0: the pages of the current subject above the list.
    QWidget* pagina1 = PaginaNotebook(*NoteBook, "Pagina 1");
    NoteBookEdit = new QStackedWidget(pagina1);
    NoteBookEdit->setObjectName("NoteBook" + nome + "Edit");
    BarraConsultazione->setObjectName("Frame" + nome + "ButtonEdit1_1");
    BarraEditazione->setObjectName("Frame" + nome + "ButtonEdit2_1");
    NoteBookConsultazione = PaginaConBarra(*NoteBookEdit, "Consultazione", "NoteBookConsultazione", BarraConsultazione);
    NoteBookEditazione = PaginaConBarra(*NoteBookEdit, soggetto_.PaginaEditazione, "NoteBookEditazione", BarraEditazione);
    // The pages start empty and receive their frames later. Their order has to match the Scheda
    // constants and the tabs, since a frame's page is found with widget(scheda).
    for (QStackedWidget* notebook : {NoteBookConsultazione, NoteBookEditazione})
        for (const char* pagina : {"Pagina 1", "Pagina 2", "Progressivi", "Info"})
            PaginaNotebook(*notebook, pagina);
    // The returned factory runs after the constructor has ended, so it holds its own copy of the
    // name and not the reference.
    const auto progressivi = [nome](const char* n) {
        return [nome, n] { return Nominato(new TFrameCliForProgressivi, "Frame" + nome + "Progressivi_" + n); };
    };
    // Only this tab is common to both registers and registered here. The others have to be
    // registered before Inizializzazione, which builds the view frame of the first one.
    AggiungiPagina(SchedaProgressivi, progressivi("1"), progressivi("2"), false);
    PanelGridPagina1 = PannelloVuoto(pagina1, "Panel" + nome + "GridPagina1");
    auto* righePagina1 = static_cast<QVBoxLayout*>(pagina1->layout());
    righePagina1->addWidget(NoteBookEdit);
    righePagina1->addWidget(PanelGridPagina1, 1);

    // Page 1: the search criteria above the same list.
    QWidget* pagina2 = PaginaNotebook(*NoteBook, "Ricerche");
    RicercheCliFor->setParent(pagina2);
    RicercheCliFor->setObjectName("Frame" + nome + "Ricerche1");
    PanelGridRicerche = PannelloVuoto(pagina2, "Panel" + nome + "GridRicerche");
    auto* righePagina2 = static_cast<QVBoxLayout*>(pagina2->layout());
    righePagina2->addWidget(RicercheCliFor);
    righePagina2->addWidget(PanelGridRicerche, 1);

    // There is a single list widget. It starts on the data page, and NoteBookPageChanged moves it
    // between the two panels, so its rows and cursor are the same on both.
    GridLista = new TRIVAvod(PanelGridPagina1);
    GridLista->setObjectName("Grid" + nome);
    PanelGridPagina1->layout()->addWidget(GridLista);

    TabSet = new QTabBar(this);
    TabSet->setObjectName("TabSet" + nome);
    TabSet->setShape(QTabBar::RoundedSouth);
    for (const char* scheda : {"Pagina 1", "Pagina 2", "Progressivi", "Info", "Ricerche"})
        TabSet->addTab(scheda);
    // A click on a tab takes no focus, so the tab bar does not become a stop of the keyboard.
    TabSet->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NoteBook, 1);
    layout->addWidget(PanelSelezione);
    layout->addWidget(TabSet);
    resize(1100, 860);

    CollegaGriglia(GridLista);
    AggiungiFrameConsultazione(BarraConsultazione);
    ImpostaBarraEditazione(BarraEditazione);
    ImpostaRicerche(RicercheCliFor);
    // The signals are connected last: adding the first tab already changes the current one, and
    // TabSetChange would otherwise run during the construction.
    Collega();
}

TCliForForm::~TCliForForm() = default;

void TCliForForm::Collega()
{
    // The handlers are called with the form as argument, so member functions and small lambdas fit
    // alike, and a returned value such as that of Memorizzazione is dropped.
    const auto gestore = [this](QPushButton* button, auto handler) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { handler(this); }); });
    };
    TFrameCliForButtonEdit1& consultazione = *BarraConsultazione;
    gestore(consultazione.ButtonNuovo, std::mem_fn(&TCliForForm::ButtonNuovoClick));
    gestore(consultazione.ButtonEdit, std::mem_fn(&TCliForForm::AttivaEditazione));
    gestore(consultazione.ButtonElimina, std::mem_fn(&TCliForForm::ButtonEliminaClick));
    gestore(consultazione.ButtonRicerche, std::mem_fn(&TCliForForm::ButtonRicercheClick));
    gestore(consultazione.ButtonRitorna, [](TCliForForm* form) { form->accept(); });
    gestore(consultazione.ButtonChiudi, [](TCliForForm* form) { form->close(); });
    gestore(consultazione.ButtonRefresh, std::mem_fn(&TCliForForm::Refresh));
    gestore(consultazione.ButtonQRCode, std::mem_fn(&TCliForForm::ButtonQRCodeClick));
    gestore(BarraEditazione->ButtonMemorizza, std::mem_fn(&TCliForForm::Memorizzazione));
    gestore(BarraEditazione->ButtonAnnulla, std::mem_fn(&TCliForForm::Annullamento));
    gestore(RicercheCliFor->ButtonAttivaSel, std::mem_fn(&TCliForForm::AttivaSelezione));
    gestore(RicercheCliFor->ButtonAnnullaSel, std::mem_fn(&TCliForForm::AnnullaSelezione));
    gestore(RicercheCliFor->ButtonRitorna, std::mem_fn(&TCliForForm::RicercheButtonRitornaClick));
    gestore(RicercheCliFor->ButtonChiudi, std::mem_fn(&TCliForForm::RicercheButtonChiudiClick));
    connect(TabSet, &QTabBar::currentChanged, this, [this](int scheda) { RunHandler([this, scheda] { TabSetChange(scheda); }); });
}

void TCliForForm::Inizializzazione()
{
    setWindowTitle(soggetto_.Titolo + " - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    const QString icon = ProgramFolder() + "Grafica/DIDIDEVA.ICO";
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));
    Selezione = false;
    soloConsultazione_ = false;
    // FormClose releases this module, so each initialization makes a new one. ComandoConto
    // dereferences it without a test and relies on it being here.
    DataModuleCliFor->DataModuleDitta = std::make_shared<TDataModuleDittaF>(hub_);
    // The first view frame is built before InizializzaFrame, so that it is already among the
    // registered frames when they are initialized.
    FrameConsultazione(SchedaPagina1);
    InizializzaFrame(true);
    GridLista->CodiceProgetto = ProgettoAnagrafiche;
    GridLista->SetSituazione(soggetto_.SituazioneGriglia);
    GridLista->Utente = hub_->GetNumUser();
    GridLista->NomeTabella = soggetto_.Tabella;
    GridLista->TabellaPiccola = true;
    GridLista->BinDir = hub_->GetV("BinDir");
    GridLista->SezioneIni = hub_->GetDitta();
    GridLista->AbilitaRicerca = true;
    // Rows left by insertions that were never completed are removed before the list opens, so that
    // they do not appear in it.
    EliminaStubAbbandonati();
    Lista.Open();
    NoteBook->setCurrentIndex(0);
    NoteBookEdit->setCurrentIndex(0);
    NoteBookConsultazione->setCurrentIndex(0);
    NoteBookEditazione->setCurrentIndex(0);
    // The call is explicit because nothing is connected to the notebook's own page change. It puts
    // the list in its panel and switches the view frames on.
    NoteBookPageChanged(0);
    SettaggioInterfaccia(Consultazione);
    CaricaPosizioneForm(*this, hub_->GetNumUser(), soggetto_.SituazioneFinestra, ProgettoAnagrafiche, hub_->IBDatabase1);
}

void TCliForForm::AggiungiPagina(int scheda, CreaFrame consultazione, CreaFrame editazione, bool salva)
{
    pagine_[scheda] = {std::move(consultazione), std::move(editazione), salva};
}

// The frame is built at the first request and registered with the base; later requests return the
// same one. The page it goes into has existed since the constructor.
TFrameAnagrafica* TCliForForm::FrameConsultazione(int scheda)
{
    Pagina& pagina = pagine_[scheda];
    if (!pagina.Consultazione) {
        pagina.Consultazione = pagina.CreaConsultazione();
        NoteBookConsultazione->widget(scheda)->layout()->addWidget(pagina.Consultazione);
        AggiungiFrameConsultazione(pagina.Consultazione);
        // The search page leaves the view frames off (NoteBookPageChanged).
        if (NoteBook->currentIndex() != 0)
            pagina.Consultazione->AbilitaControlli(false);
    }
    return pagina.Consultazione;
}

// Asking for one edit frame builds all those still missing, so in an edit no tab is without its
// frame.
TFrameAnagrafica* TCliForForm::FrameEditazione(int scheda)
{
    CreaFrameEditazione();
    return pagine_[scheda].Editazione;
}

void TCliForForm::CreaFrameEditazione()
{
    for (int scheda = 0; scheda < SchedaRicerche; ++scheda) {
        Pagina& pagina = pagine_[scheda];
        // Frames already built are kept, so the method can be called again at each edit without
        // doubling them.
        if (pagina.Editazione)
            continue;
        pagina.Editazione = pagina.CreaEditazione();
        NoteBookEditazione->widget(scheda)->layout()->addWidget(pagina.Editazione);
        AggiungiFrameEditazione(pagina.Editazione, pagina.Salva);
    }
}

TFrameCliForProgressivi* TCliForForm::Progressivi1()
{
    // The cast relies on the factories the constructor registered for this tab. Registering
    // another frame type for SchedaProgressivi would break both accessors.
    return static_cast<TFrameCliForProgressivi*>(FrameConsultazione(SchedaProgressivi));
}

TFrameCliForProgressivi* TCliForForm::Progressivi2()
{
    return static_cast<TFrameCliForProgressivi*>(FrameEditazione(SchedaProgressivi));
}

// In an edit mode the page is only brought forward: nothing here builds its frame, so
// CreaFrameEditazione must have run already.
void TCliForForm::MostraScheda(int scheda)
{
    if (Modo() == Consultazione) {
        FrameConsultazione(scheda);
        NoteBookConsultazione->setCurrentIndex(scheda);
    } else {
        NoteBookEditazione->setCurrentIndex(scheda);
    }
}

void TCliForForm::MostraModo(int modo)
{
    // This is read before the next line changes the page, as afterwards the end of an edit could
    // not be told from a consultation that merely continues.
    const bool finitaEditazione = modo == Consultazione && NoteBookEdit->currentIndex() == 1;
    NoteBookEdit->setCurrentIndex(modo == Consultazione ? 0 : 1);
    QStackedWidget* notebook = modo == Consultazione ? NoteBookConsultazione : NoteBookEditazione;
    // The search tab has no page in these notebooks, so with it current there is nothing to bring
    // forward. MostraScheda goes by Modo() and not by modo, so the two have to agree at this
    // point.
    if (scheda_ < SchedaRicerche)
        MostraScheda(scheda_);
    BarraEditazione->AbilitaControlliNuovo(modo == Inserimento);
    PreparaFrameVisibili();
    // The button that started or ended the edit is gone from the screen, and
    // the focus would pass to whichever button follows it (Enter would then
    // run that one): typing starts in the page's first field, and after the
    // edit the list has the cursor.
    if (modo != Consultazione) {
        // PrimoCampo accepts only visible controls, so an edit started before the form is on
        // screen finds none and leaves the focus alone.
        if (QWidget* campo = PrimoCampo(notebook->currentWidget()))
            campo->setFocus(Qt::OtherFocusReason);
    } else if (finitaEditazione) {
        GridLista->setFocus(Qt::OtherFocusReason);
    }
}

void TCliForForm::TabSetChange(int scheda)
{
    // The tab bar has already moved when this runs, while scheda_ still holds the tab left behind.
    // Signals are blocked as it is set back, or the change would call TabSetChange again.
    const auto rifiuta = [this] {
        const QSignalBlocker blocco(TabSet);
        TabSet->setCurrentIndex(scheda_);
    };
    if (scheda == SchedaRicerche) {
        if (soloConsultazione_)
            return rifiuta();
        // The tab is put back before the message, so the bar does not show the search tab as
        // current while the user reads it.
        if (Modo() != Consultazione) {
            rifiuta();
            Dialogs().ShowMessage(MessageKind::Warning,
                "Attenzione: è possibile accedere alle ricerche solo in modalità di consultazione");
            return;
        }
        scheda_ = scheda;
        NoteBook->setCurrentIndex(1);
        NoteBookPageChanged(1);
        PreparaFrameVisibili();
        return;
    }
    scheda_ = scheda;
    // Leaving the search page is the one case where the list has to move back and the view frames
    // have to be switched on. Going from one data tab to another, for example Pagina 2 to Info,
    // leaves the controls as they are.
    const bool cambiaPagina = NoteBook->currentIndex() != 0;
    NoteBook->setCurrentIndex(0);
    NoteBookEdit->setCurrentIndex(Modo() == Consultazione ? 0 : 1);
    // The notebook is already on page 0 here, so FrameConsultazione does not switch off a frame it
    // builds now.
    MostraScheda(scheda);
    if (cambiaPagina)
        NoteBookPageChanged(0);
    PreparaFrameVisibili();
}

// Everything is switched off first and then only the frames of the page shown, so the keys and
// buttons of the other page stay off. The consultation bar needs its own call: it stands beside
// NoteBookConsultazione, not inside it. Adding the list to a layout also takes it out of the other
// panel.
void TCliForForm::NoteBookPageChanged(int pagina)
{
    for (TFrameAnagrafica* frame : findChildren<TFrameAnagrafica*>())
        frame->AbilitaControlli(false);
    if (pagina == 0) {
        BarraConsultazione->AbilitaControlli(true);
        for (TFrameAnagrafica* frame : NoteBookConsultazione->findChildren<TFrameAnagrafica*>())
            frame->AbilitaControlli(true);
        PanelGridPagina1->layout()->addWidget(GridLista);
    } else {
        RicercheCliFor->AbilitaControlli(true);
        PanelGridRicerche->layout()->addWidget(GridLista);
    }
}

// The table is indexed by the current tab: from Progressivi it gives Pagina 2. The first tab
// points to itself, so the change has no effect there, and from the search tab nothing happens.
void TCliForForm::PaginaPrecedente()
{
    static const int precedente[] = {SchedaPagina1, SchedaPagina1, SchedaPagina2, SchedaProgressivi};
    if (scheda_ < SchedaRicerche)
        TabSet->setCurrentIndex(precedente[scheda_]);
}

void TCliForForm::PaginaSuccessiva()
{
    // The same table in the other direction: Info points to itself, so moving forward does not
    // reach the search tab.
    static const int successiva[] = {SchedaPagina2, SchedaProgressivi, SchedaInfo, SchedaInfo};
    if (scheda_ < SchedaRicerche)
        TabSet->setCurrentIndex(successiva[scheda_]);
}

// The tab bar is hidden after the change, so the user can leave the search page only by choosing a
// row or closing.
void TCliForForm::SettaPerRicerca()
{
    Selezione = true;
    ButtonRicercheClick();
    TabSet->hide();
}

// The code is looked up as if typed in the search frame, and false is returned when no row has it.
// Selezione is set before the return step, which otherwise would switch tabs instead of just
// taking up the row's key.
bool TCliForForm::SettaPerEditazione(const QString& codice)
{
    CodiceCorrente = codice;
    RicercheCliFor->EditCodice->setText(codice);
    AttivaSelezione();
    if (Lista.IsEmpty())
        return false;
    Selezione = true;
    RicercheButtonRitornaClick();
    AttivaEditazione();
    return true;
}

bool TCliForForm::SettaPerInserimento(QString& codice)
{
    ButtonNuovoClick();
    // If the insertion could not start, the mode has not changed: codice is left untouched and the
    // form does not enter selection.
    if (Modo() != Inserimento)
        return false;
    codice = CodiceCorrente.toString();
    Selezione = true;
    return true;
}

bool TCliForForm::SettaPerConsultazione(const QString& codice)
{
    Selezione = true;
    BarraConsultazione->SettaPerConsultazione();
    return Posiziona(codice);
}

void TCliForForm::AbilitaRitorno(bool visible)
{
    Selezione = true;
    BarraConsultazione->AbilitaRitorno(visible);
}

void TCliForForm::AbilitaRefresh(bool visible)
{
    BarraConsultazione->AbilitaRefresh(visible);
}

void TCliForForm::DisabilitaEditazione()
{
    // Page 0 of this notebook holds both the consultation bar and the view frames, so one search
    // reaches them all and leaves the edit frames out.
    for (TFrameAnagrafica* frame : NoteBookEdit->widget(0)->findChildren<TFrameAnagrafica*>()) {
        frame->Prepara();
        frame->DisabilitaEditazione();
    }
}

void TCliForForm::ButtonEliminaClick()
{
    if (Lista.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "La tabella è vuota");
        return;
    }
    CodiceCorrente = ChiaveCorrente();
    // The row is held before anything is asked: a subject another user is
    // editing is told at once, and none can take it up until the delete.
    if (!PrendiBlocco(CodiceCorrente)) {
        // The lock also fails when the row has meanwhile been deleted; then the in-use message
        // would be false and is not shown.
        if (RecordAncoraPresente())
            Dialogs().ShowMessage(MessageKind::Warning, soggetto_.MessaggioInUso);
        return;
    }
    // The destructor frees the lock on each way out of the method: a failed check, a refusal, an
    // exception or the completed delete.
    struct Rilascio {
        TCliForForm* form;
        ~Rilascio() { form->RilasciaBlocco(); }
    } rilascio {this};
    // An unused account goes with its subject, in the same transaction and
    // only once every check passed and the user confirmed.
    std::vector<std::pair<QString, QVariant>> insieme;
    const QString conto = Lista.FieldText("CONTO");
    bool eliminabile = true;
    // When VerificaContoEsterna answers, its verdict in eliminabile replaces the local checks, and
    // the account is not added to the delete.
    if (!conto.isEmpty() && VerificaContoEsterna(eliminabile)) {
        if (!eliminabile)
            return;
    } else if (!conto.isEmpty() && ContaRighe("PCONTI", "CODICE", conto) > 0) {
        // An account with movements stops the whole delete. One without them is offered for
        // deletion, and refusing that keeps the account but still goes on with the subject: with 3
        // rows in PNOTAMOV the method ends here, with 0 it asks.
        if (ContaRighe("PNOTAMOV", "CONTO", conto) > 0) {
            Dialogs().ShowMessage(MessageKind::Warning, soggetto_.ContoConMovimenti);
            return;
        }
        if (Dialogs().Confirm(soggetto_.ContoSenzaMovimenti))
            insieme.push_back({"DELETE FROM PCONTI WHERE CODICE=:VALORE", conto});
    }
    // Each entry pairs a table with its own warning, and the first table with a row for this code
    // ends the delete.
    for (const auto& [tabella, avviso] : soggetto_.Dipendenze) {
        if (ContaRighe(tabella, soggetto_.ColonnaDocumenti, CodiceCorrente) > 0) {
            Dialogs().ShowMessage(MessageKind::Warning, avviso);
            return;
        }
    }
    if (!Dialogs().Confirm("Eliminare il record selezionato?"))
        return;
    EliminaRecord(insieme);
}

void TCliForForm::ButtonRicercheClick()
{
    // The change goes through the tab bar so that TabSetChange does the work, including its
    // refusal during an edit.
    TabSet->setCurrentIndex(SchedaRicerche);
}

void TCliForForm::RicercheButtonRitornaClick()
{
    if (Lista.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun record trovato");
        return;
    }
    CodiceCorrente = ChiaveCorrente();
    // Outside a selection, choosing a row means opening it on the first data tab.
    if (!Selezione) {
        TabSet->setCurrentIndex(SchedaPagina1);
        return;
    }
    // Before the modal run (an entry point) there is nothing to end yet.
    if (RitornoAmmesso() && isVisible())
        accept();
}

// In a selection, closing the search page ends the form without a choice. Otherwise the criteria
// are dropped, and the full list is shown on the first data tab.
void TCliForForm::RicercheButtonChiudiClick()
{
    if (Selezione) {
        reject();
        return;
    }
    AnnullaSelezione();
    TabSet->setCurrentIndex(SchedaPagina1);
}

void TCliForForm::ButtonQRCodeClick()
{
    TQrCodeForm qrCode(this, soggetto_.Tabella == "FORNITO" ? "fornitori" : "clienti", DataModuleCliFor);
    if (Dialogs().ExecModal(qrCode) != QDialog::Accepted)
        return;
    // The list is read again first, as it was opened before the dialog ran and need not hold the
    // new code yet.
    Refresh();
    Posiziona(qrCode.CodiceNuovo);
}

void TCliForForm::FormClose()
{
    DataModuleCliFor->DataModuleDitta.reset();
    // A list that was never opened, or is already closed, has no appearance worth keeping, so what
    // was saved before stays.
    if (Lista.Active())
        GridLista->SalvaAspettoGriglia();
    SalvaPosizioneForm(*this, hub_->GetNumUser(), soggetto_.SituazioneFinestra, ProgettoAnagrafiche, hub_->IBDatabase1);
}

// The copied values go only into the controls of pagina2 and reach the record with the next save.
// Declining the question leaves the edit saved and open again. The controls named in the table
// have to exist as line edits, since the result of findChild is used untested.
void TCliForForm::DuplicaIntestatario(QWidget& pagina2)
{
    // The holder is copied as saved: the edit is saved first.
    if (!SalvaERiprendi())
        return;
    if (!Dialogs().Confirm("Duplico i dati intestatario fattura in destinatario1?"))
        return;
    const std::pair<const char*, const char*> copie[] = {{"RAGSOC", "MemoDRagSoc1"}, {"INDIRIZZO", "EditDIndirizzo1"},
        {"CAP", "EditDCap1"}, {"CITTA", "EditDCitta1"}, {"PROVINCIA", "EditDProvincia1"}, {"NAZIONE", "EditDNazione1"},
        {"CODICEPAESE", "EditDCodicePaese1"}};
    for (const auto& [colonna, controllo] : copie)
        pagina2.findChild<QLineEdit*>(controllo)->setText(Lista.FieldText(colonna));
    auto* tipo = pagina2.findChild<QComboBox*>("ComboTipoPaese1");
    // A country type that the combo does not list gives -1, which leaves it with no choice.
    tipo->setCurrentIndex(tipo->findText(Lista.FieldText("TIPOPAESE")));
}

// Saves the edit and opens it again, so that the following command works on stored data. Selezione
// is off during the save and put back after it, whether it succeeded or not. False means that the
// save failed or the edit could not be resumed, and callers must then stop.
bool TCliForForm::SalvaERiprendi()
{
    const bool selezione = Selezione;
    Selezione = false;
    const bool salvato = Memorizzazione();
    Selezione = selezione;
    return salvato && AttivaEditazione();
}

// The page is returned so that the call can wrap its creation. It must already contain a
// ButtonConto.
TFrameAnagrafica* TCliForForm::ConComandoConto(TFrameAnagrafica* pagina1)
{
    connect(pagina1->findChild<QPushButton*>("ButtonConto"), &QPushButton::clicked, this,
        [this, pagina1] { RunHandler([this, pagina1] { ComandoConto(*pagina1); }); });
    return pagina1;
}

void TCliForForm::ComandoConto(QWidget& pagina1)
{
    if (!SalvaERiprendi())
        return;
    auto* conto = pagina1.findChild<QLineEdit*>("EditConto");
    const QString codice = pagina1.findChild<QLineEdit*>("EditCodice")->text();
    conto->setFocus();
    TDataModuleDittaF& ditta = *DataModuleCliFor->DataModuleDitta;
    // The external function is used only when it is enabled and ModoContabScad is not "1"; the
    // type of account picks the customer or the supplier variant. Its result goes straight into
    // the field, whereas the dialog below leaves the field alone when cancelled.
    if (hub_->ValoreTabX("ModoContabScad", false) != "1" && ditta.FunzioneEsternaAbilitata(ditta.IdImpostaPConti)) {
        conto->setText(soggetto_.TipoConto == TContoForm::Cliente ? ditta.ImpostaPContiCliEst(conto->text(), codice)
                                                                  : ditta.ImpostaPContiForEst(conto->text(), codice));
        return;
    }
    TContoForm dialogo(this, hub_, codice, conto->text(), soggetto_.TipoConto);
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted)
        return;
    QString scelto;
    dialogo.CodiceConto(scelto);
    conto->setText(scelto);
}

void TCliForForm::AcquisizioneDaAltroRegistro(QWidget& pagina1, QWidget& pagina2)
{
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = soggetto_.AltroRegistro;
    richiesta.CodiceProgettoForm = ProgettoAnagrafiche;
    richiesta.SituazioneForm = soggetto_.SituazioneFormAltro;
    richiesta.CodiceProgetto = ProgettoAnagrafiche;
    richiesta.SituazioneRIVAvod = soggetto_.SituazioneGrigliaAltro;
    richiesta.CampiRic = {{"CODICE", "Codice ID"}, {"RAGSOC", "Ragione sociale"}, {"CITTA", "Citta"}};
    // Only the code is asked back, so scelto can serve directly as the key of the read below.
    richiesta.CampiRitorno = {"CODICE"};
    QString scelto;
    if (!RicercaDazeda(hub_->GetNumUser(), 0, richiesta.Testo(), scelto) || scelto.isEmpty())
        return;
    static const std::pair<const char*, const char*> campiPagina1[] = {{"RAGSOC", "MemoRagSoc"},
        {"DESCRIZIONESINTETICA", "EditDescrizioneSintetica"}, {"NATURAGIURIDICA", "EditNaturaGiuridica"},
        {"INDIRIZZO", "EditIndirizzo"}, {"CAP", "EditCap"}, {"CITTA", "EditCitta"}, {"PROVINCIA", "EditProvincia"},
        {"NAZIONE", "EditNazione"}, {"CODICEPAESE", "EditCodicePaese"}, {"TIPOPAESE", "ComboTipo"},
        {"TELEFONO1", "EditTelefono"}, {"TELEFONO2", "EditTelefono2"}, {"FAX", "EditFax"}, {"PI", "EditPi"}, {"CF", "EditCf"},
        {"PIESTERA", "EditPiEstera"}, {"CODICEPAGAMENTO", "EditCodicePagamento"}, {"CODICEBANCA", "EditCodiceBanca"},
        {"DESCRIZIONEBANCA", "EditDescrizioneBanca"}, {"CODICEBANCAABI", "EditCodiceBancaABI"},
        {"CODICESPORTELLOCAB", "EditCodiceSportelloCAB"}, {"NCONTOCORRENTE", "EditNContoCorrente"}, {"CIN", "EditCIN"},
        {"EMAIL", "EditEmail"}, {"CODICEIBAN", "EditCodIBAN"}};
    QStringList colonne;
    std::vector<std::pair<QString, QWidget*>> destinazioni;
    for (const auto& [colonna, controllo] : campiPagina1)
        destinazioni.push_back({colonna, pagina1.findChild<QWidget*>(controllo)});
    // The eight columns of a destination exist twice, told apart by the suffix added to both
    // names: DCAP with EditDCap becomes DCAP1 with EditDCap1, then DCAP2 with EditDCap2.
    for (const char* n : {"1", "2"}) {
        const std::pair<QString, QString> campiPagina2[] = {{"DRAGSOC", "MemoDRagSoc"}, {"DINDIRIZZO", "EditDIndirizzo"},
            {"DCAP", "EditDCap"}, {"DCITTA", "EditDCitta"}, {"DPROVINCIA", "EditDProvincia"}, {"DNAZIONE", "EditDNazione"},
            {"DCODICEPAESE", "EditDCodicePaese"}, {"DTIPOPAESE", "ComboTipoPaese"}};
        for (const auto& [colonna, controllo] : campiPagina2)
            destinazioni.push_back({colonna + n, pagina2.findChild<QWidget*>(controllo + n)});
    }
    // The columns of the SELECT come from the same list that drives the copy, so a pair added
    // above is both read and written. CODICE and CONTO are not among them, and the new record
    // keeps its own.
    for (const auto& [colonna, controllo] : destinazioni)
        colonne << colonna;
    Query lettura(&hub_->IBDatabase1, &hub_->IBTransaction1);
    lettura.SetSQL(QStringList {"SELECT " + colonne.join(','), "FROM " + soggetto_.AltroRegistro, "WHERE CODICE=:CODICE"});
    lettura.ParamByName("CODICE").SetString(scelto);
    lettura.Open();
    // The chosen record may be gone by now; the form then stays as the user left it.
    if (lettura.Eof())
        return;
    // Each value is written even when empty and replaces what was typed. The casts choose how to
    // write by the type of control, and a control that was not found is passed over, as a cast of
    // null gives null.
    for (const auto& [colonna, controllo] : destinazioni) {
        const QString valore = lettura.FieldByName(colonna).AsString();
        if (auto* combo = qobject_cast<QComboBox*>(controllo))
            combo->setCurrentIndex(combo->findText(valore));
        else if (auto* edit = qobject_cast<QLineEdit*>(controllo))
            edit->setText(valore);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(controllo))
            memo->setPlainText(valore);
    }
}

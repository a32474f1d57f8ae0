#include "masterdata/customers/ClientiForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "dataservices/DataModuleCliForF.h"
#include "framework/RIVAvod.h"
#include "masterdata/customers/ClientiButtonEdit.h"
#include "masterdata/customers/ClientiPagina1Edit1.h"
#include "masterdata/customers/ClientiPagina1Edit2.h"
#include "masterdata/customers/ClientiProgressivi.h"
#include "masterdata/customers/ClientiRicerche.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/DataModuleDittaF.h"
#include "session/PosizioneForm.h"
#include "session/SegnalazSvegliaForm.h"
#include "session/TabXForm.h"

namespace {

constexpr int ProgettoClienti = 201;
constexpr int SituazioneFinestraClienti = 3;
constexpr int SituazioneGrigliaClienti = 4;

// A page of a notebook that holds one frame, or nothing yet.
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

QWidget* PannelloVuoto(QWidget* parent, const char* name)
{
    auto* pannello = new QWidget(parent);
    pannello->setObjectName(name);
    auto* layout = new QVBoxLayout(pannello);
    layout->setContentsMargins(0, 0, 0, 0);
    return pannello;
}

} // namespace

TClientiForm::TClientiForm(QWidget* owner, std::shared_ptr<TTabXForm> hub)
    : TFormAnagrafica(owner, hub,
          {"CLIENTI", "CODICE", {"SELECT * FROM CLIENTI WHERE (CODICE IS NOT NULL)"},
              "Attenzione: il cliente corrente è in uso da un'altro utente", "Il cliente cod. "})
    , DataModuleCliFor(std::make_shared<TDataModuleCliForF>(hub))
{
    setObjectName("ClientiForm");

    NoteBookClienti = new QStackedWidget(this);
    NoteBookClienti->setObjectName("NoteBookClienti");
    // Page 0: the pages of the current customer above the list.
    QWidget* pagina1 = PaginaNotebook(*NoteBookClienti, "Pagina 1");
    NoteBookClientiEdit = new QStackedWidget(pagina1);
    NoteBookClientiEdit->setObjectName("NoteBookClientiEdit");
    auto* consultazione = new QWidget(NoteBookClientiEdit);
    consultazione->setObjectName("Consultazione");
    NoteBookConsultazione = new QStackedWidget(consultazione);
    NoteBookConsultazione->setObjectName("NoteBookConsultazione");
    FrameClientiButtonEdit1_1 = new TFrameClientiButtonEdit1(consultazione);
    FrameClientiButtonEdit1_1->setObjectName("FrameClientiButtonEdit1_1");
    auto* righeConsultazione = new QHBoxLayout(consultazione);
    righeConsultazione->setContentsMargins(0, 0, 0, 0);
    righeConsultazione->addWidget(NoteBookConsultazione, 1);
    righeConsultazione->addWidget(FrameClientiButtonEdit1_1);
    auto* editazione = new QWidget(NoteBookClientiEdit);
    editazione->setObjectName("Editazione");
    NoteBookEditazione = new QStackedWidget(editazione);
    NoteBookEditazione->setObjectName("NoteBookEditazione");
    FrameClientiButtonEdit2_1 = new TFrameClientiButtonEdit2(editazione);
    FrameClientiButtonEdit2_1->setObjectName("FrameClientiButtonEdit2_1");
    auto* righeEditazione = new QHBoxLayout(editazione);
    righeEditazione->setContentsMargins(0, 0, 0, 0);
    righeEditazione->addWidget(NoteBookEditazione, 1);
    righeEditazione->addWidget(FrameClientiButtonEdit2_1);
    NoteBookClientiEdit->addWidget(consultazione);
    NoteBookClientiEdit->addWidget(editazione);

    FrameClientiProgressivi_1 = new TFrameClientiProgressivi;
    FrameClientiProgressivi_1->setObjectName("FrameClientiProgressivi_1");
    FrameClientiProgressivi_2 = new TFrameClientiProgressivi;
    FrameClientiProgressivi_2->setObjectName("FrameClientiProgressivi_2");
    for (auto [notebook, progressivi] : {std::pair {NoteBookConsultazione, FrameClientiProgressivi_1},
             std::pair {NoteBookEditazione, FrameClientiProgressivi_2}}) {
        PaginaNotebook(*notebook, "Pagina 1");
        PaginaNotebook(*notebook, "Pagina 2");
        PaginaNotebook(*notebook, "Progressivi", progressivi);
        PaginaNotebook(*notebook, "Info");
    }

    // Page 1 of the current customer: the view frame and the edit frame.
    FrameClientiPagina1Edit1_1 = new TFrameClientiPagina1Edit1(nullptr, hub, *DataModuleCliFor);
    FrameClientiPagina1Edit1_1->setObjectName("FrameClientiPagina1Edit1_1");
    NoteBookConsultazione->widget(SchedaPagina1)->layout()->addWidget(FrameClientiPagina1Edit1_1);
    FrameClientiPagina1Edit2_1 = new TFrameClientiPagina1Edit2(nullptr, hub, *DataModuleCliFor);
    FrameClientiPagina1Edit2_1->setObjectName("FrameClientiPagina1Edit2_1");
    NoteBookEditazione->widget(SchedaPagina1)->layout()->addWidget(FrameClientiPagina1Edit2_1);

    PanelClientiGridPagina1 = PannelloVuoto(pagina1, "PanelClientiGridPagina1");
    auto* righePagina1 = static_cast<QVBoxLayout*>(pagina1->layout());
    righePagina1->addWidget(NoteBookClientiEdit);
    righePagina1->addWidget(PanelClientiGridPagina1, 1);

    // Page 1: the search criteria above the same list.
    QWidget* ricerche = PaginaNotebook(*NoteBookClienti, "Ricerche");
    FrameClientiRicerche1 = new TFrameClientiRicerche(ricerche);
    FrameClientiRicerche1->setObjectName("FrameClientiRicerche1");
    PanelClientiGridRicerche = PannelloVuoto(ricerche, "PanelClientiGridRicerche");
    ricerche->layout()->addWidget(FrameClientiRicerche1);
    static_cast<QVBoxLayout*>(ricerche->layout())->addWidget(PanelClientiGridRicerche, 1);

    GridClienti = new TRIVAvod(PanelClientiGridPagina1);
    GridClienti->setObjectName("GridClienti");
    PanelClientiGridPagina1->layout()->addWidget(GridClienti);

    TabSetClienti = new QTabBar(this);
    TabSetClienti->setObjectName("TabSetClienti");
    TabSetClienti->setShape(QTabBar::RoundedSouth);
    for (const char* scheda : {"Pagina 1", "Pagina 2", "Progressivi", "Info", "Ricerche"})
        TabSetClienti->addTab(scheda);
    TabSetClienti->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NoteBookClienti, 1);
    layout->addWidget(PanelSelezione);
    layout->addWidget(TabSetClienti);
    resize(1000, 700);

    CollegaGriglia(GridClienti);
    AggiungiFrameConsultazione(FrameClientiButtonEdit1_1);
    AggiungiFrameConsultazione(FrameClientiPagina1Edit1_1);
    AggiungiFrameEditazione(FrameClientiPagina1Edit2_1, true);
    AggiungiFrameConsultazione(FrameClientiProgressivi_1);
    ImpostaBarraEditazione(FrameClientiButtonEdit2_1);
    AggiungiFrameEditazione(FrameClientiProgressivi_2, false);
    ImpostaRicerche(FrameClientiRicerche1);
    Collega();
    Inizializzazione();
}

TClientiForm::~TClientiForm() = default;

void TClientiForm::Collega()
{
    const auto gestore = [this](QPushButton* button, auto handler) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { handler(this); }); });
    };
    TFrameClientiButtonEdit1& consultazione = *FrameClientiButtonEdit1_1;
    gestore(consultazione.ButtonNuovo, std::mem_fn(&TClientiForm::FrameClientiButtonEdit1_1ButtonNuovoClick));
    gestore(consultazione.ButtonEdit, std::mem_fn(&TClientiForm::AttivaEditazione));
    gestore(consultazione.ButtonElimina, std::mem_fn(&TClientiForm::FrameClientiButtonEdit1_1ButtonEliminaClick));
    gestore(consultazione.ButtonRicerche, std::mem_fn(&TClientiForm::FrameClientiButtonEdit1_1ButtonRicercheClick));
    gestore(consultazione.ButtonRitorna, [](TClientiForm* form) { form->accept(); });
    gestore(consultazione.ButtonChiudi, [](TClientiForm* form) { form->close(); });
    gestore(consultazione.ButtonRefresh, std::mem_fn(&TClientiForm::Refresh));
    gestore(FrameClientiButtonEdit2_1->ButtonMemorizza, std::mem_fn(&TClientiForm::Memorizzazione));
    gestore(FrameClientiButtonEdit2_1->ButtonAnnulla, std::mem_fn(&TClientiForm::Annullamento));
    TFrameClientiRicerche& ricerche = *FrameClientiRicerche1;
    gestore(ricerche.ButtonAttivaSel, std::mem_fn(&TClientiForm::AttivaSelezione));
    gestore(ricerche.ButtonAnnullaSel, std::mem_fn(&TClientiForm::AnnullaSelezione));
    gestore(ricerche.ButtonRitorna, std::mem_fn(&TClientiForm::FrameClientiRicerche1ButtonRitornaClick));
    gestore(ricerche.ButtonChiudi, std::mem_fn(&TClientiForm::FrameClientiRicerche1ButtonChiudiClick));
    connect(TabSetClienti, &QTabBar::currentChanged, this, [this](int scheda) { RunHandler([this, scheda] { TabSetClientiChange(scheda); }); });
}

void TClientiForm::Inizializzazione()
{
    setWindowTitle("Anagrafica clienti - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    const QString icon = ProgramFolder() + "Grafica/DIDIDEVA.ICO";
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));
    Selezione = false;
    soloConsultazione_ = false;
    DataModuleCliFor->DataModuleDitta = std::make_shared<TDataModuleDittaF>(hub_);
    InizializzaFrame();
    GridClienti->CodiceProgetto = ProgettoClienti;
    GridClienti->SetSituazione(SituazioneGrigliaClienti);
    GridClienti->Utente = hub_->GetNumUser();
    GridClienti->NomeTabella = "CLIENTI";
    GridClienti->TabellaPiccola = true;
    GridClienti->BinDir = hub_->GetV("BinDir");
    GridClienti->SezioneIni = hub_->GetDitta();
    GridClienti->AbilitaRicerca = true;
    QueryClienti.Open();
    NoteBookClienti->setCurrentIndex(0);
    NoteBookClientiEdit->setCurrentIndex(0);
    NoteBookConsultazione->setCurrentIndex(0);
    NoteBookEditazione->setCurrentIndex(0);
    NoteBookClientiPageChanged(0);
    SettaggioInterfaccia(Consultazione);
    CaricaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestraClienti, ProgettoClienti, hub_->IBDatabase1);
}

void TClientiForm::MostraModo(int modo)
{
    NoteBookClientiEdit->setCurrentIndex(modo == Consultazione ? 0 : 1);
    QStackedWidget* notebook = modo == Consultazione ? NoteBookConsultazione : NoteBookEditazione;
    if (scheda_ < SchedaRicerche)
        notebook->setCurrentIndex(scheda_);
    FrameClientiButtonEdit2_1->AbilitaControlliNuovo(modo == Inserimento);
}

void TClientiForm::TabSetClientiChange(int scheda)
{
    const auto rifiuta = [this] {
        const QSignalBlocker blocco(TabSetClienti);
        TabSetClienti->setCurrentIndex(scheda_);
    };
    if (scheda == SchedaRicerche) {
        if (soloConsultazione_)
            return rifiuta();
        if (Modo() != Consultazione) {
            rifiuta();
            Dialogs().ShowMessage(MessageKind::Warning,
                "Attenzione: è possibile accedere alle ricerche solo in modalità di consultazione");
            return;
        }
        scheda_ = scheda;
        NoteBookClienti->setCurrentIndex(1);
        NoteBookClientiPageChanged(1);
        return;
    }
    scheda_ = scheda;
    const bool cambiaPagina = NoteBookClienti->currentIndex() != 0;
    NoteBookClienti->setCurrentIndex(0);
    NoteBookClientiEdit->setCurrentIndex(Modo() == Consultazione ? 0 : 1);
    (Modo() == Consultazione ? NoteBookConsultazione : NoteBookEditazione)->setCurrentIndex(scheda);
    if (cambiaPagina)
        NoteBookClientiPageChanged(0);
}

void TClientiForm::NoteBookClientiPageChanged(int pagina)
{
    for (TFrameAnagrafica* frame : findChildren<TFrameAnagrafica*>())
        frame->AbilitaControlli(false);
    if (pagina == 0) {
        FrameClientiButtonEdit1_1->AbilitaControlli(true);
        for (TFrameAnagrafica* frame : NoteBookConsultazione->findChildren<TFrameAnagrafica*>())
            frame->AbilitaControlli(true);
        PanelClientiGridPagina1->layout()->addWidget(GridClienti);
    } else {
        FrameClientiRicerche1->AbilitaControlli(true);
        PanelClientiGridRicerche->layout()->addWidget(GridClienti);
    }
}

void TClientiForm::PaginaPrecedente()
{
    static const int precedente[] = {SchedaPagina1, SchedaPagina1, SchedaPagina2, SchedaProgressivi};
    if (scheda_ < SchedaRicerche)
        TabSetClienti->setCurrentIndex(precedente[scheda_]);
}

void TClientiForm::PaginaSuccessiva()
{
    static const int successiva[] = {SchedaPagina2, SchedaProgressivi, SchedaInfo, SchedaInfo};
    if (scheda_ < SchedaRicerche)
        TabSetClienti->setCurrentIndex(successiva[scheda_]);
}

void TClientiForm::SettaPerRicerca()
{
    Selezione = true;
    FrameClientiButtonEdit1_1ButtonRicercheClick();
    TabSetClienti->hide();
}

void TClientiForm::SettaPerRicercaPI(const QString& partitaIva)
{
    Selezione = true;
    FrameClientiButtonEdit1_1ButtonRicercheClick();
    if (!partitaIva.isEmpty()) {
        FrameClientiRicerche1->EditPI->setText(partitaIva);
        AttivaSelezione();
    }
    TabSetClienti->hide();
}

bool TClientiForm::SettaPerEditazione(const QString& codice)
{
    CodiceCorrente = codice;
    FrameClientiRicerche1->EditCodice->setText(codice);
    AttivaSelezione();
    if (QueryClienti.IsEmpty())
        return false;
    Selezione = true;
    FrameClientiRicerche1ButtonRitornaClick();
    AttivaEditazione();
    return true;
}

bool TClientiForm::SettaPerInserimento(QString& codice)
{
    FrameClientiButtonEdit1_1ButtonNuovoClick();
    if (Modo() != Inserimento)
        return false;
    codice = CodiceCorrente.toString();
    Selezione = true;
    return true;
}

bool TClientiForm::SettaPerConsultazione(const QString& codice)
{
    Selezione = true;
    soloConsultazione_ = true;
    FrameClientiButtonEdit1_1->SettaPerConsultazione();
    return Posiziona(codice);
}

void TClientiForm::AbilitaRitorno(bool visible)
{
    Selezione = true;
    FrameClientiButtonEdit1_1->AbilitaRitorno(visible);
}

void TClientiForm::AbilitaRefresh(bool visible)
{
    FrameClientiButtonEdit1_1->AbilitaRefresh(visible);
}

void TClientiForm::DisabilitaEditazione()
{
    for (TFrameAnagrafica* frame : NoteBookClientiEdit->widget(0)->findChildren<TFrameAnagrafica*>())
        frame->DisabilitaEditazione();
}

void TClientiForm::FrameClientiButtonEdit1_1ButtonNuovoClick()
{
    bool daPI = false;
    QString codice;
    DataModuleCliFor->ChiediNuovoCodiceClienteDaPI(true, daPI, codice);
    if (codice.isEmpty())
        return;
    CodiceCorrente = codice;
    if (!daPI) {
        if (!Dialogs().InputQuery("Nuovo cliente", "Codice", codice))
            return;
        CodiceCorrente = codice;
        if (DataModuleCliFor->CodiceClienteGiaInUso(codice)) {
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il codice inserito è già in uso");
            return;
        }
        if (!InserisciStub(codice))
            return;
    }
    ApriNuovoRecord(codice);
}

void TClientiForm::FrameClientiButtonEdit1_1ButtonEliminaClick()
{
    if (QueryClienti.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "La tabella è vuota");
        return;
    }
    CodiceCorrente = ChiaveCorrente();
    Blocco.Rilascia();
    if (!RecordAncoraPresente())
        return;
    // An unused account goes with the customer, in the same transaction and
    // only once every check passed and the user confirmed.
    std::vector<std::pair<QString, QVariant>> insieme;
    const QString conto = QueryClienti.FieldText("CONTO");
    if (!conto.isEmpty()) {
        TDataModuleDittaF& ditta = *DataModuleCliFor->DataModuleDitta;
        if (hub_->ValoreTabX("ModoContabScad", false) != "1" && ditta.FunzioneEsternaAbilitata(ditta.IdVerificaDelPConti)) {
            if (!ditta.VerificaDelPContiCliEst(CodiceCorrente.toString()))
                return;
        } else if (ContaRighe("PCONTI", "CODICE", conto) > 0) {
            if (ContaRighe("PNOTAMOV", "CONTO", conto) > 0) {
                Dialogs().ShowMessage(MessageKind::Warning,
                    "Attenzione: Il cliente non si può eliminare perchè associato ad un conto con movimenti");
                return;
            }
            if (Dialogs().Confirm("Attenzione: Il cliente è associato ad un conto senza movimenti. Elimino tale conto?"))
                insieme.push_back({"DELETE FROM PCONTI WHERE CODICE=:VALORE", conto});
        }
    }
    static const std::pair<const char*, const char*> dipendenze[] = {
        {"CORRISP", "Attenzione: presenti corrispettivi collegati al cliente corrente"},
        {"ORDC", "Attenzione: presenti ordini collegati al cliente corrente"},
        {"DDT", "Attenzione: presenti DDT collegati al cliente corrente"},
        {"DDTCAR", "Attenzione: presenti DDT di carico collegati al cliente corrente"},
        {"FATTURE", "Attenzione: presenti fatture collegate al cliente corrente"},
        {"MOVORD", "Attenzione: presenti movimenti ordini collegati al cliente corrente"},
        {"MOVMAG", "Attenzione: presenti movimenti magazzino collegati al cliente corrente"},
    };
    for (const auto& [tabella, avviso] : dipendenze) {
        if (ContaRighe(tabella, "CODICECLIENTE", CodiceCorrente) > 0) {
            Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8(avviso));
            return;
        }
    }
    if (!Dialogs().Confirm("Eliminare il record selezionato?"))
        return;
    EliminaRecord(insieme);
}

void TClientiForm::FrameClientiButtonEdit1_1ButtonRicercheClick()
{
    TabSetClienti->setCurrentIndex(SchedaRicerche);
}

void TClientiForm::FrameClientiRicerche1ButtonRitornaClick()
{
    if (QueryClienti.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun record trovato");
        return;
    }
    CodiceCorrente = ChiaveCorrente();
    if (!Selezione) {
        TabSetClienti->setCurrentIndex(SchedaPagina1);
        return;
    }
    if (QueryClienti.FieldText("BLOCCO") == "1") {
        Dialogs().ShowMessage(MessageKind::Warning, "Cliente bloccato");
        return;
    }
    const QString avviso = QueryClienti.FieldText("TESTOSEGNALAZIONE");
    if (QueryClienti.FieldText("SEGNALAZIONE") == "1" && !avviso.isEmpty()
        && hub_->ValoreTabX("AttenuaSegnalazCliRCli", false) != "1") {
        TSegnalazSvegliaForm segnalazione(this);
        segnalazione.LabelAvviso->setText("Segnalazione:\n" + avviso + "\n" + "Proseguire?");
        segnalazione.NotebookSegnalazSveglia->setCurrentIndex(1);
        if (Dialogs().ExecModal(segnalazione) == NoticeNo)
            return;
    }
    // Before the modal run (an entry point) there is nothing to end yet.
    if (isVisible())
        accept();
}

void TClientiForm::FrameClientiRicerche1ButtonChiudiClick()
{
    if (Selezione) {
        reject();
        return;
    }
    AnnullaSelezione();
    TabSetClienti->setCurrentIndex(SchedaPagina1);
}

void TClientiForm::FormClose()
{
    DataModuleCliFor->DataModuleDitta.reset();
    if (QueryClienti.Active())
        GridClienti->SalvaAspettoGriglia();
    SalvaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestraClienti, ProgettoClienti, hub_->IBDatabase1);
}

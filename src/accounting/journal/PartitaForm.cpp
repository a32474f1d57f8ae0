/*
 * Runs the window over the PNOTA registrations: a list of them beside a frame that shows the
 * current one or a frame that edits it. The constructor builds the widgets, then Collega,
 * CollegaTasti and Inizializzazione wire them and open the list. A new registration is first
 * committed as a bare row and then locked for editing; an existing one must pass
 * ControllaRegistrazione. CodiceCorrente carries the key from these commands to the save in
 * ScriviRecord. On closing, the lock is given back and the layouts are stored.
 */
#include "accounting/journal/PartitaForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "accounting/journal/FramePartitaRicerche.h"
#include "accounting/journal/PartitaEdit1.h"
#include "accounting/journal/PartitaEdit2.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/MostraPartitario.h"
#include "framework/FormatoCampi.h"
#include "framework/RIVAvod.h"
#include "masterdata/common/ServiziAnagrafiche.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "session/PosizioneForm.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_PartitaEdit1.h"

namespace {

// Inizializzazione and FormClose must pass the same number, or the window position stored on
// closing would not be the one looked up on opening.
constexpr int SituazioneFinestraPartita = 1;
constexpr int SituazioneGrigliaPNota = 2;
// Wider than the 647 pixels of the original layout: in this platform's font
// the VAT grid's "Imposta" and the captions above the grids need the room.
constexpr int LarghezzaNotebookEditPartita = 750;

// Each page gets a vertical layout without margins, and the constructor relies on that when it
// casts a page's layout to QVBoxLayout. The notebook owns the page, and the page takes over the
// content, which may be created without a parent.
QWidget* PaginaPartita(QStackedWidget& notebook, const QString& name, QWidget* contenuto = nullptr)
{
    auto* pagina = new QWidget(&notebook);
    pagina->setObjectName(name);
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    if (contenuto)
        layout->addWidget(contenuto);
    notebook.addWidget(pagina);
    return pagina;
}

} // namespace

// Fills a hook in the master-data services, so that they can open an account's ledger through it.
// The form lives on the stack for the length of the modal run, and is not shown at all when
// CaricaPartitario returns false.
void RegistraPartitarioAnagrafiche()
{
    ServiziAnagrafiche().MostraPartitario = [](QWidget* owner, std::shared_ptr<TTabXForm> hub, const QString& conto) {
        TPartitaForm partita(owner, std::move(hub));
        if (partita.CaricaPartitario(conto))
            Dialogs().ExecModal(partita);
    };
}

TPartitaForm::TPartitaForm(QWidget* owner, std::shared_ptr<TTabXForm> hub)
    : TPartitaForm(owner, std::make_shared<TDataModuleContabF>(std::move(hub)))
{
}

// The base class is initialised before the members, so HubCell is read from modulo before modulo
// is moved into DataModuleContab. hub_ comes from the base too and is therefore ready for
// transazionePartitario_.
TPartitaForm::TPartitaForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo)
    : TFormAnagrafica(owner, modulo->HubCell(),
          {"PNOTA", "CODICEINTERNO", {"SELECT", "  *", "FROM", "  PNOTA", "WHERE", "  CODICEINTERNO IS NOT NULL"},
              "Attenzione: la registrazione selezionata è in uso da parte di un altro utente o è già stata eliminata",
              "La registrazione cod.int. ", true,
              // The new registration's row as the Nuovo command writes it:
              // date, number, year and causal only, no movement.
              "NDOCUMENTO IS NULL AND DATADOCUMENTO IS NULL AND IMPORTO IS NULL AND IMPONIBILE IS NULL"
              " AND DESCRIZIONESUPPLEMENTARE IS NULL AND CODICECLIENTE IS NULL AND CODICEFORNITORE IS NULL"
              " AND NOT EXISTS (SELECT 1 FROM PNOTAMOV M WHERE M.CODICEREGISTRAZIONE = PNOTA.CODICEINTERNO)"})
    , DataModuleContab(std::move(modulo))
    , transazionePartitario_(&hub_->IBDatabase1)
{
    setObjectName("PartitaForm");

    NotebookPartita = new QStackedWidget(this);
    NotebookPartita->setObjectName("NotebookPartita");
    QWidget* pagina1 = PaginaPartita(*NotebookPartita, "Pagina1");
    Pagina1_NotebookEdit = new QStackedWidget(pagina1);
    Pagina1_NotebookEdit->setObjectName("Pagina1_NotebookEdit");
    // A fixed width leaves all the extra room of a wider window to the grid side, which is added
    // below with stretch 1. FramePartitaEdit1_1ButtonGridOnOffClick lifts it while the grid is
    // hidden.
    Pagina1_NotebookEdit->setFixedWidth(LarghezzaNotebookEditPartita);
    FramePartitaEdit1_1 = new TPartitaEdit1Frame;
    FramePartitaEdit1_1->setObjectName("FramePartitaEdit1_1");
    FramePartitaEdit2_1 = new TPartitaEdit2Frame;
    FramePartitaEdit2_1->setObjectName("FramePartitaEdit2_1");
    PaginaPartita(*Pagina1_NotebookEdit, "Consultazione", FramePartitaEdit1_1);
    PaginaPartita(*Pagina1_NotebookEdit, "Inserimento", FramePartitaEdit2_1);

    Pagina1_NotebookGrid = new QStackedWidget(pagina1);
    Pagina1_NotebookGrid->setObjectName("Pagina1_NotebookGrid");
    QWidget* registrazioni = PaginaPartita(*Pagina1_NotebookGrid, "Registrazioni");
    registrazioni->layout()->addWidget(new QLabel("Registrazioni:", registrazioni));
    Pagina1_Registrazioni_Panel = new QWidget(registrazioni);
    Pagina1_Registrazioni_Panel->setObjectName("Pagina1_Registrazioni_Panel");
    new QVBoxLayout(Pagina1_Registrazioni_Panel);
    Pagina1_Registrazioni_Panel->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout*>(registrazioni->layout())->addWidget(Pagina1_Registrazioni_Panel, 1);
    CostruisciPartitari(PaginaPartita(*Pagina1_NotebookGrid, "Partitari"));
    auto* righePagina1 = new QHBoxLayout;
    righePagina1->setContentsMargins(0, 0, 0, 0);
    righePagina1->addWidget(Pagina1_NotebookEdit);
    righePagina1->addWidget(Pagina1_NotebookGrid, 1);
    static_cast<QVBoxLayout*>(pagina1->layout())->addLayout(righePagina1);

    FramePartitaRicerche1 = new TFramePartitaRicerche;
    FramePartitaRicerche1->setObjectName("FramePartitaRicerche1");
    QWidget* ricerche = PaginaPartita(*NotebookPartita, "Ricerche", FramePartitaRicerche1);
    // An empty holder like Pagina1_Registrazioni_Panel: there is a single GridPNota, and
    // SettaPagina moves it into the holder of the page being shown.
    Ricerche_PanelGrid = new QWidget(ricerche);
    Ricerche_PanelGrid->setObjectName("Ricerche_PanelGrid");
    new QVBoxLayout(Ricerche_PanelGrid);
    Ricerche_PanelGrid->layout()->setContentsMargins(0, 0, 0, 0);
    ricerche->layout()->addWidget(Ricerche_PanelGrid);

    GridPNota = new TRIVAvod(Pagina1_Registrazioni_Panel);
    GridPNota->setObjectName("GridPNota");
    Pagina1_Registrazioni_Panel->layout()->addWidget(GridPNota);

    // The items without an action are there, disabled.
    PopupMenuPartita = new QMenu(this);
    PopupMenuPartita->setObjectName("PopupMenuPartita");
    // The first text of each pair becomes the action's object name, by which findChild gets it
    // back below; the result is used without a null test, so the names must match exactly. The key
    // after the tab is display text, and the working shortcuts are set in CollegaTasti.
    const std::pair<const char*, const char*> voci[] = {{"Nuovaregistrazioneinsoluto1", "Registrazione insoluti"},
        {"Gestioneacconticlienti1", "Gestione acconti clienti"}, {"Gestioneaccontifornitori1", "Gestione acconti fornitori"},
        {"Mostrapartitari1", "Partitario generico\tF10"}, {"Ricerche1", "Ricerche"}, {"RipartizioneProRata1", "Ripartizione Pro Rata"},
        {"Pagamentofornitore1", "Pagamento fornitore\tF11"}, {"Incassocliente1", "Incasso cliente\tF12"},
        {"Reversecharge1", "Reverse charge"}, {"Infospesometro1", "Info spesometro"},
        {"FatturefornitoreINTRA1", "Fatture fornitore INTRA"}, {"Girobolladoganale1", "Giro bolla doganale"}};
    for (const auto& [nome, testo] : voci) {
        QAction* voce = PopupMenuPartita->addAction(QString::fromUtf8(testo));
        voce->setObjectName(nome);
        voce->setEnabled(false);
    }
    QAction* partitarioGenerico = PopupMenuPartita->findChild<QAction*>("Mostrapartitari1");
    partitarioGenerico->setEnabled(true);
    QAction* insoluti = PopupMenuPartita->findChild<QAction*>("Nuovaregistrazioneinsoluto1");
    insoluti->setEnabled(true);
    connect(insoluti, &QAction::triggered, this, [this] { RunHandler([this] { Nuovaregistrazioneinsoluto1Click(); }); });
    for (const auto& [nome, handler] : {std::pair {"Girobolladoganale1", &TPartitaForm::Girobolladoganale1Click},
             {"Reversecharge1", &TPartitaForm::Reversecharge1Click},
             {"FatturefornitoreINTRA1", &TPartitaForm::FatturefornitoreINTRA1Click}}) {
        QAction* voce = PopupMenuPartita->findChild<QAction*>(nome);
        voce->setEnabled(true);
        // The init-capture makes a copy of the structured binding, which C++17 does not let a
        // lambda capture directly. The copy also outlives the loop, as it must for a slot called
        // much later.
        connect(voce, &QAction::triggered, this, [this, handler = handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    }
    // 0 stands for the customer and 1 for the supplier; CollegaTasti passes the same numbers for
    // F12 and F11.
    for (const auto& [nome, tipo] : {std::pair {"Incassocliente1", 0}, {"Pagamentofornitore1", 1}}) {
        QAction* voce = PopupMenuPartita->findChild<QAction*>(nome);
        voce->setEnabled(true);
        connect(voce, &QAction::triggered, this, [this, tipo = tipo] { RunHandler([this, tipo] { IncassoPagamento(tipo); }); });
    }
    connect(partitarioGenerico, &QAction::triggered, this,
        [this] { RunHandler([this] { FramePartitaEdit1_1ButtonMovimenti1_PartitarioGenClick(); }); });
    QWidget* pannelloDati = FramePartitaEdit1_1->ui->PanelDati;
    pannelloDati->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in the panel's coordinates, while popup wants screen ones.
    connect(pannelloDati, &QWidget::customContextMenuRequested, this,
        [this, pannelloDati](const QPoint& punto) { PopupMenuPartita->popup(pannelloDati->mapToGlobal(punto)); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NotebookPartita, 1);
    layout->addWidget(PanelSelezione);
    resize(1200, 680);

    Collega();
    CollegaTasti();
    // Runs last because it hands the grid and the three frames their hub and data module and opens
    // the list, so all of them must exist by then.
    Inizializzazione();
}

TPartitaForm::~TPartitaForm() = default;

void TPartitaForm::Collega()
{
    // Commands connected this way run inside RunHandler. ButtonChiudi below is the exception and
    // calls close directly.
    const auto gestore = [this](QPushButton* button, void (TPartitaForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    TPartitaEdit1Frame& vista = *FramePartitaEdit1_1;
    gestore(vista.ButtonNuovo, &TPartitaForm::FramePartitaEdit1_1ButtonNuovoClick);
    gestore(vista.ButtonEdit, &TPartitaForm::FramePartitaEdit1_1ButtonEditClick);
    gestore(vista.ButtonElimina, &TPartitaForm::FramePartitaEdit1_1ButtonEliminaClick);
    gestore(vista.ButtonAggiorna, &TPartitaForm::AggiornaVisualizzazione);
    gestore(vista.ButtonGridOnOff, &TPartitaForm::FramePartitaEdit1_1ButtonGridOnOffClick);
    gestore(vista.ButtonTempCodiceInterno, &TPartitaForm::FramePartitaEdit1_1ButtonTempCodiceInternoClick);
    gestore(vista.ButtonScadenze, &TPartitaForm::FramePartitaEdit1_1ButtonScadenzeClick);
    gestore(vista.ButtonRitenuta, &TPartitaForm::FramePartitaEdit1_1ButtonRitenutaClick);
    connect(vista.ButtonChiudi, &QPushButton::clicked, this, &QDialog::close);
    gestore(FramePartitaEdit2_1->ButtonAnnulla, &TPartitaForm::Annullamento);
    connect(FramePartitaEdit2_1->ButtonMemorizza, &QPushButton::clicked, this, [this] { RunHandler([this] { Memorizzazione(); }); });
}

// Measured in the grid's own font, so column widths given as a number of digits follow the font
// instead of being fixed pixels.
int TPartitaForm::LarghezzaCifre(int cifre) const
{
    return GridPNota->fontMetrics().horizontalAdvance(QString(cifre, '0'));
}

void TPartitaForm::Inizializzazione()
{
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    setWindowTitle("Gestione partita doppia - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());

    GridPNota->CodiceProgetto = DataModuleContab->CodiceProgetto();
    GridPNota->SetSituazione(SituazioneGrigliaPNota);
    GridPNota->Utente = hub_->GetNumUser();
    GridPNota->NomeTabella = "PNOTA";
    // Registration numbers and causal codes are short, document numbers and
    // additional descriptions mostly a few words: with columns to match, the
    // amounts stay in view beside the dates.
    const int corta = LarghezzaCifre(7);
    const int media = LarghezzaCifre(13);
    GridPNota->AspettoPredefinito = {{"DATAREGISTRAZIONE", "Data reg."}, {"NREGISTRAZIONE", "N. reg.", corta},
        {"CAUSALE", "Causale", corta}, {"DESCRIZIONESUPPLEMENTARE", "Descr. suppl.", media}, {"NDOCUMENTO", "N. doc.", media},
        {"DATADOCUMENTO", "Data doc."}, {"IMPORTO", "Importo"}, {"IMPONIBILE", "Imponibile"},
        {"CODICECLIENTE", "Cliente"}, {"CODICEFORNITORE", "Fornitore"}, {"TIPOREGISTROIVA", "Reg. IVA"},
        {"NREGISTROIVA", "N. reg. IVA"}, {"NPROTOCOLLO", "Protocollo"}, {"ESERCIZIO", "Esercizio"}};
    CollegaGriglia(GridPNota);
    GridPNota->TabellaPiccola = true;
    GridPNota->BinDir = hub_->GetV("BinDir");
    GridPNota->SezioneIni = hub_->GetDitta();
    GridPNota->AbilitaRicerca = true;
    // setItemDelegate does not take ownership; the grid passed as parent is what frees the
    // delegate.
    auto* importi = new FormatoCampi(GridPNota);
    for (const char* campo : {"IMPORTO", "IMPONIBILE", "CAMBIO"})
        importi->Imposta(campo, ",0.00");
    GridPNota->setItemDelegate(importi);

    FramePartitaEdit1_1->Hub = hub_;
    FramePartitaEdit1_1->Modulo = DataModuleContab;
    AggiungiFrameConsultazione(FramePartitaEdit1_1);
    FramePartitaEdit2_1->Hub = hub_;
    FramePartitaEdit2_1->Modulo = DataModuleContab;
    AggiungiFrameEditazione(FramePartitaEdit2_1, false);
    FramePartitaRicerche1->Hub = hub_;
    FramePartitaRicerche1->Modulo = DataModuleContab;
    ImpostaRicerche(FramePartitaRicerche1);
    InizializzaFrame();
    CollegaPartitari();

    SettaPagina(0);
    SettaggioInterfaccia(Consultazione);
    // Comes before the list is opened, so that abandoned stubs it deletes do not appear among the
    // registrations.
    EliminaStubAbbandonati();
    QueryPNota.Open();

    // Starting value for the date proposed to a new registration; after each save ScriviRecord
    // replaces it with the date just saved.
    UltimaDataVideo = QDateTime::currentDateTime();
    DataUltimaChiusura = DataModuleContab->DataUltimaChiusura();
    // An invalid date means no block, as BloccoData tests. It stays invalid unless the setting is
    // exactly "1".
    DataBlocco = {};
    if (hub_->ValoreTabX("AbilitaBloccoData", false) == "1")
        DataBlocco = StrToDateDef(hub_->ValoreTabX("DataLimiteBlocco", false).trimmed());
    bool numero = false;
    // A blank or non-numeric setting counts as rule 0, with which BloccoStampaGiornale blocks
    // nothing.
    RegolaBollato = hub_->ValoreTabX("BloccaReg", false).trimmed().toInt(&numero);
    if (!numero)
        RegolaBollato = 0;
    CaricaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestraPartita, DataModuleContab->CodiceProgetto(), hub_->IBDatabase1);
}

// Both frames are switched off first, then the one on the shown page is switched on, so their
// controls are not active together. Adding the grid to the other panel's layout also takes it out
// of the previous one, since a widget has one parent.
void TPartitaForm::SettaPagina(int pagina)
{
    NotebookPartita->setCurrentIndex(pagina);
    FramePartitaEdit1_1->AbilitaControlli(false);
    FramePartitaRicerche1->AbilitaControlli(false);
    if (pagina == 0) {
        FramePartitaEdit1_1->AbilitaControlli(true);
        Pagina1_Registrazioni_Panel->layout()->addWidget(GridPNota);
    } else {
        FramePartitaRicerche1->AbilitaControlli(true);
        Ricerche_PanelGrid->layout()->addWidget(GridPNota);
    }
}

void TPartitaForm::MostraModo(int modo)
{
    // Insertion and editing share the second page; they differ in the mode, which ScriviRecord
    // passes to the save.
    Pagina1_NotebookEdit->setCurrentIndex(modo == Consultazione ? 0 : 1);
    // The page shown only now takes the focus its frame chose while hidden:
    // left on a button, Enter would cancel the new registration.
    if (modo == Inserimento)
        FramePartitaEdit2_1->PrimoCampo()->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- locks

bool TPartitaForm::ScriviRecord(const PezzoSet&)
{
    // Returns true only once the frame has saved. A refusal by the frame returns false without a
    // message from here, while an exception is shown first; either way UltimaDataVideo keeps its
    // value.
    try {
        if (!FramePartitaEdit2_1->Memorizza(CodiceCorrente.toString(), Modo()))
            return false;
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, QString::fromStdString(errore.what()));
        // A new registration whose header could not be written is gone with
        // its stub: there is nothing left to save, so the insertion ends.
        if (FramePartitaEdit2_1->StubEliminato)
            SettaggioInterfaccia(Consultazione);
        return false;
    }
    // The saved date becomes the starting point for the next new registration, so a run of entries
    // for a past day need not have the date changed each time.
    UltimaDataVideo = QDateTime(FramePartitaEdit2_1->DataRegistrazione(), QTime::currentTime());
    return true;
}

// The lock is taken first and the row counted afterwards: another user may have deleted it just
// before, and a check made ahead of the lock would miss that. If the row is gone the lock is given
// back at once.
bool TPartitaForm::PrendiBlocco(const QVariant& chiave)
{
    if (!DataModuleContab->CheckLockPNota(chiave.toString(), true))
        return false;
    if (ContaRighe(DataModuleContab->TransactionLockPNota, "PNOTA", "CODICEINTERNO", chiave) > 0)
        return true;
    RilasciaBlocco();
    return false;
}

void TPartitaForm::RilasciaBlocco()
{
    DataModuleContab->CheckLockPNota({}, false);
}

// The limit day itself is blocked: with 31/12 as the limit, an entry of 31/12 is refused and one
// of 01/01 after it passes.
bool TPartitaForm::BloccoData(const QDate& data) const
{
    return DataBlocco.isValid() && data <= DataBlocco;
}

// RegolaBollato chooses which values of NRIGABOLLATO block a registration. A value of 12 blocks
// under rules 1 and 3 but not 2; 1000000 blocks under 2 and 3 but not 1. A null field arrives as 0
// and is free under every rule, as is any value under an unknown rule.
bool TPartitaForm::BloccoStampaGiornale(qint64 riga) const
{
    if (RegolaBollato == 0 || riga == 0)
        return false;
    switch (RegolaBollato) {
    case 1: return riga > 0 && riga != 1000000;
    case 2: return riga >= 1000000;
    case 3: return riga > 0;
    default: return false;
    }
}

// Common gate for commands on the selected registration: it needs a selection and the lock, and
// with tutti also a date and a journal state that allow changes. It leaves the key in
// CodiceCorrente for the caller.
bool TPartitaForm::ControllaRegistrazione(bool tutti, bool rilasciaBlocco)
{
    if (!QueryPNota.Active() || QueryPNota.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna registrazione selezionata");
        return false;
    }
    CodiceCorrente = ChiaveCorrente();
    if (!PrendiBlocco(CodiceCorrente)) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: la registrazione selezionata è in uso da parte di un altro utente o è già stata eliminata");
        return false;
    }
    // With rilasciaBlocco the lock serves as a test that nobody else holds the registration;
    // without it the lock stays with this window for the editing that follows.
    if (rilasciaBlocco)
        RilasciaBlocco();
    if (!tutti)
        return true;
    const QDate data = QueryPNota.FieldValue("DATAREGISTRAZIONE").toDate();
    if (BloccoData(data)) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: la registrazione presenta una data precedente alla data blocco " + DataBlocco.toString("dd/MM/yyyy"));
        return false;
    }
    if (BloccoStampaGiornale(QueryPNota.FieldValue("NRIGABOLLATO").toLongLong())) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la registrazione risulta già stampata in definitava nel giornale");
        return false;
    }
    // The closing day itself is included, and without a recorded closing there is no limit.
    if (DataUltimaChiusura.isValid() && data <= DataUltimaChiusura) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: la registrazione rientra nella chiusura effettuata il " + DataUltimaChiusura.toString("dd/MM/yyyy"));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- commands

void TPartitaForm::AggiornaVisualizzazione()
{
    // The current key is handed over so that the refreshed list can return to the same
    // registration; with nothing selected a null value is passed.
    RinnovaLista(QueryPNota.Active() && !QueryPNota.IsEmpty() ? ChiaveCorrente() : QVariant());
}

// Writes the row before the user has typed anything, so that the registration has a key to lock
// and edit. Key, date and number are worked out first; a failure there or in the insert ends in
// the same undo, and the window stays in consultation.
void TPartitaForm::FramePartitaEdit1_1ButtonNuovoClick()
{
    qint64 codice = 0;
    try {
        if (!ChiaveIntera(hub_->ValoreGeneratore("PNOTACODICEINTERNO"), codice))
            throw std::runtime_error("PNOTACODICEINTERNO");
        const QDate data = DataModuleContab->ProponiDataRegistrazione(UltimaDataVideo.date());
        QString numero;
        DataModuleContab->CalcolaNRegistrazione(numero, data);
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList {"INSERT INTO PNOTA(", "DATAREGISTRAZIONE,", "NREGISTRAZIONE,", "ESERCIZIO,", "CODICEINTERNO",
            ",CAUSALE", ")", "VALUES(", ":DATAREGISTRAZIONE,", ":NREGISTRAZIONE,", "'C',", ":CODICEINTERNO,", ":CAUSALE", ")"});
        QueryAux1.ParamByName("DATAREGISTRAZIONE").SetDate(data);
        QueryAux1.ParamByName("NREGISTRAZIONE").SetInt64(numero.toLongLong());
        QueryAux1.ParamByName("CODICEINTERNO").SetInt64(codice);
        qint64 causale = 0;
        // The parameter is bound only if the causal kept by the frame reads as a whole number;
        // otherwise it is left unset.
        if (ChiaveIntera(FramePartitaEdit1_1->CausaleBloccata(), causale))
            QueryAux1.ParamByName("CAUSALE").SetInt64(causale);
        // Committed with its mark: no other opening takes it for a stub
        // a killed session left.
        SegnaRecordNuovo(codice);
        QueryAux1.ExecQuery();
        // Has to be committed before PrendiBlocco, which looks for the row through the lock's own
        // transaction and would not see an uncommitted one.
        hub_->IBTransaction1.CommitRetaining();
    } catch (const DbError& error) {
        AnnullaNuovaRegistrazione();
        SalvaSqlErrato("Errore.sql", QueryAux1);
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'inserimento della nuova registrazione:\r" + error.Message());
        return;
    } catch (const std::exception& error) {
        AnnullaNuovaRegistrazione();
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore interno durante l'inserimento della nuova registrazione:\r" + QString::fromUtf8(error.what()));
        return;
    }
    CodiceCorrente = codice;
    if (!PrendiBlocco(codice)) {
        // Left to the next opening's clean-up.
        FineRecordNuovo();
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la registrazione selezionata è in uso da parte di un altro utente o è già stata eliminata");
        return;
    }
    SettaggioInterfaccia(Inserimento);
}

// The failure may come before any statement has run, hence the test for an active transaction.
// FineRecordNuovo follows in both cases and ends what SegnaRecordNuovo began.
void TPartitaForm::AnnullaNuovaRegistrazione()
{
    if (hub_->IBTransaction1.Active())
        hub_->IBTransaction1.RollbackRetaining();
    FineRecordNuovo();
}

void TPartitaForm::FramePartitaEdit1_1ButtonEditClick()
{
    if (!ControllaRegistrazione(true, false))
        return;
    // Read again once the lock is held: another user may have changed the registration since the
    // list was loaded, and editing must start from the present values.
    AggiornaVisualizzazione();
    SettaggioInterfaccia(Editazione);
}

QString TPartitaForm::MessaggioStubNonEliminato(const QString& errore) const
{
    return "Errore interno:\r" + errore + "\r\r" + "cancellare manualmente il record con CODICEINTERNO " + CodiceCorrente.toString();
}

// Counts the paid and booked due dates tied to this registration. The conditions are those of the
// update in RipristinaScadenzeContabilizzate and must stay equal to them, or the user would be
// asked about rows that the update does not touch.
int TPartitaForm::ContaScadenzeContabilizzate(qint64 codice)
{
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  SCADCLI", "WHERE", "  ID_CONTABILIZZATO=:CODICE", "  AND",
        "  PAGATO=1", "  AND", "  CONTABILIZZATO=1"});
    query.ParamByName("CODICE").SetInt64(codice);
    query.Open();
    return query.FieldByName("TOT").AsInteger();
}

// Puts the due dates back to unpaid and unbooked, if the user agrees. It has its own transaction
// and is called after the deletion is committed, so a failure here gives a warning and does not
// bring the registration back.
void TPartitaForm::RipristinaScadenzeContabilizzate(qint64 codice)
{
    if (!Dialogs().Confirm("Aggiornare lo scadenzario?"))
        return;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL(QStringList {"UPDATE SCADCLI SET", "PAGATO=0,", "CONTABILIZZATO=0,", "ID_CONTABILIZZATO=NULL", "WHERE",
        "  ID_CONTABILIZZATO=:CODICE", "  AND", "  PAGATO=1", "  AND", "  CONTABILIZZATO=1"});
    query.ParamByName("CODICE").SetInt64(codice);
    try {
        query.ExecQuery();
        transazione->Commit();
    } catch (const DbError& error) {
        transazione->Rollback();
        Dialogs().ShowMessage(MessageKind::Warning, "Errore durante l'aggiornamento dello scadenzario:\r" + error.Message());
    }
}

void TPartitaForm::FramePartitaEdit1_1ButtonEliminaClick()
{
    if (!ControllaRegistrazione(true, true))
        return;
    // The fields are copied out of the list before AggiornaVisualizzazione below, since a refresh
    // may move the current row or replace its values.
    const qint64 codice = CodiceCorrente.toLongLong();
    const QString tipo = QueryPNota.FieldText("TIPOREGISTROIVA");
    const QVariant numero = QueryPNota.FieldValue("NREGISTROIVA");
    const QVariant protocollo = QueryPNota.FieldValue("NPROTOCOLLO");
    const QDate data = QueryPNota.FieldValue("DATAREGISTRAZIONE").toDate();
    // Customer, document number and document date are present but there is no VAT register: only
    // for such an entry are the due dates looked up further down.
    const bool incasso = !QueryPNota.FieldText("CODICECLIENTE").isEmpty() && !QueryPNota.FieldText("NDOCUMENTO").isEmpty()
        && !QueryPNota.FieldValue("DATADOCUMENTO").isNull() && tipo.isEmpty() && numero.isNull();

    // Deleting the register's top protocol steps the register back; any
    // other protocol leaves a gap that someone must fill by hand.
    enum { NessunProtocollo, UltimoDelRegistro, Buco } protocolloRegistro = NessunProtocollo;
    if (!tipo.isEmpty() && !numero.isNull()) {
        const QVariant massimo = DataModuleContab->UltimoProtocollo(tipo, numero.toInt(), data.year());
        // With 57 as the highest protocol, deleting 57 is UltimoDelRegistro and deleting 40 is
        // Buco. If either number is missing the state stays NessunProtocollo: no warning is given
        // and the register is not touched.
        if (!massimo.isNull() && !protocollo.isNull())
            protocolloRegistro = massimo.toString() == protocollo.toString() ? UltimoDelRegistro : Buco;
    }
    AggiornaVisualizzazione();
    QString domanda = "Confermare l'eliminazione della registrazione?";
    if (protocolloRegistro == UltimoDelRegistro)
        domanda = "Attenzione: verrà decrementato il progressivo N. Protocollo nel registro corrente\r\r" + domanda;
    else if (protocolloRegistro == Buco)
        domanda = "Attenzione\r\rQuesta registrazione non è l'ultima nella sequenza dei protocolli: rimarrà un \"buco\" che dovrà "
                  "essere recuperato \rmanualmente. Se questo non verrà fatto, ci sarà un'anomalia bloccante in fase di "
                  "produzione registri IVA\r\r"
            + domanda;
    if (!Dialogs().Confirm(domanda))
        return;
    const bool scadenze = incasso && ContaScadenzeContabilizzate(codice) > 0;

    // All statements go through QueryAux1, so RowsAffected below refers to the last one run, and
    // on failure SalvaSqlErrato is given the query holding the statement that failed.
    const auto esegui = [this](const QStringList& sql, const std::function<void(Query&)>& parametri) {
        QueryAux1.Close();
        QueryAux1.SetSQL(sql);
        parametri(QueryAux1);
        QueryAux1.ExecQuery();
    };
    const auto perCodice = [codice](Query& query) { query.ParamByName("CODICE").SetInt64(codice); };
    QString errore = "Errore interno durante l'eliminazione:\r";
    try {
        // Movements go before their header, so that no movement is left pointing to a missing
        // registration.
        esegui({"DELETE FROM PNOTAMOV", "WHERE", "  CODICEREGISTRAZIONE=:CODICE"}, perCodice);
        esegui({"DELETE FROM PNOTA", "WHERE", "  CODICEINTERNO=:CODICE"}, perCodice);
        // The lock was released before the question: another user may have
        // deleted the registration meanwhile, and its register must not be
        // stepped back for it.
        if (QueryAux1.RowsAffected() == 0)
            throw DbError("Attenzione: la registrazione selezionata è in uso da parte di un altro utente o è già stata eliminata",
                0, {});
        if (protocolloRegistro == UltimoDelRegistro) {
            // The heading changes here so that an error message names the step that failed.
            errore = "Errore interno durante l'aggiornamento del numero protocollo:\r";
            esegui({"UPDATE REGIVA SET", "NUMEROULTIMOPROTOCOLLO=NUMEROULTIMOPROTOCOLLO-1", "WHERE", "  CODICE=:TIPO", "  AND",
                       "  NUMERO=:NUMERO"},
                [&](Query& query) {
                    query.ParamByName("TIPO").SetString(tipo);
                    query.ParamByName("NUMERO").SetInteger(numero.toInt());
                });
        }
        // One commit covers movements, header and register. If any of them fails the rollback
        // restores all three, so the protocol counter cannot step back for a registration that is
        // still there.
        hub_->IBTransaction1.CommitRetaining();
    } catch (const DbError& error) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, errore + error.Message());
        return;
    }
    if (scadenze)
        RipristinaScadenzeContabilizzate(codice);
    Refresh();
}

void TPartitaForm::FramePartitaEdit1_1ButtonTempCodiceInternoClick()
{
    // The button's caption is the remembered code once the lock was used;
    // the lock pressed on an empty list remembered nothing.
    const QString codice = FramePartitaEdit1_1->ButtonTempCodiceInterno->text();
    if (codice == "Temp Cod." || codice.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna registrazione collegata al lucchetto");
        return;
    }
    ImpostaRicercaRegistrazioneSingola(codice);
    SettaModalitaPagina1(0);
}

void TPartitaForm::FramePartitaEdit1_1ButtonGridOnOffClick()
{
    // Read before the grid is hidden or shown. A hidden widget keeps its last size, so the window
    // grows back by what it lost: with a grid 440 wide, 1200 goes to 760 and returns to 1200.
    const int larghezzaGriglia = Pagina1_NotebookGrid->width();
    if (!Pagina1_NotebookGrid->isHidden()) {
        FramePartitaEdit1_1->ButtonGridOnOff->setText("Grid &ON");
        Pagina1_NotebookGrid->hide();
        // setFixedWidth had set minimum and maximum together, so both must be lifted for the edit
        // side to fill the window left to it.
        Pagina1_NotebookEdit->setMinimumWidth(0);
        Pagina1_NotebookEdit->setMaximumWidth(QWIDGETSIZE_MAX);
        resize(width() - larghezzaGriglia, height());
    } else {
        FramePartitaEdit1_1->ButtonGridOnOff->setText("Grid &OFF");
        Pagina1_NotebookEdit->setFixedWidth(LarghezzaNotebookEditPartita);
        resize(width() + larghezzaGriglia, height());
        Pagina1_NotebookGrid->show();
    }
}

// F7 works on the first page in any mode; the other keys also need consultation mode, so they
// cannot open a ledger or a payment over an unfinished entry.
void TPartitaForm::CollegaTasti()
{
    const auto pagina1 = [this] { return NotebookPartita->currentIndex() == 0; };
    const auto consultazione = [this, pagina1] { return pagina1() && Modo() == Consultazione; };
    FormKey(this, Qt::Key_F7, [this, pagina1] {
        // Going through click makes the key respect the button's state: a disabled button ignores
        // it.
        if (pagina1())
            FramePartitaEdit1_1->ButtonCalcolaSaldo->click();
    });
    // On GridPNota F8 is the grid's "Query": the grid keeps it.
    FormKey(this, Qt::Key_F8, [this, consultazione] {
        if (consultazione() && !GridPNota->hasFocus())
            FramePartitaEdit1_1ButtonMovimenti1_PartitarioClick();
    });
    FormKey(this, Qt::Key_F10, [this, consultazione] {
        if (consultazione())
            FramePartitaEdit1_1ButtonMovimenti1_PartitarioGenClick();
    });
    for (const auto& [tasto, tipo] : {std::pair {Qt::Key_F11, 1}, {Qt::Key_F12, 0}})
        FormKey(this, tasto, [this, consultazione, tipo = tipo] {
            if (consultazione())
                IncassoPagamento(tipo);
        });
}

// The timer is stopped before the ledger is closed, so that it cannot fire on a closed query. Each
// grid's layout is saved only if its query is open, and for the ledger this has to come before
// Close.
void TPartitaForm::FormClose()
{
    RilasciaBlocco();
    Pagina1_Partitari_Timer->stop();
    if (QueryPartitario.Active())
        GridPartitario->SalvaAspettoGriglia();
    QueryPartitario.Close();
    mostraPartitario_.reset();
    if (QueryPNota.Active())
        GridPNota->SalvaAspettoGriglia();
    SalvaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestraPartita, DataModuleContab->CodiceProgetto(), hub_->IBDatabase1);
}

/*
 * Runs the register of invoices with withheld tax: one grid serves both the list page and the
 * search page, and the frame above it switches between view and edit. A new invoice is committed
 * as a stub row before the edit frame completes it, while an edit takes the lock and rereads the
 * list before it opens. The giro commands call Prepara, which may refuse, before Esegui.
 * CodiceCorrente ties the steps together: a command sets it from the current row or the new ID,
 * and locking, saving and rereading work on it.
 */
#include "accounting/withholding/FattRaForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "accounting/journal/PartitaForm.h"
#include "accounting/withholding/FattRaEdit1.h"
#include "accounting/withholding/FattRaEdit2.h"
#include "accounting/withholding/FattRaIns.h"
#include "accounting/withholding/FattRaRicerche.h"
#include "accounting/withholding/GiroRitenuta.h"
#include "dataservices/DataModuleContabF.h"
#include "framework/FormatoCampi.h"
#include "framework/RIVAvod.h"
#include "platform/db/DbError.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/PosizioneForm.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// The window's position is loaded and saved under the first number, the grid's settings are tied
// to the second. Loading and saving must go on using the same one.
constexpr int SituazioneFinestraFattRa = 57;
constexpr int SituazioneGrigliaFattRa = 58;

// One text for two cases, because PrendiBlocco answers false both for a row locked elsewhere and
// for a row that no longer exists.
const QString FattRaInUso = "Attenzione: il record selezionato è in uso da parte di un altro utente o è già stato eliminato";

// Pages are numbered in the order of the calls, and SettaPagina and MostraModo rely on those
// numbers. The layout takes the content over as a child of the page, so the frames can be created
// without a parent.
QWidget* PaginaFattRa(QStackedWidget& notebook, const QString& nome, QWidget* contenuto = nullptr)
{
    auto* pagina = new QWidget(&notebook);
    pagina->setObjectName(nome);
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    if (contenuto)
        layout->addWidget(contenuto);
    notebook.addWidget(pagina);
    return pagina;
}

QWidget* PannelloFattRa(QWidget* pagina, const QString& nome)
{
    auto* pannello = new QWidget(pagina);
    pannello->setObjectName(nome);
    new QVBoxLayout(pannello);
    pannello->layout()->setContentsMargins(0, 0, 0, 0);
    // The cast holds because PaginaFattRa gives its pages a QVBoxLayout. The stretch of 1 hands
    // the panel the height that the frame above leaves free.
    static_cast<QVBoxLayout*>(pagina->layout())->addWidget(pannello, 1);
    return pannello;
}

QString FattRaErrore(const std::exception& errore)
{
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->Message();
    return QString::fromUtf8(errore.what());
}

void FattRaNonConsentita(const QString& motivo)
{
    Dialogs().ShowMessage(MessageKind::Warning, "Operazione non consentita\r\n" + motivo);
}

} // namespace

// Base classes are built before members, so modulo is still filled when HubCell is called and is
// moved only afterwards. The condition on the ID gives the query a WHERE from the start, to which
// AggiungiSQLLista can append its "AND" lines.
TFattRaForm::TFattRaForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo)
    : TFormAnagrafica(owner, modulo->HubCell(),
          {"FATTRA", "ID", {"SELECT", "  *", "FROM", "  FATTRA", "WHERE", "  ID IS NOT NULL"}, FattRaInUso, "La ritenuta ID "})
    , DataModuleContab(std::move(modulo))
{
    setObjectName("FattRaForm");

    NotebookFattRa = new QStackedWidget(this);
    NotebookFattRa->setObjectName("NotebookFattRa");
    QWidget* pagina1 = PaginaFattRa(*NotebookFattRa, "Pagina1");
    NotebookEdit = new QStackedWidget(pagina1);
    NotebookEdit->setObjectName("NotebookEdit");
    FrameFattRaEdit1 = new TFattRaEdit1Frame;
    FrameFattRaEdit1->setObjectName("FrameFattRaEdit1");
    FrameFattRaEdit2 = new TFattRaEdit2Frame;
    FrameFattRaEdit2->setObjectName("FrameFattRaEdit2");
    // Consultation must be added first and insertion second: MostraModo shows them as 0 and 1.
    PaginaFattRa(*NotebookEdit, "Consultazione", FrameFattRaEdit1);
    PaginaFattRa(*NotebookEdit, "Inserimento", FrameFattRaEdit2);
    pagina1->layout()->addWidget(NotebookEdit);
    PanelGridPagina1 = PannelloFattRa(pagina1, "PanelGridPagina1");

    QWidget* ricerche = PaginaFattRa(*NotebookFattRa, "Ricerche");
    FattRaRicercheFrame1 = new TFattRaRicercheFrame(ricerche);
    FattRaRicercheFrame1->setObjectName("FattRaRicercheFrame1");
    ricerche->layout()->addWidget(FattRaRicercheFrame1);
    PanelGridRicerche = PannelloFattRa(ricerche, "PanelGridRicerche");

    // The only grid of the form. It starts in the list page's panel and SettaPagina moves it to
    // the search page and back.
    GridFattRa = new TRIVAvod(PanelGridPagina1);
    GridFattRa->setObjectName("GridFattRa");
    PanelGridPagina1->layout()->addWidget(GridFattRa);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NotebookFattRa, 1);
    layout->addWidget(PanelSelezione);
    resize(1100, 720);

    // Every start begins the wait again, so ten keys typed less than 200 ms apart reread the list
    // once, after the last one.
    TimerFiltro.setSingleShot(true);
    TimerFiltro.setInterval(200);
    // The frames must exist before Collega uses their buttons; Inizializzazione comes last because
    // it opens the list.
    Collega();
    Inizializzazione();
}

TFattRaForm::~TFattRaForm() = default;

void TFattRaForm::Collega()
{
    // Wraps a method of the form so that each click runs it inside RunHandler, where whatever the
    // method throws ends up.
    const auto gestore = [this](QPushButton* button, void (TFattRaForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    TFattRaEdit1Frame& vista = *FrameFattRaEdit1;
    gestore(vista.ButtonNuovo, &TFattRaForm::FrameFattRaEdit1ButtonNuovoClick);
    gestore(vista.ButtonElimina, &TFattRaForm::FrameFattRaEdit1ButtonEliminaClick);
    gestore(vista.ButtonEdit, &TFattRaForm::FrameFattRaEdit1ButtonEditClick);
    gestore(vista.ButtonRicerche, &TFattRaForm::FrameFattRaEdit1ButtonRicercheClick);
    gestore(vista.ButtonGiroRitenuta, &TFattRaForm::FrameFattRaEdit1ButtonGiroRitenutaClick);
    gestore(vista.ButtonGiroRitenutaMassivo, &TFattRaForm::FrameFattRaEdit1ButtonGiroRitenutaMassivoClick);
    connect(vista.ButtonChiudi, &QPushButton::clicked, this, &QDialog::close);
    connect(FrameFattRaEdit2->ButtonMemorizza, &QPushButton::clicked, this, [this] { RunHandler([this] { Memorizzazione(); }); });
    connect(FrameFattRaEdit2->ButtonAnnulla, &QPushButton::clicked, this, [this] { RunHandler([this] { Annullamento(); }); });
    TFattRaRicercheFrame& cerca = *FattRaRicercheFrame1;
    gestore(cerca.ButtonAttivaSel, &TFattRaForm::FattRaRicercheFrame1ButtonAttivaSelClick);
    gestore(cerca.ButtonAnnullaSel, &TFattRaForm::FattRaRicercheFrame1ButtonAnnullaSelClick);
    gestore(cerca.ButtonRitorna, &TFattRaForm::FattRaRicercheFrame1ButtonRitornaClick);
    gestore(cerca.ButtonChiudi, &TFattRaForm::FattRaRicercheFrame1ButtonChiudiClick);
    // Lets the search frame start by itself the same selection as its button, without knowing the
    // form.
    cerca.AttivaSelezione = [this] { FattRaRicercheFrame1ButtonAttivaSelClick(); };
    // The strip's command clears this register's criteria too.
    ButtonAnnullaSelez->disconnect(this);
    // The button's earlier connections to this form are cut just before; otherwise one click would
    // run those handlers as well as this one.
    gestore(ButtonAnnullaSelez, &TFattRaForm::FattRaRicercheFrame1ButtonAnnullaSelClick);

    // Only what the user types restarts the pause.
    connect(vista.EditFiltroDataScadVers, &QLineEdit::textEdited, this, [this] { TimerFiltro.start(); });
    connect(&TimerFiltro, &QTimer::timeout, this, [this] {
        RunHandler([this] {
            Lista.Close();
            Lista.Open();
        });
    });
}

void TFattRaForm::Inizializzazione()
{
    // A missing icon file is no error: the window keeps its default icon.
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    setWindowTitle("Fatture con ritenute d'acconto - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());

    // Key, user, table and section are given to the grid before the list is opened further down.
    GridFattRa->CodiceProgetto = DataModuleContab->CodiceProgetto();
    GridFattRa->SetSituazione(DataModuleContab->Situazione(SituazioneGrigliaFattRa));
    GridFattRa->Utente = hub_->GetNumUser();
    GridFattRa->NomeTabella = "FATTRA";
    CollegaGriglia(GridFattRa);
    GridFattRa->TabellaPiccola = true;
    GridFattRa->BinDir = hub_->GetV("BinDir");
    GridFattRa->SezioneIni = hub_->GetDitta();
    GridFattRa->AbilitaRicerca = true;
    // The amount columns, percentages included, get two decimals and grouping. A view does not
    // take ownership of its delegate, so the object has to live as long as the grid.
    auto* importi = new FormatoCampi(GridFattRa);
    for (const char* campo : {"COMPENSI", "IVA", "RIMBORSI", "TOTALEFATTURA", "ALTRESOMMENONSOGG", "PERCDAASSARITENUTA",
             "IMPONIBILEIRPEF", "PERCRITENUTA", "IMPORTORITENUTA", "COMPENSONETTO", "IMPORTODAPAGARE", "PERCENSARCO",
             "IMPORTOENASARCO"})
        importi->Imposta(campo, ",0.00");
    GridFattRa->setItemDelegate(importi);

    // The supplier decoders made in the frames' constructors refer to these Hub pointers, so they
    // are filled before the frames are initialised and any row is shown.
    FrameFattRaEdit1->Hub = hub_;
    AggiungiFrameConsultazione(FrameFattRaEdit1);
    FrameFattRaEdit2->Hub = hub_;
    FrameFattRaEdit2->Modulo = DataModuleContab;
    AggiungiFrameEditazione(FrameFattRaEdit2, false);
    FattRaRicercheFrame1->Hub = hub_;
    FattRaRicercheFrame1->Modulo = DataModuleContab;
    AggiungiFrameConsultazione(FattRaRicercheFrame1);
    InizializzaFrame();

    // Page and mode are settled before the list opens, so its first row finds the consultation
    // frame in front. The saved position is applied last and can replace the default size set in
    // the constructor.
    SettaPagina(0);
    SettaggioInterfaccia(Consultazione);
    QueryFattRa.Open();
    CaricaPosizioneForm(*this, hub_->GetNumUser(), DataModuleContab->Situazione(SituazioneFinestraFattRa),
        DataModuleContab->CodiceProgetto(), hub_->IBDatabase1);
}

QString TFattRaForm::AggiungiSQLLista(QStringList& sql, bool selezioneAttiva)
{
    // What goes into the SQL is remembered in criteriInLista_ and filtroInLista_, because the
    // parameters are bound in a later call. Reading the filter box again at that point could find
    // another text and no longer match the SQL.
    criteriInLista_ = selezioneAttiva;
    const QString descrizione = selezioneAttiva ? FattRaRicercheFrame1->AggiungiSQLCriteriDiRicerca(sql) : QString();
    // A filter that is no date filters nothing.
    filtroInLista_ = FrameFattRaEdit1->EditFiltroDataScadVers->Data();
    if (filtroInLista_.isValid())
        sql << "  AND" << "  DATASCADENZAVERS=:FILTRODATASCADVERS";
    return descrizione;
}

void TFattRaForm::LegaParametriLista(QueryDataSet& lista)
{
    // Binds exactly what AggiungiSQLLista put in, so it must follow that call: a parameter is
    // named here only if its line was added.
    if (criteriInLista_)
        FattRaRicercheFrame1->LegaCriteriDiRicerca(lista);
    if (filtroInLista_.isValid())
        lista.ParamByName("FILTRODATASCADVERS").SetDate(filtroInLista_);
}

void TFattRaForm::SettaPagina(int pagina)
{
    // The list commands are switched off first and come back only on page 0. Adding the grid to
    // the other panel's layout takes it out of the one it was in, so it is the same grid with the
    // same rows on both pages.
    NotebookFattRa->setCurrentIndex(pagina);
    FrameFattRaEdit1->AbilitaControlli(false);
    if (pagina == 0) {
        FrameFattRaEdit1->AbilitaControlli(true);
        PanelGridPagina1->layout()->addWidget(GridFattRa);
    } else {
        PanelGridRicerche->layout()->addWidget(GridFattRa);
    }
}

void TFattRaForm::MostraModo(int modo)
{
    // Insertion and edit share the second page; the frame itself knows which of the two is
    // running.
    NotebookEdit->setCurrentIndex(modo == Consultazione ? 0 : 1);
}

void TFattRaForm::AggiornaVisualizzazione()
{
    // The key is read before the list is renewed, so the list can return to the same row. An empty
    // or closed list passes no key.
    RinnovaLista(QueryFattRa.Active() && !QueryFattRa.IsEmpty() ? ChiaveCorrente() : QVariant());
}

// ---------------------------------------------------------------- locks and saving

bool TFattRaForm::PrendiBlocco(const QVariant& chiave)
{
    // Getting the lock does not prove that the row still exists. It is counted in the lock's own
    // transaction, and if another user has deleted it the lock is given back and the answer is
    // false. After true the caller owns the lock and has to release it.
    if (!DataModuleContab->CheckLockFattRa(chiave.toString(), true))
        return false;
    if (ContaRighe(DataModuleContab->TransactionLockFattRa, "FATTRA", "ID", chiave) > 0)
        return true;
    RilasciaBlocco();
    return false;
}

void TFattRaForm::RilasciaBlocco()
{
    // No key is needed: the empty one with false releases the lock that is held.
    DataModuleContab->CheckLockFattRa({}, false);
}

// Finds out whether the current row is free, then gives the lock back at once, so the caller goes
// on without holding it. After true, CodiceCorrente has the row's key and the list has been
// reread, which lets the callers take fresh values from QueryFattRa.
bool TFattRaForm::ProvaBlocco()
{
    if (!QueryFattRa.Active() || QueryFattRa.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun record selezionato");
        return false;
    }
    CodiceCorrente = ChiaveCorrente();
    if (!PrendiBlocco(CodiceCorrente)) {
        Dialogs().ShowMessage(MessageKind::Warning, FattRaInUso);
        return false;
    }
    RilasciaBlocco();
    AggiornaVisualizzazione();
    return true;
}

// The set of pieces is not used, since the frame writes its columns together in one UPDATE. False
// without an exception means that the frame has already warned the user and put the focus on the
// wrong field, so the page stays open for correction.
bool TFattRaForm::ScriviRecord(const PezzoSet&)
{
    try {
        return FrameFattRaEdit2->Memorizza(CodiceCorrente.toString(), Modo());
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(errore.what()));
        // A new invoice whose save failed is gone with its stub: there is
        // nothing left to save, so the insertion ends.
        if (FrameFattRaEdit2->StubEliminato)
            SettaggioInterfaccia(Consultazione);
        return false;
    }
}

QString TFattRaForm::MessaggioStubNonEliminato(const QString& errore) const
{
    return "Errore interno:\r" + errore + "\r\rcancellare manualmente il record con ID " + QM + CodiceCorrente.toString() + QM;
}

// ---------------------------------------------------------------- commands

void TFattRaForm::FrameFattRaEdit1ButtonNuovoClick()
{
    // Nothing is stored until this dialog is accepted, so giving up here leaves no stub behind.
    TFattRaInsForm nuova(this, DataModuleContab);
    if (Dialogs().ExecModal(nuova) != QDialog::Accepted)
        return;
    qint64 id = 0;
    try {
        // A generator value that is no integer throws the generator's name, which then shows in
        // the error message below.
        if (!ChiaveIntera(hub_->ValoreGeneratore("IDFATTRACOUNTER"), id))
            throw std::runtime_error("IDFATTRACOUNTER");
        QueryAux1.Close();
        // Only the identity of the invoice and its three percentages go into the stub, the same
        // values SettaPerInserimento reads back. The amounts are left to the UPDATE of Memorizza.
        QueryAux1.SetSQL(QStringList {"INSERT INTO FATTRA(", "ID,", "DATAFATTURA,", "NUMEROFATTURA,", "RATA,", "FORNITORE,",
            "PERCDAASSARITENUTA,", "PERCRITENUTA,", "PERCENSARCO", ")", "VALUES(", ":ID,", ":DATAFATTURA,", ":NUMEROFATTURA,", ":RATA,",
            ":FORNITORE,", ":PERCDAASSARITENUTA,", ":PERCRITENUTA,", ":PERCENSARCO", ")"});
        QueryAux1.ParamByName("ID").SetInt64(id);
        QueryAux1.ParamByName("DATAFATTURA").SetDate(nuova.DataFattura());
        QueryAux1.ParamByName("NUMEROFATTURA").SetString(nuova.NumeroFattura());
        QueryAux1.ParamByName("RATA").SetInteger(nuova.Rata());
        QueryAux1.ParamByName("FORNITORE").SetString(nuova.Fornitore());
        QueryAux1.ParamByName("PERCDAASSARITENUTA").SetFloat(nuova.PercDaAssaRitenuta);
        QueryAux1.ParamByName("PERCRITENUTA").SetFloat(nuova.PercRitenuta);
        QueryAux1.ParamByName("PERCENSARCO").SetFloat(nuova.PercEnasarco);
        QueryAux1.ExecQuery();
        // The stub is committed before the user completes it. From here on the row exists in the
        // archive, and a failed save has to delete it instead of rolling it back.
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception& errore) {
        if (dynamic_cast<const DbError*>(&errore))
            SalvaSqlErrato("Errore.sql", QueryAux1);
        Dialogs().ShowMessage(
            MessageKind::Error, "Errore interno durante l'inserimento della nuova ritenuta d'acconto:\r" + FattRaErrore(errore));
        return;
    }
    // The key must be in place before the mode changes, as the insertion is completed and saved
    // under it.
    CodiceCorrente = id;
    SettaggioInterfaccia(Inserimento);
}

void TFattRaForm::FrameFattRaEdit1ButtonEditClick()
{
    if (!QueryFattRa.Active() || QueryFattRa.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun record selezionato");
        return;
    }
    CodiceCorrente = ChiaveCorrente();
    // Unlike ProvaBlocco, this keeps the lock when it succeeds: it has to last for the whole edit.
    if (!PrendiBlocco(CodiceCorrente)) {
        Dialogs().ShowMessage(MessageKind::Warning, FattRaInUso);
        return;
    }
    // Reread only once the lock is held, so the edit starts from the values now stored and not
    // from those the list had loaded earlier.
    AggiornaVisualizzazione();
    SettaggioInterfaccia(Editazione);
}

void TFattRaForm::FrameFattRaEdit1ButtonEliminaClick()
{
    // The row is tested before the question, so the user is not asked to confirm a deletion that
    // cannot be done.
    if (!ProvaBlocco())
        return;
    if (!Dialogs().Confirm("Confermare l'eliminazione?"))
        return;
    try {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList {"DELETE FROM FATTRA", "WHERE", "  ID=:ID"});
        // Deletes by the key ProvaBlocco has stored, whatever row the list shows after the
        // question.
        QueryAux1.ParamByName("ID").SetValue(CodiceCorrente);
        QueryAux1.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const DbError& errore) {
        // The statement is saved before the rollback and the list is left as it was, since nothing
        // has changed. Only database errors are handled here; others go on to RunHandler.
        SalvaSqlErrato("Errore.sql", QueryAux1);
        if (hub_->IBTransaction1.Active())
            hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'eliminazione:\r" + errore.Message());
        return;
    }
    Refresh();
}

void TFattRaForm::FrameFattRaEdit1ButtonRicercheClick()
{
    SettaPagina(1);
}

// ---------------------------------------------------------------- search page

bool TFattRaForm::SelezionaFattRa(const QString& id)
{
    // Goes through the search frame as if the user had typed the ID and pressed the button. Only
    // the ID box is set; criteria in the other boxes stay. True tells the caller that at least one
    // row was found.
    FattRaRicercheFrame1->EditID->setText(id);
    FattRaRicercheFrame1ButtonAttivaSelClick();
    return QueryFattRa.Active() && !QueryFattRa.IsEmpty();
}

void TFattRaForm::FattRaRicercheFrame1ButtonAttivaSelClick()
{
    AttivaSelezione();
}

void TFattRaForm::FattRaRicercheFrame1ButtonAnnullaSelClick()
{
    // The boxes are emptied together with the selection, so they do not go on showing criteria the
    // list no longer applies.
    FattRaRicercheFrame1->AnnullaCriteriDiRicerca();
    AnnullaSelezione();
}

void TFattRaForm::FattRaRicercheFrame1ButtonRitornaClick()
{
    // Going back this way keeps the selection, so there must be a row to go back to. The close
    // command instead drops the criteria and returns even from an empty list.
    if (!QueryFattRa.Active() || QueryFattRa.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun record trovato");
        return;
    }
    CodiceCorrente = ChiaveCorrente();
    SettaPagina(0);
}

void TFattRaForm::FattRaRicercheFrame1ButtonChiudiClick()
{
    FattRaRicercheFrame1ButtonAnnullaSelClick();
    SettaPagina(0);
}

// ---------------------------------------------------------------- giro of the withheld tax

bool TFattRaForm::RegistrazioneEsiste(qint64 codice)
{
    // Counts the journal rows with that internal code; none means that the reference stored in the
    // invoice leads nowhere.
    Query conta(&hub_->IBDatabase1, &hub_->IBTransaction1);
    conta.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  PNOTA", "WHERE", "  CODICEINTERNO=:CODICE"});
    conta.ParamByName("CODICE").SetInt64(codice);
    conta.Open();
    return conta.FieldByName("TOT").AsInteger() > 0;
}

void TFattRaForm::MostraGiro(qint64 codice)
{
    if (RegistrazioneEsiste(codice)) {
        {
            // The inner block destroys the journal form before the list is read again.
            TPartitaForm partita(this, DataModuleContab);
            partita.ImpostaRicercaRegistrazioneSingola(QString::number(codice));
            Dialogs().ExecModal(partita);
        }
        // The journal may have renewed the main transaction under the list.
        RinnovaLista(CodiceCorrente);
        return;
    }
    // The reference is mended only with a registration that exists.
    QVariant nuovo;
    // Ends with a code that exists or with nuovo still null. "abc" brings a warning and the
    // question again, and so does 12 if no registration has that code; 12 with a registration is
    // accepted. Cancel or an empty text leaves the loop with null.
    for (;;) {
        QString valore;
        if (!Dialogs().InputQuery("Inserimento valore",
                "Il codice registrazione memorizzato non esiste. Se la registrazione ha un altro codice ed è noto inserirlo ora. "
                "Altrimenti il valore verrà resettato",
                valore)
            || valore.trimmed().isEmpty())
            break;
        qint64 altro = 0;
        if (!ChiaveIntera(valore, altro)) {
            Dialogs().ShowMessage(MessageKind::Warning, "Inserire un valore numerico");
            continue;
        }
        if (!RegistrazioneEsiste(altro)) {
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la registrazione cod.int. " + QString::number(altro) + " non esiste");
            continue;
        }
        nuovo = altro;
        break;
    }
    try {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList {"UPDATE FATTRA SET", "GIRORITENUTA=:GIRORITENUTA", "WHERE", "  ID=:ID"});
        // A null here empties the reference, after which the giro command treats the invoice as
        // one without a giro and can carry it out.
        QueryAux1.ParamByName("GIRORITENUTA").SetValue(nuovo);
        QueryAux1.ParamByName("ID").SetValue(CodiceCorrente);
        QueryAux1.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const DbError& errore) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        if (hub_->IBTransaction1.Active())
            hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(
            MessageKind::Error, "Errore interno durante l'aggiornamento del riferimento giro ritenuta:\r" + errore.Message());
        return;
    }
    RinnovaLista(CodiceCorrente);
}

void TFattRaForm::FrameFattRaEdit1ButtonGiroRitenutaClick()
{
    if (!ProvaBlocco())
        return;
    // A stored reference means that the giro was already made: it is shown, or mended, and never
    // carried out a second time from here.
    const QVariant giro = QueryFattRa.FieldValue("GIRORITENUTA");
    if (!giro.isNull()) {
        MostraGiro(giro.toLongLong());
        return;
    }
    // The deadline of the payment is only the proposed date; the one confirmed in the dialog
    // replaces it before Esegui.
    const QDate proposta = QueryFattRa.FieldValue("DATASCADENZAVERS").toDate();
    TGiroRitenutaComponent giroRitenuta(DataModuleContab);
    giroRitenuta.ID = CodiceCorrente.toInt();
    giroRitenuta.SettaDataRegistrazione(proposta);
    // Prepared before the date is asked, so an invoice that cannot have its giro is refused
    // without opening the dialog.
    try {
        giroRitenuta.Prepara();
    } catch (const std::exception& errore) {
        FattRaNonConsentita(FattRaErrore(errore));
        return;
    }
    TConfGiroRitAccForm conferma(this, proposta);
    if (Dialogs().ExecModal(conferma) != QDialog::Accepted)
        return;
    try {
        giroRitenuta.SettaDataRegistrazione(conferma.DataVersamento());
        giroRitenuta.Esegui();
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Warning, "Operazione fallita\r\n" + FattRaErrore(errore));
        // The list is reread after a failure too, so it shows what the archive really holds.
        RinnovaLista(CodiceCorrente);
        return;
    }
    RinnovaLista(CodiceCorrente);
    Dialogs().ShowMessage(MessageKind::Information, "Giro effettuato");
}

void TFattRaForm::FrameFattRaEdit1ButtonGiroRitenutaMassivoClick()
{
    // Text and date are both read to tell an empty filter from a wrong one. The checks matter
    // because AggiungiSQLLista ignores a filter that is no date: without them the command would
    // work through the unfiltered list.
    const QString filtro = FrameFattRaEdit1->EditFiltroDataScadVers->text().trimmed();
    const QDate data = FrameFattRaEdit1->EditFiltroDataScadVers->Data();
    if (filtro.isEmpty())
        return FattRaNonConsentita("Impostare una data scad. vers. di filtro");
    if (!data.isValid())
        return FattRaNonConsentita("Data scad. vers. di filtro impostata non valida");
    if (!QueryFattRa.Active() || QueryFattRa.IsEmpty())
        return FattRaNonConsentita("Il filtro impostato non individua nessun record");

    // The list's controls come back, and the list is read again, however
    // the command ends.
    const auto ripristina = [this] {
        // Enables the grid again, which GiroMassivo disables for its first pass, and renews the
        // list with no key to return to.
        GridFattRa->setEnabled(true);
        RinnovaLista({});
    };
    try {
        GiroMassivo(data);
    } catch (...) {
        // The exception goes on to RunHandler once the grid is usable again.
        ripristina();
        throw;
    }
    ripristina();
}

void TFattRaForm::GiroMassivo(const QDate& data)
{
    // Works in two passes. The first calls Prepara on each row without a giro and collects every
    // refusal; only if there is none, and the user agrees, does the second carry out the giros.
    // One component serves all the invoices, turned to each by its ID.
    TGiroRitenutaComponent giroRitenuta(DataModuleContab);
    // The filter date becomes the registration date of the whole run, set once for both passes.
    giroRitenuta.SettaDataRegistrazione(data);
    auto memo = std::make_unique<TMemoDlgForm>(this);
    QWidget* pannello = NotebookFattRa->widget(0);

    struct Ritenuta {
        int ID;
        QString Riferimento;
    };
    // ID and caption are copied out of the list, so the second pass no longer depends on its rows
    // or on its position.
    std::vector<Ritenuta> daPostare;
    {
        // The notice lasts as long as this block. The window is repainted by hand because the loop
        // below does not return to the event loop.
        std::unique_ptr<TFrameDialog> avviso(MostraFrameDialog(pannello, "Verifica dati", false));
        repaint();
        // Keeps the user from changing row or order while the loop moves through the list.
        GridFattRa->setEnabled(false);
        // MoveTo answers false past the last row, which ends the loop.
        for (int riga = 0; QueryFattRa.MoveTo(riga); ++riga) {
            if (!QueryFattRa.FieldValue("GIRORITENUTA").isNull())
                continue;
            const Ritenuta ritenuta {QueryFattRa.FieldValue("ID").toInt(),
                "Rit. acc. n° " + QueryFattRa.FieldText("NUMEROFATTURA").trimmed() + " del "
                    + QueryFattRa.FieldValue("DATAFATTURA").toDate().toString("dd/MM/yyyy")};
            giroRitenuta.ID = ritenuta.ID;
            try {
                // The row is added only if Prepara has not thrown; otherwise its reason goes into
                // the memo and the check goes on, so the user gets all the refusals in one go.
                giroRitenuta.Prepara();
                daPostare.push_back(ritenuta);
            } catch (const std::exception& errore) {
                memo->MemoTesto->appendPlainText("- " + ritenuta.Riferimento + ": " + FattRaErrore(errore));
                memo->MemoTesto->appendPlainText({});
            }
        }
    }
    repaint();
    // A single refusal stops everything. With 10 rows, 2 already done and 1 refused, 7 are ready,
    // yet none is carried out.
    if (!memo->MemoTesto->toPlainText().isEmpty()) {
        memo->LabelTitolo->setText("Rilevate segnalazioni bloccanti - Operazione non consentita");
        Dialogs().ExecModal(*memo);
        return;
    }
    memo.reset();
    // Reached when every row of the list already has its giro.
    if (daPostare.empty())
        return FattRaNonConsentita("Nessuna ritenuta da contabilizzare");
    if (!Dialogs().Confirm(QString("Effettuare il giro per le %1 ritenute individuate?").arg(daPostare.size())))
        return;

    QString interruzione;
    {
        std::unique_ptr<TFrameDialog> avviso(MostraFrameDialog(pannello, "Elaborazione", true));
        avviso->BarraProgresso->setRange(0, int(daPostare.size()));
        repaint();
        int passo = 0;
        for (const Ritenuta& ritenuta : daPostare) {
            // Counted before the work, so with 7 invoices the bar goes from 1 to 7 and is full
            // while the last one is processed.
            avviso->BarraProgresso->setValue(++passo);
            giroRitenuta.ID = ritenuta.ID;
            try {
                // Prepared again because the component has been turned to other invoices since the
                // first pass.
                giroRitenuta.Prepara();
                giroRitenuta.Esegui();
            } catch (const std::exception& errore) {
                // The first failure ends the run and nothing here undoes the giros before it: if
                // the fourth of 7 fails, three have been carried out and the last three are not
                // tried. The message names the invoice that stopped it.
                interruzione = ritenuta.Riferimento + ": " + FattRaErrore(errore);
                break;
            }
        }
    }
    repaint();
    if (!interruzione.isEmpty())
        Dialogs().ShowMessage(MessageKind::Error, "Operazione interrotta\r\n" + interruzione);
    else
        Dialogs().ShowMessage(MessageKind::Information, "Elaborazione completata");
}

void TFattRaForm::FormClose()
{
    // The lock is released first, so the row is free for others whatever happens while the
    // settings are saved.
    RilasciaBlocco();
    // The grid's appearance is saved only while the list is open.
    if (QueryFattRa.Active())
        GridFattRa->SalvaAspettoGriglia();
    SalvaPosizioneForm(*this, hub_->GetNumUser(), DataModuleContab->Situazione(SituazioneFinestraFattRa),
        DataModuleContab->CodiceProgetto(), hub_->IBDatabase1);
}

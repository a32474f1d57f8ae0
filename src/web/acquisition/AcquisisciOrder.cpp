/*
 * Lists the portal orders of PS_ORDINI and lets the operator acquire one, repeat its rows, force
 * its status or release its acquisition reference. Grid and query work as a pair: hooks on the
 * query build the SQL for the chosen view and save the grid layout, and the actions first align
 * the query with the grid's current row. The acquisition itself is not done here: the dialog
 * checks the order, leaves 1 or 2 in Scelta and closes with accept. Status and reference changes
 * are written at once in the list's own transaction, and the list is then refreshed.
 */
#include "web/acquisition/AcquisisciOrder.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "documents/core/DataModuleDocF.h"
#include "framework/RIVAvod.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/PosizioneForm.h"
#include "session/TabXForm.h"

namespace {

// Sessions already acquired are painted yellow.
class AcquisitiDelegate final : public QStyledItemDelegate {
public:
    AcquisitiDelegate(TAcquisisciOrderForm& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

protected:
    // Colours a whole row by one field of the query, whichever column is being painted. The field
    // is looked up by name at each call, so the colouring does not depend on the position of the
    // column.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int campo = form_.QueryAntep.FieldIndex("RIF_ID_ACQ");
        // The index is tested first: if the query has no such column, the row is simply painted
        // white.
        const bool acquisito = campo >= 0 && !form_.QueryAntep.Value(index.row(), campo).isNull();
        option->backgroundBrush = acquisito ? QBrush(Qt::yellow) : QBrush(Qt::white);
        // Black text is forced so that it stays readable on yellow and white whatever the desktop
        // palette is.
        option->palette.setColor(QPalette::Text, Qt::black);
    }

private:
    TAcquisisciOrderForm& form_;
};

// The columns of the list, in their order.
const char* const ColonneAcquisizione[] = {"IDSESSIONE", "IDUTENTE", "CODCLI", "RAGSOC", "CODDEST", "DATAORAORDINE",
    "EMAILUTENTE", "TESTOEMAIL", "NOTEORDINE", "NUMEROORDINE", "RIFIFORDCONFERMA", "STATUS", "ERRORE", "SESSIONERIPR",
    "MARCHIO", "STAGIONE", "NRSCAGLIONE", "AGENTECOMP", "NRFINESTRA", "LUOGOCONTRATTO", "DATACONTRATTO",
    "LINGUACONTRATTO", "NUMEROFATTURA", "DATAFATTURA", "FATTURADAORDINE", "RIF_ID_ACQ", "RIF_LINEA_ACQ",
    "STATUS_PREC_FORZ", "DATA_STATUS_FORZ", "OP_STATUS_FORZ"};

// These numbers, with the user number, are passed both when the layout and position are loaded and
// when they are saved; the two sides must agree for a saved state to be found again.
const int ProgettoAcquisizione = 202;
const int SituazioneGrigliaAcquisizione = 228;
const int SituazioneFormAcquisizione = 227;

} // namespace

// Builds the widgets, wires the handlers, opens the list and restores the window position, in that
// order. A non-zero sessione means the dialog is opened for that session, which turns on the
// button for repeating the rows.
TAcquisisciOrderForm::TAcquisisciOrderForm(QWidget* owner, TDataModuleDocF& docF, int sessione)
    : QDialog(owner), TransactionAntep(&docF.Hub()->IBDatabase1), QueryAntep(&docF.Hub()->IBDatabase1, &TransactionAntep),
      hub_(docF.Hub()), docF_(docF)
{
    setObjectName("AcquisisciOrderForm");
    QFont font("Tahoma");
    setFont(font);
    // The button pointer is taken by reference, so the member itself is set; the dialog is the
    // parent and deletes the buttons.
    const auto bottone = [this](QPushButton*& button, const char* name, const QString& caption) {
        button = new QPushButton(caption, this);
        button->setObjectName(name);
    };
    bottone(ButtonTipoVisualizzazione, "ButtonTipoVisualizzazione", "Tipo visualizzazione");
    bottone(ButtonAggiorna, "ButtonAggiorna", "Aggiorna");
    bottone(ButtonRendiParcheggiato, "ButtonRendiParcheggiato", "Rendi parcheggiato");
    bottone(ButtonRendiAnnullato, "ButtonRendiAnnullato", "Rendi annullato");
    bottone(ButtonAcquisisci, "ButtonAcquisisci", "&Acquisisci");
    bottone(ButtonAcqRighe, "ButtonAcqRighe", "Ripeti acquisisci righe");
    bottone(ButtonAnnullaRifAcquisizione, "ButtonAnnullaRifAcquisizione", "Annulla rif. acquisizione");
    bottone(ButtonChiudi, "ButtonChiudi", "&Chiudi");
    const QString grafica = ProgramFolder() + "Grafica/";
    if (QFileInfo::exists(grafica + "AGGIORNA.BMP"))
        ButtonAggiorna->setIcon(QIcon(grafica + "AGGIORNA.BMP"));
    ComboTipoVisualizzazione = new QComboBox(this);
    ComboTipoVisualizzazione->setObjectName("ComboTipoVisualizzazione");
    // The order of these entries matters: QueryAntepBeforeOpen filters by index, 0 for orders not
    // yet acquired and the other for all of them.
    ComboTipoVisualizzazione->addItems({"Solo ordini non acquisiti", "Tutti gli ordini"});
    EditIDSessione = new QLineEdit(this);
    EditIDSessione->setObjectName("EditIDSessione");
    EditIDSessione->setVisible(false);
    GridAntep = new TRIVAvod(this);
    GridAntep->setObjectName("GridAntep");
    GridAntep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridAntep->setItemDelegate(new AcquisitiDelegate(*this, GridAntep));

    auto* layout = new QVBoxLayout(this);
    auto* testa = new QHBoxLayout;
    testa->addWidget(new QLabel("Ordini ORDER da acquisire:", this));
    testa->addStretch();
    testa->addWidget(ButtonTipoVisualizzazione);
    testa->addWidget(ComboTipoVisualizzazione);
    layout->addLayout(testa);
    layout->addWidget(GridAntep, 1);
    auto* comandi = new QHBoxLayout;
    for (QPushButton* b : {ButtonAggiorna, ButtonRendiParcheggiato, ButtonRendiAnnullato, ButtonAcquisisci, ButtonAcqRighe,
             ButtonAnnullaRifAcquisizione, ButtonChiudi})
        comandi->addWidget(b);
    layout->addLayout(comandi);
    resize(914, 594);

    // Clicks pass through RunHandler rather than calling the member directly; new buttons with a
    // handler should be wired the same way.
    const auto gestore = [this](QAbstractButton* button, void (TAcquisisciOrderForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonAggiorna, &TAcquisisciOrderForm::ButtonAggiornaClick);
    gestore(ButtonRendiParcheggiato, &TAcquisisciOrderForm::ButtonRendiParcheggiatoClick);
    gestore(ButtonRendiAnnullato, &TAcquisisciOrderForm::ButtonRendiAnnullatoClick);
    gestore(ButtonAcquisisci, &TAcquisisciOrderForm::ButtonAcquisisciClick);
    gestore(ButtonAcqRighe, &TAcquisisciOrderForm::ButtonAcqRigheClick);
    gestore(ButtonAnnullaRifAcquisizione, &TAcquisisciOrderForm::ButtonAnnullaRifAcquisizioneClick);
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { reject(); });
    connect(ComboTipoVisualizzazione, &QComboBox::activated, this,
        [this] { RunHandler([this] { ComboTipoVisualizzazioneSelect(); }); });
    connect(EditIDSessione, &QLineEdit::textChanged, this, [this] { RunHandler([this] { EditIDSessioneChange(); }); });

    // Form start: caption, icon, list, position.
    setWindowTitle("Acquisisci ordini ORDER  - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    if (QFileInfo::exists(grafica + "VELMODOC.ICO"))
        setWindowIcon(QIcon(grafica + "VELMODOC.ICO"));
    // The parameter set is chosen before the transaction starts, and the transaction must be
    // running before the first Open below.
    TransactionAntep.SetParameterSet(132);
    TransactionAntep.StartTransaction();
    GridAntep->CodiceProgetto = ProgettoAcquisizione;
    GridAntep->SetSituazione(SituazioneGrigliaAcquisizione);
    GridAntep->Utente = hub_->GetNumUser();
    GridAntep->NomeTabella = "PS_ORDINI";
    // Set before the query is first opened, because this hook supplies the SQL text; without it
    // there would be nothing to open.
    QueryAntep.BeforeOpen = [this](DataSet&) { QueryAntepBeforeOpen(); };
    // Each refresh closes the query, so the layout is saved here before the reopening loads it
    // again. Nothing is saved during a grid search (Tag 1) or while the layout is being edited.
    QueryAntep.BeforeClose = [this](DataSet&) {
        if (GridAntep->property("Tag").toInt() == 0 && QueryAntep.Active() && !GridAntep->ModificaAspettoInCorso)
            GridAntep->SalvaAspettoGriglia();
    };
    // Tag is the flag shared with the two query hooks: while it is 1 they leave the SQL and the
    // saved layout alone, so a search can reopen the query with its own text.
    GridAntep->OnInizioRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 1); };
    GridAntep->OnFineRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 0); };
    GridAntep->SetSorgenteDati(&QueryAntep);
    GridAntep->TabellaPiccola = true;
    GridAntep->BinDir = hub_->GetV("BinDir");
    GridAntep->SezioneIni = hub_->GetDitta();
    GridAntep->AbilitaRicerca = true;
    // The hidden edit follows the current row, as a data-aware edit would.
    const auto segui = [this] { EditIDSessione->setText(RigaCorrente() ? QueryAntep.FieldText("IDSESSIONE") : QString()); };
    // Connected after the data source is assigned, because a Qt view gets a new selection model
    // whenever its model is replaced and connections to the old one would stay silent.
    connect(GridAntep->selectionModel(), &QItemSelectionModel::currentRowChanged, this, segui);
    connect(GridAntep->model(), &QAbstractItemModel::modelReset, this, segui);

    // Must be set before EditIDSessioneChange runs, since the state of the repeat button depends
    // on it.
    SessioneRichiesta = sessione;
    ButtonAcqRighe->setVisible(sessione != 0);
    if (sessione != 0) {
        // A requested session may already have an acquisition reference, and view 0 would filter
        // it out, so the full list is shown. setCurrentIndex does not emit activated, hence the
        // explicit call that loads the list.
        ComboTipoVisualizzazione->setCurrentIndex(1);
        ComboTipoVisualizzazioneSelect();
        Posiziona(sessione);
    } else {
        ComboTipoVisualizzazione->setCurrentIndex(0);
        QueryAntep.Open();
    }
    segui();
    // QLineEdit emits textChanged only when the text really changes. With an empty list the edit
    // stays empty and silent, so the button's first state is set by hand.
    EditIDSessioneChange();
    // Comes after the default resize so that a stored position and size can replace it.
    CaricaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFormAcquisizione, ProgettoAcquisizione, hub_->IBDatabase1);
    // The operator starts from the list, not from the first button.
    GridAntep->setFocus();
}

// The hook is removed first so that this Close does not save the layout, which FormClose has
// already dealt with. The rollback just ends the list's transaction: maintenance commands were
// committed when they ran.
TAcquisisciOrderForm::~TAcquisisciOrderForm()
{
    QueryAntep.BeforeClose = nullptr;
    QueryAntep.Close();
    if (TransactionAntep.Active())
        TransactionAntep.Rollback();
}

// Rebuilds the SQL at each opening, so a change of view takes effect simply by closing and
// reopening the query. It then reloads the grid layout saved when the query was closed.
void TAcquisisciOrderForm::QueryAntepBeforeOpen()
{
    if (GridAntep->property("Tag").toInt() == 1)
        return;
    QStringList sql{"SELECT"};
    for (const char* colonna : ColonneAcquisizione) {
        const QString nome = QString::fromLatin1(colonna);
        // RAGSOC is the one column taken from the customer table. OP_STATUS_FORZ gets no comma
        // because it ends the list; a column added after it would break the statement.
        if (nome == "RAGSOC")
            sql << "  CLIENTI.RAGSOC,";
        else
            sql << "  PS_ORDINI." + nome + (nome == "OP_STATUS_FORZ" ? "" : ",");
    }
    // The left join keeps orders whose customer code has no match in CLIENTI; their RAGSOC is then
    // null.
    sql << "FROM" << "  PS_ORDINI" << "  LEFT JOIN CLIENTI ON" << "  PS_ORDINI.CODCLI=CLIENTI.CODICE" << "WHERE"
        << (ComboTipoVisualizzazione->currentIndex() == 0 ? "  PS_ORDINI.RIF_ID_ACQ IS NULL" : "  PS_ORDINI.IDSESSIONE IS NOT NULL");
    QueryAntep.SetSQL(sql);
    GridAntep->SQLIniziale = sql;
    GridAntep->CaricaAspettoGriglia();
}

// More than a test: it moves the query to the grid's current row, or to the first when the grid
// has none. Field reads on QueryAntep rely on this call coming first, otherwise they could see
// another row. False means the query is closed or empty.
bool TAcquisisciOrderForm::RigaCorrente()
{
    if (!QueryAntep.Active() || QueryAntep.IsEmpty())
        return false;
    const QModelIndex current = GridAntep->currentIndex();
    QueryAntep.MoveTo(current.isValid() ? current.row() : 0);
    return true;
}

// Returns 0 when there is no row to read.
int TAcquisisciOrderForm::IdSessioneCorrente()
{
    return RigaCorrente() ? QueryAntep.FieldValue("IDSESSIONE").toInt() : 0;
}

// Gives 0 both when there is no row and when the order has no acquisition reference, as a null
// variant converts to 0.
int TAcquisisciOrderForm::IdOrdCAcquisito()
{
    return RigaCorrente() ? QueryAntep.FieldValue("RIF_ID_ACQ").toInt() : 0;
}

// Falls back to the first row when the session is not in the current view, and does nothing on an
// empty list.
void TAcquisisciOrderForm::Posiziona(int idSessione)
{
    if (QueryAntep.Locate("IDSESSIONE", {idSessione}))
        GridAntep->setCurrentIndex(GridAntep->model()->index(QueryAntep.RecNo(), 0));
    else if (!QueryAntep.IsEmpty())
        GridAntep->setCurrentIndex(GridAntep->model()->index(0, 0));
}

// The query is closed before its transaction is restarted and then opened in the new one. Going
// through Close and Open also runs the hooks, so the layout is saved and the SQL rebuilt for the
// chosen view.
void TAcquisisciOrderForm::ButtonAggiornaClick()
{
    QueryAntep.Close();
    TransactionAntep.Restart();
    QueryAntep.Open();
}

void TAcquisisciOrderForm::ComboTipoVisualizzazioneSelect() { ButtonAggiornaClick(); }

// Allows repeating the rows just for the session the dialog was opened for: opened for 57, the
// button is on while row 57 is current and off on the others. Opened without a session it stays
// off.
void TAcquisisciOrderForm::EditIDSessioneChange()
{
    ButtonAcqRighe->setEnabled(SessioneRichiesta > 0 && SessioneRichiesta == IdSessioneCorrente());
}

// Like RigaCorrente, it positions the query, but it also warns the operator when there is no row.
// The button handlers start with it and can then read fields directly.
bool TAcquisisciOrderForm::RigaSelezionata()
{
    if (RigaCorrente())
        return true;
    Dialogs().ShowMessage(MessageKind::Warning, "Nessun ordine ORDER selezionato");
    return false;
}

// Accepts the dialog with Scelta 1 once the order has no acquisition reference and its rows pass
// the box check. A failed test shows a message and leaves the dialog open.
void TAcquisisciOrderForm::ButtonAcquisisciClick()
{
    if (!RigaSelezionata())
        return;
    if (!QueryAntep.FieldValue("RIF_ID_ACQ").isNull()) {
        Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8("ORDER già acquisito"));
        return;
    }
    if (!ControllaTipoBox())
        return;
    Scelta = 1;
    accept();
}

// Checks the session again even though the button is normally off on other rows. Scelta 2 tells
// this outcome apart from a first acquisition.
void TAcquisisciOrderForm::ButtonAcqRigheClick()
{
    if (!RigaSelezionata())
        return;
    if (IdSessioneCorrente() != SessioneRichiesta) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "La riacquisizione righe ORDER deve essere fatta sul record con Id Sessione " + QString::number(SessioneRichiesta));
        return;
    }
    // The box check runs before the question, so the operator is not asked to confirm something
    // that would then be refused.
    if (ControllaTipoBox()
        && Dialogs().Confirm("Azzerare le righe dell'ordine Velmora collegato e riacquisire le righe ORDER?")) {
        Scelta = 2;
        accept();
    }
}

// Checks the TIPOBOX values of the session's rows and returns true when they can be acquired. An
// article may have one box value only, and the same article, extension and box may appear on one
// row only. A session with no box value at all passes without further checks.
bool TAcquisisciOrderForm::ControllaTipoBox()
{
    const int id = IdSessioneCorrente();
    Query q(&hub_->IBDatabase1, &TransactionAntep);
    q.SetSQL(QStringList{"SELECT", "  COUNT(*) AS TOT", "FROM", "  PS_STOINSCAR", "WHERE", "  IDSESSIONE=:IDSESSIONE", "  AND",
        "  TIPOBOX IS NOT NULL"});
    q.ParamByName("IDSESSIONE").SetInteger(id);
    q.Open();
    // This count takes all rows of the session, while the two checks below look just at those with
    // a non-zero status and a positive quantity.
    if (q.FieldByName("TOT").AsInteger() == 0)
        return true;
    q.Close();
    // A null box counts as 0, so an article with box 3 on one row and none on another has two
    // distinct values and is refused.
    q.SetSQL(QStringList{"SELECT", "  CODICEARTICOLO", "FROM", "  PS_STOINSCAR", "WHERE", "  IDSESSIONE=:IDSESSIONE", "  AND",
        "  COALESCE(STATUS,0)<>0", "  AND", "  QUANTITA>0", "GROUP BY", "  CODICEARTICOLO", "HAVING",
        "  COUNT(DISTINCT COALESCE(TIPOBOX,0))>1"});
    q.ParamByName("IDSESSIONE").SetInteger(id);
    q.Open();
    if (!q.Eof()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Rilevato articolo con valori differenti per TipoBox: \"" + q.FieldByName("CODICEARTICOLO").AsString() + "\"");
        return false;
    }
    q.Close();
    // Grouping includes the extension: article A10 with box 3 in two extensions passes, but two
    // rows with the same extension and box are refused.
    q.SetSQL(QStringList{"SELECT", "  CODICEARTICOLO,", "  ESTENSIONEARTICOLO,", "  TIPOBOX", "FROM", "  PS_STOINSCAR", "WHERE",
        "  IDSESSIONE=:IDSESSIONE", "  AND", "  COALESCE(STATUS,0)<>0", "  AND", "  QUANTITA>0", "GROUP BY",
        "  CODICEARTICOLO,", "  ESTENSIONEARTICOLO,", "  TIPOBOX", "HAVING", "  COUNT(COALESCE(TIPOBOX,0))>1"});
    q.ParamByName("IDSESSIONE").SetInteger(id);
    q.Open();
    if (!q.Eof()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            QString::fromUtf8("L'articolo \"") + q.FieldByName("CODICEARTICOLO").AsString()
                + QString::fromUtf8("\" compare più volte con lo stesso TipoBox: \"") + q.FieldByName("TIPOBOX").AsString() + "\"");
        return false;
    }
    return true;
}

// Records who forced the status, when, and what it was before. The new status is written into the
// SQL text between quotes, so callers pass fixed words, as the two buttons do.
void TAcquisisciOrderForm::ForzaStatus(const QString& status)
{
    if (!RigaSelezionata())
        return;
    if (QueryAntep.FieldText("STATUS") == status) {
        Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8("L'ORDER selezionato ha già lo status ") + status);
        return;
    }
    if (!Dialogs().Confirm("Procedo con forzatura a nuovo status per l'ordine corrente?"))
        return;
    // STATUS_PREC_FORZ takes the old STATUS in the same statement that overwrites it, so the
    // earlier value is never lost between two updates. A second forcing replaces it with the
    // status forced first.
    EseguiManutenzione({"UPDATE PS_ORDINI SET", "STATUS_PREC_FORZ=STATUS,", "DATA_STATUS_FORZ=CURRENT_TIMESTAMP,",
                           "OP_STATUS_FORZ=" + QString::number(hub_->GetNumUser()) + ",", "STATUS='" + status + "'", "WHERE",
                           "  IDSESSIONE=:IDSESSIONE"},
        IdSessioneCorrente());
}

void TAcquisisciOrderForm::ButtonRendiParcheggiatoClick() { ForzaStatus("PARCHEGGIATO"); }

void TAcquisisciOrderForm::ButtonRendiAnnullatoClick() { ForzaStatus("ANNULLATO"); }

// Clears both reference columns together, after which the order counts as not acquired: it returns
// to view 0 and loses its yellow colour. The status is not touched.
void TAcquisisciOrderForm::ButtonAnnullaRifAcquisizioneClick()
{
    if (!RigaSelezionata())
        return;
    if (QueryAntep.FieldValue("RIF_ID_ACQ").isNull()) {
        Dialogs().ShowMessage(MessageKind::Warning, "L'ORDER selezionato non ha riferimenti acquisizione");
        return;
    }
    if (!Dialogs().Confirm("Rendo nuovamente l'ordine acquisibile eliminando i riferimenti acquisizione?"))
        return;
    EseguiManutenzione({"UPDATE PS_ORDINI SET", "RIF_ID_ACQ=NULL,", "RIF_LINEA_ACQ=NULL", "WHERE", "  IDSESSIONE=:IDSESSIONE"},
        IdSessioneCorrente());
}

// Runs one update that must contain the IDSESSIONE parameter, then refreshes and returns to the
// same order. On failure the operator sees the error and the list is not reloaded.
void TAcquisisciOrderForm::EseguiManutenzione(const QStringList& sql, int idSessione)
{
    try {
        Query comando(&hub_->IBDatabase1, &TransactionAntep);
        comando.SetSQL(sql);
        comando.ParamByName("IDSESSIONE").SetInteger(idSessione);
        comando.ExecQuery();
        // A retaining commit makes the change permanent but keeps the transaction going, so the
        // open list is not cut off before the refresh closes it.
        TransactionAntep.CommitRetaining();
    } catch (const std::exception& errore) {
        // The failed statement's work is not kept for a later commit.
        if (TransactionAntep.Active())
            TransactionAntep.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, "Operazione fallita:\r" + QString::fromUtf8(errore.what()));
        return;
    }
    // The refresh loses the current row, so the session number received as an argument is used to
    // find it again.
    ButtonAggiornaClick();
    Posiziona(idSessione);
    Dialogs().ShowMessage(MessageKind::Information, "Operazione effettuata");
}

// In Qt accept, reject and closing the window all end here, so the saving in FormClose happens
// once for whichever way out is taken, before the dialog is hidden.
void TAcquisisciOrderForm::done(int result)
{
    RunHandler([this] { FormClose(); });
    QDialog::done(result);
}

// The layout is saved here because the query is still open and the destructor closes it with the
// hook removed. The window position is saved even when the query is closed.
void TAcquisisciOrderForm::FormClose()
{
    if (QueryAntep.Active())
        GridAntep->SalvaAspettoGriglia();
    SalvaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFormAcquisizione, ProgettoAcquisizione, hub_->IBDatabase1);
}

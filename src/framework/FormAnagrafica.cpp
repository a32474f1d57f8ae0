/*
 * Runs a list of table rows, the frames that follow its current row, and the insert, edit, save,
 * cancel and delete of one record under a row lock. The list reads in the main transaction, while
 * the lock and the delete work in the lock's own; a snapshot therefore has to be restarted before
 * the list can show what others, or the delete, committed. The mode decides which frames are
 * enabled and whether the form may close. CodiceCorrente must hold the record's key before a lock,
 * save, cancel or delete uses it. Grid and list keep each other in step through the handlers
 * CollegaGriglia installs.
 */
#include "framework/FormAnagrafica.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "framework/DecodificaRitardata.h"
#include "framework/FrameAnagrafica.h"
#include "framework/RecordNuovo.h"
#include "framework/RIVAvod.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

// Members are initialised in declaration order, so Lista, QueryAux1 and Blocco read the hub before
// hub_ takes it over by move. Declared ahead of them, hub_ would leave them a null pointer to read
// from.
TFormAnagrafica::TFormAnagrafica(QWidget* owner, std::shared_ptr<TTabXForm> hub, Registro registro)
    : QDialog(owner)
    , Lista(&hub->IBDatabase1, &hub->IBTransaction1)
    , QueryAux1(&hub->IBDatabase1, &hub->IBTransaction1)
    , Blocco(hub->IBDatabase1)
    , hub_(std::move(hub))
    , registro_(std::move(registro))
{
    PanelSelezione = new QWidget(this);
    PanelSelezione->setObjectName("PanelSelezione");
    auto* selezione = new QHBoxLayout(PanelSelezione);
    selezione->setContentsMargins(0, 0, 0, 0);
    auto* attiva = new QLabel("SELEZIONE ATTIVA:", PanelSelezione);
    attiva->setStyleSheet("font-weight: bold; color: teal;");
    EditSelezione = new QLineEdit(PanelSelezione);
    EditSelezione->setObjectName("EditSelezione");
    EditSelezione->setReadOnly(true);
    ButtonAnnullaSelez = new QPushButton("Annulla Selez.", PanelSelezione);
    ButtonAnnullaSelez->setObjectName("ButtonAnnullaSelez");
    selezione->addWidget(attiva);
    selezione->addWidget(EditSelezione, 1);
    selezione->addWidget(ButtonAnnullaSelez);
    // The panel's hidden state is itself the switch of the selection: ListaBeforeOpen adds the
    // search criteria while the panel is not hidden. Showing or hiding it therefore needs a
    // reopening of the list to take effect.
    PanelSelezione->hide();
    connect(ButtonAnnullaSelez, &QPushButton::clicked, this, [this] { RunHandler([this] { AnnullaSelezione(); }); });

    // The grid runs F5, F6, F8 and F9 itself while it has the focus.
    FormKey(this, Qt::Key_F3, [this] { PaginaPrecedente(); });
    FormKey(this, Qt::Key_F4, [this] {
        if (Lista.Active() && !Lista.IsEmpty())
            PaginaSuccessiva();
    });
    // Alt with "+", from the keypad or not: a register that does not
    // refresh on it still types no "+" into the field.
    FormCharacterKey(this, Qt::Key_Plus, Qt::AltModifier, [this] {
        if (registro_.RefreshDaTastiera)
            Refresh();
    });
}

// Defined here, where RecordNuovo.h makes TRecordNuovo a complete type; the header only declares
// it, and recordNuovo_ needs the full type to delete its object.
TFormAnagrafica::~TFormAnagrafica() = default;

// The order matters: the form's handlers are on Lista before the grid receives it, and BeforeOpen
// is wrapped again afterwards. An opening thus runs whatever handler the list holds after
// SetSorgenteDati, then binds the criteria, then the register's own parameters.
void TFormAnagrafica::CollegaGriglia(TRIVAvod* griglia)
{
    Griglia = griglia;
    Lista.BeforeOpen = [this](DataSet&) { ListaBeforeOpen(); };
    // Tag is 1 from the start to the end of a grid search. The layout is not saved by a close in
    // that span, nor while the grid is changing its own layout.
    Lista.BeforeClose = [this](DataSet& dataSet) {
        if (Griglia->property("Tag").toInt() == 0 && dataSet.Active() && !Griglia->ModificaAspettoInCorso)
            Griglia->SalvaAspettoGriglia();
    };
    Griglia->OnInizioRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 1); };
    Griglia->OnFineRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 0); };
    Griglia->SetSorgenteDati(&Lista);
    // The criteria's values are bound once the grid has added its own lines.
    Lista.BeforeOpen = [this, griglia = Lista.BeforeOpen](DataSet& dataSet) {
        griglia(dataSet);
        if (Ricerche)
            Ricerche->LegaCriteriDiRicerca(Lista);
        LegaParametriLista(Lista);
    };
    connect(&Lista, &DataSet::Opened, this, [this] { RiposizionaGriglia(); });
    // Moving the grid's selection moves the list first and tells the frames after, so they read
    // the new row. An invalid index, as when the grid loses its current row, changes nothing.
    connect(Griglia->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && Lista.MoveTo(current.row()))
            AvvisaFrame();
    });
}

void TFormAnagrafica::AggiungiFrameConsultazione(TFrameAnagrafica* frame)
{
    tutti_.push_back(frame);
    consultazione_.push_back(frame);
    AccogliFrameTardivo(frame, modo_ == Consultazione);
}

void TFormAnagrafica::AggiungiFrameEditazione(TFrameAnagrafica* frame, bool salva)
{
    tutti_.push_back(frame);
    editazione_.push_back(frame);
    if (salva)
        salvataggio_.push_back(frame);
    AccogliFrameTardivo(frame, modo_ != Consultazione);
}

void TFormAnagrafica::AccogliFrameTardivo(TFrameAnagrafica* frame, bool abilita)
{
    // Before InizializzaFrame has run there is nothing to catch up with: that call will reach this
    // frame through tutti_.
    if (!frameInizializzati_)
        return;
    InizializzaUnFrame(frame);
    frame->AbilitaControlli(abilita);
    // A list being reopened tells every frame its row once open.
    if (Lista.Active())
        frame->AvvisaRiga();
}

void TFormAnagrafica::ImpostaBarraEditazione(TFrameBarraEditazione* barra)
{
    // The bar is enabled with the edit frames but is not asked for a piece of the record:
    // ScriviRecord hands it the pieces gathered from the others, and it writes them.
    AggiungiFrameEditazione(barra, false);
    barraEditazione_ = barra;
    barra->Collega(hub_, registro_.Tabella, registro_.Chiave);
}

void TFormAnagrafica::ImpostaRicerche(TFrameRicercheAnagrafica* ricerche)
{
    // Listed in tutti_ alone, the search page is initialised and told of row changes, but a change
    // of mode neither enables nor disables it here.
    tutti_.push_back(ricerche);
    Ricerche = ricerche;
    Ricerche->AttivaSelezione = [this] { AttivaSelezione(); };
}

void TFormAnagrafica::InizializzaFrame(bool nascostiInAttesa)
{
    frameInizializzati_ = true;
    nascostiInAttesa_ = nascostiInAttesa;
    for (TFrameAnagrafica* frame : tutti_)
        InizializzaUnFrame(frame);
}

void TFormAnagrafica::InizializzaUnFrame(TFrameAnagrafica* frame)
{
    frame->Sorgente = &Lista;
    // isVisibleTo tells whether the frame would show if the form did. Plain visibility would be
    // false for every frame until the form is on screen, and all of them would be left waiting.
    if (nascostiInAttesa_ && !frame->isVisibleTo(this))
        frame->Attendi();
    else
        frame->Prepara();
}

void TFormAnagrafica::PreparaFrameVisibili()
{
    for (TFrameAnagrafica* frame : tutti_)
        if (frame->isVisibleTo(this))
            frame->Prepara();
}

// Rebuilds the statement from SQLBase at each ordinary opening, so lines added for an earlier one
// do not pile up. During a grid search it leaves the statement alone, since the grid is then
// reopening the list with its own.
void TFormAnagrafica::ListaBeforeOpen()
{
    if (Griglia->property("Tag").toInt() == 1)
        return;
    EditSelezione->clear();
    QStringList sql = registro_.SQLBase;
    QString descrizione;
    // isHidden, unlike a visibility test, does not depend on the form being on screen, so a
    // selection also counts for a list opened before the window is shown.
    if (!PanelSelezione->isHidden() && Ricerche)
        descrizione = Ricerche->AggiungiSQLCriteriDiRicerca(sql);
    else if (Ricerche)
        Ricerche->DimenticaCriteri();
    descrizione += AggiungiSQLLista(sql, !PanelSelezione->isHidden());
    Lista.SetSQL(sql);
    EditSelezione->setText(descrizione);
    Griglia->SQLIniziale = sql;
    Griglia->CaricaAspettoGriglia();
}

// Brings the grid to the list's row and makes sure the frames hear of it. Setting a new current
// row reaches them through currentRowChanged; when the index is unchanged Qt emits nothing, and
// with an empty list there is no row to select, so both cases call AvvisaFrame directly.
void TFormAnagrafica::RiposizionaGriglia()
{
    if (Lista.IsEmpty()) {
        AvvisaFrame();
        return;
    }
    // The user's column is kept. With no current index the column is -1, which becomes 0.
    const int colonna = std::max(0, Griglia->currentIndex().column());
    const QModelIndex indice = Griglia->model()->index(Lista.RecNo(), colonna);
    if (indice == Griglia->currentIndex())
        AvvisaFrame();
    else
        Griglia->setCurrentIndex(indice);
}

void TFormAnagrafica::AvvisaFrame()
{
    for (TFrameAnagrafica* frame : tutti_)
        frame->AvvisaRiga();
}

// Tries the rows already read, then a reopening on the key. An empty result from ApriSuRiga falls
// back to Locate; a false one means the key was not found, and the list is reopened on the row it
// stood on before, if it had one.
bool TFormAnagrafica::Posiziona(const QVariant& chiave)
{
    if (!Lista.Active())
        return false;
    if (!TraRigheLette(chiave)) {
        // Any other row: the list reopens on it, reading only the rows
        // around it, so that a row far down shows as fast as the first.
        const QVariant prima = Lista.IsEmpty() ? QVariant() : ChiaveCorrente();
        const std::optional<bool> aperta = Griglia->ApriSuRiga(registro_.Chiave, chiave);
        if (!aperta) {
            if (!Lista.Locate(registro_.Chiave, {chiave}))
                return false;
        } else if (!*aperta) {
            if (!prima.isNull())
                Griglia->ApriSuRiga(registro_.Chiave, prima);
            return false;
        }
    }
    RiposizionaGriglia();
    return true;
}

bool TFormAnagrafica::TraRigheLette(const QVariant& chiave)
{
    // Only a list's first pages: looking through more would cost what
    // reopening on the row spares.
    constexpr int RigheCercate = 4 * QueryDataSet::ChunkRows;
    const int campo = Lista.FieldIndex(registro_.Chiave);
    if (campo < 0 || Lista.RowsKnown() > RigheCercate)
        return false;
    for (int riga = 0; riga < Lista.RowsKnown(); ++riga) {
        const QVariant valore = Lista.Value(riga, campo);
        // When either side is a string both are compared as text, so a key typed as "12" matches
        // an integer 12. Otherwise QVariant compares the values, and 12 equals 12.0. A null value
        // matches nothing.
        const bool testo = valore.typeId() == QMetaType::QString || chiave.typeId() == QMetaType::QString;
        if (!valore.isNull()
            && (testo ? valore.toString() == chiave.toString() : QVariant::compare(valore, chiave) == QPartialOrdering::Equivalent)) {
            Lista.MoveTo(riga);
            return true;
        }
    }
    return false;
}

// Has a side effect: the list is first moved to the grid's current row, so callers that read
// Lista.RecNo() afterwards get the row the user sees. An empty list gives a null key, which Riapri
// and Refresh take as no row to return to.
QVariant TFormAnagrafica::ChiaveCorrente()
{
    const QModelIndex current = Griglia->currentIndex();
    if (current.isValid())
        Lista.MoveTo(current.row());
    return Lista.IsEmpty() ? QVariant() : Lista.Value(Lista.RecNo(), Lista.FieldIndex(registro_.Chiave));
}

// Reopens within the transaction already running, so other users' later commits may stay unseen;
// RinnovaLista is the variant that starts a new one.
void TFormAnagrafica::Riapri(const QVariant& chiave)
{
    Lista.Close();
    Lista.Open();
    if (!chiave.isNull())
        Posiziona(chiave);
}

// A mode outside 0 to 2 is stored and the grid repainted, but the frames are left as they were.
// For mode 1 CodiceCorrente must already hold the new key, which is passed to the edit frames.
void TFormAnagrafica::SettaggioInterfaccia(int modo)
{
    modo_ = modo;
    if (modo >= Consultazione && modo <= Editazione) {
        const bool consulta = modo == Consultazione;
        if (!consulta)
            CreaFrameEditazione();
        Griglia->setEnabled(consulta);
        for (TFrameAnagrafica* frame : consultazione_)
            frame->AbilitaControlli(consulta);
        for (TFrameAnagrafica* frame : editazione_) {
            // A frame that was waiting off screen must have read its data before it is enabled and
            // set for the edit.
            if (!consulta)
                frame->Prepara();
            frame->AbilitaControlli(!consulta);
            if (modo == Inserimento)
                frame->SettaPerInserimento(CodiceCorrente);
            else if (modo == Editazione)
                frame->SettaPerEditazione();
        }
        MostraModo(modo);
    }
    Griglia->viewport()->update();
}

bool TFormAnagrafica::AttivaEditazione()
{
    if (!Lista.Active() || Lista.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, "Premere Nuovo per inserire un nuovo record");
        return false;
    }
    CodiceCorrente = ChiaveCorrente();
    // The lock comes before the row is read again: read first, the row could still change before
    // the lock held it. When the lock is refused, RecordAncoraPresente has already shown its own
    // message if the row is gone, so the in-use warning is kept for a row that still exists.
    if (!PrendiBlocco(CodiceCorrente)) {
        if (RecordAncoraPresente())
            Dialogs().ShowMessage(MessageKind::Warning, registro_.MessaggioInUso);
        return false;
    }
    RileggiRigaCorrente();
    SettaggioInterfaccia(Editazione);
    return true;
}

// Gathers all the pieces before touching anything, so a frame that refuses leaves lock, list and
// transaction as they were. After that the lock is given up for the write, and a failed save has
// to take it again before the user goes on editing.
bool TFormAnagrafica::Memorizzazione()
{
    PezzoSet record;
    for (TFrameAnagrafica* frame : salvataggio_) {
        PezzoSet pezzo;
        if (!frame->Memorizza(pezzo))
            return false;
        record.Aggiungi(pezzo);
    }
    // The main transaction writes the row: the form's own lock must go
    // first, and its snapshot must not predate another user's last save of
    // the row (that would be an update conflict), so it starts anew.
    RilasciaBlocco();
    Lista.Close();
    NuovaTransazionePrincipale();
    // A saved record is nobody's new record any more, from the very commit
    // of its save: neither this session's nor a killed one's whose stub
    // another user took up.
    bool senzaMarca = true;
    if (!registro_.MarcheStub.isEmpty()) {
        try {
            TRecordNuovo::Togli(hub_->IBDatabase1, hub_->IBTransaction1, registro_.Tabella, CodiceCorrente);
        } catch (const DbError& errore) {
            // Held: the clean-up of another opening is deleting the row. A
            // database without marks has none to delete.
            if (errore.SqlCode() != -204) {
                hub_->IBTransaction1.RollbackRetaining();
                Dialogs().ShowMessage(MessageKind::Warning, registro_.MessaggioInUso);
                senzaMarca = false;
            }
        }
    }
    if (!senzaMarca || !ScriviRecord(record)) {
        // A mark not committed with a save comes back.
        if (hub_->IBTransaction1.Active())
            hub_->IBTransaction1.RollbackRetaining();
        // ScriviRecord may itself have returned the form to mode 0. The edit is then over: the
        // new-record mark is let go and the lock is not taken again.
        if (modo_ == Consultazione)
            FineRecordNuovo();
        if (modo_ != Consultazione && !PrendiBlocco(CodiceCorrente))
            Dialogs().ShowMessage(MessageKind::Warning, registro_.MessaggioInUso);
        Riapri(CodiceCorrente);
        return false;
    }
    FineRecordNuovo();
    Riapri(CodiceCorrente);
    SettaggioInterfaccia(Consultazione);
    // Accepting comes after the return to mode 0, because done refuses to close the form in modes
    // 1 and 2.
    if (Selezione)
        accept();
    return true;
}

bool TFormAnagrafica::ScriviRecord(const PezzoSet& record)
{
    return barraEditazione_->Memorizza(CodiceCorrente, record);
}

bool TFormAnagrafica::PrendiBlocco(const QVariant& chiave)
{
    return Blocco.Prendi(registro_.Tabella, registro_.Chiave, chiave);
}

void TFormAnagrafica::RilasciaBlocco()
{
    Blocco.Rilascia();
}

QString TFormAnagrafica::MessaggioStubNonEliminato(const QString& errore) const
{
    return "Errore interno: cancellare manualmente il record con " + registro_.Chiave + " " + CodiceCorrente.toString()
        + "\n" + errore;
}

// The lock goes first, since the stub is deleted by the main transaction, which a row still held
// by the lock's transaction would stop. Deleting the stub and removing its mark are committed
// together. An edited record needs no write at all: releasing the lock is enough.
void TFormAnagrafica::Annullamento()
{
    RilasciaBlocco();
    if (modo_ == Inserimento) {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList {"DELETE FROM " + registro_.Tabella + " WHERE " + registro_.Chiave + "=:CHIAVE"});
        QueryAux1.ParamByName("CHIAVE").SetValue(CodiceCorrente);
        try {
            QueryAux1.ExecQuery();
            if (recordNuovo_)
                TRecordNuovo::Togli(hub_->IBDatabase1, hub_->IBTransaction1, registro_.Tabella, CodiceCorrente);
            hub_->IBTransaction1.CommitRetaining();
        } catch (const DbError& error) {
            // The stub stays marked: the next opening of the form deletes it.
            hub_->IBTransaction1.RollbackRetaining();
            Dialogs().ShowMessage(MessageKind::Error, MessaggioStubNonEliminato(error.Message()));
        }
        FineRecordNuovo();
        Refresh();
    }
    SettaggioInterfaccia(Consultazione);
    if (Selezione)
        reject();
}

void TFormAnagrafica::AnnullaLavoroInCorso()
{
    // Outside an edit Annullamento would still reject a form opened for selection, so it is called
    // in modes 1 and 2 alone.
    if (modo_ != Consultazione)
        Annullamento();
}

// Both the row number and the key are taken before the list closes. If row 7 was deleted by
// someone else, its key is no longer found and the list goes to whatever is now at row 7, if there
// is one.
void TFormAnagrafica::Refresh()
{
    const int riga = Lista.Active() ? Lista.RecNo() : 0;
    // The same record, wherever another user's insert or delete moved it;
    // its row number only once it is gone.
    const QVariant chiave = Lista.Active() && !Lista.IsEmpty() ? ChiaveCorrente() : QVariant();
    RinnovaLista({});
    if (!chiave.isNull() && Posiziona(chiave))
        return;
    if (Lista.MoveTo(riga))
        RiposizionaGriglia();
}

void TFormAnagrafica::RinnovaLista(const QVariant& chiave)
{
    // The list is closed before its transaction is rolled back, and opened in the new one.
    Lista.Close();
    NuovaTransazionePrincipale();
    Lista.Open();
    if (!chiave.isNull())
        Posiziona(chiave);
}

void TFormAnagrafica::NuovaTransazionePrincipale()
{
    if (hub_->IBTransaction1.Active())
        hub_->IBTransaction1.Rollback();
    hub_->IBTransaction1.StartTransaction();
}

// Reads the row in a short transaction of its own, because the list's snapshot may still show an
// older version. The values go to RefreshRow by field name, which spares reopening the whole list;
// the frames are told when it reports success.
void TFormAnagrafica::RileggiRigaCorrente()
{
    // The last committed version: the lock keeps it from changing now.
    Transaction lettura(&hub_->IBDatabase1);
    lettura.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait", "isc_tpb_read"});
    Query riga(&hub_->IBDatabase1, &lettura);
    riga.SetSQL(QStringList {"SELECT * FROM " + registro_.Tabella + " WHERE " + registro_.Chiave + "=:CHIAVE"});
    riga.ParamByName("CHIAVE").SetValue(CodiceCorrente);
    riga.Open();
    QVariantMap valori;
    for (int i = 0; !riga.Eof() && i < riga.FieldCount(); ++i)
        valori.insert(riga.Fields(i).FieldName(), riga.Fields(i).ExactValue());
    riga.Close();
    lettura.Commit();
    if (Lista.RefreshRow(Lista.RecNo(), valori)) {
        Griglia->viewport()->update();
        AvvisaFrame();
    }
}

// Mark and stub are written in the same transaction and committed together, so neither exists
// without the other. This leaves the form's mode and CodiceCorrente alone: ApriNuovoRecord follows
// with the same key.
bool TFormAnagrafica::InserisciStub(const QVariant& chiave)
{
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"INSERT INTO " + registro_.Tabella + "(", registro_.Chiave + ",", "DATACREAZIONE,", "OP1", ")",
        "VALUES(", ":CHIAVE,", "CURRENT_DATE,", ":OP1", ")"});
    QueryAux1.ParamByName("CHIAVE").SetValue(chiave);
    QueryAux1.ParamByName("OP1").SetInteger(hub_->GetNumUser());
    try {
        SegnaRecordNuovo(chiave);
        QueryAux1.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
        // Wider than DbError because SegnaRecordNuovo can also fail. The transaction may no longer
        // be active by then, hence the test before the rollback.
        return true;
    } catch (const std::exception& error) {
        if (hub_->IBTransaction1.Active())
            hub_->IBTransaction1.RollbackRetaining();
        FineRecordNuovo();
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno: impossibile inserire un nuovo record\n" + QString::fromUtf8(error.what()));
        return false;
    }
}

bool TFormAnagrafica::ApriNuovoRecord(const QVariant& chiave, bool rileggiLista)
{
    // Set before the lock is tried, because RecordAncoraPresente looks for this key if the lock
    // fails and the edit frames receive it in mode 1.
    CodiceCorrente = chiave;
    // Held like any edited record; failing, the stub is left to the next
    // opening's clean-up.
    if (!PrendiBlocco(chiave)) {
        FineRecordNuovo();
        if (RecordAncoraPresente())
            Dialogs().ShowMessage(MessageKind::Warning, registro_.MessaggioInUso);
        return false;
    }
    if (rileggiLista)
        RinnovaLista({});
    // A list that was not reopened is not searched either: the caller answers for its position. If
    // the reopened list lacks the row, the lock and the mark are given up and the edit does not
    // start.
    if (rileggiLista && !Posiziona(chiave)) {
        RilasciaBlocco();
        FineRecordNuovo();
        Dialogs().ShowMessage(MessageKind::Warning, registro_.RecordNonInLista + QM + chiave.toString() + QM + " non è stato trovato in griglia");
        return false;
    }
    SettaggioInterfaccia(Inserimento);
    return true;
}

void TFormAnagrafica::SegnaRecordNuovo(const QVariant& chiave)
{
    // The previous mark's object is destroyed before the next is built; a plain assignment would
    // build the new one while the old still existed.
    recordNuovo_.reset();
    recordNuovo_ = std::make_unique<TRecordNuovo>(hub_->IBDatabase1, qint16(hub_->GetNumUser()), registro_.Tabella, chiave);
    recordNuovo_->Segna(hub_->IBTransaction1);
}

void TFormAnagrafica::FineRecordNuovo()
{
    recordNuovo_.reset();
}

void TFormAnagrafica::EliminaStubAbbandonati()
{
    if (registro_.MarcheStub.isEmpty())
        return;
    // A true result restarts the main transaction, whose older snapshot could still show the stubs
    // just deleted.
    if (TRecordNuovo::EliminaAbbandonati(hub_->IBDatabase1, registro_.Tabella, registro_.Chiave, registro_.MarcheStub))
        NuovaTransazionePrincipale();
}

bool TFormAnagrafica::RecordAncoraPresente()
{
    if (ContaRighe(registro_.Tabella, registro_.Chiave, CodiceCorrente) > 0)
        return true;
    Dialogs().ShowMessage(MessageKind::Warning, "Il record selezionato è già stato cancellato da un altro utente");
    return false;
}

namespace {

// SQL cannot take table and column names as parameters, so they become part of the text and the
// value alone is bound. COUNT(*) returns one row even when nothing matches, so the total is read
// without testing for the end.
int ContaRigheCon(Query& conta, const QString& tabella, const QString& colonna, const QVariant& valore)
{
    conta.Close();
    conta.SetSQL(QStringList {"SELECT", "   COUNT(*) AS TOT", "FROM", "   " + tabella, "WHERE", "   " + colonna + "=:VALORE"});
    conta.ParamByName("VALORE").SetValue(valore);
    conta.Open();
    const int totale = conta.FieldByName("TOT").AsInteger();
    conta.Close();
    return totale;
}

} // namespace

int TFormAnagrafica::ContaRighe(const QString& tabella, const QString& colonna, const QVariant& valore)
{
    return ContaRigheCon(Blocco.QueryAux2, tabella, colonna, valore);
}

int TFormAnagrafica::ContaRighe(Transaction& blocco, const QString& tabella, const QString& colonna, const QVariant& valore)
{
    Query conta(&hub_->IBDatabase1, &blocco);
    return ContaRigheCon(conta, tabella, colonna, valore);
}

bool TFormAnagrafica::EliminaRecord(const std::vector<std::pair<QString, QVariant>>& insieme)
{
    const int riga = Lista.RecNo();
    // A list opened at a row comes back on the row after the deleted one
    // (the one before it when it was the last).
    QVariant vicina;
    if (Lista.Ancorata()) {
        const int campo = Lista.FieldIndex(registro_.Chiave);
        // With rows 0 to 9 and row 4 to delete, the key of row 5 is kept and the list returns to
        // row 4. For row 9 there is no next row, so the key of row 8 is kept.
        if (Lista.MoveTo(riga + 1)) {
            vicina = Lista.Value(riga + 1, campo);
            Lista.MoveTo(riga);
        } else if (riga > 0 || Lista.FetchBefore(1) > 0) // a list opened on this row has not read the one before
            vicina = Lista.Value(Lista.RecNo() - 1, campo);
    }
    // The row is held by this form's lock: the delete runs in the lock's
    // own transaction, which nobody can come between.
    Query& elimina = Blocco.QueryAux2;
    try {
        elimina.Close();
        elimina.SetSQL(QStringList {"DELETE FROM " + registro_.Tabella + " WHERE " + registro_.Chiave + "=:VALORE"});
        elimina.ParamByName("VALORE").SetValue(CodiceCorrente);
        elimina.ExecQuery();
        // The companion statements run after the record's own delete and before the single commit,
        // so a failure in any of them leaves the record in place too. Each must contain the
        // parameter :VALORE.
        for (const auto& [sql, valore] : insieme) {
            elimina.Close();
            elimina.SetSQL(sql);
            elimina.ParamByName("VALORE").SetValue(valore);
            elimina.ExecQuery();
        }
        Blocco.Transazione2.Commit();
    } catch (const DbError& error) {
        RilasciaBlocco();
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno: impossibile eliminare il record selezionato\n" + error.Message());
        return false;
    }
    RilasciaBlocco();
    // The list's snapshot predates the delete.
    Lista.Close();
    NuovaTransazionePrincipale();
    Lista.Open();
    // A list not opened at a row goes back by number, held within the rows known: after deleting
    // row 9, with nine rows known, it goes to row 8.
    if (!vicina.isNull())
        Posiziona(vicina);
    else if (Lista.MoveTo(std::min(riga, std::max(0, Lista.RowsKnown() - 1))))
        RiposizionaGriglia();
    return true;
}

void TFormAnagrafica::AttivaSelezione()
{
    // Shown before the reopening, because ListaBeforeOpen looks at the panel to decide whether the
    // criteria apply.
    PanelSelezione->show();
    Riapri({});
}

void TFormAnagrafica::AnnullaSelezione()
{
    // The key is read while the list is still open, so that the full list comes back on the row
    // chosen in the narrowed one.
    const QVariant chiave = ChiaveCorrente();
    if (Ricerche)
        Ricerche->AnnullaCriteriDiRicerca();
    PanelSelezione->hide();
    Riapri(chiave);
}

// Accepting and rejecting the dialog both end here, so the refusal during an edit holds for
// either. FormClose runs in a handler frame: its failure is shown, and the dialog still closes.
void TFormAnagrafica::done(int result)
{
    if (modo_ == Inserimento || modo_ == Editazione) {
        Dialogs().ShowMessage(MessageKind::Warning, "Memorizzare o annullare le modifiche in corso prima di chiudere la finestra");
        return;
    }
    // A description still waiting for its tick is of no use once the form
    // is closed, and would read the data FormClose lets go.
    for (DecodificaRitardata* decodifica : findChildren<DecodificaRitardata*>())
        decodifica->Timer.stop();
    RunHandler([this] { FormClose(); });
    QDialog::done(result);
}


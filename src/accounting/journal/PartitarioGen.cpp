/*
 * Lets the user pick an account from PCONTI and enter the period of its ledger. Typing a code or
 * description closes the query and starts a short timer, whose expiry reopens it; each opening
 * rewrites the statement from the fields, lets the grid take it over and then binds the values. OK
 * takes the account from the query's current row, which follows the grid's selection. The grid's
 * Tag property is shared state: while it is 1 a grid search is running, and the statement and the
 * saved layout are left alone.
 */
#include "accounting/journal/PartitarioGen.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "dataservices/DataModuleContabF.h"
#include "framework/RIVAvod.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/PosizioneForm.h"
#include "session/TabXForm.h"

namespace {
// The window number is used both to load the position in the constructor and to save it in done(),
// so the two calls must keep the same one.
constexpr int SituazioneFinestraPartitarioGen = 21;
constexpr int SituazioneGrigliaPConti = 22;
} // namespace

// QueryPConti is declared before modulo_ in the class and so is built first, while the parameter
// still holds the module. Declaring modulo_ earlier would move the pointer away and leave the
// query's initialiser dereferencing null. For the same reason the body uses modulo_, not modulo.
TPartitarioGenForm::TPartitarioGenForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo)
    : QDialog(owner)
    , QueryPConti(&modulo->Hub().IBDatabase1, &modulo->Hub().IBTransaction1)
    , modulo_(std::move(modulo))
{
    setObjectName("PartitarioGenForm");
    TTabXForm& hub = modulo_->Hub();
    setWindowTitle("Partitario - Utente: " + hub.GetNomeUser() + " - Ditta: " + hub.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    // The icon is optional: without the file the window keeps its default one.
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    resize(700, 500);

    auto pulsante = [this](const char* nome, const char* testo) {
        auto* button = new QPushButton(QString::fromUtf8(testo), this);
        button->setObjectName(nome);
        return button;
    };
    EditCodice = new QLineEdit(this);
    EditCodice->setObjectName("EditCodice");
    EditDescrizione = new QLineEdit(this);
    EditDescrizione->setObjectName("EditDescrizione");
    EditDataInizio = new TEditData(this);
    EditDataInizio->setObjectName("EditDataInizio");
    EditDataFine = new TEditData(this);
    EditDataFine->setObjectName("EditDataFine");
    CheckTotInizioAnno = new QCheckBox("Riporta tot. da inizio anno", this);
    CheckTotInizioAnno->setObjectName("CheckTotInizioAnno");
    auto* criteri = new QGridLayout;
    const std::pair<QPushButton*, QWidget*> coppie[] = {{pulsante("ButtonCodice", "Codice"), EditCodice},
        {pulsante("ButtonDescrizione", "Descrizione"), EditDescrizione},
        {pulsante("ButtonDataInizio", "Data inizio"), EditDataInizio}, {pulsante("ButtonDataFine", "DataFine"), EditDataFine}};
    int colonna = 0;
    // Each pair fills one column, button above and edit below, and pressing the button moves the
    // focus to its edit.
    for (const auto& [button, edit] : coppie) {
        criteri->addWidget(button, 0, colonna);
        criteri->addWidget(edit, 1, colonna++);
        connect(button, &QPushButton::clicked, edit, qOverload<>(&QWidget::setFocus));
    }
    criteri->addWidget(CheckTotInizioAnno, 2, 2, 1, 2);
    GridPConti = new TRIVAvod(this);
    GridPConti->setObjectName("GridPConti");
    ButtonOk = pulsante("ButtonOk", "Ok");
    auto* ButtonCancel = pulsante("ButtonCancel", "Cancel");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteri);
    layout->addWidget(GridPConti, 1);
    layout->addLayout(pulsanti);

    TimerPConti = new QTimer(this);
    // Every change of text restarts the 200 ms, so quick typing leads to one opening after the
    // last key instead of one for each letter.
    TimerPConti->setInterval(200);
    TimerPConti->setSingleShot(true);
    connect(TimerPConti, &QTimer::timeout, this, [this] { RunHandler([this] { QueryPConti.Open(); }); });
    for (QLineEdit* edit : {EditCodice, EditDescrizione})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // Closed at once, not when the timer fires, so the rows of the old criteria cannot be
            // chosen in the meantime.
            QueryPConti.Close();
            TimerPConti->start();
        });
    EditCodice->installEventFilter(this);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    GridPConti->CodiceProgetto = modulo_->CodiceProgetto();
    GridPConti->SetSituazione(SituazioneGrigliaPConti);
    GridPConti->Utente = hub.GetNumUser();
    GridPConti->NomeTabella = "PCONTI";
    GridPConti->AspettoPredefinito = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"MASTRO", "Mastro"},
        {"CONTO", "Conto"}, {"SOTTOCONTO", "Sottoconto"}};
    // Marks the time of a grid search. Meanwhile the opening handler must not replace the grid's
    // statement with that of the criteria, and closing the query must not save the layout.
    GridPConti->OnInizioRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 1); };
    GridPConti->OnFineRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 0); };
    // Has to be set before the data source is attached, because the wrapper installed afterwards
    // captures the handler standing at that moment and calls it first.
    QueryPConti.BeforeOpen = [this](DataSet&) { QueryPContiBeforeOpen(); };
    QueryPConti.BeforeClose = [this](DataSet& dataSet) {
        // The layout is saved at closing only if the query was open, no search is running and the
        // user is not in the middle of changing the layout.
        if (GridPConti->property("Tag").toInt() == 0 && dataSet.Active() && !GridPConti->ModificaAspettoInCorso)
            GridPConti->SalvaAspettoGriglia();
    };
    GridPConti->SetSorgenteDati(&QueryPConti);
    // The criteria's values are bound at every opening, once the grid has
    // added its own lines: a search or its cancelling sets the statement
    // again, which starts with its parameters null.
    QueryPConti.BeforeOpen = [this, griglia = QueryPConti.BeforeOpen](DataSet& dataSet) {
        griglia(dataSet);
        for (const auto& [nome, valore] : valori_)
            QueryPConti.ParamByName(nome).SetString(valore);
    };
    GridPConti->TabellaPiccola = true;
    GridPConti->BinDir = hub.GetV("BinDir");
    GridPConti->SezioneIni = hub.GetDitta();
    GridPConti->AbilitaRicerca = true;
    // Moves the data set to the row selected in the grid; OK reads CODICE from the data set, not
    // from the grid. An invalid index, as when the rows disappear, is ignored.
    connect(GridPConti->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& corrente) {
            if (corrente.isValid())
                QueryPConti.MoveTo(corrente.row());
        });
    // The criteria are still empty here, so this first opening lists every account that has a
    // code.
    QueryPConti.Open();
    EditDataInizio->setText(hub.ValoreTabX("DataInizioPartitarioDefault", false));
    CaricaPosizioneForm(*this, hub.GetNumUser(), SituazioneFinestraPartitarioGen, modulo_->CodiceProgetto(), hub.IBDatabase1);
}

TPartitarioGenForm::~TPartitarioGenForm() = default;

// Texts are bound, with the values the statement was written for (the
// fields may have changed since); the description is looked for as typed
// and, when it holds an apostrophe, as stored (the apostrophe as an acute
// accent).
void TPartitarioGenForm::QueryPContiBeforeOpen()
{
    // During a grid search both the statement and valori_ stay as they are, so the wrapper binds
    // the values that the criteria were last written with.
    if (GridPConti->property("Tag").toInt() == 1)
        return;
    // The condition on CODICE also gives the WHERE a first term, so each criterion can be added
    // with a plain AND, or none at all.
    QStringList sql {"SELECT", "  *", "FROM", "  PCONTI", "WHERE", "  CODICE IS NOT NULL"};
    const QString codice = EditCodice->text(), descrizione = EditDescrizione->text();
    // Emptied first, or a criterion since deleted would still be bound to a parameter that the new
    // statement does not have.
    valori_.clear();
    if (!codice.isEmpty()) {
        // The code must match whole, while the description matches anywhere in the text. The cast
        // gives the parameter a length of its own, so a typed text longer than the column can
        // still be compared.
        sql << "  AND" << "  CODICE=CAST(:CODICE AS VARCHAR(1024))";
        valori_["CODICE"] = codice;
    }
    if (!descrizione.isEmpty()) {
        sql << "  AND" << "  (" << "    DESCRIZIONE CONTAINING CAST(:DESCRIZIONE AS VARCHAR(1024))";
        valori_["DESCRIZIONE"] = descrizione;
        if (descrizione.contains('\'')) {
            sql << "    OR" << "    DESCRIZIONE CONTAINING CAST(:DESCRIZIONE2 AS VARCHAR(1024))";
            valori_["DESCRIZIONE2"] = ApiceInAccento(descrizione);
        }
        sql << "  )";
    }
    QueryPConti.SetSQL(sql);
    // The grid receives the same statement as its starting point, before its layout is loaded.
    GridPConti->SQLIniziale = sql;
    GridPConti->CaricaAspettoGriglia();
}

void TPartitarioGenForm::EditCodiceInvio(bool conferma)
{
    QString codice = EditCodice->text(), descrizione;
    if (codice.isEmpty())
        return;
    // May rewrite codice, which is how the next test tells the two cases apart. A changed code is
    // written back with its description, which also restarts the search; a second Enter then finds
    // it unchanged and presses OK.
    modulo_->DecodificaConto(codice, descrizione);
    if (codice != EditCodice->text()) {
        EditCodice->setText(codice);
        EditDescrizione->setText(descrizione);
    } else if (conferma) {
        ButtonOk->click();
    }
}

void TPartitarioGenForm::ButtonOkClick()
{
    // OK pressed within 200 ms of the last key finds the query closed and the timer pending. The
    // search is run at once, so the choice is made on what was typed.
    if (TimerPConti->isActive()) {
        TimerPConti->stop();
        QueryPConti.Open();
    }
    if (!QueryPConti.Active() || QueryPConti.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun conto selezioanto");
        return;
    }
    Conto = QueryPConti.FieldText("CODICE");
    accept();
}

bool TPartitarioGenForm::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast to QKeyEvent is valid only for a key event.
    const bool invio = event->type() == QEvent::KeyRelease
        && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    // Leaving the edit normalises the code without confirming the choice.
    if (watched == EditCodice && (invio || event->type() == QEvent::FocusOut))
        RunHandler([this, invio] { EditCodiceInvio(invio); });
    // The event is passed on in every case, so the edit still handles its own keys and focus
    // changes.
    return QDialog::eventFilter(watched, event);
}

// accept() and reject() both end here, so the layout and the window position are kept after Cancel
// as well as after OK.
void TPartitarioGenForm::done(int result)
{
    TTabXForm& hub = modulo_->Hub();
    if (QueryPConti.Active())
        GridPConti->SalvaAspettoGriglia();
    SalvaPosizioneForm(*this, hub.GetNumUser(), SituazioneFinestraPartitarioGen, modulo_->CodiceProgetto(), hub.IBDatabase1);
    QDialog::done(result);
}

/*
 * Shows the rows of CLIENTI in a searchable dialog and leaves the one the user settles on as the
 * current row of QueryClienti. Each opening of the query rebuilds its statement, adding a bound
 * condition for each filled criterion while PanelSelezione is not hidden, so the panel doubles as
 * the switch of the selection. The buttons that start or cancel a selection therefore change only
 * the fields and the panel, then reopen the query through Riapri. During a search of the grid's
 * own, marked by its Tag at 1, the statement is left as the grid made it.
 */
#include "masterdata/ClientiForm.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/RIVAvod.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/PosizioneForm.h"
#include "session/SegnalazSvegliaForm.h"
#include "session/TabXForm.h"

namespace {

constexpr int ProgettoClienti = 201;
constexpr int SituazioneFinestraClienti = 3;
constexpr int SituazioneGrigliaClienti = 4;

} // namespace

// QueryClienti is declared before hub_ and so is built first, while the parameter still holds its
// pointer. With the two declarations swapped it would read a pointer already moved away. From the
// body on, only hub_ can be used.
TClientiForm::TClientiForm(QWidget* owner, std::shared_ptr<TTabXForm> hub)
    : QDialog(owner)
    , QueryClienti(&hub->IBDatabase1, &hub->IBTransaction1)
    , hub_(std::move(hub))
{
    setObjectName("ClientiForm");
    setWindowTitle("Anagrafica clienti - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    const QString icon = ProgramFolder() + "Grafica/DIDIDEVA.ICO";
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));

    auto* criteri = new QGridLayout;
    // The captions carry the shortcuts Alt+1 to Alt+4, which put the cursor in the matching field.
    // The inner lambda copies the pointer, because the reference parameter edit is gone once
    // criterio has returned.
    const auto criterio = [&](int row, const char* button, const QString& caption, QLineEdit*& edit, const char* name) {
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        auto* focus = new QPushButton(caption, this);
        focus->setObjectName(button);
        connect(focus, &QPushButton::clicked, edit, [edit] { edit->setFocus(); });
        criteri->addWidget(focus, row, 0);
        criteri->addWidget(edit, row, 1);
    };
    criterio(0, "ButtonCodice", "&1. Codice", EditCodice, "EditCodice");
    criterio(1, "ButtonConto", "&2. Conto", EditConto, "EditConto");
    criterio(2, "ButtonRagSoc", "&3. RagSoc", MemoRagSoc, "MemoRagSoc");
    criterio(3, "ButtonPI", "&4. PI", EditPI, "EditPI");
    const auto pulsante = [this](QPushButton*& button, const char* name, const QString& caption) {
        button = new QPushButton(caption, this);
        button->setObjectName(name);
    };
    pulsante(ButtonAttivaSel, "ButtonAttivaSel", "Attiva &Selez.");
    pulsante(ButtonAnnullaSel, "ButtonAnnullaSel", "&Annulla Selez.");
    pulsante(ButtonRitorna, "ButtonRitorna", "&Ritorna");
    pulsante(ButtonChiudi, "ButtonChiudi", "Ch&iudi");
    auto* comandi = new QVBoxLayout;
    for (QPushButton* button : {ButtonAttivaSel, ButtonAnnullaSel, ButtonRitorna, ButtonChiudi})
        comandi->addWidget(button);
    comandi->addStretch();
    auto* ricerche = new QHBoxLayout;
    ricerche->addLayout(criteri, 1);
    ricerche->addLayout(comandi);

    GridClienti = new TRIVAvod(this);
    GridClienti->setObjectName("GridClienti");
    PanelSelezione = new QWidget(this);
    PanelSelezione->setObjectName("PanelSelezione");
    auto* selezione = new QHBoxLayout(PanelSelezione);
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
    // Hidden means that no selection is active. QueryClientiBeforeOpen and LegaCriteriDiRicerca
    // both test this, so it is settled before Inizializzazione opens the query.
    PanelSelezione->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ricerche);
    layout->addWidget(GridClienti, 1);
    layout->addWidget(PanelSelezione);
    resize(900, 560);

    const auto gestore = [this](QPushButton* button, void (TClientiForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonAttivaSel, &TClientiForm::FrameClientiRicerche1ButtonAttivaSelClick);
    gestore(ButtonAnnullaSel, &TClientiForm::FrameClientiRicerche1ButtonAnnullaSelClick);
    gestore(ButtonAnnullaSelez, &TClientiForm::FrameClientiRicerche1ButtonAnnullaSelClick);
    gestore(ButtonRitorna, &TClientiForm::FrameClientiRicerche1ButtonRitornaClick);
    gestore(ButtonChiudi, &TClientiForm::FrameClientiRicerche1ButtonChiudiClick);
    Inizializzazione();
}

TClientiForm::~TClientiForm() = default;

void TClientiForm::Inizializzazione()
{
    GridClienti->CodiceProgetto = ProgettoClienti;
    GridClienti->SetSituazione(SituazioneGrigliaClienti);
    GridClienti->Utente = hub_->GetNumUser();
    GridClienti->NomeTabella = "CLIENTI";
    QueryClienti.BeforeOpen = [this](DataSet&) { QueryClientiBeforeOpen(); };
    // The grid's appearance is saved as its rows close, but not during a grid search or while the
    // appearance itself is being changed. A Tag that was never set reads as 0.
    QueryClienti.BeforeClose = [this](DataSet& dataSet) {
        if (GridClienti->property("Tag").toInt() == 0 && dataSet.Active() && !GridClienti->ModificaAspettoInCorso)
            GridClienti->SalvaAspettoGriglia();
    };
    GridClienti->OnInizioRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 1); };
    GridClienti->OnFineRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 0); };
    GridClienti->SetSorgenteDati(&QueryClienti);
    // The criteria's values are bound once the grid has added its lines to
    // the statement: a changed text takes new parameters.
    QueryClienti.BeforeOpen = [this, griglia = QueryClienti.BeforeOpen](DataSet& dataSet) {
        // griglia is the hook as it stood after SetSorgenteDati, so this wrapper has to be
        // installed after that call. Binding before griglia runs would be lost, since
        // QueryClientiBeforeOpen replaces the statement.
        griglia(dataSet);
        LegaCriteriDiRicerca();
    };
    GridClienti->TabellaPiccola = true;
    GridClienti->BinDir = hub_->GetV("BinDir");
    GridClienti->SezioneIni = hub_->GetDitta();
    GridClienti->AbilitaRicerca = true;
    // The opening runs the hooks above, which load the grid's appearance, so the grid's project,
    // situation, user and table are set before it.
    QueryClienti.Open();
    CaricaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestraClienti, ProgettoClienti, hub_->IBDatabase1);
}

void TClientiForm::QueryClientiBeforeOpen()
{
    // In a grid search the statement to open is the grid's; rebuilding it here would drop what the
    // user searched for.
    if (GridClienti->property("Tag").toInt() == 1)
        return;
    EditSelezione->clear();
    // The condition gives the statement a WHERE, so that each criterion can follow as a plain AND
    // line.
    QStringList sql {"SELECT * FROM CLIENTI WHERE (CODICE IS NOT NULL)"};
    QString descrizione;
    // The test is isHidden and not isVisible because SettaPerRicercaPI can activate the selection
    // before the dialog is on screen, when isVisible is still false.
    if (!PanelSelezione->isHidden())
        descrizione = AggiungiSQLCriteriDiRicerca(sql);
    QueryClienti.SetSQL(sql);
    EditSelezione->setText(descrizione);
    GridClienti->SQLIniziale = sql;
    GridClienti->CaricaAspettoGriglia();
}

void TClientiForm::LegaCriteriDiRicerca()
{
    // The grid's own searches start from the same lines, so they need the
    // values too. Apostrophes as the stored texts have them.
    if (PanelSelezione->isHidden())
        return;
    const auto lega = [this](const QString& campo, const QString& valore) {
        try {
            QueryClienti.ParamByName(campo).SetString(valore);
        } catch (const DbError&) {
            // A criterion typed after the selection was activated.
        }
    };
    // The tests for empty fields mirror those of AggiungiSQLCriteriDiRicerca, which decide the
    // parameters that exist. The code is matched whole, the others as a part in upper case:
    // "rossi" in MemoRagSoc is bound to RAGSOC as "%ROSSI%".
    if (!EditCodice->text().isEmpty())
        lega("CODICE", ApiceInAccento(EditCodice->text()));
    for (const auto& [edit, campo] : CriteriSimili())
        if (!edit->text().isEmpty())
            lega(campo, "%" + ApiceInAccento(edit->text().toUpper()) + "%");
}

// With code 12 and name "rossi" this adds one line on :CODICE and one on :RAGSOC, and returns
// "CODICE=12;UPPER(RAGSOC) LIKE %ROSSI%;". With no field filled it adds nothing and returns an
// empty text.
QString TClientiForm::AggiungiSQLCriteriDiRicerca(QStringList& sql)
{
    QString descrizione;
    if (!EditCodice->text().isEmpty()) {
        sql << "AND(CODICE=CAST(:CODICE AS VARCHAR(1024)))";
        descrizione += "CODICE=" + EditCodice->text() + ";";
    }
    for (const auto& [edit, campo] : CriteriSimili()) {
        const QString testo = edit->text().toUpper();
        if (testo.isEmpty())
            continue;
        // Cast: a value longer than the column must not fail the statement.
        sql << QString("AND(UPPER(%1) LIKE CAST(:%1 AS VARCHAR(1024)))").arg(campo);
        descrizione += QString("UPPER(%1) LIKE %").arg(campo) + testo + "%;";
    }
    return descrizione;
}

// The column's name is also the name of its parameter, so an entry added here gets both its
// condition and its value.
QList<QPair<QLineEdit*, QString>> TClientiForm::CriteriSimili() const
{
    return {{EditConto, "CONTO"}, {MemoRagSoc, "RAGSOC"}, {EditPI, "PI"}};
}

void TClientiForm::AnnullaCriteriDiRicerca()
{
    for (QLineEdit* edit : {EditCodice, EditConto, MemoRagSoc, EditPI})
        edit->clear();
}

// Without selezione_ the Ritorna button moves the query to the chosen row but does not close the
// dialog.
void TClientiForm::SettaPerRicerca()
{
    selezione_ = true;
    EditCodice->setFocus();
}

void TClientiForm::SettaPerRicercaPI(const QString& partitaIva)
{
    SettaPerRicerca();
    if (!partitaIva.isEmpty()) {
        // The field is filled before the selection is activated, because the statement is built
        // during the reopening that follows.
        EditPI->setText(partitaIva);
        FrameClientiRicerche1ButtonAttivaSelClick();
    }
}

// The close saves the grid's appearance and the opening rebuilds the statement, both through the
// hooks. RecNo is used directly as the grid's row. With an empty code, or one no longer in the
// list, the cursor stays where the opening left it.
void TClientiForm::Riapri(const QString& codice)
{
    QueryClienti.Close();
    QueryClienti.Open();
    if (!codice.isEmpty() && QueryClienti.Locate("CODICE", {codice}))
        GridClienti->setCurrentIndex(GridClienti->model()->index(QueryClienti.RecNo(), 0));
}

void TClientiForm::FrameClientiRicerche1ButtonAttivaSelClick()
{
    PanelSelezione->show();
    Riapri({});
}

void TClientiForm::FrameClientiRicerche1ButtonAnnullaSelClick()
{
    // The code is read before the rows are closed, so that the full list comes back with the same
    // customer current.
    const QString codice = QueryClienti.IsEmpty() ? QString() : QueryClienti.FieldText("CODICE");
    AnnullaCriteriDiRicerca();
    PanelSelezione->hide();
    Riapri(codice);
}

void TClientiForm::FrameClientiRicerche1ButtonRitornaClick()
{
    if (QueryClienti.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun record trovato");
        return;
    }
    // The caller reads the query's row, not the grid's, so the grid's position is carried over
    // first; with no current cell the first row is taken.
    const QModelIndex current = GridClienti->currentIndex();
    QueryClienti.MoveTo(current.isValid() ? current.row() : 0);
    if (!selezione_)
        return;
    if (QueryClienti.FieldText("BLOCCO") == "1") {
        Dialogs().ShowMessage(MessageKind::Warning, "Cliente bloccato");
        return;
    }
    const QString avviso = QueryClienti.FieldText("TESTOSEGNALAZIONE");
    // The notice needs the flag, a text to show and the setting not at "1". Answering no keeps the
    // dialog open for another choice.
    if (QueryClienti.FieldText("SEGNALAZIONE") == "1" && !avviso.isEmpty()
        && hub_->ValoreTabX("AttenuaSegnalazCliRCli", false) != "1") {
        TSegnalazSvegliaForm segnalazione(this);
        segnalazione.LabelAvviso->setText("Segnalazione:\n" + avviso + "\n" + "Proseguire?");
        segnalazione.NotebookSegnalazSveglia->setCurrentIndex(1);
        if (Dialogs().ExecModal(segnalazione) == NoticeNo)
            return;
    }
    accept();
}

void TClientiForm::FrameClientiRicerche1ButtonChiudiClick()
{
    reject();
}

// Both accept and reject end here, so either way saves the grid's appearance and the window's
// position while the window is still shown. The query is left open for the caller to read.
void TClientiForm::done(int result)
{
    RunHandler([this] {
        if (QueryClienti.Active())
            GridClienti->SalvaAspettoGriglia();
        SalvaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestraClienti, ProgettoClienti, hub_->IBDatabase1);
    });
    QDialog::done(result);
}

/*
 * Runs a modal lookup over the PCONTI rows of sub-account type and hands back the code of the
 * chosen row. Opening QueryPConti drives it: the BeforeOpen handlers rebuild the SQL from the
 * filter boxes and bind the values, then the Opened signal selects the current row and fills the
 * detail fields. A changed filter therefore has no effect until the list is closed and reopened.
 * The grid's Tag property is 1 while the grid runs its own search, and the handlers then leave the
 * SQL and the saved layout alone.
 */
#include "masterdata/common/RSottoContoForm.h"

#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "dataservices/DataModuleContabF.h"
#include "framework/RIVAvod.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/PosizioneForm.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_RSottoContoForm.h"

namespace {

constexpr int SituazioneFinestra = 45;
constexpr int SituazioneGriglia = 46;

} // namespace

// The module must not be null, because its hub is read in the initialiser list. This relies on
// modulo_ being declared before hub_ in the class; swapping the two would call HubCell through an
// empty pointer.
TRSottoContoForm::TRSottoContoForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo)
    : QDialog(owner)
    , ui(std::make_unique<Ui::RSottoContoForm>())
    , modulo_(std::move(modulo))
    , hub_(modulo_->HubCell())
{
    ui->setupUi(this);
    setWindowTitle("Ricerche sottoconti - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));

    const std::pair<QToolButton*, QLineEdit*> filtri[] = {{ui->SpeedButtonCodice, ui->EditCodice},
        {ui->SpeedButtonMastro, ui->EditMastro}, {ui->SpeedButtonConto, ui->EditConto},
        {ui->SpeedButtonSottoconto, ui->EditSottoconto}, {ui->SpeedButtonDescrizione, ui->EditDescrizione}};
    for (const auto& [pulsante, filtro] : filtri) {
        connect(pulsante, &QToolButton::clicked, filtro, [filtro] { filtro->setFocus(); });
        if (filtro != ui->EditCodice)
            connect(filtro, &QLineEdit::returnPressed, this, [this] { RunHandler([this] { ButtonAttivaSelezClick(); }); });
    }
    // Enter completes the code before searching, so that the filter uses the chart's own code.
    // Leaving the box completes it too, but without a search.
    connect(ui->EditCodice, &QLineEdit::returnPressed, this, [this] {
        RunHandler([this] {
            CompletaConto();
            ButtonAttivaSelezClick();
        });
    });
    connect(ui->EditCodice, &QLineEdit::editingFinished, this, [this] { RunHandler([this] { CompletaConto(); }); });
    const auto gestore = [this](QPushButton* button, void (TRSottoContoForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ui->ButtonAttivaSelez, &TRSottoContoForm::ButtonAttivaSelezClick);
    gestore(ui->ButtonAnnullaSelez, &TRSottoContoForm::ButtonAnnullaSelezClick);
    gestore(ui->ButtonRitorna, &TRSottoContoForm::ButtonRitornaClick);
    gestore(ui->ButtonChiudi, &TRSottoContoForm::ButtonChiudiClick);
    connect(ui->DBEditNATURA, &QLineEdit::textChanged, this, [this](const QString& natura) {
        QString etichetta;
        modulo_->DecodificaNatConto(natura, etichetta);
        ui->EditNatura->setText(etichetta);
    });

    QueryPConti.SetDatabase(&hub_->IBDatabase1);
    QueryPConti.SetTransaction(&hub_->IBTransaction1);
    TRIVAvod* griglia = ui->GridPConti;
    griglia->CodiceProgetto = modulo_->CodiceProgetto();
    griglia->SetSituazione(modulo_->Situazione(SituazioneGriglia));
    griglia->Utente = hub_->GetNumUser();
    griglia->NomeTabella = "PCONTI";
    griglia->AspettoPredefinito = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"MASTRO", "Mastro"},
        {"CONTO", "Conto"}, {"SOTTOCONTO", "Sottoconto"}};
    QueryPConti.BeforeOpen = [this](DataSet&) { QueryPContiBeforeOpen(); };
    // The layout is saved on an ordinary close only: not during the grid's search, not while the
    // layout is being edited, and not when the data set is already closed.
    QueryPConti.BeforeClose = [griglia](DataSet& dataSet) {
        if (griglia->property("Tag").toInt() == 0 && dataSet.Active() && !griglia->ModificaAspettoInCorso)
            griglia->SalvaAspettoGriglia();
    };
    griglia->OnInizioRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 1); };
    griglia->OnFineRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 0); };
    griglia->SetSorgenteDati(&QueryPConti);
    // The filters' values are bound once the grid has added its own lines.
    QueryPConti.BeforeOpen = [this, precedente = QueryPConti.BeforeOpen](DataSet& dataSet) {
        // QueryPContiBeforeOpen has to run first, through precedente, since it refills valori_ and
        // replaces the SQL whose parameters are bound here.
        precedente(dataSet);
        for (const auto& [nome, valore] : valori_)
            QueryPConti.ParamByName(nome).SetString(valore);
    };
    griglia->TabellaPiccola = true;
    griglia->BinDir = hub_->GetV("BinDir");
    griglia->SezioneIni = hub_->GetDitta();
    griglia->AbilitaRicerca = true;
    connect(griglia->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && QueryPConti.MoveTo(current.row()))
            MostraRigaCorrente();
    });
    connect(&QueryPConti, &DataSet::Opened, this, [this] {
        if (!QueryPConti.IsEmpty())
            ui->GridPConti->setCurrentIndex(ui->GridPConti->model()->index(QueryPConti.RecNo(), 0));
        MostraRigaCorrente();
    });

    // The first opening waits until the handlers are set, as the SQL is only written in
    // BeforeOpen.
    QueryPConti.Open();
    CaricaPosizioneForm(*this, hub_->GetNumUser(), modulo_->Situazione(SituazioneFinestra), modulo_->CodiceProgetto(),
        hub_->IBDatabase1);
}

TRSottoContoForm::~TRSottoContoForm()
{
    // Closing the list saves the user's layout of its grid.
    try {
        // Closed here, while the grid that BeforeClose reads still exists. An exception leaving a
        // destructor would end the program, so a failed save is only logged.
        QueryPConti.Close();
    } catch (const std::exception& error) {
        qWarning("Ricerche sottoconti: grid layout not saved: %s", error.what());
    }
}

// Each filter that holds text adds one AND condition. With 01 in EditMastro the statement gains
// MASTRO CONTAINING :MASTRO and valori_ holds 01 under MASTRO; with no filters only the TIPO
// condition remains. CONTAINING matches anywhere in the column, so 01 also finds 101.
void TRSottoContoForm::QueryPContiBeforeOpen()
{
    // During the grid's own search the statement must not be overwritten. valori_ keeps its
    // content too, so the filters' parameters can still be bound.
    if (ui->GridPConti->property("Tag").toInt() == 1)
        return;
    QStringList sql {"SELECT", "  *", "FROM", "  PCONTI", "WHERE",
        "  TIPO=" + QString::number(modulo_->TipoContoToInt(TTipoConto::Sottoconto))};
    valori_.clear();
    const std::pair<QLineEdit*, const char*> filtri[] = {
        {ui->EditCodice, "CODICE"}, {ui->EditMastro, "MASTRO"}, {ui->EditConto, "CONTO"}, {ui->EditSottoconto, "SOTTOCONTO"}};
    for (const auto& [filtro, colonna] : filtri) {
        if (filtro->text().isEmpty())
            continue;
        sql << "  AND" << QString("  %1 CONTAINING :%1").arg(colonna);
        valori_[colonna] = ApiceInAccento(filtro->text());
    }
    // Descriptions hold the apostrophe as typed or as the acute accent.
    const QString descrizione = ui->EditDescrizione->text();
    if (!descrizione.isEmpty()) {
        sql << "  AND" << "  (" << "    DESCRIZIONE CONTAINING :DESCRIZIONE";
        valori_["DESCRIZIONE"] = descrizione;
        // For dell'anno both spellings are searched, the typed one and the accented one. The
        // brackets keep the OR from bypassing the TIPO condition and the other filters.
        if (descrizione.contains(u'\'')) {
            sql << "    OR" << "    DESCRIZIONE CONTAINING :DESCRIZIONEACCENTO";
            valori_["DESCRIZIONEACCENTO"] = ApiceInAccento(descrizione);
        }
        sql << "  )";
    }
    QueryPConti.SetSQL(sql);
    ui->GridPConti->SQLIniziale = sql;
    ui->GridPConti->CaricaAspettoGriglia();
}

void TRSottoContoForm::MostraRigaCorrente()
{
    const bool riga = QueryPConti.Active() && !QueryPConti.IsEmpty();
    const std::pair<QLineEdit*, const char*> campi[] = {{ui->DBEditCODICE, "CODICE"}, {ui->DBEditMASTRO, "MASTRO"},
        {ui->DBEditCONTO, "CONTO"}, {ui->DBEditSOTTOCONTO, "SOTTOCONTO"}, {ui->DBEditDESCRIZIONE, "DESCRIZIONE"},
        {ui->DBEditNATURA, "NATURA"}};
    for (const auto& [edit, campo] : campi)
        edit->setText(riga ? QueryPConti.FieldText(campo) : QString());
}

void TRSottoContoForm::RiposizionaSuCodice(const QString& codice)
{
    if (!QueryPConti.Active() || !QueryPConti.Locate("CODICE", {codice}))
        return;
    ui->GridPConti->setCurrentIndex(ui->GridPConti->model()->index(QueryPConti.RecNo(), 0));
    MostraRigaCorrente();
}

QString TRSottoContoForm::CodiceSelezionato()
{
    if (!QueryPConti.Active() || QueryPConti.IsEmpty())
        return {};
    // The grid's current row decides, so the data set is moved to it before the code is read.
    const QModelIndex corrente = ui->GridPConti->currentIndex();
    if (corrente.isValid())
        QueryPConti.MoveTo(corrente.row());
    return QueryPConti.FieldText("CODICE");
}

void TRSottoContoForm::CompletaConto()
{
    QString codice = ui->EditCodice->text();
    QString descrizione;
    // DecodificaConto can rewrite codice, which is why the box is set from it. A code it does not
    // recognise stays as typed and still works as a partial filter.
    if (!codice.isEmpty() && modulo_->DecodificaConto(codice, descrizione))
        ui->EditCodice->setText(codice);
}

void TRSottoContoForm::ButtonAttivaSelezClick()
{
    QueryPConti.Close();
    QueryPConti.Open();
}

void TRSottoContoForm::ButtonAnnullaSelezClick()
{
    // Read before the reload, so that the same sub-account can be selected again in the unfiltered
    // list.
    const QString codice = CodiceSelezionato();
    for (QLineEdit* filtro : {ui->EditCodice, ui->EditMastro, ui->EditConto, ui->EditSottoconto, ui->EditDescrizione})
        filtro->clear();
    ButtonAttivaSelezClick();
    if (!codice.isEmpty())
        RiposizionaSuCodice(codice);
}

void TRSottoContoForm::ButtonRitornaClick()
{
    if (!QueryPConti.Active() || QueryPConti.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun sottoconto selezionato");
        return;
    }
    accept();
}

void TRSottoContoForm::ButtonChiudiClick()
{
    reject();
}

// Accepting, rejecting and closing the window all pass through here, so the position is saved
// whatever the result. The query stays open, which lets RicercaSottoconto read the chosen code
// afterwards.
void TRSottoContoForm::done(int result)
{
    RunHandler([this] { FormClose(); });
    QDialog::done(result);
}

void TRSottoContoForm::FormClose()
{
    SalvaPosizioneForm(*this, hub_->GetNumUser(), modulo_->Situazione(SituazioneFinestra), modulo_->CodiceProgetto(),
        hub_->IBDatabase1);
}

void RicercaSottoconto(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, const QString& codiceIniziale,
    QString& codice)
{
    // Cleared first, so every exit without a choice gives an empty code. The caller must pass two
    // separate strings: with one string for both, the initial code would be lost here.
    codice.clear();
    TRSottoContoForm form(owner, std::move(modulo));
    if (!codiceIniziale.isEmpty())
        form.RiposizionaSuCodice(codiceIniziale);
    if (Dialogs().ExecModal(form) == QDialog::Accepted)
        codice = form.CodiceSelezionato();
}

/*
 * Lists the web customers that have no valid accounting code and links the selected one to an ERP
 * customer. The constructor builds the controls, then the initialisation adds absent columns to
 * CLIENTIWEB, hooks the grid to its query and opens the list. The list's SQL is built in the hook
 * that runs before opening, so a refresh just closes and reopens the query. A link goes to the
 * local table and to the shop's MySQL database, and the local side is committed only after the
 * shop's update succeeded. The grid's Tag property is 1 during a search and holds back those
 * hooks.
 */
#include "web/settings/ClientiWebForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "dataservices/DataModuleCliForF.h"
#include "framework/RIVAvod.h"
#include "masterdata/customers/ClientiForm.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "session/PosizioneForm.h"
#include "session/TabXForm.h"
#include "web/settings/ImpoInternetForm.h"
#include "web/import/OrdiniWebForm.h"

namespace {

// These numbers identify the saved window and grid layouts. Loading and saving the window position
// must pass the same pair, or a saved position would not be found again.
constexpr int ProgettoClientiWeb = 201;
constexpr int SituazioneFinestraClientiWeb = 42;
constexpr int SituazioneGrigliaClientiWeb = 43;

// The columns a shop synchronisation writes that older CLIENTIWEB tables lack.
const struct {
    // Name and type are pasted into the ALTER TABLE text, since DDL takes no parameters for them.
    // The name must be in upper case, as Firebird stores unquoted identifiers that way and the
    // lookup compares it exactly.
    const char* nome;
    const char* tipo;
} ColonneAggiunte[] = {{"SDI", "Varchar(7)"}, {"PEC", "Varchar(256)"}, {"NCIVICO", "Varchar(8)"}};

} // namespace

// moduloCliFor must not be null: the hub is taken from it while the members are being initialised.
TClientiWebForm::TClientiWebForm(QWidget* owner, std::shared_ptr<TDataModuleCliForF> moduloCliFor)
    : QWidget(owner, Qt::Window)
    , ADOQuerySource(&ConnessioneWeb)
    , moduloCliFor_(std::move(moduloCliFor))
    , hub_(moduloCliFor_->HubCell())
{
    setObjectName("ClientiWebForm");
    setWindowTitle("Clienti Web - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    const auto pulsante = [this](QPushButton*& button, const char* name, const QString& caption) {
        button = new QPushButton(caption, this);
        button->setObjectName(name);
    };
    pulsante(ButtonRiceviWeb, "ButtonRiceviWeb", "Sincronizza da web");
    pulsante(ButtonNuovoCliente, "ButtonNuovoCliente", "Genera Cliente");
    pulsante(ButtonAssociaCliente, "ButtonAssociaCliente", "Associa Cliente");
    pulsante(ButtonChiudi, "ButtonChiudi", "Chiudi");
    pulsante(Buttonhelp, "Buttonhelp", "Help");
    ButtonAggiorna = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), {}, this);
    ButtonAggiorna->setObjectName("ButtonAggiorna");
    ButtonAggiorna->setToolTip("Aggiorna");

    // "Nessun range" takes position 0, so the position of each later item equals its range number.
    // If NomeRangeClienti2 is empty, position 2 shows "Range 2".
    QStringList ranges {"Nessun range"};
    for (int range = 1; range <= 3; ++range) {
        const QString nome = hub_->ValoreTabX(QString("NomeRangeClienti%1").arg(range), false);
        ranges << (nome.isEmpty() ? QString("Range %1").arg(range) : nome);
    }
    RadioGroupNuovoCliente = new TRadioGroup("Range creazione nuovo cliente", ranges, 2, this);
    RadioGroupNuovoCliente->setObjectName("RadioGroupNuovoCliente");
    CheckBoxEscludi999999 = new QCheckBox("Escludi 999999", this);
    CheckBoxEscludi999999->setObjectName("CheckBoxEscludi999999");
    LabelElab = new QLabel(this);
    LabelElab->setObjectName("LabelElab");
    LabelElab->setStyleSheet("color: teal; font-weight: bold;");
    GridClientiWeb = new TRIVAvod(this);
    GridClientiWeb->setObjectName("GridClientiWeb");

    auto* layout = new QVBoxLayout(this);
    auto* testa = new QHBoxLayout;
    testa->addWidget(ButtonAggiorna);
    testa->addWidget(LabelElab, 1);
    testa->addWidget(CheckBoxEscludi999999);
    layout->addLayout(testa);
    layout->addWidget(GridClientiWeb, 1);
    auto* comandi = new QHBoxLayout;
    comandi->addWidget(RadioGroupNuovoCliente);
    auto* pulsanti = new QVBoxLayout;
    auto* riga1 = new QHBoxLayout;
    for (QPushButton* button : {ButtonRiceviWeb, ButtonNuovoCliente, ButtonAssociaCliente})
        riga1->addWidget(button);
    auto* riga2 = new QHBoxLayout;
    riga2->addStretch(1);
    riga2->addWidget(Buttonhelp);
    riga2->addWidget(ButtonChiudi);
    pulsanti->addLayout(riga1);
    pulsanti->addLayout(riga2);
    comandi->addStretch(1);
    comandi->addLayout(pulsanti);
    layout->addLayout(comandi);
    resize(980, 600);

    // Routes each click through RunHandler, so a new button should be connected with this helper
    // rather than directly to its method.
    const auto gestore = [this](QAbstractButton* button, void (TClientiWebForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonRiceviWeb, &TClientiWebForm::ButtonRiceviWebClick);
    gestore(ButtonNuovoCliente, &TClientiWebForm::ButtonNuovoClienteClick);
    gestore(ButtonAssociaCliente, &TClientiWebForm::ButtonAssociaClienteClick);
    gestore(ButtonAggiorna, &TClientiWebForm::ButtonAggiornaClick);
    // The grid runs F5, F6, F8 and F9 itself; the form adds the refresh.
    FormCharacterKey(this, Qt::Key_Plus, Qt::AltModifier, [this] { ButtonAggiornaClick(); });
    gestore(Buttonhelp, &TClientiWebForm::ButtonhelpClick);
    gestore(CheckBoxEscludi999999, &TClientiWebForm::CheckBoxEscludi999999Click);
    // Goes through close() so that the button and the window's own close control both reach
    // closeEvent, where the settings are saved.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
    Inizializzazione();
}

TClientiWebForm::~TClientiWebForm() = default;

void TClientiWebForm::CaricaIcona()
{
    const QString icon = ProgramFolder() + "Grafica/VELMODOC.ICO";
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));
}

// Prepares the data side in a fixed order: columns first, then the grid and its hooks, then the
// saved settings, and the query last, because opening it fires the hooks and they read the grid
// and the check box.
void TClientiWebForm::Inizializzazione()
{
    CaricaIcona();
    QueryAux1.SetDatabase(&hub_->IBDatabase1);
    QueryAux1.SetTransaction(&hub_->IBTransaction1);
    QueryClientiWeb.SetDatabase(&hub_->IBDatabase1);
    QueryClientiWeb.SetTransaction(&hub_->IBTransaction1);

    // Columns added by later versions of the shop link. Only a missing
    // column is added: a failed DDL statement would stay pending on the
    // main transaction until its commit.
    for (const auto& colonna : ColonneAggiunte) {
        // Firebird's system table holds one row per table column, so a count of 0 means the column
        // has to be added.
        QueryAux1.SetSQL(QStringList {"SELECT COUNT(*) AS TOT FROM RDB$RELATION_FIELDS",
            "WHERE RDB$RELATION_NAME='CLIENTIWEB' AND RDB$FIELD_NAME=:CAMPO"});
        QueryAux1.ParamByName("CAMPO").SetString(colonna.nome);
        QueryAux1.Open();
        const bool presente = QueryAux1.FieldByName("TOT").AsInteger() > 0;
        QueryAux1.Close();
        if (presente)
            continue;
        try {
            QueryAux1.SetSQL(QString("ALTER TABLE CLIENTIWEB ADD %1 %2").arg(colonna.nome, colonna.tipo));
            QueryAux1.ExecQuery();
            // Committing column by column keeps the ones already added when a later one fails. A
            // failure is logged and rolled back, and the window still opens.
            hub_->IBTransaction1.CommitRetaining();
        } catch (const std::exception& error) {
            qWarning("CLIENTIWEB: column %s not added: %s", colonna.nome, error.what());
            hub_->IBTransaction1.RollbackRetaining();
        }
    }

    GridClientiWeb->CodiceProgetto = ProgettoClientiWeb;
    GridClientiWeb->SetSituazione(SituazioneGrigliaClientiWeb);
    GridClientiWeb->NomeTabella = "CLIENTIWEB";
    GridClientiWeb->Utente = hub_->GetNumUser();
    QueryClientiWeb.BeforeOpen = [this](DataSet&) { QueryClientiWebBeforeOpen(); };
    // Saves the grid layout whenever the list is about to close, except during a search or while
    // the layout itself is being edited. A Tag that was never set reads as 0, so the first close
    // counts as a normal one.
    QueryClientiWeb.BeforeClose = [this](DataSet& dataSet) {
        if (GridClientiWeb->property("Tag").toInt() == 0 && dataSet.Active() && !GridClientiWeb->ModificaAspettoInCorso)
            GridClientiWeb->SalvaAspettoGriglia();
    };
    GridClientiWeb->OnInizioRicerca = [this](TRIVAvod&) { GridClientiWebInizioRicerca(); };
    GridClientiWeb->OnFineRicerca = [this](TRIVAvod&) { GridClientiWebFineRicerca(); };
    GridClientiWeb->SetSorgenteDati(&QueryClientiWeb);
    GridClientiWeb->TabellaPiccola = true;
    GridClientiWeb->BinDir = hub_->GetV("BinDir");
    GridClientiWeb->SezioneIni = hub_->GetDitta();
    GridClientiWeb->AbilitaRicerca = true;

    const QString range = hub_->ValoreTabX("RANGECLIENTIWEB", true);
    // A stored "2" selects position 2, which is range 2; an empty or different value falls back to
    // 0, no range.
    RadioGroupNuovoCliente->SetItemIndex(range == "1" || range == "2" || range == "3" ? range.toInt() : 0);
    // Must come before Open, because the SQL depends on this box. setChecked does not emit
    // clicked, so the handler that reopens the query is not triggered here.
    CheckBoxEscludi999999->setChecked(hub_->ValoreTabX("Ignora999999", true) == "1");
    QueryClientiWeb.Open();
    CaricaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestraClientiWeb, ProgettoClientiWeb, hub_->IBDatabase1);
}

// Selects web customers whose accounting code is null or names no row in CLIENTI. During a search
// it returns at once, so the SQL already in the query is opened unchanged.
void TClientiWebForm::QueryClientiWebBeforeOpen()
{
    if (GridClientiWeb->property("Tag").toInt() == 1)
        return;
    QStringList sql {"SELECT *", "FROM CLIENTIWEB", "WHERE (((CODICECONTABILE IS NULL)", "OR(CODICECONTABILE NOT IN",
        "(SELECT CODICE FROM CLIENTI)))"};
    // Without this clause a row with code 999999 is listed only if CLIENTI has no such customer;
    // with it the row is listed in both cases. The outer bracket of the WHERE is still open here
    // and is closed by the ")" added after it.
    if (!CheckBoxEscludi999999->isChecked())
        sql << "OR(CODICECONTABILE='999999')";
    sql << ")";
    QueryClientiWeb.SetSQL(sql);
    GridClientiWeb->SQLIniziale = sql;
    GridClientiWeb->CaricaAspettoGriglia();
}

void TClientiWebForm::GridClientiWebInizioRicerca()
{
    GridClientiWeb->setProperty("Tag", 1);
}

void TClientiWebForm::GridClientiWebFineRicerca()
{
    GridClientiWeb->setProperty("Tag", 0);
}

void TClientiWebForm::CheckBoxEscludi999999Click()
{
    // Reopening is enough to apply the new state, because the hook before opening reads the check
    // box again.
    QueryClientiWeb.Close();
    QueryClientiWeb.Open();
}

// Moves the query to the grid's current row before reading, so the value belongs to the row the
// user sees selected. With no current row the query's own record is used; a closed or empty list
// gives an empty string, which callers must test for.
QString TClientiWebForm::ValoreCorrente(const QString& campo)
{
    if (!QueryClientiWeb.Active() || QueryClientiWeb.IsEmpty())
        return {};
    const QModelIndex current = GridClientiWeb->currentIndex();
    QueryClientiWeb.MoveTo(current.isValid() ? current.row() : QueryClientiWeb.RecNo());
    return QueryClientiWeb.FieldText(campo);
}

// Reopens the list in a new transaction and tries to return to the same customer. Uncommitted work
// on IBTransaction1 is discarded, so callers have to commit or roll back their own changes first.
void TClientiWebForm::ButtonAggiornaClick()
{
    // Must be read before the query closes, or there would be no row to read it from.
    const QString codice = ValoreCorrente("CODICE");
    QueryClientiWeb.Close();
    if (hub_->IBTransaction1.Active())
        hub_->IBTransaction1.Rollback();
    hub_->IBTransaction1.StartTransaction();
    QueryClientiWeb.Open();
    // Searches by code because row numbers can shift after the reload. A customer that has just
    // been linked may have left the list, and then no row is selected.
    if (!codice.isEmpty() && QueryClientiWeb.Locate("CODICE", {codice.toLongLong()}))
        GridClientiWeb->setCurrentIndex(GridClientiWeb->model()->index(QueryClientiWeb.RecNo(), 0));
}

// Decides which shop schema AggiornaCodiceContabile writes to: the users table when true,
// jos_comprofiler otherwise.
bool TClientiWebForm::NegozioProprio()
{
    const int modo = StrToInt(hub_->ValoreTabX("WEBMODOORDINI", true));
    return modo == 1 || modo == 9;
}

// Reads the four connection settings and stops at the first empty one with its own warning, so the
// user is told about one absent setting at a time.
bool TClientiWebForm::EseguiConnessioneMySQL()
{
    const struct {
        const char* chiave;
        const char* avviso;
    } impostazioni[] = {
        {"HOSTDB", "Immettere l' Host del Database nelle impostazioni Web"},
        {"USERDB", "Immettere la Username del Database nelle impostazioni Web"},
        {"PWDDB", "Immettere la Password del Database nelle impostazioni Web"},
        {"JOOMLADB", "Immettere il Database Joomla nelle impostazioni Web"},
    };
    QStringList valori;
    for (const auto& impostazione : impostazioni) {
        valori << hub_->ValoreTabX(impostazione.chiave, true);
        if (valori.last().isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Warning, impostazione.avviso);
            return false;
        }
    }
    try {
        ADOQuerySource.Close();
        ConnessioneWeb.Close();
        // The positions follow the table above: 0 host, 3 database, 1 user, 2 password. Reordering
        // or inserting an entry there means changing these indexes as well.
        ConnessioneWeb.SetConnectionString(StringaConnessioneNegozio(valori[0], valori[3], valori[1], valori[2]));
        return true;
    } catch (const std::exception&) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore durante la connessione al DB Web");
        return false;
    }
}

void TClientiWebForm::ButtonAssociaClienteClick()
{
    if (!EseguiConnessioneMySQL())
        return;
    QString codice;
    {
        TClientiForm clienti(this, hub_);
        // With a VAT number on the web customer the customer form starts from a search for it;
        // without one it opens for a general search.
        const QString partitaIva = ValoreCorrente("PI");
        if (partitaIva.isEmpty())
            clienti.SettaPerRicerca();
        else
            clienti.SettaPerRicercaPI(partitaIva);
        // Closed without a choice: nothing to link (an empty code would
        // reach the shop's user record).
        if (Dialogs().ExecModal(clienti) != QDialog::Accepted)
            return;
        // Copied out while the customer form is alive, since its query is destroyed with it at the
        // end of this block.
        codice = clienti.QueryClienti.FieldText("CODICE");
    }
    AggiornaCodiceContabile(codice);
}

// Links the selected web customer to the given ERP code in both databases and returns whether both
// updates went through. The local update stays uncommitted while the shop is written, so a failure
// there can still be undone here.
bool TClientiWebForm::AggiornaCodiceContabile(const QString& codice)
{
    const QString codiceWeb = ValoreCorrente("CODICE");
    if (codiceWeb.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: nessun cliente web selezionato");
        return false;
    }
    // QueryAux1 is shared by several steps of this form, so it is closed before its SQL is
    // replaced.
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"SELECT CODICE FROM CLIENTI", "WHERE CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetString(codice);
    QueryAux1.Open();
    const bool esiste = !QueryAux1.Eof();
    QueryAux1.Close();
    if (!esiste) {
        // Linking a code that names no customer would hand the shop a
        // dangling code: nothing is written.
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: impostato codice cliente inesistente");
        ButtonAggiornaClick();
        return false;
    }

    bool riuscito = true;
    QueryAux1.SetSQL("UPDATE CLIENTIWEB SET CODICECONTABILE=:CODICECONTABILE WHERE CODICE=:CODICE");
    QueryAux1.ParamByName("CODICECONTABILE").SetString(codice);
    QueryAux1.ParamByName("CODICE").SetInt64(codiceWeb.toLongLong());
    try {
        QueryAux1.ExecQuery();
    } catch (const std::exception&) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore durante l'aggiornamento della tabella clienti.");
        TOrdineWebForm::SalvaSqlWeb("errore.sql", QueryAux1);
        // The flag is lowered instead of returning, so the rollback and the refresh at the end
        // still run.
        riuscito = false;
    }

    // The shop only follows a link the ERP side took.
    if (riuscito) {
        ADOQuerySource.Close();
        // The two schemas differ in table, key and code column. The users table also gets
        // acquisitoContab=1, and the help text describes the synchronisation as reading users
        // where that flag is 0, so a linked user is no longer picked up as new.
        if (NegozioProprio())
            ADOQuerySource.SetSQL("UPDATE users SET codiceContabile=:CODICE, acquisitoContab=1, dataAcquisizioneContab=NOW()  WHERE id=:ID");
        else
            ADOQuerySource.SetSQL("UPDATE jos_comprofiler SET cb_codicecontabile=:CODICE WHERE user_id=:ID");
        ADOQuerySource.ClearParams();
        ADOQuerySource.SetParam("CODICE", codice);
        // CLIENTIWEB.CODICE doubles as the shop's user id, so the same number selects the row on
        // both sides.
        ADOQuerySource.SetParam("ID", codiceWeb.toLongLong());
        try {
            ADOQuerySource.ExecSQL();
        } catch (const std::exception&) {
            TOrdineWebForm::SalvaSqlWeb("erroreADO.sql", ADOQuerySource.Text());
            Dialogs().ShowMessage(MessageKind::Error, "Impossibile aggiornare codice contabile su internet " + ADOQuerySource.Text());
            riuscito = false;
        }
    }

    // The local commit waits for the shop's answer. If the shop's update throws, the rollback
    // removes the local code and the customer remains unlinked in CLIENTIWEB.
    if (riuscito) {
        hub_->IBTransaction1.CommitRetaining();
        Dialogs().ShowMessage(MessageKind::Information, "Cliente Web Aggiornato correttamente!");
    } else {
        hub_->IBTransaction1.RollbackRetaining();
    }
    // Runs after the commit or rollback, because the refresh ends the main transaction.
    ButtonAggiornaClick();
    return riuscito;
}

QString TClientiWebForm::TestoAiuto()
{
    // Neighbouring literals without a comma between them join into one line, as in the long
    // SELECT; a comma starts a new line. The text is fixed, so a change to the link update in
    // AggiornaCodiceContabile has to be repeated here by hand.
    return QStringList {
        "Pulsante Sincronizza da web",
        "cerca ultima data aggiornamento tabella CLIENTIWEB campo DATAAGGIORNAMENTO",
        "esegue questa query mysql per recuperare nuovi utenti",
        "SELECT id user_id, nome cb_nome, cognome cb_cognome, ragioneSociale cb_ragionesociale, indirizzo cb_indirizzo, "
        "cap cb_cap, citta cb_citta, provincia cb_provincia, nazione cb_nazione, email email,",
        "telefono cb_telefono, fax cb_fax, PIVA cb_partitaiva, CF cb_cf, classificazione1 cb_classificazione1, "
        "codiceContabile cb_codicecontabile, codiceAgenteContabile cb_codiceagentecontabile,IFNULL(updated_at,'') AS lastupdatedate,",
        "sdi, pec, ncivico",
        "FROM users",
        "WHERE acquisitoContab=0 AND status>=0",
        "e inserisce i nuovi utenti nella tabella CLIENTIWEB",
        "",
        "Pulsante Associa Cliente",
        "Imposta il codice contabile inserito nel campo CODICECONTABILE della tabella CLIENTIWEB del record selezionato",
        "Imposta il campo codiceContabile della tabella users mysql con il codice contabile inserito e setta flag "
        "acquisitoContab=1 e dataAcquisizioneContab alla data corrente",
        "Pulsante Genera cliente",
        "Genera un nuovo codice cliente velmora in base al range selezionato",
        "crea il nuovo cliente velmora (tabella CLIENTI) leggendo i dati dal record selezionato (tabella CLIENTIWEB)",
    }.join("\r\n");
}

void TClientiWebForm::ButtonhelpClick()
{
    Dialogs().ShowMessage(MessageKind::Information, TestoAiuto());
}

// Stores what the next opening reads back: the check box as "1" or "0", the grid layout and the
// window position. The layout is skipped during a search, as in the hook that runs before the
// query closes.
void TClientiWebForm::FormClose()
{
    hub_->SettaValoreTabX("Ignora999999", CheckBoxEscludi999999->isChecked() ? "1" : "0", true);
    if (QueryClientiWeb.Active() && GridClientiWeb->property("Tag").toInt() == 0)
        GridClientiWeb->SalvaAspettoGriglia();
    SalvaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestraClientiWeb, ProgettoClientiWeb, hub_->IBDatabase1);
}

void TClientiWebForm::closeEvent(QCloseEvent* event)
{
    RunHandler([this] { FormClose(); });
    event->accept();
    // In this case the form disposes of itself. The queries are closed first because they point
    // into the hub's database and transaction, and resetting the shared pointers may release the
    // last reference to them. Closing the list also fires its layout hook, which still needs the
    // grid.
    if (ApertoDaEntryPoint) {
        QueryClientiWeb.Close();
        QueryAux1.Close();
        ADOQuerySource.Close();
        moduloCliFor_.reset();
        hub_.reset();
        // Deletion is put off to the event loop, since the form is still inside its own close
        // event.
        deleteLater();
    }
}

/*
 * Runs a window with two pages: the list of due-date inquiries, and the session in which the
 * instalments of one inquiry are edited. Each page pairs a grid on a query with a browsing and an
 * editing frame; the mode methods choose the frame and lock the grid during editing. Outside a
 * grid search, opening a query rebuilds its statement from the form's state, so a refresh is a
 * close followed by an open, after which the row is found again by its code. Both queries share
 * the hub's transaction.
 */
#include "duedates/form/IntScadForm.h"

#include <QFile>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/form/IntScadStampa.h"
#include "duedates/form/MailScadCli.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "duedates/frames/EditaScadEdit2Frame.h"
#include "duedates/frames/IntScadEdit1Frame.h"
#include "duedates/frames/IntScadEdit2Frame.h"
#include "duedates/frames/ScadenzeControlli.h"
#include "framework/FormatoCampi.h"
#include "framework/RIVAvod.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/PosizioneForm.h"
#include "session/TabXForm.h"

namespace {

// Cells of the session list: the rows coloured by their state (members of a
// grouping red, paid lime, unpaid bills yellow, issued payment requests the
// desktop's colour) and the amounts as the session shows them.
class CelleSessione final : public FormatoCampi {
public:
    CelleSessione(DataSet& lista, TRIVAvod& griglia)
        : FormatoCampi(&griglia)
        , lista_(lista)
    {
        for (const char* campo : {"IMPORTORATA", "IMPORTODOCUMENTO"})
            Imposta(campo, MascheraImportoSessione);
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        FormatoCampi::initStyleOption(option, index);
        // A closed list, or a row beyond those the dataset knows so far, has no values to judge,
        // so the cell keeps its normal look.
        if (!lista_.Active() || index.row() >= lista_.RowsKnown())
            return;
        const auto intero = [&](const char* colonna) {
            // A column the list does not have counts as 0, so it never colours the row.
            const int campo = lista_.FieldIndex(colonna);
            return campo < 0 ? 0 : lista_.Value(index.row(), campo).toInt();
        };
        QColor sfondo = option->palette.color(QPalette::Base);
        // The first match wins: a member of a grouping that is also paid is red and not lime.
        // PAGATO 1 and 3 both count as paid and 2 as unpaid; an issued request shows just on rows
        // with none of these states.
        if (intero("RAGGRUPPATO") > 0)
            sfondo = Qt::red;
        else if (const int pagato = intero("PAGATO"); pagato == 1 || pagato == 3)
            sfondo = QColor(0, 255, 0);
        else if (pagato == 2)
            sfondo = Qt::yellow;
        else if (intero("EMESSARICHIESTAPAGAMENTO") > 0)
            sfondo = option->palette.color(QPalette::Window).darker(115);
        option->backgroundBrush = sfondo;
        // The text is fixed to black because the state colours do not follow the theme, and a
        // theme's light text would be hard to read on them.
        option->palette.setColor(QPalette::Text, Qt::black);
    }

private:
    DataSet& lista_;
};

// The grid's search runs on the list's query: while it does, the form's
// handlers leave the statement alone.
bool GrigliaInRicerca(const TRIVAvod* griglia)
{
    // The grids' search callbacks set this property to 1 and 0. Before the first search it does
    // not exist, and an invalid QVariant converts to 0, so the answer is false.
    return griglia->property("Tag").toInt() == 1;
}

} // namespace

// hub is moved into hub_, so the later initialisers use hub_, as the parameter is empty by then.
// Module, queries and Sessione are built on hub_, and Sessione on modulo_ too; since C++
// initialises members in their order of declaration, the class has to declare these two first.
TIntScadForm::TIntScadForm(QWidget* owner, bool storico, unsigned char tipo, std::shared_ptr<TTabXForm> hub)
    : QDialog(owner)
    , hub_(std::move(hub))
    , modulo_(std::make_unique<TDataModuleViduRozF>(hub_))
    , storico_(storico)
    , tipo_(tipo)
    , NotebookIntScad(new QStackedWidget(this))
    , IntScad_Notebook(new QStackedWidget(this))
    , EditaScad_Notebook(new QStackedWidget(this))
    , IntScad_Grid(new TRIVAvod(this))
    , EditaScad_Grid(new TRIVAvod(this))
    , IntScad_Query(&hub_->IBDatabase1, &hub_->IBTransaction1)
    , EditaScad_Query(&hub_->IBDatabase1, &hub_->IBTransaction1)
    , FrameIntScadEdit1_1(new TIntScadEdit1Frame(this))
    , FrameIntScadEdit2_1(new TIntScadEdit2Frame(this))
    , FrameEditaScadEdit1_1(new TEditaScadEdit1Frame(this))
    , FrameEditaScadEdit2_1(new TEditaScadEdit2Frame(this))
    , Sessione(*hub_, *modulo_, tipo, storico)
{
    NotebookIntScad->setObjectName("NotebookIntScad");
    IntScad_Notebook->setObjectName("IntScad_Notebook");
    EditaScad_Notebook->setObjectName("EditaScad_Notebook");
    IntScad_Grid->setObjectName("IntScad_Grid");
    EditaScad_Grid->setObjectName("EditaScad_Grid");
    FrameIntScadEdit1_1->setObjectName("FrameIntScadEdit1_1");
    FrameIntScadEdit2_1->setObjectName("FrameIntScadEdit2_1");
    FrameEditaScadEdit1_1->setObjectName("FrameEditaScadEdit1_1");
    FrameEditaScadEdit2_1->setObjectName("FrameEditaScadEdit2_1");

    // Builds one page, with its notebook above its grid. The order of the calls gives the page
    // numbers, 0 for the inquiries and 1 for the session, on which SettaPagina and done depend.
    const auto pagina = [this](const char* nome, QStackedWidget* notebook, TRIVAvod* griglia) {
        auto* pagina = new QWidget(NotebookIntScad);
        pagina->setObjectName(nome);
        auto* layout = new QVBoxLayout(pagina);
        // The frames keep their height; the list takes what is left.
        notebook->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        layout->addWidget(notebook);
        layout->addWidget(griglia, 1);
        NotebookIntScad->addWidget(pagina);
    };
    pagina("IntScad", IntScad_Notebook, IntScad_Grid);
    pagina("EditaScad", EditaScad_Notebook, EditaScad_Grid);
    IntScad_Notebook->addWidget(FrameIntScadEdit1_1);
    IntScad_Notebook->addWidget(FrameIntScadEdit2_1);
    EditaScad_Notebook->addWidget(FrameEditaScadEdit1_1);
    EditaScad_Notebook->addWidget(FrameEditaScadEdit2_1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NotebookIntScad);
    resize(1180, 980);

    const auto gestore = [this](QPushButton* pulsante, void (TIntScadForm::*handler)()) {
        connect(pulsante, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(FrameIntScadEdit1_1->ButtonNuovo, &TIntScadForm::FrameIntScadEdit1_1ButtonNuovoClick);
    gestore(FrameIntScadEdit1_1->ButtonEdit, &TIntScadForm::FrameIntScadEdit1_1ButtonEditClick);
    gestore(FrameIntScadEdit1_1->ButtonElimina, &TIntScadForm::FrameIntScadEdit1_1ButtonEliminaClick);
    gestore(FrameIntScadEdit1_1->ButtonAggiorna, &TIntScadForm::IntScad_Aggiorna);
    gestore(FrameIntScadEdit1_1->ButtonEditaScadenze, &TIntScadForm::FrameIntScadEdit1_1ButtonEditaScadenzeClick);
    gestore(FrameIntScadEdit1_1->ButtonEsporta, &TIntScadForm::FrameIntScadEdit1_1ButtonEsportaClick);
    gestore(FrameIntScadEdit1_1->ButtonStoricizza, &TIntScadForm::FrameIntScadEdit1_1ButtonStoricizzaClick);
    connect(FrameIntScadEdit1_1->ButtonStampa, &QPushButton::clicked, this,
        [this] { RunHandler([this] { TIntScadStampa(*this).FrameIntScadEdit1_1ButtonStampaClick(); }); });
    connect(FrameIntScadEdit1_1->ButtonSegnalazioniMail, &QPushButton::clicked, this,
        [this] { RunHandler([this] { SegnalazioniMail(*this); }); });
    // reject ends in the form's done, as Escape and the window's close button do, so this button
    // is subject to the same checks on unfinished edits.
    connect(FrameIntScadEdit1_1->ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    gestore(FrameIntScadEdit2_1->ButtonMemorizza, &TIntScadForm::FrameIntScadEdit2_1ButtonMemorizzaClick);
    gestore(FrameIntScadEdit2_1->ButtonAnnulla, &TIntScadForm::FrameIntScadEdit2_1ButtonAnnullaClick);
    gestore(FrameEditaScadEdit1_1->ButtonChiudi, &TIntScadForm::FrameEditaScadEdit1_1ButtonChiudiClick);
    gestore(FrameEditaScadEdit1_1->ButtonEdit, &TIntScadForm::FrameEditaScadEdit1_1ButtonEditClick);
    gestore(FrameEditaScadEdit2_1->ButtonMemorizza, &TIntScadForm::FrameEditaScadEdit2_1ButtonMemorizzaClick);
    gestore(FrameEditaScadEdit2_1->ButtonAnnulla, &TIntScadForm::FrameEditaScadEdit2_1ButtonAnnullaClick);
    gestore(FrameEditaScadEdit1_1->ButtonTuttoRichiesta, &TIntScadForm::FrameEditaScadEdit1_1ButtonTuttoRichiestaClick);
    gestore(FrameEditaScadEdit1_1->ButtonTuttoPagato, &TIntScadForm::FrameEditaScadEdit1_1ButtonTuttoPagatoClick);
    gestore(FrameEditaScadEdit1_1->ButtonSegnaViduRozata, &TIntScadForm::FrameEditaScadEdit1_1ButtonSegnaViduRozataClick);
    gestore(FrameEditaScadEdit1_1->ButtonRaggruppa, &TIntScadForm::FrameEditaScadEdit1_1ButtonRaggruppaClick);
    gestore(FrameEditaScadEdit1_1->ButtonRagruppaTutto, &TIntScadForm::FrameEditaScadEdit1_1ButtonRagruppaTuttoClick);
    gestore(FrameEditaScadEdit1_1->ButtonEditaBanche, &TIntScadForm::FrameEditaScadEdit1_1ButtonEditaBancheClick);
    gestore(FrameEditaScadEdit1_1->ButtonProponiNsBanca, &TIntScadForm::FrameEditaScadEdit1_1ButtonProponiNsBancaClick);
    gestore(FrameEditaScadEdit1_1->ButtonContabilizzaPagato, &TIntScadForm::FrameEditaScadEdit1_1ButtonContabilizzaPagatoClick);
    gestore(FrameEditaScadEdit1_1->ButtonSegnaInsoluto, &TIntScadForm::FrameEditaScadEdit1_1ButtonSegnaInsolutoClick);
    gestore(FrameEditaScadEdit1_1->ButtonContabilizzaInsoluto, &TIntScadForm::FrameEditaScadEdit1_1ButtonContabilizzaInsolutoClick);
    gestore(FrameEditaScadEdit1_1->ButtonSegnaPagInsoluto, &TIntScadForm::FrameEditaScadEdit1_1ButtonSegnaPagInsolutoClick);
    gestore(FrameEditaScadEdit1_1->ButtonContabPagInsoluto, &TIntScadForm::FrameEditaScadEdit1_1ButtonContabPagInsolutoClick);
    gestore(FrameEditaScadEdit1_1->ButtonContabilizzaDistinta, &TIntScadForm::FrameEditaScadEdit1_1ButtonContabilizzaDistintaClick);
    gestore(FrameEditaScadEdit1_1->ButtonGiroEffettiBanca, &TIntScadForm::FrameEditaScadEdit1_1ButtonGiroEffettiBancaClick);

    Inizializzazione();
}

TIntScadForm::~TIntScadForm() = default;

void TIntScadForm::CaricaIcona()
{
    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));
}

// Brings the form into its starting state. The order counts: the handlers that build the
// statements are set before a list is opened, and each frame gets its hub, module and source
// before its own Inizializza is called.
void TIntScadForm::Inizializzazione()
{
    CaricaIcona();
    idRistretto_.clear();
    chiudiConSessione_ = false;

    // Profile table, caption side and situations (window, profile grid,
    // session grid) by side and history mode.
    const bool clienti = tipo_ == ScadenzeClienti;
    tabella_ = storico_ ? (clienti ? "STOSCACLIT" : "STOSCAFORT") : (clienti ? "INTSCAC" : "INTSCAF");
    // Each combination takes three consecutive numbers: the history uses 25 to 27 for customers
    // and 28 to 30 for suppliers, the normal mode 31 to 33 and 34 to 36. For customers outside the
    // history the window thus gets 31, the profile grid 32 and the session grid 33.
    const int base = storico_ ? (clienti ? 25 : 28) : (clienti ? 31 : 34);
    for (int n = 0; n < 3; ++n)
        situazioni_[n] = base + n;
    setWindowTitle(QString(storico_ ? "Storico interrogazioni scadenze " : "Interrogazioni scadenze ")
        + (clienti ? "clienti" : "fornitori") + " - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());

    const auto griglia = [this](TRIVAvod* griglia, QueryDataSet& lista, int situazione, const QString& tabella) {
        griglia->CodiceProgetto = modulo_->CodiceProgetto();
        griglia->Utente = hub_->GetNumUser();
        griglia->SetSituazione(situazione);
        griglia->NomeTabella = tabella;
        // The two callbacks keep the Tag that GrigliaInRicerca reads. Without them the BeforeOpen
        // handlers would replace the statement of a running search with the full one.
        griglia->OnInizioRicerca = [](TRIVAvod& g) { g.setProperty("Tag", 1); };
        griglia->OnFineRicerca = [](TRIVAvod& g) { g.setProperty("Tag", 0); };
        griglia->SetSorgenteDati(&lista);
        griglia->TabellaPiccola = true;
        griglia->BinDir = hub_->GetV("BinDir");
        griglia->SezioneIni = hub_->GetDitta();
        griglia->AbilitaRicerca = true;
    };
    // The grid's own handlers run after the form has rebuilt the statement.
    IntScad_Query.BeforeOpen = [this](DataSet&) { IntScad_QueryBeforeOpen(); };
    IntScad_Query.BeforeClose = [this](DataSet&) { IntScad_QueryBeforeClose(); };
    griglia(IntScad_Grid, IntScad_Query, SituazioneGrigliaInterrogazioni(), tabella_);
    IntScad_Grid->AspettoPredefinito = {{"TITOLO", "Titolo"}, {"DATASTAMPA", "Data stampa"},
        {"DATASCADENZAINIZIALE", "Scadenza dal"}, {"DATASCADENZAFINALE", "Scadenza al"},
        {"DATADOCUMENTOINIZIALE", "Documento dal"}, {"DATADOCUMENTOFINALE", "Documento al"},
        {"CODICECLIFOR", clienti ? "Cod. Cliente" : "Cod. Fornitore"}};
    EditaScad_Query.BeforeOpen = [this](DataSet&) { EditaScad_QueryBeforeOpen(); };
    EditaScad_Query.BeforeClose = [this](DataSet&) { EditaScad_QueryBeforeClose(); };
    griglia(EditaScad_Grid, EditaScad_Query, SituazioneGrigliaSessione(), "EDITASCA");
    EditaScad_Grid->AspettoPredefinito = {{"DATASCADENZA", "Data scad."}, {"CODICEPERSONA", "Codice"},
        {"IMPORTORATA", "Importo rata"}, {"DATADOCUMENTO", "Data doc."}, {"NUMERODOCUMENTO", "N. doc."},
        {"NUMERORATA", "N. rata"}, {"TOTALERATE", "Tot. rate"}, {"TIPOPAGAMENTO", "Tipo pag."},
        {"DESCRIZIONEBANCA", "Banca d'appoggio"}, {"PAGATO", "Pagato"}, {"EMESSARICHIESTAPAGAMENTO", "Emessa"},
        {"CONTABILIZZATO", "Contabilizzato"}, {"NOTE", "Note"}};
    EditaScad_Grid->setItemDelegate(new CelleSessione(EditaScad_Query, *EditaScad_Grid));

    // The frames follow the current row of their list.
    const auto segui = [](TRIVAvod* griglia, DataSet& lista, std::function<void()> mostra) {
        // The dataset is moved first and the frame refreshed second, since the frame shows the
        // dataset's current row. An invalid index moves nothing but still refreshes the frame.
        QObject::connect(griglia->selectionModel(), &QItemSelectionModel::currentRowChanged, griglia,
            [&lista, mostra](const QModelIndex& corrente) {
                if (corrente.isValid())
                    lista.MoveTo(corrente.row());
                mostra();
            });
        // After an opening the first row becomes current. mostra is also called directly, because
        // an empty list brings no new current row and the frame could go on showing the former
        // record.
        QObject::connect(&lista, &DataSet::Opened, griglia, [griglia, &lista, mostra] {
            if (!lista.IsEmpty())
                griglia->setCurrentIndex(griglia->model()->index(0, 0));
            mostra();
        });
    };
    segui(IntScad_Grid, IntScad_Query, [this] { FrameIntScadEdit1_1->MostraRecord(); });
    segui(EditaScad_Grid, EditaScad_Query, [this] { FrameEditaScadEdit1_1->MostraRecord(); });

    FrameIntScadEdit1_1->Hub = hub_;
    FrameIntScadEdit1_1->Modulo = modulo_.get();
    FrameIntScadEdit1_1->Sorgente = &IntScad_Query;
    FrameIntScadEdit1_1->Tipo = tipo_;
    FrameIntScadEdit1_1->Storico = storico_;
    FrameIntScadEdit1_1->Inizializza();
    FrameIntScadEdit2_1->Hub = hub_;
    FrameIntScadEdit2_1->Modulo = modulo_.get();
    FrameIntScadEdit2_1->Sorgente = &IntScad_Query;
    FrameIntScadEdit2_1->Tipo = tipo_;
    FrameIntScadEdit2_1->NomeTabella = tabella_;
    FrameIntScadEdit2_1->Inizializza();
    FrameEditaScadEdit1_1->Hub = hub_;
    FrameEditaScadEdit1_1->Modulo = modulo_.get();
    FrameEditaScadEdit1_1->Sorgente = &EditaScad_Query;
    FrameEditaScadEdit1_1->Tipo = tipo_;
    FrameEditaScadEdit1_1->Storico = storico_;
    FrameEditaScadEdit1_1->Inizializza();
    FrameEditaScadEdit2_1->Hub = hub_;
    FrameEditaScadEdit2_1->Modulo = modulo_.get();
    FrameEditaScadEdit2_1->Sorgente = &EditaScad_Query;
    FrameEditaScadEdit2_1->Tipo = tipo_;
    FrameEditaScadEdit2_1->Inizializza();

    TSessioneScadenze::EliminaSessioniAbbandonate(*hub_);
    SettaPagina(0);
    IntScad_SettaggioInterfaccia(0);
    IntScad_Query.Open();
    // Today is the starting value for registration dates; the posting of unpaid bills replaces it
    // with the date the user accepts.
    DataLavoro = QDate::currentDate();
    // Uses the same user, situation and project under which done saves the position, so the two
    // calls must be changed together.
    CaricaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestra(), modulo_->CodiceProgetto(), hub_->IBDatabase1);
}

// Restricts the list to one inquiry and rereads it. Blanks around the number are accepted, while
// 12a or a number too large for an int becomes 0. It must not become an empty string, because that
// means no restriction and would show the whole list.
void TIntScadForm::IntScad_InterrogaPerInsoluti(const QString& id)
{
    // Only a whole number enters the list's statement.
    bool numero = false;
    const int valore = id.trimmed().toInt(&numero);
    idRistretto_ = numero ? QString::number(valore) : QString("0");
    chiudiConSessione_ = true;
    IntScad_Query.Close();
    IntScad_Query.Open();
}

// Rebuilds the statement at each opening from the table chosen by side and history mode and from
// the optional restriction. ID IS NOT NULL provides a WHERE to which further conditions can be
// added with AND. During a search the grid's own statement is left in place.
void TIntScadForm::IntScad_QueryBeforeOpen()
{
    if (GrigliaInRicerca(IntScad_Grid))
        return;
    QStringList sql { "SELECT", "  *", "FROM", "  " + tabella_, "WHERE", "  ID IS NOT NULL" };
    if (!idRistretto_.isEmpty())
        sql << "  AND" << "  ID=" + idRistretto_;
    IntScad_Query.SetSQL(sql);
    IntScad_Grid->SQLIniziale = sql;
    IntScad_Grid->CaricaAspettoGriglia();
}

// Saves the grid's appearance when the list closes. Closings during a search, of a query that was
// not open, or while the appearance is itself being changed are passed over, so that a passing
// state is not stored.
void TIntScadForm::IntScad_QueryBeforeClose()
{
    if (!GrigliaInRicerca(IntScad_Grid) && IntScad_Query.Active() && !IntScad_Grid->ModificaAspettoInCorso)
        IntScad_Grid->SalvaAspettoGriglia();
}

// Ties the list to the session code as it is at the moment of opening, so a change of session
// shows only after a reopening. The code passes through toLongLong: just a number gets into the
// text, and an empty or non-numeric code gives 0.
void TIntScadForm::EditaScad_QueryBeforeOpen()
{
    if (GrigliaInRicerca(EditaScad_Grid))
        return;
    const QStringList sql { "SELECT", "  *", "FROM", "  EDITASCA", "WHERE",
        "  CODICESESSIONE=" + QString::number(Sessione.Codice.toLongLong()) };
    EditaScad_Query.SetSQL(sql);
    EditaScad_Grid->SQLIniziale = sql;
    EditaScad_Grid->CaricaAspettoGriglia();
}

void TIntScadForm::EditaScad_QueryBeforeClose()
{
    if (!GrigliaInRicerca(EditaScad_Grid) && EditaScad_Query.Active() && !EditaScad_Grid->ModificaAspettoInCorso)
        EditaScad_Grid->SalvaAspettoGriglia();
}

// Switches to the list of inquiries with 0 and to the session with another value. Both browsing
// frames are disabled while the data is reread, and just the one of the chosen page is enabled
// again. The page is shown last, when its data is ready.
void TIntScadForm::SettaPagina(int pagina)
{
    FrameIntScadEdit1_1->AbilitaControlli(false);
    FrameEditaScadEdit1_1->AbilitaControlli(false);
    IntScad_Aggiorna();
    if (pagina == 0) {
        FrameIntScadEdit1_1->AbilitaControlli(true);
    } else {
        FrameEditaScadEdit1_1->AbilitaControlli(true);
        EditaScad_Query.Close();
        EditaScad_Query.Open();
        FrameEditaScadEdit1_1->SettaTotScadenze();
        if (tipo_ == ScadenzeClienti)
            FrameEditaScadEdit1_1->ImpostaCaptionContabilizza(GiroCassaEffetti);
    }
    NotebookIntScad->setCurrentIndex(pagina);
}

// Sets the state of the first page: 0 is browsing, 1 inserting, 2 editing. In 1 and 2 the grid is
// locked, so the user cannot change row under an open edit. Both frames start disabled and the
// chosen branch enables one; with a value outside these three both stay disabled.
void TIntScadForm::IntScad_SettaggioInterfaccia(int modo)
{
    modoIntScad_ = modo;
    FrameIntScadEdit1_1->AbilitaControlli(false);
    FrameIntScadEdit2_1->AbilitaControlli(false);
    switch (modo) {
    case 0:
        IntScad_Grid->setEnabled(true);
        IntScad_Notebook->setCurrentWidget(FrameIntScadEdit1_1);
        FrameIntScadEdit1_1->AbilitaControlli(true);
        break;
    case 1:
        IntScad_Grid->setEnabled(false);
        IntScad_Notebook->setCurrentWidget(FrameIntScadEdit2_1);
        FrameIntScadEdit2_1->AbilitaControlli(true);
        FrameIntScadEdit2_1->SettaPerInserimento(IDInterrogazioneCorrente);
        break;
    case 2:
        IntScad_Grid->setEnabled(false);
        IntScad_Notebook->setCurrentWidget(FrameIntScadEdit2_1);
        FrameIntScadEdit2_1->AbilitaControlli(true);
        FrameIntScadEdit2_1->SettaPerEditazione();
        break;
    default:
        break;
    }
    IntScad_Grid->viewport()->update();
}

// Counterpart for the session page: 2 is editing and every other value goes back to browsing, as
// there is no insertion mode here.
void TIntScadForm::EditaScad_SettaggioInterfaccia(int modo)
{
    modoEditaScad_ = modo;
    FrameEditaScadEdit1_1->AbilitaControlli(false);
    FrameEditaScadEdit2_1->AbilitaControlli(false);
    if (modo == 2) {
        EditaScad_Grid->setEnabled(false);
        FrameEditaScadEdit2_1->SettaPerEditazione();
        FrameEditaScadEdit2_1->AbilitaControlli(true);
        EditaScad_Notebook->setCurrentWidget(FrameEditaScadEdit2_1);
    } else {
        EditaScad_Grid->setEnabled(true);
        EditaScad_Notebook->setCurrentWidget(FrameEditaScadEdit1_1);
        FrameEditaScadEdit1_1->AbilitaControlli(true);
    }
    EditaScad_Grid->viewport()->update();
}

// The leading :: selects the free function; without it the name would resolve to this method. The
// conditions are read through the callback from the current row of the list, so the wanted inquiry
// must be current before the call.
void TIntScadForm::ComponiSQLInterrogazione(TTestoSQL& sql)
{
    ::ComponiSQLInterrogazione([this](const QString& colonna) { return IntScad_Query.FieldValue(colonna); }, tipo_,
        storico_, sql);
}

int TIntScadForm::EditaSca_ConteggioInterrogazione(bool soloNonRaggruppate)
{
    TTestoSQL sql;
    ComponiSQLInterrogazione(sql);
    return ConteggioInterrogazione(hub_->IBDatabase1, sql, soloNonRaggruppate);
}

// Moves dataset and grid together. The index comes from RecNo after the move and not from riga, so
// the grid lands on the row the dataset has really reached.
void TIntScadForm::VaiARiga(TRIVAvod* griglia, DataSet& lista, int riga)
{
    lista.MoveTo(riga);
    griglia->setCurrentIndex(griglia->model()->index(lista.RecNo(), 0));
}

// Locate moves the dataset, and VaiARiga then brings the grid to the same row. An empty id, or one
// not in the list, gives false and leaves the grid's selection alone.
bool TIntScadForm::VaiAInterrogazione(const QString& id)
{
    if (id.isEmpty() || !IntScad_Query.Locate("ID", { id.toLongLong() }))
        return false;
    VaiARiga(IntScad_Grid, IntScad_Query, IntScad_Query.RecNo());
    return true;
}

// Rereads the list and returns to the same inquiry. The id is taken before the close, while there
// is still a current row; if the list is empty, the former id is kept.
void TIntScadForm::IntScad_Aggiorna()
{
    if (IntScad_Query.Active() && !IntScad_Query.IsEmpty())
        IDInterrogazioneCorrente = IntScad_Query.FieldText("ID");
    // A new snapshot: the list shows what other users committed meanwhile.
    IntScad_Query.Close();
    // The session list uses this transaction too, which is why SettaPagina reopens it after this
    // call and not before.
    hub_->IBTransaction1.Restart();
    IntScad_Query.Open();
    VaiAInterrogazione(IDInterrogazioneCorrente);
}

bool TIntScadForm::BloccaInterrogazione(const QString& id, bool blocca)
{
    return tipo_ == ScadenzeClienti ? modulo_->CheckLockIntScaC(id, blocca) : modulo_->CheckLockIntScaF(id, blocca);
}

// Saves the inquiry being edited and returns to browsing. If Memorizza answers false or throws,
// the method leaves before the mode changes, so the editing frame stays open for another attempt.
bool TIntScadForm::IntScad_Memorizzazione()
{
    BloccaInterrogazione({}, false);
    try {
        if (!FrameIntScadEdit2_1->Memorizza(IDInterrogazioneCorrente, modoIntScad_))
            return false;
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(errore.what()));
        return false;
    }
    IntScad_Query.Close();
    IntScad_Query.Open();
    VaiAInterrogazione(IDInterrogazioneCorrente);
    IntScad_SettaggioInterfaccia(0);
    return true;
}

bool TIntScadForm::EditaScad_Memorizzazione()
{
    try {
        if (!FrameEditaScadEdit2_1->Memorizza(Sessione.Codice, RigaSessioneCorrente))
            return false;
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(errore.what()));
        return false;
    }
    // The row is found again before the mode changes, so the browsing frame comes back on the
    // instalment just saved.
    EditaScad_Riapri(RigaSessioneCorrente);
    EditaScad_SettaggioInterfaccia(0);
    return true;
}

// Rereads the session, refreshes the totals and looks for codice. The result tells just whether
// that row was found: on false the list has been reread all the same, and its first row, if there
// is one, is current through the Opened connection.
bool TIntScadForm::EditaScad_Riapri(const QString& codice)
{
    EditaScad_Query.Close();
    EditaScad_Query.Open();
    FrameEditaScadEdit1_1->SettaTotScadenze();
    if (codice.isEmpty() || !EditaScad_Query.Locate("CODICEINTERNO", { codice.toLongLong() }))
        return false;
    VaiARiga(EditaScad_Grid, EditaScad_Query, EditaScad_Query.RecNo());
    return true;
}

// Returning without calling QDialog::done keeps the window open. This happens while the session
// page is shown, since a session has to be ended with its own command, and while either page is in
// an editing mode. The position is saved after these checks, so a refused closing stores nothing.
void TIntScadForm::done(int result)
{
    if (NotebookIntScad->currentIndex() == 1) {
        Dialogs().ShowMessage(MessageKind::Warning, "Non è possibile chiudere in questo modo la finestra durante una "
                                                    "sessione di editazione: terminare prima la sessione");
        return;
    }
    if (modoIntScad_ != 0 || modoEditaScad_ != 0) {
        Dialogs().ShowMessage(MessageKind::Warning, "Memorizzare o annullare le modifiche in corso prima di chiudere la finestra");
        return;
    }
    SalvaPosizioneForm(*this, hub_->GetNumUser(), SituazioneFinestra(), modulo_->CodiceProgetto(), hub_->IBDatabase1);
    QDialog::done(result);
}

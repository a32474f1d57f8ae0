/*
 * Opens the query tool on a private connection and runs its form, which moves between a field list
 * and an answer page. The field list edits a shared definition; the engine reads that definition,
 * runs the query and supplies the answer that the second grid shows. Page changes are followed by
 * SettaggioControlli, which enables the commands that fit the visible page. The answer depends on
 * the engine's transaction, so closing detaches the grid, closes the answer and frees the engine
 * in that order. The form in turn must be gone before the private table and connection are closed.
 */
#include "query/form/IBLquery.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyledItemDelegate>

#include "framework/RIVAvod.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "query/engine/IBFquer.h"
#include "query/engine/PercorsiQuery.h"
#include "query/form/ModelloDefinizione.h"
#include "query/print/Grafico.h"
#include "session/SemaforiSituazioni.h"
#include "session/TabXForm.h"
#include "ui_IBLquery.h"

namespace {

// What the tool keeps between openings: the caller's table of the last
// opening and the return status (2 = the tool is open, 1 = a record was
// returned).
struct StatoQueryTool {
    // Borrowed from the caller, who keeps ownership.
    TableDataSet* TabellaChiamante = nullptr;
    int StatoRitorno = 0;
};

// One state for the whole process, created at first use; a further opening overwrites what the
// former one left.
StatoQueryTool& Stato()
{
    static StatoQueryTool stato;
    return stato;
}

// The host program's file.
QString ProgrammaHost()
{
    return ProgramFolder() + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Conditions are typed in the grid up to the length the list holds.
// The form watches the editor for its function keys.
class DelegatoCondizione final : public QStyledItemDelegate {
public:
    // tasti is the object whose event filter sees the keys, here the form. It is not owned and
    // must outlive the editors.
    DelegatoCondizione(QObject* tasti, QObject* parent)
        : QStyledItemDelegate(parent)
        , tasti_(tasti)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* riga = qobject_cast<QLineEdit*>(editor))
            riga->setMaxLength(ModelloDefinizione::LunghezzaCondizione);
        // The view makes a new editor for each cell edit, so the filter has to be installed here
        // each time and not once on the grid.
        editor->installEventFilter(tasti_);
        return editor;
    }

private:
    QObject* tasti_;
};

// Answer cells: floats and decimals by their display kind, right-aligned;
// every other cell left-aligned.
class DelegatoRisposta final : public QStyledItemDelegate {
public:
    DelegatoRisposta(TIBLQueryForm& form, QObject* parent)
        : QStyledItemDelegate(parent)
        , form_(form)
    {
    }

protected:
    // Changes how the cell is painted and leaves the model's data alone. The text from the base
    // class stands unless TestoNumeroRisposta returns true.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignTop;
        const auto* modello = qobject_cast<const DataSetModel*>(index.model());
        // In the single-record view the rows are field names and values, so the column no longer
        // stands for a field of the answer and the number formatting would not apply.
        if (!modello || !modello->Source() || form_.VistaRecordAttiva())
            return;
        DataSet& dati = *modello->Source();
        // Grid columns and data fields are numbered separately; the field behind the column has to
        // be looked up before its type and grouping are asked for.
        const int campo = modello->ColumnAt(index.column()).Field;
        if (TIBLQueryForm::TestoNumeroRisposta(dati.Fields(campo).DataType, form_.Motore().TipoRaggruppamento(campo),
                dati.Value(index.row(), campo), option->text))
            option->displayAlignment = Qt::AlignRight | Qt::AlignTop;
    }

private:
    TIBLQueryForm& form_;
};

} // namespace

// Blocks until the form closes. From the caller's table it takes the name and the transaction
// parameters, and opens a table of its own under that name, so the caller's cursor and transaction
// aren't moved by the tool.
void ApriQueryTool(TableDataSet& tabella, Database& database, const QString& binDir, const QString& dirLavoro,
    const QString& sezioneIni, bool esegui, const QString& fileIni, int utente, const QString& nomeExportDefault)
{
    Stato().TabellaChiamante = &tabella;
    Stato().StatoRitorno = 2;

    // A connection of the tool's own, like the caller's; its transaction
    // takes the parameters of the caller table's.
    Database connessione;
    connessione.SetDatabaseName(database.DatabaseName());
    connessione.SetParams(database.Params());
    connessione.SetSQLDialect(database.SQLDialect());
    // The table's own transaction comes first, then the database's default one. With neither, the
    // private transaction starts with an empty parameter list.
    Transaction* chiamante = tabella.GetTransaction() ? tabella.GetTransaction() : database.DefaultTransaction();
    PrivateTransaction transazione(&connessione, chiamante ? chiamante->Params() : QStringList{});
    // Set before anything is opened, so that the private connection already has its default
    // transaction when the form and the engine begin to use it.
    connessione.SetDefaultTransaction(&*transazione);
    connessione.Open();
    transazione->StartTransaction();
    TableDataSet privata(&connessione, &*transazione);
    privata.SetTableName(tabella.TableName());
    privata.Open();

    // FileIniWindows is a marker for the host program's own INI file; any other value is taken as
    // the path itself, and an empty one means no file.
    const QString percorsoIni = fileIni == FileIniWindows ? PercorsoFileIni(ProgrammaHost()) : fileIni;
    // No INI file (the grids name none) gives the defaults.
    auto daIni = [&](const QString& chiave) {
        return percorsoIni.isEmpty() ? CartellaWindows
                                     : IniFile(PercorsoLocale(percorsoIni)).ReadString(sezioneIni, chiave, CartellaWindows);
    };
    // A folder passed by the caller wins over the INI file, which is read just for the ones left
    // empty.
    const QString lavoro = dirLavoro.isEmpty() ? daIni("Directory di lavoro") : dirLavoro;
    const QString bin = binDir.isEmpty() ? daIni("Directory bin") : binDir;
    {
        // The inner block destroys the form, and with it the engine and the answer, before the
        // table and the transaction under them are closed.
        TIBLQueryForm form(nullptr, &privata, PercorsoLocale(bin), PercorsoLocale(lavoro), sezioneIni, &connessione, utente);
        // These are set before ExecModal because FormActivate reads EseguiSubito as soon as the
        // window becomes active.
        form.EseguiSubito = esegui;
        form.FileIni = percorsoIni;
        form.NomeExportDefault = nomeExportDefault;
        Dialogs().ExecModal(form);
    }
    privata.Close();
    // Ends the private transaction without keeping anything still uncommitted in it.
    transazione->Rollback();
    connessione.Close();
}

void ApriQueryToolUtente(TableDataSet& tabella, Database& database, const QString& binDir, const QString& dirLavoro,
    const QString& sezioneIni, bool esegui, const QString& fileIni, int utente)
{
    ApriQueryTool(tabella, database, binDir, dirLavoro, sezioneIni, esegui, fileIni, utente, {});
}

// User 0 means no user: the form then creates no hub and keeps its parameters in the INI file.
void ApriQueryToolSenzaUtente(TableDataSet& tabella, Database& database, const QString& binDir,
    const QString& dirLavoro, const QString& sezioneIni, bool esegui, const QString& fileIni)
{
    ApriQueryToolUtente(tabella, database, binDir, dirLavoro, sezioneIni, esegui, fileIni, 0);
}

// Hands the grids a way to open the tool through ServiziGriglia. It must be called before a grid
// asks for the service; calling it again just replaces the entry.
void RegistraQueryTool()
{
    ServiziGriglia().ApriQueryToolUtente = [](TableDataSet& tabella, Database& database, const QString& binDir,
                                               const QString& dirLavoro, const QString& sezioneIni, bool esegui,
                                               const QString& fileIni, int utente) {
        ApriQueryToolUtente(tabella, database, binDir, dirLavoro, sezioneIni, esegui, fileIni, utente);
    };
}

// tabella must not be null, as its name is read in the initializer list, and it has to stay alive
// for as long as the form. The engine is given the address of definizione_, so both the grid's
// model and the engine work on the same definition.
TIBLQueryForm::TIBLQueryForm(QWidget* owner, TableDataSet* tabella, const QString& binDir, const QString& dirLavoro,
    const QString& sezione, Database* storico, Database* dati, int utente)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TIBLQueryForm>())
    , tabella_(tabella)
    , nomeTabella_(tabella->TableName())
    , binDir_(binDir)
    , dirLavoro_(dirLavoro)
    , sezione_(sezione)
    , storico_(storico)
    , dati_(dati)
    , utente_(utente)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Query - Ditta: ") + sezione);

    // Stays raised while the definition and the two grids are being set up, and is lowered once
    // they are ready.
    modificaInterna_ = true;
    risposta_ = std::make_unique<QueryDataSet>();
    modelloRisposta_ = std::make_unique<DataSetModel>();
    motore_ = std::make_unique<TIBFQuerForm>(this, utente, dati_, storico_, &definizione_, tabella, QString(), dirLavoro,
        0, sezione, binDir);
    // Comes before the model is built, so the grid starts with its rows in place and the first one
    // can be made current below.
    TIBFQuerForm::RiempiTabIntTmp(definizione_, *tabella);
    modelloDefinizione_ = std::make_unique<ModelloDefinizione>(definizione_);
    ui->DBGrid1->setModel(modelloDefinizione_.get());
    // The view doesn't take ownership of a delegate, so the grid is given as its parent to have it
    // deleted.
    ui->DBGrid1->setItemDelegateForColumn(ModelloDefinizione::ColonnaCondizione, new DelegatoCondizione(this, ui->DBGrid1));
    const int carattere = ui->DBGrid1->fontMetrics().horizontalAdvance(u'0');
    // Room for 21 digits plus a margin: with digits 7 pixels wide that is 21 * 7 + 8 = 155 pixels,
    // and 3 * 7 + 8 = 29 for the next column. Measuring the font keeps the widths right at other
    // sizes.
    ui->DBGrid1->setColumnWidth(ModelloDefinizione::ColonnaNome, 21 * carattere + 8);
    ui->DBGrid1->setColumnWidth(ModelloDefinizione::ColonnaMostra, 3 * carattere + 8);
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(ui->DBGrid1->fontMetrics().height() + 4);
    ui->DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DBGrid1->setCurrentIndex(modelloDefinizione_->index(0, ModelloDefinizione::ColonnaCondizione));
    ui->DBGrid2->setModel(modelloRisposta_.get());
    ui->DBGrid2->verticalHeader()->setDefaultSectionSize(ui->DBGrid2->fontMetrics().height() + 4);
    ui->DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->DBGrid2->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    modificaInterna_ = false;

    ui->LabelEliminaCampo->hide();
    ui->LabelAspettoBase->hide();
    ui->LabelRaggruppaCifre->hide();
    ui->ButtonVisualizzaRecord->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    // The hub exists for a real user alone. Its presence is what later sends SalvaParametro and
    // CaricaParametro to it instead of the INI file.
    if (utente != 0) {
        hub_ = std::make_unique<TTabXForm>(0);
        // The user is set before the parameters are read from the hub and copied into the "SFT"
        // entries under that user's number.
        hub_->SetUserPerNum(utente);
        const QString numero = QString::number(utente);
        hub_->Inserisci("SFT", "Archivio", {}, hub_->CaricaParametro("Archivio"), {}, {}, {}, {}, numero);
        hub_->Inserisci("SFT", "TempDir", {}, hub_->CaricaParametro("Directory tabelle temporanee"), {}, {}, {}, {}, numero);
    }

    auto comando = [this](QPushButton* pulsante, void (TIBLQueryForm::*gestore)()) {
        connect(pulsante, &QPushButton::clicked, this, [this, gestore] { RunHandler([&] { (this->*gestore)(); }); });
    };
    comando(ui->ButtonEseguiInterrogazione, &TIBLQueryForm::ButtonEseguiInterrogazioneClick);
    comando(ui->ButtonRitornaQuery, &TIBLQueryForm::ButtonRitornaQueryClick);
    comando(ui->ButtonChiudi, &TIBLQueryForm::ButtonChiudiClick);
    comando(ui->ButtonChiudiRisposta, &TIBLQueryForm::ButtonChiudiClick);
    comando(ui->ButtonSelezionaTutto, &TIBLQueryForm::ButtonSelezionaTuttoClick);
    comando(ui->ButtonDeselezionaTutto, &TIBLQueryForm::ButtonDeselezionaTuttoClick);
    comando(ui->ButtonAggiungiT, &TIBLQueryForm::ButtonAggiungiTClick);
    comando(ui->ButtonEliminaT, &TIBLQueryForm::ButtonEliminaTClick);
    comando(ui->ButtonCount, &TIBLQueryForm::ButtonCountClick);
    comando(ui->ButtonSum, &TIBLQueryForm::ButtonSumClick);
    comando(ui->ButtonSomma, &TIBLQueryForm::ButtonSommaClick);
    comando(ui->ButtonOrdina, &TIBLQueryForm::ButtonOrdinaClick);
    comando(ui->ButtonNumeroRecord, &TIBLQueryForm::ButtonNumeroRecordClick);
    connect(ui->ButtonVisualizzaRecord, &QToolButton::clicked, this, [this] { RunHandler([this] { MostraUnRecord(); }); });
    comando(ui->ButtonStampa, &TIBLQueryForm::ButtonStampaClick);
    comando(ui->ButtonGrafico, &TIBLQueryForm::ButtonGraficoClick);
    comando(ui->ButtonElabAvanzate, &TIBLQueryForm::ButtonElabAvanzateClick);
    comando(ui->ButtonEsporta, &TIBLQueryForm::ButtonEsportaClick);

    ui->DBGrid1->installEventFilter(this);
    ui->DBGrid2->installEventFilter(this);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, [this] { RunHandler([this] { DBGrid1DblClick(); }); });
    // The field list's own menu.
    ui->DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Its keys work from every control of the field list's view (the
    // window's shortcuts of a visible grid), the cell editor included.
    auto voce = [this](const char* nome, const QString& testo, void (TIBLQueryForm::*gestore)(), QKeySequence tasto = {}) {
        auto* azione = new QAction(testo, ui->DBGrid1);
        azione->setObjectName(nome);
        azione->setShortcut(tasto);
        // Holding F11 or F12 down triggers a single step.
        azione->setAutoRepeat(false);
        connect(azione, &QAction::triggered, this, [this, gestore] { RunHandler([&] { (this->*gestore)(); }); });
        ui->DBGrid1->addAction(azione);
    };
    voce("CopiaSqlnelclipboard1", QStringLiteral("Copia Sql nel clipboard"), &TIBLQueryForm::CopiaSqlnelclipboard1Click);
    voce("Precedente1", QStringLiteral("Precedente"), &TIBLQueryForm::Precedente1Click, Qt::Key_F11);
    voce("Successiva1", QStringLiteral("Successiva"), &TIBLQueryForm::Successiva1Click, Qt::Key_F12);
    // The chain's keys, shown while they lead somewhere.
    labelF11_ = new QLabel(QStringLiteral("F11 Prec."), ui->PanelComandi);
    labelF11_->setObjectName("LabelF11");
    labelF12_ = new QLabel(QStringLiteral("F12 Succ."), ui->PanelComandi);
    labelF12_->setObjectName("LabelF12");
    ui->LayoutComandi->addWidget(labelF11_);
    ui->LayoutComandi->addWidget(labelF12_);
    labelF11_->hide();
    labelF12_->hide();
    voce("Inseriscisommaconraggruppamentocorrente1", QStringLiteral("Inserisci somma con raggruppamento corrente"),
        &TIBLQueryForm::Inseriscisommaconraggruppamentocorrente1Click);
    ui->DBGrid2->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui->DBGrid2->setItemDelegate(new DelegatoRisposta(*this, ui->DBGrid2));
    // Moving a column changes the layout, so a list file made for the former order no longer
    // counts as generated.
    connect(ui->DBGrid2->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { FileLSTGenerato = false; });
    ui->DBGrid2->horizontalHeader()->setSectionsMovable(true);
    ui->ButtonChiudiRisposta->hide();

    vistaRecord_ = std::make_unique<MemoryDataSet>();
    vistaRecord_->AddField(QStringLiteral("NomeCampo"), FieldType::String, 40);
    vistaRecord_->AddField(QStringLiteral("Dato"), FieldType::String, 100);

    // The page is chosen first, since SettaggioControlli decides from the current page what to
    // enable.
    ui->Pagine->setCurrentWidget(ui->PaginaCampi);
    SettaggioControlli();
}

TIBLQueryForm::~TIBLQueryForm()
{
    LiberaSemaforoQuerySucc();
    // The answer reads through the engine's transaction.
    modelloRisposta_->SetSource(nullptr);
    // After a normal close done has already shut the answer and freed the engine, so motore_ is
    // null here. For a form destroyed without closing, the answer must be closed while the engine
    // still lives.
    if (motore_)
        risposta_->Close();
    motore_.reset();
}

// Commits the cell editor as if the user had left the cell. For an index being edited indexWidget
// gives the open editor; with none open there is nothing to do.
void TIBLQueryForm::PostaModifica()
{
    QWidget* editor = ui->DBGrid1->indexWidget(ui->DBGrid1->currentIndex());
    if (!editor)
        return;
    // The view listens to these signals and writes the text through the delegate of that column.
    // The commit goes first because closing the editor drops what it holds.
    emit ui->DBGrid1->itemDelegate()->commitData(editor);
    emit ui->DBGrid1->itemDelegate()->closeEditor(editor);
}

QString TIBLQueryForm::FileIniStrumento()
{
    return PercorsoLocale(PercorsoFileIni(ProgrammaHost()));
}

// Follows the same choice of store as CaricaParametro; the two have to be changed together.
void TIBLQueryForm::SalvaParametro(const QString& nome, const QString& valore)
{
    if (hub_)
        hub_->ScriviParametroDizivev(hub_->GetDitta(), nome, valore);
    else
        IniFile(FileIniStrumento()).WriteString(sezione_, nome, valore);
}

QString TIBLQueryForm::CaricaParametro(const QString& nome)
{
    if (hub_)
        return hub_->CaricaParametro(nome);
    return IniFile(FileIniStrumento()).ReadString(sezione_, nome);
}

// The two groups are opposites: the first works on an answer, the second on the field list. Call
// it after each page change, or the buttons stay as the former page left them.
void TIBLQueryForm::SettaggioControlli()
{
    const bool risposta = ui->Pagine->currentWidget() == ui->PaginaRisposta;
    for (QWidget* comando : {static_cast<QWidget*>(ui->ButtonSomma), static_cast<QWidget*>(ui->ButtonOrdina),
             static_cast<QWidget*>(ui->ButtonGrafico), static_cast<QWidget*>(ui->ButtonStampa),
             static_cast<QWidget*>(ui->ButtonEsporta), static_cast<QWidget*>(ui->ButtonVisualizzaRecord),
             static_cast<QWidget*>(ui->ButtonChiudiRisposta), static_cast<QWidget*>(ui->ButtonRitornaQuery)})
        comando->setEnabled(risposta);
    for (QWidget* comando : {ui->ButtonEseguiInterrogazione, ui->ButtonSelezionaTutto, ui->ButtonDeselezionaTutto,
             ui->ButtonAggiungiT, ui->ButtonEliminaT, ui->ButtonElabAvanzate, ui->ButtonChiudi})
        comando->setEnabled(!risposta);
}

bool TIBLQueryForm::event(QEvent* evento)
{
    if (evento->type() == QEvent::WindowActivate)
        RunHandler([this] { FormActivate(); });
    return QDialog::event(evento);
}

void TIBLQueryForm::FormActivate()
{
    // The message of a failed run activates the form again when it closes:
    // that activation runs nothing.
    if (esportazioneInCorso_ || attivazioneInCorso_ || !motore_)
        return;
    // Puts the flag back at every exit, an exception included; otherwise one failed activation
    // would block all the later ones.
    const QScopedValueRollback attivazione(attivazioneInCorso_, true);
    SettaggioControlli();
    // Once: a later activation (a message box closing) must not throw the
    // user's changes away.
    if (ModoStorico && !storicoCaricato_) {
        storicoCaricato_ = true;
        CheckArchiviStorico();
    }
    if (SoloVisualizzazione)
        VRVisualizza();
    if (EseguiSubito) {
        motore_->ModoCopia = false;
        // This first run uses chain number 0 and no side-by-side answer, where the button passes
        // the current NumeroCatena and Affiancata.
        if (motore_->EseguiInterrogazione(0, nomeTabella_, *risposta_, false))
            SettaFormRisposta();
        else
            EseguiSubito = false; // else the message would come back at every activation
    }
}

void TIBLQueryForm::ButtonEseguiInterrogazioneClick()
{
    // An edit still open in the grid belongs to the definition that runs.
    PostaModifica();
    // The current cell is remembered and set again after the run, so the user comes back to the
    // same condition.
    const QModelIndex corrente = ui->DBGrid1->currentIndex();
    ui->DBGrid1->setEnabled(false);
    motore_->ModoCopia = false;
    // The query isn't run if the check of the linked queries fails. In both kinds of failure the
    // grid is enabled again and the form stays on the field list.
    const bool riuscito = motore_->TestQueryCollegate(QString()) && motore_->EseguiInterrogazione(NumeroCatena, nomeTabella_, *risposta_, Affiancata);
    ui->DBGrid1->setEnabled(true);
    ui->DBGrid1->setCurrentIndex(corrente);
    if (riuscito)
        SettaFormRisposta();
}

// Expects an engine that has just run successfully. The grid is bound to the answer first, and the
// steps after it, from the look to the menu, work on those columns.
void TIBLQueryForm::SettaFormRisposta()
{
    // Cleared before the source changes, because the cell delegate consults it while painting and
    // would leave the numbers unformatted.
    vistaRecordAttiva_ = false;
    modelloRisposta_->SetSource(&motore_->Risposta());
    ui->Pagine->setCurrentWidget(ui->PaginaRisposta);
    MostraComandiRisposta(false);
    if (SoloVisualizzazione)
        VRVisualizza();
    for (QWidget* suggerimento : {ui->LabelEliminaCampo, ui->LabelAspettoBase, ui->LabelRaggruppaCifre})
        suggerimento->show();
    // The base look comes first so that a stored look can be laid over it. With CodiceStorico1 at
    // 1000, or outside ModoStorico, the base look stays.
    AspettoBase();
    if (ModoStorico && CodiceStorico1 != 1000)
        ApplicaAspettoStorico(CodiceStorico1, CodiceStorico2);
    AggiornaMenuRisposta();
    // A new answer makes an earlier list file out of date.
    FileLSTGenerato = false;
    SettaggioControlli();
    ui->DBGrid2->setFocus();
}

// Changes the page and nothing else: the answer stays open in the engine until the next run or the
// close, and the definition is as the user left it.
void TIBLQueryForm::ButtonRitornaQueryClick()
{
    for (QWidget* suggerimento : {ui->LabelEliminaCampo, ui->LabelAspettoBase, ui->LabelRaggruppaCifre})
        suggerimento->hide();
    ui->Pagine->setCurrentWidget(ui->PaginaCampi);
    SettaggioControlli();
    ui->DBGrid1->setFocus();
}

// The chart reads the engine's live answer and not a copy. Being modal, it is gone before the user
// can run another query or close the form.
void TIBLQueryForm::ButtonGraficoClick()
{
    TGraficoForm grafico(this, &motore_->Risposta(), dirLavoro_, binDir_, sezione_);
    grafico.setFont(font());
    Dialogs().ExecModal(grafico);
}

// Serves both close buttons. In ModoStorico LasciaStorico has the last word, and a false from it
// keeps the form open.
void TIBLQueryForm::ButtonChiudiClick()
{
    if (!ModoStorico || LasciaStorico())
        reject();
}

void TIBLQueryForm::done(int result)
{
    // Closing frees the engine (with its answer) and the private hub.
    modelloRisposta_->SetSource(nullptr);
    risposta_->Close();
    motore_.reset();
    // Freed last. From here on hub_ is null and a parameter saved later would go to the INI file,
    // so anything meant for the hub must be written before this point.
    hub_.reset();
    QDialog::done(result);
}

/*
 * Lets the user pick a database table, pair its fields with fields of the query and mark those to
 * bring along, then hands the result to AggiungiTabellaCollegata. Control starts from the table
 * name: whether typed or set from the list dialog, its change signal runs EditNomeTabellaChange,
 * which reads the columns, resets the link and field vectors and opens the lower panel. The
 * handlers then edit those vectors and call AggiornaGriglie, so the grids are just a drawing of
 * them. ButtonRiportaClick checks the state before it passes on the links, the marked fields and
 * the join mode and accepts the dialog.
 */
#include "query/editing/IBAGG.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/data/Catalogue.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "ui_IBAGG.h"

namespace {

// Dialog heights without and with the link panel; MostraPannello switches between them and leaves
// the width alone.
constexpr int AltezzaSceltaTabella = 120;
constexpr int AltezzaPannelloCollegamento = 535;

// The bare file pattern counts as no name, just like an empty text.
bool NomeTabellaVuoto(const QString& nome)
{
    return nome.isEmpty() || nome == QLatin1String("*.db");
}

// A navigator's four buttons move the grid's current row.
void CollegaNavigatore(QTableWidget* griglia, QWidget* navigatore)
{
    // Turns a rule "current row to wanted row" into a click handler. The rules may overshoot, as
    // the clamp brings them back: on five rows INT_MAX becomes 4, and Precedente on row 0 asks for
    // -1 and stays at 0.
    auto sposta = [griglia](auto riga) {
        return [griglia, riga] {
            if (griglia->rowCount() == 0)
                return;
            // Reached only with at least one row: on an empty grid the upper bound would be -1,
            // below the lower one, which std::clamp does not allow.
            griglia->setCurrentCell(std::clamp(riga(griglia->currentRow()), 0, griglia->rowCount() - 1), 0);
        };
    };
    const QString nome = navigatore->objectName();
    // The buttons are looked up by name, the navigator's own plus the part, such as
    // DBNavigator1Primo. Renaming either in the form breaks the lookup at run time, not at compile
    // time.
    auto pulsante = [&](const char* parte) { return navigatore->findChild<QToolButton*>(nome + parte); };
    QObject::connect(pulsante("Primo"), &QToolButton::clicked, griglia, sposta([](int) { return 0; }));
    QObject::connect(pulsante("Precedente"), &QToolButton::clicked, griglia, sposta([](int r) { return r - 1; }));
    QObject::connect(pulsante("Successivo"), &QToolButton::clicked, griglia, sposta([](int r) { return r + 1; }));
    QObject::connect(pulsante("Ultimo"), &QToolButton::clicked, griglia, sposta([](int) { return INT_MAX; }));
}

} // namespace

QStringList TabelleDatabase(Database& database, Transaction& transazione)
{
    Query query(&database, &transazione);
    // RDB$VIEW_BLR is filled for views, so the null test keeps tables. The system flag may itself
    // be null, hence the COALESCE: without it such a table would drop out of the list.
    query.SQL() << "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS"
                << "WHERE RDB$VIEW_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
                << "ORDER BY RDB$RELATION_NAME";
    QStringList tabelle;
    // The system tables keep names in a blank-padded CHAR column; untrimmed, the padding would end
    // up in the name edit and in the quoted name of the later SELECT.
    for (query.Open(); !query.Eof(); query.Next())
        tabelle << query.Fields(0).AsString().trimmed();
    query.Close();
    return tabelle;
}

// The list is read once, here, so tables created while the dialog is open do not show up.
TListTabForm::TListTabForm(QWidget* owner, Database& database, Transaction& transazione)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("ListTabForm"));
    auto* layout = new QVBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->addItems(TabelleDatabase(database, transazione));
    layout->addWidget(ListBox1);
    SpeedButton1 = new QPushButton(QStringLiteral("Apri"), this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton2 = new QPushButton(QStringLiteral("Annulla"), this);
    SpeedButton2->setObjectName("SpeedButton2");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(SpeedButton1);
    pulsanti->addWidget(SpeedButton2);
    layout->addLayout(pulsanti);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    resize(300, 400);
}

QString TListTabForm::TabellaScelta() const
{
    return ListBox1->currentItem() ? ListBox1->currentItem()->text() : QString();
}

// Accepts even with no row current; TabellaScelta is then empty and ButtonNomeTabellaClick
// discards the result.
void TListTabForm::SpeedButton1Click()
{
    accept();
}

void TListTabForm::SpeedButton2Click()
{
    reject();
}

void TListTabForm::ListBox1DblClick()
{
    if (ListBox1->currentItem())
        accept();
}

// The definition, database and transaction are kept as references and must outlive the dialog.
TIBAggForm::TIBAggForm(QWidget* owner, const QString& ditta, DefinizioneQuery& definizione, Database& database,
    Transaction& transazione)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TIBAggForm>())
    , definizione_(definizione)
    , database_(database)
    , transazione_(transazione)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Aggiungi tabella - Ditta: ") + ditta);
    // Offers as link sources the field rows whose kind does not go beyond CampoMostrato; headers
    // and the kinds after it stay out.
    for (const RigaQuery& riga : definizione_)
        if (RigaCampo(riga.Mostra) && riga.Mostra <= TipoRiga::CampoMostrato)
            ui->EditNomeCampiTabPrincipale->addItem(riga.Nome);
    // Nothing is preselected, so the user has to pick a field: ButtonAggiungiAllaTabClick ignores
    // a pair with an empty side.
    ui->EditNomeCampiTabPrincipale->setCurrentIndex(-1);
    ui->DBGrid1->setColumnCount(2);
    ui->DBGrid1->setHorizontalHeaderLabels({QStringLiteral("NomeCampo1"), QStringLiteral("NomeCampo2")});
    ui->DBGrid2->setColumnCount(2);
    ui->DBGrid2->setHorizontalHeaderLabels({QStringLiteral("NomeCampo"), QStringLiteral("M")});
    const int carattere = fontMetrics().horizontalAdvance(u'0');
    for (QTableWidget* griglia : {ui->DBGrid1, ui->DBGrid2}) {
        griglia->verticalHeader()->hide();
        griglia->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        griglia->setColumnWidth(0, 25 * carattere);
    }
    // The two fields of a link share the grid: neither title goes off-screen.
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->DBGrid2->setColumnWidth(1, 3 * carattere);
    // Brings the grid's key events to eventFilter, where F3 marks a field.
    ui->DBGrid2->installEventFilter(this);
    CollegaNavigatore(ui->DBGrid1, ui->DBNavigator1);
    CollegaNavigatore(ui->DBGrid2, ui->DBNavigator2);
    ui->ButtonAzzera->hide();

    // Binds a button to a member function, run inside RunHandler. The handler pointer is captured
    // by value because the connection outlives this call.
    auto comando = [this](QPushButton* pulsante, void (TIBAggForm::*gestore)()) {
        connect(pulsante, &QPushButton::clicked, this, [this, gestore] { RunHandler([&] { (this->*gestore)(); }); });
    };
    comando(ui->ButtonNomeTabella, &TIBAggForm::ButtonNomeTabellaClick);
    comando(ui->ButtonAggiungiAllaTab, &TIBAggForm::ButtonAggiungiAllaTabClick);
    comando(ui->ButtonRiporta, &TIBAggForm::ButtonRiportaClick);
    comando(ui->ButtonAnnulla, &TIBAggForm::ButtonAnnullaClick);
    comando(ui->ButtonChiudi, &TIBAggForm::ButtonChiudiClick);
    comando(ui->ButtonSelezionaTutto, &TIBAggForm::ButtonSelezionaTuttoClick);
    comando(ui->ButtonDeselezionaTutto, &TIBAggForm::ButtonDeselezionaTuttoClick);
    comando(ui->ButtonAzzera, &TIBAggForm::ButtonAzzeraClick);
    // textChanged also fires for setText and clear, not just for typing; picking from the list
    // relies on this to load the table.
    connect(ui->EditNomeTabella, &QLineEdit::textChanged, this, [this] { RunHandler([this] { EditNomeTabellaChange(); }); });
    connect(ui->DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { SelezionaRigaInt(); });
    MostraPannello(false);
}

// Defined here, where Ui::TIBAggForm is complete: the unique_ptr needs the full type to delete it.
TIBAggForm::~TIBAggForm() = default;

// Shows or hides the link panel with its two buttons and resizes to match. Closing also centres
// the dialog on its screen, after the resize so that rect() has the new height; opening lets it
// grow where it stands.
void TIBAggForm::MostraPannello(bool aperto)
{
    pannelloAperto_ = aperto;
    ui->PanelCollegamento->setVisible(aperto);
    ui->ButtonRiporta->setVisible(aperto);
    ui->ButtonAnnulla->setVisible(aperto);
    resize(width(), aperto ? AltezzaPannelloCollegamento : AltezzaSceltaTabella);
    if (!aperto && screen())
        move(screen()->availableGeometry().center() - rect().center());
}

// Redraws both grids from the vectors, so it must follow each change to them. Row i of a grid is
// entry i of its vector, which SelezionaRigaInt relies on. Each setItem hands the cell to the
// grid, which deletes the one it replaces.
void TIBAggForm::AggiornaGriglie()
{
    ui->DBGrid1->setRowCount(int(collegamenti_.size()));
    for (int i = 0; i < int(collegamenti_.size()); ++i) {
        ui->DBGrid1->setItem(i, 0, new QTableWidgetItem(collegamenti_[size_t(i)].CampoQuery));
        ui->DBGrid1->setItem(i, 1, new QTableWidgetItem(collegamenti_[size_t(i)].CampoTabella));
    }
    // Remembered so that marking a field does not lose the user's place; restored below if the row
    // still exists, as a newly loaded table may have fewer.
    const int corrente = ui->DBGrid2->currentRow();
    ui->DBGrid2->setRowCount(int(campi_.size()));
    for (int i = 0; i < int(campi_.size()); ++i) {
        const CampoDaRiportare& campo = campi_[size_t(i)];
        for (int colonna = 0; colonna < 2; ++colonna) {
            auto* cella = new QTableWidgetItem(colonna == 0 ? campo.NomeCampo : QString::number(campo.Mostra));
            // A field to bring is drawn on the desktop colour, in black.
            if (campo.Mostra == 1) {
                cella->setBackground(palette().color(QPalette::Window).darker(115));
                cella->setForeground(Qt::black);
            }
            ui->DBGrid2->setItem(i, colonna, cella);
        }
    }
    if (corrente >= 0 && corrente < ui->DBGrid2->rowCount())
        ui->DBGrid2->setCurrentCell(corrente, 0);
}

void TIBAggForm::ButtonNomeTabellaClick()
{
    ui->EditNomeTabella->setFocus();
    TListTabForm lista(this, database_, transazione_);
    // Setting the text is enough to load the table, since the change signal calls
    // EditNomeTabellaChange.
    if (Dialogs().ExecModal(lista) == QDialog::Accepted && !lista.TabellaScelta().isEmpty())
        ui->EditNomeTabella->setText(lista.TabellaScelta());
}

// Loads the columns of the named table and opens the panel. An empty name just returns the focus
// to the edit, leaving vectors and panel as they were.
void TIBAggForm::EditNomeTabellaChange()
{
    ui->EditNomeCampiTabCollegata->clear();
    const QString nome = ui->EditNomeTabella->text();
    if (NomeTabellaVuoto(nome)) {
        ui->EditNomeTabella->setFocus();
        return;
    }
    if (TabellaGiaPresente(definizione_, nome, ui->EditPercorsoTabella->text())) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Tabella gia presente nella Query!"));
        // Clearing the name re-enters this method through textChanged; the inner call stops at the
        // empty-name test, so the warning does not repeat.
        ui->EditNomeTabella->clear();
        ui->EditPercorsoTabella->clear();
        return;
    }
    // The name comes from the catalogue's list; checked all the same before
    // it enters a statement.
    Query tabella(&database_, &transazione_);
    tabella.SetSQL("SELECT * FROM \"" + CheckedTableName(nome, database_, transazione_) + '"');
    // The statement is prepared but not opened: the column names are needed, not the rows.
    tabella.Prepare();
    QStringList nomi;
    for (int i = 0; i < tabella.FieldCount(); ++i)
        nomi << tabella.Fields(i).FieldName();
    ui->EditNomeCampiTabCollegata->addItems(nomi);
    ui->EditNomeCampiTabCollegata->setCurrentIndex(-1);
    // Links and marks refer to columns of the previous table, so they go before the new columns
    // come in, all unmarked.
    collegamenti_.clear();
    campi_.clear();
    for (const QString& campo : nomi)
        campi_.push_back({campo, 0});
    AggiornaGriglie();
    MostraPannello(true);
}

void TIBAggForm::ButtonAggiungiAllaTabClick()
{
    // A pair with a missing side, or one already in the list, is dropped without a message.
    const CoppiaCollegamento coppia{ui->EditNomeCampiTabPrincipale->currentText(), ui->EditNomeCampiTabCollegata->currentText()};
    if (coppia.CampoQuery.isEmpty() || coppia.CampoTabella.isEmpty())
        return;
    if (std::find(collegamenti_.begin(), collegamenti_.end(), coppia) != collegamenti_.end())
        return;
    collegamenti_.push_back(coppia);
    AggiornaGriglie();
}

void TIBAggForm::SelezionaRigaInt()
{
    const int riga = ui->DBGrid2->currentRow();
    if (riga < 0 || riga >= int(campi_.size()))
        return;
    // A reference into the vector, so the flip is stored there before the redraw.
    int& mostra = campi_[size_t(riga)].Mostra;
    mostra = mostra == 1 ? 0 : 1;
    AggiornaGriglie();
}

void TIBAggForm::ButtonSelezionaTuttoClick()
{
    for (CampoDaRiportare& campo : campi_)
        campo.Mostra = 1;
    AggiornaGriglie();
}

void TIBAggForm::ButtonDeselezionaTuttoClick()
{
    for (CampoDaRiportare& campo : campi_)
        campo.Mostra = 0;
    AggiornaGriglie();
}

// Checks the name, then the links, then the marked fields. The first failure warns and returns
// with the dialog open and the definition untouched.
void TIBAggForm::ButtonRiportaClick()
{
    auto avviso = [](const QString& testo) { Dialogs().ShowMessage(MessageKind::Warning, testo); };
    if (NomeTabellaVuoto(ui->EditNomeTabella->text()))
        return avviso(QStringLiteral("Si prega di scegliere una tabella da collegare!!"));
    if (pannelloAperto_ && collegamenti_.empty())
        return avviso(QStringLiteral("Si prega di creare almeno un collegamento!!"));
    // The marked fields go over in the table's column order, not in the order they were marked.
    QStringList campi;
    for (const CampoDaRiportare& campo : campi_)
        if (campo.Mostra == 1)
            campi << campo.NomeCampo;
    if (campi.isEmpty())
        return avviso(QStringLiteral("Si prega di scegliere almeno un campo da visualizzare!!"));
    // Left join is the fallback when neither of the two radio buttons tested below is checked.
    ModoJoin modo = ModoJoin::Left;
    if (ui->RadioRight->isChecked())
        modo = ModoJoin::RightConBuchi;
    else if (ui->RadioLeftCondizioniPrima->isChecked())
        modo = ModoJoin::LeftCondizioniPrima;
    AggiungiTabellaCollegata(definizione_, ui->EditNomeTabella->text(), ui->EditPercorsoTabella->text(), modo,
        collegamenti_, campi);
    accept();
}

// Goes back to the table choice without closing the dialog. The table name and the vectors stay;
// loading another table replaces them.
void TIBAggForm::ButtonAnnullaClick()
{
    ui->EditNomeCampiTabCollegata->clear();
    MostraPannello(false);
    ui->EditNomeTabella->setFocus();
}

void TIBAggForm::ButtonChiudiClick()
{
    reject();
}

void TIBAggForm::ButtonAzzeraClick()
{
    if (collegamenti_.empty())
        return;
    // The answer is compared with 0, the position of OK in the list of choices.
    if (Dialogs().Question(QStringLiteral("Azzero i collegamenti presenti?"), {QStringLiteral("OK"), QStringLiteral("Annulla")}) == 0) {
        collegamenti_.clear();
        AggiornaGriglie();
    }
}

bool TIBAggForm::eventFilter(QObject* oggetto, QEvent* evento)
{
    // The type is tested first, as the cast to QKeyEvent is valid for key events alone. Returning
    // true keeps the key from the grid.
    if (oggetto == ui->DBGrid2 && evento->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F3) {
        SelezionaRigaInt();
        return true;
    }
    return QDialog::eventFilter(oggetto, evento);
}

/*
 * Loads the stored layout rows picked by three codes into an editable table and writes them back
 * as they change. CaricaGriglia reads the rows and prepares the UPDATE that ScriviRiga later runs.
 * Outside a load, a change to an item triggers ScriviRiga through itemChanged, so the colour
 * buttons only alter item data and repaint the cell. Reads and writes share IBTransaction1, and
 * the edits stay uncommitted until ButtonChiudiClick. Colour codes and row positions travel in the
 * items' UserRole, not in their text.
 */
#include "framework/PRIVAvod.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "framework/RIVAvod.h"
#include "platform/data/Catalogue.h"
#include "platform/ui/Dialogs.h"

// IBQuery1 is built on the address of IBTransaction1, so the transaction has to stay declared
// before it in the class. The grid is loaded last, once the transaction's parameters and the
// signal connections are in place.
TPRIVAvodForm::TPRIVAvodForm(QWidget* owner, Database& database, int situazione, int utente, int progetto,
    const QString& tabella)
    : QDialog(owner)
    , DBGrid1(new QTableWidget(this))
    , IBTransaction1(&database)
    , IBQuery1(&database, &IBTransaction1)
    , ColorDialog1(new QColorDialog(this))
    , SpeedButton1(new QPushButton(QStringLiteral("Cambia Colore"), this))
    , ButtonColoreDefault(new QPushButton(QStringLiteral("Colore Default"), this))
    , ButtonAspettoBase(new QPushButton(QStringLiteral("Aspetto Base"), this))
    , ButtonAcqAspettoDa(new QPushButton(QStringLiteral("Acq. aspetto da"), this))
    , ButtonChiudi(new QPushButton(QStringLiteral("Ch&iudi"), this))
    , database_(database)
    , situazione_(situazione)
    , utente_(utente)
    , progetto_(progetto)
    , tabella_(tabella)
{
    setObjectName("PRIVAvodForm");
    DBGrid1->setObjectName("DBGrid1");
    ColorDialog1->setObjectName("ColorDialog1");
    SpeedButton1->setObjectName("SpeedButton1");
    ButtonColoreDefault->setObjectName("ButtonColoreDefault");
    ButtonAspettoBase->setObjectName("ButtonAspettoBase");
    ButtonAcqAspettoDa->setObjectName("ButtonAcqAspettoDa");
    ButtonChiudi->setObjectName("ButtonChiudi");
    // Push buttons in a dialog are auto-default in Qt: without this, Enter pressed in the grid
    // could click one of them.
    for (QPushButton* button : {SpeedButton1, ButtonColoreDefault, ButtonAspettoBase, ButtonAcqAspettoDa, ButtonChiudi})
        button->setAutoDefault(false);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {SpeedButton1, ButtonColoreDefault, ButtonAspettoBase, ButtonAcqAspettoDa})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(ButtonChiudi);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(buttons);
    resize(620, 360);

    // Snapshot isolation, without waiting: a row locked by another transaction makes the update
    // fail at once instead of freezing the dialog.
    IBTransaction1.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    // Covers typed titles, ticked boxes and colours set by the buttons alike. The flag keeps the
    // items filled in by CaricaGriglia from being written straight back.
    connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!caricamento_)
            RunHandler([&] { ScriviRiga(item->row()); });
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { RunHandler([this] { SpeedButton1Click(); }); });
    connect(ButtonColoreDefault, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonColoreDefaultClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonChiudiClick(); }); });
    CaricaGriglia();
}

void TPRIVAvodForm::CaricaGriglia()
{
    IBQuery1.Close();
    // A table name cannot be bound as a parameter, so it goes through CheckedTableName and is
    // quoted before joining the statement text.
    const QString table = '"' + CheckedTableName(tabella_, database_, IBTransaction1) + '"';
    // The order of the selected columns must match both the Fields indexes below and the grid's
    // column enum.
    IBQuery1.SetSQL(QStringList{"SELECT NomeCampo, NomeColonna, ColoreColonna, Visibile, Posizione FROM " + table,
        "WHERE (CodiceSituazione=:SITUAZIONE)", "AND (CodiceUtente=:UTENTE)", "AND (CodiceProgetto=:PROGETTO)",
        "ORDER BY Posizione"});
    IBQuery1.ParamByName("SITUAZIONE").SetInteger(situazione_);
    IBQuery1.ParamByName("UTENTE").SetInteger(utente_);
    IBQuery1.ParamByName("PROGETTO").SetInteger(progetto_);
    GeneraSQLAggiornamento(IBQuery1, tabella_, "UPDATE", aggiornamento_);
    // The three codes pick the layout and Posizione the row within it; without the position one
    // edit would overwrite all the rows of the layout.
    aggiornamento_.ModifySQL << "WHERE (CodiceSituazione=:SITUAZIONE)" << "AND(CodiceUtente=:UTENTE)"
                             << "AND(Posizione=:Posizione)" << "AND(CodiceProgetto=:PROGETTO)";
    // Rows are never inserted here.
    aggiornamento_.InsertSQL = QStringList{"nullo"};

    // Must be set before the first item is touched: DBGrid1DrawDataCell changes items already in
    // the grid, and ScriviRiga would then run on a row still being loaded.
    caricamento_ = true;
    DBGrid1->clear();
    DBGrid1->setColumnCount(5);
    DBGrid1->setHorizontalHeaderLabels({"NOMECAMPO", "NOMECOLONNA", "COLORECOLONNA", "VISIBILE", "POSIZIONE"});
    // clear() drops items and headers but keeps the row count, so the old rows are removed here.
    DBGrid1->setRowCount(0);
    for (IBQuery1.Open(); !IBQuery1.Eof(); IBQuery1.Next()) {
        const int row = DBGrid1->rowCount();
        DBGrid1->insertRow(row);
        auto* name = new QTableWidgetItem(IBQuery1.Fields(0).AsString());
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        DBGrid1->setItem(row, ColNomeCampo, name);
        DBGrid1->setItem(row, ColNomeColonna, new QTableWidgetItem(IBQuery1.Fields(1).AsString()));
        auto* colour = new QTableWidgetItem;
        colour->setFlags(colour->flags() & ~Qt::ItemIsEditable);
        // The raw value is kept, not an integer, so that a colour never set goes back as it was
        // read when only the title changes.
        colour->setData(Qt::UserRole, IBQuery1.Fields(2).Value());
        DBGrid1->setItem(row, ColColoreColonna, colour);
        auto* visible = new QTableWidgetItem;
        visible->setFlags((visible->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        // Any nonzero value ticks the box, but ScriviRiga writes just 1 or 0: a stored 2 becomes 1
        // once the row is edited.
        visible->setCheckState(IBQuery1.Fields(3).AsInteger() != 0 ? Qt::Checked : Qt::Unchecked);
        DBGrid1->setItem(row, ColVisibile, visible);
        // The position is the row's key in the update: kept as read, never
        // read back from a text.
        auto* position = new QTableWidgetItem(QString::number(IBQuery1.Fields(4).AsInteger()));
        position->setFlags(position->flags() & ~Qt::ItemIsEditable);
        position->setData(Qt::UserRole, IBQuery1.Fields(4).AsInteger());
        DBGrid1->setItem(row, ColPosizione, position);
        DBGrid1DrawDataCell(row);
    }
    IBQuery1.Close();
    DBGrid1->setColumnHidden(ColPosizione, true);
    DBGrid1->resizeColumnsToContents();
    if (DBGrid1->rowCount() > 0)
        DBGrid1->setCurrentCell(0, ColNomeColonna);
    caricamento_ = false;
}

// Paints the cell from the code in its UserRole, so callers set that first. An unset value
// converts to 0, and 0 shows the palette's base colour. Codes hold red in the lowest byte: 255 is
// pure red, 65280 pure green.
void TPRIVAvodForm::DBGrid1DrawDataCell(int row)
{
    QTableWidgetItem* item = DBGrid1->item(row, ColColoreColonna);
    const int colour = item->data(Qt::UserRole).toInt();
    const QColor shown = colour != 0 ? TRIVAvod::ColoreDaCodice(colour) : palette().color(QPalette::Base);
    item->setBackground(shown);
    item->setText(QString());
}

// Sends the whole row, not just the edited cell, so its five items must exist. It runs in the
// dialog's transaction and does not commit.
void TPRIVAvodForm::ScriviRiga(int row)
{
    Statement update(&database_, &IBTransaction1);
    update.SetSQL(aggiornamento_.ModifySQL);
    const QVariant colour = DBGrid1->item(row, ColColoreColonna)->data(Qt::UserRole);
    update.ParamByName("NOMECAMPO").SetString(DBGrid1->item(row, ColNomeCampo)->text());
    update.ParamByName("NOMECOLONNA").SetString(DBGrid1->item(row, ColNomeColonna)->text());
    update.ParamByName("COLORECOLONNA").SetValue(colour);
    update.ParamByName("VISIBILE").SetInteger(DBGrid1->item(row, ColVisibile)->checkState() == Qt::Checked ? 1 : 0);
    update.ParamByName("POSIZIONE").SetInteger(DBGrid1->item(row, ColPosizione)->data(Qt::UserRole).toInt());
    update.ParamByName("SITUAZIONE").SetInteger(situazione_);
    update.ParamByName("UTENTE").SetInteger(utente_);
    update.ParamByName("PROGETTO").SetInteger(progetto_);
    update.ExecQuery();
}

void TPRIVAvodForm::SpeedButton1Click()
{
    const int row = DBGrid1->currentRow();
    // With no current row, as in an empty layout, currentRow() is -1 and item() would return null.
    if (row < 0)
        return;
    const int colour = DBGrid1->item(row, ColColoreColonna)->data(Qt::UserRole).toInt();
    ColorDialog1->setCurrentColor(colour != 0 ? TRIVAvod::ColoreDaCodice(colour) : QColor(Qt::white));
    if (Dialogs().ExecModal(*ColorDialog1) != QDialog::Accepted)
        return;
    // Setting the data emits itemChanged, which saves the row; no explicit write is needed. Orange
    // (255, 128, 0) is stored as 255 + 128*256 = 33023.
    DBGrid1->item(row, ColColoreColonna)->setData(Qt::UserRole, TRIVAvod::CodiceDaColore(ColorDialog1->currentColor()));
    DBGrid1DrawDataCell(row);
}

void TPRIVAvodForm::ButtonColoreDefaultClick()
{
    const int row = DBGrid1->currentRow();
    if (row < 0)
        return;
    // An empty QVariant, not a number, marks the colour as unset; ScriviRiga passes it on
    // unchanged.
    DBGrid1->item(row, ColColoreColonna)->setData(Qt::UserRole, QVariant());
    DBGrid1DrawDataCell(row);
}

void TPRIVAvodForm::ButtonChiudiClick()
{
    // The class commits nowhere else. If Commit throws, accept() is not reached and the dialog
    // stays open.
    if (IBTransaction1.Active())
        IBTransaction1.Commit();
    accept();
}

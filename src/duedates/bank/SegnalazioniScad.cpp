/*
 * Builds a dialog that lists reported instalment problems and lets the user answer them. The
 * constructor creates the widgets once. The caller then sets the titles, picks a button row,
 * optionally shows a coloured message and loads the rows. The outcome comes back only as the
 * dialog result: Ok accepts, while Cancel and Chiudi both reject. Nothing is read from or written
 * to the data here; rows arrive ready made.
 */
#include "duedates/bank/SegnalazioniScad.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dataservices/DataModuleViduRozF.h"
#include "platform/sys/ProgramFolder.h"
#include "session/TabXForm.h"

namespace {

// The object name matches the member name, so the panel can be found by name, for instance from a
// style sheet or findChild. The parent owns the frame.
QFrame* PannelloSegnalazioni(const char* nome, QWidget* parent)
{
    auto* pannello = new QFrame(parent);
    pannello->setObjectName(nome);
    return pannello;
}

// The icon comes from the parent's style, so the parent must already exist. The parent also
// becomes the owner, and the layout later added to it places the button.
QPushButton* PulsanteSegnalazioni(const char* nome, const QString& testo, QStyle::StandardPixmap figura, QWidget* parent)
{
    auto* pulsante = new QPushButton(parent->style()->standardIcon(figura), testo, parent);
    pulsante->setObjectName(nome);
    return pulsante;
}

} // namespace

// hub_ is a reference taken from modulo, so what Hub() returns must outlive the dialog.
TSegnalazioniScadForm::TSegnalazioniScadForm(QWidget* owner, TDataModuleViduRozF& modulo)
    : QDialog(owner)
    , hub_(modulo.Hub())
{
    setObjectName("SegnalazioniScadForm");
    LabelTitolo = new QLabel(this);
    LabelTitolo->setObjectName("LabelTitolo");
    QFont grassetto = LabelTitolo->font();
    grassetto.setBold(true);
    LabelTitolo->setFont(grassetto);

    // It starts with no rows. The order of the five titles is the order in which
    // CaricaSegnalazioni fills the cells, so change both together.
    ListViewSegnalazioni = new QTableWidget(0, 5, this);
    ListViewSegnalazioni->setObjectName("ListViewSegnalazioni");
    ListViewSegnalazioni->setHorizontalHeaderLabels({ "Data", "Numero", "Cod. Cli.", "Rata", "Avviso" });
    ListViewSegnalazioni->setShowGrid(true);
    ListViewSegnalazioni->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewSegnalazioni->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewSegnalazioni->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewSegnalazioni->verticalHeader()->hide();
    ListViewSegnalazioni->horizontalHeader()->setStretchLastSection(true);
    // Column 4, "Avviso", gets no width because the last section stretches over the space left.
    for (const auto& [colonna, larghezza] : { std::pair { 0, 80 }, { 1, 90 }, { 2, 80 }, { 3, 45 } })
        ListViewSegnalazioni->setColumnWidth(colonna, larghezza);

    PanelMessaggio = PannelloSegnalazioni("PanelMessaggio", this);
    PanelMessaggio->setFrameShape(QFrame::Box);
    // Without the background fill, the Window colour chosen in SettaMessaggio would not be
    // painted.
    PanelMessaggio->setAutoFillBackground(true);
    LabelMessaggio = new QLabel(PanelMessaggio);
    LabelMessaggio->setObjectName("LabelMessaggio");
    LabelMessaggio->setWordWrap(true);
    (new QVBoxLayout(PanelMessaggio))->addWidget(LabelMessaggio);
    // Stays hidden until SettaMessaggio is called, so a caller with no message shows the list
    // alone.
    PanelMessaggio->hide();

    PanelChiudi = PannelloSegnalazioni("PanelChiudi", this);
    ButtonChiudi = PulsanteSegnalazioni("ButtonChiudi", "Chiudi", QStyle::SP_DialogCloseButton, PanelChiudi);
    auto* rigaChiudi = new QHBoxLayout(PanelChiudi);
    rigaChiudi->addStretch(1);
    rigaChiudi->addWidget(ButtonChiudi);

    // Both button rows start visible. MostraPulsanti has to be called before showing the dialog to
    // leave just one.
    PanelOkCancel = PannelloSegnalazioni("PanelOkCancel", this);
    ButtonOk = PulsanteSegnalazioni("ButtonOk", "Ok", QStyle::SP_DialogOkButton, PanelOkCancel);
    ButtonCancel = PulsanteSegnalazioni("ButtonCancel", "Cancel", QStyle::SP_DialogCancelButton, PanelOkCancel);
    auto* rigaOk = new QHBoxLayout(PanelOkCancel);
    rigaOk->addStretch(1);
    rigaOk->addWidget(ButtonOk);
    rigaOk->addWidget(ButtonCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelTitolo);
    layout->addWidget(ListViewSegnalazioni, 1);
    layout->addWidget(PanelMessaggio);
    layout->addWidget(PanelChiudi);
    layout->addWidget(PanelOkCancel);
    resize(760, 460);

    // Chiudi gives the same result as Cancel, so only Ok makes exec() return Accepted.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);

    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));
}

void TSegnalazioniScadForm::SettaTitoloFinestra(const QString& testo)
{
    setWindowTitle(testo + " - Utente: " + hub_.GetNomeUser() + " - Ditta: " + hub_.GetDitta());
}

void TSegnalazioniScadForm::SettaTitoloGriglia(const QString& testo)
{
    LabelTitolo->setText(testo);
}

// Each valid mode sets both panels, so switching back and forth leaves exactly one visible.
void TSegnalazioniScadForm::MostraPulsanti(int modo)
{
    if (modo != 0 && modo != 1)
        return;
    PanelOkCancel->setVisible(modo == 0);
    PanelChiudi->setVisible(modo == 1);
}

// Just tipo 1 gives white on red; every other value falls to black on yellow. The palette is set
// on the panel and the label inherits its text colour from it.
void TSegnalazioniScadForm::SettaMessaggio(int tipo, const QString& testo)
{
    QPalette colori = PanelMessaggio->palette();
    colori.setColor(QPalette::Window, tipo == 1 ? QColor(Qt::red) : QColor(Qt::yellow));
    colori.setColor(QPalette::WindowText, tipo == 1 ? QColor(Qt::white) : QColor(Qt::black));
    PanelMessaggio->setPalette(colori);
    // A carriage return becomes a line feed so the label breaks the line there: "a\rb" shows on
    // two lines. The copy is needed because replace works in place and testo is const.
    LabelMessaggio->setText(QString(testo).replace(u'\r', u'\n'));
    PanelMessaggio->show();
}

// Replaces the whole list, so a second call does not add to the first. An empty array leaves an
// empty table.
void TSegnalazioniScadForm::CaricaSegnalazioni(const ArrayOfSegnalazioniScad& segnalazioni)
{
    // Going through zero rows deletes the old items before the new rows are made.
    ListViewSegnalazioni->setRowCount(0);
    ListViewSegnalazioni->setRowCount(int(segnalazioni.size()));
    for (int riga = 0; riga < segnalazioni.size(); ++riga) {
        // An invalid date turns into an empty cell. The table takes ownership of each item passed
        // to setItem.
        const TSegnalazioniScad& s = segnalazioni[riga];
        const QStringList celle { s.DATADOCUMENTO.toString("dd/MM/yyyy"), s.NUMERODOCUMENTO, s.CODICEPERSONA,
            QString::number(s.NUMERORATA), s.Segnalazione };
        for (int colonna = 0; colonna < celle.size(); ++colonna)
            ListViewSegnalazioni->setItem(riga, colonna, new QTableWidgetItem(celle[colonna]));
    }
}

/*
 * Draws a chart from the query's answer through a dialog. The user picks a description field for
 * the x axis and a value field for y; extra value fields turn the chart from x/y into x/y/z and
 * swap which group of chart types is enabled. Showing the chart copies the chosen fields into a
 * temporary desktop table, picks a report template by type and orientation, and starts a chart job
 * that reads that table. The dialog has two faces over the same widgets, the main one and the
 * choice of extra values. Closing it removes the temporary table.
 */
#include "query/print/Grafico.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "platform/data/DataSet.h"
#include "platform/report/ChartJob.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "query/engine/PercorsiQuery.h"
#include "session/TabelleLavoro.h"
#include "session/Utilita.h"

namespace {

const QString NomeGrafTmp = QStringLiteral("GRAFTMP.DB");
// Width of both text columns of the temporary table; the texts are cut to it before they are
// appended.
constexpr int LarghezzaTestoGrafTmp = 20;

// Field types that can label the x axis. Long texts and other types not listed fall to the default
// and are not offered.
bool TipoDescrizione(FieldType tipo)
{
    switch (tipo) {
    case FieldType::String:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Smallint:
    case FieldType::BCD:
        return true;
    default:
        return false;
    }
}

// Numeric types only, because the values are copied into the table as doubles.
bool TipoValore(FieldType tipo)
{
    return tipo == FieldType::Integer || tipo == FieldType::Float || tipo == FieldType::Smallint || tipo == FieldType::BCD;
}

// The templates by type (x/y, then x/y/z) and orientation.
struct Modello {
    const char* orizzontale;
    const char* verticale;
};
// Indexed by the selected entry of RadioGroup1, so the rows must stay in the order of its
// captions. Bars and pie use the same template for both orientations.
const Modello ModelliXY[] = {{"QGr01N.RPT", "QGr01VN.RPT"}, {"QGr02N3.RPT", "QGr02VN3.RPT"}, {"QGr03L.RPT", "QGr03VL.RPT"},
    {"QGr04B3.RPT", "QGr04B3.RPT"}, {"QGr05T.RPT", "QGr05T.RPT"}};
// Indexed by RadioGroup2 in the same way: its eleven captions and these eleven rows must be
// changed together.
const Modello ModelliXYZ[] = {{"QGr11N.RPT", "QGr11VN.RPT"}, {"QGr12N3.RPT", "QGr12VN3.RPT"}, {"QGr13P.RPT", "QGr13VP.RPT"},
    {"QGr14P3.RPT", "QGr14VP3.RPT"}, {"QGr15P.RPT", "QGr15VP.RPT"}, {"QGr16P3.RPT", "QGr16VP3.RPT"},
    {"QGr17L.RPT", "QGr17VL.RPT"}, {"QGr18A.RPT", "QGr18VA.RPT"}, {"QGr19B.RPT", "QGr19B.RPT"},
    {"QGr20TF.RPT", "QGr20TF.RPT"}, {"QGr21TP.RPT", "QGr21TP.RPT"}};

// A text constant of a formula: an apostrophe in the text is doubled, so a
// title like "L'andamento" stays one constant.
QString Costante(const QString& testo)
{
    // The text is copied first because replace works in place and the argument is const.
    return "'" + QString(testo).replace(u'\'', QLatin1String("''")) + "'";
}

} // namespace

// Builds a titled group of radio buttons laid out column by column. Each button's position in Voci
// is also its id in the button group and the index used by ItemIndex and SetItemIndex.
GruppoOpzioni::GruppoOpzioni(QWidget* parent, const QString& titolo, const QStringList& voci, int colonne)
    : QGroupBox(titolo, parent)
{
    auto* griglia = new QGridLayout(this);
    griglia->setContentsMargins(6, 2, 6, 2);
    griglia->setVerticalSpacing(0);
    auto* gruppo = new QButtonGroup(this);
    // Rounds up so that the last column may be short: 5 entries in 2 columns give 3 rows, and
    // entry 3 goes to row 0 of column 1.
    const int righe = int((voci.size() + colonne - 1) / colonne);
    for (int i = 0; i < voci.size(); ++i) {
        auto* voce = new QRadioButton(voci[i], this);
        gruppo->addButton(voce, i);
        griglia->addWidget(voce, i % righe, i / righe);
        Voci << voce;
    }
}

// Returns -1 when nothing is selected, which callers use to tell that no chart type has been
// picked.
int GruppoOpzioni::ItemIndex() const
{
    for (int i = 0; i < Voci.size(); ++i)
        if (Voci[i]->isChecked())
            return i;
    return -1;
}

// A negative index clears the selection; an index past the last entry leaves it as it was.
void GruppoOpzioni::SetItemIndex(int indice)
{
    QButtonGroup* gruppo = Voci.isEmpty() ? nullptr : Voci[0]->group();
    if (indice < 0 && gruppo) {
        // An exclusive group never lets its last choice go by itself.
        gruppo->setExclusive(false);
        for (QRadioButton* voce : Voci)
            voce->setChecked(false);
        // Exclusivity has to come back, or the user could then select several entries at once.
        gruppo->setExclusive(true);
    } else if (indice < Voci.size()) {
        Voci[indice]->setChecked(true);
    }
}

// Builds the dialog's widgets at fixed positions, sets the main face, connects the handlers and
// finally lists the answer's fields for the x axis. The answer is kept as a pointer and not owned,
// so it must outlive the dialog.
TGraficoForm::TGraficoForm(QWidget* owner, DataSet* risposta, const QString& dirLavoro, const QString& binDir,
    const QString& ditta)
    : QDialog(owner)
    , risposta_(risposta)
    , dirLavoro_(dirLavoro)
    , binDir_(binDir)
    , ditta_(ditta)
{
    setObjectName("GraficoForm");
    setWindowTitle(QStringLiteral("Elaborazione grafici"));
    setFixedSize(627, 445);

    auto etichetta = [this](const char* nome, const QString& testo, int x, int y) {
        auto* label = new QLabel(testo, this);
        label->setObjectName(nome);
        label->move(x, y);
        return label;
    };
    auto pulsante = [this](const char* nome, const QString& testo, QRect posto) {
        auto* button = new QPushButton(testo, this);
        button->setObjectName(nome);
        button->setGeometry(posto);
        return button;
    };
    auto campo = [this](const char* nome, QRect posto) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(nome);
        edit->setGeometry(posto);
        return edit;
    };
    auto lista = [this](const char* nome, QRect posto) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(nome);
        combo->setGeometry(posto);
        return combo;
    };
    Label1 = etichetta("Label1", QStringLiteral("Campo descrizione asse x:"), 8, 8);
    EditDescrizione1 = lista("EditDescrizione1", {8, 24, 225, 24});
    Label2 = etichetta("Label2", QStringLiteral("Campo valori asse y:"), 8, 52);
    EditValore = lista("EditValore", {8, 68, 225, 24});
    ButtonCampiValoriAggiuntivi = pulsante("ButtonCampiValoriAggiuntivi", QStringLiteral("&Campi valori aggiunti"), {280, 14, 225, 28});
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName("ListBox2");
    // Several extra value fields can be chosen at once, each becoming a further series of the
    // chart.
    ListBox2->setSelectionMode(QAbstractItemView::MultiSelection);
    ListBox2->setGeometry(8, 91, 225, 200);
    ListBox2->hide();

    ButtonTitolo = pulsante("ButtonTitolo", QStringLiteral("&Titolo grafico"), {8, 122, 130, 26});
    EditTitolo = campo("EditTitolo", {144, 123, 475, 24});
    ButtonDescrAsseX = pulsante("ButtonDescrAsseX", QStringLiteral("Descrizione asse &x"), {8, 152, 130, 26});
    EditDescrAsseX = campo("EditDescrAsseX", {144, 153, 475, 24});
    ButtonDescrAsseY = pulsante("ButtonDescrAsseY", QStringLiteral("Descrizione asse &y"), {8, 182, 130, 26});
    EditDescrAsseY = campo("EditDescrAsseY", {144, 183, 475, 24});
    ButtonDescrAsseZ = pulsante("ButtonDescrAsseZ", QStringLiteral("Descrizione asse &z"), {8, 212, 130, 26});
    EditDescrAsseZ = campo("EditDescrAsseZ", {144, 213, 475, 24});

    // The order of the captions selects the template in ModelliXY, so a reordered caption would
    // open a different chart.
    RadioGroup1 = new GruppoOpzioni(this, QStringLiteral("Tipo grafico (valori x/y)"),
        {"Normale", "Normale 3D", "A linee", "A barre", "A torta"}, 2);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1->setGeometry(8, 246, 245, 86);
    RadioGroup2 = new GruppoOpzioni(this, QStringLiteral("Tipo grafico (valori x/y/z)"),
        {"Normale", "Normale 3D", "In pila", "In pila 3D", "Percentuali", "Percentuali 3D", "A linee", "Area",
            "A barre 3D", "A torta con torte a dim. fissa", "A torta con torte a dim. proporz."},
        2);
    RadioGroup2->setObjectName("RadioGroup2");
    RadioGroup2->setGeometry(260, 246, 359, 150);
    // The x/y/z types stay disabled until at least one extra value field is confirmed in
    // ButtonOKClick.
    RadioGroup2->setEnabled(false);
    RadioGroup3 = new GruppoOpzioni(this, QStringLiteral("Orientamento"), {"Orizzontale", "Verticale"}, 1);
    RadioGroup3->setObjectName("RadioGroup3");
    RadioGroup3->setGeometry(8, 338, 120, 58);
    RadioGroup3->SetItemIndex(0);
    RadioGroup4 = new GruppoOpzioni(this, QStringLiteral("Ordinamento"), {"Ordina", "Originale"}, 1);
    RadioGroup4->setObjectName("RadioGroup4");
    RadioGroup4->setGeometry(133, 338, 120, 58);
    RadioGroup4->SetItemIndex(0);

    ButtonVisualizza = pulsante("ButtonVisualizza", QStringLiteral("&Visualizza"), {373, 406, 120, 30});
    ButtonChiudi = pulsante("ButtonChiudi", QStringLiteral("Ch&iudi"), {499, 406, 120, 30});
    ButtonOK = pulsante("ButtonOK", QStringLiteral("OK"), {8, 300, 100, 30});
    ButtonCancel = pulsante("ButtonCancel", QStringLiteral("Cancel"), {133, 300, 100, 30});
    ButtonOK->hide();
    ButtonCancel->hide();
    SettaFormOriginaria();

    connect(EditDescrizione1, &QComboBox::currentIndexChanged, this, [this] { RunHandler([this] { EditDescrizione1Change(); }); });
    connect(EditValore, &QComboBox::currentIndexChanged, this, [this] { RunHandler([this] { EditValoreChange(); }); });
    // Connects a button to a member function through RunHandler, the same wrapper the combo box
    // handlers use.
    auto comando = [this](QPushButton* button, void (TGraficoForm::*gestore)()) {
        connect(button, &QPushButton::clicked, this, [this, gestore] { RunHandler([&] { (this->*gestore)(); }); });
    };
    comando(ButtonCampiValoriAggiuntivi, &TGraficoForm::ButtonCampiValoriAggiuntiviClick);
    comando(ButtonOK, &TGraficoForm::ButtonOKClick);
    comando(ButtonCancel, &TGraficoForm::ButtonCancelClick);
    comando(ButtonVisualizza, &TGraficoForm::ButtonVisualizzaClick);
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    for (auto [button, edit] : {std::pair{ButtonTitolo, EditTitolo}, {ButtonDescrAsseX, EditDescrAsseX},
             {ButtonDescrAsseY, EditDescrAsseY}, {ButtonDescrAsseZ, EditDescrAsseZ}}) {
        // The loop's name is a structured binding; a plain copy of the pointer is what the lambda
        // captures.
        QLineEdit* destinazione = edit;
        connect(button, &QPushButton::clicked, destinazione, [destinazione] { destinazione->setFocus(); });
    }

    QStringList descrizioni;
    for (int i = 0; i < risposta_->FieldCount(); ++i)
        if (TipoDescrizione(risposta_->Fields(i).DataType))
            descrizioni << risposta_->Fields(i).FieldName;
    // Adding entries to an empty combo box selects the first one, which would run
    // EditDescrizione1Change. Signals are blocked while the list is filled and the selection is
    // set back to none, so the user starts without a choice.
    const QSignalBlocker blocco(EditDescrizione1);
    EditDescrizione1->addItems(descrizioni);
    EditDescrizione1->setCurrentIndex(-1);
}

TGraficoForm::~TGraficoForm() = default;

// Drops the extra value fields and returns to the x/y chart types. RadioGroup1 was cleared when
// the extra values were confirmed, so after this the user has to pick a type again.
void TGraficoForm::PulisciValoriAggiuntivi()
{
    if (ValoriAggiuntivi.isEmpty())
        return;
    ValoriAggiuntivi.clear();
    ListBox1->clear();
    RadioGroup1->setEnabled(true);
    RadioGroup2->setEnabled(false);
}

// Rebuilds the list of y values whenever the x field changes, leaving out the field used for x so
// it cannot be plotted against itself.
void TGraficoForm::EditDescrizione1Change()
{
    const QString descrizione = EditDescrizione1->currentText();
    QStringList valori;
    for (int i = 0; i < risposta_->FieldCount(); ++i)
        if (TipoValore(risposta_->Fields(i).DataType) && risposta_->Fields(i).FieldName != descrizione)
            valori << risposta_->Fields(i).FieldName;
    {
        // Blocks EditValoreChange while the list is rebuilt; the steps it would do are carried out
        // once below.
        const QSignalBlocker blocco(EditValore);
        EditValore->clear();
        EditValore->addItems(valori);
        EditValore->setCurrentIndex(-1);
    }
    // Extra values were chosen against the old list and could now include the new x field, so they
    // are dropped.
    PulisciValoriAggiuntivi();
    EditDescrAsseX->setText(descrizione);
    // No value is selected at this point, so this empties the y description.
    EditDescrAsseY->setText(EditValore->currentText());
}

void TGraficoForm::EditValoreChange()
{
    EditDescrAsseY->setText(EditValore->currentText());
    // The new y value may be among the extra ones, which would plot it twice.
    PulisciValoriAggiuntivi();
}

// Opens the second face with the value fields other than the current y. It needs both axes set,
// since the choices on offer depend on them. The list is refilled each time, so earlier extra
// choices are not preselected.
void TGraficoForm::ButtonCampiValoriAggiuntiviClick()
{
    if (EditValore->currentText().isEmpty() || EditDescrizione1->currentText().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Impostare prima i Campi relativi alle coordinate X e Y"));
        return;
    }
    SettaFormCampiValoriAggiuntivi();
    ListBox2->clear();
    for (int i = 0; i < EditValore->count(); ++i)
        if (EditValore->itemText(i) != EditValore->currentText())
            ListBox2->addItem(EditValore->itemText(i));
}

// The widgets hidden on the second face and shown again on the main one. A widget added to the
// main face belongs here too, or it would stay visible behind the list of extra values.
QList<QWidget*> TGraficoForm::ControlliFacciaPrincipale() const
{
    return {ButtonTitolo, EditTitolo, ButtonDescrAsseX, EditDescrAsseX, ButtonDescrAsseY, EditDescrAsseY, ButtonDescrAsseZ,
        EditDescrAsseZ, RadioGroup1, RadioGroup2, RadioGroup3, RadioGroup4, ButtonVisualizza, ButtonChiudi};
}

void TGraficoForm::SettaFormCampiValoriAggiuntivi()
{
    for (QWidget* controllo : ControlliFacciaPrincipale())
        controllo->hide();
    ButtonOK->show();
    ButtonCancel->show();
    ListBox2->setGeometry(8, 91, 225, 200);
    ListBox2->show();
    ListBox1->setEnabled(true);
    // The list leaves out the current y value, so that value must not change while the list is
    // open.
    EditValore->setEnabled(false);
}

// Returns to the main face. It is called from the constructor, OK and Cancel, and touches only
// visibility, position and enabling, not the choices made.
void TGraficoForm::SettaFormOriginaria()
{
    for (QWidget* controllo : ControlliFacciaPrincipale())
        controllo->show();
    ButtonOK->hide();
    ButtonCancel->hide();
    ListBox2->hide();
    ListBox1->setGeometry(280, 48, 225, 65);
    ListBox1->setEnabled(false);
    EditValore->setEnabled(true);
}

// Takes the selected fields as extra values and switches the chart types to match. Confirming with
// none selected clears earlier extras and goes back to x/y.
void TGraficoForm::ButtonOKClick()
{
    ValoriAggiuntivi.clear();
    for (int i = 0; i < ListBox2->count(); ++i)
        if (ListBox2->item(i)->isSelected())
            ValoriAggiuntivi << ListBox2->item(i)->text();
    ListBox1->clear();
    ListBox1->addItems(ValoriAggiuntivi);
    SettaFormOriginaria();
    // Exactly one of the two type groups is enabled from here on, and the selection of the other
    // is cleared, so ModelloScelto has a single source.
    const bool xyz = !ValoriAggiuntivi.isEmpty();
    RadioGroup1->setEnabled(!xyz);
    RadioGroup2->setEnabled(xyz);
    (xyz ? RadioGroup1 : RadioGroup2)->SetItemIndex(-1);
}

// The extra values confirmed earlier, and the chart types that go with them, stay as they were.
void TGraficoForm::ButtonCancelClick()
{
    SettaFormOriginaria();
}

// Looks at the enabled group only, so a selection left in a disabled one has no effect. "A linee"
// with "Verticale" is index 2 of the x/y group and gives "QGr03VL.RPT". An empty result means no
// type is selected.
QString TGraficoForm::ModelloScelto() const
{
    const bool verticale = RadioGroup3->ItemIndex() != 0;
    const int xy = RadioGroup1->ItemIndex(), xyz = RadioGroup2->ItemIndex();
    if (RadioGroup1->isEnabled() && xy >= 0)
        return verticale ? ModelliXY[xy].verticale : ModelliXY[xy].orizzontale;
    if (RadioGroup2->isEnabled() && xyz >= 0)
        return verticale ? ModelliXYZ[xyz].verticale : ModelliXYZ[xyz].orizzontale;
    return {};
}

// An empty title is replaced by a quoted placeholder, so the formula is a text constant in either
// case.
QString TGraficoForm::FormulaTitolo() const
{
    return EditTitolo->text().isEmpty() ? QStringLiteral("'Senza titolo '") : Costante(EditTitolo->text());
}

QString TGraficoForm::FormulaDescrizione(const QLineEdit* edit, const QString& asse) const
{
    // The text "Mese" for axis X becomes 'Asse X: Mese'; an empty field gives a single quoted
    // blank, without the axis prefix.
    return edit->text().isEmpty() ? QStringLiteral("' '") : Costante("Asse " + asse + ": " + edit->text());
}

void TGraficoForm::CreaTabGrafTmp()
{
    // Closes any table still open on the file before it is created anew.
    tabGrafTmp_.reset();
    try {
        CreaEImpostaCartella(QFileInfo(percorsoGrafTmp_).path());
    } catch (const std::exception&) {
        // A folder that cannot be made shows as the table's own error below.
    }
    DesktopTable::Create(percorsoGrafTmp_, {{"Descrizione1", DesktopField::Text, LarghezzaTestoGrafTmp},
                                               {"Descrizione2", DesktopField::Text, LarghezzaTestoGrafTmp},
                                               {"Valore", DesktopField::Number, 20, 6}});
    tabGrafTmp_ = std::make_unique<DesktopTable>(percorsoGrafTmp_, true, true);
}

// Writes one row per record for each value field, y first and then the extras: 12 records with 2
// extra values give 36 rows. Descrizione2 holds the value field's name, which tells the series
// apart.
void TGraficoForm::RiempiTabGrafTmp()
{
    const QString descrizione = EditDescrizione1->currentText();
    const int campoDescrizione = risposta_->FieldIndex(descrizione);
    // Both the count and the copy move through the answer, so its position is saved here and
    // restored at the end.
    const DataSet::Bookmark posizione = risposta_->GetBookmark();
    int record = 0;
    while (risposta_->MoveTo(record))
        ++record;
    // Digits for the record number, enough for the highest one: 99 records use 2, 100 use 3, and
    // 1000 or more use at least 4.
    const int cifre = record < 100 ? 2 : record < 1000 ? 3 : 4;
    const bool originale = RadioGroup4->ItemIndex() == 1;
    for (const QString& valore : QStringList{EditValore->currentText()} + ValoriAggiuntivi) {
        const int campoValore = risposta_->FieldIndex(valore);
        for (int riga = 0; risposta_->MoveTo(riga); ++riga) {
            QString testo = DataSet::DisplayText(risposta_->Value(riga, campoDescrizione));
            // The zero-padded number makes text order match record order, as "02." sorts before
            // "10.". It uses part of the 20 characters: with "07." in front, 17 are left for the
            // description.
            if (originale)
                testo = QStringLiteral("%1.").arg(riga + 1, cifre, 10, QChar(u'0')) + testo;
            tabGrafTmp_->Append({{"Descrizione1", testo.left(LarghezzaTestoGrafTmp)},
                {"Descrizione2", valore.left(LarghezzaTestoGrafTmp)},
                {"Valore", risposta_->Value(riga, campoValore).toDouble()}});
        }
    }
    risposta_->GotoBookmark(posizione);
}

// Checks the choices, fills the temporary table, then opens the template and runs the chart. Both
// checks come before the table is touched, so an incomplete form changes nothing on disk.
void TGraficoForm::ButtonVisualizzaClick()
{
    if (EditDescrizione1->currentText().isEmpty() || EditValore->currentText().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information,
            QStringLiteral("Dati non sufficienti per la creazione del grafico!\rVerificare e correggere"));
        return;
    }
    const QString modello = ModelloScelto();
    if (modello.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Selezionare il tipo grafico da visualizzare!"));
        return;
    }

    percorsoGrafTmp_ = PercorsoInCartella(dirLavoro_, QStringLiteral("QUERY/RISPTMP/GRAFTMP/")) + NomeGrafTmp;
    if (PreparaTabellaLavoro(percorsoGrafTmp_, tabGrafTmp_) != TabellaEsisteLibera)
        CreaTabGrafTmp();
    // Set before the rows are written, so that done removes the table even if filling it fails.
    grafTmpUsata_ = true;
    RiempiTabGrafTmp();
    tabGrafTmp_.reset(); // the chart reads the table from its file

    const QString percorsoModello = QDir(PercorsoLocale(binDir_)).filePath(QStringLiteral("report/") + modello);
    std::unique_ptr<report::ChartJob> lavoro = report::ChartJob::Open(percorsoModello);
    // No job means the template could not be opened; the filled table stays until the dialog
    // closes or the next attempt.
    if (!lavoro) {
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("ATTENZIONE: directory bin errata o CRW non inizializzato"));
        return;
    }
    // Directs the template to the table just filled, whose path may change from one run to the
    // next.
    lavoro->SetTableLocation(percorsoGrafTmp_);
    lavoro->SetFormula("Titolo", FormulaTitolo());
    lavoro->SetFormula("DescrizioneX", FormulaDescrizione(EditDescrAsseX, "X"));
    lavoro->SetFormula("DescrizioneY", FormulaDescrizione(EditDescrAsseY, "Y"));
    lavoro->SetFormula("DescrizioneZ", FormulaDescrizione(EditDescrAsseZ, "Z"));
    lavoro->OutputToWindow(QStringLiteral("STAMPA GRAFICO"), 80, 100, 550, 350);
    lavoro->Start();
    ultimaFinestra_ = lavoro->Window();
}

// Closing through the button or accept and reject ends up here, so the temporary table is removed
// on each of these ways out.
void TGraficoForm::done(int result)
{
    if (grafTmpUsata_) {
        // A table held open by the dialog would keep a numbered one from
        // going.
        tabGrafTmp_.reset();
        EliminaTabellaLavoro(percorsoGrafTmp_, NomeGrafTmp, tabGrafTmp_);
        // Cleared so that a second call, or reopening and closing without a chart, does not try to
        // remove the table again.
        grafTmpUsata_ = false;
    }
    QDialog::done(result);
}

/*
 * Builds the internet settings form from a table of control descriptions, fills it from the stored
 * settings and writes them back. CostruisciPagine creates the controls and must run before
 * Inizializzazione, because the rest of the code finds them by object name. Chiavi() ties each
 * setting to a control and a storage form: CaricaChiave and ValoreControllo are the two directions
 * of that mapping and have to agree. Lists that depend on another choice, such as the document
 * types of a line, are refilled by the same methods during loading and after a click. Ok closes
 * the form only when Salva succeeds.
 */
#include "web/settings/ImpoInternetForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "documents/core/DataModuleDocF.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "web/settings/ImpoInternetFormLayout.h"
#include "web/settings/SelDirForm.h"

// The button ids are the item positions, so the index read and set elsewhere is the place of the
// text in the list. The number of columns must be at least 1, as it is used as a divisor.
TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Box = new QGroupBox(caption, this);
    outer->addWidget(Box);
    auto* grid = new QGridLayout(Box);
    Buttons = new QButtonGroup(this);
    // The division rounds up and items run down each column: five items in two columns give three
    // rows, with items 0 to 2 on the left and 3 and 4 on the right.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], Box);
        Buttons->addButton(button, i);
        grid->addWidget(button, i % rows, i / rows);
    }
}

int TRadioGroup::ItemIndex() const
{
    // The value is -1 while no button is chosen; callers use this to tell an open choice from the
    // first item.
    return Buttons->checkedId();
}

// Setting the index from code does not emit idClicked, so whoever calls this must refresh the
// dependent controls itself, as Inizializzazione does.
void TRadioGroup::SetItemIndex(int index)
{
    if (index < 0) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step and restored at once.
        if (QAbstractButton* checked = Buttons->checkedButton()) {
            Buttons->setExclusive(false);
            checked->setChecked(false);
            Buttons->setExclusive(true);
        }
        return;
    }
    // A stored index beyond the last button selects the last one: with three buttons, 7 becomes 2.
    // The group must have at least one button.
    Buttons->button(std::min(index, int(Buttons->buttons().size()) - 1))->setChecked(true);
}

namespace {

// The position is the page number that the control descriptions refer to, so changing the order
// here moves controls to other pages.
const char* const PagineImpoInternet[] = {
    "Principale", "Catalogo", "Ordini", "Corrispettivi", "OpenCart - Prestashop", "Aggregazioni", "Ruvov Orodavi", "Shopify"};

// Stored forms of the radio groups kept as texts, by position.
const QMap<QString, QStringList>& ValoriRadio()
{
    // The key is the control's name and the order follows the radio buttons. CaricaChiave looks a
    // text up to get the index and ValoreControllo does the reverse, so reordering one side would
    // change the meaning of stored settings.
    static const QMap<QString, QStringList> values = {
        {"RadioTipoAccesso", {"0", "1"}},
        {"RadioTipoAccessoZezarArchi", {"0", "1"}},
        {"RadioGroupFFWTipoExport", {"PRODUCTCODE_TAGLIA", "SKU"}},
        {"RadioGroupFFWTipoRiconoscimentoCodici", {"0", "1"}},
        {"RadioTipoAggregazioniAmmesse", {"QualsiasiAbbinamentoLinea", "SoloFraLineePredefinite"}},
    };
    return values;
}

// Radio groups left unwritten while no item is chosen.
bool SaltaSenzaScelta(const QString& key)
{
    // For these keys an open choice leaves the stored value as it was; the other groups write
    // their "nothing chosen" value over it.
    return key == "FFWMODALITAWEBSERVICE" || key == "FFWSINCROQTAMODALITA" || key == "FFWTIPOEXPORT"
        || key == "FFWSCARICATIPORICCODICI" || key == "FFWTIPORICCODICI";
}

// The optional flag separates a stored 0 from a text that is no number, since both return 0.
int NumeroOZero(const QString& text, bool* ok = nullptr)
{
    bool valid = false;
    const int number = text.trimmed().toInt(&valid);
    if (ok)
        *ok = valid;
    return valid ? number : 0;
}

void SelezionaVoce(QComboBox* combo, const QString& text)
{
    // A text that is not in the list gives -1 and so clears the selection, instead of leaving the
    // previous item in place.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
}

} // namespace

// The hub is taken from the member, because the parameter has already been moved from. Closing
// does not delete the form by itself; closeEvent decides that.
TImpoInternetForm::TImpoInternetForm(QWidget* owner, std::shared_ptr<TDataModuleDocF> documents)
    : QWidget(owner, Qt::Window)
    , documents_(std::move(documents))
    , hub_(documents_->Hub())
{
    setObjectName("ImpoInternetForm");
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(860, 680);
    CostruisciPagine();
    Inizializzazione();
}

TImpoInternetForm::~TImpoInternetForm() = default;

// Works in three passes: the empty pages, then the controls gathered into their groups, then the
// placing of the finished blocks. Signals are connected last, when the controls they name exist.
void TImpoInternetForm::CostruisciPagine()
{
    auto* main = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("PageControl");
    main->addWidget(pages_, 1);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("TabControl");
    main->addWidget(tabs_);

    QList<QVBoxLayout*> columns;
    for (int page = 0; page < int(std::size(PagineImpoInternet)); ++page) {
        tabs_->addTab(PagineImpoInternet[page]);
        auto* scroll = new QScrollArea(pages_);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget(scroll);
        content->setObjectName(QString("Page%1").arg(page));
        auto* row = new QHBoxLayout(content);
        // The page never gets smaller than its groups need: a row shown later
        // (the warning under "Forza sincro") makes the page scroll further
        // instead of squeezing the groups above it.
        row->setSizeConstraint(QLayout::SetMinimumSize);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        row->addLayout(left, 1);
        row->addLayout(right, 1);
        left->setAlignment(Qt::AlignTop);
        right->setAlignment(Qt::AlignTop);
        // Two entries are added for each page, so page 3 has its left column at 6 and its right
        // one at 7.
        columns << left << right;
        scroll->setWidget(content);
        pages_->addWidget(scroll);
    }
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

    // Groups fill the two columns of their page, each in the shorter one.
    QMap<QString, QFormLayout*> groupLayouts;
    QMap<QVBoxLayout*, int> heights;
    // Heights are estimates in rows, not pixels, and start from 0; a tie goes left. Blocks of 5, 3
    // and 4 rows go left, right and right, which leaves 5 against 7, so the next one goes left.
    auto place = [&](int page, QWidget* widget, int rows) {
        QVBoxLayout* column = heights[columns[page * 2]] <= heights[columns[page * 2 + 1]] ? columns[page * 2]
                                                                                          : columns[page * 2 + 1];
        column->addWidget(widget);
        heights[column] += rows;
    };
    QList<QPair<int, QWidget*>> blocks;
    QMap<QWidget*, int> weights;
    QMap<QString, QString> titles;
    for (int i = 0; i < NumeroGruppiImpoInternet; ++i)
        titles[GruppiImpoInternet[i].nome] = GruppiImpoInternet[i].titolo;

    for (int i = 0; i < NumeroControlliImpoInternet; ++i) {
        const ControlloForm& spec = ControlliImpoInternet[i];
        // The stack holds the scroll area, not the content, so the content is looked up by the
        // name given to it above.
        QWidget* pageContent = pages_->widget(spec.pagina)->findChild<QWidget*>(QString("Page%1").arg(spec.pagina));
        QWidget* control = CreaControllo(spec, pageContent);
        const QString group = spec.gruppo;
        if (group.isEmpty()) {
            blocks.append({spec.pagina, control});
            weights[control] = 4;
            continue;
        }
        // A group box is created when its first control turns up, so groups follow the order of
        // the control table.
        if (!groupLayouts.contains(group)) {
            auto* box = new QGroupBox(titles.value(group), pageContent);
            box->setObjectName(group);
            groups_[group] = box;
            groupLayouts[group] = new QFormLayout(box);
            blocks.append({spec.pagina, box});
        }
        // A radio group counts as three rows because it shows a caption and several buttons; other
        // controls count as one.
        weights[groups_[group]] += spec.tipo == TipoControllo::Radio ? 3 : 1;
        QFormLayout* form = groupLayouts[group];
        if (spec.tipo == TipoControllo::Check || spec.tipo == TipoControllo::Radio || spec.tipo == TipoControllo::Nota) {
            form->addRow(control);
        } else if (spec.azione == Didascalia::Etichetta) {
            form->addRow(spec.didascalia, control);
        } else {
            auto* caption = new QPushButton(spec.didascalia, groups_[group]);
            // The name is derived from the control's name, and other code relies on it:
            // "ButtonEditFTPPercorsoSuDisco" and "ButtonComboVettore" are shown or enabled
            // together with their fields.
            caption->setObjectName(QString("Button") + spec.nome);
            caption->setFlat(true);
            // A flat caption is a speed button: clicked, never a Tab stop.
            caption->setFocusPolicy(Qt::NoFocus);
            caption->setStyleSheet("text-align: left");
            // The cast gives null for anything but a line edit, so the sound and folder actions
            // may be assigned only to edit fields. The remaining action works on the plain
            // control.
            auto* edit = qobject_cast<QLineEdit*>(control);
            if (spec.azione == Didascalia::Suono)
                connect(caption, &QPushButton::clicked, this, [this, edit] { ScegliSuono(edit); });
            else if (spec.azione == Didascalia::Cartella)
                connect(caption, &QPushButton::clicked, this, [this, edit] { ScegliCartella(edit); });
            else
                connect(caption, &QPushButton::clicked, control, [control] { control->setFocus(); });
            form->addRow(caption, control);
        }
    }

    // Placing waits until the loop has ended, because a group's weight is known only after its
    // last control.
    for (const auto& [page, widget] : blocks)
        place(page, widget, weights[widget]);

    // Help, defaults and the closing buttons.
    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const QString& name, const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        buttons->addWidget(button);
        return button;
    };
    connect(addButton("ButtonHelpFTP", "?"), &QPushButton::clicked, this, [this] { MostraAiuto(0); });
    connect(addButton("ButtonHelpNomeFile", "? Nome file"), &QPushButton::clicked, this, [this] { MostraAiuto(1); });
    connect(addButton("ButtonHelpLinee", "? IMPOSTAZIONELINEE ORDINI"), &QPushButton::clicked, this, [this] { MostraAiuto(2); });
    connect(addButton("ButtonHelpFFW", "? FFW"), &QPushButton::clicked, this, [this] { MostraAiuto(3); });
    connect(addButton("ButtonHelpAggregazioni", "? Aggregazioni"), &QPushButton::clicked, this, [this] { MostraAiuto(4); });
    connect(addButton("ButtonHelpRuvov", "? Ruvov Orodavi"), &QPushButton::clicked, this, [this] { MostraAiuto(5); });
    connect(addButton("ButtonDefault", "&Default"), &QPushButton::clicked, this, &TImpoInternetForm::DatiTrasportoDefault);
    buttons->addStretch(1);
    QPushButton* ok = addButton("ButtonOk", "Ok");
    ok->setDefault(true);
    // A refused or incomplete save keeps the window open with the user's input.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Salva())
            close();
    });
    connect(addButton("ButtonCancel", "Cancel"), &QPushButton::clicked, this, &QWidget::close);
    main->addLayout(buttons);

    // Handlers of the controls.
    auto* mode = Controllo<TRadioGroup>("RadioGroupModoWeb");
    // Only clicks arrive here; the visibility that follows a loaded mode is set by
    // Inizializzazione.
    connect(mode->Buttons, &QButtonGroup::idClicked, this, [this] { AggiornaVisibilitaModo(false); });
    auto* ecommerce = Controllo<QCheckBox>("CheckUsaFTPECommerce");
    connect(ecommerce, &QCheckBox::toggled, this, [this](bool on) {
        Controllo<QWidget>("EditFTPPercorsoSuDisco")->setVisible(on);
        Controllo<QWidget>("ButtonEditFTPPercorsoSuDisco")->setVisible(on);
    });
    connect(Controllo<QCheckBox>("CheckForzaSincroConOrdNonScar"), &QCheckBox::toggled, this,
        [this](bool on) { Controllo<QLabel>("LabelForzaSincro")->setVisible(on); });
    // The label starts hidden to match an unchecked box. Loading a checked value emits toggled and
    // shows it, while loading an unchecked one changes nothing and needs no signal.
    auto* warning = Controllo<QLabel>("LabelForzaSincro");
    warning->setStyleSheet("color: red");
    warning->setWordWrap(true);
    warning->hide();
    // The activated signal comes only from the user's own choice. Code that selects a line must
    // therefore load its document types itself, as CaricaChiave does.
    connect(Controllo<QComboBox>("ComboLineaOrdini"), &QComboBox::activated, this, &TImpoInternetForm::CaricaTipiDocumento);
    connect(Controllo<QComboBox>("ComboLineaBOrdini"), &QComboBox::activated, this, [this] {
        CaricaTipi(Controllo<QComboBox>("ComboLineaBOrdini"), Controllo<QComboBox>("ComboTipoDocBOrdini"), true);
    });
    connect(Controllo<QComboBox>("ComboLineaCOrdini"), &QComboBox::activated, this, [this] {
        CaricaTipi(Controllo<QComboBox>("ComboLineaCOrdini"), Controllo<QComboBox>("ComboTipoDocCOrdini"), true);
    });
    connect(Controllo<QComboBox>("ComboLineaCorrisp"), &QComboBox::activated, this, &TImpoInternetForm::CaricaTipiDocumentoCorrisp);
    // Unlike activated, this signal also fires when code changes the text, so loading and the
    // defaults pass through here too. A carrier makes sense only for "VETTORE"; for other values
    // the combo returns to its blank first item.
    connect(Controllo<QComboBox>("ComboTrasportoACura"), &QComboBox::currentTextChanged, this, [this](const QString& text) {
        const bool carrier = text == "VETTORE";
        Controllo<QWidget>("ComboVettore")->setEnabled(carrier);
        Controllo<QWidget>("ButtonComboVettore")->setEnabled(carrier);
        if (!carrier)
            Controllo<QComboBox>("ComboVettore")->setCurrentIndex(0);
    });
    connect(Controllo<TRadioGroup>("RadioTipoAggregazioniAmmesse")->Buttons, &QButtonGroup::idClicked, this,
        [this](int id) { groups_["PanelLineePredefinite"]->setVisible(id == 1); });
    connect(Controllo<QComboBox>("Aggregazioni_ComboLineaOrigine"), &QComboBox::activated, this,
        &TImpoInternetForm::OrigineAggregazione);
    connect(Controllo<QComboBox>("Aggregazioni_ComboLineaDest"), &QComboBox::activated, this,
        &TImpoInternetForm::DestinazioneAggregazione);
}

// Creates one control from its description, without placing it in a layout. The object name set at
// the end is the key by which the whole form finds the control, so it must be unique and match the
// names used in the code.
QWidget* TImpoInternetForm::CreaControllo(const ControlloForm& spec, QWidget* parent)
{
    QWidget* control = nullptr;
    switch (spec.tipo) {
    case TipoControllo::Edit:
    case TipoControllo::Password: {
        auto* edit = new QLineEdit(parent);
        // Passwords, keys and tokens are never shown as typed.
        if (spec.tipo == TipoControllo::Password)
            edit->setEchoMode(QLineEdit::Password);
        control = edit;
        break;
    }
    case TipoControllo::Check:
        control = new QCheckBox(spec.didascalia, parent);
        break;
    case TipoControllo::Radio:
        control = new TRadioGroup(spec.didascalia, QString(spec.voci).split('|'), spec.colonne, parent);
        break;
    case TipoControllo::Combo:
    case TipoControllo::ComboEdit: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(spec.tipo == TipoControllo::ComboEdit);
        // An empty text split on '|' still gives one empty item, so without this test a combo
        // meant to be filled later would start with a blank entry.
        if (*spec.voci)
            combo->addItems(QString(spec.voci).split('|'));
        control = combo;
        break;
    }
    case TipoControllo::Nota: {
        auto* label = new QLabel(spec.didascalia, parent);
        label->setWordWrap(true);
        control = label;
        break;
    }
    }
    control->setObjectName(spec.nome);
    return control;
}

// Returns each row as one text. With a single column that is the value itself; with more, the
// fields are joined by the character 0x1f, which the caller splits on again.
QStringList TImpoInternetForm::Righe(const QString& sql, const QString& linea)
{
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL(sql);
    // A null line means that the statement has no LINEA parameter, whereas an empty but non-null
    // one is still bound.
    if (!linea.isNull())
        query.ParamByName("LINEA").SetString(linea);
    QStringList rows;
    for (query.Open(); !query.Eof(); query.Next()) {
        QStringList values;
        for (int i = 0; i < query.FieldCount(); ++i)
            values << query.Fields(i).AsString();
        rows << values.join(QChar(0x1f));
    }
    query.Close();
    return rows;
}

void TImpoInternetForm::RiempiLista(QComboBox* combo, const QStringList& items, bool emptyFirst)
{
    combo->clear();
    if (emptyFirst)
        combo->addItem(QString());
    combo->addItems(items);
}

// The old types are removed before the line is checked, so a blank line leaves an empty list
// rather than the types of the line chosen before.
void TImpoInternetForm::CaricaTipi(QComboBox* linea, QComboBox* tipi, bool emptyFirst)
{
    tipi->clear();
    if (linea->currentText().isEmpty())
        return;
    RiempiLista(tipi,
        Righe("SELECT TIPODOCUMENTO FROM TIPIDOC WHERE LINEA=:LINEA ORDER BY TIPODOCUMENTO", linea->currentText()),
        emptyFirst);
}

void TImpoInternetForm::CaricaTipiDocumento()
{
    auto* linea = Controllo<QComboBox>("ComboLineaOrdini");
    // The choice is also stored in the shared document module, from which Inizializzazione takes
    // the line to start with.
    documents_->LineaORDC = linea->currentText();
    CaricaTipi(linea, Controllo<QComboBox>("ComboTipoDocOrdini"), true);
}

void TImpoInternetForm::CaricaTipiDocumentoCorrisp()
{
    CaricaTipi(Controllo<QComboBox>("ComboLineaCorrisp"), Controllo<QComboBox>("ComboTipoDocCorrisp"), true);
}

// The combos show the description and carry the code as item data, because the settings store
// codes. The goods appearance list has no code and works by text alone.
void TImpoInternetForm::CaricaTrasporti()
{
    for (const auto& [name, table] : {std::pair {"ComboCausaleTrasporto", "CAUTRAS"}, {"ComboPorto", "PORTO"},
             {"ComboVettore", "VETTORI"}}) {
        auto* combo = Controllo<QComboBox>(name);
        combo->clear();
        // The blank first item has an empty code: it stands for "not set" and is the target of the
        // calls that go back to index 0.
        combo->addItem(QString(), QString());
        for (const QString& row : Righe(QString("SELECT CODICE,DESCRIZIONE FROM %1 ORDER BY DESCRIZIONE").arg(table))) {
            const QStringList values = row.split(QChar(0x1f));
            combo->addItem(values.value(1), values.value(0));
        }
    }
    RiempiLista(Controllo<QComboBox>("ComboAspettoBeni"), Righe("SELECT DESCRIZIONE FROM ASPETTO ORDER BY DESCRIZIONE"), true);
}

// A click on the mode passes false and changes only the store reception group. Loading passes true
// and sets the mode-dependent group boxes as well.
void TImpoInternetForm::AggiornaVisibilitaModo(bool tutti)
{
    const int mode = Controllo<TRadioGroup>("RadioGroupModoWeb")->ItemIndex();
    Controllo<QWidget>("RadioGroupModalitaRicezioneStore")->setVisible(mode == 3);
    if (!tutti)
        return;
    groups_["GroupBoxFFW"]->setVisible(mode == 3);
    groups_["GroupBoxOlmenaB"]->setVisible(mode == 1);
    // Only the frame of the Dravolino group follows the mode: its note and
    // price band stay usable in every mode.
    groups_["GroupBoxDravolino"]->setFlat(mode != 7);
    groups_["GroupBoxDravolino"]->setTitle(mode == 7 ? "Dravolino " : QString());
}

// Lists are filled before values are applied, since a combo can select only what it already
// contains. The constructor runs this, so the flag cleared here has to be set by the opener after
// the form is built.
void TImpoInternetForm::Inizializzazione()
{
    setWindowTitle("Impostazioni internet - Ditta: " + hub_->GetDitta() + " - Utente: " + hub_->GetNomeUser());
    ApertoDaEntryPoint = false;
    tabs_->setCurrentIndex(0);

    QStringList orderLines = Righe("SELECT NOME FROM LINEE WHERE TIPO='ORDC'");
    for (const char* name : {"ComboLineaOrdini", "ComboLineaBOrdini", "ComboLineaCOrdini"})
        RiempiLista(Controllo<QComboBox>(name), orderLines, true);
    RiempiLista(Controllo<QComboBox>("ComboLineaCorrisp"), Righe("SELECT NOME FROM LINEE WHERE TIPO='CORR'"), true);
    CaricaTrasporti();
    RiempiLista(Controllo<QComboBox>("Aggregazioni_ComboLineaOrigine"),
        Righe("SELECT NOME FROM LINEE WHERE TIPO='ORDC' ORDER BY NOME"), true);

    // The main order line starts from the user's last order line, so its
    // types are those of that line until the user picks another.
    auto* mainLine = Controllo<QComboBox>("ComboLineaOrdini");
    SelezionaVoce(mainLine, documents_->LineaORDC);
    CaricaTipiDocumento();

    // The values are first collected by key, because the steps below need some of them again after
    // the controls are loaded.
    QMap<QString, QString> values;
    for (const ChiaveImpostazione& key : Chiavi())
        values[key.nome] = documents_->ValoreTabX(key.nome, !key.condivisa);
    for (const ChiaveImpostazione& key : Chiavi())
        CaricaChiave(key, values[key.nome]);

    AggiornaVisibilitaModo(true);
    // The signal is emitted by hand: when the stored value equals the box's initial state,
    // setChecked emits nothing and the disk path field would keep the wrong visibility.
    Controllo<QCheckBox>("CheckUsaFTPECommerce")->toggled(values["UsaFTPECommerce"] == "1");

    // Aggregation: the cascade runs on the stored lines only for the
    // predefined-lines type.
    const bool predefined = values["TipoAggregazioniAmmesse"] == "SoloFraLineePredefinite";
    groups_["PanelLineePredefinite"]->setVisible(predefined);
    if (predefined) {
        // The three lists depend on each other, so each is selected and its follower filled before
        // the next value is applied. Origin first, then destination, then document type; in
        // another order the refill would wipe the selection.
        SelezionaVoce(Controllo<QComboBox>("Aggregazioni_ComboLineaOrigine"), values["AggregaOrdCli_LineaOrigineForz"]);
        OrigineAggregazione();
        auto* destination = Controllo<QComboBox>("Aggregazioni_ComboLineaDest");
        if (Controllo<QComboBox>("Aggregazioni_ComboLineaOrigine")->currentIndex() >= 0) {
            SelezionaVoce(destination, values["AggregaOrdCli_LineaDestForz"]);
            DestinazioneAggregazione();
            if (destination->currentIndex() >= 0)
                SelezionaVoce(Controllo<QComboBox>("Aggregazioni_ComboTipoDocDest"), values["AggregaOrdCli_TipoDocDestForz"]);
        }
    } else {
        // With free aggregation nothing is preselected, so Salva can recognise an unmade choice by
        // its index of -1 if the user switches type.
        for (const char* name : {"Aggregazioni_ComboLineaOrigine", "Aggregazioni_ComboLineaDest", "Aggregazioni_ComboTipoDocDest"})
            Controllo<QComboBox>(name)->setCurrentIndex(-1);
    }
}

// Puts one stored text into its control according to the key's storage form. Unknown or missing
// values end in a defined state for each form, so an old or empty setting does not stop the
// loading.
void TImpoInternetForm::CaricaChiave(const ChiaveImpostazione& key, const QString& value)
{
    const QString name = key.nome;
    QWidget* control = Controllo<QWidget>(key.controllo);
    switch (key.forma) {
    case FormaImpostazione::Testo:
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(value);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            if (name.startsWith("AggregaOrdCli_"))
                break; // the cascade selects them
            if (name == "WEBLINEABORDINI" || name == "WEBLINEACORDINI" || name == "WEBLINEACORRISP") {
                // The document types are refilled here, which clears their list. The key of the
                // document type must therefore come after the key of its line, or its selection
                // would be lost.
                SelezionaVoce(combo, value);
                const bool takings = name == "WEBLINEACORRISP";
                auto* types = Controllo<QComboBox>(takings ? "ComboTipoDocCorrisp"
                        : name == "WEBLINEABORDINI"      ? "ComboTipoDocBOrdini"
                                                         : "ComboTipoDocCOrdini");
                if (combo->currentIndex() >= 0)
                    CaricaTipi(combo, types, true);
                else
                    types->clear();
            } else if (combo->isEditable()) {
                // An editable combo takes the text even when it is not among its items.
                combo->setCurrentText(value);
            } else if (!value.isEmpty() || combo->findText(value) >= 0) {
                // An empty value is selected only where the list has an empty item; elsewhere the
                // combo keeps its current choice.
                SelezionaVoce(combo, value);
            }
        }
        break;
    case FormaImpostazione::Flag:
        qobject_cast<QCheckBox*>(control)->setChecked(value == "1");
        break;
    case FormaImpostazione::Booleano: {
        bool number = false;
        const int stored = NumeroOZero(value, &number);
        // Any number other than 0 means on, so both "-1" and "1" check the box. A text that is no
        // number, such as a setting never stored, takes the key's default.
        qobject_cast<QCheckBox*>(control)->setChecked(number ? stored != 0 : key.predefinito);
        break;
    }
    case FormaImpostazione::Indice:
        // The recognition group falls back on its two-valued twin, read first.
        if (name == "FFWSCARICATIPORICCODICI" && value.isEmpty())
            break;
        // An empty setting gives index 0, the first button. A stored "-1" is a valid number and
        // leaves the group without a choice, just as it was saved.
        static_cast<TRadioGroup*>(control)->SetItemIndex(NumeroOZero(value));
        break;
    case FormaImpostazione::Valori: {
        const QStringList stored = ValoriRadio().value(key.controllo);
        // A text that is not in the table gives -1 and is raised to 0, so the first button is
        // chosen.
        static_cast<TRadioGroup*>(control)->SetItemIndex(std::max(0, int(stored.indexOf(value))));
        break;
    }
    case FormaImpostazione::Codice: {
        auto* combo = qobject_cast<QComboBox*>(control);
        // An empty code leaves the combo on its present item. A code no longer in the table clears
        // the selection, and ValoreControllo then returns an empty text for it.
        if (!value.isEmpty())
            combo->setCurrentIndex(combo->findData(value));
        break;
    }
    }
}

// The reverse of CaricaChiave. When skip comes back true the returned text is meaningless and must
// not be written.
QString TImpoInternetForm::ValoreControllo(const ChiaveImpostazione& key, bool& skip) const
{
    skip = false;
    QWidget* control = Controllo<QWidget>(key.controllo);
    switch (key.forma) {
    case FormaImpostazione::Testo:
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return edit->text();
        return qobject_cast<QComboBox*>(control)->currentText();
    case FormaImpostazione::Flag:
        return qobject_cast<QCheckBox*>(control)->isChecked() ? "1" : "0";
    case FormaImpostazione::Booleano:
        // Written as "-1" where a Flag writes "1". A Flag is read back only from "1", so the two
        // forms cannot be exchanged for a key.
        return qobject_cast<QCheckBox*>(control)->isChecked() ? "-1" : "0";
    case FormaImpostazione::Indice: {
        const int index = static_cast<TRadioGroup*>(control)->ItemIndex();
        skip = index < 0 && SaltaSenzaScelta(key.nome);
        return QString::number(index);
    }
    case FormaImpostazione::Valori: {
        const int index = static_cast<TRadioGroup*>(control)->ItemIndex();
        const QStringList stored = ValoriRadio().value(key.controllo);
        // A valid position gives its stored text: index 1 of RadioGroupFFWTipoExport gives "SKU".
        // What follows handles an open choice, stored as empty unless the key is skipped, and a
        // button without a text, which takes the first one.
        if (index >= 0 && index < stored.size())
            return stored[index];
        skip = SaltaSenzaScelta(key.nome);
        return index < 0 ? QString() : stored.value(0);
    }
    case FormaImpostazione::Codice: {
        auto* combo = qobject_cast<QComboBox*>(control);
        return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
    }
    }
    return {};
}

// Checks the aggregation lines before the first write, so a refused save changes no setting. After
// that the keys are written one by one, and those already written stay written if a later one
// fails.
bool TImpoInternetForm::Salva()
{
    if (Controllo<TRadioGroup>("RadioTipoAggregazioniAmmesse")->ItemIndex() == 1) {
        // A blank origin has index 0 and passes this test, but it also empties the destination
        // list, whose index is then -1 and stops the save.
        for (const char* name : {"Aggregazioni_ComboLineaOrigine", "Aggregazioni_ComboLineaDest", "Aggregazioni_ComboTipoDocDest"}) {
            if (Controllo<QComboBox>(name)->currentIndex() < 0) {
                Dialogs().ShowMessage(MessageKind::Warning,
                    "Con il tipo aggregazione \"Solo fra linee predefinite\" è necessario impostare:\n"
                    "- Linea origine\n- Linea dest.\n- Tipo doc. Dest.");
                return false;
            }
        }
    }
    QStringList failed;
    try {
        for (const ChiaveImpostazione& key : Chiavi()) {
            bool skip = false;
            const QString value = ValoreControllo(key, skip);
            // A failed key is noted and the loop goes on, so one message can name them together.
            // An exception, in contrast, ends the writing at once.
            if (!skip && !documents_->SettaValoreTabX(key.nome, value, !key.condivisa))
                failed << key.nome;
        }
    } catch (const std::exception& error) {
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(error.what()));
        return false;
    }
    // A key that could not be written is told, and the form stays open so
    // that nothing typed is lost.
    if (!failed.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Error, "Impostazioni non salvate: " + failed.join(", "));
        return false;
    }
    return true;
}

// First step of the cascade: it rebuilds the destination lines from the origin and then calls the
// second step, so a changed origin does not leave document types of an old destination behind.
void TImpoInternetForm::OrigineAggregazione()
{
    auto* origin = Controllo<QComboBox>("Aggregazioni_ComboLineaOrigine");
    auto* destination = Controllo<QComboBox>("Aggregazioni_ComboLineaDest");
    destination->clear();
    Controllo<QComboBox>("Aggregazioni_ComboTipoDocDest")->clear();
    const bool chosen = origin->currentIndex() >= 0 && !origin->currentText().isEmpty();
    destination->setEnabled(chosen);
    if (chosen) {
        QStringList linked = Righe("SELECT MAGAZZINOCOLLEGATO FROM LINEE WHERE NOME=:LINEA", origin->currentText());
        QString warehouse = linked.value(0);
        // The user's current warehouse stands in when the origin line has none of its own.
        if (warehouse.isEmpty())
            warehouse = hub_->CaricaParametro("MagazzinoCorrente");
        Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
        // With warehouse 5, a line linked to 5 qualifies, one linked to 7 does not, and one
        // without a link takes the value 5 from COALESCE and qualifies too.
        query.SetSQL("SELECT NOME FROM LINEE WHERE TIPO='ORDC' AND COALESCE(MAGAZZINOCOLLEGATO,:MAG)=:MAG ORDER BY NOME");
        // Neither the line nor the user has a warehouse: only lines without
        // one qualify.
        bool number = false;
        const qint64 code = warehouse.trimmed().toLongLong(&number);
        if (number)
            query.ParamByName("MAG").SetInt64(code);
        else
            query.ParamByName("MAG").SetNull();
        for (query.Open(); !query.Eof(); query.Next())
            destination->addItem(query.FieldByName("NOME").AsString());
        query.Close();
    }
    // Called directly, because filling the list selects its first item without emitting activated.
    // It also clears and disables the types when no origin is chosen.
    DestinazioneAggregazione();
}

// Second step of the cascade. The list gets no blank item, so an index of -1 here means that the
// line offers no type or that none was selected.
void TImpoInternetForm::DestinazioneAggregazione()
{
    auto* destination = Controllo<QComboBox>("Aggregazioni_ComboLineaDest");
    auto* types = Controllo<QComboBox>("Aggregazioni_ComboTipoDocDest");
    types->clear();
    const bool chosen = destination->currentIndex() >= 0 && !destination->currentText().isEmpty();
    types->setEnabled(chosen);
    if (chosen)
        CaricaTipi(destination, types, false);
}

// Fills only the fields still blank and leaves the user's entries alone. Nothing is stored until
// Ok.
void TImpoInternetForm::DatiTrasportoDefault()
{
    if (!Dialogs().Confirm("Assegnare i dati di trasporto di default?"))
        return;
    for (const auto& [name, value] : {std::pair {"ComboCausaleTrasporto", "CausaleTrasportoDefault"},
             {"ComboPorto", "PortoDefault"}, {"ComboVettore", "VettoreDefault"}}) {
        auto* combo = Controllo<QComboBox>(name);
        // The defaults are codes, so they are matched against the item data. A code that is not
        // found falls back to the blank item at 0.
        if (combo->currentText().isEmpty())
            combo->setCurrentIndex(std::max(0, combo->findData(hub_->GetV(value))));
    }
    // Set after the carrier on purpose: the change runs the handler of this combo, and a default
    // other than "VETTORE" then clears the carrier just filled in and disables its field.
    auto* carriage = Controllo<QComboBox>("ComboTrasportoACura");
    if (carriage->currentText().isEmpty())
        SelezionaVoce(carriage, hub_->GetV("TrasportoACuraDefault"));
    auto* looks = Controllo<QComboBox>("ComboAspettoBeni");
    if (looks->currentText().isEmpty())
        looks->setCurrentText(hub_->GetV("AspettoBeniDefault"));
}

void TImpoInternetForm::ScegliSuono(QLineEdit* edit)
{
    // Cancelling returns an empty name, and the path already in the field is kept.
    const QString file = QFileDialog::getOpenFileName(
        this, "Scegli un file Wave", edit->text(), "Wave Files (*.wav);;All Files (*.*)");
    if (!file.isEmpty())
        edit->setText(file);
    edit->setFocus();
}

void TImpoInternetForm::ScegliCartella(QLineEdit* edit)
{
    TSelDirForm dialog(this, edit->text());
    // The dialog opens on the current path; the field changes only when it is accepted.
    if (Dialogs().ExecModal(dialog) == QDialog::Accepted) {
        edit->setText(dialog.Percorso);
        edit->setFocus();
    }
}

// The number is the position in the list of texts and is not checked, so it must lie between 0 and
// 5. The help buttons pass these fixed numbers: a text inserted in the middle would shift the ones
// after it.
void TImpoInternetForm::MostraAiuto(int which)
{
    static const char* const texts[] = {
        "I parametri FTP consentono l'accesso a uno spazio messo a disposizione da un sito di e-commerce che deve "
        "interagire con il database gestionale.\nUtilizzi attuali:\n- invio del catalogo in standard Olmena\n"
        "- invio delle giacenze in standard Shopify: le giacenze Shopify si inviano con i pulsanti nati per FFW, "
        "disattivando il webservice FFW e impostando \"Usa parametri per sincro giacenze con ecommerce\"",
        "Il file riporta le giacenze di magazzino come CODICE2 (tipicamente l'EAN) e QUANTITA.\nSenza nome il file si "
        "chiama mag_massivo_AAAAMMGGHHMMSS.csv (anno, mese, giorno, ora, minuti e secondi del momento)",
        "Si ricorda che per consentire il funzionamento della linea per gli ordini ffw bisogna impostarla nella tabella LINEEORDINI",
        "Con USA PARAMETRI PER SINCRO GIACENZE CON ECOMMERCE impostato (pagina PRINCIPALE) la ricezione web funziona in "
        "modalità SHOPIFY e non FFW.\nIn modalità SHOPIFY i soli campi usati sono LINEA RICEVI WEB, CODICE AGENTE, "
        "CODICE CLIENTE e MAGAZZINO; il flag 'abilita' è ignorato",
        "La pagina riguarda la funzione AGGREGAZIONE ORDINI CLIENTI.\nIl pulsante AGGREGA si abilita nelle "
        "inizializzazioni, scheda \"Doc. 8\", sezione \"Aspetto Documenti\", \"Abilita pulsante Aggrega su Ord. Cli.\"",
        "Con ABILITA RIPETI ACQUISISCI RIGHE impostato, scegliendo RICEVI WEB dalla schermata ordini clienti su una linea "
        "di simulazione (VIRT) viene cercato il record di acquisizione dell'ordine corrente (RIF_ID_ACQ, RIF_LINEA_ACQ); "
        "se trovato viene impostata la vista \"TUTTI GLI ORDINI\", posizionato il fuoco su quel record e mostrato il "
        "pulsante RIPETI ACQUISISCI RIGHE, che cancella le righe dell'ordine corrente e le riacquisisce con il corretto "
        "riconoscimento delle scatole, lasciando invariata la testata",
    };
    Dialogs().ShowMessage(which == 2 ? MessageKind::Information : MessageKind::Information, texts[which]);
}

void TImpoInternetForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    // A form opened this way has nobody else to dispose of it, so it gives up its shared objects
    // and itself; otherwise closing only hides it and the owner may show it again.
    if (ApertoDaEntryPoint) {
        documents_.reset();
        hub_.reset();
        // Deletion is left to the event loop because the form is still handling its own close
        // event. The pointers are already empty by then, so no method that needs the settings may
        // be called after closing.
        deleteLater();
    }
}

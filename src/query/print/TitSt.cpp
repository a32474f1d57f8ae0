/*
 * Builds a modal form whose starting values come from one section of an INI file and from the
 * caller's heading, and hands the choices back through references, public fields and that same
 * section. The print kind drives the rest: RadioGroup1Click shows or hides the controls that
 * belong to it and resets the report name and font. The constructor and SetTipo therefore call it
 * themselves after checking a button. Nothing reaches the INI file or the caller's variables
 * before OKBtnClick, so leaving the form any other way changes neither.
 */
#include "query/print/TitSt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/sys/IniFile.h"
#include "platform/ui/Dialogs.h"

namespace {

// Gives each radio button its position in `voci` as id. Those ids are the numbers Tipo and
// Orientamento return and the INI file stores, so reordering the entries would change the meaning
// of saved settings. The button group comes back through `gruppo` and belongs to the box, which
// deletes it.
QGroupBox* GruppoScelte(QWidget* padre, const char* nome, const QStringList& voci, QButtonGroup*& gruppo)
{
    auto* box = new QGroupBox(padre);
    box->setObjectName(nome);
    auto* layout = new QVBoxLayout(box);
    gruppo = new QButtonGroup(box);
    for (int i = 0; i < voci.size(); ++i) {
        auto* voce = new QRadioButton(voci[i], box);
        layout->addWidget(voce);
        gruppo->addButton(voce, i);
    }
    return box;
}

// The Windows filter "text|pattern|text|pattern" as Qt writes it.
QString FiltroQt(const QString& filtro)
{
    // The text at even positions is kept and the pattern after it dropped, because Qt takes the
    // pattern from the parentheses in the text. "Report (*.rpt)|*.rpt|Tutti (*.*)|*.*" gives
    // "Report (*.rpt);;Tutti (*.*)". A text without parentheses would lose its pattern, and a last
    // text with no partner is left out.
    const QStringList parti = filtro.split(u'|');
    QStringList voci;
    for (qsizetype i = 0; i + 1 < parti.size(); i += 2)
        voci << parti[i];
    return voci.join(QStringLiteral(";;"));
}

// Brings a folder to one spelling so that two can be compared as strings. cleanPath strips the
// closing slash except on a root, hence the test before adding one: "C:/Report/" and "C:/Report"
// both end as "C:/Report/", and "C:/" stays as it is. An empty folder becomes "/".
QString ConBarra(QString cartella)
{
    cartella = QDir::cleanPath(cartella);
    return cartella.endsWith(u'/') ? cartella : cartella + u'/';
}

} // namespace

// `titolo`, `numeraPagine` and `note` are held as references and written on OK, so they must
// outlive the form. Only the heading is also read here; the notes shown come from the INI file.
TTitStForm::TTitStForm(QWidget* owner, QString& titolo, bool& numeraPagine, const QString& sezione, QString& note,
    const QString& fileIni)
    : QDialog(owner)
    , titolo_(titolo)
    , numeraPagine_(numeraPagine)
    , note_(note)
    , sezione_(sezione)
    , fileIni_(fileIni)
{
    setObjectName(QStringLiteral("TTitStForm"));
    setWindowTitle(QStringLiteral("Opzioni di stampa - Ditta: ") + sezione);
    auto etichetta = [this](const char* nome, const QString& testo) {
        auto* label = new QLabel(testo, this);
        label->setObjectName(nome);
        return label;
    };
    auto campo = [this](const char* nome) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(nome);
        return edit;
    };
    auto pulsante = [this](const char* nome, const QString& testo) {
        auto* button = new QPushButton(testo, this);
        button->setObjectName(nome);
        return button;
    };
    Label1 = etichetta("Label1", QStringLiteral("Seleziona le opzioni di stampa:"));
    Label2 = etichetta("Label2", QStringLiteral("Titolo:"));
    EditTitolo = campo("EditTitolo");
    Label5 = etichetta("Label5", QStringLiteral("Note def.:"));
    EditNoteDefault = campo("EditNoteDefault");
    Label6 = etichetta("Label6", QStringLiteral("Tipo report:"));
    RadioGroup1 = GruppoScelte(this, "RadioGroup1",
        {QStringLiteral("Avanzato personalizzabile (tecn. Combit (R))"), QStringLiteral("Semplice personalizzabile (tecn. Combit (R))"),
            QStringLiteral("Semplice/Veloce (tecn. Cristal Report (TM))")},
        tipi_);
    CheckNumeraPagine = new QCheckBox(QStringLiteral("Numera pagine"), this);
    CheckNumeraPagine->setObjectName(QStringLiteral("CheckNumeraPagine"));
    // Starts checked whatever the caller's variable holds, and the choice is not saved in the INI
    // file.
    CheckNumeraPagine->setChecked(true);
    CheckStampaMemoEstesi = new QCheckBox(QStringLiteral("Stampa campi memo estesi"), this);
    CheckStampaMemoEstesi->setObjectName(QStringLiteral("CheckStampaMemoEstesi"));
    RadioGroup2 = GruppoScelte(this, "RadioGroup2", {QStringLiteral("Stampa Verticale"), QStringLiteral("Stampa Orizzontale")},
        orientamenti_);
    Label3 = etichetta("Label3", QStringLiteral("Numero righe per pagina:"));
    EditNumeroRigheStQuery = campo("EditNumeroRigheStQuery");
    Label4 = etichetta("Label4", QStringLiteral("Nome file report:"));
    EditNomeReport = campo("EditNomeReport");
    ButtonSfoglia = pulsante("ButtonSfoglia", QStringLiteral("Sfoglia"));
    ButtonFontStampa = pulsante("ButtonFontStampa", QStringLiteral("Font"));
    ButtonEditReport = pulsante("ButtonEditReport", QStringLiteral("Edita report"));
    OKBtn = pulsante("OKBtn", QStringLiteral("OK"));
    CancelBtn = pulsante("CancelBtn", QStringLiteral("Annulla"));
    OKBtn->setDefault(true);

    auto* griglia = new QGridLayout;
    griglia->addWidget(Label2, 0, 0);
    griglia->addWidget(EditTitolo, 0, 1, 1, 3);
    griglia->addWidget(Label5, 1, 0);
    griglia->addWidget(EditNoteDefault, 1, 1, 1, 3);
    griglia->addWidget(Label6, 2, 0, Qt::AlignTop);
    griglia->addWidget(RadioGroup1, 2, 1, 1, 3);
    griglia->addWidget(CheckNumeraPagine, 3, 1);
    griglia->addWidget(CheckStampaMemoEstesi, 3, 2, 1, 2);
    griglia->addWidget(RadioGroup2, 4, 1, 1, 3);
    griglia->addWidget(Label3, 5, 0);
    griglia->addWidget(EditNumeroRigheStQuery, 5, 1);
    griglia->addWidget(Label4, 6, 0);
    griglia->addWidget(EditNomeReport, 6, 1, 1, 2);
    griglia->addWidget(ButtonSfoglia, 6, 3);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(ButtonFontStampa);
    pulsanti->addWidget(ButtonEditReport);
    pulsanti->addStretch();
    pulsanti->addWidget(OKBtn);
    pulsanti->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(griglia);
    layout->addLayout(pulsanti);
    // Measured while no control is hidden yet, so the fixed size has room for the controls of each
    // print kind.
    setFixedSize(sizeHint().expandedTo(QSize(470, 0)));

    connect(OKBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { OKBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(ButtonSfoglia, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonSfogliaClick(); }); });
    // idClicked fires on the user's clicks, not on setChecked, so code that checks a button must
    // call RadioGroup1Click itself. Clicking the kind already chosen fires it too, and resets name
    // and font again.
    connect(tipi_, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });

    EditTitolo->setText(titolo_);
    const IniFile ini(fileIni_);
    RigheStampa = ini.ReadString(sezione_, QStringLiteral("RigheStampaQuery"), QStringLiteral("50"));
    EditNumeroRigheStQuery->setText(RigheStampa);
    EditNoteDefault->setText(ini.ReadString(sezione_, QStringLiteral("NoteStampaDefault")));
    const int tipo = ini.ReadString(sezione_, QStringLiteral("TipoStampa"), QStringLiteral("0")).toInt();
    // Text that is not a number reads as 0, and a number outside 0 to 2 falls back to 0, since
    // button() returns null for an unknown id.
    tipi_->button(tipo >= 0 && tipo <= 2 ? tipo : 0)->setChecked(true);
    const int orientamento = ini.ReadString(sezione_, QStringLiteral("OrientamentoStampa"), QStringLiteral("0")).toInt();
    orientamenti_->button(orientamento == 1 ? 1 : 0)->setChecked(true);
    CheckStampaMemoEstesi->setChecked(ini.ReadString(sezione_, QStringLiteral("StampaMemoEstesi")) == QStringLiteral("Si"));
    const QString report = ini.ReadString(sezione_, QStringLiteral("ReportQuery"));

    // The standard font must be set before RadioGroup1Click, which copies it into FontDialog1 for
    // kind 0.
    FontDialog1 = QFont(QStringLiteral("Arial"), 10);
    FontStandard = QFont(QStringLiteral("Arial"), 8);
    ColoreFontStandard = palette().color(QPalette::WindowText);
    RadioGroup1Click();
    // Comes after RadioGroup1Click, which overwrites the name field; set earlier, the saved report
    // name would be lost.
    EditNomeReport->setText(report);
}

int TTitStForm::Tipo() const
{
    // checkedId is -1 when no button is checked; that counts as the first choice.
    return std::max(tipi_->checkedId(), 0);
}

int TTitStForm::Orientamento() const
{
    return std::max(orientamenti_->checkedId(), 0);
}

// `tipo` must be 0, 1 or 2, as the button is used without a null check. The report name is reset
// as on a click, so a caller that wants its own name sets it afterwards.
void TTitStForm::SetTipo(int tipo)
{
    tipi_->button(tipo)->setChecked(true);
    RadioGroup1Click();
}

void TTitStForm::RadioGroup1Click()
{
    const int tipo = Tipo();
    ButtonFontStampa->setVisible(tipo == 0);
    ButtonEditReport->setVisible(tipo == 0);
    RadioGroup2->setVisible(tipo == 0);
    if (tipo == 0) {
        EditNomeReport->clear();
        FontDialog1 = FontStandard;
        ColoreFontDialog1 = ColoreFontStandard;
    } else if (tipo == 1) {
        EditNomeReport->clear();
        // Kind 1 has a font choice too, so the button hidden above for every kind but 0 is shown
        // again.
        ButtonFontStampa->setVisible(true);
        FontDialog1 = QFont(QStringLiteral("Courier New"), 8);
        ColoreFontDialog1 = palette().color(QPalette::WindowText);
    } else {
        // The fonts are left alone here: FontDialog1 keeps what the previous kind gave it.
        EditNomeReport->setText(QStringLiteral("TEXT"));
    }
    Label3->setVisible(tipo != 0);
    EditNumeroRigheStQuery->setVisible(tipo != 0);
}

void TTitStForm::OKBtnClick()
{
    // Hidden controls are read and saved like visible ones, so the orientation chosen for kind 0
    // survives an OK given with another kind.
    RigheStampa = EditNumeroRigheStQuery->text();
    NomeReport = EditNomeReport->text();
    MemoEstesi = CheckStampaMemoEstesi->isChecked() ? QStringLiteral("Si") : QStringLiteral("No");
    // All six or none: a value the file refuses leaves the earlier ones unsaved too.
    IniFile(fileIni_).WriteStrings(sezione_,
        {{QStringLiteral("RigheStampaQuery"), RigheStampa}, {QStringLiteral("ReportQuery"), NomeReport},
            {QStringLiteral("NoteStampaDefault"), EditNoteDefault->text()}, {QStringLiteral("StampaMemoEstesi"), MemoEstesi},
            {QStringLiteral("TipoStampa"), QString::number(Tipo())},
            {QStringLiteral("OrientamentoStampa"), QString::number(Orientamento())}});
    // The caller's variables and the outcome are set only after the file is written. If the write
    // throws, they keep their old values and the form is not accepted.
    note_ = EditNoteDefault->text();
    EsitoDialogo = 1;
    numeraPagine_ = CheckNumeraPagine->isChecked();
    titolo_ = EditTitolo->text();
    accept();
}

void TTitStForm::CancelBtnClick()
{
    // Escape and the close box reject the dialog without passing here, so EsitoDialogo tells them
    // (0) from the Annulla button (2), which the dialog's own result code does not.
    EsitoDialogo = 2;
    reject();
}

void TTitStForm::ButtonSfogliaClick()
{
    const QString filtro = Tipo() == 2 ? QStringLiteral("File report Crystal Report (*.rpt)|*.rpt|Tutti i file (*.*)|*.*")
                                       : OpenDialog1Filter;
    const QString file = QFileDialog::getOpenFileName(this, {}, OpenDialog1InitialDir, FiltroQt(filtro));
    if (!file.isEmpty())
        ScegliReport(file);
}

void TTitStForm::ScegliReport(const QString& file)
{
    const QString iniziale = ConBarra(OpenDialog1InitialDir);
    // The file chooser lets the user walk to other folders, while only the bare name is kept, so
    // the folder has to match. Case is ignored, and a subfolder of the start folder is refused as
    // well. OpenDialog1InitialDir is empty until the owner sets it, and then only a root folder
    // would match.
    if (ConBarra(QFileInfo(file).absolutePath()).toUpper() != iniziale.toUpper()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            QStringLiteral("Attenzione: Sono ammessi report presenti nella directory ") + OpenDialog1InitialDir);
        return;
    }
    // Only the last extension is cut: "vendite.2.lst" gives "vendite.2".
    EditNomeReport->setText(QFileInfo(file).completeBaseName());
}

void TTitStForm::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    EditTitolo->setFocus();
}

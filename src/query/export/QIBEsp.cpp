/*
 * Fills the export dialog from stored settings, reshapes its controls as the output type changes,
 * and writes the choices back to the caller. A single type number from 0 to 7 ties the radio
 * buttons, the word handed out in TipoExport and the enable rules together. Each confirming button
 * runs its checks first and then goes through Conferma, which copies the fields into the public
 * members and the caller's two strings before the dialog closes. Every close passes through done,
 * which stores the settings one time. Parameters go to the hub when there is one, otherwise to an
 * INI section.
 */
#include "query/export/QIBEsp.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>
#include <iterator>

#include "platform/sys/IniFile.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "query/engine/PercorsiQuery.h"
#include "query/export/ConversioneFoglio.h"
#include "session/File.h"
#include "session/TabXForm.h"
#include "ui_QIBEsp.h"

namespace {

// The position is the type number: it is also the suffix of the radio button's name and its id in
// the button group. Type 3, for example, is the button EditTipoExport3 and leaves the dialog as
// "ExcelX". Reordering or inserting words shifts the numbers tested throughout the handlers below.
const char* const ParoleTipo[] = {"Testo", "IB", "Excel", "ExcelX", "ExcelL", "ExcelLTesto", "LibreOfficeXLS",
    "LibreOfficeXLSX"};
constexpr int NumeroTipi = int(std::size(ParoleTipo));

// Finds the button by object name, so the form must hold EditTipoExport0 to EditTipoExport7 inside
// the group. A missing one gives null, and the callers use the result without a test.
QRadioButton* VoceTipo(const QWidget& gruppo, int tipo)
{
    return gruppo.findChild<QRadioButton*>(QStringLiteral("EditTipoExport%1").arg(tipo));
}

// "/tmp/out" becomes "/tmp/out/" and "/tmp/out/" stays as it is, so folder texts can be joined and
// compared without a second look at the slash. An empty text becomes "/".
QString ConSeparatoreFinale(const QString& cartella)
{
    return cartella.endsWith(u'/') ? cartella : cartella + u'/';
}

QString FileIniEsportazione()
{
    return PercorsoLocale(
        PercorsoFileIni(ProgramFolder() + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

} // namespace

// nomeFile and separatore are kept as references and written again in OKButton, so the caller's
// two strings must outlive the dialog.
TQIBEspForm::TQIBEspForm(QWidget* owner, QString& nomeFile, QString& separatore, const QString& dirLavoro,
    const QString& /*binDir*/, const QString& sezione, const QString& /*fileIni*/, TTabXForm* hub)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TQIBEspForm>())
    , nomeFile_(nomeFile)
    , separatore_(separatore)
    , dirLavoro_(dirLavoro)
    , sezione_(sezione)
    , hub_(hub)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Esporta - Ditta: ") + sezione);
    ui->EditNomeFile->setText(nomeFile);
    // Kept apart from nomeAttivazione_: this name stays as first proposed and serves the table
    // type, while the other is taken again at each showing.
    nomeCreazione_ = nomeFile;
    ui->EditSeparatore->setText(separatore);

    auto* tipi = new QButtonGroup(this);
    for (int i = 0; i < NumeroTipi; ++i)
        tipi->addButton(VoceTipo(*ui->EditTipoExport, i), i);
    // idClicked comes from the user's clicks and not from setChecked, which is why SelezionaTipo
    // calls the handler itself.
    connect(tipi, &QButtonGroup::idClicked, this, [this] { RunHandler([this] { EditTipoExportClick(); }); });

    // Must come before the controls below are filled, since they read the members it loads.
    CaricaImpostazioni();
    ui->EditPercorso->setText(cartellaExport_);
    ui->EditEseguibileExcel->setText(programmaCaricato_);
    ui->CheckStampaMemoEstesi->setChecked(EsportaMemo == QLatin1String("Si"));
    ui->EditTagSostRitornoCapo->setText(TagACapo);
    ui->CheckRTFInChiaro->setVisible(ui->CheckStampaMemoEstesi->isChecked());

    // Set before SelezionaTipo(0), whose handler copies this name into the file-name field; left
    // empty, it would wipe the proposed name.
    nomeAttivazione_ = nomeFile;
    SelezionaTipo(0);

    auto comando = [this](QAbstractButton* pulsante, void (TQIBEspForm::*gestore)()) {
        connect(pulsante, &QAbstractButton::clicked, this, [this, gestore] { RunHandler([&] { (this->*gestore)(); }); });
    };
    comando(ui->ButtonNomeFile, &TQIBEspForm::ButtonNomeFileClick);
    comando(ui->ButtonPercorso, &TQIBEspForm::ButtonPercorsoClick);
    comando(ui->ButtonSeparatore, &TQIBEspForm::ButtonSeparatoreClick);
    comando(ui->ButtonLunghezzaFissa, &TQIBEspForm::ButtonLunghezzaFissaClick);
    comando(ui->CheckStampaMemoEstesi, &TQIBEspForm::CheckStampaMemoEstesiClick);
    comando(ui->CheckSaltaIntestazioni, &TQIBEspForm::CheckSaltaIntestazioniClick);
    comando(ui->ButtonEsegExcel, &TQIBEspForm::ButtonEsegExcelClick);
    comando(ui->ButtonExcelPreimpostato, &TQIBEspForm::ButtonExcelPreimpostatoClick);
    comando(ui->OKBtn, &TQIBEspForm::OKBtnClick);
    comando(ui->BitBtnApriExcel, &TQIBEspForm::BitBtnApriExcelClick);
    comando(ui->ButtonApriExcelUnione, &TQIBEspForm::ButtonApriExcelUnioneClick);
    comando(ui->CancelBtn, &TQIBEspForm::CancelBtnClick);
}

TQIBEspForm::~TQIBEspForm() = default;

QString TQIBEspForm::ProgrammaCalcPredefinito()
{
    return QStringLiteral("/usr/lib/libreoffice/program/soffice");
}

// Steps up from the program folder: with the program in /opt/suite/bin/ the result is /opt/suite/,
// closing slash included, so that callers can append relative paths directly.
QString TQIBEspForm::CartellaBase()
{
    QDir programma(ProgramFolder());
    programma.cdUp();
    return ConSeparatoreFinale(programma.path());
}

// Falls back to type 0, plain text, when no button is checked; the result is therefore a valid
// index into ParoleTipo in every case.
int TQIBEspForm::TipoSelezionato() const
{
    for (int i = 0; i < NumeroTipi; ++i) {
        if (VoceTipo(*ui->EditTipoExport, i)->isChecked())
            return i;
    }
    return 0;
}

// Accepts 0 to 7. Checking the button alone would leave the name and the visible controls of the
// former type.
void TQIBEspForm::SelezionaTipo(int tipo)
{
    VoceTipo(*ui->EditTipoExport, tipo)->setChecked(true);
    EditTipoExportClick();
}

// Chooses the store by the same test as CaricaParametro. The two must stay in step, or a value
// would be written in one place and looked for in the other.
void TQIBEspForm::SalvaParametro(const QString& nome, const QString& valore)
{
    if (hub_)
        hub_->ScriviParametroDizivev(hub_->GetDitta(), nome, valore);
    else
        IniFile(FileIniEsportazione()).WriteString(sezione_, nome, valore);
}

QString TQIBEspForm::CaricaParametro(const QString& nome)
{
    if (hub_)
        return hub_->CaricaParametro(nome);
    return IniFile(FileIniEsportazione()).ReadString(sezione_, nome);
}

// The export folder falls back in steps: its own parameter, then the temporary tables folder, then
// the bin folder. If all three are empty the path field starts empty. The template goes straight
// into its control, the other values into members that the constructor shows afterwards.
void TQIBEspForm::CaricaImpostazioni()
{
    EsportaMemo = CaricaParametro(QStringLiteral("StampaMemoEstesi"));
    TagACapo = CaricaParametro(QStringLiteral("StampaMemoEstesiTag"));
    cartellaDefault_ = CaricaParametro(QStringLiteral("Directory tabelle temporanee"));
    if (cartellaDefault_.isEmpty())
        cartellaDefault_ = CaricaParametro(QStringLiteral("Directory bin"));
    cartellaExport_ = CaricaParametro(QStringLiteral("Directory export Query"));
    if (cartellaExport_.isEmpty())
        cartellaExport_ = cartellaDefault_;
    programmaCaricato_ = CaricaParametro(QStringLiteral("Programma riferimento Excel"));
    ui->EditExcelPreimpostato->setText(CaricaParametro(QStringLiteral("Excel Preimpostato")));
}

void TQIBEspForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Runs at each showing, so a name put in the field between construction and opening becomes the
// base from which the type handler derives its names.
void TQIBEspForm::FormActivate()
{
    nomeAttivazione_ = ui->EditNomeFile->text();
}

// Rebuilds the name from the stored ones and not from the field, so a name typed by hand is
// replaced when the type changes. This also lets the user go from text to a spreadsheet and back
// to the first name.
void TQIBEspForm::EditTipoExportClick()
{
    const int tipo = TipoSelezionato();
    switch (tipo) {
    case 0: ui->EditNomeFile->setText(nomeAttivazione_); break;
    // A table name can't carry an extension: "Clienti" is kept, while "Clienti.txt" gives
    // "EXPORT".
    case 1: ui->EditNomeFile->setText(QFileInfo(nomeCreazione_).suffix().isEmpty() ? nomeCreazione_ : QStringLiteral("EXPORT")); break;
    case 3:
    case 7: ui->EditNomeFile->setText(CambiaEstensione(nomeAttivazione_, QStringLiteral(".xlsx"))); break;
    default: ui->EditNomeFile->setText(CambiaEstensione(nomeAttivazione_, QStringLiteral(".xls"))); break;
    }
    const bool testo = tipo == 0;
    for (QWidget* controllo : {static_cast<QWidget*>(ui->ButtonSeparatore), static_cast<QWidget*>(ui->EditSeparatore),
             static_cast<QWidget*>(ui->ButtonLunghezzaFissa), static_cast<QWidget*>(ui->CheckStampaMemoEstesi),
             static_cast<QWidget*>(ui->CheckSaltaIntestazioni)})
        controllo->setVisible(testo);
    for (QWidget* controllo : {static_cast<QWidget*>(ui->EditPercorso), static_cast<QWidget*>(ui->ButtonPercorso)}) {
        controllo->setVisible(tipo != 1);
        controllo->setEnabled(tipo != 1);
    }
    ui->ButtonNomeFile->setText(tipo == 1 ? QStringLiteral("Nome Tabella") : QStringLiteral("Nome del File"));
    // Types 6 and 7 do without the memo tag, the RTF choice and the field qualifier. The last two
    // also depend on their own check boxes, so their visibility has to be worked out here again at
    // each change of type.
    const bool memo = tipo < 6;
    ui->LabelTagSostRitornoCapo->setVisible(memo);
    ui->EditTagSostRitornoCapo->setVisible(memo);
    ui->CheckRTFInChiaro->setVisible(memo && ui->CheckStampaMemoEstesi->isChecked());
    ui->CheckQualificaCampi->setVisible(memo && !ui->CheckSaltaIntestazioni->isChecked());
    ui->BitBtnApriExcel->setEnabled(tipo >= 2);
    ui->ButtonApriExcelUnione->setEnabled(tipo == 2 || tipo == 3 || tipo == 7);
}

void TQIBEspForm::ButtonNomeFileClick()
{
    ui->EditNomeFile->setFocus();
}

void TQIBEspForm::ButtonSeparatoreClick()
{
    ui->EditSeparatore->setFocus();
}

// Swaps just the two standard separators: turning fixed length on changes ";" to "|", turning it
// off changes it back. A separator of the user's own, such as a comma, is left alone in both
// directions.
void TQIBEspForm::ButtonLunghezzaFissaClick()
{
    const QString separatore = ui->EditSeparatore->text();
    if (ui->ButtonLunghezzaFissa->isChecked() && separatore == QLatin1String(";"))
        ui->EditSeparatore->setText(QStringLiteral("|"));
    else if (!ui->ButtonLunghezzaFissa->isChecked() && separatore == QLatin1String("|"))
        ui->EditSeparatore->setText(QStringLiteral(";"));
}

void TQIBEspForm::CheckSaltaIntestazioniClick()
{
    if (ui->CheckSaltaIntestazioni->isChecked()) {
        // Cleared as well as hidden, so that a choice the user can no longer see doesn't stay on.
        ui->CheckQualificaCampi->setChecked(false);
        ui->CheckQualificaCampi->hide();
    } else {
        ui->CheckQualificaCampi->show();
    }
}

void TQIBEspForm::CheckStampaMemoEstesiClick()
{
    ui->CheckRTFInChiaro->setVisible(ui->CheckStampaMemoEstesi->isChecked());
}

// The object name tells the dialog service's callers which chooser is open. Cancelling gives an
// empty string, on which the handlers leave their field unchanged.
QString TQIBEspForm::ScegliFile(const char* nome, const QString& titolo, const QString& filtro)
{
    QFileDialog scelta(this, titolo, {}, filtro);
    scelta.setObjectName(nome);
    scelta.setFileMode(QFileDialog::ExistingFile);
    if (Dialogs().ExecModal(scelta) != QDialog::Accepted || scelta.selectedFiles().isEmpty())
        return {};
    return scelta.selectedFiles().constFirst();
}

void TQIBEspForm::ButtonPercorsoClick()
{
    QFileDialog scelta(this, QStringLiteral("Selez.Percorso"));
    scelta.setObjectName("SceltaPercorso");
    scelta.setFileMode(QFileDialog::Directory);
    scelta.setOption(QFileDialog::ShowDirsOnly);
    if (Dialogs().ExecModal(scelta) != QDialog::Accepted || scelta.selectedFiles().isEmpty())
        return;
    const QString cartella = ConSeparatoreFinale(scelta.selectedFiles().constFirst());
    ui->EditPercorso->setText(cartella);
    // Saved at once, unlike the settings that FormClose writes, so the chosen folder is kept even
    // if the export is then cancelled. A folder typed by hand doesn't pass here.
    SalvaParametro(QStringLiteral("Directory export Query"), cartella);
}

void TQIBEspForm::ButtonEsegExcelClick()
{
    const QString programma = ui->EditEseguibileExcel->text();
    const QString calc = ProgrammaCalcPredefinito();
    // The proposal is made when the present program can't be found and the predefined one can.
    // Refusing it leads on to the file chooser; accepting it ends the handler.
    if (!TFile::Exists(programma) && TFile::Exists(calc)) {
        QStringList righe;
        if (!programma.isEmpty())
            righe << QStringLiteral("\"%1\" non trovato").arg(programma);
        righe << QStringLiteral("Ho trovato libreoffice calc in questo percorso: ") + calc << QStringLiteral("Posso impostarlo?")
              << QStringLiteral("YES - Imposta") << QStringLiteral("NO - Scelgo io");
        if (Dialogs().Confirm(righe.join(QStringLiteral("\r\n")))) {
            ui->EditEseguibileExcel->setText(calc);
            return;
        }
    }
    const QString scelto = ScegliFile("OpenDialogEsegExcel", QStringLiteral("Eseguibile Excel"), QString());
    if (!scelto.isEmpty())
        ui->EditEseguibileExcel->setText(scelto);
}

void TQIBEspForm::ButtonExcelPreimpostatoClick()
{
    const QString scelto = ScegliFile("OpenDialogExcelPreimp", QStringLiteral("Excel preimpostato"), QString());
    if (!scelto.isEmpty())
        ui->EditExcelPreimpostato->setText(scelto);
}

// Returns true when the export may go on. Types other than 6 and 7 pass without a look at the
// program, even if the field is empty. For those two a missing program can be replaced by the
// predefined one with the user's consent, which changes the field before returning true.
bool TQIBEspForm::VerificaEseguibileExcel()
{
    const int tipo = TipoSelezionato();
    const QString programma = ui->EditEseguibileExcel->text();
    if ((tipo != 6 && tipo != 7) || TFile::Exists(programma))
        return true;
    QStringList righe;
    righe << (programma.isEmpty() ? QStringLiteral("Eseguibile Excel non indicato")
                                  : QStringLiteral("Eseguibile Excel \"%1\" non trovato").arg(programma));
    const QString calc = ProgrammaCalcPredefinito();
    if (TFile::Exists(calc)) {
        righe << QStringLiteral("Propongo di assegnare \"%1\"").arg(calc) << QStringLiteral("Procedo?");
        if (!Dialogs().Confirm(righe.join(QStringLiteral("\r\n"))))
            return false;
        ui->EditEseguibileExcel->setText(calc);
        return true;
    }
    righe << QStringLiteral("Si prega di impostare un programma valido eseguibile Excel da aprire (Libre Office Calc) "
                            "nell'apposita sezione");
    Dialogs().ShowMessage(MessageKind::Warning, righe.join(QStringLiteral("\r\n")));
    return false;
}

void TQIBEspForm::OKButton()
{
    nomeFile_ = PercorsoInCartella(ui->EditPercorso->text(), ui->EditNomeFile->text());
    separatore_ = ui->EditSeparatore->text();
    TipoExport = QString::fromLatin1(ParoleTipo[TipoSelezionato()]);
    EsportaMemo = ui->CheckStampaMemoEstesi->isChecked() ? QStringLiteral("Si") : QStringLiteral("No");
    TagACapo = ui->EditTagSostRitornoCapo->text();
}

// OKButton has to come first: accept leads through done to FormClose, which stores the EsportaMemo
// that OKButton has just set.
void TQIBEspForm::Conferma(int risultato)
{
    OKButton();
    Risultato = risultato;
    accept();
}

void TQIBEspForm::OKBtnClick()
{
    if (VerificaEseguibileExcel())
        Conferma(EsportaSemplice);
}

void TQIBEspForm::BitBtnApriExcelClick()
{
    if (!VerificaEseguibileExcel())
        return;
    // Still needed after the check above, which lets types 2 to 5 through with no program at all.
    if (ui->EditEseguibileExcel->text().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Impostare prima l'eseguibile Excel"));
        return;
    }
    Conferma(ApriFoglioCalcolo);
}

// The checks go from the general to the particular, and each failure leaves the dialog open with
// its fields intact. The fields are changed after all the refusals are past.
void TQIBEspForm::ButtonApriExcelUnioneClick()
{
    if (!VerificaEseguibileExcel())
        return;
    const QString modello = ui->EditExcelPreimpostato->text();
    if (!TFile::Exists(modello)) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Excel preimpostato \"%1\" non trovato").arg(modello));
        return;
    }
    if (TFile::IsInUse(modello)) {
        Dialogs().ShowMessage(
            MessageKind::Warning, QStringLiteral("Excel preimpostato \"%1\" aperto in un'altra sessione").arg(modello));
        return;
    }
    const int tipo = TipoSelezionato();
    if (tipo == 6 || tipo == 7) {
        const QString base = CartellaBase();
        const QString cartellaModelli = base + QStringLiteral("dati/macro_libre_office/");
        // Both sides end with a slash and case is ignored, so the template must lie directly in
        // this folder; one in a subfolder is refused.
        if (ConSeparatoreFinale(QFileInfo(modello).absolutePath()).compare(cartellaModelli, Qt::CaseInsensitive) != 0) {
            Dialogs().ShowMessage(MessageKind::Warning,
                QStringLiteral("Attenzione: l'unione con LibreOffice funziona solo con template salvati in \"%1\"")
                    .arg(cartellaModelli.chopped(1)));
            return;
        }
        const QString unione = base + QStringLiteral("dati/export_xls/temp_export.xlsx");
        if (PercorsoInCartella(ui->EditPercorso->text(), ui->EditNomeFile->text()).compare(unione, Qt::CaseInsensitive) != 0) {
            Dialogs().ShowMessage(MessageKind::Warning,
                QStringLiteral("Attenzione: sto creando un foglio di calcolo unendo un template che contiene macro e "
                               "pivot, l'export avverrà su \"%1\"")
                    .arg(unione));
            // The output is moved to the fixed file by rewriting the two fields, because Conferma
            // reads the path from them. When they already name that file, neither message nor
            // change is needed.
            ui->EditPercorso->setText(ConSeparatoreFinale(QFileInfo(unione).path()));
            ui->EditNomeFile->setText(QFileInfo(unione).fileName());
        }
    }
    Conferma(ApriFoglioCalcoloConUnione);
}

// Escape goes to reject without passing here, so Risultato then keeps its former value, 0 in a new
// dialog. Callers can't rely on Chiudi alone to recognise a cancelled export.
void TQIBEspForm::CancelBtnClick()
{
    Risultato = Chiudi;
    reject();
}

void TQIBEspForm::done(int result)
{
    // Escape and the window's own close end here too: the settings are
    // kept on every close.
    if (!chiusa_) {
        // Raised before the saving, so that a second call to done while the first is under way
        // doesn't store the settings again.
        chiusa_ = true;
        FormClose();
    }
    QDialog::done(result);
}

// EsportaMemo is a member that follows the check box through OKButton, so a close without
// confirmation writes back the value loaded at the start. The other three are read from their
// controls and are stored as they stand, on Cancel too.
void TQIBEspForm::FormClose()
{
    SalvaParametro(QStringLiteral("StampaMemoEstesi"), EsportaMemo);
    SalvaParametro(QStringLiteral("StampaMemoEstesiTag"), ui->EditTagSostRitornoCapo->text());
    SalvaParametro(QStringLiteral("Programma riferimento Excel"), ui->EditEseguibileExcel->text());
    SalvaParametro(QStringLiteral("Excel Preimpostato"), ui->EditExcelPreimpostato->text());
}

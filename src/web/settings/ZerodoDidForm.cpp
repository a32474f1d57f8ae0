/*
 * Edits the settings of an export and import run: which takings, invoices and delivery notes to
 * export, the FTP access, the minimal flag data and the summary mail. The constructor builds the
 * widgets, fills the line lists from the LINEE table and then loads the stored values, in that
 * order because a line can be selected only once its list holds it. After that the widgets carry
 * the settings being edited, reached through pairs of accessors. Ok validates, saves through the
 * shared hub and closes; Cancel closes without saving.
 */
#include "web/settings/ZerodoDidForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "web/settings/ImpoInternetForm.h"
#include "web/settings/SelDirForm.h"

namespace {

// The range also protects loading: setValue clamps, so a stored 20 shows as 12 and -3 as 0.
QSpinBox* MesiPrecedenti(QWidget* parent, const char* name)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(0, 12);
    return spin;
}

// Gives 0 for empty, non-numeric or overflowing text and ignores surrounding blanks. The range is
// left to the receiving widget, because radio indexes are read through this function too.
int MesiDaTesto(const QString& text)
{
    bool number = false;
    const int months = text.trimmed().toInt(&number);
    return number ? months : 0;
}

// An empty or absent line selects no item.
void SelezionaLinea(QComboBox* list, const QString& line)
{
    // findText gives -1 for a name that is not in the list, which also means no selection;
    // currentText is then empty and the checks on Ok see the line as unset.
    list->setCurrentIndex(line.isEmpty() ? -1 : list->findText(line, Qt::MatchExactly));
}

QString Flag(bool on)
{
    return on ? "1" : "0";
}

} // namespace

// Qt::Window makes the form a top-level window even with an owner, which still deletes it as its
// child. The hub must not be null, and since the argument is moved from, the body has to use hub_.
TZerodoDidForm::TZerodoDidForm(QWidget* owner, std::shared_ptr<TTabXForm> hub)
    : QWidget(owner, Qt::Window)
    , hub_(std::move(hub))
{
    setObjectName("ZerodoDidForm");
    auto* main = new QVBoxLayout(this);
    // The grid is installed on its group box, so the row helpers can get the box back through
    // grid->parentWidget(). The helpers that capture by reference may be called only inside the
    // constructor.
    auto addGroup = [&](const QString& title) {
        auto* box = new QGroupBox(title, this);
        main->addWidget(box);
        return new QGridLayout(box);
    };
    // Makes a caption that focuses its field when clicked. The target needs its object name
    // beforehand, as the button's name is built from it: ComboExpCorrLinea gives
    // ButtonComboExpCorrLinea.
    auto focusButton = [this](const QString& caption, QWidget* target, QWidget* parent) {
        auto* button = new QPushButton(caption, parent);
        button->setObjectName("Button" + target->objectName());
        // The pointer is captured by value because the connection outlives the constructor; with
        // target as context object it ends when the field is destroyed.
        connect(button, &QPushButton::clicked, target, [target] { target->setFocus(); });
        return button;
    };
    auto lineRow = [&](QGridLayout* grid, int row, const QString& caption, const char* name) {
        auto* combo = new QComboBox(grid->parentWidget());
        combo->setObjectName(name);
        grid->addWidget(focusButton(caption, combo, grid->parentWidget()), row, 0);
        grid->addWidget(combo, row, 1, 1, 3);
        return combo;
    };
    // The two widgets come back through pointer references, so one call sets two members. It fills
    // row 0 of the grid, which is why line rows start at 1.
    auto monthsRow = [&](QGridLayout* grid, QCheckBox*& check, const char* checkName, QSpinBox*& spin, const char* spinName) {
        check = new QCheckBox("Esporta mese corrente", grid->parentWidget());
        check->setObjectName(checkName);
        spin = MesiPrecedenti(grid->parentWidget(), spinName);
        grid->addWidget(check, 0, 0, 1, 2);
        grid->addWidget(new QLabel("Esporta", grid->parentWidget()), 0, 2);
        grid->addWidget(spin, 0, 3);
        grid->addWidget(new QLabel("mesi prec.", grid->parentWidget()), 0, 4);
    };

    QGridLayout* takings = addGroup("Corrispettivi in esportazione");
    monthsRow(takings, CheckExpCorrMeseCorr, "CheckExpCorrMeseCorr", SpinExpCorrMesiPrec, "SpinExpCorrMesiPrec");
    ComboExpCorrLinea = lineRow(takings, 1, "Linea", "ComboExpCorrLinea");
    QGridLayout* invoices = addGroup("Fatture in esportazione");
    monthsRow(invoices, CheckExpFattMeseCorr, "CheckExpFattMeseCorr", SpinExpFattMesiPrec, "SpinExpFattMesiPrec");
    ComboExpFattLinea = lineRow(invoices, 1, "Linea 1", "ComboExpFattLinea");
    ComboExpFattLinea2 = lineRow(invoices, 2, "Linea 2", "ComboExpFattLinea2");
    QGridLayout* notes = addGroup("DDT in esportazione");
    monthsRow(notes, CheckExpDDTMeseCorr, "CheckExpDDTMeseCorr", SpinExpDDTMesiPrec, "SpinExpDDTMesiPrec");
    ComboExpDDTLinea = lineRow(notes, 1, "Linea", "ComboExpDDTLinea");

    QGridLayout* ftp = addGroup("Server FTP");
    auto editRow = [&](QGridLayout* grid, int row, const QString& caption, const char* name) {
        auto* edit = new QLineEdit(grid->parentWidget());
        edit->setObjectName(name);
        grid->addWidget(focusButton(caption, edit, grid->parentWidget()), row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    EditFTPUrl = editRow(ftp, 0, "URL", "EditFTPUrl");
    EditFTPUser = editRow(ftp, 1, "User", "EditFTPUser");
    EditFTPPassword = editRow(ftp, 2, "Password", "EditFTPPassword");
    EditFTPPassword->setEchoMode(QLineEdit::Password);
    // Field and button are created on the form; adding them to the grid moves them into the FTP
    // group box. This button opens the folder dialog instead of focusing the field, so editRow
    // does not fit.
    EditFTPDirClient = new QLineEdit(this);
    EditFTPDirClient->setObjectName("EditFTPDirClient");
    auto* folder = new QPushButton("Cartella di appoggio per generazione file in locale", this);
    folder->setObjectName("ButtonFTPDirClient");
    connect(folder, &QPushButton::clicked, this, &TZerodoDidForm::ScegliCartella);
    ftp->addWidget(folder, 3, 0, 1, 2);
    ftp->addWidget(EditFTPDirClient, 4, 0, 1, 2);

    QGridLayout* minimal = addGroup("Import/export dati minimi per flag emessa fattura elettronica");
    // The item order is part of the stored format: 0 Nessuna, 1 Export, 2 Import.
    // AggiornaDatiFlagFTEl tests for 1, so reordering would change the meaning of saved values.
    RadioAttivitaDatiFlagFTEl = new TRadioGroup("Attività richiesta", {"Nessuna", "Export", "Import"}, 3, this);
    RadioAttivitaDatiFlagFTEl->setObjectName("RadioAttivitaDatiFlagFTEl");
    minimal->addWidget(RadioAttivitaDatiFlagFTEl, 0, 0, 1, 3);
    LabelExpDatiFlagFTElMesiPrec = new QLabel("Esporta               mesi prec.", this);
    SpinExpDatiFlagFTElMesiPrec = MesiPrecedenti(this, "SpinExpDatiFlagFTElMesiPrec");
    minimal->addWidget(LabelExpDatiFlagFTElMesiPrec, 1, 0);
    minimal->addWidget(SpinExpDatiFlagFTElMesiPrec, 1, 1);
    auto* helpMinimal = new QPushButton("?", this);
    helpMinimal->setObjectName("ButtonHelpDatiFlag");
    minimal->addWidget(helpMinimal, 1, 2);
    // idClicked comes only from user clicks; a choice set from code has to refresh the months row
    // itself, as SetAttivitaDatiFlagFTEl does.
    connect(RadioAttivitaDatiFlagFTEl->Buttons, &QButtonGroup::idClicked, this, &TZerodoDidForm::AggiornaDatiFlagFTEl);

    QGridLayout* import = addGroup("Opzioni import");
    // The position of each item is what gets stored, so a new item belongs at the end.
    RadioTipoMailRiepImport = new TRadioGroup("Invio mail riepilogo import",
        {"Disabilitato", "Solo dopo import con errori", "Dopo ogni import"}, 1, this);
    RadioTipoMailRiepImport->setObjectName("RadioTipoMailRiepImport");
    import->addWidget(RadioTipoMailRiepImport, 0, 0, 1, 3);
    EditMailRiepImport = editRow(import, 1, "Mail per invio riepilogo import", "EditMailRiepImport");
    auto* helpMail = new QPushButton("?", this);
    helpMail->setObjectName("ButtonHelpMail");
    import->addWidget(helpMail, 1, 2);

    connect(helpMinimal, &QPushButton::clicked, this, [] {
        Dialogs().ShowMessage(MessageKind::Information,
            "L'export (se impostato) scrive nella cartella FTP \"scambio1\" i dati minimi delle fatture emesse su tutte le "
            "linee (campo STATUSINVFTELETTRONICA), per il mese corrente e il numero di mesi precedenti indicato, nel file "
            "\"datiPerFlagFtElEmesse.csv\", ad ogni esecuzione del programma DavezaDaVur.exe.\n"
            "L'import (se impostato) legge quel file e, per ogni riga la cui fattura (linea, numero, data) esiste nel "
            "database, imposta il flag della fattura, ad ogni esecuzione del programma ZaveduDuriv.exe.\n\nAttenzione:\n"
            "- Quando impostato export dati minimi, la procedura (ZerodoDid.exe) effettuerà solo l´export dei dati minimi e di nessun altro dato\n"
            "- Quando impostato import dei dati minimi, la procedura (ZaveduDuRiv.exe) effettuerà solo import dei dati minimi e di nessun altro dato");
    });
    connect(helpMail, &QPushButton::clicked, this, [] {
        Dialogs().ShowMessage(MessageKind::Information,
            "È possibile indicare più indirizzi separati da virgola\n\n"
            "La configurazione per l'accesso all'account di posta va fatta in\n"
            "Gestione Documenti | Impostazioni | Invio mail documenti\nscheda \"Segnala Ft.\"\n\n"
            "I parametri che vengono considerati sono i seguenti\n> Descr. account\n> Indirizzo posta\n> Nome account\n"
            "> Password\n> SMTP - Porta\n\n"
            "NOTA (1): descrizione account e indirizzo posta compongono il mittente come la descrizione, uno spazio e "
            "l'indirizzo fra \"<\" e \">\", ad esempio:\nDescr. account: Ufficio vendite\nIndirizzo posta: vendite@ditta.it\n"
            "Mittente: Ufficio vendite <vendite@ditta.it>\nL'indirizzo non va ripetuto nella descrizione, che può piuttosto "
            "essere lasciata vuota\n\n"
            "NOTA (2): Per la porta SMTP, se non specificata, viene utilizzato il valore di default 25.\n"
            "Un altro valore di solito utilizzato con successo è 587.\n"
            "Con l'utilizzo invece delle porte 465 e 2525 sono stati riscontrati dei problemi.");
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("ButtonOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("ButtonCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TZerodoDidForm::ButtonOkClick);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    const QString icon = ProgramFolder() + "Grafica/VELMODOC.ICO";
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));
    setWindowTitle("Impostazioni Export Poi - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    // The second argument is matched against the TIPO column. Both invoice lists get the same FT
    // names, so one line can be picked twice, which VerificaImpostazioni rejects while the invoice
    // export is active.
    CaricaLinee(ComboExpCorrLinea, "CORR");
    CaricaLinee(ComboExpFattLinea, "FT");
    CaricaLinee(ComboExpFattLinea2, "FT");
    CaricaLinee(ComboExpDDTLinea, "DDT");
    // Also sets the initial visibility of the minimal data months, through
    // SetAttivitaDatiFlagFTEl.
    CaricaImpostazioni();
}

bool TZerodoDidForm::ExpCorrMeseCorr() const { return CheckExpCorrMeseCorr->isChecked(); }
void TZerodoDidForm::SetExpCorrMeseCorr(bool on) { CheckExpCorrMeseCorr->setChecked(on); }
int TZerodoDidForm::ExpCorrMesiPrec() const { return SpinExpCorrMesiPrec->value(); }
void TZerodoDidForm::SetExpCorrMesiPrec(int months) { SpinExpCorrMesiPrec->setValue(months); }
// Empty both when nothing is selected and when the blank first entry is chosen; the other line
// getters behave the same.
QString TZerodoDidForm::ExpCorrLinea() const { return ComboExpCorrLinea->currentText(); }
void TZerodoDidForm::SetExpCorrLinea(const QString& line) { SelezionaLinea(ComboExpCorrLinea, line); }
bool TZerodoDidForm::ExpFattMeseCorr() const { return CheckExpFattMeseCorr->isChecked(); }
void TZerodoDidForm::SetExpFattMeseCorr(bool on) { CheckExpFattMeseCorr->setChecked(on); }
int TZerodoDidForm::ExpFattMesiPrec() const { return SpinExpFattMesiPrec->value(); }
void TZerodoDidForm::SetExpFattMesiPrec(int months) { SpinExpFattMesiPrec->setValue(months); }
QString TZerodoDidForm::ExpFattLinea() const { return ComboExpFattLinea->currentText(); }
void TZerodoDidForm::SetExpFattLinea(const QString& line) { SelezionaLinea(ComboExpFattLinea, line); }
QString TZerodoDidForm::ExpFattLinea2() const { return ComboExpFattLinea2->currentText(); }
void TZerodoDidForm::SetExpFattLinea2(const QString& line) { SelezionaLinea(ComboExpFattLinea2, line); }
bool TZerodoDidForm::ExpDDTMeseCorr() const { return CheckExpDDTMeseCorr->isChecked(); }
void TZerodoDidForm::SetExpDDTMeseCorr(bool on) { CheckExpDDTMeseCorr->setChecked(on); }
int TZerodoDidForm::ExpDDTMesiPrec() const { return SpinExpDDTMesiPrec->value(); }
void TZerodoDidForm::SetExpDDTMesiPrec(int months) { SpinExpDDTMesiPrec->setValue(months); }
QString TZerodoDidForm::ExpDDTLinea() const { return ComboExpDDTLinea->currentText(); }
void TZerodoDidForm::SetExpDDTLinea(const QString& line) { SelezionaLinea(ComboExpDDTLinea, line); }
QString TZerodoDidForm::FTPUrl() const { return EditFTPUrl->text(); }
void TZerodoDidForm::SetFTPUrl(const QString& text) { EditFTPUrl->setText(text); }
QString TZerodoDidForm::FTPUser() const { return EditFTPUser->text(); }
void TZerodoDidForm::SetFTPUser(const QString& text) { EditFTPUser->setText(text); }
QString TZerodoDidForm::FTPPassword() const { return EditFTPPassword->text(); }
void TZerodoDidForm::SetFTPPassword(const QString& text) { EditFTPPassword->setText(text); }
QString TZerodoDidForm::FTPDirClient() const { return EditFTPDirClient->text(); }
void TZerodoDidForm::SetFTPDirClient(const QString& text) { EditFTPDirClient->setText(text); }
int TZerodoDidForm::AttivitaDatiFlagFTEl() const { return RadioAttivitaDatiFlagFTEl->ItemIndex(); }
void TZerodoDidForm::SetAttivitaDatiFlagFTEl(int index)
{
    RadioAttivitaDatiFlagFTEl->SetItemIndex(index);
    AggiornaDatiFlagFTEl();
}
int TZerodoDidForm::ExpDatiFlagFTElMesiPrec() const { return SpinExpDatiFlagFTElMesiPrec->value(); }
void TZerodoDidForm::SetExpDatiFlagFTElMesiPrec(int months) { SpinExpDatiFlagFTElMesiPrec->setValue(months); }
int TZerodoDidForm::TipoMailRiepImport() const { return RadioTipoMailRiepImport->ItemIndex(); }
// An index past the end selects the last item, so a stored 7 shows as 2 and is saved as 2 on the
// next Ok.
void TZerodoDidForm::SetTipoMailRiepImport(int index) { RadioTipoMailRiepImport->SetItemIndex(index); }
QString TZerodoDidForm::MailRiepImport() const { return EditMailRiepImport->text(); }
void TZerodoDidForm::SetMailRiepImport(const QString& text) { EditMailRiepImport->setText(text); }

// Replaces the entries with the names of the lines of one kind, read in a transaction of its own.
// The names are collected first and reach the list after the query and the transaction have ended.
void TZerodoDidForm::CaricaLinee(QComboBox* list, const QString& kind)
{
    list->clear();
    Transaction read(&hub_->IBDatabase1);
    read.StartTransaction();
    Query query(&hub_->IBDatabase1, &read);
    query.SetSQL("SELECT NOME FROM LINEE WHERE TIPO=:TIPO ORDER BY NOME");
    query.ParamByName("TIPO").SetString(kind);
    QStringList names;
    for (query.Open(); !query.Eof(); query.Next())
        names << query.FieldByName("NOME").AsString();
    query.Close();
    // Nothing was changed, so the rollback merely ends the read.
    read.Rollback();
    if (names.isEmpty())
        return;
    // The blank entry lets the user clear a line again, for instance to export the invoices of one
    // line only.
    list->addItem(QString());
    list->addItems(names);
}

// Shows the count of previous months only for Export, index 1. Hiding does not reset the number,
// which is still saved.
void TZerodoDidForm::AggiornaDatiFlagFTEl()
{
    const bool exporting = AttivitaDatiFlagFTEl() == 1;
    SpinExpDatiFlagFTElMesiPrec->setVisible(exporting);
    LabelExpDatiFlagFTElMesiPrec->setVisible(exporting);
}

// Copies each stored key into its widget through the setters, which normalise it on the way:
// months are clamped and an unknown line selects nothing. Empty text means off, 0 or blank. Each
// key must be spelled as in SalvaImpostazioni, or a saved value would not come back.
void TZerodoDidForm::CaricaImpostazioni()
{
    auto value = [this](const char* key) { return hub_->ValoreTabX(key, false); };
    SetExpCorrMeseCorr(value("ExpDaPoi_ExpCorrMeseCorr") == "1");
    SetExpCorrMesiPrec(MesiDaTesto(value("ExpDaPoi_ExpCorrMesiPrec")));
    SetExpCorrLinea(value("ExpDaPoi_ExpCorrLinea"));
    SetExpFattMeseCorr(value("ExpDaPoi_ExpFattMeseCorr") == "1");
    SetExpFattMesiPrec(MesiDaTesto(value("ExpDaPoi_ExpFattMesiPrec")));
    SetExpFattLinea(value("ExpDaPoi_ExpFattLinea"));
    SetFTPUrl(value("ExpDaPoi_FTPUrl"));
    SetFTPUser(value("ExpDaPoi_FTPUser"));
    SetFTPPassword(value("ExpDaPoi_FTPPassword"));
    SetFTPDirClient(value("ExpDaPoi_FTPDirClient"));
    SetExpDDTMeseCorr(value("ExpDaPoi_ExpDDTMeseCorr") == "1");
    SetExpDDTMesiPrec(MesiDaTesto(value("ExpDaPoi_ExpDDTMesiPrec")));
    SetExpDDTLinea(value("ExpDaPoi_ExpDDTLinea"));
    SetExpFattLinea2(value("ExpDaPoi_ExpFattLinea2"));
    // MesiDaTesto serves here as a plain number parser: empty or unreadable text gives 0, which is
    // Nessuna and hides the months row.
    SetAttivitaDatiFlagFTEl(MesiDaTesto(value("ExpDaPoi_AttivitaDatiFlagFTEl")));
    SetExpDatiFlagFTElMesiPrec(MesiDaTesto(value("ExpDaPoi_ExpDatiFlagFTElMesiPrec")));
    SetTipoMailRiepImport(MesiDaTesto(value("TipoMailRiepImport")));
    SetMailRiepImport(value("MailRiepImport"));
}

// Checks the widgets, not the stored values, and throws at the first broken rule, so the user sees
// one problem at a time. It has to run before SalvaImpostazioni, which does no checks.
void TZerodoDidForm::VerificaImpostazioni() const
{
    auto fail = [](const QString& message) { throw std::runtime_error(message.toStdString()); };
    if (ExpCorrAttivo() && ExpCorrLinea().isEmpty())
        fail("Specificare una linea corrispettivi da esportare");
    // One invoice line is enough, in either list: A with blank and blank with B both pass.
    if (ExpFattAttivo() && ExpFattLinea().isEmpty() && ExpFattLinea2().isEmpty())
        fail("Specificare una linea fatture da esportare");
    // Two blank lines are equal too, but the check above has already caught them, so this message
    // appears only for a real duplicate such as A and A. Swapping the two checks would report
    // blanks as a duplicate.
    if (ExpFattAttivo() && ExpFattLinea() == ExpFattLinea2())
        fail("E' stata specificata 2 volte la stessa linea fatture da esportare");
    if (ExpDDTAttivo() && ExpDDTLinea().isEmpty())
        fail("Specificare una linea DDT da esportare");
    if (ExpCorrAttivo() || ExpFattAttivo() || ExpDDTAttivo()) {
        if (FTPUrl().isEmpty())
            fail("Specificare un URL FTP");
        if (FTPUser().isEmpty())
            fail("Specificare uno user FTP");
        if (FTPPassword().isEmpty())
            fail("Specificare una password FTP");
        if (FTPDirClient().isEmpty())
            fail("Specificare una cartella di appoggio per la generazione dei file in locale");
        // isDir is false for a missing path and also for one that names a plain file.
        if (!QFileInfo(FTPDirClient()).isDir())
            fail("Il percorso \"" + FTPDirClient() + "\" non è stato trovato");
    }
    if (InvioMailRiepAttivo() && MailRiepImport().isEmpty())
        fail("Per l'invio mail di riepilogo import è necessario impostare un indirizzo mail di recapito");
}

// Writes every setting as text under its key and throws at the end if some writes were refused.
// Keys that succeeded are not put back; pressing Ok again writes the whole set once more.
void TZerodoDidForm::SalvaImpostazioni()
{
    // Values must have the form the loader parses: 1 or 0 for flags, decimal text for numbers. The
    // radio indexes pass through max because ItemIndex is -1 when nothing is chosen, and that is
    // stored as 0, the first item.
    const QList<QPair<const char*, QString>> values = {
        {"ExpDaPoi_ExpCorrMeseCorr", Flag(ExpCorrMeseCorr())},
        {"ExpDaPoi_ExpCorrMesiPrec", QString::number(ExpCorrMesiPrec())},
        {"ExpDaPoi_ExpCorrLinea", ExpCorrLinea()},
        {"ExpDaPoi_ExpFattMeseCorr", Flag(ExpFattMeseCorr())},
        {"ExpDaPoi_ExpFattMesiPrec", QString::number(ExpFattMesiPrec())},
        {"ExpDaPoi_ExpFattLinea", ExpFattLinea()},
        {"ExpDaPoi_FTPUrl", FTPUrl()},
        {"ExpDaPoi_FTPUser", FTPUser()},
        {"ExpDaPoi_FTPPassword", FTPPassword()},
        {"ExpDaPoi_FTPDirClient", FTPDirClient()},
        {"ExpDaPoi_ExpDDTMeseCorr", Flag(ExpDDTMeseCorr())},
        {"ExpDaPoi_ExpDDTMesiPrec", QString::number(ExpDDTMesiPrec())},
        {"ExpDaPoi_ExpDDTLinea", ExpDDTLinea()},
        {"ExpDaPoi_ExpFattLinea2", ExpFattLinea2()},
        {"ExpDaPoi_AttivitaDatiFlagFTEl", QString::number(std::max(0, AttivitaDatiFlagFTEl()))},
        {"ExpDaPoi_ExpDatiFlagFTElMesiPrec", QString::number(ExpDatiFlagFTElMesiPrec())},
        {"TipoMailRiepImport", QString::number(std::max(0, TipoMailRiepImport()))},
        {"MailRiepImport", MailRiepImport()},
    };
    QStringList failed;
    // Goes on after a refused key so that the message can name all of them.
    for (const auto& [key, value] : values)
        if (!hub_->SettaValoreTabX(key, value, false))
            failed << key;
    if (!failed.isEmpty())
        throw std::runtime_error(("Impostazioni non salvate: " + failed.join(", ")).toStdString());
}

// Reports invalid input as a warning and a failed save as an error. Both return before close, so
// the form stays open with the user's input intact.
void TZerodoDidForm::ButtonOkClick()
{
    try {
        VerificaImpostazioni();
    } catch (const std::exception& error) {
        // toStdString encoded the message as UTF-8, so fromUtf8 is needed to keep its accented
        // letters.
        Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8(error.what()));
        return;
    }
    try {
        SalvaImpostazioni();
    } catch (const std::exception& error) {
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(error.what()));
        return;
    }
    close();
}

// The dialog starts from the path in the field, or from the program folder when that is empty.
// After Cancel the field keeps its text.
void TZerodoDidForm::ScegliCartella()
{
    TSelDirForm dialog(this, FTPDirClient());
    if (Dialogs().ExecModal(dialog) == QDialog::Accepted)
        SetFTPDirClient(dialog.Percorso);
}

// Ok, Cancel and the window's own close button all end here. Without ApertoDaEntryPoint the
// handler only accepts the event and the form keeps its hub; with it the form also deletes itself.
void TZerodoDidForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (ApertoDaEntryPoint) {
        // Gives up this form's share of the hub now instead of at the deferred deletion,
        // destroying the hub here if nobody else holds it. No method that uses hub_ may run
        // afterwards.
        hub_.reset();
        // Deletion waits for the event loop because this handler, and after Ok also ButtonOkClick,
        // is still running on the object.
        deleteLater();
    }
}

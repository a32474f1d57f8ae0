/*
 * Collects the options for printing an account's ledger and hands the work to TStampaPartitario.
 * The constructor restores the options last used and done() stores them again. Preview, print and
 * report editing first go through ImpostaOpzioni, which copies the controls into the print object
 * and can call the operation off. The period comes from outside, through the two date setters. The
 * Excel export takes a path of its own: a CSV file is written first and then converted into a
 * workbook.
 */
#include "accounting/journal/StPart.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "accounting/journal/IntStmp.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/StampaPartitario.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/ConvertiCSVInXLS.h"
#include "session/TabXForm.h"

namespace {

// Builds a titled-by-name box of radio buttons whose ids are their positions in voci. Those ids
// are what gets saved, restored and passed to the print object, so reordering the texts would
// change the meaning of stored settings.
QButtonGroup* StPartScelte(QWidget* owner, QVBoxLayout* layout, const char* nome, const QStringList& voci)
{
    auto* riquadro = new QGroupBox(owner);
    riquadro->setObjectName(nome);
    auto* colonna = new QVBoxLayout(riquadro);
    auto* gruppo = new QButtonGroup(owner);
    gruppo->setObjectName(nome);
    for (int i = 0; i < voci.size(); ++i) {
        auto* voce = new QRadioButton(voci[i], riquadro);
        voce->setObjectName(QString(nome) + QString::number(i));
        gruppo->addButton(voce, i);
        colonna->addWidget(voce);
    }
    layout->addWidget(riquadro);
    return gruppo;
}

// Turns a stored setting into a usable button id: " 2 " gives 2, while an empty text, "abc" or "7"
// give 0. The limit matters because QButtonGroup::button returns null for an unknown id and the
// constructor calls setChecked on the result directly. Both groups have three buttons, hence the
// upper bound of 2.
int StPartIndice(const QString& testo)
{
    bool numero = false;
    const int valore = testo.trimmed().toInt(&numero);
    return numero && valore >= 0 && valore <= 2 ? valore : 0;
}

} // namespace

TStPartForm::TStPartForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, const TPartitario& partitario,
    const QString& sessione)
    : QDialog(owner)
    , modulo_(std::move(modulo))
    , partitario_(partitario)
{
    setObjectName("StPartForm");
    TTabXForm& hub = modulo_->Hub();
    setWindowTitle("Stampa partitario - Utente: " + hub.GetNomeUser() + " - Ditta: " + hub.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));

    auto* layout = new QVBoxLayout(this);
    RadioTipoReport = StPartScelte(this, layout, "RadioTipoReport",
        {"Report 1: causale/descr.suppl.", "Report 2: descr. operazione", "Report 3: clienti/fornitori"});
    RadioTipoNumero = StPartScelte(this, layout, "RadioTipoNumero",
        {"N = Codice Interno Registraz.", "N = Numero Registrazione", "N = Nessun numero"});
    CheckSaldoProgressivo = new QCheckBox("Riporta saldo progressivo", this);
    CheckSaldoProgressivo->setObjectName("CheckSaldoProgressivo");
    layout->addWidget(CheckSaldoProgressivo);
    auto pulsante = [this, layout](const char* nome, const char* testo) {
        auto* button = new QPushButton(QString::fromUtf8(testo), this);
        button->setObjectName(nome);
        layout->addWidget(button);
        return button;
    };
    ButtonVisualizza = pulsante("ButtonVisualizza", "Visualizza");
    ButtonStampa = pulsante("ButtonStampa", "Stampa");
    ButtonEditaReport = pulsante("ButtonEditaReport", "Edita report");
    ButtonPersIntestaz = pulsante("ButtonPersIntestaz", "Pers. Intestaz.");
    ButtonExportExcel = pulsante("ButtonExportExcel", "Export Excel");
    ButtonChiudi = pulsante("ButtonChiudi", "Chiudi");

    RadioTipoReport->button(StPartIndice(hub.ValoreTabX("StPart_TipoReport", true)))->setChecked(true);
    RadioTipoNumero->button(StPartIndice(hub.ValoreTabX("StPart_TipoNumero", true)))->setChecked(true);
    CheckSaldoProgressivo->setChecked(hub.ValoreTabX("StPart_SaldoProgressivo", true) == "1");
    // The third report, id 2, makes no use of the number choice here, so its whole box is disabled
    // through the parent of the first button.
    const auto abilitaNumero = [this] { RadioTipoNumero->button(0)->parentWidget()->setEnabled(RadioTipoReport->checkedId() != 2); };
    connect(RadioTipoReport, &QButtonGroup::idClicked, this, abilitaNumero);
    // Called once by hand, because idClicked is not emitted by the setChecked calls above and a
    // restored third report would leave the box enabled.
    abilitaNumero();
    StampaPartitario = std::make_unique<TStampaPartitario>(this, *modulo_);
    StampaPartitario->CodiceSessione = sessione;

    // Connects a button to a member function and runs it inside RunHandler, so the five actions
    // share the same wrapping. Chiudi only rejects the dialog and is connected directly.
    const auto gestore = [this](QPushButton* button, void (TStPartForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonVisualizza, &TStPartForm::ButtonVisualizzaClick);
    gestore(ButtonStampa, &TStPartForm::ButtonStampaClick);
    gestore(ButtonEditaReport, &TStPartForm::ButtonEditaReportClick);
    gestore(ButtonPersIntestaz, &TStPartForm::ButtonPersIntestazClick);
    gestore(ButtonExportExcel, &TStPartForm::ButtonExportExcelClick);
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
}

TStPartForm::~TStPartForm() = default;

// The date goes straight into the print object and ImpostaOpzioni does not touch it, so it holds
// for the following operations until it is set again.
void TStPartForm::ImpostaDataInizio(const QDate& data)
{
    StampaPartitario->DataInizio = data;
}

void TStPartForm::ImpostaDataFine(const QDate& data)
{
    StampaPartitario->DataFine = data;
}

// Copies the controls into the print object and returns false only when the user declines the
// change of report. Callers must test the result, since after a refusal the print object still
// holds the earlier options.
bool TStPartForm::ImpostaOpzioni()
{
    // The customer and supplier report cannot serve an account whose TipoCliFor is 2. If the user
    // agrees, the first report is selected instead, and it stays selected for later operations and
    // for the setting saved at closing.
    if (RadioTipoReport->checkedId() == 2 && partitario_.TipoCliFor == 2) {
        if (!Dialogs().Confirm("Attenzione: il conto \"" + partitario_.Conto
                + "\" non appartiene ad un cliente o ad un fornitore.\rEffettuare la stampa con Tipo Report 1 "
                  "causale/descr.suppl.?"))
            return false;
        RadioTipoReport->button(0)->setChecked(true);
        // Enabled explicitly, as setChecked does not emit the idClicked signal that normally
        // updates the box.
        RadioTipoNumero->button(0)->parentWidget()->setEnabled(true);
    }
    // Read after the possible change above, so an accepted change sends 0 and not 2. One button of
    // each group is checked from the constructor on, which keeps checkedId from giving its -1 for
    // "none".
    StampaPartitario->TipoReport = uint8_t(RadioTipoReport->checkedId());
    StampaPartitario->TipoNumero = uint8_t(RadioTipoNumero->checkedId());
    StampaPartitario->SaldoProgressivo = CheckSaldoProgressivo->isChecked();
    return true;
}

void TStPartForm::ButtonVisualizzaClick()
{
    if (ImpostaOpzioni())
        StampaPartitario->Anteprima(partitario_);
}

void TStPartForm::ButtonStampaClick()
{
    if (ImpostaOpzioni())
        StampaPartitario->Stampa(partitario_);
}

void TStPartForm::ButtonEditaReportClick()
{
    if (ImpostaOpzioni())
        StampaPartitario->ModificaReport(partitario_);
}

// Opens the headings form for the ledger type of print. The options play no part in it, so
// ImpostaOpzioni is not called.
void TStPartForm::ButtonPersIntestazClick()
{
    TIntStmpForm intestazioni(this, modulo_, TTipoIntestazioneStampa::Partitari);
    Dialogs().ExecModal(intestazioni);
}

// The converter writes an Office Open XML workbook, so the spreadsheet
// carries the extension of one.
void TStPartForm::ButtonExportExcelClick()
{
    QString nome;
    // An empty name ends the export without a message.
    modulo_->CaricaNomeFileExport(true, 1, "STPARTITARIO", nome);
    if (nome.isEmpty())
        return;
    const QFileInfo file(nome);
    // completeBaseName drops only the last extension: "conto.bis.xls" gives "conto.bis.xlsx" and
    // "conto.bis.csv" in the same folder, whatever extension the name came with.
    const QString base = file.path() + "/" + file.completeBaseName();
    const QString xls = base + ".xlsx", csv = base + ".csv";
    // The CSV is the converter's input, so a failure to write it ends the export before the
    // conversion.
    if (!StampaPartitario->EsportaCSV(partitario_, csv)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impossibile accedere al file \"" + csv + "\" in scrittura");
        return;
    }
    QString messaggio;
    // On failure messaggio holds the converter's reason, which is shown after the two file names.
    if (!ConvertiCSVInXLS(csv, xls, "0;2;5;6;7;10;", messaggio)) {
        Dialogs().ShowMessage(MessageKind::Error, "Impossibile effettuare la conversione del file CSV \"" + csv
                + "\" nel file XLS \"" + xls + "\":\r" + messaggio);
        return;
    }
    // The same three arguments were used to obtain the file name above, and they serve again to
    // ask whether to open the file and to open it. They must change together. When the file is not
    // to be opened, a message tells the user where it is.
    if (modulo_->FileDaAprireDopoExport(true, 1, "STPARTITARIO"))
        modulo_->ApriFile(true, 1, "STPARTITARIO");
    else
        Dialogs().ShowMessage(MessageKind::Information, "File \"" + xls + "\" esportato");
}

// Every way of closing the dialog through accept or reject passes here, so the options are stored
// even when nothing was printed. They are written as button ids, the form that StPartIndice reads
// back at the next opening.
void TStPartForm::done(int result)
{
    TTabXForm& hub = modulo_->Hub();
    hub.SettaValoreTabX("StPart_TipoReport", QString::number(RadioTipoReport->checkedId()), true);
    hub.SettaValoreTabX("StPart_TipoNumero", QString::number(RadioTipoNumero->checkedId()), true);
    hub.SettaValoreTabX("StPart_SaldoProgressivo", CheckSaldoProgressivo->isChecked() ? "1" : "0", true);
    QDialog::done(result);
}

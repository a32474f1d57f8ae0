/*
 * Dialog in which the user enters a supplier INTRA invoice that also needs a customer side, checks
 * it and has it registered. Choosing the invoice kind fills in the causals, VAT codes and
 * registers; codes typed by hand are decoded after a short pause and checked strictly when the
 * field loses focus. Supplier and customer share the same code through Lato, which gathers the
 * widgets of one side. OK passes everything through Controlla, which fills a TDatiFtIntra, and
 * TRegistrazioniIntra then does the writing. The constructor must have created the timers before
 * either side is used.
 */
#include "accounting/intra/FtFornIntra.h"

#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QTimer>

#include "accounting/journal/DataRegForm.h"
#include "dataservices/DataModuleContabF.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/NumeroDigitato.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_FtFornIntra.h"

// The widgets, timers and entry text of one side of the form, so that lookup, exit check and
// editing are written once. It owns nothing and is built afresh at each use. cliente chooses
// between the CLIENTI and FORNITO tables and between the wordings of the messages.
struct TFtFornIntraForm::Lato {
    bool cliente;
    QLineEdit* codice;
    QLineEdit* nome;
    QLineEdit* conto;
    QLineEdit* pagamento;
    QLineEdit* descrizionePagamento;
    QTimer* timer;
    QTimer* timerPagamento;
    // Points at the form's own member, so a method that holds only a const Lato can still record
    // the entry text.
    QString* entrata;
};

// The values are matched to the fields of Lato by position. Several neighbours have the same type,
// so the compiler would not notice two of them swapped; Cliente must keep the same order.
TFtFornIntraForm::Lato TFtFornIntraForm::Fornitore()
{
    return {false, ui->EditCodiceFornitore, ui->StaticFornitore, ui->StaticContoFornitore, ui->EditPagamentoFor,
        ui->StaticPagamentoFor, TimerFornitore, TimerPagamentoFor, &fornitoreEntrata_};
}

TFtFornIntraForm::Lato TFtFornIntraForm::Cliente()
{
    return {true, ui->EditCodiceCliente, ui->StaticCliente, ui->StaticContoCliente, ui->EditPagamentoCli,
        ui->StaticPagamentoCli, TimerCliente, TimerPagamentoCli, &clienteEntrata_};
}

// hub_ is taken from modulo_, not from the parameter, which is already empty after the move. This
// needs modulo_ to be declared before hub_ in the class, since members are initialised in that
// order.
TFtFornIntraForm::TFtFornIntraForm(QWidget* owner, const QDate& dataRegistrazione, std::shared_ptr<TDataModuleContabF> modulo)
    : QDialog(owner)
    , ui(std::make_unique<Ui::FtFornIntraForm>())
    , modulo_(std::move(modulo))
    , hub_(modulo_->Hub())
{
    ui->setupUi(this);
    QFont carattere("Tahoma");
    carattere.setPixelSize(13);
    setFont(carattere);
    setWindowTitle("Inserimento fattura fornitore INTRA - Utente: " + hub_.GetNomeUser() + " - Ditta: " + hub_.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    ui->EditNDocumento->setMaxLength(20);
    ui->ComboTipoFattura->setEditable(false);

    // Single-shot timers of 200 ms, owned by the form. Each edit restarts the one of its field, so
    // the lookup runs once after typing pauses rather than at every key.
    const auto timer = [this](const char* nome, void (TFtFornIntraForm::*gestore)()) {
        auto* t = new QTimer(this);
        t->setObjectName(nome);
        t->setInterval(200);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, [this, gestore] { RunHandler([this, gestore] { (this->*gestore)(); }); });
        return t;
    };
    TimerFornitore = timer("TimerFornitore", &TFtFornIntraForm::TimerFornitoreTimer);
    TimerCliente = timer("TimerCliente", &TFtFornIntraForm::TimerClienteTimer);
    TimerPagamentoFor = timer("TimerPagamentoFor", &TFtFornIntraForm::TimerPagamentoForTimer);
    TimerPagamentoCli = timer("TimerPagamentoCli", &TFtFornIntraForm::TimerPagamentoCliTimer);
    TimerCodIVAFornitore = timer("TimerCodIVAFornitore", &TFtFornIntraForm::TimerCodIVAFornitoreTimer);
    TimerCodIVACliente = timer("TimerCodIVACliente", &TFtFornIntraForm::TimerCodIVAClienteTimer);

    const auto click = [this](QAbstractButton* button, void (TFtFornIntraForm::*gestore)()) {
        connect(button, &QAbstractButton::clicked, this, [this, gestore] { RunHandler([this, gestore] { (this->*gestore)(); }); });
    };
    // The field itself is the receiver of the connection, so the connection ends if the field is
    // destroyed.
    const auto fuoco = [this](QAbstractButton* button, QWidget* campo) {
        connect(button, &QAbstractButton::clicked, campo, [campo] { campo->setFocus(); });
    };
    click(ui->ButtonTipoFattura, &TFtFornIntraForm::ButtonTipoFatturaClick);
    click(ui->ButtonCodIVAFornitore, &TFtFornIntraForm::ButtonCodIVAFornitoreClick);
    click(ui->ButtonCodIVACliente, &TFtFornIntraForm::ButtonCodIVAClienteClick);
    fuoco(ui->ButtonDataDocumento, ui->EditDataDocumento);
    fuoco(ui->ButtonNDocumento, ui->EditNDocumento);
    fuoco(ui->ButtonImporto, ui->EditImporto);
    fuoco(ui->ButtonImponibile, ui->EditImponibile);
    fuoco(ui->ButtonDivisa, ui->ComboDivisa);
    fuoco(ui->ButtonCambio, ui->EditCambio);
    click(ui->ButtonDataRegistro, &TFtFornIntraForm::ButtonDataRegistroClick);
    click(ui->ButtonFornitore, &TFtFornIntraForm::ButtonFornitoreClick);
    click(ui->ButtonEditaFor, &TFtFornIntraForm::ButtonEditaForClick);
    click(ui->ButtonPagamentoFor, &TFtFornIntraForm::ButtonPagamentoForClick);
    click(ui->ButtonCliente, &TFtFornIntraForm::ButtonClienteClick);
    click(ui->ButtonEditaCli, &TFtFornIntraForm::ButtonEditaCliClick);
    click(ui->ButtonPagamentoCli, &TFtFornIntraForm::ButtonPagamentoCliClick);
    click(ui->ButtonOk, &TFtFornIntraForm::ButtonOkClick);
    click(ui->ButtonCancel, &TFtFornIntraForm::ButtonCancelClick);
    connect(ui->ComboTipoFattura, &QComboBox::activated, this, [this] { RunHandler([this] { ComboTipoFatturaSelect(); }); });
    connect(ui->ComboDivisa, &QComboBox::activated, this, [this] { RunHandler([this] { ComboDivisaSelect(); }); });

    // A change stops the side's timer, clears what was decoded and starts it again.
    const auto cambio = [this](QLineEdit* edit, QTimer* t, QList<QLineEdit*> decodificati, bool scadenze) {
        // textEdited is raised by the user's typing only, not by setText. Code that fills one of
        // these fields must therefore refresh the decoded texts itself, as RicercaSoggetto,
        // Ricerca and EditaSoggetto do.
        connect(edit, &QLineEdit::textEdited, this, [this, t, decodificati, scadenze] {
            t->stop();
            for (QLineEdit* campo : decodificati)
                campo->clear();
            // Only the supplier code sets this flag: the warning about existing due dates depends
            // on the supplier, not on the customer.
            if (scadenze)
                ui->LabelScadenzePresenti->hide();
            t->start();
        });
    };
    cambio(ui->EditCodiceFornitore, TimerFornitore, {ui->StaticFornitore, ui->StaticContoFornitore}, true);
    cambio(ui->EditCodiceCliente, TimerCliente, {ui->StaticCliente, ui->StaticContoCliente}, false);
    cambio(ui->EditPagamentoFor, TimerPagamentoFor, {ui->StaticPagamentoFor}, false);
    cambio(ui->EditPagamentoCli, TimerPagamentoCli, {ui->StaticPagamentoCli}, false);
    cambio(ui->EditCodIVAFornitore, TimerCodIVAFornitore,
        {ui->StaticAliquotaFornitore, ui->StaticDescrizioneCodIVAFornitore}, false);
    cambio(ui->EditCodIVACliente, TimerCodIVACliente, {ui->StaticAliquotaCliente, ui->StaticDescrizioneCodIVACliente}, false);
    // Number and date of the document are the other two inputs of the due-date check. Editing
    // either hides the warning, and leaving the field checks again.
    for (QLineEdit* documento : {ui->EditNDocumento, static_cast<QLineEdit*>(ui->EditDataDocumento)})
        connect(documento, &QLineEdit::textEdited, ui->LabelScadenzePresenti, &QWidget::hide);
    // The filter sees focus and key events of these fields only. A new field that needs work on
    // entry or exit must be added here as well as in eventFilter.
    for (QWidget* campo : std::initializer_list<QWidget*> {ui->EditCodiceFornitore, ui->EditCodiceCliente, ui->EditPagamentoFor,
             ui->EditPagamentoCli, ui->EditCodIVAFornitore, ui->EditCodIVACliente, ui->EditNDocumento, ui->EditDataDocumento})
        campo->installEventFilter(this);
    // The exchange rate has its own column type. Controlla reads these three fields with the same
    // constants, so both places must change together.
    for (QLineEdit* importo : {ui->EditImporto, ui->EditImponibile, ui->EditCambio})
        CampoNumerico(importo, TestoNumeroLetto, importo == ui->EditCambio ? ColonnaCambio : ColonnaImportoDoppio);

    risultato_.clear();
    ui->EditDataRegistrazione->SetData(dataRegistrazione);
    Query query(&hub_.IBDatabase1, &hub_.IBTransaction1);
    query.SetSQL(QString("SELECT TIPO FROM INIFTINT ORDER BY TIPO"));
    for (query.Open(); !query.Eof(); query.Next())
        ui->ComboTipoFattura->addItem(query.FieldByName("TIPO").AsString());
    query.Close();
    // No kind is chosen beforehand, and Controlla refuses the form until one is. Adding the items
    // may have made the first one current.
    ui->ComboTipoFattura->setCurrentIndex(-1);
    // The three currency combos run in parallel: the same index means the same currency in
    // description, code and rate. All three begin with a blank entry, so index 0 stands for no
    // currency.
    ui->ComboDivisa->addItem(QString());
    ui->ComboDivisaCodice->addItem(QString());
    ui->ComboDivisaCambio->addItem(QString());
    query.SetSQL(QString("SELECT CODICE, DESCRIZIONE, CAMBIO FROM DIVISE ORDER BY DESCRIZIONE"));
    for (query.Open(); !query.Eof(); query.Next()) {
        ui->ComboDivisa->addItem(query.FieldByName("DESCRIZIONE").AsString());
        ui->ComboDivisaCodice->addItem(query.FieldByName("CODICE").AsString());
        // A missing rate still adds an item, an empty one. Skipping it would shift every later
        // rate onto the wrong currency.
        ui->ComboDivisaCambio->addItem(query.FieldByName("CAMBIO").IsNull() ? QString()
                                                                           : FormatFloat("0.######", query.FieldByName("CAMBIO").AsFloat()));
    }
}

// Defined here because the unique_ptr to the form's widgets needs their complete type to delete
// them, and that type is known only where ui_FtFornIntra.h is included.
TFtFornIntraForm::~TFtFornIntraForm() = default;

// Does the entry, exit and Enter work for the watched fields. Apart from Enter presses in the two
// code fields, events go on to the base class, so the fields still behave normally.
bool TFtFornIntraForm::eventFilter(QObject* oggetto, QEvent* evento)
{
    auto* edit = qobject_cast<QLineEdit*>(oggetto);
    if (!edit)
        return QDialog::eventFilter(oggetto, evento);
    const auto esegui = [](const std::function<void()>& corpo) { RunHandler(corpo); };
    switch (evento->type()) {
    // Remembers the text the field had on entry. The exit checks compare against it, so passing
    // through a field without changing it costs no query and raises no message. The VAT code
    // fields keep no such text and are checked at every exit.
    case QEvent::FocusIn:
        if (edit == ui->EditCodiceFornitore)
            fornitoreEntrata_ = edit->text();
        else if (edit == ui->EditCodiceCliente)
            clienteEntrata_ = edit->text();
        else if (edit == ui->EditPagamentoFor)
            pagamentoForEntrata_ = edit->text();
        else if (edit == ui->EditPagamentoCli)
            pagamentoCliEntrata_ = edit->text();
        break;
    case QEvent::FocusOut:
        if (edit == ui->EditCodiceFornitore)
            esegui([this] { EditCodiceFornitoreExit(); });
        else if (edit == ui->EditCodiceCliente)
            esegui([this] { EditCodiceClienteExit(); });
        else if (edit == ui->EditPagamentoFor)
            esegui([this] { EditPagamentoForExit(); });
        else if (edit == ui->EditPagamentoCli)
            esegui([this] { EditPagamentoCliExit(); });
        else if (edit == ui->EditCodIVAFornitore)
            esegui([this] { EditCodIVAFornitoreExit(); });
        else if (edit == ui->EditCodIVACliente)
            esegui([this] { EditCodIVAClienteExit(); });
        else if (edit == ui->EditNDocumento)
            esegui([this] { EditNDocumentoExit(); });
        else if (edit == ui->EditDataDocumento)
            esegui([this] { EditDataDocumentoExit(); });
        break;
    case QEvent::KeyPress: {
        // Enter in a code field completes the code (on its release): it
        // does not press the default button.
        const int key = static_cast<QKeyEvent*>(evento)->key();
        if ((edit == ui->EditCodiceFornitore || edit == ui->EditCodiceCliente) && (key == Qt::Key_Return || key == Qt::Key_Enter))
            return true;
        break;
    }
    // Acts on the release because the press of Enter was swallowed above. Each release is passed
    // on, and the KeyUp handlers ignore keys other than the two Enter keys.
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent*>(evento)->key();
        if (edit == ui->EditCodiceFornitore)
            esegui([this, key] { EditCodiceFornitoreKeyUp(key); });
        else if (edit == ui->EditCodiceCliente)
            esegui([this, key] { EditCodiceClienteKeyUp(key); });
        break;
    }
    default: break;
    }
    return QDialog::eventFilter(oggetto, evento);
}

// ---- invoice kind and causals

void TFtFornIntraForm::ButtonTipoFatturaClick()
{
    ui->ComboTipoFattura->setFocus();
}

// Shows one causal and, for the two invoice causals, the VAT code and register it proposes. The
// giro causal passes null for codiceIva; when codiceIva is given, the two register fields must be
// given as well, as they are used without a test.
void TFtFornIntraForm::MostraCausale(const QString& codice, QLineEdit& edit, QLineEdit& descrizione, QLineEdit* codiceIva,
    QLineEdit* tipoRegistro, QLineEdit* numeroRegistro)
{
    // The code is shown even when it cannot be decoded, so the user can see which causal the
    // invoice kind names. Controlla later refuses it.
    edit.setText(codice);
    TCausale causale;
    if (codice.isEmpty() || !modulo_->DecodificaCausale(codice, causale))
        return;
    descrizione.setText(causale.Descrizione);
    if (!codiceIva)
        return;
    codiceIva->setText(causale.IvaAutomazioni);
    tipoRegistro->setText(causale.TipoRegistroIva);
    numeroRegistro->setText(QString::number(causale.NRegistroIva));
    // Protocol numbers are compared only for causals that have a VAT register and use protocol
    // numbers. The check reads the register fields, so it must come after they are filled.
    if (!causale.TipoRegistroIva.isEmpty() && causale.NumeroProtocollo) {
        // The side is recognised by which VAT code field was passed in.
        if (codiceIva == ui->EditCodIVAFornitore)
            CheckNumProtocolloForn();
        else
            CheckNumProtocolloCli();
    }
}

void TFtFornIntraForm::ComboTipoFatturaSelect()
{
    // Cleared before anything is read, so that choosing no kind, or one that is not found, leaves
    // no causal or register of the previous choice on screen.
    for (QLineEdit* campo : {ui->EditFt_Nc, ui->EditCausaleFtForn, ui->StaticCausaleFtForn, ui->EditCausaleFtCli,
             ui->StaticCausaleFtCli, ui->EditCausaleGiro, ui->StaticCausaleGiro, ui->EditTipoRegIVAForn,
             ui->EditNRegIVAForn, ui->EditTipoRegIVACli, ui->EditNRegIVACli})
        campo->clear();
    const QString tipo = ui->ComboTipoFattura->currentText();
    if (ui->ComboTipoFattura->currentIndex() < 0 || tipo.isEmpty())
        return;
    Query query(&hub_.IBDatabase1, &hub_.IBTransaction1);
    query.SetSQL(QString("SELECT * FROM INIFTINT WHERE TIPO=:TIPO"));
    query.ParamByName("TIPO").SetString(tipo);
    query.Open();
    if (query.Eof())
        return;
    // ButtonOkClick compares this field with the literal "NOTA CRED." to tell a credit note from
    // an invoice, so the two texts must stay identical.
    ui->EditFt_Nc->setText(query.FieldByName("FT_NC").AsString() == "N" ? "NOTA CRED." : "FATTURA");
    const QString forn = query.FieldByName("CAUSALEFTFORN").AsString();
    const QString cli = query.FieldByName("CAUSALEFTCLI").AsString();
    const QString giro = query.FieldByName("CAUSALEGIRO").AsString();
    query.Close();
    MostraCausale(forn, *ui->EditCausaleFtForn, *ui->StaticCausaleFtForn, ui->EditCodIVAFornitore, ui->EditTipoRegIVAForn,
        ui->EditNRegIVAForn);
    MostraCausale(cli, *ui->EditCausaleFtCli, *ui->StaticCausaleFtCli, ui->EditCodIVACliente, ui->EditTipoRegIVACli,
        ui->EditNRegIVACli);
    MostraCausale(giro, *ui->EditCausaleGiro, *ui->StaticCausaleGiro, nullptr, nullptr, nullptr);
    // The proposed VAT codes are shown decoded.
    DecodificaCodIVAFornitore();
    DecodificaCodIVACliente();
}

// Warns when the next number according to the VAT register differs from the one worked out from
// the journal. If one answers 15 and the other 14 the warning appears; with equal numbers, or no
// register type, it stays hidden.
void TFtFornIntraForm::CheckNumProtocollo(QLineEdit& tipo, QLineEdit& numero, QWidget& avviso)
{
    avviso.hide();
    if (!tipo.text().isEmpty()) {
        const int32_t registro = modulo_->CalcolaNumProtocolloDaRegistro(tipo.text(), numero.text());
        const int32_t registrazioni
            = modulo_->CalcolaNProtocolloDaPNota(tipo.text(), numero.text(), ui->EditDataRegistrazione->text());
        avviso.setVisible(registro != registrazioni);
    }
    // Repainted at once, so the warning does not wait for the event loop.
    avviso.repaint();
}

void TFtFornIntraForm::CheckNumProtocolloForn()
{
    CheckNumProtocollo(*ui->EditTipoRegIVAForn, *ui->EditNRegIVAForn, *ui->LabelAvvisoForn);
}

void TFtFornIntraForm::CheckNumProtocolloCli()
{
    CheckNumProtocollo(*ui->EditTipoRegIVACli, *ui->EditNRegIVACli, *ui->LabelAvvisoCli);
}

void TFtFornIntraForm::ButtonDataRegistroClick()
{
    TDataRegForm dialogo(this, modulo_);
    dialogo.EditDataRegistrazione->setText(ui->EditDataRegistrazione->text());
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted)
        return;
    // setText does not start any check by itself. The date is an input of the journal count, so
    // both sides are compared again here.
    ui->EditDataRegistrazione->setText(dialogo.EditDataRegistrazione->text());
    CheckNumProtocolloForn();
    CheckNumProtocolloCli();
}

// ---- decoders

bool TFtFornIntraForm::DecodificaSoggetto(const Lato& lato)
{
    // The rule shared by the decoders: an empty code is not an error and answers true without
    // touching the screen; false means that the code was given but not found.
    const QString codice = lato.codice->text();
    if (codice.isEmpty())
        return true;
    // The lookup has a transaction of its own, declared before the query so that the query is
    // destroyed first.
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_.IBDatabase1, 0);
    Query query(&hub_.IBDatabase1, transazione.get());
    // Only the table name is put into the statement text, and it is one of two fixed words. The
    // typed code travels as a parameter.
    query.SetSQL(QString("SELECT RAGSOC, CONTO FROM %1 WHERE CODICE=:CODICE").arg(lato.cliente ? "CLIENTI" : "FORNITO"));
    query.ParamByName("CODICE").SetString(codice);
    query.Open();
    if (query.Eof())
        return false;
    lato.nome->setText(query.FieldByName("RAGSOC").AsString());
    lato.conto->setText(query.FieldByName("CONTO").AsString());
    return true;
}

bool TFtFornIntraForm::DecodificaFornitore()
{
    return DecodificaSoggetto(Fornitore());
}

bool TFtFornIntraForm::DecodificaCliente()
{
    return DecodificaSoggetto(Cliente());
}

bool TFtFornIntraForm::DecodificaPagamento(QLineEdit& edit, QLineEdit& descrizione)
{
    if (edit.text().isEmpty())
        return true;
    qint64 codice = 0;
    // The key is a number in the database. Text that does not convert to one cannot match a row,
    // so it counts as not found and no query is run.
    if (!ChiaveIntera(edit.text(), codice))
        return false;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_.IBDatabase1, 0);
    Query query(&hub_.IBDatabase1, transazione.get());
    query.SetSQL(QString("SELECT DESCRIZIONE FROM PAGAMENT WHERE CODICE=:CODICE"));
    query.ParamByName("CODICE").SetInt64(codice);
    query.Open();
    if (query.Eof())
        return false;
    descrizione.setText(query.FieldByName("DESCRIZIONE").AsString());
    return true;
}

bool TFtFornIntraForm::DecodificaPagamentoFornitore()
{
    return DecodificaPagamento(*ui->EditPagamentoFor, *ui->StaticPagamentoFor);
}

bool TFtFornIntraForm::DecodificaPagamentoCliente()
{
    return DecodificaPagamento(*ui->EditPagamentoCli, *ui->StaticPagamentoCli);
}

// Works like DecodificaPagamento, with a numeric key, but fills two fields: the rate, always with
// two decimals, and the short description.
bool TFtFornIntraForm::DecodificaCodIVA(QLineEdit& edit, QLineEdit& aliquota, QLineEdit& descrizione)
{
    if (edit.text().isEmpty())
        return true;
    qint64 codice = 0;
    if (!ChiaveIntera(edit.text(), codice))
        return false;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_.IBDatabase1, 0);
    Query query(&hub_.IBDatabase1, transazione.get());
    query.SetSQL(QString("SELECT ALIQUOTA, DESCRIZIONERIDOTTA FROM CODIVA WHERE CODICE=:CODICE"));
    query.ParamByName("CODICE").SetInt64(codice);
    query.Open();
    if (query.Eof())
        return false;
    aliquota.setText(FormatFloat("##0.00", query.FieldByName("ALIQUOTA").AsFloat()));
    descrizione.setText(query.FieldByName("DESCRIZIONERIDOTTA").AsString());
    return true;
}

bool TFtFornIntraForm::DecodificaCodIVAFornitore()
{
    return DecodificaCodIVA(*ui->EditCodIVAFornitore, *ui->StaticAliquotaFornitore, *ui->StaticDescrizioneCodIVAFornitore);
}

bool TFtFornIntraForm::DecodificaCodIVACliente()
{
    return DecodificaCodIVA(*ui->EditCodIVACliente, *ui->StaticAliquotaCliente, *ui->StaticDescrizioneCodIVACliente);
}

// The result is ignored here and in the other timer handlers: after a pause the code may still be
// half typed, so an unknown one just leaves the decoded fields empty. The message is left to the
// exit check.
void TFtFornIntraForm::TimerFornitoreTimer()
{
    TimerFornitore->stop();
    DecodificaFornitore();
}

void TFtFornIntraForm::TimerClienteTimer()
{
    TimerCliente->stop();
    DecodificaCliente();
}

void TFtFornIntraForm::TimerPagamentoForTimer()
{
    TimerPagamentoFor->stop();
    DecodificaPagamentoFornitore();
}

void TFtFornIntraForm::TimerPagamentoCliTimer()
{
    TimerPagamentoCli->stop();
    DecodificaPagamentoCliente();
}

void TFtFornIntraForm::TimerCodIVAFornitoreTimer()
{
    TimerCodIVAFornitore->stop();
    DecodificaCodIVAFornitore();
}

void TFtFornIntraForm::TimerCodIVAClienteTimer()
{
    TimerCodIVACliente->stop();
    DecodificaCodIVACliente();
}

// ---- code fields

void TFtFornIntraForm::AgganciaPagamento(const Lato& lato)
{
    // Proposes the subject's usual payment only when none is set, so a payment the user chose is
    // never overwritten.
    if (lato.codice->text().isEmpty() || !lato.pagamento->text().isEmpty())
        return;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_.IBDatabase1, 0);
    Query query(&hub_.IBDatabase1, transazione.get());
    query.SetSQL(QString("SELECT CODICEPAGAMENTO FROM %1 WHERE CODICE=:CODICE").arg(lato.cliente ? "CLIENTI" : "FORNITO"));
    query.ParamByName("CODICE").SetString(lato.codice->text());
    query.Open();
    if (query.Eof())
        return;
    lato.pagamento->setText(query.FieldByName("CODICEPAGAMENTO").AsString());
    // Any lookup still pending from earlier typing is dropped, because the next line decodes the
    // new code straight away.
    lato.timerPagamento->stop();
    DecodificaPagamento(*lato.pagamento, *lato.descrizionePagamento);
}

void TFtFornIntraForm::AgganciaPagamentoFornitore()
{
    AgganciaPagamento(Fornitore());
}

void TFtFornIntraForm::AgganciaPagamentoCliente()
{
    AgganciaPagamento(Cliente());
}

// Can only turn the warning on. Turning it off is left to the handlers that react to typing in the
// supplier code, document number and document date.
void TFtFornIntraForm::VerificaScadenze()
{
    if (VerificaEsistenzaScadFor(hub_, ui->EditDataDocumento->text(), ui->EditNDocumento->text(), ui->EditCodiceFornitore->text())) {
        ui->LabelScadenzePresenti->show();
        ui->LabelScadenzePresenti->repaint();
    }
}

void TFtFornIntraForm::EsciSoggetto(const Lato& lato)
{
    const QString codice = lato.codice->text();
    // Nothing to do for an empty code, or for one that is the same as when the field was entered.
    if (codice.isEmpty() || codice == *lato.entrata)
        return;
    if (!DecodificaSoggetto(lato)) {
        Dialogs().ShowMessage(MessageKind::Warning, lato.cliente ? "Attenzione: impostato codice cliente non valido"
                                                                 : "Attenzione: impostato codice fornitore non valido");
        // Cleared before the focus returns, so that the FocusIn that follows records an empty
        // entry text and whatever is typed next counts as a change.
        lato.codice->clear();
        lato.codice->setFocus();
        return;
    }
    // Runs only once the supplier is known to exist. The customer side has no due-date check.
    if (!lato.cliente)
        VerificaScadenze();
    AgganciaPagamento(lato);
}

void TFtFornIntraForm::EditCodiceFornitoreExit()
{
    EsciSoggetto(Fornitore());
}

void TFtFornIntraForm::EditCodiceClienteExit()
{
    EsciSoggetto(Cliente());
}

// Same pattern as EsciSoggetto: skip an empty or unchanged code, otherwise decode it, and on
// failure warn, clear the field and bring the user back to it.
void TFtFornIntraForm::EditPagamentoForExit()
{
    if (ui->EditPagamentoFor->text().isEmpty() || ui->EditPagamentoFor->text() == pagamentoForEntrata_)
        return;
    if (!DecodificaPagamentoFornitore()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: impostato codice pagamento fornitore non valido");
        ui->EditPagamentoFor->clear();
        ui->EditPagamentoFor->setFocus();
    }
}

void TFtFornIntraForm::EditPagamentoCliExit()
{
    if (ui->EditPagamentoCli->text().isEmpty() || ui->EditPagamentoCli->text() == pagamentoCliEntrata_)
        return;
    if (!DecodificaPagamentoCliente()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: impostato codice pagamento cliente non valido");
        ui->EditPagamentoCli->clear();
        ui->EditPagamentoCli->setFocus();
    }
}

void TFtFornIntraForm::EditCodIVAFornitoreExit()
{
    // There is no comparison with an entry text here, so a code proposed by the invoice kind is
    // also checked the first time the user passes through the field.
    if (!ui->EditCodIVAFornitore->text().isEmpty() && !DecodificaCodIVAFornitore()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: impostato codice IVA fornitore non valido");
        ui->EditCodIVAFornitore->clear();
        ui->EditCodIVAFornitore->setFocus();
    }
}

void TFtFornIntraForm::EditCodIVAClienteExit()
{
    if (!ui->EditCodIVACliente->text().isEmpty() && !DecodificaCodIVACliente()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: impostato codice IVA cliente non valido");
        ui->EditCodIVACliente->clear();
        ui->EditCodIVACliente->setFocus();
    }
}

void TFtFornIntraForm::EditNDocumentoExit()
{
    VerificaScadenze();
}

void TFtFornIntraForm::EditDataDocumentoExit()
{
    VerificaScadenze();
}

void TFtFornIntraForm::CompletaCodice(QLineEdit& edit, const char* parametro)
{
    bool numero = false;
    // An unset or non-numeric parameter makes toInt report failure, and the width falls back to 4.
    int larghezza = hub_.ValoreTabX(parametro, false).trimmed().toInt(&numero);
    if (!numero)
        larghezza = 4;
    // The code is aligned to the right and the blanks become zeros: with width 4, "12" becomes "
    // 12" and then "0012".
    edit.setText(AllineaADestra(edit.text(), larghezza).replace(' ', '0'));
}

void TFtFornIntraForm::EditCodiceFornitoreKeyUp(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // The code must be completed before it is checked, since "12" and "0012" are different keys.
    // The exit check is called directly because the focus has not left the field.
    CompletaCodice(*ui->EditCodiceFornitore, "CaratteriRiempimentoFornitori");
    EditCodiceFornitoreExit();
}

void TFtFornIntraForm::EditCodiceClienteKeyUp(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    CompletaCodice(*ui->EditCodiceCliente, "CaratteriRiempimentoClienti");
    EditCodiceClienteExit();
}

// ---- lookups and subject forms

void TFtFornIntraForm::RicercaSoggetto(const Lato& lato)
{
    QString risposta;
    if (lato.cliente)
        modulo_->RicercaCliente(lato.codice->text(), risposta);
    else
        modulo_->RicercaFornitore(lato.codice->text(), risposta);
    // An empty answer means nothing was chosen, so the code and everything decoded from it stay as
    // they were.
    if (risposta.isEmpty())
        return;
    // Focus comes first, while the field still holds the old code, and the next line stores that
    // old code even if the field already had the focus and raised no FocusIn. The chosen code then
    // counts as a change, so leaving the field runs the full check, due dates included.
    lato.codice->setFocus();
    *lato.entrata = lato.codice->text();
    lato.codice->setText(risposta);
    // Stops a lookup started by earlier typing, as the subject is decoded here at once.
    lato.timer->stop();
    DecodificaSoggetto(lato);
    AgganciaPagamento(lato);
}

void TFtFornIntraForm::ButtonFornitoreClick()
{
    RicercaSoggetto(Fornitore());
}

void TFtFornIntraForm::ButtonClienteClick()
{
    RicercaSoggetto(Cliente());
}

// Common to the payment and VAT code buttons: the caller names the search of the data module and
// the decoder of this form to run on the result.
void TFtFornIntraForm::Ricerca(QLineEdit* edit, void (TDataModuleContabF::*ricerca)(const QString&, QString&),
    bool (TFtFornIntraForm::*decodifica)())
{
    QString risposta;
    (modulo_.get()->*ricerca)(edit->text(), risposta);
    // The focus returns to the field even when nothing was chosen. It happens before setText, so
    // for a payment field the entry text is the old code and the new one is checked on exit.
    edit->setFocus();
    if (risposta.isEmpty())
        return;
    edit->setText(risposta);
    (this->*decodifica)();
}

void TFtFornIntraForm::ButtonPagamentoForClick()
{
    Ricerca(ui->EditPagamentoFor, &TDataModuleContabF::RicercaPagamento, &TFtFornIntraForm::DecodificaPagamentoFornitore);
}

void TFtFornIntraForm::ButtonPagamentoCliClick()
{
    Ricerca(ui->EditPagamentoCli, &TDataModuleContabF::RicercaPagamento, &TFtFornIntraForm::DecodificaPagamentoCliente);
}

void TFtFornIntraForm::ButtonCodIVAFornitoreClick()
{
    Ricerca(ui->EditCodIVAFornitore, &TDataModuleContabF::RicercaCodiceIva, &TFtFornIntraForm::DecodificaCodIVAFornitore);
}

void TFtFornIntraForm::ButtonCodIVAClienteClick()
{
    Ricerca(ui->EditCodIVACliente, &TDataModuleContabF::RicercaCodiceIva, &TFtFornIntraForm::DecodificaCodIVACliente);
}

void TFtFornIntraForm::EditaSoggetto(const Lato& lato)
{
    std::unique_ptr<TCliForForm> form;
    // Points to a data set inside the form created below. Moving the unique_ptr hands over
    // ownership without moving the form, so the pointer stays valid for as long as form lives.
    QueryDataSet* lista = nullptr;
    if (lato.cliente) {
        auto clienti = std::make_unique<TClientiForm>(this, modulo_->HubCell());
        lista = &clienti->QueryClienti;
        form = std::move(clienti);
    } else {
        auto fornitori = std::make_unique<TFornitoForm>(this, modulo_->HubCell());
        lista = &fornitori->QueryFornito;
        form = std::move(fornitori);
    }
    form->AbilitaRitorno(true);
    // An unknown code only gives a warning; the form still opens, and the user can pick or enter
    // another subject there.
    if (!lato.codice->text().isEmpty() && !form->SettaPerEditazione(lato.codice->text()))
        Dialogs().ShowMessage(MessageKind::Warning,
            lato.cliente ? "Attenzione: codice cliente inesistente" : "Attenzione: codice fornitore inesistente");
    if (Dialogs().ExecModal(*form) != QDialog::Accepted)
        return;
    // The code comes from the row the accepted form stands on. It is also stored as the entry text
    // below, so leaving the field afterwards treats it as unchanged.
    lato.codice->setText(lista->FieldText("CODICE"));
    lato.codice->setFocus();
    *lato.entrata = lato.codice->text();
    // As in AgganciaPagamento, a payment already present is kept.
    if (lato.pagamento->text().isEmpty())
        lato.pagamento->setText(lista->FieldText("CODICEPAGAMENTO"));
    lato.timer->stop();
    DecodificaSoggetto(lato);
    DecodificaPagamento(*lato.pagamento, *lato.descrizionePagamento);
}

void TFtFornIntraForm::ButtonEditaForClick()
{
    EditaSoggetto(Fornitore());
}

void TFtFornIntraForm::ButtonEditaCliClick()
{
    EditaSoggetto(Cliente());
}

void TFtFornIntraForm::ComboDivisaSelect()
{
    // A rate typed by the user is kept. Otherwise the one at the same index is proposed, which may
    // be empty for the blank entry or for a currency without a rate.
    if (ui->EditCambio->text().isEmpty())
        ui->EditCambio->setText(ui->ComboDivisaCambio->itemText(ui->ComboDivisa->currentIndex()));
}

void TFtFornIntraForm::ButtonCancelClick()
{
    reject();
}

// ---- OK

bool TFtFornIntraForm::Controlla(TDatiFtIntra& dati)
{
    // Returns false itself, so each failed check can show its message, move the focus and leave
    // Controlla in a single statement.
    const auto avviso = [](const QString& testo, QWidget* fuoco = nullptr) {
        Dialogs().ShowMessage(MessageKind::Warning, testo);
        if (fuoco)
            fuoco->setFocus();
        return false;
    };
    const auto v = [](const QString& valore) { return QM + valore + QM; };

    // Checks stop at the first failure, with those that need only the form ahead of the database
    // ones. dati is filled along the way, so it is complete only when the answer is true.
    if (ui->ComboTipoFattura->currentIndex() < 0)
        return avviso("Attenzione: impostare il tipo fattura", ui->ComboTipoFattura);
    if (ui->EditDataDocumento->text().isEmpty())
        return avviso("Attenzione: è necessario impostare la data documento", ui->EditDataDocumento);
    if (!TryStrToDate(ui->EditDataDocumento->text(), dati.DataDocumento))
        return avviso("Attenzione: è necessario impostare una data documento valida", ui->EditDataDocumento);
    if (ui->EditDataRegistrazione->text().isEmpty())
        return avviso("Attenzione: è necessario impostare la data registrazione", ui->EditDataRegistrazione);
    if (!TryStrToDate(ui->EditDataRegistrazione->text(), dati.DataRegistrazione))
        return avviso("Attenzione: è necessario impostare una data registrazione valida", ui->EditDataRegistrazione);
    // The same day is allowed; only a registration earlier than the document is refused.
    if (dati.DataRegistrazione < dati.DataDocumento)
        return avviso("Attenzione: la data registrazione non può essere antecedente alla data documento", ui->EditDataDocumento);
    if (ui->EditImporto->text().isEmpty())
        return avviso("Attenzione: è necessario impostare un importo", ui->EditImporto);
    if (!LeggiNumeroDigitato(ui->EditImporto->text(), dati.Totale, ColonnaImportoDoppio))
        return avviso("Attenzione: impostare un importo valido", ui->EditImporto);
    if (ui->EditImponibile->text().isEmpty())
        return avviso("Attenzione: è necessario impostare un imponibile", ui->EditImponibile);
    if (!LeggiNumeroDigitato(ui->EditImponibile->text(), dati.Imponibile, ColonnaImportoDoppio))
        return avviso("Attenzione: è impostare un imponibile valido", ui->EditImponibile);
    // The rate is optional, and when the field is blank dati.Cambio keeps its initial value. Zero
    // is accepted, a negative rate is not.
    if (!ui->EditCambio->text().isEmpty() && (!LeggiNumeroDigitato(ui->EditCambio->text(), dati.Cambio, ColonnaCambio) || dati.Cambio < 0))
        return avviso("Attenzione: impostare un cambio valido", ui->EditCambio);

    // The VAT section of a causal is complete with a VAT register, or else
    // with a counter-party side and, when there is VAT, its account.
    const auto sezioneIva = [&dati](const TCausale& causale, const QString& segno, const QString& conto) {
        // With register number 0, a side but no account is enough when the VAT is 0; with a VAT of
        // 220 the account is required too. The amounts must already be in dati, which is why the
        // causals are checked after them.
        return causale.NRegistroIva != 0 || (!segno.isEmpty() && (dati.Iva() <= 0 || !conto.isEmpty()));
    };
    const QString acquisto = ui->EditCausaleFtForn->text();
    if (acquisto.isEmpty())
        return avviso("Attenzione: manca la causale fornitore");
    if (!modulo_->DecodificaCausale(acquisto, dati.Acquisto))
        return avviso("Attenzione: la causale fornitore " + v(acquisto) + " non è codificata");
    // Fills in the side and the account that sezioneIva looks at, so it has to run before that
    // test.
    modulo_->OttieniSegnoContoCParCausale(dati.Acquisto, dati.SegnoCParAcquisto, dati.ContoCParAcquisto);
    if (!sezioneIva(dati.Acquisto, dati.SegnoCParAcquisto, dati.ContoCParAcquisto))
        return avviso("Attenzione: la causale fornitore " + v(acquisto) + " ha la sezione IVA incompleta");
    const QString vendita = ui->EditCausaleFtCli->text();
    if (vendita.isEmpty())
        return avviso("Attenzione: manca la causale cliente");
    if (!modulo_->DecodificaCausale(vendita, dati.Vendita))
        return avviso("Attenzione: la causale cliente " + v(vendita) + " non è codificata");
    modulo_->OttieniSegnoContoCParCausale(dati.Vendita, dati.SegnoCParVendita, dati.ContoCParVendita);
    if (!sezioneIva(dati.Vendita, dati.SegnoCParVendita, dati.ContoCParVendita))
        return avviso("Attenzione: la causale cliente " + v(vendita) + " ha la sezione IVA incompleta");
    // Only the sales causal needs its first account here; whether that account exists in the chart
    // of accounts is checked further down.
    if (dati.Vendita.Conti[0].Conto.isEmpty())
        return avviso("Attenzione: la causale cliente " + v(vendita) + " non ha il conto 1 (contro partite) configurato");
    const QString giro = ui->EditCausaleGiro->text();
    if (giro.isEmpty())
        return avviso("Attenzione: manca la causale giro per la registrazione di giro conto");
    if (!modulo_->DecodificaCausale(giro, dati.Giro))
        return avviso("Attenzione: la causale giro " + v(giro) + " per la registrazione di giro conto non è codificata");

    dati.Fornitore = ui->EditCodiceFornitore->text();
    dati.Cliente = ui->EditCodiceCliente->text();
    dati.CodIvaFornitore = ui->EditCodIVAFornitore->text();
    dati.CodIvaCliente = ui->EditCodIVACliente->text();
    dati.PagamentoFornitore = ui->EditPagamentoFor->text();
    dati.PagamentoCliente = ui->EditPagamentoCli->text();
    if (dati.Fornitore.isEmpty())
        return avviso("E' necessario impostare il fornitore", ui->EditCodiceFornitore);
    if (dati.Cliente.isEmpty())
        return avviso("Attenzione: è necessario impostare il codice cliente", ui->EditCodiceCliente);
    if (dati.CodIvaFornitore.isEmpty())
        return avviso("Attenzione: è necessario impostare il codice IVA (fornitore)", ui->EditCodIVAFornitore);
    if (dati.CodIvaCliente.isEmpty())
        return avviso("Attenzione: è necessario impostare il codice IVA cliente", ui->EditCodIVACliente);

    // One transaction and one query serve all the reads that follow. The query is closed and given
    // new text for each, so values must be copied into dati before the next statement.
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_.IBDatabase1, 0);
    Query query(&hub_.IBDatabase1, transazione.get());
    query.SetSQL(QString("SELECT CONTO, CONTROPARTITAABITUALE, CODICEBANCA, DESCRIZIONEBANCA, CODICEBANCAABI, CODICESPORTELLOCAB, "
                  "NCONTOCORRENTE, NSBANCA, CODICEIBAN, CIN FROM FORNITO WHERE CODICE=:CODICE"));
    query.ParamByName("CODICE").SetString(dati.Fornitore);
    query.Open();
    if (query.Eof())
        return avviso("Attenzione: il fornitore " + v(dati.Fornitore) + " non è codificato");
    // Holds the query by reference and reads its current row: the supplier's first and, after the
    // query is reopened, the customer's.
    const auto testo = [&query](const char* colonna) { return query.FieldByName(colonna).AsString(); };
    dati.ContoFornitore = testo("CONTO");
    dati.ContropartitaFornitore = testo("CONTROPARTITAABITUALE");
    // The two bank codes are taken as raw values rather than text, so a NULL in the database is
    // not turned into an empty string.
    dati.CodiceBanca = query.FieldByName("CODICEBANCA").Value();
    dati.DescrizioneBanca = testo("DESCRIZIONEBANCA");
    dati.CodiceBancaAbi = testo("CODICEBANCAABI");
    dati.CodiceSportelloCab = testo("CODICESPORTELLOCAB");
    dati.NContoCorrente = testo("NCONTOCORRENTE");
    dati.NsBanca = query.FieldByName("NSBANCA").Value();
    dati.CodiceIban = testo("CODICEIBAN");
    dati.Cin = testo("CIN");
    query.Close();
    query.SetSQL(QString("SELECT CONTO, CONTROPARTITAABITUALE FROM CLIENTI WHERE CODICE=:CODICE"));
    query.ParamByName("CODICE").SetString(dati.Cliente);
    query.Open();
    if (query.Eof())
        return avviso("Attenzione: il cliente " + v(dati.Cliente) + " non è codificato");
    dati.ContoCliente = testo("CONTO");
    dati.ContropartitaCliente = testo("CONTROPARTITAABITUALE");
    query.Close();
    // The usual counterpart is optional in the master data, but becomes mandatory when the causal
    // is set to move it.
    if (dati.Acquisto.MovimentaCPartita == 1 && dati.ContropartitaFornitore.isEmpty())
        return avviso("Attenzione: la causale fornitore " + v(acquisto) + " prevede la movimentazione della contropartita ma il fornitore "
            + v(dati.Fornitore) + " non ce l'ha");
    if (dati.Vendita.MovimentaCPartita == 1 && dati.ContropartitaCliente.isEmpty())
        return avviso("Attenzione: la causale cliente " + v(vendita) + " prevede la movimentazione della contropartita ma il cliente "
            + v(dati.Cliente) + " non ce l'ha");

    // Used for both the chart of accounts and the VAT codes. COUNT returns one row even when
    // nothing matches, so there is no need to test for the end of the data.
    const auto esiste = [&query](const char* tabella, const QString& codice) {
        query.Close();
        query.SetSQL(QString("SELECT COUNT(*) AS TOT FROM %1 WHERE CODICE=:CODICE").arg(tabella));
        qint64 numero = 0;
        // VAT codes have a numeric key, account codes a text one. A VAT code that does not convert
        // counts as missing.
        if (QString(tabella) == "CODIVA") {
            if (!ChiaveIntera(codice, numero))
                return false;
            query.ParamByName("CODICE").SetInt64(numero);
        } else {
            query.ParamByName("CODICE").SetString(codice);
        }
        query.Open();
        return query.FieldByName("TOT").AsInteger() != 0;
    };
    if (!esiste("PCONTI", dati.ContoFornitore))
        return avviso("Attenzione: il conto " + v(dati.ContoFornitore) + " del fornitore non è codificato nel piano dei conti");
    // An empty counterpart is accepted at this point, because the case where the causal requires
    // one was refused above.
    if (!dati.ContropartitaFornitore.isEmpty() && !esiste("PCONTI", dati.ContropartitaFornitore))
        return avviso("Attenzione: la contropartita " + v(dati.ContropartitaFornitore)
            + " del fornitore non è codificata nel piano dei conti");
    if (!esiste("PCONTI", dati.ContoCliente))
        return avviso("Attenzione: il conto " + v(dati.ContoCliente) + " del cliente non è codificato nel piano dei conti");
    if (!dati.ContropartitaCliente.isEmpty() && !esiste("PCONTI", dati.ContropartitaCliente))
        return avviso("Attenzione: la contropartita " + v(dati.ContropartitaCliente)
            + " del cliente non è codificata nel piano dei conti");
    if (!esiste("PCONTI", dati.Vendita.Conti[0].Conto))
        return avviso("Attenzione: il conto " + v(dati.Vendita.Conti[0].Conto)
            + " della causale cliente non è codificato nel piano dei conti");
    if (!esiste("CODIVA", dati.CodIvaFornitore))
        return avviso("Attenzione: il codice IVA fornitore " + v(dati.CodIvaFornitore) + " impostato non è codificato",
            ui->EditCodIVAFornitore);
    if (!esiste("CODIVA", dati.CodIvaCliente))
        return avviso("Attenzione: il codice IVA cliente " + v(dati.CodIvaCliente) + " impostato non è codificato",
            ui->EditCodIVACliente);

    // Answers whether the payment exists and, if so, hands back its type.
    const auto pagamento = [&query](const QString& codice, QString& tipo) {
        qint64 numero = 0;
        if (!ChiaveIntera(codice, numero))
            return false;
        query.Close();
        query.SetSQL(QString("SELECT TIPOPAGAMENTO FROM PAGAMENT WHERE CODICE=:CODICE"));
        query.ParamByName("CODICE").SetInt64(numero);
        query.Open();
        if (query.Eof())
            return false;
        tipo = query.FieldByName("TIPOPAGAMENTO").AsString();
        return true;
    };
    // The customer's payment type is read only because the check returns it. The supplier's is the
    // one kept in dati.
    QString tipoCliente;
    if (!dati.PagamentoFornitore.isEmpty() && !pagamento(dati.PagamentoFornitore, dati.TipoPagamentoFornitore))
        return avviso("Attenzione: il pagamento fornitore " + v(dati.PagamentoFornitore) + " impostato non è codificato",
            ui->EditPagamentoFor);
    if (!dati.PagamentoCliente.isEmpty() && !pagamento(dati.PagamentoCliente, tipoCliente))
        return avviso("Attenzione: il pagamento cliente " + v(dati.PagamentoCliente) + " impostato non è codificato",
            ui->EditPagamentoCli);
    return true;
}

void TFtFornIntraForm::ButtonOkClick()
{
    TDatiFtIntra dati;
    if (!Controlla(dati))
        return;
    // The document number is copied as typed; Controlla does not require one.
    dati.NDocumento = ui->EditNDocumento->text();
    dati.Tipo = ui->EditFt_Nc->text() == "NOTA CRED." ? 'N' : 'F';
    const int divisa = ui->ComboDivisa->currentIndex();
    // Index 0 is the blank entry and -1 means no selection. In both cases dati.Divisa keeps its
    // initial value.
    if (divisa > 0)
        dati.Divisa = int16_t(ui->ComboDivisaCodice->itemText(divisa).toInt());
    TRegistrazioniIntra registrazioni(*modulo_);
    const bool fatto = registrazioni.Esegui(dati);
    // The result is stored whether or not the registration succeeded, and before accept ends the
    // dialog, so the caller can read it afterwards. On failure the dialog stays open with the data
    // still in it.
    risultato_ = registrazioni.CodiceInternoAcquisto;
    if (fatto)
        accept();
}

/*
 * Asks for a customer and an optional starting due date, and accepts only a customer found in
 * CLIENTI. The lookup in DecodificaCliente is shared by the delayed decoder, the search button,
 * the Enter key and the Ok button, so they all fill the name in the same way. The date is kept
 * between uses as a hub setting, read when the form is built and saved on Ok.
 */
#include "accounting/journal/Insolut.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dataservices/DataModuleContabF.h"
#include "framework/DecodificaRitardata.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"

// These window flags leave a title bar without a close button. The body must use modulo_, because
// the parameter has been moved from.
TInsolutForm::TInsolutForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , modulo_(std::move(modulo))
{
    setObjectName("InsolutForm");
    TTabXForm& hub = modulo_->Hub();
    setWindowTitle("Registrazione insoluti - Utente: " + hub.GetNomeUser() + " - Ditta: " + hub.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    auto pulsante = [this](const char* nome, const char* testo) {
        auto* button = new QPushButton(QString::fromUtf8(testo), this);
        button->setObjectName(nome);
        return button;
    };
    auto* ButtonCliente = pulsante("ButtonCliente", "&Cliente");
    EditCliente = new QLineEdit(this);
    EditCliente->setObjectName("EditCliente");
    MemoRagSoc = new QPlainTextEdit(this);
    MemoRagSoc->setTabChangesFocus(true);
    MemoRagSoc->setObjectName("MemoRagSoc");
    MemoRagSoc->setReadOnly(true);
    MemoRagSoc->setMaximumHeight(50);
    auto* ButtonDataScadInizio = pulsante("ButtonDataScadInizio", "Data scad. inizio");
    EditDataScadInizio = new TEditData(this);
    EditDataScadInizio->setObjectName("EditDataScadInizio");
    ButtonOk = pulsante("ButtonOk", "Ok");
    ButtonCancel = pulsante("ButtonCancel", "Cancel");
    auto* layout = new QGridLayout(this);
    layout->addWidget(ButtonCliente, 0, 0);
    layout->addWidget(EditCliente, 0, 1);
    layout->addWidget(MemoRagSoc, 1, 0, 1, 3);
    layout->addWidget(ButtonDataScadInizio, 2, 0);
    layout->addWidget(EditDataScadInizio, 2, 1);
    layout->addWidget(ButtonOk, 3, 1);
    layout->addWidget(ButtonCancel, 3, 2);

    TimerCliente = new DecodificaRitardata(EditCliente, 200, [this] { DecodificaCliente(); });
    // Clears the name as soon as the code changes, so an old name does not remain beside a new
    // code until the lookup runs.
    connect(EditCliente, &QLineEdit::textChanged, MemoRagSoc, &QPlainTextEdit::clear);
    EditCliente->installEventFilter(this);
    connect(ButtonCliente, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonClienteClick(); }); });
    connect(ButtonDataScadInizio, &QPushButton::clicked, EditDataScadInizio, qOverload<>(&QWidget::setFocus));
    connect(ButtonOk, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    EditDataScadInizio->setText(hub.ValoreTabX("DataInizioScadInsoluti", true));
}

// Returns false both for an empty code and for an unknown one, without touching the name; callers
// that treat the two differently test for empty text first.
bool TInsolutForm::DecodificaCliente()
{
    if (EditCliente->text().isEmpty())
        return false;
    // Declared before the query so that it is destroyed after it.
    Transaction privata(&modulo_->Hub().IBDatabase1);
    Query query(&modulo_->Hub().IBDatabase1, &privata);
    query.SetSQL(QStringList {"SELECT", "  RAGSOC", "FROM", "  CLIENTI", "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(EditCliente->text());
    query.Open();
    if (query.Eof())
        return false;
    MemoRagSoc->setPlainText(query.FieldByName("RAGSOC").AsString());
    return true;
}

void TInsolutForm::ButtonClienteClick()
{
    QString risposta;
    modulo_->RicercaCliente(EditCliente->text(), risposta);
    if (risposta.isEmpty())
        return;
    EditCliente->setText(risposta);
    EditCliente->setFocus();
    // Stopped after setText, because the change of text can start the delayed lookup; the direct
    // call below makes it unnecessary.
    TimerCliente->Timer.stop();
    DecodificaCliente();
}

void TInsolutForm::ButtonOkClick()
{
    if (EditCliente->text().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "E' necessario impostare un cliente");
        return;
    }
    // Looks the code up again because Ok may be pressed before the delayed lookup has run.
    if (!DecodificaCliente()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Codice cliente non trovato");
        return;
    }
    const QString testo = EditDataScadInizio->text().trimmed();
    // The date is optional: when it is blank, the check is skipped and the saved setting stays
    // unchanged. A valid date is saved in the form DateToStr gives it, not as typed.
    if (!testo.isEmpty()) {
        QDate data;
        if (!TryStrToDate(testo, data)) {
            Dialogs().ShowMessage(MessageKind::Warning, "Data scadenza inizio non valida");
            return;
        }
        modulo_->Hub().SettaValoreTabX("DataInizioScadInsoluti", DateToStr(data), true);
    }
    accept();
}

// Lets Enter look up the customer at once, from the main keyboard or the keypad. An empty field
// gives no warning. The event is still passed to the base class, so the field's normal key
// handling goes on.
bool TInsolutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditCliente && event->type() == QEvent::KeyRelease) {
        const int tasto = static_cast<QKeyEvent*>(event)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            TimerCliente->Timer.stop();
            RunHandler([this] {
                if (!EditCliente->text().isEmpty() && !DecodificaCliente())
                    Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: codice cliente non trovato");
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

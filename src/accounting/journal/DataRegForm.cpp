/*
 * Builds the small dialog that asks for a registration date, and decides whether it may close as
 * accepted. Cancel rejects at once, while Ok runs a chain of checks that each show a warning and
 * return, leaving the dialog open with the typed text for correction. Accept is reached only past
 * the last check, so a caller that sees Accepted can read the edit again as a date.
 */
#include "accounting/journal/DataRegForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dataservices/DataModuleContabF.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"

// CustomizeWindowHint with only the title hint gives a title bar without a close button, so the
// user leaves through Ok, Cancel or Esc.
TDataRegForm::TDataRegForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , modulo_(std::move(modulo))
{
    setObjectName("DataRegForm");
    setWindowTitle("Imposta data registrazione");
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    ButtonDataRegistrazione = new QPushButton("Data registrazione", this);
    ButtonDataRegistrazione->setObjectName("ButtonDataRegistrazione");
    // Tab skips this button, which only hands the focus to the edit.
    ButtonDataRegistrazione->setFocusPolicy(Qt::NoFocus);
    EditDataRegistrazione = new TEditData(this);
    EditDataRegistrazione->setObjectName("EditDataRegistrazione");
    auto* nota = new QLabel("(N° registrazione calcolato in automatico)", this);
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    // Enter confirms the date.
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ButtonDataRegistrazione);
    layout->addWidget(EditDataRegistrazione);
    layout->addWidget(nota);
    layout->addLayout(pulsanti);
    // The layout fixes the dialog at its size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ButtonDataRegistrazione, &QPushButton::clicked, EditDataRegistrazione, [this] { EditDataRegistrazione->setFocus(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDataRegForm::ButtonOkClick()
{
    if (EditDataRegistrazione->text().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Inserire una data registrazione");
        return;
    }
    QDate data;
    if (!TryStrToDate(EditDataRegistrazione->text(), data)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Inserire una data registrazione valida");
        return;
    }
    TTabXForm& hub = modulo_->Hub();
    if (hub.ValoreTabX("AbilitaBloccoData", false) == "1") {
        QDate blocco;
        // The lock day itself is refused: with a lock of 31 March, 31 March is stopped and 1 April
        // goes on to accept.
        if (TryStrToDate(hub.ValoreTabX("DataLimiteBlocco", false), blocco) && data <= blocco) {
            Dialogs().ShowMessage(MessageKind::Warning,
                "Attenzione: la registrazione presenta una data precedente alla data blocco " + FormatDateTime("mm/dd/yyyy", blocco));
            return;
        }
    }
    accept();
}

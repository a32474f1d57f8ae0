/*
 * Asks for a code of seven characters and hands it back only when it is confirmed with the right
 * length. ChiediSDI fills the dialog, runs it and copies the text out; ButtonOkClick lets it close
 * as Accepted only after VerificaSDI, so a wrong length leaves it open with the text as typed.
 */
#include "masterdata/customers/InsSDIForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dataservices/NuovoDaPIParamForm.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

// With CustomizeWindowHint and the title alone, the window has no close button; it is left with
// Ok, Cancel or Esc, which QDialog turns into a reject.
TInsSDIForm::TInsSDIForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Label1(new QLabel("Inserire SDI di 7 caratteri", this))
    , EditSDI(new QLineEdit(this))
    , ButtonOk(new QPushButton("&Ok", this))
    , ButtonCancel(new QPushButton("&Cancel", this))
{
    setObjectName("InsSDIForm");
    setWindowTitle("Inserimento SDI");
    ImpostaIconaDididevaForm(*this);
    Label1->setObjectName("Label1");
    EditSDI->setObjectName("EditSDI");
    ButtonOk->setObjectName("ButtonOk");
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonOk->setDefault(true);
    // A button with autoDefault takes over Enter while it has the focus; without it Enter stays
    // with Ok.
    ButtonCancel->setAutoDefault(false);
    // Room for ten of a wide letter, so seven characters show without scrolling.
    EditSDI->setMinimumWidth(EditSDI->fontMetrics().horizontalAdvance('W') * 10);

    auto* bottoni = new QHBoxLayout;
    bottoni->addStretch();
    bottoni->addWidget(ButtonOk);
    bottoni->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(EditSDI);
    layout->addLayout(bottoni);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &TInsSDIForm::ButtonCancelClick);
}

void TInsSDIForm::SetSDI(const QString& codice)
{
    EditSDI->setText(codice);
}

QString TInsSDIForm::GetSDI() const
{
    return EditSDI->text();
}

void TInsSDIForm::VerificaSDI() const
{
    // Only the length counts, on the text as typed: "ABC123" has 6 characters and raises.
    if (EditSDI->text().size() != 7)
        throw EAvviso("I caratteri non sono 7");
}

void TInsSDIForm::ButtonOkClick()
{
    try {
        VerificaSDI();
    } catch (const EAvviso& avviso) {
        // Caught here and followed by a return, so that accept() is not reached.
        Dialogs().ShowMessage(MessageKind::Warning, avviso.Message());
        return;
    }
    accept();
}

void TInsSDIForm::ButtonCancelClick()
{
    reject();
}

bool ChiediSDI(QString& codice)
{
    // On Cancel the caller's `codice` keeps the value it came with.
    TInsSDIForm form;
    form.SetSDI(codice);
    if (Dialogs().ExecModal(form) != QDialog::Accepted)
        return false;
    codice = form.GetSDI();
    return true;
}

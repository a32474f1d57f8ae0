/*
 * Asks for one date and lets Ok close the dialog only when the edit holds a valid one. The
 * constructor builds the controls and fills in the optional starting date; after an accepted
 * result the caller reads the date with GetData.
 */
#include "session/InsDataForm.h"

#include <QLabel>
#include <QPushButton>

#include "platform/ui/Dialogs.h"
#include "session/EditData.h"

TInsDataForm::TInsDataForm(QWidget* owner, const QString& caption, const QString& info, const QDate& initial)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("InsDataForm");
    setFixedSize(290, 185);
    setFont(QFont("Tahoma"));

    // This text is a placeholder: info replaces it below, even when info is empty.
    LabelInfo = new QLabel("Inserire una data", this);
    LabelInfo->setObjectName("LabelInfo");
    LabelInfo->setGeometry(16, 16, 258, 40);
    LabelInfo->setWordWrap(true);

    EditValoreData = new TEditData(this);
    EditValoreData->setObjectName("EditValoreData");
    EditValoreData->setGeometry(16, 72, 120, 24);

    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    // Makes Enter act as Ok, so it goes through the same checks.
    ButtonOk->setDefault(true);
    ButtonOk->setGeometry(112, 140, 75, 25);

    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setGeometry(199, 140, 75, 25);

    connect(ButtonOk, &QPushButton::clicked, this, &TInsDataForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TInsDataForm::ButtonCancelClick);

    setWindowTitle(caption);
    LabelInfo->setText(info);
    if (initial.isValid())
        SetData(initial);
}

QDate TInsDataForm::GetData() const
{
    return EditValoreData->Data();
}

void TInsDataForm::SetData(const QDate& date)
{
    EditValoreData->SetData(date);
}

void TInsDataForm::ButtonOkClick()
{
    // Emptiness is tested first to give it a message of its own. Both warnings return without
    // accept(), which leaves the dialog open with the typed text for correction.
    if (EditValoreData->text().isEmpty())
        Dialogs().ShowMessage(MessageKind::Warning, "Inserire una data");
    else if (!GetData().isValid())
        Dialogs().ShowMessage(MessageKind::Warning, "Inserire una data valida");
    else
        accept();
}

void TInsDataForm::ButtonCancelClick()
{
    reject();
}

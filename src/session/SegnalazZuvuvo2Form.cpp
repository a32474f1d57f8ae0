/*
 * Builds a warning notice whose closing requests pass through done(), which drops them until the
 * password check succeeds.
 */
#include "session/SegnalazZuvuvo2Form.h"

#include <QPushButton>

TSegnalazZuvuvo2Form::TSegnalazZuvuvo2Form(QWidget* owner)
    : TPasswordNotice(owner, 400, 450)
{
    setObjectName("SegnalazZuvuvo2Form");
    MostraImmagine(NoticePicture(QStyle::SP_MessageBoxWarning));
    ButtonOk = AggiungiBottone(PanelBottoni, "ButtonOk", "Ok");
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &TSegnalazZuvuvo2Form::ButtonOkClick);
}

void TSegnalazZuvuvo2Form::ButtonOkClick()
{
    reject();
}

// QDialog::reject() calls this virtual method, so Ok gets the check without making it itself.
void TSegnalazZuvuvo2Form::done(int result)
{
    if (PasswordAccettata())
        QDialog::done(result);
}

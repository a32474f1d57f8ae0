/*
 * Fills the shared picture notice with the critical-error icon and one close button, whose click
 * ends the dialog as rejected.
 */
#include "session/ErroreZuvuvoForm.h"

#include <QPushButton>

TErroreZuvuvoForm::TErroreZuvuvoForm(QWidget* owner)
    : TPictureNotice(owner, 400, 450)
{
    setObjectName("ErroreZuvuvoForm");
    setWindowTitle("Segnalazione");
    MostraImmagine(NoticePicture(QStyle::SP_MessageBoxCritical));
    ButtonChiudi = AggiungiBottone(PanelBottoni, "ButtonChiudi", "&Chiudi");
    connect(ButtonChiudi, &QPushButton::clicked, this, &TErroreZuvuvoForm::ButtonChiudiClick);
}

void TErroreZuvuvoForm::ButtonChiudiClick()
{
    reject();
}

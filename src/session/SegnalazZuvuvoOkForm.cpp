/*
 * Builds an information notice whose Ok button calls accept(), so exec() returns
 * QDialog::Accepted, unlike notices that close through reject().
 */
#include "session/SegnalazZuvuvoOkForm.h"

#include <QPushButton>

TSegnalazZuvuvoOkForm::TSegnalazZuvuvoOkForm(QWidget* owner)
    : TPictureNotice(owner, 400, 480)
{
    setObjectName("SegnalazZuvuvoOkForm");
    MostraImmagine(NoticePicture(QStyle::SP_MessageBoxInformation));
    ButtonOk = AggiungiBottone(PanelBottoni, "ButtonOk", "&Ok");
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
}

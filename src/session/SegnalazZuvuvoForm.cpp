/*
 * Builds a question notice that ends with NoticeYes or NoticeNo, where only the Yes path asks for
 * the password check.
 */
#include "session/SegnalazZuvuvoForm.h"

#include <QPushButton>

TSegnalazZuvuvoForm::TSegnalazZuvuvoForm(QWidget* owner)
    : TPasswordNotice(owner, 400, 480)
{
    setObjectName("SegnalazZuvuvoForm");
    MostraImmagine(NoticePicture(QStyle::SP_MessageBoxQuestion));
    ButtonSi = AggiungiBottone(PanelBottoni, "ButtonSi", "&Si");
    ButtonNo = AggiungiBottone(PanelBottoni, "ButtonNo", "&No");
    connect(ButtonSi, &QPushButton::clicked, this, &TSegnalazZuvuvoForm::ButtonSiClick);
    connect(ButtonNo, &QPushButton::clicked, this, [this] { done(NoticeNo); });
}

void TSegnalazZuvuvoForm::ButtonSiClick()
{
    // On a failed check nothing is closed, so the user can retry or choose No.
    if (PasswordAccettata())
        done(NoticeYes);
}

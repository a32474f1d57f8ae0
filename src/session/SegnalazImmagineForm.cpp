/*
 * Builds a window with one numbered picture above a single Ok button, which closes it through
 * reject(), so exec() returns QDialog::Rejected.
 */
#include "session/SegnalazImmagineForm.h"

#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "platform/sys/ProgramFolder.h"

TSegnalazImmagineForm::TSegnalazImmagineForm(QWidget* owner, int type)
    : TPictureNotice(owner, 400, 600 + 56, true)
{
    setObjectName("SegnalazImmagineForm");
    setWindowTitle("Segnalazione");
    // The picture fills the window above the button panel.
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    LabelAvviso->hide();
    // The same 56 that the constructor call adds to 600; with no margins or spacing, the picture
    // keeps the 600.
    PanelBottoni->setFixedHeight(56);

    ButtonOk = AggiungiBottone(PanelBottoni, "ButtonOk", "Ok");
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &TSegnalazImmagineForm::ButtonOkClick);

    // Outside 0 to 2 no path is built, and the window still opens with its Ok button.
    if (type >= 0 && type <= 2) {
        const QString file = ProgramFolder() + QStringLiteral("Grafica/Segnalazione%1.jpg").arg(type + 1);
        if (QFileInfo::exists(file))
            MostraImmagine(QPixmap(file));
    }
}

void TSegnalazImmagineForm::ButtonOkClick()
{
    reject();
}

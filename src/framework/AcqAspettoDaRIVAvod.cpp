/*
 * Lets the operator pick one user from a combo box and hands the choice back as text. The
 * constructor builds the widgets and connects the two buttons but puts no entries in ComboUtente,
 * so the list has to be filled from outside before a choice can be confirmed. Confirming accepts
 * the dialog only with a non-empty choice; cancelling rejects it.
 */
#include "framework/AcqAspettoDaRIVAvod.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"

TAcqAspettoDaRIVAvodForm::TAcqAspettoDaRIVAvodForm(QWidget* owner)
    : QDialog(owner)
    , Label1(new QLabel(QStringLiteral("Inserire id utente da cui acquisire aspetto griglia:"), this))
    , ComboUtente(new QComboBox(this))
    , ButtonConferma(new QPushButton(QStringLiteral("Conferma"), this))
    , ButtonAnnulla(new QPushButton(QStringLiteral("Annulla"), this))
{
    setObjectName("AcqAspettoDaRIVAvodForm");
    Label1->setObjectName("Label1");
    ComboUtente->setObjectName("ComboUtente");
    ButtonConferma->setObjectName("ButtonConferma");
    ButtonAnnulla->setObjectName("ButtonAnnulla");
    setWindowTitle(QStringLiteral("Informazione richiesta"));
    Label1->setAlignment(Qt::AlignCenter);
    // Not editable, so the text can only be one of the list's entries, and is empty while none is
    // selected.
    ComboUtente->setEditable(false);
    ButtonConferma->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonConferma);
    buttons->addWidget(ButtonAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ComboUtente);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ButtonConferma, &QPushButton::clicked, this, &TAcqAspettoDaRIVAvodForm::ButtonConfermaClick);
    connect(ButtonAnnulla, &QPushButton::clicked, this, &TAcqAspettoDaRIVAvodForm::ButtonAnnullaClick);
}

QString TAcqAspettoDaRIVAvodForm::UtenteScelto() const
{
    return ComboUtente->currentText();
}

void TAcqAspettoDaRIVAvodForm::ButtonConfermaClick()
{
    // The dialog stays open after the warning: without the return, accept() would close it with no
    // user chosen.
    if (UtenteScelto().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("E' necessario inserire l'id utente"));
        return;
    }
    accept();
}

void TAcqAspettoDaRIVAvodForm::ButtonAnnullaClick()
{
    reject();
}

/*
 * Asks for confirmation before the grid's customisations are lost and leaves the answer in
 * Risposta. The constructor builds the warning, connects the buttons and ends with FormCreate,
 * which sets the refusal in advance. From there only BitBtn1Click changes the answer, so each
 * other way of closing the dialog counts as a refusal.
 */
#include "framework/AvDEZGr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TAvDEZGrForm::TAvDEZGrForm(QWidget* owner)
    : QDialog(owner)
    , Image1(new QLabel(this))
    , Label1(new QLabel(QStringLiteral("ATTENZIONE CON QUESTA OPERAZIONE SI PERDONO TUTTE LE PERSONALIZZAZIONI "
                                       "DELL'ASPETTO DELLA GRIGLIA.\nPREMERE CANCEL SE NON SI STA CAPENDO COSA SI STA FACENDO"),
          this))
    , BitBtn1(new QPushButton(QStringLiteral("OK"), this))
    , BitBtn2(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName("AvDEZGrForm");
    Image1->setObjectName("Image1");
    Label1->setObjectName("Label1");
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    setWindowTitle(QStringLiteral("Avviso"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    Image1->setAlignment(Qt::AlignCenter);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(360);
    BitBtn1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TAvDEZGrForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAvDEZGrForm::BitBtn2Click);
    FormCreate();
}

void TAvDEZGrForm::FormCreate()
{
    // Escape or the window's close button rejects a QDialog without passing through BitBtn2Click,
    // so the refusal must already be in place.
    Risposta = 2;
}

void TAvDEZGrForm::BitBtn1Click()
{
    // Set before accept(), so that code reacting to the dialog's closing already finds the answer.
    Risposta = 1;
    accept();
}

void TAvDEZGrForm::BitBtn2Click()
{
    reject();
}

/*
 * Builds a fixed-size dialog with two text fields and records which button closed it. Each
 * button's handler stores its result and then closes, so the caller can read Risultato and the
 * fields afterwards.
 */
#include "session/ZurIn2Form.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TZurIn2Form::TZurIn2Form(QWidget* owner)
    : QDialog(owner)
{
    setObjectName("ZurIn2Form");
    setWindowTitle("Dialog");
    setFixedSize(329, 148);
    setFont(QFont("Tahoma"));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 313, 97);

    Label1 = new QLabel("Inserisci data e numero:", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(20, 24, 290, 30);

    Edit1 = new QLineEdit("Edit1", this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(20, 64, 140, 21);

    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    Edit2->setGeometry(170, 64, 140, 21);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    // Enter pressed in either field triggers this button.
    OKBtn->setDefault(true);
    OKBtn->setGeometry(162, 114, 75, 25);

    CancelBtn = new QPushButton("Annulla", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(246, 114, 75, 25);

    connect(OKBtn, &QPushButton::clicked, this, &TZurIn2Form::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TZurIn2Form::CancelBtnClick);
}

void TZurIn2Form::OKBtnClick()
{
    // Set before accept(), whose signals reach their listeners at once and would otherwise find
    // the old value.
    risultato_ = 1;
    accept();
}

void TZurIn2Form::CancelBtnClick()
{
    // Esc and the window's close box reach reject() without passing here, so they leave the result
    // as it was.
    risultato_ = 2;
    reject();
}

void TZurIn2Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Edit1->setFocus();
}

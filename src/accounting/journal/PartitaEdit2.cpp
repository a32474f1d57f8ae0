#include "accounting/journal/PartitaEdit2.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/data/DataSet.h"

TPartitaEdit2Frame::TPartitaEdit2Frame(QWidget* parent)
    : TFrameAnagrafica(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* pulsanti = new QVBoxLayout;
    ButtonMemorizza = new QPushButton("&Memorizza", this);
    ButtonMemorizza->setObjectName("ButtonMemorizza");
    ButtonAnnulla = new QPushButton("&Annulla", this);
    ButtonAnnulla->setObjectName("ButtonAnnulla");
    for (QPushButton* button : {ButtonMemorizza, ButtonAnnulla}) {
        button->setFixedWidth(100);
        pulsanti->addWidget(button);
    }
    pulsanti->addStretch();
    auto* fondo = new QHBoxLayout;
    fondo->addWidget(new QLabel("Cod. int.", this));
    EditCodiceInterno = new QLineEdit(this);
    EditCodiceInterno->setObjectName("EditCodiceInterno");
    EditCodiceInterno->setReadOnly(true);
    EditCodiceInterno->setFocusPolicy(Qt::NoFocus);
    EditCodiceInterno->setFixedWidth(70);
    fondo->addWidget(EditCodiceInterno);
    fondo->addStretch();
    layout->addLayout(pulsanti, 0, 1, 2, 1);
    layout->setRowStretch(0, 1);
    layout->setColumnStretch(0, 1);
    layout->addLayout(fondo, 1, 0);
}

void TPartitaEdit2Frame::AbilitaControlli(bool on)
{
    // The save of an entry is not part of this build yet.
    ButtonMemorizza->setEnabled(false);
    ButtonAnnulla->setEnabled(on);
}

void TPartitaEdit2Frame::SettaPerInserimento(const QVariant& codice)
{
    EditCodiceInterno->setText(codice.toString());
}

void TPartitaEdit2Frame::SettaPerEditazione()
{
    EditCodiceInterno->setText(Sorgente ? Sorgente->FieldText("CODICEINTERNO") : QString());
}

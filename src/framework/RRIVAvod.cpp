/*
 * Builds the search dialog's widgets, their starting state and their layout. It connects no
 * signals: the code that drives the dialog reads and changes the public widgets itself. The radio
 * groups rebuild their buttons from a list of texts and identify each choice by its position in
 * that list.
 */
#include "framework/RRIVAvod.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "session/EditData.h"

TRRIVAvodScelta::TRRIVAvodScelta(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent)
    , group_(new QButtonGroup(this))
{
    // The layout must exist before SetItems, which fetches it back with layout() and casts it
    // without a check.
    new QGridLayout(this);
    SetItems(items, 3);
    SetItemIndex(0);
}

void TRRIVAvodScelta::SetItems(const QStringList& items, int columns)
{
    // The choice survives a rebuild by index, not by text. It is -1 when nothing is checked, as on
    // the first call, and SetItemIndex then finds no button and does nothing; the same happens
    // when the new list is too short.
    const int chosen = ItemIndex();
    for (QAbstractButton* button : group_->buttons()) {
        group_->removeButton(button);
        delete button;
    }
    items_ = items;
    auto* grid = static_cast<QGridLayout*>(layout());
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The name is taken from the group at this moment: an unnamed group gives "0", "1", "2",
        // and a rebuild after naming gives "EditTipoRicerca0" and so on.
        button->setObjectName(objectName() + QString::number(i));
        group_->addButton(button, i);
        // Fills row by row: with 3 columns, item 4 goes to row 1, column 1.
        grid->addWidget(button, i / columns, i % columns);
    }
    SetItemIndex(chosen);
}

int TRRIVAvodScelta::ItemIndex() const
{
    return group_->checkedId();
}

void TRRIVAvodScelta::SetItemIndex(int index)
{
    if (QAbstractButton* button = group_->button(index))
        button->setChecked(true);
}

TRRIVAvodForm::TRRIVAvodForm(QWidget* owner)
    : QDialog(owner)
    , Label1(new QLabel(QStringLiteral("Stringa di ricerca"), this))
    , EditStringa(new QLineEdit(this))
    , EditTipoRicerca(new TRRIVAvodScelta(QStringLiteral(" Tipo ricerca "), {">=", "LIKE %%", "LIKE %"}, this))
    , EditUpper(new QCheckBox(QStringLiteral("Upper"), this))
    , EditOrdinamento(new TRRIVAvodScelta(QStringLiteral(" Tipo ordinamento "), {"No", "Cresc.", "Decres."}, this))
    , EditData1(new TEditData(this))
    , EditData2(new TEditData(this))
    , Label2(new QLabel(QStringLiteral("e (facoltativo):"), this))
    , ButtonAggRete(new QPushButton(QStringLiteral("&+"), this))
    , EditGenerica(new QCheckBox(QStringLiteral("Generica"), this))
    , ButtonEsegui(new QPushButton(QStringLiteral("Esegui"), this))
{
    setObjectName("RRIVAvodForm");
    Label1->setObjectName("Label1");
    EditStringa->setObjectName("EditStringa");
    EditTipoRicerca->setObjectName("EditTipoRicerca");
    EditUpper->setObjectName("EditUpper");
    EditOrdinamento->setObjectName("EditOrdinamento");
    EditData1->setObjectName("EditData1");
    EditData2->setObjectName("EditData2");
    Label2->setObjectName("Label2");
    ButtonAggRete->setObjectName("ButtonAggRete");
    EditGenerica->setObjectName("EditGenerica");
    ButtonEsegui->setObjectName("ButtonEsegui");
    EditTipoRicerca->SetItems(EditTipoRicerca->Items(), 3); // names of the choices follow the group's
    EditOrdinamento->SetItems(EditOrdinamento->Items(), 3);
    EditTipoRicerca->SetItemIndex(0);
    EditOrdinamento->SetItemIndex(1);
    EditUpper->setChecked(true);
    EditData1->hide();
    EditData2->hide();
    Label2->hide();
    EditGenerica->setEnabled(false);
    // Nothing in the constructor enables these two again; that is left to the code driving the
    // dialog.
    ButtonEsegui->setEnabled(false);
    // Enter and Esc belong to the grid's key handling, not to a default button.
    ButtonAggRete->setAutoDefault(false);
    ButtonEsegui->setAutoDefault(false);
    ButtonAggRete->setMaximumWidth(32);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 3);
    layout->addWidget(EditStringa, 1, 0, 1, 2);
    // Shares its cells with EditStringa, so only one of the two should be visible at a time; the
    // date fields start hidden.
    layout->addWidget(EditData1, 1, 0, 1, 2);
    layout->addWidget(ButtonAggRete, 1, 2);
    layout->addWidget(Label2, 2, 0);
    layout->addWidget(EditData2, 2, 1);
    layout->addWidget(EditTipoRicerca, 3, 0, 1, 3);
    layout->addWidget(EditUpper, 4, 0);
    layout->addWidget(EditGenerica, 4, 1);
    layout->addWidget(ButtonEsegui, 4, 2);
    layout->addWidget(EditOrdinamento, 5, 0, 1, 3);
}

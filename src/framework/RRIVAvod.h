#pragma once

#include <QDialog>
#include <QGroupBox>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TEditData;

// A radio group of the search dialog: a framed set of choices in columns,
// one of them chosen, by index.
class TRRIVAvodScelta : public QGroupBox {
public:
    TRRIVAvodScelta(const QString& caption, const QStringList& items, QWidget* parent);
    void SetItems(const QStringList& items, int columns);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QStringList Items() const { return items_; }

private:
    QButtonGroup* group_;
    QStringList items_;
};

// The list grid's search dialog: the grid drives it (TRIVAvod, search).
class TRRIVAvodForm : public QDialog {
public:
    explicit TRRIVAvodForm(QWidget* owner);

    QLabel* Label1;
    QLineEdit* EditStringa;
    TRRIVAvodScelta* EditTipoRicerca;
    QCheckBox* EditUpper;
    TRRIVAvodScelta* EditOrdinamento;
    TEditData* EditData1;
    TEditData* EditData2;
    QLabel* Label2;
    QPushButton* ButtonAggRete;
    QCheckBox* EditGenerica;
    QPushButton* ButtonEsegui;
};

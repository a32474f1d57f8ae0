#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;
class TEditData;

// Small modal dialog asking for one date.
class TInsDataForm : public QDialog {
public:
    // An invalid initial date leaves the edit empty.
    TInsDataForm(QWidget* owner, const QString& caption, const QString& info, const QDate& initial);

    QLabel* LabelInfo;
    TEditData* EditValoreData;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    // The typed date; invalid when the text is not a date.
    QDate GetData() const;
    void SetData(const QDate& date);

    void ButtonOkClick();
    void ButtonCancelClick();
};

#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;
class TEditData;

// Asks for the date of the giro of the issued bills to the bank, showing how
// many bills go and for what value.
class TInsDataGiroEffettiBancaForm : public QDialog {
public:
    explicit TInsDataGiroEffettiBancaForm(QWidget* owner);

    int NumeroEffetti = 0;
    double ValoreEffetti = 0;

    QLabel* LabelMessaggio;
    QLabel* Label2;
    TEditData* EditDataRegistrazione;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    void SetData(const QDate& data);
    QDate GetData() const;
    // Throws std::runtime_error with the text for the user.
    void VerificaData() const;
    // Fills the message, then runs the dialog modally.
    int ShowModal();

    void ButtonOkClick();
    void ButtonCancelClick();
};

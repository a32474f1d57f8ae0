#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Inserimento SDI": asks for the 7-character recipient code of electronic
// invoices. The caller puts the current code in, runs the dialog and on OK
// takes the code back (ChiediSDI does both).
class TInsSDIForm : public QDialog {
public:
    explicit TInsSDIForm(QWidget* owner = nullptr);

    void SetSDI(const QString& codice);
    QString GetSDI() const;
    // Raises EAvviso "I caratteri non sono 7" unless the edit holds exactly 7.
    void VerificaSDI() const;

    void ButtonOkClick();
    void ButtonCancelClick();

    QLabel* Label1;
    QLineEdit* EditSDI;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
};

// Runs the dialog on `codice`; on OK the code becomes the dialog's. True on OK.
bool ChiediSDI(QString& codice);

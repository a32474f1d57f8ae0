#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// Choice of the user whose grid layout is copied.
class TAcqAspettoDaRIVAvodForm : public QDialog {
public:
    explicit TAcqAspettoDaRIVAvodForm(QWidget* owner = nullptr);

    QLabel* Label1;
    QComboBox* ComboUtente;
    QPushButton* ButtonConferma;
    QPushButton* ButtonAnnulla;

    QString UtenteScelto() const;
    void ButtonConfermaClick();
    void ButtonAnnullaClick();
};

#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Small input dialog with two one-line fields, used to ask for the database
// server's computer name and disk letter.
class TZurIn2Form : public QDialog {
public:
    explicit TZurIn2Form(QWidget* owner = nullptr);

    // 1 after OK, 2 after Cancel, 0 when closed otherwise.
    int Risultato() const { return risultato_; }

    QFrame* Bevel1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int risultato_ = 0;
};

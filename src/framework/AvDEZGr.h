#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Warning before the grid's layout goes back to the base layout.
class TAvDEZGrForm : public QDialog {
public:
    explicit TAvDEZGrForm(QWidget* owner = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    // 2 until "OK" makes it 1.
    int Risposta = 2;

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();
};

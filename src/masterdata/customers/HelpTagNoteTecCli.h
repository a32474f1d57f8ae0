#pragma once

#include <QDialog>

class QPushButton;

// Lists the tags that the documents recognise in a customer's technical
// notes, with what each does.
class THelpTagNoteTecCliForm : public QDialog {
public:
    explicit THelpTagNoteTecCliForm(QWidget* owner = nullptr);

    QPushButton* ButtonOk;
};

#pragma once

#include <QDialog>
#include <utility>
#include <vector>

class QPushButton;

// Lists the tags that the documents recognise in a subject's technical
// notes, with what each does.
class THelpTagNoteTecForm : public QDialog {
public:
    QPushButton* ButtonOk;

protected:
    THelpTagNoteTecForm(QWidget* owner, const char* name, const std::vector<std::pair<QString, QString>>& tags);
};

class THelpTagNoteTecCliForm : public THelpTagNoteTecForm {
public:
    explicit THelpTagNoteTecCliForm(QWidget* owner = nullptr);
};

class THelpTagNoteTecForForm : public THelpTagNoteTecForm {
public:
    explicit THelpTagNoteTecForForm(QWidget* owner = nullptr);
};

#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TDataModuleCliForF;

// Edits the access key of the company-information web service (TABX
// "ChiaveOpenAPI", shared). The key is masked and never written into a
// message.
class TNuovoDaPIParamForm : public QDialog {
public:
    TNuovoDaPIParamForm(QWidget* owner, TDataModuleCliForF& dataModule);

    QLabel* Label1;
    QLineEdit* EditChiaveOpenAPI;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    void ButtonOkClick();
    void ButtonCancelClick();

private:
    TDataModuleCliForF& dataModule_;
};

// The window icon of the small dialogs of the customer module, when present.
void ImpostaIconaDididevaForm(QWidget& form);

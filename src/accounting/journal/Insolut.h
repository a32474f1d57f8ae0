#pragma once

#include <QDialog>
#include <memory>

class DecodificaRitardata;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataModuleContabF;
class TEditData;

// The start of the unpaid-bills posting: the customer and the first due
// date of the instalments to look at.
class TInsolutForm : public QDialog {
public:
    TInsolutForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo);

    void ButtonClienteClick();
    void ButtonOkClick();
    // The customer's name; false when no customer has the code.
    bool DecodificaCliente();

    QLineEdit* EditCliente;
    QPlainTextEdit* MemoRagSoc;
    TEditData* EditDataScadInizio;
    QPushButton *ButtonOk, *ButtonCancel;
    DecodificaRitardata* TimerCliente;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<TDataModuleContabF> modulo_;
};

/*
 * Declares a dialog that loads two lines of text for the print kind given at construction and
 * saves them under that same kind on Ok.
 */
#pragma once

#include <QDialog>
#include <memory>

#include "dataservices/RecordContabili.h"

class QLineEdit;
class QPushButton;
class TDataModuleContabF;

// The two heading lines of one kind of accounting print.
class TIntStmpForm : public QDialog {
public:
    TIntStmpForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, TTipoIntestazioneStampa tipo);

    void ButtonOkClick();

    QLineEdit *EditRiga1, *EditRiga2;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    std::shared_ptr<TDataModuleContabF> modulo_;
    TTipoIntestazioneStampa tipo_;
};

#pragma once

#include <QDialog>
#include <memory>

class QPushButton;
class TDataModuleContabF;
class TEditData;

// "Imposta data registrazione": the registration date of an entry about to
// be written, refused on or before the date lock when the lock is on. The
// caller writes the proposed date into EditDataRegistrazione and reads it
// back after the dialog closed Accepted.
class TDataRegForm : public QDialog {
public:
    TDataRegForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo);

    void ButtonOkClick();

    QPushButton* ButtonDataRegistrazione;
    TEditData* EditDataRegistrazione;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

private:
    std::shared_ptr<TDataModuleContabF> modulo_;
};

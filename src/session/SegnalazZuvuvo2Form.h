#pragma once

#include "session/PictureNotice.h"

// Picture notice closed with "Ok"; when the password is required it cannot
// be closed in any way until the user's own password has been typed.
class TSegnalazZuvuvo2Form : public TPasswordNotice {
public:
    explicit TSegnalazZuvuvo2Form(QWidget* owner = nullptr);

    QPushButton* ButtonOk;

    void ButtonOkClick();
    // Every way of closing (button, Escape, window manager) ends here.
    void done(int result) override;
};

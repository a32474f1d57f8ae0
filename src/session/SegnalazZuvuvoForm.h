#pragma once

#include "session/PictureNotice.h"

// Picture notice asking Yes or No; Yes may require the user's password.
class TSegnalazZuvuvoForm : public TPasswordNotice {
public:
    explicit TSegnalazZuvuvoForm(QWidget* owner = nullptr);

    QPushButton* ButtonSi;
    QPushButton* ButtonNo;

    void ButtonSiClick();
};

#pragma once

#include "session/PictureNotice.h"

// Plain picture notice acknowledged with "Ok".
class TSegnalazZuvuvoOkForm : public TPictureNotice {
public:
    explicit TSegnalazZuvuvoOkForm(QWidget* owner = nullptr);

    QPushButton* ButtonOk;
};

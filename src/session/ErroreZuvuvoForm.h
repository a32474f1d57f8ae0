#pragma once

#include "session/PictureNotice.h"

// Error notice with a picture and a single "Chiudi" button.
class TErroreZuvuvoForm : public TPictureNotice {
public:
    explicit TErroreZuvuvoForm(QWidget* owner = nullptr);

    QPushButton* ButtonChiudi;

    void ButtonChiudiClick();
};

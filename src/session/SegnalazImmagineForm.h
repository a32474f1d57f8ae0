#pragma once

#include "session/PictureNotice.h"

// Notice showing one of three pictures of the program's "Grafica" folder.
class TSegnalazImmagineForm : public TPictureNotice {
public:
    // Type 0, 1 or 2 selects "Segnalazione1.jpg" to "Segnalazione3.jpg";
    // a missing file or another type leaves the picture empty.
    TSegnalazImmagineForm(QWidget* owner, int type);

    QPushButton* ButtonOk;

    void ButtonOkClick();
};

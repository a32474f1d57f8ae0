#pragma once

#include "session/PictureNotice.h"

class QStackedWidget;

// Alarm notice: an acknowledgement (page 0 of NotebookSegnalazSveglia) or a
// question with Yes and No (page 1), chosen by the caller before showing it.
class TSegnalazSvegliaForm : public TPictureNotice {
public:
    explicit TSegnalazSvegliaForm(QWidget* owner = nullptr);

    QStackedWidget* NotebookSegnalazSveglia;
    QPushButton* ButtonOk;
    QPushButton* ButtonSi;
    QPushButton* ButtonNo;

    void ButtonOkClick();
    void ButtonSiClick();
    void ButtonNoClick();
};

#pragma once

#include "session/EditData.h"

// The date-completing edit bound to a date field: a QDataWidgetMapper (or
// any delegate) reads and writes the field through the `data` property,
// shown as dd/MM/yyyy, so the completed text reaches the field when the
// mapper submits.
class TDBEditData : public TEditData {
    Q_OBJECT
    Q_PROPERTY(QDate data READ Data WRITE SetData USER true)

public:
    explicit TDBEditData(QWidget* parent = nullptr);
};

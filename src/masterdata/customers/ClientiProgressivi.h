#pragma once

#include <memory>

#include "framework/FrameAnagrafica.h"

namespace Ui {
class FrameClientiProgressivi;
}

// The customer's yearly totals, current and previous year, as the row
// holds them: shown only, never computed or written here.
class TFrameClientiProgressivi : public TFrameAnagrafica {
public:
    explicit TFrameClientiProgressivi(QWidget* parent = nullptr);
    ~TFrameClientiProgressivi() override;

    void RecordCorrente() override;

    std::unique_ptr<Ui::FrameClientiProgressivi> ui;
};

#pragma once

#include <memory>

#include "framework/FrameAnagrafica.h"

namespace Ui {
class FrameCliForProgressivi;
}

// The yearly totals of a customer or supplier, current and previous year,
// as the row holds them: shown only, never computed or written here.
class TFrameCliForProgressivi : public TFrameAnagrafica {
public:
    explicit TFrameCliForProgressivi(QWidget* parent = nullptr);
    ~TFrameCliForProgressivi() override;

    void RecordCorrente() override;

    std::unique_ptr<Ui::FrameCliForProgressivi> ui;
};

using TFrameClientiProgressivi = TFrameCliForProgressivi;
using TFrameFornitoProgressivi = TFrameCliForProgressivi;

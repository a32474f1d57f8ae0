#pragma once

#include <memory>

#include "masterdata/common/CliForPagina1Edit1.h"

class TDataModuleCliForF;
class TFormaXFScript;
class TTabXForm;

namespace Ui {
class FrameClientiPagina1Edit1;
}

// Page 1 of the customer the form's list stands on, read-only, with the
// customer's own columns: collection charges, zone, notice, the other
// invoice holder and the other subject, the electronic-invoice addresses.
class TFrameClientiPagina1Edit1 : public TFrameCliForPagina1Edit1 {
public:
    // The company data module is reached through the customer data module,
    // which the form gives one before Inizializza.
    TFrameClientiPagina1Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub, TDataModuleCliForF& cliFor);
    ~TFrameClientiPagina1Edit1() override;

    // The lists the descriptions are read from, filled by Inizializza.
    ListaCodificata SpeseIncasso, Zone;

protected:
    void InizializzaSoggetto() override;

private:
    std::unique_ptr<Ui::FrameClientiPagina1Edit1> ui;
    std::unique_ptr<TFormaXFScript> script_;
};

#pragma once

#include <memory>

#include "masterdata/common/CliForPagina1Edit1.h"

class TDataModuleCliForF;
class TTabXForm;

namespace Ui {
class FrameFornitoPagina1Edit1;
}

// The fiscal regime codes of electronic invoicing and their captions
// (there is no RF03).
ListaCodificata RegimiFiscali();

// Page 1 of the supplier the form's list stands on, read-only, with the
// supplier's own columns: the fiscal regime as text and the withholding
// flag, whose button opens the withholding-tax data and marks the supplier
// as subject to withholding once they are saved.
class TFrameFornitoPagina1Edit1 : public TFrameCliForPagina1Edit1 {
public:
    // The company data module is reached through the customer and supplier
    // data module, which the form gives one before Inizializza.
    TFrameFornitoPagina1Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub, TDataModuleCliForF& cliFor);
    ~TFrameFornitoPagina1Edit1() override;

    void AbilitaControlli(bool abilita) override;

    void ButtonDatiRitenuteAccontoClick();

    std::unique_ptr<Ui::FrameFornitoPagina1Edit1> ui;

private:
    ListaCodificata regimi_;
};

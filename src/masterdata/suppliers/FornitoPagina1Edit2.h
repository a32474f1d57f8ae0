#pragma once

#include <memory>

#include "masterdata/common/CliForPagina1Edit2.h"

class TDataModuleCliForF;
class TTabXForm;

namespace Ui {
class FrameFornitoPagina1Edit2;
}

// Page 1 of a supplier being inserted or edited: the shared identity,
// fiscal, address, account and bank fields, with the supplier's person
// type for withholding, fiscal regime and withholding flag. Memorizza
// checks them and hands back their columns, in the order of the page's
// column table. The form handles the click of ButtonConto itself.
class TFrameFornitoPagina1Edit2 : public TFrameCliForPagina1Edit2 {
public:
    TFrameFornitoPagina1Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub, TDataModuleCliForF& cliFor);
    ~TFrameFornitoPagina1Edit2() override;

    void Inizializza() override;
    void AbilitaControlli(bool abilita) override;
    void SettaPerInserimento(const QVariant& codice) override;
    void SettaPerEditazione() override;
    bool Memorizza(PezzoSet& pezzo) override;

    // The withholding-tax data of the supplier on this page; saved there,
    // they tick "Ritenuta d'acconto", which the save writes.
    void ButtonDatiRitenuteAccontoClick();

    ListaCodificata Regimi;

    std::unique_ptr<Ui::FrameFornitoPagina1Edit2> ui;
};

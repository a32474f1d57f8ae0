#pragma once

#include <QStringList>
#include <memory>

#include "masterdata/common/CliForPagina1Edit2.h"

class TDataModuleCliForF;
class TFormaXFScript;
class TTabXForm;

namespace Ui {
class FrameClientiPagina1Edit2;
}

// Page 1 of a customer being inserted or edited: identity, fiscal codes,
// address, contacts, accounts, payment, bank, notice, zone, the other
// invoice holder and the other subject, withholding person type and the
// electronic-invoice addresses. Plain controls, filled from the form's
// current row; Memorizza checks them and hands back their columns, in the
// order of the page's column table.
//
// The controls are found by their objectName (the layout script
// "Script/ClientiPagina1Edit2.txt" moves them by name). The form handles the
// click of ButtonConto itself: it saves the customer before proposing an
// account.
class TFrameClientiPagina1Edit2 : public TFrameCliForPagina1Edit2 {
public:
    // The company data module is reached through the customer data module,
    // which the form gives one before Inizializza.
    TFrameClientiPagina1Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub, TDataModuleCliForF& cliFor);
    ~TFrameClientiPagina1Edit2() override;

    void Inizializza() override;
    void AbilitaControlli(bool abilita) override;
    void SettaPerInserimento(const QVariant& codice) override;
    void SettaPerEditazione() override;
    bool Memorizza(PezzoSet& pezzo) override;

    // Warns when a recipient code is neither empty nor 7 characters; never refuses.
    bool CheckSDI();
    // With BloccoPICFCliConFatt "1": the customer has at least one invoice.
    bool ClienteHaFatture();
    // The filled VAT number, foreign VAT number and fiscal code become read-only.
    void BloccaCampiFiscali(bool blocca);

    // The caption buttons with an action of their own, besides the shared ones.
    void ButtonZonaClick();
    void ButtonIntestatarioFatturaClick();
    void ButtonAltroSoggettoClick();
    void ButtonSDIClick();
    void CheckSegnalazioneClick();

    void EditSDIExit();

    // The coded lists of the customer's own drop-down lists.
    ListaCodificata SpeseIncasso, Zone;

protected:
    void Uscita(QObject* campo) override;

private:
    void CollegaEventi();

    std::unique_ptr<Ui::FrameClientiPagina1Edit2> ui;
    std::unique_ptr<TFormaXFScript> script_;
};

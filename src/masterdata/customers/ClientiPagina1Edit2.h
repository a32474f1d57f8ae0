#pragma once

#include <QStringList>
#include <memory>
#include <optional>

#include "masterdata/common/FrameCampi.h"
#include "masterdata/common/ListaCodificata.h"
#include "platform/db/Query.h"

class DecodificaRitardata;
class QLineEdit;
class TDataModuleCliForF;
class TDataModuleDittaF;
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
class TFrameClientiPagina1Edit2 : public TFrameCampi {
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

    QString DecodificaConto(const QString& codice);
    void DecodificaPagamento();
    void DecodificaBanca();
    // Warns when a recipient code is neither empty nor 7 characters; never refuses.
    bool CheckSDI();
    // With BloccoPICFCliConFatt "1": the customer has at least one invoice.
    bool ClienteHaFatture();
    // The filled VAT number, foreign VAT number and fiscal code become read-only.
    void BloccaCampiFiscali(bool blocca);

    // The caption buttons with an action of their own.
    void ButtonDescrizioneSinteticaClick();
    void ButtonControPartitaAbitualeClick();
    void ButtonCodicePagamentoClick();
    void ButtonBancaClick();
    void ButtonNsBancaClick();
    void ButtonZonaClick();
    void ButtonIntestatarioFatturaClick();
    void ButtonAltroSoggettoClick();
    void ButtonIBANClick();
    void ButtonSDIClick();
    void CheckSegnalazioneClick();

    void EditPiExit();
    void EditCfExit();
    void EditCodIBANExit();
    void EditSDIExit();
    void EditContoExit(QLineEdit& edit);

    // The coded lists of the drop-down lists and the operators' names.
    ListaCodificata TipiPaese, SpeseIncasso, Zone, TipiPersona, Operatori;

    Query QueryAux2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDataModuleDittaF& Ditta() const;
    void CollegaEventi();
    // What the column table leaves out: the code, dates and operators.
    void MostraTestata(const QString& codice, const QString& creazione, const QString& aggiornamento,
        const QVariant& op1, const QVariant& op2);
    // The description of the code by a one-column SELECT with :CODICE; empty when none.
    QString Descrizione(const QString& sql, const QVariant& codice);
    bool FunzioneEsterna(int id);
    // The lookup library's answer; none when the lookup did not run.
    std::optional<QString> Ricerca(const QString& tabella, int progettoForm, int situazioneForm, int progetto, int situazione,
        const QString& campoPosizione, const QString& valorePosizione, bool banche, const QString& filtro = {});
    // A code of an INTEGER column: empty, or a whole number.
    bool ControllaNumero(QLineEdit* edit, const QString& etichetta);

    std::unique_ptr<Ui::FrameClientiPagina1Edit2> ui;
    TDataModuleCliForF& cliFor_;
    std::unique_ptr<TFormaXFScript> script_;
    std::vector<DecodificaRitardata*> decodifiche_;
    bool inEditazione_ = false;
    bool avvisoCFPartitaIva_ = false;
    bool inUscita_ = false;
};

#pragma once

#include <memory>

#include "framework/FrameAnagrafica.h"
#include "platform/db/Query.h"

namespace Ui {
class FrameClientiInfo;
}
class DecodificaRitardata;
class TTabXForm;

// Page "Info" of a customer: the free fields whose captions each company
// names in its settings, the mail addresses for invoices and orders, the
// web registration and the birth data. The view and the edit frame share
// the layout; the view frame also gives the customer's accounting balance,
// contact history and ledger.
class TFrameClientiInfo : public TFrameAnagrafica {
public:
    ~TFrameClientiInfo() override;

    // The captions of the free fields from the company's settings.
    void Inizializza() override;
    void ButtonHelpPecSdiClick();
    // The name of the customer whose code INFO10 holds, 400 ms after its
    // last change, while the name is shown at all.
    void TimerInfo10Timer();

    std::unique_ptr<Ui::FrameClientiInfo> ui;
    DecodificaRitardata* TimerInfo10 = nullptr;

protected:
    TFrameClientiInfo(QWidget* parent, std::shared_ptr<TTabXForm> hub);
    // The current customer's values in the controls.
    void MostraRiga();

    std::shared_ptr<TTabXForm> hub_;
    Query QueryAux1;
};

// The page as the list's current customer holds it, read-only, with the
// services on that customer.
class TFrameClientiInfoEdit1 : public TFrameClientiInfo {
public:
    TFrameClientiInfoEdit1(QWidget* parent, std::shared_ptr<TTabXForm> hub);
    void RecordCorrente() override;

    void ButtonSaldoContabileClick();
    void ButtonStoricoContattiClick();
    void ButtonPartitarioClick();
    // Another customer: its balance is not known yet.
    void EditCodiceChange();

private:
    // The current customer's account; false (with the warning shown) when
    // there is no customer or it has no account.
    bool ContoCliente(QString& conto);
    // The account in the chart of the legacy accounting; false with the
    // message shown when it is not there or the chart cannot be read.
    bool ContoDesktopPresente(const QString& conto);
    void AvvisoContoNonTrovato(const QString& conto);
    // The ledger of the company database's accounting.
    void MostraPartitario(const QString& conto);
};

// The page edited: filled from the current customer (or empty for a new
// one), checked and turned into its piece of the customer's save.
class TFrameClientiInfoEdit2 : public TFrameClientiInfo {
public:
    TFrameClientiInfoEdit2(QWidget* parent, std::shared_ptr<TTabXForm> hub);

    void SettaPerInserimento(const QVariant& codice) override;
    void SettaPerEditazione() override;
    bool Memorizza(PezzoSet& pezzo) override;
};

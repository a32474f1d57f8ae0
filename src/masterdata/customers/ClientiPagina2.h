#pragma once

#include <memory>

#include "masterdata/common/FrameCampi.h"
#include "masterdata/common/ListaCodificata.h"

namespace Ui {
class FrameClientiPagina2;
}
class DecodificaRitardata;

// Page 2 of a customer: the VAT-exemption letter and its ceiling, the usual
// carrier and VAT code, two delivery destinations, VAT type, agents, price
// type, freight terms, classifications, two free fields and the technical
// notes. The view and the edit frame share the layout and the coded lists.
class TFrameClientiPagina2 : public TFrameCampi {
public:
    ~TFrameClientiPagina2() override;

    // The lists, read once for the form.
    void Inizializza() override;
    void ButtonNoteTecnicheHelpClick();

    std::unique_ptr<Ui::FrameClientiPagina2> ui;

protected:
    TFrameClientiPagina2(QWidget* parent, std::shared_ptr<TTabXForm> hub, bool editazione);

    ListaCodificata Vettori, TipiIva, Agenti, AgentiB2B, TipiPrezzi, Porti, Classificazioni1, Classificazioni2;
    // The description of the usual VAT code, 400 ms after its last change.
    DecodificaRitardata* TimerCodIvaAbituale = nullptr;
};

// The page as the list's current customer holds it, read-only.
class TFrameClientiPagina2Edit1 : public TFrameClientiPagina2 {
public:
    TFrameClientiPagina2Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub);
    void RecordCorrente() override;
};

// The page edited: filled from the current customer (or empty for a new
// one), checked and turned into its piece of the customer's save.
class TFrameClientiPagina2Edit2 : public TFrameClientiPagina2 {
public:
    TFrameClientiPagina2Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub);

    void AbilitaControlli(bool on) override;
    void SettaPerInserimento(const QVariant& codice) override;
    void SettaPerEditazione() override;
    bool Memorizza(PezzoSet& pezzo) override;

    void ButtonCodIvaAbitualeClick();
    void ButtonClassificazioneClick(int numero);

private:
    bool Controlla();
};

#pragma once

#include <memory>

#include "masterdata/common/FrameCampi.h"
#include "masterdata/common/ListaCodificata.h"

namespace Ui {
class FrameFornitoPagina2;
class FrameFornitoInfo;
}
class DecodificaRitardata;

// Page 2 of a supplier: usual and priority VAT codes, VAT-list and block
// flags, two delivery destinations, classifications, two free fields, the
// currency, the technical notes and the price type. INFO7 is the currency
// here unless the company keeps it as a free Info field
// (ForDisabilitaAssValutaDoc "1").
class TFrameFornitoPagina2 : public TFrameCampi {
public:
    ~TFrameFornitoPagina2() override;

    void Inizializza() override;

    std::unique_ptr<Ui::FrameFornitoPagina2> ui;

protected:
    TFrameFornitoPagina2(QWidget* parent, std::shared_ptr<TTabXForm> hub, bool editazione);

    ListaCodificata Valute, TipiPrezzi, Classificazioni1, Classificazioni2;
    DecodificaRitardata* TimerCodIvaAbituale = nullptr;
};

class TFrameFornitoPagina2Edit1 : public TFrameFornitoPagina2 {
public:
    TFrameFornitoPagina2Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub);
    void RecordCorrente() override;
};

class TFrameFornitoPagina2Edit2 : public TFrameFornitoPagina2 {
public:
    TFrameFornitoPagina2Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub);

    void AbilitaControlli(bool on) override;
    void SettaPerInserimento(const QVariant& codice) override;
    void SettaPerEditazione() override;
    bool Memorizza(PezzoSet& pezzo) override;

    void ButtonCodIvaAbitualeClick();
    void ButtonCodIvaPrioritariClick();
    void ButtonClassificazioneClick(int numero);
};

// The supplier's Info page: three flags and six free fields whose captions
// the company sets, the mail addresses for invoices and orders, and the
// certified mail and recipient code of the electronic invoices.
class TFrameFornitoInfo : public TFrameCampi {
public:
    ~TFrameFornitoInfo() override;

    void Inizializza() override;

    std::unique_ptr<Ui::FrameFornitoInfo> ui;

protected:
    TFrameFornitoInfo(QWidget* parent, std::shared_ptr<TTabXForm> hub, bool editazione);
};

class TFrameFornitoInfoEdit1 : public TFrameFornitoInfo {
public:
    TFrameFornitoInfoEdit1(QWidget* parent, std::shared_ptr<TTabXForm> hub) : TFrameFornitoInfo(parent, std::move(hub), false) { }
    void RecordCorrente() override { MostraRiga(); }
};

class TFrameFornitoInfoEdit2 : public TFrameFornitoInfo {
public:
    TFrameFornitoInfoEdit2(QWidget* parent, std::shared_ptr<TTabXForm> hub) : TFrameFornitoInfo(parent, std::move(hub), true) { }

    void SettaPerInserimento(const QVariant&) override { Svuota(false); }
    void SettaPerEditazione() override { MostraRiga(); }
    bool Memorizza(PezzoSet& pezzo) override;
};

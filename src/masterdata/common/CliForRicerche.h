#pragma once

#include "framework/FrameAnagrafica.h"

class QLineEdit;
class QPushButton;

// The search page of the customer and supplier registers: code, account,
// company name and (customers only) VAT number, each beside a mirror of the
// current row's value.
class TFrameCliForRicerche : public TFrameRicercheAnagrafica {
public:
    void AbilitaControlli(bool on) override;
    void RecordCorrente() override;

    QPushButton *ButtonCodice, *ButtonConto, *ButtonRagSoc;
    QLineEdit *EditCodice, *EditConto, *MemoRagSoc;
    QLineEdit *EditCodice2, *EditConto2, *MemoRagSoc2;
    QPushButton* ButtonPI = nullptr;
    QLineEdit *EditPI = nullptr, *EditPI2 = nullptr;
    QPushButton *ButtonAttivaSel, *ButtonAnnullaSel, *ButtonRitorna, *ButtonChiudi;

protected:
    TFrameCliForRicerche(QWidget* parent, bool partitaIva);
};

class TFrameClientiRicerche : public TFrameCliForRicerche {
public:
    explicit TFrameClientiRicerche(QWidget* parent = nullptr) : TFrameCliForRicerche(parent, true) { }
};

class TFrameFornitoRicerche : public TFrameCliForRicerche {
public:
    explicit TFrameFornitoRicerche(QWidget* parent = nullptr) : TFrameCliForRicerche(parent, false) { }
};

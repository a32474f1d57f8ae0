#pragma once

#include "framework/FrameAnagrafica.h"

class QLineEdit;
class QPushButton;
class TDBEdit;

// The customer form's search page: code, account, company name and VAT
// number, each beside a mirror of the current row's value.
class TFrameClientiRicerche : public TFrameRicercheAnagrafica {
public:
    explicit TFrameClientiRicerche(QWidget* parent = nullptr);

    void AbilitaControlli(bool on) override;
    void RecordCorrente() override;

    QPushButton *ButtonCodice, *ButtonConto, *ButtonRagSoc, *ButtonPI;
    QLineEdit *EditCodice, *EditConto, *MemoRagSoc, *EditPI;
    QLineEdit *EditCodice2, *EditConto2, *MemoRagSoc2, *EditPI2;
    QPushButton *ButtonAttivaSel, *ButtonAnnullaSel, *ButtonRitorna, *ButtonChiudi;
};

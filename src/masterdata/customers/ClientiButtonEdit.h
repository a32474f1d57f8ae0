#pragma once

#include "framework/FrameAnagrafica.h"

class QPushButton;

// The customer form's button bar of consultation.
class TFrameClientiButtonEdit1 : public TFrameAnagrafica {
public:
    explicit TFrameClientiButtonEdit1(QWidget* parent = nullptr);

    void Inizializza() override;
    void AbilitaControlli(bool on) override;
    void AbilitaRefresh(bool visible);
    void AbilitaRitorno(bool visible);
    void SettaPerConsultazione();
    // New, edit and delete stay off from now on, whatever the mode.
    void DisabilitaEditazione() override;

    QPushButton *ButtonNuovo, *ButtonEdit, *ButtonElimina, *ButtonRicerche, *ButtonQRCode, *ButtonFileCliente,
        *ButtonRitorna, *ButtonChiudi, *ButtonRefresh;

private:
    bool editazioneDisabilitata_ = false;
};

// The customer form's button bar of insertion and editing; its Memorizza
// (of the base) writes the customer row.
class TFrameClientiButtonEdit2 : public TFrameBarraEditazione {
public:
    explicit TFrameClientiButtonEdit2(QWidget* parent = nullptr);

    void AbilitaControlli(bool on) override;
    // The acquisition from a supplier, offered for a new customer only.
    void AbilitaControlliNuovo(bool on);

    QPushButton *ButtonMemorizza, *ButtonAnnulla, *ButtonAcqDaForn;
};

// A vertical bar of buttons 28 pixels high, 100 pixels wide.
QPushButton* PulsanteBarra(QWidget& barra, const char* name, const QString& caption);

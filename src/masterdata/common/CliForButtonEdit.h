#pragma once

#include "framework/FrameAnagrafica.h"

class QPushButton;

// The button bar of consultation of the customer and supplier registers.
class TFrameCliForButtonEdit1 : public TFrameAnagrafica {
public:
    void Inizializza() override;
    void AbilitaControlli(bool on) override;
    void AbilitaRefresh(bool visible);
    void AbilitaRitorno(bool visible);
    void SettaPerConsultazione();
    // New, edit and delete stay off from now on, whatever the mode.
    void DisabilitaEditazione() override;

    QPushButton *ButtonNuovo, *ButtonEdit, *ButtonElimina, *ButtonRicerche, *ButtonQRCode, *ButtonRitorna, *ButtonChiudi,
        *ButtonRefresh;
    QPushButton* ButtonFileCliente = nullptr; // customers only

protected:
    TFrameCliForButtonEdit1(QWidget* parent, const QString& captionQR, bool fileCliente);

private:
    bool editazioneDisabilitata_ = false;
};

// The button bar of insertion and editing; its Memorizza (of the base)
// writes the record. The acquisition button takes a new record's data
// from the other register.
class TFrameCliForButtonEdit2 : public TFrameBarraEditazione {
public:
    void AbilitaControlli(bool on) override;
    // The acquisition, offered for a new record only.
    void AbilitaControlliNuovo(bool on);

    QPushButton *ButtonMemorizza, *ButtonAnnulla, *ButtonAcquisizione;

protected:
    TFrameCliForButtonEdit2(QWidget* parent, const char* nomeAcquisizione, const QString& captionAcquisizione);
};

class TFrameClientiButtonEdit1 : public TFrameCliForButtonEdit1 {
public:
    explicit TFrameClientiButtonEdit1(QWidget* parent = nullptr) : TFrameCliForButtonEdit1(parent, "Qr Code", true) { }
};

class TFrameClientiButtonEdit2 : public TFrameCliForButtonEdit2 {
public:
    explicit TFrameClientiButtonEdit2(QWidget* parent = nullptr)
        : TFrameCliForButtonEdit2(parent, "ButtonAcqDaForn", "&Acq. da &Forn.") { }
    QPushButton*& ButtonAcqDaForn = ButtonAcquisizione;
};

class TFrameFornitoButtonEdit1 : public TFrameCliForButtonEdit1 {
public:
    explicit TFrameFornitoButtonEdit1(QWidget* parent = nullptr) : TFrameCliForButtonEdit1(parent, "Qr code", false) { }
};

class TFrameFornitoButtonEdit2 : public TFrameCliForButtonEdit2 {
public:
    explicit TFrameFornitoButtonEdit2(QWidget* parent = nullptr)
        : TFrameCliForButtonEdit2(parent, "ButtonAcqDaCli", "&Acq. da &Cli.") { }
    QPushButton*& ButtonAcqDaCli = ButtonAcquisizione;
};

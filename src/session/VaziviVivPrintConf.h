#pragma once

#include <QString>
#include <memory>

class TTabXForm;

// Settings of the photo print service: where prints are sent, by which
// operator and for which company. -1 marks an integer that is not set.
class TVaziviVivPrintConf {
public:
    QString URL;
    int Operatore = 0;
    QString Ditta;
    int Opzione = 0;

    // -1 for any negative value, else the value.
    static int NormalizzaIntero(int value);
    TVaziviVivPrintConf& ImpostaOperatore(int value);
    TVaziviVivPrintConf& ImpostaOpzione(int value);
};

// The current user's settings from TABX ("DocF_VaziviVivPrint_URL",
// "..._Operatore", "..._Ditta"); an operator that is empty or not a number
// reads as 0. Opzione is not stored and loads as 0.
std::unique_ptr<TVaziviVivPrintConf> LoadVaziviVivPrintConf(TTabXForm& hub);
// Writes the three settings for the current user; false when any of the
// writes failed (the others are still attempted).
bool SaveVaziviVivPrintConf(TTabXForm& hub, const TVaziviVivPrintConf& conf);

#pragma once

// Suppliers' invoices subject to withholding tax (FATTRA): their amounts,
// the due dates of the withheld tax and of the ENASARCO contribution within
// the supplier's yearly ceiling, saving, and the payment date.

#include <QDate>
#include <QString>
#include <cstdint>

class TDataModuleContabF;
class Transaction;

// One FATTRA row. Dates are QDate (null = none).
struct TFattRa {
    int32_t ID = 0; // 0: not yet saved
    QDate DataFattura;
    QString NumeroFattura;
    QString Fornitore;
    int32_t Rata = 0;
    double Compensi = 0;
    double Iva = 0;
    double Rimborsi = 0;
    double TotaleFattura = 0;
    double AltreSommeNonSogg = 0;
    double PercDaAssaRitenuta = 0;
    double ImponibileIrpef = 0;
    double PercRitenuta = 0;
    double ImportoRitenuta = 0;
    double CompensoNetto = 0;
    double ImportoDaPagare = 0;
    QDate DataPagamento;
    QDate DataScadenzaVers;
    double PercEnasarco = 0;
    double ImportoEnasarco = 0;
    QDate ScadenzaEnasarco;
    int32_t GiroRitenuta = 0; // 0: withheld tax not posted
};

class TRitenuteAcconto {
public:
    explicit TRitenuteAcconto(TDataModuleContabF& contab);

    void ResetFattRa(TFattRa& fattura) const { fattura = TFattRa {}; }
    // The 16th of the following month.
    static QDate CalcolaDataScadenzaVersamento(const QDate& data);
    // 20 May, August, November of the quarter's year; 20 February of the
    // next year for the last quarter.
    static QDate CalcolaScadenzaEnasarco(const QDate& data);
    // With chiedi, a stored amount that differs from the computed one is
    // replaced only when the user agrees.
    void CalcolaImporti(TFattRa& fattura, bool chiedi);
    // Inserts a new invoice (drawing its ID) or updates a saved one, then
    // commits keeping the transaction open. Throws std::runtime_error.
    void Salva(TFattRa& fattura, Transaction& transazione);
    bool EsisteFattura(const QString& numero, const QString& fornitore, const QDate& data);
    // Throws std::runtime_error.
    void ImpostaDataPagamento(const QString& id, Transaction& transazione, const QDate& data);

private:
    double EnasarcoGiaDovuto(const TFattRa& fattura);
    TDataModuleContabF& contab_;
};

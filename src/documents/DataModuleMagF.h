#pragma once

// The warehouse data module: the user's current warehouse and its latest
// stock opening, the decimals of prices and amounts, the useful-quantity
// switches of the warehouse area, and the pricing of an article for a
// customer through the company database's price procedures. The documents
// data module creates and owns one; everything else reaches it from there.

#include <QString>
#include <array>
#include <memory>

#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "session/TabXForm.h"

// One article as a document row sees it. The article decode fills the
// master data and the stock; PrezzoArticolo the customer's price, discounts,
// commission and free-goods offer.
struct TArticolo {
    QString Codice;
    QString Estensione; // empty for none
    QString Codice2;
    QString Descrizione1;
    QString Descrizione2;
    QString Udm;
    QString Note;
    int CodIva = 0;
    long double PrezzoListinoFornitore = 0;
    long double Sconto1 = 0;
    long double Sconto2 = 0;
    long double Sconto3 = 0;
    long double PrezzoAcquistoNetto = 0;
    long double PrezzoVendita = 0; // after PrezzoArticolo the customer's net price
    long double Provvigione = 0;
    bool Bloccato = false;
    double QuantitaPresente = 0;
    int OmaSoglia = -1;
    QString OmaCodice;
    QString OmaEstensione;
    int OmaQuantita = -1;
    int OmaMultipli = -1;
};

// The parameter :nome cast wide enough for any code that arrives from
// outside: a code longer than the column it is compared with is then simply
// not found, where the bare parameter would fail the statement.
inline QString ParametroCodice(const QString& nome) { return "CAST(:" + nome + " AS VARCHAR(8191))"; }

class TDataModuleMagF {
public:
    // The hub's company database must be connected: Transazione2 starts here
    // and the current warehouse's opening and the TABX settings are read.
    explicit TDataModuleMagF(std::shared_ptr<TTabXForm> hub);
    TDataModuleMagF(const TDataModuleMagF&) = delete;
    TDataModuleMagF& operator=(const TDataModuleMagF&) = delete;

    Transaction Transazione2; // concurrency + nowait, on IBDatabase1
    Query QueryAux1;          // IBDatabase1 on the main transaction IBTransaction1
    Query QueryAux2;          // IBDatabase1 on Transazione2
    StoredProc StoProc1;      // IBDatabase1 on Transazione2
    Query QueryListino;       // IBDatabase2 on IBTransaction2

    int CodiceProgetto = 200;
    // Situation codes of the warehouse area's forms, in field order.
    static const std::array<int, 115> Situazioni;

    QString MagazzinoCorrente;
    QString FormatoImporti;   // ",0.00" for 2 decimals
    QString FormatoDecimali;  // "0.##" for 2 decimals
    QString ModelloPersonalizzazioni;
    QString IDAperturaCorrente;
    QString DataIniArrotondTestoDoc;
    bool SommaPrecarichi = false;
    bool SottraiPrescarichi = false;
    bool SommaOrdF = false;
    bool SottraiOrdC = false;
    bool SottraiDifettosi = false;
    int Decimali = 2;
    int DecimaliImportiTot = 2;
    int ImmaginiCollegateA = 0; // 0 code, 1 CODICE2, 2 CODICE3, 3..8 CLASSIFICAZIONE1..6, 9 IMMAGINELIBERA
    bool TipoQtaVenditaQuantita = false;

    // ---- current warehouse
    void SettaMagazzinoCorrente(const QString& codice);
    bool VerificaMagazzinoCorrente(QString& messaggio);
    bool CheckUltimaApertura();
    void DescrizioneMagazzinoCorrente(QString& descrizione);

    // ---- TABX, on the main transaction
    void ValoreTabX(const QString& nome, bool perUtente, QString& valore);
    bool SettaValoreTabX(const QString& nome, const QString& valore, bool perUtente);

    // ---- prices
    // Prices the article for the customer through the price procedure; false
    // (free-goods fields reset, nothing else touched) when price bands are off
    // or no customer is given, and when the procedure fails.
    bool PrezzoArticolo(const QString& cliente, const QString& data, const QString& quantita,
        const QString& agente, TArticolo& articolo);

    std::shared_ptr<TTabXForm> Hub() const { return hub_; }

private:
    std::shared_ptr<TTabXForm> hub_;
};

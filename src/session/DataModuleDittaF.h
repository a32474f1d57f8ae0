#pragma once

// The company data module: dispatcher of the external functions that an
// installation hands to libraries of its own (table CHIAMATEESTERNE), the
// instalment functions of ZaruzIR, and copies of the TABX getter and setter.
// Every external call loads the library, makes one call with the user
// number first, copies the answer and unloads the library; failures show an
// error box and answer empty (or false), never raise.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "session/TabXForm.h"

class TDataModuleDittaF {
public:
    // The hub's company database must be connected: Transazione2 starts here.
    explicit TDataModuleDittaF(std::shared_ptr<TTabXForm> hub);
    TDataModuleDittaF(const TDataModuleDittaF&) = delete;
    TDataModuleDittaF& operator=(const TDataModuleDittaF&) = delete;

    // Function numbers of the operations, for FunzioneEsternaAbilitata.
    const int IdRicercaFornito = 1;
    const int IdDecodificaRagSocFornito = 2;
    const int IdRicercaCodIva = 3;
    const int IdDecodificaCodIva = 4;
    const int IdRicercaPagament = 5;
    const int IdDecodificaPagament = 6;
    const int IdRicercaPConti = 7;
    const int IdDecodificaPConti = 8;
    const int IdImpostaPConti = 9;
    const int IdNormalizzaPConti = 10;
    const int IdVerificaDelPConti = 27;
    const int IdRicercaCausali = 28;
    const int IdDecodificaCausali = 29;

    Transaction Transazione2; // concurrency + nowait, on IBDatabase1
    Query QueryAux1;          // IBDatabase1 on the main transaction IBTransaction1
    Query QueryAux2;          // IBDatabase1 on Transazione2

    // The row exists and its STATUS is "1".
    bool FunzioneEsternaAbilitata(int id);
    // The row exists and names both a library and a function (STATUS aside).
    bool GestisciFunzioneEsterna(int id, QString& libreria, QString& funzione);

    QString RicercaFornitoEst(const QString& input);
    QString DecodificaRagSocFornitoEst(const QString& codice);
    QString RicercaCodIvaEst(const QString& input);
    QString DecodificaAliquotaCodIvaEst(const QString& codice);
    QString DecodificaDescrizioneRidottaCodIvaEst(const QString& codice);
    QString RicercaPagamentEst(const QString& input);
    QString DecodificaDescrizionePagamentEst(const QString& codice);
    QString DecodificaPercScontoSulPagamentoPagamentEst(const QString& codice);
    QString RicercaPContiEst(const QString& input);
    QString RicercaCausaliEst(const QString& input);
    QString DecodificaDescrizioneCausaliEst(const QString& codice);
    QString DecodificaDescrizionePContiEst(const QString& codice);
    QString NormalizzaPContiEst(const QString& codice);
    bool VerificaEsistenzaCodicePContiEst(const QString& codice);
    QString ImpostaPContiCliEst(const QString& conto, const QString& codiceSoggetto);
    QString ImpostaPContiForEst(const QString& conto, const QString& codiceSoggetto);
    bool VerificaDelPContiCliEst(const QString& codice);
    bool VerificaDelPContiForEst(const QString& codice);

    // Instalments of a payment, from ZaruzIR; index counts from 1.
    int RiceviNumeroRateEst(const QString& chiaveA, const QString& chiaveB);
    QString RiceviDataScadenzaEst(const QString& chiaveA, const QString& chiaveB, int indice);
    QString RiceviImportoScadenzaEst(const QString& chiaveA, const QString& chiaveB, int indice);
    QString RiceviImportoScadenzeTotEst(const QString& chiaveA, const QString& chiaveB);

    // As the hub's operations of the same names, on the main transaction.
    void ValoreTabX(const QString& nome, bool perUtente, QString& valore);
    bool SettaValoreTabX(const QString& nome, const QString& valore, bool perUtente);

private:
    // How one call went: whether the function ran, its result, and whether
    // unloading the library failed afterwards.
    struct Esito {
        bool chiamata = false;
        int risultato = 0;
        bool scaricamentoFallito = false;
    };

    // What an operation is for, as its error boxes name it.
    struct Soggetto {
        QString testo;
        bool duePunti = false;         // ":" before the message of a failed call
        bool scaricamentoMuto = false; // a failed unload goes without a message
    };

    // Loads the library, finds the function, lets `chiama` make the call and
    // unloads; error boxes for a missing library or function, a call that
    // raises and a failed unload; the messages name the file looked for.
    Esito Chiama(const QString& libreria, const QString& funzione, const Soggetto& soggetto,
        const std::function<int(void*)>& chiama);
    Esito ChiamaRegistrata(int id, const Soggetto& soggetto, const std::function<int(void*)>& chiama);

    QString ChiamaConBuffer(int id, const QString& testo, int dimensione, const Soggetto& soggetto);
    QString ChiamaConCodice(int id, const QString& codice, const QString& parola, int dimensione,
        const Soggetto& soggetto, bool* trovato = nullptr);
    QString ImpostaPConti(const QString& conto, const QString& codiceSoggetto, const char* lato);
    bool VerificaDelPConti(const QString& codice, const char* lato, const Soggetto& soggetto);
    QString ChiamaZaruzIR(const char* funzione, int dimensione, const QString& iniziale,
        const std::function<int(void*, char*, int32_t)>& chiama);

    std::shared_ptr<TTabXForm> hub_;
};

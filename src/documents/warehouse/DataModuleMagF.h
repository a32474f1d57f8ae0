#pragma once

// The warehouse data module: the user's current warehouse and its latest
// stock opening, the decimals of prices and amounts, the useful-quantity
// switches of the warehouse area, and the pricing of an article for a
// customer through the company database's price procedures. The documents
// data module creates and owns one; everything else reaches it from there.

#include <QDate>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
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

// One work cycle of a step of the predecessor chain, with its components.
struct TDistLavCatenaRuri {
    int Id = 0;
    QStringList Componenti;
};

// One step of the predecessor chain: an article and its work cycles.
struct TArticoloCatenaRuri {
    QString Codice;
    QList<TDistLavCatenaRuri> CicliLavorazione;
};

using TCatenaRuri = QList<TArticoloCatenaRuri>;

struct OggettoSchema;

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
    // The latest stock opening of a warehouse (the one with the latest
    // date), "0" when it has none; read in the given transaction.
    QString UltimaApertura(qint64 magazzino, Transaction& transazione);
    // The same as an expression of a statement, for the warehouse in `colonna`.
    static QString UltimaAperturaSql(const QString& colonna);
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

    // ---- stock progressives of an article in a warehouse and opening.
    // Dates are texts in the module's format (dd/MM/yyyy); an empty start
    // with an opening other than "0" is that opening's date. The recalculation
    // commits (retaining) the transaction on success and rolls it back
    // (retaining) on failure; errors of the look-ups reach the caller.
    bool RicalcoloProgMag(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione, QString& errore);
    bool RicalcoloProgMagTr(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione, QString& errore, Transaction& transazione);
    bool RicalcoloProgMagV3(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione, QString& errore, Transaction& transazione);
    double CalcolaQuantitaPresente(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione);
    void CalcoloQtaDaMovMag(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione, double& acquistata, double& venduta, double& altriCarichi,
        double& altriScarichi, double& precaricata, double& prescaricata, double& difettosa);
    // Orders count from 1990 whatever the start: an order stays outstanding
    // across openings.
    void CalcoloQtaDaMovOrd(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione, double& ordiniFor, double& ordiniCli, double& noEcommerceFor,
        double& noEcommerceCli);
    void TrovaUltimaDataVendita(const QString& magazzino, const QString& codice, const QString& estensione, QString& data);
    void TrovaUltimaDataAcquisto(const QString& magazzino, const QString& codice, const QString& estensione, QString& data);
    double TrovaUltimoPrezzoAcquisto(const QString& magazzino, const QString& codice, const QString& estensione,
        const QString& dataUltimoAcquisto);
    void RecuperaUbicazione(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& codice,
        const QString& estensione, QString& ubicazione);
    void ComponiNomeOperazione(const QString& causale, const QString& numeroDoc, const QString& dataDoc, QString& nome);

    // ---- average purchase prices; negativo tells whether the stock went
    // below zero on the way.
    double CalcolaPrezzoMedioProdotto(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione, bool& negativo);
    double PrezzoMedioPerPeriodo(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione, bool& negativo);
    double PrezzoMedioPerMovimento(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione, bool& negativo, bool ponderato);

    // ---- stock by storage location (UBICAZIONIGIACENZE)
    bool CalcoloGiacenze(const QString& magazzino, const QString& codice, const QString& estensione);
    bool CalcoloUbicazioneGiacenze(const QString& magazzino, const QString& ubicazione, const QString& codice,
        const QString& estensione);
    bool CalcoloUbicazioneGiacenzeV2(const QString& magazzino, const QString& ubicazione, const QString& codice,
        const QString& estensione, Transaction& transazione);

    // ---- brings PROGMAG to the layout per opening (asking first) and
    // creates APERTUREMAG; an upgrade that was cut short is taken up again.
    bool DiagnosticaApertureMag();
    // The openings table as DiagnosticaApertureMag makes it.
    static const OggettoSchema& OggettoApertureMag();

    // ---- useful quantity, as text in the module's number format
    QString DecodificaQUtileMag(const QString& codice, const QString& estensione, const QString& magazzino,
        const QString& apertura, QString& quantita);
    QString DecodificaQUtile(const QString& codice, const QString& estensione, QString& quantita);

    // ---- opening stock and purchase information
    double DecodificaGiacenzaIniziale(const QString& codice, const QString& estensione, const QString& magazzino,
        const QString& apertura, const QString& dataApertura);
    double DecodificaPrezzoMedioIniziale(const QString& codice, const QString& estensione, const QString& magazzino,
        const QString& apertura, const QString& dataApertura);
    void CalcolaInformazioniAggiuntive(const QString& codice, const QString& estensione, double& percOneri,
        double& prezzoConOneri, QString& descrizioneValuta);

    // ---- serial-number progressives
    bool RicalcolaSerialeV2(const QString& seriale, Transaction& transazione);
    bool RicalcolaSeriale(const QString& seriale);
    bool RicalcolaSerialiArticolo(const QString& codice, const QString& estensione);
    quint8 ValoreStdCompSeriali();

    // ---- net price lists (LISTSCDTNET): one price per period of validity.
    // An empty extension is stored as "0"; dates as texts are in the module's
    // format. Writes run on the main transaction and are not committed,
    // except by the synchronisations.
    double PrezzoDaListSc(const QString& codice, const QString& estensione, const QString& listino, const QDate& data);
    bool SettaPrezzoInListSc(const QString& codice, const QString& estensione, const QString& listino, const QString& prezzo,
        const QString& inizio, const QString& fine);
    void ProponiDataFineValiditaListSc(const QString& codice, const QString& estensione, const QString& listino,
        const QDate& data, QString& fine);
    void VerificaDataInizioValiditaListSc(const QString& codice, const QString& estensione, const QString& listino,
        const QDate& data, QString& inizio);
    bool SettaDataFineValiditaListSc(const QString& codice, const QString& estensione, const QString& listino,
        const QDate& riferimento, const QDate& nuovaFine);
    bool ModificaPrezzoInListSc(const QString& codice, const QString& estensione, const QString& listino, const QString& prezzo,
        const QDate& inizio);
    bool SincStoricoVendita(const QString& codice, const QString& estensione, const QString& prezzo, const QString& listino,
        bool commit);
    bool SincStoricoPubbl(const QString& codice, const QString& estensione, const QString& prezzo, const QString& listino,
        bool commit);

    // ---- a new price on an article and the prices that follow from it
    bool RiassegnaPrezzoVendita(const QString& codice, const QString& estensione, const QString& prezzo);
    bool RiassegnaPrezzoListinoForn(const QString& codice, const QString& estensione, const QString& prezzoListino);

    // ---- sale and public price history of an article
    bool AggiornaStoricoPrezziVendita(const QString& codice, const QString& estensione, const QString& listino,
        const QString& prezzo, bool chiedi);
    bool AggiornaStoricoPrezziVenditaForza(const QString& codice, const QString& estensione, const QString& listino,
        const QString& prezzo);
    bool AssegnaStoricoPrezziVendita(const QString& codice, const QString& estensione, const QString& listino,
        const QString& prezzo);
    bool AggiornaStoricoPrezziPubblico(const QString& codice, const QString& estensione, const QString& listino,
        const QString& prezzo, bool cambiaOggi);
    bool SincStoricoPubblico(const QString& codice, const QString& estensione, const QString& prezzo, const QString& listino,
        bool commit);

    // ---- supplier price-list rows (IBDatabase2's LISTINO) into ANAMAG
    bool RiversaArtListinoInAnaMag(const QString& idListino, const QString& codice, const QString& tipoArticolo,
        QString& estensione, QString& idArticolo, QString& errore);
    bool RiversaArtMulListinoInAnaMag(const QString& primo, const QString& ultimo, const QString& tipoArticolo,
        QString& idArticolo, QString& errore);

    // ---- article codes
    QString CalcolaDigitEAN(const QString& codice, QString& digit);
    QString ApplicaDigitEAN(const QString& codice, QString& risultato);
    QString CreaCodiceRandom(int lunghezza, QString& codice);
    // Empty when the code could not be recorded (the error box says so).
    QString GeneraCodiceRandom(int lunghezza, QString& codice);
    QString GeneraCodice3RandomDaCodice1(const QString& codice1, QString& codice3);

    // ---- predecessor codes, farthest first; a code met twice ends the walk
    // with a warning.
    void ComponiCatenaRuri(const QString& codice, TCatenaRuri& catena);

    // ---- handheld terminal and file names
    int CoefficienteTerminalino();
    static int CoefficienteTerminalinoPer(const QString& parametro, const QSize& schermo);
    static void EscapeNomeFile(const QString& nome, QString& risultato);

    std::shared_ptr<TTabXForm> Hub() const { return hub_; }

private:
    // The start of a period: the given date, else the opening's date when
    // the opening is not "0"; invalid for no lower bound.
    QDate InizioPeriodo(const QString& magazzino, const QString& apertura, const QString& inizio);
    // The last day whose movements count: the given end, but never after
    // today (goods move on the day of their movement).
    static QDate FineMovimenti(const QDate& fine);
    // Quantity and price of an opening's load movements (opening causal, on
    // the opening date).
    void CaricoApertura(const QString& magazzino, const QString& codice, const QString& estensione, const QDate& data,
        double& quantita, double& prezzo);
    double PrezzoMedio(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
        const QString& codice, const QString& estensione, bool& negativo, bool perMovimento, bool ponderato);

    // Steps shared by the price-history operations.
    bool NuovoPeriodoStorico(const QString& codice, const QString& estensione, const QString& listino, const QString& prezzo,
        const QString& inizioInVigore, const QString& erroreChiusura, const QString& erroreInserimento);
    bool SincStorico(const QString& codice, const QString& estensione, const QString& prezzo, const QString& listino,
        bool commit, bool pubblico);
    void CommitSeAttiva(bool risultato);
    // A new period when the price in force did not start today; else
    // today's step, whose error text (empty: done) is shown; then a commit.
    bool StoricoPrezzo(const QString& codice, const QString& estensione, const QString& listino, const QString& prezzo,
        const QString& erroreChiusura, const QString& erroreInserimento, const std::function<QString()>& passoDiOggi);

    std::shared_ptr<TTabXForm> hub_;
};

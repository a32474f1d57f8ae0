#pragma once

// The due-date data module: row locks of the instalment, profile, history,
// editing-session and reminder-phrase tables; the records of customers,
// suppliers, banks and payment terms; the instalment calculation, grouping
// and loading; the bank checks before a RiBa export; the due-date lookups.

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

#include "dataservices/RecordScadenze.h"
#include "platform/db/Transaction.h"
#include "session/TabXForm.h"

class TDataModuleViduRozF {
public:
    // Copies the missing "Archivio", "BinDir" and "TabTempDir" session
    // values from the user's parameters and, when the archive exists,
    // connects the company database and starts the nine lock transactions.
    // A missing archive is reported and leaves the module without locks.
    explicit TDataModuleViduRozF(std::shared_ptr<TTabXForm> hub);
    ~TDataModuleViduRozF(); // releases every row the module holds
    TDataModuleViduRozF(const TDataModuleViduRozF&) = delete;
    TDataModuleViduRozF& operator=(const TDataModuleViduRozF&) = delete;

    TTabXForm& Hub() const { return *hub_; }
    int CodiceProgetto() const { return codiceProgetto_; }
    // Situation k (1..48): k, or 0 when the module is unusable.
    int Situazione(int k) const { return k >= 1 && k <= 48 ? situazioni_[k - 1] : 0; }

    // ---- row locks. Each call first releases what its transaction held;
    // with lock true it then takes the rows of the key. True: locked, or
    // released, or no such row; false: held by another user, or a key that
    // is not a number.
    bool CheckLockScadCli(const QString& key, bool lock);
    bool CheckLockScadFor(const QString& key, bool lock);
    bool CheckLockScadCliO(const QString& key, bool lock);
    bool CheckLockScadForO(const QString& key, bool lock);
    bool CheckLockIntScaC(const QString& key, bool lock);
    bool CheckLockIntScaF(const QString& key, bool lock);
    // A form works on profiles or on their history, never both: the history
    // locks share the transaction of the profile locks of their side.
    bool CheckLockStoScaC(const QString& key, bool lock);
    bool CheckLockStoScaF(const QString& key, bool lock);
    bool CheckLockFrasiSegnalazScad(const QString& key, bool lock);
    // Every live instalment copied into the editing session of the key.
    bool CheckLockEditaScaCli(const QString& key, bool lock);
    bool CheckLockEditaScaFor(const QString& key, bool lock);

    Transaction TransactionLockScadCli;
    Transaction TransactionLockScadFor;
    Transaction TransactionLockScadCliO;
    Transaction TransactionLockScadForO;
    Transaction TransactionLockIntScaC;
    Transaction TransactionLockIntScaF;
    Transaction TransactionLockEditaScaCli;
    Transaction TransactionLockEditaScaFor;
    Transaction TransactionLockFrasiSegnalazScad;

    // ---- records
    void ResetCliente(TCliente& cliente) const { cliente = TCliente {}; }
    bool DecodificaCliente(const QString& codice, TCliente& cliente);
    void ResetFornitore(TFornitore& fornitore) const { fornitore = TFornitore {}; }
    bool DecodificaFornitore(const QString& codice, TFornitore& fornitore);
    void ResetBanca(TBanca& banca) const { banca = TBanca {}; }
    bool DecodificaBanca(int32_t codice, TBanca& banca);
    void ResetPagamento(TPagamento& pagamento) const { pagamento = TPagamento {}; }
    bool DecodificaPagamento(int32_t codice, TPagamento& pagamento);
    // ID of the profile or history row of that title; 0 when none.
    int32_t IDIntScaC(const QString& titolo);
    int32_t IDIntScaF(const QString& titolo);
    int32_t IDStoScaCliT(const QString& titolo);
    int32_t IDStoScaForT(const QString& titolo);

    // ---- instalment calculation
    // Start date of the instalments; null when the term does not exist or
    // has no known start rule.
    QDate CalcolaDecorrenzaPagamento(int32_t pagamento, const QDate& dataDocumento);
    // Throws std::runtime_error "Pagamento <code> non riconosciuto".
    void CalcolaScadenze(int32_t pagamento, int32_t nsBanca, double totale, double iva, const QDate& decorrenza,
        ArrayOfScadenze& scadenze);
    void CalcolaScadenzeLight(
        int32_t pagamento, ArrayOfScadenze& scadenze, const QDate& dataDocumento, double totale, double iva);

    // ---- grouping in an editing session
    void TrovaScadenzeRaggruppabili(int32_t sessione, int32_t codiceInterno, ArrayOfInteger& lista);
    // lato: 0 customers, 1 suppliers. Returns the group row's internal code.
    // The group is committed in a transaction of its own: the session's
    // main transaction, and what is pending on it, is left as it was.
    int32_t RaggruppaScadenze(uint8_t lato, int32_t sessione, int32_t principale, const ArrayOfInteger& membri);

    // ---- loading a document's instalments (the date as the module's short
    // date format reads it, else ConvertError; an empty line reads only the
    // instalments stored without one)
    void CaricaScadCliDocumento(
        const QString& data, const QString& numero, const QString& linea, ArrayOfScadenze& scadenze);
    void CaricaScadForDocumento(const QString& data, const QString& numero, const QString& linea,
        const QString& fornitore, ArrayOfScadenze& scadenze);
    void CaricaScadCliODocumento(
        const QString& data, const QString& numero, const QString& linea, ArrayOfScadenze& scadenze);
    void CaricaScadForODocumento(const QString& data, const QString& numero, const QString& linea,
        const QString& fornitore, ArrayOfScadenze& scadenze);

    // ---- bank checks of an editing session before a RiBa export
    // Throws std::runtime_error when the own bank or the firm's data are
    // incomplete.
    void CheckRiBa(int32_t nsBanca, int32_t sessione, const ArrayOfInteger& codici, ArrayOfSegnalazioniScad& segnalazioni);
    void CheckDiscrepanzeDatiBancari(int32_t sessione, const ArrayOfInteger& codici, ArrayOfSegnalazioniScad& segnalazioni);

    // ---- lookups: the answer is empty when nothing was chosen or the
    // lookup library cannot be used (the user has then been told why).
    void RicercaDADUdev(const QString& richiesta, QString& risposta);
    void RicercaFattura(const QString& valore, QString& risposta);
    void RicercaFatturaCar(const QString& valore, QString& risposta);
    void RicercaOrdineCli(const QString& valore, QString& risposta);
    void RicercaOrdineFor(const QString& valore, QString& risposta);
    void RicercaCliente(const QString& valore, QString& risposta);
    void RicercaFornitore(const QString& valore, QString& risposta);
    void RicercaBanca(const QString& valore, QString& risposta);
    void RicercaPagamento(const QString& valore, QString& risposta);
    void RicercaFraseSegnalazScad(const QString& valore, QString& risposta);
    // The request each lookup above sends.
    enum class Ricerca { Fattura, FatturaCar, OrdineCli, OrdineFor, Cliente, Fornitore, Banca, Pagamento, FraseSegnalazScad };
    QString Richiesta(Ricerca ricerca, const QString& valore) const;

    // Asks for a date; true when the user confirmed (data then holds the
    // typed date, null when the text was none).
    bool InserisciData(const QString& caption, const QString& prompt, QDate& data);

private:
    bool CheckLock(Transaction& transazione, const QStringList& statement, const QString& key, bool lock);
    int32_t IDPerTitolo(const char* tabella, const QString& titolo);
    void CaricaScadenze(const char* tabella, const QString& data, const QString& numero, const QString& linea,
        const QString* fornitore, ArrayOfScadenze& scadenze);

    std::shared_ptr<TTabXForm> hub_;
    int codiceProgetto_ = 0;
    std::vector<int> situazioni_ = std::vector<int>(48, 0);
};

#pragma once

// The customer and supplier data module: new codes inside the configured
// code ranges, codes in use, the TABX parameters, the bank link and the
// record fields that the customer and supplier forms copy to the clipboard.

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "session/TabXForm.h"
#include "session/TabXLette.h"

class TDataModuleDittaF;

class TDataModuleCliForF {
public:
    // The hub's company database must be connected: Transazione2 starts here.
    explicit TDataModuleCliForF(std::shared_ptr<TTabXForm> hub);
    TDataModuleCliForF(const TDataModuleCliForF&) = delete;
    TDataModuleCliForF& operator=(const TDataModuleCliForF&) = delete;

    const int CodiceProgetto = 201;
    const std::vector<int> Situazioni { 3, 4, 36, 37, 5, 6, 7, 8, 19, 20, 21, 22, 23, 24, 32, 33, 34, 35, 25, 38,
        39, 40, 41, 42, 43, 46, 47, 52, 65, 66, 67, 68, 69 };

    // The next free code of range 0 (no range) or 1 to 3, never a code in use
    // and never cut to the width. Raises EAvviso when the range is
    // used up or its start is not a number; empty for any other range.
    void NuovoCodiceClienteTipo(int range, QString& codice);
    void NuovoCodiceFornitoreTipo(int range, QString& codice);
    bool CodiceClienteGiaInUso(const QString& codice);
    bool CodiceFornitoreGiaInUso(const QString& codice);

    // From here on each setting is read once, for a module that lives for
    // one import run: a change made meanwhile counts from the next run.
    void LeggiImpostazioniUnaVolta();
    void ValoreTabX(const QString& nome, bool perUtente, QString& valore);
    bool SettaValoreTabX(const QString& nome, const QString& valore, bool perUtente);

    // tabella is "CLIENTI" or "FORNITO".
    void AgganciaBancaDaAbiECab(const QString& codice, const QString& abi, const QString& cab, const QString& tabella);
    void CopiaValoreDaClipboard(const QString& tag, QString& valore);

    // The "Nuovo" dialog; the code is empty when it was cancelled.
    void ChiediNuovoCodiceCliente(QString& codice);
    void ChiediNuovoCodiceClienteDaPI(bool offriDaPI, bool& daPI, QString& codice);
    void ChiediNuovoCodiceFornitore(QString& codice);
    void ChiediNuovoCodiceFornitoreDaPI(bool offriDaPI, bool& daPI, QString& codice);

    // The company data module of the form that uses this one, for its frames.
    std::shared_ptr<TDataModuleDittaF> DataModuleDitta;

    TTabXForm& Hub() const { return *hub_; }
    const std::shared_ptr<TTabXForm>& HubCell() const { return hub_; }

    Query QueryAux1;
    Query QueryAux2;
    Transaction Transazione2;

private:
    QString NuovoCodice(const QString& tabella, const QString& suffisso, int range);
    bool CodiceInUso(const QString& tabella, const QString& codice);
    void ChiediNuovoCodice(QChar tipo, bool offriDaPI, bool& daPI, QString& codice);
    // The highest code of the range from `basso`; empty when none.
    QString CodiceMassimo(const QString& tabella, const QString& basso, const QString& alto, bool soloLarghezza, int larghezza);

    std::shared_ptr<TTabXForm> hub_;
    // Codes are read committed: each read sees what other sessions have
    // committed, with no new transaction per code (each start would write
    // the database's header page, a forced write).
    Transaction letturaCodici_;
    Query queryCodici_;
    // The last new code given for each table and range: the next highest
    // code is read from there on, not across the whole range again.
    QHash<QString, QString> ultimoCodice_;
    std::optional<TabXLette> impostazioni_; // on LeggiImpostazioniUnaVolta
};

// The text between the first "<tag>" and the first "</tag>" of text; empty
// when either is missing or the closing one comes first.
QString ValoreTag(const QString& text, const QString& tag);

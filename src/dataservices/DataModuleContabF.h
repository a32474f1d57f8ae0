#pragma once

// The accounting data module: row locks of the accounting tables, the
// accounting records' resets, account codes and their translations, and
// the lookups of accounting codes through the lookup dialogs.

#include <QString>
#include <memory>
#include <vector>

#include "dataservices/RecordContabili.h"
#include "platform/db/Transaction.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"

class TDataModuleContabF {
public:
    // Copies the user's "Archivio", "Directory bin" and "Directory tabelle
    // temporanee" into the session values and, when the archive exists,
    // connects the hub's company database and starts the ten lock
    // transactions. A missing archive is reported to the user and leaves
    // the module unusable (nothing started, project code and situations 0).
    explicit TDataModuleContabF(std::shared_ptr<TTabXForm> hub);
    ~TDataModuleContabF(); // releases every row the module holds
    TDataModuleContabF(const TDataModuleContabF&) = delete;
    TDataModuleContabF& operator=(const TDataModuleContabF&) = delete;

    TTabXForm& Hub() const { return *hub_; }
    std::shared_ptr<TTabXForm> HubCell() const { return hub_; }
    int CodiceProgetto() const { return codiceProgetto_; }
    // Situation k (1..63) of the module's lookups: k, or 0 when unusable
    // (and for any other k).
    int Situazione(int k) const { return k >= 1 && k <= 63 ? situazioni_[k - 1] : 0; }

    // ---- row locks. Each call first releases the row its lock took last
    // time; with lock true it then takes the row of the key. True: locked
    // (or released); false: the row is held by another transaction or the
    // key could not be locked. Numeric keys that are not numbers give false.
    bool CheckLockPNota(const QString& key, bool lock);
    bool CheckLockTipoReg(const QString& key, bool lock);
    bool CheckLockRegIva(const QString& type, const QString& number, bool lock);
    bool CheckLockCausali(const QString& key, bool lock);
    bool CheckLockPConti(const QString& key, bool lock);
    bool CheckLockIniFtInt(const QString& key, bool lock);
    bool CheckLockCauPagC(const QString& key, bool lock);
    bool CheckLockCauPagF(const QString& key, bool lock);
    bool CheckLockFattRa(const QString& key, bool lock);
    bool CheckLockCauRita(const QString& key, bool lock);

    // One per lock table, each holding at most one row.
    Transaction TransactionLockPNota;
    Transaction TransactionLockTipoReg;
    Transaction TransactionLockRegIva;
    Transaction TransactionLockCausali;
    Transaction TransactionLockPConti;
    Transaction TransactionLockIniFtInt;
    Transaction TransactionLockCauPagC;
    Transaction TransactionLockCauPagF;
    Transaction TransactionLockCauRita;
    Transaction TransactionLockFattRa;

    // ---- records
    void ResetCausale(TCausale& causale) const { causale = TCausale {}; }
    void ResetPNota(TPNota& pnota) const { pnota = TPNota {}; }
    void ResetProgrPConti(TProgrPConti& progressivi) const { progressivi = TProgrPConti {}; }
    // Appends one blank line; the caller fills it.
    void AggiungiMovimento(TMovimenti& movimenti) const { movimenti.append(TPNotaMov {}); }

    // ---- account codes
    // Turns a code typed loosely (parts separated by blanks or dots, with or
    // without leading zeros, or run together) into the canonical code: the
    // 11 characters of a sottoconto with its description, or the conto or
    // mastro followed by asterisks; "**" and false when not even the mastro
    // is in the chart.
    bool DecodificaConto(QString& codice, QString& descrizione);
    void DecodificaNatConto(const QString& natura, QString& etichetta) const;
    void CodificaNatConto(const QString& etichetta, QString& natura) const;
    int16_t TipoContoToInt(TTipoConto tipo) const;
    TTipoConto IntToTipoConto(int16_t tipo) const;
    void TipoLiqIvaToStr(TTipoLiqIva tipo, QString& testo) const;
    TTipoLiqIva StrToTipoLiqIva(const QString& testo) const;

    // ---- lookups. The answer is empty when nothing was chosen or the
    // lookup library cannot be used (the user has then been told why).
    // Errors of the dialog itself reach the caller as std::runtime_error.
    void RicercaDADUdev(const QString& richiesta, QString& risposta);
    // livello: 0 mastro, 1 conto, 2 sottoconto, 3 any level.
    void RicercaConto(const QString& inizio, int livello, QString& risposta);
    void RicercaCausale(const QString& inizio, QString& risposta);
    void RicercaPagamento(const QString& inizio, QString& risposta);
    void RicercaCliente(const QString& inizio, QString& risposta);
    void RicercaFornitore(const QString& inizio, QString& risposta);
    void RicercaCodiceIva(const QString& inizio, QString& risposta);
    void RicercaCauPagC(const QString& inizio, QString& risposta);
    void RicercaCauPagF(const QString& inizio, QString& risposta);
    void RicercaIvaMesi(const QString& inizio, QString& risposta);
    bool RicercaRegIva(QString& tipo, QString& numero);

    // The request each lookup sends (what the lookups above hand to
    // RicercaDADUdev).
    QString RichiestaConto(const QString& inizio, int livello) const;
    QString RichiestaCausale(const QString& inizio) const;
    QString RichiestaPagamento(const QString& inizio) const;
    QString RichiestaCliente(const QString& inizio) const;
    QString RichiestaFornitore(const QString& inizio) const;
    QString RichiestaCodiceIva(const QString& inizio) const;
    QString RichiestaCauPagC(const QString& inizio) const;
    QString RichiestaCauPagF(const QString& inizio) const;
    QString RichiestaIvaMesi(const QString& inizio) const;
    QString RichiestaRegIva(const QString& tipo, const QString& numero) const;

private:
    // Key values in the order of the locker's key columns; a numeric key
    // that is not a whole number locks nothing.
    struct ValoreChiave {
        QString Testo;
        bool Numerico;
    };
    bool CheckLock(Transaction& transazione, TDBRecordLocker& locker, const QList<ValoreChiave>& chiave, bool lock);

    std::shared_ptr<TTabXForm> hub_;
    int codiceProgetto_ = 0;
    std::vector<int> situazioni_ = std::vector<int>(63, 0);
    TDBRecordLocker lockPNota_, lockTipoReg_, lockRegIva_, lockCausali_, lockPConti_, lockIniFtInt_, lockCauPagC_,
        lockCauPagF_, lockCauRita_, lockFattRa_;
};

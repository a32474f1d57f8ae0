#pragma once

// The accounting data module: row locks of the accounting tables, the
// accounting records' resets, account codes and their translations, and
// the lookups of accounting codes through the lookup dialogs.

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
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

    // ---- causals and journal lines. Reads run each in a private
    // transaction; nothing here writes.
    // False, with the record reset, for an empty code or one not in CAUSALI.
    bool DecodificaCausale(const QString& codice, TCausale& causale);
    // The complete line set the causal proposes for a new entry.
    void GeneraPNotaMovCausale(const TCausale& causale, const QString& codiceCliFor, double totale,
        double imponibile, TMovimenti& movimenti);
    // Appends the plain account lines (amount kinds 1, 3, 6) of the slots.
    void AggiungiMovimentiCausale(
        TMovimenti& movimenti, const TCausale& causale, double totale, double imponibile, double terzoImporto);
    // The stored lines of one entry, in line order.
    void OttieniMovimentiPNota(const QString& codiceInterno, TMovimenti& movimenti);
    // Side and account of the first VAT slot (amount kind 2, 4 or 5).
    void OttieniSegnoContoCParCausale(const TCausale& causale, QString& segno, QString& conto) const;
    void CalcolaQuadratura(const TMovimenti& movimenti, TQuadratura& quadratura) const;

    // ---- journal dates and numbering
    QDate ProponiDataRegistrazione(const QDate& data);
    // The next registration number of the date (numbers restart every date).
    void CalcolaNRegistrazione(QString& numero, const QDate& data);
    // Next protocol number of the register in the year of the date text
    // (dd/MM/yyyy; today when empty), from the committed entries.
    int32_t CalcolaNProtocolloDaPNota(const QString& tipo, const QString& numero, const QString& data);
    // The highest protocol number of the register in the year among the
    // committed entries, leaving out the entry `escluso`; NULL where none.
    QVariant UltimoProtocollo(const QString& tipo, int numero, int anno, std::optional<qint64> escluso = std::nullopt);
    // The index through which that number is one entry.
    static QList<OggettoSchema> IndiciNumerazione();
    // Next protocol number from the register's counter (1 without register).
    int32_t CalcolaNumProtocolloDaRegistro(const QString& tipo, const QString& numero);
    // Gives a stored entry the next protocol number of its register and
    // commits it on the transaction (keeping it open), with the register's
    // counter when asked. Assignments on one register run one at a time
    // across every session (other registers are not held up), so no number
    // is given twice or left out; an entry that already holds a number of
    // its own keeps it. Throws with the message for the user, and then has
    // changed nothing: neither the entry, nor the counter, nor what the
    // caller has pending on the transaction.
    int32_t AssegnaNProtocolloPNota(const QString& codiceInterno, bool aggiornaRegistro, Transaction& transazione);
    int32_t EstraiNProtocolloDaNDocumento(const QString& numeroDocumento) const;

    // ---- balances and closings
    // Balance of the account from the day after the last closing: always
    // positive or 0; the side names the column that squares the account
    // ("A" when debits are larger), or the larger side when the TABX
    // parameter "ColonnaRiportoSaldo" is "1"; empty when the account is even.
    void CalcolaSaldo(const QString& conto, double& saldo, QString& segno);
    // The date of the latest closing; null when there is none.
    QDate DataUltimaChiusura();
    void ResetPartitario(TPartitario& partitario) const { partitario = TPartitario {}; }

    // ---- print headings (INTSTMP) and the programs that open exports
    void TipoIntestazioneStampaToStr(TTipoIntestazioneStampa tipo, QString& chiave) const;
    TTipoIntestazioneStampa StrToTipoIntestazioneStampa(const QString& chiave) const;
    void LeggiIntestazioneStampa(TTipoIntestazioneStampa tipo, TIntestazioneStampa& intestazione);
    // Database errors reach the caller; nothing is kept of a failed write.
    void ScriviIntestazioneStampa(const TIntestazioneStampa& intestazione, TTipoIntestazioneStampa tipo);
    // The three below tell the user in a warning what is missing in the
    // configuration and then return an empty name or false.
    void CaricaNomeFileExport(bool perUtente, int programma, const QString& nomeContenuto, QString& nomeFile);
    bool ApriFile(bool perUtente, int programma, const QString& nomeContenuto);
    bool FileDaAprireDopoExport(bool perUtente, int programma, const QString& nomeContenuto);

private:
    // The latest closing before the limit (any, with a null limit): closing
    // and opening date, each null when missing.
    void UltimaChiusuraApertura(QPair<QDate, QDate>& date, const QDate& limite);
    QDate DataUltimaChiusuraPrima(const QDate& limite);

    // Key values in the order of the locker's key columns; a numeric key
    // that is not a whole number locks nothing.
    struct ValoreChiave {
        QString Testo;
        bool Numerico;
    };
    bool CheckLock(Transaction& transazione, TDBRecordLocker& locker, const QList<ValoreChiave>& chiave, bool lock);
    // The next protocol number of a register and year among the committed
    // entries other than the one given (0: none left out); `proprio`, the
    // number that entry holds, when no other entry holds it and it leaves no
    // gap.
    int32_t ProssimoProtocollo(const QString& tipo, int numero, int anno, qint64 escluso, int32_t proprio = 0);
    // The VAT data a causal's automatic lines use.
    struct DatiIvaCausale {
        bool Trovato = false;
        double Aliquota = 0;
        double PercIndetraibilita = 0;
        QString DescrizioneRidotta;
    };
    DatiIvaCausale LeggiIvaCausale(const QString& codiceIva);

    std::shared_ptr<TTabXForm> hub_;
    // The engine reads the register's top protocol as the first entry of
    // its index (seen once in the plan it chooses).
    std::optional<bool> protocolloNavigato_;
    int codiceProgetto_ = 0;
    std::vector<int> situazioni_ = std::vector<int>(63, 0);
    TDBRecordLocker lockPNota_, lockTipoReg_, lockRegIva_, lockCausali_, lockPConti_, lockIniFtInt_, lockCauPagC_,
        lockCauPagF_, lockCauRita_, lockFattRa_;
};

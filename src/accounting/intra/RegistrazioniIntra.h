#pragma once

// The postings of an intra-EU supplier invoice: the purchase registration on
// the supplier, the sale registration on the customer, the giro between
// them and the supplier's instalments. Each write is committed when it is
// made; a failure stops the posting and leaves what was written. A posting
// run again for the same invoice finds what an earlier run wrote and writes
// only what is missing, so nothing is ever written twice.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "dataservices/RecordContabili.h"

class TDataModuleContabF;
class TTabXForm;

// What the form gathered and checked.
struct TDatiFtIntra {
    QDate DataRegistrazione;
    QDate DataDocumento;
    QString NDocumento;
    double Totale = 0;     // T
    double Imponibile = 0; // I
    double Cambio = 0;
    int16_t Divisa = 0; // 0: no currency chosen
    QString Fornitore, Cliente;
    QString PagamentoFornitore, PagamentoCliente; // empty: none
    QString CodIvaFornitore, CodIvaCliente;
    QChar Tipo = 'F'; // 'F' invoice, 'N' credit note
    TCausale Acquisto, Vendita, Giro;
    // Side and account of the counter-party slot of each causal.
    QString SegnoCParAcquisto, ContoCParAcquisto, SegnoCParVendita, ContoCParVendita;
    // The supplier's row.
    QString ContoFornitore, ContropartitaFornitore;
    QVariant CodiceBanca, NsBanca; // null when empty
    QString DescrizioneBanca, CodiceBancaAbi, CodiceSportelloCab, NContoCorrente, CodiceIban, Cin;
    QString TipoPagamentoFornitore; // PAGAMENT.TIPOPAGAMENTO of the supplier payment
    // The customer's row.
    QString ContoCliente, ContropartitaCliente;

    double Iva() const;
};

// True when SCADFOR already holds instalments of the supplier for that
// document; false when any of the three is empty or the date text is not a
// date.
bool VerificaEsistenzaScadFor(TTabXForm& hub, const QString& dataDocumento, const QString& numero, const QString& fornitore);

class TRegistrazioniIntra {
public:
    explicit TRegistrazioniIntra(TDataModuleContabF& modulo);

    // The three registrations as they are written (accounts in their
    // canonical form).
    TRegistrazione Acquisto(const TDatiFtIntra& dati);
    TRegistrazione Vendita(const TDatiFtIntra& dati);
    TRegistrazione Giro(const TDatiFtIntra& dati);

    // Writes what is not yet written of the invoice. True when all of it is
    // in the database. False after a message to the user: an error (with
    // what stays written) or the warning that the invoice is already
    // registered, or registered with other amounts.
    bool Esegui(const TDatiFtIntra& dati);

    // The internal code of the purchase registration; empty until written.
    QString CodiceInternoAcquisto;

private:
    struct Esistente {
        qint64 Codice = 0;
        int32_t Protocollo = 0;
        double Importo = 0;
        double Imponibile = 0;
    };
    Esistente CercaFattura(const TCausale& causale, const char* colonnaSoggetto, const QString& soggetto,
        const TDatiFtIntra& dati);
    Esistente CercaGiro(const TDatiFtIntra& dati, qint64 dopo);
    TRegistrazione Fattura(const TDatiFtIntra& dati, bool cliente);
    void Conto(TPNotaMov& riga, const QString& conto);
    int ScriviScadenze(const TDatiFtIntra& dati);
    // Shows the error with what stays in the database.
    void Errore(const QString& testo, const std::exception& error);

    TDataModuleContabF& modulo_;
    QStringList scritto_; // what of the invoice is in the database, for the messages
};

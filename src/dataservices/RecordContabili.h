#pragma once

// The plain records the accounting operations and forms exchange. Dates are
// QDate (null = no date); sides are "D" (debit) and "A" (credit).

#include <QDate>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>

// The books are kept in cents: computed amounts are rounded to them.
constexpr int DecimaliContabili = 2;

// One account slot of a posting causal.
struct TContoCausale {
    QString Conto;
    QString Da;
    int16_t TipoImporto = 0; // 0..11
};

// A posting causal as read from CAUSALI; flags hold true when the column is 1.
struct TCausale {
    QString Codice;
    QString Descrizione;
    int16_t TipoMovimento = 0;
    QString TipoRegistroIva;
    int16_t NRegistroIva = 0;
    bool NumeroProtocollo = false;
    bool Divisa = false;
    bool CodicePagamento = false;
    bool DataDocumento = false;
    bool NumeroDocumento = false;
    bool NumeroFattura = false;
    uint8_t CliFor = 2; // 0 customer, 1 supplier, 2 neither
    QString IvaAutomazioni;
    QString DaCliFor;
    bool DescrizioneAggiuntiva = false;
    bool ControlloImporti = false;
    bool Imponibile = false;
    std::array<TContoCausale, 7> Conti {}; // slot n is Conti[n - 1]
    int16_t MovimentaCPartita = 0;
    QString DescrizioneSintetica;
    bool CliForMovPrincipale = false;
    QString PulsanteScadenzario;
    bool AutoCompDescrSint = false;
    bool AutoCompNumDoc = false;
    QString AutoCompSepNumData;
    bool AutoCompDataDoc = false;
};

// A journal-entry header, one PNOTA row.
struct TPNota {
    QDate DataRegistrazione;
    int32_t NRegistrazione = 0; // 0: to be assigned
    QString Esercizio;
    QString Causale;
    QString DescrizioneSupplementare;
    QString NDocumento;
    QDate DataDocumento;
    QString LineaDocumento;
    int32_t IdDocumento = 0;
    QString TipoRegistroIva;
    int16_t NRegistroIva = 0;
    int32_t NProtocollo = 0;
    QString CodiceCliente;
    QString CodiceFornitore;
    double Importo = 0;
    double Imponibile = 0;
    int16_t Divisa = 0;
    double Cambio = 0;
    int16_t Pagamento = 0;
    int32_t NRigaBollato = 0;
    int32_t CodiceInterno = 0; // 0: to be drawn
    uint8_t FlagCliFor = 2;    // 0 customer, 1 supplier, 2 none
    QString NumeroPartita;
    int32_t AnnoCompLiqIva = 0;
    int32_t MeseCompLiqIva = 0;
};

// One journal line, one PNOTAMOV row: an account line, or a VAT line (with
// a CodiceIva) that may carry an account too.
struct TPNotaMov {
    QString Conto;
    QString DescrizioneConto; // not stored in the line
    QString DareAvere;
    double Imponibile = 0;
    QString CodiceIva;
    QString DescrizioneIva; // not stored in the line
    double Aliquota = 0;    // not stored in the line
    double Imposta = 0;
    double ImportoTotale = 0;
    QString DescrizioneSupplementare;
};

// The lines of one entry in line order (line n is NRIGA n, from 1).
using TMovimenti = QVector<TPNotaMov>;

struct TRegistrazione {
    TPNota PNota;
    TMovimenti Movimenti;
};

// The balance check of a set of lines.
struct TQuadratura {
    double SaldoConti = 0;
    double SaldoIva = 0;
    double Differenza = 0;
    QString Segno; // the side the difference is missing on: "A", "D" or empty
    double TotaleRigheIva = 0;
};

// The two heading lines of an accounting print.
struct TIntestazioneStampa {
    QString Intestazione1;
    QString Intestazione2;
};

// Debit and credit totals of one account over a period.
struct TProgrPConti {
    QString Conto;
    double TotaleDare = 0;
    double TotaleAvere = 0;
    double SaldoDare = 0;
    double SaldoAvere = 0;
};

// Account level of the chart: PCONTI.TIPO 1, 2, 3; Qualsiasi = any level.
enum class TTipoConto : uint8_t { Mastro = 0, Conto = 1, Sottoconto = 2, Qualsiasi = 3 };

enum class TTipoLiqIva : uint8_t { Nessuna = 0, Mensile = 1, Trimestrale = 2 };

// One row of a ledger. Dates are null, numbers 0 and texts empty where the
// row has none (the opening row has only its amounts and description).
struct TPartitario_Riga {
    int32_t CodiceInternoReg = 0;
    QDate DataRegistrazione;
    int32_t NRegistrazione = 0;
    QString Causale;
    QString DescrizioneSupplementare; // at most 30 characters
    double Dare = 0;
    double Avere = 0;
    double SaldoProg = 0; // debit minus credit after the row, to the cent
    QString ControPartita;
    QString DescrizioneOperazione; // at most 60 characters
    int32_t NProtocollo = 0;
    QDate DataDocumento;
    QString NumeroDocumento;
};

// The ledger of one account.
struct TPartitario {
    QString Conto;
    uint8_t TipoCliFor = 2; // 0 customer's account, 1 supplier's, 2 neither
    double TotaleDare = 0;
    double TotaleAvere = 0;
    int32_t NumeroRighe = 0; // journal lines, the opening row not counted
    QVector<TPartitario_Riga> Righe;
};

// Kinds of accounting print that carry headings of their own.
enum class TTipoIntestazioneStampa : uint8_t {
    Nessuna = 0,
    RegistriIva = 1,
    Bilanci = 2,
    LibroGiornale = 3,
    LiquidazioneIva = 4,
    Partitari = 5,
    IvaAnnuale = 6,
};

#pragma once

// The ledger of one account: its journal lines in a date range in
// registration order, each with its amount, the running balance, the
// counter-account of its entry and a composed operation description,
// optionally after a row of the totals carried from before the range.
// The rows flow out one at a time, so an account of millions of lines takes
// no more memory than one of ten.

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

#include "dataservices/CalcoloProgrPConti.h"

class QProgressBar;

class TCalcolaPartitario {
public:
    // The module must outlive the calculator.
    explicit TCalcolaPartitario(TDataModuleContabF& modulo);
    TCalcolaPartitario(const TCalcolaPartitario&) = delete;
    TCalcolaPartitario& operator=(const TCalcolaPartitario&) = delete;

    using Destinazione = std::function<void(const TPartitario_Riga&)>;
    // In: Conto, the totals the running balance starts from, TipoCliFor;
    // out: the totals, the line count and TipoCliFor, with every row handed
    // to `destinazione` in ledger order (Righe is left alone). An account
    // without lines in the range leaves the record as it came.
    void Calcola(TPartitario& partitario, const Destinazione& destinazione);
    // The same with the rows collected in Righe.
    void Calcola(TPartitario& partitario);

    QDate DataInizio; // null: no bound
    QDate DataFine;
    bool TotaliIniziali = false; // an opening row with the totals before DataInizio
    QProgressBar* BarraProgresso = nullptr; // lent by the caller, 0 to 100

private:
    // A line of another account in the entry of a ledger line: the
    // candidates for its counter-account.
    struct AltraRiga {
        int NRiga = 0;
        QString Conto;
        QString DareAvere;
        int CodiceIva = 0;
    };
    struct Causale {
        QString Descrizione;
        QString DescrizioneSintetica;
        bool AutoCompDescrSint = false;
        bool AutoCompNumDoc = false;
        QString AutoCompSepNumData;
        bool AutoCompDataDoc = false;
    };
    std::unique_ptr<Query> ApriRighe(const QStringList& sql, const QStringList& ordine, const QString& conto);
    QString ControPartita(int nriga, const QString& dareAvere);
    const std::optional<Causale>& LeggiCausale(const QVariant& codice);
    QString DescrizioneConto(const QString& conto);
    void ImpostaTipoCliFor(TPartitario& partitario);

    TDataModuleContabF& modulo_;
    Transaction transazione_;
    TCalcoloProgrPConti progressivi_;
    Query causale_;
    Query pconti_;
    std::vector<AltraRiga> altreRighe_; // of the line being read, by line number
    QHash<int, std::optional<Causale>> causali_;
    QHash<QString, QString> descrizioniConti_;
};

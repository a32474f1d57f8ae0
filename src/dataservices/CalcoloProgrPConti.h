#pragma once

// Debit and credit totals of one account over a range of registration
// dates, from the journal lines: a VAT line (any VAT code, in CODIVA or not)
// counts with its tax, any other line with its total.

#include "dataservices/DataModuleContabF.h"
#include "platform/db/Query.h"

class TCalcoloProgrPConti {
public:
    // Prepares the statement on a transaction of its own on the hub's
    // company database; the module must outlive the calculator.
    explicit TCalcoloProgrPConti(TDataModuleContabF& modulo);
    TCalcoloProgrPConti(const TCalcoloProgrPConti&) = delete;
    TCalcoloProgrPConti& operator=(const TCalcoloProgrPConti&) = delete;

    // In: progressivi.Conto; out: the totals and balances. Null dates are
    // no bound. Each call reads the committed state of its moment.
    void Calcola(TProgrPConti& progressivi, const QDate& dataInizio, const QDate& dataFine);

private:
    Transaction transazione_;
    Query query_;
};

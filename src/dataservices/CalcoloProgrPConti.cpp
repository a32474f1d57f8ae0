#include "dataservices/CalcoloProgrPConti.h"

namespace {

// A VAT line (any VAT code, known to CODIVA or not) counts with its tax,
// any other line with its total: the ledger reads the lines so, and the
// totals carried into a ledger must be the sum of its rows.
QStringList ProgrSomma(const char* lato, const char* alias)
{
    return {"  SUM(", "    IIF(", QString("      A.DAREAVERE='%1',").arg(lato), "      IIF(",
        "        COALESCE(A.CODICEIVA,0)>=1,", "        CAST(A.IMPOSTA AS DECIMAL(18,2)),",
        "        CAST(A.IMPORTOTOTALE AS DECIMAL(18,2))", "        ),", "      0", "    )", QString("  ) AS %1").arg(alias)};
}

} // namespace

TCalcoloProgrPConti::TCalcoloProgrPConti(TDataModuleContabF& modulo)
    : transazione_(&modulo.Hub().IBDatabase1)
    , query_(&modulo.Hub().IBDatabase1, &transazione_)
{
    transazione_.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_read"});
    QStringList sql {"SELECT"};
    sql << ProgrSomma("D", "TOT_DARE,") << ProgrSomma("A", "TOT_AVERE");
    sql << "FROM" << "  PNOTAMOV A" << "  INNER JOIN PNOTA C ON" << "  A.CODICEREGISTRAZIONE=C.CODICEINTERNO" << "WHERE" << "  A.CONTO=:CONTO"
        << "  AND" << "  C.DATAREGISTRAZIONE>=:DATAINIZIO" << "  AND" << "  C.DATAREGISTRAZIONE<=:DATAFINE";
    query_.SetSQL(sql);
    transazione_.StartTransaction();
    query_.Prepare();
}

void TCalcoloProgrPConti::Calcola(TProgrPConti& progressivi, const QDate& dataInizio, const QDate& dataFine)
{
    query_.Close();
    transazione_.Restart();
    query_.ParamByName("CONTO").SetString(progressivi.Conto);
    query_.ParamByName("DATAINIZIO").SetDate(dataInizio.isValid() ? dataInizio : QDate(1900, 1, 1));
    query_.ParamByName("DATAFINE").SetDate(dataFine.isValid() ? dataFine : QDate(2100, 12, 31));
    query_.Open();
    progressivi.TotaleDare = query_.FieldByName("TOT_DARE").AsFloat(); // 0 when NULL: no line matched
    progressivi.TotaleAvere = query_.FieldByName("TOT_AVERE").AsFloat();
    query_.Close();
    const double dare = progressivi.TotaleDare;
    const double avere = progressivi.TotaleAvere;
    progressivi.SaldoDare = dare > avere ? dare - avere : 0;
    progressivi.SaldoAvere = avere > dare ? avere - dare : 0;
}

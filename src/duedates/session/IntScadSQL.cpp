/*
 * Turns a query profile into a SELECT kept as text lines plus a map of named values, and counts
 * the rows such a SELECT gives. The composer adds a condition only for the profile columns that
 * are set, and stores each value under the name used in the text. Whoever runs the statement first
 * loads the lines into a query and then calls Lega to bind the values, as the counting function
 * does.
 */
#include "duedates/session/IntScadSQL.h"

#include "platform/data/QueryDataSet.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"

// The query must already hold the lines of this statement, because the parameters are found by
// name.
void TTestoSQL::Lega(Query& query) const
{
    for (auto parametro = Parametri.begin(); parametro != Parametri.end(); ++parametro)
        query.ParamByName(parametro.key()).SetValue(parametro.value());
}

void TTestoSQL::Lega(QueryDataSet& query) const
{
    for (auto parametro = Parametri.begin(); parametro != Parametri.end(); ++parametro)
        query.ParamByName(parametro.key()).SetValue(parametro.value());
}

namespace {

// A column holding an integer choice; NULL reads 0.
int SceltaProfilo(const CampoInterrogazione& profilo, const QString& colonna)
{
    return profilo(colonna).toInt();
}

} // namespace

void ComponiSQLInterrogazione(const CampoInterrogazione& profilo, unsigned char tipo, bool storico, TTestoSQL& sql)
{
    QStringList& righe = sql.Righe;
    // A historised profile ignores filters and sort choice: its rows are picked by the profile's
    // ID and come back in their stored order.
    if (storico) {
        righe << "SELECT" << "  *" << "FROM";
        righe << (tipo == ScadenzeClienti ? "  STOSCACLIR" : "  STOSCAFORR");
        righe << "WHERE" << "  CODICETESTATA=:CODICETESTATA";
        sql.Parametri["CODICETESTATA"] = profilo("ID").toInt();
        righe << "ORDER BY" << "  NRIGA";
        return;
    }

    // Only the instalment's columns are selected, so the joined table adds no duplicate names when
    // the statement is used as a subquery. The join serves the sort by RAGSOC; being a left join,
    // it keeps instalments whose person is not found.
    righe << "SELECT" << "  AA.*" << "FROM";
    if (tipo == ScadenzeClienti)
        righe << "  SCADCLI AA" << "  LEFT JOIN CLIENTI BB ON" << "  AA.CODICEPERSONA=BB.CODICE";
    else
        righe << "  SCADFOR AA" << "  LEFT JOIN FORNITO BB ON" << "  AA.CODICEPERSONA=BB.CODICE";
    // Gives the WHERE a first condition, so that every later one can simply start with AND.
    righe << "WHERE" << "  AA.CODICEINTERNO IS NOT NULL";

    // Profile column, condition with the column's own name as parameter.
    static const struct {
        const char* colonna;
        const char* condizione;
    } filtri[] = {
        { "DATASCADENZAINIZIALE", "  AA.DATASCADENZA>=:DATASCADENZAINIZIALE" },
        { "DATASCADENZAFINALE", "  AA.DATASCADENZA<=:DATASCADENZAFINALE" },
        { "DATADOCUMENTOINIZIALE", "  AA.DATADOCUMENTO>=:DATADOCUMENTOINIZIALE" },
        { "DATADOCUMENTOFINALE", "  AA.DATADOCUMENTO<=:DATADOCUMENTOFINALE" },
        { "CODICECLIFOR", "  AA.CODICEPERSONA=:CODICECLIFOR" },
        { "CODICEBANCA", "  AA.CODICEBANCAAPPOGGIO=:CODICEBANCA" },
        { "CODICEPAGAMENTO", "  AA.CODICEPAGAMENTO=:CODICEPAGAMENTO" },
        { "CODICETIPOPAGAMENTO", "  AA.TIPOPAGAMENTO=:CODICETIPOPAGAMENTO" },
        { "CODICENSBANCA", "  AA.CODICENSBANCA=:CODICENSBANCA" },
    };
    for (const auto& filtro : filtri) {
        const QVariant valore = profilo(filtro.colonna);
        // Only NULL means no filter; a value of 0 still filters. A CODICECLIFOR of 12 adds its
        // condition and binds 12 under that name.
        if (valore.isNull())
            continue;
        righe << "  AND" << filtro.condizione;
        sql.Parametri[filtro.colonna] = valore;
    }

    // NULL reads as 0 and therefore selects TIPODOC 0 or NULL; only values other than 0 and 1
    // leave both kinds in. In SELEZIONE below, by contrast, 0 means no restriction.
    switch (SceltaProfilo(profilo, "SELEZIONE1")) {
    case 0:
        righe << "  AND" << "  COALESCE(AA.TIPODOC,0)=0";
        break;
    case 1:
        righe << "  AND" << "  COALESCE(AA.TIPODOC,0)=1";
        break;
    default:
        break;
    }
    // COALESCE makes a flag never written count as not set; a plain comparison with 0 would drop
    // those rows.
    switch (SceltaProfilo(profilo, "SELEZIONE")) {
    case 1:
        righe << "  AND" << "  COALESCE(AA.EMESSARICHIESTAPAGAMENTO,0)=0";
        break;
    case 2:
        righe << "  AND" << "  COALESCE(AA.PAGATO,0)=0";
        break;
    case 3:
        righe << "  AND" << "  COALESCE(AA.CONTABILIZZATO,0)=0";
        break;
    default:
        break;
    }
    righe << "ORDER BY";
    switch (SceltaProfilo(profilo, "ORDINAMENTO")) {
    case 2:
        righe << "  BB.RAGSOC";
        break;
    case 3:
        righe << "  AA.NUMERODOCUMENTO";
        break;
    default:
        righe << "  AA.DATASCADENZA";
        break;
    }
}

// The profile's SELECT becomes a subquery, so its conditions and parameter names stay unchanged
// and are bound as usual. The optional condition stands outside it and needs CODICEINTRAGGRUPP
// among the columns returned; rows where it is NULL, zero or negative are counted. The transaction
// is declared before the query, so the query is destroyed first.
int ConteggioInterrogazione(Database& database, const TTestoSQL& interrogazione, bool soloNonRaggruppate)
{
    PrivateTransaction transazione(&database);
    Query query(&database, &*transazione);
    query.SQL() << "SELECT" << "  COUNT(*) AS TOT" << "FROM" << "  (" << interrogazione.Righe << "  )";
    if (soloNonRaggruppate)
        query.SQL() << "WHERE" << "  COALESCE(CODICEINTRAGGRUPP,0)<=0";
    interrogazione.Lega(query);
    query.Open();
    return query.FieldByName("TOT").AsInteger();
}

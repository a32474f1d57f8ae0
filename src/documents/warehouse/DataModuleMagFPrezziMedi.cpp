// Average purchase prices of an article in a warehouse and opening: over the
// period (every load weighs by its quantity) or moving (each load re-weighs
// the average by the stock on hand).

#include "documents/warehouse/DataModuleMagF.h"

#include <QDate>

#include "documents/warehouse/ProgFiltro.h"
#include "platform/format/Formats.h"

// Gives the quantity and the weighted price of the opening movements, those with the
// CausaleApertura causal dated exactly on the opening day. PrezzoMedio uses the pair as its
// starting stock.
void TDataModuleMagF::CaricoApertura(const QString& magazzino, const QString& codice, const QString& estensione, const QDate& data,
    double& quantita, double& prezzo)
{
    QString causaleApertura;
    ValoreTabX("CausaleApertura", false, causaleApertura);
    if (!data.isValid())
        throw ConvertError("'' is not a valid date"); // an opening whose date cannot be found
    QueryAux2.Close();
    // In the price a row with zero or null quantity weighs as one, so its price still counts and
    // the divisor does not become zero through it. With 10 pieces at 2.00 and a zero-quantity row
    // at 5.00 the price is (20 + 5) / 11, about 2.27, while QUANTITA stays 10.
    QueryAux2.SetSQL(QStringList{"SELECT", "  SUM(QUANTITA) AS QUANTITA,", "  (", "    CAST(", "      (",
        "        SUM(PREZZO*IIF(COALESCE(QUANTITA,0)=0,1,QUANTITA))", "        /", "        SUM(IIF(COALESCE(QUANTITA,0)=0,1,QUANTITA))",
        "      )", "      AS", "      DECIMAL(15,3)", "    )", "  ) AS PREZZO", "FROM", "  MOVMAG", "WHERE (MAGAZZINO=:MAGAZZINO)",
        "AND(CAUSALE=:CAUSALE)", "AND(DATA=:DATA)", "AND(CODICEARTICOLO=:CODICE)",
        estensione.isEmpty() ? "AND(ESTENSIONECODICEART IS NULL)" : "AND(ESTENSIONECODICEART=:ESTENSIONE)"});
    QueryAux2.ParamByName("MAGAZZINO").SetString(magazzino);
    QueryAux2.ParamByName("CAUSALE").SetString(causaleApertura);
    QueryAux2.ParamByName("DATA").SetDate(data);
    QueryAux2.ParamByName("CODICE").SetString(codice);
    if (!estensione.isEmpty())
        QueryAux2.ParamByName("ESTENSIONE").SetString(estensione);
    QueryAux2.Open();
    // A sum without GROUP BY returns exactly one row even when no movement matches, so there is no
    // end-of-data test.
    quantita = QueryAux2.FieldByName("QUANTITA").AsFloat();
    prezzo = QueryAux2.FieldByName("PREZZO").AsFloat();
    QueryAux2.Close();
}

// Shared body of both averages: perMovimento picks the moving one, ponderato only affects which
// causals are admitted. negativo reports whether the stock was below zero at some point the
// calculation looked at.
double TDataModuleMagF::PrezzoMedio(const QString& magazzino, const QString& apertura, const QString& inizio, const QString& fine,
    const QString& codice, const QString& estensione, bool& negativo, bool perMovimento, bool ponderato)
{
    QString chiusura, causaleApertura;
    ValoreTabX("CausaleChiusura", false, chiusura);
    ValoreTabX("CausaleApertura", false, causaleApertura);
    negativo = false;
    const QDate al = FineMovimenti(fine.isEmpty() ? QDate::currentDate() : StrToDate(fine));
    const QDate dal = InizioPeriodo(magazzino, apertura, inizio);

    double quantita = 0;
    double prezzo = 0;
    // Opening "0" means there is none, and the average starts from zero stock at price zero. The
    // test also matters because InizioPeriodo may then return no date, on which CaricoApertura
    // throws.
    if (apertura != "0")
        CaricoApertura(magazzino, codice, estensione, dal, quantita, prezzo);
    if (quantita < 0)
        negativo = true;

    ProgFiltro filtro{magazzino, codice, estensione, chiusura, dal, al};
    // The moving average needs signed quantities, so the causal's factor is applied: 5 pieces with
    // factor -1 come out as -5. The period average takes the quantity as written and relies on the
    // factor condition below to admit loads only.
    QStringList sql{perMovimento ? "SELECT A.DATA,A.PREZZO,(A.QUANTITA*COALESCE(B.MOVIMENTAQPRESENTE,0)) AS QTA"
                                 : "SELECT A.DATA,A.PREZZO,A.QUANTITA",
        "FROM MOVMAG A LEFT JOIN CAUMAG1 B ON", "(A.CAUSALE=B.CODICE)"};
    sql << filtro.Righe();
    // Only causals marked as updating the average price take part. The weighted average drops this
    // limit, unless CriteriCalcoloPrMedPonderato is "1".
    if (!ponderato || hub_->ValoreTabX("CriteriCalcoloPrMedPonderato", false) == "1")
        sql << "AND(B.AGGIORNAPREZZOMEDIO='1')";
    // The opening movements already entered through CaricoApertura and would be counted twice
    // here.
    if (!causaleApertura.isEmpty())
        sql << "AND(A.CAUSALE<>:APERTURA)";
    // Loads only for the period; for the moving average every movement of the
    // stock. Either way a movement whose causal is missing does not count.
    sql << (perMovimento ? "AND(COALESCE(B.MOVIMENTAQPRESENTE,0)<>'0')" : "AND(COALESCE(B.MOVIMENTAQPRESENTE,0)>'0')")
        << "ORDER BY A.DATA,A.ID";
    QueryAux2.Close();
    QueryAux2.SetSQL(sql);
    filtro.Lega(QueryAux2);
    if (!causaleApertura.isEmpty())
        QueryAux2.ParamByName("APERTURA").SetString(causaleApertura);

    double risultato = 0;
    if (perMovimento) {
        double giacenza = quantita;
        double media = prezzo;
        // The result depends on the order of the rows, which is why the query sorts by date and
        // then by ID. A movement that leaves the stock below zero only sets the flag and keeps the
        // average as it was.
        for (QueryAux2.Open(); !QueryAux2.Eof(); QueryAux2.Next()) {
            const double q = QueryAux2.FieldByName("QTA").AsFloat();
            const double p = QueryAux2.FieldByName("PREZZO").AsFloat();
            if (giacenza + q < 0)
                negativo = true;
            else if (giacenza >= 0) {
                // With 10 in stock at 2.00, a load of 5 at 3.50 gives (17.50 + 20) / 15 = 2.50.
                // Unloads and loads of up to 0.01 leave the average unchanged; the limit also
                // keeps the divisor above zero, since the stock is not negative here.
                if (q > 0.01)
                    media = (q * p + giacenza * media) / (giacenza + q);
            } else {
                // Back to zero or above from below: the load's own price.
                media = p;
                negativo = true;
            }
            // The stock moves on in every case, even below zero, so that a later load is judged
            // against the real balance. From -4, a load of 10 at 3.00 sets the average to 3.00 and
            // the stock to 6.
            giacenza += q;
        }
        risultato = media;
    } else {
        // The opening weighs like any other load: 10 at 2.00 followed by a load of 30 at 4.00
        // gives 140 / 40 = 3.50.
        double valore = quantita * prezzo;
        for (QueryAux2.Open(); !QueryAux2.Eof(); QueryAux2.Next()) {
            const double q = QueryAux2.FieldByName("QUANTITA").AsFloat();
            quantita += q;
            valore += q * QueryAux2.FieldByName("PREZZO").AsFloat();
        }
        // A total of 0.01 or less gives price zero, which also avoids a division by zero.
        risultato = quantita <= 0.01 ? 0 : valore / quantita;
    }
    QueryAux2.Close();
    return risultato;
}

// In this mode negativo can come only from a negative opening quantity, as the loads are not
// followed one by one.
double TDataModuleMagF::PrezzoMedioPerPeriodo(const QString& magazzino, const QString& apertura, const QString& inizio,
    const QString& fine, const QString& codice, const QString& estensione, bool& negativo)
{
    return PrezzoMedio(magazzino, apertura, inizio, fine, codice, estensione, negativo, false, false);
}

double TDataModuleMagF::PrezzoMedioPerMovimento(const QString& magazzino, const QString& apertura, const QString& inizio,
    const QString& fine, const QString& codice, const QString& estensione, bool& negativo, bool ponderato)
{
    return PrezzoMedio(magazzino, apertura, inizio, fine, codice, estensione, negativo, true, ponderato);
}

// Method "1" selects the moving average; any other setting, an empty one included, falls back to
// the period average.
double TDataModuleMagF::CalcolaPrezzoMedioProdotto(const QString& magazzino, const QString& apertura, const QString& inizio,
    const QString& fine, const QString& codice, const QString& estensione, bool& negativo)
{
    negativo = false;
    QString metodo;
    ValoreTabX("MetodoCalcoloPrezzoMedio", false, metodo);
    if (metodo == "1")
        return PrezzoMedioPerMovimento(magazzino, apertura, inizio, fine, codice, estensione, negativo, false);
    return PrezzoMedioPerPeriodo(magazzino, apertura, inizio, fine, codice, estensione, negativo);
}

// Stock of an article per storage location (UBICAZIONIGIACENZE), from the
// warehouse movements of the location and the customer orders of goods kept
// there.

#include "documents/warehouse/DataModuleMagF.h"

#include <QDate>

#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

namespace {

// Goods whose location begins with the "not in a location" prefix get no row.
bool ubicazioniNonUbicato(const QString& tag, const QString& ubicazione)
{
    // startsWith is true for an empty prefix, so without the first test an unset tag would exclude
    // the locations altogether.
    return !tag.isEmpty() && ubicazione.startsWith(tag);
}

// Covers both forms of "no date": MAX over no rows returns one row holding NULL, while SELECT
// FIRST 1 returns no row. Either way the result is an invalid QDate.
QDate ubicazioniData(Query& query)
{
    return query.Eof() || query.Fields(0).IsNull() ? QDate() : query.Fields(0).AsDate();
}

// Goods move on the day of their movement: a movement dated after today
// does not count yet, as in the progressives.
const QString ubicazioniFinoAOggi = "AND(A.DATA<=:OGGI)";

// Under read committed each statement sees what is committed when it starts, so successive reads
// in one transaction may reflect different moments. With rec_version a row being changed elsewhere
// is read in its last committed version.
const QStringList ubicazioniLetturaCorrente{"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"};

double ubicazioniNumero(Query& query)
{
    return query.Eof() ? 0 : query.Fields(0).AsFloat();
}

// These names serve both as columns and as parameter names in ubicazioniScrivi. A column added
// here also needs a value bound there.
const char* const ubicazioniColonne[] = {"MAGAZZINO", "CODICEUBICAZIONE", "CODICEARTICOLO", "ESTENSIONECODICE", "QUANTITAPRESENTE",
    "QUANTITAIMPEGNATA", "DATAULTIMOCARICO", "DATAULTIMOSCARICO"};

// The write of one location's row, its values bound.
void ubicazioniScrivi(Query& query, const QString& magazzino, const QString& ubicazione, const QString& codice,
    const QString& estensione, double presente, double impegnata, const QDate& ultimoCarico, const QDate& ultimoScarico)
{
    QStringList colonne, valori;
    for (const char* colonna : ubicazioniColonne) {
        colonne << colonna;
        valori << QString(":") + colonna;
    }
    // MATCHING makes the first four columns the key: an existing row is overwritten with the new
    // totals, otherwise one is inserted. Repeating the calculation therefore does not add
    // quantities up.
    query.SetSQL(QStringList{"UPDATE OR INSERT INTO UBICAZIONIGIACENZE(" + colonne.join(",") + ")", "VALUES(" + valori.join(",") + ")",
        "MATCHING(MAGAZZINO,CODICEUBICAZIONE,CODICEARTICOLO,ESTENSIONECODICE)"});
    query.ParamByName("MAGAZZINO").SetString(magazzino);
    query.ParamByName("CODICEUBICAZIONE").SetString(ubicazione);
    query.ParamByName("CODICEARTICOLO").SetString(codice);
    // A missing extension is stored as '' in this table, and CalcoloGiacenze looks for it in that
    // form when it collects the existing rows.
    query.ParamByName("ESTENSIONECODICE").SetString(estensione.isNull() ? QString("") : estensione);
    query.ParamByName("QUANTITAPRESENTE").SetFloat(Arrotonda(presente, 2));
    query.ParamByName("QUANTITAIMPEGNATA").SetFloat(Arrotonda(impegnata, 2));
    query.ParamByName("DATAULTIMOCARICO").SetDate(ultimoCarico);
    query.ParamByName("DATAULTIMOSCARICO").SetDate(ultimoScarico);
    query.ExecQuery();
}

} // namespace

// Recalculates the article in each location found, then ends the work on IBTransaction1 for all of
// them together. Anything else pending in that transaction is committed or rolled back with it, so
// callers must not have unfinished work there.
bool TDataModuleMagF::CalcoloGiacenze(const QString& magazzino, const QString& codice, const QString& estensione)
{
    // The locations of the article's movements, and those that already have
    // a row: a location whose last movement went away is brought to zero.
    QStringList ubicazioni;
    {
        PrivateTransaction lettura(&hub_->IBDatabase1, ubicazioniLetturaCorrente);
        Query query(&hub_->IBDatabase1, &*lettura);
        // UNION removes duplicates, so a location with both movements and a row is handled once.
        // The two halves treat a missing extension differently, NULL in MOVMAG and '' in
        // UBICAZIONIGIACENZE, which is why they use separate parameters.
        query.SetSQL(QStringList{"SELECT UBICAZIONE AS CODICEUBICAZIONE FROM MOVMAG WHERE MAGAZZINO=:MAGAZZINO",
            "AND CODICEARTICOLO=:CODICE", estensione.isEmpty() ? "AND ESTENSIONECODICEART IS NULL" : "AND ESTENSIONECODICEART=:ESTENSIONE",
            "UNION", "SELECT CODICEUBICAZIONE FROM UBICAZIONIGIACENZE WHERE MAGAZZINO=:MAGAZZINO", "AND CODICEARTICOLO=:CODICE",
            "AND ESTENSIONECODICE=:ESTENSIONERIGA"});
        query.ParamByName("MAGAZZINO").SetString(magazzino);
        query.ParamByName("CODICE").SetString(codice);
        if (!estensione.isEmpty())
            query.ParamByName("ESTENSIONE").SetString(estensione);
        query.ParamByName("ESTENSIONERIGA").SetString(estensione.isNull() ? QString("") : estensione);
        for (query.Open(); !query.Eof(); query.Next())
            ubicazioni << query.FieldByName("CODICEUBICAZIONE").AsString();
    }

    bool risultato = true;
    // The first failure ends the loop, and the rollback below follows.
    for (int i = 0; i < ubicazioni.size() && risultato; ++i)
        risultato = CalcoloUbicazioneGiacenze(magazzino, ubicazioni[i], codice, estensione);
    if (risultato)
        hub_->IBTransaction1.CommitRetaining();
    else
        hub_->IBTransaction1.RollbackRetaining();
    return risultato;
}

// Computes stock, last dates and committed quantity through a private read transaction, then
// writes the row with QueryAux1. It does not commit; CalcoloGiacenze does that after the last
// location. A failed write is shown to the user and returned as false, not thrown.
bool TDataModuleMagF::CalcoloUbicazioneGiacenze(const QString& magazzino, const QString& ubicazione, const QString& codice,
    const QString& estensione)
{
    // Read what is committed now: the main transaction's snapshot would miss
    // the movements other sessions committed since it began.
    PrivateTransaction lettura(&hub_->IBDatabase1, ubicazioniLetturaCorrente);
    Query query(&hub_->IBDatabase1, &*lettura);
    const QStringList condizioni{"WHERE (A.MAGAZZINO=:MAGAZZINO)", "AND(A.CODICEARTICOLO=:CODICE)", "AND(A.UBICAZIONE=:UBICAZIONE)",
        estensione.isEmpty() ? "AND(A.ESTENSIONECODICEART IS NULL)" : "AND(A.ESTENSIONECODICEART=:ESTENSIONE)"};
    // Runs one statement on the shared query, replacing the previous one, so each result must be
    // copied out before the next call. The SQL passed in must contain the three common parameters,
    // plus ESTENSIONE when the extension is not empty.
    const auto leggi = [&](QStringList sql) {
        query.Close();
        query.SetSQL(sql);
        query.ParamByName("MAGAZZINO").SetString(magazzino);
        query.ParamByName("CODICE").SetString(codice);
        query.ParamByName("UBICAZIONE").SetString(ubicazione);
        if (!estensione.isEmpty())
            query.ParamByName("ESTENSIONE").SetString(estensione);
        // contains compares whole list elements, so the date condition must stay a separate
        // element. The orders statement lacks it and has no OGGI parameter to bind.
        if (sql.contains(ubicazioniFinoAOggi))
            query.ParamByName("OGGI").SetDate(QDate::currentDate());
        query.Open();
    };
    // The LEFT JOIN keeps movements whose causal is not found; the COALESCE calls in the sum make
    // them count as 0.
    const QStringList movimenti
        = QStringList{"FROM MOVMAG A LEFT JOIN CAUMAG1 B ON", "(A.CAUSALE=B.CODICE)"} + condizioni + QStringList{ubicazioniFinoAOggi};

    // The causal's factors decide the effect of a quantity. A movement of 10 with
    // MOVIMENTAQPRESENTE 1 and one of 4 with -1 give 6; a further 3 with only
    // MOVIMENTAQPRESCARICATA 1 is subtracted, leaving 3.
    leggi(QStringList{"SELECT SUM((A.QUANTITA*", "COALESCE(B.MOVIMENTAQPRESENTE,0))+(A.QUANTITA*",
              "COALESCE(B.MOVIMENTAQPRECARICATA,0))-(A.QUANTITA*", "COALESCE(B.MOVIMENTAQPRESCARICATA,0))) AS QTAPRES"}
        + movimenti);
    const double presente = ubicazioniNumero(query);
    // The latest dates of a load and of an unload.
    leggi(QStringList{"SELECT MAX(A.DATA)"} + movimenti + QStringList{"AND(B.MOVIMENTAQPRESENTE>0 OR B.MOVIMENTAQPRECARICATA>0)"});
    const QDate ultimoCarico = ubicazioniData(query);
    leggi(QStringList{"SELECT MAX(A.DATA)"} + movimenti + QStringList{"AND(B.MOVIMENTAQPRESENTE<0 OR B.MOVIMENTAQPRESCARICATA>0)"});
    const QDate ultimoScarico = ubicazioniData(query);
    // What is still open on an order line is ordered less fulfilled less cancelled: 10 - 6 - 1
    // leaves 3, multiplied by the causal's factor.
    QStringList ordini{"SELECT SUM((A.QUANTITAORDINATA-COALESCE(A.QUANTITAEVASA,0)-COALESCE(A.QUANTITAANNULLATA,0))*",
        "COALESCE(B.INCORDCLICONQORD,0)) AS QTA", "FROM MOVORD A LEFT JOIN CAUORD B ON", "(A.CAUSALE=B.CODICE)"};
    ordini << condizioni;
    // Order lines keep the location in another column, but the parameter name stays the same so
    // that leggi can bind it. The text searched for must match the element in condizioni exactly,
    // or indexOf returns -1 and the replacement has no valid position.
    ordini.replace(ordini.indexOf("AND(A.UBICAZIONE=:UBICAZIONE)"), "AND(A.UBICAZIONEMERCE=:UBICAZIONE)");
    ordini << "AND(B.INCORDCLICONQORD>0)";
    leggi(ordini);
    const double impegnata = ubicazioniNumero(query);
    query.Close();

    // Having no row to write counts as success, so CalcoloGiacenze goes on to the other locations.
    if (ubicazione.isEmpty() || ubicazioniNonUbicato(hub_->ValoreTabX("TagNonUbicato", false), ubicazione))
        return true;
    try {
        ubicazioniScrivi(QueryAux1, magazzino, ubicazione, codice, estensione, presente, impegnata, ultimoCarico, ultimoScarico);
        return true;
    } catch (const std::exception&) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno SQL. Ricalcolo Ubicazioni Giacenze fallito.");
        return false;
    }
}

// Does the same job wholly inside the caller's transaction, so it also sees movements that
// transaction has written but not yet committed. It leaves commit and rollback to the caller, who
// must check the result, because a failed write is reported as false.
bool TDataModuleMagF::CalcoloUbicazioneGiacenzeV2(const QString& magazzino, const QString& ubicazione, const QString& codice,
    const QString& estensione, Transaction& transazione)
{
    if (ubicazioniNonUbicato(hub_->ValoreTabX("TagNonUbicato", false), ubicazione))
        return true;
    Statement statement(&hub_->IBDatabase1, &transazione);
    // The location column tells movements from orders, and only movements get the date limit and
    // its parameter. coda goes last because it may end with ORDER BY, which must follow the
    // conditions.
    const auto leggi = [&](const QStringList& sql, const QString& colonnaUbicazione, const QStringList& coda) {
        const bool movimento = colonnaUbicazione == "A.UBICAZIONE";
        statement.Close();
        // COALESCE lets one text serve articles with and without extension: NULL and '' both match
        // an empty parameter.
        statement.SetSQL(sql + QStringList{"WHERE", "  A.MAGAZZINO=:MAGAZZINO", "  AND", "  A.CODICEARTICOLO=:CODICE", "  AND",
                                  "  COALESCE(A.ESTENSIONECODICEART,'')=:ESTENSIONE", "  AND", "  " + colonnaUbicazione + "=:UBICAZIONE"}
            + (movimento ? QStringList{"  AND", "  A.DATA<=:OGGI"} : QStringList{}) + coda);
        statement.ParamByName("MAGAZZINO").SetString(magazzino);
        statement.ParamByName("CODICE").SetString(codice);
        statement.ParamByName("ESTENSIONE").SetString(estensione.isNull() ? QString("") : estensione);
        statement.ParamByName("UBICAZIONE").SetString(ubicazione);
        if (movimento)
            statement.ParamByName("OGGI").SetDate(QDate::currentDate());
        statement.Open();
    };
    // With the INNER JOIN, movements whose causal is missing drop out of the sum and of the dates.
    const QStringList movimenti{"FROM", "  MOVMAG A", "  INNER JOIN CAUMAG1 B ON", "  A.CAUSALE=B.CODICE"};
    // Each product has its own COALESCE, since a single NULL factor would make the whole
    // expression NULL and SUM would skip that movement. With quantity 5 and factors 1, NULL and
    // NULL the result is 5.
    leggi(QStringList{"SELECT", "  SUM(", "    COALESCE(A.QUANTITA*B.MOVIMENTAQPRESENTE,0)", "    +",
              "    COALESCE(A.QUANTITA*B.MOVIMENTAQPRECARICATA,0)", "    -", "    COALESCE(A.QUANTITA*B.MOVIMENTAQPRESCARICATA,0)",
              "  ) AS QTA"}
            + movimenti,
        "A.UBICAZIONE", {});
    const double presente = ubicazioniNumero(statement);
    // Sorting downwards and taking one row gives the latest date. Rows without a date cannot come
    // first, because the limit on A.DATA already excludes them.
    leggi(QStringList{"SELECT FIRST 1", "  A.DATA"} + movimenti, "A.UBICAZIONE",
        {"  AND", "  (", "    B.MOVIMENTAQPRESENTE>0", "    OR", "    B.MOVIMENTAQPRECARICATA>0", "  )", "ORDER BY", "  A.DATA DESC"});
    const QDate ultimoCarico = ubicazioniData(statement);
    leggi(QStringList{"SELECT FIRST 1", "  A.DATA"} + movimenti, "A.UBICAZIONE",
        {"  AND", "  (", "    B.MOVIMENTAQPRESENTE<0", "    OR", "    B.MOVIMENTAQPRESCARICATA<0", "  )", "ORDER BY", "  A.DATA DESC"});
    const QDate ultimoScarico = ubicazioniData(statement);
    // The outer COALESCE turns the NULL of a sum over no open orders into 0.
    leggi(QStringList{"SELECT", "  COALESCE(", "    SUM(", "      (", "        COALESCE(A.QUANTITAORDINATA,0)", "        -",
              "        COALESCE(A.QUANTITAEVASA,0)", "        -", "        COALESCE(A.QUANTITAANNULLATA,0)", "      )", "      *",
              "      B.INCORDCLICONQORD", "    ), 0", "  ) AS QTA", "FROM", "  MOVORD A", "  INNER JOIN CAUORD B ON",
              "  A.CAUSALE=B.CODICE"},
        "A.UBICAZIONEMERCE", {"  AND", "  B.INCORDCLICONQORD>0"});
    const double impegnata = ubicazioniNumero(statement);
    // The same statement object performs the write next, so the results are already in local
    // variables before its cursor is closed and its SQL replaced.
    statement.Close();
    try {
        ubicazioniScrivi(statement, magazzino, ubicazione, codice, estensione, presente, impegnata, ultimoCarico, ultimoScarico);
        return true;
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, "Ricalcolo giacenza ubicazione fallito\r" + QString::fromUtf8(errore.what()));
        return false;
    }
}

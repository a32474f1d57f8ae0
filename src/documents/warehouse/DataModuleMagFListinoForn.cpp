// Supplier price-list rows (LISTINO of the price-list database) turned into
// articles of the company's master table, one row or a range of rows.

#include "documents/warehouse/DataModuleMagF.h"

#include <QDate>

#include "platform/db/DbError.h"
#include "session/Utilita.h"

namespace {

// A null listino marks a column the price list has no value for: listinoRiga skips it, and
// listinoInserisci must bind it from an argument instead. TIPOARTICOLO is the only such entry.
struct ListinoColonna {
    const char* anamag;
    const char* listino;
    bool numero; // "," read as the decimal point
};

// ANAMAG's columns after CODICE and ESTENSIONE, in the order of the insert,
// with the LISTINO column each takes its value from.
const ListinoColonna listinoColonne[] = {
    {"CODICE2", "CODICEART2", false},
    {"CODICE3", "CODICEART3", false},
    {"TIPOARTICOLO", nullptr, false},
    {"FORNITORE", "CODICEFORN", false},
    {"DESCRIZIONE1", "DESCRIZIONE", false},
    {"CLASSIFICAZIONE1", "CLASSIFICAZIONE1", false},
    {"CLASSIFICAZIONE2", "CLASSIFICAZIONE2", false},
    {"CLASSIFICAZIONE3", "CLASSIFICAZIONE3", false},
    {"CLASSIFICAZIONE4", "CLASSIFICAZIONE4", false},
    {"CLASSIFICAZIONE5", "CLASSIFICAZIONE5", false},
    {"CLASSIFICAZIONE6", "CLASSIFICAZIONE6", false},
    {"INFO1", "INFO1", false},
    {"INFO2", "INFO2", false},
    {"INFO3", "INFO3", false},
    {"INFO4", "INFO4", true},
    {"INFO5", "INFO5", true},
    {"INFO6", "INFO6", true},
    {"UDM", "UDM", false},
    {"CODIVA", "CODIVA", false},
    {"NOTE", "NOTE", false},
    {"PREZZOLISTINOFORNITORE", "PRLISTINO", true},
    {"SCONTO1", "SCONTO1", true},
    {"SCONTO2", "SCONTO2", true},
    {"SCONTO3", "SCONTO3", true},
    {"PREZZOACQUISTONETTO", "PRACQNETTO", true},
    {"PERCONERI", "PERCONERI", true},
    {"NETTOPIUONERI", "NETPIUONER", true},
    {"PERCRICARICOVENDITA", "PERCRICVEN", true},
    {"PREZZOVENDITA", "PREZZOVEN", true},
};

const QString listinoErrore = "Errore interno SQL. Ribaltamento articolo fallito.";

// One list row's values by column name; empty when there is no row.
QMap<QString, QString> listinoRiga(Query& query)
{
    QMap<QString, QString> riga;
    // With an empty map every later lookup gives an empty string, so an insert made from it would
    // carry NULL in all the list columns.
    if (query.Eof())
        return riga;
    // Reading through the same table that drives the insert keeps the two in step: a new pair in
    // listinoColonne is both read here and written there. The values are copied out as text, so
    // the caller may move or close the query afterwards.
    for (const ListinoColonna& colonna : listinoColonne) {
        if (colonna.listino)
            riga[colonna.listino] = query.FieldByName(colonna.listino).AsString();
    }
    // These two are kept out of listinoColonne because their origin differs: the range method
    // takes them from this map, while the single-row method gets them from its caller.
    riga["CODICE"] = query.FieldByName("CODICE").AsString();
    riga["ESTENSIONE"] = query.FieldByName("ESTENSIONE").AsString();
    return riga;
}

// The insert of one article, its values bound: a text as the list holds it
// (NULL when empty), numbers with the decimal comma read as a point.
void listinoInserisci(Query& query, const QString& id, const QString& codice, const QString& estensione,
    const QString& tipoArticolo, const QMap<QString, QString>& riga, bool conStatus)
{
    // Each column name also serves as its parameter name, so CODICE2 is filled from :CODICE2. The
    // column list and the placeholder list come from this one list and cannot differ in length or
    // order.
    QStringList colonne{"ID", "CODICE", "ESTENSIONE"};
    for (const ListinoColonna& colonna : listinoColonne)
        colonne << colonna.anamag;
    colonne << "DATACREAZIONE" << "DATAULTIMAMODIFICA";
    if (conStatus)
        colonne << "STATUS";
    QStringList valori;
    for (const QString& colonna : colonne)
        valori << ":" + colonna;
    query.Close();
    query.SetSQL(QStringList{"INSERT INTO ANAMAG (" + colonne.join(",") + ") VALUES(", valori.join(",") + ")"});
    // Numbers pass through this helper too, so a price missing from the list becomes NULL and not
    // zero.
    const auto testo = [&](const QString& nome, const QString& valore) {
        if (valore.isEmpty())
            query.ParamByName(nome).SetNull();
        else
            query.ParamByName(nome).SetString(valore);
    };
    query.ParamByName("ID").SetString(id);
    testo("CODICE", codice);
    testo("ESTENSIONE", estensione);
    testo("TIPOARTICOLO", tipoArticolo);
    // The entry without a list column is skipped because TIPOARTICOLO has just been bound from the
    // argument; going on would look up a null name.
    for (const ListinoColonna& colonna : listinoColonne) {
        if (!colonna.listino)
            continue;
        const QString valore = riga.value(colonna.listino);
        // For example "12,50" is bound as "12.50" in PRLISTINO, while a comma in DESCRIZIONE stays
        // as it is. The replacement works on a copy because replace changes the string in place.
        testo(colonna.anamag, colonna.numero ? QString(valore).replace(',', '.') : valore);
    }
    query.ParamByName("DATACREAZIONE").SetDate(QDate::currentDate());
    query.ParamByName("DATAULTIMAMODIFICA").SetDate(QDate::currentDate());
    // Type "L" gives status 2 and every other type gives 0. The parameter exists only when
    // conStatus added the column above, hence the same condition here.
    if (conStatus)
        query.ParamByName("STATUS").SetInteger(tipoArticolo == "L" ? 2 : 0);
    query.ExecQuery();
}

} // namespace

// Copies one list row under the code and type given by the caller. The article is inserted and
// committed first and the price histories follow, so a false result caused by a history still
// leaves the article stored; errore is filled here only when the insert fails.
bool TDataModuleMagF::RiversaArtListinoInAnaMag(const QString& idListino, const QString& codice, const QString& tipoArticolo,
    QString& estensione, QString& idArticolo, QString& errore)
{
    errore.clear();
    QueryListino.Close();
    QueryListino.SetSQL("SELECT * FROM LISTINO WHERE ID=:ID");
    QueryListino.ParamByName("ID").SetString(idListino);
    QueryListino.Open();
    const QMap<QString, QString> riga = listinoRiga(QueryListino);
    QueryListino.Close();

    const QString fornitore = riga.value("CODICEFORN");
    // The caller's extension has precedence. Only when it is empty is it replaced by the CASA of
    // the row's supplier, and the caller gets that value back through the reference; it stays
    // empty if the supplier has no entry in CASEFORN.
    if (estensione.isEmpty() && !fornitore.isEmpty()) {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList{"SELECT CASA FROM CASEFORN", "WHERE CODICEFORNITORE=" + ParametroCodice("FORNITORE")});
        QueryAux1.ParamByName("FORNITORE").SetString(fornitore);
        QueryAux1.Open();
        if (!QueryAux1.Eof())
            estensione = QueryAux1.FieldByName("CASA").AsString();
        QueryAux1.Close();
    }

    // The number is handed back through idArticolo before the insert is tried, so it is set even
    // when the method returns false. Callers must look at the result first.
    idArticolo = hub_->ValoreGeneratore("IDANAMAGCOUNTER");
    try {
        listinoInserisci(QueryAux1, idArticolo, codice, estensione, tipoArticolo, riga, true);
        // The commit makes the article permanent but keeps the transaction context open, so work
        // on IBTransaction1 can go on without starting it again.
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception&) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        hub_->IBTransaction1.RollbackRetaining();
        errore = listinoErrore;
        return false;
    }

    bool risultato = true;
    QString storicoVendita, storicoPubblico;
    ValoreTabX("IDListStoPrVen", false, storicoVendita);
    // An empty IDListStoPrVen switches this history off without counting as a failure.
    if (!storicoVendita.isEmpty())
        risultato = AggiornaStoricoPrezziVendita(codice, estensione, storicoVendita, riga.value("PREZZOVEN"), false);
    ValoreTabX("IDListStoPrPubl", false, storicoPubblico);
    // The public price history needs three things: no failure in the sales history, a configured
    // list, and AbilitaScoBasePrVendita equal to "1". It records the supplier's list price,
    // whereas the sales history above records PREZZOVEN.
    if (risultato && !storicoPubblico.isEmpty() && hub_->ValoreTabX("AbilitaScoBasePrVendita", false) == "1")
        risultato = AggiornaStoricoPrezziPubblico(codice, estensione, storicoPubblico, riga.value("PRLISTINO"), false);
    return risultato;
}

// Copies every list row whose ID lies between primo and ultimo, both included. Unlike the
// single-row method it takes code and extension from each row, writes no STATUS, does not look up
// the supplier's CASA and leaves the price histories alone. A range without rows returns true and
// does not touch idArticolo.
bool TDataModuleMagF::RiversaArtMulListinoInAnaMag(const QString& primo, const QString& ultimo, const QString& tipoArticolo,
    QString& idArticolo, QString& errore)
{
    errore.clear();
    bool risultato = true;
    QueryListino.Close();
    QueryListino.SetSQL("SELECT * FROM LISTINO WHERE ID>=:PRIMO AND ID<=:ULTIMO ORDER BY ID");
    QueryListino.ParamByName("PRIMO").SetString(primo);
    QueryListino.ParamByName("ULTIMO").SetString(ultimo);
    for (QueryListino.Open(); !QueryListino.Eof(); QueryListino.Next()) {
        const QMap<QString, QString> riga = listinoRiga(QueryListino);
        // Each row overwrites the number, so after the loop the caller holds the one drawn for the
        // last row.
        idArticolo = hub_->ValoreGeneratore("IDANAMAGCOUNTER");
        try {
            listinoInserisci(QueryAux1, idArticolo, riga.value("CODICE"), riga.value("ESTENSIONE"), tipoArticolo, riga, false);
        } catch (const std::exception&) {
            // The loop goes on after a failure so that each failing statement is recorded, not
            // just the first. The result stays false once set, and the rollback at the end then
            // also drops the rows that went in.
            SalvaSqlErrato("Errore.sql", QueryAux1);
            risultato = false;
            errore = listinoErrore;
        }
    }
    QueryListino.Close();
    // One failed row undoes the whole range.
    if (hub_->IBTransaction1.Active()) {
        // Nothing is committed inside the loop, so this single decision covers all the rows of the
        // range.
        if (risultato)
            hub_->IBTransaction1.CommitRetaining();
        else
            hub_->IBTransaction1.RollbackRetaining();
    }
    return risultato;
}

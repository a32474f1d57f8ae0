// Net price lists with periods of validity (LISTSCDTNET), the article
// prices that follow a new price (ANAMAG), and the sale and public price
// history of an article kept in two such lists.

#include "documents/warehouse/DataModuleMagF.h"

#include <QLocale>
#include <QPair>

#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

namespace {

// The address of one article in one list; an empty extension is "0".
const QStringList listiniIndirizzo{"WHERE (IDLISTSC=" + ParametroCodice("LISTINO") + ")",
    "AND(CODICEARTICOLO=" + ParametroCodice("CODICE") + ")", "AND(ESTCODICE=" + ParametroCodice("ESTENSIONE") + ")"};

// Both ends of a period belong to it, and a NULL end leaves that side open: a period up to 31
// January still holds on the 31st. The text starts with AND because it always follows the WHERE of
// listiniIndirizzo, and the statement that uses it must bind DATA.
const QStringList listiniValidita{"AND((DATAINIZIOVALIDITA<=:DATA)OR(DATAINIZIOVALIDITA IS NULL))",
    "AND((DATAFINEVALIDITA>=:DATA)OR(DATAFINEVALIDITA IS NULL))"};

// Binds the three parameters of listiniIndirizzo, or the same three names in the INSERT. The
// statement text must be set before this call.
void listiniLega(Query& query, const QString& codice, const QString& estensione, const QString& listino)
{
    query.ParamByName("LISTINO").SetString(listino);
    query.ParamByName("CODICE").SetString(codice);
    query.ParamByName("ESTENSIONE").SetString(estensione.isEmpty() ? QString("0") : estensione);
}

// A price text as the list takes it: every "," read as the decimal point.
// False when it is not a number (the statement would have failed on it).
bool listiniPrezzo(const QString& testo, double& prezzo)
{
    // An empty text counts as a price of zero, not as an error.
    if (testo.isEmpty()) {
        prezzo = 0;
        return true;
    }
    bool ok = false;
    // The C locale makes the result independent of the user's settings. "12,50" becomes 12.5,
    // while "1.234,50" becomes "1.234.50" and is refused, so thousands separators are not
    // accepted.
    prezzo = QLocale::c().toDouble(QString(testo).replace(',', '.'), &ok);
    return ok;
}

// The article row of master prices; NULL extension for none.
QString listiniAnamagIndirizzo(const QString& estensione)
{
    // An equality test never matches a NULL column, so an article without extension needs IS NULL.
    // The ESTENSIONE parameter then does not exist in the text, and listiniAnamagLega follows the
    // same test.
    return "WHERE (CODICE=" + ParametroCodice("CODICE") + ")"
        + (estensione.isEmpty() ? QString(" AND(ESTENSIONE IS NULL)") : " AND(ESTENSIONE=" + ParametroCodice("ESTENSIONE") + ")");
}

// Must get the same extension that built the text with listiniAnamagIndirizzo, or the parameters
// bound here and those in the statement no longer agree.
void listiniAnamagLega(Query& query, const QString& codice, const QString& estensione)
{
    query.ParamByName("CODICE").SetString(codice);
    if (!estensione.isEmpty())
        query.ParamByName("ESTENSIONE").SetString(estensione);
}

// 100 less 10 percent gives 90. A discount of zero or below leaves the value as it is.
double listiniMenoSconto(double valore, double sconto)
{
    return sconto > 0 ? valore * (100 - sconto) / 100 : valore;
}

// 80 plus 25 percent gives 100. A percentage of zero or below leaves the value as it is, so a
// negative markup does not lower a price.
double listiniPiuPercentuale(double valore, double percentuale)
{
    return percentuale > 0 ? valore * (100 + percentuale) / 100 : valore;
}

// The markup is a percentage of the cost, not of the sale price: sale 100 on cost 80 gives 25. A
// cost of practically zero gives 0 and avoids the division.
double listiniRicarico(double vendita, double costo)
{
    return costo <= 0.0000001 ? 0 : (vendita - costo) * 100 / costo;
}

} // namespace

// ---------------------------------------------------------------- price lists

double TDataModuleMagF::PrezzoDaListSc(const QString& codice, const QString& estensione, const QString& listino, const QDate& data)
{
    // Where periods overlap, the descending order lets the one with the latest start win. Zero
    // stands both for no period on that date and for a price of zero, and the callers that compare
    // with "0" treat the two alike.
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT PREZZO FROM LISTSCDTNET"} + listiniIndirizzo + listiniValidita
        + QStringList{"ORDER BY DATAINIZIOVALIDITA DESC"});
    listiniLega(QueryAux1, codice, estensione, listino);
    QueryAux1.ParamByName("DATA").SetDate(data);
    QueryAux1.Open();
    const double prezzo = QueryAux1.Eof() ? 0 : QueryAux1.Fields(0).AsFloat();
    QueryAux1.Close();
    return prezzo;
}

// Inserts one period and leaves the commit to the caller. False means that the price text was no
// number or the statement failed, and the statement is then saved to Errore.sql.
bool TDataModuleMagF::SettaPrezzoInListSc(const QString& codice, const QString& estensione, const QString& listino,
    const QString& prezzo, const QString& inizio, const QString& fine)
{
    const QDate dataInizio = StrToDate(inizio);
    // An empty end is not parsed but becomes a null QDate.
    const QDate dataFine = fine.isEmpty() ? QDate() : StrToDate(fine);
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"INSERT INTO LISTSCDTNET (IDLISTSC,CODICEARTICOLO,ESTCODICE,",
        "PREZZO,DATAINIZIOVALIDITA,DATAFINEVALIDITA,QUANTITASCAGLIONE)",
        "VALUES(" + ParametroCodice("LISTINO") + "," + ParametroCodice("CODICE") + "," + ParametroCodice("ESTENSIONE") + ",",
        ":PREZZO,:INIZIO,:FINE,0)"});
    listiniLega(QueryAux1, codice, estensione, listino);
    QueryAux1.ParamByName("INIZIO").SetDate(dataInizio);
    QueryAux1.ParamByName("FINE").SetDate(dataFine);
    double valore = 0;
    try {
        // Thrown inside the try so that an unreadable price takes the same path as a failed
        // INSERT: statement saved, false returned.
        if (!listiniPrezzo(prezzo, valore))
            throw ConvertError("'" + prezzo + "' is not a valid floating point value");
        QueryAux1.ParamByName("PREZZO").SetFloat(valore);
        QueryAux1.ExecQuery();
        return true;
    } catch (const std::exception&) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        return false;
    }
}

// Proposes the day before the next period begins, so that a new one does not run into it: if the
// next starts on 10 March, the proposal is 9 March. The ascending order puts the nearest later
// start first. With no later period, fine stays empty.
void TDataModuleMagF::ProponiDataFineValiditaListSc(const QString& codice, const QString& estensione, const QString& listino,
    const QDate& data, QString& fine)
{
    fine.clear();
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT DATAINIZIOVALIDITA FROM LISTSCDTNET"} + listiniIndirizzo
        + QStringList{"AND(DATAINIZIOVALIDITA>:DATA)", "ORDER BY DATAINIZIOVALIDITA"});
    listiniLega(QueryAux1, codice, estensione, listino);
    QueryAux1.ParamByName("DATA").SetDate(data);
    QueryAux1.Open();
    if (!QueryAux1.Eof() && !QueryAux1.Fields(0).IsNull())
        fine = DateToStr(QueryAux1.Fields(0).AsDate().addDays(-1));
    QueryAux1.Close();
}

// Gives the start of the period in force on the date. The text is empty when no period applies and
// also when the period found has no start date.
void TDataModuleMagF::VerificaDataInizioValiditaListSc(const QString& codice, const QString& estensione, const QString& listino,
    const QDate& data, QString& inizio)
{
    inizio.clear();
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT DATAINIZIOVALIDITA FROM LISTSCDTNET"} + listiniIndirizzo + listiniValidita);
    listiniLega(QueryAux1, codice, estensione, listino);
    QueryAux1.ParamByName("DATA").SetDate(data);
    QueryAux1.Open();
    if (!QueryAux1.Eof() && !QueryAux1.Fields(0).IsNull())
        inizio = DateToStr(QueryAux1.Fields(0).AsDate());
    QueryAux1.Close();
}

// Two dates with different roles: riferimento selects what is in force, nuovaFine is the end
// written to it. An UPDATE that finds no row is no error in SQL, so true does not prove that a
// period was closed. The caller commits.
bool TDataModuleMagF::SettaDataFineValiditaListSc(const QString& codice, const QString& estensione, const QString& listino,
    const QDate& riferimento, const QDate& nuovaFine)
{
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"UPDATE LISTSCDTNET SET", "DATAFINEVALIDITA=:FINE"} + listiniIndirizzo + listiniValidita);
    listiniLega(QueryAux1, codice, estensione, listino);
    QueryAux1.ParamByName("FINE").SetDate(nuovaFine);
    QueryAux1.ParamByName("DATA").SetDate(riferimento);
    try {
        QueryAux1.ExecQuery();
        return true;
    } catch (const std::exception&) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        return false;
    }
}

// Works on the period that starts exactly on inizio. An empty price or the text "0" deletes that
// row; another spelling of zero, such as "0,00", is stored as a price of 0. The caller commits.
bool TDataModuleMagF::ModificaPrezzoInListSc(const QString& codice, const QString& estensione, const QString& listino,
    const QString& prezzo, const QDate& inizio)
{
    const bool elimina = prezzo.isEmpty() || prezzo == "0";
    QueryAux1.Close();
    QueryAux1.SetSQL((elimina ? QStringList{"DELETE FROM LISTSCDTNET"} : QStringList{"UPDATE LISTSCDTNET SET", "PREZZO=:PREZZO"})
        + listiniIndirizzo + QStringList{"AND(DATAINIZIOVALIDITA=:INIZIO)"});
    listiniLega(QueryAux1, codice, estensione, listino);
    QueryAux1.ParamByName("INIZIO").SetDate(inizio);
    try {
        // The DELETE text has no PREZZO parameter, so the price is parsed and bound for the UPDATE
        // alone.
        if (!elimina) {
            double valore = 0;
            if (!listiniPrezzo(prezzo, valore))
                throw ConvertError("'" + prezzo + "' is not a valid floating point value");
            QueryAux1.ParamByName("PREZZO").SetFloat(valore);
        }
        QueryAux1.ExecQuery();
        return true;
    } catch (const std::exception&) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        return false;
    }
}

// Brings list and article into line, with the list taking precedence. If the list has no price
// today, a positive prezzo opens a period from today. If it has one that differs, the article
// takes the list's price: with 12 in the list and "10" passed, ANAMAG is updated from 12. Equal
// prices change nothing.
bool TDataModuleMagF::SincStorico(const QString& codice, const QString& estensione, const QString& prezzo, const QString& listino,
    bool commit, bool pubblico)
{
    const QDate oggi = QDate::currentDate();
    const QString corrente = FloatToStr(PrezzoDaListSc(codice, estensione, listino, oggi));
    QString fine;
    // The end is needed just for the insertion below, which happens under the same condition.
    if (corrente == "0")
        ProponiDataFineValiditaListSc(codice, estensione, listino, oggi, fine);
    bool risultato = true;
    if (corrente == "0" && !prezzo.isEmpty() && StrToFloat(prezzo) > 0.0000001)
        risultato = SettaPrezzoInListSc(codice, estensione, listino, prezzo, DateToStr(oggi), fine);
    // The comparison is between texts, so the same amount written differently, such as "12,50"
    // against the output of FloatToStr, counts as a difference and the article is updated again
    // from the list.
    if (risultato && corrente != "0" && corrente != prezzo)
        risultato = pubblico ? RiassegnaPrezzoListinoForn(codice, estensione, corrente)
                             : RiassegnaPrezzoVendita(codice, estensione, corrente);
    if (risultato && commit && hub_->IBTransaction1.Active())
        hub_->IBTransaction1.CommitRetaining();
    return risultato;
}

// Here a price found in the list goes to the article through RiassegnaPrezzoVendita, which keeps
// the cost and recalculates the markup.
bool TDataModuleMagF::SincStoricoVendita(const QString& codice, const QString& estensione, const QString& prezzo,
    const QString& listino, bool commit)
{
    return SincStorico(codice, estensione, prezzo, listino, commit, false);
}

// Here a price found in the list goes to the article through RiassegnaPrezzoListinoForn, which
// recalculates net price, cost, markup and sale price from it.
bool TDataModuleMagF::SincStoricoPubbl(const QString& codice, const QString& estensione, const QString& prezzo,
    const QString& listino, bool commit)
{
    return SincStorico(codice, estensione, prezzo, listino, commit, true);
}

// ---------------------------------------------------------------- article prices

bool TDataModuleMagF::RiassegnaPrezzoVendita(const QString& codice, const QString& estensione, const QString& prezzo)
{
    // Reads the cost first because the markup written with the new sale price depends on it: cost
    // 80 and sale 100 store a markup of 25. No commit is made here.
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT NETTOPIUONERI FROM ANAMAG " + listiniAnamagIndirizzo(estensione));
    listiniAnamagLega(QueryAux1, codice, estensione);
    QueryAux1.Open();
    const double vendita = StrToFloatDef(prezzo, 0);
    const double costo = QueryAux1.Eof() ? 0 : QueryAux1.Fields(0).AsFloat();
    QueryAux1.Close();

    // The cost is written back with the value just read, so the three columns stay consistent with
    // one another.
    QueryAux1.SetSQL(QStringList{"UPDATE ANAMAG SET", "NETTOPIUONERI=:COSTO,", "PERCRICARICOVENDITA=:RICARICO,", "PREZZOVENDITA=:VENDITA",
        listiniAnamagIndirizzo(estensione)});
    listiniAnamagLega(QueryAux1, codice, estensione);
    QueryAux1.ParamByName("COSTO").SetFloat(costo);
    QueryAux1.ParamByName("RICARICO").SetFloat(listiniRicarico(vendita, costo));
    QueryAux1.ParamByName("VENDITA").SetFloat(vendita);
    try {
        QueryAux1.ExecQuery();
        return true;
    } catch (const std::exception&) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        return false;
    }
}

// Recalculates the article from a new supplier list price: discounts give the net price, charges
// give the cost, and from there comes the sale price. A list price of 100 with discounts 10, 5 and
// 0 gives 90, then 85.5. Charges of 10 percent make the cost 94.05, and a markup of 20 makes the
// sale price 112.86, unless discounts of the base band apply.
bool TDataModuleMagF::RiassegnaPrezzoListinoForn(const QString& codice, const QString& estensione, const QString& prezzoListino)
{
    const double listino = StrToFloatDef(prezzoListino, 0);
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT * FROM ANAMAG " + listiniAnamagIndirizzo(estensione));
    listiniAnamagLega(QueryAux1, codice, estensione);
    QueryAux1.Open();
    // The stored values serve as defaults: whatever the calculation below cannot derive is written
    // back as it was.
    double vecchioRicarico = 0, s1 = 0, s2 = 0, s3 = 0, netto = 0, oneri = 0, costo = 0, ricaricoVendita = 0, vendita = 0;
    if (!QueryAux1.Eof()) {
        vecchioRicarico = QueryAux1.FieldByName("PERCRICARICOVENDITA").AsFloat();
        s1 = QueryAux1.FieldByName("SCONTO1").AsFloat();
        s2 = QueryAux1.FieldByName("SCONTO2").AsFloat();
        s3 = QueryAux1.FieldByName("SCONTO3").AsFloat();
        netto = QueryAux1.FieldByName("PREZZOACQUISTONETTO").AsFloat();
        oneri = QueryAux1.FieldByName("PERCONERI").AsFloat();
        costo = QueryAux1.FieldByName("NETTOPIUONERI").AsFloat();
        ricaricoVendita = vecchioRicarico;
        vendita = QueryAux1.FieldByName("PREZZOVENDITA").AsFloat();
    }
    QueryAux1.Close();

    // The purchase chain: each step only from an input above zero.
    const auto catena = [](double base, double a, double b, double c, double& ultimo) {
        // The discounts follow one another, each on the result of the one before, so 10 and 5 make
        // 14.5 percent, not 15. If the base or either of the first two results is not above zero,
        // ultimo keeps the value it came with.
        const double passo1 = base > 0 ? listiniMenoSconto(base, a) : 0;
        const double passo2 = passo1 > 0 ? listiniMenoSconto(passo1, b) : 0;
        if (passo2 > 0)
            ultimo = listiniMenoSconto(passo2, c);
    };
    catena(listino, s1, s2, s3, netto);
    // With a list price of zero, netto is still the stored one, and the cost is then worked out
    // from that. Without a net price the stored cost stays.
    if (netto > 0)
        costo = listiniPiuPercentuale(netto, oneri);

    bool risultato = true;
    // Runs one UPDATE on the article row. A failure is saved and remembered in risultato, but the
    // updates after it are still tried, so false can mean that some columns were changed. Whoever
    // calls the method decides on the commit.
    const auto aggiorna = [&](const QStringList& assegnazioni, const QList<QPair<QString, double>>& valori) {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList{"UPDATE ANAMAG SET"} + assegnazioni + QStringList{listiniAnamagIndirizzo(estensione)});
        listiniAnamagLega(QueryAux1, codice, estensione);
        for (const auto& [nome, valore] : valori)
            QueryAux1.ParamByName(nome).SetFloat(valore);
        try {
            QueryAux1.ExecQuery();
        } catch (const std::exception&) {
            SalvaSqlErrato("Errore.sql", QueryAux1);
            risultato = false;
        }
    };
    aggiorna({"PREZZOLISTINOFORNITORE=:LISTINO,", "NETTOPIUONERI=:COSTO,", "PREZZOACQUISTONETTO=:NETTO"},
        {{"LISTINO", listino}, {"COSTO", costo}, {"NETTO", netto}});

    // The base band's discounts turn the list price, taken as the public
    // price, into the sale price.
    double b1 = 0, b2 = 0, b3 = 0;
    // Discounts are optional here: if the procedure fails, returns no row or answers -1 as
    // PREZZOSCONTATO, they stay zero and the sale price comes from the cost. A failure at this
    // point does not turn the result to false.
    try {
        QueryAux1.Close();
        QueryAux1.SetSQL("SELECT p.* FROM TROVAPREZZICONSCONTI(:FASCIA, :CODICE, :ESTENSIONE, 1, 'NOW') p");
        QueryAux1.ParamByName("FASCIA").SetString(hub_->ValoreTabX("IDFasciaScoBase", false));
        QueryAux1.ParamByName("CODICE").SetString(codice);
        // The procedure gets "0" for an empty extension, as the price lists do, whereas ANAMAG has
        // NULL there.
        QueryAux1.ParamByName("ESTENSIONE").SetString(estensione.isEmpty() ? QString("0") : estensione);
        QueryAux1.Open();
        if (!QueryAux1.Eof() && QueryAux1.FieldByName("PREZZOSCONTATO").AsFloat() != -1) {
            b1 = QueryAux1.FieldByName("SCONTOUNO").AsFloat();
            b2 = QueryAux1.FieldByName("SCONTODUE").AsFloat();
            b3 = QueryAux1.FieldByName("SCONTOTRE").AsFloat();
        }
        QueryAux1.Close();
    } catch (const std::exception&) {
        QueryAux1.Close();
        b1 = b2 = b3 = 0;
    }
    // The direction of the calculation depends on the discounts. With at least one, the sale price
    // comes from the list price and the markup follows: list 100 less 20 percent is 80, which on a
    // cost of 64 is a markup of 25. Without any, the stored markup is applied to the cost.
    if (b1 > 0 || b2 > 0 || b3 > 0) {
        catena(listino, b1, b2, b3, vendita);
        ricaricoVendita = listiniRicarico(vendita, costo);
        // The markup is written only when it has changed, which saves an UPDATE.
        if (ricaricoVendita != vecchioRicarico)
            aggiorna({"PERCRICARICOVENDITA=:RICARICO"}, {{"RICARICO", ricaricoVendita}});
    } else if (costo > 0) {
        vendita = listiniPiuPercentuale(costo, ricaricoVendita);
    }
    // Reached in every case. With neither discounts nor a cost, it writes back the sale price that
    // was read.
    aggiorna({"PREZZOVENDITA=:VENDITA"}, {{"VENDITA", vendita}});
    return risultato;
}

// ---------------------------------------------------------------- price history

void TDataModuleMagF::CommitSeAttiva(bool risultato)
{
    // CommitRetaining makes the changes permanent but keeps the transaction open for the work that
    // follows. After a failed step nothing is committed, and nothing is rolled back here either.
    if (risultato && hub_->IBTransaction1.Active())
        hub_->IBTransaction1.CommitRetaining();
}

// Ends the period in force yesterday and opens a new one today, up to the day before the next. On
// 15 March, with one period since 1 March and another from 1 April, the old one ends on 14 March
// and the new one runs from 15 to 31 March. The article row is not touched.
bool TDataModuleMagF::NuovoPeriodoStorico(const QString& codice, const QString& estensione, const QString& listino,
    const QString& prezzo, const QString& inizioInVigore, const QString& erroreChiusura, const QString& erroreInserimento)
{
    const QDate oggi = QDate::currentDate();
    // Closing must come before the insertion: the UPDATE addresses whatever is in force today, and
    // would otherwise also end the new row yesterday. An empty start means there is nothing to
    // close.
    if (!inizioInVigore.isEmpty() && !SettaDataFineValiditaListSc(codice, estensione, listino, oggi, oggi.addDays(-1))) {
        Dialogs().ShowMessage(MessageKind::Error, erroreChiusura);
        return false;
    }
    QString fine;
    ProponiDataFineValiditaListSc(codice, estensione, listino, oggi, fine);
    if (!SettaPrezzoInListSc(codice, estensione, listino, prezzo, DateToStr(oggi), fine)) {
        Dialogs().ShowMessage(MessageKind::Error, erroreInserimento);
        return false;
    }
    // One commit covers both the closing and the insertion. The error paths return before it.
    hub_->IBTransaction1.CommitRetaining();
    return true;
}

namespace {
const QString listiniChiusuraVendita = "Errore interno durante il settaggio della data fine validità per il prezzo vendita in vigore";
const QString listiniInserimentoVendita = "Errore interno durante l'inserimento del prezzo vendita nel listino";
const QString listiniRiassegnazione = "Errore interno durante la riassegnazione del prezzo vendita";
} // namespace

// Common frame of the price history methods. Normally a new price opens a new period. When the
// period in force began today, closing it yesterday would make it end before its start, so
// passoDiOggi decides instead. That function returns an empty text for success, or the error
// message to show.
bool TDataModuleMagF::StoricoPrezzo(const QString& codice, const QString& estensione, const QString& listino,
    const QString& prezzo, const QString& erroreChiusura, const QString& erroreInserimento,
    const std::function<QString()>& passoDiOggi)
{
    const QDate oggi = QDate::currentDate();
    QString inizio;
    VerificaDataInizioValiditaListSc(codice, estensione, listino, oggi, inizio);
    // Both sides come from DateToStr, so comparing the texts compares the days.
    if (inizio != DateToStr(oggi))
        return NuovoPeriodoStorico(codice, estensione, listino, prezzo, inizio, erroreChiusura, erroreInserimento);
    const QString errore = passoDiOggi();
    if (!errore.isEmpty())
        Dialogs().ShowMessage(MessageKind::Error, errore);
    CommitSeAttiva(errore.isEmpty());
    return errore.isEmpty();
}

// For a period begun today the user may choose, if chiedi is set. A yes changes the price in the
// list. A no, or no question at all, keeps the list and gives its price to the article, so that
// prezzo is dropped.
bool TDataModuleMagF::AggiornaStoricoPrezziVendita(const QString& codice, const QString& estensione, const QString& listino,
    const QString& prezzo, bool chiedi)
{
    return StoricoPrezzo(codice, estensione, listino, prezzo, listiniChiusuraVendita, listiniInserimentoVendita, [&] {
        const QDate oggi = QDate::currentDate();
        const QString prezzoListino = FloatToStr(PrezzoDaListSc(codice, estensione, listino, oggi));
        if (chiedi
            && Dialogs().Confirm("Nel listino è già presente il prezzo vendita " + prezzoListino + " con data inizio validità "
                + DateToStr(oggi) + ". Confermi cambio prezzo?"))
            return ModificaPrezzoInListSc(codice, estensione, listino, prezzo, oggi) ? QString() : listiniInserimentoVendita;
        return RiassegnaPrezzoVendita(codice, estensione, prezzoListino) ? QString() : listiniRiassegnazione;
    });
}

// Replaces the price of a period begun today without asking. Through ModificaPrezzoInListSc, an
// empty price or "0" removes that period from the list.
bool TDataModuleMagF::AggiornaStoricoPrezziVenditaForza(const QString& codice, const QString& estensione, const QString& listino,
    const QString& prezzo)
{
    return StoricoPrezzo(codice, estensione, listino, prezzo, listiniChiusuraVendita, listiniInserimentoVendita, [&] {
        return ModificaPrezzoInListSc(codice, estensione, listino, prezzo, QDate::currentDate()) ? QString()
                                                                                               : listiniInserimentoVendita;
    });
}

// When the period in force began today, the list stays unchanged and the article row takes the
// price passed in, not the one in the list.
bool TDataModuleMagF::AssegnaStoricoPrezziVendita(const QString& codice, const QString& estensione, const QString& listino,
    const QString& prezzo)
{
    return StoricoPrezzo(codice, estensione, listino, prezzo, listiniChiusuraVendita, listiniInserimentoVendita, [&] {
        return RiassegnaPrezzoVendita(codice, estensione, prezzo) ? QString() : listiniRiassegnazione;
    });
}

bool TDataModuleMagF::AggiornaStoricoPrezziPubblico(const QString& codice, const QString& estensione, const QString& listino,
    const QString& prezzo, bool cambiaOggi)
{
    const QString erroreInserimento = "Errore interno durante l'inserimento del prezzo al pubblico nel listino";
    return StoricoPrezzo(codice, estensione, listino, prezzo,
        "Errore interno durante il settaggio della data fine validità per il prezzo al pubblico in vigore", erroreInserimento, [&] {
            // With cambiaOggi false, a period begun today keeps its price and the call still
            // counts as successful.
            return !cambiaOggi || ModificaPrezzoInListSc(codice, estensione, listino, prezzo, QDate::currentDate())
                ? QString()
                : erroreInserimento;
        });
}

// Just fills a gap in the list: a positive price opens a period from today if none with a price is
// in force. Unlike SincStoricoPubbl it leaves the article row alone, even when the list holds a
// different price.
bool TDataModuleMagF::SincStoricoPubblico(const QString& codice, const QString& estensione, const QString& prezzo,
    const QString& listino, bool commit)
{
    const QDate oggi = QDate::currentDate();
    bool risultato = true;
    if (FloatToStr(PrezzoDaListSc(codice, estensione, listino, oggi)) == "0") {
        QString fine;
        ProponiDataFineValiditaListSc(codice, estensione, listino, oggi, fine);
        if (!prezzo.isEmpty() && StrToFloat(prezzo) > 0.0000001)
            risultato = SettaPrezzoInListSc(codice, estensione, listino, prezzo, DateToStr(oggi), fine);
    }
    if (risultato && commit && hub_->IBTransaction1.Active())
        hub_->IBTransaction1.CommitRetaining();
    return risultato;
}

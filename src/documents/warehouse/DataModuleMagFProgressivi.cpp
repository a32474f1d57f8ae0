// Stock progressives of an article (PROGMAG) recomputed from the warehouse
// and order movements, and the look-ups they are built from.

#include "documents/warehouse/DataModuleMagF.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

#include "documents/warehouse/ProgFiltro.h"
#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "session/Utilita.h"

namespace {

// How long a recalculation goes on meeting other sessions' work on its row.
constexpr int progAttesaRigaAltruiMs = 30000;

// The extension condition of a table whose column is named otherwise.
QString progEstensione(const QString& colonna, const QString& estensione)
{
    // In SQL an equality with NULL is never true, so a missing extension needs its own test. That
    // form has no parameter, and therefore every caller binds ESTENSIONE only when the extension
    // is not empty.
    return estensione.isEmpty() ? "AND(" + colonna + " IS NULL)" : "AND(" + colonna + "=:ESTENSIONE)";
}

// The empty progressives row of an article, its values bound.
void progInserisci(Query& query, const QString& id, const QString& magazzino, const QString& apertura, const QString& codice,
    const QString& estensione)
{
    // Only prepares the statement; the caller executes it. The quantities are left out because an
    // update that follows fills them in.
    query.SetSQL(QStringList{"INSERT INTO PROGMAG (ID,MAGAZZINO,IDAPERTURA,CODICE,", "ESTENSIONE) VALUES(", ":ID,", ":MAGAZZINO,",
        ":APERTURA,", ":CODICE,", ":ESTENSIONE)"});
    query.ParamByName("ID").SetString(id);
    query.ParamByName("MAGAZZINO").SetString(magazzino);
    query.ParamByName("APERTURA").SetString(apertura);
    query.ParamByName("CODICE").SetString(codice);
    // A null variant stores NULL for an empty extension, the form that progEstensione searches
    // for. An empty string here would make the row impossible to find again.
    query.ParamByName("ESTENSIONE").SetValue(estensione.isEmpty() ? QVariant() : QVariant(estensione));
}

// A date as the module writes it; empty for none.
QString progTestoData(const Field& campo)
{
    // The look-ups below use MAX, which yields NULL when nothing matches; the empty text is how
    // they tell their callers that there is no date.
    return campo.IsNull() ? QString() : DateToStr(campo.AsDate());
}

} // namespace

// Start of the period, tried in order: the date given by the caller, no date at all for opening
// "0", then the date recorded for the opening. An unknown opening also gives an invalid date, so
// callers must be ready for one.
QDate TDataModuleMagF::InizioPeriodo(const QString& magazzino, const QString& apertura, const QString& inizio)
{
    if (!inizio.isEmpty())
        return StrToDate(inizio);
    if (apertura == "0")
        return {};
    Transazione2.Restart();
    QueryAux2.Close();
    QueryAux2.SetSQL(QStringList{"SELECT DATAAPERTURA", "FROM APERTUREMAG", "WHERE (MAGAZZINO=:MAGAZZINO)", "AND(IDAPERTURA=:APERTURA)"});
    QueryAux2.ParamByName("MAGAZZINO").SetString(magazzino);
    QueryAux2.ParamByName("APERTURA").SetString(apertura);
    QueryAux2.Open();
    const QDate data = QueryAux2.Eof() ? QDate() : QueryAux2.FieldByName("DATAAPERTURA").AsDate();
    QueryAux2.Close();
    return data;
}

QDate TDataModuleMagF::FineMovimenti(const QDate& fine)
{
    // Movements dated in the future do not count yet, so an end date after today is brought back
    // to today.
    return std::min(fine, QDate::currentDate());
}

// Stock on hand as the sum of each quantity times the factor of its causal. A load of 10 with
// factor 1 and an unload of 4 with factor -1 leave 6; a missing causal or factor counts as zero.
double TDataModuleMagF::CalcolaQuantitaPresente(const QString& magazzino, const QString& apertura, const QString& inizio,
    const QString& fine, const QString& codice, const QString& estensione)
{
    ProgFiltro filtro{magazzino, codice, estensione, {}, InizioPeriodo(magazzino, apertura, inizio), FineMovimenti(StrToDate(fine))};
    // The closing causal has to be in the filter before Righe writes the conditions, and Lega must
    // be called on the same filter so that the parameters match them.
    ValoreTabX("CausaleChiusura", false, filtro.chiusura);
    QueryAux2.Close();
    QueryAux2.SetSQL(QStringList{"SELECT SUM(A.QUANTITA*", "COALESCE(B.MOVIMENTAQPRESENTE,0)) AS QTAPRES",
                         "FROM MOVMAG A LEFT JOIN CAUMAG1 B ON", "(A.CAUSALE=B.CODICE)"}
        + filtro.Righe());
    filtro.Lega(QueryAux2);
    QueryAux2.Open();
    const double quantita = QueryAux2.FieldByName("QTAPRES").AsFloat();
    QueryAux2.Close();
    return quantita;
}

// Splits the movements of the period into their kinds in a single pass. Each causal carries one
// factor per total, so the same movement can feed several totals or none.
void TDataModuleMagF::CalcoloQtaDaMovMag(const QString& magazzino, const QString& apertura, const QString& inizio,
    const QString& fine, const QString& codice, const QString& estensione, double& acquistata, double& venduta,
    double& altriCarichi, double& altriScarichi, double& precaricata, double& prescaricata, double& difettosa)
{
    acquistata = venduta = altriCarichi = altriScarichi = difettosa = 0;
    ProgFiltro filtro{magazzino, codice, estensione, {}, {}, {}};
    ValoreTabX("CausaleChiusura", false, filtro.chiusura);
    filtro.inizio = InizioPeriodo(magazzino, apertura, inizio);
    filtro.fine = FineMovimenti(StrToDate(fine));

    // An opening may carry defective pieces that no movement of the period shows, so they are read
    // from its progressives row. If there is no row yet, the total starts from zero.
    if (apertura != "0") {
        // The defective stock the opening started with.
        QueryAux2.Close();
        QueryAux2.SetSQL(QStringList{"SELECT COALESCE(GIACENZAINIZIALEDIF,0) AS GIAC_INI_DIF", "FROM PROGMAG",
            "WHERE (MAGAZZINO=:MAGAZZINO)", "AND(IDAPERTURA=:APERTURA)", "AND(CODICE=:CODICE)", progEstensione("ESTENSIONE", estensione)});
        QueryAux2.ParamByName("MAGAZZINO").SetString(magazzino);
        QueryAux2.ParamByName("APERTURA").SetString(apertura);
        QueryAux2.ParamByName("CODICE").SetString(codice);
        if (!estensione.isEmpty())
            QueryAux2.ParamByName("ESTENSIONE").SetString(estensione);
        QueryAux2.Open();
        if (!QueryAux2.Eof())
            difettosa = QueryAux2.FieldByName("GIAC_INI_DIF").AsFloat();
        QueryAux2.Close();
    }

    // A product with a null factor is null and SUM skips it, so movements whose causal is missing
    // add nothing here either.
    QueryAux2.SetSQL(QStringList{"SELECT SUM(A.QUANTITA*B.MOVIMENTAQACQUISTATA) AS QTAACQ,",
                         "SUM(A.QUANTITA*B.MOVIMENTAQVENDUTA) AS QTAVEN,", "SUM(A.QUANTITA*B.MOVIMENTAQALTRICARICHI) AS QTAALTRICAR,",
                         "SUM(A.QUANTITA*B.MOVIMENTAQALTRISCARICHI) AS QTAALTRISCA", ",SUM(A.QUANTITA*B.MOVIMENTAQPRECARICATA) AS QTAPRECAR,",
                         "SUM(A.QUANTITA*B.MOVIMENTAQPRESCARICATA) AS QTAPRESCAR", ",SUM(A.QUANTITA*B.MOVIMENTAQDIFETTOSA) AS QTADIFETT",
                         "FROM MOVMAG A LEFT JOIN CAUMAG1 B ON", "(A.CAUSALE=B.CODICE)"}
        + filtro.Righe());
    filtro.Lega(QueryAux2);
    QueryAux2.Open();
    acquistata = QueryAux2.FieldByName("QTAACQ").AsFloat();
    venduta = QueryAux2.FieldByName("QTAVEN").AsFloat();
    altriCarichi = QueryAux2.FieldByName("QTAALTRICAR").AsFloat();
    altriScarichi = QueryAux2.FieldByName("QTAALTRISCA").AsFloat();
    precaricata = QueryAux2.FieldByName("QTAPRECAR").AsFloat();
    prescaricata = QueryAux2.FieldByName("QTAPRESCAR").AsFloat();
    // Added to the initial stock read above, unlike the other totals, which are simply assigned: 3
    // defective at the opening and a movement total of -1 give 2.
    difettosa += QueryAux2.FieldByName("QTADIFETT").AsFloat();
    QueryAux2.Close();
}

// Quantities still open on supplier and customer orders. The opening and the start date are
// ignored on purpose of the signature: the parameters are unnamed, and orders count from 1990
// because an old one may still be open.
void TDataModuleMagF::CalcoloQtaDaMovOrd(const QString& magazzino, const QString&, const QString&, const QString& fine,
    const QString& codice, const QString& estensione, double& ordiniFor, double& ordiniCli, double& noEcommerceFor,
    double& noEcommerceCli)
{
    ordiniFor = ordiniCli = noEcommerceFor = noEcommerceCli = 0;
    // The end date is not brought back to today here, unlike in the movement totals, so orders
    // dated ahead count up to the requested end.
    const ProgFiltro filtro{magazzino, codice, estensione, {}, QDate(1990, 1, 1), StrToDate(fine), false};
    // What is still to be delivered on an order row: 10 ordered, 4 fulfilled and 1 cancelled leave
    // 5. Each term is defaulted to zero because a single null would make the whole difference
    // null.
    const QString residuo = "(COALESCE(A.QUANTITAORDINATA,0)-COALESCE(A.QUANTITAEVASA,0)-COALESCE(A.QUANTITAANNULLATA,0))";
    QueryAux2.Close();
    // NOECOMMERCE acts as a multiplier: a row with 5 open pieces and the value 1 adds 5 both to
    // the plain total and to the QNOECOMMERCE one, while with 0 it adds to the plain total only.
    QueryAux2.SetSQL(QStringList{"SELECT SUM(" + residuo + "*B.INCORDFORCONQORD) AS QTAACQ,",
                         "SUM(" + residuo + "*B.INCORDCLICONQORD) AS QTAVEN,",
                         "SUM(" + residuo + "*COALESCE(A.NOECOMMERCE,0)*COALESCE(B.INCORDFORCONQORD,0)) AS QNOECOMMERCEFOR,",
                         "SUM(" + residuo + "*COALESCE(A.NOECOMMERCE,0)*COALESCE(B.INCORDCLICONQORD,0)) AS QNOECOMMERCECLI",
                         "FROM MOVORD A LEFT JOIN CAUORD B ON", "(A.CAUSALE=B.CODICE)"}
        + filtro.Righe());
    filtro.Lega(QueryAux2);
    QueryAux2.Open();
    ordiniFor = QueryAux2.FieldByName("QTAACQ").AsFloat();
    ordiniCli = QueryAux2.FieldByName("QTAVEN").AsFloat();
    noEcommerceFor = QueryAux2.FieldByName("QNOECOMMERCEFOR").AsFloat();
    noEcommerceCli = QueryAux2.FieldByName("QNOECOMMERCECLI").AsFloat();
    QueryAux2.Close();
}

// Looks at the article's whole history in the warehouse, not at the period being recalculated, and
// stops at today. Which movements count as sales is decided by the causal's AGGIORNADATAULTIMAVEND
// mark.
void TDataModuleMagF::TrovaUltimaDataVendita(const QString& magazzino, const QString& codice, const QString& estensione, QString& data)
{
    data.clear();
    Transazione2.Restart();
    QueryAux2.Close();
    QueryAux2.SetSQL(QStringList{"SELECT MAX(DATA) AS ULTIMADATAVENDITA", "FROM MOVMAG", "WHERE CAUSALE IN", "(SELECT CODICE FROM CAUMAG1",
        "WHERE AGGIORNADATAULTIMAVEND='1')", "AND(MAGAZZINO=:MAGAZZINO)", "AND(CODICEARTICOLO=:CODICE)", "AND(DATA<=:OGGI)",
        progEstensione("ESTENSIONECODICEART", estensione)});
    QueryAux2.ParamByName("MAGAZZINO").SetString(magazzino);
    QueryAux2.ParamByName("CODICE").SetString(codice);
    if (!estensione.isEmpty())
        QueryAux2.ParamByName("ESTENSIONE").SetString(estensione);
    QueryAux2.ParamByName("OGGI").SetDate(QDate::currentDate());
    QueryAux2.Open();
    // MAX without grouping returns one row in any case, so the null test in progTestoData replaces
    // an end-of-data test.
    data = progTestoData(QueryAux2.FieldByName("ULTIMADATAVENDITA"));
    QueryAux2.Close();
}

// The purchase date is that of the referenced document, not of the movement.
void TDataModuleMagF::TrovaUltimaDataAcquisto(const QString& magazzino, const QString& codice, const QString& estensione, QString& data)
{
    data.clear();
    Transazione2.Restart();
    QueryAux2.Close();
    // The limit to today applies to the movement's own date, whereas the maximum is taken over
    // RIFDATADOC; the two can differ for the same row.
    QueryAux2.SetSQL(QStringList{"SELECT MAX(RIFDATADOC) AS ULTIMADATAACQUISTO", "FROM MOVMAG", "WHERE CAUSALE IN",
        "(SELECT CODICE FROM CAUMAG1", "WHERE AGGIORNADATAULTIMOACQ='1')", "AND (MAGAZZINO=:MAGAZZINO)", "AND(CODICEARTICOLO=:CODICE)", "AND(DATA<=:OGGI)",
        progEstensione("ESTENSIONECODICEART", estensione)});
    QueryAux2.ParamByName("MAGAZZINO").SetString(magazzino);
    QueryAux2.ParamByName("CODICE").SetString(codice);
    if (!estensione.isEmpty())
        QueryAux2.ParamByName("ESTENSIONE").SetString(estensione);
    QueryAux2.ParamByName("OGGI").SetDate(QDate::currentDate());
    QueryAux2.Open();
    data = progTestoData(QueryAux2.FieldByName("ULTIMADATAACQUISTO"));
    QueryAux2.Close();
}

// The price on the highest document row of the last purchase date.
double TDataModuleMagF::TrovaUltimoPrezzoAcquisto(const QString& magazzino, const QString& codice, const QString& estensione,
    const QString& dataUltimoAcquisto)
{
    // No purchase date means no purchase to take a price from, and the price is then zero.
    if (dataUltimoAcquisto.isEmpty())
        return 0;
    const QDate data = StrToDate(dataUltimoAcquisto);
    Transazione2.Restart();
    QueryAux2.Close();
    // Grouping removes repeated pairs of price and document row, and the descending order puts the
    // highest row first, the only one read. With row 1 at 4.00 and row 3 at 4.20 the result is
    // 4.20.
    QueryAux2.SetSQL(QStringList{"SELECT PREZZO FROM MOVMAG", "WHERE CAUSALE IN", "(SELECT CODICE FROM CAUMAG1",
        "WHERE AGGIORNAULTIMOPACQ='1')", "AND (MAGAZZINO=:MAGAZZINO)", "AND(CODICEARTICOLO=:CODICE)", "AND(DATA<=:OGGI)",
        progEstensione("ESTENSIONECODICEART", estensione), "AND(RIFDATADOC=:DATA)", "GROUP BY PREZZO,RIFNRIGADOC",
        "ORDER BY RIFNRIGADOC DESC"});
    QueryAux2.ParamByName("MAGAZZINO").SetString(magazzino);
    QueryAux2.ParamByName("CODICE").SetString(codice);
    if (!estensione.isEmpty())
        QueryAux2.ParamByName("ESTENSIONE").SetString(estensione);
    QueryAux2.ParamByName("DATA").SetDate(data);
    QueryAux2.ParamByName("OGGI").SetDate(QDate::currentDate());
    QueryAux2.Open();
    // The causals are selected by AGGIORNAULTIMOPACQ, a different mark from the one behind the
    // purchase date, so a date may exist without any price row; the result is zero in that case.
    const double prezzo = QueryAux2.Eof() ? 0 : QueryAux2.FieldByName("PREZZO").AsFloat();
    QueryAux2.Close();
    return prezzo;
}

// The location the article had in the latest earlier opening of the warehouse.
void TDataModuleMagF::RecuperaUbicazione(const QString& magazzino, const QString& apertura, const QString& inizio,
    const QString& codice, const QString& estensione, QString& ubicazione)
{
    ubicazione.clear();
    const QDate dal = InizioPeriodo(magazzino, apertura, inizio);
    Transazione2.Restart();
    QueryAux2.Close();
    // Rows without a location are left out, so the search passes over openings where none was
    // recorded and reaches the latest one that has it.
    QueryAux2.SetSQL(QStringList{"SELECT A.UBICAZIONE,B.DATAAPERTURA", "FROM PROGMAG A LEFT JOIN APERTUREMAG B ON",
        "(A.MAGAZZINO=B.MAGAZZINO)", "AND(A.IDAPERTURA=B.IDAPERTURA)", "WHERE (A.MAGAZZINO=:MAGAZZINO)", "AND(A.CODICE=:CODICE)",
        progEstensione("A.ESTENSIONE", estensione), "AND(A.UBICAZIONE IS NOT NULL)"});
    // The limit keeps out the current opening and later ones. Without a valid start every opening
    // qualifies and the most recent wins. The SQL has to be complete before the parameters are
    // bound, hence the second test of dal further down.
    if (dal.isValid())
        QueryAux2.SQL() << "AND(B.DATAAPERTURA<:INIZIO)";
    QueryAux2.SQL() << "ORDER BY B.DATAAPERTURA DESC";
    QueryAux2.ParamByName("MAGAZZINO").SetString(magazzino);
    QueryAux2.ParamByName("CODICE").SetString(codice);
    if (!estensione.isEmpty())
        QueryAux2.ParamByName("ESTENSIONE").SetString(estensione);
    if (dal.isValid())
        QueryAux2.ParamByName("INIZIO").SetDate(dal);
    QueryAux2.Open();
    if (!QueryAux2.Eof())
        ubicazione = QueryAux2.FieldByName("UBICAZIONE").AsString();
    QueryAux2.Close();
}

// Builds an operation's name from the template stored with the causal, putting the document's
// number and date in place of the two markers. An unknown causal leaves the name empty, and the
// replacements then have nothing to change.
void TDataModuleMagF::ComponiNomeOperazione(const QString& causale, const QString& numeroDoc, const QString& dataDoc, QString& nome)
{
    nome.clear();
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT NOMEOPERAZIONE FROM CAUMAG1 WHERE CODICE=" + ParametroCodice("CODICE"));
    QueryAux1.ParamByName("CODICE").SetString(causale);
    QueryAux1.Open();
    if (!QueryAux1.Eof())
        nome = QueryAux1.Fields(0).AsString();
    QueryAux1.Close();
    nome.replace("<RifNumDoc>", numeroDoc);
    nome.replace("<RifDataDoc>", dataDoc);
}

// Recomputes one article's progressives row, creating it if needed. It writes on the caller's
// transaction as long as the row is within its reach, otherwise in a private one. In both cases it
// ends by committing or rolling back the caller's transaction, so other work pending on that
// transaction shares the outcome.
bool TDataModuleMagF::RicalcoloProgMagV3(const QString& magazzino, const QString& apertura, const QString& inizio,
    const QString& fine, const QString& codice, const QString& estensione, QString& errore, Transaction& transazione)
{
    errore.clear();
    bool negativo = false;
    bool ubicazioneVuota = false;
    Statement statement(&hub_->IBDatabase1, &transazione);
    // Records the statement and sets the message only; whoever calls it must also set risultato to
    // false, or the method would commit and report success.
    const auto fallito = [&](const Query& query) {
        SalvaSqlErrato("Errore.sql", query);
        errore = "Errore interno SQL. Ricalcolo fallito.";
    };

    Transazione2.Restart();
    QueryAux2.Close();
    QueryAux2.SetSQL(QStringList{"SELECT ID,UBICAZIONE FROM PROGMAG", "WHERE (MAGAZZINO=:MAGAZZINO)", "AND(IDAPERTURA=:APERTURA)",
        "AND(CODICE=:CODICE)", progEstensione("ESTENSIONE", estensione)});
    QueryAux2.ParamByName("MAGAZZINO").SetString(magazzino);
    QueryAux2.ParamByName("APERTURA").SetString(apertura);
    QueryAux2.ParamByName("CODICE").SetString(codice);
    if (!estensione.isEmpty())
        QueryAux2.ParamByName("ESTENSIONE").SetString(estensione);
    QueryAux2.Open();
    // An id still empty after the look-up is the sign that the row has to be created.
    QString id;
    if (!QueryAux2.Eof()) {
        id = QueryAux2.FieldByName("ID").AsString();
        ubicazioneVuota = QueryAux2.FieldByName("UBICAZIONE").AsString().isEmpty();
    }
    QueryAux2.Close();

    // Set when the article's row belongs to another session's work: inserted
    // by it (pending or committed after this transaction's snapshot) or
    // otherwise out of this transaction's reach. The values then go to that
    // row, in a transaction of their own.
    bool rigaAltrui = false;
    bool risultato = true;
    // Runs the statement on the caller's transaction; true when it ran. A
    // conflict with another session's row sets rigaAltrui, any other failure
    // is reported and fails the recalculation.
    const auto esegui = [&](bool duplicatoAltrui) {
        try {
            statement.ExecQuery();
            return true;
        } catch (const DbError& e) {
            // A duplicate key points to another session's row only when inserting, which is why
            // the caller says whether to read it that way. For the update it counts as an ordinary
            // failure.
            if (e.IsLockConflict() || (duplicatoAltrui && e.IsDuplicateKey())) {
                rigaAltrui = true;
                return false;
            }
        } catch (const std::exception&) {
        }
        // Reached by database errors that are not conflicts, which drop out of the first handler,
        // and by every other standard exception.
        fallito(statement);
        risultato = false;
        return false;
    };
    if (id.isEmpty()) {
        // The number is kept beyond this insert: if another session's row gets in the way, the
        // private transaction may still use it for a second attempt.
        id = hub_->ValoreGeneratore("IDPROGMAGCOUNTER");
        progInserisci(statement, id, magazzino, apertura, codice, estensione);
        // The returned value is not needed, because the outcome is carried by risultato and
        // rigaAltrui, both tested below.
        esegui(true);
    }

    // The values are computed also when the insert met another session's row, since they are then
    // written to that row.
    if (risultato) {
        const double presente = CalcolaQuantitaPresente(magazzino, apertura, inizio, fine, codice, estensione);
        double acquistata, venduta, altriCarichi, altriScarichi, precaricata, prescaricata, difettosa;
        CalcoloQtaDaMovMag(magazzino, apertura, inizio, fine, codice, estensione, acquistata, venduta, altriCarichi, altriScarichi,
            precaricata, prescaricata, difettosa);
        double ordiniFor, ordiniCli, noEcommerceFor, noEcommerceCli;
        CalcoloQtaDaMovOrd(magazzino, apertura, inizio, fine, codice, estensione, ordiniFor, ordiniCli, noEcommerceFor, noEcommerceCli);
        QString ultimaVendita, ultimoAcquisto;
        TrovaUltimaDataVendita(magazzino, codice, estensione, ultimaVendita);
        TrovaUltimaDataAcquisto(magazzino, codice, estensione, ultimoAcquisto);
        // Must follow the purchase date look-up, whose result selects the document the price is
        // read from.
        const double ultimoPrezzo = TrovaUltimoPrezzoAcquisto(magazzino, codice, estensione, ultimoAcquisto);
        // Both clear the flag first: the one written is the weighted average's.
        const double prezzoMedio = CalcolaPrezzoMedioProdotto(magazzino, apertura, inizio, fine, codice, estensione, negativo);
        const double ponderato = PrezzoMedioPerMovimento(magazzino, apertura, inizio, fine, codice, estensione, negativo, true);
        QString ubicazione;
        // A location already on the row is never replaced: the earlier openings are searched only
        // when the existing row has none and RecuperoUbicazioni is "1".
        if (ubicazioneVuota && hub_->ValoreTabX("RecuperoUbicazioni", false) == "1")
            RecuperaUbicazione(magazzino, apertura, inizio, codice, estensione, ubicazione);

        // Each value rounded to what its column holds.
        const struct {
            // Used both as the column's name and as the parameter's name, so the text of the
            // update and its binding stay aligned through this one table.
            const char* colonna;
            double valore;
            int decimali;
        } valori[] = {
            {"QUANTITAPRESENTE", presente, 2}, {"QACQUISTATA", acquistata, 2}, {"QVENDUTA", venduta, 2},
            {"QALTRICARICHI", altriCarichi, 2}, {"QALTRISCARICHI", altriScarichi, 2}, {"QPRECARICATA", precaricata, 2},
            {"QPRESCARICATA", prescaricata, 2}, {"QUANTITADIFETT", difettosa, 2}, {"ORDINICLI", ordiniCli, 2},
            {"ORDINIFOR", ordiniFor, 2}, {"ULTIMOPREZZOACQUISTO", ultimoPrezzo, 3}, {"PREZZOMEDIO", prezzoMedio, 3},
            {"PREZZOMEDIOPONDERATO", ponderato, 2}, {"QNOECOMMERCECLI", noEcommerceCli, 2},
            {"QNOECOMMERCEFOR", noEcommerceFor, 2},
        };
        // The SET list is put together once and shared by all the updates below; each adds its own
        // WHERE.
        QStringList assegnazioni{"UPDATE PROGMAG SET"};
        for (const auto& v : valori)
            assegnazioni << QString("%1=:%1,").arg(v.colonna);
        // Every piece before STATUSNEGATIVITA ends with a comma and that one does not, so it
        // closes the list. The optional location therefore brings its comma in front.
        assegnazioni << "ULTIMADATAACQUISTO=:ULTIMADATAACQUISTO," << "ULTIMADATAVENDITA=:ULTIMADATAVENDITA,"
                     << QString("STATUSNEGATIVITA='%1'").arg(negativo ? 1 : 0);
        if (!ubicazione.isEmpty())
            assegnazioni << ",UBICAZIONE=:UBICAZIONE";
        // Binds the SET parameters only, and the caller binds those of its WHERE. It has to run
        // after SetSQL, and the test on ubicazione repeats the one that added the column, so no
        // parameter is bound that the text lacks.
        const auto lega = [&](Query& query) {
            for (const auto& v : valori)
                query.ParamByName(v.colonna).SetFloat(Arrotonda(v.valore, v.decimali));
            query.ParamByName("ULTIMADATAACQUISTO").SetDate(ultimoAcquisto.isEmpty() ? QDate() : StrToDate(ultimoAcquisto));
            query.ParamByName("ULTIMADATAVENDITA").SetDate(ultimaVendita.isEmpty() ? QDate() : StrToDate(ultimaVendita));
            if (!ubicazione.isEmpty())
                query.ParamByName("UBICAZIONE").SetString(ubicazione);
        };

        // Skipped when the insert has already met another session's row: the id drawn here was not
        // stored, so an update by ID would find nothing.
        if (!rigaAltrui) {
            statement.SetSQL(assegnazioni + QStringList{"WHERE (ID=:ID)"});
            lega(statement);
            statement.ParamByName("ID").SetString(id);
            // A row committed by another session after this transaction
            // began is out of its sight: the update reaches nothing.
            if (esegui(false))
                rigaAltrui = statement.RowsAffected() == 0;
        }
        // An ordinary failure skips this part; only a row out of reach is worth a second way of
        // writing.
        if (risultato && rigaAltrui) {
            // Read committed and waiting: the other session's row is seen as
            // soon as its work is committed, and updated instead of a second
            // row being added. Sessions writing the row at the same moment
            // meet as update conflicts or deadlocks: the loser starts again
            // in a fresh transaction, which sees the winner's row, until a
            // time limit. A session that keeps its row pending longer makes
            // the recalculation fail, reported, rather than hang.
            const QDeadlineTimer scadenza(progAttesaRigaAltruiMs);
            // Success and final failures leave through break, and only a lock conflict with time
            // left comes round again. The limit is tested after a failed attempt, not during it,
            // so an attempt begun at 29 seconds can still spend up to 30 more waiting on a lock.
            for (;;) {
                // With rec_version a read takes the latest committed version of a row instead of
                // stopping at a pending one. The wait option makes a write queue behind the other
                // session, and the lock timeout, in seconds, bounds that wait.
                PrivateTransaction propria(&hub_->IBDatabase1,
                    {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_wait", "isc_tpb_lock_timeout=30", "isc_tpb_write"});
                Statement altrui(&hub_->IBDatabase1, &*propria);
                const auto aggiornaChiave = [&] {
                    // The row is addressed by warehouse, opening, code and extension rather than
                    // by ID, because a row inserted by another session carries a number this one
                    // does not know.
                    altrui.SetSQL(assegnazioni + QStringList{"WHERE (MAGAZZINO=:MAGAZZINO)", "AND(IDAPERTURA=:APERTURA)",
                                                     "AND(CODICE=:CODICE)", progEstensione("ESTENSIONE", estensione)});
                    lega(altrui);
                    altrui.ParamByName("MAGAZZINO").SetString(magazzino);
                    altrui.ParamByName("APERTURA").SetString(apertura);
                    altrui.ParamByName("CODICE").SetString(codice);
                    if (!estensione.isEmpty())
                        altrui.ParamByName("ESTENSIONE").SetString(estensione);
                    altrui.ExecQuery();
                    // Zero rows means that no committed row with this key is visible yet, which
                    // sends the caller on to the insert.
                    return altrui.RowsAffected() > 0;
                };
                try {
                    if (!aggiornaChiave()) {
                        // No committed row: the other session's insert is still
                        // pending, or was given up. Adding ours waits for it; when
                        // it has been committed meanwhile, that row is updated.
                        try {
                            // Uses the number already drawn. If the insert goes through, the row
                            // belongs to this transaction and can be filled by ID straight away,
                            // with the same statement object given a new text.
                            progInserisci(altrui, id, magazzino, apertura, codice, estensione);
                            altrui.ExecQuery();
                            altrui.SetSQL(assegnazioni + QStringList{"WHERE (ID=:ID)"});
                            lega(altrui);
                            altrui.ParamByName("ID").SetString(id);
                            altrui.ExecQuery();
                        } catch (const DbError& e) {
                            // A duplicate key means the other session has committed its row in the
                            // meantime, so the update by key is tried once more. If that still
                            // reaches nothing, the error is thrown again and the outer handler,
                            // finding no lock conflict, ends with a failure.
                            if (!e.IsDuplicateKey() || !aggiornaChiave())
                                throw;
                        }
                    }
                    // From here the values are permanent, whatever happens afterwards to the
                    // caller's transaction.
                    propria->Commit();
                    break;
                } catch (const DbError& e) {
                    // A conflict with time left falls through to the pause and a new attempt.
                    // Anything else, or an expired limit, is final and is reported with the
                    // statement that failed.
                    if (!e.IsLockConflict() || scadenza.hasExpired()) {
                        fallito(altrui);
                        risultato = false;
                        break;
                    }
                } catch (const std::exception&) {
                    fallito(altrui);
                    risultato = false;
                    break;
                }
                // Of varying length, so that the sessions do not meet again.
                QThread::msleep(1 + QRandomGenerator::global()->bounded(20));
            }
        }
    }

    // Needed even when the values were written by the private transaction: the caller's one is
    // still open and may hold pending work. Both calls keep its context, so the caller can
    // continue on it.
    if (risultato)
        transazione.CommitRetaining();
    else
        transazione.RollbackRetaining();
    return risultato;
}

// Adds the recalculation of the serials to that of the progressives when AbilitaSerialiKit is "2".
// The progressives are already committed by then, so a failure of the serials returns false
// without undoing them.
bool TDataModuleMagF::RicalcoloProgMagTr(const QString& magazzino, const QString& apertura, const QString& inizio,
    const QString& fine, const QString& codice, const QString& estensione, QString& errore, Transaction& transazione)
{
    if (!RicalcoloProgMagV3(magazzino, apertura, inizio, fine, codice, estensione, errore, transazione))
        return false;
    if (hub_->ValoreTabX("AbilitaSerialiKit", false) != "2")
        return true;
    // An exception is turned into the error text, so the caller learns of a failed serial
    // recalculation in one way only, through the result and errore.
    try {
        if (RicalcolaSerialiArticolo(codice, estensione))
            return true;
        errore = "Ricalcolo seriali fallito";
    } catch (const std::exception& e) {
        errore = QString::fromUtf8(e.what());
    }
    return false;
}

// Runs on the shared IBTransaction1, so whatever is pending there is committed or rolled back
// together with the recalculation. A caller that must keep its work apart passes its own
// transaction to RicalcoloProgMagTr.
bool TDataModuleMagF::RicalcoloProgMag(const QString& magazzino, const QString& apertura, const QString& inizio,
    const QString& fine, const QString& codice, const QString& estensione, QString& errore)
{
    return RicalcoloProgMagTr(magazzino, apertura, inizio, fine, codice, estensione, errore, hub_->IBTransaction1);
}

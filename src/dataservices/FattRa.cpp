/*
 * Computes and stores the withholding tax records of supplier invoices in FATTRA, with their
 * ENASARCO contribution. CalcolaImporti fills the derived amounts and dates of a record in memory,
 * using the deadline functions and the contributions already stored for the supplier. Salva writes
 * the record as it stands without recomputing, so after a change of the inputs the calculation
 * must come first. Reads use short transactions of their own, while writes use the caller's
 * transaction and commit it while keeping it open.
 */
#include "dataservices/FattRa.h"

#include <cmath>
#include <stdexcept>

#include "dataservices/DataModuleContabF.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"

namespace {

// To the cent, halves to the even cent. Dividing the whole cents gives the
// double nearest to the decimal amount (20020 / 100 is 200.2, where
// 20020 * 0.01 is not).
double FattRaCentesimi(double valore)
{
    // The even rule comes from the default rounding mode, which nearbyint follows: 0.125 gives
    // 0.12 and 0.375 gives 0.38.
    return std::nearbyint(valore / 0.01) / 100;
}

// Amounts are money: they are compared in whole cents, however each came
// out in binary.
qint64 FattRaInCentesimi(double valore)
{
    // Here halves go away from zero, unlike in FattRaCentesimi, so this serves for comparing and
    // not for producing amounts. 0.1 + 0.2 and 0.3 differ in binary but both give 30.
    return std::llround(valore * 100);
}

bool FattRaUguali(double a, double b)
{
    return FattRaInCentesimi(a) == FattRaInCentesimi(b);
}

// A stored amount takes the computed one when it has none, or when it
// differs and (asked) the user agrees.
void FattRaRicalcola(double& memorizzato, double calcolato, bool chiedi, const QString& domanda)
{
    // The order of the tests keeps the question for real differences. A stored 0 takes the
    // computed value unasked; a stored 100 against a computed 120 is replaced at once without
    // chiedi, and with it only after a yes.
    if (FattRaUguali(memorizzato, 0)
        || (!FattRaUguali(memorizzato, calcolato) && (!chiedi || Dialogs().Confirm(domanda))))
        memorizzato = calcolato;
}

QVariant FattRaData(const QDate& data)
{
    // An invalid date becomes an empty variant, so that a missing date is not passed on as a date.
    return data.isValid() ? QVariant(data) : QVariant();
}

} // namespace

TRitenuteAcconto::TRitenuteAcconto(TDataModuleContabF& contab)
    : contab_(contab)
{
}

QDate TRitenuteAcconto::CalcolaDataScadenzaVersamento(const QDate& data)
{
    // The deadline is the 16th of the month after the payment, whatever the day: 31 January gives
    // 16 February, and 10 December gives 16 January of the next year.
    const QDate dopo = QDate(data.year(), data.month(), 1).addMonths(1);
    return QDate(dopo.year(), dopo.month(), 16);
}

QDate TRitenuteAcconto::CalcolaScadenzaEnasarco(const QDate& data)
{
    // Quarters count from 0. The first three give 20 May, 20 August and 20 November of the same
    // year (5 + 3 * 2 = 11 for July to September); the last one falls on 20 February of the next
    // year.
    const int trimestre = (data.month() - 1) / 3;
    if (trimestre == 3)
        return QDate(data.year() + 1, 2, 20);
    return QDate(data.year(), 5 + 3 * trimestre, 20);
}

// Adds up the contributions of the supplier's other records whose deadline falls in the calendar
// year of this invoice's date.
double TRitenuteAcconto::EnasarcoGiaDovuto(const TFattRa& fattura)
{
    const int anno = fattura.DataFattura.year();
    Database& database = contab_.Hub().IBDatabase1;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(database, 0);
    Query query(&database, transazione.get());
    // Records with a stored deadline are chosen by its year. Those without one are taken from two
    // invoice years, because an invoice of the last quarter falls due in the following year; the
    // loop then decides.
    query.SetSQL({"SELECT", "  DATAFATTURA,", "  PERCRITENUTA,", "  SCADENZAENASARCO,", "  IMPORTOENASARCO", "FROM", "  FATTRA",
        "WHERE", "  FORNITORE=:FORNITORE", "  AND", "  (", "    (", "      SCADENZAENASARCO IS NOT NULL", "      AND",
        "      EXTRACT(YEAR FROM SCADENZAENASARCO)=:ANNO", "    )", "    OR", "    (", "      SCADENZAENASARCO IS NULL",
        "      AND", "      EXTRACT(YEAR FROM DATAFATTURA)>=:ANNOPRIMA", "      AND", "      EXTRACT(YEAR FROM DATAFATTURA)<=:ANNO",
        "    )", "  )", "  AND", "  ID<>:ID", "ORDER BY", "  DATAFATTURA"});
    query.ParamByName("FORNITORE").SetString(fattura.Fornitore);
    query.ParamByName("ANNO").SetInteger(anno);
    query.ParamByName("ANNOPRIMA").SetInteger(anno - 1);
    // Leaves out the record being calculated, whose stored amount would otherwise be counted on
    // top of its new one.
    query.ParamByName("ID").SetInteger(fattura.ID);
    double dovuto = 0;
    for (query.Open(); !query.Eof(); query.Next()) {
        const bool conScadenza = !query.FieldByName("SCADENZAENASARCO").IsNull();
        // A stored deadline has already passed the year test in the query. Without one it is
        // derived: for 2023, an invoice of 10 November 2022 counts, one of 10 November 2023 does
        // not.
        if (conScadenza || CalcolaScadenzaEnasarco(query.FieldByName("DATAFATTURA").AsDate()).year() == anno)
            dovuto += query.FieldByName("IMPORTOENASARCO").AsFloat();
    }
    query.Close();
    transazione->Rollback();
    return dovuto;
}

// Changes the record in place, and the order matters as each amount builds on the ones before.
// With fees of 1000, VAT of 220, 50 percent taxable and a rate of 20, the taxable amount is 500,
// the tax 100, the net 900 and the sum to pay 1120.
void TRitenuteAcconto::CalcolaImporti(TFattRa& fattura, bool chiedi)
{
    fattura.TotaleFattura = fattura.Compensi + fattura.Iva + fattura.Rimborsi;
    fattura.ImponibileIrpef = fattura.PercDaAssaRitenuta != 0
        ? FattRaCentesimi((fattura.Compensi - fattura.AltreSommeNonSogg) / 100 * fattura.PercDaAssaRitenuta)
        : 0;
    FattRaRicalcola(fattura.ImportoRitenuta, FattRaCentesimi(fattura.ImponibileIrpef / 100 * fattura.PercRitenuta), chiedi,
        "Attenzione: l'importo della ritenuta calcolato è diverso dal valore memorizzato. Ricalcolo l'importo memorizzato?");
    // Starts from the tax kept in the record, not from the computed one: if the user refused the
    // new value, net and sum to pay still agree with the stored tax.
    fattura.CompensoNetto = fattura.Compensi - fattura.ImportoRitenuta;
    fattura.ImportoDaPagare = fattura.CompensoNetto + fattura.Iva + fattura.Rimborsi;
    fattura.DataScadenzaVers =
        fattura.DataPagamento.isValid() ? CalcolaDataScadenzaVersamento(fattura.DataPagamento) : QDate();
    // A zero percentage clears the deadline. A deadline already present is kept, even if it
    // differs from the one the invoice date would give.
    if (fattura.PercEnasarco == 0)
        fattura.ScadenzaEnasarco = QDate();
    else if (!fattura.ScadenzaEnasarco.isValid() && fattura.DataFattura.isValid())
        fattura.ScadenzaEnasarco = CalcolaScadenzaEnasarco(fattura.DataFattura);

    const double dovuto = EnasarcoGiaDovuto(fattura);
    double enasarco = FattRaCentesimi(fattura.Compensi / 100 * fattura.PercEnasarco);

    Database& database = contab_.Hub().IBDatabase1;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(database, 0);
    Query query(&database, transazione.get());
    query.SetSQL({"SELECT", "  B.CODICE,", "  B.MAXIMPENASARCO", "FROM", "  FORNRA A", "  LEFT JOIN CAURITA B ON",
        "  A.CAUSALERITENUTA=B.CODICE", "WHERE", "  A.CODICE=:FORNITORE"});
    query.ParamByName("FORNITORE").SetString(fattura.Fornitore);
    query.Open();
    // The ceiling is unknown in two cases: the supplier gives no row, or the left join finds no
    // matching CAURITA row and leaves CODICE null.
    const bool massimaleNoto = !query.Eof() && !query.FieldByName("CODICE").IsNull();
    const double massimale = massimaleNoto ? query.FieldByName("MAXIMPENASARCO").AsFloat() : 0;
    query.Close();
    transazione->Rollback();

    if (massimaleNoto) {
        // Reaching the ceiling exactly is allowed, hence the comparison in whole cents. With a
        // ceiling of 1000, 950 already due and 80 computed, 50 remain; if 1100 were already due,
        // the maximum with 0 prevents a negative contribution.
        if (FattRaInCentesimi(dovuto + enasarco) > FattRaInCentesimi(massimale)) {
            Dialogs().ShowMessage(MessageKind::Warning,
                "Attenzione: massimale ENASARCO superato. Verrà impostato un importo ENASARCO pari alla parte restante");
            enasarco = std::max(FattRaCentesimi(massimale - dovuto), 0.0);
        }
        FattRaRicalcola(fattura.ImportoEnasarco, enasarco, chiedi,
            "Attenzione: l'importo ENASARCO calcolato è diverso dal valore memorizzato. Ricalcolo l'importo memorizzato?");
        // Tests the amount kept after the question, not the computed one. The percentage goes to
        // zero with it, and on a later calculation that also clears the deadline.
        if (FattRaUguali(fattura.ImportoEnasarco, 0))
            fattura.PercEnasarco = 0;
    } else if (!FattRaUguali(fattura.ImportoEnasarco, 0)) {
        // Without a ceiling the amount is set to zero whatever chiedi says. A record already at
        // zero gets no message.
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: impossibile determinare massimale ENASARCO. Verrà impostato importo ENASARCO a zero");
        fattura.ImportoEnasarco = 0;
    }
}

void TRitenuteAcconto::Salva(TFattRa& fattura, Transaction& transazione)
{
    try {
        // ID 0 means a record not yet stored. The new ID goes into the caller's record before the
        // write, so saving it again after a failure uses the same one.
        if (fattura.ID == 0)
            fattura.ID = contab_.Hub().ValoreGeneratore("IDFATTRACOUNTER").toInt();
        Query statement(&contab_.Hub().IBDatabase1, &transazione);
        // With no MATCHING clause, Firebird looks for the existing row by the table's primary key.
        statement.SetSQL({"UPDATE OR INSERT INTO FATTRA(", "ID,", "DATAFATTURA,", "NUMEROFATTURA,", "FORNITORE,", "RATA,",
            "COMPENSI,", "IVA,", "RIMBORSI,", "TOTALEFATTURA,", "ALTRESOMMENONSOGG,", "PERCDAASSARITENUTA,",
            "IMPONIBILEIRPEF,", "PERCRITENUTA,", "IMPORTORITENUTA,", "COMPENSONETTO,", "IMPORTODAPAGARE,",
            "DATAPAGAMENTO,", "DATASCADENZAVERS,", "PERCENSARCO,", "IMPORTOENASARCO,", "SCADENZAENASARCO,",
            "GIRORITENUTA", ")", "VALUES(", ":ID,", ":DATAFATTURA,", ":NUMEROFATTURA,", ":FORNITORE,", ":RATA,",
            ":COMPENSI,", ":IVA,", ":RIMBORSI,", ":TOTALEFATTURA,", ":ALTRESOMMENONSOGG,", ":PERCDAASSARITENUTA,",
            ":IMPONIBILEIRPEF,", ":PERCRITENUTA,", ":IMPORTORITENUTA,", ":COMPENSONETTO,", ":IMPORTODAPAGARE,",
            ":DATAPAGAMENTO,", ":DATASCADENZAVERS,", ":PERCENSARCO,", ":IMPORTOENASARCO,", ":SCADENZAENASARCO,",
            ":GIRORITENUTA", ")"});
        statement.ParamByName("ID").SetInteger(fattura.ID);
        statement.ParamByName("DATAFATTURA").SetValue(FattRaData(fattura.DataFattura));
        statement.ParamByName("NUMEROFATTURA").SetString(fattura.NumeroFattura);
        statement.ParamByName("FORNITORE").SetString(fattura.Fornitore);
        statement.ParamByName("RATA").SetInteger(fattura.Rata);
        // Each name must equal a placeholder of the statement; the percentage of ENASARCO goes to
        // the column spelled PERCENSARCO.
        const QPair<const char*, double> importi[] = {{"COMPENSI", fattura.Compensi}, {"IVA", fattura.Iva},
            {"RIMBORSI", fattura.Rimborsi}, {"TOTALEFATTURA", fattura.TotaleFattura},
            {"ALTRESOMMENONSOGG", fattura.AltreSommeNonSogg}, {"PERCDAASSARITENUTA", fattura.PercDaAssaRitenuta},
            {"IMPONIBILEIRPEF", fattura.ImponibileIrpef}, {"PERCRITENUTA", fattura.PercRitenuta},
            {"IMPORTORITENUTA", fattura.ImportoRitenuta}, {"COMPENSONETTO", fattura.CompensoNetto},
            {"IMPORTODAPAGARE", fattura.ImportoDaPagare}, {"PERCENSARCO", fattura.PercEnasarco},
            {"IMPORTOENASARCO", fattura.ImportoEnasarco}};
        for (const auto& [colonna, valore] : importi)
            statement.ParamByName(colonna).SetFloat(valore);
        statement.ParamByName("DATAPAGAMENTO").SetValue(FattRaData(fattura.DataPagamento));
        statement.ParamByName("DATASCADENZAVERS").SetValue(FattRaData(fattura.DataScadenzaVers));
        statement.ParamByName("SCADENZAENASARCO").SetValue(FattRaData(fattura.ScadenzaEnasarco));
        // 0 stands for no value, so the parameter is then left unset.
        if (fattura.GiroRitenuta != 0)
            statement.ParamByName("GIRORITENUTA").SetInteger(fattura.GiroRitenuta);
        statement.ExecQuery();
        // The commit covers everything pending in the caller's transaction, not just this record,
        // and leaves it usable. On an error nothing is rolled back here: that is left to the
        // caller.
        if (transazione.Active())
            transazione.CommitRetaining();
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Inserimento/Salvataggio ritenuta d'acconto fallito:\r") + error.what());
    }
}

// The instalment number is not compared, so another instalment of the same invoice counts as
// existing, and so does the record itself once stored.
bool TRitenuteAcconto::EsisteFattura(const QString& numero, const QString& fornitore, const QDate& data)
{
    Database& database = contab_.Hub().IBDatabase1;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(database, 0);
    Query query(&database, transazione.get());
    query.SetSQL({"SELECT", "  COUNT(*) AS TOT", "FROM", "  FATTRA", "WHERE", "  DATAFATTURA=:DATA", "  AND",
        "  NUMEROFATTURA=:NUMERO", "  AND", "  FORNITORE=:FORNITORE"});
    query.ParamByName("DATA").SetDate(data);
    query.ParamByName("NUMERO").SetString(numero);
    query.ParamByName("FORNITORE").SetString(fornitore);
    query.Open();
    // A COUNT without grouping returns one row even when nothing matches, so no test for the end
    // is needed.
    const bool esiste = query.FieldByName("TOT").AsInteger() > 0;
    query.Close();
    transazione->Rollback();
    return esiste;
}

void TRitenuteAcconto::ImpostaDataPagamento(const QString& id, Transaction& transazione, const QDate& data)
{
    try {
        bool numero = false;
        // Spaces around the number are accepted, so " 42 " gives 42. Empty text or "4a" is refused
        // before any statement runs.
        const int valore = id.trimmed().toInt(&numero);
        if (!numero)
            throw std::runtime_error("\"" + id.toStdString() + "\" non è un ID valido");
        Query statement(&contab_.Hub().IBDatabase1, &transazione);
        // Both dates change in one statement, so the deadline follows the payment: 10 March gives
        // 16 April. The amounts do not depend on the payment date and stay as stored.
        statement.SetSQL({"UPDATE FATTRA SET", "DATAPAGAMENTO=:DATA,", "DATASCADENZAVERS=:SCADENZA", "WHERE", "  ID=:ID"});
        statement.ParamByName("DATA").SetDate(data);
        statement.ParamByName("SCADENZA").SetDate(CalcolaDataScadenzaVersamento(data));
        statement.ParamByName("ID").SetInteger(valore);
        statement.ExecQuery();
        // As in Salva, this also commits the caller's other pending changes and keeps the
        // transaction open.
        if (transazione.Active())
            transazione.CommitRetaining();
    } catch (const std::exception& error) {
        throw std::runtime_error(("Aggiornamento record con ID " + id + "fallito\r").toStdString() + error.what());
    }
}

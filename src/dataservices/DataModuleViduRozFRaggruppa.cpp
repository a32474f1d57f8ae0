// Grouping of open instalments of one person, due on the same day and bound
// to the same banks, into one bill of an editing session.

#include "dataservices/DataModuleViduRozF.h"

#include <cmath>
#include <stdexcept>

#include "platform/db/Query.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

// The session's rows of the main instalment and its members, for an
// "IN"-like condition; codes are integers, so they are written as numbers.
QStringList ViduRozCondizioneMembri(int32_t principale, const ArrayOfInteger& membri)
{
    // Each member adds its test and an "OR", and the main code closes the list without one, so an
    // empty member list still gives a valid condition. With members 5 and 8 and main 3 the text
    // reads CODICEINTERNO=5 OR CODICEINTERNO=8 OR CODICEINTERNO=3. The callers put it in
    // parentheses, because AND binds tighter than OR and the session test would otherwise cover
    // the first code only.
    QStringList righe;
    for (int32_t membro : membri)
        righe << "    CODICEINTERNO=" + QString::number(membro) << "    OR";
    righe << "    CODICEINTERNO=" + QString::number(principale);
    return righe;
}

// The group number takes a mark: "+" for a first group of the number, "*"
// once a "+" ended it.
QString ViduRozMarcaGruppo(const QString& numero)
{
    // "12" becomes "12+", "12+" becomes "12*", and "12*" stays as it is. A sign counts as a mark
    // only when its first occurrence is the last character, so "A+1" becomes "A+1+". An empty
    // number stays empty.
    if (numero.isEmpty())
        return numero;
    const int asterisco = numero.indexOf('*');
    if (asterisco >= 0 && asterisco == numero.size() - 1)
        return numero;
    const int piu = numero.indexOf('+');
    if (piu >= 0 && piu == numero.size() - 1)
        return numero.left(piu) + '*';
    return numero + '+';
}

} // namespace

// Works in two steps: it reads person, due date and banks of the given instalment, then lists the
// other rows of the session that share them. The flags are tested on those other rows, not on the
// given instalment.
void TDataModuleViduRozF::TrovaScadenzeRaggruppabili(int32_t sessione, int32_t codiceInterno, ArrayOfInteger& lista)
{
    lista.clear();
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    // A bank that is NULL and one that is 0 both mean no bank here, and the second query treats
    // them alike too.
    query.SetSQL({"SELECT", "  CODICEPERSONA,", "  DATASCADENZA,",
        "  COALESCE(CODICEBANCAAPPOGGIO,0) AS CODICEBANCAAPPOGGIO,", "  COALESCE(CODICENSBANCA,0) AS CODICENSBANCA",
        "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND", "  CODICEINTERNO=:CODICE"});
    query.ParamByName("SESSIONE").SetInteger(sessione);
    query.ParamByName("CODICE").SetInteger(codiceInterno);
    query.Open();
    const QString persona = query.Eof() ? QString() : query.FieldByName("CODICEPERSONA").AsString();
    const QDate scadenza = query.Eof() ? QDate() : query.FieldByName("DATASCADENZA").AsDate();
    const int appoggio = query.Eof() ? 0 : query.FieldByName("CODICEBANCAAPPOGGIO").AsInteger();
    const int nsBanca = query.Eof() ? 0 : query.FieldByName("CODICENSBANCA").AsInteger();
    query.Close();

    // The text depends on the values read, because in SQL a comparison with NULL is never true: a
    // missing person or date needs IS NULL. The last conditions leave out rows already requested,
    // paid, posted or grouped. A negative CODICEINTRAGGRUPP marks a group row itself, written by
    // RaggruppaScadenze, so a group never becomes a member of another one.
    QStringList sql {"SELECT", "  CODICEINTERNO", "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND",
        "  CODICEINTERNO<>:CODICE", "  AND",
        persona.isEmpty() ? "  CODICEPERSONA IS NULL" : "  CODICEPERSONA=:PERSONA", "  AND",
        scadenza.isValid() ? "  DATASCADENZA=:SCADENZA" : "  DATASCADENZA IS NULL", "  AND",
        appoggio == 0 ? "  COALESCE(CODICEBANCAAPPOGGIO,0)=0" : "  CODICEBANCAAPPOGGIO=:APPOGGIO", "  AND",
        nsBanca == 0 ? "  COALESCE(CODICENSBANCA,0)=0" : "  CODICENSBANCA=:NSBANCA", "  AND",
        "  COALESCE(EMESSARICHIESTAPAGAMENTO,0)=0", "  AND", "  COALESCE(PAGATO,0)=0", "  AND",
        "  COALESCE(CONTABILIZZATO,0)=0", "  AND", "  COALESCE(RAGGRUPPATO,0)=0", "  AND",
        "  COALESCE(CODICEINTRAGGRUPP,0)>=0", "ORDER BY", "  CODICEINTERNO"};
    query.SetSQL(sql);
    query.ParamByName("SESSIONE").SetInteger(sessione);
    query.ParamByName("CODICE").SetInteger(codiceInterno);
    // These tests must mirror the ones that chose the text above: a parameter exists only when its
    // condition was written with a placeholder.
    if (!persona.isEmpty())
        query.ParamByName("PERSONA").SetString(persona);
    if (scadenza.isValid())
        query.ParamByName("SCADENZA").SetDate(scadenza);
    if (appoggio != 0)
        query.ParamByName("APPOGGIO").SetInteger(appoggio);
    if (nsBanca != 0)
        query.ParamByName("NSBANCA").SetInteger(nsBanca);
    for (query.Open(); !query.Eof(); query.Next())
        lista.append(query.FieldByName("CODICEINTERNO").AsInteger());
    query.Close();
    // The transaction only read, so ending it with a rollback discards nothing.
    transazione->Rollback();
}

// Sums the instalments, writes one group row copied from the main one, then marks main and members
// as grouped under it. The eligibility tests of TrovaScadenzeRaggruppabili are not repeated, so
// the codes should come from there. A code repeated in the list only repeats a condition: its row
// is still read and summed once.
int32_t TDataModuleViduRozF::RaggruppaScadenze(uint8_t lato, int32_t sessione, int32_t principale, const ArrayOfInteger& membri)
{
    QString nota = "Altri doc:";
    double netto = 0;
    QString numeroGruppo;
    {
        std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
        Query query(&hub_->IBDatabase1, transazione.get());
        // The main row is read together with its members, since its amount belongs to the total.
        // The order by document date and number decides the order of the documents in the note.
        query.SetSQL(QStringList {"SELECT", "  CODICEINTERNO,", "  NUMERODOCUMENTO,", "  COALESCE(TIPODOC,0) AS TIPODOC,",
                         "  IMPORTORATA", "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND", "  ("}
            + ViduRozCondizioneMembri(principale, membri) + QStringList {"  )", "ORDER BY", "  DATADOCUMENTO,", "  NUMERODOCUMENTO"});
        query.ParamByName("SESSIONE").SetInteger(sessione);
        for (query.Open(); !query.Eof(); query.Next()) {
            const bool notaCredito = query.FieldByName("TIPODOC").AsInteger() == 1;
            const double importo = query.FieldByName("IMPORTORATA").AsFloat();
            // Type 1 is a credit note and lowers the total: invoices of 100 and 50 with a credit
            // note of 30 give 120.
            netto += notaCredito ? -importo : importo;
            const QString numero = query.FieldByName("NUMERODOCUMENTO").AsString();
            // The main document gives the group its number, the others go into the note, as in
            // "Altri doc: +FT 12 -NC 3".
            if (query.FieldByName("CODICEINTERNO").AsInteger() == principale)
                numeroGruppo = numero;
            else
                nota += (notaCredito ? " -NC " : " +FT ") + numero;
        }
        query.Close();
        transazione->Rollback();
    }
    numeroGruppo = ViduRozMarcaGruppo(numeroGruppo);
    // Sums of amounts in binary leave traces below the cent: a group that
    // nets to nothing is no credit note.
    netto = Arrotonda(netto, 2);

    // Each side numbers its instalments from its own counter. The code is drawn before the writing
    // starts because the group row and the marks of its members must carry the same value.
    const int32_t nuovo = hub_->ValoreGeneratore(lato == 0 ? "CODICEINTERNOSCADCLICOUNTER" : "CODICEINTERNOSCADFORCOUNTER").toInt();

    // The group is written and committed in a transaction of its own: what
    // the caller has pending on the session's main transaction is neither
    // committed with it nor lost when it fails. No wait: a row the session
    // itself holds changed makes the group fail at once, instead of waiting
    // on itself.
    Transaction propria(&hub_->IBDatabase1);
    // Read committed with record versions lets the statements see what others have committed by
    // then, and read the last committed version of a row that someone is changing.
    propria.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait", "isc_tpb_write"});
    try {
        Query statement(&hub_->IBDatabase1, &propria);
        // The row is a copy of the main instalment made by INSERT ... SELECT, so the selected
        // values must keep the order of the column list. The parameters in the select list are
        // cast because the server cannot infer a type for them there.
        QStringList sql {"INSERT INTO EDITASCA(", "CODICESESSIONE,", "CODICEINTERNO,", "DATADOCUMENTO,", "NUMERODOCUMENTO,",
            "LINEADOCUMENTO,", "NUMERORATA,", "CODICEPERSONA,", "TOTALERATE,", "DATASCADENZA,", "CODICEPAGAMENTO,",
            "TIPOPAGAMENTO,", "IMPORTORATA,", "IMPORTODOCUMENTO,", "CODICEBANCAAPPOGGIO,", "DESCRIZIONEBANCA,",
            "CODICEBANCAABI,", "CODICESPORTELLOCAB,", "NOTE,", "EMESSARICHIESTAPAGAMENTO,", "PAGATO,", "CODICENSBANCA,",
            "CONTABILIZZATO,", "RIEMISSIONE,", "TIPODOC,", "RAGGRUPPATO,", "CODICEINTRAGGRUPP", ")", "SELECT",
            "  A.CODICESESSIONE,", "  CAST(:NUOVO AS INTEGER),", "  A.DATADOCUMENTO,", "  CAST(:NUMERO AS VARCHAR(20)),",
            "  'NO LINEA',", "  (", "    SELECT", "      COALESCE(COUNT(*),0)+1", "    FROM", "      EDITASCA B", "    WHERE",
            "      B.CODICESESSIONE=A.CODICESESSIONE", "      AND", "      B.DATADOCUMENTO=A.DATADOCUMENTO", "      AND",
            "      B.NUMERODOCUMENTO=CAST(:NUMERO AS VARCHAR(20))", "      AND", "      B.LINEADOCUMENTO='NO LINEA'",
            "      AND", "      B.NUMERORATA=A.NUMERORATA"};
        // On side 1 only rows of the same person are counted, so equal document numbers of
        // different persons do not affect each other's instalment number.
        if (lato == 1)
            sql << "      AND" << "      B.CODICEPERSONA=A.CODICEPERSONA";
        // The group starts as not requested, not paid, not posted and not grouped. Its sign lives
        // in TIPODOC, as for single documents: a net of -30 is stored as amount 30 with type 1.
        // CODICEINTRAGGRUPP takes the negated main code, so a group made from instalment 7 holds
        // -7, while its members hold the positive code of the group.
        sql << "  )," << "  A.CODICEPERSONA," << "  A.TOTALERATE," << "  A.DATASCADENZA," << "  A.CODICEPAGAMENTO,"
            << "  A.TIPOPAGAMENTO," << "  CAST(:IMPORTO AS DOUBLE PRECISION)," << "  0," << "  A.CODICEBANCAAPPOGGIO,"
            << "  A.DESCRIZIONEBANCA," << "  A.CODICEBANCAABI," << "  A.CODICESPORTELLOCAB,"
            << "  CAST(:NOTA AS VARCHAR(1000))," << "  0," << "  0," << "  A.CODICENSBANCA," << "  0," << "  A.RIEMISSIONE,"
            << (netto < 0 ? "  1," : "  0,") << "  0," << "  -A.CODICEINTERNO" << "FROM" << "  EDITASCA A" << "WHERE"
            << "  A.CODICESESSIONE=:SESSIONE" << "  AND" << "  CODICEINTERNO=:PRINCIPALE";
        statement.SetSQL(sql);
        statement.ParamByName("NUOVO").SetInteger(nuovo);
        statement.ParamByName("NUMERO").SetString(numeroGruppo);
        statement.ParamByName("IMPORTO").SetFloat(std::fabs(netto));
        statement.ParamByName("NOTA").SetString(nota);
        statement.ParamByName("SESSIONE").SetInteger(sessione);
        statement.ParamByName("PRINCIPALE").SetInteger(principale);
        statement.ExecQuery();
        // Members marked with a group row that was never written would be
        // lost to every list of the session.
        if (statement.RowsAffected() != 1)
            throw std::runtime_error(QString("scadenza principale %1 non trovata nella sessione %2")
                                         .arg(principale)
                                         .arg(sessione)
                                         .toStdString());

        // The main instalment is marked like the members, since its amount is now inside the
        // group. The new row is not touched, as its code is not in the condition. Running in the
        // same transaction as the insert, the marks and the group row are committed together or
        // not at all.
        statement.SetSQL(QStringList {"UPDATE EDITASCA SET", "RAGGRUPPATO=1,", "CODICEINTRAGGRUPP=:NUOVO", "WHERE",
                             "  CODICESESSIONE=:SESSIONE", "  AND", "  ("}
            + ViduRozCondizioneMembri(principale, membri) + QStringList {"  )"});
        statement.ParamByName("NUOVO").SetInteger(nuovo);
        statement.ParamByName("SESSIONE").SetInteger(sessione);
        statement.ExecQuery();
        propria.Commit();
    } catch (const std::exception& error) {
        // The group row must not stay without its members' marks.
        if (propria.Active())
            propria.Rollback();
        // Database errors carry their text in Message(), other exceptions in what(). Both leave as
        // a runtime_error with the same prefix, so a caller needs to handle one type.
        const auto* db = dynamic_cast<const DbError*>(&error);
        throw std::runtime_error(("Errore interno: " + (db ? db->Message() : QString::fromUtf8(error.what()))).toStdString());
    }
    return nuovo;
}

// The giro in cash of bills: the issued RiBa bills of a session, already
// posted on their own, moved to the bank with one journal entry.

#include <optional>

#include "dataservices/DataModuleContabF.h"
#include "dataservices/DataModuleViduRozF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "duedates/bank/InsDataGiroEffettiBanca.h"
#include "duedates/form/IntScadForm.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

namespace {

// A payment type is a RiBa type when its rules say so.
const char* const RigheRiba = "IIF(B.REGOLE LIKE '%TipoPagamentoRiba=SI%',1,0)";

// One text for every refusal: it lists the possible causes because LeggiDatiGiro returns nothing
// without saying which requirement failed. It is also shown when the entry has no movements or
// does not balance.
const QString GiroNonConsentito = "Operazione non consentita\n"
                                  "\n"
                                  "Le scadenze presenti nella schermata \"edita scadenze\" devono risultare tutte "
                                  "abbinate alla stessa banca\n"
                                  "\n"
                                  "- La banca unica presente non prevede giro in cassa effetti\n"
                                  "- Selezionate scadenze con date diverse, giro possibile solo con tutte scadenze "
                                  "nella stessa data.\n"
                                  "- Selezionate scadenze che non sono contabilizzate con giro in cassa effetti\n"
                                  "- Selezionate scadenze che risultano già segnate pagate.\n";

// Appended to queries that must call EDITASCA "A" and set SESSIONE. Rows with a positive
// CODICEINTRAGGRUPP are left out, so the members of a group are not added on top of their group
// row. The updates that write the marks repeat the same condition.
const QStringList SoloCapigruppo { "WHERE", "  A.CODICESESSIONE=:SESSIONE", "  AND", "  COALESCE(A.CODICEINTRAGGRUPP,0)<=0" };

// What the giro moves: the session's group rows and ungrouped rows.
struct DatiGiro {
    // Also the number of rows the marking must hit later; a different count cancels the giro.
    int Effetti = 0;
    double Valore = 0;
    QDate Data;
    QString Causale;
};

// The giro's requirements; nothing when one of them fails.
std::optional<DatiGiro> LeggiDatiGiro(Database& database, const QString& sessione)
{
    // Both queries share this transaction, which ends with the function. Being separate from
    // IBTransaction1, it does not see session changes that are not yet committed there.
    PrivateTransaction transazione(&database);
    Query totali(&database, &*transazione);
    // Each sum counts the rows that meet one requirement, to be compared with TOT_RECORD. The left
    // join keeps rows whose payment type is not in TIPIPAG: their REGOLE is NULL, the IIF gives 0
    // and the RiBa sum falls short.
    totali.SetSQL(QStringList { "SELECT", "  COUNT(*)                                  AS TOT_RECORD,",
                      "  SUM(A.IMPORTORATA)                        AS TOT_VALORE,",
                      "  SUM(IIF(A.CODICENSBANCA IS NULL,0,1))     AS TOT_BANCA_VALORIZZATI,",
                      "  COUNT(DISTINCT A.CODICENSBANCA)           AS TOT_BANCA_VALORI,",
                      "  SUM(IIF(A.TIPOPAGAMENTO IS NULL,0,1))     AS TOT_TIPOPAG_VALORIZZATI,",
                      QString("  SUM(%1) AS TOT_TIPOPAG_VALORI,").arg(RigheRiba),
                      "  COUNT(DISTINCT A.DATASCADENZA)            AS TOT_DATESCAD,",
                      "  SUM(IIF(COALESCE(A.PAGATO,0)=0,1,0))      AS TOT_NON_PAGATE,",
                      "  SUM(A.CONTABILIZZATO)                     AS TOT_CONTABILIZZATE", "FROM", "  EDITASCA A",
                      "  LEFT JOIN TIPIPAG B ON", "  A.TIPOPAGAMENTO=B.CODICE" }
        + SoloCapigruppo);
    totali.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
    totali.Open();
    const auto intero = [&](const char* nome) { return totali.FieldByName(nome).AsInteger(); };
    const int righe = intero("TOT_RECORD");
    // Three good bills give 3 for the row count, banks filled in, types filled in, RiBa, unpaid
    // and posted, and 1 for distinct banks and dates. The filled-in count is needed beside the
    // distinct one because COUNT(DISTINCT) skips NULL: banks 5, 5, NULL have one distinct value
    // but only two filled in. No rows is tested first, as the sums would then be NULL.
    if (righe == 0 || intero("TOT_BANCA_VALORIZZATI") != righe || intero("TOT_BANCA_VALORI") != 1
        || intero("TOT_TIPOPAG_VALORIZZATI") != righe || intero("TOT_TIPOPAG_VALORI") != righe
        || intero("TOT_DATESCAD") != 1 || intero("TOT_NON_PAGATE") != righe || intero("TOT_CONTABILIZZATE") != righe)
        return std::nullopt;
    DatiGiro dati;
    dati.Effetti = righe;
    dati.Valore = totali.FieldByName("TOT_VALORE").AsFloat();
    totali.Close();

    Query banca(&database, &*transazione);
    // Any row will do: the totals have just shown that all of them have the same bank and the same
    // due date.
    banca.SetSQL(QStringList { "SELECT FIRST 1", "  A.DATASCADENZA                 AS DATA,",
                     "  B.CRITERI_CONTAB_SCAD_RIBA     AS CRITERIO,", "  B.CAUSALE_GIRO_EFFETTI_A_BANCA AS CAUSALE_GIRO,",
                     "  IIF(C.CODICE IS NULL,0,1)      AS CAUSALE_CODIFICA", "FROM", "  EDITASCA A",
                     "  LEFT JOIN BANCHE B ON", "  A.CODICENSBANCA=B.CODICE", "  LEFT JOIN CAUSALI C ON",
                     "  B.CAUSALE_GIRO_EFFETTI_A_BANCA=C.CODICE" }
        + SoloCapigruppo);
    banca.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
    banca.Open();
    // The bank must have criterion 1 and a giro cause that exists in CAUSALI. A bank code not
    // found in BANCHE leaves CAUSALE_GIRO null through the left join and is refused here as well.
    if (banca.Eof() || banca.FieldByName("CRITERIO").AsInteger() != 1 || banca.FieldByName("CAUSALE_GIRO").IsNull()
        || banca.FieldByName("CAUSALE_CODIFICA").AsInteger() != 1)
        return std::nullopt;
    // The bills' common due date, which the dialog proposes and the user may change.
    dati.Data = banca.FieldByName("DATA").AsDate();
    dati.Causale = banca.FieldByName("CAUSALE_GIRO").AsString();
    return dati;
}

} // namespace

// Sets GiroCassaEffetti from the session's rows. It asks less than LeggiDatiGiro: different due
// dates, paid or unposted rows and a missing giro cause do not clear the flag, and are checked
// when the giro is run. A change to the shared bank and RiBa conditions must be made in both
// places.
void TIntScadForm::CheckGiroCassaEffetti()
{
    // Cleared first, so the early returns below leave it false and no value from earlier rows
    // survives.
    GiroCassaEffetti = false;
    if (tipo_ != ScadenzeClienti)
        return;
    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &*transazione);
    query.SetSQL(QStringList { "SELECT", "  COUNT(*)                              AS TOT_RECORD,",
                     "  SUM(IIF(A.CODICENSBANCA IS NULL,0,1)) AS TOT_BANCA_VALORIZZATI,",
                     "  COUNT(DISTINCT A.CODICENSBANCA)       AS TOT_BANCA_VALORI,",
                     "  SUM(IIF(A.TIPOPAGAMENTO IS NULL,0,1)) AS TOT_TIPOPAG_VALORIZZATI,",
                     QString("  SUM(%1) AS TOT_TIPOPAG_RIBA").arg(RigheRiba), "FROM", "  EDITASCA A",
                     "  LEFT JOIN TIPIPAG B ON", "  A.TIPOPAGAMENTO=B.CODICE" }
        + SoloCapigruppo);
    query.ParamByName("SESSIONE").SetInt64(Sessione.Codice.toLongLong());
    query.Open();
    const auto intero = [&](const char* nome) { return query.FieldByName(nome).AsInteger(); };
    const int righe = intero("TOT_RECORD");
    // All rows must have a bank, the same one, and a RiBa type. With four rows of which one has no
    // type, the filled-in count is 3 and the flag stays false.
    if (righe == 0 || intero("TOT_BANCA_VALORIZZATI") != righe || intero("TOT_BANCA_VALORI") != 1
        || intero("TOT_TIPOPAG_VALORIZZATI") != righe || intero("TOT_TIPOPAG_RIBA") != righe)
        return;
    query.Close();
    // The inner query takes the bank from one row, enough now that the bank is known to be the
    // same on all. The query object is reused with new text, so SESSIONE has to be set again.
    query.SetSQL(QStringList { "SELECT", "  B.CRITERI_CONTAB_SCAD_RIBA     AS CRITERIO", "FROM", "  (",
        "    SELECT FIRST 1", "      CODICENSBANCA", "    FROM", "      EDITASCA", "    WHERE",
        "      CODICESESSIONE=:SESSIONE", "      AND", "      COALESCE(CODICEINTRAGGRUPP,0)<=0", "  ) A",
        "  LEFT JOIN BANCHE B ON", "  A.CODICENSBANCA=B.CODICE" });
    query.ParamByName("SESSIONE").SetInt64(Sessione.Codice.toLongLong());
    query.Open();
    // No row or another criterion both give false.
    GiroCassaEffetti = !query.Eof() && query.FieldByName("CRITERIO").AsInteger() == 1;
}

// The kind of list decides which rows receive the marks: the live instalments for a historised
// list, the session's own copy otherwise.
void TIntScadForm::FrameEditaScadEdit1_1ButtonGiroEffettiBancaClick()
{
    if (storico_)
        EditaSta_GiroEffettiBanca_Sto();
    else
        EditaSta_GiroEffettiBanca();
}

// Marks the rows in EDITASCA alone; the live table is not written here, and the session is flagged
// as modified instead.
void TIntScadForm::EditaSta_GiroEffettiBanca()
{
    GiroEffettiBanca(false);
}

// The amounts and bank come from the session's rows but the marks go to the live ones. The two
// must therefore agree first, and nobody else may be editing the live rows.
void TIntScadForm::EditaSta_GiroEffettiBanca_Sto()
{
    // IS DISTINCT FROM counts NULL against a value as a difference and two NULLs as equal. With <>
    // a PAGATO of NULL against 1 would give NULL and pass unnoticed. One differing row is enough
    // to stop.
    if (DifferenzeStorico({ "    A.IMPORTORATA IS DISTINCT FROM B.IMPORTORATA", "    OR",
            "    A.CODICENSBANCA IS DISTINCT FROM B.CODICENSBANCA", "    OR",
            "    A.TIPOPAGAMENTO IS DISTINCT FROM B.TIPOPAGAMENTO", "    OR",
            "    A.DATASCADENZA IS DISTINCT FROM B.DATASCADENZA", "    OR", "    A.PAGATO IS DISTINCT FROM B.PAGATO",
            "    OR", "    A.CONTABILIZZATO IS DISTINCT FROM B.CONTABILIZZATO", "    OR",
            "    A.ID_GIRO_EFFETTO_A_BANCA IS DISTINCT FROM B.ID_GIRO_EFFETTO_A_BANCA" })
        > 0) {
        Dialogs().ShowMessage(MessageKind::Warning, "Operazione non consentita: rilevate differenze nelle scadenze tra "
                                                    "la situazione storicizzata e la situazione attuale");
        return;
    }
    // A history session holds no lock on the live rows it is about to mark:
    // refuse while another session edits them. The check is given back at
    // once, as the mark itself runs on the main transaction.
    const bool libere = tipo_ == ScadenzeClienti ? modulo_->CheckLockEditaScaCli(Sessione.Codice, true)
                                                           : modulo_->CheckLockEditaScaFor(Sessione.Codice, true);
    // The answer is already in libere, so both checks are given back whatever tipo_ is, and before
    // the message, which would otherwise keep them held while it is open.
    modulo_->CheckLockEditaScaCli({}, false);
    modulo_->CheckLockEditaScaFor({}, false);
    if (!libere) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: una o più scadenze tra quelle selezionate è già in editazione da parte di un altro utente");
        return;
    }
    GiroEffettiBanca(true);
}

// Runs the giro from start to end: reads the requirements, asks for the date, builds the entry,
// then writes entry and marks together. sulleScadenze chooses the rows to mark: true for the live
// table, false for EDITASCA. Nothing is written before the user has accepted the dialog.
void TIntScadForm::GiroEffettiBanca(bool sulleScadenze)
{
    std::optional<DatiGiro> dati;
    // A failed read is logged and leaves dati empty, so the user gets the same refusal as for a
    // requirement not met.
    try {
        dati = LeggiDatiGiro(hub_->IBDatabase1, Sessione.Codice);
    } catch (const std::exception& errore) {
        qWarning("Giro effetti a banca: %s", errore.what());
    }
    if (!dati) {
        Dialogs().ShowMessage(MessageKind::Warning, GiroNonConsentito);
        return;
    }
    QDate data;
    {
        // The block ends the dialog's life before the entry is built; just the chosen date leaves
        // it. Cancelling returns with nothing written.
        TInsDataGiroEffettiBancaForm dialogo(this);
        dialogo.NumeroEffetti = dati->Effetti;
        dialogo.ValoreEffetti = dati->Valore;
        dialogo.SetData(dati->Data);
        if (dialogo.ShowModal() != QDialog::Accepted)
            return;
        data = dialogo.GetData();
    }

    TDataModuleContabF contab(hub_);
    TRegistrazione registrazione;
    contab.ResetPNota(registrazione.PNota);
    registrazione.PNota.DataRegistrazione = data;
    registrazione.PNota.Esercizio = "C";
    registrazione.PNota.Causale = dati->Causale;
    registrazione.PNota.Importo = dati->Valore;
    TCausale causale;
    // The cause has to be decoded first: the next call builds the movements from it and from the
    // bills' total.
    contab.DecodificaCausale(dati->Causale, causale);
    contab.AggiungiMovimentiCausale(registrazione.Movimenti, causale, dati->Valore, dati->Valore, 0);
    // An entry that does not balance is never written.
    TQuadratura quadratura;
    contab.CalcolaQuadratura(registrazione.Movimenti, quadratura);
    // An empty list is tested apart from the balance, since with no movements there may be no
    // difference to detect.
    if (registrazione.Movimenti.isEmpty() || quadratura.Differenza != 0) {
        Dialogs().ShowMessage(MessageKind::Warning, GiroNonConsentito);
        return;
    }

    // The marks are written with the entry and committed with it: an entry
    // without its marks, or marks without their entry, never stay. Only rows
    // still unpaid are marked, so a giro run twice at once fails.
    Query marca(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // Both statements take the parameters GIRO and SESSIONE, so the code that runs them need not
    // know which was chosen. Both also skip rows already paid, which is what makes the affected
    // count meaningful.
    if (sulleScadenze)
        marca.SetSQL(QStringList { "UPDATE " + Sessione.TabellaScadenze() + " A SET", "  A.PAGATO=1,",
            "  A.ID_GIRO_EFFETTO_A_BANCA=:GIRO", "WHERE", "  COALESCE(A.PAGATO,0)=0", "  AND", "  EXISTS(", "    SELECT",
            "      *", "    FROM", "      EDITASCA A1", "    WHERE", "      A1.CODICESESSIONE=:SESSIONE", "      AND",
            "      COALESCE(A1.CODICEINTRAGGRUPP,0)<=0", "      AND", "      A1.CODICEINTERNO=A.CODICEINTERNO", "  )" });
    else
        marca.SetSQL(QStringList { "UPDATE EDITASCA SET", "PAGATO=1,", "ID_GIRO_EFFETTO_A_BANCA=:GIRO", "WHERE",
            "  CODICESESSIONE=:SESSIONE", "  AND", "  COALESCE(CODICEINTRAGGRUPP,0)<=0", "  AND",
            "  COALESCE(PAGATO,0)=0" });
    const QString errore = sulleScadenze ? "Operazione fallita:\rErrore durante l'aggiornamento delle scadenze\r"
                                         : "Operazione fallita:\rErrore durante l'aggiornamento delle scadenze in "
                                           "editazione\r";
    // The writer and the marking statement both use IBTransaction1. Moving either to another
    // transaction would break the rule that they stand or fall together.
    try {
        TScriviDBRegistrazione scrittore(hub_->IBTransaction1, contab);
        // The marking is passed to Scrivi as a callback because the rows need the entry's
        // CodiceInterno, which it reads from the pnota handed to it.
        scrittore.Scrivi(registrazione, [&](const TPNota& pnota) {
            try {
                marca.ParamByName("GIRO").SetInt64(pnota.CodiceInterno);
                marca.ParamByName("SESSIONE").SetInt64(Sessione.Codice.toLongLong());
                marca.ExecQuery();
            } catch (const std::exception& e) {
                // Thrown on with the step's text in front, so that the outer handler undoes the
                // entry too. toStdString gives UTF-8, which that handler reads back with fromUtf8.
                throw std::runtime_error((errore + QString::fromUtf8(e.what())).toStdString());
            }
            // If three bills were read and one has been paid meanwhile, the update hits 2 rows,
            // not 3. The exception then cancels the entry as well, whose amount still included the
            // third bill.
            if (marca.RowsAffected() != dati->Effetti)
                throw std::runtime_error(
                    (errore + "una o più scadenze risultano già segnate pagate").toStdString());
        });
    } catch (const std::exception& e) {
        // The rollback is attempted only on a transaction still active, and comes before the
        // message, so the undo does not wait for the user.
        if (hub_->IBTransaction1.Active())
            hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(e.what()));
        return;
    }
    // In this case the marks are in the session's copy and not in the live table, so the session
    // now holds changes. With sulleScadenze the live rows were written directly and the flag stays
    // as it was.
    if (!sulleScadenze)
        SessioneModificata = true;
    // The current row's code is read before the reopening and passed to it; it is empty when the
    // query is closed or has no rows.
    const QString riga = EditaScad_Query.Active() && !EditaScad_Query.IsEmpty() ? EditaScad_Query.FieldText("CODICEINTERNO")
                                                                                  : QString();
    EditaScad_Riapri(riga);
    Dialogs().ShowMessage(MessageKind::Information, "Giro effetti a banca effettuato");
}

// Row groups of a delivery note: every group gets exactly one head, a row
// with a description, which stands for the group on prints.

#include "documents/core/DataModuleDocF.h"

#include <exception>

#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

namespace {

// Runs the statements for the rows of one delivery note on a query borrowed from the caller, which
// must outlive it. Each call closes and reuses that query, so a result set the caller is still
// reading would be lost.
struct GruppiDDT {
    Query& query;
    qint64 id;

    // The condition is pasted after an AND, so one containing OR needs its own brackets.
    int Conta(const QString& condizione)
    {
        query.Close();
        query.SetSQL(QStringList{"SELECT COUNT(*) AS TOT FROM RIGHEDDT", "WHERE CODICEDOCUMENTO=:ID AND " + condizione});
        query.ParamByName("ID").SetInt64(id);
        query.Open();
        const int totale = query.FieldByName("TOT").AsInteger();
        query.Close();
        return totale;
    }

    // The first described row by row number; 0 when the group has none.
    qint64 PrimaRigaDescritta(qint64 gruppo)
    {
        query.Close();
        query.SetSQL(QStringList{"SELECT FIRST 1 NRIGA FROM RIGHEDDT", "WHERE CODICEDOCUMENTO=:ID AND GRUPPO=:GRUPPO",
            "AND COALESCE(DESCRIZIONE,'')<>''", "ORDER BY NRIGA"});
        query.ParamByName("ID").SetInt64(id);
        query.ParamByName("GRUPPO").SetInt64(gruppo);
        query.Open();
        // 0 stands for no row, which relies on row numbers never being 0.
        const qint64 riga = query.Eof() ? 0 : query.FieldByName("NRIGA").AsInt64();
        query.Close();
        return riga;
    }

    // Empty both when the group has no head and when the head has an empty description.
    QString DescrizioneCapo(qint64 gruppo)
    {
        query.Close();
        query.SetSQL(QStringList{"SELECT DESCRIZIONE FROM RIGHEDDT", "WHERE CODICEDOCUMENTO=:ID AND GRUPPO=:GRUPPO AND CAPOGRUPPO=1"});
        query.ParamByName("ID").SetInt64(id);
        query.ParamByName("GRUPPO").SetInt64(gruppo);
        query.Open();
        const QString descrizione = query.Eof() ? QString() : query.FieldByName("DESCRIZIONE").AsString();
        query.Close();
        return descrizione;
    }

    // The statement must contain :ID and the parameter named by chiave. Nothing is committed here,
    // and a DbError passes through to the caller, which undoes the repairs.
    void Esegui(const QString& sql, const char* chiave, qint64 valore)
    {
        query.Close();
        query.SetSQL(sql);
        query.ParamByName("ID").SetInt64(id);
        query.ParamByName(chiave).SetInt64(valore);
        query.ExecQuery();
    }

    void ImpostaCapo(qint64 riga)
    {
        // The row is found by its number within the document, not by group, so NRIGA must be
        // unique in the delivery note.
        Esegui("UPDATE RIGHEDDT SET CAPOGRUPPO=1 WHERE CODICEDOCUMENTO=:ID AND NRIGA=:NRIGA", "NRIGA", riga);
    }

    void AnnullaCapi(qint64 gruppo)
    {
        // Resets every row of the group, so the one marked afterwards by ImpostaCapo is its only
        // head.
        Esegui("UPDATE RIGHEDDT SET CAPOGRUPPO=NULL WHERE CODICEDOCUMENTO=:ID AND GRUPPO=:GRUPPO", "GRUPPO", gruppo);
    }
};

void ErroreGruppi(const QString& testo)
{
    Dialogs().ShowMessage(MessageKind::Error, testo);
}

} // namespace

// Returns true when there are no groups or each one is accepted or repaired. False means invalid
// marks, a group without a described row, or a failed repair; the user has then been told why.
bool TDataModuleDocF::VerificaGruppiDDT(const QString& id)
{
    qint64 chiave = 0;
    const bool numerico = ChiaveIntera(id, chiave);
    if (!numerico)
        return true; // no such DDT, so no groups
    Transaction& transazione = hub_->IBTransaction1;
    Query query(&hub_->IBDatabase1, &transazione);
    GruppiDDT righe{query, chiave};

    // The checks only read: whatever the caller has pending on the shared
    // transaction is left as it is when they stop the operation.
    if (righe.Conta("ABS(CAPOGRUPPO)>1") > 0) {
        ErroreGruppi(QString("Attenzione: la colonna Capogruppo, se valorizzata, ammette solo il valore ") + QM + "1" + QM);
        return false;
    }
    // A head mark on a row outside any group would escape the repair below, which goes group by
    // group.
    if (righe.Conta("CAPOGRUPPO=1 AND GRUPPO IS NULL") > 0) {
        ErroreGruppi("Attenzione: la colonna Capogruppo va valorizzata solo nei gruppi");
        return false;
    }
    // After the first check a mark can only be 1, 0, -1 or NULL. The sum is NULL when a whole
    // group is unmarked, and is read as 0 below.
    query.SetSQL(QStringList{"SELECT GRUPPO, SUM(CAPOGRUPPO) AS CAPIGRUPPO FROM RIGHEDDT",
        "WHERE CODICEDOCUMENTO=:ID AND GRUPPO IS NOT NULL", "GROUP BY GRUPPO ORDER BY GRUPPO"});
    query.ParamByName("ID").SetInt64(chiave);
    query.Open();
    // The groups are copied first because the repairs reuse the same query and would end a loop
    // reading from it.
    std::vector<std::pair<qint64, qint64>> gruppi;
    for (; !query.Eof(); query.Next())
        gruppi.emplace_back(query.FieldByName("GRUPPO").AsInt64(),
            query.FieldByName("CAPIGRUPPO").IsNull() ? 0 : query.FieldByName("CAPIGRUPPO").AsInt64());
    query.Close();
    if (gruppi.empty())
        return true;

    // The repairs of this check can be undone alone, without the caller's work.
    query.SetSQL("SAVEPOINT GRUPPIDDT");
    query.ExecQuery();
    // Closes whatever statement is open, then returns to the savepoint; changes made before it
    // stay pending.
    const auto annullaRiparazioni = [&] {
        query.Close();
        query.SetSQL("ROLLBACK TO SAVEPOINT GRUPPIDDT");
        query.ExecQuery();
    };
    try {
        bool risultato = true;
        // The sum picks the case. With 2, both heads are cleared and the lowest-numbered described
        // row takes over: if row 3 has no description and row 5 has one, row 5 becomes head.
        for (const auto& [gruppo, capi] : gruppi) {
            const QString g = QString::number(gruppo);
            QString erroreAssegna = "Errore interno durante l'assegnazione del capo al gruppo " + g + ":";
            QString senzaDescrizione = "Attenzione: il gruppo " + g + " non ha righe con descrizione";
            if (capi == 0) {
                erroreAssegna = "Errore interno durante l'assegnazione del capo nel gruppo " + g + ":";
                senzaDescrizione = "Attenzione: il gruppo " + g + " non ha un capo e non ha righe con descrizione";
            } else if (capi == 1) {
                // A single head with a description is already right and is left untouched.
                if (!righe.DescrizioneCapo(gruppo).isEmpty())
                    continue;
                Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il gruppo " + g
                        + " ha la riga capo che è senza descrizione.\rVerrà annullato e ne verrà assegnato uno automaticamente");
            } else if (capi >= 2) {
                Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: nel gruppo " + g
                        + " sono presenti più capi.\rVerranno annullati e ne verrà assegnato uno automaticamente");
            } else {
                continue; // heads marked -1 are someone else's business
            }
            // Old heads must go before a new one is set, or the group would end up with several.
            // With a sum of 0 this step is skipped.
            if (capi != 0) {
                try {
                    righe.AnnullaCapi(gruppo);
                } catch (const DbError& errore) {
                    // A repair that fails undoes every repair of this check.
                    ErroreGruppi((capi == 1 ? "Errore interno durante l'annullamento del capo nel gruppo "
                                            : "Errore interno durante l'annullamento dei capi nel gruppo ")
                        + g + ":" + errore.Message());
                    annullaRiparazioni();
                    return false;
                }
            }
            const qint64 riga = righe.PrimaRigaDescritta(gruppo);
            // The loop goes on, so every group lacking a description is reported in one run. Heads
            // already cleared in such a group stay cleared.
            if (riga == 0) {
                ErroreGruppi(senzaDescrizione);
                risultato = false;
                continue;
            }
            try {
                righe.ImpostaCapo(riga);
            } catch (const DbError& errore) {
                ErroreGruppi(erroreAssegna + errore.Message());
                annullaRiparazioni();
                return false;
            }
        }
        // Commits everything pending on the shared transaction, including the caller's earlier
        // work, and keeps it open for further use. This happens even when risultato is false
        // because a group had no described row.
        transazione.CommitRetaining();
        return risultato;
    } catch (...) {
        // Other exceptions, such as a DbError from one of the reads, also undo the repairs before
        // they reach the caller.
        annullaRiparazioni();
        throw;
    }
}

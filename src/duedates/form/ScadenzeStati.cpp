// The state marks of an editing session (issued, paid) and the posting of
// its paid or issued instalments.

#include "duedates/form/IntScadForm.h"
#include "duedates/posting/ContPag.h"
#include "framework/RIVAvod.h"
#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

namespace {

const char* const StatiDifferenze = "Operazione non consentita: rilevate differenze nelle scadenze tra la situazione "
                                    "storicizzata e la situazione attuale";

// A database error carries its own message, while any other exception gives bytes that are read as
// UTF-8. The pointer form of the cast yields null for a different type instead of throwing.
QString StatiMessaggio(const std::exception& errore)
{
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->Message();
    return QString::fromUtf8(errore.what());
}

} // namespace

// An ordinary session changes its working copy in EDITASCA. With storico_ set the change goes
// straight to the table of due dates, after a check that the copy still matches it.
void TIntScadForm::FrameEditaScadEdit1_1ButtonTuttoRichiestaClick()
{
    if (storico_)
        EditaSca_TuttoRichiesta_Sto();
    else
        EditaSca_TuttoRichiesta();
}

void TIntScadForm::FrameEditaScadEdit1_1ButtonTuttoPagatoClick()
{
    if (storico_)
        EditaSca_TuttoPagato_Sto();
    else
        EditaSca_TuttoPagato();
}

// The false argument includes the members of groups, so a request is marked on them as well as on
// their group row.
void TIntScadForm::EditaSca_TuttoRichiesta()
{
    SegnaTutto("Settare Emessa richiesta pagamento per tutte le scadenze della sessione corrente?",
        "EMESSARICHIESTAPAGAMENTO", false);
}

// The true argument skips the members of groups: here only group rows and ungrouped instalments
// become paid.
void TIntScadForm::EditaSca_TuttoPagato()
{
    SegnaTutto("Settare Pagato per tutte le scadenze della sessione corrente?", "PAGATO", true);
}

void TIntScadForm::EditaSca_TuttoRichiesta_Sto()
{
    SegnaTuttoStorico("Settare Emessa richiesta pagamento per tutte le scadenze della sessione corrente?",
        "EMESSARICHIESTAPAGAMENTO", false);
}

void TIntScadForm::EditaSca_TuttoPagato_Sto()
{
    SegnaTuttoStorico("Settare Pagato per tutte le scadenze della sessione corrente?", "PAGATO", true);
}

// Updates all the session's rows in one statement, including those that already have the mark. The
// column name is joined into the SQL text, so it must be a real column of EDITASCA and cannot be
// passed as a parameter.
void TIntScadForm::SegnaTutto(const QString& domanda, const QString& colonna, bool soloNonRaggruppate)
{
    if (!Dialogs().Confirm(domanda))
        return;
    // The code is taken now so that the grid can return to the same row once it is reopened.
    const QString riga = EditaScad_Query.Active() && !EditaScad_Query.IsEmpty()
        ? EditaScad_Query.FieldText("CODICEINTERNO")
        : QString();
    try {
        Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
        QStringList sql { "UPDATE EDITASCA SET", colonna + "=1", "WHERE", "  CODICESESSIONE=:SESSIONE" };
        if (soloNonRaggruppate)
            sql << "  AND" << "  COALESCE(RAGGRUPPATO,0)=0";
        query.SetSQL(sql);
        query.ParamByName("SESSIONE").SetInt64(Sessione.Codice.toLongLong());
        query.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante le modifiche:\n" + StatiMessaggio(errore));
        return;
    }
    SessioneModificata = true;
    EditaScad_Riapri(riga);
    Dialogs().ShowMessage(MessageKind::Information, "Settaggio effettuato");
}

// Returns how many rows of the session satisfy the comparison, where A is the session's copy and B
// the table of due dates. A row no longer in that table has nulls for B: a copy with PAGATO 1 then
// compares 1 with 0 and is counted, whereas a copy with PAGATO 0 is not. It reads in a transaction
// of its own, apart from the form's main one.
int TIntScadForm::DifferenzeStorico(const QStringList& confronto)
{
    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &*transazione);
    // The parentheses around the comparison are needed because callers join their conditions with
    // OR. Without them the later conditions would escape the session filter and count rows of
    // other sessions.
    query.SetSQL(QStringList { "SELECT", "  COUNT(*)", "FROM", "  EDITASCA A", "  LEFT JOIN " + Sessione.TabellaScadenze() + " B ON",
                     "  A.CODICEINTERNO=B.CODICEINTERNO", "WHERE", "  A.CODICESESSIONE=:SESSIONE", "  AND", "  (" }
        + confronto + QStringList { "  )" });
    query.ParamByName("SESSIONE").SetInt64(Sessione.Codice.toLongLong());
    query.Open();
    // A COUNT without grouping returns exactly one row, so the field can be read without testing
    // for the end.
    return query.Fields(0).AsInteger();
}

// Compares first and asks afterwards, so the user is not asked to confirm a change that would be
// refused. The update leaves EDITASCA as it is, and for that reason SessioneModificata is not set
// here.
void TIntScadForm::SegnaTuttoStorico(const QString& domanda, const QString& colonna, bool soloNonRaggruppate)
{
    QStringList confronto { "    COALESCE(A." + colonna + ",0)<>COALESCE(B." + colonna + ",0)" };
    // The update picks its rows by the grouping recorded in the session's copy. If the grouping
    // had changed in the table since, the wrong instalments would be marked, so it has to match
    // too.
    if (soloNonRaggruppate)
        confronto << "    OR" << "    COALESCE(A.RAGGRUPPATO,0)<>COALESCE(B.RAGGRUPPATO,0)";
    if (DifferenzeStorico(confronto) > 0) {
        Dialogs().ShowMessage(MessageKind::Warning, StatiDifferenze);
        return;
    }
    if (!Dialogs().Confirm(domanda))
        return;
    const QString riga = EditaScad_Query.Active() && !EditaScad_Query.IsEmpty()
        ? EditaScad_Query.FieldText("CODICEINTERNO")
        : QString();
    try {
        Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
        // Alias A is now the table of due dates and A1 the session's copy, the reverse of the
        // comparison query. EXISTS limits the update to instalments present in this session.
        QStringList sql { "UPDATE " + Sessione.TabellaScadenze() + " A SET", "  A." + colonna + "=1", "WHERE", "  EXISTS(",
            "    SELECT", "      *", "    FROM", "      EDITASCA A1", "    WHERE", "      A1.CODICESESSIONE=:SESSIONE",
            "      AND", "      A1.CODICEINTERNO=A.CODICEINTERNO" };
        if (soloNonRaggruppate)
            sql << "      AND" << "      COALESCE(A1.RAGGRUPPATO,0)=0";
        sql << "  )";
        query.SetSQL(sql);
        query.ParamByName("SESSIONE").SetInt64(Sessione.Codice.toLongLong());
        query.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante le modifiche:\n" + StatiMessaggio(errore));
        return;
    }
    EditaScad_Riapri(riga);
    Dialogs().ShowMessage(MessageKind::Information, "Settaggio effettuato");
}

// A member of a group is never marked alone: the command moves to its group row and goes on from
// there. The state checks come after that move so that they judge the row that will really be
// updated.
void TIntScadForm::FrameEditaScadEdit1_1ButtonSegnaViduRozataClick()
{
    if (!EditaScad_Query.Active() || EditaScad_Query.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna scadenza selezionata");
        return;
    }
    if (EditaScad_Query.FieldText("RAGGRUPPATO") == "1") {
        if (!Dialogs().Confirm("Scadenza raggruppata: impossibile assegnare pagato alla singola scadenza. Mi posiziono "
                               "sulla scadenza capogruppo?"))
            return;
        RigaSessioneCorrente = EditaScad_Query.FieldText("CODICEINTRAGGRUPP");
        EditaScad_Grid->AnnullaRicerca();
        // The group row may be outside the rows this session shows, and then there is nothing to
        // mark. On success the fields read below are those of the group.
        if (!EditaScad_Riapri(RigaSessioneCorrente)) {
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la scadenza raggruppata \"" + RigaSessioneCorrente
                    + "\" di riferimento non è stata trovata " + "in questa interrogazione");
            return;
        }
    }
    // An empty or zero state passes through the switch, which leaves only instalments with no
    // payment state to be marked.
    switch (EditaScad_Query.FieldText("PAGATO").toInt()) {
    case 1:
        Dialogs().ShowMessage(MessageKind::Warning, "La scadenza selezionata risulta già pagata");
        return;
    case 2:
        Dialogs().ShowMessage(MessageKind::Warning, "La scadenza selezionata risulta insoluta");
        return;
    case 3:
        Dialogs().ShowMessage(MessageKind::Warning, "Per la scadenza selezionata risulta già pagato l'insoluto");
        return;
    }
    if (EditaScad_Query.FieldText("CONTABILIZZATO") == "1") {
        Dialogs().ShowMessage(MessageKind::Warning, "La scadenza selezionata è già contabilizzata");
        return;
    }
    const bool capogruppo = EditaScad_Query.FieldText("CODICEINTRAGGRUPP").toLongLong() < 0;
    if (!Dialogs().Confirm(capogruppo ? "Scadenza capogruppo: assegnare lo stato di pagato alla scadenza corrente ed "
                                        "anche alle singole scadenze raggruppate?"
                                      : "Settare pagata la scadenza selezionata?"))
        return;
    RigaSessioneCorrente = EditaScad_Query.FieldText("CODICEINTERNO");
    try {
        Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
        // One statement marks the row and its members, so a group and its instalments cannot end
        // up in different states. For group 40 with members 41 and 42 it updates three rows; an
        // ordinary row without members is updated alone.
        query.SetSQL({ "UPDATE EDITASCA SET", "PAGATO=1", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND", "  (",
            "    CODICEINTERNO=:CODICE", "    OR", "    (", "      CODICEINTRAGGRUPP=:CODICE", "      AND",
            "      RAGGRUPPATO=1", "    )", "  )" });
        query.ParamByName("SESSIONE").SetInt64(Sessione.Codice.toLongLong());
        query.ParamByName("CODICE").SetInt64(RigaSessioneCorrente.toLongLong());
        query.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'assegnazione pagato:\n" + StatiMessaggio(errore));
        return;
    }
    SessioneModificata = true;
    EditaScad_Riapri(RigaSessioneCorrente);
}

void TIntScadForm::FrameEditaScadEdit1_1ButtonContabilizzaPagatoClick()
{
    if (storico_) {
        // IS DISTINCT FROM treats two nulls as equal and a null against a value as different. With
        // a plain <> the comparison would be unknown and a document number removed from one side
        // would go unnoticed. The first two columns use COALESCE instead, so null and 0 count as
        // the same.
        const QStringList confronto { "    COALESCE(A.CONTABILIZZATO,0)<>COALESCE(B.CONTABILIZZATO,0)", "    OR",
            "    COALESCE(A.CODICEINTRAGGRUPP,0)<>COALESCE(B.CODICEINTRAGGRUPP,0)", "    OR",
            "    A.DATADOCUMENTO IS DISTINCT FROM B.DATADOCUMENTO", "    OR",
            "    A.NUMERODOCUMENTO IS DISTINCT FROM B.NUMERODOCUMENTO", "    OR",
            "    A.LINEADOCUMENTO IS DISTINCT FROM B.LINEADOCUMENTO", "    OR",
            "    A.IMPORTORATA IS DISTINCT FROM B.IMPORTORATA", "    OR", "    A.DATASCADENZA IS DISTINCT FROM B.DATASCADENZA",
            "    OR", "    A.CODICEPAGAMENTO IS DISTINCT FROM B.CODICEPAGAMENTO", "    OR",
            "    A.NUMERORATA IS DISTINCT FROM B.NUMERORATA", "    OR", "    A.CODICEPERSONA IS DISTINCT FROM B.CODICEPERSONA",
            "    OR", "    A.TIPODOC IS DISTINCT FROM B.TIPODOC" };
        if (DifferenzeStorico(confronto) > 0) {
            Dialogs().ShowMessage(MessageKind::Warning, StatiDifferenze);
            return;
        }
    }
    const QString riga = EditaScad_Query.Active() && !EditaScad_Query.IsEmpty()
        ? EditaScad_Query.FieldText("CODICEINTERNO")
        : QString();
    TContPagForm dialogo(this, tipo_, Sessione.Codice, *modulo_, hub_);
    // The session kind and, for customers, the issue type are set before the preview is loaded.
    dialogo.Storico = storico_;
    if (tipo_ == ScadenzeClienti)
        dialogo.ImpostaEmissione(GiroCassaEffetti);
    if (!dialogo.CaricaAnteprima()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Non è stata individuata nessuna scadenza contabilizzabile nella sessione di editazione corrente");
        return;
    }
    // The dialog's result is not used, because closing it does not tell whether entries were
    // written. The dialog itself is asked below.
    Dialogs().ExecModal(dialogo);
    // A run stopped half way has posted and marked the rows before the
    // failure: they too must reach the live table, or a later session would
    // post them again.
    if (!storico_ && (dialogo.ContabilizzazioneEffettuata() || dialogo.RegistrazioniScritte() > 0))
        SessioneModificata = true;
    // Done however the dialog ended, so the grid shows the marks of whatever was posted.
    EditaScad_Riapri(riga);
}

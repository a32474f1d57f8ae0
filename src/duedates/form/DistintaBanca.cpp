// Posting of a historised list of instalments (a bank slip): the instalments
// still open are marked, the session is posted, and the posting marks reach
// the live instalments and every historised copy of them.

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/posting/ContPag.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

namespace {

const char* const ScadenzeInUso
    = "Attenzione: una o più scadenze tra quelle selezionate è già in editazione da parte di un altro utente";

QString MessaggioDistinta(const std::exception& errore)
{
    return QString::fromUtf8(errore.what());
}

} // namespace

void TIntScadForm::FrameEditaScadEdit1_1ButtonContabilizzaDistintaClick()
{
    const bool emissione = hub_->ValoreTabX("TipoControlloContabScad", false) == "1";
    const bool clienti = tipo_ == ScadenzeClienti;
    const QString colonna = emissione ? "EMESSARICHIESTAPAGAMENTO" : "PAGATO";
    const QString stato = "COALESCE(" + colonna + ",0)=0";
    const QString lista = IntScad_Query.FieldText("ID");
    IDInterrogazioneCorrente = lista;
    const qint64 sessione = Sessione.Codice.toLongLong();
    const QString riga = EditaScad_Query.Active() && !EditaScad_Query.IsEmpty() ? EditaScad_Query.FieldText("CODICEINTERNO")
                                                                                  : QString();

    const auto bloccaScadenze = [&](bool blocca) {
        const QString chiave = blocca ? Sessione.Codice : QString();
        return clienti ? modulo_->CheckLockEditaScaCli(chiave, blocca) : modulo_->CheckLockEditaScaFor(chiave, blocca);
    };
    // Gives back the list lock too: it lives in the profiles' lock transaction.
    const auto rilascia = [&] {
        if (clienti)
            modulo_->CheckLockIntScaC({}, false);
        else
            modulo_->CheckLockIntScaF({}, false);
        bloccaScadenze(false);
    };

    if (!(clienti ? modulo_->CheckLockStoScaC(lista, true) : modulo_->CheckLockStoScaF(lista, true))) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è stata eliminata");
        rilascia();
        return;
    }
    if (!bloccaScadenze(true)) {
        Dialogs().ShowMessage(MessageKind::Warning, ScadenzeInUso);
        rilascia();
        return;
    }

    // The instalments of the list still to be marked: group rows and
    // ungrouped rows, not posted yet.
    const QStringList daSegnare { "CODICESESSIONE=:SESSIONE", "AND", "COALESCE(CODICEINTRAGGRUPP,0)<=0", "AND", stato,
        "AND", "COALESCE(CONTABILIZZATO,0)=0" };
    const auto rientra = [](const QStringList& righe, const QString& rientro) {
        QStringList risultato;
        for (const QString& riga : righe)
            risultato << rientro + riga;
        return risultato;
    };
    Query conta(&hub_->IBDatabase1, &hub_->IBTransaction1);
    conta.SetSQL(QStringList { "SELECT", "  COUNT(*) AS TOT", "FROM", "  EDITASCA", "WHERE" } + rientra(daSegnare, "  "));
    conta.ParamByName("SESSIONE").SetInt64(sessione);
    conta.Open();
    const int daMarcare = conta.FieldByName("TOT").AsInteger();
    conta.Close();

    if (daMarcare > 0) {
        const QString domanda = emissione
            ? "Nella distinta sono state trovate 1 o più scadenze non emesse.\rProcedo a settare emesse tali scadenze?\r"
              "(Operazione necessaria per procedere alla contabilizzazione)"
            : "Nella distinta sono state trovate 1 o più scadenze non pagate.\rProcedo a settare pagate tali scadenze?\r"
              "(Operazione necessaria per procedere alla contabilizzazione)";
        if (!Dialogs().Confirm(domanda)) {
            rilascia();
            return;
        }
        // The live rows are written by this session's main transaction: the
        // lock on them is given back meanwhile. Live, historised and session
        // rows change in one commit, all or none.
        bloccaScadenze(false);
        const QStringList sottoSelezione = QStringList { "    SELECT", "      CODICEINTERNO", "    FROM", "      EDITASCA",
                                               "    WHERE" }
            + rientra(daSegnare, "      ");
        const QString segna = colonna + "=1";
        QString passo = "Errore interno durante l'aggiornamento delle scadenze:\r";
        try {
            Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
            query.SetSQL(QStringList { clienti ? "UPDATE SCADCLI SET" : "UPDATE SCADFOR SET", segna, "WHERE",
                             "  CODICEINTERNO IN(" }
                + sottoSelezione + QStringList { "  )" });
            query.ParamByName("SESSIONE").SetInt64(sessione);
            query.ExecQuery();
            query.SetSQL(QStringList { clienti ? "UPDATE STOSCACLIR SET" : "UPDATE STOSCAFORR SET", segna, "WHERE",
                             "  CODICETESTATA=:LISTA", "  AND", "  CODICEINTERNO IN(" }
                + sottoSelezione + QStringList { "  )" });
            query.ParamByName("SESSIONE").SetInt64(sessione);
            query.ParamByName("LISTA").SetInt64(lista.toLongLong());
            query.ExecQuery();
            passo = "Errore interno durante l'aggiornamento della sessione di editazione scadenze:\r";
            query.SetSQL(QStringList { "UPDATE EDITASCA SET", segna, "WHERE" } + rientra(daSegnare, "  "));
            query.ParamByName("SESSIONE").SetInt64(sessione);
            query.ExecQuery();
            hub_->IBTransaction1.CommitRetaining();
        } catch (const std::exception& errore) {
            hub_->IBTransaction1.RollbackRetaining();
            Dialogs().ShowMessage(MessageKind::Error, passo + MessaggioDistinta(errore));
            rilascia();
            return;
        }
        // Posting without the lock would let another session post the same
        // instalments: a lock not taken back stops the run.
        if (!bloccaScadenze(true)) {
            Dialogs().ShowMessage(MessageKind::Error, QString("Errore intero il lock delle scadenze:\r") + ScadenzeInUso);
            rilascia();
            return;
        }
    }

    TContPagForm dialogo(this, tipo_, Sessione.Codice, *modulo_, hub_);
    if (!dialogo.CaricaAnteprima()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Non è stata individuata nessuna scadenza contabilizzabile nella distinta corrente");
        rilascia();
        return;
    }
    Dialogs().ExecModal(dialogo);

    // A run stopped half way has posted and marked some session rows: their
    // marks must reach the live and historised rows as well, or they would
    // be posted again.
    if (dialogo.ContabilizzazioneEffettuata() || dialogo.RegistrazioniScritte() > 0) {
        bloccaScadenze(false);
        // Every historised copy of a posted instalment, in whatever list,
        // receives the mark; a mark already there is never overwritten.
        const auto copiaMarche = [&](const QString& tabella, const QString& errore) {
            try {
                Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
                query.SetSQL(QStringList { "UPDATE " + tabella + " A SET", "A.CONTABILIZZATO=1,", "A.ID_CONTABILIZZATO=(",
                    "  SELECT", "    C.ID_CONTABILIZZATO", "  FROM", "    EDITASCA C", "  WHERE",
                    "    C.CODICESESSIONE=:SESSIONE", "    AND", "    C.CODICEINTERNO=A.CODICEINTERNO", ")", "WHERE",
                    "  COALESCE(A.CONTABILIZZATO,0)=0", "  AND", "  A.CODICEINTERNO IN(", "    SELECT",
                    "      B.CODICEINTERNO", "    FROM", "      EDITASCA B", "    WHERE", "      B.CODICESESSIONE=:SESSIONE",
                    "      AND", "      B.CONTABILIZZATO=1", "  )" });
                query.ParamByName("SESSIONE").SetInt64(sessione);
                query.ExecQuery();
                hub_->IBTransaction1.CommitRetaining();
            } catch (const std::exception& e) {
                hub_->IBTransaction1.RollbackRetaining();
                Dialogs().ShowMessage(MessageKind::Error, errore + MessaggioDistinta(e));
            }
        };
        copiaMarche(clienti ? "SCADCLI" : "SCADFOR", "Errore interno durante l'aggiornamento delle scadenze:\r");
        copiaMarche(clienti ? "STOSCACLIR" : "STOSCAFORR", "Errore interno durante l'aggiornamento dello storico:\r");
    }
    EditaScad_Riapri(riga);
    rilascia();
}

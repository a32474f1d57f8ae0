// The grouping and bank commands of an editing session.

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/bank/EdBanc.h"
#include "duedates/bank/Raggrupp.h"
#include "duedates/form/IntScadForm.h"
#include "framework/RIVAvod.h"
#include "platform/ui/Dialogs.h"

// Starts from the current row, which must be an ungrouped instalment that is not a credit note,
// and offers only the rows the data module finds compatible with it. The refusals run from the
// cheapest, on fields already loaded, to the database search.
void TIntScadForm::FrameEditaScadEdit1_1ButtonRaggruppaClick()
{
    const auto avvisa = [](const QString& testo) { Dialogs().ShowMessage(MessageKind::Warning, testo); };
    if (!EditaScad_Query.Active() || EditaScad_Query.IsEmpty())
        return avvisa("Nessuna scadenza selezionata");
    if (EditaScad_Query.FieldText("TIPODOC") == "1")
        return avvisa("Non è possibile effettuare il raggruppamento a partire dalla scadenza di una nota credito");
    if (EditaScad_Query.FieldText("RAGGRUPPATO") == "1")
        return avvisa("La scadenza corrente è già raggruppata");
    // Members were refused just above, and a negative value is how a group row is told apart, so
    // groups cannot be nested.
    if (EditaScad_Query.FieldText("CODICEINTRAGGRUPP").toLongLong() < 0)
        return avvisa("La scadenza corrente è già un raggruppamento");
    RigaSessioneCorrente = EditaScad_Query.FieldText("CODICEINTERNO");
    ArrayOfInteger compatibili;
    modulo_->TrovaScadenzeRaggruppabili(
        int32_t(Sessione.Codice.toLongLong()), int32_t(RigaSessioneCorrente.toLongLong()), compatibili);
    if (compatibili.isEmpty())
        return avvisa("Per la scadenza corrente non sono state individuate scadenze compatibili al raggruppamento");
    TRaggruppForm dialogo(this, *modulo_);
    dialogo.CaricaAnteprima(Sessione.Codice, RigaSessioneCorrente.toLongLong(), tipo_, compatibili);
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted)
        return;
    SessioneModificata = true;
    // The group row was committed in a transaction of the data module: a
    // new snapshot of the main transaction, which holds nothing pending
    // between commands, shows it.
    EditaScad_Query.Close();
    hub_->IBTransaction1.Restart();
    EditaScad_Grid->AnnullaRicerca();
    // The current row becomes the group just created, not the instalment the command started from.
    RigaSessioneCorrente = QString::number(dialogo.CodiceRaggruppamento);
    EditaScad_Riapri(RigaSessioneCorrente);
}

void TIntScadForm::FrameEditaScadEdit1_1ButtonRagruppaTuttoClick()
{
    TRaggTuttoForm dialogo(this, *modulo_);
    if (!dialogo.CaricaAnteprima(Sessione.Codice, tipo_)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Non è stata individuata nessuna scadenza raggruppabile");
        return;
    }
    // Read before the query is closed below, when its fields are no longer available. It stays
    // empty when the session shows no row.
    const QString riga = EditaScad_Query.Active() && !EditaScad_Query.IsEmpty()
        ? EditaScad_Query.FieldText("CODICEINTERNO")
        : QString();
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted)
        return;
    SessioneModificata = true;
    // As with the single grouping, the query is closed before the transaction under it restarts,
    // and reopening then reads the new groups.
    EditaScad_Query.Close();
    hub_->IBTransaction1.Restart();
    EditaScad_Riapri(riga);
}

// The inner block destroys the dialog before the grid is reopened. Reopening happens after a
// cancel too, while only an accepted dialog marks the session as modified.
void TIntScadForm::FrameEditaScadEdit1_1ButtonEditaBancheClick()
{
    const QString riga = EditaScad_Query.Active() && !EditaScad_Query.IsEmpty()
        ? EditaScad_Query.FieldText("CODICEINTERNO")
        : QString();
    {
        TEdBancForm dialogo(this, tipo_, int(Sessione.Codice.toLongLong()), *modulo_);
        if (Dialogs().ExecModal(dialogo) == QDialog::Accepted)
            SessioneModificata = true;
    }
    EditaScad_Riapri(riga);
}

// Unlike the bank editing above, a cancel leaves at once without reopening the grid.
void TIntScadForm::FrameEditaScadEdit1_1ButtonProponiNsBancaClick()
{
    const QString riga = EditaScad_Query.Active() && !EditaScad_Query.IsEmpty()
        ? EditaScad_Query.FieldText("CODICEINTERNO")
        : QString();
    TProponiNsBancForm dialogo(this, tipo_, int(Sessione.Codice.toLongLong()), *modulo_);
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted)
        return;
    SessioneModificata = true;
    EditaScad_Riapri(riga);
}

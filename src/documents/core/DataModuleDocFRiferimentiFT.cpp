// The authenticated operator of a delivery note, and file-name parts.

#include "documents/core/DataModuleDocF.h"

#include "platform/ui/Dialogs.h"

// Writes an operator onto one delivery note and commits it at once, reporting a failure both in a
// dialog and as false; separately, turns a text into a file-name part of the same length.
bool TDataModuleDocF::ModificaOperatoreDDT(const QString& idDDT, const QString& operatore)
{
    try {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList{"UPDATE DDT SET OPERATORE=:OPERATORE", "WHERE ID=:ID"});
        QueryAux1.ParamByName("OPERATORE").SetString(operatore.trimmed());
        QueryAux1.ParamByName("ID").SetString(idDDT.trimmed());
        QueryAux1.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception& e) {
        // The commit can throw as well as the update, so the rollback runs only while the
        // transaction is still active.
        if (hub_->IBTransaction1.Active())
            hub_->IBTransaction1.RollbackRetaining();
        const auto* db = dynamic_cast<const DbError*>(&e);
        Dialogs().ShowMessage(MessageKind::Error,
            "Fallita assegnazione utente autenticato:\r" + (db ? db->Message() : QString::fromUtf8(e.what())));
        return false;
    }
}

void TDataModuleDocF::NormalizzaPerNomeFile(const QString& testo, QString& risultato)
{
    risultato = testo;
    for (QChar& c : risultato) {
        const char16_t u = c.unicode();
        // Accented letters fail the test too: "DDT 12/à" becomes "DDT_12__".
        const bool tenuto = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!tenuto)
            c = u'_';
    }
}

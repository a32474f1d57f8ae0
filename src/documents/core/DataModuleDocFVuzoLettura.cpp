// One reading of a structured serial while a document is entered: a row of
// the serial's article, the article created in ANAMAG when missing.

#include "documents/core/DataModuleDocF.h"

#include <QDate>
#include <QLineEdit>

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/data/EditableDataSet.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

namespace {

// While a row is appended its number may be written; afterwards the row
// must be left posted or dropped, NRIGA read-only and the flag down, even
// when a database error ends the reading.
class LetturaRigaInCorso {
public:
    // Only keeps the references. The caller raises the flag and makes NRIGA writable itself, and
    // both objects must outlive this one.
    LetturaRigaInCorso(EditableDataSet& righe, bool& accodamento) : righe_(righe), accodamento_(accodamento) { }
    ~LetturaRigaInCorso()
    {
        // Reached with chiusa_ still false when an exception leaves the reading between the append
        // and Chiudi, including one thrown by the final Post.
        if (!chiusa_) {
            righe_.Cancel();
            righe_.SetReadOnly("NRIGA", true);
            accodamento_ = false;
        }
    }
    // To be called only once the row has been posted or cancelled; from then on the destructor
    // does nothing.
    void Chiudi() { chiusa_ = true; }

private:
    EditableDataSet& righe_;
    bool& accodamento_;
    bool chiusa_ = false;
};

// Lets an empty text be stored as NULL, both in the document row and in the new article.
QVariant LetturaTestoONull(const QString& valore)
{
    return valore.isEmpty() ? QVariant() : QVariant(valore);
}

} // namespace

bool TDataModuleDocF::CodificaInAnaMAg(const QString& codice, const QString& codice2, const QString& codice3,
    const QString& estensione, const QString& descrizione, const QString& classificazione1, const QString& classificazione2,
    const QString& classificazione3, const QString& classificazione4, const QString& classificazione5, bool conferma)
{
    try {
        // Inside the try, so a DbError from the generator is reported like one from the insert.
        // Other exceptions pass through to the caller.
        const QString id = hub_->ValoreGeneratore("IDANAMAGCOUNTER");
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList{"INSERT INTO ANAMAG (ID,CODICE,ESTENSIONE,CODICE2,CODICE3,", "DESCRIZIONE1,",
            "CLASSIFICAZIONE1,CLASSIFICAZIONE2,CLASSIFICAZIONE3,", "CLASSIFICAZIONE4,CLASSIFICAZIONE5,",
            "DATACREAZIONE,DATAULTIMAMODIFICA) VALUES(", ":ID,", ":CODICE,", ":ESTENSIONE,", ":CODICE2,", ":CODICE3,",
            ":DESCRIZIONE1,", ":CLASSIFICAZIONE1,", ":CLASSIFICAZIONE2,", ":CLASSIFICAZIONE3,", ":CLASSIFICAZIONE4,",
            ":CLASSIFICAZIONE5,", ":DATACREAZIONE,", ":DATAULTIMAMODIFICA)"});
        QueryAux1.ParamByName("ID").SetInt64(id.toLongLong());
        QueryAux1.ParamByName("CODICE").SetString(codice);
        // Holds references to the method's parameters, so the table must not outlive the call.
        // These columns become NULL when empty, while CODICE is bound as it is.
        const struct {
            const char* colonna;
            const QString& valore;
        } valori[] = {{"ESTENSIONE", estensione}, {"CODICE2", codice2}, {"CODICE3", codice3}, {"DESCRIZIONE1", descrizione},
            {"CLASSIFICAZIONE1", classificazione1}, {"CLASSIFICAZIONE2", classificazione2},
            {"CLASSIFICAZIONE3", classificazione3}, {"CLASSIFICAZIONE4", classificazione4},
            {"CLASSIFICAZIONE5", classificazione5}};
        for (const auto& valore : valori)
            QueryAux1.ParamByName(valore.colonna).SetValue(LetturaTestoONull(valore.valore));
        QueryAux1.ParamByName("DATACREAZIONE").SetDate(QDate::currentDate());
        QueryAux1.ParamByName("DATAULTIMAMODIFICA").SetDate(QDate::currentDate());
        QueryAux1.ExecQuery();
        // This acts on the whole hub transaction, not on the insert alone. With conferma false the
        // commit is left to the caller.
        if (conferma)
            hub_->IBTransaction1.CommitRetaining();
        return true;
    } catch (const DbError&) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        Dialogs().ShowMessage(MessageKind::Warning, "Errore nella codifica dell'articolo nell'anagrafica di magazzino");
        return false;
    }
}

// Returns true only when a new row was posted. False covers an undecodable serial, one more piece
// on an existing row, and a row that was dropped; only in the last case has rigaFatta been set.
bool TDataModuleDocF::BarcodeCodiceArtSerialeVUZO(const QString& seriale, const QString& tipoDoc, const QString& cliente,
    const QString& dataDoc, QString& ultimoSeriale, bool carico, EditableDataSet& righe, bool& accodamento,
    bool& rigaFatta, const QLineEdit& editCodice)
{
    const QString codice = DecodificaCodiceArticoloVUZO(seriale);
    const QString estensione = DecodificaEstensioneCodiceArticoloVUZO(seriale);
    // Checked before anything is touched, so an undecodable serial does not replace ultimoSeriale.
    if (codice.isEmpty())
        return false;

    // Only the latest serial is remembered: A, A gives one row with quantity 2, while A, B, A
    // gives three rows.
    if (seriale != ultimoSeriale) {
        ultimoSeriale = seriale;
    } else if (!righe.IsEmpty()) {
        // The same label read again: one more piece on its row.
        righe.Last();
        // The last row may belong to another article, for instance when the previous reading of
        // this serial was dropped. The reading then goes on and tries a new row.
        if (righe.GetField("CODICEARTICOLO").toString() == codice) {
            righe.Edit();
            righe.SetField("QUANTITAINCIFRE", righe.GetField("QUANTITAINCIFRE").toInt() + 1);
            righe.Post();
            return false;
        }
    }

    accodamento = true;
    righe.MoveBy(0);
    LetturaRigaInCorso inCorso(righe, accodamento);
    righe.SetReadOnly("NRIGA", false);
    righe.Append();
    righe.SetField("NRIGA", righe.RecordCount() + 1);
    righe.SetField("ESTENSIONECODICE", LetturaTestoONull(estensione));
    righe.SetField("CODICEARTICOLO", codice);
    righe.SetField("QUANTITAINCIFRE", 1);
    righe.SetField("SERIALE", seriale);

    // False means that the article is not in the warehouse register yet, and the steps below try
    // to create it.
    bool letta = AgganciaArticolo(codice, estensione, tipoDoc, cliente, dataDoc, carico, righe, editCodice, {}, {});
    if (!letta) {
        // Each value is worked out only if the one before is not empty, so a failure anywhere
        // empties the rest and testing classificazione4 alone is enough. With no description, for
        // example, nothing is inserted and the row is cancelled.
        const QString codice2 = DecodificaCodiceArticolo2VUZO(seriale);
        const QString codice3 = codice2.isEmpty() ? QString() : DecodificaCodiceArticolo3VUZO(codice);
        const QString descrizione = codice3.isEmpty() ? QString() : DecodificaDescrizioneVUZO(seriale);
        const QString classificazione1 = descrizione.isEmpty() ? QString() : DecodificaClassificazione1VUZO(seriale);
        const QString classificazione2 = classificazione1.isEmpty() ? QString() : DecodificaClassificazione2VUZO(seriale);
        const QString classificazione3 =
            classificazione2.isEmpty() ? QString() : DecodificaClassificazione3VUZO(seriale, classificazione2);
        const QString classificazione4 = classificazione3.isEmpty()
            ? QString()
            : DecodificaClassificazione4VUZO(seriale, classificazione3, classificazione2);
        if (!classificazione4.isEmpty()
            && CodificaInAnaMAg(codice, codice2, codice3, estensione, descrizione, classificazione1, classificazione2,
                classificazione3, classificazione4, {}, true)) {
            // The missing-article warning emptied the row's code: the article
            // exists now, so the row names it again.
            righe.SetField("CODICEARTICOLO", codice);
            righe.SetField("ESTENSIONECODICE", LetturaTestoONull(estensione));
            // Repeated to complete the row from the new article. Its result is not used: the
            // successful insert already decides that the row is kept.
            AgganciaArticolo(codice, estensione, tipoDoc, cliente, dataDoc, carico, righe, editCodice, {}, {});
            letta = true;
        }
    }

    righe.SetReadOnly("NRIGA", true);
    if (letta)
        righe.Post();
    else
        righe.Cancel();
    // Comes after Post on purpose: if Post throws, the destructor still cancels the row and lowers
    // the flag.
    inCorso.Chiudi();
    // Set for a cancelled row too, so the caller needs the return value to know whether the row
    // was kept.
    rigaFatta = true;
    accodamento = false;
    return letta;
}

// An article attached to the row of a document being entered.

#include "documents/core/DataModuleDocF.h"

#include <QLineEdit>
#include <exception>

#include "documents/warehouse/DataModuleMagF.h"
#include "documents/core/DecodificaArticolo.h"
#include "platform/data/EditableDataSet.h"
#include "platform/ui/Dialogs.h"

namespace {

// An empty field counts as 0, because a null or non-numeric QVariant converts to 0. A row without
// discounts can therefore be calculated without separate null checks.
double AgganciaNumero(EditableDataSet& righe, const QString& campo)
{
    return righe.GetField(campo).toDouble();
}

} // namespace

// Hands the work to the free function of the same name, adding the query, the warehouse module and
// a way to play sounds. The leading :: is needed: without it the call would look up this method
// instead of the free function.
bool TDataModuleDocF::DecodificaArticolo(TArticolo& articolo, QString& messaggio)
{
    return ::DecodificaArticolo(QueryAux3, *mag_, [this](const QString& file) { StockAudioPlayer.PlayAndWait(file); },
        articolo, messaggio);
}

// Fills the row with the data of the article typed in. True means that entry may go on, which
// includes an empty code or a read-only code box, where the row is left untouched; false means
// that the article was not accepted.
bool TDataModuleDocF::AgganciaArticolo(const QString& codice, const QString& estensione, const QString& tipoDoc,
    const QString& cliente, const QString& dataDoc, bool carico, EditableDataSet& righe, const QLineEdit& editCodice,
    const QString& codIva, const QString& agente)
{
    if (codice.isEmpty() || editCodice.isReadOnly())
        return true;

    TArticolo articolo;
    articolo.Codice = codice;
    articolo.Estensione = estensione;
    QString messaggio;
    // The error sound is played once, here, with the warning that follows it.
    if (!::DecodificaArticolo(QueryAux3, *mag_, {}, articolo, messaggio)) {
        // Code and extension are cleared only when there is a message to show. A refusal without a
        // message returns false and leaves the row as it is.
        if (!messaggio.isEmpty()) {
            const QString suono = ValoreTabX("SUONOERROREDDTCAR", false);
            if (!suono.isEmpty()) {
                try {
                    StockAudioPlayer.PlayAndWait(suono);
                } catch (const std::exception&) {
                    // A missing sound file must not keep the user from the warning.
                }
            }
            Dialogs().ShowMessage(MessageKind::Warning, messaggio);
            righe.Edit();
            righe.SetField("CODICEARTICOLO", QVariant());
            righe.SetField("ESTENSIONECODICE", QVariant());
        }
        return false;
    }

    // Type "F" takes the purchase price further down, so the sales price is not worked out for it.
    // For the other types the agent on the row goes before the one passed in, which serves just
    // when the row has none.
    if (tipoDoc != "F") {
        const QString agenteRiga = righe.GetField("AGENTE").toString();
        mag_->PrezzoArticolo(cliente, dataDoc, DataSet::DisplayText(righe.GetField("QUANTITAINCIFRE")),
            agenteRiga.isEmpty() ? agente : agenteRiga, articolo);
    }

    righe.Edit();
    righe.SetField("DESCRIZIONE", articolo.Descrizione1);
    righe.SetField("UDM", articolo.Udm);
    if (hub_->ValoreTabX("Qta1Auto", false) == "1")
        righe.SetField("QUANTITAINCIFRE", 1);

    if (tipoDoc == "F") {
        // For type "F" the discounts already on the row are not touched, and they still enter the
        // amount calculated at the end.
        righe.SetField("PREZZOUNITARIO", double(articolo.PrezzoAcquistoNetto));
    } else {
        righe.SetField("PREZZOUNITARIO", double(articolo.PrezzoVendita));
        righe.SetField("SCONTO", double(articolo.Sconto1));
        righe.SetField("SCONTO2", double(articolo.Sconto2));
        righe.SetField("SCONTO3", double(articolo.Sconto3));
    }
    // A VAT code given by the caller replaces the article's own.
    righe.SetField("CODIVA", codIva.isEmpty() ? QVariant(articolo.CodIva) : QVariant(codIva));

    if (tipoDoc == "C") {
        // A commission of 0.01 or less counts as none and leaves the row's percentage as it
        // stands.
        if (double(articolo.Provvigione) > 0.01)
            righe.SetField("PERCPROVVIGIONE", double(articolo.Provvigione));
        // An agent already on the row is kept. The default is filled in only while the row set's
        // Tag is 1, and an empty default is stored as null, not as empty text.
        if (righe.GetField("AGENTE").toString().isEmpty() && righe.Tag == 1)
            righe.SetField("AGENTE", agente.isEmpty() ? QVariant() : QVariant(agente));
    }

    // Must come last, as it reads back the price, quantity and discounts just set on the row.
    CalcolaImportoRiga(carico, righe);
    return true;
}

// Recalculates the amount from the values now on the row, so it has to be called again after any
// of them changes. The flag `carico` chooses between the goods-in formula and the one for the
// other documents.
void TDataModuleDocF::CalcolaImportoRiga(bool carico, EditableDataSet& righe)
{
    const double prezzo = AgganciaNumero(righe, "PREZZOUNITARIO");
    const double quantita = AgganciaNumero(righe, "QUANTITAINCIFRE");
    const double sconto1 = AgganciaNumero(righe, "SCONTO");
    const double sconto2 = AgganciaNumero(righe, "SCONTO2");
    const double sconto3 = AgganciaNumero(righe, "SCONTO3");
    const long double importo = carico ? ImportoRigaDDTCar(prezzo, quantita, sconto1, sconto2, sconto3)
                                       : ImportoRigaDDT(prezzo, quantita, sconto1, sconto2, sconto3);
    righe.Edit();
    righe.SetField("IMPORTO", double(importo));
}

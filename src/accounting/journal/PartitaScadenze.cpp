// "Scadenze" of the journal: the instalment editor of the selected
// registration's document.

#include <QRegularExpression>

#include "accounting/journal/PartitaEdit1.h"
#include "accounting/journal/PartitaForm.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/DataModuleViduRozF.h"
#include "duedates/editor/ViduRoz.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

namespace {

// The VAT codes of reverse-charge purchases, as whole codes: the setting
// lists them with any separator, and code 2 is not code 22.
QStringList CodiciIvaReverse(const QString& impostazione)
{
    // The expression is compiled once, at the first call. Dropping empty parts means that an empty
    // setting gives an empty list, not a list holding one empty code, and that "22; 45;" gives
    // just 22 and 45.
    static const QRegularExpression separatori(QStringLiteral("[^0-9]+"));
    return impostazione.split(separatori, Qt::SkipEmptyParts);
}

} // namespace

// Gathers the document's data into a TViduRozInfo, runs the instalment editor on it and then
// refreshes the journal. The checks come first, so the editor opens only with a document date and
// number, a valid causale and, for suppliers, a supplier code.
void TPartitaForm::FramePartitaEdit1_1ButtonScadenzeClick()
{
    // The lock stays held while the editor is open: every way out but the
    // normal end leaves it to the form's next lock request.
    if (!ControllaRegistrazione(true, false))
        return;
    const QVariant dataDocumento = QueryPNota.FieldValue("DATADOCUMENTO");
    const QString numero = QueryPNota.FieldText("NDOCUMENTO");
    if (dataDocumento.isNull() || QueryPNota.FieldValue("NDOCUMENTO").isNull()) {
        Dialogs().ShowMessage(MessageKind::Warning, "I riferimenti documento sono mancanti o incompleti");
        return;
    }
    TCausale causale;
    const QString codiceCausale = QueryPNota.FieldText("CAUSALE");
    if (!DataModuleContab->DecodificaCausale(codiceCausale, causale)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Causale \"" + codiceCausale + "\" non valida");
        return;
    }
    // The supplier code becomes info.CodicePersona further down, so a purchase without one stops
    // here.
    if (causale.CliFor == 1 && QueryPNota.FieldValue("CODICEFORNITORE").isNull()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il codice fornitore è obbligatorio");
        return;
    }

    // Declared outside the block because the editor needs it, while the data module and the
    // decoded records used to fill it are gone before the editor opens.
    TViduRozInfo info;
    {
        TDataModuleViduRozF scadenze(hub_);
        TPagamento pagamento;
        const int32_t codicePagamento = QueryPNota.FieldValue("PAGAMENTO").toInt();
        scadenze.DecodificaPagamento(codicePagamento, pagamento);
        TMovimenti movimenti;
        DataModuleContab->OttieniMovimentiPNota(QueryPNota.FieldText("CODICEINTERNO"), movimenti);
        // Side, D or A, of the first movement that carries a VAT code. It tells an invoice from a
        // credit note below; with no such movement it stays empty and the document counts as "FT".
        QString lato;
        for (const TPNotaMov& riga : movimenti)
            if (!riga.CodiceIva.isEmpty()) {
                lato = riga.DareAvere;
                break;
            }
        const double importo = QueryPNota.FieldValue("IMPORTO").toDouble();
        double totale = importo;
        // The tax is derived as total less taxable amount: 1220 with 1000 taxable gives 220.
        double iva = importo - QueryPNota.FieldValue("IMPONIBILE").toDouble();
        const QStringList reverse = CodiciIvaReverse(hub_->ValoreTabX("CodIVAAcqReverse", false));
        if (!reverse.isEmpty())
            for (const TPNotaMov& riga : movimenti)
                if (!riga.CodiceIva.isEmpty() && reverse.contains(riga.CodiceIva.trimmed())) {
                    // Reverse-charge tax leaves both figures, so their difference, the taxable
                    // amount, does not change. With 1220, 1000 taxable and a reverse row of 220,
                    // the total becomes 1000 and the tax 0.
                    totale -= riga.Imposta;
                    iva -= riga.Imposta;
                }

        if (causale.CliFor == 0) {
            info.Tipo = 0;
            info.CodicePersona = QueryPNota.FieldText("CODICECLIENTE");
            // For a customer a VAT row on the debit side makes a credit note. The supplier branch
            // mirrors this, with the credit side making one, so the two tests must not be unified.
            info.TipoDocumento = lato == "D" ? "NC" : "FT";
            info.TipoPersona = "C";
            TCliente cliente;
            // When the customer cannot be decoded the bank fields keep their initial values and
            // the editor still opens.
            if (scadenze.DecodificaCliente(info.CodicePersona, cliente)) {
                info.CodiceBanca = cliente.CODICEBANCA;
                info.DescrizioneBanca = cliente.DESCRIZIONEBANCA;
                info.ABI = cliente.CODICEBANCAABI;
                info.CAB = cliente.CODICESPORTELLOCAB;
                info.CodiceNsBanca = cliente.NSBANCA;
                // The account number is passed on only when the payment type asks for it; the
                // other bank details are passed in any case.
                if (pagamento.RICHIEDENCONTOCORRENTE)
                    info.ContoCorrente = cliente.NCONTOCORRENTE;
            }
        } else if (causale.CliFor == 1) {
            info.Tipo = 1;
            info.CodicePersona = QueryPNota.FieldText("CODICEFORNITORE");
            info.TipoDocumento = lato == "A" ? "NC" : "FT";
            info.TipoPersona = "F";
            TFornitore fornitore;
            if (scadenze.DecodificaFornitore(info.CodicePersona, fornitore)) {
                info.CodiceBanca = fornitore.CODICEBANCA;
                info.DescrizioneBanca = fornitore.DESCRIZIONEBANCA;
                info.ABI = fornitore.CODICEBANCAABI;
                info.CAB = fornitore.CODICESPORTELLOCAB;
                info.CodiceNsBanca = fornitore.NSBANCA;
                if (pagamento.RICHIEDENCONTOCORRENTE)
                    info.ContoCorrente = fornitore.NCONTOCORRENTE;
            }
        } else {
            // Reached with a CliFor other than 0 and 1: without knowing the party there is no
            // person code or document type to give to the editor.
            Dialogs().ShowMessage(MessageKind::Warning,
                "La causale corrente non è configurata per distinguere se il soggetto coinvolto è un cliente o un fornitore");
            return;
        }
        info.DataDocumento = dataDocumento.toDate();
        info.NumeroDocumento = numero;
        info.LineaDocumento = QueryPNota.FieldText("LINEADOCUMENTO");
        info.CodicePagamento = codicePagamento;
        info.TipoPagamento = pagamento.TIPOPAGAMENTO;
        info.TotaleImposta = iva;
        info.TotaleDocumento = totale;
    }
    {
        // The block ends the editor's life before the journal is refreshed.
        TViduRozForm editor(this, info, hub_);
        Dialogs().ExecModal(editor);
    }
    // Read before the refresh, so that the check for instalments concerns the registration just
    // edited even if the refresh changes the current row.
    const QString codice = QueryPNota.FieldText("CODICEINTERNO");
    AggiornaVisualizzazione();
    FramePartitaEdit1_1->VerificaPresenzaScadenze(codice);
    RilasciaBlocco();
}

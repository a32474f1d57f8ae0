/*
 * Checks the customer code of a portal order and reads that customer's usual VAT code. Both
 * functions borrow the caller's query, look the code up in CLIENTI through the same condition, and
 * close the query again before any box about the result goes up. A failed check returns false and
 * a missing VAT code returns an empty string, so the caller only has to stop and need not show a
 * message of its own.
 */
#include "web/portals/ClienteOrdinePortale.h"

#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace {

QString CondizioneCodiceCliente(bool codiceSenzaLimite)
{
    return codiceSenzaLimite ? QStringLiteral("CODICE=CAST(:CODICE AS VARCHAR(8191))") : QStringLiteral("CODICE=:CODICE");
}

} // namespace

bool ClienteOrdinePortaleValido(Query& query, const QString& codice, bool codiceSenzaLimite)
{
    if (codice.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Error, "Inserire un Codice Cliente da associare all'ordine, se il cliente non esiste "
                                                  "uscire e codificarlo in gestione clienti!");
        return false;
    }
    query.Close();
    query.SetSQL("SELECT * FROM CLIENTI WHERE " + CondizioneCodiceCliente(codiceSenzaLimite));
    query.ParamByName("CODICE").SetString(codice);
    query.Open();
    const bool trovato = !query.Eof();
    query.Close();
    if (!trovato)
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8("Il Codice Cliente inserito non è valido, se il cliente non "
                                                                    "esiste uscire e codificarlo in gestione clienti!"));
    return trovato;
}

QString CodiceIvaClienteOrdinePortale(Query& query, const QString& codice, bool codiceSenzaLimite)
{
    query.Close();
    query.SetSQL("SELECT CODIVAABITUALE FROM CLIENTI WHERE " + CondizioneCodiceCliente(codiceSenzaLimite));
    query.ParamByName("CODICE").SetString(codice);
    query.Open();
    // An unknown customer and one whose CODIVAABITUALE is empty end the same way, with an empty
    // string and the same box.
    const QString codIva = query.Eof() ? QString() : query.FieldByName("CODIVAABITUALE").AsString();
    query.Close();
    if (codIva.isEmpty())
        Dialogs().ShowMessage(MessageKind::Information, "Errore: Cliente " + codice + " senza un codice iva abituale impostato");
    return codIva;
}

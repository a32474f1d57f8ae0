// Whether due dates were already generated for a document, asked before the
// document is changed or deleted: they belong to the accounting side and
// must not be left without their document.

#include "documents/core/DataModuleDocF.h"

#include "platform/format/Formats.h"
#include "session/RUDIVEvediro.h"

namespace {

// Due dates of the table with the document's date, number and line (or none,
// 'NO LINEA'), of the supplier when one is given. The table is the caller's
// literal.
bool scadenzeEsistenti(Database& database, const char* tabella, const QString& dataDocumento, const QString& numero,
    const QString& linea, const QString* fornitore)
{
    const QDate data = StrToDate(dataDocumento);
    std::unique_ptr<Transaction> transazione = NuovaTransazione(database, 0);
    Query query(&database, transazione.get());
    QStringList sql{"SELECT COUNT(*) AS TOT", QStringLiteral("FROM ") + tabella, "WHERE DATADOCUMENTO=:DATA",
        "AND NUMERODOCUMENTO=:NUMERO", "AND (LINEADOCUMENTO=:LINEA OR LINEADOCUMENTO='NO LINEA')"};
    if (fornitore)
        sql << "AND CODICEPERSONA=:FORNITORE";
    query.SetSQL(sql);
    query.ParamByName("DATA").SetDate(data);
    query.ParamByName("NUMERO").SetString(numero);
    query.ParamByName("LINEA").SetString(linea);
    if (fornitore)
        query.ParamByName("FORNITORE").SetString(*fornitore);
    query.Open();
    return query.FieldByName("TOT").AsInteger() > 0;
}

} // namespace

bool TDataModuleDocF::VerificaEsistenzaScadCli(const QString& dataDocumento, const QString& numero, const QString& linea)
{
    return scadenzeEsistenti(hub_->IBDatabase1, "SCADCLI", dataDocumento, numero, linea, nullptr);
}

bool TDataModuleDocF::VerificaEsistenzaScadFor(const QString& dataDocumento, const QString& numero, const QString& linea,
    const QString& fornitore)
{
    return scadenzeEsistenti(hub_->IBDatabase1, "SCADFOR", dataDocumento, numero, linea, &fornitore);
}

bool TDataModuleDocF::VerificaEsistenzaScadOrdCli(const QString& dataDocumento, const QString& numero, const QString& linea)
{
    return scadenzeEsistenti(hub_->IBDatabase1, "SCADCLIO", dataDocumento, numero, linea, nullptr);
}

bool TDataModuleDocF::VerificaEsistenzaScadOrdFor(const QString& dataDocumento, const QString& numero, const QString& linea,
    const QString& fornitore)
{
    return scadenzeEsistenti(hub_->IBDatabase1, "SCADFORO", dataDocumento, numero, linea, &fornitore);
}

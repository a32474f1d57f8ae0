// VAT exemption of habitual exporters: whether an invoice should or may
// carry the exempt VAT code, how much of the customer's yearly plafond the
// invoices and the delivery notes not yet invoiced have used, the stamp duty
// due on exempt amounts, and a summary of the customer's declaration.
//
// Invoice rows are counted with the document type of their own line: the
// same type code may exist on several lines, and joining on the code alone
// would count a row once per line that has it.

#include "documents/core/DataModuleDocF.h"

#include <QFont>
#include <QLabel>
#include <cmath>

#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/SegnalazZuvuvo2Form.h"
#include "session/Utilita.h"

namespace {

const QString esenzioneMascheraImporto = QStringLiteral("###,###,##0.00");

// The exempt VAT code; false when none is set. A code that is no number
// names no VAT code either.
bool esenzioneCodice(TDataModuleDocF& doc, int& codice)
{
    // Empty or non-numeric text leaves ok false and codice at 0, so callers must test the result
    // and not the code itself.
    bool ok = false;
    codice = doc.ValoreTabX("CodiceIVAEsenzione", false).trimmed().toInt(&ok);
    return ok;
}

// A date the ERP holds as 0 or -1 means no date.
bool esenzioneDataImpostata(const QDate& data)
{
    // An invalid QDate, such as a null one, is refused as well. The two excluded days are what 0
    // and -1 become when counted from 30/12/1899.
    return data.isValid() && data != QDate(1899, 12, 30) && data != QDate(1899, 12, 29);
}

QDate esenzioneData(const Field& campo)
{
    // NULL becomes an invalid date, so esenzioneDataImpostata treats NULL, 0 and -1 alike.
    return campo.IsNull() ? QDate() : campo.AsDate();
}

QString esenzioneImporto(double valore)
{
    return FormatFloat(esenzioneMascheraImporto, valore);
}

// The total used under one declaration: the rows with the exempt code of the
// documents of the customer that carry the protocol (and its date, or none).
// False without a customer, a protocol or an exempt code.
bool esenzioneTotaleDichiarazione(TDataModuleDocF& doc, Database& database, QStringList sql, const QString& cliente,
    const QString& protocollo, const QDate& dataProtocollo, double& totale)
{
    // Cleared before the first return, so a caller that gets false finds 0 here and not an old
    // amount.
    totale = 0;
    int esente = 0;
    if (cliente.isEmpty() || protocollo.isEmpty() || !esenzioneCodice(doc, esente))
        return false;
    // This line is appended to the caller's statement, which must therefore end inside its WHERE
    // clause. A missing date needs its own condition because in SQL an equality never matches
    // NULL.
    sql << (esenzioneDataImpostata(dataProtocollo) ? "AND A.DATAPROTESAGENZIAENTRATE=:DATAPROT"
                                                   : "AND A.DATAPROTESAGENZIAENTRATE IS NULL");
    // Declared before the query so that the query is destroyed first. Being a transaction of its
    // own, it does not see rows still uncommitted on another one.
    std::unique_ptr<Transaction> transazione = NuovaTransazione(database, 0);
    Query query(&database, transazione.get());
    query.SetSQL(sql);
    query.ParamByName("ESENTE").SetInteger(esente);
    query.ParamByName("CLIENTE").SetString(cliente);
    query.ParamByName("PROTOCOLLO").SetString(protocollo);
    // The parameter exists only when the dated condition was appended above, so both places must
    // make the same test.
    if (esenzioneDataImpostata(dataProtocollo))
        query.ParamByName("DATAPROT").SetDate(dataProtocollo);
    query.Open();
    // SUM over no matching rows still yields one row, holding NULL. A declaration with no exempt
    // rows thus gives false, not a total of 0.
    if (query.Eof() || query.FieldByName("TOTALE").IsNull())
        return false;
    totale = query.FieldByName("TOTALE").AsFloat();
    return true;
}

void esenzioneAvvisoPlafond(const QString& protocollo, const QDate& dataProtocollo, double plafond, double fatture, double ddt)
{
    QString testo = "Attenzione: PLAFOND SUPERATO\r\rRif. lettera cli.: Protocollo Agenzia Entrate: " + QM
        + protocollo + QM;
    // Without this test a stored 0 would be printed as 30/12/1899.
    if (esenzioneDataImpostata(dataProtocollo))
        testo += " del " + FormatDateTime("dd/mm/yyyy", dataProtocollo);
    testo += "\rPlafond: " + esenzioneImporto(plafond) + "\rPlafond utilizzato con fatture: " + esenzioneImporto(fatture)
        + "\rPlafond utilizzato con DDT (non fatturati): " + esenzioneImporto(ddt) + "\r";
    TSegnalazZuvuvo2Form avviso;
    // The label breaks lines at line feeds only.
    avviso.LabelAvviso->setText(QString(testo).replace('\r', '\n'));
    avviso.LabelAvviso->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont carattere = avviso.LabelAvviso->font();
    carattere.setBold(false);
    avviso.LabelAvviso->setFont(carattere);
    Dialogs().ExecModal(avviso);
}

// The plafond check of one document header of FATTURE or DDT.
int esenzioneSuperoPlafond(TDataModuleDocF& doc, Database& database, const QString& tabella, const QString& id, bool mostra)
{
    // The result is 1 when the plafond is respected, -1 when it is exceeded and 0 when no verdict
    // is reached, for example because the id names no document or the header has no protocol.
    qint64 chiave = 0;
    if (!ChiaveIntera(id, chiave))
        return 0;
    QString cliente, protocollo;
    QDate dataProtocollo;
    double plafond = 0;
    {
        // The block destroys this query and its transaction before the totals below open their
        // own. Only the copied values are used after it.
        std::unique_ptr<Transaction> transazione = NuovaTransazione(database, 0);
        Query query(&database, transazione.get());
        // A table name cannot be a bound parameter, so it is joined into the text; the callers
        // pass the constants FATTURE and DDT. The LEFT JOIN keeps the document even when its
        // customer row is missing.
        query.SetSQL({"SELECT A.CODICECLIENTE,A.PROTOCOLLOESAGENZIAENTRATE,A.DATAPROTESAGENZIAENTRATE,B.PLAFOND",
            "FROM " + tabella + " A LEFT JOIN CLIENTI B ON B.CODICE=A.CODICECLIENTE", "WHERE A.ID=:ID"});
        query.ParamByName("ID").SetInt64(chiave);
        query.Open();
        if (query.Eof())
            return 0;
        cliente = query.FieldByName("CODICECLIENTE").AsString();
        protocollo = query.FieldByName("PROTOCOLLOESAGENZIAENTRATE").AsString();
        dataProtocollo = esenzioneData(query.FieldByName("DATAPROTESAGENZIAENTRATE"));
        plafond = query.FieldByName("PLAFOND").AsFloat();
    }
    double fatture = 0, ddt = 0;
    // The tests on the protocol and the plafond come first, so the two sums are not queried when
    // there is no declaration or no limit to compare with.
    if (protocollo.isEmpty() || plafond == 0 || !doc.TotalePlafondLettEsFT(cliente, protocollo, dataProtocollo, fatture)
        || !doc.TotalePlafondLettEsDDT(cliente, protocollo, dataProtocollo, ddt))
        return 0;
    // Reaching the limit exactly is still allowed. With a plafond of 10000 and 9000 invoiced, 1000
    // on delivery notes gives 1, while 1000.01 gives -1.
    if (fatture + ddt <= plafond)
        return 1;
    // The flag decides only whether the warning is displayed; the result is the same either way.
    if (mostra)
        esenzioneAvvisoPlafond(protocollo, dataProtocollo, plafond, fatture, ddt);
    return -1;
}

} // namespace

// Sums the customer's exempt rows from 1 January of the year of data up to and including that day.
// For 15/03/2024 it covers 01/01/2024 to 15/03/2024. Unlike TotalePlafondLettEsFT it ignores the
// protocol, and it takes only lines flagged with CONCORREPLAFONDLETTESIVA=1. An invalid date or no
// exempt code gives 0.
double TDataModuleDocF::TotalePlafondCumulato(const QString& cliente, const QDate& data)
{
    int esente = 0;
    if (!esenzioneCodice(*this, esente) || !data.isValid())
        return 0;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    // Rows of a type marked N are subtracted: 1000 on an invoice and 200 on such a document give
    // 800. The inner joins leave out documents whose line or type is not in its table.
    query.SetSQL({"SELECT SUM(IIF(D.FATTURANOTACREDITO='N', B.IMPORTO*-1, B.IMPORTO)) AS TOTALE",
        "FROM FATTURE A INNER JOIN RIGHE B ON A.ID=B.CODICEFATTURA", "INNER JOIN LINEE C ON A.LINEA=C.NOME",
        "INNER JOIN TIPIDOC D ON A.LINEA=D.LINEA AND A.TIPODOCUMENTO=D.TIPODOCUMENTO", "WHERE A.CODICECLIENTE=:CLIENTE",
        "AND EXTRACT(YEAR FROM A.DATADOCUMENTO)=:ANNO", "AND A.DATADOCUMENTO<=:DATA", "AND B.CODIVA=:ESENTE",
        "AND C.CONCORREPLAFONDLETTESIVA=1"});
    query.ParamByName("CLIENTE").SetString(cliente);
    query.ParamByName("ANNO").SetInteger(data.year());
    query.ParamByName("DATA").SetDate(data);
    query.ParamByName("ESENTE").SetInteger(esente);
    query.Open();
    return query.Eof() ? 0 : query.FieldByName("TOTALE").AsFloat();
}

// Returns 0 when there is nothing to report, and messaggio is then empty. 1 means the exemption is
// used where it no longer may be, or is missing where it would apply; 2 is a notice about a
// declaration that is being ignored.
int TDataModuleDocF::CheckEsenzioneIVA(const QString& id, QString& messaggio)
{
    messaggio.clear();
    int esente = 0;
    qint64 chiave = 0;
    if (!esenzioneCodice(*this, esente) || !ChiaveIntera(id, chiave))
        return 0;
    QDate dataDocumento, fineEsenzione, dataProtocollo;
    QString cliente;
    double plafond = 0;
    bool applicata = false;
    {
        std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
        Query query(&hub_->IBDatabase1, transazione.get());
        // The subselect counts the rows already carrying the exempt code, and a single one is
        // enough to treat the exemption as applied. The LEFT JOINs keep the invoice when customer,
        // line or type is missing; a missing line then shows as a NULL flag and ends the check
        // below.
        query.SetSQL({"SELECT A.DATADOCUMENTO,A.CODICECLIENTE,A.TOTALEDOCUMENTO,B.PLAFOND,B.DATAFINEESENZIONE,",
            "C.CONCORREPLAFONDLETTESIVA,D.FATTURANOTACREDITO,",
            "(SELECT COUNT(*) FROM RIGHE A1 WHERE A1.CODICEFATTURA=A.ID AND A1.CODIVA=:ESENTE) ESENZIONEAPPLICATA,",
            "B.DATAPROTESAGENZIAENTRATE", "FROM FATTURE A LEFT JOIN CLIENTI B ON A.CODICECLIENTE=B.CODICE",
            "LEFT JOIN LINEE C ON A.LINEA=C.NOME", "LEFT JOIN TIPIDOC D ON A.LINEA=D.LINEA AND A.TIPODOCUMENTO=D.TIPODOCUMENTO",
            "WHERE A.ID=:ID"});
        query.ParamByName("ESENTE").SetInteger(esente);
        query.ParamByName("ID").SetInt64(chiave);
        query.Open();
        // Lines that do not count towards the plafond and types marked N are left out here, before
        // any total is computed.
        if (query.Eof() || query.FieldByName("CONCORREPLAFONDLETTESIVA").IsNull()
            || query.FieldByName("CONCORREPLAFONDLETTESIVA").AsInteger() != 1
            || query.FieldByName("FATTURANOTACREDITO").AsString() == "N")
            return 0;
        applicata = query.FieldByName("ESENZIONEAPPLICATA").AsInteger() > 0;
        dataDocumento = esenzioneData(query.FieldByName("DATADOCUMENTO"));
        cliente = query.FieldByName("CODICECLIENTE").AsString();
        fineEsenzione = esenzioneData(query.FieldByName("DATAFINEESENZIONE"));
        plafond = query.FieldByName("PLAFOND").AsFloat();
        dataProtocollo = esenzioneData(query.FieldByName("DATAPROTESAGENZIAENTRATE"));
    }
    // The total runs up to the date of this invoice, inclusive, so it contains the invoice's own
    // committed exempt rows. That is why the applied case compares it directly with the plafond.
    // Invoices with a later date play no part.
    const double utilizzato = TotalePlafondCumulato(cliente, dataDocumento);
    // The end date itself is still covered: with an end of 31/12/2024 an invoice of that day
    // passes and one of 01/01/2025 is expired. Without an end date the exemption does not expire.
    const bool esenzioneScaduta = esenzioneDataImpostata(fineEsenzione) && dataDocumento > fineEsenzione;
    if (applicata) {
        if (esenzioneScaduta) {
            messaggio = "L'esenzione IVA non è più applicabile dopo il " + FormatDateTime("dd/mm/yyyy", fineEsenzione)
                + " (data fine esenzione)";
            return 1;
        }
        // A plafond of 0 sets no limit for an exemption already applied. With 5000, a use of 5000
        // passes and 5000.01 is reported.
        if (plafond > 0 && utilizzato > plafond) {
            messaggio = "Il plafond disponibile non consente l'applicazione dell'esenzione IVA";
            return 1;
        }
        return 0;
    }
    // The threshold lies just under one cent so that a remainder of 0.01 still counts despite
    // binary rounding: 1000 - 999.99 comes out slightly below 0.01. The remainder is not compared
    // with the amount of this invoice.
    if (esenzioneScaduta || plafond <= 0 || plafond - utilizzato <= 0.009)
        return 0;
    // An invoice dated no later than the protocol gets the notice instead of the request to apply
    // the exemption, hence 2 and not 1.
    if (esenzioneDataImpostata(dataProtocollo) && dataDocumento <= dataProtocollo) {
        messaggio = "Rilevata presenza lettera di esenzione con data successiva alla fattura corrente.\r\n"
                    "La procedura proseguirà normalmente ignorando tale esenzione";
        return 2;
    }
    messaggio = "Al cliente andrebbe applicata l'esenzione IVA";
    return 1;
}

// True means there is nothing to object. False is returned only when the rounded exempt amount
// exceeds the minimum and the invoice is not marked with the stamp duty.
bool TDataModuleDocF::CheckBolloEsenzioneIVA(const QString& id)
{
    int esente = 0;
    qint64 chiave = 0;
    if (!esenzioneCodice(*this, esente))
        return true;
    const double minimo = StrToFloatDef(ValoreTabX("MinimoPerBollo", false), 0);
    // A missing or unreadable minimum becomes 0, which switches the check off.
    if (minimo == 0 || !ChiaveIntera(id, chiave))
        return true;
    // Unlike the plafond queries, this one runs on the shared transaction and so also sees rows
    // changed there but not yet committed.
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL({"SELECT (SELECT SUM(IMPORTO) FROM RIGHE A_1 WHERE A_1.CODICEFATTURA=A.ID AND A_1.CODIVA=:ESENTE)",
        "AS IMPONIBILE_ESENTE, BOLLO", "FROM FATTURE A", "WHERE A.ID=:ID"});
    query.ParamByName("ESENTE").SetInteger(esente);
    query.ParamByName("ID").SetInt64(chiave);
    query.Open();
    if (query.Eof())
        return true;
    // Whole units, ties to the even one: 77.48 counts as 77.
    const double esenteArrotondato = std::nearbyint(query.FieldByName("IMPONIBILE_ESENTE").AsFloat());
    // Only the amount is rounded, not the minimum. With a minimum of 77, an amount of 77.48
    // becomes 77 and needs no stamp, while 77.50 becomes 78 and does.
    return esenteArrotondato <= minimo || query.FieldByName("BOLLO").AsString() == "Bollo";
}

// The text stays empty only when no exempt code is set. For an unknown customer it is still
// composed, with blank fields and a plafond of 0. Its lines are separated by carriage returns
// alone.
void TDataModuleDocF::ComponiRiepilogoDatiEs(const QString& cliente, QString& testo, const QDate& data)
{
    testo.clear();
    int esente = 0;
    if (!esenzioneCodice(*this, esente))
        return;
    const double utilizzato = TotalePlafondCumulato(cliente, data);
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT NUMPROTLETTESIVA,DATALETTESIVA,PROTOCOLLOESAGENZIAENTRATE,DATAFINEESENZIONE,PLAFOND,",
        "DATAPROTESAGENZIAENTRATE", "FROM CLIENTI", "WHERE CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(cliente);
    query.Open();
    // Reads the current row by reference, so the query must stay open until the text is complete.
    // Without a row each column reads as empty.
    const auto colonna = [&](const char* nome) { return query.Eof() ? QString() : query.FieldByName(nome).AsString(); };
    const QString protocollo = colonna("PROTOCOLLOESAGENZIAENTRATE");
    const QString numeroLettera = colonna("NUMPROTLETTESIVA");
    const QString dataLettera = colonna("DATALETTESIVA");
    QString riferimento;
    // The protocol takes precedence over the letter number, which is used only when its date is
    // present too. Failing both, the reference stays blank.
    if (!protocollo.isEmpty()) {
        riferimento = "Protocollo Agenzia Entrate " + QM + protocollo + QM;
        const QString dataProtocollo = colonna("DATAPROTESAGENZIAENTRATE");
        if (!dataProtocollo.isEmpty())
            riferimento += " del " + dataProtocollo;
    } else if (!numeroLettera.isEmpty() && !dataLettera.isEmpty()) {
        riferimento = "N° " + QM + numeroLettera + QM + " del " + dataLettera;
    }
    const double plafond = query.Eof() ? 0 : query.FieldByName("PLAFOND").AsFloat();
    testo = "Rif. lettera cli.: " + riferimento + "\rFine esenzione: " + colonna("DATAFINEESENZIONE") + "\rPlafond: "
        + esenzioneImporto(plafond) + "\rPlafond utilizzato con fatture finora emesse nell'anno corrente: "
        + esenzioneImporto(utilizzato) + "\r";
}

// Adds up the invoices of one declaration, with types marked N subtracted. Neither the year nor
// the flag of the line limits it, so its result can differ from TotalePlafondCumulato.
bool TDataModuleDocF::TotalePlafondLettEsFT(const QString& cliente, const QString& protocollo, const QDate& dataProtocollo,
    double& totale)
{
    return esenzioneTotaleDichiarazione(*this, hub_->IBDatabase1,
        {"SELECT SUM(B.IMPORTO * IIF(C.FATTURANOTACREDITO='N',-1,1)) AS TOTALE",
            "FROM FATTURE A INNER JOIN RIGHE B ON B.CODICEFATTURA=A.ID AND B.CODIVA=:ESENTE",
            "INNER JOIN TIPIDOC C ON C.TIPODOCUMENTO=A.TIPODOCUMENTO AND C.LINEA=A.LINEA", "WHERE A.CODICECLIENTE=:CLIENTE",
            "AND A.PROTOCOLLOESAGENZIAENTRATE=:PROTOCOLLO"},
        cliente, protocollo, dataProtocollo, totale);
}

bool TDataModuleDocF::TotalePlafondLettEsDDT(const QString& cliente, const QString& protocollo, const QDate& dataProtocollo,
    double& totale)
{
    // Only notes with FATTURATO at 0 or NULL are taken. One already invoiced would otherwise count
    // twice, here and in TotalePlafondLettEsFT.
    return esenzioneTotaleDichiarazione(*this, hub_->IBDatabase1,
        {"SELECT SUM(B.IMPORTO) AS TOTALE", "FROM DDT A INNER JOIN RIGHEDDT B ON B.CODICEDOCUMENTO=A.ID AND B.CODIVA=:ESENTE",
            "WHERE A.CODICECLIENTE=:CLIENTE", "AND COALESCE(A.FATTURATO,0)=0", "AND A.PROTOCOLLOESAGENZIAENTRATE=:PROTOCOLLO"},
        cliente, protocollo, dataProtocollo, totale);
}

// The id only selects the declaration: what is measured is the sum of its invoices and its
// delivery notes not yet invoiced, just as in CheckSuperoPlafondDDT.
int TDataModuleDocF::CheckSuperoPlafondFT(const QString& id, bool mostra)
{
    return esenzioneSuperoPlafond(*this, hub_->IBDatabase1, "FATTURE", id, mostra);
}

int TDataModuleDocF::CheckSuperoPlafondDDT(const QString& id, bool mostra)
{
    return esenzioneSuperoPlafond(*this, hub_->IBDatabase1, "DDT", id, mostra);
}

/*
 * Prepares one web-order import run and answers two look-ups for it: how many document headers
 * already carry a web number, and under which code the ERP keeps a customer. The constructor ties
 * the queries to their connections and transactions, then Inizializzazione copies two settings
 * from TABX to the hub. Both look-ups go through QueryAux3, which runs on Transazione1 and not on
 * the session's main transaction, so they do not see documents still uncommitted there. Because
 * they share that query, each closes it before the next statement is set.
 */
#include "web/import/OrdiniWebForm.h"

#include <QFile>

#include "dataservices/DataModuleCliForF.h"
#include "documents/core/DataModuleDocF.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "session/RUDIVEvediro.h"

QString StringaConnessioneNegozio(const QString& host, const QString& database, const QString& user, const QString& password)
{
    // Unquoted, a password such as a;PORT=1 would end at the semicolon and add a second PORT key.
    return "DRIVER=MySQL ODBC 5.1 Driver; SERVER=" + OdbcValue(host) + "; PORT=3306; DATABASE=" + OdbcValue(database)
        + "; UID=" + OdbcValue(user) + "; PASSWORD=" + OdbcValue(password) + ";OPTION=3;CHARSET=utf8mb4;";
}

// The hub is taken from the member documenti_ because the parameter has already been moved from.
// This relies on the class declaring documenti_ before hub_, and documenti must not be null.
TOrdineWebForm::TOrdineWebForm(std::shared_ptr<TDataModuleDocF> documenti, std::shared_ptr<TDataModuleCliForF> clienti)
    : ADOQuerySource(&ConnessioneCommerce),
      ADOQuerySourceR(&ConnessioneCommerceR),
      ADOQuerySourceJoomla(&ConnessioneJoomla),
      documenti_(std::move(documenti)),
      clienti_(std::move(clienti)),
      hub_(documenti_->Hub())
{
    QueryAux1.SetDatabase(&hub_->IBDatabase1);
    QueryAux1.SetTransaction(&hub_->IBTransaction1);
    QueryAux2.SetDatabase(&hub_->IBDatabase1);
    QueryAux2.SetTransaction(&hub_->IBTransaction1);
    Inizializzazione();
}

TOrdineWebForm::~TOrdineWebForm() = default;

void TOrdineWebForm::Inizializzazione()
{
    // Must come before the first QueryAux3.Open, which reads through this transaction.
    AvviaTransazioneLetture(Transazione1, hub_->IBDatabase1);
    QueryAux3.SetDatabase(&hub_->IBDatabase1);
    QueryAux3.SetTransaction(&Transazione1);

    const QString number = QString::number(hub_->GetNumUser());
    QueryAux3.SetSQL("SELECT TESTO FROM TABX\nWHERE (NOME='CaratteriRiempimentoClienti')");
    // Written before the statement runs, so the text is on disk even if Open fails; when the file
    // cannot be opened, the start goes on without it.
    QFile trace("errorid.txt");
    if (trace.open(QIODevice::WriteOnly | QIODevice::Truncate))
        trace.write(QueryAux3.Text().toUtf8());
    QueryAux3.Open();
    const QString width = QueryAux3.Eof() ? QStringLiteral("4") : QueryAux3.FieldByName("TESTO").AsString();
    QueryAux3.Close();
    hub_->Inserisci("TBX", "CaratteriRiempimentoClienti", {}, width, {}, {}, {}, {}, number);

    QueryAux3.SetSQL("SELECT TESTO FROM TABX\nWHERE (NOME='ModoRapidoCarRiempiCliFor')");
    QueryAux3.Open();
    const QString quick = QueryAux3.Eof() ? QStringLiteral("0") : QueryAux3.FieldByName("TESTO").AsString();
    QueryAux3.Close();
    hub_->Inserisci("TBX", "ModoRapidoCarRiempiCliFor", {}, quick, {}, {}, {}, {}, number);
}

int TOrdineWebForm::verificaPresenzaWeb(const QString& numeroWeb, const QString& dataOraWeb,
    const QString& linea, const QString& tipo, const QString& linea2, const QString& tipo2,
    const QString& linea3, const QString& tipo3, const QString& tabella)
{
    // The header table is one of the ERP's own document tables, never a value.
    if (tabella != "ORDC" && tabella != "CORRISP")
        throw DbError(QStringLiteral("Tabella di testata non valida: %1").arg(tabella), 0, {});
    // The web number finds the order. The lines are compared as text so that
    // the optimizer leaves their index out: with the statistics a company
    // database usually has (computed when it was empty) it would read every
    // document of the lines.
    QueryAux3.SetSQL(QStringList {
        "SELECT COUNT(ID) AS TOTALE FROM " + tabella + " WHERE",
        " ( (LINEA||''=:LINEA AND TIPODOCUMENTO=:TIPO)"});
    if (!linea2.isEmpty())
        QueryAux3.SQL() << " OR (LINEA||''=:LINEA2 AND TIPODOCUMENTO=:TIPO2)";
    if (!linea3.isEmpty())
        QueryAux3.SQL() << " OR (LINEA||''=:LINEA3 AND TIPODOCUMENTO=:TIPO3)";
    // The parenthesis closes the OR group first, so that the number applies to every line and type
    // pair and not just to the last one.
    QueryAux3.SQL() << " ) AND RIFNUMWEB=:NUMERO";
    // Without a date, the number alone finds the order.
    if (!dataOraWeb.isEmpty())
        QueryAux3.SQL() << " AND RIFDATAWEB=:DATA";
    QueryAux3.ParamByName("LINEA").SetString(linea);
    QueryAux3.ParamByName("TIPO").SetString(tipo);
    // The same tests as when the text was built: a parameter is bound only if its clause was
    // added.
    if (!linea2.isEmpty()) {
        QueryAux3.ParamByName("LINEA2").SetString(linea2);
        QueryAux3.ParamByName("TIPO2").SetString(tipo2);
    }
    if (!linea3.isEmpty()) {
        QueryAux3.ParamByName("LINEA3").SetString(linea3);
        QueryAux3.ParamByName("TIPO3").SetString(tipo3);
    }
    QueryAux3.ParamByName("NUMERO").SetInt64(StrToInt(numeroWeb));
    if (!dataOraWeb.isEmpty())
        QueryAux3.ParamByName("DATA").SetDateTime(StrToDateTime(dataOraWeb));
    QueryAux3.Open();
    // COUNT returns one row even when nothing matches, so no Eof check is needed and the result is
    // then 0.
    const int total = QueryAux3.FieldByName("TOTALE").AsInteger();
    QueryAux3.Close();
    return total;
}

QString TOrdineWebForm::NormalizzaCodiceContabile(const QString& codice)
{
    auto exists = [this](const QString& code) {
        QueryAux3.SetSQL("SELECT CODICE FROM CLIENTI WHERE CODICE=:CODICE");
        QueryAux3.ParamByName("CODICE").SetString(code);
        // A code too long for the column skips Open through the short circuit and counts as not
        // found.
        const bool found = ValoriEntranoWeb(QueryAux3) && (QueryAux3.Open(), !QueryAux3.Eof());
        QueryAux3.Close();
        return found;
    };
    if (exists(codice))
        return codice;
    // A setting that is empty or not a number gives width 4, the same default as a missing TABX
    // row.
    bool numeric = false;
    int width = hub_->GetV("CaratteriRiempimentoClienti").toInt(&numeric);
    if (!numeric)
        width = 4;
    // With width 4, code 12 becomes 0012, returned only if a customer has it; otherwise 12 comes
    // back unchanged. Spaces inside the code turn into zeros too.
    QString padded = AllineaADestra(codice, width);
    padded.replace(' ', '0');
    return exists(padded) ? padded : codice;
}

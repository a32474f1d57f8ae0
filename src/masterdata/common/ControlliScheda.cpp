/*
 * Helpers shared by the customer and supplier pages, in two groups. One sets text, read-only looks
 * and length limits on Qt controls. The other turns codes into descriptions, either through an
 * external function of the company data module or from the local tables, with
 * FunzioneEsternaAttiva making that choice. Empty or unknown codes give an empty text rather than
 * an error in the local lookups.
 */
#include "masterdata/common/ControlliScheda.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <stdexcept>

#include "dataservices/DataModuleCliForF.h"
#include "masterdata/common/ListaCodificata.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "session/DataModuleDittaF.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

// A control of another type is left unchanged without an error.
void ImpostaTesto(QWidget& controllo, const QString& testo)
{
    if (auto* edit = qobject_cast<QLineEdit*>(&controllo))
        edit->setText(testo);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(&controllo))
        memo->setPlainText(testo);
}

namespace {

// Base is the colour behind the text; giving it the Window colour makes the field blend into the
// page.
void SfondoSolaLettura(QWidget& controllo)
{
    QPalette tavolozza = controllo.palette();
    tavolozza.setColor(QPalette::Base, tavolozza.color(QPalette::Window));
    controllo.setPalette(tavolozza);
}

} // namespace

void ComeCampoSolaLettura(QLineEdit& edit, bool tabStop)
{
    edit.setReadOnly(true);
    // Click focus remains without a Tab stop, so the text can still be selected and copied.
    edit.setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    SfondoSolaLettura(edit);
}

void ComeCampoSolaLettura(QPlainTextEdit& memo)
{
    memo.setReadOnly(true);
    memo.setFocusPolicy(Qt::ClickFocus);
    SfondoSolaLettura(memo);
}

void LimitaMemo(QPlainTextEdit& memo, int massimo)
{
    QObject::connect(&memo, &QPlainTextEdit::textChanged, &memo, [&memo, massimo] {
        const QString testo = memo.toPlainText();
        if (testo.size() <= massimo)
            return;
        // Setting the text emits textChanged again; the nested call finds the length within the
        // limit and returns, which ends the recursion. It also puts the cursor at the start, hence
        // the move to the end.
        memo.setPlainText(testo.left(massimo));
        memo.moveCursor(QTextCursor::End);
    });
}

QVariant CodiceIntero(const QString& testo)
{
    qint64 codice = 0;
    return ChiaveIntera(testo, codice) ? QVariant(codice) : QVariant();
}

void CaricaOperatori(TTabXForm& hub, ListaCodificata& operatori)
{
    // Cleared before the connection test, so that names from an earlier load do not remain.
    operatori.Codici.clear();
    operatori.Descrizioni.clear();
    if (!hub.IBDatabaseUser.Connected())
        return;
    Query utenti(&hub.IBDatabaseUser, &hub.TransazioneUser);
    operatori.Carica(utenti, {"SELECT CODICE, NOMEUTENTE FROM UTENTI ORDER BY CODICE"}, false);
}

QString DescrizioneConto(Database& database, const QString& codice)
{
    PrivateTransaction transazione(&database);
    Query conto(&database, &*transazione);
    conto.SetSQL("SELECT DESCRIZIONE FROM PCONTI WHERE CODICE=:CODICE");
    conto.ParamByName("CODICE").SetString(codice);
    conto.Open();
    return conto.Eof() ? QString() : conto.FieldByName("DESCRIZIONE").AsString();
}

// Closes the caller's query before and after use, so any result still open on it is lost.
QString DescrizioneCodice(Query& query, const QString& sql, const QVariant& codice)
{
    if (codice.isNull() || codice.toString().isEmpty())
        return {};
    query.Close();
    query.SetSQL(sql);
    query.ParamByName("CODICE").SetValue(codice);
    query.Open();
    const QString descrizione = query.Eof() ? QString() : query.Fields(0).AsString();
    query.Close();
    return descrizione;
}

bool FunzioneEsternaAttiva(TTabXForm& hub, TDataModuleDittaF& ditta, int id)
{
    return hub.ValoreTabX("ModoContabScad", false) != "1" && ditta.FunzioneEsternaAbilitata(id);
}

QString DecodificaContoCliente(TTabXForm& hub, TDataModuleDittaF& ditta, const QString& codice)
{
    if (codice.isEmpty())
        return {};
    if (FunzioneEsternaAttiva(hub, ditta, ditta.IdDecodificaPConti))
        return ditta.DecodificaDescrizionePContiEst(codice);
    return DescrizioneConto(hub.IBDatabase1, codice);
}

QString DecodificaPagamentoCliente(TTabXForm& hub, TDataModuleDittaF& ditta, Query& query, const QString& codice)
{
    if (codice.isEmpty())
        return {};
    if (FunzioneEsternaAttiva(hub, ditta, ditta.IdDecodificaPagament))
        return ditta.DecodificaDescrizionePagamentEst(codice);
    // A code that is not a whole number, such as "AB", becomes a null value, and DescrizioneCodice
    // then returns empty without running the query.
    return DescrizioneCodice(query, "SELECT DESCRIZIONE FROM PAGAMENT\nWHERE CODICE=:CODICE", CodiceIntero(codice));
}

// The reference returned is valid only as long as the data module attached to cliFor.
TDataModuleDittaF& DataModuleDittaCliente(const TDataModuleCliForF& cliFor)
{
    if (!cliFor.DataModuleDitta)
        throw std::logic_error("the customer data module has no company data module");
    return *cliFor.DataModuleDitta;
}

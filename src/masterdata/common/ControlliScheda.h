#pragma once

// What the page frames of a customer or supplier share: text of any of their text
// controls, the look of read-only fields, codes of whole-number columns, the
// operators' names and the account descriptions.

#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class ListaCodificata;
class Query;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TDataModuleCliForF;
class TDataModuleDittaF;
class TTabXForm;

// A control of a page and the column it shows or saves.
struct CampoColonna {
    const char* Controllo;
    const char* Colonna;
};

// The text of a line edit or memo.
void ImpostaTesto(QWidget& controllo, const QString& testo);

// Read-only, with the background of read-only fields; tabStop: the Tab key
// still stops there.
void ComeCampoSolaLettura(QLineEdit& edit, bool tabStop);
void ComeCampoSolaLettura(QPlainTextEdit& memo);
// A memo that takes at most `massimo` characters, line breaks included.
void LimitaMemo(QPlainTextEdit& memo, int massimo);

// A code of a whole-number column as the value to bind: null when the text is
// empty or not a whole number (no row can hold it).
QVariant CodiceIntero(const QString& testo);

// The operators of the user database: numbers and names, ordered by
// number; none when the hub has no user database.
void CaricaOperatori(TTabXForm& hub, ListaCodificata& operatori);

// The DESCRIZIONE of the PCONTI account, read in a transaction of its own;
// empty when there is none.
QString DescrizioneConto(Database& database, const QString& codice);

// The first column of a SELECT with the one parameter :CODICE, on the
// query's database and transaction; empty for an empty code or no row.
QString DescrizioneCodice(Query& query, const QString& sql, const QVariant& codice);

// The pages reach an external function of the company data module
// only when the accounts are not kept by the module itself (ModoContabScad
// other than "1") and the function is enabled.
bool FunzioneEsternaAttiva(TTabXForm& hub, TDataModuleDittaF& ditta, int id);
// The account's description: external function 8, or PCONTI.
QString DecodificaContoCliente(TTabXForm& hub, TDataModuleDittaF& ditta, const QString& codice);
// The payment's description: external function 6, or PAGAMENT; empty for an empty code.
QString DecodificaPagamentoCliente(TTabXForm& hub, TDataModuleDittaF& ditta, Query& query, const QString& codice);

// The company data module the form attached to the customer and supplier data module.
TDataModuleDittaF& DataModuleDittaCliente(const TDataModuleCliForF& cliFor);

#pragma once

// What the page frames of a customer share: text of any of their text
// controls, the look of read-only fields, codes of whole-number columns, the
// operators' names and the account descriptions.

#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TTabXForm;

// The text of a line edit, memo or drop-down list.
QString TestoDi(const QWidget& controllo);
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

// The operators of the user database, numbers and names side by side,
// ordered by number; nothing when the hub has no user database.
void CaricaOperatori(TTabXForm& hub, QStringList& codici, QStringList& nomi);

// The DESCRIZIONE of the PCONTI account, read in a transaction of its own;
// empty when there is none.
QString DescrizioneConto(Database& database, const QString& codice);

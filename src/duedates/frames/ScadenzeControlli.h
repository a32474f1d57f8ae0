#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Database;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;
class TDataModuleViduRozF;

// Helpers of the due-date frames.

// The chosen item of a radio group (its radio buttons in order), -1 when none.
int IndiceRadio(const QGroupBox& gruppo);
void ImpostaIndiceRadio(QGroupBox& gruppo, int indice);
// Makes a data-showing radio group follow only the code that sets it.
void RadioSolaLettura(QGroupBox& gruppo);
// Makes a check box follow only the code that sets it.
void CheckSolaLettura(QWidget& check);

// The payment types (TIPIPAG) by description: codes and, at the same index,
// descriptions; read in a transaction of its own.
void CaricaTipiPagamento(Database& database, QStringList& codici, QStringList& descrizioni);

// Rows of `tabella` whose `colonna` holds the value, read in a transaction
// of its own (tabella and colonna are the caller's own names).
int ContaRighe(Database& database, const QString& tabella, const QString& colonna, const QVariant& valore);

// Shows a warning and puts the focus on the control; false, for the
// refusals of a save.
bool Rifiuta(QWidget* controllo, const QString& avviso);

// A decoder that waits for the typing to stop: a change of the edit empties
// the decoded texts and restarts the timer, which runs the decoding once.
void Ritarda(QTimer& timer, QLineEdit* edit, const QList<QLabel*>& decodificate, std::function<void()> decodifica,
    int millisecondi = 200);

// Name, VAT number, fiscal code, address and city of the customer (tipo 0)
// or supplier; false when the code is empty or unknown.
bool DecodificaPersona(TDataModuleViduRozF& modulo, unsigned char tipo, const QString& codice, QStringList& dati);
// Descriptions of a bank and of a payment term; empty for a code that is not
// a whole number or not found.
QString DescrizioneBanca(TDataModuleViduRozF& modulo, const QString& codice);
QString DescrizionePagamento(TDataModuleViduRozF& modulo, const QString& codice);

// An instalment's or document's amount as the session shows it: thousands
// separated, two decimals.
inline constexpr const char* MascheraImportoSessione = "#,##0.00";
QString ImportoSessione(double importo);

#pragma once

// Reading a received electronic invoice file (FatturaPA, ordinary format)
// into the invoice model, for the import of purchase invoices. A file may
// carry several invoices of one supplier, one per body.

#include <QByteArray>
#include <memory>
#include <vector>

#include "documents/einvoice/FTElettroniche.h"

class Database;
class Transaction;

// The invoices of the file, in order. Raises EAvviso with a message that
// says what is wrong and where, when the text is not well-formed XML (a
// truncated file included), is not an electronic invoice, or lacks the
// document's date or number, or holds a number, a date or a code that cannot
// be read. Nothing is returned then.
std::vector<std::unique_ptr<TFTE_Documento>> LeggiFTERicevuta(const QByteArray& xml);

// Gives every row without a VAT code (and the pension-fund contribution)
// the company's VAT code of its rate: for the rates without tax the code
// whose extended description names the row's VAT nature, when there is one;
// the lowest code of the rate otherwise. Rows whose rate the company has no
// code for keep none.
void AbbinaCodiciIVAFTE(Database& database, Transaction& transazione, TFTE_Documento& documento);

#pragma once

#include <QString>

class Query;

// The customer a portal order is confirmed for. With codiceSenzaLimite the
// code is compared as a text of any length, so one longer than the column is
// simply not found; without, the parameter takes the column's own type.

// An empty code or one CLIENTI does not know has had its error box.
bool ClienteOrdinePortaleValido(Query& query, const QString& codice, bool codiceSenzaLimite);

// The customer's usual VAT code; empty after its information box.
QString CodiceIvaClienteOrdinePortale(Query& query, const QString& codice, bool codiceSenzaLimite);

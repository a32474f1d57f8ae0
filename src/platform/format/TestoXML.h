#pragma once

// The text coding of the XML documents the module writes (electronic
// invoices, report requests).

#include <QString>

// Turns a text into one that may stand inside an XML element: the stored
// acute accent back to an apostrophe, line breaks to blanks, letters, digits
// and common punctuation kept, the characters of the coding table written as
// character references, anything else as "?".
QString CodificaTestoXML(const QString& testo);

#pragma once

#include <QString>

class QLineEdit;

// Numbers as a user types them into the forms: "," before the decimals, "."
// between the thousands, as the forms show amounts ("1.220,00").

// The text as a number: blanks around it are ignored and every "." is
// dropped before the conversion with the decimal comma, so a text the form
// showed, or one pasted in, reads as the value it shows. False (and 0) for
// an empty text or one that is not a number.
bool LeggiNumeroDigitato(const QString& testo, double& valore);

// A "." typed into the edit (the decimal key of the numeric pad) enters ","
// where it is typed: the user sees the separator the number will be read
// with. Pasted text keeps its dots, which are thousands separators.
void VirgolaDecimale(QLineEdit* edit);

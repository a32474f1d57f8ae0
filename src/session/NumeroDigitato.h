#pragma once

#include <functional>

#include "platform/format/NumeroDigitato.h"
#include "platform/ui/TestoDiOgniLunghezza.h"

class QLineEdit;

// A "." typed into the edit (the decimal key of the numeric pad) enters ","
// where it is typed: the user sees the separator the number will be read
// with. Pasted text keeps its dots, read as LeggiNumeroDigitato reads them.
void VirgolaDecimale(QLineEdit* edit);

// A number field: the decimal key as above, and on leaving the field shows
// the value it read, written by `mostra` as the form shows a stored value,
// so that what the user sees before saving is what the save stores. A text
// that is refused stays as typed, for the form's check to tell. The field
// takes a text of any length.
void CampoNumerico(QLineEdit* edit, std::function<QString(double)> mostra, ColonnaNumerica colonna = ColonnaDouble);

#pragma once

#include <QString>

// A text of another script (Greek, Cyrillic, Arabic, Chinese, ...) in plain
// Latin letters, by the standard ICU transforms "Any-Latin; Latin-ASCII":
// "Иван Петров" becomes "Ivan Petrov". Latin text passes unchanged.
QString TraslitteraInAscii(const QString& testo);

#pragma once

#include <QString>
#include <limits>

#include "platform/db/ExactDecimal.h"

// Numbers as a user types them into the forms: "," before the decimals, "."
// between the thousands, as the forms show amounts ("1.220,00").

// The column a number goes to. A DOUBLE PRECISION column keeps every
// decimal of a text of at most fifteen significant digits, within a
// double's magnitudes; a NUMERIC(p,s) column keeps s decimals and p - s
// digits before them.
struct ColonnaNumerica {
    int Cifre = 15;
    int Decimali = -1; // -1: not scaled (a double)
    int Intere = -1;   // of a double: the digits it may have before the comma; -1: any a double holds
};
inline constexpr ColonnaNumerica ColonnaDouble {};
inline constexpr ColonnaNumerica ColonnaImporto {15, 2}; // DECIMAL(15,2), the amounts of the master data and the due dates
// The journal's DOUBLE PRECISION amounts, posted from and to the DECIMAL(15,2)
// amounts of the documents and the due dates: to the cent in fifteen
// digits, thirteen before the comma as theirs.
inline constexpr ColonnaNumerica ColonnaImportoDoppio {15, -1, 13};
// The journal's DOUBLE PRECISION rate, taken from the currency's DECIMAL(15,6):
// nine digits before the comma as there.
inline constexpr ColonnaNumerica ColonnaCambio {15, -1, 9};

// The text as a number for the column: blanks around it are ignored, an
// optional sign, the digits before the comma either plain or grouped by
// "." in threes ("1.234.567"), then "," and the decimals. A "." that groups
// no thousands ("1000.50", "1.5", "1,234.56", ".5", "0.500") may be another
// format's decimal point: what cannot be read for sure is refused, never
// guessed. Refused too: an exponent, and a number the column cannot hold.
// A scaled column's value is rounded half away from zero to its decimals,
// on the digits as typed. False (and 0) for a text that is refused: a
// number of more digits than its column has is refused whole, never cut.
bool LeggiNumeroDigitato(const QString& testo, double& valore, ColonnaNumerica colonna = ColonnaDouble);
// The same for a NUMERIC(p,s) column of up to eighteen digits, or a BIGINT
// (nineteen digits, {19, 0}: any value of 64 bits and none beyond), every
// digit kept: `valore` has the column's s decimals, bound as it is
// (Param::SetDecimal) it is stored as read. A double column, or one of more
// digits, refuses every text.
bool LeggiNumeroDigitato(const QString& testo, ExactDecimal& valore, ColonnaNumerica colonna);

// A whole number typed into a form's field, a list cell or a search, read
// as above (digits plain or grouped by "." in threes, decimals allowed only
// as zeros: "1.000,00" is 1000, "5,5" is refused), within [minimo, massimo].
// False (and 0) for a text that is refused, which the form tells in the
// words of NumeroNonValido: never read as 0.
bool LeggiInteroDigitato(const QString& testo, qint64& valore, qint64 minimo = std::numeric_limits<qint64>::min(),
    qint64 massimo = std::numeric_limits<qint64>::max());
// The same within a 32-bit integer (an INTEGER column).
bool LeggiInteroDigitato(const QString& testo, int& valore);

// The refusal of a number typed into the field or column `campo`.
QString NumeroNonValido(const QString& campo);

// The decimals a number read above was typed with, zeros after the last
// other digit aside ("1,50" one): more than a column keeps are a value none
// of its rows holds, which a comparison must not round to one.
int DecimaliDigitati(const QString& testo);

// A number read above as its plain text, which reads back to it: every
// decimal, no thousands separators, the decimal comma, never an exponent.
QString TestoNumeroLetto(double valore);

#pragma once

// Stateless helpers shared by every subsystem: text wrapping, alignment and
// padding, checks of Italian VAT numbers, fiscal codes and IBANs, rounding of
// amounts, date literals inside SQL texts and field extraction.
//
// The checks never throw: they answer with a Boolean and a message ("OK" when
// valid; the IBAN check answers with the message alone, empty when valid),
// which the calling forms show in their own message boxes.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <stdexcept>

class Query;

// A notice for the user rather than a failure: handlers catch it like any
// other exception and show its message.
class EAvviso : public std::runtime_error {
public:
    explicit EAvviso(const QString& message);
    QString Message() const { return message_; }

private:
    QString message_;
};

// A key of the company database that arrives as text (forms, settings, web
// orders): true, with the key, when the text is an integer, blanks around it
// aside; false, with 0, otherwise.
bool ChiaveIntera(const QString& testo, qint64& chiave);

// The quotation mark that messages put around the names and codes they cite.
inline const QString QM = QStringLiteral("\"");

// ---- text formatting

// Copies from source, starting at start, one line of at most width characters
// into destination, breaking at a blank before a word that would not fit
// (the blank is consumed, not copied) or at a line end (CR, and the LF after
// it when there is one). A word longer than the width is cut at the width.
// Returns the number of source characters consumed.
int EstraiRigaTesto(const QString& source, QString& destination, int start, int width);
// As EstraiRigaTesto, but 1025 when the end of the text was reached, so that a
// caller adding the result to its position runs past the end and stops.
int EstraiRigaTestoConFine(const QString& source, QString& destination, int start, int width);
// Characters from position up to the first blank, CR or end of text, at most
// maximum.
int LunghezzaParola(const QString& text, int position, int maximum);

// The first width characters of a longer text; a shorter one padded with
// blanks on the left (AllineaADestra) or on the right (AllineaASinistra).
QString AllineaADestra(const QString& text, int width);
QString AllineaASinistra(const QString& text, int width);

// Thousands separators, no or two decimals; an empty text for 0.
QString FormattaNumeroSenzaDecimali(double value);
QString FormattaNumeroDueDecimali(double value);

// ---- characters and padding

// The character repeated in front of (RiempiASinistra) or after
// (RiempiADestra) the text up to length; a longer text is never cut.
QString RiempiASinistra(const QString& text, int length, QChar character);
QString RiempiADestra(const QString& text, int length, QChar character);
// Not empty and only '0' to '9'.
bool SoloCifre(const QString& text);
bool IsLettera(QChar character); // 'A'-'Z', 'a'-'z'
bool IsCifra(QChar character);   // '0'-'9'
// Neither 0 nor -1, the two values that mean "not set" in settings.
bool ValoreImpostato(double value);
QString SostituisciApice(const QString& text, const QString& replacement);

// ---- codes

// Zero-pads the leading number of the code to digits ("  45" gives "000045"
// with 6 digits); codes without a leading number, or that would grow beyond
// maximumLength, stay as they are.
void ZeriInTestaCodice(QString& code, int digits, int maximumLength);
// Drops the leading blanks and fills with "_" up to length; a code already
// that long (leading blanks aside) is left as it is.
void CompletaCodiceConUnderscore(QString& code, int length);

// ---- rounding

// Rounds half away from zero to decimals (at most 9; 0 or fewer mean units).
// A margin of 0.0000001 of the last decimal absorbs representation errors, so
// 2.345 gives 2.35; the result is the double nearest to the rounded decimal
// text. Throws ConvertError for more than 9 decimals.
double Arrotonda(long double value, int decimals);
// The value as written with at most 15 significant digits, as many as a
// double holds for certain: the binary dust of arithmetic goes (0.1 + 0.2
// is 0.3, not 0.30000000000000004), every digit typed or stored stays.
double SenzaPolvere(double value);
// A sum or difference of amounts rounded to `decimals`, or to the most
// decimals one of its terms carries when that is more: the decimal result
// itself, without dust and without cutting a typed thousandth.
double ArrotondaSomma(long double sum, int decimals, std::initializer_list<double> terms);

// ---- checks

bool ControllaPartitaIva(const QString& text, QString& message);
// A natural person's 16-character code, or (personaFisica false) an 11-digit
// code checked as a VAT number. Letters must be capitals.
bool ControllaCodiceFiscale(const QString& text, bool personaFisica, QString& message);
// The published check-character tables of the fiscal code; -1 for a character
// outside '0'-'9' and 'A'-'Z'.
int ValoreCFPari(QChar character);
int ValoreCFDispari(QChar character);
// 'A' to 'Z' for 0 to 25, '?' for anything else.
QChar LetteraControlloCF(int remainder);
// Empty when the IBAN is valid (ISO 13616 check digits), else the reason.
QString ControllaIBAN(const QString& text);

// ---- files, SQL texts and work tables

// Creates the folder with its missing parents and makes it the current
// folder; throws std::filesystem::filesystem_error when either fails.
void CreaEImpostaCartella(const QString& folder);
// Every quoted day/month/year literal ('31/12/2020', '1/2/20') rewritten as
// month/day/year, the order the database reads.
QString ConvertiDateTestoSQL(const QString& sql);
// "'31/12/2020'" gives "'12/31/2020'".
QString InvertiGiornoMese(const QString& literal);
// The name of the work table to use when the table of this file name is held
// by someone else: "SUMPROG.DB" gives "SUMPR01.DB", "SUMPR01.DB" "SUMPR02.DB".
QString NomeTabellaLavoroSuccessivo(const QString& fileName);

// ---- texts

QString TogliSpaziFinali(const QString& text);
QString SostituisciACapoConSpazio(const QString& text); // every CR and LF becomes one blank
QString TogliSpazi(const QString& text);

// Field number index (from 1) of a text split at separator; empty for index 0
// or beyond the last field. After a separator of several characters the next
// field keeps all but its first character, as the portal order import
// expects. EstraiCampo removes the blanks of the field, EstraiCampoW keeps
// them.
QString EstraiCampo(const QString& text, int index, const QString& separator);
QString EstraiCampoW(const QString& text, int index, const QString& separator);
QString EstraiCampoWide(const QString& text, int index, const QString& separator, bool removeBlanks);

// Replaces the list with the users of the INI mode: the sections of
// "NOMIDIT/UTENTI.INI" under the program folder.
void CaricaSezioniUtentiIni(QStringList& list);

// Keeps the text of a failed statement in the named file of the current
// folder for support; the values are bound, so the text holds none.
void SalvaSqlErrato(const QString& file, const Query& query);

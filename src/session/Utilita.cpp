#include "session/Utilita.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/ProgramFolder.h"

EAvviso::EAvviso(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message)
{
}

// ---- text formatting

namespace {

// The character at position, or NUL past either end: the routines below were
// written for zero-terminated buffers and treat an embedded NUL as the end.
QChar UtilitaCharAt(const QString& text, int position)
{
    return position >= 0 && position < text.size() ? text[position] : QChar(u'\0');
}

bool UtilitaEndsWord(QChar character)
{
    return character == u'\0' || character == u'\r' || character == u' ';
}

int UtilitaEstraiRiga(const QString& source, QString& destination, int start, int width, bool& endOfText)
{
    destination.clear();
    endOfText = false;
    int copied = 0; // also the source characters consumed
    int position = start;
    for (;;) {
        QChar current = UtilitaCharAt(source, position);
        if (!UtilitaEndsWord(current)) {
            destination += current;
            ++position;
            ++copied;
            current = UtilitaCharAt(source, position);
        }
        if (current == u'\0') {
            endOfText = true;
            return copied;
        }
        if (current == u'\r') // the LF after it is consumed too, when it is there
            return copied + (UtilitaCharAt(source, position + 1) == u'\n' ? 2 : 1);
        if (current == u' ') {
            if (copied + LunghezzaParola(source, position + 1, width) >= width)
                return copied + 1; // the blank is consumed, not copied
            destination += current;
            ++position;
            ++copied;
        }
        if (copied >= width)
            return copied;
    }
}

} // namespace

int EstraiRigaTesto(const QString& source, QString& destination, int start, int width)
{
    bool endOfText = false;
    return UtilitaEstraiRiga(source, destination, start, width, endOfText);
}

int EstraiRigaTestoConFine(const QString& source, QString& destination, int start, int width)
{
    bool endOfText = false;
    const int consumed = UtilitaEstraiRiga(source, destination, start, width, endOfText);
    return endOfText ? 1025 : consumed;
}

int LunghezzaParola(const QString& text, int position, int maximum)
{
    int length = 0;
    while (length < maximum && !UtilitaEndsWord(UtilitaCharAt(text, position + length)))
        ++length;
    return length;
}

QString AllineaADestra(const QString& text, int width)
{
    return text.size() > width ? text.left(width) : text.rightJustified(width, u' ');
}

QString AllineaASinistra(const QString& text, int width)
{
    return text.size() > width ? text.left(width) : text.leftJustified(width, u' ');
}

QString FormattaNumeroSenzaDecimali(double value)
{
    return value == 0 ? QString() : FormatFloat(QStringLiteral("#,##0"), value);
}

QString FormattaNumeroDueDecimali(double value)
{
    return value == 0 ? QString() : FormatFloat(QStringLiteral("#,##0.00"), value);
}

// ---- characters and padding

QString RiempiASinistra(const QString& text, int length, QChar character)
{
    return text.rightJustified(length, character);
}

QString RiempiADestra(const QString& text, int length, QChar character)
{
    return text.leftJustified(length, character);
}

bool SoloCifre(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsCifra);
}

bool IsLettera(QChar character)
{
    return (character >= u'A' && character <= u'Z') || (character >= u'a' && character <= u'z');
}

bool IsCifra(QChar character)
{
    return character >= u'0' && character <= u'9';
}

bool ValoreImpostato(double value)
{
    return value != 0 && value != -1;
}

QString SostituisciApice(const QString& text, const QString& replacement)
{
    return QString(text).replace(u'\'', replacement);
}

// ---- codes

void ZeriInTestaCodice(QString& code, int digits, int maximumLength)
{
    int span = 0;
    int blanksBeforeNumber = 0;
    bool digitMet = false;
    for (; span < code.size() && (code[span] == u' ' || IsCifra(code[span])); ++span) {
        if (IsCifra(code[span]))
            digitMet = true;
        else if (!digitMet)
            ++blanksBeforeNumber;
    }
    const QString tail = code.mid(span);
    if (!digitMet || digits + tail.size() > maximumLength)
        return;
    const QString number = code.mid(blanksBeforeNumber, span - blanksBeforeNumber);
    code = RiempiASinistra(number, digits, u'0') + tail;
}

void CompletaCodiceConUnderscore(QString& code, int length)
{
    if (code.isEmpty())
        return;
    qsizetype first = 0;
    while (first < code.size() && code[first] == u' ')
        ++first;
    const QString text = code.mid(first);
    if (text.size() < length)
        code = RiempiADestra(text, length, u'_');
}

// ---- rounding

double Arrotonda(long double value, int decimals)
{
    if (decimals > 9)
        throw ConvertError(QStringLiteral("Arrotonda: %1 decimali, al massimo 9").arg(decimals));
    const int places = std::max(decimals, 0);
    long double scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    const long double scaled = value * scale;
    // From 10^18 units of the last decimal on, a double has no digit left below
    // that decimal: the value is its own rounding (and the units would not fit
    // a 64-bit integer). Infinities and NaN stay what they are.
    if (!(std::fabs(scaled) < 1e18L))
        return static_cast<double>(value);
    const long long units = static_cast<long long>(std::trunc(value >= 0 ? scaled + 0.5000001L : scaled - 0.5000001L));

    // Read back from the decimal text, so that 2.35 is the double nearest to
    // 2.35 and compares equal to the literal.
    char digits[24];
    const char* digitsEnd = std::to_chars(std::begin(digits), std::end(digits), std::llabs(units)).ptr;
    std::string text(static_cast<const char*>(digits), digitsEnd);
    if (text.size() <= static_cast<size_t>(places))
        text.insert(0, places + 1 - text.size(), '0');
    if (places > 0)
        text.insert(text.size() - places, 1, '.');
    double magnitude = 0;
    std::from_chars(text.data(), text.data() + text.size(), magnitude);
    return units < 0 ? -magnitude : magnitude;
}

double SenzaPolvere(double value)
{
    if (!std::isfinite(value))
        return value;
    char text[32];
    const char* end = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general, 15).ptr;
    double result = value;
    std::from_chars(std::begin(text), end, result);
    return result;
}

double ArrotondaSomma(long double sum, int decimals, std::initializer_list<double> terms)
{
    int places = std::max(decimals, 0);
    for (const double term : terms) {
        if (!std::isfinite(term))
            continue;
        // The shortest fixed text of a double is at most 330 characters.
        char text[340];
        const char* end = std::to_chars(std::begin(text), std::end(text), SenzaPolvere(term), std::chars_format::fixed).ptr;
        const char* point = std::find(static_cast<const char*>(text), end, '.');
        if (point != end)
            places = std::max(places, std::min(int(end - point - 1), 9));
    }
    // Beyond 10^9 units of the places Arrotonda leaves the value as it is.
    return SenzaPolvere(Arrotonda(sum, places));
}

// ---- checks

bool ControllaPartitaIva(const QString& text, QString& message)
{
    if (text.size() != 11) {
        message = QStringLiteral("Errore: la partita iva ha lunghezza diversa da 11 caratteri");
        return false;
    }
    bool digitsOnly = true;
    for (QChar character : text) {
        if (!IsCifra(character)) {
            message = QStringLiteral("Errore: il carattere '") + character
                      + QStringLiteral("' non è corretto nella partita iva.");
            digitsOnly = false;
        }
    }
    if (!digitsOnly)
        return false;

    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (i % 2 == 0) // odd position, counting from 1
            sum += digit;
        else
            sum += digit >= 5 ? 2 * digit - 9 : 2 * digit;
    }
    if ((10 - sum % 10) % 10 != text[10].unicode() - u'0') {
        message = QStringLiteral("Errore: c'è una cifra errata nella partita iva");
        return false;
    }
    const QString office = text.mid(7, 3);
    const bool officeKnown = office == QLatin1String("888") || office == QLatin1String("999")
                             || (office >= QLatin1String("001") && office <= QLatin1String("100"))
                             || office == QLatin1String("120") || office == QLatin1String("121");
    if (!officeKnown) {
        message = QStringLiteral("C'è un errore nelle ultime quattro cifre della partita iva");
        return false;
    }
    if (text.left(7) < QLatin1String("0000001")) {
        message = QStringLiteral("Errore: verificare le cifre della partita iva");
        return false;
    }
    message = QStringLiteral("OK");
    return true;
}

bool ControllaCodiceFiscale(const QString& text, bool personaFisica, QString& message)
{
    if (!personaFisica) {
        if (!ControllaPartitaIva(text, message)) {
            message = QStringLiteral("Errore: il codice fiscale interpretato come partita iva è errato");
            return false;
        }
        return true;
    }
    if (text.size() != 16) {
        message = QStringLiteral("Errore: il codice fiscale ha lunghezza diversa da 16 caratteri");
        return false;
    }
    bool charactersValid = true;
    for (int i = 0; i < 15; ++i) {
        if (ValoreCFDispari(text[i]) < 0) {
            message = QStringLiteral("Errore: nel codice fiscale il carattere '") + text[i] + QStringLiteral("' è errato");
            charactersValid = false;
        }
    }
    if (!charactersValid)
        return false;
    int sum = 0;
    for (int i = 0; i < 15; ++i)
        sum += i % 2 == 0 ? ValoreCFDispari(text[i]) : ValoreCFPari(text[i]);
    if (LetteraControlloCF(sum % 26) != text[15]) {
        message = QStringLiteral("Errore: c'è un carattere errato nel codice fiscale");
        return false;
    }
    message = QStringLiteral("OK");
    return true;
}

int ValoreCFPari(QChar character)
{
    if (IsCifra(character))
        return character.unicode() - u'0';
    if (character >= u'A' && character <= u'Z')
        return character.unicode() - u'A';
    return -1;
}

int ValoreCFDispari(QChar character)
{
    // Odd-position values of '0'-'9' and of 'A'-'J' (the same), then 'K'-'Z'.
    static const int valuesFrom0[10] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21};
    static const int valuesFromK[16] = {2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    if (IsCifra(character))
        return valuesFrom0[character.unicode() - u'0'];
    if (character >= u'A' && character <= u'J')
        return valuesFrom0[character.unicode() - u'A'];
    if (character >= u'K' && character <= u'Z')
        return valuesFromK[character.unicode() - u'K'];
    return -1;
}

QChar LetteraControlloCF(int remainder)
{
    return remainder >= 0 && remainder <= 25 ? QChar(u'A' + remainder) : QChar(u'?');
}

QString ControllaIBAN(const QString& text)
{
    QString iban = text;
    for (QChar& character : iban) // ASCII letters only, as the allowed set below
        if (character >= u'a' && character <= u'z')
            character = QChar(character.unicode() - u'a' + u'A');

    if (iban.size() < 5)
        return QStringLiteral("Codice IBAN errato: la lunghezza minima è di 5 caratteri");
    for (QChar character : iban)
        if (!IsCifra(character) && !(character >= u'A' && character <= u'Z'))
            return QStringLiteral("Codice IBAN errato: il carattere \"") + character + QStringLiteral("\" non èvalido");
    if (!IsLettera(iban[0]) || !IsLettera(iban[1]))
        return QStringLiteral("Codice IBAN errato: i primi 2 caratteri devono essere lettere");
    if (!IsCifra(iban[2]) || !IsCifra(iban[3]))
        return QStringLiteral("Codice IBAN errato: i caratteri 3 e 4 devono essere numeri");

    // ISO 7064 MOD 97-10 over country and check digits moved to the end,
    // letters as 10 to 35, in chunks that keep the running number in 64 bits.
    QString digits;
    for (QChar character : iban.mid(4) + iban.left(4))
        digits += IsCifra(character) ? QString(character) : QString::number(character.unicode() - u'A' + 10);
    qint64 remainder = 0;
    for (qsizetype chunk = 0; chunk < digits.size(); chunk += 8)
        remainder = (QString::number(remainder) + digits.mid(chunk, 8)).toLongLong() % 97;
    return remainder == 1 ? QString() : QStringLiteral("Codice IBAN errato");
}

// ---- files, SQL texts and work tables

void CreaEImpostaCartella(const QString& folder)
{
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
}

QString ConvertiDateTestoSQL(const QString& sql)
{
    QString text = sql;
    const int length = text.size();
    // 1-based positions around a '/' at p: the opening quote two or three
    // before it; the closing quote 5 to 8 after it, with the second '/' 2
    // after it for a one-digit month (closing at +5, +7), 3 after it for a
    // two-digit one (+6, +8). A literal counts wherever it stands in the text,
    // also as its last characters ("... WHERE D='5/7/21'").
    const auto at = [&text](int position) { return UtilitaCharAt(text, position - 1); };
    int p = 1;
    while (p <= length) {
        int opening = 0;
        int closing = 0;
        if (at(p) == u'/') {
            opening = at(p - 2) == u'\'' ? p - 2 : at(p - 3) == u'\'' ? p - 3 : 0;
            for (int offset = 5; opening > 0 && closing == 0 && offset <= 8; ++offset)
                if (at(p + offset) == u'\'' && at(p + (offset % 2 == 1 ? 2 : 3)) == u'/')
                    closing = p + offset;
        }
        if (closing == 0) {
            ++p;
            continue;
        }
        const int literalLength = closing - opening + 1;
        text.replace(opening - 1, literalLength, InvertiGiornoMese(text.mid(opening - 1, literalLength)));
        p = closing + 1;
    }
    return text;
}

QString InvertiGiornoMese(const QString& literal)
{
    const qsizetype first = literal.indexOf(u'/');
    const qsizetype second = first < 0 ? -1 : literal.indexOf(u'/', first + 1);
    if (second < 0)
        return literal;
    const QString day = literal.mid(1, first - 1);
    const QString month = literal.mid(first + 1, second - first - 1);
    return QChar(u'\'') + month + QChar(u'/') + day + literal.mid(second);
}

QString NomeTabellaLavoroSuccessivo(const QString& fileName)
{
    QString name = fileName.toUpper();
    if (name.endsWith(QLatin1String(".DB")))
        name.chop(3);
    const qsizetype size = name.size();
    if (size >= 2 && IsCifra(name[size - 2]) && IsCifra(name[size - 1])) {
        const int number = name.right(2).toInt();
        return name.left(size - 2) + RiempiASinistra(QString::number(number + 1), 2, u'0') + QStringLiteral(".DB");
    }
    return name.left(5) + QStringLiteral("01.DB");
}

// ---- texts

QString TogliSpaziFinali(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

QString SostituisciACapoConSpazio(const QString& text)
{
    return QString(text).replace(u'\r', u' ').replace(u'\n', u' ');
}

QString TogliSpazi(const QString& text)
{
    return QString(text).remove(u' ');
}

namespace {

// Where the separator starts in text, -1 when absent; an empty separator is
// never found.
qsizetype UtilitaFindSeparator(const QString& text, const QString& separator)
{
    return separator.isEmpty() ? -1 : text.indexOf(separator);
}

} // namespace

QString EstraiCampoWide(const QString& text, int index, const QString& separator, bool removeBlanks)
{
    if (index < 1)
        return {};
    QString rest = text;
    for (int field = 1; field < index && !rest.isEmpty(); ++field) {
        const qsizetype at = UtilitaFindSeparator(rest, separator);
        rest = at < 0 ? QString() : rest.mid(at + 1);
    }
    const qsizetype end = UtilitaFindSeparator(rest, separator);
    const QString field = end < 0 ? rest : rest.left(end);
    return removeBlanks ? TogliSpazi(field) : field;
}

QString EstraiCampo(const QString& text, int index, const QString& separator)
{
    return EstraiCampoWide(text, index, separator, true);
}

QString EstraiCampoW(const QString& text, int index, const QString& separator)
{
    return EstraiCampoWide(text, index, separator, false);
}

void CaricaSezioniUtentiIni(QStringList& list)
{
    list = IniFile(ProgramFolder() + QStringLiteral("NOMIDIT/UTENTI.INI")).ReadSections();
}

bool ChiaveIntera(const QString& testo, qint64& chiave)
{
    bool ok = false;
    chiave = testo.trimmed().toLongLong(&ok);
    return ok;
}

void SalvaSqlErrato(const QString& file, const Query& query)
{
    QFile testo(file);
    if (testo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        testo.write(query.Text().toUtf8());
}

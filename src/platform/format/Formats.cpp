/*
 * Turns numbers, dates and times into text and back, with the separators, names and formats that
 * ModuleFormats() holds. Finite doubles become a FormatsDecimal, which is written in general form
 * or rounded on its decimal digits and written through a FormatFloat mask. Dates and times are
 * written by walking a format string, and read by a FormatsScanner that moves along the text. The
 * Try functions set their result only on success and refuse leftover text; the StrTo functions
 * call them and throw ConvertError or return a default. ApplyModuleFormats must run before
 * conversions that rely on the module's separators.
 */
#include "platform/format/Formats.h"

#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/format/WallClock.h"

namespace {

QStringList FormatsMonthNames(QLocale::FormatType type)
{
    const QLocale locale = QLocale::system();
    QStringList names;
    // Index 0 is January, which is why the formatter looks names up with month() - 1.
    for (int month = 1; month <= 12; ++month)
        names << locale.monthName(month, type);
    return names;
}

QStringList FormatsDayNames(QLocale::FormatType type)
{
    const QLocale locale = QLocale::system();
    QStringList names;
    // QLocale numbers days from 1 for Monday, as QDate::dayOfWeek() does, so the list is read with
    // dayOfWeek() - 1.
    for (int day = 1; day <= 7; ++day)
        names << locale.dayName(day, type);
    return names;
}

// ---------------------------------------------------------------------------
// Numbers

// A finite value as 0.digits x 10^exponent; digits carry no trailing zeros and
// are empty for zero.
struct FormatsDecimal {
    // 123.45 is digits "12345" with exponent 3, and 0.05 is "5" with exponent -1. The sign is kept
    // for zero too, so code that writes a minus must look at the digits first.
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

void FormatsTrimDigits(FormatsDecimal& decimal)
{
    while (!decimal.digits.empty() && decimal.digits.back() == '0')
        decimal.digits.pop_back();
    // Zero has one form, no digits and exponent 0, so that testing digits.empty() is enough to
    // find it.
    if (decimal.digits.empty())
        decimal.exponent = 0;
}

// Fifteen significant digits: past them a double holds binary noise only, and
// rounding from them makes 2.345 round up as its decimal text says, where the
// exact binary value (2.34499999...) would round down.
FormatsDecimal FormatsToDecimal(double value)
{
    FormatsDecimal decimal;
    decimal.negative = std::signbit(value);
    char buffer[48];
    // Precision 14 counts the digits after the point; with the one before it that makes fifteen.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, 14);
    // buffer holds "d.ddddddddddddddde+XX"
    const std::string_view text(buffer, written.ptr - buffer);
    const auto e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.')
            decimal.digits += c;
    std::string_view exponent = text.substr(e + 1);
    const bool negativeExponent = exponent.front() == '-';
    // from_chars takes no leading '+', so the sign is removed here and put back below.
    exponent.remove_prefix(1);
    int power = 0;
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), power);
    // The text has one digit before the point and FormatsDecimal has none, hence the + 1: 2.345 is
    // written with e+00 and becomes "2345" with exponent 1.
    decimal.exponent = (negativeExponent ? -power : power) + 1;
    FormatsTrimDigits(decimal);
    return decimal;
}

// Keeps `kept` significant digits, rounding half away from zero.
void FormatsRoundDigits(FormatsDecimal& decimal, int kept)
{
    if (kept >= int(decimal.digits.size()))
        return;
    // The first digit lies more than one place below the last one kept, so the value is under half
    // a unit: 0.05 to no decimals has kept = -1 and becomes zero.
    if (kept < 0) {
        decimal.digits.clear();
        decimal.exponent = 0;
        return;
    }
    // With kept = 0 the first digit alone decides: 0.6 to no decimals loses its "6" and becomes
    // "1" with exponent 1.
    const bool up = decimal.digits[kept] >= '5';
    decimal.digits.resize(kept);
    if (up) {
        // Nines that carry become zeros, which are not stored, so they are just removed. When no
        // digit is left the value is the next power of ten: 9.99 to one decimal goes from "99" to
        // "1" with exponent 2, which is 10.
        while (!decimal.digits.empty() && decimal.digits.back() == '9')
            decimal.digits.pop_back();
        if (decimal.digits.empty()) {
            decimal.digits.push_back('1');
            ++decimal.exponent;
        } else {
            ++decimal.digits.back();
        }
    }
    FormatsTrimDigits(decimal);
}

// Delphi's general format with 15 digits: fixed notation for values from
// 0.00001 up to 15 integer digits, scientific ("1,5E-7", "1E20") otherwise.
QString FormatsGeneral(const FormatsDecimal& decimal, const FormatSettings& settings)
{
    // Returns before the sign is written, so negative zero gives "0" as well.
    if (decimal.digits.empty())
        return QStringLiteral("0");
    const QString digits = QString::fromLatin1(decimal.digits);
    QString text = decimal.negative ? QStringLiteral("-") : QString();
    const int exponent = decimal.exponent;
    // The exponent is one above that of scientific notation: 0.00001 has -4 and stays fixed, 1E15
    // has 16 and does not.
    if (exponent > 15 || exponent < -4) {
        text += digits.front();
        if (digits.size() > 1)
            text += settings.DecimalSeparator + digits.mid(1);
        const int power = exponent - 1;
        text += 'E';
        if (power < 0)
            text += '-';
        text += QString::number(std::abs(power));
    } else if (exponent <= 0) {
        text += QStringLiteral("0") + settings.DecimalSeparator + QString(-exponent, '0') + digits;
    } else {
        // Trailing zeros are not stored, so 1200, kept as "12" with exponent 4, is filled up again
        // here.
        text += digits.left(exponent).leftJustified(exponent, '0');
        if (digits.size() > exponent)
            text += settings.DecimalSeparator + digits.mid(exponent);
    }
    return text;
}

QString FormatsSpecial(double value)
{
    // Tested first because value > 0 is false for NaN, which would come out as "-INF".
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

bool FormatsIsQuote(QChar c)
{
    return c == '\'' || c == '"';
}

// The text of the quoted literal whose quote stands at `at`, which moves past
// the closing quote; an unterminated literal runs to the end.
QStringView FormatsTakeLiteral(QStringView text, qsizetype& at)
{
    // The caller must make sure that a quote stands at `at`. Only the same quote character closes
    // the literal, so "it's" in double quotes keeps its apostrophe.
    const qsizetype close = text.indexOf(text[at], at + 1);
    const qsizetype end = close < 0 ? text.size() : close;
    const QStringView literal = text.mid(at + 1, end - at - 1);
    at = close < 0 ? text.size() : close + 1;
    return literal;
}

std::array<QStringView, 3> FormatsMaskSections(QStringView mask)
{
    std::array<QStringView, 3> sections;
    qsizetype start = 0;
    std::size_t index = 0;
    // A ';' inside a quoted literal does not split. Sections not given stay empty, and text after
    // a third ';' is dropped.
    for (qsizetype i = 0; i < mask.size() && index < sections.size();) {
        if (FormatsIsQuote(mask[i])) {
            FormatsTakeLiteral(mask, i);
        } else if (mask[i] == ';') {
            sections[index++] = mask.mid(start, i - start);
            start = ++i;
        } else {
            ++i;
        }
    }
    if (index < sections.size())
        sections[index] = mask.mid(start);
    return sections;
}

bool FormatsIsExponentAt(QStringView text, qsizetype i)
{
    return (text[i] == 'E' || text[i] == 'e') && i + 1 < text.size()
           && (text[i + 1] == '+' || text[i + 1] == '-');
}

// What one section of a FormatFloat mask asks for.
struct FormatsFloatMask {
    QStringView text;
    int digitCount = 0;    // "0" and "#" placeholders of the mantissa
    int decimalIndex = 0;  // placeholders before the decimal point
    int firstZero = -1;
    int lastZero = -1;
    bool thousands = false;
    bool scientific = false;

    explicit FormatsFloatMask(QStringView section) : text(section)
    {
        // "#,##0.00" gives digitCount 6, decimalIndex 4, firstZero 3 and lastZero 5: at least one
        // integer digit, and two decimals that are both required.
        int pointAt = -1;
        for (qsizetype i = 0; i < text.size();) {
            const QChar c = text[i];
            if (c == '0' || c == '#') {
                if (c == '0') {
                    if (firstZero < 0)
                        firstZero = digitCount;
                    lastZero = digitCount;
                }
                ++digitCount;
            } else if (c == '.') {
                if (pointAt < 0)
                    pointAt = digitCount;
            } else if (c == ',') {
                thousands = true;
            } else if (FormatsIsQuote(c)) {
                FormatsTakeLiteral(text, i);
                continue;
            } else if (FormatsIsExponentAt(text, i)) {
                scientific = true;
                i += 2;
                // These zeros set the width of the exponent; counting them as placeholders would
                // ask for more mantissa digits.
                while (i < text.size() && text[i] == '0')
                    ++i;
                continue;
            }
            ++i;
        }
        decimalIndex = pointAt < 0 ? digitCount : pointAt;
    }

    int requiredIntegers() const { return firstZero < 0 ? 0 : std::max(0, decimalIndex - firstZero); }
    int requiredDecimals() const { return std::max(0, lastZero + 1 - decimalIndex); }
    int maxDecimals() const { return digitCount - decimalIndex; }
};

// Writes `decimal`, already rounded for `mask`, through the mask's placeholders
// and literals. Integer digits beyond the placeholders go to the first one,
// as Delphi does.
QString FormatsApplyMask(const FormatsFloatMask& mask, const FormatsDecimal& decimal, bool minus,
                         const FormatSettings& settings)
{
    const QString digits = QString::fromLatin1(decimal.digits);
    // Offset of the first decimal digit in `digits`.
    const int decimalsFrom = mask.scientific ? mask.decimalIndex : decimal.exponent;
    QString integers;
    if (mask.scientific)
        integers = digits.left(mask.decimalIndex).leftJustified(mask.decimalIndex, '0');
    else if (decimal.exponent > 0)
        integers = digits.left(decimal.exponent).leftJustified(decimal.exponent, '0');
    // Zero and plain fractions have no integer digits yet; this gives "0.00" its leading 0, while
    // "#.00" shows none.
    integers = integers.rightJustified(mask.requiredIntegers(), '0');

    QString decimals;
    for (int k = 0; k < mask.maxDecimals(); ++k) {
        // The position is negative for small values: 0.05 has exponent -1, so its first decimal
        // falls before the digits and gives '0', and the second gives '5'.
        const int at = decimalsFrom + k;
        decimals += at >= 0 && at < digits.size() ? digits[at] : QChar('0');
    }
    // A '#' after the last '0' is optional: through "0.##" the decimals "50" of 5.5 shrink to "5",
    // while "0.00" keeps both.
    while (decimals.size() > mask.requiredDecimals() && decimals.endsWith('0'))
        decimals.chop(1);

    const int integerCount = integers.size();
    const bool grouping = mask.thousands && !mask.scientific;
    QString text = minus ? QStringLiteral("-") : QString();
    // place counts integer digits from the decimal point: 1 is the units.
    auto putInteger = [&](int place) {
        text += integers[integerCount - place];
        // The separator follows the digits at places 4, 7, 10 and so on, so 1234 gets it after the
        // 1.
        if (grouping && place > 1 && (place - 1) % 3 == 0)
            text += settings.ThousandSeparator;
    };
    auto putDecimalPoint = [&] {
        // "0.##" writes 5 as "5", without a separator left hanging.
        if (!decimals.isEmpty())
            text += settings.DecimalSeparator;
    };

    int placeholder = 0;
    const QStringView format = mask.text;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == '0' || c == '#') {
            if (placeholder < mask.decimalIndex) {
                const int place = mask.decimalIndex - placeholder;
                // 123 through the mask "0" has place 1: this loop writes "1" and "2", and the
                // placeholder itself then writes "3".
                if (placeholder == 0)
                    for (int extra = integerCount; extra > place; --extra)
                        putInteger(extra);
                if (place <= integerCount)
                    putInteger(place);
                if (place == 1)
                    putDecimalPoint();
            } else {
                const int k = placeholder - mask.decimalIndex;
                // A mask such as ".00" has no integer placeholder, so the integer digits go out
                // before the first decimal: 12.5 gives 12, the separator and 50.
                if (k == 0 && mask.decimalIndex == 0) {
                    for (int place = integerCount; place > 0; --place)
                        putInteger(place);
                    putDecimalPoint();
                }
                if (k < decimals.size())
                    text += decimals[k];
            }
            ++placeholder;
            ++i;
        } else if (c == '.' || c == ',') {
            // Neither is copied from the mask: putInteger and putDecimalPoint place the separators
            // where the digits call for them.
            ++i;
        } else if (FormatsIsQuote(c)) {
            text += FormatsTakeLiteral(format, i);
        } else if (FormatsIsExponentAt(format, i)) {
            const bool alwaysSign = format[i + 1] == '+';
            text += c;
            i += 2;
            int minDigits = 0;
            while (i < format.size() && format[i] == '0') {
                ++minDigits;
                ++i;
            }
            // The mantissa takes decimalIndex digits before the point, which lowers the power by
            // as many: 12345 through "0.00E+00" has exponent 5, so the power is 4 and is written
            // E+04.
            const int power = decimal.digits.empty() ? 0 : decimal.exponent - mask.decimalIndex;
            if (power < 0)
                text += '-';
            else if (alwaysSign)
                text += '+';
            text += QString::number(std::abs(power)).rightJustified(std::clamp(minDigits, 1, 4), '0');
        } else {
            text += c;
            ++i;
        }
    }
    return text;
}

// ---------------------------------------------------------------------------
// Dates

const QDate FormatsDayZero(1899, 12, 30);

QString FormatsNumber(int value, int width)
{
    return QString::number(value).rightJustified(width, '0');
}

// Delphi decides 12-hour display when an "am/pm", "a/p" or "ampm" follows the
// hour before the next hour token.
bool FormatsTwelveHour(QStringView format, qsizetype from)
{
    // The caller passes the position after its own hour token, so that an 'h' met here belongs to
    // the next one.
    for (qsizetype i = from; i < format.size();) {
        const QChar c = format[i];
        if (FormatsIsQuote(c)) {
            FormatsTakeLiteral(format, i);
            continue;
        }
        if (c == 'h' || c == 'H')
            return false;
        if (c == 'a' || c == 'A') {
            const QStringView rest = format.mid(i);
            return rest.startsWith(u"am/pm", Qt::CaseInsensitive) || rest.startsWith(u"a/p", Qt::CaseInsensitive)
                   || rest.startsWith(u"ampm", Qt::CaseInsensitive);
        }
        ++i;
    }
    return false;
}

// Nested formats ("c", "ddddd", "t") are expanded two levels deep, as Delphi
// does, so that a format naming itself cannot recurse without end.
void FormatsAppendDateTime(QString& text, QStringView format, const QDate& date, const QTime& time,
                           const FormatSettings& settings, int level)
{
    // Levels 0 and 1 write; a format reached at level 2 adds nothing.
    if (level >= 2)
        return;
    QChar lastToken;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype count = 1;
        // The length of the run picks the form of a token. Cases whose token is not a run set
        // count again, so that i moves past exactly what was used.
        while (i + count < format.size() && format[i + count] == c)
            ++count;
        const QChar token = c.toUpper();
        switch (token.unicode()) {
        case 'Y':
            text += count <= 2 ? FormatsNumber(date.year() % 100, 2) : FormatsNumber(date.year(), 4);
            break;
        case 'M':
            // In "hh:mm" the second token is the minutes: lastToken is still 'H' there, since
            // separators and literals leave it alone. Three or more letters are a month name even
            // after an hour.
            if (count <= 2 && lastToken == 'H')
                text += FormatsNumber(time.minute(), int(count));
            else if (count <= 2)
                text += FormatsNumber(date.month(), int(count));
            else
                text += (count == 3 ? settings.ShortMonthNames : settings.LongMonthNames).value(date.month() - 1);
            break;
        case 'D':
            if (count <= 2)
                text += FormatsNumber(date.day(), int(count));
            else if (count <= 4)
                text += (count == 3 ? settings.ShortDayNames : settings.LongDayNames).value(date.dayOfWeek() - 1);
            else
                FormatsAppendDateTime(text, count == 5 ? settings.ShortDateFormat : settings.LongDateFormat, date,
                                      time, settings, level + 1);
            break;
        case 'H': {
            int hour = time.hour();
            if (FormatsTwelveHour(format, i + count)) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            text += FormatsNumber(hour, count == 1 ? 1 : 2);
            break;
        }
        case 'N':
            text += FormatsNumber(time.minute(), count == 1 ? 1 : 2);
            break;
        case 'S':
            text += FormatsNumber(time.second(), count == 1 ? 1 : 2);
            break;
        case 'Z':
            text += FormatsNumber(time.msec(), count < 3 ? 1 : 3);
            break;
        case 'T':
            FormatsAppendDateTime(text, count == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat, date, time,
                                  settings, level + 1);
            break;
        case 'C':
            FormatsAppendDateTime(text, settings.ShortDateFormat, date, time, settings, level + 1);
            // Midnight is left out. Milliseconds are not looked at, so half a second past midnight
            // shows the date alone.
            if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) {
                text += ' ';
                FormatsAppendDateTime(text, settings.LongTimeFormat, date, time, settings, level + 1);
            }
            break;
        case 'A': {
            const QStringView rest = format.mid(i);
            const bool pm = time.hour() >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                // The letters are copied from the format, so "AM/PM" and "am/pm" keep their case;
                // "ampm" takes the strings of the settings instead.
                text += rest.mid(pm ? 3 : 0, 2);
                count = 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                text += rest[pm ? 2 : 0];
                count = 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                text += pm ? settings.TimePMString : settings.TimeAMString;
                count = 4;
            } else {
                text += c;
                count = 1;
            }
            break;
        }
        case '/':
            text += settings.DateSeparator;
            count = 1;
            break;
        case ':':
            text += settings.TimeSeparator;
            count = 1;
            break;
        case '\'':
        case '"': {
            qsizetype end = i;
            text += FormatsTakeLiteral(format, end);
            count = end - i;
            break;
        }
        default:
            text += c;
            count = 1;
            break;
        }
        if (QStringView(u"YMDHNSZTCA").contains(token))
            lastToken = token;
        i += count;
    }
}

enum class FormatsDateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// The first of d, m, y in the short date format decides the order, as in
// Delphi; month first when there is none.
FormatsDateOrder FormatsOrderOf(const QString& shortDateFormat)
{
    for (QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'D':
            return FormatsDateOrder::DayMonthYear;
        case 'Y':
            return FormatsDateOrder::YearMonthDay;
        case 'M':
            return FormatsDateOrder::MonthDayYear;
        }
    }
    return FormatsDateOrder::MonthDayYear;
}

// Delphi's date and time scanner: blanks (spaces) may stand before every
// number and separator; numbers stop after four digits.
struct FormatsScanner {
    QStringView text;
    qsizetype pos = 0;

    void blanks()
    {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    }
    bool atEnd() const { return pos >= text.size(); }
    bool number(int& value, int& length)
    {
        blanks();
        const qsizetype start = pos;
        value = 0;
        // The limit is on the value: "12345" stops at 1234 and leaves the 5. Leading zeros do not
        // count towards it, so length can be more than four.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && value < 1000)
            value = value * 10 + (text[pos++].unicode() - '0');
        length = int(pos - start);
        return length > 0;
    }
    bool character(QChar c)
    {
        blanks();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool word(const QString& w)
    {
        blanks();
        // An empty word would match anywhere, so settings without an AM or PM string must not
        // count as a match.
        if (w.isEmpty() || !text.mid(pos).startsWith(w, Qt::CaseInsensitive))
            return false;
        pos += w.size();
        return true;
    }
};

// A run of digits alone, as the date fields complete it while it is typed:
// two for the day, two for the month, the rest for the year.
bool FormatsScanDigitsDate(FormatsScanner& scanner, int& day, int& month, int& year, int& yearLength)
{
    scanner.blanks();
    qsizetype end = scanner.pos;
    while (end < scanner.text.size() && scanner.text[end] >= '0' && scanner.text[end] <= '9')
        ++end;
    // Five to eight digits leave one to four for the year: "311224" is 31, 12 and 24. On failure
    // the scanner still stands before the digits, so the caller can read the same text with
    // separators.
    if (end - scanner.pos < 5 || end - scanner.pos > 8)
        return false;
    const QStringView digits = scanner.text.mid(scanner.pos, end - scanner.pos);
    day = digits.left(2).toInt();
    month = digits.mid(2, 2).toInt();
    year = digits.mid(4).toInt();
    yearLength = int(digits.size()) - 4;
    scanner.pos = end;
    return true;
}

bool FormatsScanDate(FormatsScanner& scanner, QDate& date, const FormatSettings& settings)
{
    const QChar separator = settings.DateSeparator;
    const FormatsDateOrder order = FormatsOrderOf(settings.ShortDateFormat);
    int year, month, day, yearLength = 4;
    // Only the day-first order takes digits alone, as the run is cut in that order; the other
    // orders, and runs that do not fit, go on to the form with separators.
    if (order != FormatsDateOrder::DayMonthYear || !FormatsScanDigitsDate(scanner, day, month, year, yearLength)) {
        int n1, n2, n3, length1, length2, length3;
        // A date has its year: "12/3" is one half typed (the "123" a date
        // field makes its day and month of), not a day of the current year.
        if (!(scanner.number(n1, length1) && scanner.character(separator) && scanner.number(n2, length2)
                && scanner.character(separator) && scanner.number(n3, length3)))
            return false;
        yearLength = length3;
        switch (order) {
        case FormatsDateOrder::DayMonthYear:
            day = n1, month = n2, year = n3;
            break;
        case FormatsDateOrder::MonthDayYear:
            month = n1, day = n2, year = n3;
            break;
        case FormatsDateOrder::YearMonthDay:
            year = n1, yearLength = length1, month = n2, day = n3;
            break;
        }
    }
    // Three digits are a year half typed, not one of the second century;
    // four are the year as typed, whatever it is ("0049" the year 49).
    if (yearLength == 3)
        return false;
    if (yearLength <= 2)
        year = TwoDigitYear(year);
    // Formats such as "yyyy. MM. dd." end with the separator.
    scanner.character(separator);
    scanner.blanks();
    // Refuses days the month does not have, such as 30 February; date is set only after this.
    if (!QDate::isValid(year, month, day))
        return false;
    date = QDate(year, month, day);
    return true;
}

// A time of day in ten-thousandths of a second, as the engine keeps it: the
// digits after the decimal separator are a fraction of a second, four of
// them at most.
bool FormatsScanTime(FormatsScanner& scanner, quint32& fractions, const FormatSettings& settings)
{
    auto scanAm = [&] { return scanner.word(settings.TimeAMString) || scanner.word(QStringLiteral("AM")); };
    auto scanPm = [&] { return scanner.word(settings.TimePMString) || scanner.word(QStringLiteral("PM")); };
    // -1 means that no marker was found and the hour counts to 23. The marker may stand before or
    // after the time, so it is looked for again once the numbers are read.
    int baseHour = -1;
    if (scanAm())
        baseHour = 0;
    else if (scanPm())
        baseHour = 12;
    int hour, minute = 0, second = 0, fraction = 0, length;
    if (!scanner.number(hour, length))
        return false;
    if (scanner.character(settings.TimeSeparator)) {
        if (!scanner.number(minute, length))
            return false;
        if (scanner.character(settings.TimeSeparator)) {
            if (!scanner.number(second, length))
                return false;
            if (scanner.character(settings.DecimalSeparator)) {
                // number() stops at four digits, so a digit still standing there is a fifth; the
                // length test catches runs such as "00001", which it reads whole.
                if (!scanner.number(fraction, length) || length > 4
                    || (!scanner.atEnd() && scanner.text[scanner.pos] >= '0' && scanner.text[scanner.pos] <= '9'))
                    return false;
                // Scales to ten-thousandths: "5" has length 1 and becomes 5000.
                for (; length < 4; ++length)
                    fraction *= 10;
            }
        }
    }
    if (baseHour < 0) {
        if (scanAm())
            baseHour = 0;
        else if (scanPm())
            baseHour = 12;
    }
    if (baseHour >= 0) {
        // With a marker the hour goes from 1 to 12. 12 % 12 is 0, so 12 AM becomes hour 0 and 12
        // PM hour 12.
        if (hour == 0 || hour > 12)
            return false;
        hour = hour % 12 + baseHour;
    }
    scanner.blanks();
    if (!QTime::isValid(hour, minute, second))
        return false;
    // Milliseconds times ten are ten-thousandths: one and a half seconds give 1000 * 10 + 5000 =
    // 15000. A whole day is 864000000, which fits in 32 bits.
    fractions = quint32(QTime(hour, minute, second).msecsSinceStartOfDay()) * 10 + quint32(fraction);
    return true;
}

// A time to the millisecond, which a QTime holds: a finer one is refused,
// never cut.
bool FormatsMilliseconds(quint32 fractions, QTime& time)
{
    // The last digit is the part below a millisecond: 15000 becomes 1500 ms, 12345 is refused.
    if (fractions % 10 != 0)
        return false;
    time = QTime::fromMSecsSinceStartOfDay(int(fractions / 10));
    return true;
}

// Message texts of the conversion errors, as Delphi words them.
ConvertError FormatsError(const QString& text, const char* what)
{
    // One arg call fills both places at once, so a "%2" inside the text is left as it is.
    return ConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

FormatSettings::FormatSettings()
    : ShortMonthNames(FormatsMonthNames(QLocale::ShortFormat))
    , LongMonthNames(FormatsMonthNames(QLocale::LongFormat))
    , ShortDayNames(FormatsDayNames(QLocale::ShortFormat))
    , LongDayNames(FormatsDayNames(QLocale::LongFormat))
{
}

FormatSettings& ModuleFormats()
{
    // Built at the first call and returned by reference, so a change made through it reaches the
    // conversions that follow.
    static FormatSettings settings;
    return settings;
}

QStringView WithoutCellEnd(QStringView text)
{
    // Spaces are left to the scanner. The view returned points into the caller's text, which must
    // outlive it.
    while (!text.isEmpty() && (text.back() == u'\t' || text.back() == u'\r' || text.back() == u'\n'))
        text.chop(1);
    return text;
}

int TwoDigitYear(int year)
{
    // Meant for 0 to 99: 49 gives 2049 and 50 gives 1950.
    return year >= 50 ? 1900 + year : 2000 + year;
}

void ApplyModuleFormats()
{
    FormatSettings& settings = ModuleFormats();
    settings.DecimalSeparator = ',';
    settings.ThousandSeparator = '.';
    // Puts in the date separator in force at this call. The day comes first, which makes
    // FormatsOrderOf choose day, month, year and lets dates be read as digits alone.
    settings.ShortDateFormat = QStringLiteral("dd%1MM%1yyyy").arg(settings.DateSeparator);
    settings.TimeSeparator = ':';
}

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return FormatsSpecial(value);
    return FormatsGeneral(FormatsToDecimal(value), ModuleFormats());
}

QString DecimalToStr(const ExactDecimal& value)
{
    QString text = value.ToString();
    // Without decimals the zeros at the end are part of the number: 100 must not become 1. With
    // scale 2, 12.50 loses one zero and 3.00 becomes 3.
    if (value.scale > 0) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text.replace(u'.', ModuleFormats().DecimalSeparator);
}

QString FormatFloat(const QString& mask, double value)
{
    if (!std::isfinite(value))
        return FormatsSpecial(value);
    const FormatSettings& settings = ModuleFormats();
    const std::array<QStringView, 3> sections = FormatsMaskSections(mask);
    // An empty negative or zero section falls back to the positive one.
    auto sectionFor = [&](int index) { return sections[index].isEmpty() ? 0 : index; };
    // NaN is gone by now, so what is neither above nor below zero is zero, negative zero included.
    int section = value > 0 ? 0 : value < 0 ? sectionFor(1) : sectionFor(2);
    if (sections[section].isEmpty())
        return FloatToStr(value);

    FormatsDecimal decimal = FormatsToDecimal(value);
    FormatsFloatMask format(sections[section]);
    if (format.scientific) {
        FormatsRoundDigits(decimal, format.digitCount);
    } else {
        // Beyond 18 integer digits Delphi gives up on the mask.
        if (decimal.exponent > 18)
            return FloatToStr(value);
        // The digits kept are those before the point plus the decimals of the mask: 1234.567 with
        // two decimals keeps 4 + 2 = 6 and becomes "123457".
        FormatsRoundDigits(decimal, decimal.exponent + format.maxDecimals());
    }
    // A value that rounds to nothing is zero: zero section, and no minus sign.
    if (decimal.digits.empty() && section != sectionFor(2)) {
        // -0.004 through "0.00;-0.00;'none'" starts in the negative section, loses its only digit
        // in the rounding and is written by the zero section as none.
        section = sectionFor(2);
        if (sections[section].isEmpty())
            return FloatToStr(0);
        format = FormatsFloatMask(sections[section]);
    }
    // A negative section brings its own sign, so the minus is added only when the first section
    // writes the value.
    const bool minus = decimal.negative && !decimal.digits.empty() && section == 0;
    return FormatsApplyMask(format, decimal, minus, settings);
}

bool TryStrToFloat(const QString& text, double& value)
{
    const QChar separator = ModuleFormats().DecimalSeparator;
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && text[i] == ' ')
        ++i;
    while (end > i && text[end - 1] == ' ')
        --end;
    auto isDigit = [&](qsizetype at) { return at < end && text[at] >= '0' && text[at] <= '9'; };
    auto takeDigits = [&](std::string& into) {
        while (isDigit(i))
            into += char(text[i++].unicode());
    };

    std::string plain;
    // from_chars takes a leading '-' but no '+', so the plus is read and dropped.
    if (i < end && (text[i] == '+' || text[i] == '-'))
        plain += text[i++] == '-' ? "-" : "";
    std::string integers, decimals;
    takeDigits(integers);
    if (i < end && text[i] == separator) {
        ++i;
        takeDigits(decimals);
    }
    // One side of the separator may be empty: with a comma, ",5" reads as 0.5 and "5," as 5, but a
    // separator alone is refused.
    if (integers.empty() && decimals.empty())
        return false;
    plain += integers.empty() ? "0" : integers;
    if (!decimals.empty())
        plain += '.' + decimals;
    if (i < end && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        plain += 'e';
        if (i < end && (text[i] == '+' || text[i] == '-'))
            plain += char(text[i++].unicode());
        std::string exponent;
        takeDigits(exponent);
        if (exponent.empty())
            return false;
        plain += exponent;
    }
    // Thousand separators are not read: with a decimal comma, "1.234,5" stops at the point and is
    // refused here.
    if (i != end)
        return false;
    double parsed = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // Also refuses numbers outside the range of a double, which from_chars reports as an error.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
        return false;
    value = parsed;
    return true;
}

double StrToFloat(const QString& text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw FormatsError(text, "floating point value");
    return value;
}

double StrToFloatDef(const QString& text, double defaultValue)
{
    double value = 0;
    return TryStrToFloat(text, value) ? value : defaultValue;
}

bool TryStrToInt(const QString& text, int& value)
{
    qsizetype i = 0;
    const qsizetype end = text.size();
    // Spaces are skipped in front only; one after the digits makes the text invalid.
    while (i < end && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < end && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Hexadecimal covers the 32 bits ("$FFFFFFFF" is -1), decimal the range.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
    quint64 magnitude = 0;
    const qsizetype first = i;
    auto digitValue = [base](char16_t c) {
        if (c >= '0' && c <= '9')
            return int(c - '0');
        if (base == 16 && c >= 'a' && c <= 'f')
            return int(c - 'a' + 10);
        if (base == 16 && c >= 'A' && c <= 'F')
            return int(c - 'A' + 10);
        return -1;
    };
    for (; i < end; ++i) {
        const int digit = digitValue(text[i].unicode());
        if (digit < 0)
            break;
        magnitude = magnitude * base + quint64(digit);
        // Tested after each digit, so that magnitude stays far below 64 bits however long the text
        // is.
        if (magnitude > limit)
            return false;
    }
    if (i == first || i != end)
        return false;
    // Unsigned wraparound gives the two's complement: 5 with a minus becomes 0xFFFFFFFB, which
    // reads as -5, and 2147483648 becomes the lowest int without overflow.
    const quint32 bits = quint32(negative ? 0 - magnitude : magnitude);
    value = qint32(bits);
    return true;
}

int StrToInt(const QString& text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw FormatsError(text, "integer value");
    return value;
}

int StrToIntDef(const QString& text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

QString FormatDateTime(const QString& format, const QDateTime& value)
{
    // An invalid date shows as 30 December 1899 and an invalid time as midnight, so the walk below
    // gets valid parts.
    const QDate date = value.date().isValid() ? value.date() : FormatsDayZero;
    const QTime time = value.time().isValid() ? value.time() : QTime(0, 0);
    QString text;
    FormatsAppendDateTime(text, format.isEmpty() ? QStringView(u"c") : QStringView(format), date, time,
                          ModuleFormats(), 0);
    return text;
}

QString FormatDateTime(const QString& format, const QDate& value)
{
    return FormatDateTime(format, WallClock(value));
}

QString DateToStr(const QDate& value)
{
    return FormatDateTime(ModuleFormats().ShortDateFormat, value);
}

QString TimeToStr(const QTime& value)
{
    return FormatDateTime(ModuleFormats().LongTimeFormat, WallClock(FormatsDayZero, value));
}

QString DateTimeToStr(const QDateTime& value)
{
    return FormatDateTime(QStringLiteral("c"), value);
}

bool TryStrToDate(const QString& text, QDate& value)
{
    FormatsScanner scanner{WithoutCellEnd(text)};
    QDate date;
    // Text with anything but blanks after the date, a time included, is refused.
    if (!FormatsScanDate(scanner, date, ModuleFormats()) || !scanner.atEnd())
        return false;
    value = date;
    return true;
}

QDate StrToDateDef(const QString& text, const QDate& defaultValue)
{
    QDate value;
    return TryStrToDate(text, value) ? value : defaultValue;
}

QDate StrToDate(const QString& text)
{
    QDate value;
    if (!TryStrToDate(text, value))
        throw FormatsError(text, "date");
    return value;
}

bool TryStrToDateTime(const QString& text, PreciseTime& value)
{
    const FormatSettings& settings = ModuleFormats();
    FormatsScanner scanner{WithoutCellEnd(text)};
    QDate date;
    quint32 fractions = 0;
    // A date alone is enough and leaves the time at midnight; once something follows, it must be a
    // time that reaches the end.
    if (!FormatsScanDate(scanner, date, settings) || !(scanner.atEnd() || (FormatsScanTime(scanner, fractions, settings) && scanner.atEnd())))
        return false;
    value = {date, fractions};
    return true;
}

bool TryStrToTime(const QString& text, PreciseTime& value)
{
    FormatsScanner scanner{WithoutCellEnd(text)};
    quint32 fractions = 0;
    if (!FormatsScanTime(scanner, fractions, ModuleFormats()) || !scanner.atEnd())
        return false;
    // The null date tells that the text had a time only.
    value = {QDate(), fractions};
    return true;
}

bool TryStrToDateTime(const QString& text, QDateTime& value)
{
    PreciseTime precise;
    QTime time;
    if (TryStrToDateTime(text, precise)) {
        // Text that reads as a date and time but is finer than a millisecond is refused at once,
        // not tried as a time.
        if (!FormatsMilliseconds(precise.fractions, time))
            return false;
        value = WallClock(precise.date, time);
        return true;
    }
    // A time alone stands on Delphi's day zero.
    if (!TryStrToTime(text, precise) || !FormatsMilliseconds(precise.fractions, time))
        return false;
    value = WallClock(FormatsDayZero, time);
    return true;
}

bool TryStrToTime(const QString& text, QTime& value)
{
    PreciseTime precise;
    QTime time;
    if (!TryStrToTime(text, precise) || !FormatsMilliseconds(precise.fractions, time))
        return false;
    value = time;
    return true;
}

QDateTime StrToDateTime(const QString& text)
{
    QDateTime value;
    if (!TryStrToDateTime(text, value))
        throw FormatsError(text, "date and time");
    return value;
}

/*
 * Pins down how numbers, dates and times turn into text and back under the module's settings, and
 * how names are looked up regardless of letter case. Most tests walk a table of inputs and
 * expected results. The reading functions come in several forms: the Try form reports success, the
 * plain form throws ConvertError, and the Def form falls back to a default. Formatting and parsing
 * read the same global ModuleFormats(), so a test that alters it must hold a guard that puts the
 * old settings back.
 */
#include "platform/format/Formats.h"
#include "platform/format/Names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

// The test main applies the module formats: decimal ",", thousands ".",
// "dd/MM/yyyy", ":".

namespace {

// Restores the module settings a test changes.
class FormatsTestSettingsGuard {
public:
    // Runs however the test ends, including an early return from a fatal assertion, so later tests
    // find the settings as they were.
    ~FormatsTestSettingsGuard() { ModuleFormats() = saved; }

private:
    // A full copy taken when the guard is constructed, so the guard has to be declared before the
    // first change.
    FormatSettings saved = ModuleFormats();
};

} // namespace

// In a mask "," asks for grouping and "." marks the decimals, while the output uses the module's
// separators, which are the other way round: "#,##0.00" turns -1234 into "-1.234,00".
TEST(FormatsSuite, formatFloatFollowsDelphiMasks)
{
    struct Case {
        const char* mask;
        double value;
        const char* expected;
    };
    // The sign and the section are settled after rounding: 0.001 under "#,##0.00;;Zero" rounds to
    // zero and takes the third section, and -0.001 loses its minus. An empty second section falls
    // back to the first with a minus sign, so -1234 gives "-1.234,00", whereas a filled one
    // supplies its own sign or brackets. Rounding may carry into a new digit, as 9.995 does to
    // become "10,00". A "#" prints nothing for a missing digit, so "#.##" turns zero into an empty
    // text.
    const Case cases[] = {
        // rounding on the decimal digits, half away from zero
        {"0.00", 2.345, "2,35"},
        {"0.00", -2.345, "-2,35"},
        {"0.00", 0.005, "0,01"},
        {"#0.000", -1.2345, "-1,235"},
        {"0.00", 9.995, "10,00"},
        {"0", 0.5, "1"},
        {"0", -0.5, "-1"},
        {"#,###,##0", 999.5, "1.000"},
        // a value that rounds to zero has no minus sign
        {"0", -0.4, "0"},
        {"0.00", -0.004, "0,00"},
        // grouping
        {"###,###,##0.00", 1234567.891, "1.234.567,89"},
        {"###,###,##0.00", -1234567.891, "-1.234.567,89"},
        {",0.00", 1234567.5, "1.234.567,50"},
        {",0.00", -0.5, "-0,50"},
        {"#,##0.00", -1234, "-1.234,00"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.##", 1234.5, "1.234,5"},
        {"#,###,##0", 1234567.5, "1.234.568"},
        {"0.00", 1e15, "1000000000000000,00"},
        // optional and required digits
        {"0.##", 2, "2"},
        {"0.##", 2.1, "2,1"},
        {"0.##", 0.125, "0,13"},
        {"#.##", 0.5, ",5"},
        {"#.##", 0, ""},
        {"00000", 42, "00042"},
        {"00000", -42, "-00042"},
        {"00000", 123456, "123456"},
        {"#0.000", 0.0005, "0,001"},
        {"0", 1234.4, "1234"},
        // sections
        {"#,##0.00;(#,##0.00)", -1234, "(1.234,00)"},
        {"#,##0.00;(#,##0.00)", 1234, "1.234,00"},
        {"#,##0.00;(#,##0.00)", -0.001, "0,00"},
        {"#,##0.00;;Zero", 0, "Zero"},
        {"#,##0.00;;Zero", 0.001, "Zero"},
        {"#,##0.00;;Zero", -1234, "-1.234,00"},
        {"0.00;-0.00 'neg';'nothing'", -3, "-3,00 neg"},
        // literals, quoted or not
        {"'EUR' #,##0.00", 1234.5, "EUR 1.234,50"},
        {"0.00 \"kg\"", -2.5, "-2,50 kg"},
        {"'0.#;' 0", 7, "0.#; 7"},
        // scientific
        {"0.000E+00", 1234, "1,234E+03"},
        {"0.000E+00", -1234, "-1,234E+03"},
        {"0.000E+00", 0.5, "5,000E-01"},
        {"0.000E+00", 0, "0,000E+00"},
        {"#.###E-0", 1234, "1,234E3"},
        {"#.###E-0", 0.5, "5E-1"},
        // no mask, or more digits than a mask can hold: general format
        {"", 1234.5, "1234,5"},
        {"", -0.000001, "-1E-6"},
        {";(0)", 12.5, "12,5"},
        {"0", 1e20, "1E20"},
    };
    // All cases fail on this same line, so the message has to name the mask and the value.
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << "mask \"" << c.mask << "\", value " << c.value;
}

// Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 reads "0,3".
TEST(FormatsSuite, floatToStrGivesFifteenDigitsInGeneralFormat)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The rows sit on both sides of the switch to an exponent: 999999999999999 is written out and
    // 1e15 becomes "1E15"; 0.00001 is written out and 0.000001 becomes "1E-6". Digits past the
    // fifteenth are rounded, so 123456789012345678 ends in 46 and not 45. Negative zero prints
    // without a sign.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {1234.5, "1234,5"},
        {-0.1, "-0,1"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {123456789012345678.0, "1,23456789012346E17"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1,5E-7"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.expected) << "value " << c.value;
}

TEST(FormatsSuite, strToFloatAcceptsOnlyTheDecimalSeparator)
{
    struct Case {
        const char* text;
        bool valid;
        double expected;
    };
    // Blanks around the number are accepted, blanks inside are not. One side of the comma may be
    // empty, as in ",5" or "5,", but not both. An exponent needs digits, and a number too large
    // for a double, 1e400, is refused rather than read as infinity.
    const Case cases[] = {
        {"1234,5", true, 1234.5},
        {" 12,5 ", true, 12.5},
        {"-0,5", true, -0.5},
        {"+3", true, 3},
        {",5", true, 0.5},
        {"5,", true, 5},
        {"1,5E3", true, 1500},
        {"1e-2", true, 0.01},
        {"-2,5e+1", true, -25},
        {"1.234,5", false, 0},  // no thousands separators
        {"12.5", false, 0},     // "." is not the decimal separator
        {"1 000", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {",", false, 0},
        {"-", false, 0},
        {"1E", false, 0},
        {"1,5x", false, 0},
        {"1,2,3", false, 0},
        {"1e400", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -99, so finding it afterwards shows that a failed conversion left the
        // variable alone.
        double value = -99;
        EXPECT_EQ(TryStrToFloat(c.text, value), c.valid) << "text \"" << c.text << '"';
        if (c.valid) {
            EXPECT_DOUBLE_EQ(value, c.expected) << "text \"" << c.text << '"';
            EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.expected);
        } else {
            EXPECT_EQ(value, -99) << "failed conversion changed the value for \"" << c.text << '"';
            EXPECT_EQ(StrToFloatDef(c.text, 7.5), 7.5);
        }
    }
}

TEST(FormatsSuite, strToFloatRoundTripsFormattedAmounts)
{
    // Exact equality is right here: each value has at most fifteen significant digits, which a
    // double preserves through text and back.
    for (double value : {0.0, 1234.56, -0.01, 99999999.99, 1.5e-7, 123456789012345.0, 2e300})
        EXPECT_EQ(StrToFloat(FloatToStr(value)), value) << FloatToStr(value).toStdString();
    // The mask rounds before the text is read, so 1234.567 comes back as 1234.57.
    EXPECT_DOUBLE_EQ(StrToFloat(FormatFloat("0.00", 1234.567)), 1234.57);
}

TEST(FormatsSuite, strToIntFollowsDelphi)
{
    struct Case {
        const char* text;
        bool valid;
        int expected;
    };
    // Leading blanks are accepted but trailing ones are not, unlike in the floating point reader.
    // Hexadecimal text fills the 32 bits as they stand, so "$FFFFFFFF" is -1, and "$100000000",
    // which needs a 33rd bit, is refused. Decimal text has to lie within the range of int. The
    // lowest value is written as a subtraction because 2147483648 on its own doesn't fit an int.
    const Case cases[] = {
        {"42", true, 42},
        {"  -17", true, -17},
        {"+5", true, 5},
        {"007", true, 7},
        {"$FF", true, 255},
        {"0x1a", true, 26},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"12 ", false, 0},
        {"1,5", false, 0},
        {"1.000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        int value = -99;
        EXPECT_EQ(TryStrToInt(c.text, value), c.valid) << "text \"" << c.text << '"';
        if (c.valid) {
            EXPECT_EQ(value, c.expected) << "text \"" << c.text << '"';
            EXPECT_EQ(StrToInt(c.text), c.expected);
        } else {
            EXPECT_EQ(StrToIntDef(c.text, 3), 3) << "text \"" << c.text << '"';
        }
    }
}

TEST(FormatsSuite, conversionErrorsNameTheText)
{
    struct Case {
        // Wrapped in a function so that the conversion runs inside the try block below and not
        // while the table is built.
        std::function<void()> convert;
        const char* message;
    };
    const Case cases[] = {
        {[] { StrToFloat("1.234,5"); }, "'1.234,5' is not a valid floating point value"},
        {[] { StrToInt("1,5"); }, "'1,5' is not a valid integer value"},
        {[] { StrToDate("31/02/2024"); }, "'31/02/2024' is not a valid date"},
        {[] { StrToDateTime("05/03/2024 25:00"); }, "'05/03/2024 25:00' is not a valid date and time"},
        {[] { StrToDate("città"); }, "'città' is not a valid date"},
    };
    for (const Case& c : cases) {
        try {
            c.convert();
            // Reached only if nothing was thrown. The failure isn't fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const ConvertError& error) {
            // The expected text is decoded as UTF-8 because one case carries an accented letter,
            // "città".
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(FormatsSuite, formatDateTimeTokens)
{
    FormatsTestSettingsGuard guard;
    ModuleFormats().ShortMonthNames = QStringList{"gen", "feb", "mar", "apr", "mag", "giu",
                                                  "lug", "ago", "set", "ott", "nov", "dic"};
    ModuleFormats().LongMonthNames = QStringList{"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                                 "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
    // The day lists begin with Monday, so a Tuesday takes the second entry, "mar", which is also
    // the short name of March, the third month.
    ModuleFormats().ShortDayNames = QStringList{"lun", "mar", "mer", "gio", "ven", "sab", "dom"};
    ModuleFormats().LongDayNames =
        QStringList{"lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato", "domenica"};

    // Day, month, minute and second are single digits, so padded and unpadded tokens give
    // different text: "hh:nn:ss" is "14:07:09" and "h:n:s" is "14:7:9".
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7, 9, 45));  // a Tuesday
    const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0));
    struct Case {
        const char* format;
        QDateTime value;
        const char* expected;
    };
    // An am/pm marker anywhere in the format switches the hour to twelve-hour form, even though it
    // comes after it: 14 becomes 2 and midnight becomes 12. "c" writes the short date and the long
    // time, but leaves the time out at exactly midnight. "m" means the month unless it follows an
    // hour, hence the "yyyymmdd" row. Quoted text is copied without its quotes.
    const Case cases[] = {
        {"dd/mm/yyyy", afternoon, "05/03/2024"},
        {"d/m/yy", afternoon, "5/3/24"},
        {"yyyymmdd", afternoon, "20240305"},
        {"hh:nn:ss", afternoon, "14:07:09"},
        {"h:n:s", afternoon, "14:7:9"},
        {"hh:mm", afternoon, "14:07"},  // "m" after an hour is the minute
        {"hh.nn.ss.zzz", afternoon, "14.07.09.045"},
        {"s,z", afternoon, "9,45"},
        {"h am/pm", afternoon, "2 pm"},
        {"hh AM/PM", afternoon, "02 PM"},
        {"h a/p", midnight, "12 a"},
        {"h ampm", afternoon, "2 PM"},
        {"ddd dddd d mmm mmmm", afternoon, "mar martedì 5 mar marzo"},
        {"'Data:' dd-mm-yyyy", afternoon, "Data: 05-03-2024"},
        {"\"ore\" hh 'e' nn", afternoon, "ore 14 e 07"},
        {"ddddd", afternoon, "05/03/2024"},
        {"c", afternoon, "05/03/2024 14:07:09"},
        {"c", midnight, "05/03/2024"},
        {"tt", afternoon, "14:07:09"},
        {"t", afternoon, "14:07"},
        {"yyyy-mm-dd hh:nn", QDateTime(QDate(987, 12, 31), QTime(9, 5)), "0987-12-31 09:05"},
        // nothing in it is Delphi's day zero, as a Delphi date field holding nothing
        {"dd/mm/yyyy hh:nn", QDateTime(), "30/12/1899 00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, c.value), QString::fromUtf8(c.expected)) << "format \"" << c.format << '"';

    // A plain date counts as midnight: time tokens print 00:00 and "c" gives the date alone.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", QDate(2024, 12, 31)), "31/12/2024 00:00");
    EXPECT_EQ(FormatDateTime("c", QDate(2024, 12, 31)), "31/12/2024");
}

TEST(FormatsSuite, separatorsComeFromTheSettings)
{
    FormatsTestSettingsGuard guard;
    ModuleFormats().DateSeparator = '.';
    ModuleFormats().TimeSeparator = '-';
    const QDateTime value(QDate(2024, 3, 5), QTime(14, 7, 9));
    // "/" and ":" in a format stand for the configured separators and aren't copied as they are.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", value), "05.03.2024 14-07");
    // Quoting makes the slash literal, so it stays "/" while the separator is ".".
    EXPECT_EQ(FormatDateTime("dd'/'mm", value), "05/03");
    EXPECT_EQ(StrToDate("5.3.2024"), QDate(2024, 3, 5));
    QDate date;
    // Reading follows the same setting, so the usual slash is refused once the separator is a dot.
    EXPECT_FALSE(TryStrToDate("5/3/2024", date));
}

TEST(FormatsSuite, applyModuleFormatsWritesTheDateWithTheDateSeparator)
{
    FormatsTestSettingsGuard guard;
    // Starts from default settings, so that what is checked below comes from ApplyModuleFormats()
    // or from the two fields set here.
    ModuleFormats() = FormatSettings();
    ModuleFormats().DateSeparator = '-';
    ModuleFormats().LongTimeFormat = "hh.nn";
    ApplyModuleFormats();
    const FormatSettings& settings = ModuleFormats();
    EXPECT_EQ(settings.DecimalSeparator, ',');
    EXPECT_EQ(settings.ThousandSeparator, '.');
    // The short date format is rebuilt around the separator already in place, "-", and that
    // separator is kept. The long time format set above survives as well.
    EXPECT_EQ(settings.ShortDateFormat, "dd-MM-yyyy");
    EXPECT_EQ(settings.DateSeparator, '-');
    EXPECT_EQ(settings.TimeSeparator, ':');
    EXPECT_EQ(settings.LongTimeFormat, "hh.nn");
    EXPECT_EQ(DateToStr(QDate(2024, 3, 5)), "05-03-2024");
}

TEST(FormatsSuite, dateAndTimeToStrUseTheShortDateAndLongTimeFormats)
{
    EXPECT_EQ(DateToStr(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(TimeToStr(QTime(8, 5, 3)), "08:05:03");
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(8, 5, 3))), "05/03/2024 08:05:03");
    // At midnight the time is left out, so the text equals that of the date alone.
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), "05/03/2024");
    // An invalid date is written as day zero, 30/12/1899, and not as an empty text.
    EXPECT_EQ(DateToStr(QDate()), "30/12/1899");
}

TEST(FormatsSuite, strToDateReadsDayMonthYear)
{
    struct Case {
        QString text;
        QDate expected;  // invalid: the text is not a date
    };
    // Digits without separators are split as two for the day, two for the month and the rest for
    // the year, so the usual year rules apply: "31122" has year 2 and gives 2002, "3112202" has a
    // three-digit year and is refused, "3112" has none. By the same rule "20110512" is 20 November
    // 512, not a date written year first. A separator after the year is accepted, but it can't
    // replace the year, as "05/03/" shows. Tabs and line ends are dropped only at the end of the
    // text.
    const Case cases[] = {
        {"05/03/2024", QDate(2024, 3, 5)},
        {"5/3/2024", QDate(2024, 3, 5)},
        {" 5 / 3 / 2024 ", QDate(2024, 3, 5)},
        {"29/02/2024", QDate(2024, 2, 29)},
        {"31/12/9999", QDate(9999, 12, 31)},
        {"05/03/0024", QDate(24, 3, 5)},  // four digits are taken as written
        {"05/03/2024/", QDate(2024, 3, 5)},
        {"05/03", {}}, // a date has its year: "05/03" is one half typed
        {"12/3", {}},
        {"01/01/0049", QDate(49, 1, 1)},
        {"20110512", QDate(512, 11, 20)},
        {"01/01/1899", QDate(1899, 1, 1)},
        // the tab or line end that closes a spreadsheet's cell
        {"31/12/2025\n", QDate(2025, 12, 31)},
        {"31/12/2025\r\n", QDate(2025, 12, 31)},
        {"31/12/2025\t", QDate(2025, 12, 31)},
        {"311225\t\n", QDate(2025, 12, 31)},
        {"\t31/12/2025", {}},
        {"31/12/2025\t01/01/2026", {}},
        {"31/12\n/2025", {}},
        // one and two digits: from 50 on in the 1900s, below 50 in the 2000s
        {"1/1/50", QDate(1950, 1, 1)},
        {"1/1/99", QDate(1999, 1, 1)},
        {"1/1/49", QDate(2049, 1, 1)},
        {"1/1/00", QDate(2000, 1, 1)},
        {"1/1/5", QDate(2005, 1, 1)},
        {"05/03/202", {}}, // three digits are a year half typed
        // digits alone, as the date fields complete them
        {"31122025", QDate(2025, 12, 31)},
        {" 311260 ", QDate(1960, 12, 31)},
        {"3112202", {}},
        {"31122", QDate(2002, 12, 31)},
        {"3112", {}},
        {"311325", {}},
        {"311225 10:00", {}},
        {"31/02/2024", {}},
        {"29/02/2023", {}},
        {"00/01/2024", {}},
        {"01/13/2024", {}},
        {"01/01/0000", {}},
        {"05-03-2024", {}},
        {"05/03/2024 10:00", {}},
        {"05/03/", {}},
        {"05", {}},
        {"05/03/20245", {}},
        {"", {}},
        {"   ", {}},
        {"abc", {}},
    };
    for (const Case& c : cases) {
        // No row expects 1 January of year 1, so it serves to show that a refused text leaves the
        // variable unchanged.
        QDate value(1, 1, 1);
        EXPECT_EQ(TryStrToDate(c.text, value), c.expected.isValid()) << "text \"" << c.text.toStdString() << '"';
        // With no default given, a refused text yields an invalid date, which equals the empty
        // entry in the table.
        EXPECT_EQ(StrToDateDef(c.text), c.expected) << "text \"" << c.text.toStdString() << '"';
        if (c.expected.isValid()) {
            EXPECT_EQ(value, c.expected) << "text \"" << c.text.toStdString() << '"';
            EXPECT_EQ(StrToDate(c.text), c.expected);
        } else {
            EXPECT_EQ(value, QDate(1, 1, 1)) << "failed conversion changed the value";
            EXPECT_THROW(StrToDate(c.text), ConvertError);
        }
    }
}

TEST(FormatsSuite, strToDateTimeReadsAnOptionalTime)
{
    const QDate day(2024, 3, 5);
    struct Case {
        const char* text;
        QDateTime expected;  // invalid: the text is not a date and time
    };
    // The digits after the comma are a decimal fraction and not a count of milliseconds: ",5" is
    // 500 ms and ",05" is 50 ms. Extra zeros do no harm, so ",2500" is 250 ms, while ",2501" is
    // refused rather than rounded. The hour may stand alone, but a colon must be followed by
    // minutes. With a marker, 12 am is hour 0, 12 PM stays 12, and 13 PM is refused. A time with
    // no date falls on 30/12/1899.
    const Case cases[] = {
        {"05/03/2024", QDateTime(day, QTime(0, 0))},
        {"05/03/2024 14:07", QDateTime(day, QTime(14, 7))},
        {"5/3/2024  9:05:01 ", QDateTime(day, QTime(9, 5, 1))},
        {"05/03/2024 14:07:09,250", QDateTime(day, QTime(14, 7, 9, 250))},
        {"05/03/2024 14:07:09,5", QDateTime(day, QTime(14, 7, 9, 500))},
        {"05/03/2024 14:07:09,05", QDateTime(day, QTime(14, 7, 9, 50))},
        {"05/03/2024 14:07:09,2500", QDateTime(day, QTime(14, 7, 9, 250))},
        {"05/03/2024 14:07:09,2501", {}}, // finer than a QDateTime holds
        {"05/03/2024 14:07:09,", {}},
        {"05/03/2024 14", QDateTime(day, QTime(14, 0))},
        {"05/03/2024 2:30 PM", QDateTime(day, QTime(14, 30))},
        {"05/03/2024 12:00 am", QDateTime(day, QTime(0, 0))},
        {"05/03/2024 12:15 PM", QDateTime(day, QTime(12, 15))},
        {"14:07", QDateTime(QDate(1899, 12, 30), QTime(14, 7))},
        {"05/03/2024 25:00", {}},
        {"05/03/2024 14:60", {}},
        {"05/03/2024 13:00 PM", {}},
        {"05/03/2024 14:07 x", {}},
        {"05/03/2024 14:", {}},
        {"31/02/2024 10:00", {}},
        {"05/03 10:00", {}},
        {"05/03/2024 14:07\r\n", QDateTime(day, QTime(14, 7))},
        {"", {}},
    };
    for (const Case& c : cases) {
        QDateTime value;
        EXPECT_EQ(TryStrToDateTime(c.text, value), c.expected.isValid()) << "text \"" << c.text << '"';
        // A refused text is also put through the throwing form, so both forms must agree on what
        // is valid.
        if (c.expected.isValid())
            EXPECT_EQ(value, c.expected) << "text \"" << c.text << '"';
        else
            EXPECT_THROW(StrToDateTime(c.text), ConvertError) << "text \"" << c.text << '"';
    }
}

// To the ten-thousandth of a second the engine keeps: the digits after the
// comma are a fraction of a second, four at most.
TEST(FormatsSuite, aTimeIsReadToTheTenThousandthOfASecond)
{
    const QDate day(2024, 3, 5);
    // Ten hours in ten-thousandths of a second: 360,000,000. A whole day is 864,000,000, which
    // fits in 32 bits.
    const quint32 ore10 = 10 * 3600 * 10000;
    struct Case {
        const char* text;
        // Each text goes to both readers. stamp needs a date, with or without a time; time accepts
        // a time alone and is returned with an invalid date. No row satisfies both.
        std::optional<PreciseTime> stamp, time; // none: refused
    };
    // The fraction is scaled to four digits: ",5" adds 5000, ",123" adds 1230 and ",0001" adds 1.
    // A fifth digit is refused and not rounded, even when zeros lead, as in ",00012". Unlike the
    // QDateTime reader, this one refuses "10:00" as a stamp and supplies no day of its own.
    const Case cases[] = {
        {"05/03/2024 10:00:00,5", PreciseTime {day, ore10 + 5000}, {}},
        {"05/03/2024 10:00:00,123", PreciseTime {day, ore10 + 1230}, {}},
        {"05/03/2024 10:00:00,0001", PreciseTime {day, ore10 + 1}, {}},
        {"05/03/2024 10:00:00,12345", {}, {}},
        {"5 / 3 / 2024 10:00", PreciseTime {day, ore10}, {}},
        {"05/03/2024", PreciseTime {day, 0}, {}},
        {"10:00:00,5", {}, PreciseTime {QDate(), ore10 + 5000}},
        {"10:00:00,9999", {}, PreciseTime {QDate(), ore10 + 9999}},
        {"10:00:00,99999", {}, {}},
        {"10:00:00,00012", {}, {}},
        {"10:00", {}, PreciseTime {QDate(), ore10}},
    };
    for (const Case& c : cases) {
        PreciseTime stamp {QDate(1, 1, 1), 7}, time {QDate(1, 1, 1), 7};
        EXPECT_EQ(TryStrToDateTime(c.text, stamp), c.stamp.has_value()) << c.text;
        EXPECT_EQ(TryStrToTime(c.text, time), c.time.has_value()) << c.text;
        // The fallback repeats the starting value, so one comparison covers both the value read
        // and, for a refused text, the variable left untouched.
        EXPECT_EQ(stamp, c.stamp.value_or(PreciseTime {QDate(1, 1, 1), 7})) << c.text;
        EXPECT_EQ(time, c.time.value_or(PreciseTime {QDate(1, 1, 1), 7})) << c.text;
    }
}

TEST(FormatsSuite, datesRoundTripThroughText)
{
    // The values carry whole seconds, as the long time format writes nothing finer. Year 1
    // survives because it is written with four digits, "0001", which are taken as they stand; "01"
    // would be read as 2001. The midnight value is written as a date alone and read back as
    // midnight.
    for (const QDateTime& value : {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)),
                                   QDateTime(QDate(1999, 12, 31), QTime(0, 0)), QDateTime(QDate(1, 1, 1), QTime(1, 2, 3))}) {
        EXPECT_EQ(StrToDateTime(DateTimeToStr(value)), value);
        EXPECT_EQ(StrToDate(DateToStr(value.date())), value.date());
    }
}

TEST(FindNameTest, LetterCaseIgnoredWhateverTheNameSoughtIsWrittenIn)
{
    // "Citta" and "Città" are separate names: letter case is ignored, accents are not.
    const QStringList nomi {"AB", "Citta", "Città", "RIFNUMWEB", "rifnumweb"};
    // The last argument tells FindName how to get the name from an element. It takes the string by
    // reference because the view it returns points into that string; a by-value parameter would be
    // gone before the view is compared.
    auto trova = [&nomi](QAnyStringView cercato) { return FindName(nomi, cercato, [](const QString& n) { return QStringView(n); }); };
    EXPECT_EQ(trova("rifNumWeb"), 3); // the first of two
    EXPECT_EQ(trova(QString("RIFNUMWEB")), 3);
    EXPECT_EQ(trova("CITTÀ"), 2); // UTF-8: more bytes than characters
    // Here the accented capital is one Latin-1 byte, yet it finds the same entry as the UTF-8 text
    // above.
    EXPECT_EQ(trova(QLatin1StringView("CITT\xC0")), 2);
    EXPECT_EQ(trova("citta"), 1);
    EXPECT_EQ(trova("ab"), 0);
    // The whole name has to match: "AB" is only the beginning of "ABC", so the result is -1.
    EXPECT_EQ(trova("ABC"), -1);
    // An empty name matches no entry, not even as the start of one.
    EXPECT_EQ(trova(""), -1);
}

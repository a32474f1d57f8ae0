/*
 * Pins the exact results of the session helpers for text, codes, rounding, number checks, SQL
 * dates and folders. Many of the tests walk a table of inputs and expected results, and name the
 * failing row through SCOPED_TRACE or a streamed message. Several results that come back through a
 * reference start out as "stale", which proves that the helper overwrites them. The tests that
 * need a program folder use a fixture that sets it for one test and clears it afterwards.
 */
#include "session/Utilita.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "support/TestDatabases.h"

// ---- text formatting

TEST(UtilitaSuite, estraiRigaTestoBreaksAtBlanksLineEndsAndWidth)
{
    // consumed is how far the caller moves start to reach the next line, so it counts a swallowed
    // blank or line end as well as the copied text: "abc def" at width 5 copies 3 characters and
    // consumes 4.
    struct Case {
        QString source;
        int start;
        int width;
        QString line;
        int consumed;
    };
    const Case cases[] = {
        {"abc def", 0, 5, "abc", 4},        // the blank before a word that does not fit is consumed
        {"abc\r\ndef", 0, 5, "abc", 5},     // CR and LF consumed
        {"abc\rdef", 0, 5, "abc", 4},       // a CR without LF counts once
        {"abc\r", 0, 10, "abc", 4},         // ... also at the end of the text
        {"abcdefgh", 0, 5, "abcde", 5},     // a longer word is cut at the width
        {"ab cd ef", 0, 6, "ab cd", 6},     // the blank between fitting words is copied
        {"abc def", 4, 5, "def", 3},        // from a start index
        {"abc def", 0, 7, "abc def", 7},    // exactly the width
        {"abc  def", 0, 10, "abc  def", 8}, // blanks in a row are kept
        {"", 0, 5, "", 0},
        {"abc", 7, 5, "", 0},               // a start past the end is the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString() + " from " + std::to_string(c.start));
        // With old content in place, the rows that expect an empty line prove that it is cleared
        // and not just left alone.
        QString line = "stale";
        EXPECT_EQ(EstraiRigaTesto(c.source, line, c.start, c.width), c.consumed);
        EXPECT_EQ(line, c.line);
    }
}

TEST(UtilitaSuite, estraiRigaTestoConFineSplitsANoteIntoLinesAndStopsAtItsEnd)
{
    // As the documents module splits a note: add the result to the position
    // until it runs past the end.
    const QString note = QString::fromUtf8("Il cliente ha richiesto la consegna\r\nentro venerdì");
    QStringList lines;
    // guard stops the loop after 20 rounds, so a result of 0 would fail the comparison below
    // instead of hanging the test.
    for (int position = 0, guard = 0; position < note.size() && guard < 20; ++guard) {
        QString line;
        position += EstraiRigaTestoConFine(note, line, position, 12);
        lines << line;
    }
    // At width 12, "Il cliente" takes 10 characters and " ha" would make 13, so the line breaks
    // there. "ha richiesto" fills exactly 12, and the blank after it does not open the next line.
    EXPECT_EQ(lines, QStringList({"Il cliente", "ha richiesto", "la consegna", "entro", QString::fromUtf8("venerdì")}));

    QString line;
    EXPECT_EQ(EstraiRigaTestoConFine("abc def", line, 0, 5), 4);
    // The rest of the text fits on this line, so the result is 1025 and not the 7 characters
    // copied. Added to the position, it runs past the end of a short note and ends a loop like the
    // one above. It must not be read as a length.
    EXPECT_EQ(EstraiRigaTestoConFine("abc def", line, 0, 7), 1025);
    EXPECT_EQ(line, "abc def");
}

TEST(UtilitaSuite, lunghezzaParolaStopsAtBlankLineEndOrMaximum)
{
    EXPECT_EQ(LunghezzaParola("abc def", 0, 10), 3);
    EXPECT_EQ(LunghezzaParola("abc def", 4, 10), 3);
    EXPECT_EQ(LunghezzaParola("abc\r\n", 0, 10), 3);
    EXPECT_EQ(LunghezzaParola("abcdefgh", 0, 5), 5);
    // Index 3 is the blank itself, so the word starting there has length 0; a start past the end
    // gives 0 as well.
    EXPECT_EQ(LunghezzaParola("abc def", 3, 10), 0);
    EXPECT_EQ(LunghezzaParola("abc", 9, 10), 0);
}

TEST(UtilitaSuite, alignmentCutsOrPadsToTheWidth)
{
    EXPECT_EQ(AllineaADestra("abc", 5), "  abc");
    // Right alignment also keeps the first characters when it has to cut: the result is "abc", not
    // "def".
    EXPECT_EQ(AllineaADestra("abcdef", 3), "abc");
    EXPECT_EQ(AllineaADestra("abc", 3), "abc");
    EXPECT_EQ(AllineaASinistra("abc", 5), "abc  ");
    EXPECT_EQ(AllineaASinistra("abcdef", 3), "abc");
}

TEST(UtilitaSuite, numberTextsUseTheModuleFormatAndLeaveZeroEmpty)
{
    struct Case {
        double value;
        const char* noDecimals;
        const char* twoDecimals;
    };
    // An exact zero gives an empty text, but 0.001, which merely rounds to zero, is still printed
    // as "0" or "0,00". Halves go away from zero, so -1234.5 without decimals becomes -1.235.
    const Case cases[] = {
        {0, "", ""},
        {1234567.891, "1.234.568", "1.234.567,89"},
        {0.001, "0", "0,00"},
        {-1234.5, "-1.235", "-1.234,50"},
        {2.345, "2", "2,35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormattaNumeroSenzaDecimali(c.value), QString::fromUtf8(c.noDecimals));
        EXPECT_EQ(FormattaNumeroDueDecimali(c.value), QString::fromUtf8(c.twoDecimals));
    }
}

// ---- characters and padding

TEST(UtilitaSuite, paddingNeverCutsALongerText)
{
    // The width is a minimum here, unlike in AllineaADestra and AllineaASinistra, which cut to it:
    // seven digits at width 6 come back whole.
    EXPECT_EQ(RiempiASinistra("45", 6, '0'), "000045");
    EXPECT_EQ(RiempiASinistra("1234567", 6, '0'), "1234567");
    EXPECT_EQ(RiempiASinistra("", 3, '9'), "999");
    EXPECT_EQ(RiempiADestra("AB", 5, '_'), "AB___");
    EXPECT_EQ(RiempiADestra("ABCDEF", 5, '_'), "ABCDEF");
}

TEST(UtilitaSuite, characterTestsAcceptOnlyAsciiLettersAndDigits)
{
    // An empty text does not count as digits only, although it holds no wrong character, so a true
    // result also means that there is at least one digit.
    EXPECT_FALSE(SoloCifre(""));
    EXPECT_TRUE(SoloCifre("0123456789"));
    EXPECT_FALSE(SoloCifre("12a"));
    EXPECT_FALSE(SoloCifre("1 2"));
    EXPECT_FALSE(SoloCifre(QString::fromUtf8("١٢"))); // digits of another script

    for (QChar c : QString("AZaz"))
        EXPECT_TRUE(IsLettera(c)) << c.toLatin1();
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', as '/' below is of '0', so a range test
    // that is off by one at those ends fails here.
    for (QChar c : QString::fromUtf8("è1_@["))
        EXPECT_FALSE(IsLettera(c));
    EXPECT_TRUE(IsCifra('0'));
    EXPECT_TRUE(IsCifra('9'));
    EXPECT_FALSE(IsCifra('a'));
    EXPECT_FALSE(IsCifra('/'));
}

TEST(UtilitaSuite, valoreImpostatoTreatsZeroAndMinusOneAsUnset)
{
    EXPECT_FALSE(ValoreImpostato(0));
    EXPECT_FALSE(ValoreImpostato(-1));
    EXPECT_TRUE(ValoreImpostato(1));
    // Unset means exactly 0 or -1. The sign does not matter, and -2 is an ordinary value.
    EXPECT_TRUE(ValoreImpostato(-2));
    EXPECT_TRUE(ValoreImpostato(0.5));
}

TEST(UtilitaSuite, sostituisciApiceReplacesEveryApostrophe)
{
    EXPECT_EQ(SostituisciApice("l'anno dell'IVA", QString::fromUtf8("´")), QString::fromUtf8("l´anno dell´IVA"));
    // SQL writes an apostrophe inside a quoted literal as two, so the replacement may be longer
    // than the one character it replaces.
    EXPECT_EQ(SostituisciApice("l'anno", "''"), "l''anno");
    EXPECT_EQ(SostituisciApice("senza", "''"), "senza");
}

// ---- codes

TEST(UtilitaSuite, zeriInTestaCodicePadsTheLeadingNumber)
{
    // digits is the width the leading number is padded to, while maximum limits the whole code
    // with its tail. "12A" padded to 6 digits would be "000012A", 7 characters: over a maximum of
    // 6, so the code stays as it was, but within a maximum of 8.
    struct Case {
        QString code;
        int digits;
        int maximum;
        QString expected;
    };
    const Case cases[] = {
        {"123", 6, 6, "000123"},
        {"  45", 6, 6, "000045"},     // leading blanks disappear
        {"12A", 6, 6, "12A"},         // the tail would make it longer than 6
        {"12A", 6, 8, "000012A"},
        {"ABC", 6, 6, "ABC"},         // no leading number
        {"", 6, 6, ""},
        {"   ", 6, 6, "   "},
        {"1234567", 6, 6, "1234567"}, // already longer: no zeros, never cut
        {" 4 5", 6, 6, "0004 5"},     // blanks after the first digit stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        QString code = c.code;
        ZeriInTestaCodice(code, c.digits, c.maximum);
        EXPECT_EQ(code, c.expected);
    }
    // Codes of any length: no buffer to overrun.
    QString longCode = QString(300, '7') + "X";
    // 300 sevens need 100 zeros to reach 400 digits. With the X the code has 401 characters, still
    // under the maximum of 500, so it is padded.
    ZeriInTestaCodice(longCode, 400, 500);
    EXPECT_EQ(longCode, QString(100, '0') + QString(300, '7') + "X");
}

TEST(UtilitaSuite, completaCodiceConUnderscoreFillsToTheLength)
{
    // Leading blanks go before the filling, so " AB" gets four underscores and not three. An empty
    // code stays empty and does not become six underscores.
    struct Case {
        QString code;
        QString expected;
    };
    const Case cases[] = {
        {"AB", "AB____"},
        {" AB", "AB____"},
        {"ABCDEF", "ABCDEF"},
        {"  ABCDEF", "  ABCDEF"}, // long enough: leading blanks stay
        {"ABCDEFG", "ABCDEFG"},
        {"", ""},
    };
    for (const Case& c : cases) {
        QString code = c.code;
        CompletaCodiceConUnderscore(code, 6);
        EXPECT_EQ(code, c.expected) << c.code.toStdString();
    }
    QString longCode = "A";
    CompletaCodiceConUnderscore(longCode, 300);
    EXPECT_EQ(longCode, "A" + QString(299, '_'));
}

// ---- rounding

TEST(UtilitaSuite, arrotondaRoundsHalvesAwayFromZeroOnTheDecimalValue)
{
    // The literals in the table are doubles widened to long double, so each value brings along the
    // binary error of a double. The rounding has to see through that error to the decimal that was
    // written.
    struct Case {
        long double value;
        int decimals;
        double expected;
    };
    // The margin counts in units of the last decimal kept. 1.0049999999 is 100.49999999
    // hundredths, 0.00000001 short of the half, and goes up to 1.01; 1.00499 is 100.499
    // hundredths, 0.001 short, and goes down to 1.
    const Case cases[] = {
        {2.345, 2, 2.35},
        {-2.345, 2, -2.35},
        {2.5, 0, 3},
        {-2.5, 0, -3},
        {2.4999, 0, 2},
        {1.005, 2, 1.01},  // stored as 1.00499999999999989...
        {2.675, 2, 2.68},  // stored as 2.67499999999999982...
        {0.125, 2, 0.13},
        {0.1 + 0.2, 1, 0.3},
        {1.0049999999, 2, 1.01}, // within the margin of 0.0000001 of the last decimal
        {1.00499, 2, 1.0},       // outside it
        {19.99 * 3, 2, 59.97},
        {1234.5678, 0, 1235},
        {1234.5678, -1, 1235}, // fewer than 0 decimals round to units
        {123456.1234567891, 9, 123456.123456789},
        {0.0000000005, 9, 0.000000001},
        {-0.004, 2, 0},
        {12345678901.23, 2, 12345678901.23},
        // Beyond 64-bit integers of the last decimal the value is kept.
        {1e17, 2, 1e17},
        {-98765432109876543.0, 3, -98765432109876543.0},
        {123456789012.5, 9, 123456789012.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << double(c.value) << " to " << c.decimals);
        const double rounded = Arrotonda(c.value, c.decimals);
        // Compared without a tolerance: the result must be the very double that the literal gives,
        // not one close to it.
        EXPECT_EQ(rounded, c.expected);
        // -0.004 rounds to zero, and since -0.0 equals 0 the comparison above would accept it, so
        // the sign bit is tested separately.
        EXPECT_FALSE(rounded == 0 && std::signbit(rounded)); // no negative zero
    }
    // NaN is not equal even to itself, so it needs isnan. Infinity, below, comes back unchanged
    // and can be compared directly.
    EXPECT_TRUE(std::isnan(Arrotonda(std::nan(""), 2)));
    EXPECT_EQ(Arrotonda(-HUGE_VAL, 2), -HUGE_VAL);
    // Too many decimals raise an error, unlike a negative number of them, which is taken as 0.
    // Nine, the highest used in the table, still works.
    EXPECT_THROW(Arrotonda(1.5, 10), ConvertError);
}

TEST(UtilitaTest, SumsOfAmountsLoseTheirBinaryDustButNoTypedDecimal)
{
    // terms holds the amounts that made up the sum and shows how many decimals were typed. 122.001
    // - 100 stays 22.001 although 2 decimals are asked for, because one term has three; for 122.1
    // - 100.08 two are enough, and the binary remainder disappears to give 22.02.
    struct Case {
        long double sum;
        std::initializer_list<double> terms;
        double expected;
    };
    // The cast stands on the first operand so that the arithmetic itself runs in long double.
    // Casting the finished result would come too late where that type is wider, since the sum
    // would already be rounded to a double.
    const Case cases[] = {
        {static_cast<long double>(122.1) - 100.08, {122.1, 100.08}, 22.02},
        {static_cast<long double>(0.1) + 0.2, {0.1, 0.2}, 0.3},
        {static_cast<long double>(122.001) - 100, {122.001, 100}, 22.001}, // a typed thousandth stays
        {static_cast<long double>(1.0001) + 1.0001, {1.0001, 1.0001}, 2.0002},
        {static_cast<long double>(0.3) - 0.1 - 0.2, {0.3, 0.1, 0.2}, 0},
        {static_cast<long double>(12345678.91) + 0.1, {12345678.91, 0.1}, 12345679.01},
        {static_cast<long double>(2.675) * 1, {}, 2.68}, // no terms: the decimals given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << double(c.sum));
        EXPECT_EQ(ArrotondaSomma(c.sum, 2, c.terms), c.expected);
    }
    // SenzaPolvere is given neither terms nor a number of decimals and judges by the value alone:
    // it turns 0.1 + 0.2 back into 0.3 but leaves the thousandth of 100.001 in place.
    EXPECT_EQ(SenzaPolvere(0.1 + 0.2), 0.3);
    EXPECT_EQ(SenzaPolvere(122.1 - 100.08), 22.02);
    EXPECT_EQ(SenzaPolvere(100.001), 100.001);
    // A value far beyond the 64-bit integer range is returned as it is, and so is NaN below.
    EXPECT_EQ(SenzaPolvere(1e300), 1e300);
    EXPECT_TRUE(std::isnan(SenzaPolvere(std::nan(""))));
}

// ---- checks

TEST(UtilitaSuite, controllaPartitaIvaChecksLengthDigitsCheckDigitAndOffice)
{
    struct Case {
        QString text;
        bool valid;
        QString message;
    };
    const QString ok = "OK";
    const QString length = "Errore: la partita iva ha lunghezza diversa da 11 caratteri";
    const QString checkDigit = QString::fromUtf8("Errore: c'è una cifra errata nella partita iva");
    // Digits eight to ten are the office. In the rows below 001, 100, 120, 121, 888 and 999 pass,
    // while 000, 101 and 110 get this message although their check digit is right.
    const QString office = QString::fromUtf8("C'è un errore nelle ultime quattro cifre della partita iva");
    // Given when the first seven digits are all zero: 00000001008 has an accepted office, 100, and
    // a right check digit, but still fails. 00000011007 has a 1 in seventh place and passes.
    const QString zeros = "Errore: verificare le cifre della partita iva";
    auto character = [](const char* c) {
        return QString::fromUtf8("Errore: il carattere '%1' non è corretto nella partita iva.").arg(QString::fromUtf8(c));
    };
    // The eleventh digit checks the other ten. In 00488410010 the odd positions add 0+4+8+1+0 =
    // 13; the even ones are doubled, less 9 when above 9, and add 0+7+8+0+2 = 17. The total of 30
    // is a full ten, so the check digit is 0, and the same number ending in 1 is refused.
    const Case cases[] = {
        {"00488410010", true, ok}, // office 001
        {"00743110157", true, ok},
        {"07643520567", true, ok},
        {"00905811006", true, ok}, // office 100
        {"12345671205", true, ok}, // office 120
        {"12345671213", true, ok}, // office 121
        {"12345678887", true, ok}, // office 888
        {"12345679992", true, ok}, // office 999
        {"00000011007", true, ok},
        {"00488410011", false, checkDigit},
        {"00743110175", false, checkDigit}, // two digits swapped
        {"0048841001", false, length},
        {"004884100100", false, length},
        {"", false, length},
        {"0048841001A", false, character("A")},
        {"0X488410O10", false, character("O")}, // the last offending one is named
        {"00488 10010", false, character(" ")},
        {QString::fromUtf8("0048841001è"), false, character("è")},
        {"12345671106", false, office}, // office 110, right check digit
        {"12345671015", false, office},
        {"12345670009", false, office},
        {"00000001008", false, zeros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A valid number writes "OK" here and does not leave the text empty, so callers must go by
        // the returned bool and not by whether there is a message.
        QString message = "stale";
        EXPECT_EQ(ControllaPartitaIva(c.text, message), c.valid);
        EXPECT_EQ(message, c.message);
    }
}

TEST(UtilitaSuite, controllaCodiceFiscaleChecksPersonsCodesAndCompaniesAsVatNumbers)
{
    struct Case {
        QString text;
        // True expects the 16 characters of a person's code. False treats the text as a VAT
        // number, and then a wrong length and a wrong check digit both end in the one message
        // asVat.
        bool personaFisica;
        bool valid;
        QString message;
    };
    const QString ok = "OK";
    const QString length = "Errore: il codice fiscale ha lunghezza diversa da 16 caratteri";
    // In RSSMRA85T10A562S the odd positions add 8+12+8+19+14+1+13+5 = 80 and the even ones
    // 18+12+0+5+1+0+6 = 42. 122 modulo 26 is 18, which is S counting from A = 0. Any other last
    // character gets this message.
    const QString check = QString::fromUtf8("Errore: c'è un carattere errato nel codice fiscale");
    const QString asVat = QString::fromUtf8("Errore: il codice fiscale interpretato come partita iva è errato");
    // In the rows below this message concerns the first fifteen characters: "rssmra85t10a562s"
    // names the a in twelfth place, not the s at the end. A lower-case last letter alone falls
    // under check.
    auto character = [](const char* c) {
        return QString::fromUtf8("Errore: nel codice fiscale il carattere '%1' è errato").arg(c);
    };
    // With omocodia the check letter has to be worked out again. N instead of 2 in position 15
    // counts 20 instead of 5, which raises the sum from 122 to 137; 137 modulo 26 is 7, so S
    // becomes H and the old S is refused.
    const Case cases[] = {
        {"RSSMRA85T10A562S", true, true, ok},
        {"MRTMTT91D08F205J", true, true, ok},
        {"VRDGPP13R10B293P", true, true, ok},
        // omocodia: digits replaced by letters, with the check letter of the new code
        {"RSSMRA85T10A56NH", true, true, ok},
        {"RSSMRA85TLMA562T", true, true, ok},
        {"RSSMRAURTMLARSNL", true, true, ok},
        {"RSSMRA85T10A56NS", true, false, check}, // the check letter of the original code
        {"RSSMRA85T10A562X", true, false, check},
        {"RSSMRA85T10A562s", true, false, check},
        {"rssmra85t10a562s", true, false, character("a")}, // lower case: the last offending one
        {"RSSMRA85T10A56-S", true, false, character("-")},
        {"RSSMRA85T10A562", true, false, length},
        {"", true, false, length},
        {"97735020584", false, true, ok},
        {"80062590379", false, true, ok},
        {"00488410010", false, true, ok},
        {"97735020585", false, false, asVat},
        {"RSSMRA85T10A562S", false, false, asVat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString message = "stale";
        EXPECT_EQ(ControllaCodiceFiscale(c.text, c.personaFisica, message), c.valid);
        EXPECT_EQ(message, c.message);
    }
}

TEST(UtilitaSuite, fiscalCodeTablesFollowThePublishedValues)
{
    const QString odd = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Listed in the order of the string above. The digits 0 to 9 and the letters A to J share the
    // same ten values, so 0 and A both give 1.
    const int oddValues[] = {1,  0,  5,  7,  9,  13, 15, 17, 19, 21, 1,  0,  5,  7,  9,  13, 15, 17,
                             19, 21, 2,  4,  18, 20, 11, 3,  6,  8,  12, 14, 16, 10, 22, 25, 24, 23};
    for (int i = 0; i < odd.size(); ++i) {
        EXPECT_EQ(ValoreCFDispari(odd[i]), oddValues[i]) << odd[i].toLatin1();
        // In an even position a digit counts as itself and a letter as its distance from A: index
        // 10 is A and gives 0, index 35 is Z and gives 25.
        EXPECT_EQ(ValoreCFPari(odd[i]), i < 10 ? i : i - 10) << odd[i].toLatin1();
    }
    // -1 cannot be confused with a real value, since those run from 0 to 25. Lower-case letters
    // are not converted, so they are invalid too.
    for (QChar c : QString::fromUtf8("az-è "))
        EXPECT_EQ(ValoreCFDispari(c), -1);
    EXPECT_EQ(LetteraControlloCF(0), 'A');
    EXPECT_EQ(LetteraControlloCF(25), 'Z');
    // A remainder modulo 26 lies between 0 and 25; a number outside that range gives '?' and no
    // letter.
    EXPECT_EQ(LetteraControlloCF(26), '?');
    EXPECT_EQ(LetteraControlloCF(-1), '?');
}

TEST(UtilitaSuite, controllaIbanChecksCharactersAndMod97)
{
    struct Case {
        const char* iban;
        // An empty text means that the IBAN is valid, unlike in the two checks above, which answer
        // "OK".
        const char* message;
    };
    const char* const wrong = "Codice IBAN errato";
    const char* const tooShort = "Codice IBAN errato: la lunghezza minima è di 5 caratteri";
    // MOD 97 moves the first four characters to the end and reads letters as A = 10 to Z = 35.
    // BE68539007547034 becomes 539007547034 11 14 68: the first part leaves 39, and appending 11,
    // 14 and 68 in turn leaves 31, 10 and finally 1, the remainder a valid IBAN must have.
    const Case cases[] = {
        {"IT60X0542811101000000123456", ""},
        {"DE89370400440532013000", ""},
        {"GB29NWBK60161331926819", ""},
        {"GB82WEST12345698765432", ""},
        {"FR1420041010050500013M02606", ""},
        {"ES9121000418450200051332", ""},
        {"NL91ABNA0417164300", ""},
        {"CH9300762011623852957", ""},
        {"BE68539007547034", ""},
        {"NO9386011117947", ""},
        {"MT84MALT011000012345MTLCAST001S", ""},
        {"gb82west12345698765432", ""}, // upper-cased first
        // wrong check digits or BBAN
        {"IT61X0542811101000000123456", wrong},
        {"FR1420041010050500013M02607", wrong},
        // wrong length: a digit missing or added
        {"DE8937040044053201300", wrong},
        {"IT60X054281110100000012345", wrong},
        {"GB29NWBK601613319268190", wrong},
        // bad characters: the first one is named
        {"IT60 X054 2811 1010 0000 0123 456", "Codice IBAN errato: il carattere \" \" non èvalido"},
        {"IT60-X054*2811101000000123456", "Codice IBAN errato: il carattere \"-\" non èvalido"},
        {"IT60X05428111010000001234è6", "Codice IBAN errato: il carattere \"è\" non èvalido"},
        {"1T60X0542811101000000123456", "Codice IBAN errato: i primi 2 caratteri devono essere lettere"},
        {"ITX0X0542811101000000123456", "Codice IBAN errato: i caratteri 3 e 4 devono essere numeri"},
        // letters as check digits even where the MOD 97 sum happens to work out
        {"GBX1NWBK60161331926826", "Codice IBAN errato: i caratteri 3 e 4 devono essere numeri"},
        {"IT60", tooShort},
        {"", tooShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iban);
        // Both texts are decoded from UTF-8, so è is a single character and the message can name
        // it whole.
        EXPECT_EQ(ControllaIBAN(QString::fromUtf8(c.iban)), QString::fromUtf8(c.message));
    }
}

// ---- SQL texts, work tables, folders

TEST(UtilitaSuite, convertiDateTestoSqlSwapsDayAndMonthOfQuotedDates)
{
    struct Case {
        const char* sql;
        const char* expected;
    };
    // Day and month change places as written, with no zeros added: '15/3/20' becomes '3/15/20'. A
    // second pass would turn '2/1/2020' back into '1/2/2020', so a statement must be converted
    // just once.
    const Case cases[] = {
        {"SELECT * FROM DOC WHERE DATA='31/12/2020'", "SELECT * FROM DOC WHERE DATA='12/31/2020'"},
        {"WHERE D BETWEEN '1/2/2020' AND '15/3/20' ORDER BY D", "WHERE D BETWEEN '2/1/2020' AND '3/15/20' ORDER BY D"},
        // literals closing the text, with short years too
        {"WHERE D='05/07/2021' OR D='5/7/21'", "WHERE D='07/05/2021' OR D='7/5/21'"},
        {"WHERE D='5/12/21'", "WHERE D='12/5/21'"},
        {"WHERE D='3/12/2020'", "WHERE D='12/3/2020'"},
        {"SELECT CODICE FROM CLIENTI WHERE NOME='ROSSI'", "SELECT CODICE FROM CLIENTI WHERE NOME='ROSSI'"},
        {"WHERE D=31/12/2020 AND X=1", "WHERE D=31/12/2020 AND X=1"}, // unquoted
        {"'31/12/2020'", "'12/31/2020'"},
        {"'1/2/2020'", "'2/1/2020'"},
        {"WHERE D='31/12'", "WHERE D='31/12'"},                       // no year
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertiDateTestoSQL(c.sql), QString(c.expected)) << c.sql;

    // The literal is passed with its quotes, and they are still there in the result.
    EXPECT_EQ(InvertiGiornoMese("'31/12/2020'"), "'12/31/2020'");
    EXPECT_EQ(InvertiGiornoMese("'1/2/20'"), "'2/1/20'");
}

TEST(UtilitaSuite, nomeTabellaLavoroSuccessivoNumbersTheName)
{
    struct Case {
        const char* name;
        const char* next;
    };
    // Two digits at the end are counted on: SUMPR09 gives SUMPR10, and GRAF99 grows to GRAF100.
    // Other names keep at most five characters and get 01, so SUMPROG becomes SUMPR01. One digit
    // alone is no counter, hence T501 from T5. The result is in upper case and gets .DB if it had
    // no extension.
    const Case cases[] = {
        {"SUMPROG.DB", "SUMPR01.DB"}, {"sumpr01.db", "SUMPR02.DB"}, {"SUMPR09.DB", "SUMPR10.DB"},
        {"GRAF99.DB", "GRAF100.DB"},  {"TESTATT.DB", "TESTA01.DB"}, {"RIGHET", "RIGHE01.DB"},
        {"AB.DB", "AB01.DB"},         {"T5.DB", "T501.DB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NomeTabellaLavoroSuccessivo(c.name), QString(c.next)) << c.name;
}

// Points the program folder at the test's folder for the test's duration.
class UtilitaFolderTest : public WorkFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because currentPath must already be the test's folder when it
        // is read on the next line.
        WorkFolderTest::SetUp();
        SetProgramFolder(QDir::currentPath());
    }
    void TearDown() override
    {
        // The program folder outlives the fixture, so without this reset later tests in the same
        // process would still be using this test's folder.
        SetProgramFolder({});
        WorkFolderTest::TearDown();
    }
};

TEST_F(UtilitaFolderTest, creaEImpostaCartellaCreatesParentsAndEntersTheFolder)
{
    const QString folder = Path("QUERY/RISPTMP/GRAFTMP");
    CreaEImpostaCartella(folder);
    EXPECT_TRUE(QDir(folder).exists());
    // canonicalPath resolves symbolic links, so the comparison also holds where the work folder is
    // reached through one.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(folder).canonicalPath());

    CreaEImpostaCartella(folder); // an existing folder is fine
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(folder).canonicalPath());

    // A plain file takes the name, so no folder can be created beneath it and the call has to
    // throw.
    QFile file(Path("occupato"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(CreaEImpostaCartella(Path("occupato/sotto")), std::filesystem::filesystem_error);
}

TEST_F(UtilitaFolderTest, caricaSezioniUtentiIniListsTheUsersOfTheIniMode)
{
    QStringList users = {"stale"};
    CaricaSezioniUtentiIni(users);
    EXPECT_TRUE(users.isEmpty()); // no file

    ASSERT_TRUE(QDir().mkpath(Path("NOMIDIT")));
    QFile ini(Path("NOMIDIT/UTENTI.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The section names are the users and come back in file order, MARIO before ANNA; the keys
    // inside the sections are not listed.
    ini.write("[MARIO]\r\nPassword=x\r\n\r\n[ANNA]\r\nDitta=1\r\n");
    ini.close();
    CaricaSezioniUtentiIni(users);
    EXPECT_EQ(users, QStringList({"MARIO", "ANNA"}));
}

// ---- texts

TEST(UtilitaSuite, blankAndLineEndHelpers)
{
    EXPECT_EQ(TogliSpaziFinali("ab  "), "ab");
    EXPECT_EQ(TogliSpaziFinali("  ab c "), "  ab c");
    EXPECT_EQ(TogliSpaziFinali("   "), "");
    EXPECT_EQ(TogliSpazi(" a b  c "), "abc");
    // Each CR and each LF becomes its own blank, so CR LF gives two and the text keeps its length.
    EXPECT_EQ(SostituisciACapoConSpazio("a\r\nb\nc\rd"), "a  b c d");
}

TEST(UtilitaSuite, estraiCampoReturnsTheFieldOfTheIndex)
{
    struct Case {
        QString text;
        // Fields count from 1. Index 0 and an index past the last field give an empty text, which
        // looks the same as an empty field.
        int index;
        QString separator;
        // EstraiCampo removes the blanks inside the field too, so " b c " becomes "bc", while
        // EstraiCampoW returns the field untouched.
        QString field;  // EstraiCampo
        QString fieldW; // EstraiCampoW
    };
    const QString portal = "\",\"";
    const Case cases[] = {
        {"a;b;c", 1, ";", "a", "a"},
        {"a;b;c", 2, ";", "b", "b"},
        {"a;b;c", 3, ";", "c", "c"},
        {"a;b;c", 4, ";", "", ""},
        {"a;b;c", 0, ";", "", ""},
        {"a; b c ;d", 2, ";", "bc", " b c "},
        {";;x", 2, ";", "", ""},
        {";;x", 3, ";", "x", "x"},
        // A separator of three characters: the next field keeps its last two.
        {"\"a\",\"b c\",\"d\"", 1, portal, "\"a", "\"a"},
        {"\"a\",\"b c\",\"d\"", 2, portal, ",\"bc", ",\"b c"},
        {"\"a\",\"b c\",\"d\"", 3, portal, ",\"d\"", ",\"d\""},
        {"abc", 1, "", "abc", "abc"},
        {"abc", 2, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " #" + std::to_string(c.index));
        EXPECT_EQ(EstraiCampo(c.text, c.index, c.separator), c.field);
        EXPECT_EQ(EstraiCampoW(c.text, c.index, c.separator), c.fieldW);
    }
}

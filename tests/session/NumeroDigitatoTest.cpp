#include <QApplication>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest/QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

#include "platform/format/Formats.h"
#include "session/NumeroDigitato.h"
#include "support/ImportiDigitati.h"

void PrintTo(const ExactDecimal& valore, std::ostream* os)
{
    *os << valore.ToString().toStdString() << " (scale " << valore.scale << ")";
}

namespace {

std::optional<double> Letto(const QString& testo, ColonnaNumerica colonna = ColonnaDouble)
{
    double valore = 0;
    if (!LeggiNumeroDigitato(testo, valore, colonna)) {
        EXPECT_EQ(valore, 0) << testo.toStdString();
        return std::nullopt;
    }
    return valore;
}

// A whole number typed into a form, a list cell or a search: read as an
// amount is, the decimals only as zeros, within its range; anything else
// refused, never read as 0.
TEST(NumeroDigitato, AWholeNumberIsReadAsAnAmountIsOrRefused)
{
    constexpr qint64 massimo = std::numeric_limits<qint64>::max();
    constexpr qint64 minimo = std::numeric_limits<qint64>::min();
    const struct {
        const char* testo;
        std::optional<qint64> valore;
    } casi[] = {
        {"12", 12},
        {" 12 ", 12},
        {"-7", -7},
        {"+7", 7},
        {"007", 7},
        {"1.000", 1000},
        {"1.000,00", 1000},
        {"5,", 5},
        {"0", 0},
        {"-0", 0},
        {"1234567890123456", 1234567890123456},
        {"9.223.372.036.854.775.807", massimo},
        {"-9223372036854775808", minimo},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"5,5", std::nullopt},
        {"5,01", std::nullopt},
        {"0,5", std::nullopt},
        {"1.5", std::nullopt},
        {"1000.0", std::nullopt},
        {"1e3", std::nullopt},
        {"$10", std::nullopt},
        {"0x10", std::nullopt},
        {"12a", std::nullopt},
        {"a12", std::nullopt},
        {"1 2", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        qint64 valore = -1;
        EXPECT_EQ(LeggiInteroDigitato(caso.testo, valore), caso.valore.has_value());
        EXPECT_EQ(valore, caso.valore.value_or(0));
    }
    // Within the range asked, the bounds included; an INTEGER's 32 bits.
    const struct {
        const char* testo;
        std::optional<int> valore;
    } interi[] = {{"2.147.483.647", 2147483647}, {"-2147483648", std::numeric_limits<int>::min()}, {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt}, {"x", std::nullopt}};
    for (const auto& caso : interi) {
        SCOPED_TRACE(caso.testo);
        int valore = -1;
        EXPECT_EQ(LeggiInteroDigitato(caso.testo, valore), caso.valore.has_value());
        EXPECT_EQ(valore, caso.valore.value_or(0));
    }
    qint64 valore = -1;
    EXPECT_TRUE(LeggiInteroDigitato("32767", valore, -32768, 32767));
    EXPECT_FALSE(LeggiInteroDigitato("32768", valore, -32768, 32767));
    EXPECT_TRUE(LeggiInteroDigitato("-32768", valore, -32768, 32767));
    EXPECT_FALSE(LeggiInteroDigitato("-32769", valore, -32768, 32767));
    EXPECT_EQ(NumeroNonValido("Reg. Iva"), "Specificare un valore numerico valido per \"Reg. Iva\"");
}

// The texts people put into an amount field, and how each column reads them.
TEST(NumeroDigitato, ReadsTheFormsFormatAndRefusesAnyOther)
{
    const struct {
        const char* testo;
        std::optional<double> valore;
    } casi[] = {
        // The forms' own format, and the texts of every amount editor's table.
        {"1.000", 1000},
        {"1,000", 1}, // "1.000" typed: the decimal key entered the comma
        {"1.000,00", 1000},
        {"1000,50", 1000.5},
        {"1.220,00", 1220},
        {" 1.234.567,89 ", 1234567.89},
        {"abc", std::nullopt},
        {"-5", -5},
        {"+5", 5},
        {",5", 0.5},
        {"-1.234,5", -1234.5},
        {"007", 7},
        {"12,", 12},
        // A "." that groups no thousands may be another format's decimal point.
        {"1000.50", std::nullopt},
        {"1.5", std::nullopt},
        {"1,234.56", std::nullopt},
        {".5", std::nullopt},
        {"1..0", std::nullopt},
        {"1.000.0", std::nullopt},
        {"1.0000", std::nullopt},
        {"1234.567", std::nullopt},
        {"0.500", std::nullopt},
        {"1.", std::nullopt},
        {"1.000.", std::nullopt},
        // No exponents, no inner blanks, one sign, one comma.
        {"1e5", std::nullopt},
        {"1E-2", std::nullopt},
        {"1 000", std::nullopt},
        {"--5", std::nullopt},
        {"5-", std::nullopt},
        {"1,2,3", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {",", std::nullopt},
        // Fifteen significant digits are what a double holds for sure.
        {"123.456.789.012.345", 123456789012345},
        {"1.234.567.890.123.456", std::nullopt},
        {"0,000000000000001", 1e-15},
        {"0,1234567890123456", std::nullopt},
        {"1000000000000000000000", 1e21},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(Letto(caso.testo), caso.valore);
    }
}

// At and beyond a double's magnitudes, and within the journal's columns: a
// number is read to its value or refused, never read as 0 or as infinity.
TEST(NumeroDigitato, ANumberBeyondItsColumnIsRefusedNeverReadAsAnother)
{
    const QString zeri308(308, u'0');
    const struct {
        const char* nome;
        QString testo;
        ColonnaNumerica colonna;
        std::optional<double> valore;
    } casi[] = {
        {"10^308", "1" + zeri308, ColonnaDouble, 1e308},
        {"1,7 x 10^308", "17" + zeri308.left(307), ColonnaDouble, 1.7e308},
        {"2 x 10^308", "2" + zeri308, ColonnaDouble, std::nullopt},
        {"310 digits", "1" + zeri308 + "0", ColonnaDouble, std::nullopt},
        {"400 digits", "1" + QString(399, u'0'), ColonnaDouble, std::nullopt},
        {"400 digits grouped", "-1" + QString(".000").repeated(133), ColonnaDouble, std::nullopt},
        {"400 zeros", QString(400, u'0'), ColonnaDouble, 0},
        {"10^-300", "0," + QString(299, u'0') + "1", ColonnaDouble, 1e-300},
        {"below a double's smallest", "0," + QString(400, u'0') + "1", ColonnaDouble, std::nullopt},
        {"10^-308, a subnormal double", "0," + QString(307, u'0') + "1", ColonnaDouble, std::nullopt},
        // The journal's amounts stop where every other amount column does.
        {"journal 9.999.999.999.999,99", "9.999.999.999.999,99", ColonnaImportoDoppio, 9999999999999.99},
        {"journal -9999999999999,99", "-9999999999999,99", ColonnaImportoDoppio, -9999999999999.99},
        {"journal 10^13", "10.000.000.000.000", ColonnaImportoDoppio, std::nullopt},
        {"journal 10^29", "1" + QString(29, u'0'), ColonnaImportoDoppio, std::nullopt},
        {"journal 0,001", "0,001", ColonnaImportoDoppio, 0.001},
        {"journal 310 digits", "1" + zeri308 + "0", ColonnaImportoDoppio, std::nullopt},
        {"rate 999.999.999,123456", "999.999.999,123456", ColonnaCambio, 999999999.123456},
        {"rate 10^9", "1.000.000.000", ColonnaCambio, std::nullopt},
        {"amount of 310 digits", "1" + zeri308 + "0", ColonnaImporto, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(Letto(caso.testo, caso.colonna), caso.valore);
    }
}

// A NUMERIC(18,s) keeps eighteen digits, a double fifteen: read for such a
// column, every digit is kept, rounded half away from zero to its decimals.
TEST(NumeroDigitato, ANumeric18KeepsEveryDigit)
{
    constexpr ColonnaNumerica n18_4 {18, 4}, n18_0 {18, 0}, bigint {19, 0};
    const struct {
        QString testo;
        ColonnaNumerica colonna;
        std::optional<ExactDecimal> valore;
    } casi[] = {
        {"99999999999999,9999", n18_4, ExactDecimal {999999999999999999, 4}},
        {"-99.999.999.999.999,9999", n18_4, ExactDecimal {-999999999999999999, 4}},
        {"99999999999999,99994", n18_4, ExactDecimal {999999999999999999, 4}},
        {"99999999999999,99995", n18_4, std::nullopt}, // rounds to 10^14
        {"100000000000000", n18_4, std::nullopt},
        {"0,00005", n18_4, ExactDecimal {1, 4}},
        {"-0,00005", n18_4, ExactDecimal {-1, 4}},
        {"-0,00004", n18_4, ExactDecimal {0, 4}},
        {"12,5", n18_4, ExactDecimal {125000, 4}},
        {"  000000000000000000000001,5 ", n18_4, ExactDecimal {15000, 4}},
        {"999999999999999999", n18_0, ExactDecimal {999999999999999999, 0}},
        {"999.999.999.999.999.999,4", n18_0, ExactDecimal {999999999999999999, 0}},
        {"999999999999999999,5", n18_0, std::nullopt},
        {"1" + QString(400, u'0'), n18_0, std::nullopt},
        {"1e5", n18_0, std::nullopt},
        {"1000.50", n18_4, std::nullopt},
        {"", n18_4, std::nullopt},
        {"12,5", ColonnaDouble, std::nullopt}, // a double column has no exact reading
        {"99.999.999,99", {10, 2}, ExactDecimal {9999999999, 2}}, // a NUMERIC(10,2), stored in 64 bits too
        {"100.000.000", {10, 2}, std::nullopt},
        // A BIGINT: every value of 64 bits, none beyond.
        {"1000000000000000000", bigint, ExactDecimal {1000000000000000000, 0}},
        {"9.223.372.036.854.775.807", bigint, ExactDecimal {std::numeric_limits<qint64>::max(), 0}},
        {"-9223372036854775808", bigint, ExactDecimal {std::numeric_limits<qint64>::min(), 0}},
        {" 00009223372036854775807,4 ", bigint, ExactDecimal {std::numeric_limits<qint64>::max(), 0}},
        {"9223372036854775808", bigint, std::nullopt},
        {"9223372036854775807,5", bigint, std::nullopt}, // rounds past it
        {"-9.223.372.036.854.775.809", bigint, std::nullopt},
        {"18446744073709551616", bigint, std::nullopt}, // 2^64, which unsigned 64 bits would wrap to 0
        {"99999999999999999999", bigint, std::nullopt},
        {"1000000000000000000", n18_0, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo.toStdString());
        ExactDecimal valore {7, 7};
        const bool letto = LeggiNumeroDigitato(caso.testo, valore, caso.colonna);
        EXPECT_EQ(letto ? std::optional(valore) : std::nullopt, caso.valore);
        if (!letto) {
            EXPECT_EQ(valore, ExactDecimal {});
        }
    }
    EXPECT_EQ((ExactDecimal {999999999999999999, 4}).ToString(), "99999999999999.9999");
    EXPECT_EQ((ExactDecimal {-7, 4}).ToString(), "-0.0007");
    EXPECT_EQ((ExactDecimal {std::numeric_limits<qint64>::min(), 0}).ToString(), "-9223372036854775808");
    // Shown as the forms show a number, with every digit.
    EXPECT_EQ(DecimalToStr({999999999999999999, 4}), "99999999999999,9999");
    EXPECT_EQ(DecimalToStr({-999999999999999999, 0}), "-999999999999999999");
    EXPECT_EQ(DecimalToStr({1000000, 4}), "100");
    EXPECT_EQ(DecimalToStr({-70, 4}), "-0,007");
    EXPECT_TRUE((ExactDecimal {125, 1} < ExactDecimal {125001, 4}));
    EXPECT_FALSE((ExactDecimal {125, 1} < ExactDecimal {125000, 4}));
    EXPECT_TRUE((ExactDecimal {-999999999999999999, 4} < ExactDecimal {-999999999999999999, 18}));
}

TEST(NumeroDigitato, AScaledColumnRoundsOnTheDigitsAndRefusesWhatItCannotHold)
{
    const struct {
        const char* testo;
        std::optional<double> valore;
    } casi[] = {
        {"1,005", 1.01}, // half away from zero on the digits typed, not on 1.00499999…
        {"-1,005", -1.01},
        {"2,675", 2.68},
        {"0,004", 0},
        {"9.999.999.999.999,99", 9999999999999.99},
        {"9999999999999,994", 9999999999999.99},
        {"9999999999999,995", std::nullopt}, // rounds to 10^13
        {"10.000.000.000.000", std::nullopt},
        {"123456789012345678", std::nullopt}, // 18 digits: beyond NUMERIC(15,2)
        {"0,1234567890123456789", 0.12},
        {"1.5", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(Letto(caso.testo, ColonnaImporto), caso.valore);
    }
}

// The reference reading: a well-formed text of the forms' format, and the
// value its digits give with the dots dropped.
struct Lettura {
    bool benFormato;
    QString cifreIntere, decimali;
    bool negativo;
};

Lettura Riferimento(const QString& testo)
{
    static const QRegularExpression forma(
        QStringLiteral("^([+-]?)((?:[1-9][0-9]{0,2}(?:\\.[0-9]{3})+)|[0-9]*)(?:,([0-9]*))?$"));
    const QRegularExpressionMatch m = forma.match(testo.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return {false, {}, {}, false};
    return {true, m.captured(2).remove(u'.'), m.captured(3), m.captured(1) == "-"};
}

qsizetype Significative(QString cifre)
{
    while (cifre.startsWith(u'0'))
        cifre.remove(0, 1);
    while (cifre.endsWith(u'0'))
        cifre.chop(1);
    return cifre.size();
}

// A text of the alphabet a field receives (digits, ".", ",", "-", blanks, "e"),
// up to the column's fifteen digits and their separators: random characters,
// or an amount written in one of the formats people paste.
QString Generato(QRandomGenerator& caso)
{
    static const QString alfabeto = QStringLiteral("0123456789.,- e");
    if (caso.bounded(2) == 0) {
        QString testo;
        for (int n = caso.bounded(1, 22); n > 0; --n)
            testo += alfabeto[caso.bounded(qsizetype(alfabeto.size()))];
        return testo;
    }
    const int cifre = caso.bounded(1, 16);
    QString intere = QString::number(caso.generate64() % 1000000000000000ull).left(cifre);
    const QString decimali = QString::number(caso.generate64() % 1000).left(caso.bounded(0, 4));
    const auto raggruppa = [](QString cifre, QChar separatore) {
        for (qsizetype i = cifre.size() - 3; i > 0; i -= 3)
            cifre.insert(i, separatore);
        return cifre;
    };
    QString testo;
    switch (caso.bounded(6)) {
    case 0: testo = raggruppa(intere, u'.') + (decimali.isEmpty() ? QString() : "," + decimali); break; // 1.234,5
    case 1: testo = raggruppa(intere, u',') + (decimali.isEmpty() ? QString() : "." + decimali); break; // 1,234.5
    case 2: testo = intere + (decimali.isEmpty() ? QString() : "." + decimali); break;                 // 1234.5
    case 3: testo = intere + (decimali.isEmpty() ? QString() : "," + decimali); break;                 // 1234,5
    case 4: testo = intere + "e" + QString::number(caso.bounded(-3, 4)); break;                          // 1234e2
    default: testo = raggruppa(intere, u'.'); break;                                                   // 1.234
    }
    if (caso.bounded(4) == 0)
        testo.prepend(u'-');
    if (caso.bounded(4) == 0)
        testo = " " + testo + " ";
    return testo;
}

// Over generated texts, for a double column, a DECIMAL(15,2) one and a
// NUMERIC(18,4) read exactly: a text
// is read exactly when it is well formed and its column holds it; the value
// read is the one its digits give (never another magnitude: every "." of it
// groups three digits before the comma), and written back in the forms'
// format it reads again to the same value.
TEST(NumeroDigitato, EveryTextIsReadToTheValueItShowsOrRefused)
{
    QRandomGenerator caso(20261215);
    int letti = 0;
    for (int i = 0; i < 200000; ++i) {
        const QString testo = Generato(caso);
        SCOPED_TRACE(testo.toStdString());
        const Lettura riferimento = Riferimento(testo);
        const QString numero = (riferimento.negativo ? "-" : "") + (riferimento.cifreIntere.isEmpty() ? "0" : riferimento.cifreIntere)
            + "." + (riferimento.decimali.isEmpty() ? "0" : riferimento.decimali);
        const double atteso = numero.toDouble();

        const std::optional<double> doppio = Letto(testo);
        const bool caDoppio = riferimento.benFormato && Significative(riferimento.cifreIntere + riferimento.decimali) <= 15;
        ASSERT_EQ(doppio.has_value(), caDoppio);
        if (doppio) {
            ++letti;
            ASSERT_EQ(*doppio, atteso);
            ASSERT_EQ(Letto(TestoNumeroLetto(*doppio)), doppio);
        }

        const std::optional<double> importo = Letto(testo, ColonnaImporto);
        ASSERT_EQ(importo.has_value(), riferimento.benFormato && std::abs(atteso) < 9999999999999.995);
        if (importo) {
            ASSERT_LE(std::abs(*importo - atteso), 0.005 + 1e-9 * std::abs(atteso));
            const QString mostrato = FormatFloat("###,###,##0.00", *importo);
            ASSERT_EQ(Letto(mostrato, ColonnaImporto), importo) << mostrato.toStdString();
        }

        // A NUMERIC(18,4), every digit kept: read where its fourteen digits
        // before the comma hold the text, to its digits rounded to four
        // decimals, and shown as a text that reads back to it.
        ExactDecimal esatto;
        const bool letto = LeggiNumeroDigitato(testo, esatto, {18, 4});
        const qsizetype intere = QString(riferimento.cifreIntere).remove(QRegularExpression("^0+")).size();
        if (!riferimento.benFormato || intere > 14) {
            ASSERT_FALSE(letto);
        } else if (intere <= 13) {
            ASSERT_TRUE(letto);
        }
        if (letto) {
            ASSERT_LE(std::abs(esatto.ToDouble() - atteso), 0.00005 + 1e-15 * std::abs(atteso));
            ExactDecimal riletto;
            ASSERT_TRUE(LeggiNumeroDigitato(DecimalToStr(esatto), riletto, {18, 4})) << DecimalToStr(esatto).toStdString();
            ASSERT_EQ(riletto, esatto);
        }
    }
    // The generator reaches both sides of the boundary.
    EXPECT_GT(letti, 20000);
}

// The key and the leaving of a number field: a typed "." is the comma, a
// pasted text keeps its own separators, and the field left shows the value
// read in the form's format, or keeps a refused text for the check to tell.
TEST(NumeroDigitato, AFieldLeftShowsTheValueItRead)
{
    QWidget finestra;
    auto* edit = new QLineEdit(&finestra);
    auto* dopo = new QLineEdit(&finestra);
    edit->setMaxLength(16); // as a layout may give it
    CampoNumerico(edit, [](double valore) { return FormatFloat("###,###,##0.00", valore); }, ColonnaImporto);
    finestra.show();
    QApplication::setActiveWindow(&finestra);
    const struct {
        const char* nome;
        QString testo;
        CasoImporto::Modo modo;
        QString mostrato;
        QString lasciato;
    } casi[] = {
        {"typed 1.000", "1.000", CasoImporto::Modo::Digitato, "1,000", "1,00"},
        {"pasted 1.000,00", "1.000,00", CasoImporto::Modo::Incollato, "1.000,00", "1.000,00"},
        {"typed 1000,50", "1000,50", CasoImporto::Modo::Digitato, "1000,50", "1.000,50"},
        {"pasted 1000.50", "1000.50", CasoImporto::Modo::Incollato, "1000.50", "1000.50"},
        {"pasted 1e5", "1e5", CasoImporto::Modo::Incollato, "1e5", "1e5"},
        {"typed 1,005", "1,005", CasoImporto::Modo::Digitato, "1,005", "1,01"},
        // The layout's limit is no limit of the number: a paste longer than
        // it is read whole, as the fixed-width export pads an amount, or
        // refused whole.
        {"pasted 9999999999999,99", "9999999999999,99", CasoImporto::Modo::Incollato, "9999999999999,99",
            "9.999.999.999.999,99"},
        {"pasted 16 blanks and 123,45", QString(16, u' ') + "123,45", CasoImporto::Modo::Incollato,
            QString(16, u' ') + "123,45", "123,45"},
        {"pasted 10 blanks and 12.345,67", QString(10, u' ') + "12.345,67", CasoImporto::Modo::Incollato,
            QString(10, u' ') + "12.345,67", "12.345,67"},
        {"pasted 20 digits", "12345678901234567890", CasoImporto::Modo::Incollato, "12345678901234567890",
            "12345678901234567890"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        edit->setFocus();
        Immetti(edit, {caso.nome, caso.testo, caso.modo, caso.mostrato, std::nullopt});
        EXPECT_EQ(edit->text(), caso.mostrato);
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_TRUE(dopo->hasFocus());
        EXPECT_EQ(edit->text(), caso.lasciato);
    }
}

} // namespace

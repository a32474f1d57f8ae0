#include <QApplication>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest/QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

#include "platform/format/Formats.h"
#include "session/NumeroDigitato.h"
#include "support/ImportiDigitati.h"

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

// Over generated texts, for a double column and a DECIMAL(15,2) one: a text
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
    edit->setMaxLength(16);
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
        // Grouped, the amount would not fit the edit: it stays as it reads.
        {"pasted 9999999999999,99", "9999999999999,99", CasoImporto::Modo::Incollato, "9999999999999,99", "9999999999999,99"},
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

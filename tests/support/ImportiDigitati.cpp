/*
 * Supplies amount texts with their expected outcome and drives one of them through the edit and
 * save of a form. The table gives what the field shows right after entry, and the value stored or
 * none. ProvaCasoRegistro starts the edit, has Immetti enter the text, and saves; it then checks
 * either a closed edit or, for a refused text, the warning and an edit still open, which it
 * cancels.
 */
#include "support/ImportiDigitati.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "platform/format/Formats.h"
#include "support/ScriptedDialogs.h"

const std::vector<CasoImporto>& CasiImporto()
{
    using M = CasoImporto::Modo;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Typed 1.000 shows 1,000 and stores 1, while pasted 1.000,00 keeps its text and stores
    // 1000.
    static const std::vector<CasoImporto> casi = {
        {"typed 1.000", "1.000", M::Digitato, "1,000", 1},
        {"pasted 1.000,00", "1.000,00", M::Incollato, "1.000,00", 1000},
        {"typed 1000,50", "1000,50", M::Digitato, "1000,50", 1000.5},
        {"shown 1.220,00", "1.220,00", M::Mostrato, "1.220,00", 1220},
        {"typed abc", "abc", M::Digitato, "abc", std::nullopt},
        {"typed -5", "-5", M::Digitato, "-5", -5},
        {"pasted 1.234.567,89 between blanks", " 1.234.567,89 ", M::Incollato, " 1.234.567,89 ", 1234567.89},
        // Another format's decimal point, or an exponent: refused, never
        // read as thousands.
        {"pasted 1000.50", "1000.50", M::Incollato, "1000.50", std::nullopt},
        {"pasted 1,234.56", "1,234.56", M::Incollato, "1,234.56", std::nullopt},
        {"pasted 1e5", "1e5", M::Incollato, "1e5", std::nullopt},
        // Longer than any layout's limit: read whole, as the fixed-width
        // export pads an amount, or refused whole, never cut and read.
        {"pasted 16 blanks and 123,45", QString(16, u' ') + "123,45", M::Incollato, QString(16, u' ') + "123,45", 123.45},
        {"pasted 10 blanks and 12.345,67", QString(10, u' ') + "12.345,67", M::Incollato, QString(10, u' ') + "12.345,67",
            12345.67},
        // Longer than a line edit's own default length (32767).
        {"pasted 32762 blanks and 123,45", QString(32762, u' ') + "123,45", M::Incollato, QString(32762, u' ') + "123,45", 123.45},
        {"pasted 40000 blanks and 10^29", QString(40000, u' ') + "1" + QString(29, u'0'), M::Incollato,
            QString(40000, u' ') + "1" + QString(29, u'0'), std::nullopt},
        // Beyond every amount column, and beyond a double.
        {"pasted 10^29", "1" + QString(29, u'0'), M::Incollato, "1" + QString(29, u'0'), std::nullopt},
        {"pasted 400 digits", "1" + QString(399, u'0'), M::Incollato, "1" + QString(399, u'0'), std::nullopt},
    };
    return casi;
}

void Immetti(QLineEdit* edit, const CasoImporto& caso)
{
    switch (caso.modo) {
    case CasoImporto::Modo::Digitato:
        // With everything selected, the first key replaces the old content instead of adding to
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, caso.testo);
        break;
    case CasoImporto::Modo::Incollato:
        QGuiApplication::clipboard()->setText(caso.testo);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case CasoImporto::Modo::Mostrato:
        // No key or paste event reaches the field this way.
        edit->setText(caso.testo);
        break;
    }
}

void ProvaCasoRegistro(QLineEdit* edit, const CasoImporto& caso, const QString& didascalia, ScriptedDialogs& dialogs,
    const PassiRegistro& passi, QString& salvato)
{
    QTest::mouseClick(passi.modifica, Qt::LeftButton);
    // A failed ASSERT leaves only this function; the caller goes on with `salvato` unchanged.
    ASSERT_TRUE(passi.inEditazione());
    edit->setFocus();
    Immetti(edit, caso);
    EXPECT_EQ(edit->text(), caso.mostrato);
    if (caso.modo != CasoImporto::Modo::Mostrato)
        QTest::keyClick(edit, Qt::Key_Tab);
    // Taken after the field is left and before the save, so the checks below see what leaving it
    // made of the text.
    const QString mostrato = edit->text();
    // Queued before the click, since a dialog that nothing expects fails the test.
    if (!caso.valore)
        dialogs.ExpectMessage("Specificare un valore numerico valido per \"" + didascalia + "\"", MessageKind::Warning);
    QTest::mouseClick(passi.memorizza, Qt::LeftButton);
    if (caso.valore) {
        ASSERT_FALSE(passi.inEditazione());
        // Set for an accepted case only: after a refusal it still holds the earlier text.
        salvato = FloatToStr(*caso.valore);
        if (caso.modo != CasoImporto::Modo::Mostrato) {
            EXPECT_EQ(mostrato, salvato);
        }
    } else {
        EXPECT_TRUE(passi.inEditazione());
        EXPECT_EQ(mostrato, caso.mostrato);
        QTest::mouseClick(passi.annulla, Qt::LeftButton);
    }
}

/*
 * Checks the bitmap that CreaBitmapQR paints against two references: the module matrix libqrencode
 * returns for the same text, and the text the zbarimg program reads back from a PNG. The helpers
 * fetch those references and compare blocks of pixels. The tests then look at size and margin, at
 * single modules, at the decoded text and at input that gives no symbol. The decoding test skips
 * itself where zbarimg is not installed.
 */
#include "framework/DEDUzEvar.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <qrencode.h>
#include <vector>

namespace {

// The reference symbol of the encoder, without quiet zone.
struct QrTestSymbol {
    // Stays 0 when the encoding fails, so a caller has to test it before calling Dark.
    int width = 0;
    std::vector<bool> dark;
    // Modules are stored row by row: with width 21, row 1 column 2 is element 23. The index is not
    // checked.
    bool Dark(int row, int column) const { return dark[row * width + column]; }
};

QrTestSymbol QrTestEncode(const QString& text)
{
    QrTestSymbol symbol;
    // Version 0 lets the library pick the smallest symbol that fits. The module comparison holds
    // only while CreaBitmapQR encodes with matching settings, because another correction level
    // gives other modules.
    QRcode* code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code)
        return symbol;
    symbol.width = code->width;
    // Bit 0 of each byte is the colour, 1 for dark; the higher bits describe the module's role and
    // must be masked out.
    for (int i = 0; i < code->width * code->width; ++i)
        symbol.dark.push_back(code->data[i] & 1);
    QRcode_free(code);
    return symbol;
}

// The bottom and right of a QRect are inclusive: a height of 40 from row 0 ends at row 39, hence
// the <= in both loops.
bool QrTestAllPixels(const QImage& image, const QRect& area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

// What zbarimg reads from the bitmap saved as PNG; empty when it finds nothing.
QString QrTestDecode(const QImage& image, const QString& folder)
{
    const QString path = folder + "/qr.png";
    if (!image.save(path, "PNG"))
        return "(not saved)";
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    if (!zbar.waitForFinished(20000))
        return "(zbarimg did not finish)";
    QString decoded = QString::fromUtf8(zbar.readAllStandardOutput());
    // Drops the single line break zbarimg prints after the symbol, which is not part of the
    // encoded text.
    if (decoded.endsWith('\n'))
        decoded.chop(1);
    return decoded;
}

constexpr QRgb QrTestWhite = 0xFFFFFFFF;
constexpr QRgb QrTestBlack = 0xFF000000;

} // namespace

TEST(DEDUzEvarSuite, codeBitmapIsSquareWithAFourModuleQuietZone)
{
    const QImage bitmap = CreaBitmapQR("CLI0001", 10);
    ASSERT_FALSE(bitmap.isNull());
    // Seven alphanumeric characters fit the smallest symbol, 21 modules.
    EXPECT_EQ(bitmap.width(), 10 * (21 + 8));
    EXPECT_EQ(bitmap.height(), bitmap.width());
    const int side = bitmap.width();
    // Four modules of 10 pixels make each margin 40 wide. The side is 290, so the far strips start
    // at 250.
    EXPECT_TRUE(QrTestAllPixels(bitmap, QRect(0, 0, side, 40), QrTestWhite));
    EXPECT_TRUE(QrTestAllPixels(bitmap, QRect(0, side - 40, side, 40), QrTestWhite));
    EXPECT_TRUE(QrTestAllPixels(bitmap, QRect(0, 0, 40, side), QrTestWhite));
    EXPECT_TRUE(QrTestAllPixels(bitmap, QRect(side - 40, 0, 40, side), QrTestWhite));
    // The finder pattern starts right inside the quiet zone.
    EXPECT_EQ(bitmap.pixel(40, 40), QrTestBlack);
    // The symbol covers pixels 40 to 249, and side - 41 is 249, its last column.
    EXPECT_EQ(bitmap.pixel(side - 41, 40), QrTestBlack);
    EXPECT_EQ(bitmap.pixel(40, side - 41), QrTestBlack);
}

TEST(DEDUzEvarSuite, everyModuleIsPaintedAsTheEncoderSetsIt)
{
    struct Case {
        const char* text;
        int moduleSize;
    };
    const Case cases[] = {
        {"CLI0001", 10},
        {"FOR000123", 1},
        {"https://example.com/ordini?cliente=42&anno=2024", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QrTestSymbol symbol = QrTestEncode(c.text);
        ASSERT_GT(symbol.width, 0);
        const QImage bitmap = CreaBitmapQR(c.text, c.moduleSize);
        ASSERT_EQ(bitmap.width(), c.moduleSize * (symbol.width + 8));
        // Row by row, including runs that reach the right edge of the symbol
        // (the top-right finder pattern) and rows with dark modules at both
        // ends and light ones between (its top row).
        int wrongModules = 0;
        for (int row = 0; row < symbol.width; ++row)
            for (int column = 0; column < symbol.width; ++column) {
                // The 4 skips the quiet zone: at 3 pixels a module, column 0 covers x 12 to 14.
                const QRect module((column + 4) * c.moduleSize, (row + 4) * c.moduleSize, c.moduleSize,
                                   c.moduleSize);
                if (!QrTestAllPixels(bitmap, module, symbol.Dark(row, column) ? QrTestBlack : QrTestWhite))
                    ++wrongModules;
            }
        EXPECT_EQ(wrongModules, 0);
    }
}

TEST(DEDUzEvarSuite, bitmapDecodesBackToItsText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString texts[] = {
        "CLI0001",                                          // alphanumeric
        "FOR000123",
        "12345678901234567890",                             // numeric
        "Cliente Rossi & C. s.n.c. - via Roma, 1",          // mixed case: 8-bit
        QString::fromUtf8("Società Cooperativa Città Sant'Angelo €"), // beyond ASCII
        QString("IT60X0542811101000000123456 ").repeated(20).trimmed(), // a large symbol
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QImage bitmap = CreaBitmapQR(text, 4);
        ASSERT_FALSE(bitmap.isNull());
        EXPECT_EQ(QrTestDecode(bitmap, folder.path()), text);
    }
}

TEST(DEDUzEvarSuite, textThatCannotBeEncodedGivesANullBitmap)
{
    EXPECT_TRUE(CreaBitmapQR("", 10).isNull());
    EXPECT_TRUE(CreaBitmapQR(QString(8000, 'A'), 10).isNull()); // more than the largest symbol holds
}

#include "platform/format/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252Suite, encodesAndDecodesTheWindowsCharacters)
{
    struct Case {
        const char* text;  // UTF-8
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Rossi & C. s.r.l.", "Rossi & C. s.r.l."},
        {"€ 12,50", "\x80 12,50"},
        {"l´ordine", "l\xB4ordine"},
        {"àèéìòù ÀÈÉÌÒÙ", "\xE0\xE8\xE9\xEC\xF2\xF9 \xC0\xC8\xC9\xCC\xD2\xD9"},
        {"“Né” – … ‘x’ • ™", "\x93N\xE9\x94 \x96 \x85 \x91x\x92 \x95 \x99"},
        {"ŠšŽžŒœŸƒ", "\x8A\x9A\x8E\x9E\x8C\x9C\x9F\x83"},
        {"°ñ ß ÿ", "\xB0\xF1 \xDF \xFF"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ToCp1252(text), c.bytes) << c.text;
        EXPECT_EQ(FromCp1252(c.bytes), text) << c.text;
    }
}

TEST(Cp1252Suite, unrepresentableCharactersBecomeOneQuestionMarkEach)
{
    struct Case {
        const char* text;  // UTF-8
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Ω", "?"},
        {"€ 5 ✓", "\x80 5 ?"},
        {"a😀b", "a?b"},  // one character outside the BMP, one mark
        {"ĉiŭ", "?i?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToCp1252(QString::fromUtf8(c.text)), c.bytes) << c.text;
    EXPECT_EQ(ToCp1252(QString(QChar(0xD800)) + "x"), "?x");  // a lone surrogate
}

// What a writer that must not turn a character into "?" is told the code
// page lacks: each such character once, in order; a "?" of the text is one.
TEST(Cp1252Suite, tellsTheCharactersItLacks)
{
    struct Case {
        const char* text; // UTF-8
        QStringList missing;
    };
    const Case cases[] = {
        {"città € “sì” ?", {}},
        {"Łódź ≥ Łeba", {"Ł", "ź", "≥"}},
        {"a😀b😀", {"😀"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cp1252Missing(QString::fromUtf8(c.text)), c.missing) << c.text;
    EXPECT_EQ(Cp1252Missing(QString(QChar(0xD800)) + "x"), QStringList({QString(QChar(0xD800))}));
}

TEST(Cp1252Suite, everyByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = FromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToCp1252(text), all);
    // The code page's undefined bytes stand for the control characters of the same code.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text[b].unicode(), b);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
}

/*
 * Converts between QString and Windows-1252 bytes through one table for 0x80 to 0x9F, searched
 * when encoding and indexed when decoding; codes outside that range are copied as they are.
 * Cp1252Missing uses the same encoder, so it lists just what ToCp1252 would replace.
 */
#include "platform/format/Cp1252.h"

#include <array>

namespace {

// Bytes 0x80-0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> Cp1252Specials = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

char Cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    // U+2019 stands at index 18, so it becomes 0x80 + 18 = 0x92.
    for (std::size_t i = 0; i < Cp1252Specials.size(); ++i)
        if (Cp1252Specials[i] == c)
            return char(0x80 + i);
    return '?';
}

} // namespace

QByteArray ToCp1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character, so it gives one '?'; a lone surrogate reaches
        // Cp1252Byte and gives one too.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += '?';
            ++i;
        } else {
            bytes += Cp1252Byte(c.unicode());
        }
    }
    return bytes;
}

QStringList Cp1252Missing(const QString& text)
{
    QStringList missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
        // The encoder's '?' also means failure, so a real question mark is told apart first.
        const bool representable = !pair && (character[0] == u'?' || Cp1252Byte(character[0].unicode()) != '?');
        if (!representable && !missing.contains(character))
            missing.append(character);
    }
    return missing;
}

QString FromCp1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text += b >= 0x80 && b < 0xA0 ? QChar(Cp1252Specials[b - 0x80]) : QChar(b);
    }
    return text;
}

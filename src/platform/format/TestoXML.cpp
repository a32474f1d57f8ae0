#include "platform/format/TestoXML.h"

#include "platform/format/Cp1252.h"

namespace {

const QString kCaratteriInvariati =
    QStringLiteral("qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890 ,.-;:_\\/()[]=!?^*-+@#|%{}'");

// The coding table lists characters by their byte in the Windows Western code
// page. A reference carries the Unicode code point: the byte value of € (128)
// or Š (138) would name a C1 control character, which no XML reader accepts.
bool InTabellaEntita(QChar c)
{
    const QByteArray byte = ToCp1252(QString(c));
    if (byte.size() != 1 || (byte[0] == '?' && c != u'?'))
        return false;
    const int b = static_cast<unsigned char>(byte[0]);
    switch (b) {
    case 33: case 34: case 36: case 38: case 39: case 60: case 62: case 96: case 126:
    case 128: case 138: case 140: case 142: case 152: case 153: case 154: case 156: case 158: case 159:
        return true;
    default:
        return (b >= 161 && b <= 163) || (b >= 165 && b <= 171) || (b >= 176 && b <= 254);
    }
}

}  // namespace

QString CodificaTestoXML(const QString& testo)
{
    QString t = testo;
    t.replace(QChar(0x00B4), u'\'');
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');

    QString risultato;
    risultato.reserve(t.size());
    for (const QChar c : t) {
        if (c.isLowSurrogate())
            continue;  // its high half already wrote the one "?" of the character
        if (kCaratteriInvariati.contains(c))
            risultato += c;
        else if (InTabellaEntita(c))
            risultato += QStringLiteral("&#%1;").arg(c.unicode());
        else
            risultato += u'?';
    }
    return risultato;
}

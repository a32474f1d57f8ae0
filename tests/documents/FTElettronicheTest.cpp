/*
 * Checks how CodificaTestoXML turns free text into plain ASCII for XML. A table of named cases is
 * run through the function, and each result is compared with the expected string.
 */
#include <gtest/gtest.h>

#include "documents/FTElettroniche.h"

namespace {

// nome is printed when a case fails, since the coded strings alone are hard to tell apart.
struct Caso {
    const char* nome;
    QString testo;
    QString atteso;
};

TEST(CodificaTestoXMLTest, CodesEveryKindOfCharacter)
{
    // Mapped characters become decimal references, others a single question mark. A line break in
    // any of its three forms becomes one space, so \r\n must not give two. The emoji takes two
    // UTF-16 units but yields one mark, so the text has to be read by code point.
    const Caso casi[] = {
        {"vuoto", QString(), QString()},
        {"accentate e e commerciale", QStringLiteral("Caffè & tè"), QStringLiteral("Caff&#232; &#38; t&#232;")},
        {"minore e maggiore", QStringLiteral("A<B>"), QStringLiteral("A&#60;B&#62;")},
        {"accento acuto come apostrofo", QStringLiteral("l´uomo"), QStringLiteral("l'uomo")},
        {"apostrofo ed esclamativo invariati", QStringLiteral("Sì! l'ho"), QStringLiteral("S&#236;! l'ho")},
        {"tabulazione", QStringLiteral("a\tb"), QStringLiteral("a?b")},
        {"spazio indivisibile", QStringLiteral("a\u00A0b"), QStringLiteral("a?b")},
        {"a capo", QStringLiteral("riga1\r\nriga2\rriga3\nfine"), QStringLiteral("riga1 riga2 riga3 fine")},
        {"virgolette dollaro accento grave tilde", QStringLiteral("\"$`~"), QStringLiteral("&#34;&#36;&#96;&#126;")},
        // Code points, not byte values of the code page: &#128; would be a C1 control.
        {"euro", QStringLiteral("10 €"), QStringLiteral("10 &#8364;")},
        {"lettere dell'Europa centrale", QStringLiteral("ŠŒŽšœžŸ™˜"),
         QStringLiteral("&#352;&#338;&#381;&#353;&#339;&#382;&#376;&#8482;&#732;")},
        {"fuori dalla tabella", QStringLiteral("€‚ƒ“Ж中😀"), QStringLiteral("&#8364;??????")},
        {"latin-1 ai limiti", QStringLiteral("¡¤°ÿ"), QStringLiteral("&#161;?&#176;?")},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(CodificaTestoXML(c.testo), c.atteso) << c.nome;
}

}  // namespace

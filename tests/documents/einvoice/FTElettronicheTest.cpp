/*
 * Checks the text coders, the code tables and the row bookkeeping of the invoice model by
 * comparing results in memory, with no file or schema involved. The text tests run tables of input
 * and expected output through CodificaTestoXML, TestoLatin1FTE and TestoAsciiFTE; the first two
 * are also tested chained, because an invoice text is brought to Latin-1 forms before it is coded.
 * The remaining tests pin the positions behind the official codes, the file name, and how
 * TFTE_Documento numbers its rows and collects their references to delivery notes, orders and
 * linked invoices.
 */
#include <gtest/gtest.h>

#include "documents/einvoice/FTElettroniche.h"

namespace {

// One row of a text table: nome is printed when the comparison fails, testo goes in and atteso
// must come out. The later unnamed namespace can use it too, since all unnamed namespaces of one
// source file are the same.
struct Caso {
    const char* nome;
    QString testo;
    QString atteso;
};

// Markup signs and accented letters become decimal references. What has no code becomes a "?", and
// that includes the tab, the no-break space and also ¤ and ÿ, although these belong to Latin-1. A
// line break gives one space whichever way it is written, and \r\n counts as one break, not two.
TEST(CodificaTestoXMLTest, CodesEveryKindOfCharacter)
{
    // In the row "fuori dalla tabella" the emoji takes two UTF-16 units but must give a single
    // "?": six characters follow the euro sign, so six marks are expected.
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

namespace {

TEST(CodificaTestoXMLTest, InvoiceTextsBecomeLatin1FormsFirst)
{
    EXPECT_EQ(TestoLatin1FTE(QStringLiteral("10 € “ok” ‘a’ – — … Œuvre Škoda")),
        QStringLiteral("10 EUR \"ok\" 'a' - - ... OEuvre Skoda"));
    // Coded alone, the euro sign would be &#8364;. After TestoLatin1FTE it is already the word
    // EUR, so the coding finds nothing to replace.
    EXPECT_EQ(CodificaTestoXML(TestoLatin1FTE(QStringLiteral("Prezzo € 5"))), QStringLiteral("Prezzo EUR 5"));
    // What the coding cannot carry takes its plain form, never a "?".
    const Caso casi[] = {
        {"latin-1 invariato", QStringLiteral("Straße Dell´Acqua Ærø Caffè ¡¿"), QStringLiteral("Straße Dell´Acqua Ærø Caffè ¡¿")},
        {"europa centrale", QStringLiteral("Łódź Đakovo Őrség Čapek"), QStringLiteral("Lódz Dakovo Orség Capek")},
        {"spazi e tabulazione", QStringLiteral("a\u00A0b\tc\u2003d"), QStringLiteral("a b c d")},
        {"a capo lasciati alla codifica", QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {"segni fuori tabella", QStringLiteral("ÿ ® ¬ ¤x\u00AD"), QStringLiteral("y (R) - x")},
        {"altri alfabeti in lettere latine", QStringLiteral("AЖ中😀B"), QStringLiteral("AZ zhongB")},
        {"cirillico", QStringLiteral("Иван Петров, Москва"), QStringLiteral("Ivan Petrov, Moskva")},
        {"greco accanto al latino", QStringLiteral("Società Αθήνα Ε.Π.Ε."), QStringLiteral("Società Athena E.P.E.")},
    };
    // In "segni fuori tabella" ÿ becomes y, ® becomes (R) and ¬ a hyphen, while ¤ and the soft
    // hyphen vanish. Line breaks pass through here because the coding turns them into spaces
    // later.
    for (const Caso& c : casi) {
        EXPECT_EQ(TestoLatin1FTE(c.testo), c.atteso) << c.nome;
        // The input must have no "?" of its own, otherwise one in the coded text would not prove a
        // lost character; a table row that breaks this rule fails here as well.
        EXPECT_FALSE(CodificaTestoXML(TestoLatin1FTE(c.testo)).contains(u'?') || c.testo.contains(u'?')) << c.nome;
    }
}

// The bank files and the ASCII fields of the invoice: every character takes
// its plain form, none becomes a "?" that was not in the text.
TEST(TestoAsciiFTETest, LettersAndSignsTakeTheirPlainForms)
{
    // Stricter than TestoLatin1FTE: ´ and ß survive there but become ' and ss here. An ideograph
    // is set apart by a space and an emoji is dropped, so A, Ж, 中, emoji, B gives "AZ zhongB".
    const Caso casi[] = {
        {"ascii invariato", QStringLiteral("Rossi & C. s.n.c. 100% [a-z] ?!"), QStringLiteral("Rossi & C. s.n.c. 100% [a-z] ?!")},
        {"apostrofo del database", QStringLiteral("Ferramenta Dell\u00B4Acqua"), QStringLiteral("Ferramenta Dell'Acqua")},
        {"apostrofi tipografici", QStringLiteral("dell\u2019Emilia sull\u2018Argine \u201ADa\u201B l\u02BCa"),
            QStringLiteral("dell'Emilia sull'Argine 'Da' l'a")},
        {"virgolette", QStringLiteral("\u201CBar\u201D \u201EZum\u201F \u00ABChez\u00BB"), QStringLiteral("\"Bar\" \"Zum\" \"Chez\"")},
        {"esse tedesca", QStringLiteral("Hauptstra\u00DFe GRO\u1E9EE"), QStringLiteral("Hauptstrasse GROSSE")},
        {"legature", QStringLiteral("\u00C6r\u00F8 \u00E6ther \u0152uvre c\u0153ur \uFB01ne"),
            QStringLiteral("AEro aether OEuvre coeur fine")},
        {"lettere barrate", QStringLiteral("\u00D8resund \u0110akovo \u0111ak \u0141\u00F3d\u017A \u0142\u0105ka \u0126amrun \u0127"),
            QStringLiteral("Oresund Dakovo dak Lodz laka Hamrun h")},
        {"islandese e turco", QStringLiteral("\u00DE\u00F3r \u00D0\u00F0 \u00FEa Diyarbak\u0131r"), QStringLiteral("THor Dd tha Diyarbakir")},
        {"accenti", QStringLiteral("Citt\u00E0 Perch\u00E9 S\u00E3o \u00DCnic\u0219 \u0218t\u0103 \u0164"),
            QStringLiteral("Citta Perche Sao Unics Sta T")},
        {"accenti gia scomposti", QStringLiteral("Pe\u0301rez"), QStringLiteral("Perez")},
        {"segni", QStringLiteral("10 \u20AC \u2013 5\u00B0 3\u00D72 \u00BD \u2026 \u2122 \u00A9"),
            QStringLiteral("10 EUR - 5o 3x2 1/2 ... TM (C)")},
        {"spazi", QStringLiteral("a\u00A0b\u202Fc\u2003d"), QStringLiteral("a b c d")},
        {"spagnolo", QStringLiteral("\u00BFQu\u00E9? \u00A1Ol\u00E9!"), QStringLiteral("Que? Ole!")},
        {"altri alfabeti in lettere latine", QStringLiteral("A\u0416\u4E2D\U0001F600B\u00AD"), QStringLiteral("AZ zhongB")},
        {"cirillico", QStringLiteral("\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432"), QStringLiteral("Ivan Petrov")},
        {"greco", QStringLiteral("\u0399\u03C9\u03AC\u03BD\u03BD\u03B7\u03C2 \u03A0\u03B1\u03C0\u03B1\u03B4\u03CC\u03C0\u03BF\u03C5\u03BB\u03BF\u03C2"),
            QStringLiteral("Ioannes Papadopoulos")},
        {"senza forma piana", QStringLiteral("A\U0001F600B"), QStringLiteral("AB")},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(TestoAsciiFTE(c.testo), c.atteso) << c.nome;
}

TEST(FTElettronicheTest, CodeTablesBothWays)
{
    // The number is a position in a table, not computed from the digits: N2 is 2 but N2.1 is 8 and
    // N6.9 is 24. An unknown code gives 0 and a position outside the table gives an empty text,
    // hence the tries with 25 and 0.
    EXPECT_EQ(NaturaDaCodice("N2"), 2);
    EXPECT_EQ(NaturaDaCodice("N2.1"), 8);
    EXPECT_EQ(NaturaDaCodice("N6.9"), 24);
    EXPECT_EQ(NaturaDaCodice("N8"), 0);
    EXPECT_EQ(NaturaACodice(14), "N3.5");
    EXPECT_EQ(NaturaACodice(25), "");
    EXPECT_EQ(NaturaACodice(0), "");
    EXPECT_EQ(RegimeFiscaleDaCodice("RF01"), 1);
    // RF03 has no entry, so later codes sit one position lower: RF04 is 3 and RF19 is 18.
    EXPECT_EQ(RegimeFiscaleDaCodice("RF03"), 0);
    EXPECT_EQ(RegimeFiscaleDaCodice("RF04"), 3);
    EXPECT_EQ(RegimeFiscaleDaCodice("RF19"), 18);
    EXPECT_EQ(EsigibilitaIVADaCodice("S"), 3);
    EXPECT_EQ(CondizioniPagamentoDaCodice("TP03"), 3);
    EXPECT_EQ(ModalitaPagamentoDaCodice("MP05"), 5);
    EXPECT_EQ(ModalitaPagamentoDaCodice("MP22"), 22);
    EXPECT_EQ(ModalitaPagamentoDaCodice("MP23"), 0);
    EXPECT_EQ(TipoRitenutaDaCodice("RT02"), 2);
    EXPECT_EQ(TipoRitenutaACodice(1), "RT01");
    EXPECT_EQ(CausalePagamentoDaCodice("A"), 1);
    EXPECT_EQ(CausalePagamentoDaCodice("V1"), 26);
    EXPECT_EQ(CausalePagamentoACodice(23), "L1");
    EXPECT_EQ(TipoCassaACodice(7), "TC07");
    EXPECT_EQ(TipoCassaACodice(23), "");
    EXPECT_EQ(TipoDocumentoACodice(4), "TD04");
    // Position and code number part company here: TD20 is 10 and TD16 is 11.
    EXPECT_EQ(TipoDocumentoACodice(10), "TD20");
    EXPECT_EQ(TipoDocumentoDaCodice("TD16"), 11);
    EXPECT_EQ(CausalePagamentoDaCodice(""), 0);
}

TEST(FTElettronicheTest, EuropeanUnionCountries)
{
    EXPECT_TRUE(PaeseUE("IT"));
    // Greece is accepted under both GR and EL. Case matters, so the lower case "it" is refused.
    EXPECT_TRUE(PaeseUE("GR"));
    EXPECT_TRUE(PaeseUE("EL"));
    EXPECT_FALSE(PaeseUE("it"));
    EXPECT_FALSE(PaeseUE("US"));
    EXPECT_FALSE(PaeseUE("GB"));
    EXPECT_FALSE(PaeseUE(""));
}

TEST(FTElettronicheTest, FileNames)
{
    // The number is padded to five digits but never cut: 42 gives 00042, while 123456 keeps its
    // six digits.
    EXPECT_EQ(NomeFileFTE("01234567890", 42), "IT01234567890_00042DEZ.xml");
    EXPECT_EQ(NomeFileFTE("01234567890", 123456), "IT01234567890_123456DEZ.xml");
    EXPECT_EQ(NomeFileFTE("RSSMRA80A01H501U", 0), "ITRSSMRA80A01H501U_00000DEZ.xml");
}

// Builds a row that refers at most to a delivery note. With linea left at 0 the document assigns
// the line number itself.
TFTE_Riga RigaDi(const QString& ddt, const QDate& data, int linea = 0)
{
    TFTE_Riga riga;
    riga.NumeroLinea = linea;
    riga.Descrizione = QStringLiteral("Articolo");
    riga.NumeroDDT = ddt;
    riga.DataDDT = data;
    return riga;
}

TEST(FTElettronicheTest, RowsNumberThemselvesAndGroupTheirReferences)
{
    TFTE_Documento documento;
    const QDate marzo(2024, 3, 1);
    for (int i = 0; i < 3; ++i)
        documento.AggiungiRiga(RigaDi("12", marzo));
    // This row brings its own number, 12, which is kept, and has no delivery note, so it adds no
    // reference. The next row becomes 5, its position in the document, not 13.
    documento.AggiungiRiga(RigaDi("", {}, 12));
    documento.AggiungiRiga(RigaDi("13", marzo));
    ASSERT_EQ(documento.NumeroRighe(), 5);
    EXPECT_EQ(documento.Riga(3).NumeroLinea, 12);
    EXPECT_EQ(documento.Riga(4).NumeroLinea, 5);
    ASSERT_EQ(documento.DatiDDT.size(), 2);
    EXPECT_EQ(documento.DatiDDT[0].RiferimentoNumeroLinea, (QList<int>{1, 2, 3}));
    EXPECT_EQ(documento.DatiDDT[1].RiferimentoNumeroLinea, QList<int>{5});

    TFTE_Riga ordine1 = RigaDi("", {});
    ordine1.NumeroOrdine = "A1";
    ordine1.DataOrdine = QDate(2024, 1, 5);
    ordine1.CodiceCIG = "CIG1";
    // Same order number but another date: it must count as a separate order, since number and date
    // together tell the entries apart.
    TFTE_Riga ordine2 = ordine1;
    ordine2.DataOrdine = QDate(2024, 1, 6);
    TFTE_Riga fattura = RigaDi("", {});
    fattura.NumeroFatturaCollegata = "F7";
    fattura.DataFatturaCollegata = QDate(2023, 12, 1);
    fattura.CodiceCIG = "ignorato";
    documento.ImpostaRighe({ordine1, ordine2, fattura, ordine1});
    EXPECT_TRUE(documento.DatiDDT.isEmpty());
    ASSERT_EQ(documento.DatiOrdineAcquisto.size(), 2);
    EXPECT_EQ(documento.DatiOrdineAcquisto[0].RiferimentoNumeroLinea, (QList<int>{1, 4}));
    EXPECT_EQ(documento.DatiOrdineAcquisto[0].CodiceCIG, "CIG1");
    ASSERT_EQ(documento.DatiFattureCollegate.size(), 1);
    // The CIG of a row goes into its order reference but not into the linked invoice.
    EXPECT_EQ(documento.DatiFattureCollegate[0].CodiceCIG, "");

    documento.Numero = "1";
    documento.CodiceIVACassa = 4;
    documento.Svuota();
    EXPECT_EQ(documento.NumeroRighe(), 0);
    EXPECT_TRUE(documento.DatiOrdineAcquisto.isEmpty());
    EXPECT_EQ(documento.Numero, "");
    // The empty value of this field is -1, not 0, so Svuota must not merely zero everything.
    EXPECT_EQ(documento.CodiceIVACassa, -1);
}

}  // namespace

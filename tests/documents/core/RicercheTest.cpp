/*
 * Seeds rows and settings in the test database, then checks what the document module's lookups
 * answer: stored texts, line defaults, warehouses, printers, agents, discounts and charges. Each
 * test writes its data before the call it checks, because the answers come from those tables and
 * settings. The cases pair a normal key with missing, empty or malformed ones, and so fix which
 * neutral answer callers get: an empty string, "0", 0 or an exception. The printer tests depend on
 * a test CUPS server instead of on rows.
 */
#include <QDate>

#include "documents/DocumentiFixture.h"
#include "session/Utilita.h"
#include "support/CupsServer.h"

namespace {

using RicercheTest = DocumentiTest;

TEST_F(RicercheTest, ImpostazioniDelModulo)
{
    // The apostrophe is stored as the acute accent U+00B4, so the text read back differs from the
    // one passed in.
    EXPECT_TRUE(Doc().SettaValoreTabX("DocNota", "l'ordine", false));
    EXPECT_EQ(Doc().ValoreTabX("DocNota", false), QString("l") + QChar(0xB4) + "ordine");
    EXPECT_TRUE(Doc().SettaValoreMTabX("DocMemo", "riga 1\nriga 2", true));
    EXPECT_EQ(Doc().ValoreMTabX("DocMemo", true), "riga 1\nriga 2");
    // The memo was written with true as the last argument, yet reading with false finds the same
    // text.
    EXPECT_EQ(Doc().ValoreMTabX("DocMemo", false), "riga 1\nriga 2");
    EXPECT_EQ(Doc().ValoreTabX("Assente", false), "");
    // Reading the column directly shows that the replacement is in the stored text and not made on
    // reading.
    EXPECT_EQ(Leggi("SELECT TESTO FROM TABX WHERE NOME='DocNota'").toString(), QString("l") + QChar(0xB4) + "ordine");
}

TEST_F(RicercheTest, TipoDocumentoPredefinitoDellaLinea)
{
    // The doubled quote is SQL escaping: the stored name is W'1, and the lookup gets it with its
    // single apostrophe.
    Scrivi("INSERT INTO LINEE (NOME, TIPODOCDEF) VALUES ('W''1', 'OW')");
    EXPECT_EQ(Doc().TipoDocDefaultLinea("W'1"), "OW");
    EXPECT_EQ(Doc().TipoDocDefaultLinea("W2"), "");
    EXPECT_EQ(Doc().TipoDocDefaultLinea(""), "");
}

TEST_F(RicercheTest, ProceduraEsternaSoloSeAbilitata)
{
    // The names of the settings are a fixed part, then the procedure "StampaFT", then the type "1"
    // or "2".
    Impostazione("ChiamateEsterneAbilitaStampaFT1", "1");
    Impostazione("ChiamateEsterneDLLStampaFT1", "Zide");
    Impostazione("ChiamateEsterneFunzioneStampaFT1", "Stampa");
    Impostazione("ChiamateEsterneAbilitaStampaFT2", "S");
    QString libreria = "x", funzione = "x", etichetta = "x";
    // Type 2 has "S" as its enabling value and no library: the call answers false, and libreria
    // keeps the "x" it came in with.
    EXPECT_FALSE(Doc().ProceduraEsternaPersonalizzata("StampaFT", "2", libreria, funzione, etichetta));
    EXPECT_EQ(libreria, "x");
    EXPECT_TRUE(Doc().ProceduraEsternaPersonalizzata("StampaFT", "1", libreria, funzione, etichetta));
    EXPECT_EQ(libreria, "Zide");
    EXPECT_EQ(funzione, "Stampa");
    // No label is set for this procedure, so a successful call empties etichetta instead of
    // leaving the old "x".
    EXPECT_EQ(etichetta, "");
}

TEST_F(RicercheTest, DicituraLetteraDIntento)
{
    // The customer has our number, 7, but no date for it, which leaves a gap in the composed text.
    Scrivi("INSERT INTO CLIENTI (CODICE, NUMPROTLETTESIVA, DATALETTESIVA, NUMPROTINTLETTESIVA) VALUES ('C''1', '12', :D, '7')",
        {QDate(2026, 1, 20)});
    Scrivi("INSERT INTO TABX (CODICE, NOME, MEMO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'TestoEsenzione', "
           "'Lettera VSNR del VSDATA (NSNR del NSDATA), prot. NRPROTAGEN del DATAPROTAGEN')");
    // VSNR and VSDATA become 12 and 20/01/2026, NSNR becomes 7 and NSDATA nothing, hence "7 del
    // )". The last two placeholders take the arguments of the call.
    EXPECT_EQ(Doc().ComponiDicituraLettEs("C'1", "AE9", "02/02/2026"),
        "Lettera 12 del 20/01/2026 (7 del ), prot. AE9 del 02/02/2026");
    // An unknown customer gives no text at all, not the template with its placeholders emptied.
    EXPECT_EQ(Doc().ComponiDicituraLettEs("ASSENTE", "AE9", ""), "");
}

TEST_F(RicercheTest, MagazzinoDellaLinea)
{
    // W1 is tied to warehouse 2 and W2 to none; order 5 belongs to W1, so its warehouse can be
    // reached through the order alone.
    Scrivi("INSERT INTO LINEE (NOME, MAGAZZINOCOLLEGATO) VALUES ('W1', 2)");
    Scrivi("INSERT INTO LINEE (NOME) VALUES ('W2')");
    Scrivi("INSERT INTO ORDC (ID, LINEA) VALUES (5, 'W1')");
    EXPECT_EQ(Doc().MagazzinoLinea("W1", "ORDC", ""), "2");
    // With no line given, the line is taken from the row of the named table with this ID: order 5,
    // line W1, warehouse 2.
    EXPECT_EQ(Doc().MagazzinoLinea("", "ORDC", "5"), "2");
    EXPECT_EQ(Doc().MagazzinoLinea("W2", "ORDC", ""), "0"); // the current warehouse
    // Neither a line nor an existing order: the answer is empty, unlike the "0" of a line without
    // a warehouse.
    EXPECT_EQ(Doc().MagazzinoLinea("", "ORDC", "6"), "");
    // An ID that is not a plain number finds nothing, even though it begins with the existing 5.
    EXPECT_EQ(Doc().MagazzinoLinea("", "ORDC", "5 OR 1=1"), "");
    EXPECT_EQ(Doc().MagazzinoLineaLabel("W1", "ORDC", ""), "MAGAZZINO: 2 (COLLEGATO ALLA LINEA)");
    // W9 is not in LINEE and is labelled with the current warehouse, while an order that is not
    // found gives no label.
    EXPECT_EQ(Doc().MagazzinoLineaLabel("W9", "ORDC", ""), "MAGAZZINO: 0 (MAGAZZINO CORRENTE)");
    EXPECT_EQ(Doc().MagazzinoLineaLabel("", "ORDC", "6"), "");
    // The table name is part of the query, so anything but a plain name raises EAvviso instead of
    // giving an empty answer.
    EXPECT_THROW(Doc().MagazzinoLinea("", "ORDC WHERE 1=1; --", "5"), EAvviso);
}

// A device text names an installed printer: its name, its driver and its
// port, joined by commas, in any letter case.
TEST_F(RicercheTest, StampanteInstallata)
{
    TestCupsServer cups;
    ASSERT_EQ(cups.Error(), "");
    ASSERT_TRUE(cups.AddQueue("Etichette"));
    ASSERT_TRUE(cups.AddQueue("Ufficio"));
    // The port is the queue's own device URI, asked of the test server, so the text matches what
    // the server reports.
    const QString dispositivo = "Etichette,Local Raw Printer," + cups.DeviceUri("Etichette");
    EXPECT_TRUE(Doc().VerificaEsistenzaStampante(dispositivo));
    EXPECT_TRUE(Doc().VerificaEsistenzaStampante(dispositivo.toUpper()));
    EXPECT_TRUE(Doc().VerificaEsistenzaStampante("ufficio,local raw printer," + cups.DeviceUri("Ufficio")));
    EXPECT_FALSE(Doc().VerificaEsistenzaStampante("Etichette"));
    // All three parts must belong to one queue: here the name is of one installed printer and the
    // port of the other.
    EXPECT_FALSE(Doc().VerificaEsistenzaStampante("Etichette,Local Raw Printer," + cups.DeviceUri("Ufficio")));
    EXPECT_FALSE(Doc().VerificaEsistenzaStampante("Magazzino,Local Raw Printer," + cups.DeviceUri("Magazzino")));
}

TEST_F(RicercheTest, SenzaServerDiStampaNessunaStampante)
{
    // Without a server the answer is a plain false, even for a text with all its three parts.
    TestCupsServer nessuno(false);
    EXPECT_FALSE(Doc().VerificaEsistenzaStampante("Etichette,Local Raw Printer,captura:/tmp/Etichette.prn"));
}

TEST_F(RicercheTest, UltimaAperturaDelMagazzino)
{
    // The opening with the higher ID has the older date, so the expected "2" shows that the date
    // decides and not the ID.
    Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 3, '2025-01-01')");
    Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 2, '2026-01-01')");
    EXPECT_EQ(Doc().AperturaMagazzino("1"), "2");
    EXPECT_EQ(Doc().AperturaMagazzino("4"), "0");
    EXPECT_EQ(Doc().AperturaMagazzino("1'"), "0");
}

TEST_F(RicercheTest, AgentePerClassificazioneEZona)
{
    // The article and the customer hold the descriptions 'Bici' and 'Nord', but CLASSZONAAGE is
    // keyed by the codes 3 and 'N'. The lookup has to go from description to code on both sides
    // before it finds agent 44.
    Scrivi("INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE) VALUES (3, 'Bici')");
    Scrivi("INSERT INTO ZONE (CODICE, DESCRIZIONE) VALUES ('N', 'Nord')");
    Scrivi("INSERT INTO ANAMAG (ID, CODICE, CLASSIFICAZIONE1) VALUES (1, 'A''1', 'Bici')");
    Scrivi("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CLASSIFICAZIONE1) VALUES (2, 'A''1', 'XL', 'Altro')");
    Scrivi("INSERT INTO CLIENTI (CODICE, ZONA) VALUES ('C1', 'Nord')");
    Scrivi("INSERT INTO CLIENTI (CODICE) VALUES ('C2')");
    Scrivi("INSERT INTO CLASSZONAAGE (CLASSIFICAZIONE, ZONA, AGENTE) VALUES (3, 'N', 44)");
    EXPECT_EQ(Doc().RicavaAgenteZona("A'1", "", "C1"), "44");
    // The extension selects the second article with the same code, whose class 'Altro' has no
    // agent.
    EXPECT_EQ(Doc().RicavaAgenteZona("A'1", "XL", "C1"), "");
    EXPECT_EQ(Doc().RicavaAgenteZona("A'1", "", "C2"), "");
    // This setting takes part in the lookup: with this text in it, the call that gave 44 above
    // throws.
    Doc().SettaValoreTabX("ClassificazionePerZonaAgente", "1 B ON 1=1 --", false);
    EXPECT_ANY_THROW(Doc().RicavaAgenteZona("A'1", "", "C1"));
}

TEST_F(RicercheTest, ScontiSpeseEProvvigioni)
{
    Scrivi("INSERT INTO PAGAMENT (CODICE, NUMERORATE, SPESEBANCARIE, PERCSCONTOSULPAGAMENTO) VALUES (1, 3, 2.5, 10)");
    Scrivi("INSERT INTO PAGAMENT (CODICE, SPESEBANCARIE, PERCSCONTOSULPAGAMENTO) VALUES (2, 2.5, 0.01)");
    Scrivi("INSERT INTO CLIENTI (CODICE, PERCSCONTO) VALUES ('C1', 5)");
    Scrivi("INSERT INTO AGENTI (CODICE, PROVVIGIONE) VALUES (4, 7.5)");
    // The charge counts once per instalment: 3 x 2.5 = 7.5. Payment 2 has no number of
    // instalments, so its charge is 0.
    EXPECT_DOUBLE_EQ(Doc().CalcolaSpeseBancarie("1"), 7.5);
    EXPECT_DOUBLE_EQ(Doc().CalcolaSpeseBancarie("2"), 0);
    EXPECT_DOUBLE_EQ(Doc().CalcolaSpeseBancarie("1'"), 0);
    // The discounts are applied one after the other and not added: 1 - 0.90 x 0.95 = 0.145, so
    // 14.5 and not 15.
    EXPECT_DOUBLE_EQ(Doc().CalcolaScontoPagamentoCliente("1", "C1", false), 14.5);
    // Compounding 0.01 with 5 would give 5.0095; the expected result is the customer's 5 alone.
    EXPECT_DOUBLE_EQ(Doc().CalcolaScontoPagamentoCliente("2", "C1", false), 5);
    EXPECT_DOUBLE_EQ(Doc().CalcolaScontoPagamentoCliente("", "C1", true), 0);
    EXPECT_DOUBLE_EQ(Doc().PercProvvigioneBaseAgente("4"), 7.5);
    EXPECT_DOUBLE_EQ(Doc().PercProvvigioneBaseAgente(""), 0);
    EXPECT_DOUBLE_EQ(Doc().PercProvvigioneBaseAgente("4 OR 1=1"), 0);
}

TEST_F(RicercheTest, ScontoClienteSecondoImpostazione)
{
    Scrivi("INSERT INTO CLIENTI (CODICE, PERCSCONTO) VALUES ('C1', 5)");
    // "1" gives 0 though escludi is false, and "2" gives 5 though it is true. With an empty
    // setting the argument decides, and "x" with true gives 0 as the empty one does.
    const struct {
        const char* impostazione;
        bool escludi;
        double atteso;
    } casi[] = {{"", false, 5}, {"", true, 0}, {"x", true, 0}, {"1", false, 0}, {"2", true, 5}, {"2", false, 5}};
    for (const auto& caso : casi) {
        Doc().SettaValoreTabX("ScontiDaClienteFattura", caso.impostazione, false);
        EXPECT_DOUBLE_EQ(Doc().DecodificaScontoCliente("C1", caso.escludi), caso.atteso) << caso.impostazione << caso.escludi;
    }
    // The last round leaves the setting at "2", which grants the discount, so the 0 here comes
    // from the unknown customer.
    EXPECT_DOUBLE_EQ(Doc().DecodificaScontoCliente("C9", false), 0);
}

} // namespace

#include <gtest/gtest.h>

#include "RigheFixture.h"
#include "support/ScriptedDialogs.h"

namespace {

// Article V1: sales price 10 with discounts 10 and 5, purchase price 6.5,
// VAT code 22.
class AgganciaArticoloTest : public RigheTest {
protected:
    void SetUp() override
    {
        RigheTest::SetUp();
        Exec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, UDM, CODIVA, SCONTO1, SCONTO2, SCONTO3, PREZZOACQUISTONETTO,"
             " PREZZOVENDITA) VALUES (1, 'V1', 'Vite M6', 'PZ', 22, 10, 5, 0, 6.5, 10)");
        Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA, PREZZOVENDITA)"
             " VALUES (2, 'V1', 'XL', 'Vite M6 lunga', 'PZ', 4, 12)");
    }

    bool Aggancia(const QString& codice, const QString& estensione, const char* tipo, const QString& codIva = {},
        const QString& agente = {}, const QString& cliente = {})
    {
        return Doc().AgganciaArticolo(codice, estensione, tipo, cliente, "15/03/2025", false, righe, editCodice, codIva, agente);
    }
};

TEST_F(AgganciaArticoloTest, RigaCompilataDallArticolo)
{
    const struct {
        const char* tipo;
        const char* estensione;
        const char* codIva;
        const char* descrizione;
        double prezzo, sconto1, sconto2;
        int codiceIva;
        double importo;
    } casi[] = {
        // 3 × 10 less 10% then 5%: combined 14.5%, 25.65.
        {"C", "", "", "Vite M6", 10, 10, 5, 22, 25.65},
        {"D", "", "10", "Vite M6", 10, 10, 5, 10, 25.65},
        // The supplier side takes the purchase price and leaves the row's discounts alone.
        {"F", "", "", "Vite M6", 6.5, 7, 0, 22, 18.14},
        {"C", "XL", "", "Vite M6 lunga", 12, 0, 0, 4, 36},
    };
    for (const auto& caso : casi) {
        NuovaRiga("V1", {{"QUANTITAINCIFRE", 3}, {"SCONTO", 7}, {"SCONTO2", 0}, {"SCONTO3", 0}});
        ASSERT_TRUE(Aggancia("V1", caso.estensione, caso.tipo, caso.codIva)) << caso.tipo;
        EXPECT_EQ(Campo("DESCRIZIONE").toString(), caso.descrizione) << caso.tipo;
        EXPECT_EQ(Campo("UDM").toString(), "PZ");
        EXPECT_DOUBLE_EQ(Campo("PREZZOUNITARIO").toDouble(), caso.prezzo) << caso.tipo;
        EXPECT_DOUBLE_EQ(Campo("SCONTO").toDouble(), caso.sconto1) << caso.tipo;
        EXPECT_DOUBLE_EQ(Campo("SCONTO2").toDouble(), caso.sconto2) << caso.tipo;
        EXPECT_EQ(Campo("CODIVA").toInt(), caso.codiceIva) << caso.tipo;
        EXPECT_DOUBLE_EQ(Campo("IMPORTO").toDouble(), caso.importo) << caso.tipo;
        EXPECT_EQ(righe.GetState(), EditableDataSet::State::Insert);
        righe.Post();
    }
    EXPECT_EQ(righe.RecordCount(), 4);
}

TEST_F(AgganciaArticoloTest, EditDelCodiceInSolaLetturaNonCambiaNulla)
{
    NuovaRiga("V1", {{"QUANTITAINCIFRE", 2}});
    editCodice.setReadOnly(true);
    EXPECT_TRUE(Aggancia("V1", "", "C"));
    EXPECT_TRUE(Campo("DESCRIZIONE").isNull());
    EXPECT_TRUE(Campo("IMPORTO").isNull());
    EXPECT_TRUE(Aggancia("", "", "C"));
}

TEST_F(AgganciaArticoloTest, QuantitaUnoAutomatica)
{
    Impostazione("Qta1Auto", "1");
    NuovaRiga("V1", {{"QUANTITAINCIFRE", 5}});
    righe.Post();
    ASSERT_TRUE(Aggancia("V1", "", "D"));
    EXPECT_EQ(righe.GetState(), EditableDataSet::State::Edit);
    EXPECT_DOUBLE_EQ(Campo("QUANTITAINCIFRE").toDouble(), 1);
    EXPECT_DOUBLE_EQ(Campo("IMPORTO").toDouble(), 8.55);
}

// The customer's price procedure gives the price, the discounts and the
// commission; a commission of 0.01 is no commission.
TEST_F(AgganciaArticoloTest, ProvvigioneEAgenteSulLatoCliente)
{
    Impostazione("DocAbilitaFasce", "1");
    Exec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, PREZZOVENDITA) VALUES (3, 'V2', 'Dado M6', 22, 10)");
    Exec("INSERT INTO CLIENTI (CODICE, TIPOPREZZO) VALUES ('K1', 3)");
    Exec("INSERT INTO CONDIZIONIPREZZO (ID, FASCIA, CODICEARTICOLO, PREZZO, SCONTO1, PROVVIGIONE)"
         " VALUES (1, '3', 'V1', 8, 5, 3.5)");
    Exec("INSERT INTO CONDIZIONIPREZZO (ID, FASCIA, CODICEARTICOLO, PREZZO, SCONTO1, PROVVIGIONE)"
         " VALUES (2, '3', 'V2', 8, 5, 0.01)");
    const struct {
        const char* articolo;
        int tag;
        const char* agenteRiga;
        double provvigione;
        const char* agente;
    } casi[] = {
        {"V1", 1, "", 3.5, "12"},
        {"V2", 1, "", 2, "12"},
        {"V1", 0, "", 3.5, ""},
        {"V1", 1, "40", 3.5, "40"},
    };
    for (const auto& caso : casi) {
        righe.Tag = caso.tag;
        NuovaRiga(caso.articolo, {{"QUANTITAINCIFRE", 2}, {"PERCPROVVIGIONE", 2}, {"AGENTE", caso.agenteRiga}});
        ASSERT_TRUE(Aggancia(caso.articolo, "", "C", {}, "12", "K1"));
        EXPECT_DOUBLE_EQ(Campo("PREZZOUNITARIO").toDouble(), 8);
        EXPECT_DOUBLE_EQ(Campo("SCONTO").toDouble(), 5);
        EXPECT_NEAR(Campo("IMPORTO").toDouble(), 15.2, 1e-9);
        EXPECT_DOUBLE_EQ(Campo("PERCPROVVIGIONE").toDouble(), caso.provvigione) << caso.articolo;
        EXPECT_EQ(Campo("AGENTE").toString(), caso.agente) << caso.tag << caso.agenteRiga;
        righe.Cancel();
    }
}

TEST_F(AgganciaArticoloTest, ArticoloInesistente)
{
    NuovaRiga("NO", {{"ESTENSIONECODICE", "XL"}});
    {
        ScriptedDialogs dialogs;
        EXPECT_FALSE(Aggancia("NO", "XL", "C"));
        EXPECT_TRUE(dialogs.Shown().isEmpty());
        EXPECT_EQ(Campo("CODICEARTICOLO").toString(), "NO");
    }
    Impostazione("ControlloTestoDoc1", "1");
    NuovaChiamata();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Articolo inesistente", MessageKind::Warning);
    EXPECT_FALSE(Aggancia("NO", "XL", "C"));
    EXPECT_TRUE(Campo("CODICEARTICOLO").isNull());
    EXPECT_TRUE(Campo("ESTENSIONECODICE").isNull());
    EXPECT_TRUE(Campo("DESCRIZIONE").isNull());
}

} // namespace

#include <gtest/gtest.h>

#include "documents/core/ProduzioniFixture.h"
#include "session/Utilita.h"

namespace {

struct RigheTipo {
    const char* tipo;
    const char* tabella;
    const char* chiave;
    const char* quantita;
};

void PrintTo(const RigheTipo& righe, std::ostream* os)
{
    *os << righe.tipo;
}

// Production 1, launch 10, made for row 3 of document 40 of the line "LC".
class ComandaProduzioneTest : public ProduzioniTest {
protected:
    void SetUp() override
    {
        ProduzioniTest::SetUp();
        Impostazione("CausaleScaricoProduzione", "SP");
        Impostazione("CausaleCaricoProduzione", "CP");
    }

    // The production-order row of article PROD (serial SR) with its note;
    // a line type without rows table gets no row.
    void Comanda(const RigheTipo& righe, const QString& note, double quantita)
    {
        Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('LC', :T)", {righe.tipo});
        TestataProduzione(1, "2026-02-01", "LC", 40);
        if (*righe.tabella)
            Scrivi(QString("INSERT INTO %1 (%2, NRIGA, CODICEARTICOLO, SERIALE, NOTE, %3) VALUES (40, 3, 'PROD', 'SR', :N, :Q)")
                       .arg(righe.tabella, righe.chiave, righe.quantita),
                {note, quantita});
    }

    // Product P1 of article PROD from material S1 (article M1, 5 a piece,
    // 2 pieces) and labour L1 (8, once); with its loading movement or not.
    void LancioUnProdotto(bool movimentoProdotto = true)
    {
        Prodotto(1, 10, "P1", "PROD", 3);
        if (movimentoProdotto)
            MovimentoProduzione("CP", 1, "PROD", "P1", 0);
        Materia(1, 10, "S1", "M1", 5, 2);
        MovimentoProduzione("SP", 1, "M1", "S1", 5);
        Lavorazione(1, 10, "L1", 8, 1);
    }

    void Svuota()
    {
        for (const char* tabella : {"LINEE", "STOPRODUZ", "RSTOPRODUZ", "STOPRODUZMATER", "STOPRODUZLAV", "MOVMAG", "SERIALI",
                 "PROGMAG", "RIGHEORDC"})
            Scrivi(QString("DELETE FROM %1").arg(tabella));
    }

    double Lavoro(const char* codice) { return Valore("SELECT VALORE FROM STOPRODUZLAV WHERE CODICELAV=:K", codice); }
    double MateriaS1() { return Valore("SELECT VALORE FROM STOPRODUZMATER WHERE SERIALE=:K", "S1"); }
    double ValoreProdotto(const char* seriale)
    {
        return Valore("SELECT VALORE_UNITARIO_DA_COMANDA FROM RSTOPRODUZ WHERE SERIALE=:K", seriale);
    }
    double ValoreSeriale(const char* seriale) { return Valore("SELECT VALORE_INIZIALE FROM SERIALI WHERE SERIALE=:K", seriale); }
    double PrezzoMovimento(const char* seriale) { return Valore("SELECT PREZZO FROM MOVMAG WHERE NUMEROSERIALE=:K", seriale); }
    int Progressivi(const char* articolo)
    {
        return Leggi("SELECT COUNT(*) FROM PROGMAG WHERE MAGAZZINO=1 AND IDAPERTURA=5 AND CODICE=:K", {articolo}).toInt();
    }
};

const RigheTipo tipiRighe[] = {
    {"FT", "RIGHE", "CODICEFATTURA", "QUANTITA"},
    {"FCAR", "RIGHEFATTURECAR", "CODICEFATTURA", "QUANTITA"},
    {"DDT", "RIGHEDDT", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
    {"DCAR", "RIGHEDDTCAR", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
    {"ORDC", "RIGHEORDC", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
    {"ORDF", "RIGHEORDF", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
    {"CORR", "RCORRISP", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
};
const RigheTipo& righeOrdC = tipiRighe[4];

class ComandaTipiLineaTest : public ComandaProduzioneTest, public ::testing::WithParamInterface<RigheTipo> {
};

// The note says S1 is worth 5,5 and used twice, L1 worth 10: one piece of
// the product is worth 10 × 1 + 5.5 × 2 = 21.
TEST_P(ComandaTipiLineaTest, TheLaunchTakesTheValuesOfItsNote)
{
    Comanda(GetParam(), "Telaio <ART:M1><SER:S1;5,5><Q UDM2:2> montato <LAV:L1;10>", 1);
    LancioUnProdotto();

    EXPECT_TRUE(Doc().StepCambioValoriSuComandaProduzione("P1"));
    EXPECT_DOUBLE_EQ(Lavoro("L1"), 10);
    EXPECT_DOUBLE_EQ(MateriaS1(), 5.5);
    EXPECT_DOUBLE_EQ(PrezzoMovimento("S1"), 5.5);
    EXPECT_DOUBLE_EQ(ValoreProdotto("P1"), 21);
    EXPECT_DOUBLE_EQ(ValoreSeriale("P1"), 21);
    EXPECT_DOUBLE_EQ(Valore("SELECT VALORE_TMP FROM SERIALI WHERE SERIALE=:K", "P1"), 21);
    EXPECT_DOUBLE_EQ(PrezzoMovimento("P1"), 21);
    EXPECT_EQ(Progressivi("M1"), 1);
    EXPECT_EQ(Progressivi("PROD"), 1);
}

INSTANTIATE_TEST_SUITE_P(Righe, ComandaTipiLineaTest, ::testing::ValuesIn(tipiRighe),
    [](const ::testing::TestParamInfo<RigheTipo>& info) { return std::string(info.param.tipo); });

TEST_F(ComandaProduzioneTest, NotesOfOneProduct)
{
    struct Caso {
        const char* nome;
        const char* note;
        bool cambiato;
        double lavoro, materia, prodotto;
    };
    const Caso casi[] = {
        {"a serial no launch produced", nullptr, false, 8, 5, 0},
        // The tag opened again before it closes ends the scan: S1 unread.
        {"a tag opened twice", "<LAV:L1;10><ART:M1<SER:S1;5,5>", true, 10, 5, 20},
        // One product is recomputed and written back whatever changed.
        {"labour and material as noted", "<ART:M1><SER:S1;5><Q UDM2:2><LAV:L1;8>", true, 8, 5, 18},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Comanda(righeOrdC, caso.note, 1);
        LancioUnProdotto();
        EXPECT_EQ(Doc().StepCambioValoriSuComandaProduzione(caso.note ? "P1" : "NESSUNO"), caso.cambiato);
        EXPECT_DOUBLE_EQ(Lavoro("L1"), caso.lavoro);
        EXPECT_DOUBLE_EQ(MateriaS1(), caso.materia);
        EXPECT_DOUBLE_EQ(ValoreProdotto("P1"), caso.prodotto);
        Svuota();
    }
}

TEST_F(ComandaProduzioneTest, FailuresStopBeforeAnyWrite)
{
    struct Caso {
        const char* nome;
        RigheTipo righe;
        double quantita;
        bool movimentoProdotto;
        const char* errore;
    };
    const Caso casi[] = {
        {"line type not supported", {"XX", "", "", ""}, 1, true,
            "La comanda collegata alla produzione 1 fa riferimento ad una linea di tipo \"XX\" non gestito"},
        {"line without type", {"", "", "", ""}, 1, true,
            "La comanda collegata alla produzione 1 fa riferimento ad una linea non codificata"},
        {"nothing produced", righeOrdC, 0, true,
            "Impossibile calcolare il valore del prodotto \"P1\" nella produzione 1: la quantità prodotta è zero"},
        {"product never loaded", righeOrdC, 1, false, "La produzione 1 presenta un'irregolarità nei movimenti"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Comanda(caso.righe, "<ART:M1><SER:S1;5,5><LAV:L1;10>", caso.quantita);
        LancioUnProdotto(caso.movimentoProdotto);
        try {
            Doc().StepCambioValoriSuComandaProduzione("P1");
            ADD_FAILURE() << "no error";
        } catch (const EAvviso& avviso) {
            EXPECT_EQ(avviso.Message(), caso.errore);
        }
        EXPECT_DOUBLE_EQ(Lavoro("L1"), 8);
        EXPECT_DOUBLE_EQ(MateriaS1(), 5);
        EXPECT_DOUBLE_EQ(PrezzoMovimento("S1"), 5);
        EXPECT_EQ(Progressivi("PROD"), 0);
        Svuota();
    }
}

// The row is the raw material (serial SR, 5 a piece) and the note names the
// three products the launch made (PA at 10, PB, PC at 30) and the labour.
// The note states no value of the row's own serial: SR keeps its own.
TEST_F(ComandaProduzioneTest, SeveralProductsTakeTheirFinishedProductTags)
{
    struct Caso {
        const char* nome;
        const char* valorePB;
        const char* valoreL1;
        bool cambiato;
        double prodottoPB, lavoro;
    };
    const Caso casi[] = {
        {"one product differs", "25", "8", true, 25, 8},
        {"labour alone", "20", "12,5", true, 20, 12.5},
        {"nothing differs", "20", "8", false, 20, 8},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Comanda(righeOrdC, QString("<FIN:PA;10><Q UDM2:1><FIN:PB;%1><FIN:PC;30><LAV:L1;%2>").arg(caso.valorePB, caso.valoreL1), 1);
        const char* prodotti[][2] = {{"A1", "PA"}, {"A2", "PB"}, {"A3", "PC"}};
        for (int i = 0; i < 3; ++i) {
            Prodotto(1, 10, prodotti[i][0], prodotti[i][1], 3, 10 * (i + 1));
            MovimentoProduzione("CP", 1, prodotti[i][1], prodotti[i][0], 10 * (i + 1));
        }
        Materia(1, 10, "SR", "PROD", 5, 1);
        MovimentoProduzione("SP", 1, "PROD", "SR", 5);
        Lavorazione(1, 10, "L1", 8, 1);

        EXPECT_EQ(Doc().StepCambioValoriSuComandaProduzione("A2"), caso.cambiato);
        EXPECT_DOUBLE_EQ(ValoreProdotto("A2"), caso.prodottoPB);
        EXPECT_DOUBLE_EQ(ValoreSeriale("A2"), caso.prodottoPB);
        EXPECT_DOUBLE_EQ(PrezzoMovimento("A2"), caso.prodottoPB);
        EXPECT_DOUBLE_EQ(ValoreProdotto("A1"), 10);
        EXPECT_DOUBLE_EQ(ValoreProdotto("A3"), 30);
        EXPECT_DOUBLE_EQ(Lavoro("L1"), caso.lavoro);
        EXPECT_DOUBLE_EQ(Valore("SELECT VALORE FROM STOPRODUZMATER WHERE SERIALE=:K", "SR"), 5);
        EXPECT_DOUBLE_EQ(PrezzoMovimento("SR"), 5);
        Svuota();
    }
}

// Two pieces of the row's article from one launch: the note states the
// material and labour, not what each piece is worth, so the pieces keep
// their values.
TEST_F(ComandaProduzioneTest, SeveralProductsOfTheRowKeepTheirValues)
{
    Comanda(righeOrdC, "<ART:M1><SER:S1;5,5><Q UDM2:2><LAV:L1;10>", 2);
    for (const char* seriale : {"P1", "P2"}) {
        Prodotto(1, 10, seriale, "PROD", 3, 12);
        MovimentoProduzione("CP", 1, "PROD", seriale, 12);
    }
    Materia(1, 10, "S1", "M1", 5, 2);
    MovimentoProduzione("SP", 1, "M1", "S1", 5);
    Lavorazione(1, 10, "L1", 8, 1);

    EXPECT_TRUE(Doc().StepCambioValoriSuComandaProduzione("P1"));
    EXPECT_DOUBLE_EQ(Lavoro("L1"), 10);
    EXPECT_DOUBLE_EQ(MateriaS1(), 5.5);
    for (const char* seriale : {"P1", "P2"}) {
        EXPECT_DOUBLE_EQ(ValoreProdotto(seriale), 12);
        EXPECT_DOUBLE_EQ(ValoreSeriale(seriale), 12);
        EXPECT_DOUBLE_EQ(PrezzoMovimento(seriale), 12);
    }
}

} // namespace

#include <gtest/gtest.h>

#include "documents/core/ProduzioniFixture.h"
#include "support/ScriptedDialogs.h"

namespace {

// Raw material S1, now worth 7.25, went into launches 10, 20 and 30 of
// customer order 40 (rows 1, 2 and 3): launch 30 already records 7.25, and
// the note of row 2 does not name S1.
class SincroMateriePrimeTest : public ProduzioniTest {
protected:
    void SetUp() override
    {
        ProduzioniTest::SetUp();
        Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('OC', 'ORDC')");
        Scrivi("INSERT INTO SERIALI (SERIALE, VALORE_INIZIALE, VALORE_TMP) VALUES ('S1', 5, 7.25)");
        Scrivi("INSERT INTO SERIALI (SERIALE, VALORE_INIZIALE) VALUES ('S0', 0)");
        Lancio(1, 10, "OC", 40, 1, "S1", 5, "Telaio d'acciaio <ART:M2><SER:S10;4> <ART:M1><SER:S1;5><SER:S1;5>");
        Lancio(2, 20, "OC", 40, 2, "S1", 5, "<ART:M3><SER:S3;1>");
        Lancio(3, 30, "OC", 40, 3, "S1", 7.25, "<SER:S1;7,25>");
    }

    // Production `codice` of one launch that consumed the material for row
    // `riga` of document idDoc of the line; an order row of the note when
    // the line is a customer-order line.
    void Lancio(int codice, int lancio, const char* linea, int idDoc, int riga, const QString& materia, double valore,
        const QString& note = {})
    {
        TestataProduzione(codice, "2026-03-01", linea, idDoc);
        Prodotto(codice, lancio, QString("P%1").arg(lancio), "PROD", riga);
        Materia(codice, lancio, materia, "MAT", valore);
        if (!note.isEmpty())
            Scrivi("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, NOTE) VALUES (:D, :R, :N)", {idDoc, riga, note});
    }

    QString Note(int riga) { return Leggi("SELECT NOTE FROM RIGHEORDC WHERE CODICEDOCUMENTO=40 AND NRIGA=:R", {riga}).toString(); }
    double ValoreMateria(int lancio) { return Valore("SELECT VALORE FROM STOPRODUZMATER WHERE IDLANCIO=:L", lancio); }
};

TEST_F(SincroMateriePrimeTest, SerialValueReachesItsLaunchesAndNotes)
{
    struct Caso {
        const char* seriale;
        int risultato;
    };
    const Caso casi[] = {{"SX", -1}, {"S0", -2}, {"S1", 1}, {"S1", 0}};
    for (const Caso& caso : casi)
        EXPECT_EQ(Doc().SincroValoreSerMatPrima(caso.seriale), caso.risultato) << caso.seriale;

    // Only the first tag of S1 is rewritten; S10 keeps its own value.
    EXPECT_EQ(Note(1), "Telaio d'acciaio <ART:M2><SER:S10;4> <ART:M1><SER:S1;7,25><SER:S1;5>");
    EXPECT_EQ(Note(2), "<ART:M3><SER:S3;1>");
    EXPECT_DOUBLE_EQ(ValoreMateria(10), 7.25);
    EXPECT_DOUBLE_EQ(ValoreMateria(20), 5);
    EXPECT_DOUBLE_EQ(ValoreMateria(30), 7.25);
}

// A delivery-note row names S1, S2, S1 and S4; S2 went into a production
// for order 41 and into one for a line of a type without rows.
TEST_F(SincroMateriePrimeTest, RowNotesSyncEachSerialOnceUntilAFailure)
{
    Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('DD', 'DDT')");
    Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('LX', 'XX')");
    Scrivi("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, NOTE) VALUES (50, 1, :N)",
        {"<ART:M1><SER:S1;5> <SER:S2;1> <SER:S1;5> <SER:S4;1>"});
    Scrivi("INSERT INTO SERIALI (SERIALE, VALORE_INIZIALE) VALUES ('S2', 3)");
    Scrivi("INSERT INTO SERIALI (SERIALE, VALORE_INIZIALE) VALUES ('S4', 9)");
    Scrivi("INSERT INTO LINEE (NOME, TIPO) VALUES ('AA', 'ORDC')");
    Lancio(6, 45, "AA", 41, 1, "S2", 1, "<SER:S2;1>");
    Lancio(4, 40, "LX", 60, 1, "S2", 1);
    Lancio(5, 50, "OC", 40, 4, "S4", 1, "<SER:S4;1>");

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Impossibile effettuare il sincro valori:\rAggiornamento riga 1 del doc ID 60 (LX) fallito\r"
                          "Tipo di linea \"XX\" non gestito",
        MessageKind::Error);
    EXPECT_TRUE(Doc().SincroValoriSerMatPrima("DD", "50", "1"));
    EXPECT_DOUBLE_EQ(ValoreMateria(10), 7.25);
    // S2 is written all together or not at all.
    EXPECT_DOUBLE_EQ(ValoreMateria(45), 1);
    EXPECT_EQ(Leggi("SELECT NOTE FROM RIGHEORDC WHERE CODICEDOCUMENTO=41").toString(), "<SER:S2;1>");
    EXPECT_DOUBLE_EQ(ValoreMateria(40), 1);
    EXPECT_DOUBLE_EQ(ValoreMateria(50), 1);
    EXPECT_EQ(Note(4), "<SER:S4;1>");
}

} // namespace

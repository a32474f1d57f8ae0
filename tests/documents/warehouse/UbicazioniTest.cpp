#include "MovimentiFixture.h"
#include "support/ScriptedDialogs.h"

namespace {

class UbicazioniTest : public MovimentiTest {
protected:
    void SetUp() override
    {
        MovimentiTest::SetUp();
        Impostazione("TagNonUbicato", "NU");
        // A1: loads, a sale, a pre-load and a pre-unload; the older load is
        // stored first, so an unordered read would find it first.
        const MovimentoProva righe[] = {
            {1, "ART1", "", "ACQ", 10, 1, QDate(2026, 1, 1), {}, 0, "A1"},
            {1, "ART1", "", "CAR", 5, 1, QDate(2026, 3, 1), {}, 0, "A1"},
            {1, "ART1", "", "VEN", 4, 1, QDate(2026, 2, 1), {}, 0, "A1"},
            {1, "ART1", "", "VEN", 1, 1, QDate(2026, 1, 15), {}, 0, "A1"},
            {1, "ART1", "", "PRC", 2, 1, QDate(2026, 2, 10), {}, 0, "A1"},
            {1, "ART1", "", "PRS", 3, 1, QDate(2026, 2, 11), {}, 0, "A1"},
            {1, "ART1", "", "ACQ", 6, 1, QDate(2026, 1, 2), {}, 0, "B2"},
            {1, "ART1", "", "VEN", 6, 1, QDate(2026, 1, 3), {}, 0, "B2"},
            {1, "ART1", "", "ACQ", 8, 1, QDate(2026, 1, 4), {}, 0, ""},
            {1, "ART1", "", "ACQ", 8, 1, QDate(2026, 1, 5), {}, 0, "NU-5"},
            {1, "ART1", "", "ACQ", 9, 1, QDate(2026, 1, 6), {}, 0, "XNU"},
            {2, "ART1", "", "ACQ", 50, 1, QDate(2026, 1, 7), {}, 0, "A1"},
        };
        for (const MovimentoProva& m : righe)
            Movimento(m);
        const OrdineProva ordiniFixture[] = {
            {1, "ART1", "OC", 7, 2, 1, 0, QDate(2026, 1, 1), "A1"},
            {1, "ART1", "OX", 5, 0, 0, 0, QDate(2026, 1, 1), "A1"},
            {1, "ART1", "OF", 5, 0, 0, 0, QDate(2026, 1, 1), "A1"},
            {1, "ART1", "OC", 3, 0, 0, 0, QDate(2026, 1, 1), "B2"},
        };
        for (const OrdineProva& o : ordiniFixture)
            Ordine(o);
    }

    QList<QStringList> Righe()
    {
        return RowsOn(dbPath, "SELECT MAGAZZINO, CODICEUBICAZIONE, ESTENSIONECODICE, QUANTITAPRESENTE, QUANTITAIMPEGNATA,"
                              " DATAULTIMOCARICO, DATAULTIMOSCARICO FROM UBICAZIONIGIACENZE ORDER BY CODICEUBICAZIONE");
    }
};

TEST_F(UbicazioniTest, OgniUbicazioneDellArticolo)
{
    EXPECT_TRUE(Mag().CalcoloGiacenze("1", "ART1", ""));
    const QList<QStringList> attese = {
        // 10 + 5 - 4 - 1 + 2 - 3; committed 7 - 2 - 1 on customer orders only; the latest dates
        {"1", "A1", "", "9", "4", "01/03/2026", "11/02/2026"},
        {"1", "B2", "", "0", "3", "02/01/2026", "03/01/2026"}, // a location back to zero keeps its row
        {"1", "XNU", "", "9", "0", "06/01/2026", "<null>"},    // the prefix only counts at the start
    };
    EXPECT_EQ(Righe(), attese);
}

// The second variant works in the caller's transaction, leaves the commit
// to it, and counts movements with an empty-text extension as none.
TEST_F(UbicazioniTest, VarianteNellaTransazioneDelChiamante)
{
    Movimento({1, "ART1", "", "ACQ", 1, 1, QDate(2026, 5, 1), {}, 0, "A1"});
    Scrivi("UPDATE MOVMAG SET ESTENSIONECODICEART='' WHERE ID=:I", {int(movimenti.size())});
    Transaction transazione(&hub->IBDatabase1);
    EXPECT_TRUE(Mag().CalcoloUbicazioneGiacenzeV2("1", "A1", "ART1", "", transazione));
    EXPECT_TRUE(Mag().CalcoloUbicazioneGiacenzeV2("1", "NU-5", "ART1", "", transazione));
    EXPECT_TRUE(Righe().isEmpty());
    transazione.Commit();
    const QList<QStringList> attese = {{"1", "A1", "", "10", "4", "01/05/2026", "01/02/2026"}};
    EXPECT_EQ(Righe(), attese);
    // The first variant counts only NULL extensions.
    hub->IBTransaction1.Commit(); // the session's snapshot after the commit above
    EXPECT_TRUE(Mag().CalcoloGiacenze("1", "ART1", ""));
    EXPECT_EQ(Righe().first().at(3), "9");
}

// A location whose only movement went away is brought back to zero.
TEST_F(UbicazioniTest, UbicazioneSenzaPiuMovimentiAZero)
{
    Movimento({1, "ART5", "", "ACQ", 4, 1, QDate(2026, 1, 8), {}, 0, "C3"});
    ASSERT_TRUE(Mag().CalcoloGiacenze("1", "ART5", ""));
    EXPECT_EQ(Righe(), (QList<QStringList>{{"1", "C3", "", "4", "0", "08/01/2026", "<null>"}}));
    Scrivi("DELETE FROM MOVMAG WHERE ID=:I", {int(movimenti.size())});
    // A later session: nothing of the first one's snapshots is left.
    mag.reset();
    hub->IBTransaction1.Commit();
    ASSERT_TRUE(Mag().CalcoloGiacenze("1", "ART5", ""));
    EXPECT_EQ(Righe(), (QList<QStringList>{{"1", "C3", "", "0", "0", "<null>", "<null>"}}));
}

// A movement dated after today has not happened yet, in either variant.
TEST_F(UbicazioniTest, MovimentiDopoOggiNonContano)
{
    const QDate oggi = QDate::currentDate();
    Movimento({1, "ART6", "", "ACQ", 5, 1, oggi.addDays(-1), {}, 0, "D4"});
    Movimento({1, "ART6", "", "ACQ", 7, 1, oggi.addDays(5), {}, 0, "D4"});
    Movimento({1, "ART6", "", "VEN", 2, 1, oggi.addDays(6), {}, 0, "D4"});
    const QList<QStringList> attese = {{"1", "D4", "", "5", "0", oggi.addDays(-1).toString("dd/MM/yyyy"), "<null>"}};
    ASSERT_TRUE(Mag().CalcoloGiacenze("1", "ART6", ""));
    EXPECT_EQ(Righe(), attese);
    Exec("DELETE FROM UBICAZIONIGIACENZE");
    Transaction transazione(&hub->IBDatabase1);
    ASSERT_TRUE(Mag().CalcoloUbicazioneGiacenzeV2("1", "D4", "ART6", "", transazione));
    transazione.Commit();
    EXPECT_EQ(Righe(), attese);
}

// What other sessions committed since the session's work began counts: the
// movements are read as they are now, not in the session's snapshot.
TEST_F(UbicazioniTest, MovimentiDiAltreSessioniContano)
{
    ASSERT_TRUE(Mag().CalcoloGiacenze("1", "ART1", ""));
    Movimento({1, "ART1", "", "ACQ", 20, 1, QDate(2026, 4, 1), {}, 0, "A1"});
    Movimento({1, "ART1", "", "ACQ", 3, 1, QDate(2026, 4, 2), {}, 0, "E5"});
    ASSERT_TRUE(Mag().CalcoloGiacenze("1", "ART1", ""));
    const QList<QStringList> attese = {
        {"1", "A1", "", "29", "4", "01/04/2026", "11/02/2026"},
        {"1", "B2", "", "0", "3", "02/01/2026", "03/01/2026"},
        {"1", "E5", "", "3", "0", "02/04/2026", "<null>"},
        {"1", "XNU", "", "9", "0", "06/01/2026", "<null>"},
    };
    EXPECT_EQ(Righe(), attese);
}

TEST_F(UbicazioniTest, ScritturaFallitaAnnullaLArticolo)
{
    Exec("CREATE EXCEPTION UBICAZIONE_RIFIUTATA 'rifiutata'");
    Exec("CREATE TRIGGER UBICAZIONI_NO FOR UBICAZIONIGIACENZE BEFORE INSERT AS BEGIN"
         " IF (NEW.CODICEUBICAZIONE = 'B2') THEN EXCEPTION UBICAZIONE_RIFIUTATA; END");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno SQL. Ricalcolo Ubicazioni Giacenze fallito.", MessageKind::Error);
    EXPECT_FALSE(Mag().CalcoloGiacenze("1", "ART1", ""));
    EXPECT_TRUE(Righe().isEmpty());
}

} // namespace

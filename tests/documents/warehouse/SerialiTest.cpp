/*
 * Checks how the loaded and unloaded quantities of a serial, its closing flag and its last anomaly
 * are recomputed from the warehouse movements, for one serial or for a whole article, and how the
 * CompSeriali setting is read as a number. A test writes the SERIALI row first, then its
 * movements, runs the recalculation and reads the columns back.
 */
#include "MovimentiFixture.h"

namespace {

class SerialiTest : public MovimentiTest {
protected:
    void Seriale(const QString& seriale, const QVariant& carChiuso = 0, const QVariant& qCar = QVariant(), const QString& estensione = {})
    {
        // An empty extension is stored as NULL. QCAR is NULL unless given, which lets a test tell
        // a serial never recomputed from one recomputed to 0.
        Scrivi("INSERT INTO SERIALI (SERIALE, CODICEARTICOLO, ESTENSIONE, CAR_CHIUSO, SCAR_CHIUSO, QCAR) VALUES (:S, 'ART1', :E, :C, 0, :Q)",
            {seriale, estensione.isEmpty() ? QVariant() : QVariant(estensione), carChiuso, qCar});
    }

    // A movement of the serial; chiusura closes its loading or unloading.
    void Mov(const QString& seriale, const char* causale, double quantita, const QDate& data, bool chiusura = false)
    {
        Movimento({1, "ART1", "", causale, quantita, 1, data});
        // The movement just added is found by taking the count of recorded movements as its ID.
        // This holds only while every MOVMAG row of the test goes through Movimento.
        Scrivi("UPDATE MOVMAG SET NUMEROSERIALE=:S, CHIUSURA_SER=:C WHERE ID=:I", {seriale, chiusura ? 1 : 0, int(movimenti.size())});
    }

    QVariant Campo(const QString& seriale, const QString& colonna)
    {
        return Leggi("SELECT " + colonna + " FROM SERIALI WHERE SERIALE=:S", {seriale});
    }
};

TEST_F(SerialiTest, AnomalieEChiusure)
{
    // Loads 5, unloads 7, nothing closed.
    Seriale("S1");
    Mov("S1", "ACQ", 5, QDate(2026, 1, 1));
    Mov("S1", "VEN", 7, QDate(2026, 1, 2));
    // Loading closed with 5, loads now 6: the frozen quantity stays.
    Seriale("S2", 1, 5);
    // The new sum of 6 goes to QCAR_TMP while QCAR keeps 5, and the difference is reported as
    // anomaly 02.
    Mov("S2", "ACQ", 6, QDate(2026, 1, 1), true);
    // The latest load closes the loading: closed now, the anomaly judged as open.
    Seriale("S3");
    Mov("S3", "ACQ", 2, QDate(2026, 1, 1));
    // CAR_CHIUSO starts at 0 and the recalculation sets it to 1, with QCAR 2 + 3 = 5 and no
    // anomaly.
    Mov("S3", "ACQ", 3, QDate(2026, 1, 5), true);
    // A load after the closing load.
    Seriale("S4");
    Mov("S4", "ACQ", 2, QDate(2026, 1, 1), true);
    Mov("S4", "ACQ", 1, QDate(2026, 2, 1));
    // Loading closed without a closing movement.
    Seriale("S5", 1, 0);

    // A serial that does not exist is no failure: the call returns true.
    for (const char* seriale : {"S1", "S2", "S3", "S4", "S5", "NONESISTE"})
        EXPECT_TRUE(Mag().RicalcolaSeriale(seriale)) << seriale;

    EXPECT_DOUBLE_EQ(Campo("S1", "QCAR").toDouble(), 5);
    EXPECT_DOUBLE_EQ(Campo("S1", "QSCAR").toDouble(), 7);
    EXPECT_EQ(Campo("S1", "ULTIMA_ANOMALIA").toString(), "01 SCAR SUPERO CAR");
    EXPECT_DOUBLE_EQ(Campo("S2", "QCAR").toDouble(), 5);
    EXPECT_DOUBLE_EQ(Campo("S2", "QCAR_TMP").toDouble(), 6);
    EXPECT_EQ(Campo("S2", "ULTIMA_ANOMALIA").toString(), "02 VARIAZ QCAR BLOCCATO");
    EXPECT_EQ(Campo("S3", "CAR_CHIUSO").toInt(), 1);
    EXPECT_DOUBLE_EQ(Campo("S3", "QCAR").toDouble(), 5);
    EXPECT_TRUE(Campo("S3", "ULTIMA_ANOMALIA").isNull());
    EXPECT_EQ(Campo("S4", "ULTIMA_ANOMALIA").toString(), "06 carichi dopo chiusura carichi");
    EXPECT_EQ(Campo("S5", "ULTIMA_ANOMALIA").toString(), "04 CAR CHIUSO non giustificato");
}

// Every serial of the article in code order, each committed on its own: the
// third failing leaves the first two recomputed and names itself.
TEST_F(SerialiTest, SerialiDellArticolo)
{
    for (const char* seriale : {"A1", "A2", "A3", "A4", "A5"}) {
        Seriale(seriale);
        Mov(seriale, "ACQ", 4, QDate(2026, 1, 1));
    }
    Seriale("ALTRA", 0, QVariant(), "X"); // another extension: not this article's
    Exec("CREATE EXCEPTION SERIALE_BLOCCATO 'bloccato'");
    // The trigger rejects updates of A3 alone, so the inserts above and the later DELETE are not
    // affected.
    Exec("CREATE TRIGGER SERIALI_A3 FOR SERIALI BEFORE UPDATE AS BEGIN IF (OLD.SERIALE = 'A3') THEN EXCEPTION SERIALE_BLOCCATO; END");
    try {
        Mag().RicalcolaSerialiArticolo("ART1", "");
        // FAIL returns from the test without throwing, so the handler below sees only errors of
        // the recalculation.
        FAIL() << "no error";
    } catch (const std::exception& errore) {
        EXPECT_TRUE(QString::fromUtf8(errore.what()).startsWith("Fallito il ricalcolo dei progressivi seriale \"A3\":Errore interno"))
            << errore.what();
    }
    EXPECT_DOUBLE_EQ(Campo("A1", "QCAR").toDouble(), 4);
    EXPECT_DOUBLE_EQ(Campo("A2", "QCAR").toDouble(), 4);
    // NULL shows that the run stopped at A3 and never reached A4.
    EXPECT_TRUE(Campo("A4", "QCAR").isNull());
    Scrivi("DELETE FROM SERIALI WHERE SERIALE='A3'");
    EXPECT_TRUE(Mag().RicalcolaSerialiArticolo("ART1", ""));
    EXPECT_DOUBLE_EQ(Campo("A5", "QCAR").toDouble(), 4);
    EXPECT_TRUE(Campo("ALTRA", "QCAR").isNull());
}

TEST_F(SerialiTest, StandardDiComposizione)
{
    const struct {
        const char* valore;
        // The result is the number in the text less one, so "Standard6" gives 5. Case matters, and
        // any other text gives 0.
        int atteso;
    } casi[] = {{"Standard2", 1}, {"Standard6", 5}, {"standard2", 0}, {"", 0}, {"Altro", 0}};
    for (const auto& caso : casi) {
        Exec("DELETE FROM TABX");
        Impostazione("CompSeriali", caso.valore);
        // Ends the session's open transaction, so that the next read starts a new one and sees the
        // setting just written.
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
        EXPECT_EQ(Mag().ValoreStdCompSeriali(), caso.atteso) << caso.valore;
    }
}

} // namespace

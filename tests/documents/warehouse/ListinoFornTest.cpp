/*
 * Checks how supplier price-list rows are copied into the article master ANAMAG, one row at a time
 * and as a range of IDs. The fixture opens a second database beside the company one; Riga fills
 * its LISTINO table, the module's RiversaArt calls do the copying, and the tests read the result
 * back from the company database. Extension, id and error text come back through reference
 * arguments, so values left by one call go into the next.
 */
#include "MovimentiFixture.h"
#include "platform/format/Formats.h"
#include "support/ScriptedDialogs.h"

namespace {

// A price-list database of the test's own on the hub's second connection.
class ListinoFornTest : public MovimentiTest {
protected:
    void SetUp() override
    {
        MovimentiTest::SetUp();
        listinoPath = Path("listino.fdb");
        MakeSchemaDatabase(listinoPath, "listino");
        // The name has to be set before Open, and the schema must already exist at that path.
        hub->IBDatabase2.SetDatabaseName(listinoPath);
        hub->IBDatabase2.Open();
    }

    // An empty estensione or fornitore is stored as NULL. The texts are pasted between quotes
    // unescaped, so they must hold no apostrophe. prezzi is raw SQL for six columns, PRLISTINO to
    // PREZZOVEN: "12.5, 10, 11.25, 11.25, 20, 13.5" gives list price 12.5, SCONTO1 10 and sale
    // price 13.5.
    void Riga(int id, const QString& codice, const QString& estensione, const QString& fornitore, const QString& prezzi)
    {
        ExecuteOn(listinoPath, QString("INSERT INTO LISTINO (ID, CODICE, ESTENSIONE, CODICEFORN, DESCRIZIONE, UDM, CODIVA,"
                                       " PRLISTINO, SCONTO1, PRACQNETTO, NETPIUONER, PERCRICVEN, PREZZOVEN) VALUES (%1, '%2', %3, %4,"
                                       " 'Vite ' || '%2', 'PZ', 22, %5)")
                                   .arg(id)
                                   .arg(codice, estensione.isEmpty() ? "NULL" : "'" + estensione + "'",
                                       fornitore.isEmpty() ? "NULL" : "'" + fornitore + "'", prezzi));
    }

    // Gives the first matching row in the column order of the SELECT, or an empty list when the
    // code is absent. The tests index by position, so mid(0, 3) is extension, type and status.
    QStringList Articolo(const QString& codice)
    {
        const auto righe = RowsOn(dbPath, "SELECT ESTENSIONE, TIPOARTICOLO, STATUS, FORNITORE, DESCRIZIONE1, PREZZOLISTINOFORNITORE,"
                                          " SCONTO1, PREZZOVENDITA, DATACREAZIONE, CODICE2 FROM ANAMAG WHERE CODICE='" + codice + "'");
        return righe.isEmpty() ? QStringList() : righe.first();
    }

    QString listinoPath;
};

TEST_F(ListinoFornTest, UnaRigaNellAnagrafica)
{
    ScriptedDialogs dialoghi;
    Scrivi("INSERT INTO CASEFORN (CODICEFORNITORE, CASA) VALUES ('F1', 'BR')");
    Riga(1, "L1", "", "F1", "12.5, 10, 11.25, 11.25, 20, 13.5");
    Impostazione("IDListStoPrVen", "VEN");
    Impostazione("IDListStoPrPubl", "PUB");

    // The stale error text shows that a successful call clears it.
    QString estensione, id, errore = "vecchio";
    ASSERT_TRUE(Mag().RiversaArtListinoInAnaMag("1", "NUOVO", "L", estensione, id, errore));
    EXPECT_EQ(estensione, "BR"); // the supplier's brand
    EXPECT_EQ(errore, "");
    EXPECT_EQ(Articolo("NUOVO"), (QStringList{"BR", "L", "2", "F1", "Vite L1", "12,5", "10", "13,5", DateToStr(QDate::currentDate()),
                                     "<null>"}));
    EXPECT_EQ(Leggi("SELECT ID FROM ANAMAG WHERE CODICE='NUOVO'").toString(), id);
    // The sale price history has its period; the public one is off without
    // "AbilitaScoBasePrVendita".
    EXPECT_EQ(RowsOn(dbPath, "SELECT IDLISTSC, ESTCODICE, PREZZO FROM LISTSCDTNET"), (QList<QStringList>{{"VEN", "BR", "13,5"}}));

    // Other types: STATUS 0; no type: NULL; a row that is not there: an
    // article of the arguments with nothing from the list.
    estensione = "X";
    // The extension passed in wins over the brand BR, and a lower-case "l" does not count as type
    // "L", which gave STATUS 2 above.
    ASSERT_TRUE(Mag().RiversaArtListinoInAnaMag("1", "MINUSCOLA", "l", estensione, id, errore));
    EXPECT_EQ(Articolo("MINUSCOLA").mid(0, 3), (QStringList{"X", "l", "0"}));
    estensione.clear();
    Impostazione("AbilitaScoBasePrVendita", "1");
    ASSERT_TRUE(Mag().RiversaArtListinoInAnaMag("99", "VUOTO", "", estensione, id, errore));
    EXPECT_EQ(Articolo("VUOTO").mid(0, 6), (QStringList{"<null>", "<null>", "0", "<null>", "<null>", "<null>"}));
    EXPECT_TRUE(dialoghi.Shown().isEmpty());

    // An article that exists already: refused, kept in "Errore.sql", nothing committed.
    ASSERT_FALSE(Mag().RiversaArtListinoInAnaMag("1", "NUOVO", "", estensione, id, errore));
    EXPECT_EQ(errore, "Errore interno SQL. Ribaltamento articolo fallito.");
    EXPECT_TRUE(QFile::exists("Errore.sql"));
}

TEST_F(ListinoFornTest, IntervalloTuttoONiente)
{
    Riga(10, "R1", "", "", "1, 0, 1, 1, 0, 2");
    Riga(11, "R2", "A", "", "1, 0, 1, 1, 0, 2");
    Riga(12, "R3", "", "", "1.5, 0, 1, 1, 0, 2");
    // The middle row of the range collides with this article, so the copy fails after R1 could
    // already have been written; the count of 1 shows that nothing of the range stays.
    Scrivi("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE) VALUES (-1, 'R2', 'A')");

    QString id, errore;
    EXPECT_FALSE(Mag().RiversaArtMulListinoInAnaMag("10", "12", "", id, errore));
    EXPECT_EQ(errore, "Errore interno SQL. Ribaltamento articolo fallito.");
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM ANAMAG").toInt(), 1);

    Scrivi("DELETE FROM ANAMAG");
    // Both bounds are included. Unlike the single copy, which wrote 0 or 2, STATUS stays NULL
    // here.
    ASSERT_TRUE(Mag().RiversaArtMulListinoInAnaMag("10", "12", "S", id, errore));
    EXPECT_EQ(errore, "");
    EXPECT_EQ(RowsOn(dbPath, "SELECT CODICE, ESTENSIONE, TIPOARTICOLO, STATUS FROM ANAMAG ORDER BY CODICE"),
        (QList<QStringList>{{"R1", "<null>", "S", "<null>"}, {"R2", "A", "S", "<null>"}, {"R3", "<null>", "S", "<null>"}}));
    // After a range, id is that of the last article copied.
    EXPECT_EQ(Leggi("SELECT ID FROM ANAMAG WHERE CODICE='R3'").toString(), id);
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM LISTSCDTNET").toInt(), 0);
}

} // namespace

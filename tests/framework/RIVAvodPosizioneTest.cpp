#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "framework/RIVAvod.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "support/TestDatabases.h"

namespace {

constexpr int Clienti = 1500;

// A customer list bound as the register forms bind their grid.
struct ListaPosizione {
    QueryDataSet query;
    TRIVAvod grid;

    ListaPosizione(Database* db, Transaction* tr)
        : query(db, tr)
    {
        query.BeforeOpen = [this](DataSet&) {
            query.SetSQL({"SELECT CODICE, RAGSOC, CITTA", "FROM CLIENTI", "WHERE CODICE IS NOT NULL"});
            grid.SQLIniziale = query.SQL();
            grid.CaricaAspettoGriglia();
        };
        query.BeforeClose = [this](DataSet&) { grid.SalvaAspettoGriglia(); };
        grid.CodiceProgetto = 3;
        grid.SetSituazione(5);
        grid.Utente = 1;
        grid.NomeTabella = "CLIENTI";
        grid.SetSorgenteDati(&query);
        grid.TabellaPiccola = true;
        grid.resize(640, 300);
        grid.show();
        query.Open();
    }
    ~ListaPosizione() { query.Close(); }

    void DoubleClickTitle(const QString& field, Qt::KeyboardModifiers modifiers = {})
    {
        QHeaderView* header = grid.horizontalHeader();
        int column = 0;
        while (grid.ColumnFieldName(column) != field)
            ++column;
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, centre);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, modifiers, centre);
    }
    // Every row of the list as the grid shows it once the user has
    // scrolled to both ends.
    QStringList AllCodes()
    {
        while (!query.StartKnown())
            query.FetchBefore(QueryDataSet::ChunkRows);
        while (grid.model()->canFetchMore({}))
            grid.model()->fetchMore({});
        return Codes(0, grid.model()->rowCount());
    }
    QStringList Codes(int first, int count)
    {
        QStringList codes;
        for (int row = first; row < first + count; ++row)
            codes << grid.model()->index(row, 0).data().toString();
        return codes;
    }
};

class RIVAvodPosizioneTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        // Names repeat and some are missing, so that sorting by them has
        // ties and NULLs to place.
        Exec(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
                     " INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C' || LPAD(:I, 5, '0'),"
                     " IIF(MOD(:I, 7) = 0, NULL, 'Nome ' || MOD(:I * 31, 97)), 'Città ' || MOD(:I, 5));"
                     " I = I + 1; END END")
                 .arg(Clienti));
    }
    QStringList Expected(const QString& where, const QString& order)
    {
        QStringList codes;
        for (const QStringList& row : RowsOn(dbPath, "SELECT CODICE FROM CLIENTI WHERE CODICE IS NOT NULL " + where
                                                         + " ORDER BY " + order + ", CODICE"))
            codes << row.first();
        return codes;
    }
};

// A jump to the first, a middle and the last row, in the grid's own order
// and in orders the user chose: the row is current, the rows before it are
// the page before it in the list, and scrolling both ways gives the whole
// list in its order.
TEST_F(RIVAvodPosizioneTest, AJumpOpensTheListAtTheRowWithTheRowsBeforeAndAfterInOrder)
{
    struct Caso {
        const char* name;
        std::vector<std::pair<QString, Qt::KeyboardModifiers>> clicks;
        QString order;
    };
    const Caso casi[] = {
        {"primary key", {}, "CODICE"},
        {"name ascending", {{"RAGSOC", {}}}, "RAGSOC"},
        {"name descending", {{"RAGSOC", {}}, {"RAGSOC", {}}}, "RAGSOC DESC"},
        {"city, then name descending", {{"CITTA", {}}, {"RAGSOC", Qt::ControlModifier}, {"RAGSOC", Qt::ControlModifier}},
            "CITTA, RAGSOC DESC"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.name);
        Exec("DELETE FROM STOASP1"); // each order from the grid's own
        ListaPosizione lista(db.get(), tr.get());
        for (const auto& [field, modifiers] : caso.clicks)
            lista.DoubleClickTitle(field, modifiers);
        const QStringList expected = Expected({}, caso.order);
        ASSERT_EQ(expected.size(), Clienti);
        for (const int place : {0, Clienti / 2, Clienti - 1}) {
            SCOPED_TRACE(place);
            const QString target = expected[place];
            ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", target), std::optional<bool>(true));
            EXPECT_TRUE(lista.query.Ancorata() || place < QueryDataSet::ChunkRows);
            const int current = lista.query.RecNo();
            EXPECT_EQ(lista.query.FieldValue("CODICE").toString(), target);
            EXPECT_EQ(current, std::min(place, QueryDataSet::ChunkRows)) << "a page before the row, no more";
            EXPECT_EQ(lista.Codes(0, current + 1), expected.mid(place - current, current + 1));
            if (place < Clienti - 1)
                EXPECT_EQ(lista.Codes(current + 1, 1), expected.mid(place + 1, 1));
            EXPECT_EQ(lista.AllCodes(), expected);
        }
        EXPECT_EQ(lista.grid.ApriSuRiga("CODICE", "X99999"), std::optional<bool>(false)) << "no such customer";
        EXPECT_FALSE(lista.query.Ancorata());
        // From the top, in the list's own order (ties as the engine gives them).
        QStringList all = lista.AllCodes();
        EXPECT_EQ(all.size(), Clienti);
        EXPECT_EQ(lista.query.FieldValue("CODICE").toString(), all.value(0));
        all.sort();
        QStringList sorted = expected;
        sorted.sort();
        EXPECT_EQ(all, sorted);
    }
}

TEST_F(RIVAvodPosizioneTest, AJumpKeepsTheSearchConditionAndTheSavedLayout)
{
    ListaPosizione lista(db.get(), tr.get());
    lista.grid.SetColumnWidth(1, 222);
    lista.grid.UltimaCondizione = "AND (CLIENTI.CITTA = :RICERCAGRIGLIA)";
    lista.grid.ValoriRicerca = {{"RICERCAGRIGLIA", "Città 3"}};
    const QStringList expected = Expected("AND CITTA = 'Città 3'", "CODICE");
    ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", expected[200]), std::optional<bool>(true));
    EXPECT_EQ(lista.query.FieldValue("CODICE").toString(), expected[200]);
    EXPECT_EQ(lista.AllCodes(), expected);
    EXPECT_EQ(lista.grid.columnWidth(1), 222);
    EXPECT_EQ(lista.grid.ApriSuRiga("CODICE", "C00001"), std::optional<bool>(false)) << "not in Città 3";
}

TEST_F(RIVAvodPosizioneTest, ScrollingToTheTopReadsThePageBeforeAndKeepsTheRowsInView)
{
    ListaPosizione lista(db.get(), tr.get());
    ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", "C01000"), std::optional<bool>(true));
    lista.grid.setCurrentIndex(lista.grid.model()->index(lista.query.RecNo(), 0));
    EXPECT_EQ(lista.grid.model()->rowCount(), 256 + 256);
    QScrollBar* bar = lista.grid.verticalScrollBar();
    bar->setValue(bar->minimum());
    QTRY_COMPARE(lista.grid.model()->rowCount(), 2 * 256 + 256);
    const int top = lista.grid.rowAt(0);
    EXPECT_EQ(lista.grid.model()->index(top, 0).data().toString(), "C00744") << "the row that was at the top";
    EXPECT_EQ(lista.grid.currentIndex().data().toString(), "C01000");
    EXPECT_EQ(lista.query.FieldValue("CODICE").toString(), "C01000");
    for (int page = 0; page < 3; ++page) {
        bar->setValue(bar->minimum());
        QTest::qWait(10);
    }
    EXPECT_TRUE(lista.query.StartKnown());
    EXPECT_EQ(lista.grid.model()->rowCount(), 999 + 256) << "every row before it, a page after it";
    EXPECT_EQ(lista.grid.model()->index(0, 0).data().toString(), "C00001");
}

} // namespace

#include <QApplication>
#include <QHeaderView>
#include <QWheelEvent>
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
// and in orders the user chose: the row is current and the first read, the
// rows before it come a page at a time when asked for, and scrolling both
// ways gives the whole list in its order.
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
            EXPECT_EQ(lista.query.FieldValue("CODICE").toString(), target);
            EXPECT_EQ(lista.query.RecNo(), 0) << "nothing before the row read at the jump";
            if (place < Clienti - 1) {
                EXPECT_EQ(lista.Codes(1, 1), expected.mid(place + 1, 1));
            }
            const int before = std::min(place, QueryDataSet::ChunkRows);
            EXPECT_EQ(lista.query.FetchBefore(QueryDataSet::ChunkRows), before);
            EXPECT_EQ(lista.query.RecNo(), before);
            EXPECT_EQ(lista.Codes(0, before + 1), expected.mid(place - before, before + 1));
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

// First, as the journal's "Primo" button and every walk over a list call it.
TEST_F(RIVAvodPosizioneTest, FirstAfterAJumpIsTheListsFirstRow)
{
    ListaPosizione lista(db.get(), tr.get());
    const QStringList expected = Expected({}, "CODICE");
    ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", expected[Clienti / 2]), std::optional<bool>(true));
    ASSERT_TRUE(lista.query.Ancorata());
    lista.query.First();
    EXPECT_EQ(lista.query.RecNo(), 0);
    EXPECT_EQ(lista.query.FieldValue("CODICE").toString(), expected[0]);
    EXPECT_EQ(lista.AllCodes(), expected);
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

// The list opened on a row shows it at the top: moving up from there, by
// wheel, scroll bar or key, reads the page before and keeps the rows in view.
TEST_F(RIVAvodPosizioneTest, MovingUpFromTheRowReadsThePageBeforeAndKeepsTheRowsInView)
{
    ListaPosizione lista(db.get(), tr.get());
    auto apri = [&] {
        ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", "C01000"), std::optional<bool>(true));
        lista.grid.setFocus();
        lista.grid.setCurrentIndex(lista.grid.model()->index(lista.query.RecNo(), 0));
        EXPECT_EQ(lista.grid.model()->rowCount(), 256);
        EXPECT_EQ(lista.grid.rowAt(0), 0);
    };
    auto inCima = [&] { return lista.grid.model()->index(lista.grid.rowAt(0), 0).data().toString(); };
    apri();
    QWheelEvent wheel(QPointF(10, 10), lista.grid.viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, 120}, Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(lista.grid.viewport(), &wheel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lista.grid.model()->rowCount() == 256 + 256; }, 30000));
    EXPECT_EQ(inCima(), "C01000") << "the row that was at the top";
    EXPECT_EQ(lista.grid.currentIndex().data().toString(), "C01000");
    QScrollBar* bar = lista.grid.verticalScrollBar();
    bar->setValue(bar->minimum());
    EXPECT_TRUE(QTest::qWaitFor([&] { return lista.grid.model()->rowCount() == 2 * 256 + 256; }, 30000));
    EXPECT_EQ(inCima(), "C00744");

    apri();
    QTest::keyClick(&lista.grid, Qt::Key_Up);
    EXPECT_EQ(lista.grid.model()->rowCount(), 256 + 256);
    EXPECT_EQ(lista.grid.currentIndex().data().toString(), "C00999") << "the row just before";
    for (int page = 0; page < 10 && !lista.query.StartKnown(); ++page) {
        bar->setValue(bar->minimum());
        QTest::qWait(10);
    }
    QTest::keyClick(&lista.grid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&lista.grid, Qt::Key_PageUp);
    EXPECT_TRUE(lista.query.StartKnown());
    EXPECT_EQ(lista.grid.model()->rowCount(), 999 + 256) << "every row before it, a page after it";
    EXPECT_EQ(lista.grid.currentIndex().data().toString(), "C00001");
    EXPECT_EQ(inCima(), "C00001");
}

// Ctrl+Home and Ctrl+End go to the ends of the whole list, in its order and
// within its search, however far down it was opened and however little of
// it was read; only the page at that end is read. The top is the list as a
// fresh opening shows it (rows with the same sort values in the engine's
// order); from the end up the rows come in the order of a jump.
TEST_F(RIVAvodPosizioneTest, CtrlHomeAndCtrlEndGoToTheEndsOfTheWholeList)
{
    struct Caso {
        const char* name;
        std::vector<std::pair<QString, Qt::KeyboardModifiers>> clicks;
        QString condition; // a search line on the city
        QString where;
        QString order;
    };
    const Caso casi[] = {
        {"primary key", {}, {}, {}, "CODICE"},
        {"name descending", {{"RAGSOC", {}}, {"RAGSOC", {}}}, {}, {}, "RAGSOC DESC"},
        {"city, then name, in a search", {{"CITTA", {}}, {"RAGSOC", Qt::ControlModifier}},
            "AND (CLIENTI.CITTA <> :RICERCAGRIGLIA)", "AND CITTA <> 'Città 3'", "CITTA, RAGSOC"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.name);
        Exec("DELETE FROM STOASP1");
        ListaPosizione lista(db.get(), tr.get());
        for (const auto& [field, modifiers] : caso.clicks)
            lista.DoubleClickTitle(field, modifiers);
        if (!caso.condition.isEmpty()) {
            lista.grid.UltimaCondizione = caso.condition;
            lista.grid.ValoriRicerca = {{"RICERCAGRIGLIA", "Città 3"}};
        }
        const QStringList expected = Expected(caso.where, caso.order);
        ASSERT_GT(expected.size(), 4 * QueryDataSet::ChunkRows);
        QTableView& grid = lista.grid;
        auto corrente = [&] { return grid.model()->index(grid.currentIndex().row(), 0).data().toString(); };
        auto mostrate = [&] { // the codes in view, top to bottom
            const int first = grid.rowAt(0);
            int last = grid.rowAt(grid.viewport()->height() - 1);
            if (last < 0)
                last = grid.model()->rowCount() - 1;
            return lista.Codes(first, last - first + 1);
        };
        auto daCapo = [&] {
            lista.query.Close();
            lista.query.Open();
            grid.model()->fetchMore({});
            grid.setFocus();
            grid.setCurrentIndex(grid.model()->index(0, 0));
        };
        auto salta = [&](int place) {
            ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", expected[place]), std::optional<bool>(true));
            grid.setFocus();
            grid.setCurrentIndex(grid.model()->index(lista.query.RecNo(), 0));
            ASSERT_EQ(corrente(), expected[place]);
        };
        daCapo();
        const QStringList inCima = lista.Codes(0, 40);
        if (caso.clicks.empty()) {
            EXPECT_EQ(inCima, expected.mid(0, 40));
        }

        salta(expected.size() * 3 / 4);
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        QTest::qWait(10);
        EXPECT_EQ(corrente(), inCima.first());
        EXPECT_EQ(grid.currentIndex().row(), 0);
        EXPECT_TRUE(lista.query.StartKnown());
        EXPECT_LE(grid.model()->rowCount(), 2 * QueryDataSet::ChunkRows) << "the rows in between are not read";
        QStringList inVista = mostrate();
        ASSERT_GT(inVista.size(), 3);
        EXPECT_EQ(inVista, inCima.mid(0, inVista.size()));

        for (const bool dopoSalto : {true, false}) {
            SCOPED_TRACE(dopoSalto ? "after a jump" : "from a fresh opening");
            if (dopoSalto)
                salta(expected.size() / 4);
            else
                daCapo();
            QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
            QTest::qWait(10);
            EXPECT_EQ(corrente(), expected.last());
            EXPECT_EQ(grid.currentIndex().row(), grid.model()->rowCount() - 1);
            EXPECT_TRUE(lista.query.AllRowsKnown());
            EXPECT_LE(grid.model()->rowCount(), 2 * QueryDataSet::ChunkRows) << "the rows in between are not read";
            inVista = mostrate();
            ASSERT_GT(inVista.size(), 3);
            EXPECT_EQ(inVista, expected.mid(expected.size() - inVista.size()));
            QTest::keyClick(&grid, Qt::Key_Up);
            EXPECT_EQ(corrente(), expected[expected.size() - 2]);
            EXPECT_EQ(lista.AllCodes(), expected);
        }
    }
}

} // namespace

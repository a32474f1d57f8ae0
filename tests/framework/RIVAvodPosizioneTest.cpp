#include <QApplication>
#include <QHeaderView>
#include <QWheelEvent>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <random>
#include <gtest/gtest.h>

#include "ListaPosizione.h"
#include "framework/RIVAvod.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

constexpr int Clienti = 1500;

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

// Rows of every column type the lists sort on, for the walks below: small
// and large integers up to their type's limits, realistic names, a
// case- and accent-insensitive name, dates and doubles, times apart by less
// than a millisecond (as other programs write them), NULLs and ties; and a
// memo whose texts run in another order than their BLOBs were written.
// More rows than one read of a few pages, so that the orders no index gives
// are read in several.
class ListaTipiTest : public CompanyDatabaseTest {
protected:
    static inline const QString MemoNonOrdinabile = "Attenzione: Non è possibile ordinare la lista su un campo memo";
    static constexpr int Righe = 2600; // more than two reads of the rows before a row at the end
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        Exec("CREATE TABLE PROVALISTA (CODICE VARCHAR(10) NOT NULL PRIMARY KEY, PAGAMENTO SMALLINT, PROGRESSIVO INTEGER,"
             " RAGSOC VARCHAR(60), NOMECI VARCHAR(60) COLLATE UNICODE_CI, NOMECIAI VARCHAR(60) COLLATE UNICODE_CI_AI,"
             " DATA DATE, IMPORTO DOUBLE PRECISION, MOMENTO TIMESTAMP, NOTE BLOB SUB_TYPE TEXT, PREZZO NUMERIC(18,4))");
        // Names, dates and times have an index (names and times a descending
        // one too), which the engine walks where the list's statement lets
        // it (many dates and times tie, some are NULL); the other orders are
        // read by their sort values alone.
        Exec("CREATE INDEX PROVALISTA_RAGSOC ON PROVALISTA (RAGSOC)");
        Exec("CREATE DESCENDING INDEX PROVALISTA_RAGSOC_DESC ON PROVALISTA (RAGSOC)");
        Exec("CREATE INDEX PROVALISTA_DATA ON PROVALISTA (DATA)");
        Exec("CREATE INDEX PROVALISTA_MOMENTO ON PROVALISTA (MOMENTO)");
        Exec("CREATE DESCENDING INDEX PROVALISTA_MOMENTO_DESC ON PROVALISTA (MOMENTO)");
        const QStringList cognomi {"Gallo", "Rossi", "Bianchi", "Esposito", "Romano", "Colombo", "Ricci", "Marino",
            "Greco", "Bruno", "Conti", "De Luca", "Mancini", "Costa", "Giordano", "Rizzo"};
        const QStringList nomi {"Luca", "Marco", "Giulia", "Anna", "Paolo", "Sara", "Nicolò", "Chiara"};
        const QStringList attivita {"Impianti", "Trasporti", "Costruzioni", "Forniture", "Servizi"};
        const QStringList varianti {"rossi", "ROSSI", "Rossi", "Rössi", "rossì", "Ròssi", "Verdi", "VERDI", "verdì"};
        Query insert(db.get(), tr.get());
        insert.SetSQL("INSERT INTO PROVALISTA VALUES (:CODICE, :PAGAMENTO, :PROGRESSIVO, :RAGSOC, :NOMECI, :NOMECIAI, :DATA, :IMPORTO,"
                      " CAST(:MOMENTO AS TIMESTAMP), :NOTE, CAST(:PREZZO AS NUMERIC(18,4)))");
        for (int i = 1; i <= Righe; ++i) {
            const int h = (i * 7919) % 1009;
            insert.ParamByName("CODICE").SetValue(QStringLiteral("K%1").arg(i, 5, 10, QChar('0')));
            insert.ParamByName("PAGAMENTO").SetValue(i % 11 == 0 ? QVariant() : QVariant(h % 3 == 0 ? 32767 - h % 5 : h % 3 == 1 ? -32768 + h % 7 : h * 61 - 30000));
            insert.ParamByName("PROGRESSIVO").SetValue(i % 13 == 0 ? QVariant() : QVariant(h % 2 == 0 ? qint64(INT32_MAX) - h % 9 : qint64(INT32_MIN) + h * 3));
            insert.ParamByName("RAGSOC").SetValue(i % 17 == 0 ? QVariant() : QVariant(cognomi[h % cognomi.size()] + ' ' + nomi[h % nomi.size()] + ' '
                + attivita[(h / 3) % attivita.size()] + QStringLiteral(" %1 S.r.l.").arg(QChar('a' + h % 26))));
            const QVariant ci = i % 19 == 0 ? QVariant() : QVariant(varianti[h % varianti.size()] + QStringLiteral(" %1").arg(h % 4));
            insert.ParamByName("NOMECI").SetValue(ci);
            insert.ParamByName("NOMECIAI").SetValue(ci);
            insert.ParamByName("DATA").SetValue(i % 23 == 0 ? QVariant() : QVariant(QDate(2020, 1, 1).addDays(h % 90)));
            insert.ParamByName("IMPORTO").SetValue(i % 29 == 0 ? QVariant() : QVariant((h % 50) * 1.25 - 10));
            // Ten-thousandths of a second in the engine's own text: most
            // rows share their millisecond with others of another time.
            insert.ParamByName("MOMENTO").SetValue(i % 31 == 0 ? QVariant()
                : QVariant(QStringLiteral("2026-01-01 10:00:0%1.%2").arg(h % 3).arg(h % 37, 4, 10, QChar('0'))));
            insert.ParamByName("NOTE").SetValue(i % 31 == 0 ? QVariant() : QVariant(QStringLiteral("Nota %1").arg(h, 4, 10, QChar('0'))));
            // Eighteen digits, which a double does not tell apart: runs of
            // values one ten-thousandth apart, of either sign.
            insert.ParamByName("PREZZO").SetValue(i % 37 == 0 ? QVariant()
                : QVariant((h % 2 ? "-" : "") + QStringLiteral("99999999999999.99%1").arg(h % 3, 2, 10, QChar('0'))));
            insert.ExecQuery();
        }
        tr->CommitRetaining();
    }
    // The engine's own order of the list: the codes, first to last.
    QStringList Expected(const QString& order)
    {
        QStringList codes;
        for (const QStringList& row : RowsOn(dbPath, "SELECT CODICE FROM PROVALISTA ORDER BY " + order + ", CODICE"))
            codes << row.first();
        return codes;
    }
    // A list whose only WHERE is inside a column's sub-select; without it
    // (`semplice`), the engine walks the index of the first sort key.
    static QStringList Statement(bool semplice)
    {
        const QString colonne = "SELECT CODICE, PAGAMENTO, PROGRESSIVO, RAGSOC, NOMECI, NOMECIAI, DATA, IMPORTO, MOMENTO, NOTE, PREZZO";
        if (semplice)
            return {colonne, "FROM PROVALISTA"};
        return {colonne + ',', "  (SELECT COUNT(*) FROM RDB$DATABASE WHERE RDB$RELATION_ID IS NOT NULL) AS UNO", "FROM PROVALISTA"};
    }
    struct Ordine {
        const char* name;
        std::vector<std::pair<QString, Qt::KeyboardModifiers>> clicks;
        QString order;
        bool semplice = false;
    };
    static std::vector<Ordine> Ordini()
    {
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        return {
            {"smallint descending", {{"PAGAMENTO", {}}, {"PAGAMENTO", {}}}, "PAGAMENTO DESC"},
            {"integer near its limits", {{"PROGRESSIVO", {}}}, "PROGRESSIVO"},
            {"realistic names", {{"RAGSOC", {}}}, "RAGSOC"},
            {"names along the index", {{"RAGSOC", {}}}, "RAGSOC", true},
            {"names descending along the index", {{"RAGSOC", {}}, {"RAGSOC", {}}}, "RAGSOC DESC", true},
            {"sub-millisecond time descending along the index", {{"MOMENTO", {}}, {"MOMENTO", {}}}, "MOMENTO DESC", true},
            {"case-insensitive name descending", {{"NOMECI", {}}, {"NOMECI", {}}}, "NOMECI DESC"},
            {"accent-insensitive name, then date", {{"NOMECIAI", {}}, {"DATA", ctrl}}, "NOMECIAI, DATA"},
            {"date, then double descending", {{"DATA", {}}, {"IMPORTO", ctrl}, {"IMPORTO", ctrl}}, "DATA, IMPORTO DESC"},
            {"double", {{"IMPORTO", {}}}, "IMPORTO"},
            {"eighteen-digit decimal", {{"PREZZO", {}}}, "PREZZO"},
            {"eighteen-digit decimal descending", {{"PREZZO", {}}, {"PREZZO", {}}}, "PREZZO DESC"},
            {"sub-millisecond time", {{"MOMENTO", {}}}, "MOMENTO"},
            {"sub-millisecond time descending", {{"MOMENTO", {}}, {"MOMENTO", {}}}, "MOMENTO DESC"},
            {"primary key", {}, "CODICE"},
            // A memo does not sort: the list stays in the order it had.
            {"memo title after names", {{"RAGSOC", {}}, {"NOTE", {}}}, "RAGSOC"},
            {"memo title with ctrl after a date", {{"DATA", {}}, {"NOTE", ctrl}}, "DATA"},
        };
    }
    // `prova` on a list of its own in each order whose name holds `nome`,
    // sorted by the grid's title clicks, with the engine's list in that order.
    void InOgniOrdine(const std::function<void(ListaPosizione&, const QStringList&)>& prova, const QString& nome = {})
    {
        for (const Ordine& ordine : Ordini()) {
            if (!QString(ordine.name).contains(nome))
                continue;
            SCOPED_TRACE(ordine.name);
            Exec("DELETE FROM STOASP1"); // each order from the grid's own
            ListaPosizione lista(db.get(), tr.get(), Statement(ordine.semplice), "PROVALISTA");
            ScriptedDialogs dialogs;
            for (const auto& [field, modifiers] : ordine.clicks) {
                if (field == "NOTE")
                    dialogs.ExpectMessage(MemoNonOrdinabile, MessageKind::Information);
                lista.DoubleClickTitle(field, modifiers);
            }
            prova(lista, Expected(ordine.order));
        }
    }
    // The rows the grid holds are rows first to last of the engine's list,
    // with none missing, doubled or out of order.
    static testing::AssertionResult Contigue(ListaPosizione& lista, const QStringList& expected)
    {
        const QStringList held = lista.Codes(0, lista.grid.model()->rowCount());
        if (held.isEmpty())
            return testing::AssertionFailure() << "no rows held";
        const qsizetype first = expected.indexOf(held.first());
        if (first < 0 || expected.mid(first, held.size()) != held)
            return testing::AssertionFailure() << "held " << held.size() << " rows from " << held.first().toStdString()
                                               << " (engine's row " << first << ") are not the engine's rows";
        if (lista.query.StartKnown() && first != 0)
            return testing::AssertionFailure() << "the top is known but the first row held is the engine's row " << first;
        if (lista.query.AllRowsKnown() && first + held.size() != expected.size())
            return testing::AssertionFailure() << "the end is known but the last row held is not the engine's last";
        return testing::AssertionSuccess();
    }
};

// Reading page after page up from a row to the top, in every order: the
// page before always comes, in at most two statements, and the rows end as
// the engine's whole list, whatever the column's type, limits or collation.
TEST_F(ListaTipiTest, PagesBeforeARowReachTheTopInEveryOrderInAtMostTwoStatementsEach)
{
    InOgniOrdine([](ListaPosizione& lista, const QStringList& expected) {
        ASSERT_EQ(expected.size(), Righe);
        for (const int place : {100, Righe / 2, Righe - 1}) {
            SCOPED_TRACE(place);
            ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", expected[place]), std::optional<bool>(true));
            EXPECT_EQ(lista.query.FieldValue("CODICE").toString(), expected[place]);
            int pagine = 0;
            while (!lista.query.StartKnown() && pagine++ < Righe) {
                const int prima = lista.query.Istruzioni();
                const int lette = lista.query.FetchBefore(QueryDataSet::ChunkRows);
                EXPECT_LE(lista.query.Istruzioni() - prima, 2) << "statements for one page before";
                EXPECT_TRUE(lette == QueryDataSet::ChunkRows || lista.query.StartKnown());
            }
            EXPECT_EQ(lista.query.RecNo(), place);
            EXPECT_EQ(lista.AllCodes(), expected);
        }
    });
}

// A jump under a case- or accent-insensitive collation lands on the record
// asked for, with its neighbours in the engine's order.
TEST_F(ListaTipiTest, AJumpUnderAnInsensitiveCollationLandsOnTheRecord)
{
    InOgniOrdine(
        [](ListaPosizione& lista, const QStringList& expected) {
            for (int place = 0; place < Righe; place += 37) {
                ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", expected[place]), std::optional<bool>(true));
                ASSERT_EQ(lista.query.FieldValue("CODICE").toString(), expected[place]);
                lista.query.FetchBefore(QueryDataSet::ChunkRows);
                EXPECT_TRUE(Contigue(lista, expected)) << place;
            }
        },
        "insensitive");
}

// A sort on a memo saved with the layout (as memos sorted before) leaves
// the list in its key's order, from the top and from a row.
TEST_F(ListaTipiTest, ASavedSortOnAMemoReadsTheListInItsKeysOrder)
{
    ListaPosizione lista(db.get(), tr.get(), Statement(false), "PROVALISTA");
    lista.DoubleClickTitle("RAGSOC");
    lista.query.Close();
    Exec("UPDATE STOASP1 SET ORDINAMENTO = CASE WHEN NOMECAMPO = 'NOTE' THEN 1 END");
    lista.query.Open();
    EXPECT_EQ(lista.query.SQL().filter("ORDER BY").join(' ').trimmed(), "ORDER BY PROVALISTA.CODICE");
    const QStringList expected = Expected("CODICE");
    for (const int place : {0, 700, Righe / 2, Righe - 1}) {
        ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", expected[place]), std::optional<bool>(true));
        lista.query.FetchBefore(QueryDataSet::ChunkRows);
        EXPECT_TRUE(Contigue(lista, expected)) << place;
    }
    EXPECT_EQ(lista.AllCodes(), expected);
}

// A walk a user could make, at random but the same at every run: keys,
// wheel and jumps, in several orders; after every step the rows held are
// a stretch of the engine's own list.
TEST_F(ListaTipiTest, ARandomWalkAlwaysHoldsAStretchOfTheEnginesList)
{
    std::mt19937 caso(20261214);
    InOgniOrdine([&caso](ListaPosizione& lista, const QStringList& expected) {
        TRIVAvod& grid = lista.grid;
        grid.model()->fetchMore({});
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, 0));
        auto ruota = [&](int notches) {
            QWheelEvent wheel(QPointF(10, 10), grid.viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, 120 * notches},
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid.viewport(), &wheel);
        };
        QStringList passi;
        for (int passo = 0; passo < 60; ++passo) {
            const int mossa = int(caso() % 10);
            switch (mossa) {
            case 0: QTest::keyClick(&grid, Qt::Key_Up); passi << "Up"; break;
            case 1: QTest::keyClick(&grid, Qt::Key_PageUp); passi << "PageUp"; break;
            case 2: QTest::keyClick(&grid, Qt::Key_Down); passi << "Down"; break;
            case 3: QTest::keyClick(&grid, Qt::Key_PageDown); passi << "PageDown"; break;
            case 4: QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier); passi << "Ctrl+Home"; break;
            case 5: QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier); passi << "Ctrl+End"; break;
            case 6: ruota(1); passi << "wheel up"; break;
            case 7: ruota(-1); passi << "wheel down"; break;
            default: {
                const QString target = expected[qsizetype(caso() % quint32(expected.size()))];
                passi << "jump to " + target;
                ASSERT_EQ(grid.ApriSuRiga("CODICE", target), std::optional<bool>(true));
                grid.setFocus();
                grid.setCurrentIndex(grid.model()->index(lista.query.RecNo(), 0));
                ASSERT_EQ(lista.Codes(grid.currentIndex().row(), 1).value(0), target);
            }
            }
            QCoreApplication::processEvents(); // the page the wheel asked for
            ASSERT_TRUE(Contigue(lista, expected)) << passi.join(", ").toStdString();
        }
        EXPECT_EQ(lista.AllCodes(), expected);
    });
}

// Up or PageUp on the first row read reads the page before also when the
// view is not at its top (a wheel notch down).
TEST_F(RIVAvodPosizioneTest, UpOnTheFirstRowReadAfterAWheelNotchReadsThePageBefore)
{
    const QStringList expected = Expected({}, "CODICE");
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_PageUp}) {
        ListaPosizione lista(db.get(), tr.get());
        ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", expected[1000]), std::optional<bool>(true));
        lista.grid.setFocus();
        lista.grid.setCurrentIndex(lista.grid.model()->index(0, 0));
        QWheelEvent wheel(QPointF(10, 10), lista.grid.viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(lista.grid.viewport(), &wheel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lista.grid.rowAt(0) > 0; }));
        QTest::keyClick(&lista.grid, key);
        EXPECT_EQ(lista.grid.model()->rowCount(), 256 + 256);
        EXPECT_LT(lista.grid.currentIndex().row(), 256) << "the move went to a row before the first read";
        EXPECT_EQ(lista.Codes(0, 512), expected.mid(1000 - 256, 512));
        if (key == Qt::Key_Up) {
            EXPECT_EQ(lista.grid.currentIndex().data().toString(), expected[999]);
        }
    }
}

// An edit start reads the first row read afresh, as another user left it;
// the page before still comes from where the row was read.
TEST_F(RIVAvodPosizioneTest, AnEditStartOnTheFirstRowReadLeavesThePageBeforeRight)
{
    ListaPosizione lista(db.get(), tr.get());
    lista.DoubleClickTitle("RAGSOC");
    const QStringList expected = Expected({}, "RAGSOC");
    const int place = Clienti / 2;
    ASSERT_EQ(lista.grid.ApriSuRiga("CODICE", expected[place]), std::optional<bool>(true));
    Exec("UPDATE CLIENTI SET RAGSOC = 'Zeta rinominata' WHERE CODICE = '" + expected[place] + "'");
    EXPECT_TRUE(lista.query.RefreshRow(0, {{"RAGSOC", "Zeta rinominata"}}));
    EXPECT_EQ(lista.query.FetchBefore(QueryDataSet::ChunkRows), QueryDataSet::ChunkRows);
    EXPECT_EQ(lista.Codes(0, QueryDataSet::ChunkRows + 1), expected.mid(place - QueryDataSet::ChunkRows, QueryDataSet::ChunkRows + 1));
}

// Locate looks through the whole list, also the rows before a Ctrl+End.
TEST_F(RIVAvodPosizioneTest, LocateAfterCtrlEndFindsARowBeforeTheRowsRead)
{
    ListaPosizione lista(db.get(), tr.get());
    lista.grid.setFocus();
    QTest::keyClick(&lista.grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_FALSE(lista.query.StartKnown());
    ASSERT_TRUE(lista.query.Locate("CODICE", {"C00010"}));
    EXPECT_EQ(lista.query.FieldValue("CODICE").toString(), "C00010");
    EXPECT_FALSE(lista.query.Locate("CODICE", {"X99999"}));
}

} // namespace

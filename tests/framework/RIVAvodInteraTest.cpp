#include <QTest>
#include <algorithm>
#include <map>
#include <set>
#include <gtest/gtest.h>

#include "ListaPosizione.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "support/TestDatabases.h"

namespace {

// The whole list, read forwards from the top and upwards from Ctrl+End, is
// the engine's own ORDER BY at every size of the table around the bounds of
// the list's reads: a read of a few pages (QueryDataSet::RighePrima) ends,
// or a value bounds it, one or two rows either side of a multiple of it.
// The counts that meet those bounds are the table's rows and, for a list
// read along an index, the rows whose sort key is not NULL. The table grows
// by inserting rows, from one size to the next.
class ListaInteraTest : public CompanyDatabaseTest {
protected:
    static constexpr int Lettura = QueryDataSet::RighePrima;
    // NULL every NulliOgni rows of each key; MOMENTO in runs of a few equal
    // times, GRUPPO in one run of two rows in three, longer than a read.
    static constexpr int NulliMomento = 31;
    static constexpr int NulliGruppo = 29;

    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        Exec("CREATE TABLE PROVAINTERA (CODICE VARCHAR(10) NOT NULL PRIMARY KEY, MOMENTO TIMESTAMP, GRUPPO INTEGER)");
        Exec("CREATE INDEX PROVAINTERA_MOMENTO ON PROVAINTERA (MOMENTO)");
        Exec("CREATE DESCENDING INDEX PROVAINTERA_MOMENTO_DESC ON PROVAINTERA (MOMENTO)");
        Exec("CREATE INDEX PROVAINTERA_GRUPPO ON PROVAINTERA (GRUPPO)");
        Exec("CREATE DESCENDING INDEX PROVAINTERA_GRUPPO_DESC ON PROVAINTERA (GRUPPO)");
    }
    void CrescaFino(int righe)
    {
        Query insert(db.get(), tr.get());
        insert.SetParamCheck(false);
        insert.SetSQL(QString("EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I <= %2) DO BEGIN"
                              " INSERT INTO PROVAINTERA VALUES ('K' || LPAD(:I, 5, '0'),"
                              " IIF(MOD(:I, %3) = 0, NULL, DATEADD(MOD(:I * 7919, 1009) / 9 SECOND TO TIMESTAMP '2026-01-01 10:00:00')),"
                              " IIF(MOD(:I, %4) = 0, NULL, IIF(MOD(:I, 3) = 0, :I, 5)));"
                              " I = I + 1; END END")
                          .arg(righe_ + 1)
                          .arg(righe)
                          .arg(NulliMomento)
                          .arg(NulliGruppo));
        insert.ExecQuery();
        tr->CommitRetaining();
        righe_ = righe;
    }
    QStringList Expected(const QString& order)
    {
        QStringList codes;
        Query query(db.get(), tr.get());
        query.SetSQL("SELECT CODICE FROM PROVAINTERA ORDER BY " + order + ", CODICE");
        for (query.Open(); !query.Eof(); query.Next())
            codes << query.Fields(0).AsString();
        return codes;
    }
    // The sizes of the table at which `conta` of them is a read's bound, or
    // one or two rows either side of it, for the first two bounds.
    static std::set<int> AiConfini(int (*conta)(int righe))
    {
        std::set<int> sizes;
        for (int righe = 1; conta(righe) <= 2 * Lettura + 2; ++righe)
            for (const int confine : {Lettura, 2 * Lettura})
                if (std::abs(conta(righe) - confine) <= 2)
                    sizes.insert(righe);
        return sizes;
    }
    int righe_ = 0;
};

struct OrdineIntero {
    const char* name;
    QStringList clicks;
    QString order;
    bool lungoIndice; // the engine walks the first key's index for it
    int (*nonNulli)(int righe);
};

TEST_F(ListaInteraTest, TheWholeListReadBothWaysIsTheEnginesAtEverySizeAroundTheReadsBounds)
{
    auto tutte = [](int righe) { return righe; };
    auto momenti = [](int righe) { return righe - righe / NulliMomento; };
    auto gruppi = [](int righe) { return righe - righe / NulliGruppo; };
    const OrdineIntero ordini[] = {
        {"primary key", {}, "CODICE", true, tutte},
        {"time along the index", {"MOMENTO"}, "MOMENTO", true, momenti},
        {"time descending along the index", {"MOMENTO", "MOMENTO"}, "MOMENTO DESC", true, momenti},
        {"time", {"MOMENTO"}, "MOMENTO", false, momenti},
        {"time descending", {"MOMENTO", "MOMENTO"}, "MOMENTO DESC", false, momenti},
        {"long run along the index", {"GRUPPO"}, "GRUPPO", true, gruppi},
        {"long run descending along the index", {"GRUPPO", "GRUPPO"}, "GRUPPO DESC", true, gruppi},
        {"long run descending", {"GRUPPO", "GRUPPO"}, "GRUPPO DESC", false, gruppi},
    };
    // Each order at the sizes where its table's rows or its key's
    // non-NULL rows stand at a bound.
    std::map<int, std::vector<const OrdineIntero*>> prove;
    for (const OrdineIntero& ordine : ordini)
        for (auto conta : {+tutte, ordine.nonNulli})
            for (const int righe : AiConfini(conta))
                if (std::find(prove[righe].begin(), prove[righe].end(), &ordine) == prove[righe].end())
                    prove[righe].push_back(&ordine);
    for (const auto& [righe, daProvare] : prove) {
        CrescaFino(righe);
        for (const OrdineIntero* ordine : daProvare) {
            SCOPED_TRACE(QString("%1 rows, %2").arg(righe).arg(ordine->name).toStdString());
            // Without the sub-select the engine walks the first key's index.
            QStringList sql {"SELECT CODICE, MOMENTO, GRUPPO", "FROM PROVAINTERA"};
            if (!ordine->lungoIndice)
                sql.front() += ", (SELECT COUNT(*) FROM RDB$DATABASE WHERE RDB$RELATION_ID IS NOT NULL) AS UNO";
            const QStringList expected = Expected(ordine->order);
            Exec("DELETE FROM STOASP1");
            ListaPosizione lista(db.get(), tr.get(), sql, "PROVAINTERA");
            for (const QString& field : ordine->clicks)
                lista.DoubleClickTitle(field);
            QAbstractItemModel& model = *lista.grid.model();
            while (model.canFetchMore({}))
                model.fetchMore({});
            EXPECT_EQ(lista.Codes(0, model.rowCount()), expected) << "read forwards";

            // Afresh, so that the end is found by the read from the end.
            lista.query.Close();
            lista.query.Open();
            model.fetchMore({});
            lista.grid.setFocus();
            lista.grid.setCurrentIndex(model.index(0, 0));
            QTest::keyClick(&lista.grid, Qt::Key_End, Qt::ControlModifier);
            ASSERT_TRUE(lista.query.AllRowsKnown());
            EXPECT_EQ(lista.Codes(lista.grid.currentIndex().row(), 1).value(0), expected.last());
            while (!lista.query.StartKnown())
                lista.query.FetchBefore(QueryDataSet::ChunkRows);
            EXPECT_EQ(lista.Codes(0, model.rowCount()), expected) << "read upwards from Ctrl+End";
        }
    }
}

} // namespace

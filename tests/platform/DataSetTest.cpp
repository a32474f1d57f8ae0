/*
 * Follows rows from a query, a table or memory through the data sets to their readers, including
 * the Qt item model. The database tests commit their rows first, then open a QueryDataSet or
 * TableDataSet, which reads rows only as calls ask for them; RowsKnown and AllRowsKnown show how
 * far the reading has gone. The memory tests need no database: fields are added, then records,
 * then the set is opened. Sorting or filtering an open set rearranges its rows at once, and the
 * model has to follow.
 */
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/data/DataSetModel.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/Transaction.h"
#include "support/TestDatabases.h"

namespace {

// Customers C0001.. with a descending name, so that the two orders differ.
class DataSetTest : public CompanyDatabaseTest {
protected:
    void AddCustomers(int count)
    {
        Transaction own(db.get());
        Query block(db.get(), &own);
        block.SetParamCheck(false);
        block.SQL() << "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                    << "  WHILE (I <= " + QString::number(count) + ") DO BEGIN"
                    << "    INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C' || LPAD(:I, 5, '0'), 'Cliente ' || LPAD(100000 - :I, 6, '0'));"
                    << "    I = I + 1;"
                    << "  END"
                    << "END";
        block.ExecQuery();
        own.Commit();
    }
};

TEST_F(DataSetTest, OpeningReadsNoRowsAndFieldsKnowTheirSource)
{
    AddCustomers(1000);
    QueryDataSet customers(db.get(), tr.get());
    customers.SQL() << "SELECT C.CODICE, C.RAGSOC, UPPER(C.RAGSOC) AS GRANDE FROM CLIENTI C WHERE C.CODICE >= :DA"
                    << "ORDER BY C.CODICE";
    // Starting at C00100 leaves 901 of the 1000 customers, the count expected once every row is
    // known.
    customers.ParamByName("DA").SetString("C00100");
    QStringList calls;
    customers.BeforeOpen = [&](DataSet&) { calls << "before"; };
    customers.AfterOpen = [&](DataSet& ds) { calls << "after:" + QString::number(ds.RowsKnown()); };
    customers.Open();
    EXPECT_EQ(calls, QStringList({"before", "after:0"}));
    ASSERT_EQ(customers.FieldCount(), 3);
    EXPECT_EQ(customers.Fields(0).Origin(), "CLIENTI.CODICE");
    EXPECT_EQ(customers.Fields(1).RelationName, "CLIENTI");
    EXPECT_EQ(customers.Fields(1).ColumnName, "RAGSOC");
    EXPECT_EQ(customers.Fields(1).DataType, FieldType::String);
    // A computed column comes from no table, so its origin is empty.
    EXPECT_EQ(customers.Fields(2).Origin(), "");

    // Asking for a field of the current row is what triggers the first read; until here no row was
    // known.
    EXPECT_EQ(customers.FieldText("CODICE"), "C00100");
    EXPECT_EQ(customers.RowsKnown(), 256) << "one chunk read for the current row";
    EXPECT_FALSE(customers.AllRowsKnown());

    // The name belongs to customer 500, at position 400 of the result and so past the first 256
    // rows: Locate has to read on to find it.
    ASSERT_TRUE(customers.Locate("RAGSOC", {"cliente 099500"}, LocateCaseInsensitive));
    EXPECT_EQ(customers.FieldText("CODICE"), "C00500");
    const DataSet::Bookmark mark = customers.GetBookmark();
    customers.First();
    EXPECT_EQ(customers.FieldText("CODICE"), "C00100");
    customers.GotoBookmark(mark);
    EXPECT_EQ(customers.FieldText("CODICE"), "C00500");
    // A search that fails must go through the whole result, which is why all rows are known
    // afterwards.
    EXPECT_FALSE(customers.Locate("CODICE", {"C99999"}));
    EXPECT_TRUE(customers.AllRowsKnown());
    EXPECT_EQ(customers.RowsKnown(), 901);
    EXPECT_EQ(customers.ContaRecord(), 901);

    customers.Close();
    EXPECT_FALSE(customers.Active());
}

TEST_F(DataSetTest, RowsPushedOutOfTheCacheAreReadBackByPosition)
{
    AddCustomers(3000);
    QueryDataSet customers(db.get(), tr.get());
    // The cache is far smaller than the 3000 rows, so the early ones cannot stay in memory once
    // the loop has read to the end.
    customers.SetCacheRows(512);
    customers.SQL() << "SELECT CODICE, RAGSOC FROM CLIENTI ORDER BY RAGSOC";
    customers.Open();
    while (customers.FetchMore(1000) > 0) {
    }
    ASSERT_EQ(customers.RowsKnown(), 3000);
    // Ordered by name the customers run backwards: position p holds customer 3000 - p, so 0 is
    // C03000, 1500 is customer 1500 with name number 098500, and 2999 is C00001.
    EXPECT_EQ(customers.Value(2999, 0).toString(), "C00001");
    // Row 0 was pushed out long ago.
    EXPECT_EQ(customers.Value(0, 0).toString(), "C03000");
    EXPECT_EQ(customers.Value(1500, 1).toString(), "Cliente 098500");
    EXPECT_EQ(customers.Value(2999, 0).toString(), "C00001");
    // Positions count from 0, so 3000 is one past the end and gives a null value, not an error.
    EXPECT_TRUE(customers.Value(3000, 0).isNull());
}

TEST_F(DataSetTest, TableNamesAreCheckedAgainstTheCatalogue)
{
    AddCustomers(5);
    // A table name cannot be bound as a parameter, so each of these must be refused on Open: one
    // carrying a second statement, one that does not exist and one with a stray quote.
    for (const QString name : {"CLIENTI; DELETE FROM TABX", "NONESISTE", "clienti\""}) {
        TableDataSet table(db.get(), tr.get());
        table.SetTableName(name);
        EXPECT_THROW(table.Open(), DbError) << name.toStdString();
    }
    TableDataSet table(db.get(), tr.get());
    table.SetTableName("CLIENTI");
    // An unknown field in the order does not stop the opening; the known one still applies, and by
    // name the last customer comes first.
    table.SetIndexFieldNames("RAGSOC;NONESISTE");
    table.Open();
    EXPECT_EQ(table.FieldText("CODICE"), "C00005");
    // The order changes on the open table, without closing it, and the current row becomes the
    // first of the new order.
    table.SetIndexFieldNames("CODICE");
    EXPECT_EQ(table.FieldText("CODICE"), "C00001");

    const auto indexes = table.IndexDefs();
    ASSERT_FALSE(indexes.empty());
    bool primary = false;
    for (const IndexDefinition& index : indexes)
        primary = primary || index.Fields == "CODICE";
    EXPECT_TRUE(primary);
}

TEST_F(DataSetTest, TableFilterKeepsOnlyAcceptedRecords)
{
    AddCustomers(20);
    TableDataSet table(db.get(), tr.get());
    table.SetTableName("CLIENTI");
    table.SetIndexFieldNames("CODICE");
    // The filter gets the candidate record as a list of values, so the column is found by its
    // index. Of the 20 codes only C00005 and C00015 end in 5.
    table.OnFilterRecord = [](DataSet& ds, const QVariantList& record) {
        return record.value(ds.FieldIndex("CODICE")).toString().endsWith('5');
    };
    table.Open();
    table.SetFiltered(true);
    EXPECT_EQ(table.FieldText("CODICE"), "C00005");
    table.Next();
    EXPECT_EQ(table.FieldText("CODICE"), "C00015");
    table.Next();
    EXPECT_TRUE(table.Eof());
}

// A NUMERIC(18,4) holds values a double does not, beside values it does:
// the list shows each value as the engine stores it, finds each row by the
// value it shows, and sorts the values in memory as the engine orders them.
TEST_F(DataSetTest, ANumeric18IsShownFoundAndSortedWithEveryDigit)
{
    Exec("CREATE TABLE PROVAESATTI (ID INTEGER NOT NULL PRIMARY KEY, PREZZO NUMERIC(18,4))");
    // Near 1e14 neighbouring doubles lie 1/64 apart, so 99999999999999.9999 and
    // 99999999999999.9998 both become 100000000000000 as doubles. Any step that went through a
    // double would merge these three rows.
    const char* valori[] = {"99999999999999.9999", "100000000000000", "99999999999999.9998", "-99999999999999.9999",
        "99999999999999.99", "12345678901234.5678", "12345678901234.5", "1234.5", "0.0001", "-0.0001", "0"};
    int id = 0;
    for (const char* valore : valori)
        Exec(QStringLiteral("INSERT INTO PROVAESATTI VALUES (%1, %2)").arg(++id).arg(valore));
    QueryDataSet lista(db.get(), tr.get());
    lista.SetSQL({"SELECT PREZZO, ID, CAST(PREZZO AS VARCHAR(30)) AS TESTO FROM PROVAESATTI ORDER BY PREZZO"});
    lista.Open();
    MemoryDataSet memoria;
    memoria.AddField("PREZZO", FieldType::BCD, 8);
    memoria.AddField("ID", FieldType::Integer);
    QStringList ordine;
    for (lista.First(); !lista.Eof(); lista.Next()) {
        // The engine's text is the yardstick: 1234.5000 loses its zeros and becomes 1234,5.
        // Trimming stops at the point, so the zeros of 100000000000000 stay.
        QString testo = lista.FieldText("TESTO");
        while (testo.endsWith(u'0'))
            testo.chop(1);
        if (testo.endsWith(u'.'))
            testo.chop(1);
        EXPECT_EQ(lista.FieldText("PREZZO"), testo.replace(u'.', u','));
        ordine << lista.FieldText("ID");
        // The values are copied as values, not as text, so that the sort in memory works on what
        // the query returned.
        memoria.AppendRecord({lista.FieldValue("PREZZO"), lista.FieldValue("ID")});
    }
    ASSERT_EQ(ordine.size(), id);
    // Each value must lead back to its own row. Compared as doubles, 99999999999999.9999 would
    // stop at the .9998 row, which comes before it.
    for (int riga = 0; riga < id; ++riga) {
        ASSERT_TRUE(lista.Locate("PREZZO", {lista.Value(riga, 0)}));
        EXPECT_EQ(lista.RecNo(), riga) << lista.FieldText("PREZZO").toStdString();
    }
    ASSERT_TRUE(lista.Locate("PREZZO", {1234.5}));
    EXPECT_EQ(lista.FieldText("ID"), "8");
    // The number is unscaled digits with a scale: 999999999999999998 and 4 mean
    // 99999999999999.9998, the third value inserted. The one ending in 7 below was never stored
    // and must not match a neighbour.
    ASSERT_TRUE(lista.Locate("PREZZO", {QVariant::fromValue(ExactDecimal {999999999999999998, 4})}));
    EXPECT_EQ(lista.FieldText("ID"), "3");
    EXPECT_FALSE(lista.Locate("PREZZO", {QVariant::fromValue(ExactDecimal {999999999999999997, 4})}));

    memoria.Open();
    for (const bool discendente : {false, true}) {
        memoria.SortOnFields("PREZZO", false, discendente);
        QStringList ordinati;
        for (memoria.First(); !memoria.Eof(); memoria.Next())
            ordinati << memoria.FieldText("ID");
        // All the values differ, so the descending order turned round must equal the engine's
        // ascending one.
        if (discendente)
            std::reverse(ordinati.begin(), ordinati.end());
        EXPECT_EQ(ordinati, ordine) << (discendente ? "descending" : "ascending");
    }
    lista.Close();
}

TEST(MemoryDataSetTest, SortsFiltersAndLocates)
{
    MemoryDataSet memory;
    memory.AddField("CODICE", FieldType::String, 10);
    memory.AddField("IMPORTO", FieldType::Float);
    memory.AppendRecord({"b", 2.5});
    memory.AppendRecord({"C", 1.0});
    memory.AppendRecord({"a", 3.0});
    memory.Open();
    QSignalSpy reset(&memory, &DataSet::RowsReset);
    // The second argument ignores case: a, b, C. By character code the capital C would come first.
    memory.SortOnFields("CODICE", true, false);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(memory.FieldText("CODICE"), "a");
    memory.SortOnFields("CODICE", true, true);
    EXPECT_EQ(memory.FieldText("CODICE"), "C");
    memory.SortOnFields("IMPORTO", false, false);
    EXPECT_EQ(memory.FieldText("IMPORTO"), "1");
}

TEST(MemoryDataSetTest, ModelShowsColumnsAndGrowsByChunks)
{
    MemoryDataSet memory;
    memory.AddField("CODICE", FieldType::String, 10);
    memory.AddField("IMPORTO", FieldType::Float);
    for (int i = 0; i < 600; ++i)
        memory.AppendRecord({QString("R%1").arg(i), i * 0.5});
    DataSetModel model;
    model.SetSource(&memory);
    // The model has no columns until its source is opened, although the fields and 600 records are
    // already there.
    EXPECT_EQ(model.columnCount(), 0);
    memory.Open();
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), QueryDataSet::ChunkRows);
    EXPECT_EQ(model.data(model.index(3, 1), Qt::DisplayRole).toString(), "1,5");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "CODICE");
    // After the move the model's column 1 shows CODICE, so the cell that read 1,5 now reads R3.
    model.MoveColumn(1, 0);
    EXPECT_EQ(model.ColumnFieldName(0), "IMPORTO");
    EXPECT_EQ(model.data(model.index(3, 1), Qt::DisplayRole).toString(), "R3");

    memory.OnFilterRecord = [](DataSet&, const QVariantList& record) { return record[0].toString().endsWith('7'); };
    memory.SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 0) << "rows come again through fetchMore";
    while (model.canFetchMore({}))
        model.fetchMore({});
    // Of R0 to R599 one code in ten ends in 7, hence 60 rows, the first being R7.
    EXPECT_EQ(model.rowCount(), 60);
    EXPECT_EQ(model.ColumnFieldName(0), "IMPORTO") << "rearranged rows keep the columns";
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "R7");
}

}

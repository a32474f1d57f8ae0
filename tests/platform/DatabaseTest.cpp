#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <gtest/gtest.h>

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/format/WallClock.h"
#include "support/LocalZone.h"
#include "support/TestDatabases.h"

namespace {

class DatabaseTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        Exec("CREATE TABLE PROVA (ID INTEGER NOT NULL PRIMARY KEY, TESTO VARCHAR(40), FISSO CHAR(5),"
             " IMPORTO NUMERIC(15,2), PREZZO DOUBLE PRECISION, GRANDE BIGINT, PICCOLO SMALLINT,"
             " GIORNO DATE, MOMENTO TIMESTAMP, NOTE BLOB SUB_TYPE TEXT)");
        Exec("CREATE GENERATOR PROVACOUNTER");
    }

    int CountRows(const QString& where = "1=1")
    {
        Transaction own(db.get());
        Query q(db.get(), &own);
        q.SetSQL("SELECT COUNT(*) AS N FROM PROVA WHERE " + where);
        q.Open();
        return q.FieldByName("N").AsInteger();
    }
};

// A value, NULL, then a value again on one prepared statement: the message
// keeps its layout across a NULL, and the values after it still arrive whole.
TEST_F(DatabaseTest, ParametersOfEveryTypeRoundTrip)
{
    const QString accented = QString::fromUtf8("Perché l´àncora è ça ß €");
    const QString longNote = QString(70000, QChar(0x00E8));
    const char* const nullable[] = {"TESTO", "FISSO", "IMPORTO", "PREZZO", "GRANDE", "PICCOLO", "GIORNO", "MOMENTO", "NOTE"};
    {
        Query q(db.get(), tr.get());
        q.SQL() << "INSERT INTO PROVA (ID, TESTO, FISSO, IMPORTO, PREZZO, GRANDE, PICCOLO, GIORNO, MOMENTO, NOTE)"
                << "VALUES (:ID, :TESTO, :FISSO, :IMPORTO, :PREZZO, :GRANDE, :PICCOLO, :GIORNO, :MOMENTO, :NOTE)";
        for (const int id : {1, 3}) {
            q.ParamByName("ID").SetInteger(id);
            q.ParamByName("TESTO").SetString(accented);
            q.ParamByName("FISSO").SetString("ab");
            q.ParamByName("IMPORTO").SetFloat(1234.56);
            q.ParamByName("PREZZO").SetFloat(-0.125);
            q.ParamByName("GRANDE").SetInt64(9007199254740993LL);
            q.ParamByName("PICCOLO").SetInteger(-7);
            q.ParamByName("GIORNO").SetDate(QDate(2024, 2, 29));
            q.ParamByName("MOMENTO").SetDateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
            q.ParamByName("NOTE").SetString(longNote);
            q.ExecQuery();
            EXPECT_EQ(q.RowsAffected(), 1);
            if (id == 3)
                break;

            q.ParamByName("ID").SetInteger(2);
            for (const char* name : nullable)
                q.ParamByName(name).SetNull();
            q.ExecQuery();
        }
        tr->Commit();
    }

    Query q(db.get(), tr.get());
    q.SetSQL("SELECT * FROM PROVA ORDER BY ID");
    for (q.Open(); !q.Eof(); q.Next()) {
        SCOPED_TRACE(q.FieldByName("ID").AsInteger());
        if (q.FieldByName("ID").AsInteger() == 2) {
            for (const char* name : nullable) {
                EXPECT_TRUE(q.FieldByName(name).IsNull()) << name;
                EXPECT_EQ(q.FieldByName(name).AsString(), "") << name;
            }
            EXPECT_EQ(q.FieldByName("IMPORTO").AsFloat(), 0.0);
            continue;
        }
        EXPECT_EQ(q.FieldByName("TESTO").AsString(), accented);
        EXPECT_EQ(q.FieldByName("FISSO").AsString(), "ab");
        EXPECT_DOUBLE_EQ(q.FieldByName("IMPORTO").AsFloat(), 1234.56);
        EXPECT_EQ(q.FieldByName("IMPORTO").AsString(), "1234,56");
        EXPECT_EQ(q.FieldByName("PREZZO").AsString(), "-0,125");
        EXPECT_EQ(q.FieldByName("GRANDE").AsInt64(), 9007199254740993LL);
        EXPECT_EQ(q.FieldByName("PICCOLO").AsInteger(), -7);
        EXPECT_EQ(q.FieldByName("GIORNO").AsDate(), QDate(2024, 2, 29));
        EXPECT_EQ(q.FieldByName("GIORNO").AsString(), "29/02/2024");
        EXPECT_EQ(q.FieldByName("MOMENTO").AsString(), "31/12/2026 23:59:58");
        EXPECT_EQ(q.FieldByName("NOTE").AsString(), longNote);
    }
    EXPECT_EQ(q.RowsAffected(), 3);
}

TEST_F(DatabaseTest, FieldMetadataNamesSourceTableAndType)
{
    Query q(db.get(), tr.get());
    q.SetSQL("SELECT P.TESTO AS DESCRIZIONE, P.IMPORTO, P.NOTE, P.GIORNO, COUNT(*) AS N FROM PROVA P GROUP BY 1, 2, 3, 4");
    q.Open();
    const Field& text = q.FieldByName("descrizione");
    EXPECT_EQ(text.RelationName(), "PROVA");
    EXPECT_EQ(text.ColumnName(), "TESTO");
    EXPECT_EQ(text.DataType(), FieldType::String);
    EXPECT_EQ(text.Size(), 40);
    EXPECT_EQ(q.FieldByName("IMPORTO").DataType(), FieldType::BCD);
    EXPECT_EQ(q.FieldByName("IMPORTO").Scale(), -2);
    EXPECT_EQ(q.FieldByName("NOTE").DataType(), FieldType::Memo);
    EXPECT_EQ(q.FieldByName("GIORNO").DataType(), FieldType::Date);
    EXPECT_EQ(q.FieldByName("N").DataType(), FieldType::Largeint);
    EXPECT_EQ(q.FieldByName("N").RelationName(), "");
    EXPECT_EQ(q.FindField("MISSING"), nullptr);
    EXPECT_THROW(q.FieldByName("MISSING"), DbError);
}

// Every amount of up to five digits with two and with four decimals reads
// as the double nearest to the decimal it is (what the text 0.07 reads as),
// positive and negative.
TEST_F(DatabaseTest, ScaledValuesReadAsTheNearestDouble)
{
    Query q(db.get(), tr.get());
    q.SQL() << "WITH RECURSIVE D (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM D WHERE N < 9),"
            << "  I (N) AS (SELECT A.N * 10000 + B.N * 1000 + C.N * 100 + E.N * 10 + F.N FROM D A, D B, D C, D E, D F)"
            << "SELECT N, N * 0.01 AS CENTESIMI, -N * 0.01 AS NEGATIVI, N * 0.0001 AS DECIMILLESIMI FROM I";
    int righe = 0, sbagliate = 0;
    for (q.Open(); !q.Eof(); q.Next(), ++righe) {
        const QByteArray n = QByteArray::number(q.FieldByName("N").AsInt64());
        const struct {
            const char* campo;
            QByteArray testo;
        } casi[] = {{"CENTESIMI", n + "e-2"}, {"NEGATIVI", '-' + n + "e-2"}, {"DECIMILLESIMI", n + "e-4"}};
        for (const auto& caso : casi) {
            ASSERT_EQ(q.FieldByName(caso.campo).DataType(), FieldType::BCD);
            if (q.FieldByName(caso.campo).AsFloat() != std::strtod(caso.testo.constData(), nullptr) && sbagliate++ < 5)
                ADD_FAILURE() << caso.campo << " " << caso.testo.constData() << " read as "
                              << QByteArray::number(q.FieldByName(caso.campo).AsFloat(), 'g', 17).constData();
        }
    }
    EXPECT_EQ(righe, 100000);
    EXPECT_EQ(sbagliate, 0);
}

// Doubles bound into NUMERIC and DECIMAL columns of every storage (SMALLINT,
// INTEGER, BIGINT) are stored as the decimal they are written as, halves
// away from zero as the engine rounds a literal, and read back as that
// decimal's double; the same double bound in a condition finds its row.
TEST_F(DatabaseTest, DoublesIntoScaledColumnsRoundTripAsTheirDecimal)
{
    Exec("CREATE TABLE PROVADECIMALI (ID INTEGER NOT NULL PRIMARY KEY, PICCOLO NUMERIC(4,2), MEDIO DECIMAL(9,2),"
         " IMPORTO NUMERIC(15,2), PREZZO NUMERIC(18,4))");
    const struct {
        const char* colonna;
        double valore;
        const char* memorizzato; // as the engine writes the column
    } casi[] = {
        {"PICCOLO", 0.07, "0.07"}, {"PICCOLO", -0.07, "-0.07"}, {"PICCOLO", 327.67, "327.67"},
        {"PICCOLO", -327.68, "-327.68"}, {"PICCOLO", 1.005, "1.01"}, {"PICCOLO", -0.125, "-0.13"},
        {"MEDIO", 0.07, "0.07"}, {"MEDIO", 1234567.89, "1234567.89"}, {"MEDIO", -1234567.89, "-1234567.89"},
        {"MEDIO", 1234567.285, "1234567.29"}, {"MEDIO", -1234567.285, "-1234567.29"}, {"MEDIO", 0.005, "0.01"},
        {"IMPORTO", 0.07, "0.07"}, {"IMPORTO", 1234567.89, "1234567.89"}, {"IMPORTO", -1234567.89, "-1234567.89"},
        {"IMPORTO", 9999999999999.99, "9999999999999.99"}, {"IMPORTO", 2675.005, "2675.01"},
        {"IMPORTO", 0.004999, "0.00"}, {"IMPORTO", 33.33, "33.33"},
        {"PREZZO", 0.07, "0.0700"}, {"PREZZO", 1234567.89, "1234567.8900"}, {"PREZZO", -0.00005, "-0.0001"},
        {"PREZZO", 123456789012.3456, "123456789012.3456"}, {"PREZZO", 1e-9, "0.0000"},
    };
    Query insert(db.get(), tr.get());
    int id = 0;
    for (const auto& caso : casi) {
        insert.SetSQL(QStringLiteral("INSERT INTO PROVADECIMALI (ID, %1) VALUES (:ID, :VALORE)").arg(caso.colonna));
        insert.ParamByName("ID").SetInteger(++id);
        insert.ParamByName("VALORE").SetFloat(caso.valore);
        insert.ExecQuery();
    }
    tr->CommitRetaining();
    Query read(db.get(), tr.get());
    id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.colonna) + " " + QByteArray::number(caso.valore, 'g', 17).toStdString());
        read.SetSQL(QStringLiteral("SELECT CAST(%1 AS VARCHAR(30)) AS TESTO, %1 AS VALORE FROM PROVADECIMALI WHERE ID = :ID")
                        .arg(caso.colonna));
        read.ParamByName("ID").SetInteger(++id);
        read.Open();
        ASSERT_FALSE(read.Eof());
        EXPECT_EQ(read.FieldByName("TESTO").AsString(), caso.memorizzato);
        EXPECT_EQ(read.FieldByName("VALORE").AsFloat(), std::strtod(caso.memorizzato, nullptr));
        read.SetSQL(QStringLiteral("SELECT COUNT(*) FROM PROVADECIMALI WHERE ID = :ID AND %1 = :VALORE").arg(caso.colonna));
        read.ParamByName("ID").SetInteger(id);
        read.ParamByName("VALORE").SetFloat(std::strtod(caso.memorizzato, nullptr));
        read.Open();
        EXPECT_EQ(read.Fields(0).AsInteger(), 1) << "the value read back finds its row";
    }
    // Beyond a double's 53 bits of integer, still the nearest double.
    insert.SetSQL("INSERT INTO PROVADECIMALI (ID, PREZZO) VALUES (100, 92233720368547.7581)");
    insert.ExecQuery();
    insert.SetSQL("INSERT INTO PROVADECIMALI (ID, PREZZO) VALUES (101, -900719925474.0993)");
    insert.ExecQuery();
    read.SetSQL("SELECT PREZZO FROM PROVADECIMALI WHERE ID >= 100 ORDER BY ID");
    read.Open();
    ASSERT_FALSE(read.Eof());
    EXPECT_EQ(read.Fields(0).AsFloat(), 92233720368547.7581);
    read.Next();
    EXPECT_EQ(read.Fields(0).AsFloat(), -900719925474.0993);
}

// A NUMERIC(18,x) holds eighteen digits, a double fifteen for sure: an
// ExactDecimal goes into the column, into a condition and into the text of
// the statement with every digit, at the column's limits and with another
// scale than the column's.
TEST_F(DatabaseTest, ExactDecimalsKeepEveryDigitOfANumeric18)
{
    Exec("CREATE TABLE PROVAESATTI (ID INTEGER NOT NULL PRIMARY KEY, PREZZO NUMERIC(18,4), QUANTITA NUMERIC(18,0),"
         " IMPORTO NUMERIC(15,2))");
    const struct {
        const char* colonna;
        ExactDecimal valore;
        const char* memorizzato; // as the engine writes the column
    } casi[] = {
        {"PREZZO", {999999999999999999, 4}, "99999999999999.9999"},
        {"PREZZO", {-999999999999999999, 4}, "-99999999999999.9999"},
        {"PREZZO", {123456789012345678, 4}, "12345678901234.5678"},
        {"PREZZO", {1, 4}, "0.0001"},
        {"PREZZO", {125, 1}, "12.5000"},
        {"QUANTITA", {999999999999999999, 0}, "999999999999999999"},
        {"QUANTITA", {-900719925474099317, 0}, "-900719925474099317"},
        {"IMPORTO", {999999999999999, 2}, "9999999999999.99"},
    };
    Query insert(db.get(), tr.get());
    int id = 0;
    for (const auto& caso : casi) {
        insert.SetSQL(QStringLiteral("INSERT INTO PROVAESATTI (ID, %1) VALUES (:ID, :VALORE)").arg(caso.colonna));
        insert.ParamByName("ID").SetInteger(++id);
        insert.ParamByName("VALORE").SetDecimal(caso.valore);
        insert.ExecQuery();
    }
    tr->CommitRetaining();
    Query read(db.get(), tr.get());
    id = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.colonna) + " " + caso.memorizzato);
        read.SetSQL(QStringLiteral("SELECT CAST(%1 AS VARCHAR(30)) FROM PROVAESATTI WHERE ID = :ID").arg(caso.colonna));
        read.ParamByName("ID").SetInteger(++id);
        read.Open();
        ASSERT_FALSE(read.Eof());
        EXPECT_EQ(read.Fields(0).AsString(), caso.memorizzato);
        read.SetSQL(QStringLiteral("SELECT COUNT(*) FROM PROVAESATTI WHERE %1 = :VALORE").arg(caso.colonna));
        read.ParamByName("VALORE").SetDecimal(caso.valore);
        read.Open();
        EXPECT_EQ(read.Fields(0).AsInteger(), 1) << "the value finds its row, and no neighbour";
        EXPECT_EQ(read.TextWithValues(), QStringLiteral("SELECT COUNT(*) FROM PROVAESATTI WHERE %1 = %2").arg(caso.colonna,
            caso.valore.ToString()));
        // Read back: as every digit, the nearest double, and a value that
        // finds its row again.
        read.SetSQL(QStringLiteral("SELECT %1 FROM PROVAESATTI WHERE ID = :ID").arg(caso.colonna));
        read.ParamByName("ID").SetInteger(id);
        read.Open();
        ASSERT_FALSE(read.Eof());
        QString mostrato = caso.memorizzato;
        if (mostrato.contains(u'.')) {
            while (mostrato.endsWith(u'0'))
                mostrato.chop(1);
            if (mostrato.endsWith(u'.'))
                mostrato.chop(1);
        }
        EXPECT_EQ(read.Fields(0).AsString(), mostrato.replace(u'.', u','));
        EXPECT_EQ(read.Fields(0).AsFloat(), std::stod(caso.memorizzato));
        const QVariant letto = read.Fields(0).Value();
        read.SetSQL(QStringLiteral("SELECT COUNT(*) FROM PROVAESATTI WHERE %1 = :VALORE").arg(caso.colonna));
        read.ParamByName("VALORE").SetValue(letto);
        read.Open();
        EXPECT_EQ(read.Fields(0).AsInteger(), 1) << "the value read finds its row, and no neighbour";
    }
    // The engine checks the storage (a BIGINT), not the precision: eighteen
    // digits go into a NUMERIC(15,2), so the column's own digits are the
    // reader's to check before a value is bound.
    insert.SetSQL("INSERT INTO PROVAESATTI (ID, IMPORTO) VALUES (100, :VALORE)");
    insert.ParamByName("VALORE").SetDecimal({999999999999999999, 2});
    insert.ExecQuery();
    read.SetSQL("SELECT CAST(IMPORTO AS VARCHAR(30)) FROM PROVAESATTI WHERE ID = 100");
    read.Open();
    EXPECT_EQ(read.Fields(0).AsString(), "9999999999999999.99");
}

// TIMESTAMP and TIME keep ten-thousandths of a second: a value read from a
// row as it is held and bound again finds that row, where the millisecond
// the value shows finds none.
TEST_F(DatabaseTest, TimesReadAsHeldFindTheirRowAgain)
{
    Exec("CREATE TABLE PROVATEMPI (ID INTEGER, MOMENTO TIMESTAMP, ORA TIME)");
    Exec("INSERT INTO PROVATEMPI VALUES (1, CAST('2026-01-01 10:00:00.1234' AS TIMESTAMP), CAST('23:59:59.9999' AS TIME))");
    Exec("INSERT INTO PROVATEMPI VALUES (2, CAST('2026-01-01 10:00:00.1230' AS TIMESTAMP), CAST('23:59:59.9990' AS TIME))");
    Exec("INSERT INTO PROVATEMPI VALUES (3, NULL, NULL)");
    Query q(db.get(), tr.get());
    q.SetSQL("SELECT MOMENTO, ORA FROM PROVATEMPI WHERE ID = 1");
    q.Open();
    const QVariant momento = q.FieldByName("MOMENTO").ExactValue();
    const QVariant ora = q.FieldByName("ORA").ExactValue();
    EXPECT_EQ(momento.value<PreciseTime>(), (PreciseTime {QDate(2026, 1, 1), 360001234}));
    EXPECT_EQ(ora.value<PreciseTime>(), (PreciseTime {QDate(), 863999999}));
    EXPECT_EQ(q.FieldByName("MOMENTO").AsDateTime(), WallClock(QDate(2026, 1, 1), QTime(10, 0, 0, 123)));
    const QVariant mostrato = q.FieldByName("MOMENTO").Value();
    q.SetSQL("SELECT ID FROM PROVATEMPI WHERE MOMENTO = :MOMENTO OR ORA = :ORA");
    q.ParamByName("MOMENTO").SetValue(momento);
    q.ParamByName("ORA").SetValue(ora);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    q.Next();
    EXPECT_TRUE(q.Eof());
    q.SetSQL("SELECT COUNT(*) FROM PROVATEMPI WHERE MOMENTO = :MOMENTO");
    q.ParamByName("MOMENTO").SetValue(mostrato);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1) << "the millisecond shown is another row's time";
    q.SetSQL("SELECT MOMENTO FROM PROVATEMPI WHERE ID = 3");
    q.Open();
    EXPECT_TRUE(q.Fields(0).ExactValue().isNull());
}

// Times are wall-clock readings with no zone. Under a zone with daylight
// saving, the hour it skips in spring and the one it repeats in autumn are
// typed, bound, read and compared as any other, each keeping its digits, and
// a reading bound again finds its row.
TEST_F(DatabaseTest, WallClockTimesKeepTheirDigitsWhereTheLocalZoneSkipsOrRepeatsThem)
{
    const LocalZone rome("Europe/Rome");
    ASSERT_FALSE(QDateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid()) << "the zone has no daylight saving here";
    const struct {
        const char* typed;
        const char* held;
    } cases[] = {
        {"29/03/2026 01:59:59", "2026-03-29 01:59:59.0000"},
        {"29/03/2026 02:00:00", "2026-03-29 02:00:00.0000"},
        {"29/03/2026 02:30:00", "2026-03-29 02:30:00.0000"},
        {"29/03/2026 03:00:00", "2026-03-29 03:00:00.0000"},
        {"25/10/2026 02:30:00", "2026-10-25 02:30:00.0000"},
        {"25/10/2026 03:00:00", "2026-10-25 03:00:00.0000"},
    };
    Query q(db.get(), tr.get());
    QDateTime before;
    for (int id = 1; const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QDateTime typed = StrToDateTime(c.typed);
        ASSERT_TRUE(typed.isValid());
        EXPECT_GT(typed, before);
        before = typed;
        EXPECT_EQ(DateTimeToStr(typed), c.typed);
        q.SetSQL("INSERT INTO PROVA (ID, MOMENTO, TESTO) VALUES (:ID, :MOMENTO, :TESTO)");
        q.ParamByName("ID").SetInteger(id);
        q.ParamByName("MOMENTO").SetDateTime(typed);
        q.ParamByName("TESTO").SetString(c.held);
        q.ExecQuery();
        q.SetSQL("SELECT CAST(MOMENTO AS VARCHAR(24)), MOMENTO, CAST(TESTO AS TIMESTAMP) FROM PROVA WHERE ID=:ID");
        q.ParamByName("ID").SetInteger(id);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), c.held);
        EXPECT_EQ(q.Fields(1).AsDateTime(), typed);
        EXPECT_EQ(q.Fields(2).AsDateTime(), typed) << "as the engine reads the text";
        const QDateTime read = q.Fields(1).AsDateTime();
        q.SetSQL("SELECT COUNT(*) FROM PROVA WHERE MOMENTO=:MOMENTO");
        q.ParamByName("MOMENTO").SetDateTime(read);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 1);
        ++id;
    }
}

TEST_F(DatabaseTest, ValuesNeverBecomeStatementText)
{
    // A colon inside a literal is text, not a parameter; a hostile value is data.
    Query q(db.get(), tr.get());
    q.SetSQL("INSERT INTO PROVA (ID, TESTO) VALUES (:ID, ':NOTAPARAM' || :TESTO)");
    EXPECT_EQ(q.ParamCount(), 2);
    q.ParamByName("ID").SetInteger(5);
    q.ParamByName("TESTO").SetString("x'); DELETE FROM PROVA; --");
    q.ExecQuery();
    tr->CommitRetaining();
    q.SetSQL("SELECT TESTO FROM PROVA WHERE ID = :ID AND ID = :id");
    q.ParamByName("ID").SetInteger(5);
    q.Open();
    EXPECT_EQ(q.FieldByName("TESTO").AsString(), ":NOTAPARAMx'); DELETE FROM PROVA; --");
    EXPECT_THROW(q.ParamByName("NOPE"), DbError);
}

// Each row's statement set again with the same text, as a writer does row
// after row: it stays prepared, but what the row before bound does not carry
// over to a row that binds less.
TEST_F(DatabaseTest, AStatementSetAgainStartsWithItsParametersNull)
{
    Query q(db.get(), tr.get());
    const QString insert = "INSERT INTO PROVA (ID, TESTO, IMPORTO) VALUES (:ID, :TESTO, :IMPORTO)";
    q.SetSQL(insert);
    q.ParamByName("ID").SetInteger(1);
    q.ParamByName("TESTO").SetString("CW");
    q.ParamByName("IMPORTO").SetFloat(12.5);
    q.ExecQuery();
    q.SetSQL(insert);
    EXPECT_TRUE(q.Prepared());
    q.ParamByName("ID").SetInteger(2);
    q.ExecQuery();
    q.SetSQL(QStringList {insert});
    q.ParamByName("ID").SetInteger(3);
    q.ParamByName("IMPORTO").SetFloat(7);
    q.ExecQuery();
    tr->CommitRetaining();
    EXPECT_EQ(CountRows("ID = 1 AND TESTO = 'CW' AND IMPORTO = 12.5"), 1);
    EXPECT_EQ(CountRows("ID = 2 AND TESTO IS NULL AND IMPORTO IS NULL"), 1);
    EXPECT_EQ(CountRows("ID = 3 AND TESTO IS NULL AND IMPORTO = 7"), 1);
}

// Lines added after a value was bound (a condition, then its order) leave
// it bound; a statement is set whole only by SetSQL, which starts every
// parameter NULL: the lines are neither assigned nor cleared.
TEST_F(DatabaseTest, AValueBoundBeforeLinesAreAddedStaysBound)
{
    static_assert(!std::is_assignable_v<SqlLines&, QStringList>);
    static_assert(!std::is_assignable_v<SqlLines&, const SqlLines&>);
    Exec("INSERT INTO PROVA (ID, TESTO) VALUES (1, 'a')");
    Exec("INSERT INTO PROVA (ID, TESTO) VALUES (2, 'b')");
    Exec("INSERT INTO PROVA (ID, TESTO) VALUES (3, 'b')");
    Query q(db.get(), tr.get());
    q.SetSQL(QStringList {"SELECT LIST(ID, ',')", "FROM PROVA"});
    q.SQL() << "WHERE TESTO = :TESTO";
    q.ParamByName("TESTO").SetString("b");
    q.SQL() << "AND ID > :DA";
    q.ParamByName("DA").SetInteger(2);
    q.SQL() << "GROUP BY TESTO";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "3");
    q.SetSQL("SELECT COUNT(*) FROM PROVA WHERE TESTO = :TESTO OR :TESTO IS NULL");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 3) << "a statement set whole starts with its parameters null";
}

// A text parameter goes whole, or is refused in words before anything is
// written: into a BLOB at any length, out of one up to the 32765 bytes a
// VARCHAR of the engine holds. Its length never wraps at 16 bits into a
// shorter text, or over the key that follows it into another row.
TEST_F(DatabaseTest, ATextParameterGoesWholeOrIsRefusedInWords)
{
    Exec("CREATE TABLE PROVATESTI (ID INTEGER NOT NULL PRIMARY KEY, CORTO VARCHAR(20), LUNGO VARCHAR(32765) CHARACTER SET NONE,"
         " NOTE BLOB SUB_TYPE TEXT)");
    const QString oltre = "Il testo di %1 byte del parametro T è più lungo dei 32765 byte che il motore accetta fuori da un "
                          "campo BLOB: istruzione non eseguita";
    struct Caso {
        const char* colonna;
        int lunghezza;
        QString rifiuto; // empty: written whole; "motore": the engine's own refusal
    };
    const Caso casi[] = {
        {"NOTE", 32765, {}}, {"NOTE", 65535, {}}, {"NOTE", 65536, {}}, {"NOTE", 100000, {}},
        {"LUNGO", 32765, {}}, {"LUNGO", 65535, oltre.arg(65535)}, {"LUNGO", 65536, oltre.arg(65536)},
        {"LUNGO", 100000, oltre.arg(100000)}, {"CORTO", 32765, "motore"}, {"CORTO", 65535, oltre.arg(65535)},
        {"CORTO", 65536, oltre.arg(65536)}, {"CORTO", 65540, oltre.arg(65540)}, {"CORTO", 100000, oltre.arg(100000)},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << caso.colonna << ' ' << caso.lunghezza);
        Exec("DELETE FROM PROVATESTI");
        Exec("INSERT INTO PROVATESTI VALUES (0, 'zero', 'zero', 'zero')");
        Exec("INSERT INTO PROVATESTI VALUES (1, 'uno', 'uno', 'uno')");
        tr->Restart();
        const QString testo = "abcd" + QString(caso.lunghezza - 4, 'x');
        Query q(db.get(), tr.get());
        q.SetSQL(QStringLiteral("UPDATE PROVATESTI SET %1 = :T WHERE ID = :ID").arg(caso.colonna));
        q.ParamByName("T").SetString(testo);
        q.ParamByName("ID").SetInteger(1);
        QString rifiuto;
        try {
            q.ExecQuery();
        } catch (const DbError& error) {
            rifiuto = error.Message().contains("string right truncation") ? "motore" : error.Message();
        }
        EXPECT_EQ(rifiuto, caso.rifiuto);
        tr->Commit();
        Query letta(db.get(), tr.get());
        letta.SetSQL(QStringLiteral("SELECT ID, %1 FROM PROVATESTI ORDER BY ID").arg(caso.colonna));
        letta.Open();
        EXPECT_EQ(letta.Fields(1).AsString(), "zero");
        letta.Next();
        EXPECT_EQ(letta.Fields(1).AsString(), caso.rifiuto.isEmpty() ? testo : QString("uno"));
        letta.Close();
        tr->Commit();
    }
}

// For readers that cannot bind (a print request): the values written in as
// literals run as the same statement and stay data.
TEST_F(DatabaseTest, TextWithValuesRunsAsTheBoundStatement)
{
    Query q(db.get(), tr.get());
    q.SetSQL("INSERT INTO PROVA (ID, TESTO) VALUES (:ID, ':NOTAPARAM' || :TESTO)");
    q.ParamByName("ID").SetInteger(6);
    q.ParamByName("TESTO").SetString("x'); DELETE FROM PROVA; --");
    EXPECT_EQ(q.TextWithValues(), "INSERT INTO PROVA (ID, TESTO) VALUES (6, ':NOTAPARAM' || 'x''); DELETE FROM PROVA; --')");
    Query inlined(db.get(), tr.get());
    inlined.SetParamCheck(false);
    inlined.SetSQL(q.TextWithValues());
    inlined.ExecQuery();
    q.SetSQL("SELECT TESTO FROM PROVA WHERE ID = :ID AND :GIORNO = :GIORNO AND :NIENTE IS NULL");
    q.ParamByName("ID").SetInt64(6);
    q.ParamByName("GIORNO").SetDate(QDate(2024, 3, 15));
    EXPECT_EQ(q.TextWithValues(),
        "SELECT TESTO FROM PROVA WHERE ID = 6 AND '03/15/2024' = '03/15/2024' AND NULL IS NULL");
    Query read(db.get(), tr.get());
    read.SetParamCheck(false);
    read.SetSQL(q.TextWithValues());
    read.Open();
    EXPECT_EQ(read.FieldByName("TESTO").AsString(), ":NOTAPARAMx'); DELETE FROM PROVA; --");
}

TEST_F(DatabaseTest, GeneratorValuesSurviveRollback)
{
    Query q(db.get(), tr.get());
    q.SetSQL("SELECT GEN_ID(PROVACOUNTER, 1) AS VALORE FROM RDB$DATABASE");
    q.Open();
    const qint64 first = q.FieldByName("VALORE").AsInt64();
    tr->Rollback();
    q.Open();
    EXPECT_EQ(q.FieldByName("VALORE").AsInt64(), first + 1);
}

// A statement meant for one row that touches none, one or two: the number
// it touched, and only the one row's change left in the transaction, which
// goes on (the writes before it kept).
TEST_F(DatabaseTest, AStatementMeantForOneRowIsUndoneWhereItTouchedAnotherNumber)
{
    for (int id = 1; id <= 3; ++id)
        Exec(QString("INSERT INTO PROVA (ID, TESTO) VALUES (%1, 'x')").arg(id));
    Query prima(db.get(), tr.get());
    prima.SetSQL("UPDATE PROVA SET GRANDE = 7 WHERE ID = 3");
    prima.ExecQuery();
    const struct {
        const char* where;
        int righe;
    } casi[] = {{"ID = 9", 0}, {"ID IN (1, 2)", 2}, {"ID = 1", 1}, {"ID >= 1", 3}};
    Query q(db.get(), tr.get());
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.where);
        q.SetSQL(QString("UPDATE PROVA SET TESTO = 'toccata' WHERE ") + caso.where);
        EXPECT_EQ(q.ExecOneRow(), caso.righe);
    }
    q.SetSQL("DELETE FROM PROVA WHERE ID <> 1");
    EXPECT_EQ(q.ExecOneRow(), 2);
    tr->Commit();
    EXPECT_EQ(CountRows(), 3);
    EXPECT_EQ(CountRows("TESTO = 'toccata'"), 1);
    EXPECT_EQ(CountRows("ID = 1 AND TESTO = 'toccata'"), 1);
    EXPECT_EQ(CountRows("ID = 3 AND GRANDE = 7"), 1);
}

TEST_F(DatabaseTest, CommitRetainingKeepsTransactionAndCursor)
{
    for (int id = 1; id <= 3; ++id)
        Exec(QString("INSERT INTO PROVA (ID) VALUES (%1)").arg(id));
    Query reader(db.get(), tr.get());
    reader.SetSQL("SELECT ID FROM PROVA ORDER BY ID");
    reader.Open();
    Query writer(db.get(), tr.get());
    writer.SetSQL("UPDATE PROVA SET TESTO = 'visto' WHERE ID = :ID");
    int seen = 0;
    while (!reader.Eof()) {
        writer.ParamByName("ID").SetInteger(reader.FieldByName("ID").AsInteger());
        writer.ExecQuery();
        tr->CommitRetaining();
        EXPECT_TRUE(tr->Active());
        ++seen;
        reader.Next();
    }
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(CountRows("TESTO = 'visto'"), 3);
}

TEST_F(DatabaseTest, SecondNowaitUpdateOfARowFailsAtOnceAsLockConflict)
{
    Exec("INSERT INTO PROVA (ID) VALUES (1)");
    Transaction other(db.get());
    other.SetParams(TransactionParamNames(132));
    Query first(db.get(), tr.get());
    first.SetSQL("UPDATE PROVA SET ID = ID WHERE ID = 1");
    first.ExecQuery();
    Query second(db.get(), &other);
    second.SetSQL("UPDATE PROVA SET ID = ID WHERE ID = 1");
    QElapsedTimer timer;
    timer.start();
    try {
        second.ExecQuery();
        FAIL() << "the second update went through";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.IsLockConflict()) << error.Message().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 2000);
    other.Rollback();
    tr->Rollback();
    second.ExecQuery();
    EXPECT_EQ(second.RowsAffected(), 1);
}

TEST_F(DatabaseTest, ActiveTransactionCommitsWhenFreedOrDisconnected)
{
    {
        Transaction scoped(db.get());
        Query q(db.get(), &scoped);
        q.SetSQL("INSERT INTO PROVA (ID) VALUES (1)");
        q.ExecQuery();
    }
    EXPECT_EQ(CountRows(), 1);

    Query q(db.get(), tr.get());
    q.SetSQL("INSERT INTO PROVA (ID) VALUES (2)");
    q.ExecQuery();
    db->Close();
    EXPECT_FALSE(tr->Active());
    db->Open();
    EXPECT_EQ(CountRows(), 2);
}

// A rollback the engine refuses (here its connection ended by another
// session, as an administrator ends a user's) ends the transaction all the
// same: nothing is left that a later commit, or the destructor's, could
// commit.
TEST_F(DatabaseTest, ARollbackThatFailsLeavesNothingToCommit)
{
    Database vittima;
    vittima.SetDatabaseName(dbPath);
    vittima.Open();
    Transaction lavoro(&vittima);
    Query q(&vittima, &lavoro);
    q.SetSQL("INSERT INTO PROVA (ID) VALUES (1)");
    q.ExecQuery();
    q.SetSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    q.Open();
    const QString connessione = q.Fields(0).AsString();
    q.Close();
    Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID=" + connessione);

    EXPECT_THROW(lavoro.Rollback(), DbError);
    EXPECT_FALSE(lavoro.Active());
    EXPECT_THROW(lavoro.Commit(), DbError);
    EXPECT_EQ(CountRows(), 0);
}

// A waiting transaction with a lock time-out gives up on a row kept busy
// longer, as a lock conflict, instead of waiting for ever.
TEST_F(DatabaseTest, AWaitingUpdateGivesUpAfterItsLockTimeout)
{
    Exec("INSERT INTO PROVA (ID) VALUES (1)");
    Query first(db.get(), tr.get());
    first.SetSQL("UPDATE PROVA SET ID = ID WHERE ID = 1");
    first.ExecQuery();
    Transaction other(db.get());
    other.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_wait", "isc_tpb_lock_timeout=1", "isc_tpb_write"});
    Query second(db.get(), &other);
    second.SetSQL("UPDATE PROVA SET ID = ID WHERE ID = 1");
    try {
        second.ExecQuery();
        FAIL() << "the second update went through";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.IsLockConflict()) << error.Message().toStdString();
    }
    other.Rollback();
    Transaction wrong(db.get());
    wrong.SetParams({"isc_tpb_lock_timeout=soon"});
    EXPECT_THROW(wrong.StartTransaction(), DbError);
}

TEST_F(DatabaseTest, ErrorsCarryTheServerMessage)
{
    Query q(db.get(), tr.get());
    q.SetSQL("SELEC * FROM PROVA");
    try {
        q.Open();
        FAIL();
    } catch (const DbError& error) {
        EXPECT_TRUE(error.Message().contains("Token unknown")) << error.Message().toStdString();
        EXPECT_EQ(error.SqlCode(), -104);
        EXPECT_FALSE(error.IsLockConflict());
    }
    Database missing;
    missing.SetDatabaseName(Path("nowhere.fdb"));
    try {
        missing.Open();
        FAIL();
    } catch (const DbError& error) {
        EXPECT_TRUE(error.IsMissingDatabase()) << error.Message().toStdString();
    }
}

TEST_F(DatabaseTest, StoredProcedureOutputs)
{
    Exec("CREATE PROCEDURE SOMMA (A INTEGER, B NUMERIC(15,2)) RETURNS (TOTALE NUMERIC(15,2), TESTO VARCHAR(20))\n"
         "AS BEGIN TOTALE = :A + :B; TESTO = 'ok'; END");
    StoredProc proc(db.get(), tr.get());
    proc.SetStoredProcName("SOMMA");
    proc.ParamByName("A").SetInteger(2);
    proc.ParamByName("B").SetFloat(0.5);
    proc.ExecProc();
    EXPECT_DOUBLE_EQ(proc.FieldByName("TOTALE").AsFloat(), 2.5);
    EXPECT_EQ(proc.FieldByName("TESTO").AsString(), "ok");
}

TEST_F(DatabaseTest, StatementsKeptForReuseNeverHoldATableBeingDropped)
{
    for (int round = 0; round < 2; ++round) {
        Query q(db.get(), tr.get());
        q.SetSQL("SELECT COUNT(*) AS N FROM PROVA");
        q.Open();
        EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
    }
    tr->Commit();
    EXPECT_NO_THROW(Exec("DROP TABLE PROVA"));
    Query q(db.get(), tr.get());
    q.SetSQL("SELECT COUNT(*) AS N FROM PROVA");
    EXPECT_THROW(q.Open(), DbError);
}

// A statement prepared before an index was made and given back after it
// would keep its plan without the index for every later user of its text.
TEST_F(DatabaseTest, AStatementPreparedBeforeDdlIsNotKeptForReuse)
{
    const QString sql = "SELECT ID FROM PROVA ORDER BY TESTO";
    auto held = std::make_unique<Query>(db.get(), tr.get());
    held->SetSQL(sql);
    held->Open();
    EXPECT_EQ(held->Plan(), "PLAN SORT (PROVA NATURAL)");
    Query index(db.get(), tr.get());
    index.SetSQL("CREATE INDEX PROVA_TESTO ON PROVA (TESTO)");
    index.ExecQuery();
    tr->Commit();
    held.reset();
    Query again(db.get(), tr.get());
    again.SetSQL(sql);
    EXPECT_EQ(again.Plan(), "PLAN (PROVA ORDER PROVA_TESTO)");
}

// A creation killed between putting its file in place and removing its work
// name leaves a second name of the live database: the next opening removes
// it, whatever process id its name carries (one of a process that ended, or
// of one alive here, as a creator in another namespace or on another machine
// may have), and leaves the work file of a creation still at work.
TEST_F(DatabaseTest, AnOpeningRemovesTheWorkFilesOfEndedCreationsOnly)
{
    db->Close();
    QProcess ended;
    ended.start("sleep", {"0"});
    ASSERT_TRUE(ended.waitForStarted(60000));
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(60000));
    const QString place = Path("nuova.fdb");
    const QStringList abandoned {place + '.' + QString::number(endedPid) + ".nuovo",
        place + '.' + QString::number(QCoreApplication::applicationPid()) + "-5.nuovo", place + ".1.nuovo"};
    Database creation;
    creation.SetDatabaseName(place);
    creation.SetCreateForcedWrites(false);
    creation.CreateDatabase([&] {
        const QStringList atWork = QDir(Path("")).entryList({"nuova.fdb.*.nuovo"}, QDir::Files);
        ASSERT_EQ(atWork.size(), 1) << qPrintable(atWork.join(' '));
        for (const QString& name : abandoned)
            ASSERT_EQ(::link(QFile::encodeName(dbPath).constData(), QFile::encodeName(name).constData()), 0);
        Database opening;
        opening.SetDatabaseName(place);
        EXPECT_THROW(opening.Open(), DbError);
        for (const QString& name : abandoned)
            EXPECT_FALSE(QFileInfo::exists(name)) << qPrintable(name);
        EXPECT_TRUE(QFileInfo::exists(Path(atWork.first())));
    });
    EXPECT_EQ(QDir(Path("")).entryList({"nuova.fdb*"}, QDir::Files), QStringList({"nuova.fdb"}));
    db->Open();
    EXPECT_EQ(CountRows(), 0);
}

TEST(TransactionParamNamesTest, BitSetSelectsClientItems)
{
    EXPECT_TRUE(TransactionParamNames(0).isEmpty());
    EXPECT_EQ(TransactionParamNames(132), QStringList({"isc_tpb_concurrency", "isc_tpb_nowait"}));
    EXPECT_EQ(TransactionParamNames(1 | 2 | (1 << 21)), QStringList({"isc_tpb_consistency"}));
    EXPECT_EQ(TransactionParamNames(32768 | 131072 | 256), QStringList({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version"}));
}

} // namespace

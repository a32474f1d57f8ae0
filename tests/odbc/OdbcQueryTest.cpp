/*
 * Runs OdbcQuery and OdbcConnection against a live MySQL server and checks what is bound, what is
 * read back, when statements are prepared and what a failure says. The fixture creates the table
 * ordini before each test; rows come from shop.RunScript or from the query under test. A query is
 * driven by SetSQL, then SetParam, then ExecSQL for a write or Open for a read, after which Eof,
 * Next and the field accessors walk the result. The connection tests use connections of their own,
 * while queries made on shop.Connection() share one server session, which the statement counts and
 * the reconnection test depend on.
 */
#include <gtest/gtest.h>

#include "platform/format/Formats.h"
#include "platform/format/WallClock.h"
#include "platform/odbc/OdbcQuery.h"
#include "support/ShopDatabase.h"

namespace {

class OdbcQueryTest : public ::testing::Test {
protected:
    ShopDatabase shop {"odbc"};
    void SetUp() override
    {
        // The statement has no IF NOT EXISTS, so ordini must not exist yet when a test starts.
        shop.RunScript("CREATE TABLE ordini (id INT PRIMARY KEY, cliente VARCHAR(60), note TEXT,"
                       " totale DECIMAL(12,2), creato DATETIME, consegna DATE);");
    }
};

TEST_F(OdbcQueryTest, HostileValuesAreBoundAndComeBackUnchanged)
{
    const QString values[] = {
        "O'Brien", "back\\slash\\", "\"quoted\" <b>bold</b>", QString::fromUtf8("Città – ĳ 😀 €"),
        QString(2000, 'n'), "x'); DROP TABLE ordini; --",
    };
    OdbcQuery insert(&shop.Connection());
    insert.SetSQL("INSERT INTO ordini (id, cliente, note, totale, creato) VALUES (:ID, :CLIENTE, :NOTE, :TOTALE, :CREATO)");
    int id = 0;
    for (const QString& value : values) {
        insert.SetParam("ID", ++id);
        // The column holds 60 characters, so the value of 2000 is cut here and compared with the
        // same cut below; note is TEXT and takes it whole.
        insert.SetParam("CLIENTE", value.left(60));
        insert.SetParam("NOTE", value);
        insert.SetParam("TOTALE", 1234.5);
        insert.SetParam("CREATO", QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
        insert.ExecSQL();
        EXPECT_EQ(insert.RowsAffected(), 1);
    }
    OdbcQuery read(&shop.Connection());
    read.SetSQL("SELECT * FROM ordini WHERE id = :ID");
    // Starting again from 0 pairs each value with the id it was inserted under, 1 to 6.
    id = 0;
    for (const QString& value : values) {
        read.SetParam("ID", ++id);
        read.Open();
        ASSERT_FALSE(read.Eof());
        EXPECT_EQ(read.FieldByName("note").AsString(), value);
        EXPECT_EQ(read.FieldByName("CLIENTE").AsString(), value.left(60));
        // DECIMAL(12,2) holds 1234.50; the text drops the trailing zero and takes a decimal comma.
        EXPECT_EQ(read.FieldByName("totale").AsString(), "1234,5");
        EXPECT_DOUBLE_EQ(read.FieldByName("totale").AsFloat(), 1234.5);
        EXPECT_EQ(read.FieldByName("creato").AsDateTime(), WallClock(QDate(2026, 12, 1), QTime(9, 30)));
        // The INSERT leaves consegna out, so the column falls back to NULL.
        EXPECT_TRUE(read.FieldByName("consegna").IsNull());
    }
    // Six values give six rows, which also shows that the DROP TABLE text was stored as data.
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM ordini"), "6");
}

// A parameter left unset would run as NULL and quietly match nothing.
TEST_F(OdbcQueryTest, AParameterNobodySetStopsTheStatementAndANullOneIsNull)
{
    shop.RunScript("INSERT INTO ordini (id, cliente) VALUES (1, NULL), (2, 'b');");
    OdbcQuery q(&shop.Connection());
    // The operator <=> is MySQL's null-safe equality: NULL <=> NULL is true, where = would give
    // NULL and count no row.
    q.SetSQL("SELECT COUNT(*) FROM ordini WHERE id > :MINIMO AND cliente <=> :CLIENTE");
    // The name is given in lower case on purpose: the error below names only CLIENTE, so minimo
    // was taken for :MINIMO.
    q.SetParam("minimo", 0);
    try {
        q.Open();
        FAIL() << "ran with :CLIENTE unset";
    } catch (const OdbcError& error) {
        EXPECT_EQ(error.Message(), "Parametro non impostato: CLIENTE");
    }
    // An empty QVariant counts as set, to NULL. The 0 bound before the failed Open still holds, so
    // row 1 matches on both conditions, row 2 fails on 'b', and the count is 1.
    q.SetParam("CLIENTE", QVariant());
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

TEST_F(OdbcQueryTest, RowsNullsZeroDatesAndOptionalColumns)
{
    // The mode is set in the same script as the insert because it belongs to the session, and a
    // strict mode with NO_ZERO_DATE refuses the zero date.
    shop.RunScript("SET SESSION sql_mode = '';\n"
                   "INSERT INTO ordini (id, cliente, creato) VALUES (1, 'a', '0000-00-00 00:00:00'), (2, NULL, '2026-01-31 23:59:59');");
    OdbcQuery q(&shop.Connection());
    q.SetSQL("SELECT id, cliente, creato FROM ordini ORDER BY id");
    q.Open();
    ASSERT_FALSE(q.Eof());
    // A zero date is no calendar day, so it reads as an invalid QDateTime and as empty text.
    EXPECT_FALSE(q.FieldByName("creato").AsDateTime().isValid());
    EXPECT_EQ(q.FieldByName("creato").AsString(), "");
    EXPECT_TRUE(q.Next());
    EXPECT_TRUE(q.FieldByName("cliente").IsNull());
    EXPECT_EQ(q.FieldByName("creato").AsString(), "31/01/2026 23:59:59");
    EXPECT_FALSE(q.Next());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FindField("non_ce"), nullptr);
    EXPECT_THROW(q.FieldByName("non_ce"), OdbcError);
}

// A number comes as the server writes it, whatever its size, sign or
// exponent: the value of that text, as a number and as the module's text.
TEST_F(OdbcQueryTest, NumbersReadAsTheValueOfTheServersText)
{
    shop.RunScript("CREATE TABLE numeri (id INT PRIMARY KEY, d DECIMAL(15,6), f DOUBLE, i BIGINT);");
    const double values[] = {0, -0.000001, 0.1, -1234.5, 999999999.999999, -999999999.999999, 1.0 / 3, 2.5e-7, 123456.789};
    OdbcQuery insert(&shop.Connection());
    insert.SetSQL("INSERT INTO numeri VALUES (:ID, :D, :F, :I)");
    int id = 0;
    for (double value : values) {
        // The scales push the DOUBLE column towards both ends of its range: 2.5e-7 becomes
        // 2.5e-307 and 999999999.999999 about 1e299, still finite.
        for (double scale : {1.0, 1e-300, 1e290, 1e15}) {
            insert.SetParam("ID", ++id);
            // DECIMAL(15,6) has room for nine integer digits, so only the unscaled value fits; the
            // other three rows of each value hold NULL and exercise the null check below.
            insert.SetParam("D", scale == 1.0 ? QVariant(value) : QVariant());
            insert.SetParam("F", value * scale);
            // The conversion truncates towards zero: -1234.5 gives -1234500, 1.0 / 3 gives 333 and
            // 2.5e-7 gives 0.
            insert.SetParam("I", qint64(value * 1000));
            insert.ExecSQL();
        }
    }
    OdbcQuery read(&shop.Connection());
    read.SetSQL("SELECT d, f, i, CAST(d AS CHAR), CAST(f AS CHAR), CAST(i AS CHAR) FROM numeri ORDER BY id");
    int rows = 0;
    for (read.Open(); !read.Eof(); read.Next(), ++rows) {
        for (int c = 0; c < 3; ++c) {
            // Each value column has the server's own text of it three places to the right, so c +
            // 3 is what column c is judged by.
            const QString text = read.Fields(c + 3).AsString();
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(read.Fields(c).IsNull(), text.isEmpty());
            if (text.isEmpty())
                continue;
            bool ok = false;
            const double expected = text.toDouble(&ok);
            ASSERT_TRUE(ok);
            EXPECT_EQ(read.Fields(c).AsFloat(), expected);
            // The BIGINT column is compared as a number only; FloatToStr is the expected text for
            // the DECIMAL and the DOUBLE.
            if (c < 2) {
                EXPECT_EQ(read.Fields(c).AsString(), FloatToStr(expected));
            }
        }
    }
    EXPECT_EQ(rows, id);
}

// A query given another text runs that text with its own parameters, and
// back again the first.
TEST_F(OdbcQueryTest, AnotherTextRunsWithItsOwnParameters)
{
    shop.RunScript("INSERT INTO ordini (id, cliente) VALUES (1, 'uno'), (2, 'due');");
    OdbcQuery q(&shop.Connection());
    const QString byId = "SELECT cliente FROM ordini WHERE id = :ID", byName = "SELECT id FROM ordini WHERE cliente = :CLIENTE";
    for (int round = 0; round < 2; ++round) {
        q.ClearParams();
        q.SetSQL(byId);
        q.SetParam("ID", 2);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), "due");
        q.ClearParams();
        q.SetSQL(byName);
        // In the second round CLIENTE was already set to 'uno' by the first, so the throw also
        // shows that no old value survives.
        EXPECT_THROW(q.Open(), OdbcError) << "ran without :CLIENTE";
        q.SetParam("CLIENTE", "uno");
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    }
}

// Preparing a statement apart is a round trip of its own: a text run once
// runs directly and leaves nothing prepared on the server; run again, it is
// prepared once and kept for the runs after.
TEST_F(OdbcQueryTest, ATextRunOnceRunsDirectlyAndOneRunAgainIsPreparedOnce)
{
    shop.RunScript("INSERT INTO ordini (id, cliente) VALUES (1, 'uno'), (2, 'due'), (3, 'tre');");
    // The session's prepares and closes on the server, less what reading
    // them costs.
    OdbcQuery status(&shop.Connection());
    // The counters are those of the session, so this query must run on the same connection as the
    // one being measured.
    status.SetSQL("SHOW SESSION STATUS WHERE Variable_name IN ('Com_stmt_prepare', 'Com_stmt_close')");
    QList<int> last {0, 0};
    // Returns prepares at index 0 and closes at index 1 since the previous call, and moves the
    // baseline forward, so each call consumes its interval.
    auto counts = [&] {
        QList<int> now {0, 0};
        for (status.Open(); !status.Eof(); status.Next())
            now[status.Fields(0).AsString() == "Com_stmt_prepare" ? 0 : 1] = status.Fields(1).AsInteger();
        status.Close();
        const QList<int> delta {now[0] - last[0], now[1] - last[1]};
        last = now;
        return delta;
    };
    // The first call only sets the baseline, since last starts at zero; the second measures what
    // one reading adds. Subtracting it later assumes that every reading costs the same.
    counts();
    const QList<int> reading = counts();
    auto ran = [&] {
        const QList<int> delta = counts();
        return QList<int> {delta[0] - reading[0], delta[1] - reading[1]};
    };
    OdbcQuery q(&shop.Connection());
    q.SetSQL("SELECT cliente FROM ordini WHERE id = :ID");
    for (int id : {1, 2, 3}) {
        q.SetParam("ID", id);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), QStringList({"uno", "due", "tre"})[id - 1]);
        q.Close();
        const QList<int> server = ran();
        // The first run may cost one prepare if a close matches it. The second must show exactly
        // one prepare and no close, the third neither, because the kept statement is used again.
        if (id == 1) {
            EXPECT_LE(server[0], 1) << "the first run prepared apart";
            EXPECT_EQ(server[0], server[1]) << "the first run left a statement prepared";
        } else {
            EXPECT_EQ(server, QList<int>({id == 2 ? 1 : 0, 0})) << "run " << id;
        }
    }
}

TEST(OdbcConnectionTest, FailuresCarryTheDriverStateAndNeverThePassword)
{
    OdbcConnection wrong;
    // The password holds a semicolon and a closing brace, which have a meaning in a connection
    // string, so it goes through OdbcValue before being joined in.
    wrong.SetConnectionString("DRIVER={MySQL ODBC 5.1 Driver};SERVER=" + ShopDatabase::Host() + ";PORT=3306;UID=divirave;PASSWORD="
        + OdbcValue("s3gr;eto}x") + ";CHARSET=utf8mb4;");
    try {
        wrong.Open();
        FAIL() << "connected with a wrong password";
    } catch (const OdbcError& error) {
        // SQLSTATE 28000 is a refused login, which tells this failure from a server that could not
        // be reached.
        EXPECT_EQ(error.SqlState(), "28000") << error.Message().toStdString();
        // Looking for the first letters only also catches a password quoted in part.
        EXPECT_FALSE(error.Message().contains("s3gr"));
    }
    OdbcConnection nobody;
    nobody.SetConnectionString("DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;PORT=1;UID=x;PASSWORD=y;");
    EXPECT_THROW(nobody.Open(), OdbcError);
}

} // namespace

namespace {

// Prepared statements are kept by the connection: two queries of one text
// open at once each get their own, and a reconnection drops the old ones.
TEST_F(OdbcQueryTest, KeptStatementsServeOneQueryAtATimeAndDieWithTheirConnection)
{
    shop.RunScript("INSERT INTO ordini (id, cliente) VALUES (1, 'uno'), (2, 'due');");
    const QString text = "SELECT cliente FROM ordini WHERE id = :ID";
    OdbcQuery first(&shop.Connection()), second(&shop.Connection());
    first.SetSQL(text);
    second.SetSQL(text);
    first.SetParam("ID", 1);
    second.SetParam("ID", 2);
    first.Open();
    second.Open();
    EXPECT_EQ(first.FieldByName("cliente").AsString(), "uno");
    EXPECT_EQ(second.FieldByName("cliente").AsString(), "due");
    first.Close();
    // The connection closes while second is still open, so the Close that follows has to cope with
    // a statement whose connection is gone.
    shop.Connection().Close();
    second.Close();
    shop.Connection().Open();
    // The ids run backwards because first last held id 1: the first pass must return 'due', not
    // the earlier row. The text is not set again after the reconnection.
    for (int id : {2, 1}) {
        first.SetParam("ID", id);
        first.Open();
        EXPECT_EQ(first.FieldByName("cliente").AsString(), id == 1 ? "uno" : "due");
    }
}

} // namespace

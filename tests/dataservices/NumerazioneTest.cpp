/*
 * Tests the numbering of journal entries: the proposed date, the registration number within a day,
 * and the protocol number within a VAT register. The fixture seeds two registers, each test
 * inserts its own rows in PNOTA, and the calls under test go through the module. Results are read
 * back with separate queries that see only committed data, while assignments run in the session's
 * shared IBTransaction1, so a test can tell pending work from stored work. The generator
 * GENSUPPNPROTOCOLLOPNOTA serves as a count of assignment attempts. The last two tests add
 * competition, first from a second session in a thread, then from two external programs.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "dataservices/ContabSessione.h"
#include "session/Utilita.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The numbering programs started below open the same database files.
const bool numerazioneSharedEngine = ShareEmbeddedEngine();

// Seeds register VE 1 with its counter at 41 and register AC 1 with no counter, then offers short
// readers for the three places an assignment leaves traces: the entry, the register and the
// generator.
class NumerazioneTest : public ContabSessioneTest {
protected:
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        // 41 differs from what the journal rows of the tests lead to, so a result shows its
        // source: 42 comes from this counter, 8 from an entry numbered 7.
        CompanyExec("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, NUMEROULTIMOPROTOCOLLO)"
                    " VALUES ('VE', 1, 'Vendite', 41)");
        // The counter column is left out and stays NULL, the case of a register not yet used.
        CompanyExec("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('AC', 1, 'Acquisti')");
    }

    // Zero and nullptr stand for "not set" and are written as NULL, so this helper cannot store a
    // protocol or registration number of 0. Dates are month/day/year, as Firebird reads them with
    // slashes, while the module's text arguments are day/month/year.
    void Entry(int code, const char* date, const char* type = nullptr, int number = 0, int protocol = 0,
        int registration = 0)
    {
        // Each arg() fills the lowest marker left, so the order of the calls matters. Entry(2,
        // "03/16/2026", "VE", 1) ends in VALUES (2, '03/16/2026', 'VE', 1, NULL, NULL).
        CompanyExec(QString("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, TIPOREGISTROIVA, NREGISTROIVA,"
                            " NPROTOCOLLO, NREGISTRAZIONE) VALUES (%1, '%2', %3, %4, %5, %6)")
                        .arg(code)
                        .arg(date)
                        .arg(type ? QString("'%1'").arg(type) : "NULL")
                        .arg(number ? QString::number(number) : "NULL")
                        .arg(protocol ? QString::number(protocol) : "NULL")
                        .arg(registration ? QString::number(registration) : "NULL"));
    }

    // Gives "<null>" for an entry without a number, but an empty string when no entry has this
    // code, because value(0) on an empty list returns a default.
    QString Protocol(int code)
    {
        return Righe(QString("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO = %1").arg(code)).value(0).value(0);
    }
    // Filters by type alone and takes the first row, which is enough while the fixture has one
    // register per type.
    QString Counter(const char* type)
    {
        return Righe(QString("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE = '%1'").arg(type))
            .value(0)
            .value(0);
    }
    // A step of 0 reads the generator without moving it. Generators stand outside transactions, so
    // an attempt that was rolled back would still show in this value.
    qint64 Token()
    {
        return Righe("SELECT GEN_ID(GENSUPPNPROTOCOLLOPNOTA, 0) FROM RDB$DATABASE").value(0).value(0).toLongLong();
    }
};

TEST_F(NumerazioneTest, ProponiDataRegistrazioneFollowsTheSetting)
{
    const QDate schermo(2026, 2, 2);
    EXPECT_EQ(module->ProponiDataRegistrazione(schermo), QDate::currentDate()); // empty journal
    // The entry with the lower code has the later date, so the latest date and the date of the
    // last created entry cannot be confused.
    Entry(1, "03/20/2026");
    Entry(2, "03/10/2026");
    CompanyExec("INSERT INTO PNOTA (CODICEINTERNO) VALUES (3)"); // no date
    // Setting values paired with the date they must give, all against the same three entries.
    const struct {
        const char* setting;
        QDate expected;
    } cases[] = {
        {"GiornoCorrente", QDate::currentDate()},
        {"UltimaRegistrazioneScherm", schermo},
        {"UltimaRegistrazione", QDate(2026, 3, 20)},
        {"", QDate::currentDate()}, // the entry created last has no date
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        ASSERT_TRUE(hub->SettaValoreTabX("DataRegistrazione", c.setting, false));
        EXPECT_EQ(module->ProponiDataRegistrazione(schermo), c.expected);
    }
    // The empty setting of the last case is still in force. With entry 3 gone, entry 2 has the
    // highest code, so its March 10 is proposed even though entry 1 is dated March 20.
    CompanyExec("DELETE FROM PNOTA WHERE CODICEINTERNO = 3");
    EXPECT_EQ(module->ProponiDataRegistrazione(schermo), QDate(2026, 3, 10));
}

// The next number is the highest one of the same date plus one, not the number of entries: 1 and 7
// on March 15 give 8. The 9 of March 16 has no influence, and a date without entries starts from
// 1.
TEST_F(NumerazioneTest, RegistrationNumbersCountTheEntriesOfEachDate)
{
    QString numero;
    module->CalcolaNRegistrazione(numero, QDate(2026, 3, 15));
    EXPECT_EQ(numero, "1");
    Entry(1, "03/15/2026", nullptr, 0, 0, 1);
    Entry(2, "03/15/2026", nullptr, 0, 0, 7);
    Entry(3, "03/16/2026", nullptr, 0, 0, 9);
    module->CalcolaNRegistrazione(numero, QDate(2026, 3, 15));
    EXPECT_EQ(numero, "8");
    module->CalcolaNRegistrazione(numero, QDate(2026, 3, 17));
    EXPECT_EQ(numero, "1");
}

// The next protocol is the highest of the same register type, register number and year, plus one.
// The three entries below each miss the first question in exactly one of these, so it gets 1.
TEST_F(NumerazioneTest, ProtocolNumbersCountPerRegisterAndYear)
{
    Entry(1, "12/31/2025", "VE", 1, 500);
    Entry(2, "03/15/2026", "VE", 2, 30); // another register number
    Entry(3, "03/15/2026", "AC", 1, 20); // another register type
    EXPECT_EQ(module->CalcolaNProtocolloDaPNota("VE", "1", "15/03/2026"), 1);
    // The date asked for is earlier than the December entry that holds 500, yet the answer is 501:
    // only the year of the date counts.
    EXPECT_EQ(module->CalcolaNProtocolloDaPNota("VE", "1", "01/06/2025"), 501);
    EXPECT_EQ(module->CalcolaNProtocolloDaPNota("AC", "1", "15/03/2026"), 21);
    Entry(4, "03/15/2026", "VE", 1, 1);
    EXPECT_EQ(module->CalcolaNProtocolloDaPNota("VE", "1", "15/03/2026"), 2);
    EXPECT_EQ(module->CalcolaNProtocolloDaPNota("VE", "1", ""),
        QDate::currentDate().year() == 2026 ? 2 : 1); // today's year
    // Text that merely begins with a digit must be refused, not read as register 1.
    EXPECT_THROW(module->CalcolaNProtocolloDaPNota("VE", "1 OR 1=1", "15/03/2026"), EAvviso);

    // This method goes by the register's counter, 41 + 1, and ignores the journal, where the same
    // register stands at 1 for 2026.
    EXPECT_EQ(module->CalcolaNumProtocolloDaRegistro("VE", "1"), 42);
    EXPECT_EQ(module->CalcolaNumProtocolloDaRegistro("AC", "1"), 1); // no counter yet
    EXPECT_EQ(module->CalcolaNumProtocolloDaRegistro("VE", "9"), 1); // no such register
    // A quote in the register type must lead to the answer for an unknown register, not to an SQL
    // error.
    EXPECT_EQ(module->CalcolaNumProtocolloDaRegistro("V'", "1"), 1);
}

TEST_F(NumerazioneTest, EstraiNProtocolloDaNDocumentoReadsTheLeadingDigits)
{
    // Digits are read up to the first other character and leading zeros drop out. The last case
    // has digits, but their value exceeds a 32-bit int (2147483647), so it counts as no number.
    const struct {
        const char* document;
        int protocol;
    } cases[] = {{"123/A", 123}, {"A123", 0}, {"", 0}, {"007", 7}, {"45", 45}, {"99999999999/B", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(module->EstraiNProtocolloDaNDocumento(c.document), c.protocol) << c.document;
}

TEST_F(NumerazioneTest, AssegnaNProtocolloPNotaNumbersAndStoresTheEntry)
{
    Entry(1, "03/15/2026", "VE", 1, 7);
    Entry(2, "03/16/2026", "VE", 1);
    Entry(3, "03/16/2026", "VE", 1);
    const qint64 token = Token();
    // Entry 1 holds 7, so 8 follows, and the counter's 41 plays no part. The false argument leaves
    // the counter alone.
    EXPECT_EQ(module->AssegnaNProtocolloPNota("2", false, hub->IBTransaction1), 8);
    EXPECT_EQ(Token(), token + 1); // one attempt: nobody else was numbering
    EXPECT_EQ(Protocol(2), "8");
    EXPECT_EQ(Counter("VE"), "41"); // not asked to
    EXPECT_EQ(module->AssegnaNProtocolloPNota("3", true, hub->IBTransaction1), 9);
    EXPECT_EQ(Protocol(3), "9");
    // The counter is set to the number just given, even when that lowers it, here from 41 to 9.
    EXPECT_EQ(Counter("VE"), "9");
    // Numbering an entry again leaves no gap behind it.
    EXPECT_EQ(module->AssegnaNProtocolloPNota("3", true, hub->IBTransaction1), 9);
    EXPECT_EQ(Protocol(3), "9");
}

// An entry numbered again keeps the number it has, though others were
// numbered after it: the register shows no gap and no entry twice.
TEST_F(NumerazioneTest, AnEntryNumberedAgainKeepsItsNumber)
{
    Entry(1, "03/16/2026", "VE", 1);
    Entry(2, "03/16/2026", "VE", 1);
    Entry(3, "03/16/2026", "VE", 1);
    EXPECT_EQ(module->AssegnaNProtocolloPNota("1", true, hub->IBTransaction1), 1);
    EXPECT_EQ(module->AssegnaNProtocolloPNota("2", true, hub->IBTransaction1), 2);
    EXPECT_EQ(module->AssegnaNProtocolloPNota("3", true, hub->IBTransaction1), 3);
    EXPECT_EQ(module->AssegnaNProtocolloPNota("1", true, hub->IBTransaction1), 1);
    EXPECT_EQ(Righe("SELECT NPROTOCOLLO FROM PNOTA ORDER BY CODICEINTERNO"),
        QList<QStringList>({{"1"}, {"2"}, {"3"}}));
    // A number another entry holds too, or one past the register's next, is
    // given anew.
    for (const char* numero : {"2", "9"}) {
        // The stored number is altered through the session's own transaction and committed with
        // CommitRetaining, which leaves that transaction open for the assignment that follows.
        Query update(&hub->IBDatabase1, &hub->IBTransaction1);
        update.SetSQL(QString("UPDATE PNOTA SET NPROTOCOLLO=%1 WHERE CODICEINTERNO=3").arg(numero));
        update.ExecQuery();
        hub->IBTransaction1.CommitRetaining();
        // In both turns the other entries hold 1 and 2, so 3 is the next number whether the
        // altered value was a duplicate (2) or too high (9).
        EXPECT_EQ(module->AssegnaNProtocolloPNota("3", true, hub->IBTransaction1), 3) << numero;
    }
}

// A failure of the entry's update or of the register's counter leaves the
// entry, the counter and the caller's own pending work as they were; the
// entry numbered again afterwards takes the next number, with no gap.
TEST_F(NumerazioneTest, AFailedAssignmentChangesNothing)
{
    // The generator works as a switch for the two triggers: 1 makes the entry's update fail, 2 the
    // counter's, 0 neither. A generator's value is not tied to a transaction, so the triggers see
    // a change at once.
    CompanyExec("CREATE EXCEPTION E_GUASTO 'guasto di prova'");
    CompanyExec("CREATE GENERATOR G_GUASTO");
    CompanyExec("CREATE TRIGGER PNOTA_GUASTO FOR PNOTA BEFORE UPDATE AS BEGIN"
                " IF (GEN_ID(G_GUASTO, 0) = 1 AND NEW.NPROTOCOLLO IS NOT NULL) THEN EXCEPTION E_GUASTO; END");
    // Fires only when the counter's value really changes, so an update that just touches the
    // register's row gets through. IS DISTINCT FROM also compares correctly when either value is
    // NULL.
    CompanyExec("CREATE TRIGGER REGIVA_GUASTO FOR REGIVA BEFORE UPDATE AS BEGIN"
                " IF (GEN_ID(G_GUASTO, 0) = 2 AND NEW.NUMEROULTIMOPROTOCOLLO IS DISTINCT FROM"
                " OLD.NUMEROULTIMOPROTOCOLLO) THEN EXCEPTION E_GUASTO; END");
    Entry(1, "03/15/2026", "VE", 1, 7);
    Entry(2, "03/16/2026", "VE", 1);
    const struct {
        int guasto;
        const char* message;
    } cases[] = {
        {1, "Errore interno durante l'assegnazione del numero protocollo:\r"},
        {2, "Errore interno durante l'aggiornamento del numero protocollo:\r"},
    };
    // Each case leaves one unrelated entry pending, with codes 101 and 102, which the last check
    // of the test counts.
    int pending = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guasto);
        ++pending;
        CompanyExec(QString("SET GENERATOR G_GUASTO TO %1").arg(c.guasto));
        {
            // Inserted in the caller's transaction and not committed. The block ends the query
            // before the assignment starts.
            Query insert(&hub->IBDatabase1, &hub->IBTransaction1);
            insert.SetSQL(QString("INSERT INTO PNOTA (CODICEINTERNO) VALUES (%1)").arg(pending));
            insert.ExecQuery();
        }
        try {
            module->AssegnaNProtocolloPNota("2", true, hub->IBTransaction1);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            const QString text = QString::fromUtf8(error.what());
            EXPECT_TRUE(text.startsWith(c.message)) << error.what();
            EXPECT_TRUE(text.contains("guasto di prova")) << error.what();
        }
        // Checked for both failures, because the number and the counter must change together or
        // not at all.
        EXPECT_EQ(Protocol(2), "<null>");
        EXPECT_EQ(Counter("VE"), "41");
        // The caller's work is still pending: neither committed nor lost.
        EXPECT_EQ(Righe(QString("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=%1").arg(pending)).value(0).value(0), "0");
        // The same transaction still sees its row, while the separate query above finds none.
        Query read(&hub->IBDatabase1, &hub->IBTransaction1);
        read.SetSQL(QString("SELECT COUNT(*) AS N FROM PNOTA WHERE CODICEINTERNO=%1").arg(pending));
        read.Open();
        EXPECT_EQ(read.FieldByName("N").AsInteger(), 1);
    }
    CompanyExec("SET GENERATOR G_GUASTO TO 0");
    // The failed attempts used up no number: 8 still follows the 7 of entry 1.
    EXPECT_EQ(module->AssegnaNProtocolloPNota("2", true, hub->IBTransaction1), 8);
    EXPECT_EQ(Protocol(2), "8");
    EXPECT_EQ(Counter("VE"), "8");
    // Both pending entries are now visible from outside, so a successful assignment also commits
    // the work the caller had open in that transaction.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO>100").value(0).value(0), "2");
}

TEST_F(NumerazioneTest, AssegnaNProtocolloPNotaRefusesEntriesWithoutARegister)
{
    Entry(1, "03/15/2026");
    Entry(2, "03/15/2026", "XX", 1); // a register nobody defined
    const qint64 token = Token();
    // In turn: an entry without a register, a code no entry has, no code at all, and text that is
    // not a number. All four get the same answer.
    for (const char* code : {"1", "99", "", "1 OR 1=1"}) {
        SCOPED_TRACE(code);
        try {
            module->AssegnaNProtocolloPNota(code, true, hub->IBTransaction1);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "Registrazione non trovata");
        }
    }
    // This entry does name a register, so it is found, and the error is a different one that tells
    // which register is absent.
    try {
        module->AssegnaNProtocolloPNota("2", true, hub->IBTransaction1);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
            "Errore interno durante l'assegnazione del numero protocollo:\rregistro IVA XX 1 non trovato");
    }
    // The generator has not moved, so each refusal came before an attempt was counted.
    EXPECT_EQ(Token(), token);
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA WHERE NPROTOCOLLO IS NOT NULL").value(0).value(0), "0");
}

TEST_F(NumerazioneTest, AnAssignmentWaitsWhileAnotherSessionHoldsTheRegister)
{
    Entry(1, "03/16/2026", "VE", 1);
    auto otherHub = NuovoHub();
    TDataModuleContabF other(otherHub);
    // The last argument true takes the register's lock for the second session, and the call with
    // false in the thread releases it.
    ASSERT_TRUE(other.CheckLockRegIva("VE", "1", true)); // the register's form is open
    // The release has to come from another thread, since this one is held inside the assignment
    // until the lock is gone.
    std::thread closeForm([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.CheckLockRegIva({}, {}, false);
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(module->AssegnaNProtocolloPNota("1", true, hub->IBTransaction1), 1);
    // Taken before join(), so that waiting for the thread does not count as waiting for the lock.
    const qint64 waited = timer.elapsed();
    closeForm.join();
    // The limit is below the 300 ms of the pause because the thread may begin its sleep shortly
    // before the timer starts.
    EXPECT_GE(waited, 250);
    EXPECT_EQ(Protocol(1), "1");
    EXPECT_EQ(Counter("VE"), "1");
}

// Two programs number entries of one register at the same moment: the
// register is a legal document, so every number from 1 on is given exactly
// once, and the register's counter ends on the last.
TEST_F(NumerazioneTest, TwoProgramsNumberingOneRegisterNeverRepeatNorSkip)
{
    constexpr int PerProgram = 25;
    QStringList codes[2];
    // Odd and even codes go to different programs, 25 each, so neither owns a continuous stretch
    // of the entries.
    for (int i = 1; i <= 2 * PerProgram; ++i) {
        Entry(i, "05/04/2026", "VE", 1);
        codes[i % 2] << QString::number(i);
    }
    QProcess programs[2];
    for (int p = 0; p < 2; ++p) {
        // Error output goes straight to the test's own, which keeps standard output free for the
        // answers parsed below.
        programs[p].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        programs[p].start(BuildFolder() + "/tests/contab-protocollo",
            QStringList {programFolder, "1"} + codes[p]);
        ASSERT_TRUE(programs[p].waitForStarted());
    }
    // Data may arrive in pieces, hence the wait for a whole line. Reading "ready" here also keeps
    // it out of the answers.
    for (QProcess& program : programs) {
        while (!program.canReadLine())
            ASSERT_TRUE(program.waitForReadyRead(30000));
        ASSERT_EQ(program.readLine().trimmed(), "ready");
    }
    // Sent only once both are ready; otherwise the one that starts faster could finish before the
    // other begins.
    for (QProcess& program : programs) { // both start numbering together
        program.write("go\n");
        ASSERT_TRUE(program.waitForBytesWritten(30000));
    }
    QStringList answers;
    for (QProcess& program : programs) {
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitCode(), 0);
        answers += QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    ASSERT_EQ(answers.size(), 2 * PerProgram) << answers.join('\n').toStdString();
    QSet<int> given;
    for (const QString& answer : answers) {
        const QStringList parts = answer.split(' ');
        ASSERT_EQ(parts.size(), 2) << answer.toStdString();
        // The number a program reported must be the one stored for that entry.
        EXPECT_EQ(Protocol(parts[0].toInt()), parts[1]);
        given.insert(parts[1].toInt());
    }
    QSet<int> expected;
    for (int n = 1; n <= 2 * PerProgram; ++n)
        expected.insert(n);
    // Together with the count of 50 answers, equality with the set 1 to 50 excludes both a gap and
    // a repetition.
    EXPECT_EQ(given, expected);
    EXPECT_EQ(Righe("SELECT COUNT(DISTINCT NPROTOCOLLO), MIN(NPROTOCOLLO), MAX(NPROTOCOLLO) FROM PNOTA").value(0),
        QStringList({QString::number(2 * PerProgram), "1", QString::number(2 * PerProgram)}));
    EXPECT_EQ(Counter("VE"), QString::number(2 * PerProgram));
}

} // namespace

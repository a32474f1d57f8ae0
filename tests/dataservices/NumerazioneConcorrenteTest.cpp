// Journal numbers given by several programs at once, on a company database
// reached through a Firebird server with forced writes on, as a multi-user
// installation has it.

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

#include "platform/db/Database.h"
#include "support/FirebirdServer.h"
#include "support/ProgramsTogether.h"
#include "support/TestDatabases.h"

namespace {

// The programs share the user database beside them.
const bool concorrenteSharedEngine = ShareEmbeddedEngine();

class NumerazioneConcorrenteTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        ForcedWritesOn(companyPath);
        server = std::make_unique<TestFirebirdServer>(Path("firebird"));
        ASSERT_EQ(server->Error(), "");
        archivio = server->Archivio(companyPath);
        UserExec("UPDATE ROZUZODUVA SET VALORE='" + archivio + "' WHERE PARAMETRO='Archivio'");
        TestFirebirdServer::Prepare(environment);
    }
    void TearDown() override
    {
        server.reset();
        SessionFolderTest::TearDown();
    }

    void Exec(const QString& sql) { ExecuteOn(archivio, sql); }
    QList<QStringList> Rows(const QString& sql) { return RowsOn(archivio, sql); }

    QStringList RunTogether(const QString& program, const QList<QStringList>& arguments)
    {
        return ::RunTogether(program, arguments, environment);
    }

    std::unique_ptr<TestFirebirdServer> server;
    QString archivio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

class ProtocolliConcorrentiTest : public NumerazioneConcorrenteTest, public ::testing::WithParamInterface<int> { };

// One program per register, all numbering at the same moment: a register
// never waits for another, no call fails, and every register is numbered
// from 1 on with no gap and no repetition.
TEST_P(ProtocolliConcorrentiTest, RegistersNumberedAtOnceNeverContendNorSkip)
{
    const int registers = GetParam();
    constexpr int PerRegister = 50;
    const char* const types[] = {"VE", "AC"};
    QList<QStringList> arguments(registers, QStringList {programFolder, "1"});
    int code = 0;
    for (int r = 0; r < registers; ++r) {
        const QString type = types[r % 2];
        const int number = r / 2 + 1;
        Exec(QString("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('%1', %2, 'Registro')").arg(type).arg(number));
        for (int i = 0; i < PerRegister; ++i) {
            ++code;
            Exec(QString("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, TIPOREGISTROIVA, NREGISTROIVA)"
                         " VALUES (%1, '05/04/2026', '%2', %3)")
                     .arg(code)
                     .arg(type)
                     .arg(number));
            arguments[r] << QString::number(code);
        }
    }
    const QStringList answers = RunTogether("contab-protocollo", arguments);
    EXPECT_EQ(answers.size(), registers * PerRegister);
    QStringList failed;
    for (const QString& answer : answers)
        if (answer.split(' ').size() != 2)
            failed << answer;
    EXPECT_EQ(failed.size(), 0) << failed.join('\n').toStdString();
    // One token per assignment: none was done twice because another
    // register was numbered meanwhile.
    EXPECT_EQ(Rows("SELECT GEN_ID(GENSUPPNPROTOCOLLOPNOTA, 0) FROM RDB$DATABASE").value(0).value(0),
        QString::number(registers * PerRegister));
    for (int r = 0; r < registers; ++r) {
        SCOPED_TRACE(r);
        const QString where = QString(" WHERE TIPOREGISTROIVA='%1' AND NREGISTROIVA=%2").arg(types[r % 2]).arg(r / 2 + 1);
        EXPECT_EQ(Rows("SELECT COUNT(*), COUNT(DISTINCT NPROTOCOLLO), MIN(NPROTOCOLLO), MAX(NPROTOCOLLO) FROM PNOTA" + where)
                      .value(0),
            QStringList({QString::number(PerRegister), QString::number(PerRegister), "1", QString::number(PerRegister)}));
        EXPECT_EQ(Rows(QString("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='%1' AND NUMERO=%2")
                           .arg(types[r % 2])
                           .arg(r / 2 + 1))
                      .value(0)
                      .value(0),
            QString::number(PerRegister));
    }
}

INSTANTIATE_TEST_SUITE_P(Registri, ProtocolliConcorrentiTest, ::testing::Values(2, 4),
    [](const ::testing::TestParamInfo<int>& info) { return QString("Registri%1").arg(info.param).toStdString(); });

// Two programs write entries on one date at once: the registration numbers
// are the journal's order of record, given once each from 1 on.
TEST_F(NumerazioneConcorrenteTest, TwoWritersNeverRepeatARegistrationNumber)
{
    constexpr int PerWriter = 60;
    Exec("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE) VALUES (100000, '05/03/2026', 1)");
    const QStringList answers = RunTogether(
        "contab-registrazioni", {{programFolder, "1", "2026-05-04", QString::number(PerWriter)},
                                    {programFolder, "1", "2026-05-04", QString::number(PerWriter)}});
    ASSERT_EQ(answers.size(), 2 * PerWriter) << answers.join('\n').toStdString();
    QSet<int> given;
    for (const QString& answer : answers) {
        const QStringList parts = answer.split(' ');
        ASSERT_EQ(parts.size(), 2) << answer.toStdString();
        given.insert(parts[1].toInt());
    }
    EXPECT_EQ(given.size(), 2 * PerWriter);
    EXPECT_EQ(Rows("SELECT COUNT(*), COUNT(DISTINCT NREGISTRAZIONE), MIN(NREGISTRAZIONE), MAX(NREGISTRAZIONE)"
                   " FROM PNOTA WHERE DATAREGISTRAZIONE='05/04/2026'")
                  .value(0),
        QStringList({QString::number(2 * PerWriter), QString::number(2 * PerWriter), "1", QString::number(2 * PerWriter)}));
}

} // namespace

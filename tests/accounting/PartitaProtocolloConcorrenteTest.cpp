// Two users saving new entries into the same VAT register at the same
// moment, each in a program of its own, on a company database reached
// through a Firebird server as a multi-user installation has it.

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

#include "platform/db/Database.h"
#include "support/FirebirdServer.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// Initialising this constant makes the call during static initialisation, ahead of any fixture's
// SetUp.
const bool partitaSharedEngine = ShareEmbeddedEngine();

// Puts a Firebird server in front of the company database. The test's own SQL goes through
// archivio, and the child programs receive the prepared environment.
class PartitaProtocolloConcorrenteTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        ForcedWritesOn(companyPath);
        server = std::make_unique<TestFirebirdServer>(Path("firebird"));
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs;
        // resetting the pointer is harmless even if it is empty.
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

    std::unique_ptr<TestFirebirdServer> server;
    QString archivio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(PartitaProtocolloConcorrenteTest, TwoUsersSavingIntoOneRegisterGetDistinctConsecutiveProtocols)
{
    constexpr int PerUtente = 15;
    Exec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA, NUMEROPROTOCOLLO, CLIENTE, FORNITORE) "
         "VALUES (5, 'AUTOFATTURA', 'A', 1, 1, 0, 0)");
    // Causale 5 points at register A/1, so all entries compete for this one counter. Starting at 0
    // makes 1 the first protocol expected.
    Exec("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, NUMEROULTIMOPROTOCOLLO) VALUES ('A', 1, 'ACQUISTI', 0)");
    Exec("INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('06001000001', 'COSTI SERVIZI', 3)");
    Exec("INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('04001000001', 'FORNITORI', 3)");
    QList<QStringList> argomenti(2, QStringList {programFolder, "1"});
    for (int codice = 1; codice <= 2 * PerUtente; ++codice) {
        Exec(QString("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE) "
                     "VALUES (%1, '2026-04-05', %1, 'C', 5)")
                 .arg(codice));
        // Odd codes go to the first user and even ones to the second: 1, 3 ... 29 and 2, 4 ... 30,
        // so no entry is saved by both.
        argomenti[(codice - 1) % 2] << QString::number(codice);
    }

    std::vector<std::unique_ptr<QProcess>> utenti;
    for (const QStringList& argomentiUtente : argomenti) {
        auto processo = std::make_unique<QProcess>();
        processo->setProcessEnvironment(environment);
        // Errors bypass the captured output, which must hold only the reply lines counted below.
        processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo->start(BuildFolder() + "/tests/partita-salva", argomentiUtente);
        ASSERT_TRUE(processo->waitForStarted());
        utenti.push_back(std::move(processo));
    }
    // Neither program is told to go until both have reported ready, so start-up time gives no head
    // start. The inner loop waits for a whole line, since output may arrive in pieces.
    for (auto& processo : utenti) {
        while (!processo->canReadLine())
            ASSERT_TRUE(processo->waitForReadyRead(60000));
        ASSERT_EQ(processo->readLine().trimmed(), "ready");
    }
    for (auto& processo : utenti)
        processo->write("go\n");
    QStringList risposte;
    for (auto& processo : utenti) {
        ASSERT_TRUE(processo->waitForFinished(240000));
        EXPECT_EQ(processo->exitCode(), 0);
        // The ready line has already been consumed, leaving one reply per entry.
        risposte += QString::fromUtf8(processo->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    EXPECT_EQ(risposte.size(), 2 * PerUtente);
    for (const QString& risposta : risposte)
        EXPECT_TRUE(risposta.endsWith(" ok")) << risposta.toStdString();

    const QString tutte = QString::number(2 * PerUtente);
    // Thirty distinct whole numbers with minimum 1 and maximum 30 leave no room for gaps. One
    // shared protocol would drop the distinct count to 29, and so would an entry left null, which
    // COUNT(DISTINCT) ignores.
    EXPECT_EQ(Rows("SELECT COUNT(*), COUNT(DISTINCT NPROTOCOLLO), MIN(NPROTOCOLLO), MAX(NPROTOCOLLO) FROM PNOTA").value(0),
        QStringList({tutte, tutte, "1", tutte}));
    EXPECT_EQ(Rows("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA").value(0).value(0), tutte);
    // With 15 entries per user this expects 60 movements spread over 30 registrations, an average
    // of two each.
    EXPECT_EQ(Rows("SELECT COUNT(*), COUNT(DISTINCT CODICEREGISTRAZIONE) FROM PNOTAMOV").value(0),
        QStringList({QString::number(4 * PerUtente), tutte}));
}

} // namespace

// Many users' programs drawing virtual serials, recalculating stock
// progressives and taking named locks at the same moment on one company
// database, reached through a Firebird server as a multi-user installation
// has it, or shared by their embedded engines.

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

#include "support/FirebirdServer.h"
#include "support/ProgramsTogether.h"
#include "support/TestDatabases.h"

namespace {

constexpr int concorrentiProgrammi = 8;

const bool magazzinoSharedEngine = ShareEmbeddedEngine();

// Programs of users on one company database, reached through a Firebird
// server or shared by their embedded engines.
class ProgrammiInsiemeTest : public WorkFolderTest {
protected:
    void Prepara(bool suServer)
    {
        MakeSchemaDatabase(Path("company.fdb"), "company");
        archivio = Path("company.fdb");
        if (!suServer)
            return;
        server = std::make_unique<TestFirebirdServer>(Path("firebird"));
        ASSERT_EQ(server->Error(), "");
        archivio = server->Archivio(Path("company.fdb"));
        TestFirebirdServer::Prepare(environment);
    }
    void TearDown() override
    {
        server.reset();
        WorkFolderTest::TearDown();
    }

    void Exec(const QString& sql) { ExecuteOn(archivio, sql); }
    QList<QStringList> Rows(const QString& sql) { return RowsOn(archivio, sql); }

    // Every program makes `chiamate` calls of `operazione`.
    QStringList Insieme(const QString& operazione, int chiamate, int programmi = concorrentiProgrammi)
    {
        const QList<QStringList> argomenti(programmi, {archivio, operazione, QString::number(chiamate)});
        return RunTogether("magazzino-concorrente", argomenti, environment);
    }

    std::unique_ptr<TestFirebirdServer> server;
    QString archivio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

class MagazzinoConcorrenteTest : public ProgrammiInsiemeTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        Prepara(GetParam());
    }
};

// A database made before the serials had their generator: the first calls
// of every program meet it missing at once. Each serial is still given
// once, none fails, and the generator has counted every one.
TEST_P(MagazzinoConcorrenteTest, SerialiVirtualiAlPrimoUsoMaiDueVolte)
{
    constexpr int chiamate = 60;
    Exec("EXECUTE BLOCK AS BEGIN IF (EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME='SERIALIVIRTUALI'))"
         " THEN EXECUTE STATEMENT 'DROP GENERATOR SERIALIVIRTUALI'; END");
    Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CLASSIFICAZIONE1, CLASSIFICAZIONE2, CLASSIFICAZIONE3, CLASSIFICAZIONE4)"
         " VALUES (1, 'ART', 'XYZ', 'AB', 'CD', 'EFGH', 'IJKL')");
    const QStringList seriali = Insieme("seriali", chiamate);
    constexpr int tutti = concorrentiProgrammi * chiamate;
    ASSERT_EQ(seriali.size(), tutti);
    QStringList sbagliati;
    QSet<QString> dati;
    for (const QString& seriale : seriali) {
        if (!seriale.startsWith("ABCDEFGHIJKL0XYZ") || seriale.size() != 23)
            sbagliati << seriale;
        dati.insert(seriale);
    }
    EXPECT_EQ(sbagliati, QStringList{});
    EXPECT_EQ(dati.size(), tutti) << tutti - dati.size() << " given twice";
    EXPECT_EQ(Rows("SELECT GEN_ID(SERIALIVIRTUALI, 0) FROM RDB$DATABASE").value(0).value(0), QString::number(tutti));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TABX"), QList<QStringList>{{"0"}});
}

// Every program recalculates the same new articles: each call succeeds,
// and every article has one row with its own stock.
TEST_P(MagazzinoConcorrenteTest, RicalcoloDiOgnunoRiesceEScriveGiusto)
{
    constexpr int articoli = 60;
    Exec("INSERT INTO CAUMAG1 (CODICE, MOVIMENTAQPRESENTE, MOVIMENTAQACQUISTATA) VALUES ('ACQ', 1, 1)");
    Exec(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
                 " INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, ESTENSIONECODICEART, CAUSALE, QUANTITA, PREZZO, DATA)"
                 " VALUES (1000 + :I, 1, 'ART' || LPAD(:I, 4, '0'), IIF(MOD(:I, 2) = 0, 'B', NULL), 'ACQ', :I, 2, DATE '2026-02-01');"
                 " I = I + 1; END END")
             .arg(articoli));
    const QStringList risposte = Insieme("progressivi", articoli);
    ASSERT_EQ(risposte.size(), concorrentiProgrammi * articoli);
    QStringList falliti;
    for (const QString& risposta : risposte)
        if (!risposta.endsWith(" ok"))
            falliti << risposta;
    EXPECT_EQ(falliti.size(), 0) << falliti.join('\n').toStdString();
    EXPECT_EQ(Rows("SELECT COUNT(*), COUNT(DISTINCT CODICE || COALESCE(ESTENSIONE, '-')) FROM PROGMAG WHERE MAGAZZINO=1 AND IDAPERTURA=0"),
        (QList<QStringList>{{QString::number(articoli), QString::number(articoli)}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROGMAG P JOIN MOVMAG M ON M.CODICEARTICOLO=P.CODICE"
                   " AND M.ESTENSIONECODICEART IS NOT DISTINCT FROM P.ESTENSIONE"
                   " WHERE P.MAGAZZINO=1 AND P.IDAPERTURA=0 AND P.QUANTITAPRESENTE=M.QUANTITA AND P.QACQUISTATA=M.QUANTITA"),
        QList<QStringList>{{QString::number(articoli)}});
}

INSTANTIATE_TEST_SUITE_P(Accesso, MagazzinoConcorrenteTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Server" : "Condiviso"); });

class SituazioneConcorrenteTest : public ProgrammiInsiemeTest,
                                  public ::testing::WithParamInterface<std::tuple<bool, int>> {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        Prepara(std::get<0>(GetParam()));
    }
};

// A database made before the named locks had their tables: every program
// takes its first lock at the same moment and finds them missing. None
// stalls or fails, and the lock keeps them apart: the counter each one
// raises while holding it has counted every turn.
TEST_P(SituazioneConcorrenteTest, PrimoBloccoSenzaTabelleNonSiFerma)
{
    const int programmi = std::get<1>(GetParam());
    // The same 80 turns in all, however many programs share them: the lock
    // is not fair, and on two processors sixteen programs with ten turns
    // each left one of them waiting past its minute.
    const int chiamate = 80 / programmi;
    for (const char* ddl : {"DROP TABLE SEMAFORI_SITUAZIONI", "DROP TABLE SEMAFORI_LOG", "DROP GENERATOR ID_SEMAFORI_LOG_COUNTER"})
        Exec(ddl);
    Exec("INSERT INTO TABX (CODICE, NOME, NUMERO) VALUES (1, 'Contatore', 0)");
    const QStringList risposte = Insieme("situazione", chiamate, programmi);
    EXPECT_EQ(risposte.filter(QRegularExpression("^(?!ok$)")), QStringList{});
    EXPECT_EQ(risposte.size(), programmi * chiamate);
    EXPECT_EQ(Rows("SELECT CAST(NUMERO AS INTEGER), (SELECT COUNT(*) FROM TABX) FROM TABX WHERE CODICE=1"),
        (QList<QStringList>{{QString::number(programmi * chiamate), "1"}}));
    EXPECT_EQ(Rows("SELECT NOMESITUAZIONE FROM SEMAFORI_SITUAZIONI"), QList<QStringList>{{"CONTATORE"}});
}

// A database made before both the serials' generator and the named locks'
// tables: half the programs draw serials, half take named locks, all at the
// same moment, in a few rounds. Two creations that took turns on different
// objects must never wait on each other: every call succeeds.
TEST_P(SituazioneConcorrenteTest, CreazioniDiversiOggettiInsiemeNonSiAttendonoAVicenda)
{
    const int programmi = std::get<1>(GetParam());
    Exec("INSERT INTO TABX (CODICE, NOME, NUMERO) VALUES (1, 'Contatore', 0)");
    Exec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CLASSIFICAZIONE1, CLASSIFICAZIONE2, CLASSIFICAZIONE3, CLASSIFICAZIONE4)"
         " VALUES (1, 'ART', 'XYZ', 'AB', 'CD', 'EFGH', 'IJKL')");
    for (int giro = 1; giro <= 2; ++giro) {
        SCOPED_TRACE(giro);
        Exec("EXECUTE BLOCK AS BEGIN"
             " IF (EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME='SERIALIVIRTUALI'))"
             " THEN EXECUTE STATEMENT 'DROP GENERATOR SERIALIVIRTUALI'; END");
        for (const char* ddl : {"DROP TABLE SEMAFORI_SITUAZIONI", "DROP TABLE SEMAFORI_LOG", "DROP GENERATOR ID_SEMAFORI_LOG_COUNTER"})
            Exec(ddl);
        QList<QStringList> argomenti;
        for (int i = 0; i < programmi; ++i)
            argomenti << QStringList {archivio, i % 2 == 0 ? "seriali" : "situazione", "2"};
        const QStringList risposte = RunTogether("magazzino-concorrente", argomenti, environment);
        EXPECT_EQ(risposte.size(), programmi * 2);
        EXPECT_EQ(risposte.filter(QRegularExpression("^(?!ok$)(?!ABCDEFGHIJKL0XYZ)")), QStringList{});
    }
}

INSTANTIATE_TEST_SUITE_P(Accesso, SituazioneConcorrenteTest,
    ::testing::Combine(::testing::Bool(), ::testing::Values(8, 16)),
    [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
        return std::string(std::get<0>(info.param) ? "Server" : "Condiviso") + std::to_string(std::get<1>(info.param));
    });

} // namespace

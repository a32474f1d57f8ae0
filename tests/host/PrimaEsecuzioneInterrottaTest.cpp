#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "buildfolders/BuildFolders.h"
#include "platform/db/SqlScript.h"
#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

namespace {

// A new program folder (the user database without its table of form
// scripts yet) whose first runs are killed (SIGKILL) once their engine has
// written a chosen number of times, until one dies while the table is being
// made: the next run has the table, and no run says it cannot make it.
class PrimaEsecuzioneInterrottaTest : public SessionFolderTest {
protected:
    QString UserValue(const QString& sql) { return RowsOn(programFolder + "user/user.fdb", sql).value(0).value(0); }
};

TEST_F(PrimaEsecuzioneInterrottaTest, UnaCreazioneUccisaNonImpedisceQuelleSeguenti)
{
    InstallHosts(programFolder);
    const QString rifiuto = "impossibile creare la tabella TABSCRIPT";
    // Pages listed for a relation the catalogue does not hold: a table
    // creation killed half way.
    const QString paginePerse = "SELECT COUNT(*) FROM RDB$PAGES P WHERE NOT EXISTS"
                                " (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID=P.RDB$RELATION_ID)";
    const QString presente = "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TABSCRIPT'";
    bool mezzoFatta = false;
    for (int scritture = 1; scritture < 150 && !mezzoFatta; ++scritture) {
        SCOPED_TRACE(scritture);
        const HeadlessRun run = RunHeadlessKilledAt(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"}, scritture);
        EXPECT_FALSE(run.err.contains(rifiuto)) << qPrintable(run.err);
        mezzoFatta = UserValue(paginePerse) != "0";
        // Made whole before the kill landed: a new folder again.
        if (!mezzoFatta && UserValue(presente) == "1")
            UserExec("DROP TABLE TABSCRIPT");
    }
    ASSERT_TRUE(mezzoFatta);
    const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
    EXPECT_FALSE(run.err.contains(rifiuto)) << qPrintable(run.err);
    EXPECT_EQ(UserValue(presente), "1");
    EXPECT_EQ(UserValue("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'DIVIRAVE_RIPARA_'"), "0");
}

// A program folder whose user database is still to be made, beside a
// company database: the first `adduser` makes it.
class PrimoUsoTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        InstallHosts(programFolder);
        NuovaCartella();
    }

    void NuovaCartella() { ASSERT_TRUE(QDir(programFolder + "user").removeRecursively()); }
    QString UserDatabase() const { return programFolder + "user/user.fdb"; }
    QStringList AddUser(int user) const
    {
        return {"adduser", QString::number(user), "utente" + QString::number(user), companyPath, "", "ACME"};
    }

    // Tables with their columns (type, length, NOT NULL), indexes with their
    // columns and uniqueness: what a user database holds.
    static QStringList Catalogo(const QString& database)
    {
        QStringList righe;
        for (const QStringList& riga : RowsOn(database,
                 "SELECT TRIM(F.RDB$RELATION_NAME) || '.' || TRIM(F.RDB$FIELD_NAME) || ' ' || T.RDB$FIELD_TYPE || ' '"
                 " || T.RDB$FIELD_LENGTH || ' ' || COALESCE(F.RDB$NULL_FLAG, 0)"
                 " FROM RDB$RELATION_FIELDS F JOIN RDB$FIELDS T ON T.RDB$FIELD_NAME=F.RDB$FIELD_SOURCE"
                 " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME=F.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0)=0"
                 " UNION ALL SELECT TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(I.RDB$RELATION_NAME) || '.' || TRIM(S.RDB$FIELD_NAME)"
                 " || ' ' || COALESCE(I.RDB$UNIQUE_FLAG, 0)"
                 " FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME=I.RDB$INDEX_NAME"
                 " WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0)=0 ORDER BY 1"))
            righe << riga.value(0);
        return righe;
    }

    // What a first use that nobody stops makes, in a folder of its own: the
    // catalogue of its user database and the first pages of its file. Made
    // once for the program and kept in memory, as the folder goes with the
    // test that made it.
    struct PrimoUsoIntero {
        QStringList catalogo;
        QByteArray inizio;
    };
    const PrimoUsoIntero& Intero()
    {
        static PrimoUsoIntero intero;
        if (intero.catalogo.isEmpty()) {
            const QString cartella = Path("intera") + '/';
            QDir().mkpath(cartella);
            InstallHosts(cartella);
            EXPECT_EQ(RunHeadless(cartella + "divirave-host", AddUser(1)).exitCode, 0);
            intero.catalogo = Catalogo(cartella + "user/user.fdb");
            EXPECT_FALSE(intero.catalogo.filter(QRegularExpression("^TABSCRIPT\\.SCRIPT ")).isEmpty())
                << qPrintable(intero.catalogo.join('\n'));
            EXPECT_TRUE(intero.catalogo.contains("UTENTI_NOMEUTENTE UTENTI.NOMEUTENTE 1"))
                << qPrintable(intero.catalogo.join('\n'));
            QFile file(cartella + "user/user.fdb");
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            intero.inizio = file.read(40960);
        }
        return intero;
    }
    const QStringList& CatalogoIntero() { return Intero().catalogo; }

    // The user folder holds the user database alone, whole: nothing a
    // creation left behind.
    void VerificaCartellaIntera()
    {
        EXPECT_EQ(QDir(programFolder + "user").entryList(QDir::Files | QDir::Hidden), QStringList({"user.fdb"}));
        EXPECT_EQ(Catalogo(UserDatabase()), CatalogoIntero());
    }

    // The next `adduser` works, and an import of the user reaches its company
    // (which has no shop set yet).
    void VerificaPrimoUsoRiuscito()
    {
        const HeadlessRun aggiunta = RunHeadless(programFolder + "divirave-host", AddUser(1));
        EXPECT_EQ(aggiunta.exitCode, 0) << qPrintable(aggiunta.err);
        const HeadlessRun importazione = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
        EXPECT_TRUE(importazione.err.contains("[Attenzione] Immettere l' Host del Database nelle impostazioni Web"))
            << qPrintable(importazione.err);
        EXPECT_FALSE(importazione.err.contains("Errore")) << qPrintable(importazione.err);
        VerificaCartellaIntera();
    }
};

// Killed (SIGKILL) at points spread over its writes, the first `adduser`
// leaves either no user database or a whole one, and the next one works.
TEST_F(PrimoUsoTest, UnPrimoUsoUccisoLasciaLaCartellaIntegraEIlSuccessivoFunziona)
{
    int uccisi = 0, aMeta = 0;
    for (const qint64 scritture : {1, 60, 200, 400, 600, 800, 1000, 1150}) {
        SCOPED_TRACE(scritture);
        NuovaCartella();
        const HeadlessRun run = RunHeadlessKilledAt(programFolder + "divirave-host", AddUser(1), scritture);
        uccisi += run.exitCode == -1;
        // The database it was making, under its work name.
        aMeta += !QDir(programFolder + "user").entryList({"user.fdb.*.nuovo"}).isEmpty();
        if (QFile::exists(UserDatabase())) {
            EXPECT_EQ(Catalogo(UserDatabase()), CatalogoIntero());
        }
        VerificaPrimoUsoRiuscito();
    }
    EXPECT_GE(uccisi, 6);
    EXPECT_GE(aMeta, 3);
}

// A user database as a first use of an older version left it, killed after
// each statement of its schema (it made them in place, one by one): the next
// `adduser` makes what is missing.
TEST_F(PrimoUsoTest, UnDatabaseUtentiLasciatoAMetaVieneCompletato)
{
    QStringList schema;
    const QDir cartellaSchema(SourceFolder() + "/schema/user");
    for (const QString& file : cartellaSchema.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
        QFile testo(cartellaSchema.filePath(file));
        ASSERT_TRUE(testo.open(QIODevice::ReadOnly));
        schema += SqlScriptStatements(QString::fromUtf8(testo.readAll()));
    }
    ASSERT_GE(schema.size(), 5);
    for (qsizetype fatte = 0; fatte <= schema.size(); ++fatte) {
        SCOPED_TRACE(fatte);
        NuovaCartella();
        QDir().mkpath(programFolder + "user");
        {
            Database utenti;
            utenti.SetDatabaseName(UserDatabase());
            utenti.SetParams({"PAGE_SIZE 4096"});
            utenti.CreateDatabase();
            RunSqlScript(utenti, schema.mid(0, fatte).join(";\n") + ";");
        }
        VerificaPrimoUsoRiuscito();
    }
}

// A file the engine cannot open where the user database goes (one an older
// version left, killed while the engine was making it: not a database at
// all, or cut short of its pages) is refused in the program's words, with
// what to do, and left as it is: by adduser and by the import a scheduler
// runs alike, which asks for no server either.
TEST_F(PrimoUsoTest, UnFileCheNonEUnDatabaseVieneRifiutatoConLeParoleDelProgramma)
{
    const QByteArray tagliato = Intero().inizio;
    ASSERT_EQ(tagliato.size(), 40960);
    for (const QStringList& comando : {AddUser(1), QStringList {"ImportOrdiniWebE", "1"}})
        for (const QByteArray& contenuto : {QByteArray(8192, '\0'), tagliato}) {
            SCOPED_TRACE(qPrintable(comando.first() + " " + QString::number(contenuto.size())));
            QDir().mkpath(programFolder + "user");
            QFile guasto(UserDatabase());
            ASSERT_TRUE(guasto.open(QIODevice::WriteOnly));
            guasto.write(contenuto);
            guasto.close();
            const HeadlessRun run = RunHeadless(programFolder + "divirave-host", comando);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains("database utenti " + UserDatabase() + " non utilizzabile: ")) << qPrintable(run.err);
            EXPECT_TRUE(run.err.contains("Il file non è un database utenti intero: rinominarlo, il prossimo adduser ne crea uno nuovo"))
                << qPrintable(run.err);
            EXPECT_FALSE(run.err.contains("dati.ini")) << qPrintable(run.err);
            EXPECT_EQ(QFileInfo(UserDatabase()).size(), contenuto.size());
        }
}

// Eight programs on one new program folder at once, sharing its files as the
// README sets up, round after round: the folder whole each time, and none
// fails. The first uses are `adduser`s on a folder with no user database,
// or imports on one whose database lacks the form scripts' table.
class PrimiUsiInsiemeTest : public PrimoUsoTest, public ::testing::WithParamInterface<bool> {
protected:
    std::vector<std::unique_ptr<QProcess>> Insieme(const QList<QStringList>& comandi)
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            ambiente.remove(nome);
        const QString motore = SharedEngineFolder("firebird-superclassic-primouso");
        ambiente.insert("FIREBIRD", motore);
        ambiente.insert("FIREBIRD_LOCK", motore + "/lock");
        std::vector<std::unique_ptr<QProcess>> programmi;
        for (const QStringList& argomenti : comandi) {
            auto programma = std::make_unique<QProcess>();
            programma->setProcessEnvironment(ambiente);
            programma->setWorkingDirectory(programFolder);
            programma->start(programFolder + "divirave-host", argomenti);
            programmi.push_back(std::move(programma));
        }
        for (auto& programma : programmi)
            EXPECT_TRUE(programma->waitForFinished(120000));
        return programmi;
    }
};

TEST_P(PrimiUsiInsiemeTest, OttoPrimiUsiInsiemeRiescono)
{
    const bool importazioni = GetParam();
    const int giri = importazioni ? 4 : 10;
    if (importazioni)
        VerificaPrimoUsoRiuscito();
    for (int giro = 1; giro <= giri; ++giro) {
        SCOPED_TRACE(giro);
        QList<QStringList> comandi;
        if (importazioni) {
            ExecuteOn(UserDatabase(), "DROP TABLE TABSCRIPT");
            comandi = QList<QStringList>(8, {"ImportOrdiniWebE", "1"});
        } else {
            NuovaCartella();
            for (int utente = 1; utente <= 8; ++utente)
                comandi << AddUser(utente);
        }
        for (auto& programma : Insieme(comandi)) {
            const QString err = QString::fromUtf8(programma->readAllStandardError());
            if (importazioni) {
                EXPECT_TRUE(err.contains("[Attenzione] Immettere l' Host del Database nelle impostazioni Web")) << qPrintable(err);
                EXPECT_FALSE(err.contains("Errore")) << qPrintable(err);
            } else {
                EXPECT_EQ(programma->exitCode(), 0) << qPrintable(err);
            }
        }
        VerificaCartellaIntera();
        if (!importazioni) {
            EXPECT_EQ(RowsOn(UserDatabase(), "SELECT COUNT(*) FROM UTENTI"), QList<QStringList>({{"8"}}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cartella, PrimiUsiInsiemeTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "SenzaTabScript" : "Nuova"; });

} // namespace

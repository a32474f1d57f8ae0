#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <initializer_list>
#include <memory>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "buildfolders/BuildFolders.h"
#include "host/CallFrame.h"
#include "platform/db/DbError.h"
#include "support/HeadlessHost.h"
#include "support/TestDatabases.h"

namespace {

// Starts `isql` (the engine's own tool) with `ambiente`, runs `istruzione`
// and waits until it has answered it.
void AvviaIsql(QProcess& isql, const QProcessEnvironment& ambiente, const QString& istruzione)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ambiente);
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q"});
    ASSERT_TRUE(isql.waitForStarted(60000));
    isql.write((istruzione + "\nSELECT 'PRONTO' || 'ORA' FROM RDB$DATABASE;\n").toUtf8());
    QByteArray detto;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        isql.waitForReadyRead(100);
        detto += isql.readAll();
        return detto.contains("PRONTOORA");
    }, 120000)) << detto.constData();
}

// The host's own commands that make a database: whole under its name, or
// nothing there.
class CreazioneDatabaseTest : public WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        programFolder = Path("programma") + '/';
        QDir().mkpath(programFolder);
        InstallHosts(programFolder);
    }

    HeadlessRun Host(const QStringList& arguments, qint64 killAtWrite = 0, const QProcessEnvironment& added = {})
    {
        return RunHeadlessKilledAt(programFolder + "divirave-host", arguments, killAtWrite, added);
    }

    QString programFolder;
};

// A script of tables of the test's own, long enough for kills to land
// while it runs.
QString ScriptDiTabelle(const QString& path, int tabelle)
{
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    for (int tabella = 1; tabella <= tabelle; ++tabella)
        script.write(QStringLiteral("CREATE TABLE T%1 (ID INTEGER NOT NULL PRIMARY KEY, TESTO VARCHAR(40));\n"
                                    "CREATE INDEX T%1_TESTO ON T%1 (TESTO);\n")
                         .arg(tabella)
                         .toUtf8());
    return path;
}

// Runs `comando` with `montaggio` mounted at `punto`, then filled, in a mount
// namespace of its own; prints at the end "rimasti:" and the names the
// command left there (the filling aside).
QStringList Montato(const QString& montaggio, const QString& punto, const QStringList& comando)
{
    return QStringList {"unshare", "-m", "sh", "-c",
               "mount " + montaggio + " \"$0\" && dd if=/dev/zero of=\"$0/pieno\" bs=4k 2>/dev/null;"
                                      " \"$@\"; esito=$?; echo \"rimasti:$(ls -A \"$0\" | grep -vx pieno | tr '\\n' ' ')\"; exit $esito",
               punto}
        + comando;
}

// Why no file system can be mounted here (a machine that gives no mount
// namespace, or no right to mount in it); empty when one can.
QString MontaggioImpossibile(const QString& punto)
{
    QDir().mkpath(punto);
    QProcess prova;
    prova.start("unshare", {"-m", "mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", punto});
    prova.waitForFinished();
    if (prova.exitStatus() == QProcess::NormalExit && prova.exitCode() == 0)
        return {};
    return "no small file system can be mounted here: " + QString::fromLocal8Bit(prova.readAllStandardError()).trimmed()
        + prova.errorString();
}

int Tabelle(const QString& database)
{
    return RowsOn(database, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").value(0).value(0).toInt();
}

// Killed (SIGKILL) while its scripts run, makedb leaves no database under
// the name; the next one makes it whole, and what the killed one left goes.
TEST_F(CreazioneDatabaseTest, UnMakedbUccisoNonLasciaUnDatabaseAMeta)
{
    const QString script = ScriptDiTabelle(Path("tabelle.sql"), 40);
    const QString ditta = Path("ditta.fdb");
    int uccisi = 0;
    for (const qint64 scritture : {40, 150, 400}) {
        SCOPED_TRACE(scritture);
        const HeadlessRun run = Host({"makedb", ditta, script}, scritture);
        uccisi += run.exitCode == -1;
        if (run.exitCode == -1)
            EXPECT_FALSE(QFile::exists(ditta));
        else
            EXPECT_EQ(Tabelle(ditta), 40);
        QFile::remove(ditta);
    }
    EXPECT_GE(uccisi, 2);
    const HeadlessRun run = Host({"makedb", ditta, script});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(Tabelle(ditta), 40);
    EXPECT_EQ(QDir(Path("")).entryList({"ditta.fdb*"}, QDir::Files), QStringList({"ditta.fdb"}));
}

TEST_F(CreazioneDatabaseTest, MakedbSuUnFileCheCeGiaLoDiceEVaOltre)
{
    const QString ditta = Path("ditta.fdb");
    ASSERT_EQ(Host({"makedb", ditta, ScriptDiTabelle(Path("una.sql"), 1)}).exitCode, 0);
    const HeadlessRun run = Host({"makedb", ditta, ScriptDiTabelle(Path("tre.sql"), 3)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("divirave-host: " + ditta + " already exists: makedb makes new databases only")) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("O_CREAT")) << qPrintable(run.err);
    EXPECT_EQ(Tabelle(ditta), 1);
}

// A company an older makedb left half made lacks objects only the ERP
// makes: upgradedb names them and changes nothing.
TEST_F(CreazioneDatabaseTest, UpgradedbRifiutaUnaDittaFattaAMetaENominaCioCheManca)
{
    const QString ditta = Path("ditta.fdb");
    ASSERT_EQ(Host({"makedb", ditta, SourceFolder() + "/schema/company/10_tabx.sql"}).exitCode, 0);
    const HeadlessRun run = Host({"upgradedb", ditta});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("divirave-host: " + ditta + ": Archivio incompleto: mancano ")) << qPrintable(run.err);
    for (const char* oggetto : {"CLIENTI", "ORDC", "CODIVA", "IDORDCCOUNTER", "TROVAPREZZICONSCONTI"})
        EXPECT_TRUE(run.err.contains(oggetto)) << oggetto;
    EXPECT_FALSE(run.err.contains("makedb")) << qPrintable(run.err);
    // The objects the upgrade makes are not counted as lacking, nor made.
    EXPECT_FALSE(run.err.contains("ORDINIWEBIMPORTATI")) << qPrintable(run.err);
    EXPECT_EQ(Tabelle(ditta), 1);
}

// Programs sharing one embedded installation (one lock folder), one of them
// stopped while it is known to the engine's shared memory of user mappings:
// a creation then waits inside the engine while it holds that memory, and
// once given up (its process killed), every later creation waits for good.
// Each gives up after the time set without progress, in the program's
// words; once the programs of the installation end, creations work again.
class CreazioneFermaTest : public CreazioneDatabaseTest {
protected:
    void SetUp() override
    {
        CreazioneDatabaseTest::SetUp();
        const QString motore = SharedEngineFolder("firebird-creazione-ferma");
        ambiente.insert("FIREBIRD", motore);
        ambiente.insert("FIREBIRD_LOCK", locks.path());
        ambiente.insert("DIVIRAVE_ATTESA_CREAZIONE", "3");
    }

    void TearDown() override
    {
        if (isql.state() != QProcess::NotRunning) {
            isql.kill();
            isql.waitForFinished();
        }
        CreazioneDatabaseTest::TearDown();
    }

    // A program of the installation that made a database and stays, stopped.
    void ProgrammaFermo()
    {
        AvviaIsql(isql, ambiente, QStringLiteral("CREATE DATABASE '%1';").arg(Path("altro.fdb")));
        if (HasFatalFailure())
            return;
        ::kill(pid_t(isql.processId()), SIGSTOP);
    }

    void ExpectCreazioneFerma(const HeadlessRun& run, const QString& database,
        const QString& detto = QStringLiteral("è ferma nel motore Firebird da 3 secondi"))
    {
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains("La creazione del database " + database + ' ' + detto)) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains("è bloccata da un programma fermo (Ctrl+Z, un debugger) o terminato a forza mentre la usava"))
            << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains("Chiudere tutti i programmi che usano quei lock (FIREBIRD_LOCK) e riprovare, oppure usare un"
                                     " server Firebird"))
            << qPrintable(run.err);
        EXPECT_EQ(QDir(QFileInfo(database).path()).entryList({QFileInfo(database).fileName() + "*"}, QDir::Files), QStringList());
    }

    QProcessEnvironment Limiti(int quiete, int durata) const
    {
        QProcessEnvironment limiti = ambiente;
        limiti.insert("DIVIRAVE_ATTESA_CREAZIONE", QString::number(quiete));
        limiti.insert("DIVIRAVE_DURATA_CREAZIONE", QString::number(durata));
        return limiti;
    }

    // For a creation that must work: the program's own limits. A loaded
    // machine can keep a creation quiet for longer than the short limit
    // the stalls are caught with (one long flush to the disk is enough).
    QProcessEnvironment LimitiDelProgramma() const
    {
        QProcessEnvironment limiti = ambiente;
        limiti.remove("DIVIRAVE_ATTESA_CREAZIONE");
        return limiti;
    }

    QTemporaryDir locks;
    QProcessEnvironment ambiente;
    QProcess isql;
};

TEST_F(CreazioneFermaTest, UnaCreazioneFermaNelMotoreSiArrendeESpiegaCosaFare)
{
    ProgrammaFermo();
    ExpectCreazioneFerma(Host({"makedb", Path("a.fdb")}, 0, ambiente), Path("a.fdb"));
    // The stopped program goes on; the memory stays held by the creation
    // given up.
    ::kill(pid_t(isql.processId()), SIGCONT);
    ExpectCreazioneFerma(Host({"makedb", Path("b.fdb")}, 0, ambiente), Path("b.fdb"));
    const HeadlessRun primoUso = Host({"adduser", "1", "mario", Path("ditta.fdb")}, 0, ambiente);
    ExpectCreazioneFerma(primoUso, programFolder + "user/user.fdb");
    EXPECT_TRUE(primoUso.err.contains("database utenti " + programFolder + "user/user.fdb non utilizzabile")) << qPrintable(primoUso.err);
    // The remedy: the programs of the installation ended.
    isql.kill();
    isql.waitForFinished();
    const HeadlessRun run = Host({"makedb", Path("c.fdb")}, 0, LimitiDelProgramma());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(QFile::exists(Path("c.fdb")));
}

// Behind a stopped program the creation spins inside the engine, touching
// its memory now and then, but neither reads nor writes: that is no sign of
// progress, and it is given up after the time set without one (longer than
// the spin's pauses); whatever it shows, after the time a creation may take.
TEST_F(CreazioneFermaTest, UnaCreazioneDietroUnProgrammaFermoFinisceSempreDetta)
{
    ProgrammaFermo();
    const struct {
        int quiete, durata;
        const char* detto;
    } casi[] = {
        {30, 120, "è ferma nel motore Firebird da 30 secondi"},
        {600, 5, "non è finita in 5 secondi"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.detto);
        const QString database = Path(QStringLiteral("ferma%1.fdb").arg(caso.quiete));
        ExpectCreazioneFerma(Host({"makedb", database}, 0, Limiti(caso.quiete, caso.durata)), database, caso.detto);
    }
}

// The processes of this machine whose arguments begin with `argomenti`.
QList<pid_t> Processi(const QStringList& argomenti)
{
    QList<pid_t> trovati;
    for (const QString& voce : QDir("/proc").entryList(QDir::Dirs)) {
        QFile cmdline("/proc/" + voce + "/cmdline");
        if (voce.toInt() > 0 && cmdline.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> parti = cmdline.readAll().split('\0');
            QStringList dati;
            for (qsizetype i = 1; i < parti.size(); ++i)
                dati << QString::fromLocal8Bit(parti[i]);
            if (dati.mid(0, argomenti.size()) == argomenti)
                trovati << pid_t(voce.toInt());
        }
    }
    return trovati;
}

// The project's own makedb stopped (Ctrl+Z) while its creation program is in
// the engine: a creation of the same lock folder is told, and the stopped
// one's work file stays; once that makedb is killed, a creation works.
TEST_F(CreazioneFermaTest, UnMakedbFermoMentreCreaNonFermaGliAltriPerSempre)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ambiente);
    QProcess fermo;
    fermo.setProcessEnvironment(env);
    const QString script = ScriptDiTabelle(Path("tabelle.sql"), 100);
    fermo.start(programFolder + "divirave-host", {"makedb", Path("a.fdb"), script});
    ASSERT_TRUE(fermo.waitForStarted(60000));
    const QString lavoro = Path("a.fdb.") + QString::number(fermo.processId()) + ".nuovo";
    QList<pid_t> creatori;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        creatori = Processi({ComandoCreaFileDatabase, lavoro});
        return !creatori.isEmpty() && QFileInfo(lavoro).size() > 0;
    }, 120000));
    for (const pid_t processo : creatori + QList<pid_t> {pid_t(fermo.processId())})
        ::kill(processo, SIGSTOP);
    ExpectCreazioneFerma(Host({"makedb", Path("b.fdb")}, 0, ambiente), Path("b.fdb"));
    EXPECT_TRUE(QFileInfo::exists(lavoro));
    // The remedy: the programs of the lock folder ended, its creation
    // program (killed with it) included.
    fermo.kill();
    fermo.waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Processi({ComandoCreaFileDatabase, lavoro}).isEmpty(); }, 60000));
    const HeadlessRun run = Host({"makedb", Path("a.fdb"), script}, 0, LimitiDelProgramma());
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(Tabelle(Path("a.fdb")), 100);
    EXPECT_EQ(QDir(Path("")).entryList({"a.fdb*"}, QDir::Files), QStringList({"a.fdb"}));
}

// A makedb at work in another process namespace (as on another machine
// sharing the folder), under a process id no process has here: opening the
// name here leaves its work file, which goes once that makedb is killed.
TEST_F(CreazioneDatabaseTest, UnFileDiLavoroRestaFinchéIlSuoCreatoreVive)
{
    // A process id free here, for the makedb's own namespace.
    pid_t libero = 3000000;
    while (::kill(libero, 0) == 0 || errno != ESRCH)
        ++libero;
    const bool spazio = QProcess::execute("unshare", {"-p", "-f", "--mount-proc", "true"}) == 0;
    QTemporaryDir locks;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its lock folder of its own: it is stopped and killed while it creates.
    env.insert("FIREBIRD_LOCK", locks.path());
    QProcess creatore;
    creatore.setProcessEnvironment(env);
    const QString ditta = Path("ditta.fdb");
    const QStringList makedb {programFolder + "divirave-host", "makedb", ditta, ScriptDiTabelle(Path("tabelle.sql"), 100)};
    const QString comando = QStringLiteral("echo %1 > /proc/sys/kernel/ns_last_pid; \"$@\"").arg(libero - 1);
    if (spazio)
        creatore.start("unshare", QStringList {"-p", "-f", "--mount-proc", "--kill-child", "sh", "-c", comando, "sh"} + makedb);
    else
        creatore.start(makedb.first(), makedb.mid(1));
    ASSERT_TRUE(creatore.waitForStarted(60000));
    QStringList lavoro;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        lavoro = QDir(Path("")).entryList({"ditta.fdb.*.nuovo"}, QDir::Files);
        return !lavoro.isEmpty();
    }, 120000));
    const QList<pid_t> processi = Processi(makedb.mid(1));
    ASSERT_EQ(processi.size(), 1);
    ::kill(processi.first(), SIGSTOP);
    ASSERT_TRUE(QFileInfo::exists(Path(lavoro.first()))) << "the makedb ended before it was stopped";
    if (spazio) {
        EXPECT_EQ(lavoro.first(), QStringLiteral("ditta.fdb.%1.nuovo").arg(libero));
    }
    Database apertura;
    apertura.SetDatabaseName(ditta);
    EXPECT_THROW(apertura.Open(), DbError);
    EXPECT_TRUE(QFileInfo::exists(Path(lavoro.first())));
    ::kill(processi.first(), SIGKILL);
    creatore.waitForFinished();
    EXPECT_THROW(apertura.Open(), DbError);
    EXPECT_EQ(QDir(Path("")).entryList({"ditta.fdb*"}, QDir::Files), QStringList());
}

// A folder where a database cannot be made is told with the system's true
// reason and the folder: one the user may not write or read (the program run
// without the administrator's right to override file modes, as an ordinary
// user is), a file where the folder should be, a read-only or full file
// system (a small one mounted in a mount namespace of the run's own), one
// that takes no locks (as some network file systems do).
TEST_F(CreazioneDatabaseTest, UnaCartellaDoveNonSiPuoCreareDiceIlVeroMotivo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the read-only and full file systems are mounted as root";
    const QString script = ScriptDiTabelle(Path("tabelle.sql"), 1);
    const QString host = programFolder + "divirave-host";
    const QString cartella = Path("cartella");
    const QString utenti = programFolder + "user";
    const QStringList senzaDiritti {"setpriv", "--bounding-set", "-dac_override,-dac_read_search"};
    const struct {
        const char* nome;
        std::function<void()> prepara;
        QStringList comando;
        QString detto;
    } casi[] = {
        {"a company folder the user may not write", [&] { QDir().mkpath(cartella); QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner); },
            senzaDiritti + QStringList {host, "makedb", cartella + "/ditta.fdb", script},
            "Impossibile creare il database " + cartella + "/ditta.fdb nella cartella " + cartella + ": Permission denied"},
        {"a user folder the user may not write", [&] { QDir().mkpath(utenti); QFile::setPermissions(utenti, QFile::ReadOwner | QFile::ExeOwner); },
            senzaDiritti + QStringList {host, "adduser", "1", "mario", Path("ditta.fdb")},
            "Impossibile creare il database " + utenti + "/user.fdb nella cartella " + utenti + ": Permission denied"},
        {"a program folder the user may not write", [&] { QFile::setPermissions(programFolder, QFile::ReadOwner | QFile::ExeOwner); },
            senzaDiritti + QStringList {host, "adduser", "1", "mario", Path("ditta.fdb")},
            "Impossibile creare la cartella " + utenti + " del database utenti: Permission denied"},
        {"a user folder the user may not read, whose turn cannot be locked",
            [&] { QDir().mkpath(utenti); QFile::setPermissions(utenti, QFile::WriteOwner | QFile::ExeOwner); },
            senzaDiritti + QStringList {host, "adduser", "1", "mario", Path("ditta.fdb")},
            "Impossibile riservare la cartella " + utenti + " per preparare il database utenti: Permission denied"},
        {"a company folder whose file system takes no locks", [&] { QDir().mkpath(cartella); },
            {"unshare", "-m", BuildFolder() + "/tests/senza-lock", cartella, host, "makedb", cartella + "/ditta.fdb", script},
            "Impossibile creare il database " + cartella + "/ditta.fdb nella cartella " + cartella + ": No locks available"},
        {"a file where the user folder goes", [&] { QFile(utenti).open(QIODevice::WriteOnly); },
            {host, "adduser", "1", "mario", Path("ditta.fdb")},
            "Impossibile creare la cartella " + utenti + " del database utenti: Not a directory"},
        {"a read-only file system", [&] { QDir().mkpath(cartella); },
            Montato("-t tmpfs -o ro tmpfs", cartella, {host, "makedb", cartella + "/ditta.fdb", script}),
            "Impossibile creare il database " + cartella + "/ditta.fdb nella cartella " + cartella + ": Read-only file system"},
        {"a full file system", [&] { QDir().mkpath(cartella); },
            Montato("-t tmpfs -o size=64k tmpfs", cartella, {host, "makedb", cartella + "/ditta.fdb", script}),
            "No space left on device"},
        {"a full file system under the user folder", [&] { QDir().mkpath(utenti); },
            Montato("-t tmpfs -o size=64k tmpfs", utenti, {host, "adduser", "1", "mario", Path("ditta.fdb")}),
            "No space left on device"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        caso.prepara();
        const HeadlessRun run = RunHeadless(QStandardPaths::findExecutable(caso.comando.first()), caso.comando.mid(1));
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out + run.err);
        EXPECT_TRUE(run.err.contains(caso.detto)) << qPrintable(run.err);
        EXPECT_FALSE(run.err.contains("No such file or directory")) << qPrintable(run.err);
        // Nothing left half made, and the next case starts clean.
        QFile::setPermissions(programFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString& percorso : {cartella, utenti}) {
            QFile::setPermissions(percorso, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            EXPECT_EQ(QDir(percorso).entryList({"*.fdb*"}, QDir::Files), QStringList());
            QDir(percorso).removeRecursively();
            QFile::remove(percorso);
        }
    }
}

// The first call on a user whose "Archivio" names no file makes the empty
// database there, and tells it as the empty database it is, where and when
// it was made, not as a company lacking every table.
TEST_F(CreazioneDatabaseTest, UnaDittaCheLaPrimaChiamataCreaVuotaEDettaComeTale)
{
    const QString ditta = Path("nuova/ditta.fdb");
    QDir().mkpath(Path("nuova"));
    ASSERT_EQ(Host({"adduser", "1", "mario", ditta}).exitCode, 0);
    const HeadlessRun run = Host({"ImportOrdiniWebE", "1"});
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
    EXPECT_EQ(run.err.count("[Messaggio] Effettuata creazione data base"), 1) << qPrintable(run.err);
    const QRegularExpression vuoto("\\[Errore\\] L'archivio " + QRegularExpression::escape(ditta)
        + " è un database vuoto, creato il \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d: non contiene alcuna tabella dell'ERP");
    EXPECT_EQ(run.err.count(vuoto), 1) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("Archivio incompleto")) << qPrintable(run.err);
    // The empty company has no log to write the refusals in: they are told
    // alone, the failed log not at all.
    EXPECT_FALSE(run.err.contains("LOGERRORI")) << qPrintable(run.err);
    const HeadlessRun singolo = Host({"ImportOrdiniWebESingolo", "1", "x", "y"});
    EXPECT_EQ(singolo.exitCode, 1) << qPrintable(singolo.err);
    EXPECT_EQ(singolo.err.count("[Errore] Ordine web non importato: numero \"x\" o data \"y\" non validi"), 1)
        << qPrintable(singolo.err);
    EXPECT_FALSE(singolo.err.contains("LOGERRORI")) << qPrintable(singolo.err);
}

// The module's first call on a company database still to be made where it
// cannot be made tells the reason as makedb does, asks for no server and
// leaves nothing there; on a program folder without a user database it
// sends the operator to adduser, and makes none.
TEST_F(CreazioneDatabaseTest, UnaPrimaChiamataDelModuloDiceIlVeroMotivo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the read-only and full file systems are mounted as root";
    const QString cartella = Path("cartella");
    const QString ditta = cartella + "/ditta.fdb";
    const QString utenti = programFolder + "user";
    const QStringList importa {programFolder + "divirave-host", "ImportOrdiniWebE", "1"};
    const QString nonSiCrea = "Impossibile creare il database " + ditta + " nella cartella " + cartella + ": ";
    const struct {
        const char* nome;
        bool utente;
        QStringList comando;
        QString detto;
    } casi[] = {
        {"a company folder whose file system takes no locks", true,
            QStringList {"unshare", "-m", BuildFolder() + "/tests/senza-lock", cartella} + importa, nonSiCrea + "No locks available"},
        {"a read-only file system", true, Montato("-t tmpfs -o ro tmpfs", cartella, importa), nonSiCrea + "Read-only file system"},
        {"a full file system", true, Montato("-t tmpfs -o size=64k tmpfs", cartella, importa), "No space left on device"},
        {"a program folder without a user database", false, importa,
            "Database utenti " + utenti + "/user.fdb assente: crearlo aggiungendo il primo utente con divirave-host adduser"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QDir(utenti).removeRecursively();
        QDir().mkpath(cartella);
        if (caso.utente) {
            ASSERT_EQ(Host({"adduser", "1", "mario", ditta}).exitCode, 0);
        }
        const HeadlessRun run = RunHeadless(QStandardPaths::findExecutable(caso.comando.first()), caso.comando.mid(1));
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out + run.err);
        EXPECT_TRUE(run.err.contains(caso.detto)) << qPrintable(run.err);
        for (const char* altro : {"Non trovato dati.ini", "Apertura / creazione del database non riuscita", "Table unknown"})
            EXPECT_FALSE(run.err.contains(altro)) << qPrintable(run.err);
        // Nothing left in the folder, mounted or not; no user database made.
        if (run.out.contains("rimasti:")) {
            EXPECT_TRUE(run.out.split('\n').contains("rimasti:")) << qPrintable(run.out);
        }
        EXPECT_EQ(QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        EXPECT_EQ(QFileInfo::exists(utenti + "/user.fdb"), caso.utente);
        if (!caso.utente) {
            EXPECT_FALSE(QFileInfo::exists(utenti));
        }
        QDir(cartella).removeRecursively();
    }
}

// The program run without the administrator's right to override file
// modes, as an ordinary user runs it. As root the engine gives its lock files
// to its own user and group: the program joins that group, as an ordinary
// user of the embedded engine does, or the engine could not open them again.
QStringList SenzaDirittiSuiFile()
{
    QStringList comando {"setpriv", "--bounding-set", "-dac_override,-dac_read_search"};
    if (::getgrnam("firebird"))
        comando << "--groups" << "firebird";
    return comando;
}

// A company or user database that is there but that the user may not write,
// or not even read: each call says once why it cannot be opened, as the
// engine says it of that file, asks for no server, creates nothing over it
// or beside it, and leaves it as it was.
TEST_F(CreazioneDatabaseTest, UnDatabaseCheNonSiPuoAprireDiceUnaVoltaPerche)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the files' modes are overridden by nobody but root, whose override the test drops";
    const QString ditta = Path("ditta.fdb");
    const QString utenti = programFolder + "user/user.fdb";
    const QString host = programFolder + "divirave-host";
    const QString solaLettura = "no permission for read-write access to database ";
    const QString nonLeggibile = "I/O error during \"open\" operation for file \"%1\"\n-Error while trying to open file\n-Permission denied";
    const QString utentiNonUtilizzabile = "database utenti " + utenti + " non utilizzabile: ";
    const QStringList importa {host, "ImportOrdiniWebE", "1"};
    const QStringList aggiungi {host, "adduser", "2", "anna", ditta};
    const struct {
        const char* nome;
        QString file;
        QFile::Permissions modo;
        QStringList comando;
        QString detto;
    } casi[] = {
        {"a company the user may read only", ditta, QFile::ReadOwner, importa, solaLettura + ditta},
        {"a company the user may not read", ditta, QFile::WriteOwner, importa, nonLeggibile.arg(ditta)},
        {"a user database the user may read only", utenti, QFile::ReadOwner, importa, utentiNonUtilizzabile + solaLettura + utenti},
        {"a user database the user may not read", utenti, QFile::WriteOwner, importa, utentiNonUtilizzabile + nonLeggibile.arg(utenti)},
        {"a user database the user may not read, to add a user to", utenti, QFile::WriteOwner, aggiungi,
            utentiNonUtilizzabile + nonLeggibile.arg(utenti)},
    };
    MakeSchemaDatabase(ditta, "company");
    ASSERT_EQ(Host({"adduser", "1", "mario", ditta}).exitCode, 0);
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const QStringList prima = QDir(Path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            + QDir(programFolder + "user").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const qint64 dimensione = QFileInfo(caso.file).size();
        const QFile::Permissions modo = QFile::permissions(caso.file);
        QFile::setPermissions(caso.file, caso.modo);
        const HeadlessRun run = RunHeadless(QStandardPaths::findExecutable("setpriv"), SenzaDirittiSuiFile().mid(1) + caso.comando);
        QFile::setPermissions(caso.file, modo);
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out + run.err);
        EXPECT_EQ(run.err.count(caso.detto), 1) << qPrintable(run.err);
        for (const char* altro : {"dati.ini", "Apertura / creazione del database non riuscita", "O_CREAT", "File exists",
                 "Database not connected", "Errore interno"})
            EXPECT_FALSE(run.err.contains(altro)) << altro << "\n" << qPrintable(run.err);
        EXPECT_EQ(QDir(Path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                + QDir(programFolder + "user").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            prima);
        EXPECT_EQ(QFileInfo(caso.file).size(), dimensione);
    }
    // Given its rights back, the user works again on the files left as they were.
    const HeadlessRun run = RunHeadless(QStandardPaths::findExecutable("setpriv"), SenzaDirittiSuiFile().mid(1) + aggiungi);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
}

// The embedded engine's lock folder on a full file system: the first page
// the engine touched of the table it maps there would kill the program
// without a word. makedb, the first adduser and an import each say why,
// once, and leave nothing there nor beside the company; the lock folder the
// engine would have made is not made either.
TEST_F(CreazioneDatabaseTest, UnaCartellaDeiLockPienaLoDiceENonLasciaNulla)
{
    const QString punto = Path("temporanea");
    if (const QString motivo = MontaggioImpossibile(punto); !motivo.isEmpty())
        GTEST_SKIP() << qPrintable(motivo);
    const QString host = programFolder + "divirave-host";
    const QString ditta = Path("ditta.fdb");
    const QString utenti = programFolder + "user";
    const QString lock = punto + "/firebird";
    QProcessEnvironment ambiente;
    ambiente.insert("FIREBIRD_LOCK", lock);
    const QString detto = "Spazio esaurito in " + lock + " per la tabella dei lock del motore del database (0 KB liberi";
    const struct {
        const char* nome;
        bool utente;
        QStringList comando;
    } casi[] = {
        {"makedb", false, {host, "makedb", Path("nuova.fdb"), ScriptDiTabelle(Path("tabelle.sql"), 1)}},
        {"the first adduser", false, {host, "adduser", "1", "mario", ditta}},
        {"an import", true, {host, "ImportOrdiniWebE", "1"}},
    };
    MakeSchemaDatabase(ditta, "company");
    const QStringList prima = QDir(Path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QDir(utenti).removeRecursively();
        if (caso.utente) {
            ASSERT_EQ(Host({"adduser", "1", "mario", ditta}).exitCode, 0);
        }
        const QStringList comando = Montato("-t tmpfs -o size=8m tmpfs", punto, caso.comando);
        const HeadlessRun run = RunHeadlessKilledAt(QStandardPaths::findExecutable(comando.first()), comando.mid(1), 0, ambiente);
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out + run.err);
        EXPECT_EQ(run.err.count(detto), 1) << qPrintable(run.err);
        EXPECT_FALSE(run.err.contains("creazione interrotta")) << qPrintable(run.err);
        EXPECT_TRUE(run.out.split('\n').contains("rimasti:")) << qPrintable(run.out);
        EXPECT_EQ(QDir(Path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), prima);
        EXPECT_EQ(QFileInfo::exists(utenti + "/user.fdb"), caso.utente);
    }
}

// FIREBIRD_LOCK set empty, as "FIREBIRD_LOCK=" on a scheduler's line gives
// it: the engine takes it as unset and keeps its lock files in its own
// folder, /tmp/firebird. That folder's room is the one looked at: with the
// temporary folder full, the first adduser and an import say so and make
// nothing, where the engine would have killed them.
TEST_F(CreazioneDatabaseTest, UnaFIREBIRD_LOCKVuotaGuardaLaCartellaDelMotore)
{
    // The program's files away from /tmp, which is filled.
    QTemporaryDir altrove(BuildFolder() + "/lock-vuota-XXXXXX");
    ASSERT_TRUE(altrove.isValid());
    if (altrove.path().startsWith("/tmp/"))
        GTEST_SKIP() << "the build folder is under /tmp, which the test fills";
    if (const QString motivo = MontaggioImpossibile(Path("prova")); !motivo.isEmpty())
        GTEST_SKIP() << qPrintable(motivo);
    const QString programma = altrove.filePath("programma") + '/';
    QDir().mkpath(programma);
    InstallHosts(programma);
    const QString host = programma + "divirave-host";
    const QString ditta = altrove.filePath("ditta.fdb");
    MakeSchemaDatabase(ditta, "company");
    QProcessEnvironment ambiente;
    ambiente.insert("FIREBIRD_LOCK", "");
    ambiente.insert("TMPDIR", altrove.path());
    ambiente.insert("XDG_RUNTIME_DIR", altrove.path());
    const QString detto = "Spazio esaurito in /tmp/firebird per la tabella dei lock del motore del database (0 KB liberi";
    const struct {
        const char* nome;
        bool utente;
        QStringList comando;
    } casi[] = {
        {"the first adduser", false, {host, "adduser", "1", "mario", ditta}},
        {"an import", true, {host, "ImportOrdiniWebE", "1"}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QDir(programma + "user").removeRecursively();
        if (caso.utente) {
            ASSERT_EQ(RunHeadless(host, {"adduser", "1", "mario", ditta}).exitCode, 0);
        }
        const QStringList prima = QDir(altrove.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QStringList comando = Montato("-t tmpfs -o size=64k tmpfs", "/tmp", caso.comando);
        const HeadlessRun run = RunHeadlessKilledAt(QStandardPaths::findExecutable(comando.first()), comando.mid(1), 0, ambiente);
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out + run.err);
        EXPECT_EQ(run.err.count(detto), 1) << qPrintable(run.err);
        EXPECT_FALSE(run.err.contains("non utilizzabile")) << qPrintable(run.err);
        EXPECT_TRUE(run.out.split('\n').contains("rimasti:")) << qPrintable(run.out);
        EXPECT_EQ(QDir(altrove.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), prima);
        EXPECT_EQ(QFileInfo::exists(programma + "user/user.fdb"), caso.utente);
    }
}

// The lock folder fills while the engine works, at every moment of makedb,
// upgradedb, the first adduser and an import: past the start's look at its
// room, a page of the engine's lock table with no room left would kill the
// program without a word. Each says why, naming the folder; what a program
// stopped half way left is gone at the next call, which makes it whole.
TEST_F(CreazioneDatabaseTest, UnaCartellaDeiLockCheSiRiempieDuranteIlLavoroLoDice)
{
    const QString punto = Path("temporanea");
    if (const QString motivo = MontaggioImpossibile(punto); !motivo.isEmpty())
        GTEST_SKIP() << qPrintable(motivo);
    const QString host = programFolder + "divirave-host";
    const QString ditta = Path("ditta.fdb");
    const QString nuova = Path("nuova.fdb");
    const QString vecchia = Path("vecchia.fdb");
    const QString utenti = programFolder + "user";
    const QString lock = punto + "/firebird";
    QProcessEnvironment ambiente;
    ambiente.insert("FIREBIRD_LOCK", lock);
    const QString script = ScriptDiTabelle(Path("tabelle.sql"), 20);
    MakeSchemaDatabase(ditta, "company");
    ASSERT_EQ(Host({"adduser", "1", "mario", ditta}).exitCode, 0);
    const int esitoImportazione = Host({"ImportOrdiniWebE", "1"}).exitCode;
    const auto nomi = [&] {
        return QDir(Path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            + QDir(programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            + QDir(utenti).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const struct {
        const char* nome;
        std::function<void()> prima;
        QStringList comando;
        int esito; // of the call that follows, with room
    } casi[] = {
        {"makedb", [&] { QFile::remove(nuova); }, {"makedb", nuova, script}, 0},
        {"upgradedb",
            [&] {
                QFile::remove(vecchia);
                MakeSchemaDatabase(vecchia, "company");
                for (const char* istruzione : {"DROP TRIGGER ORDC_ORDINIWEB", "DROP TRIGGER CORRISP_ORDINIWEB",
                         "DROP TABLE ORDINIWEBIMPORTATI", "DROP TABLE ORDINIWEBFALLITI", "DROP TABLE SEMAFORI_SITUAZIONI",
                         "DROP TABLE SEMAFORI_LOG", "DROP TABLE RECORDNUOVI"})
                    ExecuteOn(vecchia, istruzione);
            },
            {"upgradedb", vecchia}, 0},
        {"the first adduser", [&] { QDir(utenti).removeRecursively(); }, {"adduser", "1", "mario", ditta}, 0},
        {"an import", [] {}, {"ImportOrdiniWebE", "1"}, esitoImportazione},
    };
    int detti = 0;
    for (const auto& caso : casi) {
        // What a call with room leaves.
        caso.prima();
        const HeadlessRun intera = Host(caso.comando);
        ASSERT_EQ(intera.exitCode, caso.esito) << caso.nome << qPrintable(intera.out + intera.err);
        const QStringList fatti = nomi();
        // At the engine's start, at the first writes of the work, and well
        // into it: fills between those end the same ways, each costing
        // two programs' runs.
        for (const qint64 scritture : {1, 5, 40}) {
            SCOPED_TRACE(caso.nome + QStringLiteral(", filled at write %1").arg(scritture).toStdString());
            caso.prima();
            const QStringList comando = QStringList {"unshare", "-m", "sh", "-c",
                                            "mount -t tmpfs -o size=8m tmpfs \"$0\" && exec \"$@\"", punto, host}
                + caso.comando;
            const HeadlessRun run = RunHeadlessFilledAt(
                QStandardPaths::findExecutable(comando.first()), comando.mid(1), scritture, punto + "/pieno", ambiente);
            EXPECT_TRUE(run.exitCode == caso.esito || run.exitCode == 1) << qPrintable(run.out + run.err);
            // A database is made whole and told so, or not made.
            if (caso.comando.first() == "makedb") {
                EXPECT_EQ(QFileInfo::exists(nuova), run.exitCode == 0) << qPrintable(run.err);
            }
            if (run.exitCode != caso.esito) {
                EXPECT_TRUE(run.err.contains(lock)) << qPrintable(run.err);
                EXPECT_FALSE(run.err.contains("creazione interrotta")) << qPrintable(run.err);
                EXPECT_FALSE(run.err.contains("non utilizzabile")) << qPrintable(run.err);
            }
            detti += run.err.count("Spazio esaurito in " + lock + " per la tabella dei lock del motore del database durante il lavoro");
            // With room again the next call makes the work whole, over
            // whatever the stopped one left.
            const HeadlessRun dopo = Host(caso.comando);
            EXPECT_EQ(dopo.exitCode, caso.comando.first() == "makedb" && run.exitCode == 0 ? 1 : caso.esito)
                << qPrintable(dopo.out + dopo.err);
            EXPECT_EQ(nomi(), fatti);
        }
    }
    // Fills that came while the engine worked, past the start's look.
    EXPECT_GE(detti, 1);
}

// Programs of the system sharing one lock folder, as a company shared by
// several programs has them: the engine in SuperClassic, one FIREBIRD_LOCK
// for all. A large page cache and a lock table grown by small steps: the
// table grows while they read.
class CartellaDeiLockCondivisaTest : public CreazioneDatabaseTest {
protected:
    void SetUp() override
    {
        CreazioneDatabaseTest::SetUp();
        const QString motore = SharedEngineFolder("firebird-lock-condivisa");
        WriteEngineConfiguration(motore, "ServerMode = SuperClassic\nDefaultDbCachePages = 20000\nLockMemSize = 256K\n");
        ambiente.insert("FIREBIRD", motore);
        ambiente.insert("FIREBIRD_LOCK", Path("lock"));
        ditta = Path("ditta.fdb");
        MakeSchemaDatabase(ditta, "company");
    }

    void TearDown() override
    {
        for (QProcess* programma : std::initializer_list<QProcess*> {&isql, &spazio})
            if (programma->state() != QProcess::NotRunning) {
                programma->kill();
                programma->waitForFinished();
            }
        CreazioneDatabaseTest::TearDown();
    }

    // A program of the folder that is not the system's, connected to the
    // company and idle: it keeps the engine's files of the folder.
    void Isql()
    {
        AvviaIsql(isql, ambiente, QStringLiteral("CONNECT '%1';").arg(ditta));
    }

    // Waits for the program to end, `secondi` at most; kills it past that.
    static bool Finisce(QProcess& programma, int secondi)
    {
        if (programma.state() == QProcess::NotRunning || programma.waitForFinished(secondi * 1000))
            return true;
        programma.kill();
        programma.waitForFinished();
        return false;
    }

    // Waits for the programs to end, `secondi` at most, each reaped as soon
    // as it ends, as a shell or a scheduler does: the engine takes a process
    // ended and not reaped yet as one still at work, and waits for its locks.
    template <typename Programmi>
    static void FinisconoTutti(const Programmi& programmi, int secondi)
    {
        QTest::qWaitFor([&] {
            for (const auto& programma : programmi)
                if (programma->state() != QProcess::NotRunning)
                    return false;
            return true;
        }, secondi * 1000);
    }

    QString ditta;
    QProcessEnvironment ambiente;
    QProcess isql;
    QProcess spazio;
};

// A program that takes the mutex at the head of the engine's lock table and
// ends holding it, as one the file system's lack of room ends inside the
// engine; its process id, once it has ended. Reaped, or left for the caller
// to reap, as a parent busy elsewhere leaves it.
pid_t FinitoTenendo(pthread_mutex_t* mutex, bool raccolto)
{
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        ::pthread_mutex_lock(mutex);
        ::_exit(0);
    }
    siginfo_t fine {};
    ::waitid(P_PID, id_t(figlio), &fine, WEXITED | (raccolto ? 0 : WNOWAIT));
    return figlio;
}

// Whether the program's main thread waits (in a futex) with `tabella` mapped:
// for the table's mutex, as nothing else of the engine's waits there.
bool AspettaLaTabella(qint64 programma, const QString& tabella)
{
    QFile chiamata(QStringLiteral("/proc/%1/syscall").arg(programma));
    QFile mappe(QStringLiteral("/proc/%1/maps").arg(programma));
    return chiamata.open(QIODevice::ReadOnly) && chiamata.readAll().startsWith(QByteArray::number(SYS_futex) + ' ')
        && mappe.open(QIODevice::ReadOnly) && mappe.readAll().contains(QFile::encodeName(tabella));
}

// A program of the folder ended while it held the engine's lock table (the
// engine's mutex is not one the system hands on), its end known to its
// parent or not yet: the programs of the system waiting for it end in words
// within moments, one of them told to stop (SIGTERM) too, instead of waiting
// for good; once the last program on that table has ended, a later one works
// on a table made new.
TEST_F(CartellaDeiLockCondivisaTest, UnProgrammaFinitoDentroIlMotoreNonFermaGliAltriPerSempre)
{
    const QStringList leggi {"query", ditta, "SELECT COUNT(*) FROM RDB$DATABASE"};
    for (const bool raccolto : {true, false}) {
        SCOPED_TRACE(raccolto ? "reaped" : "not reaped yet");
        Isql();
        const QStringList tabelle = QDir(Path("lock")).entryList({"fb_lock_*"}, QDir::Files);
        ASSERT_EQ(tabelle.size(), 1);
        QFile tabella(Path("lock/") + tabelle.first());
        ASSERT_TRUE(tabella.open(QIODevice::ReadWrite));
        uchar* testa = tabella.map(0, 4096);
        ASSERT_TRUE(testa);
        // After the table's kind, versions and time stamp.
        auto* mutex = reinterpret_cast<pthread_mutex_t*>(testa + 16);
        const pid_t finito = FinitoTenendo(mutex, raccolto);
        std::vector<std::unique_ptr<QProcess>> lettori;
        for (int volte = 0; volte < 2; ++volte) {
            lettori.push_back(std::make_unique<QProcess>());
            StartHeadless(*lettori.back(), programFolder + "divirave-host", leggi, ambiente);
        }
        // They wait for the table; one is told to stop.
        for (const auto& lettore : lettori) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return AspettaLaTabella(lettore->processId(), tabella.fileName()); }, 60000));
        }
        lettori[1]->terminate();
        const QString detto = "La tabella " + tabella.fileName() + " del motore del database è rimasta bloccata dal processo "
            + QString::number(finito) + ", finito mentre la usava";
        FinisconoTutti(lettori, 60);
        for (const auto& programma : lettori) {
            QProcess& lettore = *programma;
            ASSERT_TRUE(Finisce(lettore, 0)) << "waits for good for the program that ended";
            const QString errore = QString::fromUtf8(lettore.readAllStandardError());
            EXPECT_EQ(lettore.exitStatus(), QProcess::NormalExit) << qPrintable(errore);
            EXPECT_EQ(lettore.exitCode(), 1) << qPrintable(errore);
            EXPECT_EQ(errore.count(detto), 1) << qPrintable(errore);
            EXPECT_TRUE(errore.contains("Chiudere tutti i programmi che usano la cartella dei lock " + Path("lock")))
                << qPrintable(errore);
        }
        ::waitpid(finito, nullptr, 0);
        tabella.unmap(testa);
        // The last program on the old table ended: the next one makes it new.
        isql.kill();
        isql.waitForFinished();
        const HeadlessRun dopo = RunHeadlessKilledAt(programFolder + "divirave-host", leggi, 0, ambiente);
        EXPECT_EQ(dopo.exitCode, 0) << qPrintable(dopo.err);
        EXPECT_EQ(dopo.out, "1\n");
    }
}

// The lock folder two or three programs share fills while they read the
// company, make a database, or are told to stop (SIGTERM): none waits for
// good nor ends without a word, each ends in words or goes on, a database is
// made whole or not at all, and once room is made again a later program
// works.
TEST_F(CartellaDeiLockCondivisaTest, UnaCartellaDeiLockCondivisaCheSiRiempieNonFermaNessuno)
{
    const QString punto = Path("temporanea");
    if (const QString motivo = MontaggioImpossibile(punto); !motivo.isEmpty())
        GTEST_SKIP() << qPrintable(motivo);
    const QString lock = punto + "/firebird";
    ambiente.insert("FIREBIRD_LOCK", lock);
    ExecuteOn(ditta, "CREATE TABLE LETTURE (ID INTEGER NOT NULL, TESTO VARCHAR(400))");
    // Rows the engine cannot pack: the table takes thousands of pages.
    ExecuteOn(ditta, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 25000) DO BEGIN"
                     " INSERT INTO LETTURE VALUES (:I, LPAD(:I, 380, UUID_TO_CHAR(GEN_UUID()))); I = I + 1; END END");
    const QStringList leggi {"query", ditta, "SELECT COUNT(*), SUM(CHAR_LENGTH(TESTO)) FROM LETTURE"};
    const QString letto = "25000 | 9500000\n";
    const QString nuova = Path("nuova.fdb");
    const QStringList crea {"makedb", nuova, ScriptDiTabelle(Path("tabelle.sql"), 10)};
    const QString host = programFolder + "divirave-host";
    const struct {
        const char* nome;
        QList<QStringList> comandi;
        int fermato; // told to stop once the folder is full; -1 none
    } casi[] = {
        {"two readers", {leggi, leggi}, -1},
        {"two readers and a creation, a reader stopped", {leggi, crea, leggi}, 2},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QFile::remove(nuova);
        // A small file system for the lock folder, in a mount namespace that
        // the programs enter.
        spazio.start("unshare", {"-m", "sh", "-c", "mount -t tmpfs -o size=8m tmpfs \"$0\" && echo montato && exec sleep 900", punto});
        ASSERT_TRUE(spazio.waitForReadyRead(60000)) << spazio.readAllStandardError().constData();
        const QString radice = QStringLiteral("/proc/%1/root").arg(spazio.processId());
        const QStringList entra {"-t", QString::number(spazio.processId()), "-m", "--", host};
        std::vector<std::unique_ptr<QProcess>> programmi;
        for (const QStringList& comando : caso.comandi) {
            programmi.push_back(std::make_unique<QProcess>());
            StartHeadless(*programmi.back(), QStandardPaths::findExecutable("nsenter"), entra + comando, ambiente);
        }
        // Full once they are at work on the company: the lock table grows
        // past its first size as they read.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (const QFileInfo& tabella : QDir(radice + lock).entryInfoList({"fb_lock_*"}, QDir::Files))
                if (tabella.size() > 256 * 1024)
                    return true;
            return false;
        }, 60000));
        FillFileSystem(radice + punto + "/pieno");
        if (caso.fermato >= 0)
            programmi[caso.fermato]->terminate();
        FinisconoTutti(programmi, 120);
        for (int i = 0; i < int(programmi.size()); ++i) {
            QProcess& programma = *programmi[i];
            const QString comando = caso.comandi[i].join(' ');
            if (!Finisce(programma, 0)) {
                ADD_FAILURE() << "waits for good: " << qPrintable(comando);
                continue;
            }
            const QString out = QString::fromUtf8(programma.readAllStandardOutput());
            const QString err = QString::fromUtf8(programma.readAllStandardError());
            if (i == caso.fermato) {
                // Stopped as asked, by the signal or in words, or done.
                EXPECT_TRUE((programma.exitStatus() == QProcess::CrashExit && programma.exitCode() == SIGTERM)
                    || (programma.exitCode() != 0 && !err.isEmpty()) || out == letto)
                    << qPrintable(comando + ": " + out + err);
            } else {
                EXPECT_EQ(programma.exitStatus(), QProcess::NormalExit) << qPrintable(comando + ": " + err);
                EXPECT_TRUE(programma.exitCode() == 0 || (programma.exitCode() == 1 && err.contains(lock)))
                    << qPrintable(comando + ": " + out + err);
            }
            if (caso.comandi[i] == leggi && programma.exitCode() == 0 && programma.exitStatus() == QProcess::NormalExit) {
                EXPECT_EQ(out, letto);
            }
            if (caso.comandi[i] == crea) {
                // Made whole, or not at all.
                EXPECT_EQ(QFileInfo::exists(nuova), programma.exitCode() == 0) << qPrintable(err);
            }
        }
        // Room made again: a later program works.
        QFile::remove(radice + punto + "/pieno");
        QProcess dopo;
        StartHeadless(dopo, QStandardPaths::findExecutable("nsenter"), entra + leggi, ambiente);
        EXPECT_TRUE(Finisce(dopo, 120)) << "a later program waits for good";
        EXPECT_EQ(dopo.exitCode(), 0) << dopo.readAllStandardError().constData();
        EXPECT_EQ(QString::fromUtf8(dopo.readAllStandardOutput()), letto);
        spazio.kill();
        spazio.waitForFinished();
    }
}

} // namespace

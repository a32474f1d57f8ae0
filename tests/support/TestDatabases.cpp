#include "TestDatabases.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/sys/ProgramFolder.h"
#include "buildfolders/BuildFolders.h"

void WorkFolderTest::SetUp()
{
    ASSERT_TRUE(folder_.isValid()) << qPrintable(folder_.errorString());
    previous_ = QDir::currentPath();
    QDir::setCurrent(folder_.path());
}

void WorkFolderTest::TearDown()
{
    QDir::setCurrent(previous_);
}

namespace {

// The schema scripts of a kind, hashed by name and content: a database built
// from them serves until one of them changes.
QString SchemaVersion(const QString& kind)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QDir folder(SourceFolder() + "/schema/" + kind);
    for (const QString& name : folder.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
        QFile script(folder.filePath(name));
        if (!script.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + script.fileName().toStdString());
        hash.addData(name.toUtf8());
        hash.addData(script.readAll());
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

} // namespace

QString SchemaDatabaseFile(const QString& kind)
{
    // Every test process copies one file built once per schema version in
    // the build folder: building it from the scripts costs seconds, which
    // each of the suite's hundreds of processes would pay again.
    static QMap<QString, QString> built;
    if (built.contains(kind))
        return built[kind];
    const QString folder = BuildFolder() + "/tests/schema-cache";
    QDir().mkpath(folder);
    const QString path = folder + "/" + kind + "-" + SchemaVersion(kind) + ".fdb";
    if (!QFile::exists(path)) {
        // Built under a name of this process's own and renamed whole: a
        // process building the same version at the same time does no harm.
        const QString work = path + "." + QString::number(QCoreApplication::applicationPid());
        QFile::remove(work);
        Database database;
        database.SetDatabaseName(work);
        database.SetCreateForcedWrites(false);
        database.Params() << "USER \"SYSDBA\"" << "PASSWORD \"masterkey\"" << "PAGE_SIZE 4096";
        database.CreateDatabase();
        RunSqlScriptFolder(database, SourceFolder() + "/schema/" + kind);
        database.Close();
        if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0)
            throw std::runtime_error("cannot store the schema database " + path.toStdString());
    }
    built[kind] = path;
    return path;
}

QString CopyTestFile(const QString& from, const QString& to)
{
    // Block by block, so that a failed write keeps the system's reason
    // (the library's copies tell a short write as a mere I/O error). A
    // write the file system cut short inside a block has no reason of its
    // own: the rest is written again, and that write gives it.
    QFile::remove(to);
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return target.errorString();
    QString reason;
    while (reason.isEmpty() && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFile::NoError)
            reason = source.errorString();
        for (qint64 written = 0, last = 0; reason.isEmpty() && written < block.size(); written += last) {
            last = target.write(block.constData() + written, block.size() - written);
            if (last <= 0)
                reason = target.errorString();
        }
    }
    target.close();
    if (!reason.isEmpty())
        target.remove();
    return reason;
}

void MakeSchemaDatabase(const QString& path, const QString& kind)
{
    // On a full disk every test fails here: the reason says it is the disk.
    if (const QString reason = CopyTestFile(SchemaDatabaseFile(kind), path); !reason.isEmpty())
        throw std::runtime_error("cannot copy the schema database to " + path.toStdString() + ": " + reason.toStdString());
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void WriteEngineConfiguration(const QString& folder, const QByteArray& text)
{
    // Other test processes read the file while they start their engines: it
    // is replaced whole, never truncated under them (an engine that read it
    // empty would open the databases in its default, exclusive mode).
    const QString path = folder + "/firebird.conf";
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return;
    const QString work = path + "." + QString::number(QCoreApplication::applicationPid());
    QFile conf(work);
    if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate) && conf.write(text) == text.size()) {
        conf.close();
        std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData());
    }
}

QString SharedEngineFolder(const QString& name)
{
    QString root;
    for (const QString& arch : QDir("/usr/lib").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QDir("/usr/lib/" + arch + "/firebird/3.0/plugins").exists())
            root = "/usr/lib/" + arch + "/firebird/3.0";
    const QString folder = BuildFolder() + "/tests/" + name;
    QDir().mkpath(folder + "/lock");
    for (const char* entry : { "firebird.msg", "plugins", "plugins.conf", "intl", "lib", "UDF" })
        QFile::link(root + "/" + entry, folder + "/" + entry);
    WriteEngineConfiguration(folder, "ServerMode = SuperClassic\n");
    return folder;
}

bool ShareEmbeddedEngine()
{
    static const bool shared = [] {
        const QString folder = SharedEngineFolder("firebird-superclassic");
        qputenv("FIREBIRD", folder.toLocal8Bit());
        // Lock files of this program's own, shared only with the processes
        // it starts (they inherit the variable): other programs run their
        // engines in the default mode, and one killed while it held a lock
        // must stall nobody else.
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
            static QTemporaryDir locks;
            qputenv("FIREBIRD_LOCK", locks.path().toLocal8Bit());
        }
        return true;
    }();
    return shared;
}

void CompanyDatabaseTest::SetUp()
{
    WorkFolderTest::SetUp();
    dbPath = Path("company.fdb");
    MakeSchemaDatabase(dbPath, "company");
    db = std::make_unique<Database>();
    db->SetDatabaseName(dbPath);
    db->Open();
    tr = std::make_unique<Transaction>(db.get());
    tr->SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
}

void CompanyDatabaseTest::TearDown()
{
    tr.reset();
    db.reset();
    WorkFolderTest::TearDown();
}

void CompanyDatabaseTest::Exec(const QString& sql)
{
    Transaction own(db.get());
    Query query(db.get(), &own);
    query.SetParamCheck(false);
    query.SetSQL(sql);
    query.ExecQuery();
    own.Commit();
}

void ForcedWritesOn(const QString& path)
{
    Database database;
    database.SetDatabaseName(path);
    database.SetParams({"force_write=1"});
    database.Open();
}

void ExecuteOn(const QString& path, const QString& sql)
{
    Database database;
    database.SetDatabaseName(path);
    database.Open();
    Transaction own(&database);
    Query query(&database, &own);
    query.SetParamCheck(false);
    query.SetSQL(sql);
    query.ExecQuery();
    own.Commit();
}

QList<QStringList> RowsOn(const QString& path, const QString& sql)
{
    Database database;
    database.SetDatabaseName(path);
    database.Open();
    Transaction own(&database);
    Query query(&database, &own);
    query.SetSQL(sql);
    QList<QStringList> rows;
    for (query.Open(); !query.Eof(); query.Next()) {
        QStringList row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row << (query.Fields(i).IsNull() ? QStringLiteral("<null>") : query.Fields(i).AsString());
        rows << row;
    }
    return rows;
}

void SessionFolderTest::SetUp()
{
    WorkFolderTest::SetUp();
    programFolder = Path("prog") + '/';
    QDir().mkpath(programFolder + "user");
    SetProgramFolder(programFolder);
    MakeSchemaDatabase(programFolder + "user/user.fdb", "user");
    companyPath = Path("company.fdb");
    MakeSchemaDatabase(companyPath, "company");
    UserExec("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (1, 'mario', 'Segreto1', 'ACME')");
    UserExec("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (1, 'ACME', 'Archivio', '" + companyPath + "', 1)");
    UserExec("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (1, 'ACME', 'Directory bin', '" + programFolder + "', 2)");
}

void SessionFolderTest::TearDown()
{
    SetProgramFolder({});
    WorkFolderTest::TearDown();
}

void SessionFolderTest::UserExec(const QString& sql)
{
    ExecuteOn(programFolder + "user/user.fdb", sql);
}

void SessionFolderTest::DittaDemo()
{
    {
        Database company;
        company.SetDatabaseName(companyPath);
        company.Open();
        for (const char* script : {"company.sql", "accounting.sql"})
            RunSqlScriptFile(company, SourceFolder() + "/demo/" + script);
    }
    UserExec("UPDATE UTENTI SET DITTA='DEMO'");
    UserExec("UPDATE ROZUZODUVA SET INTESTAZIONE='DEMO'");
}

void BareSessionTest::SetUp()
{
    CompanyDatabaseTest::SetUp();
    hub.IBDatabase1.SetDatabaseName(dbPath);
    hub.IBDatabase1.Open();
    hub.SetUserPerNum(7);
}

void SiblingFolderTest::SetUp()
{
    WorkFolderTest::SetUp();
    SetProgramFolder(BuildFolder());
}

void SiblingFolderTest::TearDown()
{
    SetProgramFolder({});
    WorkFolderTest::TearDown();
}

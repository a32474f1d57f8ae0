#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include "platform/db/Query.h"
#include "platform/db/SqlScript.h"
#include "platform/sys/ProgramFolder.h"

void WorkFolderTest::SetUp()
{
    ASSERT_TRUE(folder_.isValid());
    previous_ = QDir::currentPath();
    QDir::setCurrent(folder_.path());
}

void WorkFolderTest::TearDown()
{
    QDir::setCurrent(previous_);
}

namespace {

QTemporaryDir& SchemaCacheFolder()
{
    static QTemporaryDir folder;
    return folder;
}

} // namespace

QString SchemaDatabaseFile(const QString& kind)
{
    static QMap<QString, QString> built;
    if (built.contains(kind))
        return built[kind];
    const QString path = SchemaCacheFolder().filePath(kind + ".fdb");
    Database database;
    database.SetDatabaseName(path);
    database.SetCreateForcedWrites(false);
    database.Params() << "USER \"SYSDBA\"" << "PASSWORD \"masterkey\"" << "PAGE_SIZE 4096";
    database.CreateDatabase();
    RunSqlScriptFolder(database, QStringLiteral(DIVIRAVE_SOURCE_DIR "/schema/") + kind);
    database.Close();
    built[kind] = path;
    return path;
}

void MakeSchemaDatabase(const QString& path, const QString& kind)
{
    QFile::remove(path);
    if (!QFile::copy(SchemaDatabaseFile(kind), path))
        throw std::runtime_error("cannot copy the schema database to " + path.toStdString());
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool ShareEmbeddedEngine()
{
    static const bool shared = [] {
        QString root;
        for (const QString& arch : QDir("/usr/lib").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QDir("/usr/lib/" + arch + "/firebird/3.0/plugins").exists())
                root = "/usr/lib/" + arch + "/firebird/3.0";
        const QString folder = QString(DIVIRAVE_BINARY_DIR) + "/tests/firebird-superclassic";
        QDir().mkpath(folder);
        for (const char* entry : { "firebird.msg", "plugins", "plugins.conf", "intl", "lib", "UDF" })
            QFile::link(root + "/" + entry, folder + "/" + entry);
        QFile conf(folder + "/firebird.conf");
        if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            conf.write("ServerMode = SuperClassic\n");
        qputenv("FIREBIRD", folder.toLocal8Bit());
        // Lock files of their own: other test programs run their engines in
        // the default mode at the same time, and a lock file they share by
        // chance (a reused file id) would clash with these.
        QDir().mkpath(folder + "/lock");
        qputenv("FIREBIRD_LOCK", (folder + "/lock").toLocal8Bit());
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
    SetProgramFolder(DIVIRAVE_BINARY_DIR);
}

void SiblingFolderTest::TearDown()
{
    SetProgramFolder({});
    WorkFolderTest::TearDown();
}

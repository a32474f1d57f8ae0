#pragma once

#include <QString>

#include "support/QtPrinters.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "session/TabXForm.h"

// Every test runs in a fresh temporary folder that is the current folder
// ("Errore.sql" and other files the module writes land there).
class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString Path(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    QString previous_;
};

// Builds (once per test program) an empty database file from the scripts of
// schema/<kind>/ and hands out copies of it.
QString SchemaDatabaseFile(const QString& kind);

// Copies a file over any file of that name; the system's reason when it
// cannot ("No space left on device"), nothing when done. A half copy goes.
QString CopyTestFile(const QString& from, const QString& to);

// A new database file at path from schema/<kind>/ (kind "company" or "user").
void MakeSchemaDatabase(const QString& path, const QString& kind);

// Runs and commits one statement of a test's own rows on a database file.
void ExecuteOn(const QString& path, const QString& sql);
// Turns forced writes on in a database file, as a product database has
// them: what is committed is on disk when a process is killed.
void ForcedWritesOn(const QString& path);
// Every row of a select on a database file, each value as text ("<null>"
// for NULL).
QList<QStringList> RowsOn(const QString& path, const QString& sql);
// The lines of the web import's log, other than failures, written in no
// order header's transaction: a line of an imported order stands or falls
// with the order (the engine stamps each row with the transaction that
// wrote it, and every order's commit starts a new one).
inline const char* const LineeDelLogFuoriDalloroOrdine =
    "SELECT L.OPERAZIONE FROM LOGERRORI L WHERE L.OPERAZIONE NOT CONTAINING ': non importato: '"
    " AND NOT EXISTS (SELECT 1 FROM ORDC O WHERE O.RDB$RECORD_VERSION = L.RDB$RECORD_VERSION) ORDER BY L.ID";

// Lets this test program and the programs it starts share database files:
// the embedded engine runs as SuperClassic, with lock files of its own.
// Call it before the program's first attachment (from a static
// initialiser); the programs it starts inherit the setting. Returns true.
bool ShareEmbeddedEngine();
// Writes an embedded engine's firebird.conf into folder, replacing the file
// whole when its text differs.
void WriteEngineConfiguration(const QString& folder, const QByteArray& text);
// A SuperClassic engine root of its own, under the build's test folder
// `name`, with lock files in its "lock" folder: the programs a test starts
// with FIREBIRD and FIREBIRD_LOCK pointing there share database files, apart
// from other test programs' engines.
QString SharedEngineFolder(const QString& name);

// A test with its own company database, connected, with a concurrency +
// nowait main transaction like a session's.
class CompanyDatabaseTest : public WorkFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void Exec(const QString& sql); // runs and commits a statement of the fixture's own rows

    QString dbPath;
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;
};

// A bare session hub (no user database) of user 7 on the test's company
// database, as data modules receive it.
class BareSessionTest : public CompanyDatabaseTest {
protected:
    void SetUp() override;
    TTabXForm hub{3};
};

// The stand-in sibling libraries are built beside the host program, in the
// build folder: the program folder points there.
class SiblingFolderTest : public WorkFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A program folder of its own (ProgramFolder() points at it) with a user
// database holding user 1 "mario" of company "ACME", whose "Archivio" is a
// fresh company database and "Directory bin" the program folder.
class SessionFolderTest : public WorkFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs and commits a statement on the user database, on the company database.
    void UserExec(const QString& sql);
    void CompanyExec(const QString& sql) { ExecuteOn(companyPath, sql); }
    // The demo company's rows in the company database, and the user working
    // in it under its name.
    void DittaDemo();

    QString programFolder; // ends with "/"
    QString companyPath;
};

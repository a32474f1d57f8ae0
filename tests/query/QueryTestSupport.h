/*
 * Gives the query engine tests a small database and the helpers to drive one engine over it.
 * Engine() opens a main table, fills the definition from it and builds the engine on both; a test
 * then alters the definition through Row() and Add(), calls Run() and reads the result with
 * Answer(). Engine() comes first in a test, because it refills the definition and creates the
 * objects Run() and Answer() use.
 */
#pragma once

#include <memory>

#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "query/engine/IBFquer.h"
#include "support/TestDatabases.h"

// A company database with the query tool's test tables: movements QT_MOV
// linked to customers (CODCLI = CLIENTI.CODICE) and QT_DUE, a table of two
// fields.
class QueryDatabaseTest : public CompanyDatabaseTest {
public:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        Exec("CREATE TABLE QT_MOV (ID INTEGER NOT NULL, CODCLI VARCHAR(20), DATA DATE, IMPORTO DOUBLE PRECISION, "
             "NOTE BLOB SUB_TYPE TEXT)");
        Exec("CREATE TABLE QT_DUE (CODICE VARCHAR(10), NOME VARCHAR(20))");
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C01', 'Rossi', 'Milano')");
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C02', 'Bianchi', 'L''AQUILA')");
        Exec("INSERT INTO QT_MOV VALUES (1, 'C01', '2021-01-15', 10.5, 'prima nota')");
        Exec("INSERT INTO QT_MOV VALUES (2, 'C02', '2021-03-01', -2.7, NULL)");
        Exec("INSERT INTO QT_MOV VALUES (3, 'C01', '2020-12-31', 4.25, 'terza')");
        Exec("INSERT INTO QT_DUE VALUES ('C01', 'uno')");
    }
    void TearDown() override
    {
        // The engine was given pointers to the table and the database, so it goes first, before
        // the base class teardown.
        engine.reset();
        answer.reset();
        table.reset();
        CompanyDatabaseTest::TearDown();
    }

    // The engine on a main table, with a fresh definition of it.
    TIBFQuerForm& Engine(const QString& mainTable)
    {
        // The old engine points at the table replaced below; a reference kept from an earlier call
        // dangles from here on.
        engine.reset();
        table = std::make_unique<TableDataSet>(db.get(), tr.get());
        table->SetTableName(mainTable);
        table->Open();
        TIBFQuerForm::RiempiTabIntTmp(definition, *table);
        answer = std::make_unique<QueryDataSet>();
        engine = std::make_unique<TIBFQuerForm>(nullptr, 7, db.get(), db.get(), &definition, table.get(), QString(),
            Path("lavoro/"), 0, "ACME", QString());
        return *engine;
    }
    // A missing name throws, so a mistyped field stops the test at once. The reference should not
    // be kept across Add(), which appends to the same container.
    RigaQuery& Row(const QString& name)
    {
        for (RigaQuery& row : definition)
            if (row.Nome == name)
                return row;
        throw std::runtime_error("no row " + name.toStdString());
    }
    // Numbers continue from the rows present: after the five fields of QT_MOV the first added row
    // is number 6.
    void Add(const QString& name, int kind, const QString& condition = {})
    {
        definition.push_back({int(definition.size()) + 1, name, kind, condition});
    }
    bool Run(bool unione = false) { return engine->EseguiInterrogazione(0, table->TableName(), *answer, unione); }
    // The rows of the answer shown, each as its values joined by "|".
    QStringList Answer()
    {
        QStringList rows;
        DataSet& data = engine->Risposta();
        // MoveTo() turning false past the last row ends the loop, so an empty answer gives an
        // empty list.
        for (int row = 0; data.MoveTo(row); ++row) {
            QStringList values;
            for (int i = 0; i < data.FieldCount(); ++i)
                values << DataSet::DisplayText(data.Value(row, i));
            rows << values.join('|');
        }
        return rows;
    }

    DefinizioneQuery definition;
    std::unique_ptr<TableDataSet> table;
    std::unique_ptr<QueryDataSet> answer;
    std::unique_ptr<TIBFQuerForm> engine;
};

#pragma once

// The maintenance lists of the hub as their tests show them.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <random>
#include "platform/data/DataSetDelegate.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/EditableQueryDataSet.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "session/TabXForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/FirebirdServer.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// A maintenance form's table: PROVAZONE, keyed by its first field, shown through
// a table object on the hub's main transaction.
class TabXTabelleTest : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        Exec("CREATE TABLE PROVAZONE (CODICE INTEGER NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(30))");
        Exec("CREATE INDEX PROVAZONE_DESCRIZIONE ON PROVAZONE (DESCRIZIONE)");
        hub.SetVerde(Path("verde.png"));
        hub.SetRosso(Path("rosso.png"));
        zone.SetTableName("PROVAZONE");
        zone.Open();
    }
    void TearDown() override
    {
        zone.Close();
        BareSessionTest::TearDown();
    }
    QStringList Keys() { return RowsOn(dbPath, "SELECT LIST(CODICE, ',') FROM (SELECT CODICE FROM PROVAZONE ORDER BY CODICE)").value(0); }
    QStringList Shown()
    {
        QStringList keys;
        for (zone.First(); !zone.Eof(); zone.Next())
            keys << zone.FieldText("CODICE");
        return keys;
    }

    // The list in a table view as the user has it, every row read (or only
    // those the view shows); Qt's own checks of a model watch it throughout.
    struct Vista {
        DataSetModel model;
        QAbstractItemModelTester tester {&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
        QTableView view;
    };
    std::unique_ptr<Vista> Mostra(EditableQueryDataSet& lista, const QString& tabella, bool tutte = true)
    {
        lista.BeforeEdit = [this, tabella](EditableQueryDataSet& dataSet) {
            return hub.EventoBeforeEditDataSet(dataSet, salva, tabella);
        };
        auto vista = std::make_unique<Vista>();
        // The tester's own reads of more rows would insert them from inside
        // its check of a reset; the view reads them as it scrolls.
        vista->tester.setUseFetchMore(false);
        vista->model.SetSource(&lista);
        hub.AggiornaTabella(lista, 0, false);
        vista->view.setModel(&vista->model);
        vista->view.setItemDelegate(new DataSetDelegate(&vista->view));
        vista->view.resize(500, 200);
        vista->view.show();
        while (tutte && vista->model.canFetchMore({}))
            vista->model.fetchMore({});
        QApplication::setActiveWindow(&vista->view);
        vista->view.setFocus();
        return vista;
    }
    // The cell editor open in the list; null when none is.
    static QLineEdit* Editore(Vista& vista)
    {
        for (auto* editor : vista.view.findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    // Types over a cell's text as the user does: F2, the text, Return.
    static void Digita(Vista& vista, int riga, int colonna, const QString& testo)
    {
        vista.view.setCurrentIndex(vista.model.index(riga, colonna));
        QTest::keyClick(&vista.view, Qt::Key_F2);
        auto* editor = Editore(vista);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        if (testo.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, testo);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    TableDataSet zone{&hub.IBDatabase1, &hub.IBTransaction1};
    QPushButton salva;
    TTabXForm::Bookmark bookmark = 0;
    bool valido = false;
};

// The tables of the lists whose readings share column names (ID, T, U,
// CODICE, DESCRIZIONE), with their rows as every case starts them.
class TabXNomiCondivisiTest : public TabXTabelleTest {
protected:
    void SetUp() override
    {
        TabXTabelleTest::SetUp();
        Exec("CREATE TABLE PROVAPK (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10), U VARCHAR(10))");
        Exec("CREATE UNIQUE INDEX PROVAPK_U ON PROVAPK (U)");
        Exec("CREATE TABLE PROVAALTRA (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))");
        Exec("CREATE TABLE PROVAART (CODICE VARCHAR(10) NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(30), ZONA INTEGER)");
    }
    void Riempi()
    {
        for (const char* tabella : {"PROVAPK", "PROVAALTRA", "PROVAART", "PROVAZONE"})
            Exec(QString("DELETE FROM ") + tabella);
        for (const char* riga : {"INSERT INTO PROVAPK VALUES (1, 'a', 'u1')", "INSERT INTO PROVAPK VALUES (2, 'b', 'u2')",
                 "INSERT INTO PROVAPK VALUES (3, 'c', 'u3')", "INSERT INTO PROVAALTRA VALUES (5, 'x5')",
                 "INSERT INTO PROVAALTRA VALUES (6, 'x6')", "INSERT INTO PROVAALTRA VALUES (7, 'x7')",
                 "INSERT INTO PROVAZONE VALUES (1, 'Nord')", "INSERT INTO PROVAZONE VALUES (2, 'Sud')",
                 "INSERT INTO PROVAART VALUES ('A1', 'Maglia', 1)", "INSERT INTO PROVAART VALUES ('A2', 'Giacca', 2)"})
            Exec(riga);
        hub.IBTransaction1.Restart(); // sees the tables
    }
    // Every value of every table, each table's rows by key.
    QString Tutto()
    {
        QStringList tabelle;
        for (const char* righe : {"SELECT LIST(R, '|') FROM (SELECT ID || ' ' || COALESCE(T, '-') || ' ' || COALESCE(U, '-') AS R "
                                  "FROM PROVAPK ORDER BY ID)",
                 "SELECT LIST(R, '|') FROM (SELECT ID || ' ' || COALESCE(T, '-') AS R FROM PROVAALTRA ORDER BY ID)",
                 "SELECT LIST(R, '|') FROM (SELECT CODICE || ' ' || COALESCE(DESCRIZIONE, '-') AS R FROM PROVAZONE ORDER BY CODICE)",
                 "SELECT LIST(R, '|') FROM (SELECT CODICE || ' ' || COALESCE(DESCRIZIONE, '-') || ' ' || COALESCE(ZONA, '-') AS R "
                 "FROM PROVAART ORDER BY CODICE)"})
            tabelle << RowsOn(dbPath, righe).value(0).value(0);
        return tabelle.join("; ");
    }
    static constexpr const char* Iniziale = "1 a u1|2 b u2|3 c u3; 5 x5|6 x6|7 x7; 1 Nord|2 Sud; A1 Maglia 1|A2 Giacca 2";
};

// The same lists on the embedded engine (false) and on a Firebird server
// (true), with the tables of `Tabelle` made in the company before.
class TabXStradeTest : public TabXTabelleTest, public ::testing::WithParamInterface<bool> {
protected:
    virtual QStringList Tabelle() const = 0;
    void SetUp() override
    {
        TabXTabelleTest::SetUp();
        archivio = dbPath;
        for (const QString& tabella : Tabelle())
            Exec(tabella);
        if (!GetParam())
            return;
        zone.Close();
        hub.IBDatabase1.Close();
        tr.reset();
        db->Close();
        server = std::make_unique<TestFirebirdServer>(Path("firebird"));
        ASSERT_EQ(server->Error(), "");
        archivio = server->Archivio(dbPath);
        hub.IBDatabase1.SetDatabaseName(archivio);
        hub.IBDatabase1.Open();
    }
    void TearDown() override
    {
        hub.IBDatabase1.Close();
        server.reset();
        TabXTabelleTest::TearDown();
    }

    QString archivio;
    std::unique_ptr<TestFirebirdServer> server;
};

} // namespace

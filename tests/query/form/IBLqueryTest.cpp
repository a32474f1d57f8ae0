/*
 * Drives the query form through its own widgets against a small company database, opened directly
 * or by F8 on a list grid. The fixture adds three customers and opens one connection with its
 * transaction, which the tests hand to data sets and forms. A modal dialog holds up the call that
 * opens it, so its handler is registered beforehand and the values it gathers are compared once
 * that call returns. The remaining tests cover failed runs, where parameters are stored and how
 * folders are resolved.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "framework/RIVAvod.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/ProgramFolder.h"
#include "query/engine/IBFquer.h"
#include "query/engine/PercorsiQuery.h"
#include "query/form/IBLquery.h"
#include "query/print/Grafico.h"
#include "session/TabXForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

class IBLqueryTest : public SessionFolderTest {
protected:
    // The customers are inserted before db is opened, so they are already there when its snapshot
    // transaction starts. Database and transaction are then made each other's default.
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // Two of the three names begin with "Ross", so the condition "ross" must find 2 rows and a
        // query without conditions 3.
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP) VALUES ('C01', 'Rossi Mario', 'Milano', 'MI', '20100')");
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP) VALUES ('C02', 'Bianchi Srl', 'Roma', 'RM', '00100')");
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP) VALUES ('C03', 'Rossetti Spa', 'Torino', 'TO', '10100')");
        db.SetDatabaseName(companyPath);
        db.Open();
        tr.SetDefaultDatabase(&db);
        // Concurrency is Firebird's snapshot isolation; with nowait a lock conflict fails at once
        // instead of hanging the test.
        tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
        db.SetDefaultTransaction(&tr);
    }
    void TearDown() override
    {
        // The hook is reached through a global function and so outlives the fixture; it is cleared
        // to keep one test from leaving it to the next.
        ServiziGriglia().ApriQueryToolUtente = nullptr;
        // The connection opened in SetUp is closed before the base fixture undoes its own part,
        // the reverse of the order of creation.
        db.Close();
        SessionFolderTest::TearDown();
    }
    // User attachments of the company database, this look included.
    int Attachments()
    {
        // The flag leaves out the engine's own background attachments. As the look itself is
        // counted, compare two results with each other rather than with a fixed number.
        return RowsOn(companyPath, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0").value(0).value(0).toInt();
    }
    // Finds a control by its object name at any depth below the form. A missing one is reported by
    // name, and the caller then receives null.
    template <class T> static T* Control(QWidget& form, const char* name)
    {
        T* control = form.findChild<T*>(name);
        EXPECT_TRUE(control) << name;
        return control;
    }
    static int Rows(QTableView* grid)
    {
        // The model loads its rows in portions and counts just those loaded, so the rest is
        // fetched before counting.
        while (grid->model()->canFetchMore({}))
            grid->model()->fetchMore({});
        return grid->model()->rowCount();
    }
    // Types a condition into the field list row of the field, as a user does.
    static void TypeCondition(QWidget& form, const QString& field, const QString& text)
    {
        QTableView* grid = Control<QTableView>(form, "DBGrid1");
        // Column 0 shows the field names and column 2 takes the condition. The search stops at the
        // first hit, so a size of 0 means that the field is not listed.
        const QModelIndexList rows = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, field, 1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << qPrintable(field);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(rows[0].row(), 2));
        QTest::keyClick(grid, Qt::Key_F2);
        // F2 opens the cell's editor, which takes the focus; that is how it is found here. Without
        // the focus set on the grid beforehand, another widget could be picked up.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, text);
        // Return commits the text from the editor to the model, where the query can read it.
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Declared before tr so that it is destroyed after it: the transaction holds a pointer to this
    // database.
    Database db;
    Transaction tr;
};

// The whole path of a user: F8 on the grid, a condition, the answer, back to the fields, close.
// The private connection is followed by counting attachments before, during and after.
TEST_F(IBLqueryTest, F8OnAListGridOpensTheToolOnAPrivateConnection)
{
    RegistraQueryTool();
    QueryDataSet query(&db, &tr);
    query.SetSQL({"SELECT CODICE, RAGSOC, CITTA FROM CLIENTI"});
    TRIVAvod grid;
    grid.Utente = 1;
    grid.NomeTabella = "CLIENTI";
    grid.BinDir = programFolder;
    grid.SezioneIni = "ACME";
    grid.SetSorgenteDati(&query);
    grid.resize(500, 200);
    grid.show();
    query.Open();
    // Counted with the grid's query already open, so that its connection is part of both sides of
    // the comparison.
    const int before = Attachments();

    ScriptedDialogs dialogs;
    int during = 0;
    QStringList seen;
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<TIBLQueryForm&>(dialog);
        during = Attachments();
        form.resize(780, 520);
        QApplication::processEvents();
        SaveScreenshot(form, "IBLQueryForm");
        seen << form.windowTitle() << form.NomeTabella() << form.DirLavoro() << form.BinDir();
        // The tool has a connection of its own, yet to the same database file as the grid.
        EXPECT_TRUE(form.HubPrivato());
        EXPECT_EQ(form.HubPrivato()->GetV("Archivio"), companyPath);

        TypeCondition(form, "RAGSOC", "ross");
        Control<QPushButton>(form, "ButtonEseguiInterrogazione")->click();
        auto* pages = Control<QStackedWidget>(form, "Pagine");
        EXPECT_EQ(pages->currentWidget()->objectName(), "PaginaRisposta");
        EXPECT_EQ(Rows(Control<QTableView>(form, "DBGrid2")), 2);
        // Every column is titled by its field's whole name, however narrow
        // the field's values (capitals are wider than digits).
        auto* answer = Control<QTableView>(form, "DBGrid2");
        for (int column = 0; column < answer->model()->columnCount(); ++column) {
            const QString name = form.TabRispTmp().Fields(column).FieldName;
            EXPECT_EQ(answer->model()->headerData(column, Qt::Horizontal).toString(), name);
            EXPECT_GE(answer->columnWidth(column), answer->horizontalHeader()->sectionSizeHint(column)) << qPrintable(name);
        }
        // The narrow columns of the address, to look at.
        answer->scrollTo(answer->model()->index(0, form.TabRispTmp().FieldIndex("CAP")), QAbstractItemView::PositionAtTop);
        SaveScreenshot(form, "IBLQueryFormRispostaTitoli");
        answer->scrollToTop();
        // While the answer is shown the two buttons swap roles: going back is possible, running
        // again is not.
        EXPECT_TRUE(Control<QPushButton>(form, "ButtonRitornaQuery")->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(form, "ButtonEseguiInterrogazione")->isEnabled());
        SaveScreenshot(form, "IBLQueryFormRisposta");
        Control<QPushButton>(form, "ButtonRitornaQuery")->click();
        EXPECT_EQ(pages->currentWidget()->objectName(), "PaginaCampi");
        Control<QPushButton>(form, "ButtonChiudi")->click();
        // The private connection is given up by the close button itself, before the form is
        // destroyed.
        EXPECT_FALSE(form.HubPrivato());
        return form.result();
    });
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_F8);

    // One attachment more while the form was open, and the old count again once the key click has
    // returned.
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(Attachments(), before);
    // No work folder from the grid or an INI file: the Windows folder, here
    // the program folder.
    EXPECT_EQ(seen, QStringList({"Query - Ditta: ACME", "CLIENTI", programFolder, programFolder}));
    query.Close();
}

// The table is open on a good connection; the database passed beside it names a file that does not
// exist. The error has to come out as an exception, not end in a message.
TEST_F(IBLqueryTest, ATableThatCannotBeOpenedReachesTheCaller)
{
    TableDataSet table(&db, &tr);
    table.SetTableName("CLIENTI");
    table.Open();
    Database missing;
    missing.SetDatabaseName(Path("nessuno.fdb"));
    ScriptedDialogs dialogs; // no form is shown
    EXPECT_THROW(ApriQueryToolSenzaUtente(table, missing, {}, {}, "ACME", false, {}), DbError);
}

// The run hangs on activation, so the flag is set before the form is shown.
TEST_F(IBLqueryTest, RunAtOnceShowsTheAnswerOnActivation)
{
    TableDataSet table(&db, &tr);
    table.SetTableName("CLIENTI");
    table.Open();
    TIBLQueryForm form(nullptr, &table, programFolder, programFolder, "ACME", &db, 0);
    EXPECT_EQ(form.windowTitle(), "Query - Ditta: ACME");
    // With user 0 the form works on the connection it is given and opens none of its own.
    EXPECT_FALSE(form.HubPrivato());
    // The form is not on screen yet, so the label is asked whether it would be visible once the
    // form is.
    EXPECT_FALSE(Control<QLabel>(form, "LabelEliminaCampo")->isVisibleTo(&form));
    form.EseguiSubito = true;
    form.show();
    QApplication::setActiveWindow(&form);
    auto* pagine = Control<QStackedWidget>(form, "Pagine");
    // Events are processed until the answer page comes up, for at most 30 seconds; the next line
    // then reports the page actually reached.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagine->currentWidget()->objectName() == "PaginaRisposta"; }, 30000));
    EXPECT_EQ(pagine->currentWidget()->objectName(), "PaginaRisposta");
    EXPECT_EQ(Rows(Control<QTableView>(form, "DBGrid2")), 3);
    form.reject();
}

// The names offered by the chart dialog are collected while it is open and checked after the click
// on the chart button returns.
TEST_F(IBLqueryTest, TheChartButtonChartsTheAnswer)
{
    TableDataSet table(&db, &tr);
    table.SetTableName("CLIENTI");
    table.Open();
    TIBLQueryForm form(nullptr, &table, BuildFolder(), Path("lavoro/"), "ACME", &db, 0);
    form.show();
    Control<QPushButton>(form, "ButtonEseguiInterrogazione")->click();
    ScriptedDialogs dialogs;
    QStringList fields;
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& chart = dynamic_cast<TGraficoForm&>(dialog);
        EXPECT_EQ(chart.windowTitle(), "Elaborazione grafici");
        EXPECT_EQ(chart.font(), form.font());
        for (int i = 0; i < chart.EditDescrizione1->count(); ++i)
            fields << chart.EditDescrizione1->itemText(i);
        chart.ButtonChiudi->click();
        return chart.result();
    });
    Control<QPushButton>(form, "ButtonGrafico")->click();
    EXPECT_TRUE(fields.contains("RAGSOC"));
    form.reject();
}

TEST_F(IBLqueryTest, AFailedRunAtOnceIsNotRepeatedAtEveryActivation)
{
    TableDataSet table(&db, &tr);
    table.SetTableName("CLIENTI");
    table.Open();
    TIBLQueryForm form(nullptr, &table, programFolder, programFolder, "ACME", &db, 0);
    // ">>>" is no SQL operator, so the statement is bound to fail.
    form.TabIntTmp()[0].Condizione = "(CODICE >>> 1)";
    form.EseguiSubito = true;
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Si prega di verificare la sintassi delle condizioni o dei collegamenti");
    // Activation is called directly, twice, to be independent of the window system. A flag still
    // set after the failure would show the message a second time.
    form.FormActivate();
    form.FormActivate();
    EXPECT_EQ(dialogs.Shown().size(), 1);
    EXPECT_EQ(Control<QStackedWidget>(form, "Pagine")->currentWidget()->objectName(), "PaginaCampi");
}

// The last constructor argument is the user: 0 stores a parameter in the INI file, 1 in a row of
// the user database.
TEST_F(IBLqueryTest, ParametersGoToTheIniFileOrTheUsersDatabase)
{
    TableDataSet table(&db, &tr);
    table.SetTableName("CLIENTI");
    table.Open();
    {
        TIBLQueryForm form(nullptr, &table, {}, {}, "ACME", &db, 0);
        form.SalvaParametro("Font", "Arial");
        EXPECT_EQ(IniFile(programFolder + "dizivev.ini").ReadString("ACME", "Font"), "Arial");
        EXPECT_EQ(form.CaricaParametro("Font"), "Arial");
    }
    {
        TIBLQueryForm form(nullptr, &table, {}, {}, "ACME", &db, 1);
        form.SalvaParametro("Font", "Courier");
        EXPECT_EQ(form.CaricaParametro("Font"), "Courier");
        form.ButtonChiudiClick();
        EXPECT_FALSE(form.HubPrivato());
    }
    EXPECT_EQ(RowsOn(programFolder + "user/user.fdb",
                  "SELECT VALORE FROM ROZUZODUVA WHERE UTENTE = 1 AND INTESTAZIONE = 'ACME' AND PARAMETRO = 'Font'"),
        QList<QStringList>({{"Courier"}}));
    // The INI file still holds "Arial", so saving "Courier" for user 1 did not touch the shared
    // value.
    EXPECT_EQ(IniFile(programFolder + "dizivev.ini").ReadString("ACME", "Font"), "Arial");
}

TEST_F(IBLqueryTest, IniFileAndWindowsFolders)
{
    // Order matters: the folder ini_log_err does not exist yet, so the Windows path comes back.
    // Once it is created, the same call returns the file inside it.
    EXPECT_EQ(PercorsoFileIni(programFolder + "host"), "c:\\windows\\dizivev.ini");
    QDir().mkpath(programFolder + "ini_log_err");
    EXPECT_EQ(PercorsoFileIni(programFolder + "host"), programFolder + "ini_log_err/dizivev.ini");
    EXPECT_EQ(PercorsoLocale("c:\\windows\\dizivev.ini"), programFolder + "dizivev.ini");
    // The Windows folder is recognised whatever its letter case, but just as a whole name:
    // "WINDOWSX" merely has its backslashes turned.
    EXPECT_EQ(PercorsoLocale("C:\\WINDOWS"), programFolder);
    EXPECT_EQ(PercorsoLocale("C:\\WINDOWSX\\a"), "C:/WINDOWSX/a");
    EXPECT_EQ(PercorsoLocale("/srv/lavoro/"), "/srv/lavoro/");
}

// Both folder arguments are empty. The work folder is then taken from the INI file, while the bin
// folder, which has no entry there, becomes the program folder.
TEST_F(IBLqueryTest, WorkFolderAndBinFolderFromTheIniFile)
{
    IniFile ini(Path("tool.ini"));
    ini.WriteString("ACME", "Directory di lavoro", Path("lavoro/"));
    TableDataSet table(&db, &tr);
    table.SetTableName("CLIENTI");
    table.Open();
    ScriptedDialogs dialogs;
    QStringList seen;
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<TIBLQueryForm&>(dialog);
        seen << form.DirLavoro() << form.BinDir();
        return int(QDialog::Rejected);
    });
    ApriQueryToolSenzaUtente(table, db, {}, {}, "ACME", false, Path("tool.ini"));
    EXPECT_EQ(seen, QStringList({Path("lavoro/"), programFolder}));
}

} // namespace

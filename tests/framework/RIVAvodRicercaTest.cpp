/*
 * Runs a grid's search dialog against a real database as a user would, with keys and clicks, and
 * checks the SQL the grid builds, the rows it lists, the messages it shows and what "Stampa" would
 * print. ListaRicerca joins a query and a grid: its BeforeOpen handler puts the plain SQL back
 * except while a search runs. The dialog is modal, so each test first gives ScriptedDialogs a
 * handler, which works on the open dialog, and only then presses F5. Expected messages are
 * likewise announced before the step that causes them. Later tests type the same text into a
 * form's field, a list cell and the search, and require one reading.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "framework/RIVAvod.h"
#include "framework/RRIVAvod.h"
#include "framework/VoVIZIzar.h"
#include "platform/data/DataSetDelegate.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/EditableQueryDataSet.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/SqlScript.h"
#include "platform/format/NumeroDigitato.h"
#include "session/EditData.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// A list form that leaves its query's SQL to the grid while a search runs.
struct ListaRicerca {
    // Declared before the grid, which is given its address: members are destroyed in reverse
    // order, so the grid goes first and never points at a destroyed query.
    QueryDataSet query;
    TRIVAvod grid;
    // The SQL with no search in it. Every open outside a search starts from these lines, so tests
    // compare the start of the query's text with them to see that a search was dropped.
    QStringList base;
    // True between the grid's OnInizioRicerca and OnFineRicerca. If it stayed true after a search,
    // later opens would no longer return to the base SQL.
    bool ricercaInCorso = false;
    // Counts the opens of the query. Tests note it before an action and compare it after, which
    // tells whether a key ran a search even when the rows would be the same.
    int aperture = 0;

    // The order matters: the handlers and the grid's settings are in place before Open, because
    // the first open already runs BeforeOpen, which has the grid load its look.
    ListaRicerca(Database* db, Transaction* tr, const QStringList& sql, const QString& table)
        : query(db, tr)
        , base(sql)
    {
        // While a search runs, the grid has written its own SQL and this handler must not touch
        // it. At other opens the base text is put back first, and CaricaAspettoGriglia comes after
        // SQLIniziale is set. The first test closes and opens the query after an accepted search
        // and still expects the filtered rows, so resetting the text here must not lose that
        // search.
        query.BeforeOpen = [this](DataSet&) {
            if (ricercaInCorso)
                return;
            query.SetSQL(base);
            grid.SQLIniziale = query.SQL();
            grid.CaricaAspettoGriglia();
        };
        QObject::connect(&query, &DataSet::Opened, [this] { ++aperture; });
        grid.OnInizioRicerca = [this](TRIVAvod&) { ricercaInCorso = true; };
        grid.OnFineRicerca = [this](TRIVAvod&) { ricercaInCorso = false; };
        // A later test inserts a STOPOS1 row with the same 3, 9 and 1 to give this list saved
        // search options. Change the values in both places or that row no longer belongs to this
        // grid.
        grid.CodiceProgetto = 3;
        grid.SetSituazione(9);
        grid.Utente = 1;
        grid.NomeTabella = table;
        grid.SetSorgenteDati(&query);
        // With this false, a search on a column not named in CampiIndicizzati is refused with a
        // message, which one test checks by switching it off.
        grid.TabellaPiccola = true;
        grid.resize(640, 240);
        grid.show();
        query.Open();
        // With the timer off a search runs while the key or the text change is being handled, so
        // tests can check the rows on the next statement. Only the timer test turns it on again.
        grid.AbilitaTimerRic = false;
    }
    // The body of a destructor runs before the members are destroyed, so the query is closed while
    // the grid and the handlers that capture this object still exist.
    ~ListaRicerca() { query.Close(); }

    // The user puts the cursor on the column and presses F5.
    void F5(const QString& field)
    {
        // Loads all the rows first, so that the click below falls on a grid that is no longer
        // growing.
        while (grid.model()->canFetchMore({}))
            grid.model()->fetchMore({});
        // The field must be one of the grid's columns: if none matches, nothing is clicked and F5
        // searches on whichever cell is already current.
        for (int i = 0; i < grid.ColumnCount(); ++i)
            if (grid.ColumnFieldName(i) == field) {
                const QModelIndex cell = grid.model()->index(0, i);
                // A column beyond the 640 pixels of the grid has to be scrolled into view,
                // otherwise the centre of its cell lies outside the viewport that receives the
                // click.
                grid.scrollTo(cell);
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
            }
        grid.setFocus();
        // The key is handled through to the end of the modal dialog, so the caller can check the
        // outcome as soon as F5 returns. The dialog's handler must therefore be registered before
        // this call.
        QTest::keyClick(&grid, Qt::Key_F5);
    }
    // Walks the query itself and not the grid, in the order the query gives, and leaves the cursor
    // at the end. Tests that do not care about the order sort the result.
    QStringList Values(const QString& field)
    {
        QStringList values;
        for (query.First(); !query.Eof(); query.Next())
            values << query.FieldText(field);
        return values;
    }
    // Gives the first line that names the search parameter, or an empty string when no search is
    // in the SQL. RICERCAGRIGLIA2 contains the same name, so a date range with both ends on one
    // line comes back whole. The cast only allows SQL() to be called from a const method; the text
    // is read and not changed.
    QString ConditionLine() const
    {
        for (const QString& line : const_cast<QueryDataSet&>(query).SQL())
            if (line.contains("RICERCAGRIGLIA"))
                return line;
        return {};
    }
};

// A cast to a reference throws std::bad_cast when the open dialog is of another type, so the test
// stops there instead of going on with a null pointer.
TRRIVAvodForm& Ricerca(QDialog& dialog)
{
    return dynamic_cast<TRRIVAvodForm&>(dialog);
}

// Clicks the option whose object name is the group followed by its index, such as
// "EditTipoRicerca1". For that group 0 is ">=", 1 is "LIKE %%" (contains) and 2 is "LIKE %"
// (starts with); for "EditOrdinamento" 1 sorts upwards and 2 downwards. The name must exist, since
// the button found is clicked without a check.
void Choose(TRRIVAvodForm& form, const char* group, int item)
{
    QTest::mouseClick(form.findChild<QAbstractButton*>(QString(group) + QString::number(item)), Qt::LeftButton);
}

// Adds eight customers to the company database before each test. Seven are meant to be listed; "X"
// is kept out by the WHERE of the clienti query and turns up in a result only when that WHERE is
// absent.
class RIVAvodRicercaTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        // Each name serves a case: "Bianchi xABC" holds its letters in the middle, which tells
        // "contains" from "starts with"; "50% sconto" and "500 pezzi" differ only if a typed % is
        // not a wildcard; "D´Angelo" is stored with an acute accent, not an apostrophe; "A\\B" is
        // a single backslash in the data.
        const char* rows[][3] = {
            {"C01", "Rossi", "Milano"}, {"C02", "Abcde srl", "Roma"}, {"C03", "Bianchi xABC", "Torino"},
            {"C04", "D´Angelo", "Bari"}, {"C05", "50% sconto", "Napoli"}, {"C06", "500 pezzi", "Milano Marittima"},
            {"C07", "A\\B srl", "Pisa"}, {"X", "Escluso", "Milano"},
        };
        // The values go between quotes as they are, so a row added above must not contain a plain
        // apostrophe.
        for (auto& row : rows)
            Exec(QString("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('%1', '%2', '%3')").arg(row[0], row[1], row[2]));
    }
    // Kept as three separate lines because tests compare them one by one with the start of the
    // query's text. The WHERE makes the grid add its condition with AND; lists without one get
    // WHERE instead.
    const QStringList clienti{"SELECT CODICE, RAGSOC, CITTA", "FROM CLIENTI", "WHERE CODICE <> 'X'"};
};

// Follows one search through its life: typed and accepted with Return, kept when the query is
// closed and opened, dropped with F6, with the dialog's options remembered for the next F5.
TEST_F(RIVAvodRicercaTest, UpperLikeOnAQueryWithWhereAddsAnAndLineWithTheTextBound)
{
    ListaRicerca lista(db.get(), tr.get(), clienti, "CLIENTI");
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        EXPECT_EQ(form.windowTitle(), "Ricerca su RAGSOC");
        EXPECT_TRUE(form.EditUpper->isChecked());
        EXPECT_TRUE(form.EditGenerica->isEnabled());
        Choose(form, "EditTipoRicerca", 1);
        // Three keys run three searches, and the checks see the last. In capitals, "ABCDE SRL" and
        // "BIANCHI XABC" both contain "ABC", and the ascending order puts C02 before C03.
        QTest::keyClicks(form.EditStringa, "abc");
        // The text typed never appears in the SQL, only its parameter. The cast makes the
        // parameter longer than the column, so that a long text can be bound, and ESCAPE names the
        // backslash (one in the SQL, two in this literal) that marks a typed % or _ as an ordinary
        // character.
        EXPECT_EQ(lista.ConditionLine(), "AND(UPPER(CLIENTI.RAGSOC) LIKE CAST(:RICERCAGRIGLIA AS VARCHAR(8191)) ESCAPE '\\')");
        EXPECT_EQ(lista.query.SQL().last(), "ORDER BY UPPER(CLIENTI.RAGSOC)") << "order choice \"Cresc.\"";
        EXPECT_EQ(lista.Values("CODICE"), QStringList({"C02", "C03"}));
        SaveScreenshot(form, "TRRIVAvodForm");
        QTest::keyClick(form.EditStringa, Qt::Key_Return);
        return dialog.result();
    });
    lista.F5("RAGSOC");
    // Once the dialog is closed the grid must hold neither the form nor the searched field, even
    // though the condition stays in the query.
    EXPECT_FALSE(lista.grid.RicercaForm);
    EXPECT_TRUE(lista.grid.CampoRicerca.isEmpty());

    // The form re-opens its query (after saving a record): the same list.
    lista.query.Close();
    lista.query.Open();
    EXPECT_EQ(lista.Values("CODICE"), QStringList({"C02", "C03"}));

    // F6 drops it for good.
    QTest::keyClick(&lista.grid, Qt::Key_F6);
    // Only the three base lines are compared, so a line after them, such as an ORDER BY, would not
    // fail this check. The condition is looked for separately.
    EXPECT_EQ(lista.query.SQL().mid(0, 3), lista.base);
    EXPECT_TRUE(lista.ConditionLine().isEmpty());
    EXPECT_EQ(lista.Values("CODICE").size(), 7);
    lista.query.Close();
    lista.query.Open();
    EXPECT_EQ(lista.Values("CODICE").size(), 7);

    // The dialog's place and options come back at the next F5.
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        EXPECT_EQ(form.EditTipoRicerca->ItemIndex(), 1);
        EXPECT_EQ(form.EditOrdinamento->ItemIndex(), 1);
        return int(QDialog::Rejected);
    });
    lista.F5("RAGSOC");
}

// Checks that characters with a meaning in SQL or in LIKE are searched for as themselves, whether
// they arrive by key or by setting the text, and that Esc brings the whole list back each time.
TEST_F(RIVAvodRicercaTest, TypedApostrophePercentAndBackslashFindWhatWasTyped)
{
    struct Case {
        const char* typed;
        // True sets the whole text at once and bypasses the key handling. "D'Angelo" set this way
        // must still find the name stored with an acute accent, so the replacement cannot depend
        // on the key alone.
        bool pasted;
        QStringList found;
    };
    // "50%" must find C05 only: taken as a wildcard it would find "500 pezzi" too. A bare "_"
    // would match all seven names, so its empty result shows that it is escaped. The text with a
    // quote and a bracket is one bound value that no name contains.
    const std::vector<Case> cases = {
        {"d'ang", false, {"C04"}},
        {"D'Angelo", true, {"C04"}},
        {"50%", false, {"C05"}},
        {"a\\b", false, {"C07"}},
        {"x') OR (1=1", true, {}},
        {"_", false, {}},
    };
    ListaRicerca lista(db.get(), tr.get(), clienti, "CLIENTI");
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialog) {
            TRRIVAvodForm& form = Ricerca(dialog);
            Choose(form, "EditTipoRicerca", 1);
            if (c.pasted)
                form.EditStringa->setText(c.typed);
            else
                QTest::keyClicks(form.EditStringa, c.typed);
            EXPECT_EQ(lista.ConditionLine(), "AND(UPPER(CLIENTI.RAGSOC) LIKE CAST(:RICERCAGRIGLIA AS VARCHAR(8191)) ESCAPE '\\')")
                << c.typed;
            EXPECT_EQ(lista.Values("CODICE"), c.found) << c.typed;
            if (QString(c.typed).contains('\'') && !c.pasted) {
                EXPECT_TRUE(form.EditStringa->text().contains(QChar(0xB4))) << "the key puts the acute accent in the text";
            }
            QTest::keyClick(form.EditStringa, Qt::Key_Escape);
            return dialog.result();
        });
        lista.F5("RAGSOC");
        EXPECT_TRUE(lista.ConditionLine().isEmpty()) << "Esc restores the initial SQL";
        EXPECT_EQ(lista.Values("CODICE").size(), 7);
    }
}

// Searches a column of two-letter codes with longer texts. Such a text must give the rows it can,
// or none, and not an error from the engine.
TEST_F(RIVAvodRicercaTest, ATextLongerThanAShortColumnFindsWhatItCanInsteadOfFailing)
{
    const char* provinces[][2] = {{"C01", "MI"}, {"C02", "RM"}, {"C03", "TO"}, {"C04", "BA"}, {"C05", "NA"},
        {"C06", "MI"}, {"C07", "PI"}};
    for (auto& row : provinces)
        Exec(QString("UPDATE CLIENTI SET PROVINCIA = '%1' WHERE CODICE = '%2'").arg(row[1], row[0]));
    struct Case {
        int kind; // ">=", "LIKE %%", "LIKE %"
        const char* typed;
        QStringList found;
    };
    // For ">=" with "mil", "MI" comes before "MIL" and so does "BA", while RM, TO, NA and PI come
    // after, which leaves C02, C03, C05 and C07. "Contains m" takes MI twice and RM. No two-letter
    // code can contain "milano" or start with "mil", so the last two lists are empty.
    const std::vector<Case> cases = {
        {0, "mil", {"C02", "C03", "C05", "C07"}},
        {1, "m", {"C01", "C02", "C06"}},
        {1, "milano", {}},
        {2, "mil", {}},
    };
    ListaRicerca lista(db.get(), tr.get(), {"SELECT CODICE, PROVINCIA, CITTA", "FROM CLIENTI", "WHERE CODICE <> 'X'"},
        "CLIENTI");
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialog) {
            TRRIVAvodForm& form = Ricerca(dialog);
            Choose(form, "EditTipoRicerca", c.kind);
            form.EditStringa->setText(c.typed);
            QStringList found = lista.Values("CODICE");
            // The search may sort by province, so the codes are put in order before they are
            // compared with the expected list.
            found.sort();
            EXPECT_EQ(found, c.found) << c.kind << " " << c.typed;
            return int(QDialog::Accepted);
        });
        lista.F5("PROVINCIA");
    }

    // "Generica" with a text longer than the province column.
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        QTest::mouseClick(form.EditGenerica, Qt::LeftButton);
        form.EditStringa->setText("milano");
        QTest::mouseClick(form.ButtonEsegui, Qt::LeftButton);
        // The text cannot be in a province but is in the city of C01 and C06. "X" is in Milano as
        // well and stays out, so the all-fields condition is added to the query's own WHERE and
        // does not replace it.
        EXPECT_EQ(lista.Values("CODICE"), QStringList({"C01", "C06"}));
        return int(QDialog::Accepted);
    });
    lista.F5("PROVINCIA");
}

// The rows that "Stampa" would print now: the SQL of the print request run
// as the print library runs it, with no parameters of its own.
QStringList RighePrint(TRIVAvod& grid, Database* db, Transaction* tr, const QString& field)
{
    TRIVAvodStampa stampa(*GrigliaDaStampare(grid));
    // The SQL runs over several lines, so the dot has to match line ends too; without that option
    // nothing would be captured.
    const QRegularExpressionMatch sql = QRegularExpression("<SQLStampa>(.*)</SQLStampa>",
        QRegularExpression::DotMatchesEverythingOption).match(stampa.Richiesta(0));
    QString text = sql.captured(1);
    // The ampersand is restored last. If it went first, a text that really contained "&lt;",
    // written as "&amp;lt;", would be turned into "<" by the next replacement.
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
    // The request must carry the searched value itself: the reader of this SQL has nothing to
    // bind, so a parameter name left in it could not be filled.
    EXPECT_FALSE(text.contains("RICERCAGRIGLIA")) << text.toStdString();
    Query query(db, tr);
    query.SetParamCheck(false);
    query.SetSQL(text);
    QStringList values;
    for (query.Open(); !query.Eof(); query.Next())
        values << query.FieldByName(field).AsString();
    return values;
}

TEST_F(RIVAvodRicercaTest, StampaAfterEachKindOfSearchPrintsTheRowsOfTheGrid)
{
    Exec("UPDATE CLIENTI SET AGENTE = 12, PROVINCIA = 'MI' WHERE CODICE = 'C01'");
    Exec("UPDATE CLIENTI SET AGENTE = 7, PROVINCIA = 'RM' WHERE CODICE = 'C02'");
    Exec("UPDATE CLIENTI SET AGENTE = 30, PROVINCIA = 'BA' WHERE CODICE = 'C04'");
    struct Case {
        const char* field;
        int kind; // -1: "Generica"
        const char* typed;
        QStringList found;
    };
    // The order of the codes counts here, for the grid and for the print alike. For ">= d'angelo"
    // only "D´ANGELO" and "ROSSI" qualify, sorted as C04 then C01. For AGENTE ">= 10" the 12 and
    // the 30 qualify and the 7 does not.
    const std::vector<Case> cases = {
        {"RAGSOC", 0, "d'angelo", {"C04", "C01"}},
        {"RAGSOC", 1, "abc", {"C02", "C03"}},
        {"CITTA", 2, "mil", {"C01", "C06"}},
        {"PROVINCIA", 1, "m", {"C01", "C02"}},
        {"AGENTE", 0, "10", {"C01", "C04"}},
        {"RAGSOC", -1, "d'ang", {"C04"}},
    };
    ListaRicerca lista(db.get(), tr.get(), {"SELECT CODICE, RAGSOC, CITTA, PROVINCIA, AGENTE", "FROM CLIENTI",
        "WHERE CODICE <> 'X'"}, "CLIENTI");
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialog) {
            TRRIVAvodForm& form = Ricerca(dialog);
            if (c.kind < 0) {
                QTest::mouseClick(form.EditGenerica, Qt::LeftButton);
                form.EditStringa->setText(c.typed);
                QTest::mouseClick(form.ButtonEsegui, Qt::LeftButton);
            } else {
                form.EditTipoRicerca->SetItemIndex(c.kind);
                form.EditStringa->setText(c.typed);
            }
            EXPECT_EQ(lista.Values("CODICE"), c.found) << c.field << " " << c.typed;
            // Asked while the dialog is still open, so the print must reflect the search in
            // progress and not only one already accepted.
            EXPECT_EQ(RighePrint(lista.grid, db.get(), tr.get(), "CODICE"), c.found) << c.field << " " << c.typed;
            return int(QDialog::Accepted);
        });
        lista.F5(c.field);
    }
}

// The demo's company stores its apostrophes as the module does, so that a
// user typing one in a search finds the name.
TEST_F(RIVAvodRicercaTest, TheDemoCustomersAreFoundByTypingTheirApostrophe)
{
    // The script is given the database and not this transaction, so the rows inserted by SetUp are
    // committed before it starts.
    if (tr->Active())
        tr->Commit();
    RunSqlScriptFile(*db, SourceFolder() + "/demo/company.sql");
    // The demo's codes that start with "0" keep the fixture's own customers out. Without this
    // condition C04, "D´Angelo", would also answer to "d'angelo" and the single expected code
    // would fail.
    ListaRicerca lista(db.get(), tr.get(), {"SELECT CODICE, RAGSOC FROM CLIENTI", "WHERE CODICE STARTING WITH '0'"},
        "CLIENTI");
    for (const auto& [typed, found] : {std::pair{"d'angelo", "000125"}, std::pair{"val d'aosta", "000200"}}) {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialog) {
            TRRIVAvodForm& form = Ricerca(dialog);
            Choose(form, "EditTipoRicerca", 1);
            QTest::keyClicks(form.EditStringa, typed);
            EXPECT_EQ(lista.Values("CODICE"), QStringList({found})) << typed;
            return int(QDialog::Accepted);
        });
        lista.F5("RAGSOC");
    }
}

// Takes a date search through its stages: half a date is refused, a start alone is open-ended, and
// a start with an end is a closed range.
TEST_F(RIVAvodRicercaTest, ADateRangeSearchesOnlyOnCompleteDatesAndTellsTheOthers)
{
    Exec("CREATE TABLE MOVIMENTI (ID INTEGER NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(40), DATAMOV DATE)");
    Exec("INSERT INTO MOVIMENTI VALUES (1, 'marzo presto', '2024-03-01')");
    Exec("INSERT INTO MOVIMENTI VALUES (2, 'marzo', '2024-03-15')");
    Exec("INSERT INTO MOVIMENTI VALUES (3, 'aprile', '2024-04-10')");
    Exec("INSERT INTO MOVIMENTI VALUES (4, 'maggio', '2024-05-20')");
    ListaRicerca lista(db.get(), tr.get(), {"SELECT ID, DESCRIZIONE, DATAMOV FROM MOVIMENTI"}, "MOVIMENTI");
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        EXPECT_FALSE(form.EditTipoRicerca->isVisible());
        EXPECT_TRUE(form.EditData1->isVisible());
        EXPECT_TRUE(form.EditData2->isVisible());
        EXPECT_EQ(form.Label1->text(), "Inserisci una data compresa tra:");
        // Taken before typing, so the check after the refusal covers both the keys and the click:
        // neither may have opened the list.
        const int before = lista.aperture;
        QTest::keyClicks(form.EditData1, "1503");
        dialogs.ExpectMessage("Specificare una data valida per \"DATAMOV\"", MessageKind::Warning);
        QTest::mouseClick(form.ButtonAggRete, Qt::LeftButton);
        EXPECT_EQ(lista.aperture, before) << "a half-typed date does not search";
        // The digits continue the "1503" left in the box by the refusal, and the field writes the
        // slashes itself, hence "15/03/24".
        QTest::keyClicks(form.EditData1, "24");
        EXPECT_EQ(form.EditData1->text(), "15/03/24");
        QTest::mouseClick(form.ButtonAggRete, Qt::LeftButton);
        // The table's SQL has no WHERE, so the condition starts one. With the second box empty
        // only the lower end is written, and it is inclusive: row 2, dated 15 March, stays while 1
        // March goes.
        EXPECT_EQ(lista.ConditionLine(), "WHERE(MOVIMENTI.DATAMOV >= :RICERCAGRIGLIA)");
        EXPECT_EQ(lista.Values("ID"), QStringList({"2", "3", "4"}));
        QTest::keyClicks(form.EditData2, "300424");
        QTest::keyClick(form.EditData2, Qt::Key_Return);
        return dialog.result();
    });
    lista.F5("DATAMOV");
    // The end has a parameter of its own on the same line. 30 April keeps 10 April and drops 20
    // May.
    EXPECT_EQ(lista.ConditionLine(),
        "WHERE(MOVIMENTI.DATAMOV >= :RICERCAGRIGLIA)AND(MOVIMENTI.DATAMOV <= :RICERCAGRIGLIA2)");
    EXPECT_EQ(lista.Values("ID"), QStringList({"2", "3"}));
    EXPECT_EQ(RighePrint(lista.grid, db.get(), tr.get(), "ID"), QStringList({"2", "3"})) << "\"Stampa\" after it";
}

// Typing with the timer on must not search at every key, but once, about a second after the last
// one.
TEST_F(RIVAvodRicercaTest, WithTheTimerThreeQuickKeysRunOneSearchASecondLater)
{
    ListaRicerca lista(db.get(), tr.get(), clienti, "CLIENTI");
    lista.grid.AbilitaTimerRic = true;
    EXPECT_EQ(lista.grid.TimerRicerca.interval(), 1000);
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        Choose(form, "EditTipoRicerca", 2);
        // Noted after the option is clicked, so an open caused by that click is not counted as one
        // of the typing's.
        const int before = lista.aperture;
        QTest::keyClicks(form.EditStringa, "ros");
        QElapsedTimer sinceTheLastKey;
        sinceTheLastKey.start();
        EXPECT_EQ(lista.aperture, before);
        // Waits only until the list opens; 30 seconds is the limit for a slow machine and not the
        // expected time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return lista.aperture != before; }, 30000));
        // A coarse timer may tick up to a twentieth early.
        EXPECT_GE(sinceTheLastKey.elapsed(), 900);
        EXPECT_EQ(lista.aperture, before + 1);
        // A second search left over from the earlier keys would show up in this extra time, and
        // the count would then be two more than before.
        QTest::qWait(200);
        EXPECT_EQ(lista.aperture, before + 1) << "one search only";
        EXPECT_EQ(lista.Values("CODICE"), QStringList({"C01"}));
        return int(QDialog::Accepted);
    });
    lista.F5("RAGSOC");
}

// Checks the "Generica" switch: which columns enter the condition, that typing waits for the
// button, and that switching it off goes back to the column F5 was pressed on.
TEST_F(RIVAvodRicercaTest, AllFieldsSearchAndItsSwitch)
{
    ListaRicerca lista(db.get(), tr.get(), {"SELECT 1+1 AS DUE, CODICE, RAGSOC, CITTA", "FROM CLIENTI"}, "CLIENTI");
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        QTest::mouseClick(form.EditGenerica, Qt::LeftButton);
        EXPECT_EQ(form.windowTitle(), "Ricerca su TUTTI i campi");
        EXPECT_FALSE(form.EditUpper->isEnabled());
        EXPECT_TRUE(form.ButtonEsegui->isEnabled());
        const int before = lista.aperture;
        QTest::keyClicks(form.EditStringa, "mil'");
        EXPECT_EQ(lista.aperture, before) << "typing no longer searches";
        form.EditStringa->setText("milano");
        QTest::mouseClick(form.ButtonEsegui, Qt::LeftButton);
        const QStringList sql = lista.query.SQL();
        // The two base lines are skipped and the next five compared. DUE is a calculated column
        // with no field of the table behind it, and it must not appear among the conditions.
        EXPECT_EQ(sql.mid(2, 5), QStringList({"WHERE(", "(CLIENTI.CODICE CONTAINING CAST(:RICERCAGRIGLIA AS VARCHAR(8191)))",
                                     "OR(CLIENTI.RAGSOC CONTAINING CAST(:RICERCAGRIGLIA AS VARCHAR(8191)))",
                                     "OR(CLIENTI.CITTA CONTAINING CAST(:RICERCAGRIGLIA AS VARCHAR(8191)))", ")"}));
        // CONTAINING ignores upper and lower case, so "milano" finds "Milano". This query has no
        // WHERE of its own, so "X" is listed here along with C01 and C06.
        EXPECT_EQ(lista.Values("CODICE"), QStringList({"C01", "C06", "X"}));
        // An all-fields search leaves this empty, although a condition is in the query at this
        // moment.
        EXPECT_TRUE(lista.grid.UltimaCondizione.isEmpty());
        QTest::mouseClick(form.EditGenerica, Qt::LeftButton);
        EXPECT_EQ(form.windowTitle(), "Ricerca su CODICE");
        EXPECT_FALSE(form.ButtonEsegui->isEnabled());
        QTest::keyClick(form.EditStringa, Qt::Key_Escape);
        return dialog.result();
    });
    lista.F5("CODICE");
    EXPECT_EQ(lista.query.SQL().mid(0, 2), lista.base);
    EXPECT_EQ(lista.Values("CODICE").size(), 8);
}

TEST_F(RIVAvodRicercaTest, NumberColumnsAndRefusedColumnsOfLargeTables)
{
    // Saved options for project 3, situation 9 and user 1, the values that ListaRicerca sets. The
    // row has to be there before the list is built, because the first open loads the grid's look.
    Exec("INSERT INTO STOPOS1 (CodiceProgetto, CodiceSituazione, CodiceUtente, PosX, PosY, Info1, Info3, Info4) "
         "VALUES (3, 9, 1, 20, 20, 0, 2, 1)");
    Exec("UPDATE CLIENTI SET AGENTE = 12 WHERE CODICE = 'C01'");
    Exec("UPDATE CLIENTI SET AGENTE = 7 WHERE CODICE = 'C02'");
    ListaRicerca lista(db.get(), tr.get(), {"SELECT CODICE, AGENTE FROM CLIENTI", "WHERE AGENTE IS NOT NULL"}, "CLIENTI");
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        // A number cannot be searched by its beginning, so the third kind is not offered, and a
        // saved choice of it has to fall back to the first.
        EXPECT_EQ(form.EditTipoRicerca->Items(), QStringList({">=", "LIKE %%"}));
        EXPECT_EQ(form.EditTipoRicerca->ItemIndex(), 0) << "a saved \"LIKE %\" becomes \">=\"";
        QTest::keyClicks(form.EditStringa, "10");
        EXPECT_EQ(lista.ConditionLine(), "AND(CLIENTI.AGENTE >= :RICERCAGRIGLIA)") << "numbers are not upper-cased";
        // AGENTE is 12 for C01 and 7 for C02. Compared as texts, "7" would come after "10" and C02
        // would be listed too; as numbers only 12 qualifies.
        EXPECT_EQ(lista.Values("CODICE"), QStringList({"C01"}));
        // A number read as the forms read it, thousands and decimal comma.
        form.EditStringa->setText("1.000");
        EXPECT_EQ(lista.Values("CODICE"), QStringList());
        form.EditStringa->setText("7");
        EXPECT_EQ(lista.Values("CODICE").size(), 2);
        dialogs.ExpectMessage("Specificare un valore numerico valido per \"AGENTE\"", MessageKind::Warning);
        // A dot separates thousands and needs three digits after it, so "1.5" is no number here,
        // while "1.000" above was read as 1000. The refusal must not disturb the two rows found
        // for "7".
        form.EditStringa->setText("1.5");
        EXPECT_EQ(lista.Values("CODICE").size(), 2) << "the list left as it was";
        return int(QDialog::Accepted);
    });
    lista.F5("AGENTE");

    // From here the table counts as large and only CODICE may be searched. No handler is
    // registered for this F5 on AGENTE, because the message is expected in place of the dialog.
    lista.grid.TabellaPiccola = false;
    lista.grid.CampiIndicizzati = "CODICE";
    dialogs.ExpectMessage("Attenzione: Non è possibile eseguire la ricerca su un campo non indicizzato di una tabella di grandi dimensioni");
    lista.F5("AGENTE");
    // A refused search must also raise OnFineRicerca; otherwise BeforeOpen would go on leaving the
    // SQL alone at each later open.
    EXPECT_FALSE(lista.ricercaInCorso) << "the search ended";
}

// A dataset without SQL cannot take a condition line, so the same dialog has to work by filtering
// and sorting the records in memory.
TEST_F(RIVAvodRicercaTest, AnInMemoryListIsFilteredAndSorted)
{
    MemoryDataSet memory;
    memory.AddField("NOME", FieldType::String, 20);
    for (const char* name : {"rosa", "Gerani", "Rosmarino", "basilico"})
        memory.AppendRecord({name});
    TRIVAvod grid;
    grid.SetSorgenteDati(&memory);
    memory.Open();
    grid.AbilitaTimerRic = false;
    // The search works on the current cell. It is set directly here, because this test does not go
    // through the F5 helper of ListaRicerca.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        EXPECT_FALSE(form.EditGenerica->isEnabled());
        Choose(form, "EditTipoRicerca", 2);
        Choose(form, "EditOrdinamento", 2);
        QTest::keyClicks(form.EditStringa, "ros");
        QStringList names;
        for (memory.First(); !memory.Eof(); memory.Next())
            names << memory.FieldText("NOME");
        // Both names start with "ros" when case is ignored. The order chosen is descending and "M"
        // comes after "A", so Rosmarino precedes rosa.
        EXPECT_EQ(names, QStringList({"Rosmarino", "rosa"}));
        return int(QDialog::Accepted);
    });
    grid.RicercaCampoCorrente();
    // This differs from a list on a query, where the field is cleared once the dialog closes:
    // there the condition lives in the SQL, here the filter still needs the name.
    EXPECT_EQ(grid.CampoRicerca, "NOME") << "the filter keeps using it";
    EXPECT_TRUE(memory.Filtered());
    grid.AnnullaRicerca();
    EXPECT_FALSE(memory.Filtered());
}

// Each letter typed reopens the list: the columns stay as the user arranged
// them, and the first page shows the matching rows in the chosen order.
TEST_F(RIVAvodRicercaTest, EachSearchKeepsTheUsersColumnsAndShowsItsFirstPage)
{
    ListaRicerca lista(db.get(), tr.get(), clienti, "CLIENTI");
    TRIVAvod& grid = lista.grid;
    // The city comes first, so CODICE moves to column 1 and RAGSOC to column 2. The titles, widths
    // and colours set below, and the column that pagina reads, all count on this order.
    grid.MoveColumn(2, 0);
    grid.SetColumnTitle(1, "Cod.");
    grid.SetColumnWidth(2, 211);
    grid.SetColumnColor(2, 0x00FF00);
    // One text for each column, with field, title, width and colour, so that a single comparison
    // catches a change in any of them or in their order.
    const auto colonne = [&] {
        QStringList c;
        for (int i = 0; i < grid.ColumnCount(); ++i)
            c << grid.ColumnFieldName(i) + ' ' + grid.ColumnTitle(i) + ' ' + QString::number(grid.columnWidth(i)) + ' '
                    + QString::number(grid.ColumnColor(i));
        return c;
    };
    const QStringList prima = colonne();
    // As a list form does, the list stands on its first row once open.
    QObject::connect(&lista.query, &DataSet::Opened, &grid, [&] {
        if (!lista.query.IsEmpty())
            grid.setCurrentIndex(grid.model()->index(0, 0));
    });
    const auto colonnaCorrente = [&] {
        const int colonna = grid.currentIndex().column();
        return colonna < 0 ? QString() : grid.ColumnFieldName(colonna);
    };
    // Reads the codes from the grid's model and not from the query, since the point is what the
    // user sees after each search.
    const auto pagina = [&] {
        while (grid.model()->canFetchMore({}))
            grid.model()->fetchMore({});
        QStringList righe;
        for (int row = 0; row < grid.model()->rowCount(); ++row)
            righe << grid.model()->index(row, 1).data().toString();
        return righe;
    };
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        Choose(form, "EditTipoRicerca", 1);
        struct Passo {
            const char* tasti;
            int ordine;
            QStringList codici;
        };
        // The keys add up to "a", "ab" and "abc". "A" is in ABCDE, A\\B, BIANCHI and D´ANGELO; "B"
        // sorts before the backslash, so C02 precedes C07. "AB" leaves two names, here in
        // descending order, and "ABC" the same two.
        const Passo passi[] = {{"a", 1, {"C02", "C07", "C03", "C04"}}, {"b", 2, {"C03", "C02"}},
            {"c", 0, {"C02", "C03"}}};
        for (const Passo& passo : passi) {
            SCOPED_TRACE(passo.tasti);
            Choose(form, "EditOrdinamento", passo.ordine);
            QTest::keyClicks(form.EditStringa, passo.tasti);
            // Anything the search put off to the event loop has to happen before the page and the
            // columns are read.
            QApplication::processEvents();
            EXPECT_EQ(pagina(), passo.codici);
            EXPECT_EQ(colonne(), prima);
            EXPECT_EQ(colonnaCorrente(), "RAGSOC") << "the cell stays on the searched column";
        }
        QTest::keyClick(form.EditStringa, Qt::Key_Return);
        return dialog.result();
    });
    lista.F5("RAGSOC");
    EXPECT_EQ(pagina(), QStringList({"C02", "C03"}));
    EXPECT_EQ(colonne(), prima);
    EXPECT_EQ(colonnaCorrente(), "RAGSOC");
}

// The rows a view held at each of its paintings.
class Pitture final : public QObject {
public:
    explicit Pitture(TRIVAvod& grid)
        : grid_(grid)
    {
        // A scroll area is painted on its viewport, so the filter is placed there; on the grid
        // itself it would not see these paint events.
        grid.viewport()->installEventFilter(this);
    }
    // One entry for each paint event, in order, until the caller clears it.
    std::vector<int> Righe;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Righe.push_back(grid_.model()->rowCount());
        // Returning false passes the event on, so the grid still paints. The count is taken before
        // that, since a filter sees an event ahead of its target.
        return false;
    }

private:
    TRIVAvod& grid_;
};

// Each key typed opens the list again: the grid holds the rows found as the
// key is handled and paints them at once, never the list empty in between
// (it would blink at every key).
TEST_F(RIVAvodRicercaTest, EverySearchPaintsItsRowsWithoutAnEmptyListBefore)
{
    ListaRicerca lista(db.get(), tr.get(), clienti, "CLIENTI");
    // A window that is not exposed gets no paint events, and the waits below would then run to
    // their limit.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista.grid));
    Pitture pitture(lista.grid);
    // Flushes the paintings still pending and forgets them, runs the action, then requires the
    // right number of rows at once and in every painting that follows. A single painting with 0
    // rows would mean a blink and fails the loop.
    const auto dopo = [&](const std::function<void()>& azione, int righe, const char* passo) {
        SCOPED_TRACE(passo);
        QApplication::processEvents();
        pitture.Righe.clear();
        azione();
        EXPECT_EQ(lista.grid.model()->rowCount(), righe) << "rows held as the key is handled";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pitture.Righe.empty(); }, 30000));
        for (const int dipinte : pitture.Righe)
            EXPECT_EQ(dipinte, righe);
    };
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        Choose(form, "EditTipoRicerca", 1);
        // "a" is in four of the seven names and "ab" in two; Esc goes back to all seven. Each step
        // starts from the list left by the one before, so their order is fixed.
        dopo([&] { QTest::keyClicks(form.EditStringa, "a"); }, 4, "a letter");
        dopo([&] { QTest::keyClicks(form.EditStringa, "b"); }, 2, "another letter");
        dopo([&] { QTest::keyClick(form.EditStringa, Qt::Key_Escape); }, 7, "Esc");
        return dialog.result();
    });
    lista.F5("RAGSOC");
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        QTest::mouseClick(form.EditGenerica, Qt::LeftButton);
        form.EditStringa->setText("milano");
        dopo([&] { QTest::mouseClick(form.ButtonEsegui, Qt::LeftButton); }, 2, "Generica");
        return int(QDialog::Accepted);
    });
    lista.F5("RAGSOC");
}

// Freeing a sort the engine made costs in proportion to its rows: the
// statement of a sorted search is closed once the grid has drawn the rows of
// the search after it, not before them.
TEST_F(RIVAvodRicercaTest, ASortedSearchsStatementClosesOnceTheNextRowsAreDrawn)
{
    ListaRicerca lista(db.get(), tr.get(), clienti, "CLIENTI");
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        // The ascending order is chosen before the first letter, so that this search leaves a
        // sorted statement for the next one to replace.
        Choose(form, "EditTipoRicerca", 1);
        Choose(form, "EditOrdinamento", 1);
        QTest::keyClicks(form.EditStringa, "a");
        // Draws the rows at once and lets the queued work run, so that a statement which could be
        // released has been released before the check.
        lista.grid.viewport()->repaint();
        QApplication::processEvents();
        EXPECT_FALSE(lista.query.HaLasciati()) << "nothing sorted before it";
        Choose(form, "EditOrdinamento", 0);
        QTest::keyClicks(form.EditStringa, "b");
        // Checked right after the key, before any event is processed: the new rows are not drawn
        // yet, so the earlier statement must still be held.
        EXPECT_TRUE(lista.query.HaLasciati()) << "the sorted statement waits for the rows to show";
        QApplication::processEvents();
        lista.grid.viewport()->repaint();
        // The release follows the drawing and may need more turns of the event loop, so it is
        // waited for and not expected at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !lista.query.HaLasciati(); }, 30000));
        QTest::keyClick(form.EditStringa, Qt::Key_Return);
        return dialog.result();
    });
    lista.F5("RAGSOC");
    // The rows of the new search must still load to the last one after the old statement has been
    // closed.
    while (lista.grid.model()->canFetchMore({}))
        lista.grid.model()->fetchMore({});
    QStringList codici;
    for (int row = 0; row < lista.grid.model()->rowCount(); ++row)
        codici << lista.grid.model()->index(row, 0).data().toString();
    EXPECT_EQ(codici, QStringList({"C02", "C03"}));
}

}

namespace {

// What a place that reads a typed date made of the keys: the day as the
// engine writes it, or "rifiutata".
QString Giorno(const QDate& data)
{
    return data.isValid() ? data.toString("yyyy-MM-dd") : QStringLiteral("rifiutata");
}

// The keys typed into a list cell of PROVADIGITATI's row 1 (after pasting
// the clipboard over its text, with `incolla`) and Return, as the user
// does: what the row holds after the post, or "rifiutata" when the list
// wrote nothing (`rifiuto`: having said why, in the words of a date's
// refusal unless `parole` gives others).
QString Cella(Database* db, const QString& colonna, const QString& tasti, bool rifiuto, bool incolla = false,
    const QString& parole = {})
{
    // The edit happens in a transaction of its own, rolled back at the end, so the row is as it
    // was for the next case and the caller's list is not affected.
    Transaction propria(db);
    Transaction* tr = &propria;
    EditableQueryDataSet lista(db, tr);
    lista.SetSQL({"SELECT ID, " + colonna + " FROM PROVADIGITATI"});
    lista.Open();
    DataSetModel model;
    model.SetSource(&lista);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new DataSetDelegate(&view));
    view.show();
    while (model.canFetchMore({}))
        model.fetchMore({});
    // The view needs the focus for F2 to open the editor on the current cell, which is column 1,
    // the one after ID.
    QApplication::setActiveWindow(&view);
    view.setFocus();
    view.setCurrentIndex(model.index(0, 1));
    QTest::keyClick(&view, Qt::Key_F2);
    auto* editor = view.findChild<QLineEdit*>();
    if (!editor) {
        // Recorded with ADD_FAILURE because the fatal assertions of the test library cannot be
        // used in a function that returns a value.
        ADD_FAILURE() << "no editor";
        return {};
    }
    ScriptedDialogs dialogs;
    if (rifiuto)
        dialogs.ExpectMessage(parole.isEmpty() ? "Specificare una data valida per \"" + colonna + '"' : parole, MessageKind::Warning);
    if (incolla) {
        // The paste replaces whatever the cell showed; without the selection it would be inserted
        // into that text.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }
    QTest::keyClicks(editor, tasti);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Read before Post, which ends the editing. An accepted text has put the dataset in edit,
    // while a refused one has written nothing and left it as it was.
    const bool rifiutata = !lista.Editing();
    lista.Post();
    lista.Close();
    // Read inside the same transaction, before the rollback, and turned into text by the engine,
    // so the result does not pass through the grid's own formatting.
    Query letto(db, tr);
    letto.SetSQL("SELECT CAST(" + colonna + " AS VARCHAR(30)) FROM PROVADIGITATI");
    letto.Open();
    const QString valore = letto.Fields(0).AsString();
    letto.Close();
    tr->Rollback();
    return rifiutata ? QStringLiteral("rifiutata") : valore;
}

} // namespace

// The same keys typed into each place a date is typed: a form's date field
// (which completes it as it goes), a list cell, the two dates of the list's
// search. Each reads the date the user typed, or refuses it, and all agree:
// one two-digit year rule, a "/" typed after the one the completion wrote
// counting once, day, month and year each from their own digits.
TEST_F(RIVAvodRicercaTest, ADateTypedAnywhereIsTheSameDateOrRefusedEverywhere)
{
    Exec("CREATE TABLE PROVADIGITATI (ID INTEGER NOT NULL PRIMARY KEY, GIORNO DATE)");
    Exec("INSERT INTO PROVADIGITATI VALUES (1, NULL)");
    struct Caso {
        const char* tasti;
        const char* giorno; // as the engine writes it; "rifiutata": refused
    };
    // Two-digit years turn at 50: "50" is 1950 and "49" is 2049. Eight digits are read as day,
    // month and year, so "20110512" is 20 November of the year 512 and not a date in 2011. 2400 is
    // a leap year and 2100 is not, which decides the two cases of 29 February.
    const Caso casi[] = {
        {"31122025", "2025-12-31"}, {"311225", "2025-12-31"}, {"31/12/2025", "2025-12-31"}, {"15/10/2025", "2025-10-15"},
        {"5/6/2021", "2021-06-05"}, {"05/06/21", "2021-06-05"}, {"29/02/2024", "2024-02-29"},
        {"01/01/60", "1960-01-01"}, {"010160", "1960-01-01"}, {"01/01/50", "1950-01-01"}, {"01/01/49", "2049-01-01"},
        {"01/01/00", "2000-01-01"}, {"01/01/1960", "1960-01-01"}, {"01/01/2060", "2060-01-01"},
        {"01/13/2021", "rifiutata"}, {"31/04/2021", "rifiutata"}, {"29/02/2023", "rifiutata"}, {"32/01/2021", "rifiutata"},
        {"00/01/2021", "rifiutata"}, {"2021-06-05", "rifiutata"}, {"10.30", "rifiutata"}, {"05/03/202", "rifiutata"},
        {"05.06.2021", "rifiutata"}, {"abc", "rifiutata"},
        // Four digits of a year are the year typed, whatever it is; a date has its year.
        {"31/12/9999", "9999-12-31"}, {"31129999", "9999-12-31"}, {"01/01/2100", "2100-01-01"},
        {"01/01/1899", "1899-01-01"}, {"15/08/1850", "1850-08-15"}, {"01/01/0049", "0049-01-01"},
        {"20110512", "0512-11-20"}, {"31/12/99", "1999-12-31"}, {"31/12/99/", "1999-12-31"}, {"01/01/0000", "rifiutata"},
        {"29/02/2400", "2400-02-29"}, {"29/02/2100", "rifiutata"}, {"123", "rifiutata"}, {"12/3", "rifiutata"},
        {"31/04/2025", "rifiutata"}, {"01/13/1000", "rifiutata"}, {"30/2/1000", "rifiutata"},
    };
    ListaRicerca lista(db.get(), tr.get(), {"SELECT ID, GIORNO FROM PROVADIGITATI"}, "PROVADIGITATI");
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.tasti);
        TEditData campo;
        campo.show();
        QTest::keyClicks(&campo, caso.tasti);
        EXPECT_EQ(Giorno(campo.Data()), caso.giorno) << "the form's date field shows " << campo.text().toStdString();

        EXPECT_EQ(Cella(db.get(), "GIORNO", caso.tasti, caso.giorno == QString("rifiutata")), caso.giorno) << "a list cell";

        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialog) {
            TRRIVAvodForm& form = Ricerca(dialog);
            QTest::keyClicks(form.EditData1, caso.tasti);
            QTest::keyClicks(form.EditData2, caso.tasti);
            // Both boxes hold the same refused text, yet one message is announced and not two.
            if (caso.giorno == QString("rifiutata"))
                dialogs.ExpectMessage("Specificare una data valida per \"GIORNO\"", MessageKind::Warning);
            QTest::mouseClick(form.ButtonAggRete, Qt::LeftButton);
            // The presence of the name is checked before it is read, because the index operator
            // would itself add an empty entry. A name that is absent means that no search was made
            // with this text.
            const auto cercato = [&](const char* nome) {
                return lista.grid.ValoriRicerca.count(nome) ? Giorno(lista.grid.ValoriRicerca[nome].toDate()) : "rifiutata";
            };
            EXPECT_EQ(cercato("RICERCAGRIGLIA"), caso.giorno) << "from " << form.EditData1->text().toStdString();
            EXPECT_EQ(cercato("RICERCAGRIGLIA2"), caso.giorno) << "to " << form.EditData2->text().toStdString();
            QTest::keyClick(form.EditData1, Qt::Key_Escape);
            return dialog.result();
        });
        lista.F5("GIORNO");
    }
}

// The same keys typed as a whole number into each place one is typed: a
// form's field of an integer (read by the forms' reader), a list cell of
// an INTEGER column, the list's search on it. Each reads the number the
// user typed or refuses it in the same words, and all agree.
TEST_F(RIVAvodRicercaTest, AWholeNumberTypedAnywhereIsTheSameNumberOrRefusedEverywhere)
{
    Exec("CREATE TABLE PROVADIGITATI (ID INTEGER NOT NULL PRIMARY KEY, NUMERO INTEGER)");
    Exec("INSERT INTO PROVADIGITATI VALUES (1, NULL)");
    struct Caso {
        const char* tasti;
        const char* numero; // "rifiutato": refused
    };
    // A comma starts the decimals and a dot groups thousands, so "1.000" is 1000 and "1,000" is 1.
    // Decimals are accepted only when they are zero: "1.000,00" passes and "5,5" does not. The two
    // limits of a 32-bit integer are accepted and the numbers just beyond them refused.
    const Caso casi[] = {
        {"12", "12"}, {" 12 ", "12"}, {"-7", "-7"}, {"+7", "7"}, {"007", "7"}, {"1.000", "1000"}, {"1.000,00", "1000"},
        {"1,000", "1"}, {"5,", "5"}, {"-2147483648", "-2147483648"}, {"2.147.483.647", "2147483647"},
        {"2147483648", "rifiutato"}, {"-2.147.483.649", "rifiutato"}, {"5,5", "rifiutato"}, {"0,01", "rifiutato"},
        {"1000.50", "rifiutato"}, {"1.5", "rifiutato"}, {"10.00", "rifiutato"}, {"1e3", "rifiutato"}, {"abc", "rifiutato"},
        {"1 000", "rifiutato"}, {"--1", "rifiutato"},
    };
    const QString parole = NumeroNonValido("NUMERO");
    ListaRicerca lista(db.get(), tr.get(), {"SELECT ID, NUMERO FROM PROVADIGITATI"}, "PROVADIGITATI");
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.tasti);
        const bool rifiutato = caso.numero == QString("rifiutato");
        int campo = 0;
        EXPECT_EQ(LeggiInteroDigitato(caso.tasti, campo) ? QString::number(campo) : "rifiutato", caso.numero) << "a form's field";

        // Cella answers "rifiutata" and this table says "rifiutato", so the refused case is
        // translated before the comparison.
        EXPECT_EQ(Cella(db.get(), "NUMERO", caso.tasti, rifiutato, false, parole), rifiutato ? "rifiutata" : caso.numero)
            << "a list cell";

        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialog) {
            TRRIVAvodForm& form = Ricerca(dialog);
            Choose(form, "EditOrdinamento", 1);
            // Choosing the order may already have run a search. Clearing the values here ensures
            // that one found below comes from this case's text.
            lista.grid.ValoriRicerca.clear();
            if (rifiutato)
                dialogs.ExpectMessage(parole, MessageKind::Warning);
            // With the timer off, setting the text runs the search straight away, so the message
            // of a refusal had to be announced before this statement.
            form.EditStringa->setText(caso.tasti);
            const auto cercato = lista.grid.ValoriRicerca.find("RICERCAGRIGLIA");
            EXPECT_EQ(cercato == lista.grid.ValoriRicerca.end() ? "rifiutato" : cercato->second.toString(), caso.numero)
                << "the search";
            QTest::keyClick(form.EditStringa, Qt::Key_Escape);
            return dialog.result();
        });
        lista.F5("NUMERO");
    }
}

// Each box of a date search is read whole as it stands when the search
// runs (Enter in either box): a year of four digits is the year typed, a
// text that is no date in either box is told, the dialog left open on it
// and the list as it was; an empty "to" means no end.
TEST_F(RIVAvodRicercaTest, ADateSearchReadsBothBoxesOrTellsWhichIsNoDate)
{
    Exec("CREATE TABLE SCADENZE (ID INTEGER NOT NULL PRIMARY KEY, FINE DATE)");
    // Each ID is the position in this array plus one, which is how the expected lists further down
    // are to be read.
    const char* giorni[] = {"1850-08-15", "1899-12-31", "2020-12-31", "2021-01-01", "2100-01-01", "9999-12-31"};
    for (int i = 0; i < 6; ++i)
        Exec(QString("INSERT INTO SCADENZE VALUES (%1, '%2')").arg(i + 1).arg(giorni[i]));
    struct Caso {
        const char* da;
        const char* a;
        const char* trovate; // nullptr: refused in words
    };
    // Both ends are included: "31/12/20" to "01/01/21" finds rows 3 and 4, dated on exactly those
    // days. The two boxes are not alike when empty: no end is allowed, but an end with no start is
    // refused.
    const Caso casi[] = {
        {"01/01/2021", "31/12/9999", "4 5 6"},
        {"01012021", "31129999", "4 5 6"},
        {"01/01/2021", "", "4 5 6"},
        {"15/08/1850", "31/12/1899", "1 2"},
        {"01/01/2100", "01/01/2100", "5"},
        {"31/12/20", "01/01/21", "3 4"},
        {"29/02/2023", "", nullptr},
        {"31/04/2025", "31/12/9999", nullptr},
        {"01/01/2021", "123", nullptr},
        {"01/01/2021", "29/02/2023", nullptr},
        {"01/01/202", "", nullptr},
        {"", "31/12/2021", nullptr},
    };
    ListaRicerca lista(db.get(), tr.get(), {"SELECT ID, FINE FROM SCADENZE"}, "SCADENZE");
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << caso.da << " - " << caso.a);
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialog) {
            TRRIVAvodForm& form = Ricerca(dialog);
            // Noted on entry and not assumed to be the full list, since an accepted search from an
            // earlier case may still narrow it.
            const QStringList prima = lista.Values("ID");
            QTest::keyClicks(form.EditData1, caso.da);
            QTest::keyClicks(form.EditData2, caso.a);
            // Taken after typing because the boxes complete the text as it is entered; the refusal
            // must leave this completed text in place.
            const QString da = form.EditData1->text(), a = form.EditData2->text();
            if (!caso.trovate)
                dialogs.ExpectMessage("Specificare una data valida per \"FINE\"", MessageKind::Warning);
            QTest::keyClick(form.EditData2, Qt::Key_Return);
            // An accepted search has already closed the dialog with Return, and its rows are
            // checked after F5. Only a refused one goes on to the checks of the open dialog.
            if (caso.trovate)
                return dialog.result();
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open on what was typed";
            EXPECT_EQ(form.EditData1->text(), da);
            EXPECT_EQ(form.EditData2->text(), a);
            EXPECT_EQ(lista.Values("ID"), prima) << "the list as it was";
            QTest::keyClick(form.EditData2, Qt::Key_Escape);
            return dialog.result();
        });
        lista.F5("FINE");
        if (caso.trovate) {
            QStringList trovate = lista.Values("ID");
            trovate.sort();
            EXPECT_EQ(trovate, QString(caso.trovate).split(' '));
        }
    }
}

// A date copied from a spreadsheet's cell comes with the tab or line end
// that closed the cell: pasted into a form's date field, a list cell or the
// search, it is the date of the cell.
TEST_F(RIVAvodRicercaTest, ADatePastedFromASpreadsheetCellIsTheDateOfTheCell)
{
    Exec("CREATE TABLE PROVADIGITATI (ID INTEGER NOT NULL PRIMARY KEY, GIORNO DATE)");
    Exec("INSERT INTO PROVADIGITATI VALUES (1, NULL)");
    ListaRicerca lista(db.get(), tr.get(), {"SELECT ID, GIORNO FROM PROVADIGITATI"}, "PROVADIGITATI");
    for (const char* cella : {"31/12/2025\n", "31/12/2025\r\n", "31/12/2025\t", "311225\n", "31/12/9999\r\n"}) {
        SCOPED_TRACE(QString(cella).toStdString());
        const QString giorno = QString(cella).startsWith("31/12/9999") ? "9999-12-31" : "2025-12-31";
        // Set once for each case and pasted in all the places below, so each of them receives the
        // same characters, line end included.
        QGuiApplication::clipboard()->setText(cella);
        TEditData campo;
        campo.show();
        QTest::keyClick(&campo, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Giorno(campo.Data()), giorno) << "the form's date field shows " << campo.text().toStdString();

        // No keys and no message: the pasted text alone has to be accepted, although a tab or a
        // line end follows the date.
        EXPECT_EQ(Cella(db.get(), "GIORNO", "", false, true), giorno) << "a list cell";

        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialog) {
            TRRIVAvodForm& form = Ricerca(dialog);
            QTest::keyClick(form.EditData1, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(form.EditData2, Qt::Key_V, Qt::ControlModifier);
            QTest::mouseClick(form.ButtonAggRete, Qt::LeftButton);
            EXPECT_EQ(Giorno(lista.grid.ValoriRicerca["RICERCAGRIGLIA"].toDate()), giorno);
            EXPECT_EQ(Giorno(lista.grid.ValoriRicerca["RICERCAGRIGLIA2"].toDate()), giorno);
            QTest::keyClick(form.EditData1, Qt::Key_Escape);
            return dialog.result();
        });
        lista.F5("GIORNO");
    }
}

// A range of days on a timestamp takes the whole of its last day, to the
// last ten-thousandth of a second, and not the next day's first instant.
TEST_F(RIVAvodRicercaTest, ADateRangeOnATimestampTakesItsWholeLastDay)
{
    Exec("CREATE TABLE PROVAMOMENTI (ID INTEGER NOT NULL PRIMARY KEY, MOMENTO TIMESTAMP)");
    // Rows 1 and 5 lie just outside the range on either side, one ten-thousandth of a second
    // before the first day and at the first instant after the last. Row 4 is the last moment that
    // must still be found; an end taken as midnight of 31 December would lose it and row 3.
    const char* momenti[] = {"2021-05-31 23:59:59.9999", "2021-06-01 00:00:00.0000", "2021-12-31 12:00:00.0000",
        "2021-12-31 23:59:59.9999", "2022-01-01 00:00:00.0000"};
    for (int i = 0; i < 5; ++i)
        Exec(QString("INSERT INTO PROVAMOMENTI VALUES (%1, '%2')").arg(i + 1).arg(momenti[i]));
    ListaRicerca lista(db.get(), tr.get(), {"SELECT ID, MOMENTO FROM PROVAMOMENTI"}, "PROVAMOMENTI");
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TRRIVAvodForm& form = Ricerca(dialog);
        QTest::keyClicks(form.EditData1, "01/06/2021");
        QTest::keyClicks(form.EditData2, "31/12/2021");
        QTest::keyClick(form.EditData2, Qt::Key_Return);
        return dialog.result();
    });
    lista.F5("MOMENTO");
    EXPECT_EQ(lista.Values("ID"), QStringList({"2", "3", "4"}));
    EXPECT_EQ(RighePrint(lista.grid, db.get(), tr.get(), "ID"), QStringList({"2", "3", "4"})) << "\"Stampa\" after it";
}

// A number searched on any numeric column is read as the forms read an
// amount and compared as the column's number: the rows listed are those the
// engine gives for that exact value. A text that is no number of the
// column (a decimal it does not keep, more digits than it holds, another
// format's number) is refused in words and the list left as it is.
TEST_F(RIVAvodRicercaTest, ANumberSearchedComparesAsTheColumnsNumber)
{
    Exec("CREATE TABLE PROVANUMERI (ID INTEGER NOT NULL PRIMARY KEY, PICCOLO SMALLINT, INTERO INTEGER, GRANDE BIGINT, "
         "IMPORTO NUMERIC(15,2), CAMBIO NUMERIC(15,6), QUANTITA NUMERIC(9,3), VALORE DOUBLE PRECISION)");
    // The values lie on and around the numbers searched, such as 999.99, 1000 and 1000.50, so that
    // a comparison on a rounded number would list the wrong rows.
    const char* righe[] = {"1, 5, 5, 5, 5.00, 5, 5, 5", "2, 999, 999, 999, 999.99, 999.999999, 999.999, 999.99",
        "3, 1000, 1000, 1000, 1000, 1000, 1000, 1000", "4, 1001, 1001, 9000000000000000000, 1000.50, 1000.000001, 1000.001, 1000.5",
        "5, -5, -5, -5, -5, -0.000001, -0.001, -0.005", "6, 0, 0, 0, 0.01, 0.000001, 0.001, 0.005",
        "7, 0, 0, 1234567890123456, 0, 0, 0, 1234567890123456"};
    for (const char* riga : righe)
        Exec(QString("INSERT INTO PROVANUMERI VALUES (%1)").arg(riga));
    struct Caso {
        const char* tasti;
        // Empty where every column refuses the text: the expected rows are then not asked for, so
        // no incomplete SQL is built.
        const char* valore;    // the number typed, as the engine reads a literal
        const char* rifiutata; // the columns that refuse it
    };
    // Whether a text is accepted depends on the column. "0,005" has a decimal too many for IMPORTO
    // but suits QUANTITA with its three; "1.000,500" suits IMPORTO because the extra decimal is a
    // zero. 1234567890123456 fits IMPORTO once multiplied by 100 for its two decimals, while
    // 123456789012345678 multiplied by 100 goes past 64 bits and is refused.
    const Caso casi[] = {
        {"1000", "1000", ""},
        {"1.000", "1000", ""},
        {"999,99", "999.99", "PICCOLO INTERO GRANDE"},
        {"1.000,50", "1000.50", "PICCOLO INTERO GRANDE"},
        {"1.000,500", "1000.500", "PICCOLO INTERO GRANDE"},
        {"0,005", "0.005", "PICCOLO INTERO GRANDE IMPORTO"},
        {"-0,001", "-0.001", "PICCOLO INTERO GRANDE IMPORTO"},
        {" -5 ", "-5", ""},
        {"40000", "40000", "PICCOLO"},
        // The least value of each integer column is one of it.
        {"-32768", "-32768", ""},
        {"-32769", "-32769", "PICCOLO"},
        {"-2147483648", "-2147483648", "PICCOLO QUANTITA"},
        {"-2147483649", "-2147483649", "PICCOLO INTERO QUANTITA"},
        // A whole number is one a double compares with, however many digits.
        {"1234567890123456", "1234567890123456", "PICCOLO INTERO CAMBIO QUANTITA"},
        {"1.234.567.890.123.457", "1234567890123457", "PICCOLO INTERO CAMBIO QUANTITA"},
        {"123456789012345678", "123456789012345678", "PICCOLO INTERO IMPORTO CAMBIO QUANTITA"},
        {"1234567890123,456", "", "PICCOLO INTERO GRANDE IMPORTO CAMBIO QUANTITA VALORE"},
        {"1e3", "", "PICCOLO INTERO GRANDE IMPORTO CAMBIO QUANTITA VALORE"},
        {"1.5", "", "PICCOLO INTERO GRANDE IMPORTO CAMBIO QUANTITA VALORE"},
        {"1000.50", "", "PICCOLO INTERO GRANDE IMPORTO CAMBIO QUANTITA VALORE"},
    };
    const QStringList colonne = {"PICCOLO", "INTERO", "GRANDE", "IMPORTO", "CAMBIO", "QUANTITA", "VALORE"};
    for (const QString& colonna : colonne) {
        ListaRicerca lista(db.get(), tr.get(), {"SELECT ID, " + colonna + " FROM PROVANUMERI"}, "PROVANUMERI");
        for (const Caso& caso : casi) {
            SCOPED_TRACE(testing::Message() << colonna.toStdString() << " >= \"" << caso.tasti << '"');
            // The names are split and compared whole. An empty list of columns splits into one
            // empty name, which equals none of them, so nothing is refused.
            const bool rifiutata = QString(caso.rifiutata).split(' ').contains(colonna);
            QStringList attese;
            if (!rifiutata)
                for (const QStringList& riga : RowsOn(dbPath, "SELECT ID FROM PROVANUMERI WHERE " + colonna + " >= " + caso.valore
                             + " ORDER BY ID"))
                    attese << riga.value(0);
            ScriptedDialogs dialogs;
            dialogs.HandleModal([&](QDialog& dialog) {
                TRRIVAvodForm& form = Ricerca(dialog);
                Choose(form, "EditOrdinamento", 1);
                // A valid number for every column, so that a known search is in force before the
                // case's text and a refusal has a list to leave unchanged.
                form.EditStringa->setText("0");
                const QStringList prima = lista.Values("ID");
                if (rifiutata)
                    dialogs.ExpectMessage("Specificare un valore numerico valido per \"" + colonna + '"', MessageKind::Warning);
                form.EditStringa->setText(caso.tasti);
                if (rifiutata)
                    EXPECT_EQ(lista.Values("ID"), prima) << "the list left as it was";
                else {
                    QStringList trovate = lista.Values("ID");
                    // The search orders by the column and the expected rows by ID; sorting both as
                    // texts makes them comparable.
                    trovate.sort();
                    attese.sort();
                    EXPECT_EQ(trovate, attese);
                }
                QTest::keyClick(form.EditStringa, Qt::Key_Escape);
                return dialog.result();
            });
            lista.F5(colonna);
        }
    }
}

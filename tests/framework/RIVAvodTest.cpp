/*
 * Drives the TRIVAvod grid by its own calls, the mouse and the keyboard, and checks what it shows,
 * the SQL it leaves in its query and the rows it keeps in STOASP1 and STOPOS1. A ListaClienti
 * opens its query in the constructor, which loads the layout, and closes it in the destructor,
 * which saves it. Stored rows must therefore be inserted before a list is built, and inner braces
 * end one list so that its layout is written before the next step. Layout rows are told apart by
 * project, situation and user. Other tests bind a bare grid to a query, an in-memory set or a
 * table.
 */
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "framework/RIVAvod.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/Transaction.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// A customer list bound as every list form binds its grid.
struct ListaClienti {
    // Declared before the grid, so the grid is destroyed first and the query outlives what is
    // bound to it.
    QueryDataSet query;
    TRIVAvod grid;

    // `primaRiga`: the list stands on its first row once open, as a list
    // form puts it (naming the query's first column).
    ListaClienti(Database* db, Transaction* tr, int user, int situation = 5, int project = 3,
        std::vector<TRIVAvod::ColonnaPredefinita> predefinito = {}, bool primaRiga = false)
        : query(db, tr)
    {
        // Must be in place before the query opens at the end of this constructor, because the
        // layout is loaded from BeforeOpen.
        grid.AspettoPredefinito = std::move(predefinito);
        // Runs at reopening too: the statement goes back to its two lines without ORDER BY, so
        // order lines from an earlier opening do not pile up. The grid is given that plain
        // statement before it loads its layout.
        query.BeforeOpen = [this](DataSet&) {
            query.SetSQL({"SELECT CODICE, RAGSOC, CITTA, PROVINCIA, CAP", "FROM CLIENTI"});
            grid.SQLIniziale = query.SQL();
            grid.CaricaAspettoGriglia();
        };
        // Closing is the moment the layout is saved. While ModificaAspettoInCorso is up the save
        // is skipped, otherwise a close in the middle of a layout change would store the columns
        // still on screen.
        query.BeforeClose = [this](DataSet&) {
            if (!grid.ModificaAspettoInCorso)
                grid.SalvaAspettoGriglia();
        };
        // Project, situation, user and table name are set before the source is opened, since the
        // layout rows are looked up by the first three.
        grid.CodiceProgetto = project;
        grid.SetSituazione(situation);
        grid.Utente = user;
        grid.NomeTabella = "CLIENTI";
        grid.SetSorgenteDati(&query);
        // The grid is the connection's context object, so the connection ends with the grid. It
        // fires at each opening, and an empty result has no first row to stand on.
        if (primaRiga)
            QObject::connect(&query, &DataSet::Opened, &grid, [this] {
                if (!query.IsEmpty())
                    grid.setCurrentIndex(grid.model()->index(0, 0));
            });
        // Lets a title sort on a column without an index; with false, the grid refuses columns
        // missing from CampiIndicizzati.
        grid.TabellaPiccola = true;
        // Sized, shown and made active before opening, so that titles and cells have real
        // positions for the simulated mouse and keys.
        grid.resize(640, 260);
        grid.show();
        QApplication::setActiveWindow(&grid);
        query.Open();
    }
    // Runs while both members are still alive: Close calls BeforeClose, which writes the grid's
    // layout. Leaving a list's scope is thus what stores the user's changes.
    ~ListaClienti() { query.Close(); }

    // Double clicks a column's title, sending a single click first as a real mouse would. The
    // title must already be in view, since nothing is scrolled here.
    void ClickTitle(int column, Qt::KeyboardModifiers modifiers = {})
    {
        QHeaderView* header = grid.horizontalHeader();
        // Viewport coordinates, which already allow for horizontal scrolling: a section that
        // starts at 100 and is 80 wide is hit at x = 140.
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, centre);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, modifiers, centre);
    }
    // Scrolls before asking for the rectangle, because visualRect answers in viewport coordinates
    // and a cell out of view would give a point the viewport does not cover.
    void ClickCell(int row, int column)
    {
        const QModelIndex cell = grid.model()->index(row, column);
        grid.scrollTo(cell);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    }
    QString CurrentField() const { return grid.ColumnFieldName(grid.currentIndex().column()); }
    // Reads the codes of the first `rows` rows in the order shown. Some tests call it only for its
    // side effect of loading that many rows, so that a later index(2, 0) exists.
    QStringList Codes(int rows)
    {
        // The model loads rows on demand. The second condition ends the loop when the source holds
        // fewer rows than asked for.
        while (grid.model()->rowCount() < rows && grid.model()->canFetchMore({}))
            grid.model()->fetchMore({});
        QStringList codes;
        for (int row = 0; row < rows; ++row)
            codes << grid.model()->index(row, ColumnOf("CODICE")).data().toString();
        return codes;
    }
    // Gives the column's place in the present layout, or -1 if no column shows the field. Ask
    // again after a move or a reopening, as the place may have changed.
    int ColumnOf(const QString& field)
    {
        for (int i = 0; i < grid.ColumnCount(); ++i)
            if (grid.ColumnFieldName(i) == field)
                return i;
        return -1;
    }
};

// Gives each test the same four customers and helpers to write and read layout rows of project 3.
// The database, its transaction and Exec come from the base class, so its SetUp has to run before
// the inserts.
class RIVAvodTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        CompanyDatabaseTest::SetUp();
        // C02 goes in before C01, so a list reading C01, C02, C03, C04 owes that to its ORDER BY
        // and not to insertion order. C02 and C04 share the name Bianchi, which gives a sort on
        // RAGSOC a tie.
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP) VALUES ('C02', 'Bianchi', 'Roma', 'RM', '00100')");
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP) VALUES ('C01', 'Rossi', 'Milano', 'MI', '20100')");
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP) VALUES ('C03', 'Verdi', 'Torino', 'TO', '10100')");
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA, PROVINCIA, CAP) VALUES ('C04', 'Bianchi', 'Bari', 'BA', '70100')");
    }
    // Returns one list per column, by position. Tests index it by the SELECT's order: 0 field, 1
    // position, 2 width, 3 title, 4 sort, 5 visible, 6 origin. A NULL comes back as the text
    // "<null>".
    QList<QStringList> Layout(int situation = 5, int user = 1)
    {
        return RowsOn(dbPath, QString("SELECT NOMECAMPO, POSIZIONE, LARGHEZZA, NOMECOLONNA, ORDINAMENTO, VISIBILE, ORIGINE"
                                      " FROM STOASP1 WHERE CODICEPROGETTO = 3 AND CODICESITUAZIONE = %1 AND CODICEUTENTE = %2"
                                      " ORDER BY POSIZIONE").arg(situation).arg(user));
    }
    // Writes one layout row for situation 5, to be called before the list that should find it
    // opens. `order` is pasted as SQL, so "NULL" stores a null and "10" a number. `title` lands
    // between single quotes and must not contain one.
    void Store(const QString& field, int position, int width, const QString& title, const QString& order = "NULL",
        int visible = 1, int colour = 0, int user = 1)
    {
        // The table takes width before position, the reverse of this method's parameters. Both %2
        // markers receive the field, so the origin becomes for example CLIENTI.RAGSOC.
        Exec(QString("INSERT INTO STOASP1 VALUES (3, 5, %1, '%2', %3, %4, '%5', %6, %7, %8, 'CLIENTI.%2')")
                 .arg(user).arg(field).arg(width).arg(position).arg(title, order).arg(visible).arg(colour));
    }
};

// CAP is the column without a stored row. The grid appends it after the stored positions 0 to 3,
// so it is saved at 4.
TEST_F(RIVAvodTest, AStoredLayoutOfFourRowsIsRewrittenWithTheFiveColumns)
{
    Store("CODICE", 0, 70, "Codice");
    Store("RAGSOC", 1, 150, "Ragione sociale");
    Store("CITTA", 2, 90, "Città");
    Store("PROVINCIA", 3, 30, "Pr.");
    ListaClienti lista(db.get(), tr.get(), 1);
    EXPECT_EQ(lista.grid.ColumnTitle(1), "Ragione sociale");
    EXPECT_EQ(lista.grid.columnWidth(1), 150);
    // Saved by hand because the list is still open; its own save would come only at the end of the
    // test, after the checks.
    lista.grid.SalvaAspettoGriglia();
    const QList<QStringList> rows = Layout();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1], QStringList({"RAGSOC", "1", "150", "Ragione sociale", "<null>", "1", "CLIENTI.RAGSOC"}));
    EXPECT_EQ(rows[4].mid(0, 2), QStringList({"CAP", "4"}));
    EXPECT_EQ(rows[4][3], "CAP") << "a new column keeps its field name as title";
}

// A form's default layout puts what the list is for first, under titles a
// person reads, wide enough for them; a layout the user saved wins.
TEST_F(RIVAvodTest, TheFormsDefaultLayoutComesFirstAndASavedOneWins)
{
    // RAGSOC has no width, so the grid must find one that fits its title; CITTA asks for exactly
    // 120. Fields not named here follow in the query's order, which makes CODICE the third column.
    const std::vector<TRIVAvod::ColonnaPredefinita> predefinito {{"RAGSOC", "Ragione sociale"}, {"CITTA", "Città", 120}};
    {
        // The inner scope closes this list, which stores a layout for user 1. The second half uses
        // user 2, whose only rows are the ones inserted there.
        ListaClienti lista(db.get(), tr.get(), 1, 5, 3, predefinito);
        TRIVAvod& grid = lista.grid;
        EXPECT_EQ(grid.ColumnFieldName(0), "RAGSOC");
        EXPECT_EQ(grid.ColumnFieldName(1), "CITTA");
        EXPECT_EQ(grid.ColumnFieldName(2), "CODICE");
        EXPECT_EQ(grid.ColumnTitle(0), "Ragione sociale");
        EXPECT_EQ(grid.ColumnTitle(2), "CODICE");
        EXPECT_GT(grid.columnWidth(0), grid.fontMetrics().horizontalAdvance("Ragione sociale"));
        EXPECT_EQ(grid.columnWidth(1), 120);
        // The other columns are titled by their field's name in capitals,
        // wider than as many digits.
        for (int i = 2; i < grid.ColumnCount(); ++i)
            EXPECT_GE(grid.columnWidth(i), grid.horizontalHeader()->sectionSizeHint(i)) << grid.ColumnTitle(i).toStdString();
    }
    // CODICE first and RAGSOC third contradict the default, which wants RAGSOC first, so the
    // checks can tell which of the two layouts was used.
    Store("CODICE", 0, 70, "Codice", "NULL", 1, 0, 2);
    Store("CAP", 1, 50, "CAP", "NULL", 1, 0, 2);
    Store("RAGSOC", 2, 150, "Nome", "NULL", 1, 0, 2);
    ListaClienti lista(db.get(), tr.get(), 2, 5, 3, predefinito);
    EXPECT_EQ(lista.grid.ColumnFieldName(0), "CODICE");
    EXPECT_EQ(lista.grid.ColumnFieldName(2), "RAGSOC");
    EXPECT_EQ(lista.grid.ColumnTitle(2), "Nome");
}

TEST_F(RIVAvodTest, StoredOrderWidthsTitlesColoursAndVisibilityAreApplied)
{
    Store("RAGSOC", 0, 160, "Nome");
    Store("CODICE", 1, 75, "Cod.", "NULL", 1, 0x0000FF);
    Store("CITTA", 2, 90, "Città", "NULL", 0);
    Store("PROVINCIA", 3, 30, "Pr.");
    Store("CAP", 4, 50, "CAP");
    ListaClienti lista(db.get(), tr.get(), 1);
    TRIVAvod& grid = lista.grid;
    EXPECT_EQ(grid.ColumnFieldName(0), "RAGSOC");
    EXPECT_EQ(grid.ColumnFieldName(1), "CODICE");
    EXPECT_EQ(grid.columnWidth(0), 160);
    EXPECT_EQ(grid.ColumnTitle(1), "Cod.");
    EXPECT_EQ(grid.ColumnColor(1), 0x0000FF);
    EXPECT_EQ(grid.ColumnColor(0), 0) << "0 shows the grid's own colour";
    EXPECT_TRUE(grid.isColumnHidden(2));

    // A new title alone is not a change of layout; moving a column is.
    Exec("UPDATE STOASP1 SET NOMECOLONNA = 'Altro titolo' WHERE NOMECAMPO = 'RAGSOC'");
    // The stored title was just changed behind the grid's back and the grid's own title now
    // differs from both. If this save wrote anything, "Altro titolo" would be gone, so its
    // survival shows that no row was rewritten.
    grid.SetColumnTitle(0, "Titolo della griglia");
    grid.SalvaAspettoGriglia();
    EXPECT_EQ(Layout()[0][3], "Altro titolo");
    // The order goes from RAGSOC, CODICE, CITTA, PROVINCIA, CAP to CODICE, CITTA, PROVINCIA,
    // RAGSOC, CAP. The hidden CITTA is now at position 1, which is why its flag is read from
    // rows[1] below.
    grid.horizontalHeader()->moveSection(0, 3); // the user drags the column
    EXPECT_EQ(grid.ColumnFieldName(3), "RAGSOC");
    EXPECT_EQ(grid.columnWidth(3), 160) << "the width moves with the column";
    grid.SalvaAspettoGriglia();
    const QList<QStringList> rows = Layout();
    // Once a move makes the save write, the title changed earlier goes along with it.
    EXPECT_EQ(rows[3].mid(0, 4), QStringList({"RAGSOC", "3", "160", "Titolo della griglia"}));
    EXPECT_EQ(rows[1][5], "0") << "hidden stays hidden";
}

TEST_F(RIVAvodTest, TitleDoubleClicksSortOnOneColumnThenOnSeveral)
{
    ListaClienti lista(db.get(), tr.get(), 1);
    EXPECT_TRUE(lista.query.SQL().contains("ORDER BY CLIENTI.CODICE")) << "no saved sort: the primary key";
    EXPECT_EQ(lista.Codes(4), QStringList({"C01", "C02", "C03", "C04"}));

    lista.ClickTitle(lista.ColumnOf("CODICE"));
    // SQL() is a list of lines and contains() compares whole lines, so this does not match a line
    // ending in DESC. The first double click makes ascending CODICE an explicit sort; the next
    // ones on the same title turn it round.
    EXPECT_TRUE(lista.query.SQL().contains("ORDER BY CLIENTI.CODICE"));
    lista.ClickTitle(lista.ColumnOf("CODICE"));
    EXPECT_TRUE(lista.query.SQL().contains("ORDER BY CLIENTI.CODICE DESC"));
    EXPECT_EQ(lista.Codes(4), QStringList({"C04", "C03", "C02", "C01"}));
    // Row 0 is CODICE and element 4 its sort: 1 is ascending, 2 descending, null unsorted. Sorting
    // on RAGSOC later clears CODICE and puts 1 on row 1.
    EXPECT_EQ(Layout()[0][4], "2");
    lista.ClickTitle(lista.ColumnOf("CODICE"));
    EXPECT_EQ(Layout()[0][4], "1");
    lista.ClickTitle(lista.ColumnOf("RAGSOC"));
    EXPECT_TRUE(lista.query.SQL().contains("ORDER BY CLIENTI.RAGSOC"));
    EXPECT_EQ(Layout()[0][4], "<null>");
    EXPECT_EQ(Layout()[1][4], "1");

}

TEST_F(RIVAvodTest, CtrlDoubleClicksSortOnSeveralColumns)
{
    ListaClienti lista(db.get(), tr.get(), 1);
    // Three Ctrl double clicks: CODICE ascending in first place, RAGSOC ascending in second, then
    // RAGSOC again, which turns to descending but keeps its place.
    lista.ClickTitle(lista.ColumnOf("CODICE"), Qt::ControlModifier);
    lista.ClickTitle(lista.ColumnOf("RAGSOC"), Qt::ControlModifier);
    lista.ClickTitle(lista.ColumnOf("RAGSOC"), Qt::ControlModifier);
    EXPECT_EQ(lista.grid.ModoOrdinamento, 2);
    const QStringList sql = lista.query.SQL();
    const int orderBy = sql.indexOf("ORDER BY CLIENTI.CODICE");
    ASSERT_GE(orderBy, 0) << sql.join('|').toStdString();
    EXPECT_EQ(sql.value(orderBy + 1), ",CLIENTI.RAGSOC DESC");
    // The codes are unique, so the second sort column has no ties to decide and the rows stay in
    // code order.
    EXPECT_EQ(lista.Codes(4), QStringList({"C01", "C02", "C03", "C04"}));
    const QList<QStringList> rows = Layout();
    // With several sort columns the stored number is the place times ten, negative when
    // descending: 10 is first ascending, -20 second descending. A single sort is stored as plain 1
    // or 2.
    EXPECT_EQ(rows[0][4], "10");
    EXPECT_EQ(rows[1][4], "-20");
    EXPECT_EQ(lista.grid.TitleColor(0), 255) << "first sort column in the sort colour";
    EXPECT_EQ(lista.grid.TitleColor(1), TRIVAvod::ColoreSecondaColonna);

    // A plain double click on the first column, ascending, makes it a single descending sort.
    lista.ClickTitle(lista.ColumnOf("CODICE"));
    EXPECT_EQ(lista.grid.ModoOrdinamento, 1);
    EXPECT_TRUE(lista.query.SQL().contains("ORDER BY CLIENTI.CODICE DESC"));
    // -1 means the title carries no colour of its own; RAGSOC loses its mark when the sort goes
    // back to one column.
    EXPECT_EQ(lista.grid.TitleColor(1), -1);
}

TEST_F(RIVAvodTest, SavedSortsDecideTheOrderAtOpening)
{
    // `ragsoc` and `codice` are SQL texts for the stored sort of each column; the two flags go to
    // OrderBy and OrdinaPerChiavePrimaria.
    struct Case {
        const char* name;
        QString ragsoc, codice;
        bool orderBy, primaryKey;
        QStringList expected; // order lines
    };
    // The key fills in where the saved sort leaves room. With nothing saved it is the whole order;
    // after a single sort on RAGSOC it follows as a second line to settle ties; in "several"
    // CODICE is already a sort column and is not added again. With OrderBy off, even a saved 2
    // adds no line.
    const std::vector<Case> cases = {
        {"no sort", "NULL", "NULL", true, true, {"ORDER BY CLIENTI.CODICE"}},
        {"no sort, no key order", "NULL", "NULL", true, false, {}},
        {"OrderBy off", "2", "NULL", false, true, {}},
        {"single descending, ties in key order", "2", "NULL", true, true, {"ORDER BY CLIENTI.RAGSOC DESC", ",CLIENTI.CODICE"}},
        {"several", "10", "-20", true, true, {"ORDER BY CLIENTI.RAGSOC", ",CLIENTI.CODICE DESC"}},
    };
    for (const Case& c : cases) {
        Exec("DELETE FROM STOASP1");
        Store("CODICE", 0, 70, "Codice", c.codice);
        Store("RAGSOC", 1, 150, "Ragione sociale", c.ragsoc);
        QueryDataSet query(db.get(), tr.get());
        TRIVAvod grid;
        // Unlike ListaClienti, this handler does not call CaricaAspettoGriglia, and nothing is
        // saved on closing. The expected order lines must appear without the form asking for the
        // layout.
        query.BeforeOpen = [&](DataSet&) {
            query.SetSQL({"SELECT CODICE, RAGSOC FROM CLIENTI"});
            grid.SQLIniziale = query.SQL();
        };
        grid.CodiceProgetto = 3;
        grid.SetSituazione(5);
        grid.Utente = 1;
        grid.NomeTabella = "CLIENTI";
        grid.OrderBy = c.orderBy;
        grid.OrdinaPerChiavePrimaria = c.primaryKey;
        grid.SetSorgenteDati(&query);
        query.Open();
        EXPECT_EQ(query.SQL().mid(1), c.expected) << c.name;
        query.Close();
    }
}

// Lists open and move to records naming their query's first column, often
// the key, which a layout may hide or put far right: the cell stays in the
// first column the layout shows, or in the one the user moved to while it
// is shown, and the list stays scrolled on what the user reads.
TEST_F(RIVAvodTest, TheCurrentCellStaysInTheFirstShownColumnOrInTheUsersOne)
{
    struct Caso {
        const char* nome;
        int posizioneChiave;
        int chiaveVisibile;
    };
    for (const Caso& caso : {Caso {"key hidden, first", 0, 0}, Caso {"key shown, last and off screen", 4, 1}}) {
        SCOPED_TRACE(caso.nome);
        // The previous case's list saved its layout when it closed; its rows would clash with the
        // ones stored now.
        Exec("DELETE FROM STOASP1");
        int posizione = 0;
        for (const char* campo : {"RAGSOC", "CITTA", "PROVINCIA", "CAP"}) {
            // Leaves the key's position free. With the key at 0 the other fields take 1, 2, 3, 4;
            // with the key at 4 they take 0, 1, 2, 3 and the skip never happens. Five columns of
            // 200 make 1000 in a grid 640 wide, so a key at position 4 starts at 800, out of view.
            if (posizione == caso.posizioneChiave)
                ++posizione;
            Store(campo, posizione++, 200, campo);
        }
        Store("CODICE", caso.posizioneChiave, 200, "Codice", "NULL", caso.chiaveVisibile);
        ListaClienti lista(db.get(), tr.get(), 1, 5, 3, {}, true);
        TRIVAvod& grid = lista.grid;
        // A full round trip: closing saves the layout and opening loads it again, then puts the
        // list back on its first row.
        const auto riapri = [&] {
            lista.query.Close();
            lista.query.Open();
        };
        ASSERT_TRUE(grid.currentIndex().isValid());
        EXPECT_EQ(lista.CurrentField(), "RAGSOC");
        EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
        riapri();
        EXPECT_EQ(lista.CurrentField(), "RAGSOC");
        EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
        // Only loads the rows, so that the move to row 2 finds one.
        lista.Codes(4);
        grid.setCurrentIndex(grid.model()->index(2, 0)); // a form moving to a record
        EXPECT_EQ(grid.currentIndex().row(), 2);
        EXPECT_EQ(lista.CurrentField(), "RAGSOC");

        // The user's column stays while it is shown.
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Right);
        EXPECT_EQ(lista.CurrentField(), "CITTA");
        riapri();
        EXPECT_EQ(lista.CurrentField(), "CITTA");
        lista.Codes(4);
        grid.setCurrentIndex(grid.model()->index(3, 0));
        EXPECT_EQ(lista.CurrentField(), "CITTA");
        // Hiding the very column the user had chosen leaves the cell nowhere to stay, so it falls
        // back to the first shown one, RAGSOC.
        grid.SetColumnVisible(lista.ColumnOf("CITTA"), false);
        EXPECT_EQ(lista.CurrentField(), "RAGSOC");
        lista.ClickCell(1, lista.ColumnOf("CAP"));
        EXPECT_EQ(lista.CurrentField(), "CAP");

        // Sorting takes the cell to the column whose title was clicked.
        lista.ClickTitle(lista.ColumnOf("PROVINCIA"));
        EXPECT_EQ(lista.CurrentField(), "PROVINCIA");
        riapri();
        EXPECT_EQ(lista.CurrentField(), "PROVINCIA");
    }
}

TEST_F(RIVAvodTest, F9HalvesTheCurrentColumn)
{
    ListaClienti lista(db.get(), tr.get(), 1);
    // The view reads its first rows by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista.grid.model()->rowCount() == 4; }, 30000));
    // An odd width shows the rounding: 75 / 2 is 37 in whole numbers. The click on column 1 makes
    // it the current one, which is the one F9 acts on.
    lista.grid.setColumnWidth(1, 75);
    lista.ClickCell(0, 1);
    lista.grid.setFocus();
    QTest::keyClick(&lista.grid, Qt::Key_F9);
    EXPECT_EQ(lista.grid.columnWidth(1), 37);
}

TEST_F(RIVAvodTest, PopupItemsFollowTheKindOfSource)
{
    struct Item {
        bool enabled, visible;
        bool operator==(const Item&) const = default;
    };
    // Reads the menu's state without showing it. The signal is emitted by hand because the items
    // are brought up to date when the menu is about to show; separators are left out, having no
    // text to serve as a key.
    auto items = [](TRIVAvod& grid) {
        std::map<QString, Item> state;
        emit grid.PopupMenu()->aboutToShow();
        for (QAction* action : grid.PopupMenu()->actions())
            if (!action->isSeparator())
                state[action->text()] = {action->isEnabled(), action->isVisible()};
        return state;
    };

    // A query whose table is written without quotes and no NomeTabella: no query tool, no print.
    QueryDataSet query(db.get(), tr.get());
    query.SetSQL({"SELECT CODICE FROM CLIENTI"});
    QMenu formMenu;
    formMenu.addAction("Nuovo cliente");
    QStringList calls;
    // Connected before the grid is built on this menu. Qt calls the receivers of a signal in the
    // order they were connected, so the form's handler gets its turn ahead of the grid's.
    QObject::connect(&formMenu, &QMenu::aboutToShow, [&] { calls << "form"; });
    {
        TRIVAvod grid(nullptr, &formMenu);
        QObject::connect(&formMenu, &QMenu::aboutToShow, [&] { calls << QString::number(grid.VoceStampa()->isEnabled()); });
        grid.SQLIniziale = query.SQL();
        grid.SetSorgenteDati(&query);
        // The grid adds to the menu it is given instead of replacing it: 1 + 1 + 6 = 8.
        EXPECT_EQ(formMenu.actions().size(), 8) << "the form's item, a separator and the grid's six";
        auto closed = items(grid);
        EXPECT_FALSE(closed["Query"].enabled);
        EXPECT_TRUE(closed["Ricerca su campo Corrente"].enabled);
        query.Open();
        auto open = items(grid);
        EXPECT_FALSE(open["Query"].enabled);
        EXPECT_TRUE(open["Dimezza larghezza colonna"].enabled);
        EXPECT_TRUE(open["Stampa"].visible);
        EXPECT_FALSE(open["Stampa"].enabled);
        // Only the grid's starting SQL changes, the open query does not. A table name in double
        // quotes is enough to enable the query tool while NomeTabella is still empty; printing
        // waits for NomeTabella.
        grid.SQLIniziale = QStringList{"SELECT CODICE FROM \"CLIENTI\""};
        EXPECT_TRUE(items(grid)["Query"].enabled);
        grid.AbilitaRicerca = false;
        EXPECT_FALSE(items(grid)["Ricerca su campo Corrente"].enabled);
        grid.NomeTabella = "CLIENTI";
        EXPECT_TRUE(items(grid)["Stampa"].enabled);
        EXPECT_EQ(calls.first(), "form") << "the form's own handler runs first";
        query.Close();
    }

    // For in-memory and table sources the print item is hidden, not just disabled as for a query
    // without NomeTabella.
    MemoryDataSet memory;
    memory.AddField("CODICE", FieldType::String, 10);
    TRIVAvod memoryGrid;
    memoryGrid.SetSorgenteDati(&memory);
    memory.Open();
    auto memoryItems = items(memoryGrid);
    EXPECT_FALSE(memoryItems["Query"].enabled);
    EXPECT_FALSE(memoryItems["Stampa"].visible);
    EXPECT_TRUE(memoryItems["Personalizza Griglia"].enabled);
    EXPECT_EQ(memoryGrid.TipoTabella, 2);

    TableDataSet table(db.get(), tr.get());
    table.SetTableName("CLIENTI");
    TRIVAvod tableGrid;
    tableGrid.SetSorgenteDati(&table);
    table.Open();
    auto tableItems = items(tableGrid);
    EXPECT_TRUE(tableItems["Query"].enabled);
    EXPECT_FALSE(tableItems["Stampa"].visible);
    EXPECT_EQ(tableGrid.TipoTabella, 1);
    // Split at the semicolons so that CODICE must be a whole entry and not part of a longer field
    // name.
    EXPECT_TRUE(tableGrid.CampiIndicizzati.split(';').contains("CODICE")) << "indexes from the catalogue";
    table.Close();
}

TEST_F(RIVAvodTest, EachUserSeesHisOwnLayoutAfterReopening)
{
    {
        ListaClienti mario(db.get(), tr.get(), 1);
        // RAGSOC moves to the front first, so the width set on column 0 is RAGSOC's. Closing at
        // the end of the scope stores both.
        mario.grid.MoveColumn(1, 0);
        mario.grid.setColumnWidth(0, 210);
    }
    {
        ListaClienti anna(db.get(), tr.get(), 2);
        anna.grid.setColumnWidth(0, 44);
    }
    ListaClienti mario(db.get(), tr.get(), 1);
    EXPECT_EQ(mario.grid.ColumnFieldName(0), "RAGSOC");
    EXPECT_EQ(mario.grid.columnWidth(0), 210);
    ListaClienti anna(db.get(), tr.get(), 2);
    EXPECT_EQ(anna.grid.ColumnFieldName(0), "CODICE");
    EXPECT_EQ(anna.grid.columnWidth(0), 44);

    // Both users have stored rows by now, yet the answer is only 1: the grid's own user is left
    // out, as there is no point in copying from oneself.
    EXPECT_EQ(anna.grid.UtentiConAspetto(), QList<int>({1}));
    ScriptedDialogs dialogs;
    ASSERT_TRUE(anna.grid.CopiaAspettoDa(1));
    EXPECT_EQ(anna.grid.ColumnFieldName(0), "RAGSOC");
    EXPECT_EQ(anna.grid.columnWidth(0), 210);
}

TEST_F(RIVAvodTest, AFailingCopyLeavesTheUsersLayoutAsItWas)
{
    // The widths tell the layouts apart: 70 is the user's own, 99 the one a successful copy would
    // bring.
    Store("CODICE", 0, 70, "Codice", "NULL", 1, 0, 2);
    Store("CODICE", 0, 99, "Codice", "NULL", 1, 0, 1);
    ListaClienti anna(db.get(), tr.get(), 2);
    // Another session holds anna's row.
    Transaction other(db.get());
    other.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Query hold(db.get(), &other);
    // Sets the width to itself: no value changes, but in Firebird the uncommitted update keeps the
    // row from being changed by others until this transaction ends.
    hold.SetSQL("UPDATE STOASP1 SET LARGHEZZA = LARGHEZZA WHERE CODICEUTENTE = 2");
    hold.ExecQuery();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Fallito azzeramento aspetto griglia:\r", MessageKind::Error);
    EXPECT_FALSE(anna.grid.CopiaAspettoDa(1));
    // The flag has to come down after a failure as well; left up, it would stop BeforeClose from
    // saving the layout.
    EXPECT_FALSE(anna.grid.ModificaAspettoInCorso);
    // Ended before the stored row is read and before the list closes, since closing saves to the
    // same rows. The value() calls below give an empty text instead of failing when there is no
    // row.
    other.Rollback();
    EXPECT_EQ(Layout(5, 2).value(0).value(2), "70");
}

TEST_F(RIVAvodTest, DisabilitaMemPosGriglieKeepsTheSessionsChangesApart)
{
    Store("CODICE", 0, 80, "Codice");
    Exec("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (1, 'DisabilitaMemPosGriglie', '1', 1)");
    {
        ListaClienti lista(db.get(), tr.get(), 1);
        EXPECT_TRUE(lista.grid.DisabilitaMemPosGriglie);
        // The situation used for storing is the list's own with its sign turned, 5 to -5, while
        // Situazione() keeps answering 5.
        EXPECT_EQ(lista.grid.SituazioneMemorizzata(), -5);
        EXPECT_EQ(lista.grid.Situazione(), 5);
        // Only CODICE was stored under 5, but opening writes the five columns of the grid under
        // -5.
        EXPECT_EQ(Layout(-5).size(), 5) << "saved at once under the negative code";
        lista.grid.setColumnWidth(0, 300);
    }
    // The width of 300 was written under -5 when the inner scope closed the list. The next list
    // starts again from the row under 5 and so shows 80.
    EXPECT_EQ(Layout(-5).value(0).value(2), "300");
    EXPECT_EQ(Layout(5).size(), 1) << "the layout the next opening starts from is untouched";
    ListaClienti again(db.get(), tr.get(), 1);
    EXPECT_EQ(again.grid.columnWidth(0), 80);

    // Another user, without the switch, saves under the positive code.
    ListaClienti anna(db.get(), tr.get(), 2);
    EXPECT_FALSE(anna.grid.DisabilitaMemPosGriglie);
    EXPECT_EQ(anna.grid.SituazioneMemorizzata(), 5);
}

TEST_F(RIVAvodTest, SettingsColoursAndRefusedColumnsOfLargeTables)
{
    ScriptedDialogs dialogs;
    {
        ListaClienti lista(db.get(), tr.get(), 1);
        EXPECT_EQ(lista.grid.ColoreCampiIndic, 65535);
        EXPECT_EQ(lista.grid.ColoreCampoOrd, 255);
        EXPECT_TRUE(lista.grid.AbilitaTimerRic);
        EXPECT_FALSE(lista.grid.AbilitaRicF5Sempre);
        EXPECT_EQ(lista.grid.ColoreRecordSelezionato(), -2147483647);
    }
    // Inserted after the first list has shown the values that hold without a row, and before the
    // second opens to pick these up. No value in the row is 255, so the sort colour checked below
    // is still the default one.
    Exec("INSERT INTO SETGRID VALUES (1, 3, 0, 3355443, 0, 0, 0)");
    ListaClienti lista(db.get(), tr.get(), 1);
    EXPECT_EQ(lista.grid.ColoreCampiIndic, 3355443);
    EXPECT_EQ(lista.grid.ColoreCampoOrd, 255);
    EXPECT_FALSE(lista.grid.AbilitaTimerRic);

    // Neither value was there at the first opening, hence the close and reopen. The space after
    // the semicolon is deliberate input: RAGSOC must still count as indexed.
    lista.grid.TabellaPiccola = false;
    lista.grid.CampiIndicizzati = "CODICE; RAGSOC";
    lista.query.Close();
    lista.query.Open();
    EXPECT_EQ(lista.grid.TitleColor(1), 3355443) << "indexed titles";
    EXPECT_EQ(lista.grid.TitleColor(2), -1);
    // Announced before the click that causes it. CITTA, column 2, is not among the indexed fields,
    // so the sort is refused and Ordinamento stays empty.
    dialogs.ExpectMessage("Attenzione: Non è possibile eseguire la ricerca su un campo non indicizzato di una tabella di grandi dimensioni");
    lista.ClickTitle(2);
    EXPECT_TRUE(lista.grid.Ordinamento.Campo.isEmpty());
    lista.ClickTitle(1);
    EXPECT_EQ(lista.grid.Ordinamento.Campo, "RAGSOC");
    // RAGSOC is both indexed and sorted, and the sort colour wins; CODICE, only indexed, keeps the
    // index colour.
    EXPECT_EQ(lista.grid.TitleColor(1), 255);
    EXPECT_EQ(lista.grid.TitleColor(0), 3355443);
}

TEST_F(RIVAvodTest, SearchDialogPlaceIsKeptPerUser)
{
    ListaClienti lista(db.get(), tr.get(), 1);
    TPosizioneRicerca place;
    // With nothing stored yet the answer is false. The two saves that follow differ only in x, and
    // the count of 1 at the end shows that the second replaced the first instead of adding a row.
    EXPECT_FALSE(lista.grid.CaricaPosizioneRicerca(place));
    lista.grid.SalvaPosizioneRicerca({QPoint(120, 80), 2, false, 0});
    lista.grid.SalvaPosizioneRicerca({QPoint(130, 80), 2, false, 0});
    ASSERT_TRUE(lista.grid.CaricaPosizioneRicerca(place));
    EXPECT_EQ(place.Posizione, QPoint(130, 80));
    EXPECT_EQ(place.TipoRicerca, 2);
    EXPECT_FALSE(place.Upper);
    EXPECT_EQ(place.Ordinamento, 0);
    EXPECT_EQ(RowsOn(dbPath, "SELECT COUNT(*) FROM STOPOS1").value(0).value(0), "1");
}

TEST_F(RIVAvodTest, F8OpensTheRegisteredQueryToolOnTheBaseTable)
{
    ListaClienti lista(db.get(), tr.get(), 4);
    lista.grid.BinDir = "/opt/erp";
    lista.grid.SezioneIni = "ACME";
    {
        // No tool is registered yet, so F8 has only a message to show. The scope ends the scripted
        // dialogs before the second attempt.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Il query tool non è disponibile");
        lista.grid.setFocus();
        QTest::keyClick(&lista.grid, Qt::Key_F8);
    }
    QString seen;
    // The registration is shared beyond this grid and the function refers to the local `seen`, so
    // it must be cleared before the test returns.
    ServiziGriglia().ApriQueryToolUtente = [&](TableDataSet& table, Database&, const QString& binDir, const QString&,
                                               const QString& section, bool option, const QString&, int user) {
        seen = QString("%1 %2 %3 %4 %5 %6").arg(table.TableName(), QString::number(table.Active()), binDir, section)
                   .arg(option).arg(user);
    };
    QTest::keyClick(&lista.grid, Qt::Key_F8);
    ServiziGriglia().ApriQueryToolUtente = nullptr;
    // In order: table name, 1 for a table handed over already open, folder, section, option off,
    // user 4.
    EXPECT_EQ(seen, "CLIENTI 1 /opt/erp ACME 0 4");
}

TEST_F(RIVAvodTest, SortColumnsLiveInAGrowableList)
{
    // One grid costs what its columns need, not a fixed megabyte.
    EXPECT_LT(sizeof(TRIVAvod), 2048u);
    MemoryDataSet memory;
    for (int i = 0; i < 40; ++i)
        memory.AddField(QString("F%1").arg(i), FieldType::Integer);
    memory.AppendRecord({});
    TRIVAvod grid;
    grid.SetSorgenteDati(&memory);
    memory.Open();
    // Mode 2 is sorting on several columns, and `true` stands for the Ctrl key. Each of the 40
    // calls adds one entry; the 41st, on column 3, finds its entry and turns it from ascending to
    // descending (2).
    grid.ModoOrdinamento = 2;
    for (int i = 0; i < 40; ++i)
        grid.DblClickTitolo(i, true);
    EXPECT_EQ(grid.Ordinamenti.size(), 40u);
    grid.DblClickTitolo(3, true);
    EXPECT_EQ(grid.Ordinamenti.size(), 40u) << "never more entries than columns";
    EXPECT_EQ(grid.Ordinamenti[3].Direzione, 2);
}

// The headers' size as Qt's own header measures it section by section, over
// lists of as many columns and rows as it measures in full: one title taller
// than the rest anywhere, columns hidden, row numbers of one to three digits.
TEST_F(RIVAvodTest, TheHeadersAreAsLargeAsTheirLargestSection)
{
    struct Caso {
        int colonne, righe, titoloAlto; // -1: every title one line
        std::vector<int> nascoste;
    };
    // 9 and 10 rows, then 99 and 100, sit on either side of a further digit in the row numbers. In
    // {7, 99, 3, {3}} and {200, 5, 199, {199}} the tall title belongs to the hidden column, so it
    // must not add to the height.
    const Caso casi[] = {
        {1, 0, -1, {}}, {1, 1, 0, {}}, {7, 9, -1, {}}, {7, 10, 6, {}}, {7, 99, 3, {3}},
        {150, 100, 149, {0, 1}}, {150, 150, 75, {}}, {200, 5, 199, {199}},
    };
    for (const Caso& caso : casi) {
        const std::string nome = std::to_string(caso.colonne) + " columns, " + std::to_string(caso.righe) + " rows, title "
            + std::to_string(caso.titoloAlto);
        MemoryDataSet memory;
        for (int i = 0; i < caso.colonne; ++i)
            memory.AddField(QString("CAMPO%1").arg(i), FieldType::Integer);
        for (int i = 0; i < caso.righe; ++i)
            memory.AppendRecord({});
        TRIVAvod grid;
        grid.SetSorgenteDati(&memory);
        memory.Open();
        // Loads all the rows first: the width of the row header depends on the longest row number.
        while (grid.model()->canFetchMore({}))
            grid.model()->fetchMore({});
        if (caso.titoloAlto >= 0)
            grid.SetColumnTitle(caso.titoloAlto, "Titolo\nsu tre\nrighe");
        for (int colonna : caso.nascoste)
            grid.SetColumnVisible(colonna, false);
        for (QHeaderView* header : {grid.horizontalHeader(), grid.verticalHeader()}) {
            if (header->count() == 0)
                continue; // no section to measure: Qt's own answer
            // A plain Qt header over the same model serves as the yardstick. Font and hidden
            // sections are copied because both affect the size.
            QHeaderView qt(header->orientation());
            qt.setFont(header->font());
            qt.setModel(grid.model());
            for (int sezione = 0; sezione < header->count(); ++sezione)
                qt.setSectionHidden(sezione, header->isSectionHidden(sezione));
            // Only the size across the header is compared: height for the titles, width for the
            // row numbers.
            if (header->orientation() == Qt::Horizontal)
                EXPECT_EQ(header->sizeHint().height(), qt.sizeHint().height()) << nome;
            else
                EXPECT_EQ(header->sizeHint().width(), qt.sizeHint().width()) << nome;
        }
    }
}

TEST_F(RIVAvodTest, Screenshot)
{
    ListaClienti lista(db.get(), tr.get(), 1);
    // The grid had already opened with its first settings, so it is reopened to colour the indexed
    // title.
    lista.grid.CampiIndicizzati = "CODICE";
    lista.query.Close();
    lista.query.Open();
    lista.ClickTitle(lista.ColumnOf("RAGSOC"));
    lista.grid.SetColumnTitle(1, "Ragione sociale");
    lista.grid.SetColumnColor(3, 0xE0FFE0);
    // The rows arrive through the event loop; without the wait the picture could show an empty
    // grid.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lista.grid.model()->rowCount() > 0; }, 30000));
    const QString folder = BuildFolder() + "/screens";
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(folder);
    EXPECT_TRUE(lista.grid.grab().save(folder + "/TRIVAvod.png"));
}

}

namespace {

TEST_F(RIVAvodTest, ATitleWiderThanItsColumnShowsItsBeginning)
{
    Exec("CREATE TABLE ORDINIPROVA (NUMEROORDINE INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(20))");
    Exec("INSERT INTO ORDINIPROVA VALUES (77, 'prova')");
    QueryDataSet query(db.get(), tr.get());
    query.SetSQL({"SELECT NUMEROORDINE, NOTE FROM ORDINIPROVA"});
    TRIVAvod grid;
    grid.SetSorgenteDati(&query);
    query.Open();
    grid.SetColumnWidth(0, 40);
    grid.resize(300, 120);
    grid.show();
    // With left alignment a title too long for its column, here NUMEROORDINE in 40 pixels, starts
    // at the column's edge and is cut at its end.
    EXPECT_EQ(grid.horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    const QString folder = BuildFolder() + "/screens";
    QDir().mkpath(folder);
    EXPECT_TRUE(grid.grab().save(folder + "/TRIVAvodTitoli.png"));
    query.Close();
}

TEST_F(RIVAvodTest, BackToTheBaseLayoutDropsTheStoredRows)
{
    Store("RAGSOC", 0, 160, "Nome");
    Store("CODICE", 1, 75, "Cod.");
    // Same project, situation and user as the list, so that this search dialog place belongs to
    // the layout being reset.
    Exec("INSERT INTO STOPOS1 (CodiceProgetto, CodiceSituazione, CodiceUtente, PosX) VALUES (3, 5, 1, 10)");
    ListaClienti lista(db.get(), tr.get(), 1);
    lista.grid.UltimaCondizione = "WHERE (CODICE >= :X)";
    // Goes back to the form's own columns and stores them at once. That leaves five rows titled by
    // field name, CODICE instead of "Cod.", and removes the dialog's stored place.
    lista.grid.AzzeraAspettoGriglia();
    EXPECT_EQ(lista.grid.ColumnFieldName(0), "CODICE");
    EXPECT_TRUE(lista.grid.UltimaCondizione.isEmpty());
    EXPECT_FALSE(lista.grid.ModificaAspettoInCorso);
    const QList<QStringList> rows = Layout();
    ASSERT_EQ(rows.size(), 5) << "the form's own columns, saved again";
    EXPECT_EQ(rows[0][3], "CODICE");
    EXPECT_EQ(RowsOn(dbPath, "SELECT COUNT(*) FROM STOPOS1").value(0).value(0), "0");
}

TEST_F(RIVAvodTest, InMemoryAndTableSourcesSortThemselves)
{
    MemoryDataSet memory;
    memory.AddField("CODICE", FieldType::String, 10);
    memory.AddField("NOME", FieldType::String, 10);
    memory.AppendRecord({"b", "Zeta"});
    memory.AppendRecord({"A", "Alfa"});
    memory.AppendRecord({"c", "Beta"});
    TRIVAvod grid;
    grid.SetSorgenteDati(&memory);
    memory.Open();
    // Ascending gives A, b, c and the second double click reverses it. The value is read from the
    // data set itself, which stands on its first record after each sort.
    grid.DblClickTitolo(0, false);
    EXPECT_EQ(memory.FieldText("CODICE"), "A") << "without letter case";
    grid.DblClickTitolo(0, false);
    EXPECT_EQ(memory.FieldText("CODICE"), "c");
    EXPECT_EQ(grid.TitleColor(0), TRIVAvod::CodiceDaColore(TRIVAvod::ColoreDaCodice(grid.ColoreCampoOrd)));

    TableDataSet table(db.get(), tr.get());
    table.SetTableName("CLIENTI");
    TRIVAvod tableGrid;
    tableGrid.CodiceProgetto = 3;
    tableGrid.SetSituazione(6);
    tableGrid.SetSorgenteDati(&table);
    table.Open();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: Non è possibile eseguire la ricerca su un campo non indicizzato");
    tableGrid.DblClickTitolo(2, false); // RAGSOC has no index
    // A table is sorted through its indexes. CODICE is the primary key, so the order goes to
    // IndexFieldNames and the first record is C01, although C02 was inserted first.
    tableGrid.DblClickTitolo(0, false);
    EXPECT_EQ(table.IndexFieldNames(), "CODICE");
    EXPECT_EQ(table.FieldText("CODICE"), "C01");
}

}

namespace {

TEST_F(RIVAvodTest, F8OnAnInMemorySourceCopiesItsRowsIntoTheScratchTable)
{
    Exec("CREATE TABLE APPOGGIO (CODICE VARCHAR(20), IMPORTO VARCHAR(20))");
    // A leftover row that must be gone when the tool opens; the expected list does not contain it.
    Exec("INSERT INTO APPOGGIO VALUES ('vecchio', '0')");
    MemoryDataSet memory;
    memory.AddField("CODICE", FieldType::String, 10);
    memory.AddField("IMPORTO", FieldType::Float);
    memory.AppendRecord({"A1", 2.5});
    memory.AppendRecord({"A2", 10.0});
    Transaction scratch(db.get());
    // Declared before the grid, which keeps only a pointer to it, so the table outlives the grid.
    TableDataSet appoggio(db.get(), &scratch);
    appoggio.SetTableName("APPOGGIO");
    TRIVAvod grid;
    grid.NomeTabella = "APPOGGIO";
    grid.TabellaAppoggio = &appoggio;
    grid.SetSorgenteDati(&memory);
    memory.Open();
    QStringList seen;
    ServiziGriglia().ApriQueryToolUtente = [&](TableDataSet& table, Database&, const QString&, const QString&,
                                               const QString&, bool, const QString&, int user) {
        // Runs in place of the tool and walks the table it receives, so it sees exactly what the
        // grid copied.
        for (table.First(); !table.Eof(); table.Next())
            seen << table.FieldText("CODICE") + '=' + table.FieldText("IMPORTO");
        seen << QString::number(user);
    };
    grid.ApriQuery();
    ServiziGriglia().ApriQueryToolUtente = nullptr;
    // IMPORTO is text in the scratch table: 2.5 arrives with a decimal comma as 2,5 and 10.0 as
    // 10. The closing 0 is the user, which was not set on this grid.
    EXPECT_EQ(seen, QStringList({"A1=2,5", "A2=10", "0"}));
}

// "Stampa" opens the grid's print options on the grid's own table.
TEST_F(RIVAvodTest, StampaOpensThePrintOptionsOfTheGrid)
{
    ListaClienti lista(db.get(), tr.get(), 1);
    ScriptedDialogs dialogs;
    QString titolo;
    // Answers the dialog in the user's place: it notes the title and cancels, so nothing is
    // printed.
    dialogs.HandleModal([&](QDialog& form) {
        titolo = form.windowTitle();
        return int(QDialog::Rejected);
    });
    // The menu is not shown here, so its items are updated by a direct call. Qt ignores trigger()
    // on a disabled action, hence the check that the item is enabled first.
    lista.grid.AggiornaMenuGriglia();
    ASSERT_TRUE(lista.grid.VoceStampa()->isEnabled());
    lista.grid.VoceStampa()->trigger();
    EXPECT_EQ(titolo, "Stampa CLIENTI");
}

} // namespace

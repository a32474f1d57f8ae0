/*
 * Drives the query form through clicks, keys and scripted dialogs, and checks what comes of it.
 * The fixture opens QT_MOV and shows the form on it; the helpers then work on two sides: the
 * definition rows in TabIntTmp, edited through the field list, and the answer grid filled when the
 * query runs. Dialog scripts and expected messages have to be registered before the click or key
 * that opens the dialog, in the order the windows appear. Tests that write definition rows
 * directly must call Reload before touching the field list, because its model keeps its own view
 * of them.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "query/QueryTestSupport.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/MemoryDataSet.h"
#include "query/editing/IBAGG.h"
#include "query/editing/ScrittureCondizione.h"
#include "query/form/IBLquery.h"
#include "query/form/ModelloDefinizione.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/Tastiera.h"

namespace {

// The query form on QT_MOV, driven with clicks and keys.
class IBLqueryEditTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        // The fixture keeps ownership of the table; the form gets a plain pointer to it, and to
        // the database as well. The table must therefore be open before the form is built and must
        // outlive it.
        table = std::make_unique<TableDataSet>(db.get(), tr.get());
        table->SetTableName("QT_MOV");
        table->Open();
        form = std::make_unique<TIBLQueryForm>(nullptr, table.get(), Path(""), Path("lavoro/"), "ACME", db.get(), 0);
        // The helpers aim mouse events at rectangles inside the grids, and many tests ask
        // isVisible() of child controls, which is false while the window is hidden. Both need a
        // form with a real size that has been shown.
        form->resize(860, 560);
        form->show();
    }
    void TearDown() override
    {
        // The form goes first because it holds raw pointers to the table and the database, which
        // belong to the fixture. The base TearDown comes after it.
        form.reset();
        QueryDatabaseTest::TearDown();
    }

    // Looks a control up by object name and type together, so a control of another class under the
    // same name counts as missing. The lookup failure is recorded with the name and null is
    // returned; EXPECT is used because ASSERT cannot leave a function that returns a value.
    template <class T> static T* Control(QWidget& parent, const char* name)
    {
        T* control = parent.findChild<T*>(name);
        EXPECT_TRUE(control) << name;
        return control;
    }
    QTableView* Fields() { return Control<QTableView>(*form, "DBGrid1"); }
    QTableView* Answer() { return Control<QTableView>(*form, "DBGrid2"); }
    void Click(const char* button) { Control<QPushButton>(*form, button)->click(); }
    // Puts the field list on the row of the field, as a click on its name.
    void GoTo(const QString& name)
    {
        // The search starts at row 0 and stops at the first exact hit, so the size check proves
        // that the name exists, not that it is unique. A failed ASSERT leaves only this helper:
        // the calling test goes on.
        const QModelIndexList rows = Fields()->model()->match(Fields()->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << qPrintable(name);
        // visualRect is in viewport coordinates, so the click has to be sent to the viewport and
        // not to the table view itself.
        QTest::mouseClick(Fields()->viewport(), Qt::LeftButton, {}, Fields()->visualRect(rows[0]).center());
    }
    void Key(QWidget* grid, Qt::Key key)
    {
        grid->setFocus();
        QTest::keyClick(grid, key);
    }
    QString Condition(const QString& name) { return Row(name).Condizione; }
    // Gives the live row of the form, so a test can also write through it, as with
    // Row("NOTE").Condizione. The first row with the name wins, which matters for linked tables:
    // A.CODICE can be there both as a link row and as a shown field, and the link row comes first.
    RigaQuery& Row(const QString& name)
    {
        for (RigaQuery& row : form->TabIntTmp())
            if (row.Nome == name)
                return row;
        // A reference has no null to signal a missing row, so the lookup throws and the test fails
        // at this point.
        throw std::runtime_error("no row " + name.toStdString());
    }
    // Flattens each definition row to name|Mostra|Condizione, so that a whole definition compares
    // as one list. In the rows expected below, Mostra is 9 on a linked table's header, 8 on a link
    // row, 1 on a shown field and 0 on a deselected one.
    QStringList Definition()
    {
        QStringList rows;
        for (const RigaQuery& row : form->TabIntTmp())
            rows << QStringLiteral("%1|%2|%3").arg(row.Nome).arg(row.Mostra).arg(row.Condizione);
        return rows;
    }
    // What the answer grid shows, row by row, visible columns in view order.
    QStringList Shown()
    {
        QTableView* grid = Answer();
        // The model may hand out its rows in batches, and rowCount counts just those already
        // fetched. Without this loop a longer answer would be compared only in part.
        while (grid->model()->canFetchMore({}))
            grid->model()->fetchMore({});
        QStringList rows;
        QHeaderView* header = grid->horizontalHeader();
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            QStringList values;
            for (int visual = 0; visual < header->count(); ++visual) {
                // Columns are walked by their position on screen and translated to the model's
                // number, so a moved column shows up in the text where the user sees it. Hidden
                // columns are left out, and the number of fields in a line shrinks with them.
                const int column = header->logicalIndex(visual);
                if (!grid->isColumnHidden(column))
                    values << grid->model()->index(row, column).data().toString();
            }
            rows << values.join('|');
        }
        return rows;
    }
    // Finds the model column by its header text, not the position on screen, and gives -1 when no
    // title matches. The search depends on the full title, so it has to be done before a test
    // narrows a column and cuts its header.
    int ColumnOf(const QString& title)
    {
        for (int column = 0; column < Answer()->model()->columnCount(); ++column)
            if (Answer()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == title)
                return column;
        return -1;
    }
    QStringList SqlTail(int lines)
    {
        const QStringList sql = form->TabRispTmp().SQL();
        // The start is held at 0, so a statement shorter than the requested tail comes back whole.
        return sql.mid(std::max<qsizetype>(0, sql.size() - lines));
    }
    // Needed after a test has changed TabIntTmp behind the model's back: without it the new rows
    // are not in the grid and GoTo cannot find them. The cast relies on the field list using
    // ModelloDefinizione directly, with no proxy model in between.
    void Reload() { static_cast<ModelloDefinizione*>(Fields()->model())->Ricarica(); }
    // As a hand does it: a click, then the second press.
    static void DoubleClick(QWidget* viewport, QPoint point)
    {
        // An item view takes the second press as a double click only if the press before it fell
        // on the same item. Sent alone, mouseDClick would be handled as a plain press.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    }
    static void DoubleClickItem(QListWidget* list, const QString& text)
    {
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << qPrintable(text);
        // Making the item current first lets the list scroll to it, so that the rectangle read on
        // the next line lies inside the viewport.
        list->setCurrentItem(items[0]);
        DoubleClick(list->viewport(), list->visualItemRect(items[0]).center());
    }
    // Ord./Tot. with the key fields in order, the direction and the totals.
    void Sort(ScriptedDialogs& dialogs, const QStringList& key, bool descending, const QStringList& totals = {})
    {
        // The script is only stored here and runs when the click at the end opens the dialog.
        // Capturing the arguments by reference is fine because that click happens before Sort
        // returns.
        dialogs.HandleModal([&](QDialog& dialog) {
            auto* keyList = Control<QListWidget>(dialog, "ListBoxChiave");
            // The dialog opens with the key of the previous sort still in the list. A double click
            // takes a field out of the key, which is what ends this loop; the requested key is
            // then built from an empty list, in the order given.
            while (keyList->count() > 0)
                DoubleClickItem(keyList, keyList->item(0)->text());
            for (const QString& field : key)
                DoubleClickItem(Control<QListWidget>(dialog, "ListBoxDisponibili"), field);
            for (const QString& field : totals)
                DoubleClickItem(Control<QListWidget>(dialog, "ListBoxNumerici"), field);
            Control<QRadioButton>(dialog, descending ? "RadioDecrescente" : "RadioCrescente")->setChecked(true);
            Control<QPushButton>(dialog, "ButtonAggiorna")->click();
            return dialog.result();
        });
        Click("ButtonOrdina");
    }

    std::unique_ptr<TIBLQueryForm> form;
};

// Walks through one whole session: choosing fields, writing conditions, linking a table, running,
// formatting, sorting, summing and going back. Each step starts from the state the previous one
// left, so the steps cannot be reordered without changing the expected texts.
TEST_F(IBLqueryEditTest, AUserBuildsAQueryFromNothingToAnAnswer)
{
    ScriptedDialogs dialogs;
    // Everything is deselected first so that the F3 presses below turn fields on. NOTE is not
    // selected again, which is why it does not appear in the answer.
    Click("ButtonDeselezionaTutto");
    EXPECT_EQ(Row("ID").Mostra, 0);
    for (const char* field : {"ID", "CODCLI", "IMPORTO"}) {
        GoTo(field);
        Key(Fields(), Qt::Key_F3);
    }
    // A double click on a name selects too.
    const QModelIndex data = Fields()->model()->index(2, 0);
    ASSERT_EQ(data.data().toString(), "DATA");
    DoubleClick(Fields()->viewport(), Fields()->visualRect(data).center());
    EXPECT_EQ(Row("DATA").Mostra, 1);

    // F6 on a float with the final value only, on a date with the initial one.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Range Valori");
        QTest::keyClicks(Control<QLineEdit>(dialog, "EditValoreFinale"), "100");
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    // Only the upper bound was filled in, so the range becomes a single comparison instead of a
    // pair.
    GoTo("IMPORTO");
    Key(Fields(), Qt::Key_F6);
    EXPECT_EQ(Condition("IMPORTO"), "(IMPORTO<=100)");
    dialogs.HandleModal([](QDialog& dialog) {
        Control<QLineEdit>(dialog, "EditValoreIniziale")->setText("1/1/2021");
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    // The date typed as 1/1/2021 has to reach the condition quoted and padded to two digits for
    // day and month.
    GoTo("DATA");
    Key(Fields(), Qt::Key_F6);
    EXPECT_EQ(Condition("DATA"), "(DATA>='01/01/2021')");

    // The customers' name, through the linked-table dialog.
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& aggiungi = dynamic_cast<TIBAggForm&>(dialog);
        EXPECT_EQ(aggiungi.windowTitle(), "Aggiungi tabella - Ditta: ACME");
        EXPECT_FALSE(Control<QWidget>(aggiungi, "PanelCollegamento")->isVisible());
        SaveScreenshot(aggiungi, "IBAggFormScelta");
        Control<QPushButton>(aggiungi, "ButtonNomeTabella")->click();
        EXPECT_TRUE(Control<QWidget>(aggiungi, "PanelCollegamento")->isVisible());
        EXPECT_EQ(Control<QLineEdit>(aggiungi, "EditNomeTabella")->text(), "CLIENTI");
        Control<QComboBox>(aggiungi, "EditNomeCampiTabPrincipale")->setCurrentText("CODCLI");
        Control<QComboBox>(aggiungi, "EditNomeCampiTabCollegata")->setCurrentText("CODICE");
        Control<QPushButton>(aggiungi, "ButtonAggiungiAllaTab")->click();
        // The second click repeats the link just added, CODCLI with CODICE. The list of links must
        // stay at one entry, so an equal link is not stored twice.
        Control<QPushButton>(aggiungi, "ButtonAggiungiAllaTab")->click();
        EXPECT_EQ(aggiungi.Collegamenti().size(), 1u);
        // Both titles of the links' grid read in full inside it.
        auto* links = Control<QTableWidget>(aggiungi, "DBGrid1");
        for (int column = 0; column < links->columnCount(); ++column) {
            const QHeaderView* header = links->horizontalHeader();
            const int title = header->fontMetrics().horizontalAdvance(links->horizontalHeaderItem(column)->text());
            // The title must fit its section, and the right edge of the section must lie within
            // the visible header. The first check alone would pass with a column pushed out of
            // view.
            EXPECT_GE(header->sectionSize(column), title) << column;
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), header->viewport()->width()) << column;
        }
        auto* fields = Control<QTableWidget>(aggiungi, "DBGrid2");
        const QList<QTableWidgetItem*> ragsoc = fields->findItems("RAGSOC", Qt::MatchExactly);
        EXPECT_EQ(ragsoc.size(), 1);
        // The script returns a value, so it cannot use ASSERT. Leaving here keeps a missing field
        // a plain failure instead of a read past the end of the list.
        if (ragsoc.isEmpty())
            return int(QDialog::Rejected);
        const int row = ragsoc[0]->row();
        fields->setCurrentCell(row, 0);
        fields->setFocus();
        QTest::keyClick(fields, Qt::Key_F3);
        EXPECT_EQ(fields->item(row, 1)->text(), "1");
        SaveScreenshot(aggiungi, "IBAggForm");
        Control<QPushButton>(aggiungi, "ButtonRiporta")->click();
        return aggiungi.result();
    });
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "ListTabForm");
        auto* list = Control<QListWidget>(dialog, "ListBox1");
        EXPECT_TRUE(list->findItems("QT_DUE", Qt::MatchExactly).size() == 1);
        DoubleClickItem(list, "CLIENTI");
        return dialog.result();
    });
    Click("ButtonAggiungiT");
    // The first five rows are the fields of QT_MOV itself. The linked table adds a header with its
    // alias A, a link row whose condition names the field on the main side, and one row for the
    // field chosen with F3.
    EXPECT_EQ(Definition().mid(5), QStringList({"CLIENTI = A|9|", "A.CODICE|8|CODCLI", "A.RAGSOC|1|"}));

    Click("ButtonEseguiInterrogazione");
    ASSERT_EQ(Control<QStackedWidget>(*form, "Pagine")->currentWidget()->objectName(), "PaginaRisposta");
    // Without conditions the table gives three rows, as other tests here show. The upper bound on
    // IMPORTO and the lower bound on DATA leave two, and the linked RAGSOC comes last because its
    // row was added last.
    EXPECT_EQ(Shown(), QStringList({"1|C01|15/01/2021|10,5|Rossi", "2|C02|01/03/2021|-2,7|Bianchi"}));
    EXPECT_TRUE(Control<QWidget>(*form, "LabelEliminaCampo")->isVisible());
    EXPECT_FALSE(Control<QWidget>(*form, "ButtonChiudiRisposta")->isVisible());

    // Two decimals on the amount (F5), then sorted on it, descending.
    const int importo = ColumnOf("IMPORTO");
    Answer()->setCurrentIndex(Answer()->model()->index(0, importo));
    Key(Answer(), Qt::Key_F5);
    // The engine counts answer columns from 0, in this case ID, CODCLI, DATA, IMPORTO, so IMPORTO
    // is 3. The ORDER BY checked below counts from 1 and names the same column 4.
    EXPECT_EQ(form->Motore().TipoRaggruppamento(3), 1);
    Sort(dialogs, {"IMPORTO"}, false);
    EXPECT_EQ(SqlTail(2), QStringList({"ORDER BY", "4"}));
    // The grid's text is still -2,7 although F5 has set two decimals: the display format is not
    // part of the model's text. The record view further down does carry it, as -2,70.
    EXPECT_EQ(Shown().value(0), "2|C02|01/03/2021|-2,7|Bianchi");
    // The column code packs several settings into decimal digits. Here 101 is key position 1 in
    // the hundreds plus number display 1 in the units.
    EXPECT_EQ(form->Motore().Raggruppa[3], 101);
    Sort(dialogs, {"IMPORTO"}, true, {"IMPORTO"});
    EXPECT_EQ(SqlTail(2), QStringList({"ORDER BY", "4 DESCENDING"}));
    EXPECT_EQ(Shown().value(0), "1|C01|15/01/2021|10,5|Rossi");
    // The same code with everything set: 10000 for descending, 100 for the first key position, 10
    // for the total and 1 for the display chosen with F5. Sorting must therefore rewrite its own
    // digits and keep the last one.
    EXPECT_EQ(form->Motore().Raggruppa[3], 10111);
    SaveScreenshot(*form, "IBLQueryFormRispostaOrdinata");

    dialogs.ExpectMessage("Numero record presenti: 2");
    Click("ButtonNumeroRecord");
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Calcolo somma");
        Control<QComboBox>(dialog, "ComboBoxCampi")->setCurrentText("IMPORTO");
        Control<QPushButton>(dialog, "ButtonCalcolaSomma")->click();
        // Showing the sum does not close the dialog, so the script ends it itself. The message
        // with the result appears while the script is still running.
        return int(QDialog::Rejected);
    });
    // 10,5 plus -2,7 gives 7,8, written with two decimals.
    dialogs.ExpectMessage("7,80");
    Click("ButtonSomma");

    // The record view of the current row, and back.
    Answer()->setCurrentIndex(Answer()->model()->index(1, 0));
    Key(Answer(), Qt::Key_F7);
    EXPECT_TRUE(form->VistaRecordAttiva());
    // In the record view the same grid shows one line per field, title and value, so Shown returns
    // five lines here instead of two.
    EXPECT_EQ(Shown(), QStringList({"ID|2", "CODCLI|C02", "DATA|01/03/2021", "IMPORTO|-2,70", "RAGSOC|Bianchi"}));
    EXPECT_TRUE(Control<QWidget>(*form, "ButtonChiudiRisposta")->isVisible());
    EXPECT_FALSE(Control<QWidget>(*form, "ButtonRitornaQuery")->isVisible());
    EXPECT_FALSE(Control<QWidget>(*form, "ButtonSomma")->isVisible());
    SaveScreenshot(*form, "IBLQueryFormRecord");
    Key(Answer(), Qt::Key_F7);
    EXPECT_FALSE(form->VistaRecordAttiva());
    EXPECT_TRUE(Control<QWidget>(*form, "ButtonRitornaQuery")->isVisible());
    EXPECT_EQ(Shown().size(), 2);

    // F3 hides a column, never the last one; F4 brings the base layout back.
    Answer()->setCurrentIndex(Answer()->model()->index(0, ColumnOf("CODCLI")));
    Key(Answer(), Qt::Key_F3);
    EXPECT_EQ(Shown().value(0), "1|15/01/2021|10,5|Rossi");
    Key(Answer(), Qt::Key_F4);
    EXPECT_EQ(Shown().value(0), "1|C01|15/01/2021|10,5|Rossi");

    Click("ButtonRitornaQuery");
    EXPECT_EQ(Control<QStackedWidget>(*form, "Pagine")->currentWidget()->objectName(), "PaginaCampi");
}

// Runs the function keys of the field list one after the other, mostly on rows that already hold a
// condition. That shows which keys extend the text, F4 and F5, and which replace it, such as F6,
// F7, F9 and F10.
TEST_F(IBLqueryEditTest, FunctionKeysWriteTheirConditions)
{
    ScriptedDialogs dialogs;
    GoTo("CODCLI");
    // F4 three times: an opening bracket (with the cell editor open), a
    // pair, one more closing bracket.
    Key(Fields(), Qt::Key_F4);
    EXPECT_EQ(Condition("CODCLI"), "(");
    // indexWidget finds the editor only through the cell it belongs to. The lookup therefore also
    // checks that F4 left the current index on the cell being edited, though GoTo had clicked on
    // the name.
    auto* editor = qobject_cast<QLineEdit*>(Fields()->indexWidget(Fields()->currentIndex()));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "(");
    // F5 in the editor goes on from what was typed.
    QTest::keyClicks(editor, "X=1)OR(");
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_EQ(Condition("CODCLI"), "(X=1)OR(CODCLI");
    // The condition is emptied directly in the row, so the next F4 starts again from an opening
    // bracket. Return then closes the editor with the text unchanged, and the two F4 presses after
    // it reach the grid.
    Row("CODCLI").Condizione.clear();
    Key(Fields(), Qt::Key_F4);
    editor = qobject_cast<QLineEdit*>(Fields()->indexWidget(Fields()->currentIndex()));
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Condition("CODCLI"), "(");
    Key(Fields(), Qt::Key_F4);
    Key(Fields(), Qt::Key_F4);
    EXPECT_EQ(Condition("CODCLI"), "())");
    // F5 appends the name.
    Key(Fields(), Qt::Key_F5);
    EXPECT_EQ(Condition("CODCLI"), "())CODCLI");

    // F6 on a text with 9 to 10 is refused as a range: nothing changes.
    dialogs.HandleModal([](QDialog& dialog) {
        Control<QLineEdit>(dialog, "EditValoreIniziale")->setText("9");
        Control<QLineEdit>(dialog, "EditValoreFinale")->setText("10");
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    dialogs.ExpectMessage("Impostare correttamente i valori del range");
    Key(Fields(), Qt::Key_F6);
    EXPECT_EQ(Condition("CODCLI"), "())CODCLI");

    // F10 on a text and on a date.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLabel*>() ? dialog.findChild<QLabel*>()->text() : QString(), "Inserisci il valore:");
        Control<QLineEdit>(dialog, "Edit1")->setText("C01");
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    Key(Fields(), Qt::Key_F10);
    // F10 replaces the whole condition: nothing of the earlier "())CODCLI" is left. The value is
    // quoted because the field is a text.
    EXPECT_EQ(Condition("CODCLI"), "(CODCLI='C01')");
    dialogs.HandleModal([](QDialog& dialog) {
        Control<QLineEdit>(dialog, "EditData1")->setText("1/2/2024");
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    GoTo("DATA");
    Key(Fields(), Qt::Key_F10);
    EXPECT_EQ(Condition("DATA"), "(DATA='01/02/2024')");

    // F7: a formula, refused without one.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(Control<QComboBox>(dialog, "ComboBoxCampi")->currentText(), "ID");
        // The button copies the selected field into the formula and the keys are typed after it,
        // which gives ID+1. The answer name becomes the alias in the condition.
        Control<QPushButton>(dialog, "ButtonAggiungiCampo")->click();
        QTest::keyClicks(Control<QLineEdit>(dialog, "EditFormula"), "+1");
        Control<QLineEdit>(dialog, "EditNomeRisposta")->setText("X");
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    GoTo("ID");
    Key(Fields(), Qt::Key_F7);
    EXPECT_EQ(Condition("ID"), "(CALC (ID+1) AS X)");
    dialogs.HandleModal([](QDialog& dialog) {
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    dialogs.ExpectMessage("Formula non impostata!");
    Key(Fields(), Qt::Key_F7);
    // The second dialog was confirmed with no formula, although the row already had one. The
    // message is shown and the old condition stays.
    EXPECT_EQ(Condition("ID"), "(CALC (ID+1) AS X)");

    // F8: the year of the date field, the answer name from the choice.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(Control<QComboBox>(dialog, "ComboBoxCampiData")->count(), 1);
        // The first OK comes before any part of the date is chosen. It brings up the message and
        // leaves the dialog open, so the same script can pick the year and confirm again.
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        Control<QRadioButton>(dialog, "RadioAnno")->click();
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    dialogs.ExpectMessage("Selezionare il dato da estrarre!");
    GoTo("IMPORTO");
    Key(Fields(), Qt::Key_F8);
    // The extraction reads DATA, the one date field on offer, but is written on the row that was
    // current, IMPORTO. The row only carries the expression.
    EXPECT_EQ(Condition("IMPORTO"), "(EXTRACT (YEAR from DATA)) AS Anno");

    // F9: the editor's lines become one.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "EDITAZIONE CONDIZIONE QUERY");
        Control<QPlainTextEdit>(dialog, "Memo1")->setPlainText("(IMPORTO>1)\nOR\n(IMPORTO<0)");
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    Key(Fields(), Qt::Key_F9);
    // The three lines are joined with nothing between them. A condition that relies on a line
    // break to separate two words would have them run together.
    EXPECT_EQ(Condition("IMPORTO"), "(IMPORTO>1)OR(IMPORTO<0)");

    // COUNT with the default column name, then deselecting every field.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(Control<QLineEdit>(dialog, "EditCampo")->text(), "NOTE");
        EXPECT_EQ(Control<QLineEdit>(dialog, "EditNomeColonna")->text(), "TOT");
        Control<QCheckBox>(dialog, "CheckBoxDeseleziona")->setChecked(true);
        Control<QPushButton>(dialog, "ButtonOk")->click();
        return dialog.result();
    });
    GoTo("NOTE");
    Click("ButtonCount");
    EXPECT_EQ(Condition("NOTE"), "(CALC (COUNT(NOTE)) AS TOT)");
    // The check box in the COUNT dialog deselects the other fields as well, seen here on ID.
    EXPECT_EQ(Row("ID").Mostra, 0);
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(Control<QLineEdit>(dialog, "EditNomeColonna")->text(), "VALORE");
        Control<QPushButton>(dialog, "ButtonOk")->click();
        return dialog.result();
    });
    GoTo("ID");
    Click("ButtonSum");
    // The sum takes the place of the formula that F7 had left on this row.
    EXPECT_EQ(Condition("ID"), "(CALC (SUM(ID)) AS VALORE)");

    // The sum with the current grouping, from the field list's menu.
    dialogs.HandleModal([](QDialog& dialog) {
        auto* list = Control<QListWidget>(dialog, "ListBoxCampi");
        EXPECT_EQ(list->count(), 2); // ID and IMPORTO
        list->setCurrentRow(1);
        EXPECT_EQ(Control<QLineEdit>(dialog, "EditNomeRisposta")->text(), "Tot");
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    // The action is triggered by object name, without opening the menu. The current row is still
    // ID, yet the result lands on IMPORTO: the field chosen in the dialog decides the row, not the
    // cursor.
    Fields()->findChild<QAction*>("Inseriscisommaconraggruppamentocorrente1")->trigger();
    EXPECT_EQ(Condition("IMPORTO"), "(Calc (Sum(IMPORTO)) as Tot)");
}

// Checks the edits that must leave the definition alone, by comparing all its rows before and
// after. Two kinds of protection are covered: rows that belong to a linked table, and the whole
// query once Bloccata is set.
TEST_F(IBLqueryEditTest, ProtectedRowsAndALockedQueryStayAsTheyAre)
{
    ScriptedDialogs dialogs;
    AggiungiTabellaCollegata(form->TabIntTmp(), "CLIENTI", {}, ModoJoin::Left, {{"CODCLI", "CODICE"}}, {"RAGSOC"});
    Reload();
    const QStringList before = Definition();
    // F3 and F4 on a linked-table header change nothing.
    GoTo("CLIENTI = A");
    Key(Fields(), Qt::Key_F3);
    Key(Fields(), Qt::Key_F4);
    EXPECT_EQ(Definition(), before);
    // COUNT on a link row is cancelled silently.
    dialogs.HandleModal([](QDialog& dialog) {
        Control<QPushButton>(dialog, "ButtonOk")->click();
        return dialog.result();
    });
    GoTo("A.CODICE");
    Click("ButtonCount");
    EXPECT_EQ(Definition(), before);

    form->Bloccata = true;
    // The four buttons announce the refusal, one message for each click, while F3 further down is
    // ignored without one.
    for (const char* button : {"ButtonSelezionaTutto", "ButtonDeselezionaTutto", "ButtonAggiungiT", "ButtonEliminaT"}) {
        dialogs.ExpectMessage("Attenzione: operazione non possibile, la Query è bloccata!");
        Click(button);
    }
    GoTo("ID");
    Key(Fields(), Qt::Key_F3);
    EXPECT_EQ(Definition(), before);
    // Brackets are allowed on a locked query.
    Key(Fields(), Qt::Key_F4);
    EXPECT_EQ(Condition("ID"), "(");
}

// The second table is linked through A.CODICE, a field of the first, so CLIENTI has to stay as
// long as QT_DUE is there. Removal then works from the dependent end.
TEST_F(IBLqueryEditTest, ALinkedTableIsRemovedOnlyWhenNoOtherDependsOnIt)
{
    ScriptedDialogs dialogs;
    AggiungiTabellaCollegata(form->TabIntTmp(), "CLIENTI", {}, ModoJoin::Left, {{"CODCLI", "CODICE"}}, {"RAGSOC", "CODICE"});
    AggiungiTabellaCollegata(form->TabIntTmp(), "QT_DUE", {}, ModoJoin::Left, {{"A.CODICE", "CODICE"}}, {"NOME"});
    Reload();
    auto choose = [&](const QString& table) {
        // The table name is captured by value because the script runs after choose has returned,
        // when the button opens the dialog. A reference to the parameter would be dangling by
        // then.
        dialogs.HandleModal([table](QDialog& dialog) {
            auto* tables = Control<QComboBox>(dialog, "ComboBoxTabelle");
            // Only the two linked tables are offered; the main table is not in the list.
            EXPECT_EQ(tables->count(), 2);
            tables->setCurrentText(table);
            Control<QPushButton>(dialog, "BitBtnOk")->click();
            return dialog.result();
        });
    };
    choose("CLIENTI = A");
    dialogs.ExpectMessage("Cancellazione Impossibile: la tabella da eliminare\rha un collegamento con una tabella presente nella query!");
    Click("ButtonEliminaT");
    // Five fields of QT_MOV, four rows for CLIENTI (header, link, two fields) and three for QT_DUE
    // make 12. The refused removal must leave them all.
    EXPECT_EQ(form->TabIntTmp().size(), 12u);

    choose("QT_DUE = B");
    // Answer 1 to the question keeps the table, so the count stays at 12. Answer 0 further down
    // carries the removal out.
    dialogs.AnswerQuestion(1, "Elimino la tabella e gli elementi ad essa collegata?");
    Click("ButtonEliminaT");
    EXPECT_EQ(form->TabIntTmp().size(), 12u);
    choose("QT_DUE = B");
    dialogs.AnswerQuestion(0, "Elimino la tabella e gli elementi ad essa collegata?");
    Click("ButtonEliminaT");
    // A.CODICE is listed twice on purpose, once as the link (8) and once as a shown field (1).
    // Removing QT_DUE takes its three rows and leaves both, which gives the nine rows of the grid.
    EXPECT_EQ(Definition().mid(5), QStringList({"CLIENTI = A|9|", "A.CODICE|8|CODCLI", "A.RAGSOC|1|", "A.CODICE|1|"}));
    EXPECT_EQ(Fields()->model()->rowCount(), 9);
}

// One script presses the confirm button again and again, each time with one more thing filled in,
// so each refusal is met in turn. The messages registered after it are used up while the script is
// running and must stand in the order of the presses.
TEST_F(IBLqueryEditTest, TheLinkedTableDialogRefusesWhatItCannotJoin)
{
    ScriptedDialogs dialogs;
    AggiungiTabellaCollegata(form->TabIntTmp(), "CLIENTI", {}, ModoJoin::Left, {{"CODCLI", "CODICE"}}, {"RAGSOC"});
    Reload();
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& aggiungi = dynamic_cast<TIBAggForm&>(dialog);
        auto* name = Control<QLineEdit>(aggiungi, "EditNomeTabella");
        Control<QPushButton>(aggiungi, "ButtonRiporta")->click();
        // Setting the text alone starts the check. A table already in the query is refused and the
        // name is emptied again, so the next attempt starts clean.
        name->setText("CLIENTI");
        EXPECT_EQ(name->text(), "");
        name->setText("QT_DUE");
        EXPECT_TRUE(aggiungi.PannelloAperto());
        Control<QPushButton>(aggiungi, "ButtonRiporta")->click();
        // The main side of a link may also be a field of a table linked earlier, here A.RAGSOC,
        // and not just one of QT_MOV.
        Control<QComboBox>(aggiungi, "EditNomeCampiTabPrincipale")->setCurrentText("A.RAGSOC");
        Control<QComboBox>(aggiungi, "EditNomeCampiTabCollegata")->setCurrentText("NOME");
        Control<QPushButton>(aggiungi, "ButtonAggiungiAllaTab")->click();
        Control<QPushButton>(aggiungi, "ButtonRiporta")->click();
        Control<QPushButton>(aggiungi, "ButtonSelezionaTutto")->click();
        Control<QRadioButton>(aggiungi, "RadioLeftCondizioniPrima")->setChecked(true);
        Control<QPushButton>(aggiungi, "ButtonRiporta")->click();
        return aggiungi.result();
    });
    dialogs.ExpectMessage("Si prega di scegliere una tabella da collegare!!");
    dialogs.ExpectMessage("Tabella gia presente nella Query!");
    dialogs.ExpectMessage("Si prega di creare almeno un collegamento!!");
    dialogs.ExpectMessage("Si prega di scegliere almeno un campo da visualizzare!!");
    const QStringList before = Definition();
    Click("ButtonAggiungiT");
    // The P in the header's condition comes from the choice of conditions first. B.NOME is both
    // the link and a shown field, because selecting all the fields includes the linked one.
    EXPECT_EQ(Definition().mid(before.size()), QStringList({"QT_DUE = B|9|P", "B.NOME|8|A.RAGSOC", "B.CODICE|1|", "B.NOME|1|"}));
    // The query runs with the conditions first in the join.
    Click("ButtonEseguiInterrogazione");
    EXPECT_EQ(Control<QStackedWidget>(*form, "Pagine")->currentWidget()->objectName(), "PaginaRisposta");
}

// F12 runs the query and F11 closes the tool from every control of the
// field list's view, the condition being typed included (it belongs to the
// run); in the answer view the two keys do nothing.
TEST_F(IBLqueryEditTest, F12RunsAndF11ClosesFromEveryControlOfTheFieldList)
{
    auto* pagine = Control<QStackedWidget>(*form, "Pagine");
    // Opens the condition cell and types into it without confirming, so the text exists only in
    // the editor when the key is pressed. The editor has to be created when its case comes up,
    // which is why the cases hold functions and not pointers.
    const auto editorCondizione = [this] {
        GoTo("IMPORTO");
        const QModelIndex cella = Fields()->model()->index(Fields()->currentIndex().row(), ModelloDefinizione::ColonnaCondizione);
        Fields()->setCurrentIndex(cella);
        Fields()->edit(cella);
        auto* editor = qobject_cast<QLineEdit*>(Fields()->indexWidget(cella));
        EXPECT_TRUE(editor);
        QTest::keyClicks(editor, "(IMPORTO > 5)");
        return editor;
    };
    // The condition editor must stay the last case: its condition remains in the definition and
    // would cut the other cases down to one row. That single row, against three without a
    // condition, also proves that the unconfirmed text was part of the run.
    const struct {
        const char* nome;
        std::function<QWidget*()> controllo;
        int righe;
    } casi[] = {
        {"field list", [this] { return Fields(); }, 3},
        {"command", [this] { return Control<QWidget>(*form, "ButtonSelezionaTutto"); }, 3},
        {"close button", [this] { return Control<QWidget>(*form, "ButtonChiudi"); }, 3},
        {"condition editor", editorCondizione, 1},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QWidget* controllo = caso.controllo();
        ASSERT_TRUE(controllo);
        PremiDa(controllo, Qt::Key_F12);
        ASSERT_EQ(pagine->currentWidget()->objectName(), "PaginaRisposta");
        EXPECT_EQ(Shown().size(), caso.righe);
        for (const Qt::Key tasto : {Qt::Key_F12, Qt::Key_F11})
            PremiDa(Answer(), tasto);
        EXPECT_EQ(pagine->currentWidget()->objectName(), "PaginaRisposta");
        EXPECT_TRUE(form->isVisible());
        // Goes back to the field list, since the next case needs its controls on screen.
        Click("ButtonRitornaQuery");
    }
    // Closing comes after the loop because the form is gone from the screen afterwards.
    PremiDa(Control<QWidget>(*form, "ButtonEseguiInterrogazione"), Qt::Key_F11);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(IBLqueryEditTest, TheStatementGoesToTheClipboard)
{
    ScriptedDialogs dialogs;
    // A condition with an apostrophe in it, which must not keep the statement from being built and
    // copied. The form stays on the field page, so the statement is never shown as an answer.
    Row("NOTE").Condizione = "L'AQUILA";
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_TRUE(Control<QPlainTextEdit>(dialog, "MemoPerClipboard")->toPlainText().startsWith("SELECT"));
        Control<QPushButton>(dialog, "ButtonOk")->click();
        return dialog.result();
    });
    dialogs.ExpectMessage("Script SQL copiato!");
    Fields()->findChild<QAction*>("CopiaSqlnelclipboard1")->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains("FROM ")) << qPrintable(copied);
    EXPECT_TRUE(copied.contains("AQUILA")) << qPrintable(copied);
    // The copy mode is only meant to last while the statement is being built, so it must be off
    // again here.
    EXPECT_FALSE(form->Motore().ModoCopia);
    EXPECT_EQ(Control<QStackedWidget>(*form, "Pagine")->currentWidget()->objectName(), "PaginaCampi");
}

TEST_F(IBLqueryEditTest, SortingRewritesTheOrderByTail)
{
    ScriptedDialogs dialogs;
    Click("ButtonEseguiInterrogazione");
    // The statement as it was before any sort, kept to prove at the end that removing the key
    // restores it line by line.
    const QStringList plain = form->TabRispTmp().SQL();
    // A key CODCLI then ID, descending: every key column descending.
    Sort(dialogs, {"CODCLI", "ID"}, true);
    // Each key field takes a line of its own, with a comma after all but the last, hence three
    // lines for two fields. CODCLI is answer column 2 and ID is column 1.
    EXPECT_EQ(SqlTail(3), QStringList({"ORDER BY", "2 DESCENDING, ", "1 DESCENDING"}));
    EXPECT_EQ(Shown().value(0).section('|', 0, 1), "2|C02");
    // Both fields run downwards: C02 comes before C01, and within C01 the ID 3 comes before 1.
    EXPECT_EQ(Shown().value(1).section('|', 0, 1), "3|C01");
    EXPECT_EQ(form->Motore().Raggruppa[1], 10100);
    // The hundreds digit is the place in the key, not in the answer: ID is the first column but
    // the second key field, so it gets 200 plus 10000 for descending.
    EXPECT_EQ(form->Motore().Raggruppa[0], 10200);
    // Sorting again replaces the tail; an empty key removes it.
    Sort(dialogs, {"DATA"}, false);
    EXPECT_EQ(SqlTail(2), QStringList({"ORDER BY", "3"}));
    EXPECT_EQ(Shown().value(0).section('|', 0, 0), "3");
    Sort(dialogs, {}, false, {"IMPORTO"});
    EXPECT_EQ(form->TabRispTmp().SQL(), plain);
    // A total alone sets the tens digit and adds nothing to the statement.
    EXPECT_EQ(form->Motore().Raggruppa[3], 10);
    EXPECT_FALSE(form->Motore().OrdineApplicato);
    EXPECT_FALSE(form->FileLSTGenerato);
}

TEST_F(IBLqueryEditTest, LongTextsSumsAndCounts)
{
    // With no WHERE the update reaches all the rows. The note is 60 letters, a space and 60 more,
    // 121 characters in all, so it passes the limit of 100 and has one place to break.
    Exec("UPDATE QT_MOV SET NOTE = '" + QString(60, 'a') + " " + QString(60, 'b') + "', IMPORTO = 0");
    ScriptedDialogs dialogs;
    Click("ButtonEseguiInterrogazione");
    // An all-zero column sums to an empty text.
    dialogs.HandleModal([](QDialog& dialog) {
        Control<QComboBox>(dialog, "ComboBoxCampi")->setCurrentText("IMPORTO");
        Control<QPushButton>(dialog, "ButtonCalcolaSomma")->click();
        return int(QDialog::Rejected);
    });
    dialogs.ExpectMessage("");
    Click("ButtonSomma");
    EXPECT_EQ(dialogs.Shown().last().text, "");
    // The answer grid's menu shows the long text.
    QList<QAction*> items = Answer()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "Mostra campo NOTE");
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Campo NOTE");
        EXPECT_TRUE(Control<QPlainTextEdit>(dialog, "Memo1")->isReadOnly());
        EXPECT_EQ(Control<QPlainTextEdit>(dialog, "Memo1")->toPlainText().size(), 121);
        return int(QDialog::Accepted);
    });
    items[0]->trigger();
    // In the record view a text longer than 100 characters takes a row per line.
    form->MostraUnRecord();
    // The first four lines are ID, CODCLI, DATA and IMPORTO. The note breaks at its space and
    // repeats its title on both lines; the longest value is then 60, not 121.
    EXPECT_EQ(Shown().mid(4), QStringList({"NOTE|" + QString(60, 'a'), "NOTE|" + QString(60, 'b')}));
    EXPECT_EQ(form->LunghezzaMassimaValore, 60);
    form->MostraUnRecord();
    // Only 1 and 0 have a name; another number, such as 5, gets the text for an unknown value.
    EXPECT_EQ(TIBLQueryForm::MostraBoolean(1) + TIBLQueryForm::MostraBoolean(0) + TIBLQueryForm::MostraBoolean(5),
        "TrueFalseValore sconosciuto");
}

TEST_F(IBLqueryEditTest, RecordCountWithThousandsSeparators)
{
    // The loop runs inside the database as one statement. It adds the numbers 4 to 12345, that is
    // 12342 rows, which with the three already there makes 12345.
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 4; BEGIN WHILE (I <= 12345) DO BEGIN "
         "INSERT INTO QT_MOV (ID, CODCLI) VALUES (:I, 'C01'); I = I + 1; END END");
    ScriptedDialogs dialogs;
    Click("ButtonEseguiInterrogazione");
    dialogs.ExpectMessage("Numero record presenti: 12.345");
    Click("ButtonNumeroRecord");
}

// Checks the format codes through the form's static function, with a fixed value, because the text
// read from the grid does not change with F5.
TEST_F(IBLqueryEditTest, F5CyclesTheNumberDisplayOfAColumn)
{
    Click("ButtonEseguiInterrogazione");
    ASSERT_EQ(Shown().size(), 3);
    const int importo = ColumnOf("IMPORTO");
    Answer()->setCurrentIndex(Answer()->model()->index(0, importo));
    const QVariant value(1234.5);
    QStringList seen;
    for (int press = 0; press < 3; ++press) {
        Key(Answer(), Qt::Key_F5);
        QString text;
        // A false result means that the column has no special format, so the text is not used and
        // the step is noted as plain.
        seen << (TIBLQueryForm::TestoNumeroRisposta(FieldType::Float, form->Motore().TipoRaggruppamento(3), value, text)
                        ? text
                        : QStringLiteral("plain"));
    }
    // 1234.5 gives two decimals first, then no decimals with the half rounded up to 1.235, and the
    // third press returns to the plain display.
    EXPECT_EQ(seen, QStringList({"1.234,50", "1.235", "plain"}));
    QString text;
    EXPECT_TRUE(TIBLQueryForm::TestoNumeroRisposta(FieldType::BCD, 1, QVariant(0.0), text));
    EXPECT_EQ(text, "");
    // An integer is left unformatted even with code 1. F5 can therefore store the code on such a
    // column without changing how it looks.
    EXPECT_FALSE(TIBLQueryForm::TestoNumeroRisposta(FieldType::Integer, 1, value, text));
    // F5 on an integer column changes its code only.
    Answer()->setCurrentIndex(Answer()->model()->index(0, ColumnOf("ID")));
    Key(Answer(), Qt::Key_F5);
    EXPECT_EQ(form->Motore().TipoRaggruppamento(0), 1);
    // A title longer than its column's display width is cut to it.
    form->TabAspRTmp()[1].Dim = 3;
    // The new width has no effect on the titles until the layout is applied again. Column 1 is
    // CODCLI, and with 3 characters its title becomes COD.
    form->ApplicaAspetto();
    EXPECT_EQ(Answer()->model()->headerData(1, Qt::Horizontal).toString(), "COD");
}

TEST_F(IBLqueryEditTest, LinesOfTheLongestTextForThePrint)
{
    Exec("UPDATE QT_MOV SET NOTE = 'uno due tre quattro cinque sei sette otto nove dieci' WHERE ID = 1");
    Click("ButtonEseguiInterrogazione");
    DataSet& answer = form->Motore().Risposta();
    answer.MoveTo(0);
    // NOTE shows 10 characters wide: "uno due", "tre", "quattro", "cinque sei",
    // "sette otto", "nove dieci".
    EXPECT_EQ(form->DeterminaNumeroMassimoRighe(answer), 6);
    form->MostraUnRecord();
    // In the record view the same text, about 50 characters, is under the limit of 100 and is not
    // split, so one line is enough.
    EXPECT_EQ(form->DeterminaNumeroMassimoRighe(form->TabRecTmp()), 1);
}

TEST_F(IBLqueryEditTest, AViewOnlyAnswerClosesOnly)
{
    // The form was already shown by the fixture, so the two flags are set afterwards and the
    // activation is called by hand. It then has to run the query on its own and land on the answer
    // page without a click.
    form->SoloVisualizzazione = true;
    form->EseguiSubito = true;
    form->FormActivate();
    EXPECT_EQ(Control<QStackedWidget>(*form, "Pagine")->currentWidget()->objectName(), "PaginaRisposta");
    EXPECT_EQ(Shown().size(), 3);
    // In an ordinary answer these two buttons are the other way round. Here there is no field list
    // to go back to, and the remaining button closes the form.
    EXPECT_FALSE(Control<QWidget>(*form, "ButtonRitornaQuery")->isVisible());
    EXPECT_TRUE(Control<QWidget>(*form, "ButtonChiudiRisposta")->isVisible());
    Click("ButtonChiudiRisposta");
    EXPECT_FALSE(form->isVisible());
}

} // namespace

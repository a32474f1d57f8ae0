/*
 * Drives the query form as a user would: choosing fields, setting ranges, linking a second table,
 * running the query, then sorting, counting, summing and browsing the answer. The fixture opens
 * the table and the form anew for each test; its helpers find controls by object name, read the
 * definition from the form and the cells from the answer grid. Handlers for dialogs are registered
 * before the click or key that opens them. The scenario is one chain, where each step builds on
 * the state the earlier ones left.
 */
#include <QAction>
#include <QApplication>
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
#include <gtest/gtest.h>

#include "QueryTestSupport.h"
#include "platform/data/DataSetModel.h"
#include "query/IBAGG.h"
#include "query/IBLquery.h"
#include "query/ModelloDefinizione.h"
#include "query/ScrittureCondizione.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

namespace {

// The query form on QT_MOV, driven with clicks and keys.
class IBLqueryEditTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        table = std::make_unique<TableDataSet>(db.get(), tr.get());
        table->SetTableName("QT_MOV");
        table->Open();
        form = std::make_unique<TIBLQueryForm>(nullptr, table.get(), Path(""), Path("lavoro/"), "ACME", db.get(), 0);
        form->resize(860, 560);
        // The form has to be on screen: the helpers click at positions taken from the views'
        // geometry, and isVisible is false for the controls of a hidden window.
        form->show();
    }
    void TearDown() override
    {
        // The form was given raw pointers to the table and the database, so it is destroyed before
        // the base class tears down what it set up.
        form.reset();
        QueryDatabaseTest::TearDown();
    }

    // Searches the whole tree of children by type and object name. A miss is recorded as a failure
    // under that name and gives null.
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
        // The search stops at its first hit, so the list holds one row or none: the check below
        // catches a missing name, not a repeated one.
        const QModelIndexList rows = Fields()->model()->match(Fields()->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << qPrintable(name);
        QTest::mouseClick(Fields()->viewport(), Qt::LeftButton, {}, Fields()->visualRect(rows[0]).center());
    }
    void Key(QWidget* grid, Qt::Key key)
    {
        grid->setFocus();
        QTest::keyClick(grid, key);
    }
    QString Condition(const QString& name) { return Row(name).Condizione; }
    // A reference cannot stand for nothing, so an unknown name throws, which ends the test at that
    // point.
    RigaQuery& Row(const QString& name)
    {
        for (RigaQuery& row : form->TabIntTmp())
            if (row.Nome == name)
                return row;
        throw std::runtime_error("no row " + name.toStdString());
    }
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
        // The model may hold only part of its rows at first; without fetching the rest, rowCount
        // would leave out those not yet loaded.
        while (grid->model()->canFetchMore({}))
            grid->model()->fetchMore({});
        QStringList rows;
        QHeaderView* header = grid->horizontalHeader();
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            QStringList values;
            for (int visual = 0; visual < header->count(); ++visual) {
                // Positions on screen are mapped back to model columns, because both the hidden
                // check and the cell index take the model's number.
                const int column = header->logicalIndex(visual);
                if (!grid->isColumnHidden(column))
                    values << grid->model()->index(row, column).data().toString();
            }
            rows << values.join('|');
        }
        return rows;
    }
    // Gives the model's column, not its place on screen, and finds hidden columns too; -1 when no
    // header has the title.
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
        // Asking for more lines than there are gives the whole text: with 3 lines and 5 asked, the
        // start would be -2 and is held at 0.
        return sql.mid(std::max<qsizetype>(0, sql.size() - lines));
    }
    void Reload() { static_cast<ModelloDefinizione*>(Fields()->model())->Ricarica(); }
    // As a hand does it: a click, then the second press.
    static void DoubleClick(QWidget* viewport, QPoint point)
    {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    }
    static void DoubleClickItem(QListWidget* list, const QString& text)
    {
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << qPrintable(text);
        list->setCurrentItem(items[0]);
        DoubleClick(list->viewport(), list->visualItemRect(items[0]).center());
    }
    // Ord./Tot. with the key fields in order, the direction and the totals.
    void Sort(ScriptedDialogs& dialogs, const QStringList& key, bool descending, const QStringList& totals = {})
    {
        // The handler holds the key and the totals by reference, which is sound because it runs
        // inside the click at the end of this method, while they still exist.
        dialogs.HandleModal([&](QDialog& dialog) {
            auto* keyList = Control<QListWidget>(dialog, "ListBoxChiave");
            // A double click takes a field out of the key, so the loop removes the first entry
            // until none is left. Without this an earlier sort would carry over into the new one.
            while (keyList->count() > 0)
                DoubleClickItem(keyList, keyList->item(0)->text());
            // Fields join the key in the order of the double clicks, so the order of the list
            // decides which one sorts first.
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

TEST_F(IBLqueryEditTest, AUserBuildsAQueryFromNothingToAnAnswer)
{
    ScriptedDialogs dialogs;
    // Starting with nothing selected means that the answer's columns come only from the choices
    // made below.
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
    GoTo("IMPORTO");
    Key(Fields(), Qt::Key_F6);
    EXPECT_EQ(Condition("IMPORTO"), "(IMPORTO<=100)");
    dialogs.HandleModal([](QDialog& dialog) {
        Control<QLineEdit>(dialog, "EditValoreIniziale")->setText("1/1/2021");
        Control<QPushButton>(dialog, "BitBtnOk")->click();
        return dialog.result();
    });
    GoTo("DATA");
    Key(Fields(), Qt::Key_F6);
    // The date was entered as 1/1/2021; the condition holds it with day and month filled up to two
    // digits.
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
        // The same pair of fields is added twice, and the repeat is dropped: one link remains.
        Control<QPushButton>(aggiungi, "ButtonAggiungiAllaTab")->click();
        Control<QPushButton>(aggiungi, "ButtonAggiungiAllaTab")->click();
        EXPECT_EQ(aggiungi.Collegamenti().size(), 1u);
        auto* fields = Control<QTableWidget>(aggiungi, "DBGrid2");
        const QList<QTableWidgetItem*> ragsoc = fields->findItems("RAGSOC", Qt::MatchExactly);
        EXPECT_EQ(ragsoc.size(), 1);
        // The check above records a failure but does not leave the handler, so an empty result has
        // to be caught before its first item is taken.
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
    // This handler serves the list of tables, which opens while the previous handler is still
    // running: its click on ButtonNomeTabella brings the list up, and the choice made here is the
    // CLIENTI it then reads.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "ListTabForm");
        auto* list = Control<QListWidget>(dialog, "ListBox1");
        EXPECT_TRUE(list->findItems("QT_DUE", Qt::MatchExactly).size() == 1);
        DoubleClickItem(list, "CLIENTI");
        return dialog.result();
    });
    Click("ButtonAggiungiT");
    // The link adds three rows after the first five: the table with its alias A, marked 9; its
    // linking field, marked 8, with the main table's field as the condition; and the chosen field,
    // marked 1 like any selected one.
    EXPECT_EQ(Definition().mid(5), QStringList({"CLIENTI = A|9|", "A.CODICE|8|CODCLI", "A.RAGSOC|1|"}));

    Click("ButtonEseguiInterrogazione");
    // Stops the test if the answer page did not come up, since the next steps work on its grid.
    ASSERT_EQ(Control<QStackedWidget>(*form, "Pagine")->currentWidget()->objectName(), "PaginaRisposta");
    // DATA was selected after IMPORTO and yet stands before it: the columns follow the order of
    // the definition rows, not of the clicks, and the linked name comes last.
    EXPECT_EQ(Shown(), QStringList({"1|C01|15/01/2021|10,5|Rossi", "2|C02|01/03/2021|-2,7|Bianchi"}));
    EXPECT_TRUE(Control<QWidget>(*form, "LabelEliminaCampo")->isVisible());
    EXPECT_FALSE(Control<QWidget>(*form, "ButtonChiudiRisposta")->isVisible());

    // Two decimals on the amount (F5), then sorted on it, descending.
    const int importo = ColumnOf("IMPORTO");
    Answer()->setCurrentIndex(Answer()->model()->index(0, importo));
    Key(Answer(), Qt::Key_F5);
    EXPECT_EQ(form->Motore().TipoRaggruppamento(3), 1);
    Sort(dialogs, {"IMPORTO"}, false);
    // The SQL counts its columns from 1, so IMPORTO, which the form's engine keeps at index 3, is
    // sorted as 4.
    EXPECT_EQ(SqlTail(2), QStringList({"ORDER BY", "4"}));
    EXPECT_EQ(Shown().value(0), "2|C02|01/03/2021|-2,7|Bianchi");
    EXPECT_EQ(form->Motore().Raggruppa[3], 101);
    Sort(dialogs, {"IMPORTO"}, true, {"IMPORTO"});
    EXPECT_EQ(SqlTail(2), QStringList({"ORDER BY", "4 DESCENDING"}));
    EXPECT_EQ(Shown().value(0), "1|C01|15/01/2021|10,5|Rossi");
    EXPECT_EQ(form->Motore().Raggruppa[3], 10111);
    SaveScreenshot(*form, "IBLQueryFormRispostaOrdinata");

    dialogs.ExpectMessage("Numero record presenti: 2");
    Click("ButtonNumeroRecord");
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Calcolo somma");
        Control<QComboBox>(dialog, "ComboBoxCampi")->setCurrentText("IMPORTO");
        Control<QPushButton>(dialog, "ButtonCalcolaSomma")->click();
        return int(QDialog::Rejected);
    });
    // The amounts 10,5 and -2,7 add up to 7,8, shown with two decimals. The message comes from the
    // button clicked inside the sum dialog, so it is expected before that dialog opens.
    dialogs.ExpectMessage("7,80");
    Click("ButtonSomma");

    // The record view of the current row, and back.
    Answer()->setCurrentIndex(Answer()->model()->index(1, 0));
    // After the descending sort 10,5 is in row 0 and -2,7 in row 1, so the record view must show
    // the customer with ID 2.
    Key(Answer(), Qt::Key_F7);
    EXPECT_TRUE(form->VistaRecordAttiva());
    // The record view uses the same grid turned round, one row for each field with its name and
    // value. The two decimals set with F5 appear here as -2,70, while the cell text of the list
    // was still -2,7.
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
    // The hidden column returns to its old place between ID and DATA, and the sort stays as it
    // was: the row with 10,5 is still first.
    EXPECT_EQ(Shown().value(0), "1|C01|15/01/2021|10,5|Rossi");

    Click("ButtonRitornaQuery");
    EXPECT_EQ(Control<QStackedWidget>(*form, "Pagine")->currentWidget()->objectName(), "PaginaCampi");
}

} // namespace

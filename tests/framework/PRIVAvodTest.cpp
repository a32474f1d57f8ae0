/*
 * Drives the grid's layout form through its real widgets and checks the outcome twice, in the rows
 * of STOASP1 and in the grid that stays open. Each test stores a layout, opens a list on it,
 * queues handlers for the dialogs to come and only then triggers the menu entry. The handlers run
 * while their dialog is open, so a dialog opened from another one has its handler queued inside
 * the outer handler, before the click that opens it.
 */
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "framework/AcqAspettoDaRIVAvod.h"
#include "framework/AvDEZGr.h"
#include "framework/PRIVAvod.h"
#include "framework/RIVAvod.h"
#include "platform/data/QueryDataSet.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// A list for one user's layout. Unlike ListaPosizione it sets no BeforeClose handler to save the
// layout, so closing it does not write over the rows a test is checking through this struct.
struct ListaAspetto {
    QueryDataSet query;
    TRIVAvod grid;

    ListaAspetto(Database* db, Transaction* tr, int user)
        : query(db, tr)
    {
        query.BeforeOpen = [this](DataSet&) {
            query.SetSQL({"SELECT CODICE, RAGSOC, CITTA FROM CLIENTI"});
            grid.SQLIniziale = query.SQL();
            grid.CaricaAspettoGriglia();
        };
        grid.CodiceProgetto = 3;
        grid.SetSituazione(5);
        grid.Utente = user;
        grid.NomeTabella = "CLIENTI";
        grid.SetSorgenteDati(&query);
        grid.TabellaPiccola = true;
        query.Open();
    }
    // The body runs before the members are destroyed, so the query closes while the grid bound to
    // it is still there.
    ~ListaAspetto() { query.Close(); }

    void Personalizza()
    {
        // The entry is found by its exact text; without a match nothing is triggered and the
        // queued handlers get no dialog.
        for (QAction* action : grid.PopupMenu()->actions())
            if (action->text() == "Personalizza Griglia") {
                // The menu is never really shown, so its signal is sent by hand to let whatever
                // prepares the entries run before the trigger.
                emit grid.PopupMenu()->aboutToShow();
                action->trigger();
            }
    }
};

TPRIVAvodForm& Personalizzazione(QDialog& dialog)
{
    // Casting to a reference throws std::bad_cast if another dialog came up, so the test fails
    // there instead of working on the wrong form.
    return dynamic_cast<TPRIVAvodForm&>(dialog);
}

class PRIVAvodTest : public CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The base class comes first: the inserts below need its database.
        CompanyDatabaseTest::SetUp();
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C01', 'Rossi', 'Milano')");
        Store(1, "CODICE", 0, 70, "Codice");
        Store(1, "RAGSOC", 1, 150, "Ragione sociale", 255);
        Store(1, "CITTA", 2, 90, "Città");
    }
    // Adds one column of a user's layout, under the same 3 and 5 that ListaAspetto gives its grid.
    // The statement takes the width before the position, the reverse of the parameters. The colour
    // holds red in its lowest byte, so 255 is pure red.
    void Store(int user, const QString& field, int position, int width, const QString& title, int colour = 0)
    {
        Exec(QString("INSERT INTO STOASP1 VALUES (3, 5, %1, '%2', %3, %4, '%5', NULL, 1, %6, 'CLIENTI.%2')")
                 .arg(user).arg(field).arg(width).arg(position).arg(title).arg(colour));
    }
    // Reads the stored layout through the database's path and not the list's transaction, one row
    // per column in order of position. A NULL comes back as the text "<null>", which keeps it
    // apart from a stored 0.
    QList<QStringList> Layout(int user = 1)
    {
        return RowsOn(dbPath, QString("SELECT NOMECAMPO, LARGHEZZA, NOMECOLONNA, VISIBILE, COLORECOLONNA FROM STOASP1"
                                      " WHERE CODICEUTENTE = %1 ORDER BY POSIZIONE").arg(user));
    }
};

TEST_F(PRIVAvodTest, TheUserEditsTitlesVisibilityAndColours)
{
    ListaAspetto lista(db.get(), tr.get(), 1);
    // The list gets a font of 12 points to show that the form keeps its own 10 and does not take
    // over the list's.
    QFont big = lista.grid.font();
    big.setPointSize(12);
    lista.grid.setFont(big);
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TPRIVAvodForm& form = Personalizzazione(dialog);
        EXPECT_EQ(form.windowTitle(), "Personalizzazione Griglia");
        EXPECT_EQ(form.font().pointSize(), 10);
        QTableWidget& grid = *form.DBGrid1;
        EXPECT_EQ(grid.rowCount(), 3);
        EXPECT_TRUE(grid.isColumnHidden(TPRIVAvodForm::ColPosizione));
        EXPECT_FALSE(grid.item(0, TPRIVAvodForm::ColNomeCampo)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(grid.item(1, TPRIVAvodForm::ColColoreColonna)->background().color(), QColor(255, 0, 0));
        EXPECT_TRUE(grid.item(1, TPRIVAvodForm::ColColoreColonna)->text().isEmpty());
        SaveScreenshot(form, "TPRIVAvodForm");

        // A new title for CODICE.
        grid.setFocus();
        grid.setCurrentCell(0, TPRIVAvodForm::ColNomeColonna);
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* editor = grid.findChild<QLineEdit*>();
        EXPECT_NE(editor, nullptr);
        // The lambda returns a value, so a fatal ASSERT would not compile here; this test keeps a
        // missing editor from being dereferenced.
        if (editor) {
            editor->selectAll();
            QTest::keyClicks(editor, "Cod. cliente");
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // CITTA hidden.
        grid.setCurrentCell(2, TPRIVAvodForm::ColVisibile);
        QTest::keyClick(&grid, Qt::Key_Space);
        // CODICE in green, RAGSOC back to the grid's colour.
        dialogs.HandleModal([](QDialog& colours) {
            static_cast<QColorDialog&>(colours).setCurrentColor(QColor(0, 200, 0));
            return int(QDialog::Accepted);
        });
        grid.setCurrentCell(0, TPRIVAvodForm::ColColoreColonna);
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        grid.setCurrentCell(1, TPRIVAvodForm::ColColoreColonna);
        QTest::mouseClick(form.ButtonColoreDefault, Qt::LeftButton);
        QTest::mouseClick(form.ButtonChiudi, Qt::LeftButton);
        return dialog.result();
    });
    lista.Personalizza();
    // Green 200 is stored one byte up, as 200 * 256 = 51200. The default colour is written as
    // NULL, while CITTA, whose colour nobody touched, keeps its 0; the grid reports 0 for the NULL
    // too.
    EXPECT_EQ(Layout(), QList<QStringList>({{"CODICE", "70", "Cod. cliente", "1", QString::number(200 << 8)},
                            {"RAGSOC", "150", "Ragione sociale", "1", "<null>"}, {"CITTA", "90", "Città", "0", "0"}}));
    EXPECT_EQ(lista.grid.ColumnTitle(0), "Cod. cliente");
    EXPECT_EQ(lista.grid.ColumnColor(0), 200 << 8);
    EXPECT_EQ(lista.grid.ColumnColor(1), 0) << "shown in the grid's own colour";
    EXPECT_FALSE(lista.grid.ColumnVisible(2));
}

TEST_F(PRIVAvodTest, BackToTheBaseLayoutAfterTheWarning)
{
    ListaAspetto lista(db.get(), tr.get(), 1);
    ScriptedDialogs dialogs;
    // One pass through the form: ask for the base layout, answer the warning, close. The answer is
    // captured by value in both handlers, and the inner one is queued only once the form is open.
    auto reset = [&](bool confirm) {
        dialogs.HandleModal([&, confirm](QDialog& dialog) {
            TPRIVAvodForm& form = Personalizzazione(dialog);
            dialogs.HandleModal([&, confirm](QDialog& warning) {
                auto& avviso = dynamic_cast<TAvDEZGrForm&>(warning);
                EXPECT_EQ(avviso.windowTitle(), "Avviso");
                EXPECT_EQ(avviso.Risposta, 2);
                SaveScreenshot(avviso, "TAvDEZGrForm");
                QTest::mouseClick(confirm ? avviso.BitBtn1 : avviso.BitBtn2, Qt::LeftButton);
                return avviso.result();
            });
            QTest::mouseClick(form.ButtonAspettoBase, Qt::LeftButton);
            // The warning is already closed when the click returns, so the form's grid shows the
            // result: the base title is the field's own name.
            EXPECT_EQ(form.DBGrid1->item(1, TPRIVAvodForm::ColNomeColonna)->text(), confirm ? "RAGSOC" : "Ragione sociale");
            QTest::mouseClick(form.ButtonChiudi, Qt::LeftButton);
            return dialog.result();
        });
        lista.Personalizza();
    };
    // Cancel has to go first, since confirming replaces the title that the cancelled pass expects
    // to find.
    reset(false);
    // Row 1 is RAGSOC by position and item 2 its title. value() gives an empty default when a row
    // is missing, so a wrong layout fails the comparison without an index out of range.
    EXPECT_EQ(Layout().value(1).value(2), "Ragione sociale") << "Cancel leaves the layout untouched";
    reset(true);
    EXPECT_EQ(Layout().value(1).value(2), "RAGSOC");
    EXPECT_EQ(lista.grid.ColumnTitle(1), "RAGSOC");
}

TEST_F(PRIVAvodTest, CopyOfAnotherUsersLayout)
{
    // User 4 differs from user 1 in order, widths and titles, so each of them shows whether it was
    // copied.
    Store(4, "CITTA", 0, 40, "Località");
    Store(4, "CODICE", 1, 50, "Cliente");
    Store(4, "RAGSOC", 2, 60, "Nome");
    // User 8 has a layout under 6 instead of 5, that is for another list, and must not be offered
    // in the combo.
    Exec("INSERT INTO STOASP1 VALUES (3, 6, 8, 'CODICE', 10, 0, 'Altro elenco', NULL, 1, 0, 'CLIENTI.CODICE')");
    ListaAspetto lista(db.get(), tr.get(), 1);
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TPRIVAvodForm& form = Personalizzazione(dialog);
        dialogs.HandleModal([&](QDialog& choice) {
            auto& scelta = dynamic_cast<TAcqAspettoDaRIVAvodForm&>(choice);
            EXPECT_EQ(scelta.windowTitle(), "Informazione richiesta");
            EXPECT_EQ(scelta.ComboUtente->count(), 1) << "only other users of the same list";
            SaveScreenshot(scelta, "TAcqAspettoDaRIVAvodForm");
            // The first confirmation has no user selected and raises the warning expected below;
            // Key_Down then picks the only entry.
            QTest::mouseClick(scelta.ButtonConferma, Qt::LeftButton);
            EXPECT_TRUE(scelta.isVisible()) << "no user chosen: the dialog stays";
            QTest::keyClick(scelta.ComboUtente, Qt::Key_Down);
            EXPECT_EQ(scelta.UtenteScelto(), "4");
            QTest::mouseClick(scelta.ButtonConferma, Qt::LeftButton);
            return scelta.result();
        });
        // Has to be set before the next click, as the message appears while that click is still
        // running the choice dialog.
        dialogs.ExpectMessage("E' necessario inserire l'id utente", MessageKind::Warning);
        QTest::mouseClick(form.ButtonAcqAspettoDa, Qt::LeftButton);
        EXPECT_EQ(form.DBGrid1->item(0, TPRIVAvodForm::ColNomeColonna)->text(), "Località");
        QTest::mouseClick(form.ButtonChiudi, Qt::LeftButton);
        return dialog.result();
    });
    lista.Personalizza();
    EXPECT_EQ(Layout().value(0).mid(0, 3), QStringList({"CITTA", "40", "Località"}));
    EXPECT_EQ(lista.grid.ColumnFieldName(0), "CITTA");
    // In the copied order CITTA, CODICE, RAGSOC the third column is RAGSOC, which user 4 titled
    // "Nome".
    EXPECT_EQ(lista.grid.ColumnTitle(2), "Nome");
}

TEST_F(PRIVAvodTest, AFailedCopyKeepsTheUsersOwnRows)
{
    Store(4, "CITTA", 0, 40, "Località");
    ListaAspetto lista(db.get(), tr.get(), 1);
    // A second transaction plays another user at work on the same layout rows.
    Transaction other(db.get());
    other.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Query hold(db.get(), &other);
    // Setting the width to itself changes no value but leaves an uncommitted version of the CITTA
    // row, which makes a change to that row from another transaction conflict for as long as this
    // one stays open.
    hold.SetSQL("UPDATE STOASP1 SET LARGHEZZA = LARGHEZZA WHERE CODICEUTENTE = 1 AND NOMECAMPO = 'CITTA'");
    hold.ExecQuery();
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        TPRIVAvodForm& form = Personalizzazione(dialog);
        dialogs.HandleModal([&](QDialog& choice) {
            auto& scelta = dynamic_cast<TAcqAspettoDaRIVAvodForm&>(choice);
            // User 4 is the only other user with this list, so index 0 is theirs.
            scelta.ComboUtente->setCurrentIndex(0);
            QTest::mouseClick(scelta.ButtonConferma, Qt::LeftButton);
            return scelta.result();
        });
        dialogs.ExpectMessage("Fallito azzeramento aspetto griglia:\r", MessageKind::Error);
        QTest::mouseClick(form.ButtonAcqAspettoDa, Qt::LeftButton);
        QTest::mouseClick(form.ButtonChiudi, Qt::LeftButton);
        return dialog.result();
    });
    lista.Personalizza();
    // Ends the hold without leaving a trace, so the rows compared next are only what the failed
    // copy left.
    other.Rollback();
    // Only CITTA was held, yet all three rows must be intact: clearing CODICE and RAGSOC before
    // the conflict would lose part of the layout.
    EXPECT_EQ(Layout(), QList<QStringList>({{"CODICE", "70", "Codice", "1", "0"}, {"RAGSOC", "150", "Ragione sociale", "1", "255"},
                            {"CITTA", "90", "Città", "1", "0"}}));
}

}

/*
 * Drives the acquisition form through its two exports, with real widgets and a real company
 * database. A test queues a handler for the modal form, and any messages it should raise, then
 * calls the export; the form opens inside that call, the handler clicks in it, and the call
 * returns an order id, or 0 when nothing was acquired. The outcome is then read back from
 * PS_ORDINI, ORDC, RIGHEORDC and LOGERRORI. Handlers and expectations must be queued before the
 * call or click that triggers them, since both run to their end before the next statement.
 */
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

#include "host/Exports.h"
#include "support/HeadlessHost.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "web/acquisition/AcqOrdiniOrderFixture.h"
#include "web/acquisition/AcquisisciOrder.h"

namespace {

// The acquisition form as the host opens it, through its two exports.
class AcquisisciOrderTest : public AcqOrderFixture {
protected:
    // Leaves two sessions: 300, with two rows and no reference, and 301, which already has one.
    // The tests count on exactly this pair: the list of sessions not yet acquired shows 300 alone,
    // the full list shows both.
    void SetUp() override
    {
        AcqOrderFixture::SetUp();
        Session(300, "'C001'", "'Prima consegna'");
        Row(1, 300, "MAGLIA", "S", 2, 12.5);
        Row(2, 300, "MAGLIA", "M", 1, 12.5);
        Session(301, "'C001'");
        Row(3, 301, "MAGLIA", "S", 1, 12.5);
        // Only the reference is written, with no order 55 in ORDC, so the ORDC counts in the tests
        // start from 0.
        CompanyExec("UPDATE PS_ORDINI SET RIF_ID_ACQ=55, RIF_LINEA_ACQ='OC' WHERE IDSESSIONE=301");
        // The export builds a session of its own on the company database.
        docF.reset();
        hub.reset();
    }

    // A timeout after 30 seconds is a non-fatal failure and the grid is still returned, so a later
    // check may fail as a consequence. The lookup goes by object name and its result is
    // dereferenced at once: renaming GridAntep in the form would crash the tests rather than fail
    // them.
    static QTableView& Grid(QDialog& dialog)
    {
        auto* grid = dialog.findChild<QTableView*>("GridAntep");
        // The view reads its first rows by itself: until it has, or there are none.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() > 0 || !grid->model()->canFetchMore({}); }, 30000));
        return *grid;
    }

    // Clicks the row of a session as the operator does.
    static void ClickSession(QDialog& dialog, int session)
    {
        // Column 0 must hold the session number, as Listed also assumes. Going through Grid first
        // makes sure the rows are loaded before the search.
        QTableView& grid = Grid(dialog);
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            if (grid.model()->index(row, 0).data().toInt() == session) {
                // Item views take mouse events on their viewport, and visualRect is in viewport
                // coordinates; a click sent to the view itself would select nothing.
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row, 0)).center());
                return;
            }
        }
        ADD_FAILURE() << "session " << session << " not listed";
    }

    static void Click(QDialog& dialog, const char* button)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    }

    // Returns the sessions in the order the view shows them, so the comparisons in the tests check
    // the sorting too. An empty list is a valid answer, reached once the model has nothing more to
    // fetch.
    static QList<int> Listed(QDialog& dialog)
    {
        QTableView& grid = Grid(dialog);
        QList<int> sessions;
        for (int row = 0; row < grid.model()->rowCount(); ++row)
            sessions << grid.model()->index(row, 0).data().toInt();
        return sessions;
    }
};

TEST_F(AcquisisciOrderTest, TheChosenSessionIsAcquiredAndItsOrderIdReturned)
{
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "AcquisisciOrderForm");
        EXPECT_EQ(Listed(dialog), QList<int>({300})); // not acquired yet
        // The button that rebuilds rows belongs to the other export; RiacquisisciOrderE shows it.
        EXPECT_FALSE(dialog.findChild<QPushButton*>("ButtonAcqRighe")->isVisible());
        SaveScreenshot(dialog, "AcquisisciOrderForm");
        ClickSession(dialog, 300);
        Click(dialog, "ButtonAcquisisci");
        return dialog.result();
    });
    const int id = AcquisisciOrderE(1, "OC");
    ASSERT_GT(id, 0);
    // The session now points to the order by the same id the export returned, which is how a later
    // reacquisition can find it.
    EXPECT_EQ(Rows("SELECT RIF_ID_ACQ, RIF_LINEA_ACQ FROM PS_ORDINI WHERE IDSESSIONE=300"),
        QList<QStringList>({{QString::number(id), "OC"}}));
    // One order row for each of the two rows of session 300, sizes S and M.
    EXPECT_EQ(Value(QString("SELECT COUNT(*) FROM RIGHEORDC WHERE CODICEDOCUMENTO=%1").arg(id)), "2");

    // Closing the form acquires nothing.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_TRUE(Listed(dialog).isEmpty());
        Click(dialog, "ButtonChiudi");
        return dialog.result();
    });
    EXPECT_EQ(AcquisisciOrderE(1, "OC"), 0);
    // Still the order of the first call; the closed form added none.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "1");
}

TEST_F(AcquisisciOrderTest, TheFormOpensWithTheFocusOnTheList)
{
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        // Checked before any click, because a click could move the focus.
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QTableView*>("GridAntep"));
        Click(dialog, "ButtonChiudi");
        return dialog.result();
    });
    EXPECT_EQ(AcquisisciOrderE(1, "OC"), 0);
}

TEST_F(AcquisisciOrderTest, AFailedAcquisitionIsShownAndReturnsNothing)
{
    CompanyExec("UPDATE PS_ORDINI SET CODDEST='NESSUNO' WHERE IDSESSIONE=300");
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        ClickSession(dialog, 300);
        Click(dialog, "ButtonAcquisisci");
        return dialog.result();
    });
    dialogs.ExpectMessage("Cliente cod. NESSUNO (Ordine ID", MessageKind::Error);
    EXPECT_EQ(AcquisisciOrderE(1, "OC"), 0);
    // The failure leaves no order header behind.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
}

TEST_F(AcquisisciOrderTest, MaintenanceCommandsForceStatusAndClearTheReference)
{
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&dialogs](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>("ComboTipoVisualizzazione");
        EXPECT_EQ(combo->currentText(), "Solo ordini non acquisiti");
        combo->setCurrentIndex(1);
        // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the
        // test emits it by hand.
        emit combo->activated(1);
        EXPECT_EQ(Listed(dialog), QList<int>({300, 301}));

        // An acquired session cannot be acquired again.
        ClickSession(dialog, 301);
        // Queued before the click, because the message opens while the click is still being
        // handled.
        dialogs.ExpectMessage(QString::fromUtf8("ORDER già acquisito"), MessageKind::Warning);
        Click(dialog, "ButtonAcquisisci");

        // Parked once; the second time only the warning.
        dialogs.AnswerConfirm(true, "Procedo con forzatura a nuovo status");
        dialogs.ExpectMessage("Operazione effettuata");
        Click(dialog, "ButtonRendiParcheggiato");
        dialogs.ExpectMessage(QString::fromUtf8("L'ORDER selezionato ha già lo status PARCHEGGIATO"), MessageKind::Warning);
        Click(dialog, "ButtonRendiParcheggiato");

        // The reference cleared: acquirable again.
        dialogs.AnswerConfirm(true, "Rendo nuovamente l'ordine acquisibile");
        dialogs.ExpectMessage("Operazione effettuata");
        Click(dialog, "ButtonAnnullaRifAcquisizione");
        dialogs.ExpectMessage("L'ORDER selezionato non ha riferimenti acquisizione", MessageKind::Warning);
        Click(dialog, "ButtonAnnullaRifAcquisizione");
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        // With its reference gone, 301 is back in the first list, although its status is now
        // PARCHEGGIATO.
        EXPECT_EQ(Listed(dialog), QList<int>({300, 301}));
        Click(dialog, "ButtonChiudi");
        return dialog.result();
    });
    EXPECT_EQ(AcquisisciOrderE(1, "OC"), 0);
    // Forcing the status keeps the former one, CONFERMATO, in STATUS_PREC_FORZ, and clearing the
    // reference empties both of its columns.
    EXPECT_EQ(Rows("SELECT STATUS, STATUS_PREC_FORZ, OP_STATUS_FORZ, RIF_ID_ACQ, RIF_LINEA_ACQ FROM PS_ORDINI WHERE IDSESSIONE=301"),
        QList<QStringList>({{"PARCHEGGIATO", "CONFERMATO", "1", "<null>", "<null>"}}));
}

TEST_F(AcquisisciOrderTest, BoxTypesOfOneArticleMustAgree)
{
    // Rows 1 and 2 were added without a box type of their own, so this row alone makes MAGLIA
    // disagree.
    Row(4, 300, "MAGLIA", "L", 1, 12.5, "1");
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&dialogs](QDialog& dialog) {
        ClickSession(dialog, 300);
        dialogs.ExpectMessage("Rilevato articolo con valori differenti per TipoBox: \"MAGLIA\"", MessageKind::Warning);
        Click(dialog, "ButtonAcquisisci");
        // The warning leaves the form open, so the handler has to close it.
        Click(dialog, "ButtonChiudi");
        return dialog.result();
    });
    EXPECT_EQ(AcquisisciOrderE(1, "OC"), 0);

    // Without a WHERE it levels the box type on all rows, which removes the first warning; row 5
    // then repeats size S of row 1 with that same type.
    CompanyExec("UPDATE PS_STOINSCAR SET TIPOBOX=1");
    Row(5, 300, "MAGLIA", "S", 1, 12.5, "1");
    dialogs.HandleModal([&dialogs](QDialog& dialog) {
        ClickSession(dialog, 300);
        dialogs.ExpectMessage(QString::fromUtf8("L'articolo \"MAGLIA\" compare più volte con lo stesso TipoBox: \"1\""),
            MessageKind::Warning);
        Click(dialog, "ButtonAcquisisci");
        Click(dialog, "ButtonChiudi");
        return dialog.result();
    });
    EXPECT_EQ(AcquisisciOrderE(1, "OC"), 0);
}

TEST_F(AcquisisciOrderTest, ReacquisitionRebuildsTheRowsOfTheSessionsOrder)
{
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        ClickSession(dialog, 300);
        Click(dialog, "ButtonAcquisisci");
        return dialog.result();
    });
    const int id = AcquisisciOrderE(1, "OC");
    ASSERT_GT(id, 0);
    // Row 2, size M, goes from 1 piece to 4 after the order was made, so the order is out of date
    // until its rows are rebuilt.
    CompanyExec("UPDATE PS_STOINSCAR SET QUANTITA=4 WHERE IDINSERIMENTO=2");

    dialogs.HandleModal([&dialogs](QDialog& dialog) {
        auto* rebuild = dialog.findChild<QPushButton*>("ButtonAcqRighe");
        EXPECT_TRUE(rebuild->isVisible());
        EXPECT_TRUE(rebuild->isEnabled()); // on the session asked for
        // Session 301 carries a reference as well, yet the button works only while the session
        // passed to the export is selected.
        ClickSession(dialog, 301);
        EXPECT_FALSE(rebuild->isEnabled());
        ClickSession(dialog, 300);
        dialogs.AnswerConfirm(true, "Azzerare le righe dell'ordine Velmora collegato e riacquisire le righe ORDER?");
        Click(dialog, "ButtonAcqRighe");
        return dialog.result();
    });
    EXPECT_EQ(RiacquisisciOrderE(1, 300, "OC"), id);
    // 2 x 12.5 + 4 x 12.5 = 75, against 37.5 before the change. The same id and a single ORDC row
    // show that the header was kept and only its rows were replaced.
    EXPECT_EQ(Value(QString("SELECT TOTALEIMPONIBILE FROM ORDC WHERE ID=%1").arg(id)), "75");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "1");
}

// A company that lacks what the documents' module reads as it starts (the
// stock openings) is refused by both exports before the module opens it:
// what lacks and what to run, to the operator and in the log, nothing done.
TEST_F(AcquisisciOrderTest, ACompanyWithoutTheStockOpeningsIsRefusedByName)
{
    CompanyExec("DROP TABLE APERTUREMAG");
    const QString refusal = "Archivio da aggiornare: mancano APERTUREMAG. Nessun ordine importato: eseguire l'aggiornamento"
                            " dell'archivio (divirave-host upgradedb <archivio>";
    const std::function<int()> exports[] = {[] { return AcquisisciOrderE(1, "OC"); },
        [] { return RiacquisisciOrderE(1, 300, "OC"); }};
    int logged = 0;
    for (const auto& call : exports) {
        // No handler for the form is queued: only the error message is expected.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(refusal, MessageKind::Error);
        EXPECT_EQ(call(), 0);
        // Each refusal adds one log entry, so the count is 1 after the first export and 2 after
        // the second.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE STARTING WITH 'Archivio da aggiornare: mancano APERTUREMAG.'"),
            QString::number(++logged));
    }
    // The total equals the refusals counted, so nothing else was logged.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), QString::number(logged));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
}

// The host program run by a scheduler, without a display: nobody can choose
// a session, so the call says it needs a display, acquires nothing and
// answers 0, and the host's exit status says it could not run.
TEST_F(AcquisisciOrderTest, TheHostWithoutADisplayAcquiresNothing)
{
    InstallHosts(programFolder);
    const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"AcquisisciOrderE", "1", "OC"});
    // The returned 0 is also what a closed form gives, so the exit status is what tells a
    // scheduler that the call could not run.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("AcquisisciOrderE returned 0")) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("AcquisisciOrderE apre una finestra e richiede un display")) << run.err.toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
}

} // namespace

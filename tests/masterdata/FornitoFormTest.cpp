/*
 * Drives the supplier register through its buttons where it behaves differently from the customer
 * register: columns added to an older database, a new supplier, the return of a blocked one and
 * the checks before a delete. Each test opens the form on the fixture's hub, queues the answers to
 * the dialogs it expects, clicks, and then reads the result both from the form and directly from
 * the database. F1 is blocked and F2 is not.
 */
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/common/CliForRicerche.h"
#include "masterdata/common/HelpTagNoteTec.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// Where the supplier register differs from the customer one.
class FornitoFormTest : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        Exec("INSERT INTO FORNITO (CODICE, RAGSOC, BLOCCO) VALUES ('F1', 'ACME FORNITURE', 1)");
        Exec("INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F2', 'BETA SRL')");
    }
    void TearDown() override
    {
        // The form holds a pointer to the hub that does not own it, so it must be gone before the
        // base fixture is torn down.
        form.reset();
        BareSessionTest::TearDown();
    }
    TFornitoForm& Open()
    {
        form = std::make_unique<TFornitoForm>(nullptr, std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
        form->show();
        return *form;
    }
    // Reading with value() gives an empty string when the query returns no row, so a failed lookup
    // shows as a failed comparison and not as a crash.
    QString Value(const QString& sql) { return RowsOn(dbPath, sql).value(0).value(0); }

    std::unique_ptr<TFornitoForm> form;
};

TEST_F(FornitoFormTest, AnOlderDatabaseGetsTheTwoColumnsOnce)
{
    // Firebird can refuse to alter a table that another connection has in use, so the hub's
    // connection is closed while the columns are dropped and opened again for the form.
    hub.IBDatabase1.Close();
    Exec("ALTER TABLE FORNITO DROP NSBANCA");
    Exec("ALTER TABLE FORNITO DROP BLOCCO");
    hub.IBDatabase1.Open();
    ScriptedDialogs dialogs;
    const QString types = "SELECT LIST(TRIM(RF.RDB$FIELD_NAME) || ':' || F.RDB$FIELD_TYPE, ' ') FROM RDB$RELATION_FIELDS RF "
                          "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                          "WHERE RF.RDB$RELATION_NAME = 'FORNITO' AND RF.RDB$FIELD_NAME IN ('NSBANCA', 'BLOCCO')";
    Open();
    form.reset();
    // In Firebird's system tables type 8 is INTEGER and type 7 is SMALLINT. The form is opened a
    // second time afterwards, when the columns already exist, and neither opening may show a
    // dialog.
    EXPECT_EQ(Value(types), "NSBANCA:8 BLOCCO:7");
    Open();
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(FornitoFormTest, NewSupplierIsListedOnlyOnceSavedAndReturnedWithoutChecks)
{
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Open();
    // The code dialog cancelled still asks for the code.
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.AnswerInput("N1", "Codice");
    QTest::mouseClick(fornitori.FrameFornitoButtonEdit1_1->ButtonNuovo, Qt::LeftButton);
    ASSERT_EQ(fornitori.Modo(), TFormAnagrafica::Inserimento);
    // The row is in the database as soon as the code is given, while the form is still inserting;
    // the form's own query finds it only after the save.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FORNITO WHERE CODICE='N1'"), "1");
    EXPECT_FALSE(fornitori.QueryFornito.Locate("CODICE", {"N1"}));
    EXPECT_TRUE(fornitori.FrameFornitoButtonEdit2_1->ButtonAcqDaCli->isVisible());
    QTest::mouseClick(fornitori.FrameFornitoButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
    EXPECT_EQ(fornitori.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(fornitori.QueryFornito.FieldText("CODICE"), "N1");
    SaveScreenshot(fornitori, "FornitoForm");

    // A blocked supplier is returned as any other; "Ricerche" stays open to
    // a form that shows one supplier.
    fornitori.SettaPerConsultazione("F1");
    fornitori.TabSetFornito->setCurrentIndex(TCliForForm::SchedaRicerche);
    ASSERT_EQ(fornitori.NoteBookFornito->currentIndex(), 1);
    // The supplier's search page has no such field, so code shared with other search pages has to
    // test the pointer before using it.
    EXPECT_EQ(fornitori.FrameFornitoRicerche1->EditPI, nullptr);
    QTest::mouseClick(fornitori.FrameFornitoRicerche1->ButtonRitorna, Qt::LeftButton);
    EXPECT_EQ(fornitori.result(), QDialog::Accepted);
    EXPECT_EQ(fornitori.QueryFornito.FieldText("CODICE"), "F1");
}

TEST_F(FornitoFormTest, DeleteShowsThePurchaseInvoicesBeforeTheWarehouse)
{
    // F2 has both an invoice and a warehouse movement, and only the invoice message is expected:
    // that check runs first and ends the delete before the question is asked.
    Exec("INSERT INTO FATTURECAR (ID, CODICEFORNITORE) VALUES (1, 'F2')");
    Exec("INSERT INTO MOVMAG (ID, CODICEFORNITORE) VALUES (1, 'F2')");
    ScriptedDialogs dialogs;
    TFornitoForm& fornitori = Open();
    ASSERT_TRUE(fornitori.Posiziona("F2"));
    dialogs.ExpectMessage("Attenzione: presenti fatture di carico collegate al fornitore corrente", MessageKind::Warning);
    QTest::mouseClick(fornitori.FrameFornitoButtonEdit1_1->ButtonElimina, Qt::LeftButton);
    // F1 has no linked records, so the question appears. Its block does not prevent the delete,
    // and the final list shows that the refused F2 is still there.
    ASSERT_TRUE(fornitori.Posiziona("F1"));
    dialogs.AnswerConfirm(true, "Eliminare il record selezionato?");
    QTest::mouseClick(fornitori.FrameFornitoButtonEdit1_1->ButtonElimina, Qt::LeftButton);
    EXPECT_EQ(Value("SELECT LIST(CODICE) FROM FORNITO"), "F2");

    THelpTagNoteTecForForm help;
    help.show();
    SaveScreenshot(help, "HelpTagNoteTecForForm");
}

} // namespace

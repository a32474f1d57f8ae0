/*
 * Checks the dialog that keeps a supplier's withholding-tax data in FORNRA, one row for the
 * supplier used here. The fixture opens a dataset on supplier F1 and passes it to the dialog,
 * which takes the tax code and the address from it. The tests fill in the fields, press OK and
 * read the row back, covering the first insert, a later update and a save the database rejects.
 * The dataset must be open before a dialog is built on it.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "masterdata/suppliers/DaRitAcc.h"
#include "platform/data/QueryDataSet.h"
#include "session/EditData.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "ui_DaRitAcc.h"

namespace {

class DaRitAccTest : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        Exec("INSERT INTO FORNITO (CODICE, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA, CF) "
             "VALUES ('F1', 'MARIO ROSSI', 'VIA VERDI 3', '20100', 'MILANO', 'MI', 'RSSMRA70A01F205X')");
        fornitore.SetSQL({"SELECT * FROM FORNITO WHERE CODICE='F1'"});
        fornitore.Open();
    }
    QStringList Row(const QString& columns) { return RowsOn(dbPath, "SELECT " + columns + " FROM FORNRA").value(0); }
    // The hub belongs to the fixture, so this pointer must not delete it.
    std::shared_ptr<TTabXForm> Hub() { return std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}); }

    // Built on the hub's connection and transaction; the base class is constructed first, so both
    // already exist.
    QueryDataSet fornitore {&hub.IBDatabase1, &hub.IBTransaction1};
};

TEST_F(DaRitAccTest, OkInsertsThenUpdatesTheSupplierRowWithItsChecks)
{
    // An older database: the session attaches to it without the column.
    fornitore.Close();
    // The dataset and the connection are closed before the table is altered and opened again after
    // it, in the reverse order. The first Row() below names CAUSALERITENUTA, so the column has to
    // be back by then.
    hub.IBDatabase1.Close();
    Exec("ALTER TABLE FORNRA DROP CAUSALERITENUTA");
    hub.IBDatabase1.Open();
    fornitore.Open();
    ScriptedDialogs dialogs;
    {
        TDaRitAccForm form(nullptr, Hub(), fornitore);
        form.show();
        Ui::DaRitAccForm& ui = *form.ui;
        EXPECT_EQ(ui.DBEditCF->text(), "RSSMRA70A01F205X");
        EXPECT_TRUE(ui.EditCittaNascita->text().isEmpty());
        // A different value is put in first, to show that the button overwrites the address and
        // does not just fill empty fields.
        ui.EditIndirizzoDomFisc->setText("ALTRO");
        QTest::mouseClick(ui.ButtonRiportaIntestazione, Qt::LeftButton);
        EXPECT_EQ(ui.EditIndirizzoDomFisc->text(), "VIA VERDI 3");
        EXPECT_EQ(ui.EditProvinciaDomFisc->text(), "MI");
        ui.EditDataNascita->setText("31/02/1970");
        dialogs.ExpectMessage("Specificare una data valida di nascita", MessageKind::Warning);
        QTest::mouseClick(ui.ButtonOk, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        ui.EditDataNascita->setText("01/01/1970");
        QTest::keyClicks(ui.EditCittaNascita, "SANT'ANGELO");
        ui.ComboSesso->setCurrentText("M");
        QTest::keyClicks(ui.EditPercImponibile, "20,5");
        // A letter is refused here: the field takes a number, and the 2 entered afterwards is
        // accepted.
        QTest::keyClicks(ui.EditCausaleRitenuta, "A");
        dialogs.ExpectMessage("Specificare un valore numerico valido per \"Causale Ritenuta\"", MessageKind::Warning);
        QTest::mouseClick(ui.ButtonOk, Qt::LeftButton);
        ui.EditCausaleRitenuta->setText("2");
        SaveScreenshot(form, "DaRitAccForm");
        QTest::mouseClick(ui.ButtonOk, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // The city of the tax address comes from the supplier through the button, and the apostrophe
    // in the birthplace is stored as an acute accent.
    EXPECT_EQ(Row("CODICE, DATADINASCITA, SESSO, CITTADINASCITA, CITTADOMFISC, PERCIMPONIBILE, CAUSALERITENUTA"),
        QStringList({"F1", "01/01/1970", "M", "SANT´ANGELO", "MILANO", "20,5", "2"}));
    {
        // Opened again: loaded, and emptied fields written as NULL in the same row.
        TDaRitAccForm form(nullptr, Hub(), fornitore);
        EXPECT_EQ(form.ui->EditCittaNascita->text(), "SANT´ANGELO");
        EXPECT_EQ(form.ui->ComboSesso->currentText(), "M");
        // The prefix test leaves out the fields that show the supplier itself, such as DBEditCF,
        // and clears only those the dialog stores.
        for (QLineEdit* edit : form.findChildren<QLineEdit*>())
            if (edit->objectName().startsWith("Edit"))
                edit->clear();
        form.ui->ComboSesso->setCurrentIndex(0);
        QTest::mouseClick(form.ui->ButtonOk, Qt::LeftButton);
    }
    // The second OK must find the supplier's row and update it; another insert would make this 2.
    EXPECT_EQ(RowsOn(dbPath, "SELECT COUNT(*) FROM FORNRA").value(0).value(0), "1");
    EXPECT_EQ(Row("CODICE, DATADINASCITA, SESSO, CITTADINASCITA, CAUSALERITENUTA"),
        QStringList({"F1", "<null>", "<null>", "<null>", "<null>"}));
}

TEST_F(DaRitAccTest, AFailedSaveKeepsTheDialogOpenAndSaysWhy)
{
    Exec("CREATE EXCEPTION E_FORNRA 'dati rifiutati'");
    // Fires on inserts only, which is enough because FORNRA has no row yet and the first save has
    // to insert one.
    Exec("CREATE TRIGGER FORNRA_RIFIUTA FOR FORNRA BEFORE INSERT AS BEGIN EXCEPTION E_FORNRA; END");
    ScriptedDialogs dialogs;
    TDaRitAccForm form(nullptr, Hub(), fornitore);
    form.show();
    // Only the fixed beginning of the message is given; the reason from the database follows it.
    dialogs.ExpectMessage("Errore interno durante il salvataggio dei dati:\n", MessageKind::Error);
    QTest::mouseClick(form.ui->ButtonOk, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
}

} // namespace

/*
 * Drives a real customer form with mouse clicks and key presses, then checks the outcome both in
 * its widgets and by querying the company database directly. Each test prepares its settings and
 * rows first, opens the form through the shared fixture and works on the one instance the fixture
 * holds. Commands that open a modal dialog do not return until it closes, so the answers are
 * arranged before the click that needs them. The later tests fill the table with 3000 generated
 * customers to check how the list moves, reloads and keeps its place.
 */
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "ClientiPagina1Fixture.h"
#include "dataservices/NuovoCliForForm.h"
#include "framework/RIVAvod.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/common/ContoForm.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/customers/ClientiPagina1Edit1.h"
#include "masterdata/customers/ClientiPagina1Edit2.h"
#include "masterdata/customers/ClientiPagina2.h"
#include "support/ScriptedDialogs.h"
#include "ui_ClientiPagina2.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The register's commands that work on page 1 and 2 together: the account
// of a customer and the data acquired from a supplier.
class ClientiComandiTest : public ClientiPagina1Test {
protected:
    void TearDown() override
    {
        // The form goes before the base teardown because it was built on the fixture's hub; left
        // to the member's destructor, it would outlive that teardown.
        form.reset();
        ClientiPagina1Test::TearDown();
    }
    // Call this after the settings and rows a test needs are in place, since the session and the
    // form both open here. The session comes first because the form is constructed with its hub.
    // The reference is good until teardown, or until a second call replaces the form.
    TClientiForm& Apri()
    {
        ApriSessione();
        form = std::make_unique<TClientiForm>(nullptr, hub);
        form->show();
        return *form;
    }
    // Looks only inside the edit frame of page 1, and gives null for a name that frame does not
    // hold.
    QLineEdit* Campo(const char* nome) { return form->FrameClientiPagina1Edit2_1()->findChild<QLineEdit*>(nome); }

    std::unique_ptr<TClientiForm> form;
};

TEST_F(ClientiComandiTest, TheAccountCommandSavesThenLinksTheAccountTheDialogMade)
{
    Setting("Mastro1Cli", "05020");
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Apri();
    ASSERT_TRUE(clienti.Posiziona("C2"));
    QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonEdit, Qt::LeftButton);
    Digita(Campo("EditCitta"), "BERGAMO");
    // The cast is unchecked, so the handler relies on the account dialog being the one it
    // receives. It returns the dialog's own result after the click on OK.
    dialogs.HandleModal([](QDialog& dialogo) {
        auto& conto = static_cast<TContoForm&>(dialogo);
        auto* mastro = conto.findChild<QComboBox*>("ComboMastroConto");
        // Indexes start at 0, so this takes the second entry of the combo.
        mastro->setCurrentIndex(1);
        QTest::mouseClick(conto.findChild<QPushButton*>("ButtonOk"), Qt::LeftButton);
        return conto.result();
    });
    QTest::mouseClick(clienti.FrameClientiPagina1Edit2_1()->findChild<QPushButton*>("ButtonConto"), Qt::LeftButton);
    // Saved first, edited again, the new account in its field.
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
    EXPECT_EQ(RowsOn(companyPath, "SELECT CITTA FROM CLIENTI WHERE CODICE='C2'").value(0).value(0), "BERGAMO");
    // The account is the master code followed by the customer code, zero-filled on the left to six
    // characters: "05020" + "0000C2" gives "050200000C2".
    EXPECT_EQ(Campo("EditConto")->text(), "050200000C2");
    EXPECT_EQ(RowsOn(companyPath, "SELECT NATURA, TIPO FROM PCONTI WHERE CODICE='050200000C2'").value(0), QStringList({"PA", "3"}));
    // The link reaches the customer's row with this second save; until then the check above has
    // seen it only in the edit field.
    QTest::mouseClick(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
    EXPECT_EQ(RowsOn(companyPath, "SELECT CONTO FROM CLIENTI WHERE CODICE='C2'").value(0).value(0), "050200000C2");
}

TEST_F(ClientiComandiTest, ANewCustomerTakesTheChosenSuppliersData)
{
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libDazeda.so", programFolder + "libDazeda.so"));
    // The doubled quote is SQL escaping, so the stored name is FORNITURE L'ALPINA.
    CompanyExec("INSERT INTO FORNITO (CODICE, RAGSOC, INDIRIZZO, CITTA, PI, TIPOPAESE, DRAGSOC2, DTIPOPAESE2) "
                "VALUES ('F9', 'FORNITURE L''ALPINA', 'VIA MONTE 1', 'AOSTA', '01234560157', 'C', 'MAGAZZINO', 'E')");
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Apri();
    dialogs.HandleModal([](QDialog& dialog) {
        QTest::mouseClick(static_cast<TNuovoCliForForm&>(dialog).ButtonOk, Qt::LeftButton);
        return dialog.result();
    });
    // The code typed here becomes the key of the new customer, which the last query of the test
    // looks up.
    dialogs.AnswerInput("N9", "Codice");
    QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonNuovo, Qt::LeftButton);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Inserimento);
    // The supplier chosen in the lookup dialog.
    auto* attesa = new QTimer;
    // The click that opens the lookup blocks in the dialog's own event loop, so the choice is made
    // from a timer that keeps firing inside that loop. Ticks that find no modal dialog do nothing;
    // the first that finds one stops the timer and schedules its deletion, so the choice is made
    // once.
    QObject::connect(attesa, &QTimer::timeout, [attesa] {
        auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialogo)
            return;
        attesa->stop();
        attesa->deleteLater();
        auto* griglia = dialogo->findChild<QTableView*>("GridRicerca");
        // Picks the row by its code in column 0, so the test does not depend on the order in which
        // the lookup lists suppliers.
        for (int riga = 0; riga < griglia->model()->rowCount(); ++riga)
            if (griglia->model()->index(riga, 0).data().toString() == "F9")
                griglia->selectRow(riga);
        QTest::mouseClick(dialogo->findChild<QPushButton*>("ButtonConferma"), Qt::LeftButton);
    });
    // Must be running before the click below, which does not return while the lookup is open.
    attesa->start(10);
    QTest::mouseClick(clienti.FrameClientiButtonEdit2_1->ButtonAcqDaForn, Qt::LeftButton);
    EXPECT_EQ(Campo("EditCitta")->text(), "AOSTA");
    EXPECT_EQ(Campo("EditPi")->text(), "01234560157");
    Ui::FrameClientiPagina2& pagina2 = *clienti.FrameClientiPagina2Edit2_1()->ui;
    EXPECT_EQ(pagina2.MemoDRagSoc2->text(), "MAGAZZINO");
    EXPECT_EQ(pagina2.ComboTipoPaese2->currentText(), "E");
    // Nothing is written before the save.
    EXPECT_EQ(RowsOn(companyPath, "SELECT COALESCE(CITTA, '-') FROM CLIENTI WHERE CODICE='N9'").value(0).value(0), "-");
}

} // namespace

namespace {

// A customer far down a long register: the list opens on it with the
// customers before and after it in order, and stays on it when the list is
// read again and after an edit is saved.
TEST_F(ClientiComandiTest, ACustomerFarDownTheListShowsWithItsNeighboursAndStaysCurrent)
{
    // Codes are padded to five digits so that text order equals numeric order, while names are
    // not: I = 5 gives M00005 with "CLIENTE 5".
    CompanyExec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN"
                " INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('M' || LPAD(:I, 5, '0'), 'CLIENTE ' || :I); I = I + 1; END END");
    TClientiForm& clienti = Apri();
    QTableView& griglia = *clienti.GridLista;
    // Reads the dataset at an offset from the grid's current row: with M02000 current, 0 gives
    // M02000 and 1 gives M02001.
    const auto riga = [&](int scarto) {
        QueryDataSet& lista = clienti.QueryClienti;
        return lista.Value(griglia.currentIndex().row() + scarto, lista.FieldIndex("CODICE")).toString();
    };
    // The row before is read as the user moves up to it.
    const auto precedente = [&] {
        // Up then Down leaves the cursor on the row it started from, so the checks that follow
        // still speak of the same customer.
        QTest::keyClick(&griglia, Qt::Key_Up);
        const QString codice = riga(0);
        QTest::keyClick(&griglia, Qt::Key_Down);
        return codice;
    };
    ASSERT_TRUE(clienti.Posiziona("M02000"));
    EXPECT_EQ(clienti.ChiaveCorrente(), "M02000");
    EXPECT_EQ(riga(0), "M02000");
    EXPECT_EQ(riga(1), "M02001");
    EXPECT_EQ(precedente(), "M01999");
    EXPECT_EQ(clienti.ChiaveCorrente(), "M02000");
    EXPECT_EQ(clienti.QueryClienti.FieldText("RAGSOC"), "CLIENTE 2000");

    // Rereading may change row numbers, so the place is checked by key and by neighbour, not by
    // index.
    clienti.Refresh();
    EXPECT_EQ(clienti.ChiaveCorrente(), "M02000");
    EXPECT_EQ(precedente(), "M01999");

    QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonEdit, Qt::LeftButton);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
    Digita(Campo("EditCitta"), "BERGAMO");
    QTest::mouseClick(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza, Qt::LeftButton);
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(clienti.ChiaveCorrente(), "M02000");
    EXPECT_EQ(riga(1), "M02001");
    EXPECT_EQ(RowsOn(companyPath, "SELECT CITTA FROM CLIENTI WHERE CODICE='M02000'").value(0).value(0), "BERGAMO");

    EXPECT_FALSE(clienti.Posiziona("ZZZ")) << "no such customer";
    EXPECT_EQ(clienti.ChiaveCorrente(), "M02000") << "the list stays where it was";
}

// Ctrl+Home and Ctrl+End on the list of a register opened far down show
// its first and last customer, in the list and in the pages.
TEST_F(ClientiComandiTest, CtrlHomeAndCtrlEndShowTheFirstAndLastCustomerOfTheRegister)
{
    CompanyExec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN"
                " INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('M' || LPAD(:I, 5, '0'), 'CLIENTE ' || :I); I = I + 1; END END");
    // Asked of the database because the register may hold customers besides the generated ones,
    // and a code such as C2 sorts before M00001.
    const QString primo = RowsOn(companyPath, "SELECT FIRST 1 CODICE FROM CLIENTI ORDER BY CODICE").value(0).value(0);
    TClientiForm& clienti = Apri();
    QTableView& griglia = *clienti.GridLista;
    auto* codice = clienti.FrameClientiPagina1Edit1_1()->findChild<QLineEdit*>("EditCodice");
    ASSERT_NE(codice, nullptr);
    ASSERT_TRUE(clienti.Posiziona("M02000"));
    ASSERT_EQ(codice->text(), "M02000");
    griglia.setFocus();
    QTest::keyClick(&griglia, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(codice->text(), primo);
    EXPECT_EQ(clienti.ChiaveCorrente().toString(), primo);
    // Moves back into the middle first, so that Ctrl+End has to cross about 2000 rows.
    ASSERT_TRUE(clienti.Posiziona("M01000"));
    QTest::keyClick(&griglia, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(codice->text(), "M03000");
    EXPECT_EQ(clienti.QueryClienti.FieldText("RAGSOC"), "CLIENTE 3000");
    EXPECT_EQ(clienti.ChiaveCorrente().toString(), "M03000");
    // Counted after two repositionings and two jumps, so the rows known must not pile up from one
    // move to the next.
    EXPECT_LE(clienti.QueryClienti.RowsKnown(), 2 * QueryDataSet::ChunkRows) << "the rows in between are not read";
}

} // namespace


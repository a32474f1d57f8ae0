/*
 * Plays an operator at the ORDER portal's order list and checks what each click leaves in the
 * company database. The fixture writes the portal's sessions first and only then builds hub, data
 * module and form, so the form starts on finished data. Tests pick a session in the grid, type a
 * customer code and press a button; the results are read back by database path instead of through
 * the hub. Messages must be announced to ScriptedDialogs before the click that raises them. One
 * test replaces the fixture's form with the one the import opens, and the last needs no database.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "web/acquisition/AcqOrdiniOrderFixture.h"
#include "web/portals/OrdiniPortaleForm.h"
#include "web/portals/OrdiniPortaleOrder.h"

namespace {

// The ORDER portal's confirmed orders: session 300 of customer C001 with a
// row of 3 units, a row whose article is not in ANAMAG and an inactive row;
// session 301 without a season window.
class OrdiniPortaleOrderTest : public AcqOrderFixture {
protected:
    // Built on *docF, which in turn is built on the hub, so it has to be destroyed before either
    // of them.
    std::unique_ptr<TOrdiniPortaleOrderForm> form;

    void SetUp() override
    {
        AcqOrderFixture::SetUp();
        // Confirming needs an order line for warehouse 1; WithoutAnOrderLineNothingHappens deletes
        // this row to provoke the message.
        CompanyExec("INSERT INTO LINEEORDINIORDER (LINEA, TIPODOC, MAGAZZINO) VALUES ('OC', 'ORD', 1)");
        Session(300, "'C001'", "'Consegna all''alba'");
        Row(1, 300, "MAGLIA", "S", 3, 12.5);
        Row(2, 300, "NONCE", "", 2, 4);
        Row(3, 300, "MAGLIA", "M", 1, 12.5, "NULL", 0);
        Session(301, "'C001'");
        // Window 9 is one for which confirming finds no delivery window, so session 301 is listed
        // but cannot become an order.
        CompanyExec("UPDATE PS_ORDINI SET NRFINESTRA=9 WHERE IDSESSIONE=301");
        // A portal that refuses its orders' updates while TABX says so.
        CompanyExec("CREATE EXCEPTION E_PORTALE 'portale bloccato'");
        // The trigger looks at TABX on each update, so a test switches the refusal on by inserting
        // a BLOCCO row, without changing the schema while the form is open.
        CompanyExec("CREATE TRIGGER PS_ORDINI_BLOCCO FOR PS_ORDINI BEFORE UPDATE AS BEGIN "
                    "IF (EXISTS(SELECT 1 FROM TABX WHERE NOME='BLOCCO')) THEN EXCEPTION E_PORTALE; END");
        // The data module goes before the hub is replaced; then hub, module and form are rebuilt,
        // each on the one before.
        docF.reset();
        hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}});
        docF = std::make_unique<TDataModuleDocF>(hub);
        form = std::make_unique<TOrdiniPortaleOrderForm>(nullptr, *docF, nullptr);
        form->show();
    }

    void TearDown() override
    {
        form.reset();
        AcqOrderFixture::TearDown();
    }

    // A wait that runs out is recorded as a failure after 30 seconds, but the grid is still
    // returned and the test goes on with the rows it has.
    QTableView& Grid()
    {
        auto* grid = form->findChild<QTableView*>("GridOrdini");
        // The view reads its first rows by itself: until it has, or there are none.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() > 0 || !grid->model()->canFetchMore({}); }, 30000));
        return *grid;
    }

    // Finds the column by its IDSESSIONE header and the row by its value, so neither column order
    // nor sorting matters. If the header is missing, the column index runs past the end, no cell
    // matches, and the failure at the bottom reports the first row as header=value pairs.
    void ClickSession(int session, bool twice = false)
    {
        QTableView& grid = Grid();
        int column = 0;
        while (column < grid.model()->columnCount() && grid.model()->headerData(column, Qt::Horizontal).toString() != "IDSESSIONE")
            ++column;
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            const QModelIndex index = grid.model()->index(row, column);
            if (index.data().toInt() != session)
                continue;
            // visualRect answers in viewport coordinates, which is why the clicks go to the
            // viewport and not to the grid itself.
            const QPoint at = grid.visualRect(index).center();
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
            if (twice)
                QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
            return;
        }
        QStringList headers;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            headers << grid.model()->headerData(c, Qt::Horizontal).toString() + "=" + grid.model()->index(0, c).data().toString();
        ADD_FAILURE() << "session " << session << " not listed: " << headers.join(",").toStdString();
    }

    // Reads and settings of the test leave the hub's transaction, which the
    // open list reads on, alone.
    QList<QStringList> Rows(const QString& sql) { return RowsOn(companyPath, sql); }
    // QList::value gives a default for an index out of range, so a query without rows yields an
    // empty string and not a crash.
    QString Value(const QString& sql) { return Rows(sql).value(0).value(0); }
    // Name and value are spliced into the statement as they are, so an apostrophe in either would
    // have to be doubled by the caller. UTENTE stays unset.
    void Setting(const QString& name, const QString& value)
    {
        CompanyExec("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), '" + name + "', '" + value + "')");
    }

    void Click(const char* button) { QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton); }

    // Clears first because some tests type several codes into the same field; an empty code leaves
    // it blank.
    void TypeCustomer(const QString& code)
    {
        auto* edit = form->findChild<QLineEdit*>("EditCodiceCli");
        edit->clear();
        QTest::keyClicks(edit, code);
    }
};

TEST_F(OrdiniPortaleOrderTest, ConfirmingMakesAnOrderOfOneRowPerUnit)
{
    Grid();
    SaveScreenshot(*form, "OrdiniPortaleOrderForm");
    EXPECT_EQ(form->windowTitle(), "Gestione Ordini Portale Order - Utente: mario - Ditta: ACME");
    EXPECT_EQ(form->findChild<QLineEdit*>("EditNumeroLotto")->text(), "1");
    // Raises the lot from 1 to 2; the 2 turns up again in the order's INFO1 and, after closing, in
    // TABX.
    Click("ButtonNumeroLottoInc");
    ClickSession(300);
    TypeCustomer("C001");
    Click("ButtonConferma");

    ASSERT_FALSE(form->UltimoIdOrdC.isEmpty());
    const QString id = form->UltimoIdOrdC;
    // Only one order was confirmed, so the first and last identifiers are the same.
    EXPECT_EQ(form->PrimoIdOrdC, id);
    // INFO1 is the lot and RIFIDWEB the portal session. The apostrophe of the session's note
    // arrives as an acute accent.
    EXPECT_EQ(Rows("SELECT LINEA, TIPODOCUMENTO, INFO1, DATACONSEGNA, CODICECLIENTE, AGENTE, RIFDATAWEB, RIFIDWEB, RIFNUMWEB, "
                   "NOTE FROM ORDC WHERE ID=" + id),
        QList<QStringList>({{"OC", "ORD", "2", "15/05/2026", "C001", "5", "04/03/2026 10:20:30", "300", "77", "Consegna all´alba"}}));
    // The row of 3 units at 12.5 becomes three rows of quantity 1, each with an amount of 12,5.
    // The unknown article NONCE and the inactive row of size M add nothing.
    EXPECT_EQ(Rows("SELECT NRIGA, CODICEARTICOLO, ESTENSIONECODICE, DESCRIZIONE, QUANTITAINCIFRE, PREZZOUNITARIO, IMPORTO, CODIVA "
                   "FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + id + " ORDER BY NRIGA"),
        QList<QStringList>({{"1", "MAGLIA", "S", "Maglia", "1", "12,5", "12,5", "22"}, {"2", "MAGLIA", "S", "Maglia", "1", "12,5", "12,5", "22"},
            {"3", "MAGLIA", "S", "Maglia", "1", "12,5", "12,5", "22"}}));
    EXPECT_EQ(Rows("SELECT STATUS, RIFIFORDCONFERMA FROM PS_ORDINI WHERE IDSESSIONE=300"), QList<QStringList>({{"AUTORIZZATO", id}}));
    EXPECT_EQ(Grid().model()->rowCount(), 1); // only 301 is still waiting

    // The lot number stays for the next opening, for every user.
    form->close();
    EXPECT_EQ(Value("SELECT TESTO FROM TABX WHERE NOME='NUMEROLOTTOORDER'"), "2");
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(OrdiniPortaleOrderTest, AnOrderThatCannotBeCompletedLeavesNoHeader)
{
    ScriptedDialogs dialogs;
    // No season window: stopped before the header.
    ClickSession(301);
    TypeCustomer("C001");
    dialogs.ExpectMessage("finestra di consegna della stagione non trovata per l'ordine ID 301");
    Click("ButtonConferma");
    // A customer without usual VAT code.
    ClickSession(300);
    TypeCustomer("C002");
    dialogs.ExpectMessage("Errore: Cliente C002 senza un codice iva abituale impostato");
    Click("ButtonConferma");
    // No customer, then one that does not exist.
    TypeCustomer("");
    dialogs.ExpectMessage("Inserire un Codice Cliente da associare all'ordine", MessageKind::Error);
    Click("ButtonConferma");
    // The apostrophe would end a quoted SQL string early if the code went into a statement
    // unchanged; the expected result is the ordinary message for an invalid customer.
    TypeCustomer("X'1");
    dialogs.ExpectMessage(QString::fromUtf8("Il Codice Cliente inserito non è valido"), MessageKind::Error);
    Click("ButtonConferma");
    // The status update fails: the header and its rows are taken back.
    Setting("BLOCCO", "1");
    TypeCustomer("C001");
    dialogs.ExpectMessage("Errore interno durante l'inserimento dell'ordine ID 300 proveninente dal portale. Controllare il file ",
        MessageKind::Error);
    Click("ButtonConferma");
    // These counts cover all five attempts above: a header left by any one of them would show
    // here.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RIGHEORDC"), "0");
    // Taken back, not imported: the record of imported orders does not keep it.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBIMPORTATI"), "0");
    EXPECT_TRUE(form->PrimoIdOrdC.isEmpty());
    EXPECT_TRUE(form->UltimoIdOrdC.isEmpty());
    EXPECT_EQ(Value("SELECT STATUS FROM PS_ORDINI WHERE IDSESSIONE=300"), "CONFERMATO");
}

TEST_F(OrdiniPortaleOrderTest, WithoutAnOrderLineNothingHappens)
{
    CompanyExec("DELETE FROM LINEEORDINIORDER");
    // The form was opened in SetUp, when the order line still existed, so it is refreshed after
    // the delete.
    Click("ButtonAggiorna");
    ScriptedDialogs dialogs;
    ClickSession(300);
    TypeCustomer("C001");
    dialogs.ExpectMessage("Errore: Linea documento non trovato per il magazzino 1", MessageKind::Warning);
    Click("ButtonConferma");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
}

TEST_F(OrdiniPortaleOrderTest, SelectedOrdersAreCancelled)
{
    Click("ButtonAnnulla"); // nothing selected: nothing changes
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PS_ORDINI WHERE STATUS='ANNULLATO'"), "0");
    // The double click puts the session into OrdiniSelezionati, the list that cancelling works on;
    // the single click of the other tests picks the order to confirm.
    ClickSession(301, true);
    EXPECT_EQ(form->OrdiniSelezionati, QStringList({"301"}));
    Click("ButtonAnnulla");
    EXPECT_EQ(Rows("SELECT IDSESSIONE, STATUS FROM PS_ORDINI ORDER BY IDSESSIONE"),
        QList<QStringList>({{"300", "CONFERMATO"}, {"301", "ANNULLATO"}}));
    EXPECT_TRUE(form->OrdiniSelezionati.isEmpty());
    // Selects what is still listed: 301 has just been cancelled, so only 300 remains.
    Click("ButtonSeleziona");
    EXPECT_EQ(form->OrdiniSelezionati, QStringList({"300"}));
    Click("ButtonDeseleziona");
    EXPECT_TRUE(form->OrdiniSelezionati.isEmpty());
}

// The import driver opens this list for a receiving line of the ORDER
// portal and reports the orders confirmed in it.
TEST_F(OrdiniPortaleOrderTest, TheImportOfAnOrderLineConfirmsInThisList)
{
    // The fixture's own form goes away, since here the import opens the list itself.
    form.reset();
    CompanyExec("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'RiceviWebLinea', 'OC', 1)");
    Refresh();
    ScriptedDialogs dialogs;
    // Runs inside RiceviOrdiniPortale while the list is modal, so it must be registered before
    // that call.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "OrdiniPortaleOrderForm");
        auto* grid = dialog.findChild<QTableView*>("GridOrdini");
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() > 0; }, 30000));
        // Takes the first row without looking up its session. It has to be 300, because 301 cannot
        // be confirmed.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        QTest::keyClicks(dialog.findChild<QLineEdit*>("EditCodiceCli"), "C001");
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonConferma"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonChiudi"), Qt::LeftButton);
        return dialog.result();
    });
    // Filled beforehand, so a buffer left untouched would fail the comparison below.
    char buffer[64] = "zzz";
    const int length = RiceviOrdiniPortale(*docF, nullptr, "W", "OC", buffer);
    const QString id = Value("SELECT ID FROM ORDC");
    // The answer is the first and last order separated by a semicolon. With one order of ID 1 it
    // would be "1;1", and the returned length 3, without the terminating zero.
    EXPECT_EQ(QString::fromUtf8(buffer), id + ";" + id);
    EXPECT_EQ(length, (id + ";" + id).size());
}

TEST(OrdiniPortaleOrderLotto, TheLotIsReadAsTheRunTimeReadsANumber)
{
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so "  7x3" gives 7. Text without leading digits gives 0.
    const std::pair<const char*, int> cases[] = {{"", 0}, {"12", 12}, {"  7x3", 7}, {"-4", -4}, {"+5", 5}, {"abc", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TOrdiniPortaleOrderForm::ValoreLotto(text), value) << text;
}

} // namespace

/*
 * Tests how a portal order, a P_ORDINI record with its cart in P_STOINSCAR, becomes an ERP order
 * in ORDC and RIGHEORDC. SetUp fills the company database first and then builds hub, docF and form
 * in that order, since docF is built on hub and form on docF. The tests call the form's methods or
 * press its buttons, then read the tables back from the database file to see what was really
 * committed. Messages are met by ScriptedDialogs, while the lookup grids, which need clicking and
 * reading, go through PortaleQuandoAppare.
 */
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "dataservices/DataModuleCliForF.h"
#include "documents/core/DataModuleDocF.h"
#include "framework/RIVAvod.h"
#include "session/TabXForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"
#include "web/portals/OrdiniPortaleForm.h"
#include "buildfolders/BuildFolders.h"

namespace {

// A company with one portal order waiting: two articles, three serials, a
// cart of four rows (one inactive, one barcode without serial).
class PortaleConfermaTest : public SessionFolderTest {
protected:
    // Declared in order of dependence: docF is built from hub, and form keeps working on docF, so
    // form has to go first when they are torn down.
    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleDocF> docF;
    std::unique_ptr<TOrdiniPortaleForm> form;

    // Warehouse 1 gets two order lines, OC without an origin and OS tied to origin SIM, so the
    // line rules have something to choose between. Customer C002 lacks the usual VAT code that
    // C001 has, which the store mode test relies on. The session comes after the inserts, so it
    // starts with the data in place.
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        CompanyExec("INSERT INTO LINEE (NOME, MAGAZZINOCOLLEGATO) VALUES ('OC', 1)");
        CompanyExec("INSERT INTO LINEE (NOME, MAGAZZINOCOLLEGATO) VALUES ('OB', 2)");
        CompanyExec("INSERT INTO LINEEORDINI (LINEA, TIPODOC, MAGAZZINO) VALUES ('OC', 'ORD', 1)");
        CompanyExec("INSERT INTO LINEEORDINI (LINEA, TIPODOC, MAGAZZINO, LINEAORIGINE) VALUES ('OS', 'SPE', 1, 'SIM')");
        CompanyExec("INSERT INTO SIMULAEVASIONIAT (ID, LINEASIMULAZIONE) VALUES (5, 'SIM')");
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CODIVAABITUALE) VALUES ('C001', 'Rossi', 22)");
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C002', 'Bianchi')");
        CompanyExec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, UDM) VALUES (1, 'GIACCA', '', 'Giacca dell''alpino', 'PZ')");
        CompanyExec("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1) VALUES (2, 'SCARPA', '42', 'Scarpa')");
        // The extension is NULL here but an empty string in ANAMAG, and the article must still be
        // found: the first test expects its description on the order row.
        CompanyExec("INSERT INTO ANASERMAG (CODICEBARCODE, CODICEARTICOLO, ESTENSIONECODICE) VALUES ('S1', 'GIACCA', NULL)");
        CompanyExec("INSERT INTO ANASERMAG (CODICEBARCODE, CODICEARTICOLO, ESTENSIONECODICE) VALUES ('S,2', 'SCARPA', '42')");
        CompanyExec("INSERT INTO ANASERMAG (CODICEBARCODE, CODICEARTICOLO, ESTENSIONECODICE) VALUES ('S3', 'SCARPA', '42')");
        Ordine(100, "1");
        Cart(100);
        hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}});
        docF = std::make_unique<TDataModuleDocF>(hub);
        NewForm();
    }

    // Releases the objects in the reverse order of their creation, before the base class clears
    // what they were working on.
    void TearDown() override
    {
        form.reset();
        docF.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    // Replaces the form with a new one. Tests call it after changing settings or orders, so that
    // the form starts from the new state.
    void NewForm() { form = std::make_unique<TOrdiniPortaleForm>(nullptr, *docF, nullptr); }

    // The warehouse, natura and rif go into the statement without quotes, so the default NULL is
    // the SQL keyword and a text value would have to bring its own quotes. The doubled apostrophes
    // put real ones in the note and in INFO3, to see what the confirmation makes of them.
    void Ordine(int id, const QString& magazzino, const QString& natura = "NULL", const QString& rif = "NULL")
    {
        CompanyExec(QStringLiteral("INSERT INTO P_ORDINI (IDSESSIONE, IDUTENTE, IDAGENTE, CODDEST, DATAORAORDINE, NOTEORDINE, "
                                   "NUMEROORDINE, STATUS, MAGAZZINO, CODICEPAGAMENTO, INFO3, NATURA, ID_RIF_ORIG) VALUES "
                                   "(%1, 'age1', 3, 'C001', '2026-03-04 10:20:30', 'Consegna dopo l''una', 77, 'CONFERMA AGE', %2, 4, 'x''y', %3, %4)")
                        .arg(id)
                        .arg(magazzino, natura, rif));
    }

    // Row ids start at ten times the order id, so order 100 gets 1000 to 1003 and order 101 gets
    // 1010 to 1013 without a clash. The serials are the same for each order the cart is made for.
    void Cart(int id)
    {
        const QString rows[] = {"(%1, %2, 'S1', 1, '1', 12.5, 'CART1')", "(%1, %2, 'S,2', 1, '1', NULL, NULL)",
            "(%1, %2, 'S3', 1, '0', 9, NULL)", "(%1, %2, 'NOSERIAL', 1, '1', 3, NULL)"};
        int n = id * 10;
        for (const QString& row : rows)
            CompanyExec("INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE, QUANTITA, STATUS, PREZZOUNITARIO, "
                        "CODICECARTONE) VALUES " + row.arg(n++).arg(id));
    }

    // Commits the hub's pending work first, keeping its transaction usable, because RowsOn reads
    // from the database file and not through the hub.
    QList<QStringList> Rows(const QString& sql)
    {
        hub->IBTransaction1.CommitRetaining();
        return RowsOn(companyPath, sql);
    }
};

// Follows one confirmation through header, rows, portal status and log, then confirms a second
// order on the same form to see how the first and last ids move.
TEST_F(PortaleConfermaTest, ConfirmsTheOrderIntoAnErpOrderWithOneRowPerActiveSerial)
{
    ASSERT_TRUE(form->ConfermaOrdineFunc("100", "1", "C001", "4500", "DOC9", "15/02/2026", "", "", ""));
    EXPECT_EQ(form->Linea, "OC");
    EXPECT_EQ(form->TipoDoc, "ORD");
    EXPECT_FALSE(form->UltimoIdOrdC.isEmpty());
    EXPECT_EQ(form->PrimoIdOrdC, form->UltimoIdOrdC);
    const QString id = form->UltimoIdOrdC;
    // Committed: another connection sees it.
    const auto header = RowsOn(companyPath,
        "SELECT LINEA, TIPODOCUMENTO, CODICECLIENTE, INFO1, NUMEROORDINECLI, DATAORDINECLI, AGENTE, RIFDATAWEB, RIFIDWEB, "
        "RIFNUMWEB, NOTE, CODICEPAGAMENTO, INFO3 FROM ORDC WHERE ID=" + id);
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0].mid(0, 7), QStringList({"OC", "ORD", "C001", "4500", "DOC9", "15/02/2026", "3"}));
    EXPECT_EQ(header[0][7], "04/03/2026 10:20:30");
    // The apostrophe of the note comes back as an acute accent, while the one in INFO3 stays as it
    // was: the replacement does not touch every text field.
    EXPECT_EQ(header[0].mid(8), QStringList({"100", "77", QString::fromUtf8("Consegna dopo l´una"), "4", "x'y"}));
    const auto rows = RowsOn(companyPath,
        "SELECT NRIGA, CODICEARTICOLO, ESTENSIONECODICE, DESCRIZIONE, QUANTITAINCIFRE, SERIALE, PREZZOUNITARIO, IMPORTO, "
        "CODICECARTONE, UDM FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + id + " ORDER BY NRIGA");
    // Four cart rows give two order rows: S3 is inactive and NOSERIAL has no record in ANASERMAG.
    // Numbering runs over the rows written, giving 1 and 2.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringList({"1", "GIACCA", "", QString::fromUtf8("Giacca dell´alpino"), "1", "S1", "12,5",
                            "12,5", "CART1", "PZ"}));
    // The comma in serial S,2 is stored as a point, and a cart row without a price leaves price
    // and amount null rather than zero.
    EXPECT_EQ(rows[1], QStringList({"2", "SCARPA", "42", "Scarpa", "1", "S.2", "<null>", "<null>", "<null>", "<null>"}));
    EXPECT_EQ(RowsOn(companyPath, "SELECT STATUS, RIFIDORDCONFERMA FROM P_ORDINI WHERE IDSESSIONE=100"),
        QList<QStringList>{QStringList({"AUTORIZZATO", id})});
    // The log marks the steps of a confirmation with numbers. Step 1 carries the arguments, step 2
    // the line and type found, step 5 the id of the new order.
    QFile log(programFolder + "logOrdiniPortale.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("  ConfermaOrdineFunc 100 1 C001 4500\n"));
    EXPECT_TRUE(text.contains("  ConfermaOrdineFunc 2 OC ORD\n"));
    EXPECT_TRUE(text.contains("  ConfermaOrdineFunc 5 " + id + "\n"));

    // A second order: the first id stays, the last follows.
    Ordine(101, "1");
    Cart(101);
    // Ends the hub's transaction so that the next confirmation begins a new one, after the rows of
    // order 101 were written.
    hub->IBTransaction1.Commit();
    ASSERT_TRUE(form->ConfermaOrdineFunc("101", "", "C002", "4501", "", "", "", "", ""));
    EXPECT_EQ(form->PrimoIdOrdC, id);
    EXPECT_NE(form->UltimoIdOrdC, id);
}

// The same tipo and linea variables serve all the calls, so a call that finds nothing must empty
// them and not leave the previous answer behind.
TEST_F(PortaleConfermaTest, LineRulesByNatureOriginAndLineB)
{
    QString tipo, linea;
    form->CalcolaLineeOrdini("1", "", "", "", tipo, linea);
    EXPECT_EQ(linea, "OC");
    // With no warehouse given, the line comes from the reference: simulation 5 has line SIM, and
    // the order line whose origin is SIM is OS with type SPE.
    form->CalcolaLineeOrdini("", "SPECIALI", "5", "", tipo, linea);
    EXPECT_EQ(linea, "OS");
    EXPECT_EQ(tipo, "SPE");
    // No line for that origin: the warehouse's one line without origin.
    form->CalcolaLineeOrdini("1", "SPECIALI", "", "ALTRA", tipo, linea);
    EXPECT_EQ(linea, "OC");
    // Warehouse 9 has no order line. The OC left by the call before must be cleared, as the
    // confirmation below depends on an empty line to refuse the order.
    form->CalcolaLineeOrdini("9", "", "", "", tipo, linea);
    EXPECT_TRUE(linea.isEmpty());

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore: Linea documento e/o Tipo documento non trovati per il magazzino 9");
    EXPECT_FALSE(form->ConfermaOrdineFunc("100", "9", "C001", "1", "", "", "", "", ""));

    // Line B on warehouse 2, the order on 1: the warning and no header.
    hub->SettaValoreTabX("WEBLINEABORDINI", "OB", true);
    hub->SettaValoreTabX("WEBTIPOBORDINI", "ORB", true);
    NewForm();
    // The second entry of the combo is line B, which the form has there because the two settings
    // were written before it was built.
    form->ComboLineaRicFFW->setCurrentIndex(1);
    dialogs.ExpectMessage("La linea OB fa riferimento al magazzino 2, mentre l'ordine selezionato fa riferimento al magazzino 1",
        MessageKind::Warning);
    EXPECT_FALSE(form->ConfermaOrdineFunc("100", "1", "C001", "1", "", "", "", "", ""));
    EXPECT_TRUE(Rows("SELECT ID FROM ORDC").isEmpty());
}

// A customer without a usual VAT code is refused before a header is written. C001 has code 22, and
// DISTINCT returning one record shows that no row carries another code.
TEST_F(PortaleConfermaTest, StoreModeNeedsTheCustomersVatCodeAndWritesItOnTheRows)
{
    hub->SettaValoreTabX("WEBMODALITASTOREORDINI", "1", true);
    NewForm();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore: Cliente C002 senza un codice iva abituale impostato");
    EXPECT_FALSE(form->ConfermaOrdineFunc("100", "1", "C002", "", "", "", "", "", ""));
    EXPECT_TRUE(Rows("SELECT ID FROM ORDC").isEmpty());

    ASSERT_TRUE(form->ConfermaOrdineFunc("100", "1", "C001", "9", "", "", "", "", ""));
    EXPECT_EQ(Rows("SELECT DISTINCT CODIVA FROM RIGHEORDC"), QList<QStringList>{QStringList{"22"}});
    // The order number 9 passed in is not stored in INFO1 here, unlike the 4500 of the first test,
    // which runs without store mode.
    EXPECT_EQ(Rows("SELECT INFO1 FROM ORDC"), QList<QStringList>{QStringList{"<null>"}});
}

// The header and the first row are accepted by the database and the second row is not, so the test
// shows that the work already done is undone with it.
TEST_F(PortaleConfermaTest, AFailingOrderLeavesNoHeaderNoRowsAndItsStatus)
{
    // A row that cannot be written: the second one, without a description.
    form.reset();
    // The session is closed before the table is altered and opened again afterwards, since a
    // connection already using the table could block the change or not know of it.
    docF.reset();
    hub.reset();
    CompanyExec("UPDATE ANAMAG SET DESCRIZIONE1 = NULL WHERE CODICE = 'SCARPA'");
    // The IS NOT NULL part is needed: in standard SQL a check whose result is unknown passes, so
    // comparing a null description with the empty string would let the row in.
    CompanyExec("ALTER TABLE RIGHEORDC ADD CONSTRAINT CK_TEST_DESCR CHECK (DESCRIZIONE IS NOT NULL AND DESCRIZIONE <> '')");
    hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}});
    docF = std::make_unique<TDataModuleDocF>(hub);
    NewForm();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno durante l'inserimento righe dell'ordine ID 100 proveninente dal portale. Controllare il file " +
                              programFolder + "OrdiniPortale.sql",
        MessageKind::Error);
    EXPECT_FALSE(form->ConfermaOrdineFunc("100", "1", "C001", "1", "", "", "", "", ""));
    // The ids stay empty as well, so a caller looking at them does not take the undone order for a
    // confirmed one.
    EXPECT_TRUE(form->PrimoIdOrdC.isEmpty());
    EXPECT_TRUE(form->UltimoIdOrdC.isEmpty());
    hub->IBTransaction1.CommitRetaining();
    EXPECT_TRUE(RowsOn(companyPath, "SELECT ID FROM ORDC").isEmpty());
    EXPECT_TRUE(RowsOn(companyPath, "SELECT NRIGA FROM RIGHEORDC").isEmpty());
    EXPECT_TRUE(RowsOn(companyPath, "SELECT RIFNUMWEB FROM ORDINIWEBIMPORTATI").isEmpty());
    EXPECT_EQ(RowsOn(companyPath, "SELECT STATUS FROM P_ORDINI"), QList<QStringList>{QStringList{"CONFERMA AGE"}});
    EXPECT_TRUE(QFile::exists(programFolder + "OrdiniPortale.sql"));

    // Hostile keys are refused before any statement.
    dialogs.ExpectMessage("Ordine del portale non valido");
    EXPECT_FALSE(form->ConfermaOrdineFunc("100 OR 1=1", "1", "C001", "1", "", "", "", "", ""));
}

// The library is looked for when ImpegnaOrd runs, not when the form is built: the same form first
// reports it missing and then works once the file is in the program folder.
TEST_F(PortaleConfermaTest, StockCommitmentThroughTheSiblingLibrary)
{
    ASSERT_TRUE(form->ConfermaOrdineFunc("100", "1", "C001", "1", "", "", "", "", ""));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Non trovato il file libZezarElab.so", MessageKind::Error);
        form->ImpegnaOrd(form->UltimoIdOrdC);
    }
    ASSERT_TRUE(QFile::copy(BuildFolder() + "/libZezarElab.so", programFolder + "libZezarElab.so"));
    form->ImpegnaOrd(form->UltimoIdOrdC);
    // S1 now points at row 1 of the order. S,2 stays free, its order row holding the text S.2, and
    // S3 was inactive in the cart.
    EXPECT_EQ(Rows("SELECT CODICEBARCODE, RIFIDORDIMPEGNO, RIFNRIGAORDIMPEGNO FROM ANASERMAG ORDER BY CODICEBARCODE"),
        (QList<QStringList>{{"S,2", "<null>", "<null>"}, {"S1", form->UltimoIdOrdC, "1"}, {"S3", "<null>", "<null>"}}));
}

// The lookup library's dialog, acted on as a user would once it shows; a
// dialog that never shows fails the test.
void PortaleQuandoAppare(const std::function<void()>& click, const std::function<void(QDialog&)>& act)
{
    bool shown = false;
    QTimer timer;
    QElapsedTimer clock;
    timer.setInterval(10);
    clock.start();
    // The click opens a modal dialog and does not return until it closes, so the dialog has to be
    // handled from a timer running inside its event loop. Capturing by reference works because the
    // timer is local and ends with this function.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (clock.elapsed() > 20000)
                timer.stop();
            return;
        }
        // Stopped before act runs, since act may let events through and a second tick would handle
        // the same dialog again.
        timer.stop();
        shown = true;
        act(*dialog);
        // Closes a dialog that act left open, otherwise click would not return. This also covers a
        // failed ASSERT inside act, which leaves act alone and not this function.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer.start();
    click();
    EXPECT_TRUE(shown) << "the lookup library's dialog did not show";
}

TEST_F(PortaleConfermaTest, VediDettagliShowsTheCartAndCodiceClienteLooksTheCustomerUp)
{
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libDazeda.so", programFolder + "libDazeda.so"));
    Ordine(101, "1");
    // A second order with its own serial, so that a cart list not limited to the selected order
    // would show ALTRO.
    CompanyExec("INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE, QUANTITA, STATUS) VALUES (9999, 101, 'ALTRO', 1, '1')");
    NewForm();
    form->show();
    SaveScreenshot(*form, "TOrdiniPortaleForm");
    form->GridOrdini->setCurrentIndex(form->GridOrdini->model()->index(0, 0));
    ASSERT_EQ(form->QueryOrdini.FieldText("IDSESSIONE"), "100");
    PortaleQuandoAppare([&] { QTest::mouseClick(form->findChild<QPushButton*>("ButtonDettagli"), Qt::LeftButton); },
        [](QDialog& dialog) {
            auto* grid = dialog.findChild<QTableView*>("GridRicerca");
            ASSERT_NE(grid, nullptr);
            QStringList barcodes;
            // The column is found by its heading, so the test does not depend on the column order.
            // The sort below removes the row order too.
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                for (int column = 0; column < grid->model()->columnCount(); ++column)
                    if (grid->model()->headerData(column, Qt::Horizontal).toString() == "CODICE BARCODE")
                        barcodes << grid->model()->index(row, column).data().toString();
            barcodes.sort();
            // The details show the whole cart, including the inactive S3 and the barcode without
            // serial, which a confirmation leaves out.
            EXPECT_EQ(barcodes, QStringList({"NOSERIAL", "S,2", "S1", "S3"})) << "the cart of order 100 only";
            SaveScreenshot(dialog, "TOrdiniPortaleFormDettagli");
        });

    // A fragment is enough to search with: 002 occurs in C002 and not in C001, so one customer is
    // listed and its full code replaces the fragment.
    form->EditCodiceCli->setText("002");
    PortaleQuandoAppare([&] { QTest::mouseClick(form->findChild<QPushButton*>("ButtonCliente"), Qt::LeftButton); },
        [](QDialog& dialog) {
            auto* grid = dialog.findChild<QTableView*>("GridRicerca");
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->model()->rowCount(), 1) << "the codes that contain 002";
            QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonConferma"), Qt::LeftButton);
        });
    EXPECT_EQ(form->EditCodiceCli->text(), "C002");
}

// The confirmation reads the selected order's own row; an order selected
// that has since left the list (another user dealt with it) is refused by
// name, never confirmed with the data of the row under the cursor.
TEST_F(PortaleConfermaTest, AConfirmationNeverActsOnAnotherOrderThanTheSelectedOne)
{
    NewForm();
    form->show();
    TRIVAvod& grid = *form->GridOrdini;
    grid.setCurrentIndex(grid.model()->index(0, 0));
    ASSERT_EQ(form->QueryOrdini.FieldText("IDSESSIONE"), "100");
    // The double click puts the order in OrdiniSelezionati, a list of its own that outlives the
    // refresh below, whereas the query's current row does not.
    form->GridOrdiniDblClick();
    ASSERT_EQ(form->OrdiniSelezionati, QStringList {"100"});
    CompanyExec("UPDATE P_ORDINI SET STATUS='AUTORIZZATO' WHERE IDSESSIONE=100");
    form->ButtonAggiornaClick();
    ASSERT_NE(form->QueryOrdini.FieldText("IDSESSIONE"), "100");
    // Customer and order number are filled in so that the refusal can only come from the missing
    // order, not from an empty field.
    form->EditCodiceCli->setText("C001");
    form->EditOrdSap->setText("4500");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore: ordine 100 non trovato nella lista degli ordini: nessuna conferma eseguita.", MessageKind::Error);
    QTest::mouseClick(form->findChild<QPushButton*>("ButtonConferma"), Qt::LeftButton);
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM P_ORDINI WHERE STATUS <> 'CONFERMA AGE' AND IDSESSIONE <> 100"),
        QList<QStringList> {QStringList {"0"}});
    EXPECT_TRUE(Rows("SELECT ID FROM ORDC").isEmpty());
}

} // namespace

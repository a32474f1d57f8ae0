/*
 * Checks how a web order's cart is compared with the stock serials already used elsewhere, and how
 * the clashing ones are exchanged for free ones. The fixture stores five serials in different
 * states, and each test writes a cart before building the form. The form does its check while it
 * is constructed, so Regolare, the memo and the repair button can be read straight away. A changed
 * cart therefore needs a new form.
 */
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "documents/core/DataModuleDocF.h"
#include "session/TabXForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"
#include "web/portals/VerRegoQaxForm.h"

namespace {

// Serials of one article that came in on line IN: S1 committed and shipped,
// S2 committed, S3 written in an order of line OC, R1 and R2 free. The
// session sees carts written before its check, as after a refresh.
class VerRegoQaxTest : public SessionFolderTest {
protected:
    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleDocF> docF;

    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // Each string supplies barcode, committing order and outgoing document: S1 is held by
        // order 9 and document 4, S2 by order 9 alone.
        const QStringList rows{"'S1', 9, 4", "'S2', 9, NULL", "'S3', NULL, NULL", "'R1', NULL, NULL", "'R2', NULL, NULL"};
        for (const QString& row : rows)
            CompanyExec("INSERT INTO ANASERMAG (CODICEBARCODE, RIFIDORDIMPEGNO, RIFIDDOCUSCITA, CODICEARTICOLO, ESTENSIONECODICE, "
                        "PRESENTE, RIFLINEADOCINGRESSO, RIFIDDOCINGRESSO, RIFNRIGADOCINGRESSO) VALUES (" + row +
                        ", 'GIACCA', '', 1, 'IN', 1, 1)");
        CompanyExec("INSERT INTO ORDC (ID, LINEA) VALUES (50, 'OC')");
        // S3 looks free in ANASERMAG; only this order row gives it away, which is why its message
        // names order 50 and row 3.
        CompanyExec("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, SERIALE) VALUES (50, 3, 'S3')");
        hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}});
        docF = std::make_unique<TDataModuleDocF>(hub);
    }

    void TearDown() override
    {
        // The data module was built on the hub, so it is released first.
        docF.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    void Cart(int id, const QStringList& barcodes)
    {
        // Numbers the rows from ten times the cart's ID: cart 2 gets 20, 21 and 22. Sorting by
        // IDINSERIMENTO thus gives back the order of the list, and carts of up to ten barcodes do
        // not collide.
        int n = id * 10;
        for (const QString& b : barcodes)
            CompanyExec(QStringLiteral("INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE, QUANTITA, STATUS) "
                                       "VALUES (%1, %2, '%3', 1, '1')").arg(n++).arg(id).arg(b));
        // Ends the hub's current transaction, so that the form's check starts a new one and sees
        // the cart just written.
        hub->IBTransaction1.Commit();
    }
};

TEST_F(VerRegoQaxTest, ARegularCartSaysSo)
{
    Cart(1, {"R1"});
    TVerRegoQaxForm form(nullptr, *docF, nullptr, "1", "OC");
    EXPECT_TRUE(form.Regolare);
    EXPECT_EQ(form.MemoEsito->toPlainText(), "Ordine con tutti i barcode regolari");
    EXPECT_TRUE(form.ButtonCorreggi->isHidden());
}

TEST_F(VerRegoQaxTest, AnomaliesGetDistinctReplacementsAndAreRepaired)
{
    Cart(2, {"S1", "S2", "S3"});
    TVerRegoQaxForm form(nullptr, *docF, nullptr, "2", "OC");
    EXPECT_FALSE(form.Regolare);
    // Two free serials for three anomalies: the third has none left.
    const QStringList lines = form.MemoEsito->toPlainText().split('\n');
    // Two lines for each anomaly: what was found, then the proposed replacement or the advice that
    // there is none.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QString::fromUtf8("Trovata anomalia nel barcode S1 perché già impegnato nell'ordine con ID 9 e nel DDT con ID 4"));
    EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("Possibilità di sistemazione sostituendo con il barcode ")));
    EXPECT_EQ(lines[2], QString::fromUtf8("Trovata anomalia nel barcode S2 perché già impegnato nell'ordine con ID 9"));
    EXPECT_EQ(lines[4], QString::fromUtf8("Trovata anomalia nel barcode S3 perché già impegnato nel testo dell'ordine con ID 50 alla riga 3"));
    EXPECT_EQ(lines[5], "Anomalia non sistemabile: si consiglia di annullare e rifare l'ordine oppure contattare il supporto tecnico");
    ASSERT_EQ(form.TabBarcode().size(), 3u);
    // Which of R1 and R2 goes to which serial is left open; what counts is that one free serial is
    // not offered twice.
    EXPECT_NE(form.TabBarcode()[0].BarcodeSostituto, form.TabBarcode()[1].BarcodeSostituto);
    // A single anomaly without replacement hides the button, even though the other two could be
    // repaired.
    EXPECT_TRUE(form.ButtonCorreggi->isHidden());

    // Without S3 both anomalies can be repaired.
    CompanyExec("DELETE FROM P_STOINSCAR WHERE CODICEBARCODE = 'S3'");
    TVerRegoQaxForm repairable(nullptr, *docF, nullptr, "2", "OC");
    EXPECT_FALSE(repairable.ButtonCorreggi->isHidden());
    repairable.show();
    SaveScreenshot(repairable, "VerRegoQaxForm");
    ScriptedDialogs dialogs;
    // The count in the question is that of the remaining anomalies, S1 and S2.
    dialogs.AnswerConfirm(true, "Sistemare le 2 anomalie riscontrate?");
    QTest::mouseClick(repairable.ButtonCorreggi, Qt::LeftButton);
    EXPECT_EQ(repairable.result(), QDialog::Accepted);
    EXPECT_TRUE(repairable.Regolare);
    const auto cart = RowsOn(companyPath, "SELECT CODICEBARCODE FROM P_STOINSCAR ORDER BY IDINSERIMENTO");
    // The barcodes are replaced in their own cart rows, so each substitute stands where its
    // anomaly stood.
    EXPECT_EQ(cart, (QList<QStringList>{{repairable.TabBarcode()[0].BarcodeSostituto}, {repairable.TabBarcode()[1].BarcodeSostituto}}));
    // The log keeps the serials that were taken out, in the order of the repair.
    EXPECT_EQ(RowsOn(companyPath, "SELECT SERIALEINIZIALE FROM LOGRIPARAQAX ORDER BY ID"),
        (QList<QStringList>{{"S1"}, {"S2"}}));
}

} // namespace

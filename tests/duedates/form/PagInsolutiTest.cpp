/*
 * Tests how an unpaid instalment is marked as settled and how that settlement is posted to the
 * ledger, driving the real form and dialog against a company database. SetUp writes causals and
 * instalments, Sessione opens the instalments of SCADCLI as an editing session in EDITASCA, and
 * button clicks on the session page do the rest. Results are read back with SQL: marks and entry
 * codes from EDITASCA, entry headers from PNOTA and their lines from PNOTAMOV. ScriptedDialogs
 * answers the message boxes and modal dialogs, so its answers are set before the click that raises
 * them.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "duedates/posting/PagInsolut.h"
#include "session/EditData.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

// A grouping (row 50) of three RiBa instalments of one customer, a single
// instalment 4, and customer payment causals: 1 posts on a bank account
// ("D") and the customer ("A", third slot) with a charge of 5.00 credited;
// 2 has one predefined account and no charge; the others are faulty.
class PagInsolutiTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        // Payment causals in CAUPAGC lean on ledger causals in CAUSALI: 1 uses 30, 2 uses 31, and
        // 5 to 8 use 32 to 35, which hold the faults. Causal 4 names 99, which has no row, and 3
        // names none. Causals 9 to 12 share 31 with the accepted causal 2, so what is wrong with
        // them lies in the extra charge alone.
        for (const char* riga : {
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('04001000001', 'Clienti Rossi', 3)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('05001000001', 'Banca', 3)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('06001000009', 'Spese', 3)",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C01', 'Rossi', '04001000001')",
                 "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, MODALITAPAGAMENTO) VALUES (4, 'RiBa', 'MP12')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, CONTO1, DA1, CONTO3, DA3) VALUES "
                 "(30, 'Incasso', 1, '05001000001', 'D', '04001000001', 'A')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO3, DA3) VALUES (31, 'Solo banca', '05001000001', 'D')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO1, DA1, CONTO2, DA2) VALUES "
                 "(32, 'Due dare', '05001000001', 'D', '04001000001', 'D')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (33, 'Senza conti')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO1, DA1, CONTO2) VALUES "
                 "(34, 'Senza segno', '05001000001', 'D', '04001000001')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO1, DA1) VALUES (35, 'Conto ignoto', '09999', 'D')",
                 "INSERT INTO CAUPAGC (ID, TITOLO, DESCRIZIONE, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, CONTOSPESEAGGIUNTIVE, "
                 "IMPORTOSPESEAGGIUNTIVE, RIPDATANUM, RIPDATANUMDESC) VALUES (1, 'Incasso', 'Incasso insoluto', 30, 'A', "
                 "'06001000009', 5, 1, 1)",
                 "INSERT INTO CAUPAGC (ID, TITOLO, CAUSALECONTABILE) VALUES (2, 'Banca', 31)",
                 "INSERT INTO CAUPAGC (ID, TITOLO) VALUES (3, 'Vuota')",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (4, 99)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (5, 32)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (6, 33)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (7, 34)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (8, 35)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, IMPORTOSPESEAGGIUNTIVE) VALUES (9, 31, 'X', 5)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, CONTOSPESEAGGIUNTIVE, "
                 "IMPORTOSPESEAGGIUNTIVE) VALUES (10, 31, 'A', '06001000009', 0)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, IMPORTOSPESEAGGIUNTIVE) VALUES (11, 31, 'A', 5)",
                 "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, CONTOSPESEAGGIUNTIVE, "
                 "IMPORTOSPESEAGGIUNTIVE) VALUES (12, 31, 'A', '07', 5)",
                 "INSERT INTO INTSCAC (ID, TITOLO, SELEZIONE1, SELEZIONE, ORDINAMENTO) VALUES (1, 'Tutte', 2, 4, 0)",
             })
            CompanyExec(riga);
        // The document number equals the instalment code, so the ledger entry of instalment 2 can
        // be found by NDOCUMENTO '2'.
        for (int codice : { 1, 2, 3, 4, 50 })
            Rata(codice, QString::number(codice), "2026-03-31", "C01");
        // Runs before the update of row 50, whose 300 it would otherwise overwrite with 100.
        CompanyExec("UPDATE SCADCLI SET NUMERORATA=CODICEINTERNO, CODICEPAGAMENTO=4, IMPORTORATA=100");
        // A member carries RAGGRUPPATO=1 and the code of its group row.
        CompanyExec("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=50 WHERE CODICEINTERNO IN (1, 2, 3)");
        // A negative CODICEINTRAGGRUPP tells the group row from a member, which holds a positive
        // code there. The amount is 3 x 100.
        CompanyExec("UPDATE SCADCLI SET CODICEINTRAGGRUPP=-1, IMPORTORATA=300 WHERE CODICEINTERNO=50");
        // TIPODOC 1 makes document 2 a credit note, which the posting dialog has to point out.
        CompanyExec("UPDATE SCADCLI SET TIPODOC=1 WHERE CODICEINTERNO=2");
        // Instalment 4 starts as paid, so that marking it covers the step from state 1 to 3.
        CompanyExec("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=4");
    }

    // Opens a session on the seeded rows and hands over the form with its editing page ready. A
    // test that needs other data must change SCADCLI before this call, because the commands then
    // work on the session's own rows.
    std::unique_ptr<TIntScadForm> Sessione()
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, false, ScadenzeClienti, hub);
        form->show();
        QApplication::processEvents();
        ScriptedDialogs dialogs;
        // The count includes the group row: 1, 2, 3, 4 and 50 make five.
        dialogs.AnswerConfirm(true, "Trovate 5 scadenze");
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
        EXPECT_EQ(form->ModoEditaScad(), 0);
        return form;
    }

    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
    // Reads the state, the posted flag and the ledger entry of the rows of session s, in code
    // order. The flag is coalesced, so a row that was not posted reads "0", while the entry code
    // is left as it is and a missing one reads "<null>".
    QList<QStringList> Marche(const QString& s)
    {
        return Righe("SELECT CODICEINTERNO, PAGATO, COALESCE(CONTABILIZZATO_PAGINS,0), ID_CONTABILIZZATO_PAGINS FROM "
                     "EDITASCA WHERE CODICESESSIONE="
            + s + " ORDER BY CODICEINTERNO");
    }
};

// One dialog instance goes through all the cases, which also shows that a refused attempt leaves
// nothing behind for the next one.
TEST_F(PagInsolutiTest, TheDialogChecksTheCausalAndItsAccounts)
{
    TContPagInsForm dialogo(nullptr, hub);
    dialogo.show();
    EXPECT_TRUE(dialogo.windowTitle().startsWith("Contabilizza pagamento insoluto - Utente: "));
    // The date has to be valid here, because it is checked before the causal and would hide the
    // messages expected below.
    dialogo.EditDataRegistraz->SetData(QDate(2026, 4, 10));
    const QString H = "Attenzione: la causale pagamento ";
    const struct {
        QString causale, messaggio;
    } casi[] = {
        { "", "Impostare una causale pagamento" },
        { "77", H + "\"77\" non è codificata" },
        { "x", H + "\"x\" non è codificata" },
        { "3", H + "\"3\" non ha la causale contabile assegnata" },
        { "4", H + "\"4\" ha la causale contabile \"99\" che non è codificata" },
        { "5", H + "\"5\" ha la causale contabile \"32\" con i conti predefiniti aventi lo stesso segno" },
        { "6", H + "\"6\" ha la causale contabile \"33\" che non ha nessun conto predefinito configurato" },
        { "7", H + "\"7\" ha la causale contabile \"34\" con i segni incompleti per i conti predefiniti" },
        { "8", H + "\"8\" ha la causale contabile \"35\" con un conto predefinito \"09999\" che non è codificato" },
        { "9", H + "\"9\" ha le spese aggiuntive con segno \"X\" non valido" },
        { "10", H + "\"10\" ha le spese aggiuntive con importo \"0\" non valido" },
        { "11", H + "\"11\" ha le spese aggiuntive senza conto di appoggio" },
        { "12", H + "\"12\" ha le spese aggiuntive con il conto \"07\" che non è codificato" },
    };
    // The expected text quotes the payment causal and, where the fault lies deeper, the ledger
    // causal or account too. For "8" the path is CAUPAGC 8, CAUSALI 35, account 09999, which
    // PCONTI does not hold.
    for (const auto& caso : casi) {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(caso.messaggio, MessageKind::Warning);
        dialogo.EditCausalePag->setText(caso.causale);
        QTest::mouseClick(dialogo.ButtonSi, Qt::LeftButton);
        // A new QDialog already has the result Rejected, so this shows that the click on ButtonSi
        // did not accept it.
        EXPECT_EQ(dialogo.result(), QDialog::Rejected) << caso.causale.toStdString();
    }
    {
        // The causal field still holds the faulty "12" from the last case, yet the date message is
        // the one expected: the date check comes first.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("E' necessario indicare una data valida", MessageKind::Warning);
        dialogo.EditDataRegistraz->setText("32/13/2026");
        QTest::mouseClick(dialogo.ButtonSi, Qt::LeftButton);
    }
    // After a refused causal only the accounts of the new one count.
    dialogo.EditDataRegistraz->SetData(QDate(2026, 4, 10));
    // Causal 2 leads to ledger causal 31, which fills the third account slot and leaves the first
    // two empty. The dialog still reports that account as ContoPredefinito1, so the filled slots
    // are gathered in order and the slot number is lost.
    dialogo.EditCausalePag->setText("2");
    QTest::mouseClick(dialogo.ButtonSi, Qt::LeftButton);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.ContoPredefinito1, "05001000001");
    EXPECT_EQ(dialogo.SegnoPredefinito1, "D");
    // Causal 5 had two accounts; a leftover from it or from another refused case would show up
    // here.
    EXPECT_EQ(dialogo.ContoPredefinito2, "");
    EXPECT_EQ(dialogo.ImportoSpeseAggiuntive, 0);
    EXPECT_EQ(dialogo.DataRegistraz, QDate(2026, 4, 10));
    // The causal's title shows shortly after typing.
    dialogo.EditCausalePag->setText("1");
    // No event loop has run since setText, so the delayed lookup cannot have filled the title yet.
    // The wait below runs the loop and ends as soon as the text appears; 30000 ms is just the
    // upper limit.
    EXPECT_TRUE(dialogo.StaticCausalePagTitolo->text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogo.StaticCausalePagTitolo->text().isEmpty(); }, 30000));
    EXPECT_EQ(dialogo.StaticCausalePagTitolo->text(), "Incasso");
    EXPECT_EQ(dialogo.StaticCausalePagDescrizione->text(), "Incasso insoluto");
}

// Follows a group through its states: posting is refused while it is unmarked, marking the group
// row marks its members, and posting writes an entry per member. Instalment 4 is marked but not
// posted, as a control.
TEST_F(PagInsolutiTest, MarkingAndPostingAGroupWithTheExtraCharge)
{
    auto form = Sessione();
    const QString s = form->Sessione.Codice;
    ASSERT_TRUE(form->EditaScad_Riapri("50"));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Per la scadenza selezionata non risulta pagato l'insoluto", MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabPagInsoluto, Qt::LeftButton);
    }
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Scadenza capogruppo: assegnare lo stato di insoluto pagato");
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonSegnaPagInsoluto, Qt::LeftButton);
    }
    ASSERT_TRUE(form->EditaScad_Riapri("4"));
    {
        // A paid instalment may be marked too (state 1 to 3).
        ScriptedDialogs dialogs;
        // A row outside a group gets the plain question, not the one about the group row.
        dialogs.AnswerConfirm(true, "Settare insoluto pagato della scadenza selezionata?");
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonSegnaPagInsoluto, Qt::LeftButton);
    }
    {
        ScriptedDialogs dialogs;
        // The same row is now in state 3, so a second click is refused.
        dialogs.ExpectMessage("Per la scadenza selezionata risulta già pagato l'insoluto", MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonSegnaPagInsoluto, Qt::LeftButton);
    }
    EXPECT_TRUE(form->SessioneModificata);

    ASSERT_TRUE(form->EditaScad_Riapri("2"));
    QString riepilogo;
    {
        ScriptedDialogs dialogs;
        // Posting a member is not possible by itself: the command offers to move to the group row,
        // and the dialog that follows covers the whole group.
        dialogs.AnswerConfirm(true, "Scadenza raggruppata: impossibile contabilizzare ilpagamento insoluto");
        dialogs.HandleModal([&](QDialog& shown) {
            // The cast to a reference throws if some other dialog comes up, so the test cannot go
            // on with the wrong one.
            auto& dialogo = dynamic_cast<TContPagInsForm&>(shown);
            EXPECT_EQ(dialogo.StaticClienteCodice->text(), "C01");
            EXPECT_EQ(dialogo.StaticClienteRagSoc->toPlainText(), "Rossi");
            // The proposed date is the due date of the instalments. It is replaced further down by
            // 10 April, which the entries must then carry.
            EXPECT_EQ(dialogo.EditDataRegistraz->Data(), QDate(2026, 3, 31));
            EXPECT_TRUE(dialogo.LabelNotaCred->isVisible());
            riepilogo = dialogo.MemoRiepilogo->toPlainText();
            dialogo.EditCausalePag->setText("1");
            // The title arrives with a delay, and the screenshot should show it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialogo.StaticCausalePagTitolo->text() == "Incasso"; }, 30000));
            SaveScreenshot(dialogo, "ContPagInsForm");
            dialogo.EditDataRegistraz->SetData(QDate(2026, 4, 10));
            QTest::mouseClick(dialogo.ButtonSi, Qt::LeftButton);
            return dialogo.result();
        });
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabPagInsoluto, Qt::LeftButton);
    }
    const QStringList righe = riepilogo.split('\n');
    // Three documents take three lines each: document, instalment and a rule of 77 underscores.
    // Document 2 therefore starts at index 3. The size is asserted because the lines below index
    // into the list.
    ASSERT_EQ(righe.size(), 9);
    EXPECT_EQ(righe[0], "Documento n° 1 del 10/01/2026 (linea A)");
    EXPECT_EQ(righe[1], "Rata n° 1 in scadenza al 31/03/2026");
    EXPECT_EQ(righe[2], QString(77, '_'));
    EXPECT_EQ(righe[3], "Documento n° 2 del 10/01/2026 (linea A)    *** NOTA CREDITO ***");

    // Every entry: bank "D" Ri + 5.00, customer "A" Ri, charge "A" 5.00; the
    // description is cut to the width of its column.
    EXPECT_EQ(Righe("SELECT P.NDOCUMENTO, P.DESCRIZIONESUPPLEMENTARE, P.CODICECLIENTE, CAST(P.IMPORTO * 100 AS BIGINT), "
                    "M.CONTO, M.DAREAVERE, CAST(M.IMPORTOTOTALE * 100 AS BIGINT) FROM PNOTA P JOIN PNOTAMOV M ON "
                    "M.CODICEREGISTRAZIONE=P.CODICEINTERNO WHERE P.NDOCUMENTO='1' ORDER BY M.NRIGA"),
        QList<QStringList>({
            { "1", "*PAG. INS.* FT N° 1 del 10/01/", "C01", "10000", "05001000001", "D", "10500" },
            { "1", "*PAG. INS.* FT N° 1 del 10/01/", "C01", "10000", "04001000001", "A", "10000" },
            { "1", "*PAG. INS.* FT N° 1 del 10/01/", "C01", "10000", "06001000009", "A", "500" },
        }));
    // Debit counts as plus and credit as minus, so a balanced entry sums to 0; for document 1 that
    // is 105 - 100 - 5. All three entries must balance and bear the date typed in the dialog.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA P WHERE P.DATAREGISTRAZIONE='2026-04-10' AND (SELECT SUM(CASE "
                    "DAREAVERE WHEN 'D' THEN IMPORTOTOTALE ELSE -IMPORTOTOTALE END) FROM PNOTAMOV M WHERE "
                    "M.CODICEREGISTRAZIONE=P.CODICEINTERNO)=0"),
        QList<QStringList>({ { "3" } }));
    // Looks up the entry code by document number. A missing row gives an empty string rather than
    // an index out of range, and the comparison then fails normally.
    const auto entry = [&](const char* numero) {
        return Righe(QString("SELECT CODICEINTERNO FROM PNOTA WHERE NDOCUMENTO='%1'").arg(numero)).value(0).value(0);
    };
    // Members point to their own entries. The group row is flagged as posted but has no entry of
    // its own, and instalment 4 keeps the mark without the flag.
    EXPECT_EQ(Marche(s), QList<QStringList>({ { "1", "3", "1", entry("1") }, { "2", "3", "1", entry("2") },
                             { "3", "3", "1", entry("3") }, { "4", "3", "0", "<null>" }, { "50", "3", "1", "<null>" } }));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("La scadenza selezionata ha già il pagamento dell'insoluto contabilizzato", MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabPagInsoluto, Qt::LeftButton);
    }
}

// The group row keeps its negative code while its members are released, so it is still taken for a
// group but has nothing to post.
TEST_F(PagInsolutiTest, AGroupWithoutMembersInTheSessionIsRefused)
{
    CompanyExec("UPDATE SCADCLI SET RAGGRUPPATO=0, CODICEINTRAGGRUPP=NULL WHERE CODICEINTERNO IN (1, 2, 3)");
    // State 3 is set directly to get past the check that the row is marked, which would otherwise
    // refuse first.
    CompanyExec("UPDATE SCADCLI SET PAGATO=3 WHERE CODICEINTERNO=50");
    auto form = Sessione();
    ASSERT_TRUE(form->EditaScad_Riapri("50"));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: la scadenza capogruppo non ha scadenze raggruppate da contabilizzare",
            MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabPagInsoluto, Qt::LeftButton);
    }
    // The refusal comes before anything is written to the ledger.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({ { "0" } }));
}

} // namespace

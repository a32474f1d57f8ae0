/*
 * Tests the commands of an open customer session: paid and issue marks, grouping of instalments,
 * bank assignment and posting. Tests write instalments to SCADCLI, open them with Sessione, call a
 * command by button click or by its handler, and read the result from EDITASCA, or from SCADCLI
 * when the session shows history. Two things are watched throughout: SessioneModificata, which
 * decides whether closing asks about an update, and the current row, since several commands move
 * it. Chiudi ends a session and declines that update, so the marks stay out of SCADCLI.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/bank/EdBanc.h"
#include "duedates/bank/Raggrupp.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "duedates/posting/ContPag.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

// The marks, groupings and bank assignments of an open customer session.
class SessioneComandiTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        // Customer C01 has a bank of its own, 5, and C02 has none; the bank proposal depends on
        // that difference. The generator starts at 100 so that a new group row cannot take a code
        // used by a test, the highest of which is 50.
        for (const char* riga : {
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, NSBANCA) VALUES ('C01', 'Rossi', 5)",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C02', 'Bianchi')",
                 "INSERT INTO INTSCAC (ID, TITOLO) VALUES (1, 'Tutte')",
                 "UPDATE INTSCAC SET SELEZIONE1=2, SELEZIONE=4, ORDINAMENTO=0",
                 // The fixture's instalments have the first codes.
                 "SET GENERATOR CODICEINTERNOSCADCLICOUNTER TO 100",
             })
            CompanyExec(riga);
    }

    // Opens a session and expects it to find the given number of rows, group rows included. With
    // storico set no confirmation is scripted, and righe plays no part.
    std::unique_ptr<TIntScadForm> Sessione(int righe, bool storico = false)
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, storico, ScadenzeClienti, hub);
        form->show();
        QApplication::processEvents();
        ScriptedDialogs dialogs;
        if (!storico)
            dialogs.AnswerConfirm(true, QString("Trovate %1 scadenze").arg(righe));
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
        EXPECT_EQ(form->ModoEditaScad(), 0);
        return form;
    }

    // The question about updating is scripted just when the session is flagged as modified, in
    // line with what the form asks. Answering no discards the session's changes.
    void Chiudi(TIntScadForm& form)
    {
        ScriptedDialogs dialogs;
        if (form.SessioneModificata)
            dialogs.AnswerConfirm(false, "procedere con l'aggiornamento?");
        form.FrameEditaScadEdit1_1ButtonChiudiClick();
        form.reject();
    }

    // The code of the row the form stands on, used to check where a command has left the user.
    QString Corrente(TIntScadForm& form) { return form.EditaScad_Query.FieldText("CODICEINTERNO"); }
    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
};

// Covers a single row, a group, an unpaid bill and the commands for the whole session. The steps
// build on each other: the states left by one are the starting point of the next.
TEST_F(SessioneComandiTest, MarksOnSingleAndGroupedRows)
{
    Rata(1, "1", "2026-03-01", "C01");
    Rata(2, "2", "2026-03-02", "C01");
    Rata(3, "3", "2026-03-02", "C01");
    Rata(4, "4", "2026-03-04", "C01");
    // 2 and 3 grouped in 50; 4 an unpaid bill.
    CompanyExec("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=50 WHERE CODICEINTERNO IN (2, 3)");
    // State 2 is the unpaid bill, which the command for one row refuses and the one for the whole
    // session overwrites.
    CompanyExec("UPDATE SCADCLI SET PAGATO=2 WHERE CODICEINTERNO=4");
    Rata(50, "2+", "2026-03-02", "C01");
    // The negative value is minus the code of the instalment the group was made from, here 2,
    // while the members hold the group row's own code, 50.
    CompanyExec("UPDATE SCADCLI SET CODICEINTRAGGRUPP=-2 WHERE CODICEINTERNO=50");
    auto form = Sessione(5);
    const QString s = form->Sessione.Codice;
    // Lists one column of the session's rows in code order, with null read as 0, so that rows
    // never marked compare as "0".
    const auto stato = [&](const char* colonna) {
        return Righe(QString("SELECT CODICEINTERNO, COALESCE(%1,0) FROM EDITASCA WHERE CODICESESSIONE=%2 ORDER BY CODICEINTERNO")
                         .arg(colonna, s));
    };

    // A member: the command moves to its group row and marks it with its members.
    ASSERT_TRUE(form->EditaScad_Riapri("3"));
    {
        ScriptedDialogs dialogs;
        // Two questions follow each other: first the move from member 3 to its group row, then the
        // marking of the group. The answers are given in that order.
        dialogs.AnswerConfirm(true, "Scadenza raggruppata: impossibile assegnare pagato alla singola scadenza. Mi posiziono "
                                    "sulla scadenza capogruppo?");
        dialogs.AnswerConfirm(true, "Scadenza capogruppo: assegnare lo stato di pagato alla scadenza corrente ed anche alle "
                                    "singole scadenze raggruppate?");
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonSegnaViduRozata, Qt::LeftButton);
    }
    EXPECT_EQ(Corrente(*form), "50");
    EXPECT_TRUE(form->SessioneModificata);
    // Rows 2, 3 and 50 change together. Row 1 is outside the group, and 4 keeps its state 2.
    EXPECT_EQ(stato("PAGATO"),
        QList<QStringList>({ { "1", "0" }, { "2", "1" }, { "3", "1" }, { "4", "2" }, { "50", "1" } }));
    {
        ScriptedDialogs dialogs;
        // The move to the group row comes before the check of the state, so even a member that is
        // already paid raises this question first. A fragment of the message is enough to match
        // it.
        dialogs.AnswerConfirm(true, "Mi posiziono sulla scadenza capogruppo?");
        dialogs.ExpectMessage("La scadenza selezionata risulta già pagata", MessageKind::Warning);
        form->EditaScad_Riapri("2");
        form->FrameEditaScadEdit1_1ButtonSegnaViduRozataClick();
    }
    // A single row, an unpaid bill, a posted row.
    ASSERT_TRUE(form->EditaScad_Riapri("1"));
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Settare pagata la scadenza selezionata?");
        form->FrameEditaScadEdit1_1ButtonSegnaViduRozataClick();
    }
    EXPECT_EQ(stato("PAGATO").value(0), QStringList({ "1", "1" }));
    {
        // Row 4 is in state 2, and marking it by itself is refused with a warning rather than a
        // question.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("La scadenza selezionata risulta insoluta", MessageKind::Warning);
        form->EditaScad_Riapri("4");
        form->FrameEditaScadEdit1_1ButtonSegnaViduRozataClick();
    }

    // Whole session: the issue mark on every row; the paid mark on all but members.
    CompanyExec("UPDATE EDITASCA SET PAGATO=0 WHERE CODICEINTERNO IN (2, 50)");
    hub->IBTransaction1.Restart(); // the session sees that change as its own
    // Places the session on row 1 again; the check at the end of the test relies on the commands
    // in between leaving it there.
    form->EditaScad_Riapri("1");
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Settare Pagato per tutte le scadenze della sessione corrente?");
        dialogs.ExpectMessage("Settaggio effettuato", MessageKind::Information);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonTuttoPagato, Qt::LeftButton);
    }
    // Row 2 was set back to 0 and stays there because members are skipped, while 3 shows the 1 it
    // got earlier. Group row 50 goes from 0 to 1, and the unpaid bill 4 from 2 to 1.
    EXPECT_EQ(stato("PAGATO"),
        QList<QStringList>({ { "1", "1" }, { "2", "0" }, { "3", "1" }, { "4", "1" }, { "50", "1" } }));
    {
        ScriptedDialogs dialogs;
        // Answering no must leave the rows untouched, so no closing message is scripted and the
        // count below is 0.
        dialogs.AnswerConfirm(false, "Settare Emessa richiesta pagamento per tutte le scadenze della sessione corrente?");
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonTuttoRichiesta, Qt::LeftButton);
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE EMESSARICHIESTAPAGAMENTO=1").value(0).value(0), "0");
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Settare Emessa richiesta pagamento per tutte le scadenze della sessione corrente?");
        dialogs.ExpectMessage("Settaggio effettuato");
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonTuttoRichiesta, Qt::LeftButton);
    }
    // All five rows, members 2 and 3 included, unlike the paid mark.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE EMESSARICHIESTAPAGAMENTO=1").value(0).value(0), "5");
    // Going through the whole session has not moved the current row.
    EXPECT_EQ(Corrente(*form), "1");
    Chiudi(*form);
}

// In a history session the marks go straight to SCADCLI, and they are refused if the live rows no
// longer match the stored ones.
TEST_F(SessioneComandiTest, HistoryMarksWriteTheLiveRowsUnlessTheyChanged)
{
    CompanyExec("INSERT INTO STOSCACLIT (ID, TITOLO) VALUES (4, 'Marzo')");
    // The live rows and the stored ones are created in pairs with the same code, which ties them
    // together. Each %1 in the statement is replaced by n, so row 2 has line, code and document
    // number 2.
    for (int n = 1; n <= 2; ++n) {
        Rata(n, QString::number(n), "2026-03-03", "C01");
        CompanyExec(QString("INSERT INTO STOSCACLIR (CODICETESTATA, NRIGA, CODICEINTERNO, NUMERODOCUMENTO, PAGATO) "
                            "VALUES (4, %1, %1, '%1', 0)")
                        .arg(n));
    }
    auto form = Sessione(2, true);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Settare Pagato per tutte le scadenze della sessione corrente?");
        dialogs.ExpectMessage("Settaggio effettuato");
        form->FrameEditaScadEdit1_1ButtonTuttoPagatoClick();
    }
    // Both live rows are marked, while the session's rows keep their old state and the session is
    // not flagged: there is nothing left to write back on closing.
    EXPECT_EQ(Righe("SELECT PAGATO FROM SCADCLI ORDER BY CODICEINTERNO"), QList<QStringList>({ { "1" }, { "1" } }));
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE PAGATO=1").value(0).value(0), "0");
    EXPECT_FALSE(form->SessioneModificata);
    // Another user issued one of them meanwhile.
    CompanyExec("UPDATE SCADCLI SET EMESSARICHIESTAPAGAMENTO=1 WHERE CODICEINTERNO=2");
    {
        ScriptedDialogs dialogs;
        // The refusal covers the whole command, not just the row that differs.
        dialogs.ExpectMessage("Operazione non consentita: rilevate differenze nelle scadenze tra la situazione storicizzata "
                              "e la situazione attuale",
            MessageKind::Warning);
        form->FrameEditaScadEdit1_1ButtonTuttoRichiestaClick();
    }
    // The 1 on row 2 comes from the other user's update. Row 1 still has 0, so nothing was marked
    // before the refusal.
    EXPECT_EQ(Righe("SELECT COALESCE(EMESSARICHIESTAPAGAMENTO,0) FROM SCADCLI ORDER BY CODICEINTERNO"),
        QList<QStringList>({ { "0" }, { "1" } }));
    // No answer is scripted, because closing an unmodified session asks nothing.
    ScriptedDialogs dialogs;
    form->FrameEditaScadEdit1_1ButtonChiudiClick();
    form->reject();
}

// Instalments 1 and 2 share customer and due date, so they can be grouped; 3 has the same customer
// but falls due a month later. Invoice 100 and credit note 30 should net to 70.
TEST_F(SessioneComandiTest, GroupingAnInvoiceWithACreditNote)
{
    Rata(1, "10", "2026-03-31", "C01");
    Rata(2, "11", "2026-03-31", "C01");
    Rata(3, "12", "2026-04-30", "C01");
    CompanyExec("UPDATE SCADCLI SET IMPORTORATA=100 WHERE CODICEINTERNO=1");
    CompanyExec("UPDATE SCADCLI SET IMPORTORATA=30, TIPODOC=1 WHERE CODICEINTERNO=2");
    auto form = Sessione(3);
    const QString s = form->Sessione.Codice;

    ASSERT_TRUE(form->EditaScad_Riapri("2"));
    {
        ScriptedDialogs dialogs;
        // A group has to start from an invoice: the credit note is refused as a starting point,
        // although it may join as a member.
        dialogs.ExpectMessage("Non è possibile effettuare il raggruppamento a partire dalla scadenza di una nota credito",
            MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonRaggruppa, Qt::LeftButton);
    }
    ASSERT_TRUE(form->EditaScad_Riapri("3"));
    {
        ScriptedDialogs dialogs;
        // Instalment 3 finds no partner, because its due date of 30 April differs from that of the
        // other two.
        dialogs.ExpectMessage("Per la scadenza corrente non sono state individuate scadenze compatibili al raggruppamento");
        form->FrameEditaScadEdit1_1ButtonRaggruppaClick();
    }
    ASSERT_TRUE(form->EditaScad_Riapri("1"));
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& raggruppa = dynamic_cast<TRaggruppForm&>(dialogo);
            EXPECT_EQ(raggruppa.windowTitle(), "Raggruppa scadenze - Utente: mario - Ditta: ACME");
            QTableWidget* griglia = raggruppa.GridAnteprima;
            // The preview lists the starting instalment and the compatible credit note; 3 is left
            // out.
            EXPECT_EQ(griglia->rowCount(), 2);
            // The credit note is stored as 30 with TIPODOC 1, and the sign is turned for display.
            EXPECT_EQ(griglia->item(1, 5)->text(), "-30,00");
            EXPECT_EQ(griglia->item(1, 3)->text(), "N");
            // One row only is not a grouping.
            griglia->setCurrentCell(0, 0);
            // F3 selects the current row, so exactly one is selected when ButtonOk is clicked.
            QTest::keyClick(griglia, Qt::Key_F3);
            {
                ScriptedDialogs interni;
                // The inner script answers a message raised while the dialog is still open. The
                // refusal does not close the dialog, and the test goes on with it.
                interni.ExpectMessage("Per il raggruppamento è necessario selezionare più di una scadenza");
                QTest::mouseClick(raggruppa.ButtonOk, Qt::LeftButton);
            }
            // Selects all the rows. Row 0 was already selected by F3 and must stay so, which rules
            // out a mere inversion.
            QTest::mouseClick(raggruppa.ButtonSeleziona, Qt::LeftButton);
            EXPECT_EQ(raggruppa.Selezione, QStringList({ "1", "2" }));
            SaveScreenshot(raggruppa, "RaggruppForm");
            QTest::mouseClick(raggruppa.ButtonOk, Qt::LeftButton);
            return raggruppa.result();
        });
        form->FrameEditaScadEdit1_1ButtonRaggruppaClick();
    }
    // After grouping, the session stands on the new group row, whose code was generated and is
    // therefore read here instead of being fixed.
    const QString gruppo = Corrente(*form);
    EXPECT_NE(gruppo, "1");
    EXPECT_TRUE(form->SessioneModificata);
    // The amount is 100 - 30 = 70, the type is that of an invoice, and -1 is minus the code of the
    // instalment the group started from. The note names the other document, with a minus for the
    // credit note.
    EXPECT_EQ(Righe("SELECT IMPORTORATA, COALESCE(TIPODOC,0), CODICEINTRAGGRUPP, NOTE FROM EDITASCA WHERE CODICEINTERNO=" + gruppo),
        QList<QStringList>({ { "70", "0", "-1", "Altri doc: -NC 11" } }));
    // Both documents, the starting one included, become members and hold the code of the group
    // row.
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, RAGGRUPPATO, CODICEINTRAGGRUPP FROM EDITASCA WHERE CODICESESSIONE=" + s
                  + " AND CODICEINTERNO IN (1, 2) ORDER BY 1"),
        QList<QStringList>({ { "1", "1", gruppo }, { "2", "1", gruppo } }));
    // The group row and a member refuse a new grouping.
    {
        ScriptedDialogs dialogs;
        // The current row is still the new group row, so this is the refusal for a group;
        // reopening 1 then gives the one for a member.
        dialogs.ExpectMessage("La scadenza corrente è già un raggruppamento");
        form->FrameEditaScadEdit1_1ButtonRaggruppaClick();
    }
    form->EditaScad_Riapri("1");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("La scadenza corrente è già raggruppata");
        form->FrameEditaScadEdit1_1ButtonRaggruppaClick();
    }
    Chiudi(*form);
}

// An invoice of 100 and a credit note of 100 give 0, and a group must be worth more than that.
// Both ways of grouping have to refuse it.
TEST_F(SessioneComandiTest, GroupingsThatNetToNothingAreRefused)
{
    Rata(1, "10", "2026-03-31", "C01");
    Rata(2, "11", "2026-03-31", "C01");
    CompanyExec("UPDATE SCADCLI SET IMPORTORATA=100");
    CompanyExec("UPDATE SCADCLI SET TIPODOC=1 WHERE CODICEINTERNO=2");
    auto form = Sessione(2);
    form->EditaScad_Riapri("1");
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& raggruppa = dynamic_cast<TRaggruppForm&>(dialogo);
            raggruppa.ButtonSelezionaClick();
            ScriptedDialogs interni;
            // The check runs on ButtonOk, after the selection, since the total depends on the
            // selected rows.
            interni.ExpectMessage("Il raggruppamento deve produrre un importo maggiore di 0.\n"
                                  "L'importo attualmente risultante è 0,00");
            raggruppa.ButtonOkClick();
            return int(QDialog::Rejected);
        });
        form->FrameEditaScadEdit1_1ButtonRaggruppaClick();
    }
    // Still the two original rows: no group row was added before the refusal.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA").value(0).value(0), "2");
    // The same pair through "group everything".
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& tutto = dynamic_cast<TRaggTuttoForm&>(dialogo);
            tutto.ButtonSelezionaClick();
            ScriptedDialogs interni;
            // With many groups in one go, the message names the faulty one by the code of its
            // starting instalment, here 1.
            interni.ExpectMessage("Attenzione: il raggruppamento fatto a partire dalla scadenza con CodiceInterno 1 non "
                                  "produce un importo maggiore di 0");
            tutto.ButtonOkClick();
            return int(QDialog::Rejected);
        });
        form->FrameEditaScadEdit1_1ButtonRagruppaTuttoClick();
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA").value(0).value(0), "2");
    Chiudi(*form);
}

// Rows are inserted as 3, 1, 2 so that the head cannot come out right merely through the order of
// insertion.
TEST_F(SessioneComandiTest, GroupEverythingTakesTheEarliestInvoiceAsHead)
{
    Rata(3, "30", "2026-03-31", "C01");
    Rata(1, "10", "2026-03-31", "C01");
    Rata(2, "20", "2026-03-31", "C01");
    Rata(4, "40", "2026-03-31", "C02"); // another customer: alone
    auto form = Sessione(4);
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& tutto = dynamic_cast<TRaggTuttoForm&>(dialogo);
            EXPECT_EQ(tutto.GridAnteprima->rowCount(), 1);
            // C01 gives one group, and C02 has a single instalment, which is no group. The head is
            // held apart from the members, so the list has 2 and 3 but not 1.
            EXPECT_EQ(tutto.Raggruppamenti().size(), 1u);
            EXPECT_EQ(tutto.Raggruppamenti()[0].Principale, 1);
            EXPECT_EQ(tutto.Raggruppamenti()[0].Membri, ArrayOfInteger({ 2, 3 }));
            QTest::mouseClick(tutto.ButtonSeleziona, Qt::LeftButton);
            ScriptedDialogs interni;
            interni.AnswerConfirm(true, "Procedo a raggruppare le scadenze selezionate?");
            QTest::mouseClick(tutto.ButtonOk, Qt::LeftButton);
            return tutto.result();
        });
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonRagruppaTutto, Qt::LeftButton);
    }
    EXPECT_TRUE(form->SessioneModificata);
    // There is one group row. Its -1 points back to head 1, and 7,5 is the sum of the three
    // grouped amounts.
    EXPECT_EQ(Righe("SELECT CODICEINTRAGGRUPP, IMPORTORATA FROM EDITASCA WHERE CODICEINTRAGGRUPP<0"),
        QList<QStringList>({ { "-1", "7,5" } }));
    {
        ScriptedDialogs dialogs;
        // A second run finds nothing, because group rows and members are no longer candidates and
        // 4 is still alone.
        dialogs.ExpectMessage("Non è stata individuata nessuna scadenza raggruppabile");
        form->FrameEditaScadEdit1_1ButtonRagruppaTuttoClick();
    }
    Chiudi(*form);
}

// Opens the bank dialog three times on the same session: left with Cancel, with Ok after a change,
// and with Esc.
TEST_F(SessioneComandiTest, BankShortcutsAssignAndCancelUndoesEveryAssignment)
{
    // Makes banks 10 to 60. The sixth, 60, shows that the shortcuts stop at five.
    for (int n = 1; n <= 6; ++n)
        CompanyExec(QString("INSERT INTO BANCHE (CODICE, DESCRIZIONE, NSBANCA, EMISSIONERIBA) VALUES (%1, 'Banca %1', 1, 1)")
                        .arg(n * 10));
    // Without EMISSIONERIBA this bank stays out of the shortcuts, even though its code is the
    // lowest, but it can still be typed in by code.
    CompanyExec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, NSBANCA) VALUES (5, 'Solo nostra', 1)");
    Rata(1, "1", "2026-03-01", "C01");
    Rata(2, "2", "2026-03-02", "C02");
    auto form = Sessione(2);
    const auto banche = [&] {
        return Righe("SELECT CODICEINTERNO, COALESCE(CODICENSBANCA,0) FROM EDITASCA ORDER BY CODICEINTERNO");
    };
    // The shortcuts act on the current row, so the cell is set first. The key is sent as a
    // release, the event the grid reacts to.
    const auto tasto = [](TEdBancForm& banca, int riga, int colonna, Qt::Key chiave) {
        banca.GridAntScadenze->setCurrentCell(riga, colonna);
        QTest::keyRelease(banca.GridAntScadenze, chiave);
    };
    // F1..F7 bind the first five banks by code; cancel undoes them all.
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& banca = dynamic_cast<TEdBancForm&>(dialogo);
            EXPECT_EQ(banca.BancheRapide, QStringList({ "10", "20", "30", "40", "50" }));
            // F1 gives the first quick bank, 10, to the first row, and F7 the fifth, 50, to the
            // second. The bank grid then has two rows, one for each bank in use.
            tasto(banca, 0, 0, Qt::Key_F1);
            tasto(banca, 1, 0, Qt::Key_F7);
            EXPECT_EQ(banca.GridAntBanche->rowCount(), 2);
            EXPECT_EQ(banca.GridAntBanche->item(1, 0)->text(), "50");
            // F6 stands for the fourth quick bank and replaces the 50 just assigned; F5 is not a
            // quick bank but asks for a code.
            tasto(banca, 1, 0, Qt::Key_F6);
            EXPECT_EQ(banca.GridAntScadenze->item(1, 6)->text(), "40");
            SaveScreenshot(banca, "EdBancForm");
            QTest::mouseClick(banca.ButtonCancel, Qt::LeftButton);
            return banca.result();
        });
        form->FrameEditaScadEdit1_1ButtonEditaBancheClick();
    }
    // Three key presses on two rows are undone together, and the session is not flagged.
    EXPECT_EQ(banche(), QList<QStringList>({ { "1", "0" }, { "2", "0" } }));
    EXPECT_FALSE(form->SessioneModificata);
    // Ok without a change stays; F5 checks what is typed; Ok keeps.
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& banca = dynamic_cast<TEdBancForm&>(dialogo);
            {
                ScriptedDialogs interni;
                // Ok without a change warns and leaves the dialog open, so the same dialog can be
                // used below.
                interni.ExpectMessage("Nessuna modifica da salvare", MessageKind::Warning);
                banca.ButtonOkClick();
            }
            ScriptedDialogs interni;
            // One press of F5 asks again until the code is good: "x" is not a number, 7 has no
            // bank, and 5 is accepted.
            interni.AnswerInput("x", "Inserisci il codice");
            interni.ExpectMessage("Inserire un codice valido");
            interni.AnswerInput("7", "Inserisci il codice");
            interni.ExpectMessage("Il codice inserito non corrisponde a nessuna banca");
            interni.AnswerInput("5", "Inserisci il codice");
            tasto(banca, 1, 0, Qt::Key_F5);
            QTest::mouseClick(banca.ButtonOk, Qt::LeftButton);
            return banca.result();
        });
        form->FrameEditaScadEdit1_1ButtonEditaBancheClick();
    }
    // Only the second row was changed, and the assignment outlives the dialog.
    EXPECT_EQ(banche(), QList<QStringList>({ { "1", "0" }, { "2", "5" } }));
    EXPECT_TRUE(form->SessioneModificata);
    // Closed with Esc: undone as with Cancel.
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& banca = dynamic_cast<TEdBancForm&>(dialogo);
            tasto(banca, 0, 0, Qt::Key_F2);
            QTest::keyClick(&banca, Qt::Key_Escape);
            return banca.result();
        });
        form->FrameEditaScadEdit1_1ButtonEditaBancheClick();
    }
    // Committing first makes sure that an assignment still pending in the form's transaction would
    // show up in the read below, instead of passing as undone.
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(banche(), QList<QStringList>({ { "1", "0" }, { "2", "5" } }));
    Chiudi(*form);
}

// Instalment 1 already has bank 3, while 2 and 3 have none. The customer of 1 and 2 has bank 5,
// and the customer of 3 has no bank.
TEST_F(SessioneComandiTest, ProposalGivesTheSubjectsBank)
{
    CompanyExec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, NSBANCA) VALUES (3, 'Tre', 1)");
    CompanyExec("INSERT INTO BANCHE (CODICE, DESCRIZIONE, NSBANCA) VALUES (5, 'Cinque', 1)");
    Rata(1, "1", "2026-03-01", "C01");
    Rata(2, "2", "2026-03-02", "C01");
    Rata(3, "3", "2026-03-02", "C02");
    CompanyExec("UPDATE SCADCLI SET CODICENSBANCA=3 WHERE CODICEINTERNO=1");
    auto form = Sessione(3);
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& proposta = dynamic_cast<TProponiNsBancForm&>(dialogo);
            // Instalments 2 and 3 lack a bank and belong to two customers. C01 has one to offer
            // and C02 does not, so C02 is listed with its one instalment.
            EXPECT_EQ(proposta.MemoRiepilogo->toPlainText(),
                "Scadenze sessione interrogazione: 3\nScadenze senza Codice Ns. Banca: 2\nClienti coinvolti: 2\n"
                "Clienti con Codice Ns. Banca: 1\nClienti senza Codice Ns. Banca: 1\n- C02 Bianchi (1 scad.)\n\n"
                "Procedere con l'assegnazione Codice Ns. Banca?\n(Verranno aggiornate solo le scadenze collegate a clienti "
                "con Codice Ns Banca valorizzato)");
            // Visibility is asked relative to the dialog, so it tells whether the button itself
            // was hidden.
            EXPECT_TRUE(proposta.ButtonOk->isVisibleTo(&proposta));
            EXPECT_FALSE(proposta.ButtonChiudi->isVisibleTo(&proposta));
            QTest::mouseClick(proposta.ButtonOk, Qt::LeftButton);
            return proposta.result();
        });
        form->FrameEditaScadEdit1_1ButtonProponiNsBancaClick();
    }
    // Instalment 1 goes from 3 to 5: the customer's bank also replaces one that was already set.
    // Instalment 3 stays without, as C02 has none.
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, COALESCE(CODICENSBANCA,0) FROM EDITASCA ORDER BY CODICEINTERNO"),
        QList<QStringList>({ { "1", "5" }, { "2", "5" }, { "3", "0" } }));
    // Nothing left to propose.
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& proposta = dynamic_cast<TProponiNsBancForm&>(dialogo);
            // One instalment without a bank remains, and its customer has none to give, so there
            // is nothing to confirm and ButtonOk is hidden.
            EXPECT_EQ(proposta.MemoRiepilogo->toPlainText(),
                "Scadenze sessione interrogazione: 3\nScadenze senza Codice Ns. Banca: 1\nClienti coinvolti: 1\n"
                "Clienti con Codice Ns. Banca: 0\nClienti senza Codice Ns. Banca: 1\n- C02 Bianchi (1 scad.)\n\n"
                "Nessuna assegnazione proposta");
            EXPECT_FALSE(proposta.ButtonOk->isVisibleTo(&proposta));
            return int(QDialog::Rejected);
        });
        form->FrameEditaScadEdit1_1ButtonProponiNsBancaClick();
    }
    Chiudi(*form);
}

// Posting has to flag the session by itself and refresh the page, so that closing offers to save
// the link to the entry.
TEST_F(SessioneComandiTest, PostingFromTheSessionPageFlagsTheSession)
{
    for (const char* riga : { "INSERT INTO PCONTI (CODICE) VALUES ('04001000001')",
             "INSERT INTO PCONTI (CODICE) VALUES ('01001000001')", "UPDATE CLIENTI SET CONTO='04001000001'",
             "INSERT INTO CAUSALI (CODICE, CONTO1, DA1) VALUES (10, '01001000001', 'D')",
             "INSERT INTO CAUPAGC (ID, CAUSALECONTABILE) VALUES (1, 10)" })
        CompanyExec(riga);
    Rata(1, "1", "2026-03-01", "C01");
    Rata(2, "2", "2026-03-02", "C02");
    auto form = Sessione(2);
    {
        ScriptedDialogs dialogs;
        // Neither instalment is paid yet, so there is nothing to post and the dialog does not
        // open.
        dialogs.ExpectMessage(
            "Non è stata individuata nessuna scadenza contabilizzabile nella sessione di editazione corrente", MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaPagato, Qt::LeftButton);
    }
    EXPECT_FALSE(form->SessioneModificata);
    form->EditaScad_Riapri("2");
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Settare pagata la scadenza selezionata?");
        form->FrameEditaScadEdit1_1ButtonSegnaViduRozataClick();
    }
    // Marking the instalment has set the flag; it is cleared by hand so that the check below can
    // be met by the posting alone.
    form->SessioneModificata = false;
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& contab = dynamic_cast<TContPagForm&>(dialogo);
            // Instalment 2 is the paid one and the sole row offered.
            EXPECT_EQ(contab.Anteprima().size(), 1u);
            contab.EditCausalePag->setText("1");
            ScriptedDialogs interni;
            interni.ExpectMessage("Contabilizzazione effettuata");
            contab.ButtonContabilizzaClick();
            // The posting is done by then, so leaving with Rejected does not take it back.
            return int(QDialog::Rejected);
        });
        form->FrameEditaScadEdit1_1ButtonContabilizzaPagatoClick();
    }
    EXPECT_TRUE(form->SessioneModificata);
    // The session still stands on the posted row, and the page shows the code of the new entry, so
    // the row was read again after posting.
    EXPECT_EQ(Corrente(*form), "2");
    EXPECT_EQ(form->FrameEditaScadEdit1_1->EditIDContabilizzato->text(), Righe("SELECT CODICEINTERNO FROM PNOTA").value(0).value(0));
    Chiudi(*form);
}

} // namespace

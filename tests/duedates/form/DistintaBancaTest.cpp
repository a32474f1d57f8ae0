/*
 * Clicks the button that posts a bank list from a form in history mode, then reads the database to
 * see what was written. SetUp stores three instalments and two lists, Sessione opens the form for
 * editing, and Contabilizza queues the answers for the posting dialog. The same instalment has a
 * live row in SCADCLI, a history row in STOSCACLIR and a session row in EDITASCA, and Marche reads
 * the same marks from whichever table is asked. Answers must be queued before the click, because
 * the dialogs run while the click is being handled.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "duedates/posting/ContPag.h"
#include "support/ScriptedDialogs.h"

namespace {

// The tests for Yes and No both script this question, so a change of its wording in the form must
// be repeated here.
const char* const Domanda = "Nella distinta sono state trovate 1 o più scadenze non pagate.\rProcedo a settare pagate "
                            "tali scadenze?\r(Operazione necessaria per procedere alla contabilizzazione)";

// A historised list (header 1) of three open customer instalments; the first
// also stands in a second list (header 2).
class DistintaBancaTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        // Payment causal 1 points to accounting causal 10, so typing 1 in the posting dialog leads
        // to entries that use the bank account, while the customer's account comes from CLIENTI.
        for (const char* riga : {
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('04001000001', 'Clienti Rossi')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('01002000001', 'Banca')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C01', 'Rossi', '04001000001')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, CONTO1, DA1) VALUES (10, 'Incasso', 1, '01002000001', 'D')",
                 "INSERT INTO CAUPAGC (ID, TITOLO, CAUSALECONTABILE) VALUES (1, 'Banca', 10)",
                 "INSERT INTO STOSCACLIT (ID, TITOLO) VALUES (1, 'Distinta')",
                 "INSERT INTO STOSCACLIT (ID, TITOLO) VALUES (2, 'Altra distinta')",
             })
            CompanyExec(riga);
        for (int codice : { 1, 2, 3 })
            Rata(codice, QString::number(codice), "2026-03-31", "C01");
        // Runs after the instalments exist, since it copies whatever SCADCLI holds. There is no
        // filter, so an instalment added to the loop above also joins list 1. The code doubles as
        // row number, which keeps NRIGA distinct.
        CompanyExec("INSERT INTO STOSCACLIR (CODICETESTATA, NRIGA, CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, "
                    "LINEADOCUMENTO, NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, PAGATO, RIEMISSIONE) "
                    "SELECT 1, CODICEINTERNO, CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
                    "CODICEPERSONA, DATASCADENZA, IMPORTORATA, PAGATO, RIEMISSIONE FROM SCADCLI");
        // Shares only CODICEINTERNO 1 with the row in list 1, and that code is what ties the two
        // copies together.
        CompanyExec("INSERT INTO STOSCACLIR (CODICETESTATA, NRIGA, CODICEINTERNO, IMPORTORATA) VALUES (2, 1, 1, 1.5)");
    }

    // Opening a stored list is expected to ask nothing, so no answer is scripted. The mode is
    // checked with EXPECT because ASSERT can't be used in a function that returns a value.
    std::unique_ptr<TIntScadForm> Sessione()
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, true, ScadenzeClienti, hub);
        form->show();
        QApplication::processEvents();
        ScriptedDialogs dialogs;
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
        EXPECT_EQ(form->ModoEditaScad(), 0);
        return form;
    }

    // Runs the posting dialog with the bank payment causal.
    static void Contabilizza(ScriptedDialogs& dialogs)
    {
        // The cast to a reference throws if another dialog appears, so a wrong dialog can't pass
        // unnoticed.
        dialogs.HandleModal([](QDialog& shown) {
            auto& dialogo = dynamic_cast<TContPagForm&>(shown);
            dialogo.EditCausalePag->setText("1");
            dialogo.CheckUnicaRegistrazione->setChecked(false); // one entry per instalment
            dialogo.ButtonContabilizzaClick();
            return int(QDialog::Accepted);
        });
    }

    // Unset marks read as 0, but the entry code is left as it is, so an instalment that was not
    // posted shows "<null>" there.
    QList<QStringList> Marche(const QString& tabella, const QString& filtro)
    {
        return Righe(QString("SELECT CODICEINTERNO, COALESCE(PAGATO,0), COALESCE(CONTABILIZZATO,0), ID_CONTABILIZZATO "
                             "FROM %1 WHERE %2 ORDER BY CODICEINTERNO")
                         .arg(tabella, filtro));
    }

    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
};

TEST_F(DistintaBancaTest, MarksPostsAndCopiesTheMarksToLiveHistoryAndSession)
{
    auto form = Sessione();
    const QString s = form->Sessione.Codice;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, Domanda);
        Contabilizza(dialogs);
        dialogs.ExpectMessage("Contabilizzazione effettuata", MessageKind::Information);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaDistinta, Qt::LeftButton);
    }
    // Amounts rise with the instalment code (1.50, then 2.50 and so on), so sorting by amount
    // makes entries[i] the entry of instalment i + 1.
    const QList<QStringList> entries = Righe("SELECT CODICEINTERNO FROM PNOTA ORDER BY IMPORTO");
    ASSERT_EQ(entries.size(), 3);
    QList<QStringList> attese;
    for (int i = 0; i < 3; ++i) {
        attese << QStringList { QString::number(i + 1), "1", "1", entries[i][0] };
        // Every entry balances.
        const auto lati = Righe("SELECT DAREAVERE, SUM(CAST(IMPORTOTOTALE * 100 AS BIGINT)) FROM PNOTAMOV WHERE "
                                "CODICEREGISTRAZIONE="
            + entries[i][0] + " GROUP BY DAREAVERE ORDER BY DAREAVERE");
        // One row per side must come back before the sums can be compared. Whole cents avoid
        // comparing fractions as text: 1.50 gives 150 on both sides.
        ASSERT_EQ(lati.size(), 2);
        EXPECT_EQ(lati[0][1], lati[1][1]);
    }
    EXPECT_EQ(Marche("SCADCLI", "1=1"), attese);
    EXPECT_EQ(Marche("STOSCACLIR", "CODICETESTATA=1"), attese);
    EXPECT_EQ(Marche("EDITASCA", "CODICESESSIONE=" + s), attese);
    // The instalment's copy in the other list receives the posting mark.
    EXPECT_EQ(Righe("SELECT CONTABILIZZATO, ID_CONTABILIZZATO FROM STOSCACLIR WHERE CODICETESTATA=2"),
        QList<QStringList>({ { "1", entries[0][0] } }));

    // Nothing is left to post.
    {
        // No question and no posting dialog are scripted this time: with all three instalments
        // posted, the warning is the only thing expected.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Non è stata individuata nessuna scadenza contabilizzabile nella distinta corrente",
            MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaDistinta, Qt::LeftButton);
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({ { "3" } }));
}

TEST_F(DistintaBancaTest, AFailedRunKeepsItsEntriesAndMarksExactlyThePostedInstalments)
{
    CompanyExec("CREATE EXCEPTION E_GUASTO 'disco pieno'");
    // Only instalment 2 has the amount 2.50, so the first entry goes in and the second one fails.
    // 2.5 has an exact binary form, so the equality test holds.
    CompanyExec("CREATE TRIGGER T_GUASTO FOR PNOTA BEFORE INSERT AS BEGIN IF (NEW.IMPORTO = 2.5) THEN EXCEPTION "
                "E_GUASTO; END");
    auto form = Sessione();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, Domanda);
        Contabilizza(dialogs);
        // The text is left empty, so only the kind of message is laid down here.
        dialogs.ExpectMessage({}, MessageKind::Error);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaDistinta, Qt::LeftButton);
    }
    const QList<QStringList> entries = Righe("SELECT CODICEINTERNO, CAST(IMPORTO * 100 AS BIGINT) FROM PNOTA");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0][1], "150");
    // All three are paid but only the first is posted: the paid marks are set for the whole list
    // and outlast the failure, while the posting mark follows each written entry. Instalment 3
    // shows that the run stops at the first error.
    const QList<QStringList> attese { { "1", "1", "1", entries[0][0] }, { "2", "1", "0", "<null>" },
        { "3", "1", "0", "<null>" } };
    EXPECT_EQ(Marche("SCADCLI", "1=1"), attese);
    EXPECT_EQ(Marche("STOSCACLIR", "CODICETESTATA=1"), attese);
}

TEST_F(DistintaBancaTest, NoLeavesEverythingAndAListInUseIsRefused)
{
    auto form = Sessione();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(false, Domanda);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaDistinta, Qt::LeftButton);
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM SCADCLI WHERE PAGATO=1"), QList<QStringList>({ { "0" } }));
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM STOSCACLIR WHERE PAGATO=1"), QList<QStringList>({ { "0" } }));

    // Another user holds the list.
    auto altro = NuovoHub();
    TDataModuleViduRozF altroModulo(altro);
    // A second hub plays the other user. The lock on list 1 must be held before the click,
    // otherwise the refusal below would have no cause.
    ASSERT_TRUE(altroModulo.CheckLockStoScaC("1", true));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è stata "
                              "eliminata",
            MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaDistinta, Qt::LeftButton);
    }
    altroModulo.CheckLockStoScaC({}, false);
    // Covers both attempts, the one answered No and the one refused.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({ { "0" } }));
}

} // namespace

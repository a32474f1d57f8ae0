/*
 * Follows unpaid RiBa instalments from marking to posting, and checks how the bank's charge is
 * split among the members of a group. SegnaGruppo marks the group through one of its members, and
 * the posting button then writes one entry per member and records it in EDITASCA. Marche reads
 * those marks and Righe3 the lines of the entries. Marking has to come first, as posting refuses
 * an instalment that is not marked unpaid. The last test breaks a posting halfway and repeats it.
 */
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "duedates/posting/ContabInsolut.h"
#include "session/EditData.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

// The share is the charge divided by the count and rounded to cents, and the remainder is what the
// rounding leaves over. 10 / 3 gives 3.33 and 10 - 9.99 = 0.01, while 2 / 3 gives 0.67 and 2 -
// 2.01 = -0.01, so the remainder can be negative.
TEST(RipartisciSpeseInsolutoTest, SharesAndRemainderAddUpToTheCharge)
{
    const struct {
        double spese;
        int n;
        double quota, resto;
    } casi[] = { { 10, 3, 3.33, 0.01 }, { 2, 3, 0.67, -0.01 }, { 5, 1, 5, 0 }, { 0, 3, 0, 0 }, { 1, 2, 0.5, 0 } };
    for (const auto& caso : casi) {
        // Starting from -1 shows that both results are really written, even where the expected
        // value is 0.
        double quota = -1, resto = -1;
        RipartisciSpeseInsoluto(caso.spese, caso.n, quota, resto);
        EXPECT_DOUBLE_EQ(quota, caso.quota) << caso.spese << "/" << caso.n;
        // The comparison allows only a few units in the last place, so the remainder must itself
        // be rounded: a plain 10 - 3 * 3.33 in doubles is not close enough to 0.01.
        EXPECT_DOUBLE_EQ(resto, caso.resto) << caso.spese << "/" << caso.n;
    }
}

// A grouping (row 50) of three RiBa instalments of one customer whose bank
// charges 10.00 for an unpaid bill, and a single instalment 4.
class InsolutiTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        // Causal 20 puts the customer on side D and CONTO1 on side A, and CONTO2 takes the charge.
        // Payments 4 and 5 differ only in the case of their mode, which the first group test
        // relies on. Bank 5 names the causal and the charge of 10.00.
        for (const char* riga : {
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('04001000001', 'Clienti Rossi', 3)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('04002000001', 'Effetti insoluti', 3)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('06001000009', 'Spese insoluti', 3)",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C01', 'Rossi', '04001000001')",
                 "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, MODALITAPAGAMENTO) VALUES (4, 'RiBa', 'MP12')",
                 "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, MODALITAPAGAMENTO) VALUES (5, 'Riba minuscolo', 'mp12')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, DATADOCUMENTO, NUMERODOCUMENTO, CLIENTE, DACLIFOR, "
                 "DESCRIZIONEAGGIUNTIVA, CONTROLLOIMPORTI, CONTO1, DA1, CONTO2) VALUES (20, 'Insoluto', 1, 1, 1, 'D', 1, "
                 "1, '04002000001', 'A', '06001000009')",
                 "INSERT INTO BANCHE (CODICE, DESCRIZIONE, CAUSALECONTABILEINSOLUTO, SPESEINSOLUTO) VALUES (5, 'Banca', 20, 10)",
                 "INSERT INTO INTSCAC (ID, TITOLO, SELEZIONE1, SELEZIONE, ORDINAMENTO) VALUES (1, 'Tutte', 2, 4, 0)",
             })
            CompanyExec(riga);
        for (int codice : { 1, 2, 3, 4, 50 })
            Rata(codice, QString::number(codice), "2026-03-31", "C01");
        // Gives each row its own instalment number and the amount 100. It must run before the
        // update of row 50, whose 300 would otherwise be overwritten.
        CompanyExec("UPDATE SCADCLI SET NUMERORATA=CODICEINTERNO, CODICEPAGAMENTO=4, CODICENSBANCA=5, IMPORTORATA=100");
        // Members point to the head through CODICEINTRAGGRUPP, while the head itself has -1 there.
        // Its 300 is the sum of the three members.
        CompanyExec("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=50 WHERE CODICEINTERNO IN (1, 2, 3)");
        CompanyExec("UPDATE SCADCLI SET CODICEINTRAGGRUPP=-1, IMPORTORATA=300 WHERE CODICEINTERNO=50");
    }

    std::unique_ptr<TIntScadForm> Sessione()
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, false, ScadenzeClienti, hub);
        form->show();
        QApplication::processEvents();
        ScriptedDialogs dialogs;
        // Five rows are found because the head of the group, row 50, is counted along with
        // instalments 1 to 4.
        dialogs.AnswerConfirm(true, "Trovate 5 scadenze");
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
        EXPECT_EQ(form->ModoEditaScad(), 0);
        return form;
    }

    // Starts from member 2 on purpose: the first question moves from the single instalment to its
    // group, the second confirms the mark for the whole group. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void SegnaGruppo(TIntScadForm& form)
    {
        ASSERT_TRUE(form.EditaScad_Riapri("2"));
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Scadenza raggruppata: impossibile assegnare insoluto alla singola scadenza.");
        dialogs.AnswerConfirm(true, "Scadenza capogruppo: assegnare lo stato di insoluto");
        QTest::mouseClick(form.FrameEditaScadEdit1_1->ButtonSegnaInsoluto, Qt::LeftButton);
    }

    static void Conferma(ScriptedDialogs& dialogs, QString* riepilogo = nullptr)
    {
        dialogs.HandleModal([riepilogo](QDialog& shown) {
            auto& dialogo = dynamic_cast<TContabInsolutForm&>(shown);
            if (riepilogo)
                *riepilogo = dialogo.MemoRiepilogo->toPlainText();
            // The date is set anew for each posting, and the dialog's own result is returned so
            // that a refusal stays visible to the caller.
            dialogo.ImpostaDataRegistrazione(QDate(2026, 4, 10));
            QTest::mouseClick(dialogo.ButtonSi, Qt::LeftButton);
            return dialogo.result();
        });
    }

    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
    // The posting flag reads 0 when unset, while the entry code stays "<null>" for a row without
    // an entry of its own.
    QList<QStringList> Marche(const QString& s)
    {
        return Righe("SELECT CODICEINTERNO, PAGATO, COALESCE(CONTABILIZZATO_INS,0), ID_CONTABILIZZATO_INS FROM EDITASCA "
                     "WHERE CODICESESSIONE="
            + s + " ORDER BY CODICEINTERNO");
    }
    // Per entry: customer line, CONTO1 line, CONTO2 line, in cents.
    QList<QStringList> Righe3()
    {
        // Sorting by document and then by line number gives each instalment three rows in a row,
        // so the expected list can be read entry by entry.
        return Righe("SELECT P.NDOCUMENTO, P.DESCRIZIONESUPPLEMENTARE, M.CONTO, M.DAREAVERE, "
                     "CAST(M.IMPORTOTOTALE * 100 AS BIGINT) FROM PNOTA P JOIN PNOTAMOV M ON "
                     "M.CODICEREGISTRAZIONE=P.CODICEINTERNO ORDER BY P.NDOCUMENTO, M.NRIGA");
    }
};

TEST_F(InsolutiTest, MarkingAGroupMarksItsRowsOnlyAndChecksThePayment)
{
    // A mode in lower case is not the RiBa mode.
    CompanyExec("UPDATE SCADCLI SET CODICEPAGAMENTO=5 WHERE CODICEINTERNO=4");
    auto form = Sessione();
    const QString s = form->Sessione.Codice;
    SegnaGruppo(*form);
    EXPECT_TRUE(form->SessioneModificata);
    // PAGATO 2 is the unpaid mark. Marking through member 2 reaches 1, 3 and the head 50 as well,
    // but not instalment 4, which is outside the group.
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, PAGATO FROM EDITASCA WHERE CODICESESSIONE=" + s + " ORDER BY CODICEINTERNO"),
        QList<QStringList>({ { "1", "2" }, { "2", "2" }, { "3", "2" }, { "4", "0" }, { "50", "2" } }));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("La scadenza selezionata risulta già insoluta", MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonSegnaInsoluto, Qt::LeftButton);
    }
    ASSERT_TRUE(form->EditaScad_Riapri("4"));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("La scadenza selezionata ha il pagamento \"5\" che non è di tipo Riba (MP12)", MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonSegnaInsoluto, Qt::LeftButton);
    }
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("La scadenza selezionata non risulta insoluta", MessageKind::Warning);
        // Instalment 4 is still the open one, and the refused marking has left it without the
        // mark, so posting is refused in turn.
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaInsoluto, Qt::LeftButton);
    }
}

TEST_F(InsolutiTest, PostingAGroupSharesTheChargeInBalancedEntriesAndMarksEachMember)
{
    auto form = Sessione();
    const QString s = form->Sessione.Codice;
    SegnaGruppo(*form);
    QString riepilogo;
    {
        ScriptedDialogs dialogs;
        // The dialog is confirmed three times: without a date, with an impossible one and with 10
        // April. Only the last attempt closes it, and the summary is read before the first.
        dialogs.HandleModal([&](QDialog& shown) {
            auto& dialogo = dynamic_cast<TContabInsolutForm&>(shown);
            EXPECT_EQ(dialogo.windowTitle(), "Contabilizzazione insoluto");
            EXPECT_EQ(dialogo.StaticCausaleCodice->text(), "20");
            EXPECT_EQ(dialogo.StaticCausaleDescrizione->text(), "Insoluto");
            EXPECT_EQ(dialogo.StaticClienteRagSoc->toPlainText(), "Rossi");
            EXPECT_FALSE(dialogo.LabelNotaCred->isVisible());
            riepilogo = dialogo.MemoRiepilogo->toPlainText();
            SaveScreenshot(dialogo, "ContabInsolutForm");
            dialogo.EditDataRegistraz->clear();
            QTest::mouseClick(dialogo.ButtonSi, Qt::LeftButton);
            dialogo.EditDataRegistraz->setText("32/13/2026");
            QTest::mouseClick(dialogo.ButtonSi, Qt::LeftButton);
            dialogo.ImpostaDataRegistrazione(QDate(2026, 4, 10));
            QTest::mouseClick(dialogo.ButtonSi, Qt::LeftButton);
            return dialogo.result();
        });
        dialogs.ExpectMessage("E' necessario indicare una data", MessageKind::Warning);
        dialogs.ExpectMessage("E' necessario indicare una data valida", MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaInsoluto, Qt::LeftButton);
    }
    const QStringList righe = riepilogo.split('\n');
    // Stops the test before the indexed reads below if the summary is too short.
    ASSERT_GE(righe.size(), 10);
    EXPECT_EQ(righe[0], "Documento n° 1 del 10/01/2026 (linea A)");
    EXPECT_EQ(righe[1], "Rata n° 1 in scadenza al 31/03/2026");
    EXPECT_EQ(righe[3], "Descrizione aggiuntiva: *INS1*");
    EXPECT_EQ(righe[4], "Conto              Dare           Avere");
    // The customer owes the bill plus a third of the charge: 100.00 + 3.33 = 103.33, matched by
    // the two amounts on the other side.
    EXPECT_EQ(righe[5], "04001000001 |        103,33 |               | Clienti Rossi");
    EXPECT_EQ(righe[6], "04002000001 |               |        100,00 | Effetti insoluti");
    EXPECT_EQ(righe[7], "06001000009 |               |          3,33 | Spese insoluti");
    EXPECT_EQ(righe[8], QString(77, '_'));

    // The last member takes the remainder: 3.33 + 3.33 + 3.34 = 10.00. Adding it to both the
    // customer and the charge line keeps that entry balanced at 10334 cents on each side.
    EXPECT_EQ(Righe3(), QList<QStringList>({
                            { "1", "*INS1*", "04001000001", "D", "10333" },
                            { "1", "*INS1*", "04002000001", "A", "10000" },
                            { "1", "*INS1*", "06001000009", "A", "333" },
                            { "2", "*INS2*", "04001000001", "D", "10333" },
                            { "2", "*INS2*", "04002000001", "A", "10000" },
                            { "2", "*INS2*", "06001000009", "A", "333" },
                            { "3", "*INS3*", "04001000001", "D", "10334" },
                            { "3", "*INS3*", "04002000001", "A", "10000" },
                            { "3", "*INS3*", "06001000009", "A", "334" },
                        }));
    // Finds the entry by document number, which here equals the instalment code. If there is none
    // it returns an empty string, which fails the comparison below.
    const auto entry = [&](const char* numero) {
        return Righe(QString("SELECT CODICEINTERNO FROM PNOTA WHERE NDOCUMENTO='%1'").arg(numero)).value(0).value(0);
    };
    // The head is flagged as posted once its members are, but has no entry code, because the
    // entries belong to the members.
    EXPECT_EQ(Marche(s), QList<QStringList>({ { "1", "2", "1", entry("1") }, { "2", "2", "1", entry("2") },
                             { "3", "2", "1", entry("3") }, { "4", "0", "0", "<null>" }, { "50", "2", "1", "<null>" } }));
    // The date confirmed in the dialog becomes the form's working date.
    EXPECT_EQ(form->DataLavoro, QDate(2026, 4, 10));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("La scadenza selezionata ha già l'insoluto contabilizzato", MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaInsoluto, Qt::LeftButton);
    }
}

TEST_F(InsolutiTest, AFailedEntryKeepsTheWrittenOnesMarkedAndARetryPostsTheRest)
{
    auto form = Sessione();
    const QString s = form->Sessione.Codice;
    SegnaGruppo(*form);
    // The fault lasts while the sequence GUASTO is 1 (a value every
    // transaction sees at once): a session keeps its prepared statements, and
    // with them the triggers they were prepared with, so dropping the trigger
    // would not end it.
    CompanyExec("CREATE EXCEPTION E_GUASTO 'disco pieno'");
    CompanyExec("CREATE SEQUENCE GUASTO");
    CompanyExec("ALTER SEQUENCE GUASTO RESTART WITH 1");
    // A step of 0 makes GEN_ID read the sequence without moving it, so the trigger does not alter
    // its own switch. Only document 2 is hit, which leaves one member written before the fault and
    // one not yet tried after it.
    CompanyExec("CREATE TRIGGER T_GUASTO FOR PNOTA BEFORE INSERT AS BEGIN IF (NEW.NDOCUMENTO = '2' AND "
                "GEN_ID(GUASTO, 0) = 1) THEN EXCEPTION E_GUASTO; END");
    {
        ScriptedDialogs dialogs;
        Conferma(dialogs);
        // One error is expected, not two: the run ends at instalment 2 and does not go on to 3.
        dialogs.ExpectMessage("Errore interno durante il salvataggio della registrazione insoluto per la scadenza "
                              "cod.Int. 2:\r",
            MessageKind::Error);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaInsoluto, Qt::LeftButton);
    }
    const QString primo = Righe("SELECT CODICEINTERNO FROM PNOTA").value(0).value(0);
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({ { "1" } }));
    // Member 1 keeps its mark and entry code. The head stays at 0 as long as some member is not
    // posted, which leaves the group open for another attempt.
    EXPECT_EQ(Marche(s), QList<QStringList>({ { "1", "2", "1", primo }, { "2", "2", "0", "<null>" },
                             { "3", "2", "0", "<null>" }, { "4", "0", "0", "<null>" }, { "50", "2", "0", "<null>" } }));
    EXPECT_TRUE(form->SessioneModificata);

    CompanyExec("ALTER SEQUENCE GUASTO RESTART WITH 0");
    // The retry starts from the head and must pass over member 1, which already has its entry.
    ASSERT_TRUE(form->EditaScad_Riapri("50"));
    {
        ScriptedDialogs dialogs;
        Conferma(dialogs);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonContabilizzaInsoluto, Qt::LeftButton);
    }
    // Each instalment posted once, the charge whole.
    EXPECT_EQ(Righe("SELECT NDOCUMENTO, CAST(IMPORTO * 100 AS BIGINT) FROM PNOTA ORDER BY NDOCUMENTO"),
        QList<QStringList>({ { "1", "10333" }, { "2", "10333" }, { "3", "10334" } }));
    // Four rows are the three members and the head, which is flagged now that the group is
    // complete.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE CONTABILIZZATO_INS=1 AND CODICESESSIONE=" + s),
        QList<QStringList>({ { "4" } }));
}

} // namespace

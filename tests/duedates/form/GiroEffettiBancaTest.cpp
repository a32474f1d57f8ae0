/*
 * Checks the transfer of issued RiBa bills to the bank as one entry, in a live session and in a
 * history session. SetUp makes three bills that meet the conditions, Sessione loads them into
 * EDITASCA, and a click on the giro button leads to a date dialog, an entry in PNOTA and marks on
 * the bills. A live session gets the marks in its own copy, while a history session has them
 * written to the live rows. Changes to the bills must come before Sessione, which works on a copy
 * of them.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/bank/InsDataGiroEffettiBanca.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "session/EditData.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

const char* const NonConsentito = "Operazione non consentita\n\nLe scadenze presenti nella schermata \"edita scadenze\"";

// Three issued and posted RiBa bills of one customer, one due date and one
// bank that works with the giro in cash of bills.
class GiroEffettiBancaTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        // Causal 30 puts CONTO1 on side D and CONTO2 on side A, so its two lines balance. Payment
        // type 2 carries the RiBa rule and type 3 has none, which a later case uses to break the
        // giro. The INTSCAC row is the query that a live session runs to find its instalments.
        for (const char* riga : {
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('01002000001', 'Banca')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('04002000001', 'Effetti all''incasso')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C01', 'Rossi')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, TIPOIMPORTO2) "
                 "VALUES (30, 'Giro effetti', '01002000001', 'D', 6, '04002000001', 'A', 3)",
                 "INSERT INTO BANCHE (CODICE, DESCRIZIONE, CRITERI_CONTAB_SCAD_RIBA, CAUSALE_GIRO_EFFETTI_A_BANCA) "
                 "VALUES (5, 'Banca Uno', 1, 30)",
                 "INSERT INTO TIPIPAG (CODICE, DESCRIZIONE, REGOLE) VALUES (2, 'RiBa', 'TipoPagamentoRiba=SI')",
                 "INSERT INTO TIPIPAG (CODICE, DESCRIZIONE) VALUES (3, 'Bonifico')",
                 "INSERT INTO INTSCAC (ID, TITOLO, SELEZIONE1, SELEZIONE, ORDINAMENTO) VALUES (1, 'Tutte', 2, 4, 0)",
             })
            CompanyExec(riga);
        // The amounts are 1.50, 2.50 and 3.50, which gives the 7.50 that the tests expect as the
        // total.
        for (int codice : { 1, 2, 3 })
            Rata(codice, QString::number(codice), "2026-03-31", "C01");
        // Puts all the bills in the state the giro accepts: same bank, RiBa type, issued and
        // posted. No WHERE is needed, as SCADCLI holds just these three rows.
        CompanyExec("UPDATE SCADCLI SET CODICENSBANCA=5, TIPOPAGAMENTO=2, EMESSARICHIESTAPAGAMENTO=1, "
                    "CONTABILIZZATO=1, ID_CONTABILIZZATO=40");
    }

    // A live session asks for confirmation of the rows it found, whereas a stored list opens
    // without a question, so the answer is scripted only for the former.
    std::unique_ptr<TIntScadForm> Sessione(bool storico = false)
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, storico, ScadenzeClienti, hub);
        form->show();
        QApplication::processEvents();
        ScriptedDialogs dialogs;
        if (!storico)
            dialogs.AnswerConfirm(true, "Trovate 3 scadenze");
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
        EXPECT_EQ(form->ModoEditaScad(), 0);
        return form;
    }

    // Sets the date and presses OK as a user would, then hands back the dialog's own result, so a
    // date the dialog turns down is not reported as accepted.
    static void Accetta(ScriptedDialogs& dialogs, const QDate& data)
    {
        dialogs.HandleModal([data](QDialog& shown) {
            auto& dialogo = dynamic_cast<TInsDataGiroEffettiBancaForm&>(shown);
            dialogo.SetData(data);
            QTest::mouseClick(dialogo.ButtonOk, Qt::LeftButton);
            return dialogo.result();
        });
    }

    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
};

TEST_F(GiroEffettiBancaTest, OneBalancedEntryMarksTheSessionAndASecondGiroIsRefused)
{
    auto form = Sessione();
    EXPECT_TRUE(form->GiroCassaEffetti);
    EXPECT_EQ(form->FrameEditaScadEdit1_1->ButtonContabilizzaPagato->text(), "Contab.&tutto emesso");
    const QString s = form->Sessione.Codice;
    {
        ScriptedDialogs dialogs;
        // Presses OK three times in one showing of the dialog: with no date, with 31 February and
        // with 2 April. The first two raise the warnings queued below and leave the dialog open,
        // and only the third closes it.
        dialogs.HandleModal([](QDialog& shown) {
            auto& dialogo = dynamic_cast<TInsDataGiroEffettiBancaForm&>(shown);
            EXPECT_EQ(dialogo.windowTitle(), "Inserimento data");
            EXPECT_EQ(dialogo.LabelMessaggio->text(), "Procedo a girare 3 effetti  per un valore di 7,50 a banca?");
            // The proposed date is the due date the bills share, which is why the entry is later
            // checked against a different one, 2 April.
            EXPECT_EQ(dialogo.GetData(), QDate(2026, 3, 31));
            SaveScreenshot(dialogo, "InsDataGiroEffettiBancaForm");
            dialogo.EditDataRegistrazione->clear();
            QTest::mouseClick(dialogo.ButtonOk, Qt::LeftButton);
            dialogo.EditDataRegistrazione->setText("31/02/2026");
            QTest::mouseClick(dialogo.ButtonOk, Qt::LeftButton);
            EXPECT_TRUE(dialogo.isVisible());
            dialogo.SetData(QDate(2026, 4, 2));
            QTest::mouseClick(dialogo.ButtonOk, Qt::LeftButton);
            return dialogo.result();
        });
        // These warnings come up while the handler above is still running, and they are listed in
        // the order of its clicks.
        dialogs.ExpectMessage("Specificare una data", MessageKind::Warning);
        dialogs.ExpectMessage("Specificare una data valida", MessageKind::Warning);
        dialogs.ExpectMessage("Giro effetti a banca effettuato", MessageKind::Information);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonGiroEffettiBanca, Qt::LeftButton);
    }
    const QList<QStringList> pnota = Righe("SELECT CODICEINTERNO, DATAREGISTRAZIONE, ESERCIZIO, CAUSALE, "
                                           "CAST(IMPORTO * 100 AS BIGINT) FROM PNOTA");
    ASSERT_EQ(pnota.size(), 1);
    const QString giro = pnota[0][0];
    // mid(1) drops the generated entry code, which can't be known beforehand. The three bills give
    // a single entry of 150 + 250 + 350 = 750 cents.
    EXPECT_EQ(pnota[0].mid(1), QStringList({ "02/04/2026", "C", "30", "750" }));
    EXPECT_EQ(Righe("SELECT CONTO, DAREAVERE, CAST(IMPORTOTOTALE * 100 AS BIGINT) FROM PNOTAMOV ORDER BY NRIGA"),
        QList<QStringList>({ { "01002000001", "D", "750" }, { "04002000001", "A", "750" } }));
    // Each bill carries the code of the same entry, so the link runs from many bills to one giro.
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, PAGATO, ID_GIRO_EFFETTO_A_BANCA FROM EDITASCA WHERE CODICESESSIONE=" + s
                  + " ORDER BY CODICEINTERNO"),
        QList<QStringList>({ { "1", "1", giro }, { "2", "1", giro }, { "3", "1", giro } }));
    EXPECT_TRUE(form->SessioneModificata);
    // The live rows change only when the session is saved.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM SCADCLI WHERE PAGATO=1"), QList<QStringList>({ { "0" } }));

    {
        ScriptedDialogs dialogs;
        // The giro has set the bills to paid, and a paid bill is by itself enough for a refusal,
        // as the next test shows.
        dialogs.ExpectMessage(NonConsentito, MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonGiroEffettiBanca, Qt::LeftButton);
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({ { "1" } }));
}

TEST_F(GiroEffettiBancaTest, EachUnmetRequirementIsRefusedWithTheOneWarning)
{
    // Each statement breaks one condition and leaves the others met. For example, moving bill 3 to
    // 30 April gives the group two due dates, and causal 99 has no row in CAUSALI.
    const char* const casi[] = {
        "UPDATE SCADCLI SET DATASCADENZA='2026-04-30' WHERE CODICEINTERNO=3",
        "UPDATE SCADCLI SET CODICENSBANCA=NULL WHERE CODICEINTERNO=3",
        "UPDATE SCADCLI SET TIPOPAGAMENTO=3 WHERE CODICEINTERNO=3",
        "UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=3",
        "UPDATE SCADCLI SET CONTABILIZZATO=0 WHERE CODICEINTERNO=3",
        "UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=0",
        "UPDATE BANCHE SET CAUSALE_GIRO_EFFETTI_A_BANCA=99",
        // A causal whose lines do not balance writes no entry.
        "UPDATE CAUSALI SET DA2='D'",
    };
    for (const char* caso : casi) {
        SCOPED_TRACE(caso);
        // Removes the session rows of the previous case, so that the count of marked rows below
        // speaks for this case alone.
        CompanyExec("DELETE FROM EDITASCA");
        CompanyExec(caso);
        auto form = Sessione();
        {
            ScriptedDialogs dialogs;
            // Only this case gets as far as the date dialog: with both lines on side D there are
            // 7.50 against nothing, which comes to light when the entry is built. The other cases
            // are refused before a date is asked for.
            if (QString(caso).contains("DA2"))
                Accetta(dialogs, QDate(2026, 4, 2));
            dialogs.ExpectMessage(NonConsentito, MessageKind::Warning);
            QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonGiroEffettiBanca, Qt::LeftButton);
        }
        EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({ { "0" } }));
        EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE ID_GIRO_EFFETTO_A_BANCA IS NOT NULL"),
            QList<QStringList>({ { "0" } }));
        // Nothing was changed in the session, so closing it is expected to raise no question.
        ScriptedDialogs chiusura;
        form->FrameEditaScadEdit1_1ButtonChiudiClick();
        form->reject();
        // Puts back the columns that the cases touch, whichever one has just run. A new case that
        // changes another column must have it restored here too, or the cases after it would fail
        // for the wrong reason.
        CompanyExec("UPDATE SCADCLI SET DATASCADENZA='2026-03-31', CODICENSBANCA=5, TIPOPAGAMENTO=2, PAGATO=0, "
                    "CONTABILIZZATO=1");
        CompanyExec("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=1, CAUSALE_GIRO_EFFETTI_A_BANCA=30");
        CompanyExec("UPDATE CAUSALI SET DA2='A'");
    }
}

TEST_F(GiroEffettiBancaTest, HistoryModeMarksTheLiveRowsOnly)
{
    CompanyExec("INSERT INTO STOSCACLIT (ID, TITOLO) VALUES (1, 'Distinta')");
    // The copy must agree with the live rows or the giro is refused, so the three flags are
    // written with the values SetUp gave them. ID_CONTABILIZZATO is not copied, and the first giro
    // is still expected to go through.
    CompanyExec("INSERT INTO STOSCACLIR (CODICETESTATA, NRIGA, CODICEINTERNO, CODICEPERSONA, DATASCADENZA, IMPORTORATA, "
                "CODICENSBANCA, TIPOPAGAMENTO, EMESSARICHIESTAPAGAMENTO, CONTABILIZZATO, PAGATO) "
                "SELECT 1, CODICEINTERNO, CODICEINTERNO, CODICEPERSONA, DATASCADENZA, IMPORTORATA, CODICENSBANCA, "
                "TIPOPAGAMENTO, 1, 1, 0 FROM SCADCLI");
    auto form = Sessione(true);
    {
        ScriptedDialogs dialogs;
        Accetta(dialogs, QDate(2026, 4, 2));
        dialogs.ExpectMessage("Giro effetti a banca effettuato", MessageKind::Information);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonGiroEffettiBanca, Qt::LeftButton);
    }
    // value(0) returns an empty item when there is no row, so a giro that wrote nothing ends at
    // the assertion below instead of reading past the end of the list.
    const QString giro = Righe("SELECT CODICEINTERNO FROM PNOTA").value(0).value(0);
    ASSERT_FALSE(giro.isEmpty());
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM SCADCLI WHERE PAGATO=1 AND ID_GIRO_EFFETTO_A_BANCA=" + giro),
        QList<QStringList>({ { "3" } }));
    // The opposite of the live session: here the session rows stay without the giro code.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE ID_GIRO_EFFETTO_A_BANCA IS NOT NULL"),
        QList<QStringList>({ { "0" } }));
    // The copy now differs from the live rows: a second giro is refused.
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Operazione non consentita: rilevate differenze nelle scadenze tra la situazione "
                              "storicizzata e la situazione attuale",
            MessageKind::Warning);
        QTest::mouseClick(form->FrameEditaScadEdit1_1->ButtonGiroEffettiBanca, Qt::LeftButton);
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PNOTA"), QList<QStringList>({ { "1" } }));
}

} // namespace

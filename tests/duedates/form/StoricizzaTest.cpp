/*
 * Presses the button that copies the due dates selected by a profile into the history tables,
 * using the real form, a company database and scripted answers to the dialogs. The fixture seeds a
 * customer profile over three instalments and a supplier profile over one, and sets the header
 * counter, so the expected IDs are fixed. A run writes one header (STOSCACLIT or STOSCAFORT) and
 * numbered lines under it (STOSCACLIR or STOSCAFORR), tied by CODICETESTATA. The tests read both
 * back with SQL and, for customers, compare the live rows before and after. Dialog answers must be
 * queued before the click, because the dialogs open while the click is being handled.
 */
#include <QApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/IntScadEdit1Frame.h"
#include "support/ScriptedDialogs.h"

namespace {

// Every column a history row copies from its live instalment.
const char* const ColonneCopiate
    = "CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, IDDOCUMENTO, CODICEPERSONA, "
      "TOTALERATE, DATASCADENZA, CODICEPAGAMENTO, TIPOPAGAMENTO, IMPORTORATA, IMPORTODOCUMENTO, "
      "CODICEBANCAAPPOGGIO, DESCRIZIONEBANCA, CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE, NOTE, "
      "EMESSARICHIESTAPAGAMENTO, PAGATO, CODICENSBANCA, CONTABILIZZATO, RIEMISSIONE, TIPODOC, RAGGRUPPATO, "
      "CODICEINTRAGGRUPP, CIN, CODICEIBAN, CODICEPERSONAALTERNATIVO, CONTABILIZZATO_INS, CONTABILIZZATO_PAGINS, "
      "ID_CONTABILIZZATO, ID_CONTABILIZZATO_INS, ID_CONTABILIZZATO_PAGINS, ID_GIRO_EFFETTO_A_BANCA";

class StoricizzaTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C01', 'Rossi')");
        CompanyExec("INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F01', 'Verdi')");
        // The two selection columns hold different values, 2 and 4, so a copy that swapped them
        // would fail the header check.
        CompanyExec("INSERT INTO INTSCAC (ID, TITOLO, TIPOREPORT, SELEZIONE1, SELEZIONE, ORDINAMENTO, "
                    "DATASTAMPA, NOTECREDITODETR) VALUES (1, 'Aperte', 1, 2, 4, 0, '2026-03-01', 1)");
        CompanyExec("INSERT INTO INTSCAF (ID, TITOLO, TIPOREPORT, SELEZIONE1, SELEZIONE, ORDINAMENTO) "
                    "VALUES (1, 'Fornitori', 1, 2, 4, 0)");
        // Due dates in the reverse order of the codes: the history follows
        // the profile's order. 12 is the group row of 10 and 11.
        Rata(10, "F1", "2026-05-31", "C01", "prima");
        Rata(11, "F2", "2026-04-30", "C01");
        Rata(12, "F3", "2026-03-31", "C01");
        // Members carry the positive code of their group row, 12, while the group row itself
        // carries a negative one, -10.
        CompanyExec("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=12 WHERE CODICEINTERNO IN (10, 11)");
        // Gives many of the copied columns a value of their own, so a column left out of the copy
        // shows up as a difference, for instance a missing 77 or 88.
        CompanyExec("UPDATE SCADCLI SET CODICEINTRAGGRUPP=-10, PAGATO=1, CONTABILIZZATO=1, ID_CONTABILIZZATO=77, "
                    "CODICENSBANCA=3, CODICEIBAN='IT60X0542811101000000123456', CIN='X', "
                    "CODICEPERSONAALTERNATIVO='C09', ID_GIRO_EFFETTO_A_BANCA=88, TIPODOC=1 WHERE CODICEINTERNO=12");
        CompanyExec("INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, CODICEPERSONA, "
                    "DATASCADENZA, IMPORTORATA) VALUES (20, '2026-01-10', 'A1', 'F01', '2026-06-30', 5)");
        // With the counter at 9 the first header gets ID 10 and the second 11, the numbers
        // expected in the tests below.
        CompanyExec("SET GENERATOR IDSTOSCACLITCOUNTER TO 9");
    }

    // Processes pending events after showing, so the form has settled before a test clicks on it.
    // The caller owns the form; a temporary such as *Form() lives until the whole call it is
    // passed to has returned.
    std::unique_ptr<TIntScadForm> Form(unsigned char tipo = ScadenzeClienti)
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, false, tipo, hub);
        form->show();
        QApplication::processEvents();
        return form;
    }

    // Runs one click with a single accepted title and a single closing message. The script object
    // lives just for this call, so two runs in one test do not share their answers.
    void Storicizza(TIntScadForm& form, const QString& titolo, const QString& esito)
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerInput(titolo, "Inserire il titolo");
        dialogs.ExpectMessage(esito);
        QTest::mouseClick(form.FrameIntScadEdit1_1->ButtonStoricizza, Qt::LeftButton);
    }

    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
};

TEST_F(StoricizzaTest, CopiesTheProfileAndEveryInstalmentWholeInItsOrder)
{
    // Read before the form exists. Sorted by due date the rows are 12, 11 and 10 (31 March, 30
    // April, 31 May), so the same list serves as the expected history and as proof that the live
    // rows did not change.
    const QList<QStringList> vive = Righe(QString("SELECT %1 FROM SCADCLI ORDER BY DATASCADENZA").arg(ColonneCopiate));
    auto form = Form();
    ASSERT_TRUE(form->FrameIntScadEdit1_1->ButtonStoricizza->isEnabled());
    {
        // One click asks for the title again after each refusal: empty first, then 41 characters,
        // one over the limit of 40, then a good one. The apostrophe in the last title must reach
        // the table as typed, although it also delimits text in SQL.
        ScriptedDialogs dialogs;
        dialogs.AnswerInput(QString(), "Inserire il titolo");
        dialogs.ExpectMessage("Attenzione: è necessario inserire un titolo", MessageKind::Warning);
        dialogs.AnswerInput(QString(41, 'x'));
        dialogs.ExpectMessage("Attenzione: il titolo inserito è troppo lungo (max 40 car.)", MessageKind::Warning);
        dialogs.AnswerInput("Distinta d'aprile");
        dialogs.ExpectMessage("Storicizzazione effettuata", MessageKind::Information);
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonStoricizza, Qt::LeftButton);
        EXPECT_EQ(dialogs.Shown().first().caption, "Storicizzazione");
    }
    // The header: a new ID, the title as typed, the profile's settings.
    EXPECT_EQ(Righe("SELECT ID, TITOLO, DATASTAMPA, TIPOREPORT, SELEZIONE, SELEZIONE1, ORDINAMENTO, "
                    "NOTECREDITODETR FROM STOSCACLIT"),
        QList<QStringList>({ { "10", "Distinta d'aprile", "01/03/2026", "1", "4", "2", "0", "1" } }));
    // The rows: every column equal to the live row's, numbered in the
    // profile's order, the group row and its members alike.
    EXPECT_EQ(Righe(QString("SELECT %1 FROM STOSCACLIR WHERE CODICETESTATA=10 ORDER BY NRIGA").arg(ColonneCopiate)), vive);
    EXPECT_EQ(Righe("SELECT NRIGA, CODICEINTERNO FROM STOSCACLIR ORDER BY NRIGA"),
        QList<QStringList>({ { "1", "12" }, { "2", "11" }, { "3", "10" } }));
    // The live instalments and the profile stay as they were.
    EXPECT_EQ(Righe(QString("SELECT %1 FROM SCADCLI ORDER BY DATASCADENZA").arg(ColonneCopiate)), vive);
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM INTSCAC"), QList<QStringList>({ { "1" } }));

    // The title is now taken on this side; cancelling writes nothing.
    {
        // Same form, second click: the used title is refused, and std::nullopt cancels the next
        // request, which ends the questions. The header count therefore stays at 1.
        ScriptedDialogs dialogs;
        dialogs.AnswerInput("Distinta d'aprile");
        dialogs.ExpectMessage("Attenzione: il titolo inserito è già stato usato", MessageKind::Warning);
        dialogs.AnswerInput(std::nullopt);
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonStoricizza, Qt::LeftButton);
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM STOSCACLIT"), QList<QStringList>({ { "1" } }));
}

TEST_F(StoricizzaTest, SuppliersShareTheHeaderGeneratorAndNotTheTitles)
{
    // Customers take 10 from the counter, so the supplier header gets 11 although it is the first
    // in its table. The same title passes twice because it is looked up on each side separately.
    Storicizza(*Form(), "Aprile", "Storicizzazione effettuata");
    Storicizza(*Form(ScadenzeFornitori), "Aprile", "Storicizzazione effettuata");
    EXPECT_EQ(Righe("SELECT ID, TITOLO FROM STOSCAFORT"), QList<QStringList>({ { "11", "Aprile" } }));
    EXPECT_EQ(Righe("SELECT CODICETESTATA, NRIGA, CODICEINTERNO, IMPORTORATA FROM STOSCAFORR"),
        QList<QStringList>({ { "11", "1", "20", "5" } }));
}

TEST_F(StoricizzaTest, AFailureHalfWayWritesNothingAndLeavesTheLiveRows)
{
    CompanyExec("CREATE EXCEPTION E_GUASTO 'disco pieno'");
    CompanyExec("CREATE TRIGGER T_GUASTO FOR STOSCACLIR BEFORE INSERT AS BEGIN IF (NEW.NRIGA = 2) THEN EXCEPTION "
                "E_GUASTO; END");
    const QList<QStringList> vive = Righe(QString("SELECT %1 FROM SCADCLI ORDER BY DATASCADENZA").arg(ColonneCopiate));
    // The expected text ends at the carriage return, so the test does not depend on the details of
    // the error that come after it.
    Storicizza(*Form(), "Aprile", "Errore interno durante la storicizzazione:\r");
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM STOSCACLIT"), QList<QStringList>({ { "0" } }));
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM STOSCACLIR"), QList<QStringList>({ { "0" } }));
    EXPECT_EQ(Righe(QString("SELECT %1 FROM SCADCLI ORDER BY DATASCADENZA").arg(ColonneCopiate)), vive);
}

TEST_F(StoricizzaTest, NothingSelectedOrHistoryModeRefuses)
{
    // The three instalments belong to C01, so a profile limited to C02 selects none. No title is
    // scripted: the warning comes in place of the question.
    CompanyExec("UPDATE INTSCAC SET CODICECLIFOR='C02' WHERE ID=1");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente",
            MessageKind::Warning);
        QTest::mouseClick(Form()->FrameIntScadEdit1_1->ButtonStoricizza, Qt::LeftButton);
    }
    // Here the second argument is true, which opens the history side, where there is nothing to
    // copy from. The form need not be shown to ask whether its button is enabled.
    TIntScadForm storico(nullptr, true, ScadenzeClienti, hub);
    EXPECT_FALSE(storico.FrameIntScadEdit1_1->ButtonStoricizza->isEnabled());
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM STOSCACLIT"), QList<QStringList>({ { "0" } }));
}

} // namespace

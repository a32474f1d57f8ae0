/*
 * Checks the dialog that links a customer or supplier to an account in PCONTI. An account code is
 * a prefix chosen from a list followed by a six-character sub-account; on OK the dialog creates
 * that account, updates it or takes an existing one, asking first where the subject would change
 * account. The tests open it through Open(), act with keyboard and mouse, then compare the code it
 * returns with the rows in the company database. The hub made in SetUp must exist before any
 * dialog is opened.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "masterdata/common/ContoForm.h"
#include "Controllo.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// User 1 of company ACME with two customer prefixes (one shorter than five
// characters) and one supplier prefix.
class ContoFormTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // The customer prefixes have five, four and six characters on purpose. 2002 is filled up
        // to 02002 and so meets the existing account 02002000007, while 010011 leads to a code of
        // twelve characters that cannot be created. PCONTI starts with three rows, the number the
        // counts in the tests refer to.
        for (const char* row : {
                 "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'Mastro1Cli', '01001')",
                 "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (2, 'Mastro3Cli', '2002')",
                 "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (3, 'Mastro2For', '04001')",
                 "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (4, 'Mastro5Cli', '010011')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('01001', '01', '001', 2, 'Clienti Italia', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA, DATAULTIMOAGGIORNAMENTO,"
                 " PROGRDARE, PROGRAVERE, TOTALEAPDARE, TOTALEAPAVERE, SALDOAPERTURADARE, SALDOAPERTURAAVERE)"
                 " VALUES ('01001000007', '01', '001', '000007', 3, 'Vecchia descrizione', 'PA', '2020-01-31', 1500.5, 200, 10, 20, 30, 0)",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('02002000007', '02', '002', '000007', 3, 'Altro', 'PA')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('42', 'L''Alfa Beta Costruzioni Meccaniche S.p.A.', NULL)",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('7', 'Gamma Srl', '01001000007')",
                 "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F234567', 'Fornitore Delta')",
             })
            CompanyExec(row);
        hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(1);
    }
    void TearDown() override
    {
        // The dialog goes first, then the hub it was given, and only then the base class clears
        // up.
        form.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    TContoForm& Open(const QString& persona, const QString& conto, int tipo)
    {
        // An empty conto asks for a new account, a code opens that account. A second call destroys
        // the previous dialog, so a reference returned earlier must not be used after it.
        form = std::make_unique<TContoForm>(nullptr, hub, persona, conto, tipo);
        form->show();
        return *form;
    }
    // The prefix chosen from the list as a user does, with the keyboard.
    static void ScegliPrefisso(TContoForm& conto, int indice)
    {
        // Home brings the list to entry 0 whatever was selected, even nothing, so the number of
        // Down keys equals the index wanted. A failed check ends only this helper; the calling
        // test goes on.
        QComboBox* combo = Controllo<QComboBox>(conto, "ComboMastroConto");
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int k = 0; k < indice; ++k)
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), indice);
    }
    static void Ok(TContoForm& conto) { QTest::mouseClick(Controllo<QPushButton>(conto, "ButtonOk"), Qt::LeftButton); }
    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
    QString Codice() const
    {
        QString codice;
        // The code comes back through the argument, which starts out empty.
        form->CodiceConto(codice);
        return codice;
    }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TContoForm> form;
};

TEST_F(ContoFormTest, ANewCustomerAccountIsComposedFromTheChosenPrefixAndTheCode)
{
    ScriptedDialogs dialogs;
    TContoForm& conto = Open("42", {}, TContoForm::Cliente);
    EXPECT_EQ(conto.windowTitle(), "Conto");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditPersona")->text(), "42");
    EXPECT_EQ(Controllo<QPlainTextEdit>(conto, "MemoRagSoc")->toPlainText(), "L'Alfa Beta Costruzioni Meccaniche S.p.A.");
    // The customer code is filled with zeros on the left up to six characters: 42 becomes 000042.
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditSottoConto")->text(), "000042");
    // The name has 41 characters and is shortened for the account: 23 are kept, ending with a
    // whole word.
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditDescrizione")->text(), "L'Alfa Beta Costruzioni");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditNatura")->text(), "PA");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditProgrDare")->text(), "0");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditDataUltimoAgg")->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    // The description is added only where PCONTI has a row with exactly that code, here 01001. The
    // short prefix is listed as it is written in the settings, without its leading zero.
    const QStringList voci {"", "01001 - Clienti Italia", "2002", "010011"};
    ASSERT_EQ(Controllo<QComboBox>(conto, "ComboMastroConto")->count(), voci.size());
    for (int k = 0; k < voci.size(); ++k)
        EXPECT_EQ(Controllo<QComboBox>(conto, "ComboMastroConto")->itemText(k), voci[k]);
    // Nothing is selected yet, which is not the same as the empty entry at index 0.
    EXPECT_EQ(Controllo<QComboBox>(conto, "ComboMastroConto")->currentIndex(), -1);
    SaveScreenshot(conto, "ContoForm");

    // No prefix chosen: the dialog cannot be confirmed.
    dialogs.ExpectMessage("Attenzione: dati incompleti per creare un nuovo conto", MessageKind::Warning);
    Ok(conto);
    EXPECT_TRUE(conto.isVisible());

    // The refusal left the dialog usable: the same one is completed and confirmed.
    ScegliPrefisso(conto, 1);
    Ok(conto);
    EXPECT_EQ(conto.result(), QDialog::Accepted);
    // 01001 followed by 000042. The row below splits the code again into 01, 001 and 000042.
    EXPECT_EQ(Codice(), "01001000042");
    // The date is compared inside the query, so no date format is involved. In SQL a sum with a
    // NULL in it is NULL, so the single 0 also shows that all six amounts were written.
    EXPECT_EQ(Righe("SELECT CODICE, MASTRO, CONTO, SOTTOCONTO, DESCRIZIONE, NATURA, TIPO,"
                    " IIF(DATAULTIMOAGGIORNAMENTO = CURRENT_DATE, 'oggi', 'altro'),"
                    " PROGRDARE + PROGRAVERE + TOTALEAPDARE + TOTALEAPAVERE + SALDOAPERTURADARE + SALDOAPERTURAAVERE"
                    " FROM PCONTI WHERE CODICE='01001000042'"),
        (QList<QStringList> {{"01001000042", "01", "001", "000042", "L´Alfa Beta Costruzioni", "PA", "3", "oggi", "0"}}));
}

TEST_F(ContoFormTest, ASupplierAccountTakesTheLastSixCharactersAndNaturePP)
{
    ScriptedDialogs dialogs;
    TContoForm& conto = Open("F234567", {}, TContoForm::Fornitore);
    // The code has seven characters, one too many for a sub-account: the first is dropped and
    // 234567 remains.
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditSottoConto")->text(), "234567");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditNatura")->text(), "PP");
    // The empty entry and 04001: the customer prefixes are not offered for a supplier.
    ASSERT_EQ(Controllo<QComboBox>(conto, "ComboMastroConto")->count(), 2);
    ScegliPrefisso(conto, 1);
    // A short sub-account typed by the user is padded with zeros.
    Controllo<QLineEdit>(conto, "EditSottoConto")->clear();
    QTest::keyClicks(Controllo<QLineEdit>(conto, "EditSottoConto"), "9");
    Ok(conto);
    // The 9 typed above was filled up to 000009 before it was joined to 04001.
    EXPECT_EQ(Codice(), "04001000009");
    EXPECT_EQ(Righe("SELECT NATURA, DESCRIZIONE FROM PCONTI WHERE CODICE='04001000009'"),
        (QList<QStringList> {{"PP", "Fornitore Delta"}}));
}

TEST_F(ContoFormTest, AnExistingAccountIsShownAndOkOnlyUpdatesItsDescriptionAndDate)
{
    ScriptedDialogs dialogs;
    TContoForm& conto = Open("7", "01001000007", TContoForm::Cliente);
    // The code is taken apart again on opening: 01001 selects its entry in the list and 000007
    // goes to the sub-account.
    EXPECT_EQ(Controllo<QComboBox>(conto, "ComboMastroConto")->currentIndex(), 1);
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditSottoConto")->text(), "000007");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditDescrizione")->text(), "Vecchia descrizione");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditProgrDare")->text(), "1500,5");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditProgrAvere")->text(), "200");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditTotaleAPDare")->text(), "10");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditSaldoAperturaDare")->text(), "30");
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditDataUltimoAgg")->text(), "31/01/2020");
    Controllo<QLineEdit>(conto, "EditDescrizione")->clear();
    QTest::keyClicks(Controllo<QLineEdit>(conto, "EditDescrizione"), "Gamma d'Italia");
    Ok(conto);
    EXPECT_EQ(conto.result(), QDialog::Accepted);
    EXPECT_EQ(Codice(), "01001000007");
    // The apostrophe is stored as an acute accent. PROGRDARE is read along with the changed
    // columns to show that the totals survive the update.
    EXPECT_EQ(Righe("SELECT DESCRIZIONE, IIF(DATAULTIMOAGGIORNAMENTO = CURRENT_DATE, 'oggi', 'altro'), PROGRDARE"
                    " FROM PCONTI WHERE CODICE='01001000007'"),
        (QList<QStringList> {{"Gamma d´Italia", "oggi", "1500,5"}}));
    // Still the three rows of SetUp: OK changed the account in place and added none.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PCONTI"), (QList<QStringList> {{"3"}}));
}

// Changing the prefix of an existing account asks whether to abandon it.
TEST_F(ContoFormTest, NoToAbandonNeverLinksAnAccountThatDoesNotExist)
{
    // The index of the prefix in the list, the answer to the question, the code returned in the
    // end and the number of accounts then in PCONTI.
    struct Caso {
        int prefisso;
        bool si;
        QString atteso;
        int conti;
    };
    const Caso casi[] = {
        {2, false, "02002000007", 3}, // the other account exists: it is taken
        {3, false, "01001000007", 3}, // it does not: the subject keeps its account
        {3, true, "01001000007", 3},  // created: fails (12 characters), the dialog stays
        {1, true, "01001000007", 3},  // same code: no question, only the description
    };
    // The cases share one database, so each finds what the earlier ones left. The count staying at
    // 3 shows that none of them added an account.
    for (const Caso& caso : casi) {
        // Packs prefix and answer into one number for the trace: 30 is prefix 3 with No, 31 the
        // same with Yes.
        SCOPED_TRACE(caso.prefisso * 10 + caso.si);
        ScriptedDialogs dialogs;
        TContoForm& conto = Open("7", "01001000007", TContoForm::Cliente);
        ScegliPrefisso(conto, caso.prefisso);
        if (caso.prefisso != 1) {
            // The subject's 000007 is kept and only the prefix changes: 2002 is filled up to five
            // characters, 010011 already has six and gives twelve in all.
            const QString nuovo = caso.prefisso == 2 ? "02002000007" : "010011000007";
            dialogs.AnswerConfirm(caso.si, "Abbandono il conto \"01001000007\" e creo il \"" + nuovo + "\" a cui collegare il soggetto?");
        }
        if (caso.si && caso.prefisso == 3)
            dialogs.ExpectMessage("Errore interno durante la creazione del conto:\r", MessageKind::Error);
        Ok(conto);
        // After the failed creation the dialog is still open and unconfirmed, so there is no final
        // code to compare; the next Open() replaces it.
        if (caso.si && caso.prefisso == 3) {
            EXPECT_TRUE(conto.isVisible());
            EXPECT_NE(conto.result(), QDialog::Accepted);
            continue;
        }
        EXPECT_EQ(conto.result(), QDialog::Accepted);
        EXPECT_EQ(Codice(), caso.atteso);
        EXPECT_EQ(Righe("SELECT COUNT(*) FROM PCONTI"), (QList<QStringList> {{QString::number(caso.conti)}}));
    }
}

TEST_F(ContoFormTest, YesToAbandonCreatesTheNewAccountOrOffersTheExistingOne)
{
    {
        // The inner block ends this set of scripted answers before the second one begins.
        ScriptedDialogs dialogs;
        TContoForm& conto = Open("7", "01001000007", TContoForm::Cliente);
        ScegliPrefisso(conto, 1);
        // Same prefix but another sub-account: 77 becomes 000077, so the code changes and the
        // question is asked even without a new prefix.
        Controllo<QLineEdit>(conto, "EditSottoConto")->setText("77");
        dialogs.AnswerConfirm(true, "Abbandono il conto");
        Ok(conto);
        EXPECT_EQ(Codice(), "01001000077");
        // The new account takes over the description shown for the old one, not the customer's
        // name.
        EXPECT_EQ(Righe("SELECT DESCRIZIONE, TIPO FROM PCONTI WHERE CODICE='01001000077'"),
            (QList<QStringList> {{"Vecchia descrizione", "3"}}));
    }
    // A new subject whose composed account exists: No stays, Yes loads it.
    ScriptedDialogs dialogs;
    // Customer 7 has an account in its row, yet the empty argument makes the dialog treat it as
    // new and propose its name as description.
    TContoForm& conto = Open("7", {}, TContoForm::Cliente);
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditDescrizione")->text(), "Gamma Srl");
    ScegliPrefisso(conto, 2);
    const QString domanda = "Attenzione: impossibile creare il conto impostato perchè esistente. Carico il conto esistente?";
    // 2002 with 000007 composes 02002000007, which SetUp has already put in PCONTI. The first
    // answer is No, so the second OK must ask again.
    dialogs.AnswerConfirm(false, domanda);
    Ok(conto);
    EXPECT_TRUE(conto.isVisible());
    dialogs.AnswerConfirm(true, domanda);
    Ok(conto);
    EXPECT_EQ(conto.result(), QDialog::Accepted);
    // Yes replaced the proposed Gamma Srl with the account's own description, and the row keeps
    // it: loading an account does not rename it.
    EXPECT_EQ(Controllo<QLineEdit>(conto, "EditDescrizione")->text(), "Altro");
    EXPECT_EQ(Codice(), "02002000007");
    EXPECT_EQ(Righe("SELECT DESCRIZIONE FROM PCONTI WHERE CODICE='02002000007'"), (QList<QStringList> {{"Altro"}}));
}

TEST_F(ContoFormTest, CancelReturnsNothingAndTheLabelButtonsMoveTheFocus)
{
    TContoForm& conto = Open("42", {}, TContoForm::Cliente);
    QTest::mouseClick(Controllo<QPushButton>(conto, "ButtonDescrizione"), Qt::LeftButton);
    EXPECT_EQ(conto.focusWidget(), Controllo<QLineEdit>(conto, "EditDescrizione"));
    QTest::mouseClick(Controllo<QPushButton>(conto, "ButtonSottoConto"), Qt::LeftButton);
    EXPECT_EQ(conto.focusWidget(), Controllo<QLineEdit>(conto, "EditSottoConto"));
    QTest::mouseClick(Controllo<QPushButton>(conto, "ButtonCancel"), Qt::LeftButton);
    EXPECT_EQ(conto.result(), QDialog::Rejected);
    // Neither the proposed values nor the clicks before Cancel have left an account behind.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM PCONTI"), (QList<QStringList> {{"3"}}));
}

} // namespace

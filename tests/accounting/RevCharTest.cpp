/*
 * Drives the reverse-charge form over a test company and reads the tables back to see what it
 * wrote. The fixture stores one purchase and the settings, Apri opens the form on it, and the
 * tests script the expected dialogs before they click, because the click runs the whole exchange
 * of dialogs before it returns. One button creates a customer and links it to the supplier; the
 * other writes a sale and then a giro. The failure tests break off between the two steps of a
 * button, to pin down what stays stored and what a second run adds.
 */
#include <QComboBox>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "IntraFixture.h"
#include "accounting/intra/RevChar.h"
#include "dataservices/NuovoCliForForm.h"
#include "masterdata/common/ContoForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

namespace {

// A reverse-charge purchase (internal code 50) of T 122 and I 100 from F1;
// the compensating sale is booked with the intra sale causal (VAT account
// in its kind-5 slot, register V/1), the giro with the intra giro causal.
class RevCharTest : public IntraTest {
protected:
    void SetUp() override
    {
        IntraTest::SetUp();
        CompanyExec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA, FORNITORE) "
                    "VALUES (20, 'ACQUISTO REV. CH.', 'A', 1, 1)");
        // The doubled quote stores the number as R'1, so the form has to carry an apostrophe
        // through its statements and messages. Total 122 less taxable 100 leaves the 22 of VAT
        // that the generated lines must show.
        CompanyExec("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, "
                    "CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO, LINEADOCUMENTO, IMPORTO, IMPONIBILE) "
                    "VALUES (50, '2026-03-10', 1, 'C', 20, 'F1', 'R''1', '2026-03-02', 'FA', 122, 100)");
        Tabx("CausaleAcqRevChar", "20");
        Tabx("CausaleVenCompRevChar", "11");
        Tabx("CausaleGiroRevChar", "12");
        Tabx("ContoRicaviRevChar", "05001000001");
        // The account prefix for new customers: the creation test expects the new account to begin
        // with it.
        Tabx("Mastro1Cli", "01001");
    }
    void TearDown() override
    {
        // The form goes before the module it was opened on, and both go before the base fixture,
        // whose hub the module was built with.
        form.reset();
        modulo.reset();
        IntraTest::TearDown();
    }
    TRevCharForm& Apri()
    {
        // One module serves all the forms a test opens, so a reopened form meets the same session
        // and not a fresh one.
        if (!modulo)
            modulo = std::make_shared<TDataModuleContabF>(hub);
        // The new form is built before the assignment destroys the old one, so tests that reopen
        // call form.reset() first. A reference from an earlier call is dead after that.
        form = std::make_unique<TRevCharForm>(nullptr, "50", modulo);
        form->show();
        return *form;
    }
    static void Click(QPushButton* button)
    {
        // A failed ASSERT leaves only this function, not the calling test, which goes on to its
        // own checks.
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QList<qint64> Registrazioni(int causale)
    {
        QList<qint64> codici;
        for (const QStringList& riga :
            Righe(QString("SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE=%1 ORDER BY CODICEINTERNO").arg(causale)))
            codici << riga.first().toLongLong();
        return codici;
    }
    // The customer's creation as the user goes through it: code range,
    // the code typed over, the account dialog with the first prefix.
    static void CreazioneCliente(ScriptedDialogs& dialogs, const QString& codice)
    {
        // The answers are queued in the order the form asks for them. The order matters: the casts
        // below are unchecked and rely on the right dialog arriving at each handler.
        dialogs.AnswerConfirm(true, "Creare un cliente transitorio per il fornitore della registrazione corrente?");
        dialogs.HandleModal([](QDialog& dialog) {
            auto& nuovo = static_cast<TNuovoCliForForm&>(dialog);
            nuovo.SetItemIndex(0);
            nuovo.ButtonOkClick();
            return nuovo.result();
        });
        dialogs.AnswerInput(codice, "Codice");
        dialogs.HandleModal([](QDialog& dialog) {
            auto& conto = static_cast<TContoForm&>(dialog);
            conto.findChild<QComboBox*>("ComboMastroConto")->setCurrentIndex(1);
            QTest::mouseClick(conto.findChild<QPushButton*>("ButtonOk"), Qt::LeftButton);
            return conto.result();
        });
    }

    std::shared_ptr<TDataModuleContabF> modulo;
    std::unique_ptr<TRevCharForm> form;
};

TEST_F(RevCharTest, GeneratesTheCompensatingSaleAndGiroOnceOnly)
{
    Tabx("CampoRifCliRevChar", "CODICECLIENTERIF");
    CompanyExec("UPDATE FORNITO SET CODICECLIENTERIF='C1' WHERE CODICE='F1'");
    TRevCharForm& revChar = Apri();
    SaveScreenshot(revChar, "RevCharForm");
    EXPECT_EQ(revChar.windowTitle().left(27), "Reverse charge - Utente: ma");
    // The supplier already has C1 as its reference customer, so there is nothing to create.
    EXPECT_FALSE(revChar.ButtonGenCli->isEnabled());
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Generare i movimenti integrativi Reverse Charge?");
        dialogs.ExpectMessage("Generazione effettuata", MessageKind::Information);
        Click(revChar.ButtonGenMov);
    }
    EXPECT_EQ(revChar.result(), QDialog::Accepted);
    const auto vendite = Registrazioni(11), giri = Registrazioni(12);
    ASSERT_EQ(vendite.size(), 1);
    ASSERT_EQ(giri.size(), 1);
    // Sale and giro cancel out on the customer (D 122, then A 122) and on revenue (A 100, then D
    // 100). What remains is VAT: 22 in credit on 03001000001 and 22 in debit on 04001000001.
    EXPECT_EQ(Linee(vendite[0]), QStringList({"01001000001 D 122", "05001000001 A 100", "03001000001 A 100/22/22"}));
    EXPECT_EQ(Linee(giri[0]), QStringList({"01001000001 A 122", "05001000001 D 100", "04001000001 D 22"}));
    EXPECT_EQ(Sbilancio(vendite[0]), 0);
    EXPECT_EQ(Sbilancio(giri[0]), 0);
    // The description carries the number with an acute accent in place of the apostrophe, while
    // NDOCUMENTO keeps R'1. Only the sale has customer, document and register; on the giro they
    // stay null. Both take the purchase's registration date, not the document's.
    EXPECT_EQ(Righe(QString("SELECT DESCRIZIONESUPPLEMENTARE, CODICECLIENTE, CODICEFORNITORE, NDOCUMENTO, LINEADOCUMENTO, "
                            "TIPOREGISTROIVA, NPROTOCOLLO, FLAGCLIFOR, DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO IN "
                            "(%1, %2) ORDER BY CODICEINTERNO")
                        .arg(vendite[0])
                        .arg(giri[0])),
        QList<QStringList>({{"Rif.Ft.Rev.Ch.R´1-02/03/2026", "C1", "<null>", "R'1", "FA", "V", "1", "0", "10/03/2026"},
            {"Rif.Ft.Rev.Ch.R´1-02/03/2026", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>",
                "10/03/2026"}}));

    form.reset();
    TRevCharForm& ancora = Apri();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: per la fattura n° R'1 del 02/03/2026 risulta già presente una registrazione Reverse Charge",
        MessageKind::Warning);
    Click(ancora.ButtonGenMov);
    // The purchase, the sale and the giro of the first run: the refused second run added nothing.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM PNOTA"), 3);
}

TEST_F(RevCharTest, CreatesTheTransitoryCustomerWithItsAccountAndLinksIt)
{
    // Lower case on purpose: the name must still be recognised as the column that is read back in
    // capitals below.
    Tabx("CampoRifCliRevChar", "codiceclienterif");
    TRevCharForm& revChar = Apri();
    ASSERT_TRUE(revChar.ButtonGenCli->isEnabled());
    {
        ScriptedDialogs dialogs;
        CreazioneCliente(dialogs, "TR1");
        dialogs.ExpectMessage("Creato cliente transitorio", MessageKind::Information);
        Click(revChar.ButtonGenCli);
    }
    EXPECT_FALSE(revChar.ButtonGenCli->isEnabled());
    EXPECT_EQ(revChar.ClienteRiferimento, "TR1");
    const auto cliente = Righe("SELECT CONTO, RAGSOC, INDIRIZZO, PI, TIPOPAESE, ALLEGATOIVA FROM CLIENTI WHERE CODICE='TR1'");
    ASSERT_EQ(cliente.size(), 1);
    EXPECT_EQ(cliente[0].mid(1), QStringList({"LIEFERANT GMBH", "HAUPTSTRASSE 1", "01234567890", "C", "0"}));
    // Only the prefix is fixed here. The rest of the account number is assigned during creation,
    // so the test takes it from the row and looks it up in the chart.
    EXPECT_EQ(cliente[0][0].left(5), "01001");
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM PCONTI WHERE CODICE='" + cliente[0][0] + "'"), 1);
    EXPECT_EQ(Valore("SELECT CODICECLIENTERIF FROM FORNITO WHERE CODICE='F1'"), "TR1");

    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(true, "Generare i movimenti integrativi Reverse Charge?");
    dialogs.ExpectMessage("Generazione effettuata", MessageKind::Information);
    // The form is not reopened: the customer just created must already be the one the generation
    // uses.
    Click(revChar.ButtonGenMov);
    EXPECT_EQ(Valore("SELECT CODICECLIENTE FROM PNOTA WHERE CAUSALE=11"), "TR1");
    EXPECT_EQ(Valore("SELECT CONTO FROM PNOTAMOV A JOIN PNOTA B ON A.CODICEREGISTRAZIONE=B.CODICEINTERNO "
                     "WHERE B.CAUSALE=12 AND A.NRIGA=1"),
        cliente[0][0]);
}

// A failed link keeps the customer (it exists) but is not called a success.
TEST_F(RevCharTest, AFailedLinkIsReportedNotCalledASuccess)
{
    Tabx("CampoRifCliRevChar", "CODICECLIENTERIF");
    TRevCharForm& revChar = Apri();
    // Set only once the form is open, so that the fault falls in the customer's creation and not
    // in the opening.
    Guasto(-2);
    ScriptedDialogs dialogs;
    CreazioneCliente(dialogs, "TR2");
    dialogs.ExpectMessage("Errore interno durante l'associazione del cliente al fornitore \r", MessageKind::Error);
    Click(revChar.ButtonGenCli);
    EXPECT_EQ(dialogs.Shown().last().kind, MessageKind::Error);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='TR2'"), 1);
    EXPECT_EQ(Valore("SELECT CODICECLIENTERIF FROM FORNITO WHERE CODICE='F1'"), "<null>");
    // The button goes off even though the link failed, so a second click cannot create another
    // customer.
    EXPECT_FALSE(revChar.ButtonGenCli->isEnabled());
}

// The column named by the setting enters a statement only when FORNITO has it.
TEST_F(RevCharTest, TheReferenceColumnIsCheckedAgainstTheCatalogue)
{
    CompanyExec("UPDATE FORNITO SET CODICECLIENTERIF='C1' WHERE CODICE='F1'");
    // Each name must be refused as a whole. The first begins with a real column, RAGSOC, but is
    // not itself the name of one.
    for (const char* nome : {"RAGSOC=RAGSOC,CODICE", "NONESISTE", "CODICE FROM PNOTA --"}) {
        SCOPED_TRACE(nome);
        hub->SettaValoreTabX("CampoRifCliRevChar", nome, false);
        form.reset();
        // The script must exist before Apri, since the first warning already appears while the
        // form opens.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(QString("Attenzione: il campo \"%1\" impostato per il cliente di riferimento del giro "
                                      "compensativo Reverse Charge non esiste nei fornitori")
                                  .arg(nome),
            MessageKind::Warning);
        TRevCharForm& revChar = Apri();
        EXPECT_FALSE(revChar.ButtonGenCli->isEnabled());
        // F1 does hold C1 in the real column, so an empty value shows that no other column was
        // read in its place.
        EXPECT_TRUE(revChar.ClienteRiferimento.isEmpty());
        dialogs.ExpectMessage("Attenzione: manca il cliente transitorio", MessageKind::Warning);
        Click(revChar.ButtonGenMov);
    }
    EXPECT_EQ(Valore("SELECT RAGSOC FROM FORNITO WHERE CODICE='F1'"), "LIEFERANT GMBH");
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM PNOTA"), 1);
}

TEST_F(RevCharTest, AFailedGiroReportsTheSaleWrittenAndTheNextRunWritesOnlyTheGiro)
{
    Tabx("CampoRifCliRevChar", "CODICECLIENTERIF");
    CompanyExec("UPDATE FORNITO SET CODICECLIENTERIF='C1' WHERE CODICE='F1'");
    TRevCharForm& revChar = Apri();
    Guasto(12);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true);
        // Only the start of the message is given; the text after it is checked piece by piece
        // below.
        dialogs.ExpectMessage("Errore interno durante il salvataggio della registrazione giro compensativo:\r",
            MessageKind::Error);
        Click(revChar.ButtonGenMov);
        const QString testo = dialogs.Shown().last().text;
        EXPECT_TRUE(testo.contains("guasto del disco simulato")) << testo.toStdString();
        EXPECT_TRUE(testo.contains("Restano memorizzati: registrazione vendita compensativa cod.int. 100 (prot. 1)."))
            << testo.toStdString();
    }
    // The form was not accepted, so it can be used again for the second run.
    EXPECT_NE(revChar.result(), QDialog::Accepted);
    EXPECT_EQ(Registrazioni(11).size(), 1);
    EXPECT_EQ(Registrazioni(12).size(), 0);

    Ripara();
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(true);
    dialogs.ExpectMessage("Generazione effettuata", MessageKind::Information);
    Click(revChar.ButtonGenMov);
    // Still the same sale, number 100. The register's last protocol also stays at 1, so the second
    // run neither wrote a sale nor used up a number.
    EXPECT_EQ(Registrazioni(11), QList<qint64>({100}));
    EXPECT_EQ(Registrazioni(12).size(), 1);
    EXPECT_EQ(Valore("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'"), "1");
}

} // namespace

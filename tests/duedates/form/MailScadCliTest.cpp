/*
 * Tests how the instalments of a customer profile become reminder contacts, from the filling of
 * the text to the rows in the contact tables. The mail button opens a modal dialog, so its click
 * returns after the dialog has closed; the steps inside run in a handler registered beforehand,
 * and each message is announced before the click that raises it. One test runs without the
 * contacts library and checks the written rows, another links the library and reads its list
 * window, and the last covers the cases refused before the dialog opens.
 */
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/form/MailScadCli.h"
#include "duedates/frames/IntScadEdit1Frame.h"
#include "framework/DecodificaRitardata.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"
#include "buildfolders/BuildFolders.h"

namespace {

// Names and values are paired by position. The match is case sensitive, so <numerodocumento> stays
// as written, and so does <ALTRO>, which is not among the columns.
TEST(CompilaSegnalazioneTest, PlaceholdersTakeTheColumnsValuesWithTheirCase)
{
    const QStringList colonne {"NUMERODOCUMENTO", "IMPORTORATA"};
    const QStringList valori {"15/A", "1.234,50"};
    EXPECT_EQ(CompilaSegnalazione("Fattura <NUMERODOCUMENTO>: <IMPORTORATA> (<numerodocumento>, <ALTRO>)", colonne, valori),
        "Fattura 15/A: 1.234,50 (<numerodocumento>, <ALTRO>)");
    EXPECT_EQ(CompilaSegnalazione("Senza segnaposto", colonne, valori), "Senza segnaposto");
}

class MailScadCliTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        // Instalment 3 has an apostrophe in its document number and no customer code, to check
        // that both get through to the contact. The text has double quotes and three placeholders:
        // an amount, a number and a date.
        for (const char* riga : {
                 "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C01', 'Rossi S.r.l.')",
                 "INSERT INTO LINCON (CODICE, DESCRIZIONE, COLORE) VALUES ('L1', 'SEGNALAZIONI', 255)",
                 "INSERT INTO OPERATOR (CODICE, DESCRIZIONE) VALUES ('1', 'Mario Rossi')",
                 "INSERT INTO FRASISEGNALAZSCAD (ID, TITOLO, DESCRIZIONE, TESTO) VALUES (1, 'Sollecito', 'Sollecito pagamento', "
                 "'Gentile cliente, l''importo di <IMPORTORATA> della fattura \"<NUMERODOCUMENTO>\" scade il <DATASCADENZA>.')",
                 "INSERT INTO INTSCAC (ID, TITOLO) VALUES (1, 'Aperte')",
                 "UPDATE INTSCAC SET TIPOREPORT=1, SELEZIONE1=2, SELEZIONE=4, ORDINAMENTO=0 WHERE ID=1",
                 "INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, DATASCADENZA, "
                 "IMPORTORATA, PAGATO) VALUES (3, '2026-01-10', 'Z''9', 'A', 1, '2026-03-05', 1234.5, 0)",
             })
            CompanyExec(riga);
        // Amounts are the instalment number plus 0.5, so these two appear as 1,5 and 2,5 in the
        // texts.
        Rata(1, "1A", "2026-03-03", "C01");
        Rata(2, "2", "2026-03-04", "C02"); // a customer no longer on file
    }

    std::unique_ptr<TIntScadForm> Form()
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, false, ScadenzeClienti, hub);
        form->show();
        QApplication::processEvents();
        return form;
    }

    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
};

TEST_F(MailScadCliTest, OneContactPerInstalmentInANewListWithTheTextFilled)
{
    auto form = Form();
    ASSERT_TRUE(form->FrameIntScadEdit1_1->ButtonSegnalazioniMail->isEnabled());
    ScriptedDialogs dialogs;
    // Registered before the click at the end of the test, which does not return until this handler
    // has closed the dialog.
    dialogs.HandleModal([&](QDialog& dialogo) {
        // A cast to a reference throws if another dialog opens, so the steps below cannot run on
        // the wrong window.
        auto& mail = dynamic_cast<TMailScadCliForm&>(dialogo);
        EXPECT_EQ(mail.windowTitle(), "Segnalazioni mail - Utente: mario - Ditta: ACME");
        // The preview: the profile's three instalments.
        EXPECT_TRUE(mail.QueryAnteprima.MoveTo(2));
        // Positions count from zero: 2 exists and 3 does not, which means exactly three rows.
        EXPECT_FALSE(mail.QueryAnteprima.MoveTo(3));
        mail.QueryAnteprima.First();
        // From here each click stops at the first check that fails: missing title, missing
        // profile, a profile that is not a number, then a number not on file. None of these
        // attempts may write a list, as the single row expected at the end confirms.
        dialogs.ExpectMessage("E' necessario inserire un titolo operazione", MessageKind::Warning);
        mail.ButtonGeneraSegnalazioni->click();
        mail.EditTitoloOperazione->setText("Solleciti dell'estate");
        dialogs.ExpectMessage("E' necessario inserire un profilo segnalazione", MessageKind::Warning);
        mail.ButtonGeneraSegnalazioni->click();
        mail.EditIDFraseSegnalazScad->setText("1x");
        dialogs.ExpectMessage("E' necessario inserire un profilo segnalazione valido", MessageKind::Warning);
        mail.ButtonGeneraSegnalazioni->click();
        mail.EditIDFraseSegnalazScad->setText("7");
        dialogs.ExpectMessage("Attenzione: il profilo segnalazione indicato non è codificato", MessageKind::Warning);
        mail.ButtonGeneraSegnalazioni->click();
        mail.EditIDFraseSegnalazScad->setText("1");
        // The description is looked up with a delay after typing; Completa finishes the lookup at
        // once, so the label can be read without waiting.
        mail.TimerProfiloSegnalazione->Completa();
        EXPECT_EQ(mail.StaticDescrizioneFraseSegnalazScad->text(), "Sollecito pagamento");
        SaveScreenshot(mail, "MailScadCliForm");
        dialogs.AnswerConfirm(true, "Generare i contatti di segnalazione per le 3 scadenze visualizzate in anteprima?");
        // The contacts library is not beside this program: told after the list is written.
        dialogs.ExpectMessage("Attenzione: file \"libSalvek.so\" mancante", MessageKind::Warning);
        mail.ButtonGeneraSegnalazioni->click();
        // The list's ID is set even though the library that would show it is missing.
        EXPECT_GT(mail.IDLista(), 0);
        return int(QDialog::Rejected);
    });
    form->FrameIntScadEdit1_1->ButtonSegnalazioniMail->click();

    // The apostrophe typed in the title is stored as an acute accent, while the one in the
    // contact's text further down stays as it is.
    EXPECT_EQ(Righe("SELECT ID, OPERATORE, TITOLO FROM CONTATT_LISTE"), (QList<QStringList> {{"1", "1", "Solleciti dell´estate"}}));
    // Ordering by the detail's ID gives the order of writing. C02 keeps its code but has no name,
    // having no row in CLIENTI, and the third contact has neither. Amounts take a decimal comma
    // without padding or thousands separator, so 1234.5 becomes 1234,5.
    EXPECT_EQ(Righe("SELECT D.IDLISTA, C.LINEA, C.COLORE, C.OPERATORE, C.DESTINATARIO, C.CLIFOR, C.CODICECLIFOR, C.RAGSOC, "
                    "C.TITOLO, C.NOTE, C.OP1, C.OP2, C.CODICEDESTPERRAGG FROM CONTATT_LISTE_DETT D "
                    "INNER JOIN CONTATT C ON C.CODICE=D.CODICECONTATTO ORDER BY D.ID"),
        (QList<QStringList> {
            {"1", "L1", "255", "Mario Rossi", "Mario Rossi", "C", "C01", "Rossi S.r.l.", "Sollecito pagamento",
                "Gentile cliente, l'importo di 1,5 della fattura \"1A\" scade il 03/03/2026.", "1", "1", "1"},
            {"1", "L1", "255", "Mario Rossi", "Mario Rossi", "C", "C02", "<null>", "Sollecito pagamento",
                "Gentile cliente, l'importo di 2,5 della fattura \"2\" scade il 04/03/2026.", "1", "1", "1"},
            {"1", "L1", "255", "Mario Rossi", "Mario Rossi", "C", "<null>", "<null>", "Sollecito pagamento",
                "Gentile cliente, l'importo di 1234,5 della fattura \"Z'9\" scade il 05/03/2026.", "1", "1", "1"},
        }));
    // Each underscore in LIKE stands for exactly one character, so the code is the fixed prefix
    // plus two more. The end of each contact must be one minute after its start.
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM CONTATT WHERE PRATICA LIKE 'PRAUTO000000__' AND FINECONTATTO=DATEADD(1 MINUTE TO INIZIOCONTATTO)"),
        (QList<QStringList> {{"3"}}));
}

TEST_F(MailScadCliTest, TheContactsLibraryPreviewsTheList)
{
    // The link puts the library where the program looks for it, so the warning of the previous
    // test is not expected here.
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libSalvek.so", programFolder + "libSalvek.so"));
    auto form = Form();
    // Starting from -1 tells a window that never opened from one that opened with an empty list.
    int elencati = -1;
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialogo) {
        auto& mail = dynamic_cast<TMailScadCliForm&>(dialogo);
        mail.EditTitoloOperazione->setText("Marzo");
        mail.EditIDFraseSegnalazScad->setText("1");
        dialogs.AnswerConfirm(true);
        // The library's own window: read and closed as a user would.
        QTimer attesa;
        attesa.setInterval(20);
        QObject::connect(&attesa, &QTimer::timeout, [&] {
            QWidget* finestra = QApplication::activeModalWidget();
            // The timer also fires while other dialogs are in front, such as the mail dialog
            // itself; those ticks are skipped. The window is recognised by its object name.
            if (!finestra || finestra->objectName() != "ListaContattiForm")
                return;
            elencati = finestra->findChild<QTableWidget*>("GridContatti")->rowCount();
            // Closing the window lets the blocked click return and the handler finish.
            static_cast<QDialog*>(finestra)->reject();
        });
        attesa.start();
        mail.ButtonGeneraSegnalazioni->click();
        return int(QDialog::Rejected);
    });
    form->FrameIntScadEdit1_1->ButtonSegnalazioniMail->click();
    EXPECT_EQ(elencati, 3);
}

TEST_F(MailScadCliTest, SuppliersAndEmptyProfilesAreRefused)
{
    auto fornitori = std::make_unique<TIntScadForm>(nullptr, false, ScadenzeFornitori, hub);
    CompanyExec("INSERT INTO INTSCAF (ID, TITOLO) VALUES (1, 'Fornitori')");
    // The form was created before the profile was inserted, so it has to reload to have one
    // selected; the refusal then depends on the supplier side and not on a missing profile.
    fornitori->IntScad_Aggiorna();
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Funzione non disponibile per le scadenze fornitori", MessageKind::Warning);
        fornitori->FrameIntScadEdit1_1->ButtonSegnalazioniMail->click();
    }
    // The customer profile stays and its instalments go, so the command finds nothing to report.
    // No dialog handler is registered, as the message is all that should appear.
    CompanyExec("DELETE FROM SCADCLI");
    auto form = Form();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente");
    form->FrameIntScadEdit1_1->ButtonSegnalazioniMail->click();
}

} // namespace

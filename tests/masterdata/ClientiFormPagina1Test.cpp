/*
 * Drives the customer form as a user would, with mouse and keyboard, and compares what it shows
 * and stores for the fields of page 1. A test opens the form on the fixture's session, moves to a
 * customer or creates one, fills in the editing frame and clicks the save button of the second
 * bar. The result is read back through companyPath, apart from the form's own query. Dialog
 * answers have to be scripted before the click that raises them.
 */
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ClientiPagina1Fixture.h"
#include "dataservices/NuovoCliForForm.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/customers/ClientiPagina1Edit1.h"
#include "masterdata/customers/ClientiPagina1Edit2.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

// Page 1 inside the customer register: shown beside the list, edited and
// saved through the register's bars.
class ClientiFormPagina1Test : public ClientiPagina1Test {
protected:
    void TearDown() override
    {
        // The form shares the fixture's hub, so it goes before the base class takes the session
        // down.
        form.reset();
        ClientiPagina1Test::TearDown();
    }
    TClientiForm& Apri()
    {
        ApriSessione();
        form = std::make_unique<TClientiForm>(nullptr, hub);
        form->show();
        QApplication::setActiveWindow(form.get());
        // Qt gives keyboard focus only to widgets of an active window, and the VAT number check
        // runs when the field loses focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }
    static void Click(QPushButton* button)
    {
        ASSERT_TRUE(button->isEnabled() && button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    template <class T = QLineEdit> static T* C(QWidget& frame, const char* nome)
    {
        T* controllo = frame.findChild<T*>(nome);
        EXPECT_TRUE(controllo) << nome;
        return controllo;
    }
    QList<QStringList> Salvato(const QString& codice)
    {
        // The order of the columns here is the order of the values in the expected rows below.
        return RowsOn(companyPath,
            "SELECT RAGSOC, PI, CITTA, TESTOSEGNALAZIONE, SEGNALAZIONE, ZONA, SEDEDIDESTINAZIONEMERCE, OP2 FROM CLIENTI WHERE CODICE='"
                + codice + "'");
    }

    std::unique_ptr<TClientiForm> form;
};

TEST_F(ClientiFormPagina1Test, ACustomerEditedOnPageOneIsSavedWithItsChecks)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Apri();
    ASSERT_TRUE(clienti.Posiziona("C1"));
    TFrameClientiPagina1Edit1& vista = *clienti.FrameClientiPagina1Edit1_1();
    EXPECT_TRUE(vista.isVisible());
    EXPECT_EQ(C(vista, "EditCodice")->text(), "C1");
    // The account's description arrives some time after the move to C1, hence the wait instead of
    // a direct comparison.
    EXPECT_TRUE(QTest::qWaitFor([&] { return C(vista, "StaticConto")->text() == "Rossi & C."; }, 30000));
    SaveScreenshot(clienti, "ClientiFormPagina1");

    ASSERT_TRUE(clienti.Posiziona("C2"));
    EXPECT_EQ(C(vista, "EditCodice")->text(), "C2");
    Click(clienti.FrameClientiButtonEdit1_1->ButtonEdit);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
    TFrameClientiPagina1Edit2& pagina = *clienti.FrameClientiPagina1Edit2_1();
    ASSERT_TRUE(pagina.isVisible());
    EXPECT_EQ(C(pagina, "EditPi")->text(), "01234560157");
    C<QPlainTextEdit>(pagina, "MemoRagSoc")->setPlainText("Bianchi & Figli d'Italia");
    Digita(C(pagina, "EditCitta"), "Como");
    // The click aims at the box near the left edge, since a QCheckBox ignores clicks on the blank
    // area beyond its label.
    QTest::mouseClick(C<QCheckBox>(pagina, "CheckSegnalazione"), Qt::LeftButton, {}, QPoint(6, 10));
    Digita(C(pagina, "EditTestoSegnalazione"), "Solo contanti, grazie");
    // Only the check digit changes: the first ten digits, 0123456015, weigh 13 + 10 = 23, which
    // calls for a final 7, so 8 is wrong.
    Digita(C(pagina, "EditPi"), "01234560158");
    SaveScreenshot(clienti, "ClientiFormPagina1Edit");

    // A wrong VAT number stops the save: nothing written, still editing.
    // Leaving the field for the save button checks it first.
    dialogs.ExpectMessage("Errore: c'è una cifra errata nella partita iva", MessageKind::Warning);
    dialogs.ExpectMessage("Errore: c'è una cifra errata nella partita iva", MessageKind::Warning);
    Click(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Editazione);
    EXPECT_EQ(Salvato("C2"), (QList<QStringList> {{"Bianchi S.p.A.", "01234560157", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"}}));

    Digita(C(pagina, "EditPi"), "01234560157");
    Click(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    // The typed apostrophe is stored as ´, the ticked box as 1 and the untouched one as 0, while
    // the zone left blank stays null.
    EXPECT_EQ(Salvato("C2"), (QList<QStringList> {{"Bianchi & Figli d´Italia", "01234560157", "Como", "Solo contanti, grazie", "1", "<null>", "0", "1"}}));
    EXPECT_EQ(C<QPlainTextEdit>(vista, "MemoRagSoc")->toPlainText(), "Bianchi & Figli d´Italia");
}

TEST_F(ClientiFormPagina1Test, ANewCustomerStartsFromAnEmptyPageOne)
{
    ScriptedDialogs dialogs;
    TClientiForm& clienti = Apri();
    // Both answers are queued first because the click returns only after the dialogs it opens have
    // closed.
    dialogs.HandleModal([](QDialog& dialog) {
        QTest::mouseClick(static_cast<TNuovoCliForForm&>(dialog).ButtonOk, Qt::LeftButton);
        return dialog.result();
    });
    dialogs.AnswerInput("C5", "Codice");
    Click(clienti.FrameClientiButtonEdit1_1->ButtonNuovo);
    ASSERT_EQ(clienti.Modo(), TFormAnagrafica::Inserimento);
    TFrameClientiPagina1Edit2& pagina = *clienti.FrameClientiPagina1Edit2_1();
    const QString codice = C(pagina, "EditCodice")->text();
    ASSERT_EQ(codice, "C5");
    EXPECT_EQ(C(pagina, "StaticOpCreazione")->text(), "mario");
    C<QPlainTextEdit>(pagina, "MemoRagSoc")->setPlainText("Verdi Srl");
    Click(clienti.FrameClientiButtonEdit2_1->ButtonMemorizza);
    EXPECT_EQ(clienti.Modo(), TFormAnagrafica::Consultazione);
    // Boxes left alone on a new customer are saved as 0, not null, unlike the empty text fields.
    EXPECT_EQ(Salvato(codice), (QList<QStringList> {{"Verdi Srl", "<null>", "<null>", "<null>", "0", "<null>", "0", "1"}}));
}

} // namespace

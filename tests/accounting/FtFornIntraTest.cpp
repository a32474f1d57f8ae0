/*
 * Drives the form for a supplier's INTRA invoice through its own widgets and checks its labels,
 * its warnings and the rows it posts. Apri builds the form dated 10 March 2026, Tipo picks the
 * kind that fills the causals, and Compila enters a complete invoice for a test to spoil or
 * confirm. Dialogs are modal, so their answers are queued in ScriptedDialogs before the click that
 * opens them. A successful OK leaves three registrations, with causals 10, 11 and 12, and the
 * tests compare them with the tables.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

#include "IntraFixture.h"
#include "accounting/intra/FtFornIntra.h"
#include "accounting/journal/DataRegForm.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "session/EditData.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "ui_FtFornIntra.h"

namespace {

class FtFornIntraTest : public IntraTest {
protected:
    void SetUp() override
    {
        IntraTest::SetUp();
        modulo = std::make_shared<TDataModuleContabF>(hub);
    }
    void TearDown() override
    {
        // The form goes before the module it was built on, and both before the base session.
        form.reset();
        modulo.reset();
        IntraTest::TearDown();
    }
    TFtFornIntraForm& Apri()
    {
        form = std::make_unique<TFtFornIntraForm>(nullptr, QDate(2026, 3, 10), modulo);
        // Showing the form is needed for the label checks: Qt's isVisible is false for a child of
        // a window that is not shown, so a warning label could never be seen as visible.
        form->show();
        return *form;
    }
    // Dereferences the current form, so Apri must have run first. The result belongs to that form
    // and must not be kept across another Apri.
    Ui::FtFornIntraForm& U() { return *form->ui; }
    void Tipo(const QString& tipo)
    {
        // Qt emits a combo's activated signal for a user's choice, not for a change made by code,
        // so the select handler is called by hand.
        U().ComboTipoFattura->setCurrentText(tipo);
        form->ComboTipoFatturaSelect();
    }
    // The invoice of T 122 and I 100 from F1 on C1, entered as a user does.
    void Compila(const QString& tipo = "INTRA")
    {
        // The kind comes first because choosing it fills the causals and the VAT codes that OK
        // later asks for. The amounts are typed as key events to pass through the field's own key
        // handling, while the codes are set as text. Setting text moves no focus, so the two exit
        // handlers are called directly to decode them. The invoice leaves 122 - 100 = 22 of tax.
        Tipo(tipo);
        U().EditDataDocumento->setText("02/03/2026");
        U().EditNDocumento->setText("DE77");
        QTest::keyClicks(U().EditImporto, "122");
        QTest::keyClicks(U().EditImponibile, "100");
        U().EditCodiceFornitore->setText("F1");
        form->EditCodiceFornitoreExit();
        U().EditCodiceCliente->setText("C1");
        form->EditCodiceClienteExit();
    }
    std::shared_ptr<TDataModuleContabF> modulo;
    std::unique_ptr<TFtFornIntraForm> form;
};

TEST_F(FtFornIntraTest, OpensWithTheKindsAndCurrenciesAndAKindFillsItsCausals)
{
    Apri();
    EXPECT_EQ(form->windowTitle(), "Inserimento fattura fornitore INTRA - Utente: mario - Ditta: ACME");
    EXPECT_EQ(U().EditDataRegistrazione->text(), "10/03/2026");
    ASSERT_EQ(U().ComboTipoFattura->count(), 2);
    EXPECT_EQ(U().ComboTipoFattura->itemText(1), "INTRANC");
    // Index -1 means that no kind is chosen yet; OK refuses the form in that state.
    EXPECT_EQ(U().ComboTipoFattura->currentIndex(), -1);
    EXPECT_EQ(U().ComboDivisa->count(), 2);
    EXPECT_EQ(U().ComboDivisa->itemText(0), "");
    EXPECT_FALSE(U().LabelScadenzePresenti->isVisible());
    // The causal comes from the kind, so the Tab key is expected to pass this field by.
    EXPECT_FALSE(U().EditCausaleFtForn->focusPolicy() & Qt::TabFocus);
    SaveScreenshot(*form, "FtFornIntraForm");

    // A leftover VAT code is put in first to show that choosing a kind overwrites it: 4 must
    // become 22.
    U().EditCodIVAFornitore->setText("4");
    Tipo("INTRANC");
    EXPECT_EQ(U().EditFt_Nc->text(), "NOTA CRED.");
    EXPECT_EQ(U().EditCausaleFtForn->text(), "10");
    EXPECT_EQ(U().StaticCausaleFtForn->text(), "FT ACQ. INTRA");
    EXPECT_EQ(U().EditCodIVAFornitore->text(), "22");
    EXPECT_EQ(U().StaticAliquotaFornitore->text(), "22,00");
    EXPECT_EQ(U().EditTipoRegIVACli->text(), "V");
    EXPECT_EQ(U().EditNRegIVACli->text(), "1");
    EXPECT_EQ(U().StaticCausaleGiro->text(), "GIROCONTO INTRA");
    // The register counters agree with the registrations: no warning.
    EXPECT_FALSE(U().LabelAvvisoForn->isVisible());
    // Only the counter of register A is moved, so it no longer agrees with the registrations. The
    // kind has to be chosen again for the check to run, and then the supplier's warning appears
    // while the customer's stays hidden.
    CompanyExec("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=4 WHERE CODICE='A'");
    Tipo("INTRA");
    EXPECT_EQ(U().EditFt_Nc->text(), "FATTURA");
    EXPECT_TRUE(U().LabelAvvisoForn->isVisible());
    EXPECT_FALSE(U().LabelAvvisoCli->isVisible());

    // The first choice of the currency proposes the rate 1,1. Once the user has typed 1,2,
    // choosing the same currency again must leave that rate alone.
    U().ComboDivisa->setCurrentIndex(1);
    form->ComboDivisaSelect();
    EXPECT_EQ(U().EditCambio->text(), "1,1");
    U().EditCambio->setText("1,2");
    form->ComboDivisaSelect();
    EXPECT_EQ(U().EditCambio->text(), "1,2");
}

TEST_F(FtFornIntraTest, CodeFieldsDecodeCompleteAndWarn)
{
    // The stored codes carry leading zeros so that the short forms typed below have something to
    // be completed to. The SCADFOR row has the supplier, date and number of the invoice entered
    // later, which is what brings up the label of deadlines already present.
    CompanyExec("INSERT INTO FORNITO (CODICE, RAGSOC, CONTO) VALUES ('0012', 'DODICI', '04001000001')");
    CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('0000C1', 'SEI CIFRE', '01001000001')");
    CompanyExec("INSERT INTO SCADFOR (CODICEINTERNO, CODICEPERSONA, DATADOCUMENTO, NUMERODOCUMENTO) "
                "VALUES (-1, 'F1', '2026-03-02', 'DE77')");
    Apri();
    // A point typed as decimal separator turns into the comma that the form reads.
    QTest::keyClicks(U().EditImporto, "12.5");
    EXPECT_EQ(U().EditImporto->text(), "12,5");

    {
        // Enter completes the code and does not press OK.
        ScriptedDialogs nessuno;
        U().EditCodiceFornitore->setFocus();
        QTest::keyClicks(U().EditCodiceFornitore, "12");
        QTest::keyClick(U().EditCodiceFornitore, Qt::Key_Return);
        EXPECT_EQ(U().EditCodiceFornitore->text(), "0012");
        EXPECT_EQ(U().StaticFornitore->text(), "DODICI");
        EXPECT_TRUE(nessuno.Shown().isEmpty());
    }
    // With a width of 6, the two characters of C1 get four zeros in front and give 0000C1. The
    // supplier above reached four characters, 12 becoming 0012, before this setting was made, and
    // the setting is the customers' one.
    hub->SettaValoreTabX("CaratteriRiempimentoClienti", "6", false);
    U().EditCodiceCliente->setText("C1");
    QTest::keyClick(U().EditCodiceCliente, Qt::Key_Enter);
    EXPECT_EQ(U().EditCodiceCliente->text(), "0000C1");
    EXPECT_EQ(U().StaticCliente->text(), "SEI CIFRE");
    U().EditCodiceCliente->clear();

    U().EditDataDocumento->setText("02/03/2026");
    U().EditNDocumento->setText("DE77");
    // Date and number are already in place, so leaving the supplier field completes the match with
    // the stored deadline. The same exit also fills the supplier's account and, as the payment
    // field is empty, its payment 5.
    U().EditCodiceFornitore->setText("F1");
    form->EditCodiceFornitoreExit();
    EXPECT_EQ(U().StaticFornitore->text(), "LIEFERANT GMBH");
    EXPECT_EQ(U().StaticContoFornitore->text(), "04001000001");
    EXPECT_EQ(U().EditPagamentoFor->text(), "5");
    EXPECT_EQ(U().StaticPagamentoFor->text(), "BONIFICO 30-60");
    EXPECT_TRUE(U().LabelScadenzePresenti->isVisible());
    // The number becomes DE77X and matches no deadline. The label has to go while typing, since no
    // exit handler is called here.
    QTest::keyClicks(U().EditNDocumento, "X");
    EXPECT_FALSE(U().LabelScadenzePresenti->isVisible());
    // A document date that is not one is no check at all.
    U().EditDataDocumento->setText("31/02/2026");
    form->EditDataDocumentoExit();
    EXPECT_FALSE(U().LabelScadenzePresenti->isVisible());

    // Pairs a field with the handler that runs when it is left and the warning expected for a code
    // that cannot be found.
    struct Caso {
        QLineEdit* edit;
        std::function<void()> esci;
        const char* messaggio;
    };
    const Caso casi[] = {
        {U().EditCodiceFornitore, [this] { form->EditCodiceFornitoreExit(); }, "Attenzione: impostato codice fornitore non valido"},
        {U().EditCodiceCliente, [this] { form->EditCodiceClienteExit(); }, "Attenzione: impostato codice cliente non valido"},
        {U().EditPagamentoFor, [this] { form->EditPagamentoForExit(); }, "Attenzione: impostato codice pagamento fornitore non valido"},
        {U().EditPagamentoCli, [this] { form->EditPagamentoCliExit(); }, "Attenzione: impostato codice pagamento cliente non valido"},
        {U().EditCodIVAFornitore, [this] { form->EditCodIVAFornitoreExit(); }, "Attenzione: impostato codice IVA fornitore non valido"},
        {U().EditCodIVACliente, [this] { form->EditCodIVAClienteExit(); }, "Attenzione: impostato codice IVA cliente non valido"},
    };
    for (const Caso& caso : casi) {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(caso.messaggio, MessageKind::Warning);
        // The quote in the code would end an SQL string literal if it were put in unescaped, so
        // these cases cover the quoting of the lookups as well as the refusal. After the warning
        // the field must be empty, so an unknown code does not stay behind.
        caso.edit->setText("9'9");
        caso.esci();
        EXPECT_EQ(caso.edit->text(), "") << caso.messaggio;
    }
}

// The checks of OK in order: each case spoils one thing of a complete
// invoice and expects its warning and the field that takes the focus.
TEST_F(FtFornIntraTest, OkChecksInOrderWithTheirFocus)
{
    // Causal 13 has no VAT register and stops at the check of the VAT section. Causal 14 has
    // register V 1 and passes that check, but lacks the first account, so it reaches the next one.
    CompanyExec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (13, 'SENZA IVA')");
    CompanyExec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA) VALUES (14, 'SENZA CONTO 1', 'V', 1)");
    using Azione = std::function<void(Ui::FtFornIntraForm&)>;
    // Keeps a pointer to a member of the Ui class rather than a widget, because the form does not
    // exist yet when the table is built and is a new one for each case. The text is set without
    // the exit handler: that handler would empty an unknown code such as 99, and OK would then see
    // a missing code instead of an unknown one.
    const auto testo = [](auto campo, const char* valore) -> Azione {
        return [campo, valore](Ui::FtFornIntraForm& u) { (u.*campo)->setText(valore); };
    };
    // The statement runs after the form has been filled, so the warning can only come about if OK
    // reads suppliers, customers and causals from the database at the click.
    const auto db = [this](const char* guasta) -> Azione { return [this, guasta](Ui::FtFornIntraForm&) { CompanyExec(guasta); }; };
    using U_ = Ui::FtFornIntraForm;
    // One refusal of OK. A null ripara means the case touched only the form, which is thrown away,
    // and a null fuoco means the focus is not checked.
    struct Caso {
        Azione guasta;
        const char* ripara; // a statement that undoes a change of the database
        QString messaggio;
        const char* fuoco;
    };
    // A value is first tested as missing, then as malformed or unknown, then as incomplete: for
    // the supplier causal that is empty, 99 and 13. In the date case the registration of 1 March
    // comes one day before the document of 2 March, and the focus goes to the document date, not
    // to the registration date. The cases that change the database carry the statement that puts
    // the old value back.
    const QList<Caso> casi = {
        {[](U_& u) { u.ComboTipoFattura->setCurrentIndex(-1); }, nullptr, "Attenzione: impostare il tipo fattura", "ComboTipoFattura"},
        {testo(&U_::EditDataDocumento, ""), nullptr, "Attenzione: è necessario impostare la data documento", "EditDataDocumento"},
        {testo(&U_::EditDataDocumento, "31/02/2026"), nullptr, "Attenzione: è necessario impostare una data documento valida", "EditDataDocumento"},
        {testo(&U_::EditDataRegistrazione, ""), nullptr, "Attenzione: è necessario impostare la data registrazione", "EditDataRegistrazione"},
        {testo(&U_::EditDataRegistrazione, "3/x"), nullptr, "Attenzione: è necessario impostare una data registrazione valida", "EditDataRegistrazione"},
        {testo(&U_::EditDataRegistrazione, "01/03/2026"), nullptr, "Attenzione: la data registrazione non può essere antecedente alla data documento", "EditDataDocumento"},
        {testo(&U_::EditImporto, ""), nullptr, "Attenzione: è necessario impostare un importo", "EditImporto"},
        {testo(&U_::EditImporto, "12a"), nullptr, "Attenzione: impostare un importo valido", "EditImporto"},
        {testo(&U_::EditImponibile, ""), nullptr, "Attenzione: è necessario impostare un imponibile", "EditImponibile"},
        {testo(&U_::EditImponibile, "1,2,3"), nullptr, "Attenzione: è impostare un imponibile valido", "EditImponibile"},
        {testo(&U_::EditCambio, "uno"), nullptr, "Attenzione: impostare un cambio valido", "EditCambio"},
        {testo(&U_::EditCausaleFtForn, ""), nullptr, "Attenzione: manca la causale fornitore", nullptr},
        {testo(&U_::EditCausaleFtForn, "99"), nullptr, "Attenzione: la causale fornitore \"99\" non è codificata", nullptr},
        {testo(&U_::EditCausaleFtForn, "13"), nullptr, "Attenzione: la causale fornitore \"13\" ha la sezione IVA incompleta", nullptr},
        {testo(&U_::EditCausaleFtCli, ""), nullptr, "Attenzione: manca la causale cliente", nullptr},
        {testo(&U_::EditCausaleFtCli, "99"), nullptr, "Attenzione: la causale cliente \"99\" non è codificata", nullptr},
        {testo(&U_::EditCausaleFtCli, "13"), nullptr, "Attenzione: la causale cliente \"13\" ha la sezione IVA incompleta", nullptr},
        {testo(&U_::EditCausaleFtCli, "14"), nullptr, "Attenzione: la causale cliente \"14\" non ha il conto 1 (contro partite) configurato", nullptr},
        {testo(&U_::EditCausaleGiro, ""), nullptr, "Attenzione: manca la causale giro per la registrazione di giro conto", nullptr},
        {testo(&U_::EditCausaleGiro, "99"), nullptr, "Attenzione: la causale giro \"99\" per la registrazione di giro conto non è codificata", nullptr},
        {testo(&U_::EditCodiceFornitore, ""), nullptr, "E' necessario impostare il fornitore", "EditCodiceFornitore"},
        {testo(&U_::EditCodiceCliente, ""), nullptr, "Attenzione: è necessario impostare il codice cliente", "EditCodiceCliente"},
        {testo(&U_::EditCodIVAFornitore, ""), nullptr, "Attenzione: è necessario impostare il codice IVA (fornitore)", "EditCodIVAFornitore"},
        {testo(&U_::EditCodIVACliente, ""), nullptr, "Attenzione: è necessario impostare il codice IVA cliente", "EditCodIVACliente"},
        {testo(&U_::EditCodiceFornitore, "F'9"), nullptr, "Attenzione: il fornitore \"F'9\" non è codificato", nullptr},
        {testo(&U_::EditCodiceCliente, "C9"), nullptr, "Attenzione: il cliente \"C9\" non è codificato", nullptr},
        {db("UPDATE FORNITO SET CONTROPARTITAABITUALE=NULL"), "UPDATE FORNITO SET CONTROPARTITAABITUALE='06001000001'",
            "Attenzione: la causale fornitore \"10\" prevede la movimentazione della contropartita ma il fornitore \"F1\" non ce l'ha", nullptr},
        {db("UPDATE CLIENTI SET CONTROPARTITAABITUALE=NULL"), "UPDATE CLIENTI SET CONTROPARTITAABITUALE='05001000001'",
            "Attenzione: la causale cliente \"11\" prevede la movimentazione della contropartita ma il cliente \"C1\" non ce l'ha", nullptr},
        {db("UPDATE FORNITO SET CONTO='09000000001'"), "UPDATE FORNITO SET CONTO='04001000001'",
            "Attenzione: il conto \"09000000001\" del fornitore non è codificato nel piano dei conti", nullptr},
        {db("UPDATE FORNITO SET CONTROPARTITAABITUALE='09000000002'"), "UPDATE FORNITO SET CONTROPARTITAABITUALE='06001000001'",
            "Attenzione: la contropartita \"09000000002\" del fornitore non è codificata nel piano dei conti", nullptr},
        {db("UPDATE CLIENTI SET CONTO='09000000003'"), "UPDATE CLIENTI SET CONTO='01001000001'",
            "Attenzione: il conto \"09000000003\" del cliente non è codificato nel piano dei conti", nullptr},
        {db("UPDATE CLIENTI SET CONTROPARTITAABITUALE='09000000004'"), "UPDATE CLIENTI SET CONTROPARTITAABITUALE='05001000001'",
            "Attenzione: la contropartita \"09000000004\" del cliente non è codificata nel piano dei conti", nullptr},
        {db("UPDATE CAUSALI SET CONTO1='09000000005' WHERE CODICE=11"), "UPDATE CAUSALI SET CONTO1='05002000001' WHERE CODICE=11",
            "Attenzione: il conto \"09000000005\" della causale cliente non è codificato nel piano dei conti", nullptr},
        {testo(&U_::EditCodIVAFornitore, "99"), nullptr, "Attenzione: il codice IVA fornitore \"99\" impostato non è codificato", "EditCodIVAFornitore"},
        {testo(&U_::EditCodIVACliente, "x"), nullptr, "Attenzione: il codice IVA cliente \"x\" impostato non è codificato", "EditCodIVACliente"},
        {testo(&U_::EditPagamentoFor, "99"), nullptr, "Attenzione: il pagamento fornitore \"99\" impostato non è codificato", "EditPagamentoFor"},
        {testo(&U_::EditPagamentoCli, "99"), nullptr, "Attenzione: il pagamento cliente \"99\" impostato non è codificato", "EditPagamentoCli"},
    };
    // Fixes the length of the table, so adding or removing a case means changing this number too.
    ASSERT_EQ(casi.size(), 37);
    for (int i = 0; i < casi.size(); ++i) {
        const Caso& caso = casi[i];
        // Failures are reported with the case number, counted from 1.
        SCOPED_TRACE(i + 1);
        // A new form for each case keeps the spoiled fields from reaching the next one. The
        // database is shared by all cases, so its changes need ripara below.
        Apri();
        Compila();
        caso.guasta(U());
        // Focus is parked on a button that no case expects, so a field that has it afterwards got
        // it from the check and not from the filling.
        U().ButtonCancel->setFocus();
        {
            ScriptedDialogs dialogs;
            dialogs.ExpectMessage(caso.messaggio, MessageKind::Warning);
            QTest::mouseClick(U().ButtonOk, Qt::LeftButton);
        }
        if (caso.fuoco) {
            // Asks the form for its own focus child, which Qt remembers even while the window is
            // not active.
            EXPECT_EQ(form->focusWidget() ? form->focusWidget()->objectName() : QString(), caso.fuoco);
        }
        EXPECT_NE(form->result(), QDialog::Accepted);
        // Has to run before the next case, which would otherwise stop at this one's warning
        // instead of its own.
        if (caso.ripara)
            CompanyExec(caso.ripara);
    }
    // None of the refused invoices may have left even a first registration.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM PNOTA"), 0);

    // With every check passed, the three registrations.
    Apri();
    // This time the credit note kind is used with a foreign currency, so the rate must reach the
    // journal too.
    Compila("INTRANC");
    U().ComboDivisa->setCurrentIndex(1);
    form->ComboDivisaSelect();
    QTest::mouseClick(U().ButtonOk, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The result is the code of the first registration; the three are numbered 100, 101 and 102.
    EXPECT_EQ(form->Risultato(), "100");
    // Currency 2 and its rate go on all three registrations. The payments differ: 5 from the
    // supplier, 6 from the customer and none on the giro.
    EXPECT_EQ(Righe("SELECT CAUSALE, DIVISA, CAMBIO, PAGAMENTO FROM PNOTA ORDER BY CODICEINTERNO"),
        QList<QStringList>({{"10", "2", "1,1", "5"}, {"11", "2", "1,1", "6"}, {"12", "2", "1,1", "<null>"}}));
    // The giro of this credit note opens with the tax alone, 122 - 100 = 22, on the supplier's
    // account in A.
    EXPECT_EQ(Linee(102).first(), "04001000001 A 22");
}

// OK after a failure in the middle of the posting: the form stays open
// with its inputs, and OK again completes the invoice without posting
// anything twice.
TEST_F(FtFornIntraTest, OkAgainAfterAFailureCompletesWithoutPostingTwice)
{
    Apri();
    Compila();
    // The error expected below is that of the giro, the last of the three registrations, so the
    // failure comes when the supplier's and the customer's have already had their turn.
    Guasto(12);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Errore interno durante il salvataggio della registrazione giro conto:", MessageKind::Error);
        QTest::mouseClick(U().ButtonOk, Qt::LeftButton);
    }
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(U().EditImporto->text(), "122");
    Ripara();
    // The same form object is used again, not a new one: it has to go on from what the first
    // attempt achieved.
    QTest::mouseClick(U().ButtonOk, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // Joins the causals into one string in posting order, so a registration repeated by the second
    // OK would show up as an extra 10 or 11.
    EXPECT_EQ(Valore("SELECT LIST(CAUSALE) FROM (SELECT CAUSALE FROM PNOTA ORDER BY CODICEINTERNO)"), "10,11,12");
    // The supplier's payment is BONIFICO 30-60 and gives two deadlines; a second posting of the
    // supplier's invoice would make four.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM SCADFOR"), 2);
}

TEST_F(FtFornIntraTest, TheRegistrationDateDialogReRunsTheProtocolWarnings)
{
    Apri();
    Tipo("INTRA");
    EXPECT_FALSE(U().LabelAvvisoForn->isVisible());
    // Without a WHERE the change hits both registers, so both warnings are due. They must not show
    // before the date is confirmed, since nothing has run the check again.
    CompanyExec("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=3");
    ScriptedDialogs dialogs;
    // The handler runs inside the click on ButtonDataRegistro, which does not return until the
    // dialog ends. The first OK has an empty date and must leave the dialog open after its
    // warning, and the second gives a valid date that closes it.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& data = static_cast<TDataRegForm&>(dialog);
        EXPECT_EQ(data.EditDataRegistrazione->text(), "10/03/2026");
        data.EditDataRegistrazione->setText("");
        data.ButtonOkClick();
        data.EditDataRegistrazione->setText("11/03/2026");
        data.ButtonOkClick();
        return data.result();
    });
    dialogs.ExpectMessage("Inserire una data registrazione", MessageKind::Warning);
    QTest::mouseClick(U().ButtonDataRegistro, Qt::LeftButton);
    EXPECT_EQ(U().EditDataRegistrazione->text(), "11/03/2026");
    // The kind is not chosen again here, so the warnings come from the new date alone.
    EXPECT_TRUE(U().LabelAvvisoForn->isVisible());
    EXPECT_TRUE(U().LabelAvvisoCli->isVisible());

    // Under the date lock the lock's own date is refused; a cancel leaves
    // the date as it was.
    hub->SettaValoreTabX("AbilitaBloccoData", "1", false);
    hub->SettaValoreTabX("DataLimiteBlocco", "12/03/2026", false);
    dialogs.HandleModal([](QDialog& dialog) {
        auto& data = static_cast<TDataRegForm&>(dialog);
        // Tries exactly the limit date. OK is refused, so the result handed back is not an
        // acceptance and the form keeps 11/03/2026.
        data.EditDataRegistrazione->setText("12/03/2026");
        data.ButtonOkClick();
        return data.result();
    });
    dialogs.ExpectMessage("Attenzione: la registrazione presenta una data precedente alla data blocco 03/12/2026",
        MessageKind::Warning);
    QTest::mouseClick(U().ButtonDataRegistro, Qt::LeftButton);
    EXPECT_EQ(U().EditDataRegistrazione->text(), "11/03/2026");
}

// "&3.Edit": the supplier form chooses the supplier, whose payment fills
// an empty payment field; a code that does not exist is said and the form
// opens all the same.
TEST_F(FtFornIntraTest, TheSupplierFormChoosesTheSupplier)
{
    Apri();
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        auto& fornitori = static_cast<TFornitoForm&>(dialog);
        // Stands in for the user: moves the supplier form to F1 and presses its return button,
        // which closes it with that supplier chosen. The invoice form then decodes the code
        // without its exit handler being called.
        EXPECT_TRUE(fornitori.Posiziona("F1"));
        QTest::mouseClick(fornitori.FrameFornitoButtonEdit1_1->ButtonRitorna, Qt::LeftButton);
        return fornitori.result();
    });
    QTest::mouseClick(U().ButtonEditaFor, Qt::LeftButton);
    EXPECT_EQ(U().EditCodiceFornitore->text(), "F1");
    EXPECT_EQ(U().StaticFornitore->text(), "LIEFERANT GMBH");
    EXPECT_EQ(U().EditPagamentoFor->text(), "5");
    EXPECT_EQ(U().StaticPagamentoFor->text(), "BONIFICO 30-60");

    // The text is set without leaving the field, so the unknown code is still there when the
    // button is pressed.
    U().EditCodiceFornitore->setText("ZZ");
    dialogs.ExpectMessage("Attenzione: codice fornitore inesistente", MessageKind::Warning);
    // Leaving the supplier form without a choice must not touch the code field, so ZZ stays.
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    QTest::mouseClick(U().ButtonEditaFor, Qt::LeftButton);
    EXPECT_EQ(U().EditCodiceFornitore->text(), "ZZ");
}

} // namespace

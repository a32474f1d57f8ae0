/*
 * Exercises the ledger of one account as the journal form shows it: loading, totals, row
 * selection, keys, the account chooser, printing and exporting, and the search page beside it. The
 * fixture fills a small company database, Open builds and shows the form on the inherited hub,
 * Periodo types the filter, and CaricaPartitario then reads the ledger into the grid and the total
 * fields. Open has to come first, because the other helpers go through the form it creates. Modal
 * windows and messages are scripted with ScriptedDialogs before the action that raises them, and
 * the checks inside a handler run while that action is still in progress. The print tests reuse
 * the same data through a derived fixture, which also reads back the exported workbook.
 */
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "accounting/journal/FramePartitaRicerche.h"
#include "accounting/journal/PartitaEdit1.h"
#include "accounting/journal/PartitaForm.h"
#include "accounting/journal/PartitarioGen.h"
#include "accounting/journal/StPart.h"
#include "dataservices/ContabSessione.h"
#include "dataservices/StampaPartitario.h"
#include "framework/RIVAvod.h"
#include "framework/RRIVAvod.h"
#include "framework/ReportTestSupport.h"
#include "session/EditData.h"
#include "support/BuildLayout.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/Tastiera.h"
#include "buildfolders/BuildFolders.h"

namespace {

// A customer's account with two sales of 2025 and a collection, and one
// sale of 2024 before the ledger's period.
class PartitarioFormTest : public ContabSessioneTest {
protected:
    // Loads the data on which the amounts, row numbers and codes in the tests depend. An extra row
    // here changes the expected totals and selections below.
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        // The form under test is built from hub and not from this inherited module, so the module
        // is released before the rows are written.
        module.reset();
        // Accounts, causals and the customer go in first, then the four registrations, then their
        // lines, so that a row refers to rows already there. The lines of a registration balance:
        // 500, 1000, 50 and 300 on both sides. The doubled quote in Dell''anno is SQL escaping, so
        // registration 1 holds a plain apostrophe, which matters to the search test.
        for (const char* sql : {
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04001000001', 3, 'Crediti v/clienti')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('07001000005', 3, 'Ricavi vendite')",
                 "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('01001000001', 3, 'Cassa')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (10, 'Fattura di vendita')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (20, 'Incasso')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C1', 'Rossi S.p.A.', '04001000001')",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, NDOCUMENTO, NPROTOCOLLO,"
                 " CODICECLIENTE, DESCRIZIONESUPPLEMENTARE) VALUES (1, '2024-12-20', 1, 10, '9', 3, 'C1', 'Dell''anno')",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, NDOCUMENTO, NPROTOCOLLO,"
                 " CODICECLIENTE) VALUES (2, '2025-01-10', 1, 10, '15', 12, 'C1')",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, NDOCUMENTO, CODICECLIENTE)"
                 " VALUES (3, '2025-01-12', 1, 10, '16', 'C1')",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE) VALUES (4, '2025-01-15', 1, 20)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (1, 1, '04001000001', 'D', 500)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (1, 2, '07001000005', 'A', 500)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (2, 1, '04001000001', 'D', 1000)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (2, 2, '07001000005', 'A', 1000)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (3, 1, '04001000001', 'D', 50)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (3, 2, '07001000005', 'A', 50)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (4, 1, '01001000001', 'D', 300)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (4, 2, '04001000001', 'A', 300)",
             })
            CompanyExec(sql);
    }
    // The form was built on the hub of the base fixture, so it is destroyed before the base takes
    // its own state down.
    void TearDown() override
    {
        form.reset();
        ContabSessioneTest::TearDown();
    }
    // Replaces any earlier form and returns a reference that stays valid until form is reset or
    // Open is called again.
    TPartitaForm& Open()
    {
        form = std::make_unique<TPartitaForm>(nullptr, hub);
        form->show();
        return *form;
    }
    // Fills in the filter without loading anything: the caller runs CaricaPartitario afterwards,
    // or leaves the ledger stale on purpose, as the print test does with the same fields. An empty
    // text leaves that end of the period open.
    void Periodo(const QString& inizio, const QString& fine, bool totali)
    {
        form->Pagina1_Partitari_EditDataInizio->setText(inizio);
        form->Pagina1_Partitari_EditDataFine->setText(fine);
        form->Pagina1_Partitari_CheckTotInizioAnno->setChecked(totali);
    }
    // Text of the active selection, one condition after another, each closed by a semicolon, as in
    // "CODICEINTERNO=3;".
    QString Selezione() { return form->EditSelezione->text(); }

    // Owns the form; the tests hold plain references into it and its frames.
    std::unique_ptr<TPartitaForm> form;
};

// Debit 1050 (with the 500 carried from 2024: 1550) and credit 300: the
// balance goes to the column the setting names; equal totals show none.
TEST_F(PartitarioFormTest, TheLedgerShowsItsTotalsWithTheBalanceInTheColumnTheSettingChooses)
{
    // One load of the customer's account: the value of the column setting, whether the opening row
    // is asked for, and the three texts that depend on them. The credit total is 300 in all cases
    // and so is not a field.
    struct Caso {
        const char* colonna;
        bool totali;
        const char* dare;
        const char* saldoDare;
        const char* saldoAvere;
    };
    // Amounts are compared as shown, padded on the left to 14 characters. The balances are 1050 -
    // 300 = 750 and, with the opening row, 1550 - 300 = 1250. Setting "1" puts this debit balance
    // under Dare and "0" under Avere, with the other field empty.
    const Caso casi[] = {{"1", false, "      1.050,00", "        750,00", ""},
        {"0", false, "      1.050,00", "", "        750,00"}, {"1", true, "      1.550,00", "      1.250,00", ""}};
    TPartitaForm& partita = Open();
    // The same form serves all cases, so a load must also clear what the one before it left: the
    // second case expects an empty Dare balance where the first had written 750,00.
    for (const Caso& caso : casi) {
        SCOPED_TRACE(std::string(caso.colonna) + (caso.totali ? " with opening row" : ""));
        hub->SettaValoreTabX("ColonnaRiportoSaldo", caso.colonna, false);
        Periodo("01/01/2025", "", caso.totali);
        ASSERT_TRUE(partita.CaricaPartitario("04001000001"));
        // Mode 1 of the first page is the ledger and mode 0 the list of registrations; the
        // notebook index moves with it.
        EXPECT_EQ(partita.ModalitaPagina1(), 1);
        EXPECT_EQ(partita.Pagina1_NotebookGrid->currentIndex(), 1);
        EXPECT_EQ(partita.Pagina1_Partitari_LabelConto->text(), "04001000001 Crediti v/clienti");
        // Stays at three even with the opening row, which is a row of the query but not a
        // movement.
        EXPECT_EQ(partita.Pagina1_Partitari_LabelTotMov->text(), "3 mov.");
        EXPECT_EQ(partita.Pagina1_Partitari_EditTotDare->text(), caso.dare);
        EXPECT_EQ(partita.Pagina1_Partitari_EditTotAvere->text(), "        300,00");
        EXPECT_EQ(partita.Pagina1_Partitari_EditSaldoDare->text(), caso.saldoDare);
        EXPECT_EQ(partita.Pagina1_Partitari_EditSaldoAvere->text(), caso.saldoAvere);
        // The 1000 is a penalty for rows still to be fetched: three known rows with more to come
        // would give 1003 and fail, so the check passes only on a complete count.
        EXPECT_EQ(partita.QueryPartitario.RowsKnown() + (partita.QueryPartitario.AllRowsKnown() ? 0 : 1000), caso.totali ? 4 : 3);
        EXPECT_TRUE(partita.FramePartitaEdit1_1->ButtonRicerche->isHidden());
        EXPECT_FALSE(partita.ButtonAnnullaSelez->isEnabled());
    }
    // The progressive balance whole in view beside the amounts at the form's size.
    TRIVAvod& griglia = *partita.GridPartitario;
    int saldo = 0;
    // The column is looked up by field name, so its position in the grid may change. If no column
    // has that name the loop ends at ColumnCount, and the assertion after it stops the test before
    // the index is used.
    while (saldo < griglia.ColumnCount() && griglia.ColumnFieldName(saldo) != "SALDOPROG")
        ++saldo;
    ASSERT_LT(saldo, griglia.ColumnCount());
    // Left edge plus width is the right edge of the column, which must fall within the viewport
    // for the balance to be readable without scrolling.
    EXPECT_LE(griglia.columnViewportPosition(saldo) + griglia.columnWidth(saldo), griglia.viewport()->width());
    SaveScreenshot(partita, "PartitaForm_Partitario");

    // The revenue account squares over the whole journal: no balance.
    CompanyExec("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE) VALUES (5, '2025-02-01', 1, 20)");
    // Revenue has credits of 500 + 1000 + 50 = 1550, so one debit of 1550 brings it level.
    // Registration 5 gets just this line, since the test reads no other account after it.
    CompanyExec("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (5, 1, '07001000005', 'D', 1550)");
    // The period is cleared so that the sale of 2024 counts too; from 01/01/2025 the credits would
    // be 1050 and the account would not square.
    Periodo("", "", false);
    ASSERT_TRUE(partita.CaricaPartitario("07001000005"));
    EXPECT_EQ(partita.Pagina1_Partitari_EditSaldoDare->text(), "");
    EXPECT_EQ(partita.Pagina1_Partitari_EditSaldoAvere->text(), "");
}

// A load that fails reports why, returns false and leaves the form on the list of registrations.
// The messages are scripted one at a time, just before the load that raises them.
TEST_F(PartitarioFormTest, NoMovementsOrAWrongDateKeepTheRegistrations)
{
    TPartitaForm& partita = Open();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Non è stato individuato nessun movimento da mostrare nel partitario", MessageKind::Warning);
    // This period starts after the last registration. The opening totals are asked for as well,
    // which shows that earlier amounts alone do not make a ledger.
    Periodo("01/01/2026", "", true);
    EXPECT_FALSE(partita.CaricaPartitario("04001000001"));
    EXPECT_EQ(partita.Pagina1_NotebookGrid->currentIndex(), 0);
    dialogs.ExpectMessage("La data inizio nel filtro partitario non è corretta", MessageKind::Error);
    // The text has the form of a date but names a day that does not exist, so checking the pattern
    // alone would let it through.
    Periodo("31/02/2025", "", false);
    EXPECT_FALSE(partita.CaricaPartitario("04001000001"));
    dialogs.ExpectMessage("La data fine nel filtro partitario non è corretta", MessageKind::Error);
    // The empty start is accepted, and the message names the end date as the wrong one.
    Periodo("", "99/99", false);
    EXPECT_FALSE(partita.CaricaPartitario("04001000001"));
    EXPECT_EQ(partita.ModalitaPagina1(), 0);
}

// Moving on the ledger shows the row's registration a moment later; "Torna
// a reg." goes back to the registrations on it.
TEST_F(PartitarioFormTest, TheViewFollowsTheLedgerRowAndReturnsToTheRegistrations)
{
    TPartitaForm& partita = Open();
    Periodo("", "", false);
    ASSERT_TRUE(partita.CaricaPartitario("04001000001"));
    // Rows count from 0 and follow the registrations by date here, so row 2 is the third one.
    partita.GridPartitario->selectRow(2); // registration 3
    EXPECT_TRUE(partita.Pagina1_Partitari_Timer->isActive());
    // Selecting a row starts the timer, and the view is updated when it has run out. The wait ends
    // as soon as the timer stops; 30000 ms is just the limit for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !partita.Pagina1_Partitari_Timer->isActive(); }, 30000));
    EXPECT_EQ(Selezione(), "CODICEINTERNO=3;");
    EXPECT_EQ(partita.QueryPNota.FieldText("CODICEINTERNO"), "3");
    // The return button is clicked without waiting for the timer. The view last showed
    // registration 3, so the form must take the current row, registration 2, rather than what the
    // view still holds.
    partita.GridPartitario->selectRow(1);
    QTest::mouseClick(partita.Pagina1_Partitari_ButtonTornaAReg, Qt::LeftButton);
    EXPECT_EQ(partita.ModalitaPagina1(), 0);
    EXPECT_EQ(Selezione(), "CODICEINTERNO=2;");
    // The search button and the button that drops the selection, hidden and disabled while the
    // ledger is open, are back once the registrations are shown.
    EXPECT_FALSE(partita.FramePartitaEdit1_1->ButtonRicerche->isHidden());
    EXPECT_TRUE(partita.ButtonAnnullaSelez->isEnabled());

    // F8 on the view frame: the ledger of the selected line's account.
    partita.FramePartitaEdit1_1->CompletaDecodifiche();
    // Row 1 is the second line of registration 2, on the revenue account, so F8 must lead to
    // another account than the customer's from which the view came.
    partita.FramePartitaEdit1_1->GridMovimenti1->selectRow(1);
    PremiDa(partita.FramePartitaEdit1_1->GridMovimenti1, Qt::Key_F8);
    EXPECT_EQ(partita.ModalitaPagina1(), 1);
    EXPECT_EQ(partita.Pagina1_Partitari_LabelConto->text(), "07001000005 Ricavi vendite");
}

// The form's keys from the ledger's date field, where a user types the
// period: each one does its work as from the view frame.
TEST_F(PartitarioFormTest, TheFormKeysWorkFromTheLedgerDateField)
{
    TPartitaForm& partita = Open();
    Periodo("", "", false);
    ASSERT_TRUE(partita.CaricaPartitario("04001000001"));
    partita.GridPartitario->selectRow(1); // registration 2
    // The view must have reached registration 2 before its lines are used, otherwise the row
    // chosen below could belong to another registration.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !partita.Pagina1_Partitari_Timer->isActive(); }, 30000));
    TPartitaEdit1Frame& vista = *partita.FramePartitaEdit1_1;
    vista.CompletaDecodifiche();
    vista.GridMovimenti1->selectRow(1);
    // The keys go to this line edit and not to the frame, so they work only if the form picks them
    // up while a text field has the focus.
    TEditData* data = partita.Pagina1_Partitari_EditDataInizio;

    PremiDa(data, Qt::Key_F7);
    // F7 works on the account of the line selected in the view, not on the ledger shown: 500 +
    // 1000 + 50 = 1550 of revenue, where the customer's account would give 1250.
    EXPECT_EQ(vista.ButtonCalcolaSaldo->text(), "F7 Calc. saldo (1.550,00 in D)");
    PremiDa(data, Qt::Key_F8);
    EXPECT_EQ(partita.Pagina1_Partitari_LabelConto->text(), "07001000005 Ricavi vendite");

    // Keys that open a modal window, paired with the title by which the window is recognised.
    const struct {
        Qt::Key tasto;
        const char* finestra;
    } dialoghi[] = {
        {Qt::Key_F10, "Partitario - Utente: mario - Ditta: ACME"},
        {Qt::Key_F11, "Gestione pagamento fornitori - Utente: mario - Ditta: ACME"},
        {Qt::Key_F12, "Gestione incasso clienti - Utente: mario - Ditta: ACME"},
    };
    for (const auto& [tasto, finestra] : dialoghi) {
        SCOPED_TRACE(finestra);
        ScriptedDialogs dialogs;
        // Starts empty on each pass, so a key that opens nothing fails the comparison below
        // instead of matching the title of the pass before.
        QString aperta;
        // Notes the title and rejects the window, so nothing is chosen and the form is ready for
        // the next key.
        dialogs.HandleModal([&aperta](QDialog& dialog) {
            aperta = dialog.windowTitle();
            return int(QDialog::Rejected);
        });
        PremiDa(data, tasto);
        EXPECT_EQ(aperta, finestra);
    }

}

// The chooser lists the chart by code and description (an apostrophe
// looked for as typed and as stored); its period goes to the ledger page.
TEST_F(PartitarioFormTest, TheChooserPicksTheAccountAndThePeriod)
{
    CompanyExec("INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('05001000001', 3, 'Debiti d´imposta')");
    // Must be stored before the chooser opens, which shows it as its proposed start date.
    hub->SettaValoreTabX("DataInizioPartitarioDefault", "01/01/2025", false);
    TPartitaForm& partita = Open();
    ScriptedDialogs dialogs;
    // Runs inside the chooser opened by the click further down; the checks after that click see
    // the form once the chooser has closed.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& scelta = static_cast<TPartitarioGenForm&>(dialog);
        EXPECT_EQ(scelta.windowTitle(), "Partitario - Utente: mario - Ditta: ACME");
        EXPECT_EQ(scelta.EditDataInizio->text(), "01/01/2025");
        scelta.EditDescrizione->setText("d'imp");
        // The list follows the typed text through this timer. Stopping it and opening the query by
        // hand makes the check independent of the delay.
        scelta.TimerPConti->stop();
        scelta.QueryPConti.Open();
        // Asks for more rows than are expected, so a count of 1 means a single match and not
        // merely a single row fetched.
        scelta.QueryPConti.FetchMore(10);
        EXPECT_EQ(scelta.QueryPConti.RowsKnown(), 1);
        EXPECT_EQ(scelta.QueryPConti.FieldText("CODICE"), "05001000001");
        scelta.EditDescrizione->clear();
        // A code may be typed in short form with dots. Its parts are padded with zeros to 2, 3 and
        // 6 digits: 4 gives 04, 1 gives 001 and 1 gives 000001, together 04001000001. The
        // description is then filled in from the chart.
        scelta.EditCodice->setText("4.1.1");
        scelta.EditCodiceInvio(true);
        EXPECT_EQ(scelta.EditCodice->text(), "04001000001");
        EXPECT_EQ(scelta.EditDescrizione->text(), "Crediti v/clienti");
        scelta.CheckTotInizioAnno->setChecked(true);
        // As the user sees it once the list has followed the typed code.
        EXPECT_TRUE(QTest::qWaitFor([&] { return scelta.QueryPConti.Active() && scelta.QueryPConti.RowsKnown() > 0; }, 30000));
        SaveScreenshot(scelta, "TPartitarioGenForm");
        scelta.ButtonOk->click();
        // Returns the result set by the click on OK, so the caller sees the chooser's own outcome
        // and not one forced by the test.
        return scelta.result();
    });
    partita.FramePartitaEdit1_1ButtonMovimenti1_PartitarioGenClick();
    EXPECT_EQ(partita.ModalitaPagina1(), 1);
    EXPECT_EQ(partita.Pagina1_Partitari_EditDataInizio->text(), "01/01/2025");
    EXPECT_TRUE(partita.Pagina1_Partitari_CheckTotInizioAnno->isChecked());
    // The opening row comes first, which shows that the check box set in the chooser reached the
    // load and not just the ledger page.
    EXPECT_EQ(partita.QueryPartitario.FieldText("DESCRIZIONEOPERAZIONE"), "Totali iniziali");
}

// The chooser narrowed to one account by its description keeps it when its
// grid's search is dropped, whichever way the user drops it: the grid sets
// its statement again, and the chooser binds its own values at that
// opening too.
TEST_F(PartitarioFormTest, TheChoosersFilterStaysWhenTheGridsSearchIsDropped)
{
    // Types into the search box key by key, as a user does, so the dialog reacts to each
    // character.
    const auto ricerca = [](TRRIVAvodForm& form, const char* testo) { QTest::keyClicks(form.EditStringa, testo); };
    // One way of dropping the grid's search. An empty dopo means the search was already dropped
    // inside the dialog, so there is nothing left to do on the grid.
    struct Caso {
        const char* nome;
        std::function<int(TRRIVAvodForm&)> cerca; // in the search dialog
        std::function<void(TRIVAvod&)> dopo;      // on the grid, the dialog closed
    };
    const Caso casi[] = {
        {"Escape in the search box",
            [&](TRRIVAvodForm& form) {
                // The digit 9 appears in none of the accounts added by the fixture, so the search
                // has no match among them when Escape abandons it.
                ricerca(form, "9");
                QTest::keyClick(form.EditStringa, Qt::Key_Escape);
                return form.result();
            },
            {}},
        {"F6 after a search kept",
            [&](TRRIVAvodForm& form) {
                // 01 occurs in 01001000001, so the account stays listed while the search is kept
                // and can be checked before F6 drops it.
                ricerca(form, "01");
                QTest::keyClick(form.EditStringa, Qt::Key_Return);
                return form.result();
            },
            [](TRIVAvod& griglia) { QTest::keyClick(&griglia, Qt::Key_F6); }},
        {"the popup's item after a search kept",
            [&](TRRIVAvodForm& form) {
                ricerca(form, "01");
                QTest::keyClick(form.EditStringa, Qt::Key_Return);
                return form.result();
            },
            [](TRIVAvod& griglia) {
                // The menu is not really opened, so the signal it would send is emitted by hand
                // before its items are read; the item is then found by its text.
                emit griglia.PopupMenu()->aboutToShow();
                for (QAction* voce : griglia.PopupMenu()->actions())
                    if (voce->text() == "Annulla ricerca")
                        voce->trigger();
            }},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // A fresh chooser with its own data module for each case, so neither a search nor a
        // description is left over from the one before.
        TPartitarioGenForm scelta(nullptr, std::make_shared<TDataModuleContabF>(hub));
        scelta.show();
        TRIVAvod& griglia = *scelta.GridPConti;
        QTest::keyClicks(scelta.EditDescrizione, "Cassa");
        // Codes now listed, read from the query for as many rows as the grid has. A closed query
        // gives an empty list, so the wait below simply goes on while the query is being reopened.
        const auto conti = [&] {
            QStringList codici;
            for (int riga = 0; scelta.QueryPConti.Active() && riga < griglia.model()->rowCount(); ++riga)
                codici << scelta.QueryPConti.Value(riga, scelta.QueryPConti.FieldIndex("CODICE")).toString();
            return codici;
        };
        // The typed description takes effect with a delay. Searching earlier would start from a
        // list not yet narrowed to Cassa.
        ASSERT_TRUE(QTest::qWaitFor([&] { return conti() == QStringList {"01001000001"}; }, 30000));
        ScriptedDialogs dialogs;
        // The cast to a reference throws if some other dialog turns up, so the case cannot go on
        // with the wrong window.
        dialogs.HandleModal([&](QDialog& dialog) { return caso.cerca(dynamic_cast<TRRIVAvodForm&>(dialog)); });
        griglia.setFocus();
        // The search dialog is modal: this call returns after the handler has closed it, and what
        // follows acts on the grid alone.
        QTest::keyClick(&griglia, Qt::Key_F5);
        if (caso.dopo) {
            EXPECT_EQ(conti(), QStringList {"01001000001"}) << "the search found it";
            caso.dopo(griglia);
        }
        EXPECT_EQ(scelta.EditDescrizione->text(), "Cassa");
        // Had the grid set its statement again without the chooser's value bound, the list would
        // no longer be just this account, even with the description still in its field.
        EXPECT_EQ(conti(), QStringList {"01001000001"});
        EXPECT_EQ(griglia.model()->rowCount(), 1);
    }
}

// The print asks to recompute after the period changed; the options dialog
// prints the rows of the work table to PDF and exports them as text and as
// a workbook, keeping the user's options.
class StPartFormTest : public PartitarioFormTest {
protected:
    // An .xlsx workbook is a ZIP archive of XML parts. Python's zipfile module writes the named
    // part to standard output; both names travel as arguments, so they need no quoting inside the
    // script.
    QString WorkbookPart(const QString& workbook, const QString& part)
    {
        QProcess python;
        python.start("/usr/bin/python3",
            {"-c", "import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                workbook, part});
        // These are EXPECT checks because gtest's fatal assertions can be used only in functions
        // that return void.
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return QString::fromUtf8(python.readAllStandardOutput());
    }
};

TEST_F(StPartFormTest, PrintAfterAChangedPeriodAsksToRecompute)
{
    TPartitaForm& partita = Open();
    Periodo("01/01/2025", "31/01/2025", false);
    ASSERT_TRUE(partita.CaricaPartitario("04001000001"));
    ScriptedDialogs dialogs;
    // Declining must leave the loaded ledger alone. Up to 11/01/2025 there would be one movement,
    // the sale of 10/01, so the three still shown prove that nothing was reloaded.
    dialogs.AnswerConfirm(false, "Sono cambiate le opzioni di visualizzazione");
    partita.Pagina1_Partitari_EditDataFine->setText("11/01/2025");
    partita.Pagina1_Partitari_ButtonStampaClick();
    EXPECT_EQ(partita.Pagina1_Partitari_LabelTotMov->text(), "3 mov.");
    dialogs.AnswerConfirm(false, "Sono cambiate le opzioni di visualizzazione");
    // The end date goes back to the loaded one, which leaves the check box as the sole difference:
    // it has to raise the question by itself.
    partita.Pagina1_Partitari_EditDataFine->setText("31/01/2025");
    partita.Pagina1_Partitari_CheckTotInizioAnno->setChecked(true);
    partita.Pagina1_Partitari_ButtonStampaClick();
    dialogs.AnswerConfirm(true, "Sono cambiate le opzioni di visualizzazione");
    // Accepting reloads the ledger and goes on to the options window. The window is rejected, as
    // the opening row checked at the end already proves the reload.
    dialogs.HandleModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "StPartForm");
        return int(QDialog::Rejected);
    });
    partita.Pagina1_Partitari_ButtonStampaClick();
    EXPECT_EQ(partita.QueryPartitario.FieldText("DESCRIZIONEOPERAZIONE"), "Totali iniziali");
}

TEST_F(StPartFormTest, TheOptionsPrintAndExportTheLedgerOfTheWorkTable)
{
    // The reports and the library must be in the program folder before the options window prepares
    // its print.
    ASSERT_TRUE(CopiaReportDellaBuild(programFolder));
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libVidazi.so", programFolder + "libVidazi.so"));
    CompanyExec("INSERT INTO PERCORSIPROGRAMMI (IDUTENTE, PROGRAMMA, NOMECONTENUTO, PERCORSOPROGRAMMA, PERCORSOCONTENUTO)"
                " VALUES (1, 'EXCEL', 'STPARTITARIO', NULL, '" + Path("partitario.xls") + "')");
    // Stored before the window opens, to be read as its initial choices: 2 is taken as it is,
    // while x is not a number and gives choice 0.
    hub->SettaValoreTabX("StPart_TipoReport", "2", true);
    hub->SettaValoreTabX("StPart_TipoNumero", "x", true);
    TPartitaForm& partita = Open();
    Periodo("01/01/2025", "", true);
    ASSERT_TRUE(partita.CaricaPartitario("07001000005"));
    ScriptedDialogs dialogs;
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& opzioni = static_cast<TStPartForm&>(dialog);
        EXPECT_EQ(opzioni.windowTitle(), "Stampa partitario - Utente: mario - Ditta: ACME");
        EXPECT_EQ(opzioni.RadioTipoReport->checkedId(), 2);
        EXPECT_EQ(opzioni.RadioTipoNumero->checkedId(), 0);
        SaveScreenshot(opzioni, "TStPartForm");
        // Report kind 3 on an account of no customer or supplier: asked,
        // and printed as kind 1.
        dialogs.AnswerConfirm(true, "Attenzione: il conto \"07001000005\" non appartiene ad un cliente o ad un fornitore.");
        EXPECT_TRUE(opzioni.ImpostaOpzioni());
        EXPECT_EQ(opzioni.RadioTipoReport->checkedId(), 0);
        // The print job is prepared from the options and run directly into a PDF file, with its
        // progress bar switched off.
        std::unique_ptr<TStDEZStampa2> lavoro = opzioni.StampaPartitario->PreparaStampa(opzioni.Partitario());
        lavoro->MostraProgressBar = false;
        EXPECT_TRUE(lavoro->EseguiStampa(7, Path("partitario.pdf"), false));
        // Runs of blanks and line breaks become single blanks, so the expected texts do not depend
        // on how the columns are spaced on the page.
        const QString testo = PdfText(Path("partitario.pdf")).simplified();
        for (const char* atteso : {"PARTITARIO DEL CONTO: 07001000005 Ricavi vendite dal 01/01/2025", "Totali iniziali",
                 "10/01/2025 2 1 Fattura di vendita", "1.000,00", "Crediti v/clienti", "12"})
            EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
        EXPECT_TRUE(PdfFirstPageToPng(Path("partitario.pdf"), "TStPartForm_pdf"));

        // The stored path ends in .xls, but the workbook is written as .xlsx and the text file as
        // .csv, under the same base name.
        dialogs.ExpectMessage("File \"" + Path("partitario.xlsx") + "\" esportato", MessageKind::Information);
        opzioni.ButtonExportExcel->click();
        // Changed after the export and before closing, to show that the window stores its choices
        // when it closes.
        opzioni.RadioTipoNumero->button(1)->setChecked(true);
        opzioni.ButtonChiudi->click();
        return opzioni.result();
    });
    partita.Pagina1_Partitari_ButtonStampaClick();

    QFile csv(Path("partitario.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = csv.readAll().split('\n');
    // Guards the indexes used below; rows 1 and 2 are the opening row and the first movement.
    ASSERT_GE(righe.size(), 4);
    // The balance is debit minus credit, so the credit of 500 from 2024 opens it at -500. The sale
    // of 1000 in the next row takes it to -500 - 1000 = -1500.
    EXPECT_TRUE(righe[1].startsWith("0;;0;;;0;500;-500;;Totali iniziali;")) << righe[1].toStdString();
    EXPECT_TRUE(righe[2].startsWith("2;10/01/2025;1;Fattura di vendita;;0;1000;-1500;Crediti v/clienti;")) << righe[2].toStdString();
    const QString foglio = WorkbookPart(Path("partitario.xlsx"), "xl/worksheets/sheet1.xml");
    // The v element holds the cell's value, so the balance is there as a plain number and not as
    // formatted text such as -1.500,00.
    EXPECT_TRUE(foglio.contains("<v>-1500</v>")) << foglio.toStdString();
    EXPECT_EQ(Righe("SELECT TESTO FROM TABX WHERE NOME IN ('StPart_TipoReport', 'StPart_TipoNumero', 'StPart_SaldoProgressivo')"
                    " ORDER BY NOME").size(), 3);
    // Kind 0 replaces the stored 2, because the confirmation switched the window to it.
    EXPECT_EQ(hub->ValoreTabX("StPart_TipoReport", true), "0");
    EXPECT_EQ(hub->ValoreTabX("StPart_TipoNumero", true), "1");
    EXPECT_EQ(hub->ValoreTabX("StPart_SaldoProgressivo", true), "0");
}

// The search page: each filled criterion a condition with its value bound;
// what is not a date or a number is left out; texts are looked for as stored.
TEST_F(PartitarioFormTest, SearchCriteriaAreBoundAndWrongOnesDropped)
{
    // Stored with the acute accent, as the journal stores apostrophes.
    CompanyExec("UPDATE PNOTA SET DESCRIZIONESUPPLEMENTARE='Dell´anno' WHERE CODICEINTERNO=3");
    TPartitaForm& partita = Open();
    TFramePartitaRicerche& ricerche = *partita.FramePartitaRicerche1;
    // One criterion: the field, the text typed, the selection text it must produce and the codes
    // of the registrations found.
    struct Caso {
        QLineEdit* edit;
        const char* testo;
        const char* descrizione;
        QStringList codici;
    };
    // A rejected text leaves the selection empty and lists all four registrations. Document number
    // 1 is matched inside 15 and 16, but not in 9. The typed apostrophe finds registration 3,
    // stored with the accent, and not registration 1, stored with a plain apostrophe.
    const Caso casi[] = {{ricerche.EditNProtocollo, "12", "NPROTOCOLLO=12;", {"2"}},
        {ricerche.EditDataRegistrazione, "31/02/2024", "", {"1", "2", "3", "4"}},
        {ricerche.EditDataRegistrazione, "10/01/2025", "DATAREGISTRAZIONE=10/01/2025;", {"2"}},
        {ricerche.EditDescrizioneSupplementare, "Dell'anno", "DESCRIZIONESUPPLEMENTARE CONTAINING Dell'anno;", {"3"}},
        {ricerche.EditNDocumento, "1", "NDOCUMENTO CONTAINING 1;", {"2", "3"}},
        {ricerche.EditCausale, "x", "", {"1", "2", "3", "4"}},
        {ricerche.EditCodiceInterno, "4", "CODICEINTERNO=4;", {"4"}}};
    QTest::mouseClick(partita.FramePartitaEdit1_1->ButtonRicerche, Qt::LeftButton);
    EXPECT_EQ(partita.NotebookPartita->currentIndex(), 1);
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.testo);
        // Clears the criterion of the previous case, which would otherwise be combined with this
        // one.
        ricerche.AnnullaCriteriDiRicerca();
        caso.edit->setText(caso.testo);
        QTest::keyClick(caso.edit, Qt::Key_Return);
        EXPECT_EQ(Selezione(), caso.descrizione);
        QStringList codici;
        for (int riga = 0; riga < partita.QueryPNota.RowsKnown(); ++riga)
            codici << partita.QueryPNota.Value(riga, partita.QueryPNota.FieldIndex("CODICEINTERNO")).toString();
        // The test is about which registrations are found, not their order. Sorting as text is
        // enough for codes of one digit.
        codici.sort();
        EXPECT_EQ(codici, caso.codici);
    }
    SaveScreenshot(partita, "TFramePartitaRicerche_Criteri");
    // "Ritorna" brings the user back to the list holding what was found,
    // under the active selection: the page as a user sees a search's result.
    ricerche.AnnullaCriteriDiRicerca();
    ricerche.EditNDocumento->setText("1");
    QTest::keyClick(ricerche.EditNDocumento, Qt::Key_Return);
    QTest::mouseClick(ricerche.ButtonRitorna, Qt::LeftButton);
    EXPECT_EQ(partita.NotebookPartita->currentIndex(), 0);
    EXPECT_FALSE(partita.PanelSelezione->isHidden());
    EXPECT_EQ(partita.QueryPNota.RowsKnown(), 2);
    QApplication::processEvents(); // the page shown is laid out before it is drawn
    EXPECT_EQ(partita.GridPNota->model()->rowCount(), 2);
    EXPECT_GT(partita.GridPNota->height(), 0);
    SaveScreenshot(partita, "TFramePartitaRicerche");
    QTest::mouseClick(partita.FramePartitaEdit1_1->ButtonRicerche, Qt::LeftButton);
    EXPECT_EQ(partita.NotebookPartita->currentIndex(), 1);
    // Closing with this button, unlike returning, drops the selection: the panel disappears and
    // all four registrations are listed again.
    QTest::mouseClick(ricerche.ButtonChiudi, Qt::LeftButton);
    EXPECT_EQ(partita.NotebookPartita->currentIndex(), 0);
    EXPECT_TRUE(partita.PanelSelezione->isHidden());
    EXPECT_EQ(partita.QueryPNota.RowsKnown(), 4);
}

} // namespace

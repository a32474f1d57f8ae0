/*
 * Checks a search dialog over the chart of accounts in PCONTI: what it lists, how its filters work
 * together and which code it gives back. The fixture fills the company database, then builds hub,
 * modulo and form, each passed on to the next. Codici reads the listed codes from the query, and
 * Filtra types into one filter and applies it. Two tests work on the open form directly; the last
 * calls the blocking RicercaSottoconto, with the button presses scripted beforehand.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "dataservices/DataModuleContabF.h"
#include "framework/RIVAvod.h"
#include "masterdata/common/RSottoContoForm.h"
#include "Controllo.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// User 1 of company ACME with a small chart of accounts: one mastro, one
// conto and five sub-accounts, two of them with an apostrophe stored in
// either of its two forms.
class RSottoContoFormTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // A full code joins mastro, conto and sottoconto in widths of 2, 3 and 6: 01, 001 and
        // 000042 make 01001000042. The doubled quote in L''Ape is how SQL writes one apostrophe,
        // while L´Ape holds an acute accent.
        for (const char* row : {
                 "INSERT INTO PCONTI (CODICE, MASTRO, TIPO, DESCRIZIONE, NATURA) VALUES ('01', '01', 1, 'Attività', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('01001', '01', '001', 2, 'Clienti', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('01001000042', '01', '001', '000042', 3, 'Alfa Srl', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('01001000043', '01', '001', '000043', 3, 'L''Ape rossa', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('01001000044', '01', '001', '000044', 3, 'L´Ape nera', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('02002000001', '02', '002', '000001', 3, 'Fornitore Beta', 'PP')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('07001000042', '07', '001', '000042', 3, 'Ricavi', 'ER')",
             })
            CompanyExec(row);
        hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(1);
        modulo = std::make_shared<TDataModuleContabF>(hub);
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, since the form was given modulo and modulo
        // was given hub.
        form.reset();
        modulo.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    TRSottoContoForm& Open()
    {
        form = std::make_unique<TRSottoContoForm>(nullptr, modulo);
        form->show();
        return *form;
    }
    // The codes the list shows, from the top.
    static QStringList Codici(TRSottoContoForm& ricerca)
    {
        QStringList codici;
        // MoveTo answers false past the last row, which ends the loop; with an empty list that
        // happens at row 0 and the result is empty.
        for (int riga = 0; ricerca.QueryPConti.MoveTo(riga); ++riga)
            codici << ricerca.QueryPConti.FieldText("CODICE");
        return codici;
    }
    // Typed into the filter, then Enter.
    static void Filtra(TRSottoContoForm& ricerca, const char* filtro, const QString& testo)
    {
        QLineEdit* edit = Controllo(ricerca, filtro);
        // keyClicks would add to the old text. The other filters are left alone and still apply on
        // Enter, so a test has to clear those it no longer wants.
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, testo);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::shared_ptr<TTabXForm> hub;
    std::shared_ptr<TDataModuleContabF> modulo;
    std::unique_ptr<TRSottoContoForm> form;
};

TEST_F(RSottoContoFormTest, OnlySubAccountsAreListedAndTheCurrentRowIsShown)
{
    TRSottoContoForm& ricerca = Open();
    EXPECT_EQ(ricerca.windowTitle(), "Ricerche sottoconti - Utente: mario - Ditta: ACME");
    // The mastro 01 and the conto 01001 are left out, and the rest comes in order of code.
    EXPECT_EQ(Codici(ricerca), (QStringList {"01001000042", "01001000043", "01001000044", "02002000001", "07001000042"}));
    TRIVAvod* griglia = Controllo<TRIVAvod>(ricerca, "GridPConti");
    EXPECT_EQ(griglia->CodiceProgetto, 519);
    EXPECT_EQ(griglia->Situazione(), 46);
    EXPECT_EQ(griglia->NomeTabella, "PCONTI");
    // Row 3, counted from 0, is the fourth code. Moving the grid's current row has to refresh the
    // fields below, where the two letters of NATURA are shown with their meaning.
    griglia->setCurrentIndex(griglia->model()->index(3, 0));
    EXPECT_EQ(Controllo(ricerca, "DBEditCODICE")->text(), "02002000001");
    EXPECT_EQ(Controllo(ricerca, "DBEditMASTRO")->text(), "02");
    EXPECT_EQ(Controllo(ricerca, "DBEditDESCRIZIONE")->text(), "Fornitore Beta");
    EXPECT_EQ(Controllo(ricerca, "EditNatura")->text(), "PP - Patrimoniale Passivo");
    griglia->setCurrentIndex(griglia->model()->index(0, 0));
    EXPECT_EQ(Controllo(ricerca, "EditNatura")->text(), "PA - Patrimoniale Attivo");
    SaveScreenshot(ricerca, "RSottoContoForm");
}

TEST_F(RSottoContoFormTest, FiltersNarrowTheListAndATypedCodeIsCompleted)
{
    ScriptedDialogs dialogs;
    TRSottoContoForm& ricerca = Open();
    // Mastro, conto and sottoconto separated by blanks or points.
    Filtra(ricerca, "EditCodice", "1 1 42");
    // Each part is filled with zeros to its width, so 1, 1 and 42 become 01, 001 and 000042, and
    // the field itself shows the completed code.
    EXPECT_EQ(Controllo(ricerca, "EditCodice")->text(), "01001000042");
    EXPECT_EQ(Codici(ricerca), QStringList {"01001000042"});
    Filtra(ricerca, "EditCodice", "2.2.1");
    EXPECT_EQ(Controllo(ricerca, "EditCodice")->text(), "02002000001");
    // A code that does not decode filters as typed.
    Filtra(ricerca, "EditCodice", "0042");
    EXPECT_EQ(Controllo(ricerca, "EditCodice")->text(), "0042");
    // These are the two codes that contain 0042.
    EXPECT_EQ(Codici(ricerca), (QStringList {"01001000042", "07001000042"}));
    Filtra(ricerca, "EditMastro", "07");
    // EditCodice still holds 0042, so a row has to match both filters.
    EXPECT_EQ(Codici(ricerca), QStringList {"07001000042"});
    // Clearing from code needs no Enter of its own; the Enter in the next Filtra applies all the
    // filters as they then stand.
    Controllo(ricerca, "EditCodice")->clear();
    Controllo(ricerca, "EditMastro")->clear();

    // Either form of the apostrophe is found; any text is a value, never SQL.
    Filtra(ricerca, "EditDescrizione", "l'ape");
    EXPECT_EQ(Codici(ricerca), (QStringList {"01001000043", "01001000044"}));
    Filtra(ricerca, "EditDescrizione", "ape N");
    EXPECT_EQ(Codici(ricerca), QStringList {"01001000044"});
    Filtra(ricerca, "EditSottoconto", "' OR ''='");
    EXPECT_EQ(Codici(ricerca), QStringList());

    // "Annulla Selez." empties the filters and stays on the row.
    Controllo(ricerca, "EditSottoconto")->clear();
    Filtra(ricerca, "EditDescrizione", "nera");
    // Under the filter, 01001000044 is the only row; in the full list it is the third of five. The
    // selection therefore follows the code, not the row number.
    QTest::mouseClick(Controllo<QPushButton>(ricerca, "ButtonAnnullaSelez"), Qt::LeftButton);
    EXPECT_EQ(Codici(ricerca).size(), 5);
    EXPECT_EQ(Controllo(ricerca, "EditDescrizione")->text(), "");
    EXPECT_EQ(ricerca.CodiceSelezionato(), "01001000044");
    EXPECT_EQ(Controllo(ricerca, "DBEditCODICE")->text(), "01001000044");
}

TEST_F(RSottoContoFormTest, TheLookupReturnsTheChosenCodeOrNothing)
{
    ScriptedDialogs dialogs;
    // Scripts the next lookup to press the named button. It has to be called before
    // RicercaSottoconto, which does not return until its dialog is closed.
    const auto ritorna = [&dialogs](const char* pulsante) {
        dialogs.HandleModal([pulsante](QDialog& dialog) {
            QTest::mouseClick(Controllo<QPushButton>(dialog, pulsante), Qt::LeftButton);
            return dialog.result();
        });
    };
    QString codice = "vecchio";
    ritorna("ButtonRitorna");
    RicercaSottoconto(nullptr, modulo, "01001000043", codice);
    EXPECT_EQ(codice, "01001000043");
    // Not a sub-account: the list stays on its first row.
    ritorna("ButtonRitorna");
    RicercaSottoconto(nullptr, modulo, "01001", codice);
    EXPECT_EQ(codice, "01001000042");
    ritorna("ButtonChiudi");
    RicercaSottoconto(nullptr, modulo, "01001000043", codice);
    // Closing without a choice empties codice; it does not keep the 01001000042 of the lookup
    // before.
    EXPECT_EQ(codice, "");
    // An empty list has nothing to return.
    dialogs.HandleModal([&dialogs](QDialog& dialog) {
        auto& ricerca = static_cast<TRSottoContoForm&>(dialog);
        Filtra(ricerca, "EditDescrizione", "nessuno");
        dialogs.ExpectMessage("Nessun sottoconto selezionato", MessageKind::Warning);
        QTest::mouseClick(Controllo<QPushButton>(ricerca, "ButtonRitorna"), Qt::LeftButton);
        EXPECT_TRUE(ricerca.isVisible());
        // The refused ButtonRitorna leaves the dialog open, so it still has to be closed for the
        // lookup to return.
        QTest::mouseClick(Controllo<QPushButton>(ricerca, "ButtonChiudi"), Qt::LeftButton);
        return dialog.result();
    });
    RicercaSottoconto(nullptr, modulo, {}, codice);
    EXPECT_EQ(codice, "");
    // The window's place is kept for the user.
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM STOPOS1 WHERE CodiceSituazione=45 AND CodiceProgetto=519 AND CodiceUtente=1"),
        (QList<QStringList> {{"1"}}));
}

} // namespace

/*
 * Checks the lookup requests written by TDataModuleContabF and the answers they bring back from
 * the dialog in libDazeda.so. Request texts are compared with spelled-out bytes; other tests open
 * the dialog itself. A lookup call blocks while its modal dialog is open, so a
 * RicercheQuandoAppare must exist beforehand: its timer fires inside the dialog's event loop,
 * plays the user and closes the dialog. Refused requests and a missing library are tested without
 * that helper, through exceptions, scripted messages and return values.
 */
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

#include "dataservices/DataModuleContabF.h"
#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "platform/format/Cp1252.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

// Evaluated for its effect while statics are initialised, before a fixture opens a database.
const bool ricercheSharedEngine = ShareEmbeddedEngine();

// Acts on the lookup dialog as a user would once it shows (it runs in the
// lookup library); a dialog still open afterwards is cancelled. A dialog
// that never shows fails the test.
class RicercheQuandoAppare {
public:
    // Construct it before the blocking lookup call: the timer fires from the event loop that the
    // modal dialog runs.
    explicit RicercheQuandoAppare(std::function<void(QDialog&)> act)
    {
        timer_.setInterval(10);
        clock_.start();
        // The lambda captures this without a context object, which works because the timer is a
        // member and dies with the helper.
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                // After 20 seconds the polling ends with shown_ still false, which the destructor
                // turns into a test failure.
                if (clock_.elapsed() > 20000)
                    timer_.stop();
                return;
            }
            // Stopped before acting, since simulated input can let events run and a second tick
            // would act on the dialog again.
            timer_.stop();
            shown_ = true;
            act(*dialog);
            // An action that confirmed or cancelled has already hidden the dialog. If it is still
            // open, the lookup call would go on waiting, so it is rejected here. The pointer still
            // holds, because the dialog's event loop cannot return until this handler has.
            if (dialog->isVisible())
                dialog->reject();
        });
        timer_.start();
    }
    ~RicercheQuandoAppare() { EXPECT_TRUE(shown_) << "the lookup dialog did not show"; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    bool shown_ = false;
};

QTableView& RicercheGriglia(QDialog& dialog)
{
    // Relies on the dialog giving its table view the object name GridRicerca.
    return *dialog.findChild<QTableView*>("GridRicerca");
}

// The listed value of a column of the selected row.
QString RicercheSelezionato(QDialog& dialog, int column)
{
    // selectedRows lists rows selected across their full width, so a single selected cell would
    // give an empty text. Columns count from 0 in the order of the request: for PCONTI, 0 is
    // CODICE and 4 is DESCRIZIONE.
    QTableView& grid = RicercheGriglia(dialog);
    const QModelIndexList rows = grid.selectionModel()->selectedRows(column);
    return rows.isEmpty() ? QString() : rows.first().data().toString();
}

void RicercheConferma(QDialog& dialog)
{
    // A click rather than accept(), so that the button's own handling is exercised.
    QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonConferma"), Qt::LeftButton);
}

class RicercheContabTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // The tests rely on these counts: five accounts, one with TIPO 1, two with TIPO 2 and two
        // with TIPO 3. The customer code C<1& serves the test of unescaped values, and the two
        // banks differ in NSBANCA so that a filter can separate them.
        for (const char* row : {
                 "INSERT INTO PCONTI (CODICE, MASTRO, TIPO, DESCRIZIONE, NATURA) VALUES ('01', '01', 1, 'Attivo', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('01002', '01', '002', 2, 'Liquidità', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('01002000003', '01', '002', '000003', 3, 'Cassa', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('01002000004', '01', '002', '000004', 3, 'Banca', 'PA')",
                 "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('01003', '01', '003', 2, 'Crediti', 'PA')",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (10, 'Fattura di vendita')",
                 "INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('AC', 1, 'Acquisti')",
                 "INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('VE', 2, 'Vendite')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C<1&', 'Rossi & Figli')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C2', 'Bianchi')",
                 "INSERT INTO BANCHE (CODICE, DESCRIZIONE, NSBANCA) VALUES (1, 'Banca nostra', 1)",
                 "INSERT INTO BANCHE (CODICE, DESCRIZIONE, NSBANCA) VALUES (2, 'Banca del cliente', NULL)",
             })
            CompanyExec(row);
        // The library is expected in the program folder at run time. Being a link, it can be
        // removed or replaced by a test without touching the build. Should linking fail, the test
        // body is skipped and TearDown resets two empty pointers, which does nothing.
        ASSERT_TRUE(QFile::link(BuildFolder() + "/libDazeda.so", programFolder + "libDazeda.so"));
        hub = std::make_shared<TTabXForm>(0);
        hub->SetUserPerNum(1);
        module = std::make_unique<TDataModuleContabF>(hub);
    }
    void TearDown() override
    {
        module.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleContabF> module;
};

// ---------------------------------------------------------------- request texts

QByteArray RicercheTesta(const char* table, int form, int grid)
{
    // Leaves the DADUdev element open: the caller appends columns, filter and start value, and
    // then the closing tag.
    return QByteArray("<DADUdev><NomeTabella>") + table + "</NomeTabella><CodiceProgettoForm>519</CodiceProgettoForm>"
        + "<SituazioneForm>" + QByteArray::number(form) + "</SituazioneForm><CodiceProgetto>519</CodiceProgetto>"
        + "<SituazioneRIVAvod>" + QByteArray::number(grid) + "</SituazioneRIVAvod>";
}

TEST_F(RicercheContabTest, EveryLookupWritesItsRequestByteForByte)
{
    // These blocks are written out by hand and not built with TRichiestaDADUdev, so a changed tag
    // or order shows up as a difference. Their order is columns, initial focus, returned fields.
    const QByteArray codiceDescrizione = "<CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta></CampoRic>"
                                         "<CampoRic><Nome>DESCRIZIONE</Nome><Etichetta>Descrizione</Etichetta></CampoRic></CampiRic>"
                                         "<FocusIniziale>CODICE</FocusIniziale><CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno>";
    const QByteArray codiceRagSoc = "<CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta></CampoRic>"
                                    "<CampoRic><Nome>RAGSOC</Nome><Etichetta>Rag. Soc.</Etichetta></CampoRic></CampiRic>"
                                    "<FocusIniziale>CODICE</FocusIniziale><CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno>";
    // The user searches by TITOLO or DESCRIZIONE, but the lookup gives back ID, which is not among
    // the listed columns.
    const QByteArray titoloDescrizione = "<CampiRic><CampoRic><Nome>TITOLO</Nome><Etichetta>Titolo</Etichetta></CampoRic>"
                                         "<CampoRic><Nome>DESCRIZIONE</Nome><Etichetta>Descrizione</Etichetta></CampoRic></CampiRic>"
                                         "<FocusIniziale>TITOLO</FocusIniziale><CampiRitorno><CampoRitorno>ID</CampoRitorno></CampiRitorno>";
    const QByteArray conti = "<CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta></CampoRic>"
                             "<CampoRic><Nome>MASTRO</Nome><Etichetta>Mastro</Etichetta></CampoRic>"
                             "<CampoRic><Nome>CONTO</Nome><Etichetta>Conto</Etichetta></CampoRic>"
                             "<CampoRic><Nome>SOTTOCONTO</Nome><Etichetta>Sottoconto</Etichetta></CampoRic>"
                             "<CampoRic><Nome>DESCRIZIONE</Nome><Etichetta>Descrizione</Etichetta></CampoRic>"
                             "<CampoRic><Nome>NATURA</Nome><Etichetta>Natura</Etichetta></CampoRic></CampiRic>"
                             "<FocusIniziale>CODICE</FocusIniziale><CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno>";
    // The value goes in as it is; < and & are not escaped.
    auto posiziona = [](const char* column, const QByteArray& value) {
        return "<PosizionaCampo><Campo><NomeCampo>" + QByteArray(column) + "</NomeCampo><ValoreCampo>" + value
            + "</ValoreCampo></Campo></PosizionaCampo>";
    };
    // B4 is the acute accent as a single Windows-1252 byte; UTF-8 would need two. The level is a
    // char, so it lands as a digit between two accents.
    auto filtro = [](char level) {
        return QByteArray("<Filtro><Query>\xB4") + level + "\xB4</Query><CampoFiltro>TIPO</CampoFiltro></Filtro>";
    };
    const QByteArray fine = "</DADUdev>";

    // RichiestaConto filters TIPO on the level plus one: 0 gives 1, 1 gives 2, 2 gives 3. Level 3
    // drops the filter, and an unknown level such as 7 filters on -1, a TIPO that none of the
    // fixture's accounts has. An empty start value leaves out PosizionaCampo. The texts are
    // produced while the array is filled, and no dialog opens.
    const struct {
        const char* lookup;
        QString written;
        QByteArray expected;
    } cases[] = {
        {"conto level 1, no start", module->RichiestaConto("", 1), RicercheTesta("PCONTI", 7, 8) + conti + filtro('2') + fine},
        {"conto level 0", module->RichiestaConto("01", 0), RicercheTesta("PCONTI", 7, 8) + conti + filtro('1') + posiziona("CODICE", "01") + fine},
        {"conto level 2", module->RichiestaConto("", 2), RicercheTesta("PCONTI", 7, 8) + conti + filtro('3') + fine},
        {"conto any level", module->RichiestaConto("01002", 3), RicercheTesta("PCONTI", 7, 8) + conti + posiziona("CODICE", "01002") + fine},
        {"conto unknown level", module->RichiestaConto("", 7), RicercheTesta("PCONTI", 7, 8) + conti + "<Filtro><Query>\xB4-1\xB4</Query><CampoFiltro>TIPO</CampoFiltro></Filtro>" + fine},
        {"causale", module->RichiestaCausale("10"), RicercheTesta("CAUSALI", 3, 4) + codiceDescrizione + posiziona("CODICE", "10") + fine},
        {"pagamento", module->RichiestaPagamento(""), RicercheTesta("PAGAMENT", 5, 6) + codiceDescrizione + fine},
        {"cliente, value not escaped", module->RichiestaCliente("C<1&"), RicercheTesta("CLIENTI", 9, 10) + codiceRagSoc + posiziona("CODICE", "C<1&") + fine},
        {"fornitore", module->RichiestaFornitore("F1"), RicercheTesta("FORNITO", 11, 12) + codiceRagSoc + posiziona("CODICE", "F1") + fine},
        {"codice iva", module->RichiestaCodiceIva("22"), RicercheTesta("CODIVA", 15, 16)
                + "<CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta></CampoRic>"
                  "<CampoRic><Nome>ALIQUOTA</Nome><Etichetta>Aliquota</Etichetta></CampoRic>"
                  "<CampoRic><Nome>DESCRIZIONERIDOTTA</Nome><Etichetta>Descr. Ridotta</Etichetta></CampoRic>"
                  "<CampoRic><Nome>DESCRIZIONEESTESA</Nome><Etichetta>Descr. Estesa</Etichetta></CampoRic></CampiRic>"
                  "<FocusIniziale>CODICE</FocusIniziale><CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno>"
                + posiziona("CODICE", "22") + fine},
        {"causale pagamento clienti", module->RichiestaCauPagC("3"), RicercheTesta("CAUPAGC", 37, 42) + titoloDescrizione + posiziona("ID", "3") + fine},
        {"causale pagamento fornitori", module->RichiestaCauPagF(""), RicercheTesta("CAUPAGF", 39, 44) + titoloDescrizione + fine},
        {"mesi iva", module->RichiestaIvaMesi("4"), RicercheTesta("IVAMESI", 50, 51)
                + "<CampiRic><CampoRic><Nome>ANNO</Nome><Etichetta>Anno</Etichetta></CampoRic>"
                  "<CampoRic><Nome>MESE</Nome><Etichetta>Mese</Etichetta></CampoRic></CampiRic>"
                  "<FocusIniziale>ANNO</FocusIniziale><CampiRitorno><CampoRitorno>ID</CampoRitorno></CampiRitorno>"
                + posiziona("ID", "4") + fine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lookup);
        // Compared after conversion to Windows-1252, where the accent is the one byte expected
        // above.
        EXPECT_EQ(ToCp1252(c.written), c.expected);
    }

    // A register is identified by type and number together, so this request returns two fields
    // where the others return one.
    const QByteArray registri = RicercheTesta("REGIVA", 13, 14)
        + "<CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Tipo</Etichetta></CampoRic>"
          "<CampoRic><Nome>NUMERO</Nome><Etichetta>Numero</Etichetta></CampoRic>"
          "<CampoRic><Nome>DESCRIZIONE</Nome><Etichetta>Descrizione</Etichetta></CampoRic></CampiRic>"
          "<FocusIniziale>CODICE</FocusIniziale><CampiRitorno><CampoRitorno>CODICE</CampoRitorno>"
          "<CampoRitorno>NUMERO</CampoRitorno></CampiRitorno>";
    EXPECT_EQ(ToCp1252(module->RichiestaRegIva("VE", "2")), registri
            + "<PosizionaCampo><Campo><NomeCampo>CODICE</NomeCampo><ValoreCampo>VE</ValoreCampo></Campo>"
              "<Campo><NomeCampo>NUMERO</NomeCampo><ValoreCampo>2</ValoreCampo></Campo></PosizionaCampo>"
            + fine);
    // Half a key gives no start position: with either part empty, PosizionaCampo is left out.
    EXPECT_EQ(ToCp1252(module->RichiestaRegIva("VE", "")), registri + fine);
    EXPECT_EQ(ToCp1252(module->RichiestaRegIva("", "2")), registri + fine);
}

TEST(RichiestaDADUdevTest, AViewRequestListsItsColumnsAndReturnsNothing)
{
    // With CampiVis filled and no search or return fields set, the text contains neither CampiRic
    // nor CampiRitorno. The order of the elements is fixed by Testo and not by the assignments:
    // SituazioneForm comes out between the two project codes, although both codes are set before
    // it.
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = "BANCHE";
    richiesta.IBDatabase = true;
    richiesta.CodiceProgettoForm = richiesta.CodiceProgetto = 201;
    richiesta.SituazioneForm = 30;
    richiesta.SituazioneRIVAvod = 31;
    richiesta.CampiVis = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}};
    richiesta.FocusIniziale = "CODICE";
    // A filter can also be a whole SELECT that yields the values accepted for CampoFiltro; its >
    // is written unescaped.
    richiesta.Filtro = TRichiestaDADUdev::TFiltro {"SELECT CODICE FROM BANCHE WHERE COALESCE(NSBANCA,0)>0", "CODICE"};
    EXPECT_EQ(richiesta.Testo(),
        "<DADUdev><NomeTabella>BANCHE</NomeTabella><IBDatabase>1</IBDatabase><CodiceProgettoForm>201</CodiceProgettoForm>"
        "<SituazioneForm>30</SituazioneForm><CodiceProgetto>201</CodiceProgetto><SituazioneRIVAvod>31</SituazioneRIVAvod>"
        "<CampiVis><CampoVis><Nome>CODICE</Nome><Etichetta>Codice</Etichetta></CampoVis>"
        "<CampoVis><Nome>DESCRIZIONE</Nome><Etichetta>Descrizione</Etichetta></CampoVis></CampiVis>"
        "<Filtro><Query>SELECT CODICE FROM BANCHE WHERE COALESCE(NSBANCA,0)>0</Query><CampoFiltro>CODICE</CampoFiltro></Filtro>"
        "</DADUdev>");
}

// ---------------------------------------------------------------- the lookup library

TEST_F(RicercheContabTest, TheUserSearchesAndChoosesAnAccount)
{
    // The old text must be overwritten, so a call that leaves the answer alone fails the check.
    QString answer = "vecchia";
    {
        // The block ends the helper's life right after the lookup, so a dialog that did not show
        // is reported before the answer is checked.
        RicercheQuandoAppare lookup([](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Ricerca - PCONTI");
            QTableView& grid = RicercheGriglia(dialog);
            // Level 3 sets no filter, so accounts of the three types are listed together.
            EXPECT_EQ(grid.model()->rowCount(), 5);
            EXPECT_EQ(grid.model()->headerData(4, Qt::Horizontal).toString(), "Descrizione");
            // The focus follows FocusIniziale; a search field is named EditRicerca plus its
            // column.
            EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>("EditRicercaCODICE"));
            SaveScreenshot(dialog, "DEZRicercheForm");
            // Typing narrows the list at once and ignores case: cass leaves Cassa, and that row is
            // then selected without a click.
            QTest::keyClicks(dialog.findChild<QLineEdit*>("EditRicercaDESCRIZIONE"), "cass");
            EXPECT_EQ(grid.model()->rowCount(), 1);
            EXPECT_EQ(RicercheSelezionato(dialog, 4), "Cassa");
            RicercheConferma(dialog);
        });
        // Returns once the dialog has closed, so the steps above have run by then.
        module->RicercaConto("", 3, answer);
    }
    EXPECT_EQ(answer, "01002000003");
}

TEST_F(RicercheContabTest, TheListStartsOnTheStartingValueWithinTheLevelsFilter)
{
    QString answer;
    {
        RicercheQuandoAppare lookup([](QDialog& dialog) {
            QTableView& grid = RicercheGriglia(dialog);
            EXPECT_EQ(grid.model()->rowCount(), 2); // sottoconti only
            // Nothing has been typed or clicked yet, so this selection comes from the start value.
            EXPECT_EQ(RicercheSelezionato(dialog, 0), "01002000004");
            // Enter in a search field chooses the selected row.
            QTest::keyClick(dialog.findChild<QLineEdit*>("EditRicercaCODICE"), Qt::Key_Return);
        });
        module->RicercaConto("01002000004", 2, answer);
    }
    EXPECT_EQ(answer, "01002000004");
    {
        // Level 1 becomes TIPO 2, which leaves 01002 and 01003. Without a start value 01002 is
        // selected from the outset. The answer still holds the previous result, which has to be
        // replaced.
        RicercheQuandoAppare lookup([](QDialog& dialog) {
            EXPECT_EQ(RicercheGriglia(dialog).model()->rowCount(), 2); // conti only
            EXPECT_EQ(RicercheSelezionato(dialog, 0), "01002");
            RicercheConferma(dialog);
        });
        module->RicercaConto("", 1, answer);
    }
    EXPECT_EQ(answer, "01002");
}

TEST_F(RicercheContabTest, ACancelledLookupAnswersNothing)
{
    QString answer = "vecchia";
    {
        RicercheQuandoAppare lookup([](QDialog& dialog) {
            // A row is selected when the user cancels, yet the answer must come back empty, with
            // neither that row's code nor the old text.
            EXPECT_EQ(RicercheSelezionato(dialog, 0), "10");
            QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonAnnulla"), Qt::LeftButton);
        });
        module->RicercaCausale("10", answer);
    }
    EXPECT_EQ(answer, "");
}

TEST_F(RicercheContabTest, ARegisterComesBackAsTypeAndNumber)
{
    // Both strings are input and output: they give the start position and receive the chosen key.
    QString type = "VE", number = "2";
    {
        RicercheQuandoAppare lookup([](QDialog& dialog) {
            EXPECT_EQ(RicercheSelezionato(dialog, 2), "Vendite");
            RicercheConferma(dialog);
        });
        EXPECT_TRUE(module->RicercaRegIva(type, number));
    }
    EXPECT_EQ(type, "VE");
    EXPECT_EQ(number, "2");
    {
        // A rejected dialog returns false and clears both strings, although they held a valid
        // register before the call.
        RicercheQuandoAppare lookup([](QDialog& dialog) { dialog.reject(); });
        EXPECT_FALSE(module->RicercaRegIva(type, number));
    }
    EXPECT_EQ(type, "");
    EXPECT_EQ(number, "");
}

TEST_F(RicercheContabTest, ValuesWithMarkupCharactersTravelUnescaped)
{
    QString answer;
    {
        // The row is selected because the dialog takes C<1& from the request literally; a strict
        // XML parser would reject the bare < and &. The chosen code has to come back just as
        // literally.
        RicercheQuandoAppare lookup([](QDialog& dialog) {
            EXPECT_EQ(RicercheSelezionato(dialog, 1), "Rossi & Figli");
            RicercheConferma(dialog);
        });
        module->RicercaCliente("C<1&", answer);
    }
    EXPECT_EQ(answer, "C<1&");
}

TEST_F(RicercheContabTest, TheBrowseDialogAppliesAFilterSelectAndChoosesNothing)
{
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = "BANCHE";
    richiesta.CampiVis = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}};
    // COALESCE turns the NULL NSBANCA of bank 2 into 0, so the SELECT yields code 1 and one row is
    // left.
    richiesta.Filtro = TRichiestaDADUdev::TFiltro {"SELECT CODICE FROM BANCHE WHERE COALESCE(NSBANCA,0)>0", "CODICE"};
    RicercheQuandoAppare lookup([](QDialog& dialog) {
        EXPECT_EQ(RicercheGriglia(dialog).model()->rowCount(), 1);
        EXPECT_EQ(RicercheSelezionato(dialog, 1), "Banca nostra");
        // Meaningful while the dialog is on screen, since children of a hidden window do not count
        // as visible either.
        EXPECT_FALSE(dialog.findChild<QPushButton*>("ButtonConferma")->isVisible());
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonAnnulla"), Qt::LeftButton);
    });
    // Calls the library without the module. Eseguita says that the dialog ran, not that something
    // was chosen: the user has just cancelled.
    EXPECT_EQ(ChiamaShowDADUdevY(1, 0, richiesta.Testo()), EsitoDazeda::Eseguita);
}

// Names the catalogue does not know, and filters that are more than one
// SELECT, never reach a statement: the dialog refuses the request.
TEST_F(RicercheContabTest, RequestsTheDatabaseDoesNotKnowAreRefused)
{
    // An empty filter leaves Filtro unset, so those cases test the table and column names alone.
    auto request = [](const QString& table, const QString& column, const QString& filter) {
        TRichiestaDADUdev richiesta;
        richiesta.NomeTabella = table;
        richiesta.CampiRic = {{column, "Codice"}};
        richiesta.CampiRitorno = {"CODICE"};
        if (!filter.isEmpty())
            richiesta.Filtro = TRichiestaDADUdev::TFiltro {filter, "CODICE"};
        return richiesta.Testo();
    };
    // Several texts carry a DELETE or a comment mark that would alter a statement if pasted into
    // it. The last request is written by hand because it lacks NomeTabella. The reason needs to be
    // just a part of the error message.
    const struct {
        QString request;
        const char* reason;
    } cases[] = {
        {request("NONESISTE", "CODICE", {}), "Tabella sconosciuta: NONESISTE"},
        {request("PCONTI; DELETE FROM PCONTI", "CODICE", {}), "Tabella sconosciuta"},
        {request("PCONTI", "CODICE FROM PCONTI; --", {}), "Colonna sconosciuta"},
        {request("PCONTI", "CODICE", "SELECT CODICE FROM PCONTI; DELETE FROM PCONTI"), "Filtro non valido"},
        {request("PCONTI", "CODICE", "DELETE FROM PCONTI"), "Filtro non valido"},
        {"<DADUdev><CampiRic></CampiRic></DADUdev>", "Richiesta senza NomeTabella"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Refilled for each case, because the module empties the answer even when it throws.
        QString answer = "vecchia";
        try {
            module->RicercaDADUdev(c.request, answer);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(c.reason)) << error.what();
        }
        EXPECT_EQ(answer, "");
    }
    // The fixture's five accounts are still there, so none of the DELETE texts took effect.
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM PCONTI"), QList<QStringList>({{"5"}}));

    // The forms' lookup shows the failure instead.
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore nell'accesso alla DLL Dazeda", MessageKind::Error);
    QString field = "resta";
    // The same refusal ends differently here: RicercaDazeda shows a message, returns false and
    // leaves the field as it was, where the module throws and empties the answer.
    EXPECT_FALSE(RicercaDazeda(1, 0, cases[0].request, field));
    EXPECT_EQ(field, "resta");
}

TEST_F(RicercheContabTest, AMissingLibraryOrFunctionIsReportedByTheModuleOnly)
{
    // Removes the link in the program folder; the built library stays where it is.
    ASSERT_TRUE(QFile::remove(programFolder + "libDazeda.so"));
    QString answer = "vecchia";
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: file \"libDazeda.so\" mancante", MessageKind::Warning);
        // A missing file is not an exception: the module warns, returns normally and empties the
        // answer.
        module->RicercaConto("", 3, answer);
    }
    EXPECT_EQ(answer, "");

    // A library of that name without the function.
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libVidazi.so", programFolder + "libDazeda.so"));
    answer = "vecchia";
    {
        ScriptedDialogs dialogs;
        // This time the file is found but lacks the function, which has a warning of its own that
        // names both.
        dialogs.ExpectMessage("Attenzione: funzione \"ShowDEZRicercheFormY\" non trovata nel file \"libDazeda.so\"",
            MessageKind::Warning);
        module->RicercaCausale("10", answer);
    }
    EXPECT_EQ(answer, "");

    // The forms' lookup says nothing and leaves the field alone.
    ScriptedDialogs silent;
    QString field = "resta";
    // Tried first with the library that lacks the function, then with no file at all; both give
    // false.
    EXPECT_FALSE(RicercaDazeda(1, 0, module->RichiestaCausale(""), field));
    ASSERT_TRUE(QFile::remove(programFolder + "libDazeda.so"));
    EXPECT_FALSE(RicercaDazeda(1, 0, module->RichiestaCausale(""), field));
    EXPECT_EQ(field, "resta");
    // The return value is the sole report of these two failures.
    EXPECT_TRUE(silent.Shown().isEmpty());
}

TEST_F(RicercheContabTest, TheFormsLookupAnswersTheChosenRow)
{
    QString field = "resta";
    {
        RicercheQuandoAppare lookup([](QDialog& dialog) {
            // bian narrows the two customers to Bianchi, whose code is C2.
            QTest::keyClicks(dialog.findChild<QLineEdit*>("EditRicercaRAGSOC"), "bian");
            RicercheConferma(dialog);
        });
        // True means that a row was chosen; the field then holds the returned CODICE in place of
        // its old text.
        EXPECT_TRUE(RicercaDazeda(1, 0, module->RichiestaCliente(""), field));
    }
    EXPECT_EQ(field, "C2");
}

} // namespace

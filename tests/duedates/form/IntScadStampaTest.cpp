/*
 * Tests the printing of instalment queries, from the rows a profile selects up to the text of the
 * finished PDF. The fixture fills the company database and copies the report projects into the
 * program folder; a model is then composed from a snapshot of the instalments, which is cleared
 * straight afterwards. Two tests inspect the model's headers, rows and constants and render it,
 * while the others click the form's print button and check the messages, the preview and the
 * emptied snapshot table. A test that needs a profile inserts it before opening the form, because
 * the current profile ID is read from the form's query at that point.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/form/IntScadStampa.h"
#include "duedates/frames/IntScadEdit1Frame.h"
#include "duedates/session/SessioneScadenze.h"
#include "framework/RaduveZIZ.h"
#include "framework/ReportTestSupport.h"
#include "platform/report/ModelReport.h"
#include "platform/report/ReportPage.h"
#include "support/AnteprimaStampa.h"
#include "support/BuildLayout.h"
#include "support/ScriptedDialogs.h"

namespace {

TEST(DividiRagioneSocialeTest, WrapsAtBreakCharactersWithinTheColumns)
{
    // Forty characters without a break exceed the 32 columns used below.
    const QString quaranta(40, u'X');
    // Joined by a space these make 41 characters, so the wrap falls on the space, which belongs to
    // neither piece.
    const QString venti1(20, u'A'), venti2(20, u'B');
    const struct {
        QString nome;
        QStringList righe;
    } casi[] {
        {"", {"", ""}},
        {"Rossi S.r.l.", {"Rossi S.r.l.", ""}},
        {quaranta, {quaranta, ""}}, // never split inside a word: the model cuts it
        {venti1 + " " + venti2, {venti1, venti2}},
        {"Officine Meccaniche-Riunite del Nord Est", {"Officine Meccaniche-Riunite del", "Nord Est"}},
        {"'Società Agricola del Sole' di Bianchi", {"'Società Agricola del Sole' di", "Bianchi"}},
        {"Primo\r\nSecondo", {"Primo", "Secondo"}},
    };
    for (const auto& caso : casi) {
        // "Officine Meccaniche-Riunite del" takes 31 of the 32 columns and " Nord" would reach 36,
        // so the break comes after "del" and the hyphen stays inside the first piece.
        const QStringList righe = DividiRagioneSociale(caso.nome, 32);
        // The comparison stops at two pieces, but at least two must exist: for an empty or short
        // name a list of one element would differ from the expected pair.
        EXPECT_EQ(righe.mid(0, 2), caso.righe) << caso.nome.toStdString();
    }
}

class IntScadStampaTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the inserts and the hub used below rely on what it
        // prepares.
        ScadenzeTest::SetUp();
        // C01 has a name too long for one 32-column piece and carries the tax codes looked for in
        // the PDF; payment type 2 is the one Rate assigns. The generator is set to 100, so values
        // drawn from it start past the ID 1 that Profilo inserts by hand.
        for (const char* riga : {
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, PI, CF, INDIRIZZO, CITTA, CAP, PROVINCIA) VALUES ('C01', "
                 "'Officine Meccaniche Riunite del Nord Est S.p.A.', '01234567897', 'RSSMRA80A01H501U', 'Via Roma, 12', 'Padova', "
                 "'35100', 'PD')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, CITTA) VALUES ('C02', 'Bianchi', 'Piazza Duomo 1', 'Milano')",
                 "INSERT INTO TIPIPAG (CODICE, DESCRIZIONE) VALUES (2, 'Ricevuta bancaria')",
                 "SET GENERATOR IDINTSCACCOUNTER TO 100",
             })
            CompanyExec(riga);
        // The report projects of the program folder.
        ASSERT_TRUE(CopiaReportDellaBuild(hub->GetV("BinDir")));
    }

    // A customer profile selecting the open instalments.
    void Profilo(int tipoReport, int noteCredito = 0)
    {
        CompanyExec("INSERT INTO INTSCAC (ID, TITOLO) VALUES (1, 'Aperte di marzo')");
        // The tests expect report kind 1 to give the plain list, 2 the one with notes, 3 the
        // totals and 4 the bank transfers. The fixed print date differs from the day of the run,
        // which lets a test tell it from the current date.
        CompanyExec(QString("UPDATE INTSCAC SET TIPOREPORT=%1, NOTECREDITODETR=%2, DATASTAMPA='2026-03-31', SELEZIONE1=2, "
                            "SELEZIONE=4, ORDINAMENTO=0 WHERE ID=1")
                        .arg(tipoReport)
                        .arg(noteCredito));
    }
    // The profile's report kind changed, as a save of the profile would.
    void TipoReport(TIntScadForm& form, int tipoReport)
    {
        // The row changes behind the form's back, so the form has to reload its profiles before
        // the next model is composed.
        CompanyExec(QString("UPDATE INTSCAC SET TIPOREPORT=%1 WHERE ID=1").arg(tipoReport));
        form.IntScad_Aggiorna();
    }

    std::unique_ptr<TIntScadForm> Form()
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, false, ScadenzeClienti, hub);
        form->show();
        // Events queued by showing the form run before the profile ID is read from its query.
        QApplication::processEvents();
        form->IDInterrogazioneCorrente = form->IntScad_Query.FieldText("ID");
        return form;
    }

    // n instalments due on consecutive days of March, amounts n + 0.5.
    void Rate(int quante)
    {
        // Odd instalments go to C01 and even ones to C02. Each has its own due date, so 31 of them
        // fill March exactly and a report by day gets one row per instalment.
        for (int n = 1; n <= quante; ++n)
            Rata(n, QString::number(100 + n), QDate(2026, 3, 1).addDays(n - 1).toString("yyyy-MM-dd"), n % 2 ? "C01" : "C02");
        // Without a WHERE clause this reaches every instalment present, so it has to follow the
        // inserts.
        CompanyExec("UPDATE SCADCLI SET TIPOPAGAMENTO=2, DESCRIZIONEBANCA='Banca Popolare di Sondrio', CODICEBANCAABI='05696', "
                    "CODICESPORTELLOCAB='11000', CODICEIBAN='IT60X0569611000000012345X01'");
    }

    // The model of the form's profile over a snapshot of its instalments.
    std::unique_ptr<TStDEZStampa> Modello(TIntScadForm& form)
    {
        TIntScadStampa stampa(form);
        TSessioneScadenze copia(*hub, form.Modulo(), ScadenzeClienti, false);
        stampa.Istantanea(copia);
        // The model is composed while the snapshot still has its rows, found through the session's
        // code. Callers read it after Azzera has run and the session is gone, so it must hold its
        // own values.
        auto modello = stampa.IntScad_StampaScadenze(copia.Codice);
        copia.Azzera();
        return modello;
    }

    // The model rendered as the report viewer renders it, to a PDF whose
    // first page goes to build/screens/<name>.png; the PDF's text.
    QString Pdf(TStDEZStampa& modello, const QString& nome)
    {
        const QString xml = Path(nome + ".xml");
        // Rendering starts from the saved XML and not from the object in memory, so a value lost
        // in saving would be missing from the PDF text too.
        modello.SalvaXML(xml);
        QFile file(xml);
        // EXPECT is used because the ASSERT macros of GoogleTest return without a value and do not
        // compile in a function that returns a QString.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        report::PageSpool spool(QSize(21000, 29690), Path(""));
        report::RenderModelXml(file, spool);
        EXPECT_TRUE(report::WritePdf(spool, Path(nome + ".pdf"), "Stampa interrogazione scadenze"));
        EXPECT_TRUE(PdfFirstPageToPng(Path(nome + ".pdf"), nome));
        return PdfText(Path(nome + ".pdf"));
    }

    static double Numero(TStDEZDati& dati, const char* nome) { return dati.DatoPerNome(nome)->Numero(); }
    // Finds a constant's position by name. The result is -1 when the model has no such constant,
    // which one test expects, so check it before passing it to Elemento where absence is possible.
    static int Costante(TStDEZStampa& modello, const QString& nome)
    {
        for (int i = 0; i < modello.Costanti.Conteggio(); ++i)
            if (modello.Costanti.Elemento(i).TipoDato().Nome == nome)
                return i;
        return -1;
    }
};

TEST_F(IntScadStampaTest, ThirtyOneRowsAtFifteenPerPageGiveThreeHeadersAndTheirTotals)
{
    Profilo(1);
    Rate(31);
    auto form = Form();
    auto modello = Modello(*form);
    EXPECT_EQ(modello->Parametri.Report, hub->GetV("BinDir") + "Report/Scadenze.LST");
    EXPECT_EQ(modello->Parametri.TitoloStampa, "Stampa interrogazione scadenze");
    EXPECT_EQ(modello->Parametri.Modalita, 1);
    EXPECT_EQ(modello->Azione, 1);
    // The loop below walks three headers, so a different count has to stop the test here.
    ASSERT_EQ(modello->Testate.Conteggio(), 3);
    const int righe[] {15, 15, 1};
    // Amounts are n + 0.5: rows 1 to 15 give 120 + 7.5 = 127.5, rows 16 to 30 give 345 + 7.5 =
    // 352.5, and row 31 is alone with 31.5.
    const double pagine[] {127.5, 352.5, 31.5};
    double somma = 0;
    // Row numbers run on across the headers: the second one starts at 16, not at 1 again.
    int nriga = 0;
    modello->Testate.Primo();
    for (int t = 0; t < 3; ++t, modello->Testate.Successivo()) {
        TStDEZTestata& testata = modello->Testate.Corrente();
        ASSERT_EQ(testata.Righe().Conteggio(), righe[t]);
        for (int r = 0; r < righe[t]; ++r)
            EXPECT_EQ(testata.Righe().Elemento(r).DatoPerNome("NRIGA")->Intero(), ++nriga);
        EXPECT_DOUBLE_EQ(Numero(testata, "IMPORTOPAGINA"), pagine[t]);
        somma += Numero(testata, "IMPORTOPAGINA");
    }
    const int totale = Costante(*modello, "IMPORTOTOTALE");
    // A missing constant would give -1, which must not reach Elemento on the next line.
    ASSERT_GE(totale, 0);
    EXPECT_DOUBLE_EQ(modello->Costanti.Elemento(totale).Numero(), somma);
    EXPECT_DOUBLE_EQ(somma, 511.5);
    // With no setting changed by this test, the date printed is the profile's.
    EXPECT_EQ(modello->Costanti.Elemento(Costante(*modello, "DATASTAMPA")).Data().date(), QDate(2026, 3, 31));
    modello->Testate.Primo();
    TStDEZRiga& prima = modello->Testate.Corrente().Righe().Elemento(0);
    // The name is cut as DividiRagioneSociale does with 32 columns: 31 characters here, the rest
    // in RAGSOC2.
    EXPECT_EQ(prima.DatoPerNome("RAGSOC1")->Stringa(), "Officine Meccaniche Riunite del");
    EXPECT_EQ(prima.DatoPerNome("RAGSOC2")->Stringa(), "Nord Est S.p.A.");
    EXPECT_EQ(prima.DatoPerNome("TIPOPAGAMENTO")->Stringa(), "Ricevuta bancaria"); // as long as the payment table holds it
    EXPECT_EQ(prima.DatoPerNome("TIPODOC")->Stringa(), "FT");

    const QString testo = Pdf(*modello, "IntScadStampa_Scadenze");
    for (const char* atteso : {"Aperte di marzo", "Stampa interrogazione scadenze", "Pag. 1 di", "Totale parziale", "127,50", "01234567897", "IT60X0569611000000012345X01", "Partita IVA"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
    EXPECT_TRUE(PdfText(Path("IntScadStampa_Scadenze.pdf")).contains("511,50"));
}

TEST_F(IntScadStampaTest, TheFourReportsAndCreditNotes)
{
    // The second argument turns on the deduction of credit notes, which makes instalment 2 count
    // as -2.5.
    Profilo(2, 1);
    Rate(6);
    // A credit note printed negative; a member of a grouping never printed.
    CompanyExec("UPDATE SCADCLI SET TIPODOC=1, NOTE='Reso'||ASCII_CHAR(13)||ASCII_CHAR(10)||'merce' WHERE CODICEINTERNO=2");
    CompanyExec("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=99 WHERE CODICEINTERNO=6");
    // Three rows less an offset of four would leave none, yet each header still gets one row.
    // Instalment 6 is left out, hence five headers below.
    hub->SettaValoreTabX("IntScadSt_RighePerPag", "3", false);
    hub->SettaValoreTabX("IntScadSt_OffsetRighePerPag", "4", false);
    auto form = Form();

    auto note = Modello(*form);
    EXPECT_TRUE(note->Parametri.Report.endsWith("Report/ScadenzeNote.LST"));
    ASSERT_EQ(note->Testate.Conteggio(), 5); // one row per header
    note->Testate.Primo();
    note->Testate.Successivo();
    // The second header holds instalment 2, the credit note.
    TStDEZRiga& nota = note->Testate.Corrente().Righe().Elemento(0);
    EXPECT_DOUBLE_EQ(nota.DatoPerNome("IMPORTORATA")->Numero(), -2.5);
    EXPECT_EQ(nota.DatoPerNome("TIPODOC")->Stringa(), "NC");
    // The carriage return and line feed stored in the note come out as one space.
    EXPECT_EQ(nota.DatoPerNome("NOTE")->Stringa(), "Reso merce");
    EXPECT_DOUBLE_EQ(note->Costanti.Elemento(Costante(*note, "IMPORTOTOTALE")).Numero(), 1.5 - 2.5 + 3.5 + 4.5 + 5.5);
    // Each group opens with its total under a caption a person reads, and
    // the payment's name wraps in its column instead of being cut.
    const QString conNote = Pdf(*note, "IntScadStampa_ScadenzeNote");
    EXPECT_TRUE(conNote.contains("Pag. 1 di"));
    EXPECT_TRUE(conNote.contains("Totale pagina: 1,50")) << conNote.toStdString();
    EXPECT_FALSE(conNote.contains("IMPORTOPAGINA")) << conNote.toStdString();
    EXPECT_TRUE(conNote.contains("bancaria")) << conNote.toStdString();

    TipoReport(*form, 4);
    // The offset of four set earlier still applies, so a header now has room for 11 rows and the
    // five instalments fit in one.
    hub->SettaValoreTabX("IntScadSt_RighePerPag", "15", false);
    auto bonifici = Modello(*form);
    EXPECT_TRUE(bonifici->Parametri.Report.endsWith("Report/ScadenzeBonifici.LST"));
    ASSERT_EQ(bonifici->Testate.Conteggio(), 1);
    bonifici->Testate.Primo();
    EXPECT_EQ(bonifici->Testate.Corrente().Righe().Conteggio(), 5); // 15 - 4 per header
    EXPECT_TRUE(Pdf(*bonifici, "IntScadStampa_ScadenzeBonifici").contains("IT60X0569611000000012345X01"));

    TipoReport(*form, 3);
    // This setting replaces the profile's print date with the current one.
    hub->SettaValoreTabX("IntScadSt_TipoData", "Odierna", false);
    auto totali = Modello(*form);
    EXPECT_TRUE(totali->Parametri.Report.endsWith("Report/ScadenzeTotali.LST"));
    // The totals report carries no overall amount among its constants, though the rendered page
    // still shows 12,50, the sum of its rows.
    EXPECT_EQ(Costante(*totali, "IMPORTOTOTALE"), -1);
    EXPECT_EQ(totali->Costanti.Elemento(Costante(*totali, "DATASTAMPA")).Data().date(), QDate::currentDate());
    ASSERT_EQ(totali->Testate.Conteggio(), 1);
    totali->Testate.Primo();
    TStDEZRighe& giorni = totali->Testate.Corrente().Righe();
    ASSERT_EQ(giorni.Conteggio(), 5);
    // The second day has just the credit note, so its total is negative.
    EXPECT_DOUBLE_EQ(giorni.Elemento(1).DatoPerNome("IMPORTO")->Numero(), -2.5);
    const QString testo = Pdf(*totali, "IntScadStampa_ScadenzeTotali");
    EXPECT_TRUE(testo.contains("Totale")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("12,50")) << testo.toStdString();
}

TEST_F(IntScadStampaTest, ThePrintCommandReportsAndClearsItsSnapshot)
{
    // No profile exists yet, so the form opens with nothing selected and the command must refuse
    // to print.
    auto vuoto = Form();
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Nessuna interrogazione selezionata", MessageKind::Warning);
        vuoto->FrameIntScadEdit1_1->ButtonStampa->click();
    }
    vuoto.reset();
    Profilo(1);
    // A new form is needed to pick up the profile just inserted. It finds no instalments yet,
    // which is the second refusal.
    auto form = Form();
    ASSERT_TRUE(form->FrameIntScadEdit1_1->ButtonStampa->isEnabled());
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente");
        form->FrameIntScadEdit1_1->ButtonStampa->click();
    }
    // The instalments arrive while the form is open and without a refresh: the click has to read
    // them from the database itself.
    Rate(2);
    // The report viewer is not beside this program: the failure is told
    // and the snapshot deleted all the same.
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Errore durante la stampa:\r", MessageKind::Error);
        form->FrameIntScadEdit1_1->ButtonStampa->click();
    }
    // EDITASCA holds the snapshot's rows, and none may remain after the failed print.
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM EDITASCA"), (QList<QStringList> {{"0"}}));
}

// The README's program folder: "Directory bin" stored as given, without
// "/" at its end, the print library beside the host program.
TEST_F(IntScadStampaTest, APrintOnAFolderGivenWithoutItsSlashOpensItsPreview)
{
    // programFolder ends with a slash; dropping it gives the form of the folder under test.
    const QString bin = programFolder.chopped(1);
    UserExec("UPDATE ROZUZODUVA SET VALORE='" + bin + "' WHERE PARAMETRO='Directory bin'");
    // The data module is built on the hub, so it is released before the hub is replaced and
    // created again on the new one, which reads the changed parameter.
    modulo.reset();
    hub = NuovoHub();
    modulo = std::make_unique<TDataModuleViduRozF>(hub);
    // Proves that the hub hands out the folder without adding the slash, otherwise the test would
    // not exercise this case.
    ASSERT_EQ(hub->GetV("BinDir"), bin);
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libZide.so", programFolder + "libZide.so"));
    Profilo(1);
    Rate(2);
    auto form = Form();
    QString titolo, pagina;
    // Title and page label are copied while the preview is open, since the window may be gone once
    // the click returns.
    AnteprimaStampa anteprima([&](QDialog& finestra) {
        titolo = finestra.windowTitle();
        pagina = finestra.findChild<QLabel*>("LabelPagina")->text();
    });
    ScriptedDialogs dialogs; // any message fails the test
    form->FrameIntScadEdit1_1->ButtonStampa->click();
    EXPECT_EQ(titolo, "Anteprima di stampa - Stampa interrogazione scadenze");
    EXPECT_EQ(pagina, "Pagina 1 di 1");
    // The snapshot must also be gone after a print that succeeds.
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM EDITASCA"), (QList<QStringList> {{"0"}}));
}

} // namespace

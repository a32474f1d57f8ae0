/*
 * Tests the report model from the inside out: single data with their typed values, cursors over
 * headers and rows, sums, loading from a query, and finally the XML text and the hand-over to
 * libZide.so by EseguiZide. The tests define Variabili and Campi first and then reach the data of
 * a header or row by position, in the order of those definitions. Values are set through
 * TestataCorrente and RigaCorrente, which point at the header or row just added. ModelloEsempio
 * feeds both the golden XML and the golden PDF text, so a change to it can move both files.
 */
#include "framework/RaduveZIZ.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "framework/DatiClient.h"
#include "framework/ReportTestSupport.h"
#include "platform/db/Query.h"
#include "platform/sys/ProgramFolder.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

TEST(ReportModelSuite, ImpostaStringaCutsToTheDeclaredSizeExceptBlobsAndMemos)
{
    // A text of 16 characters against type and size: an ftString of 10 keeps the first 10, an
    // ftMemo ignores its size, and an ftString of 0 keeps nothing, so 0 does not mean unlimited
    // there.
    struct Caso {
        TFieldType tipo;
        int16_t dimensione;
        const char* atteso;
    } casi[] = {
        {ftString, 10, "0123456789"},
        {ftMemo, 10, "0123456789ABCDEF"},
        {ftBlob, 0, "0123456789ABCDEF"},
        {ftString, 0, ""},
    };
    for (const Caso& caso : casi) {
        TStDEZDato dato({"T", caso.tipo, caso.dimensione});
        dato.Azzera();
        dato.ImpostaStringa("0123456789ABCDEF");
        EXPECT_EQ(dato.Stringa(), caso.atteso) << int(caso.tipo) << "/" << caso.dimensione;
        // Holds also for the ftString of size 0, whose text is empty: Vuoto tells whether a value
        // was set, not whether there is something to read.
        EXPECT_FALSE(dato.Vuoto());
    }
}

TEST(ReportModelSuite, SlotsAreIndependentAndAzzeraEmptiesThem)
{
    TStDEZDato dato({"N", ftFloat, 0});
    dato.Azzera();
    EXPECT_TRUE(dato.Vuoto());
    // The integer and the number sit in separate slots: neither setter converts or overwrites the
    // other, even though the field is declared ftFloat.
    dato.ImpostaIntero(7);
    dato.ImpostaNumero(2.5);
    EXPECT_EQ(dato.Intero(), 7);
    EXPECT_EQ(dato.Numero(), 2.5);
    dato.Azzera();
    EXPECT_TRUE(dato.Vuoto());
    EXPECT_EQ(dato.Intero(), 0);
    // An emptied date is 30 December 1899, day zero of Delphi's TDateTime, and not an invalid
    // QDateTime.
    EXPECT_EQ(dato.Data(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST(ReportModelSuite, DatoPerNomeIsCaseSensitive)
{
    TStDEZStampa stampa;
    stampa.Variabili.Aggiungi("CODICE", ftString, 10);
    stampa.AggiungiTestata();
    EXPECT_NE(stampa.TestataCorrente()->DatoPerNome("CODICE"), nullptr);
    EXPECT_EQ(stampa.TestataCorrente()->DatoPerNome("codice"), nullptr);
}

TEST(ReportModelSuite, CursorsAndProgressiveRowNumber)
{
    TStDEZStampa stampa;
    stampa.Campi.Aggiungi("X", ftInteger, 0);
    EXPECT_EQ(stampa.TestataCorrente(), nullptr);
    for (int righe : {2, 5, 4}) {
        stampa.AggiungiTestata();
        for (int r = 0; r < righe; ++r)
            stampa.AggiungiRiga();
    }
    // Moves to the third header and its second row: the 2 + 5 rows of the headers before it plus 2
    // give the progressive number 9.
    stampa.Testate.Primo();
    stampa.Testate.Successivo();
    stampa.Testate.Successivo();
    stampa.Testate.Corrente().Righe().Successivo();
    EXPECT_EQ(stampa.NumeroRigaProgressivo(), 9);

    TStDEZRighe& righe = stampa.Testate.Corrente().Righe();
    // From row 2 of 4, three steps go past the last row. There the current number is 0 and
    // RigaCorrente is null, so a caller must check before using the row.
    for (int i = 0; i < 3; ++i)
        righe.Successivo();
    EXPECT_TRUE(righe.Fine());
    EXPECT_EQ(righe.NumeroCorrente(), 0);
    EXPECT_EQ(stampa.RigaCorrente(), nullptr);

    TStDEZListaTipiDati campi;
    TStDEZRighe vuote(campi);
    EXPECT_TRUE(vuote.Fine());
}

TEST(ReportModelSuite, NamesThatAreNoXmlNamesAreRefused)
{
    TStDEZStampa stampa;
    for (const char* nome : {"", "1CODICE", "RAG SOC", "A<B", "PREZZO$"}) {
        EXPECT_THROW(stampa.Campi.Aggiungi(nome, ftString, 10), ErroreStampa) << nome;
        EXPECT_THROW(stampa.Costanti.AggiungiIntero(nome, 1), ErroreStampa) << nome;
    }
    EXPECT_NO_THROW(stampa.Campi.Aggiungi("_Data_2", ftDate, 0));
}

TEST(ReportModelSuite, SumsOfTheNumberFieldsIncludingTheHeaderKey)
{
    DatiClient righe;
    righe.AggiungiDefinizione("IDTestata", ftInteger);
    righe.AggiungiDefinizione("DESCRIZIONE", ftString, 20);
    righe.AggiungiDefinizione("IMPORTO", ftFloat);
    righe.Crea();
    TStDEZSommatorie somme;
    // Picks the numeric fields in their order of definition and skips DESCRIZIONE. The link key
    // IDTestata is numeric, so it is summed too.
    somme.CaricaDaDataSet(righe);
    ASSERT_EQ(somme.Conteggio(), 2);
    EXPECT_EQ(somme.Elemento(0).Nome, "IDTestata");
    EXPECT_EQ(somme.Elemento(1).Nome, "IMPORTO");

    for (double importo : {10.5, 2.0}) {
        righe.Inserisci();
        righe.Imposta("IDTestata", 2);
        righe.Imposta("IMPORTO", importo);
        somme.Accumula(righe);
    }
    // Clears only the partial sums. IMPORTO then has the partial 1.0 from the last row but the
    // total 10.5 + 2 + 1 = 13.5, and IDTestata totals 2 + 2 + 3 = 7.
    somme.AzzeraParziali();
    righe.Inserisci();
    righe.Imposta("IDTestata", 3);
    righe.Imposta("IMPORTO", 1.0);
    somme.Accumula(righe);
    EXPECT_EQ(somme.Elemento(0).Totale, 7);
    EXPECT_EQ(somme.Elemento(1).Totale, 13.5);
    EXPECT_EQ(somme.Elemento(1).Parziale, 1.0);

    DatiClient senza;
    senza.AggiungiDefinizione("ALTRO", ftString, 5);
    senza.Crea();
    senza.Inserisci();
    EXPECT_NO_THROW(somme.Accumula(senza)); // a field that is not there adds 0
    EXPECT_EQ(somme.Elemento(1).Totale, 13.5);
}

class ReportModelQueryTest : public CompanyDatabaseTest { };

TEST_F(ReportModelQueryTest, RowsFromAQueryTakeTheirTypesAndLeaveNullsEmpty)
{
    Exec("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, LARGHEZZA, NOMECOLONNA) "
         "VALUES (1, 2, 3, 'CODICE', 120, NULL)");
    Query query(db.get(), tr.get());
    // The cast forces a 64-bit column, and 5000000000 does not fit in 32 bits, so a value squeezed
    // through a 32-bit integer would show.
    query.SetSQL("SELECT NOMECAMPO, LARGHEZZA, NOMECOLONNA, CAST(5000000000 AS BIGINT) AS GRANDE FROM STOASP1");
    query.Open();
    TStDEZStampa stampa;
    // The open query gives the definitions first and the rows afterwards; a header is added
    // between the two because rows belong to one.
    stampa.Campi.CaricaDaQuery(query);
    ASSERT_EQ(stampa.Campi.Conteggio(), 4);
    EXPECT_EQ(stampa.Campi.Elemento(1).Tipo, ftInteger);
    EXPECT_EQ(stampa.Campi.Elemento(3).Tipo, ftLargeint);
    stampa.AggiungiTestata();
    stampa.Testate.Corrente().Righe().CaricaDaQuery(query);
    TStDEZRiga* riga = stampa.RigaCorrente();
    ASSERT_NE(riga, nullptr);
    EXPECT_EQ(riga->Dato(0).Stringa(), "CODICE");
    EXPECT_EQ(riga->Dato(1).Intero(), 120);
    // A database null leaves the datum unset, which differs from a text that is set but empty.
    EXPECT_TRUE(riga->Dato(2).Vuoto());
    // A 64-bit integer is kept as its text, cut to the declared size.
    EXPECT_EQ(riga->Dato(3).Stringa(), QString("5000000000").left(stampa.Campi.Elemento(3).Dimensione));
}

// The model of the golden file: constants (one with a line break), header
// fields, two headers (the second without rows) and an empty integer datum.
void ModelloEsempio(TStDEZStampa& stampa)
{
    stampa.Parametri.Report = "/srv/erp/report/Scadenze.lst";
    stampa.Parametri.TitoloStampa = "Scadenze & incassi";
    stampa.Parametri.MostraProgressBar = true;
    stampa.Parametri.Allegati << "/tmp/a.pdf";
    stampa.Parametri.FileTipo = 3;
    stampa.Parametri.FileNome = "/tmp/scadenze.csv";
    stampa.Azione = 3;
    // The ampersands, accents and line break make the writer escape and encode; the header text
    // "Rossi <Mario>" does the same for angle brackets.
    stampa.Costanti.AggiungiStringa("Ditta", 30, "Caffè & tè\r\nS.r.l.");
    stampa.Costanti.AggiungiIntero("Anno", 2024);
    stampa.Costanti.AggiungiNumero("Soglia", 1234.5);
    stampa.Costanti.AggiungiData("Dal", QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    stampa.Variabili.Aggiungi("CLIENTE", ftString, 20);
    stampa.Variabili.Aggiungi("DATA", ftDate, 0);
    stampa.Campi.Aggiungi("RATA", ftInteger, 0);
    stampa.Campi.Aggiungi("IMPORTO", ftFloat, 0);
    stampa.Campi.Aggiungi("NOTE", ftMemo, 0);
    stampa.AggiungiTestata();
    stampa.TestataCorrente()->Dato(0).ImpostaStringa("Rossi <Mario>");
    stampa.TestataCorrente()->Dato(1).ImpostaData(QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    stampa.AggiungiRiga();
    stampa.RigaCorrente()->Dato(0).ImpostaIntero(1);
    stampa.RigaCorrente()->Dato(1).ImpostaNumero(100.25);
    stampa.RigaCorrente()->Dato(2).ImpostaStringa("Prima rata €");
    stampa.AggiungiRiga();
    stampa.RigaCorrente()->Dato(1).ImpostaNumero(-7);
    stampa.AggiungiTestata();
    stampa.TestataCorrente()->Dato(0).ImpostaStringa("Bianchi");
}

TEST(ReportXmlSuite, TheModelIsWrittenAsTheGoldenFile)
{
    TStDEZStampa stampa;
    ModelloEsempio(stampa);
    QTemporaryDir cartella;
    const QString file = cartella.filePath("modello.xml");
    ASSERT_TRUE(stampa.SalvaXML(file));
    QFile letto(file);
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    const QByteArray bytes = letto.readAll();
    // Written before the comparison, so the produced file is there for a diff when the check
    // fails.
    ReportActual("report_model.xml", bytes);
    EXPECT_EQ(bytes, ReportGolden("report_model.xml"));
    EXPECT_EQ(stampa.TestataCorrente(), nullptr); // the writer walked the headers to their end
}

TEST(ReportXmlSuite, ActionsKindsAndOptionalParts)
{
    // Several numbers may share a name: actions 0 and 1 both give MostraFinestraZide, and of the
    // kinds tried only 2 gives Etichetta.
    struct Caso {
        uint8_t azione, modalita;
        const char* azioneAttesa;
        const char* modalitaAttesa;
    } casi[] = {{0, 0, "MostraFinestraZide", "Lista"}, {1, 1, "MostraFinestraZide", "Lista"},
        {3, 2, "Anteprima", "Etichetta"}, {7, 3, "Export", "Lista"}};
    for (const Caso& caso : casi) {
        TStDEZStampa stampa;
        stampa.Azione = caso.azione;
        stampa.Parametri.Modalita = caso.modalita;
        stampa.AggiungiTestata();
        QStringList righe;
        ASSERT_TRUE(stampa.ScriviXML(righe));
        const QString testo = righe.join('\n');
        EXPECT_TRUE(righe.contains(QString("   <Azione>%1</Azione>").arg(caso.azioneAttesa))) << testo.toStdString();
        EXPECT_TRUE(righe.contains(QString("      <Modalita>%1</Modalita>").arg(caso.modalitaAttesa))) << testo.toStdString();
        EXPECT_FALSE(testo.contains("<Costanti>"));
        EXPECT_FALSE(testo.contains("<Mail>"));
        EXPECT_FALSE(testo.contains("<Righe>"));
        // No header fields: no definitions, yet every header has its container.
        EXPECT_FALSE(righe.contains("      <Variabili>"));
        // The same tag stands at two depths and only the indentation tells them apart: six blanks
        // for the definitions, nine for the container in a header.
        EXPECT_TRUE(righe.contains("         <Variabili>"));
    }
}

class ReportZideTest : public WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        QDir().mkpath(Path("prog"));
        // The folder starts empty, without libZide.so; a test that needs the library links it in.
        // The setting outlives the fixture, so TearDown clears it for the tests that follow.
        SetProgramFolder(Path("prog") + "/");
    }
    void TearDown() override
    {
        SetProgramFolder({});
        WorkFolderTest::TearDown();
    }
};

TEST_F(ReportZideTest, WithoutTheLibraryTheFileStaysAndTheErrorSaysSo)
{
    TStDEZStampa stampa;
    QDir().mkpath(Path("report"));
    stampa.Parametri.Report = Path("report/Scadenze.lst");
    stampa.Parametri.DirectoryTemp = Path("manca");
    try {
        stampa.EseguiZide();
        FAIL() << "no error";
    } catch (const ErroreStampa& errore) {
        EXPECT_EQ(errore.Testo(), "libZide.so non trovata");
    }
    // The file went to the report's folder, since the temporary one is missing.
    EXPECT_EQ(QDir(Path("report")).entryList({"*.xml"}).size(), 1);
}

TEST_F(ReportZideTest, AnExportThroughTheLibraryWritesThePdfAndDeletesTheModelFile)
{
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libZide.so", Path("prog/libZide.so")));
    TStDEZStampa stampa;
    ModelloEsempio(stampa);
    stampa.Azione = 7;
    stampa.Parametri.FileTipo = 0;
    stampa.Parametri.FileNome = Path("scadenze.pdf");
    // This folder exists, so the model file is written here and not beside the report; the check
    // after the run looks here and expects it gone.
    stampa.Parametri.DirectoryTemp = Path("");
    stampa.EseguiZide();
    EXPECT_TRUE(QDir(Path("")).entryList({"*.xml"}).isEmpty());
    // The constant's line break comes out as a blank: "tè" and "S.r.l." were on two lines in the
    // model and are searched for as one text.
    const QString testo = PdfText(Path("scadenze.pdf"));
    // The text constant (the company) and the title head the page; the
    // number, amount and date constants steer the print and are not shown.
    for (const char* atteso : {"tè S.r.l.", "Scadenze & incassi", "CLIENTE: Rossi <Mario>",
             "DATA: 31/12/2024", "100,25", "-7,00", "Prima rata €", "Pag. 1 di 1"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
    for (const char* tecnico : {"Ditta", "Anno", "Soglia", "1234", "05/03/2024"})
        EXPECT_FALSE(testo.contains(tecnico)) << tecnico;
    // The amounts are totalled on one line, the instalment numbers are not.
    for (const char* totale : {"^ *Totale parziale +93,25 *$", "^ *Totale +93,25 *$"})
        EXPECT_TRUE(testo.contains(QRegularExpression(totale, QRegularExpression::MultilineOption)))
            << totale << "\n" << testo.toStdString();
    EXPECT_TRUE(SameAsGoldenText(testo, "report_model.txt"));
    const QSizeF pagina = PdfPageSize(Path("scadenze.pdf"));
    EXPECT_LT(pagina.width(), pagina.height());
    EXPECT_TRUE(PdfFirstPageToPng(Path("scadenze.pdf"), "ReportModelXmlPage1"));
}

} // namespace

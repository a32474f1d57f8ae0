/*
 * Runs electronic invoice XML through the reader, the VAT code matching and the import, then reads
 * the database back to check what was written. The fixture seeds the suppliers, payment terms,
 * document types, VAT codes and settings that the import looks up, and its Importa helper chains
 * the three steps in their required order. Sample files cover the plain cases, while one XML text
 * held in the code combines several rows, rates and instalments. The other tests vary an input or
 * a setting and check due dates, refusals with their messages, and that a failed import leaves
 * nothing behind.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>

#include "documents/DocumentiFixture.h"
#include "documents/einvoice/DocumentiFTE.h"
#include "documents/einvoice/LetturaFTE.h"
#include "documents/einvoice/ZoreZaruFixture.h"
#include "session/ErroreZuvuvoForm.h"
#include "session/Utilita.h"
#include "support/ScriptedDialogs.h"
#include "buildfolders/BuildFolders.h"

// Received electronic invoices become purchase invoices with their rows,
// totals and supplier due dates.

namespace {

// The sample files of the invoice standard.
QString Campioni()
{
    // The trailing slash is needed because callers append the bare file name.
    return SourceFolder() + "/tests/fixtures/fatturapa/samples/";
}

// A supplier invoice of our own: several rows and VAT rates, a long
// description, a surcharge-free discount, stamp duty, withholding, pension
// fund and three instalments. Its number has 25 characters.
const char kFatturaPropria[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<p:FatturaElettronica versione="FPR12" xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2">
<FatturaElettronicaHeader>
 <DatiTrasmissione><IdTrasmittente><IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdTrasmittente>
  <ProgressivoInvio>00077</ProgressivoInvio><FormatoTrasmissione>FPR12</FormatoTrasmissione><CodiceDestinatario>0000000</CodiceDestinatario></DatiTrasmissione>
 <CedentePrestatore><DatiAnagrafici><IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdFiscaleIVA>
  <Anagrafica><Denominazione>Ferramenta dell'Orso</Denominazione></Anagrafica><RegimeFiscale>RF01</RegimeFiscale></DatiAnagrafici>
  <Sede><Indirizzo>Via Po 1</Indirizzo><CAP>10100</CAP><Comune>Torino</Comune><Nazione>IT</Nazione></Sede></CedentePrestatore>
 <CessionarioCommittente><DatiAnagrafici><CodiceFiscale>RSSMRA80A01H501U</CodiceFiscale><Anagrafica><Denominazione>Noi</Denominazione></Anagrafica></DatiAnagrafici>
  <Sede><Indirizzo>Via Roma 2</Indirizzo><CAP>00100</CAP><Comune>Roma</Comune><Nazione>IT</Nazione></Sede></CessionarioCommittente>
</FatturaElettronicaHeader>
<FatturaElettronicaBody>
 <DatiGenerali><DatiGeneraliDocumento>
  <TipoDocumento>TD01</TipoDocumento><Divisa>EUR</Divisa><Data>2024-03-28</Data><Numero>2024/FORNITORE-ALFA-00012</Numero>
  <DatiRitenuta><TipoRitenuta>RT02</TipoRitenuta><ImportoRitenuta>4.00</ImportoRitenuta><AliquotaRitenuta>20.00</AliquotaRitenuta><CausalePagamento>A</CausalePagamento></DatiRitenuta>
  <DatiBollo><BolloVirtuale>SI</BolloVirtuale><ImportoBollo>2.00</ImportoBollo></DatiBollo>
  <DatiCassaPrevidenziale><TipoCassa>TC22</TipoCassa><AlCassa>4.00</AlCassa><ImportoContributoCassa>5.00</ImportoContributoCassa>
   <ImponibileCassa>125.00</ImponibileCassa><AliquotaIVA>22.00</AliquotaIVA></DatiCassaPrevidenziale>
  <ImportoTotaleDocumento>159.75</ImportoTotaleDocumento>
 </DatiGeneraliDocumento></DatiGenerali>
 <DatiBeniServizi>
  <DettaglioLinee><NumeroLinea>1</NumeroLinea><CodiceArticolo><CodiceTipo>FORN</CodiceTipo><CodiceValore>ART'001</CodiceValore></CodiceArticolo>
   <Descrizione>Viti dell'impianto</Descrizione><Quantita>10.00</Quantita><UnitaMisura>PEZZI</UnitaMisura><PrezzoUnitario>2.50</PrezzoUnitario>
   <ScontoMaggiorazione><Tipo>SC</Tipo><Percentuale>10.00</Percentuale></ScontoMaggiorazione><PrezzoTotale>22.50</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>
  <DettaglioLinee><NumeroLinea>2</NumeroLinea>
   <Descrizione>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBCCCCCCCCCCCCCCCCCCCC</Descrizione>
   <Quantita>2.00</Quantita><PrezzoUnitario>50.00</PrezzoUnitario><PrezzoTotale>100.00</PrezzoTotale><AliquotaIVA>10.00</AliquotaIVA></DettaglioLinee>
  <DettaglioLinee><NumeroLinea>3</NumeroLinea><Descrizione>Trasporto</Descrizione><Quantita>0.00</Quantita><PrezzoUnitario>10.00</PrezzoUnitario>
   <PrezzoTotale>10.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>
  <DettaglioLinee><NumeroLinea>4</NumeroLinea><Descrizione>Nota descrittiva</Descrizione><PrezzoUnitario>0.00</PrezzoUnitario>
   <PrezzoTotale>0.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>
  <DettaglioLinee><NumeroLinea>5</NumeroLinea><Descrizione>Imposta di bollo</Descrizione><Quantita>1.00</Quantita><PrezzoUnitario>2.00</PrezzoUnitario>
   <PrezzoTotale>2.00</PrezzoTotale><AliquotaIVA>0.00</AliquotaIVA><Natura>N1</Natura></DettaglioLinee>
  <DettaglioLinee><NumeroLinea>6</NumeroLinea><Descrizione>Rimborso bollo</Descrizione><Quantita>1.00</Quantita><PrezzoUnitario>2.00</PrezzoUnitario>
   <PrezzoTotale>2.00</PrezzoTotale><AliquotaIVA>0.00</AliquotaIVA><Natura>N1</Natura></DettaglioLinee>
  <DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>37.50</ImponibileImporto><Imposta>8.25</Imposta><EsigibilitaIVA>I</EsigibilitaIVA></DatiRiepilogo>
  <DatiRiepilogo><AliquotaIVA>10.00</AliquotaIVA><ImponibileImporto>100.00</ImponibileImporto><Imposta>10.00</Imposta><EsigibilitaIVA>I</EsigibilitaIVA></DatiRiepilogo>
  <DatiRiepilogo><AliquotaIVA>0.00</AliquotaIVA><Natura>N1</Natura><ImponibileImporto>4.00</ImponibileImporto><Imposta>0.00</Imposta></DatiRiepilogo>
 </DatiBeniServizi>
 <DatiPagamento><CondizioniPagamento>TP01</CondizioniPagamento>
  <DettaglioPagamento><ModalitaPagamento>MP12</ModalitaPagamento><DataScadenzaPagamento>2024-04-30</DataScadenzaPagamento><ImportoPagamento>53.25</ImportoPagamento></DettaglioPagamento>
  <DettaglioPagamento><ModalitaPagamento>MP12</ModalitaPagamento><DataScadenzaPagamento>2024-05-31</DataScadenzaPagamento><ImportoPagamento>53.25</ImportoPagamento></DettaglioPagamento>
  <DettaglioPagamento><ModalitaPagamento>MP12</ModalitaPagamento><DataScadenzaPagamento>2024-06-30</DataScadenzaPagamento><ImportoPagamento>53.25</ImportoPagamento></DettaglioPagamento>
 </DatiPagamento>
</FatturaElettronicaBody>
</p:FatturaElettronica>
)";

// The seeded rows are what the expected values below refer to: F001 has payment terms and F002 has
// none, FTA and NCA are the invoice and credit note types of the same line, and the VAT codes are
// numbers chosen here. Changing one of them changes what several tests must expect.
class ImportFTETest : public DocumentiTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so that its preparation is complete before settings
        // and rows are added on top.
        DocumentiTest::SetUp();
        // This line code ends up in LINEA of the invoice header and in LINEADOCUMENTO of its due
        // dates. Without the setting ImportFTE returns -1 and writes nothing, which a test below
        // provokes by deleting it from TABX.
        Impostazione("FTE_LineaImport", "FA");
        Impostazione("ModoContabScad", "1");
        // CODICEPAGAMENTO 3 leads to the PAGAMENT row added below, whose TIPOPAGAMENTO 2 is the
        // value expected in SCADFOR. F002 leaves the column NULL, and for such a supplier the
        // import creates the invoice but no due dates.
        Scrivi("INSERT INTO FORNITO (CODICE, RAGSOC, CODICEPAGAMENTO) VALUES ('F001', 'Ferramenta', 3)");
        Scrivi("INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F002', 'Senza pagamento')");
        Scrivi("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO) VALUES (3, 'RB 30-60-90', 2)");
        // FATTURANOTACREDITO shows in TIPODOC of the due dates: a type marked F gives 0 and one
        // marked N gives 1.
        Scrivi("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, FATTURANOTACREDITO) VALUES ('FTA', 'FA', 'F')");
        Scrivi("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, FATTURANOTACREDITO) VALUES ('NCA', 'FA', 'N')");
        // Three codes share the rate 0, so the rate alone cannot pick one; what tells them apart
        // is the nature code at the end of the description. Only the extended description is sure
        // to hold it whole: cut to 18 characters, "Non imponibile N3.1" loses its last digit,
        // while "Escluso art. 15 N1" just fits.
        for (const auto& [codice, aliquota, descrizione] : {std::tuple{22, 22, "Iva 22"}, {10, 10, "Iva 10"},
                 {31, 0, "Escluso art. 15 N1"}, {32, 0, "Non imponibile N3.1"}, {33, 0, "Non soggetto N2.1"}})
            Scrivi("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA, DESCRIZIONEESTESA) VALUES (:C, :A, :R, :E)",
                {codice, aliquota, QString(descrizione).left(18), descrizione});
        Scrivi("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1) VALUES (1, 'CASSA', 'Contributo INPS 4%')");
    }

    // The file's first invoice, VAT codes matched, imported.
    int Importa(const QByteArray& xml, const QString& fornitore = "F001", const QString& tipo = "FTA")
    {
        auto documenti = LeggiFTERicevuta(xml);
        EXPECT_EQ(documenti.size(), 1u);
        // Matching comes before the import because it works on the parsed document, and the import
        // then writes the codes found there into the header and the rows.
        AbbinaCodiciIVAFTE(hub->IBDatabase1, hub->IBTransaction1, *documenti.front());
        return TDocumentiFTE(Doc()).ImportFTE(*documenti.front(), fornitore, tipo);
    }

    int Conta(const QString& tabella) { return Leggi("SELECT COUNT(*) FROM " + tabella).toInt(); }

    // Selects by row number alone, across all invoices in the table. The answer is clear only
    // while a single invoice has a row with that number, so tests that import twice must filter by
    // CODICEFATTURA or ask for a number that just one invoice reaches.
    QVariant Riga(int nriga, const QString& colonna)
    {
        return Leggi("SELECT " + colonna + " FROM RIGHEFATTURECAR WHERE NRIGA=:N", {nriga});
    }
};

// One sample file with the values its import must produce. The strings are literals, so the
// pointers stay valid for the whole run.
struct Campione {
    const char* nome; // of the test case
    const char* file;
    const char* numero;
    double totale;
    int righe;
    int codIva;
    const char* scadenza;
};

// GoogleTest finds this overload through the namespace of Campione, so it has to stay next to the
// type. Without it a failure would show the raw bytes of the struct, pointers included.
void PrintTo(const Campione& campione, std::ostream* os)
{
    *os << campione.file;
}

// The parameter interface is added by inheritance because the fixture already derives from another
// test class and so cannot be a TestWithParam.
class CampioniFTETest : public ImportFTETest, public ::testing::WithParamInterface<Campione> { };

TEST_P(CampioniFTETest, TheSampleFilesBecomePurchaseInvoices)
{
    const Campione c = GetParam();
    const int id = Importa(LeggiFile(Campioni() + c.file));
    ASSERT_GT(id, 0);
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM FATTURECAR WHERE ID=:I", {id}).toString(), c.numero);
    EXPECT_EQ(Leggi("SELECT LINEA FROM FATTURECAR WHERE ID=:I", {id}).toString(), "FA");
    EXPECT_EQ(Leggi("SELECT CODICEFORNITORE FROM FATTURECAR WHERE ID=:I", {id}).toString(), "F001");
    // The payment code is the one of the supplier's record, not something the XML carries: F001
    // was seeded with 3.
    EXPECT_EQ(Leggi("SELECT PAGAMENTO FROM FATTURECAR WHERE ID=:I", {id}).toInt(), 3);
    EXPECT_DOUBLE_EQ(Leggi("SELECT TOTALEDOCUMENTO FROM FATTURECAR WHERE ID=:I", {id}).toDouble(), c.totale);
    EXPECT_EQ(Leggi("SELECT CODIVA1 FROM FATTURECAR WHERE ID=:I", {id}).toInt(), c.codIva);
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM RIGHEFATTURECAR WHERE CODICEFATTURA=:I", {id}).toInt(), c.righe);
    EXPECT_EQ(Riga(1, "DESCRIZIONE").toString(), "Mouse Optical");
    EXPECT_EQ(Riga(1, "UDM").toString(), "Unit");

    // One due date is expected although the supplier's terms are described as 30-60-90: number,
    // date and amount of the instalments follow the file. The queries after this one have no
    // filter, so they count on SCADFOR holding only this row.
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM SCADFOR WHERE IDDOCUMENTO=:I", {id}).toInt(), 1);
    EXPECT_EQ(Leggi("SELECT NUMERODOCUMENTO FROM SCADFOR").toString(), c.numero);
    EXPECT_EQ(Leggi("SELECT DATASCADENZA FROM SCADFOR").toDate(), QDate::fromString(c.scadenza, Qt::ISODate));
    EXPECT_DOUBLE_EQ(Leggi("SELECT IMPORTORATA FROM SCADFOR").toDouble(), c.totale);
    EXPECT_DOUBLE_EQ(Leggi("SELECT IMPORTODOCUMENTO FROM SCADFOR").toDouble(), c.totale);
    EXPECT_EQ(Leggi("SELECT TIPOPAGAMENTO FROM SCADFOR").toInt(), 2);
    // Four columns checked in one string: line FA, supplier F001, 1 instalment in total and
    // document kind 0 for an invoice join into "FAF00110". A NULL in any of them would make the
    // whole concatenation NULL and fail the check.
    EXPECT_EQ(Leggi("SELECT LINEADOCUMENTO || CODICEPERSONA || TOTALERATE || TIPODOC FROM SCADFOR").toString(), "FAF00110");
}

// GoogleTest accepts only letters, digits and underscores in the names of parameterized tests, and
// they must be unique. File names contain dots, so each case carries a separate name. The third
// case has rate 0 and expects code 33, which shows the choice among the zero-rate codes.
INSTANTIATE_TEST_SUITE_P(Campioni, CampioniFTETest,
    ::testing::Values(Campione{"Estero", "CHE114993395IVA_00007.xml", "INV/2018/0014", 12.20, 1, 22, "2018-02-28"},
        Campione{"DueRighe", "IT06363391001_00001.xml", "INV/2016/0013", 17.08, 2, 22, "2016-02-29"},
        Campione{"NonSoggetta", "IT06363391001_00013.xml", "INV/2020/0013", 10.00, 1, 33, "2020-02-29"}),
    [](const ::testing::TestParamInfo<Campione>& info) { return std::string(info.param.nome); });

TEST_F(ImportFTETest, AnInvoiceWithSeveralRowsRatesAndInstalments)
{
    // The first three settings concern the stamp duty rows and the last names the article for the
    // pension fund row. Their effect shows in rows 7 and 9 of the table below.
    Impostazione("FTE_RiconosciN1Bollo", "1");
    Impostazione("FTE_ContoBollo", "60.10.01");
    Impostazione("ValBolli", "2");
    Impostazione("FTE_CodArtCassaPrev", "CASSA");
    const int id = Importa(kFatturaPropria);
    ASSERT_GT(id, 0);

    // The number keeps its last 20 characters, in the header and the due dates.
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM FATTURECAR").toString(), "FORNITORE-ALFA-00012");
    EXPECT_EQ(Leggi("SELECT DATADOCUMENTO FROM FATTURECAR").toDate(), QDate(2024, 3, 28));
    // In SQL a concatenation with NULL is NULL. The empty result here, together with the filled
    // TIPOCASSAPREV in the next check, shows that the fund's nature code was left NULL, as the
    // fund is taxed at 22%.
    EXPECT_EQ(Leggi("SELECT TIPOCASSAPREV || NATURAIVACASSAPREV FROM FATTURECAR").toString(), QString());
    EXPECT_EQ(Leggi("SELECT TIPOCASSAPREV FROM FATTURECAR").toString(), "TC22");
    EXPECT_DOUBLE_EQ(Leggi("SELECT IMPORTOCONTRIBUTOCASSAPREV FROM FATTURECAR").toDouble(), 5);
    EXPECT_EQ(Leggi("SELECT CODICEIVACASSAPREV FROM FATTURECAR").toInt(), 22);
    EXPECT_DOUBLE_EQ(Leggi("SELECT PERCRITACC FROM FATTURECAR").toDouble(), 20);
    EXPECT_DOUBLE_EQ(Leggi("SELECT RITACC FROM FATTURECAR").toDouble(), 4);
    EXPECT_EQ(Leggi("SELECT CAUSALEPAG_RITACC FROM FATTURECAR").toString(), "A");
    EXPECT_TRUE(Leggi("SELECT NOTE FROM FATTURECAR").isNull());
    // The import also writes outside the invoice tables: the withholding type of the XML is stored
    // in the supplier's record, which SetUp had left without one.
    EXPECT_EQ(Leggi("SELECT TIPOPERSONA_RITACC FROM FORNITO WHERE CODICE='F001'").toString(), "RT02");

    // Totals: 22% on 22.50 + 10 + 5 (fund), 10% on 100, 4 out of scope.
    EXPECT_DOUBLE_EQ(Leggi("SELECT TOTALEIMPONIBILE FROM FATTURECAR").toDouble(), 141.50);
    EXPECT_DOUBLE_EQ(Leggi("SELECT TOTALEIVA FROM FATTURECAR").toDouble(), 18.25);
    EXPECT_DOUBLE_EQ(Leggi("SELECT TOTALEDOCUMENTO FROM FATTURECAR").toDouble(), 159.75);
    // The total less the withholding: 141.50 + 18.25 = 159.75, and 159.75 - 4.00 = 155.75. The
    // three instalments of 53.25 add up to 159.75, so the due dates cover the total before
    // withholding.
    EXPECT_DOUBLE_EQ(Leggi("SELECT TOTNETTODAPAGARE FROM FATTURECAR").toDouble(), 155.75);

    // Expected contents of one RIGHEFATTURECAR row. The fields are QVariant so that a column can
    // be expected to be NULL, which is different from zero or an empty text.
    struct Attesa {
        int nriga;
        QVariant codice, descrizione, udm, quantita, prezzo, sconto, importo, codIva, conto;
    };
    // A default QVariant is null and stands for a column that must be NULL.
    const QVariant n;
    const Attesa attese[] = {
        {1, "ART\u00B4001", "Viti dell\u00B4impianto", "PEZZ", 10.0, 2.5, 10.0, 22.5, 22, n},
        {2, n, QString(50, u'A'), n, 2.0, 50.0, n, 100.0, 10, n},
        {3, n, QString(50, u'B'), n, n, n, n, n, n, n},
        {4, n, QString(20, u'C'), n, n, n, n, n, n, n},
        {5, n, "Trasporto", n, 1.0, 10.0, n, 10.0, 22, n},
        {6, n, "Nota descrittiva", n, n, n, n, n, 22, n},
        {7, n, "Imposta di bollo", n, 1.0, 2.0, n, 2.0, 31, "60.10.01"},
        {8, n, "Rimborso bollo", n, 1.0, 2.0, n, 2.0, 31, n},
        {9, "CASSA", "Contributo INPS 4%", n, 1.0, 5.0, n, 5.0, 22, n},
    };
    EXPECT_EQ(Conta("RIGHEFATTURECAR"), 9);
    for (const Attesa& a : attese) {
        SCOPED_TRACE(a.nriga);
        // The order of these names must match the order of the values in attesi, since both are
        // read with the same index.
        const QStringList colonne{"CODICEARTICOLO", "DESCRIZIONE", "UDM", "QUANTITA", "PREZZOUNITARIO", "SCONTO", "IMPORTO",
            "CODIVA", "CONTO"};
        const QVariant attesi[] = {a.codice, a.descrizione, a.udm, a.quantita, a.prezzo, a.sconto, a.importo, a.codIva, a.conto};
        for (int c = 0; c < colonne.size(); ++c) {
            // Null is tested apart because a NULL column also converts to an empty text and would
            // pass a plain comparison with "". The other values are compared as text, so that an
            // int or double written here can be matched with whatever numeric type the database
            // returns.
            const QVariant letto = Riga(a.nriga, colonne[c]);
            if (attesi[c].isNull())
                EXPECT_TRUE(letto.isNull()) << colonne[c].toStdString() << " " << letto.toString().toStdString();
            else
                EXPECT_EQ(letto.toString(), attesi[c].toString()) << colonne[c].toStdString();
        }
    }

    EXPECT_EQ(Conta("SCADFOR"), 3);
    // LIST joins the rows into one text, so number, date and amount of all instalments are checked
    // together. The inner query sorts them by instalment number first.
    EXPECT_EQ(Leggi("SELECT LIST(NUMERORATA || ':' || DATASCADENZA || ':' || IMPORTORATA, ' ') FROM "
                    "(SELECT * FROM SCADFOR ORDER BY NUMERORATA)")
                  .toString(),
        "1:2024-04-30:53.25 2:2024-05-31:53.25 3:2024-06-30:53.25");
    // DISTINCT folds the three instalments into one row only if they agree on document number,
    // instalment count and document amount.
    EXPECT_EQ(Leggi("SELECT DISTINCT NUMERODOCUMENTO || '|' || TOTALERATE || '|' || IMPORTODOCUMENTO FROM SCADFOR").toString(),
        "FORNITORE-ALFA-00012|3|159.75");
}

TEST_F(ImportFTETest, ACreditNoteGivesDueDatesOfItsKind)
{
    // The XML is the same as in the DueRighe case, where the kind is 0. The type passed by the
    // caller, NCA, is what turns it into 1.
    ASSERT_GT(Importa(LeggiFile(Campioni() + "IT06363391001_00001.xml"), "F001", "NCA"), 0);
    EXPECT_EQ(Leggi("SELECT TIPODOC FROM SCADFOR").toInt(), 1);
}

TEST_F(ImportFTETest, ExistingDueDatesAreReportedAndLeftAlone)
{
    // Document date, number and supplier equal those of the sample, but the line does not. The
    // warning is still expected, so a different line does not make it another invoice's due date.
    Scrivi("INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, CODICEPERSONA, IMPORTORATA) "
           "VALUES (100, '2016-01-07', 'INV/2016/0013', 'NO LINEA', 'F001', 17.08)");
    ScriptedDialogs dialogs;
    QString testo;
    // The handler only stores the text and the check comes after the import. If no dialog appears,
    // testo stays empty and the comparison fails. The cast relies on the dialog being a
    // TErroreZuvuvoForm.
    dialogs.HandleModal([&](QDialog& dialog) {
        testo = static_cast<TErroreZuvuvoForm&>(dialog).LabelAvviso->text();
        return int(QDialog::Accepted);
    });
    const int id = Importa(LeggiFile(Campioni() + "IT06363391001_00001.xml"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(testo, "ATTENZIONE ANOMALIA. ESISTONO SCADENZE GIA\u00B4 ABBINATE ALLA FATTURA NON CREATE ADESSO\r"
                     "CONTROLLARE E GESTIRE MANUALMENTE");
    // The seeded row is still the only one: the invoice is written, but no due date is added
    // beside those already there.
    EXPECT_EQ(Conta("SCADFOR"), 1);
    EXPECT_EQ(Conta("FATTURECAR"), 1);

    // Due dates of another supplier with the same date and number are not these.
    Scrivi("UPDATE SCADFOR SET CODICEPERSONA='F009'");
    EXPECT_GT(Importa(LeggiFile(Campioni() + "IT06363391001_00001.xml")), 0);
    EXPECT_EQ(Conta("SCADFOR"), 2);
}

TEST_F(ImportFTETest, SettingsThatImportNothingOrNoDueDates)
{
    const QByteArray xml = LeggiFile(Campioni() + "IT06363391001_00001.xml");
    // An empty supplier code is refused with a return value of -1, not with an exception.
    EXPECT_EQ(Importa(xml, ""), -1);
    EXPECT_GT(Importa(xml, "F002"), 0); // a supplier without payment terms has no due dates
    EXPECT_EQ(Conta("SCADFOR"), 0);
    Impostazione("FTE_DisabilitaGenScad", "1");
    hub->IBTransaction1.Commit(); // the session's next snapshot sees the settings
    EXPECT_GT(Importa(xml), 0);
    EXPECT_EQ(Conta("SCADFOR"), 0);
    Scrivi("DELETE FROM TABX WHERE NOME='FTE_LineaImport'");
    hub->IBTransaction1.Commit();
    EXPECT_EQ(Importa(xml), -1);
    // Of the four imports, the one without a supplier and the one without a line wrote nothing.
    // The F002 import and the one with due dates disabled wrote a header each, which makes 2.
    EXPECT_EQ(Conta("FATTURECAR"), 2);
}

TEST_F(ImportFTETest, APaymentDiscrepancyIsNotedInTheHeader)
{
    auto documenti = LeggiFTERicevuta(LeggiFile(Campioni() + "IT06363391001_00001.xml"));
    // The flag is set by hand on the parsed document, so this checks only how ImportFTE reacts to
    // it: by writing the note, without refusing the invoice.
    documenti.front()->DiscrepanzaPagamento = 1;
    const int id = TDocumentiFTE(Doc()).ImportFTE(*documenti.front(), "F001", "FTA");
    EXPECT_EQ(Leggi("SELECT NOTE FROM FATTURECAR WHERE ID=:I", {id}).toString(),
        "ANOMALIA SCADENZE: ACQUISIZIONE CON DISCREPANZA TIPO PAGAMENTO TRA FATTURA ELETTRONICA E PAGAMENTO IN "
        "ANAGRAFICA FORNITORE");
}

TEST_F(ImportFTETest, APensionFundRowFromOneCent)
{
    // The six lines with their two description continuations make 8 rows, and the fund adds the
    // ninth. At 0.005 no fund row is created, at 0.01 it is.
    for (const auto& [contributo, righe] : {std::pair{"0.005", 8}, {"0.01", 9}}) {
        SCOPED_TRACE(contributo);
        const int id = Importa(QByteArray(kFatturaPropria)
                .replace("<ImportoContributoCassa>5.00", QByteArray("<ImportoContributoCassa>") + contributo));
        EXPECT_EQ(Leggi("SELECT COUNT(*) FROM RIGHEFATTURECAR WHERE CODICEFATTURA=:I", {id}).toInt(), righe);
    }
    // Without an article of its own the row is named by what it is.
    EXPECT_EQ(Leggi("SELECT DESCRIZIONE FROM RIGHEFATTURECAR WHERE NRIGA=9").toString(), "Contributo cassa previdenziale");
}

TEST_F(ImportFTETest, UnreadableFilesAreRefusedWithAMessageAndWriteNothing)
{
    const QByteArray campione = LeggiFile(Campioni() + "IT06363391001_00001.xml");
    // An empty sample would itself be refused as unreadable, so the truncated case would pass
    // without testing anything.
    ASSERT_FALSE(campione.isEmpty());
    // Each case spoils one thing and names the text the message must contain. QByteArray::replace
    // changes nothing when the pattern is not found, line break and indentation included. If the
    // sample file changes its layout, the case then imports normally and fails with "nessun
    // errore".
    const struct {
        const char* caso;
        QByteArray xml;
        const char* messaggio;
    } casi[] = {
        {"troncato", campione.left(campione.size() / 2), "Il file non è una fattura elettronica leggibile: "},
        {"vuoto", QByteArray(), "Il file non è una fattura elettronica leggibile: "},
        {"non XML", "Fattura n. 12 del 7/1/2016", "Il file non è una fattura elettronica leggibile: "},
        {"altro documento", "<Ordine><Numero>1</Numero></Ordine>", "manca l'elemento FatturaElettronica"},
        {"numero mancante", QByteArray(campione).replace("<Numero>INV/2016/0013</Numero>", ""), "in Numero"},
        {"importo illeggibile", QByteArray(campione).replace("<PrezzoTotale>4.00", "<PrezzoTotale>4,00"),
            "valore \"4,00\" non valido in PrezzoTotale"},
        {"data illeggibile", QByteArray(campione).replace("2016-02-29", "29/02/2016"),
            "valore \"29/02/2016\" non valido in DataScadenzaPagamento"},
        {"natura sconosciuta", QByteArray(campione).replace("<AliquotaIVA>22.00</AliquotaIVA>\n            </DettaglioLinee>",
                                   "<AliquotaIVA>0.00</AliquotaIVA><Natura>N9</Natura></DettaglioLinee>"),
            "valore \"N9\" non valido in Natura"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.caso);
        try {
            Importa(caso.xml);
            // Records the failure without leaving the function, so the remaining cases still run.
            ADD_FAILURE() << "nessun errore";
        } catch (const EAvviso& errore) {
            EXPECT_TRUE(errore.Message().contains(QString::fromUtf8(caso.messaggio))) << errore.Message().toStdString();
        }
    }
    // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
    EXPECT_EQ(Conta("FATTURECAR") + Conta("RIGHEFATTURECAR") + Conta("SCADFOR"), 0);
}

TEST_F(ImportFTETest, AFailingRowUndoesTheWholeInvoice)
{
    // Pending work of the session goes with the rollback, as with every
    // failure on the main transaction.
    const QByteArray troppo = QByteArray(LeggiFile(Campioni() + "IT06363391001_00001.xml"))
                                  .replace("<Quantita>1.000</Quantita>", "<Quantita>1e20</Quantita>");
    try {
        Importa(troppo);
        FAIL() << "nessun errore";
    } catch (const EAvviso& errore) {
        EXPECT_TRUE(errore.Message().startsWith("Errore interno durante la creazione delle righe:\r"))
            << errore.Message().toStdString();
    }
    EXPECT_EQ(Conta("FATTURECAR") + Conta("RIGHEFATTURECAR") + Conta("SCADFOR"), 0);
    // FORNITO is checked as well because an import can write the withholding type there, as the
    // test with several rows shows.
    EXPECT_TRUE(Leggi("SELECT TIPOPERSONA_RITACC FROM FORNITO WHERE CODICE='F001'").isNull());

    // The session goes on: the next import works.
    EXPECT_GT(Importa(LeggiFile(Campioni() + "IT06363391001_00001.xml")), 0);
}

} // namespace

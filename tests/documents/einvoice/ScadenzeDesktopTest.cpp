/*
 * Checks the traffic of due dates between the desktop tables and the database, in both directions.
 * The customer tests fill a desktop table, call RibaltaScadenzePXsuFB with an invoice id and read
 * SCADCLI back as one string. The supplier tests import an XML invoice through ImportFTE and read
 * the instalments back from the desktop table. Both fixtures let DocumentiTest prepare the session
 * first, then make their folders before the tables inside them. The failure tests look at what is
 * left behind as well as at the error.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>

#include "dataservices/ScadenzeDesktop.h"
#include "documents/DocumentiFixture.h"
#include "documents/einvoice/DocumentiFTE.h"
#include "documents/einvoice/LetturaFTE.h"
#include "documents/einvoice/ZoreZaruFixture.h"
#include "platform/data/DesktopTable.h"
#include "session/Utilita.h"
#include "support/ScriptedDialogs.h"
#include "buildfolders/BuildFolders.h"

// The due dates of the legacy accounting's desktop tables: copied into the
// database for a sales invoice, written for an imported purchase invoice.
// The session has no work folder parameter, so the tables lie under the
// test's current folder.

namespace {

using Record = QMap<QString, QVariant>;

// The due date is the 28th of month 3 + rata: instalment 2 falls on 2024-05-28, and a rata above 9
// would give no valid date. TotaleRate stays 3 however many records a test appends.
Record Rata(const QString& cliente, const QString& numero, int rata, double importo)
{
    return {{"DataDocumento", QDate(2024, 3, 5)},
        {"NumeroDocumento", numero}, {"CodicePersona", cliente},
        {"NumeroRata", rata}, {"TotaleRate", 3},
        {"DataScadenza", QDate(2024, 3 + rata, 28)},
        {"CodicePagamento", 3}, {"ImportoRata", importo},
        {"ImportoDocumento", 100.0}, {"DescrizioneBanca", "Banca d'Alba"},
        {"CodiceIBAN", "IT60X0542811101000000123456"}, {"Pagato", 1}};
}

class ScadenzeDesktopTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        QDir().mkpath("SCADCLI");
        Scrivi("INSERT INTO FATTURE (ID, DATADOCUMENTO, NDOCUMENTO, LINEA, CODICECLIENTE) VALUES (1, '2024-03-05', '12', 'FV', 'C1')");
        // With a NULL line on the invoice, its copied due dates are expected under NO LINEA.
        Scrivi("INSERT INTO FATTURE (ID, DATADOCUMENTO, NDOCUMENTO, LINEA, CODICECLIENTE) VALUES (2, '2024-03-05', '13', NULL, 'C1')");
        // Old due dates for number 12: 901 to 903 belong to C1, the third without a real line, and
        // 904 to C2. Instalment 0 with amount 10 occurs in no desktop record of the customer
        // tests, so a surviving old row can be told from a copied one.
        for (const auto& [codice, linea, cliente] : {std::tuple{901, "FV", "C1"}, {902, "FV", "C1"}, {903, "NO LINEA", "C1"},
                 {904, "FV", "C2"}})
            Scrivi("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, CODICEPERSONA, "
                   "IMPORTORATA, NUMERORATA) VALUES (:C, '2024-03-05', '12', :L, :P, 10, 0)",
                {codice, linea, cliente});
    }

    void Tabella(const QList<Record>& records, const QList<DesktopField>& campi = CampiScadenzeDesktop())
    {
        // The field list can be replaced to imitate tables of another layout. The table object
        // ends with this method, before the code under test opens the same file.
        DesktopTable::Create(TabellaScadCliDesktop(QString()), campi);
        DesktopTable tabella(TabellaScadCliDesktop(QString()), true);
        for (const Record& record : records)
            tabella.Append(record);
    }

    QString Scadenze(const QString& cliente)
    {
        // LIST has no ordering of its own, so the inner query sorts the rows first. The three old
        // rows of C1 read "0:10.00:FV 0:10.00:FV 0:10.00:NO LINEA".
        return Leggi("SELECT LIST(NUMERORATA || ':' || IMPORTORATA || ':' || LINEADOCUMENTO, ' ') FROM "
                     "(SELECT * FROM SCADCLI WHERE CODICEPERSONA=:C ORDER BY NUMERORATA, CODICEINTERNO)",
            {cliente})
            .toString();
    }
};

TEST_F(ScadenzeDesktopTest, TheInvoiceDueDatesReplaceThoseOfTheDatabase)
{
    // Three of the five records match invoice 1; the other two differ in customer or in number and
    // must stay out, which the amount 99 would reveal.
    Tabella({Rata("C1", "12", 1, 30), Rata("C1", "12", 2, 30), Rata("C1", "12", 3, 40), Rata("C9", "12", 1, 99),
        Rata("C1", "77", 1, 99)});
    // The second round finds the rows written by the first: they have to be replaced, not doubled
    // to six.
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        EXPECT_TRUE(TDocumentiFTE(Doc()).RibaltaScadenzePXsuFB("1"));
        EXPECT_EQ(Scadenze("C1"), "1:30.00:FV 2:30.00:FV 3:40.00:FV");
        // Another customer's invoice of the same date and number keeps its due dates.
        EXPECT_EQ(Scadenze("C2"), "0:10.00:FV");
        // The old rows are the ones numbered above 900. A count of zero means that 903 went too,
        // although its line is NO LINEA and the invoice has FV.
        EXPECT_EQ(Leggi("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO > 900 AND CODICEPERSONA='C1'").toInt(), 0);
    }
    // One NULL would turn the whole concatenation into NULL, hence COALESCE on the two columns
    // expected to be empty. Rata leaves out the flags after PAGATO, and they are expected as 0.
    const QString riga = Leggi("SELECT DATASCADENZA || '|' || TOTALERATE || '|' || CODICEPAGAMENTO || '|' || "
                               "DESCRIZIONEBANCA || '|' || CODICEIBAN || '|' || PAGATO || '|' || EMESSARICHIESTAPAGAMENTO || "
                               "'|' || CONTABILIZZATO || '|' || TIPODOC || '|' || RAGGRUPPATO || '|' || "
                               "COALESCE(CODICEPERSONAALTERNATIVO, 'nullo') || '|' || COALESCE(NOTE, 'nullo') "
                               "FROM SCADCLI WHERE CODICEPERSONA='C1' AND NUMERORATA=2")
                             .toString();
    EXPECT_EQ(riga, "2024-05-28|3|3|Banca d'Alba|IT60X0542811101000000123456|1|0|0|0|0|nullo|nullo");
}

TEST_F(ScadenzeDesktopTest, NothingToCopyLeavesTheDatabaseAsItIs)
{
    Tabella({Rata("C9", "12", 1, 99)});
    // Invoice 1 has no record in the table, and 42 is no invoice at all. Both calls succeed, and
    // the old rows must survive: a delete made before knowing that there is something to copy
    // would lose them.
    EXPECT_TRUE(TDocumentiFTE(Doc()).RibaltaScadenzePXsuFB("1"));
    EXPECT_TRUE(TDocumentiFTE(Doc()).RibaltaScadenzePXsuFB("42"));
    EXPECT_EQ(Scadenze("C1"), "0:10.00:FV 0:10.00:FV 0:10.00:NO LINEA");
}

TEST_F(ScadenzeDesktopTest, AnInvoiceWithoutLineAndATableWithoutTheNewerFields)
{
    QList<DesktopField> campi;
    for (const DesktopField& campo : CampiScadenzeDesktop())
        if (campo.Name != "CodiceIBAN" && campo.Name != "CodicePersonaAlternativo")
            campi << campo;
    Record rata = Rata("C1", "13", 1, 100);
    // The record must not name a field that this table lacks; the column is then expected as NULL
    // in the database.
    rata.remove("CodiceIBAN");
    Tabella({rata}, campi);
    EXPECT_TRUE(TDocumentiFTE(Doc()).RibaltaScadenzePXsuFB("2"));
    EXPECT_EQ(Leggi("SELECT LINEADOCUMENTO || '|' || COALESCE(CODICEIBAN, 'nullo') FROM SCADCLI WHERE NUMERODOCUMENTO='13'")
                  .toString(),
        "NO LINEA|nullo");
}

TEST_F(ScadenzeDesktopTest, FailuresChangeNothing)
{
    try {
        // SetUp made the folder but no table in it, so the connection fails. Without an exception,
        // FAIL leaves the test at once.
        TDocumentiFTE(Doc()).RibaltaScadenzePXsuFB("1");
        FAIL() << "nessun errore";
    } catch (const EAvviso& errore) {
        EXPECT_TRUE(errore.Message().startsWith("Impossibile connettersi alla tabella paradox delle scadenze: \r"))
            << errore.Message().toStdString();
    }
    // A bank code the database column cannot hold stops the copy after the delete.
    QList<DesktopField> campi = CampiScadenzeDesktop();
    // The desktop field is widened to twelve characters so that the table itself accepts the long
    // code and the failure comes from the database.
    for (DesktopField& campo : campi)
        if (campo.Name == "CodiceBancaABI")
            campo.Width = 12;
    Record lunga = Rata("C1", "12", 2, 30);
    lunga.insert("CodiceBancaABI", "030690000001");
    // Instalment 1 is valid and comes first, so the copy fails on the second record.
    Tabella({Rata("C1", "12", 1, 30), lunga}, campi);
    try {
        TDocumentiFTE(Doc()).RibaltaScadenzePXsuFB("1");
        FAIL() << "nessun errore";
    } catch (const EAvviso& errore) {
        EXPECT_TRUE(errore.Message().startsWith("Errore interno durante il sincro scadenze paradox:\r"))
            << errore.Message().toStdString();
    }
    // The old rows are all there and instalment 1 is not: the delete and the inserts have to be
    // undone together.
    EXPECT_EQ(Scadenze("C1"), "0:10.00:FV 0:10.00:FV 0:10.00:NO LINEA");
}

// The supplier due dates of an imported invoice in the legacy accounting.
class ScadenzeFornitoreDesktopTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        Impostazione("FTE_LineaImport", "FA");
        // Payment code 3 of the supplier leads to the PAGAMENT record with TipoPagamento 2, the
        // value expected later in the instalments.
        Impostazione("ModoContabScad", "0");
        Scrivi("INSERT INTO FORNITO (CODICE, RAGSOC, CODICEPAGAMENTO) VALUES ('F001', 'Ferramenta', 3)");
        Scrivi("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, FATTURANOTACREDITO) VALUES ('FTA', 'FA', 'F')");
        Scrivi("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'Iva 22')");
        QDir().mkpath("INITAB/PAGAMENT");
        QDir().mkpath("SCADFOR");
        DesktopTable::Create(TabellaPagamentiDesktop(QString()), CampiPagamentiDesktop());
        DesktopTable pagamenti(TabellaPagamentiDesktop(QString()), true);
        pagamenti.Append({{"Codice", 3}, {"TipoPagamento", 2}});
        DesktopTable::Create(TabellaScadForDesktop(QString()), CampiScadenzeDesktop());
        DesktopTable scadenze(TabellaScadForDesktop(QString()), true);
        Record altra = Rata("F007", "ALTRA", 1, 10);
        // An existing record with internal code 40 makes the numbering visible: the next
        // instalments must get 41 and 42.
        altra.insert("CodiceInterno", 40);
        scadenze.Append(altra);
    }

    int Importa(const QByteArray& xml)
    {
        auto documenti = LeggiFTERicevuta(xml);
        // The VAT codes are matched before the import, on the same document object that ImportFTE
        // then receives. The result is the id of the stored invoice, or -1 when the import gives
        // up.
        AbbinaCodiciIVAFTE(hub->IBDatabase1, hub->IBTransaction1, *documenti.front());
        return TDocumentiFTE(Doc()).ImportFTE(*documenti.front(), "F001", "FTA");
    }

    static QByteArray Fattura(const QByteArray& numero)
    {
        // Splits the sample's single payment of 17.08 in two: 7.08 due on 2016-01-31 is put in
        // front, and the original is lowered to 10.00, so the sum still equals the document total.
        return LeggiFile(SourceFolder() + "/tests/fixtures/fatturapa/samples/IT06363391001_00001.xml")
            .replace("INV/2016/0013", numero)
            .replace("<DettaglioPagamento>",
                "<DettaglioPagamento><ModalitaPagamento>MP05</ModalitaPagamento><DataScadenzaPagamento>2016-01-31"
                "</DataScadenzaPagamento><ImportoPagamento>7.08</ImportoPagamento></DettaglioPagamento><DettaglioPagamento>")
            .replace("<ImportoPagamento>17.08", "<ImportoPagamento>10.00");
    }

    QStringList Rate()
    {
        DesktopTable tabella(TabellaScadForDesktop(QString()), false);
        QStringList rate;
        // Starts at 1 because record 0 is the one SetUp appended; an empty list means that nothing
        // was added.
        for (int record = 1; record < tabella.RecordCount(); ++record) {
            QStringList campi;
            for (const char* campo : {"CodiceInterno", "NumeroDocumento", "CodicePersona", "NumeroRata", "TotaleRate",
                     "TipoPagamento", "ImportoRata", "ImportoDocumento", "TipoDoc"})
                campi << tabella.Value(record, campo).toString();
            campi << tabella.Value(record, "DataScadenza").toDate().toString(Qt::ISODate);
            rate << campi.join(u'|');
        }
        return rate;
    }
};

TEST_F(ScadenzeFornitoreDesktopTest, TheInstalmentsGoToTheDesktopTableOnceTheInvoiceIsStored)
{
    const int id = Importa(Fattura("2016/FORNITORE-ALFA-00013"));
    ASSERT_GT(id, 0);
    // Twelve characters of the number, in the header and the due dates.
    EXPECT_EQ(Leggi("SELECT NDOCUMENTO FROM FATTURECAR").toString(), "E-ALFA-00013");
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM SCADFOR").toInt(), 0);
    // Both rows carry the document total 17.08 beside their own amount, and TotaleRate is 2, the
    // number of payments in the XML.
    EXPECT_EQ(Rate(), (QStringList{"41|E-ALFA-00013|F001|1|2|2|7.08|17.08|0|2016-01-31",
                          "42|E-ALFA-00013|F001|2|2|2|10|17.08|0|2016-02-29"}));

    // The same invoice again, with any modal dialog accepted: it gets a higher id, but the table
    // must hold two instalments, not four.
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Accepted); });
    EXPECT_GT(Importa(Fattura("2016/FORNITORE-ALFA-00013")), id);
    EXPECT_EQ(Rate().size(), 2);
}

TEST_F(ScadenzeFornitoreDesktopTest, AnImportThatFailsWritesNoDesktopDueDates)
{
    try {
        // A quantity of 1e20 makes the import throw; the desktop table lies outside the database
        // transaction, so it must not have been written by then.
        Importa(Fattura("X").replace("<Quantita>1.000</Quantita>", "<Quantita>1e20</Quantita>"));
        FAIL() << "nessun errore";
    } catch (const EAvviso&) {
    }
    EXPECT_TRUE(Rate().isEmpty());

    // Without the payments table the import reports an error and returns -1 instead of throwing.
    QFile::remove("INITAB/PAGAMENT/PAGAMENT.dbf");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno durante la connessione alla tabella \"INITAB/PAGAMENT/PAGAMENT.DB\"\r",
        MessageKind::Error);
    EXPECT_EQ(Importa(Fattura("Y")), -1);
    // Zero rows cover both attempts, the one that threw and the one that returned -1.
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM FATTURECAR").toInt(), 0);
    EXPECT_TRUE(Rate().isEmpty());
}

} // namespace

/*
 * Drives TDocumentiFTE through sending an invoice, previewing an issued one and previewing a
 * received one. The fixture stores matching credentials in the settings and in the server
 * directory's account file, and saves one invoice in a year and month folder. Each test then
 * changes settings or inserts rows, calls a fresh TDocumentiFTE over the same Doc(), and judges
 * the result by output parameters, exception texts and the logs in the server directory. File
 * numbers and viewed files add up within a test, so the order of its calls matters.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "documents/DocumentiFixture.h"
#include "documents/einvoice/DocumentiFTE.h"
#include "documents/einvoice/FTElettroniche.h"
#include "documents/einvoice/ZoreZaruFixture.h"
#include "platform/sys/ProgramFolder.h"
#include "buildfolders/BuildFolders.h"

// The documents module configures the intermediary's components from the
// company's and the user's settings.

namespace {

class FTEModuloTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        SetProgramFolder(BuildFolder());
        // The variable belongs to the whole process, so TearDown has to remove it.
        qputenv("ZOREZARU_SERVER", cartella.filePath("server").toUtf8());
        QDir().mkpath(cartella.filePath("server"));
        // One value per line, equal to FTE_NomeUtente and FTE_Password below; change them
        // together, since a differing password is answered with 401.
        ScriviFile(cartella.filePath("server/account"), "mario\nSegreta!42\n");
        // The flag is true for values kept per user and false for those of the company. Only the
        // first entry names std::tuple: it fixes the element type to which the other braces
        // convert.
        for (const auto& [nome, valore, perUtente] : {std::tuple{"FTE_NomeUtente", "mario", true},
                 {"FTE_Password", "Segreta!42", true}, {"FTE_Mail", "fatture@ditta.it", true},
                 {"FTE_NazioneCedente", "IT", false}, {"FTE_PICedente", "01234567890", false},
                 {"FTE_CFCedente", "01234567890", false}})
            ASSERT_TRUE(Doc().SettaValoreTabX(nome, valore, perUtente));
        // Year and month agree with the March 2024 document dates inserted by the issued preview
        // test.
        fatture = cartella.filePath("FTE/2024/03");
        QDir().mkpath(fatture);
        // Number 42 gives IT01234567890_00042DEZ.xml, the name expected later in visti.log.
        SalvaFatturaMinima(QDir(fatture).filePath(NomeFileFTE("01234567890", 42)), 42);
    }

    void TearDown() override
    {
        SetProgramFolder(QString());
        qunsetenv("ZOREZARU_SERVER");
        // Set by the sending test alone, but removed here so that it goes away even when an
        // assertion ends that test early.
        qunsetenv("ZOREZARU_RISPOSTA_SendFile");
        DocumentiTest::TearDown();
    }

    QString Comandi() const { return QString::fromUtf8(LeggiFile(cartella.filePath("server/comandi.log"))); }

    QTemporaryDir cartella;
    QString fatture;
};

TEST_F(FTEModuloTest, SendsTheInvoiceOfItsFolderWithThePlatformOfTheSettings)
{
    QString archiveId, zip, nome;
    ASSERT_TRUE(TDocumentiFTE(Doc()).InviaFTEZoreZaru(fatture, NomeFileFTE("01234567890", 42), archiveId, zip, nome));
    EXPECT_EQ(nome, "IT01234567890_00001");
    EXPECT_EQ(zip, "IT01234567890_00002.zip");
    EXPECT_FALSE(archiveId.isEmpty());
    // The archive lands in 03.inv, a sibling of the month folder 03, not inside it.
    EXPECT_TRUE(QFile::exists(fatture + ".inv/IT01234567890_00002.zip"));
    EXPECT_TRUE(Comandi().contains("BN.B2B.Library.Servizi.Pres_B2BInterop.exe \\ValidateFile"));

    // Settings 4 and 5 both select ZoreZaruClient.exe, with TEST and PRODUZIONE respectively;
    // without the setting, the send above used the interop program.
    ASSERT_TRUE(Doc().SettaValoreTabX("FTE_Piattaforma", "4", false));
    ASSERT_TRUE(TDocumentiFTE(Doc()).InviaFTEZoreZaru(fatture, NomeFileFTE("01234567890", 42), archiveId, zip, nome));
    EXPECT_TRUE(Comandi().contains("ZoreZaruClient.exe Ambiente=TEST Servizio=SendFile"));
    ASSERT_TRUE(Doc().SettaValoreTabX("FTE_Piattaforma", "5", false));
    ASSERT_TRUE(TDocumentiFTE(Doc()).InviaFTEZoreZaru(fatture, NomeFileFTE("01234567890", 42), archiveId, zip, nome));
    EXPECT_TRUE(Comandi().contains("ZoreZaruClient.exe Ambiente=PRODUZIONE Servizio=SendFile"));
    EXPECT_FALSE(Comandi().contains("Segreta"));

    ASSERT_TRUE(Doc().SettaValoreTabX("FTE_Piattaforma", "3", false));
    qputenv("ZOREZARU_RISPOSTA_SendFile", "fallita");
    try {
        TDocumentiFTE(Doc()).InviaFTEZoreZaru(fatture, NomeFileFTE("01234567890", 42), archiveId, zip, nome);
        // FAIL returns from the test, so a send that wrongly succeeds never reaches the checks
        // below.
        FAIL() << "nessun errore";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString(e.what()).contains("> SendFile fallito (success: false)"));
    }
    // Each send takes two numbers, one for the invoice and one for its zip: three sends used 00001
    // to 00006, so the failed one gets 00007. The name is handed back despite the exception, while
    // the archive id from the previous send is cleared.
    EXPECT_EQ(nome, "IT01234567890_00007");
    EXPECT_EQ(archiveId, "");
}

TEST_F(FTEModuloTest, PreviewOfAnIssuedInvoice)
{
    const auto errore = [&](const QString& id) {
        try {
            TDocumentiFTE(Doc()).MostraAnteprimaDocumentoEmesso(id);
        } catch (const std::exception& e) {
            return QString(e.what());
        }
        return QString();
    };
    DocumentiTest::Scrivi("INSERT INTO FATTURE (ID, DATADOCUMENTO, PROGRESSIVOFTELETTRONICA) VALUES (5, '2024-03-15', 42)");
    // Invoice 6 has a row but no file for number 43 yet, which separates a missing document from a
    // missing file.
    DocumentiTest::Scrivi("INSERT INTO FATTURE (ID, DATADOCUMENTO, PROGRESSIVOFTELETTRONICA) VALUES (6, '2024-03-20', 43)");
    ASSERT_TRUE(Doc().SettaValoreTabX("FTE_Percorso", cartella.filePath("FTE"), false));

    EXPECT_EQ(errore("99"), "Documento non trovato");
    EXPECT_EQ(errore("x"), "Documento non trovato");
    // The path is built from FTE_Percorso, the document's year and month, and the number padded to
    // five digits; the message quotes the name with DEZ.
    EXPECT_EQ(errore("6"), "File \"" + fatture + "/IT01234567890_00043DEZ.xml\" non trovato");
    EXPECT_TRUE(TDocumentiFTE(Doc()).MostraAnteprimaDocumentoEmesso("5"));
    // A file named before the initials word was part of the name.
    ScriviFile(fatture + "/IT01234567890_00043.xml", "<FatturaElettronica/>");
    EXPECT_TRUE(TDocumentiFTE(Doc()).MostraAnteprimaDocumentoEmesso("6"));
    // Only the two successful previews left a line, in call order.
    EXPECT_EQ(LeggiFile(cartella.filePath("server/visti.log")),
        (fatture + "/IT01234567890_00042DEZ.xml\n" + fatture + "/IT01234567890_00043.xml\n").toUtf8());
}

TEST_F(FTEModuloTest, PreviewOfAReceivedInvoice)
{
    const auto errore = [&](const QString& id) {
        try {
            TDocumentiFTE(Doc()).MostraAnteprimaDocumentoRicevuto(id);
        } catch (const std::exception& e) {
            return QString(e.what());
        }
        return QString();
    };
    const QString ricevute = cartella.filePath("Ricevute");
    QDir().mkpath(ricevute + "/2024/02");
    ScriviFile(cartella.filePath("scaricata.xml"), "<FatturaElettronica/>");
    ScriviFile(ricevute + "/2024/02/IT09876543210_0001A.xml", "<FatturaElettronica/>");
    ASSERT_TRUE(Doc().SettaValoreTabX("FTE_PercorsoRicevute", ricevute, false));
    // The document date is fixed, so 2024/02 is the fallback folder for every row; the file is a
    // QVariant so that it can also be NULL.
    const auto log = [&](int id, const QVariant& file, const char* acquisizione) {
        DocumentiTest::Scrivi("INSERT INTO LOGFEFORN (IDFATTURAVELMORA, NOMEFILEXML, DATADOCUMENTO, DATAORAACQUISIZIONE) "
                              "VALUES (:I, :F, '2024-02-10', :A)",
            {id, file, acquisizione});
    };
    // This older row's file name exists in the month folder, so choosing the wrong row would show
    // up as a different path in visti.log.
    log(7, "/altrove/IT09876543210_0001A.xml", "2024-02-11 10:00:00");
    log(7, cartella.filePath("scaricata.xml"), "2024-02-12 09:00:00"); // the latest download
    // The name must be cut at the backslashes, which are ordinary characters in a path on Linux.
    log(8, "C:\\Scaricate\\IT09876543210_0001A.xml", "2024-02-11 10:00:00");
    log(9, "/altrove/IT09876543210_0002B.xml", "2024-02-11 10:00:00");
    log(10, QVariant(), "2024-02-11 10:00:00");

    // Without the user's temporary folder the exchange files stay out of the
    // shared one, where another session's preview would overwrite them.
    const auto condiviso = [] {
        const QFileInfo file(QDir::temp().filePath("ViewFileIn.json"));
        // A missing file gives a null date, so missing before and missing after compare as equal.
        return file.exists() ? file.lastModified() : QDateTime();
    };
    const QDateTime primaDelleAnteprime = condiviso();

    EXPECT_EQ(errore("99"), "Documento non trovato nel log dei documenti scaricati");
    EXPECT_EQ(errore("x"), "Documento non trovato nel log dei documenti scaricati");
    EXPECT_EQ(errore("10"), "Il documento scaricato non ha il riferimento al file");
    EXPECT_EQ(errore("9"), "File \"" + ricevute + "/2024/02/IT09876543210_0002B.xml\" non trovato");
    EXPECT_TRUE(TDocumentiFTE(Doc()).MostraAnteprimaDocumentoRicevuto("7"));
    // Moved since: found in the received invoices' folder of its month.
    EXPECT_TRUE(TDocumentiFTE(Doc()).MostraAnteprimaDocumentoRicevuto("8"));
    EXPECT_EQ(LeggiFile(cartella.filePath("server/visti.log")),
        (cartella.filePath("scaricata.xml") + "\n" + ricevute + "/2024/02/IT09876543210_0001A.xml\n").toUtf8());
    EXPECT_EQ(condiviso(), primaDelleAnteprime);
}

}  // namespace

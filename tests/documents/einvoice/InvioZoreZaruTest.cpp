/*
 * Drives the sending of invoice files to an intermediary through its command-line programs, and
 * checks the files, replies and error texts each step leaves. A file is validated, given a booked
 * name and copied under it; the copies go into one archive, which is booked, converted to base64,
 * sent and moved to the folder of sent files. The programs keep their state in the Server()
 * folder: account, last booked number, command log and received archives. Environment variables
 * make a chosen service fail, so tests must clear them before expecting normal replies again. The
 * preview and the numbering of booked names are checked at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <zip.h>

#include "documents/einvoice/AnteprimaFileZoreZaru.h"
#include "documents/einvoice/FTElettroniche.h"
#include "documents/einvoice/InvioZoreZaru.h"
#include "documents/einvoice/ZoreZaruFixture.h"

namespace {

// Error texts separate their lines with CR LF on every platform, so the expected texts are built
// with this constant.
const QString kACapo = "\r\n";

// One archive entry as read back; memorizzata is true when it was stored without compression.
struct VoceZip {
    QString nome;
    bool memorizzata;
    QByteArray contenuto;
};

// Reads the archive with libzip directly, independently of the code under test. An archive that
// cannot be opened gives an empty list, so callers must check the size before they index it.
QList<VoceZip> VociZip(const QString& archivio)
{
    QList<VoceZip> voci;
    zip_t* zip = zip_open(QFile::encodeName(archivio).constData(), ZIP_RDONLY, nullptr);
    if (!zip)
        return voci;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, i, 0, &stat);
        // The size in the entry's statistics is the uncompressed one, so the buffer holds the
        // whole content for a single read.
        QByteArray contenuto(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(zip, i, 0);
        zip_fread(file, contenuto.data(), stat.size);
        zip_fclose(file);
        voci << VoceZip{QString::fromUtf8(stat.name), stat.comp_method == ZIP_CM_STORE, contenuto};
    }
    zip_close(zip);
    return voci;
}

class InvioZoreZaruTest : public ZoreZaruTest {
protected:
    void SetUp() override
    {
        ZoreZaruTest::SetUp();
        QDir().mkpath(Percorso("2024/03"));
        // The numbers 41 and 42 belong to the source file names. They are kept far from the booked
        // numbers, which start at 1, so that a mix-up of the two shows in the names of the work
        // files.
        for (int progressivo : {41, 42}) {
            const QString file = Percorso("2024/03/" + NomeFileFTE("01234567890", progressivo));
            SalvaFatturaMinima(file, progressivo);
            fatture << file;
        }
        invio.NomeUtente = "mario";
        invio.Password = "Segreta!42";
        invio.Mail = "fatture@ditta.it";
        invio.CartellaProgrammi = Programmi();
        invio.CartellaLavoro = Lavoro();
        invio.CartellaInviati = Inviati();
        invio.CodicePaese = "IT";
        invio.IdFiscale = "01234567890";
        // User name and password on separate lines, equal to those given to invio above. Tests
        // that delete the Server() folder remove this account together with the booked numbers.
        ScriviFile(Server() + "/account", "mario\nSegreta!42\n");
    }

    QString InLavoro(const QString& nome) const { return QDir(Lavoro()).filePath(nome); }
    // Sorted by name and limited to files, so the result can be compared with a fixed list and
    // folders created by a test do not appear in it.
    QStringList FileLavoro() const { return QDir(Lavoro()).entryList(QDir::Files, QDir::Name); }

    QStringList fatture;
    TFTE_InvioZoreZaru invio;
    // Shared output argument of the calls to Invia; a complete success must leave it empty.
    QString errore;
};

TEST_F(InvioZoreZaruTest, TwoFilesGoInOneStoredArchiveThatIsSentAndFiled)
{
    invio.AggiungiFile(fatture[0]);
    invio.AggiungiFile(fatture[1]);
    ASSERT_TRUE(invio.Invia(errore)) << errore.toStdString();
    EXPECT_EQ(errore, "");

    // Invoices and archive draw on the same counter: the two files take 00001 and 00002, and the
    // archive gets 00003.
    EXPECT_EQ(invio.FileDaInviare(0).NomeAssegnato, "IT01234567890_00001");
    EXPECT_EQ(invio.FileDaInviare(1).NomeAssegnato, "IT01234567890_00002");
    const QString archivio = InLavoro("IT01234567890_00003.zip");
    EXPECT_EQ(invio.ZipInviato, archivio);
    EXPECT_FALSE(invio.ArchiveId.isEmpty());

    // Filed, gone from the work folder, and what the intermediary received.
    const QString filed = Inviati() + "/IT01234567890_00003.zip";
    EXPECT_FALSE(QFile::exists(archivio));
    EXPECT_EQ(LeggiFile(filed), LeggiFile(Server() + "/Ricevuti/IT01234567890_00003.zip"));
    EXPECT_EQ(LeggiFile(Server() + "/Ricevuti/IT01234567890_00003.mail"), "fatture@ditta.it");
    const QList<VoceZip> voci = VociZip(filed);
    ASSERT_EQ(voci.size(), 2);
    EXPECT_EQ(voci[0].nome, "IT01234567890_00001.xml");
    EXPECT_EQ(voci[1].nome, "IT01234567890_00002.xml");
    EXPECT_TRUE(voci[0].memorizzata && voci[1].memorizzata);
    // Only the name changes on the way into the archive; the content is byte for byte that of the
    // source file.
    EXPECT_EQ(voci[1].contenuto, LeggiFile(fatture[1]));

    // What stays in the work folder: requests, replies, booked copies, the base64 text.
    const QString ultimo = "IT01234567890_00042DEZ";
    // The parentheses around the list are required: without them the preprocessor would split the
    // macro's arguments at the commas inside the braces. Fifteen files are expected: four for
    // validation, four for booking the invoices, two for booking the archive, two copies, one text
    // and two for sending.
    EXPECT_EQ(FileLavoro(),
        (QStringList{"BookXMLInIT01234567890_00041DEZ.json", "BookXMLInIT01234567890_00042DEZ.json",
            "BookXMLOutIT01234567890_00041DEZ.json", "BookXMLOutIT01234567890_00042DEZ.json",
            "BookZIPIn" + ultimo + ".json", "BookZIPOut" + ultimo + ".json", "IT01234567890_00001.xml",
            "IT01234567890_00002.xml", ultimo + ".txt", "SendFileInIT01234567890_00003.json",
            "SendFileOutIT01234567890_00003.json", "ValidateInIT01234567890_00041DEZ.json",
            "ValidateInIT01234567890_00042DEZ.json", "ValidateOutIT01234567890_00041DEZ.json",
            "ValidateOutIT01234567890_00042DEZ.json"}));
    const QByteArray base64 = LeggiFile(filed).toBase64();
    EXPECT_EQ(LeggiFile(InLavoro(ultimo + ".txt")), base64);
    // The request is compared byte by byte, so the order of the keys and the absence of spaces
    // count as well. It holds the full path of the archive and its content as base64.
    EXPECT_EQ(LeggiFile(InLavoro("SendFileInIT01234567890_00003.json")),
        R"({"SendMode":0,"filename":")" + archivio.toUtf8() + R"(","file":")" + base64
            + R"(","AdditionalInfo":{"EMAIL":"fatture@ditta.it","APP":""}})");
    EXPECT_EQ(LeggiFile(InLavoro("ValidateIn" + ultimo + ".json")), R"({"FullFileName":")" + fatture[1].toUtf8() + R"("})");
    EXPECT_EQ(LeggiFile(InLavoro("BookZIPIn" + ultimo + ".json")), R"({"CountryCode":"IT","TaxId":"01234567890"})");

    // The password reached the programs as their last argument (the account
    // was checked), and stands in no file of the exchange.
    const QByteArray comandi = LeggiFile(Server() + "/comandi.log");
    // Six runs: two validations, two bookings for the invoices, one for the archive and one
    // sending.
    EXPECT_EQ(comandi.count("BN.B2B.Library.Servizi.Pres_B2BInterop.exe \\"), 6);
    EXPECT_EQ(comandi.count(" \\mario \\***\n"), 6);
    for (const QString& file : QDir(Lavoro()).entryList(QDir::Files))
        EXPECT_FALSE(LeggiFile(InLavoro(file)).contains("Segreta")) << file.toStdString();
    EXPECT_FALSE(comandi.contains("Segreta"));

    // Sent once: the same list is not sent again.
    EXPECT_FALSE(invio.Invia(errore));
    EXPECT_EQ(errore, "I file sono già stati inviati a ZoreZaru (archivio " + invio.ArchiveId + ")");
}

TEST_F(InvioZoreZaruTest, APreventiveCopyIsWhatGetsFiled)
{
    invio.CopiaPreventiva = true;
    invio.AggiungiFile(fatture[1]);
    ASSERT_TRUE(invio.Invia(errore)) << errore.toStdString();
    // A single invoice takes number 00001, so the archive is 00002. Neither the archive nor its
    // _Copia twin may stay in the work folder, and the filed one carries the name without the
    // suffix.
    EXPECT_TRUE(QFile::exists(Inviati() + "/IT01234567890_00002.zip"));
    EXPECT_FALSE(QFile::exists(InLavoro("IT01234567890_00002.zip")));
    EXPECT_FALSE(QFile::exists(InLavoro("IT01234567890_00002_Copia.zip")));
    EXPECT_EQ(QDir(Inviati()).entryList(QDir::Files), QStringList{"IT01234567890_00002.zip"});
}

TEST_F(InvioZoreZaruTest, TheClientProgramInTheTestEnvironment)
{
    invio.UsaClient = true;
    // Environment 0 appears as TEST on the command line; the preview test uses 1 and finds
    // PRODUZIONE.
    invio.TipoAmbiente = 0;
    invio.AggiungiFile(fatture[0]);
    ASSERT_TRUE(invio.Invia(errore)) << errore.toStdString();
    const QStringList comandi = QString::fromUtf8(LeggiFile(Server() + "/comandi.log")).split('\n', Qt::SkipEmptyParts);
    // One invoice needs four runs: validation, booking of its name, booking of the archive name
    // and sending.
    ASSERT_EQ(comandi.size(), 4);
    for (const QString& comando : comandi)
        EXPECT_TRUE(comando.startsWith("ZoreZaruClient.exe Ambiente=TEST Servizio=")) << comando.toStdString();
    EXPECT_TRUE(comandi[3].contains("Servizio=SendFile"));
}

TEST_F(InvioZoreZaruTest, AnInvalidFileStopsTheSendingBeforeAnythingIsBooked)
{
    qputenv("ZOREZARU_RISPOSTA_ValidateFile", "nonvalido");
    invio.AggiungiFile(fatture[0]);
    invio.AggiungiFile(fatture[1]);
    EXPECT_FALSE(invio.Invia(errore));
    EXPECT_EQ(errore, "File \"" + fatture[0] + "\"" + kACapo + "> Validate fallito" + kACapo
            + "> Campo 1.1.1 mancante" + kACapo + "> Data non valida" + kACapo);
    // The counter file is created by the first booking, so its absence proves that no number was
    // used up. The work folder confirms that the second invoice was not even validated.
    EXPECT_FALSE(QFile::exists(Server() + "/progressivo"));
    EXPECT_EQ(FileLavoro(), (QStringList{"ValidateInIT01234567890_00041DEZ.json", "ValidateOutIT01234567890_00041DEZ.json"}));
    EXPECT_EQ(invio.ArchiveId, "");
    EXPECT_EQ(invio.ZipInviato, "");
}

// Each failure of a step and the text the caller reads.
TEST_F(InvioZoreZaruTest, ErrorTexts)
{
    const QString fattura = fatture[0];
    // Two prefixes for the expected texts: f for failures in the steps on the invoice, a for those
    // in the sending of the archive. With a single invoice and a fresh counter the archive is
    // always number 00002.
    const QString f = "File \"" + fattura + "\"" + kACapo;
    const QString archivio = InLavoro("IT01234567890_00002.zip");
    const QString a = "File \"" + archivio + "\"" + kACapo;
    const struct {
        const char* nome;
        const char* variabile;
        const char* valore;
        QString atteso;
    } casi[] = {
        {"validazione non JSON", "ZOREZARU_RISPOSTA_ValidateFile", "nonjson",
            f + "> Output Validate non riconosciuto \"" + InLavoro("ValidateOutIT01234567890_00041DEZ.json") + "\""},
        {"validazione rifiutata", "ZOREZARU_RISPOSTA_ValidateFile", "fallita",
            f + "> Validate fallito" + kACapo + "E42" + kACapo + "Servizio ValidateFile rifiutato" + kACapo},
        {"prenotazione senza testi", "ZOREZARU_RISPOSTA_BookFileName", "senzatesti",
            f + "> BookFileName fallito" + kACapo
                + "Nessuna descrizione dell'errore riconosciuta nella risposta del server ZoreZaru"},
        {"prenotazione con errore testo", "ZOREZARU_RISPOSTA_BookFileName", "erroretesto",
            f + "> BookFileName fallito" + kACapo + "Risposta non riconosciuta"},
        {"prenotazione non JSON", "ZOREZARU_RISPOSTA_BookFileName", "nonjson",
            f + "> Output BookFileName non riconosciuto \"" + InLavoro("BookXMLOutIT01234567890_00041DEZ.json") + "\""},
        {"invio rifiutato", "ZOREZARU_RISPOSTA_SendFile", "fallita",
            a + "> SendFile fallito (success: false)" + kACapo + "E42" + kACapo + "Servizio SendFile rifiutato" + kACapo},
        {"invio non JSON", "ZOREZARU_RISPOSTA_SendFile", "nonjson",
            a + "> Output SendFile non riconosciuto \"" + InLavoro("SendFileOutIT01234567890_00002.json") + "\""},
        // The interop program reports through its reply only.
        {"programma in errore", "ZOREZARU_COMPORTAMENTO", "errore",
            f + "> Output Validate non riconosciuto \"" + InLavoro("ValidateOutIT01234567890_00041DEZ.json") + "\""},
    };
    for (const auto& caso : casi) {
        // Removing the server folder restarts the numbering, and removing the work folder drops
        // the replies of the previous case. Without this the names in the expected texts would not
        // match.
        QDir(Server()).removeRecursively();
        QDir(Lavoro()).removeRecursively();
        QDir().mkpath(Server());
        qputenv(caso.variabile, caso.valore);
        // A new object for each case, so that no file list or result is carried over from the case
        // before.
        TFTE_InvioZoreZaru prova;
        prova.CartellaProgrammi = Programmi();
        prova.CartellaLavoro = Lavoro();
        prova.CartellaInviati = Inviati();
        prova.CodicePaese = "IT";
        prova.IdFiscale = "01234567890";
        prova.AggiungiFile(fattura);
        QString errore;
        EXPECT_FALSE(prova.Invia(errore)) << caso.nome;
        EXPECT_EQ(errore, caso.atteso) << caso.nome;
        // The variable holds for the whole process and would make the following cases fail in the
        // wrong step.
        qunsetenv(caso.variabile);
    }

    // The client program's error output is the message.
    qputenv("ZOREZARU_COMPORTAMENTO", "errore");
    invio.UsaClient = true;
    invio.AggiungiFile(fattura);
    EXPECT_FALSE(invio.Invia(errore));
    EXPECT_EQ(errore, f + "> Errore durante l'esecuzione (Validate) \"" + Programmi() + "ZoreZaruClient.exe\":" + kACapo
            + "Errore di connessione al server ZoreZaru");
    qunsetenv("ZOREZARU_COMPORTAMENTO");

    // The list still holds the invoice after the failed sending, so it is emptied before the file
    // is added again.
    invio.SvuotaFile();
    invio.UsaClient = false;
    // The program name is appended directly to the folder, which is why the path ends with a
    // slash. With no program there to report anything, the generic text is expected.
    invio.CartellaProgrammi = Percorso("manca/");
    invio.AggiungiFile(fattura);
    EXPECT_FALSE(invio.Invia(errore));
    const QString mancante = "\"" + Percorso("manca/") + "BN.B2B.Library.Servizi.Pres_B2BInterop.exe\"";
    EXPECT_EQ(errore, f + "> Errore durante l'esecuzione (Validate) " + mancante + ":" + kACapo
            + "Errore generico durante l'esecuzione di " + mancante);
}

TEST_F(InvioZoreZaruTest, ErrorTextsOfTheFileSteps)
{
    // Each part of this test starts with an empty server, so that the invoice is 00001 and the
    // archive 00002 again. The same invio is used throughout: a failed sending keeps its file list
    // and can simply be repeated.
    QDir(Server()).removeRecursively();
    QDir().mkpath(Server());
    invio.AggiungiFile(fatture[0]);
    // Folders where the steps want files.
    QDir().mkpath(InLavoro("IT01234567890_00001.xml"));
    // A folder already has the name the copy should take, so copying fails after the booking.
    EXPECT_FALSE(invio.Invia(errore));
    EXPECT_EQ(errore, "Copia file \"" + fatture[0] + "\" in \"" + InLavoro("IT01234567890_00001.xml") + "\" fallita");

    QDir(Server()).removeRecursively();
    QDir().mkpath(Server());
    QDir(InLavoro("IT01234567890_00001.xml")).removeRecursively();
    // The text file for the base64 conversion is blocked in the same way. The previous obstacle
    // has been removed first, or the run would stop at the copy again.
    QDir().mkpath(InLavoro("IT01234567890_00041DEZ.txt"));
    EXPECT_FALSE(invio.Invia(errore));
    const QString archivio = InLavoro("IT01234567890_00002.zip");
    // Only the beginning is compared, because the text goes on with the path of the conversion
    // program.
    EXPECT_TRUE(errore.startsWith("File \"" + archivio + "\"" + kACapo + "> Errore durante la conversione in base64:"
                    + kACapo + "Errore generico durante l'esecuzione di \""))
        << errore.toStdString();
    QDir(InLavoro("IT01234567890_00041DEZ.txt")).removeRecursively();

    QDir(Server()).removeRecursively();
    QDir().mkpath(Server());
    invio.CopiaPreventiva = true;
    QDir().mkpath(InLavoro("IT01234567890_00002_Copia.zip"));
    EXPECT_FALSE(invio.Invia(errore));
    EXPECT_EQ(errore, "Errore durante la copia preventiva del file \"" + archivio + "\" in \""
            + InLavoro("IT01234567890_00002_Copia.zip") + "\"");
    QDir(InLavoro("IT01234567890_00002_Copia.zip")).removeRecursively();

    // Filing fails after the intermediary has the archive: a success with
    // the problem in the message, never a second sending.
    QDir(Server()).removeRecursively();
    QDir().mkpath(Server());
    invio.CopiaPreventiva = false;
    // The target path is an ordinary file, so nothing can be placed under it and the move fails in
    // its copy phase.
    invio.CartellaInviati = Percorso("occupato");
    ScriviFile(Percorso("occupato"), "un file, non una cartella");
    EXPECT_TRUE(invio.Invia(errore));
    EXPECT_EQ(errore, "Errore durante lo spostamento del file \"" + archivio + "\" in \"" + Percorso("occupato")
            + "\" (fase di copia)");
    EXPECT_FALSE(invio.ArchiveId.isEmpty());
    // The archive stays in the work folder, so it is not lost when filing fails. The next call to
    // Invia is refused because ArchiveId is already set, and the server folder still holds one
    // archive.
    EXPECT_TRUE(QFile::exists(archivio));
    EXPECT_FALSE(invio.Invia(errore));
    EXPECT_EQ(QDir(Server() + "/Ricevuti").entryList({"*.zip"}, QDir::Files).size(), 1);
}

// Uses the base fixture directly, since the viewer needs no booked names or account prepared by
// the sending tests.
TEST_F(ZoreZaruTest, PreviewThroughTheViewer)
{
    ScriviFile(Percorso("fattura.xml"), "<FatturaElettronica/>");
    TFTE_AnteprimaFileZoreZaru anteprima;
    anteprima.NomeUtente = "mario";
    anteprima.Password = "x";
    anteprima.CartellaProgrammi = Programmi();
    anteprima.CartellaLavoro = Lavoro();
    EXPECT_TRUE(anteprima.Mostra(Percorso("fattura.xml")));
    EXPECT_EQ(LeggiFile(Lavoro() + "/ViewFileIn.json"), R"({"FullFileName":")" + Percorso("fattura.xml").toUtf8() + R"(","Style":0})");
    EXPECT_EQ(LeggiFile(Server() + "/visti.log"), Percorso("fattura.xml").toUtf8() + "\n");

    // Mostra reports failures by throwing, unlike Invia, which fills a text. The lambda turns the
    // exception into its message; an empty result means that nothing was thrown.
    const auto messaggio = [&] {
        try {
            anteprima.Mostra(Percorso("fattura.xml"));
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
        return QString();
    };
    qputenv("ZOREZARU_RISPOSTA_ViewFile", "nonjson");
    EXPECT_EQ(messaggio(), "Output ViewFile non riconosciuto \"" + Lavoro() + "/ViewFileOut.json\"");
    qputenv("ZOREZARU_RISPOSTA_ViewFile", "fallita");
    EXPECT_EQ(messaggio(), "E42\r\nServizio ViewFile rifiutato\r\n");
    // Clears the forced reply before the client program is tried, so that the next message can
    // come only from the failing program.
    qunsetenv("ZOREZARU_RISPOSTA_ViewFile");
    anteprima.UsaClient = true;
    anteprima.TipoAmbiente = 1;
    qputenv("ZOREZARU_COMPORTAMENTO", "errore");
    EXPECT_EQ(messaggio(), "Errore durante l'esecuzione (ViewFile) \"" + Programmi() + "ZoreZaruClient.exe\":\r\n"
            + "Errore di connessione al server ZoreZaru");
    qunsetenv("ZOREZARU_COMPORTAMENTO");
    EXPECT_TRUE(anteprima.Mostra(Percorso("fattura.xml")));
    EXPECT_TRUE(LeggiFile(Server() + "/comandi.log").contains("ZoreZaruClient.exe Ambiente=PRODUZIONE Servizio=ViewFile"));
}

// The exchange system's progressive: five characters in base 36.
TEST_F(InvioZoreZaruTest, BookedNamesCountInBase36)
{
    const struct {
        const char* ultimo;
        QString atteso;
    } casi[] = {{"9", "IT01234567890_0000A"}, {"35", "IT01234567890_00010"}, {"1295", "IT01234567890_00100"},
        {"60466174", "IT01234567890_ZZZZZ"}};
    for (const auto& caso : casi) {
        // The file holds the last number used, so the booking returns the one after it. From 9
        // comes 10, written A; from 35 comes 36, written 10; from 1295 comes 1296, which is 36
        // squared, written 100; from 60466174 comes 60466175, the highest value of five digits.
        ScriviFile(Server() + "/progressivo", caso.ultimo);
        QString nome;
        ASSERT_TRUE(invio.PrenotaNomeFile(fatture[0], 0, nome, errore)) << errore.toStdString();
        EXPECT_EQ(nome, caso.atteso);
    }
    QString nome;
    // The last case left the counter at 36^5 - 1. One more would need a sixth character, so the
    // booking is refused and the reply's texts follow the failure line.
    EXPECT_FALSE(invio.PrenotaNomeFile(fatture[0], 1, nome, errore));
    EXPECT_EQ(errore, "File \"" + fatture[0] + "\"" + kACapo + "> BookFileName fallito" + kACapo + "BookFileName"
            + kACapo + "Progressivi dei nomi file esauriti" + kACapo);
}

}  // namespace

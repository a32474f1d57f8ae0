/*
 * Checks how new serials are numbered and how a serial's label is composed, printed and copied to
 * the clipboard. A serial is drawn from a database generator and shaped by settings. A label
 * starts from a template file in the program folder, is filled from the serial, its lot and its
 * article, and goes as raw bytes to a CUPS queue of the test server. EtichetteFixture prepares
 * data and folder, and StampaSerialeTest adds the server. A test that prints must read the queue's
 * output itself, or the teardown fails it.
 */
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

#include "documents/DocumentiFixture.h"
#include "platform/format/Cp1252.h"
#include "session/Utilita.h"
#include "support/CupsServer.h"

namespace {

// ---- new serials

struct CasoGenera {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* nome;
    const char* cifre;        // CifreSeriali; nullptr: no row
    const char* tipoPrefisso; // TipoPrefissoSeriale; nullptr: no row
    const char* prefisso;     // Prefisso_Seriale
    // Passed to GeneraSeriale by the test; among these cases it shows up in the serial only with
    // type "2".
    const char* prefissoChiamante;
    const char* atteso;       // with the generator's next value 125
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const CasoGenera& caso, std::ostream* out)
{
    *out << caso.nome;
}

class GeneraSerialeTest : public DocumentiTest, public ::testing::WithParamInterface<CasoGenera> { };

TEST_P(GeneraSerialeTest, NumeroDelGeneratoreConZeriEPrefisso)
{
    const CasoGenera& caso = GetParam();
    // A nullptr leaves the setting without a row, which is not the same as a row with an unusable
    // value such as "otto".
    if (caso.cifre)
        Impostazione("CifreSeriali", caso.cifre);
    if (caso.tipoPrefisso)
        Impostazione("TipoPrefissoSeriale", caso.tipoPrefisso);
    // Written in every case, so that the cases of the other types show it being ignored.
    Impostazione("Prefisso_Seriale", caso.prefisso);
    Exec("SET GENERATOR SERIALE_COUNTER TO 124");

    QString seriale;
    Doc().GeneraSeriale(caso.prefissoChiamante, seriale);
    EXPECT_EQ(seriale, caso.atteso);
    // GEN_ID with 0 reads the generator without moving it: 125 after a start at 124 means that
    // exactly one number was drawn.
    EXPECT_EQ(Leggi("SELECT GEN_ID(SERIALE_COUNTER, 0) FROM RDB$DATABASE").toInt(), 125);
}

// The digits count the number alone, not the prefix: 8 digits turn 125 into 00000125, and the
// fixed prefix, trimmed of its spaces, goes in front. A number longer than the digits is not cut,
// as 125 with 2 digits shows. Non-numeric digits mean no zeros, and a non-numeric type means no
// prefix.
INSTANTIATE_TEST_SUITE_P(Impostazioni, GeneraSerialeTest,
    ::testing::Values(CasoGenera{"nessuna", nullptr, nullptr, "SN", "LT", "125"},
        CasoGenera{"cifre_non_numeriche", "otto", "0", "SN", "LT", "125"},
        CasoGenera{"prefisso_fisso_senza_spazi", "8", "1", " SN ", "LT", "SN00000125"},
        CasoGenera{"prefisso_del_chiamante", "8", "2", " SN ", "LT-", "LT-00000125"},
        CasoGenera{"piu_lungo_delle_cifre", "2", "3", "SN", "LT", "125"},
        CasoGenera{"tipo_non_numerico", "6", "uno", "SN", "LT", "000125"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- labels

const QString stampanteEtichette = QStringLiteral("Zebra,ZDesigner ZD420,USB001:");

// A serial of a lot of a described article, one of an unlisted lot and one
// without a lot; the program folder of the session with its label template.
class EtichetteFixture : public DocumentiTest {
protected:
    // The base comes first: the rows below need its database, and the BinDir setting its hub.
    void SetUp() override
    {
        DocumentiTest::SetUp();
        Scrivi("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1) VALUES (1, 'MAGLIA', 'BLU', :D)",
            {QString::fromUtf8("Maglia lana è blu")});
        // Same code without extension: a lookup that ignored the extension could take this
        // description for the serial's article.
        Scrivi("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1) VALUES (2, 'MAGLIA', NULL, 'Senza estensione')");
        Scrivi("INSERT INTO LOTTI (ID, CODICEARTICOLO, ESTENSIONE, CODICELOTTO, DATASCADENZA) "
               "VALUES (10, 'MAGLIA', 'BLU', 'L2026/7', '2027-01-31')");
        Scrivi("INSERT INTO SERIALI (SERIALE, IDLOTTO, DATACREAZIONE) VALUES ('SN00000125', 10, '2026-03-05')");
        Scrivi("INSERT INTO SERIALI (SERIALE, IDLOTTO, DATACREAZIONE) VALUES ('SN00000126', NULL, '2026-03-06')");
        // The closing slash matters, because file names are appended to this path directly.
        programma = Path("programma") + "/";
        QDir().mkpath(programma + "Report");
        hub->Inserisci("SFT", "BinDir", {}, programma, {}, {}, {}, {}, "7");
        // A known text to start from: finding "prima" later means that the clipboard was not
        // touched.
        QGuiApplication::clipboard()->setText("prima");
    }

    void Modello(const QByteArray& testo)
    {
        // Opened without text mode, so line ends and code page bytes reach the disk as given. The
        // file is closed when the function returns, before the label is printed. A failed ASSERT
        // leaves only this function, and the calling test goes on.
        QFile file(programma + "Report/Seriale-lotto.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testo);
    }

    // The error StampaSeriale raises; empty when none.
    QString Errore(const QString& seriale, const QString& stampante, bool appunti = true, bool lotto = true)
    {
        // Only EAvviso becomes a text to compare; any other exception leaves this function and
        // fails the test.
        try {
            Doc().StampaSeriale(seriale, stampante, appunti, lotto);
        } catch (const EAvviso& avviso) {
            return avviso.Message();
        }
        return {};
    }

    static QString Appunti() { return QGuiApplication::clipboard()->text(); }

    QString programma;
};

// One scheduler for the suite, with a label printer and a queue that
// refuses jobs.
class StampaSerialeTest : public EtichetteFixture {
protected:
    // The derived parameterized suites inherit this, so each of them starts a server of its own
    // and drops it at its end.
    static void SetUpTestSuite()
    {
        cups = std::make_unique<TestCupsServer>();
        // A failed start is not reported here but in SetUp, where it fails each test; queues are
        // added only to a running server.
        if (cups->Error().isEmpty()) {
            cups->AddQueue("Zebra");
            cups->AddQueue("Chiusa", false);
        }
    }
    static void TearDownTestSuite() { cups.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(cups->Error(), QString());
        EtichetteFixture::SetUp();
    }

    void TearDown() override
    {
        // Reading the output also takes it away, so whatever is still here was printed without the
        // test looking at it.
        EXPECT_EQ(cups->Output("Zebra"), QByteArray()) << "printed and not checked";
        EtichetteFixture::TearDown();
    }

    static std::unique_ptr<TestCupsServer> cups;
};

std::unique_ptr<TestCupsServer> StampaSerialeTest::cups;

// Line ends of the file LF, CR LF or none at the end; "é" as the Windows
// code page's byte.
const QByteArray modelloCompleto = "^XA\n"
                                   "^FO20,20^FD<ARTICOLO> <ESTENSIONE>^FS\r\n"
                                   "^FO20,60^FD<DESCRIZIONE> \xe9^FS\n"
                                   "^FO20,100^BC^FD<SERIALE>^FS^FO300,100^FD<SERIALE>^FS\n"
                                   "^FO20,140^FD<DATACREAZIONE>|<LOTTO>|<DATASCADENZA>^FS\n"
                                   "^XZ";

struct CasoEtichetta {
    const char* nome;
    // The bytes of the template file, in the Windows code page and not in UTF-8.
    QByteArray modello;
    const char* seriale;
    // Whether the lot's code and expiry date are to appear on the label.
    bool lotto;
    QByteArray attesa;
};

void PrintTo(const CasoEtichetta& caso, std::ostream* out)
{
    *out << caso.nome;
}

class StampaEtichettaTest : public StampaSerialeTest, public ::testing::WithParamInterface<CasoEtichetta> { };

TEST_P(StampaEtichettaTest, EtichettaComposta_InviataUnaVolta_NegliAppunti)
{
    const CasoEtichetta& caso = GetParam();
    Modello(caso.modello);
    EXPECT_EQ(Errore(caso.seriale, stampanteEtichette, true, caso.lotto), QString());
    EXPECT_EQ(cups->Output("Zebra"), caso.attesa);
    // The clipboard gets the same label as text, so the expected bytes are decoded from the code
    // page before comparing.
    EXPECT_EQ(Appunti(), FromCp1252(caso.attesa));
}

// With the serial's 10 characters and the line end, the label comes to 70,012 bytes, all in one
// line.
const QByteArray lungo(70000, 'X');

// Every line leaves with CR LF, also a last one that had no line end, but an existing one is not
// doubled. Switching the lot off empties only <LOTTO> and <DATASCADENZA>: the article is still
// found through the lot. A serial without a lot loses the article and description as well.
// Placeholders match by exact case, so <seriale> stays as it is.
INSTANTIATE_TEST_SUITE_P(Modelli, StampaEtichettaTest,
    ::testing::Values(
        CasoEtichetta{"ogni_segnaposto_lotto_acceso", modelloCompleto, "SN00000125", true,
            "^XA\r\n"
            "^FO20,20^FDMAGLIA BLU^FS\r\n"
            "^FO20,60^FDMaglia lana \xe8 blu \xe9^FS\r\n"
            "^FO20,100^BC^FDSN00000125^FS^FO300,100^FDSN00000125^FS\r\n"
            "^FO20,140^FD05/03/2026|L2026/7|31/01/2027^FS\r\n"
            "^XZ\r\n"},
        CasoEtichetta{"lotto_spento", modelloCompleto, "SN00000125", false,
            "^XA\r\n"
            "^FO20,20^FDMAGLIA BLU^FS\r\n"
            "^FO20,60^FDMaglia lana \xe8 blu \xe9^FS\r\n"
            "^FO20,100^BC^FDSN00000125^FS^FO300,100^FDSN00000125^FS\r\n"
            "^FO20,140^FD05/03/2026||^FS\r\n"
            "^XZ\r\n"},
        CasoEtichetta{"seriale_senza_lotto", modelloCompleto, "SN00000126", true,
            "^XA\r\n"
            "^FO20,20^FD ^FS\r\n"
            "^FO20,60^FD \xe9^FS\r\n"
            "^FO20,100^BC^FDSN00000126^FS^FO300,100^FDSN00000126^FS\r\n"
            "^FO20,140^FD06/03/2026||^FS\r\n"
            "^XZ\r\n"},
        CasoEtichetta{"senza_segnaposto_maiuscole_esatte", "N\r\n<seriale> <Lotto>\r\n\r\nP1\r\n", "SN00000125", true,
            "N\r\n<seriale> <Lotto>\r\n\r\nP1\r\n"},
        CasoEtichetta{"oltre_65535_byte", lungo + "<SERIALE>", "SN00000125", true, lungo + "SN00000125\r\n"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The job goes to the queue the device string names: the system's default
// printer stays what it was.
TEST_F(StampaSerialeTest, SenzaAppunti_StampantePredefinitaInvariata)
{
    // The default queue refuses jobs, so a label sent to the default printer would never show up
    // in Zebra's output.
    ASSERT_TRUE(cups->SetDefaultPrinter("Chiusa"));
    Modello("<SERIALE>");
    EXPECT_EQ(Errore("SN00000125", stampanteEtichette, false), QString());
    EXPECT_EQ(cups->Output("Zebra"), "SN00000125\r\n");
    EXPECT_EQ(Appunti(), "prima");
    EXPECT_EQ(cups->DefaultPrinter(), "Chiusa");
}

struct CasoErrore {
    const char* nome;
    const char* seriale;
    const char* stampante;
    // False leaves the template file out of the program folder.
    bool modello;
    const char* errore; // "<modello>": the template's path
    // "prima" when the clipboard is left alone, empty when it is overwritten with nothing.
    const char* appunti;
};

void PrintTo(const CasoErrore& caso, std::ostream* out)
{
    *out << caso.nome;
}

class StampaSerialeErroriTest : public StampaSerialeTest, public ::testing::WithParamInterface<CasoErrore> { };

// Errors before the printer is asked leave the clipboard alone; from then
// on it gets the text composed so far: none.
TEST_P(StampaSerialeErroriTest, ErroreENienteStampato)
{
    const CasoErrore& caso = GetParam();
    if (caso.modello)
        Modello("<SERIALE>");
    // The folder's path is known only when the test runs, so the case holds a mark that is
    // replaced here.
    EXPECT_EQ(Errore(caso.seriale, caso.stampante),
        QString(caso.errore).replace("<modello>", programma + "Report/Seriale-lotto.txt"));
    EXPECT_EQ(Appunti(), caso.appunti);
}

// A device text that is empty, or has nothing before its first comma, counts as no printer. An
// unknown queue gives the same message, but only after the print system was asked, which is why
// the clipboard differs between these cases.
INSTANTIATE_TEST_SUITE_P(Casi, StampaSerialeErroriTest,
    ::testing::Values(
        CasoErrore{"seriale_sconosciuto", "SN99", "Zebra", true, "Seriale \"SN99\" non trovato", "prima"},
        CasoErrore{"modello_mancante", "SN00000125", "Zebra", false, "File report\r\"<modello>\"\rnon trovato", "prima"},
        CasoErrore{"stampante_vuota", "SN00000125", "", true, "Manca l'impostazione della stampante", "prima"},
        CasoErrore{"stampante_senza_nome", "SN00000125", ",ZDesigner,USB001:", true,
            "Manca l'impostazione della stampante", "prima"},
        CasoErrore{"coda_inesistente", "SN00000125", "Ufficio,HP,LPT1:", true, "Manca l'impostazione della stampante", ""},
        CasoErrore{"coda_che_rifiuta_i_lavori", "SN00000125", "Chiusa,ZDesigner,USB001:", true,
            "La stampante selezionata\rChiusa,ZDesigner,USB001:\rnon supporta i comandi Escape", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

// No print system answers: the printer is not set up here.
class StampaSenzaServerTest : public EtichetteFixture { };

TEST_F(StampaSenzaServerTest, MancaLaStampante)
{
    // This fixture starts no server of its own, and this object has to exist before the print call
    // so that the call finds none answering.
    TestCupsServer assente(false);
    Modello("<SERIALE>");
    EXPECT_EQ(Errore("SN00000125", stampanteEtichette), "Manca l'impostazione della stampante");
    EXPECT_EQ(Appunti(), "");
}

} // namespace

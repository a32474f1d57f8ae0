/*
 * Checks the exchange with the ZoreZaru programs from the bottom up: the bytes of request files,
 * the decoding and judging of replies, the argument lists, and finally real runs of a program. A
 * run follows a fixed path: ScriviRichiestaZoreZaru writes the request and empties the output
 * file, Esegui starts the program, LeggiRispostaZoreZaru parses what it left, and
 * VerificaRispostaZoreZaru turns a refusal into an exception. The process tests share a client
 * prepared by their fixture and steer the program through environment variables and the server
 * directory.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "documents/einvoice/FTEZoreZaru.h"
#include "documents/einvoice/ZoreZaruFixture.h"

namespace {

// Gives the text of a thrown std::exception, or a fixed marker when nothing was thrown, so that an
// exception with an empty message is not mistaken for success.
QString Messaggio(const std::function<void()>& azione)
{
    try {
        azione();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("(nessun errore)");
}

TEST(ZoreZaruScambioTest, RequestFilesAreWrittenByteForByte)
{
    QTemporaryDir cartella;
    const QString risposta = cartella.filePath("Out.json");
    // Keys must come out in the order of the calls, nested objects included; a QJsonObject would
    // sort them and put AdditionalInfo first. The last case wants the accented letter as raw UTF-8
    // bytes, with quotes, backslash and tab escaped.
    const struct {
        TJsonOrdinato richiesta;
        QByteArray atteso;
    } casi[] = {
        {TJsonOrdinato().Testo("FullFileName", "/f/IT01234567890_00042DEZ.xml"),
            R"({"FullFileName":"/f/IT01234567890_00042DEZ.xml"})"},
        {TJsonOrdinato().Testo("CountryCode", "IT").Testo("TaxId", "01234567890"),
            R"({"CountryCode":"IT","TaxId":"01234567890"})"},
        {TJsonOrdinato()
                .Numero("SendMode", 0)
                .Testo("filename", "/w/IT01234567890_00003.zip")
                .Testo("file", "UEsDBA==")
                .Oggetto("AdditionalInfo", TJsonOrdinato().Testo("EMAIL", "fatture@ditta.it").Testo("APP", "")),
            R"({"SendMode":0,"filename":"/w/IT01234567890_00003.zip","file":"UEsDBA==","AdditionalInfo":{"EMAIL":"fatture@ditta.it","APP":""}})"},
        {TJsonOrdinato().Testo("FullFileName", "/f/cos\u00EC \"strano\"\\\t.xml").Numero("Style", 0),
            "{\"FullFileName\":\"/f/cos\xC3\xAC \\\"strano\\\"\\\\\\t.xml\",\"Style\":0}"},
    };
    for (const auto& caso : casi) {
        // An old reply is planted so that the checks below prove it is emptied: the output file
        // must exist with size 0, or a stale answer could pass for the new one.
        ScriviFile(risposta, "vecchia risposta");
        ScriviRichiestaZoreZaru(cartella.filePath("In.json"), caso.richiesta, risposta);
        EXPECT_EQ(LeggiFile(cartella.filePath("In.json")), caso.atteso);
        EXPECT_TRUE(QFile::exists(risposta));
        EXPECT_EQ(QFileInfo(risposta).size(), 0);
    }
    // The name is folder, prefix, then the invoice's base name with its extension replaced by
    // .json. A trailing slash on the folder is not doubled, and an empty invoice name adds
    // nothing.
    EXPECT_EQ(FileScambioZoreZaru("/w/", "ValidateIn", "/f/IT01_00042DEZ.xml"), "/w/ValidateInIT01_00042DEZ.json");
    EXPECT_EQ(FileScambioZoreZaru("/w", "BookZIPIn", "/w/IT01_00042DEZ.zip"), "/w/BookZIPInIT01_00042DEZ.json");
    EXPECT_EQ(FileScambioZoreZaru("/w", "ViewFileOut", ""), "/w/ViewFileOut.json");
}

TEST(ZoreZaruScambioTest, ReplyChecks)
{
    const QString nessuna = "Nessuna descrizione dell'errore riconosciuta nella risposta del server ZoreZaru";
    // The flag is accepted as success or Success, and a true lowercase one wins over a false
    // capitalised one. It must be a real boolean: the string "true" is not recognised, though an
    // Error object beside it is still reported. Non-empty error parts each end with CR LF, so E1
    // and Firma mancante give "E1\r\nFirma mancante\r\n"; an Error object with no usable text
    // gives the generic sentence.
    const struct {
        const char* risposta;
        QString errore;  // empty: accepted
    } casi[] = {
        {R"({"success":true,"Data":"IT01_0000A"})", ""},
        {R"({"Success":true})", ""},
        {R"({})", "Risposta non riconosciuta"},
        {R"({"success":false,"Error":{"error":"E1","error_description":"Firma mancante"}})", "E1\r\nFirma mancante\r\n"},
        {R"({"success":false,"Error":{"error_description":"Solo descrizione"}})", "Solo descrizione\r\n"},
        {R"({"success":false,"Error":{}})", nessuna},
        {R"({"success":false,"Error":{"error":"","error_description":""}})", nessuna},
        {R"({"success":false,"Error":"guasto"})", "Risposta non riconosciuta"},
        {R"({"success":false})", "Risposta non riconosciuta"},
        {R"({"success":"true"})", "Risposta non riconosciuta"},
        {R"({"success":"true","Error":{"error":"E2"}})", "E2\r\n"},
        {R"({"Success":false,"success":true})", ""},
    };
    for (const auto& caso : casi) {
        const QJsonObject risposta = QJsonDocument::fromJson(caso.risposta).object();
        const QString messaggio = Messaggio([&] { VerificaRispostaZoreZaru(risposta); });
        EXPECT_EQ(messaggio, caso.errore.isEmpty() ? QStringLiteral("(nessun errore)") : caso.errore) << caso.risposta;
    }
}

TEST(ZoreZaruScambioTest, ReplyFilesAreReadAsObjectsOnly)
{
    QTemporaryDir cartella;
    const QString file = cartella.filePath("Out.json");
    ScriviFile(file, "{\"success\": false,\n \"Error\": {\"error\": \"Perch\xC3\xA8 \xC3\xA0 cos\xC3\xAC\"}}\n");
    const auto risposta = LeggiRispostaZoreZaru(file);
    ASSERT_TRUE(risposta.has_value());
    // Accented letters are rewritten as the plain letter and an apostrophe, so the three in the
    // reply become e', a' and i'.
    EXPECT_EQ(risposta->value("Error").toObject().value("error").toString(), "Perche' a' cosi'");
    // An output file still empty after the request was written, a JSON array and plain text all
    // count as no reply, not as an empty object.
    for (const QByteArray& contenuto : {QByteArray(), QByteArray("[1,2]"), QByteArray("Servizio non disponibile")}) {
        ScriviFile(file, contenuto);
        EXPECT_FALSE(LeggiRispostaZoreZaru(file).has_value()) << contenuto.constData();
    }
    EXPECT_FALSE(LeggiRispostaZoreZaru(cartella.filePath("manca.json")).has_value());
}

TEST(ZoreZaruScambioTest, RepliesInTheWindowsCodePageKeepTheirAccentedLetters)
{
    QTemporaryDir cartella;
    const QString file = cartella.filePath("Out.json");
    // These bytes are not valid UTF-8, so the reader has to fall back to the Windows code page.
    // Byte 80 tells it from Latin-1: it is the euro sign in the former and a control character in
    // the latter. The angle quotes and the euro sign stay as they are; only accented letters are
    // rewritten.
    ScriviFile(file, "{\"success\": false,\r\n \"Error\": {\"error\": \"Impossibilit\xE0 di validare\",\r\n"
                     " \"error_description\": \"Perch\xE8 cos\xEC? \xAB\xF2\xF9\xBB \x80 5\"}}\r\n");
    const auto risposta = LeggiRispostaZoreZaru(file);
    ASSERT_TRUE(risposta.has_value());
    EXPECT_EQ(risposta->value("Error").toObject().value("error").toString(), "Impossibilita' di validare");
    EXPECT_EQ(risposta->value("Error").toObject().value("error_description").toString(),
        QString::fromUtf8("Perche' cosi'? \u00ABo'u'\u00BB \u20AC 5"));
}

TEST(ZoreZaruScambioTest, CommandLinesOfTheTwoPrograms)
{
    // Each argument one element of the vector: quotes and blanks of a value
    // reach the program as they are, no shell reads them.
    EXPECT_EQ(ArgomentiInteropZoreZaru(zsValidateFile, "/w/ValidateInA.json", "/w/ValidateOutA.json", "mario",
                  "Se \"greta\" 42"),
        (QStringList{"\\ValidateFile", "\\/w/ValidateInA.json", "\\/w/ValidateOutA.json", "\\mario",
            "\\Se \"greta\" 42"}));
    TFTE_ZoreZaruClientExe client;
    client.Params.ImpostaAmbiente(2);
    client.Params.ImpostaServizio(zsBookFileName);
    client.Params.Input = "/w/BookXMLInA.json";
    client.Params.Output = "/w/BookXMLOutA.json";
    client.Params.UserName = "mario";
    client.Params.Password = "segreta";
    EXPECT_EQ(client.Argomenti(), (QStringList{"Ambiente=PRODUZIONE", "Servizio=BookFileName",
                                      "Input=/w/BookXMLInA.json", "Output=/w/BookXMLOutA.json", "UserName=mario",
                                      "Password=segreta"}));
    // An environment of 0 clears the PRODUZIONE set above instead of leaving it in place.
    client.Params.ImpostaAmbiente(0);
    EXPECT_EQ(client.Params.Ambiente, "");
    EXPECT_EQ(NomeServizioZoreZaru(zsGetXmlFileSendingState), "GetXmlFileSendingState");
    EXPECT_EQ(NomeServizioZoreZaru(9), "");
}

// Leaves a client ready to run: TEST environment, ViewFile service, an existing invoice and a
// request that points to it. Tests then alter just the part they examine.
class ZoreZaruClientTest : public ZoreZaruTest {
protected:
    void SetUp() override
    {
        ZoreZaruTest::SetUp();
        client.CartellaProgrammi = Programmi();
        client.Params.ImpostaAmbiente(1);
        client.Params.ImpostaServizio(zsViewFile);
        client.Params.Input = Percorso("ViewFileIn.json");
        client.Params.Output = Percorso("ViewFileOut.json");
        client.Params.UserName = "mario";
        client.Params.Password = "Segreta!42";
        ScriviFile(Percorso("fattura.xml"), "<FatturaElettronica/>");
        // Needs the Input and Output paths set above, and also creates the empty output file that
        // the lock test opens.
        ScriviRichiestaZoreZaru(client.Params.Input,
            TJsonOrdinato().Testo("FullFileName", Percorso("fattura.xml")).Numero("Style", 0), client.Params.Output);
    }

    TFTE_ZoreZaruClientExe client;
};

TEST_F(ZoreZaruClientTest, RunsWithThePasswordAsItsArgumentAndInNoFile)
{
    ScriviFile(Server() + "/account", "mario\nSegreta!42\n");
    client.Esegui();
    EXPECT_TRUE(LeggiRispostaZoreZaru(client.Params.Output)->value("success").toBool());
    const QByteArray comandi = LeggiFile(Server() + "/comandi.log");
    EXPECT_TRUE(comandi.contains("ZoreZaruClient.exe Ambiente=TEST Servizio=ViewFile"));
    EXPECT_TRUE(comandi.contains("UserName=mario Password=***"));
    EXPECT_FALSE(comandi.contains("Segreta"));
    EXPECT_FALSE(LeggiFile(client.Params.Input).contains("Segreta"));

    // The request file is reused. A refused login is not an error of the run: Esegui returns
    // normally and the refusal is found only when the reply is checked.
    client.Params.Password = "sbagliata";
    client.Esegui();
    EXPECT_EQ(Messaggio([&] { VerificaRispostaZoreZaru(*LeggiRispostaZoreZaru(client.Params.Output)); }),
        "401\r\nNome utente o password non validi\r\n");
}

TEST_F(ZoreZaruClientTest, FilesAreCheckedBeforeTheProgramStarts)
{
    const int fd = ::open(QFile::encodeName(client.Params.Input).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so it conflicts with another open of the
    // file even within this process; an fcntl record lock would not. Closing the descriptor
    // releases it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(Messaggio([&] { client.Esegui(); }), "File " + client.Params.Input + " aperto");
    ::close(fd);

    const int fdOut = ::open(QFile::encodeName(client.Params.Output).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fdOut, LOCK_EX), 0);
    EXPECT_EQ(Messaggio([&] { client.Esegui(); }), "File " + client.Params.Output + " aperto");
    ::close(fdOut);

    client.Params.Input = Percorso("manca.json");
    EXPECT_EQ(Messaggio([&] { client.Esegui(); }), "File " + client.Params.Input + " non trovato");
    // No log means that none of the three refused runs got as far as starting the program.
    EXPECT_FALSE(QFile::exists(Server() + "/comandi.log"));

    client.Params.Input = Percorso("ViewFileIn.json");
    // With the files in order again, the only obstacle left is a folder without the program, so
    // the failure comes from the start itself.
    client.CartellaProgrammi = Percorso("nessuna");
    EXPECT_EQ(Messaggio([&] { client.Esegui(); }), "CreateProcess Error");
}

TEST_F(ZoreZaruClientTest, OutputAndErrorOutput)
{
    qputenv("ZOREZARU_COMPORTAMENTO", "rumore");
    QElapsedTimer tempo;
    tempo.start();
    // The output has to be drained while the program runs: a full pipe would block the program,
    // and the run would never finish.
    client.Esegui();  // megabytes on the standard output: a success
    EXPECT_LT(tempo.elapsed(), 20000);
    EXPECT_TRUE(LeggiRispostaZoreZaru(client.Params.Output)->value("success").toBool());

    qputenv("ZOREZARU_COMPORTAMENTO", "rumoreerrore");
    // Text on the error output makes the run fail and becomes the message, cut to at most 65536
    // characters so that a flood does not end up whole in the exception.
    const QString errore = Messaggio([&] { client.Esegui(); });
    EXPECT_TRUE(errore.startsWith("eeee"));
    EXPECT_LE(errore.size(), 64 * 1024);

    qputenv("ZOREZARU_COMPORTAMENTO", "errore");
    EXPECT_EQ(Messaggio([&] { client.Esegui(); }), "Errore di connessione al server ZoreZaru");
}

TEST_F(ZoreZaruClientTest, AProgramThatNeverEndsIsStoppedAtTheLimit)
{
    qputenv("ZOREZARU_COMPORTAMENTO", "attesa");
    // 1500 milliseconds is reported as "1,5 secondi", with a decimal comma, while the 2000 below
    // is reported as "2 secondi" without decimals.
    client.TempoMassimoMs = 1500;
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_EQ(Messaggio([&] { client.Esegui(); }),
        "Il programma \"" + client.Programma() + "\" non ha terminato entro 1,5 secondi ed è stato fermato");
    // Well above the limit to allow for a slow machine, yet it still shows that the call does not
    // wait indefinitely for the program.
    EXPECT_LT(tempo.elapsed(), 10000);

    // The last value is the time limit in milliseconds; EseguiServizio must apply it to the
    // interop program just as Esegui does to the client.
    const TFTE_AccessoZoreZaru interop{"mario", "x", Programmi(), false, 0, 2000};
    EXPECT_EQ(Messaggio([&] { interop.EseguiServizio(zsViewFile, client.Params.Input, client.Params.Output); }),
        "Il programma \"" + interop.Programma() + "\" non ha terminato entro 2 secondi ed è stato fermato");
}

}  // namespace

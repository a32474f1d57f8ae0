/*
 * Tests the form that downloads web orders as XML, enters them as portal orders and has them
 * confirmed as ERP orders. PortaleFFWTest sets up the database, a local HTTP server and the
 * settings; a test chooses the reply and calls Open, which reads the settings and asks for the
 * list of new orders. Receiving then assigns free serials and commits their stock. Results are
 * checked in the tables, the on-screen memo, logFFW.txt and the dialogs. SincroFFWTest adds a
 * shell script in place of the stock-synchronisation program, to check when it is started, with
 * what arguments and how its exit code is reported.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include "documents/core/DataModuleDocF.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"
#include "support/HttpServer.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"
#include "web/portals/OrdiniPortaleFFWForm.h"
#include "web/portals/OrdiniPortaleForm.h"
#include "web/portals/PortaleFormFixture.h"
#include "buildfolders/BuildFolders.h"

namespace {

// Both fields are text, so a test can send a quantity exactly as written, such as 2.0, 1,5 or a
// word.
struct ArticoloXml {
    QString qta;
    QString codice;
};

// One order element of the web service's reply; without a recipient the
// shipping address is left out.
QString OrdineXml(const QString& id, const QString& web, const QList<ArticoloXml>& articoli,
    std::optional<QPair<QString, QString>> destinatario = QPair<QString, QString>{"Mario", "D'Amico"})
{
    // The id goes in as it is, while the other texts are escaped. The HTML escapes used for the
    // ampersand, the angle brackets and the double quote are also predefined in XML, so the parser
    // gives back the original text.
    QString xml = "<ordine><ord_ID>" + id + "</ord_ID><ord_codiceweb>" + web.toHtmlEscaped() + "</ord_codiceweb>";
    // Passing nullopt leaves out the whole address element, which is a different case from an
    // address with empty names.
    if (destinatario)
        xml += "<IndirizzoSpedizione><nome>" + destinatario->first.toHtmlEscaped() + "</nome><cognome>" +
               destinatario->second.toHtmlEscaped() + "</cognome><citta>Roma</citta></IndirizzoSpedizione>";
    xml += "<articoli>";
    for (const ArticoloXml& a : articoli)
        xml += "<articolo><art_qta>" + a.qta + "</art_qta><CodArticolo>" + a.codice.toHtmlEscaped() +
               "</CodArticolo><descrizione>x</descrizione></articolo>";
    return xml + "</articoli></ordine>";
}

// An empty list still gives a well-formed document, one that holds no orders.
QByteArray RispostaXml(const QStringList& ordini)
{
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<documenti>" + ordini.join("\n") + "</documenti>").toUtf8();
}

// The jacket's web code by classifications and barcode segments.
const QString CodiceGiacca = "GIAC1234567X0420";

// A company whose web line "WEB" takes its orders into warehouse 3, with a
// jacket (three free serials in warehouse 3, one absent, one in another
// warehouse) and a shoe (two free serials), and the FFW settings of user 1
// pointing at a local web service.
class PortaleFFWTest : public PortaleFormTest<TOrdiniPortaleFFWForm> {
protected:
    // Constructed with the fixture, so its port is known by the time SetUp writes its address into
    // the settings.
    TestHttpServer server;
    QString cartellaFFW;

    // Prepares everything but the form. Each test adds its own settings and reply and then calls
    // Open, because the form takes its settings when it is opened.
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        cartellaFFW = programFolder + "ffw/";
        QDir().mkpath(cartellaFFW);
        // Receiving an order also commits its stock, which goes through this library in the
        // program folder.
        ASSERT_TRUE(QFile::copy(BuildFolder() + "/libZezarElab.so", programFolder + "libZezarElab.so"));
        // CAR and CARX are the lines that serials came in on. A serial's warehouse follows from
        // its line: 3 for CAR, which is the one the web orders use, and 4 for CARX.
        QStringList sql{"INSERT INTO LINEE (NOME, TIPO, NCIFRENUMDOC, MAGAZZINOCOLLEGATO) VALUES ('WEB', 'ORDC', 5, 3)",
            "INSERT INTO LINEE (NOME, MAGAZZINOCOLLEGATO) VALUES ('CAR', 3)",
            "INSERT INTO LINEE (NOME, MAGAZZINOCOLLEGATO) VALUES ('CARX', 4)",
            "INSERT INTO LINEEORDINI (LINEA, TIPODOC, MAGAZZINO) VALUES ('WEB', 'ORD', 3)",
            "INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('FFW01', 'Negozio FFW')",
            "INSERT INTO AGENTI (CODICE, DESCRIZIONE, USERNAME, EMAIL) VALUES (5, 'Agente', 'agente5', 'agente@ffw.it')",
            "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, CODICE2, CLASSIFICAZIONE1, CLASSIFICAZIONE2) "
            "VALUES (1, 'GIACCA', '', 'Giacca', '8001', 'GI', 'AC')",
            "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, CODICE2, CLASSIFICAZIONE1, CLASSIFICAZIONE2) "
            "VALUES (2, 'SCARPA', '42', 'Scarpa', '9990', 'SC', 'AR')"};
        // Makes 00011234567X-420 to 00031234567X-420. The web code GIAC1234567X0420 fits all
        // three: GI and AC are the jacket's classifications, 1234567X is in the barcode, and the
        // final 0420 stands where the barcode has -420. The first four digits of the barcode are
        // not in the code.
        for (const char* serial : {"0001", "0002", "0003"})
            sql << Serial(QString(serial) + "1234567X-420", "GIACCA", "", 1, "CAR");
        // The fourth jacket is marked as not present and the fifth came in on the line of
        // warehouse 4, so neither may be assigned. The stock to count on is three jackets and two
        // shoes.
        sql << Serial("00041234567X-420", "GIACCA", "", 0, "CAR") << Serial("00051234567X-420", "GIACCA", "", 1, "CARX")
            << Serial("SC01", "SCARPA", "42", 1, "CAR") << Serial("SC02", "SCARPA", "42", 1, "CAR");
        const QList<QPair<QString, QString>> settings = {{"FFWCODAGENTE", "5"}, {"FFWCODCLIENTE", "FFW01"},
            {"FFWWEBSERVICEURL", server.Url("/ws/ordini")}, {"FFWWEBSERVICEUTENTE", TestHttpServer::User()},
            {"FFWWEBSERVICEPWD", TestHttpServer::Password()}, {"FFWLINEARICEVIWEB", "WEB"}, {"FFWMAGAZZINO", "3"},
            {"FFWPERCORSOFILEEXPORT", cartellaFFW}, {"FFWDATAULTIMOSINCRO", "05/03/2024"}};
        for (const auto& [name, value] : settings)
            sql << SettingSql(name, value);
        Exec(sql);
        // The reply for tests that set none: no orders, so opening the form succeeds with an empty
        // list.
        server.SetReply(RispostaXml({}));
    }

    // The values are pasted between quotes as they are, so an apostrophe in one would have to be
    // doubled by the caller.
    static QString Serial(const QString& barcode, const QString& article, const QString& extension, int present,
        const QString& line)
    {
        return QString("INSERT INTO ANASERMAG (CODICEBARCODE, CODICEARTICOLO, ESTENSIONECODICE, PRESENTE, "
                       "RIFLINEADOCINGRESSO) VALUES ('%1', '%2', '%3', %4, '%5')")
            .arg(barcode, article, extension)
            .arg(present)
            .arg(line);
    }

    // Deletes before inserting, so that a name has one value for user 1 however often a test sets
    // it. The key of the new record comes from the database's generator.
    static QStringList SettingSql(const QString& name, const QString& value)
    {
        return {QString("DELETE FROM TABX WHERE NOME='%1' AND UTENTE=1").arg(name),
            QString("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER,1), '%1', '%2', 1)")
                .arg(name, value)};
    }
    // Changes the database and not an open form: a test has to call Open again for the form to
    // take the new value.
    void Setting(const QString& name, const QString& value) { Exec(SettingSql(name, value)); }

    // The fixture's own rows, in one transaction of their own.
    void Exec(const QStringList& statements)
    {
        // A connection of its own keeps these writes apart from the form's transactions.
        Database database;
        database.SetDatabaseName(companyPath);
        database.Open();
        Transaction own(&database);
        Query query(&database, &own);
        // The statements contain addresses and times with colons, which would otherwise be taken
        // for named parameters.
        query.SetParamCheck(false);
        for (const QString& sql : statements) {
            query.SetSQL(sql);
            query.ExecQuery();
        }
        // Until this commit the form's connection cannot see the rows. If a statement throws, the
        // commit is not reached.
        own.Commit();
    }

    // A missing log reads as empty text, so a test that looks for a line in it fails normally.
    QString Log() const
    {
        QFile file(cartellaFFW + "logFFW.txt");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString Memo() const { return form->MemoLog->toPlainText(); }
    // Adds the counts of portal orders, cart rows and ERP orders in one query. Zero means that all
    // three tables are empty, as a count cannot be negative.
    int Scritti()
    {
        return Value("SELECT (SELECT COUNT(*) FROM P_ORDINI) + (SELECT COUNT(*) FROM P_STOINSCAR) + "
                     "(SELECT COUNT(*) FROM ORDC) FROM RDB$DATABASE")
            .toInt();
    }
};

// The first flag switches the state from 17 to 30. The second replaces the period with a single
// last_upd stamp: with 05/03/2024 as last receive it is 20240305000001, one second into that day.
TEST(IndirizzoRichiestaFFWTest, StateAndPeriodFollowTheSettings)
{
    // Today is passed in, which keeps the expected text fixed. A day above 12 would expose day and
    // month being swapped.
    const QDate oggi(2026, 12, 13);
    const struct {
        bool vecchi;
        bool recupera;
        QString ultimo;
        QString coda;
    } cases[] = {
        {false, false, "05/03/2024",
            "&documenti_stati_ID=17&data_dal=05/03/2024%2000:00:00&data_al=13/12/2026%2023:59:59"},
        {true, false, "05/03/2024",
            "&documenti_stati_ID=30&data_dal=05/03/2024%2000:00:00&data_al=13/12/2026%2023:59:59"},
        {false, true, "05/03/2024", "&documenti_stati_ID=17&last_upd=20240305000001"},
        {true, true, "05/03/2024", "&documenti_stati_ID=30&last_upd=20240305000001"},
        // No last receive, or one that is no date: day zero.
        {false, true, "", "&documenti_stati_ID=17&last_upd=18991230000001"},
        {false, false, "ieri", "&documenti_stati_ID=17&data_dal=30/12/1899%2000:00:00&data_al=13/12/2026%2023:59:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndirizzoRichiestaFFW("https://ffw.example/ws", c.vecchi, c.recupera, c.ultimo, oggi),
            "https://ffw.example/ws?details=medium&documenti_tipo_ID=13" + c.coda);
}

// Covers the request sent, the credentials and the test for orders already imported, which looks
// at key, line and customer together.
TEST_F(PortaleFFWTest, TheFormAsksTheServiceWithItsCredentialsAndListsOnlyNewOrders)
{
    Setting("FFWRECUPERAORDINI", "1");
    Setting("FFWSCARICAORDVECCHI", "1");
    CompanyExec("INSERT INTO ORDC (ID, LINEA, INFO1, CODICECLIENTE) VALUES (900, 'WEB', '500', 'FFW01')");
    // The same key for another customer, or on another line, is another order.
    CompanyExec("INSERT INTO ORDC (ID, LINEA, INFO1, CODICECLIENTE) VALUES (901, 'WEB', '501', 'ALTRO')");
    CompanyExec("INSERT INTO ORDC (ID, LINEA, INFO1, CODICECLIENTE) VALUES (902, 'ALTRA', '501', 'FFW01')");
    // Order 500 matches record 900 in all three and is left out. Order 501 matches 901 except for
    // the customer and 902 except for the line, so it counts as new.
    server.SetReply(RispostaXml({OrdineXml("500", "W-500", {{"1", "8001"}}), OrdineXml("501", "W-501", {{"1", "8001"}})}));
    Open();
    // Both flags were set before opening, so the state is 30 and last_upd takes the place of the
    // period.
    EXPECT_EQ(server.Requests().last(),
        "/ws/ordini?details=medium&documenti_tipo_ID=13&documenti_stati_ID=30&last_upd=20240305000001");
    EXPECT_TRUE(server.Authorizations().last().startsWith("Basic "));
    EXPECT_TRUE(server.UserAgents().last().startsWith("Mozilla/5.0 (Windows NT 10.0; WOW64)"));
    EXPECT_EQ(form->ElencoOrdiniFFW, QStringList{"501"});
    EXPECT_EQ(form->MagazzinoFFW, "3");
    EXPECT_TRUE(Memo().contains("Trovati 1 ordini da scaricare"));
    const QString log = Log();
    EXPECT_TRUE(log.contains(QString(8, '\n') + "AnteprimaOrdini: " + server.Url("/ws/ordini?details=medium")));
    EXPECT_TRUE(log.contains("  Response: <?xml"));
    EXPECT_TRUE(log.contains("  Trovato 501 ordine da scaricare\n"));
    EXPECT_TRUE(log.contains("  Trovati 1 ordini da scaricare\n"));

    // Line B counts for the already-imported test too.
    Setting("WEBLINEABORDINI", "ALTRA");
    // Still 1, because the open form keeps the settings it read. After Open line ALTRA counts as
    // well, record 902 then matches order 501, and nothing is new.
    EXPECT_EQ(form->AnteprimaOrdini(), 1);
    Open();
    EXPECT_EQ(form->AnteprimaOrdini(), 0);
}

// The missing settings do not keep the form from opening: each gets its own message, and the
// request is then given up.
TEST_F(PortaleFFWTest, MissingSettingsWarnAndAWrongWarehouseIsPointedOut)
{
    Setting("FFWCODAGENTE", "");
    Setting("FFWWEBSERVICEURL", "");
    // The web line takes its orders into warehouse 3, so a setting of 4 contradicts it.
    Setting("FFWMAGAZZINO", "4");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Impostare Codice Agente nelle impostazioni internet", MessageKind::Warning);
    dialogs.ExpectMessage("Impostare URL webservice nelle impostazioni internet", MessageKind::Warning);
    dialogs.ExpectMessage("Stai lavorando sulla linea ordini errata", MessageKind::Warning);
    dialogs.ExpectMessage("Impossibile recuperare elenco ordini \n\nIndirizzo del webservice non impostato", MessageKind::Error);
    Open();
    // With no address set, the error comes before anything is sent to the server.
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(form->ElencoOrdiniFFW.isEmpty());
}

// The full path of two orders, from the reply to the committed stock. It fixes the order of
// processing, because that decides which serial goes to which order.
TEST_F(PortaleFFWTest, ReceivedOrdersBecomeConfirmedErpOrdersWithFreeSerialsAndTheirStockCommitted)
{
    // Holds quotes, a bracket, a semicolon and SQL text. It has to reach the note and mail text of
    // the portal order unchanged, as data.
    const QString web = "W'501\"); DELETE FROM ORDC;--";
    // Asks for the jacket by its long web code and the shoe by its second code, 9990. The quantity
    // 2.0 must count as two whole pieces.
    server.SetReply(RispostaXml({OrdineXml("501", web, {{"2.0", CodiceGiacca}, {"1", "9990"}}),
        OrdineXml("502", "W-502", {{"1", "8001"}}, std::nullopt)}));
    Open();
    // The list runs opposite to the reply: 502 came second and stands first.
    ASSERT_EQ(form->ElencoOrdiniFFW, QStringList({"502", "501"}));
    form->show();
    SaveScreenshot(*form, "OrdiniPortaleFFWForm");
    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    EXPECT_FALSE(form->ButtonRicevi->isEnabled());
    EXPECT_TRUE(Memo().endsWith("Ordini scaricati")) << qPrintable(Memo());
    // A successful receive moves the last receive date to today, which is where the next request
    // will start from.
    EXPECT_EQ(Value("SELECT TESTO FROM TABX WHERE NOME='FFWDATAULTIMOSINCRO' AND UTENTE=1"), DateToStr(QDate::currentDate()));

    // The last order of the reply first: it takes the first free serial.
    const auto ordini = Rows("SELECT INFO1, LINEA, CODICECLIENTE, RAGSOCDEST, ID FROM ORDC ORDER BY ID");
    ASSERT_EQ(ordini.size(), 2);
    EXPECT_EQ(ordini[0].mid(0, 4), QStringList({"502", "WEB", "FFW01", ""}));
    EXPECT_EQ(ordini[1].mid(0, 4), QStringList({"501", "WEB", "FFW01", QString::fromUtf8("Mario D´Amico")}));
    EXPECT_EQ(Rows("SELECT SERIALE FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + ordini[0][4]),
        QList<QStringList>{{"00011234567X-420"}});
    // Order 502 has already taken 0001, so the two jackets of 501 are 0002 and 0003, followed by
    // the first shoe. Each piece has a row of its own, as a row carries one serial.
    EXPECT_EQ(Rows("SELECT SERIALE FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + ordini[1][4] + " ORDER BY NRIGA"),
        (QList<QStringList>{{"00021234567X-420"}, {"00031234567X-420"}, {"SC01"}}));
    // The portal order made from a web order keeps the web key in ID_RIF_ORIG and ends as
    // AUTORIZZATO, with the id of the ERP order that confirmed it.
    EXPECT_EQ(Rows("SELECT IDUTENTE, IDAGENTE, CODDEST, TESTOMAIL, NOTEORDINE, STATUS, MAGAZZINO, NATURA, RIFIDORDCONFERMA "
                   "FROM P_ORDINI WHERE ID_RIF_ORIG=501"),
        (QList<QStringList>{{"agente5", "5", "FFW01", "ORDINE FFW ID 501 - " + web, "ORDINE FFW ID 501 - " + web, "AUTORIZZATO",
            "3", "WEBFFW", ordini[1][4]}}));
    // One cart row for order 502 and three for 501.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM P_STOINSCAR WHERE STATUS='1'"), "4");
    // The stock commitment points each serial at the order that took it. SC02 and the jackets 0004
    // and 0005 do not appear, so they stayed free.
    EXPECT_EQ(Rows("SELECT CODICEBARCODE, RIFIDORDIMPEGNO FROM ANASERMAG WHERE RIFIDORDIMPEGNO IS NOT NULL ORDER BY 1"),
        (QList<QStringList>{{"00011234567X-420", ordini[0][4]}, {"00021234567X-420", ordini[1][4]},
            {"00031234567X-420", ordini[1][4]}, {"SC01", ordini[1][4]}}));
    // A missing shipping address is logged but does not stop the order, which was imported above
    // with an empty recipient.
    EXPECT_TRUE(Log().contains("Errore: Impossibile estrarre nome cognome da indirizzo spedizione - ordine 502\n"));
    EXPECT_TRUE(Log().contains("  Ricevi 502\n"));
    // The key of the order handled last is still in the portal form's field, which shows that the
    // confirmations went through that form.
    EXPECT_EQ(portale->EditOrdSap->text(), "501");

    // Received orders are no longer new.
    EXPECT_EQ(form->AnteprimaOrdini(), 0);
}

// Without this setting 8001 finds the jacket by its second code, as in the other tests.
TEST_F(PortaleFFWTest, DigitCodesAreMatchedByClassificationWhenTheSettingSaysSo)
{
    Setting("FFWTIPORICCODICI", "1");
    server.SetReply(RispostaXml({OrdineXml("510", "W-510", {{"1", "8001"}})}));
    Open();
    ScriptedDialogs dialogs;
    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    EXPECT_TRUE(Memo().contains("Errore: Ordine id 510 (W-510) trovati 0 barcode su 1 richiesti - 8001"));
    EXPECT_TRUE(Memo().endsWith("Impossibile scaricare gli ordini"));
    // The logged SQL shows which search was used, which the count of 0 alone would not tell.
    EXPECT_TRUE(Log().contains("B.CLASSIFICAZIONE1=:CLASSIFICAZIONE1"));
}

// Three orders that each fall short in a different way. As a refused order gives back what it had
// picked, each of them meets the full stock.
TEST_F(PortaleFFWTest, AnOrderShortOfSerialsWritesNothingAndTwoRowsNeverShareASerial)
{
    // Two rows of the jacket ask for all three serials: the second row does
    // not find the first row's again, and the order falls one short.
    server.SetReply(RispostaXml({OrdineXml("520", "W-520", {{"2", CodiceGiacca}, {"2", "8001"}}),
        OrdineXml("521", "W-521", {{"3", "9990"}}), OrdineXml("522", "W-522", {{"1.4", "9990"}})}));
    Open();
    ScriptedDialogs dialogs;
    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    // The first row picks two of the three free jackets, so the second finds one where it asked
    // for two.
    EXPECT_TRUE(Memo().contains("Errore: Ordine id 520 (W-520) trovati 1 barcode su 2 richiesti - 8001"));
    EXPECT_TRUE(Memo().contains("Errore: Ordine id 521 (W-521) trovati 2 barcode su 3 richiesti - 9990"));
    // A fraction of a piece cannot be served by whole serials.
    EXPECT_TRUE(Memo().contains("Errore: Ordine id 522 (W-522) trovati 1 barcode su 1 richiesti - 9990"));
    EXPECT_TRUE(Memo().endsWith("Impossibile scaricare gli ordini"));
    EXPECT_EQ(Scritti(), 0);
    // Nothing was received, so the date stays where it was and the next request covers the same
    // orders again.
    EXPECT_EQ(Value("SELECT TESTO FROM TABX WHERE NOME='FFWDATAULTIMOSINCRO' AND UTENTE=1"), "05/03/2024");
    // All three orders are still offered as new, since none of them left a record in ORDC.
    EXPECT_EQ(form->AnteprimaOrdini(), 3);
}

// A table of bad replies. For each, the message must name the cause, the list must end up empty,
// and receiving afterwards must have nothing to work on.
TEST_F(PortaleFFWTest, MalformedRepliesGiveAClearMessageAndWriteNothing)
{
    // A good order that some cases put before a bad one: the whole reply is refused, not just the
    // bad order.
    const QString buono = OrdineXml("530", "W-530", {{"1", "8001"}});
    // The closing tags of articoli, ordine and documenti take 11, 9 and 12 bytes, 32 in all.
    // Cutting 30 leaves the document ending in the first two characters of the articoli closing
    // tag.
    const QByteArray troncata = RispostaXml({buono}).left(RispostaXml({buono}).size() - 30);
    // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1000, and so on
    // up to g with 1,000,000. A reply of a few hundred bytes would thus grow to a million
    // characters if it were expanded.
    const QByteArray risate = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;"
                              "&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY e \"&c;&c;&c;&c;&c;&c;&c;"
                              "&c;&c;&c;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;"
                              "&f;&f;\">]><documenti><ordine><ord_ID>531</ord_ID><ord_codiceweb>&g;</ord_codiceweb></ordine>"
                              "</documenti>";
    // The messages give the article's position counted from 1, so in the negative quantity case
    // the good first article makes the second one the culprit. The stato field is the HTTP status
    // the server answers with.
    const struct {
        const char* nome;
        QByteArray risposta;
        int stato;
        QString messaggio;
    } cases[] = {
        {"truncated", troncata, 200, "Risposta XML non valida (riga"},
        {"an error page", "<html><body>Errore</body>", 200, "Risposta XML non valida (riga"},
        {"empty", "", 200, "Risposta XML non valida (riga"},
        {"entity bomb", risate, 200, "Risposta XML non valida"},
        {"no key", RispostaXml({buono, "<ordine><articoli><a><art_qta>1</art_qta></a></articoli></ordine>"}), 200,
            "Risposta XML non valida: ordine senza ord_ID"},
        {"hostile key", RispostaXml({OrdineXml("1' OR '1'='1", "W", {{"1", "8001"}})}), 200,
            "Risposta XML non valida: ord_ID non valido \"1' OR '1'='1\""},
        {"key too large", RispostaXml({OrdineXml("99999999999", "W", {{"1", "8001"}})}), 200, "ord_ID non valido"},
        {"no articles", RispostaXml({buono, "<ordine><ord_ID>532</ord_ID></ordine>"}), 200, "ordine 532 senza articoli"},
        {"word quantity", RispostaXml({OrdineXml("533", "W", {{"due", "8001"}})}), 200,
            "ordine 533, articolo 1: quantita' non valida \"due\""},
        {"comma quantity", RispostaXml({OrdineXml("533", "W", {{"1,5", "8001"}})}), 200, "quantita' non valida \"1,5\""},
        {"negative quantity", RispostaXml({OrdineXml("533", "W", {{"1", "8001"}, {"-1", "8001"}})}), 200,
            "ordine 533, articolo 2: quantita' non valida \"-1\""},
        {"huge quantity", RispostaXml({OrdineXml("533", "W", {{"1e12", "8001"}})}), 200, "quantita' non valida \"1e12\""},
        {"no quantity", RispostaXml({"<o><ord_ID>534</ord_ID><articoli><a><CodArticolo>8001</CodArticolo></a></articoli></o>"}),
            200, "ordine 534, articolo 1: art_qta mancante"},
        {"long code", RispostaXml({OrdineXml("535", "W", {{"1", QString(31, '7')}})}), 200, "codice articolo troppo lungo"},
        {"server error", buono.toUtf8(), 500, "Il server ha risposto HTTP 500"},
        {"50 MB", {}, 200, "Risposta del server troppo lunga (oltre 16777216 byte)"},
    };
    // The form is opened once on the default reply, so the errors below come from calling
    // AnteprimaOrdini again on a working form.
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        // The empty case has no body either, so the name is what tells the two apart. The large
        // reply is 50 MiB, about three times the limit of 16777216 bytes, which is 16 MiB.
        if (c.risposta.isEmpty() && QString(c.nome) == "50 MB")
            server.SetLargeReply(50LL * 1024 * 1024);
        else
            server.SetReply(c.risposta, c.stato);
        ScriptedDialogs dialogs;
        // The message begins with the address that was asked. The detail after it differs from
        // case to case and is checked below on the text that was shown.
        dialogs.ExpectMessage("Impossibile recuperare elenco ordini \n" + server.Url("/ws/ordini?"), MessageKind::Error);
        EXPECT_EQ(form->AnteprimaOrdini(), 0);
        ASSERT_FALSE(dialogs.Shown().isEmpty());
        EXPECT_TRUE(dialogs.Shown().first().text.endsWith("\n" + c.messaggio) || dialogs.Shown().first().text.contains(c.messaggio))
            << qPrintable(dialogs.Shown().first().text);
        EXPECT_TRUE(form->ElencoOrdiniFFW.isEmpty());
        // The failed preview leaves no orders behind, so pressing receive ends with this message
        // and writes nothing.
        dialogs.ExpectMessage("Nessun ordine da scaricare");
        form->ButtonRiceviClick();
        EXPECT_EQ(Scritti(), 0);
    }
}

// Collects the text of both logs, the memo and the dialogs over one successful and one refused
// request, and looks for either password in all of it.
TEST_F(PortaleFFWTest, CredentialsNeverReachTheLogsOrTheMessages)
{
    const QString porta = QString::number(server.Port());
    // The password is also part of the address here. The address is written to the log, so this is
    // where it could slip through.
    Setting("FFWWEBSERVICEURL", "http://" + TestHttpServer::User() + ":" + TestHttpServer::Password() + "@127.0.0.1:" + porta + "/ws");
    server.SetReply(RispostaXml({OrdineXml("540", "W-540", {{"1", "8001"}})}));
    ScriptedDialogs dialogs;
    Open();
    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    // A refusal: the wrong password is not shown either.
    Setting("FFWWEBSERVICEURL", server.Url("/ws"));
    Setting("FFWWEBSERVICEPWD", "Altra-Segreta");
    dialogs.ExpectMessage("Il server ha risposto HTTP 401", MessageKind::Error);
    Open();
    EXPECT_TRUE(form->ElencoOrdiniFFW.isEmpty());

    // The log keeps user, host and path readable and puts a fixed row of asterisks where the
    // password was.
    EXPECT_TRUE(Log().contains("AnteprimaOrdini: http://" + TestHttpServer::User() + ":********@127.0.0.1:" + porta + "/ws?"));
    QFile portaleLog(programFolder + "logOrdiniPortale.txt");
    ASSERT_TRUE(portaleLog.open(QIODevice::ReadOnly));
    QString tutto = Log() + QString::fromUtf8(portaleLog.readAll()) + Memo();
    for (const auto& shown : dialogs.Shown())
        tutto += shown.text;
    EXPECT_FALSE(tutto.contains(TestHttpServer::Password()));
    EXPECT_FALSE(tutto.contains("Altra-Segreta"));
    // Shows that the first receive really took place, so the logs searched above come from a
    // complete run.
    EXPECT_EQ(Value("SELECT INFO1 FROM ORDC"), "540");
}

// In store mode a confirmation called directly leaves INFO1 null, but a web order needs its key
// there: it is what AnteprimaOrdini compares to recognise an order already imported.
TEST_F(PortaleFFWTest, StoreModeOrdersCarryTheirKeyAndAreNotImportedTwice)
{
    // Store mode refuses a customer without a usual VAT code, so the web customer needs one before
    // anything can be received.
    CompanyExec("UPDATE CLIENTI SET CODIVAABITUALE = 22 WHERE CODICE = 'FFW01'");
    Setting("WEBMODALITASTOREORDINI", "1");
    server.SetReply(RispostaXml({OrdineXml("545", "W-545", {{"1", "8001"}})}));
    Open();
    ASSERT_TRUE(portale->StoreBelvio);
    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    EXPECT_EQ(Value("SELECT INFO1 FROM ORDC"), "545");
    EXPECT_EQ(form->AnteprimaOrdini(), 0);
}

// The automatic run returns the number of orders received and adds one LOGSCARFFW record per run,
// even when there was nothing to do.
TEST_F(PortaleFFWTest, TheUnattendedReceiveWritesItsSummary)
{
    // There are two free shoes: order 550 asks for one and succeeds, 551 asks for five and fails.
    server.SetReply(RispostaXml({OrdineXml("550", "W-550", {{"1", "9990"}}), OrdineXml("551", "W-551", {{"5", "9990"}})}));
    Open();
    ScriptedDialogs dialogs;
    EXPECT_EQ(form->RiceviOrdiniAutomatico(), 1);
    const QString id = Value("SELECT ID FROM ORDC WHERE INFO1='550'");
    // One order downloaded and one failed, one imported and no import error, followed by the key
    // of the failed order.
    EXPECT_EQ(Rows("SELECT TOTALESCAR, TOTALEERRORISCAR, TOTALEIMP, TOTALEERRORIIMP, LISTAORIDINIERRORI FROM LOGSCARFFW"),
        (QList<QStringList>{{"1", "1", "1", "0", "551"}}));
    // One success is enough to move the date, although 551 failed. When all the orders fail it
    // stays as it was.
    EXPECT_EQ(Value("SELECT TESTO FROM TABX WHERE NOME='FFWDATAULTIMOSINCRO' AND UTENTE=1"), DateToStr(QDate::currentDate()));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM P_ORDINI WHERE ID_RIF_ORIG=551"), "0");

    // Nothing to receive: a row of zeros.
    server.SetReply(RispostaXml({}));
    form->AnteprimaOrdini();
    EXPECT_EQ(form->RiceviOrdiniAutomatico(), 0);
    // With no failed order the list of keys is null, not an empty text.
    EXPECT_EQ(Rows("SELECT TOTALESCAR, TOTALEERRORISCAR, TOTALEIMP, TOTALEERRORIIMP, LISTAORIDINIERRORI FROM LOGSCARFFW ORDER BY ID"),
        (QList<QStringList>{{"1", "1", "1", "0", "551"}, {"0", "0", "0", "0", "<null>"}}));
    EXPECT_EQ(id, Value("SELECT MAX(ID) FROM ORDC"));
}

// A serial is stuck when it is in an authorised order's cart but on no ERP order row. The check
// runs when the form is shown, not when it is built.
TEST_F(PortaleFFWTest, OpeningPointsOutCartSerialsNoOrderRowCarriesUnlessExcluded)
{
    // Both shoes are in the cart of order 70, but SC01 is also on a row of ERP order 950, so SC02
    // is the one to be reported.
    Exec({"INSERT INTO P_ORDINI (IDSESSIONE, STATUS, MAGAZZINO, DATAORAORDINE) VALUES (70, 'AUTORIZZATO', 3, 'NOW')",
        "INSERT INTO P_ORDINI (IDSESSIONE, STATUS, MAGAZZINO, DATAORAORDINE) VALUES (71, 'AUTORIZZATO', 4, 'NOW')",
        "INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE, QUANTITA, STATUS) VALUES (700, 70, 'SC02', 1, '1')",
        "INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE, QUANTITA, STATUS) VALUES (701, 70, 'SC01', 1, '1')",
        "INSERT INTO ORDC (ID, LINEA) VALUES (950, 'WEB')",
        "INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, SERIALE) VALUES (950, 1, 'SC01')"});
    Open();
    form->show();
    EXPECT_TRUE(Memo().endsWith("Trovati 0 ordini da scaricare\nSeriale P_STOINSCAR incagliato SC02 idSessione: 70"))
        << qPrintable(Memo());
    EXPECT_TRUE(Log().contains("  OrdiniPortaleFFWForm: Show\n"));
    // Hiding and showing again repeats the check with the flag set. The memo was cleared in
    // between, so any text in it would come from the second showing.
    form->hide();
    form->MemoLog->clear();
    form->EscludiSegnalazIncagli = true;
    form->show();
    EXPECT_TRUE(Memo().isEmpty());
}

// The stock-synchronisation program played by a script: it records its
// arguments, leaves the outcome file it is given and exits with the code it
// is given.
class SincroFFWTest : public PortaleFFWTest {
protected:
    // The script works from its own folder: it writes its arguments to argomenti, copies esito
    // over ffw/ultimoEsito.txt if there is one, and exits with the number found in codice.
    void SetUp() override
    {
        PortaleFFWTest::SetUp();
        QFile script(programFolder + "sincro.sh");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nd=$(dirname \"$0\")\necho \"$@\" > \"$d/argomenti\"\n"
                     "if [ -f \"$d/esito\" ]; then cp \"$d/esito\" \"$d/ffw/ultimoEsito.txt\"; fi\nexit $(cat \"$d/codice\")\n");
        // Closed before it is run: the text must be on disk, and Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Setting("FFWEXEEXPORTOTALE", programFolder + "sincro.sh");
        Setting("DisabilitaControlloDDTFFW", "1");
    }

    // Sets up the next run of the script. An empty esito means that the program leaves no outcome
    // file.
    void Programma(int codice, const QByteArray& esito)
    {
        // Clears what an earlier run left. An old argomenti would look like a new start, and a
        // recent ultimoEsito.txt would set off the ten-minute wait.
        for (const char* name : {"codice", "esito", "argomenti", "ffw/ultimoEsito.txt"})
            QFile::remove(programFolder + QString(name));
        QFile file(programFolder + "codice");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(codice));
        if (!esito.isEmpty()) {
            QFile out(programFolder + "esito");
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(esito);
        }
    }
    // Tells two cases apart: empty text means that the program was started without arguments, the
    // marker that it was not started at all.
    QString Argomenti() const
    {
        QFile file(programFolder + "argomenti");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QStringLiteral("<non avviato>");
    }
    static void Avviso(ScriptedDialogs& dialogs, const QString& testo)
    {
        // The text is captured by value because the handler runs later, when the notice opens and
        // this function has already returned.
        dialogs.HandleModal([testo](QDialog& notice) {
            EXPECT_EQ(notice.findChild<QLabel*>("LabelAvviso")->text(), testo);
            return int(QDialog::Accepted);
        });
    }
};

// A process passes on the low eight bits of its exit code, so 1000, 1002 and 1005 arrive as 232,
// 234 and 237, while 7 stays 7. The form has to recognise the codes in that shortened form.
TEST_F(SincroFFWTest, TheProgramsExitCodeDecidesWhatTheUserIsTold)
{
    // An empty avviso means that no notice is expected, and fine is the text the memo must end
    // with. The first two cases share an exit code and differ in the outcome file, so success
    // needs both the code and an OK in that file.
    const struct {
        int codice;
        QByteArray esito;
        QString memo;
        QString avviso;
        QString fine;
    } cases[] = {
        {1000, "<ack>OK</ack>\n", "Sincro terminato", {}, QString::fromUtf8("L'aggiornamento si è concluso correttamente.")},
        {1000, "riga 1\n<ack>KO</ack>\n", "Sincro terminato",
            QString::fromUtf8("L'aggiornamento non si è concluso correttamente\nCi sono state anomalie."), "<ack>KO</ack>"},
        // No outcome file after these two: no word about it.
        {1002, {}, "Sincro - Impossibile procedere: trovati ordini da scaricare",
            "Impossibile effettuare sincro: trovati ordini da scaricare.", "Sincro - Impossibile procedere: trovati ordini da scaricare"},
        {1005, {}, "Sincro - Errori dati Velmora", "Errori dati Velmora", "Sincro - Errori dati Velmora"},
        {7, {}, "Sincro fallito", "Errore: Impossibile recuperare esito ultimo sincro",
            "Errore impossibile trovare file " + QDir(programFolder).filePath("ffw/ultimoEsito.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codice);
        Programma(c.codice, c.esito);
        // A new form for each case, because a run of the total synchronisation leaves its button
        // disabled.
        Open();
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Avviare il sincro totale magazzino FFW?");
        if (!c.avviso.isEmpty())
            Avviso(dialogs, c.avviso);
        QTest::mouseClick(form->ButtonSyncTotale, Qt::LeftButton);
        EXPECT_EQ(Argomenti(), "-TOTALE");
        EXPECT_FALSE(form->ButtonSyncTotale->isEnabled());
        const QString memo = Memo();
        // Programma removed the outcome file, so the form cannot tell when the last
        // synchronisation was. It notes this and goes ahead.
        EXPECT_TRUE(memo.contains("Nota: impossibile recuperare data ora ultimo sincro, file \"ultimoEsito.txt\" mancante\n"
                                  "Sincro avviato\n" + c.memo))
            << qPrintable(memo);
        EXPECT_TRUE(memo.endsWith(c.fine)) << qPrintable(memo);
    }
}

// Goes through the two guards of the total synchronisation, pending orders and the ten-minute
// wait, and then the daily one, which has neither.
TEST_F(SincroFFWTest, PendingOrdersAndARecentSynchronisationHoldTheProgramBack)
{
    // An order on the web line with no stock committed to it. The server's reply is empty, so this
    // record alone holds the program back.
    CompanyExec("INSERT INTO ORDC (ID, LINEA, INFO1, CODICECLIENTE) VALUES (900, 'WEB', '1', 'FFW01')");
    Programma(1000, {});
    Open();
    {
        ScriptedDialogs dialogs;
        Avviso(dialogs, "Presenza di ordini non scaricati o non impegnati");
        QTest::mouseClick(form->ButtonSyncTotale, Qt::LeftButton);
        EXPECT_TRUE(Memo().endsWith("Impossibile procedere con il sincro - presenza di ordini non scaricati o non impegnati"));
        EXPECT_TRUE(Log().contains(QString(8, '\n') + "ExportFFW: Trovati ordini non impegnati"));
    }
    // The refusal has to come before the start, not merely be reported after it.
    EXPECT_EQ(Argomenti(), "<non avviato>");

    // Forced: no order check, the switch passed on; a synchronisation five
    // minutes ago still waits, one eleven minutes ago does not.
    Setting("ForzaSincroConOrdNonScar", "1");
    Open();
    QFile esito(cartellaFFW + "ultimoEsito.txt");
    ASSERT_TRUE(esito.open(QIODevice::WriteOnly));
    esito.write("<ack>OK</ack>\n");
    // Written out before the time is set, because a buffered write reaching the disk at close
    // would set the modification time to now.
    esito.flush();
    // The age of the last synchronisation is read from the file's modification time: 300 seconds
    // are five minutes, under the ten required.
    esito.setFileTime(QDateTime::currentDateTime().addSecs(-300), QFileDevice::FileModificationTime);
    esito.close();
    {
        ScriptedDialogs dialogs;
        Avviso(dialogs, "Attendere almeno 10 minuti da ultimo sincro");
        form->ButtonSyncTotaleClick();
        EXPECT_TRUE(Memo().endsWith("Impossibile procedere con il sincro - attendere almeno 10 minuti da ultimo sincro"));
    }
    EXPECT_EQ(Argomenti(), "<non avviato>");
    // The file has to be open for its time to be set, and opening it to append keeps its contents.
    // Now 660 seconds, eleven minutes, are past the limit.
    ASSERT_TRUE(esito.open(QIODevice::Append));
    esito.setFileTime(QDateTime::currentDateTime().addSecs(-660), QFileDevice::FileModificationTime);
    esito.close();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Avviare il sincro totale magazzino FFW?");
        form->ButtonSyncTotaleClick();
    }
    // The forcing setting reaches the program as the extra argument /f.
    EXPECT_EQ(Argomenti(), "-TOTALE /f");

    // The daily synchronisation: no guard, no parameters, the button stays.
    Programma(1000, "<ack>OK</ack>\n");
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Avviare il sincro giornaliero magazzino FFW?");
        QTest::mouseClick(form->ButtonAggGiornaliero, Qt::LeftButton);
    }
    EXPECT_EQ(Argomenti(), "");
    EXPECT_TRUE(form->ButtonAggGiornaliero->isEnabled());
    EXPECT_TRUE(Memo().endsWith(QString::fromUtf8("Sincro terminato\n<ack>OK</ack>\nL'aggiornamento si è concluso correttamente.")));
}

// One setting changes the question, the argument and the daily button, which in this mode gives a
// warning instead of starting the program.
TEST_F(SincroFFWTest, InFtpModeTheFtpSynchronisationRuns)
{
    Setting("UsaFTPECommerce", "1");
    Programma(1000, {});
    Open();
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(true, "Avviare il sincro totale magazzino FTP?");
    dialogs.ExpectMessage("Funzione attualmente non implementata in modo FTP", MessageKind::Warning);
    form->ButtonSyncTotaleClick();
    // The same configured program is run. The argument alone tells it which synchronisation to do.
    EXPECT_EQ(Argomenti(), "-TOTALEFTP");
    EXPECT_TRUE(Memo().endsWith("Sincro avviato\nSincro terminato"));
    // This press uses the warning registered above, before the total synchronisation was run.
    form->ButtonAggGiornalieroClick();

    // A program that cannot be started is named in the error.
    Setting("FFWEXEEXPORTOTALE", programFolder + "manca.sh");
    Open();
    dialogs.AnswerConfirm(true, "Avviare il sincro totale magazzino FTP?");
    dialogs.ExpectMessage("Errore generico durante l'esecuzione di \"" + programFolder + "manca.sh\"", MessageKind::Error);
    QTest::mouseClick(form->ButtonSyncTotale, Qt::LeftButton);
}

// The portal order list shows "Ordini FFW" with FFW reception on, and opens
// this form from it with the list's choice on stuck serials.
TEST_F(PortaleFFWTest, TheOperatorOpensTheFormFromThePortalOrderList)
{
    // FFWABILITA is not set yet. The list is shown first because a button in a hidden window
    // counts as not visible, whatever the setting.
    Open();
    portale->show();
    EXPECT_FALSE(portale->ButtonOrdiniFFW->isVisible());
    Close();
    Setting("FFWABILITA", "1");
    server.SetReply(RispostaXml({OrdineXml("570", "W-570", {{"1", "8001"}})}));
    Open();
    // Drops the form made by Open, so that the one tested is the one the button creates.
    form.reset();
    portale->show();
    ASSERT_TRUE(portale->ButtonOrdiniFFW->isVisible());
    EXPECT_EQ(portale->ButtonOrdiniFFW->text(), "Ordini FFW");
    portale->CheckEscludiSegnalazIncagli->setChecked(true);
    ScriptedDialogs dialogs;
    // The cast is to a reference, so a dialog of another type throws instead of being used as the
    // wrong form. Closing through its own button ends the dialog and lets the click below return.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& ffw = dynamic_cast<TOrdiniPortaleFFWForm&>(dialog);
        EXPECT_TRUE(ffw.EscludiSegnalazIncagli);
        QTest::mouseClick(ffw.ButtonRicevi, Qt::LeftButton);
        QTest::mouseClick(ffw.ButtonChiudi, Qt::LeftButton);
        return dialog.result();
    });
    QTest::mouseClick(portale->ButtonOrdiniFFW, Qt::LeftButton);
    EXPECT_NE(Value("SELECT ID FROM ORDC WHERE INFO1='570'"), "<none>");
}

} // namespace

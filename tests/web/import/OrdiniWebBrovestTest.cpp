/*
 * Imports web orders from real shop databases into a real company database and compares the
 * resulting rows as text. SQL fills the shop, then the import runs by direct call, through the
 * exports or as a separate host process, and its answer is the first and last header ID joined by
 * a semicolon. The company remembers what it has imported, so the runs of one test build on each
 * other: a later run may bring in only what is still waiting. Expected dialogs are scripted before
 * the run that shows them. The form's text and number helpers are tested at the end without a
 * database.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cstring>

#include "host/CallFrame.h"
#include "host/Exports.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "support/HeadlessHost.h"
#include "support/KilledImports.h"
#include "support/LocalZone.h"
#include "support/ScriptedDialogs.h"
#include "support/ShopDatabase.h"
#include "support/TestDatabases.h"
#include "web/AggiornamentoArchivio.h"
#include "web/ExportWorkers.h"
#include "web/import/OrdiniWebForm.h"

namespace {

// A program folder with user 1, a small company (lines, customers, agents,
// articles, a voucher) and the user's own shop and web-users databases.
class BrovestImportTest : public SessionFolderTest {
protected:
    // Both databases exist as soon as the fixture is constructed, so SetUp can write their names
    // into COMMERCEDB and JOOMLADB.
    ShopDatabase commerce {"commerce", {"commerce.sql"}};
    ShopDatabase joomla {"joomla", {"joomla.sql"}};
    char buffer[DIVIRAVE_RESULT_BUFFER_SIZE];

    void SetUp() override
    {
        SessionFolderTest::SetUp();
        std::memset(buffer, 'z', sizeof buffer);
        // A, B and C receive orders in the tests; K is the line set for takings.
        for (const char* line : {"A", "B", "C", "K"})
            Company(QString("INSERT INTO LINEE (NOME, TIPO, NCIFRENUMDOC) VALUES ('%1', 'ORDC', 5)").arg(line));
        // The rate of 3 shows up as PERCPROVVIGIONE in the rows of documents whose agent is 5,
        // unless a promotion sets its own.
        Company("INSERT INTO AGENTI (CODICE, DESCRIZIONE, PROVVIGIONE) VALUES (5, 'Bianchi', 3)");
        Company("INSERT INTO CLIENTI (CODICE, RAGSOC, AGENTE, TIPOPREZZO) VALUES ('000123', 'Rossi Srl', 5, 1)");
        // The habitual VAT code 10 differs from the 22 of the articles, so a test can see which of
        // the two reached the row.
        Company("INSERT INTO CLIENTI (CODICE, RAGSOC, CODIVAABITUALE) VALUES ('000200', 'Verdi', 10)");
        Company("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM, PREZZOVENDITA, FORNITORE) VALUES (1, 'ART1', 'Vite', 22, 'PZ', 1, 'F1')");
        Company("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM, PREZZOVENDITA, FORNITORE) VALUES (2, 'ART2', 'Dado', 22, 'PZ', 1, 'F1')");
        Company("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM, PREZZOVENDITA) VALUES (3, 'GIFT1', 'Tazza', 22, 'PZ', 12.5)");
        Company("INSERT INTO VOUCHER (CODICEVOUCHER, VALORE) VALUES ('V10', 10)");
        const QList<QPair<QString, QString>> settings = {
            {"HOSTDB", ShopDatabase::Host()}, {"USERDB", ShopDatabase::User()}, {"PWDDB", ShopDatabase::Password()},
            {"COMMERCEDB", commerce.Name()}, {"JOOMLADB", joomla.Name()}, {"WEBLINEAORDINI", "A"},
            {"WEBTIPOORDINI", "OC"}, {"WEBGIORNIASSENZAORDINI", "30"}, {"WEBLINEACORRISP", "K"},
            {"WEBTIPOCORRISP", "CO"}, {"WEBGIORNIASSENZACORR", "30"}, {"WEBMODOORDINI", "0"}};
        for (const auto& [name, value] : settings)
            Setting(name, value);
        // A web user leads to a customer in two steps: the name gives the id, and the id gives the
        // accounting code, here 000123.
        joomla.RunScript("INSERT INTO jos_users (id, username) VALUES (1, 'mrossi');\n"
                         "INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (1, '000123');");
    }

    void Company(const QString& sql) { CompanyExec(sql); }

    // The company as before any import: no ERP orders, no log, and nothing
    // in the record of the web orders imported.
    void NoImports()
    {
        {
            // The archive is brought up to date first, because the deletes below name the import's
            // own tables and a test may call this before any import has run. The inner block
            // closes the connection before those deletes start.
            Database db;
            db.SetDatabaseName(companyPath);
            db.Open();
            AggiornaArchivio(db);
        }
        // Rows go before their headers, and the three ORDINIWEB tables are emptied too: with only
        // ORDC cleared, the record of past imports would remain.
        for (const char* table : {"RIGHEORDC", "ORDC", "LOGERRORI", "ORDINIWEBIMPORTATI", "ORDINIWEBFALLITI", "ORDINIWEBDATECAMBIATE"})
            Company(QString("DELETE FROM %1").arg(table));
    }

    void Setting(const QString& name, const QString& value)
    {
        // Deleting first leaves one row per key for user 1. An empty value is stored as an empty
        // text, not left out, which is how the tests try a setting's default.
        Company(QString("DELETE FROM TABX WHERE NOME='%1' AND UTENTE=1").arg(name));
        Company(QString("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER,1), '%1', '%2', 1)")
                    .arg(name, value));
    }

    // Every row of a select on the company database, each value as text
    // ("<null>" for NULL).
    QList<QStringList> Rows(const QString& sql) { return RowsOn(companyPath, sql); }
    QString Value(const QString& sql)
    {
        const auto rows = Rows(sql);
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first().first();
    }

    // A web order of the shop, started an hour ago, with its cart rows.
    void Order(int session, int number, const QString& user, const QString& extra = {}, const QString& values = {})
    {
        // `extra` and `values` are matching lists of columns and SQL literals, so texts in
        // `values` come already quoted. The start time is taken from the shop server's clock,
        // which keeps the order inside the 30 days of WEBGIORNIASSENZAORDINI.
        commerce.RunScript(QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente%1)"
                                   " VALUES (%2, %3, 'INVIATO', NOW() - INTERVAL 1 HOUR, '%4'%5);")
                               .arg(extra.isEmpty() ? QString() : "," + extra)
                               .arg(session)
                               .arg(number)
                               .arg(user, values.isEmpty() ? QString() : "," + values));
    }
    void CartRow(int session, const QString& columns, const QString& values)
    {
        // Status 1 is a row still in the cart. The test that counts cart reads adds rows with
        // Status 0 to show that these are left out.
        commerce.RunScript(QString("INSERT INTO stoinscar (IdSessione, Status, %1) VALUES (%2, 1, %3);").arg(columns).arg(session).arg(values));
    }

    // Takes every waiting order, as no filter is passed, and turns an empty answer into an empty
    // string. It reads the buffer as terminated text, so a run expected to stop without an answer
    // is called directly instead, and its buffer checked for 'z'.
    QString Import(const QString& kind = "ordini")
    {
        const int length = EseguiImportOrdiniWeb(buffer, 1, kind, nullptr);
        const QString text = QString::fromUtf8(buffer);
        EXPECT_EQ(length, text.size());
        return length == 0 ? QString() : text;
    }
    QString HeaderOf(int webNumber, const QString& table = "ORDC")
    {
        // Reads the first match only. An order split over several lines has more headers with the
        // same web number, so the test of the split selects them by LINEA.
        return Value(QString("SELECT ID FROM %1 WHERE RIFNUMWEB=%2").arg(table).arg(webNumber));
    }
};

TEST_F(BrovestImportTest, Kind0OrdersBecomeHeadersWithPricesGiftVoucherAndNotes)
{
    // The note is the text between "Note:" and the row of 42 hyphens. Both spellings of the line
    // break become CR LF, and the tags around them do not reach the document.
    const QString mail = "<p>Ordine</p>Note:<br/>Consegna dopo le 14<br />citofono Rossi" + QString(42, '-');
    // The agent text has 60 characters and INFO3 is expected with 50, so it is cut to fit.
    Order(11, 101, "mrossi", "TestoMail,Agente,Omaggio,voucher",
        "'" + mail + "', '" + QString(60, 'a') + "', 'GIFT1', 'V10'");
    // Without a discount the unit price is the net price: 8,5 and not the list price 10. The
    // amount is 2 x 8.5 = 17.
    CartRow(11, "CodiceProdotto, Quantita, Sconto1, PrezzoNetto, PrezzoListino, Disp", "'ART1', 2, 0, 8.5, 10, 7");
    // With discounts the row shows the list price 12 and the discounts 10 and 5, while the amount
    // still comes from the net price: 3 x 9 = 27.
    CartRow(11, "CodiceProdotto, Quantita, Sconto1, Sconto2, PrezzoNetto, PrezzoListino, Disp", "'ART2', 3, 10, 5, 9, 12, 4");
    // A quantity of 0 writes no row but uses up its number, which is why NRIGA jumps from 2 to 4
    // in the expected rows.
    CartRow(11, "CodiceProdotto, Quantita, PrezzoNetto, Disp", "'ART2', 0, 9, 4");
    // An article the company does not know is kept, without description or unit and with VAT code
    // 21.
    CartRow(11, "CodiceProdotto, Quantita, PrezzoNetto, Disp", "'NOTINERP', 1, 5, NULL");
    // The same web users again: a run looks each user up once, every order
    // still gets what its user gives.
    for (const auto& [session, user] : {std::pair {12, "ghost"}, {13, "ghost"}, {14, "mrossi"}}) {
        // Sessions 12, 13 and 14 become web numbers 102, 103 and 104.
        Order(session, 90 + session, user);
        CartRow(session, "CodiceProdotto, Quantita, PrezzoNetto, Disp", "'ART1', 1, 2, 1");
    }

    ScriptedDialogs dialogs;
    const QString result = Import();
    const QString a = HeaderOf(101), b = HeaderOf(102);
    // Orders are taken by ascending web number, so the answer runs from the header of 101 to that
    // of 104 and leaves out the two between them.
    EXPECT_EQ(result, a + ";" + HeaderOf(104));
    EXPECT_EQ(Value("SELECT CODICECLIENTE FROM ORDC WHERE ID=" + HeaderOf(104)), "000123");

    // The total adds the rows up: 17 + 27 + 5 for the goods, 12.5 - 12.5 for the gift and -10 for
    // the voucher make 39.
    EXPECT_EQ(Rows("SELECT CODICECLIENTE, AGENTE, RIFIDWEB, LINEA, TIPODOCUMENTO, TOTALEIMPONIBILE, INFO3, TIPORICHIESTA, NOTE FROM ORDC WHERE ID=" + a),
        QList<QStringList>({{"000123", "5", "11", "A", "OC", "39", QString(50, 'a'), "ORD_DA_AGENTE",
            "Consegna dopo le 14\r\ncitofono Rossi"}}));
    // The gift takes three rows: a heading, the article at its sale price and an SC row that takes
    // the same amount off again. The voucher is one more SC row with its value as a negative
    // amount.
    EXPECT_EQ(Rows("SELECT NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, QUANTITAINCIFRE, SCONTO, SCONTO2, IMPORTO, PREZZOUNITARIO, CODIVA, QDISPCREAZ, PERCPROVVIGIONE, AGENTE FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + a + " ORDER BY NRIGA"),
        QList<QStringList>({
            {"1", "ART1", "Vite", "PZ", "2", "0", "<null>", "17", "8,5", "22", "7", "3", "5"},
            {"2", "ART2", "Dado", "PZ", "3", "10", "5", "27", "12", "22", "4", "3", "5"},
            {"4", "NOTINERP", "<null>", "<null>", "1", "<null>", "<null>", "5", "5", "21", "<null>", "3", "5"},
            {"5", "<null>", "OMAGGIO:", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"},
            {"6", "GIFT1", "Tazza", "PZ", "1", "<null>", "<null>", "12,5", "12,5", "22", "<null>", "3", "5"},
            {"7", "SC", "<null>", "<null>", "1", "<null>", "<null>", "-12,5", "-12,5", "21", "<null>", "3", "5"},
            {"8", "SC", "<null>", "<null>", "1", "<null>", "<null>", "-10", "-10", "21", "<null>", "3", "5"},
        }));
    // Importing the order uses the voucher up: DATAIMPIEGO is filled in.
    EXPECT_NE(Value("SELECT DATAIMPIEGO FROM VOUCHER WHERE CODICEVOUCHER='V10'"), "<null>");

    // The unknown web user: both messages in the notes, customer "00000".
    EXPECT_EQ(Value("SELECT CODICECLIENTE FROM ORDC WHERE ID=" + b), "00000");
    for (const QString& ghost : {b, HeaderOf(103)}) {
        EXPECT_EQ(Value("SELECT CODICECLIENTE FROM ORDC WHERE ID=" + ghost), "00000");
        EXPECT_EQ(Value("SELECT NOTE FROM ORDC WHERE ID=" + ghost),
            " - Errore interno: Inserito da utente: ghost che non è codificato in comunity buider, codificarlo"
            " - Errore interno: Inserito da utente: ghost che è codificato in comunity buider ma non in velmora, codificarlo con codice: ghost");
    }

    // A second run finds nothing new.
    std::memset(buffer, 'z', sizeof buffer);
    // Called directly because Import() returns the same empty string for any run of length 0; here
    // the NUL must show that the run finished.
    EXPECT_EQ(EseguiImportOrdiniWeb(buffer, 1, "ordini", nullptr), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "4");
    // Seven rows of order 101 and one for each of the other three.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RIGHEORDC"), "10");
}

// Order 202 sits between two good ones. It must vanish without a trace in the documents, not
// disturb its neighbours, and still be taken once its data is mended.
TEST_F(BrovestImportTest, AFailedOrderIsUndoneLoggedReportedAndTakenAgainByTheNextRuns)
{
    Order(21, 201, "mrossi");
    CartRow(21, "CodiceProdotto, Quantita, PrezzoNetto", "'ART1', 1, 4");
    Order(22, 202, "mrossi", "voucher", "'V10'");
    CartRow(22, "CodiceProdotto, Quantita, PrezzoNetto", "'ART1', 1, 4");
    // An amount beyond the row's column: the second row fails after the first was written.
    CartRow(22, "CodiceProdotto, Quantita, PrezzoNetto", "'ART2', 2000000000, 999999999999");
    Order(23, 203, "mrossi");
    CartRow(23, "CodiceProdotto, Quantita, PrezzoNetto", "'ART2', 2, 3");

    ScriptedDialogs dialogs;
    // The closing warning gives the number of failed orders and, in brackets, their web numbers.
    dialogs.ExpectMessage("Ordini web non importati: 1 (202).", MessageKind::Warning);
    const QString result = Import();
    const QString first = HeaderOf(201), last = HeaderOf(203);
    EXPECT_EQ(result, first + ";" + last);
    // Header, first row and voucher date are undone together. If only the failing row were
    // dropped, the order would come in incomplete and count as imported.
    EXPECT_EQ(HeaderOf(202), "<none>");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "2");
    EXPECT_EQ(Rows("SELECT CODICEDOCUMENTO, COUNT(*) FROM RIGHEORDC GROUP BY CODICEDOCUMENTO ORDER BY 1"),
        QList<QStringList>({{first, "1"}, {last, "1"}}));
    // V10 must be free again, or the later successful import could not take it off.
    EXPECT_EQ(Value("SELECT DATAIMPIEGO FROM VOUCHER WHERE CODICEVOUCHER='V10'"), "<null>");
    EXPECT_TRUE(QFile::exists("errore.sql"));
    // The log names the reader, the web order and the database's reason.
    const QString logged = Value("SELECT OPERAZIONE FROM LOGERRORI");
    EXPECT_TRUE(logged.startsWith("Importazione ordini web (negozio proprio), ordine web 202: non importato: "))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains("numeric value is out of range")) << logged.toStdString();

    // Later orders moved the highest web number past it: the next runs still
    // take it, and report it while it fails.
    dialogs.ExpectMessage("Ordini web non importati: 1 (202).", MessageKind::Warning);
    // Only 202 is left, so nothing is imported and the answer is empty. The new attempt adds a
    // second row to the log.
    EXPECT_EQ(Import(), QString());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "2");
    commerce.RunScript("UPDATE stoinscar SET Quantita=2, PrezzoNetto=5 WHERE IdSessione=22 AND CodiceProdotto='ART2';");
    const QString mended = Import();
    EXPECT_EQ(mended, HeaderOf(202) + ";" + HeaderOf(202));
    // 1 x 4 + 2 x 5 - 10 for the voucher gives 4, so the voucher undone by the failures is applied
    // now.
    EXPECT_EQ(Value("SELECT TOTALEIMPONIBILE FROM ORDC WHERE RIFNUMWEB=202"), "4");
    EXPECT_NE(Value("SELECT DATAIMPIEGO FROM VOUCHER WHERE CODICEVOUCHER='V10'"), "<null>");
    EXPECT_EQ(Import(), QString());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "3");
}

// The notices of an order stand or fall with it: an order that fails after
// one leaves its failure in the log and in the record of failures, and not
// its notice. Imported by the next run, it has its notice once.
TEST_F(BrovestImportTest, TheNoticesOfAFailedOrderFallWithItAndItsFailureStays)
{
    Order(31, 301, "mrossi");
    // The negative quantity raises a notice on row 1, and row 2 then makes the order fail. This
    // order matters: the notice already exists when the order is undone.
    CartRow(31, "CodiceProdotto, Quantita, PrezzoNetto", "'ART1', -3, 4");
    CartRow(31, "CodiceProdotto, Quantita, PrezzoNetto", "'ART2', 2000000000, 999999999999");
    const QString prefix = "Importazione ordini web (negozio proprio), ordine web 301: ";

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web non importati: 1 (301).", MessageKind::Warning);
    EXPECT_EQ(Import(), QString());
    const auto failed = Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID");
    // One log row only. The notice of row 1 has gone with the order, while the failure is kept
    // although the order's own work was rolled back.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0][0].startsWith(prefix + "non importato: ")) << failed[0][0].toStdString();
    // The record of failures keeps the order's number until it is imported.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBFALLITI WHERE RIFNUMWEB=301"), "1");

    commerce.RunScript("UPDATE stoinscar SET Quantita=2, PrezzoNetto=5 WHERE IdSessione=31 AND CodiceProdotto='ART2';");
    // The price is mended but the quantity is still -3, so the order now comes in with its notice.
    // The message separates its lines with '\r'.
    dialogs.ExpectMessage(QString::fromUtf8("Ordini web importati con avvisi: 1.\rordine web 301: riga 1: quantità negativa (-3)\r"),
        MessageKind::Warning);
    EXPECT_NE(Import(), QString());
    const auto logged = Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID");
    ASSERT_GE(logged.size(), 2);
    // The first failure stays in the log as it was; success adds rows and does not rewrite it.
    EXPECT_EQ(logged[0], failed[0]);
    // Exactly one: a notice left over from the failed run would make it two.
    EXPECT_EQ(std::count(logged.cbegin(), logged.cend(), QStringList {prefix + QString::fromUtf8("riga 1: quantità negativa (-3)")}),
        1);
    // The successful import takes the order out of the record of failures.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBFALLITI"), "0");
    // The line that closes the failure too is the order's: a run killed
    // after its commit cannot leave the failure open in the log.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'il fallimento è chiuso'"), "1");
    EXPECT_EQ(Rows(LineeDelLogFuoriDalloroOrdine), QList<QStringList>());
}

// Single orders imported first: the host's normal import, as real processes,
// still takes every older order waiting; and a single order already imported
// is refused with a word.
TEST_F(BrovestImportTest, ASingleOrderImportNeverMovesTheNextRunPastWaitingOrders)
{
    // The hosts are separate processes, so nothing can be remembered in memory between two
    // imports; what was imported is known from the company database alone.
    InstallHosts(programFolder);
    const int orders = 600;
    QString script;
    for (int i = 1; i <= orders; ++i) {
        // Order i starts i seconds before the common hour, so higher numbers have earlier times.
        // Neither number nor time alone puts the single orders at the end of the queue.
        script += QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente)"
                          " VALUES (%1, %1, 'INVIATO', NOW() - INTERVAL 1 HOUR - INTERVAL %1 SECOND, 'mrossi');\n"
                          "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto)"
                          " VALUES (%1, 1, 'ART1', 1, 4);\n")
                      .arg(i);
    }
    commerce.RunScript(script);
    // Gives the start time day first, the form in which the single-order import takes it.
    auto start = [this](int number) {
        return commerce.Scalar(QString("SELECT DATE_FORMAT(DataOraInizioOrdine, '%d/%m/%Y %H:%i:%s') FROM ordini"
                                       " WHERE NumeroOrdine=%1").arg(number));
    };
    const QString host = programFolder + "divirave-host";
    // 590 comes first, then 300, so most waiting orders lie below the highest number imported. A
    // run that simply started above that number would take only 591 to 600.
    HeadlessRun run = RunHeadless(host, {"ImportOrdiniWebESingolo", "1", "590", start(590)});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_NE(HeaderOf(590), "<none>");
    run = RunHeadless(host, {"ImportOrdiniWebESingolo", "1", "300", start(300)});
    EXPECT_NE(HeaderOf(300), "<none>");

    run = RunHeadless(host, {"ImportOrdiniWebE", "1"});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // The run starts with 1 and ends with 600, passing over the two already there.
    EXPECT_TRUE(run.out.contains("result text: " + HeaderOf(1) + ";" + HeaderOf(600))) << qPrintable(run.out + run.err);
    // 2 single orders and 598 from the run make 600. The distinct count on the next line rules out
    // that one came twice and another not at all.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), QString::number(orders));
    EXPECT_EQ(Value("SELECT COUNT(DISTINCT RIFNUMWEB) FROM ORDC"), QString::number(orders));

    // The refusal goes to the error output of the host, and being a refusal and not a failure it
    // leaves LOGERRORI empty.
    run = RunHeadless(host, {"ImportOrdiniWebESingolo", "1", "2", start(2)});
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("L'ordine web 2 del ") + start(2) + QString::fromUtf8(" è già stato importato")))
        << qPrintable(run.out + run.err);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), QString::number(orders));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0");
}

// A run takes back at most 1,000 older orders: one that leaves more waiting
// says how many wait, and the next run takes them.
TEST_F(BrovestImportTest, ARunThatLeavesOlderOrdersWaitingSaysHowManyWait)
{
    // Chosen to pass the limit by one: once order 1002 is in, 1001 older ones wait, a run takes
    // 1000 of them and one is left.
    const int orders = 1002;
    QString script;
    for (int i = 1; i <= orders; ++i) {
        script += QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente)"
                          " VALUES (%1, %1, 'INVIATO', NOW() - INTERVAL 1 HOUR, 'mrossi');\n"
                          "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto)"
                          " VALUES (%1, 1, 'ART1', 1, 4);\n")
                      .arg(i);
    }
    commerce.RunScript(script);
    // The filter needs the exact start time, so it is read back from the shop rather than worked
    // out here.
    const FiltroOrdineSingolo last {"1002",
        QDateTime::fromString(commerce.Scalar("SELECT DATE_FORMAT(DataOraInizioOrdine, '%Y-%m-%d %H:%i:%s') FROM ordini"
                                              " WHERE NumeroOrdine=1002"),
            "yyyy-MM-dd HH:mm:ss")};
    ScriptedDialogs dialogs;
    // Importing the highest number first turns all the others into older orders. On a fresh
    // company they would simply be new ones.
    EseguiImportOrdiniWeb(buffer, 1, "ordini", &last);
    ASSERT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "1");

    // Announces the one order left over. ORDC then holds 1 + 1000 = 1001 documents, and the next
    // run brings it to 1002.
    dialogs.ExpectMessage("Ordini web più vecchi ancora in attesa: 1;", MessageKind::Warning);
    Import();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "1001");
    Import();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "1002");
    EXPECT_EQ(Value("SELECT COUNT(DISTINCT RIFNUMWEB) FROM ORDC"), "1002");
}

TEST_F(BrovestImportTest, TheResultNamesTheLastHeaderCreatedWhenTheLastOrderGetsNone)
{
    for (int i : {1, 2, 3}) {
        Order(30 + i, 300 + i, "mrossi");
        CartRow(30 + i, "CodiceProdotto, Quantita, PrezzoNetto", "'ART1', 1, 4");
    }
    // The table refuses the third header's identifier.
    const int next = Value("SELECT GEN_ID(IDORDCCOUNTER, 0) FROM RDB$DATABASE").toInt();
    // GEN_ID with 0 reads the counter without moving it. From a counter of N the first two headers
    // get N+1 and N+2, and N+3 breaks the check.
    Company(QString("ALTER TABLE ORDC ADD CONSTRAINT ORDC_SOLO_DUE CHECK (ID <= %1)").arg(next + 2));
    ScriptedDialogs dialogs;
    // Two dialogs for one failure: the refused record when it happens, then the closing warning
    // with the web number.
    dialogs.ExpectMessage("impossibile inserire un nuovo record", MessageKind::Error);
    dialogs.ExpectMessage("Ordini web non importati: 1 (303).", MessageKind::Warning);
    const QString result = Import();
    // The second half must name the header of 302. The last order handled has none, and an empty
    // or refused ID would send the host to a document that does not exist.
    EXPECT_EQ(result, HeaderOf(301) + ";" + HeaderOf(302));
    EXPECT_EQ(HeaderOf(303), "<none>");
}

// Shop texts longer than their columns are cut, the cut noted in the order;
// a NUL character never reaches a code; values stored as the shop gave them
// but doubtful (a returned article, a price that is no number) are told with
// the order's number, in the log and in the run's closing message.
TEST_F(BrovestImportTest, ShopTextsAreFittedToTheirColumnsAndDoubtfulValuesLogged)
{
    // The column has to hold text, or the shop would not store 'gratis' as a price.
    commerce.RunScript("ALTER TABLE stoinscar MODIFY PrezzoNetto VARCHAR(20);");
    // A user name longer than the customer columns it is looked up in.
    Order(61, 611, QString(70, 'u'));
    // The NUL sits inside the code, so ART, NUL, 1 must arrive as ART1. 'ESTESA' is longer than
    // the extension column and is cut to 'EST'.
    commerce.RunScript("INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, PrecodiceProdotto, Quantita, PrezzoNetto)"
                       " VALUES (61, 1, CONCAT('ART', CHAR(0), '1'), 'ESTESA', -3, '4');\n"
                       "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto)"
                       " VALUES (61, 1, 'ART2', 1, 'gratis');");
    ScriptedDialogs dialogs;
    // Both notices belong to one order, so the count is 1 while two lines follow.
    dialogs.ExpectMessage(QString::fromUtf8("Ordini web importati con avvisi: 1.\rordine web 611: riga 1: quantità negativa (-3)\r"
                                            "ordine web 611: riga 2: prezzo non numerico (gratis)\rIl dettaglio è nel registro"
                                            " errori (LOGERRORI)."),
        MessageKind::Warning);
    const QString result = Import();
    const QString id = HeaderOf(611);
    ASSERT_NE(id, "<none>");
    EXPECT_EQ(result, id + ";" + id);
    // The returned article keeps its sign: -3 x 4 = -12. The price that is no number leaves the
    // amount empty, but the row is written all the same.
    EXPECT_EQ(Rows("SELECT CODICEARTICOLO, ESTENSIONECODICE, QUANTITAINCIFRE, IMPORTO FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + id
                  + " ORDER BY NRIGA"),
        QList<QStringList>({{"ART1", "EST", "-3", "-12"}, {"ART2", "<null>", "1", "<null>"}}));
    // A user name of 70 characters matches no customer, so the order goes to "00000" instead of
    // failing on the length.
    EXPECT_EQ(Value("SELECT CODICECLIENTE FROM ORDC WHERE ID=" + id), "00000");
    const QString note = Value("SELECT NOTE FROM ORDC WHERE ID=" + id);
    EXPECT_TRUE(note.contains("testo tagliato alla lunghezza del campo: ESTENSIONECODICE")) << note.toStdString();
    // Cut texts are noted in the order only; the log holds just the two doubtful values, in row
    // order.
    EXPECT_EQ(Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID"),
        QList<QStringList>({{QString::fromUtf8("Importazione ordini web (negozio proprio), ordine web 611: riga 1: quantità negativa (-3)")},
            {"Importazione ordini web (negozio proprio), ordine web 611: riga 2: prezzo non numerico (gratis)"}}));
}

TEST_F(BrovestImportTest, HostileShopDataIsStoredAsTextAndNeverChangesAStatement)
{
    // Mixes a quote, a backslash, double quotes, tags and a character that takes two UTF-16 units,
    // each of which can break quoting or cutting in its own way.
    const QString odd = QString::fromUtf8("O'Brien \\ \"x\" <b>y</b> 😀 ĳ");
    const QString longNote = QString::fromUtf8("L'ordine \\' \"urgente\" 😀 ") + QString(2000, 'n');
    // The web user's name is a bound value on both databases.
    joomla.RunScript("INSERT INTO jos_users (id, username) VALUES (2, 'x''); DELETE FROM jos_users; -- \\\\');\n"
                     "INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (2, '');");
    OdbcQuery insert(&commerce.Connection());
    // Values are bound here as well, so the test data arrives in the shop exactly as written and
    // no escaping of the test's own can hide a problem.
    insert.SetSQL("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente, TestoMail, Agente, Omaggio, voucher)"
                  " VALUES (:S, :N, 'INVIATO', NOW() - INTERVAL 1 HOUR, :U, :M, :A, :O, :V)");
    const struct {
        int number;
        QString user, mail, agent, gift, voucher;
    } orders[] = {
        {301, "x'); DELETE FROM jos_users; -- \\", "Note:<br/>" + longNote + QString(42, '-'), odd, "", "x' OR '1'='1"},
        {302, odd, "", "", "G'; DROP TABLE ANAMAG; --", ""},
        {303, "", QString(), QString(), QString(), QString()},
    };
    for (const auto& order : orders) {
        insert.SetParam("S", order.number);
        insert.SetParam("N", order.number);
        insert.SetParam("U", order.user);
        // A null QString becomes SQL NULL and an empty one stays an empty text. Order 303 has NULL
        // in all four optional columns, while 301 has an empty gift.
        insert.SetParam("M", order.mail.isNull() ? QVariant() : QVariant(order.mail));
        insert.SetParam("A", order.agent.isNull() ? QVariant() : QVariant(order.agent));
        insert.SetParam("O", order.gift.isNull() ? QVariant() : QVariant(order.gift));
        insert.SetParam("V", order.voucher.isNull() ? QVariant() : QVariant(order.voucher));
        insert.ExecSQL();
    }
    OdbcQuery row(&commerce.Connection());
    row.SetSQL("INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, PrecodiceProdotto, Quantita, Sconto1, PrezzoNetto, Disp, ProductNote)"
               " VALUES (:S, 1, :C, :P, :Q, :D, :PN, :DI, :NOTE)");
    for (int number : {301, 302, 303}) {
        row.SetParam("S", number);
        // Order 303 gets no article code and 302 no price, so each missing value is tried in a row
        // of its own.
        row.SetParam("C", number == 303 ? QVariant() : QVariant("A'R\\T"));
        row.SetParam("P", number == 302 ? QVariant("'") : QVariant());
        row.SetParam("Q", 1);
        row.SetParam("D", QVariant());
        row.SetParam("PN", number == 302 ? QVariant() : QVariant(2.5));
        row.SetParam("DI", QVariant());
        row.SetParam("NOTE", odd);
        row.ExecSQL();
    }

    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(301) + ";" + HeaderOf(303));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "3");
    // The user from SetUp and the one added here are both still there: the DELETE inside the names
    // was stored and compared, not run.
    EXPECT_EQ(joomla.Scalar("SELECT COUNT(*) FROM jos_users"), "2");
    EXPECT_NE(Value("SELECT COUNT(*) FROM ANAMAG"), "<none>");

    const QString a = HeaderOf(301);
    // Notes are stored with the acute accent in place of the apostrophe; backslash and double
    // quotes stay. Only the beginning is compared, because notices may follow the note.
    const QString expectedNote = QString::fromUtf8("L´ordine \\´ \"urgente\" 😀 ") + QString(2000, 'n');
    EXPECT_EQ(Value("SELECT NOTE FROM ORDC WHERE ID=" + a).left(expectedNote.size()), expectedNote);
    // Unlike the notes and the article codes, INFO3 keeps its apostrophe as the shop gave it.
    EXPECT_EQ(Value("SELECT INFO3 FROM ORDC WHERE ID=" + a), odd.left(50));
    EXPECT_EQ(Value("SELECT CODICEARTICOLO FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + a + " AND NRIGA=1"),
        QString::fromUtf8("A´R\\T"));
    // The unknown gift and voucher give zero-value rows; the text stays bound.
    EXPECT_EQ(Value("SELECT CODICEARTICOLO FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + HeaderOf(302) + " AND NRIGA=3"),
        QString::fromUtf8("G´; DROP TABLE ANAMAG; --"));
    // An extension made of one quote is kept as one accent, not dropped as empty.
    EXPECT_EQ(Value("SELECT ESTENSIONECODICE FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + HeaderOf(302) + " AND NRIGA=1"),
        QString::fromUtf8("´"));
    // A row without article code or price is still a row.
    EXPECT_EQ(Rows("SELECT CODICEARTICOLO, IMPORTO, QDISPCREAZ FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + HeaderOf(303)),
        QList<QStringList>({{"<null>", "2,5", "<null>"}}));
}

// One web order becomes three documents: each cart row goes to the line whose conditions it meets,
// and what meets none stays on line A.
TEST_F(BrovestImportTest, Kind1SplitsOntoLinesBAndCWithStockRowsAndShopNotes)
{
    Setting("WEBMODOORDINI", "1");
    // For lines B and C in turn: the customer column to look at, the article prefix, the supplier,
    // then the line and document type to write.
    const QList<QPair<QString, QString>> lines = {{"WEBOLMENALINEABRICCLI", "DESCRIZIONESINTETICA"},
        {"WEBOLMENALINEABPREFART", "ART"}, {"WEBOLMENALINEABFORNART", "F1"}, {"WEBLINEABORDINI", "B"},
        {"WEBTIPOBORDINI", "OB"}, {"WEBOLMENALINEACRICCLI", "DESCRIZIONESINTETICA"}, {"WEBOLMENALINEACPREFART", "CX"},
        {"WEBOLMENALINEACFORNART", "F2"}, {"WEBLINEACORDINI", "C"}, {"WEBTIPOCORDINI", "OC3"}};
    for (const auto& [name, value] : lines)
        Setting(name, value);
    // Both lines name DESCRIZIONESINTETICA as their customer column, so it is filled for this
    // customer.
    Company("UPDATE CLIENTI SET DESCRIZIONESINTETICA='Olmena' WHERE CODICE='000123'");
    Company("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM, FORNITORE) VALUES (4, 'CX1', 'Cesto', 22, 'PZ', 'F2')");
    // This kind finds the accounting code in the same table as the user's name; the jos_ tables
    // filled in SetUp are not enough.
    joomla.RunScript("INSERT INTO users (id, username, codiceContabile) VALUES (1, 'mrossi', '000123');");
    // The closing row has 26 hyphens here, against 42 in the mail of kind 0.
    Order(41, 401, "mrossi", "TestoMail", "'Ordine<br/>Note: Piano terra<br/>" + QString(26, '-') + "'");
    // Of 5 pieces, 3 come from stock at 4.5 and 2 at the list price 10 less 10%. That gives two
    // rows, 2 x 9 = 18 and 3 x 4.5 = 13.5, and a total of 31.5 on line B.
    CartRow(41, "CodiceProdotto, Quantita, StockQUtile, StockPrezzo, PrezzoListino, Sconto, Disp, ProductNote",
        "'ART1', 5, 3, 4.5, 10, 10, 9, 'fragile'");
    // Begins with neither prefix, so it stays on line A.
    CartRow(41, "CodiceProdotto, Quantita, PrezzoListino, Disp", "'OTHER', 1, 2, 1");
    // Prefix CX and supplier F2 send it to line C, for 2 x 3 = 6.
    CartRow(41, "CodiceProdotto, Quantita, PrezzoListino, Disp", "'CX1', 2, 3, 1");
    commerce.RunScript("INSERT INTO stonoteordini (IdSessione, Nota) VALUES (41, 'Lasciare al portiere');");

    ScriptedDialogs dialogs;
    const QString result = Import();
    const QString a = Value("SELECT ID FROM ORDC WHERE LINEA='A'");
    const QString b = Value("SELECT ID FROM ORDC WHERE LINEA='B'");
    const QString c = Value("SELECT ID FROM ORDC WHERE LINEA='C'");
    // With three lines the answer holds the first header of A, B and C and then the last header of
    // each. One order gives the same three twice.
    EXPECT_EQ(result, QStringList({a, b, c, a, b, c}).join(';'));
    // All three documents carry the note from the mail, but the row note, the shop's note and the
    // stock mark go to line A alone.
    EXPECT_EQ(Rows("SELECT LINEA, TIPODOCUMENTO, CODICECLIENTE, RIFNUMWEB, TOTALEIMPONIBILE, NOTE FROM ORDC ORDER BY LINEA"),
        QList<QStringList>({{"A", "OC", "000123", "401", "2", "Piano terra - fragile Lasciare al portiere <IMPEGNATO STOCK>"},
            {"B", "OB", "000123", "401", "31,5", "Piano terra"}, {"C", "OC3", "000123", "401", "6", "Piano terra"}}));
    EXPECT_EQ(Rows("SELECT CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, SCONTO, IMPORTO, PREZZOUNITARIO, NOTE FROM RIGHEORDC ORDER BY CODICEDOCUMENTO, NRIGA"),
        QList<QStringList>({{a, "1", "OTHER", "1", "<null>", "2", "2", "<null>"},
            {b, "1", "ART1", "2", "10", "18", "10", "fragile"}, {b, "2", "ART1", "3", "<null>", "13,5", "4,5", "fragile"},
            {c, "1", "CX1", "2", "<null>", "6", "3", "<null>"}}));
    // The stock entry refers to the header on line A although the goods are on line B, and counts
    // only the 3 pieces taken from stock.
    EXPECT_EQ(Rows("SELECT CODICEARTICOLO, CODICEORDINE, QUANTITAORDINE, STATUS FROM LOGPROMOSTOCK"),
        QList<QStringList>({{"ART1", a, "3", "ATTIVO"}}));

    // Lines B and C count for the web numbers already imported.
    EXPECT_EQ(Import(), QString());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "3");
}

TEST_F(BrovestImportTest, Kinds4And9ReadTheirOwnUsersAndRowValues)
{
    Setting("WEBMODOORDINI", "4");
    // Kind 4 looks its users up in the j3_ tables, so 'verdi' is known there and nowhere else.
    joomla.RunScript("INSERT INTO j3_users (id, username) VALUES (7, 'verdi');\n"
                     "INSERT INTO j3_comprofiler (user_id, cb_codicecontabile) VALUES (7, '000200');");
    Order(51, 501, "verdi");
    CartRow(51, "CodiceProdotto, Quantita, Sconto1, PrezzoNetto, Disp", "'ART1', 4, 0, 2.5, 3");
    ScriptedDialogs dialogs;
    const QString four = Import();
    EXPECT_EQ(four, HeaderOf(501) + ";" + HeaderOf(501));
    // The amount is 4 x 2.5 = 10, and kind 4 opens the notes with its own announcement.
    EXPECT_EQ(Rows("SELECT CODICECLIENTE, TOTALEIMPONIBILE, NOTE FROM ORDC WHERE RIFNUMWEB=501"),
        QList<QStringList>({{"000200", "10", "ATTENZIONE: Ordine Appena ricevuto!"}}));
    // The customer's habitual VAT code wins over the article's.
    EXPECT_EQ(Value("SELECT CODIVA FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + HeaderOf(501)), "10");

    Setting("WEBMODOORDINI", "9");
    // Kind 9 reads the `users` table, with the accounting code beside the name.
    joomla.RunScript("INSERT INTO users (id, username, codiceContabile) VALUES (3, 'verdi9', '000200');");
    Order(52, 502, "verdi9");
    CartRow(52, "CodiceProdotto, Quantita, PrezzoNetto, PrezzoListino, Disp, ProductNote", "'ART1', 2, 5, 6, 1, 'da Milano'");
    // Runs between the two CartRow calls on purpose: the update touches every row of the session,
    // so the second row must not exist yet if it is to stay without origin.
    commerce.RunScript("UPDATE stoinscar SET Provenienza='WEB' WHERE IdSessione=52;");
    CartRow(52, "CodiceProdotto, Quantita, PrezzoNetto, Disp", "'ART2', 1, 5, 1");
    const QString nine = Import();
    EXPECT_EQ(nine, HeaderOf(502) + ";" + HeaderOf(502));
    // Kind 9 takes no prices over: the shop gives 5 and 6, but amounts and unit prices stay empty
    // and the total is 0.
    EXPECT_EQ(Rows("SELECT TOTALEIMPONIBILE, NOTE FROM ORDC WHERE RIFNUMWEB=502"), QList<QStringList>({{"0", " - da Milano"}}));
    // Without origin the article is not looked up: no description, the
    // previous row's unit and VAT code.
    EXPECT_EQ(Rows("SELECT NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, CODIVA, IMPORTO, PREZZOUNITARIO, NOTE FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + HeaderOf(502) + " ORDER BY NRIGA"),
        QList<QStringList>({{"1", "ART1", "Vite", "PZ", "10", "<null>", "<null>", "da Milano"},
            {"2", "ART2", "<null>", "PZ", "10", "<null>", "<null>", "<null>"}}));
}

// Kinds 6, 8 and 10 take the session as the order's key (RIFNUMWEB is the
// IdSessione, not the NumeroOrdine) and Joomla's web users; 8 and 10 price
// their rows as kind 6 does, without kind 6's notes from the mail and the shop.
TEST_F(BrovestImportTest, Kinds6_8And10KeyOnTheSessionAndPriceTheirRowsFromTheListPrice)
{
    const struct {
        const char* kind;
        int session;
        const char* headerNote;
    } cases[] = {
        {"6", 1006, "Piano terra - fragile Citofonare"},
        {"8", 1008, "<null>"},
        {"10", 1010, "<null>"},
    };
    ScriptedDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Setting("WEBMODOORDINI", c.kind);
        // The order number is 7 in all three passes. Only the session differs, so a reader keyed
        // on the number would take the second order for one already imported.
        Order(c.session, 7, "mrossi", "TestoMail", "'Ordine<br/>Note: Piano terra<br/>" + QString(26, '-') + "'");
        // The list price 10 less 10% gives 9, times 2 is 18. The net price of 1 is there to be
        // ignored. With 3 x 4 = 12 from the second row the total is 30.
        CartRow(c.session, "CodiceProdotto, Quantita, Sconto, PrezzoListino, PrezzoNetto, Disp, ProductNote",
            "'ART1', 2, 10, 10, 1, 6, 'fragile'");
        CartRow(c.session, "CodiceProdotto, Quantita, PrezzoListino, Disp", "'ART2', 3, 4, 2");
        commerce.RunScript(QString("INSERT INTO stonoteordini (IdSessione, Nota) VALUES (%1, 'Citofonare');").arg(c.session));

        const QString result = Import();
        EXPECT_EQ(result, QString("%1;%1").arg(HeaderOf(c.session)));
        EXPECT_EQ(Rows("SELECT CODICECLIENTE, RIFIDWEB, TOTALEIMPONIBILE, NOTE FROM ORDC WHERE RIFNUMWEB=" + QString::number(c.session)),
            QList<QStringList>({{"000123", QString::number(c.session), "30", c.headerNote}}));
        EXPECT_EQ(Rows("SELECT NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, SCONTO, SCONTO2, SCONTO3, IMPORTO, PREZZOUNITARIO, QDISPCREAZ, NOTE"
                       " FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + HeaderOf(c.session) + " ORDER BY NRIGA"),
            QList<QStringList>({{"1", "ART1", "2", "10", "<null>", "<null>", "18", "10", "6", "fragile"},
                {"2", "ART2", "3", "<null>", "<null>", "<null>", "12", "4", "2", "<null>"}}));
    }
    // No document was stored under the shop's order number.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=7"), "0");
}

// On: one order per run, the lowest key above those imported, whatever its
// state and age. Off (the default when empty): the sent orders of the last
// days. Anything else stops the run, logged.
TEST_F(BrovestImportTest, StressModeTakesOneOrderPerRunWhateverItsStateAndAge)
{
    Order(11, 1101, "mrossi");
    // Not sent and 60 days old, this order fails both conditions of a normal run. Only the stress
    // mode can bring it in.
    commerce.RunScript("UPDATE ordini SET STATUS='APERTO', DataOraInizioOrdine=NOW() - INTERVAL 60 DAY WHERE IdSessione=11;");
    for (int session : {11, 12, 13}) {
        // Session 12 becomes 1102 and session 13 becomes 1103; session 11 already has its order.
        if (session != 11)
            Order(session, 1100 + session - 10, "mrossi");
        CartRow(session, "CodiceProdotto, Quantita, PrezzoNetto, Disp", "'ART1', 1, 2, 1");
    }
    const struct {
        const char* value;
        // Each list is all that ORDC holds after that run, not just what the run added. In stress
        // mode the second run adds 1102; in normal mode it adds nothing.
        QStringList firstRun, secondRun;
    } cases[] = {
        {"-1", {"1101"}, {"1101", "1102"}},
        {"True", {"1101"}, {"1101", "1102"}},
        {"0", {"1102", "1103"}, {"1102", "1103"}},
        {"", {"1102", "1103"}, {"1102", "1103"}},
        {"forse", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Without this the orders imported with one value would count as already present for the
        // next value.
        NoImports();
        Setting("WEBSTRESSORDINI", c.value);
        for (const QStringList& expected : {c.firstRun, c.secondRun}) {
            ScriptedDialogs dialogs;
            if (expected.isEmpty())
                dialogs.ExpectMessage("non è un valore booleano valido per WEBSTRESSORDINI", MessageKind::Error);
            // Called directly because with "forse" the run stops before it writes an answer.
            EseguiImportOrdiniWeb(buffer, 1, "ordini", nullptr);
            QStringList imported;
            for (const QStringList& row : Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"))
                imported << row.first();
            EXPECT_EQ(imported, expected);
        }
        // Each of the two refused runs logs its failure, which makes 2. The accepted values log
        // nothing.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), c.firstRun.isEmpty() ? "2" : "0");
    }
}

// A web code longer than 6 characters: its last 6 find the customer when the
// setting is on (the default when empty), the whole code when it is off.
TEST_F(BrovestImportTest, TheWebCodesLastSixCharactersFindTheCustomerWhenTheSettingIsOn)
{
    // The last six characters of this code are 000123, the customer from SetUp. Both customers
    // exist, so only the setting decides which one the order gets.
    Company("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('ABCD000123', 'Rossi Lungo')");
    joomla.RunScript("INSERT INTO jos_users (id, username) VALUES (2, 'lungo');\n"
                     "INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (2, 'ABCD000123');");
    const struct {
        const char* value;
        const char* customer;
    } cases[] = {{"1", "000123"}, {"", "000123"}, {"0", "ABCD000123"}, {"False", "ABCD000123"}, {"forse", nullptr}};
    // Every pass needs a new number, since an imported order is not taken again. "forse" comes
    // last, so the order it leaves behind cannot turn up in another pass.
    int number = 1200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Setting("WEBCARATTERICODICECLIENTE", c.value);
        ++number;
        Order(number, number, "lungo");
        CartRow(number, "CodiceProdotto, Quantita, PrezzoNetto, Disp", "'ART1', 1, 2, 1");
        ScriptedDialogs dialogs;
        if (!c.customer)
            dialogs.ExpectMessage("non è un valore booleano valido per WEBCARATTERICODICECLIENTE", MessageKind::Error);
        EseguiImportOrdiniWeb(buffer, 1, "ordini", nullptr);
        EXPECT_EQ(Value(QString("SELECT CODICECLIENTE FROM ORDC WHERE RIFNUMWEB=%1").arg(number)), c.customer ? c.customer : "<none>");
    }
}

// Kind 4 with `SegnalaOrdiniAperti` "1" (a shared setting): an order of a
// customer who has other orders not yet delivered says so first in its notes.
TEST_F(BrovestImportTest, Kind4FlagsTheCustomersOtherOpenOrdersWhenAsked)
{
    Setting("WEBMODOORDINI", "4");
    joomla.RunScript("INSERT INTO j3_users (id, username) VALUES (7, 'verdi');\n"
                     "INSERT INTO j3_comprofiler (user_id, cb_codicecontabile) VALUES (7, '000200');");
    Company("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, CAUMAG) VALUES ('OB', 'B', 'IMP')");
    // The earlier order on which everything depends: same customer, other line, entered by hand
    // and not from the web.
    Company("INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO, CODICECLIENTE) VALUES (900, 'B', 'OB', '000200')");
    Company("INSERT INTO MOVORD (ID, CAUSALE, RIFIDDOC, RIFLINEADOC, RIFNUMDOC, QUANTITAORDINATA, QUANTITAEVASA, QUANTITAANNULLATA)"
            " VALUES (1, 'IMP', 900, 'B', '00001', 5, 2, 0)");
    const QString received = "ATTENZIONE: Ordine Appena ricevuto!";
    const QString open = "ATTENZIONE: ESISTONO ALTRI ORDINI APERTI DEL CLIENTE - " + received;
    const struct {
        const char* setting; // nullptr: no such row
        int delivered, cancelled;
        // What is still open is ordered less delivered less cancelled: 5 - 2 - 0 = 3 raises the
        // flag, 5 - 4 - 1 = 0 and 5 - 5 - 0 = 0 do not.
        QString note;
    } cases[] = {
        {"1", 2, 0, open},
        {"1", 4, 1, received}, // what was not delivered was cancelled
        {"1", 5, 0, received},
        {"0", 2, 0, received},
        {nullptr, 2, 0, received},
    };
    int number = 1300;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.setting ? c.setting : "-").arg(c.delivered).arg(c.cancelled).toStdString());
        // The setting is shared, so its row has no user. Deleting it each time makes the last
        // case, with no row at all, a real absence.
        Company("DELETE FROM TABX WHERE NOME='SegnalaOrdiniAperti'");
        if (c.setting)
            Company(QString("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER,1), 'SegnalaOrdiniAperti', '%1')")
                        .arg(c.setting));
        // The same movement is changed in each pass instead of adding others, so the amounts of
        // one case never add up with another's.
        Company(QString("UPDATE MOVORD SET QUANTITAEVASA=%1, QUANTITAANNULLATA=%2 WHERE ID=1").arg(c.delivered).arg(c.cancelled));
        ++number;
        Order(number, number, "verdi");
        CartRow(number, "CodiceProdotto, Quantita, Sconto1, PrezzoNetto, Disp", "'ART1', 1, 0, 2, 1");
        ScriptedDialogs dialogs;
        Import();
        // The web orders imported by earlier passes belong to this customer too, yet the later
        // cases expect no flag: only the movement of order 900 counts as open.
        EXPECT_EQ(Value(QString("SELECT NOTE FROM ORDC WHERE RIFNUMWEB=%1").arg(number)), c.note);
    }
}

// The invoice holder goes on the header; when CLIENTI has it, its habitual
// VAT code goes on the rows, and its agent on the header of a customer
// without one.
TEST_F(BrovestImportTest, TheInvoiceHolderGivesItsVatCodeAndItsAgentToACustomerWithoutOne)
{
    Company("INSERT INTO AGENTI (CODICE, DESCRIZIONE, PROVVIGIONE) VALUES (6, 'Gialli', 4)");
    // The holder has VAT code 4 and agent 5, the customers below have VAT code 10, so every
    // expected value shows where it came from.
    Company("INSERT INTO CLIENTI (CODICE, RAGSOC, CODIVAABITUALE, AGENTE) VALUES ('000400', 'Holding', 4, 5)");
    const struct {
        const char* customer;
        const char* agent; // of the customer, "NULL" for none
        const char* holder;
        QStringList header, row; // holder and agent; VAT code and agent of the row
    } cases[] = {
        {"000301", "NULL", "000400", {"000400", "5"}, {"4", "5"}},
        {"000302", "6", "000400", {"000400", "6"}, {"4", "6"}},
        {"000303", "NULL", "000999", {"000999", "<null>"}, {"10", "<null>"}},
    };
    int id = 10;
    for (const auto& c : cases) {
        ++id;
        Company(QString("INSERT INTO CLIENTI (CODICE, RAGSOC, CODIVAABITUALE, AGENTE, INTESTATARIOFATTURA) VALUES ('%1', 'Cliente %1', 10, %2, '%3')")
                    .arg(c.customer, c.agent, c.holder));
        joomla.RunScript(QString("INSERT INTO jos_users (id, username) VALUES (%1, 'web%1');\n"
                                 "INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (%1, '%2');")
                             .arg(id)
                             .arg(c.customer));
        // The ids 11, 12 and 13 serve as session and as web user number, and become web numbers
        // 1411, 1412 and 1413.
        Order(id, 1400 + id, QString("web%1").arg(id));
        CartRow(id, "CodiceProdotto, Quantita, Sconto1, PrezzoNetto, Disp", "'ART1', 1, 0, 2, 1");
    }
    ScriptedDialogs dialogs;
    Import();
    // Starts the count again so that the second loop reaches the same web numbers, case by case,
    // as the first.
    id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customer);
        const QString header = HeaderOf(1400 + ++id);
        EXPECT_EQ(Rows("SELECT CODICECLIENTE, CODICEINTESTATARIOFATT, AGENTE FROM ORDC WHERE ID=" + header),
            QList<QStringList>({QStringList {c.customer} + c.header}));
        // The row carries the agent found for the header, so the borrowed agent 5 must appear here
        // too.
        EXPECT_EQ(Rows("SELECT CODIVA, AGENTE FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + header), QList<QStringList>({c.row}));
    }
}

// The host's single-order export: the order with that key and that start
// time (day first, as the module writes dates), again when already imported.
TEST_F(BrovestImportTest, TheSingleOrderExportImportsTheOrderWithThatKeyAndStartTime)
{
    Order(31, 3101, "mrossi");
    Order(32, 3102, "mrossi");
    for (int session : {31, 32})
        CartRow(session, "CodiceProdotto, Quantita, PrezzoNetto, Disp", "'ART1', 2, 3, 1");
    // First gives both orders the same time, then moves 3102 one second on. The time asked for in
    // the first call below therefore exists in the shop, but under the other key.
    commerce.RunScript("UPDATE ordini SET DataOraInizioOrdine='2026-11-30 09:05:07';");
    commerce.RunScript("UPDATE ordini SET DataOraInizioOrdine='2026-11-30 09:05:08' WHERE IdSessione=32;");
    ScriptedDialogs dialogs;
    auto single = [this](const QString& key, const QString& start) {
        // Refilled before every call, so each check of the buffer speaks of that call alone.
        std::memset(buffer, 'z', sizeof buffer);
        char* keyText = NewHostText(key);
        char* startText = NewHostText(start);
        // A null choice asks for an ordinary single import.
        const int length = ImportOrdiniWebESingolo(1, buffer, nullptr, keyText, startText);
        ReleaseHostText(keyText);
        ReleaseHostText(startText);
        return length;
    };
    // No order of that key and start time: said, nothing imported.
    dialogs.ExpectMessage("Ordine web 3101 del 30/11/2026 09:05:08 non trovato nel negozio", MessageKind::Warning);
    // Key 3101 with the time of 3102 must match neither: both values have to belong to the same
    // order. The run finishes, so the buffer holds a NUL.
    EXPECT_EQ(single("3101", "30/11/2026 09:05:08"), 0);
    EXPECT_EQ(buffer[0], '\0');
    const int length = single("3101", "30/11/2026 09:05:07");
    const QString id = HeaderOf(3101);
    EXPECT_EQ(QString::fromUtf8(buffer), id + ";" + id);
    // Two IDs and the semicolon between them.
    EXPECT_EQ(length, 2 * id.size() + 1);
    EXPECT_EQ(Rows("SELECT RIFNUMWEB, RIFDATAWEB, TOTALEIMPONIBILE FROM ORDC"),
        QList<QStringList>({{"3101", "30/11/2026 09:05:07", "6"}}));
    // Asking for an imported order again is answered with a warning and an empty result, and the
    // count below shows that no second document is written.
    dialogs.ExpectMessage(QString::fromUtf8("L'ordine web 3101 del 30/11/2026 09:05:07 è già stato importato"), MessageKind::Warning);
    EXPECT_EQ(single("3101", "30/11/2026 09:05:07"), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=3101"), "1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=3102"), "0");
}

// The shop's times are wall-clock times with no zone. Under a zone with
// daylight saving, an order placed in the hour it skips in spring is found by
// the time the operator types, and the window's orders placed in that hour
// or in the one it repeats in autumn are known by their time once imported.
TEST_F(BrovestImportTest, OrdersPlacedWhileTheClockChangesComeInOnceWithTheShopsTime)
{
    const LocalZone rome("Europe/Rome");
    // 02:30 does not exist on that day in this zone. If it did, the zone would have no gap and the
    // rest of the test would prove nothing.
    ASSERT_FALSE(QDateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid()) << "the zone has no daylight saving here";
    // The dates are fixed, so the window is made wide enough that the test does not depend on the
    // day it is run.
    Setting("WEBGIORNIASSENZAORDINI", "36500");
    // One time before the skipped hour, one inside it and one after it, then one in the repeated
    // hour of autumn and one after that.
    const QStringList placed {"2026-03-29 01:59:59", "2026-03-29 02:30:00", "2026-03-29 03:00:00", "2026-10-25 02:30:00",
        "2026-10-25 03:30:00"};
    QString script;
    QList<QStringList> held;
    for (int i = 0; i < placed.size(); ++i) {
        script += QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente)"
                          " VALUES (%1, %1, 'INVIATO', '%2', 'mrossi');\n"
                          "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto)"
                          " VALUES (%1, 1, 'ART1', 1, 4);\n")
                      .arg(401 + i)
                      .arg(placed[i]);
        // The four decimals are how the company database writes a timestamp as text.
        held << QStringList {QString::number(401 + i), placed[i] + ".0000"};
    }
    commerce.RunScript(script);
    // The database itself turns the time into text. Read as a date on this side, it would pass
    // through the very zone rules being tested.
    const QString heldDates = "SELECT RIFNUMWEB, CAST(RIFDATAWEB AS VARCHAR(24)) FROM ORDC ORDER BY RIFNUMWEB";

    ScriptedDialogs dialogs;
    std::memset(buffer, 'z', sizeof buffer);
    // The time in the gap is typed by the operator and must still find order 402, not be moved to
    // 03:30 or 01:30.
    EXPECT_GT(EseguiImportOrdineSingolo(buffer, 1, "ordini", "", "402", "29/03/2026 02:30:00"), 0);
    EXPECT_EQ(Rows(heldDates), QList<QStringList>({held[1]}));
    // 402 is recognised by number and time and passed over; the answer runs from 401 to 405.
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(401) + ";" + HeaderOf(405));
    EXPECT_EQ(Rows(heldDates), held);
    // A time shifted when stored would no longer match the shop's, and the order would come in a
    // second time here.
    EXPECT_EQ(Import(), QString());
    EXPECT_EQ(Rows(heldDates), held);
    dialogs.ExpectMessage(QString::fromUtf8("L'ordine web 402 del 29/03/2026 02:30:00 è già stato importato"), MessageKind::Warning);
    EXPECT_EQ(EseguiImportOrdineSingolo(buffer, 1, "ordini", "", "402", "29/03/2026 02:30:00"), 0);
    EXPECT_EQ(Rows(heldDates), held);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0") << Value("SELECT OPERAZIONE FROM LOGERRORI").toStdString();
}

// However the shop's cart table is indexed, a run reads it a few times, not
// once per order, and every order gets its rows in the order the shop keeps
// them (here neither sorted by article nor written order by order).
TEST_F(BrovestImportTest, TheCartIsReadOnceForTheRunWithOrWithoutAnIndexOnTheSession)
{
    const int orders = 20, others = 2000;
    const char* articles[] = {"ART2", "GIFT1", "ART1"};
    QStringList rows;
    QList<QStringList> expected;
    // Rows are laid down round by round over all orders, and the article depends on order and
    // round: order 1 gets GIFT1, ART1, ART2. The quantity r + 1 tells which round a row belongs
    // to.
    for (int r = 0; r < 3; ++r) {
        for (int i = 1; i <= orders; ++i)
            rows << QString("(%1, 1, '%2', %3, 2, 1)").arg(i).arg(articles[(i + r) % 3]).arg(r + 1);
    }
    for (int i = 1; i <= orders; ++i) {
        rows << QString("(%1, 0, 'ART1', 9, 2, 1)").arg(i); // a row taken out of the cart
        for (int r = 0; r < 3; ++r)
            expected << QStringList {QString::number(100 + i), QString::number(r + 1), articles[(i + r) % 3], QString::number(r + 1)};
    }
    for (int i = 0; i < others; ++i) // carts that never became orders
        rows << QString("(%1, 1, 'ART1', 1, 2, 1)").arg(5000 + i / 2);
    // 60 rows of the orders, 20 taken out of a cart and 2000 of other carts: 2080 in all.
    const int cartRows = int(rows.size());

    for (const bool index : {true, false}) {
        SCOPED_TRACE(index ? "index" : "no index");
        ShopDatabase shop("cart", {"commerce.sql"});
        // The second pass works on the same data without the index, when each select by session
        // would have to go through the whole table.
        if (!index)
            shop.RunScript("DROP INDEX stoinscar_sessione ON stoinscar;");
        for (int i = 1; i <= orders; ++i)
            shop.RunScript(QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente)"
                                   " VALUES (%1, %2, 'INVIATO', NOW() - INTERVAL 1 HOUR, 'mrossi');").arg(i).arg(100 + i));
        shop.RunScript("INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto, Disp) VALUES " + rows.join(',') + ";");
        // The server counts the rows each table gives.
        shop.RunScript("SET GLOBAL userstat=1;");
        // The counter only grows, so a run is measured as the difference of two readings. COALESCE
        // gives 0 while the table has no entry yet.
        auto cartRowsRead = [&shop]() {
            return shop.Scalar("SELECT COALESCE(SUM(ROWS_READ),0) FROM information_schema.TABLE_STATISTICS WHERE TABLE_SCHEMA='"
                + shop.Name() + "' AND TABLE_NAME='stoinscar'").toInt();
        };
        // Each pass has a shop of its own, so the setting is pointed at it. The web numbers are
        // the same as before, hence the reset on the next line.
        Setting("COMMERCEDB", shop.Name());
        NoImports();

        const int before = cartRowsRead();
        ScriptedDialogs dialogs;
        Import();
        // Three readings of the table are 3 x 2080 = 6240 rows. One reading for each of the 20
        // orders would be 41600 without the index.
        EXPECT_LE(cartRowsRead() - before, 3 * cartRows);
        EXPECT_EQ(Rows("SELECT O.RIFNUMWEB, R.NRIGA, R.CODICEARTICOLO, R.QUANTITAINCIFRE FROM RIGHEORDC R"
                       " JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO ORDER BY O.RIFNUMWEB, R.NRIGA"),
            expected);
    }
}

TEST_F(BrovestImportTest, TakingsBecomeDailyTakingsDocuments)
{
    Order(61, 601, "mrossi");
    CartRow(61, "CodiceProdotto, Quantita, Sconto1, PrezzoNetto, Disp", "'ART2', 2, 0, 7, 1");
    ScriptedDialogs dialogs;
    // Takings come from the same shop orders but use the settings of line K, and are written to
    // CORRISP and RCORRISP instead of ORDC and RIGHEORDC.
    const QString result = Import("corrispettivi");
    const QString id = HeaderOf(601, "CORRISP");
    EXPECT_EQ(result, id + ";" + id);
    // The total is 2 x 7 = 14, on the line and document type of the takings settings.
    EXPECT_EQ(Rows("SELECT LINEA, TIPODOCUMENTO, CODICECLIENTE, TOTALEIMPONIBILE FROM CORRISP"),
        QList<QStringList>({{"K", "CO", "000123", "14"}}));
    EXPECT_EQ(Rows("SELECT CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, IMPORTO FROM RCORRISP"),
        QList<QStringList>({{id, "1", "ART2", "14"}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
    // The takings have their own memory of what is imported: the order is found in CORRISP and not
    // taken twice.
    EXPECT_EQ(Import("corrispettivi"), QString());
}

TEST_F(BrovestImportTest, ASoundThatCannotPlayIsLoggedAndTheResultKept)
{
    // Exists and can be opened, but its content is plain text. The other case names a file that
    // does not exist, so the two failures differ.
    QFile text(programFolder + "testo.wav");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("non sono un suono");
    text.close();
    const struct {
        int session;
        QString file;
        const char* failure;
    } cases[] = {
        {71, programFolder + "manca.wav", "Impossibile aprire il file audio"},
        {72, programFolder + "testo.wav", "non è un file WAVE riproducibile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        Setting("WEBSUONOORDINI", c.file);
        Order(c.session, 700 + c.session, "mrossi");
        CartRow(c.session, "CodiceProdotto, Quantita, PrezzoNetto", "'ART1', 1, 4");
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(c.failure, MessageKind::Error);
        // Makes sure the header found after the run was created by it and not by an earlier pass.
        EXPECT_EQ(HeaderOf(700 + c.session), "<none>");
        const QString result = Import();
        // The sound is only an extra: its failure shows an error, yet the order is there and the
        // host still gets the result.
        EXPECT_EQ(result, HeaderOf(700 + c.session) + ";" + HeaderOf(700 + c.session));
        // Takes the newest row, as the log of the first pass is still there in the second.
        const QString logged = Value("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID DESC ROWS 1");
        EXPECT_TRUE(logged.startsWith(QString::fromUtf8("Durante l operazione di lettura ordini: "))) << qPrintable(logged);
        EXPECT_TRUE(logged.contains(QString::fromUtf8(c.failure)) && logged.contains(c.file)) << logged.toStdString();
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "2");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "2");
}

TEST_F(BrovestImportTest, AnImportStartedWithoutADisplayImportsTheOrders)
{
    InstallHosts(programFolder);
    Order(81, 801, "mrossi");
    CartRow(81, "CodiceProdotto, Quantita, PrezzoNetto", "'ART1', 2, 4");
    // The process has no window to ask in, so the outcome is read from the exit code and from the
    // result text it prints.
    const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString id = HeaderOf(801);
    EXPECT_NE(id, "<none>");
    EXPECT_TRUE(run.out.contains("result text: " + id + ";" + id)) << qPrintable(run.out + run.err);
    // 2 x 4 = 8: the row was priced and not just the header written.
    EXPECT_EQ(Value("SELECT TOTALEIMPONIBILE FROM ORDC WHERE ID=" + id), "8");
}

TEST_F(BrovestImportTest, SingleOrderFilterIsBoundAndRefusesAnOrderAlreadyImported)
{
    Order(71, 701, "mrossi");
    CartRow(71, "CodiceProdotto, Quantita, PrezzoNetto", "'ART1', 1, 1");
    ScriptedDialogs dialogs;
    Import();
    const QDateTime start = QDateTime::fromString(commerce.Scalar("SELECT DATE_FORMAT(DataOraInizioOrdine, '%Y-%m-%d %H:%i:%s') FROM ordini"),
        "yyyy-MM-dd HH:mm:ss");
    // The key holds SQL, but it must be treated as a value: nothing is imported and ORDC stays at
    // one document.
    const FiltroOrdineSingolo hostile {"701 OR 1=1", start};
    EXPECT_EQ(EseguiImportOrdiniWeb(buffer, 1, "ordini", &hostile), 0);
    // The right key with a start one second later is another order as far as the filter goes, so
    // it is reported as not found.
    const FiltroOrdineSingolo other {"701", start.addSecs(1)};
    dialogs.ExpectMessage("Ordine web 701 del " + FormatDateTime("dd/mm/yyyy hh:nn:ss", start.addSecs(1)) + " non trovato",
        MessageKind::Warning);
    EXPECT_EQ(EseguiImportOrdiniWeb(buffer, 1, "ordini", &other), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "1");
    const FiltroOrdineSingolo same {"701", start};
    dialogs.ExpectMessage("701", MessageKind::Warning);
    // With the right key and time the order is found, but it is already in ORDC, so it is refused
    // with its number.
    EXPECT_EQ(EseguiImportOrdiniWeb(buffer, 1, "ordini", &same), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=701"), "1");
}

TEST_F(BrovestImportTest, QuickPromotionBandsAddFreeGoodsRowsWithTheProcedureCommission)
{
    Company("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER,1), 'DocAbilitaFascePromoVeloci', '1')");
    // Three pieces of ART1 earn one GIFT1, and the commission is 7 where the agent's own rate is
    // 3.
    Company("INSERT INTO CONDIZIONIPREZZO (ID, CLIENTE, CODICEARTICOLO, ESTCODICE, QUANTITAMINIMA, PROVVIGIONE, OMA_SOGLIA, OMA_CODICE,"
            " OMA_QUANTITA, OMA_MULTIPLI) VALUES (1, '000123', 'ART1', '0', 0, 7, 3, 'GIFT1', 1, 5)");
    Order(81, 801, "mrossi");
    // The two rows of ART1 are judged one by one: together they would be 9 pieces, but the second
    // has only 2 and earns nothing.
    CartRow(81, "CodiceProdotto, Quantita, Sconto1, PrezzoNetto, Disp", "'ART1', 7, 0, 1, 1");
    // Two below the threshold: no free goods, no row number used.
    CartRow(81, "CodiceProdotto, Quantita, Sconto1, PrezzoNetto, Disp", "'ART1', 2, 0, 1, 1");
    ScriptedDialogs dialogs;
    Import();
    const QString id = HeaderOf(801);
    // 7 pieces reach the threshold of 3 twice, so 2 gifts are added at 0,01 each. The gift row
    // takes the next number and pushes the second ART1 row to 3.
    EXPECT_EQ(Rows("SELECT NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, IMPORTO, PREZZOUNITARIO, PERCPROVVIGIONE FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + id + " ORDER BY NRIGA"),
        QList<QStringList>({{"1", "ART1", "7", "7", "1", "7"}, {"2", "GIFT1", "2", "0,02", "0,01", "7"},
            {"3", "ART1", "2", "2", "1", "7"}}));
    // 7 + 0.02 + 2 = 9.02: the token price of the gifts is part of the total.
    EXPECT_EQ(Value("SELECT TOTALEIMPONIBILE FROM ORDC WHERE ID=" + id), "9,02");
}

TEST_F(BrovestImportTest, AFailureThatStopsTheRunUndoesTheOrderInProgressAndIsLogged)
{
    // A customer column that CLIENTI does not have is refused, never pasted.
    Setting("WEBMODOORDINI", "1");
    // The setting is meant to name a column, which cannot be bound as a value. This one holds a
    // condition instead, and must be refused before it gets into a statement.
    const QList<QPair<QString, QString>> lines = {{"WEBOLMENALINEABRICCLI", "CODICE<>'' OR 1=1 OR C.CODICE"},
        {"WEBOLMENALINEABPREFART", "ART"}, {"WEBOLMENALINEABFORNART", "F1"}, {"WEBLINEABORDINI", "B"}, {"WEBTIPOBORDINI", "OB"}};
    for (const auto& [name, value] : lines)
        Setting(name, value);
    joomla.RunScript("INSERT INTO users (id, username, codiceContabile) VALUES (1, 'mrossi', '000123');");
    Order(91, 901, "mrossi", "voucher", "'V10'");
    CartRow(91, "CodiceProdotto, Quantita, PrezzoListino, Disp", "'ART1', 1, 2, 1");

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Colonna clienti non valida", MessageKind::Error);
    // A wrong setting concerns the whole run and not one order, so the run stops and the buffer
    // keeps its 'z'.
    EXPECT_EQ(EseguiImportOrdiniWeb(buffer, 1, "ordini", nullptr), 0);
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RIGHEORDC"), "0");
    // The order had already named V10, so its date must be free again with the rest.
    EXPECT_EQ(Value("SELECT DATAIMPIEGO FROM VOUCHER"), "<null>");
    // The order in progress is logged by its number, then the run's failure.
    const auto logged = Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID");
    // Two rows for one cause: the first ties it to web order 901, the second is the failure of the
    // run itself.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0][0].startsWith("Importazione ordini web (negozio proprio), ordine web 901: non importato: Colonna clienti non valida"))
        << logged[0][0].toStdString();

    // Once the setting is mended the order imports.
    Setting("WEBOLMENALINEABRICCLI", "DESCRIZIONESINTETICA");
    // The stopped order was left waiting, so a plain run takes it without any repair in the
    // company database.
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(901) + ";" + HeaderOf(901));
}

// A run that a failure stops after its first orders were committed gives
// them as its result: they are imported, whatever stopped the run later.
TEST_F(BrovestImportTest, ARunThatFailsAfterCommittingOrdersGivesThemAsItsResult)
{
    // The agents' price procedure, which the reader takes, fails on the
    // third order's article.
    Company("CREATE EXCEPTION PREZZO_NON_CALCOLATO 'prezzo non calcolato'");
    // Replaces the procedure with one that raises the exception for ART2 and otherwise returns a
    // single row with commission 0. SUSPEND is what hands that row out.
    Company("CREATE OR ALTER PROCEDURE TROVAPREZZICONSCONTIAGE (FASCIA VARCHAR(10), ARTICOLO VARCHAR(30), ESTENSIONE VARCHAR(3),"
            " QUANTITA DOUBLE PRECISION, DATA DATE, AGENTE VARCHAR(10)) RETURNS (PREZZONETTO DOUBLE PRECISION,"
            " SCONTOUNO DOUBLE PRECISION, SCONTODUE DOUBLE PRECISION, SCONTOTRE DOUBLE PRECISION, PROVVIGIONE DOUBLE PRECISION,"
            " PREZZOSCONTATO DOUBLE PRECISION, OMA_SOGLIA INTEGER, OMA_CODICE VARCHAR(30), OMA_ESTENSIONE VARCHAR(3),"
            " OMA_QUANTITA INTEGER, OMA_MULTIPLI INTEGER) AS BEGIN"
            " IF (ARTICOLO = 'ART2') THEN EXCEPTION PREZZO_NON_CALCOLATO; PROVVIGIONE = 0; SUSPEND; END");
    for (int session = 31; session <= 33; ++session) {
        Order(session, session * 10, "mrossi");
        // Orders 310 and 320 carry ART1 and pass; 330 carries ART2 and stops the run after the
        // other two are committed.
        CartRow(session, "CodiceProdotto, Quantita, PrezzoNetto", session < 33 ? "'ART1', 1, 4" : "'ART2', 1, 4");
    }
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("prezzo non calcolato", MessageKind::Error);
    const QString result = Import();
    // The error is shown and the answer is filled all the same. With an empty answer the host
    // would not learn of the two documents that exist.
    EXPECT_EQ(result, HeaderOf(310) + ";" + HeaderOf(320));
    EXPECT_EQ(HeaderOf(330), "<none>");
}

TEST(BrovestHelpers, LastPosAndHTMLDecode)
{
    // Positions count from 1: "ab" stands at 3 and at 11, and the last one is wanted. 0 means not
    // found.
    EXPECT_EQ(TOrdineWebForm::LastPos("ab", "xxabxxxxxxab"), 11);
    EXPECT_EQ(TOrdineWebForm::LastPos("ab", ""), 0);
    QString decoded;
    TOrdineWebForm::HTMLDecode("&quot;Rossi &amp; C&quot; &egrave; &amp;lt;", decoded);
    // "&amp;lt;" ends as "<", because the text left by decoding "&amp;" is decoded once more.
    // "&egrave;" is not among the entities handled and stays as it is.
    EXPECT_EQ(decoded, "\"Rossi & C\" &egrave; <");
    // The output string still holds the previous result, so this also shows that it is replaced
    // and not added to.
    TOrdineWebForm::HTMLDecode("Rossi e figli", decoded);
    EXPECT_EQ(decoded, "Rossi e figli");
}

TEST(BrovestHelpers, NumeroWebTakesACommaAsTheDecimalPoint)
{
    // A comma counts as a decimal point and never as a thousands mark: "1.234,5" would become
    // "1.234.5", which is no number. The 1 with 50 zeros checks a text far longer than a usual
    // price.
    const struct {
        QString testo;
        bool ok;
        double valore;
    } casi[] = {{"12,50", true, 12.5}, {" 3.25 ", true, 3.25}, {"-0,5", true, -0.5}, {"1" + QString(50, u'0'), true, 1e50},
        {"1.234,5", false, 0}, {"1,234.56", false, 0}, {"", false, 0}, {"abc", false, 0}};
    for (const auto& caso : casi) {
        double valore = -1;
        EXPECT_EQ(TOrdineWebForm::NumeroWeb(caso.testo, valore), caso.ok) << caso.testo.toStdString();
        if (caso.ok) {
            EXPECT_DOUBLE_EQ(valore, caso.valore) << caso.testo.toStdString();
        }
    }
    // Any text reads as it did when the comma was changed on a copy of the
    // whole string: digits, points, commas, signs, exponents, blanks of
    // every kind, letters, and texts longer than the copy kept on the stack.
    const QString lettere = QStringLiteral("0123456789.,,+-eE \t\u00A0\u2003xn");
    // A fixed seed makes every run try the same texts, so a failure can be repeated.
    QRandomGenerator caso(119);
    for (int n = 0; n < 20000; ++n) {
        QString testo;
        // Lengths go from 0 to 49, so empty texts are tried too.
        for (int k = int(caso.bounded(50)); k > 0; --k)
            testo += lettere.at(caso.bounded(int(lettere.size())));
        bool atteso = false;
        // The expected value is worked out the plain way: comma to point, blanks trimmed, then
        // converted. NumeroWeb must agree on whether the text is a number and on its value.
        const double valoreAtteso = QString(testo).replace(',', '.').trimmed().toDouble(&atteso);
        double valore = 0;
        ASSERT_EQ(TOrdineWebForm::NumeroWeb(testo, valore), atteso) << testo.toStdString();
        if (atteso) {
            // Compared exactly, not within a tolerance: both ways must give the same double.
            ASSERT_EQ(valore, valoreAtteso) << testo.toStdString();
        }
    }
}

// Real host processes importing are killed at several moments: every order
// in the company database is whole, and the last run imports the rest once.
TEST_F(BrovestImportTest, AKilledImportLeavesWholeOrdersAndTheNextRunImportsTheRestOnce)
{
    const int orders = 400;
    QString script;
    for (int i = 1; i <= orders; ++i) {
        script += QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente)"
                          " VALUES (%1, %2, 'INVIATO', NOW() - INTERVAL 1 HOUR, 'mrossi');\n").arg(i).arg(1000 + i);
        // Every order gets three cart rows, so a whole order can be told from a partial one by
        // counting.
        for (const char* article : {"ART1", "ART2", "ART1"})
            script += QString("INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto, Disp)"
                              " VALUES (%1, 1, '%2', 2, 3.5, 5);\n").arg(i).arg(article);
    }
    commerce.RunScript(script);

    KilledImports imports(Path("firebird"), programFolder, companyPath);
    // Reads the archive that KilledImports works on, not the fixture's own company path.
    auto rows = [&](const QString& sql) { return RowsOn(imports.Archivio(), sql); };
    // The helper gets the number of orders to reach, a way to see how far the import has come, and
    // a check of the archive that returns how many different orders it holds.
    imports.Run(
        orders, [&]() { return rows("SELECT COUNT(*) FROM ORDC").value(0).value(0).toInt(); },
        [&]() {
            // The left join keeps a header without rows in the list with a count of 0. An inner
            // join would hide exactly the broken order being looked for.
            const auto counts = rows("SELECT O.RIFNUMWEB, COUNT(R.CODICEDOCUMENTO) FROM ORDC O"
                                     " LEFT JOIN RIGHEORDC R ON R.CODICEDOCUMENTO = O.ID GROUP BY O.ID, O.RIFNUMWEB");
            QSet<QString> numbers;
            for (const QStringList& row : counts) {
                EXPECT_NE(row[0], "<null>");
                EXPECT_EQ(row[1], "3") << "order " << row[0].toStdString() << " is incomplete";
                // Grouping is by document, so an order imported twice shows up as two lines with
                // the same web number.
                EXPECT_FALSE(numbers.contains(row[0])) << "order " << row[0].toStdString() << " imported twice";
                numbers.insert(row[0]);
            }
            return int(numbers.size());
        });
}

} // namespace

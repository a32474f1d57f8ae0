#include "web/LettoriNegozioFixture.h"

#include <QMap>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <tuple>

#include "platform/db/Query.h"
#include "support/ImportiNegozio.h"
#include "support/LocalZone.h"
#include "support/PrivateShopServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TitolareNegozio.h"
#include "web/AggiornamentoArchivio.h"
#include "web/shops/RegoleImportiNegozio.h"
#include "web/shops/ScritturaNegozio.h"

namespace {

class OpenCartImportTest : public LettoreNegozioTest {
protected:
    ShopDatabase shop {"opencart", {"opencart.sql"}};

    void SetUp() override
    {
        LettoreNegozioTest::SetUp();
        WebSettings("2", shop,
            {{"WPOCIDLINGUA", "1"}, {"WPOCIDSTATO", "1"}, {"WPOCIDSTATOFINALE", "2"}, {"WPOCIDBBOC", "bank_transfer"},
                {"WPOCIDBBVELMORA", "3"}, {"WPOCIDPPOC", "pp_standard"}, {"WPOCIDPPVELMORA", "4"}, {"WPOCIDCONTROC", "cod"},
                {"WPOCIDCONTRVELMORA", "1"}, {"WPOCCONTOCLIENTE", "01010000001"}, {"WPOCCAUTRAS", "VENDITA"},
                {"WPOCPORTO", "FRANCO"}, {"WPOCVETTORE", "BRT"}});
        for (const auto& [name, value] : {std::pair {"InizioRangeClienti1", "1000"}, {"FineRangeClienti1", "4999"},
                 {"InizioRangeClienti2", "5000"}, {"FineRangeClienti2", "5999"}})
            Setting(name, value, true);
    }

    // Orders 1 to 4 of a shop on a server of its own, which the import's
    // settings name.
    void QuattroOrdiniSu(ShopDatabase& own)
    {
        WebSettings("2", own);
        for (int id = 1; id <= 4; ++id) {
            own.RunScript(OpenCartOrdineSql(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id)));
            own.RunScript(ProductSql(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5));
        }
    }
    // Orders 1 to 4 of that shop moved once each, with one line of history.
    static void QuattroSegnatiUnaVolta(ShopDatabase& own)
    {
        EXPECT_EQ(own.Scalar("SELECT GROUP_CONCAT(order_id, ':', order_status_id ORDER BY order_id) FROM `order`"),
            "1:2,2:2,3:2,4:2");
        EXPECT_EQ(own.Scalar("SELECT GROUP_CONCAT(order_id, ':', order_status_id ORDER BY order_id, order_history_id)"
                             " FROM order_history"),
            "1:2,2:2,3:2,4:2");
    }
    // Orders 1 to 4 as QuattroOrdiniSu writes them, order 3 of a registered
    // account and with a coupon, whose kind the run reads while it imports
    // the order.
    void QuattroOrdiniConUnBuono(ShopDatabase& own)
    {
        QuattroOrdiniSu(own);
        Account(7, "Luca", "Verdi", "luca@verdi.it", "02 555", "", "", "IT", "Via Po 1", "Milano", "20100", 105, 1, &own);
        own.RunScript("UPDATE `order` SET customer_id=7 WHERE order_id=3;\n" + BuonoSql(3));
    }
    // A coupon of 1.00 off the order's product at 10 %, as the checkout
    // writes it: the run reads at the order's turn whether it was one of
    // free shipping.
    static QString BuonoSql(int order)
    {
        return QString("INSERT INTO order_total (order_id, code, title, text, value, sort_order)"
                       " VALUES (%1, 'coupon', 'Buono sconto', '', -1, 4);\n"
                       "UPDATE `order` SET total = total - 1.1 WHERE order_id = %1;")
            .arg(order);
    }
    // The shop's server stopped while the run waits for the tables `tabelle`
    // (by default the write-back for the orders' table, before it moves
    // any) in a statement starting as `attesa`, and back `pausa` seconds
    // later.
    static std::unique_ptr<TitolareNegozio> RiavvioSotto(ShopDatabase& own, PrivateShopServer& server, int pausa,
        const QString& tabelle = "`order` READ", const QString& attesa = "UPDATE `order`")
    {
        return std::make_unique<TitolareNegozio>(own, QStringList {"LOCK TABLES " + tabelle}, attesa,
            [&server, pausa](qint64) {
                server.Restart(pausa);
                return QStringList {};
            },
            QStringList {});
    }
    // An order as OpenCartOrdineSql writes it.
    void Order(int id, int state, const QString& columns, const QString& values, int daysAgo = 0)
    {
        shop.RunScript(OpenCartOrdineSql(id, state, columns, values, daysAgo));
    }
    // A product of the order as the checkout writes it: the unit tax it
    // charged at `rate` (by default the product's rate in Italy), and the
    // order's total grown by the row with its tax.
    void Product(int order, int product, const QString& name, const QString& model, int quantity, double price,
        double rate = -1)
    {
        shop.RunScript(ProductSql(order, product, name, model, quantity, price, rate));
    }
    static QString ProductSql(int order, int product, const QString& name, const QString& model, int quantity, double price,
        double rate = -1)
    {
        if (rate < 0)
            rate = product == 40 || product == 45 ? 10 : product == 43 ? 0 : 22;
        const double tax = price * rate / 100;
        return QString("INSERT INTO order_product (order_id, product_id, name, model, quantity, price, total, tax, reward)"
                       " VALUES (%1, %2, '%3', '%4', %5, %6, %7, %8, 0);\n"
                       "UPDATE `order` SET total = total + %9 WHERE order_id = %1;\n")
            .arg(order)
            .arg(product)
            .arg(name, model)
            .arg(quantity)
            .arg(QString::number(price, 'f', 4), QString::number(price * quantity, 'f', 4), QString::number(tax, 'f', 4),
                QString::number((price + tax) * quantity, 'f', 4));
    }
    // A line of the order's totals, and the order's total grown by it and
    // by the tax the shop charged on it.
    void Total(int order, const QString& code, double value, double tax = 0, int sortOrder = 1)
    {
        shop.RunScript(QString("INSERT INTO order_total (order_id, code, title, text, value, sort_order)"
                               " VALUES (%1, '%2', '%2', '%3', %3, %4);\n"
                               "UPDATE `order` SET total = total + %3 + %5 WHERE order_id = %1;")
                           .arg(order)
                           .arg(code)
                           .arg(QString::number(value, 'f', 4))
                           .arg(sortOrder)
                           .arg(QString::number(tax, 'f', 4)));
    }
    // A registered account with its address, as the shop's registration writes them.
    void Account(int id, const QString& firstName, const QString& lastName, const QString& email, const QString& phone,
        const QString& company, const QString& vat, const QString& country, const QString& street, const QString& city,
        const QString& postcode, int countryId, int zoneId, ShopDatabase* into = nullptr)
    {
        (into ? *into : shop).RunScript(QString("INSERT INTO customer (customer_id, store_id, firstname, lastname, email, telephone, fax, password,"
                               " salt, cart, wishlist, newsletter, address_id, customer_group_id, ip, status, approved, token,"
                               " date_added) VALUES (%1, 0, '%2', '%3', '%4', '%5', '', 'x', 'y', '', '', 0, %1, 1, '127.0.0.1',"
                               " 1, 1, '', NOW());\n"
                               "INSERT INTO address (address_id, customer_id, firstname, lastname, company, company_id, tax_id,"
                               " address_1, address_2, city, postcode, country_id, zone_id) VALUES (%1, %1, '%2', '%3', '%6',"
                               " '%7', '%8', '%9', '', '%10', '%11', %12, %13);")
                           .arg(id)
                           .arg(firstName, lastName, email, phone, company, vat, country, street)
                           .arg(city, postcode)
                           .arg(countryId)
                           .arg(zoneId));
    }
    // The common extension of a shop that keeps a tax code (codice fiscale).
    void ExtendForTaxCode()
    {
        shop.RunScript("ALTER TABLE `order` ADD payment_person_id VARCHAR(32) NOT NULL DEFAULT '' AFTER payment_company_id;\n"
                       "ALTER TABLE address ADD person_id VARCHAR(32) NOT NULL DEFAULT '' AFTER company_id;");
    }
    QString History() { return shop.Scalar("SELECT GROUP_CONCAT(order_id, ':', order_status_id, ':', notify ORDER BY order_id,"
                                           " order_history_id) FROM order_history"); }
    QString States() { return shop.Scalar("SELECT GROUP_CONCAT(order_id, ':', order_status_id ORDER BY order_id) FROM `order`"); }
    // The shop's date of each order, by number, as the run reads it.
    QHash<QString, QDateTime> Placed()
    {
        ConnessioneTitolare owner(shop);
        OdbcQuery q(&owner.connessione);
        q.SetSQL("SELECT order_id, date_added FROM `order`");
        QHash<QString, QDateTime> placed;
        for (q.Open(); !q.Eof(); q.Next())
            placed.insert(q.Fields(0).AsString(), q.Fields(1).AsDateTime());
        return placed;
    }
    QString HeaderOf(int order) { return Value(QString("SELECT ID FROM ORDC WHERE RIFNUMWEB=%1").arg(order)); }
    // A shop user that may hold `connections` at once, set for the run; its name.
    QString ShopUserOfConnections(int connections)
    {
        const QString user = "limitato_" + shop.Name().right(8);
        shop.RunScript(QString("DROP USER IF EXISTS '%1'@'127.0.0.1';\n"
                               "CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'limitato' WITH MAX_USER_CONNECTIONS %3;\n"
                               "GRANT ALL ON `%2`.* TO '%1'@'127.0.0.1';")
                           .arg(user, shop.Name())
                           .arg(connections));
        Setting("USERDB", user);
        Setting("PWDDB", "limitato");
        return user;
    }
};

const char* const GuestColumns = "customer_id, firstname, lastname, email, telephone, fax, payment_code, comment,"
                                 " payment_firstname, payment_lastname, payment_company, payment_company_id, payment_person_id,"
                                 " payment_tax_id, payment_address_1, payment_address_2, payment_city, payment_postcode,"
                                 " payment_country, payment_country_id, payment_zone_id, shipping_firstname, shipping_lastname,"
                                 " shipping_company, shipping_address_1, shipping_address_2, shipping_city, shipping_postcode,"
                                 " shipping_country, shipping_zone_id";

TEST_F(OpenCartImportTest, OrdersBecomeCustomersHeadersAndRowsAndMoveToTheFinalState)
{
    ExtendForTaxCode();
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA) VALUES (19, 19)");
    // A company's guest order, paid cash on delivery, with a comment the
    // shop keeps HTML-encoded.
    Order(1, 1, GuestColumns,
        "0, 'Mario', 'Rossi', 'mario@rossi.it', '+39 02 1234567 int. 89 ufficio', '02 7654321', 'cod',"
        " 'Consegna dopo le 14, citofono &quot;Rossi&quot;', 'Mario', 'Rossi', 'Rossi &amp; C. Srl', '12345678901', '',"
        " 'IT', 'Via Roma 1', '', 'Milano', '20100', 'Italia', 105, 1, 'Anna', 'Bianchi', '', 'Via Dante 5', 'scala B',"
        " 'Milano', '20121', 'Italia', 1");
    Product(1, 40, "Caffè &quot;Oro&quot; 1 kg", "CAFFE-1KG", 2, 12.5);
    Product(1, 41, "Moka 3 tazze", "MOKA-3", 1, 30);
    // Its charges taxed as its largest rate.
    Total(1, "shipping", 7.5, 7.5 * 0.22);
    Total(1, "cod_fee", 3, 3 * 0.22);
    Total(1, "low_order_fee", 2, 2 * 0.22);
    // A German company's registered account, paid with PayPal: a VAT number
    // longer than eleven characters, the rate of all of Germany.
    Account(7, "Jürgen", "Müller", "jm@example.de", "+49 89 123456", "Müller Kaffeehaus GmbH", "DE123456789012", "DE",
        "Leopoldstraße 12", "München", "80802", 81, 3);
    Order(2, 1, GuestColumns,
        "7, 'Jürgen', 'Müller', 'jm@example.de', '', '', 'pp_standard', '', 'Jürgen', 'Müller', 'Müller Holding AG',"
        " 'DE999999999999', '', 'DE', 'Leopoldstraße 12', '', 'München', '80802', 'Deutschland', 81, 3, 'Jürgen', 'Müller', '',"
        " 'Leopoldstraße 12', '', 'München', '80802', 'Deutschland', 3");
    Product(2, 42, "Tazze &quot;Espresso&quot; (6)", "TAZZE-6", 3, 18, 19);
    // A private customer already in the company, found by the tax code; the
    // delivery address is too long for its column.
    CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CF) VALUES ('0777', 'Ελένη Παπαδοπούλου', 'PPDLNE80A41Z115K')");
    const QString longStreet = "Via Giovanni Battista Pergolesi angolo Corso Buenos Aires, 123";
    Order(3, 1, GuestColumns,
        QString("0, 'Ελένη', 'Παπαδοπούλου', 'eleni@example.gr', '333 1234567', '', 'bank_transfer', '', 'Ελένη',"
                " 'Παπαδοπούλου', '', '', 'ppdlne80a41z115k', 'IT', 'Via Po 3', '', 'Torino', '10100', 'Italia', 105, 2,"
                " 'Ελένη', 'Παπαδοπούλου', '', '%1', 'interno 4', 'Milano', '20124', 'Italia', 1")
            .arg(longStreet));
    Product(3, 40, "Caffè in grani 1 kg", "CAFFE-1KG", 1, 12.5);
    // Not selected: another state, and a change older than the look-back days.
    Order(4, 5, "customer_id", "0");
    Order(5, 1, "customer_id", "0", 40);

    ScriptedDialogs dialogs;
    const QString result = Import();
    ASSERT_EQ(result, HeaderOf(1) + ";" + HeaderOf(3));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "3");

    EXPECT_EQ(Rows("SELECT CODICE, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA, NAZIONE, CODICEPAESE, EMAIL, TELEFONO1, FAX,"
                   " CONTO, CODICEPAGAMENTO, NOTE, PI, PIESTERA, CF FROM CLIENTI ORDER BY CODICE"),
        QList<QStringList>({
            {"0777", "Ελένη Παπαδοπούλου", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>",
                "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "PPDLNE80A41Z115K"},
            {"1000", "ROSSI MARIO", "Via Dante 5 scala B", "20121", "Milano", "MI", "Italia", "IT", "mario@rossi.it",
                "+39 02 1234567 int. ", "02 7654321", "01010000001", "1", "<null>", "12345678901", "<null>", "12345678901"},
            {"1001", "Müller Kaffeehaus GmbH", "Leopoldstraße 12", "80802", "München", "BY", "Deutschland", "DE",
                "jm@example.de", "+49 89 123456", "<null>", "01010000001", "4", "<null>", "<null>", "DE123456789012",
                "DE123456789012"},
            {"5000", "Müller Holding AG", "Leopoldstraße 12", "80802", "München", "BY", "Deutschland", "DE", "<null>",
                "<null>", "<null>", "01010000001", "4", "<null>", "<null>", "DE999999999999", "DE999999999999"},
        }));
    // Order 1's invoice holder is the customer just created, order 2's a
    // company of its own; order 3's is found by the tax code in capitals.
    EXPECT_EQ(Rows("SELECT RIFNUMWEB, CODICECLIENTE, CODICEINTESTATARIOFATT, RAGSOCDEST, INDIRIZZODEST, CITTADEST, CAPDEST,"
                   " PROVINCIADEST, NAZIONEDEST, NOTE, CAUSALETRASPORTO, PORTO, TRASPORTOACURA, VETTORE, CODICEPAGAMENTO,"
                   " PESO, SPESETRASPORTO, SPESEIMBALLO, TOTALEIMPONIBILE, LINEA, TIPODOCUMENTO FROM ORDC ORDER BY RIFNUMWEB"),
        QList<QStringList>({
            {"1", "1000", "1000", "BIANCHI ANNA", "Via Dante 5 scala B", "Milano", "20121", "MI", "Italia",
                " - Consegna dopo le 14, citofono \"Rossi\"", "VENDITA", "FRANCO", "<null>", "BRT", "1", "2,45", "7,5", "5", "55",
                "A", "OC"},
            {"2", "1001", "5000", "MÜLLER JÜRGEN", "Leopoldstraße 12", "München", "80802", "BY", "Deutschland", "<null>",
                "VENDITA", "FRANCO", "<null>", "BRT", "4", "6", "0", "0", "54", "A", "OC"},
            {"3", "0777", "0777", QString("Παπαδοπούλου Ελένη").toUpper(), "<null>", "Milano", "20124", "MI", "Italia", longStreet + " interno 4",
                "VENDITA", "FRANCO", "<null>", "BRT", "3", "1", "0", "0", "12,5", "A", "OC"},
        }));
    EXPECT_EQ(Rows("SELECT O.RIFNUMWEB, R.NRIGA, R.CODICEARTICOLO, R.DESCRIZIONE, R.QUANTITAINCIFRE, R.PREZZOUNITARIO,"
                   " R.IMPORTO, R.CODIVA FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO ORDER BY O.RIFNUMWEB, R.NRIGA"),
        QList<QStringList>({
            {"1", "1", "CAFFE-1KG", "Caffè \"Oro\" 1 kg", "2", "12,5", "25", "10"},
            {"1", "2", "MOKA-3", "Moka 3 tazze", "1", "30", "30", "22"},
            {"2", "1", "TAZZE-6", "Tazze \"Espresso\" (6)", "3", "18", "54", "19"},
            {"3", "1", "CAFFE-1KG", "Caffè in grani 1 kg", "1", "12,5", "12,5", "10"},
        }));

    // The shop: the three orders in the final state, each with one history
    // line that notifies the customer; the others untouched.
    EXPECT_EQ(States(), "1:2,2:2,3:2,4:5,5:1");
    EXPECT_EQ(History(), "1:2:1,2:2:1,3:2:1");
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM order_history WHERE comment=''"), "3");

    // Nothing is imported twice.
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "3");
}

// An order that fails in the middle leaves nothing on either side, is logged
// and reported, and ends the run: the orders after it wait in the shop
// rather than go past it. Once the cause is mended, the next run imports it once.
TEST_F(OpenCartImportTest, AFailingOrderLeavesNoHeaderNoCustomerAndNoShopChange)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company, payment_company_id, payment_code",
            QString("0, 'Ditta %1', '0000000000%1', 'cod'").arg(id));
        Product(id, 41, "Moka", "MOKA-3", 1, 30);
    }
    CompanyExec("ALTER TABLE RIGHEORDC ADD CONSTRAINT RIGHE_NON_ROTTE CHECK (CODICEARTICOLO <> 'ROTTO')");
    shop.RunScript("UPDATE order_product SET model = 'ROTTO' WHERE order_id = 1;");

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web non importati: 1 (1).", MessageKind::Warning);
    EXPECT_EQ(Import(), "");
    const QString logged = Value("SELECT OPERAZIONE FROM LOGERRORI");
    EXPECT_TRUE(logged.startsWith("Importazione ordini web (OpenCart), ordine web 1: non importato: ")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("RIGHE_NON_ROTTE")) << logged.toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RIGHEORDC"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI"), "0");
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM `order` WHERE order_status_id <> 1"), "0");
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM order_history"), "0");
    QFile failed("errore.sql");
    ASSERT_TRUE(failed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(failed.readAll().startsWith("INSERT INTO RIGHEORDC"));

    shop.RunScript("UPDATE order_product SET model = 'MOKA-3';");
    EXPECT_FALSE(Import().isEmpty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'non importato'"), "1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'il fallimento è chiuso'"), "1");
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2");
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM order_history"), "2");
}

// The notices of an order stand or fall with it: an order that fails after
// one (a rate the company has no VAT code for, then a row the database
// refuses) leaves its failure in the log and not its notice, nor is it
// counted among the orders imported with notices. Imported by the next run,
// it has its notice once.
TEST_F(OpenCartImportTest, TheNoticesOfAFailedOrderFallWithItAndItsFailureStays)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company, payment_company_id, payment_code",
            QString("0, 'Ditta %1', '0000000000%1', 'cod'").arg(id));
        Product(id, 41, "Moka", "MOKA-3", 1, 30, 19);
        Product(id, 42, "Tazze", "TAZZE", 1, 10);
    }
    CompanyExec("ALTER TABLE RIGHEORDC ADD CONSTRAINT RIGHE_NON_ROTTE CHECK (CODICEARTICOLO <> 'ROTTO')");
    shop.RunScript("UPDATE order_product SET model = 'ROTTO' WHERE order_id = 1 AND product_id = 42;");
    auto logged = [&](int order) {
        QStringList texts;
        for (const QStringList& row : Rows(QString("SELECT OPERAZIONE FROM LOGERRORI WHERE OPERAZIONE LIKE"
                                                   " '%ordine web %1: %' ORDER BY ID").arg(order)))
            texts << row.first().section(": ", 1);
        return texts;
    };

    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati: 1 (1).", MessageKind::Warning);
        EXPECT_EQ(Import(), "");
        ASSERT_FALSE(dialogs.Shown().isEmpty());
        EXPECT_FALSE(dialogs.Shown().last().text.contains("con avvisi")) << qPrintable(dialogs.Shown().last().text);
    }
    const QStringList failed = logged(1);
    ASSERT_EQ(failed.size(), 1) << qPrintable(failed.join('\n'));
    EXPECT_TRUE(failed[0].startsWith("non importato: ")) << qPrintable(failed[0]);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");

    shop.RunScript("UPDATE order_product SET model = 'TAZZE' WHERE product_id = 42;");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web importati con avvisi: 2.", MessageKind::Warning);
        EXPECT_FALSE(Import().isEmpty());
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "2");
    for (int order : {1, 2}) {
        const QStringList texts = logged(order);
        const qsizetype rate = std::count_if(texts.cbegin(), texts.cend(),
            [](const QString& text) { return text.startsWith("riga 1, articolo MOKA-3: aliquota 19 senza codice IVA"); });
        EXPECT_EQ(rate, 1) << order << ": " << qPrintable(texts.join('\n'));
    }
    EXPECT_EQ(logged(1).first(), failed[0]);
    EXPECT_EQ(Rows(LineeDelLogFuoriDalloroOrdine), QList<QStringList>());
}

// A run that fails after committing orders still gives them as its result:
// the host learns which documents the run made.
TEST_F(OpenCartImportTest, ARunThatFailsAfterCommittingAnOrderGivesItAsItsResult)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id", "0");
        Product(id, 41, "Moka", "MOKA-3", 1, 30);
    }
    CompanyExec("ALTER TABLE RIGHEORDC ADD CONSTRAINT RIGHE_NON_ROTTE CHECK (CODICEARTICOLO <> 'ROTTO')");
    shop.RunScript("UPDATE order_product SET model = 'ROTTO' WHERE order_id = 2;");

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web non importati: 1 (2).", MessageKind::Warning);
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(1));
    EXPECT_EQ(HeaderOf(2), "<none>");
}

// An order the shop gives no date for ('0000-00-00 00:00:00', which a shop
// server outside strict mode keeps) fails alone, told with its reason; the
// orders after it come in, and every run takes it again until it is mended,
// naming it in its notice; the log has it once.
TEST_F(OpenCartImportTest, AnOrderWithoutADateFailsAloneAndIsTakenAgain)
{
    for (int id : {1, 2, 3}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    shop.RunScript("SET SESSION sql_mode='';\nUPDATE `order` SET date_added='0000-00-00 00:00:00' WHERE order_id=2;");
    const QString told = "Importazione ordini web (OpenCart), ordine web 2: non importato: il negozio non ha una data valida"
                         " dell´ordine (date_added): ordine non importato";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati: 1 (2).", MessageKind::Warning);
        const QString result = Import();
        EXPECT_EQ(result, run == 1 ? HeaderOf(1) + ";" + HeaderOf(3) : QString());
        EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,3");
        EXPECT_EQ(States(), "1:2,2:1,3:2");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE='" + told + "'"), "1");
    }
    shop.RunScript("UPDATE `order` SET date_added=NOW() WHERE order_id=2;");
    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(2) + ";" + HeaderOf(2));
    EXPECT_EQ(States(), "1:2,2:2,3:2");
}

// A refused order waits in its state, and every run that finds it names it
// in its notice and exits with 3 (a scheduler mails the notice of such a
// run); with runs every few minutes, the log has it once for each cause it
// is refused for, and says when it is imported at last.
TEST_F(OpenCartImportTest, ARefusedOrderIsLoggedOnceForEachCauseAndNamedByEveryRun)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    CompanyExec("ALTER TABLE RIGHEORDC ADD CONSTRAINT RIGHE_NON_ROTTE CHECK (CODICEARTICOLO <> 'ROTTO')");
    shop.RunScript("SET SESSION sql_mode='';\nUPDATE `order` SET date_added='0000-00-00 00:00:00' WHERE order_id=2;");
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QString nominato = "Ordini web non importati: 1 (2)";
    EseguiNelHost({
        {"un ordine rifiutato", importa, 3, nominato, "ordine web 2: non importato: il negozio non ha una data valida"},
        {"lo stesso ordine per la stessa causa", importa, 3, nominato, ""},
        {"lo stesso ordine per un'altra causa", importa, 3, nominato, "ordine web 2: non importato: ",
            [this] {
                shop.RunScript("UPDATE `order` SET date_added=NOW() - INTERVAL 1 HOUR WHERE order_id=2;\n"
                               "UPDATE order_product SET model='ROTTO' WHERE order_id=2;");
            }},
        {"ancora per quella causa", importa, 3, nominato, ""},
        {"l'ordine rimesso a posto", importa, 0, "", "ordine web 2: importato, dopo il fallimento registrato",
            [this] { shop.RunScript("UPDATE order_product SET model='CAFFE-1KG' WHERE order_id=2;"); }},
    });
    QStringList causes;
    for (const QStringList& row : Rows("SELECT OPERAZIONE FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'ordine web 2: non importato'"
                                       " ORDER BY ID"))
        causes << row.first().section(": non importato: ", 1);
    ASSERT_EQ(causes.size(), 2) << qPrintable(causes.join('\n'));
    EXPECT_TRUE(causes[0].startsWith("il negozio non ha una data valida")) << qPrintable(causes[0]);
    EXPECT_TRUE(causes[1].contains("RIGHE_NON_ROTTE")) << qPrintable(causes[1]);
    EXPECT_EQ(States(), "1:2,2:2");
}

// A refusal's log line and its record stand or fall together: a log that
// refuses the line leaves no record either (and says why), so that the next
// run logs it, and the runs after it do not.
TEST_F(OpenCartImportTest, ARefusalsLogLineAndItsRecordAreWrittenTogether)
{
    Order(2, 1, "customer_id, payment_company_id", "0, '00000000002'");
    Product(2, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    shop.RunScript("SET SESSION sql_mode='';\nUPDATE `order` SET date_added='0000-00-00 00:00:00' WHERE order_id=2;");
    CompanyExec("ALTER TABLE LOGERRORI ADD CONSTRAINT NIENTE_RIFIUTI CHECK (OPERAZIONE NOT CONTAINING 'non importato')");
    const QString riga = "SELECT COUNT(*) FROM ORDINIWEBFALLITI WHERE RIFNUMWEB=2";
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati: 1 (2)", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(Value(riga), "0");
    EXPECT_TRUE(ToldOf(2).startsWith("fallimento non registrato: ")) << qPrintable(ToldOf(2));
    CompanyExec("ALTER TABLE LOGERRORI DROP CONSTRAINT NIENTE_RIFIUTI");
    for (int run = 0; run < 2; ++run) {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati: 1 (2)", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(Value(riga), "1");
    EXPECT_EQ(ToldOf(2).count("non importato: il negozio non ha una data valida"), 1) << qPrintable(ToldOf(2));
}

// OpenCart keeps an order's amounts in its default currency of the time,
// and records the currency the customer saw with its value against that
// default; the order does not name the default. An order at value 1 shows
// it; another is read by the nearest orders at value 1 around it. A shop
// whose default was the dollar switches to the euro: the orders placed
// before (in dollars, in pounds between two dollar orders, or shown in
// euro) keep their dollar figures and fail alone on every run with what
// the shop's records show, kept in their state to wait for the operator, as
// no later record can show them in euros; the orders placed after
// come in with their figures, whatever currency showed them and however it
// moved since (the dollar at 1.05 today, the pound's row disabled at its
// value against the dollar); the newest order, with no order at value 1
// after it, by the shop's setting of now. A cause logged by a run is not
// logged again by the next.
TEST_F(OpenCartImportTest, OrdersAreReadByTheShopsRecordsOfItsDefaultAroundThem)
{
    const QString allora = " con la valuta del negozio di allora, che ";
    const QString attesa = ", " + negozio::AttesaOperatore;
    const QString inEuro = "ordine in EUR al cambio 0,7066 con la valuta del negozio di allora, che quindi non era l'euro:"
                           " importi non in EUR, ordine non importato"
        + attesa;
    const struct {
        int id, run; // the run the order is placed before: under the dollar, after the switch, the next day
        const char *currency, *value;
        QStringList told; // what the order is told on each run from the one it is placed before; empty: imported
    } cases[] = {
        {1, 0, "USD", "1",
            {"ordine in USD al cambio 1" + allora + "quindi era USD: importi non in EUR, ordine non importato" + attesa}},
        {2, 0, "GBP", "0.79",
            {"ordine in GBP al cambio 0,79" + allora
                + "prima era USD (ordine 1 al cambio 1) e dopo era USD (ordine 3 al cambio 1): importi in USD, non in EUR,"
                  " ordine non importato"
                + attesa}},
        {3, 0, "USD", "1",
            {"ordine in USD al cambio 1" + allora + "quindi era USD: importi non in EUR, ordine non importato" + attesa}},
        {4, 0, "EUR", "0.7066", {inEuro}},
        {5, 1, "EUR", "1", {}},
        {6, 1, "USD", "1.25", {}},
        {7, 1, "GBP", "0.85", {}},
        {8, 1, "EUR", "1", {}},
        {9, 1, "USD", "1.25", {}},
        {10, 2, "EUR", "1", {}},
    };
    shop.RunScript("UPDATE setting SET value='USD' WHERE `key`='config_currency';\n"
                   "UPDATE currency SET value=IF(code='USD', 1, 0.8);\n"
                   "INSERT INTO currency (currency_id, title, code, symbol_left, symbol_right, decimal_place, value, status,"
                   " date_modified) VALUES (3, 'Pound Sterling', 'GBP', '£', '', '2', 0.79000000, 1, NOW());");
    QStringList imported;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        if (run == 1)
            shop.RunScript("UPDATE setting SET value='EUR' WHERE `key`='config_currency';\n"
                           "UPDATE currency SET value=IF(code='USD', 1.05, 1) WHERE code<>'GBP';\n"
                           "UPDATE currency SET status=0 WHERE code='GBP';");
        QStringList told, refused;
        for (const auto& c : cases) {
            if (c.run == run) {
                Order(c.id, 1, "customer_id, payment_company_id, currency_code, currency_value",
                    QString("0, '0000000000%1', '%2', %3").arg(c.id).arg(c.currency, c.value));
                Product(c.id, 40, "Caffè", "CAFFE-1KG", 1, 30);
            }
            if (c.run > run)
                continue;
            const QString reason = c.told.isEmpty() ? QString() : c.told.value(std::min<int>(run - c.run, int(c.told.size()) - 1));
            if (reason.isEmpty()) {
                if (!imported.contains(QString::number(c.id)))
                    imported << QString::number(c.id);
                continue;
            }
            if (run == c.run || reason != c.told.value(std::min<int>(run - 1 - c.run, int(c.told.size()) - 1)))
                told << QString("Importazione ordini web (OpenCart), ordine web %1: non importato: %2").arg(c.id).arg(reason);
            refused << QString::number(c.id);
        }
        const qsizetype before = Rows("SELECT ID FROM LOGERRORI").size();
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(QString("Ordini web non importati, in attesa dell'operatore: %1 (%2).")
                                  .arg(refused.size())
                                  .arg(refused.join(", ")),
            MessageKind::Warning);
        Import();
        QStringList logged;
        for (const QStringList& row : Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID").mid(before))
            logged << row.first();
        EXPECT_EQ(logged.join('\n'), told.join('\n').replace('\'', QChar(0xB4)));
        QStringList numbers;
        for (const QStringList& row : Rows("SELECT RIFNUMWEB, TOTALEIMPONIBILE, NOTE FROM ORDC ORDER BY RIFNUMWEB")) {
            EXPECT_EQ(row.mid(1), QStringList({"30", "<null>"}));
            numbers << row.first();
        }
        EXPECT_EQ(numbers, imported);
    }
}

// "Rate 1" is one definition for the rule and for the shop's server: every
// rate as the shops keep them (OpenCart's eight decimals, PrestaShop's six)
// around the bounds is at 1 for both or for neither, in the plain decimal
// comparisons every server of the shops' years reads.
TEST_F(OpenCartImportTest, RateOneIsOneDefinitionForTheRuleAndTheShopsServer)
{
    const QStringList valori {"0.99999800", "0.99999899", "0.99999900", "0.99999901", "0.99999999", "1.00000000",
        "1.00000001", "1.00000099", "1.00000100", "1.00000101", "1.00000200"};
    QStringList righe, attese;
    for (const QString& valore : valori) {
        righe << QString("(%1, %1)").arg(valore);
        if (negozio::AlCambioUno(valore.toDouble()))
            attese << valore;
    }
    shop.RunScript("CREATE TABLE cambi (otto decimal(15,8) NOT NULL, sei decimal(13,6) NOT NULL) ENGINE=MyISAM;\n"
                   "INSERT INTO cambi VALUES "
        + righe.join(", ") + ";");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(otto ORDER BY otto) FROM cambi WHERE " + negozio::CondizioneCambioUno("otto")),
        attese.join(','));
    QStringList sei;
    for (const QString& valore : valori)
        if (negozio::AlCambioUno(QString::number(valore.toDouble(), 'f', 6).toDouble()))
            sei << QString::number(valore.toDouble(), 'f', 6);
    sei.removeDuplicates();
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(DISTINCT sei ORDER BY sei) FROM cambi WHERE " + negozio::CondizioneCambioUno("sei")),
        sei.join(','));
    EXPECT_FALSE(attese.isEmpty());
}

// The orders a hair from 1 (0.99999999, 1.00000001: stock OpenCart writes
// none, an extension or a hand edit can) are at rate 1 for the rule and
// for the look-up of the records alike: under a dollar default, an order
// in pounds between two such dollar orders is in dollars, never read
// across them to the euro orders beyond. And no promise is made where no
// later record can keep it: the newest order after the switch back to the
// euro, with the shop on the pound today, waits for the operator, and the
// next order at rate 1 in the euro does not let it in, the run's own
// sighting of the pound standing between.
TEST_F(OpenCartImportTest, OrdersAHairFromOneAreRecordsAndNoPromiseOutlivesTheRunsSightingOfAnotherDefault)
{
    const QString allora = " con la valuta del negozio di allora, che ";
    const QString attesa = ", " + negozio::AttesaOperatore;
    const QString dollari = "ordine in USD al cambio 1" + allora + "quindi era USD: importi non in EUR, ordine non importato" + attesa;
    const struct {
        int id;
        const char *currency, *value;
    } cases[] = {
        {1, "EUR", "1"},
        {2, "USD", "0.99999999"},
        {3, "GBP", "0.79"},
        {4, "USD", "1.00000001"},
        {5, "EUR", "1"},
        {6, "USD", "1.25"},
    };
    for (const auto& c : cases) {
        Order(c.id, 1, "customer_id, payment_company_id, currency_code, currency_value",
            QString("0, '0000000000%1', '%2', %3").arg(c.id).arg(c.currency, c.value));
        Product(c.id, 40, "Caffè", "CAFFE-1KG", 1, 30);
    }
    shop.RunScript("UPDATE setting SET value='GBP' WHERE `key`='config_currency';");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati, in attesa dell'operatore: 4 (2, 3, 4, 6).", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(ToldOf(2), "non importato: " + dollari);
    EXPECT_EQ(ToldOf(3),
        "non importato: ordine in GBP al cambio 0,79" + allora
            + "prima era USD (ordine 2 al cambio 1) e dopo era USD (ordine 4 al cambio 1): importi in USD, non in EUR, ordine"
              " non importato"
            + attesa);
    EXPECT_EQ(SenzaOraVista(ToldOf(6)),
        "non importato: ordine in USD al cambio 1,25" + allora
            + "prima era EUR (ordine 5 al cambio 1) e dopo era GBP (vista dall'importazione del <ora>): il negozio l'ha"
              " cambiata tra i due, non si sa se era EUR, ordine non importato"
            + attesa);
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"1"}, {"5"}}));
    Order(7, 1, "customer_id, payment_company_id, currency_code, currency_value", "0, '00000000007', 'EUR', 1");
    Product(7, 40, "Caffè", "CAFFE-1KG", 1, 30);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati, in attesa dell'operatore: 4 (2, 3, 4, 6).", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"1"}, {"5"}, {"7"}}));
}

// The sightings' order whatever the runs' clocks
// (VisteNellOrdineDelleImportazioni), on a shop whose default is its
// config_currency.
TEST_F(OpenCartImportTest, SightingsAreTakenInTheOrderOfTheRunsWhateverTheirClocks)
{
    VisteNellOrdineDelleImportazioni({"opencart", "opencart.sql",
        OpenCartOrdineSql(1, 1, "customer_id, payment_company_id, currency_code, currency_value", "0, '00000000001', 'EUR', 1")
            + ProductSql(1, 40, "Caffè", "CAFFE-1KG", 1, 30)
            + "UPDATE setting SET value='USD' WHERE `key`='config_currency';\n"
              "UPDATE currency SET value=IF(code='USD', 1, 0.92);\n"
              "INSERT INTO currency (currency_id, title, code, symbol_left, symbol_right, decimal_place, value, status,"
              " date_modified) VALUES (3, 'Pound Sterling', 'GBP', '£', '', '2', 0.79000000, 1, NOW());\n"
            + OpenCartOrdineSql(2, 0, "customer_id, payment_company_id, currency_code, currency_value",
                "0, '00000000002', 'GBP', 0.79")
            + ProductSql(2, 40, "Caffè", "CAFFE-1KG", 1, 30),
        "UPDATE setting SET value='EUR' WHERE `key`='config_currency';\n"
        "UPDATE currency SET value=IF(code='USD', 1.09, IF(code='GBP', 0.86, 1));",
        "UPDATE `order` SET order_status_id=1, date_modified=NOW() WHERE order_id=2;",
        "non importato: ordine in GBP al cambio 0,79 con la valuta del negozio di allora, che prima era EUR (ordine 1 al"
        " cambio 1) e dopo era USD (vista dall'importazione del <ora>): il negozio l'ha cambiata tra i due, non si sa se"
        " era EUR, ordine non importato, "
            + negozio::AttesaOperatore});
}

// Only the middle of three equal sightings is squeezed: two runs that saw
// the euro after one that saw the dollar both stay, so that an order placed
// between them, which records nothing of its default, has the euro on each
// side and comes in; a fourth run of the euro takes the place of the third.
TEST_F(OpenCartImportTest, OnlyTheMiddleOfThreeEqualSightingsIsSqueezed)
{
    shop.RunScript("UPDATE setting SET value='USD' WHERE `key`='config_currency';\n"
                   "UPDATE currency SET value=IF(code='USD', 1, 0.92);\n"
                   "INSERT INTO currency (currency_id, title, code, symbol_left, symbol_right, decimal_place, value, status,"
                   " date_modified) VALUES (3, 'Pound Sterling', 'GBP', '£', '', '2', 0.79000000, 1, NOW());");
    auto run = [this] {
        ScriptedDialogs dialogs;
        Import();
    };
    auto sightings = [this] {
        return Rows("SELECT LIST(VALUTA || ':' || ULTIMOORDINE) FROM (SELECT VALUTA, ULTIMOORDINE FROM ORDINIWEBVALUTEVISTE"
                    " ORDER BY ORDINE)")
            .first()
            .first();
    };
    run();
    shop.RunScript("UPDATE setting SET value='EUR' WHERE `key`='config_currency';\n"
                   "UPDATE currency SET value=IF(code='USD', 1.09, IF(code='GBP', 0.86, 1));");
    run();
    Order(1, 1, "customer_id, payment_company_id, currency_code, currency_value", "0, '00000000001', 'GBP', 0.86");
    Product(1, 40, "Caffè", "CAFFE-1KG", 1, 30);
    run();
    EXPECT_EQ(Rows("SELECT RIFNUMWEB, TOTALEIMPONIBILE FROM ORDC"), QList<QStringList>({{"1", "30"}}));
    EXPECT_EQ(sightings(), "USD:0,EUR:0,EUR:1");
    run();
    EXPECT_EQ(sightings(), "USD:0,EUR:0,EUR:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0");
}

// Shop texts longer than the company's columns are stored cut, and the cut
// noted on the order, instead of holding the queue.
TEST_F(OpenCartImportTest, LongShopTextsAreCutToTheirColumnsAndTheCutNoted)
{
    // The invoice holder's name is its two names joined: 65 characters; the
    // shop's tax id, the country code of the customers, is longer than it.
    Order(1, 1, "customer_id, payment_firstname, payment_lastname, payment_code, payment_tax_id",
        "0, '" + QString(32, 'f') + "', '" + QString(32, 'l') + "', 'cod', 'IT-MI'");
    Product(1, 41, QString(150, 'n'), QString(40, 'X'), 1, 30);
    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(1));
    EXPECT_EQ(Rows("SELECT DESCRIZIONE, CODICEARTICOLO FROM RIGHEORDC"), QList<QStringList>({{QString(100, 'n'), QString(30, 'X')}}));
    EXPECT_EQ(Value("SELECT RAGSOC FROM CLIENTI WHERE CODICE='5000'"), QString(32, 'F') + " " + QString(31, 'L'));
    const QString note = Value("SELECT NOTE FROM ORDC");
    for (const char* column : {"RAGSOC", "CODICEARTICOLO", "DESCRIZIONE", "CODICEPAESE"})
        EXPECT_TRUE(note.contains(column)) << note.toStdString();
    EXPECT_EQ(Rows("SELECT DISTINCT CODICEPAESE FROM CLIENTI"), QList<QStringList>({{"IT-M"}}));
    EXPECT_TRUE(note.contains("testo tagliato alla lunghezza del campo")) << note.toStdString();
    EXPECT_EQ(shop.Scalar("SELECT order_status_id FROM `order`"), "2");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0");
}

// A tax code longer than its column is stored cut, and the next order looks
// the customer up by it as stored instead of failing or creating another.
TEST_F(OpenCartImportTest, ALongTaxCodeFindsTheCustomerItCreated)
{
    ExtendForTaxCode();
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_person_id, payment_code", "0, 'rssmra80a01h501uxxxx', 'cod'");
        Product(id, 41, "Moka", "MOKA-3", 1, 30);
    }
    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(2));
    EXPECT_EQ(Rows("SELECT CODICE, CF FROM CLIENTI"), QList<QStringList>({{"1000", "RSSMRA80A01H501U"}}));
}

// Customers are matched on what identifies them, never on an empty value;
// hostile texts are stored as they are.
TEST_F(OpenCartImportTest, EmptyIdentifiersMatchNobodyAndHostileTextsAreStoredAsText)
{
    CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CF) VALUES ('0900', 'Senza codice fiscale', '')");
    const QString hostile = "x'); DELETE FROM CLIENTI; -- \\\\ %";
    Order(1, 1, "customer_id, firstname, lastname, payment_firstname, payment_lastname, comment, shipping_city",
        QString("0, 'Luca', 'D''Angelo', 'Luca', 'D''Angelo', '%1', '%1'").arg(QString(hostile).replace("'", "''")));
    Product(1, 41, "Moka", "MOKA-3", 1, 30);

    ScriptedDialogs dialogs;
    ASSERT_FALSE(Import().isEmpty());
    EXPECT_EQ(Rows("SELECT CODICE, RAGSOC, CF FROM CLIENTI ORDER BY CODICE"),
        QList<QStringList>({{"0900", "Senza codice fiscale", ""}, {"1000", "D´ANGELO LUCA", "<null>"},
            {"5000", "LUCA D´ANGELO", "<null>"}}));
    const QString stored = QString(hostile).replace("\\\\", "\\").replace("'", "´");
    EXPECT_EQ(Rows("SELECT CITTADEST, NOTE FROM ORDC"), QList<QStringList>({{stored, " - " + stored}}));
}

TEST_F(OpenCartImportTest, BadSettingsAndDailyTakingsImportNothing)
{
    Order(1, 1, "customer_id", "0");
    Product(1, 41, "Moka", "MOKA-3", 1, 30);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("non è prevista per i negozi Opencart e Prestashop", MessageKind::Warning);
        EXPECT_EQ(Import("corrispettivi"), "");
    }
    for (const auto& [key, value] : {std::pair {"WPOCIDSTATO", "1 OR 1=1"}, {"WEBSTRESSORDINI", "forse"}}) {
        SCOPED_TRACE(key);
        Setting(key, value);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(value, MessageKind::Error);
        EXPECT_EQ(Import(), "");
        Setting(key, QString(key) == "WPOCIDSTATO" ? "1" : "");
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
    EXPECT_EQ(shop.Scalar("SELECT order_status_id FROM `order`"), "1");
    // With WEBSTRESSORDINI on, one order per run.
    Order(2, 1, "customer_id", "0");
    Product(2, 41, "Moka", "MOKA-3", 1, 30);
    Setting("WEBSTRESSORDINI", "1");
    ScriptedDialogs dialogs;
    for (int order : {1, 2}) {
        const QString result = Import();
        EXPECT_EQ(result, HeaderOf(order) + ";" + HeaderOf(order));
    }
}

// Real host processes killed at several moments: the company database holds
// whole orders only, every order the shop marks as imported is there once,
// and the last run imports the rest.
TEST_F(OpenCartImportTest, AKilledImportLeavesWholeOrdersOnBothSides)
{
    ExtendForTaxCode();
    const int orders = 150;
    QString script;
    for (int i = 1; i <= orders; ++i) {
        script += OpenCartOrdineSql(i, 1, "customer_id, payment_person_id, payment_code", QString("0, 'CF%1', 'cod'").arg(i));
        for (int product : {40, 41, 42})
            script += ProductSql(i, product, "Articolo", QString("A%1").arg(product), 2, 3.5);
        // A total a euro off: every order is imported with a notice.
        script += QString("UPDATE `order` SET total = total + 1 WHERE order_id = %1;\n").arg(i);
    }
    shop.RunScript(script);
    auto marked = [&]() { return shop.Scalar("SELECT COUNT(*) FROM `order` WHERE order_status_id=2").toInt(); };
    KilledImportsThenOneWhole(orders, marked, [&]() {
        const auto headers = Rows("SELECT O.RIFNUMWEB, COUNT(R.NRIGA) FROM ORDC O LEFT JOIN RIGHEORDC R ON R.CODICEDOCUMENTO=O.ID"
                                  " GROUP BY O.ID, O.RIFNUMWEB");
        QSet<QString> numbers;
        for (const QStringList& row : headers) {
            EXPECT_EQ(row[1], "3") << "order " << row[0].toStdString() << " is incomplete";
            EXPECT_FALSE(numbers.contains(row[0])) << "order " << row[0].toStdString() << " imported twice";
            numbers.insert(row[0]);
        }
        // An order's notice is committed with it: a kill leaves none of an
        // order not imported, and none twice.
        QStringList told;
        for (const QStringList& row : Rows("SELECT OPERAZIONE FROM LOGERRORI WHERE OPERAZIONE LIKE '%il totale non corrisponde%'"))
            told << row.first().section("ordine web ", 1).section(':', 0, 0);
        std::sort(told.begin(), told.end());
        QStringList imported(numbers.cbegin(), numbers.cend());
        std::sort(imported.begin(), imported.end());
        EXPECT_EQ(told, imported);
        // The shop's tables are MyISAM: each write is final at once. An
        // order's state moves after its commit in the company, while the
        // next orders are written, so a kill leaves orders imported and not
        // yet marked: each is owed to the shop in the company, recorded in
        // its own commit, and the next run settles it. The lines follow
        // their moves: an order a kill left moved without its line is owed
        // too, and the next run writes the line.
        const int inShop = marked();
        EXPECT_LE(inShop, int(numbers.size()));
        QSet<QString> owed;
        for (const QStringList& row : Rows("SELECT ORDINE FROM ORDINIWEBDASEGNARE"))
            owed.insert(row.first());
        const QStringList markedOnes = shop.Scalar("SELECT GROUP_CONCAT(order_id) FROM `order` WHERE order_status_id=2").split(',');
        for (const QString& number : numbers)
            EXPECT_TRUE(owed.contains(number) || markedOnes.contains(number)) << "order " << number.toStdString() << " left unowed";
        const QString withoutLine = shop.Scalar("SELECT GROUP_CONCAT(order_id) FROM `order` o WHERE order_status_id=2 AND NOT EXISTS"
                                                " (SELECT 1 FROM order_history h WHERE h.order_id=o.order_id AND h.order_status_id=2)");
        for (const QString& number : withoutLine.split(',', Qt::SkipEmptyParts))
            EXPECT_TRUE(owed.contains(number)) << "order " << number.toStdString() << " moved without its line and not owed";
        return int(numbers.size());
    });
    EXPECT_EQ(marked(), orders);
    // A run that finds an order's line written by a killed one only moves it:
    // the customer is told once.
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM order_history").toInt(), orders);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI").toInt(), orders);
}

// The write-back gathers the orders queued within a moment of each other,
// and moves them at the moment's end by itself: nobody need wait for them,
// nor another order come. Those queued later move in the next gathering.
TEST_F(OpenCartImportTest, QueuedOrdersMoveWithoutTheRunWaitingForThem)
{
    for (int id = 1; id <= 4; ++id)
        Order(id, 1, "customer_id", "0");
    negozio::ScritturaNegozio scrittura(ShopDatabase::ConnectionString(shop.Name()), negozio::StatiOpenCart(), 1, 2, 1);
    auto moved = [&](const QString& expected) { return QTest::qWaitFor([&] { return States() == expected; }, 10000); };
    const QHash<QString, QDateTime> placed = Placed();
    scrittura.Accoda("1", placed["1"], false);
    scrittura.Accoda("2", placed["2"], false);
    EXPECT_TRUE(moved("1:2,2:2,3:1,4:1")) << States().toStdString();
    scrittura.Accoda("3", placed["3"], false);
    EXPECT_TRUE(moved("1:2,2:2,3:2,4:1")) << States().toStdString();
    // Each line follows its move.
    EXPECT_TRUE(scrittura.Esiti(true).isEmpty());
    EXPECT_EQ(History(), "1:2:1,2:2:1,3:2:1");
}

// The import runs ahead of the shop's write-back by a hundred orders at
// most: while the owner's admin holds the orders' history, the write-back
// waits, and so does the hundred-and-first order; once the shop lets go,
// every order moves.
TEST_F(OpenCartImportTest, TheImportRunsAheadOfAHeldWriteBackByAHundredOrdersAtMost)
{
    const int orders = 150;
    QString script;
    for (int id = 1; id <= orders; ++id)
        script += OpenCartOrdineSql(id, 1, "customer_id", "0");
    shop.RunScript(script);
    const QHash<QString, QDateTime> placed = Placed();
    ConnessioneTitolare owner(shop);
    owner.Esegui("LOCK TABLES order_history WRITE");
    std::atomic<int> queued = 0;
    {
        negozio::ScritturaNegozio scrittura(ShopDatabase::ConnectionString(shop.Name()), negozio::StatiOpenCart(), 1, 2, 1);
        std::thread import([&] {
            for (int id = 1; id <= orders; ++id) {
                scrittura.Accoda(QString::number(id), placed[QString::number(id)], false);
                ++queued;
            }
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return queued >= 100; }, 60000));
        EXPECT_EQ(queued.load(), 100);
        owner.Esegui("UNLOCK TABLES");
        import.join();
        EXPECT_TRUE(scrittura.Esiti(true).isEmpty());
    }
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM `order` WHERE order_status_id=2"), QString::number(orders));
}

// A shop whose write takes long (one far away) lets the import run ahead by
// the orders it commits in three writes, a thousand at most: after a write
// the owner's admin held for seconds, while the owner holds it again, the
// import, an order every millisecond, stops at the thousandth; once the
// shop lets go, every order moves.
TEST_F(OpenCartImportTest, AShopSlowToWriteLetsTheImportRunFurtherAheadUpToAThousandOrders)
{
    const int orders = 1100;
    QString script;
    for (int id = 1; id <= orders; ++id)
        script += OpenCartOrdineSql(id, 1, "customer_id", "0");
    shop.RunScript(script);
    const QHash<QString, QDateTime> placed = Placed();
    ConnessioneTitolare owner(shop);
    std::atomic<int> queued = 0;
    {
        negozio::ScritturaNegozio scrittura(ShopDatabase::ConnectionString(shop.Name()), negozio::StatiOpenCart(), 1, 2, 1);
        owner.Esegui("LOCK TABLES order_history WRITE");
        scrittura.Accoda("1", placed["1"], false);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        owner.Esegui("UNLOCK TABLES");
        ASSERT_TRUE(QTest::qWaitFor([&] { return States().startsWith("1:2,2:1"); }, 60000)) << States().left(20).toStdString();
        owner.Esegui("LOCK TABLES order_history WRITE");
        std::thread import([&] {
            for (int id = 2; id <= orders; ++id) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                scrittura.Accoda(QString::number(id), placed[QString::number(id)], false);
                ++queued;
            }
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return queued >= 1000; }, 60000)) << queued.load();
        EXPECT_EQ(queued.load(), 1000);
        owner.Esegui("UNLOCK TABLES");
        import.join();
        EXPECT_TRUE(scrittura.Esiti(true).isEmpty());
    }
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM `order` WHERE order_status_id=2"), QString::number(orders));
}

// An order the shop puts back into the import state with its date is the
// order already imported: only its state moves. A number that comes back with
// another date (a shop restored from a backup re-uses numbers) is not
// imported: the notice and the log name both dates and it keeps its state,
// until the operator imports it as a single order with REIMPORTA.
TEST_F(OpenCartImportTest, ANumberBackWithItsDateOnlyMovesAndWithAnotherDateWaitsForTheOperator)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Moka 3 tazze", "MOKA-3", 1, 30);
    }
    {
        ScriptedDialogs dialogs;
        ASSERT_NE(Import(), "");
    }
    ASSERT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "2");
    shop.RunScript("UPDATE `order` SET order_status_id=1, date_modified=NOW(), date_added=date_added + INTERVAL 1 DAY"
                   " WHERE order_id=1;\n"
                   "UPDATE `order` SET order_status_id=1, date_modified=NOW() WHERE order_id=2;");
    const QString shopDate = shop.Scalar("SELECT DATE_FORMAT(date_added, '%d/%m/%Y %H:%i:%s') FROM `order` WHERE order_id=1");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web con un numero già importato e un'altra data, non importati: 1 (1 importato con la"
                              " data ", MessageKind::Warning);
        EXPECT_EQ(Import(), "");
        ASSERT_EQ(dialogs.Shown().size(), 1);
        EXPECT_TRUE(dialogs.Shown().first().text.contains("nel negozio del " + shopDate)) << dialogs.Shown().first().text.toStdString();
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "2");
    EXPECT_EQ(States(), "1:1,2:2");
    const QString logged = Value("SELECT OPERAZIONE FROM LOGERRORI");
    EXPECT_TRUE(logged.contains("ordine web 1: numero dell´ordine web già importato con un´altra data")
        && logged.contains("nel negozio del " + shopDate)) << logged.toStdString();

    ScriptedDialogs dialogs;
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_GT(EseguiImportOrdineSingolo(buffer, 1, "ordini", "REIMPORTA", "1", shopDate), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=1"), "2");
    EXPECT_EQ(States(), "1:2,2:2");
}

// A company made before the record of changed dates still imports: each
// run tells the orders that came back with another date, and says once, in
// words, that the record is missing and what makes it; the engine's error on
// the missing table is never what the log reads.
TEST_F(OpenCartImportTest, ACompanyWithoutTheRecordOfChangedDatesIsToldOnceARunInWords)
{
    CompanyExec("DROP TABLE ORDINIWEBDATECAMBIATE");
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Moka 3 tazze", "MOKA-3", 1, 30);
    }
    {
        ScriptedDialogs dialogs;
        ASSERT_NE(Import(), "");
    }
    shop.RunScript("UPDATE `order` SET order_status_id=1, date_modified=NOW(), date_added=date_added + INTERVAL 1 DAY;");
    const QString mancante = "SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'data cambiata non registrata: manca la"
                             " tabella ORDINIWEBDATECAMBIATE, che l´aggiornamento dell´archivio crea (divirave-host upgradedb'";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web con un numero già importato e un'altra data, non importati: 2", MessageKind::Warning);
        EXPECT_EQ(Import(), "");
        EXPECT_EQ(Value(mancante), QString::number(run));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'già importato con un´altra data'"),
            QString::number(2 * run));
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'ORDINIWEBDATECAMBIATE' AND NOT OPERAZIONE"
                    " CONTAINING 'data cambiata non registrata: manca la tabella'"),
        "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'SQL' OR OPERAZIONE CONTAINING 'Table unknown'"
                    " OR OPERAZIONE CONTAINING 'Errore'"),
        "0");
    EXPECT_EQ(States(), "1:1,2:1");
}

// A company made before the sightings of the shops' default, or before
// their order (a table without ORDINE), or before the marks owed to the
// shops, still imports: each run says once, in words and of no order, what
// is missing and what makes it; the upgrade makes it, and the runs after it
// say nothing.
TEST_F(OpenCartImportTest, ACompanyWithoutTheShopsRecordsImportsAndIsToldOnceARunOfNoOrder)
{
    const QString prefix = "Importazione ordini web (OpenCart): ";
    const QString upgrade = ", che l'aggiornamento dell'archivio crea (divirave-host upgradedb <archivio>); fino ad allora ";
    const QString marks = "segno degli ordini importati nel negozio non registrato: manca la tabella ORDINIWEBDASEGNARE con la"
                          " colonna DATAWEB" + upgrade + "un ordine importato da un'importazione interrotta prima di segnarlo"
                          " nel negozio è segnato solo se il negozio lo tiene nello stato da importare";
    const struct {
        const char* name;
        QStringList ddl;
        QString told;
        QStringList made;
    } cases[] = {
        {"no sightings", {"DROP TABLE ORDINIWEBVALUTEVISTE"},
            "valuta predefinita del negozio non registrata: manca la tabella ORDINIWEBVALUTEVISTE con la colonna ORDINE"
                + upgrade + "la valuta degli ordini si legge solo dagli ordini del negozio e dalla sua impostazione",
            {"ORDINIWEBVALUTEVISTE", "ORDINIWEBVALUTEVISTE_ORDINE"}},
        {"sightings of an older version",
            {"DROP TRIGGER ORDINIWEBVALUTEVISTE_ORDINE", "ALTER TABLE ORDINIWEBVALUTEVISTE DROP ORDINE"},
            "valuta predefinita del negozio non registrata: manca la tabella ORDINIWEBVALUTEVISTE con la colonna ORDINE"
                + upgrade + "la valuta degli ordini si legge solo dagli ordini del negozio e dalla sua impostazione",
            {"ORDINIWEBVALUTEVISTE", "ORDINIWEBVALUTEVISTE_ORDINE"}},
        {"no marks owed", {"DROP TABLE ORDINIWEBDASEGNARE"}, marks, {"ORDINIWEBDASEGNARE"}},
        {"marks of an older version", {"ALTER TABLE ORDINIWEBDASEGNARE DROP DATAWEB"}, marks, {"ORDINIWEBDASEGNARE"}},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& ddl : c.ddl)
            CompanyExec(ddl);
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            ++id;
            Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
            Product(id, 40, "Moka 3 tazze", "MOKA-3", 1, 30);
            const qsizetype before = Rows("SELECT ID FROM LOGERRORI").size();
            if (run == 3) {
                Database db;
                db.SetDatabaseName(companyPath);
                db.Open();
                EXPECT_EQ(AggiornaArchivio(db).creati, c.made);
            }
            ScriptedDialogs dialogs;
            const QString result = Import();
            EXPECT_EQ(result, HeaderOf(id) + ";" + HeaderOf(id));
            QStringList logged;
            for (const QStringList& row : Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID").mid(before))
                logged << row.first();
            EXPECT_EQ(logged.join('\n'), run < 3 ? QString(prefix + c.told).replace('\'', QChar(0xB4)) : QString());
        }
    }
    EXPECT_EQ(States(), "1:2,2:2,3:2,4:2,5:2,6:2,7:2,8:2,9:2,10:2,11:2,12:2");
}

// A workstation still on the version before the sightings' order writes
// one without it after the upgrade, its clock an hour behind: numbered as
// it comes, it is read after the sighting before it.
TEST_F(OpenCartImportTest, ASightingOfTheVersionBeforeIsNumberedAsItComes)
{
    Order(1, 1, "customer_id, payment_company_id", "0, '00000000001'");
    Product(1, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    ScriptedDialogs dialogs;
    Import();
    CompanyExec("INSERT INTO ORDINIWEBVALUTEVISTE (LETTORE, ARCHIVIO, NEGOZIO, DATAORA, VALUTA, DAL, ULTIMOORDINE)"
                " SELECT LETTORE, ARCHIVIO, NEGOZIO, DATEADD(-1 HOUR TO DATAORA), 'USD', DAL, ULTIMOORDINE FROM"
                " ORDINIWEBVALUTEVISTE");
    EXPECT_EQ(Rows("SELECT VALUTA, ORDINE FROM ORDINIWEBVALUTEVISTE ORDER BY DATAORA"),
        QList<QStringList>({{"USD", "2"}, {"EUR", "1"}}));
}

// A shop keeps the wall clock of the moment an order was placed, with no
// zone (its server here keeps UTC). Under a zone with daylight saving, orders
// placed in the hour it skips in spring and in the hour it repeats in autumn
// are imported once each with the shop's time, in their turn; orders the shop
// puts back into the import state are then known by that time and only move.
TEST_F(OpenCartImportTest, OrdersPlacedWhileTheClockChangesComeInOnceWithTheShopsTime)
{
    const LocalZone rome("Europe/Rome");
    ASSERT_FALSE(QDateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid()) << "the zone has no daylight saving here";
    const QStringList placed {"2026-03-29 01:59:59", "2026-03-29 02:30:00", "2026-03-29 03:00:00", "2026-10-25 02:30:00",
        "2026-10-25 03:30:00"};
    QString script;
    QList<QStringList> held;
    QStringList moved;
    for (int id = 1; id <= placed.size(); ++id) {
        script += OpenCartOrdineSql(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id))
            + QString("UPDATE `order` SET date_added='%1' WHERE order_id=%2;\n").arg(placed[id - 1]).arg(id)
            + ProductSql(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
        held << QStringList {QString::number(id), placed[id - 1] + ".0000"};
        moved << QString("%1:2").arg(id);
    }
    shop.RunScript(script);
    const QString heldDates = "SELECT RIFNUMWEB, CAST(RIFDATAWEB AS VARCHAR(24)) FROM ORDC ORDER BY RIFNUMWEB";

    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "put back into the import state" : "first run");
        ScriptedDialogs dialogs;
        const QString result = Import();
        EXPECT_EQ(result, again ? QString() : HeaderOf(1) + ";" + HeaderOf(int(placed.size())));
        EXPECT_EQ(Rows(heldDates), held);
        EXPECT_EQ(States(), moved.join(','));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0") << Value("SELECT OPERAZIONE FROM LOGERRORI").toStdString();
        shop.RunScript("UPDATE `order` SET order_status_id=1, date_modified=NOW();");
    }
}

// What a scheduler reads from the exit status. An order of a number imported
// with another date waits in its state for the operator: every run says so
// and ends with 3, the log has it once. A single order the shop has not with
// that date, and settings naming what the shop does not have, are refused
// (1) with the reason: nothing is imported or moved.
TEST_F(OpenCartImportTest, RefusalsEndWithOneAndOrdersLeftWaitingWithThree)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Moka 3 tazze", "MOKA-3", 1, 30);
    }
    auto data = [this](const QString& espressione) {
        return shop.Scalar("SELECT DATE_FORMAT(" + espressione + ", '%d/%m/%Y %H:%i:%s') FROM `order` WHERE order_id=1");
    };
    const QString importata = data("date_added"), nuova = data("date_added + INTERVAL 1 DAY");
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QString attesa = "Ordini web con un numero già importato e un'altra data, non importati: 1 (1 importato con la data "
        + importata + " nel documento 00001 del " + importata.left(10) + " (cliente 1000), nel negozio del " + nuova + ")";
    const QString nessuna = "che il negozio non ha: nessun ordine importato o spostato";
    auto impostazione = [this](const char* chiave, const char* valore) { return [=, this] { Setting(chiave, valore); }; };
    EseguiNelHost({
        {"ordini importati", importa, 0, "", ""},
        {"un numero già importato con un'altra data", importa, 3, attesa,
            "ordine web 1: numero dell'ordine web già importato con un'altra data",
            [this] {
                shop.RunScript("UPDATE `order` SET order_status_id=1, date_modified=NOW(),"
                               " date_added=date_added + INTERVAL 1 DAY WHERE order_id=1;");
            }},
        {"lo stesso ordine ancora in attesa", importa, 3, attesa, ""},
        {"un ordine già importato", {"ImportOrdiniWebESingolo", "1", "2", data("(SELECT date_added FROM `order` WHERE order_id=2)")}, 0,
            "L'ordine web 2 del " + data("(SELECT date_added FROM `order` WHERE order_id=2)") + " è già stato importato", ""},
        {"un ordine già importato rimesso nello stato da importare",
            {"ImportOrdiniWebESingolo", "1", "2", data("(SELECT date_added FROM `order` WHERE order_id=2)")}, 0,
            "L'ordine web 2 del " + data("(SELECT date_added FROM `order` WHERE order_id=2)")
                + " è già stato importato: non viene importato di nuovo",
            "", [this] { shop.RunScript("UPDATE `order` SET order_status_id=1, date_modified=NOW() WHERE order_id=2;"); }},
        {"un numero che il negozio non ha", {"ImportOrdiniWebESingolo", "1", "99", nuova}, 1,
            "Ordine web 99 del " + nuova + " non trovato nel negozio tra gli ordini da importare: nessun ordine importato",
            "ordine web 99: Ordine web 99 del " + nuova + " non trovato"},
        {"REIMPORTA di un numero importato con un'altra data, fuori dallo stato da importare",
            {"ImportOrdiniWebESingolo", "1", "1", nuova, "REIMPORTA"}, 1,
            "Ordine web 1 del " + nuova + " non trovato nel negozio tra gli ordini da importare: nessun ordine importato",
            "ordine web 1: Ordine web 1 del " + nuova + " non trovato",
            [this] { shop.RunScript("UPDATE `order` SET order_status_id=2 WHERE order_id=1;"); },
            [this] { shop.RunScript("UPDATE `order` SET order_status_id=1 WHERE order_id=1;"); }},
        {"la data sbagliata di un ordine", {"ImportOrdiniWebESingolo", "1", "1", importata, "REIMPORTA"}, 1,
            "Ordine web 1 del " + importata + " non trovato nel negozio, dove l'ordine web 1 è del " + nuova,
            "Ordine web 1 del " + importata + " non trovato nel negozio, dove l'ordine web 1 è del " + nuova},
        {"una lingua che il negozio non ha", importa, 1, "le impostazioni Web indicano la lingua 3 (WPOCIDLINGUA), " + nessuna,
            "la lingua 3 (WPOCIDLINGUA)", impostazione("WPOCIDLINGUA", "3"), impostazione("WPOCIDLINGUA", "1")},
        {"uno stato da importare che il negozio non ha", importa, 1,
            "lo stato 7 degli ordini da importare (WPOCIDSTATO) nella lingua 1, " + nessuna, "(WPOCIDSTATO)",
            impostazione("WPOCIDSTATO", "7"), impostazione("WPOCIDSTATO", "1")},
        {"uno stato finale che il negozio non ha", importa, 1,
            "lo stato finale 99 (WPOCIDSTATOFINALE) nella lingua 1, " + nessuna, "(WPOCIDSTATOFINALE)",
            impostazione("WPOCIDSTATOFINALE", "99"), impostazione("WPOCIDSTATOFINALE", "2")},
    });
    EseguiNelHost(SenzaOggettiNecessari({importa}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "2");
    // The order put back was moved again, its history line not written twice.
    EXPECT_EQ(States(), "1:1,2:2");
    EXPECT_EQ(History(), "1:2:1,2:2:1");

    // The operator, who has found it a new order re-using the number, takes it in.
    EseguiNelHost({{"REIMPORTA con la data del negozio", {"ImportOrdiniWebESingolo", "1", "1", nuova, "REIMPORTA"}, 0, "",
        "(REIMPORTA)"}});
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=1"), "2");
    EXPECT_EQ(States(), "1:2,2:2");
}

// An order whose date a module of the shop rewrote after its import waits
// for the operator as a number re-used would: the notice says it may be
// either. The operator who finds it the same order says so with STESSO: the
// shop's date goes on the imported order, the order moves in the shop to the
// final state with its line, nothing is imported twice and no run names it
// again. STESSO is refused for a number never imported (nothing imported).
TEST_F(OpenCartImportTest, TheSameOrderWithADateTheShopChangedIsRecordedOnTheOperatorsWord)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Moka 3 tazze", "MOKA-3", 1, 30);
    }
    auto data = [this](int id, const QString& giorni) {
        return shop.Scalar(QString("SELECT DATE_FORMAT(date_added + INTERVAL %1 DAY, '%d/%m/%Y %H:%i:%s') FROM `order`"
                                   " WHERE order_id=%2")
                               .arg(giorni)
                               .arg(id));
    };
    const QString importata = data(1, "0"), nuova = data(1, "1");
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QStringList stesso {"ImportOrdiniWebESingolo", "1", "1", nuova, "STESSO"};
    EseguiNelHost({
        {"STESSO for a number never imported", {"ImportOrdiniWebESingolo", "1", "2", data(2, "0"), "STESSO"}, 1,
            "Ordine web 2 del " + data(2, "0") + " non registrato: nessun ordine importato con questo numero",
            "ordine web 2: scelta STESSO non eseguita per la data " + data(2, "0")},
        {"imported", importa, 0, "", ""},
        {"its date rewritten by a module of the shop", importa, 3,
            "Può essere lo stesso ordine con la data cambiata (da un modulo del negozio), o un ordine nuovo",
            "ordine web 1: numero dell'ordine web già importato con un'altra data",
            [this] { shop.RunScript("UPDATE `order` SET order_status_id=1, date_added=date_added + INTERVAL 1 DAY WHERE order_id=1;"); }},
        {"the operator's word", stesso, 0,
            "Ordine web 1: la data del negozio " + nuova + " è registrata sull'ordine importato con la data " + importata,
            "ordine web 1: stesso ordine importato con la data " + importata + ", che il negozio ha cambiato in " + nuova},
        {"named no more", importa, 0, "", ""},
        {"said again", stesso, 0, "", ""},
    });
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=1"), "1");
    EXPECT_EQ(States(), "1:2,2:2");
    EXPECT_EQ(History(), "1:2:1,2:2:1");
}

// An order that waits for the operator keeps every run at 3, naming it,
// until the operator enters it by hand and says so with the single-order
// import's choice MANO: the order is not imported, moves in the shop out of
// the import state with its line, and no run names it again. Another
// reader, which would import it, refuses the choice.
TEST_F(OpenCartImportTest, AnOrderTheOperatorEnteredByHandIsMarkedSoAndNamedNoMore)
{
    Order(1, 1, "customer_id, payment_company_id, currency_code, currency_value", "0, '00000000001', 'USD', 1");
    Product(1, 40, "Caffè", "CAFFE-1KG", 1, 30);
    const QString placed = shop.Scalar("SELECT DATE_FORMAT(date_added, '%d/%m/%Y %H:%i:%s') FROM `order` WHERE order_id=1");
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QStringList aMano {"ImportOrdiniWebESingolo", "1", "1", placed, "MANO"};
    const QString attesa = "Ordini web non importati, in attesa dell'operatore: 1 (1)";
    const QString segnato = "inserito a mano dall'operatore (importazione del singolo ordine, scelta MANO): non importato,"
                            " spostato nel negozio allo stato finale";
    EseguiNelHost({
        {"waits for the operator", importa, 3, attesa, "ordine web 1: non importato: ordine in USD al cambio 1"},
        {"named again", importa, 3, attesa, ""},
        {"another reader", aMano, 1, "la scelta MANO vale solo per i negozi OpenCart e PrestaShop",
            "la scelta MANO vale solo per i negozi OpenCart e PrestaShop", [this] { Setting("WEBMODOORDINI", "0"); },
            [this] { Setting("WEBMODOORDINI", "2"); }},
        {"entered by hand", aMano, 0, "Ordine web 1 inserito a mano", "ordine web 1: " + segnato},
        {"named no more", importa, 0, "", ""},
    });
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
    EXPECT_EQ(States(), "1:2");
    EXPECT_EQ(History(), "1:2:1");
}

// OpenCart 1.5.4 keeps no tax code; a shop extended for it keeps one on the
// order and one on the address. Both shapes import, the tax code read where
// the shop keeps it.
TEST_F(OpenCartImportTest, TheTaxCodeIsReadWhereTheShopKeepsItAndIsEmptyWhereItDoesNot)
{
    Account(8, "Luca", "Verdi", "luca@verdi.it", "02 555", "", "", "IT", "Via Po 1", "Milano", "20100", 105, 1);
    Order(1, 1, "customer_id", "8");
    Order(2, 1, "customer_id, lastname, firstname", "0, 'Neri', 'Anna'");
    ExtendForTaxCode();
    shop.RunScript("UPDATE address SET person_id='vrdlcu80a01f205x' WHERE address_id=8;");
    Order(3, 1, "customer_id", "8");
    Order(4, 1, "customer_id, lastname, firstname, payment_person_id", "0, 'Bruni', 'Ada', 'brnada80a41f205y'");
    for (int id : {1, 2, 3, 4})
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    // The stock shape first: the run reads the first two only.
    shop.RunScript("UPDATE `order` SET order_status_id=5 WHERE order_id>2;\n"
                   "ALTER TABLE `order` DROP payment_person_id;\nALTER TABLE address DROP person_id;");
    ScriptedDialogs dialogs;
    ASSERT_NE(Import(), "");
    ExtendForTaxCode();
    shop.RunScript("UPDATE address SET person_id='vrdlcu80a01f205x' WHERE address_id=8;\n"
                   "UPDATE `order` SET order_status_id=1, payment_person_id='brnada80a41f205y' WHERE order_id=4;\n"
                   "UPDATE `order` SET order_status_id=1 WHERE order_id=3;");
    ASSERT_NE(Import(), "");
    EXPECT_EQ(Rows("SELECT RAGSOC, CF FROM CLIENTI WHERE CODICE<'5000' ORDER BY CODICE"),
        QList<QStringList>({{"VERDI LUCA", "<null>"}, {"NERI ANNA", "<null>"}, {"VERDI LUCA", "VRDLCU80A01F205X"},
            {"BRUNI ADA", "BRNADA80A41F205Y"}}));
    EXPECT_EQ(States(), "1:2,2:2,3:2,4:2");
}

// A row the shop recorded no price for tells no rate: its rate is the
// percentage rate of the product's tax class where the customer pays, as the
// shop's own tax code finds it: a zone's geo zone or its whole country's
// ("All Zones"), never a fixed amount, among the rates of the order's
// customer group. A rate the company has no VAT code for, or no rate at
// all, keeps the default code and is told.
TEST_F(OpenCartImportTest, RatesAreThoseOfTheZoneOrOfItsWholeCountryAndOnlyPercentages)
{
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA) VALUES (19, 19)");
    shop.RunScript("INSERT INTO tax_rate (tax_rate_id, geo_zone_id, name, rate, type, date_added, date_modified)"
                   " VALUES (5, 10, 'IVA 5%', 5, 'P', NOW(), NOW());\n"
                   "INSERT INTO tax_rate_to_customer_group (tax_rate_id, customer_group_id) VALUES (5, 1);\n"
                   "INSERT INTO tax_rule (tax_class_id, tax_rate_id, based, priority) VALUES (11, 5, 'payment', 1);\n"
                   "INSERT INTO product (product_id, model, sku, upc, ean, jan, isbn, mpn, location, stock_status_id,"
                   " manufacturer_id, tax_class_id, date_available, weight, status, date_added, date_modified)"
                   " VALUES (44, 'LIBRO', '', '', '', '', '', '', '', 7, 0, 11, CURDATE(), 0, 1, NOW(), NOW());");
    const struct {
        int country, zone, product;
        const char* model;
        const char* code;
        int group;
    } cases[] = {
        {105, 1, 41, "MOKA-3", "22", 1},   // a 22 % rate and a fixed fee of the class
        {105, 2, 40, "CAFFE-1KG", "10", 1},
        {81, 4, 41, "MOKA-3", "19", 1},    // all of Germany
        {81, 3, 40, "CAFFE-1KG", "21", 1}, // no rate of the class there
        {105, 1, 44, "LIBRO", "21", 1},    // 5 %, no VAT code in the company
        {105, 1, 40, "CAFFE-1KG", "21", 2}, // a customer group without rates
    };
    int id = 0;
    QList<QStringList> expected;
    for (const auto& c : cases) {
        ++id;
        Order(id, 1, "customer_id, payment_company_id, payment_country_id, payment_zone_id, customer_group_id",
            QString("0, '0000000000%1', %2, %3, %4").arg(id % 10).arg(c.country).arg(c.zone).arg(c.group));
        Product(id, c.product, "Omaggio", c.model, 1, 0);
        expected.append({QString::number(id), c.code});
    }
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("ordine web 4: riga 1, articolo CAFFE-1KG: nessuna aliquota registrata dal negozio; riga con il"
                          " codice IVA 21\rordine web 5: riga 1, articolo LIBRO: aliquota 5 senza codice IVA nell'archivio"
                          " (CODIVA); riga con il codice IVA 21\rordine web 6: riga 1, articolo CAFFE-1KG: nessuna aliquota"
                          " registrata dal negozio; riga con il codice IVA 21", MessageKind::Warning);
    ASSERT_NE(Import(), "");
    EXPECT_EQ(Rows("SELECT O.RIFNUMWEB, R.CODIVA FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO ORDER BY O.RIFNUMWEB"),
        expected);
    EXPECT_EQ(Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY OPERAZIONE"),
        QList<QStringList>({{"Importazione ordini web (OpenCart), ordine web 4: riga 1, articolo CAFFE-1KG: nessuna aliquota"
                             " registrata dal negozio; riga con il codice IVA 21"},
            {"Importazione ordini web (OpenCart), ordine web 5: riga 1, articolo LIBRO: aliquota 5 senza codice IVA"
             " nell´archivio (CODIVA); riga con il codice IVA 21"},
            {"Importazione ordini web (OpenCart), ordine web 6: riga 1, articolo CAFFE-1KG: nessuna aliquota"
             " registrata dal negozio; riga con il codice IVA 21"}}));
}

// An order as the shop's checkout writes it: its rows with the unit tax
// charged on each, and its totals in the shop's order with the shop's
// values: discounts off the taxable amount spread over the products' rates
// (a coupon limited to one product on that product alone), charges with
// their tax, a tax line per rate, vouchers and store credit taken off the
// total after tax.
struct ShopLine {
    int product;
    const char* model;
    int quantity;
    double price, rate;
    double fixedTax = 0; // the fixed amounts of the product's tax class (an eco fee)
    const char* fee = "Contributo RAEE"; // their name
};
struct ShopOrder {
    QList<ShopLine> lines = {};
    QList<std::pair<const char*, double>> fees = {}; // shipping, handling, low_order_fee, taxed at feeRate
    double feeRate = 0;
    double coupon = 0, reward = 0, voucher = 0, credit = 0;
    int couponProduct = 0; // the product a coupon is limited to; 0: all
    QList<std::pair<const char*, const char*>> options = {}; // of the first line
    bool freeShipping = false; // a coupon of free shipping takes the shipping off
    // The name a rate had when the order was placed, its tax line's title,
    // where it is not the rate's name of today.
    QList<std::pair<double, const char*>> taxTitles = {};
};

// A tax line's title as the shop writes it: the name of the tax rate.
QString TaxTitle(double rate)
{
    return rate == 19 ? QString("MwSt 19%") : QString("IVA %1%").arg(rate);
}

QString ShopOpenCartOrdineSql(int id, const ShopOrder& o)
{
    QString sql;
    QMap<double, double> taxes;
    double subTotal = 0, couponBase = 0;
    QMap<QString, double> fixedTaxes;
    for (const ShopLine& line : o.lines) {
        subTotal += line.price * line.quantity;
        if (!o.couponProduct || o.couponProduct == line.product)
            couponBase += line.price * line.quantity;
    }
    for (const ShopLine& line : o.lines) {
        const double total = line.price * line.quantity;
        double discount = o.reward * total / subTotal;
        if (!o.couponProduct || o.couponProduct == line.product)
            discount += o.coupon * total / couponBase;
        taxes[line.rate] += (total - discount) * line.rate / 100;
        if (line.fixedTax)
            fixedTaxes[line.fee] += line.fixedTax * line.quantity;
        sql += QString("INSERT INTO order_product (order_id, product_id, name, model, quantity, price, total, tax, reward)"
                       " VALUES (%1, %2, 'Articolo', '%3', %4, %5, %6, %7, 0);\n")
                   .arg(id)
                   .arg(line.product)
                   .arg(line.model)
                   .arg(line.quantity)
                   .arg(QString::number(line.price, 'f', 4), QString::number(total, 'f', 4),
                       QString::number(line.price * line.rate / 100 + line.fixedTax, 'f', 4));
    }
    for (const auto& [name, value] : o.options)
        sql += QString("INSERT INTO order_option (order_id, order_product_id, product_option_id, product_option_value_id, name,"
                       " value, type) SELECT %1, MIN(order_product_id), 1, 1, '%2', '%3', 'select' FROM order_product"
                       " WHERE order_id = %1;\n")
                   .arg(id)
                   .arg(name, value);
    double fees = 0, freeShipping = 0;
    for (const auto& [code, value] : o.fees) {
        fees += value;
        if (o.freeShipping && QString(code) == "shipping")
            freeShipping = value;
        else
            taxes[o.feeRate] += value * o.feeRate / 100;
    }
    double tax = 0;
    for (double amount : taxes)
        tax += amount;
    for (double amount : fixedTaxes)
        tax += amount;
    const double coupon = o.coupon + freeShipping;
    const double total = subTotal + fees - coupon - o.reward + tax - o.voucher - o.credit;
    QList<std::tuple<QString, QString, double, int>> totals {{"sub_total", "Subtotale", subTotal, 1}};
    if (o.reward)
        totals.append({"reward", "Punti", -o.reward, 2});
    for (const auto& [code, value] : o.fees)
        totals.append({code, code, value, 3});
    if (coupon)
        totals.append({"coupon", "Buono sconto", -coupon, 4});
    QMap<double, QString> titles;
    for (const auto& [rate, title] : o.taxTitles)
        titles.insert(rate, title);
    for (auto rate = taxes.cbegin(); rate != taxes.cend(); ++rate)
        if (rate.value() > 0)
            totals.append({"tax", titles.value(rate.key(), TaxTitle(rate.key())), rate.value(), 5});
    for (auto fee = fixedTaxes.cbegin(); fee != fixedTaxes.cend(); ++fee)
        totals.append({"tax", fee.key(), fee.value(), 5});
    if (o.credit)
        totals.append({"credit", "Credito", -o.credit, 7});
    if (o.voucher)
        totals.append({"voucher", "Buono regalo", -o.voucher, 8});
    totals.append({"total", "Totale", total, 9});
    for (const auto& [code, title, value, sortOrder] : totals)
        sql += QString("INSERT INTO order_total (order_id, code, title, text, value, sort_order)"
                       " VALUES (%1, '%2', '%3', '', %4, %5);\n")
                   .arg(id)
                   .arg(code, title, QString::number(value, 'f', 4))
                   .arg(sortOrder);
    // The coupon the order used, as the shop redeems it.
    if (o.freeShipping)
        sql += QString("INSERT INTO coupon (coupon_id, name, code, type, discount, logged, shipping, total, date_start, date_end,"
                       " uses_total, uses_customer, status, date_added) VALUES (%1, 'Spedizione gratuita', 'SPED%1', 'F',"
                       " %2, 0, 1, 0, CURDATE(), CURDATE() + INTERVAL 1 MONTH, 100, '1', 1, NOW());\n"
                       "INSERT INTO coupon_history (coupon_id, order_id, customer_id, amount, date_added)"
                       " VALUES (%1, %1, 0, %3, NOW());\n")
                   .arg(id)
                   .arg(QString::number(o.coupon, 'f', 4), QString::number(-coupon, 'f', 4));
    return sql + QString("UPDATE `order` SET total = %1 WHERE order_id = %2;\n").arg(QString::number(total, 'f', 4)).arg(id);
}

// Each order's rows carry the VAT the shop charged on them; its discounts
// the split the shop made; its charges every fee the shop added; vouchers
// and store credit are paid after tax, a text row and a note; options reach
// the row, weights are in kilograms whatever the shop's class (here grams).
// No order is wrong and silent: each adds up, to the cent and rate by rate,
// to what the shop charged, or is told with the figure.
TEST_F(OpenCartImportTest, EachOrderAddsUpToWhatTheShopCharged)
{
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (300, 0, 'N.I. art. 7')");
    // A second code of 4 %; a class of 10 % with a fixed fee of 0.50 a piece.
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (404, 4, 'IVA 4% editoria')");
    // A rate named "IVA", 21 % until the shop re-rated it to 22 % under the same name.
    shop.RunScript("UPDATE setting SET value='2' WHERE `key`='config_weight_class_id';\n"
                   "INSERT INTO tax_rate (tax_rate_id, geo_zone_id, name, rate, type, date_added, date_modified)"
                   " VALUES (6, 10, 'IVA 4%', 4, 'P', NOW(), NOW()), (7, 10, 'Contributo CONAI', 0.5, 'F', NOW(), NOW()),"
                   " (8, 10, 'IVA', 22, 'P', NOW(), NOW());\n"
                   "INSERT INTO tax_rate_to_customer_group (tax_rate_id, customer_group_id) VALUES (7, 1);\n"
                   "INSERT INTO tax_rule (tax_class_id, tax_rate_id, based, priority) VALUES (10, 7, 'payment', 0);");
    const QString reRated = "IVA per aliquota non confrontata con quella del negozio: le righe dell'ordine hanno registrato"
                            " l'aliquota 21, che nessuna delle sue righe di imposta ha più nel negozio (oggi 'IVA' è 22)";
    const QString reRatedBeside = "IVA per aliquota non confrontata con quella del negozio: le righe dell'ordine hanno"
                                  " registrato l'aliquota 21, che nessuna delle sue righe di imposta ha più nel negozio"
                                  " (oggi 'IVA 10%' è 10, 'IVA' è 22)";
    const struct {
        const char* what;
        ShopOrder order;
        const char* columns;
        const char* values;
        QList<QStringList> rows; // article, amount, VAT code, note
        const char* weight;
        const char* charges; // SPESETRASPORTO, SPESEIMBALLO
        QString note;
        QString told = ""; // what the operator is told of the order
    } cases[] = {
        {"two rates and a coupon", {.lines = {{40, "CAFFE-1KG", 2, 12.5, 10}, {41, "MOKA-3", 1, 30, 22}}, .coupon = 10}, "", "",
            {{"CAFFE-1KG", "25", "10", "<null>"}, {"MOKA-3", "30", "22", "<null>"}, {"SCONTO", "-4,55", "10", "<null>"},
                {"SCONTO", "-5,45", "22", "<null>"}},
            "2,45", "0|0", "<null>"},
        {"a gift voucher", {.lines = {{40, "CAFFE-1KG", 2, 12.5, 10}}, .voucher = 5}, "", "",
            {{"CAFFE-1KG", "25", "10", "<null>"}, {"<null>", "<null>", "<null>", "<null>"}}, "2", "0|0",
            " - Pagato con buono regalo: 5,00"},
        {"reward points and store credit", {.lines = {{40, "CAFFE-1KG", 2, 12.5, 10}}, .reward = 2.5, .credit = 1}, "", "",
            {{"CAFFE-1KG", "25", "10", "<null>"}, {"SCONTO", "-2,5", "10", "<null>"}, {"<null>", "<null>", "<null>", "<null>"}},
            "2", "0|0", " - Pagato con credito del negozio: 1,00"},
        {"handling and low-order fee", {.lines = {{40, "CAFFE-1KG", 1, 12.5, 10}}, .fees = {{"handling", 2}, {"low_order_fee", 3}}, .feeRate = 10}, "", "",
            {{"CAFFE-1KG", "12,5", "10", "<null>"}}, "1", "0|5", "<null>"},
        {"taxed shipping", {.lines = {{41, "MOKA-3", 1, 30, 22}}, .fees = {{"shipping", 7.5}}, .feeRate = 22}, "", "",
            {{"MOKA-3", "30", "22", "<null>"}}, "0,45", "7,5|0", "<null>"},
        {"customer group without rate", {.lines = {{40, "CAFFE-1KG", 1, 12.5, 0}}}, "customer_group_id", "2",
            {{"CAFFE-1KG", "12,5", "300", "<null>"}}, "1", "0|0", "<null>"},
        {"payer abroad", {.lines = {{41, "MOKA-3", 1, 30, 0}}}, "payment_country, payment_country_id", "'Svizzera', 204",
            {{"MOKA-3", "30", "300", "<null>"}}, "0,45", "0|0", "<null>"},
        {"product deleted", {.lines = {{99, "VECCHIO", 1, 10, 22}}}, "", "", {{"VECCHIO", "10", "22", "<null>"}}, "<null>",
            "0|0", "<null>", "peso non noto (articolo VECCHIO non più nel catalogo del negozio): peso dell'ordine non scritto"},
        {"a deleted product beside another", {.lines = {{40, "CAFFE-1KG", 1, 12.5, 10}, {99, "VECCHIO", 2, 10, 22}}}, "", "",
            {{"CAFFE-1KG", "12,5", "10", "<null>"}, {"VECCHIO", "20", "22", "<null>"}}, "<null>", "0|0", "<null>",
            "peso non noto (articolo VECCHIO non più nel catalogo del negozio): peso dell'ordine non scritto"},
        {"options", {.lines = {{41, "MOKA-3", 1, 30, 22}}, .options = {{"Taglia", "L"}, {"Colore", "Blu"}}}, "", "",
            {{"MOKA-3", "30", "22", "Taglia: L, Colore: Blu"}}, "0,45", "0|0", "<null>"},
        {"grams", {.lines = {{45, "ZUCCHERO", 2, 1.5, 10}}}, "", "", {{"ZUCCHERO", "3", "10", "<null>"}}, "0,9", "0|0", "<null>"},
        {"a rate of two codes", {.lines = {{40, "CAFFE-1KG", 1, 10, 4}}}, "", "", {{"CAFFE-1KG", "10", "4", "<null>"}}, "1", "0|0",
            "<null>", "riga 1, articolo CAFFE-1KG: aliquota 4 con più codici IVA nell'archivio (CODIVA 4, 404); riga con il codice IVA 4,"
                      " come ogni riga di questa aliquota nell'importazione"},
        {"a fixed fee that makes 10 % look 22 %", {.lines = {{40, "CAFFE-1KG", 1, 4.1667, 10, 0.5, "Contributo CONAI"}}},
            "payment_country_id, payment_zone_id", "105, 1", {{"CAFFE-1KG", "4,17", "10", "<null>"}}, "1", "0|0",
            " - il totale non corrisponde a quello del negozio: 5,08 nel negozio, 4,59 nell'ordine (imponibile 4,17, IVA 0,42),"
            " differenza -0,49",
            "il totale non corrisponde a quello del negozio: 5,08 nel negozio, 4,59 nell'ordine (imponibile 4,17, IVA 0,42),"
            " differenza -0,49"},
        {"a free-shipping coupon", {.lines = {{40, "CAFFE-1KG", 2, 12.5, 10}}, .fees = {{"shipping", 5}}, .feeRate = 22,
            .coupon = 2.5, .freeShipping = true}, "", "",
            {{"CAFFE-1KG", "25", "10", "<null>"}, {"SCONTO", "-2,5", "10", "<null>"}}, "2", "0|0", "<null>"},
        {"shipping at another rate than the goods", {.lines = {{40, "CAFFE-1KG", 1, 12.5, 10}}, .fees = {{"shipping", 5}},
            .feeRate = 22}, "", "", {{"CAFFE-1KG", "12,5", "10", "<null>"}}, "1", "5|0",
            " - il totale non corrisponde a quello del negozio: 19,85 nel negozio, 19,25 nell'ordine (imponibile 17,50, IVA 1,75),"
            " differenza -0,60",
            "il totale non corrisponde a quello del negozio: 19,85 nel negozio, 19,25 nell'ordine (imponibile 17,50, IVA 1,75),"
            " differenza -0,60"},
        // An order placed before the re-rating recorded 21 % on its rows:
        // its line of the name compares in total only, and says so; one
        // placed after is compared by rate.
        {"a rate re-rated under its name, placed before", {.lines = {{41, "MOKA-3", 1, 10, 21}}, .taxTitles = {{21, "IVA"}}},
            "", "", {{"MOKA-3", "10", "21", "<null>"}}, "0,45", "0|0", " - " + reRated, reRated},
        {"a rate re-rated under its name, beside another rate",
            {.lines = {{40, "CAFFE-1KG", 1, 12.5, 10}, {41, "MOKA-3", 1, 10, 21}}, .taxTitles = {{21, "IVA"}}}, "", "",
            {{"CAFFE-1KG", "12,5", "10", "<null>"}, {"MOKA-3", "10", "21", "<null>"}}, "1,45", "0|0", " - " + reRatedBeside,
            reRatedBeside},
        {"a rate re-rated under its name, placed after", {.lines = {{41, "MOKA-3", 1, 10, 22}}, .taxTitles = {{22, "IVA"}}},
            "", "", {{"MOKA-3", "10", "22", "<null>"}}, "0,45", "0|0", "<null>"},
    };
    int id = 0;
    QString script;
    for (const auto& c : cases) {
        ++id;
        const QString columns = QString("payment_company_id") + (*c.columns ? ", " : "") + c.columns;
        const QString values = QString("'0000000000%1'").arg(id % 10) + (*c.values ? ", " : "") + c.values;
        script += OpenCartOrdineSql(id, 1, columns, values) + ShopOpenCartOrdineSql(id, c.order);
    }
    shop.RunScript(script);
    ScriptedDialogs dialogs;
    ExpectToldOrders(dialogs, cases, 1);
    ASSERT_NE(Import(), "");
    id = 0;
    for (const auto& c : cases) {
        ++id;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Rows(QString("SELECT R.CODICEARTICOLO, R.IMPORTO, R.CODIVA, R.NOTE FROM RIGHEORDC R JOIN ORDC O"
                               " ON O.ID=R.CODICEDOCUMENTO WHERE O.RIFNUMWEB=%1 ORDER BY R.NRIGA")
                           .arg(id)),
            c.rows);
        const QStringList charges = QString(c.charges).split('|');
        EXPECT_EQ(Rows(QString("SELECT PESO, SPESETRASPORTO, SPESEIMBALLO, NOTE FROM ORDC WHERE RIFNUMWEB=%1").arg(id)),
            QList<QStringList>({{c.weight, charges[0], charges[1], QString(c.note).replace('\'', "´")}}));
        EXPECT_EQ(ToldOf(id), c.told);
    }
    EXPECT_EQ(Value("SELECT LIST(DESCRIZIONE, '|') FROM RIGHEORDC WHERE CODICEARTICOLO IS NULL"),
        "Pagato con buono regalo: 5,00|Pagato con credito del negozio: 1,00");
}

// A fixed amount of a tax class (an eco fee) is in a row's unit tax only
// where the order was charged it, which the order shows by a tax line of the
// fee's name: a fee the classes took after the order leaves every row its
// rate, and a fee taken off a unit tax never makes a rate of what is left
// below nothing. An order charged a fee is told, as the company's order does
// not carry it.
TEST_F(OpenCartImportTest, AFeeComesOffTheUnitTaxOnlyWhereTheOrderWasChargedIt)
{
    // Today the eco fee is 3.20 on both classes and a second fee of 0.75 on
    // the 10 % one, the only fee of a third 10 % class; the shop has a 4 %
    // rate too.
    shop.RunScript("UPDATE tax_rate SET rate=3.2 WHERE tax_rate_id=4;\n"
                   "INSERT INTO tax_rate (tax_rate_id, geo_zone_id, name, rate, type, date_added, date_modified)"
                   " VALUES (6, 10, 'IVA 4%', 4, 'P', NOW(), NOW()), (7, 10, 'Contributo CONAI', 0.75, 'F', NOW(), NOW());\n"
                   "INSERT INTO tax_rate_to_customer_group (tax_rate_id, customer_group_id) VALUES (7, 1);\n"
                   "INSERT INTO tax_rule (tax_class_id, tax_rate_id, based, priority) VALUES (10, 4, 'payment', 0),"
                   " (10, 7, 'payment', 0), (12, 7, 'payment', 0), (12, 2, 'payment', 1);\n"
                   "INSERT INTO product (product_id, model, sku, upc, ean, jan, isbn, mpn, location, stock_status_id,"
                   " manufacturer_id, tax_class_id, date_available, weight, weight_class_id, status, date_added, date_modified)"
                   " VALUES (48, 'TE-100G', '', '', '', '', '', '', '', 7, 0, 12, CURDATE(), 0.1, 1, 1, NOW(), NOW());");
    struct Case {
        QString what;
        ShopOrder order;
        QString codes; // of the rows
        QString told;
    };
    QList<Case> cases {
        {"both classes took the fee after the order", {.lines = {{40, "CAFFE-1KG", 1, 10, 10}, {41, "MOKA-3", 1, 10, 22}}},
            "10,22", ""},
        {"one row, fees taken after", {.lines = {{40, "CAFFE-1KG", 2, 12.5, 10}}}, "10", ""},
        {"a fee taken after that leaves another rate", {.lines = {{48, "TE-100G", 2, 12.5, 10}}}, "10", ""},
        {"a fee charged, another taken after", {.lines = {{40, "CAFFE-1KG", 1, 4.1667, 10, 0.75, "Contributo CONAI"}}}, "10",
            "il totale non corrisponde a quello del negozio: 5,33 nel negozio, 4,59 nell'ordine (imponibile 4,17, IVA 0,42),"
            " differenza -0,74"},
        {"a fee charged on one class, taken by the other after",
            {.lines = {{41, "MOKA-3", 1, 30, 22, 3.2}, {40, "CAFFE-1KG", 1, 10, 10}}}, "22,10",
            "il totale non corrisponde a quello del negozio: 50,80 nel negozio, 47,60 nell'ordine (imponibile 40,00, IVA 7,60),"
            " differenza -3,20"},
    };
    // Orders of generated prices, quantities and rates, charged none of
    // today's fees: each row keeps the rate it was charged, and none is told.
    std::mt19937 generator(2);
    std::uniform_int_distribution<int> cents(50, 20000), quantity(1, 3), pick(0, 2), rows(1, 3);
    const double rates[] = {4, 10, 22};
    for (int order = 0; order < 12; ++order) {
        Case generated {QString("generated order %1").arg(order), {}, {}, {}};
        QStringList codes;
        for (int row = rows(generator); row > 0; --row) {
            const double rate = rates[pick(generator)];
            const bool coffee = pick(generator) > 0;
            generated.order.lines.append(
                {coffee ? 40 : 41, coffee ? "CAFFE-1KG" : "MOKA-3", quantity(generator), cents(generator) / 100.0, rate});
            codes << QString::number(rate);
        }
        generated.codes = codes.join(',');
        cases.append(generated);
    }
    QString script;
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        script += OpenCartOrdineSql(id, 1, "payment_company_id, payment_country_id, payment_zone_id",
                      QString("'0000000000%1', 105, 1").arg(id % 10))
            + ShopOpenCartOrdineSql(id, c.order);
    }
    shop.RunScript(script);
    ScriptedDialogs dialogs;
    ExpectToldOrders(dialogs, cases, 1);
    ASSERT_NE(Import(), "");
    id = 0;
    for (const Case& c : cases) {
        ++id;
        SCOPED_TRACE(c.what.toStdString());
        EXPECT_EQ(Value(QString("SELECT LIST(CODIVA) FROM (SELECT R.CODIVA FROM RIGHEORDC R JOIN ORDC O"
                                " ON O.ID=R.CODICEDOCUMENTO WHERE O.RIFNUMWEB=%1 ORDER BY R.NRIGA)")
                            .arg(id)),
            c.codes);
        EXPECT_EQ(ToldOf(id), c.told);
    }
}

// OpenCart lets two rates share a name, and its tax lines carry the name
// alone: such lines are compared with the VAT of all the rates of their name
// together, so that a right order tells nothing, and a record that differs
// names them all and why.
TEST_F(OpenCartImportTest, RatesOfOneNameAreComparedTogether)
{
    shop.RunScript("UPDATE tax_rate SET name='IVA' WHERE tax_rate_id IN (1, 2);\n"
                   "INSERT INTO tax_rate (tax_rate_id, geo_zone_id, name, rate, type, date_added, date_modified)"
                   " VALUES (6, 10, 'IVA 4%', 4, 'P', NOW(), NOW());");
    const ShopOrder orders[] = {
        {.lines = {{40, "CAFFE-1KG", 2, 12.5, 10}, {41, "MOKA-3", 1, 35, 22}}},
        {.lines = {{41, "MOKA-3", 1, 35, 22}}, .fees = {{"shipping", 5}}, .feeRate = 22},
        {.lines = {{40, "CAFFE-1KG", 2, 12.5, 10}, {41, "MOKA-3", 1, 35, 22}}, .coupon = 6},
        {.lines = {{40, "CAFFE-1KG", 1, 10, 10}, {41, "MOKA-3", 1, 10, 4}}},
    };
    QString script;
    int id = 0;
    for (const ShopOrder& order : orders) {
        ++id;
        script += OpenCartOrdineSql(id, 1, "payment_company_id, payment_country_id, payment_zone_id",
                      QString("'0000000000%1', 105, 1").arg(id))
            + ShopOpenCartOrdineSql(id, order);
    }
    // The last order's record of its VAT split otherwise than the company's.
    shop.RunScript(script + "UPDATE order_total SET title='IVA' WHERE code='tax' AND title IN ('IVA 10%', 'IVA 22%');\n"
                            "UPDATE order_total SET value=value + IF(title='IVA', 0.1, -0.1) WHERE order_id=4 AND code='tax';");
    const QString told = "l'IVA per aliquota non corrisponde a quella del negozio, pur con lo stesso totale: aliquota 4: 0,30"
                         " nel negozio, 0,40 nell'ordine; aliquote 10, 22 insieme (il negozio le chiama con lo stesso nome):"
                         " 1,10 nel negozio, 1,00 nell'ordine";
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web importati con avvisi: 1.\rordine web 4: " + told, MessageKind::Warning);
    ASSERT_NE(Import(), "");
    for (int order : {1, 2, 3})
        EXPECT_EQ(ToldOf(order), "");
    EXPECT_EQ(ToldOf(4), told);
    EXPECT_EQ(Rows("SELECT LIST(CODIVA) FROM (SELECT R.CODIVA FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO"
                   " ORDER BY O.RIFNUMWEB, R.NRIGA)"),
        QList<QStringList>({{"10,22,22,10,22,10,22,10,4"}}));
}

// The weight classes' units as shops spell them; a class without a unit or
// a value of its own is told in words.
TEST_F(OpenCartImportTest, WeightUnitsAreReadAsTheShopSpellsThem)
{
    shop.RunScript("UPDATE weight_class_description SET unit='Kg.' WHERE weight_class_id=1;\n"
                   "UPDATE weight_class_description SET unit='gr.' WHERE weight_class_id=2;\n"
                   "UPDATE weight_class_description SET unit='Lbs' WHERE weight_class_id=5;\n"
                   "INSERT INTO product (product_id, model, sku, upc, ean, jan, isbn, mpn, location, stock_status_id,"
                   " manufacturer_id, tax_class_id, date_available, weight, weight_class_id, status, date_added, date_modified)"
                   " VALUES (46, 'SACCO', '', '', '', '', '', '', '', 7, 0, 10, CURDATE(), 2, 5, 1, NOW(), NOW()),"
                   " (47, 'CASSA', '', '', '', '', '', '', '', 7, 0, 10, CURDATE(), 3, 8, 1, NOW(), NOW());");
    const ShopOrder orders[] = {
        {.lines = {{40, "CAFFE-1KG", 1, 12.5, 10}, {45, "ZUCCHERO", 2, 1.5, 10}, {46, "SACCO", 1, 5, 10}}},
        {.lines = {{40, "CAFFE-1KG", 1, 12.5, 10}, {47, "CASSA", 1, 5, 10}}},
    };
    QString script;
    int id = 0;
    for (const ShopOrder& order : orders) {
        ++id;
        script += OpenCartOrdineSql(id, 1, "payment_company_id", QString("'0000000000%1'").arg(id)) + ShopOpenCartOrdineSql(id, order);
    }
    shop.RunScript(script);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web importati con avvisi: 1.\rordine web 2: peso in un'unità che non si converte in chili"
                          " (classe di peso 8 senza unità): peso dell'ordine non scritto",
        MessageKind::Warning);
    ASSERT_NE(Import(), "");
    // Two pounds as the shop converts them, by the ratio of the classes' values.
    EXPECT_NEAR(Value("SELECT PESO FROM ORDC WHERE RIFNUMWEB=1").replace(',', '.').toDouble(), 1 + 0.9 + 2 / 2.2046, 0.0005);
    EXPECT_EQ(Value("SELECT PESO FROM ORDC WHERE RIFNUMWEB=2"), "<null>");
}

// An order whose company total is not what the shop charged is imported
// all the same, and told with both figures and the difference: in the
// notice, the log and its notes. Here a coupon the shop took off one product
// only, and an eco fee the shop adds to a row's tax as a fixed amount (the
// row keeps its VAT rate; the fee is no VAT).
TEST_F(OpenCartImportTest, AnOrderThatDoesNotAddUpIsImportedAndTold)
{
    const struct {
        ShopOrder order;
        const char* told;
        const char* codes; // of the rows
    } cases[] = {
        {{.lines = {{40, "CAFFE-1KG", 2, 12.5, 10}, {41, "MOKA-3", 1, 30, 22}}, .coupon = 10, .couponProduct = 41},
            "51,90 nel negozio, 52,45 nell'ordine (imponibile 45,00, IVA 7,45), differenza 0,55", "10,22,10,22"},
        {{.lines = {{41, "MOKA-3", 1, 30, 22, 2}}}, "38,60 nel negozio, 36,60 nell'ordine (imponibile 30,00, IVA 6,60),"
                                                    " differenza -2,00",
            "22"},
    };
    int id = 0;
    QString notice = "Ordini web importati con avvisi: 2.";
    QList<QStringList> logged, notes;
    for (const auto& c : cases) {
        ++id;
        shop.RunScript(OpenCartOrdineSql(id, 1, "payment_company_id, payment_country_id, payment_zone_id",
                           QString("'0000000000%1', 105, 1").arg(id))
            + ShopOpenCartOrdineSql(id, c.order));
        const QString told = QString("il totale non corrisponde a quello del negozio: ") + c.told;
        notice += QString("\rordine web %1: ").arg(id) + told;
        logged.append({QString("Importazione ordini web (OpenCart), ordine web %1: ").arg(id) + QString(told).replace('\'', "´")});
        notes.append({" - " + QString(told).replace('\'', "´"), c.codes});
    }
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(notice, MessageKind::Warning);
    ASSERT_NE(Import(), "");
    EXPECT_EQ(Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID"), logged);
    EXPECT_EQ(Rows("SELECT O.NOTE, (SELECT LIST(CODIVA) FROM (SELECT CODIVA FROM RIGHEORDC R WHERE R.CODICEDOCUMENTO=O.ID"
                   " ORDER BY R.NRIGA)) FROM ORDC O ORDER BY O.RIFNUMWEB"),
        notes);
    EXPECT_EQ(States(), "1:2,2:2");
}

// An order of an account the shop's admin has since deleted (the orders
// stay), or whose address is gone or is another customer's, takes its
// customer from the order, as a guest's.
TEST_F(OpenCartImportTest, AnOrderOfADeletedAccountOrOfAnotherCustomersAddressTakesItsCustomerFromTheOrder)
{
    Account(9, "Paolo", "Gialli", "paolo@gialli.it", "02 999", "", "", "IT", "Via Manzoni 2", "Milano", "20121", 105, 1);
    shop.RunScript("DELETE FROM address WHERE address_id=9;");
    // An account whose address is another customer's (an address book
    // entry the shop's admin moved): that customer's VAT number is not
    // the order's.
    Account(10, "Luca", "Verdi", "luca@verdi.it", "02 555", "Verdi Srl", "01234567890", "IT", "Via Po 1", "Torino", "10100", 105,
        2);
    Account(12, "Paolo", "Gialli", "paolo@gialli.it", "02 999", "", "", "IT", "Via Manzoni 2", "Milano", "20121", 105, 1);
    shop.RunScript("DELETE FROM address WHERE address_id=12;\nUPDATE customer SET address_id=10 WHERE customer_id=12;");
    const int accounts[] = {42, 9, 12};
    for (int id : {1, 2, 3}) {
        Order(id, 1, "customer_id, firstname, lastname, email, shipping_address_1, shipping_city, payment_company_id",
            QString("%1, 'Paolo', 'Gialli', 'paolo@gialli.it', 'Via Manzoni 2', 'Pavia', '0000000000%2'")
                .arg(accounts[id - 1])
                .arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    ScriptedDialogs dialogs;
    ASSERT_NE(Import(), "");
    const QStringList gialli {"GIALLI PAOLO", "Via Manzoni 2", "Pavia", "paolo@gialli.it"};
    EXPECT_EQ(Rows("SELECT c.RAGSOC, c.INDIRIZZO, c.CITTA, c.EMAIL FROM ORDC o JOIN CLIENTI c ON c.CODICE=o.CODICECLIENTE"
                   " ORDER BY o.RIFNUMWEB"),
        QList<QStringList>({gialli, gialli, gialli}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI WHERE PI='01234567890'"), "0");
}

// Orders of registered accounts among a guest's: each takes its customer
// from its own account's address, wherever it ships to, and the run reads
// the accounts with its orders, in one statement however many there are
// (the statements counted in the log of a server of the test's own).
TEST_F(OpenCartImportTest, EachOrderTakesItsOwnAccountReadWithTheRunsOrders)
{
    PrivateShopServer server;
    ShopDatabase own("opencart", {"opencart.sql"}, server.Address());
    WebSettings("2", own);
    Account(7, "Giulia", "Conti", "giulia@conti.it", "02 111", "", "", "IT", "Corso Buenos Aires 1", "Milano", "20124", 105, 1,
        &own);
    Account(8, "Luca", "Verdi", "luca@verdi.it", "02 555", "Verdi Srl", "01234567890", "IT", "Via Po 1", "Torino", "10100", 105,
        2, &own);
    const int accounts[] = {7, 0, 8, 7};
    for (int id = 1; id <= 4; ++id)
        own.RunScript(OpenCartOrdineSql(id, 1,
                          "customer_id, firstname, lastname, email, shipping_firstname, shipping_lastname, shipping_address_1,"
                          " shipping_city",
                          QString("%1, 'Anna', 'Neri', 'anna@neri.it', 'Anna', 'Neri', 'Via Dante %2', 'Pavia'")
                              .arg(accounts[id - 1])
                              .arg(id))
            + ProductSql(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5));
    own.RunScript("SET GLOBAL log_output='TABLE';\nSET GLOBAL general_log=1;");
    ScriptedDialogs dialogs;
    ASSERT_NE(Import(), "");
    own.RunScript("SET GLOBAL general_log=0;");
    const QStringList conti {"CONTI GIULIA", "Corso Buenos Aires 1", "Milano", "MI", "giulia@conti.it", "02 111", "<null>"};
    EXPECT_EQ(Rows("SELECT o.RIFNUMWEB, c.RAGSOC, c.INDIRIZZO, c.CITTA, c.PROVINCIA, c.EMAIL, c.TELEFONO1, c.PI FROM ORDC o"
                   " JOIN CLIENTI c ON c.CODICE=o.CODICECLIENTE ORDER BY o.RIFNUMWEB"),
        QList<QStringList>({QStringList {"1"} + conti,
            {"2", "NERI ANNA", "Via Dante 2", "Pavia", "<null>", "anna@neri.it", "<null>", "<null>"},
            {"3", "Verdi Srl", "Via Po 1", "Torino", "TO", "luca@verdi.it", "02 555", "01234567890"},
            QStringList {"4"} + conti}));
    EXPECT_EQ(own.Scalar("SELECT COUNT(*) FROM mysql.general_log WHERE command_type IN ('Query', 'Execute')"
                         " AND CONVERT(argument USING utf8mb4) REGEXP '(FROM|JOIN) customer '"),
        "1");
}

// OpenCart's tables are MyISAM: nothing written there can be undone. A
// write-back the shop refuses leaves the order imported in the company and
// told; the next run finds it there and only moves its state.
TEST_F(OpenCartImportTest, AWriteBackTheShopRefusesLeavesTheOrderImportedAndTheNextRunMovesIt)
{
    for (int id : {1, 2, 3}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    // Order 2's history line is refused, its state taken; order 3's state
    // is refused, and it gets no line: run after run.
    shop.RunScript("UPDATE `order` SET invoice_prefix='RIFIUTA' WHERE order_id=3;\n"
                   "ALTER TABLE order_history ADD CONSTRAINT rifiuta_2 CHECK (order_id <> 2);\n"
                   "ALTER TABLE `order` ADD CONSTRAINT rifiuta_3 CHECK (invoice_prefix <> 'RIFIUTA' OR order_status_id <> 2);");
    for (int run = 0; run < 2; ++run) {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web importati con avvisi: 2.\rordine web 2: importato, ma il segno dell'ordine nel negozio"
                              " non è completo; lo sarà alla prossima importazione: ", MessageKind::Warning);
        const QString result = Import();
        EXPECT_EQ(result, run == 0 ? HeaderOf(1) + ";" + HeaderOf(3) : QString());
        EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2,3");
        EXPECT_EQ(States(), "1:2,2:2,3:1");
        // The customer is told once of the line the shop took, and of no
        // state the order is not in.
        EXPECT_EQ(History(), "1:2:1");
    }
    EXPECT_TRUE(Value("SELECT OPERAZIONE FROM LOGERRORI").contains("ordine web 2: importato, ma il segno"));

    shop.RunScript("ALTER TABLE order_history DROP CONSTRAINT rifiuta_2;\nALTER TABLE `order` DROP CONSTRAINT rifiuta_3;");
    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2,3");
    EXPECT_EQ(States(), "1:2,2:2,3:2");
    EXPECT_EQ(History(), "1:2:1,2:2:1,3:2:1");
}

// Orders the shop puts back into the import state with their dates only
// move, two to a write-back: each gets the final line only where its last
// line is not already in the final state, whatever its partner's needs.
TEST_F(OpenCartImportTest, OrdersTakenAgainGetTheFinalLineOnlyWhereTheirLastIsAnother)
{
    for (int id = 1; id <= 5; ++id) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    {
        ScriptedDialogs dialogs;
        ASSERT_NE(Import(), "");
    }
    ASSERT_EQ(History(), "1:2:1,2:2:1,3:2:1,4:2:1,5:2:1");
    // Orders 2 and 5 put back by the shop's admin, with a line; the others
    // as a run stopped after their line would leave them.
    shop.RunScript("UPDATE `order` SET order_status_id=1, date_modified=NOW();\n"
                   "INSERT INTO order_history (order_id, order_status_id, notify, comment, date_added)"
                   " VALUES (2, 1, 0, '', NOW()), (5, 1, 0, '', NOW());");
    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "5");
    EXPECT_EQ(States(), "1:2,2:2,3:2,4:2,5:2");
    EXPECT_EQ(History(), "1:2:1,2:2:1,2:1:0,2:2:1,3:2:1,4:2:1,5:2:1,5:1:0,5:2:1");
}

// The shop's writes travel on a connection of their own: a shop whose user
// may hold no more connections than the reading takes refuses it. Each
// order is imported all the same and told unmarked, with its number; the
// next run with a connection to spare marks them.
TEST_F(OpenCartImportTest, AWriteBackConnectionTheShopRefusesLeavesEachOrderImportedAndTold)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    const QString user = ShopUserOfConnections(2);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web importati con avvisi: 2.\rordine web 1: importato, ma il segno dell'ordine nel negozio"
                              " non è completo; lo sarà alla prossima importazione: ", MessageKind::Warning);
        const QString result = Import();
        EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(2));
    }
    EXPECT_EQ(States(), "1:1,2:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI WHERE OPERAZIONE CONTAINING 'ordine web 2: importato, ma il segno'"), "1");

    Setting("USERDB", ShopDatabase::User());
    Setting("PWDDB", ShopDatabase::Password());
    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(States(), "1:2,2:2");
    EXPECT_EQ(History(), "1:2:1,2:2:1");
    shop.RunScript(QString("DROP USER '%1'@'127.0.0.1';").arg(user));
}

// A user that may hold one connection more than the reading takes gives it
// to the write-back: the orders are moved, and the states of the orders to
// come are read at each turn on the reading's own connection.
TEST_F(OpenCartImportTest, OneConnectionToSpareGoesToTheWriteBack)
{
    for (int id : {1, 2, 3}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    const QString user = ShopUserOfConnections(3);
    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(3));
    EXPECT_EQ(States(), "1:2,2:2,3:2");
    EXPECT_EQ(History(), "1:2:1,2:2:1,3:2:1");
    shop.RunScript(QString("DROP USER '%1'@'127.0.0.1';").arg(user));
}

// OpenCart does not use the record of imported orders: a company database
// made before the record, where another session holds the turn of a schema
// creation, imports at once.
TEST_F(OpenCartImportTest, ACreationTurnHeldElsewhereDoesNotStopTheImport)
{
    ExtendForTaxCode();
    for (const char* ddl : {"DROP TRIGGER ORDC_ORDINIWEB", "DROP TRIGGER CORRISP_ORDINIWEB", "DROP TABLE ORDINIWEBIMPORTATI",
             "DROP TABLE ORDINIWEBFALLITI", "DROP TABLE ORDINIWEBDATECAMBIATE"})
        CompanyExec(ddl);
    Order(1, 1, "customer_id, payment_person_id, payment_code", "0, 'CF1', 'cod'");
    Product(1, 40, "Moka 3 tazze", "MOKA-3", 1, 30);
    Database altra;
    altra.SetDatabaseName(companyPath);
    altra.Open();
    Transaction turno(&altra);
    turno.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    turno.StartTransaction();
    Query prenota(&altra, &turno);
    prenota.SetSQL("INSERT INTO TABX (CODICE, NOME) VALUES (-1, 'ORDINIWEBIMPORTATI')");
    prenota.ExecQuery();

    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(1));
    turno.Rollback();
}

// A company database made before the indexes of the customer lookups
// imports all the same, finding a customer whatever the case of its tax
// code; the upgrade step gives it the indexes.
TEST_F(OpenCartImportTest, ADatabaseWithoutTheLookupIndexesImportsAndGetsThemFromTheUpgrade)
{
    ExtendForTaxCode();
    const QStringList indici {"CLIENTI_PI_MAIUSCOLO", "CLIENTI_PIESTERA_MAIUSCOLO", "CLIENTI_CF_MAIUSCOLO"};
    for (const QString& indice : indici)
        CompanyExec("DROP INDEX " + indice);
    const char* const codiciFiscali[] = {"'rssmra80a01f205x'", "'RSSMRA80A01F205X'"};
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_person_id, payment_code", QString("0, %1, 'cod'").arg(codiciFiscali[id - 1]));
        Product(id, 40, "Moka 3 tazze", "MOKA-3", 1, 30);
    }
    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(2));
    EXPECT_EQ(Value("SELECT COUNT(DISTINCT CODICECLIENTE) FROM ORDC"), "1");

    Database db;
    db.SetDatabaseName(companyPath);
    db.Open();
    EXPECT_EQ(AggiornaArchivio(db).creati, indici);
    EXPECT_EQ(OggettiArchivioMancanti(db), QStringList());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME='CLIENTI' AND RDB$EXPRESSION_SOURCE IS NOT NULL"
                    " AND RDB$INDEX_NAME IN ('" + indici.join("', '") + "')"),
        "3");
}

// The owner cancels the next orders while the run is busy with an earlier
// one (the run waits for the coupons of order 2, whose table the owner's
// admin holds): the run takes each order only if it still stands in the
// import state at its turn, so orders 3 and 4 are not imported, though the
// run reads ahead the states of the orders to come, and keep their
// cancellation, told with both states; the others are moved as the shop's
// own order code moves them, their last change dated.
TEST_F(OpenCartImportTest, AnOrderTheOwnerCancelsDuringTheRunIsNotImportedAndStaysCancelled)
{
    shop.RunScript("INSERT INTO order_status (order_status_id, language_id, name) VALUES (7, 1, 'Annullato');");
    Account(7, "Giulia", "Conti", "giulia@conti.it", "02 111", "", "", "IT", "Corso Buenos Aires 1", "Milano", "20124", 105, 1);
    for (int id = 1; id <= 4; ++id) {
        Order(id, 1, "customer_id, payment_company_id", QString("%1, '0000000000%2'").arg(id == 2 ? 7 : 0).arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    shop.RunScript(BuonoSql(2) + "\nUPDATE `order` SET date_modified = NOW() - INTERVAL 1 HOUR;");
    const QString cancellato = "il negozio lo ha spostato dallo stato 1 (In attesa) allo stato 7 (Annullato) durante"
                               " l'importazione";
    {
        TitolareNegozio titolare(shop, {"LOCK TABLES coupon_history WRITE"}, "SELECT MAX(c.shipping)", [](qint64) {
            return QStringList {"UPDATE `order` SET order_status_id=7, date_modified=NOW() WHERE order_id IN (3, 4)",
                "INSERT INTO order_history (order_id, order_status_id, notify, comment, date_added) VALUES (3, 7, 0, '',"
                " NOW()), (4, 7, 0, '', NOW())"};
        }, {"UNLOCK TABLES"});
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati perché il negozio li ha tolti dallo stato da importare durante"
                              " l'importazione: 2.\rordine web 3: " + cancellato + "\rordine web 4: " + cancellato,
            MessageKind::Warning);
        const QString result = Import();
        EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(2));
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2");
    EXPECT_EQ(States(), "1:2,2:2,3:7,4:7");
    EXPECT_EQ(History(), "1:2:1,2:2:1,3:7:0,4:7:0");
    EXPECT_EQ(ToldOf(3), "non importato: " + cancellato);
    EXPECT_EQ(ToldOf(4), "non importato: " + cancellato);
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM `order` WHERE order_status_id=2 AND date_modified > NOW() - INTERVAL 10 MINUTE"),
        "2");

    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(States(), "1:2,2:2,3:7,4:7");
}
// The owner cancels order 1 between its move and its line (the shop's
// history held by his admin): the order keeps his cancellation, and the
// customer's history no line of a state it left.
TEST_F(OpenCartImportTest, AnOrderCancelledBetweenItsMoveAndItsLineKeepsItsCancellationAndNoLineOfOurs)
{
    shop.RunScript("INSERT INTO order_status (order_status_id, language_id, name) VALUES (7, 1, 'Annullato');");
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    {
        TitolareNegozio titolare(shop, {"LOCK TABLES order_history WRITE"}, "LOCK TABLES `order`", [](qint64) {
            return QStringList {"UPDATE `order` SET order_status_id=7, date_modified=NOW() WHERE order_id=1"};
        }, {"INSERT INTO order_history (order_id, order_status_id, notify, comment, date_added) VALUES (1, 7, 0, '', NOW())",
                "UNLOCK TABLES"});
        ScriptedDialogs dialogs;
        const QString result = Import();
        EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(2));
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(States(), "1:7,2:2");
    EXPECT_EQ(History(), "1:7:0,2:2:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0");
}

// A run killed outright (a crash, a power cut, SIGKILL) after its orders'
// commits and before the shop's write-back leaves them owed to the shop in
// the company. The owner cancels one meanwhile, taking it out of the import
// state where no run reads orders: the next run settles every mark owed,
// moving the others only from the import state, and names the cancelled
// one with both states, once.
TEST_F(OpenCartImportTest, AnOrderAKilledRunLeftUnmarkedAndTheOwnerCancelledIsNamedByTheNextRun)
{
    shop.RunScript("INSERT INTO order_status (order_status_id, language_id, name) VALUES (7, 1, 'Annullato');");
    for (int id : {1, 2, 3}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    ImportazioneUccisaPrimaDelSegno(shop, "order", 3);
    EXPECT_EQ(States(), "1:1,2:1,3:1");
    EXPECT_EQ(Rows("SELECT ORDINE FROM ORDINIWEBDASEGNARE ORDER BY ORDINE"), QList<QStringList>({{"1"}, {"2"}, {"3"}}));
    shop.RunScript("UPDATE `order` SET order_status_id=7, date_modified=NOW() WHERE order_id=2;\n"
                   "INSERT INTO order_history (order_id, order_status_id, notify, comment, date_added) VALUES (2, 7, 0, '',"
                   " NOW());");
    const QString told = "importato da un'importazione precedente e non ancora segnato nel negozio, ma intanto il negozio"
                         " lo ha spostato allo stato 7 (Annullato), che resta: controllare l'ordine importato";
    EseguiNelHost({{"the next run", {"ImportOrdiniWebE", "1"}, 0, "ordine web 2: " + told, "ordine web 2: " + told},
        {"a run after it", {"ImportOrdiniWebE", "1"}, 0, {}, QString()}});
    EXPECT_EQ(States(), "1:2,2:7,3:2");
    EXPECT_EQ(History(), "1:2:1,2:7:0,3:2:1");
    EXPECT_EQ(ToldOf(2), told);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "3");
}

// A number the shop re-uses while the company owes a mark for it: after a
// kill, after a right granted, after a kill under an older version whose
// marks kept no date (the company's own orders of the number stand for it).
class OpenCartNumeroRiusatoTest : public OpenCartImportTest, public testing::WithParamInterface<Interruzione> {};

TEST_P(OpenCartNumeroRiusatoTest, TheNewOrderOfANumberStillOwedIsLeftToTheOperator)
{
    for (int id : {1, 2, 3}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    NumeroRiusatoDopo(shop, {"`order`", "order_id", "date_added", "order_status_id", "order_history", "order_status_id", {1, 2, 3}, 2}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(, OpenCartNumeroRiusatoTest,
    testing::Values(Interruzione::Uccisa, Interruzione::PermessoConcesso, Interruzione::UccisaVersionePrecedente),
    NomeInterruzione);

// The owner's lines, as his admin writes them ("Notify" ticked, no
// comment: the look of the module's own), after a run killed before it
// moved any order, after one killed between the orders' moves and their
// lines, and after a user refused the right to move them, granted later:
// the owner ships order 1 and then moves it to the final state, ships order
// 3 twice, leaves order 2. The next runs keep every line of the shop's,
// give order 2 alone a line of the module's, and tell order 3 with the
// state the owner left it in.
class OpenCartRigheDelTitolareTest : public OpenCartImportTest, public testing::WithParamInterface<Passo> {};

TEST_P(OpenCartRigheDelTitolareTest, EveryLineOfTheOwnersStaysAndOnlyAMoveWithoutItsLineGetsOne)
{
    shop.RunScript("INSERT INTO order_status (order_status_id, language_id, name) VALUES (3, 1, 'Spedito');");
    for (int id : {1, 2, 3}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
        // The checkout's own line, in the import state.
        shop.RunScript(QString("INSERT INTO order_history (order_id, order_status_id, notify, comment, date_added) VALUES"
                               " (%1, 1, 1, '', NOW());")
                           .arg(id));
    }
    auto admin = [](int order, int state) {
        return QString("UPDATE `order` SET order_status_id=%2, date_modified=NOW() WHERE order_id=%1;\n"
                       "INSERT INTO order_history SET order_id=%1, order_status_id=%2, notify=1, comment='',"
                       " date_added=NOW();\n")
            .arg(order)
            .arg(state);
    };
    RigheDelTitolareDopo(shop,
        {"order", "order_history", "LOCK TABLES `order`",
            "SELECT GROUP_CONCAT(order_id, ':', order_status_id, ':', notify, ':', comment ORDER BY order_history_id)"
            " FROM order_history",
            "SELECT GROUP_CONCAT(order_id, ':', order_status_id ORDER BY order_id) FROM `order`",
            admin(1, 3) + admin(1, 2) + admin(3, 3) + admin(3, 3),
            "ordine web 3: importato da un'importazione precedente e non ancora segnato nel negozio, ma intanto il negozio"
            " lo ha spostato allo stato 3 (Spedito), che resta: controllare l'ordine importato",
            "1:2,2:2,3:3", "2:2:1:"},
        GetParam());
}

INSTANTIATE_TEST_SUITE_P(, OpenCartRigheDelTitolareTest,
    testing::Values(Passo::PrimaDelloStato, Passo::TraStatoERiga, Passo::PermessoConcesso), NomePasso);

// The owner's admin gives number 1 to another customer's order while the
// write-back of the run that imported it waits (its connection dropped
// between the move and the line, so that it writes again as one taken
// again): the new order is neither moved nor given a line, and is named,
// the run ending with work left; the run after leaves it to the operator.
TEST_F(OpenCartImportTest, ANumberReusedWhileItsWriteBackWaitsIsNeitherMovedNorSilent)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
        shop.RunScript(QString("INSERT INTO order_history (order_id, order_status_id, notify, comment, date_added) VALUES"
                               " (%1, 1, 1, '', NOW());")
                           .arg(id));
    }
    auto data = [this](const char* giorni) {
        return shop.Scalar(QString("SELECT DATE_FORMAT(date_added + INTERVAL %1 DAY, '%d/%m/%Y %H:%i:%s') FROM `order`"
                                   " WHERE order_id=1")
                               .arg(giorni));
    };
    const QString importata = data("0"), nuova = data("1");
    const QString told = "ordine web 1: importato, ma prima di segnarlo nel negozio l'ordine web di questo numero è diventato del "
        + nuova + " (lo stesso ordine, la cui data un modulo del negozio ha cambiato, o un ordine nuovo a cui il negozio ha"
                  " dato il numero): resta nel suo stato e non è segnato: confrontare cliente, totale e righe dell'ordine"
                  " importato con quelli dell'ordine nel negozio";
    const QStringList importa {"ImportOrdiniWebE", "1"};
    {
        TitolareNegozio titolare(shop, {"LOCK TABLES order_history WRITE"}, "LOCK TABLES `order`",
            [](qint64 connessione) {
                return QStringList {QString("KILL CONNECTION %1").arg(connessione),
                    "UPDATE `order` SET order_status_id=1, date_added=date_added + INTERVAL 1 DAY, date_modified=NOW()"
                    " WHERE order_id=1"};
            },
            {"UNLOCK TABLES"});
        EseguiNelHost({{"the run", importa, 3, told, told}});
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    const QString attende = "non importati: 1 (1 importato con la data " + importata + NelDocumento("1") + ", nel negozio del " + nuova + ")";
    EseguiNelHost({{"a run after it", importa, 3, attende}});
    EXPECT_EQ(States(), "1:1,2:2");
    EXPECT_EQ(History(), "1:1:1,2:1:1,2:2:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
}

// The operator's MANO killed before the order's move, or between its move
// and its line, tells nothing. Killed before, the choice repeated moves the
// order with one line, queued twice in one write-back (the mark owed and
// the choice), and tells it once; a plain run instead moves it as owed,
// never imports it, and tells it as the choice would. Killed between, the
// next run gives the order its line and tells it moved. An order the shop
// keeps without a date, which the operator enters with a date of his own,
// is completed all the same, never named with a date of nothing.
TEST_F(OpenCartImportTest, AnOrderEnteredByHandAndKilledGetsItsMoveAndOneLine)
{
    Order(1, 1, "customer_id, payment_company_id", "0, '00000000001'");
    Product(1, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    const QString placed = shop.Scalar("SELECT DATE_FORMAT(date_added, '%d/%m/%Y %H:%i:%s') FROM `order` WHERE order_id=1");
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QString told = "ordine web 1: inserito a mano dall'operatore (importazione del singolo ordine, scelta MANO): non"
                         " importato, spostato nel negozio allo stato finale";
    const struct {
        const char* name;
        bool withoutDate;
        const char *held, *waiting, *state;
        bool again; // the choice repeated, not a plain run
    } cases[] = {
        {"before the move, the choice again", false, "`order` READ", "UPDATE `order`", "1:1", true},
        {"before the move, a plain run", true, "`order` READ", "UPDATE `order`", "1:1", false},
        {"between the move and the line", false, "order_history WRITE", "LOCK TABLES `order`", "1:2", false},
        {"between the move and the line, without a date", true, "order_history WRITE", "LOCK TABLES `order`", "1:2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shop.RunScript(QString("SET SESSION sql_mode='';\nUPDATE `order` SET order_status_id=1, date_added=%1 WHERE"
                               " order_id=1;\nDELETE FROM order_history;")
                           .arg(c.withoutDate ? "'0000-00-00 00:00:00'" : "date_added"));
        const QStringList aMano {"ImportOrdiniWebESingolo", "1", "1", c.withoutDate ? "18/12/2026 10:00:00" : placed, "MANO"};
        ImportazioneUccisaMentreAttende(shop, c.held, c.waiting, 0, aMano);
        EXPECT_EQ(States(), c.state);
        EXPECT_EQ(History(), "");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0");
        EseguiNelHost({c.again ? EsecuzioneHost {"entered by hand again", aMano, 0, "Ordine web 1 inserito a mano", told}
                               : EsecuzioneHost {"the next run", importa, 0, "", told},
            {"a run after it", importa, 0, "", ""}});
        EXPECT_EQ(States(), "1:2");
        EXPECT_EQ(History(), "1:2:1");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "1") << qPrintable(Value("SELECT LIST(OPERAZIONE, '|') FROM LOGERRORI"));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
        ExecuteOn(companyArchivio, "DELETE FROM LOGERRORI");
    }
}

// An order imported before that the shop puts back into the import state,
// with its date or with one a module of the shop rewrote (which the
// operator's STESSO records): the run only moves it. Killed between its
// move and its line, the next run gives it its line, once.
TEST_F(OpenCartImportTest, AnOrderOnlyMovedAndKilledBeforeItsLineGetsItFromTheNextRun)
{
    Order(1, 1, "customer_id, payment_company_id", "0, '00000000001'");
    Product(1, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    DittaSulServer();
    const QStringList importa {"ImportOrdiniWebE", "1"};
    EseguiNelHost({{"imported", importa, 0, "", ""}});
    ASSERT_EQ(History(), "1:2:1");
    for (const bool altraData : {false, true}) {
        SCOPED_TRACE(altraData ? "STESSO" : "the same date");
        shop.RunScript(QString("UPDATE `order` SET order_status_id=1%1 WHERE order_id=1;\nDELETE FROM order_history;")
                           .arg(altraData ? ", date_added=date_added + INTERVAL 1 DAY" : ""));
        const QString data = shop.Scalar("SELECT DATE_FORMAT(date_added, '%d/%m/%Y %H:%i:%s') FROM `order` WHERE order_id=1");
        ImportazioneUccisaMentreAttende(shop, "order_history WRITE", "LOCK TABLES `order`", 1,
            altraData ? QStringList {"ImportOrdiniWebESingolo", "1", "1", data, "STESSO"} : importa);
        EXPECT_EQ(States(), "1:2");
        EXPECT_EQ(History(), "");
        ExecuteOn(companyArchivio, "DELETE FROM LOGERRORI");
        EseguiNelHost({{"the next run", importa, 0, "", std::nullopt}, {"a run after it", importa, 0, "", ""}});
        EXPECT_EQ(States(), "1:2");
        EXPECT_EQ(History(), "1:2:1");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "1");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
    }
}

// An order the shop keeps without a date ('0000-00-00 00:00:00', written by
// a server outside strict mode) fails alone in every run, until the
// operator enters it by hand and says so with MANO and a date of his own:
// on this strict server, the order moves out of the import state by its
// number and the state read, with one line, told as the shop holds it, and
// the runs after it name it no more.
TEST_F(OpenCartImportTest, AnOrderWithoutADateEnteredByHandIsMovedAndNamedNoMore)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    shop.RunScript("SET SESSION sql_mode='';\nUPDATE `order` SET date_added='0000-00-00 00:00:00' WHERE order_id=1;");
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QString segnato = "ordine web 1: inserito a mano dall'operatore (importazione del singolo ordine, scelta MANO):"
                            " non importato, spostato nel negozio allo stato finale";
    EseguiNelHost({
        {"refused", importa, 3, "Ordini web non importati: 1 (1)",
            "ordine web 1: non importato: il negozio non ha una data valida"},
        {"entered by hand", {"ImportOrdiniWebESingolo", "1", "1", "18/12/2026 10:00:00", "MANO"}, 0,
            "Ordine web 1 inserito a mano", segnato},
        {"named no more", importa, 0, "", ""},
    });
    EXPECT_EQ(States(), "1:2,2:2");
    EXPECT_EQ(History(), "1:2:1,2:2:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM ORDC"), "2");
}

// The write-back moves an order the shop keeps without a date by its
// number and the state read, beside one it gives a date, each with its
// line, whatever the session's mode: outside strict mode, the server's own
// (strict) and the strictest.
TEST_F(OpenCartImportTest, TheWriteBackMovesAnOrderWithoutADateInEveryMode)
{
    for (int id : {1, 2})
        Order(id, 1, "customer_id", "0");
    const struct {
        const char *name, *mode;
    } cases[] = {{"outside strict mode", "''"}, {"the server's own", nullptr}, {"traditional", "'TRADITIONAL'"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shop.RunScript("SET SESSION sql_mode='';\nUPDATE `order` SET order_status_id=1;\n"
                       "UPDATE `order` SET date_added='0000-00-00 00:00:00' WHERE order_id=1;\nDELETE FROM order_history;");
        QString connessione = ShopDatabase::ConnectionString(shop.Name());
        if (c.mode)
            connessione += QString("INITSTMT=SET SESSION sql_mode=%1;").arg(c.mode);
        {
            negozio::ScritturaNegozio scrittura(connessione, negozio::StatiOpenCart(), 1, 2, 1);
            scrittura.Accoda("1", QDateTime(), true);
            scrittura.Accoda("2", Placed()["2"], false);
            const auto esiti = scrittura.Esiti(true);
            EXPECT_TRUE(esiti.isEmpty()) << qPrintable(esiti.isEmpty() ? QString() : esiti.first().errore);
        }
        EXPECT_EQ(States(), "1:2,2:2");
        EXPECT_EQ(History(), "1:2:1,2:2:1");
    }
}

// The owner cancels an order the operator entered by hand before its
// write-back is through (its connection dropped, so that it writes again):
// the operator is told the owner's state, never that the order moved to
// the final state.
TEST_F(OpenCartImportTest, AnOrderEnteredByHandThatTheOwnerCancelsIsNotToldMoved)
{
    shop.RunScript("INSERT INTO order_status (order_status_id, language_id, name) VALUES (7, 1, 'Annullato');");
    Order(1, 1, "customer_id, payment_company_id", "0, '00000000001'");
    Product(1, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    const QString placed = shop.Scalar("SELECT DATE_FORMAT(date_added, '%d/%m/%Y %H:%i:%s') FROM `order` WHERE order_id=1");
    const QString told = "inserito a mano, ma il negozio lo ha spostato allo stato 7 (Annullato), che resta";
    {
        TitolareNegozio titolare(shop, {"LOCK TABLES order_history WRITE"}, "LOCK TABLES `order`",
            [](qint64 connessione) {
                return QStringList {QString("KILL CONNECTION %1").arg(connessione),
                    "UPDATE `order` SET order_status_id=7, date_modified=NOW() WHERE order_id=1"};
            },
            {"INSERT INTO order_history (order_id, order_status_id, notify, comment, date_added) VALUES (1, 7, 0, '', NOW())",
                "UNLOCK TABLES"});
        EseguiNelHost({{"entered by hand", {"ImportOrdiniWebESingolo", "1", "1", placed, "MANO"}, 0, told, "ordine web 1: " + told}});
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "1");
    EXPECT_EQ(States(), "1:7");
    EXPECT_EQ(History(), "1:7:0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
}

// The shop's server drops the write-back's connection (a restart, here the
// connection killed while its statement waits): the write-back opens it
// again and the orders are moved in the same run, each with one line.
TEST_F(OpenCartImportTest, AWriteBackWhoseConnectionTheServerDropsGoesOnANewOne)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    {
        TitolareNegozio titolare(shop, {"LOCK TABLES order_history WRITE"}, "LOCK TABLES `order`",
            [](qint64 connessione) { return QStringList {QString("KILL CONNECTION %1").arg(connessione)}; },
            {"UNLOCK TABLES"});
        ScriptedDialogs dialogs;
        const QString result = Import();
        EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(2));
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(States(), "1:2,2:2");
    EXPECT_EQ(History(), "1:2:1,2:2:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0");
}

// A shop user that may read the orders and write their history, but not
// change them: the orders are imported, and the run says once what the
// shop refused and what to grant to whom, naming every order left
// unmarked; no line of history tells the customer of a state the order is
// not in. Every run says the same until the right is granted; the next run
// then marks each order, with one line.
TEST_F(OpenCartImportTest, AUserThatMayNotChangeTheOrdersIsToldWhatToGrantAndLeavesNoLine)
{
    for (int id : {1, 2, 3}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    const QString user = ShopUserWithRights(shop, "SELECT, INSERT, DELETE");
    const QString grant = QString("GRANT UPDATE ON `%1`.`order` TO '%2'@'127.0.0.1'; GRANT SELECT, INSERT ON"
                                  " `%1`.`order_history` TO '%2'@'127.0.0.1'")
                              .arg(shop.Name(), user);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web importati con avvisi: 3.\rordine web 1: importato, ma non segnato nel negozio: il server"
                              " del negozio non permette all'utente della connessione di cambiare lo stato degli ordini (",
            MessageKind::Warning);
        Import();
        EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2,3");
        EXPECT_EQ(States(), "1:1,2:1,3:1");
        EXPECT_EQ(History(), "");
    }
    const QString first = ToldOf(1);
    EXPECT_TRUE(first.contains("UPDATE command denied")) << qPrintable(first);
    EXPECT_TRUE(first.contains(grant + ". La prima importazione dopo segnerà ogni ordine importato e non ancora segnato"))
        << qPrintable(first);
    const QString named = "importato, ma non segnato nel negozio: il server del negozio non permette di cambiarne lo stato,"
                          " come detto per l'ordine web 1";
    for (int id : {2, 3})
        EXPECT_EQ(ToldOf(id), named + "\n" + named);

    shop.RunScript(QString("GRANT UPDATE ON `%1`.* TO '%2'@'127.0.0.1';").arg(shop.Name(), user));
    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(States(), "1:2,2:2,3:2");
    EXPECT_EQ(History(), "1:2:1,2:2:1,3:2:1");
    shop.RunScript(QString("DROP USER '%1'@'127.0.0.1';").arg(user));
}

// A shop user that may only read the shop is told what to grant; granted
// exactly that (no right to lock tables), the next run moves each order
// from the import state with one line, and the owner's order out of it
// meanwhile keeps his state, without a line of ours.
TEST_F(OpenCartImportTest, AUserGrantedWhatTheRunAsksMovesEachOrderWithOneLine)
{
    for (int id : {1, 2, 3}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    const QString user = ShopUserWithRights(shop, "SELECT");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web importati con avvisi: 3.", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(States(), "1:1,2:1,3:1");
    const QString told = ToldOf(1);
    const qsizetype inizio = told.indexOf("GRANT UPDATE ON ");
    const qsizetype fine = told.indexOf(". La prima importazione dopo", inizio);
    ASSERT_TRUE(inizio >= 0 && fine > inizio) << qPrintable(told);
    shop.RunScript(told.mid(inizio, fine - inizio).replace("; GRANT", ";\nGRANT")
        + ";\nUPDATE `order` SET order_status_id=7 WHERE order_id=2;");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web importati con avvisi: 1.\rordine web 2: importato da un'importazione precedente e non"
                          " ancora segnato nel negozio, ma intanto il negozio lo ha spostato allo stato 7, che resta",
        MessageKind::Warning);
    Import();
    EXPECT_EQ(States(), "1:2,2:7,3:2");
    EXPECT_EQ(History(), "1:2:1,3:2:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
    shop.RunScript(QString("DROP USER '%1'@'127.0.0.1';").arg(user));
}

// A shop user that may change the orders but neither lock tables nor
// write their history: the order moves (a MyISAM shop keeps the move), and
// the run says so, with its line missing, why, and what to grant, the
// history's reading among it; the first run after the grant gives it its
// line.
TEST_F(OpenCartImportTest, AUserThatMayNotWriteTheHistoryIsToldTheOrderMovedWithoutItsLine)
{
    Order(1, 1, "customer_id, payment_company_id", "0, '00000000001'");
    Product(1, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    const QString user = ShopUserWithRights(shop, "SELECT, UPDATE");
    const QString grant = QString("GRANT UPDATE ON `%1`.`order` TO '%2'@'127.0.0.1'; GRANT SELECT, INSERT ON"
                                  " `%1`.`order_history` TO '%2'@'127.0.0.1'")
                              .arg(shop.Name(), user);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web importati con avvisi: 1.\rordine web 1: importato e spostato nel negozio allo stato"
                              " finale, ma senza la sua riga nella storia dell'ordine: il server del negozio non permette"
                              " all'utente della connessione di scrivere la storia degli ordini (",
            MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(States(), "1:2");
    EXPECT_EQ(History(), "");
    const QString told = ToldOf(1);
    EXPECT_TRUE(told.contains("INSERT command denied")) << qPrintable(told);
    EXPECT_TRUE(told.contains(grant + ". La prima importazione dopo aggiungerà la riga a ogni ordine spostato senza"))
        << qPrintable(told);
    shop.RunScript(QString("GRANT INSERT ON `%1`.* TO '%2'@'127.0.0.1';").arg(shop.Name(), user));
    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(States(), "1:2");
    EXPECT_EQ(History(), "1:2:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
    shop.RunScript(QString("DROP USER '%1'@'127.0.0.1';").arg(user));
}

// The owner moves order 1 to the final state himself between its move and
// its line (the shop's history held by his admin): the order is where the
// run put it, and his line stays before the module's.
TEST_F(OpenCartImportTest, AnOrderTheOwnerCompletesDuringItsWriteBackKeepsHisLine)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_company_id", QString("0, '0000000000%1'").arg(id));
        Product(id, 40, "Caffè", "CAFFE-1KG", 1, 12.5);
    }
    {
        TitolareNegozio titolare(shop, {"LOCK TABLES order_history WRITE"}, "LOCK TABLES `order`", [](qint64) {
            return QStringList {"UPDATE `order` SET order_status_id=2, date_modified=NOW() WHERE order_id=1"};
        }, {"INSERT INTO order_history (order_id, order_status_id, notify, comment, date_added) VALUES (1, 2, 0, 'Spedito', NOW())",
                "UNLOCK TABLES"});
        ScriptedDialogs dialogs;
        const QString result = Import();
        EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(2));
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(States(), "1:2,2:2");
    EXPECT_EQ(History(), "1:2:0,1:2:1,2:2:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0");
}

// The shop's server restarts under a run: shut down while the write-back
// waits for it, and back 2 s later. The write-back and the reads of the
// states ahead wait for it and go on on new connections: every order is
// imported and moved once, with one line, and the run tells nothing.
TEST_F(OpenCartImportTest, ARestartOfTheShopsServerCostsTheRunNothing)
{
    PrivateShopServer server;
    ShopDatabase own("opencart", {"opencart.sql"}, server.Address());
    QuattroOrdiniSu(own);
    {
        const auto titolare = RiavvioSotto(own, server, 2);
        ScriptedDialogs dialogs;
        const QString result = Import();
        EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(4));
        EXPECT_TRUE(titolare->AgitoMentreAttende()) << qPrintable(titolare->Errore());
    }
    own.Reconnect();
    QuattroSegnatiUnaVolta(own);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0");
}

// The shop's server restarts while the run reads an order (the coupons of
// order 3, which the owner's admin holds), and is back 2 s later: the
// read waits for it and runs again on a new connection, the wait told in
// the log under the order it fell in; every order is imported once, with
// what the shop holds, and moved once, with one line.
TEST_F(OpenCartImportTest, ARestartWhileTheRunReadsAnOrderCostsTheRunNothing)
{
    PrivateShopServer server;
    ShopDatabase own("opencart", {"opencart.sql"}, server.Address());
    QuattroOrdiniConUnBuono(own);
    {
        const auto titolare = RiavvioSotto(own, server, 2, "coupon_history WRITE", "SELECT MAX(c.shipping)");
        ScriptedDialogs dialogs;
        const QString result = Import();
        EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(4));
        EXPECT_TRUE(titolare->AgitoMentreAttende()) << qPrintable(titolare->Errore());
    }
    own.Reconnect();
    QuattroSegnatiUnaVolta(own);
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2,3,4");
    EXPECT_EQ(Value("SELECT c.EMAIL FROM ORDC o JOIN CLIENTI c ON c.CODICE=o.CODICECLIENTE WHERE o.RIFNUMWEB=3"),
        "luca@verdi.it");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "1");
    const QString told = ToldOf(3);
    EXPECT_TRUE(told.startsWith("il server del negozio ha chiuso la connessione di lettura (")
        && told.contains("): riaperta dopo averlo atteso per ") && told.endsWith(" s, lettura ripetuta"))
        << qPrintable(told);
}

// The shop's server stays away past the patience (back 45 s after it went
// down) while a run of the host reads an order, the write-back of the
// orders before it held: the run fails, and its notice names with the
// failure each order imported and left unmarked, which the next run marks,
// and the order it could not read. The next run marks them and imports the
// rest, every order once.
TEST_F(OpenCartImportTest, AServerAwayWhileTheRunReadsFailsItNamingEveryOrderLeftUnmarked)
{
    PrivateShopServer server;
    ShopDatabase own("opencart", {"opencart.sql"}, server.Address());
    QuattroOrdiniConUnBuono(own);
    InstallHosts(programFolder);
    {
        const auto titolare = RiavvioSotto(own, server, 45, "coupon_history WRITE, `order` READ", "SELECT MAX(c.shipping)");
        const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"});
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out + run.err);
        // An order of a later write-back batch is told the patience already
        // spent this run ("non accetta ancora la connessione, atteso già per
        // …"): which orders share a batch depends on the machine's pace.
        const QString unmarked = "importato, ma il segno dell'ordine nel negozio non è completo; lo sarà alla prossima"
                                 " importazione: il server del negozio non ";
        for (const QString& told : {QString("il server del negozio non ha accettato la connessione per "),
                 QString("Ordini web non importati: 1 (3)."), "ordine web 1: " + unmarked, "ordine web 2: " + unmarked})
            EXPECT_TRUE(run.err.contains(told)) << qPrintable(told + "\n" + run.err);
        EXPECT_TRUE(titolare->AgitoMentreAttende()) << qPrintable(titolare->Errore());
    }
    EXPECT_TRUE(ToldOf(3).contains("il server del negozio non ha accettato la connessione per ")) << qPrintable(ToldOf(3));
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2");
    own.Reconnect();
    ScriptedDialogs dialogs;
    Import();
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2,3,4");
    QuattroSegnatiUnaVolta(own);
}

// The shop's server stays away longer than a restart (back 45 s after it
// went down): the write-back gives up, saying how long it waited for the
// server, and every order the run imported and could not mark is named in
// the notice and in the log. The next run marks each of them and imports
// any left, every order once.
TEST_F(OpenCartImportTest, AServerAwayLongerThanARestartIsToldWithEveryOrderLeftUnmarked)
{
    PrivateShopServer server;
    ShopDatabase own("opencart", {"opencart.sql"}, server.Address());
    QuattroOrdiniSu(own);
    {
        const auto titolare = RiavvioSotto(own, server, 45);
        ScriptedDialogs dialogs;
        // A warning where every order was read before the server went away;
        // on a busy machine the write-back may come before the last orders
        // are read, and the run then fails on them, the same report after
        // its failure.
        dialogs.ExpectMessage("lo sarà alla prossima importazione: il server del negozio non ha accettato la connessione per ");
        Import();
        EXPECT_TRUE(titolare->AgitoMentreAttende()) << qPrintable(titolare->Errore());
    }
    own.Reconnect();
    EXPECT_EQ(own.Scalar("SELECT COUNT(*) FROM `order` WHERE order_status_id<>1"), "0");
    EXPECT_EQ(own.Scalar("SELECT COUNT(*) FROM order_history"), "0");
    const QString imported = Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)");
    EXPECT_NE(imported, "<null>");
    QStringList unmarked;
    for (int id = 1; id <= 4; ++id) {
        if (ToldOf(id).startsWith("importato, ma il segno dell'ordine nel negozio non è completo; lo sarà alla prossima"
                                  " importazione: il server del negozio non"))
            unmarked << QString::number(id);
    }
    EXPECT_EQ(unmarked.join(','), imported);

    ScriptedDialogs dialogs;
    Import();
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2,3,4");
    QuattroSegnatiUnaVolta(own);
}

} // namespace

#include "LettoriNegozioFixture.h"

#include "platform/db/Query.h"
#include "support/ScriptedDialogs.h"
#include "web/AggiornamentoArchivio.h"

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

    // An order in state `state`, changed `daysAgo` days ago; `columns` and
    // `values` add or override the order's columns.
    void Order(int id, int state, const QString& columns, const QString& values, int daysAgo = 0)
    {
        shop.RunScript(QString("INSERT INTO `order` (order_id, order_status_id, date_added, date_modified, %1)"
                               " VALUES (%2, %3, NOW() - INTERVAL 1 HOUR - INTERVAL %4 DAY, NOW() - INTERVAL %4 DAY, %5);")
                           .arg(columns)
                           .arg(id)
                           .arg(state)
                           .arg(daysAgo)
                           .arg(values));
    }
    void Product(int order, int product, const QString& name, const QString& model, int quantity, double price)
    {
        shop.RunScript(QString("INSERT INTO order_product (order_id, product_id, name, model, quantity, price, total, tax)"
                               " VALUES (%1, %2, '%3', '%4', %5, %6, %7, 0);")
                           .arg(order)
                           .arg(product)
                           .arg(name, model)
                           .arg(quantity)
                           .arg(price)
                           .arg(price * quantity));
    }
    void Total(int order, const QString& code, double value)
    {
        shop.RunScript(QString("INSERT INTO order_total (order_id, code, value) VALUES (%1, '%2', %3);").arg(order).arg(code).arg(value));
    }
    QString HeaderOf(int order) { return Value(QString("SELECT ID FROM ORDC WHERE RIFNUMWEB=%1").arg(order)); }
};

const char* const GuestColumns = "customer_id, firstname, lastname, email, telephone, fax, payment_code, comment,"
                                 " payment_firstname, payment_lastname, payment_company, payment_company_id, payment_person_id,"
                                 " payment_tax_id, payment_address_1, payment_address_2, payment_city, payment_postcode,"
                                 " payment_country, payment_country_id, payment_zone_id, shipping_firstname, shipping_lastname,"
                                 " shipping_company, shipping_address_1, shipping_address_2, shipping_city, shipping_postcode,"
                                 " shipping_country, shipping_zone_id";

TEST_F(OpenCartImportTest, OrdersBecomeCustomersHeadersAndRowsAndMoveToTheFinalState)
{
    // A company's guest order, paid cash on delivery, with a comment.
    Order(1, 1, GuestColumns,
        "0, 'Mario', 'Rossi', 'mario@rossi.it', '+39 02 1234567 int. 89 ufficio', '02 7654321', 'cod',"
        " 'Consegna dopo le 14, citofono ''Rossi''', 'Mario', 'Rossi', 'Rossi &amp; C. Srl', '12345678901', '',"
        " 'IT', 'Via Roma 1', '', 'Milano', '20100', 'Italia', 105, 1, 'Anna', 'Bianchi', '', 'Via Dante 5', 'scala B',"
        " 'Milano', '20121', 'Italia', 1");
    Product(1, 40, "Caffè &quot;Oro&quot; 1 kg", "CAFFE-1KG", 2, 12.5);
    Product(1, 41, "Moka 3 tazze", "MOKA-3", 1, 30);
    Total(1, "shipping", 7.5);
    Total(1, "cod_fee", 3);
    Total(1, "low_order_fee", 2);
    // A German company's registered account, paid with PayPal: a VAT number
    // longer than eleven characters, a rate the company has no code for.
    shop.RunScript("INSERT INTO customer (customer_id, firstname, lastname, email, telephone, fax, address_id)"
                   " VALUES (7, 'Jürgen', 'Müller', 'jm@example.de', '+49 89 123456', '', 70);\n"
                   "INSERT INTO address (address_id, customer_id, firstname, lastname, company, company_id, tax_id, person_id,"
                   " address_1, address_2, city, postcode, country_id, zone_id)"
                   " VALUES (70, 7, 'Jürgen', 'Müller', 'Müller Kaffeehaus GmbH', 'DE123456789012', 'DE', '', 'Leopoldstraße 12',"
                   " '', 'München', '80802', 81, 3);");
    Order(2, 1, GuestColumns,
        "7, 'Jürgen', 'Müller', 'jm@example.de', '', '', 'pp_standard', '', 'Jürgen', 'Müller', 'Müller Holding AG',"
        " 'DE999999999999', '', 'DE', 'Leopoldstraße 12', '', 'München', '80802', 'Deutschland', 81, 3, 'Jürgen', 'Müller', '',"
        " 'Leopoldstraße 12', '', 'München', '80802', 'Deutschland', 3");
    Product(2, 42, "Tazze &quot;Espresso&quot; (6)", "TAZZE-6", 3, 18);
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
                " - Consegna dopo le 14, citofono ´Rossi´", "VENDITA", "FRANCO", "<null>", "BRT", "1", "1,45", "7,5", "5", "55",
                "A", "OC"},
            {"2", "1001", "5000", "MÜLLER JÜRGEN", "Leopoldstraße 12", "München", "80802", "BY", "Deutschland", "<null>",
                "VENDITA", "FRANCO", "<null>", "BRT", "4", "2", "0", "0", "54", "A", "OC"},
            {"3", "0777", "0777", QString("Παπαδοπούλου Ελένη").toUpper(), "<null>", "Milano", "20124", "MI", "Italia", longStreet + " interno 4",
                "VENDITA", "FRANCO", "<null>", "BRT", "3", "1", "0", "0", "12,5", "A", "OC"},
        }));
    EXPECT_EQ(Rows("SELECT O.RIFNUMWEB, R.NRIGA, R.CODICEARTICOLO, R.DESCRIZIONE, R.QUANTITAINCIFRE, R.PREZZOUNITARIO,"
                   " R.IMPORTO, R.CODIVA FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO ORDER BY O.RIFNUMWEB, R.NRIGA"),
        QList<QStringList>({
            {"1", "1", "CAFFE-1KG", "Caffè \"Oro\" 1 kg", "2", "12,5", "25", "10"},
            {"1", "2", "MOKA-3", "Moka 3 tazze", "1", "30", "30", "22"},
            {"2", "1", "TAZZE-6", "Tazze \"Espresso\" (6)", "3", "18", "54", "21"},
            {"3", "1", "CAFFE-1KG", "Caffè in grani 1 kg", "1", "12,5", "12,5", "10"},
        }));

    // The shop: the three orders in the final state, each with one history
    // line that notifies the customer; the others untouched.
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(order_id, ':', order_status_id ORDER BY order_id) FROM `order`"),
        "1:2,2:2,3:2,4:5,5:1");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(order_id, ':', order_status_id, ':', notify ORDER BY order_id) FROM order_history"),
        "1:2:1,2:2:1,3:2:1");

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
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "1");
    EXPECT_EQ(Value("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), "1,2");
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM order_history"), "2");
}

// Shop texts longer than the company's columns are stored cut, and the cut
// noted on the order, instead of holding the queue.
TEST_F(OpenCartImportTest, LongShopTextsAreCutToTheirColumnsAndTheCutNoted)
{
    // The invoice holder's name is its two names joined: 65 characters.
    Order(1, 1, "customer_id, payment_firstname, payment_lastname, payment_code",
        "0, '" + QString(32, 'f') + "', '" + QString(32, 'l') + "', 'cod'");
    Product(1, 41, QString(150, 'n'), QString(40, 'X'), 1, 30);
    ScriptedDialogs dialogs;
    const QString result = Import();
    EXPECT_EQ(result, HeaderOf(1) + ";" + HeaderOf(1));
    EXPECT_EQ(Rows("SELECT DESCRIZIONE, CODICEARTICOLO FROM RIGHEORDC"), QList<QStringList>({{QString(100, 'n'), QString(30, 'X')}}));
    EXPECT_EQ(Value("SELECT RAGSOC FROM CLIENTI WHERE CODICE='5000'"), QString(32, 'F') + " " + QString(31, 'L'));
    const QString note = Value("SELECT NOTE FROM ORDC");
    for (const char* column : {"RAGSOC", "CODICEARTICOLO", "DESCRIZIONE"})
        EXPECT_TRUE(note.contains(column)) << note.toStdString();
    EXPECT_TRUE(note.contains("testo tagliato alla lunghezza del campo")) << note.toStdString();
    EXPECT_EQ(shop.Scalar("SELECT order_status_id FROM `order`"), "2");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LOGERRORI"), "0");
}

// A tax code longer than its column is stored cut, and the next order looks
// the customer up by it as stored instead of failing or creating another.
TEST_F(OpenCartImportTest, ALongTaxCodeFindsTheCustomerItCreated)
{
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
    const int orders = 150;
    QString script;
    for (int i = 1; i <= orders; ++i) {
        script += QString("INSERT INTO `order` (order_id, order_status_id, date_added, date_modified, customer_id,"
                          " payment_person_id, payment_code) VALUES (%1, 1, NOW() - INTERVAL 1 HOUR, NOW(), 0, 'CF%1', 'cod');\n")
                      .arg(i);
        for (int product : {40, 41, 42})
            script += QString("INSERT INTO order_product (order_id, product_id, name, model, quantity, price, total, tax)"
                              " VALUES (%1, %2, 'Articolo', 'A%2', 2, 3.5, 7, 0);\n").arg(i).arg(product);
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
        // The shop commits its state moves a batch of 32 orders at a time: a
        // kill leaves it behind by one batch at most, which the next run
        // catches up.
        const int inShop = marked();
        EXPECT_TRUE(inShop <= int(numbers.size()) && inShop + 32 >= int(numbers.size()))
            << inShop << " marked, " << numbers.size() << " imported";
        EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM order_history").toInt(), inShop);
        return int(numbers.size());
    });
    EXPECT_EQ(marked(), orders);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI").toInt(), orders);
}


// An order the shop puts back into the import state, with its date or with
// another (a migration, a time-zone fix), is the order already imported:
// only its state moves.
TEST_F(OpenCartImportTest, AnOrderPutBackIntoTheImportStateOnlyMovesItsStateWhateverItsDate)
{
    for (int id : {1, 2}) {
        Order(id, 1, "customer_id, payment_person_id, payment_code", QString("0, 'CF%1', 'cod'").arg(id));
        Product(id, 40, "Moka 3 tazze", "MOKA-3", 1, 30);
    }
    ASSERT_NE(Import(), "");
    ASSERT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "2");
    shop.RunScript("UPDATE `order` SET order_status_id=1, date_modified=NOW(), date_added=date_added + INTERVAL 1 DAY"
                   " WHERE order_id=1;\n"
                   "UPDATE `order` SET order_status_id=1, date_modified=NOW() WHERE order_id=2;");
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "2");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(order_id, ':', order_status_id ORDER BY order_id) FROM `order`"), "1:2,2:2");
}


// OpenCart does not use the record of imported orders: a company database
// made before the record, where another session holds the turn of a schema
// creation, imports at once.
TEST_F(OpenCartImportTest, ACreationTurnHeldElsewhereDoesNotStopTheImport)
{
    for (const char* ddl : {"DROP TRIGGER ORDC_ORDINIWEB", "DROP TRIGGER CORRISP_ORDINIWEB", "DROP TABLE ORDINIWEBIMPORTATI",
             "DROP TABLE ORDINIWEBFALLITI"})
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

} // namespace

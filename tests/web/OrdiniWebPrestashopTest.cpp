/*
 * Runs the web order import against a PrestaShop database filled by SQL scripts, then reads both
 * sides back: the customers, orders and rows written to the company database, and the order states
 * and history left in the shop. The fixture prepares settings and one customer, its helpers insert
 * orders and details, and the tests call the import either directly or through a host process
 * whose exit status they check. An order is picked up while its shop state is 2 and ends in state
 * 3, so each test has to insert its data before it imports.
 */
#include "LettoriNegozioFixture.h"

#include "support/ScriptedDialogs.h"

namespace {

class PrestashopImportTest : public LettoreNegozioTest {
protected:
    // GoogleTest builds a new fixture object for every test, and this member exists before SetUp
    // runs, so the scripts there already have a database to write to.
    ShopDatabase shop {"prestashop", {"prestashop.sql"}};

    void SetUp() override
    {
        LettoreNegozioTest::SetUp();
        // These values tie the tests together: language 1, orders taken from state 2 and moved to
        // state 3, bankwire mapped to payment code 3 and paypal to 4. Order() writes state 2 and
        // language 1 literally, so a change here has to be made there too.
        WebSettings("5", shop,
            {{"WPOCIDLINGUA", "1"}, {"WPOCIDSTATO", "2"}, {"WPOCIDSTATOFINALE", "3"}, {"WPOCIDBBOC", "bankwire"},
                {"WPOCIDBBVELMORA", "3"}, {"WPOCIDPPOC", "paypal"}, {"WPOCIDPPVELMORA", "4"}, {"WPOCCAUTRAS", "VENDITA"}});
        // Two separate code ranges show which kind of customer was created: the person gets the
        // first code of range 1 (1000), the company the first of range 2 (5000).
        for (const auto& [name, value] : {std::pair {"InizioRangeClienti1", "1000"}, {"FineRangeClienti1", "4999"},
                 {"InizioRangeClienti2", "5000"}, {"FineRangeClienti2", "5999"}})
            Setting(name, value, true);
        // One account with two addresses: 11 has a tax code and no company, 12 has a company and a
        // VAT number. They must become two customers in the company database. The doubled quote in
        // the company name is SQL escaping for one apostrophe, which the import is expected to
        // store as an acute accent.
        shop.RunScript(
            "INSERT INTO ps_customer (id_customer, id_gender, id_lang, firstname, lastname, email, passwd, secure_key, active,"
            " date_add, date_upd) VALUES (1, 2, 1, 'Giulia', 'Conti', 'giulia@conti.it', 'x', 'k', 1, NOW(), NOW());\n"
            "INSERT INTO ps_address (id_address, id_country, id_state, id_customer, alias, company, lastname, firstname,"
            " address1, address2, postcode, city, other, phone, phone_mobile, vat_number, dni, date_add, date_upd) VALUES"
            " (11, 10, 126, 1, 'Casa', '', 'Conti', 'Giulia', 'Corso Buenos Aires 1', '', '20124', 'Milano', '', '02 111',"
            " '347 222', '', 'CNTGLI85M41F205Z', NOW(), NOW()),"
            " (12, 10, 150, 1, 'Ufficio', 'L''Officina del Gusto S.n.c.', 'Conti', 'Giulia', 'Via Garibaldi 7', '', '10122',"
            " 'Torino', '', '011 333', '', '09876543210', '', NOW(), NOW());");
    }

    // Inserts an order in the state to import, delivered to address 11 and invoiced to address 12.
    // The module name decides the payment code. It inserts no details; those come from Detail()
    // with the same order id.
    void Order(int id, const QString& module, double discountExcl = 0, double discountIncl = 0, double shipping = 0,
        double wrapping = 0)
    {
        shop.RunScript(QString("INSERT INTO ps_orders (id_order, reference, id_carrier, id_lang, id_customer, id_cart,"
                               " id_currency, id_address_delivery, id_address_invoice, current_state, secure_key, payment,"
                               " module, total_discounts_tax_excl, total_discounts_tax_incl, total_shipping_tax_excl,"
                               " total_wrapping_tax_excl, invoice_date, delivery_date, valid, date_add, date_upd)"
                               " VALUES (%1, 'XKBKNABJK', 2, 1, 1, %1, 1, 11, 12, 2, 'k', '%2', '%2', %3, %4, %5, %6,"
                               " '0000-00-00 00:00:00', '0000-00-00 00:00:00', 1, NOW() - INTERVAL 1 HOUR, NOW());")
                           .arg(id)
                           .arg(module)
                           .arg(discountExcl)
                           .arg(discountIncl)
                           .arg(shipping)
                           .arg(wrapping));
    }
    // An order detail as the shop's order code writes it, with one tax row
    // per tax of its rule (`taxes`, ids of ps_tax) and the rate it keeps.
    void Detail(int order, int detail, int product, const QString& name, int quantity, double price, double weight,
        const QList<int>& taxes, double rate = 0, const QString& reference = {})
    {
        // The values are spliced in as text, so a name or reference must already be valid inside
        // SQL quotes and hold no percent sign followed by a digit, which a later arg() would
        // replace. %10 is read as one two-digit marker and filled last. Price is per piece and
        // net, and %7 is the row total: 2 pieces at 12.5 give 25.
        QString script = QString("INSERT INTO ps_order_detail (id_order_detail, id_order, id_shop, product_id,"
                                 " product_attribute_id, product_name, product_quantity, product_price, product_reference,"
                                 " product_weight, tax_name, tax_rate, total_price_tax_incl, total_price_tax_excl,"
                                 " unit_price_tax_incl, unit_price_tax_excl, original_product_price)"
                                 " VALUES (%1, %2, 1, %3, 0, '%4', %5, %6, '%10', %8, '', %9, %7, %7, %6, %6, %6);\n")
                             .arg(detail)
                             .arg(order)
                             .arg(product)
                             .arg(name)
                             .arg(quantity)
                             .arg(price)
                             .arg(price * quantity)
                             .arg(weight)
                             .arg(rate)
                             .arg(reference);
        for (int tax : taxes)
            script += QString("INSERT INTO ps_order_detail_tax (id_order_detail, id_tax, unit_amount, total_amount)"
                              " VALUES (%1, %2, 0, 0);\n").arg(detail).arg(tax);
        shop.RunScript(script);
    }
};

TEST_F(PrestashopImportTest, OrdersWithMessagesDiscountsAndWrappingBecomeERPOrders)
{
    // Delivery to the account holder, invoiced to her company; two messages
    // of hers and one of the shop's staff.
    Order(21, "bankwire", 10, 12.2, 6.5, 2);
    // No reference is passed here, so the article codes expected below have to come from the
    // catalogue product, not from the detail.
    Detail(21, 1, 1, "Caffè in grani 1 kg", 2, 12.5, 1, {2}, 10);
    // The shop keeps the name HTML-escaped; the order row must hold plain quotes.
    Detail(21, 2, 2, "Moka &quot;Express&quot; 3 tazze", 1, 30, 0.45, {1}, 22);
    shop.RunScript("INSERT INTO ps_message (id_customer, id_employee, id_order, message, private, date_add) VALUES"
                   " (1, 0, 21, 'Lasciare al portiere', 0, NOW()), (1, 0, 21, 'Grazie!', 0, NOW()),"
                   " (0, 3, 21, 'Nota interna', 1, NOW());");
    // A discount below a cent writes no discount row; a rate without a VAT
    // code falls back to 22, and is told.
    Order(22, "paypal", 0.009, 0.01);
    Detail(22, 3, 3, "Tazze (6)", 3, 18, 2, {3}, 20);

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("ordine web 22: articolo TAZZE-6: aliquota 20 senza codice IVA", MessageKind::Warning);
    // The import returns the ids of the new company orders joined by semicolons, in web order
    // number, which is why both ids are looked up afterwards to build the expected string.
    const QString result = Import();
    const QString first = Value("SELECT ID FROM ORDC WHERE RIFNUMWEB=21"), last = Value("SELECT ID FROM ORDC WHERE RIFNUMWEB=22");
    EXPECT_EQ(result, first + ";" + last);

    // Two orders of the same customer still give one row per address. Both rows keep payment code
    // 3 from order 21, although order 22 was paid with paypal. The company's VAT number also fills
    // its tax code.
    EXPECT_EQ(Rows("SELECT CODICE, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA, NAZIONE, CODICEPAESE, EMAIL, TELEFONO1, TELEFONO2,"
                   " CODICEPAGAMENTO, PI, CF FROM CLIENTI ORDER BY CODICE"),
        QList<QStringList>({
            {"1000", "CONTI GIULIA", "Corso Buenos Aires 1", "20124", "Milano", "MI", "Italia", "IT", "giulia@conti.it",
                "02 111", "347 222", "3", "<null>", "CNTGLI85M41F205Z"},
            {"5000", "L´Officina del Gusto S.n.c.", "Via Garibaldi 7", "10122", "Torino", "TO", "Italia", "IT", "<null>",
                "<null>", "<null>", "3", "09876543210", "09876543210"},
        }));
    // Shipping and wrapping have their own columns and stay out of the taxable total: for order 21
    // it is 25 + 30 - 10 = 45. The weight is 2 x 1 + 0.45 = 2.45. The notes join the customer's
    // messages, each with a space before it, and leave out the staff's.
    EXPECT_EQ(Rows("SELECT RIFNUMWEB, CODICECLIENTE, CODICEINTESTATARIOFATT, RAGSOCDEST, PROVINCIADEST, NOTE, CAUSALETRASPORTO,"
                   " CODICEPAGAMENTO, PESO, SPESETRASPORTO, SPESEIMBALLO, TOTALEIMPONIBILE FROM ORDC ORDER BY RIFNUMWEB"),
        QList<QStringList>({
            {"21", "1000", "5000", "CONTI GIULIA", "MI", " Lasciare al portiere Grazie!", "VENDITA", "3", "2,45", "6,5", "2", "45"},
            {"22", "1000", "5000", "CONTI GIULIA", "MI", "<null>", "VENDITA", "4", "6", "0", "0", "54"},
        }));
    // The discount becomes a last row with the net amount, -10 and not -12.2. The gap between the
    // two figures is 22 % of the net, matching the VAT code on the row.
    EXPECT_EQ(Rows("SELECT O.RIFNUMWEB, R.NRIGA, R.CODICEARTICOLO, R.DESCRIZIONE, R.QUANTITAINCIFRE, R.PREZZOUNITARIO,"
                   " R.IMPORTO, R.CODIVA FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO ORDER BY O.RIFNUMWEB, R.NRIGA"),
        QList<QStringList>({
            {"21", "1", "CAFFE-1KG", "Caffè in grani 1 kg", "2", "12,5", "25", "10"},
            {"21", "2", "MOKA-3", "Moka \"Express\" 3 tazze", "1", "30", "30", "22"},
            {"21", "3", "SCONTO", "SCONTO TOTALE", "1", "-10", "-10", "22"},
            {"22", "1", "TAZZE-6", "Tazze (6)", "3", "18", "54", "22"},
        }));
    // Each imported order changes state and gains one history line, written with employee 0.
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "21:3,22:3");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state, ':', id_employee ORDER BY id_order)"
                          " FROM ps_order_history"),
        "21:3:0,22:3:0");
    // Nothing is left in state 2, so a second run creates no order and returns an empty string.
    EXPECT_EQ(Import(), "");
}

// A write-back the shop refuses leaves the order imported in the company and
// told; the orders around it go on, and the next run only moves its state.
TEST_F(PrestashopImportTest, AShopThatRefusesTheWriteBackLeavesTheOrderImportedForTheNextRunToMove)
{
    for (int order : {30, 31, 32}) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, {2}, 10);
    }
    // The constraint makes the shop reject the history line of order 31 alone, so 30 and 32 show
    // that the failure stays within one order.
    shop.RunScript("ALTER TABLE ps_order_history ADD CONSTRAINT rifiuta_31 CHECK (id_order <> 31);");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("ordine web 31: importato, ma lo stato dell'ordine nel negozio non è aggiornato", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"30"}, {"31"}, {"32"}}));
    // Order 31 keeps state 2 although only its history line was refused: the state must not
    // advance without its history, or the next run would not find the order again.
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "30:3,31:2,32:3");
    shop.RunScript("ALTER TABLE ps_order_history DROP CONSTRAINT rifiuta_31;");
    ScriptedDialogs dialogs;
    // The result is empty because order 31 already exists in the company database; this run only
    // completes its write-back.
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"30"}, {"31"}, {"32"}}));
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "30:3,31:3,32:3");
    // One history line per order, so the repeated run added none for 30 and 32.
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order ORDER BY id_order) FROM ps_order_history"), "30,31,32");
}

// What a scheduler reads from the exit status, as for OpenCart: an order put
// back into the import state with its date only moves, its history line not
// written twice; one of a number imported with another date waits (3), told
// once; a wrong date and settings naming what the shop does not have (a
// state its admin deleted among them) are refused (1), nothing moved.
TEST_F(PrestashopImportTest, RefusalsEndWithOneAndOrdersLeftWaitingWithThree)
{
    Order(21, "bankwire");
    Detail(21, 1, 1, "Caffè in grani 1 kg", 2, 12.5, 1, {2}, 10);
    // Formats a date expression of order 21 on the database server, in the form the messages use.
    auto data = [this](const QString& espressione) {
        return shop.Scalar("SELECT DATE_FORMAT(" + espressione + ", '%d/%m/%Y %H:%i:%s') FROM ps_orders WHERE id_order=21");
    };
    // Both dates are read before any case runs. The third case then moves date_add by the same
    // day, so `nuova` matches what the shop holds from there on.
    const QString importata = data("date_add"), nuova = data("date_add + INTERVAL 1 DAY");
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QString nessuna = "che il negozio non ha: nessun ordine importato o spostato";
    // Returns an action to run later. Capturing by copy matters: `sql` refers to a temporary that
    // is gone by the time the action runs.
    auto negozio = [this](const QString& sql) { return [=, this] { shop.RunScript(sql); }; };
    auto impostazione = [this](const char* chiave, const char* valore) { return [=, this] { Setting(chiave, valore); }; };
    // The cases run in order on the same data and depend on it: the third leaves order 21 in state
    // 2 with the new date, and the following ones find it so. Where a case has a second action, it
    // undoes the first, so that each refusal has a single cause.
    EseguiNelHost({
        {"ordine importato", importa, 0, "", ""},
        {"rimesso nello stato da importare con la sua data", importa, 0, "", "",
            negozio("UPDATE ps_orders SET current_state=2 WHERE id_order=21;")},
        {"un numero già importato con un'altra data", importa, 3,
            "non importati: 1 (21 importato con la data " + importata + ", nel negozio del " + nuova + ")",
            "ordine web 21: numero dell'ordine web già importato con un'altra data",
            negozio("UPDATE ps_orders SET current_state=2, date_add=date_add + INTERVAL 1 DAY WHERE id_order=21;")},
        {"lo stesso ordine ancora in attesa", importa, 3, "non importati: 1 (21 importato con la data", ""},
        {"la data sbagliata di un ordine", {"ImportOrdiniWebESingolo", "1", "21", importata}, 1,
            "Ordine web 21 del " + importata + " non trovato nel negozio, dove l'ordine web 21 è del " + nuova, "non trovato"},
        {"una lingua che il negozio non ha", importa, 1, "la lingua 3 (WPOCIDLINGUA), " + nessuna, "(WPOCIDLINGUA)",
            impostazione("WPOCIDLINGUA", "3"), impostazione("WPOCIDLINGUA", "1")},
        {"uno stato da importare che il negozio non ha", importa, 1,
            "lo stato 9 degli ordini da importare (WPOCIDSTATO) nella lingua 1, " + nessuna, "(WPOCIDSTATO)",
            impostazione("WPOCIDSTATO", "9"), impostazione("WPOCIDSTATO", "2")},
        {"uno stato finale cancellato", importa, 1, "lo stato finale 3 (WPOCIDSTATOFINALE), " + nessuna, "(WPOCIDSTATOFINALE)",
            negozio("UPDATE ps_order_state SET deleted=1 WHERE id_order_state=3;"),
            negozio("UPDATE ps_order_state SET deleted=0 WHERE id_order_state=3;")},
    });
    // After all the runs there is still one company order, the shop order is still waiting in
    // state 2, and its history holds only the line from the first import.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "1");
    EXPECT_EQ(shop.Scalar("SELECT current_state FROM ps_orders"), "2");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state) FROM ps_order_history"), "21:3");
}

// The details as the shop keeps them: one tax row per tax of the product's
// rule, or none (an untaxed product, or a detail whose tax rows are gone: the
// detail keeps its rate), a product since deleted from the catalogue (the
// detail keeps its reference), a weight per piece.
TEST_F(PrestashopImportTest, EachDetailIsOneRowAtItsRateWithItsReferenceAndItsWeight)
{
    const struct {
        int product;
        QList<int> taxes;
        double rate;
        const char* reference; // the detail's own
        int quantity;
        double weight;
        const char* row[4]; // article, quantity, amount, VAT code
    } cases[] = {
        {2, {3, 6}, 22, "MOKA-3", 2, 0.5, {"MOKA-3", "2", "20", "22"}},  // 20 % and 2 %: one row
        {1, {}, 4, "CAFFE-1KG", 1, 1, {"CAFFE-1KG", "1", "10", "4"}},    // no tax row: the detail's 4 %
        {1, {}, 0, "CAFFE-1KG", 3, 1, {"CAFFE-1KG", "3", "30", "0"}},    // untaxed: the detail's 0 %
        {9, {2}, 10, "GONE-1", 4, 1, {"GONE-1", "4", "40", "10"}},       // deleted from the catalogue
    };
    // Gives the untaxed detail a VAT code of its own; a rate without one would end up on 22.
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA) VALUES (0, 0)");
    // Tax 6 is the second tax of the first case: together with the 20 % of tax 3 it makes 22 %,
    // which must give one row and not one per tax.
    shop.RunScript("INSERT INTO ps_tax (id_tax, rate) VALUES (6, 2.000);");
    QList<QStringList> rows;
    double weight = 0;
    int detail = 0;
    for (const auto& c : cases) {
        ++detail;
        // The details go in before order 40 itself, which is fine because the import starts only
        // once both are there.
        Detail(40, detail, c.product, "Articolo", c.quantity, 10, c.weight, c.taxes, c.rate, c.reference);
        rows.append({c.row[0], c.row[1], c.row[2], c.row[3]});
        // The expected weight multiplies by quantity: 0.5 x 2 + 1 + 3 + 4 = 9.
        weight += c.weight * c.quantity;
    }
    Order(40, "bankwire");
    ScriptedDialogs dialogs;
    // Stops here if nothing was imported, since the comparisons below would only repeat that
    // failure.
    ASSERT_NE(Import(), "");
    EXPECT_EQ(Rows("SELECT CODICEARTICOLO, QUANTITAINCIFRE, IMPORTO, CODIVA FROM RIGHEORDC ORDER BY NRIGA"), rows);
    // The company database writes decimals with a comma, hence the replacement. The total is 20 +
    // 10 + 30 + 40 = 100.
    EXPECT_EQ(Rows("SELECT PESO, TOTALEIMPONIBILE FROM ORDC"),
        QList<QStringList>({{QString::number(weight).replace('.', ','), "100"}}));
}

} // namespace

#include "web/LettoriNegozioFixture.h"

#include "platform/format/Formats.h"
#include "support/ImportiNegozio.h"
#include "support/ScriptedDialogs.h"
#include "support/TitolareNegozio.h"
#include "web/shops/RegoleImportiNegozio.h"

#include <cmath>

namespace {

class PrestashopImportTest : public LettoreNegozioTest {
protected:
    ShopDatabase shop {"prestashop", {"prestashop.sql"}};

    void SetUp() override
    {
        LettoreNegozioTest::SetUp();
        WebSettings("5", shop,
            {{"WPOCIDLINGUA", "1"}, {"WPOCIDSTATO", "2"}, {"WPOCIDSTATOFINALE", "3"}, {"WPOCIDBBOC", "bankwire"},
                {"WPOCIDBBVELMORA", "3"}, {"WPOCIDPPOC", "paypal"}, {"WPOCIDPPVELMORA", "4"}, {"WPOCCAUTRAS", "VENDITA"}});
        for (const auto& [name, value] : {std::pair {"InizioRangeClienti1", "1000"}, {"FineRangeClienti1", "4999"},
                 {"InizioRangeClienti2", "5000"}, {"FineRangeClienti2", "5999"}})
            Setting(name, value, true);
        shop.RunScript(ClienteSql);
    }

    // The customer of the orders, with the delivery and invoice addresses they name.
    static constexpr const char* ClienteSql =
        "INSERT INTO ps_customer (id_customer, id_gender, id_lang, firstname, lastname, email, passwd, secure_key, active,"
        " date_add, date_upd) VALUES (1, 2, 1, 'Giulia', 'Conti', 'giulia@conti.it', 'x', 'k', 1, NOW(), NOW());\n"
        "INSERT INTO ps_address (id_address, id_country, id_state, id_customer, alias, company, lastname, firstname,"
        " address1, address2, postcode, city, other, phone, phone_mobile, vat_number, dni, date_add, date_upd) VALUES"
        " (11, 10, 126, 1, 'Casa', '', 'Conti', 'Giulia', 'Corso Buenos Aires 1', '', '20124', 'Milano', '', '02 111',"
        " '347 222', '', 'CNTGLI85M41F205Z', NOW(), NOW()),"
        " (12, 10, 150, 1, 'Ufficio', 'L''Officina del Gusto S.n.c.', 'Conti', 'Giulia', 'Via Garibaldi 7', '', '10122',"
        " 'Torino', '', '011 333', '', '09876543210', '', NOW(), NOW());\n";

    // An order with its discounts, shipping and wrapping, these two taxed at
    // 22 % and rounded with their tax to the cent, as the shop's cart does.
    void Order(int id, const QString& module, double discountExcl = 0, double discountIncl = 0, double shipping = 0,
        double wrapping = 0)
    {
        shop.RunScript(OrderSql(id, module, discountExcl, discountIncl, shipping, wrapping));
    }
    static QString OrderSql(int id, const QString& module, double discountExcl = 0, double discountIncl = 0,
        double shipping = 0, double wrapping = 0)
    {
        return QString("INSERT INTO ps_orders (id_order, reference, id_carrier, id_lang, id_customer, id_cart,"
                       " id_currency, id_address_delivery, id_address_invoice, current_state, secure_key, payment,"
                       " module, total_discounts, total_discounts_tax_excl, total_discounts_tax_incl, total_shipping,"
                       " total_shipping_tax_excl, total_shipping_tax_incl, carrier_tax_rate, total_wrapping,"
                       " total_wrapping_tax_excl, total_wrapping_tax_incl, invoice_date, delivery_date, valid, date_add,"
                       " date_upd) VALUES (%1, 'XKBKNABJK', 2, 1, 1, %1, 1, 11, 12, 2, 'k', '%2', '%2', %4, %3, %4, %6,"
                       " %5, %6, 22, %8, %7, %8, '0000-00-00 00:00:00', '0000-00-00 00:00:00', 1,"
                       " NOW() - INTERVAL 1 HOUR, NOW());")
            .arg(id)
            .arg(module)
            .arg(discountExcl)
            .arg(discountIncl)
            .arg(shipping)
            .arg(std::round(shipping * 122) / 100)
            .arg(wrapping)
            .arg(std::round(wrapping * 122) / 100);
    }
    // An order of a Moka at `price` in `currency` (an id of ps_currency) at
    // `rate` to the default of its shop `negozio` (of group `gruppo`),
    // placed at `placed` (empty: an hour ago).
    void CurrencyOrder(int id, int negozio, int currency, const QString& rate, double price, const QString& placed = {},
        int gruppo = 1)
    {
        shop.RunScript(CurrencyOrderSql(id, negozio, currency, rate, price, placed, gruppo));
    }
    static QString CurrencyOrderSql(int id, int negozio, int currency, const QString& rate, double price,
        const QString& placed = {}, int gruppo = 1)
    {
        return DetailSql(id, id, 2, "Moka", 1, price, 0.5, {1}, 22, "MOKA-3") + OrderSql(id, "bankwire")
            + QString("\nUPDATE ps_orders SET id_shop=%2, id_shop_group=%3, id_currency=%4, conversion_rate=%5%6"
                      " WHERE id_order=%1;\n")
                  .arg(id)
                  .arg(negozio)
                  .arg(gruppo)
                  .arg(currency)
                  .arg(rate)
                  .arg(placed.isEmpty() ? QString() : QString(", date_add='%1'").arg(placed))
            + PrestaShopTotaliOrdine(QString("o.id_order=%1").arg(id));
    }
    // A cart rule the order used, as the shop records it.
    void CartRule(int order, double value, double valueTaxExcl, bool freeShipping = false)
    {
        shop.RunScript(QString("INSERT INTO ps_order_cart_rule (id_order, id_cart_rule, id_order_invoice, name, value,"
                               " value_tax_excl, free_shipping) VALUES (%1, 1, 0, 'Sconto', %2, %3, %4);")
                           .arg(order)
                           .arg(value)
                           .arg(valueTaxExcl)
                           .arg(freeShipping ? 1 : 0));
    }
    // The order's totals as the shop's order code writes them, from its
    // details, charges and discounts.
    void Close(int order)
    {
        shop.RunScript(PrestaShopTotaliOrdine(QString("o.id_order=%1").arg(order)));
    }
    // An order detail as the shop's order code writes it, with one tax row
    // per tax of its rule (`taxes`, ids of ps_tax) and the rate it keeps,
    // its prices with tax at their rates.
    void Detail(int order, int detail, int product, const QString& name, int quantity, double price, double weight,
        const QList<int>& taxes, double rate = 0, const QString& reference = {})
    {
        shop.RunScript(DetailSql(order, detail, product, name, quantity, price, weight, taxes, rate, reference));
    }
    static QString DetailSql(int order, int detail, int product, const QString& name, int quantity, double price,
        double weight, const QList<int>& taxes, double rate = 0, const QString& reference = {})
    {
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
                              " SELECT %1, id_tax, ROUND(%3 * rate / 100, 2), ROUND(%3 * rate / 100, 2) * %4 FROM ps_tax"
                              " WHERE id_tax=%2;\n")
                          .arg(detail)
                          .arg(tax)
                          .arg(price)
                          .arg(quantity);
        return script + PrestaShopPrezziConIva(QString("id_order_detail=%1").arg(detail));
    }
};

// Orders of two registered customers and of a guest (a customer the
// checkout marks as one), one after another: each takes its own customer,
// with its delivery address.
TEST_F(PrestashopImportTest, EachOrderTakesItsOwnCustomerRegisteredOrGuest)
{
    shop.RunScript("INSERT INTO ps_customer (id_customer, id_gender, id_lang, firstname, lastname, email, passwd, secure_key,"
                   " active, is_guest, date_add, date_upd) VALUES (2, 1, 1, 'Luca', 'Verdi', 'luca@verdi.it', 'x', 'k2', 1, 0,"
                   " NOW(), NOW()), (3, 2, 1, 'Anna', 'Neri', 'anna@neri.it', 'y', 'k3', 1, 1, NOW(), NOW());\n"
                   "INSERT INTO ps_address (id_address, id_country, id_state, id_customer, alias, company, lastname, firstname,"
                   " address1, address2, postcode, city, other, phone, phone_mobile, vat_number, dni, date_add, date_upd) VALUES"
                   " (21, 10, 150, 2, 'Casa', '', 'Verdi', 'Luca', 'Via Po 1', '', '10100', 'Torino', '', '011 555', '', '',"
                   " 'VRDLCU80A01L219X', NOW(), NOW()), (31, 10, 126, 3, 'Il mio indirizzo', '', 'Neri', 'Anna', 'Via Dante 5',"
                   " '', '20121', 'Milano', '', '02 333', '', '', '', NOW(), NOW());");
    const int customers[][2] = {{1, 11}, {3, 31}, {2, 21}, {1, 11}}; // the customer and the address of orders 21 to 24
    for (int id = 21; id <= 24; ++id) {
        Detail(id, id, 1, "Caffè in grani 1 kg", 1, 12.5, 1, {2}, 10);
        Order(id, "bankwire");
        shop.RunScript(QString("UPDATE ps_orders SET id_customer=%2, id_address_delivery=%3, id_address_invoice=%3"
                               " WHERE id_order=%1;")
                           .arg(id)
                           .arg(customers[id - 21][0])
                           .arg(customers[id - 21][1]));
        Close(id);
    }
    ScriptedDialogs dialogs;
    ASSERT_NE(Import(), "");
    const QStringList conti {"CONTI GIULIA", "Corso Buenos Aires 1", "Milano", "MI", "giulia@conti.it", "02 111", "CNTGLI85M41F205Z"};
    EXPECT_EQ(Rows("SELECT o.RIFNUMWEB, c.RAGSOC, c.INDIRIZZO, c.CITTA, c.PROVINCIA, c.EMAIL, c.TELEFONO1, c.CF FROM ORDC o"
                   " JOIN CLIENTI c ON c.CODICE=o.CODICECLIENTE ORDER BY o.RIFNUMWEB"),
        QList<QStringList>({QStringList {"21"} + conti,
            {"22", "NERI ANNA", "Via Dante 5", "Milano", "MI", "anna@neri.it", "02 333", "<null>"},
            {"23", "VERDI LUCA", "Via Po 1", "Torino", "TO", "luca@verdi.it", "011 555", "VRDLCU80A01L219X"},
            QStringList {"24"} + conti}));
}

TEST_F(PrestashopImportTest, OrdersWithMessagesDiscountsAndWrappingBecomeERPOrders)
{
    // Delivery to the account holder, invoiced to her company; two messages
    // of hers and one of the shop's staff.
    Order(21, "bankwire", 10, 11.65, 6.5, 2);
    Detail(21, 1, 1, "Caffè in grani 1 kg", 2, 12.5, 1, {2}, 10);
    Detail(21, 2, 2, "Moka &quot;Express&quot; 3 tazze", 1, 30, 0.45, {1}, 22);
    shop.RunScript("INSERT INTO ps_message (id_customer, id_employee, id_order, message, private, date_add) VALUES"
                   " (1, 0, 21, 'Lasciare al portiere', 0, NOW()), (1, 0, 21, 'Grazie!', 0, NOW()),"
                   " (0, 3, 21, 'Nota interna', 1, NOW());");
    // A discount below a cent writes no discount row; a rate without a VAT
    // code falls back to 22, and is told, with the total that differs.
    Order(22, "paypal", 0.009, 0.01);
    Detail(22, 3, 3, "Tazze (6)", 3, 18, 2, {3}, 20);
    Close(21);
    Close(22);

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("ordine web 22: riga 1, articolo TAZZE-6: aliquota 20 senza codice IVA nell'archivio (CODIVA);"
                          " riga con il codice IVA 22\rordine web 22: il totale non corrisponde a quello del negozio: 64,79"
                          " nel negozio, 65,88 nell'ordine (imponibile 54,00, IVA 11,88), differenza 1,09",
        MessageKind::Warning);
    const QString result = Import();
    const QString first = Value("SELECT ID FROM ORDC WHERE RIFNUMWEB=21"), last = Value("SELECT ID FROM ORDC WHERE RIFNUMWEB=22");
    EXPECT_EQ(result, first + ";" + last);

    EXPECT_EQ(Rows("SELECT CODICE, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA, NAZIONE, CODICEPAESE, EMAIL, TELEFONO1, TELEFONO2,"
                   " CODICEPAGAMENTO, PI, CF FROM CLIENTI ORDER BY CODICE"),
        QList<QStringList>({
            {"1000", "CONTI GIULIA", "Corso Buenos Aires 1", "20124", "Milano", "MI", "Italia", "IT", "giulia@conti.it",
                "02 111", "347 222", "3", "<null>", "CNTGLI85M41F205Z"},
            {"5000", "L´Officina del Gusto S.n.c.", "Via Garibaldi 7", "10122", "Torino", "TO", "Italia", "IT", "<null>",
                "<null>", "<null>", "3", "09876543210", "09876543210"},
        }));
    EXPECT_EQ(Rows("SELECT RIFNUMWEB, CODICECLIENTE, CODICEINTESTATARIOFATT, RAGSOCDEST, PROVINCIADEST, NOTE, CAUSALETRASPORTO,"
                   " CODICEPAGAMENTO, PESO, SPESETRASPORTO, SPESEIMBALLO, TOTALEIMPONIBILE FROM ORDC ORDER BY RIFNUMWEB"),
        QList<QStringList>({
            {"21", "1000", "5000", "CONTI GIULIA", "MI", " Lasciare al portiere Grazie!", "VENDITA", "3", "2,45", "6,5", "2", "45"},
            {"22", "1000", "5000", "CONTI GIULIA", "MI",
                " - il totale non corrisponde a quello del negozio: 64,79 nel negozio, 65,88 nell´ordine (imponibile 54,00,"
                " IVA 11,88), differenza 1,09",
                "VENDITA", "4", "6", "0", "0", "54"},
        }));
    EXPECT_EQ(Rows("SELECT O.RIFNUMWEB, R.NRIGA, R.CODICEARTICOLO, R.DESCRIZIONE, R.QUANTITAINCIFRE, R.PREZZOUNITARIO,"
                   " R.IMPORTO, R.CODIVA FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO ORDER BY O.RIFNUMWEB, R.NRIGA"),
        QList<QStringList>({
            {"21", "1", "CAFFE-1KG", "Caffè in grani 1 kg", "2", "12,5", "25", "10"},
            {"21", "2", "MOKA-3", "Moka \"Express\" 3 tazze", "1", "30", "30", "22"},
            {"21", "3", "SCONTO", "SCONTO TOTALE", "1", "-4,55", "-4,55", "10"},
            {"21", "4", "SCONTO", "SCONTO TOTALE", "1", "-5,45", "-5,45", "22"},
            {"22", "1", "TAZZE-6", "Tazze (6)", "3", "18", "54", "22"},
        }));
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "21:3,22:3");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state, ':', id_employee ORDER BY id_order)"
                          " FROM ps_order_history"),
        "21:3:0,22:3:0");
    EXPECT_EQ(Import(), "");
}

// A write-back the shop refuses leaves the order imported in the company and
// told; the orders around it go on, and the next run only moves its state.
TEST_F(PrestashopImportTest, AShopThatRefusesTheWriteBackLeavesTheOrderImportedForTheNextRunToMove)
{
    for (int order : {30, 31, 32}) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, {2}, 10);
        Close(order);
    }
    shop.RunScript("ALTER TABLE ps_order_history ADD CONSTRAINT rifiuta_31 CHECK (id_order <> 31);");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("ordine web 31: importato, ma il segno dell'ordine nel negozio non è completo", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"30"}, {"31"}, {"32"}}));
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "30:3,31:2,32:3");
    shop.RunScript("ALTER TABLE ps_order_history DROP CONSTRAINT rifiuta_31;");
    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"30"}, {"31"}, {"32"}}));
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "30:3,31:3,32:3");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order ORDER BY id_order) FROM ps_order_history"), "30,31,32");
}

// The shop refuses to move order 31 (a rule of its own on the orders): the
// shop's tables undo what the write-back began with it, so that order 31
// shows no line of a state it is not in, while the orders around it are
// moved with theirs. The next run moves it, with one line.
TEST_F(PrestashopImportTest, AnOrderTheShopRefusesToMoveKeepsNoLineOfTheMove)
{
    for (int order : {30, 31, 32}) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, {2}, 10);
        Close(order);
    }
    shop.RunScript("UPDATE ps_orders SET reference='RIFIUTA' WHERE id_order=31;\n"
                   "ALTER TABLE ps_orders ADD CONSTRAINT rifiuta_31 CHECK (reference <> 'RIFIUTA' OR current_state <> 3);");
    auto states = [this] { return shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"); };
    auto history = [this] {
        return shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state ORDER BY id_order, id_order_history) FROM"
                           " ps_order_history");
    };
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("ordine web 31: importato, ma il segno dell'ordine nel negozio non è completo", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(states(), "30:3,31:2,32:3");
    EXPECT_EQ(history(), "30:3,32:3");
    shop.RunScript("ALTER TABLE ps_orders DROP CONSTRAINT rifiuta_31;");
    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(states(), "30:3,31:3,32:3");
    EXPECT_EQ(history(), "30:3,31:3,32:3");
}

// An order the shop keeps without a date ('0000-00-00 00:00:00', written by
// a server outside strict mode) fails alone until the operator enters it by
// hand and says so with MANO and a date of his own: on this strict server
// the order moves to the final state by its number and the state read,
// with one line, told as the shop holds it, and no run names it again.
TEST_F(PrestashopImportTest, AnOrderWithoutADateEnteredByHandIsMovedAndNamedNoMore)
{
    Order(30, "bankwire");
    Detail(30, 30, 1, "Caffè", 1, 12.5, 1, {2}, 10);
    Close(30);
    shop.RunScript("SET SESSION sql_mode='';\nUPDATE ps_orders SET date_add='0000-00-00 00:00:00' WHERE id_order=30;");
    const QStringList importa {"ImportOrdiniWebE", "1"};
    EseguiNelHost({
        {"refused", importa, 3, "Ordini web non importati: 1 (30)",
            "ordine web 30: non importato: il negozio non ha una data valida"},
        {"entered by hand", {"ImportOrdiniWebESingolo", "1", "30", "18/12/2026 10:00:00", "MANO"}, 0,
            "Ordine web 30 inserito a mano",
            "ordine web 30: inserito a mano dall'operatore (importazione del singolo ordine, scelta MANO): non importato,"
            " spostato nel negozio allo stato finale"},
        {"named no more", importa, 0, "", ""},
    });
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state) FROM ps_orders"), "30:3");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state) FROM ps_order_history"), "30:3");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
}

// A shop user that may not change the orders, as on OpenCart: the orders
// are imported, the refused right told once with what to grant, and the
// shop's tables keep no line of a move that did not happen; once granted,
// the next run moves each order, valid as its state counts as a sale.
TEST_F(PrestashopImportTest, AUserThatMayNotChangeTheOrdersIsToldWhatToGrantAndLeavesNoLine)
{
    for (int order : {30, 31}) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, {2}, 10);
        Close(order);
    }
    shop.RunScript("UPDATE ps_orders SET valid=0;");
    const QString user = ShopUserWithRights(shop, "SELECT, INSERT, DELETE");
    auto states = [this] {
        return shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state, ':', valid ORDER BY id_order) FROM ps_orders");
    };
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web importati con avvisi: 2.\rordine web 30: importato, ma non segnato nel negozio",
            MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"30"}, {"31"}}));
    EXPECT_EQ(states(), "30:2:0,31:2:0");
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM ps_order_history"), "0");
    EXPECT_TRUE(ToldOf(30).contains(QString("GRANT UPDATE ON `%1`.`ps_orders` TO '%2'@'127.0.0.1'; GRANT SELECT, INSERT ON"
                                            " `%1`.`ps_order_history` TO '%2'@'127.0.0.1'")
                                        .arg(shop.Name(), user)))
        << qPrintable(ToldOf(30));
    EXPECT_EQ(ToldOf(31), "importato, ma non segnato nel negozio: il server del negozio non permette di cambiarne lo stato,"
                          " come detto per l'ordine web 30");

    shop.RunScript(QString("GRANT UPDATE ON `%1`.* TO '%2'@'127.0.0.1';").arg(shop.Name(), user));
    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
    EXPECT_EQ(states(), "30:3:1,31:3:1");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state, ':', id_employee ORDER BY id_order) FROM"
                          " ps_order_history"),
        "30:3:0,31:3:0");
    shop.RunScript(QString("DROP USER '%1'@'127.0.0.1';").arg(user));
}

// A run killed outright after its orders' commits and before the shop's
// write-back leaves them owed to the shop in the company. The owner cancels
// one meanwhile, and another while the next run settles them (its change
// pending when the settlement's update comes, committed after): the next
// run moves the third only from the import state and names both others
// with the state the owner gave them, never the import state a read of the
// write-back's own snapshot would still show.
TEST_F(PrestashopImportTest, OrdersAKilledRunLeftUnmarkedAndTheOwnerCancelledAreNamedWithTheOwnersState)
{
    shop.RunScript("INSERT INTO ps_order_state (id_order_state, invoice, send_email, module_name, color, unremovable, hidden,"
                   " logable, delivery, shipped, paid, deleted) VALUES (6, 0, 1, '', 'red', 1, 0, 0, 0, 0, 0, 0);\n"
                   "INSERT INTO ps_order_state_lang (id_order_state, id_lang, name, template) VALUES (6, 1, 'Annullato',"
                   " 'order_canceled');");
    for (int order : {30, 31, 32}) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, {2}, 10);
        Close(order);
    }
    ImportazioneUccisaPrimaDelSegno(shop, "ps_orders", 3);
    auto states = [this] { return shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"); };
    EXPECT_EQ(states(), "30:2,31:2,32:2");
    auto cancel = [](int order) {
        return QString("UPDATE ps_orders SET current_state=6, valid=0, date_upd=NOW() WHERE id_order=%1").arg(order);
    };
    auto cancelLine = [](int order) {
        return QString("INSERT INTO ps_order_history (id_employee, id_order, id_order_state, date_add) VALUES (1, %1, 6, NOW())")
            .arg(order);
    };
    shop.RunScript(cancel(31) + ";\n" + cancelLine(31) + ";");
    const QString told = "importato da un'importazione precedente e non ancora segnato nel negozio, ma intanto il negozio"
                         " lo ha spostato allo stato 6 (Annullato), che resta: controllare l'ordine importato";
    {
        TitolareNegozio titolare(shop, {"START TRANSACTION", cancel(32)}, "UPDATE `ps_orders` SET current_state",
            [&](qint64) { return QStringList {cancelLine(32)}; }, {"COMMIT"});
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web importati con avvisi: 2.\rordine web 31: " + told + "\rordine web 32: " + told,
            MessageKind::Warning);
        EXPECT_EQ(Import(), "");
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(states(), "30:3,31:6,32:6");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state, ':', id_employee ORDER BY id_order,"
                          " id_order_history) FROM ps_order_history"),
        "30:3:0,31:6:1,32:6:1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
    ScriptedDialogs dialogs;
    EXPECT_EQ(Import(), "");
}

// The owner's lines, as PrestaShop writes them: by an employee of the
// admin, and by a module without one (employee 0: the look of the
// module's own lines), after a run killed before it moved any order, after
// one killed between the orders' moves and their lines (the shop undoes
// both), and after a user refused the right to move them, granted later:
// an employee ships order 30 and a carrier module moves it to the final
// state; an employee ships order 32 and the payment module takes it back to
// the payment accepted; order 31 is left. The next runs keep every line of
// the shop's and give orders 31 and 32 a line each after them.
class PrestashopRigheDelTitolareTest : public PrestashopImportTest, public testing::WithParamInterface<Passo> {};

TEST_P(PrestashopRigheDelTitolareTest, EveryLineOfTheOwnersAndOfTheModulesStays)
{
    shop.RunScript("INSERT INTO ps_order_state (id_order_state, invoice, send_email, module_name, color, unremovable, hidden,"
                   " logable, delivery, shipped, paid, deleted) VALUES (4, 1, 1, '', 'blue', 1, 0, 1, 1, 1, 1, 0);\n"
                   "INSERT INTO ps_order_state_lang (id_order_state, id_lang, name, template) VALUES (4, 1, 'Spedito',"
                   " 'shipped');");
    auto sposta = [](int order, int state, int employee) {
        return QString("UPDATE ps_orders SET current_state=%2, date_upd=NOW() WHERE id_order=%1;\n"
                       "INSERT INTO ps_order_history (id_employee, id_order, id_order_state, date_add) VALUES (%3, %1, %2,"
                       " NOW());\n")
            .arg(order)
            .arg(state)
            .arg(employee);
    };
    for (int order : {30, 31, 32}) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, {2}, 10);
        Close(order);
        // The payment module's own line as the order is placed.
        shop.RunScript(sposta(order, 2, 0));
    }
    RigheDelTitolareDopo(shop,
        {"ps_orders", "ps_order_history", "INSERT INTO `ps_order_history`",
            "SELECT GROUP_CONCAT(id_order, ':', id_order_state, ':', id_employee ORDER BY id_order_history)"
            " FROM ps_order_history",
            "SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders",
            sposta(30, 4, 1) + sposta(30, 3, 0) + sposta(32, 4, 1) + sposta(32, 2, 0), "", "30:3,31:3,32:3",
            "31:3:0,32:3:0"},
        GetParam());
}

INSTANTIATE_TEST_SUITE_P(, PrestashopRigheDelTitolareTest,
    testing::Values(Passo::PrimaDelloStato, Passo::TraStatoERiga, Passo::PermessoConcesso), NomePasso);

// The owner's admin gives number 31 to another customer's order while the
// write-back of the orders a killed run left owed waits for it, after the
// run found each as imported: the new order is neither moved nor given a
// line, and is named, the run ending with work left; the run after leaves
// it to the operator.
TEST_F(PrestashopImportTest, ANumberReusedWhileItsWriteBackWaitsIsNeitherMovedNorSilent)
{
    auto history = [this] {
        return shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state, ':', id_employee ORDER BY id_order_history)"
                           " FROM ps_order_history");
    };
    for (int order : {30, 31, 32}) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, {2}, 10);
        Close(order);
        shop.RunScript(QString("INSERT INTO ps_order_history (id_employee, id_order, id_order_state, date_add) VALUES (0, %1,"
                               " 2, NOW());")
                           .arg(order));
    }
    ImportazioneUccisaPrimaDelSegno(shop, "ps_orders", 3);
    const QString prima = history();
    auto data = [this](const char* giorni) {
        return shop.Scalar(QString("SELECT DATE_FORMAT(date_add + INTERVAL %1 DAY, '%d/%m/%Y %H:%i:%s') FROM ps_orders"
                                   " WHERE id_order=31")
                               .arg(giorni));
    };
    const QString importata = data("0"), nuova = data("1");
    const QString told = "ordine web 31: importato da un'importazione precedente, ma prima di segnarlo nel negozio l'ordine web di questo numero è diventato del "
        + nuova + " (lo stesso ordine, la cui data un modulo del negozio ha cambiato, o un ordine nuovo a cui il negozio ha"
                  " dato il numero): resta nel suo stato e non è segnato: confrontare cliente, totale e righe dell'ordine"
                  " importato con quelli dell'ordine nel negozio";
    const QStringList importa {"ImportOrdiniWebE", "1"};
    {
        TitolareNegozio titolare(shop,
            {"START TRANSACTION", "UPDATE ps_orders SET date_add=date_add + INTERVAL 1 DAY, date_upd=NOW() WHERE id_order=31"},
            "UPDATE `ps_orders` SET current_state", [](qint64) { return QStringList {}; }, {"COMMIT"});
        EseguiNelHost({{"the next run", importa, 3, told, told}});
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    const QString attende = "non importati: 1 (31 importato con la data " + importata + NelDocumento("31") + ", nel negozio del " + nuova + ")";
    EseguiNelHost({{"a run after it", importa, 3, attende}});
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "30:3,31:2,32:3");
    EXPECT_EQ(history(), prima + ",30:3:0,32:3:0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
}

// A number the shop re-uses while the company owes a mark for it, as on
// OpenCart: after a kill and after a right granted.
class PrestashopNumeroRiusatoTest : public PrestashopImportTest,
                                    public testing::WithParamInterface<Interruzione> {};

TEST_P(PrestashopNumeroRiusatoTest, TheNewOrderOfANumberStillOwedIsLeftToTheOperator)
{
    for (int order : {30, 31, 32}) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, {2}, 10);
        Close(order);
    }
    NumeroRiusatoDopo(shop, {"ps_orders", "id_order", "date_add", "current_state", "ps_order_history", "id_order_state", {30, 31, 32}, 3}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(, PrestashopNumeroRiusatoTest,
    testing::Values(Interruzione::Uccisa, Interruzione::PermessoConcesso), NomeInterruzione);

// What a scheduler reads from the exit status, as for OpenCart: an order put
// back into the import state with its date only moves, its history line not
// written twice; one of a number imported with another date waits (3), told
// once; a wrong date and settings naming what the shop does not have (a
// state its admin deleted among them) are refused (1), nothing moved.
TEST_F(PrestashopImportTest, RefusalsEndWithOneAndOrdersLeftWaitingWithThree)
{
    Order(21, "bankwire");
    Detail(21, 1, 1, "Caffè in grani 1 kg", 2, 12.5, 1, {2}, 10);
    Close(21);
    auto data = [this](const QString& espressione) {
        return shop.Scalar("SELECT DATE_FORMAT(" + espressione + ", '%d/%m/%Y %H:%i:%s') FROM ps_orders WHERE id_order=21");
    };
    const QString importata = data("date_add"), nuova = data("date_add + INTERVAL 1 DAY");
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QString nessuna = "che il negozio non ha: nessun ordine importato o spostato";
    auto negozio = [this](const QString& sql) { return [=, this] { shop.RunScript(sql); }; };
    auto impostazione = [this](const char* chiave, const char* valore) { return [=, this] { Setting(chiave, valore); }; };
    EseguiNelHost({
        {"ordine importato", importa, 0, "", ""},
        {"rimesso nello stato da importare con la sua data", importa, 0, "", "",
            negozio("UPDATE ps_orders SET current_state=2 WHERE id_order=21;")},
        {"un numero già importato con un'altra data", importa, 3,
            "non importati: 1 (21 importato con la data " + importata,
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
    EseguiNelHost(SenzaOggettiNecessari({importa}));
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
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA) VALUES (0, 0)");
    shop.RunScript("INSERT INTO ps_tax (id_tax, rate) VALUES (6, 2.000);");
    QList<QStringList> rows;
    double weight = 0;
    int detail = 0;
    for (const auto& c : cases) {
        ++detail;
        Detail(40, detail, c.product, "Articolo", c.quantity, 10, c.weight, c.taxes, c.rate, c.reference);
        rows.append({c.row[0], c.row[1], c.row[2], c.row[3]});
        weight += c.weight * c.quantity;
    }
    Order(40, "bankwire");
    Close(40);
    ScriptedDialogs dialogs;
    ASSERT_NE(Import(), "");
    EXPECT_EQ(Rows("SELECT CODICEARTICOLO, QUANTITAINCIFRE, IMPORTO, CODIVA FROM RIGHEORDC ORDER BY NRIGA"), rows);
    EXPECT_EQ(Rows("SELECT PESO, TOTALEIMPONIBILE FROM ORDC"),
        QList<QStringList>({{QString::number(weight).replace('.', ','), "100"}}));
}

// Each order's rows carry the VAT the shop recorded on them, its cart rules
// the spread the shop makes over the products' rates (a free-shipping rule
// takes the shipping off), its charges the shipping and wrapping; an order
// in another currency is in the shop's own; weights are in kilograms (the
// shop here weighs in grams); a gift's wrapping and card are in the notes.
// No order is wrong and silent: each adds up, to the cent and rate by rate,
// to what the shop charged, or is told with the figure.
TEST_F(PrestashopImportTest, EachOrderAddsUpToWhatTheShopCharged)
{
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (308, 0, 'N.I. art. 8')");
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (404, 4, 'IVA 4% editoria')");
    shop.RunScript("UPDATE ps_configuration SET value='g' WHERE name='PS_WEIGHT_UNIT';");
    struct Line {
        int product;
        double price;
        QList<int> taxes;
        double rate;
        double centRate = -1; // the rate of prices with tax the shop kept to the cent
    };
    const struct {
        const char* what;
        QList<Line> details;
        double shipping, wrapping;
        double ruleIncl, ruleExcl;
        bool freeShipping;
        QList<QStringList> rows; // article, amount, VAT code
        const char* charges;     // SPESETRASPORTO, SPESEIMBALLO
        const char* order = "";  // what else the shop recorded on the order
        const char* note = "<null>";
        const char* told = ""; // what the operator is told of the order
    } cases[] = {
        {"a cart rule over two rates", {{1, 12.5, {2}, 10}, {2, 30, {1}, 22}}, 0, 0, 11.85, 10, false,
            {{"CAFFE-1KG", "12,5", "10"}, {"MOKA-3", "30", "22"}, {"SCONTO", "-2,94", "10"}, {"SCONTO", "-7,06", "22"}},
            "0|0"},
        {"an untaxed product", {{3, 30, {}, 0}}, 0, 0, 0, 0, false, {{"TAZZE-6", "30", "308"}}, "0|0"},
        {"a free-shipping rule", {{2, 30, {1}, 22}}, 6.5, 0, 7.93, 6.5, true, {{"MOKA-3", "30", "22"}}, "0|0"},
        {"shipping and wrapping", {{2, 30, {1}, 22}}, 6.5, 2, 0, 0, false, {{"MOKA-3", "30", "22"}}, "6,5|2"},
        {"another currency", {{2, 37.5, {1}, 22}}, 0, 0, 0, 0, false, {{"MOKA-3", "30", "22"}}, "0|0",
            "id_currency=2, conversion_rate=1.25", " - Ordine in USD al cambio 1,25 per 1 EUR: importi in EUR"},
        {"a rate of two codes", {{1, 10, {4}, 4}}, 0, 0, 0, 0, false, {{"CAFFE-1KG", "10", "4"}}, "0|0", "", "<null>",
            "riga 1, articolo CAFFE-1KG: aliquota 4 con più codici IVA nell'archivio (CODIVA 4, 404); riga con il codice IVA 4,"
            " come ogni riga di questa aliquota nell'importazione"},
        {"a gift with its message", {{2, 30, {1}, 22}}, 0, 2, 0, 0, false, {{"MOKA-3", "30", "22"}}, "0|2",
            "gift=1, gift_message='Tanti auguri, Anna!'", " - Confezione regalo: Tanti auguri, Anna!"},
        {"a wrapping priced to the cent", {{2, 30, {1}, 22}}, 0, 2.35, 0, 0, false, {{"MOKA-3", "30", "22"}}, "0|2,35"},
        {"another wrapping to the cent", {{2, 30, {1}, 22}}, 0, 1.99, 0, 0, false, {{"MOKA-3", "30", "22"}}, "0|1,99"},
        // Coded as the rate of two codes above, which the run told once.
        {"a detail with its own rate and cent prices", {{1, 0.95, {}, 4, 4}}, 0, 0, 0, 0, false, {{"CAFFE-1KG", "0,95", "4"}},
            "0|0"},
        {"a detail with cent prices and no rate of its own", {{2, 2.35, {}, 0, 22}}, 0, 0, 0, 0, false,
            {{"MOKA-3", "2,35", "22"}}, "0|0"},
    };
    int order = 50, detail = 0;
    for (const auto& c : cases) {
        ++order;
        for (const Line& line : c.details) {
            Detail(order, ++detail, line.product, "Articolo", 1, line.price, 1000, line.taxes, line.rate,
                line.product == 1 ? "CAFFE-1KG" : line.product == 2 ? "MOKA-3" : "TAZZE-6");
            if (line.centRate >= 0)
                shop.RunScript(QString("UPDATE ps_order_detail SET unit_price_tax_incl=ROUND(unit_price_tax_excl * %1, 2),"
                                       " total_price_tax_incl=ROUND(unit_price_tax_excl * %1, 2) * product_quantity"
                                       " WHERE id_order_detail=%2;")
                                   .arg(1 + line.centRate / 100)
                                   .arg(detail));
        }
        Order(order, "bankwire", c.ruleExcl, c.ruleIncl, c.shipping, c.wrapping);
        if (*c.order)
            shop.RunScript(QString("UPDATE ps_orders SET %1 WHERE id_order=%2;").arg(c.order).arg(order));
        if (c.ruleExcl)
            CartRule(order, c.ruleIncl, c.ruleExcl, c.freeShipping);
        Close(order);
    }
    ScriptedDialogs dialogs;
    ExpectToldOrders(dialogs, cases, 51);
    ASSERT_NE(Import(), "");
    order = 50;
    for (const auto& c : cases) {
        ++order;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Rows(QString("SELECT R.CODICEARTICOLO, R.IMPORTO, R.CODIVA FROM RIGHEORDC R JOIN ORDC O"
                               " ON O.ID=R.CODICEDOCUMENTO WHERE O.RIFNUMWEB=%1 ORDER BY R.NRIGA")
                           .arg(order)),
            c.rows);
        const QStringList charges = QString(c.charges).split('|');
        EXPECT_EQ(Rows(QString("SELECT PESO, SPESETRASPORTO, SPESEIMBALLO, NOTE FROM ORDC WHERE RIFNUMWEB=%1").arg(order)),
            QList<QStringList>({{QString::number(c.details.size()), charges[0], charges[1], c.note}}));
        EXPECT_EQ(ToldOf(order), c.told);
    }
    // Every difference told stands or falls with its order.
    EXPECT_EQ(Rows(LineeDelLogFuoriDalloroOrdine), QList<QStringList>());
}

// The weight unit as the shop's admin spelled it; a unit the reader cannot
// convert, or none, is told in words and the weight left unwritten.
TEST_F(PrestashopImportTest, TheWeightUnitIsReadAsTheShopSpellsIt)
{
    const struct {
        const char* unit;
        double weight;
        const char* kilograms;
        const char* told = "";
    } cases[] = {
        {"kgs", 2, "2"},
        {"gr", 500, "0,5"},
        {"grammi", 1500, "1,5"},
        {"Kg.", 3, "3"},
        {"kilogram", 1, "1"},
        {" Oz ", 16, "0,45359237"},
        {"", 2, "<null>", "peso in un'unità che non si converte in chili (unità non indicata dal negozio): peso dell'ordine"
                          " non scritto"},
        {"stone", 1, "<null>", "peso in un'unità che non si converte in chili (stone): peso dell'ordine non scritto"},
    };
    int order = 70;
    for (const auto& c : cases) {
        ++order;
        SCOPED_TRACE(c.unit);
        shop.RunScript(QString("UPDATE ps_configuration SET value='%1' WHERE name='PS_WEIGHT_UNIT';").arg(c.unit));
        Detail(order, order, 1, "Caffè", 2, 12.5, c.weight / 2, {2}, 10, "CAFFE-1KG");
        Order(order, "bankwire");
        Close(order);
        ScriptedDialogs dialogs;
        if (*c.told)
            dialogs.ExpectMessage(QString("Ordini web importati con avvisi: 1.\rordine web %1: %2").arg(order).arg(c.told),
                MessageKind::Warning);
        ASSERT_NE(Import(), "");
        QString peso = Value(QString("SELECT PESO FROM ORDC WHERE RIFNUMWEB=%1").arg(order));
        if (QString(c.kilograms) == "<null>")
            EXPECT_EQ(peso, "<null>");
        else
            EXPECT_NEAR(peso.replace(',', '.').toDouble(), QString(c.kilograms).replace(',', '.').toDouble(), 0.0005);
        EXPECT_EQ(ToldOf(order), c.told);
    }
}

// A multistore install: each order's weights are in the unit of its own
// shop, as the shop reads its settings (the shop's own row, else its
// group's, else the install's), never of the first shop that sets one. The
// Italian shop weighs in kilograms (the install's), the US shop in pounds
// (its group's), the wholesale shop in grams (its own, written in the
// shop's context), the US outlet in ounces (its own, over its group's
// pounds).
TEST_F(PrestashopImportTest, EachOrdersWeightIsInTheUnitOfItsOwnShop)
{
    // A second row of the flag, switched off, after the first: the shop
    // reads the first row of the name alone.
    shop.RunScript("UPDATE ps_configuration SET value='1' WHERE name='PS_MULTISHOP_FEATURE_ACTIVE';\n"
                   "INSERT INTO ps_configuration (id_shop_group, id_shop, name, value, date_add, date_upd) VALUES"
                   " (NULL, NULL, 'PS_MULTISHOP_FEATURE_ACTIVE', '0', NOW(), NOW());\n"
                   "INSERT INTO ps_shop_group (id_shop_group, name, share_customer, share_order, share_stock, active, deleted)"
                   " VALUES (2, 'USA', 0, 0, 0, 1, 0);\n"
                   "INSERT INTO ps_shop (id_shop, id_shop_group, name, id_category, id_theme, active, deleted)"
                   " VALUES (2, 2, 'US Store', 2, 1, 1, 0), (3, 1, 'Ingrosso', 2, 1, 1, 0), (4, 2, 'US Outlet', 2, 1, 1, 0);\n"
                   "INSERT INTO ps_configuration (id_shop_group, id_shop, name, value, date_add, date_upd) VALUES"
                   " (1, 3, 'PS_WEIGHT_UNIT', 'g', NOW(), NOW()), (2, NULL, 'PS_WEIGHT_UNIT', 'lb', NOW(), NOW()),"
                   " (2, 4, 'PS_WEIGHT_UNIT', 'oz', NOW(), NOW());");
    const struct {
        int id, shop, group;
        double weight; // of a piece, two pieces an order
        double kilograms;
    } cases[] = {
        {81, 1, 1, 1.65, 3.3},
        {82, 2, 2, 4.409, 8.818 * 0.45359237},
        {83, 3, 1, 250, 0.5},
        {84, 4, 2, 8, 16 * 0.028349523125},
    };
    for (const auto& c : cases) {
        Detail(c.id, c.id, 1, "Caffè", 2, 12.5, c.weight, {2}, 10, "CAFFE-1KG");
        Order(c.id, "bankwire");
        shop.RunScript(QString("UPDATE ps_orders SET id_shop=%2, id_shop_group=%3 WHERE id_order=%1;\n"
                               "UPDATE ps_order_detail SET id_shop=%2 WHERE id_order=%1;")
                           .arg(c.id)
                           .arg(c.shop)
                           .arg(c.group));
        Close(c.id);
    }
    ScriptedDialogs dialogs;
    ASSERT_NE(Import(), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_NEAR(Value(QString("SELECT PESO FROM ORDC WHERE RIFNUMWEB=%1").arg(c.id)).replace(',', '.').toDouble(),
            c.kilograms, 0.0005);
        EXPECT_EQ(ToldOf(c.id), "");
    }
}

// PrestaShop keeps an order's amounts in its currency, with its rate to the
// default of the order's own shop at its time, which the order does not
// name. The shop's own setting unchanged since before the order decides;
// else an order at rate 1 shows it; another is read by its shop's own
// records around it: its orders at rate 1 and the setting that applies to
// it now. Today's rates decide nothing: the dollar has moved to 1.05 since,
// and a pound row the shop deleted keeps its rate against a former dollar
// default. In a multistore install whose second shop keeps the dollar (its
// own PS_CURRENCY_DEFAULT), each order is judged by its own shop's records,
// and those refused wait for the operator.
TEST_F(PrestashopImportTest, EachOrdersCurrencyIsReadByItsOwnShopsRecordsOfItsDefault)
{
    const QString allora = " con la valuta del negozio di allora, che ";
    const QString attesa = ", " + negozio::AttesaOperatore;
    const QString installato = DateTimeToStr(QDateTime(QDate(2014, 3, 1), QTime(9, 0)));
    const QString dollari =
        "ordine in USD al cambio 1" + allora + "quindi era USD: importi non in EUR, ordine non importato" + attesa;
    const QString propria = "era USD (PS_CURRENCY_DEFAULT del negozio, così dal " + installato + ")";
    const struct {
        int id, shop, currency;
        const char* rate;
        double price;
        const char* note;
        QString told; // what the order is told; empty: imported with 30.00 of goods
    } cases[] = {
        {70, 1, 2, "1", 37.5, "", dollari},
        {71, 1, 1, "1", 30, "<null>", {}},
        {72, 1, 2, "1.25", 37.5, " - Ordine in USD al cambio 1,25 per 1 EUR: importi in EUR", {}},
        {73, 1, 1, "1", 30, "<null>", {}},
        {74, 2, 2, "1", 37.5, "",
            "ordine in USD al cambio 1" + allora + "quindi era USD ed " + propria
                + ": importi in USD, non in EUR, ordine non importato" + attesa},
        {75, 2, 1, "0.8", 30, "<null>", {}},
        {76, 2, 3, "0.7", 21, "",
            "ordine in GBP al cambio 0,7" + allora + propria
                + ", prima non era EUR (ordine 75 in EUR al cambio 0,8) e dopo era USD (vista dall'importazione del <ora>):"
                  " importi non in EUR, ordine non importato"
                + attesa},
        {77, 1, 2, "1.25", 37.5, " - Ordine in USD al cambio 1,25 per 1 EUR: importi in EUR", {}},
    };
    shop.RunScript("UPDATE ps_configuration SET value='1' WHERE name='PS_MULTISHOP_FEATURE_ACTIVE';\n"
                   "INSERT INTO ps_shop (id_shop, id_shop_group, name, id_category, id_theme, active, deleted)"
                   " VALUES (2, 1, 'Outlet', 2, 1, 1, 0);\n"
                   "INSERT INTO ps_configuration (id_shop_group, id_shop, name, value, date_add, date_upd)"
                   " VALUES (1, 2, 'PS_CURRENCY_DEFAULT', '2', '2014-03-01 09:00:00', '2014-03-01 09:00:00');\n"
                   "INSERT INTO ps_currency (id_currency, name, iso_code, iso_code_num, sign, blank, format, decimals,"
                   " conversion_rate, deleted) VALUES (3, 'Pound', 'GBP', '826', '£', 0, 1, 1, 0.700000, 1),"
                   " (4, 'Pound', 'GBP', '826', '£', 0, 1, 1, 0.850000, 0);\n"
                   "UPDATE ps_currency SET conversion_rate=1.05 WHERE id_currency=2;\n"
                   "INSERT INTO ps_currency_shop (id_currency, id_shop, conversion_rate) VALUES (1, 2, 0.8), (2, 2, 1),"
                   " (3, 2, 0.7), (4, 1, 0.85);\n"
                   "UPDATE ps_currency_shop SET conversion_rate=1.05 WHERE id_currency=2 AND id_shop=1;");
    for (const auto& c : cases)
        CurrencyOrder(c.id, c.shop, c.currency, c.rate, c.price);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web non importati, in attesa dell'operatore: 3 (70, 74, 76).", MessageKind::Warning);
    Import();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QString prefix = QString("Importazione ordini web (PrestaShop), ordine web %1: ").arg(c.id);
        QStringList told;
        for (const QStringList& row : Rows("SELECT OPERAZIONE FROM LOGERRORI WHERE OPERAZIONE LIKE '" + prefix + "%' ORDER BY ID"))
            told << row.first().mid(prefix.size());
        EXPECT_EQ(SenzaOraVista(told.join('\n')),
            c.told.isEmpty() ? QString() : QString("non importato: " + c.told).replace('\'', QChar(0xB4)));
        EXPECT_EQ(Rows(QString("SELECT TOTALEIMPONIBILE, NOTE FROM ORDC WHERE RIFNUMWEB=%1").arg(c.id)),
            c.told.isEmpty() ? QList<QStringList>({{"30", c.note}}) : QList<QStringList>());
    }
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"),
        "70:2,71:3,72:3,73:3,74:2,75:3,76:2,77:3");
}

// The sightings' order whatever the runs' clocks
// (VisteNellOrdineDelleImportazioni), on the second shop of a multistore
// install: its own row of the dollar, dated after order 1, is removed by
// the owner, so that the shop reads the install's row of the euro again,
// which cannot vouch for the time the removed row covered; only the runs'
// sightings show the dollar of order 2's time.
TEST_F(PrestashopImportTest, SightingsAreTakenInTheOrderOfTheRunsWhateverTheirClocks)
{
    VisteNellOrdineDelleImportazioni({"prestashop", "prestashop.sql",
        ClienteSql
            + QString("UPDATE ps_configuration SET value='1' WHERE name='PS_MULTISHOP_FEATURE_ACTIVE';\n"
                      "INSERT INTO ps_shop (id_shop, id_shop_group, name, id_category, id_theme, active, deleted)"
                      " VALUES (2, 1, 'Outlet', 2, 1, 1, 0);\n"
                      "INSERT INTO ps_currency (id_currency, name, iso_code, iso_code_num, sign, blank, format, decimals,"
                      " conversion_rate) VALUES (3, 'Pound', 'GBP', '826', '£', 0, 1, 1, 0.860000);\n")
            + CurrencyOrderSql(1, 2, 1, "1", 30, "2026-01-01 10:00:00")
            + "INSERT INTO ps_configuration (id_shop_group, id_shop, name, value, date_add, date_upd)"
              " VALUES (1, 2, 'PS_CURRENCY_DEFAULT', '2', '2026-01-01 11:00:00', '2026-01-01 11:00:00');\n"
              "UPDATE ps_currency SET conversion_rate=IF(id_currency=2, 1, IF(id_currency=3, 0.79, 0.92));\n"
            + CurrencyOrderSql(2, 2, 3, "0.79", 23.7, "2026-01-01 12:00:00")
            + "UPDATE ps_orders SET current_state=1 WHERE id_order=2;\n",
        "DELETE FROM ps_configuration WHERE name='PS_CURRENCY_DEFAULT' AND id_shop=2;\n"
        "UPDATE ps_currency SET conversion_rate=IF(id_currency=2, 1.09, IF(id_currency=3, 0.86, 1));",
        "UPDATE ps_orders SET current_state=2, date_upd=NOW() WHERE id_order=2;",
        "non importato: ordine in GBP al cambio 0,79 con la valuta del negozio di allora, che prima era EUR (ordine 1 al"
        " cambio 1) e dopo era USD (vista dall'importazione del <ora>): il negozio l'ha cambiata tra i due, non si sa se"
        " era EUR, ordine non importato, "
            + negozio::AttesaOperatore});
}

// The currency of a multistore install's orders, as its shops' setting rows
// come and go: a shop's own row (or its group's) set the dollar since
// before an order in pounds, which is refused. The owner "mends" it as the
// admin offers, letting the shop take the value of all shops: the row is
// deleted. The order is refused still: the install's row, unchanged since
// before the order, may have stood behind the removed one then, and the
// shop keeps no trace of that; the first run's own sighting of the dollar
// shows it. Each refusal waits for the operator, kept out of every later
// run: logged once, named by every run, which exits with 3.
TEST_F(PrestashopImportTest, ARemovedRowOfTheShopOrOfItsGroupNeverLetsTheInstallsRowVouchForThePast)
{
    shop.RunScript("UPDATE ps_configuration SET value='1' WHERE name='PS_MULTISHOP_FEATURE_ACTIVE';\n"
                   "INSERT INTO ps_shop_group (id_shop_group, name, share_customer, share_order, share_stock, active, deleted)"
                   " VALUES (2, 'USA', 0, 0, 0, 1, 0);\n"
                   "INSERT INTO ps_shop (id_shop, id_shop_group, name, id_category, id_theme, active, deleted)"
                   " VALUES (2, 2, 'US Store', 2, 1, 1, 0), (3, 2, 'US Outlet', 2, 1, 1, 0);\n"
                   "INSERT INTO ps_currency (id_currency, name, iso_code, iso_code_num, sign, blank, format, decimals,"
                   " conversion_rate) VALUES (3, 'Pound', 'GBP', '826', '£', 0, 1, 1, 0.790000);\n"
                   "INSERT INTO ps_configuration (id_shop_group, id_shop, name, value, date_add, date_upd) VALUES"
                   " (2, 2, 'PS_CURRENCY_DEFAULT', '2', '2014-03-01 09:00:00', '2014-03-01 09:00:00'),"
                   " (2, NULL, 'PS_CURRENCY_DEFAULT', '2', '2014-03-01 09:00:00', '2014-03-01 09:00:00');");
    // 100 dollars each, in pounds.
    CurrencyOrder(90, 2, 3, "0.79", 79, {}, 2);
    CurrencyOrder(91, 3, 3, "0.79", 79, {}, 2);
    const QString allora = "non importato: ordine in GBP al cambio 0,79 con la valuta del negozio di allora, che ";
    const QString attesa = ", " + negozio::AttesaOperatore;
    const QString vista = "dopo era USD (vista dall'importazione del <ora>): ";
    const QString propria = allora + "era USD (PS_CURRENCY_DEFAULT del negozio, così dal "
        + DateTimeToStr(QDateTime(QDate(2014, 3, 1), QTime(9, 0))) + ") e " + vista
        + "importi in USD, non in EUR, ordine non importato" + attesa;
    const QString vistaDollaro = allora + "prima nessun ordine al cambio 1 la indica e " + vista
        + "non si sa se era EUR, ordine non importato" + attesa;
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QString nominati = "Ordini web non importati, in attesa dell'operatore: 2 (90, 91).";
    EseguiNelHost({
        {"la riga del negozio e quella del gruppo", importa, 3, nominati,
            "ordine web 90: " + propria + "\nImportazione ordini web (PrestaShop), ordine web 91: " + vistaDollaro},
        {"ancora", importa, 3, nominati, ""},
        // Both are kept for the operator: nothing new to log.
        {"le righe tolte", importa, 3, nominati, "",
            [this] { shop.RunScript("DELETE FROM ps_configuration WHERE name='PS_CURRENCY_DEFAULT' AND id_shop_group=2;"); }},
        {"e ancora", importa, 3, nominati, ""},
    });
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "90:2,91:2");
}

// A shop of one install, the multistore feature off since it was installed,
// its setting of the euro unchanged since before its orders: the setting
// shows each order's moment, but decides nothing alone. The dollar was left
// at 1.000000 by the localization pack: its orders at rate 1 show the dollar
// as the default, against the setting, and the order in pounds between them
// has its witnesses disagree: every one waits for the operator, told what
// each shows. An order placed before the setting's last change (under the
// dollar the shop had then) is its own record, at rate 1 in dollars.
TEST_F(PrestashopImportTest, TheShopsOwnSettingSinceBeforeAnOrderDecidesNothingAgainstTheOrdersAroundIt)
{
    shop.RunScript("INSERT INTO ps_currency (id_currency, name, iso_code, iso_code_num, sign, blank, format, decimals,"
                   " conversion_rate) VALUES (3, 'Pound', 'GBP', '826', '£', 0, 1, 1, 0.850000);\n"
                   "UPDATE ps_currency SET conversion_rate=1 WHERE id_currency=2;\n"
                   "UPDATE ps_configuration SET date_upd='2015-01-01 09:00:00' WHERE name='PS_CURRENCY_DEFAULT';");
    const struct {
        int id, currency;
        const char* rate;
        double price;
        const char* placed; // empty: an hour ago
    } cases[] = {
        {100, 2, "1", 30, "2014-06-01 10:00:00"},
        {101, 2, "1", 30, ""},
        {102, 3, "0.85", 25.5, ""},
        {103, 2, "1", 30, ""},
    };
    for (const auto& c : cases)
        CurrencyOrder(c.id, 1, c.currency, c.rate, c.price, c.placed);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web non importati, in attesa dell'operatore: 4 (100, 101, 102, 103).", MessageKind::Warning);
    Import();
    const QString allora = "non importato: ordine in USD al cambio 1 con la valuta del negozio di allora, che quindi era USD";
    const QString euro = "era EUR (PS_CURRENCY_DEFAULT del negozio, così dal "
        + DateTimeToStr(QDateTime(QDate(2015, 1, 1), QTime(9, 0))) + ")";
    const QString attesa = ", " + negozio::AttesaOperatore;
    EXPECT_EQ(ToldOf(100), allora + ": importi non in EUR, ordine non importato" + attesa);
    EXPECT_EQ(ToldOf(101), allora + " ed " + euro + ": non concordano, non si sa se era EUR, ordine non importato" + attesa);
    EXPECT_EQ(ToldOf(102),
        "non importato: ordine in GBP al cambio 0,85 con la valuta del negozio di allora, che " + euro
            + ", prima era USD (ordine 101 al cambio 1) e dopo era USD (ordine 103 al cambio 1): non concordano, non si sa se"
              " era EUR, ordine non importato"
            + attesa);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "0");
}

// An order whose shop changed its setting after it, with no order at rate
// 1 between the two, cannot be shown in euros by any later order: it is not
// promised one, and the next order at rate 1 in the euro leaves it waiting,
// its cause not logged again.
TEST_F(PrestashopImportTest, AnOrderBeforeAChangeOfTheSettingWaitsWhateverOrdersFollow)
{
    const struct {
        int id, currency;
        const char* rate;
        double price;
        const char* placed;
    } cases[] = {
        {110, 1, "1", 30, "2026-01-01 10:00:00"},
        {111, 2, "1.25", 37.5, "2026-01-01 11:00:00"},
        {112, 1, "1", 30, "2026-01-03 10:00:00"},
    };
    shop.RunScript("UPDATE ps_configuration SET date_upd='2026-01-02 09:00:00' WHERE name='PS_CURRENCY_DEFAULT';");
    auto ordine = [&](int i) {
        const auto& c = cases[i];
        return [this, c] { CurrencyOrder(c.id, 1, c.currency, c.rate, c.price, c.placed); };
    };
    ordine(0)();
    ordine(1)();
    const QString motivo = "ordine web 111: non importato: ordine in USD al cambio 1,25 con la valuta del negozio di allora,"
                           " che prima era EUR (ordine 110 al cambio 1) e dopo non si sa (PS_CURRENCY_DEFAULT del negozio"
                           " cambiata il "
        + DateTimeToStr(QDateTime(QDate(2026, 1, 2), QTime(9, 0)))
        + ", dopo l'ordine): non si sa se era EUR, ordine non importato, " + negozio::AttesaOperatore;
    const QStringList importa {"ImportOrdiniWebE", "1"};
    const QString nominato = "Ordini web non importati, in attesa dell'operatore: 1 (111).";
    EseguiNelHost({
        {"l'ordine dopo l'ultimo al cambio 1", importa, 3, nominato, motivo},
        {"il prossimo ordine al cambio 1 in euro", importa, 3, nominato, "", ordine(2)},
    });
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"110"}, {"112"}}));
}

// Rows of shops are read only while the multistore feature is active with
// more than one shop: an install back to one shop (its second deleted, the
// feature still ticked) reads the install's row of the dollar, not shop 1's
// leftover row of the euro; and one whose feature is off reads the
// install's row of the euro, not the leftover row of the dollar. Each order
// is read by the row the shop reads.
TEST_F(PrestashopImportTest, LeftoverRowsOfShopsAreNotReadWhereTheShopDoesNotReadThem)
{
    shop.RunScript("INSERT INTO ps_currency (id_currency, name, iso_code, iso_code_num, sign, blank, format, decimals,"
                   " conversion_rate) VALUES (3, 'Pound', 'GBP', '826', '£', 0, 1, 1, 0.790000);\n"
                   "UPDATE ps_configuration SET value='1' WHERE name='PS_MULTISHOP_FEATURE_ACTIVE';\n"
                   "UPDATE ps_configuration SET value='2' WHERE name='PS_CURRENCY_DEFAULT';\n"
                   "INSERT INTO ps_configuration (id_shop_group, id_shop, name, value, date_add, date_upd)"
                   " VALUES (1, 1, 'PS_CURRENCY_DEFAULT', '1', '2014-03-01 09:00:00', '2014-03-01 09:00:00');");
    CurrencyOrder(140, 1, 2, "1", 30, "2026-01-01 10:00:00");
    CurrencyOrder(141, 1, 3, "0.79", 23.7, "2026-01-01 11:00:00");
    const QString attesa = ", " + negozio::AttesaOperatore;
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati, in attesa dell'operatore: 2 (140, 141).", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(SenzaOraVista(ToldOf(141)),
        "non importato: ordine in GBP al cambio 0,79 con la valuta del negozio di allora, che prima era USD (ordine 140 al"
        " cambio 1) e dopo era USD (vista dall'importazione del <ora>): importi in USD, non in EUR, ordine non importato"
            + attesa);
    // The feature off, the install's row the euro since before, shop 1's
    // leftover row the dollar; euro orders around.
    shop.RunScript("UPDATE ps_configuration SET value='0' WHERE name='PS_MULTISHOP_FEATURE_ACTIVE';\n"
                   "UPDATE ps_configuration SET value='1' WHERE name='PS_CURRENCY_DEFAULT' AND id_shop IS NULL;\n"
                   "UPDATE ps_configuration SET value='2' WHERE name='PS_CURRENCY_DEFAULT' AND id_shop=1;\n"
                   "INSERT INTO ps_shop (id_shop, id_shop_group, name, id_category, id_theme, active, deleted)"
                   " VALUES (2, 1, 'Outlet', 2, 1, 1, 0);");
    CurrencyOrder(150, 1, 1, "1", 30, "2026-02-01 10:00:00");
    CurrencyOrder(151, 1, 3, "0.85", 25.5, "2026-02-01 11:00:00");
    CurrencyOrder(152, 1, 1, "1", 30, "2026-02-01 12:00:00");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati, in attesa dell'operatore: 2 (140, 141).", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(Rows("SELECT RIFNUMWEB, TOTALEIMPONIBILE FROM ORDC ORDER BY RIFNUMWEB"),
        QList<QStringList>({{"150", "30"}, {"151", "30"}, {"152", "30"}}));
}

// A refusal that sends the operator to act is kept for the operator. An
// order in dollars between a euro order and a dollar order at rate 1 waits
// (the dollar order disagrees with the setting of the euro). The owner
// deletes the dollar order: the records around it would now show the euro,
// but the next run keeps it out, named; the operator's own single-order
// import takes it, and the notice and the log say it was taken at the
// operator's request.
TEST_F(PrestashopImportTest, AnOrderLeftToTheOperatorStaysOutUntilTheOperatorAsksForIt)
{
    CurrencyOrder(130, 1, 1, "1", 30, "2026-01-01 10:00:00");
    CurrencyOrder(131, 1, 2, "1.25", 37.5, "2026-01-01 11:00:00");
    CurrencyOrder(132, 1, 2, "1", 30, "2026-01-01 12:00:00");
    const QString nominati = "Ordini web non importati, in attesa dell'operatore: 2 (131, 132).";
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(nominati, MessageKind::Warning);
        Import();
    }
    const QString motivo = ToldOf(131);
    EXPECT_TRUE(motivo.endsWith(negozio::AttesaOperatore)) << motivo.toStdString();
    shop.RunScript("DELETE FROM ps_order_detail_tax WHERE id_order_detail=132;\nDELETE FROM ps_order_detail WHERE id_order=132;\n"
                   "DELETE FROM ps_orders WHERE id_order=132;");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati, in attesa dell'operatore: 1 (131).", MessageKind::Warning);
        Import();
    }
    EXPECT_EQ(ToldOf(131), motivo);
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"130"}}));

    const QString avviso = "importato su richiesta dell'operatore (importazione del singolo ordine), dopo l'attesa"
                           " dell'operatore: "
        + motivo.mid(QString("non importato: ").size());
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web importati con avvisi: 1.\rordine web 131: " + avviso, MessageKind::Warning);
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_GT(EseguiImportOrdineSingolo(buffer, 1, "ordini", "", "131", "01/01/2026 11:00:00"), 0);
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"130"}, {"131"}}));
    EXPECT_TRUE(ToldOf(131).contains(avviso)) << ToldOf(131).toStdString();
}

// A rate that two of the company's VAT codes share is coded with the
// lowest-numbered of them, never a code of another rate, and the operator
// is told which codes fit, once a run: every row of the rate takes that
// code, and the orders told stay those that need a look. The orders then add up.
TEST_F(PrestashopImportTest, ARateTwoCodesShareTakesItsLowestCodeAndIsTold)
{
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (404, 4, 'IVA 4% editoria')");
    for (int order : {60, 61}) {
        Detail(order, order, 9, "Libro", 1, 10, 0.5, {4}, 4, "LIBRO");
        Order(order, "bankwire");
        Close(order);
    }
    const QString rate = "riga 1, articolo LIBRO: aliquota 4 con più codici IVA nell'archivio (CODIVA 4, 404); riga con il"
                         " codice IVA 4, come ogni riga di questa aliquota nell'importazione";
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web importati con avvisi: 1.\rordine web 60: " + rate + "\r", MessageKind::Warning);
    ASSERT_NE(Import(), "");
    EXPECT_EQ(Rows("SELECT CODIVA FROM RIGHEORDC ORDER BY CODICEDOCUMENTO"), QList<QStringList>({{"4"}, {"4"}}));
    EXPECT_EQ(Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID"),
        QList<QStringList>({{"Importazione ordini web (PrestaShop), ordine web 60: " + QString(rate).replace('\'', "´")}}));
    EXPECT_EQ(Rows("SELECT NOTE FROM ORDC"), QList<QStringList>({{"<null>"}, {"<null>"}}));
}

// As for OpenCart, on the shop whose tables undo: the owner cancels order 33
// while the run waits for order 31 (a row the owner's admin holds), and the
// run does not import it, which keeps its cancellation, told with both
// states; the others are moved as the shop's own order code moves them: the
// order valid as its new state counts as a sale, its last change dated, a
// line without an employee. Then the owner cancels order 34, imported,
// before its write-back (the history table held): it keeps its
// cancellation, without our line, and is told; then the write-back's
// connection, and the reading's, are dropped and opened again.
TEST_F(PrestashopImportTest, OrdersTheOwnerMovesDuringTheRunKeepTheirStateAndTheWriteBackSurvivesADroppedConnection)
{
    shop.RunScript("INSERT INTO ps_order_state (id_order_state, invoice, send_email, module_name, color, unremovable, hidden,"
                   " logable, delivery, shipped, paid, deleted) VALUES (6, 0, 1, '', 'red', 1, 0, 0, 0, 0, 0, 0);\n"
                   "INSERT INTO ps_order_state_lang (id_order_state, id_lang, name, template) VALUES (6, 1, 'Annullato',"
                   " 'order_canceled');");
    for (int order = 30; order <= 36; ++order) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, {2}, 10);
        Close(order);
    }
    shop.RunScript("UPDATE ps_orders SET valid=0, date_upd=NOW() - INTERVAL 1 HOUR WHERE id_order BETWEEN 30 AND 33;\n"
                   "UPDATE ps_orders SET current_state=3 WHERE id_order > 33;");
    auto states = [this] {
        return shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state, ':', valid ORDER BY id_order) FROM ps_orders");
    };
    auto history = [this] {
        return shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state, ':', id_employee ORDER BY id_order,"
                           " id_order_history) FROM ps_order_history");
    };
    auto cancel = [](int order) {
        return QStringList {QString("UPDATE ps_orders SET current_state=6, valid=0, date_upd=NOW() WHERE id_order=%1").arg(order),
            QString("INSERT INTO ps_order_history (id_employee, id_order, id_order_state, date_add) VALUES (1, %1, 6, NOW())")
                .arg(order)};
    };
    const QString spostato = "dallo stato 2 (Pagamento accettato) allo stato 6 (Annullato)";
    {
        TitolareNegozio titolare(shop, {"START TRANSACTION", "SELECT id_order FROM ps_orders WHERE id_order=31 FOR UPDATE"},
            "SELECT o.id_order, o.current_state", [&](qint64) { return cancel(33); }, {"COMMIT"});
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web non importati perché il negozio li ha tolti dallo stato da importare durante"
                              " l'importazione: 1.\rordine web 33: il negozio lo ha spostato " + spostato + " durante"
                              " l'importazione", MessageKind::Warning);
        Import();
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(Rows("SELECT LIST(RIFNUMWEB) FROM (SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB)"), QList<QStringList>({{"30,31,32"}}));
    EXPECT_EQ(states(), "30:3:1,31:3:1,32:3:1,33:6:0,34:3:1,35:3:1,36:3:1");
    EXPECT_EQ(history(), "30:3:0,31:3:0,32:3:0,33:6:1");
    EXPECT_EQ(shop.Scalar("SELECT COUNT(*) FROM ps_orders o JOIN ps_order_history h ON h.id_order=o.id_order WHERE"
                          " o.current_state=3 AND o.date_upd > NOW() - INTERVAL 10 MINUTE AND h.date_add > NOW() - INTERVAL"
                          " 10 MINUTE"),
        "3");

    shop.RunScript("UPDATE ps_orders SET current_state=2 WHERE id_order IN (34, 35);");
    // The owner cancels order 34 while its write-back's connection is
    // dropped (the shop undoes its move), before the write-back writes it
    // again: told with the state the owner left it in.
    const QString importato = "importato, ma durante l'importazione il negozio lo ha spostato allo stato 6 (Annullato), che"
                              " resta: controllare l'ordine importato";
    {
        TitolareNegozio titolare(shop, {"LOCK TABLES ps_order_history WRITE"}, "INSERT INTO `ps_order_history`",
            [&](qint64 connessione) {
                return QStringList {QString("KILL CONNECTION %1").arg(connessione), cancel(34).first()};
            },
            {cancel(34).last(), "UNLOCK TABLES"});
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Ordini web importati con avvisi: 1.\rordine web 34: " + importato, MessageKind::Warning);
        Import();
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(states(), "30:3:1,31:3:1,32:3:1,33:6:0,34:6:0,35:3:1,36:3:1");
    EXPECT_EQ(history(), "30:3:0,31:3:0,32:3:0,33:6:1,34:6:1,35:3:0");

    shop.RunScript("UPDATE ps_orders SET current_state=2 WHERE id_order=36;");
    {
        TitolareNegozio titolare(shop, {"LOCK TABLES ps_order_history WRITE"}, "INSERT INTO `ps_order_history`",
            [](qint64 connessione) { return QStringList {QString("KILL CONNECTION %1").arg(connessione)}; },
            {"UNLOCK TABLES"});
        ScriptedDialogs dialogs;
        Import();
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(states(), "30:3:1,31:3:1,32:3:1,33:6:0,34:6:0,35:3:1,36:3:1");
    EXPECT_EQ(history(), "30:3:0,31:3:0,32:3:0,33:6:1,34:6:1,35:3:0,36:3:0");

    // The reading's connection dropped while it reads an order's state: it
    // is opened again, and the order read and imported.
    shop.RunScript("UPDATE ps_orders SET current_state=2 WHERE id_order=35;");
    CompanyExec("DELETE FROM RIGHEORDC WHERE CODICEDOCUMENTO IN (SELECT ID FROM ORDC WHERE RIFNUMWEB=35)");
    CompanyExec("DELETE FROM ORDC WHERE RIFNUMWEB=35");
    {
        TitolareNegozio titolare(shop, {"START TRANSACTION", "SELECT id_order FROM ps_orders WHERE id_order=35 FOR UPDATE"},
            "SELECT o.id_order, o.current_state",
            [](qint64 connessione) { return QStringList {QString("KILL CONNECTION %1").arg(connessione)}; }, {"COMMIT"});
        ScriptedDialogs dialogs;
        Import();
        EXPECT_TRUE(titolare.AgitoMentreAttende()) << qPrintable(titolare.Errore());
    }
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=35"), QList<QStringList>({{"1"}}));
    EXPECT_EQ(states(), "30:3:1,31:3:1,32:3:1,33:6:0,34:6:0,35:3:1,36:3:1");
    EXPECT_EQ(history(), "30:3:0,31:3:0,32:3:0,33:6:1,34:6:1,35:3:0,35:3:0,36:3:0");
}

} // namespace

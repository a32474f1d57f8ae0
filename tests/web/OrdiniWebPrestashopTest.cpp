#include "LettoriNegozioFixture.h"

#include "support/ScriptedDialogs.h"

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
        shop.RunScript(
            "INSERT INTO ps_customer (id_customer, firstname, lastname, email) VALUES (1, 'Giulia', 'Conti', 'giulia@conti.it');\n"
            "INSERT INTO ps_address (id_address, id_country, id_state, id_customer, company, lastname, firstname, address1,"
            " address2, postcode, city, phone, phone_mobile, vat_number, dni) VALUES"
            " (11, 10, 126, 1, '', 'Conti', 'Giulia', 'Corso Buenos Aires 1', '', '20124', 'Milano', '02 111', '347 222', '',"
            " 'CNTGLI85M41F205Z'),"
            " (12, 10, 150, 1, 'L''Officina del Gusto S.n.c.', 'Conti', 'Giulia', 'Via Garibaldi 7', '', '10122', 'Torino',"
            " '011 333', '', '09876543210', '');");
    }

    void Order(int id, const QString& module, double discountExcl = 0, double discountIncl = 0, double shipping = 0,
        double wrapping = 0)
    {
        shop.RunScript(QString("INSERT INTO ps_orders (id_order, id_customer, id_address_delivery, id_address_invoice,"
                               " current_state, module, total_discounts_tax_excl, total_discounts_tax_incl,"
                               " total_shipping_tax_excl, total_wrapping_tax_excl, date_add, date_upd)"
                               " VALUES (%1, 1, 11, 12, 2, '%2', %3, %4, %5, %6, NOW() - INTERVAL 1 HOUR, NOW());")
                           .arg(id)
                           .arg(module)
                           .arg(discountExcl)
                           .arg(discountIncl)
                           .arg(shipping)
                           .arg(wrapping));
    }
    void Detail(int order, int detail, int product, const QString& name, int quantity, double price, double weight, int tax)
    {
        shop.RunScript(QString("INSERT INTO ps_order_detail (id_order_detail, id_order, product_id, product_name,"
                               " product_quantity, unit_price_tax_excl, total_price_tax_excl, product_weight)"
                               " VALUES (%1, %2, %3, '%4', %5, %6, %7, %8);\n"
                               "INSERT INTO ps_order_detail_tax (id_order_detail, id_tax) VALUES (%1, %9);")
                           .arg(detail)
                           .arg(order)
                           .arg(product)
                           .arg(name)
                           .arg(quantity)
                           .arg(price)
                           .arg(price * quantity)
                           .arg(weight)
                           .arg(tax));
    }
};

TEST_F(PrestashopImportTest, OrdersWithMessagesDiscountsAndWrappingBecomeERPOrders)
{
    // Delivery to the account holder, invoiced to her company; two messages
    // of hers and one of the shop's staff.
    Order(21, "bankwire", 10, 12.2, 6.5, 2);
    Detail(21, 1, 1, "Caffè in grani 1 kg", 2, 12.5, 1, 2);
    Detail(21, 2, 2, "Moka &quot;Express&quot; 3 tazze", 1, 30, 0.45, 1);
    shop.RunScript("INSERT INTO ps_message (id_customer, id_employee, id_order, message) VALUES"
                   " (1, 0, 21, 'Lasciare al portiere'), (1, 0, 21, 'Grazie!'), (0, 3, 21, 'Nota interna');");
    // A discount below a cent writes no discount row; a rate without a VAT
    // code falls back to 22.
    Order(22, "paypal", 0.009, 0.01);
    Detail(22, 3, 3, "Tazze (6)", 3, 18, 2, 3);

    ScriptedDialogs dialogs;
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
            {"21", "1000", "5000", "CONTI GIULIA", "MI", " Lasciare al portiere Grazie!", "VENDITA", "3", "1,45", "6,5", "2", "45"},
            {"22", "1000", "5000", "CONTI GIULIA", "MI", "<null>", "VENDITA", "4", "2", "0", "0", "54"},
        }));
    EXPECT_EQ(Rows("SELECT O.RIFNUMWEB, R.NRIGA, R.CODICEARTICOLO, R.DESCRIZIONE, R.QUANTITAINCIFRE, R.PREZZOUNITARIO,"
                   " R.IMPORTO, R.CODIVA FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO ORDER BY O.RIFNUMWEB, R.NRIGA"),
        QList<QStringList>({
            {"21", "1", "CAFFE-1KG", "Caffè in grani 1 kg", "2", "12,5", "25", "10"},
            {"21", "2", "MOKA-3", "Moka \"Express\" 3 tazze", "1", "30", "30", "22"},
            {"21", "3", "SCONTO", "SCONTO TOTALE", "1", "-10", "-10", "22"},
            {"22", "1", "TAZZE-6", "Tazze (6)", "3", "18", "54", "22"},
        }));
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "21:3,22:3");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', id_order_state, ':', id_employee ORDER BY id_order)"
                          " FROM ps_order_history"),
        "21:3:0,22:3:0");
    EXPECT_EQ(Import(), "");
}

// A write-back the shop refuses undoes that order on both sides; the order
// before it, whose write-back waits in the same shop transaction for the
// batch's commit, keeps its state.
TEST_F(PrestashopImportTest, AShopThatRefusesTheWriteBackKeepsTheOrderOut)
{
    for (int order : {30, 31}) {
        Order(order, "bankwire");
        Detail(order, order, 1, "Caffè", 1, 12.5, 1, 2);
    }
    shop.RunScript("ALTER TABLE ps_order_history ADD CONSTRAINT rifiuta_31 CHECK (id_order <> 31);");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Ordini web non importati: 1 (31).", MessageKind::Warning);
    const QString result = Import();
    EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC"), QList<QStringList>({{"30"}}));
    const QString header = Value("SELECT ID FROM ORDC");
    EXPECT_EQ(result, header + ";" + header);
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order, ':', current_state ORDER BY id_order) FROM ps_orders"), "30:3,31:2");
    EXPECT_EQ(shop.Scalar("SELECT GROUP_CONCAT(id_order) FROM ps_order_history"), "30");
    const QString logged = Value("SELECT OPERAZIONE FROM LOGERRORI WHERE OPERAZIONE LIKE '%31:%'");
    EXPECT_TRUE(logged.startsWith(QString::fromUtf8("Importazione ordini web (PrestaShop), ordine web 31: non importato: "
                                                    "stato dell´ordine nel negozio non aggiornato: ")))
        << logged.toStdString();
}

} // namespace

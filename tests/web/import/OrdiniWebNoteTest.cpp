/*
 * Checks that a customer's note on a web order reaches the company's order header whole, whichever
 * shop reader imports it. A table holds one row per reader: the shop's schema scripts and
 * settings, a function that writes an order as SQL, and another that gives the note its header
 * must then hold. The fixture builds the shop and company for the current row, after which each
 * test runs the row's order script, calls the import and compares the header's note with the
 * expected one. Orders must be in the shop before the import runs, and expected texts have their
 * apostrophes turned into acute accents first.
 */
#include "web/LettoriNegozioFixture.h"

#include <memory>

#include "support/ImportiNegozio.h"
#include "support/ScriptedDialogs.h"

namespace {

// A customer's note longer than a piece the shop's driver gives at a time,
// with accents and an apostrophe.
const QString Nota = QString("Consegna al piano terra, citofono D'Amico: è gradita una telefonata prima. ").repeated(70).trimmed();

// Doubles apostrophes so that a note can stand inside a quoted SQL literal: D'Amico becomes
// D''Amico.
QString Sql(const QString& testo)
{
    // The copy is needed because replace works in place and the argument is const.
    return QString(testo).replace("'", "''");
}

// Each reader of web orders, with the shop its orders come from: the
// statements of its order `numero` as the shop writes it, with the
// customer's note `nota` where the shop keeps one (none when empty), and
// the note the order's header must get from it.
struct LettoreNote {
    const char* nome;
    const char* modo; // WEBMODOORDINI
    QStringList fixture;
    QList<QPair<QString, QString>> impostazioni;
    const char* negozio; // the shop's own data
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they use
    // must come through the arguments.
    QString (*ordine)(int numero, const QString& nota);
    // Gives the text with its apostrophes untouched, so callers swap them afterwards. It is not
    // used for an empty note, where OpenCart's would give " - " although the header must hold
    // NULL.
    QString (*scritta)(const QString& nota);
};

// Must stay defined above LettoriNote, which copies it: objects at namespace scope in one file are
// initialised in the order they are written.
const QList<QPair<QString, QString>> ImpostazioniOpenCart {{"WPOCIDLINGUA", "1"}, {"WPOCIDSTATO", "1"},
    {"WPOCIDSTATOFINALE", "2"}, {"WPOCIDBBOC", "bank_transfer"}, {"WPOCIDBBVELMORA", "3"}, {"WPOCIDPPOC", "pp_standard"},
    {"WPOCIDPPVELMORA", "4"}, {"WPOCIDCONTROC", "cod"}, {"WPOCIDCONTRVELMORA", "1"}, {"WPOCCONTOCLIENTE", "01010000001"},
    {"WPOCCAUTRAS", "VENDITA"}};
// The PrestaShop order below is written with module 'bankwire' and state 2, the values of
// WPOCIDBBOC and WPOCIDSTATO here; keep them in step.
const QList<QPair<QString, QString>> ImpostazioniPrestaShop {{"WPOCIDLINGUA", "1"}, {"WPOCIDSTATO", "2"},
    {"WPOCIDSTATOFINALE", "3"}, {"WPOCIDBBOC", "bankwire"}, {"WPOCIDBBVELMORA", "3"}, {"WPOCIDPPOC", "paypal"},
    {"WPOCIDPPVELMORA", "4"}, {"WPOCCAUTRAS", "VENDITA"}};

const LettoreNote LettoriNote[] = {
    // The note is the part of the order's mail after "Note:", without the
    // mail's closing lines.
    {"NegozioProprio", "0", {"commerce.sql", "joomla.sql"}, {},
        "INSERT INTO jos_users (id, username) VALUES (1, 'mrossi');\n"
        "INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (1, '000123');",
        [](int numero, const QString& nota) {
            // The number doubles as the session, which ties the order to its line. With an empty
            // note the mail still has "Note:" followed at once by the 42 dashes, so the reader has
            // to make NULL of what lies between. Passing note and dashes in one arg call keeps a %
            // sequence in the note from being taken for a placeholder.
            return QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente, TestoMail)"
                           " VALUES (%1, %1, 'INVIATO', NOW() - INTERVAL 1 HOUR, 'mrossi', '<p>Ordine</p>Note:<br/>%2%3');\n"
                           "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto, Disp)"
                           " VALUES (%1, 1, 'ART1', 1, 4, 5);")
                .arg(numero)
                .arg(Sql(nota), QString(42, '-'));
        },
        [](const QString& nota) { return nota; }},
    // A guest's order with its totals as the checkout writes them.
    {"OpenCart", "2", {"opencart.sql"}, ImpostazioniOpenCart, "",
        [](int numero, const QString& nota) {
            // An empty note is written here as an empty comment, not as NULL. The amounts agree
            // with each other: 30 of goods plus 6.6 of tax give the total of 36.6.
            return OpenCartOrdineSql(numero, 1,
                       "firstname, lastname, email, comment, payment_firstname, payment_lastname, payment_address_1,"
                       " payment_city, payment_postcode, payment_country, payment_country_id, payment_zone_id,"
                       " shipping_firstname, shipping_lastname, shipping_address_1, shipping_city, shipping_postcode,"
                       " shipping_country, shipping_country_id, shipping_zone_id, total",
                       QString("'Mario', 'Rossi', 'mario@rossi.it', '%1', 'Mario', 'Rossi', 'Via Roma 1', 'Milano', '20100',"
                               " 'Italia', 105, 1, 'Mario', 'Rossi', 'Via Roma 1', 'Milano', '20100', 'Italia', 105, 1, 36.6")
                           .arg(Sql(nota)))
                + QString("INSERT INTO order_product (order_id, product_id, name, model, quantity, price, total, tax, reward)"
                          " VALUES (%1, 41, 'Moka 3 tazze', 'MOKA-3', 1, 30, 30, 6.6, 0);\n"
                          "INSERT INTO order_total (order_id, code, title, text, value, sort_order) VALUES"
                          " (%1, 'sub_total', 'Subtotale', '30,00€', 30, 1), (%1, 'tax', 'IVA 22%', '6,60€', 6.6, 5),"
                          " (%1, 'total', 'Totale', '36,60€', 36.6, 9);")
                      .arg(numero);
        },
        [](const QString& nota) { return " - " + nota; }},
    // The customer's own messages on the order, each after a blank.
    {"PrestaShop", "5", {"prestashop.sql"}, ImpostazioniPrestaShop,
        "INSERT INTO ps_customer (id_customer, firstname, lastname, email, id_gender, passwd, date_add, date_upd)"
        " VALUES (1, 'Giulia', 'Conti', 'giulia@conti.it', 2, 'x', NOW(), NOW());\n"
        "INSERT INTO ps_address (id_address, id_country, id_state, id_customer, company, lastname, firstname, address1,"
        " address2, postcode, city, phone, phone_mobile, vat_number, dni, alias, date_add, date_upd) VALUES (11, 10, 126, 1,"
        " '', 'Conti', 'Giulia', 'Corso Buenos Aires 1', '', '20124', 'Milano', '02 111', '', '', 'CNTGLI85M41F205Z', 'Casa',"
        " NOW(), NOW());",
        [](int numero, const QString& nota) {
            // The order number also serves as cart and order detail id, so two orders in the same
            // shop do not collide as long as each has a single line.
            QString sql = QString("INSERT INTO ps_orders (id_order, id_customer, id_address_delivery, id_address_invoice,"
                                  " current_state, module, carrier_tax_rate, date_add, date_upd, id_carrier, id_lang, id_cart,"
                                  " id_currency, payment, invoice_date, delivery_date) VALUES (%1, 1, 11, 11, 2, 'bankwire', 22,"
                                  " NOW() - INTERVAL 1 HOUR, NOW(), 2, 1, %1, 1, 'Bonifico', NOW(), NOW());\n"
                                  "INSERT INTO ps_order_detail (id_order_detail, id_order, product_id, product_name,"
                                  " product_quantity, unit_price_tax_excl, total_price_tax_excl, product_weight, id_shop,"
                                  " tax_name, tax_rate, product_reference) VALUES (%1, %1, 2, 'Moka 3 tazze', 1, 30, 30, 0.45,"
                                  " 1, '', 22, 'MOKA-3');\n"
                                  "INSERT INTO ps_order_detail_tax (id_order_detail, id_tax, unit_amount, total_amount)"
                                  " VALUES (%1, 1, 6.6, 6.6);\n")
                              .arg(numero);
            // This shop keeps notes as rows of their own, so an order without one gets no row at
            // all rather than an empty message.
            if (!nota.isEmpty())
                sql += QString("INSERT INTO ps_message (id_customer, id_employee, id_order, message, private, date_add)"
                               " VALUES (1, 0, %1, '%2', 0, NOW());\n")
                           .arg(numero)
                           .arg(Sql(nota));
            // Limits both helpers to this order, so that a script holding two orders treats each
            // by itself; the second helper takes the column with the prefix "o.".
            const QString condizione = QString("id_order=%1").arg(numero);
            return sql + PrestaShopPrezziConIva(condizione) + PrestaShopTotaliOrdine("o." + condizione);
        },
        [](const QString& nota) { return " " + nota; }},
    {"PortaleRicambi", "7", {"dravolino.sql"}, {{"DRAVOFASCIA", "3"}}, "",
        [](int numero, const QString& nota) {
            // Only ordini.Note carries the text: NoteFatt and NoteSped stay empty, so nothing else
            // can pass for the customer's note. The line's price is the list price less its
            // discount: 4.5 less 10% is 4.05.
            return QString("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraOrdine, DataOraInizioOrdine, Note,"
                           " Totale, MetodoPag, SpedAssicurata) VALUES ('s%1', %1, 'CONFERMATO', NOW() - INTERVAL 1 HOUR,"
                           " NOW() - INTERVAL 2 HOUR, '%2', 4.5, 'contrassegno', '0');\n"
                           "INSERT INTO ordiniDati (IdSessione, RagSocFatt, Cognome, Nome, IndirizzoFatt, NFatt, CAPFatt,"
                           " CittaFatt, ProvFatt, PIVAFatt, CFFatt, NoteFatt, IdUtente, Telefono, UsaDatiFattSped,"
                           " IndirizzoSped, NSped, CAPSped, CittaSped, ProvSped, NoteSped) VALUES ('s%1', '', 'Rossi',"
                           " 'Mario', 'Via Roma', '1', '20100', 'Milano', 'MI', '', 'RSSMRA80A01F205X', '',"
                           " 'mario@rossi.it', '02 111', '1', '', '', '', '', '', '');\n"
                           "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, Sconto, PrezzoScontato,"
                           " PrezzoListino, Disp) VALUES ('s%1', 1, 'ART1', 1, 10, 4.05, 4.5, 100);")
                .arg(numero)
                .arg(Sql(nota));
        },
        [](const QString& nota) { return nota; }},
};

// Found by googletest through the type's namespace; without it a failure would show the parameter
// as raw bytes.
void PrintTo(const LettoreNote& lettore, std::ostream* os)
{
    *os << lettore.nome;
}

class OrdiniWebNoteTest : public LettoreNegozioTest, public ::testing::WithParamInterface<LettoreNote> {
protected:
    // Null until SetUp, which creates it from the current row's scripts once the base class has
    // done its own set-up.
    std::unique_ptr<ShopDatabase> shop;

    void SetUp() override
    {
        LettoreNegozioTest::SetUp();
        shop = std::make_unique<ShopDatabase>("note", GetParam().fixture);
        WebSettings(GetParam().modo, *shop, GetParam().impostazioni);
        for (const auto& [name, value] : {std::pair {"InizioRangeClienti1", "1000"}, {"FineRangeClienti1", "4999"},
                 {"InizioRangeClienti2", "5000"}, {"FineRangeClienti2", "5999"}})
            Setting(name, value, true);
        // The code that the NegozioProprio row gives its user mrossi in cb_codicecontabile, so the
        // two must match.
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('000123', 'Rossi Srl')");
        // The article ordered in the NegozioProprio and PortaleRicambi rows; the other two order
        // MOKA-3, which is not entered here.
        CompanyExec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM) VALUES (1, 'ART1', 'Vite', 22, 'PZ')");
        shop->RunScript(GetParam().negozio);
    }

    // A note as long as the shop's TEXT column holds, each apostrophe one
    // byte there and the acute accent the company keeps it as, two, there:
    // past 65,536 bytes in the company, where a text's length once wrapped
    // at 16 bits.
    void UnaNotaLunga()
    {
        const LettoreNote& lettore = GetParam();
        // 8 bytes repeated 8180 times, less the last blank, are 65,439. The 65 bytes that
        // NegozioProprio's mail puts around the note bring it to 65,504, still within the 65,535
        // of a TEXT column, so there is little room for more.
        const QString nota = QString("D'Amico ").repeated(8180).trimmed();
        shop->RunScript(lettore.ordine(1, nota));
        ScriptedDialogs dialogs;
        EXPECT_NE(Import(), "");
        const QString scritta = lettore.scritta(nota).replace('\'', QChar(0xB4));
        // Keeps the test from passing without reaching the limit it is about: 8180 accents add a
        // byte each, so 65,439 becomes 73,619 even where the reader adds no prefix.
        ASSERT_GT(scritta.toUtf8().size(), 65536);
        EXPECT_EQ(Rows("SELECT RIFNUMWEB, NOTE FROM ORDC"), QList<QStringList>({{"1", scritta}}));
        EXPECT_EQ(ToldOf(1), "");
    }
};

// An order without notes has no note (NULL, not an empty text) on every
// reader alike; a long one comes in whole, its apostrophe as the company
// keeps it.
TEST_P(OrdiniWebNoteTest, AnOrderWithoutNotesHasNoneAndNotesComeInWhole)
{
    const LettoreNote& lettore = GetParam();
    // Both orders go in before a single import, so the empty note and the long one are read in the
    // same run. Nota is 5,249 characters long and has 70 apostrophes.
    shop->RunScript(lettore.ordine(1, {}) + "\n" + lettore.ordine(2, Nota));

    ScriptedDialogs dialogs;
    EXPECT_NE(Import(), "");
    // The "<null>" of order 1 tells NULL from an empty text, which would fail here.
    EXPECT_EQ(Rows("SELECT RIFNUMWEB, NOTE FROM ORDC ORDER BY RIFNUMWEB"),
        QList<QStringList>({{"1", "<null>"}, {"2", lettore.scritta(Nota).replace('\'', QChar(0xB4))}}));
    EXPECT_EQ(ToldOf(1) + ToldOf(2), "");
}

TEST_P(OrdiniWebNoteTest, ANoteLongerThan65535BytesComesInWhole)
{
    UnaNotaLunga();
}

TEST_P(OrdiniWebNoteTest, ANoteLongerThan65535BytesComesInWholeToAServer)
{
    // SetUp has already entered the settings, customer and article by this point; the order and
    // the import come after the call.
    DittaSulServer();
    UnaNotaLunga();
}

// Runs the three tests once per row, twelve in all. The row's name ends the test's name, so it
// must be unique and made of letters, digits or underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Lettori, OrdiniWebNoteTest, ::testing::ValuesIn(LettoriNote),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace

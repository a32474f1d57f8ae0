#include "web/shops/LettoreNegozio.h"

#include <algorithm>
#include <cmath>

#include "host/CallFrame.h"
#include "platform/format/Formats.h"

// OpenCart 1.5 as the shop reader sees it. Its tables are MyISAM: nothing
// written there can be undone. An order's amounts are in the shop's default
// currency of the time it was placed, whatever currency the customer saw
// (the order's currency_value only shows them), its rows' tax is the unit
// tax it charged, its charges, discounts and the tax of each rate are the
// lines of the order's totals.

namespace negozio {
namespace {

class NegozioOpenCart final : public DescrizioneNegozio {
public:
    NegozioOpenCart();
    void Prepara(OdbcQuery& r) override;
    ValutaOrdine Valuta(LettoreNegozio& lettore) override;
    QHash<qint64, Avvistamento> Predefinite(LettoreNegozio&) override { return {{0, {predefinita_, {}}}}; }
    DatiCliente Cliente(LettoreNegozio& lettore) override;
    QString Note(LettoreNegozio& lettore, const Indirizzo& destinazione) override;
    QHash<QString, QStringList> Opzioni(LettoreNegozio& lettore) override;
    QString ChiaveRiga(const RigaCarrelloWeb& riga) const override { return riga.Testo("order_product_id"); }
    PesoRiga PesoPezzo(LettoreNegozio& lettore, const RigaCarrelloWeb& riga) override;
    Aliquota AliquotaRiga(LettoreNegozio& lettore, const RigaCarrelloWeb& riga) override;
    AddebitiOrdine Addebiti(LettoreNegozio& lettore) override;

private:
    // The taxes of a tax class for the order in hand, as the shop's tax
    // code finds them today: the percentage rate, and the fixed amounts (an
    // eco fee) that the shop adds to a row's tax, each with its name.
    struct Tasse {
        QString aliquota;
        QList<QPair<QString, double>> fisse;
    };
    Tasse TasseClasse(LettoreNegozio& lettore, qint64 classe);
    // What the order in hand's rows share, read once per order: the
    // addresses and group its taxes are found by, the names of its tax
    // lines, and each row's rate once found (its charges ask again), by the
    // row's id. Lists, not hashes: an order has a few of each, and a hash
    // takes room for sixteen at its first entry, every order.
    // The place: customer group, payer's country and zone, delivery's, the shop's.
    struct OrdineInCorso {
        QString ordine;
        QList<qint64> luogo;
        QStringList linee;
        QList<QPair<QString, Aliquota>> aliquote;
    };
    OrdineInCorso& Ordine(LettoreNegozio& lettore);
    Aliquota CalcolaAliquota(LettoreNegozio& lettore, const RigaCarrelloWeb& riga);
    // The shop's weight classes, tax rates and its own settings, read once per run.
    void LeggiImpostazioni(OdbcQuery& r);
    // A name keeps its tax lines when the shop changes its rate (IVA 21 ->
    // 22): the line of an order placed before is the VAT of the rate the
    // order's rows recorded, which the name no longer means. Why the lines
    // cannot be compared by rate where a rate its rows recorded (`righe`,
    // with tax) is none of the rates its lines' names have today
    // (`percentuali`, each name with them in `nomi`); empty where each is.
    QString AliquoteCambiate(LettoreNegozio& lettore, const QList<double>& percentuali, const QStringList& nomi);
    // Whether the order's coupon is one of free shipping.
    bool CouponSpedizione(LettoreNegozio& lettore);

    // Whether the shop has the tax-code columns of the common extension
    // (OpenCart 1.5.4 itself has none).
    bool personaOrdine_ = false, personaIndirizzo_ = false;
    QHash<QList<qint64>, Tasse> tasse_; // by tax class and place
    // The weight classes (value of each against a common one, and unit),
    // the value of the kilogram's, and the shop's own address (country, zone).
    struct ClassePeso {
        double valore = 0;
        QString unita;
    };
    QHash<qint64, ClassePeso> classiPeso_;
    double valoreChilo_ = 0;
    qint64 paeseNegozio_ = 0, zonaNegozio_ = 0;
    // The shop's default currency now (config_currency).
    QString predefinita_;
    // The tax rates by the name the order's tax lines carry: rate, and
    // whether a fixed amount. The shop lets several rates share a name.
    QHash<QString, QList<QPair<double, bool>>> aliquoteNome_;
    OrdineInCorso ordine_;
};

NegozioOpenCart::NegozioOpenCart()
{
    nome = "OpenCart";
    colonnaChiave = "order_id";
    colonnaData = "date_added";
    colonnaModifica = "o.date_modified";
    // The state as a condition, not a join: each order once, whatever the
    // shop's table of states holds.
    tabellaRun = "`order` o";
    condizioneRun = "EXISTS (SELECT 1 FROM order_status s WHERE s.order_status_id=o.order_status_id"
                    " AND s.order_status_id=:STATO AND s.language_id =:LINGUA) AND o.date_modified>:LIMITE";
    testimoni = {"`order` o", "o.order_id", "o.currency_code", "o.currency_value", "o.date_added", {}};
    // Its rows have no index on the order.
    righeInTesta = true;
    const QStringList colonne {"p.order_product_id", "p.name", "p.model", "p.quantity", "p.price", "p.total", "p.tax",
        "p.reward", "r.tax_class_id", "r.weight", "r.weight_class_id"};
    const QString prodotti = "LEFT JOIN product r ON p.product_id=r.product_id";
    righe = {"SELECT " + colonne.join(',') + " FROM `order_product` p " + prodotti
            + " WHERE p.order_id=:ORDINE ORDER BY p.order_product_id",
        QStringList {"p.order_product_id AS riga_run"} + colonne, "`order_product` p", "p.order_id=o.order_id", prodotti, {}};
    const QString codici = "('shipping','cod_fee','low_order_fee','handling','coupon','voucher','reward','credit','tax')";
    dettagli = {"SELECT code, title, value FROM `order_total` WHERE order_id=:ORDINE AND code IN " + codici
            + " ORDER BY order_total_id",
        {"t.order_total_id AS riga_run", "t.code", "t.title", "t.value"}, "`order_total` t",
        "t.order_id=o.order_id AND t.code IN " + codici, {}, {}};
    complementi = {"SELECT order_product_id, name, value, type FROM `order_option` WHERE order_id=:ORDINE"
                   " ORDER BY order_option_id",
        {"oo.order_option_id AS riga_run", "oo.order_product_id", "oo.name", "oo.value", "oo.type"}, "`order_option` oo",
        "oo.order_id=o.order_id", {}, {}};
    colonneRiga = {"total", "quantity", "price", "model", "name"};
    intestatario = {"payment_company_id", "payment_person_id", "payment_company", "payment_firstname", "payment_lastname",
        "payment_address_1", "payment_address_2", "payment_postcode", "payment_city", "payment_provincia", "payment_nazione",
        "payment_tax_id", nullptr, nullptr, nullptr, false};
    colonnaProvinciaDest = "shipping_provincia";
    colonnaTelefono2 = "FAX";
    codiceIvaPredefinito = "21";
    sqlImpostazioni = "SELECT (SELECT COUNT(*) FROM language WHERE language_id=:LINGUA),"
                      " (SELECT COUNT(*) FROM order_status WHERE order_status_id=:STATO AND language_id=:LINGUA),"
                      " (SELECT COUNT(*) FROM order_status WHERE order_status_id=:FINALE AND language_id=:LINGUA)";
    stati = StatiOpenCart();
}

void NegozioOpenCart::Prepara(OdbcQuery& r)
{
    r.Close();
    r.ClearParams();
    r.SetSQL("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE()"
             " AND ((TABLE_NAME='order' AND COLUMN_NAME='payment_person_id') OR (TABLE_NAME='address' AND COLUMN_NAME='person_id'))");
    r.Open();
    personaOrdine_ = personaIndirizzo_ = false;
    for (; !r.Eof(); r.Next()) {
        if (r.Fields(0).AsString() == "order")
            personaOrdine_ = true;
        else
            personaIndirizzo_ = true;
    }
    r.Close();
    LeggiImpostazioni(r);
    sqlOrdini = "SELECT o.order_id,o.date_added,o.customer_id,o.shipping_firstname,o.shipping_lastname,o.shipping_company,"
                "o.shipping_address_1,o.shipping_address_2,o.shipping_city,o.shipping_postcode,o.shipping_country,"
                "o.shipping_method,z.code as shipping_provincia"
                " ,o.shipping_code,o.lastname,o.firstname,o.telephone,o.email,o.fax"
                " ,o.payment_code,o.comment,o.payment_firstname,o.payment_lastname,"
        + QString(personaOrdine_ ? "o.payment_person_id" : "'' AS payment_person_id")
        + ",o.payment_company,o.payment_company_id,o.payment_tax_id,"
          "o.payment_address_1,o.payment_address_2,o.payment_city,o.payment_postcode,o.payment_country,"
          "zp.code as payment_provincia"
          ",o.payment_zone_id,o.payment_country_id ,sp.name as payment_nazione,o.total,o.currency_code,o.currency_value,"
          "o.customer_group_id,"
          "o.shipping_country_id,o.shipping_zone_id,"
          // A registered customer's account and address come with the
          // order, as its rows do: a look-up an order would cost the run a
          // round trip an order.
          "c.email AS account_email,c.telephone AS account_telephone,c.fax AS account_fax,"
          "ca.address_id AS account_address_id,ca.firstname AS account_firstname,ca.lastname AS account_lastname,"
        + QString(personaIndirizzo_ ? "ca.person_id" : "''") + " AS account_person_id,"
          "ca.company AS account_company,ca.company_id AS account_company_id,ca.tax_id AS account_tax_id,"
          "ca.address_1 AS account_address_1,ca.address_2 AS account_address_2,ca.city AS account_city,"
          "ca.postcode AS account_postcode,cz.code AS account_provincia,cs.name AS account_nazione"
          " FROM `order` o JOIN order_status s ON "
          "(s.order_status_id=o.order_status_id AND s.order_status_id=:STATO AND s.language_id =:LINGUA) "
          "LEFT JOIN country sp ON sp.country_id=o.payment_country_id "
          "LEFT JOIN zone zp ON (zp.zone_id=o.payment_zone_id AND zp.country_id=o.payment_country_id) "
          "LEFT JOIN zone z ON (z.zone_id=o.shipping_zone_id) "
          "LEFT JOIN customer c ON c.customer_id=o.customer_id "
          "LEFT JOIN address ca ON ca.address_id=c.address_id AND ca.customer_id=c.customer_id "
          "LEFT JOIN country cs ON cs.country_id=ca.country_id "
          "LEFT JOIN zone cz ON (cz.zone_id=ca.zone_id AND cz.country_id=ca.country_id)";
}

ValutaOrdine NegozioOpenCart::Valuta(LettoreNegozio& lettore)
{
    const ValutaRegistrata ordine {lettore.Campo("currency_code").trimmed().toUpper(),
        ValoreNegozio(lettore.Campo("currency_value")), false,
        lettore.Form().ADOQuerySource.FieldByName("date_added").AsDateTime()};
    // Every order the shop keeps records its default of its moment, one it
    // keeps as missing (state 0) too. The shop keeps no date of its setting,
    // so the setting records only the default of now: after the newest order.
    std::optional<ImpostazioneValuta> impostazione;
    if (!predefinita_.isEmpty())
        impostazione = ImpostazioneValuta {predefinita_, {}, false, "config_currency del negozio"};
    return ImportiInEuro(ordine, impostazione, [&] { return lettore.CercaTestimoni(0); });
}

DatiCliente NegozioOpenCart::Cliente(LettoreNegozio& lettore)
{
    DatiCliente d;
    // An account the shop's admin has deleted (its orders stay), or whose
    // address is gone or another customer's, is taken from the order, as a
    // guest's.
    if (lettore.Campo("customer_id") != "0" && !lettore.Campo("account_address_id").isEmpty()) {
        d = LeggiDatiCliente([&lettore](const char* nome) { return lettore.Campo(QString("account_") + nome); },
            {"company_id", "person_id", "company", "lastname", "firstname", "address_1", "address_2", "postcode", "city",
                "provincia", "nazione", "tax_id", "email", "telephone", "fax", false});
    } else {
        d = LeggiDatiCliente([&lettore](const char* nome) { return lettore.Campo(nome); },
            {"payment_company_id", "payment_person_id", "shipping_company", "lastname", "firstname", "shipping_address_1",
                "shipping_address_2", "shipping_postcode", "shipping_city", "shipping_provincia", "shipping_country",
                "payment_tax_id", "email", "telephone", "fax", false});
    }
    d.pagamento = lettore.Campo("payment_code");
    return d;
}

QString NegozioOpenCart::Note(LettoreNegozio& lettore, const Indirizzo& destinazione)
{
    QString note = destinazione.lungo ? destinazione.testo : QString();
    const QString commento = Decodifica(lettore.Campo("comment"));
    if (!commento.isEmpty())
        note += " - " + commento;
    return note;
}

QHash<QString, QStringList> NegozioOpenCart::Opzioni(LettoreNegozio& lettore)
{
    QHash<QString, QStringList> opzioni;
    for (const RigaCarrelloWeb& opzione : lettore.DellOrdine(complementi)) {
        QString valore = Decodifica(opzione.Testo("value"));
        // An uploaded file is kept under its name and a code after a last dot.
        if (opzione.Testo("type") == "file" && valore.contains('.'))
            valore = valore.left(valore.lastIndexOf('.'));
        opzioni[opzione.Testo("order_product_id")] << Decodifica(opzione.Testo("name")) + ": " + valore;
    }
    return opzioni;
}

AddebitiOrdine NegozioOpenCart::Addebiti(LettoreNegozio& lettore)
{
    // The first line of each charge; discounts off the taxable amount
    // (coupons, reward points) summed, and what was paid after tax (gift
    // vouchers, store credit) apart, as positive amounts.
    static const QHash<QString, QString> sconti {{"coupon", "sconto"}, {"reward", "sconto"}, {"voucher", "voucher"},
        {"credit", "credit"}};
    // A list, not a hash: an order has a few charges.
    QList<QPair<QString, double>> righe;
    auto riga = [&righe](QStringView codice) -> double* {
        for (auto& [nome, valore] : righe)
            if (nome == codice)
                return &valore;
        return nullptr;
    };
    auto valore = [&riga](QStringView codice) {
        const double* trovato = riga(codice);
        return trovato ? *trovato : 0.0;
    };
    double coupon = 0;
    for (const RigaCarrelloWeb& addebito : lettore.DellOrdine(dettagli)) {
        const QString codice = addebito.Testo("code");
        const double importo = ValoreNegozio(addebito.Testo("value"));
        if (codice == "coupon")
            coupon -= importo;
        const auto sconto = sconti.constFind(codice);
        if (sconto != sconti.cend()) {
            if (double* somma = riga(*sconto))
                *somma -= importo;
            else
                righe.append({*sconto, -importo});
        } else if (!riga(codice)) {
            righe.append({codice, importo});
        }
    }
    AddebitiOrdine addebiti;
    addebiti.spedizione = valore(u"shipping");
    addebiti.imballo = valore(u"cod_fee") + valore(u"low_order_fee") + valore(u"handling");
    addebiti.sconto = valore(u"sconto");
    // A free-shipping coupon takes the shipping off first, as the shop
    // does; what is left of it is off the goods.
    if (coupon > 0 && CouponSpedizione(lettore)) {
        const double gratuita = std::min(addebiti.spedizione, coupon);
        addebiti.spedizione -= gratuita;
        addebiti.sconto -= gratuita;
    }
    // The shop's tax lines, one per rate by its name; a fixed amount is no
    // VAT. A line of a name several percentage rates share is the VAT of
    // one of them, which the order does not say: it counts for them
    // together. An order without any line was charged no tax: its total
    // tells it all.
    QList<ImpostaAliquota> imposte;
    bool linee = false;
    QList<double> percentualiLinee;
    QStringList nomiLinee;
    for (const RigaCarrelloWeb& riga : lettore.DellOrdine(dettagli)) {
        if (riga.Testo("code") != "tax")
            continue;
        linee = true;
        const QString nome = riga.Testo("title");
        const QList<QPair<double, bool>> aliquote = aliquoteNome_.value(nome);
        QList<double> percentuali;
        for (const auto& [aliquota, fissa] : aliquote)
            if (!fissa)
                percentuali << aliquota;
        if (aliquote.isEmpty()) {
            addebiti.imposteIgnote = QString("il negozio non ha più l'aliquota '%1'").arg(nome);
            break;
        }
        if (!percentuali.isEmpty() && percentuali.size() < aliquote.size()) {
            addebiti.imposteIgnote = QString("il negozio chiama '%1' sia un'aliquota sia un importo fisso").arg(nome);
            break;
        }
        if (percentuali.isEmpty())
            continue;
        imposte.append({percentuali.first(), ValoreNegozio(riga.Testo("value")), percentuali.mid(1)});
        percentualiLinee += percentuali;
        QStringList testi;
        for (double percentuale : percentuali)
            testi << FloatToStr(percentuale);
        nomiLinee << QString("'%1' è %2").arg(nome, testi.join(" o "));
    }
    if (linee && addebiti.imposteIgnote.isEmpty())
        addebiti.imposteIgnote = AliquoteCambiate(lettore, percentualiLinee, nomiLinee);
    if (linee && addebiti.imposteIgnote.isEmpty())
        addebiti.imposte = imposte;
    // The shop's total is what is left to pay after vouchers and credit.
    addebiti.totale = ValoreNegozio(lettore.Campo("total")) + valore(u"voucher") + valore(u"credit");
    addebiti.pagati = {{"Pagato con buono regalo: ", valore(u"voucher")},
        {"Pagato con credito del negozio: ", valore(u"credit")}};
    return addebiti;
}

void NegozioOpenCart::LeggiImpostazioni(OdbcQuery& r)
{
    r.Close();
    r.ClearParams();
    // A class's unit is the same in every language; the first found is taken.
    r.SetSQL("SELECT c.weight_class_id, c.value, MIN(d.unit) FROM weight_class c"
             " LEFT JOIN weight_class_description d ON d.weight_class_id=c.weight_class_id GROUP BY c.weight_class_id, c.value");
    // The classes' common measure in kilograms, by the kilogram's class,
    // else by the first whose unit the reader knows.
    for (r.Open(); !r.Eof(); r.Next()) {
        const ClassePeso classe {ValoreNegozio(r.Fields(1).AsString()), r.Fields(2).AsString().trimmed()};
        classiPeso_.insert(r.Fields(0).AsString().toLongLong(), classe);
        const std::optional<double> chili = ChiliPerUnita(classe.unita);
        if (chili && classe.valore > 0 && (valoreChilo_ == 0 || *chili == 1))
            valoreChilo_ = classe.valore * *chili;
    }
    r.Close();
    // The install's default currency is the first store's setting: every
    // store's orders record their values against it.
    r.SetSQL("SELECT `key`, value FROM setting WHERE store_id=0"
             " AND `key` IN ('config_currency','config_country_id','config_zone_id')");
    for (r.Open(); !r.Eof(); r.Next()) {
        const QString chiave = r.Fields(0).AsString();
        const QString valore = r.Fields(1).AsString().trimmed();
        if (chiave == "config_currency")
            predefinita_ = valore.toUpper();
        else if (chiave == "config_country_id")
            paeseNegozio_ = valore.toLongLong();
        else
            zonaNegozio_ = valore.toLongLong();
    }
    r.Close();
    r.SetSQL("SELECT name, rate, type FROM tax_rate ORDER BY tax_rate_id");
    for (r.Open(); !r.Eof(); r.Next()) {
        QList<QPair<double, bool>>& aliquote = aliquoteNome_[r.Fields(0).AsString()];
        const QPair<double, bool> aliquota {ValoreNegozio(r.Fields(1).AsString()), r.Fields(2).AsString() == "F"};
        if (!aliquote.contains(aliquota))
            aliquote << aliquota;
    }
    r.Close();
}

bool NegozioOpenCart::CouponSpedizione(LettoreNegozio& lettore)
{
    OdbcQuery& r = lettore.Form().ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    r.SetSQL("SELECT MAX(c.shipping) FROM coupon_history h JOIN coupon c ON c.coupon_id=h.coupon_id WHERE h.order_id=:ORDINE");
    r.SetParam("ORDINE", lettore.Campo(colonnaChiave).toLongLong());
    r.Open();
    const bool spedizione = !r.Eof() && r.Fields(0).AsString() == "1";
    r.Close();
    return spedizione;
}

PesoRiga NegozioOpenCart::PesoPezzo(LettoreNegozio&, const RigaCarrelloWeb& riga)
{
    // The order keeps no weight: a product the shop's admin has deleted
    // takes its weight with it.
    if (riga.Testo("weight").isEmpty())
        return {.ignoto = "non più nel catalogo del negozio"};
    const double peso = ValoreNegozio(riga.Testo("weight"));
    if (peso == 0)
        return {.chili = 0.0};
    // As the shop converts between classes: by the ratio of their values,
    // here to the kilogram's class; without one, by the class's own unit.
    const ClassePeso classe = classiPeso_.value(riga.Testo("weight_class_id").toLongLong());
    if (classe.valore > 0 && valoreChilo_ > 0)
        return {.chili = peso * valoreChilo_ / classe.valore, .unita = classe.unita};
    const std::optional<double> chili = ChiliPerUnita(classe.unita);
    if (chili)
        return {.chili = peso * *chili, .unita = classe.unita};
    if (classe.unita.isEmpty())
        return {.unita = QString("classe di peso %1 senza unità").arg(riga.Testo("weight_class_id"))};
    return {.unita = classe.unita};
}

QString NegozioOpenCart::AliquoteCambiate(LettoreNegozio& lettore, const QList<double>& percentuali, const QStringList& nomi)
{
    QStringList registrate;
    for (const RigaCarrelloWeb& riga : lettore.DellOrdine(righe)) {
        if (std::abs(ValoreNegozio(riga.Testo("tax"))) < 0.00005)
            continue;
        const Aliquota aliquota = AliquotaRiga(lettore, riga);
        const bool nominata = std::any_of(percentuali.cbegin(), percentuali.cend(), [&aliquota](double percentuale) {
            return percentuale >= aliquota.minima - 1e-9 && percentuale <= aliquota.massima + 1e-9;
        });
        if (aliquota.nota && !nominata && !registrate.contains(TestoAliquota(aliquota)))
            registrate << TestoAliquota(aliquota);
    }
    if (registrate.isEmpty())
        return {};
    return QString("le righe dell'ordine hanno registrato %1 %2, che nessuna delle sue righe di imposta ha più nel negozio"
                   " (oggi %3)")
        .arg(registrate.size() == 1 ? "l'aliquota" : "le aliquote", registrate.join(", "), nomi.join(", "));
}

NegozioOpenCart::OrdineInCorso& NegozioOpenCart::Ordine(LettoreNegozio& lettore)
{
    if (ordine_.ordine == lettore.Chiave())
        return ordine_;
    ordine_ = {lettore.Chiave(),
        {lettore.Campo("customer_group_id").toLongLong(), lettore.Campo("payment_country_id").toLongLong(),
            lettore.Campo("payment_zone_id").toLongLong(), lettore.Campo("shipping_country_id").toLongLong(),
            lettore.Campo("shipping_zone_id").toLongLong(), paeseNegozio_, zonaNegozio_},
        {}, {}};
    for (const RigaCarrelloWeb& linea : lettore.DellOrdine(dettagli))
        if (linea.Testo("code") == "tax")
            ordine_.linee << linea.Testo("title");
    return ordine_;
}

// As the shop's own tax code finds them: the rates of the order's customer
// group, each rule on the address it is based on (the payer's, the delivery
// or the shop's own), in the geo zones of the address's zone or of its whole
// country ("All Zones", zone 0); the percentage rate of the first rule by
// priority. A fixed amount is no VAT rate.
NegozioOpenCart::Tasse NegozioOpenCart::TasseClasse(LettoreNegozio& lettore, qint64 classe)
{
    const QList<qint64>& luogo = Ordine(lettore).luogo;
    const QList<qint64> chiave = QList<qint64> {classe} + luogo;
    auto trovata = tasse_.constFind(chiave);
    if (trovata != tasse_.cend())
        return *trovata;
    // On the run's own reading connection: every row asks, and a shop that
    // limits its user's connections leaves no third one.
    OdbcQuery& t = lettore.Form().ADOQuerySourceR;
    t.Close();
    t.ClearParams();
    t.SetSQL("SELECT t.rate, t.type, t.name FROM tax_rule r JOIN tax_rate t ON t.tax_rate_id=r.tax_rate_id"
             " JOIN tax_rate_to_customer_group g ON g.tax_rate_id=t.tax_rate_id AND g.customer_group_id=:GRUPPO"
             " JOIN `zone_to_geo_zone` z ON z.geo_zone_id=t.geo_zone_id"
             " WHERE r.tax_class_id=:CLASSE AND t.type IN ('P','F') AND ("
             "(r.based='payment' AND z.country_id=:PAESEP AND (z.zone_id=0 OR z.zone_id=:ZONAP))"
             " OR (r.based='shipping' AND z.country_id=:PAESES AND (z.zone_id=0 OR z.zone_id=:ZONAS))"
             " OR (r.based='store' AND z.country_id=:PAESEN AND (z.zone_id=0 OR z.zone_id=:ZONAN)))"
             " ORDER BY r.priority, r.tax_rule_id");
    t.SetParam("CLASSE", classe);
    const char* nomi[] = {"GRUPPO", "PAESEP", "ZONAP", "PAESES", "ZONAS", "PAESEN", "ZONAN"};
    for (qsizetype i = 0; i < luogo.size(); ++i)
        t.SetParam(nomi[i], luogo[i]);
    Tasse tasse;
    for (t.Open(); !t.Eof(); t.Next()) {
        if (t.FieldByName("type").AsString() == "F")
            tasse.fisse.append({t.FieldByName("name").AsString(), ValoreNegozio(t.FieldByName("rate").AsString())});
        else if (tasse.aliquota.isEmpty())
            tasse.aliquota = t.FieldByName("rate").AsString();
    }
    t.Close();
    return *tasse_.insert(chiave, tasse);
}

Aliquota NegozioOpenCart::AliquotaRiga(LettoreNegozio& lettore, const RigaCarrelloWeb& riga)
{
    OrdineInCorso& ordine = Ordine(lettore);
    const QString chiave = riga.Testo("order_product_id");
    for (const auto& [id, nota] : ordine.aliquote)
        if (id == chiave)
            return nota;
    const Aliquota aliquota = CalcolaAliquota(lettore, riga);
    ordine.aliquote.append({chiave, aliquota});
    return aliquota;
}

Aliquota NegozioOpenCart::CalcolaAliquota(LettoreNegozio& lettore, const RigaCarrelloWeb& riga)
{
    // The unit tax the shop charged on the unit price, both kept to four
    // decimals; a row without price tells nothing, and its rate is the one
    // the shop's tax tables give today.
    const double prezzo = ValoreNegozio(riga.Testo("price")), imposta = ValoreNegozio(riga.Testo("tax"));
    const Tasse tasse = TasseClasse(lettore, riga.Testo("tax_class_id").toLongLong());
    const Aliquota intera = AliquotaDaImporti(prezzo, imposta, 0.00005);
    if (!intera.nota)
        return AliquotaDaTesto(tasse.aliquota);
    // The unit tax holds the class's fixed amounts (an eco fee) besides its
    // rate where the shop charged them: a 10 % product with a fee of 0.50
    // at 4.1667 would look 22 %. The order shows each it charged as a tax
    // line of the fee's name; a fee the class took after the order is in
    // none, and the whole unit tax is the rate.
    const QStringList& linee = Ordine(lettore).linee;
    double addebitate = 0;
    for (const auto& [nome, importo] : tasse.fisse)
        if (linee.contains(nome))
            addebitate += importo;
    if (addebitate == 0)
        return intera;
    // What is left is no rate where it is below nothing, or a rate of no
    // code where the whole is one (the fee charged on another class only).
    const Aliquota senzaFisse = AliquotaDaImporti(prezzo, imposta - addebitate, 0.00005);
    if (senzaFisse.nota && (!lettore.CodiciIva(senzaFisse).isEmpty() || lettore.CodiciIva(intera).isEmpty()))
        return senzaFisse;
    return intera;
}

} // namespace

StatiNegozio StatiOpenCart()
{
    // As its own order code moves an order (the admin lists sort by the
    // order's last change). Its history has no index on the order: only a
    // write-back taken again reads it, once for all its orders.
    return {"`order`", "order_id", "order_status_id", "date_added", "order_status s", "order_status_id", "s.language_id=:LINGUA",
        "name", ",date_modified=NOW()", "`order_history`", "order_history_id", "order_id", "order_status_id",
        "(order_id,order_status_id,notify,comment,date_added)", "%1,:FINALE,1,'',NOW()"};
}

} // namespace negozio

int TOrdineWebForm::ottieniOrdineOC(char* buffer, int, const QString& kind, const FiltroOrdineSingolo* filter)
{
    negozio::NegozioOpenCart negozio;
    return negozio::LettoreNegozio(*this, negozio).Esegui(buffer, kind, filter);
}

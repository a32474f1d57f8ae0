#include "web/shops/LettoreNegozio.h"

#include <QMap>
#include <algorithm>
#include <cmath>

#include "host/CallFrame.h"
#include "platform/format/Formats.h"

// PrestaShop 1.6 as the shop reader sees it. Its tables are InnoDB. Each
// detail keeps the taxes of its rule, its prices with and without them; the
// order keeps its charges and its cart rules, and the customer's messages.
// Every amount of an order is in the order's currency, with its rate to the
// default currency of the order's own shop when it was placed
// (conversion_rate); each shop of an install keeps its default and rates.

namespace negozio {
namespace {

Multinegozio LeggiMultinegozio(OdbcQuery& r)
{
    Multinegozio m;
    r.Close();
    r.ClearParams();
    // The flag's row is the first of its name, as the shop finds it.
    r.SetSQL("SELECT value, date_upd FROM ps_configuration WHERE name='PS_MULTISHOP_FEATURE_ACTIVE'"
             " ORDER BY id_configuration LIMIT 1");
    r.Open();
    if (!r.Eof()) {
        m.flag = r.Fields(0).IsNull() ? QString() : r.Fields(0).AsString();
        m.dal = r.Fields(1).AsDateTime();
    }
    r.Close();
    r.SetSQL("SELECT id_shop, id_shop_group FROM ps_shop ORDER BY id_shop");
    for (r.Open(); !r.Eof(); r.Next())
        m.negozi.append({r.Fields(0).AsString().toLongLong(), r.Fields(1).AsString().toLongLong()});
    r.Close();
    return m;
}

// The rows of setting `nome` in ps_configuration; of two rows of one place
// the shop keeps the last it reads.
RigheImpostazione LeggiRighe(OdbcQuery& r, const QString& nome)
{
    RigheImpostazione righe;
    r.Close();
    r.ClearParams();
    r.SetSQL("SELECT id_shop, id_shop_group, value, date_upd FROM ps_configuration WHERE name=:NOME ORDER BY id_configuration");
    r.SetParam("NOME", nome);
    for (r.Open(); !r.Eof(); r.Next()) {
        const RigheImpostazione::Riga riga {r.Fields(2).AsString(), r.Fields(3).AsDateTime()};
        if (!r.Fields(0).IsNull())
            righe.negozi.insert(r.Fields(0).AsString().toLongLong(), riga);
        else if (!r.Fields(1).IsNull())
            righe.gruppi.insert(r.Fields(1).AsString().toLongLong(), riga);
        else
            righe.globale = riga;
    }
    r.Close();
    return righe;
}

class NegozioPrestaShop final : public DescrizioneNegozio {
public:
    NegozioPrestaShop();
    void Prepara(OdbcQuery& r) override;
    ValutaOrdine Valuta(LettoreNegozio& lettore) override;
    DatiCliente Cliente(LettoreNegozio& lettore) override;
    QString Note(LettoreNegozio& lettore, const Indirizzo& destinazione) override;
    PesoRiga PesoPezzo(LettoreNegozio& lettore, const RigaCarrelloWeb& riga) override;
    Aliquota AliquotaRiga(LettoreNegozio& lettore, const RigaCarrelloWeb& riga) override;
    AddebitiOrdine Addebiti(LettoreNegozio& lettore) override;

private:
    // A detail's rate: the taxes the shop recorded on it; else the rate it
    // kept on the detail (the shop's older way); else its prices with and
    // without tax, kept to six decimals or, the one with tax, to the cent
    // (the default 0 of the detail's own rate settling what they leave
    // open, where it fits them); else that 0.
    static Aliquota AliquotaDettaglio(const RigaCarrelloWeb& riga);
    // The VAT the shop recorded for each rate: each detail's, the
    // shipping's at the carrier's rate and the wrapping's, less the
    // discounts the shop spread over them.
    QList<ImpostaAliquota> Imposte(LettoreNegozio& lettore, const QList<RigaCarrelloWeb>& regole);

    QHash<qint64, Avvistamento> Predefinite(LettoreNegozio& lettore) override;

    Multinegozio multinegozio_;
    // The unit of the details' weights, PS_WEIGHT_UNIT of the order's shop.
    RigheImpostazione unitaPeso_;
    // The default currency of the order's shop (PS_CURRENCY_DEFAULT, an
    // id_currency), and the currencies' codes by id, deleted ones included.
    RigheImpostazione predefinita_;
    QHash<qint64, QString> codiciValute_;
};

NegozioPrestaShop::NegozioPrestaShop()
{
    nome = "PrestaShop";
    colonnaChiave = "id_order";
    colonnaData = "date_add";
    colonnaModifica = "o.date_upd";
    sqlOrdini = "SELECT o.id_order,o.date_add,o.id_customer,o.id_address_delivery,o.id_address_invoice,"
                "ad.company as shipping_company,ad.lastname as shipping_lastname,ad.firstname as shipping_firstname,"
                "ad.address1 as shipping_address_1,ad.address2 as shipping_address_2,"
                "ad.postcode as shipping_postcode,ad.city as shipping_city,ad.other as shipping_other,"
                "sd.iso_code as shipping_provincia_sigla,sd.name as shipping_provincia,cd.iso_code as shipping_country_sigla,"
                "cld.name as shipping_country,"
                "o.module as shipping_code,ad.phone as shipping_phone,ad.phone_mobile as shipping_phone_mobile,"
                "ad.vat_number as shipping_company_id,ad.dni as shipping_person_id,"
                "ai.company as payment_company,ai.lastname as payment_lastname,ai.firstname as payment_firstname,"
                "ai.address1 as payment_address_1,ai.address2 as payment_address_2,"
                "ai.postcode as payment_postcode,ai.city as payment_city,ai.other as payment_other,"
                "si.iso_code as payment_provincia_sigla,si.name as payment_provincia,ci.iso_code as payment_country_sigla,"
                "cli.name as payment_country,"
                "o.module as payment_code,ai.phone as payment_phone,ai.phone_mobile as payment_phone_mobile,"
                "ai.vat_number as payment_company_id,ai.dni as payment_person_id,"
                "o.id_carrier,o.total_shipping_tax_excl,o.total_wrapping_tax_excl,o.total_discounts_tax_incl,"
                "o.total_discounts_tax_excl,o.total_paid_tax_incl,"
                "c.lastname,c.firstname,c.email,"
                "o.total_shipping_tax_incl,o.carrier_tax_rate,o.total_wrapping_tax_incl,o.gift,o.gift_message,"
                "o.conversion_rate,cu.iso_code AS valuta_ordine,o.id_shop,o.id_shop_group"
                " FROM ps_orders o JOIN ps_order_state_lang s ON (s.id_order_state=o.current_state AND s.id_order_state=:STATO"
                " AND s.id_lang =:LINGUA)"
                " LEFT JOIN ps_customer c ON c.id_customer=o.id_customer"
                " LEFT JOIN ps_currency cu ON cu.id_currency=o.id_currency"
                " LEFT JOIN ps_address ad ON ad.id_address=o.id_address_delivery LEFT JOIN ps_country cd ON cd.id_country=ad.id_country"
                " LEFT JOIN ps_country_lang cld ON cld.id_country=ad.id_country AND cld.id_lang=:LINGUA"
                " LEFT JOIN ps_state sd on sd.id_state=ad.id_state"
                " LEFT JOIN ps_address ai ON ai.id_address=o.id_address_invoice LEFT JOIN ps_country ci ON ci.id_country=ai.id_country"
                " LEFT JOIN ps_country_lang cli ON cli.id_country=ai.id_country AND cli.id_lang=:LINGUA"
                " LEFT JOIN ps_state si on si.id_state=ai.id_state";
    // A currency the shop has deleted keeps its row, marked, under the id its orders name.
    testimoni = {"ps_orders o LEFT JOIN ps_currency cu ON cu.id_currency=o.id_currency", "o.id_order", "cu.iso_code",
        "o.conversion_rate", "o.date_add", "o.id_shop=:NEGOZIO"};
    tabellaRun = "ps_orders o";
    condizioneRun = "EXISTS (SELECT 1 FROM ps_order_state_lang s WHERE s.id_order_state=o.current_state"
                    " AND s.id_order_state=:STATO AND s.id_lang =:LINGUA) AND o.date_upd>:LIMITE";
    // A detail has one tax row per tax of its rule (none when untaxed, or
    // when the shop kept only the detail's own rate): one row whatever
    // their number, at their summed rate. A product gone from the
    // catalogue keeps the reference the order has.
    const QStringList colonne {"p.product_name", "COALESCE(r.reference,p.product_reference) AS reference",
        "p.product_quantity", "p.unit_price_tax_excl", "p.unit_price_tax_incl", "p.total_price_tax_excl",
        "p.total_price_tax_incl", "p.product_weight", "tx.rate AS rate_tasse", "p.tax_rate"};
    const QString unioni = " LEFT JOIN ps_product r ON p.product_id=r.id_product"
                           " LEFT JOIN (SELECT dt.id_order_detail, SUM(t.rate) AS rate FROM ps_order_detail_tax dt"
                           " JOIN ps_tax t ON t.id_tax=dt.id_tax GROUP BY dt.id_order_detail) tx"
                           " ON tx.id_order_detail=p.id_order_detail";
    righe = {"SELECT " + colonne.join(',') + " FROM `ps_order_detail` p" + unioni
            + " WHERE p.id_order=:ORDINE ORDER BY p.id_order_detail",
        QStringList {"p.id_order_detail AS riga_run"} + colonne, "`ps_order_detail` p", "p.id_order=o.id_order", unioni, {}};
    dettagli = {"SELECT message FROM `ps_message` WHERE id_order=:ORDINE AND id_employee=0 AND id_customer=:CLIENTE"
                " ORDER BY id_message",
        {"m.id_message AS riga_run", "m.message"}, "`ps_message` m",
        "m.id_order=o.id_order AND m.id_employee=0 AND m.id_customer=o.id_customer", {}, {}};
    complementi = {"SELECT value, value_tax_excl, free_shipping FROM `ps_order_cart_rule` WHERE id_order=:ORDINE"
                   " ORDER BY id_order_cart_rule",
        {"cr.id_order_cart_rule AS riga_run", "cr.value", "cr.value_tax_excl", "cr.free_shipping"}, "`ps_order_cart_rule` cr",
        "cr.id_order=o.id_order", {}, {}};
    colonneRiga = {"total_price_tax_excl", "product_quantity", "unit_price_tax_excl", "reference", "product_name"};
    intestatario = {"payment_company_id", "payment_person_id", "payment_company", "payment_firstname", "payment_lastname",
        "payment_address_1", "payment_address_2", "payment_postcode", "payment_city", "payment_provincia_sigla",
        "payment_country", "payment_country_sigla", nullptr, nullptr, nullptr, false};
    colonnaProvinciaDest = "shipping_provincia_sigla";
    colonnaTelefono2 = "TELEFONO2";
    codiceIvaPredefinito = "22";
    // The import state as the selection finds it, by its name in the
    // language; the final state as the write-back sets it (the shop keeps a
    // state its admin deleted, marked).
    sqlImpostazioni = "SELECT (SELECT COUNT(*) FROM ps_lang WHERE id_lang=:LINGUA),"
                      " (SELECT COUNT(*) FROM ps_order_state_lang WHERE id_order_state=:STATO AND id_lang=:LINGUA),"
                      " (SELECT COUNT(*) FROM ps_order_state WHERE id_order_state=:FINALE AND deleted=0)";
    statoFinaleInLingua = false;
    // As its own order code moves an order: the order is valid while its
    // state counts as a sale (the state's logable), and its line has no
    // employee.
    stati = {"`ps_orders`", "id_order", "current_state", "date_add", "ps_order_state_lang s", "id_order_state",
        "s.id_lang=:LINGUA", "name", ",valid=(SELECT logable FROM ps_order_state WHERE id_order_state=:FINALE),date_upd=NOW()",
        "`ps_order_history`", "id_order_history", "id_order", "id_order_state", "(id_employee,id_order,id_order_state,date_add)",
        "0,%1,:FINALE,NOW()"};
}

void NegozioPrestaShop::Prepara(OdbcQuery& r)
{
    multinegozio_ = LeggiMultinegozio(r);
    unitaPeso_ = LeggiRighe(r, "PS_WEIGHT_UNIT");
    predefinita_ = LeggiRighe(r, "PS_CURRENCY_DEFAULT");
    r.SetSQL("SELECT id_currency, iso_code FROM ps_currency");
    for (r.Open(); !r.Eof(); r.Next())
        codiciValute_.insert(r.Fields(0).AsString().toLongLong(), r.Fields(1).AsString().trimmed().toUpper());
    r.Close();
}

ValutaOrdine NegozioPrestaShop::Valuta(LettoreNegozio& lettore)
{
    const ValutaRegistrata ordine {lettore.Campo("valuta_ordine").trimmed().toUpper(),
        ValoreNegozio(lettore.Campo("conversion_rate")), true,
        lettore.Form().ADOQuerySource.FieldByName("date_add").AsDateTime()};
    // The order's rate is against its own shop's default, which a shop of
    // a multistore install may set apart from the others: the records of
    // it are that shop's own orders and setting.
    const qint64 negozio = lettore.Campo("id_shop").toLongLong(), gruppo = lettore.Campo("id_shop_group").toLongLong();
    std::optional<ImpostazioneValuta> impostazione;
    const ImpostazioneLetta letta = LeggiImpostazione(predefinita_, multinegozio_, negozio, gruppo);
    if (!letta.valore.isEmpty() || letta.dal.isValid())
        impostazione = ImpostazioneValuta {codiciValute_.value(letta.valore.toLongLong()), letta.dal, letta.sempreLetta,
            "PS_CURRENCY_DEFAULT " + letta.di, letta.dal > lettore.OraNegozio()};
    return ImportiInEuro(ordine, impostazione, [&] { return lettore.CercaTestimoni(negozio, {{"NEGOZIO", negozio}}); });
}

QHash<qint64, Avvistamento> NegozioPrestaShop::Predefinite(LettoreNegozio&)
{
    QHash<qint64, Avvistamento> visti;
    for (const auto& [negozio, gruppo] : multinegozio_.negozi) {
        const ImpostazioneLetta letta = LeggiImpostazione(predefinita_, multinegozio_, negozio, gruppo);
        visti.insert(negozio, {codiciValute_.value(letta.valore.toLongLong()), letta.dal});
    }
    return visti;
}

PesoRiga NegozioPrestaShop::PesoPezzo(LettoreNegozio& lettore, const RigaCarrelloWeb& riga)
{
    const QString unita =
        LeggiImpostazione(unitaPeso_, multinegozio_, lettore.Campo("id_shop").toLongLong(),
            lettore.Campo("id_shop_group").toLongLong())
            .valore.trimmed();
    const double peso = ValoreNegozio(riga.Testo("product_weight"));
    const std::optional<double> chili = ChiliPerUnita(unita);
    if (peso == 0)
        return {.chili = 0.0, .unita = unita};
    if (!chili)
        return {.unita = unita};
    return {.chili = peso * *chili, .unita = unita};
}

DatiCliente NegozioPrestaShop::Cliente(LettoreNegozio& lettore)
{
    DatiCliente d = LeggiDatiCliente([&lettore](const char* nome) { return lettore.Campo(nome); },
        {"shipping_company_id", "shipping_person_id", "shipping_company", "lastname", "firstname", "shipping_address_1",
            "shipping_address_2", "shipping_postcode", "shipping_city", "shipping_provincia_sigla", "shipping_country",
            "shipping_country_sigla", "email", "shipping_phone", "shipping_phone_mobile", true});
    d.pagamento = lettore.Campo("shipping_code");
    return d;
}

QString NegozioPrestaShop::Note(LettoreNegozio& lettore, const Indirizzo& destinazione)
{
    // The customer's own messages, each after a blank.
    QString note;
    for (const RigaCarrelloWeb& messaggio : lettore.DellOrdine(dettagli))
        note += " " + messaggio.Testo("message");
    if (destinazione.lungo)
        note += " Indirizzo: " + destinazione.testo;
    // For the warehouse to wrap it and write the card.
    if (lettore.Campo("gift") == "1") {
        note += " - Confezione regalo";
        const QString messaggio = lettore.Campo("gift_message").trimmed();
        if (!messaggio.isEmpty())
            note += ": " + messaggio;
    }
    return note;
}

Aliquota NegozioPrestaShop::AliquotaRiga(LettoreNegozio&, const RigaCarrelloWeb& riga)
{
    return AliquotaDettaglio(riga);
}

Aliquota NegozioPrestaShop::AliquotaDettaglio(const RigaCarrelloWeb& riga)
{
    const Aliquota tasse = AliquotaDaTesto(riga.Testo("rate_tasse"));
    if (tasse.nota)
        return tasse;
    const Aliquota dichiarata = AliquotaDaTesto(riga.Testo("tax_rate"));
    if (dichiarata.nota && dichiarata.Valore() > 0)
        return dichiarata;
    const QString netto = riga.Testo("unit_price_tax_excl"), lordo = riga.Testo("unit_price_tax_incl");
    Aliquota aliquota = AliquotaDaImporti(ValoreNegozio(netto), ValoreNegozio(lordo) - ValoreNegozio(netto),
        ArrotondamentoImporti({netto, lordo}, 6));
    if (!aliquota.nota)
        return dichiarata;
    if (dichiarata.nota && aliquota.minima <= 1e-9)
        aliquota.dichiarata = 0.0;
    return aliquota;
}

AddebitiOrdine NegozioPrestaShop::Addebiti(LettoreNegozio& lettore)
{
    AddebitiOrdine addebiti;
    addebiti.spedizione = ValoreNegozio(lettore.Campo("total_shipping_tax_excl"));
    addebiti.imballo = ValoreNegozio(lettore.Campo("total_wrapping_tax_excl"));
    addebiti.totale = ValoreNegozio(lettore.Campo("total_paid_tax_incl"));
    // Each cart rule as the shop recorded it; a free-shipping rule takes
    // the shipping off first. An order without its rules (written before
    // the shop kept them) has its discount total.
    const QList<RigaCarrelloWeb>& regole = lettore.DellOrdine(complementi);
    for (const RigaCarrelloWeb& regola : regole) {
        double valore = ValoreNegozio(regola.Testo("value_tax_excl"));
        if (regola.Testo("free_shipping") == "1") {
            const double gratuita = std::min(addebiti.spedizione, valore);
            addebiti.spedizione -= gratuita;
            valore -= gratuita;
        }
        addebiti.sconto += valore;
    }
    if (regole.isEmpty())
        addebiti.sconto = ValoreNegozio(lettore.Campo("total_discounts_tax_excl"));
    addebiti.imposte = Imposte(lettore, regole);
    return addebiti;
}

QList<ImpostaAliquota> NegozioPrestaShop::Imposte(LettoreNegozio& lettore, const QList<RigaCarrelloWeb>& regole)
{
    // By rate to the thousandth, as the shop keeps it.
    QMap<qint64, double> iva, imponibile;
    auto chiave = [](double aliquota) { return std::llround(aliquota * 1000); };
    for (const RigaCarrelloWeb& riga : lettore.DellOrdine(righe)) {
        const qint64 aliquota = chiave(lettore.AliquotaDelCodice(AliquotaDettaglio(riga)));
        const double netto = ValoreNegozio(riga.Testo("total_price_tax_excl"));
        iva[aliquota] += ValoreNegozio(riga.Testo("total_price_tax_incl")) - netto;
        imponibile[aliquota] += netto;
    }
    const double spedizione = ValoreNegozio(lettore.Campo("total_shipping_tax_excl"));
    const double aliquotaSpedizione = ValoreNegozio(lettore.Campo("carrier_tax_rate"));
    iva[chiave(aliquotaSpedizione)] += ValoreNegozio(lettore.Campo("total_shipping_tax_incl")) - spedizione;
    // The wrapping with its tax is rounded to the cent: its rate is
    // recovered within that rounding, as a detail's.
    const QString imballoNetto = lettore.Campo("total_wrapping_tax_excl"), imballoLordo = lettore.Campo("total_wrapping_tax_incl");
    const double imballo = ValoreNegozio(imballoNetto);
    const double ivaImballo = ValoreNegozio(imballoLordo) - imballo;
    const Aliquota aliquotaImballo =
        AliquotaDaImporti(imballo, ivaImballo, ArrotondamentoImporti({imballoNetto, imballoLordo}, 6));
    if (aliquotaImballo.nota)
        iva[chiave(lettore.AliquotaDelCodice(aliquotaImballo))] += ivaImballo;
    // A discount comes off each product's rate in proportion to its
    // taxable amount, a free-shipping rule off the shipping first.
    double base = 0;
    for (double valore : imponibile)
        base += valore;
    double sconto = 0;
    double gratuita = 0;
    for (const RigaCarrelloWeb& regola : regole) {
        double valore = ValoreNegozio(regola.Testo("value_tax_excl"));
        if (regola.Testo("free_shipping") == "1") {
            const double parte = std::min(spedizione - gratuita, valore);
            gratuita += parte;
            valore -= parte;
        }
        sconto += valore;
    }
    if (regole.isEmpty())
        sconto = ValoreNegozio(lettore.Campo("total_discounts_tax_excl"));
    iva[chiave(aliquotaSpedizione)] -= gratuita * aliquotaSpedizione / 100;
    if (base > 0)
        for (auto i = imponibile.cbegin(); i != imponibile.cend(); ++i)
            iva[i.key()] -= sconto * i.value() / base * i.key() / 100000.0;
    QList<ImpostaAliquota> imposte;
    for (auto i = iva.cbegin(); i != iva.cend(); ++i)
        imposte.append({i.key() / 1000.0, i.value()});
    return imposte;
}

} // namespace
} // namespace negozio

int TOrdineWebForm::ottieniOrdinePrestashop(char* buffer, int, const QString& kind, const FiltroOrdineSingolo* filter)
{
    negozio::NegozioPrestaShop negozio;
    return negozio::LettoreNegozio(*this, negozio).Esegui(buffer, kind, filter);
}

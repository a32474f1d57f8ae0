#pragma once

// What a shop's own order code writes and derives from the amounts an order
// is made of, as statements: the readers' tests write their orders one at a
// time, the import benchmark thousands at once.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// PrestaShop's order code keeps each detail's prices with tax, from its price
// without tax and the rates of its taxes (ps_order_detail_tax; the rate it
// keeps itself when it has none). `dettagli` is a condition on
// ps_order_detail.
inline QString PrestaShopPrezziConIva(const QString& dettagli)
{
    return QString("UPDATE ps_order_detail SET unit_price_tax_incl = unit_price_tax_excl * (1 + COALESCE((SELECT"
                   " SUM(t.rate) FROM ps_order_detail_tax dt JOIN ps_tax t ON t.id_tax=dt.id_tax WHERE"
                   " dt.id_order_detail=ps_order_detail.id_order_detail), tax_rate) / 100) WHERE %1;\n"
                   "UPDATE ps_order_detail SET total_price_tax_incl = unit_price_tax_incl * product_quantity WHERE %1;\n")
        .arg(dettagli);
}

// The order's totals as PrestaShop's order code writes them, from its
// details, charges and discounts. `ordini` is a condition on ps_orders.
inline QString PrestaShopTotaliOrdine(const QString& ordini)
{
    return QString("UPDATE ps_orders o SET"
                   " total_products = (SELECT SUM(total_price_tax_excl) FROM ps_order_detail d WHERE d.id_order=o.id_order),"
                   " total_products_wt = (SELECT SUM(total_price_tax_incl) FROM ps_order_detail d WHERE d.id_order=o.id_order),"
                   " total_paid_tax_incl = ROUND(total_products_wt + total_shipping_tax_incl + total_wrapping_tax_incl"
                   " - total_discounts_tax_incl, 2),"
                   " total_paid_tax_excl = ROUND(total_products + total_shipping_tax_excl + total_wrapping_tax_excl"
                   " - total_discounts_tax_excl, 2),"
                   " total_paid = total_paid_tax_incl WHERE %1;\n")
        .arg(ordini);
}

// An OpenCart order in state `state`, changed `daysAgo` days ago, with every
// column the shop's checkout writes (its defaults those of a guest's order);
// `columns` and `values` add or override the order's columns.
inline QString OpenCartOrdineSql(int id, int state, const QString& columns, const QString& values, int daysAgo = 0)
{
    const QList<QPair<QString, QString>> written {{"invoice_prefix", "'INV-2026-00'"}, {"store_name", "'Torrefazione'"},
        {"store_url", "'http://negozio.example/'"}, {"customer_id", "0"}, {"customer_group_id", "1"}, {"firstname", "''"},
        {"lastname", "''"}, {"email", "''"}, {"telephone", "''"}, {"fax", "''"}, {"payment_firstname", "''"},
        {"payment_lastname", "''"}, {"payment_company", "''"}, {"payment_company_id", "''"}, {"payment_tax_id", "''"},
        {"payment_address_1", "''"}, {"payment_address_2", "''"}, {"payment_city", "''"}, {"payment_postcode", "''"},
        {"payment_country", "''"}, {"payment_country_id", "0"}, {"payment_zone", "''"}, {"payment_zone_id", "0"},
        {"payment_address_format", "''"}, {"payment_method", "'Contrassegno'"}, {"payment_code", "'cod'"},
        {"shipping_firstname", "''"}, {"shipping_lastname", "''"}, {"shipping_company", "''"}, {"shipping_address_1", "''"},
        {"shipping_address_2", "''"}, {"shipping_city", "''"}, {"shipping_postcode", "''"}, {"shipping_country", "''"},
        {"shipping_country_id", "0"}, {"shipping_zone", "''"}, {"shipping_zone_id", "0"}, {"shipping_address_format", "''"},
        {"shipping_method", "'Corriere'"}, {"shipping_code", "'flat.flat'"}, {"comment", "''"}, {"total", "0"},
        {"affiliate_id", "0"}, {"commission", "0"}, {"language_id", "1"}, {"currency_id", "1"}, {"currency_code", "'EUR'"},
        {"currency_value", "1"}, {"ip", "'127.0.0.1'"}, {"forwarded_ip", "''"}, {"user_agent", "'Mozilla/5.0'"},
        {"accept_language", "'it-IT'"}};
    QStringList given;
    for (const QString& column : columns.split(','))
        given << column.trimmed();
    QStringList names, literals;
    for (const auto& [name, literal] : written) {
        if (!given.contains(name)) {
            names << name;
            literals << literal;
        }
    }
    return QString("INSERT INTO `order` (order_id, order_status_id, date_added, date_modified, %1, %2)"
                   " VALUES (%3, %4, NOW() - INTERVAL 1 HOUR - INTERVAL %5 DAY, NOW() - INTERVAL %5 DAY, %6, %7);\n")
        .arg(names.join(", "), given.join(", "))
        .arg(id)
        .arg(state)
        .arg(daysAgo)
        .arg(literals.join(", "), values);
}

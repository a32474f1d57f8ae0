#pragma once

// What a shop's own order code derives from the amounts an order is made of,
// as statements on the orders a condition selects: the readers' tests write
// their orders one at a time, the import benchmark thousands at once.

#include <QString>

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

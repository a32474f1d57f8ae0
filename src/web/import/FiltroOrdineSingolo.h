#pragma once

#include <QDateTime>
#include <QString>

// One order of one shop: its key and the moment the order was started.
struct FiltroOrdineSingolo {
    QString Chiave;
    QDateTime Inizio;
    // The operator has checked that the order is a new one re-using a number
    // already imported, and asks for it all the same.
    bool Reimporta = false;
    // The operator entered by hand an order that waits for the operator
    // (OpenCart, PrestaShop): it is not imported, only moved in the shop
    // out of the import state, so that no run names it again.
    bool InseritoAMano = false;
    // The operator has checked that the order is the very one imported
    // before under another date (a module of the shop rewrote its date):
    // the shop's date is recorded on the imported order, nothing is imported.
    bool StessoOrdine = false;
};

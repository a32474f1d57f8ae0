#pragma once

// What TDataModuleDocF::LeggiUnaVoltaPerOrdine keeps while one imported
// order is written: the settings and the customers' zones read once.

#include <QHash>
#include <QString>

#include "documents/DataModuleDocF.h"

struct TDataModuleDocF::LettureOrdine {
    bool attive = false;
    QHash<QString, QString> impostazioni; // by "U"/"G" and name
    QHash<QString, QString> zone; // by customer

    void Chiudi()
    {
        attive = false;
        impostazioni.clear();
        zone.clear();
    }
};

#pragma once

// What TDataModuleDocF::LeggiUnaVoltaPerOrdine keeps while one imported
// order is written: the settings and the customers' zones read once.

#include <QHash>
#include <QString>

#include "documents/core/DataModuleDocF.h"
#include "session/TabXLette.h"

struct TDataModuleDocF::LettureOrdine {
    bool attive = false;
    TabXLette impostazioni;
    QHash<QString, QString> zone; // by customer

    void Chiudi()
    {
        attive = false;
        impostazioni.Svuota();
        zone.clear();
    }
};

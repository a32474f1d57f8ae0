#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// An object of a company database that the module's statements name, and
// who makes it. A company is judged by these alone: the module never asks
// for an object it does not use, and makes only those its upgrade makes.
struct OggettoDelModulo {
    enum class Tipo { Tabella, Generatore, Procedura, Indice, Trigger };
    enum class Autore {
        Erp,           // the ERP, with the company or in an upgrade of its own
        Aggiornamento, // the module's upgrade (upgradedb, a form's opening)
        Uso,           // the module, when it first needs it
    };
    Tipo tipo;
    QString nome;
    Autore autore;
    // Looked for before it is used, or used for speed alone: the module
    // works without it.
    bool facoltativo = false;
    // Needed only where the company's ERP setting `impostazione` reads "1"
    // and the object `con` (of the same kind) is there: where the module
    // uses it without a look. Empty: needed as `facoltativo` says.
    QString impostazione {};
    QString con {};
};

// Every object of the company database the module uses.
QList<OggettoDelModulo> OggettiDelModulo();

// The objects the module needs that the database lacks and that the ERP
// alone makes, read from the catalogue (and the settings that make an
// object needed) as they stand; one needed under a setting is named with it.
QStringList OggettiErpMancanti(Database& database);

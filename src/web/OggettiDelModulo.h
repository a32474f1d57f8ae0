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
};

// Every object of the company database the module uses.
QList<OggettoDelModulo> OggettiDelModulo();

// The objects the module needs that the database lacks and that the ERP
// alone makes, read from the catalogue as it stands.
QStringList OggettiErpMancanti(Database& database);

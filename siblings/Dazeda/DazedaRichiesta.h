#pragma once

// The lookup request as the dialogs understand it. The request is written
// without escaping, so it is read leniently: a value runs from its opening
// tag to the next closing tag of the same name, whatever it holds.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct DazedaCampo {
    QString Nome;
    QString Etichetta;
};

struct DazedaRichiesta {
    QString NomeTabella;
    bool Ricerca = true;        // CampiRic (a search), else CampiVis (browse only)
    QList<DazedaCampo> Campi;   // the listed columns, in display order
    QString FocusIniziale;
    QStringList CampiRitorno;
    bool Filtro = false;
    QString FiltroQuery;
    QString CampoFiltro;
    QList<QPair<QString, QString>> PosizionaCampo;
};

// Throws std::runtime_error when the request names no table or no column.
DazedaRichiesta LeggiRichiestaDazeda(const QString& text);

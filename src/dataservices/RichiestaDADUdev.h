#pragma once

// The lookup request every lookup of the system hands to the lookup dialogs
// of Dazeda: one line of elements under the root DADUdev, written back to
// back in a fixed order, without declaration, attributes or escaping (the
// dialogs read it that way). A value goes in as the caller gives it.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

struct CampoDADUdev {
    QString Nome;      // column name, upper case as in the database
    QString Etichetta; // caption the user sees
};

struct TRichiestaDADUdev {
    QString NomeTabella;
    bool IBDatabase = false; // writes the database selector "1"
    int CodiceProgettoForm = 0;
    int SituazioneForm = 0;
    int CodiceProgetto = 0;
    int SituazioneRIVAvod = 0;
    // A search request lists CampiRic and answers CampiRitorno; a view
    // request lists CampiVis and answers nothing.
    QList<CampoDADUdev> CampiRic;
    QList<CampoDADUdev> CampiVis;
    QString FocusIniziale; // left out when empty, and in a view request
    QStringList CampiRitorno;
    struct TFiltro {
        QString Query; // a SELECT of values of CampoFiltro, or one quoted value
        QString CampoFiltro;
    };
    std::optional<TFiltro> Filtro;
    // Starting row: (column, value) pairs; left out when there are none, but
    // written with an empty value when a pair holds one.
    QList<QPair<QString, QString>> PosizionaCampo;

    QString Testo() const;
};

// The acute accent (´, byte 0xB4 of the request's code page): the quote
// character of the values the data modules put into Filtro.
inline const QChar AccentoAcuto = QChar(0x00B4);

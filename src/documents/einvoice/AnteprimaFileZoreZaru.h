#pragma once

#include <QObject>
#include <QString>

#include "documents/einvoice/FTEZoreZaru.h"

// Shows an invoice file through the intermediary's viewer.
class TFTE_AnteprimaFileZoreZaru : public QObject {
public:
    explicit TFTE_AnteprimaFileZoreZaru(QObject* owner = nullptr);

    // True when the viewer ran and reported success; every failure raises
    // std::runtime_error.
    bool Mostra(const QString& file);

    QString NomeUtente;
    QString Password;
    QString CartellaProgrammi;
    QString CartellaLavoro;
    bool UsaClient = false;
    int TipoAmbiente = 0;
    int TempoMassimoMs = kTempoMassimoZoreZaruMs;
};

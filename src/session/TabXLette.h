#pragma once

// Settings read once each: for work whose settings must not change under it
// (an imported order, an import run). A setting written meanwhile through
// the same module is forgotten and read again.

#include <QHash>
#include <QString>

#include "session/TabXForm.h"

class TabXLette {
public:
    QString Valore(TTabXForm& hub, const QString& nome, bool perUtente)
    {
        const QString chiave = Chiave(nome, perUtente);
        const auto letta = valori_.constFind(chiave);
        return letta != valori_.constEnd() ? *letta : *valori_.insert(chiave, hub.ValoreTabX(nome, perUtente));
    }
    void Dimentica(const QString& nome, bool perUtente) { valori_.remove(Chiave(nome, perUtente)); }
    void Svuota() { valori_.clear(); }

private:
    static QString Chiave(const QString& nome, bool perUtente) { return (perUtente ? "U" : "G") + nome; }
    QHash<QString, QString> valori_;
};

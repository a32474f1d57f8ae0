#pragma once

// An import's closing message as a console reads it when thousands of
// orders carry notices: each kind of notice ("ordine web N: …", the same
// text but for its figures) counted where its first stands, shown with that
// first; every other line (a part's opening, its closing sentence) as it is.

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QStringList RiassuntoAvvisi(const QString& messaggio)
{
    static const QRegularExpression avviso("^ordine web [^:]*: "), cifre("[0-9]+");
    QStringList righe;
    QHash<QString, qsizetype> posti; // of each kind, its line in `righe`
    QHash<QString, int> conti;
    for (const QString& riga : QString(messaggio).replace('\r', '\n').split('\n')) {
        if (!avviso.match(riga).hasMatch()) {
            righe << riga;
            continue;
        }
        const QString tipo = QString(riga).remove(avviso).replace(cifre, "#");
        if (!posti.contains(tipo)) {
            posti.insert(tipo, righe.size());
            righe << riga;
        }
        ++conti[tipo];
    }
    for (auto posto = posti.cbegin(); posto != posti.cend(); ++posto)
        righe[*posto] = QString("%1x like: %2").arg(conti.value(posto.key())).arg(righe[*posto]);
    return righe;
}

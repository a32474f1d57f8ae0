/*
 * Loads codes and descriptions into two parallel lists and converts between a combo's position and
 * a code. The shared index is the only link, so a combo must be filled from the current lists
 * before Seleziona or Valore is used on it. A code the list lacks travels from Seleziona to Valore
 * in conservato_.
 */
#include "masterdata/common/ListaCodificata.h"

#include <QComboBox>

#include "platform/db/Query.h"
#include "session/Utilita.h"

void ListaCodificata::Carica(Query& query, const QStringList& sql, bool vuota)
{
    Codici.clear();
    Descrizioni.clear();
    if (vuota) {
        Codici << QString();
        Descrizioni << QString();
    }
    query.Close();
    query.SetSQL(sql);
    for (query.Open(); !query.Eof(); query.Next()) {
        Codici << query.Fields(0).AsString();
        Descrizioni << query.Fields(1).AsString();
    }
    // Given back, not kept prepared: the page's other frame reads the same
    // list, and would otherwise prepare it again.
    query.Unprepare();
}

void ListaCodificata::Mostra(QComboBox& combo) const
{
    combo.clear();
    combo.addItems(Descrizioni);
}

void ListaCodificata::MostraClassificazioni(QComboBox& combo) const
{
    combo.clear();
    for (int i = 0; i < Codici.size(); ++i)
        combo.addItem(Codici[i].isEmpty() ? QString() : AllineaASinistra(Codici[i], 10) + " - " + Descrizioni[i]);
}

// Null and empty both give -1, even when the list starts with an empty entry; Seleziona handles
// that entry itself.
int ListaCodificata::Posizione(const QVariant& codice) const
{
    const QString testo = codice.isNull() ? QString() : codice.toString();
    return testo.isEmpty() ? -1 : int(Codici.indexOf(testo));
}

void ListaCodificata::Seleziona(QComboBox& combo, const QVariant& codice)
{
    conservato_ = codice.isNull() || codice.toString().isEmpty() ? QVariant() : codice;
    const int posizione = Posizione(codice);
    // With no code to keep, the empty entry at 0 is chosen if the list has one; an unknown code
    // selects nothing, which tells Valore to return the kept one.
    combo.setCurrentIndex(posizione >= 0 ? posizione : conservato_.isNull() && Codici.value(0).isEmpty() ? 0 : -1);
}

QVariant ListaCodificata::Valore(const QComboBox& combo) const
{
    const int posizione = combo.currentIndex();
    if (posizione < 0)
        return conservato_;
    const QString codice = Codici.value(posizione);
    return codice.isEmpty() ? QVariant() : QVariant(codice);
}

QString ListaCodificata::Descrizione(const QVariant& codice) const
{
    const int posizione = Posizione(codice);
    return posizione < 0 ? QString() : Descrizioni[posizione];
}

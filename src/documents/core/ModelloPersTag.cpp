/*
 * Extracts customisation-model tags from free text. The list walks the text once, collects each
 * span from "<" to ">" and hands it to a new tag, which splits it at ";" and matches each item
 * against its known keys. Spans without both a model and a line are dropped.
 */
#include "documents/core/ModelloPersTag.h"

#include <QStringList>

void TModelloPersTag::Pulisci()
{
    Modello.clear();
    Linea.clear();
    TipoDoc.clear();
}

bool TModelloPersTag::LeggiCampo(const QString& voce, const QString& chiave, QString& valore)
{
    valore.clear();
    const qsizetype duePunti = voce.indexOf(QLatin1Char(':'));
    if (duePunti < 0 || voce.left(duePunti).trimmed().toUpper() != chiave)
        return false;
    // Only the first colon separates, so "LINEA: A:B" gives "A:B".
    valore = voce.mid(duePunti + 1).trimmed();
    return true;
}

bool TModelloPersTag::CaricaDaTag(const QString& tag)
{
    Pulisci();
    QString contenuto = tag;
    if (contenuto.startsWith(QLatin1Char('<')))
        contenuto.remove(0, 1);
    if (contenuto.endsWith(QLatin1Char('>')))
        contenuto.chop(1);
    const struct {
        const char* chiave;
        QString TModelloPersTag::*campo;
    } chiavi[] = {
        {"MODELLO PERSONALIZZAZIONI", &TModelloPersTag::Modello},
        {"LINEA", &TModelloPersTag::Linea},
        {"TIPODOC", &TModelloPersTag::TipoDoc},
    };
    for (const QString& voce : contenuto.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        for (const auto& chiave : chiavi) {
            QString valore;
            if (LeggiCampo(voce, QLatin1String(chiave.chiave), valore)) {
                // A key given twice keeps its last value, even an empty one.
                this->*chiave.campo = valore;
                break;
            }
        }
    }
    return !Modello.isEmpty() && !Linea.isEmpty();
}

void TModelloPersTagList::CaricaDaTesto(const QString& testo)
{
    QString span;
    bool aperto = false;
    for (const QChar carattere : testo) {
        if (!aperto) {
            if (carattere != QLatin1Char('<'))
                continue;
            aperto = true;
            span.clear();
        }
        // A "<" inside an open span is added as plain text and does not start a new tag.
        span += carattere;
        if (carattere != QLatin1Char('>'))
            continue;
        aperto = false;
        auto tag = std::make_unique<TModelloPersTag>();
        if (tag->CaricaDaTag(span))
            Add(std::move(tag));
    }
}

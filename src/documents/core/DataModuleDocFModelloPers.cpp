// The customisation model that a customer's notes name for a document: a
// tag of the line without a document type wins over the tags with one.

#include "documents/core/DataModuleDocF.h"

#include <utility>
#include <vector>

#include "documents/core/ModelloPersTag.h"

bool TDataModuleDocF::EstraiModelloPersDaNoteCli(const QString& note, const QString& linea, const QString& tipoDocumento,
    QString& modello)
{
    modello.clear();
    TModelloPersTagList tags;
    tags.CaricaDaTesto(note);
    bool lineaTrovata = false;
    std::vector<std::pair<QString, QString>> perTipo; // (type in upper case, model), in text order
    for (int i = 0; i < tags.Count(); ++i) {
        const TModelloPersTag& tag = tags.GetItem(i);
        if (tag.Linea.toUpper() != linea.toUpper())
            continue;
        lineaTrovata = true;
        if (tag.TipoDoc.isEmpty())
            modello = tag.Modello;
        else
            perTipo.emplace_back(tag.TipoDoc.toUpper(), tag.Modello);
    }
    if (!lineaTrovata)
        return false;
    if (!modello.isEmpty())
        return true;
    const QString tipo = tipoDocumento.toUpper();
    for (const auto& [tipoTag, modelloTag] : perTipo)
        if (tipoTag == tipo) {
            modello = modelloTag;
            return true;
        }
    return false;
}

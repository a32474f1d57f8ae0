#pragma once

// Tags of a customer's notes that name another customisation model for a
// document line and, optionally, a document type:
//     <MODELLO PERSONALIZZAZIONI: model; LINEA: line; TIPODOC: type>
// Items are "key: value" pairs separated by ";", keys in any letter case,
// blanks around keys and values ignored; other items are ignored.

#include <QString>
#include <memory>
#include <vector>

class TModelloPersTag {
public:
    QString Modello;
    QString Linea;
    QString TipoDoc;

    void Pulisci();
    // True, with the trimmed value, when the item's part before its first
    // ":" is the key (given in upper case) once trimmed and upper-cased.
    static bool LeggiCampo(const QString& voce, const QString& chiave, QString& valore);
    // Reads one "<...>" span; true when it names both a model and a line.
    bool CaricaDaTag(const QString& tag);
};

// The valid tags of a text, in text order; the list owns them.
class TModelloPersTagList {
public:
    int Count() const { return int(items_.size()); }
    TModelloPersTag& GetItem(int indice) const { return *items_.at(size_t(indice)); }
    void Add(std::unique_ptr<TModelloPersTag> tag) { items_.push_back(std::move(tag)); }
    void Clear() { items_.clear(); }
    // Appends the valid tags of every span from a "<" to the next ">"; a span
    // never closed is not read, a ">" outside any span closes nothing.
    void CaricaDaTesto(const QString& testo);

private:
    std::vector<std::unique_ptr<TModelloPersTag>> items_;
};

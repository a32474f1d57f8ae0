#pragma once

#include <QString>
#include <QVariant>
#include <vector>

class Query;

// The part of a record that one edit page saves: assignments COLUMN=value in
// the order the page gives them. The values are bound as parameters when the
// register form joins the pieces of its pages into one UPDATE, so a typed
// text is always stored as data.
class PezzoSet {
public:
    struct Assegnazione {
        QString Colonna;
        QVariant Valore; // a null QVariant is written as NULL
    };

    // An empty text is written as NULL.
    void Testo(const QString& colonna, const QString& valore);
    // Free text: apostrophes are stored as the acute accent, the stored
    // data's convention; an empty text is NULL.
    void TestoLibero(const QString& colonna, const QString& valore);
    void Valore(const QString& colonna, const QVariant& valore);
    void Aggiungi(const PezzoSet& altro);

    bool IsEmpty() const { return assegnazioni_.empty(); }
    const std::vector<Assegnazione>& Assegnazioni() const { return assegnazioni_; }
    // "COLUMN=:COLUMN" joined by ",": the piece as it stands in the statement.
    QString Testo() const;

private:
    std::vector<Assegnazione> assegnazioni_;
};

// Writes the pieces into the one row of `tabella` whose `colonnaChiave` holds
// `chiave`: "UPDATE tabella SET" with the assignments, "WHERE" the key, every
// value bound. Exactly one row must change: none (the row was deleted
// meanwhile) raises DbError like a failed statement, so a save is never
// reported done when nothing was written. Does not commit.
void AggiornaRecord(Query& query, const QString& tabella, const QString& colonnaChiave, const QVariant& chiave,
    const PezzoSet& pezzo);

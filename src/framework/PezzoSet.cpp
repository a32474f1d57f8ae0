/*
 * Collects column assignments and turns them into a single-row UPDATE with bound values. Text
 * setters and Aggiungi all go through Valore, which refuses repeated or malformed column names;
 * AggiornaRecord then uses each name twice, in the SET text and as the parameter to bind.
 */
#include "framework/PezzoSet.h"

#include <QRegularExpression>
#include <stdexcept>

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "session/TabXForm.h"

namespace {

// Column names come from the program, never from a user, but they become
// part of the statement text: only plain names are accepted.
const QString& NomePiano(const QString& nome)
{
    // "COD_1" passes; an empty name, "cod" or "1COD" throws.
    static const QRegularExpression piano(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    if (!piano.match(nome).hasMatch())
        throw std::logic_error("column name not plain: " + nome.toStdString());
    return nome;
}

} // namespace

void PezzoSet::Testo(const QString& colonna, const QString& valore)
{
    // Only a truly empty text becomes NULL; blanks are not trimmed, so a single space is stored.
    Valore(colonna, valore.isEmpty() ? QVariant() : QVariant(valore));
}

void PezzoSet::TestoLibero(const QString& colonna, const QString& valore)
{
    Testo(colonna, ApiceInAccento(valore));
}

void PezzoSet::Valore(const QString& colonna, const QVariant& valore)
{
    // A repeated column would also share its parameter name. Exact comparison is enough, since
    // only capitals are accepted.
    for (const Assegnazione& assegnazione : assegnazioni_)
        if (assegnazione.Colonna == colonna)
            throw std::logic_error("column assigned twice: " + colonna.toStdString());
    assegnazioni_.push_back({NomePiano(colonna), valore});
}

// Stops at the first repeated column, keeping the assignments already added before it.
void PezzoSet::Aggiungi(const PezzoSet& altro)
{
    for (const Assegnazione& assegnazione : altro.assegnazioni_)
        Valore(assegnazione.Colonna, assegnazione.Valore);
}

QString PezzoSet::Testo() const
{
    QStringList testo;
    for (const Assegnazione& assegnazione : assegnazioni_)
        testo << assegnazione.Colonna + "=:" + assegnazione.Colonna;
    return testo.join(',');
}

void AggiornaRecord(Query& query, const QString& tabella, const QString& colonnaChiave, const QVariant& chiave,
    const PezzoSet& pezzo)
{
    if (pezzo.IsEmpty())
        throw std::logic_error("nothing to write");
    // The key's parameter has a name no column can take.
    query.Close();
    // The key has its own parameter, so a piece may also assign the key column: the old value
    // finds the row, the new one is written.
    query.SetSQL(QStringList {"UPDATE " + NomePiano(tabella) + " SET", pezzo.Testo(),
        "WHERE " + NomePiano(colonnaChiave) + "=:CHIAVE__"});
    for (const PezzoSet::Assegnazione& assegnazione : pezzo.Assegnazioni())
        query.ParamByName(assegnazione.Colonna).SetValue(assegnazione.Valore);
    query.ParamByName("CHIAVE__").SetValue(chiave);
    query.ExecQuery();
    // The statement has already run here, so if several rows matched, their changes remain in the
    // transaction for the caller to roll back.
    if (query.RowsAffected() != 1)
        throw DbError(QStringLiteral("Il record non esiste più: nessuna riga aggiornata."), 0, {});
}

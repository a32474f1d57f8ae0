/*
 * Holds stateless helpers for comparing and rounding values, finding a document's row table,
 * reading a row's note and running an update. They can be chained: the line type gives the table,
 * the table gives the note, and the note is cut into tags and then into numbered fields.
 */
#include "documents/core/ValoriSeriali.h"

#include <algorithm>
#include <cmath>

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "session/Utilita.h"

bool ValoriUguali(double a, double b)
{
    // A relative tolerance shrinks to nothing at 0, so 0 is compared exactly.
    if (a == 0 || b == 0)
        return a == b;
    return std::fabs(a - b) <= 1e-12 * std::min(std::fabs(a), std::fabs(b));
}

double ArrotondaPari(double valore, int decimali)
{
    const double scala = std::pow(10.0, decimali);
    // nearbyint follows the current rounding mode, by default ties to even: 0.125 with 2 decimals
    // becomes 12.5, then 12, then 0.12.
    return std::nearbyint(valore * scala) / scala;
}

bool RigheDocumentoDiTipo(const QString& tipo, RigheDocumento& righe)
{
    static const struct {
        const char* tipo;
        RigheDocumento righe;
    } tipi[] = {
        {"FT", {"RIGHE", "CODICEFATTURA", "QUANTITA"}},
        {"FCAR", {"RIGHEFATTURECAR", "CODICEFATTURA", "QUANTITA"}},
        {"DDT", {"RIGHEDDT", "CODICEDOCUMENTO", "QUANTITAINCIFRE"}},
        {"DCAR", {"RIGHEDDTCAR", "CODICEDOCUMENTO", "QUANTITAINCIFRE"}},
        {"ORDC", {"RIGHEORDC", "CODICEDOCUMENTO", "QUANTITAINCIFRE"}},
        {"ORDF", {"RIGHEORDF", "CODICEDOCUMENTO", "QUANTITAINCIFRE"}},
        {"CORR", {"RCORRISP", "CODICEDOCUMENTO", "QUANTITAINCIFRE"}},
    };
    for (const auto& t : tipi) {
        if (tipo == QLatin1String(t.tipo)) {
            righe = t.righe;
            return true;
        }
    }
    return false;
}

QString NoteRigaDocumento(Query& query, const RigheDocumento& righe, const QVariant& chiave, const QVariant& riga)
{
    // Table and column names cannot be bound as parameters, so righe must come from
    // RigheDocumentoDiTipo.
    query.SetSQL("SELECT NOTE FROM " + righe.Tabella + " WHERE " + righe.Chiave + "=:CHIAVE AND NRIGA=:NRIGA");
    query.ParamByName("CHIAVE").SetValue(chiave);
    query.ParamByName("NRIGA").SetValue(riga);
    query.Open();
    const QString note = query.Eof() ? QString() : query.FieldByName("NOTE").AsString();
    query.Close();
    return note;
}

QStringList TagNoteComposizione(const QString& note)
{
    QStringList tag;
    QString testo;
    bool aperto = false;
    for (const QChar c : note) {
        if (c == '<') {
            if (aperto)
                break;
            aperto = true;
            testo.clear();
        } else if (c == '>') {
            if (aperto)
                tag << testo;
            aperto = false;
        } else if (aperto) {
            testo += c;
        }
    }
    return tag;
}

QString CampoTag(const QString& testo, int campo)
{
    const QStringList campi = testo.split(';');
    // campo must be at least 1. For "A;B", field 2 is "B" and field 3 is empty.
    return campo <= campi.size() ? campi[campo - 1] : QString();
}

void AggiornaValori(Query& query, const QString& sql, const QVariantList& valori, const QString& errore)
{
    try {
        query.SetSQL(sql);
        for (int i = 0; i < valori.size(); ++i)
            query.Params(i).SetValue(valori[i]);
        query.ExecQuery();
    } catch (const DbError& e) {
        // Only DbError is turned into an EAvviso; other exceptions pass unchanged.
        throw EAvviso(errore + "\r" + e.Message());
    }
}

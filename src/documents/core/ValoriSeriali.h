#pragma once

// Unit values of serials and the composition notes of production-order rows,
// shared by the steps that carry a changed value through the productions.

#include <QString>
#include <QStringList>
#include <QVariantList>

class Query;

// Equal within 1E-12 of the smaller magnitude; against 0 only 0 is equal.
bool ValoriUguali(double a, double b);

// Rounded to the decimals, a tie going to the even neighbour.
double ArrotondaPari(double valore, int decimali);

// Where the rows of a document of one line type live: their table, the
// column holding the document's id and the row's quantity column.
struct RigheDocumento {
    QString Tabella;
    QString Chiave;
    QString Quantita;
};

// The rows of the line type ("FT", "FCAR", "DDT", "DCAR", "ORDC", "ORDF",
// "CORR"); false for any other type, so that no table name ever comes from
// the data.
bool RigheDocumentoDiTipo(const QString& tipo, RigheDocumento& righe);

// The NOTE of the row `riga` of document `chiave`, empty when there is no such row.
QString NoteRigaDocumento(Query& query, const RigheDocumento& righe, const QVariant& chiave, const QVariant& riga);

// The texts of a composition note's tags, in order: what stands between "<"
// and ">"; text outside the tags is ignored and a "<" inside an open tag ends
// the scan there, that tag unread.
QStringList TagNoteComposizione(const QString& note);

// Field `campo` (from 1) of a tag's text, fields separated by ";"; empty when
// the text has fewer.
QString CampoTag(const QString& testo, int campo);

// Runs the update with its values bound in order; a database failure becomes
// an EAvviso with the error text given, followed by the database's own
// message.
void AggiornaValori(Query& query, const QString& sql, const QVariantList& valori, const QString& errore);

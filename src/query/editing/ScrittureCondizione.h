#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "query/engine/DefinizioneQuery.h"

// The texts the query tool writes into a row's condition for the user, and
// the changes of the definition that its commands make (selection, linked
// tables). Kept apart from the form so that every text can be checked as
// written.

// The data-type classes of the condition writers, from a field's type code
// (the engine's DeterminaTipoCampo).
enum class ClasseCampo { Numerico, Data, Altro };
ClasseCampo ClasseDelCampo(int tipo);
// Date and date-time fields are entered through date fields; a time field
// is typed as plain text.
bool InserimentoComeData(int tipo);

// F4: the new condition, and whether the cell editor opens on it.
struct EsitoParentesi {
    QString Condizione;
    bool ApriEditor = false;
};
EsitoParentesi MettiParentesi(const QString& condizione);

// F6: the range between iniziale and finale (either may be empty); empty when
// neither is given, and the condition stays as it is.
QString TestoRange(const QString& nome, int tipo, const QString& iniziale, const QString& finale);
// F10: the field equal to one value.
QString TestoValore(const QString& nome, int tipo, const QString& valore);
// F7: a formula, with the answer name when given.
QString TestoFormula(const QString& formula, const QString& nomeRisposta);
// F8: the year or the month of a date field.
QString TestoEstrazione(const QString& campoData, bool anno, const QString& nomeRisposta);
// The sum with the current grouping (menu of the field list).
QString TestoSommaRaggruppamento(const QString& campo, const QString& nomeRisposta);
// "COUNT" and "SUM" on the current row.
QString TestoConteggio(bool conteggio, const QString& nome, const QString& nomeColonna);
// The text without CR and LF.
QString EliminaInvio2(const QString& testo);

// ---- selection

// Kind 1 becomes 0 and 0 becomes 1; false for the other kinds, which stay.
bool SelezionaRiga(RigaQuery& riga);
void SelezionaTutto(DefinizioneQuery& definizione);
void DeselezionaTutto(DefinizioneQuery& definizione);

// ---- linked tables

enum class ModoJoin { Left, RightConBuchi, LeftCondizioniPrima };

// A field of the query paired with a field of the table to add.
struct CoppiaCollegamento {
    QString CampoQuery;
    QString CampoTabella;
    bool operator==(const CoppiaCollegamento&) const = default;
};

// Whether the table is already joined in plain left mode.
bool TabellaGiaPresente(const DefinizioneQuery& definizione, const QString& tabella, const QString& cartella);
// The alias the next linked table gets ("A." to "Z.", and on).
QString AliasSuccessivo(const DefinizioneQuery& definizione);
// Appends the header, one link row per pair and one shown field row per
// field to bring, under the next alias.
void AggiungiTabellaCollegata(DefinizioneQuery& definizione, const QString& tabella, const QString& cartella,
    ModoJoin modo, const std::vector<CoppiaCollegamento>& collegamenti, const QStringList& campi);

// Names of the left-joined tables' headers, as the removal offers them.
QStringList TestateRimovibili(const DefinizioneQuery& definizione);
// The alias letter of the table of that header, as its link rows give it
// (empty when it has none).
QString AliasTestata(const DefinizioneQuery& definizione, const QString& nomeTestata);
// Whether another row's condition starts with the alias (a table linked to
// this one): then the table may not be removed.
bool AliasUsato(const DefinizioneQuery& definizione, const QString& alias);
// Deletes the headers of that name and every row of the alias; the rows are
// numbered again from 1.
void EliminaTabellaCollegata(DefinizioneQuery& definizione, const QString& nomeTestata);

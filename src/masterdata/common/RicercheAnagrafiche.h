#pragma once

#include <QString>
#include <optional>

class Query;

// The lookups of the master-data pages through the lookup dialogs. Each is
// true when the dialog ran (the answer then holds the chosen code, empty
// when nothing was chosen); false when the library is missing, which the
// pages pass over in silence.

// VAT codes, positioned on `posiziona` when given.
bool RicercaCodiceIva(int utente, const std::optional<QString>& posiziona, QString& risposta);
// A classification table (CLASS1, CLASSF2, ...): its DESCRIZIONE.
bool RicercaClassificazione(int utente, const QString& tabella, int situazioneForm, int situazioneGriglia,
    const QString& posiziona, QString& risposta);

// The short description of a VAT code; empty when there is none.
QString DescrizioneCodiceIva(Query& query, const QString& codice);

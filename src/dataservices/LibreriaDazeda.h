#pragma once

// The lookup dialogs of the sibling library Dazeda. The library is loaded
// for each call, the function looked up, called once and the library
// unloaded again: nothing survives from one lookup to the next.

#include <QString>
#include <QtGlobal>

#include "platform/sys/SiblingLibrary.h"

enum class EsitoDazeda { Eseguita, LibreriaMancante, FunzioneMancante };

// The library's name in the messages the user reads.
inline const QString NomeFileDazeda = SiblingLibrary::FileNameFor(QStringLiteral("Dazeda"));

// The search dialog of a lookup request. answer: the return columns of the
// chosen row joined by ";", empty when nothing was chosen. window: the
// owner window (0 for none). A dialog that fails throws std::runtime_error
// with its reason, after the library is unloaded.
EsitoDazeda ChiamaShowDEZRicercheFormY(int user, qintptr window, const QString& request, QString& answer);
// The browse-only dialog of a view request; throws like the search dialog.
EsitoDazeda ChiamaShowDADUdevY(int user, qintptr window, const QString& request);

// A lookup as the forms make it: a missing library or function goes
// unreported and changes nothing; a dialog that fails is shown as the error
// "Errore nell'accesso alla DLL Dazeda". True when the dialog ran (answer
// then holds its answer, possibly empty); false leaves answer untouched.
bool RicercaDazeda(int user, qintptr window, const QString& request, QString& answer);

// A data module's lookup: the answer is emptied first; a missing library or
// function is told to the user with a warning and leaves it empty.
void RicercaDazedaConAvvisi(int user, const QString& request, QString& answer);

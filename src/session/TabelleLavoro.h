#pragma once

#include <QString>
#include <memory>

#include "platform/data/DesktopTable.h"

// Desktop work tables: a table under its default name is emptied at each use
// and stays on disk; when another process holds it, the work moves to the
// next free numbered name (NomeTabellaLavoroSuccessivo), deleted after use.

// States of a prepared work table.
inline const QString TabellaNonEsiste = QStringLiteral("Non Esiste");
inline const QString TabellaEsisteLibera = QStringLiteral("Esiste Libera");
inline const QString TabellaEsisteOccupata = QStringLiteral("Esiste Occupata");

// Prepares the work table at `percorso` (folder and file name, "…/SUMPROG.DB"):
// "Non Esiste" when there is no such table; "Esiste Libera" when it was free,
// with `tabella` holding it open, exclusive and empty; "Esiste Occupata" when
// another holds it: `percorso` then names the first numbered table that is
// free (held open and empty in `tabella`) or does not exist yet.
QString PreparaTabellaLavoro(QString& percorso, std::unique_ptr<DesktopTable>& tabella);

// After use: a table under a numbered name is closed and deleted; under its
// default name it stays for the next use.
void EliminaTabellaLavoro(const QString& percorso, const QString& nomeDefault, std::unique_ptr<DesktopTable>& tabella);

#pragma once

#include <QString>

// The folder of the host program, ending with "/": the user database, the
// pictures ("Grafica"), scripts and sibling libraries live there. It is the
// folder of the running executable unless set explicitly (tests give each
// case a folder of its own).
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// A file or folder under a folder setting, joined as a path: the setting may
// end with "/" or not; an empty one leaves the name as it is (the current
// folder).
QString PercorsoInCartella(const QString& cartella, const QString& nome);

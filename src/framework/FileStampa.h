#pragma once

// Files the prints hand to the print library.

#include <QDateTime>
#include <QString>
#include <QStringList>

// folder/prefix + "yyyymmddhhnnsszzz" + extension. Two prints in the same
// millisecond would share that name and overwrite each other's file: when
// the name is taken, "_1", "_2", ... goes before the extension.
QString NomeFileStampa(const QString& cartella, const QString& prefisso, const QDateTime& momento,
    const QString& estensione);

// The lines in Windows-1252, each ended by CR LF. Throws ErroreStampa when
// the file cannot be written.
void ScriviFileTesto(const QString& percorso, const QStringList& righe);

// Text for an XML element's content: "&", "<" and ">" as entities.
QString EscapeXML(const QString& testo);

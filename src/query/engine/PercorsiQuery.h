#pragma once

#include <QString>

// Where the query tool keeps its settings: paths written as the tool has
// always written them, for Windows, read here.

// The tool's INI file when no folder of its own is found, and the Windows
// folder that stands for the program folder.
inline const QString FileIniWindows = QStringLiteral("c:\\windows\\dizivev.ini");
inline const QString CartellaWindows = QStringLiteral("C:\\WINDOWS");

// The tool's INI file for the program `nomeFile`: "c:\windows\dizivev.ini",
// or "dizivev.ini" in the folder "ini_log_err" beside the program when that
// folder exists.
QString PercorsoFileIni(const QString& nomeFile);
// A Windows path of the tool's settings as a path here: the Windows folder
// ("C:\WINDOWS", any letter case) is the program folder, "\" becomes "/".
QString PercorsoLocale(const QString& percorso);

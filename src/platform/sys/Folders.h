#pragma once

#include <QString>

// Makes the folder `path` and those above it that lack. 0 when it is there
// as a folder; otherwise the system's error number for the first folder it
// could not make (EACCES, EROFS, ENOSPC, or ENOTDIR where a file stands).
int MakeFolders(const QString& path);

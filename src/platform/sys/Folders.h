#pragma once

#include <QString>

// Makes the folder `path` and those above it that lack. Empty when it is
// there as a folder; otherwise why the first folder it could not make was
// not made, in the system's words (EACCES, EROFS, ENOSPC, or ENOTDIR where a
// file stands).
QString MakeFolders(const QString& path);

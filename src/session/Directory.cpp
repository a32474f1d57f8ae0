#include "session/Directory.h"

#include <QFileInfo>

bool TDirectory::Exists(const QString& path)
{
    // An empty path means no folder at all, not the current one.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

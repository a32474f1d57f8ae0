#include "platform/sys/Folders.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

#include "platform/sys/SystemError.h"

namespace {

// The system's error number for the first folder that could not be made; 0
// when there is none.
int MakeFolderChain(const QString& path)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
    for (qsizetype end = name.indexOf('/', 1);; end = name.indexOf('/', end + 1)) {
        const QByteArray folder = end < 0 ? name : name.left(end);
        // The reason is taken before any other call can replace it.
        if (::mkdir(folder.constData(), 0777) != 0) {
            const int reason = errno;
            if (reason != EEXIST)
                return reason;
            struct stat there {};
            if (::stat(folder.constData(), &there) != 0)
                return errno;
            if (!S_ISDIR(there.st_mode))
                return ENOTDIR;
        }
        if (end < 0)
            return 0;
    }
}

} // namespace

QString MakeFolders(const QString& path)
{
    const int reason = MakeFolderChain(path);
    return reason ? SystemError(reason) : QString();
}

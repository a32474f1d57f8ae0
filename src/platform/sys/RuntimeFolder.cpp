#include "platform/sys/RuntimeFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

void ProvideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t user = ::getuid();
    const struct passwd* account = ::getpwuid(user);
    const QByteArray name = account ? QByteArray(account->pw_name) : QByteArray::number(user);
    // Qt's own fallback, so that files a run of an older version left there
    // are found again.
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + name;
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat there {};
    if (::lstat(folder.constData(), &there) != 0 || !S_ISDIR(there.st_mode) || there.st_uid != user
        || (there.st_mode & 0777) != 0700)
        return;
    qputenv("XDG_RUNTIME_DIR", folder);
}

/*
 * Probes by taking the lock itself for a moment, so the answer holds only for the instant of the
 * call.
 */
#include "platform/sys/ExclusiveAccess.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool CanOpenExclusively(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // also drops the lock just taken
    return free;
}

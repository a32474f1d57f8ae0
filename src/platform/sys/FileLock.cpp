/*
 * The constructor polls flock until it gets the lock, is refused or runs out of quiet time, and
 * leaves the outcome in held_ and error_ for the accessors.
 */
#include "platform/sys/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/sys/SystemError.h"

FileLock::FileLock(const QString& path, int quietMs, const std::function<QByteArray()>& progress)
{
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // Asked for without blocking, so that the wait has a limit.
    QDeadlineTimer limit(quietMs);
    QByteArray seen = progress ? progress() : QByteArray();
    while (!(held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0)) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = errno;
            return;
        }
        const QByteArray now = progress ? progress() : QByteArray();
        // A change restarts the full quiet time: with quietMs 1000, progress seen at 900 ms moves
        // the limit to about 1900.
        if (now != seen) {
            seen = now;
            limit.setRemainingTime(quietMs);
        } else if (limit.hasExpired()) {
            return;
        }
        // The random pause, 10 to 59 ms, keeps several waiters from retrying in step.
        QThread::msleep(QRandomGenerator::global()->bounded(10, 60));
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // drops the lock with it
}

QString FileLock::Reason() const
{
    return error_ ? SystemError(error_) : QString();
}

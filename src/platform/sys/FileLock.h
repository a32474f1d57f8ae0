#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// An exclusive advisory lock (flock) on an existing file or folder of this machine,
// held while the object lives. The system drops it when its process ends,
// however it ends: a killed holder stops nobody.
class FileLock {
public:
    // Waits for the lock as long as `progress` (what the holder's work shows)
    // changes at least every `quietMs`, or at most `quietMs` without it;
    // Held() says whether it came, Error() why not when the system refused
    // it (0: the wait ran out).
    FileLock(const QString& path, int quietMs, const std::function<QByteArray()>& progress = {});
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return held_; }
    int Error() const { return error_; }
    // Error() in the system's words; empty when there is none.
    QString Reason() const;

private:
    int fd_ = -1;
    bool held_ = false;
    int error_ = 0;
};

#pragma once

#include <QString>

// An exclusive advisory lock (flock) on an existing file or folder of this machine,
// held while the object lives. The system drops it when its process ends,
// however it ends: a killed holder stops nobody.
class FileLock {
public:
    // Waits at most `waitMs` for the lock; Held() says whether it came,
    // Error() why not when the system refused it (0: the wait ran out).
    FileLock(const QString& path, int waitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return held_; }
    int Error() const { return error_; }

private:
    int fd_ = -1;
    bool held_ = false;
    int error_ = 0;
};

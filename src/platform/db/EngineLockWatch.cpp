#include "platform/db/EngineLockWatch.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/sys/MappedFolderFault.h"

namespace {

// The head of each file as the engine writes it: the kind of table and the
// head's version, the table's version, a time stamp, then the mutex (the C
// library's, of which the fields that matter here).
struct EngineFileHead {
    std::uint16_t kind;
    std::uint16_t headVersion;
    std::uint16_t version;
    std::uint16_t padding;
    std::int32_t stamp[2];
    int lock; // 0 free, else held
    unsigned count;
    int owner; // the holding thread
    unsigned users;
    int type;
};
// A mutex shared between processes, of one of the four plain types: one the
// system does not hand on when its holder ends (a robust one it does).
constexpr int SharedMutex = 128;
// The engine grows a lock table by its LockMemSize, a megabyte unless set.
constexpr off_t LockTableGrowth = off_t(1) << 20;

// Runs visit(file, name, status) on each of the engine's files in `folder`,
// opened for writing where this program may, else for reading.
template <typename Visit>
void EachEngineFile(const std::string& folder, Visit visit)
{
    DIR* opened = ::opendir(folder.c_str());
    if (!opened)
        return;
    while (const dirent* entry = ::readdir(opened)) {
        if (std::strncmp(entry->d_name, "fb", 2) != 0)
            continue;
        const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        int file = ::openat(dirfd(opened), entry->d_name, O_RDWR | flags);
        if (file < 0)
            file = ::openat(dirfd(opened), entry->d_name, O_RDONLY | flags);
        if (file < 0)
            continue;
        struct stat status {};
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
            visit(file, entry->d_name, status);
        ::close(file);
    }
    ::closedir(opened);
}

// The file's blocks for its length, and a lock table's for its next growth.
// False when the length finds no room.
bool GiveRoom(int file, const char* name, off_t length)
{
    const bool whole = ::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, length) == 0 || errno != ENOSPC;
    if (std::strncmp(name, "fb_lock_", 8) == 0)
        ::fallocate(file, FALLOC_FL_KEEP_SIZE, length, LockTableGrowth);
    return whole;
}

// Whether the thread `id` has ended: there is none of that id, or one that
// has ended and that its parent has not reaped yet (a zombie, to which a
// signal is still "sent"). The engine itself takes a process it cannot
// signal as ended: the programs of a lock folder share their process ids.
bool Ended(int id)
{
    if (::kill(id, 0) != 0)
        return errno == ESRCH;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", id);
    const int stat = ::open(path, O_RDONLY | O_CLOEXEC);
    if (stat < 0)
        return errno == ENOENT;
    char text[512];
    const ssize_t got = ::read(stat, text, sizeof text - 1);
    ::close(stat);
    if (got <= 0)
        return false;
    text[got] = '\0';
    // "id (name) state …": the name may hold anything but ends at the last ")".
    const char* end = std::strrchr(text, ')');
    return end && (end[1] == ' ') && (end[2] == 'Z' || end[2] == 'X');
}

// The thread holding the mutex at the file's head when it has ended; 0 when
// the mutex is free, held by a thread there, or none of the engine's. The
// head alone is read, with the system's calls: a page the file system has no
// room for is never touched here.
int EndedHolder(int file)
{
    EngineFileHead head {};
    if (::pread(file, &head, sizeof head, 0) != ssize_t(sizeof head))
        return 0;
    if (head.headVersion != 1 || (head.type & ~3) != SharedMutex || head.lock == 0 || head.owner <= 0)
        return 0;
    return Ended(head.owner) ? head.owner : 0;
}

// Whether this program has the file `name` (that device and inode) mapped,
// as the lines of /proc/self/maps tell ("start-end perms offset dev inode path").
bool MappedHere(const struct stat& status, const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long inode = 0;
        int path = 0;
        if (std::sscanf(line.c_str(), "%*s %*s %*s %*s %llu %n", &inode, &path) < 1 || inode != status.st_ino)
            continue;
        const std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && slash >= std::size_t(path) && line.compare(slash + 1, std::string::npos, name) == 0)
            return true;
    }
    return false;
}

class Watcher {
public:
    Watcher(std::string folder, QString line)
        : folder_(std::move(folder))
        , line_(std::move(line))
    {
        // Born with every signal blocked: the program's are taken elsewhere.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        thread_ = std::thread([this] { Run(); });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    ~Watcher()
    {
        {
            const std::lock_guard<std::mutex> held(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

private:
    void Run()
    {
        // The ended holders of the last look, by file.
        std::map<std::pair<dev_t, ino_t>, int> ended;
        std::unique_lock<std::mutex> held(mutex_);
        while (!wake_.wait_for(held, std::chrono::milliseconds(500), [this] { return stop_; })) {
            held.unlock();
            ended = Look(ended);
            held.lock();
        }
    }

    std::map<std::pair<dev_t, ino_t>, int> Look(const std::map<std::pair<dev_t, ino_t>, int>& before)
    {
        std::map<std::pair<dev_t, ino_t>, int> now;
        EachEngineFile(folder_, [&](int file, const char* name, const struct stat& status) {
            GiveRoom(file, name, status.st_size);
            const int owner = EndedHolder(file);
            if (owner == 0)
                return;
            const std::pair<dev_t, ino_t> key {status.st_dev, status.st_ino};
            now[key] = owner;
            const auto seen = before.find(key);
            if (seen != before.end() && seen->second == owner && MappedHere(status, name))
                End(name, owner);
        });
        return now;
    }

    [[noreturn]] void End(const char* name, int owner)
    {
        const QByteArray said
            = (line_.arg(QFile::decodeName(QByteArray::fromStdString(folder_ + '/' + name)), QString::number(owner),
                   QFile::decodeName(QByteArray::fromStdString(folder_)))
                + '\n')
                  .toUtf8();
        WriteWholeToStandardError(said.constData(), std::size_t(said.size()));
        // As the full folder's fault does: the program's threads may wait
        // inside the engine, which is built to outlive a process killed.
        ::_exit(1);
    }

    const std::string folder_;
    const QString line_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace

void WatchEngineLockFolder(const QString& folder, const QString& line)
{
    static Watcher watcher(QFile::encodeName(folder).toStdString(), line);
}

QString GiveEngineFilesTheirRoom(const QString& folder)
{
    QString lacking;
    EachEngineFile(QFile::encodeName(folder).toStdString(), [&](int file, const char* name, const struct stat& status) {
        if (!GiveRoom(file, name, status.st_size) && lacking.isEmpty())
            lacking = QFile::decodeName(name);
    });
    return lacking;
}

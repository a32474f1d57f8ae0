#include "platform/db/EngineSharedFiles.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/futex.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/sys/MappedFolderFault.h"

namespace {

// The head of each file as the engine writes it: the kind of table and the
// head's version, the table's version, a time stamp, then the mutex (the C
// library's process-shared one, of which the fields that matter here).
struct EngineFileHead {
    std::uint16_t kind;
    std::uint16_t headVersion;
    std::uint16_t version;
    std::uint16_t padding;
    std::int64_t stamp;
    int lock; // 0 free, else held (2: with waiters)
    unsigned count;
    int owner; // the holding thread
    unsigned users;
    int type;
};
// A plain mutex shared between processes, one the system does not hand on.
constexpr int SharedPlainMutex = 128;
// The engine grows a lock table by its LockMemSize, a megabyte unless set.
constexpr off_t LockTableGrowth = off_t(1) << 20;

// Runs `visit` on each of the engine's files in `folder` (named "fb…") that
// this program may open for writing, with its name and length.
void EachEngineFile(DIR* folder, const std::function<void(int file, const char* name, off_t length)>& visit)
{
    rewinddir(folder);
    while (const dirent* entry = readdir(folder)) {
        if (std::strncmp(entry->d_name, "fb", 2) != 0)
            continue;
        const int file = ::openat(dirfd(folder), entry->d_name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (file < 0)
            continue;
        struct stat status {};
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
            visit(file, entry->d_name, status.st_size);
        ::close(file);
    }
}

bool Ended(int thread)
{
    return ::kill(thread, 0) != 0 && errno == ESRCH;
}

// The holder of the file's mutex when it has ended; 0 when the mutex is
// free, held by one there, or no mutex of the engine's.
int EndedHolder(const EngineFileHead& head)
{
    const int lock = __atomic_load_n(&head.lock, __ATOMIC_ACQUIRE);
    const int owner = __atomic_load_n(&head.owner, __ATOMIC_ACQUIRE);
    if (head.headVersion != 1 || head.type != SharedPlainMutex || lock == 0 || owner <= 0)
        return 0;
    return Ended(owner) ? owner : 0;
}

// What the system does for a mutex made to survive its holder: free, and
// the waiters woken (the futex is shared: no private flag).
void HandOn(EngineFileHead& head)
{
    // The owner first: the next holder finds none.
    __atomic_store_n(&head.owner, 0, __ATOMIC_RELEASE);
    if (head.users > 0)
        --head.users;
    __atomic_store_n(&head.lock, 0, __ATOMIC_RELEASE);
    ::syscall(SYS_futex, &head.lock, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void Say(const std::string& line)
{
    WriteWholeToStandardError(line.c_str(), line.size());
}

std::string Room(const std::string& folder)
{
    DIR* opened = ::opendir(folder.c_str());
    if (!opened)
        return {};
    std::string lacking;
    EachEngineFile(opened, [&](int file, const char* name, off_t length) {
        // Keeping the length: the engine alone decides it.
        if (::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, length) != 0 && errno == ENOSPC && lacking.empty())
            lacking = name;
        // The next growth, where there is room: past the end until the
        // engine lengthens the file over it.
        if (std::strncmp(name, "fb_lock_", 8) == 0)
            ::fallocate(file, FALLOC_FL_KEEP_SIZE, length, LockTableGrowth);
    });
    ::closedir(opened);
    return lacking;
}

int Free(const std::string& folder, int confirmMs)
{
    DIR* opened = ::opendir(folder.c_str());
    if (!opened)
        return 0;
    // One program of the folder at a time: the mutex handed on is soon the
    // next holder's, which another program's earlier look must not free.
    // A program stopped in its turn (Ctrl+Z) holds up no other: the turn is
    // then let go, to the next look.
    const auto turn = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (::flock(dirfd(opened), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > turn) {
            ::closedir(opened);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    struct Held {
        std::string name;
        int owner;
    };
    std::vector<Held> held;
    const auto look = [&](const std::function<void(const char* name, EngineFileHead& head)>& act) {
        EachEngineFile(opened, [&](int file, const char* name, off_t length) {
            if (length < page)
                return;
            void* mapped = ::mmap(nullptr, std::size_t(page), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
            if (mapped == MAP_FAILED)
                return;
            act(name, *static_cast<EngineFileHead*>(mapped));
            ::munmap(mapped, std::size_t(page));
        });
    };
    look([&](const char* name, EngineFileHead& head) {
        if (const int owner = EndedHolder(head))
            held.push_back({name, owner});
    });
    int freed = 0;
    if (!held.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(confirmMs));
        look([&](const char* name, EngineFileHead& head) {
            const int owner = EndedHolder(head);
            for (const Held& before : held) {
                if (owner == 0 || before.owner != owner || before.name != name)
                    continue;
                HandOn(head);
                ++freed;
                Say("La memoria condivisa " + folder + '/' + name + " del motore del database era tenuta dal processo "
                    + std::to_string(owner) + ", finito senza lasciarla: ora è libera per i programmi che l'aspettano\n");
            }
        });
    }
    ::closedir(opened);
    return freed;
}

} // namespace

QString GiveEngineFilesTheirRoom(const QString& folder)
{
    return QFile::decodeName(QByteArray::fromStdString(Room(QFile::encodeName(folder).toStdString())));
}

int FreeEngineMutexesOfEndedPrograms(const QString& folder, int confirmMs)
{
    return Free(QFile::encodeName(folder).toStdString(), confirmMs);
}

void WatchEngineFiles(const QString& folder)
{
    static std::once_flag started;
    std::call_once(started, [&] {
        // No signal of the program's is taken in this thread: it is born
        // with them all blocked.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        std::thread([watched = QFile::encodeName(folder).toStdString()] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                Free(watched, 500);
                Room(watched);
                // The engine may have put the default action back meanwhile.
                KeepSayingWhenMappedFolderFills();
            }
        }).detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    });
}

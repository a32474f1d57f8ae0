#include "platform/sys/MappedFolderFault.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// Made before any fault: the handler only reads them.
std::string faultFolder; // as /proc/self/maps names it, ending in "/"
std::string faultLine;   // ending in a newline
struct sigaction previousBusAction {};

// The folder as the system names the files mapped from it: absolute, links
// resolved. A folder not made yet (the engine makes it) is named after the
// nearest folder above it that is there.
std::string MappedName(const QString& folder)
{
    QString there = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString below;
    while (!QFileInfo::exists(there) && QFileInfo(there).path() != there) {
        below = '/' + QFileInfo(there).fileName() + below;
        there = QFileInfo(there).path();
    }
    const QString canonical = QFileInfo(there).canonicalFilePath();
    const QString name = QDir::cleanPath((canonical.isEmpty() ? there : canonical) + below);
    return QFile::encodeName(name.endsWith('/') ? name : name + '/').toStdString();
}

// A hexadecimal number where `text` points, and where it ends.
std::uintptr_t Hexadecimal(const char*& text)
{
    std::uintptr_t value = 0;
    for (;; ++text) {
        const char digit = *text;
        if (digit >= '0' && digit <= '9')
            value = value * 16 + std::uintptr_t(digit - '0');
        else if (digit >= 'a' && digit <= 'f')
            value = value * 16 + std::uintptr_t(digit - 'a' + 10);
        else
            return value;
    }
}

// Whether `address` lies in a file mapped from the folder, as the lines of
// /proc/self/maps tell ("start-end perms offset dev inode path"): read with
// the system's calls alone, in a buffer on the stack.
bool InFolderFile(std::uintptr_t address)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return false;
    char buffer[8192];
    std::size_t held = 0;
    bool found = false;
    bool done = false;
    while (!done) {
        const ssize_t got = ::read(maps, buffer + held, sizeof buffer - held);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        held += std::size_t(got);
        char* line = buffer;
        char* end = nullptr;
        while (!done && (end = static_cast<char*>(std::memchr(line, '\n', std::size_t(buffer + held - line))))) {
            *end = '\0';
            const char* field = line;
            const std::uintptr_t start = Hexadecimal(field);
            const std::uintptr_t stop = *field == '-' ? Hexadecimal(++field) : 0;
            if (address >= start && address < stop) {
                // The fields before the path hold no "/".
                const char* path = std::strchr(line, '/');
                found = path && std::strncmp(path, faultFolder.c_str(), faultFolder.size()) == 0;
                done = true;
            }
            line = end + 1;
        }
        // A line longer than the buffer names no file of the folder.
        held = std::size_t(buffer + held - line);
        if (held == sizeof buffer)
            held = 0;
        std::memmove(buffer, line, held);
    }
    ::close(maps);
    return found;
}

extern "C" void OnBusError(int signalNumber, siginfo_t* info, void* context)
{
    if (info && InFolderFile(reinterpret_cast<std::uintptr_t>(info->si_addr))) {
        WriteWholeToStandardError(faultLine.c_str(), faultLine.size());
        ::_exit(1);
    }
    if ((previousBusAction.sa_flags & SA_SIGINFO) && previousBusAction.sa_sigaction) {
        previousBusAction.sa_sigaction(signalNumber, info, context);
        return;
    }
    if (!(previousBusAction.sa_flags & SA_SIGINFO) && previousBusAction.sa_handler != SIG_DFL
        && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signalNumber);
        return;
    }
    // The default action: a fault comes again as the handler returns, a
    // signal sent by a program is sent again.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGBUS, &standard, nullptr);
    if (!info || info->si_code <= 0)
        ::raise(SIGBUS);
}

// The handler in place of the action found; the one found is `previous`.
void TakeBusErrors(struct sigaction* previous)
{
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGBUS, &action, previous);
}

std::atomic<bool> taken {false};

} // namespace

void SayWhenMappedFolderFills(const QString& folder, const QString& line)
{
    static std::once_flag made;
    std::call_once(made, [&] {
        faultFolder = MappedName(folder);
        faultLine = line.toUtf8().toStdString() + '\n';
        TakeBusErrors(&previousBusAction);
        taken = true;
    });
}

void KeepSayingWhenMappedFolderFills()
{
    if (!taken)
        return;
    struct sigaction current {};
    ::sigaction(SIGBUS, nullptr, &current);
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL)
        TakeBusErrors(nullptr);
}

void WriteWholeToStandardError(const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= std::size_t(written);
    }
}

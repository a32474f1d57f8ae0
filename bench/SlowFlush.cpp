// A shop server whose disk flushes slowly, as a hosted shop's does: loaded
// into the server (LD_PRELOAD), each fsync and fdatasync first waits the
// microseconds written in the file BENCH_FLUSH_DELAY_FILE names (none while
// it holds 0 or is missing), so that one server serves the measurements
// with and without the delay.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

void Wait()
{
    static const char* const file = std::getenv("BENCH_FLUSH_DELAY_FILE");
    long delay = 0;
    if (FILE* f = file ? std::fopen(file, "r") : nullptr) {
        if (std::fscanf(f, "%ld", &delay) != 1)
            delay = 0;
        std::fclose(f);
    }
    timespec pause {delay / 1000000, (delay % 1000000) * 1000};
    while (delay > 0 && nanosleep(&pause, &pause) != 0) {
    }
}

template <typename Function>
Function* Next(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    static auto* const next = Next<int(int)>("fsync");
    Wait();
    return next(fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd)
{
    static auto* const next = Next<int(int)>("fdatasync");
    Wait();
    return next(fd);
}

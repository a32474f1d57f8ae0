// The flushes of a hosted shop's server, whose disk is not this machine's:
// loaded into the server (LD_PRELOAD), each fsync and fdatasync is a wait of
// the microseconds written in the file BENCH_FLUSH_DELAY_FILE names (none
// while it holds 0 or is missing) in place of the flush. So the server never
// waits for the flushes of the company's database, nor they for its own, as
// on a disk they shared; what it writes to this machine's disk goes there
// unforced. One server serves the measurements with and without the delay.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int Flush(long call)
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
    // The call still reaches the kernel, where the benchmark counts the
    // server's flushes, on a file that has nothing to flush.
    static const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    syscall(call, nothing);
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int)
{
    return Flush(SYS_fsync);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int)
{
    return Flush(SYS_fdatasync);
}

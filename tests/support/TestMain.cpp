#include <QApplication>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/format/Formats.h"

namespace {

// ctest ends a test past its time bound by killing the test program alone:
// the servers and programs it started would run on. The program leads a
// process group of its own (the processes it starts stay in it), and a
// watchdog of the group kills the whole group when the program ends without
// saying that it ended normally. Returns what says so. Out of ctest's group,
// the program ends with ctest itself (interrupted, or killed).
int GuardProcessGroup()
{
    if (getpgrp() != getpid()) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const pid_t watchdog = fork();
    if (watchdog == 0) {
        close(ends[1]);
        // ctest waits for the end of the output of everything the test leaves.
        const int none = open("/dev/null", O_RDWR);
        for (int stream : {0, 1, 2})
            dup2(none, stream);
        char end = 0;
        while (read(ends[0], &end, 1) < 0 && errno == EINTR) {
        }
        if (end != 'n')
            kill(0, SIGKILL);
        _exit(0);
    }
    close(ends[0]);
    if (watchdog < 0) {
        close(ends[1]);
        return -1;
    }
    return ends[1];
}

void EndedNormally(int guard)
{
    if (guard >= 0 && write(guard, "n", 1) == 1)
        close(guard);
}

} // namespace

int main(int argc, char** argv)
{
    const int guard = GuardProcessGroup();
    // Widgets are created offscreen; tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The embedded engine's lock files stay with this program and the
    // processes it starts: one killed while it held a lock (the killed-import
    // tests do that on purpose) can then stall nobody else.
    QTemporaryDir locks;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK") && locks.isValid())
        qputenv("FIREBIRD_LOCK", locks.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const int result = RUN_ALL_TESTS();
    EndedNormally(guard);
    return result;
}

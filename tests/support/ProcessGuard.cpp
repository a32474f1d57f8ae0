#include "support/ProcessGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int guard = -1; // the write end of the pipe the watchdog reads

// Lines on the pipe: "+<pid>" and "-<pid>" for the servers to kill as well,
// "n" once the tests have run; the end of the pipe without "n" means the
// program was killed.
[[noreturn]] void Watch(int input)
{
    std::set<pid_t> others;
    std::string line;
    bool normal = false;
    char c = 0;
    for (;;) {
        const ssize_t got = read(input, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line == "n")
            normal = true;
        else if (line.size() > 1 && line[0] == '+')
            others.insert(pid_t(std::atol(line.c_str() + 1)));
        else if (line.size() > 1 && line[0] == '-')
            others.erase(pid_t(std::atol(line.c_str() + 1)));
        line.clear();
    }
    if (!normal) {
        for (pid_t other : others)
            kill(other, SIGKILL);
        kill(0, SIGKILL);
    }
    _exit(0);
}

void Tell(const std::string& line)
{
    if (guard < 0)
        return;
    const std::string text = line + "\n";
    // Short writes to a pipe are atomic.
    if (write(guard, text.data(), text.size()) != ssize_t(text.size()))
        std::perror("process guard");
}

} // namespace

void GuardProcessGroup()
{
    if (getpgrp() != getpid()) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t watchdog = fork();
    if (watchdog == 0) {
        close(ends[1]);
        // A run stopped signals its programs and their watchdogs alike: the
        // program may take a while to end, and what it started is ended
        // only once it has.
        for (int stop : {SIGTERM, SIGINT, SIGHUP})
            std::signal(stop, SIG_IGN);
        // ctest waits for the end of the output of everything the test leaves.
        const int none = open("/dev/null", O_RDWR);
        for (int stream : {0, 1, 2})
            dup2(none, stream);
        Watch(ends[0]);
    }
    close(ends[0]);
    if (watchdog < 0)
        close(ends[1]);
    else
        guard = ends[1];
}

void EndedNormally()
{
    Tell("n");
}

void StopWithThisProgram(qint64 pid)
{
    Tell("+" + std::to_string(pid));
}

void LetGo(qint64 pid)
{
    Tell("-" + std::to_string(pid));
}

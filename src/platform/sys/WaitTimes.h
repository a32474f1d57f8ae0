#pragma once

#include <array>
#include <condition_variable>
#include <ctime>
#include <mutex>

// Where a thread's time off the processor goes, by what it waits on: each
// wait's wall time less the processor the thread spent in it, summed for
// each thread apart. A measure of the program's own (the import benchmark
// reads its importing thread's), whatever else the machine runs. A wait
// within another counts as the outer one's.
enum class Wait {
    Commit,  // a commit of a Firebird database: its forced writes
    Odbc,    // a statement or a fetch on an ODBC server
    Handoff, // another thread of the same work (a queue's turn)
};
inline constexpr int WaitKinds = 3;

class WaitMeasure {
public:
    explicit WaitMeasure(Wait wait);
    ~WaitMeasure();
    WaitMeasure(const WaitMeasure&) = delete;
    WaitMeasure& operator=(const WaitMeasure&) = delete;

private:
    Wait wait_;
    bool outer_; // not within another wait
    timespec wall_ {}, processor_ {};
};

// The seconds the calling thread has spent off the processor so far in
// each kind of wait, by Wait.
std::array<double, WaitKinds> ThreadWaits();

// Waits on `changed` until `ready`, measured as `wait` only where the
// thread does wait: a measure reads the thread's processor clock, a system
// call each time, and a turn already come needs none.
template <typename Ready>
void WaitUntil(Wait wait, std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Ready ready)
{
    if (ready())
        return;
    const WaitMeasure measure(wait);
    changed.wait(lock, ready);
}

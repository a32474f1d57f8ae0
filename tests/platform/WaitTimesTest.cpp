#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "platform/sys/WaitTimes.h"

namespace {

double Waited(const std::array<double, WaitKinds>& before, Wait wait)
{
    return ThreadWaits()[size_t(wait)] - before[size_t(wait)];
}

} // namespace

// A turn already come is taken without a measure; one waited for counts as
// the thread's time off the processor in its own kind alone.
TEST(WaitTimesTest, OnlyAWaitThatHappensIsMeasured)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = true;
    const std::array<double, WaitKinds> before = ThreadWaits();
    {
        std::unique_lock lock(mutex);
        WaitUntil(Wait::Handoff, changed, lock, [&] { return ready; });
    }
    EXPECT_EQ(ThreadWaits(), before);

    // The turn comes 50 ms after the thread began to wait: the other thread
    // takes the lock only once the wait has let it go.
    ready = false;
    bool waiting = false;
    std::thread other([&] {
        for (bool seen = false; !seen; std::this_thread::yield()) {
            std::lock_guard lock(mutex);
            seen = waiting;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            std::lock_guard lock(mutex);
            ready = true;
        }
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        waiting = true;
        WaitUntil(Wait::Handoff, changed, lock, [&] { return ready; });
    }
    other.join();
    EXPECT_GE(Waited(before, Wait::Handoff), 0.045);
    EXPECT_EQ(Waited(before, Wait::Commit), 0);
    EXPECT_EQ(Waited(before, Wait::Odbc), 0);
}

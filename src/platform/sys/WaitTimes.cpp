/*
 * Charges each measured wait's wall time, less its processor time, to a per-thread total that
 * needs no lock. Only the outermost measure on a thread reads the clocks, and it clears the flag
 * it set.
 */
#include "platform/sys/WaitTimes.h"

namespace {

thread_local std::array<double, WaitKinds> WaitsOfThread {};
thread_local bool WaitInProgress = false;

double Seconds(const timespec& from, const timespec& to)
{
    return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) / 1e9;
}

} // namespace

WaitMeasure::WaitMeasure(Wait wait)
    : wait_(wait), outer_(!WaitInProgress)
{
    if (!outer_)
        return;
    WaitInProgress = true;
    clock_gettime(CLOCK_MONOTONIC, &wall_);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &processor_);
}

WaitMeasure::~WaitMeasure()
{
    if (!outer_)
        return;
    timespec wall {}, processor {};
    // Clocks are read in the reverse of the constructor's order, so the processor interval lies
    // inside the wall one.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &processor);
    clock_gettime(CLOCK_MONOTONIC, &wall);
    WaitsOfThread[size_t(wait_)] += Seconds(wall_, wall) - Seconds(processor_, processor);
    WaitInProgress = false;
}

std::array<double, WaitKinds> ThreadWaits()
{
    return WaitsOfThread;
}

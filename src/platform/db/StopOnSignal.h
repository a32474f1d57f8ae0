#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class Database;

// Work that runs long inside the database engine, away from the event loop
// where the termination signals are taken (one statement over a whole
// selection): while an instance lives, a termination signal stops the
// statement running on the database at once (the next one when it comes
// between two), from a thread of its own. The statement fails with the
// engine's cancellation and TerminationSignals::Requested() tells the work
// why; a signal that came before stops the first statement. The instance's
// end forgets a stop still waiting, so that it cannot fall on later work.
class StopOnSignal {
public:
    explicit StopOnSignal(Database& database);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    Database& database_;
    std::mutex mutex_;
    std::condition_variable endCalled_;
    bool end_ = false;
    std::atomic<bool> stopped_ {false};
    std::thread watcher_;
};

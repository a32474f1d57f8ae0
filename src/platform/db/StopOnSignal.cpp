#include "platform/db/StopOnSignal.h"

#include <QtGlobal>
#include <chrono>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/sys/TerminationSignals.h"

StopOnSignal::StopOnSignal(Database& database)
    : database_(database)
{
    // The signal's own pipe belongs to the event loop, which reads it once
    // the work is over: the watcher looks at what the signal leaves asked.
    // Between two calls of the work the engine has nothing to stop: the
    // stop is asked again until a call takes it. One is enough: the work
    // learns the signal came and goes no further.
    watcher_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!endCalled_.wait_for(lock, std::chrono::milliseconds(10), [this] { return end_; })) {
            if (!TerminationSignals::Requested())
                continue;
            try {
                if (database_.CancelOperation()) {
                    stopped_ = true;
                    return;
                }
            } catch (const DbError& error) {
                qWarning("Statement not stopped at the termination signal: %s", error.what());
                return;
            }
        }
    });
}

StopOnSignal::~StopOnSignal()
{
    {
        const std::lock_guard lock(mutex_);
        end_ = true;
    }
    endCalled_.notify_one();
    watcher_.join();
    if (!stopped_)
        return;
    try {
        database_.ForgetCancel();
    } catch (const DbError& error) {
        qWarning("Stop at the termination signal not forgotten: %s", error.what());
    }
}

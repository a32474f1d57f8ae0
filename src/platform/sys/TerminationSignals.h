#pragma once

#include <functional>

class QSocketNotifier;

// SIGTERM and SIGINT brought into the Qt event loop. While an instance lives
// the two signals run `onSignal` (with the signal's number) in the GUI thread
// in place of their previous
// disposition (the Firebird client's own handler swallows them, so a process
// with open windows and nobody in front of them could only be killed); a
// second signal before the first was dealt with ends the process as the
// default action would. The previous dispositions come back with the
// instance's end. One instance at a time.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int)> onSignal);
    // The previous dispositions back; safe inside `onSignal`.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

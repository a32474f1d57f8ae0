#pragma once

#include <csignal>
#include <functional>
#include <thread>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a terminal or a session lost) brought into the
// Qt event loop. While an instance lives the signals run `onSignal` (with the
// signal's number) in the GUI thread in place of their previous disposition
// (the Firebird client's own handler would shut every connection at once,
// under the windows still open); once the first was taken, a second one ends
// the process at once as the default action would, held or not. A signal the
// program's launcher ignored (nohup, a background job of a script) is left
// ignored. The previous dispositions come back with the instance's end. One
// instance at a time.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int)> onSignal);
    // The previous dispositions back; safe inside `onSignal`.
    ~TerminationSignals();

    // A signal came while the instance lives, taken by the event loop or not,
    // or waits held: long work that turns no event loop stops where stopping
    // is safe.
    static bool Requested();

    // Work that shows no window (an import): while a Hold lives the signals
    // are blocked in the calling thread and in every thread it starts (the
    // database engine's among them, whose waits a handler must not cut
    // short midway). While an instance lives too, a thread of the Hold's own
    // takes them: the work sees the first asked for, and a second ends the
    // process at once. Otherwise they wait, and the Hold's end lets them
    // through to the handler then in place. One Hold at a time.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        friend class TerminationSignals;
        // Starts the thread that takes the signals, once an instance lives.
        void Take();

        sigset_t previous_;
        int stop_[2] = {-1, -1};
        std::thread taker_;
    };
    // The signal that came and that the event loop has not taken yet, now
    // taken from it; 0 when none.
    int Unhandled();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

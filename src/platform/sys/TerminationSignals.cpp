#include "platform/sys/TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <iterator>
#include <ibase.h>
#include <unistd.h>

namespace {

// The write end is all the handler touches: async-signal-safe.
int signalPipe[2] = {-1, -1};
std::atomic<int> pending {0};
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t SignalCount = std::size(Signals);
struct sigaction previous[SignalCount];
// Those the living (or the last) instance took; all before the first.
std::array<bool, SignalCount> taken {true, true, true};
// The Hold that lives, if any.
TerminationSignals::Hold* holding = nullptr;

// What the program's launcher left, read as the code is loaded: before the
// Firebird client's first call (see LeftIgnored).
const std::array<bool, SignalCount> ignoredAtStart = [] {
    std::array<bool, SignalCount> ignored {};
    for (std::size_t i = 0; i < SignalCount; ++i) {
        struct sigaction current {};
        sigaction(Signals[i], nullptr, &current);
        ignored[i] = current.sa_handler == SIG_IGN;
    }
    return ignored;
}();

// A signal the launcher ignored (nohup, a background job of a script) stays
// ignored. The Firebird client sets a handler of its own over an ignored
// SIGTERM or SIGINT at its first call in the process, one that then does
// nothing on them: that is still ignored.
bool LeftIgnored(std::size_t i)
{
    struct sigaction current {};
    sigaction(Signals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN)
        return true;
    if (!ignoredAtStart[i] || current.sa_handler == SIG_DFL)
        return false;
    Dl_info handler {}, client {};
    return dladdr(reinterpret_cast<void*>(current.sa_handler), &handler) != 0
        && dladdr(reinterpret_cast<void*>(&fb_shutdown_callback), &client) != 0 && handler.dli_fbase == client.dli_fbase;
}

extern "C" void OnTerminationSignal(int signalNumber)
{
    if (pending.fetch_add(1) > 0) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    const char byte = char(signalNumber);
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The Firebird client installs a SIGTERM/SIGINT handler of its own at its
// first call in the process, on top of the handler it finds (which it then
// calls as well), and on the signal a thread of its own shuts every
// connection of the process. Whether the client's handler or ours came first
// depends on who called the client first (the host or the module), and when
// that thread runs depends on the scheduler: the windows were cancelled on
// dead connections, or closed while the thread tore the connections down.
// Handler order cannot be relied on, but the client asks every callback
// registered for fb_shut_confirmation before it shuts anything down, and a
// refusal leaves everything as it was. So while the module takes the signals
// it refuses the shutdowns a signal starts: the windows are cancelled on live
// connections, which then close as the module's objects end, and the process
// ends as its host returns.
std::atomic<bool> moduleTakesSignals {false};

int RefuseSignalShutdown(const int reason, const int, void*)
{
    // Non-zero refuses.
    return reason == fb_shutrsn_signal && moduleTakesSignals ? 1 : 0;
}

bool HandlerIsOurs(int signalNumber)
{
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == OnTerminationSignal;
}

// All three, or those the instance took.
sigset_t SignalSet(bool onlyTaken)
{
    sigset_t set;
    sigemptyset(&set);
    for (std::size_t i = 0; i < SignalCount; ++i)
        if (!onlyTaken || taken[i])
            sigaddset(&set, Signals[i]);
    return set;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal))
{
    static const bool asked = [] {
        ISC_STATUS_ARRAY status {};
        return fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr) == 0;
    }();
    Q_UNUSED(asked);
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    pending = 0;
    moduleTakesSignals = true;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] {
        const int last = Unhandled();
        // A copy: the action may end this instance. `pending` stays set: a
        // further signal ends the process.
        const std::function<void(int)> action = onSignal_;
        if (last)
            action(last);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < SignalCount; ++i) {
        taken[i] = !LeftIgnored(i);
        if (taken[i])
            sigaction(Signals[i], &action, &previous[i]);
    }
    if (holding)
        holding->Take();
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // With the client's handler on top of ours its thread may still be about
    // to ask: it goes on being refused. With ours on top the client saw no
    // signal, and the one its handler gets from now on is its to act on.
    // A signal left ignored is nothing to the client's handler either.
    bool clientSawNone = true;
    for (std::size_t i = 0; i < SignalCount; ++i)
        if (Signals[i] != SIGHUP && taken[i] && !HandlerIsOurs(Signals[i]))
            clientSawNone = false;
    if (clientSawNone)
        moduleTakesSignals = false;
    for (std::size_t i = 0; i < SignalCount; ++i)
        if (taken[i])
            sigaction(Signals[i], &previous[i], nullptr);
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

bool TerminationSignals::Requested()
{
    if (signalPipe[1] >= 0 && pending > 0)
        return true;
    sigset_t waiting;
    sigpending(&waiting);
    for (std::size_t i = 0; i < SignalCount; ++i)
        if (taken[i] && sigismember(&waiting, Signals[i]))
            return true;
    return false;
}

TerminationSignals::Hold::Hold()
{
    const sigset_t set = SignalSet(false);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
    holding = this;
    Take();
}

void TerminationSignals::Hold::Take()
{
    if (signalPipe[1] < 0 || taker_.joinable() || pipe2(stop_, O_CLOEXEC) != 0)
        return;
    // Started with the signals blocked, as this thread has them, it lets
    // through those the instance took: the handler runs in it, not in a
    // thread of the work's.
    taker_ = std::thread([stop = stop_[0]] {
        const sigset_t set = SignalSet(true);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        char byte = 0;
        while (read(stop, &byte, 1) < 0 && errno == EINTR) {
        }
    });
}

TerminationSignals::Hold::~Hold()
{
    holding = nullptr;
    if (taker_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(stop_[1], &byte, 1);
        taker_.join();
        close(stop_[0]);
        close(stop_[1]);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int TerminationSignals::Unhandled()
{
    char byte = 0;
    char last = 0;
    while (signalPipe[0] >= 0 && read(signalPipe[0], &byte, 1) == 1)
        last = byte;
    return last;
}

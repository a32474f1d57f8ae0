#include "platform/sys/TerminationSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <ibase.h>
#include <unistd.h>

namespace {

// The write end is all the handler touches: async-signal-safe.
int signalPipe[2] = {-1, -1};
std::atomic<int> pending {0};
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previous[std::size(Signals)];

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

sigset_t SignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : Signals)
        sigaddset(&set, signalNumber);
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
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &action, &previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // With the client's handler on top of ours its thread may still be about
    // to ask: it goes on being refused. With ours on top the client saw no
    // signal, and the one its handler gets from now on is its to act on.
    if (HandlerIsOurs(SIGTERM) && HandlerIsOurs(SIGINT))
        moduleTakesSignals = false;
    for (std::size_t i = 0; i < std::size(Signals); ++i)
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
    for (const int signalNumber : Signals)
        if (sigismember(&waiting, signalNumber))
            return true;
    return false;
}

TerminationSignals::Hold::Hold()
{
    const sigset_t set = SignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

TerminationSignals::Hold::~Hold()
{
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

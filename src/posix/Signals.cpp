#include "posix/Signals.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tav {

namespace {

// Signal handlers can reach only static storage; this is the one place the
// program keeps such state, and only while a SignalWatch exists.
struct SignalState {
    // Whether a SignalWatch is there to act on what the handlers record.
    std::atomic<bool> active{false};
    std::atomic<int> stopSignal{0};
    std::atomic<bool> repaint{false};
    std::atomic<bool> resumed{false};
    std::atomic<bool> suspend{false};
    int pipeRead = -1;
    int pipeWrite = -1;
    int stopRead = -1;
    int stopWrite = -1;
    int ttyFd = -1;
    // Until the watch listens: the held signals, and the mask before them.
    bool listening = false;
    sigset_t held{};
    sigset_t maskBefore{};
    // An empty set, to compare a pending set with.
    sigset_t nothing{};
    bool haveSaved = false;
    termios saved{};
    // Room for the longest give-back a description can make reasonable.
    char restoreBytes[512]{};
    std::size_t restoreLength = 0;
};

SignalState state;

// What a signal means for the run. Every signal whose default action ends the
// process is an Ending here (the real-time ones are added by range), so the
// run ends through its one end-of-run sequence and gives the terminal back.
enum class SignalRole : std::uint8_t {
    Ending,   // the run ends with status 128+n
    Resize,   // repaint
    Resumed,  // raw mode again, then repaint
    Suspend,  // give the terminal back and stop
    Ignored,  // a reader gone (EPIPE), a file-size limit (EFBIG): the call fails instead
    Crash,    // restore async-signal-safely and re-raise
};

struct SignalRule {
    int signo;
    SignalRole role;
};

constexpr SignalRule kSignalRules[] = {
    {SIGTERM, SignalRole::Ending},   {SIGHUP, SignalRole::Ending},
    {SIGINT, SignalRole::Ending},    {SIGQUIT, SignalRole::Ending},
    {SIGUSR1, SignalRole::Ending},   {SIGUSR2, SignalRole::Ending},
    {SIGALRM, SignalRole::Ending},   {SIGVTALRM, SignalRole::Ending},
    {SIGPROF, SignalRole::Ending},   {SIGXCPU, SignalRole::Ending},
    {SIGTRAP, SignalRole::Ending},   {SIGSYS, SignalRole::Ending},
#ifdef SIGPWR
    {SIGPWR, SignalRole::Ending},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, SignalRole::Ending},
#endif
#ifdef SIGPOLL
    {SIGPOLL, SignalRole::Ending},
#endif
    {SIGWINCH, SignalRole::Resize},  {SIGCONT, SignalRole::Resumed},
    {SIGTSTP, SignalRole::Suspend},  {SIGPIPE, SignalRole::Ignored},
    {SIGXFSZ, SignalRole::Ignored},  {SIGSEGV, SignalRole::Crash},
    {SIGABRT, SignalRole::Crash},    {SIGBUS, SignalRole::Crash},
    {SIGFPE, SignalRole::Crash},     {SIGILL, SignalRole::Crash},
};

void wakeThrough(int fd) {
    const char byte = 1;
    if (fd >= 0) {
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
}

void wake() {
    wakeThrough(state.pipeWrite);
}

// With no watch left (the run is over), a signal does what it would have done
// without us; so the handlers need not be taken down one by one at the end.
bool actAsDefault(int signo) {
    if (state.active) return false;
    ::signal(signo, SIG_DFL);
    ::raise(signo);
    return true;
}

// The handlers only record and wake the main line.
extern "C" void onEnding(int signo) {
    if (actAsDefault(signo)) return;
    const int savedErrno = errno;
    int expected = 0;
    state.stopSignal.compare_exchange_strong(expected, signo);
    wakeThrough(state.stopWrite);
    wake();
    errno = savedErrno;
}

extern "C" void onResize(int signo) {
    if (actAsDefault(signo)) return;
    const int savedErrno = errno;
    state.repaint = true;
    wake();
    errno = savedErrno;
}

extern "C" void onResumed(int signo) {
    if (actAsDefault(signo)) return;
    const int savedErrno = errno;
    // A stop asked for but not made yet is off, as the system drops a stop
    // signal still pending when SIGCONT comes.
    state.suspend = false;
    state.resumed = true;
    state.repaint = true;
    wake();
    errno = savedErrno;
}

extern "C" void onSuspend(int signo) {
    if (actAsDefault(signo)) return;
    const int savedErrno = errno;
    // Raw mode is entered again after the stop anyway; a resume recorded from
    // now on is one that came after this request.
    state.resumed = false;
    state.suspend = true;
    wake();
    errno = savedErrno;
}

extern "C" void onCrash(int signo) {
    if (state.ttyFd >= 0) {
        [[maybe_unused]] const auto written =
            ::write(state.ttyFd, state.restoreBytes, state.restoreLength);
        if (state.haveSaved) ::tcsetattr(state.ttyFd, TCSANOW, &state.saved);
    }
    ::signal(signo, SIG_DFL);
    ::raise(signo);
}

using Handler = void (*)(int);

Handler handlerFor(SignalRole role) {
    switch (role) {
        case SignalRole::Ending:
            return onEnding;
        case SignalRole::Resize:
            return onResize;
        case SignalRole::Resumed:
            return onResumed;
        case SignalRole::Suspend:
            return onSuspend;
        case SignalRole::Ignored:
            return SIG_IGN;
        case SignalRole::Crash:
            return onCrash;
    }
    return SIG_DFL;
}

// Every signal of the table, then the real-time range, with its role.
template <class Visit>
void forEachRule(Visit visit) {
    for (const SignalRule& rule : kSignalRules) visit(rule.signo, rule.role);
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) visit(signo, SignalRole::Ending);
}

// A crash cannot wait, and an ignored signal must be ignored from the first
// write on; the others only record, so they can be held until a wait.
bool setUpAtOnce(SignalRole role) {
    return role == SignalRole::Crash || role == SignalRole::Ignored;
}

// Interrupted calls are resumed by the code that made them; SA_RESTART only
// spares it the retry where the system can do it.
void install(int signo, Handler handler) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signo, &action, nullptr);
}

// A pipe of our own, both ends non-blocking and closed on exec as they are
// made: one call.
void openPipe(int& readEnd, int& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    readEnd = fds[0];
    writeEnd = fds[1];
}

void closePipe(int& readEnd, int& writeEnd) {
    if (readEnd >= 0) ::close(readEnd);
    if (writeEnd >= 0) ::close(writeEnd);
    readEnd = writeEnd = -1;
}

}  // namespace

SignalWatch::SignalWatch(int ttyFd, const termios* saved, std::string_view restoreBytes) {
    state.ttyFd = ttyFd;
    state.haveSaved = saved != nullptr;
    if (saved) state.saved = *saved;
    setRestoreBytes(restoreBytes);
    state.active = true;
    state.listening = false;
    sigemptyset(&state.held);
    sigemptyset(&state.nothing);
    forEachRule([](int signo, SignalRole role) {
        if (setUpAtOnce(role)) {
            install(signo, handlerFor(role));
        } else {
            sigaddset(&state.held, signo);
        }
    });
    // Not held, they are listened to at once.
    if (::sigprocmask(SIG_BLOCK, &state.held, &state.maskBefore) != 0) listen();
}

void SignalWatch::listen() {
    if (state.listening) return;
    state.listening = true;
    openPipe(state.pipeRead, state.pipeWrite);
    openPipe(state.stopRead, state.stopWrite);
    forEachRule([](int signo, SignalRole role) {
        if (!setUpAtOnce(role)) install(signo, handlerFor(role));
    });
    ::sigprocmask(SIG_SETMASK, &state.maskBefore, nullptr);
}

// A signal that came while held is one that came: asking about it listens.
// Where the system cannot say, it is as if one had come.
void SignalWatch::takeHeld() {
    if (state.listening) return;
    // Zeroed first, every byte (emptying it need not touch the bytes past the
    // signals the system has), so that nothing waiting is all zero bytes.
    sigset_t waiting{};
    sigemptyset(&waiting);
    if (::sigpending(&waiting) != 0) {
        listen();
        return;
    }
    // Nearly always nothing is waiting: told at once.
    if (std::memcmp(&waiting, &state.nothing, sizeof waiting) == 0) return;
    for (int signo = 1; signo <= SIGRTMAX; ++signo) {
        // Hardly any is waiting: that is asked first.
        if (sigismember(&waiting, signo) == 1 && sigismember(&state.held, signo) == 1) {
            listen();
            return;
        }
    }
}

// Only what the handlers cannot put right themselves is taken down: an
// ignored signal must be the process's default again. What is still held is
// handled first, as it would have been had it come while the run went on.
SignalWatch::~SignalWatch() {
    takeHeld();
    if (!state.listening) ::sigprocmask(SIG_SETMASK, &state.maskBefore, nullptr);
    state.listening = false;
    state.active = false;
    forEachRule([](int signo, SignalRole role) {
        if (role == SignalRole::Ignored) ::signal(signo, SIG_DFL);
    });
    closePipe(state.pipeRead, state.pipeWrite);
    closePipe(state.stopRead, state.stopWrite);
    state.ttyFd = -1;
    state.haveSaved = false;
}

void SignalWatch::setRestoreBytes(std::string_view bytes) {
    // Not while a crash handler could be reading them: the copy is short, and
    // a crash in the middle of it would give back a shorter sequence at worst.
    state.restoreLength = 0;
    const std::size_t length = std::min(bytes.size(), sizeof state.restoreBytes);
    // An empty view may have no data pointer at all, which memcpy may not be given.
    if (length != 0) std::memcpy(state.restoreBytes, bytes.data(), length);
    state.restoreLength = length;
}

int SignalWatch::wakeFd() {
    listen();
    return state.pipeRead;
}

int SignalWatch::stopFd() {
    listen();
    return state.stopRead;
}

std::optional<int> SignalWatch::pendingStop() {
    takeHeld();
    const int signo = state.stopSignal.load();
    if (signo == 0) return std::nullopt;
    return signo;
}

bool SignalWatch::takeRepaint() {
    takeHeld();
    return state.repaint.exchange(false);
}

bool SignalWatch::takeResumed() {
    takeHeld();
    return state.resumed.exchange(false);
}

bool SignalWatch::takeSuspend() {
    takeHeld();
    return state.suspend.exchange(false);
}

bool SignalWatch::listening() const {
    return state.listening;
}

void SignalWatch::drainWake() {
    char buffer[64];
    while (state.pipeRead >= 0 && ::read(state.pipeRead, buffer, sizeof buffer) > 0) {
    }
}

void SignalWatch::suspendSelf() {
    // Continued while the terminal was being given back: no stop any more.
    if (state.resumed) return;
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    // Running again: SIGCONT has been recorded and asks for raw mode and a repaint.
    install(SIGTSTP, onSuspend);
}

}  // namespace tav

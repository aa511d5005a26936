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
    std::atomic<int> stopSignal{0};
    std::atomic<bool> repaint{false};
    std::atomic<bool> suspend{false};
    int pipeRead = -1;
    int pipeWrite = -1;
    int ttyFd = -1;
    bool haveSaved = false;
    termios saved{};
    char restoreBytes[64]{};
    std::size_t restoreLength = 0;
};

SignalState state;

constexpr int kRecorded[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGCONT, SIGTSTP};
constexpr int kCrashes[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void wake() {
    const char byte = 1;
    if (state.pipeWrite >= 0) {
        [[maybe_unused]] const auto written = ::write(state.pipeWrite, &byte, 1);
    }
}

extern "C" void onRecorded(int signo) {
    const int savedErrno = errno;
    switch (signo) {
        case SIGWINCH:
        case SIGCONT:
            state.repaint = true;
            break;
        case SIGTSTP:
            state.suspend = true;
            break;
        default: {
            int expected = 0;
            state.stopSignal.compare_exchange_strong(expected, signo);
        }
    }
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

void install(int signo, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signo, &action, nullptr);
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

sigset_t recordedSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signo : kRecorded) sigaddset(&set, signo);
    return set;
}

}  // namespace

SignalWatch::SignalWatch(int ttyFd, const termios* saved, std::string_view restoreBytes) {
    int fds[2];
    if (::pipe(fds) == 0) {
        setNonBlocking(fds[0]);
        setNonBlocking(fds[1]);
        state.pipeRead = fds[0];
        state.pipeWrite = fds[1];
    }
    state.ttyFd = ttyFd;
    state.haveSaved = saved != nullptr;
    if (saved) state.saved = *saved;
    state.restoreLength = std::min(restoreBytes.size(), sizeof state.restoreBytes);
    std::memcpy(state.restoreBytes, restoreBytes.data(), state.restoreLength);
    for (const int signo : kRecorded) install(signo, onRecorded);
    for (const int signo : kCrashes) install(signo, onCrash);
    // A reader that went away must not kill the run before the terminal is back.
    ::signal(SIGPIPE, SIG_IGN);
}

SignalWatch::~SignalWatch() {
    for (const int signo : kRecorded) ::signal(signo, SIG_DFL);
    for (const int signo : kCrashes) ::signal(signo, SIG_DFL);
    if (state.pipeRead >= 0) ::close(state.pipeRead);
    if (state.pipeWrite >= 0) ::close(state.pipeWrite);
    state.pipeRead = state.pipeWrite = state.ttyFd = -1;
    state.haveSaved = false;
}

int SignalWatch::wakeFd() const {
    return state.pipeRead;
}

std::optional<int> SignalWatch::pendingStop() const {
    const int signo = state.stopSignal.load();
    if (signo == 0) return std::nullopt;
    return signo;
}

bool SignalWatch::takeRepaint() {
    return state.repaint.exchange(false);
}

bool SignalWatch::takeSuspend() {
    return state.suspend.exchange(false);
}

void SignalWatch::drainWake() {
    char buffer[64];
    while (state.pipeRead >= 0 && ::read(state.pipeRead, buffer, sizeof buffer) > 0) {
    }
}

void SignalWatch::suspendSelf() {
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    // Running again: SIGCONT has been recorded and asks for a repaint.
    install(SIGTSTP, onRecorded);
}

SignalWatch::Block::Block() {
    const sigset_t set = recordedSet();
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

SignalWatch::Block::~Block() {
    ::sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace tav

#include "windows/ControlEvents.h"

#include <atomic>

#include <windows.h>

namespace tav {

namespace {

// The signal state the handler thread shares with the main line; only atomics
// and the two events, which the system lets any thread signal.
std::atomic<int> pendingCtrlC{0};
std::atomic<int> pendingCtrlBreak{0};
std::atomic<int> pendingStopSignal{0};
HANDLE wakeEvent = nullptr;

// The system ends the process once the handler returns from a close, log-off
// or shutdown event, and after about 5 seconds in any case. The handler holds
// on so that the main line can run the end of the run and exit with its own
// status, which ends this thread too.
constexpr DWORD kEndingAllowance = 4500;

BOOL WINAPI onControlEvent(DWORD type) {
    if (type == CTRL_C_EVENT) {
        ++pendingCtrlC;
    } else if (type == CTRL_BREAK_EVENT) {
        ++pendingCtrlBreak;
    } else if (const auto stop = stopSignalOfControlEvent(type)) {
        int none = 0;
        pendingStopSignal.compare_exchange_strong(none, *stop);
        ::SetEvent(wakeEvent);
        ::Sleep(kEndingAllowance);
        return TRUE;
    } else {
        return FALSE;
    }
    ::SetEvent(wakeEvent);
    return TRUE;
}

}  // namespace

std::optional<int> stopSignalOfControlEvent(std::uint32_t type) {
    switch (type) {
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
            return ControlEvents::kClosed;
        case CTRL_SHUTDOWN_EVENT:
            return ControlEvents::kShutdown;
        default:
            return std::nullopt;
    }
}

ControlEvents::ControlEvents() {
    wakeEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(onControlEvent, TRUE);
}

ControlEvents::~ControlEvents() {
    ::SetConsoleCtrlHandler(onControlEvent, FALSE);
}

void* ControlEvents::wakeHandle() const {
    return wakeEvent;
}

ControlEvents::Breaks ControlEvents::takeBreaks() {
    return {pendingCtrlC.exchange(0), pendingCtrlBreak.exchange(0)};
}

std::optional<int> ControlEvents::pendingStop() const {
    const int stop = pendingStopSignal.load();
    if (stop == 0) return std::nullopt;
    return stop;
}

}  // namespace tav

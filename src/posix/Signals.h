#pragma once

#include <optional>
#include <string_view>

#include <csignal>

#include <termios.h>

namespace tav {

// The process's signal handling for one run. Handlers only record what came
// (an atomic flag and a byte on a self-pipe that every wait polls); the main
// line acts on it. Crash signals restore the terminal async-signal-safely and
// re-raise. There is one of these per process: signals are process-wide.
//
// Only the crash handlers and the ignored signals are set up at once. The
// others are held (blocked) until the first wait, or until someone asks what
// came: then their handlers go in and what was held is handled. So the start
// to the first picture makes a few calls instead of dozens.
class SignalWatch {
public:
    // `ttyFd` and `saved` are what a crash handler needs to give the terminal
    // back; `restoreBytes` is written to the terminal first (cursor, colours).
    SignalWatch(int ttyFd, const termios* saved, std::string_view restoreBytes);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Once: the self-pipes, the held signals' handlers, and the signal mask
    // as it was, so what came meanwhile is handled now. Every wait does it
    // through wakeFd or stopFd.
    void listen();

    // The read end of the self-pipe: readable whenever a signal was recorded.
    int wakeFd();
    // Readable from the first signal that ends the run on, and never emptied:
    // a wait for the terminal to take output gives up on it.
    int stopFd();

    // The first signal that ends the run, if one came (SIGTERM, SIGHUP, SIGINT,
    // SIGQUIT, SIGUSR1 ... every one whose default action would end the process).
    // This and the take* calls below count a held signal as come.
    std::optional<int> pendingStop();
    // SIGWINCH or SIGCONT since the last call: the display must be repainted.
    bool takeRepaint();
    // SIGCONT since the last call: whatever stopped the process, the shell may
    // have put its own terminal settings in place meanwhile.
    bool takeResumed();
    // SIGTSTP from outside since the last call: the terminal must be given back
    // and the process stopped.
    bool takeSuspend();
    // Whether the handlers are in: until then none of them has recorded
    // anything, and only pendingStop() and the take* calls find what came.
    bool listening() const;
    // Empties the self-pipe once its causes have been taken.
    void drainWake();

    // What a crash handler writes to the terminal before the saved settings.
    void setRestoreBytes(std::string_view bytes);

    // Stops the process with the default action of SIGTSTP; returns on SIGCONT.
    static void suspendSelf();

private:
    // Listens if a held signal is waiting; nothing once listening.
    void takeHeld();
};

}  // namespace tav

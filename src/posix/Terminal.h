#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <termios.h>

#include "terminal/TerminalOutput.h"
#include "terminal/TypedAhead.h"

namespace tav {

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// The controlling terminal (/dev/tty): raw mode, the saved settings given back
// exactly once, and the byte channel both ways. Without a controlling terminal
// (a service, cron, CI) it is detached and every operation is a no-op.
class Terminal : public TerminalOutput {
public:
    Terminal();
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool attached() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const termios* savedSettings() const { return attached() ? &saved_ : nullptr; }
    // Whether `fd` is this very terminal (the same device), whatever else
    // about it cannot be asked.
    bool isThisTerminal(int fd) const;
    // The terminal's erase character: what its Backspace key sends.
    unsigned char eraseChar() const;
    std::optional<TerminalSize> size() const;

    // No signal keys, no flow control, no CR/LF translation, no echo.
    // False when the terminal refuses them (true without a terminal).
    bool enterRawMode();
    // Our settings once more, if the terminal is ours: after a stop the shell
    // has put its own in place (cooked mode, echo).
    void reapplyRawMode();
    // Sends `finalBytes` (cursor, colours, shape back) and puts the saved
    // settings back without dropping typed-ahead input. Idempotent until the
    // next enterRawMode.
    void restore(std::string_view finalBytes);

    // One frame, all of it, in as few writes as the terminal takes.
    // A terminal that can no longer be written is marked gone, not thrown
    // about: frames are sent from the screen model's destructors. Once
    // the descriptor `stopFd` gives is readable (the run is ending), a
    // terminal that takes no more is not waited for: the rest of the frame
    // is dropped. It is asked for when a write first has to wait.
    void writeFrame(std::string_view bytes) override;
    void giveUpWritesOn(std::function<int()> stopFd) { stopFd_ = std::move(stopFd); }
    bool gone() const { return gone_; }
    // What a poll of fd() reported: a hang-up or an error means the terminal
    // is gone, so no wait goes on spinning on it.
    void noteHangup(short pollEvents);

    // Bytes waiting in the terminal's input queue, not yet read.
    std::size_t pendingInputBytes() const;
    // How the settings raw mode replaced queued typed line ends.
    ShellLineEnds shellLineEnds() const;
    // Of `count` bytes just read, how many were queued before the last
    // enterRawMode (typed under the shell's settings); from now on they are read.
    std::size_t takeTypedAhead(std::size_t count);
    // Reads what a poll or pendingInputBytes has shown to be there, in one
    // call; 0 when nothing after all, -1 when gone.
    long readReady(char* buffer, std::size_t size);

private:
    // Whether the terminal takes more output now, or a stop has come first.
    bool waitForRoom();

    int fd_ = -1;
    std::function<int()> stopFd_;
    termios saved_{};
    termios rawSettings_{};
    bool raw_ = false;
    bool gone_ = false;
    std::size_t typedAhead_ = 0;
};

}  // namespace tav

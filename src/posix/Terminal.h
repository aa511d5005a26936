#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

#include "terminal/TerminalOutput.h"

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
    // The terminal's erase character: what its Backspace key sends.
    unsigned char eraseChar() const;
    std::optional<TerminalSize> size() const;

    // No signal keys, no flow control, no CR/LF translation, no echo.
    void enterRawMode();
    // Sends `finalBytes` (cursor, colours, shape back) and puts the saved
    // settings back without dropping typed-ahead input. Idempotent until the
    // next enterRawMode.
    void restore(std::string_view finalBytes);

    // One frame, all of it, with the recorded signals held off meanwhile.
    // A terminal that can no longer be written is marked gone, not thrown
    // about: frames are sent from the screen model's destructors.
    void writeFrame(std::string_view bytes) override;
    bool gone() const { return gone_; }

    // Bytes waiting in the terminal's input queue, not yet read.
    std::size_t pendingInputBytes() const;
    // Reads what is there without waiting; 0 when nothing, -1 when gone.
    long readAvailable(char* buffer, std::size_t size);

private:
    int fd_ = -1;
    termios saved_{};
    bool raw_ = false;
    bool gone_ = false;
};

}  // namespace tav

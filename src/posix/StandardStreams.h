#pragma once

#include <cstddef>
#include <string>

#include "console/Key.h"
#include "console/StandardOutput.h"

namespace tav {

class SignalWatch;

// Whether a standard handle is the console: the process's controlling
// terminal itself, not a file, a pipe, /dev/null or some other terminal.
bool isConsoleHandle(int fd);

class PosixStandardOutput : public StandardOutput {
public:
    PosixStandardOutput();
    bool isConsole() const override { return console_; }
    void write(std::string_view bytes) override;

private:
    bool console_;
};

// Redirected standard input as the line editor's keyboard: every byte is the
// key with that byte, with no escape decoding and no timeout.
class StdinKeys : public KeySource {
public:
    explicit StdinKeys(SignalWatch& signals);
    Key readKey() override;
    bool keyWaiting() override;
    void discardTypeAhead() override {}

private:
    // Fills the buffer; waits only when `wait` is set. False at the end.
    bool fill(bool wait);

    SignalWatch& signals_;
    std::string buffer_;
    std::size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace tav

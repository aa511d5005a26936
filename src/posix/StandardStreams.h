#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/Key.h"
#include "console/PipedEncoding.h"
#include "console/PipedLineEnds.h"
#include "console/StandardOutput.h"

namespace tav {

class SignalWatch;

// Whether a standard handle is the console: the process's controlling
// terminal itself, not a file, a pipe, /dev/null or some other terminal.
bool isConsoleHandle(int fd);

// Puts /dev/null on each of standard input, output and error that is closed,
// so that no descriptor the program opens later (the terminal, the signal
// pipe, a door file) becomes one of them. Call it before anything else opens one.
void openClosedStandardStreams();

class PosixStandardOutput : public StandardOutput {
public:
    PosixStandardOutput();
    bool isConsole() const override { return console_; }
    void write(std::string_view bytes) override;

private:
    bool console_;
};

// Redirected standard input as the line editor's keyboard: the bytes as keys
// (code-page bytes, or text with a byte-order mark), with no escape decoding
// and no timeout, and the line ends of an answers file.
class PipedKeys : public KeySource {
public:
    // `beforeWait` runs before every wait for input (the screen's collected
    // output goes out); `serveSignals` acts on the recorded signals, before the
    // wait and whenever one wakes it (a stop ends the run by throwing).
    PipedKeys(SignalWatch& signals, std::function<void()> beforeWait,
              std::function<void()> serveSignals);
    Key readKey() override;
    bool keyWaiting() override;
    void discardTypeAhead() override {}

private:
    // Fills the buffer; waits only when `wait` is set. False at the end.
    bool fill(bool wait);

    SignalWatch& signals_;
    std::function<void()> beforeWait_;
    std::function<void()> serveSignals_;
    PipedEncoding encoding_;
    PipedLineEnds lineEnds_;
    std::string buffer_;  // code-page bytes
    std::size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace tav

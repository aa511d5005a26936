#pragma once

#include <cstddef>
#include <string>

#include "console/Key.h"
#include "console/PipedEncoding.h"
#include "console/PipedLineEnds.h"
#include "console/StandardOutput.h"

namespace tav {

class ControlEvents;

// Whether a handle is the console: the system says it is a console handle. A
// file, a pipe, NUL or another character device is not.
bool isConsoleHandle(void* handle);

class WindowsStandardOutput : public StandardOutput {
public:
    WindowsStandardOutput();
    bool isConsole() const override { return console_; }
    void write(std::string_view bytes) override;

private:
    void* handle_;
    bool console_;
};

// Redirected standard input as the line editor's keyboard: the bytes as keys
// (code-page bytes, or text with a byte-order mark), with the line ends of an
// answers file (CR, LF, CR LF, a last line without one).
class PipedKeys : public KeySource {
public:
    explicit PipedKeys(ControlEvents& events);
    Key readKey() override;
    bool keyWaiting() override;
    void discardTypeAhead() override {}

private:
    // Fills the buffer; false at the end of the input.
    bool fill();

    ControlEvents& events_;
    void* handle_;
    PipedEncoding encoding_;
    PipedLineEnds lineEnds_;
    std::string buffer_;  // code-page bytes
    std::size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace tav

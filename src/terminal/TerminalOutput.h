#pragma once

#include <string_view>

namespace tav {

// Where the display's frames go: the terminal, or a recorder in tests. Each
// frame is one write, so an escape sequence is never split between writes.
class TerminalOutput {
public:
    virtual ~TerminalOutput() = default;
    virtual void writeFrame(std::string_view bytes) = 0;
};

}  // namespace tav

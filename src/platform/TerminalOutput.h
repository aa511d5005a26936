#pragma once

#include <string_view>

namespace tav {

// Where the display backend sends its bytes: one call per frame.
class TerminalOutput {
public:
    virtual ~TerminalOutput() = default;
    virtual void writeFrame(std::string_view bytes) = 0;
};

}  // namespace tav

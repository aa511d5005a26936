#pragma once

#include <string_view>

namespace tav {

// The process's standard output as the console layer needs it: whether it is
// the console, and a way to send bytes (the beep, and prompts when redirected).
class StandardOutput {
public:
    virtual ~StandardOutput() = default;
    virtual bool isConsole() const = 0;
    virtual void write(std::string_view bytes) = 0;
};

}  // namespace tav

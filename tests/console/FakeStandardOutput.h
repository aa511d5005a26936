#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/RuntimeError.h"
#include "console/StandardOutput.h"

namespace tav::test {

// Standard output that keeps what was written to it.
class FakeStandardOutput : public StandardOutput {
public:
    explicit FakeStandardOutput(bool console = true) : console_(console) {}

    bool isConsole() const override { return console_; }
    void write(std::string_view bytes) override {
        if (failWith) throw SignalStop{*failWith};
        if (onWrite) onWrite(bytes);
        written_ += bytes;
    }

    const std::string& written() const { return written_; }
    std::ptrdiff_t beeps() const { return std::count(written_.begin(), written_.end(), '\a'); }
    void clear() { written_.clear(); }

    // Called before each write, to look at the screen at that moment.
    std::function<void(std::string_view)> onWrite;
    std::optional<int> failWith;  // a dead output: every write stops the run

private:
    bool console_;
    std::string written_;
};

}  // namespace tav::test

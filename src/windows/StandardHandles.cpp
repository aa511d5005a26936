#include "windows/StandardHandles.h"

#include <array>

#include <windows.h>

#include "base/RuntimeError.h"
#include "windows/ControlEvents.h"

namespace tav {

bool isConsoleHandle(void* handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

WindowsStandardOutput::WindowsStandardOutput()
    : handle_(::GetStdHandle(STD_OUTPUT_HANDLE)), console_(isConsoleHandle(handle_)) {}

void WindowsStandardOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr) ||
            written == 0) {
            return;  // a reader that went away: nothing left to tell it
        }
        bytes.remove_prefix(written);
    }
}

PipedKeys::PipedKeys(ControlEvents& events)
    : events_(events), handle_(::GetStdHandle(STD_INPUT_HANDLE)) {}

bool PipedKeys::fill() {
    if (next_ < buffer_.size()) return true;
    if (ended_) return false;
    if (const auto stop = events_.pendingStop()) throw SignalStop{*stop};
    std::array<char, 4096> chunk{};
    // Until a read gives a byte: a character or the mark may go on in the next one.
    for (;;) {
        DWORD got = 0;
        // A pipe whose writer is gone reports an error instead of 0 bytes.
        if (!::ReadFile(handle_, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) ||
            got == 0) {
            ended_ = true;
            buffer_ = encoding_.finish();
            next_ = 0;
            return !buffer_.empty();
        }
        buffer_ = encoding_.decode(std::string_view(chunk.data(), got));
        next_ = 0;
        if (!buffer_.empty()) return true;
    }
}

Key PipedKeys::readKey() {
    for (;;) {
        if (const auto stop = events_.pendingStop()) throw SignalStop{*stop};
        if (!fill()) return lineEnds_.atEnd();
        if (const auto key = lineEnds_.keyFor(static_cast<std::uint8_t>(buffer_[next_++]))) {
            return *key;
        }
    }
}

// Only bytes already read count: a pipe cannot be asked without waiting. The
// LF of a CR LF is no key: it is taken here so that a key is waiting only when
// readKey has one to give at once.
bool PipedKeys::keyWaiting() {
    while (next_ < buffer_.size()) {
        PipedLineEnds probe = lineEnds_;
        if (probe.keyFor(static_cast<std::uint8_t>(buffer_[next_]))) return true;
        lineEnds_ = probe;
        ++next_;
    }
    return ended_ && lineEnds_.endFinishesLine();
}

}  // namespace tav

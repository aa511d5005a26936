#pragma once

#include <cstdint>
#include <optional>

#include "console/Key.h"

namespace tav {

// One key event of the console's input queue, as the system reports it.
struct ConsoleKeyEvent {
    bool down = true;
    std::uint16_t virtualKey = 0;
    // The UTF-16 unit the key produced, 0 if none.
    char16_t unit = 0;
    // The system's control-key state flags (Alt, Ctrl, Shift, enhanced key...).
    std::uint32_t controlState = 0;
};

// The editor's key for a console key event, or nothing for an event that is no
// key of the editor's: key-ups (except Alt's, which carries a character
// composed with keypad digits), Shift, Ctrl and Alt alone, the lock keys, the
// keypad digits typed while Alt composes, and characters without a code-page
// byte.
std::optional<Key> keyOfEvent(const ConsoleKeyEvent& event);

// Whether the event ends the closing pause: every key-down, Shift, Ctrl and Alt
// alone included.
bool isKeyDown(const ConsoleKeyEvent& event);

}  // namespace tav

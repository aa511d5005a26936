#pragma once

#include <cstdint>

namespace tav {

// The timer and keyboard as the closing pause sees them. Ticks are those of the
// PC's 18.2 Hz system timer; key-downs are counted, never taken from the keyboard.
class PauseHost {
public:
    virtual ~PauseHost() = default;
    virtual std::uint64_t ticks() = 0;
    virtual std::uint64_t keyDowns() = 0;
    // Sleeps until the next tick or the next key-down, whichever comes first.
    virtual void waitForTickOrKey() = 0;
};

// The tick limit of a pause of `seconds`, or 0 for "no limit".
std::uint64_t pauseTicks(std::int32_t seconds);

// Waits `seconds` (about), or until the first key-down after the call began.
void pause(std::int32_t seconds, PauseHost& host);

}  // namespace tav

#pragma once

#include <chrono>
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

// The PC's system timer on a steady clock, counted from its epoch: what each
// platform's PauseHost counts and waits on.
class TickTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit TickTimer(Clock::time_point epoch = Clock::now()) : epoch_(epoch) {}

    std::uint64_t ticksAt(Clock::time_point now) const;
    // The first moment of the tick after the one at `now`.
    Clock::time_point nextTickAfter(Clock::time_point now) const;

private:
    Clock::time_point epoch_;
};

// The tick limit of a pause of `seconds`, or 0 for "no limit".
std::uint64_t pauseTicks(std::int32_t seconds);

// Waits `seconds` (about), or until the first key-down after the call began.
void pause(std::int32_t seconds, PauseHost& host);

}  // namespace tav

#include "console/Pause.h"

namespace tav {

namespace {

constexpr std::int32_t kLongestPause = 131071;
constexpr std::uint64_t kTicksPerSecond = 18;  // plus one tick per 5 seconds: 18.2 Hz
constexpr std::uint64_t kTimerHz = 1193182;    // the PC timer's input clock
constexpr std::uint64_t kTimerDivisor = 65536;
constexpr std::uint64_t kMicrosPerSecond = 1'000'000;

}  // namespace

std::uint64_t TickTimer::ticksAt(Clock::time_point now) const {
    // Microseconds keep the product within 64 bits for half a year of waiting.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(now - epoch_).count();
    return static_cast<std::uint64_t>(elapsed) * kTimerHz / kTimerDivisor / kMicrosPerSecond;
}

TickTimer::Clock::time_point TickTimer::nextTickAfter(Clock::time_point now) const {
    const std::uint64_t next = ticksAt(now) + 1;
    // One microsecond past the exact moment, which the division rounds down.
    return epoch_ + std::chrono::microseconds(static_cast<std::int64_t>(
                        next * kTimerDivisor * kMicrosPerSecond / kTimerHz + 1));
}

std::uint64_t pauseTicks(std::int32_t seconds) {
    if (seconds < 1 || seconds > kLongestPause) {
        return 0;
    }
    const auto s = static_cast<std::uint64_t>(seconds);
    // s / 5 to the nearest tick: a remainder of 3 or 4 fifths rounds up.
    const std::uint64_t fifths = s / 5 + (s % 5 >= 3 ? 1 : 0);
    return kTicksPerSecond * s + fifths;
}

void pause(std::int32_t seconds, PauseHost& host) {
    const std::uint64_t limit = pauseTicks(seconds);
    const std::uint64_t startTicks = host.ticks();
    // Only a key-down after this point ends the pause; the key stays unread.
    const std::uint64_t startKeyDowns = host.keyDowns();
    for (;;) {
        if (host.keyDowns() != startKeyDowns) {
            return;
        }
        if (limit != 0 && host.ticks() - startTicks >= limit) {
            return;
        }
        host.waitForTickOrKey();
    }
}

}  // namespace tav

#include "console/Pause.h"

namespace tav {

namespace {

constexpr std::int32_t kLongestPause = 131071;
constexpr std::uint64_t kTicksPerSecond = 18;  // plus one tick per 5 seconds: 18.2 Hz

}  // namespace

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

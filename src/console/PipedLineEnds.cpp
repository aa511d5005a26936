/*
 * Carries two facts from byte to byte, whether the last one was a CR and whether a line is
 * unfinished, and turns bytes into keys with them.
 */
#include "console/PipedLineEnds.h"

#include <utility>

namespace tav {

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr Key kEnter = Key::control(kCarriageReturn);

}  // namespace

std::optional<Key> PipedLineEnds::keyFor(std::uint8_t byte) {
    // The flag is renewed with every byte, so CR LF LF gives Enter, nothing, Enter.
    const bool afterCarriageReturn = std::exchange(afterCarriageReturn_, byte == kCarriageReturn);
    if (byte == kLineFeed || byte == kCarriageReturn) {
        lineBegun_ = false;
        if (byte == kLineFeed && afterCarriageReturn) return std::nullopt;
        return kEnter;
    }
    lineBegun_ = true;
    return byte < 32 ? Key::control(byte) : Key::character(byte);
}

Key PipedLineEnds::atEnd() {
    if (std::exchange(lineBegun_, false)) return kEnter;
    return Key::named(KeyCode::EndOfInput);
}

}  // namespace tav

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tav {

// The read-only texts of error numbers (0x1000 + n), of prompts and report
// pieces (0x8000..0x800D) and of fixed conditions (0x9000 and above).
namespace msg {
inline constexpr std::uint16_t kErrorBase = 0x1000;
inline constexpr std::uint16_t kUnprintableError = 0x10FF;
inline constexpr std::uint16_t kRedoFromStart = 0x8000;
inline constexpr std::uint16_t kHitAnyKey = 0x8007;
inline constexpr std::uint16_t kIn = 0x8008;
inline constexpr std::uint16_t kModule = 0x800B;
inline constexpr std::uint16_t kAtAddress = 0x800C;
inline constexpr std::uint16_t kBreak = 0x800D;
}  // namespace msg

std::optional<std::string_view> messageText(std::uint16_t code);

// The text of a prompt or report piece; empty for a code that has none.
std::string_view pieceText(std::uint16_t code);

// The text of error number n (1..255), "Unprintable error" where none exists.
std::string_view errorText(std::uint16_t number);

// The text of any raisable code: an error number or a fixed condition.
std::string_view textOfCode(std::uint16_t code);

}  // namespace tav
